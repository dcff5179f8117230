/*
 * Turns the SDK's callbacks during a step into queued records for a later dispatch. Each report
 * object holds a reference to a queue it does not own, so the queues must outlive the installed
 * objects. Shapes, actors and joints are mapped to engine components through their userData. A
 * contact callback fills its record's points by passing queuesAddSample to walkContactStream,
 * which checks each read against the stream's length. The scene holds the only pointers kept to
 * the report objects, and removeSceneReports fetches them back from it to delete them.
 */
#include "physics/PhysicsReportQueues.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/Object.h"
#include "physics/PhysicsScenes.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/SdkJoints.h"
#include "physics/sdk/SdkReports.h"
#include "physics/sdk/SdkScenes.h"
#include "physics/sdk/SdkShapes.h"
#include "world/entities/Component.h"

#include <cstring>

namespace vireo {

using physicssdk::ContactPair;
using physicssdk::PhysicsActor;
using physicssdk::PhysicsJoint;
using physicssdk::PhysicsScene;
using physicssdk::PhysicsShape;

namespace {

// While this is null, a joint break is still queued but no component is told to forget its joint.
// There is one hook for the whole process, and a later set replaces it.
BrokenJointForgetHook g_brokenJointForgetHook = nullptr;

// The cast is unchecked, so whatever fills a shape's userData must store a Collider there. A null
// shape, as the stream walk gives for a removed one, yields a null collider.
Collider* queuesColliderOfShape(const PhysicsShape* shape) {
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

// An actor's rigid body (its user data); null for a static actor.
RigidBody* queuesBodyOfActor(const PhysicsActor* actor) {
    return actor != nullptr ? static_cast<RigidBody*>(actor->userData) : nullptr;
}

// The linear velocity of a dynamic actor; zero for a static one.
Vector3 queuesVelocityOf(const PhysicsActor* actor) {
    // Returning zero here lets the caller subtract without cases: a body moving at (2, 0, 0)
    // against a static actor gets a relative velocity of (2, 0, 0) as actor 0 and (-2, 0, 0) as
    // actor 1.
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
        record.triggerCollider = queuesColliderOfShape(triggerShape);
        record.otherCollider = queuesColliderOfShape(otherShape);
        m_queue.pushBack(record);
    }

private:
    DynamicArray<TriggerReport>& m_queue;
};

// The visitor for walkContactStream; context must be the ContactReport being filled, as
// onContactPair passes it.
void queuesAddSample(void* context, const ContactStreamPoint& point) {
    ContactSample sample;
    sample.collider0 = queuesColliderOfShape(static_cast<const PhysicsShape*>(point.shapes[0]));
    sample.collider1 = queuesColliderOfShape(static_cast<const PhysicsShape*>(point.shapes[1]));
    sample.point = point.position;
    sample.normal = point.normal;
    static_cast<ContactReport*>(context)->points.pushBack(sample);
}

class EngineContactReport final : public physicssdk::PhysicsContactReport {
public:
    explicit EngineContactReport(DynamicArray<ContactReport>& queue) : m_queue(queue) {}

    void onContactPair(const ContactPair& pair, uint32_t events) override {
        // The record is built in place at the end of the queue. The reference stays good through
        // the callback because the walk below appends only to record.points, not to the queue
        // itself.
        ContactReport& record = m_queue.emplaceBack();
        record.events = events;
        for (int side = 0; side < 2; ++side) {
            const PhysicsActor* actor = pair.actors[side];
            record.bodies[side] = queuesBodyOfActor(actor);
            // The first collider stands in as the message receiver when the actor has no body. The
            // count is tested first because an actor without shapes has no element 0 to read.
            record.firstColliders[side] = actor != nullptr && actor->getShapeCount() > 0
                                              ? queuesColliderOfShape(actor->getShapes()[0])
                                              : nullptr;
        }
        record.pairVectorA = fromSdkVector(pair.totals[0]);
        record.pairVectorB = fromSdkVector(pair.totals[1]);
        const Vector3 v0 = queuesVelocityOf(pair.actors[0]);
        const Vector3 v1 = queuesVelocityOf(pair.actors[1]);
        record.relativeVelocity = {v0.x - v1.x, v0.y - v1.y, v0.z - v1.z};
        // A failed walk does not discard the record: the points visited before the damage stay in
        // it, and the pair is still dispatched.
        if (!walkContactStream(pair.stream, pair.streamWordCount, queuesAddSample, &record)) {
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
        // The id is queued rather than the pointer, so the dispatcher can find out whether the
        // component still exists. A joint without a component is queued with id 0, which the
        // dispatcher skips.
        record.jointInstanceId = component != nullptr ? component->getInstanceId() : 0;
        m_queue.pushBack(record);
        // This runs inside the callback, so the component has dropped its joint pointer before
        // control returns to the SDK, which then releases the joint.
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

// ---- the contact stream ----

// The stream's words seen as a cursor that never passes the end.
class ContactStreamCursor {
public:
    ContactStreamCursor(const uint32_t* words, uint32_t count) : m_words(words), m_count(count) {}
    // Subtracting keeps the test correct for huge counts, where m_at + n could wrap around. With
    // m_count 10 and m_at 8, has(2) is true and has(3) is false. The difference cannot underflow
    // as long as each take follows a successful has.
    bool has(uint32_t n) const { return n <= m_count - m_at; }
    // Does no check of its own, so the caller must have established that n words remain. The
    // result points into the stream and is not a copy.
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

// The words hold the bits of floats; memcpy moves them unchanged, where an assignment would
// convert the integer values.
Vector3 queuesReadVector(const uint32_t* words) {
    Vector3 v;
    std::memcpy(&v.x, words, sizeof(float));
    std::memcpy(&v.y, words + 1, sizeof(float));
    std::memcpy(&v.z, words + 2, sizeof(float));
    return v;
}

// The words a point takes after its four: the force of a pair with point forces, and one feature word or
// two (bit 31 of the separation word) for a pair with features.
uint32_t queuesPointTail(uint32_t pairFlags, uint32_t separationWord) {
    // With both pair flags set and the wide bit in the separation word, the tail is 1 + 2 = 3
    // words; with features alone and the bit clear it is 1; with neither flag it is 0.
    uint32_t extra = (pairFlags & physicssdk::kContactPairPointForces) != 0 ? 1 : 0;
    if ((pairFlags & physicssdk::kContactPairFeatures) != 0) {
        extra += (separationWord & physicssdk::kContactSeparationWideFeatures) != 0 ? 2 : 1;
    }
    return extra;
}

// One shape pair: its head, then its patches and their points. False where the words run out.
bool queuesWalkShapePair(ContactStreamCursor& cursor, ContactStreamVisitor visit, void* context) {
    using namespace physicssdk;
    if (!cursor.has(kContactStreamPairHeadWords)) {
        return false;
    }
    const uint32_t* head = cursor.take(kContactStreamPairHeadWords);
    // The header word follows the two shape references. Its high bits are the pair's flags and its
    // low bits the number of patches.
    const uint32_t header = head[2 * kContactStreamReferenceWords];
    const uint32_t flags = header >> kContactPairFlagShift;
    ContactStreamPoint point;
    // A reference flagged as removed is not decoded at all; null is handed on in its place.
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
        // The same point object serves the whole pair: the shapes are set once, the normal once
        // for each patch, and only the position changes from point to point.
        point.normal = queuesReadVector(patchHead);
        // Each point takes words, so a count past them ends the loop at the end of the stream.
        const uint32_t points = patchHead[3];
        for (uint32_t i = 0; i < points; ++i) {
            if (!cursor.has(kContactStreamPointWords)) {
                return false;
            }
            const uint32_t* words = cursor.take(kContactStreamPointWords);
            // The tail's length depends on the point's own fourth word, so the fixed words have to
            // be taken first. The tail is stepped over unread, but it must fit before the point is
            // visited, so a point cut short is not reported.
            const uint32_t tail = queuesPointTail(flags, words[3]);
            if (!cursor.has(tail)) {
                return false;
            }
            cursor.take(tail);
            point.position = queuesReadVector(words);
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
    // The early return above guarantees this first word exists. A pair count that is too large
    // ends the walk at the first head that does not fit.
    const uint32_t pairs = *cursor.take(1);
    for (uint32_t pair = 0; pair < pairs; ++pair) {
        if (!queuesWalkShapePair(cursor, visit, context)) {
            return false;
        }
    }
    // Leftover words count as damage even though every announced point was visited: a lone word 0
    // is a whole stream, while a 0 followed by another word returns false.
    return cursor.atEnd();
}

void setBrokenJointForgetHook(BrokenJointForgetHook hook) {
    g_brokenJointForgetHook = hook;
}

// ---- installation ----

void installSceneReportQueues(DynamicArray<TriggerReport>& triggers, DynamicArray<ContactReport>& contacts,
                              DynamicArray<JointBreakReport>& jointBreaks) {
    // Must come before the setters below, which would otherwise overwrite the scene's pointers to
    // the earlier report objects and leave them undeleted.
    removeSceneReports();
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr) {
        return;
    }
    scene->setTriggerReport(VIREO_NEW(EngineTriggerReport, kMemLabelPhysicsSdk, triggers));
    scene->setContactReport(VIREO_NEW(EngineContactReport, kMemLabelPhysicsSdk, contacts));
    scene->setJointBreakReport(VIREO_NEW(EngineJointBreakReport, kMemLabelPhysicsSdk, jointBreaks));
}

// Has to run while the main scene still exists, since the objects can be reached only through it.
// Whatever report is installed gets deleted, so one set from elsewhere must also come from
// VIREO_NEW with the same memory label.
void removeSceneReports() {
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr) {
        return;
    }
    if (physicssdk::PhysicsTriggerReport* report = scene->getTriggerReport()) {
        // Detached before the delete, so the scene does not hold a pointer to a destroyed object.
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

} // namespace vireo
