/*
 * Builds small controller structures in memory so that a test can hand them straight to the
 * evaluation code. Nodes, graphs and transitions are allocated from one arena and linked by
 * pointers, so the object must outlive whatever uses them. Build the parts first and then what
 * refers to them: nodes before their graph, and parameters before any value is looked up by id.
 * Clip bindings stand apart from the arena, with their constants held on the heap.
 */
#pragma once
// Controller records for tests of the evaluation: blend nodes and graphs, transitions with conditions and
// a parameter set (layout and values) with the ids and kinds the test names, all in one arena, plus clip
// bindings whose clips span the given lengths.

#include "animation/animator/ClipSetRecords.h"
#include "animation/clips/BlobArena.h"
#include "animation/clips/BlobRecordFields.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/evaluation/AnimationValues.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vireo {

class ControllerTestRecords {
public:
    template <typename T> T* make(uint32_t n = 1) { return blobAllocateRecords<T>(arena, n); }

    // Resizing comes first because it gives the array its storage and count; the values are then
    // copied in, so the vector may be a temporary. An empty vector leaves nothing to copy.
    template <typename T> void fill(OffsetArray<T>& array, const std::vector<T>& values) {
        blobResizeRecords(array.data, array.count, static_cast<uint32_t>(values.size()), arena);
        for (uint32_t i = 0; i < values.size(); ++i) {
            array[i] = values[i];
        }
    }

    template <typename T>
    void fillPointers(OffsetArray<OffsetPointer<T>>& array, const std::vector<T*>& records) {
        blobResizeRecords(array.data, array.count, static_cast<uint32_t>(records.size()), arena);
        for (uint32_t i = 0; i < records.size(); ++i) {
            array[i].set(records[i]);
        }
    }

    BlendNodeBlob* leaf(uint32_t motionId, float durationScale = 1.0f) {
        BlendNodeBlob* node = make<BlendNodeBlob>();
        node->motionId = motionId;
        node->durationScale = durationScale;
        return node;
    }

    BlendNodeBlob* linear(uint32_t parameterId, const std::vector<uint32_t>& children,
                          const std::vector<float>& thresholds) {
        BlendNodeBlob* node = make<BlendNodeBlob>();
        node->parameterId = parameterId;
        fill(node->childIndices, children);
        // The thresholds sit in a record of their own, which must be attached before get() can
        // reach it.
        node->linearData.set(make<LinearBlendData>());
        fill(node->linearData.get()->thresholds, thresholds);
        return node;
    }

    // A two-parameter node over children at the positions, with the pair data and neighbour lists given.
    BlendNodeBlob* planar(uint32_t kind, uint32_t xId, uint32_t yId, const std::vector<uint32_t>& children,
                          const std::vector<Vector2Words>& positions, const std::vector<float>& magnitudes,
                          const std::vector<Vector2Words>& pairVectors, const std::vector<float>& pairScales,
                          const std::vector<std::vector<uint32_t>>& neighbours) {
        BlendNodeBlob* node = make<BlendNodeBlob>();
        node->blendKind = kind;
        node->parameterId = xId;
        node->parameterYId = yId;
        fill(node->childIndices, children);
        node->planarData.set(make<PlanarBlendData>());
        PlanarBlendData& data = *node->planarData.get();
        fill(data.childPositions, positions);
        fill(data.childMagnitudes, magnitudes);
        fill(data.pairVectors, pairVectors);
        fill(data.pairScales, pairScales);
        if (!neighbours.empty()) {
            // The outer array is sized first because each inner list is filled in place. Lists may
            // differ in length: {{1,2},{0}} makes two, of two indices and one. With no neighbours
            // given, this step is skipped.
            blobResizeRecords(data.neighbourLists.data, data.neighbourLists.count,
                              static_cast<uint32_t>(neighbours.size()), arena);
            for (uint32_t j = 0; j < neighbours.size(); ++j) {
                fill(data.neighbourLists[j].indices, neighbours[j]);
            }
        }
        return node;
    }

    BlendGraphBlob* graph(const std::vector<BlendNodeBlob*>& nodes) {
        BlendGraphBlob* result = make<BlendGraphBlob>();
        // A node's place in the vector becomes its index in the graph.
        fillPointers(result->nodes, nodes);
        return result;
    }

    // A transition to the state with one condition per (mode, parameter, threshold, exit time).
    StateTransitionBlob* transition(uint32_t destination, float duration,
                                    const std::vector<TransitionConditionBlob>& conditions,
                                    bool atomic = false, float offset = 0.0f) {
        StateTransitionBlob* result = make<StateTransitionBlob>();
        result->destinationState = destination;
        result->duration = duration;
        result->offset = offset;
        result->atomic = atomic ? 1 : 0;
        std::vector<TransitionConditionBlob*> records;
        for (const TransitionConditionBlob& condition : conditions) {
            // Each condition is copied into its own arena record, so the caller's list can go once
            // this returns. The local vector only gathers the pointers for fillPointers.
            records.push_back(make<TransitionConditionBlob>());
            *records.back() = condition;
        }
        fillPointers(result->conditions, records);
        return result;
    }

    // Parameters of the ids and kinds in order, each indexed within its group, with zero values.
    void parameters(const std::vector<std::pair<uint32_t, uint32_t>>& idsAndKinds) {
        std::vector<uint32_t> kinds;
        for (const auto& entry : idsAndKinds) {
            kinds.push_back(entry.second);
        }
        // The layout is made from kinds alone, so the ids are written into its descriptors
        // afterwards, in the same order. For a float, an int and another float, the second float
        // has index 1 among the floats, not 2. A repeated call points layout and values at a new
        // set, and references taken earlier still refer to the old one.
        layout = createValueLayoutFromKinds(kinds.data(), static_cast<uint32_t>(kinds.size()), arena);
        for (uint32_t i = 0; i < idsAndKinds.size(); ++i) {
            layout->descriptors[i].words[kValueSlotIdWord] = idsAndKinds[i].first;
        }
        values = createValueSet(*layout, arena);
    }

    // The result of the lookup is dereferenced directly, so parameters must have run with this id
    // among its entries.
    const FourWordRecord& slot(uint32_t id) const { return *findValueSlot(layout, id); }
    // The index counts within one kind's array and doesn't tell which array, so the accessor has
    // to match the kind the id was given.
    float& floatValue(uint32_t id) { return values->floats[slot(id).words[kValueSlotIndexWord]]; }
    int32_t& intValue(uint32_t id) { return values->ints[slot(id).words[kValueSlotIndexWord]]; }
    uint8_t& boolValue(uint32_t id) { return values->bools[slot(id).words[kValueSlotIndexWord]]; }

    // Bindings of clips spanning [start, start + length) for each length.
    void clips(const std::vector<float>& lengths, float start = 0.0f) {
        // Replaces the previous clips, and entries copied from bindings before this call then
        // point at destroyed constants.
        constants.clear();
        bindings.assign(lengths.size(), ClipSetEntry{});
        for (uint32_t i = 0; i < lengths.size(); ++i) {
            constants.push_back(std::make_unique<ClipRuntimeConstant>());
            constants.back()->startTime = start;
            // Lengths of 1 and 0.5 with a start of 2 give the spans 2 to 3 and 2 to 2.5.
            constants.back()->stopTime = start + lengths[i];
            bindings[i].constant = constants.back().get();
            bindings[i].clipIndex = i;
        }
    }

    BlobArena arena;
    AnimationValueLayout* layout = nullptr;
    AnimationValueSet* values = nullptr;
    // Held through unique_ptr so that growth of the vector doesn't move the constants, whose raw
    // addresses are kept in bindings.
    std::vector<std::unique_ptr<ClipRuntimeConstant>> constants;
    std::vector<ClipSetEntry> bindings;
};

} // namespace vireo
