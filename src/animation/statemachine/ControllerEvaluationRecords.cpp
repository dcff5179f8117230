/*
 * Builds and frees the records one animator uses to evaluate its controller. The controller blob
 * comes first, because its layers, state machines and value layouts size the arrays of the
 * evaluation state and the workspace. The leaf slot count worked out from its blend graphs is the
 * kind of number the workspace creator passes on to the state machine records, leaf buffers and
 * played-clip array. The cache, the state and the workspace each have a release that frees what
 * their arrays point to before the arrays, and it needs the allocator they were made with.
 */
#include "animation/statemachine/ControllerEvaluationRecords.h"

#include "animation/animator/ClipSetRecords.h"
#include "animation/evaluation/ClipCurveSampling.h"
#include "animation/evaluation/MotionXformSet.h"
#include "animation/humanoid/HumanoidPose.h"
#include "animation/statemachine/BlendGraphWeights.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "animation/statemachine/StateMachineRecords.h"

#include <algorithm>

namespace vireo {

namespace {

// Leaf slots when no graph needs any.
constexpr uint32_t kMinimumLeafSlots = 2;

// Lets the creators below work on a reference even when the caller has no layout. The empty layout
// is static, so the returned reference stays valid after the call.
const AnimationValueLayout& evaluationLayout(const AnimationValueLayout* layout) {
    static const AnimationValueLayout empty;
    return layout != nullptr ? *layout : empty;
}

MotionXformSet* evaluationCreateMotion(AnimationAllocator& allocator) {
    MotionXformSet* motion = allocateEvaluationRecords<MotionXformSet>(allocator, 1, 16);
    if (motion != nullptr) {
        MotionXformSet::reset(*motion);
    }
    return motion;
}

HumanoidPose* evaluationCreatePose(AnimationAllocator& allocator) {
    HumanoidPose* pose = allocateEvaluationRecords<HumanoidPose>(allocator, 1, 16);
    if (pose != nullptr) {
        HumanoidPose::construct(*pose);
    }
    return pose;
}

// Gives null when the array has no storage, and otherwise whatever the element points to, which
// can be null as well, so callers test the result. The index is not compared with the array's
// count; callers bound it first.
template <typename T> T* evaluationAt(const OffsetArray<OffsetPointer<T>>& array, uint32_t i) {
    return array.data.isSet() ? array[i].get() : nullptr;
}

// One weight array serves all machines in turn, so it is sized for the largest: machines with 1, 3
// and 2 motion sets give 3. Null machines are passed over, and a controller without machines gives
// 0.
uint32_t evaluationLargestMotionSetCount(const ControllerBlob& blob) {
    uint32_t largest = 0;
    for (uint32_t i = 0; i < blob.stateMachines.count; ++i) {
        if (const StateMachineBlob* machine = evaluationAt(blob.stateMachines, i)) {
            largest = std::max(largest, machine->motionSetCount);
        }
    }
    return largest;
}

// Bools and triggers are counted together because the trigger bytes sized by this are later
// indexed in step with the bools of the parameter values.
uint32_t evaluationBoolCount(const ControllerBlob& blob) {
    const AnimationValueLayout* layout = blob.valueLayout.get();
    uint32_t count = 0;
    for (uint32_t i = 0; layout != nullptr && i < layout->descriptors.count; ++i) {
        const uint32_t kind = layout->descriptors[i].words[kValueSlotKindWord];
        // Both comparisons are evaluated before the conditional, so a slot adds 1 for either kind.
        // Slots of kinds float, bool, trigger, bool give 0 + 1 + 1 + 1 = 3.
        count += kind == kValueKindBool || kind == kValueKindTrigger ? 1 : 0;
    }
    return count;
}

void evaluationCreateLayerMemory(LayerMemory& layer, EvaluationAvatarShape avatar,
                                 const AnimationValueLayout& outputLayout, AnimationAllocator& allocator) {
    layer.values.set(createValueSet(outputLayout, allocator));
    layer.mask.set(createValueMask(outputLayout, allocator));
    // A humanoid shape passes this test too, so it gets a motion set as well as a pose. For other
    // shapes the pointers stay unset, which the release accepts.
    if (avatar.hasMotion()) {
        layer.motion.set(evaluationCreateMotion(allocator));
    }
    if (avatar.humanoid) {
        layer.pose.set(evaluationCreatePose(allocator));
    }
}

// Fills two arrays that run parallel to the blob's state machines. A null machine leaves null at
// its index instead of closing the gap, so index i means the same machine in the blob, the outputs
// and the scratch holders.
void evaluationCreateStateMachineRecords(const ControllerBlob& blob, uint32_t leafSlotCount,
                                         ControllerEvaluationWorkspace& workspace,
                                         AnimationAllocator& allocator) {
    const uint32_t n = blob.stateMachines.count;
    workspace.stateMachineOutputs = allocateEvaluationRecords<StateMachineWorkspace*>(allocator, n);
    workspace.stateMachineWorkspaces = allocateEvaluationRecords<StateBlendScratchHolder*>(allocator, n);
    workspace.stateMachineCount = n;
    for (uint32_t i = 0; i < n; ++i) {
        const StateMachineBlob* machine = evaluationAt(blob.stateMachines, i);
        if (machine != nullptr) {
            workspace.stateMachineOutputs[i] =
                StateMachineWorkspace::create(*machine, leafSlotCount, allocator);
            workspace.stateMachineWorkspaces[i] =
                StateBlendScratchHolder::create(*machine, leafSlotCount, allocator);
        }
    }
}

// The scratch's arrays say which parts the avatar needs.
void evaluationCreateLeafSlots(LayerEvalScratch& scratch, const AnimationValueLayout& outputLayout,
                               AnimationAllocator& allocator) {
    // Each slot gets its own value set, so leaves can be sampled side by side without overwriting
    // one another.
    for (uint32_t i = 0; i < scratch.slotCount; ++i) {
        scratch.values[i] = createValueSet(outputLayout, allocator);
        if (scratch.motions != nullptr) {
            scratch.motions[i] = evaluationCreateMotion(allocator);
        }
        if (scratch.poses != nullptr) {
            scratch.poses[i] = evaluationCreatePose(allocator);
        }
    }
}

// The first motion list of each played layer's motion set in every state starts after the ones before.
void evaluationAssignIndexOffsets(ControllerBlob& blob) {
    // The total is never restarted between layers or states, so lists of 3, 2 and 4 motions get
    // the offsets 0, 3 and 5. Two layers that play different motion sets of one machine therefore
    // get separate index ranges.
    uint32_t running = 0;
    for (uint32_t l = 0; l < blob.layers.count; ++l) {
        const ControllerLayerBlob* layer = evaluationAt(blob.layers, l);
        // Layers that play no machine, or name one beyond the array, add nothing to the total. The
        // same test in controllerLeafSlotCount keeps both functions agreed on which layers count
        // as played.
        if (layer == nullptr || layer->stateMachineIndex == kLayerWithoutStateMachine ||
            layer->stateMachineIndex >= blob.stateMachines.count) {
            continue;
        }
        const StateMachineBlob* machine = evaluationAt(blob.stateMachines, layer->stateMachineIndex);
        for (uint32_t s = 0; machine != nullptr && s < machine->states.count; ++s) {
            MachineStateBlob* state = evaluationAt(machine->states, s);
            // A state may have fewer motion set entries than the layer asks for; reading its list
            // anyway would run past the end of the array.
            if (state == nullptr || layer->motionSetIndex >= state->motionSetEntryCount) {
                continue;
            }
            StateMotionListBlob& list = state->motionLists.get()[layer->motionSetIndex];
            // Written straight into the state's own record. A list reached through two layers
            // keeps the offset from the later one, while both visits advance the total.
            list.indexOffset = running;
            running += list.motionIds.count;
        }
    }
}

} // namespace

EvaluationAvatarShape evaluationAvatarShape(const AvatarDefinition& definition) {
    // An index of -1 stands for no root-motion node. A humanoid without that node gives {true,
    // false}, and hasMotion() is still true for it.
    return EvaluationAvatarShape{isHumanoidDefinition(definition), definition.rootNodeIndex != -1};
}

ClipSamplingCache* createClipSamplingCache(const ClipSet& table, bool useRecordedCounts,
                                           AnimationAllocator& allocator) {
    ClipSamplingCache* cache = allocateEvaluationRecords<ClipSamplingCache>(allocator, 1);
    if (cache == nullptr) {
        return nullptr;
    }
    cache->cursors = allocateEvaluationRecords<CurveStreamCursor*>(allocator, table.clipCount);
    // The count drops to 0 when there is no cursor array, so neither the loop below nor the one in
    // the release touches a null array.
    cache->clipCount = cache->cursors != nullptr ? table.clipCount : 0;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < cache->clipCount; ++i) {
        const ClipSetEntry& entry = table.entries[i];
        const ClipCurveSet* curves = entry.constant != nullptr ? entry.constant->curveData.get() : nullptr;
        // A clip without curve data keeps a null cursor at its place, so cursor indexes go on
        // matching the entries of the clip set.
        if (curves == nullptr) {
            continue;
        }
        const uint32_t count = useRecordedCounts ? entry.evaluationCount : clipCurveSetCount(*curves);
        cache->cursors[i] = CurveStreamCursor::create(*curves, count, allocator);
        // The single sample buffer is shared by the clips, so it follows the largest count: clips
        // with 12, 40 and 7 curves need a buffer for 40.
        largest = std::max(largest, count);
    }
    cache->samples = SampleBuffer::create(largest, allocator);
    return cache;
}

void releaseClipSamplingCache(ClipSamplingCache* cache, AnimationAllocator& allocator) {
    if (cache == nullptr) {
        return;
    }
    // The cursors go before the array that holds their addresses.
    for (uint32_t i = 0; i < cache->clipCount; ++i) {
        releaseCurveStreamCursor(cache->cursors[i], allocator);
    }
    releaseSampleBuffer(cache->samples, allocator);
    releaseIfPresent(cache->cursors, allocator);
    allocator.deallocate(cache);
}

// Walks played layers, their machine, its states and their blend graphs, keeping the largest leaf
// count rather than a sum, since the layers reuse the same slots. A machine that no layer plays
// does not raise the result.
uint32_t controllerLeafSlotCount(const ControllerBlob& blob) {
    uint32_t most = 0;
    for (uint32_t l = 0; l < blob.layers.count; ++l) {
        const ControllerLayerBlob* layer = evaluationAt(blob.layers, l);
        if (layer == nullptr || layer->stateMachineIndex == kLayerWithoutStateMachine ||
            layer->stateMachineIndex >= blob.stateMachines.count) {
            continue;
        }
        const StateMachineBlob* machine = evaluationAt(blob.stateMachines, layer->stateMachineIndex);
        for (uint32_t s = 0; machine != nullptr && s < machine->states.count; ++s) {
            const MachineStateBlob* state = evaluationAt(machine->states, s);
            for (uint32_t g = 0; state != nullptr && g < state->blendGraphs.count; ++g) {
                if (const BlendGraphBlob* graph = evaluationAt(state->blendGraphs, g)) {
                    most = std::max(most, maxActiveLeaves(*graph));
                }
            }
        }
    }
    // Doubling leaves room for any two graphs at their peak together: peaks of 3 and 5 give 10
    // slots. With no graphs, or only graphs without active leaves, the result is the minimum.
    return most == 0 ? kMinimumLeafSlots : 2 * most;
}

ControllerEvaluationState* createControllerEvaluationState(const ControllerBlob& blob,
                                                           EvaluationAvatarShape avatar,
                                                           const AnimationValueLayout* outputLayout,
                                                           AnimationAllocator& allocator) {
    ControllerEvaluationState* state = allocateEvaluationRecords<ControllerEvaluationState>(allocator, 1);
    if (state == nullptr) {
        return nullptr;
    }
    const uint32_t machines = blob.stateMachines.count;
    OffsetPointer<StateMachineMemory>* memories =
        allocateEvaluationRecords<OffsetPointer<StateMachineMemory>>(allocator, machines);
    state->stateMachines.set(memories);
    state->stateMachineCount = machines;
    // Memories keep the blob's machine indexes; a null machine leaves its pointer unset, and the
    // frame step then skips that index.
    for (uint32_t i = 0; i < machines; ++i) {
        if (const StateMachineBlob* machine = evaluationAt(blob.stateMachines, i)) {
            memories[i].set(StateMachineMemory::create(*machine, allocator));
        }
    }
    const uint32_t layers = blob.layers.count;
    LayerMemory* layerMemories = allocateEvaluationRecords<LayerMemory>(allocator, layers);
    float* weights = allocateEvaluationRecords<float>(allocator, layers);
    state->layers.set(layerMemories);
    state->layerWeights.set(weights);
    state->layerCount = layers;
    for (uint32_t l = 0; l < layers; ++l) {
        const ControllerLayerBlob* layer = evaluationAt(blob.layers, l);
        // A null layer still gets a weight, 0, and its own memory, so every index below layerCount
        // can be used without asking whether the layer exists.
        weights[l] = layer != nullptr ? layer->defaultWeight : 0.0f;
        evaluationCreateLayerMemory(layerMemories[l], avatar, evaluationLayout(outputLayout), allocator);
    }
    // Parameters follow the controller's own layout, while the layer memories above follow the
    // layout of the animated values. The two must not be swapped, as their slots are unrelated.
    AnimationValueSet* parameters = createValueSet(evaluationLayout(blob.valueLayout.get()), allocator);
    // Defaults are copied into a set this state owns, so parameter changes on one animator leave
    // the blob's defaults as they were.
    if (parameters != nullptr && blob.defaultValues.isSet()) {
        copyValueSet(*blob.defaultValues.get(), *parameters);
    }
    state->parameterValues.set(parameters);
    return state;
}

void releaseControllerEvaluationState(ControllerEvaluationState* state, AnimationAllocator& allocator) {
    if (state == nullptr) {
        return;
    }
    LayerMemory* layers = state->layers.get();
    // The array is tested along with the count because a count may be stored for an array that was
    // never made. What a layer points to is freed here, and the layer array only after the loop.
    for (uint32_t l = 0; layers != nullptr && l < state->layerCount; ++l) {
        releaseValueSet(layers[l].values.get(), allocator);
        releaseValueMask(layers[l].mask.get(), allocator);
        releaseIfPresent(layers[l].motion.get(), allocator);
        releaseIfPresent(layers[l].pose.get(), allocator);
    }
    OffsetPointer<StateMachineMemory>* memories = state->stateMachines.get();
    for (uint32_t i = 0; memories != nullptr && i < state->stateMachineCount; ++i) {
        StateMachineMemory::destroy(memories[i].get(), allocator);
    }
    releaseValueSet(state->parameterValues.get(), allocator);
    releaseIfPresent(state->layerWeights.get(), allocator);
    releaseIfPresent(layers, allocator);
    releaseIfPresent(memories, allocator);
    allocator.deallocate(state);
}

LayerEvalScratch* createLayerEvalScratch(uint32_t slotCount, bool hasRootMotion, bool isHumanoid,
                                         AnimationAllocator& allocator) {
    LayerEvalScratch* scratch = allocateEvaluationRecords<LayerEvalScratch>(allocator, 1);
    if (scratch == nullptr) {
        return nullptr;
    }
    scratch->values = allocateEvaluationRecords<AnimationValueSet*>(allocator, slotCount);
    // The same condition as hasMotion(): a humanoid needs motion sets even without root motion. An
    // array left null here is what later tells evaluationCreateLeafSlots to skip that part.
    if (hasRootMotion || isHumanoid) {
        scratch->motions = allocateEvaluationRecords<MotionXformSet*>(allocator, slotCount);
    }
    if (isHumanoid) {
        scratch->poses = allocateEvaluationRecords<HumanoidPose*>(allocator, slotCount);
    }
    scratch->weights = allocateEvaluationRecords<float>(allocator, slotCount);
    scratch->slotCount = slotCount;
    return scratch;
}

void releaseLayerEvalScratch(LayerEvalScratch* scratch, AnimationAllocator& allocator) {
    if (scratch == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < scratch->slotCount; ++i) {
        // Each array may be absent on its own, depending on the avatar, so each is tested before
        // its slot is read.
        releaseValueSet(scratch->values != nullptr ? scratch->values[i] : nullptr, allocator);
        releaseIfPresent(scratch->motions != nullptr ? scratch->motions[i] : nullptr, allocator);
        releaseIfPresent(scratch->poses != nullptr ? scratch->poses[i] : nullptr, allocator);
    }
    releaseIfPresent(scratch->values, allocator);
    releaseIfPresent(scratch->motions, allocator);
    releaseIfPresent(scratch->poses, allocator);
    releaseIfPresent(scratch->weights, allocator);
    allocator.deallocate(scratch);
}

ControllerEvaluationWorkspace* createControllerEvaluationWorkspace(const ControllerBlob& blob,
                                                                   EvaluationAvatarShape avatar,
                                                                   uint32_t leafSlotCount,
                                                                   const AnimationValueLayout* outputLayout,
                                                                   AnimationAllocator& allocator) {
    ControllerEvaluationWorkspace* workspace =
        allocateEvaluationRecords<ControllerEvaluationWorkspace>(allocator, 1);
    if (workspace == nullptr) {
        return nullptr;
    }
    const AnimationValueLayout& layout = evaluationLayout(outputLayout);
    evaluationCreateStateMachineRecords(blob, leafSlotCount, *workspace, allocator);
    workspace->motionSetWeightCount = evaluationLargestMotionSetCount(blob);
    workspace->motionSetWeights =
        allocateEvaluationRecords<float>(allocator, workspace->motionSetWeightCount);
    workspace->leafBuffers =
        createLayerEvalScratch(leafSlotCount, avatar.rootMotion, avatar.humanoid, allocator);
    // Slots can be filled only once their arrays exist, since the filling reads from the arrays
    // which parts to make.
    if (workspace->leafBuffers != nullptr) {
        evaluationCreateLeafSlots(*workspace->leafBuffers, layout, allocator);
    }
    workspace->layerValues.set(createValueSet(layout, allocator));
    if (avatar.hasMotion()) {
        workspace->layerMotion.set(evaluationCreateMotion(allocator));
    }
    if (avatar.humanoid) {
        workspace->layerPose.set(evaluationCreatePose(allocator));
    }
    workspace->startValues = createValueSet(layout, allocator);
    workspace->stopValues = createValueSet(layout, allocator);
    // Enough for every layer to record a clip in each of its leaf slots: 3 layers with 10 slots
    // give 30 records.
    workspace->playedClipCapacity = blob.layers.count * leafSlotCount;
    workspace->playedClips =
        allocateEvaluationRecords<PlayedClipRecord>(allocator, workspace->playedClipCapacity);
    // The masks share the layout of the value sets above, so a mask slot and a value slot with the
    // same index belong together.
    workspace->clipWrittenMask = createValueMask(layout, allocator);
    workspace->layerWrittenMask = createValueMask(layout, allocator);
    workspace->stillDefaultMask = createValueMask(layout, allocator);
    workspace->triggerByteCount = evaluationBoolCount(blob);
    workspace->triggerBytes = allocateEvaluationRecords<uint8_t>(allocator, workspace->triggerByteCount);
    return workspace;
}

void releaseControllerEvaluationWorkspace(ControllerEvaluationWorkspace* workspace,
                                          AnimationAllocator& allocator) {
    if (workspace == nullptr) {
        return;
    }
    // Holders and outputs are freed while the two arrays are still there to name them; the arrays
    // themselves follow further down.
    for (uint32_t i = 0; i < workspace->stateMachineCount; ++i) {
        StateBlendScratchHolder::destroy(workspace->stateMachineWorkspaces[i], allocator);
        StateMachineWorkspace::destroy(workspace->stateMachineOutputs[i], allocator);
    }
    releaseLayerEvalScratch(workspace->leafBuffers, allocator);
    releaseValueSet(workspace->layerValues.get(), allocator);
    releaseIfPresent(workspace->layerMotion.get(), allocator);
    releaseIfPresent(workspace->layerPose.get(), allocator);
    releaseIfPresent(workspace->playedClips, allocator);
    releaseIfPresent(workspace->motionSetWeights, allocator);
    releaseIfPresent(workspace->stateMachineOutputs, allocator);
    releaseIfPresent(workspace->stateMachineWorkspaces, allocator);
    releaseValueSet(workspace->startValues, allocator);
    releaseValueSet(workspace->stopValues, allocator);
    releaseValueMask(workspace->clipWrittenMask, allocator);
    releaseValueMask(workspace->layerWrittenMask, allocator);
    releaseValueMask(workspace->stillDefaultMask, allocator);
    releaseIfPresent(workspace->triggerBytes, allocator);
    allocator.deallocate(workspace);
}

// The blob points at the given layers, machines, layout and default values instead of copying
// them, so they must outlive it.
ControllerBlob* buildControllerBlob(uint32_t layerCount, ControllerLayerBlob* const* layers,
                                    uint32_t stateMachineCount, StateMachineBlob* const* stateMachines,
                                    AnimationValueLayout* valueLayout, AnimationValueSet* defaultValues,
                                    AnimationAllocator& allocator) {
    ControllerBlob* blob = allocateEvaluationRecords<ControllerBlob>(allocator, 1);
    if (blob == nullptr) {
        return nullptr;
    }
    OffsetPointer<ControllerLayerBlob>* layerSlots =
        allocateEvaluationRecords<OffsetPointer<ControllerLayerBlob>>(allocator, layerCount, 8);
    for (uint32_t l = 0; l < layerCount; ++l) {
        layerSlots[l].set(layers[l]);
    }
    blob->layers.data.set(layerSlots);
    blob->layers.count = layerCount;
    OffsetPointer<StateMachineBlob>* machineSlots =
        allocateEvaluationRecords<OffsetPointer<StateMachineBlob>>(allocator, stateMachineCount, 8);
    for (uint32_t i = 0; i < stateMachineCount; ++i) {
        machineSlots[i].set(stateMachines[i]);
    }
    blob->stateMachines.data.set(machineSlots);
    blob->stateMachines.count = stateMachineCount;
    blob->valueLayout.set(valueLayout);
    blob->defaultValues.set(defaultValues);
    // Has to come last, because it reads the layer and machine arrays set above. It changes motion
    // lists inside the given machines, so building another controller over the same machines
    // rewrites their offsets.
    evaluationAssignIndexOffsets(*blob);
    return blob;
}

} // namespace vireo
