#pragma once
// The typed resolver of stored references. A reference read from a package can name any object of any
// class, so nothing may cast what it resolves to without first checking the class: resolveStored<T> is the
// one place that does both. An object of another class counts as no object, with one error that names the
// owner, the field and both classes.

#include "core/objects/ObjectReference.h"

#include <cstdint>

namespace vireo {

// The object that instanceId names when it is of classId or a class derived from it; null for id 0, an
// object that cannot be found, or an object of another class. The last is reported as an error naming
// owner (may be null), field and both classes, once for each owner and target: a reference read every
// frame says so once.
Object* resolveStoredReference(int32_t instanceId, int32_t classId, const Object* owner, const char* field);

// As resolveStoredReference for the reference fields of an owner. A lazy reference keeps the object it
// resolved to; one that names nothing or an object of the wrong class is cleared, so that it is not looked
// up again.
Object* resolveStoredReference(const ObjectReference& reference, int32_t classId, const Object* owner,
                               const char* field);
Object* resolveStoredReference(LazyObjectReference& reference, int32_t classId, const Object* owner,
                               const char* field);

template <typename T>
T* resolveStored(const ObjectReference& reference, const Object* owner, const char* field) {
    return static_cast<T*>(resolveStoredReference(reference, T::kClassId, owner, field));
}
template <typename T>
T* resolveStored(LazyObjectReference& reference, const Object* owner, const char* field) {
    return static_cast<T*>(resolveStoredReference(reference, T::kClassId, owner, field));
}
template <typename T> T* resolveStoredId(int32_t instanceId, const Object* owner, const char* field) {
    return static_cast<T*>(resolveStoredReference(instanceId, T::kClassId, owner, field));
}

// Forgets which wrong-class references were reported (tests, so that one case does not hide the next's).
void resetStoredReferenceReports();

} // namespace vireo
