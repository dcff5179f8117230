#include "core/objects/Object.h"

#include "core/log/Log.h"
#include "core/memory/Allocator.h"
#include "core/memory/FixedSizeAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "core/objects/PersistentObjectProvider.h"
#include "core/objects/ScriptObjectHooks.h"
#include "core/startup/StartupCallbacks.h"
#include "core/threads/Mutex.h"

#include <atomic>

namespace vireo {

namespace {

// Script components never count as live objects for script equality.
constexpr int32_t kObjectScriptComponentClassId = 114;
constexpr uint32_t kObjectEventCallbackPageSize = 4096;

FixedSizeAllocator* g_objectEventCallbackPool = nullptr;
std::atomic<bool> g_objectDestroyDisallowed{false};

// Guards the pool: objects on different threads add and drop callbacks. Held only around the pool's own
// calls, never around a callback.
Mutex& objectEventPoolMutex() {
    static Mutex mutex;
    return mutex;
}

ObjectEventCallback* objectEventNewNode() {
    MutexLock lock(objectEventPoolMutex());
    if (g_objectEventCallbackPool == nullptr) {
        return nullptr;
    }
    return static_cast<ObjectEventCallback*>(
        g_objectEventCallbackPool->allocate(sizeof(ObjectEventCallback)));
}

void objectEventReleaseNode(ObjectEventCallback* node) {
    MutexLock lock(objectEventPoolMutex());
    if (g_objectEventCallbackPool != nullptr) {
        g_objectEventCallbackPool->release(node);
    }
}

// Runs the destructor and frees the memory with the label of the flag word.
void objectDelete(Object* object) {
    const MemoryLabel label = object->getMemoryLabel();
    object->~Object();
    freeLabeled(object, label);
}

VIREO_REGISTER_STARTUP_CALLBACK(createObjectEventCallbackPool, destroyObjectEventCallbackPool, 11);

} // namespace

void createObjectEventCallbackPool() {
    MutexLock lock(objectEventPoolMutex());
    if (g_objectEventCallbackPool == nullptr) {
        g_objectEventCallbackPool =
            VIREO_NEW(FixedSizeAllocator, kMemLabelAllocatorInternal, 0, "ObjectEventCallbacks",
                      static_cast<uint32_t>(sizeof(ObjectEventCallback)), kObjectEventCallbackPageSize,
                      kMemLabelPoolRegistry);
    }
}

void destroyObjectEventCallbackPool() {
    MutexLock lock(objectEventPoolMutex());
    VIREO_DELETE(g_objectEventCallbackPool, kMemLabelAllocatorInternal);
    g_objectEventCallbackPool = nullptr;
}

Object::Object(MemoryLabel label, ObjectCreationMode mode)
    : instanceId(0), flags(static_cast<uint32_t>(label) & kObjectLabelMask), eventCallbacks(nullptr),
      gcHandle(0), scriptWrapper(nullptr) {
    (void)mode;
    // The class id bits start at 0 and are written when the object is registered.
    const Allocator* allocator = getMemoryManager()->getAllocatorForLabel(label);
    if (allocator != nullptr && allocator->isObjectStorage(this)) {
        flags |= kObjectAllocatorStorage;
    }
}

Object::~Object() {
    releaseScriptWrapper();
    // An object deleted without unregistration gives its callback nodes back to the pool.
    clearEventCallbacks();
}

void Object::setPersistent(bool persistent) {
    if (persistent) {
        flags |= kObjectPersistent;
    } else {
        flags &= ~kObjectPersistent;
    }
}

void Object::setInheritedFlags(uint32_t value) {
    storeInheritedFlags(value);
}

void Object::updateClassIdBits() {
    flags = (flags & ~kObjectClassIdMask) |
            ((static_cast<uint32_t>(getClassId()) << kObjectClassIdShift) & kObjectClassIdMask);
}

void Object::addEventCallback(ObjectEventCallbackFunction callback, void* userData) {
    ObjectEventCallback* node = objectEventNewNode();
    if (node == nullptr) {
        VIREO_REPORT("Event callback not added: the event-callback pool does not exist", kDiagnosticError,
                     instanceId);
        return;
    }
    node->userData = userData;
    node->callback = callback;
    node->next = eventCallbacks;
    eventCallbacks = node;
}

void Object::removeEventCallback(ObjectEventCallbackFunction callback, void* userData) {
    ObjectEventCallback** link = &eventCallbacks;
    while (*link != nullptr) {
        ObjectEventCallback* node = *link;
        if (node->callback == callback && node->userData == userData) {
            *link = node->next;
            objectEventReleaseNode(node);
            return;
        }
        link = &node->next;
    }
}

bool Object::hasEventCallback(ObjectEventCallbackFunction callback, void* userData) const {
    for (const ObjectEventCallback* node = eventCallbacks; node != nullptr; node = node->next) {
        if (node->callback == callback && node->userData == userData) {
            return true;
        }
    }
    return false;
}

void Object::invokeEventCallbacks(int32_t eventCode) {
    ObjectEventCallback* node = eventCallbacks;
    while (node != nullptr) {
        // Read before the call: the callback may remove its own node.
        ObjectEventCallback* next = node->next;
        if (node->callback != nullptr) {
            node->callback(node->userData, this, eventCode);
        }
        node = next;
    }
}

void Object::clearEventCallbacks() {
    ObjectEventCallback* node = eventCallbacks;
    eventCallbacks = nullptr;
    while (node != nullptr) {
        ObjectEventCallback* next = node->next;
        objectEventReleaseNode(node);
        node = next;
    }
}

void Object::setScriptWrapper(ScriptWrapper* wrapper) {
    if (wrapper == scriptWrapper) {
        return;
    }
    // A handle to a previous wrapper would otherwise pin it for ever.
    releaseScriptWrapper();
    if (wrapper != nullptr) {
        gcHandle = scriptNewStrongGcHandle(wrapper);
        scriptWrapper = wrapper;
    }
}

void Object::releaseScriptWrapper() {
    if (scriptWrapper == nullptr) {
        return;
    }
    scriptWrapperSetCachedObject(scriptWrapper, nullptr);
    if (gcHandle != 0) {
        scriptFreeGcHandle(gcHandle);
    }
    gcHandle = 0;
    scriptWrapper = nullptr;
}

void destroyObject(Object* object) {
    if (object == nullptr) {
        return;
    }
    if (object->isPersistent()) {
        providerForgetInstance(object->getInstanceId(), true);
    }
    ObjectTableLock lock;
    unregisterObjectInstance(object);
    objectDelete(object);
}

void destroyObjectById(int32_t instanceId) {
    providerForgetInstance(instanceId, false);
    ObjectTableLock lock;
    Object* object = findObjectByInstanceId(instanceId);
    if (object != nullptr) {
        unregisterObjectInstance(object);
        objectDelete(object);
    }
}

void deleteObject(Object* object) {
    if (object == nullptr) {
        return;
    }
    ObjectTableLock lock;
    unregisterObjectInstance(object);
    objectDelete(object);
}

void deleteObjectUnlocked(Object* object) {
    if (object == nullptr) {
        return;
    }
    unregisterObjectInstance(object);
    objectDelete(object);
}

void deleteObjectWithoutUnregister(Object* object) {
    if (object == nullptr) {
        return;
    }
    objectDelete(object);
}

void setDestroyDisallowed(bool disallowed) {
    g_objectDestroyDisallowed.store(disallowed, std::memory_order_relaxed);
}

bool isDestroyDisallowed() {
    return g_objectDestroyDisallowed.load(std::memory_order_relaxed);
}

namespace {

bool scriptWrapperCountsAsNull(const ScriptWrapper* wrapper) {
    if (wrapper == nullptr) {
        return true;
    }
    if (scriptWrapperGetCachedObject(wrapper) != nullptr) {
        return false;
    }
    const Object* object =
        ObjectReference::resolveChecked(scriptWrapperGetInstanceId(wrapper), kObjectClassId);
    return object == nullptr || object->getClassIdBits() == kObjectScriptComponentClassId;
}

} // namespace

bool scriptObjectsEqual(const ScriptWrapper* a, const ScriptWrapper* b) {
    const bool aNull = scriptWrapperCountsAsNull(a);
    const bool bNull = scriptWrapperCountsAsNull(b);
    if (aNull || bNull) {
        return aNull == bNull;
    }
    return scriptWrapperGetInstanceId(a) == scriptWrapperGetInstanceId(b);
}

} // namespace vireo
