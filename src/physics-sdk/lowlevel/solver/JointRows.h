#pragma once
// The row writers of the low-level joints: the single-axis joint's linear or angular row, the point-
// friction joint's point-contact row, and the linear and angular rows the six-axis joint's build writes
// for its locks and limits. Each appends one generic row to the island's buffer, with the buffer's static
// record in place of a missing body. A time step of 0, below 0 or not finite writes nothing: the rows
// divide by it.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cstdint>

namespace vireo::physicssdk {

class PointFrictionJoint;
class SingleAxisJoint;
class SixAxisJoint;

// A joint row's bias factor is its effective mass times this: the share of a position error a step removes.
inline constexpr float kRowBiasScale = 0.8f;
// The least damping a spring conversion uses, so a spring of no damping and no stiffness stays finite.
inline constexpr float kMinDamping = 1e-6f;
// A single-axis joint's stiffness meaning no spring.
inline constexpr float kNoSpring = 0.0f;
// The share of a completed point-friction row's normal bias impulse that is kept.
inline constexpr float kFrictionBiasScale = 0.8f;

// The six-axis joint's row build:
// A drive towards a negative target velocity runs along -kSixAxisNegativeDriveSign times its axis, one
// towards a non-negative target along minus the axis: the row's target is then the speed's magnitude.
inline constexpr float kSixAxisNegativeDriveSign = -1.0f;
// The bias factor of the drive and gear rows is their effective mass times this; a drive's spring scales
// it further.
inline constexpr float kSixAxisDriveBiasScale = 1.0f;
// Twice a small rotation's quaternion component is its angle.
inline constexpr float kSixAxisAngleFactor = 2.0f;
// Angular limit rows start this far (in the tangent of a quarter, or of half, the angle) before the limit.
inline constexpr float kSixAxisQuarterTanMargin = 0.01f;
inline constexpr float kSixAxisHalfTanMargin = 0.02f;
// A linear limit row is written once the distance minus the limit exceeds this: 1 cm before the limit.
inline constexpr float kSixAxisLinearLimitMargin = -0.01f;
// Relative-rotation components below this are taken as 0 before the angular locks.
inline constexpr float kSixAxisQuaternionEpsilon = 1e-6f;
// Three locked linear axes follow the anchor offset only when its squared length is above this.
inline constexpr float kSixAxisOffsetEpsilon = 1e-10f;
// The gear row's lower impulse bound (its upper one is the largest float).
inline constexpr float kSixAxisGearMinImpulse = -kCoordinateMax;

// What a limited axis's row does at its limit: bounce, and spring (stiffness 0: a hard limit).
struct JointLimitParams {
    float restitution;
    float stiffness;
    float damping;
};

// Whether a step of dt can be turned into rows: finite and above 0.
bool jointRowStepUsable(float dt);

// The single-axis joint's row: a linear row (mode 1) or an angular row (mode 2), softened by its spring.
// Writes nothing for another mode or an unusable dt. Returns 0.
uint32_t writeSingleAxisJointRow(SingleAxisJoint& joint, ConstraintRowBuffer& buffer, float dt);

// The point-friction joint's row (anisotropic: type 3, else type 2). True when either body wants contact
// force reports; then, or when the joint always reports, its feedback sums are zeroed, the row carries the
// feedback and counter grows by the result. Without feedback the row is written and false returned.
bool writePointFrictionJointRow(PointFrictionJoint& joint, ConstraintRowBuffer& buffer, uint32_t& counter);

// One linear row of a six-axis joint along axis (applied to body 0 at arm0 and to body 1 at arm1), with
// bounds [-maxImpulse, maxImpulse] or, one-sided, [0, maxImpulse]; a limit with stiffness is soft and one
// with restitution bounces. The row, or null when nothing was written (an unusable dt).
GenericRow* writeSixAxisLinearRow(SixAxisJoint& joint, ConstraintRowBuffer& buffer, bool oneSided,
                                  const Vector3& arm0, const Vector3& arm1, const Vector3& axis,
                                  float biasVelocity, float maxImpulse, const JointLimitParams* limit,
                                  float dt, uint8_t rowsFollowing);
// The same for one angular row about axis.
GenericRow* writeSixAxisAngularRow(SixAxisJoint& joint, ConstraintRowBuffer& buffer, bool oneSided,
                                   const Vector3& axis, float biasVelocity, float maxImpulse,
                                   const JointLimitParams* limit, float dt, uint8_t rowsFollowing);

// The effective mass 1 / K of a linear row along axis at the two arms (K over the bodies whose flag is
// set), 0 when K is 0; c0, c1 receive arm x axis and i0, i1 each body's inverse inertia times it.
float linearRowEffectiveMass(const SolverBody& body0, const SolverBody& body1, uint8_t bodyFlags,
                             const Vector3& arm0, const Vector3& arm1, const Vector3& axis0,
                             const Vector3& axis1, Vector3& c0, Vector3& c1, Vector3& i0, Vector3& i1);
// The effective mass 1 / K of an angular row about the two axes.
float angularRowEffectiveMass(const SolverBody& body0, const SolverBody& body1, uint8_t bodyFlags,
                              const Vector3& axis0, const Vector3& axis1);

} // namespace vireo::physicssdk
