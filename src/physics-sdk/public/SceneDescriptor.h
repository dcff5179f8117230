#pragma once
// The description of a scene that the SDK root's createScene takes, and the record it derives from it for
// the scene core. The root checks the description before it allocates anything; the pair-structure,
// subdivision and auxiliary words mean something only to the scene core, which receives them unchanged.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// Five maxima: actors first, then four further maxima handed to the scene core.
struct SceneCapacities {
    uint32_t maxActors;
    uint32_t maxBodies;
    uint32_t maxStaticShapes;
    uint32_t maxDynamicShapes;
    uint32_t maxJoints;
};

// The largest sub-step method a scene accepts.
inline constexpr int32_t kMaxSubStepMethod = 3;
// The pair structure kinds that need the scene's bounds box (the second one also a pair mode detail).
inline constexpr uint32_t kPairStructureKindBounded = 1;
inline constexpr uint32_t kPairStructureKindBoundedDetailed = 2;
// The fewest entries a pair structure may be sized for.
inline constexpr uint32_t kMinPairStructureCapacity = 5;
// The subdivision mode whose two counts are checked, and the largest count it allows.
inline constexpr uint32_t kSubdivisionModeCounted = 1;
inline constexpr uint32_t kMaxSubdivisionCount = 8;

// Descriptor flags the scene acts on.
inline constexpr uint32_t kSceneFlagOwnStepThread = 0x4;  // the step runs on the scene's own thread
inline constexpr uint32_t kSceneFlagPostFetchStep = 0x10; // the scene core's post-fetch step after a fetch
inline constexpr uint32_t kSceneFlagNoSdkLock = 0x40;     // the step does not take the SDK-wide lock
inline constexpr uint32_t kSceneFlagAuxiliaryCount = 0x8; // setAuxiliaryCount applies

struct SceneDescriptor {
    SceneDescriptor() { setToDefault(); }
    // A valid descriptor: zero gravity, 1/60 s sub-steps up to 8 of them, three pair axes, no bounds.
    void setToDefault();
    // Every rule the root applies before it creates the scene (subdivision counts, sub-step timing, the
    // bounds the planes and pair structures need, pair axes and capacity, and no built-in threads beside a
    // caller's scheduler).
    bool isValid() const;

    Vector3 gravity;
    void* stepNotifier;
    void* userInterfaceB;
    void* userInterfaceC;
    void* shapeEventInterface;
    void* pairEventInterface;
    void* lowLevelInterfaceC;
    float fixedSubStep;
    uint32_t maxSubSteps;
    int32_t subStepMethod;
    const MinMaxBox* sceneBoundsBox;
    const SceneCapacities* limits;
    uint32_t simulationType;
    uint32_t addGroundPlane;
    uint32_t addBoundsPlanes;
    uint32_t flags;
    void* scheduler;
    uint32_t stepThreadStackSize;
    uint32_t stepThreadPriority;
    uint32_t stepThreadAffinity;
    uint32_t workerThreadCount;
    uint32_t workerStackSize;
    uint32_t workerPriority;
    uint32_t workerAffinity;
    uint32_t backgroundThreadCount;
    uint32_t backgroundPriority;
    uint32_t backgroundAffinity;
    uint32_t pairModeDetail;
    uint32_t pairStructureLevels;
    uint32_t pairStructureAxes;
    uint32_t pairStructureKind;
    uint32_t pairStructureCapacity;
    uint32_t userData;
    uint32_t subdivisionMode;
    uint32_t subdivisionCountA;
    uint32_t subdivisionCountB;
    Vector3 auxiliaryVector;
    uint32_t auxiliaryCount;
};

// What the scene core is built from: the scene descriptor's gravity, interfaces, bounds, capacities, pair
// structure, subdivision and auxiliary words, the owning scene, the scheduler and the worker count.
struct LowLevelSceneDescriptor {
    Vector3 gravity;
    void* shapeEventInterface;
    void* pairEventInterface;
    void* lowLevelInterfaceC;
    MinMaxBox sceneBoundsBox;
    uint32_t limits[5];
    uint32_t pairModeDetail;
    uint32_t pairStructureLevels;
    uint32_t pairStructureKind;
    uint32_t pairStructureAxes;
    uint32_t pairStructureCapacity;
    uint32_t subdivisionMode;
    uint32_t subdivisionCountA;
    uint32_t subdivisionCountB;
    Vector3 auxiliaryVector;
    uint32_t auxiliaryCount;
    void* ownerScene;
    float floatParameter;
    uint32_t flags;
    void* scheduler;
    uint32_t workerThreadCount;
    void* mirrorManager;
};

// A zeroed record filled from the scene descriptor; ownerScene and scheduler as given (the scheduler is
// the scene's built-in one when the descriptor names none).
void fillLowLevelSceneDescriptor(LowLevelSceneDescriptor& out, const SceneDescriptor& descriptor,
                                 void* ownerScene, void* builtInScheduler);

} // namespace vireo::physicssdk
