/*
 * Keeps one process-wide SDK root pointer and a stack of cooking levels that share a single
 * started state of the physics services. Root creation goes through installed hooks, so the hooks
 * must be set before a root can be made. Each cooking push or pop first releases the services and
 * then starts them again with the allocator and stream of the level that becomes current, while
 * the current parameters live in a global that is also written back to the top level. The state is
 * plain globals without locking, so calls must not overlap.
 */
#include "physics-sdk/foundation/PhysicsSdk.h"

#include "core/log/Log.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"

namespace vireo::physicssdk {

namespace {

// The lines that the cooking stack's reports carry.
constexpr int32_t kCookingStackFullLine = 273;
constexpr int32_t kCookingStackFullAssertionLine = 275;
constexpr int32_t kCookingCloseWithoutLevelLine = 286;

// What a level needs for its services to be started again once the level above it closes. The
// allocator and stream are borrowed pointers, so they must outlive the level.
struct CookingLevel {
    CookingParams params;
    PhysicsAllocator* allocator;
    PhysicsOutputStream* stream;
};

const SdkRootHooks* g_sdkRootHooks = nullptr;
SdkRoot* g_sdkRoot = nullptr;

CookingParams g_cookingParams{0, kDefaultHullInflation, 0};
CookingLevel g_cookingLevels[kMaxCookingLevels];
int32_t g_cookingLevelCount = 0;
bool g_cookingStarted = false;
PhysicsServices* g_cookingServices = nullptr;
// Static because its address is registered as the secondary allocator; a later start assigns a new
// value in place and the address stays the same.
PhysicsAllocatorAdapter g_cookingAdapter{nullptr};

// A failed check of the cooking stack, through the report path so that every build reports it: the
// services when they exist, else the level's stream, else the engine's log.
void cookingAssertionFailed(const char* expression, int32_t line, PhysicsOutputStream* stream) {
    // Looks with findPhysicsServices first, because reporting without a services object traps.
    if (findPhysicsServices() != nullptr) {
        reportPhysicsError(kPhysicsErrorAssertion, __FILE__, line, nullptr, "%s", expression);
    } else if (stream != nullptr) {
        stream->assertionFailed(expression, __FILE__, line);
    } else {
        VIREO_REPORT_ERROR(expression);
    }
}

// Gives back the one reference that the cooking side took. The started flag makes a second call do
// nothing, so the reference cannot be dropped twice.
void cookingReleaseServices() {
    if (g_cookingStarted) {
        g_cookingStarted = false;
        if (g_cookingServices != nullptr) {
            g_cookingServices->release();
        }
        g_cookingServices = nullptr;
    }
}

// Does nothing when already started, so a caller that wants another allocator or stream to take
// effect must call cookingReleaseServices first.
bool startCookingServices(PhysicsAllocator* allocator, PhysicsOutputStream* stream) {
    if (g_cookingStarted) {
        return true;
    }
    g_cookingStarted = true;
    if (g_cookingServices != nullptr) {
        return true;
    }
    int32_t error = 0;
    g_cookingServices = createPhysicsServices(kPhysicsServicesVersion, stream, allocator, &error);
    if (g_cookingServices == nullptr) {
        return false;
    }
    // If somebody else already holds the services, createPhysicsServices leaves the installed
    // allocator alone, so the cooking allocator is registered separately as the secondary one.
    if (allocator != nullptr) {
        g_cookingAdapter = PhysicsAllocatorAdapter(allocator);
        setSecondaryAllocator(&g_cookingAdapter);
    }
    // A fresh start puts the defaults back; closePhysicsCooking has to restore its level's
    // parameters afterwards for this reason.
    g_cookingParams = CookingParams{0, kDefaultHullInflation, 0};
    return true;
}

} // namespace

// Keeps the pointer, not a copy, so the hooks object must stay alive as long as roots are created
// or released through it.
void setSdkRootHooks(const SdkRootHooks* hooks) {
    g_sdkRootHooks = hooks;
}

SdkRoot* createPhysicsSdk(uint32_t version, PhysicsAllocator* allocator, PhysicsOutputStream* stream,
                          const SdkDescriptor& descriptor, int32_t* errorOut) {
    // Both conditions matter: callers at or below the threshold version keep their variable
    // untouched, and newer ones may pass null.
    const bool givesCode = version > kPhysicsSdkVersionWithoutErrorCode && errorOut != nullptr;
    if (givesCode) {
        *errorOut = kSdkCreationPending;
    }
    // This start value is what the caller receives when no hook runs to overwrite it.
    int32_t local = kPhysicsErrorInternal;
    SdkRoot* root = nullptr;
    if (g_sdkRootHooks != nullptr && g_sdkRootHooks->createRoot != nullptr) {
        root = g_sdkRootHooks->createRoot(version, allocator, stream, descriptor, &local);
    } else {
        VIREO_REPORT_ERROR("The physics SDK's root layer is not installed");
    }
    if (givesCode) {
        *errorOut = local;
    }
    g_sdkRoot = root;
    return root;
}

SdkRoot* getPhysicsSdk() {
    return g_sdkRoot;
}

void forgetPhysicsSdk() {
    g_sdkRoot = nullptr;
}

PhysicsServices* getPhysicsServicesForRelease() {
    if (g_sdkRootHooks == nullptr || g_sdkRootHooks->takeRootServices == nullptr) {
        return nullptr;
    }
    return g_sdkRootHooks->takeRootServices();
}

bool initPhysicsCooking(PhysicsAllocator* allocator, PhysicsOutputStream* stream) {
    // Values are inherited only from an existing level. The first push has none below it, so a
    // null allocator or stream stays null and is passed on as such.
    if (g_cookingLevelCount > 0) {
        // Clears the started flag, without which the start at the end would return early and
        // ignore this level's allocator and stream.
        cookingReleaseServices();
        const CookingLevel& top = g_cookingLevels[g_cookingLevelCount - 1];
        allocator = allocator != nullptr ? allocator : top.allocator;
        stream = stream != nullptr ? stream : top.stream;
    }
    g_cookingLevels[g_cookingLevelCount] = CookingLevel{g_cookingParams, allocator, stream};
    ++g_cookingLevelCount;
    // With 31 levels open, the push writes slot 31, the last one, and the count reaches 32;
    // lowering it to 31 keeps the next write inside the array.
    if (g_cookingLevelCount == kMaxCookingLevels) {
        // The entry written stays; the next push overwrites it.
        if (stream != nullptr) {
            stream->report(kPhysicsErrorInternal, "the cooking level stack is full", __FILE__,
                           kCookingStackFullLine);
        }
        cookingAssertionFailed("cooking level count < 32", kCookingStackFullAssertionLine, stream);
        g_cookingLevelCount = kMaxCookingLevels - 1;
    }
    return startCookingServices(allocator, stream);
}

// A false result is also the normal answer when the last level closes, so it does not by itself
// mean failure.
bool closePhysicsCooking() {
    PhysicsOutputStream* stream =
        g_cookingLevelCount > 0 ? g_cookingLevels[g_cookingLevelCount - 1].stream : nullptr;
    // Released before the adapter is unregistered and before the lower level restarts the services
    // with its own allocator and stream.
    cookingReleaseServices();
    if (g_cookingLevelCount == 0) {
        cookingAssertionFailed("a cooking level to close", kCookingCloseWithoutLevelLine, stream);
        return false;
    }
    --g_cookingLevelCount;
    if (g_cookingLevelCount == 0) {
        // The adapter over the user's allocator goes with the last level: that allocator may go next.
        if (getSecondaryAllocator() == &g_cookingAdapter) {
            setSecondaryAllocator(nullptr);
        }
        return false;
    }
    const CookingLevel& top = g_cookingLevels[g_cookingLevelCount - 1];
    g_cookingParams = top.params;
    const bool started = startCookingServices(top.allocator, top.stream);
    // Repeated because a start that creates the services resets the parameters to defaults.
    g_cookingParams = top.params;
    return started;
}

// Writes the top level as well as the current values, so the settings come back when a level
// pushed later is closed. Call it after initPhysicsCooking, whose start of the services resets the
// current values.
bool setCookingParams(const CookingParams& params) {
    g_cookingParams = params;
    if (g_cookingLevelCount > 0) {
        g_cookingLevels[g_cookingLevelCount - 1].params = params;
    }
    return true;
}

// The reference is to the live global, so what it shows changes with later pushes, closes and
// sets; copy it to keep a snapshot.
const CookingParams& getCookingParams() {
    return g_cookingParams;
}

// Follows the current parameters, so the answer can change whenever a level is opened or closed.
// Platform 5 falls to the default and gives false, as do 0 and negative values.
bool isBigEndianTarget() {
    switch (g_cookingParams.targetPlatform) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
        return true;
    default:
        return false;
    }
}

int32_t getCookingLevelCount() {
    return g_cookingLevelCount;
}

bool isCookingStarted() {
    return g_cookingStarted;
}

} // namespace vireo::physicssdk
