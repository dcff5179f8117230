/*
 * Moves a controller's record tree between memory and its stored form, and decides whether a tree
 * that was read can be used. A single set of templates, from controllerRoot down to the small
 * records, lists the fields in stored order, so type description, reading, writing and conversion
 * follow the same layout. Records are taken from the caller's allocator. Reading mostly leaves
 * indices and counts unchecked, because what they refer to may come later in the stream;
 * findControllerBlobDamage makes those checks over the finished tree and has to run before the
 * tree's indices are followed.
 */
#include "animation/controller/ControllerRecords.h"

#include "animation/clips/BlobRecordFields.h"
#include "serialize/ConvertingReader.h"

namespace vireo {

namespace {

// The least stored bytes of one element of each array (counts and fixed fields only; nested arrays may
// add more), which bounds a stored count by the bytes present.
constexpr uint32_t kStoredWordBytes = 4;
// Serves both kinds of two-value element: planar vectors and the value id and weight entries of a
// mask.
constexpr uint32_t kStoredPairBytes = 8;
constexpr uint32_t kStoredFloat4Bytes = 16;
constexpr uint32_t kStoredSlotBytes = 16;
constexpr uint32_t kStoredConditionBytes = 16;
// A transition without conditions stores a 4 byte condition count, five 4 byte fields and two
// flags padded to 4 bytes: 4 + 20 + 4 = 28. A field added to a record changes its number here as
// well; a number too large would reject valid short data.
constexpr uint32_t kStoredTransitionBytes = 28;
// Four array counts take 16 bytes, three ids 12, speed and cycle offset 8, and the three flags
// with padding 4, which makes 40.
constexpr uint32_t kStoredStateBytes = 40;
constexpr uint32_t kStoredGraphBytes = 4;
// Three leading words and the child count take 16 bytes, the threshold count 4, the five planar
// array counts 20, four more words 16 and the padded mirror flag 4, which makes 60.
constexpr uint32_t kStoredNodeBytes = 60;
constexpr uint32_t kStoredMachineBytes = 16;
// Two indices take 8 bytes, the body mask 8, the value mask's entry count 4, three words 12 and
// the two padded flags 4, which makes 36.
constexpr uint32_t kStoredLayerBytes = 36;
constexpr uint32_t kStoredIndexListBytes = 4;
constexpr uint32_t kStoredMotionListBytes = 8;

// The one type name of the records behind a node's linear and planar data.
constexpr char kBlendDataTypeName[] = "BlendData";
constexpr char kVector2TypeName[] = "float2";

// ---- leaves and small records ----

template <typename Kind, typename T>
void controllerWords(Kind& kind, OffsetArray<T>& array, AnimationAllocator& allocator, const char* name) {
    // The element is itself the stored value, so its callback has no fields to visit, and its size
    // in memory doubles as its least stored size.
    blobRecordArray<true>(kind, array.data, array.count, allocator, name, primitiveTypeNameOf<T>(),
                          static_cast<uint32_t>(sizeof(T)), [](T&) {});
}

template <typename Kind>
void controllerVector2s(Kind& kind, OffsetArray<Vector2Words>& array, AnimationAllocator& allocator,
                        const char* name) {
    blobRecordArray<false>(kind, array.data, array.count, allocator, name, kVector2TypeName, kStoredPairBytes,
                           [&](Vector2Words& v) {
                               blobScalar(kind, v.x, "x");
                               blobScalar(kind, v.y, "y");
                           });
}

template <typename Kind>
void controllerFloat4s(Kind& kind, OffsetArray<Float4>& array, AnimationAllocator& allocator,
                       const char* name) {
    blobRecordArray<false>(kind, array.data, array.count, allocator, name, kFloat4TypeName,
                           kStoredFloat4Bytes, [&](Float4& v) {
                               blobScalar(kind, v.x, "x");
                               blobScalar(kind, v.y, "y");
                               blobScalar(kind, v.z, "z");
                               blobScalar(kind, v.w, "w");
                           });
}

// Makes a single record in the caller's allocator and can return null. The tree does not own such
// records one by one; they live as long as the allocator's memory.
template <typename T> T* controllerMake(AnimationAllocator& allocator) {
    return blobAllocateRecords<T>(allocator, 1);
}

// ---- blend graphs ----

template <typename Kind>
void controllerLinearData(Kind& kind, LinearBlendData& data, AnimationAllocator& allocator) {
    controllerWords(kind, data.thresholds, allocator, "thresholds");
}

template <typename Kind>
void controllerPlanarData(Kind& kind, PlanarBlendData& data, AnimationAllocator& allocator) {
    // The five arrays are read independently, each with its own count. That they fit the node's
    // number of children is checked later by controllerGraphDamage, since this record does not
    // know its node.
    controllerVector2s(kind, data.childPositions, allocator, "childPositions");
    controllerWords(kind, data.childMagnitudes, allocator, "childMagnitudes");
    controllerVector2s(kind, data.pairVectors, allocator, "pairVectors");
    controllerWords(kind, data.pairScales, allocator, "pairScales");
    blobRecordArray<false>(kind, data.neighbourLists.data, data.neighbourLists.count, allocator,
                           "neighbourLists", "IndexList", kStoredIndexListBytes, [&](IndexListBlob& list) {
                               controllerWords(kind, list.indices, allocator, "indices");
                           });
}

// A node stored before the blend data records existed keeps its thresholds in the node itself.
template <typename Kind>
void controllerUpgradeBlendNode(Kind& kind, BlendNodeBlob& node, AnimationAllocator& allocator) {
    // Only a converting reader can ask which version the data was stored with; for the other kinds
    // this function compiles to nothing.
    if constexpr (kIsConvertingKind<Kind>) {
        if (!kind.isVersion(1)) {
            return;
        }
        // The record may already have been made while the node's linearData field was handled, so
        // a new one is made only if the pointer is still empty. If that allocation fails, the
        // thresholds are left unread and the later check finds them missing on a linear node with
        // children.
        if (!node.linearData.isSet()) {
            node.linearData.set(controllerMake<LinearBlendData>(allocator));
        }
        if (node.linearData.isSet()) {
            controllerWords(kind, node.linearData.get()->thresholds, allocator, "thresholds");
        }
    } else {
        (void)kind;
        (void)node;
        (void)allocator;
    }
}

template <typename Kind>
void controllerBlendNode(Kind& kind, BlendNodeBlob& node, AnimationAllocator& allocator) {
    // The version is declared before any field, since the upgrade step at the end depends on it to
    // recognise an older node.
    kind.setVersion(kBlendNodeTransferVersion);
    blobScalar(kind, node.blendKind, "blendKind");
    blobScalar(kind, node.parameterId, "parameterId");
    blobScalar(kind, node.parameterYId, "parameterYId");
    controllerWords(kind, node.childIndices, allocator, "childIndices");
    blobPointee(
        kind, node.linearData, "linearData", kBlendDataTypeName,
        [&] { return controllerMake<LinearBlendData>(allocator); },
        [&](LinearBlendData& data) { controllerLinearData(kind, data, allocator); });
    blobPointee(
        kind, node.planarData, "planarData", kBlendDataTypeName,
        [&] { return controllerMake<PlanarBlendData>(allocator); },
        [&](PlanarBlendData& data) { controllerPlanarData(kind, data, allocator); });
    blobScalar(kind, node.motionId, "motionId");
    blobScalar(kind, node.secondMotionId, "secondMotionId");
    blobScalar(kind, node.durationScale, "durationScale");
    blobScalar(kind, node.cycleOffset, "cycleOffset");
    blobScalar(kind, node.mirror, "mirror");
    // The mirror flag ends the node, so the position is aligned before the next node's first word.
    kind.align();
    // Runs after the regular fields, so that thresholds taken from an old node go into the linear
    // record and are not replaced by that record's own field.
    controllerUpgradeBlendNode(kind, node, allocator);
}

template <typename Kind>
void controllerBlendGraph(Kind& kind, BlendGraphBlob& graph, AnimationAllocator& allocator) {
    blobPointerArray(kind, graph.nodes, allocator, "nodes", "BlendNode", kStoredNodeBytes,
                     [&](BlendNodeBlob& node) { controllerBlendNode(kind, node, allocator); });
}

// ---- state machines ----

template <typename Kind> void controllerCondition(Kind& kind, TransitionConditionBlob& condition) {
    blobScalar(kind, condition.mode, "mode");
    blobScalar(kind, condition.parameterId, "parameterId");
    blobScalar(kind, condition.threshold, "threshold");
    blobScalar(kind, condition.exitTime, "exitTime");
}

template <typename Kind>
void controllerTransition(Kind& kind, StateTransitionBlob& transition, AnimationAllocator& allocator) {
    // The conditions come before the transition's plain fields in the stored form; reordering
    // these calls would change the format for readers and writers alike.
    blobPointerArray(kind, transition.conditions, allocator, "conditions", "Condition", kStoredConditionBytes,
                     [&](TransitionConditionBlob& condition) { controllerCondition(kind, condition); });
    blobScalar(kind, transition.destinationState, "destinationState");
    blobScalar(kind, transition.firstId, kTransitionFirstIdFieldName);
    blobScalar(kind, transition.secondId, "secondId");
    blobScalar(kind, transition.duration, "duration");
    blobScalar(kind, transition.offset, "offset");
    blobScalar(kind, transition.atomic, "atomic");
    blobScalar(kind, transition.allowSelf, "allowSelf");
    kind.align();
}

template <typename Kind>
void controllerTransitions(Kind& kind, OffsetArray<OffsetPointer<StateTransitionBlob>>& array,
                           AnimationAllocator& allocator, const char* name) {
    // Used for a state's own transitions and for a machine's any-state transitions, which differ
    // only in the field name passed in.
    blobPointerArray(
        kind, array, allocator, name, "Transition", kStoredTransitionBytes,
        [&](StateTransitionBlob& transition) { controllerTransition(kind, transition, allocator); });
}

// The two per-motion-set arrays of a state, each with the shared count stored before it. A reader takes
// each array with its own stored count; counts that disagree are reported and leave both arrays empty, so
// nothing is ever read past the shorter one.
template <typename Kind>
void controllerStateMotionSets(Kind& kind, MachineStateBlob& state, AnimationAllocator& allocator) {
    // Both locals start from the shared count because a writer stores it twice, once in front of
    // each array. A reader replaces each with the count it finds.
    uint32_t graphIndexCount = state.motionSetEntryCount;
    uint32_t motionListCount = state.motionSetEntryCount;
    blobRecordArray<true>(kind, state.blendGraphIndices, graphIndexCount, allocator, "blendGraphIndices",
                          kTypeNameSInt32, kStoredWordBytes, [](int32_t&) {});
    blobRecordArray<false>(kind, state.motionLists, motionListCount, allocator, "motionLists", "MotionList",
                           kStoredMotionListBytes, [&](StateMotionListBlob& list) {
                               controllerWords(kind, list.motionIds, allocator, "motionIds");
                               blobScalar(kind, list.indexOffset, "indexOffset");
                           });
    if constexpr (Kind::kIsReading) {
        if (graphIndexCount != motionListCount) {
            VIREO_REPORT_ERROR("Controller state: the stored blend graph indices and motion lists differ in "
                               "count; the state plays nothing");
            // With stored counts of 2 and 3, neither array is kept and the shared count becomes 0.
            // If the machine declares any motion sets, controllerStateDamage then sees 0 against
            // that number and the whole tree counts as damaged.
            state.motionSetEntryCount = 0;
            state.blendGraphIndices.set(nullptr);
            state.motionLists.set(nullptr);
            return;
        }
        // The counts agree here, so either one can become the shared count.
        state.motionSetEntryCount = graphIndexCount;
    }
}

template <typename Kind>
void controllerState(Kind& kind, MachineStateBlob& state, AnimationAllocator& allocator) {
    // Destination states and motion indices are taken as stored: the machine's state array is
    // still being filled while its states are read, so their range cannot be judged yet.
    controllerTransitions(kind, state.transitions, allocator, "transitions");
    controllerStateMotionSets(kind, state, allocator);
    blobPointerArray(kind, state.blendGraphs, allocator, "blendGraphs", "BlendGraph", kStoredGraphBytes,
                     [&](BlendGraphBlob& graph) { controllerBlendGraph(kind, graph, allocator); });
    blobScalar(kind, state.firstId, "firstId");
    blobScalar(kind, state.secondId, "secondId");
    blobScalar(kind, state.thirdId, "thirdId");
    blobScalar(kind, state.speed, "speed");
    blobScalar(kind, state.cycleOffset, "cycleOffset");
    blobScalar(kind, state.stateFlagA, "stateFlagA");
    blobScalar(kind, state.stateFlagB, "stateFlagB");
    blobScalar(kind, state.mirror, "mirror");
    kind.align();
}

template <typename Kind>
void controllerStateMachine(Kind& kind, StateMachineBlob& machine, AnimationAllocator& allocator) {
    blobPointerArray(kind, machine.states, allocator, "states", kMachineStateTypeName, kStoredStateBytes,
                     [&](MachineStateBlob& state) { controllerState(kind, state, allocator); });
    controllerTransitions(kind, machine.anyStateTransitions, allocator, "anyStateTransitions");
    blobScalar(kind, machine.defaultState, "defaultState");
    // The motion set count follows the states in the stream, although each state's arrays must
    // match it. The comparison therefore waits for controllerStateDamage.
    blobScalar(kind, machine.motionSetCount, "motionSetCount");
}

// ---- root, layers and values ----

template <typename Kind>
void controllerValueMask(Kind& kind, ValueWeightMaskBlob& mask, AnimationAllocator& allocator) {
    blobRecordArray<false>(kind, mask.entries.data, mask.entries.count, allocator, "entries", "ValueWeight",
                           kStoredPairBytes, [&](ValueWeightEntry& entry) {
                               blobScalar(kind, entry.valueId, "valueId");
                               blobScalar(kind, entry.weight, "weight");
                           });
}

template <typename Kind>
void controllerLayer(Kind& kind, ControllerLayerBlob& layer, AnimationAllocator& allocator) {
    blobScalar(kind, layer.stateMachineIndex, "stateMachineIndex");
    blobScalar(kind, layer.motionSetIndex, "motionSetIndex");
    blobStructField(kind, "bodyMask", "BodyMask", &layer.bodyMask, [&] {
        blobScalar(kind, layer.bodyMask.word0, "word0");
        blobScalar(kind, layer.bodyMask.word1, "word1");
    });
    // The value mask is a separate record behind a pointer, made on demand in the same allocator.
    // buildControllerConstantView later copies its entries into a layer's skeleton mask and treats
    // a missing record as an empty mask.
    blobPointee(
        kind, layer.valueMask, "valueMask", "ValueMask",
        [&] { return controllerMake<ValueWeightMaskBlob>(allocator); },
        [&](ValueWeightMaskBlob& mask) { controllerValueMask(kind, mask, allocator); });
    blobScalar(kind, layer.layerBinding, "layerBinding");
    blobScalar(kind, layer.blendingMode, "blendingMode");
    blobScalar(kind, layer.defaultWeight, "defaultWeight");
    blobScalar(kind, layer.ikPass, "ikPass");
    blobScalar(kind, layer.affectsTiming, "affectsTiming");
    kind.align();
}

template <typename Kind>
void controllerValueLayout(Kind& kind, ValueDescriptorList& layout, AnimationAllocator& allocator) {
    blobRecordArray<false>(kind, layout.descriptors.data, layout.descriptors.count, allocator, "slots",
                           "ValueSlot", kStoredSlotBytes, [&](FourWordRecord& slot) {
                               // A slot is four plain words in memory, with named positions for
                               // id, kind and index. Kind selects one of the default value arrays
                               // and index the element in it, which controllerValueDamage relies
                               // on.
                               blobScalar(kind, slot.words[kValueSlotIdWord], "id");
                               blobScalar(kind, slot.words[1], "secondWord");
                               blobScalar(kind, slot.words[kValueSlotKindWord], "kind");
                               blobScalar(kind, slot.words[kValueSlotIndexWord], "index");
                           });
}

template <typename Kind>
void controllerValueSet(Kind& kind, AnimationValueSet& values, AnimationAllocator& allocator) {
    controllerWords(kind, values.bools, allocator, "bools");
    // Bools may end between word boundaries. With one-byte elements, 5 of them leave the position
    // 5 bytes past their count, and the alignment skips 3 so that the next count starts on a word.
    kind.align();
    controllerWords(kind, values.ints, allocator, "ints");
    controllerWords(kind, values.floats, allocator, "floats");
    controllerFloat4s(kind, values.positions, allocator, "positions");
    controllerFloat4s(kind, values.rotations, allocator, "rotations");
    controllerFloat4s(kind, values.scales, allocator, "scales");
}

template <typename Kind>
void controllerRoot(Kind& kind, ControllerBlob& blob, AnimationAllocator& allocator) {
    // Layers are stored ahead of the state machines they name by index, and the value layout ahead
    // of the default values its slots point into, so neither link can be checked during the read.
    blobPointerArray(kind, blob.layers, allocator, "layers", "Layer", kStoredLayerBytes,
                     [&](ControllerLayerBlob& layer) { controllerLayer(kind, layer, allocator); });
    blobPointerArray(kind, blob.stateMachines, allocator, "stateMachines", "StateMachine",
                     kStoredMachineBytes,
                     [&](StateMachineBlob& machine) { controllerStateMachine(kind, machine, allocator); });
    blobPointee(
        kind, blob.valueLayout, "valueLayout", "ValueLayout",
        [&] { return controllerMake<ValueDescriptorList>(allocator); },
        [&](ValueDescriptorList& layout) { controllerValueLayout(kind, layout, allocator); });
    blobPointee(
        kind, blob.defaultValues, "defaultValues", "ValueSet",
        [&] { return controllerMake<AnimationValueSet>(allocator); },
        [&](AnimationValueSet& values) { controllerValueSet(kind, values, allocator); });
}

// ---- damage ----

template <typename T> T* controllerAt(const OffsetArray<OffsetPointer<T>>& array, uint32_t i) {
    // Gives null both for an array without storage and for an empty entry; the checks below take
    // null as nothing to look at. The index itself is not tested, so callers must keep it below
    // the count.
    return array.data.isSet() ? array[i].get() : nullptr;
}

const char* controllerGraphDamage(const BlendGraphBlob& graph) {
    for (uint32_t n = 0; n < graph.nodes.count; ++n) {
        const BlendNodeBlob* node = controllerAt(graph.nodes, n);
        // A node that names a motion, or has no children, is not blended from children, so its
        // blend data is not examined.
        if (node == nullptr || node->motionId != kBlobNoIdentifier || node->childIndices.count == 0) {
            continue;
        }
        const uint32_t children = node->childIndices.count;
        for (uint32_t c = 0; c < children; ++c) {
            const uint32_t child = node->childIndices[c];
            // Children must come after their parent. In a graph of 5 nodes, node 2 may name only 3
            // and 4. Each step down therefore raises the index, so following children cannot loop
            // and has to end.
            if (child <= n || child >= graph.nodes.count) {
                return "Controller blend graph: a child index is out of range or not after its parent";
            }
        }
        // A linear node is finished after its threshold count is compared with its children;
        // planar data it may carry is not looked at.
        if (node->blendKind == kBlendLinear) {
            const LinearBlendData* linear = node->linearData.get();
            if (linear == nullptr || linear->thresholds.count != children) {
                return "Controller blend graph: a linear blend has not one threshold per child";
            }
            continue;
        }
        // Relies on kBlendFreeformCartesian being the highest kind. A kind added above it is
        // refused here until this test changes, and one that passes is held to the planar rules
        // below.
        if (node->blendKind > kBlendFreeformCartesian) {
            return "Controller blend graph: a blend node has an unknown blend kind";
        }
        const PlanarBlendData* planar = node->planarData.get();
        // Pair data has one entry for each ordered pair of children, so 4 children need 16. The
        // product is made in 64 bits: 65536 children squared would wrap to 0 in 32 bits and match
        // an empty array.
        const uint64_t pairs = static_cast<uint64_t>(children) * children;
        if (planar == nullptr || planar->childPositions.count != children ||
            planar->childMagnitudes.count != children || planar->pairVectors.count != pairs ||
            planar->pairScales.count != pairs ||
            (planar->neighbourLists.count != 0 && planar->neighbourLists.count != children)) {
            return "Controller blend graph: a planar blend's data is not sized for its children";
        }
        // Neighbour lists are optional: there are none or one per child. Their lengths are free,
        // but each index in them must name a child of this node.
        for (uint32_t j = 0; j < planar->neighbourLists.count; ++j) {
            const IndexListBlob& list = planar->neighbourLists[j];
            for (uint32_t k = 0; k < list.indices.count; ++k) {
                if (list.indices[k] >= children) {
                    return "Controller blend graph: a neighbour index is out of range";
                }
            }
        }
    }
    return nullptr;
}

const char* controllerStateDamage(const MachineStateBlob& state, const StateMachineBlob& machine,
                                  uint32_t motionCount) {
    // Transitions name states by index within the same machine, so the machine's state count is
    // the limit.
    for (uint32_t t = 0; t < state.transitions.count; ++t) {
        const StateTransitionBlob* transition = controllerAt(state.transitions, t);
        if (transition != nullptr && transition->destinationState >= machine.states.count) {
            return "Controller state machine: a transition's destination state is out of range";
        }
    }
    // This equality ties two checks together. A layer's motion set index is tested against the
    // machine's count only, and it is valid for a state's two arrays because they are exactly that
    // long. It also keeps the loop below within both arrays.
    if (state.motionSetEntryCount != machine.motionSetCount) {
        return "Controller state: its motion set arrays are not as long as its machine's motion set count";
    }
    for (uint32_t m = 0; m < state.motionSetEntryCount; ++m) {
        const int32_t graph = state.blendGraphIndices.get()[m];
        // The marker for no blend graph is let through first, because it need not be a valid
        // index; other values must name one of this state's own graphs.
        if (graph != kStateWithoutBlendGraph &&
            (graph < 0 || static_cast<uint32_t>(graph) >= state.blendGraphs.count)) {
            return "Controller state: a blend graph index is out of range";
        }
        const StateMotionListBlob& list = state.motionLists.get()[m];
        // The sum marks the end of the list's index range. Offset 3 with 2 motions uses 3 and 4,
        // so 5 motions are enough and 4 are not. It is made in 64 bits because a large offset
        // could wrap to a small value in 32.
        if (static_cast<uint64_t>(list.indexOffset) + list.motionIds.count > motionCount) {
            return "Controller state: a motion index is out of range of the controller's motions";
        }
    }
    // Graphs are checked whether or not a motion set names them.
    for (uint32_t g = 0; g < state.blendGraphs.count; ++g) {
        const BlendGraphBlob* graph = controllerAt(state.blendGraphs, g);
        if (graph != nullptr) {
            if (const char* damage = controllerGraphDamage(*graph)) {
                return damage;
            }
        }
    }
    return nullptr;
}

const char* controllerMachineDamage(const StateMachineBlob& machine, uint32_t motionCount) {
    // A machine without states is accepted with whatever default state it has stored, so code that
    // starts at the default state must look at the state count first.
    if (machine.states.count != 0 && machine.defaultState >= machine.states.count) {
        return "Controller state machine: the default state is out of range";
    }
    // These follow the same rule as a state's transitions. In a machine without states the limit
    // is 0, so a single any-state transition is already damage.
    for (uint32_t t = 0; t < machine.anyStateTransitions.count; ++t) {
        const StateTransitionBlob* transition = controllerAt(machine.anyStateTransitions, t);
        if (transition != nullptr && transition->destinationState >= machine.states.count) {
            return "Controller state machine: a transition's destination state is out of range";
        }
    }
    for (uint32_t s = 0; s < machine.states.count; ++s) {
        const MachineStateBlob* state = controllerAt(machine.states, s);
        if (state != nullptr) {
            if (const char* damage = controllerStateDamage(*state, machine, motionCount)) {
                return damage;
            }
        }
    }
    return nullptr;
}

const char* controllerValueDamage(const ControllerBlob& blob) {
    const ValueDescriptorList* layout = blob.valueLayout.get();
    const AnimationValueSet* values = blob.defaultValues.get();
    // Without a layout no slot points into the default values, so there is nothing to compare.
    if (layout == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < layout->descriptors.count; ++i) {
        const FourWordRecord& slot = layout->descriptors[i];
        const uint32_t index = slot.words[kValueSlotIndexWord];
        // Stays 0 when the default values are missing, which turns a slot of a known kind into
        // damage instead of letting it pass.
        uint32_t available = 0;
        switch (slot.words[kValueSlotKindWord]) {
        case kValueKindFloat:
            available = values != nullptr ? values->floats.count : 0;
            break;
        case kValueKindInt:
            available = values != nullptr ? values->ints.count : 0;
            break;
        // Triggers keep their initial value in the bool array, so both kinds share its limit.
        case kValueKindBool:
        case kValueKindTrigger:
            available = values != nullptr ? values->bools.count : 0;
            break;
        case kValueKindPosition:
            available = values != nullptr ? values->positions.count : 0;
            break;
        case kValueKindRotation:
            available = values != nullptr ? values->rotations.count : 0;
            break;
        case kValueKindScale:
            available = values != nullptr ? values->scales.count : 0;
            break;
        default:
            // Continues the loop over the slots: a slot of an unlisted kind passes without a check
            // of its index.
            continue;
        }
        // The index is zero-based, so a float slot with index 3 needs at least 4 initial floats.
        if (index >= available) {
            return "Controller parameters: a parameter's value index is out of range of the initial values";
        }
    }
    return nullptr;
}

} // namespace

// Null when the allocator cannot provide the root; transferBlob then reads into a temporary tree.
ControllerBlob* createControllerBlob(AnimationAllocator& allocator) {
    return controllerMake<ControllerBlob>(allocator);
}

bool resizeStateMotionSets(MachineStateBlob& state, uint32_t n, AnimationAllocator& allocator) {
    // The state has one count for two arrays, and the first resize already works on it. The second
    // gets a local count that starts at 0.
    uint32_t listCount = 0;
    if (!blobResizeRecords(state.blendGraphIndices, state.motionSetEntryCount, n, allocator) ||
        !blobResizeRecords(state.motionLists, listCount, n, allocator)) {
        // If either resize fails the state ends with neither array, so the shared count does not
        // describe an array that is missing or shorter.
        state.motionSetEntryCount = 0;
        state.blendGraphIndices.set(nullptr);
        state.motionLists.set(nullptr);
        return false;
    }
    // Entries that existed before the call are reset as well, so blend graph indices have to be
    // assigned after resizing.
    for (uint32_t i = 0; i < n; ++i) {
        state.blendGraphIndices.get()[i] = kStateWithoutBlendGraph;
    }
    return true;
}

// Searches in slot order, so with duplicate ids the first slot wins. The result points into the
// layout and is good only as long as the layout's storage; null means no layout or no such id.
const FourWordRecord* findValueSlot(const ValueDescriptorList* layout, uint32_t id) {
    if (layout == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < layout->descriptors.count; ++i) {
        if (layout->descriptors[i].words[kValueSlotIdWord] == id) {
            return &layout->descriptors[i];
        }
    }
    return nullptr;
}

// Stops at the first problem and returns a fixed text that the caller must not free; null means
// that none of the checks failed. motionCount is the number of clips the controller holds, the
// limit for motion indices.
const char* findControllerBlobDamage(const ControllerBlob& blob, uint32_t motionCount) {
    for (uint32_t i = 0; i < blob.layers.count; ++i) {
        const ControllerLayerBlob* layer = controllerAt(blob.layers, i);
        // Layers with no record or no state machine are passed over; their motion set index has no
        // meaning.
        if (layer == nullptr || layer->stateMachineIndex == kLayerWithoutStateMachine) {
            continue;
        }
        // Must come before the machine is fetched, because controllerAt does not test the index.
        if (layer->stateMachineIndex >= blob.stateMachines.count) {
            return "Controller layer: its state machine index is out of range";
        }
        const StateMachineBlob* machine = controllerAt(blob.stateMachines, layer->stateMachineIndex);
        if (machine != nullptr && layer->motionSetIndex >= machine->motionSetCount) {
            return "Controller layer: its motion set index is out of range of its state machine";
        }
    }
    // Goes over the machines themselves, not the layers, so a machine shared by two layers is
    // checked once and one that no layer names is checked too.
    for (uint32_t i = 0; i < blob.stateMachines.count; ++i) {
        const StateMachineBlob* machine = controllerAt(blob.stateMachines, i);
        if (machine != nullptr) {
            // A machine's states keep an entry per motion set, so their stored arrays bound its count; a
            // machine without states has only its layers, each of which plays one of its motion sets.
            if (machine->states.count == 0 && machine->motionSetCount > blob.layers.count) {
                return "Controller state machine: it has no states and more motion sets than the controller "
                       "has layers";
            }
            if (const char* damage = controllerMachineDamage(*machine, motionCount)) {
                return damage;
            }
        }
    }
    // The parameter check does not depend on layers or machines, so its result ends the search.
    return controllerValueDamage(blob);
}

void registerControllerRecordRenames() {
    // Lets a converting reader put a machine state's value stored under the old name into
    // secondId. It has to be registered before such data is read.
    registerRenamedField(kMachineStateTypeName, kMachineStateSecondIdOldName, "secondId");
}

// These overloads are the only way into the templates from other files, since the templates are
// local to this one. A new transfer kind needs its own overload here.
void transferControllerBlob(TypeTreeBuilder& builder, ControllerBlob& blob, AnimationAllocator& allocator) {
    controllerRoot(builder, blob, allocator);
}
void transferControllerBlob(StreamReader& reader, ControllerBlob& blob, AnimationAllocator& allocator) {
    controllerRoot(reader, blob, allocator);
}
void transferControllerBlob(SwappedStreamReader& reader, ControllerBlob& blob,
                            AnimationAllocator& allocator) {
    controllerRoot(reader, blob, allocator);
}
void transferControllerBlob(StreamWriter& writer, ControllerBlob& blob, AnimationAllocator& allocator) {
    controllerRoot(writer, blob, allocator);
}
void transferControllerBlob(ConvertingReader& reader, ControllerBlob& blob, AnimationAllocator& allocator) {
    controllerRoot(reader, blob, allocator);
}

} // namespace vireo
