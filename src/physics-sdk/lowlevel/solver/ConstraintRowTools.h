#pragma once
// The tools every joint row writer shares: the solver-body array of an island, the relative velocity a
// fresh row measures, the softening of a row by a spring, the spring coefficients of a stiffness and a
// damping, and the lazy completion of a point-friction row.

#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cstdint>

namespace vireo::physicssdk {

// A 16-byte aligned array of solver bodies, one per body of an island.
struct SolverBodyArray {
    uint32_t count = 0;
    uint32_t capacity = 0;
    SolverBody* data = nullptr;

    // Takes a block of exactly n records when n exceeds the capacity (the old block freed); count 0. False,
    // with nothing held, when the block cannot be had.
    bool reset(uint32_t n);
    void release();
};

// The row's velocity along its axes from its two bodies' current velocities: Jv for types 1 and 4, the
// velocity at the contact point along the frame's normal for types 2 and 3, the angular Jv for type 5, and
// 0 for any other type.
float relativeVelocity(const GenericRow& row);
// The same from the velocities the two bodies began the step with (SolverBody::stepStartLinearVelocity):
// the speed a contact's bodies met at, which its bounce reflects.
float stepStartRelativeVelocity(const GenericRow& row);

// Softens a type 4 or 5 row (others are left as they are). A biasScale >= 0 scales the bias factor. A gamma
// >= 0 (not NaN) scales bias factor and effective mass by 1 / (m gamma + 1), or by 1 / (gamma + 1) in
// acceleration mode, and with writeSoftness stores the softness word: m / (1/gamma + m), or
// 1 / (1/gamma + 1) in acceleration mode.
void applySpring(GenericRow& row, float gamma, float biasScale, bool writeSoftness, bool accelerationMode);

// d = stiffness dt + max(damping, kMinDamping); biasScale = stiffness dt / d; gamma = 1 / (d dt).
void computeSpringCoefficients(float stiffness, float damping, float dt, float& gamma, float& biasScale);

// Completes a point-friction row once (flag bit 0 set; cleared here): the effective masses along the
// frame's three axes go to words 20-22 (0 where the sum is 0), and the three bias velocities become bias
// impulses, the normal one also scaled by kFrictionBiasScale. The solver calls it before it solves a type 2
// or 3 row.
void completePointFrictionRow(GenericRow& row);

} // namespace vireo::physicssdk
