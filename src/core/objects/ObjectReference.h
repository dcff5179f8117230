#pragma once
// References to objects by instance id. An ObjectReference is one id (0: none) resolved on use; a
// LazyObjectReference is the form of reference fields inside objects: the id with bit 0 set until the first
// access stores the object's pointer (instance ids are even, so bit 0 is free).

#include <cstdint>

namespace vireo {

class Object;

struct ObjectReference {
    int32_t instanceId = 0;

    // 0: null. A mapped live object: that object. A positive id that is not loaded: the
    // persistent-object provider's load (may be null). A negative id not in the map: null.
    static Object* resolve(int32_t instanceId);
    // As resolve, and the object's class must derive from classId (always true for class 0).
    static Object* resolveChecked(int32_t instanceId, int32_t classId);

    Object* resolve() const { return resolve(instanceId); }
    Object* resolveChecked(int32_t classId) const { return resolveChecked(instanceId, classId); }
    bool isNull() const { return instanceId == 0; }
};

class LazyObjectReference {
public:
    LazyObjectReference() = default;

    // Stores the id in its unresolved form (id | 1).
    void setInstanceId(int32_t instanceId);
    // Stores a resolved pointer (null clears the reference).
    void setObject(Object* object) { word = reinterpret_cast<uintptr_t>(object); }
    // The object: the stored pointer, or the id resolved (and the pointer kept) on the first access that
    // finds it. An id that resolves to nothing stays unresolved.
    Object* get();
    // The id of the word: without bit 0 when unresolved, else the pointed-to object's id (0 for none).
    int32_t getInstanceId() const;
    bool isResolved() const { return (word & 1u) == 0; }
    bool isNull() const { return word == 0 || word == 1; }
    // The stored word: a pointer, or an id with bit 0 set.
    uintptr_t getWord() const { return word; }

private:
    uintptr_t word = 0;
};

} // namespace vireo
