#include "physics/PhysicsReports.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "physics-sdk/api/JointObject.h"
#include "physics-sdk/api/PhysicsShape.h"
#include "physics-sdk/api/SceneInterfaces.h"
#include "physics-sdk/api/SceneReports.h"
#include "physics/Collider.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScenes.h"
#include "physics/PhysicsSdkMath.h"
#include "physics/RigidBody.h"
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

BrokenJointForgetHook g_brokenJointForgetHook = nullptr;

Collider* reportsColliderOfShape(const PhysicsShape* shape) {
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

// The linear velocity of a dynamic actor; zero for a static one.
Vector3 reportsVelocityOf(const PhysicsActor* actor) {
    if (actor == nullptr || !actor->isDynamic()) {
        return {0.0f, 0.0f, 0.0f};
    }
    physicssdk::Vector3 velocity;
    return fromSdkVector(actor->getLinearVelocity(velocity));
}

// ---- the report objects ----

class EngineTriggerReport final : public physicssdk::PhysicsTriggerReport {
public:
    explicit EngineTriggerReport(DynamicArray<TriggerReport>& queue) : m_queue(queue) {}

    void triggerEvent(PhysicsShape* triggerShape, PhysicsShape* otherShape, uint32_t status) override {
        TriggerReport record;
        record.status = static_cast<int32_t>(status);
        record.triggerCollider = reportsColliderOfShape(triggerShape);
        record.otherCollider = reportsColliderOfShape(otherShape);
        m_queue.pushBack(record);
    }

private:
    DynamicArray<TriggerReport>& m_queue;
};

void reportsAddSample(void* context, const ContactStreamPoint& point) {
    ContactSample sample;
    sample.collider0 = reportsColliderOfShape(static_cast<const PhysicsShape*>(point.shapes[0]));
    sample.collider1 = reportsColliderOfShape(static_cast<const PhysicsShape*>(point.shapes[1]));
    sample.point = point.position;
    sample.normal = point.normal;
    static_cast<ContactReport*>(context)->points.pushBack(sample);
}

class EngineContactReport final : public physicssdk::PhysicsContactReport {
public:
    explicit EngineContactReport(DynamicArray<ContactReport>& queue) : m_queue(queue) {}

    void onContactPair(const ContactPair& pair, uint32_t events) override {
        ContactReport& record = m_queue.emplaceBack();
        record.events = events;
        for (int side = 0; side < 2; ++side) {
            const PhysicsActor* actor = pair.actors[side];
            record.bodies[side] = rigidBodyOfActor(actor);
            record.firstColliders[side] = actor != nullptr && actor->getShapeCount() > 0
                                              ? reportsColliderOfShape(actor->getShapes()[0])
                                              : nullptr;
        }
        record.pairVectorA = fromSdkVector(pair.totals[0]);
        record.pairVectorB = fromSdkVector(pair.totals[1]);
        const Vector3 v0 = reportsVelocityOf(pair.actors[0]);
        const Vector3 v1 = reportsVelocityOf(pair.actors[1]);
        record.relativeVelocity = {v0.x - v1.x, v0.y - v1.y, v0.z - v1.z};
        if (!walkContactStream(pair.stream, pair.streamWordCount, reportsAddSample, &record)) {
            VIREO_REPORT_ERROR("The contact stream of a reported actor pair ends before its counts do; the "
                               "points after the damage are dropped");
        }
    }

private:
    DynamicArray<ContactReport>& m_queue;
};

class EngineJointBreakReport final : public physicssdk::SceneStepNotifier {
public:
    explicit EngineJointBreakReport(DynamicArray<JointBreakReport>& queue) : m_queue(queue) {}

    bool jointBroken(float force, PhysicsJoint* joint) override {
        auto* component = joint != nullptr ? static_cast<Component*>(joint->userData) : nullptr;
        JointBreakReport record;
        record.reportedForce = force;
        record.jointInstanceId = component != nullptr ? component->getInstanceId() : 0;
        m_queue.pushBack(record);
        if (component != nullptr && g_brokenJointForgetHook != nullptr) {
            g_brokenJointForgetHook(*component);
        }
        return true;
    }
    // The sleep and wake lists are not reports of the engine.
    void actorsWoke(PhysicsActor* const*, uint32_t) override {}
    void actorsSlept(PhysicsActor* const*, uint32_t) override {}

private:
    DynamicArray<JointBreakReport>& m_queue;
};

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

void reportsSend(Component* receiver, const MessageIdentifier& message, MessageData& data) {
    if (receiver != nullptr) {
        receiver->sendMessage(message, &data);
    }
}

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
    if (b != nullptr && reportsEntityOf(bodyB) != reportsEntityOf(b) && b->isTrigger()) {
        reportsSend(b, message, payloadA);
    }
    if (a != nullptr && reportsEntityOf(bodyA) != reportsEntityOf(a)) {
        reportsSend(bodyA, message, payloadB);
    }
}

// The receiver of one side: its body, else its first collider.
Component* reportsContactReceiver(const ContactReport& report, int side) {
    return report.bodies[side] != nullptr ? static_cast<Component*>(report.bodies[side])
                                          : static_cast<Component*>(report.firstColliders[side]);
}

void reportsDispatchContact(ContactReport& report) {
    struct EventMessage {
        uint32_t event;
        const MessageIdentifier* message;
    };
    const EventMessage order[] = {{physicssdk::kContactEventStarted, &kCollisionEnterMessage},
                                  {physicssdk::kContactEventEnded, &kCollisionExitMessage},
                                  {physicssdk::kContactEventContinues, &kCollisionStayMessage}};
    for (const EventMessage& entry : order) {
        if ((report.events & entry.event) == 0) {
            continue;
        }
        for (int side = 0; side < 2; ++side) {
            report.side = static_cast<uint8_t>(side);
            MessageData payload;
            payload.type = kMessageParameterPhysicsContact;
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
    Component* joint = reportsFindJoint(report.jointInstanceId);
    if (joint != nullptr && joint->getEntity() != nullptr) {
        setDestroyDisallowed(false);
        destroyObjectImmediately(joint, true);
        setDestroyDisallowed(true);
    }
}

// ---- the contact stream ----

// The stream's words seen as a cursor that never passes the end.
class ContactStreamCursor {
public:
    ContactStreamCursor(const uint32_t* words, uint32_t count) : m_words(words), m_count(count) {}
    bool has(uint32_t n) const { return n <= m_count - m_at; }
    const uint32_t* take(uint32_t n) {
        const uint32_t* at = m_words + m_at;
        m_at += n;
        return at;
    }
    bool atEnd() const { return m_at == m_count; }

private:
    const uint32_t* m_words;
    uint32_t m_count;
    uint32_t m_at = 0;
};

Vector3 reportsReadVector(const uint32_t* words) {
    Vector3 v;
    std::memcpy(&v.x, words, sizeof(float));
    std::memcpy(&v.y, words + 1, sizeof(float));
    std::memcpy(&v.z, words + 2, sizeof(float));
    return v;
}

// The words a point takes after its four: the force of a pair with point forces, and one feature word or
// two (bit 31 of the separation word) for a pair with features.
uint32_t reportsPointTail(uint32_t pairFlags, uint32_t separationWord) {
    uint32_t extra = (pairFlags & physicssdk::kContactPairPointForces) != 0 ? 1 : 0;
    if ((pairFlags & physicssdk::kContactPairFeatures) != 0) {
        extra += (separationWord & physicssdk::kContactSeparationWideFeatures) != 0 ? 2 : 1;
    }
    return extra;
}

// One shape pair: its head, then its patches and their points. False where the words run out.
bool reportsWalkShapePair(ContactStreamCursor& cursor, ContactStreamVisitor visit, void* context) {
    using namespace physicssdk;
    if (!cursor.has(kContactStreamPairHeadWords)) {
        return false;
    }
    const uint32_t* head = cursor.take(kContactStreamPairHeadWords);
    const uint32_t header = head[2 * kContactStreamReferenceWords];
    const uint32_t flags = header >> kContactPairFlagShift;
    ContactStreamPoint point;
    point.shapes[0] = (flags & kContactPairFirstRemoved) != 0 ? nullptr : readContactShapeReference(head);
    point.shapes[1] = (flags & kContactPairSecondRemoved) != 0
                          ? nullptr
                          : readContactShapeReference(head + kContactStreamReferenceWords);
    const uint32_t patches = header & kContactPairPatchCountMask;
    for (uint32_t patch = 0; patch < patches; ++patch) {
        if (!cursor.has(kContactStreamPatchHeadWords)) {
            return false;
        }
        const uint32_t* patchHead = cursor.take(kContactStreamPatchHeadWords);
        point.normal = reportsReadVector(patchHead);
        // Each point takes words, so a count past them ends the loop at the end of the stream.
        const uint32_t points = patchHead[3];
        for (uint32_t i = 0; i < points; ++i) {
            if (!cursor.has(kContactStreamPointWords)) {
                return false;
            }
            const uint32_t* words = cursor.take(kContactStreamPointWords);
            const uint32_t tail = reportsPointTail(flags, words[3]);
            if (!cursor.has(tail)) {
                return false;
            }
            cursor.take(tail);
            point.position = reportsReadVector(words);
            visit(context, point);
        }
    }
    return true;
}

} // namespace

bool walkContactStream(const uint32_t* words, uint32_t wordCount, ContactStreamVisitor visit, void* context) {
    if (words == nullptr || wordCount == 0) {
        return true;
    }
    ContactStreamCursor cursor(words, wordCount);
    const uint32_t pairs = *cursor.take(1);
    for (uint32_t pair = 0; pair < pairs; ++pair) {
        if (!reportsWalkShapePair(cursor, visit, context)) {
            return false;
        }
    }
    return cursor.atEnd();
}

void setBrokenJointForgetHook(BrokenJointForgetHook hook) {
    g_brokenJointForgetHook = hook;
}

// ---- installation ----

void installSceneReports(PhysicsManager& manager) {
    removeSceneReports();
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr) {
        return;
    }
    scene->setTriggerReport(VIREO_NEW(EngineTriggerReport, kMemLabelPhysicsSdk, manager.triggerReports));
    scene->setContactReport(VIREO_NEW(EngineContactReport, kMemLabelPhysicsSdk, manager.contactReports));
    scene->setJointBreakReport(
        VIREO_NEW(EngineJointBreakReport, kMemLabelPhysicsSdk, manager.jointBreakReports));
}

void removeSceneReports() {
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr) {
        return;
    }
    if (physicssdk::PhysicsTriggerReport* report = scene->getTriggerReport()) {
        scene->setTriggerReport(nullptr);
        VIREO_DELETE(report, kMemLabelPhysicsSdk);
    }
    if (physicssdk::PhysicsContactReport* report = scene->getContactReport()) {
        scene->setContactReport(nullptr);
        VIREO_DELETE(report, kMemLabelPhysicsSdk);
    }
    if (physicssdk::SceneStepNotifier* report = scene->getJointBreakReport()) {
        scene->setJointBreakReport(nullptr);
        VIREO_DELETE(report, kMemLabelPhysicsSdk);
    }
}

void dispatchPhysicsReports(PhysicsManager& manager) {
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
    for (size_t i = 0; i < manager.jointBreakReports.size(); ++i) {
        reportsDispatchJointBreak(manager.jointBreakReports[i]);
    }
    manager.jointBreakReports.clear();
    setDestroyDisallowed(destroyWasDisallowed);
}

} // namespace vireo
