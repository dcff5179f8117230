// The time manager driven through a fake clock: the frame advance and its paths (skip, nominal, clamped,
// minimum, exact follow, capture), the number of fixed steps per frame, smoothing, the setters' checks, the
// frame limiter's waits, the stored settings in every transfer kind, and the class registration.
#include "world/TimeManager.h"

#include "core/cmdline/CommandLine.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ByteSwap.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeConverters.h"
#include "serialize/TypeTree.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace vireo {

// A clock the test moves by hand. Every reading may advance it by a fixed amount; a sleep records its
// length and advances the clock by a fraction of it.
class TimeManagerTestClock final : public TimeSource {
public:
    double readRealtimeSeconds() override {
        ++reads;
        // The caller gets the time from before the advance, so with a step of 0.1 the readings are
        // t, t + 0.1, t + 0.2.
        const double t = now;
        now += advancePerRead;
        return t;
    }
    void sleep(double seconds) override {
        sleeps.push_back(seconds);
        // A fraction of 1 wakes exactly on time, 0.5 wakes halfway through the requested sleep,
        // and 0 leaves the clock where it was.
        now += seconds * sleepFraction;
    }

    // A power of two, so adding times such as 0.0625 or 0.25 is exact in a double and the tests
    // can compare with EXPECT_EQ. Tests of the construction state also expect this very number as
    // the origin.
    double now = 1024.0;
    // At zero the clock stands still between readings, however often the manager reads it. A test
    // that needs a spin to end by itself sets a positive step.
    double advancePerRead = 0;
    double sleepFraction = 1.0;
    int reads = 0;
    std::vector<double> sleeps;
};

namespace {

// One sixty-fourth is exact in float and double alike, so sums of steps carry no rounding error
// and a step can land exactly on a frame time.
constexpr float kTimeManagerTestFixedDelta = 1.0f / 64.0f;
constexpr float kTimeManagerTestNaN = std::numeric_limits<float>::quiet_NaN();

std::atomic<int> g_timeManagerTestErrors{0};

bool timeManagerTestListener(int level, const char*, va_list) {
    // Errors alone are counted; messages of other levels pass without effect on the checks.
    if (level == kDiagnosticLevelError) {
        ++g_timeManagerTestErrors;
    }
    return true;
}

bool sameClock(const TimeClock& a, const TimeClock& b) {
    // A comparison of bytes, stricter than ==: 0.0 and -0.0 count as different, while two NaNs
    // with the same bits count as equal. That suits a check that one clock is a copy of the other.
    return std::memcmp(&a, &b, sizeof(TimeClock)) == 0;
}

} // namespace

class TimeManagerTestFixture : public testing::Test {
protected:
    void SetUp() override {
        // The listener is added once per process and not removed, hence the static flag. Adding it
        // for each test would count an error several times and break the checks that expect
        // exactly one.
        static bool listenerAdded = false;
        if (!listenerAdded) {
            addLogListener(timeManagerTestListener);
            listenerAdded = true;
        }
        g_timeManagerTestErrors = 0;
        // The clock and the running flag are set before the manager is created, because
        // construction already resets the times: it reads the clock for its origins, and outside a
        // running game the frame delta would be left at zero.
        setTimeSource(&clock);
        setGameRunning(true);
        manager = static_cast<TimeManager*>(createTimeManager(kMemLabelObject, kCreateRegistered));
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        // The manager goes while its time source is still installed. The clock is a member of the
        // fixture, so the global pointer to it must be cleared before the fixture is destroyed.
        deleteObjectWithoutUnregister(manager);
        setTimeSource(nullptr);
        // One test stops the game; this restores the state for whatever runs next in the process.
        setGameRunning(true);
    }

    // The fixed-step loop of one frame; checks the active clock in and after it and returns the steps.
    int runFixedLoop() {
        int steps = 0;
        // Each true result is one step to run, during which the active clock is a copy of the
        // fixed clock. The false result that ends the loop also puts the frame clock back as the
        // active one, which is checked after the loop.
        while (manager->stepFixed()) {
            EXPECT_TRUE(manager->isInFixedStep());
            EXPECT_TRUE(sameClock(manager->activeClock, manager->fixedClock));
            // Settings that keep the fixed clock from catching up would hang the run; this turns
            // such a loop into a test failure.
            if (++steps > 100000) {
                ADD_FAILURE() << "the fixed-step loop does not end";
                break;
            }
        }
        EXPECT_FALSE(manager->isInFixedStep());
        EXPECT_TRUE(sameClock(manager->activeClock, manager->frameClock));
        return steps;
    }
    // A frame that took realSeconds: the advance, then the fixed-step loop.
    int runFrame(double realSeconds) {
        // Time passes before the advance, so the manager sees realSeconds as the length of the
        // frame that just ended.
        clock.now += realSeconds;
        manager->advanceFrame();
        return runFixedLoop();
    }
    // The skipped and the nominal frame that follow a reset.
    void runFramesAfterReset() {
        // Together these two frames move the clock by exactly 1 second without the real-time
        // fields taking it in. Tests of those fields count on that second turning up in the first
        // frame that reads the clock.
        runFrame(0.5);
        runFrame(0.5);
    }

    TimeManagerTestClock clock;
    TimeManager* manager = nullptr;
};

// ---- construction and reset -----------------------------------------------------------------------------

TEST_F(TimeManagerTestFixture, ConstructionSetsDefaultsAndResetsTheClocks) {
    EXPECT_EQ(manager->getClassId(), 5);
    EXPECT_EQ(manager->getFixedDeltaTime(), kDefaultFixedDeltaTime);
    EXPECT_EQ(manager->fixedClock.inverseDeltaTime, 1.0f / kDefaultFixedDeltaTime);
    // Construction leaves the smoothed value of the fixed clock at zero; awake at the end of this
    // test fills it from the fixed delta.
    EXPECT_EQ(manager->fixedClock.smoothedDeltaTime, 0.0f);
    EXPECT_EQ(manager->getMaximumDeltaTime(), kDefaultMaximumDeltaTime);
    EXPECT_EQ(manager->getTimeScale(), 1.0f);
    EXPECT_EQ(manager->frameClock.deltaTime, kDefaultFixedDeltaTime);
    EXPECT_EQ(manager->frameClock.inverseDeltaTime, kDefaultFixedDeltaTimeInverse);
    EXPECT_TRUE(sameClock(manager->activeClock, manager->frameClock));
    EXPECT_EQ(manager->zeroPoint, 1024.0);
    EXPECT_EQ(manager->realtimeReference, 1024.0);
    // The flags prepare the first frames: the first advance is skipped, the next uses the nominal
    // delta, and the first fixed step runs even though no game time has passed.
    EXPECT_TRUE(manager->skipNextAdvance);
    EXPECT_TRUE(manager->nominalNextAdvance);
    EXPECT_TRUE(manager->forceFixedStep);
    EXPECT_FALSE(manager->isInFixedStep());
    EXPECT_EQ(manager->lastFrameLimitTime, 0.0);

    manager->awake(0);
    EXPECT_EQ(manager->fixedClock.smoothedDeltaTime, kDefaultFixedDeltaTime);
}

TEST_F(TimeManagerTestFixture, ResetOutsideARunningGameLeavesTheFrameDeltaZero) {
    // SetUp created the manager in a running game, so its frame delta was not zero. The reset
    // after this line has to bring it to zero.
    setGameRunning(false);
    manager->resetTime();
    EXPECT_EQ(manager->frameClock.deltaTime, 0.0f);
    EXPECT_EQ(manager->frameClock.inverseDeltaTime, 0.0f);
    EXPECT_EQ(manager->getDeltaTime(), 0.0f);
}

TEST_F(TimeManagerTestFixture, ResetClearsCountsCaptureRateAndOffsetsAndMovesTheOrigins) {
    runFramesAfterReset();
    runFrame(0.25);
    // The scene load gives the level offset and the capture rate gets a value, so the zeros
    // checked below come from the reset and not from a fresh manager.
    manager->onSceneLoaded();
    manager->setCaptureFrameRate(30);
    clock.now = 2000.0;
    manager->resetTime();
    EXPECT_EQ(manager->getTime(), 0.0);
    EXPECT_EQ(manager->getFixedTime(), 0.0);
    EXPECT_EQ(manager->getFrameCount(), 0);
    EXPECT_EQ(manager->getRenderedFrameCount(), 0);
    EXPECT_EQ(manager->getCaptureFrameRate(), 0);
    EXPECT_EQ(manager->levelLoadOffset, 0.0);
    EXPECT_EQ(manager->getFrameRealtime(), 0.0);
    EXPECT_EQ(manager->getRealDeltaTime(), 0.0);
    EXPECT_EQ(manager->zeroPoint, 2000.0);
    EXPECT_EQ(manager->getRealtimeSinceStartup(), 0.0);
    // Real time since startup is the current reading less the new origin: 2003.5 - 2000 = 3.5. It
    // follows the clock without a frame advance.
    clock.now = 2003.5;
    EXPECT_EQ(manager->getRealtimeSinceStartup(), 3.5);
}

// ---- the first frames -----------------------------------------------------------------------------------

TEST_F(TimeManagerTestFixture, FirstFrameAfterResetIsSkippedAndTheSecondIsNominal) {
    manager->setTimeScale(0.5f);
    // The 3 seconds are ignored: game time stays at 0 and the delta keeps its default. The one
    // step is the forced one, run at fixed time 0.
    EXPECT_EQ(runFrame(3.0), 1); // the forced step
    EXPECT_EQ(manager->getTime(), 0.0);
    EXPECT_EQ(manager->getDeltaTime(), kDefaultFixedDeltaTime);
    EXPECT_EQ(manager->getFixedTime(), 0.0);
    EXPECT_EQ(manager->getFrameCount(), 1);
    EXPECT_EQ(manager->getRenderedFrameCount(), 1);

    runFrame(3.0);
    // The nominal delta is scaled like any other, so at scale 0.5 the second frame moves game time
    // by half of it, whatever the clock says.
    EXPECT_DOUBLE_EQ(manager->getTime(), 0.5 * kNominalFrameDelta);
    EXPECT_FLOAT_EQ(manager->getDeltaTime(), static_cast<float>(0.5 * kNominalFrameDelta));
    // The smoothing restarted: the smoothed delta is the delta itself.
    EXPECT_EQ(manager->getSmoothedDeltaTime(), manager->getDeltaTime());
    // Neither frame read the real clock.
    EXPECT_EQ(manager->getFrameRealtime(), 0.0);
    EXPECT_EQ(manager->getFrameCount(), 2);
}

TEST_F(TimeManagerTestFixture, FirstFixedStepAfterResetIsForcedAtFixedTimeZero) {
    // The clock hasn't moved and this first advance is skipped, so frame time is still 0. The step
    // happens because it is forced, and the fixed clock stays at 0 instead of moving one delta
    // ahead.
    manager->advanceFrame();
    EXPECT_TRUE(manager->stepFixed());
    EXPECT_EQ(manager->getFixedTime(), 0.0);
    EXPECT_EQ(manager->getTime(), 0.0);
    // Inside a fixed step the plain getters answer from the fixed clock, so game code sees the
    // fixed delta here.
    EXPECT_EQ(manager->getDeltaTime(), kDefaultFixedDeltaTime);
    EXPECT_TRUE(manager->isInFixedStep());
    EXPECT_FALSE(manager->stepFixed());
    EXPECT_FALSE(manager->isInFixedStep());
}

// ---- fixed steps per frame ------------------------------------------------------------------------------

struct TimeManagerStepCase {
    const char* name;
    float timeScale;
    // Goes through the setter, so a value below the fixed delta is raised to it, as the last case
    // uses.
    float maximumDeltaTime;
    // Real seconds each frame took (the first two, skipped and nominal, do not use them) and the fixed steps
    // each frame runs.
    std::vector<double> frames;
    // Runs parallel to frames: entry i is the number of steps frame i must run, and the test
    // asserts equal lengths.
    std::vector<int> steps;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const TimeManagerStepCase& c, std::ostream* out) {
    *out << c.name;
}

class TimeManagerStepTest : public TimeManagerTestFixture,
                            public testing::WithParamInterface<TimeManagerStepCase> {};

TEST_P(TimeManagerStepTest, FixedLoopRunsEveryWholeStepUpToTheFrameTime) {
    const TimeManagerStepCase& c = GetParam();
    // The fixed delta comes first because the maximum is checked against it. The reset after the
    // setters restarts the clocks and must leave the three settings alone.
    manager->setFixedDeltaTime(kTimeManagerTestFixedDelta);
    manager->setTimeScale(c.timeScale);
    manager->setMaximumDeltaTime(c.maximumDeltaTime);
    manager->resetTime();
    ASSERT_EQ(c.frames.size(), c.steps.size());
    int total = 0;
    for (size_t i = 0; i < c.frames.size(); ++i) {
        // Each count depends on what earlier frames left over. In the RealTime case the frame of
        // 0.01 s runs no step, because the fixed clock already stands less than one step behind
        // the frame clock.
        EXPECT_EQ(runFrame(c.frames[i]), c.steps[i]) << "frame " << i;
        total += c.steps[i];
        // Every step ran at or below the frame time, and one more would not have.
        EXPECT_LE(manager->getFixedTime(), manager->frameClock.time);
        // One more step would pass the frame time, so the fixed clock lags by less than 1/64 s.
        // With the check before it, this pins the count of steps exactly.
        EXPECT_GT(manager->getFixedTime() + kTimeManagerTestFixedDelta, manager->frameClock.time);
    }
    // The forced first step runs at time 0 without moving the fixed clock, hence one less than the
    // total. RealTime runs 33 steps and ends at 32/64 = 0.5; Stopped runs one and ends at 0.
    EXPECT_EQ(manager->getFixedTime(), (total - 1) * static_cast<double>(kTimeManagerTestFixedDelta));
}

// The last argument turns the case's name into the end of the test's name, so names must be unique
// and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Frames, TimeManagerStepTest,
    testing::Values(
        // Scale 1: the frame clock follows real time, a stall is cut to the maximum delta.
        TimeManagerStepCase{"RealTime",
                            1.0f,
                            kDefaultMaximumDeltaTime,
                            {0.7, 0.9, 0.05, 0.1, 0.5, 0.01},
                            {1, 1, 3, 6, 22, 0}},
        TimeManagerStepCase{"HalfSpeed", 0.5f, 0.1f, {0.7, 0.9, 0.05, 0.3, 0.2}, {1, 0, 2, 3, 3}},
        TimeManagerStepCase{"DoubleSpeed", 2.0f, 0.25f, {0.7, 0.9, 0.1, 1.0}, {1, 2, 13, 32}},
        TimeManagerStepCase{"Stopped", 0.0f, kDefaultMaximumDeltaTime, {0.7, 0.9, 0.5, 0.01}, {1, 0, 0, 0}},
        // A maximum below the fixed delta is stored as the fixed delta: at most one step per stall.
        TimeManagerStepCase{
            "MaximumIsFixedDelta", 1.0f, 0.001f, {0.7, 0.9, 0.1, 1.0, 0.004}, {1, 1, 1, 1, 0}}),
    [](const testing::TestParamInfo<TimeManagerStepCase>& info) { return std::string(info.param.name); });

TEST_F(TimeManagerTestFixture, FixedStepLandingExactlyOnTheFrameTimeRuns) {
    // Capture mode advances exactly 1/64 per frame: each frame's one step lands on the frame time.
    manager->setFixedDeltaTime(kTimeManagerTestFixedDelta);
    // Each frame now advances by scale over rate, 1/64 s, and ignores the clock. This applies to
    // the first frame after construction too, which would otherwise be skipped.
    manager->setCaptureFrameRate(64);
    EXPECT_EQ(runFrame(0.3), 2); // the forced step at 0, then the one at 1/64
    // The first frame ended at 1/64, so counting from 2 makes frame i end at i/64. A step test
    // that used "less than" instead of "at or before" would leave the fixed clock one step behind.
    for (int i = 2; i <= 20; ++i) {
        EXPECT_EQ(runFrame(0.3), 1);
        EXPECT_EQ(manager->getFixedTime(), manager->frameClock.time);
        EXPECT_EQ(manager->getFixedTime(), i / 64.0);
    }
}

// ---- the frame-clock paths ------------------------------------------------------------------------------

TEST_F(TimeManagerTestFixture, LongFramesAdvanceByTheScaledMaximumAndShortOnesByTheScaledMinimum) {
    // The limits apply to real time and the scale afterwards, so the largest game-time step grows
    // and shrinks with the scale. Scale 3 may pass the stored maximum threefold.
    for (float scale : {1.0f, 0.5f, 3.0f}) {
        manager->setTimeScale(scale);
        manager->resetTime();
        runFramesAfterReset();

        double before = manager->frameClock.time;
        // A stall of 10 seconds: game time moves by the scaled maximum and the rest is dropped,
        // not made up in later frames.
        runFrame(10.0);
        EXPECT_FLOAT_EQ(manager->getDeltaTime(), scale * kDefaultMaximumDeltaTime) << scale;
        EXPECT_NEAR(manager->frameClock.time - before, scale * kDefaultMaximumDeltaTime, 1e-9);

        before = manager->frameClock.time;
        // No real time has passed, yet game time still moves by a tiny scaled step, so successive
        // frames don't share a time while the scale is above zero.
        runFrame(0.0);
        EXPECT_NEAR(manager->frameClock.time - before, kMinimumFrameAdvance * scale, 1e-12) << scale;
        EXPECT_FLOAT_EQ(manager->getDeltaTime(), static_cast<float>(kMinimumFrameAdvance * scale));

        // The next frame measures from the end of the clamped one, not from the start of the stall.
        before = manager->frameClock.time;
        // If the time cut from the stall were still owed, this frame would be clamped again. It
        // has to give exactly its own 0.125 s times the scale.
        runFrame(0.125);
        EXPECT_NEAR(manager->frameClock.time - before, 0.125 * scale, 1e-9) << scale;
    }
}

TEST_F(TimeManagerTestFixture, AtScaleOneTheFrameClockEqualsRealTimeSinceTheZeroPoint) {
    // The second value lies close enough to 1 to take the path that follows the clock exactly,
    // while 1.001 further down doesn't.
    for (float scale : {1.0f, 1.000005f}) {
        manager->setTimeScale(scale);
        manager->resetTime();
        runFramesAfterReset();
        // Read after the skipped and nominal frames, because the origin from then on is the one
        // that real-clock frames measure from. It must then stay the same through the loop.
        const double zero = manager->zeroPoint;
        for (int i = 0; i < 500; ++i) {
            // Frame lengths vary from 0.0137 to 0.0143 s and aren't exact in binary. Adding them
            // up would let rounding errors gather over 500 frames, while the exact comparison
            // below demands a time taken straight from the clock.
            runFrame(0.0137 + 0.0001 * (i % 7));
            ASSERT_EQ(manager->frameClock.time, clock.now - zero) << scale << " frame " << i;
            EXPECT_EQ(manager->zeroPoint, zero);
        }
    }
    // Off scale 1 the frame clock is a sum of scaled deltas.
    manager->setTimeScale(1.001f);
    manager->resetTime();
    runFramesAfterReset();
    const double before = manager->frameClock.time;
    // Here the scaled sum is 0.05 * 1.001 = 0.05005, and the tolerance of 1e-7 is fine enough to
    // tell it from an unscaled 0.05.
    runFrame(0.05);
    EXPECT_NEAR(manager->frameClock.time - before, 0.05 * 1.001, 1e-7);
}

TEST_F(TimeManagerTestFixture, AtScaleZeroGameTimeStandsWhileRealTimeFieldsAdvance) {
    manager->setTimeScale(0.0f);
    runFramesAfterReset();
    for (int i = 0; i < 5; ++i) {
        // Kept so that the check at the end of the loop can show the running total growing by
        // exactly the delta just reported.
        const double realBefore = manager->getFrameRealtime();
        // No fixed step runs, since the forced one was used up by the frames after the reset. The
        // 5-second frame in the middle must be reported whole: the maximum delta doesn't cut the
        // real-time fields.
        EXPECT_EQ(runFrame(i == 2 ? 5.0 : 0.0625), 0);
        EXPECT_EQ(manager->getTime(), 0.0);
        EXPECT_EQ(manager->getDeltaTime(), 0.0f);
        // The first real-clock frame measures from the reset (the skipped and nominal frames took 1 s).
        const double took = i == 2 ? 5.0 : 0.0625;
        // For the first pass this is 1 + 0.0625 = 1.0625, and for later passes the frame's own
        // length. The numbers are exact in binary, so equality holds.
        EXPECT_EQ(manager->getRealDeltaTime(), i == 0 ? 1.0 + took : took);
        EXPECT_EQ(manager->getFrameRealtime(), realBefore + manager->getRealDeltaTime());
    }
    EXPECT_EQ(manager->getFixedTime(), 0.0);
}

TEST_F(TimeManagerTestFixture, RealTimeFieldsFollowOnlyRealClockAdvances) {
    runFramesAfterReset();
    runFrame(0.25);
    // The two frames after the reset took 0.5 s each, so this first reading covers 0.5 + 0.5 +
    // 0.25 = 1.25 s. The next frame adds its own 0.5 and makes 1.75.
    EXPECT_EQ(manager->getFrameRealtime(), 1.25);
    EXPECT_EQ(manager->getRealDeltaTime(), 1.25);
    runFrame(0.5);
    EXPECT_EQ(manager->getFrameRealtime(), 1.75);
    EXPECT_EQ(manager->getRealDeltaTime(), 0.5);
    // Skipped, nominal and capture frames leave them alone.
    manager->onSceneLoaded();
    // After the scene load these are the skipped frame and the nominal one; the third, below, is a
    // capture frame. Three seconds pass on the clock and neither field changes.
    runFrame(1.0);
    runFrame(1.0);
    manager->setCaptureFrameRate(10);
    runFrame(1.0);
    EXPECT_EQ(manager->getFrameRealtime(), 1.75);
    EXPECT_EQ(manager->getRealDeltaTime(), 0.5);
}

TEST_F(TimeManagerTestFixture, CaptureRateAdvancesByScaleOverRateAndRealTimeResumesFromTheZeroPoint) {
    runFramesAfterReset();
    manager->setTimeScale(2.0f);
    manager->setCaptureFrameRate(50);
    // The lengths reach from far below to far above the step, and game time must still move by
    // 2/50 = 0.04 s each time.
    for (double took : {0.001, 4.0, 0.3}) {
        const double before = manager->frameClock.time;
        runFrame(took);
        EXPECT_NEAR(manager->frameClock.time - before, 2.0 / 50.0, 1e-7);
        EXPECT_FLOAT_EQ(manager->getDeltaTime(), 2.0f / 50.0f);
        // The origin is worked out again in each capture frame as the clock less the game time.
        // That lets real time take over later without a jump, as the frame after the loop shows.
        EXPECT_EQ(manager->zeroPoint, clock.now - manager->frameClock.time);
    }
    manager->setCaptureFrameRate(0);
    manager->setTimeScale(1.0f);
    const double before = manager->frameClock.time;
    // If the origin had stayed where it was before capturing, the more than 4 seconds spent there
    // would arrive in this frame and be clamped; the delta must be just 0.0625.
    runFrame(0.0625);
    EXPECT_NEAR(manager->getDeltaTime(), 0.0625, 1e-9);
    EXPECT_NEAR(manager->frameClock.time - before, 0.0625, 1e-9);
}

TEST_F(TimeManagerTestFixture, SceneLoadKeepsTheNextFrameThenAdvancesNominallyAndRestartsSmoothing) {
    runFramesAfterReset();
    // Uneven frame lengths keep the smoothed delta apart from the last delta, without which the
    // blend checked below would prove little.
    for (double took : {0.01, 0.03, 0.05, 0.02, 0.08}) {
        runFrame(took);
    }
    const double loadTime = manager->frameClock.time;
    const float oldSmoothed = manager->getSmoothedDeltaTime();
    const float oldWeight = manager->frameClock.smoothingWeight;
    // At a weight of zero the blend factor would be 1 and the smoothed delta would equal the
    // delta, so the formula below needs a positive weight to test anything.
    ASSERT_GT(oldWeight, 0.0f);

    manager->onSceneLoaded();
    EXPECT_EQ(manager->getTimeSinceLevelLoad(), 0.0);
    // The first frame after the load is skipped, so game time and time since the load both stand
    // still however long loading took.
    runFrame(2.0);
    EXPECT_EQ(manager->frameClock.time, loadTime);
    EXPECT_EQ(manager->getTimeSinceLevelLoad(), 0.0);

    runFrame(2.0);
    EXPECT_NEAR(manager->frameClock.time - loadTime, kNominalFrameDelta, 1e-12);
    EXPECT_NEAR(manager->getTimeSinceLevelLoad(), kNominalFrameDelta, 1e-12);
    // The nominal frame was smoothed with the old weight, then the weight restarts.
    const float weight =
        static_cast<float>(static_cast<float>(oldWeight * kDeltaSmoothingDecay) + kDeltaSmoothingAddend);
    // The new delta's share is the addend over the new weight. With an old weight of 0 that is
    // addend / addend = 1, so a restarted smoothing takes the next delta whole. The inner casts
    // follow the float rounding of the stored weight.
    const float factor = static_cast<float>(kDeltaSmoothingAddend / weight);
    EXPECT_FLOAT_EQ(manager->getSmoothedDeltaTime(),
                    (1 - factor) * oldSmoothed + factor * manager->getDeltaTime());
    EXPECT_NE(manager->getSmoothedDeltaTime(), manager->getDeltaTime());
    EXPECT_EQ(manager->frameClock.smoothingWeight, 0.0f);
    // The active clock is a copy of the frame clock, so the restarted weight has to reach both.
    EXPECT_EQ(manager->activeClock.smoothingWeight, 0.0f);

    runFrame(0.04);
    // The effect of the restart: with the weight at 0, this frame's smoothed delta is its own
    // delta and nothing from before the load is left in it.
    EXPECT_EQ(manager->getSmoothedDeltaTime(), manager->getDeltaTime());
}

TEST_F(TimeManagerTestFixture, PauseChangeMakesTheNextFrameNominal) {
    // Pausing and resuming have the same effect on the next frame, and each starts from a fresh
    // reset so that the first can't influence the second.
    for (bool paused : {true, false}) {
        manager->resetTime();
        runFramesAfterReset();
        runFrame(0.03);
        manager->notifyPauseChanged(paused);
        const double before = manager->frameClock.time;
        // The 100 seconds stand for a long pause. Game time gets the nominal delta, not even the
        // clamped maximum.
        runFrame(100.0);
        EXPECT_NEAR(manager->frameClock.time - before, kNominalFrameDelta, 1e-12) << paused;
        // Afterwards real time counts again, from the end of the nominal frame.
        runFrame(0.03);
        EXPECT_NEAR(manager->getDeltaTime(), 0.03, 1e-9) << paused;
    }
}

TEST_F(TimeManagerTestFixture, SmoothedDeltaSettlesOnASteadyDelta) {
    runFramesAfterReset();
    // The first smoothed frame after the restart takes 0.1 whole, which gives the average a value
    // far from 0.01 to come down from.
    runFrame(0.1);
    EXPECT_NEAR(manager->getSmoothedDeltaTime(), 0.1, 1e-6);
    for (int i = 0; i < 200; ++i) {
        runFrame(0.01);
    }
    EXPECT_NEAR(manager->getDeltaTime(), 0.01, 1e-7);
    EXPECT_NEAR(manager->getSmoothedDeltaTime(), 0.01, 1e-6);
    // The weight is repeatedly multiplied by the decay and raised by the addend. It settles near
    // 1, from where each new delta counts by about the addend itself.
    EXPECT_NEAR(manager->frameClock.smoothingWeight, 1.0, 1e-6);
}

TEST(TimeManagerInverseTest, DeltasAtOrBelowTheMinimumHaveInverseOne) {
    EXPECT_EQ(safeInverseDelta(0.0f), 1.0f);
    EXPECT_EQ(safeInverseDelta(-0.5f), 1.0f);
    // The limit itself belongs to the guarded side: the inverse is 1 there and is taken as a true
    // quotient above it, as with 1 / 0.25 = 4.
    EXPECT_EQ(safeInverseDelta(kMinimumDeltaForInverse), 1.0f);
    EXPECT_EQ(safeInverseDelta(0.25f), 4.0f);
}

// ---- setters --------------------------------------------------------------------------------------------

TEST_F(TimeManagerTestFixture, TimeScaleOutsideTheRangeIsReportedAndIgnored) {
    struct Case {
        float scale;
        bool accepted;
    };
    // Both ends of the range are accepted. NaN needs care because its comparisons are false, so a
    // check for "below the minimum or above the maximum" alone would let it through.
    const Case cases[] = {{0.0f, true},
                          {static_cast<float>(kMaximumTimeScale), true},
                          {0.25f, true},
                          {-1.0f, false},
                          {kTimeManagerTestNaN, false},
                          {static_cast<float>(kMaximumTimeScale) * 1.01f, false},
                          {std::numeric_limits<float>::infinity(), false}};
    for (const Case& c : cases) {
        // A known good value goes in first, so that a refused one can be seen to leave it alone.
        // None of the cases uses 0.5, and the error count is cleared after this call.
        manager->setTimeScale(0.5f);
        g_timeManagerTestErrors = 0;
        manager->setTimeScale(c.scale);
        if (c.accepted) {
            EXPECT_EQ(manager->getTimeScale(), c.scale);
            EXPECT_EQ(g_timeManagerTestErrors.load(), 0);
        } else {
            EXPECT_EQ(manager->getTimeScale(), 0.5f) << c.scale;
            EXPECT_EQ(g_timeManagerTestErrors.load(), 1) << c.scale;
        }
    }
}

TEST_F(TimeManagerTestFixture, FixedDeltaIsClampedSilentlyAndRaisesTheMaximum) {
    struct Case {
        float given;
        float stored;
    };
    // Values that are too small, negative or NaN become the fallback, not the nearest limit; a
    // value that is too large becomes the maximum.
    const Case cases[] = {{0.0f, kFixedDeltaTimeFallback},     {-1.0f, kFixedDeltaTimeFallback},
                          {0.00001f, kFixedDeltaTimeFallback}, {kTimeManagerTestNaN, kFixedDeltaTimeFallback},
                          {1000.0f, kMaximumFixedDeltaTime},   {0.01f, 0.01f}};
    for (const Case& c : cases) {
        manager->setFixedDeltaTime(c.given);
        EXPECT_EQ(manager->getFixedDeltaTime(), c.stored) << c.given;
        // The inverse and the smoothed delta are derived from the stored value, not the given one,
        // and have to change with it at once.
        EXPECT_EQ(manager->fixedClock.inverseDeltaTime, 1.0f / c.stored);
        EXPECT_EQ(manager->fixedClock.smoothedDeltaTime, c.stored);
        EXPECT_GE(manager->getMaximumDeltaTime(), c.stored);
    }
    EXPECT_EQ(g_timeManagerTestErrors.load(), 0);

    // The loop left the maximum raised by its largest fixed delta. It can be brought down to 0.25
    // because the fixed delta is now 0.01; setting the fixed delta to 0.5 must then lift it again.
    manager->setMaximumDeltaTime(0.25f);
    manager->setFixedDeltaTime(0.5f);
    EXPECT_EQ(manager->getMaximumDeltaTime(), 0.5f);
    manager->setFixedDeltaTime(0.02f);
    EXPECT_EQ(manager->getMaximumDeltaTime(), 0.5f); // never lowered
}

TEST_F(TimeManagerTestFixture, MaximumDeltaBelowTheFixedDeltaStoresTheFixedDelta) {
    manager->setFixedDeltaTime(0.05f);
    // The fixed delta is the lower bound of the maximum. Were it smaller, a clamped frame could be
    // shorter than one fixed step. NaN must end up at that bound as well.
    for (float given : {0.01f, -3.0f, kTimeManagerTestNaN}) {
        manager->setMaximumDeltaTime(given);
        EXPECT_EQ(manager->getMaximumDeltaTime(), 0.05f) << given;
    }
    manager->setMaximumDeltaTime(0.75f);
    EXPECT_EQ(manager->getMaximumDeltaTime(), 0.75f);
}

TEST_F(TimeManagerTestFixture, ConsistencyCheckRepairsStoredSettings) {
    // The fields are written directly, past the setters' checks, the way settings read from a
    // stream arrive.
    manager->fixedClock.deltaTime = kTimeManagerTestNaN;
    manager->maximumDeltaTime = kTimeManagerTestNaN;
    manager->timeScale = kTimeManagerTestNaN;
    manager->validate();
    EXPECT_EQ(manager->getFixedDeltaTime(), kFixedDeltaTimeFallback);
    EXPECT_EQ(manager->getMaximumDeltaTime(), kFixedDeltaTimeFallback);
    EXPECT_EQ(manager->getTimeScale(), 1.0f);
    // Three bad fields give one error in total: at least two of the repairs are silent.
    EXPECT_EQ(g_timeManagerTestErrors.load(), 1);

    manager->fixedClock.deltaTime = 50.0f;
    // Valid by itself, but below the fixed delta once that has been cut to its maximum. The result
    // shows that the fixed delta is repaired first and the maximum is raised to it.
    manager->maximumDeltaTime = 1.0f;
    manager->timeScale = 2.0f;
    manager->checkConsistency();
    EXPECT_EQ(manager->getFixedDeltaTime(), kMaximumFixedDeltaTime);
    EXPECT_EQ(manager->getMaximumDeltaTime(), kMaximumFixedDeltaTime);
    EXPECT_EQ(manager->getTimeScale(), 2.0f);
    // The counter wasn't cleared in between, so a count still at 1 means that this second repair
    // reported nothing.
    EXPECT_EQ(g_timeManagerTestErrors.load(), 1);

    // With the repaired settings the fixed-step loop ends.
    manager->awake(0);
    manager->resetTime();
    runFramesAfterReset();
    runFrame(0.2);
}

// ---- frame-rate limiting --------------------------------------------------------------------------------

class TimeManagerLimitTest : public TimeManagerTestFixture {
protected:
    void SetUp() override {
        TimeManagerTestFixture::SetUp();
        // Parsed again with no arguments, so that a switch such as -nographic from an earlier test
        // doesn't change how the limiter treats a frame of zero length.
        parseCommandLine(0, nullptr);
    }
    void TearDown() override {
        parseCommandLine(0, nullptr);
        TimeManagerTestFixture::TearDown();
    }
    // The wait aims slightly short of the full period: a target of 100 gives 0.01 s less the
    // margin. The argument must not be zero.
    static double periodOf(float target) { return 1.0 / static_cast<double>(target) - kFrameTimeMargin; }
};

TEST_F(TimeManagerLimitTest, TargetNotAboveZeroOnlyStampsTheTime) {
    for (float target : {0.0f, -30.0f, kTimeManagerTestNaN}) {
        // The clock moves for each target, so the stamp has to be written anew each time to match.
        // NaN must take the path without a wait too, or it would spoil the period.
        clock.now += 0.001;
        manager->limitFrameRate(target);
        EXPECT_EQ(manager->lastFrameLimitTime, clock.now);
    }
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST_F(TimeManagerLimitTest, FrameLongerThanThePeriodDoesNotWaitAndRestartsTheGrid) {
    manager->lastFrameLimitTime = 1000.0;
    // 0.05 s have passed and a period at 60 is at most 1/60, about 0.0167 s. The stamp becomes the
    // current time, not the old one plus a period, so a late frame leaves no debt for the next
    // ones.
    clock.now = 1000.05;
    manager->limitFrameRate(60.0f);
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(manager->lastFrameLimitTime, 1000.05);
}

TEST_F(TimeManagerLimitTest, ShortFrameSleepsThenSpinsToTheEndOfThePeriodOnTheGrid) {
    // The sleep wakes early (half of what was asked), the spin covers the rest.
    clock.sleepFraction = 0.5;
    // The clock moves 10 microseconds per reading, which is what brings the spin to its end. With
    // 4 ms of the 10 ms used and half the remainder slept, under 3 ms are left to spin.
    clock.advancePerRead = 0.00001;
    double grid = 1000.0;
    manager->lastFrameLimitTime = grid;
    for (int frame = 0; frame < 3; ++frame) {
        clock.now = grid + 0.004;
        clock.sleeps.clear();
        manager->limitFrameRate(100.0f);
        ASSERT_EQ(clock.sleeps.size(), 1u);
        // The sleep asks for what is left of the period after the 4 ms the frame already took.
        EXPECT_NEAR(clock.sleeps[0], periodOf(100.0f) - 0.004, 1e-9);
        grid += periodOf(100.0f);
        // The stamp is the end of the period, not the moment the spin noticed it, which may be a
        // little later. Stamping the actual time would add that overshoot to each frame and let
        // the rate drift.
        EXPECT_EQ(manager->lastFrameLimitTime, grid) << frame;
        EXPECT_GE(clock.now, grid);
    }
}

TEST_F(TimeManagerLimitTest, StoppedClockEndsTheSpinAfterAThousandUnchangedReadings) {
    manager->lastFrameLimitTime = 1000.0;
    clock.now = 1000.001;
    // Neither sleeping nor reading moves this clock, so the end of the period can't be reached and
    // the spin has to give up by counting unchanged readings.
    clock.sleepFraction = 0.0;
    manager->limitFrameRate(50.0f);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    // After giving up, the stamp is the time the clock shows, not the planned end of the period,
    // which would lie in the future.
    EXPECT_EQ(manager->lastFrameLimitTime, 1000.001);
    EXPECT_GE(clock.reads, 1000);
    // The upper bound leaves room for the few readings around the spin, while still failing if the
    // count of unchanged readings were far above a thousand.
    EXPECT_LT(clock.reads, 1010);
}

TEST_F(TimeManagerLimitTest, NoTimeSinceTheLastStampSkipsTheWaitOnlyInANormalRun) {
    manager->lastFrameLimitTime = 1000.0;
    clock.now = 1000.0;
    clock.advancePerRead = 0.0001;
    manager->limitFrameRate(100.0f);
    EXPECT_TRUE(clock.sleeps.empty());

    const char* const arguments[] = {"vireo", "-nographic"};
    parseCommandLine(2, arguments);
    // The readings of the first call moved the clock, so the stamp is set again to make the
    // elapsed time zero once more. Now the switch is the one difference, and the limiter waits.
    manager->lastFrameLimitTime = clock.now;
    manager->limitFrameRate(100.0f);
    EXPECT_EQ(clock.sleeps.size(), 1u);
    parseCommandLine(0, nullptr);
}

// ---- stored settings ------------------------------------------------------------------------------------

namespace {

DynamicArray<uint8_t> timeManagerTestWrite(TimeManager& manager) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer;
    // The cursor has to be opened on the sink before the transfer, and finish comes before the
    // bytes are handed back, so that the array is complete.
    writer.cursor.open(&sink);
    manager.transferStreamWrite(writer);
    EXPECT_TRUE(writer.cursor.finish());
    return bytes;
}

template <typename Reader>
void timeManagerTestRead(TimeManager& manager, const DynamicArray<uint8_t>& bytes) {
    ByteArrayPagedInput source(&bytes);
    Reader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    // Each reader type has its own transfer method on the manager. The branch is chosen at compile
    // time, so the call that doesn't fit the given reader isn't compiled for it.
    if constexpr (std::is_same_v<Reader, SwappedStreamReader>) {
        manager.transferStreamReadSwapped(reader);
    } else {
        manager.transferStreamRead(reader);
    }
    // The position at closing must equal the size: a transfer that read too few or too many fields
    // would fail here even if the values looked right.
    EXPECT_EQ(reader.cursor.close(), bytes.size());
}

// A stored form of other days: the fixed step as a double, no maximum, the scale as a float.
struct TimeManagerTestOldSettings {
    // A double and a float take 8 + 4 = 12 bytes, as many as the three floats of the current form.
    // The length can't tell the two apart, so the reader has to go by the type tree.
    double fixedStep = 0.125;
    float scale = 0.75f;
    // The same member describes the fields to the tree builder and writes them to the stream,
    // which keeps the tree and the bytes in step.
    template <typename Kind> void transfer(Kind& kind) {
        kind.transfer(fixedStep, kFixedTimeStepFieldName);
        kind.transfer(scale, kTimeScaleFieldName);
    }
};

void timeManagerTestConvertingRead(TimeManager& manager, const TypeTree& tree,
                                   const DynamicArray<uint8_t>& bytes) {
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // The tree describes the bytes, and the reader uses it to find and convert fields. Tree and
    // source must both live until the read is over; here the caller holds the tree.
    reader.initialize(&tree, 0, size, 0).open(&source, 0, size);
    manager.transferConvertingRead(reader);
    reader.cursor.close();
}

} // namespace

TEST_F(TimeManagerTestFixture, TypeTreeHoldsThreeFloatSettingsUnderTheRoot) {
    TypeTree tree;
    TypeTreeBuilder builder(&tree, 0, manager, sizeof(TimeManager));
    manager->transferTypeTree(builder);
    EXPECT_EQ(tree.fieldName, String(kRootFieldName));
    EXPECT_EQ(tree.typeName, String("TimeManager"));
    // The root's size is the sum of its children, 3 * 4 bytes, and matches the length of the
    // stream in the next test.
    EXPECT_EQ(tree.byteSize, 12);
    ASSERT_EQ(tree.childCount, 3u);
    const char* names[] = {kFixedTimeStepFieldName, kMaximumTimeStepFieldName, kTimeScaleFieldName};
    for (uint32_t i = 0; i < 3; ++i) {
        const TypeTreeNode* node = tree.childAt(i);
        EXPECT_EQ(node->fieldName, String(names[i]));
        EXPECT_EQ(node->typeName, String(kTypeNameFloat));
        EXPECT_EQ(node->byteSize, 4);
        EXPECT_EQ(node->metaFlags, 0x800u);
        EXPECT_EQ(node->childCount, 0u);
    }
}

TEST_F(TimeManagerTestFixture, StreamFormIsTheThreeFloatsInOrderInBothByteOrders) {
    manager->setFixedDeltaTime(0.0125f);
    manager->setMaximumDeltaTime(0.2f);
    manager->setTimeScale(1.5f);
    const DynamicArray<uint8_t> bytes = timeManagerTestWrite(*manager);
    ASSERT_EQ(bytes.size(), 12u);
    const float expected[] = {0.0125f, 0.2f, 1.5f};
    // Compared as raw bytes against a float array, so this checks the order of the fields and the
    // absence of names, headers or padding between them.
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 12), 0);

    // A fresh manager starts from the defaults, so the values it shows after reading can only have
    // come from the bytes.
    TimeManager* other = static_cast<TimeManager*>(createTimeManager(kMemLabelObject, kCreateRegistered));
    timeManagerTestRead<StreamReader>(*other, bytes);
    EXPECT_EQ(other->getFixedDeltaTime(), 0.0125f);
    EXPECT_EQ(other->getMaximumDeltaTime(), 0.2f);
    EXPECT_EQ(other->getTimeScale(), 1.5f);

    DynamicArray<uint8_t> swapped = bytes;
    // All three fields are 4 bytes wide, so reversing each word gives the stream a machine of the
    // other byte order would write. A field of another width would need its own step here.
    for (size_t i = 0; i < swapped.size(); i += 4) {
        uint32_t word;
        std::memcpy(&word, &swapped[i], 4);
        word = byteSwap32(word);
        std::memcpy(&swapped[i], &word, 4);
    }
    TimeManager* third = static_cast<TimeManager*>(createTimeManager(kMemLabelObject, kCreateRegistered));
    timeManagerTestRead<SwappedStreamReader>(*third, swapped);
    EXPECT_EQ(third->getFixedDeltaTime(), 0.0125f);
    EXPECT_EQ(third->getMaximumDeltaTime(), 0.2f);
    EXPECT_EQ(third->getTimeScale(), 1.5f);

    // Reading neither clamps nor derives; the load-time check and awake do.
    const float odd[] = {0.0f, 0.0f, 1.0f};
    DynamicArray<uint8_t> oddBytes;
    oddBytes.resize(12);
    std::memcpy(oddBytes.data(), odd, 12);
    timeManagerTestRead<StreamReader>(*third, oddBytes);
    EXPECT_EQ(third->getFixedDeltaTime(), 0.0f);
    // The check repairs the settings first, and awake then derives the inverse from the repaired
    // delta. In the other order the inverse would be taken from a fixed delta of 0.
    third->validate();
    third->awake(0);
    EXPECT_EQ(third->getFixedDeltaTime(), kFixedDeltaTimeFallback);
    EXPECT_EQ(third->getMaximumDeltaTime(), kFixedDeltaTimeFallback);
    EXPECT_EQ(third->fixedClock.inverseDeltaTime, 1.0f / kFixedDeltaTimeFallback);

    deleteObjectWithoutUnregister(other);
    deleteObjectWithoutUnregister(third);
}

TEST_F(TimeManagerTestFixture, ConvertingReadFindsFieldsByNameConvertsOtherTypesAndKeepsMissingOnes) {
    // The second block needs these to turn a stored double into a float. The table is destroyed at
    // the end of the test, so the converters must be registered again wherever they are needed.
    registerPrimitiveConverters();
    // The current stored form, read back through the converting reader.
    {
        manager->setFixedDeltaTime(0.0125f);
        manager->setMaximumDeltaTime(0.2f);
        manager->setTimeScale(1.5f);
        TypeTree tree;
        TypeTreeBuilder builder(&tree, 0, manager, sizeof(TimeManager));
        manager->transferTypeTree(builder);
        const DynamicArray<uint8_t> bytes = timeManagerTestWrite(*manager);
        TimeManager* other = static_cast<TimeManager*>(createTimeManager(kMemLabelObject, kCreateRegistered));
        timeManagerTestConvertingRead(*other, tree, bytes);
        EXPECT_EQ(other->getFixedDeltaTime(), 0.0125f);
        EXPECT_EQ(other->getMaximumDeltaTime(), 0.2f);
        EXPECT_EQ(other->getTimeScale(), 1.5f);
        deleteObjectWithoutUnregister(other);
    }
    // An older form: a double converted, a missing field kept.
    {
        TimeManagerTestOldSettings old;
        TypeTree tree;
        TypeTreeBuilder builder(&tree, 0, &old, sizeof(old));
        // The root node gets the manager's own class name, so the tree passes for an older form of
        // that class although a plain struct supplied the fields.
        builder.beginNode(kRootFieldName, TimeManager::kClassName, &old, 0);
        old.transfer(builder);
        builder.endNode();
        DynamicArray<uint8_t> bytes;
        ByteArrayPagedOutput sink(&bytes);
        StreamWriter writer;
        writer.cursor.open(&sink);
        old.transfer(writer);
        ASSERT_TRUE(writer.cursor.finish());

        // The stream holds no maximum, so this value has to survive the read. It is set explicitly
        // and isn't below the stored fixed delta of 0.125.
        manager->setMaximumDeltaTime(0.3f);
        timeManagerTestConvertingRead(*manager, tree, bytes);
        EXPECT_EQ(manager->getFixedDeltaTime(), 0.125f);
        EXPECT_EQ(manager->getMaximumDeltaTime(), 0.3f);
        EXPECT_EQ(manager->getTimeScale(), 0.75f);
    }
    destroyTypeConverterTable();
}

// ---- registration and the manager table -----------------------------------------------------------------

TEST_F(TimeManagerTestFixture, RegistrationAddsTheClassAndItsMissingBases) {
    // The registry is shared by the process. The test creates one only if there is none and
    // destroys only the one it made, so that other users keep theirs.
    const bool hadRegistry = isClassRegistryCreated();
    if (!hadRegistry) {
        createClassRegistry();
    }
    registerTimeManagerClass();
    const ClassRecord* record = findClassRecord(TimeManager::kClassId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, String("TimeManager"));
    EXPECT_FALSE(record->isAbstract);
    // The chain is followed two levels up, from the manager to GlobalManager and on to
    // ManagerBase, because registering the class has to add bases that aren't there yet.
    EXPECT_EQ(getBaseClassId(TimeManager::kClassId), GlobalManager::kClassId);
    EXPECT_NE(findClassRecord(GlobalManager::kClassId), nullptr);
    EXPECT_EQ(getBaseClassId(GlobalManager::kClassId), ManagerBase::kClassId);
    ASSERT_NE(record->factory, nullptr);
    // The factory in the record returns a plain Object pointer, so the class id is what shows that
    // the right class was made.
    Object* made = record->factory(kMemLabelObject, kCreateRegistered);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassId(), TimeManager::kClassId);
    deleteObjectWithoutUnregister(made);
    if (!hadRegistry) {
        destroyClassRegistry();
    }
}

TEST_F(TimeManagerTestFixture, GetterReadsSlotSevenAndDestructionEmptiesIt) {
    // The slot is shared, so whatever it held is saved and put back at the end.
    Object* previous = getManagerFromTable(kManagerSlotTime);
    setManagerInTable(kManagerSlotTime, manager);
    EXPECT_EQ(getTimeManager(), manager);
    deleteObjectWithoutUnregister(manager);
    // TearDown deletes what this pointer holds, so it is cleared to keep the same object from
    // being deleted twice.
    manager = nullptr;
    // The destructor has to clear the slot itself: nothing here resets it before this check, and a
    // leftover entry would point at freed memory.
    EXPECT_EQ(getTimeManager(), nullptr);
    setManagerInTable(kManagerSlotTime, previous);
}

} // namespace vireo
