/*
 * Advances the state machines of a controller by one frame. For each machine it gathers timing
 * weights and a play request from the layers that play it, hands over parameters, trigger bytes
 * and blend scratch, and runs the step. The weight array and trigger bytes belong to the workspace
 * and are shared by the machines, so weights are refilled before each step, while consumed
 * triggers are cleared from the parameters only after the last one. The result tells whether any
 * stepped machine's current or destination output has its flag set.
 */
#include "animation/statemachine/ControllerStateMachineStage.h"

#include "animation/statemachine/ControllerEvaluationRecords.h"
#include "animation/statemachine/StateMachineStep.h"

#include <cstring>

namespace vireo {

namespace {

// The timing weights of machine i and the request record of its base layer: the one that plays motion set
// 0, else its first layer, whose motion set then paces the machine.
LayerPlayRequest* stageGatherLayers(const ControllerBlob& blob, uint32_t machineIndex,
                                    const ControllerEvaluationState& state,
                                    ControllerEvaluationWorkspace& workspace,
                                    LayerPlayRequest* layerRequests) {
    float* weights = workspace.motionSetWeights;
    // Clears the whole array, not just this machine's part, so no weight from the machine before
    // is left.
    for (uint32_t k = 0; k < workspace.motionSetWeightCount; ++k) {
        weights[k] = 0.0f;
    }
    const float* layerWeights = state.layerWeights.get();
    int32_t base = -1;
    int32_t first = -1;
    for (uint32_t l = 0; l < blob.layers.count; ++l) {
        const ControllerLayerBlob* layer = blob.layers[l].get();
        if (layer == nullptr || layer->stateMachineIndex != machineIndex ||
            layer->motionSetIndex >= workspace.motionSetWeightCount) {
            continue;
        }
        first = first < 0 ? static_cast<int32_t>(l) : first;
        const uint32_t m = layer->motionSetIndex;
        // Motion set 0 weighs 1 whatever its layer's weight is. Other sets take the layer weight
        // only if the layer affects timing: sets 0, 1 (affecting, weight 0.5) and 2 (not
        // affecting) give 1, 0.5 and 0.
        if (m == 0) {
            base = base < 0 ? static_cast<int32_t>(l) : base;
            weights[0] = 1.0f;
        } else {
            weights[m] = layer->affectsTiming != 0 && layerWeights != nullptr && l < state.layerCount
                             ? layerWeights[l]
                             : 0.0f;
        }
    }
    // If layers 1 and 3 play sets 2 and 1, layer 1 becomes the base and weights[2] is raised to 1,
    // even if that layer does not affect timing.
    if (base < 0 && first >= 0) {
        base = first;
        weights[blob.layers[static_cast<uint32_t>(first)].get()->motionSetIndex] = 1.0f;
    }
    return base >= 0 && layerRequests != nullptr ? &layerRequests[base] : nullptr;
}

void stageResetConsumedTriggers(const ControllerEvaluationWorkspace& workspace,
                                AnimationValueSet* parameters) {
    if (parameters == nullptr || workspace.triggerBytes == nullptr) {
        return;
    }
    // Stops at the shorter of the two arrays. Byte i belongs to bool i, and only a byte of exactly
    // 1 clears it.
    for (uint32_t i = 0; i < workspace.triggerByteCount && i < parameters->bools.count; ++i) {
        if (workspace.triggerBytes[i] == 1) {
            parameters->bools[i] = 0;
        }
    }
}

} // namespace

bool advanceControllerStateMachines(const ControllerBlob& blob, ControllerEvaluationState& state,
                                    ControllerEvaluationWorkspace& workspace, float deltaTime,
                                    LayerPlayRequest* layerRequests, const ClipSetEntry* bindings,
                                    uint32_t bindingCount) {
    // Bytes left from the previous frame would clear triggers that were set since.
    if (workspace.triggerBytes != nullptr) {
        std::memset(workspace.triggerBytes, 0, workspace.triggerByteCount);
    }
    AnimationValueSet* parameters = state.parameterValues.get();
    OffsetPointer<StateMachineMemory>* memories = state.stateMachines.get();
    bool feet = false;
    for (uint32_t i = 0; i < blob.stateMachines.count; ++i) {
        const StateMachineBlob* machine = blob.stateMachines[i].get();
        if (machine == nullptr || memories == nullptr || i >= state.stateMachineCount ||
            i >= workspace.stateMachineCount) {
            continue;
        }
        StateMachineMemory* memory = memories[i].get();
        StateMachineWorkspace* output = workspace.stateMachineOutputs[i];
        StateBlendScratchHolder* holder = workspace.stateMachineWorkspaces[i];
        if (memory == nullptr || output == nullptr || holder == nullptr) {
            continue;
        }
        StateMachineFrameInput input;
        input.deltaTime = deltaTime;
        input.timingWeights = workspace.motionSetWeights;
        // The input already points at the weight array; this call fills it, so it must come before
        // the step.
        input.request = stageGatherLayers(blob, i, state, workspace, layerRequests);
        holder->parameterLayout = blob.valueLayout.get();
        holder->triggerResets = workspace.triggerBytes;
        StateMachineContext context;
        context.parameterLayout = holder->parameterLayout;
        context.parameterValues = parameters;
        context.triggerResets = holder->triggerResets;
        context.triggerResetCount = workspace.triggerByteCount;
        context.blendScratch = holder->scratch;
        stepStateMachine(*machine, input, *output, *memory, context, StateClipData{bindings, bindingCount});
        // The step has already run by this point, so the short circuit skips only the flag reads,
        // never a machine.
        feet = feet || output->current.flag != 0 || output->destination.flag != 0;
    }
    // Clearing inside the loop would hide a trigger used by machine 0 from machine 1 in the same
    // frame.
    stageResetConsumedTriggers(workspace, parameters);
    return feet;
}

} // namespace vireo
