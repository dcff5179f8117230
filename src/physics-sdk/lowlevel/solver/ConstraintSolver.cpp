// The row solver: the pass driver, every row type's solve and finish handler, the lazy friction
// completions, the contact force report list and the index permutation.
//
// Sections: vector helpers, block velocities, contact normal rows, contact friction rows, joint rows,
// point friction rows, compact contact blocks, finish handlers, handler tables and driver, reports and
// permutation.

#include "physics-sdk/lowlevel/solver/ConstraintSolver.h"

#include "core/log/Assert.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/solver/ConstraintRowTools.h"
#include "physics-sdk/lowlevel/solver/ContactStartingImpulses.h"
#include "physics-sdk/lowlevel/solver/JointRows.h"
#include "physics-sdk/lowlevel/solver/PointLockTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include <emmintrin.h>

namespace vireo::physicssdk {
namespace {

// ---- vector helpers ----

inline Vector3 solverVec(float x, float y, float z) {
    Vector3 v;
    v.set(x, y, z);
    return v;
}
inline Vector3 solverAdd(const Vector3& a, const Vector3& b) {
    return solverVec(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3 solverSub(const Vector3& a, const Vector3& b) {
    return solverVec(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3 solverScale(const Vector3& a, float s) {
    return solverVec(a.x * s, a.y * s, a.z * s);
}
inline Vector3 solverCross(const Vector3& a, const Vector3& b) {
    Vector3 c;
    a.crossInto(c, b);
    return c;
}
inline Vector3 solverTransform(const Matrix3x3& m, const Vector3& v) {
    Vector3 out;
    m.transformInto(v, out);
    return out;
}
// a += b x s
inline void solverAddScaled(Vector3& a, const Vector3& b, float s) {
    a.x += b.x * s;
    a.y += b.y * s;
    a.z += b.z * s;
}
inline float solverFlag(uint8_t flags, uint8_t bit) {
    return (flags & bit) != 0 ? 1.0f : 0.0f;
}
// Clamps to maximum from above, then to minimum from below (so a crossed pair yields the minimum).
inline float solverClamp(float value, float minimum, float maximum) {
    value = value > maximum ? maximum : value;
    return value < minimum ? minimum : value;
}
inline GenericRow* solverRows(uint8_t* block) {
    return reinterpret_cast<GenericRow*>(block);
}
inline uint32_t solverGenericRowCount(const uint8_t* block) {
    return uint32_t(reinterpret_cast<const GenericRow*>(block)->rowsFollowing) + 1;
}
inline uint32_t solverGenericBlockBytes(const uint8_t* block) {
    return solverGenericRowCount(block) * uint32_t(sizeof(GenericRow));
}

// 1 / (sum0 x flag0 + sum1 x flag1), or 0 when that is 0.
inline float solverEffectiveMass(float sum0, float flag0, float sum1, float flag1) {
    const float denominator = sum0 * flag0 + sum1 * flag1;
    return denominator != 0.0f ? 1.0f / denominator : 0.0f;
}

// ---- vectors in lanes ----

// A vector in the low three lanes of an SSE register. Lane by lane the packed multiplies and adds round as
// the scalar ones do, and a dot product sums its products in the scalar order, (x + y) + z, so a block
// solved in lanes ends bit for bit where the row-by-row solve does. The fourth lane is never summed: a row's
// vector carries the word that follows it there, and a body's velocity a few products of those words while
// a block runs.
inline __m128 solverRowLanes(const GenericRow& row, int n) {
    return _mm_loadu_ps(&row.words[n - 4]);
}
// The dot product in lane 0.
inline __m128 solverLaneDot(__m128 a, __m128 b) {
    const __m128 p = _mm_mul_ps(a, b);
    return _mm_add_ss(_mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))), _mm_movehl_ps(p, p));
}
// v + a x s, lane by lane.
inline __m128 solverLaneAddScaled(__m128 v, __m128 a, float s) {
    return _mm_add_ps(v, _mm_mul_ps(a, _mm_set1_ps(s)));
}

// A body's linear and angular velocity are each followed by a spare word, so four lanes load and store
// them whole; the fourth lane is cleared both ways, so the spare word stays 0. Its bias velocities have no
// spare word: they load masked and store three lanes.
inline __m128 solverFirstThreeLanes(__m128 lanes) {
    return _mm_and_ps(lanes, _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)));
}
inline __m128 solverBodyLanes(const Vector3& velocity) {
    return solverFirstThreeLanes(_mm_loadu_ps(&velocity.x));
}
inline void solverStoreBodyLanes(Vector3& velocity, __m128 lanes) {
    _mm_storeu_ps(&velocity.x, solverFirstThreeLanes(lanes));
}
inline void solverStoreThreeLanes(Vector3& to, __m128 lanes) {
    _mm_storel_pi(reinterpret_cast<__m64*>(&to.x), lanes);
    _mm_store_ss(&to.z, _mm_movehl_ps(lanes, lanes));
}
// A row's vector with the fourth lane cleared: the word after it there may hold anything (an impulse, the
// friction row's flags as a tiny float), and a cleared lane keeps the velocities' fourth lane 0 through a
// block, so no product in it can be slow or overflow. The vector must be followed by a word of its record.
inline __m128 solverVectorLanes(const Vector3& v) {
    return solverFirstThreeLanes(_mm_loadu_ps(&v.x));
}
inline __m128 solverRowVectorLanes(const GenericRow& row, int n) {
    return solverFirstThreeLanes(solverRowLanes(row, n));
}
static_assert(offsetof(SolverBody, linearSpare) == offsetof(SolverBody, linearVelocity) + 12 &&
                  offsetof(SolverBody, angularSpare) == offsetof(SolverBody, angularVelocity) + 12,
              "four lanes of a body's velocity end on its spare word");

// ---- block velocities ----

// The two bodies' velocities of one contact block, in lanes for the whole block and stored once at its end,
// with the factors its rows' impulses reach them by. The bias velocities are those of the bodies the block
// acts on (zero for the others). A body the block does not act on still takes each impulse times a zero
// factor, as the row-by-row form does, so that nothing in the hot loop branches on the flags. The flags are
// 0 or 1 and a product's rounding does not depend on the signs, so delta x (flag x inverse mass) and
// delta x -(flag x inverse mass) are bit for bit delta x inverse mass x flag and -(delta x ...).
struct SolverBlockVelocities {
    SolverBody* body0;
    SolverBody* body1;
    float flag0, flag1;
    float linearShare0, negatedLinearShare1, negatedFlag1;
    __m128 linear0, angular0, linear1, angular1;
    __m128 biasLinear0, biasAngular0, biasLinear1, biasAngular1;

    void load(SolverBody* a, SolverBody* b, uint8_t flags) {
        body0 = a;
        body1 = b;
        flag0 = solverFlag(flags, kRowFlagBody0);
        flag1 = solverFlag(flags, kRowFlagBody1);
        linearShare0 = a->inverseMass * flag0;
        negatedLinearShare1 = -(b->inverseMass * flag1);
        negatedFlag1 = -flag1;
        linear0 = solverBodyLanes(a->linearVelocity);
        angular0 = solverBodyLanes(a->angularVelocity);
        linear1 = solverBodyLanes(b->linearVelocity);
        angular1 = solverBodyLanes(b->angularVelocity);
        const __m128 zero = _mm_setzero_ps();
        biasLinear0 = flag0 != 0.0f ? solverVectorLanes(a->biasLinearVelocity) : zero;
        biasAngular0 = flag0 != 0.0f ? solverVectorLanes(a->biasAngularVelocity) : zero;
        biasLinear1 = flag1 != 0.0f ? solverVectorLanes(b->biasLinearVelocity) : zero;
        biasAngular1 = flag1 != 0.0f ? solverVectorLanes(b->biasAngularVelocity) : zero;
    }
    void store() const {
        solverStoreBodyLanes(body0->linearVelocity, linear0);
        solverStoreBodyLanes(body0->angularVelocity, angular0);
        solverStoreBodyLanes(body1->linearVelocity, linear1);
        solverStoreBodyLanes(body1->angularVelocity, angular1);
        if (flag0 != 0.0f) {
            solverStoreThreeLanes(body0->biasLinearVelocity, biasLinear0);
            solverStoreThreeLanes(body0->biasAngularVelocity, biasAngular0);
        }
        if (flag1 != 0.0f) {
            solverStoreThreeLanes(body1->biasLinearVelocity, biasLinear1);
            solverStoreThreeLanes(body1->biasAngularVelocity, biasAngular1);
        }
    }

    // axis0 . linear0 + angularAxis0 . angular0 - (axis1 . linear1 + angularAxis1 . angular1), in that order.
    static float along(__m128 axis0, __m128 angularAxis0, __m128 axis1, __m128 angularAxis1, __m128 l0,
                       __m128 a0, __m128 l1, __m128 a1) {
        const __m128 along0 = _mm_add_ss(solverLaneDot(axis0, l0), solverLaneDot(angularAxis0, a0));
        const __m128 along1 = _mm_add_ss(solverLaneDot(axis1, l1), solverLaneDot(angularAxis1, a1));
        return _mm_cvtss_f32(_mm_sub_ss(along0, along1));
    }
    float velocityAlong(__m128 axis0, __m128 angularAxis0, __m128 axis1, __m128 angularAxis1) const {
        return along(axis0, angularAxis0, axis1, angularAxis1, linear0, angular0, linear1, angular1);
    }
    float biasVelocityAlong(__m128 axis0, __m128 angularAxis0, __m128 axis1, __m128 angularAxis1) const {
        return along(axis0, angularAxis0, axis1, angularAxis1, biasLinear0, biasAngular0, biasLinear1,
                     biasAngular1);
    }
    void apply(__m128 axis0, __m128 inertiaAxis0, __m128 axis1, __m128 inertiaAxis1, float impulse) {
        linear0 = solverLaneAddScaled(linear0, axis0, impulse * linearShare0);
        angular0 = solverLaneAddScaled(angular0, inertiaAxis0, impulse * flag0);
        linear1 = solverLaneAddScaled(linear1, axis1, impulse * negatedLinearShare1);
        angular1 = solverLaneAddScaled(angular1, inertiaAxis1, impulse * negatedFlag1);
    }
    void applyBias(__m128 axis0, __m128 inertiaAxis0, __m128 axis1, __m128 inertiaAxis1, float impulse) {
        biasLinear0 = solverLaneAddScaled(biasLinear0, axis0, impulse * linearShare0);
        biasAngular0 = solverLaneAddScaled(biasAngular0, inertiaAxis0, impulse * flag0);
        biasLinear1 = solverLaneAddScaled(biasLinear1, axis1, impulse * negatedLinearShare1);
        biasAngular1 = solverLaneAddScaled(biasAngular1, inertiaAxis1, impulse * negatedFlag1);
    }
};

// The lanes of one contact row: its two linear axes, angular axes and inverse-inertia products.
struct SolverRowLanes {
    __m128 axis0, angularAxis0, inertiaAxis0, axis1, angularAxis1, inertiaAxis1;
};
inline SolverRowLanes solverGenericRowLanes(const GenericRow& row) {
    return {solverRowVectorLanes(row, kRowAxis0),        solverRowVectorLanes(row, kRowAngularAxis0),
            solverRowVectorLanes(row, kRowInertiaAxis0), solverRowVectorLanes(row, kRowAxis1),
            solverRowVectorLanes(row, kRowAngularAxis1), solverRowVectorLanes(row, kRowInertiaAxis1)};
}

// Scales a friction impulse past its static limit to the dynamic one (sign kept); true when it did.
inline bool solverLimitFriction(float& impulse, float staticLimit, float dynamicLimit) {
    if (std::fabs(impulse) > staticLimit) {
        impulse = impulse >= 0.0f ? dynamicLimit : -dynamicLimit;
        return true;
    }
    return false;
}

// One contact normal constraint's step. The real part works on the velocities that carry on: its
// impulse is clamped to [minimum, maximum] and takes only the bias impulse's positive part (the gap the
// bodies may still close within the step, so that they meet without overshooting). The position part works
// on the bias velocities alone: its own impulse, clamped at 0 from below, takes the bias impulse's negative
// part (the push out of a penetration), so the push moves the poses but never reaches the velocities that
// carry on. The unbiased impulse is the real one. Returns the new accumulated (real) impulse.
struct SolverNormalStep {
    float& accumulated;
    float& unbiased;
    float& biasAccumulated;
    float biasImpulse;
    float effectiveMass;
    float target;
    float minimum;
    float maximum;
};

[[gnu::always_inline]] inline float solverStepNormal(SolverBlockVelocities& v, const SolverNormalStep& step,
                                                     const SolverRowLanes& r) {
    const float velocity = v.velocityAlong(r.axis0, r.angularAxis0, r.axis1, r.angularAxis1);
    const float old = step.accumulated;
    const float accumulated =
        solverClamp(old + (step.target - velocity) * step.effectiveMass - std::max(step.biasImpulse, 0.0f),
                    step.minimum, step.maximum);
    step.accumulated = accumulated;
    step.unbiased = accumulated;
    const float delta = accumulated - old;
    if (delta != 0.0f) {
        v.apply(r.axis0, r.inertiaAxis0, r.axis1, r.inertiaAxis1, delta);
    }

    const float push = std::min(step.biasImpulse, 0.0f);
    const float oldBias = step.biasAccumulated;
    if (push == 0.0f && oldBias == 0.0f) {
        return accumulated;
    }
    const float biasVelocity = v.biasVelocityAlong(r.axis0, r.angularAxis0, r.axis1, r.angularAxis1);
    const float biasAccumulated =
        solverClamp(oldBias - biasVelocity * step.effectiveMass - push, 0.0f, step.maximum);
    step.biasAccumulated = biasAccumulated;
    const float biasDelta = biasAccumulated - oldBias;
    if (biasDelta != 0.0f) {
        v.applyBias(r.axis0, r.inertiaAxis0, r.axis1, r.inertiaAxis1, biasDelta);
    }
    return accumulated;
}

// One contact friction constraint's step on the velocities that carry on, limited by its patch's current
// normal impulse: past the static limit the impulse takes the dynamic one with its sign kept. It has no
// bias: the anchors' drift is not pushed back, so friction only ever takes sliding speed away. Returns true
// when the limit was reached.
[[gnu::always_inline]] inline bool solverStepFriction(SolverBlockVelocities& v, float& accumulated,
                                                      float effectiveMass, float staticLimit,
                                                      float dynamicLimit, const SolverRowLanes& r) {
    const float velocity = v.velocityAlong(r.axis0, r.angularAxis0, r.axis1, r.angularAxis1);
    const float old = accumulated;
    float impulse = old - velocity * effectiveMass;
    const bool limited = solverLimitFriction(impulse, staticLimit, dynamicLimit);
    accumulated = impulse;
    const float delta = impulse - old;
    if (delta != 0.0f) {
        v.apply(r.axis0, r.inertiaAxis0, r.axis1, r.inertiaAxis1, delta);
    }
    return limited;
}

// ---- contact normal rows (type 1) ----

uint32_t solverSolveContactNormal(uint8_t* block, SolverPassContext& context) {
    GenericRow* rows = solverRows(block);
    const uint32_t count = solverGenericRowCount(block);
    SolverBlockVelocities v;
    v.load(rows[0].body0, rows[0].body1, rows[0].flags);
    for (uint32_t i = 0; i < count; ++i) {
        GenericRow& row = rows[i];
        // Word 19, which a normal row's solve step does not otherwise read, holds the position part's
        // impulse.
        const SolverNormalStep step{
            row.word(kRowAccumulatedImpulse), row.word(kRowUnbiasedImpulse),
            row.word(kRowContactBiasImpulse), row.word(kRowBiasVelocity) * row.word(kRowBiasFactor),
            row.word(kRowEffectiveMass),      row.word(kRowTargetVelocity),
            row.word(kRowMinImpulse),         row.word(kRowMaxImpulse)};
        const float accumulated = solverStepNormal(v, step, solverGenericRowLanes(row));
        if (row.patchKey != context.patchKey) {
            context.patchNormalImpulse = 0.0f;
            context.patchKey = row.patchKey;
        }
        context.patchNormalImpulse += accumulated;
    }
    v.store();
    return count * uint32_t(sizeof(GenericRow));
}

// ---- contact friction rows (type 6) ----

uint32_t solverSolveContactFriction(uint8_t* block, SolverPassContext& context) {
    const uint32_t count = solverGenericRowCount(block);
    const float total = context.patchNormalImpulse;
    context.patchKey = nullptr;
    GenericRow* rows = solverRows(block);
    SolverBlockVelocities v;
    v.load(rows[0].body0, rows[0].body1, rows[0].flags);
    for (uint32_t i = 0; i < count; ++i) {
        GenericRow& row = rows[i];
        if (total == 0.0f && row.word(kRowAccumulatedImpulse) == 0.0f) {
            continue; // nothing presses the patch together and nothing to take back
        }
        if ((row.flags & kRowFlagIncomplete) != 0) {
            completeContactFrictionRow(row);
        }
        // Words 15 and 19 of a friction row hold its static and dynamic coefficients.
        if (solverStepFriction(v, row.word(kRowAccumulatedImpulse), row.word(kRowEffectiveMass),
                               row.word(kRowBiasFactor) * total, row.word(kRowSoftness) * total,
                               solverGenericRowLanes(row))) {
            row.flags |= kRowFlagFrictionLimit;
        }
    }
    v.store();
    return count * uint32_t(sizeof(GenericRow));
}

// ---- joint rows (types 4 and 5) ----

// One joint row's impulse step, given the row's velocity; returns the change to apply.
// A hard row (no softness, impulse scale 1) skips the two operations that then change nothing: subtracting
// old x 0 and multiplying by 1 (they could only turn a zero's sign), which shortens the chain each row's
// impulse waits on.
[[gnu::always_inline]] inline float solverStepJoint(GenericRow& row, float velocity) {
    const float softness = row.word(kRowSoftness);
    const float scale = row.word(kRowImpulseScale);
    const float old = row.word(kRowAccumulatedImpulse);
    const float direct = (row.word(kRowTargetVelocity) - velocity) * row.word(kRowEffectiveMass);
    const float bias = row.word(kRowBiasVelocity) * row.word(kRowBiasFactor);
    float& unbiased = row.word(kRowUnbiasedImpulse);
    float impulse;
    if (softness == 0.0f && scale == 1.0f) {
        impulse = direct - bias;
        unbiased = direct + unbiased;
    } else {
        impulse = (direct - bias - old * softness) * scale;
        unbiased = (direct - softness * unbiased) * scale + unbiased;
    }
    const float accumulated = solverClamp(old + impulse, row.word(kRowMinImpulse), row.word(kRowMaxImpulse));
    row.word(kRowAccumulatedImpulse) = accumulated;
    return accumulated - old;
}

// True when every row of the block acts on the first row's two bodies, with the same body flags, and those
// are two records. Every row of a joint's block does, so the block's passes keep both bodies' velocities in
// locals and store them once at its end, rather than each row reloading them and waiting for the last
// row's stores. Any other block works on the records row by row. Either way each row does the same
// arithmetic in the same order.
bool solverJointBlockOnOnePair(const GenericRow* rows, uint32_t count) {
    const SolverBody* body0 = rows[0].body0;
    const SolverBody* body1 = rows[0].body1;
    constexpr uint8_t kBodyFlags = kRowFlagBody0 | kRowFlagBody1;
    const uint8_t flags = rows[0].flags & kBodyFlags;
    if (body0 == body1) {
        return false;
    }
    for (uint32_t i = 1; i < count; ++i) {
        if (rows[i].body0 != body0 || rows[i].body1 != body1 || (rows[i].flags & kBodyFlags) != flags) {
            return false;
        }
    }
    return true;
}

// A linear joint row's step on the velocities given (its bodies' own, or the block's locals).
[[gnu::always_inline]] inline void solverStepJointLinearRow(GenericRow& row, Vector3& linear0,
                                                            Vector3& angular0, float inverseMass0,
                                                            Vector3& linear1, Vector3& angular1,
                                                            float inverseMass1) {
    const Vector3 axis0 = row.vector(kRowAxis0);
    const Vector3 axis1 = row.vector(kRowAxis1);
    const float velocity = axis0.dot(linear0) + row.vector(kRowAngularAxis0).dot(angular0) -
                           (axis1.dot(linear1) + row.vector(kRowAngularAxis1).dot(angular1));
    // The flags are 0 or 1, so delta x (flag x inverse mass) is delta x flag x inverse mass exactly.
    const float flag0 = solverFlag(row.flags, kRowFlagBody0);
    const float flag1 = solverFlag(row.flags, kRowFlagBody1);
    const float linearShare0 = flag0 * inverseMass0;
    const float linearShare1 = flag1 * inverseMass1;
    const float delta = solverStepJoint(row, velocity);
    if (delta != 0.0f) {
        solverAddScaled(linear0, axis0, delta * linearShare0);
        solverAddScaled(angular0, row.vector(kRowInertiaAxis0), delta * flag0);
        solverAddScaled(linear1, axis1, -(delta * linearShare1));
        solverAddScaled(angular1, row.vector(kRowInertiaAxis1), -(delta * flag1));
    }
}

// An angular joint row's step on the angular velocities given.
[[gnu::always_inline]] inline void solverStepJointAngularRow(GenericRow& row, const SolverBody& a,
                                                             Vector3& angular0, const SolverBody& b,
                                                             Vector3& angular1) {
    const Vector3 axis0 = row.vector(kRowAxis0);
    const Vector3 axis1 = row.vector(kRowAxis1);
    const float velocity = axis0.dot(angular0) - axis1.dot(angular1);
    const float delta = solverStepJoint(row, velocity);
    if (delta != 0.0f) {
        const float flag0 = solverFlag(row.flags, kRowFlagBody0);
        const float flag1 = solverFlag(row.flags, kRowFlagBody1);
        solverAddScaled(angular0, solverTransform(a.inverseInertiaWorld, axis0), delta * flag0);
        solverAddScaled(angular1, solverTransform(b.inverseInertiaWorld, axis1), -(delta * flag1));
    }
}

// The two bodies' velocities of a linear joint block, in lanes for the whole block, and the factors its
// rows' impulses reach them by. The flags are 0 or 1 and a product's rounding does not depend on the signs,
// so delta x (flag x inverse mass) and delta x -(flag x inverse mass) are bit for bit the row-by-row
// delta x flag x inverse mass and -(delta x flag x inverse mass).
struct SolverJointLanes {
    __m128 linear0, angular0, linear1, angular1;
    float linearShare0, flag0, negatedLinearShare1, negatedFlag1;

    SolverJointLanes(const SolverBody& a, const SolverBody& b, uint8_t flags)
        : linear0(solverBodyLanes(a.linearVelocity)), angular0(solverBodyLanes(a.angularVelocity)),
          linear1(solverBodyLanes(b.linearVelocity)), angular1(solverBodyLanes(b.angularVelocity)),
          linearShare0(solverFlag(flags, kRowFlagBody0) * a.inverseMass),
          flag0(solverFlag(flags, kRowFlagBody0)),
          negatedLinearShare1(-(solverFlag(flags, kRowFlagBody1) * b.inverseMass)),
          negatedFlag1(-solverFlag(flags, kRowFlagBody1)) {}
    void store(SolverBody& a, SolverBody& b) const {
        solverStoreBodyLanes(a.linearVelocity, linear0);
        solverStoreBodyLanes(a.angularVelocity, angular0);
        solverStoreBodyLanes(b.linearVelocity, linear1);
        solverStoreBodyLanes(b.angularVelocity, angular1);
    }
};

// A linear joint row's step on the block's lanes: the arithmetic of solverStepJointLinearRow.
[[gnu::always_inline]] inline void solverStepJointLinearLanes(GenericRow& row, SolverJointLanes& v) {
    const __m128 axis0 = solverRowLanes(row, kRowAxis0);
    const __m128 axis1 = solverRowLanes(row, kRowAxis1);
    const __m128 along0 = _mm_add_ss(solverLaneDot(axis0, v.linear0),
                                     solverLaneDot(solverRowLanes(row, kRowAngularAxis0), v.angular0));
    const __m128 along1 = _mm_add_ss(solverLaneDot(axis1, v.linear1),
                                     solverLaneDot(solverRowLanes(row, kRowAngularAxis1), v.angular1));
    const float delta = solverStepJoint(row, _mm_cvtss_f32(_mm_sub_ss(along0, along1)));
    if (delta != 0.0f) {
        v.linear0 = solverLaneAddScaled(v.linear0, axis0, delta * v.linearShare0);
        v.angular0 = solverLaneAddScaled(v.angular0, solverRowLanes(row, kRowInertiaAxis0), delta * v.flag0);
        v.linear1 = solverLaneAddScaled(v.linear1, axis1, delta * v.negatedLinearShare1);
        v.angular1 =
            solverLaneAddScaled(v.angular1, solverRowLanes(row, kRowInertiaAxis1), delta * v.negatedFlag1);
    }
}

// ---- point locks: three linear joint rows as one step ----

// True when the block is the three lock rows of one anchor pair on two records, hard (no softness, impulse
// scale 1) and each with a mass along its axis.
bool solverIsPointLock(const GenericRow* rows, uint32_t count) {
    if (count != 3 || !solverJointBlockOnOnePair(rows, count)) {
        return false;
    }
    for (uint32_t i = 0; i < 3; ++i) {
        const GenericRow& row = rows[i];
        if ((row.flags & kRowFlagPointLock) == 0 || row.word(kRowSoftness) != 0.0f ||
            row.word(kRowImpulseScale) != 1.0f || row.word(kRowEffectiveMass) == 0.0f) {
            return false;
        }
    }
    return true;
}

// x = K^-1 r for a symmetric 3 x 3 K by its cofactors; false when K is too near singular to invert.
bool solverSolveSymmetric3(const float k[3][3], const float r[3], float x[3]) {
    const float c00 = k[1][1] * k[2][2] - k[1][2] * k[2][1];
    const float c01 = k[1][2] * k[2][0] - k[1][0] * k[2][2];
    const float c02 = k[1][0] * k[2][1] - k[1][1] * k[2][0];
    const float det = k[0][0] * c00 + k[0][1] * c01 + k[0][2] * c02;
    const float scale = std::fabs(k[0][0]) + std::fabs(k[1][1]) + std::fabs(k[2][2]);
    if (!(std::fabs(det) > 1e-12f * scale * scale * scale)) {
        return false;
    }
    const float c11 = k[0][0] * k[2][2] - k[0][2] * k[2][0];
    const float c12 = k[0][2] * k[1][0] - k[0][0] * k[1][2];
    const float c22 = k[0][0] * k[1][1] - k[0][1] * k[1][0];
    const float inverse = 1.0f / det;
    x[0] = (c00 * r[0] + c01 * r[1] + c02 * r[2]) * inverse;
    x[1] = (c01 * r[0] + c11 * r[1] + c12 * r[2]) * inverse;
    x[2] = (c02 * r[0] + c12 * r[1] + c22 * r[2]) * inverse;
    return true;
}

// The three lock rows' step taken together: the impulses that bring all three velocities to their targets
// at once, from the rows' coupling K = J M^-1 J^T. One row at a time, each row's impulse turns the bodies
// and so undoes part of the others'; for a light body on a long arm the passes then leave most of the
// error and the joint stretches. Each row keeps its own bounds and unbiased sum. False (nothing changed)
// when K cannot be inverted; the rows are then solved one at a time.
bool solverStepPointLock(GenericRow* rows, SolverBody& a, SolverBody& b) {
    const uint8_t flags = rows[0].flags;
    const float flag0 = solverFlag(flags, kRowFlagBody0);
    const float flag1 = solverFlag(flags, kRowFlagBody1);
    const float linearShare = flag0 * a.inverseMass + flag1 * b.inverseMass;
    float k[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) {
            k[i][j] = rows[i].vector(kRowAxis0).dot(rows[j].vector(kRowAxis0)) * linearShare +
                      rows[i].vector(kRowAngularAxis0).dot(rows[j].vector(kRowInertiaAxis0)) * flag0 +
                      rows[i].vector(kRowAngularAxis1).dot(rows[j].vector(kRowInertiaAxis1)) * flag1;
            k[j][i] = k[i][j];
        }
    }
    float direct[3], biased[3];
    for (int i = 0; i < 3; ++i) {
        const GenericRow& row = rows[i];
        const float velocity = row.vector(kRowAxis0).dot(a.linearVelocity) +
                               row.vector(kRowAngularAxis0).dot(a.angularVelocity) -
                               (row.vector(kRowAxis1).dot(b.linearVelocity) +
                                row.vector(kRowAngularAxis1).dot(b.angularVelocity));
        direct[i] = row.word(kRowTargetVelocity) - velocity;
        // The row's bias impulse per unit of its effective mass: the bias as a velocity.
        biased[i] =
            direct[i] - row.word(kRowBiasVelocity) * row.word(kRowBiasFactor) / row.word(kRowEffectiveMass);
    }
    float unbiasedStep[3], impulseStep[3];
    if (!solverSolveSymmetric3(k, direct, unbiasedStep) || !solverSolveSymmetric3(k, biased, impulseStep)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        GenericRow& row = rows[i];
        const float old = row.word(kRowAccumulatedImpulse);
        const float accumulated =
            solverClamp(old + impulseStep[i], row.word(kRowMinImpulse), row.word(kRowMaxImpulse));
        row.word(kRowAccumulatedImpulse) = accumulated;
        row.word(kRowUnbiasedImpulse) += unbiasedStep[i];
        const float delta = accumulated - old;
        if (delta != 0.0f) {
            solverAddScaled(a.linearVelocity, row.vector(kRowAxis0), delta * flag0 * a.inverseMass);
            solverAddScaled(a.angularVelocity, row.vector(kRowInertiaAxis0), delta * flag0);
            solverAddScaled(b.linearVelocity, row.vector(kRowAxis1), -(delta * flag1 * b.inverseMass));
            solverAddScaled(b.angularVelocity, row.vector(kRowInertiaAxis1), -(delta * flag1));
        }
    }
    return true;
}

uint32_t solverSolveJointLinear(uint8_t* block, SolverPassContext&) {
    GenericRow* rows = solverRows(block);
    const uint32_t count = solverGenericRowCount(block);
    if ((rows[0].flags & kRowFlagTreeSolved) != 0) {
        return count * uint32_t(sizeof(GenericRow));
    }
    if (solverIsPointLock(rows, count) && solverStepPointLock(rows, *rows[0].body0, *rows[0].body1)) {
        return count * uint32_t(sizeof(GenericRow));
    }
    if (solverJointBlockOnOnePair(rows, count)) {
        SolverBody& a = *rows[0].body0;
        SolverBody& b = *rows[0].body1;
        SolverJointLanes v(a, b, rows[0].flags);
        for (uint32_t i = 0; i < count; ++i) {
            solverStepJointLinearLanes(rows[i], v);
        }
        v.store(a, b);
        return count * uint32_t(sizeof(GenericRow));
    }
    for (uint32_t i = 0; i < count; ++i) {
        SolverBody& a = *rows[i].body0;
        SolverBody& b = *rows[i].body1;
        solverStepJointLinearRow(rows[i], a.linearVelocity, a.angularVelocity, a.inverseMass,
                                 b.linearVelocity, b.angularVelocity, b.inverseMass);
    }
    return count * uint32_t(sizeof(GenericRow));
}

uint32_t solverSolveJointAngular(uint8_t* block, SolverPassContext&) {
    GenericRow* rows = solverRows(block);
    const uint32_t count = solverGenericRowCount(block);
    if (solverJointBlockOnOnePair(rows, count)) {
        SolverBody& a = *rows[0].body0;
        SolverBody& b = *rows[0].body1;
        Vector3 angular0 = a.angularVelocity;
        Vector3 angular1 = b.angularVelocity;
        for (uint32_t i = 0; i < count; ++i) {
            solverStepJointAngularRow(rows[i], a, angular0, b, angular1);
        }
        a.angularVelocity = angular0;
        b.angularVelocity = angular1;
        return count * uint32_t(sizeof(GenericRow));
    }
    for (uint32_t i = 0; i < count; ++i) {
        SolverBody& a = *rows[i].body0;
        SolverBody& b = *rows[i].body1;
        solverStepJointAngularRow(rows[i], a, a.angularVelocity, b, b.angularVelocity);
    }
    return count * uint32_t(sizeof(GenericRow));
}

// ---- point friction rows (types 2 and 3) ----

struct SolverContactFrame {
    Vector3 normal, tangent1, tangent2;
};

// The columns of the rotation matrix of the frame quaternion (x, y, z, w).
SolverContactFrame solverFrameOf(const Quaternion& q) {
    SolverContactFrame f;
    f.normal = solverVec(1.0f - 2.0f * (q.y * q.y + q.z * q.z), 2.0f * (q.x * q.y + q.w * q.z),
                         2.0f * (q.x * q.z - q.w * q.y));
    f.tangent1 = solverVec(2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z),
                           2.0f * (q.y * q.z + q.w * q.x));
    f.tangent2 = solverVec(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                           1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    return f;
}

// The new accumulated friction impulse of a point-friction row, given the relative velocity and the
// accumulated normal impulse (positive).
Vector3 solverPointFrictionImpulse(const GenericRow& row, const SolverContactFrame& frame,
                                   const Vector3& relative, float normalImpulse) {
    const float step1 =
        -relative.dot(frame.tangent1) * row.word(kRowFrameMasses + 1) - row.word(kRowBiasImpulses + 1);
    const float step2 =
        -relative.dot(frame.tangent2) * row.word(kRowFrameMasses + 2) - row.word(kRowBiasImpulses + 2);
    const Vector3 old = row.vector(kRowFrictionImpulse);
    if (row.type == kRowPointFriction) {
        Vector3 candidate =
            solverAdd(old, solverAdd(solverScale(frame.tangent1, step1), solverScale(frame.tangent2, step2)));
        const float staticLimit = normalImpulse * row.word(kRowStaticFriction1);
        const float squared = candidate.lengthSquared();
        if (squared > staticLimit * staticLimit) {
            candidate =
                solverScale(candidate, row.word(kRowDynamicFriction1) * normalImpulse / std::sqrt(squared));
        }
        return candidate;
    }
    float along1 = old.dot(frame.tangent1) + step1;
    float along2 = old.dot(frame.tangent2) + step2;
    solverLimitFriction(along1, normalImpulse * row.word(kRowStaticFriction1),
                        normalImpulse * row.word(kRowDynamicFriction1));
    solverLimitFriction(along2, normalImpulse * row.word(kRowStaticFriction2),
                        normalImpulse * row.word(kRowDynamicFriction2));
    return solverAdd(solverScale(frame.tangent1, along1), solverScale(frame.tangent2, along2));
}

inline bool solverHasFriction(const GenericRow& row) {
    return row.word(kRowStaticFriction1) != 0.0f || row.word(kRowDynamicFriction1) != 0.0f ||
           (row.type == kRowPointFrictionAnisotropic &&
            (row.word(kRowStaticFriction2) != 0.0f || row.word(kRowDynamicFriction2) != 0.0f));
}

void solverSolvePointFrictionRow(GenericRow& row) {
    if ((row.flags & kRowFlagIncomplete) != 0) {
        completePointFrictionRow(row);
    }
    SolverBody& a = *row.body0;
    SolverBody& b = *row.body1;
    const Vector3 arm0 = row.vector(kRowArm0);
    const Vector3 arm1 = row.vector(kRowArm1);
    const SolverContactFrame frame = solverFrameOf(row.frame());
    const Vector3 relative = solverSub(solverAdd(a.linearVelocity, solverCross(a.angularVelocity, arm0)),
                                       solverAdd(b.linearVelocity, solverCross(b.angularVelocity, arm1)));

    const float oldNormal = row.word(kRowNormalImpulse);
    const float step =
        (row.word(kRowTargetVelocity) - relative.dot(frame.normal)) * row.word(kRowFrameMasses) -
        row.word(kRowBiasImpulses);
    const float normal = solverClamp(oldNormal + step, row.word(kRowMinImpulse), row.word(kRowMaxImpulse));
    row.word(kRowNormalImpulse) = normal;
    Vector3 impulse = solverScale(frame.normal, normal - oldNormal);

    if (normal > 0.0f && solverHasFriction(row)) {
        const Vector3 old = row.vector(kRowFrictionImpulse);
        const Vector3 friction = solverPointFrictionImpulse(row, frame, relative, normal);
        impulse = solverAdd(impulse, solverSub(friction, old));
        row.setVector(kRowFrictionImpulse, friction);
    }
    const float flag0 = solverFlag(row.flags, kRowFlagBody0);
    const float flag1 = solverFlag(row.flags, kRowFlagBody1);
    solverAddScaled(a.linearVelocity, impulse, a.inverseMass * flag0);
    solverAddScaled(a.angularVelocity, solverTransform(a.inverseInertiaWorld, solverCross(arm0, impulse)),
                    flag0);
    solverAddScaled(b.linearVelocity, impulse, -(b.inverseMass * flag1));
    solverAddScaled(b.angularVelocity, solverTransform(b.inverseInertiaWorld, solverCross(arm1, impulse)),
                    -flag1);
}

uint32_t solverSolvePointFriction(uint8_t* block, SolverPassContext&) {
    GenericRow* rows = solverRows(block);
    const uint32_t count = solverGenericRowCount(block);
    for (uint32_t i = 0; i < count; ++i) {
        solverSolvePointFrictionRow(rows[i]);
    }
    return count * uint32_t(sizeof(GenericRow));
}

// ---- compact contact blocks (type 7) ----

inline ContactBlockNormalRow* solverBlockNormals(uint8_t* block) {
    return reinterpret_cast<ContactBlockNormalRow*>(block + sizeof(ContactBlockHeader));
}
inline ContactBlockFrictionRow* solverBlockFrictions(uint8_t* block, uint32_t normalCount) {
    return reinterpret_cast<ContactBlockFrictionRow*>(block + sizeof(ContactBlockHeader) +
                                                      normalCount * sizeof(ContactBlockNormalRow));
}

// One friction row of a compact block, limited by its patch's normal impulse total.
[[gnu::always_inline]] inline void solverSolveBlockFriction(const ContactBlockHeader& header,
                                                            ContactBlockFrictionRow& row,
                                                            SolverBlockVelocities& v, float total) {
    if (total == 0.0f && row.accumulatedImpulse == 0.0f) {
        return; // nothing presses the patch together and nothing to take back
    }
    if (row.completed == 0) {
        completeContactBlockFrictionRow(row, header);
    }
    const __m128 tangent = solverVectorLanes(row.tangent);
    const SolverRowLanes lanes{
        tangent, solverVectorLanes(row.angularAxis0), solverVectorLanes(row.inertiaAxis0),
        tangent, solverVectorLanes(row.angularAxis1), solverVectorLanes(row.inertiaAxis1)};
    if (solverStepFriction(v, row.accumulatedImpulse, row.effectiveMass, total * header.staticFriction,
                           total * header.dynamicFriction, lanes)) {
        row.limitReached = 1;
    }
}

void solverSolveBlockFrictions(ContactBlockHeader& header, ContactBlockFrictionRow* rows,
                               SolverBlockVelocities& v, float total) {
    for (uint32_t i = 0; i < header.frictionCount; ++i) {
        solverSolveBlockFriction(header, rows[i], v, total);
    }
}

// One normal row of a compact block; returns its accumulated impulse. A normal row only pushes: its
// impulses stay at or above 0 and have no upper bound.
[[gnu::always_inline]] inline float solverSolveBlockNormal(ContactBlockNormalRow& row,
                                                           SolverBlockVelocities& v) {
    const SolverNormalStep step{row.accumulatedImpulse,
                                row.unbiasedImpulse,
                                row.biasAccumulatedImpulse,
                                row.biasImpulse,
                                row.effectiveMass,
                                row.targetVelocity,
                                0.0f,
                                std::numeric_limits<float>::infinity()};
    const __m128 normal = solverVectorLanes(row.normal);
    const SolverRowLanes lanes{
        normal, solverVectorLanes(row.angularAxis0), solverVectorLanes(row.inertiaAxis0),
        normal, solverVectorLanes(row.angularAxis1), solverVectorLanes(row.inertiaAxis1)};
    return solverStepNormal(v, step, lanes);
}

uint32_t solverSolveContactBlock(uint8_t* block, SolverPassContext& context) {
    ContactBlockHeader& header = *reinterpret_cast<ContactBlockHeader*>(block);
    if (header.patchKey != context.patchKey) {
        context.patchNormalImpulse = 0.0f;
        context.patchKey = header.patchKey;
    }
    SolverBlockVelocities v;
    v.load(header.body0, header.body1, header.flags);
    ContactBlockNormalRow* normals = solverBlockNormals(block);
    for (uint32_t i = 0; i < header.normalCount; ++i) {
        context.patchNormalImpulse += solverSolveBlockNormal(normals[i], v);
    }
    if (header.frictionCount != 0) {
        context.patchKey = nullptr;
        solverSolveBlockFrictions(header, solverBlockFrictions(block, header.normalCount), v,
                                  context.patchNormalImpulse);
    }
    v.store();
    return uint32_t(contactBlockBytes(header.normalCount, header.frictionCount));
}

// True when compact block b, right after compact block a, may be solved alongside it with every result as
// one after the other gives: a ends its patch (it has friction rows, so b's patch total starts at 0, b's key
// being set) and the two share no body record, so neither reads what the other writes.
bool solverBlocksSolveAlongside(const ContactBlockHeader& a, const ContactBlockHeader& b) {
    return a.frictionCount != 0 && b.patchKey != nullptr && a.body0 != b.body0 && a.body0 != b.body1 &&
           a.body1 != b.body0 && a.body1 != b.body1;
}

// Two compact blocks that solverBlocksSolveAlongside allows, their rows taken in turn: each row's step
// waits on the one before it in its own block only, so the two chains of steps overlap. Each block does the
// arithmetic solverSolveContactBlock does, in its order, and the pass context ends as after b.
void solverSolveContactBlocksAlongside(uint8_t* first, uint8_t* second, SolverPassContext& context) {
    ContactBlockHeader& a = *reinterpret_cast<ContactBlockHeader*>(first);
    ContactBlockHeader& b = *reinterpret_cast<ContactBlockHeader*>(second);
    float totalA = a.patchKey != context.patchKey ? 0.0f : context.patchNormalImpulse;
    float totalB = 0.0f;
    SolverBlockVelocities va, vb;
    va.load(a.body0, a.body1, a.flags);
    vb.load(b.body0, b.body1, b.flags);
    ContactBlockNormalRow* normalsA = solverBlockNormals(first);
    ContactBlockNormalRow* normalsB = solverBlockNormals(second);
    const uint32_t normals = std::max<uint32_t>(a.normalCount, b.normalCount);
    for (uint32_t i = 0; i < normals; ++i) {
        if (i < a.normalCount) {
            totalA += solverSolveBlockNormal(normalsA[i], va);
        }
        if (i < b.normalCount) {
            totalB += solverSolveBlockNormal(normalsB[i], vb);
        }
    }
    ContactBlockFrictionRow* frictionsA = solverBlockFrictions(first, a.normalCount);
    ContactBlockFrictionRow* frictionsB = solverBlockFrictions(second, b.normalCount);
    const uint32_t frictions = std::max<uint32_t>(a.frictionCount, b.frictionCount);
    for (uint32_t i = 0; i < frictions; ++i) {
        if (i < a.frictionCount) {
            solverSolveBlockFriction(a, frictionsA[i], va, totalA);
        }
        if (i < b.frictionCount) {
            solverSolveBlockFriction(b, frictionsB[i], vb, totalB);
        }
    }
    va.store();
    vb.store();
    context.patchNormalImpulse = totalB;
    context.patchKey = b.frictionCount != 0 ? nullptr : b.patchKey;
}

uint32_t solverSkipRow(uint8_t*, SolverPassContext&) {
    return uint32_t(sizeof(GenericRow));
}

// ---- finish handlers ----

void solverReport(SolverPassContext& context, const SolverBody& body0, const SolverBody& body1, float sum) {
    if (context.reports != nullptr) {
        context.reports->add(body0, body1, sum);
    }
}

// Hands every row with a feedback object to it; returns the sum of the given word over those rows.
float solverReceiveFeedback(GenericRow* rows, uint32_t count, int sumWord) {
    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        if (rows[i].feedback != nullptr) {
            rows[i].feedback->receive(rows[i]);
            sum += rows[i].word(sumWord);
        }
    }
    return sum;
}

uint32_t solverFinishContactNormal(uint8_t* block, SolverPassContext& context) {
    GenericRow* rows = solverRows(block);
    const uint32_t count = solverGenericRowCount(block);
#pragma GCC unroll 4
    for (uint32_t i = 0; i < count; ++i) {
        rows[i].word(kRowBiasVelocity) = std::max(rows[i].word(kRowBiasVelocity), 0.0f);
    }
    const uint32_t bytes = solverSolveContactNormal(block, context);
    solverReport(context, *rows[0].body0, *rows[0].body1,
                 solverReceiveFeedback(rows, count, kRowUnbiasedImpulse));
    return bytes;
}

uint32_t solverFinishContactFriction(uint8_t* block, SolverPassContext& context) {
    GenericRow* rows = solverRows(block);
    const uint32_t count = solverGenericRowCount(block);
#pragma GCC unroll 4
    for (uint32_t i = 0; i < count; ++i) {
        rows[i].word(kRowBiasVelocity) = 0.0f;
    }
    const uint32_t bytes = solverSolveContactFriction(block, context);
    solverReceiveFeedback(rows, count, kRowAccumulatedImpulse);
    return bytes;
}

uint32_t solverFinishJoint(uint8_t* block, SolverPassContext& context, ConstraintRowHandler solve) {
    GenericRow* rows = solverRows(block);
    const uint32_t count = solverGenericRowCount(block);
    for (uint32_t i = 0; i < count; ++i) {
        GenericRow& row = rows[i];
        const float bias = row.word(kRowBiasVelocity);
        row.word(kRowBiasVelocity) =
            (row.flags & kRowFlagKeepPositiveBias) != 0 ? std::max(bias, 0.0f) : 0.0f;
        const float accumulated = row.word(kRowAccumulatedImpulse);
        if (std::fabs(accumulated) > kSoftnessRescaleThreshold) {
            row.word(kRowSoftness) = row.word(kRowSoftness) * row.word(kRowUnbiasedImpulse) / accumulated;
        }
        row.word(kRowImpulseScale) = 1.0f;
    }
    const uint32_t bytes = solve(block, context);
    solverReceiveFeedback(rows, count, kRowUnbiasedImpulse);
    return bytes;
}

uint32_t solverFinishJointLinear(uint8_t* block, SolverPassContext& context) {
    return solverFinishJoint(block, context, solverSolveJointLinear);
}
uint32_t solverFinishJointAngular(uint8_t* block, SolverPassContext& context) {
    return solverFinishJoint(block, context, solverSolveJointAngular);
}

uint32_t solverFinishPointFriction(uint8_t* block, SolverPassContext& context) {
    GenericRow* rows = solverRows(block);
    const uint32_t count = solverGenericRowCount(block);
#pragma GCC unroll 4
    for (uint32_t i = 0; i < count; ++i) {
        rows[i].word(kRowBiasImpulses) = std::max(rows[i].word(kRowBiasImpulses), 0.0f);
        rows[i].word(kRowBiasImpulses + 1) = 0.0f;
        rows[i].word(kRowBiasImpulses + 2) = 0.0f;
    }
    const uint32_t bytes = solverSolvePointFriction(block, context);
    solverReport(context, *rows[0].body0, *rows[0].body1,
                 solverReceiveFeedback(rows, count, kRowNormalImpulse));
    return bytes;
}

uint32_t solverFinishContactBlock(uint8_t* block, SolverPassContext& context) {
    ContactBlockHeader& header = *reinterpret_cast<ContactBlockHeader*>(block);
    ContactBlockNormalRow* normals = solverBlockNormals(block);
    ContactBlockFrictionRow* frictions = solverBlockFrictions(block, header.normalCount);
#pragma GCC unroll 4
    for (uint32_t i = 0; i < header.normalCount; ++i) {
        normals[i].biasImpulse = std::max(normals[i].biasImpulse, 0.0f);
    }
#pragma GCC unroll 4
    for (uint32_t i = 0; i < header.frictionCount; ++i) {
        frictions[i].biasVelocity = 0.0f;
    }
    const uint32_t bytes = solverSolveContactBlock(block, context);
    float sum = 0.0f;
    for (uint32_t i = 0; i < header.normalCount; ++i) {
        if (normals[i].feedback != nullptr) {
            normals[i].feedback->reportImpulses(normals[i].unbiasedImpulse, normals[i].accumulatedImpulse);
        }
        sum += normals[i].accumulatedImpulse;
    }
    solverReport(context, *header.body0, *header.body1, sum);
    for (uint32_t i = 0; i < header.frictionCount; ++i) {
        if (frictions[i].patch != nullptr && frictions[i].limitReached != 0) {
            frictions[i].patch->markSliding();
        }
    }
    return bytes;
}

// ---- driver ----

void solverWalk(const ConstraintRowHandler* handlers, uint8_t* rows, uint32_t rowBytes,
                SolverPassContext& context) {
    uint32_t offset = 0;
    while (offset < rowBytes) {
        const uint8_t type = rows[offset];
        VIREO_ASSERT(type < kConstraintRowTypeCount, "every block starts with a known row type");
        offset += handlers[type < kConstraintRowTypeCount ? type : 0](rows + offset, context);
    }
    VIREO_ASSERT(offset == rowBytes, "the walk ends where the stream does");
}

// A solving pass over the stream: as solverWalk with the solve handlers, but two consecutive compact
// blocks that may be solved alongside each other are.
void solverSolveWalk(uint8_t* rows, uint32_t rowBytes, SolverPassContext& context) {
    uint32_t offset = 0;
    while (offset < rowBytes) {
        const uint8_t type = rows[offset];
        VIREO_ASSERT(type < kConstraintRowTypeCount, "every block starts with a known row type");
        if (type == kRowContactBlock) {
            const auto& first = *reinterpret_cast<const ContactBlockHeader*>(rows + offset);
            const uint32_t next =
                offset + uint32_t(contactBlockBytes(first.normalCount, first.frictionCount));
            if (next < rowBytes && rows[next] == kRowContactBlock) {
                const auto& second = *reinterpret_cast<const ContactBlockHeader*>(rows + next);
                if (solverBlocksSolveAlongside(first, second)) {
                    solverSolveContactBlocksAlongside(rows + offset, rows + next, context);
                    offset = next + uint32_t(contactBlockBytes(second.normalCount, second.frictionCount));
                    continue;
                }
            }
        }
        offset += kConstraintSolveHandlers[type < kConstraintRowTypeCount ? type : 0](rows + offset, context);
    }
    VIREO_ASSERT(offset == rowBytes, "the walk ends where the stream does");
}

// The velocities the poses move by: the ones that carry on plus the bias velocities of the contact rows'
// position parts. The bias velocities are cleared, so the finishing pass sees none.
void solverSnapshotVelocities(SolverBody* bodies, uint32_t bodyCount) {
    for (uint32_t i = 0; i < bodyCount; ++i) {
        SolverBody& body = bodies[i];
        body.savedLinearVelocity = solverAdd(body.linearVelocity, body.biasLinearVelocity);
        body.savedAngularVelocity = solverAdd(body.angularVelocity, body.biasAngularVelocity);
        body.biasLinearVelocity.setZero();
        body.biasAngularVelocity.setZero();
    }
}

void solverClearBiasVelocities(SolverBody* bodies, uint32_t bodyCount) {
    for (uint32_t i = 0; i < bodyCount; ++i) {
        bodies[i].biasLinearVelocity.setZero();
        bodies[i].biasAngularVelocity.setZero();
    }
}

// Applies the impulses contact rows start from (their writer's, kept from the last step) to the bodies'
// velocities, so the passes continue from them; friction rows are completed first.
uint32_t solverWarmStartBlock(uint8_t* block) {
    const uint8_t type = block[0];
    if (type == kRowContactNormal || type == kRowContactFriction) {
        GenericRow* rows = solverRows(block);
        const uint32_t count = solverGenericRowCount(block);
        SolverBlockVelocities v;
        v.load(rows[0].body0, rows[0].body1, rows[0].flags);
        for (uint32_t i = 0; i < count; ++i) {
            GenericRow& row = rows[i];
            const float impulse = row.word(kRowAccumulatedImpulse);
            if (impulse == 0.0f) {
                continue;
            }
            if (type == kRowContactFriction && (row.flags & kRowFlagIncomplete) != 0) {
                completeContactFrictionRow(row);
            }
            v.apply(solverRowVectorLanes(row, kRowAxis0), solverRowVectorLanes(row, kRowInertiaAxis0),
                    solverRowVectorLanes(row, kRowAxis1), solverRowVectorLanes(row, kRowInertiaAxis1),
                    impulse);
        }
        v.store();
        return count * uint32_t(sizeof(GenericRow));
    }
    if (type == kRowContactBlock) {
        ContactBlockHeader& header = *reinterpret_cast<ContactBlockHeader*>(block);
        SolverBlockVelocities v;
        v.load(header.body0, header.body1, header.flags);
        ContactBlockNormalRow* normals = solverBlockNormals(block);
        for (uint32_t i = 0; i < header.normalCount; ++i) {
            const ContactBlockNormalRow& row = normals[i];
            if (row.accumulatedImpulse != 0.0f) {
                const __m128 normal = solverVectorLanes(row.normal);
                v.apply(normal, solverVectorLanes(row.inertiaAxis0), normal,
                        solverVectorLanes(row.inertiaAxis1), row.accumulatedImpulse);
            }
        }
        ContactBlockFrictionRow* frictions = solverBlockFrictions(block, header.normalCount);
        for (uint32_t i = 0; i < header.frictionCount; ++i) {
            ContactBlockFrictionRow& row = frictions[i];
            if (row.accumulatedImpulse == 0.0f) {
                continue;
            }
            if (row.completed == 0) {
                completeContactBlockFrictionRow(row, header);
            }
            const __m128 tangent = solverVectorLanes(row.tangent);
            v.apply(tangent, solverVectorLanes(row.inertiaAxis0), tangent,
                    solverVectorLanes(row.inertiaAxis1), row.accumulatedImpulse);
        }
        v.store();
        return uint32_t(contactBlockBytes(header.normalCount, header.frictionCount));
    }
    if (type == kRowPointFriction || type == kRowPointFrictionAnisotropic || type == kRowJointLinear ||
        type == kRowJointAngular) {
        return solverGenericBlockBytes(block);
    }
    return uint32_t(sizeof(GenericRow));
}

void solverWarmStart(uint8_t* rows, uint32_t rowBytes) {
    uint32_t offset = 0;
    while (offset < rowBytes) {
        offset += solverWarmStartBlock(rows + offset);
    }
    VIREO_ASSERT(offset == rowBytes, "the warm start ends where the stream does");
}

} // namespace

const ConstraintRowHandler kConstraintSolveHandlers[kConstraintRowTypeCount] = {
    solverSkipRow,          solverSolveContactNormal, solverSolvePointFriction,   solverSolvePointFriction,
    solverSolveJointLinear, solverSolveJointAngular,  solverSolveContactFriction, solverSolveContactBlock,
};
const ConstraintRowHandler kConstraintFinishHandlers[kConstraintRowTypeCount] = {
    solverSkipRow,
    solverFinishContactNormal,
    solverFinishPointFriction,
    solverFinishPointFriction,
    solverFinishJointLinear,
    solverFinishJointAngular,
    solverFinishContactFriction,
    solverFinishContactBlock,
};

void ConstraintSolver::solve(float stepValue, uint32_t passCount, SolverBody* bodies, uint32_t bodyCount,
                             uint8_t* rows, uint32_t rowBytes, ContactForceReportList* reports) const {
    SolverPassContext context{nullptr, 0.0f, stepValue, 1, passCount, 0, reports};
    solverClearBiasVelocities(bodies, bodyCount);
    solverWarmStart(rows, rowBytes);
    solveContactStartingImpulses(bodies, bodyCount, rows, rowBytes);
    // The island's tree of point locks is solved exactly before each pass's other rows (when it holds every
    // row, its first solve leaves nothing for the other passes), and once more without its bias before the
    // finishing pass, so that the velocities that carry on keep none of the pull that closed its gaps.
    PointLockTree tree;
    const bool treeBuilt = tree.build(bodies, bodyCount, rows, rowBytes);
    const bool treeAlone = treeBuilt && tree.coversEveryRow();
    for (uint32_t pass = 1; pass < passCount; ++pass) {
        context.patchKey = nullptr;
        if (treeBuilt && (pass == 1 || !treeAlone)) {
            tree.solve(true);
        }
        solverSolveWalk(rows, rowBytes, context);
        ++context.passNumber;
    }
    context.patchKey = nullptr;
    context.lastPass = 1;
    if (treeBuilt && (passCount <= 1 || !treeAlone)) {
        tree.solve(true);
    }
    solverSolveWalk(rows, rowBytes, context);
    ++context.passNumber;

    context.patchKey = nullptr;
    solverSnapshotVelocities(bodies, bodyCount);
    if (treeBuilt) {
        tree.solve(false);
    }
    solverWalk(kConstraintFinishHandlers, rows, rowBytes, context);
}

void ConstraintSolver::release() {
    sdkDeleteFrom(LowLevelHeap{}, this);
}

ConstraintSolver* createConstraintSolver() {
    return sdkNewFrom<ConstraintSolver>(LowLevelHeap{});
}

// ---- completions ----

void completeContactFrictionRow(GenericRow& row) {
    row.flags &= uint8_t(~kRowFlagIncomplete);
    const SolverBody& a = *row.body0;
    const SolverBody& b = *row.body1;
    const Vector3 axis0 = row.vector(kRowAxis0);
    const Vector3 axis1 = row.vector(kRowAxis1);
    const Vector3 angular0 = solverCross(row.vector(kRowAngularAxis0), axis0);
    const Vector3 angular1 = solverCross(row.vector(kRowAngularAxis1), axis1);
    const Vector3 inertia0 = solverTransform(a.inverseInertiaWorld, angular0);
    const Vector3 inertia1 = solverTransform(b.inverseInertiaWorld, angular1);
    row.setVector(kRowAngularAxis0, angular0);
    row.setVector(kRowAngularAxis1, angular1);
    row.setVector(kRowInertiaAxis0, inertia0);
    row.setVector(kRowInertiaAxis1, inertia1);
    row.word(kRowEffectiveMass) = solverEffectiveMass(
        axis0.dot(axis0) * a.inverseMass + angular0.dot(inertia0), solverFlag(row.flags, kRowFlagBody0),
        axis1.dot(axis1) * b.inverseMass + angular1.dot(inertia1), solverFlag(row.flags, kRowFlagBody1));
}

void completeContactBlockFrictionRow(ContactBlockFrictionRow& row, const ContactBlockHeader& header) {
    const SolverBody& a = *header.body0;
    const SolverBody& b = *header.body1;
    const Vector3 angular0 = solverCross(row.angularAxis0, row.tangent);
    const Vector3 angular1 = solverCross(row.angularAxis1, row.tangent);
    row.angularAxis0 = angular0;
    row.angularAxis1 = angular1;
    row.inertiaAxis0 = solverTransform(a.inverseInertiaWorld, angular0);
    row.inertiaAxis1 = solverTransform(b.inverseInertiaWorld, angular1);
    const float linear = row.tangent.dot(row.tangent);
    row.effectiveMass = solverEffectiveMass(
        linear * a.inverseMass + angular0.dot(row.inertiaAxis0), solverFlag(header.flags, kRowFlagBody0),
        linear * b.inverseMass + angular1.dot(row.inertiaAxis1), solverFlag(header.flags, kRowFlagBody1));
    row.completed = 1;
}

// ---- reports and permutation ----

void ContactForceReportList::add(const SolverBody& body0, const SolverBody& body1, float sum) {
    if (sum == 0.0f ||
        !(body0.reportThreshold < kNoReportThreshold || body1.reportThreshold < kNoReportThreshold)) {
        return;
    }
    if (empty == 0 && pending.owner0 == body0.owner && pending.owner1 == body1.owner) {
        pending.totalImpulse += sum;
    } else {
        if (empty == 0) {
            if (count == capacity) {
                const uint32_t grown = 2 * capacity + 1;
                auto* block = static_cast<ContactForceReport*>(
                    lowLevelAllocate(size_t(grown) * sizeof(ContactForceReport), __FILE__, __LINE__));
                if (block == nullptr) {
                    lowLevelLog(3, "contact force report list: no memory for %u entries; a report is dropped",
                                grown);
                } else {
                    if (count != 0) {
                        std::memcpy(block, data, size_t(count) * sizeof(ContactForceReport));
                    }
                    lowLevelFree(data, __FILE__, __LINE__);
                    data = block;
                    capacity = grown;
                }
            }
            if (count < capacity) {
                data[count++] = pending;
            }
        }
        pending = ContactForceReport{body0.owner, body1.owner, sum, 0.0f};
        empty = 0;
    }
    pending.threshold = std::min(body0.reportThreshold, body1.reportThreshold);
}

void ContactForceReportList::release() {
    lowLevelFree(data, __FILE__, __LINE__);
    data = nullptr;
    capacity = 0;
    count = 0;
    pending = {};
    empty = 1;
}

void IndexPermutation::release() {
    lowLevelFree(data, __FILE__, __LINE__);
    data = nullptr;
    capacity = 0;
}

uint32_t IndexPermutation::resetIdentity(uint32_t n) {
    if (n > capacity || uint64_t(n) * 2 < capacity) {
        lowLevelFree(data, __FILE__, __LINE__);
        data = static_cast<uint32_t*>(lowLevelAllocate(size_t(n) * sizeof(uint32_t), __FILE__, __LINE__));
        capacity = data != nullptr ? n : 0;
    }
    for (uint32_t i = 0; i < n && i < capacity; ++i) {
        data[i] = i;
    }
    return n;
}

} // namespace vireo::physicssdk
