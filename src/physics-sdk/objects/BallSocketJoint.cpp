/*
 * Checks, stores, reports and draws a joint whose swing and twist can each be given a limit and a
 * spring. Settings arrive in a descriptor, which is tested by isValid and copied field by field
 * into a core record; from then on the core holds the values, and the debugger mirror and
 * writeDescriptor read them back from there. The two setters go straight to the core under the
 * scene write guard. A setting therefore passes through several parallel lists (defaults,
 * validation, record, write-back, mirror), and a new one has to be added to each that applies.
 */
#include "physics-sdk/objects/BallSocketJoint.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/RemoteDebuggerLink.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"

#include <cmath>
#include <new>

namespace vireo::physicssdk {
namespace {

// fillRecord and setFlags hand the flag word over without translating bits, and mirrorKind tests
// the core's word with the descriptor's constants. Both directions rely on these equalities, so
// renumbering one side alone must stop the build.
static_assert(kBallSocketFlagTwistLimit == kSphericalTwistLimitEnabled &&
                  kBallSocketFlagSwingLimit == kSphericalSwingLimitEnabled &&
                  kBallSocketFlagTwistSpring == kSphericalTwistSpringEnabled &&
                  kBallSocketFlagSwingSpring == kSphericalSwingSpringEnabled &&
                  kBallSocketFlagCombinedSpring == kSphericalJointSpringEnabled,
              "the descriptor's flag word reaches the core unchanged");

constexpr const char* kBallSocketClassText = "BallSocketJoint";
constexpr const char* kBallSocketParamSwingLimitOn = "swingLimitEnabled";
constexpr const char* kBallSocketParamSwingSpringOn = "swingSpringEnabled";
constexpr const char* kBallSocketParamTwistLimitOn = "twistLimitEnabled";
constexpr const char* kBallSocketParamTwistSpringOn = "twistSpringEnabled";
constexpr const char* kBallSocketParamSwingValue = "swingLimit";
constexpr const char* kBallSocketParamSwingCoefficient = "swingLimitRestitution";
constexpr const char* kBallSocketParamSwingAxis = "swingAxis";
// The order is fixed: ballSocketSendSpring takes index 0 for stiffness, 1 for damping and 2 for
// the target.
constexpr const char* kBallSocketParamSwingSpring[3] = {"swingSpringStiffness", "swingSpringDamping",
                                                        "swingSpringTarget"};
constexpr const char* kBallSocketParamTwistHigh = "twistLimitHigh";
constexpr const char* kBallSocketParamTwistHighCoefficient = "twistLimitHighRestitution";
constexpr const char* kBallSocketParamTwistLow = "twistLimitLow";
constexpr const char* kBallSocketParamTwistLowCoefficient = "twistLimitLowRestitution";
constexpr const char* kBallSocketParamTwistSpring[3] = {"twistSpringStiffness", "twistSpringDamping",
                                                        "twistSpringTarget"};

bool ballSocketNotNegative(float value) {
    // NaN fails the comparison and positive infinity fails the finite test; zero passes.
    return value >= 0.0f && isFiniteValue(value);
}

bool ballSocketUnitInterval(float value) {
    // No separate finite test is needed, since NaN fails both comparisons and infinity fails one
    // of them.
    return value >= 0.0f && value <= 1.0f;
}

bool ballSocketBoundCoefficientsValid(const JointLimitBound& bound) {
    return ballSocketUnitInterval(bound.coefficient1) && ballSocketUnitInterval(bound.coefficient2);
}

bool ballSocketSpringValid(const SpringRecord& spring) {
    return ballSocketNotNegative(spring.stiffness) && ballSocketNotNegative(spring.damping) &&
           isFiniteValue(spring.springTarget);
}

// Holds what mirrorKind sends. The zeros written here are what the debugger gets when placeholders
// are asked for, so they must not be replaced by the descriptor's defaults.
struct BallSocketShownValues {
    uint32_t flags = 0;
    JointLimitBound swingLimit{0.0f, 0.0f, 0.0f};
    Vector3 swingAxis{0.0f, 0.0f, 0.0f};
    SpringRecord swingSpring;
    JointLimitPair twistLimits{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    SpringRecord twistSpring;
    SpringRecord combinedSpring;
};

void ballSocketSendSpring(RemoteDebuggerLink* link, const void* identity, bool initial,
                          const SpringRecord& spring, const char* const (&names)[3]) {
    link->sendFloat(&spring.stiffness, identity, initial, names[0], kJointDebugValueGroup);
    link->sendFloat(&spring.damping, identity, initial, names[1], kJointDebugValueGroup);
    link->sendFloat(&spring.springTarget, identity, initial, names[2], kJointDebugValueGroup);
}

void ballSocketSendFlag(RemoteDebuggerLink* link, const void* identity, bool initial, uint32_t flags,
                        uint32_t bit, const char* name) {
    // The masked bit is turned into a real bool first because sendBool takes the address of its
    // value.
    const bool on = (flags & bit) != 0;
    link->sendBool(&on, identity, initial, name, kJointDebugValueGroup);
}

} // namespace

void drawJointAnchorCross(RenderBuffer& buffer, const Vector3& centre, float halfLength) {
    // Each line runs from centre minus offset to centre plus offset, so it is twice halfLength
    // long. With centre (1, 2, 3) and halfLength 0.5, the first goes from (0.5, 2, 3) to (1.5, 2,
    // 3). The index also picks the colour, which ties the order of the offsets to
    // kJointCrossColours.
    const Vector3 offsets[3] = {{halfLength, 0.0f, 0.0f}, {0.0f, halfLength, 0.0f}, {0.0f, 0.0f, halfLength}};
    for (int axis = 0; axis < 3; ++axis) {
        const Vector3& offset = offsets[axis];
        Vector3 from;
        Vector3 to;
        centre.subtractInto(from, offset);
        centre.addInto(to, offset);
        buffer.addLine(from, to, kJointCrossColours[axis]);
    }
}

// ---- descriptor ----

void BallSocketJointDescriptor::setToDefault() {
    JointDescriptor::setToDefault();
    // A freshly constructed descriptor supplies the values, so the defaults are kept in one place.
    // The default constructor must not call setToDefault, or the two would recurse without end.
    const BallSocketJointDescriptor defaults;
    swingReferenceAxis = defaults.swingReferenceAxis;
    correctionDistance = defaults.correctionDistance;
    twistLimits = defaults.twistLimits;
    swingLimit = defaults.swingLimit;
    twistSpring = defaults.twistSpring;
    swingSpring = defaults.swingSpring;
    combinedSpring = defaults.combinedSpring;
    ballSocketFlags = defaults.ballSocketFlags;
    correctionMode = defaults.correctionMode;
}

bool BallSocketJointDescriptor::isValid() const {
    // The sum is formed in double because squaring a large float component, such as 1e30, would
    // overflow in float.
    const double axisSquared = static_cast<double>(swingReferenceAxis.x) * swingReferenceAxis.x +
                               static_cast<double>(swingReferenceAxis.y) * swingReferenceAxis.y +
                               static_cast<double>(swingReferenceAxis.z) * swingReferenceAxis.z;
    // The tolerance applies to the squared length, where a small error counts about double: a
    // length of 1.001 gives 1.002001, a deviation of about 0.002. A zero axis deviates by 1.
    // Writing the test as a negated <= also refuses NaN, which a plain > would let through.
    if (!(std::fabs(axisSquared - 1.0) <= kJointFrameTolerance)) {
        return false;
    }
    if (!ballSocketNotNegative(correctionDistance) || !ballSocketNotNegative(swingLimit.value)) {
        return false;
    }
    // Equal bounds are accepted, so low and high both at 0.5 pass, while low 0.5 with high -0.5 is
    // refused. Both values may be negative.
    if (!isFiniteValue(twistLimits.low.value) || !isFiniteValue(twistLimits.high.value) ||
        !(twistLimits.high.value >= twistLimits.low.value)) {
        return false;
    }
    if (!ballSocketBoundCoefficientsValid(swingLimit) || !ballSocketBoundCoefficientsValid(twistLimits.low) ||
        !ballSocketBoundCoefficientsValid(twistLimits.high)) {
        return false;
    }
    // Springs are tested whether or not their flag bits are set, as are the limits above, so a
    // disabled part must still hold valid numbers.
    if (!ballSocketSpringValid(twistSpring) || !ballSocketSpringValid(swingSpring) ||
        !ballSocketSpringValid(combinedSpring)) {
        return false;
    }
    return JointDescriptor::isValid();
}

// ---- object ----

void BallSocketJointImpl::fillRecord(const BallSocketJointDescriptor& descriptor, BallSocketCoreRecord& out) {
    // Assigns just the fields specific to this kind; anything else in the record is left as the
    // caller had it.
    out.swingLimit = descriptor.swingLimit;
    out.twistLimits = descriptor.twistLimits;
    out.twistSpring = descriptor.twistSpring;
    out.swingSpring = descriptor.swingSpring;
    out.combinedSpring = descriptor.combinedSpring;
    out.swingReferenceAxis = descriptor.swingReferenceAxis;
    out.correctionMode = descriptor.correctionMode;
    out.correctionDistance = descriptor.correctionDistance;
    out.ballSocketFlags = descriptor.ballSocketFlags;
}

void BallSocketJointImpl::mirrorKind(bool create, bool zeroValues, bool includeCommon) {
    // A false answer ends the mirror before any of this kind's values are sent.
    if (!openKindMirror(create, zeroValues, includeCommon, kBallSocketClassText)) {
        return;
    }
    RemoteDebuggerLink* link = objectDebuggerLink();
    const void* identity = debuggerIdentity();
    BallSocketShownValues shown;
    // With zeroValues the getters below are skipped and shown keeps its zeros. Otherwise the
    // values come from the core, not from a descriptor, so the debugger sees what is in force.
    if (!zeroValues) {
        shown.flags = core->getKindFlags();
        core->getBallSocketSwingLimit(shown.swingLimit);
        core->getBallSocketSwingReferenceAxis(shown.swingAxis);
        core->getBallSocketSwingSpring(shown.swingSpring);
        core->getBallSocketTwistLimits(shown.twistLimits);
        core->getBallSocketTwistSpring(shown.twistSpring);
        core->getBallSocketCombinedSpring(shown.combinedSpring);
    }
    ballSocketSendFlag(link, identity, create, shown.flags, kBallSocketFlagSwingLimit,
                       kBallSocketParamSwingLimitOn);
    ballSocketSendFlag(link, identity, create, shown.flags, kBallSocketFlagSwingSpring,
                       kBallSocketParamSwingSpringOn);
    ballSocketSendFlag(link, identity, create, shown.flags, kBallSocketFlagTwistLimit,
                       kBallSocketParamTwistLimitOn);
    ballSocketSendFlag(link, identity, create, shown.flags, kBallSocketFlagTwistSpring,
                       kBallSocketParamTwistSpringOn);
    // The combined spring goes out under the joint-wide parameter name, and its values through
    // jointSendSpring at the end, whereas the swing and twist springs use names of their own.
    ballSocketSendFlag(link, identity, create, shown.flags, kBallSocketFlagCombinedSpring,
                       kJointParamSpringOn);
    link->sendFloat(&shown.swingLimit.value, identity, create, kBallSocketParamSwingValue,
                    kJointDebugValueGroup);
    // Of a bound's two coefficients just the first is sent, here and for both twist limits,
    // although isValid tests both.
    link->sendFloat(&shown.swingLimit.coefficient1, identity, create, kBallSocketParamSwingCoefficient,
                    kJointDebugValueGroup);
    link->sendVector(&shown.swingAxis, identity, create, kBallSocketParamSwingAxis, kJointDebugValueGroup);
    ballSocketSendSpring(link, identity, create, shown.swingSpring, kBallSocketParamSwingSpring);
    link->sendFloat(&shown.twistLimits.high.value, identity, create, kBallSocketParamTwistHigh,
                    kJointDebugValueGroup);
    link->sendFloat(&shown.twistLimits.high.coefficient1, identity, create,
                    kBallSocketParamTwistHighCoefficient, kJointDebugValueGroup);
    link->sendFloat(&shown.twistLimits.low.value, identity, create, kBallSocketParamTwistLow,
                    kJointDebugValueGroup);
    link->sendFloat(&shown.twistLimits.low.coefficient1, identity, create,
                    kBallSocketParamTwistLowCoefficient, kJointDebugValueGroup);
    ballSocketSendSpring(link, identity, create, shown.twistSpring, kBallSocketParamTwistSpring);
    jointSendSpring(link, identity, create, shown.combinedSpring);
}

void BallSocketJointImpl::visualize(RenderBuffer& buffer) const {
    visualizeLimitPlanes(buffer);
    const float axisParameter = sdkParameter(kSdkParameterJointAxis);
    if (axisParameter == 0.0f) {
        return;
    }
    drawJointAnchorCross(buffer, getWorldAnchor(), sdkParameter(kSdkParameterVisualScale) * axisParameter);
}

void BallSocketJointImpl::setFlags(uint32_t ballSocketFlags) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsBallSocketJoint::setFlags");
    // Without the lock the call returns with the core untouched, and the caller gets no return
    // value to tell it so.
    if (!guard.isLocked()) {
        return;
    }
    // The word is passed whole and not merged here with the current bits, so a caller who wants to
    // change one bit should start from the present flags.
    core->setKindFlags(ballSocketFlags);
}

void BallSocketJointImpl::setCorrectionMode(int32_t mode) {
    VIREO_SCENE_WRITE_GUARD(guard, *this, "PhysicsBallSocketJoint::setCorrectionMode");
    if (!guard.isLocked()) {
        return;
    }
    // The guard must still be in scope at this call, since it is what holds the scene's write
    // lock.
    core->setCorrectionMode(mode);
}

void BallSocketJointImpl::applyDescriptor(const JointDescriptor& descriptor) {
    // The template arguments bind the shared path to this kind: the descriptor type it works with
    // and the core member that loads the joint.
    applyKindDescriptor<BallSocketJointDescriptor, &JointCoreInterface::loadBallSocketJoint>(*this,
                                                                                             descriptor);
}

void BallSocketJointImpl::writeDescriptor(JointDescriptor& out) const {
    // The common part is written before the type is examined, so a descriptor of another kind
    // still receives it.
    saveCommonToDescriptor(out);
    // The pointer form of the cast yields null for another kind instead of throwing, and the
    // method then stops after the common part.
    auto* ballSocket = dynamic_cast<BallSocketJointDescriptor*>(&out);
    if (ballSocket == nullptr) {
        return;
    }
    // These reads are the counterpart of fillRecord and cover the same fields; a field missing
    // from one side would be lost when a joint is saved and rebuilt from its descriptor.
    core->getBallSocketTwistLimits(ballSocket->twistLimits);
    core->getBallSocketSwingLimit(ballSocket->swingLimit);
    core->getBallSocketSwingSpring(ballSocket->swingSpring);
    core->getBallSocketTwistSpring(ballSocket->twistSpring);
    core->getBallSocketCombinedSpring(ballSocket->combinedSpring);
    core->getBallSocketSwingReferenceAxis(ballSocket->swingReferenceAxis);
    ballSocket->ballSocketFlags = core->getKindFlags();
    ballSocket->correctionMode = core->getCorrectionMode();
    ballSocket->correctionDistance = core->getBallSocketCorrectionDistance();
}

PhysicsJoint* createBallSocketJointObject(JointSceneCore& sceneCore,
                                          const BallSocketJointDescriptor& descriptor) {
    return createKindJointObject<BallSocketJointImpl, &JointSceneCore::createBallSocketJointCore>(
        kPhysicsTagBallSocketJoint, sceneCore, descriptor);
}

} // namespace vireo::physicssdk
