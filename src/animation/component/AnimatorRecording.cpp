// The animator's recorder modes: recording copies the whole evaluation state every frame; playback and
// rewinding copy a recorded frame back into the animator's state block and let the state machines play
// the rest of the way. Recorded frames belong to the runtime they were taken from and go with it.

#include "animation/animator/ClipSetRecords.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"

namespace vireo {

// Created on the first call and shared by all animators, so a block taken through one call can be
// freed through another.
AnimationAllocator& getAnimatorStateAllocator() {
    static LabeledAnimationAllocator allocator{kMemLabelAnimation};
    return allocator;
}

bool AnimatorComponent::makeStateContiguous() {
    if (runtime.evaluationState == nullptr) {
        return false;
    }
    // A nonzero size is the mark that the state already is one block; a second call does no work.
    if (stateBlockSize != 0) {
        return true;
    }
    AnimationAllocator& allocator = getAnimatorStateAllocator();
    uint32_t size = 0;
    AvatarEvaluationState* block = copyEvaluationState(*runtime.evaluationState, allocator, size);
    if (block == nullptr) {
        return false;
    }
    // The old state goes only after the copy exists, and its controller state first, since the
    // link to it is read from the record freed next. Pointers into the old state are invalid
    // afterwards.
    releaseControllerEvaluationState(runtime.evaluationState->controllerState.get(), allocator);
    releaseAvatarEvaluationState(runtime.evaluationState, allocator);
    runtime.evaluationState = block;
    stateBlockSize = size;
    return true;
}

void AnimatorComponent::startRecording(int32_t frameCount) {
    if (runtime.evaluationState == nullptr) {
        return;
    }
    makeStateContiguous();
    // Playback refuses a new recording, which would drop the frames being played.
    if (recorderMode == kRecorderPlayback) {
        return;
    }
    recorder.start(frameCount);
    recorderMode = kRecorderRecord;
}

void AnimatorComponent::startPlayback() {
    if (recorderMode != kRecorderRecord) {
        recorderMode = kRecorderPlayback;
    }
}

void AnimatorComponent::setPlaybackTime(float time) {
    if (recorderMode == kRecorderPlayback) {
        seekRecording(time);
    }
}

float AnimatorComponent::getPlaybackTime() const {
    return recorderMode == kRecorderPlayback ? playbackTime : kRecorderNoTime;
}

void AnimatorComponent::seekRecording(float time) {
    const RecordedFrame* frame = recorder.findFrame(time);
    if (frame == nullptr || frame->copy == nullptr || !makeStateContiguous()) {
        playbackDelta = 0.0f;
        playbackTime = 0.0f;
        return;
    }
    playbackTime = time;
    AvatarEvaluationState* placed = placeEvaluationState(*frame->copy, runtime.evaluationState,
                                                         stateBlockSize, getAnimatorStateAllocator());
    if (placed == nullptr) {
        playbackDelta = 0.0f;
        playbackTime = 0.0f;
        return;
    }
    // Placing may have moved the state to a new block and freed the old one, so the pointer must
    // be taken over.
    runtime.evaluationState = placed;
    playbackDelta = time - frame->time;
}

float AnimatorComponent::recorderFrameDelta(float deltaTime) {
    if (recorderMode == kRecorderRecord && speed < 0.0f) {
        seekRecording(recorder.getCurrentTime() + speed * deltaTime);
    }
    if (!isParameterLockedByRecorder()) {
        return speed * deltaTime;
    }
    const float delta = playbackDelta;
    // The remainder is used once; until the next seek, further calls return 0 and the pose stays
    // put.
    playbackDelta = 0.0f;
    return delta;
}

void AnimatorComponent::recordEvaluatedFrame(float deltaTime) {
    // Negative speed rewinds in recorderFrameDelta, so it records nothing. The step is scaled:
    // speed 2 over 0.02 seconds records 0.04.
    if (recorderMode == kRecorderRecord && speed >= 0.0f && hasRuntime()) {
        recorder.record(speed * deltaTime, *runtime.evaluationState);
    }
}

} // namespace vireo
