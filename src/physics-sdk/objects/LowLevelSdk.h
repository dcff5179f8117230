#pragma once
// The one object below the SDK root: it fills the SDK parameter table when it is made, answers and range-
// tests the parameter operations the root forwards to it, and builds the scene cores the root's scenes
// run on.

#include <cstdint>

namespace vireo::physicssdk {

class ConvexMeshCore;
class HeightFieldData;
class HullMeshCore;
class PhysicsServices;
class SceneCore;
class TriangleMesh;
struct HullMeshDescriptor;
struct LowLevelSceneDescriptor;
struct SdkDescriptor;

// Memory tag of the low-level SDK object.
inline constexpr int32_t kPhysicsTagLowLevelSdk = 41;
// Memory tags of the shared geometry cores.
inline constexpr int32_t kLowLevelTagTriangleMeshCore = 48;
inline constexpr int32_t kLowLevelTagConvexMeshCore = 14;
inline constexpr int32_t kLowLevelTagHeightFieldCore = 51;

class LowLevelSdk {
public:
    // Fills the parameter table (every value at its default, the change counter at 1).
    LowLevelSdk();
    ~LowLevelSdk();
    LowLevelSdk(const LowLevelSdk&) = delete;
    LowLevelSdk& operator=(const LowLevelSdk&) = delete;

    // Stores value for ids 0 to 102. A parameter whose minimum and maximum are both 0 takes any value;
    // another takes only values within [minimum, maximum] (a NaN is never within). False with a code-1
    // report, nothing stored, otherwise. The change counter moves on every call, refused or not.
    bool setParameter(int32_t id, float value);
    // The current value of ids 0 to 102; 0 with a code-1 report for any other id.
    float getParameter(int32_t id) const;
    // A scene core built from the descriptor and handed the mode word; null when its memory or its
    // low-level scene could not be had. The simulation type is not read here.
    SceneCore* createLowLevelScene(const LowLevelSceneDescriptor& descriptor, uint32_t simulationType,
                                   uint32_t mode);
    // Empty cores of the shared geometry objects, each under its own tag; null when the memory cannot be
    // had. Their owners destroy them (TriangleMesh::destroy, HullMeshCore::release, ...).
    TriangleMesh* createTriangleMeshCore();
    ConvexMeshCore* createConvexMeshCore();
    HeightFieldData* createHeightFieldCore();
    // A hull core built from the description (an all-empty one builds nothing); null when the memory
    // cannot be had or the skeleton cannot be built.
    HullMeshCore* createHullCore(const HullMeshDescriptor& descriptor);
    // Destroys the object and returns its memory to the SDK allocator.
    void release();

private:
    uint32_t m_word = 0;
};

// The low-level SDK made from the services (the second argument is not read); *errorOut is 0. Null, with
// *errorOut 3, when it cannot be allocated.
LowLevelSdk* createLowLevelSdk(PhysicsServices* services, const SdkDescriptor* descriptor, int32_t* errorOut);
// The one low-level SDK, or null.
LowLevelSdk* getLowLevelSdk();

} // namespace vireo::physicssdk
