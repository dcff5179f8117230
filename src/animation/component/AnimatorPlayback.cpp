// The animator's layers as scripts see and steer them: the layers' names and weights, where each layer's
// state machine is (current and next state, the running transition, the clips that play on either side)
// and the play and cross-fade requests that the state machine step of the next update carries out.

#include "animation/animator/AnimationControllerBase.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/StateMachineRecords.h"
#include "animation/statemachine/StateMachineStep.h"
#include "core/log/Log.h"

namespace vireo {

namespace {

// What one usable layer plays: its record, its state machine with its memory and its step's output.
struct PlaybackLayer {
    const ControllerLayerBlob* layer = nullptr;
    const StateMachineBlob* machine = nullptr;
    StateMachineMemory* memory = nullptr;
    const StateMachineWorkspace* output = nullptr;
};

// The sign is tested before the cast, since a negative index would turn into a huge unsigned one.
// The entry itself may also be null, which callers treat like a layer that does not exist.
const ControllerLayerBlob* playbackLayerBlob(const AnimatorRuntime& runtime, int32_t layer) {
    const ControllerBlob* blob = runtime.controllerBlob;
    if (blob == nullptr || layer < 0 || static_cast<uint32_t>(layer) >= blob->layers.count) {
        return nullptr;
    }
    return blob->layers[static_cast<uint32_t>(layer)].get();
}

// The layer's pieces; a piece the records lack stays null (the callers check what they read).
PlaybackLayer playbackResolve(const AnimatorRuntime& runtime, int32_t layer) {
    PlaybackLayer result;
    result.layer = playbackLayerBlob(runtime, layer);
    const ControllerBlob* blob = runtime.controllerBlob;
    // A null blob also yields a null layer, so the first test keeps the second from reading
    // through a null blob.
    if (result.layer == nullptr || result.layer->stateMachineIndex >= blob->stateMachines.count) {
        return result;
    }
    // Machine, memory and output are all found by the state machine's index, not the layer's.
    // Layers that name the same machine therefore share one memory and one output.
    const uint32_t index = result.layer->stateMachineIndex;
    result.machine = blob->stateMachines[index].get();
    // The evaluation state is read unchecked here, so a caller must have made sure of the runtime
    // first, as checkLayerIndex does.
    const ControllerEvaluationState* state = runtime.evaluationState->controllerState.get();
    if (state != nullptr && index < state->stateMachineCount && state->stateMachines.get() != nullptr) {
        result.memory = state->stateMachines.get()[index].get();
    }
    const ControllerEvaluationWorkspace* workspace =
        runtime.evaluationWorkspace != nullptr ? runtime.evaluationWorkspace->controllerWorkspace : nullptr;
    if (workspace != nullptr && index < workspace->stateMachineCount) {
        result.output = workspace->stateMachineOutputs[index];
    }
    return result;
}

// Null for an index outside the table; getStateInfo passes such an index on purpose.
const MachineStateBlob* playbackState(const StateMachineBlob& machine, int32_t index) {
    if (index < 0 || static_cast<uint32_t>(index) >= machine.states.count) {
        return nullptr;
    }
    return machine.states[static_cast<uint32_t>(index)].get();
}

// The first layer that owns its state machine and whose machine has the state, or -1.
int32_t playbackFindLayerWithState(const ControllerBlob& blob, uint32_t stateId) {
    for (uint32_t l = 0; l < blob.layers.count; ++l) {
        const ControllerLayerBlob* layer = blob.layers[l].get();
        // Layers with a nonzero motion set are passed over because play refuses them; finding one
        // here would only lead to that error.
        if (layer == nullptr || layer->motionSetIndex != 0 ||
            layer->stateMachineIndex >= blob.stateMachines.count) {
            continue;
        }
        const StateMachineBlob* machine = blob.stateMachines[layer->stateMachineIndex].get();
        if (machine != nullptr && findStateById(*machine, stateId) >= 0) {
            return static_cast<int32_t>(l);
        }
    }
    return -1;
}

} // namespace

int32_t AnimatorComponent::getLayerCount() const {
    return hasRuntime() ? static_cast<int32_t>(runtime.controllerBlob->layers.count) : 0;
}

// The common gate of the layer calls. A missing runtime fails silently, while a bad index or a
// layer without a state machine is reported. Passing does not prove that the machine index lies
// inside the controller's table, so play tests that separately.
bool AnimatorComponent::checkLayerIndex(int32_t layer) const {
    if (!hasRuntime()) {
        return false;
    }
    const ControllerLayerBlob* record = playbackLayerBlob(runtime, layer);
    if (record == nullptr) {
        VIREO_REPORT_ERROR("The animator has no layer of this index");
        return false;
    }
    if (record->stateMachineIndex == kLayerWithoutStateMachine) {
        VIREO_REPORT_ERROR("The animator's layer plays no state machine");
        return false;
    }
    return true;
}

// The layer record holds only an id, which the controller asset turns into the name; an unusable
// layer or an unresolved asset gives an empty string.
String AnimatorComponent::getLayerName(int32_t layer) const {
    if (!checkLayerIndex(layer)) {
        return String();
    }
    auto* asset =
        static_cast<AnimationControllerBase*>(controller.resolveChecked(AnimationControllerBase::kClassId));
    return asset != nullptr ? asset->getNameForId(playbackLayerBlob(runtime, layer)->layerBinding) : String();
}

float AnimatorComponent::getLayerWeight(int32_t layer) const {
    if (!checkLayerIndex(layer)) {
        // When the check fails, layer 0 still answers full weight and the others none, so an
        // animator without a controller reports 1 for its base layer.
        return layer == 0 ? 1.0f : 0.0f;
    }
    const ControllerEvaluationState* state = runtime.evaluationState->controllerState.get();
    const float* weights = state->layerWeights.get();
    return weights != nullptr && static_cast<uint32_t>(layer) < state->layerCount ? weights[layer] : 0.0f;
}

// The weight goes into the evaluation state as given, without clamping, and getLayerWeight reads
// it from the same array.
void AnimatorComponent::setLayerWeight(int32_t layer, float weight) {
    if (!checkLayerIndex(layer)) {
        return;
    }
    ControllerEvaluationState* state = runtime.evaluationState->controllerState.get();
    float* weights = state->layerWeights.get();
    if (weights != nullptr && static_cast<uint32_t>(layer) < state->layerCount) {
        weights[layer] = weight;
    }
}

bool AnimatorComponent::isInTransition(int32_t layer) const {
    if (!checkLayerIndex(layer)) {
        return false;
    }
    const PlaybackLayer pieces = playbackResolve(runtime, layer);
    return pieces.memory != nullptr && pieces.memory->inTransition != 0;
}

bool AnimatorComponent::getStateInfo(int32_t layer, bool current, LayerStateReport& out) const {
    if (!checkLayerIndex(layer)) {
        return false;
    }
    const PlaybackLayer pieces = playbackResolve(runtime, layer);
    if (pieces.machine == nullptr || pieces.memory == nullptr) {
        return false;
    }
    const StateMachineMemory& memory = *pieces.memory;
    // Outside a transition there is no next state, so the state count is used as an index one past
    // the end: with 4 states, index 4. playbackState then returns null and the call answers false.
    const int32_t index =
        current ? memory.currentState
                : (memory.inTransition != 0 ? memory.destinationState
                                            : static_cast<int32_t>(pieces.machine->states.count));
    const MachineStateBlob* state = playbackState(*pieces.machine, index);
    if (state == nullptr) {
        return false;
    }
    // The report is filled only after the last check, so a false return leaves it untouched.
    out.firstId = state->firstId;
    out.secondId = state->secondId;
    out.normalizedTime = current ? memory.currentTime : memory.destinationTime;
    out.duration = current ? memory.currentDuration : memory.destinationDuration;
    out.thirdId = state->thirdId;
    out.loop = state->stateFlagB != 0 ? 1 : 0;
    return true;
}

bool AnimatorComponent::getTransitionInfo(int32_t layer, LayerTransitionReport& out) const {
    if (!checkLayerIndex(layer)) {
        return false;
    }
    const PlaybackLayer pieces = playbackResolve(runtime, layer);
    if (pieces.machine == nullptr || pieces.memory == nullptr || pieces.memory->inTransition == 0) {
        return false;
    }
    const StateMachineMemory& memory = *pieces.memory;
    const MachineStateBlob* state = playbackState(*pieces.machine, memory.currentState);
    const StateTransitionBlob* transition =
        state != nullptr ? findTransitionById(*pieces.machine, *state, memory.transitionId) : nullptr;
    // An id that matches no transition gives zero ids, yet the call still succeeds and reports the
    // progress.
    out.firstId = transition != nullptr ? transition->firstId : 0;
    out.secondId = transition != nullptr ? transition->secondId : 0;
    out.normalizedTime = memory.transitionProgress;
    return true;
}

// False means the layer is unusable and leaves the list as it was. True with an empty list means
// that nothing plays on the side asked for, or that no output exists.
bool AnimatorComponent::getClipWeights(int32_t layer, bool current, DynamicArray<ClipWeight>& out) const {
    if (!checkLayerIndex(layer)) {
        return false;
    }
    out.clear();
    const PlaybackLayer pieces = playbackResolve(runtime, layer);
    if (pieces.output == nullptr || pieces.memory == nullptr) {
        return true;
    }
    const StateMachineWorkspace& output = *pieces.output;
    const float w = output.transitionWeight;
    const bool sideExists = current || pieces.memory->inTransition != 0;
    const StateOutput& side = current ? output.current : output.destination;
    // Layers sharing a machine differ in their motion set, which picks the leaf list of this
    // layer. The layer record cannot be null here, because an output is found only through it.
    const uint32_t motionSet = pieces.layer->motionSetIndex;
    if (!sideExists || side.leafLists == nullptr || motionSet >= output.motionSetCount) {
        return true;
    }
    const StateLeafList& leaves = side.leafLists[motionSet];
    // The two sides split the transition weight. With w = 0.25, a leaf of weight 0.8 counts 0.6 on
    // the current side and 0.2 on the next.
    const float factor = current ? 1.0f - w : w;
    // If the asset does not resolve, this list stays empty: the entries below then carry empty
    // references but keep their weights.
    DynamicArray<ObjectReference> clips(kMemLabelTemp);
    if (AnimationControllerBase* asset = resolveController()) {
        asset->getEffectiveClips(clips);
    }
    out.resize(leaves.count);
    for (uint32_t i = 0; i < leaves.count; ++i) {
        const uint32_t clip = leaves.clipIndices[i];
        out[i].clip = clip < clips.size() ? clips[clip] : ObjectReference{};
        out[i].weight = factor * leaves.weights[i];
    }
    return true;
}

// Settles on a layer, rejects those that cannot be steered, then leaves a request behind. No state
// changes inside this call.
void AnimatorComponent::play(const AnimatorPlayRequest& request) {
    if (!hasRuntime()) {
        return;
    }
    const ControllerBlob& blob = *runtime.controllerBlob;
    int32_t layer = request.layer;
    if (layer == kPlayAnyLayer) {
        // State id 0 names no state to search for, so it goes to layer 0. A failed search gives
        // -1, which checkLayerIndex below refuses.
        layer = request.stateId == 0 ? 0 : playbackFindLayerWithState(blob, request.stateId);
        if (layer == kPlayAnyLayer) {
            VIREO_REPORT_ERROR("The animator has no state of this id in any of its layers");
        }
    }
    if (!checkLayerIndex(layer)) {
        return;
    }
    const ControllerLayerBlob& record = *playbackLayerBlob(runtime, layer);
    if (record.stateMachineIndex >= blob.stateMachines.count) {
        VIREO_REPORT_ERROR("The animator's layer names a state machine its controller does not have");
        return;
    }
    // Such a layer shares its machine's memory with other layers, so a start made here would move
    // them too.
    if (record.motionSetIndex != 0) {
        VIREO_REPORT_ERROR(
            "The animator's layer plays a state machine of another layer and cannot be told to play");
        return;
    }
    float normalizedTime = request.normalizedTime;
    // Without a given time, asking for the state that is already current does nothing, so repeated
    // calls do not restart it. An explicit time, even 0, does restart it. Only the current state
    // is compared, not the destination of a running transition.
    if (normalizedTime == kNormalizedTimeNotGiven) {
        LayerStateReport playing;
        if (getStateInfo(layer, true, playing) &&
            (playing.firstId == request.stateId || playing.secondId == request.stateId)) {
            return;
        }
        normalizedTime = 0.0f;
    }
    const PlaybackLayer pieces = playbackResolve(runtime, layer);
    // Both targets are checked before either is written, so the pending flag is never raised
    // without its request.
    if (pieces.memory == nullptr || runtime.evaluationInput->layerRequests == nullptr) {
        return;
    }
    pieces.memory->startPending = 1;
    // Requests are indexed by layer, while the flag above sits in the machine's memory. There is
    // one request per layer, so a second call before the next update replaces the first.
    LayerPlayRequest& target = runtime.evaluationInput->layerRequests[layer];
    target.stateId = request.stateId;
    target.normalizedTime = normalizedTime;
    target.transitionDuration = request.transitionDuration;
    target.transitionProgress = request.transitionProgress;
}

} // namespace vireo
