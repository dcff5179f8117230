// The SDK parameter table: every parameter's default and range after the SDK root is created (a table
// written here from the parameter list), the values read through the root right after start-up (the two
// collision switches on, visualisation off), the setter's range test for every parameter (a value outside
// a restricted range refused with code 1, a range of 0 to 0 taking anything), the fixed parameter 78, the
// change counter moving on every setter call, and the refusals of an unknown id and of a value that is not
// a number.
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo::physicssdk {

namespace {

// The starting value of one parameter and the inclusive limits the setter has to apply to it.
struct ExpectedParameter {
    float value;
    float minimum;
    float maximum;
};

// The parameter list as documented: every id not listed starts at 0 with the range [0, 0].
std::vector<ExpectedParameter> parameterTestExpectedTable() {
    // Filling the table first gives ids that no call below mentions, such as 15 or 46, the
    // unrestricted zero entry.
    std::vector<ExpectedParameter> table(kSdkParameterCount, ExpectedParameter{0.0f, 0.0f, 0.0f});
    auto put = [&table](uint32_t id, float value, float minimum, float maximum) {
        table[id] = ExpectedParameter{value, minimum, maximum};
    };
    put(0, kParameterDefault0, 0.0f, kUnlimitedValue);
    put(1, kParameterDefault1, 0.0f, kUnlimitedValue);
    put(2, kParameterDefault2, 0.0f, kUnlimitedValue);
    put(3, kParameterDefault3, 0.0f, kUnlimitedValue);
    // The one entry whose range lies at or below zero.
    put(4, kParameterDefault4, kNegativeUnlimited, 0.0f);
    put(5, 1.0f, 0.0f, kUnlimitedValue);
    put(6, 1.0f, 0.0f, kUnlimitedValue);
    put(7, kParameterDefault7, 0.0f, kUnlimitedValue);
    // Pairs of first and last id, both inclusive, so {22, 22} stands for a single parameter.
    const uint32_t zeroStarts[][2] = {{8, 14}, {22, 22}, {27, 29}, {33, 45}, {47, 67}, {74, 74}, {80, 91}};
    for (const auto& span : zeroStarts) {
        for (uint32_t id = span[0]; id <= span[1]; ++id) {
            put(id, 0.0f, 0.0f, kUnlimitedValue);
        }
    }
    put(68, 1.0f, 0.0f, kUnlimitedValue);
    for (uint32_t id : {69u, 70u, 98u}) {
        put(id, 1.0f, 0.0f, 1.0f);
    }
    for (uint32_t id : {71u, 72u, 96u, 99u, 100u}) {
        put(id, 0.0f, 0.0f, 1.0f);
    }
    put(73, kParameterDefault73, 0.0f, kUnlimitedValue);
    put(75, kParameterDefault75, 0.0f, kUnlimitedValue);
    put(76, kParameterDefault76, 0.0f, kUnlimitedValue);
    put(77, kParameterDefault77, 0.0f, kUnlimitedValue);
    // Minimum and maximum equal the value, so the range test leaves a single acceptable number as
    // long as that number is not zero. With zero the range would be 0 to 0, which restricts
    // nothing.
    put(78, kParameterFixed78, kParameterFixed78, kParameterFixed78);
    put(79, kParameterFixed79, kParameterFixed79, kParameterFixed79);
    // Starts from the same constant as parameter 75 but has a minimum of its own.
    put(97, kParameterDefault75, kParameterMin97, kUnlimitedValue);
    return table;
}

// Whether the setter must take value: any value for a range of 0 to 0, else one within the range, both
// compared in double precision.
bool parameterTestAccepts(double value, const ExpectedParameter& expected) {
    // No range: any finite value, never a NaN or an infinity.
    if (expected.minimum == 0.0f && expected.maximum == 0.0f) {
        // Infinities and NaN are refused here even though no range applies.
        return std::isfinite(value);
    }
    return value >= static_cast<double>(expected.minimum) && value <= static_cast<double>(expected.maximum);
}

} // namespace

// Creates a fresh SDK root for each test and tears it down completely, since the parameter table
// is shared state that would otherwise carry values into the next test.
class SdkParameterTableTest : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
    }
    void TearDown() override {
        // The root is null when creation failed, or when a test released it and did not get a new
        // one.
        if (m_root != nullptr) {
            m_root->release();
        }
        // The services are released separately, after the root; releasing the root alone does not
        // finish the clean-up.
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
        EXPECT_EQ(getSdkCore(), nullptr);
    }
    // Counts the reports with the given code in the recording stream, so a test can match the
    // number of refusals exactly.
    size_t reportsWithCode(int32_t code) const {
        return static_cast<size_t>(std::count_if(m_stream.reports.begin(), m_stream.reports.end(),
                                                 [code](const auto& report) { return report.code == code; }));
    }

    // The SDK is given the addresses of the allocator and the stream, so both must outlive it. As
    // fixture members they are destroyed after TearDown has released everything.
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    SdkRoot* m_root = nullptr;
};

TEST_F(SdkParameterTableTest, EveryParameterStartsAtItsDefaultWithItsRange) {
    const std::vector<ExpectedParameter> expected = parameterTestExpectedTable();
    const SdkParameterTable& table = getSdkParameterTable();
    for (uint32_t id = 0; id < kSdkParameterCount; ++id) {
        SCOPED_TRACE(id);
        // Exact comparison is right here: the values are stored constants, not results of
        // arithmetic.
        EXPECT_EQ(table.values[id], expected[id].value);
        EXPECT_EQ(table.defaults[id], expected[id].value);
        EXPECT_EQ(table.minimums[id], expected[id].minimum);
        EXPECT_EQ(table.maximums[id], expected[id].maximum);
        EXPECT_EQ(m_root->getParameter(id), expected[id].value);
    }
    // Creating the root leaves the counter at one, not zero; later tests therefore compare against
    // a count read beforehand.
    EXPECT_EQ(table.changeCount, 1u);
}

TEST_F(SdkParameterTableTest, AfterStartUpCollisionSwitchesAreOnAndVisualisationIsOff) {
    ASSERT_EQ(getSdkCore(), m_root);
    EXPECT_EQ(getSdkCore()->getParameter(kSdkParameterJointCollision), 1.0f);
    EXPECT_EQ(getSdkCore()->getParameter(kSdkParameterTriggerTriggerPairs), 1.0f);
    EXPECT_EQ(getSdkCore()->getParameter(kSdkParameterVisualizationScale), 0.0f);
}

TEST_F(SdkParameterTableTest, TheSetterStoresValuesWithinTheRangeAndRefusesTheRestWithCodeOne) {
    const std::vector<ExpectedParameter> expected = parameterTestExpectedTable();
    const double infinity = std::numeric_limits<double>::infinity();
    uint32_t refused = 0;
    for (uint32_t id = 0; id < kSdkParameterCount; ++id) {
        const ExpectedParameter& e = expected[id];
        // The maximum is capped at a million, so a huge limit still gives a moderate probe. A
        // range of 0 to 1 gives 0.5, and one from 0 to a huge limit gives 500000.
        const double middle = (static_cast<double>(e.minimum) + std::min(1.0e6, double(e.maximum))) * 0.5;
        for (double value :
             {-infinity, double(e.minimum) - 1.0, double(e.minimum), middle, double(e.maximum) * 0.5, 0.75,
              double(e.maximum), double(e.maximum) + 1.0, infinity}) {
            SCOPED_TRACE(testing::Message() << "parameter " << id << " set to " << value);
            // The setter sees a float, so the expectation is worked out from the rounded value.
            // Where a limit is so large that adding 1 vanishes in the rounding, the probe becomes
            // the limit itself and must be accepted.
            const float stored = static_cast<float>(value);
            // Read on each round, because a refused call must keep whatever the last accepted call
            // stored, not the default.
            const float before = m_root->getParameter(id);
            const uint32_t count = getSdkParameterTable().changeCount;
            const bool accepts = parameterTestAccepts(static_cast<double>(stored), e);
            EXPECT_EQ(m_root->setParameter(id, stored), accepts);
            EXPECT_EQ(m_root->getParameter(id), accepts ? stored : before);
            // Moves by one whether or not the value was taken.
            EXPECT_EQ(getSdkParameterTable().changeCount, count + 1);
            // For a range of 0 to 1 four of the nine probes are refused: both infinities, -1 and
            // 2.
            refused += accepts ? 0u : 1u;
        }
    }
    EXPECT_GT(refused, 0u);
    // Equality also shows that accepted calls report nothing.
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), refused);
}

TEST_F(SdkParameterTableTest, TheFixedVersionMarkerTakesOnlyItsOneValue) {
    for (float value : {kParameterFixed78 - 1.0f, kParameterFixed78 + 1.0f, kUnlimitedValue}) {
        EXPECT_FALSE(m_root->setParameter(kSdkParameterFixedFirst, value));
        EXPECT_EQ(m_root->getParameter(kSdkParameterFixedFirst), kParameterFixed78);
    }
    // Setting the value it already holds is still a success.
    EXPECT_TRUE(m_root->setParameter(kSdkParameterFixedFirst, kParameterFixed78));
    // A range of 0 to 0 restricts nothing.
    EXPECT_TRUE(m_root->setParameter(kSdkParameterFixedSecond, 5.0f));
    EXPECT_EQ(m_root->getParameter(kSdkParameterFixedSecond), 5.0f);
}

TEST_F(SdkParameterTableTest, AnUnknownIdOrANotANumberIsRefusedWithCodeOne) {
    const uint32_t before = getSdkParameterTable().changeCount;
    // A copy, not a reference, so it keeps the table as it was before the refused calls.
    const SdkParameterTable saved = getSdkParameterTable();
    // The count is the first id past the end; the next call tries the largest possible id.
    EXPECT_FALSE(m_root->setParameter(kSdkParameterCount, 1.0f));
    EXPECT_FALSE(m_root->setParameter(0xFFFFFFFFu, 1.0f));
    EXPECT_FALSE(m_root->setParameter(0, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(m_root->getParameter(kSdkParameterCount), 0.0f);
    // Three refused setter calls and the read of the unknown id, which returns zero but also
    // reports, make four.
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 4u);
    // Three and not four: reading does not move the counter.
    EXPECT_EQ(getSdkParameterTable().changeCount, before + 3) << "refused calls count as changes";
    EXPECT_EQ(std::memcmp(saved.values, getSdkParameterTable().values, sizeof(saved.values)), 0);
}

TEST_F(SdkParameterTableTest, ANewRootStartsFromTheDefaultsAgain) {
    // Moves a parameter off its default, so the zero read at the end has to come from the new
    // root's start-up.
    ASSERT_TRUE(m_root->setParameter(kSdkParameterVisualizationScale, 3.0f));
    m_root->release();
    // Cleared at once, so TearDown cannot release the same root twice if the test stops before a
    // new one exists.
    m_root = nullptr;
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
    int32_t code = 0;
    m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
    ASSERT_NE(m_root, nullptr);
    EXPECT_EQ(m_root->getParameter(kSdkParameterVisualizationScale), 0.0f);
    // The counter starts over with the values instead of continuing from the earlier root's count.
    EXPECT_EQ(getSdkParameterTable().changeCount, 1u);
}

} // namespace vireo::physicssdk
