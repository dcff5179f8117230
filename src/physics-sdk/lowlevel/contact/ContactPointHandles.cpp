#include "physics-sdk/lowlevel/contact/ContactPointHandles.h"

#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"
#include "physics-sdk/lowlevel/contact/ContactMath.h"
#include "physics-sdk/lowlevel/contact/PointContactStore.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/ExternalEntries.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

namespace vireo::physicssdk {

namespace {

const LowLevelBody* handleBodyOf(const CollisionObject* shape) {
    return shape != nullptr ? shape->body : nullptr;
}

// A world point and frame in the shape's body frame; themselves without a body.
ContactLocalPose handleLocalPose(const CollisionObject* shape, const Vector3& point,
                                 const Quaternion& frame) {
    const LowLevelBody* body = handleBodyOf(shape);
    if (body == nullptr) {
        return ContactLocalPose{point, frame};
    }
    Matrix3x3 rotation;
    rotation.fromQuaternion(body->orientation);
    return ContactLocalPose{contactPointToFrame(rotation, body->position, point),
                            contactQuaternionProduct(contactQuaternionConjugate(body->orientation), frame)};
}

// The frame part of a contact's pose before promotion: in the body's frame, the anchor as stored.
Quaternion handleLocalFrame(const CollisionObject* shape, const Quaternion& frame) {
    const LowLevelBody* body = handleBodyOf(shape);
    return body != nullptr ? contactQuaternionProduct(contactQuaternionConjugate(body->orientation), frame)
                           : frame;
}

} // namespace

// ---- impulse records ----

void ImpulseHolder::receive(const GenericRow& row) {
    Matrix3x3 frame;
    frame.fromQuaternion(row.frame());
    Vector3 tangent1;
    Vector3 tangent2;
    frame.columnInto(1, tangent1);
    frame.columnInto(2, tangent2);
    const Vector3 friction = row.vector(kRowFrictionImpulse);
    values[0] += row.word(kRowNormalImpulse);
    values[1] += friction.dot(tangent1);
    values[2] += friction.dot(tangent2);
}

// ---- the store's side ----

void PointContactStore::buildHandles(LowLevelHandle* out) {
    DynamicsWorld& world = *owner->scene->dynamics();
    const uint32_t registryGeneration = world.externalEntries().generation();
    if (handles.count != 0) {
        // Values of an earlier step name positions of a registry cleared since: the handles (and the
        // contacts they promoted) stay, registered again under new values.
        const bool registeredNow = handlesRegistryGeneration == registryGeneration;
        for (uint32_t i = 0; i < handles.count; ++i) {
            if (!registeredNow) {
                handles[i].handleValue = registerExternalEntry(world, owner, i, handleGeneration);
            }
            out[i] = handles[i].handleValue;
        }
        handlesRegistryGeneration = registryGeneration;
        return;
    }
    handlesRegistryGeneration = registryGeneration;
    for (uint32_t j = 0; j < persistent.count; ++j) {
        const LowLevelHandle value = registerExternalEntry(world, owner, j, handleGeneration);
        ContactPointHandle& handle = handles.append();
        handle.store = this;
        handle.handleValue = value;
        handle.modifiedIndex = kContactNotPromoted;
        handle.contact = &persistent[j];
        out[j] = value;
    }
}

int32_t PointContactStore::promoteContact(PersistentContact& c) {
    const int32_t index = static_cast<int32_t>(modified.count);
    ModifiedContact& m = modified.append();
    m.holder.clear();
    m.localPoseA = handleLocalPose(shapeA, c.point, c.frame);
    m.localPoseB = handleLocalPose(shapeB, c.point, c.frame);
    m.separation = c.separation;
    m.drift1 = c.drift1;
    m.drift2 = c.drift2;
    m.userVector = Vector3{0, 0, 0};
    m.friction1 = owner->friction1();
    m.friction1Second = owner->friction1();
    m.friction2 = owner->friction2();
    m.friction2Second = owner->friction2();
    m.restitution = owner->restitution();
    m.maxImpulse = kUnlimitedValue;
    m.minImpulse = 0.0f;
    m.participationA = owner->participationA();
    m.participationB = owner->participationB();
    m.perDirectionFriction = 0;
    m.ignored = 0;
    c.overridden = 1;
    return index;
}

ResolvedContactPoint resolveContactPoint(LowLevelScene& scene, LowLevelHandle handle) {
    ResolvedContactPoint found;
    if (lowLevelHandleType(handle) != kLowLevelTypeExternalEntry ||
        lowLevelHandleSlot(handle) != scene.slot()) {
        return found;
    }
    const ExternalEntryList& registry = scene.dynamics()->externalEntries();
    const ExternalEntry* entry = registry.find(lowLevelHandleIndex(handle));
    if (entry == nullptr) {
        return found;
    }
    const auto* pair = static_cast<const PairRecord*>(entry->object);
    if (pair == nullptr || scene.pairAt(pair->poolIndex()) != pair || pair->contactManager == nullptr ||
        entry->generation != pair->contactManager->handleGeneration) {
        return found;
    }
    if (PointContactStore* store = pair->pointStore()) {
        found.handle = store->pointHandleAt(entry->value);
    } else if (ContactManifold* manifold = pair->manifold()) {
        found.entry = static_cast<ContactPointEntry*>(manifold->handleAt(entry->value));
    }
    return found;
}

ContactPointHandle* resolveContactPointHandle(LowLevelScene& scene, LowLevelHandle handle) {
    return resolveContactPoint(scene, handle).handle;
}

// ---- the handle ----

const ModifiedContact* ContactPointHandle::modifiedRecord() const {
    return modifiedIndex >= 0 ? &store->modified[static_cast<uint32_t>(modifiedIndex)] : nullptr;
}

ModifiedContact& ContactPointHandle::promoted() {
    if (modifiedIndex < 0) {
        modifiedIndex = store->promoteContact(*contact);
    }
    return store->modified[static_cast<uint32_t>(modifiedIndex)];
}

ContactLocalPose ContactPointHandle::getLocalPoseA() const {
    if (const ModifiedContact* m = modifiedRecord()) {
        return m->localPoseA;
    }
    return ContactLocalPose{contact->localPointA, handleLocalFrame(store->shapeA, contact->frame)};
}

void ContactPointHandle::setLocalPoseA(const ContactLocalPose& pose) {
    promoted().localPoseA = pose;
}

ContactLocalPose ContactPointHandle::getLocalPoseB() const {
    if (const ModifiedContact* m = modifiedRecord()) {
        return m->localPoseB;
    }
    return ContactLocalPose{contact->localPointB, handleLocalFrame(store->shapeB, contact->frame)};
}

void ContactPointHandle::setLocalPoseB(const ContactLocalPose& pose) {
    promoted().localPoseB = pose;
}

Vector3 ContactPointHandle::getSeparationAndDrift() const {
    if (const ModifiedContact* m = modifiedRecord()) {
        return Vector3{m->separation, m->drift1, m->drift2};
    }
    return Vector3{contact->separation, contact->drift1, contact->drift2};
}

void ContactPointHandle::setSeparationAndDrift(const Vector3& values) {
    ModifiedContact& m = promoted();
    m.separation = values.x;
    m.drift1 = values.y;
    m.drift2 = values.z;
}

Vector3 ContactPointHandle::getUserVector() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->userVector : Vector3{0, 0, 0};
}

void ContactPointHandle::setUserVector(const Vector3& value) {
    promoted().userVector = value;
}

float ContactPointHandle::getMinImpulse() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->minImpulse : 0.0f;
}

void ContactPointHandle::setMinImpulse(float value) {
    promoted().minImpulse = value;
}

float ContactPointHandle::getMaxImpulse() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->maxImpulse : kUnlimitedValue;
}

void ContactPointHandle::setMaxImpulse(float value) {
    promoted().maxImpulse = value;
}

float ContactPointHandle::getFriction1() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->friction1 : store->owner->friction1();
}

void ContactPointHandle::setFriction1(float value) {
    promoted().friction1 = value;
}

float ContactPointHandle::getFriction1Second() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->friction1Second : store->owner->friction1();
}

void ContactPointHandle::setFriction1Second(float value) {
    promoted().friction1Second = value;
}

float ContactPointHandle::getFriction2() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->friction2 : store->owner->friction2();
}

void ContactPointHandle::setFriction2(float value) {
    promoted().friction2 = value;
}

float ContactPointHandle::getFriction2Second() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->friction2Second : store->owner->friction2();
}

void ContactPointHandle::setFriction2Second(float value) {
    promoted().friction2Second = value;
}

float ContactPointHandle::getRestitution() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->restitution : store->owner->restitution();
}

void ContactPointHandle::setRestitution(float value) {
    promoted().restitution = value;
}

uint8_t ContactPointHandle::getPerDirectionFriction() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->perDirectionFriction : 0;
}

void ContactPointHandle::setPerDirectionFriction(uint8_t value) {
    promoted().perDirectionFriction = value;
}

float ContactPointHandle::getParticipationA() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->participationA : store->owner->participationA();
}

void ContactPointHandle::setParticipationA(float value) {
    promoted().participationA = value;
}

float ContactPointHandle::getParticipationB() const {
    const ModifiedContact* m = modifiedRecord();
    return m != nullptr ? m->participationB : store->owner->participationB();
}

void ContactPointHandle::setParticipationB(float value) {
    promoted().participationB = value;
}

Vector3 ContactPointHandle::getAppliedImpulse() const {
    if (const ModifiedContact* m = modifiedRecord()) {
        return m->holder.impulse();
    }
    const uint32_t index = static_cast<uint32_t>(contact - store->persistent.items);
    if ((store->owner->flags & kPairWantsImpulses) == 0 || index >= store->impulseHolders.count) {
        return Vector3{0, 0, 0};
    }
    return store->impulseHolders[index].impulse();
}

void ContactPointHandle::ignore() {
    if (modifiedIndex >= 0) {
        store->modified[static_cast<uint32_t>(modifiedIndex)].ignored = 1;
        return;
    }
    contact->overridden = 1;
}

uint32_t ContactPointHandle::getFeatureA() const {
    return contact->featureA;
}

uint32_t ContactPointHandle::getFeatureB() const {
    return contact->featureB;
}

uint32_t ContactPointHandle::getImpulsesWanted() const {
    return (store->owner->flags & kPairWantsImpulses) != 0 ? 1u : 0u;
}

void ContactPointHandle::getShapes(LowLevelHandle& shapeA, LowLevelHandle& shapeB) const {
    shapeA = store->shapeA != nullptr ? store->shapeA->handle() : 0;
    shapeB = store->shapeB != nullptr ? store->shapeB->handle() : 0;
}

} // namespace vireo::physicssdk
