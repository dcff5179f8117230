// The joint descriptors' rules, one row per boundary of each rule: the common rules (run through the
// hinge and the six-axis kind), the hinge's and the six-axis joint's (a NaN or infinite limit refused
// where a range is checked). Each row goes through the scene's createJoint and through applyDescriptor on
// a live joint: a refused row reports code 1 and creates or changes nothing (no joint memory, no core, no
// load); an accepted row creates the joint, and writeDescriptor gives every field back. The defaults of
// both kinds' descriptors and setToDefault.
#include "support/PhysicsJointDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>

namespace vireo::physicssdk {
namespace {

// Every ordered comparison with NaN is false, so a check written as "below the least or above the
// greatest" would let it through. The NaN rows guard against that.
constexpr float kRowNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kRowInfinity = std::numeric_limits<float>::infinity();
// Comparing saved frames with the loaded ones: exact frames come back within rounding; frames at the edge
// of the unit and perpendicular tolerance come back orthonormalised, within that tolerance.
constexpr float kRowFrameRounding = 1.0e-5f;
constexpr float kRowFrameEdge = 2.0e-3f;

enum class JointRowKind { Hinge, SixAxis };

// What a row's change sees: the descriptor under test, the kind's own part, and the actors to pick from.
struct JointRowContext {
    JointDescriptor& common;
    // Set only in a hinge row, as sixAxis is only in a six-axis row; the other is null. The common
    // rows run for both kinds and so must keep to common and the actors.
    HingeJointDescriptor* hinge;
    SixAxisJointDescriptor* sixAxis;
    PhysicsActor* first;
    PhysicsActor* second;
    // Belongs to the right scene but is not dynamic, so a refusal is due to that alone.
    PhysicsActor* staticActor;
    // Dynamic, but of another scene, so a refusal is due to the scene alone.
    PhysicsActor* foreign;
};

// One case for both parameterised tests: change edits a descriptor that is valid beforehand, and
// valid is the verdict expected from createJoint and applyDescriptor alike. The name becomes part
// of the test's name, so it has to be unique and made of letters, digits or underscores.
struct JointRow {
    std::string name;
    JointRowKind kind;
    std::function<void(JointRowContext&)> change;
    bool valid;
    // Matters only to accepted rows, since a refused row saves nothing to compare.
    float frameTolerance = kRowFrameRounding;
};

// GoogleTest finds this by argument type and prints the row's name in a failure, where it would
// otherwise dump the object's bytes.
void PrintTo(const JointRow& row, std::ostream* out) {
    *out << row.name;
}

// Gives the next float down, the closest value that breaks a lower bound. Below 0 that is the
// smallest negative subnormal, about -1.4e-45, so a check that allowed any slack would accept it
// and fail the row.
float jointRowBelow(float value) {
    return std::nextafter(value, -kRowInfinity);
}
float jointRowAbove(float value) {
    return std::nextafter(value, kRowInfinity);
}
// The length whose square lies the given multiple of the frame tolerance above 1.
float jointRowLengthAtTolerance(double multiple) {
    // Squaring the result gives 1 + multiple * tolerance. The rows use 0.9 and 1.1 and not 1.0,
    // which leaves a tenth of the tolerance on either side for rounding to float.
    return static_cast<float>(std::sqrt(1.0 + multiple * kJointFrameTolerance));
}

// A row without a kind, because jointAllRows turns it into one hinge row and one six-axis row.
struct JointCommonRow {
    const char* name;
    std::function<void(JointRowContext&)> change;
    bool valid;
    float frameTolerance = kRowFrameRounding;
};

// Rules that hold for both kinds. Each change starts from default frames and two dynamic actors of
// one scene, a descriptor the Defaults row shows to be accepted, so a refusal comes from the
// change itself.
std::vector<JointCommonRow> jointCommonRows() {
    const float inside = jointRowLengthAtTolerance(0.9);
    const float outside = jointRowLengthAtTolerance(1.1);
    const float tiltInside = static_cast<float>(0.9 * kJointFrameTolerance);
    const float tiltOutside = static_cast<float>(1.1 * kJointFrameTolerance);
    // Gives a unit vector, as (1 - s*s) + s*s = 1, whose dot product with the default axis (0, 0,
    // 1) is s. The length rule is met, so only the perpendicular rule can refuse it.
    auto tilted = [](float sine) { return Vector3{std::sqrt(1.0f - sine * sine), 0.0f, sine}; };
    return {
        {"Defaults", [](JointRowContext&) {}, true},
        {"SecondActorWorld", [](JointRowContext& c) { c.common.actors[1] = nullptr; }, true},
        {"FirstActorWorld", [](JointRowContext& c) { c.common.actors[0] = nullptr; }, true},
        {"SameActorTwice", [](JointRowContext& c) { c.common.actors[1] = c.first; }, false},
        {"BothActorsWorld",
         [](JointRowContext& c) {
             // One null actor stands for the world and is accepted, as the two rows before show;
             // with both null no body is left to join.
             c.common.actors[0] = nullptr;
             c.common.actors[1] = nullptr;
         },
         false},
        {"FirstActorStatic", [](JointRowContext& c) { c.common.actors[0] = c.staticActor; }, false},
        {"SecondActorStatic", [](JointRowContext& c) { c.common.actors[1] = c.staticActor; }, false},
        {"FirstActorOfAnotherScene", [](JointRowContext& c) { c.common.actors[0] = c.foreign; }, false},
        {"SecondActorOfAnotherScene", [](JointRowContext& c) { c.common.actors[1] = c.foreign; }, false},
        {"TypeTen", [](JointRowContext& c) { c.common.type = kJointTypeCount; }, false},
        {"AxisSquaredLengthInsideTolerance",
         [inside](JointRowContext& c) {
             // Stretching the axis along z keeps it perpendicular to the default normal (1, 0, 0),
             // so the length rule alone decides.
             c.common.localAxes[0] = {0.0f, 0.0f, inside};
         },
         true, kRowFrameEdge},
        {"AxisSquaredLengthOutsideTolerance",
         [outside](JointRowContext& c) {
             c.common.localAxes[0] = {0.0f, 0.0f, outside};
         },
         false},
        {"SecondAxisSquaredLengthOutsideTolerance",
         [outside](JointRowContext& c) {
             // The same excess on the second actor's axis, which shows that the check does not
             // stop at the first frame.
             c.common.localAxes[1] = {0.0f, 0.0f, outside};
         },
         false},
        {"NormalSquaredLengthInsideTolerance",
         [inside](JointRowContext& c) {
             // Stretched along x, the normal stays perpendicular to the default axis, so again the
             // length alone is tested.
             c.common.localNormals[1] = {inside, 0.0f, 0.0f};
         },
         true, kRowFrameEdge},
        {"NormalSquaredLengthOutsideTolerance",
         [outside](JointRowContext& c) {
             c.common.localNormals[1] = {outside, 0.0f, 0.0f};
         },
         false},
        {"NormalTiltedInsideTolerance",
         [tilted, tiltInside](JointRowContext& c) { c.common.localNormals[0] = tilted(tiltInside); }, true,
         kRowFrameEdge},
        {"NormalTiltedOutsideTolerance",
         [tilted, tiltOutside](JointRowContext& c) { c.common.localNormals[0] = tilted(tiltOutside); },
         false},
        {"AxisNan", [](JointRowContext& c) { c.common.localAxes[1].z = kRowNan; }, false},
        {"TurnedFrame",
         [](JointRowContext& c) {
             // An exact frame away from the defaults: both vectors have length 1 (0.36 + 0.64),
             // and their dot product is 0.6 * 0.8 - 0.8 * 0.6 = 0. Normal and axis have to change
             // together, or they would not be perpendicular.
             c.common.localNormals[0] = {0.0f, 0.6f, 0.8f};
             c.common.localAxes[0] = {0.0f, 0.8f, -0.6f};
             // The anchors differ in every component, so a mix-up of the two actors or of two
             // components shows when the joint is saved.
             c.common.localAnchors[0] = {1.0f, -2.0f, 3.5f};
             c.common.localAnchors[1] = {-0.25f, 0.5f, 8.0f};
         },
         true},
        {"BreakForceTiny", [](JointRowContext& c) { c.common.maxForce = 1.0e-30f; }, true},
        {"BreakForceZero", [](JointRowContext& c) { c.common.maxForce = 0.0f; }, false},
        {"BreakForceNan", [](JointRowContext& c) { c.common.maxForce = kRowNan; }, false},
        {"BreakTorqueZero", [](JointRowContext& c) { c.common.maxTorque = 0.0f; }, false},
        {"BreakTorqueNan", [](JointRowContext& c) { c.common.maxTorque = kRowNan; }, false},
        {"SolverFactorLeast", [](JointRowContext& c) { c.common.solverFactor = kJointSolverFactorMin; },
         true},
        {"SolverFactorBelowLeast",
         [](JointRowContext& c) { c.common.solverFactor = jointRowBelow(kJointSolverFactorMin); }, false},
        {"SolverFactorGreatest", [](JointRowContext& c) { c.common.solverFactor = kJointSolverFactorMax; },
         true},
        {"SolverFactorAboveGreatest",
         [](JointRowContext& c) { c.common.solverFactor = jointRowAbove(kJointSolverFactorMax); }, false},
        {"SolverFactorNan", [](JointRowContext& c) { c.common.solverFactor = kRowNan; }, false},
        {"SolverModeOne", [](JointRowContext& c) { c.common.solverModeFlag = 1; }, true},
        {"SolverModeTwo", [](JointRowContext& c) { c.common.solverModeFlag = 2; }, false},
        {"SolverModeAllBits", [](JointRowContext& c) { c.common.solverModeFlag = 0xFFFFFFFFu; }, false},
        {"CollisionFlagAndUserData",
         [](JointRowContext& c) {
             // The core's default bit is kept beside the collision bit, and both have to come back
             // from writeDescriptor.
             c.common.jointFlags = kJointFlagCollision | kJointFlagCoreDefault;
             // Any non-null address serves here: the tests compare the pointer and never follow
             // it.
             c.common.userData = &c;
         },
         true},
    };
}

// Rules of the hinge's own fields. Only two rows set hingeFlags, so the refused ones show that
// limits, motor and spring are checked even when the row has not switched them on.
std::vector<JointRow> jointHingeRows() {
    using R = JointRowContext;
    return {
        {"CorrectionDistanceZero", JointRowKind::Hinge, [](R& c) { c.hinge->correctionDistance = 0.0f; },
         true},
        {"CorrectionDistanceNegative", JointRowKind::Hinge, [](R& c) { c.hinge->correctionDistance = -1.0f; },
         false},
        {"CorrectionDistanceNan", JointRowKind::Hinge, [](R& c) { c.hinge->correctionDistance = kRowNan; },
         false},
        {"CorrectionAngleLeast", JointRowKind::Hinge,
         [](R& c) { c.hinge->correctionAngle = kHingeCorrectionAngleMin; }, true},
        {"CorrectionAngleBelowLeast", JointRowKind::Hinge,
         [](R& c) { c.hinge->correctionAngle = jointRowBelow(kHingeCorrectionAngleMin); }, false},
        {"LowCoefficient1Zero", JointRowKind::Hinge, [](R& c) { c.hinge->limits.low.coefficient1 = 0.0f; },
         true},
        {"LowCoefficient1Negative", JointRowKind::Hinge,
         [](R& c) { c.hinge->limits.low.coefficient1 = jointRowBelow(0.0f); }, false},
        {"LowCoefficient2One", JointRowKind::Hinge, [](R& c) { c.hinge->limits.low.coefficient2 = 1.0f; },
         true},
        {"LowCoefficient2OneAndAHalf", JointRowKind::Hinge,
         [](R& c) { c.hinge->limits.low.coefficient2 = 1.5f; }, false},
        {"HighCoefficient1AboveOne", JointRowKind::Hinge,
         [](R& c) { c.hinge->limits.high.coefficient1 = jointRowAbove(1.0f); }, false},
        {"HighCoefficient1One", JointRowKind::Hinge, [](R& c) { c.hinge->limits.high.coefficient1 = 1.0f; },
         true},
        {"HighCoefficient2Nan", JointRowKind::Hinge,
         [](R& c) { c.hinge->limits.high.coefficient2 = kRowNan; }, false},
        {"HighEqualsLow", JointRowKind::Hinge,
         [](R& c) {
             // Equal limits are accepted, so the range may shrink to a single angle; the next row
             // puts high one float below low and is refused.
             c.hinge->limits.low.value = 0.75f;
             c.hinge->limits.high.value = 0.75f;
         },
         true},
        {"HighBelowLow", JointRowKind::Hinge,
         [](R& c) {
             c.hinge->limits.low.value = 0.75f;
             c.hinge->limits.high.value = jointRowBelow(0.75f);
         },
         false},
        {"HighNan", JointRowKind::Hinge, [](R& c) { c.hinge->limits.high.value = kRowNan; }, false},
        {"MotorForceZero", JointRowKind::Hinge,
         [](R& c) {
             // Zero is the least motor force allowed, tried here with the motor switched on; the
             // next row takes the float just below it.
             c.hinge->motor = {2.5f, 0.0f, 1};
             c.hinge->hingeFlags = kHingeFlagMotor;
         },
         true},
        {"MotorForceNegative", JointRowKind::Hinge,
         [](R& c) { c.hinge->motor.maxForce = jointRowBelow(0.0f); }, false},
        {"SpringStiffnessNegative", JointRowKind::Hinge, [](R& c) { c.hinge->spring.stiffness = -0.5f; },
         false},
        {"SpringDampingNegative", JointRowKind::Hinge,
         [](R& c) { c.hinge->spring.damping = jointRowBelow(0.0f); }, false},
        {"SpringAndLimitsOn", JointRowKind::Hinge,
         [](R& c) {
             // The values differ within each structure, so two fields swapped on the way through
             // the joint fail the bitwise comparison.
             c.hinge->spring = {3.0f, 0.5f, -0.25f};
             c.hinge->limits = {{-1.0f, 0.25f, 0.5f}, {1.25f, 0.75f, 0.0f}};
             c.hinge->hingeFlags = kHingeFlagLimits | kHingeFlagSpring;
             c.hinge->correctionMode = 1;
         },
         true},
    };
}

// Rules of the six-axis joint's own fields. Several depend on a motion or a flag, so most rows
// first set the motion to limited to bring the limit under its check, and then move one value to
// or past its bound.
std::vector<JointRow> jointSixAxisRows() {
    using R = JointRowContext;
    const JointRowKind k = JointRowKind::SixAxis;
    return {
        {"OrientationDriveWithTwistLocked", k,
         [](R& c) {
             // The orientation drive needs all three angular axes unlocked. This row and the next
             // two lock one axis each, so leaving any one of them out of the check fails a row.
             c.sixAxis->sixAxisFlags = kSixAxisFlagOrientationDrive;
             c.sixAxis->twistMotion = kAxisLocked;
         },
         false},
        {"OrientationDriveWithSwingALocked", k,
         [](R& c) {
             c.sixAxis->sixAxisFlags = kSixAxisFlagOrientationDrive;
             c.sixAxis->swingMotionA = kAxisLocked;
         },
         false},
        {"OrientationDriveWithSwingBLocked", k,
         [](R& c) {
             c.sixAxis->sixAxisFlags = kSixAxisFlagOrientationDrive;
             c.sixAxis->swingMotionB = kAxisLocked;
         },
         false},
        {"OrientationDriveWithAngularAxesLimitedOrFree", k,
         [](R& c) {
             // The accepted counterpart of the three rows above: both swings are limited and the
             // twist keeps its default free motion, so limited and free axes both go with the
             // drive.
             c.sixAxis->sixAxisFlags = kSixAxisFlagOrientationDrive;
             c.sixAxis->swingMotionA = kAxisLimited;
             c.sixAxis->swingMotionB = kAxisLimited;
             c.sixAxis->swingLimitA.value = 0.5f;
             c.sixAxis->swingLimitB.value = 0.25f;
             c.sixAxis->driveOrientation = {1, 10.0f, 2.0f, 50.0f};
         },
         true},
        {"SwingALimitZero", k,
         [](R& c) {
             // Zero is the least swing limit allowed; the next row goes below it and is refused.
             c.sixAxis->swingMotionA = kAxisLimited;
             c.sixAxis->swingLimitA.value = 0.0f;
         },
         true},
        {"SwingALimitNegative", k,
         [](R& c) {
             c.sixAxis->swingMotionA = kAxisLimited;
             c.sixAxis->swingLimitA.value = -0.1f;
         },
         false},
        {"SwingALimitGreatest", k,
         [](R& c) {
             c.sixAxis->swingMotionA = kAxisLimited;
             // Swing B is locked so that the general maximum, kSwingLimitMax, decides. With B left
             // at its default the bound is kSingleSwingLimitMax, which has rows of its own further
             // down.
             c.sixAxis->swingMotionB = kAxisLocked;
             c.sixAxis->swingLimitA.value = kSwingLimitMax;
         },
         true},
        {"SwingALimitAboveGreatest", k,
         [](R& c) {
             c.sixAxis->swingMotionA = kAxisLimited;
             c.sixAxis->swingMotionB = kAxisLocked;
             // One float above the value the previous row accepts, so the pair of rows pins the
             // bound exactly.
             c.sixAxis->swingLimitA.value = jointRowAbove(kSwingLimitMax);
         },
         false},
        {"SwingALimitNan", k,
         [](R& c) {
             // Refused here because the swing is limited. The row SwingALimitNanWhileFree stores
             // the same value without limiting the swing and is accepted, so an unused limit is
             // not checked.
             c.sixAxis->swingMotionA = kAxisLimited;
             c.sixAxis->swingMotionB = kAxisLocked;
             c.sixAxis->swingLimitA.value = kRowNan;
         },
         false},
        {"SwingALimitInfinite", k,
         [](R& c) {
             c.sixAxis->swingMotionA = kAxisLimited;
             c.sixAxis->swingMotionB = kAxisLocked;
             // Infinity, unlike NaN, does compare as greater than the maximum, so an ordinary
             // upper bound check is enough to refuse it.
             c.sixAxis->swingLimitA.value = kRowInfinity;
         },
         false},
        {"SwingALimitNanWhileFree", k, [](R& c) { c.sixAxis->swingLimitA.value = kRowNan; }, true},
        {"SwingBLimitNegative", k,
         [](R& c) {
             c.sixAxis->swingMotionB = kAxisLimited;
             // The float just below zero, a tighter test than the -0.1 used for swing A.
             c.sixAxis->swingLimitB.value = jointRowBelow(0.0f);
         },
         false},
        {"SwingBLimitNan", k,
         [](R& c) {
             c.sixAxis->swingMotionB = kAxisLimited;
             // Swing A is limited as well, with its default limit value, which keeps the row away
             // from the case of a single limited swing.
             c.sixAxis->swingMotionA = kAxisLimited;
             c.sixAxis->swingLimitB.value = kRowNan;
         },
         false},
        {"SwingBLimitAboveGreatest", k,
         [](R& c) {
             c.sixAxis->swingMotionB = kAxisLimited;
             c.sixAxis->swingMotionA = kAxisLimited;
             c.sixAxis->swingLimitB.value = jointRowAbove(kSwingLimitMax);
         },
         false},
        {"TwistLowLeast", k,
         [](R& c) {
             c.sixAxis->twistMotion = kAxisLimited;
             // The low twist limit has a least value of its own, kTwistLimitMin, while the high
             // limit is left at its default.
             c.sixAxis->twistLimitLow.value = kTwistLimitMin;
         },
         true},
        {"TwistLowBelowLeast", k,
         [](R& c) {
             c.sixAxis->twistMotion = kAxisLimited;
             c.sixAxis->twistLimitLow.value = jointRowBelow(kTwistLimitMin);
         },
         false},
        {"TwistHighGreatest", k,
         [](R& c) {
             c.sixAxis->twistMotion = kAxisLimited;
             // The high twist limit shares its greatest value with the swings, kSwingLimitMax.
             c.sixAxis->twistLimitHigh.value = kSwingLimitMax;
         },
         true},
        {"TwistHighAboveGreatest", k,
         [](R& c) {
             c.sixAxis->twistMotion = kAxisLimited;
             c.sixAxis->twistLimitHigh.value = jointRowAbove(kSwingLimitMax);
         },
         false},
        {"TwistLowEqualsHigh", k,
         [](R& c) {
             c.sixAxis->twistMotion = kAxisLimited;
             // Both values are 0.5, the boundary of the order rule. The other members differ
             // between low and high, so limits exchanged on the way to the core or back would
             // still be noticed.
             c.sixAxis->twistLimitLow = {0.5f, 0.1f, 2.0f, 0.3f};
             c.sixAxis->twistLimitHigh = {0.5f, 0.2f, 4.0f, 0.6f};
         },
         true},
        {"TwistLowAboveHigh", k,
         [](R& c) {
             c.sixAxis->twistMotion = kAxisLimited;
             c.sixAxis->twistLimitLow.value = 0.5f;
             // Low stays at 0.5 and high drops by one float, the smallest reversal a float can
             // express.
             c.sixAxis->twistLimitHigh.value = jointRowBelow(0.5f);
         },
         false},
        {"TwistLowNan", k,
         [](R& c) {
             c.sixAxis->twistMotion = kAxisLimited;
             // A check of low > high alone does not catch this, since it is false for NaN.
             c.sixAxis->twistLimitLow.value = kRowNan;
         },
         false},
        {"TwistHighNan", k,
         [](R& c) {
             c.sixAxis->twistMotion = kAxisLimited;
             // The same value on the other limit, so that a check which tests only the low one for
             // NaN fails here.
             c.sixAxis->twistLimitHigh.value = kRowNan;
         },
         false},
        {"SingleSwingALimitGreatest", k,
         [](R& c) {
             c.sixAxis->swingMotionA = kAxisLimited;
             // Only swing A is limited and B keeps its default motion, so the bound for a single
             // limited swing applies in place of kSwingLimitMax.
             c.sixAxis->swingLimitA.value = kSingleSwingLimitMax;
         },
         true},
        {"SingleSwingALimitAboveGreatest", k,
         [](R& c) {
             c.sixAxis->swingMotionA = kAxisLimited;
             c.sixAxis->swingLimitA.value = jointRowAbove(kSingleSwingLimitMax);
         },
         false},
        {"SingleSwingBLimitGreatest", k,
         [](R& c) {
             c.sixAxis->swingMotionB = kAxisLimited;
             // The mirror of the swing A rows: the single-swing bound has to hold whichever swing
             // is the limited one.
             c.sixAxis->swingLimitB.value = kSingleSwingLimitMax;
         },
         true},
        {"SingleSwingBLimitAboveGreatest", k,
         [](R& c) {
             c.sixAxis->swingMotionB = kAxisLimited;
             c.sixAxis->swingLimitB.value = jointRowAbove(kSingleSwingLimitMax);
         },
         false},
        {"TwistRequiredWithTwistLocked", k,
         [](R& c) {
             // The flag demands a twist that is not locked; the next row sets the same flag with
             // the default free twist and is accepted.
             c.sixAxis->sixAxisFlags = kSixAxisFlagTwistRequired;
             c.sixAxis->twistMotion = kAxisLocked;
         },
         false},
        {"TwistRequiredWithTwistFree", k, [](R& c) { c.sixAxis->sixAxisFlags = kSixAxisFlagTwistRequired; },
         true},
        {"EveryMotionLocked", k,
         [](R& c) {
             // Locking all six motions is allowed as long as no flag asks for a free one, so the
             // refusals above come from the flags and not from the locks.
             c.sixAxis->linearMotionX = kAxisLocked;
             c.sixAxis->linearMotionY = kAxisLocked;
             c.sixAxis->linearMotionZ = kAxisLocked;
             c.sixAxis->swingMotionA = kAxisLocked;
             c.sixAxis->swingMotionB = kAxisLocked;
             c.sixAxis->twistMotion = kAxisLocked;
         },
         true},
        {"DistinctMotionsLimitsDrivesAndTargets", k,
         [](R& c) {
             // Fills the descriptor with values that differ wherever a mix-up is likely, so a
             // field copied to the wrong place shows up when the joint is saved.
             SixAxisJointDescriptor& d = *c.sixAxis;
             d.linearMotionX = kAxisLocked;
             d.linearMotionY = kAxisLimited;
             d.linearMotionZ = kAxisFree;
             d.swingMotionA = kAxisLimited;
             // A locked swing is fine here because the orientation drive flag is not set.
             d.swingMotionB = kAxisLocked;
             d.twistMotion = kAxisFree;
             d.translationLimit = {2.0f, 0.1f, 0.2f, 0.3f};
             d.swingLimitA = {0.4f, 0.5f, 0.6f, 0.7f};
             // Swing B is locked, so its limit is not in use, yet it still has to come back
             // unchanged.
             d.swingLimitB = {0.8f, 0.9f, 1.0f, 1.1f};
             // The five drives count up from 1 to 15 in their last three members and from 1 to 5
             // in the first, so no two drives share a value in the same place.
             d.driveLinearX = {1, 1.0f, 2.0f, 3.0f};
             d.driveLinearY = {2, 4.0f, 5.0f, 6.0f};
             d.driveLinearZ = {3, 7.0f, 8.0f, 9.0f};
             d.driveSwing = {4, 10.0f, 11.0f, 12.0f};
             d.driveTwist = {5, 13.0f, 14.0f, 15.0f};
             d.driveTargetPosition = {1.0f, 2.0f, 3.0f};
             // A unit quaternion: 0.6 * 0.6 + 0.8 * 0.8 = 1.
             d.driveTargetOrientation = {0.0f, 0.6f, 0.0f, 0.8f};
             d.driveTargetLinearVelocity = {-1.0f, 0.5f, 0.0f};
             d.driveTargetAngularVelocity = {0.0f, -2.0f, 4.0f};
             d.correctionMode = 2;
             d.correctionDistance = 0.75f;
             d.correctionAngle = 0.125f;
             d.auxiliaryFactor = 0.5f;
         },
         true},
    };
}

// Builds the full list for the parameterised tests. Common rows go in twice, once for each kind,
// and the kind's own rows once.
std::vector<JointRow> jointAllRows() {
    std::vector<JointRow> rows;
    for (const JointCommonRow& row : jointCommonRows()) {
        // The prefix keeps the names unique: Defaults becomes HingeDefaults and SixAxisDefaults.
        // The conversion to std::string is needed because the common row holds a plain character
        // pointer.
        rows.push_back({std::string("Hinge") + row.name, JointRowKind::Hinge, row.change, row.valid,
                        row.frameTolerance});
        rows.push_back({std::string("SixAxis") + row.name, JointRowKind::SixAxis, row.change, row.valid,
                        row.frameTolerance});
    }
    // The loop keeps the returned list alive until it ends, so the names can be changed in place
    // before each row is copied.
    for (JointRow& row : jointHingeRows()) {
        row.name = "Hinge" + row.name;
        rows.push_back(row);
    }
    for (JointRow& row : jointSixAxisRows()) {
        row.name = "SixAxis" + row.name;
        rows.push_back(row);
    }
    return rows;
}

// Compares bytes and not values: a NaN equals itself, which the accepted row with a NaN limit
// needs, and 0.0 differs from -0.0. It suits only plain types without padding, since padding bytes
// would be compared too.
template <class T> bool jointSameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void jointExpectDirection(const Vector3& saved, const Vector3& loaded, float tolerance) {
    // The loaded direction may be slightly off unit length in an accepted row, while the saved one
    // comes back normalised. So (0, 0, 1.0004) is compared as (0, 0, 1), on a copy that leaves the
    // descriptor as it was.
    Vector3 unit = loaded;
    unit.normalize();
    EXPECT_NEAR(saved.x, unit.x, tolerance);
    EXPECT_NEAR(saved.y, unit.y, tolerance);
    EXPECT_NEAR(saved.z, unit.z, tolerance);
}

// Checks the fields both kinds share. Anchors and numbers must return bit for bit; only the frame
// directions get a tolerance, because they come back orthonormalised.
void jointExpectCommonSaved(const JointDescriptor& saved, const JointDescriptor& loaded,
                            float frameTolerance) {
    EXPECT_EQ(saved.type, loaded.type);
    EXPECT_EQ(saved.userData, loaded.userData);
    // Compares the two pointers and not the characters, so the joint has to give back the very
    // name pointer it was loaded with.
    EXPECT_EQ(saved.name, loaded.name);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(saved.actors[i], loaded.actors[i]);
        EXPECT_TRUE(jointSameBits(saved.localAnchors[i], loaded.localAnchors[i]));
        jointExpectDirection(saved.localAxes[i], loaded.localAxes[i], frameTolerance);
        jointExpectDirection(saved.localNormals[i], loaded.localNormals[i], frameTolerance);
    }
    EXPECT_TRUE(jointSameBits(saved.maxForce, loaded.maxForce));
    EXPECT_TRUE(jointSameBits(saved.maxTorque, loaded.maxTorque));
    EXPECT_TRUE(jointSameBits(saved.solverFactor, loaded.solverFactor));
    // The saved flag is expected as 0 or 1, whatever non-zero value was loaded.
    EXPECT_EQ(saved.solverModeFlag, loaded.solverModeFlag != 0 ? 1u : 0u);
    EXPECT_EQ(saved.jointFlags, loaded.jointFlags);
}

// Hinge fields get no tolerance: they have to pass through the joint unchanged.
void jointExpectHingeSaved(const HingeJointDescriptor& s, const HingeJointDescriptor& l) {
    EXPECT_TRUE(jointSameBits(s.limits, l.limits));
    EXPECT_TRUE(jointSameBits(s.motor, l.motor));
    EXPECT_TRUE(jointSameBits(s.spring, l.spring));
    EXPECT_TRUE(jointSameBits(s.correctionDistance, l.correctionDistance));
    EXPECT_TRUE(jointSameBits(s.correctionAngle, l.correctionAngle));
    EXPECT_EQ(s.hingeFlags, l.hingeFlags);
    EXPECT_EQ(s.correctionMode, l.correctionMode);
}

void jointExpectSixAxisSaved(const SixAxisJointDescriptor& s, const SixAxisJointDescriptor& l) {
    EXPECT_EQ(s.linearMotionX, l.linearMotionX);
    EXPECT_EQ(s.linearMotionY, l.linearMotionY);
    EXPECT_EQ(s.linearMotionZ, l.linearMotionZ);
    EXPECT_EQ(s.swingMotionA, l.swingMotionA);
    EXPECT_EQ(s.swingMotionB, l.swingMotionB);
    EXPECT_EQ(s.twistMotion, l.twistMotion);
    EXPECT_TRUE(jointSameBits(s.translationLimit, l.translationLimit));
    // Bitwise comparison is necessary here: one accepted row loads a NaN into this limit, and
    // EXPECT_EQ would fail on it even if the joint kept it faithfully.
    EXPECT_TRUE(jointSameBits(s.swingLimitA, l.swingLimitA));
    EXPECT_TRUE(jointSameBits(s.swingLimitB, l.swingLimitB));
    EXPECT_TRUE(jointSameBits(s.twistLimitLow, l.twistLimitLow));
    EXPECT_TRUE(jointSameBits(s.twistLimitHigh, l.twistLimitHigh));
    EXPECT_TRUE(jointSameBits(s.driveLinearX, l.driveLinearX));
    EXPECT_TRUE(jointSameBits(s.driveLinearY, l.driveLinearY));
    EXPECT_TRUE(jointSameBits(s.driveLinearZ, l.driveLinearZ));
    EXPECT_TRUE(jointSameBits(s.driveSwing, l.driveSwing));
    EXPECT_TRUE(jointSameBits(s.driveTwist, l.driveTwist));
    EXPECT_TRUE(jointSameBits(s.driveOrientation, l.driveOrientation));
    EXPECT_TRUE(jointSameBits(s.driveTargetPosition, l.driveTargetPosition));
    EXPECT_TRUE(jointSameBits(s.driveTargetOrientation, l.driveTargetOrientation));
    EXPECT_TRUE(jointSameBits(s.driveTargetLinearVelocity, l.driveTargetLinearVelocity));
    EXPECT_TRUE(jointSameBits(s.driveTargetAngularVelocity, l.driveTargetAngularVelocity));
    EXPECT_EQ(s.correctionMode, l.correctionMode);
    EXPECT_TRUE(jointSameBits(s.correctionDistance, l.correctionDistance));
    EXPECT_TRUE(jointSameBits(s.correctionAngle, l.correctionAngle));
    EXPECT_TRUE(jointSameBits(s.auxiliaryFactor, l.auxiliaryFactor));
    EXPECT_EQ(s.sixAxisFlags, l.sixAxisFlags);
}

// Compares the core's shared record with a copy taken before a refused load. Orientations are
// compared bitwise as well, since a refused descriptor must not even recompute them.
void jointExpectCoreRecordKept(const JointCommonCoreRecord& now, const JointCommonCoreRecord& before) {
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(jointSameBits(now.localOrientations[i], before.localOrientations[i]));
        EXPECT_TRUE(jointSameBits(now.localAnchors[i], before.localAnchors[i]));
        EXPECT_EQ(now.bodies[i], before.bodies[i]);
    }
    EXPECT_TRUE(jointSameBits(now.maxForce, before.maxForce));
    EXPECT_TRUE(jointSameBits(now.maxTorque, before.maxTorque));
    EXPECT_TRUE(jointSameBits(now.solverFactor, before.solverFactor));
    EXPECT_EQ(now.solverModeFlag, before.solverModeFlag);
    EXPECT_EQ(now.jointFlags, before.jointFlags);
}

// Counts only requests with one of the two joint tags, so memory taken for other purposes does not
// disturb the result. It sees what was recorded since the last clearRequests.
size_t jointRowAllocations(const CountingPhysicsAllocator& allocator) {
    size_t count = 0;
    for (const auto& request : allocator.requests()) {
        if (request.tag == kPhysicsTagHingeJoint || request.tag == kPhysicsTagSixAxisJoint) {
            ++count;
        }
    }
    return count;
}

// Runs each row against a fresh environment, two scenes and four actors, since GoogleTest builds a
// new fixture for every test. The row's kind picks the descriptor type, and that choice has to
// agree in the three helpers below.
class JointDescriptorRows : public ::testing::TestWithParam<JointRow> {
protected:
    // The row's descriptor over two dynamic actors of the scene, named and with turned actor poses.
    std::unique_ptr<JointDescriptor> rowDescriptor() {
        const JointRow& row = GetParam();
        std::unique_ptr<JointDescriptor> d;
        // A typed view of the object d owns, kept so that a row can reach the kind's own fields;
        // the view for the other kind stays null.
        HingeJointDescriptor* hinge = nullptr;
        SixAxisJointDescriptor* sixAxis = nullptr;
        if (row.kind == JointRowKind::Hinge) {
            d = std::make_unique<HingeJointDescriptor>();
            hinge = static_cast<HingeJointDescriptor*>(d.get());
        } else {
            d = std::make_unique<SixAxisJointDescriptor>();
            sixAxis = static_cast<SixAxisJointDescriptor*>(d.get());
        }
        d->actors[0] = &first;
        d->actors[1] = &second;
        d->name = "row joint";
        JointRowContext context{*d, hinge, sixAxis, &first, &second, &staticActor, &foreign};
        // Runs last, so a row can override what was set above; SecondActorWorld, for example,
        // clears the second actor again.
        row.change(context);
        return d;
    }
    // Gives a default descriptor of the row's kind. As the target of writeDescriptor it starts
    // without actors, name or user data, so those values can reach it only from the joint.
    std::unique_ptr<JointDescriptor> emptyOfKind() const {
        if (GetParam().kind == JointRowKind::Hinge) {
            return std::make_unique<HingeJointDescriptor>();
        }
        return std::make_unique<SixAxisJointDescriptor>();
    }
    // The casts are unchecked. They hold because both descriptors come from rowDescriptor and
    // emptyOfKind, which choose the type by the same row.
    void expectSaved(const JointDescriptor& saved, const JointDescriptor& loaded) const {
        jointExpectCommonSaved(saved, loaded, GetParam().frameTolerance);
        if (GetParam().kind == JointRowKind::Hinge) {
            jointExpectHingeSaved(static_cast<const HingeJointDescriptor&>(saved),
                                  static_cast<const HingeJointDescriptor&>(loaded));
        } else {
            jointExpectSixAxisSaved(static_cast<const SixAxisJointDescriptor&>(saved),
                                    static_cast<const SixAxisJointDescriptor&>(loaded));
        }
    }

    // Declared first, so it is built before the scenes and actors and destroyed after them.
    ObjectLayerTestEnvironment environment;
    JointDoubleScene scene;
    // Exists only to own the foreign actor; no joint is created in it.
    JointDoubleScene otherScene;
    JointTestActor first{&scene, true};
    JointTestActor second{&scene, true};
    JointTestActor staticActor{&scene, false};
    JointTestActor foreign{&otherScene, true};
};

// Takes the row through creation. A refused row must leave no joint, joint memory or core behind,
// and an accepted one must survive the round trip through writeDescriptor.
TEST_P(JointDescriptorRows, CreateJointRefusesARowWithCodeOneOrSavesItBack) {
    ASSERT_TRUE(environment.ready());
    const std::unique_ptr<JointDescriptor> descriptor = rowDescriptor();
    // Forgets earlier requests, so that the count below covers createJoint alone.
    environment.allocator.clearRequests();
    PhysicsJoint* joint = scene.createJoint(*descriptor);
    if (!GetParam().valid) {
        EXPECT_EQ(joint, nullptr);
        // The whole list is compared, so the refusal must be reported exactly once and with no
        // other code beside it.
        EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
        // Zero requests, and not merely zero live blocks: the descriptor has to be checked before
        // any joint memory is taken.
        EXPECT_EQ(jointRowAllocations(environment.allocator), 0u);
        EXPECT_TRUE(scene.cores.empty());
        EXPECT_TRUE(scene.joints.empty());
        return;
    }
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(environment.takeCodes().empty());
    EXPECT_EQ(joint->userData, descriptor->userData);
    EXPECT_EQ(joint->getType(), descriptor->type);
    const std::unique_ptr<JointDescriptor> saved = emptyOfKind();
    joint->writeDescriptor(*saved);
    expectSaved(*saved, *descriptor);
}

// Loads the row onto a joint that already exists. That joint starts with one actor and the world,
// so an accepted row changes its actors too, and a refused one has something to leave alone.
TEST_P(JointDescriptorRows, ApplyDescriptorRefusesARowWithCodeOneOrSavesItBack) {
    ASSERT_TRUE(environment.ready());
    const std::unique_ptr<JointDescriptor> initial = emptyOfKind();
    initial->actors[0] = &first;
    // Its address marks the joint's user data. The row's descriptor carries another value, null in
    // most rows, so a partly applied descriptor would show.
    int marker = 0;
    initial->userData = &marker;
    PhysicsJoint* joint = scene.createJoint(*initial);
    ASSERT_NE(joint, nullptr);
    RecordingJointCore& core = scene.lastCore();
    // A copy and not a reference, because core.common is the very record that applyDescriptor may
    // change.
    const JointCommonCoreRecord before = core.common;
    const std::unique_ptr<JointDescriptor> descriptor = rowDescriptor();
    // Discards codes reported so far, so that the later checks see only those from
    // applyDescriptor.
    environment.takeCodes();

    joint->applyDescriptor(*descriptor);

    if (!GetParam().valid) {
        EXPECT_EQ(environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
        // A core of one kind receives only its own load call, so the sum serves both kinds: 0
        // after a refusal, 1 after an accepted row.
        EXPECT_EQ(core.count("loadHingeJoint") + core.count("loadSixAxisJoint"), 0u);
        jointExpectCoreRecordKept(core.common, before);
        EXPECT_EQ(joint->userData, &marker);
        PhysicsActor* actors[2] = {nullptr, nullptr};
        joint->getActors(actors[0], actors[1]);
        EXPECT_EQ(actors[0], &first);
        // The row had asked for the second actor in most cases, so null here shows that the joint
        // kept its link to the world.
        EXPECT_EQ(actors[1], nullptr);
        return;
    }
    EXPECT_TRUE(environment.takeCodes().empty());
    // Exactly one load, so the descriptor reaches the core as a whole and not in several steps.
    EXPECT_EQ(core.count("loadHingeJoint") + core.count("loadSixAxisJoint"), 1u);
    EXPECT_EQ(joint->userData, descriptor->userData);
    const std::unique_ptr<JointDescriptor> saved = emptyOfKind();
    joint->writeDescriptor(*saved);
    expectSaved(*saved, *descriptor);
}

// Each row makes one case of both tests above, named after the row, such as
// EveryBoundary/JointDescriptorRows.CreateJointRefusesARowWithCodeOneOrSavesItBack/HingeDefaults.
INSTANTIATE_TEST_SUITE_P(EveryBoundary, JointDescriptorRows, ::testing::ValuesIn(jointAllRows()),
                         [](const ::testing::TestParamInfo<JointRow>& info) { return info.param.name; });

TEST(JointDescriptorDefaults, EachKindStartsFromTheCommonDefaultsAndItsOwn) {
    const HingeJointDescriptor hinge;
    const SixAxisJointDescriptor sixAxis;
    // Both descriptors are walked through base pointers, so the shared defaults are checked once
    // for each kind; the casts give the list a single element type.
    for (const JointDescriptor* d :
         {static_cast<const JointDescriptor*>(&hinge), static_cast<const JointDescriptor*>(&sixAxis)}) {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(d->actors[i], nullptr);
            // The default normal along x and axis along z are unit length and perpendicular, so an
            // untouched frame already meets the frame rules.
            EXPECT_TRUE(jointSameBits(d->localNormals[i], Vector3{1.0f, 0.0f, 0.0f}));
            EXPECT_TRUE(jointSameBits(d->localAxes[i], Vector3{0.0f, 0.0f, 1.0f}));
            EXPECT_TRUE(jointSameBits(d->localAnchors[i], Vector3{0.0f, 0.0f, 0.0f}));
        }
        EXPECT_EQ(d->maxForce, kLargeBound);
        EXPECT_EQ(d->maxTorque, kLargeBound);
        EXPECT_EQ(d->solverFactor, 1.0f);
        EXPECT_EQ(d->solverModeFlag, 0u);
        EXPECT_EQ(d->userData, nullptr);
        EXPECT_EQ(d->name, nullptr);
        EXPECT_EQ(d->jointFlags, kJointFlagCoreDefault);
    }
    EXPECT_EQ(hinge.type, kJointTypeHinge);
    EXPECT_EQ(hinge.limits.low.coefficient2, 1.0f);
    EXPECT_EQ(hinge.limits.high.coefficient2, 1.0f);
    EXPECT_EQ(hinge.motor.targetVelocity, kLargeBound);
    EXPECT_EQ(hinge.correctionDistance, 1.0f);
    EXPECT_EQ(hinge.correctionAngle, kHingeCorrectionAngleDefault);
    EXPECT_EQ(sixAxis.type, kJointTypeSixAxis);
    EXPECT_EQ(sixAxis.twistMotion, kAxisFree);
    EXPECT_EQ(sixAxis.driveOrientation.maxForce, kLargeBound);
    // With w at 1 the target orientation starts from the identity rotation; the next test compares
    // all four components.
    EXPECT_EQ(sixAxis.driveTargetOrientation.w, 1.0f);
    EXPECT_EQ(sixAxis.auxiliaryFactor, 1.0f);
}

// Changes a sample of common and kind-specific fields, resets them, and compares with a new
// descriptor or the known default. The type is checked as well, because the reset must not turn
// the descriptor into another kind.
TEST(JointDescriptorDefaults, SetToDefaultRestoresEveryFieldItOwnsAndKeepsTheType) {
    HingeJointDescriptor hinge;
    hinge.maxForce = 3.0f;
    hinge.solverModeFlag = 1;
    hinge.localAxes[1] = {1.0f, 0.0f, 0.0f};
    hinge.limits.high.value = 2.0f;
    hinge.correctionAngle = 0.5f;
    hinge.setToDefault();
    // Built after the reset as the reference, so these expectations follow the constructor's
    // defaults if they change.
    const HingeJointDescriptor freshHinge;
    EXPECT_EQ(hinge.type, kJointTypeHinge);
    EXPECT_TRUE(jointSameBits(hinge.localAxes[1], freshHinge.localAxes[1]));
    EXPECT_EQ(hinge.maxForce, freshHinge.maxForce);
    EXPECT_EQ(hinge.solverModeFlag, 0u);
    EXPECT_TRUE(jointSameBits(hinge.limits, freshHinge.limits));
    EXPECT_EQ(hinge.correctionAngle, freshHinge.correctionAngle);

    SixAxisJointDescriptor sixAxis;
    sixAxis.twistMotion = kAxisLocked;
    // A half turn about y in x, y, z, w order, which differs from the identity expected after the
    // reset in both y and w.
    sixAxis.driveTargetOrientation = {0.0f, 1.0f, 0.0f, 0.0f};
    sixAxis.auxiliaryFactor = 3.0f;
    sixAxis.sixAxisFlags = kSixAxisFlagTwistRequired;
    // The default flags are not empty, so clearing them shows that the reset puts the core's
    // default bit back and does not merely write zero.
    sixAxis.jointFlags = 0;
    sixAxis.setToDefault();
    EXPECT_EQ(sixAxis.type, kJointTypeSixAxis);
    EXPECT_EQ(sixAxis.twistMotion, kAxisFree);
    EXPECT_TRUE(jointSameBits(sixAxis.driveTargetOrientation, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(sixAxis.auxiliaryFactor, 1.0f);
    EXPECT_EQ(sixAxis.sixAxisFlags, 0u);
    EXPECT_EQ(sixAxis.jointFlags, kJointFlagCoreDefault);
}

} // namespace
} // namespace vireo::physicssdk
