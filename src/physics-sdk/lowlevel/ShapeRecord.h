#pragma once
// A piece of collision geometry of a low-level scene: its kind and parameters, a user value, the change
// stamp that tells the pair update its pairs must be recomputed, and the broad-phase proxies built from it.
// Shape records are type-2 records of the scene's shape pool.

#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/ProxyIndexList.h"

#include <cstdint>

namespace vireo {

class LowLevelScene;

// Geometry kinds; the pair's contact function is chosen by the two kinds (0 to 8).
inline constexpr uint32_t kShapeKindSphere = 1;
inline constexpr uint32_t kShapeKindPlane = 2;   // normal along the local x axis
inline constexpr uint32_t kShapeKindCapsule = 3; // along the local x axis
inline constexpr uint32_t kShapeKindBox = 5;
inline constexpr uint32_t kShapeKindCookedA = 6; // cooked geometry with a bounding box
inline constexpr uint32_t kShapeKindCookedB = 7;
inline constexpr uint32_t kShapeKindCustom = 8; // geometry with its own record
inline constexpr uint32_t kShapeKindCount = 9;

class ShapeRecord {
public:
    ShapeRecord(LowLevelScene* owner, uint32_t poolIndex) : scene(owner), index(poolIndex) {}
    virtual ~ShapeRecord() { proxies.release(); }
    ShapeRecord(const ShapeRecord&) = delete;
    ShapeRecord& operator=(const ShapeRecord&) = delete;

    uint32_t poolIndex() const { return index; }
    LowLevelHandle handle() const;

    LowLevelScene* scene;
    uint32_t index;
    uint32_t changeStamp = 0; // the scene's change stamp when a parameter last changed
    uint32_t userValue = 0;
    uint32_t kind = 0;
    uint8_t meshFlag = 0;         // kinds 6 and 7
    float radius = 0;             // sphere and capsule
    float halfLength = 0;         // capsule
    float halfExtents[3] = {};    // box
    const void* cooked = nullptr; // kinds 6 and 7: the cooked geometry data
    void* custom = nullptr;       // kind 8: its geometry record
    ProxyIndexList proxies;
};

} // namespace vireo
