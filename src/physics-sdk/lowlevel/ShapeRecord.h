#pragma once
// A piece of collision geometry of a low-level scene: its kind and parameters, a user value, the change
// stamp that tells the pair update its pairs must be recomputed, and the broad-phase proxies built from it.
// Shape records are type-2 records of the scene's shape pool.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/ProxyIndexList.h"

#include <cstdint>

namespace vireo::physicssdk {

class LowLevelHeightfield;
class LowLevelScene;

// Geometry kinds; the pair's contact function is chosen by the two kinds (0 to 8).
inline constexpr uint32_t kShapeKindSphere = 1;
inline constexpr uint32_t kShapeKindPlane = 2;       // normal along the local x axis
inline constexpr uint32_t kShapeKindCapsule = 3;     // along the local x axis
inline constexpr uint32_t kShapeKindHeightfield = 4; // a LowLevelHeightfield, x along rows, y up
inline constexpr uint32_t kShapeKindBox = 5;
inline constexpr uint32_t kShapeKindCookedA = 6; // cooked geometry with a bounding box
inline constexpr uint32_t kShapeKindCookedB = 7;
// A convex hull is cooked geometry of kind 6 (its data a ConvexGeometry), a triangle mesh of kind 7 (a
// TriangleMeshGeometry): narrowphase/ConvexShapes.h.
inline constexpr uint32_t kShapeKindConvex = kShapeKindCookedA;
inline constexpr uint32_t kShapeKindTriangleMesh = kShapeKindCookedB;
inline constexpr uint32_t kShapeKindCustom = 8; // geometry with its own record
inline constexpr uint32_t kShapeKindCount = 9;

// Kind 10 of a geometry descriptor makes a collision object, not a shape; kind 14 is refused.
inline constexpr uint32_t kGeometryKindCollisionObject = 10;
inline constexpr uint32_t kGeometryKindRefused = 14;

// The plane's world box: every half extent is kPlaneBoundsExtent, and along an axis the normal lies on,
// the box ends at the plane with a margin of kPlaneBoundsMargin times its centre's distance from 0 (the
// rounding of a centre that far out).
inline constexpr float kPlaneBoundsExtent = 1.0e6f;
inline constexpr float kPlaneBoundsMargin = 1.0e-6f;

// The start of the cooked data of kinds 6 and 7: the geometry's local bounding box.
struct CookedShapeBounds {
    Vector3 minimum;
    Vector3 maximum;
};

inline constexpr uint32_t kCustomGeometryFloatValues = 6;
inline constexpr uint32_t kCustomGeometryWordValues = 4;
inline constexpr uint32_t kCustomGeometryReadableValues = 12;
inline constexpr uint32_t kShapeDescriptorValues = 24;

// A shape descriptor: word 0 the kind, word 1 the user value, then the kind's parameters: sphere radius;
// capsule radius and half length; box half extents; kinds 6 and 7 the cooked data and a flag word; kind 8
// the local box (minimum, maximum) and its values (six floats, then four words); kind 4 the heightfield.
struct LowLevelShapeDescriptor {
    uint32_t kind = 0;
    uint32_t userValue = 0;
    float values[kShapeDescriptorValues] = {};
    const CookedShapeBounds* cooked = nullptr;
    uint32_t meshFlagWord = 0;
    LowLevelHeightfield* heightfield = nullptr;
};

// The geometry record of a kind-8 shape: a local box and the values its setters change. Its twelve
// readable values are the six floats, the four words (as floats of their bits) and two derived values:
// the box's volume and its largest half extent.
struct CustomGeometryRecord {
    Vector3 localMinimum;
    Vector3 localMaximum;
    float floatValues[kCustomGeometryFloatValues];
    uint32_t wordValues[kCustomGeometryWordValues];
};

// The shared setter bodies of the geometry records: one float field, one 32-bit field.
inline void setRecordFloatField(float& field, float value) {
    field = value;
}
inline void setRecordWordField(uint32_t& field, uint32_t value) {
    field = value;
}

class ShapeRecord {
public:
    ShapeRecord(LowLevelScene* owner, uint32_t poolIndex) : scene(owner), index(poolIndex) {}
    // Frees a kind-8 record still held (a shape live when its scene goes) and the proxy list.
    virtual ~ShapeRecord();
    ShapeRecord(const ShapeRecord&) = delete;
    ShapeRecord& operator=(const ShapeRecord&) = delete;

    uint32_t poolIndex() const { return index; }
    // (scene slot << 26) + 0x200000 + index.
    LowLevelHandle handle() const;

    // Kind, user value, the kind's parameters and the scene's current change stamp; kind 8 allocates and
    // builds its geometry record. False, with a level-4 line, for a kind that makes no shape.
    bool setUp(const LowLevelShapeDescriptor& descriptor);
    // Frees a kind-8 record and gives the record back to the scene's shape pool.
    void release();
    // Sets the bit of every proxy of the shape in the scene's dirtyProxies.
    void markProxiesDirty();
    void addProxy(uint16_t proxy) { proxies.add(proxy); }
    void removeProxy(uint16_t proxy) { proxies.remove(proxy); }

    float getRadius() const { return radius; }
    const float* getHalfExtents() const { return halfExtents; }
    float getHalfLength() const { return halfLength; }
    // Each setter marks the proxies dirty and stamps the record.
    void setRadius(float value);
    void setHalfLength(float value);
    void setHalfExtents(const float (&value)[3]);
    void setCookedData(const CookedShapeBounds* data);
    uint8_t getMeshFlag() const { return meshFlag; }
    void setMeshFlag(uint8_t value);
    // The kind-8 record's settable values (nothing for another kind) and its readable ones (0 for another
    // kind or a value past the twelve).
    void setCustomFloat(uint32_t which, float value);
    void setCustomWord(uint32_t which, uint32_t value);
    float customValue(uint32_t which) const;

    // The world box of the geometry at the pose (position, rotation x, y, z, w) as centre and half extents.
    // An unknown kind logs at level 3 and leaves the outputs as they were (false).
    bool computeWorldBounds(const Vector3& position, const Quaternion& rotation, Vector3& centre,
                            Vector3& extents) const;

    LowLevelScene* scene;
    uint32_t index;
    uint32_t changeStamp = 0; // the scene's change stamp when a parameter last changed
    uint32_t userValue = 0;
    uint32_t kind = 0;
    uint8_t meshFlag = 0;                       // kinds 6 and 7
    float radius = 0;                           // sphere and capsule
    float halfLength = 0;                       // capsule
    float halfExtents[3] = {};                  // box
    const CookedShapeBounds* cooked = nullptr;  // kinds 6 and 7: the cooked geometry data
    CustomGeometryRecord* custom = nullptr;     // kind 8: its geometry record
    LowLevelHeightfield* heightfield = nullptr; // kind 4: the heightfield (not owned)
    ProxyIndexList proxies;

private:
    void stampChange();
};

} // namespace vireo::physicssdk
