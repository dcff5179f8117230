/*
 * Creates, shares and tears down the process's single SDK root, and builds and destroys the scenes
 * it lists. Creation checks version and descriptor, obtains the services once, then constructs the
 * root or adds a reference to the existing one; the last release undoes this in dependency order,
 * scenes before the low-level SDK, and that before the low-level layer. Operations that change
 * scenes or parameters first try-lock every listed scene, so they fail instead of waiting when one
 * is busy. Installing the root layer comes first, because it connects these functions to the
 * foundation's creation and services hand-over.
 */
#include "physics-sdk/objects/SdkRoot.h"

#include "physics-sdk/collision/Pruner.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/GeometryUtility.h"
#include "physics-sdk/objects/LowLevelSdk.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"
#include "physics-sdk/simulation/ContinuousCollision.h"
#include "physics-sdk/simulation/CoreJoints.h"
#include "physics-sdk/simulation/SimpleShapes.h"

#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <malloc.h>

#include <atomic>
#include <new>

namespace vireo::physicssdk {

namespace {

// The low-level layer's blocks carry no tag of their own.
constexpr int32_t kPhysicsTagLowLevelLayer = 0;

// Set by createSdkRoot and cleared by the last SdkRoot::release. The pointer holds no reference of
// its own; the root counts its creators instead.
SdkRoot* g_rootObject = nullptr;
PhysicsServices* g_rootServices = nullptr;
SweepQueryUtility* g_sweepQueryUtility = nullptr;

// Moves the services out of the root layer: the slot is null afterwards, so the receiver must
// release them, and a later createSdkRoot creates new ones.
PhysicsServices* rootTakeServices() {
    PhysicsServices* services = g_rootServices;
    g_rootServices = nullptr;
    return services;
}

const SdkRootHooks kSdkRootHooks{createSdkRoot, rootTakeServices};

// The roots made so far: each takes the next number as its thread slot.
std::atomic<uint64_t> g_rootThreadSlots{0};

// The calling thread's record and the slot of the root that made it.
struct SdkRootThreadEntry {
    // 0 matches no root, because the counter is incremented before use and the first root gets
    // slot 1.
    uint64_t slot = 0;
    ThreadRandomState* record = nullptr;
};
thread_local SdkRootThreadEntry t_rootThreadEntry;

bool sdkRootIsPowerOfTwoOrZero(uint32_t value) {
    // Clearing the lowest set bit leaves nothing when at most one bit was set: 8 & 7 is 0, while 6
    // & 5 is 4. For 0 the subtraction wraps to all ones and the result is still 0.
    return (value & (value - 1)) == 0;
}

void sdkRootDestroyScene(SdkScene* scene) {
    sdkDelete(scene);
}

// The low-level layer's memory comes from the SDK's allocator and its log lines are the SDK's code-4
// reports.
void* sdkRootLowLevelAllocate(size_t size) {
    return physicsAllocate(size, kPhysicsTagLowLevelLayer);
}

void sdkRootLowLevelFree(void* block) {
    physicsFree(block);
}

void sdkRootLowLevelError(int32_t, const char* text) {
    // The layer's text is passed as an argument, not as the format, so a percent sign in it is
    // printed as it stands.
    reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr, "%s", text);
}

// Installs the root's callbacks in the low-level layer and starts it; false, nothing left installed, when
// the layer's global context cannot be allocated.
bool sdkRootStartLowLevelLayer() {
    LowLevelSetup setup;
    initLowLevelSetup(&setup);
    setup.allocate = &sdkRootLowLevelAllocate;
    setup.free = &sdkRootLowLevelFree;
    setup.log = &sdkRootLowLevelError;
    setup.secondAllocate = &sdkRootLowLevelAllocate;
    setup.secondFree = &sdkRootLowLevelFree;
    if (lowLevelInitialize(setup) == nullptr) {
        // Hooks left behind would make ensureLowLevelLayer take the layer for one that a user had
        // started, and the next attempt would skip the start.
        lowLevelWithdrawHooks();
        return false;
    }
    return true;
}

void sdkRootStopLowLevelLayer() {
    // The shutdown comes first, while the callbacks are still installed, so memory the layer gives
    // back during it can still reach sdkRootLowLevelFree.
    lowLevelShutdown();
    lowLevelWithdrawHooks();
}

// The root and its low-level SDK; null (*errorOut 3) when either cannot be allocated.
SdkRoot* sdkRootConstruct(const SdkDescriptor& descriptor, int32_t* errorOut) {
    // The root's memory is reserved raw, before the low-level SDK exists. If creating that SDK
    // then fails, no constructor has run and the block only has to be freed.
    void* memory = physicsAllocate(sizeof(SdkRoot), kPhysicsTagSdkRoot);
    if (memory == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for the SDK root");
        *errorOut = kPhysicsErrorOutOfMemory;
        return nullptr;
    }
    LowLevelSdk* lowLevelSdk = createLowLevelSdk(g_rootServices, &descriptor, errorOut);
    if (lowLevelSdk == nullptr) {
        physicsFree(memory);
        return nullptr;
    }
    return sdkConstructIn<SdkRoot>(memory, descriptor, lowLevelSdk);
}

} // namespace

SdkRoot::SdkRoot(const SdkDescriptor& descriptor, LowLevelSdk* lowLevelSdk)
    : m_descriptor(descriptor), m_lowLevelSdk(lowLevelSdk), m_threadSlot(++g_rootThreadSlots) {
    m_debuggerLink = objectDebuggerLink();
    m_debuggerLink->addListener(&m_debuggerListener);
}

SdkRoot::~SdkRoot() {
    leaveDebuggerLink();
}

// May run twice: releaseOwnedObjects calls it ahead of the destructor, and the cleared pointer
// turns the second call into nothing.
void SdkRoot::leaveDebuggerLink() {
    if (m_debuggerLink != nullptr) {
        m_debuggerLink->removeListener(&m_debuggerListener);
        m_debuggerLink = nullptr;
    }
}

ThreadRandomState* SdkRoot::getThreadRandomState() {
    SdkRootThreadEntry& entry = t_rootThreadEntry;
    // The usual path takes no lock, since the entry belongs to the calling thread. The slot
    // comparison rejects a record made by an earlier root, which freed it at its end.
    if (entry.slot == m_threadSlot && entry.record != nullptr) {
        return entry.record;
    }
    ScopedPhysicsLock guard(&m_threadRecordLock);
    auto* record =
        static_cast<ThreadRandomState*>(physicsAllocate(sizeof(ThreadRandomState), kPhysicsTagSdkRoot));
    if (record == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for a thread's random state");
        return nullptr;
    }
    const uint32_t count = m_threadRecords.size();
    m_threadRecords.pushBack(record);
    // The unchanged size shows that the list could not grow. An unlisted record would not be freed
    // with the root, so it is given back here.
    if (m_threadRecords.size() != count + 1) {
        physicsFree(record);
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory to list a thread's random state");
        return nullptr;
    }
    record->state = kThreadRandomSeed;
    // The thread's entry is filled only once the record is listed, so after a failed call the next
    // one tries again.
    entry.slot = m_threadSlot;
    entry.record = record;
    return record;
}

void SdkRoot::releaseOwnedObjects() {
    releaseObjectNameTable();
    for (uint32_t i = 0; i < m_scenes.size(); ++i) {
        sdkRootDestroyScene(static_cast<SdkScene*>(m_scenes.at(i)));
        // Cleared at once, so the list keeps no pointer to a destroyed scene while the remaining
        // ones go.
        m_scenes.begin()[i] = nullptr;
    }
    m_scenes.release();
    // After the scenes, whose shapes may hold them.
    releaseSharedGeometry();
    // Follows the scenes, because their scene cores were created by this low-level SDK.
    if (m_lowLevelSdk != nullptr) {
        m_lowLevelSdk->release();
        m_lowLevelSdk = nullptr;
    }
    leaveDebuggerLink();
    for (uint32_t i = 0; i < m_threadRecords.size(); ++i) {
        // Threads may still have these addresses in their thread-local entries; the slot number
        // keeps a later root from using them.
        physicsFree(m_threadRecords.at(i));
    }
    m_threadRecords.release();
}

void SdkRoot::release() {
    if (--m_references != 0) {
        return;
    }
    // Both global ways to the root are closed before anything is torn down, so getSdkCore answers
    // null while the scenes are being destroyed. The services stay in g_rootServices until they
    // are handed over.
    if (g_rootObject == this) {
        g_rootObject = nullptr;
    }
    if (getPhysicsSdk() == this) {
        forgetPhysicsSdk();
    }
    releaseOwnedObjects();
    // The SDK's shutdown: the pruners' global id table goes with it.
    releasePrunerHandleTable();
    // Only a layer this root started is stopped; one started by a user keeps running. It has to
    // outlast releaseOwnedObjects, which still destroys scene cores and the low-level SDK.
    if (m_ownsLowLevelLayer) {
        sdkRootStopLowLevelLayer();
    }
    sdkDelete(this);
}

float SdkRoot::getParameter(uint32_t id) const {
    return m_lowLevelSdk != nullptr ? m_lowLevelSdk->getParameter(static_cast<int32_t>(id)) : 0.0f;
}

bool SdkRoot::setParameter(uint32_t id, float value) {
    AllScenesLock scenes(this, "PhysicsSdk::setParameter");
    if (!scenes.isHeld()) {
        return false;
    }
    RemoteDebuggerLink* link = objectDebuggerLink();
    if (const char* name = parameterDebugName(id); name[0] != '\0' && link->isConnected()) {
        link->sendFloat(&value, this, false, name, kRootDebugGroup);
    }
    return m_lowLevelSdk != nullptr && m_lowLevelSdk->setParameter(static_cast<int32_t>(id), value);
}

SdkScene* SdkRoot::createScene(const SceneDescriptor& descriptor) {
    // The guard remembers how many scenes it locked. With two scenes listed, the new one is
    // appended at index 2 and the guard's end unlocks only indices 0 and 1.
    AllScenesLock scenes(this, "PhysicsSdk::createScene");
    if (!scenes.isHeld()) {
        return nullptr;
    }
    if (!descriptor.isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "PhysicsSdk::createScene: the scene descriptor is invalid");
        return nullptr;
    }
    if (m_lowLevelSdk == nullptr) {
        return nullptr;
    }
    SdkScene* scene = buildScene(descriptor);
    if (scene == nullptr) {
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "PhysicsSdk::createScene: the scene or its low-level scene could not be created");
        return nullptr;
    }
    return scene;
}

bool SdkRoot::ensureLowLevelLayer() {
    // With a user's hooks installed, m_ownsLowLevelLayer stays false, which later tells release to
    // leave the layer alone.
    if (m_ownsLowLevelLayer || lowLevelHooksInstalled()) {
        return true;
    }
    m_ownsLowLevelLayer = sdkRootStartLowLevelLayer();
    return m_ownsLowLevelLayer;
}

SdkScene* SdkRoot::buildScene(const SceneDescriptor& descriptor) {
    if (!ensureLowLevelLayer()) {
        return nullptr;
    }
    // Parts of a scene that could not be had leave it short of something (a material, a lock, a pool): the
    // failures counted while it is built tell, and such a scene is destroyed whole.
    const uint64_t physicsFailures = physicsAllocationFailures();
    // Both counters are read before the scene is allocated, so failures inside its constructor
    // count as well.
    const uint64_t lowLevelFailures = lowLevelAllocationFailures();
    auto* scene = sdkNew<SdkScene>(kPhysicsTagSdkScene, this);
    if (scene == nullptr) {
        return nullptr;
    }
    LowLevelSceneDescriptor lowLevel;
    fillLowLevelSceneDescriptor(lowLevel, descriptor, scene, &scene->getBuiltInScheduler());
    // A scene without a write lock gets no core, and the null core then sends it down the common
    // failure path below.
    SceneCore* core = scene->getWriteLock() != nullptr
                          ? m_lowLevelSdk->createLowLevelScene(lowLevel, descriptor.simulationType, 0)
                          : nullptr;
    if (core != nullptr) {
        scene->attachLowLevelScene(core);
        scene->initFromDescriptor(descriptor);
    }
    const uint32_t count = m_scenes.size();
    // The push is the last condition, so a scene enters the list only after everything else
    // succeeded; if the push fails, the scene is unlisted and can simply be destroyed.
    if (core == nullptr || physicsAllocationFailures() != physicsFailures ||
        lowLevelAllocationFailures() != lowLevelFailures || !m_scenes.pushBack(scene)) {
        sdkRootDestroyScene(scene);
        return nullptr;
    }
    VIREO_ASSERT(m_scenes.size() == count + 1, "the new scene is listed last");
    (void)count;
    return scene;
}

void SdkRoot::releaseScene(PhysicsScene* scene) {
    // Locked by hand and not through AllScenesLock, because the list shrinks by one before the
    // unlocking and the guard would still use the old count.
    const int32_t locked = tryLockAllScenes("PhysicsSdk::releaseScene");
    if (locked < 0) {
        return;
    }
    uint32_t index = 0;
    // The argument is only compared, not dereferenced, until it is found in the list.
    while (index < m_scenes.size() && static_cast<SdkScene*>(m_scenes.at(index)) != scene) {
        ++index;
    }
    if (index == m_scenes.size()) {
        reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                           "PhysicsSdk::releaseScene: the scene does not belong to this SDK");
        unlockScenes(static_cast<uint32_t>(locked));
        return;
    }
    SdkScene* listed = static_cast<SdkScene*>(m_scenes.at(index));
    // The last scene moves into the gap; every scene left was locked, so the first locked - 1 are all.
    m_scenes.removeSwapLast(listed, nullptr);
    // The lock is reached through the scene, so it must be given back before the scene is
    // destroyed.
    if (PhysicsMutex* lock = listed->getWriteLock()) {
        lock->unlock();
    }
    sdkRootDestroyScene(listed);
    // With A, B, C and D locked, releasing B leaves A, D, C, and the first three are unlocked.
    unlockScenes(static_cast<uint32_t>(locked) - 1);
}

int32_t SdkRoot::tryLockAllScenes(const char* operation) {
    const uint32_t count = m_scenes.size();
    for (uint32_t i = 0; i < count; ++i) {
        PhysicsMutex* lock = static_cast<SdkScene*>(m_scenes.at(i))->getWriteLock();
        // Tries without waiting. A scene that has no lock is passed over but still counted, and
        // unlockScenes passes over it in the same way.
        if (lock != nullptr && !lock->tryLockForWrite()) {
            reportPhysicsError(kPhysicsErrorInvalidOperation, __FILE__, __LINE__, nullptr,
                               "%s: not allowed while a scene is being simulated on another thread",
                               operation);
            // If the scene at index 2 is busy, this gives back the locks at 0 and 1. The failed
            // one was not taken and must not be unlocked.
            unlockScenes(i);
            return -1;
        }
    }
    return static_cast<int32_t>(count);
}

void SdkRoot::unlockScenes(uint32_t count) {
    for (uint32_t i = 0; i < count && i < m_scenes.size(); ++i) {
        if (PhysicsMutex* lock = static_cast<SdkScene*>(m_scenes.at(i))->getWriteLock()) {
            lock->unlock();
        }
    }
}

// A null root yields a count of 0, which isHeld reports as held.
AllScenesLock::AllScenesLock(SdkRoot* root, const char* operation)
    : m_root(root), m_count(root != nullptr ? root->tryLockAllScenes(operation) : 0) {}

AllScenesLock::~AllScenesLock() {
    // A count of -1 means tryLockAllScenes has already given back what it took, so there is
    // nothing to unlock.
    if (m_root != nullptr && m_count > 0) {
        m_root->unlockScenes(static_cast<uint32_t>(m_count));
    }
}

uint32_t getInternalVersion(uint32_t& major, uint32_t& minor, uint32_t& bugfix) {
    major = 1;
    minor = 0;
    bugfix = 0;
    return kSdkInternalVersion;
}

bool getHeapStatistics(size_t& usedBytes, size_t& freeBytes) {
    const struct mallinfo2 heap = mallinfo2();
    // The C library counts blocks it maps directly from the system apart from its arenas; without
    // hblkhd large allocations would be missing from the sum.
    usedBytes = heap.uordblks + heap.hblkhd;
    freeBytes = heap.fordblks;
    return true;
}

SdkRoot* getSdkCore() {
    return g_rootObject;
}

bool isValidSdkDescriptor(const SdkDescriptor& descriptor) {
    if (descriptor.requiredVersion != kSdkRequiredVersion ||
        !sdkRootIsPowerOfTwoOrZero(descriptor.powerOfTwoB) ||
        !sdkRootIsPowerOfTwoOrZero(descriptor.powerOfTwoA)) {
        return false;
    }
    // With the top bit clear, powerOfTwoC and partOfC are not examined at all and may hold
    // anything.
    if (static_cast<int32_t>(descriptor.modeWord) >= 0) {
        return true;
    }
    if (!sdkRootIsPowerOfTwoOrZero(descriptor.powerOfTwoC)) {
        return false;
    }
    if (descriptor.partOfC == -1) {
        return true;
    }
    // As unsigned, other negative values fail too: -2 becomes 0xFFFFFFFE, which is no power of
    // two. With powerOfTwoC 16, a part of 4 passes and 16 fails; with powerOfTwoC 0, only -1
    // passes.
    const auto part = static_cast<uint32_t>(descriptor.partOfC);
    return sdkRootIsPowerOfTwoOrZero(part) && part < descriptor.powerOfTwoC;
}

SdkRoot* createSdkRoot(uint32_t version, PhysicsAllocator* allocator, PhysicsOutputStream* stream,
                       const SdkDescriptor& descriptor, int32_t* errorOut) {
    *errorOut = kPhysicsErrorNone;
    if (version != kPhysicsSdkVersion) {
        *errorOut = kSdkCreationWrongVersion;
        return nullptr;
    }
    if (!isValidSdkDescriptor(descriptor)) {
        *errorOut = kSdkCreationInvalidDescriptor;
        return nullptr;
    }
    // The allocator and stream matter only when services are created here. The services are kept
    // even if the root then fails, and the next call reuses them.
    if (g_rootServices == nullptr) {
        int32_t servicesError = 0;
        g_rootServices = createPhysicsServices(version, stream, allocator, &servicesError);
        if (g_rootServices == nullptr) {
            // A failure must not read as success to createPhysicsSdk's caller.
            *errorOut = servicesError != kPhysicsErrorNone ? servicesError : kPhysicsErrorOutOfMemory;
            return nullptr;
        }
    }
    // The caller's descriptor has been checked but is otherwise ignored; the root keeps the one it
    // was created with. Each successful call needs its own release.
    if (g_rootObject != nullptr) {
        g_rootObject->addReference();
        return g_rootObject;
    }
    // A failed construction leaves the pointer null, so a later call can try again.
    g_rootObject = sdkRootConstruct(descriptor, errorOut);
    return g_rootObject;
}

PhysicsServices* getRootServices() {
    return g_rootServices;
}

SweepQueryUtility* getSdkRootSlot() {
    return g_sweepQueryUtility;
}

void setSdkRootSlot(SweepQueryUtility* utility) {
    g_sweepQueryUtility = utility;
}

SweepQueryUtility* const* getSdkRootSlotAddress() {
    return &g_sweepQueryUtility;
}

void installSdkRootLayer() {
    // The foundation receives a pointer to the hook table, which has static storage and so stays
    // valid for the life of the process.
    setSdkRootHooks(&kSdkRootHooks);
    installSimulationShapeKinds();
    installContinuousCollision();
    installSimulationJointKinds();
    // The controllers' sweeps; a slot someone filled already is kept.
    if (g_sweepQueryUtility == nullptr) {
        g_sweepQueryUtility = getGeometrySweepQueries();
    }
}

PhysicsRoot* createPhysicsRoot(uint32_t version, PhysicsAllocator* allocator, PhysicsOutputStream* stream,
                               const SdkDescriptor& descriptor, int32_t* errorOut) {
    // Goes through the foundation, which reaches createSdkRoot by the installed hooks, so
    // installSdkRootLayer has to run before this.
    return createPhysicsSdk(version, allocator, stream, descriptor, errorOut);
}

void releasePhysicsServicesForRelease() {
    // The hand-over empties the root layer's slot, so the reference is released once and a
    // repeated call finds null.
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
}

} // namespace vireo::physicssdk
