#pragma once
// One frame of the engine: device check and recovery, time, background loads, input, the fixed-time-step
// loop (physics, animation and fixed-step scripts), the update passes, particles, rendering of all cameras,
// the immediate-mode GUI and the present, and the per-frame reset.
//
// Optional modules are not called by name: each installs functions into the FrameHookTable when it
// registers, and the frame calls every slot that is set at its fixed place. The frame also keeps per-frame
// timing counters for profiling.

#include <cstdint>

namespace vireo {

// The 21 hook slots and who installs them.
enum FrameHookSlot : int {
    kFrameHookAnimatorFixedStep = 0,      // every fixed step, after the physics steps
    kFrameHookAnimatorUpdate = 1,         // the update pass, after slot 13
    kFrameHookAnimatorPreUpdate = 2,      // the update pass, first
    kFrameHookAnimatorPreFixedStep = 3,   // every fixed step, first of the animation group
    kFrameHookPhysicsSimulate = 4,        // every fixed step, first of the physics group
    kFrameHookPhysicsAfterFixedLoop = 5,  // once after the fixed-step loop, when the game runs
    kFrameHookPhysicsBeforeFixedLoop = 6, // before the fixed-step loop, while time stands still
    kFrameHookPhysicsAfterParticles = 7,  // after the particle passes, when rendering a usable device
    kFrameHookPhysicsFirstFixedStep = 8,  // the first fixed step of the frame only, before everything else
    kFrameHookPlanarPhysicsAfterFixedLoop = 9, // once after the fixed-step loop, after slot 5
    kFrameHookPlanarPhysicsSimulate = 10,      // every fixed step, after slot 4
    kFrameHookNavigation = 11,                 // after the GUI input pass, before the update pass
    kFrameHookAnimationClipsUnused = 12,       // installed with slot 13's function; never called
    kFrameHookAnimationClips = 13,       // every fixed step after slot 3, and the update pass after slot 2
    kFrameHookLateA = 14,                // after slots 18 and 19, near the end
    kFrameHookLateB = 15,                // after slot 14
    kFrameHookBeforeGuiRepaint = 16,     // in finishFrame, before the GUI repaint
    kFrameHookBeforeInput = 17,          // before input is read
    kFrameHookAfterAudioPostRender = 18, // after the audio module's post-render call
    kFrameHookAfterSlot18 = 19,          // after slot 18
    kFrameHookFirst = 20,                // right after frame timing, the first hook of the frame
};
inline constexpr int kFrameHookCount = 21;

using FrameHook = void (*)();
struct FrameHookTable {
    FrameHook hooks[kFrameHookCount];
};
// Every slot starts null; installers write their slots once, when their module registers its classes.
FrameHookTable& getFrameHookTable();
void setFrameHook(int slot, FrameHook hook);
// Empties every slot (tests).
void clearFrameHooks();

// An object whose first virtual operation the frame calls twice: after the renderer list maintenance and
// after the after-render component list.
class FrameCallback {
public:
    virtual void onFrameStep() = 0;

protected:
    ~FrameCallback() = default;
};

// The constants of the frame.
// Hook 6 runs while the time scale lies within the tolerance of this value: while time stands still, so
// that no fixed step runs, the 3D physics still takes a zero-length step each frame.
inline constexpr float kZeroStepTimeScale = 0.0f;
inline constexpr float kZeroStepTimeScaleTolerance = 0.00001f;
inline constexpr int32_t kMaximumVSyncCount = 4;
inline constexpr float kMaximumFrameRate = 1000.0f;
inline constexpr float kNoFrameRateLimit = -1.0f;
inline constexpr double kBriefSleepSeconds = 0.001;
// Pooled render textures and GUI caches older than this are released every frame.
inline constexpr int32_t kRenderTargetIdleFrames = 15;
// The refresh rate assumed when the screen reports none.
inline constexpr int32_t kDefaultRefreshRate = 60;

// One frame. False only when the graphics device is lost and cannot be reset; true otherwise, also when the
// call was refused as re-entrant.
bool runFrame(bool headless, bool render, FrameCallback* callback);
void beginFrameTiming();
float frameRateForVSyncCount(int32_t vsyncCount);
void finishFrame(bool present);
void endFrameAndPresent(bool present);
void presentFrame();
void presentIfPending(int32_t mode);
bool waitForUsableDevice();
void updateCursorInsideWindow();
int32_t getTargetFrameRate();
void setTargetFrameRate(int32_t rate);
void sleepBriefly();

// The per-frame flags.
bool isFrameInProgress();
bool isPresentPending();
bool isPresentRequested();
// Frames run to their end since the process started.
int64_t getFrameCounter();

// The profile counters: high-resolution tick sums of the passes since the last present, and the fixed
// steps of the frame.
struct FrameProfile {
    uint64_t fixedStepScripts;
    uint64_t physics;
    uint64_t updateScripts;
    uint64_t delayedCalls;
    uint64_t rendering;
    uint64_t animation;
    uint64_t present;
    int32_t fixedStepCount;
};
const FrameProfile& getFrameProfile();
// Puts the flags, counters and the target frame rate back to their start (tests).
void resetFrameState();

} // namespace vireo
