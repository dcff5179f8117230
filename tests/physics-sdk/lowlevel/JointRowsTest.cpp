// The joints' row tools and row writers: spring coefficients and the softening of a row in both modes and
// for a negative gamma, the relative velocity of each row type, the solver-body array's reuse, the lazy
// completion of a point-friction row, the single-axis joint's linear and angular rows (effective mass 1 / K
// for known masses, arms and rotated bodies; two static bodies give mass and bias factor 0; its spring), the
// point-friction joint's row (frame, friction words, restitution target, when it carries feedback and
// counts), the six-axis linear and angular rows' bounds, the feedback receivers, and that no writer writes a
// row for a time step of 0, below 0 or not finite.

#include "JointTestWorld.h"

#include "physics-sdk/lowlevel/solver/ConstraintRowTools.h"
#include "physics-sdk/lowlevel/solver/JointRows.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// K of a linear row for one body: m |a|^2 + (r x a) . I (r x a), with I the body's world inverse inertia.
double jrLinearK(const SolverBody& body, const Vector3& arm, const Vector3& axis) {
    // The axis need not have unit length: its square scales the linear part and the cross product
    // carries its length into the angular part. With inverse mass 0.5, arm (0, 1, 0) and axis (1,
    // 0, 0), c is (0, 0, -1) and K is 0.5 plus the zz entry of the inverse inertia.
    const Vector3 c = jtCross(arm, axis);
    double sum = body.inverseMass * static_cast<double>(jtDot(axis, axis));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The inverse inertia is read row by row. The cast makes the whole product double, so
            // the reference value is more precise than the float row it is compared with.
            sum += static_cast<double>(c[i]) * body.inverseInertiaWorld.m[3 * i + j] * c[j];
        }
    }
    return sum;
}

double jrAngularK(const SolverBody& body, const Vector3& axis) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            sum += static_cast<double>(axis[i]) * body.inverseInertiaWorld.m[3 * i + j] * axis[j];
        }
    }
    return sum;
}

// Compares each component on its own. A tolerance of 0 asks for equal values, which callers use
// where no arithmetic may have touched the vector.
void jrExpectVector(const Vector3& actual, const Vector3& expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Gives a row whose words, flags and pointers are zero except for the type, the effective mass and
// the bias factor. A test can therefore read a nonzero word elsewhere as written by the code under
// test.
GenericRow jrRow(uint8_t type, float effectiveMass, float biasFactor) {
    GenericRow row;
    std::memset(static_cast<void*>(&row), 0, sizeof(row));
    row.type = type;
    row.word(kRowEffectiveMass) = effectiveMass;
    row.word(kRowBiasFactor) = biasFactor;
    return row;
}

} // namespace

class JointRowsTest : public JointTestWorld {
protected:
    // Builds a hard joint whose anchors, axes and limits all differ, so a word taken from the
    // wrong side or slot shows up. A null body becomes handle 0. Tests change single fields on the
    // returned joint after loading, before they write its row.
    SingleAxisJoint* makeSingleAxis(LowLevelBody* a, LowLevelBody* b, uint32_t mode) {
        SingleAxisJointDescriptor d;
        // Fields not assigned below load as zero, so the joint starts without damping and without
        // a wish for feedback.
        std::memset(&d, 0, sizeof(d));
        d.mode = mode;
        d.body0 = a != nullptr ? a->handle() : 0;
        d.body1 = b != nullptr ? b->handle() : 0;
        d.anchor0 = Vector3{0.5f, 0.25f, -0.75f};
        d.anchor1 = Vector3{-0.3f, 0.6f, 0.2f};
        // This axis has unit length (0.36 + 0.64 = 1), so an inverse mass of 0.5 alone gives K =
        // 0.5.
        d.axis0 = Vector3{0.0f, 0.6f, 0.8f};
        d.axis1 = Vector3{1.0f, 0.0f, 0.0f};
        d.biasVelocity = 0.4f;
        d.targetVelocity = 1.5f;
        d.minImpulse = -7.0f;
        d.maxImpulse = 9.0f;
        d.stiffness = kNoSpring;
        d.bodyFactor0 = 1.0f;
        d.bodyFactor1 = 1.0f;
        SingleAxisJoint* joint = singleAxisPool->acquire();
        joint->loadFromDescriptor(d);
        return joint;
    }
};

// ---- tools ----

TEST_F(JointRowsTest, SpringCoefficientsFollowTheirClosedForms) {
    struct Case {
        float stiffness, damping, dt;
    };
    // For the first case d = 100 / 60 + 5 = 6.667, so the bias scale is 1.667 / 6.667 = 0.25 and
    // gamma is 60 / 6.667 = 9. The second has no stiffness: bias scale 0 and gamma 1 / (2 x 0.01)
    // = 50.
    const Case cases[] = {
        {100.0f, 5.0f, 1.0f / 60}, {0.0f, 2.0f, 0.01f}, {50.0f, 0.0f, 0.02f}, {0.0f, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        // Damping is raised to kMinDamping. Without that floor the last case, with neither
        // stiffness nor damping, would divide by zero.
        const double damping = c.damping > kMinDamping ? c.damping : kMinDamping;
        const double d = static_cast<double>(c.stiffness) * c.dt + damping;
        // Neither result can be negative for these inputs, so a value the function failed to write
        // is caught.
        float gamma = -1, biasScale = -1;
        computeSpringCoefficients(c.stiffness, c.damping, c.dt, gamma, biasScale);
        EXPECT_NEAR(biasScale, c.stiffness * c.dt / d, 1e-6) << c.stiffness << " " << c.damping;
        // Gamma is compared as a ratio because it grows very large when d is small, where a fixed
        // tolerance would mean nothing.
        EXPECT_NEAR(gamma / (1.0 / (d * c.dt)), 1.0, 1e-5) << c.stiffness << " " << c.damping;
    }
}

TEST_F(JointRowsTest, ApplySpringScalesJointRowsByTheirModeAndLeavesOtherTypes) {
    struct Case {
        uint8_t type;
        float gamma, biasScale;
        bool soft, acceleration;
    };
    // The first row, in force mode, has f = 1 / (2 x 3 + 1) = 1/7: mass 2/7, bias 1.6 x 0.5 / 7
    // and softness 6/7. The second, in acceleration mode, has f = 1/4: mass 0.5, bias 0.2 and
    // softness 3/4. In both, f and the softness add up to 1.
    const Case cases[] = {{kRowJointLinear, 3.0f, 0.5f, true, false},
                          {kRowJointAngular, 3.0f, 0.5f, true, true},
                          {kRowJointLinear, 0.25f, 2.0f, false, false},
                          {kRowJointLinear, -1.0f, 0.5f, true, false},
                          {kRowJointAngular, std::numeric_limits<float>::quiet_NaN(), 0.5f, true, true},
                          {kRowJointLinear, 3.0f, -1.0f, true, false},
                          {kRowContactNormal, 3.0f, 0.5f, true, false},
                          {kRowPointFriction, 3.0f, 0.5f, true, false}};
    const float m = 2.0f, bias = 1.6f;
    for (const Case& c : cases) {
        GenericRow row = jrRow(c.type, m, bias);
        applySpring(row, c.gamma, c.biasScale, c.soft, c.acceleration);
        // Contact and point-friction rows must come back with mass, bias and softness as they
        // were, even though they are given a valid gamma and bias scale.
        const bool joint = c.type == kRowJointLinear || c.type == kRowJointAngular;
        double expectedBias = bias, expectedMass = m, expectedSoftness = 0;
        if (joint) {
            // The bias scale and gamma are judged separately. With gamma -1 and scale 0.5 the bias
            // still halves to 0.8 while the mass stays 2; with scale -1 only gamma acts.
            if (c.biasScale >= 0) {
                expectedBias *= c.biasScale;
            }
            // NaN fails this comparison as a negative gamma does, so both leave the mass alone and
            // the softness at 0.
            if (c.gamma >= 0) {
                const double f = c.acceleration ? 1.0 / (c.gamma + 1.0) : 1.0 / (m * c.gamma + 1.0);
                expectedBias *= f;
                expectedMass *= f;
                // A hard row is still weakened by gamma but keeps softness 0. The third case has f
                // = 1 / (2 x 0.25 + 1) = 2/3, so the mass becomes 1.333 and the bias 1.6 x 2 x 2/3
                // = 2.133.
                if (c.soft) {
                    expectedSoftness = c.acceleration ? 1.0 / (1.0 / c.gamma + 1.0) : m / (1.0 / c.gamma + m);
                }
            }
        }
        EXPECT_NEAR(row.word(kRowBiasFactor), expectedBias, 1e-6) << int(c.type) << " gamma " << c.gamma;
        EXPECT_NEAR(row.word(kRowEffectiveMass), expectedMass, 1e-6) << int(c.type) << " gamma " << c.gamma;
        EXPECT_NEAR(row.word(kRowSoftness), expectedSoftness, 1e-6) << int(c.type) << " gamma " << c.gamma;
    }
}

TEST_F(JointRowsTest, RelativeVelocityMeasuresEachRowTypeAlongItsAxes) {
    SolverBody a, b;
    // The reset gives both records defined contents; the velocities are then set by hand. The
    // masses do not matter, since only velocities are measured.
    resetStaticSolverBody(a);
    resetStaticSolverBody(b);
    a.linearVelocity = Vector3{1.0f, -2.0f, 0.5f};
    a.angularVelocity = Vector3{0.3f, 0.7f, -1.1f};
    b.linearVelocity = Vector3{-0.4f, 0.9f, 2.0f};
    b.angularVelocity = Vector3{1.3f, -0.2f, 0.6f};
    const Vector3 v4{0.2f, 0.4f, -0.1f}, v8{-0.5f, 0.3f, 0.9f}, v12{0.7f, -0.6f, 0.2f},
        v16{0.1f, 0.8f, -0.3f};
    // Every type value is tried. A type that none of the branches below names is expected to
    // measure 0.
    for (uint8_t type = 0; type < kConstraintRowTypeCount; ++type) {
        GenericRow row = jrRow(type, 0, 0);
        row.body0 = &a;
        row.body1 = &b;
        // The same words mean different things by type: linear and contact rows read all four
        // vectors as axes, angular rows read only the first two, and friction rows read the first
        // two as arms.
        row.setVector(4, v4);
        row.setVector(8, v8);
        row.setVector(12, v12);
        row.setVector(16, v16);
        double expected = 0;
        if (type == kRowContactNormal || type == kRowJointLinear) {
            // Body 1's share is subtracted, so the result is body 0's velocity relative to body 1.
            // The angular axes already hold arm x axis, which is why no arm appears here.
            expected = jtDot(v4, a.linearVelocity) + jtDot(v12, a.angularVelocity) -
                       (jtDot(v8, b.linearVelocity) + jtDot(v16, b.angularVelocity));
        } else if (type == kRowJointAngular) {
            expected = jtDot(v4, a.angularVelocity) - jtDot(v8, b.angularVelocity);
        } else if (type == kRowPointFriction || type == kRowPointFrictionAnisotropic) {
            const Quaternion frame = jtAxisAngle(Vector3{1, 2, 3}, 0.8f);
            // The frame is stored after the four vectors, so none of them can overwrite it.
            row.setFrame(frame);
            const Vector3 normal = jtRotate(frame, Vector3{1, 0, 0});
            // A friction row has no ready angular axes, so each body's velocity at its contact
            // point is v + w x arm. The difference is then measured along the frame's x axis, the
            // normal.
            const Vector3 u = jtSub(jtAdd(a.linearVelocity, jtCross(a.angularVelocity, v4)),
                                    jtAdd(b.linearVelocity, jtCross(b.angularVelocity, v8)));
            expected = jtDot(u, normal);
        }
        EXPECT_NEAR(relativeVelocity(row), expected, 1e-5) << "row type " << int(type);
    }
}

TEST_F(JointRowsTest, TheSolverBodyArrayKeepsItsBlockUntilALargerCountArrives) {
    SolverBodyArray array;
    ASSERT_TRUE(array.reset(4));
    EXPECT_EQ(array.capacity, 4u);
    // The block must start on a 16-byte boundary, and the check is repeated after the array has
    // grown.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data) % 16, 0u);
    // The count is raised by hand so that the next reset can be seen to set it back to 0.
    array.count = 3;
    SolverBody* first = array.data;
    ASSERT_TRUE(array.reset(2));
    EXPECT_EQ(array.data, first) << "a smaller count keeps the block";
    EXPECT_EQ(array.capacity, 4u);
    EXPECT_EQ(array.count, 0u);
    // 9 exceeds the capacity of 4, so a new block is needed. It gets exactly 9 records, without
    // the spare room the row buffer takes when it grows.
    ASSERT_TRUE(array.reset(9));
    EXPECT_EQ(array.capacity, 9u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data) % 16, 0u);
    array.release();
    EXPECT_EQ(array.data, nullptr);
}

TEST_F(JointRowsTest, CompletingAPointFrictionRowOnceGivesTheFrameMassesAndBiasImpulses) {
    LowLevelBody* a = makeBody({0, 0, 0}, jtAxisAngle({0, 1, 1}, 0.6f), 0.5f, {0.2f, 0.4f, 0.3f});
    LowLevelBody* b = makeBody({1, 0, 0}, jtAxisAngle({1, 0, 1}, -0.4f), 0.25f, {0.1f, 0.6f, 0.5f});
    struct Case {
        uint8_t flags;
    };
    // Both body pointers are set in each case, so the flags alone decide whose mass counts. The
    // last case counts neither body.
    const Case cases[] = {{kRowFlagBody0 | kRowFlagBody1}, {kRowFlagBody0}, {kRowFlagBody1}, {0}};
    for (const Case& c : cases) {
        GenericRow row = jrRow(kRowPointFriction, 0, 0);
        // The incomplete flag is what makes completion do its work; it is cleared afterwards so
        // the work happens once.
        row.flags = static_cast<uint8_t>(c.flags | kRowFlagIncomplete);
        row.body0 = a->solverBody;
        row.body1 = b->solverBody;
        const Vector3 arm0{0.3f, -0.2f, 0.5f}, arm1{-0.6f, 0.1f, 0.4f};
        row.setVector(kRowArm0, arm0);
        row.setVector(kRowArm1, arm1);
        const Quaternion frame = jtAxisAngle({0.3f, -1, 0.5f}, 1.1f);
        row.setFrame(frame);
        // Before completion these words hold plain biases, one per frame axis. Completion
        // multiplies them in place and turns them into impulses.
        const float biases[3] = {0.5f, -0.25f, 2.0f};
        for (int i = 0; i < 3; ++i) {
            row.word(kRowBiasImpulses + i) = biases[i];
        }
        completePointFrictionRow(row);
        EXPECT_EQ(row.flags & kRowFlagIncomplete, 0);
        for (int i = 0; i < 3; ++i) {
            // A unit vector along frame axis i, turned into world space below: 0 is the normal, 1
            // and 2 are the tangents.
            Vector3 e{0, 0, 0};
            *e.componentAt(i) = 1.0f;
            const Vector3 axis = jtRotate(frame, e);
            const double k = ((c.flags & kRowFlagBody0) ? jrLinearK(*a->solverBody, arm0, axis) : 0.0) +
                             ((c.flags & kRowFlagBody1) ? jrLinearK(*b->solverBody, arm1, axis) : 0.0);
            // With neither body counted K is 0, and the mass must be 0 rather than infinite. The
            // bias impulses then become 0 as well.
            const double mass = k != 0 ? 1.0 / k : 0.0;
            EXPECT_NEAR(row.word(kRowFrameMasses + i), mass, 1e-4 * (1 + mass)) << "axis " << i;
            // Only the normal's bias takes kFrictionBiasScale. With a mass of 0.5 on each axis,
            // the bias 2.0 on axis 2 would become 1.0, while the 0.5 on axis 0 would become 0.25 x
            // kFrictionBiasScale.
            const double scale = i == 0 ? kFrictionBiasScale : 1.0;
            EXPECT_NEAR(row.word(kRowBiasImpulses + i), biases[i] * mass * scale, 1e-4 * (1 + mass));
        }
        // A second completion would multiply the bias by the mass again, so an unchanged word
        // shows that the cleared flag stopped it.
        const float again = row.word(kRowBiasImpulses);
        completePointFrictionRow(row);
        EXPECT_EQ(row.word(kRowBiasImpulses), again) << "a completed row is left alone";
    }
}

TEST_F(JointRowsTest, TheRowBufferGrowsToTwiceItsCapacityPlusThreeRowsAndKeepsItsRows) {
    LowLevelBody* a = makeBody({0, 0, 0}, Quaternion{0, 0, 0, 1}, 1.0f, {1, 1, 1});
    SingleAxisJoint* joint = makeSingleAxis(a, nullptr, kSingleAxisLinear);
    const uint32_t rowBytes = sizeof(GenericRow);
    // A model of the growth: a row is appended after growing while length + row >= capacity.
    uint32_t length = 0, capacity = 0;
    for (int i = 0; i < 40; ++i) {
        // The comparison includes equality, so the buffer grows even when the row would fit
        // exactly. Counted in rows, the capacity becomes 3 at the first row, 9 at the third, 21 at
        // the ninth and 45 at the twenty-first, which lasts for all 40.
        while (length + rowBytes >= capacity) {
            capacity = 2 * capacity + 3 * (rowBytes > 16 ? rowBytes : 16);
        }
        length += rowBytes;
        // The row's index is stored as its target velocity, so a row lost, moved or damaged by a
        // later growth can be recognised.
        joint->targetVelocity = static_cast<float>(i);
        writeSingleAxisJointRow(*joint, buffer, 0.02f);
        ASSERT_EQ(buffer.length, length);
        ASSERT_EQ(buffer.capacity, capacity) << "after row " << i;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.data) % 16, 0u);
    }
    for (uint32_t i = 0; i < rowCount(); ++i) {
        EXPECT_EQ(rowAt(i)->word(kRowTargetVelocity), static_cast<float>(i)) << "rows survive the growth";
    }
}

// ---- single-axis joint ----

TEST_F(JointRowsTest, ASingleAxisLinearRowHasTheEffectiveMassOfItsRotatedArmsAndAxes) {
    // The two bodies have different rotations, so an axis or arm left in local space, or turned by
    // the other body's rotation, misses the expected value.
    const Quaternion q0 = jtAxisAngle({1, 2, -1}, 0.9f), q1 = jtAxisAngle({-2, 1, 3}, 1.7f);
    LowLevelBody* a = makeBody({1, 2, 3}, q0, 0.5f, {0.3f, 0.2f, 0.6f});
    LowLevelBody* b = makeBody({-1, 0, 2}, q1, 2.0f, {1.5f, 0.7f, 0.4f});
    world->setVelocityBiasScale(0.75f);
    SingleAxisJoint* joint = makeSingleAxis(a, b, kSingleAxisLinear);
    // The return value is 0 even though a row is written, so the row count has to be checked
    // separately.
    EXPECT_EQ(writeSingleAxisJointRow(*joint, buffer, 1.0f / 60), 0u);
    ASSERT_EQ(rowCount(), 1u);
    const GenericRow& row = *rowAt(0);
    // Each body turns its own axis and anchor. The arms are the rotated anchors alone; the body
    // positions do not enter them.
    const Vector3 axis0 = jtRotate(q0, joint->axis0), axis1 = jtRotate(q1, joint->axis1);
    const Vector3 arm0 = jtRotate(q0, joint->anchor0), arm1 = jtRotate(q1, joint->anchor1);
    const double k = jrLinearK(*a->solverBody, arm0, axis0) + jrLinearK(*b->solverBody, arm1, axis1);
    EXPECT_EQ(row.type, kRowJointLinear);
    // The incomplete flag is set although the effective mass is already filled in, so the flag
    // does not mean that the mass is missing.
    EXPECT_EQ(row.flags, kRowFlagIncomplete | kRowFlagBody0 | kRowFlagBody1);
    EXPECT_EQ(row.body0, a->solverBody);
    EXPECT_EQ(row.body1, b->solverBody);
    EXPECT_EQ(row.feedback, nullptr);
    jrExpectVector(row.vector(kRowAxis0), axis0, 1e-5f, "axis 0");
    jrExpectVector(row.vector(kRowAxis1), axis1, 1e-5f, "axis 1");
    jrExpectVector(row.vector(kRowAngularAxis0), jtCross(arm0, axis0), 1e-5f, "angular axis 0");
    jrExpectVector(row.vector(kRowAngularAxis1), jtCross(arm1, axis1), 1e-5f, "angular axis 1");
    EXPECT_NEAR(row.word(kRowEffectiveMass), 1.0 / k, 1e-5);
    // The bias factor is the effective mass times kRowBiasScale, so it follows the mass and is 0
    // when the mass is 0.
    EXPECT_NEAR(row.word(kRowBiasFactor), kRowBiasScale / k, 1e-5);
    // The world's velocity bias scale is applied when the row is written: 0.75 x 0.4 = 0.3.
    EXPECT_FLOAT_EQ(row.word(kRowBiasVelocity), 0.75f * 0.4f);
    EXPECT_EQ(row.word(kRowImpulseScale), 1.0f);
    EXPECT_EQ(row.word(kRowTargetVelocity), 1.5f);
    EXPECT_EQ(row.word(kRowMinImpulse), -7.0f);
    EXPECT_EQ(row.word(kRowMaxImpulse), 9.0f);
    EXPECT_EQ(row.word(kRowUnbiasedImpulse), 0.0f);
    EXPECT_EQ(row.word(kRowAccumulatedImpulse), 0.0f);
}

TEST_F(JointRowsTest, ASingleAxisAngularRowUsesOnlyTheAxesAndTheInertias) {
    const Quaternion q0 = jtAxisAngle({0, 1, 0}, 0.5f);
    LowLevelBody* a = makeBody({0, 0, 0}, q0, 0.5f, {0.3f, 0.2f, 0.6f});
    LowLevelBody* b = makeBody({0, 0, 0}, Quaternion{0, 0, 0, 1}, 2.0f, {1.5f, 0.7f, 0.4f});
    SingleAxisJoint* joint = makeSingleAxis(a, b, kSingleAxisAngular);
    // The row then points at the feedback inside the joint, so the joint must outlive the row.
    joint->wantsFeedback = 1;
    writeSingleAxisJointRow(*joint, buffer, 0.02f);
    ASSERT_EQ(rowCount(), 1u);
    const GenericRow& row = *rowAt(0);
    const Vector3 axis0 = jtRotate(q0, joint->axis0);
    // The inverse masses 0.5 and 2.0 stay out of K. Body 1 is not rotated, so its local axis
    // serves as the world axis and adds 1.5, the x entry of its inverse inertia.
    const double k = jrAngularK(*a->solverBody, axis0) + jrAngularK(*b->solverBody, joint->axis1);
    EXPECT_EQ(row.type, kRowJointAngular);
    EXPECT_NEAR(row.word(kRowEffectiveMass), 1.0 / k, 1e-5);
    EXPECT_EQ(row.feedback, &joint->feedback);
}

TEST_F(JointRowsTest, SingleAxisRowsBetweenStaticBodiesOrOfAnUnknownModeCarryNoMass) {
    SingleAxisJoint* world0 = makeSingleAxis(nullptr, nullptr, kSingleAxisLinear);
    writeSingleAxisJointRow(*world0, buffer, 0.02f);
    ASSERT_EQ(rowCount(), 1u);
    EXPECT_EQ(rowAt(0)->body0, &staticBody) << "a missing body is the static record";
    // Two bodies without mass give K = 0. The row is still written, with mass and bias factor 0
    // instead of a division by zero.
    EXPECT_EQ(rowAt(0)->word(kRowEffectiveMass), 0.0f);
    EXPECT_EQ(rowAt(0)->word(kRowBiasFactor), 0.0f);
    jrExpectVector(rowAt(0)->vector(kRowAxis0), world0->axis0, 0, "a missing body keeps the local axis");

    LowLevelBody* a = makeBody({0, 0, 0}, Quaternion{0, 0, 0, 1}, 1.0f, {1, 1, 1});
    SingleAxisJoint* unweighted = makeSingleAxis(a, nullptr, kSingleAxisLinear);
    // The factor is cleared after loading, so the writer must read it from the joint. Body 0 has
    // mass, but without its flag it adds nothing, and the static body 1 adds 0, so the effective
    // mass is 0.
    unweighted->bodyFactor0 = 0.0f;
    writeSingleAxisJointRow(*unweighted, buffer, 0.02f);
    ASSERT_EQ(rowCount(), 2u);
    EXPECT_EQ(rowAt(1)->flags, kRowFlagIncomplete | kRowFlagBody1)
        << "a zero body factor leaves the body out";
    EXPECT_EQ(rowAt(1)->word(kRowEffectiveMass), 0.0f);

    SingleAxisJoint* other = makeSingleAxis(a, nullptr, 3);
    writeSingleAxisJointRow(*other, buffer, 0.02f);
    EXPECT_EQ(rowCount(), 2u) << "a mode other than 1 or 2 writes nothing";
}

TEST_F(JointRowsTest, ASingleAxisSpringSoftensTheRowByItsStiffnessAndDamping) {
    struct Case {
        float stiffness, damping;
        bool soft;
        bool springs;
    };
    // The last case has neither stiffness nor damping and stays hard even with soft constraints
    // on. Damping alone, as in the second case, is enough to turn the spring on.
    const Case cases[] = {{200.0f, 3.0f, true, true},
                          {kNoSpring, 4.0f, false, true},
                          {50.0f, 0.0f, true, true},
                          {kNoSpring, 0.0f, true, false}};
    for (const Case& c : cases) {
        // Emptying the buffer keeps this pass's row at index 0.
        buffer.reset(0, &staticBody);
        // With zero inverse inertia the arm adds nothing to K, so K = 0.5 and m = 2 for the unit
        // axis.
        LowLevelBody* a = makeBody({0, 0, 0}, Quaternion{0, 0, 0, 1}, 0.5f, {0, 0, 0});
        SingleAxisJoint* joint = makeSingleAxis(a, nullptr, kSingleAxisLinear);
        joint->stiffness = c.stiffness;
        joint->damping = c.damping;
        world->setSoftConstraints(c.soft);
        const float dt = 0.02f;
        writeSingleAxisJointRow(*joint, buffer, dt);
        ASSERT_EQ(rowCount(), 1u);
        const double m = 1.0 / (0.5 * jtDot(joint->axis0, joint->axis0));
        double mass = m, bias = m * kRowBiasScale, softness = 0;
        if (c.springs) {
            const double cdt = c.stiffness * dt;
            // First case: cdt = 4 and d = 7, so gamma = 1 / 0.14 = 7.143 and f = 1 / 15.286 =
            // 0.0654. The mass falls from 2 to 0.131, the bias factor is also scaled by 4/7, and
            // the softness is 2 / 2.14 = 0.935.
            const double d = cdt + (c.damping > kMinDamping ? c.damping : kMinDamping);
            const double gamma = 1.0 / (dt * d);
            const double f = 1.0 / (m * gamma + 1.0);
            bias *= cdt / d * f;
            mass *= f;
            softness = c.soft ? m / (1.0 / gamma + m) : 0.0;
        }
        EXPECT_NEAR(rowAt(0)->word(kRowEffectiveMass), mass, 1e-5 * m) << c.stiffness << " " << c.damping;
        EXPECT_NEAR(rowAt(0)->word(kRowBiasFactor), bias, 1e-5 * m) << c.stiffness << " " << c.damping;
        EXPECT_NEAR(rowAt(0)->word(kRowSoftness), softness, 1e-5 * m) << c.stiffness << " " << c.damping;
    }
}

// ---- point-friction joint ----

class PointFrictionRowTest : public JointRowsTest {
protected:
    // Builds a joint with separate static and dynamic friction for each tangent. The second pair
    // reaches the row only when the joint is anisotropic. A null body becomes handle 0, as for the
    // single-axis joint.
    PointFrictionJoint* makePoint(LowLevelBody* a, LowLevelBody* b, bool anisotropic) {
        PointFrictionJointDescriptor d;
        std::memset(&d, 0, sizeof(d));
        d.body0 = a != nullptr ? a->handle() : 0;
        d.body1 = b != nullptr ? b->handle() : 0;
        d.anchor0 = Vector3{0.1f, -0.5f, 0.2f};
        d.localFrame = jtAxisAngle({0, 0, 1}, 1.5707964f); // the normal along the body's y
        d.anchor1 = Vector3{0.0f, 0.5f, 0.0f};
        d.bias = Vector3{0.2f, 0.4f, -0.6f};
        d.targetVelocity = 0.3f;
        d.minImpulse = 0.0f;
        d.maxImpulse = 100.0f;
        d.staticFriction0 = 0.8f;
        d.staticFriction1 = 0.4f;
        d.dynamicFriction0 = 0.6f;
        d.dynamicFriction1 = 0.3f;
        d.anisotropic = anisotropic ? 1 : 0;
        d.bodyFactor0 = 1.0f;
        d.bodyFactor1 = 1.0f;
        PointFrictionJoint* joint = pointFrictionPool->acquire();
        joint->loadFromDescriptor(d);
        return joint;
    }
};

TEST_F(PointFrictionRowTest, TheRowCarriesTheWorldFrameArmsAndFrictionCoefficientsOfItsKind) {
    const Quaternion q0 = jtAxisAngle({1, 0, 0}, 0.4f);
    LowLevelBody* a = makeBody({0, 1, 0}, q0, 1.0f, {1, 1, 1});
    // This body has no mass, yet its flag is expected in the row: the flags do not depend on
    // whether a body can move.
    LowLevelBody* b = makeBody({0, 0, 0}, Quaternion{0, 0, 0, 1}, 0.0f, {0, 0, 0});
    world->setVelocityBiasScale(0.5f);
    for (bool anisotropic : {false, true}) {
        buffer.reset(0, &staticBody);
        PointFrictionJoint* joint = makePoint(a, b, anisotropic);
        uint32_t counter = 0;
        // False means that neither body asked for reports; the counter then keeps its value.
        EXPECT_FALSE(writePointFrictionJointRow(*joint, buffer, counter));
        ASSERT_EQ(rowCount(), 1u);
        const GenericRow& row = *rowAt(0);
        EXPECT_EQ(row.type, anisotropic ? kRowPointFrictionAnisotropic : kRowPointFriction);
        EXPECT_EQ(row.flags, kRowFlagIncomplete | kRowFlagBody0 | kRowFlagBody1);
        jrExpectVector(row.vector(kRowArm0), jtRotate(q0, joint->anchor0), 1e-5f, "arm 0");
        // The local frame is applied first and the body's rotation second; swapping the factors
        // would give another normal.
        const Vector3 normal = jtRotate(jtMultiply(q0, joint->localFrame), Vector3{1, 0, 0});
        const Quaternion frame = row.frame();
        // Only the normal is compared, not the whole quaternion, so this check leaves the
        // direction of the tangents open.
        jrExpectVector(jtRotate(frame, Vector3{1, 0, 0}), normal, 1e-5f, "frame normal");
        // The world's bias scale of 0.5 halves (0.2, 0.4, -0.6). These are still biases, since the
        // row has not been completed.
        jrExpectVector(row.vector(kRowBiasImpulses), Vector3{0.1f, 0.2f, -0.3f}, 1e-6f, "bias");
        EXPECT_EQ(row.word(kRowStaticFriction1), 0.8f);
        EXPECT_EQ(row.word(kRowDynamicFriction1), 0.6f);
        EXPECT_EQ(row.word(kRowStaticFriction2), anisotropic ? 0.4f : 0.0f);
        EXPECT_EQ(row.word(kRowDynamicFriction2), anisotropic ? 0.3f : 0.0f);
        // The ratio is the first coefficient over the second: 0.8 / 0.4 = 2. An isotropic row
        // holds 0 here and in its second pair.
        EXPECT_FLOAT_EQ(row.word(kRowFrictionRatio), anisotropic ? 2.0f : 0.0f);
        EXPECT_EQ(row.word(kRowMaxImpulse), 100.0f);
        EXPECT_EQ(row.word(kRowMinImpulse), 0.0f);
        EXPECT_EQ(row.word(kRowTargetVelocity), 0.3f);
        EXPECT_EQ(row.feedback, nullptr);
        EXPECT_EQ(counter, 0u);
    }
}

TEST_F(PointFrictionRowTest, AnApproachFasterThanTheBounceThresholdBecomesTheRestitutionTarget) {
    struct Case {
        float approach; // body 0's velocity along the normal (-y here)
        bool bounces;
    };
    // Approaching velocities are negative, so the threshold is too: -2.5 lies below -2 and
    // bounces, while -1 and the separating 3 do not.
    world->setBounceThreshold(-2.0f);
    const Case cases[] = {{-5.0f, true}, {-2.5f, true}, {-1.0f, false}, {3.0f, false}};
    for (const Case& c : cases) {
        buffer.reset(0, &staticBody);
        LowLevelBody* a = makeBody({0, 1, 0}, Quaternion{0, 0, 0, 1}, 1.0f, {1, 1, 1});
        // The velocity must be in the solver body before the row is written, because the writer
        // measures the approach from it.
        a->solverBody->linearVelocity = Vector3{0.0f, c.approach, 0.0f};
        PointFrictionJoint* joint = makePoint(a, nullptr, false);
        joint->restitution = 0.5f;
        uint32_t counter = 0;
        writePointFrictionJointRow(*joint, buffer, counter);
        const GenericRow& row = *rowAt(0);
        // The frame's normal is the world y axis, so the measured velocity is the approach itself.
        EXPECT_NEAR(relativeVelocity(row), c.approach, 1e-5);
        // A bounce replaces the joint's own target: an approach of -5 with restitution 0.5 gives
        // 2.5, and -2.5 gives 1.25. Otherwise the target stays 0.3.
        EXPECT_FLOAT_EQ(row.word(kRowTargetVelocity), c.bounces ? -0.5f * c.approach : 0.3f) << c.approach;
        // A bouncing row drops its normal bias, so the rebound speed comes from the restitution
        // alone. Without a bounce the 0.2 passes through unchanged.
        EXPECT_FLOAT_EQ(row.word(kRowBiasImpulses), c.bounces ? 0.0f : 0.2f) << c.approach;
    }
}

TEST_F(PointFrictionRowTest, FeedbackIsCarriedWhenABodyWantsReportsOrTheJointAlwaysReports) {
    struct Case {
        bool bodyReports, alwaysReport;
        bool result, feedback;
    };
    // The two outcomes are separate: a joint that always reports carries feedback but is not
    // counted, while a body that wants reports makes the writer return true and raises the
    // counter.
    const Case cases[] = {{false, false, false, false},
                          {false, true, false, true},
                          {true, false, true, true},
                          {true, true, true, true}};
    for (const Case& c : cases) {
        buffer.reset(0, &staticBody);
        LowLevelBody* a = makeBody({0, 1, 0}, Quaternion{0, 0, 0, 1}, 1.0f, {1, 1, 1});
        LowLevelBody* b = makeBody({0, 0, 0}, Quaternion{0, 0, 0, 1}, 1.0f, {1, 1, 1});
        if (c.bodyReports) {
            b->reportThreshold = 10.0f;
        }
        PointFrictionJoint* joint = makePoint(a, b, false);
        joint->alwaysReport = c.alwaysReport ? 1 : 0;
        // Stands for a sum left from an earlier step. It must be cleared when the row carries
        // feedback and left alone when it does not.
        joint->feedback.normalImpulse = 5.0f;
        // Starting from 7 shows that the writer adds to the counter instead of setting it.
        uint32_t counter = 7;
        EXPECT_EQ(writePointFrictionJointRow(*joint, buffer, counter), c.result);
        EXPECT_EQ(counter, c.result ? 8u : 7u);
        EXPECT_EQ(rowAt(0)->feedback, c.feedback ? &joint->feedback : nullptr);
        EXPECT_EQ(joint->feedback.normalImpulse, c.feedback ? 0.0f : 5.0f)
            << "the sums restart with feedback";
    }
}

// ---- six-axis rows ----

TEST_F(JointRowsTest, SixAxisRowsAreTwoSidedOrOneSidedWithTheJointsImpulseScale) {
    LowLevelBody* a = makeBody({0, 0, 0}, Quaternion{0, 0, 0, 1}, 0.5f, {0.2f, 0.3f, 0.4f});
    SixAxisJoint* joint = sixAxisPool->acquire();
    joint->body0 = a;
    // No descriptor is loaded here, so the solver body has to be set by hand along with the body.
    joint->solverBody0 = a->solverBody;
    joint->impulseScale = 0.7f;
    const Vector3 arm{0.0f, 1.0f, 0.0f}, axis{1.0f, 0.0f, 0.0f};
    for (bool oneSided : {false, true}) {
        buffer.reset(0, &staticBody);
        GenericRow* linear =
            writeSixAxisLinearRow(*joint, buffer, oneSided, arm, arm, axis, 0.25f, 40.0f, nullptr, 0.02f, 3);
        // The pointer to the linear row is still used after this second append. That works because
        // the buffer's first growth makes room for three rows, so the second row does not move the
        // block.
        GenericRow* angular =
            writeSixAxisAngularRow(*joint, buffer, oneSided, axis, 0.5f, 30.0f, nullptr, 0.02f, 0);
        ASSERT_NE(linear, nullptr);
        ASSERT_NE(angular, nullptr);
        const uint8_t sided = oneSided ? kRowFlagKeepPositiveBias : 0;
        EXPECT_EQ(linear->flags, kRowFlagIncomplete | kRowFlagBody0 | kRowFlagBody1 | sided);
        EXPECT_EQ(linear->rowsFollowing, 3);
        EXPECT_EQ(linear->word(kRowMaxImpulse), 40.0f);
        // A one-sided row may act in one direction only, so its lower bound is 0; a two-sided row
        // mirrors its upper bound.
        EXPECT_EQ(linear->word(kRowMinImpulse), oneSided ? 0.0f : -40.0f);
        EXPECT_EQ(angular->word(kRowMinImpulse), oneSided ? 0.0f : -30.0f);
        EXPECT_EQ(linear->word(kRowImpulseScale), 0.7f);
        EXPECT_EQ(linear->word(kRowBiasVelocity), 0.25f);
        // Feedback is attached although the test sets no flag asking for it, unlike the
        // single-axis joint.
        EXPECT_EQ(linear->feedback, &joint->feedback);
        // K = m + (arm x axis) . I (arm x axis) = 0.5 + 0.4 for the arm y and axis x.
        EXPECT_NEAR(linear->word(kRowEffectiveMass), 1.0 / 0.9, 1e-6);
        // For the x axis the angular K is the x entry of the inverse inertia, 0.2, which gives a
        // mass of 5. The inverse mass of 0.5 does not enter.
        EXPECT_NEAR(angular->word(kRowEffectiveMass), 1.0 / 0.2, 1e-5);
        EXPECT_NEAR(angular->word(kRowBiasFactor), kRowBiasScale / 0.2, 1e-5);
    }
}

TEST_F(JointRowsTest, ASixAxisLimitRowBouncesAndSoftensByItsRecord) {
    LowLevelBody* a = makeBody({0, 0, 0}, Quaternion{0, 0, 0, 1}, 0.5f, {0, 0, 0});
    a->solverBody->linearVelocity = Vector3{-4.0f, 0, 0};
    SixAxisJoint* joint = sixAxisPool->acquire();
    joint->body0 = a;
    joint->solverBody0 = a->solverBody;
    joint->impulseScale = 1.0f;
    world->setBounceThreshold(-2.0f);
    const Vector3 zero{0, 0, 0}, axis{1, 0, 0};
    // The record holds restitution, stiffness and damping in that order. The body moves at -4
    // along the axis, faster than the threshold of -2, so this row bounces.
    const JointLimitParams bounce{0.5f, 0.0f, 0.0f};
    GenericRow* row =
        writeSixAxisLinearRow(*joint, buffer, true, zero, zero, axis, 0, 10.0f, &bounce, 0.02f, 0);
    EXPECT_FLOAT_EQ(row->word(kRowTargetVelocity), 2.0f) << "-(0.5 x -4)";
    EXPECT_FLOAT_EQ(row->word(kRowEffectiveMass), 2.0f) << "no stiffness: a hard row";
    const JointLimitParams spring{0.0f, 100.0f, 2.0f};
    row = writeSixAxisLinearRow(*joint, buffer, true, zero, zero, axis, 0, 10.0f, &spring, 0.02f, 0);
    // d = 4, gamma = 12.5 and f = 1/26, so the mass falls from 2 to 0.077. The bias factor is also
    // halved, since the stiffness part is 2 of the 4 in d.
    const double d = 100.0 * 0.02 + 2.0, gamma = 1.0 / (d * 0.02), f = 1.0 / (2.0 * gamma + 1.0);
    EXPECT_NEAR(row->word(kRowEffectiveMass), 2.0 * f, 1e-6);
    EXPECT_NEAR(row->word(kRowBiasFactor), 2.0 * kRowBiasScale * (100.0 * 0.02 / d) * f, 1e-6);
    // The body still moves at -4, but with restitution 0 the target is 0.
    EXPECT_EQ(row->word(kRowTargetVelocity), 0.0f);
}

// ---- feedback ----

TEST_F(JointRowsTest, FeedbackReceiversSumTheirRowsImpulses) {
    GenericRow row = jrRow(kRowJointLinear, 0, 0);
    row.word(kRowUnbiasedImpulse) = 2.0f;
    row.word(kRowAccumulatedImpulse) = 3.0f;
    SingleAxisJoint* single = singleAxisPool->acquire();
    single->feedback.receive(row);
    // The second argument is the accumulated impulse and the first the unbiased one. Without the
    // flag the sum is 3 from the row plus 7 from here.
    single->feedback.reportImpulses(5.0f, 7.0f);
    EXPECT_EQ(single->feedback.impulseSum, 10.0f) << "accumulated impulses without the unbiased flag";
    single->feedback.unbiased = 1;
    single->feedback.receive(row);
    single->feedback.reportImpulses(5.0f, 7.0f);
    // The sum carries on from 10 and now takes the unbiased values: 10 + 2 + 5 = 17. Changing the
    // flag does not restart it.
    EXPECT_EQ(single->feedback.impulseSum, 17.0f);

    PointFrictionJoint* point = pointFrictionPool->acquire();
    GenericRow friction = jrRow(kRowPointFriction, 0, 0);
    const Quaternion frame = jtAxisAngle({1, 1, 0}, 0.7f);
    friction.setFrame(frame);
    friction.word(kRowNormalImpulse) = 4.0f;
    const Vector3 t1 = jtRotate(frame, {0, 1, 0}), t2 = jtRotate(frame, {0, 0, 1});
    // The row keeps its friction impulse as one world vector. The receiver must project it onto
    // the frame's two tangents to recover 1.5 and -0.5.
    friction.setVector(kRowFrictionImpulse, jtAdd(jtScale(t1, 1.5f), jtScale(t2, -0.5f)));
    point->feedback.receive(friction);
    EXPECT_FLOAT_EQ(point->feedback.normalImpulse, 4.0f);
    EXPECT_NEAR(point->feedback.tangent1Impulse, 1.5f, 1e-5);
    EXPECT_NEAR(point->feedback.tangent2Impulse, -0.5f, 1e-5);
}

TEST_F(JointRowsTest, ASixAxisLockOrLimitRowAtTheBreakForceBreaksTheJointButADriveRowDoesNot) {
    struct Case {
        uint8_t type, flags;
        float impulse;
        bool breaks;
    };
    // Linear rows are held against the break force and angular rows against the break torque. The
    // size of the impulse counts, not its sign, and reaching the limit is enough: -10 breaks the
    // joint, -9.99 does not.
    const Case cases[] = {{kRowJointLinear, 0, 10.0f, true},
                          {kRowJointLinear, 0, -9.99f, false},
                          {kRowJointLinear, 0, -10.0f, true},
                          {kRowJointLinear, kRowFlagDriveTarget, 50.0f, false},
                          {kRowJointAngular, 0, 4.0f, true},
                          {kRowJointAngular, 0, 3.5f, false},
                          {kRowJointAngular, kRowFlagDriveTarget, 9.0f, false}};
    for (const Case& c : cases) {
        SixAxisJoint* joint = sixAxisPool->acquire();
        joint->breakForce = 10.0f;
        joint->breakTorque = 4.0f;
        GenericRow row = jrRow(c.type, 0, 0);
        row.flags = c.flags;
        // An axis of length 2 shows that the break test uses the impulse word alone: 3.5 gives a
        // vector of length 7, above the torque limit of 4, yet the joint holds.
        row.setVector(kRowAxis0, Vector3{0, 2, 0});
        row.word(kRowUnbiasedImpulse) = c.impulse;
        joint->feedback.receive(row);
        EXPECT_EQ(joint->broken, c.breaks ? 1 : 0) << int(c.type) << " " << c.impulse;
        // The sum is the axis times the impulse. Drive rows are added to it too, although they
        // cannot break the joint.
        const Vector3 expected{0, 2 * c.impulse, 0};
        jrExpectVector(c.type == kRowJointLinear ? joint->feedback.linearImpulse
                                                 : joint->feedback.angularImpulse,
                       expected, 1e-6f, "impulse sum");
        sixAxisPool->release(joint);
        joint->broken = 0;
        joint->feedback.linearImpulse.setZero();
        joint->feedback.angularImpulse.setZero();
    }
}

// ---- time step ----

TEST_F(JointRowsTest, NoWriterOrBuildWritesARowForAZeroNegativeOrNonFiniteStep) {
    LowLevelBody* a = makeBody({0, 0, 0}, Quaternion{0, 0, 0, 1}, 1.0f, {1, 1, 1});
    SingleAxisJoint* single = makeSingleAxis(a, nullptr, kSingleAxisLinear);
    // A stiffness makes the row a spring, whose coefficients divide by the time step.
    single->stiffness = 10.0f;
    PointFrictionJoint* point = pointFrictionPool->acquire();
    point->body0 = a;
    point->localFrame = Quaternion{0, 0, 0, 1};
    SixAxisJoint* six = sixAxisPool->acquire();
    six->body0 = a;
    six->frame0.orientation = six->frame1.orientation = Quaternion{0, 0, 0, 1};
    six->setMotionFlags(0xAAA); // every axis locked
    const JointLimitParams spring{0.0f, 100.0f, 1.0f};
    const Vector3 zero{0, 0, 0}, axis{1, 0, 0};
    // Negative zero compares equal to zero, and NaN fails every ordered comparison, so a plain
    // test for dt <= 0 would let NaN and positive infinity through.
    const float steps[] = {0.0f,
                           -0.0f,
                           -0.02f,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    for (float dt : steps) {
        uint32_t counter = 0;
        EXPECT_EQ(writeSingleAxisJointRow(*single, buffer, dt), 0u);
        EXPECT_EQ(single->buildRows(buffer, dt, counter), 0u);
        EXPECT_EQ(point->buildRows(buffer, dt, counter), 0u);
        EXPECT_EQ(six->buildRows(buffer, dt, counter), 0u);
        EXPECT_EQ(writeSixAxisLinearRow(*six, buffer, false, zero, zero, axis, 0, 1, &spring, dt, 0),
                  nullptr);
        EXPECT_EQ(writeSixAxisAngularRow(*six, buffer, false, axis, 0, 1, &spring, dt, 0), nullptr);
        // This is the decisive check for the single-axis writer, because it also returns 0 when it
        // does write a row.
        EXPECT_EQ(buffer.length, 0u) << "dt " << dt;
        EXPECT_EQ(counter, 0u);
    }
    // The same joints are built with a usable step, which shows that the step, and not their
    // setup, kept the rows out above.
    uint32_t counter = 0;
    six->buildRows(buffer, 0.02f, counter);
    single->buildRows(buffer, 0.02f, counter);
    EXPECT_EQ(rowCount(), 7u) << "a usable step writes the six locks and the single-axis row";
}
