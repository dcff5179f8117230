/*
 * Supplies the null-tolerant release helpers and the fixed defaults of a controller put together
 * in code. Both builders take zeroed records from allocateEvaluationRecords and set the fields by
 * hand; the single-leaf graph is wired from the inside out, node into slot, then slot into graph.
 */
#include "animation/statemachine/RuntimeControllerPieces.h"

namespace vireo {

void releaseIfPresent(void* block, AnimationAllocator& allocator) {
    if (block != nullptr) {
        allocator.deallocate(block);
    }
}

void releaseOwnedArrayRecord(void* record, AnimationAllocator& allocator) {
    if (record == nullptr) {
        return;
    }
    void* array = nullptr;
    // The record's type is unknown here, so the array pointer is copied out of its leading bytes,
    // which has to happen before the record itself is freed.
    std::memcpy(&array, record, sizeof(array));
    releaseIfPresent(array, allocator);
    allocator.deallocate(record);
}

ControllerLayerBlob* createLayerBlob(uint32_t stateMachineIndex, uint32_t motionSetIndex,
                                     AnimationAllocator& allocator) {
    ControllerLayerBlob* layer = allocateEvaluationRecords<ControllerLayerBlob>(allocator, 1);
    if (layer == nullptr) {
        return nullptr;
    }
    layer->stateMachineIndex = stateMachineIndex;
    layer->motionSetIndex = motionSetIndex;
    layer->bodyMask = BodyMaskWords{0, 0};
    layer->valueMask.set(nullptr);
    layer->blendingMode = 0;
    layer->ikPass = 1;
    layer->affectsTiming = 0;
    return layer;
}

BlendGraphBlob* createSingleLeafBlendGraph(uint32_t motionId, AnimationAllocator& allocator) {
    BlendGraphBlob* graph = allocateEvaluationRecords<BlendGraphBlob>(allocator, 1);
    OffsetPointer<BlendNodeBlob>* slots =
        allocateEvaluationRecords<OffsetPointer<BlendNodeBlob>>(allocator, 1);
    BlendNodeBlob* node = allocateEvaluationRecords<BlendNodeBlob>(allocator, 1);
    if (graph == nullptr || slots == nullptr || node == nullptr) {
        return nullptr;
    }
    node->blendKind = kBlendLinear;
    // With no parameters and no second motion, the motion id is the one value that differs between
    // such leaves.
    node->parameterId = kBlobNoIdentifier;
    node->parameterYId = kBlobNoIdentifier;
    node->motionId = motionId;
    node->secondMotionId = kBlobNoIdentifier;
    node->durationScale = 1.0f;
    node->cycleOffset = 0.0f;
    node->mirror = 0;
    slots[0].set(node);
    graph->nodes.data.set(slots);
    graph->nodes.count = 1;
    return graph;
}

} // namespace vireo
