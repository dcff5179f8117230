#include "core/objects/StoredReference.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/Mutex.h"

#include <algorithm>

namespace vireo {

namespace {

// The (owner, target) pairs already reported, sorted; both ids in one word.
struct StoredReferenceReports {
    Mutex lock;
    DynamicArray<uint64_t> pairs{kMemLabelDefault};
};

StoredReferenceReports& storedReferenceReports() {
    static StoredReferenceReports reports;
    return reports;
}

// True the first time the pair is met.
bool storedReferenceFirstReport(int32_t ownerId, int32_t targetId) {
    const uint64_t key =
        (static_cast<uint64_t>(static_cast<uint32_t>(ownerId)) << 32) | static_cast<uint32_t>(targetId);
    StoredReferenceReports& reports = storedReferenceReports();
    MutexLock lock(reports.lock);
    const uint64_t* place = std::lower_bound(reports.pairs.begin(), reports.pairs.end(), key);
    if (place != reports.pairs.end() && *place == key) {
        return false;
    }
    reports.pairs.insert(static_cast<size_t>(place - reports.pairs.begin()), key);
    return true;
}

void storedReferenceReportWrongClass(const Object* owner, const char* field, const Object& target,
                                     int32_t classId) {
    const int32_t ownerId = owner != nullptr ? owner->getInstanceId() : 0;
    if (!storedReferenceFirstReport(ownerId, target.getInstanceId())) {
        return;
    }
    String message;
    if (owner != nullptr) {
        formatString(
            message,
            "The %s '%s' (instance %d) field '%s' names an object of class %s (instance %d), which is "
            "not of class %s; the reference is dropped",
            getClassName(owner->getClassId()).c_str(), owner->getName(), ownerId,
            field != nullptr ? field : "", getClassName(target.getClassId()).c_str(), target.getInstanceId(),
            getClassName(classId).c_str());
    } else {
        formatString(
            message,
            "The reference '%s' names an object of class %s (instance %d), which is not of class %s; the "
            "reference is dropped",
            field != nullptr ? field : "", getClassName(target.getClassId()).c_str(), target.getInstanceId(),
            getClassName(classId).c_str());
    }
    VIREO_REPORT(message.c_str(), kDiagnosticError, ownerId);
}

// True when the object is there and of neither classId nor a class derived from it.
[[gnu::always_inline]] inline bool storedReferenceIsWrongClass(const Object* object, int32_t classId) {
    return object != nullptr && classId != kObjectClassId && !isDerivedFrom(object->getClassId(), classId);
}

} // namespace

Object* resolveStoredReference(int32_t instanceId, int32_t classId, const Object* owner, const char* field) {
    if (instanceId == 0) {
        return nullptr;
    }
    Object* object = ObjectReference::resolve(instanceId);
    if (storedReferenceIsWrongClass(object, classId)) {
        storedReferenceReportWrongClass(owner, field, *object, classId);
        return nullptr;
    }
    return object;
}

Object* resolveStoredReference(const ObjectReference& reference, int32_t classId, const Object* owner,
                               const char* field) {
    return resolveStoredReference(reference.instanceId, classId, owner, field);
}

namespace {

// Every case of a lazy reference: empty, an id to look up, or an object of the wrong class.
[[gnu::noinline]] Object* resolveLazyStoredReference(LazyObjectReference& reference, int32_t classId,
                                                     const Object* owner, const char* field) {
    if (reference.isNull()) {
        reference.setObject(nullptr);
        return nullptr;
    }
    Object* object = reference.get();
    if (object == nullptr) {
        reference.setObject(nullptr);
        return nullptr;
    }
    if (storedReferenceIsWrongClass(object, classId)) {
        // Cleared before the report, which may ask the owner for its name through this very reference.
        reference.setObject(nullptr);
        storedReferenceReportWrongClass(owner, field, *object, classId);
        return nullptr;
    }
    return object;
}

} // namespace

Object* resolveStoredReference(LazyObjectReference& reference, int32_t classId, const Object* owner,
                               const char* field) {
    // The common case, a word already resolved to an object of the class, without the rest's set-up.
    if (reference.isResolved() && !reference.isNull()) {
        Object* object = reinterpret_cast<Object*>(reference.getWord());
        if (!storedReferenceIsWrongClass(object, classId)) {
            return object;
        }
    }
    return resolveLazyStoredReference(reference, classId, owner, field);
}

void resetStoredReferenceReports() {
    StoredReferenceReports& reports = storedReferenceReports();
    MutexLock lock(reports.lock);
    reports.pairs.clear();
}

} // namespace vireo
