#pragma once
// The constant records of an animation controller: the root (layers, state machines, the parameter layout
// and the parameters' initial values), layers with their value masks, state machines with their states,
// transitions and conditions, and the blend graphs a state plays with their one- and two-parameter blend
// data. Records refer to each other only by self-relative offsets and live in the controller asset's arena,
// so the whole tree is one image that every animator playing the controller shares read-only.
//
// In memory the records keep the designed field order; offsets are 64 bits wide here, so record sizes
// differ from the designed ones. The stored forms keep the design's exactly: a record's fields in order, a
// record behind a pointer in place, an array as its count and its elements, alignment to 4 after a record
// that ends in bytes. A state's blend graph indices and motion lists share one count in memory and store
// it before each array.
//
// Stored data is outside input: counts are checked against the bytes present before anything is sized,
// and findControllerBlobDamage checks every count, index and link once the tree is read.

#include "animation/clips/BlobArena.h"
#include "animation/clips/ClipRuntimeConstant.h"
#include "animation/evaluation/AnimationValues.h"

#include <cstdint>

namespace vireo {

class ConvertingReader;
class ReferenceRemapper;
class StreamReader;
class StreamWriter;
class SwappedStreamReader;
class TypeTreeBuilder;

// A layer that plays no state machine.
inline constexpr uint32_t kLayerWithoutStateMachine = 0xFFFFFFFFu;
// The parameter and motion id that no parameter or motion has: a blend node with this motion id blends.
inline constexpr uint32_t kBlobNoIdentifier = 0xFFFFFFFFu;
// A state's blend graph index that plays nothing for its motion set.
inline constexpr int32_t kStateWithoutBlendGraph = -1;
// Layer blending: the layer's result is added to the layers below it; any other value overrides them.
inline constexpr int32_t kLayerBlendingAdditive = 1;

// How a blend node with children divides its weight.
inline constexpr uint32_t kBlendLinear = 0;
inline constexpr uint32_t kBlendSimpleDirectional = 1;
inline constexpr uint32_t kBlendFreeformDirectional = 2;
inline constexpr uint32_t kBlendFreeformCartesian = 3;
inline constexpr int32_t kBlendNodeTransferVersion = 2;

// Condition tests.
inline constexpr uint32_t kConditionIf = 1;
inline constexpr uint32_t kConditionIfNot = 2;
inline constexpr uint32_t kConditionGreater = 3;
inline constexpr uint32_t kConditionLess = 4;
inline constexpr uint32_t kConditionExitTime = 5;
inline constexpr uint32_t kConditionEquals = 6;
inline constexpr uint32_t kConditionNotEqual = 7;

// Transition ids: a state's own transitions are numbered from 0, any-state ones from this value.
inline constexpr uint32_t kAnyStateTransitionIdBase = 20000;

struct Vector2Words {
    float x = 0.0f;
    float y = 0.0f;
};

// ---- blend graphs ----

struct IndexListBlob {
    OffsetArray<uint32_t> indices;
};

struct LinearBlendData {
    OffsetArray<float> thresholds;
};

struct PlanarBlendData {
    OffsetArray<Vector2Words> childPositions;
    OffsetArray<float> childMagnitudes;
    // Per ordered pair (j, k) of children, at j + k * childCount.
    OffsetArray<Vector2Words> pairVectors;
    OffsetArray<float> pairScales;
    OffsetArray<IndexListBlob> neighbourLists;
};

struct BlendNodeBlob {
    uint32_t blendKind = kBlendLinear;
    uint32_t parameterId = kBlobNoIdentifier;
    uint32_t parameterYId = kBlobNoIdentifier;
    OffsetArray<uint32_t> childIndices;
    OffsetPointer<LinearBlendData> linearData;
    OffsetPointer<PlanarBlendData> planarData;
    uint32_t motionId = kBlobNoIdentifier;
    uint32_t secondMotionId = kBlobNoIdentifier;
    float durationScale = 0.0f;
    float cycleOffset = 0.0f;
    uint8_t mirror = 0;
};

// Node 0 is the root; every child stands after its parent.
struct BlendGraphBlob {
    OffsetArray<OffsetPointer<BlendNodeBlob>> nodes;
};

// ---- state machines ----

struct TransitionConditionBlob {
    uint32_t mode = kConditionIf;
    uint32_t parameterId = 0;
    float threshold = 0.0f;
    float exitTime = 0.0f;
};

struct StateTransitionBlob {
    OffsetArray<OffsetPointer<TransitionConditionBlob>> conditions;
    uint32_t destinationState = 0;
    uint32_t firstId = 0;
    uint32_t secondId = 0;
    float duration = 0.0f;
    float offset = 0.0f;
    uint8_t atomic = 1;
    uint8_t allowSelf = 0;
};

// A leaf whose motion id stands at position p of motionIds plays motion indexOffset + p.
struct StateMotionListBlob {
    OffsetArray<uint32_t> motionIds;
    uint32_t indexOffset = 0;
};

struct MachineStateBlob {
    OffsetArray<OffsetPointer<StateTransitionBlob>> transitions;
    // One count for both per-motion-set arrays.
    uint32_t motionSetEntryCount = 0;
    OffsetPointer<int32_t> blendGraphIndices;
    OffsetPointer<StateMotionListBlob> motionLists;
    OffsetArray<OffsetPointer<BlendGraphBlob>> blendGraphs;
    uint32_t firstId = 0;
    uint32_t secondId = 0;
    uint32_t thirdId = 0;
    float speed = 1.0f;
    float cycleOffset = 0.0f;
    uint8_t stateFlagA = 1;
    uint8_t stateFlagB = 0;
    uint8_t mirror = 0;
};

struct StateMachineBlob {
    OffsetArray<OffsetPointer<MachineStateBlob>> states;
    OffsetArray<OffsetPointer<StateTransitionBlob>> anyStateTransitions;
    uint32_t defaultState = 0;
    uint32_t motionSetCount = 0;
};

// ---- root, layers and parameters ----

struct ValueWeightEntry {
    uint32_t valueId = 0;
    float weight = 0.0f;
};

struct ValueWeightMaskBlob {
    OffsetArray<ValueWeightEntry> entries;
};

// The parts of a humanoid pose a layer affects: bits 0-31, then bits 32-63.
struct BodyMaskWords {
    uint32_t word0 = 0;
    uint32_t word1 = 0;
};

struct ControllerLayerBlob {
    uint32_t stateMachineIndex = 0;
    uint32_t motionSetIndex = 0;
    BodyMaskWords bodyMask;
    OffsetPointer<ValueWeightMaskBlob> valueMask;
    uint32_t layerBinding = 0;
    int32_t blendingMode = 0;
    float defaultWeight = 0.0f;
    uint8_t ikPass = 1;
    uint8_t affectsTiming = 0;
};

struct ControllerBlob {
    OffsetArray<OffsetPointer<ControllerLayerBlob>> layers;
    OffsetArray<OffsetPointer<StateMachineBlob>> stateMachines;
    OffsetPointer<ValueDescriptorList> valueLayout;
    OffsetPointer<AnimationValueSet> defaultValues;
};

// ---- creation and queries ----

// A zero-filled record of each kind with its defaults set; null when the allocator fails.
ControllerBlob* createControllerBlob(AnimationAllocator& allocator);

// The state's per-motion-set arrays, sized together to n default entries (graph index -1, empty motion
// list); false (both empty) when they cannot be had.
bool resizeStateMotionSets(MachineStateBlob& state, uint32_t n, AnimationAllocator& allocator);

// The slot of the layout with the id, or null (a null layout too).
const FourWordRecord* findValueSlot(const ValueDescriptorList* layout, uint32_t id);

// Null when every count, index and link of the tree is consistent: layers name existing state machines and
// motion sets, default and destination states exist, a state's per-motion-set arrays are as long as its
// machine's motion set count and its graph indices name its graphs, children stand after their parents
// inside their graph, blend data is sized for the node's children, neighbour indices name children,
// parameter slots index existing values and every motion index lies below motionCount. Else the text of the
// first damage found.
const char* findControllerBlobDamage(const ControllerBlob& blob, uint32_t motionCount);

// ---- transfers ----

// The root's fields (inside the node its caller opened); records below it are created from the allocator
// where a slot is empty, in the reading and the writing kinds alike.
void transferControllerBlob(TypeTreeBuilder& builder, ControllerBlob& blob, AnimationAllocator& allocator);
void transferControllerBlob(StreamReader& reader, ControllerBlob& blob, AnimationAllocator& allocator);
void transferControllerBlob(SwappedStreamReader& reader, ControllerBlob& blob, AnimationAllocator& allocator);
void transferControllerBlob(StreamWriter& writer, ControllerBlob& blob, AnimationAllocator& allocator);
void transferControllerBlob(ConvertingReader& reader, ControllerBlob& blob, AnimationAllocator& allocator);

inline constexpr char kControllerBlobTypeName[] = "ControllerConstant";
// The stored type name of a state, a transition's stored firstId name, and the older name of a state's
// secondId: its former layout stored it under the name a transition's firstId has.
inline constexpr char kMachineStateTypeName[] = "State";
inline constexpr char kTransitionFirstIdFieldName[] = "firstId";
inline constexpr const char* kMachineStateSecondIdOldName = kTransitionFirstIdFieldName;

// Hands the older field names of the stored records to the converting reader (once, at class registration).
void registerControllerRecordRenames();

} // namespace vireo
