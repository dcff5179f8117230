#pragma once
// TimeManager: the process-wide clock of the game world (class 5, a global manager in slot 7 of the manager
// table). It keeps three clocks: the frame clock, advanced once per frame from the real clock; the fixed
// clock, advanced in equal steps of the fixed delta; and the active clock, a copy of whichever of the two the
// code now running should see. Every reader of "the current time" or "the delta of this step" reads the
// active clock, so code inside the fixed-step loop sees fixed-step time and everything else frame time.
//
// The frame function drives it: limitFrameRate (when software limiting applies), advanceFrame, then a loop
// of stepFixed, one fixed step per true result. All of it runs on the main thread, without locks.
//
// Stored settings (after the manager base): the fixed delta, the maximum delta per frame, the time scale.

#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>

namespace vireo {

// ---- constants ------------------------------------------------------------------------------------------

// The fixed delta of a new manager (50 steps per second) and its reciprocal.
inline constexpr float kDefaultFixedDeltaTime = 0.02f;
inline constexpr float kDefaultFixedDeltaTimeInverse = 50.0f;
// The largest real-time span one frame may consume, by default.
inline constexpr float kDefaultMaximumDeltaTime = 1.0f / 3.0f;
// A delta at or below this has the inverse 1.
inline constexpr float kMinimumDeltaForInverse = 0.00001f;
// The exponential smoothing of the delta: weight = weight * decay + addend, factor = addend / weight.
inline constexpr double kDeltaSmoothingDecay = 0.75;
inline constexpr double kDeltaSmoothingAddend = 0.25;
// The advance of the first frame after a reset, a scene load or a pause change (scaled by the time scale).
inline constexpr double kNominalFrameDelta = 0.02;
// The smallest advance of one frame (scaled by the time scale).
inline constexpr double kMinimumFrameAdvance = 0.00001;
// Tolerance of "the time scale is 1" and of "no time passed since the last frame-limit stamp".
inline constexpr float kTimeEpsilon = 0.00001f;
// Fixed deltas below the minimum (and NaN) become the fall-back; above the maximum, the maximum.
inline constexpr double kMinimumFixedDeltaTime = 0.0001;
inline constexpr float kFixedDeltaTimeFallback = 0.0001f;
inline constexpr float kMaximumFixedDeltaTime = 10.0f;
// The largest accepted time scale.
inline constexpr double kMaximumTimeScale = 100.0;
// The frame limiter ends each period this much early, so that presentation does not miss it.
inline constexpr double kFrameTimeMargin = 0.0002;

// The stored names of the three settings, all of the float type.
inline constexpr char kFixedTimeStepFieldName[] = "fixedTimeStep";
inline constexpr char kMaximumTimeStepFieldName[] = "maximumTimeStep";
inline constexpr char kTimeScaleFieldName[] = "timeScale";

// ---- the real clock -------------------------------------------------------------------------------------

// Where the time manager reads real time and how its frame limiter sleeps. The process uses the system's
// (getRealtimeSeconds, sleepSeconds); tests install their own to drive the manager through chosen times.
class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Seconds as a double, never going backwards.
    virtual double readRealtimeSeconds() = 0;
    // Sleeps for the seconds (whole milliseconds, truncated).
    virtual void sleep(double seconds) = 0;
};

// Installs source for every time manager (not owned; it must outlive its use); null restores the system's.
void setTimeSource(TimeSource* source);
TimeSource& getTimeSource();

// ---- the clocks -----------------------------------------------------------------------------------------

// 1 / delta when delta > kMinimumDeltaForInverse, else exactly 1.
float safeInverseDelta(float delta);

struct TimeClock {
    // Seconds of game time, and its value before the last advance.
    double time = 0;
    double previousTime = 0;
    // time - previousTime of the last advance; in the fixed clock the fixed delta itself.
    float deltaTime = 0;
    float smoothedDeltaTime = 0;
    // Running weight of the smoothing; 0 restarts it (the next step takes the delta as it is).
    float smoothingWeight = 0;
    float inverseDeltaTime = 0;

    // One exponential smoothing step of smoothedDeltaTime towards deltaTime.
    void updateSmoothedDelta();
};

// ---- the manager ----------------------------------------------------------------------------------------

class TimeManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 5;
    static constexpr char kClassName[] = "TimeManager";

    // Zeroed clocks, time scale 1, the default fixed and maximum deltas, then resetTime.
    TimeManager(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    // fixedClock's inverse and smoothed delta follow the (loaded) fixed delta.
    void awake(int32_t mode) override;
    // The load-time check: runs checkConsistency.
    void validate() override { checkConsistency(); }
    // Clamps the stored fixed delta as setFixedDeltaTime does and keeps the maximum delta at or above it;
    // a stored time scale outside [0, kMaximumTimeScale] is reported and replaced by 1.
    void checkConsistency();

    // Both clocks back to 0, the real-clock origins to now; the next advance is skipped, the one after it
    // nominal, and the next fixed step is forced.
    void resetTime();
    // The per-frame advance of the frame clock (see the source for its paths).
    virtual void advanceFrame();
    // One fixed step per true result; the false result that ends the loop restores the frame clock.
    bool stepFixed();
    // Waits out the rest of the current frame period of a target rate; a target not above 0 (NaN
    // included) only stamps the time.
    void limitFrameRate(float targetFramesPerSecond);
    // Moves the frame clock to newTime (delta, inverse, smoothing) and re-derives the zero point.
    void setFrameTime(double newTime);
    // A scene was installed: the next frame keeps its time, the one after it is nominal, and time since
    // level load counts from the current frame time.
    void onSceneLoaded();
    // The application entered or left the pause: the next advance is nominal (the argument is not used).
    void notifyPauseChanged(bool paused);

    // Accepted in [0, kMaximumTimeScale]; anything else (NaN included) is reported and ignored.
    void setTimeScale(float scale);
    // Clamped into [kMinimumFixedDeltaTime, kMaximumFixedDeltaTime] (below, or NaN, gives the fall-back);
    // raises the maximum delta to it when needed.
    void setFixedDeltaTime(float delta);
    // A value below the fixed delta (or NaN) stores the fixed delta.
    void setMaximumDeltaTime(float delta);
    // Stored as given; above 0 every frame advances by exactly timeScale / rate.
    void setCaptureFrameRate(int32_t rate) { fixedCaptureRate = rate; }

    // Real seconds since the last resetTime.
    double getRealtimeSinceStartup() const;

    // The quantities other code reads; all come from the fields below.
    double getTime() const { return activeClock.time; }
    double getTimeSinceLevelLoad() const { return activeClock.time + levelLoadOffset; }
    float getDeltaTime() const { return activeClock.deltaTime; }
    float getSmoothedDeltaTime() const { return activeClock.smoothedDeltaTime; }
    float getInverseDeltaTime() const { return activeClock.inverseDeltaTime; }
    double getFixedTime() const { return fixedClock.time; }
    float getFixedDeltaTime() const { return fixedClock.deltaTime; }
    float getMaximumDeltaTime() const { return maximumDeltaTime; }
    float getTimeScale() const { return timeScale; }
    int32_t getFrameCount() const { return frameCount; }
    int32_t getRenderedFrameCount() const { return drawnFrameCount; }
    int32_t getCaptureFrameRate() const { return fixedCaptureRate; }
    double getFrameRealtime() const { return frameRealtime; }
    double getRealDeltaTime() const { return realDeltaTime; }
    bool isInFixedStep() const { return inFixedStep; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    TimeClock fixedClock;
    TimeClock frameClock;
    TimeClock activeClock;
    // The next advanceFrame only clears this flag.
    bool skipNextAdvance = true;
    // The next real advance moves by kNominalFrameDelta instead of the real clock.
    bool nominalNextAdvance = true;
    // The next stepFixed steps without advancing the fixed time.
    bool forceFixedStep = true;
    int32_t frameCount = 0;
    int32_t drawnFrameCount = 0;
    int32_t fixedCaptureRate = 0;
    // The real-clock reading at which frame time would be 0.
    double zeroPoint = 0;
    // Origin of getRealtimeSinceStartup.
    double realtimeReference = 0;
    // Minus the frame time at the last scene load.
    double levelLoadOffset = 0;
    // Real seconds since realtimeReference at the last real-clock advance, and the difference of the last
    // two such samples.
    double frameRealtime = 0;
    double realDeltaTime = 0;
    bool inFixedStep = false;
    float timeScale = 1.0f;
    float maximumDeltaTime = kDefaultMaximumDeltaTime;
    // The real-clock reading that ends the previous period of the frame limiter.
    double lastFrameLimitTime = 0;
};

// The manager table's time manager, or null.
TimeManager* getTimeManager();

Object* createTimeManager(MemoryLabel label, ObjectCreationMode mode);
// Registers class 5 (and class 6 first when it is missing).
void registerTimeManagerClass();

} // namespace vireo
