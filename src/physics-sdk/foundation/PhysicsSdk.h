#pragma once
// How the engine starts and stops the physics SDK and its cooking library: creation of the SDK root, the
// hand-over of the services object for release, the cooking library's stack of levels with their
// parameters, and the byte order of each cooking target. Single-threaded set-up code.

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsAllocator;
class PhysicsOutputStream;
class PhysicsServices;
class SdkRoot;

// The version the engine passes and the only one the root accepts.
inline constexpr uint32_t kPhysicsSdkVersion = 0x02080300;
// The last version whose callers never get an error code back.
inline constexpr uint32_t kPhysicsSdkVersionWithoutErrorCode = 0x02060100;
// The codes of the root's creation: pending (what the out parameter holds while the root is being
// created), a version other than kPhysicsSdkVersion, and a descriptor the root refuses.
inline constexpr int32_t kSdkCreationPending = 1;
inline constexpr int32_t kSdkCreationWrongVersion = 2;
inline constexpr int32_t kSdkCreationInvalidDescriptor = 3;

// The SDK root's creation settings, seven words that the root layer reads; the engine passes
// kEngineSdkDescriptor.
struct SdkDescriptor {
    uint32_t requiredVersion;
    uint32_t powerOfTwoA;
    uint32_t powerOfTwoB;
    uint32_t uncheckedWord;
    uint32_t modeWord; // negative as a signed word: powerOfTwoC and partOfC are checked
    uint32_t powerOfTwoC;
    int32_t partOfC;
};
inline constexpr SdkDescriptor kEngineSdkDescriptor{0x10000, 256, 2048, 0, 0x80000000u, 128, -1};

// The root layer's creation and its services, which the foundation cannot reach directly (the root lives
// in the layer above); that layer installs them (installSdkRootLayer, physics-sdk/objects/SdkRoot.h).
struct SdkRootHooks {
    SdkRoot* (*createRoot)(uint32_t version, PhysicsAllocator* allocator, PhysicsOutputStream* stream,
                           const SdkDescriptor& descriptor, int32_t* errorOut);
    // Hands over the services the root layer obtained, which it then forgets.
    PhysicsServices* (*takeRootServices)();
};
void setSdkRootHooks(const SdkRootHooks* hooks);

// The root, or null. Versions up to kPhysicsSdkVersionWithoutErrorCode never touch errorOut; later ones
// set it to 1 first and then to the root creation's code (2 wrong version, 3 invalid descriptor). Null with
// code 4 when no root layer is installed. The root is also kept process-wide (getPhysicsSdk).
SdkRoot* createPhysicsSdk(uint32_t version, PhysicsAllocator* allocator, PhysicsOutputStream* stream,
                          const SdkDescriptor& descriptor, int32_t* errorOut);
SdkRoot* getPhysicsSdk();
// Forgets the process-wide root pointer (after the root was released).
void forgetPhysicsSdk();
// The services object the root holds, for the engine to release after the root; null when none.
PhysicsServices* getPhysicsServicesForRelease();

// The cooking parameters; one copy per stack level.
struct CookingParams {
    int32_t targetPlatform; // 0 to 8: the byte order of written chunks
    float hullInflation;    // reset to kDefaultHullInflation at every initialisation
    uint8_t flag;           // read by the convex mesh builder
};
inline constexpr float kDefaultHullInflation = 0.0025f;
inline constexpr int32_t kMaxCookingLevels = 32;

// Pushes a cooking level (a null allocator or stream takes the current level's) and starts the cooking
// services. A full stack reports code 4 and keeps 31 levels.
bool initPhysicsCooking(PhysicsAllocator* allocator, PhysicsOutputStream* stream);
// Stops the cooking services and pops a level; the level below becomes current again. False when no
// level remains (and, with a failed assertion report, when there was none).
bool closePhysicsCooking();
bool setCookingParams(const CookingParams& params);
const CookingParams& getCookingParams();
// True for target platforms 1, 2, 3, 4 and 6 (a target above 8 counts as little-endian).
bool isBigEndianTarget();
// The number of cooking levels, and whether the cooking services are started.
int32_t getCookingLevelCount();
bool isCookingStarted();

} // namespace vireo::physicssdk
