#pragma once
// Object: the root of every engine object (managers, entities, components, assets). It carries the
// instance id, the flag word (memory label, allocator-storage bit, inherited flags, persistent bit, class
// id), the list of event callbacks, and the garbage-collector handle and pointer of its script wrapper.

#include "core/memory/MemoryLabel.h"
#include "core/objects/ClassRegistry.h"

#include <cstdint>

namespace vireo {

// The managed object that stands for an engine object in scripts; opaque to the core (see
// ScriptObjectHooks.h).
class ScriptWrapper;

// The transfer kinds of the serializer (serialize/); every persistent class implements one transfer
// function per kind, usually one template instantiated six times (serialize/ObjectTransfer.h).
class TypeTreeBuilder;
class StreamReader;
class SwappedStreamReader;
class StreamWriter;
class ConvertingReader;
class ReferenceRemapper;

// Awake modes: why an object is being awoken.
inline constexpr int32_t kAwakeDefault = 0;
inline constexpr int32_t kAwakeLoadedOnMainThread = 1;
inline constexpr int32_t kAwakeLoadedOnWorker = 3; // read on the worker, integrated on the main thread
inline constexpr int32_t kAwakeFieldsCopied = 4;   // a field copy or a run-time creation finished
inline constexpr int32_t kAwakeActivated = 8;      // its entity became active in the hierarchy
inline constexpr int32_t kAwakeAnimated = 16;      // animation wrote some of its fields

// The flag word of an object.
inline constexpr uint32_t kObjectLabelMask = 0x1fffu;         // bits 0-12: the memory label
inline constexpr uint32_t kObjectAllocatorStorage = 1u << 13; // the label's allocator's answer
inline constexpr uint32_t kObjectInheritedFlagsShift = 15;    // bits 15-18: inherited flags
inline constexpr uint32_t kObjectInheritedFlagsMask = 0xfu << 15;
inline constexpr uint32_t kObjectPersistent = 1u << 19; // known to the resource database
inline constexpr uint32_t kObjectClassIdShift = 20;     // bits 20-31: the class id
inline constexpr uint32_t kObjectClassIdMask = 0xfffu << 20;

// Event codes sent to event callbacks.
inline constexpr int32_t kObjectEventDestroyed = 2;

using ObjectEventCallbackFunction = void (*)(void* userData, Object* object, int32_t eventCode);

// One node of an object's event-callback list, from the process-wide callback pool.
struct ObjectEventCallback {
    void* userData;
    ObjectEventCallback* next;
    ObjectEventCallbackFunction callback;
};

// The pool of event-callback nodes (pages of 4096 bytes); created and destroyed by start-up callbacks.
void createObjectEventCallbackPool();
void destroyObjectEventCallbackPool();

class Object {
public:
    // mode is the creation mode of produceObject, for derived classes.
    Object(MemoryLabel label, ObjectCreationMode mode);
    // Drops the script wrapper: clears its native pointer and frees the handle that pins it.
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The virtual operations every engine class may override. The base versions do nothing (the name
    // is empty), so a class overrides only what it needs.

    // Called on the load worker right after the object was read there.
    virtual void prepareOnLoadThread() {}
    // After creation or loading; mode is one of the kAwake values (callers may state others).
    virtual void awake(int32_t mode) { (void)mode; }
    // Brings loaded values into their valid ranges; run after a read, before awake.
    virtual void validate() {}
    // Setters of stored values call it after a value changed.
    virtual void markChanged() {}
    // Puts every field to its default; also run before a converting read.
    virtual void reset() {}
    // Runs right after reset when a component or a stand-alone object is created at run time.
    virtual void afterReset() {}
    virtual const char* getName() const { return ""; }
    virtual void setName(const char* name) { (void)name; }
    // Runs after the object's stored fields were read (for per-user state kept outside the data).
    virtual void afterRead() {}
    // Replaces the inherited flags (bits 15-18 of the flag word) with the low four bits of value.
    virtual void setInheritedFlags(uint32_t value);
    // Every class returns its own class id.
    virtual int32_t getClassId() const { return kObjectClassId; }
    // True when the class's fields differ from object to object, so that the class-wide type tree does
    // not describe every instance.
    virtual bool hasInstanceSpecificLayout() const { return false; }

    // The transfers, one per kind. The type-tree and converting-read entry points of a class wrap its
    // fields in a root node typed with the class name; Object itself has no fields.
    virtual void transferTypeTree(TypeTreeBuilder& builder) { (void)builder; }
    virtual void transferStreamRead(StreamReader& reader) { (void)reader; }
    virtual void transferStreamReadSwapped(SwappedStreamReader& reader) { (void)reader; }
    virtual void transferStreamWrite(StreamWriter& writer) { (void)writer; }
    virtual void transferConvertingRead(ConvertingReader& reader) { (void)reader; }
    virtual void transferRemapReferences(ReferenceRemapper& remapper) { (void)remapper; }
    // The class transfer template that derived transfers begin with: Object stores nothing.
    template <typename Kind> void transfer(Kind& kind) { (void)kind; }

    int32_t getInstanceId() const { return instanceId; }
    // Sets the id of a stored object before registerLoadedObject; run-time ids come from the registration.
    void setInstanceId(int32_t id) { instanceId = id; }

    uint32_t getFlags() const { return flags; }
    MemoryLabel getMemoryLabel() const { return static_cast<MemoryLabel>(flags & kObjectLabelMask); }
    bool isAllocatorObjectStorage() const { return (flags & kObjectAllocatorStorage) != 0; }
    bool isPersistent() const { return (flags & kObjectPersistent) != 0; }
    void setPersistent(bool persistent);
    uint32_t getInheritedFlags() const {
        return (flags & kObjectInheritedFlagsMask) >> kObjectInheritedFlagsShift;
    }
    // Stores the low four bits of value as the inherited flags, without any propagation.
    void storeInheritedFlags(uint32_t value) {
        flags = (flags & ~kObjectInheritedFlagsMask) | ((value & 0xfu) << kObjectInheritedFlagsShift);
    }
    // The class id as written into the flag word at registration.
    int32_t getClassIdBits() const { return static_cast<int32_t>(flags >> kObjectClassIdShift); }
    // Writes getClassId into the flag word.
    void updateClassIdBits();

    // Event callbacks. A new callback goes to the head of the list; removal takes the first node with
    // both values equal.
    void addEventCallback(ObjectEventCallbackFunction callback, void* userData);
    void removeEventCallback(ObjectEventCallbackFunction callback, void* userData);
    bool hasEventCallback(ObjectEventCallbackFunction callback, void* userData) const;
    // Calls every callback from the head on; a callback may remove its own node.
    void invokeEventCallbacks(int32_t eventCode);
    // Returns every node to the pool without calling it.
    void clearEventCallbacks();
    bool hasEventCallbacks() const { return eventCallbacks != nullptr; }

    // A non-null wrapper is pinned with a new strong handle and stored (a different current wrapper is
    // dropped first); null drops the current one as the destructor does.
    void setScriptWrapper(ScriptWrapper* wrapper);
    ScriptWrapper* getScriptWrapper() const { return scriptWrapper; }
    uint32_t getGcHandle() const { return gcHandle; }

private:
    void releaseScriptWrapper();

    int32_t instanceId;
    uint32_t flags;
    ObjectEventCallback* eventCallbacks;
    uint32_t gcHandle;
    ScriptWrapper* scriptWrapper;
};

// Destruction. Deleting means: run the virtual destructor without freeing, then free the memory with the
// label kept in the flag word. Null is ignored by all of them.
// Persistent objects are first forgotten by the persistent-object provider; then under the object-table
// lock: unregister, destruct, free.
void destroyObject(Object* object);
// The provider forgets id; then the mapped object, if any, is unregistered and deleted under the lock.
void destroyObjectById(int32_t instanceId);
void deleteObject(Object* object);
void deleteObjectUnlocked(Object* object);
void deleteObjectWithoutUnregister(Object* object);

// A process-wide switch that the physics steps set around their callback phases: immediate destruction is
// refused while it is set.
void setDestroyDisallowed(bool disallowed);
bool isDestroyDisallowed();

// Equality of two script wrappers as scripts see it: a wrapper that is absent, or that has no native
// pointer and whose id resolves to nothing or to a script component, counts as null.
bool scriptObjectsEqual(const ScriptWrapper* a, const ScriptWrapper* b);

} // namespace vireo
