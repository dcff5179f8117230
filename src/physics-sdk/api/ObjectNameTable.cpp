#include "physics-sdk/api/ObjectNameTable.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// Objects and their names at the same index.
struct ObjectNameRecords {
    PointerArray objects;
    PointerArray names;
};

ObjectNameRecords* g_objectNames = nullptr;

void objectNameFreeTable() {
    g_objectNames->~ObjectNameRecords();
    physicsFree(g_objectNames);
    g_objectNames = nullptr;
}

int32_t objectNameIndex(const void* object) {
    if (g_objectNames == nullptr) {
        return -1;
    }
    for (uint32_t i = 0; i < g_objectNames->objects.size(); ++i) {
        if (g_objectNames->objects.at(i) == object) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void objectNameRemove(uint32_t index) {
    PointerArray& objects = g_objectNames->objects;
    PointerArray& names = g_objectNames->names;
    const uint32_t last = objects.size() - 1;
    objects.begin()[index] = objects.at(last);
    names.begin()[index] = names.at(last);
    objects.popBack();
    names.popBack();
    if (objects.size() == 0) {
        objectNameFreeTable();
    }
}

bool objectNameAdd(const void* object, const char* name) {
    if (g_objectNames == nullptr) {
        void* memory = physicsAllocate(sizeof(ObjectNameRecords), kPhysicsTagObjectNames);
        if (memory == nullptr) {
            return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                      "no memory for the object name table");
        }
        g_objectNames = new (memory) ObjectNameRecords();
    }
    // A push that cannot grow its storage drops the element; the sizes tell.
    const uint32_t count = g_objectNames->objects.size();
    g_objectNames->objects.pushBack(const_cast<void*>(object));
    if (g_objectNames->objects.size() == count + 1) {
        g_objectNames->names.pushBack(const_cast<char*>(name));
        if (g_objectNames->names.size() == count + 1) {
            return true;
        }
        g_objectNames->objects.popBack();
    }
    if (count == 0) {
        objectNameFreeTable();
    }
    return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                              "no memory for another object name");
}

} // namespace

bool registerObjectName(const void* object, const char* name) {
    const int32_t index = objectNameIndex(object);
    if (name == nullptr) {
        if (index >= 0) {
            objectNameRemove(static_cast<uint32_t>(index));
        }
        return true;
    }
    if (index >= 0) {
        g_objectNames->names.begin()[index] = const_cast<char*>(name);
        return true;
    }
    return objectNameAdd(object, name);
}

const char* findObjectName(const void* object) {
    const int32_t index = objectNameIndex(object);
    return index >= 0 ? static_cast<const char*>(g_objectNames->names.at(static_cast<uint32_t>(index)))
                      : nullptr;
}

} // namespace vireo::physicssdk
