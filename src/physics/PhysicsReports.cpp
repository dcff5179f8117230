/*
 * Delivers the queued reports as messages once the step is over: triggers first, then contacts,
 * then joint breaks. Trigger and contact records hold raw component pointers, so those components
 * must stay alive until their record is dispatched, and immediate destruction is disallowed while
 * handlers run. Joint breaks carry an instance id instead, which is resolved at dispatch, and end
 * with the joint component's destruction.
 */
#include "physics/PhysicsReports.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "physics/Collider.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScenes.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/SdkJoints.h"
#include "physics/sdk/SdkReports.h"
#include "physics/sdk/SdkScenes.h"
#include "physics/sdk/SdkShapes.h"
#include "world/PhysicsMessages.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

using physicssdk::ContactPair;
using physicssdk::PhysicsActor;
using physicssdk::PhysicsJoint;
using physicssdk::PhysicsScene;
using physicssdk::PhysicsShape;

namespace {

// ---- the dispatch ----

// A collider's body, or the collider itself when no rigid body carries its shape.
Component* reportsBodyOrSelf(Collider* collider) {
    if (collider == nullptr) {
        return nullptr;
    }
    RigidBody* body = collider->getOwningRigidBody();
    return body != nullptr ? static_cast<Component*>(body) : collider;
}

Entity* reportsEntityOf(const Component* component) {
    return component != nullptr ? component->getEntity() : nullptr;
}

// A null receiver is dropped silently, which lets the dispatchers pass on a missing collider or
// body without testing it.
void reportsSend(Component* receiver, const MessageIdentifier& message, MessageData& data) {
    if (receiver != nullptr) {
        receiver->sendMessage(message, &data);
    }
}

// A status that is neither enter nor leave is sent as stay, so an unknown value still produces a
// message.
const MessageIdentifier& reportsTriggerMessage(int32_t status) {
    switch (status) {
    case static_cast<int32_t>(physicssdk::kTriggerStatusEnter):
        return kTriggerEnterMessage;
    case static_cast<int32_t>(physicssdk::kTriggerStatusLeave):
        return kTriggerExitMessage;
    default:
        return kTriggerStayMessage;
    }
}

// The trigger's entity hears the other collider; the other's body hears the trigger; the other collider's
// own entity hears it when that collider is a trigger on an entity apart from its body's; the trigger's
// body, on an entity apart from the trigger's, hears the other collider.
void reportsDispatchTrigger(const TriggerReport& report) {
    Collider* a = report.triggerCollider;
    Collider* b = report.otherCollider;
    Component* bodyA = reportsBodyOrSelf(a);
    Component* bodyB = reportsBodyOrSelf(b);
    const MessageIdentifier& message = reportsTriggerMessage(report.status);
    MessageData payloadA = MessageData::fromObject(kMessageParameterPhysicsCollider, a);
    MessageData payloadB = MessageData::fromObject(kMessageParameterPhysicsCollider, b);
    reportsSend(a, message, payloadB);
    reportsSend(bodyB, message, payloadA);
    // Without the entity comparison, a collider on the same entity as its body would have the same
    // event delivered there twice.
    if (b != nullptr && reportsEntityOf(bodyB) != reportsEntityOf(b) && b->isTrigger()) {
        reportsSend(b, message, payloadA);
    }
    // For a trigger on a child entity whose body sits on the parent, the child was told above and
    // the parent is told here. With both on one entity, the first send was enough.
    if (a != nullptr && reportsEntityOf(bodyA) != reportsEntityOf(a)) {
        reportsSend(bodyA, message, payloadB);
    }
}

// The receiver of one side: its body, else its first collider.
Component* reportsContactReceiver(const ContactReport& report, int side) {
    // Null when the actor has neither a body nor a shape; that side then gets no message.
    return report.bodies[side] != nullptr ? static_cast<Component*>(report.bodies[side])
                                          : static_cast<Component*>(report.firstColliders[side]);
}

void reportsDispatchContact(ContactReport& report) {
    struct EventMessage {
        uint32_t event;
        const MessageIdentifier* message;
    };
    // The bits are tested independently and in this order, so a record with both started and
    // continues set sends enter to side 0 and side 1, then stay to both.
    const EventMessage order[] = {{physicssdk::kContactEventStarted, &kCollisionEnterMessage},
                                  {physicssdk::kContactEventEnded, &kCollisionExitMessage},
                                  {physicssdk::kContactEventContinues, &kCollisionStayMessage}};
    for (const EventMessage& entry : order) {
        if ((report.events & entry.event) == 0) {
            continue;
        }
        for (int side = 0; side < 2; ++side) {
            // Both receivers are handed the same record, so side must be set before each send for
            // the handler to read its own half.
            report.side = static_cast<uint8_t>(side);
            MessageData payload;
            payload.type = kMessageParameterPhysicsContact;
            // The payload is the record's address, not a copy. It is good only during the
            // dispatch, because the queue is cleared afterwards.
            payload.value = reinterpret_cast<uintptr_t>(&report);
            reportsSend(reportsContactReceiver(report, side), *entry.message, payload);
        }
    }
}

Component* reportsFindJoint(int32_t instanceId) {
    Object* object = findObjectByInstanceId(instanceId);
    if (object == nullptr) {
        object = loadPersistentObject(instanceId);
    }
    // An instance id can name any kind of object, so the class is checked before the downcast.
    return object != nullptr && isDerivedFrom(object->getClassIdBits(), Component::kClassId)
               ? static_cast<Component*>(object)
               : nullptr;
}

// The joint's entity hears the force when it is active; the component goes either way, unless it went
// already (a message handler may have destroyed it).
void reportsDispatchJointBreak(const JointBreakReport& report) {
    if (report.jointInstanceId == 0) {
        return;
    }
    if (Component* joint = reportsFindJoint(report.jointInstanceId)) {
        Entity* entity = joint->getEntity();
        if (entity != nullptr && entity->isActiveInHierarchy()) {
            MessageData payload = MessageData::fromFloat(kMessageParameterFloat, report.reportedForce);
            entity->sendMessage(kJointBreakMessage, &payload);
        }
    }
    // Resolved again from the id rather than reusing the earlier pointer, which would dangle if a
    // handler had destroyed the joint.
    Component* joint = reportsFindJoint(report.jointInstanceId);
    if (joint != nullptr && joint->getEntity() != nullptr) {
        // Lifts the ban for this one destruction and restores it for the records still to come. It
        // is set back to true rather than to a saved value, so this relies on being called from
        // dispatchPhysicsReports, which has set it.
        setDestroyDisallowed(false);
        destroyObjectImmediately(joint, true);
        setDestroyDisallowed(true);
    }
}

} // namespace

// ---- installation and dispatch ----

void installSceneReports(PhysicsManager& manager) {
    // The report objects keep references to these three members, so they must be removed before
    // the manager is destroyed.
    installSceneReportQueues(manager.triggerReports, manager.contactReports, manager.jointBreakReports);
}

void dispatchPhysicsReports(PhysicsManager& manager) {
    // The earlier state is put back at the end, so a caller that had already disallowed
    // destruction finds it still disallowed.
    const bool destroyWasDisallowed = isDestroyDisallowed();
    setDestroyDisallowed(true);
    for (size_t i = 0; i < manager.triggerReports.size(); ++i) {
        reportsDispatchTrigger(manager.triggerReports[i]);
    }
    manager.triggerReports.clear();
    for (size_t i = 0; i < manager.contactReports.size(); ++i) {
        reportsDispatchContact(manager.contactReports[i]);
    }
    manager.contactReports.clear();
    // Joint breaks come last, so trigger and contact handlers run before the dispatch destroys any
    // broken joint's component.
    for (size_t i = 0; i < manager.jointBreakReports.size(); ++i) {
        reportsDispatchJointBreak(manager.jointBreakReports[i]);
    }
    manager.jointBreakReports.clear();
    setDestroyDisallowed(destroyWasDisallowed);
}

} // namespace vireo
