// The spring joint (JointKinds.h) over the SDK's distance joint.

#include "core/log/Log.h"
#include "physics/JointKinds.h"
#include "physics/PhysicsScenes.h"
#include "physics/sdk/SdkJoints.h"
#include "serialize/ObjectTransfer.h"

#include <cmath>

namespace vireo {

using physicssdk::DistanceJointDescriptor;

namespace {

// Type-tree node flags of the four spring fields.
constexpr uint32_t kSpringJointFieldMetaFlags = 0x800;
// Both bounds and the spring switched on.
constexpr uint32_t kSpringJointDistanceFlags = physicssdk::kDistanceJointFlagMax |
                                               physicssdk::kDistanceJointFlagMin |
                                               physicssdk::kDistanceJointFlagSpring;

// A stored value the SDK can take: finite and not negative. Otherwise the default replaces it.
bool springRepairValue(float& value, float fallback) {
    // NaN is caught by the finite test, and zero passes: a band of 0 to 0 or a spring without
    // damping is a valid setting.
    if (std::isfinite(value) && value >= 0.0f) {
        return false;
    }
    value = fallback;
    return true;
}

void springWriteBand(DistanceJointDescriptor& descriptor, float minimumDistance, float maximumDistance) {
    orderSpringBand(minimumDistance, maximumDistance, descriptor.minDistance, descriptor.maxDistance);
}

} // namespace

// Sorts the two distances: 5 and 2 give lower 2 and upper 5, equal values give a band of no width.
// The inputs are copies, so writing the outputs cannot disturb them.
void orderSpringBand(float minimumDistance, float maximumDistance, float& lower, float& upper) {
    if (maximumDistance > minimumDistance) {
        lower = minimumDistance;
        upper = maximumDistance;
    } else {
        lower = maximumDistance;
        upper = minimumDistance;
    }
}

SpringJoint::SpringJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {
    resetBandAndSpring();
}

void SpringJoint::resetBandAndSpring() {
    minimumDistance = kSpringJointDefaultMinimum;
    maximumDistance = kSpringJointDefaultMaximum;
    stiffness = kSpringJointDefaultStiffness;
    damping = kSpringJointDefaultDamping;
}

void SpringJoint::reset() {
    Joint::reset();
    resetBandAndSpring();
}

// The bounds are repaired one by one but not put in order here; a minimum above the maximum stays
// stored and is sorted when the descriptor is written.
void SpringJoint::validate() {
    Joint::validate();
    bool damaged = springRepairValue(minimumDistance, kSpringJointDefaultMinimum);
    // The call stands left of the || so that it runs even when an earlier value was already
    // damaged. With damaged on the left, the first bad value would keep the later ones from being
    // repaired.
    damaged = springRepairValue(maximumDistance, kSpringJointDefaultMaximum) || damaged;
    damaged = springRepairValue(stiffness, kSpringJointDefaultStiffness) || damaged;
    damaged = springRepairValue(damping, kSpringJointDefaultDamping) || damaged;
    if (damaged) {
        VIREO_REPORT(kSpringJointDamagedMessage, kDiagnosticError, getInstanceId());
    }
}

void SpringJoint::createOrUpdateJoint() {
    DistanceJointDescriptor descriptor;
    if (!beginCreateOrUpdate(descriptor)) {
        return;
    }
    // The spring's target keeps the default or the live value.
    descriptor.spring.stiffness = stiffness;
    descriptor.spring.damping = damping;
    springWriteBand(descriptor, minimumDistance, maximumDistance);
    // The flags are added to those already in the descriptor, so other bits it carries survive.
    descriptor.distanceFlags |= kSpringJointDistanceFlags;
    fillDescriptor(descriptor, false);
    loadOrCreate(descriptor);
}

void SpringJoint::updateFrames(int32_t flags) {
    DistanceJointDescriptor descriptor;
    if (beginFrameUpdate(descriptor)) {
        finishFrameUpdate(descriptor, flags, 0);
    }
}

void SpringJoint::setBodiesCollide(bool value) {
    DistanceJointDescriptor descriptor;
    applyBodiesCollide(descriptor, value);
}

// Read, edit, apply: the edit changes its own members and the rest goes back as the live joint had
// it. Without a joint, or with one in a scene other than the main one, the setter's value just
// stays stored for the next createOrUpdateJoint().
template <typename Edit> void SpringJoint::reloadLive(Edit&& edit) {
    if (sdkJoint == nullptr || sdkJointScene != getMainPhysicsScene()) {
        return;
    }
    DistanceJointDescriptor descriptor;
    sdkJoint->writeDescriptor(descriptor);
    edit(descriptor);
    sdkJoint->applyDescriptor(descriptor);
}

void SpringJoint::setStiffness(float value) {
    stiffness = value;
    reloadLive([&](DistanceJointDescriptor& d) { d.spring.stiffness = stiffness; });
}

void SpringJoint::setDamping(float value) {
    damping = value;
    reloadLive([&](DistanceJointDescriptor& d) { d.spring.damping = damping; });
}

// Both bounds are written although one changed, as the change can exchange their roles. With 1 and
// 3 stored, a minimum of 4 gives the SDK 3 to 4; a later maximum of 6 gives 4 to 6.
void SpringJoint::setMinimumDistance(float value) {
    minimumDistance = value;
    reloadLive([&](DistanceJointDescriptor& d) { springWriteBand(d, minimumDistance, maximumDistance); });
}

void SpringJoint::setMaximumDistance(float value) {
    maximumDistance = value;
    reloadLive([&](DistanceJointDescriptor& d) { springWriteBand(d, minimumDistance, maximumDistance); });
}

template <typename Kind> void SpringJoint::transfer(Kind& kind) {
    Component::transfer(kind);
    // The head is stored without an axis, and computing the band needs none. The four fields below
    // keep this order for the stream kinds.
    transferHead(kind, JointHeadForm::kWithoutAxis);
    kind.transfer(stiffness, "stiffness", kSpringJointFieldMetaFlags);
    kind.transfer(damping, "damping", kSpringJointFieldMetaFlags);
    kind.transfer(minimumDistance, "minimumDistance", kSpringJointFieldMetaFlags);
    kind.transfer(maximumDistance, "maximumDistance", kSpringJointFieldMetaFlags);
    transferTail(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SpringJoint, SpringJoint::kClassName);

} // namespace vireo
