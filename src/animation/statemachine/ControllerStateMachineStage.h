#pragma once
// The controller's state machine stage of one animator's frame: clears the trigger bytes, steps every
// state machine of the controller with its timing weights and its play request, then resets the trigger
// parameters that a completed transition consumed.
//
// Timing weights: the base layer's motion set counts fully; a layer of another motion set counts by its
// layer weight when it affects timing. The base layer of a machine is its layer of motion set 0, or its
// first layer when none plays motion set 0; its request record is the machine's. A machine that no layer
// plays steps without a request record.

#include "animation/controller/ControllerRecords.h"

#include <cstdint>

namespace vireo {

struct ClipSetEntry;
struct ControllerEvaluationState;
struct ControllerEvaluationWorkspace;
struct LayerPlayRequest;

// layerRequests holds one record per layer of the blob (null: none). Returns whether any current or
// destination state of the machines has its stateFlagA set (the feet flag of the frame).
bool advanceControllerStateMachines(const ControllerBlob& blob, ControllerEvaluationState& state,
                                    ControllerEvaluationWorkspace& workspace, float deltaTime,
                                    LayerPlayRequest* layerRequests, const ClipSetEntry* bindings,
                                    uint32_t bindingCount);

} // namespace vireo
