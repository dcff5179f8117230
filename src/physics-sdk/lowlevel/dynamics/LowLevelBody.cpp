/*
 * Manages a low-level body's state from descriptor to return to the pool, and its ties to the
 * world that owns it. Loading sets the motion state and makes the body an island of its own. Pose
 * changes are passed on by marking the body's proxies in the scene, and the listed flag mirrors
 * membership in the world's list. Speed limits are stored squared, ready for comparison with
 * squared speeds, with FLT_MAX meaning none.
 */
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cfloat>
#include <cmath>

namespace vireo::physicssdk {

LowLevelBody::LowLevelBody(DynamicsWorld* owner, uint32_t poolIndex)
    : world(owner), index(poolIndex), squaredLinearSpeedLimit(FLT_MAX), squaredAngularSpeedLimit(FLT_MAX),
      reportThreshold(kNoReportThreshold) {
    islandLast = this;
}

LowLevelBody::~LowLevelBody() {
    proxies.release();
}

LowLevelHandle LowLevelBody::handle() const {
    return makeLowLevelHandle(world->scene()->slot(), kLowLevelTypeBody, index);
}

namespace {

// A limit at or above this means no limit; the square of the largest float stands for it.
constexpr float kLimitAbsentAbove = 1e18f;

float squaredLimit(float limit) {
    // NaN fails the self-comparison and counts as no limit. Limits below 1e18 have squares below
    // 1e36, well under FLT_MAX, so a real limit is not mistaken for an absent one.
    return limit >= kLimitAbsentAbove || !(limit == limit) ? FLT_MAX : limit * limit;
}

} // namespace

void LowLevelBody::loadFromDescriptor(const LowLevelBodyDescriptor& descriptor) {
    constraints.makeEmpty();
    pairs.makeEmpty();
    position = descriptor.position;
    orientation = descriptor.orientation;
    linearVelocity = descriptor.linearVelocity;
    angularVelocity = descriptor.angularVelocity;
    linearAcceleration = descriptor.linearAcceleration;
    angularAcceleration = descriptor.angularAcceleration;
    // The solver velocities start equal to the body's, so a pose integration before any velocity
    // integration does not use old values.
    solverLinearVelocity = linearVelocity;
    solverAngularVelocity = angularVelocity;
    inverseInertia = descriptor.inverseInertia;
    inverseMass = descriptor.inverseMass;
    setSpeedLimits(descriptor.linearSpeedLimit, descriptor.angularSpeedLimit);
    linearDamping = descriptor.linearDamping;
    angularDamping = descriptor.angularDamping;
    iterationCount = descriptor.iterationCount;
    reportThreshold = descriptor.reportThreshold;
    limitsRotationPerStep = 0;
    excludedFromIslands = 0;
    islandNext = nullptr;
    // A body alone is the last member of its own island, matching the count of 1.
    islandLast = this;
    islandCount = 1;
    solverBody = nullptr;
}

void LowLevelBody::release() {
    if (listed != 0) {
        removeFromWorldList();
    }
    world->forgetBody(*this);
    // Comes last, because the steps above still use the body.
    world->bodies().release(this);
}

void LowLevelBody::setPose(const Vector3& newPosition, const Quaternion& newOrientation) {
    stepStamp = world->stepStamp();
    markProxiesUpdated();
    position = newPosition;
    orientation = newOrientation;
}

void LowLevelBody::markProxiesUpdated() {
    BitSet& updated = world->scene()->dirtyProxies();
    proxies.forEach([&](uint16_t proxy) { updated.set(proxy); });
}

void LowLevelBody::addToWorldList() {
    // The flag makes repeated calls harmless: the body enters the world's list once, and removal
    // tests it the same way.
    if (listed == 0) {
        world->insertListedBody(this);
        listed = 1;
    }
}

void LowLevelBody::removeFromWorldList() {
    if (listed != 0) {
        world->removeListedBody(this);
        listed = 0;
    }
}

void LowLevelBody::setSpeedLimits(float linearLimit, float angularLimit) {
    squaredLinearSpeedLimit = squaredLimit(linearLimit);
    squaredAngularSpeedLimit = squaredLimit(angularLimit);
}

float LowLevelBody::linearSpeedLimit() const {
    // FLT_MAX is returned as it is, since its root, about 1.8e19, would read as a real limit.
    return squaredLinearSpeedLimit == FLT_MAX ? FLT_MAX : std::sqrt(squaredLinearSpeedLimit);
}

float LowLevelBody::angularSpeedLimit() const {
    return squaredAngularSpeedLimit == FLT_MAX ? FLT_MAX : std::sqrt(squaredAngularSpeedLimit);
}

} // namespace vireo::physicssdk
