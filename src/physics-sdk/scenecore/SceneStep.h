#pragma once
// What the scene core's step (SceneStep.cpp) takes from outside: the step controller that may skip
// substeps, the task-group calls through which the step hands work to its low-level scene (a table a test
// may replace, to see how the step answers a failing group), the statistics' layout and the scene flags the
// step keeps.

#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;

// Step controller modes and the capability that permits the parameter-driven mode.
inline constexpr uint32_t kStepModeSkip = 1;
inline constexpr uint32_t kStepModeManagersOnly = 2;
inline constexpr uint32_t kStepCapabilityParameterDriven = 0x8;

// An object from outside the scene core that decides what each substep does.
class StepController {
public:
    virtual ~StepController() = default;
    // 1 skips the substep, 2 runs only the managed objects and the deferred releases, any other a full step.
    virtual uint32_t getMode() const = 0;
    virtual uint32_t getCapabilities() const = 0;
};

// A wait's status of success.
inline constexpr uint32_t kLowLevelTasksSucceeded = 2;

// The low-level task groups of one step: started on a task context, waited for (a status; 2 is success)
// and released. The layer's table starts the low-level scene's broad phase (untimed), its pair update (the
// first timed group) and its dynamics (the final group).
struct SceneTaskCalls {
    LowLevelHandle (*startUntimed)(LowLevelHandle context);
    LowLevelHandle (*startTimed)(LowLevelHandle context, float timeStep);
    LowLevelHandle (*startFinal)(LowLevelHandle context, float timeStep);
    uint32_t (*wait)(LowLevelHandle group);
    void (*release)(LowLevelHandle group);
};
// Installs a table (null: the low-level layer's again).
void setSceneTaskCalls(const SceneTaskCalls* calls);
const SceneTaskCalls& getSceneTaskCalls();

// Reports code 4 with the status and keeps the status in the slot when the slot is still 0.
void reportLowLevelFailure(uint32_t status, uint32_t& slot);

// Statistics pairs (current, maximum) by their first word: the per-step pairs 2 to 5, the wake pass's
// low-level count (pair 3), then the static and dynamic shape counts.
inline constexpr uint32_t kStatisticsFirstPerStep = 2;
inline constexpr uint32_t kStatisticsEndPerStep = 10;
inline constexpr uint32_t kStatisticsWakeCount = 4;

// The step's scene flag: a remote debugger was connected at the last pre-step.
inline constexpr uint32_t kSceneFlagDebuggerConnected = 0x10;

// The SDK parameters that ask for contact visualisation (any of them on keeps the report flags fresh and
// notifies every due pair).
inline constexpr uint32_t kSdkParameterFirstContactDrawing = 33;
inline constexpr uint32_t kSdkParameterLastContactDrawing = 36;
bool anyContactDrawingParameter();

} // namespace vireo::physicssdk
