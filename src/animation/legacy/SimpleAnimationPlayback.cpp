// Playback operations of SimpleAnimationComponent: building the states from the clip list, adding and
// removing clips, finding states, playing, cross-fading, blending, queueing, stopping and rewinding, and
// the component's wake-up and deactivation.

#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/ClipRanges.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "world/ObjectCloning.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Builds the animation states from the clip list on demand and turns requests to play, blend or
// queue into fades, weights and flags on them. Requests by name go through findState, which builds
// the states first if there are none, and end in crossFadeState, blendState or queueState. A
// queued play works on a copy of the state; the copy sits in the state list, and the queue only
// points to it. Changes to the clip list are carried over to the states, and states are dropped
// through retireState so that an update in progress never loses the one it is advancing.
bool playbackNameIs(const String& name, const char* text) {
    // The lengths are compared first, so "Run" does not match "Running". The text must not be
    // null.
    const size_t length = std::strlen(text);
    return name.size() == length && std::memcmp(name.c_str(), text, length) == 0;
}

void playbackReport(const char* format, const char* name, const Object& object) {
    String message;
    const char* rest = format;
    // Each "%s" is replaced by the same name; this is plain text replacement, so any other percent
    // sign in the format is kept as it is.
    while (const char* mark = std::strstr(rest, "%s")) {
        message.append(rest, static_cast<size_t>(mark - rest));
        message += name;
        rest = mark + 2;
    }
    message += rest;
    VIREO_REPORT(message.c_str(), kDiagnosticError, object.getInstanceId());
}

AnimationClipAsset* playbackResolveClip(const ObjectReference& reference) {
    return static_cast<AnimationClipAsset*>(reference.resolveChecked(AnimationClipAsset::kClassId));
}

} // namespace

AnimationClipAsset* checkLegacyClip(AnimationClipAsset* clip, const SimpleAnimationComponent& component) {
    if (clip == nullptr || clip->animationType == kClipTypeLegacy) {
        return clip;
    }
    String message("The animation clip '");
    message += clip->getName();
    message += "' is not a legacy clip and cannot be played by the animation component '";
    message += component.getName();
    message += "'";
    VIREO_REPORT(message.c_str(), kDiagnosticError, clip->getInstanceId());
    return nullptr;
}

int32_t SimpleAnimationComponent::clipWrapMode(const AnimationClipAsset& clip) const {
    // A clip's wrap mode of 0 means it has none of its own. With a component default of 2, a clip
    // storing 0 gets 2 and a clip storing 1 keeps 1.
    return clip.wrapMode != 0 ? clip.wrapMode : defaultWrapMode;
}

AnimationState* SimpleAnimationComponent::createState(const char* stateName, AnimationClipAsset* clip,
                                                      bool isCopy) {
    auto* state = VIREO_NEW(AnimationState, kMemLabelAnimation);
    states.pushBack(state);
    state->init(stateName, clip, getLegacyAnimationFrameTime(), clip != nullptr ? clipWrapMode(*clip) : 0,
                isCopy);
    return state;
}

// ---- state list ----

void SimpleAnimationComponent::ensureStates() {
    // An existing list is never rebuilt here. If every listed clip was refused, the list stays
    // empty and the next call tries, and reports, again.
    if (!states.empty() || clips.empty()) {
        return;
    }
    destroyAllStates();
    states.reserve(clips.size());
    for (const ObjectReference& reference : clips) {
        AnimationClipAsset* clip = checkLegacyClip(playbackResolveClip(reference), *this);
        if (clip != nullptr) {
            createState(clip->getName(), clip, false);
        }
    }
    // awake registers renderers only when states already exist, so a component whose states are
    // built later has to do it here.
    if (offscreenMode == kOffscreenAnimateWhenVisible) {
        rebuildRendererRegistration();
    }
    dirtyFlags |= kStateDirtyCurveTargets;
    onEnable();
}

AnimationState* SimpleAnimationComponent::findState(const char* stateName) {
    ensureStates();
    for (AnimationState* state : states) {
        if (playbackNameIs(state->name, stateName)) {
            return state;
        }
    }
    return nullptr;
}

// ---- clips ----

namespace {
// Frame numbers become times by the clip's sample rate, which a script or the stored clip may have left
// at 0, negative or not a number.
bool playbackHasFrameRate(const AnimationClipAsset& clip) {
    return std::isfinite(clip.sampleRate) && clip.sampleRate > 0.0f;
}
} // namespace

void SimpleAnimationComponent::addClip(AnimationClipAsset* clip, const char* clipName, int32_t firstFrame,
                                       int32_t lastFrame, bool addLoopFrame) {
    clip = checkLegacyClip(clip, *this);
    if (clip == nullptr) {
        return;
    }
    // Either bound alone makes the clip ranged. The sample rate is needed only then, so adding
    // just a loop frame works without a valid rate.
    const bool ranged = firstFrame != kAddClipFromStart || lastFrame != kAddClipToEnd;
    if (ranged && !playbackHasFrameRate(*clip)) {
        String message("The frame range of the animation clip '");
        message += clip->getName();
        message +=
            "' cannot be added to the animation component: the clip's sample rate is not a positive number";
        VIREO_REPORT(message.c_str(), kDiagnosticError, clip->getInstanceId());
        return;
    }
    // The caller's clip is left untouched: a new name, a range or a loop frame goes into a clone.
    // Only when the clip is added whole, under its own name and without a loop frame, is it listed
    // directly.
    if (addLoopFrame || ranged || std::strcmp(clipName, clip->getName()) != 0) {
        auto* copy = static_cast<AnimationClipAsset*>(cloneObject(clip));
        if (copy == nullptr) {
            return;
        }
        copy->setName(clipName);
        if (addLoopFrame || ranged) {
            const float rate = clip->sampleRate;
            // Frames become seconds: at a rate of 30, frames 15 to 45 give 0.5 to 1.5. An open end
            // takes the clip's own range instead, as dividing the marker value would give a
            // meaningless time.
            const float start = firstFrame == kAddClipFromStart ? clip->getRange().x : firstFrame / rate;
            const float end = lastFrame == kAddClipToEnd ? clip->getRange().y : lastFrame / rate;
            // The clone starts with all the curves of the source, so they are cleared before the
            // cut range is copied in.
            copy->clearCurves();
            copyClipCurveRange(*clip, *copy, start, end, addLoopFrame);
            copy->announceChange(true);
        }
        clip = copy;
    }
    bool replaced = false;
    for (ObjectReference& reference : clips) {
        AnimationClipAsset* listed = playbackResolveClip(reference);
        // A listed clip with this name is replaced in place, so the list keeps its length and
        // order; only the first match is changed.
        if (listed != nullptr && std::strcmp(listed->getName(), clipName) == 0) {
            reference = ObjectReference{clip->getInstanceId()};
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        clips.pushBack(ObjectReference{clip->getInstanceId()});
    }
    // With no states built yet the clip list is enough: ensureStates will make this clip's state
    // along with the others.
    if (states.empty()) {
        return;
    }
    dirtyFlags |= kStateDirtyCurveTargets;
    for (size_t i = 0; i < states.size(); ++i) {
        // A state already waiting to be destroyed keeps its name until the walk deletes it.
        // Skipping it lets a second addClip under the same name, during the same update, retire
        // the live state and not the dead one.
        if (playbackNameIs(states[i]->name, clipName) && !states[i]->hasFlag(kStateDestroyPending)) {
            retireState(i);
            break;
        }
    }
    createState(clipName, clip, false);
}

void SimpleAnimationComponent::removeClip(AnimationClipAsset* clip) {
    bool removed = false;
    // Walking backwards keeps the remaining indexes valid while entries are erased. A null clip
    // matches nothing, so the call then ends without touching the states.
    for (size_t i = clips.size(); i-- > 0;) {
        if (clip != nullptr && playbackResolveClip(clips[i]) == clip) {
            clips.erase(i);
            removed = true;
        }
    }
    if (!removed) {
        return;
    }
    for (size_t i = states.size(); i-- > 0;) {
        // States are matched by clip, so queued copies playing this clip are retired as well.
        if (states[i]->clip == clip) {
            retireState(i);
        }
    }
    dirtyFlags |= kStateDirtyCurveTargets;
}

void SimpleAnimationComponent::removeClipByName(const char* clipName) {
    bool removed = false;
    for (size_t i = clips.size(); i-- > 0;) {
        AnimationClipAsset* listed = playbackResolveClip(clips[i]);
        if (listed != nullptr && std::strcmp(listed->getName(), clipName) == 0) {
            clips.erase(i);
            removed = true;
        }
    }
    if (!removed) {
        return;
    }
    for (size_t i = states.size(); i-- > 0;) {
        if (playbackNameIs(states[i]->name, clipName)) {
            retireState(i);
        }
    }
    dirtyFlags |= kStateDirtyCurveTargets;
}

void SimpleAnimationComponent::retireState(size_t index) {
    // Outside the update nothing is holding the state, so it can be freed at once.
    if (!updating) {
        destroyState(index);
        return;
    }
    AnimationState* state = states[index];
    // The queue holds bare pointers; an entry left here could start the state after it has been
    // marked for deletion.
    for (size_t i = queue.size(); i-- > 0;) {
        if (queue[i].state == state) {
            queue.erase(i);
        }
    }
    // The state stays in the list, so the indexes of the running walk do not shift. Disabled, no
    // longer fading and at weight 0, it takes no further part until it is deleted.
    state->flags &= ~(kStateEnabled | kStateFading);
    state->flags |= kStateDestroyPending;
    state->weight = 0.0f;
    // The cached active list may point to this state, so it is emptied.
    activeStateCount = 0;
}

// ---- queries ----

bool SimpleAnimationComponent::isPlaying(const char* stateName) {
    ensureStates();
    for (const AnimationState* state : states) {
        if (!state->isEnabled()) {
            continue;
        }
        // A playing copy counts under the name of its source too: while "Run - Queued Clone" is
        // enabled, asking for "Run" gives true.
        if (playbackNameIs(state->name, stateName) ||
            (state->hasFlag(kStateIsCopy) && playbackNameIs(state->sourceStateName, stateName))) {
            return true;
        }
    }
    return false;
}

bool SimpleAnimationComponent::isAnyPlaying() const {
    for (const AnimationState* state : states) {
        if (state->isEnabled()) {
            return true;
        }
    }
    return false;
}

// ---- playing ----

void SimpleAnimationComponent::crossFadeState(AnimationState* state, float fadeLength, int32_t playMode,
                                              bool dropQueued) {
    // A foreign state changes nothing: it is refused before any other state fades or the queue is touched.
    if (!containsState(state)) {
        playbackReport("The animation state '%s' does not belong to this animation component",
                       state != nullptr ? state->name.c_str() : "", *this);
        return;
    }
    const bool allLayers = playMode == kPlayModeAllLayers;
    // A length of 0.00001 or less, negative ones included, switches at once; 0.3 fades.
    const bool fades = fadeLength > kTinyPositive;
    for (AnimationState* other : states) {
        // Unless all layers are meant, states on other layers go on playing untouched.
        if (!allLayers && other->layer != state->layer) {
            continue;
        }
        // The target is enabled before its fade or weight is set, and it keeps the length as its
        // fade-out length too.
        if (other == state) {
            other->setEnabled(true);
            if (fades) {
                other->startFade(1.0f, fadeLength, false);
            } else {
                other->setWeightImmediate(1.0f, false);
            }
            other->setFadeOutLength(fadeLength);
        } else if (fades) {
            // The last argument differs from the target's fade above: this fade to 0 is meant to
            // end with the state stopped, while the target goes on playing.
            other->startFade(0.0f, fadeLength, true);
        } else {
            other->stop();
            other->weight = 0.0f;
        }
    }
    // Callers that pass false keep the waiting plays; the by-name and default plays pass true, so
    // a direct play cancels what was queued on the layers it acts on.
    if (!dropQueued) {
        return;
    }
    for (size_t i = 0; i < queue.size();) {
        AnimationState* copy = queue[i].state;
        if (allLayers || copy->layer == state->layer) {
            copy->stop();
            // The copy is only marked here and stays in the state list, so its pointer remains
            // valid for the moment. Its queue entry goes at once, and i is not advanced because
            // the next entry moves into its place.
            copy->flags |= kStateQueuedCopy | kStateDestroyPending;
            queue.erase(i);
        } else {
            ++i;
        }
    }
}

void SimpleAnimationComponent::crossFadeByName(const char* stateName, float fadeLength, int32_t playMode) {
    AnimationState* state = findState(stateName);
    if (state == nullptr) {
        playbackReport("The animation state '%s' could not be played because it does not exist ('%s')",
                       stateName, *this);
        return;
    }
    crossFadeState(state, fadeLength, playMode, true);
}

bool SimpleAnimationComponent::blendState(AnimationState* state, float targetWeight, float fadeLength) {
    if (!containsState(state)) {
        playbackReport("The animation state '%s' cannot be blended: it does not belong to this component",
                       state != nullptr ? state->name.c_str() : "", *this);
        return false;
    }
    // Unlike a cross-fade, a blend leaves all other states and the queue alone, so several states
    // can be blended side by side.
    state->setEnabled(true);
    state->startFade(targetWeight, fadeLength, false);
    state->setFadeOutLength(fadeLength);
    return true;
}

bool SimpleAnimationComponent::blendByName(const char* stateName, float targetWeight, float fadeLength) {
    AnimationState* state = findState(stateName);
    if (state == nullptr) {
        playbackReport("The animation state '%s' could not be blended because it does not exist ('%s')",
                       stateName, *this);
        return false;
    }
    return blendState(state, targetWeight, fadeLength);
}

AnimationState* SimpleAnimationComponent::makeQueuedCopy(AnimationState* state) {
    ensureStates();
    if (!containsState(state)) {
        return nullptr;
    }
    String copyName(state->name);
    copyName += kQueuedCopySuffix;
    auto* copy = VIREO_NEW(AnimationState, kMemLabelAnimation);
    // The wrap mode is taken from the state, not from the clip, so a mode changed at run time
    // carries over to the copy.
    copy->init(copyName.c_str(), state->clip, getLegacyAnimationFrameTime(), state->wrapMode, true);
    // isPlaying and stopByName find copies by this name, since the copy's own name carries the
    // suffix.
    copy->sourceStateName = state->name;
    copy->layer = state->layer;
    // The copy has the same clip and so the same curves for each table entry; sharing them avoids
    // a table rebuild. The dirty flags are cleared for that reason, and only the order of the
    // states is marked as changed.
    copy->shareCurves(*state);
    copy->dirtyFlags = 0;
    states.pushBack(copy);
    dirtyFlags |= kStateDirtyOrder;
    return copy;
}

AnimationState* SimpleAnimationComponent::queueState(AnimationState* state, float fadeLength,
                                                     int32_t queueMode, int32_t playMode) {
    AnimationState* copy = makeQueuedCopy(state);
    if (copy == nullptr) {
        playbackReport("The animation state '%s' could not be queued",
                       state != nullptr ? state->name.c_str() : "", *this);
        return nullptr;
    }
    copy->flags |= kStateQueuedCopy;
    // A copy that starts at once never enters the queue, so the cross-fade, which drops queued
    // plays, cannot drop the copy itself. A waiting copy is entered with its play mode and fade
    // length for when its turn comes.
    if (queueMode != kQueueModeWaitForEnd) {
        crossFadeState(copy, fadeLength, playMode, true);
    } else {
        queue.pushBack(QueuedPlayback{playMode, fadeLength, copy});
    }
    return copy;
}

AnimationState* SimpleAnimationComponent::queueByName(const char* stateName, float fadeLength,
                                                      int32_t queueMode, int32_t playMode) {
    AnimationState* state = findState(stateName);
    if (state == nullptr) {
        playbackReport("The animation state '%s' could not be queued because it does not exist ('%s')",
                       stateName, *this);
        return nullptr;
    }
    return queueState(state, fadeLength, queueMode, playMode);
}

bool SimpleAnimationComponent::playDefault(int32_t playMode) {
    AnimationClipAsset* clip = playbackResolveClip(defaultClip);
    if (clip == nullptr) {
        return false;
    }
    ensureStates();
    AnimationState* state = nullptr;
    for (AnimationState* candidate : states) {
        // The state is found by clip, not by name; the first one in the list wins.
        if (candidate->clip == clip) {
            state = candidate;
            break;
        }
    }
    if (state == nullptr) {
        VIREO_REPORT("The default animation clip is not in the animation component's clip list",
                     kDiagnosticLog, getInstanceId());
        return false;
    }
    if (playMode == kPlayModeQueued) {
        // The queued mode only says that the play has to wait. The queued entry itself gets play
        // mode 0, so when it starts it acts on the target's layer alone.
        queueState(state, 0.0f, kQueueModeWaitForEnd, 0);
    } else {
        crossFadeState(state, 0.0f, playMode, true);
    }
    return true;
}

bool SimpleAnimationComponent::playByName(const char* stateName, int32_t playMode) {
    if (playMode == kPlayModeQueued) {
        queueByName(stateName, 0.0f, kQueueModeWaitForEnd, 0);
    } else {
        crossFadeByName(stateName, 0.0f, playMode);
    }
    return true;
}

// ---- stopping and rewinding ----

void SimpleAnimationComponent::stopAll() {
    for (AnimationState* state : states) {
        state->stop();
    }
    // The copies belong to the state list, so clearing the queue only forgets the waiting plays
    // and frees nothing.
    queue.clear();
}

void SimpleAnimationComponent::stopByName(const char* stateName) {
    // The states are not built for this: with none there is nothing to stop. Copies are matched by
    // their source, so stopping "Run" stops its queued copies too.
    for (AnimationState* state : states) {
        const bool copy = state->hasFlag(kStateIsCopy);
        if ((copy && playbackNameIs(state->sourceStateName, stateName)) ||
            (!copy && playbackNameIs(state->name, stateName))) {
            state->stop();
        }
    }
    for (size_t i = 0; i < queue.size();) {
        // Entries are removed as well, otherwise a waiting copy would still start later.
        if (playbackNameIs(queue[i].state->sourceStateName, stateName)) {
            queue.erase(i);
        } else {
            ++i;
        }
    }
}

void SimpleAnimationComponent::rewindAll() {
    for (AnimationState* state : states) {
        state->setTime(0.0);
    }
}

void SimpleAnimationComponent::rewindByName(const char* stateName) {
    if (states.empty()) {
        return;
    }
    for (AnimationState* state : states) {
        // Only the state with exactly this name is rewound; its queued copies have longer names
        // and keep their time.
        if (playbackNameIs(state->name, stateName)) {
            state->setTime(0.0);
            return;
        }
    }
}

void SimpleAnimationComponent::setWrapModeAll(int32_t mode) {
    // The default is stored for states made later, but there a clip's own non-zero mode wins; the
    // existing states all take the new mode, whatever their clips say.
    defaultWrapMode = mode;
    for (AnimationState* state : states) {
        state->setWrapMode(mode);
    }
}

// ---- wake-up and deactivation ----

void SimpleAnimationComponent::awake(int32_t mode) {
    updateActiveState(mode);
    // The old registration is removed first, so waking up again does not register the same
    // renderers twice.
    unregisterRenderers();
    if (offscreenMode == kOffscreenAnimateWhenVisible && !states.empty()) {
        rebuildRendererRegistration();
    }
    constexpr int32_t kAwakeStartsPlayback = kAwakeLoadedOnMainThread | kAwakeFieldsCopied | kAwakeActivated;
    Entity* entity = getEntity();
    // The mode is a set of bits and any one of the three is enough. Playback also needs an active
    // entity and a running game, so nothing starts by itself otherwise.
    if (autoStart && (mode & kAwakeStartsPlayback) != 0 && entity != nullptr &&
        entity->isActiveInHierarchy() && isGameRunning()) {
        playDefault(kPlayModeAllLayers);
    }
}

void SimpleAnimationComponent::onDeactivate(int32_t mode) {
    EnableableComponent::onDeactivate(mode);
    deactivate(mode);
}

void SimpleAnimationComponent::deactivate(int32_t mode) {
    if (mode == 1) {
        return;
    }
    // Playback stops before the table goes, so no state is left enabled without its targets.
    stopAll();
    dropCurveTargets();
}

} // namespace vireo
