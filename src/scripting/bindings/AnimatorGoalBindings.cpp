// Script access to the animator's pose, IK goals, look-at target, target matching and recorder. Each row
// resolves the animator and calls one of its operations; bad goal or target indices and missing human data
// are reported or ignored by the animator itself. The root is the evaluation's world placement of the
// character, the body the human pose's body in human space.

#include "animation/component/AnimatorComponent.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

namespace vireo {

namespace {

// The managed MatchTargetWeights: the position weights per axis and the rotation weight.
struct MatchTargetWeightsRecord {
    // The weights arrive as one block through a pointer supplied by the script, so the fields must
    // stay in the managed struct's order: three axis floats first, then the single rotation float.
    Vector3 positionWeight;
    float rotationWeight;
};
// Three position floats (12 bytes) and one rotation float (4 bytes) make 16. A field added or
// widened on the native side alone would make the thunk read the wrong bytes, and this check stops
// the build instead. It compares sizes only, so swapped fields would still pass.
static_assert(sizeof(MatchTargetWeightsRecord) == 16);

// The common first step of the thunks below: it turns the managed wrapper into the native
// component. The result is dereferenced with no null test because an unusable receiver raises the
// null-reference error inside the resolve call, so control does not come back here with a null
// pointer.
AnimatorComponent& goalBindingSelf(ManagedObject* self) {
    return *resolveBindingReceiver<AnimatorComponent>(self);
}

// ---- the root motion of the last evaluation, the root and the body ----

void goalBindingDeltaPosition(ManagedObject* self, Vector3* out) {
    *out = goalBindingSelf(self).getDeltaPosition();
}
// Vectors and quaternions go back through a pointer that the caller provides, while single floats
// and flags are returned directly. The managed declaration has to follow the same split.
void goalBindingDeltaRotation(ManagedObject* self, Quaternion* out) {
    *out = goalBindingSelf(self).getDeltaRotation();
}
// The names cross over between script and component: what scripts call the root is the component's
// body position. The same crossing holds for the root rotation and for both setters, so a change
// to one of the four must be made to the others.
void goalBindingGetRootPosition(ManagedObject* self, Vector3* out) {
    *out = goalBindingSelf(self).getBodyPosition();
}
// Writes through the same component property that goalBindingGetRootPosition reads, so a script's
// read and write of the root meet the same value.
void goalBindingSetRootPosition(ManagedObject* self, const Vector3* value) {
    goalBindingSelf(self).setBodyPosition(*value);
}
void goalBindingGetRootRotation(ManagedObject* self, Quaternion* out) {
    *out = goalBindingSelf(self).getBodyRotation();
}
void goalBindingSetRootRotation(ManagedObject* self, const Quaternion* value) {
    goalBindingSelf(self).setBodyRotation(*value);
}
// The other half of the crossing: what scripts call the body is the component's human root.
// Calling getBodyPosition here because the names look alike would hand scripts the world placement
// instead of the human pose's body.
void goalBindingGetBodyPosition(ManagedObject* self, Vector3* out) {
    *out = goalBindingSelf(self).getHumanRootPosition();
}
void goalBindingSetBodyPosition(ManagedObject* self, const Vector3* value) {
    goalBindingSelf(self).setHumanRootPosition(*value);
}
void goalBindingGetBodyRotation(ManagedObject* self, Quaternion* out) {
    *out = goalBindingSelf(self).getHumanRootRotation();
}
// Pairs with goalBindingGetBodyRotation on the human root rotation. The quaternion goes on as
// given, with no normalizing in this thunk.
void goalBindingSetBodyRotation(ManagedObject* self, const Quaternion* value) {
    goalBindingSelf(self).setHumanRootRotation(*value);
}
// The pivot can only be read: the table has no row that writes it.
void goalBindingPivotPosition(ManagedObject* self, Vector3* out) {
    *out = goalBindingSelf(self).getPivotPosition();
}

// ---- goals ----

void goalBindingGetPosition(ManagedObject* self, int32_t goal, Vector3* out) {
    *out = goalBindingSelf(self).getGoalPosition(goal);
}
// The goal index goes on unchanged, and the vector is passed by pointer, so the script side must
// supply a valid address.
void goalBindingSetPosition(ManagedObject* self, int32_t goal, const Vector3* value) {
    goalBindingSelf(self).setGoalPosition(goal, *value);
}
void goalBindingGetRotation(ManagedObject* self, int32_t goal, Quaternion* out) {
    *out = goalBindingSelf(self).getGoalRotation(goal);
}
void goalBindingSetRotation(ManagedObject* self, int32_t goal, const Quaternion* value) {
    goalBindingSelf(self).setGoalRotation(goal, *value);
}
float goalBindingGetPositionWeight(ManagedObject* self, int32_t goal) {
    return goalBindingSelf(self).getGoalPositionWeight(goal);
}
// Position and rotation weights are separate values for each goal, so setting one leaves the other
// to its own thunk. No range is applied here.
void goalBindingSetPositionWeight(ManagedObject* self, int32_t goal, float weight) {
    goalBindingSelf(self).setGoalPositionWeight(goal, weight);
}
float goalBindingGetRotationWeight(ManagedObject* self, int32_t goal) {
    return goalBindingSelf(self).getGoalRotationWeight(goal);
}
void goalBindingSetRotationWeight(ManagedObject* self, int32_t goal, float weight) {
    goalBindingSelf(self).setGoalRotationWeight(goal, weight);
}

// ---- look-at ----

void goalBindingSetLookAtPosition(ManagedObject* self, const Vector3* position) {
    goalBindingSelf(self).setLookAtPosition(*position);
}
// The weight scales body, head and eyes; the clamp goes unscaled. The receiver is resolved for each lane.
void goalBindingSetLookAtWeights(ManagedObject* self, float weight, float body, float head, float eyes,
                                 float clamp) {
    // With weight 0.5, body 0.4, head 0.8 and eyes 1.0, the lanes receive 0.2, 0.4 and 0.5. A
    // weight of 0 therefore sends 0 to all three, whatever the separate values are.
    goalBindingSelf(self).setLookAtBodyWeight(weight * body);
    goalBindingSelf(self).setLookAtHeadWeight(weight * head);
    goalBindingSelf(self).setLookAtEyesWeight(weight * eyes);
    // Passed last and as given: with weight 0 the clamp is still handed over, so it does not
    // depend on whether the look-at is currently weighted in.
    goalBindingSelf(self).setLookAtClampWeight(clamp);
}

// ---- target matching ----

void goalBindingMatchTarget(ManagedObject* self, const Vector3* position, const Quaternion* rotation,
                            int32_t target, const MatchTargetWeightsRecord* weights, float startTime,
                            float targetTime) {
    // Position, rotation and the weights record are all read through pointers here, so none of
    // them may be null. The record is split into its two parts because the component takes the
    // position and rotation weights as separate arguments.
    goalBindingSelf(self).matchTarget(*position, *rotation, target, weights->positionWeight,
                                      weights->rotationWeight, startTime, targetTime);
}
// Managed booleans arrive as 32-bit integers and are turned into a native bool by the framework's
// helper; results travel back the other way as a single byte, as in goalBindingIsMatchingTarget.
void goalBindingInterruptMatchTarget(ManagedObject* self, uint32_t complete) {
    goalBindingSelf(self).interruptMatchTarget(bindingBoolArgument(complete));
}
uint8_t goalBindingIsMatchingTarget(ManagedObject* self) {
    return bindingBoolResult(goalBindingSelf(self).isMatchingTarget());
}
void goalBindingSetTarget(ManagedObject* self, int32_t target, float targetTime) {
    goalBindingSelf(self).setTarget(target, targetTime);
}
void goalBindingTargetPosition(ManagedObject* self, Vector3* out) {
    *out = goalBindingSelf(self).getTargetPosition();
}
void goalBindingTargetRotation(ManagedObject* self, Quaternion* out) {
    *out = goalBindingSelf(self).getTargetRotation();
}

// ---- the recorder ----

void goalBindingStartPlayback(ManagedObject* self) {
    goalBindingSelf(self).startPlayback();
}
float goalBindingGetPlaybackTime(ManagedObject* self) {
    return goalBindingSelf(self).getPlaybackTime();
}
void goalBindingSetPlaybackTime(ManagedObject* self, float time) {
    goalBindingSelf(self).setPlaybackTime(time);
}
// The frame count is handed on as it comes, zero and negative values included; its meaning is
// decided by the component.
void goalBindingStartRecording(ManagedObject* self, int32_t frameCount) {
    goalBindingSelf(self).startRecording(frameCount);
}
// The only stop row in this table, although recording and playback each have their own start row.
void goalBindingStopRecorder(ManagedObject* self) {
    goalBindingSelf(self).stopRecorder();
}
float goalBindingRecorderStartTime(ManagedObject* self) {
    return goalBindingSelf(self).getRecorderStartTime();
}
float goalBindingRecorderStopTime(ManagedObject* self) {
    return goalBindingSelf(self).getRecorderStopTime();
}

// Erases a thunk's type so that functions with different signatures fit in one table. After this
// cast the compiler can no longer compare the signature with the managed declaration, so a changed
// parameter list must be changed on both sides by hand.
template <typename Function> const void* goalBindingFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

// Joins the class prefix to the name as adjacent string literals, so the name must itself be a
// literal: "StopRecorder" becomes "VireoEngine.Animator::StopRecorder".
#define VIREO_ANIMATOR_GOAL_ROW(name, function)                                                              \
    { "VireoEngine.Animator::" name, goalBindingFunction(function) }

// The strings are the contract with the managed side: renaming a thunk is free, renaming a row
// breaks the lookup of the managed method with that name. The row names use the scripts' sense of
// root and body, while the thunks behind them translate to the component's terms.
const BindingEntry kAnimatorGoalBindingRows[] = {
    VIREO_ANIMATOR_GOAL_ROW("ReadDeltaPositionByRef", &goalBindingDeltaPosition),
    VIREO_ANIMATOR_GOAL_ROW("ReadDeltaRotationByRef", &goalBindingDeltaRotation),
    VIREO_ANIMATOR_GOAL_ROW("ReadRootPositionByRef", &goalBindingGetRootPosition),
    VIREO_ANIMATOR_GOAL_ROW("WriteRootPositionByRef", &goalBindingSetRootPosition),
    VIREO_ANIMATOR_GOAL_ROW("ReadRootRotationByRef", &goalBindingGetRootRotation),
    VIREO_ANIMATOR_GOAL_ROW("WriteRootRotationByRef", &goalBindingSetRootRotation),
    VIREO_ANIMATOR_GOAL_ROW("ReadBodyPositionByRef", &goalBindingGetBodyPosition),
    VIREO_ANIMATOR_GOAL_ROW("WriteBodyPositionByRef", &goalBindingSetBodyPosition),
    VIREO_ANIMATOR_GOAL_ROW("ReadBodyRotationByRef", &goalBindingGetBodyRotation),
    VIREO_ANIMATOR_GOAL_ROW("WriteBodyRotationByRef", &goalBindingSetBodyRotation),
    VIREO_ANIMATOR_GOAL_ROW("ReadGoalPositionByRef", &goalBindingGetPosition),
    VIREO_ANIMATOR_GOAL_ROW("WriteGoalPositionByRef", &goalBindingSetPosition),
    VIREO_ANIMATOR_GOAL_ROW("ReadGoalRotationByRef", &goalBindingGetRotation),
    VIREO_ANIMATOR_GOAL_ROW("WriteGoalRotationByRef", &goalBindingSetRotation),
    VIREO_ANIMATOR_GOAL_ROW("GetIKPositionWeight", &goalBindingGetPositionWeight),
    VIREO_ANIMATOR_GOAL_ROW("SetIKPositionWeight", &goalBindingSetPositionWeight),
    VIREO_ANIMATOR_GOAL_ROW("GetIKRotationWeight", &goalBindingGetRotationWeight),
    VIREO_ANIMATOR_GOAL_ROW("SetIKRotationWeight", &goalBindingSetRotationWeight),
    VIREO_ANIMATOR_GOAL_ROW("WriteLookAtPositionByRef", &goalBindingSetLookAtPosition),
    VIREO_ANIMATOR_GOAL_ROW("SetLookAtWeight", &goalBindingSetLookAtWeights),
    VIREO_ANIMATOR_GOAL_ROW("ReadPivotPositionByRef", &goalBindingPivotPosition),
    VIREO_ANIMATOR_GOAL_ROW("MatchTargetByRef", &goalBindingMatchTarget),
    VIREO_ANIMATOR_GOAL_ROW("InterruptMatchTarget", &goalBindingInterruptMatchTarget),
    VIREO_ANIMATOR_GOAL_ROW("get_IsMatchingTarget", &goalBindingIsMatchingTarget),
    VIREO_ANIMATOR_GOAL_ROW("SetTarget", &goalBindingSetTarget),
    VIREO_ANIMATOR_GOAL_ROW("ReadTargetPositionByRef", &goalBindingTargetPosition),
    VIREO_ANIMATOR_GOAL_ROW("ReadTargetRotationByRef", &goalBindingTargetRotation),
    VIREO_ANIMATOR_GOAL_ROW("StartPlayback", &goalBindingStartPlayback),
    VIREO_ANIMATOR_GOAL_ROW("get_PlaybackTime", &goalBindingGetPlaybackTime),
    VIREO_ANIMATOR_GOAL_ROW("set_PlaybackTime", &goalBindingSetPlaybackTime),
    VIREO_ANIMATOR_GOAL_ROW("StartRecording", &goalBindingStartRecording),
    VIREO_ANIMATOR_GOAL_ROW("StopRecorder", &goalBindingStopRecorder),
    VIREO_ANIMATOR_GOAL_ROW("get_RecorderStartTime", &goalBindingRecorderStartTime),
    VIREO_ANIMATOR_GOAL_ROW("get_RecorderStopTime", &goalBindingRecorderStopTime),
};

#undef VIREO_ANIMATOR_GOAL_ROW

} // namespace

// Stands outside the unnamed namespace so that startup code elsewhere can call it. The table goes
// in as a template argument, which is possible because it has static storage duration.
void registerAnimatorGoalBindings() {
    registerBindingRows<kAnimatorGoalBindingRows>();
}

} // namespace vireo
