// Covers the contact handlers' kernels (normal rows, friction rows and compact contact blocks, solve and
// finish), which keep a block's two bodies' velocities in the lanes of registers: over a table of set-ups
// (a static, a dynamic and a moving kinematic second body; tilted patches of turning bodies, whose sums
// round differently in any other order; a gap closing within the step, a penetration pushed out, a push
// already under way; rows capped by their upper bound; friction inside and past its limit; a patch without
// normal impulse, with and without friction impulse to take back; rows completed on their first solve;
// several passes) every body's velocities and bias velocities and every row's impulses and flags end bit
// for bit where a plain row-by-row model of the same formulas, in the same order, ends.

#include "physics-sdk/lowlevel/solver/ConstraintSolver.h"

#include "LowLevelTestLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo::physicssdk {
namespace {

using lowleveltest::LowLevelLayerFixture;

// ---- the plain model: one float at a time, in the formulas' order ----

struct PlainVector {
    // Plain floats, with no register type behind them, so the additions below run one at a time in
    // the order they are written.
    float x, y, z;
};
// Adds x and y first and z last. Float addition is not associative, so regrouping these terms
// could change the last bit of a sum, and the comparison at the end of the test allows no such
// difference.
float plainDot(const PlainVector& a, const PlainVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The caller folds impulse, inverse mass and flag into s beforehand, so each component takes one
// product and one addition. Multiplying the factors in here one after another could round
// differently.
void plainAddScaled(PlainVector& v, const PlainVector& a, float s) {
    v.x += a.x * s;
    v.y += a.y * s;
    v.z += a.z * s;
}
// Used as arm x axis. The order of the operands matters: swapping them flips the sign of the
// angular axis and with it the direction in which a row turns its body.
PlainVector plainCross(const PlainVector& a, const PlainVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The matrix is read row by row: m[0] to m[2] make x, m[3] to m[5] make y, m[6] to m[8] make z.
PlainVector plainTimes(const Matrix3x3& m, const PlainVector& v) {
    const float* r = m.m;
    return {r[0] * v.x + r[1] * v.y + r[2] * v.z, r[3] * v.x + r[4] * v.y + r[5] * v.z,
            r[6] * v.x + r[7] * v.y + r[8] * v.z};
}
// The upper bound is applied first and the lower one last, so the lower bound wins if the two ever
// cross: 5 in the range 0 to 3 gives 3, while a maximum of -1 with a minimum of 0 gives 0.
float plainClamp(float value, float minimum, float maximum) {
    value = value > maximum ? maximum : value;
    return value < minimum ? minimum : value;
}

// The model's copy of one body's velocities.
struct PlainBody {
    // Real velocities and bias velocities are separate states. The normal step's real part and
    // friction change the first two, the push out of a penetration changes the last two, and
    // neither kind is added to the other here.
    PlainVector linear, angular, biasLinear, biasAngular;
};

// A block's bodies as the model sees them: the two records' velocities, the flags and the shares.
struct PlainPair {
    // Points at the test's own PlainBody values, so each row sees what the rows before it left
    // behind. The solve is sequential, and a changed order of rows changes the result.
    PlainBody* b0;
    PlainBody* b1;
    // A flag is 1 for a body that takes impulses and 0 for one that does not. It is kept apart
    // from the inverse mass because the angular part needs it too.
    float flag0, flag1, inverseMass0, inverseMass1;

    // Velocity of body 0 minus that of body 1 along the row; positive means separating when the
    // axis points towards body 0. The flags play no part here: a kinematic body takes no impulse,
    // but its motion still counts, as in the case whose second body moves at x = -1.
    float along(const PlainVector& axis0, const PlainVector& c0, const PlainVector& axis1,
                const PlainVector& c1, bool bias) const {
        const PlainBody& a = *b0;
        const PlainBody& b = *b1;
        return plainDot(axis0, bias ? a.biasLinear : a.linear) +
               plainDot(c0, bias ? a.biasAngular : a.angular) -
               (plainDot(axis1, bias ? b.biasLinear : b.linear) +
                plainDot(c1, bias ? b.biasAngular : b.angular));
    }
    // Body 0 gets the impulse and body 1 its negation. i0 and i1 already hold inverse inertia
    // times angular axis, so the angular part needs only the flag. An impulse of 0.0025 on the
    // first row of the lone box takes its y velocity from -0.16 to -0.1575 and its angular
    // velocity from (0.2, 0, -0.1) to (0.2075, 0, -0.1075).
    void apply(const PlainVector& axis0, const PlainVector& i0, const PlainVector& axis1,
               const PlainVector& i1, float d, bool bias) {
        // The bracket is part of the formula: inverse mass times flag is formed first and then
        // scaled by the impulse, since another grouping may round differently.
        plainAddScaled(bias ? b0->biasLinear : b0->linear, axis0, d * (inverseMass0 * flag0));
        plainAddScaled(bias ? b0->biasAngular : b0->angular, i0, d * flag0);
        plainAddScaled(bias ? b1->biasLinear : b1->linear, axis1, -(d * (inverseMass1 * flag1)));
        plainAddScaled(bias ? b1->biasAngular : b1->angular, i1, -(d * flag1));
    }
};

// One normal row: real part on the velocities, position part on the bias velocities.
float plainStepNormal(PlainPair& p, const PlainVector& axis0, const PlainVector& c0, const PlainVector& i0,
                      const PlainVector& axis1, const PlainVector& c1, const PlainVector& i1,
                      float& accumulated, float& unbiased, float& biasAccumulated, float biasImpulse,
                      float mass, float target, float minimum, float maximum) {
    // The sign of biasImpulse decides where it acts. A positive one, a gap still open, reduces the
    // real impulse; a negative one, a penetration, goes to the bias velocities. First row of the
    // lone box: velocity -0.16 + 0.15 = -0.01 and mass 0.25 give a real impulse of 0.0025, and its
    // bias impulse of -0.003 becomes a push of 0.003.
    const float old = accumulated;
    const float velocity = p.along(axis0, c0, axis1, c1, false);
    // The clamp acts on the accumulated impulse and not on the change, so a later pass can take
    // back part of an earlier one, but never below the minimum. With a velocity of 2, mass 1 and a
    // gap term of 0.1 the sum is -2.1, which ends at 0. In the capped case the first row would
    // reach about 2.5 and is held at 0.9.
    accumulated =
        plainClamp(old + (target - velocity) * mass - std::max(biasImpulse, 0.0f), minimum, maximum);
    // Equal to the accumulated impulse at this point, since the push is kept in biasAccumulated
    // and never enters it.
    unbiased = accumulated;
    if (accumulated - old != 0.0f) {
        p.apply(axis0, i0, axis1, i1, accumulated - old, false);
    }
    // Zero or negative; subtracting it below therefore adds to the push.
    const float push = std::min(biasImpulse, 0.0f);
    const float oldBias = biasAccumulated;
    // Both conditions are needed. A row with no penetration but with an earlier push, such as the
    // third normal row of the two-box case (bias 0, push 0.01), must still be solved, because
    // other rows may have moved the bias velocities and its push may have to shrink.
    if (push == 0.0f && oldBias == 0.0f) {
        return accumulated;
    }
    const float biasVelocity = p.along(axis0, c0, axis1, c1, true);
    // The minimum is a fixed 0, so the push can only separate the bodies, and it shares the row's
    // upper bound with the real impulse.
    biasAccumulated = plainClamp(oldBias - biasVelocity * mass - push, 0.0f, maximum);
    if (biasAccumulated - oldBias != 0.0f) {
        p.apply(axis0, i0, axis1, i1, biasAccumulated - oldBias, true);
    }
    return accumulated;
}

// One friction row; true when it reached its limit.
bool plainStepFriction(PlainPair& p, const PlainVector& axis, const PlainVector& c0, const PlainVector& i0,
                       const PlainVector& c1, const PlainVector& i1, float& accumulated, float mass,
                       float staticLimit, float dynamicLimit) {
    // Aims at zero sliding velocity and then checks the limit. Generic row on the static body: the
    // normal impulse is 0.3, so the limits are 0.2 * 0.3 = 0.06 and 0.1 * 0.3 = 0.03. Sliding at
    // 4.5 with mass 0.4 asks for -1.8, which is past 0.06 and becomes -0.03.
    const float old = accumulated;
    float impulse = old - p.along(axis, c0, axis, c1, false) * mass;
    bool limited = false;
    // Strictly greater: an impulse exactly at the static limit still holds, and a zero impulse
    // under a zero limit does not count as limited. Past the limit the value drops to the dynamic
    // limit, not to the static one.
    if (std::fabs(impulse) > staticLimit) {
        impulse = impulse >= 0.0f ? dynamicLimit : -dynamicLimit;
        limited = true;
    }
    accumulated = impulse;
    // The change may be nonzero even if the new impulse is 0: that is how an impulse from before
    // is taken back once the normal impulse is gone.
    if (impulse - old != 0.0f) {
        p.apply(axis, i0, axis, i1, impulse - old, false);
    }
    return limited;
}

// ---- the set-ups ----

struct KernelBody {
    float inverseMass;
    // Holds the inverse inertia in world space, row by row: it is copied straight into
    // inverseInertiaWorld. Left empty it is all zeros, so the body adds nothing angular to a row's
    // mass.
    float inertia[9];
    float linear[3], angular[3], biasLinear[3], biasAngular[3];
};
// A normal row (axis = normal, bias = bias velocity) or a friction row (axis = tangent); impulses it starts
// from.
struct KernelRow {
    // Arms run from each body to the contact. A normal row gets its cross products while the test
    // fills it; a friction row is handed the arms themselves.
    float axis[3], arm0[3], arm1[3];
    // bias is a velocity, negative for a penetration and positive for a gap; times the row's mass
    // it becomes the bias impulse. The block form has no place here for maxImpulse, so block cases
    // must use kNoBound, or the model would cap a row the handler does not.
    float bias, target, maxImpulse;
    float accumulated, biasAccumulated;
};
// One row of the table. The same description is turned into the handlers' stream and into the
// model's rows, so a new case needs data only and no expected numbers.
struct ContactKernelCase {
    const char* name;
    KernelBody bodies[2]; // body 1 with inverse mass 0 and flag 0 is static or kinematic
    bool secondMoves;     // the row flags say body 1 takes impulses
    int type;             // kRowContactBlock, or kRowContactNormal followed by a kRowContactFriction block
    int normalCount, frictionCount;
    // Fractions of the normal impulse summed over the case's normal rows in the current pass, not
    // of a single row's impulse.
    float staticFriction, dynamicFriction;
    float patchTotal; // the pass's normal impulse before the block (types 1 and 6)
    uint32_t passes;
    // Normal rows first, friction rows directly after them, six at most together; the generic
    // pointer array in the test has the same size.
    KernelRow rows[6];
};

// Finite and just under the largest float, so the clamp can run unconditionally without ever
// cutting a realistic impulse.
constexpr float kNoBound = 3.0e38f;

// clang-format off
const ContactKernelCase kContactKernelCases[] = {
{"LoneBoxOnThePlanePushedOut", {{1, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.1f, -0.16f, 0}, {0.2f, 0, -0.1f}, {}, {}}, {0, {}, {}, {}, {}, {}}},
 false, kRowContactBlock, 4, 2, 0.5f, 0.4f, 0, 3,
 {{{0, 1, 0}, {-0.5f, -0.5f, -0.5f}, {}, -0.012f, 0, kNoBound, 0, 0},
  {{0, 1, 0}, {0.5f, -0.5f, -0.5f}, {}, -0.012f, 0, kNoBound, 0, 0},
  {{0, 1, 0}, {0.5f, -0.5f, 0.5f}, {}, -0.013f, 0, kNoBound, 0, 0},
  {{0, 1, 0}, {-0.5f, -0.5f, 0.5f}, {}, -0.011f, 0, kNoBound, 0, 0},
  {{1, 0, 0}, {0, -0.5f, 0}, {}, 0, 0, 0, 0, 0},
  {{0, 0, 1}, {0, -0.5f, 0}, {}, 0, 0, 0, 0, 0}}},
{"TwoBoxesClosingAGapWithPushesUnderWay", {{0.5f, {2, 0.3f, -0.2f, 0.3f, 1.5f, 0.1f, -0.2f, 0.1f, 2.5f}, {0, -2, 0.1f}, {0.1f, 0, -0.2f}, {0, 0.01f, 0}, {0.001f, 0, 0}},
                                           {1, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0, 0.5f, 0}, {0, 0.2f, 0}, {0, -0.02f, 0}, {0, 0, 0.003f}}},
 true, kRowContactBlock, 3, 2, 0.6f, 0.5f, 0, 4,
 {{{0, 1, 0}, {0.3f, -0.5f, 0.2f}, {0.3f, 0.5f, 0.1f}, 0.05f, 0, kNoBound, 0.1f, 0},
  {{0, 1, 0}, {-0.3f, -0.5f, -0.2f}, {-0.2f, 0.5f, -0.1f}, -0.2f, 0, kNoBound, 0, 0.02f},
  {{0, 1, 0}, {0.1f, -0.5f, -0.3f}, {0.1f, 0.5f, -0.3f}, 0, 0.3f, kNoBound, 0, 0.01f},
  {{1, 0, 0}, {0, -0.5f, 0}, {0, 0.5f, 0}, 0, 0, 0, 0.05f, 0},
  {{0, 0, 1}, {0, -0.5f, 0}, {0, 0.5f, 0}, 0, 0, 0, -0.02f, 0}}},
{"FrictionPastItsLimitOnAMovingKinematicBody", {{1, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {3, -0.2f, -1}, {0, 0.5f, 0}, {}, {}}, {0, {}, {-1, 0, 0.5f}, {0, 0, 0.2f}, {}, {}}},
 false, kRowContactBlock, 2, 2, 0.3f, 0.2f, 0, 2,
 {{{0, 1, 0}, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, -0.05f, 0, kNoBound, 0, 0},
  {{0, 1, 0}, {0.5f, -0.5f, 0}, {1.5f, 0.5f, 0}, 0.02f, 0, kNoBound, 0, 0},
  {{1, 0, 0}, {0, -0.5f, 0}, {1, 0.5f, 0}, 0, 0, 0, 0, 0},
  {{0, 0, 1}, {0, -0.5f, 0}, {1, 0.5f, 0}, 0, 0, 0, 0, 0}}},
{"SeparatingBoxesLeaveNoNormalImpulseAndTheirFrictionTakesItsImpulseBack", {{1, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.5f, 2, 0}, {}, {}, {}}, {0, {}, {}, {}, {}, {}}},
 false, kRowContactBlock, 1, 2, 0.5f, 0.5f, 0, 1,
 {{{0, 1, 0}, {0, -0.5f, 0}, {}, 0.1f, 0, kNoBound, 0, 0},
  {{1, 0, 0}, {0, -0.5f, 0}, {}, 0, 0, 0, 0.3f, 0},
  {{0, 0, 1}, {0, -0.5f, 0}, {}, 0, 0, 0, 0, 0}}},
{"GenericRowsOfTwoBodiesCappedByTheirUpperBound", {{0.5f, {2, 0.3f, -0.2f, 0.3f, 1.5f, 0.1f, -0.2f, 0.1f, 2.5f}, {0, -5, 0.3f}, {0.1f, 0.2f, -0.2f}, {}, {}},
                                                    {1, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {0.2f, 1, 0}, {0, 0.2f, 0.1f}, {}, {}}},
 true, kRowContactNormal, 2, 2, 0.4f, 0.3f, 0, 3,
 {{{0, 1, 0}, {0.3f, -0.5f, 0.2f}, {0.3f, 0.5f, 0.1f}, -0.3f, 0, 0.9f, 0, 0},
  {{0, 1, 0}, {-0.3f, -0.5f, -0.2f}, {-0.2f, 0.5f, -0.1f}, 0.02f, 0, 0.9f, 0, 0},
  {{1, 0, 0}, {0, -0.5f, 0}, {0, 0.5f, 0}, 0, 0, 0, 0, 0},
  {{0, 0, 1}, {0, -0.5f, 0}, {0, 0.5f, 0}, 0, 0, 0, 0, 0}}},
{"GenericRowsOnAStaticBodyWithFrictionPastItsLimit", {{1, {6, 0, 0, 0, 6, 0, 0, 0, 6}, {4, -0.3f, 0}, {0, 0, 1}, {}, {}}, {0, {}, {}, {}, {}, {}}},
 false, kRowContactNormal, 1, 2, 0.2f, 0.1f, 0, 2,
 {{{0, 1, 0}, {0, -0.5f, 0}, {}, -0.05f, 0, kNoBound, 0, 0},
  {{1, 0, 0}, {0, -0.5f, 0}, {}, 0, 0, 0, 0, 0},
  {{0, 0, 1}, {0, -0.5f, 0}, {}, 0, 0, 0, 0, 0}}},
{"TiltedPatchOfTwoTurningBodies", {{0.7f, {1.3f, 0.21f, -0.17f, 0.21f, 1.9f, 0.33f, -0.17f, 0.33f, 2.7f}, {0.31f, -1.7f, 0.23f}, {0.47f, -0.29f, 0.61f}, {0.013f, 0.007f, -0.003f}, {0.0011f, -0.0023f, 0.0017f}},
                                    {1.3f, {3.1f, -0.4f, 0.27f, -0.4f, 2.3f, 0.19f, 0.27f, 0.19f, 4.1f}, {-0.13f, 0.37f, 0.11f}, {0.19f, 0.43f, -0.37f}, {-0.007f, 0.011f, 0.002f}, {0.0031f, 0.0007f, -0.0013f}}},
 true, kRowContactBlock, 3, 3, 0.7f, 0.45f, 0, 5,
 {{{0.267261f, 0.801784f, 0.534522f}, {0.31f, -0.47f, 0.23f}, {0.29f, 0.53f, -0.17f}, -0.07f, 0, kNoBound, 0.13f, 0.01f},
  {{0.267261f, 0.801784f, 0.534522f}, {-0.37f, -0.41f, -0.19f}, {-0.23f, 0.47f, 0.31f}, 0.03f, 0.11f, kNoBound, 0, 0},
  {{0.267261f, 0.801784f, 0.534522f}, {0.13f, -0.53f, -0.29f}, {0.17f, 0.43f, -0.37f}, -0.11f, 0, kNoBound, 0.07f, 0.02f},
  {{0.963624f, -0.222375f, -0.148250f}, {0.07f, -0.49f, 0.03f}, {0.05f, 0.51f, -0.02f}, 0, 0, 0, 0.021f, 0},
  {{0.0f, -0.554700f, 0.832050f}, {0.07f, -0.49f, 0.03f}, {0.05f, 0.51f, -0.02f}, 0, 0, 0, -0.013f, 0},
  {{0.963624f, -0.222375f, -0.148250f}, {-0.11f, -0.47f, 0.09f}, {-0.13f, 0.53f, 0.07f}, 0, 0, 0, 0, 0}}},
{"TiltedGenericRowsOfTwoTurningBodies", {{0.7f, {1.3f, 0.21f, -0.17f, 0.21f, 1.9f, 0.33f, -0.17f, 0.33f, 2.7f}, {0.31f, -1.7f, 0.23f}, {0.47f, -0.29f, 0.61f}, {0.013f, 0.007f, -0.003f}, {0.0011f, -0.0023f, 0.0017f}},
                                         {1.3f, {3.1f, -0.4f, 0.27f, -0.4f, 2.3f, 0.19f, 0.27f, 0.19f, 4.1f}, {-0.13f, 0.37f, 0.11f}, {0.19f, 0.43f, -0.37f}, {-0.007f, 0.011f, 0.002f}, {0.0031f, 0.0007f, -0.0013f}}},
 true, kRowContactNormal, 2, 2, 0.7f, 0.45f, 0, 4,
 {{{0.267261f, 0.801784f, 0.534522f}, {0.31f, -0.47f, 0.23f}, {0.29f, 0.53f, -0.17f}, -0.07f, 0, 2.5f, 0.13f, 0.01f},
  {{0.267261f, 0.801784f, 0.534522f}, {-0.37f, -0.41f, -0.19f}, {-0.23f, 0.47f, 0.31f}, 0.03f, 0.11f, 2.5f, 0, 0},
  {{0.963624f, -0.222375f, -0.148250f}, {0.07f, -0.49f, 0.03f}, {0.05f, 0.51f, -0.02f}, 0, 0, 0, 0.021f, 0},
  {{0.0f, -0.554700f, 0.832050f}, {0.07f, -0.49f, 0.03f}, {0.05f, 0.51f, -0.02f}, 0, 0, 0, -0.013f, 0}}},
};
// clang-format on

Vector3 kernelVec(const float* v) {
    Vector3 out;
    out.set(v[0], v[1], v[2]);
    return out;
}
PlainVector plainVec(const float* v) {
    return {v[0], v[1], v[2]};
}

// The rows' stream of a case, written as the contact writers write them (friction rows to be completed).
struct KernelStream {
    // A fixed buffer, so the pointers append returns stay valid while more rows are added. All
    // rows of a case have to fit into it.
    alignas(16) uint8_t bytes[4096];
    uint32_t length = 0;

    // Places T directly behind the previous entry, with no gap, because the walk over the stream
    // finds the next entry from the length of the last one. Zeroing means that a field the test
    // does not set reads as 0, such as the limit mark of a friction row.
    template <typename T> T* append() {
        T* at = reinterpret_cast<T*>(bytes + length);
        std::memset(static_cast<void*>(at), 0, sizeof(T));
        length += uint32_t(sizeof(T));
        return at;
    }
};

// The plain model's rows, built from the case as the writers fill them.
struct PlainRow {
    // In a friction row c0 and c1 first hold the arms and become angular axes on completion; until
    // then i0, i1 and mass are still 0.
    PlainVector axis, c0, c1, i0, i1;
    float mass, biasImpulse, target, maximum;
    float accumulated, unbiased, biasAccumulated;
    bool completed, limited;
};

// Inverse of the velocity change along the row per unit of impulse, counting only bodies whose
// flag is 1. First row of the lone box: arm x normal is (0.5, 0, -0.5), times inverse inertia 6 it
// is (3, 0, -3), so the sum is 1 + 3 = 4 and the mass 0.25.
float plainMass(const SolverBody& a, const SolverBody& b, float flag0, float flag1, const PlainVector& axis,
                const PlainVector& c0, const PlainVector& i0, const PlainVector& c1, const PlainVector& i1) {
    const float sum = (plainDot(axis, axis) * a.inverseMass + plainDot(c0, i0)) * flag0 +
                      (plainDot(axis, axis) * b.inverseMass + plainDot(c1, i1)) * flag1;
    // If neither body can move, the sum is 0; a mass of 0 then makes the row ask for no impulse
    // instead of dividing by zero.
    return sum != 0.0f ? 1.0f / sum : 0.0f;
}

class ContactRowKernelTest : public LowLevelLayerFixture {};

// Each case is set up twice from the same numbers: SolverBody records with a byte stream for the
// handlers, PlainBody values with PlainRow entries for the model. Both run the same passes on
// their own state and meet only in the comparisons at the end.
TEST_F(ContactRowKernelTest, ContactBlocksInLanesEndBitForBitWhereThePlainRowByRowModelEnds) {
    for (const ContactKernelCase& c : kContactKernelCases) {
        SCOPED_TRACE(c.name);
        SolverBody records[2];
        // Whatever the table does not describe starts at zero bits, so a case cannot depend on
        // what the stack held before.
        std::memset(static_cast<void*>(records), 0, sizeof(records));
        PlainBody plain[2];
        for (int i = 0; i < 2; ++i) {
            const KernelBody& k = c.bodies[i];
            records[i].inverseMass = k.inverseMass;
            std::memcpy(records[i].inverseInertiaWorld.m, k.inertia, sizeof(k.inertia));
            records[i].linearVelocity = kernelVec(k.linear);
            records[i].angularVelocity = kernelVec(k.angular);
            records[i].biasLinearVelocity = kernelVec(k.biasLinear);
            records[i].biasAngularVelocity = kernelVec(k.biasAngular);
            plain[i] = {plainVec(k.linear), plainVec(k.angular), plainVec(k.biasLinear),
                        plainVec(k.biasAngular)};
        }
        // Shared by the block header and all generic rows. The incomplete flag belongs to friction
        // rows that still hold arms; the flag of body 1 has to agree with flag1 of the model's
        // pair below.
        const uint8_t flags =
            uint8_t(kRowFlagIncomplete | kRowFlagBody0 | (c.secondMoves ? kRowFlagBody1 : 0));
        PlainPair pair{&plain[0],
                       &plain[1],
                       1.0f,
                       c.secondMoves ? 1.0f : 0.0f,
                       records[0].inverseMass,
                       records[1].inverseMass};
        // A body the rows do not act on keeps its bias velocities out of the block.
        const PlainVector zero{0, 0, 0};
        // The cases whose second body takes no impulses list no bias velocities for it so far, so
        // this starts to matter once a new case does.
        if (!c.secondMoves) {
            plain[1].biasLinear = zero;
            plain[1].biasAngular = zero;
        }
        // Only its address is used: one key shared by all rows of the case, and different from the
        // null key each pass starts with.
        int patch = 0;

        // Both forms' rows.
        KernelStream stream;
        std::vector<PlainRow> rows;
        GenericRow* generic[6] = {};
        ContactBlockNormalRow* normals = nullptr;
        ContactBlockFrictionRow* frictions = nullptr;
        if (c.type == kRowContactBlock) {
            auto* header = stream.append<ContactBlockHeader>();
            header->type = kRowContactBlock;
            header->flags = flags;
            header->normalCount = uint8_t(c.normalCount);
            header->frictionCount = uint8_t(c.frictionCount);
            header->body0 = &records[0];
            header->body1 = &records[1];
            header->patchKey = &patch;
            header->staticFriction = c.staticFriction;
            header->dynamicFriction = c.dynamicFriction;
            // Taken before the appends, at the end of the header: the first appended row lands
            // exactly here, so normals[i] reaches the i-th one. The friction pointer below relies
            // on the same order.
            normals = reinterpret_cast<ContactBlockNormalRow*>(stream.bytes + stream.length);
            for (int i = 0; i < c.normalCount; ++i) {
                stream.append<ContactBlockNormalRow>();
            }
            frictions = reinterpret_cast<ContactBlockFrictionRow*>(stream.bytes + stream.length);
            for (int i = 0; i < c.frictionCount; ++i) {
                stream.append<ContactBlockFrictionRow>();
            }
        } else {
            for (int i = 0; i < c.normalCount; ++i) {
                generic[i] = stream.append<GenericRow>();
            }
            for (int i = 0; i < c.frictionCount; ++i) {
                generic[c.normalCount + i] = stream.append<GenericRow>();
            }
        }
        for (int i = 0; i < c.normalCount + c.frictionCount; ++i) {
            const KernelRow& k = c.rows[i];
            PlainRow p{};
            p.axis = plainVec(k.axis);
            p.accumulated = k.accumulated;
            p.biasAccumulated = k.biasAccumulated;
            p.maximum = k.maxImpulse;
            p.target = k.target;
            const bool normal = i < c.normalCount;
            if (normal) {
                // Normal rows are complete from the start, and the handlers' rows are filled from
                // these very values, so a difference at the end comes from solving and not from
                // the set-up.
                p.c0 = plainCross(plainVec(k.arm0), p.axis);
                p.c1 = plainCross(plainVec(k.arm1), p.axis);
                p.i0 = plainTimes(records[0].inverseInertiaWorld, p.c0);
                p.i1 = plainTimes(records[1].inverseInertiaWorld, p.c1);
                p.mass =
                    plainMass(records[0], records[1], pair.flag0, pair.flag1, p.axis, p.c0, p.i0, p.c1, p.i1);
                // For the first row of the lone box -0.012 * 0.25 = -0.003. The product is formed
                // once and reused in each pass.
                p.biasImpulse = k.bias * p.mass;
            } else {
                p.c0 = plainVec(k.arm0); // the arms until the first solve completes the row
                p.c1 = plainVec(k.arm1);
            }
            rows.push_back(p);
            const Vector3 axis = kernelVec(k.axis);
            if (c.type == kRowContactBlock && normal) {
                ContactBlockNormalRow& r = normals[i];
                r.normal = axis;
                r.angularAxis0 = Vector3{p.c0.x, p.c0.y, p.c0.z};
                r.angularAxis1 = Vector3{p.c1.x, p.c1.y, p.c1.z};
                r.inertiaAxis0 = Vector3{p.i0.x, p.i0.y, p.i0.z};
                r.inertiaAxis1 = Vector3{p.i1.x, p.i1.y, p.i1.z};
                r.effectiveMass = p.mass;
                r.biasImpulse = p.biasImpulse;
                r.targetVelocity = k.target;
                r.accumulatedImpulse = k.accumulated;
                r.biasAccumulatedImpulse = k.biasAccumulated;
            } else if (c.type == kRowContactBlock) {
                ContactBlockFrictionRow& r = frictions[i - c.normalCount];
                r.tangent = axis;
                r.angularAxis0 = kernelVec(k.arm0);
                r.angularAxis1 = kernelVec(k.arm1);
                r.accumulatedImpulse = k.accumulated;
            } else {
                GenericRow& r = *generic[i];
                // rowsFollowing counts down within the row's own group, not across the whole case:
                // two normal and two friction rows get 1, 0, 1, 0.
                const int inBlock = normal ? c.normalCount : c.frictionCount;
                const int within = normal ? i : i - c.normalCount;
                r.type = normal ? kRowContactNormal : kRowContactFriction;
                r.rowsFollowing = uint8_t(inBlock - 1 - within);
                r.flags = flags;
                r.body0 = &records[0];
                r.body1 = &records[1];
                r.patchKey = &patch;
                // A generic row has an axis for each body. A contact uses the same one for both,
                // which is why the model passes its single axis twice.
                r.setVector(kRowAxis0, axis);
                r.setVector(kRowAxis1, axis);
                r.setVector(kRowAngularAxis0, Vector3{p.c0.x, p.c0.y, p.c0.z});
                r.setVector(kRowAngularAxis1, Vector3{p.c1.x, p.c1.y, p.c1.z});
                r.word(kRowAccumulatedImpulse) = k.accumulated;
                if (normal) {
                    r.setVector(kRowInertiaAxis0, Vector3{p.i0.x, p.i0.y, p.i0.z});
                    r.setVector(kRowInertiaAxis1, Vector3{p.i1.x, p.i1.y, p.i1.z});
                    r.word(kRowEffectiveMass) = p.mass;
                    // The generic form keeps the bias velocity and its factor as two words, where
                    // the block row stores their product; with the mass as the factor both forms
                    // start from the same bias impulse.
                    r.word(kRowBiasVelocity) = k.bias;
                    r.word(kRowBiasFactor) = p.mass;
                    r.word(kRowTargetVelocity) = k.target;
                    r.word(kRowMaxImpulse) = k.maxImpulse;
                    r.word(kRowContactBiasImpulse) = k.biasAccumulated;
                    // The model reads the bias impulse as the row-per-point form makes it.
                    rows.back().biasImpulse = k.bias * p.mass;
                } else {
                    // In a friction row these two words carry the friction coefficients; the first
                    // of them holds the mass in a normal row. Which meaning applies follows from
                    // the row's type.
                    r.word(kRowBiasFactor) = c.staticFriction;
                    r.word(kRowSoftness) = c.dynamicFriction;
                }
            }
        }

        // The handlers, pass by pass (the last with lastPass set), then the finish.
        const auto runHandlers = [&](const ConstraintRowHandler* handlers, SolverPassContext& context) {
            // The first byte of each entry is its type and picks the handler, which returns the
            // number of bytes it consumed. A block's handler must account for all its rows, or the
            // next offset would not land on a type byte.
            uint32_t offset = 0;
            while (offset < stream.length) {
                offset += handlers[stream.bytes[offset]](stream.bytes + offset, context);
            }
        };
        // The model, in the handlers' order.
        const auto runModel = [&](bool finishing) {
            // Starts from zero in each pass and is complete before the first friction row, whose
            // limits are made from it. Normal rows must therefore run first.
            float total = 0.0f;
            // The finish drops what is left of the penetration push, so -0.003 becomes 0, but
            // keeps a gap's positive term. The rows are changed for good, so this has to be the
            // model's last run.
            if (finishing) {
                for (int i = 0; i < c.normalCount; ++i) {
                    rows[size_t(i)].biasImpulse = std::max(rows[size_t(i)].biasImpulse, 0.0f);
                }
            }
            for (int i = 0; i < c.normalCount; ++i) {
                PlainRow& r = rows[size_t(i)];
                total +=
                    plainStepNormal(pair, r.axis, r.c0, r.i0, r.axis, r.c1, r.i1, r.accumulated, r.unbiased,
                                    r.biasAccumulated, r.biasImpulse, r.mass, r.target, 0.0f, r.maximum);
            }
            for (int i = c.normalCount; i < c.normalCount + c.frictionCount; ++i) {
                PlainRow& r = rows[size_t(i)];
                // Without normal impulse a row still has work if it carries an impulse. In the
                // separating case the first friction row starts at 0.3 and is brought to 0, while
                // the second starts at 0 and is skipped, without even being completed.
                if (total == 0.0f && r.accumulated == 0.0f) {
                    continue;
                }
                // Must happen just once, as the cross products overwrite the arms they are made
                // from. Arm (0, -0.5, 0) with tangent (1, 0, 0) gives (0, 0, 0.5); with inverse
                // inertia 6 and inverse mass 1 against a static body the mass is 1 / (1 + 1.5) =
                // 0.4.
                if (!r.completed) {
                    r.completed = true;
                    r.c0 = plainCross(r.c0, r.axis);
                    r.c1 = plainCross(r.c1, r.axis);
                    r.i0 = plainTimes(records[0].inverseInertiaWorld, r.c0);
                    r.i1 = plainTimes(records[1].inverseInertiaWorld, r.c1);
                    r.mass = plainMass(records[0], records[1], pair.flag0, pair.flag1, r.axis, r.c0, r.i0,
                                       r.c1, r.i1);
                }
                if (plainStepFriction(pair, r.axis, r.c0, r.i0, r.c1, r.i1, r.accumulated, r.mass,
                                      total * c.staticFriction, total * c.dynamicFriction)) {
                    // Never cleared again: a row that hit its limit in one pass and held in the
                    // next still counts as limited, and the handlers' flag is expected to behave
                    // alike.
                    r.limited = true;
                }
            }
        };
        SolverPassContext context{nullptr, 0.0f, 0.0f, 1, c.passes, 0, nullptr};
        // Counts from 1 so that the last pass is the one equal to the case's number of passes; in
        // a case of one pass the first is also the last.
        for (uint32_t pass = 1; pass <= c.passes; ++pass) {
            // Keeps a pass from beginning on the patch the previous one ended with, as the model
            // does by starting its total at zero.
            context.patchKey = nullptr;
            context.lastPass = pass == c.passes ? 1 : 0;
            runHandlers(kConstraintSolveHandlers, context);
            runModel(false);
        }
        context.patchKey = nullptr;
        runHandlers(kConstraintFinishHandlers, context);
        runModel(true);

        // Bit for bit: velocities, bias velocities, impulses, the limit flags.
        const auto expectSame = [](float actual, float expected, const char* what) {
            // Comparing the bits is stricter than comparing the floats: 0.0 and -0.0 count as
            // different here.
            uint32_t a = 0, e = 0;
            std::memcpy(&a, &actual, 4);
            std::memcpy(&e, &expected, 4);
            EXPECT_EQ(a, e) << what << ": " << actual << " against the model's " << expected;
        };
        const auto expectSameVector = [&](const Vector3& actual, const PlainVector& expected,
                                          const char* what) {
            expectSame(actual.x, expected.x, what);
            expectSame(actual.y, expected.y, what);
            expectSame(actual.z, expected.z, what);
        };
        // Body 1 is compared even if it takes no impulses: its velocities must then come out as
        // they went in.
        for (int i = 0; i < 2; ++i) {
            expectSameVector(records[i].linearVelocity, plain[i].linear, "linear velocity");
            expectSameVector(records[i].angularVelocity, plain[i].angular, "angular velocity");
        }
        expectSameVector(records[0].biasLinearVelocity, plain[0].biasLinear, "bias linear velocity");
        expectSameVector(records[0].biasAngularVelocity, plain[0].biasAngular, "bias angular velocity");
        // For a body without impulses the model's bias velocities were zeroed above and the
        // record's were not, so comparing them would say nothing about the kernel.
        if (c.secondMoves) {
            expectSameVector(records[1].biasLinearVelocity, plain[1].biasLinear, "bias linear velocity 1");
            expectSameVector(records[1].biasAngularVelocity, plain[1].biasAngular, "bias angular velocity 1");
        }
        for (int i = 0; i < c.normalCount + c.frictionCount; ++i) {
            const PlainRow& p = rows[size_t(i)];
            const bool normal = i < c.normalCount;
            if (c.type == kRowContactBlock && normal) {
                expectSame(normals[i].accumulatedImpulse, p.accumulated, "block normal impulse");
                expectSame(normals[i].unbiasedImpulse, p.unbiased, "block unbiased impulse");
                expectSame(normals[i].biasAccumulatedImpulse, p.biasAccumulated, "block push impulse");
            } else if (c.type == kRowContactBlock) {
                const ContactBlockFrictionRow& r = frictions[i - c.normalCount];
                expectSame(r.accumulatedImpulse, p.accumulated, "block friction impulse");
                // The two forms report the limit in different places: a block row in a field of
                // its own, a generic row as a bit among its flags.
                EXPECT_EQ(r.limitReached != 0, p.limited) << "block friction row " << i;
            } else if (normal) {
                expectSame(generic[i]->word(kRowAccumulatedImpulse), p.accumulated, "normal impulse");
                expectSame(generic[i]->word(kRowUnbiasedImpulse), p.unbiased, "unbiased impulse");
                expectSame(generic[i]->word(kRowContactBiasImpulse), p.biasAccumulated, "push impulse");
            } else {
                expectSame(generic[i]->word(kRowAccumulatedImpulse), p.accumulated, "friction impulse");
                EXPECT_EQ((generic[i]->flags & kRowFlagFrictionLimit) != 0, p.limited)
                    << "friction row " << i;
            }
        }
    }
}

} // namespace
} // namespace vireo::physicssdk
