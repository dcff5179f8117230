/*
 * Keeps one process-wide pointer to the store of persistent objects and forwards the core's calls
 * to it. A forwarder loads the pointer once into a local, tests that copy and calls through it, so
 * a provider being swapped on another thread cannot turn a passed null test into a call on null.
 * Nothing here counts calls in progress, so whoever replaces a provider must keep the old one
 * alive until they have returned.
 */
#include "core/objects/PersistentObjectProvider.h"

#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"

#include <atomic>

namespace vireo {

namespace {

// Installed at start-up by the resource database and read from any thread.
std::atomic<PersistentObjectProvider*> g_persistentObjectProvider{nullptr};

PersistentObjectProvider* persistentProvider() {
    return g_persistentObjectProvider.load(std::memory_order_acquire);
}

} // namespace

void setPersistentObjectProvider(PersistentObjectProvider* provider) {
    // Pairs with the acquire load: a thread that sees the new pointer also sees what was written
    // to the provider before it was installed.
    g_persistentObjectProvider.store(provider, std::memory_order_release);
}

PersistentObjectProvider* getPersistentObjectProvider() {
    return persistentProvider();
}

Object* providerLoadObject(int32_t instanceId) {
    PersistentObjectProvider* provider = persistentProvider();
    return provider != nullptr ? provider->loadObject(instanceId) : nullptr;
}

Object* providerLoadObjectFromAnyThread(int32_t instanceId) {
    PersistentObjectProvider* provider = persistentProvider();
    return provider != nullptr ? provider->loadObjectFromAnyThread(instanceId) : nullptr;
}

bool providerIsKnownInstance(int32_t instanceId) {
    PersistentObjectProvider* provider = persistentProvider();
    return provider != nullptr && provider->isKnownInstance(instanceId);
}

int32_t classIdOfInstanceWithoutLoading(int32_t instanceId) {
    if (instanceId == 0) {
        return 0;
    }
    // Live objects come first, so this also answers for negative ids and when no provider is
    // installed.
    if (const Object* object = findObjectByInstanceId(instanceId)) {
        return object->getClassId();
    }
    PersistentObjectProvider* provider = persistentProvider();
    // Both conditions guard the store: an id such as -8 with no live object gives 0 without asking
    // it.
    return provider != nullptr && instanceId > 0 ? provider->storedClassIdOf(instanceId) : 0;
}

void providerForgetInstance(int32_t instanceId, bool markUnloaded) {
    PersistentObjectProvider* provider = persistentProvider();
    if (provider != nullptr) {
        provider->forgetInstance(instanceId, markUnloaded);
    }
}

FileReference getFileReferenceOfInstance(int32_t instanceId) {
    PersistentObjectProvider* provider = persistentProvider();
    return provider != nullptr ? provider->getFileReference(instanceId) : FileReference{0, 0};
}

void getFileReferenceOfInstance(int32_t instanceId, FileReference& out) {
    out = getFileReferenceOfInstance(instanceId);
}

int32_t instanceIdFromFileReference(int32_t fileIndex, int32_t localId) {
    PersistentObjectProvider* provider = persistentProvider();
    return provider != nullptr ? provider->instanceIdFromFileReference(fileIndex, localId) : 0;
}

} // namespace vireo
