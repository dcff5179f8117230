/*
 * Creates, shares and destroys the single SDK root, and holds the process-wide pointers to it, to
 * its services and to the sweep query object. installSdkRootLayer hands createSdkRoot and the
 * services hand-over to the foundation as hooks. The first successful creation builds the root and
 * later ones add a reference, so each needs its own release. The services outlive the root:
 * release leaves them in their slot until rootTakeServices empties it.
 */
#include "physics-sdk/api/SdkRoot.h"

#include "physics-sdk/collision/Pruner.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/geometry/SdkParameterTable.h"

#include <new>

namespace vireo::physicssdk {

namespace {

SdkRoot* g_rootObject = nullptr;
PhysicsServices* g_rootServices = nullptr;
SweepQueryUtility* g_sweepQueryUtility = nullptr;

PhysicsServices* rootTakeServices() {
    PhysicsServices* services = g_rootServices;
    // Emptying the slot means the services are handed over once: a second call gets null, and the
    // next createSdkRoot makes new ones.
    g_rootServices = nullptr;
    return services;
}

const SdkRootHooks kSdkRootHooks{createSdkRoot, rootTakeServices};

} // namespace

void SdkRoot::release() {
    // The count starts at 1 for the creator. After two creations it is 2, so the first release
    // leaves 1 and returns here.
    if (--m_references != 0) {
        return;
    }
    // The global pointers are dropped before the memory is freed, so getSdkCore never returns a
    // destroyed root.
    if (g_rootObject == this) {
        g_rootObject = nullptr;
    }
    if (getPhysicsSdk() == this) {
        forgetPhysicsSdk();
    }
    // The SDK's shutdown: the pruners' global id table goes with it.
    releasePrunerHandleTable();
    // The root was built by placement new in physicsAllocate memory, so it is destroyed by hand
    // and freed with physicsFree, not with delete.
    this->~SdkRoot();
    physicsFree(this);
}

float SdkRoot::getParameter(uint32_t id) const {
    return getSdkParameter(id);
}

bool SdkRoot::setParameter(uint32_t id, float value) {
    return setSdkParameter(id, value);
}

SdkRoot* getSdkCore() {
    return g_rootObject;
}

bool isValidSdkDescriptor(const SdkDescriptor& descriptor) {
    return descriptor.word0 != 0 && descriptor.word1 != 0 && descriptor.word2 != 0;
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
    // Services left from an earlier root or a failed root allocation are reused; the stream and
    // allocator passed now are then ignored.
    if (g_rootServices == nullptr) {
        int32_t servicesError = 0;
        g_rootServices = createPhysicsServices(version, stream, allocator, &servicesError);
        if (g_rootServices == nullptr) {
            // A failure must not read as success to createPhysicsSdk's caller.
            *errorOut = servicesError != kPhysicsErrorNone ? servicesError : kPhysicsErrorOutOfMemory;
            return nullptr;
        }
    }
    // The descriptor must be valid here too, but the existing root keeps the one it was built
    // with.
    if (g_rootObject != nullptr) {
        g_rootObject->addReference();
        return g_rootObject;
    }
    void* memory = physicsAllocate(sizeof(SdkRoot), kPhysicsTagSdkRoot);
    if (memory == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "no memory for the SDK root");
        *errorOut = kPhysicsErrorOutOfMemory;
        return nullptr;
    }
    g_rootObject = new (memory) SdkRoot(descriptor);
    // Only a new root resets the parameters; a caller that joins an existing root finds the values
    // already set.
    resetSdkParameterTable();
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
    // The slot is a static variable, so its address stays valid while its content changes.
    return &g_sweepQueryUtility;
}

void installSdkRootLayer() {
    setSdkRootHooks(&kSdkRootHooks);
}

} // namespace vireo::physicssdk
