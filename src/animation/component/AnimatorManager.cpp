#include "animation/component/AnimatorManager.h"

#include "animation/animator/AnimationControllerBase.h"
#include "animation/animator/ClipSetRecords.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/clips/MotionAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/ControllerStateMachineStage.h"
#include "core/jobs/JobQueue.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "render/Renderer.h"
#include "world/TimeManager.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <cmath>

namespace vireo {

namespace {

// A time scale this close to 0 counts as paused.
constexpr float kAnimatorPausedTimeScale = 1e-6f;

AnimatorManager* g_animatorManager = nullptr;
AnimatorFrameHookSetter g_animatorHookSetter = nullptr;

void managerListRemove(DynamicArray<AnimatorComponent*>& list, int32_t& index, bool fixed) {
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        index = -1;
        return;
    }
    AnimatorComponent* last = list.back();
    list[static_cast<size_t>(index)] = last;
    (fixed ? last->fixedListIndex : last->normalListIndex) = index;
    list.popBack();
    index = -1;
}

// ---- the jobs ----

// One animator's controller step: its state machines by the frame's delta.
uint32_t animatorControllerJob(void* data) {
    auto* animator = static_cast<AnimatorComponent*>(data);
    const AnimatorRuntime& runtime = animator->getRuntime();
    ControllerEvaluationState* state = runtime.evaluationState->controllerState.get();
    ControllerEvaluationWorkspace* workspace = runtime.evaluationWorkspace->controllerWorkspace;
    if (state == nullptr || workspace == nullptr || runtime.controllerBlob == nullptr) {
        return 0;
    }
    const ClipSet* clips = runtime.clipBindings;
    const bool feet = advanceControllerStateMachines(
        *runtime.controllerBlob, *state, *workspace, runtime.evaluationInput->deltaTime,
        runtime.evaluationInput->layerRequests, clips != nullptr ? clips->entries : nullptr,
        clips != nullptr ? clips->clipCount : 0);
    runtime.evaluationWorkspace->feetFlag = feet ? 1 : 0;
    return 0;
}

using AnimatorJob = JobFunction;

// One job group over the animators, each its own job; waited for before returning.
void animatorRunGroup(const DynamicArray<AnimatorComponent*>& animators, AnimatorJob job) {
    if (animators.empty()) {
        return;
    }
    JobQueue* queue = getJobQueue();
    const int32_t group = queue != nullptr ? queue->createGroup(static_cast<int32_t>(animators.size())) : -1;
    if (group < 0) {
        for (AnimatorComponent* animator : animators) {
            job(animator);
        }
        return;
    }
    for (AnimatorComponent* animator : animators) {
        queue->scheduleJob(group, job, animator, nullptr);
    }
    queue->waitForGroup(group);
}

// The animators that have (or now got) a runtime.
void animatorWithRuntime(AnimatorComponent* const* animators, uint32_t count,
                         DynamicArray<AnimatorComponent*>& out) {
    for (uint32_t i = 0; i < count; ++i) {
        AnimatorComponent* animator = animators[i];
        if (!animator->hasRuntime()) {
            animator->rebuildRuntime();
        }
        if (animator->hasRuntime()) {
            out.pushBack(animator);
        }
    }
}

float animatorOwnDelta(const AnimatorComponent& animator, float deltaTime, float unscaledDelta) {
    return animator.getUpdateMode() == kAnimatorUpdateUnscaledTime && isGameRunning() ? unscaledDelta
                                                                                      : deltaTime;
}

void animatorPreparePhase(AnimatorComponent* const* animators, uint32_t count, float deltaTime,
                          float unscaledDelta) {
    DynamicArray<AnimatorComponent*> ready(kMemLabelTemp);
    animatorWithRuntime(animators, count, ready);
    for (AnimatorComponent* animator : ready) {
        animator->prepareFrame(animatorOwnDelta(*animator, deltaTime, unscaledDelta));
    }
    animatorRunGroup(ready, animatorControllerJob);
}

void animatorEvaluatePhase(AnimatorComponent* const* animators, uint32_t count, float deltaTime) {
    DynamicArray<AnimatorComponent*> ready(kMemLabelTemp);
    animatorWithRuntime(animators, count, ready);
    for (AnimatorComponent* animator : ready) {
        if (!animator->isVisible()) {
            continue;
        }
        animator->recordEvaluatedFrame(deltaTime);
        AvatarEvaluationState* state = animator->getRuntime().evaluationState;
        // The first evaluation ends with the first frame in which time passed.
        if (deltaTime != 0.0f) {
            state->firstEvaluation = 0;
        }
    }
}

// ---- class set-up ----

int animatorReleaseRuntimeHandler(Object* component, int, MessageData*) {
    static_cast<AnimatorComponent*>(component)->releaseRuntime();
    return 0;
}

// A renderer joining the hierarchy may be the one that shows the animator.
int animatorComponentAddedHandler(Object* component, int, MessageData* data) {
    const Object* added = data != nullptr ? data->getObject() : nullptr;
    if (added != nullptr && isDerivedFrom(added->getClassId(), Renderer::kClassId)) {
        static_cast<AnimatorComponent*>(component)->updateVisibility();
    }
    return 0;
}

void animatorRegisterClassRecord() {
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(AnimatorComponent::kClassId, EnableableComponent::kClassId, AnimatorComponent::kClassName,
                   static_cast<int32_t>(sizeof(AnimatorComponent)), AnimatorComponent::produce, false);
}

void animatorHookFixedPrepare() {
    if (g_animatorManager != nullptr) {
        g_animatorManager->updateFixedPrepare();
    }
}
void animatorHookFixedEvaluate() {
    if (g_animatorManager != nullptr) {
        g_animatorManager->updateFixedEvaluate();
    }
}
void animatorHookNormalPrepare() {
    if (g_animatorManager != nullptr) {
        g_animatorManager->updateNormalPrepare();
    }
}
void animatorHookNormalEvaluate() {
    if (g_animatorManager != nullptr) {
        g_animatorManager->updateNormalEvaluate();
    }
}

// The handlers, the manager and its hooks.
void animatorStartUp() {
    registerMessageHandler(AnimatorComponent::kClassId, kControllerChangedMessage,
                           animatorReleaseRuntimeHandler, kMessageParameterNone);
    registerMessageHandler(AnimatorComponent::kClassId, kMotionChangedMessage, animatorReleaseRuntimeHandler,
                           kMessageParameterNone);
    registerMessageHandler(AnimatorComponent::kClassId, kAvatarChangedMessage, animatorReleaseRuntimeHandler,
                           kMessageParameterNone);
    registerMessageHandler(AnimatorComponent::kClassId, kComponentAddedMessage, animatorComponentAddedHandler,
                           Component::kClassId);
    if (g_animatorManager == nullptr) {
        g_animatorManager = VIREO_NEW(AnimatorManager, kMemLabelAnimation);
    }
    if (g_animatorHookSetter != nullptr) {
        g_animatorHookSetter(kAnimatorHookFixedPrepareSlot, animatorHookFixedPrepare);
        g_animatorHookSetter(kAnimatorHookFixedEvaluateSlot, animatorHookFixedEvaluate);
        g_animatorHookSetter(kAnimatorHookNormalPrepareSlot, animatorHookNormalPrepare);
        g_animatorHookSetter(kAnimatorHookNormalEvaluateSlot, animatorHookNormalEvaluate);
    }
}

void animatorCleanUp() {
    VIREO_DELETE(g_animatorManager, kMemLabelAnimation);
    g_animatorManager = nullptr;
}

} // namespace

AnimatorManager::AnimatorManager()
    : normalAnimators(kMemLabelScriptHandlers), fixedAnimators(kMemLabelScriptHandlers) {}

void AnimatorManager::add(AnimatorComponent& animator) {
    Entity* entity = animator.getEntity();
    if (!animator.isEnabled() || entity == nullptr || !entity->isActiveInHierarchy() ||
        animator.getController().instanceId == 0) {
        return;
    }
    if (animator.getUpdateMode() == kAnimatorUpdateFixed) {
        if (animator.fixedListIndex == -1) {
            animator.fixedListIndex = static_cast<int32_t>(fixedAnimators.size());
            fixedAnimators.pushBack(&animator);
        }
    } else if (animator.normalListIndex == -1) {
        animator.normalListIndex = static_cast<int32_t>(normalAnimators.size());
        normalAnimators.pushBack(&animator);
    }
}

void AnimatorManager::remove(AnimatorComponent& animator) {
    if (animator.normalListIndex != -1) {
        managerListRemove(normalAnimators, animator.normalListIndex, false);
    }
    if (animator.fixedListIndex != -1) {
        managerListRemove(fixedAnimators, animator.fixedListIndex, true);
    }
}

void AnimatorManager::updateFixed(bool prepare, bool evaluate) {
    TimeManager* time = getTimeManager();
    if (fixedAnimators.empty() || time == nullptr || time->getFixedDeltaTime() == 0.0f) {
        return;
    }
    updateAnimatorsParallel(fixedAnimators.data(), static_cast<uint32_t>(fixedAnimators.size()),
                            time->getFixedDeltaTime(), prepare, evaluate, 0.0f);
}

void AnimatorManager::updateNormal(bool prepare, bool evaluate) {
    TimeManager* time = getTimeManager();
    if (normalAnimators.empty() || time == nullptr) {
        return;
    }
    const float unscaled = static_cast<float>(time->getRealDeltaTime());
    if (!shouldUpdateNormalAnimators(time->getDeltaTime(), time->getTimeScale(), unscaled)) {
        return;
    }
    updateAnimatorsParallel(normalAnimators.data(), static_cast<uint32_t>(normalAnimators.size()),
                            time->getDeltaTime(), prepare, evaluate, unscaled);
}

void AnimatorManager::updateFixedPrepare() {
    updateFixed(true, false);
}
void AnimatorManager::updateFixedEvaluate() {
    updateFixed(false, true);
}
void AnimatorManager::updateNormalPrepare() {
    updateNormal(true, false);
}
void AnimatorManager::updateNormalEvaluate() {
    updateNormal(false, true);
}

AnimatorManager* getAnimatorManager() {
    return g_animatorManager;
}

bool shouldUpdateNormalAnimators(float deltaTime, float timeScale, float unscaledDelta) {
    if (deltaTime > 0.0f) {
        return true;
    }
    return std::fabs(timeScale) < kAnimatorPausedTimeScale && unscaledDelta > 0.0f;
}

void updateAnimatorsParallel(AnimatorComponent* const* animators, uint32_t count, float deltaTime,
                             bool prepare, bool evaluate, float unscaledDelta) {
    if (prepare) {
        animatorPreparePhase(animators, count, deltaTime, unscaledDelta);
    }
    if (evaluate) {
        animatorEvaluatePhase(animators, count, deltaTime);
    }
}

void registerAnimatorComponentCallbacks(AnimatorFrameHookSetter setter) {
    g_animatorHookSetter = setter;
    registerClassCallbacks(AnimatorComponent::kClassId, animatorRegisterClassRecord, animatorStartUp, nullptr,
                           animatorCleanUp);
}

} // namespace vireo
