/*
 * Connects the SDK to the engine's memory manager and diagnostics, and holds the single root
 * pointer that says whether the SDK is running. Startup creates the root with the two callback
 * objects, then starts cooking and the low-level layer; shutdown takes the low-level layer down
 * first and the root next. Allocations from both the SDK proper and the low-level layer meet in
 * the same helpers, so they share one label and one alignment. The root pointer is unsynchronized,
 * so starting and stopping must not overlap with other threads' use of it.
 */
#include "physics/sdk/PhysicsSdkBinding.h"

#include "core/memory/MemoryManager.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/CookingInterface.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/objects/SdkRoot.h"

namespace vireo {

// The SDK's names this file uses (the SDK keeps its own math types, named as the engine's, in a namespace of
// its own).
using physicssdk::createPhysicsSdk;
using physicssdk::getCookingInterface;
using physicssdk::getPhysicsServicesForRelease;
using physicssdk::initializeLowLevelLayer;
using physicssdk::installSdkRootLayer;
using physicssdk::kAssertionContinue;
using physicssdk::kEngineSdkDescriptor;
using physicssdk::kLowLevelLogWarning;
using physicssdk::kPhysicsErrorWarning;
using physicssdk::kPhysicsSdkVersion;
using physicssdk::LowLevelLayerDescriptor;
using physicssdk::PhysicsServices;
using physicssdk::SdkRoot;
using physicssdk::shutdownLowLevelLayer;

namespace {

// Both objects are handed to the SDK by address, so they live at namespace scope and outlast any
// root created with them.
EnginePhysicsAllocator g_enginePhysicsAllocator;
EnginePhysicsOutputStream g_enginePhysicsOutputStream;
SdkRoot* g_engineSdk = nullptr;

static_assert(kPhysicsSdkAlignment >= alignof(std::max_align_t), "SDK blocks hold any object type");

constexpr char kPhysicsSdkCreationFailedText[] =
    "The physics SDK could not be created: 3D physics is off for the rest of the run";
constexpr char kPhysicsCookingFailedText[] =
    "The physics SDK's cooking library could not be started: mesh colliders cannot cook their meshes";

// The file and line recorded are those of this helper, not of the SDK code that asked. A block
// from here has to be freed under the same label.
void* bindingAllocate(size_t size) {
    return allocateLabeled(size, kPhysicsSdkAlignment, kMemLabelPhysicsSdk, kAllocMayFail, __FILE__,
                           __LINE__);
}

void* bindingReallocate(void* pointer, size_t size) {
    return reallocateLabeled(pointer, size, kPhysicsSdkAlignment, kMemLabelPhysicsSdk, kAllocMayFail,
                             __FILE__, __LINE__);
}

// The low-level layer's blocks come from the memory manager under the SDK's label, like the rest of its
// memory; its log lines become the engine's reports (its warnings as warnings).
void bindingLowLevelFree(void* block) {
    // Null is filtered out here, before the memory manager is called.
    if (block != nullptr) {
        freeLabeled(block, kMemLabelPhysicsSdk);
    }
}

void bindingLowLevelLogLine(int32_t level, const char* text) {
    // Any level other than the warning level is reported as an error; the level itself travels
    // along as the last argument.
    const DiagnosticFlags flags = level == kLowLevelLogWarning ? kDiagnosticWarning : kDiagnosticError;
    reportDiagnostic(text, nullptr, __FILE__, __LINE__, flags, 0, level);
}

void bindingStartLowLevelLayer() {
    // Allocate and free are set as a pair: blocks handed out by bindingAllocate come back through
    // bindingLowLevelFree under the same label.
    LowLevelLayerDescriptor descriptor;
    descriptor.allocate = &bindingAllocate;
    descriptor.free = &bindingLowLevelFree;
    descriptor.log = &bindingLowLevelLogLine;
    initializeLowLevelLayer(descriptor);
}

} // namespace

void* EnginePhysicsAllocator::allocateDebug(size_t size, const char*, int32_t) {
    return bindingAllocate(size);
}

void* EnginePhysicsAllocator::allocateTagged(size_t size, int32_t, const char*, int32_t, bool) {
    return bindingAllocate(size);
}

void* EnginePhysicsAllocator::allocate(size_t size, int32_t) {
    return bindingAllocate(size);
}

void* EnginePhysicsAllocator::reallocateDebug(void* pointer, size_t size, const char*, int32_t) {
    return bindingReallocate(pointer, size);
}

void* EnginePhysicsAllocator::reallocate(void* pointer, size_t size) {
    return bindingReallocate(pointer, size);
}

void EnginePhysicsAllocator::free(void* pointer) {
    freeLabeled(pointer, kMemLabelPhysicsSdk);
}

void EnginePhysicsOutputStream::report(int32_t code, const char* message, const char* file, int32_t line) {
    // The comparison is with one exact code, not a severity range, so a code on either side of it
    // is reported as an error.
    if (code == kPhysicsErrorWarning) {
        return;
    }
    reportDiagnostic(message, nullptr, file, line, kDiagnosticError, 0, 0);
}

int32_t EnginePhysicsOutputStream::assertionFailed(const char* expression, const char* file, int32_t line) {
    reportDiagnostic(expression, nullptr, file, line, kDiagnosticAssert, 0, 0);
    return kAssertionContinue;
}

void EnginePhysicsOutputStream::print(const char* message) {
    reportDiagnostic(message, nullptr, __FILE__, __LINE__, kDiagnosticLog, 0, 0);
}

EnginePhysicsAllocator& getEnginePhysicsAllocator() {
    return g_enginePhysicsAllocator;
}

EnginePhysicsOutputStream& getEnginePhysicsOutputStream() {
    return g_enginePhysicsOutputStream;
}

bool startPhysicsSdk() {
    // The root pointer doubles as the running flag, so a repeated start succeeds without creating
    // a second root.
    if (g_engineSdk != nullptr) {
        return true;
    }
    installSdkRootLayer();
    g_engineSdk = createPhysicsSdk(kPhysicsSdkVersion, &g_enginePhysicsAllocator,
                                   &g_enginePhysicsOutputStream, kEngineSdkDescriptor, nullptr);
    // The pointer stays null on failure, so neither cooking nor the low-level layer is started,
    // and a later call attempts the creation again.
    if (g_engineSdk == nullptr) {
        VIREO_REPORT(kPhysicsSdkCreationFailedText, kPhysicsStartupFailureFlags, 0);
        return false;
    }
    // There is no early return here: true from this function means the root exists, not that
    // meshes can be cooked.
    if (!getCookingInterface()->initialise(nullptr, &g_enginePhysicsOutputStream)) {
        VIREO_REPORT(kPhysicsCookingFailedText, kPhysicsStartupFailureFlags, 0);
    }
    bindingStartLowLevelLayer();
    return true;
}

void stopPhysicsSdk() {
    if (g_engineSdk == nullptr) {
        return;
    }
    shutdownLowLevelLayer();
    // The global is cleared before the release, so code that asks for the root while it is being
    // torn down gets null instead of a dying object. It also makes a second stop return at once.
    SdkRoot* root = g_engineSdk;
    g_engineSdk = nullptr;
    root->release();
    // Fetched only after the root has been released, and may be null, in which case there are no
    // services to release.
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
    getCookingInterface()->close();
}

SdkRoot* getEnginePhysicsSdk() {
    return g_engineSdk;
}

} // namespace vireo
