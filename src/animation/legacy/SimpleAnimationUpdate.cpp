// The per-frame update of SimpleAnimationComponent (layer synchronisation, time advance, deletion of
// finished queued copies, the queue and the sample with the final frame of stopped states), the animation
// frame hook that walks the update lists, and the class's start-up and shutdown.

#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "core/memory/MemoryManager.h"
#include "serialize/ConvertingReader.h"
#include "world/TimeManager.h"

#include <limits>

namespace vireo {

namespace {

AnimationFrameHookInstaller g_animationFrameHookInstaller = nullptr;
constexpr float kUpdateInfinity = std::numeric_limits<float>::infinity();
constexpr float kRemainingNotComputed = -1.0f;

// The time left is measured in the state's own time: a rangeStop of 2 and a time of 1.75 leave
// 0.25. A state in any wrap mode other than default or once counts as infinite, so a queued entry
// with a finite fade that waits on it is not due while that state stays enabled.
float updateRemainingTime(const AnimationState& state) {
    if (state.wrapMode == kWrapDefault || state.wrapMode == kWrapOnce) {
        return static_cast<float>(static_cast<double>(state.rangeStop) - state.time);
    }
    return kUpdateInfinity;
}

} // namespace

void SimpleAnimationComponent::update(double time) {
    updateAt(time);
}

// The order of the steps matters. Locked layers are aligned before any state advances, the queue
// is read after the advance so that it sees this frame's remaining times, and sampling comes last
// so that it includes a playback the queue has just started.
void SimpleAnimationComponent::updateAt(double time) {
    for (int32_t layer : timeLockedLayers) {
        lockLayerTimes(layer);
    }
    DynamicArray<AnimationState*> stopped(kMemLabelTemp);
    bool sampleNeeded = false;
    updating = true;
    for (size_t i = 0; i < states.size();) {
        AnimationState* state = states[i];
        // A true result from advance is taken as the state having stopped in this frame. A state
        // marked for destruction is not collected, because its pointer must not reach the final
        // sample below.
        if (state->isEnabled() && state->advance(time, *this) && !state->hasFlag(kStateDestroyPending)) {
            stopped.pushBack(state);
        }
        if (state->clip != nullptr && state->isEnabled() && state->weight > kWeightEpsilon) {
            sampleNeeded = true;
        }
        // The flags move to the component before the state can be destroyed below, so a change
        // from its last frame still counts.
        dirtyFlags |= state->dirtyFlags;
        state->dirtyFlags = 0;
        if (state->hasFlag(kStateDestroyPending)) {
            for (size_t s = 0; s < stopped.size(); ++s) {
                if (stopped[s] == state) {
                    stopped.erase(s);
                    break;
                }
            }
            // The index is not stepped after this call: destroyState takes the entry out of the
            // array, and the next state is then found at the same index.
            destroyState(i);
            dirtyFlags |= kStateDirtyOrder;
            activeStateCount = 0;
            continue;
        }
        ++i;
    }
    updating = false;
    bool started = false;
    processQueue(started);
    sampleNeeded = sampleNeeded || started;
    // One stopped state is enough to force a sample, even when no enabled state has weight. The
    // begin and end calls must enclose sampleAll, as they mark the span in which a stopped state
    // gives its last frame.
    for (AnimationState* state : stopped) {
        state->beginFinalSample();
    }
    if (!stopped.empty() || sampleNeeded) {
        sampleAll();
    }
    for (AnimationState* state : stopped) {
        state->endFinalSample();
    }
}

// Brings the layer's states to one weighted mean of relative speed and position, so that clips of
// different length run in step. With equal weights, lengths 2 and 4, speed 1 and both times at 1,
// the relative values are 0.5 and 0.25 and the mean is 0.375. The effective speeds and the times
// both become 0.75 and 1.5. A negative weight counts as zero, yet such a state is still moved to
// the mean.
void SimpleAnimationComponent::lockLayerTimes(int32_t layer) {
    double weightSum = 0.0;
    double speedSum = 0.0;
    double positionSum = 0.0;
    // A state without a positive length has no relative position and takes no part.
    auto takesPart = [layer](const AnimationState& state) {
        return state.isEnabled() && state.layer == layer && state.rangeStop > 0.0f;
    };
    for (const AnimationState* state : states) {
        if (!takesPart(*state)) {
            continue;
        }
        const double w = state->weight > 0.0f ? state->weight : 0.0f;
        weightSum += w;
        speedSum += w * (state->speed / state->rangeStop);
        positionSum += w * (state->time / state->rangeStop);
    }
    // Without weight in the layer there is nothing to divide by, and its states keep their times
    // and speeds.
    if (!(weightSum > kWeightEpsilon)) {
        return;
    }
    const double meanSpeed = speedSum / weightSum;
    const double meanPosition = positionSum / weightSum;
    for (AnimationState* state : states) {
        if (!takesPart(*state)) {
            continue;
        }
        state->effectiveSpeed = static_cast<float>(state->rangeStop * meanSpeed);
        state->setTime(state->rangeStop * meanPosition);
    }
}

// Both results are maxima that start at 0, so they are never negative and processQueue can use -1
// for "not computed". With no enabled state both are 0, which makes an entry due at once even with
// a fade length of 0.
void SimpleAnimationComponent::remainingTimes(int32_t layer, float& all, float& inLayer) const {
    all = 0.0f;
    inLayer = 0.0f;
    for (const AnimationState* state : states) {
        if (!state->isEnabled()) {
            continue;
        }
        const float remaining = updateRemainingTime(*state);
        all = remaining > all ? remaining : all;
        if (state->layer == layer && remaining > inLayer) {
            inLayer = remaining;
        }
    }
}

void SimpleAnimationComponent::processQueue(bool& changed) {
    float all = kRemainingNotComputed;
    float inLayer = kRemainingNotComputed;
    int32_t computedLayer = -1;
    for (size_t i = 0; i < queue.size();) {
        // The entry is copied because it is still used after erase has removed it from the queue.
        const QueuedPlayback entry = queue[i];
        const int32_t layer = entry.state->layer;
        bool due = false;
        if (entry.playMode == kPlayModeAllLayers) {
            if (all < 0.0f) {
                remainingTimes(layer, all, inLayer);
                computedLayer = layer;
            }
            due = all <= entry.fadeLength;
        } else {
            // A result for one layer cannot serve another, so a change of layer computes again.
            // The negative test also catches the reset made after an entry has started.
            if (layer != computedLayer || inLayer < 0.0f) {
                remainingTimes(layer, all, inLayer);
                computedLayer = layer;
            }
            due = inLayer <= entry.fadeLength;
        }
        if (!due) {
            ++i;
            continue;
        }
        queue.erase(i);
        crossFadeState(entry.state, entry.fadeLength, entry.playMode, false);
        changed = true;
        // The started playback alters what is still running, so later entries must be judged
        // against fresh times. The index stays put, since the erase moved the next entry into this
        // place.
        all = kRemainingNotComputed;
        inLayer = kRemainingNotComputed;
    }
}

// ---- the frame hook ----

void updateAnimationComponents() {
    AnimationUpdateLists* lists = getAnimationUpdateLists();
    if (lists == nullptr) {
        return;
    }
    const TimeManager* timeManager = getTimeManager();
    const double now = timeManager != nullptr ? timeManager->getTime() : 0.0;
    const bool fixedStep = timeManager != nullptr && timeManager->isInFixedStep();
    ListNode& list = fixedStep ? lists->fixedStepList : lists->mainList;
    if (list.isEmptyList()) {
        return;
    }
    // The pass walks a detached copy of the list: a component linked during the pass waits for the next
    // pass, and one unlinked before its turn is not visited.
    ListNode pending;
    pending.initAsHead();
    // insertBefore must also unlink the node from its old list; this loop ends only because each
    // call shortens the source list.
    while (!list.isEmptyList()) {
        pending.insertBefore(*list.next);
    }
    while (!pending.isEmptyList()) {
        auto* node = static_cast<SimpleAnimationListNode*>(pending.next);
        // The node returns to the live list before its owner runs, and is not touched afterwards,
        // so an update that unlinks its own component does not disturb the walk.
        list.insertBefore(*node);
        node->owner->update(now);
    }
}

// ---- start-up and shutdown ----

void initializeAnimationModule() {
    installClipChangedHook(onClipChanged);
    createAnimationUpdateLists();
    // The installer is read only here, so it has to be set before this call. Without one the frame
    // hooks are skipped and the remaining start-up still runs.
    if (g_animationFrameHookInstaller != nullptr) {
        g_animationFrameHookInstaller(kAnimationFrameHookSlot, updateAnimationComponents);
        g_animationFrameHookInstaller(kAnimationFrameHookUnusedSlot, updateAnimationComponents);
    }
    createSimpleAnimationReplication();
    createLegacyTypeTreeCache();
    registerRenamedField(SimpleAnimationComponent::kClassName, kSimpleAnimationOldPhysicsField,
                         kSimpleAnimationPhysicsField);
    registerRenamedField(SimpleAnimationComponent::kClassName, kSimpleAnimationOldVisibleField,
                         kSimpleAnimationVisibleField);
}

void installAnimationFrameHookInstaller(AnimationFrameHookInstaller installer) {
    g_animationFrameHookInstaller = installer;
}

void shutdownAnimationModule() {
    installClipChangedHook(nullptr);
    destroyAnimationUpdateLists();
    destroySimpleAnimationReplication();
    destroyLegacyTypeTreeCache();
}

} // namespace vireo
