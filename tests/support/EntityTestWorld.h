#pragma once
// The world that entity, component and scene tests run in: a fresh class registry with Entity, Component
// and Transform, the test's own classes, the message system with the test's handlers, and the entity
// lists. The tear-down deletes every live object before it takes the world down, so a test need not
// track what it made.

#include "core/containers/DynamicArray.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

namespace vireo {

using EntityTestWorldStep = void (*)();

// registerClasses runs after the entity classes are registered and before the registration callbacks;
// registerHandlers between the assignment of message ids and the building of the handler table. Either
// may be null.
inline void startEntityTestWorld(EntityTestWorldStep registerClasses, EntityTestWorldStep registerHandlers) {
    createClassRegistry();
    createObjectEventCallbackPool();
    registerEntityClass();
    registerComponentClass();
    registerTransformClass();
    if (registerClasses != nullptr) {
        registerClasses();
    }
    runClassRegistrationCallbacks();
    initializeMessageSystem();
    if (registerHandlers != nullptr) {
        registerHandlers();
    }
    finalizeMessageHandlers();
    createEntityLists();
}

// Deletes every live object (in no particular order: no destructor here reaches another object), runs
// afterObjectsDeleted (process-wide lists the objects were linked into), then takes down the entity lists,
// the message tables and the registry.
inline void stopEntityTestWorld(EntityTestWorldStep afterObjectsDeleted = nullptr) {
    // Objects are deleted by id: deleting one may delete others it owns, which are then skipped.
    DynamicArray<Object*> live;
    findObjectsOfClass(kObjectClassId, &live, false);
    DynamicArray<int32_t> ids;
    for (Object* object : live) {
        ids.pushBack(object->getInstanceId());
    }
    for (int32_t id : ids) {
        if (Object* object = findObjectByInstanceId(id)) {
            deleteObject(object);
        }
    }
    if (afterObjectsDeleted != nullptr) {
        afterObjectsDeleted();
    }
    destroyEntityClassState();
    resetMaxComponentClassId();
    destroyObjectEventCallbackPool();
    destroyClassRegistry();
}

} // namespace vireo
