/*
 * Keeps game time on two clocks: a frame clock that follows real time, scaled and limited, and a
 * fixed clock that advances in equal steps until it catches up with the frame clock. The active
 * clock is a copy of whichever is current, so it must be refreshed whenever its origin changes.
 * The zero point ties real time to frame time: a clock reading minus the zero point is the
 * unscaled game time. Every reading and sleep goes through a replaceable time source, which also
 * serves the frame-rate limiter.
 */
#include "world/TimeManager.h"

#include "core/cmdline/CommandLine.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/threads/Thread.h"
#include "core/time/Clock.h"
#include "world/entities/ManagerTable.h"

#include <cmath>

namespace vireo {

namespace {

// The settings are plain value fields.
constexpr uint32_t kTimeManagerSettingMetaFlags = 0x800;

// Readings between two checks of a spinning frame limiter that its clock still moves.
constexpr int kTimeManagerStuckClockReadings = 1000;

class TimeManagerSystemSource final : public TimeSource {
public:
    double readRealtimeSeconds() override { return getRealtimeSeconds(); }
    void sleep(double seconds) override { sleepSeconds(seconds); }
};

TimeManagerSystemSource g_timeManagerSystemSource;
TimeSource* g_timeManagerSource = &g_timeManagerSystemSource;

double timeManagerReadClock() {
    return g_timeManagerSource->readRealtimeSeconds();
}

// The clamp of a fixed delta: below the minimum (or NaN) gives the fall-back, above the maximum the maximum.
float timeManagerClampFixedDelta(float delta) {
    // The negated comparison is what catches NaN: a plain "less than" test would be false for it
    // and let it through.
    if (!(static_cast<double>(delta) >= kMinimumFixedDeltaTime)) {
        return kFixedDeltaTimeFallback;
    }
    if (delta > kMaximumFixedDeltaTime) {
        return kMaximumFixedDeltaTime;
    }
    return delta;
}

bool timeManagerIsValidTimeScale(float scale) {
    return scale >= 0.0f && static_cast<double>(scale) <= kMaximumTimeScale;
}

} // namespace

void setTimeSource(TimeSource* source) {
    // Null brings back the system source, so the pointer can be used without a check.
    g_timeManagerSource = source != nullptr ? source : &g_timeManagerSystemSource;
}

TimeSource& getTimeSource() {
    return *g_timeManagerSource;
}

float safeInverseDelta(float delta) {
    // A zero delta, as at time scale 0, gives 1 instead of a division by zero.
    return delta > kMinimumDeltaForInverse ? 1.0f / delta : 1.0f;
}

// A running average whose weight starts at 0. The first update makes the weight equal to the
// addend, so the factor is 1 and the smoothed delta is the delta itself. With a decay d, the
// second update has a factor of about 1 / (1 + d), so older frames still count but fade.
void TimeClock::updateSmoothedDelta() {
    smoothingWeight =
        static_cast<float>(static_cast<double>(static_cast<float>(smoothingWeight * kDeltaSmoothingDecay)) +
                           kDeltaSmoothingAddend);
    const float factor = static_cast<float>(kDeltaSmoothingAddend / static_cast<double>(smoothingWeight));
    smoothedDeltaTime = (1.0f - factor) * smoothedDeltaTime + factor * deltaTime;
}

// ---- construction and resets ----------------------------------------------------------------------------

TimeManager::TimeManager(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {
    // Must be set before resetTime, which divides by it.
    fixedClock.deltaTime = kDefaultFixedDeltaTime;
    resetTime();
}

// Puts both clocks back to zero but keeps the settings: the fixed delta, the maximum delta and the
// time scale.
void TimeManager::resetTime() {
    frameClock.time = 0;
    frameClock.previousTime = 0;
    if (isGameRunning()) {
        frameClock.deltaTime = kDefaultFixedDeltaTime;
        frameClock.inverseDeltaTime = kDefaultFixedDeltaTimeInverse;
    } else {
        frameClock.deltaTime = 0;
        frameClock.inverseDeltaTime = 0;
    }
    frameClock.smoothedDeltaTime = 0;
    frameClock.smoothingWeight = 0;
    activeClock = frameClock;

    fixedClock.time = 0;
    fixedClock.previousTime = 0;
    fixedClock.inverseDeltaTime = 1.0f / fixedClock.deltaTime;

    // After a reset the first advance leaves the clock alone, the second takes the nominal step,
    // and measuring starts with the third.
    skipNextAdvance = true;
    nominalNextAdvance = true;
    // Lets the first fixed step run at time 0 instead of one fixed delta later.
    forceFixedStep = true;
    frameCount = 0;
    drawnFrameCount = 0;
    const double now = timeManagerReadClock();
    zeroPoint = now;
    realtimeReference = now;
    fixedCaptureRate = 0;
    levelLoadOffset = 0;
    frameRealtime = 0;
    realDeltaTime = 0;
}

void TimeManager::onSceneLoaded() {
    // The same two flags as in a reset keep the time spent loading out of the frame clock, which
    // itself runs on.
    skipNextAdvance = true;
    nominalNextAdvance = true;
    // Added to the frame time, this gives 0 at the moment of the load.
    levelLoadOffset = -frameClock.time;
}

void TimeManager::notifyPauseChanged(bool paused) {
    (void)paused;
    // The nominal step also moves the zero point, so the real time that passed before it is not
    // measured as game time.
    nominalNextAdvance = true;
}

void TimeManager::awake(int32_t mode) {
    (void)mode;
    // The transfer stores only the delta of the fixed clock, so the values derived from it are
    // rebuilt here.
    fixedClock.inverseDeltaTime = 1.0f / fixedClock.deltaTime;
    fixedClock.smoothedDeltaTime = fixedClock.deltaTime;
}

void TimeManager::checkConsistency() {
    // Clamped first, because the maximum delta is then compared with the corrected value. The
    // negated test below also replaces a NaN maximum.
    fixedClock.deltaTime = timeManagerClampFixedDelta(fixedClock.deltaTime);
    if (!(maximumDeltaTime >= fixedClock.deltaTime)) {
        maximumDeltaTime = fixedClock.deltaTime;
    }
    // A scale outside the range (NaN above all) would carry the frame clock to values the fixed-step loop
    // never catches up with.
    if (!timeManagerIsValidTimeScale(timeScale)) {
        VIREO_REPORT("Stored time scale is out of range; using 1", kDiagnosticError, getInstanceId());
        timeScale = 1.0f;
    }
}

// ---- the frame clock ------------------------------------------------------------------------------------

void TimeManager::setFrameTime(double newTime) {
    // The zero point is moved so that the next measurement starts from newTime. With a reading of
    // 100 and a new time of 2.5 it becomes 97.5; a later reading of 100.016 then gives a game time
    // of 2.516, which is 0.016 elapsed.
    frameClock.previousTime = frameClock.time;
    frameClock.time = newTime;
    frameClock.deltaTime = static_cast<float>(newTime - frameClock.previousTime);
    frameClock.inverseDeltaTime = safeInverseDelta(frameClock.deltaTime);
    frameClock.updateSmoothedDelta();
    activeClock = frameClock;
    zeroPoint = timeManagerReadClock() - newTime;
}

void TimeManager::advanceFrame() {
    frameCount += 1;
    drawnFrameCount += 1;

    // Capture mode: a fixed advance per frame, whatever the frame took.
    if (fixedCaptureRate > 0) {
        // At a rate of 50 the step is 0.02 at scale 1 and 0.01 at scale 0.5. The skip and nominal
        // flags are not consumed on this path.
        setFrameTime(frameClock.time + 1.0f / static_cast<float>(fixedCaptureRate) * timeScale);
        return;
    }
    // The frame counters have moved already; only the clock stands still for this frame.
    if (skipNextAdvance) {
        skipNextAdvance = false;
        return;
    }
    if (nominalNextAdvance) {
        nominalNextAdvance = false;
        setFrameTime(frameClock.time + static_cast<double>(timeScale) * kNominalFrameDelta);
        // Clearing the weight makes the next measured delta replace the smoothed value outright,
        // so the nominal step leaves no trace in the average. Both copies are cleared because
        // setFrameTime has already copied the frame clock.
        activeClock.smoothingWeight = 0;
        frameClock.smoothingWeight = 0;
        return;
    }

    const double now = timeManagerReadClock();
    const double gameNow = now - zeroPoint;
    const double real = now - realtimeReference;
    // Real time between measured frames, neither scaled nor limited. Skipped, nominal and capture
    // frames do not update it, so their time falls into the next measured one.
    realDeltaTime = real - frameRealtime;
    frameRealtime = real;
    const double elapsed = gameNow - frameClock.time;

    if (elapsed > static_cast<double>(maximumDeltaTime)) {
        // Time beyond the maximum is dropped, not caught up later. With a maximum of 0.1 and scale
        // 1, a 3 second stall advances the clock by 0.1, and the moved zero point discards the
        // other 2.9.
        setFrameTime(frameClock.time + timeScale * maximumDeltaTime);
    } else if (elapsed < kMinimumFrameAdvance) {
        // Also covers a reading that went backwards: the clock still never steps back.
        setFrameTime(frameClock.time + kMinimumFrameAdvance * static_cast<double>(timeScale));
    } else if (std::fabs(timeScale - 1.0f) < kTimeEpsilon) {
        // At scale 1 the frame clock follows the real clock exactly, so no rounding accumulates; the zero
        // point stays where it is.
        frameClock.previousTime = frameClock.time;
        frameClock.time = gameNow;
        frameClock.deltaTime = static_cast<float>(frameClock.time - frameClock.previousTime);
        frameClock.inverseDeltaTime = safeInverseDelta(frameClock.deltaTime);
        frameClock.updateSmoothedDelta();
        activeClock = frameClock;
    } else {
        // Elapsed counts from the last frame because setFrameTime moved the zero point then; 0.02
        // seconds at scale 2 advance the clock by 0.04.
        setFrameTime(frameClock.time + static_cast<float>(elapsed) * timeScale);
    }
}

// ---- the fixed clock ------------------------------------------------------------------------------------

bool TimeManager::stepFixed() {
    const long double next =
        static_cast<long double>(fixedClock.time) + static_cast<long double>(fixedClock.deltaTime);
    // With a fixed delta of 0.02 and a frame time of 0.05 after a reset, steps run at 0 (forced),
    // 0.02 and 0.04; the next would be 0.06, so the call returns false and the frame clock becomes
    // active again.
    if (next > static_cast<long double>(frameClock.time) && !forceFixedStep) {
        activeClock = frameClock;
        inFixedStep = false;
        return false;
    }
    fixedClock.previousTime = fixedClock.time;
    // A forced step (the first after a reset) runs at the current fixed time.
    if (!forceFixedStep) {
        fixedClock.time = static_cast<double>(next);
    }
    activeClock = fixedClock;
    inFixedStep = true;
    forceFixedStep = false;
    return true;
}

// ---- frame-rate limiting --------------------------------------------------------------------------------

void TimeManager::limitFrameRate(float targetFramesPerSecond) {
    const double now = timeManagerReadClock();
    // Zero, a negative rate and NaN all mean no limit. The stamp still moves, so a limit set later
    // does not count from an old frame.
    if (!(targetFramesPerSecond > 0.0f)) {
        lastFrameLimitTime = timeManagerReadClock();
        return;
    }
    // Slightly shorter than the true period, by the margin.
    const double period = 1.0 / static_cast<double>(targetFramesPerSecond) - kFrameTimeMargin;

    if (std::fabs(static_cast<float>(now) - static_cast<float>(lastFrameLimitTime)) < kTimeEpsilon &&
        isInteractiveRun()) {
        lastFrameLimitTime = timeManagerReadClock();
        return;
    }
    const double spent = now - lastFrameLimitTime;
    if (spent >= period) {
        // The frame took long enough already: the period grid restarts now.
        lastFrameLimitTime = timeManagerReadClock();
        return;
    }

    // Sleep through the coarse part of the wait, then spin on the clock for the rest.
    g_timeManagerSource->sleep(period - spent);
    double reference = timeManagerReadClock();
    int readings = 0;
    for (;;) {
        const double t = timeManagerReadClock();
        if (t - lastFrameLimitTime >= period) {
            // The next period starts where this one ended, not at the wake-up time.
            lastFrameLimitTime += period;
            return;
        }
        if (++readings == kTimeManagerStuckClockReadings) {
            // Compares with the reading that opened this batch; if the clock has moved at all, a
            // new batch begins.
            if (t == reference) {
                // The clock has stopped moving: give up the wait.
                lastFrameLimitTime = timeManagerReadClock();
                return;
            }
            reference = t;
            readings = 0;
        }
    }
}

// ---- settings -------------------------------------------------------------------------------------------

void TimeManager::setTimeScale(float scale) {
    if (!timeManagerIsValidTimeScale(scale)) {
        // A rejected scale leaves the current one in force.
        VIREO_REPORT_ERROR("Time scale is out of range. It must be between 0 and 100.");
        return;
    }
    timeScale = scale;
}

void TimeManager::setFixedDeltaTime(float delta) {
    delta = timeManagerClampFixedDelta(delta);
    // The inverse and smoothed delta change along with the delta, since a fixed step copies the
    // whole clock into the active one.
    fixedClock.deltaTime = delta;
    fixedClock.inverseDeltaTime = 1.0f / delta;
    fixedClock.smoothedDeltaTime = delta;
    if (!(maximumDeltaTime >= delta)) {
        maximumDeltaTime = delta;
    }
}

void TimeManager::setMaximumDeltaTime(float delta) {
    // Keeps the maximum at one fixed delta or more; NaN fails the comparison and gives the fixed
    // delta.
    maximumDeltaTime = delta >= fixedClock.deltaTime ? delta : fixedClock.deltaTime;
}

double TimeManager::getRealtimeSinceStartup() const {
    // Counts from the last resetTime and ignores the time scale and the frame limits.
    return timeManagerReadClock() - realtimeReference;
}

// ---- stored settings ------------------------------------------------------------------------------------

template <typename Kind> void TimeManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    // Only settings are stored; times, counters and flags belong to the run.
    kind.transfer(fixedClock.deltaTime, kFixedTimeStepFieldName, kTimeManagerSettingMetaFlags);
    kind.transfer(maximumDeltaTime, kMaximumTimeStepFieldName, kTimeManagerSettingMetaFlags);
    kind.transfer(timeScale, kTimeScaleFieldName, kTimeManagerSettingMetaFlags);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(TimeManager, TimeManager::kClassName);

// ---- class registration ---------------------------------------------------------------------------------

TimeManager* getTimeManager() {
    // The cast is unchecked, so this slot must hold a TimeManager; an empty slot gives null.
    return static_cast<TimeManager*>(getManagerFromTable(kManagerSlotTime));
}

Object* createTimeManager(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(TimeManager, label, label, mode);
}

void registerTimeManagerClass() {
    // The base record has to exist before the class that names it as its parent.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(TimeManager::kClassId, GlobalManager::kClassId, TimeManager::kClassName,
                   static_cast<int32_t>(sizeof(TimeManager)), createTimeManager, false);
}

} // namespace vireo
