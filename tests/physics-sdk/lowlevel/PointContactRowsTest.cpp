// Covers the per-point store's contact rows: the separation bias and the bounce rule as a table (a
// separation of -0.01 at 1/60 gives -0.6; restitution 0.5 at -4 gives target 2 and no bias; approaches
// slower than the threshold and zero restitution keep the bias), the plain row's fields (levers, friction,
// frame, drift bias, impulse limits, body flags), a shape without a body on the buffer's static body, no
// rows without fresh contacts or with a step that is not positive and finite, per-direction friction of a
// modified contact (kind 3, ratio 2), the participations' body flags, and the hooked-row counts with the
// pair's and a body's impulse requests.

#include "PointStoreTestScene.h"

#include "physics-sdk/lowlevel/contact/ContactMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vireo::physicssdk::lowleveltest::pointrowstest {
namespace {

// Expected biases are written as a value times 60, which is the same as dividing by this step.
constexpr float kStep = 1.0f / 60;

using PointContactRowsTest = PointStoreScene;

// One scene serves the whole table. Each case overwrites the pair's restitution, A's velocity and
// the contact list before update, so no input of the previous case carries over into the next row.
TEST_F(PointContactRowsTest, TheSeparationBiasAndTheBounceRule) {
    struct Case {
        const char* what;
        float separation;
        // The normal is +Y, so a negative value means A moves against the normal, into the
        // contact.
        float approach; // body A's velocity along the normal
        float restitution;
        double bias;   // first bias value, computed here as separation / step
        double target; // -(restitution x approach) when it bounces
    };
    // A bounce needs both an approach beyond the threshold and a restitution above zero. With -4
    // and 0.5 the target is -(0.5 x -4) = 2 and the bias drops to 0. With -1, which is not below
    // -2, the bias stays -0.01 x 60 = -0.6 and the target 0.
    const Case cases[] = {
        {"resting penetration", -0.01f, 0.0f, 0.0f, -0.01 * 60, 0},
        {"bounces", -0.01f, -4.0f, 0.5f, 0, 2},
        {"slower than the threshold", -0.01f, -1.0f, 0.5f, -0.01 * 60, 0},
        {"no restitution", -0.01f, -4.0f, 0.0f, -0.01 * 60, 0},
        {"separated", 0.005f, 0.0f, 0.5f, 0.005 * 60, 0},
    };
    build(Setting{});
    // The table relies on this value: its approaches of -4 and -1 must lie on either side of it.
    ASSERT_EQ(scene->dynamics()->bounceThreshold(), -2.0f);
    for (const Case& c : cases) {
        pair->params[2] = c.restitution;
        bodyA->linearVelocity = Vector3{0, c.approach, 0};
        g_pointStoreContacts = {{{0.5f, 0.5f, 0.5f}, {0, 1, 0}, c.separation, 0, 0}};
        update();
        // The result counts hooked rows, not written ones, so it is 0 here although one row is
        // written.
        EXPECT_EQ(writeRows(kStep), 0u) << c.what;
        const auto written = writtenRows();
        ASSERT_EQ(written.size(), 1u) << c.what;
        EXPECT_NEAR(written[0]->word(kRowBiasImpulses), c.bias, 1e-5) << c.what;
        EXPECT_NEAR(written[0]->word(kRowTargetVelocity), c.target, 1e-6) << c.what;
    }
}

TEST_F(PointContactRowsTest, APlainRowCarriesTheContactAndThePairsValues) {
    build(Setting{});
    // Unit length (0.64 + 0.36 = 1) and tilted off the axes, so the frame check compares a real
    // rotation.
    const Vector3 normal{0, 0.8f, 0.6f};
    g_pointStoreContacts = {{{0.5f, 0.5f, 0.25f}, normal, -0.02f, 0, 0}};
    update();
    // The drifts are planted after update, once the stored contact exists. They come out divided
    // by the step in the two bias values behind the separation's: 0.18 and -0.36.
    store->persistent[0].drift1 = 0.003f;
    store->persistent[0].drift2 = -0.006f;
    writeRows(kStep);
    const auto written = writtenRows();
    ASSERT_EQ(written.size(), 1u);
    const GenericRow& row = *written[0];
    EXPECT_EQ(row.type, kRowPointFriction);
    EXPECT_EQ(row.flags, kRowFlagIncomplete | kRowFlagBody0 | kRowFlagBody1);
    EXPECT_EQ(row.body0, &solverA);
    EXPECT_EQ(row.body1, &staticBody) << "B has no body";
    EXPECT_EQ(row.feedback, nullptr);
    const Vector3 leverA = row.vector(kRowArm0);
    const Vector3 leverB = row.vector(kRowArm1);
    EXPECT_EQ(leverA.y, -0.5f) << "the point less A's body position (0, 1, 0)";
    EXPECT_EQ(leverB.z, 0.25f) << "the point itself on the static side";
    EXPECT_EQ(row.word(kRowStaticFriction1), 0.6f);
    EXPECT_EQ(row.word(kRowDynamicFriction1), 0.3f);
    EXPECT_EQ(row.word(kRowStaticFriction2), 0.0f);
    EXPECT_EQ(row.word(kRowDynamicFriction2), 0.0f);
    const Quaternion frame = row.frame();
    const Quaternion expected = contactFrameFromNormal(normal);
    EXPECT_EQ(frame.y, expected.y);
    EXPECT_EQ(frame.w, expected.w);
    EXPECT_NEAR(row.word(kRowBiasImpulses + 1), 0.003 * 60, 1e-5);
    EXPECT_NEAR(row.word(kRowBiasImpulses + 2), -0.006 * 60, 1e-5);
    EXPECT_EQ(row.word(kRowMaxImpulse), kUnlimitedValue);
    EXPECT_EQ(row.word(kRowMinImpulse), 0.0f);
}

TEST_F(PointContactRowsTest, NoFreshContactsWriteNoRows) {
    build(Setting{});
    g_pointStoreContacts = {{{0, 0.5f, 0}, {0, 1, 0}, -0.01f, 0, 0}};
    update();
    // The contact stays in the store; only its fresh count is cleared, and that alone must
    // suppress the row.
    store->persistent[0].fresh = 0;
    EXPECT_EQ(writeRows(kStep), 0u);
    EXPECT_EQ(rows.length, 0u);
}

TEST_F(PointContactRowsTest, AStepThatIsNotPositiveAndFiniteWritesNoRows) {
    build(Setting{});
    g_pointStoreContacts = {{{0, 0.5f, 0}, {0, 1, 0}, -0.01f, 0, 0}};
    update();
    for (const float step : {0.0f, -kStep, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        EXPECT_EQ(writeRows(step), 0u);
        // The length has to be checked as well, since a result of 0 would also fit a row that was
        // written without a hook.
        EXPECT_EQ(rows.length, 0u) << step;
    }
}

TEST_F(PointContactRowsTest, ParticipationsSetTheBodyFlags) {
    build(Setting{});
    g_pointStoreContacts = {{{0, 0.5f, 0}, {0, 1, 0}, -0.01f, 0, 0}};
    update();
    pair->scaleA = 0.0f;
    // NaN compares unequal to everything, 0 included, so B keeps its flag while A's scale of
    // exactly 0 drops body 0's.
    pair->scaleB = std::nanf("");
    writeRows(kStep);
    EXPECT_EQ(writtenRows()[0]->flags, kRowFlagIncomplete | kRowFlagBody1) << "a NaN counts as not 0";
}

TEST_F(PointContactRowsTest, AModifiedContactWithPerDirectionFrictionIsKindThree) {
    build(Setting{});
    g_pointStoreContacts = {{{0, 0.5f, 0}, {0, 1, 0}, -0.01f, 0, 0}};
    update();
    // One contact, so one handle slot is enough; the handles are built before pointHandleAt is
    // asked for one.
    LowLevelHandle value = 0;
    store->buildHandles(&value);
    ContactPointHandle& handle = *store->pointHandleAt(0);
    handle.setPerDirectionFriction(1);
    // The setters' numbering differs from the row's: friction 1 and its second value land in the
    // static words of directions 1 and 2, friction 2 and its second value in the dynamic words.
    // The ratio is 0.6 / 0.3 = 0.5 / 0.25 = 2.
    handle.setFriction1(0.6f);
    handle.setFriction1Second(0.3f);
    handle.setFriction2(0.5f);
    handle.setFriction2Second(0.25f);
    writeRows(kStep);
    const auto written = writtenRows();
    ASSERT_EQ(written.size(), 1u) << "the modified row replaces the plain one";
    const GenericRow& row = *written[0];
    EXPECT_EQ(row.type, kRowPointFrictionAnisotropic);
    EXPECT_EQ(row.word(kRowStaticFriction1), 0.6f);
    EXPECT_EQ(row.word(kRowStaticFriction2), 0.3f);
    EXPECT_EQ(row.word(kRowDynamicFriction1), 0.5f);
    EXPECT_EQ(row.word(kRowDynamicFriction2), 0.25f);
    EXPECT_EQ(row.word(kRowFrictionRatio), 2.0f);
    EXPECT_NEAR(row.word(kRowBiasImpulses), -0.6, 1e-5);
    EXPECT_EQ(row.vector(kRowArm0).y, -0.5f) << "body A's orientation applied to the local anchor";
}

TEST_F(PointContactRowsTest, HookedRowsCountAsThePairAndTheBodiesAsk) {
    struct Case {
        const char* what;
        bool wantsImpulses;
        float reportThreshold;
        uint32_t hooked; // two plain rows, then one modified row
    };
    const Case cases[] = {{"nobody asks", false, kNoReportThreshold, 0},
                          {"the pair asks", true, kNoReportThreshold, 1},
                          {"a body wants reports", false, 5.0f, 2}};
    for (const Case& c : cases) {
        // The requests are part of the setting given to build, so each case needs a new pair, and
        // the previous case's pair is released first.
        if (pair != nullptr) {
            pair->release();
            pair = nullptr;
        }
        Setting setting;
        setting.wantsImpulses = c.wantsImpulses;
        setting.reportThresholdA = c.reportThreshold;
        build(setting);
        g_pointStoreContacts = {{{0.5f, 0.5f, 0}, {0, 1, 0}, -0.01f, 0, 0},
                                {{-0.5f, 0.5f, 0}, {0, 1, 0}, -0.01f, 0, 0}};
        update();
        LowLevelHandle values[2];
        store->buildHandles(values);
        // Changing one property is enough to give contact 1 a modified row. That row is written
        // after contact 0's plain one and uses entry 0 of the modified list, not entry 1.
        store->pointHandleAt(1)->setRestitution(0.1f);
        EXPECT_EQ(writeRows(kStep), c.hooked) << c.what;
        const auto written = writtenRows();
        ASSERT_EQ(written.size(), 2u) << c.what;
        // The feedback pointers do not follow the returned count: when the pair asks, the count is
        // 1, yet both rows carry a holder. A report threshold of 5 counts as asking because it is
        // below the no-report value.
        const bool hooks = c.wantsImpulses || c.reportThreshold < kNoReportThreshold;
        EXPECT_EQ(written[0]->feedback, hooks ? &store->impulseHolders[0] : nullptr) << c.what;
        EXPECT_EQ(written[1]->feedback, hooks ? &store->modified[0].holder : nullptr) << c.what;
    }
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest::pointrowstest
