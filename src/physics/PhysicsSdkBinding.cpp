/*
 * Connects the physics SDK to the engine's memory manager and diagnostics, and starts and stops it
 * together with the scenes. initializePhysicsModule installs the query service, starts the SDK and
 * creates the scenes if that worked; cleanupPhysicsModule takes them down with the scenes released
 * before the SDK. The root pointer doubles as the running mark: startPhysicsSdk returns early when
 * it is set, stopPhysicsSdk when it is null.
 */
#include "physics/PhysicsSdkBinding.h"

#include "physics/PhysicsModule.h"
#include "physics/PhysicsQueries.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "physics-sdk/api/SdkRoot.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/CookingInterface.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"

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
using physicssdk::kPhysicsErrorAssertion;
using physicssdk::kPhysicsErrorPrint;
using physicssdk::kPhysicsErrorWarning;
using physicssdk::kPhysicsSdkVersion;
using physicssdk::LowLevelLayerDescriptor;
using physicssdk::PhysicsServices;
using physicssdk::SdkRoot;
using physicssdk::shutdownLowLevelLayer;

namespace {

// The SDK is given the addresses of these two objects, so they must outlive the root, the services
// and the cooking level; file scope gives them that lifetime.
EnginePhysicsAllocator g_enginePhysicsAllocator;
EnginePhysicsOutputStream g_enginePhysicsOutputStream;
SdkRoot* g_engineSdk = nullptr;

// Plain SDK blocks get the default alignment; the SDK aligns its vector blocks itself.
constexpr size_t kPhysicsSdkAlignment = kDefaultMemoryAlignment;

// The low-level layer's blocks come from the memory manager under the SDK's label, like the rest of its
// memory; its log lines become the engine's reports (its warnings as warnings).
void* physicsLowLevelAllocate(size_t size) {
    return allocateLabeled(size, kPhysicsSdkAlignment, kMemLabelPhysicsSdk, kAllocMayFail, __FILE__,
                           __LINE__);
}

// A null block is dropped here and does not reach the memory manager.
void physicsLowLevelFree(void* block) {
    if (block != nullptr) {
        freeLabeled(block, kMemLabelPhysicsSdk);
    }
}

// Any level other than the warning level is reported as an error, and the level itself goes along
// as the report's last argument. The layer passes no source position, so the report names this
// one.
void physicsLowLevelLogLine(int32_t level, const char* text) {
    const DiagnosticFlags flags = level == kLowLevelLogWarning ? kDiagnosticWarning : kDiagnosticError;
    reportDiagnostic(text, nullptr, __FILE__, __LINE__, flags, 0, level);
}

void physicsStartLowLevelLayer() {
    LowLevelLayerDescriptor descriptor;
    descriptor.allocate = &physicsLowLevelAllocate;
    descriptor.free = &physicsLowLevelFree;
    descriptor.log = &physicsLowLevelLogLine;
    initializeLowLevelLayer(descriptor);
}

void physicsStopLowLevelLayer() {
    shutdownLowLevelLayer();
}

} // namespace

// The SDK's tag is ignored; the blocks are all booked under the one SDK label.
void* EnginePhysicsAllocator::allocate(size_t size, int32_t) {
    return allocateLabeled(size, kPhysicsSdkAlignment, kMemLabelPhysicsSdk, kAllocMayFail, __FILE__,
                           __LINE__);
}

// Uses the same label and alignment as allocate, so a block keeps both when it is resized, and
// free can name the same label.
void* EnginePhysicsAllocator::reallocate(void* pointer, size_t size) {
    return reallocateLabeled(pointer, size, kPhysicsSdkAlignment, kMemLabelPhysicsSdk, kAllocMayFail,
                             __FILE__, __LINE__);
}

void EnginePhysicsAllocator::free(void* pointer) {
    freeLabeled(pointer, kMemLabelPhysicsSdk);
}

// The SDK's own file and line are passed on, so the report points at the place in the SDK that
// raised it.
void EnginePhysicsOutputStream::report(int32_t code, const char* message, const char* file, int32_t line) {
    const DiagnosticFlags flags = code == kPhysicsErrorWarning ? kDiagnosticWarning : kDiagnosticError;
    reportDiagnostic(message, nullptr, file, line, flags, 0, code);
}

int32_t EnginePhysicsOutputStream::assertionFailed(const char* expression, const char* file, int32_t line) {
    reportDiagnostic(expression, nullptr, file, line, kDiagnosticAssert, 0, kPhysicsErrorAssertion);
    // This return value tells the SDK to carry on after the failed assertion.
    return kAssertionContinue;
}

void EnginePhysicsOutputStream::print(const char* message) {
    reportDiagnostic(message, nullptr, __FILE__, __LINE__, kDiagnosticLog, 0, kPhysicsErrorPrint);
}

EnginePhysicsAllocator& getEnginePhysicsAllocator() {
    return g_enginePhysicsAllocator;
}

EnginePhysicsOutputStream& getEnginePhysicsOutputStream() {
    return g_enginePhysicsOutputStream;
}

bool startPhysicsSdk() {
    if (g_engineSdk != nullptr) {
        return true;
    }
    // The root layer is installed before the root is created. Cooking and the low-level layer
    // start only once the root exists, so a failed creation leaves neither of them running and a
    // later call can try again.
    installSdkRootLayer();
    int32_t error = 0;
    g_engineSdk = createPhysicsSdk(kPhysicsSdkVersion, &g_enginePhysicsAllocator,
                                   &g_enginePhysicsOutputStream, kEngineSdkDescriptor, &error);
    if (g_engineSdk == nullptr) {
        VIREO_REPORT_ERROR("The physics SDK could not be created");
        return false;
    }
    getCookingInterface()->initialise(&g_enginePhysicsAllocator, &g_enginePhysicsOutputStream);
    physicsStartLowLevelLayer();
    return true;
}

// After a failed start the root is null and nothing is stopped, which matches what was started.
void stopPhysicsSdk() {
    if (g_engineSdk == nullptr) {
        return;
    }
    // The low-level layer started last and stops first.
    physicsStopLowLevelLayer();
    SdkRoot* root = g_engineSdk;
    // The global is nulled before the release, so getEnginePhysicsSdk already returns null to code
    // that runs while the root is being released.
    g_engineSdk = nullptr;
    root->release();
    // The services are asked for after the root's release; null means there is nothing left to
    // release.
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
    getCookingInterface()->close();
}

SdkRoot* getEnginePhysicsSdk() {
    return g_engineSdk;
}

// The query service is installed whether or not the SDK starts; the scenes are created only with a
// running SDK.
void initializePhysicsModule() {
    installPhysicsQueryService();
    if (startPhysicsSdk()) {
        createPhysicsScenes();
    }
}

void cleanupPhysicsModule() {
    removePhysicsQueryService();
    // The scenes were made through the SDK, so they have to go while it still runs.
    releasePhysicsScenes();
    stopPhysicsSdk();
}

} // namespace vireo
