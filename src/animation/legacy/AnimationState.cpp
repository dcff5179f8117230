/*
 * Plays one clip of the legacy animation system: advances a playhead, wraps it into the clip's
 * range, fires the clip's events on the way and fades the weight. An advance moves the unbounded
 * time and the wrapped time together, walks the events up to the new place, then updates the fade,
 * which may stop the state. Event methods can call back into the state in the middle of a walk, so
 * setters signal through the event flag bits, and the walk checks these after each call. The event
 * index is a cursor that is valid for one direction and cycle; a change of either repositions it
 * or requests a new search.
 */
#include "animation/legacy/AnimationState.h"

#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/AnimationEventMethods.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ObjectReference.h"
#include "math/AnimationCurve.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappers.h"
#include "world/TimeManager.h"
#include "world/Transform.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vireo {

namespace {

// Wrap boundary of the modes that do not end by themselves.
constexpr float kStateInfinity = std::numeric_limits<float>::infinity();
// The curve array is one pointer per table entry; 2^30 entries or more is no real table.
constexpr size_t kMaximumCurveCount = size_t{1} << 30;

// Zero has a sign of its own, so pausing and resuming count as changes of direction in the
// comparisons below.
int32_t stateSign(float value) {
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// True when the event at index lies in the list and its time has been reached: at or before the limit
// going forward, at or after it going backward.
bool stateEventDue(const DynamicArray<AnimationEvent>& events, int32_t index, float limit, bool forward) {
    // A cursor of -1 or one past the last event is a normal resting place: the walk ran off that
    // end of the list.
    if (index < 0 || index >= static_cast<int32_t>(events.size())) {
        return false;
    }
    const float at = events[static_cast<size_t>(index)].time;
    return forward ? at <= limit : at >= limit;
}

// True when both lists hold events at the same times, so that an index means the same place in each.
bool stateSameEventTimes(const DynamicArray<AnimationEvent>& a, const DynamicArray<AnimationEvent>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Written as a negated equality so that a NaN time makes the lists differ.
        if (!(a[i].time == b[i].time)) {
            return false;
        }
    }
    return true;
}

// The cycle index of t in a ping-pong or loop range.
int32_t stateCycle(double t, double start, double length) {
    // The floor keeps cycles before the start distinct: with start 0 and length 2, time 2.5 is in
    // cycle 1 and -0.5 in cycle -1. Both are odd, and advancePingPong reads the playing direction
    // from that lowest bit.
    return length > 0.0 ? static_cast<int32_t>(std::floor((t - start) / length)) : 0;
}

} // namespace

double getLegacyAnimationFrameTime() {
    const TimeManager* manager = getTimeManager();
    return manager != nullptr ? manager->getTime() : 0.0;
}

// The range is half open, so the stop itself goes through the mode. With range 0 to 2, a time of
// 2.5 gives 2 when clamping, while a mode without a case, such as kWrapDefault, leaves 2.5.
float wrapTime(float t, const Vector2& range, int32_t mode) {
    if (t >= range.x && t < range.y) {
        return t;
    }
    const float bound = t >= range.y ? range.y : range.x;
    switch (mode) {
    case kWrapOnce:
    case kWrapClampForever:
        return bound;
    case kWrapLoop:
        return repeatInRange(t, range.x, range.y);
    case kWrapPingPongMode:
        return pingPongInRange(t, range.x, range.y);
    default:
        return t;
    }
}

// Works for times before the start too: range 1 to 3 and t 0.5 give a floor of -1 and so 2.5. The
// length is a divisor, so stop must differ from start; advanceLoop tests that before it calls.
double repeatTimeDouble(double t, double start, double stop) {
    const double length = stop - start;
    return start + ((t - start) - std::floor((t - start) / length) * length);
}

// ---- set-up and tear-down ----

AnimationState::AnimationState() {
    // The clip's list links the node, and the owner pointer leads from the node back to the state.
    clipListNode.owner = this;
}

AnimationState::~AnimationState() {
    teardown();
}

// The state starts disabled with weight 0, so a caller has to enable it and give it a weight.
// Without a clip the range is left as it was and no events are fired.
void AnimationState::init(const char* stateName, AnimationClipAsset* stateClip, double creationTime,
                          int32_t mode, bool isCopy) {
    clip = stateClip;
    setFlag(kStateIsCopy, isCopy);
    setFlag(kStateHasEvents, false);
    if (clip != nullptr) {
        const Vector2 clipRange = clip->getRange();
        rangeStart = clipRange.x;
        rangeStop = clipRange.y;
        // Left first, because init may run again on a state that is already in a clip's list.
        clipListNode.unlink();
        clip->stateList.insertBefore(clipListNode);
        setFlag(kStateHasEvents, clip->hasEvents());
    }
    name = stateName != nullptr ? stateName : "";
    weight = 0.0f;
    fadeOutLength = 0.0f;
    wrappedTime = 0.0f;
    flags &= ~(kStateFading | kStateEnabled | kStateStopWhenFaded | kStateQueuedCopy | kStateFadeOutStarted |
               kStateDestroyPending | kStateEventsDone);
    flags |= kStateEventSearch;
    time = 0.0;
    blendMode = kBlendModeBlend;
    layer = 0;
    lastUpdateTime = creationTime;
    speed = 1.0f;
    effectiveSpeed = 1.0f;
    eventIndex = -1;
    wrapMode = mode;
    wrappedTime = wrapTime(0.0f, range(), mode);
    updateWrapBoundary();
    time = 0.0;
    wrappedTime = wrapTime(0.0f, range(), mode);
    flags = (flags & ~kStateEventsDone) | kStateEventSearch;
    dirtyFlags = kStateDirtyCurveTargets | kStateDirtyOrder;
}

// Also run by the destructor. The curves pointer and the handle are reset once released, so a
// second run does not free them again.
void AnimationState::teardown() {
    clip = nullptr;
    maskTransforms.clear();
    name = "";
    releaseCurves();
    clipListNode.unlink();
    sourceStateName = "";
    if (scriptHandle != 0) {
        // The wrapper's fields name this state: cleared, a script that kept the wrapper gets a
        // null-reference error instead of reaching freed memory.
        if (ManagedObject* wrapper = gcHandleTarget(scriptHandle)) {
            ScriptWrapper::setInstanceId(asScriptWrapper(wrapper), 0);
            ScriptWrapper::setCachedObject(asScriptWrapper(wrapper), nullptr);
        }
        // Freed after the wrapper has been cleared, since the wrapper is reached through this
        // handle.
        freeGcHandle(scriptHandle);
        scriptHandle = 0;
    }
}

// The entries start null. A count of zero leaves no array at all, so curves may be null even on a
// state that owns its curves.
void AnimationState::allocateCurves(size_t count) {
    releaseCurves();
    flags |= kStateOwnsCurves;
    if (count >= kMaximumCurveCount) {
        throw std::bad_alloc();
    }
    if (count == 0) {
        return;
    }
    curves = static_cast<void**>(VIREO_MALLOC(kMemLabelAnimation, count * sizeof(void*)));
    std::memset(curves, 0, count * sizeof(void*));
}

// Borrows the other state's array without taking ownership; that state must keep the array for as
// long as this one uses it. The release has to come before the flag is cleared, because it reads
// the flag to decide whether to free.
void AnimationState::shareCurves(const AnimationState& other) {
    releaseCurves();
    flags &= ~kStateOwnsCurves;
    curves = other.curves;
}

// A borrowed array is only forgotten; an owned one is freed.
void AnimationState::releaseCurves() {
    if ((flags & kStateOwnsCurves) != 0 && curves != nullptr) {
        VIREO_FREE(kMemLabelAnimation, curves);
    }
    curves = nullptr;
}

// ---- weights and fades ----

void AnimationState::startFade(float target, float length, bool stopWhenFaded) {
    // The fade speed is in weight per second: from 0.25 to 1 in 0.5 seconds gives 1.5. Lengths up
    // to the threshold are not divided by, which also keeps zero out of the division.
    const double difference = static_cast<double>(target) - weight;
    const float newSpeed = static_cast<float>(
        length > kFadeLengthThreshold ? difference / length : difference * kInstantFadeFactor);
    // A repeated request for the same target must not slow a running fade. Going from 0 to 1 in
    // 0.5 seconds runs at 2; asked again at weight 0.5, the new speed would be 1, and asking every
    // frame would keep putting off the end.
    const bool sameTargetFaster = (flags & kStateFading) != 0 &&
                                  std::fabs(targetWeight - target) < kWeightEpsilon &&
                                  std::fabs(newSpeed) < std::fabs(fadeSpeed);
    if (!sameTargetFaster) {
        fadeSpeed = newSpeed;
    }
    // With a speed of zero the weight would not get past its target, and advanceFade would not see
    // the fade end.
    if (std::fabs(fadeSpeed - kZeroFadeSpeed) < kWeightEpsilon) {
        fadeSpeed = kMinimumFadeSpeed;
    }
    targetWeight = target;
    flags &= ~(kStateStopWhenFaded | kStateFadeOutStarted);
    setFlag(kStateStopWhenFaded, stopWhenFaded);
    flags |= kStateFading;
}

// Drops a running fade as well, otherwise the next update would pull the weight on towards the old
// target.
void AnimationState::setWeightImmediate(float value, bool stopWhenFaded) {
    weight = value;
    flags &= ~(kStateFading | kStateStopWhenFaded | kStateFadeOutStarted);
    setFlag(kStateStopWhenFaded, stopWhenFaded);
}

// Returns true only when the end of the fade stopped the state. The weight is set to the target on
// ending, so an overshoot does not remain; force ends the fade wherever the weight is.
bool AnimationState::advanceFade(float delta, bool force) {
    weight += fadeSpeed * delta;
    const bool ended =
        force || (fadeSpeed > 0.0f && weight > targetWeight) || (fadeSpeed <= 0.0f && weight < targetWeight);
    if (!ended) {
        return false;
    }
    weight = targetWeight;
    flags &= ~(kStateFading | kStateFadeOutStarted);
    if ((flags & kStateStopWhenFaded) != 0) {
        // Kept before stop() rewinds the playhead, so that beginFinalSample can bring back the
        // place where the fade ended.
        savedWrappedTime = wrappedTime;
        stop();
        return true;
    }
    return false;
}

bool AnimationState::updateFade(float delta) {
    // Only these two modes end by themselves. The flag keeps the fade-out from being started again
    // in each later step that is also past its start.
    if ((flags & kStateFadeOutStarted) == 0 && (wrapMode == kWrapDefault || wrapMode == kWrapOnce)) {
        // How far the playhead is past the start of the fade-out. With boundary 2, fade-out length
        // 0.5 and time 1.75 it is 0.25, so a weight of 1 falls at speed 2 to 0.5 in this step.
        // Backward the boundary is the range start and the distance is mirrored.
        const double c = speed >= 0.0f ? time - (static_cast<double>(wrapBoundary) - fadeOutLength)
                                       : static_cast<double>(wrapBoundary) + fadeOutLength - time;
        const float past = static_cast<float>(c);
        if (past > 0.0f) {
            startFade(0.0f, fadeOutLength, true);
            // Set after startFade, which clears this flag.
            flags |= kStateFadeOutStarted;
            // The fade-out has run for the part of this step past its start; advancing it by the whole
            // step again would end it early.
            return advanceFade(past, fadeOutLength == 0.0f);
        }
    }
    bool stopped = false;
    if ((flags & kStateFading) != 0) {
        stopped = advanceFade(delta, false);
    }
    return stopped;
}

// The boundary depends on mode, speed and range, so setWrapMode and setSpeed call this after their
// change; updateFade measures the fade-out from it.
void AnimationState::updateWrapBoundary() {
    if (wrapMode == kWrapDefault || wrapMode == kWrapOnce) {
        wrapBoundary = speed >= 0.0f ? rangeStop : rangeStart;
    } else {
        wrapBoundary = speed >= 0.0f ? kStateInfinity : -kStateInfinity;
    }
}

// ---- playback values ----

void AnimationState::setEnabled(bool flag) {
    // The clock restarts only on the change from disabled to enabled: the time spent disabled is
    // not played, and enabling a running state does not lose a step.
    if (flag && (flags & kStateEnabled) == 0) {
        lastUpdateTime = getLegacyAnimationFrameTime();
    }
    setFlag(kStateEnabled, flag);
}

// The event cursor belongs to the old place, so a search is requested. When an event method calls
// this, the same bit tells fireEvents to leave its walk.
void AnimationState::setTime(double seconds) {
    time = seconds;
    wrappedTime = wrapTime(static_cast<float>(seconds), range(), wrapMode);
    flags = (flags & ~kStateEventsDone) | kStateEventSearch;
}

void AnimationState::setWrapMode(int32_t mode) {
    wrapMode = mode;
    wrappedTime = wrapTime(static_cast<float>(time), range(), mode);
    updateWrapBoundary();
}

void AnimationState::setSpeed(float value) {
    // With all event bits set, playback was paused by an event method and the cursor still stands
    // on the event that has already fired.
    const bool paused = (flags & kStateEventBits) == kStateEventBits;
    if (paused) {
        if (value != 0.0f) {
            int32_t direction = stateSign(value);
            // Odd ping-pong cycles run through the clip against the sign of the speed, so the
            // cursor moves the other way there: paused on event 3 in cycle 1, a speed of -1 goes
            // on to event 4.
            if (wrapMode == kWrapPingPongMode &&
                (stateCycle(time, rangeStart, static_cast<double>(rangeStop) - rangeStart) & 1) != 0) {
                direction = -direction;
            }
            flags &= ~kStateEventBits;
            eventIndex += direction > 0 ? 1 : -1;
        }
    } else if (stateSign(value) != stateSign(speed)) {
        // A cursor for one direction is wrong for the other. The comparison needs the old speed,
        // so it comes before the assignment below.
        flags = (flags & ~kStateEventBits) | kStateEventSearch;
    }
    speed = value;
    effectiveSpeed = value;
    updateWrapBoundary();
}

void AnimationState::stop() {
    // Tested before the enabled flag is cleared: only a queued copy that was playing is marked for
    // destruction.
    if ((flags & kStateEnabled) != 0 && (flags & kStateQueuedCopy) != 0) {
        flags |= kStateDestroyPending;
    }
    time = 0.0;
    wrappedTime = wrapTime(0.0f, range(), wrapMode);
    flags &= ~(kStateFading | kStateEnabled | kStateStopWhenFaded | kStateEventsDone);
    flags |= kStateEventSearch;
}

// Lets a state that a fade has just stopped be sampled once more where it ended. The rewound time
// and the weight are parked in the saved fields, which hold one value each, so every call needs
// its endFinalSample before the next.
void AnimationState::beginFinalSample() {
    const float t = wrappedTime;
    wrappedTime = savedWrappedTime;
    savedWrappedTime = t;
    flags |= kStateEnabled;
    savedWeight = weight;
    weight = kFinalSampleWeight;
}

// Leaves the state disabled and rewound, as stop() left it.
void AnimationState::endFinalSample() {
    const float t = wrappedTime;
    wrappedTime = savedWrappedTime;
    savedWrappedTime = t;
    flags &= ~kStateEnabled;
    weight = savedWeight;
}

// ---- time advance ----

bool AnimationState::advance(double now, Component& component) {
    // Subtracted in double and only then narrowed, so small steps stay exact when the clock is
    // large. Fades use this unscaled delta, while the playhead uses it times the speed.
    const float delta = static_cast<float>(now - lastUpdateTime);
    lastUpdateTime = now;
    const float dt = static_cast<float>(delta * effectiveSpeed);
    // At speed zero the playhead and its events rest, but a fade goes on.
    if (dt == 0.0f) {
        return updateFade(delta);
    }
    const double timeBefore = time;
    time += dt;
    float t = wrappedTime + dt;
    const bool forward = effectiveSpeed >= 0.0f;
    const float entryWrappedTime = wrappedTime;
    const bool withEvents = (flags & kStateHasEvents) != 0 && clip != nullptr;
    switch (wrapMode) {
    case kWrapLoop:
        advanceLoop(t, component);
        break;
    case kWrapOnce:
    case kWrapClampForever:
        // Clamped from the unbounded time, not from the wrapped one: with range 0 to 2 and time 5,
        // reversed playback holds the pose at 2 until time falls below 2 again.
        t = static_cast<float>(time < rangeStart ? rangeStart : (time > rangeStop ? rangeStop : time));
        if (withEvents) {
            fireEvents(static_cast<float>(time), forward, component, 0.0f, 0.0, false);
        }
        break;
    case kWrapDefault:
        if (withEvents) {
            fireEvents(t, forward, component, 0.0f, 0.0, false);
        }
        break;
    case kWrapPingPongMode:
        advancePingPong(t, timeBefore, forward, component);
        break;
    default:
        VIREO_REPORT(kUnknownWrapModeMessage, kDiagnosticError, 0);
        break;
    }
    // If an event method moved the playhead, by setTime or stop for example, its place wins over
    // the one computed here.
    if (wrappedTime == entryWrappedTime) {
        wrappedTime = t;
    }
    return updateFade(delta);
}

// Takes t as the old wrapped time plus the step and returns it inside the range. The result is
// false when an event method broke off the walk.
bool AnimationState::advanceLoop(float& t, Component& component) {
    const double start = rangeStart;
    const double stop = rangeStop;
    const double length = stop - start;
    const bool withEvents = (flags & kStateHasEvents) != 0 && clip != nullptr;
    if (!(length > 0.0)) {
        // A range without length has nothing to loop over: the playhead stays at its start.
        t = rangeStart;
        return true;
    }
    if (t >= rangeStop) {
        const double r = time - start;
        // Computed from the unbounded time, so rounding does not add up in the wrapped one. Range
        // 0 to 2 and time 4.5 give t 0.5 and a cycle base of 4; events of the cycle just left
        // count from 2.
        t = static_cast<float>(start + r - std::floor(r / length) * length);
        if (!withEvents) {
            return true;
        }
        // The cycle the playhead left began one length before the one it is in now.
        const double cycleBase = time - (static_cast<double>(t) - start);
        if (fireEvents(rangeStop, true, component, rangeStart, cycleBase - length, false)) {
            // The wrapped time still holds the place before the wrap, so a search from it would
            // miss the new cycle's first events. The cursor is set by hand and the search switched
            // off.
            flags &= ~kStateEventBits;
            eventIndex = 0;
            return fireEvents(t, true, component, rangeStart, cycleBase, false);
        }
        return false;
    }
    if (t >= rangeStart) {
        return !withEvents || fireEvents(t, effectiveSpeed >= 0.0f, component, rangeStart,
                                         time - (static_cast<double>(t) - start), false);
    }
    t = static_cast<float>(repeatTimeDouble(time, start, stop));
    if (!withEvents) {
        return true;
    }
    const double cycleBase = time - (static_cast<double>(t) - start);
    // The backward mirror: with range 0 to 2, a step from 4.1 to 3.8 fires down to the start with
    // base 4, then from the last event down to 1.8 with base 2.
    if (fireEvents(rangeStart, false, component, rangeStart, cycleBase + length, false)) {
        flags &= ~kStateEventBits;
        // An empty list gives -1, which stateEventDue refuses.
        eventIndex = static_cast<int32_t>(clip->events.size()) - 1;
        return fireEvents(t, false, component, rangeStart, cycleBase, false);
    }
    return false;
}

// Includes an event exactly at the given time. The first match is the nearest one only while the
// list is ordered by time.
int32_t AnimationState::findEventFrom(float from, bool forward) const {
    const auto& events = clip->events;
    const int32_t count = static_cast<int32_t>(events.size());
    if (forward) {
        for (int32_t i = 0; i < count; ++i) {
            if (events[static_cast<size_t>(i)].time >= from) {
                return i;
            }
        }
        return -1;
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        if (events[static_cast<size_t>(i)].time <= from) {
            return i;
        }
    }
    return -1;
}

bool AnimationState::advancePingPong(float& t, double timeBefore, bool forward, Component& component) {
    const double start = rangeStart;
    const double length = static_cast<double>(rangeStop) - start;
    if (!(length > 0.0)) {
        t = rangeStart;
        return true;
    }
    t = pingPongInRange(static_cast<float>(time), rangeStart, rangeStop);
    if ((flags & kStateHasEvents) == 0 || clip == nullptr) {
        return true;
    }
    // Cycles are taken from the unbounded time, since a wrapped time does not tell which way the
    // playhead is running.
    const int32_t cycleBefore = stateCycle(timeBefore, start, length);
    const int32_t cycleAfter = stateCycle(time, start, length);
    const bool newForward = ((cycleAfter & 1) != 0) ? !forward : forward;
    // The absolute time at which the new cycle began; a backward cycle maps event times mirrored.
    const double cycleBase = start + static_cast<double>(cycleAfter) * length;
    const bool reversedNow = (cycleAfter & 1) != 0;
    // In a mirrored cycle an event's absolute time is the base minus its offset, so the base is
    // the cycle's end. With range 0 to 2, cycle 1 has base 4, and the event at 1.5 is reached at
    // 2.5.
    const double base = reversedNow ? cycleBase + length : cycleBase;
    if (cycleBefore == cycleAfter) {
        return fireEvents(t, newForward, component, rangeStart, base, reversedNow);
    }
    const float turningPoint = newForward ? rangeStart : rangeStop;
    const bool reversedBefore = (cycleBefore & 1) != 0;
    const double baseBefore = reversedBefore ? start + (static_cast<double>(cycleBefore) + 1.0) * length
                                             : start + static_cast<double>(cycleBefore) * length;
    // Finishes the old cycle up to the turn, in the opposite direction to the new one. If a method
    // interrupts it, the new cycle's events are not walked in this step.
    if (!fireEvents(turningPoint, !newForward, component, rangeStart, baseBefore, reversedBefore)) {
        return false;
    }
    flags &= ~kStateEventBits;
    // Searched from the turning point, because the wrapped time still lies in the old cycle.
    int32_t index = findEventFrom(turningPoint, newForward);
    // An event exactly on the turning point fired in the pass up to it.
    if (index >= 0 && clip->events[static_cast<size_t>(index)].time == turningPoint) {
        index += newForward ? 1 : -1;
    }
    eventIndex = index;
    return fireEvents(t, newForward, component, rangeStart, base, reversedNow);
}

// Fires the events from the cursor up to and including the limit. True means the walk ran to its
// end and the caller may go on to the next cycle; false means a method changed the playback or
// removed the clip. The reference time, base and mirroring serve only to turn an event's time into
// an absolute one.
bool AnimationState::fireEvents(float limit, bool forward, Component& component, float referenceTime,
                                double timeBase, bool reversed) {
    if (clip == nullptr) {
        return true;
    }
    if ((flags & kStateEventSearch) != 0 && (flags & kStateEventsDone) == 0) {
        const int32_t found = findEventFrom(wrappedTime, forward);
        if (found >= 0) {
            eventIndex = found;
            flags &= ~kStateEventBits;
        } else {
            // Nothing lies ahead in this direction. The walks then return at once until a seek, a
            // stop, a change of direction or a new cycle resets the bits.
            flags = (flags & ~kStateEventSearch) | kStateEventsDone;
        }
    }
    // Tested before the list is copied, so a step without a due event costs no copy.
    if ((flags & kStateEventsDone) != 0 || !stateEventDue(clip->events, eventIndex, limit, forward)) {
        return true;
    }
    // The walk runs over the events as they were when it began: a method may add events to the clip
    // (reallocating its list and moving the cursor's place), and those are seen by the next walks only.
    const DynamicArray<AnimationEvent> walked(clip->events);
    const float wrappedAtStart = wrappedTime;
    while (stateEventDue(walked, eventIndex, limit, forward)) {
        AnimationEvent event = walked[static_cast<size_t>(eventIndex)];
        const int32_t speedSignBefore = stateSign(effectiveSpeed);
        fireAnimationEvent(event, this, component);
        if (clip == nullptr) {
            // The method removed the clip from the state; nothing remains to fire.
            return false;
        }
        // The bit is clear while the walk runs, so finding it set means the method called setTime,
        // stop or a setSpeed that changed the sign.
        if ((flags & kStateEventSearch) == 0) {
            eventIndex += forward ? 1 : -1;
            continue;
        }
        // The playhead was moved, or playback goes on in the same direction: the next walk
        // searches from wherever the state is now.
        if (stateSign(effectiveSpeed) == speedSignBefore || wrappedTime != wrappedAtStart) {
            return false;
        }
        // The method only turned the playback round: resume from this event in the new direction.
        const double offset = static_cast<double>(event.time) - referenceTime;
        // Puts the playhead exactly on the event: offset 0.5 in the loop cycle with base 4 gives
        // 4.5, and in a mirrored cycle with base 4 it gives 3.5.
        time = reversed ? timeBase - offset : timeBase + offset;
        wrappedTime = event.time;
        resumeAfterTurnedEvent(walked, event.time, forward);
        return false;
    }
    if (!stateSameEventTimes(walked, clip->events)) {
        // Every event of the walked list up to the limit fired: the cursor goes to the first event of
        // the clip's list now beyond the limit.
        eventIndex = findEventBeyond(limit, forward);
    }
    return true;
}

void AnimationState::resumeAfterTurnedEvent(const DynamicArray<AnimationEvent>& walked, float eventTime,
                                            bool forward) {
    const bool paused = effectiveSpeed == 0.0f;
    if (paused) {
        // These bits together block both the search and the walk, and setSpeed recognises the
        // pause by them.
        flags |= kStateEventBits;
    } else {
        flags &= ~kStateEventBits;
    }
    if (stateSameEventTimes(walked, clip->events)) {
        // Paused on this event, index kept; otherwise one event back against the old direction, so that
        // the event just fired does not fire again.
        if (!paused) {
            eventIndex -= forward ? 1 : -1;
        }
        return;
    }
    // The method changed the clip's events as well: the same places, found by time in the list as it is.
    if (paused) {
        // The last event at or before its time going forward, the first at or after it going backward.
        const int32_t beyond = findEventBeyond(eventTime, forward);
        // With events at 0.5, 1 and 1.5 and a pause at 1, the first event beyond is 2 going
        // forward and 0 going backward; one step back gives 1 both ways.
        eventIndex = forward ? beyond - 1 : beyond + 1;
    } else {
        // Strictly beyond in the new direction, so the event that just fired is passed over.
        eventIndex = findEventBeyond(eventTime, !forward);
    }
}

// Excludes events at the limit itself, unlike findEventFrom. Without a match it returns the place
// past that end, count or -1, and stateEventDue refuses both.
int32_t AnimationState::findEventBeyond(float limit, bool forward) const {
    const auto& events = clip->events;
    const int32_t count = static_cast<int32_t>(events.size());
    if (forward) {
        for (int32_t i = 0; i < count; ++i) {
            if (events[static_cast<size_t>(i)].time > limit) {
                return i;
            }
        }
        return count;
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        if (events[static_cast<size_t>(i)].time < limit) {
            return i;
        }
    }
    return -1;
}

// ---- mask transforms ----

void AnimationState::addMaskTransform(Transform* transform, bool recursive) {
    // Stored by instance id and not by pointer, so the mask holds no pointer to a transform that
    // may be destroyed. A null transform is entered as id 0.
    const int32_t id = transform != nullptr ? transform->getInstanceId() : 0;
    maskTransforms.emplace(id, recursive);
    dirtyFlags |= kStateDirtyCurveTargets;
}

void AnimationState::removeMaskTransform(Transform* transform) {
    const int32_t id = transform != nullptr ? transform->getInstanceId() : 0;
    auto found = maskTransforms.find(id);
    if (found != maskTransforms.end()) {
        maskTransforms.erase(found);
    } else {
        String message("Transform '");
        message += transform != nullptr ? transform->getName() : "";
        message += "' is not a mixing transform of the animation state";
        VIREO_REPORT(message.c_str(), kDiagnosticError, 0);
    }
    dirtyFlags |= kStateDirtyCurveTargets;
}

// An empty mask lets every transform through. Otherwise a recursive entry covers what
// isDescendantOf accepts, and any other entry only its own transform.
bool AnimationState::affectsTransform(Transform* transform) const {
    if (maskTransforms.empty()) {
        return true;
    }
    const int32_t id = transform != nullptr ? transform->getInstanceId() : 0;
    for (const auto& entry : maskTransforms) {
        if (entry.second) {
            auto* masked =
                static_cast<Transform*>(ObjectReference::resolveChecked(entry.first, Transform::kClassId));
            // An entry whose transform no longer resolves matches nothing, but it still counts as
            // a mask: with only such entries left, no transform is affected.
            if (masked != nullptr && transform != nullptr && transform->isDescendantOf(masked)) {
                return true;
            }
        } else if (entry.first == id) {
            return true;
        }
    }
    return false;
}

} // namespace vireo
