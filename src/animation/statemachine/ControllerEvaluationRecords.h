#pragma once
// The controller side of one animator's evaluation: the state that lives from frame to frame (state
// machine memories, the layers' stored results, layer weights, parameter values), the workspace of one
// evaluation (state machine outputs and blend scratch, timing weights, leaf buffers, the layer result,
// played-clip records, start and stop values, masks, trigger bytes) and the controller assembled at run
// time from ready-made layers and state machines. Records come from an allocator that frees one by one;
// arrays of no elements stay null; a release of null does nothing.
//
// What the avatar adds is given by its shape: a humanoid avatar gets a motion set and a humanoid pose per
// layer and leaf slot, one with a root-motion node a motion set alone, any other neither.

#include "animation/avatar/AvatarDefinition.h"
#include "animation/binding/AnimationAllocator.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/evaluation/AnimationValues.h"

#include <cstdint>

namespace vireo {

struct ClipSet;
struct CurveStreamCursor;
struct HumanoidPose;
struct MotionXformSet;
struct SampleBuffer;
struct StateBlendScratchHolder;
struct StateMachineMemory;
struct StateMachineWorkspace;

struct EvaluationAvatarShape {
    bool humanoid = false;
    bool rootMotion = false;

    bool hasMotion() const { return humanoid || rootMotion; }
};

// Humanoid when the definition has a human description with a skeleton; root motion when it names a
// root-motion node.
EvaluationAvatarShape evaluationAvatarShape(const AvatarDefinition& definition);

// The one-pass blend's kept shape check (see the layer evaluation): its answer for the clip pair, binding
// table, clips' curves, value sets and controller workspace it was worked out for. The runtime builds each
// of those with this cache and none of them changes in place, so a frame with the same key has the same
// answer; a frame with any other key works the check out again and keeps that answer.
struct FusedShapeAnswer {
    static constexpr uint32_t kLeaves = 2;
    static constexpr uint32_t kGroups = 4;
    const void* table = nullptr;
    const void* curves[kLeaves] = {};
    const void* values = nullptr;
    const void* defaults = nullptr;
    const void* workspace = nullptr;
    uint32_t clips[kLeaves] = {};
    bool known = false;
    bool agrees = false;
    // Per group and leaf: whether the clip has every slot, and its highest curve position.
    bool full[kGroups][kLeaves] = {};
    int32_t highest[kGroups][kLeaves] = {};
};

// One sampling cursor per clip of the controller (null for a missing clip) and a sample buffer for the clip
// with the most curves.
struct ClipSamplingCache {
    uint32_t clipCount = 0;
    CurveStreamCursor** cursors = nullptr;
    SampleBuffer* samples = nullptr;
    FusedShapeAnswer fusedShape;
};

// A clip's curve count is the one the binding build recorded when useRecordedCounts is set, else all its
// curves.
ClipSamplingCache* createClipSamplingCache(const ClipSet& table, bool useRecordedCounts,
                                           AnimationAllocator& allocator);
void releaseClipSamplingCache(ClipSamplingCache* cache, AnimationAllocator& allocator);

struct LayerMemory {
    OffsetPointer<AnimationValueSet> values;
    OffsetPointer<AnimationValueMask> mask;
    OffsetPointer<MotionXformSet> motion;
    OffsetPointer<HumanoidPose> pose;
    uint32_t reserved = 0;
};

struct ControllerEvaluationState {
    uint32_t stateMachineCount = 0;
    OffsetPointer<OffsetPointer<StateMachineMemory>> stateMachines;
    uint32_t layerCount = 0;
    OffsetPointer<LayerMemory> layers;
    // One per layer, from each layer's defaultWeight.
    OffsetPointer<float> layerWeights;
    OffsetPointer<AnimationValueSet> parameterValues;
};

// The leaf slots every layer evaluation reuses.
struct LayerEvalScratch {
    AnimationValueSet** values = nullptr;
    MotionXformSet** motions = nullptr;
    HumanoidPose** poses = nullptr;
    float* weights = nullptr;
    uint32_t slotCount = 0;
};

struct PlayedClipRecord {
    int32_t clipId = -1;
    int32_t layerIndex = -1;
    float weight = 0.0f;
    float previousClipTime = 0.0f;
    float clipTime = 0.0f;
    uint8_t reverse = 0;
};

struct ControllerEvaluationWorkspace {
    StateMachineWorkspace** stateMachineOutputs = nullptr;
    StateBlendScratchHolder** stateMachineWorkspaces = nullptr;
    uint32_t stateMachineCount = 0;
    // Timing weights per motion set, as many as the largest motion set count of the machines.
    float* motionSetWeights = nullptr;
    uint32_t motionSetWeightCount = 0;
    LayerEvalScratch* leafBuffers = nullptr;
    OffsetPointer<AnimationValueSet> layerValues;
    OffsetPointer<MotionXformSet> layerMotion;
    OffsetPointer<HumanoidPose> layerPose;
    uint32_t playedClipCount = 0;
    // Layer count x leaf slot count records.
    PlayedClipRecord* playedClips = nullptr;
    uint32_t playedClipCapacity = 0;
    AnimationValueSet* startValues = nullptr;
    AnimationValueSet* stopValues = nullptr;
    AnimationValueMask* clipWrittenMask = nullptr;
    AnimationValueMask* layerWrittenMask = nullptr;
    AnimationValueMask* stillDefaultMask = nullptr;
    // One per bool or trigger parameter; null without any.
    uint8_t* triggerBytes = nullptr;
    uint32_t triggerByteCount = 0;
    uint8_t ikPassActive = 0;
    uint8_t ikPassPending = 0;
};

// Twice the most leaves any graph of a state of a played layer can weigh at once, and 2 when that is 0.
uint32_t controllerLeafSlotCount(const ControllerBlob& blob);

// outputLayout is the layout of the values the clips animate (null: none).
ControllerEvaluationState* createControllerEvaluationState(const ControllerBlob& blob,
                                                           EvaluationAvatarShape avatar,
                                                           const AnimationValueLayout* outputLayout,
                                                           AnimationAllocator& allocator);
void releaseControllerEvaluationState(ControllerEvaluationState* state, AnimationAllocator& allocator);

ControllerEvaluationWorkspace* createControllerEvaluationWorkspace(const ControllerBlob& blob,
                                                                   EvaluationAvatarShape avatar,
                                                                   uint32_t leafSlotCount,
                                                                   const AnimationValueLayout* outputLayout,
                                                                   AnimationAllocator& allocator);
void releaseControllerEvaluationWorkspace(ControllerEvaluationWorkspace* workspace,
                                          AnimationAllocator& allocator);

// The arrays of the leaf slots (the sets, motion sets and poses in them are made by the workspace creator);
// the release frees whatever the slots hold, then the arrays.
LayerEvalScratch* createLayerEvalScratch(uint32_t slotCount, bool hasRootMotion, bool isHumanoid,
                                         AnimationAllocator& allocator);
void releaseLayerEvalScratch(LayerEvalScratch* scratch, AnimationAllocator& allocator);

// A controller over the given records. Every state's motion list of each played layer's motion set gets
// the running total of the motion counts before it as its index offset (layers in order, then states).
ControllerBlob* buildControllerBlob(uint32_t layerCount, ControllerLayerBlob* const* layers,
                                    uint32_t stateMachineCount, StateMachineBlob* const* stateMachines,
                                    AnimationValueLayout* valueLayout, AnimationValueSet* defaultValues,
                                    AnimationAllocator& allocator);

} // namespace vireo
