#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cfloat>

namespace vireo {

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
    solverLinearVelocity = linearVelocity;
    solverAngularVelocity = angularVelocity;
    inverseInertia = descriptor.inverseInertia;
    inverseMass = descriptor.inverseMass;
    squaredLinearSpeedLimit = squaredLimit(descriptor.linearSpeedLimit);
    squaredAngularSpeedLimit = squaredLimit(descriptor.angularSpeedLimit);
    linearDamping = descriptor.linearDamping;
    angularDamping = descriptor.angularDamping;
    iterationCount = descriptor.iterationCount;
    reportThreshold = descriptor.reportThreshold;
    limitsRotationPerStep = 0;
    excludedFromIslands = 0;
    islandNext = nullptr;
    islandLast = this;
    islandCount = 1;
    solverBody = nullptr;
}

void LowLevelBody::release() {
    world->bodies().release(this);
}

} // namespace vireo
