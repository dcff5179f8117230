// The physics manager's frame over the main scene and the rigid bodies: the fixed step with the write-back
// of the simulated poses and the dispatch of the step's reports, the interpolation of the presented poses
// between fixed steps, and the pose sync. It stands above the bodies and the reports, which the manager's
// own file does not reach.

#include "core/objects/Object.h"
#include "math/Rotation.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsReports.h"
#include "physics/PhysicsScenes.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/PhysicsSdkRoot.h"
#include "physics/sdk/SdkScenes.h"
#include "world/BodyVelocityMessage.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

// The actor's world position and rotation in the engine's types.
void stepActorPose(const physicssdk::PhysicsActor& actor, Vector3& position, Quaternion& rotation) {
    // The SDK fills its own vector and quaternion types, so the pose is read into these
    // temporaries and converted before it reaches the caller.
    physicssdk::Vector3 sdkPosition{};
    physicssdk::Quaternion sdkRotation{};
    actor.getWorldPosition(sdkPosition);
    actor.getWorldOrientationQuat(sdkRotation);
    position = fromSdkVector(sdkPosition);
    rotation = fromSdkQuaternion(sdkRotation);
}

// Sends the body's linear velocity to its entity when a component there asks for it.
void stepSendVelocityReport(RigidBody& body, const physicssdk::PhysicsActor& actor) {
    Entity* entity = body.getEntity();
    // The flag is tested before the velocity is read, so a body whose entity has no component
    // asking for the message costs no SDK query.
    if (entity == nullptr || (entity->getComponentFlags() & kEntityFlagReceivesBodyVelocity) == 0) {
        return;
    }
    physicssdk::Vector3 sdkVelocity{};
    actor.getLinearVelocity(sdkVelocity);
    Vector3 velocity = fromSdkVector(sdkVelocity);
    MessageData data;
    data.type = kMessageParameterVector3;
    // The message carries the address of the local velocity, which is gone once this function
    // returns. A handler that needs the value later has to copy it.
    data.value = reinterpret_cast<uintptr_t>(&velocity);
    entity->sendMessage(kBodyVelocityMessage, &data);
}

// The pose an interpolated or extrapolated body shows; false for any other mode.
bool stepPresentedPose(const InterpolationRecord& record, const physicssdk::PhysicsActor& actor,
                       const PhysicsInterpolationTime& at, Vector3& position, Quaternion& rotation) {
    Vector3 simulatedPosition;
    Quaternion simulatedRotation;
    // The actor holds the pose of the latest step. It is the far end of an interpolation and the
    // starting point of an extrapolation.
    stepActorPose(actor, simulatedPosition, simulatedRotation);
    switch (record.owner->getInterpolation()) {
    case kRigidBodyInterpolate:
        // Fraction 0 gives the pose kept before the step and 1 the simulated one. With x going
        // from 2 to 4, a fraction of 0.25 shows 2.5.
        lerpVector3(position, record.previousPosition, simulatedPosition, at.fraction);
        slerpQuaternion(rotation, record.previousRotation, simulatedRotation, at.fraction);
        return true;
    case kRigidBodyExtrapolate: {
        physicssdk::Vector3 linear{};
        physicssdk::Vector3 angular{};
        actor.getLinearVelocity(linear);
        actor.getAngularVelocity(angular);
        // Extrapolation runs on from the simulated pose at constant velocity: x 4 with a velocity
        // of 10 and 0.01 elapsed shows 4.1.
        position = simulatedPosition + fromSdkVector(linear) * at.elapsed;
        // The turn made in the elapsed time is the first operand and the simulated rotation the
        // second. Quaternion products depend on order, so swapping them would show a different
        // rotation.
        quaternionMultiply(rotation, rotationFromAngularVelocity(fromSdkVector(angular), at.elapsed),
                           simulatedRotation);
        return true;
    }
    default:
        // Position and rotation are left unwritten here, so a caller must not use them after
        // false.
        return false;
    }
}

// Refuses the destruction of objects for its scope (the write-back and the reports it sends), and puts the
// earlier setting back.
class StepDestroyRefusal {
public:
    // The earlier setting is saved rather than assumed to be off: a scope opened while destruction
    // is already refused leaves it refused when it ends.
    StepDestroyRefusal() : m_before(isDestroyDisallowed()) { setDestroyDisallowed(true); }
    ~StepDestroyRefusal() { setDestroyDisallowed(m_before); }
    // A copy would put the setting back a second time, possibly while another scope still needs
    // the refusal.
    StepDestroyRefusal(const StepDestroyRefusal&) = delete;
    StepDestroyRefusal& operator=(const StepDestroyRefusal&) = delete;

private:
    bool m_before;
};

} // namespace

// ---- the frame hooks ----

void PhysicsManager::simulateStep() {
    physicssdk::PhysicsScene* scene = getMainPhysicsScene();
    if (getEnginePhysicsSdk() == nullptr || scene == nullptr) {
        return;
    }
    // This has to run before the step. Afterwards the actors already hold the new poses, and both
    // ends of the interpolation would be the same.
    keepPosesBeforeStep();
    const TimeManager* time = getTimeManager();
    stepEnginePhysicsScene(*scene, time != nullptr ? time->getFixedDeltaTime() : 0.0f);
    // The refusal starts after the step and lasts to the end of the function, so it covers the
    // write-back as well as the report dispatch.
    StepDestroyRefusal refusal;
    setColliderTransformMessagesEnabled(false);
    writeBackBodyPoses();
    // Collider messages come back on before the reports go out, so a transform moved by a report's
    // receiver is again announced to the colliders.
    setColliderTransformMessagesEnabled(true);
    dispatchPhysicsReports(*this);
}

// The list is circular and its head is the manager's own member, so an empty list points at itself
// and the loop ends at once.
void PhysicsManager::keepPosesBeforeStep() {
    for (ListNode* node = interpolatedBodies.next; node != &interpolatedBodies; node = node->next) {
        auto* record = static_cast<InterpolationRecord*>(node);
        // The mark is cleared for each record, with or without an actor. A request to skip
        // interpolation therefore holds until the next step begins.
        record->skipInterpolation = 0;
        physicssdk::PhysicsActor* actor = record->owner != nullptr ? record->owner->getActor() : nullptr;
        // Extrapolation starts from the current pose and needs no earlier one, so the pose is kept
        // just for interpolating bodies.
        if (actor != nullptr && record->owner->getInterpolation() == kRigidBodyInterpolate) {
            stepActorPose(*actor, record->previousPosition, record->previousRotation);
        }
    }
}

// Buckets are visited in array order, and each is a circular list that ends at its own head.
void PhysicsManager::writeBackBodyPoses() {
    for (PhysicsBodyListHead& bucket : bodiesByDepth) {
        for (ListNode* node = bucket.next; node != &bucket; node = node->next) {
            RigidBody* body = static_cast<RigidBodyListNode*>(node)->owner;
            physicssdk::PhysicsActor* actor = body != nullptr ? body->getActor() : nullptr;
            // A sleeping actor's transform is left as it is, and its entity gets no velocity
            // message either. For a body driven by its transform, the write-back would overwrite
            // the very pose that drives it.
            if (actor == nullptr || actor->isSleeping() || body->isDrivenByTransform()) {
                continue;
            }
            Transform* transform = body->getTransform();
            if (transform == nullptr) {
                continue;
            }
            Vector3 position;
            Quaternion rotation;
            stepActorPose(*actor, position, rotation);
            transform->setWorldPositionAndRotation(position, rotation);
            // The report follows the pose, so a handler sees the transform already moved. The
            // node's next link is read after the handler returns, so the walk relies on
            // simulateStep refusing destruction meanwhile.
            stepSendVelocityReport(*body, *actor);
        }
    }
}

void PhysicsManager::interpolatePoses() {
    if (getEnginePhysicsSdk() == nullptr || getMainPhysicsScene() == nullptr) {
        return;
    }
    // The poses written below are for presentation. Both kinds of message stay off so that bodies
    // and colliders do not handle them as real moves.
    setColliderTransformMessagesEnabled(false);
    setRigidBodyTransformMessagesEnabled(false);
    const TimeManager* time = getTimeManager();
    // Without a time manager both values are 0: interpolating bodies show the pose kept before the
    // step, extrapolating ones the simulated pose.
    const PhysicsInterpolationTime at =
        time != nullptr ? computePhysicsInterpolationTime(time->getTime(), time->getFixedTime(),
                                                          time->getFixedDeltaTime())
                        : PhysicsInterpolationTime{0.0f, 0.0f};
    for (ListNode* node = interpolatedBodies.next; node != &interpolatedBodies; node = node->next) {
        auto* record = static_cast<InterpolationRecord*>(node);
        RigidBody* body = record->owner;
        physicssdk::PhysicsActor* actor = body != nullptr ? body->getActor() : nullptr;
        Transform* transform = body != nullptr ? body->getTransform() : nullptr;
        if (record->skipInterpolation != 0 || actor == nullptr || actor->isSleeping() ||
            transform == nullptr) {
            continue;
        }
        Vector3 position;
        Quaternion rotation;
        if (!stepPresentedPose(*record, *actor, at, position, rotation)) {
            continue;
        }
        transform->setWorldPositionAndRotation(position, rotation);
    }
    // Each path through the loop reaches these two calls. A return added inside the loop would
    // leave the messages switched off.
    setRigidBodyTransformMessagesEnabled(true);
    setColliderTransformMessagesEnabled(true);
}

// This undoes interpolatePoses by writing the actors' own poses over the presented ones. It
// ignores the interpolation mode and the skip mark, since the simulated pose is right for any
// listed body that is awake.
void PhysicsManager::restoreSimulatedPoses() {
    if (getEnginePhysicsSdk() == nullptr || getMainPhysicsScene() == nullptr) {
        return;
    }
    for (ListNode* node = interpolatedBodies.next; node != &interpolatedBodies; node = node->next) {
        RigidBody* body = static_cast<InterpolationRecord*>(node)->owner;
        physicssdk::PhysicsActor* actor = body != nullptr ? body->getActor() : nullptr;
        Transform* transform = body != nullptr ? body->getTransform() : nullptr;
        if (actor == nullptr || actor->isSleeping() || transform == nullptr) {
            continue;
        }
        Vector3 position;
        Quaternion rotation;
        stepActorPose(*actor, position, rotation);
        transform->setWorldPositionAndRotationSilently(position, rotation);
    }
}

void PhysicsManager::setRigidBodyTransformMessagesEnabled(bool enabled) {
    MessageHandlerTable* table = getMessageHandlerTable();
    const int32_t messageId = kTransformChangedMessage.id;
    // An id outside the table would address a bit belonging to another pair or lying past the end.
    if (table == nullptr || messageId < 0 || messageId >= table->messageCount ||
        RigidBody::kClassId >= table->classCount) {
        return;
    }
    // The table has one row of class bits per message. With 100 classes, class 5 and message 3
    // share bit 5 + 3 * 100 = 305.
    const uint32_t bit = static_cast<uint32_t>(RigidBody::kClassId) +
                         static_cast<uint32_t>(messageId) * static_cast<uint32_t>(table->classCount);
    // The switch does not count its calls: a second disable changes nothing, so the saved bit is
    // not overwritten with the cleared one, and a single enable ends them both.
    if (!enabled && rigidBodyTransformMessagesOff == 0) {
        rigidBodyTookTransformMessages = table->bits.test(bit) ? 1 : 0;
        table->bits.set(bit, false);
        rigidBodyTransformMessagesOff = 1;
    } else if (enabled && rigidBodyTransformMessagesOff != 0) {
        // The saved bit is restored instead of being set to true, so a class that did not take the
        // message before does not start to.
        table->bits.set(bit, rigidBodyTookTransformMessages != 0);
        rigidBodyTransformMessagesOff = 0;
    }
}

// The SDK refuses a step shorter than its least elapsed time (each refusal an error), so a step of no time
// is not asked of the main scene; what its report objects hold is still dispatched.
void PhysicsManager::zeroLengthStep() {
    if (getEnginePhysicsSdk() == nullptr || getMainPhysicsScene() == nullptr) {
        return;
    }
    // No time passes, so no poses are kept or written back, and the interpolation records stay as
    // the last real step left them.
    dispatchPhysicsReports(*this);
}

} // namespace vireo
