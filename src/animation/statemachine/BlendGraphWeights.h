#pragma once
// Blend graph weights: for one graph of a state and the controller's current parameter values, the weight
// of every node and the list of weighted leaves (motions) with the state's blended length. Inner nodes
// divide their weight among their children by one parameter (thresholds) or two (simple directional,
// freeform directional, freeform cartesian); a child stands after its parent, so one pass in node order
// hands every weight down. Also the leaf counts that size the leaf buffers, and the damped parameter
// update of scripts that set a parameter over time.
//
// Nothing here allocates per frame or reports: the scratch and leaf list are sized once per state machine.
// Weights never leave the buffers they were sized for: a leaf list takes at most its capacity, a node with
// more children than the scratch holds keeps its children unweighted, and degenerate geometry (two
// opposite children around the input, coincident pair data) gives finite weights.

#include "animation/binding/AnimationAllocator.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/evaluation/AnimationValues.h"

#include <cstdint>

namespace vireo {

struct ClipSetEntry;

// The angular scale of the freeform directional kind: a child directly opposite the input starts at 0.
inline constexpr float kFreeformAngularScale = 0.318309886f;

// The parameter values a graph reads: the controller's layout and values (set before each evaluation).
struct BlendGraphInput {
    const AnimationValueLayout* layout = nullptr;
    const AnimationValueSet* values = nullptr;

    static BlendGraphInput* create(AnimationAllocator& allocator);
};

struct BlendGraphScratch {
    float* nodeWeights = nullptr;
    // The child weights of the node being processed.
    float* childWeights = nullptr;
    int32_t* closest = nullptr;
    // Per child: (angle, magnitude difference) of the directional kind, the offset of the input from the
    // child of the cartesian kind.
    Vector2Words* work = nullptr;
    uint32_t nodeCapacity = 0;

    static BlendGraphScratch* create(uint32_t nodeCapacity, AnimationAllocator& allocator);
    static void destroy(BlendGraphScratch* scratch, AnimationAllocator& allocator);
};

// A leaf of this frame's graph: weight, the motion it plays (-1 marks an entry not filled this frame), the
// flags and the cycle offset it plays with.
struct BlendLeaf {
    float weight = 0.0f;
    int32_t motionId = -1;
    uint8_t reverse = 0;
    uint8_t mirror = 0;
    float cycleOffset = 0.0f;
};

// Its first field owns the leaves: released with releaseOwnedArrayRecord.
struct BlendLeafList {
    BlendLeaf* leaves = nullptr;
    uint32_t capacity = 0;
    float blendedLength = 0.0f;

    static BlendLeafList* create(uint32_t capacity, AnimationAllocator& allocator);
};

// Fills the leaves with non-zero weight in node order and the blended length (1 when nothing plays).
// Leaf k of the graph (counting every leaf node) takes its length from binding firstBinding + k of the
// bindings; a binding past bindingCount or without a clip gives length 0.
void evaluateBlendGraph(const BlendGraphBlob& graph, const BlendGraphInput& input, BlendLeafList& leaves,
                        BlendGraphScratch& scratch, const ClipSetEntry* bindings, uint32_t bindingCount,
                        uint32_t firstBinding);

// The node's child weights into out (one per child) at the parameter point (x, y).
void computeChildWeights(const BlendNodeBlob& node, BlendGraphScratch& scratch, float* out, float x, float y);

// Thresholds: at most two adjacent children weigh, summing to 1.
void linearBlendWeights(const LinearBlendData& data, float* out, float x);
float linearChildWeight(const float* thresholds, uint32_t count, uint32_t child, float x);
void simpleDirectionalWeights(const PlanarBlendData& data, float* out, float x, float y);
// With closestMode set, closest[i] receives the child that limits child i most (-1 when none) and the
// weights are left alone.
void freeformDirectionalWeights(const PlanarBlendData& data, float* out, int32_t* closest, Vector2Words* work,
                                float x, float y, bool closestMode);
void freeformCartesianWeights(const PlanarBlendData& data, float* out, int32_t* closest, Vector2Words* work,
                              float x, float y, bool closestMode);
// Radians in [0, pi]; 0 when either vector has no length.
float angleBetweenVectors2(Vector2Words a, Vector2Words b);

// The most leaves that can weigh at once, the number of leaf nodes and their motion ids in node order.
uint32_t maxActiveLeaves(const BlendGraphBlob& graph);
uint32_t countMotionLeaves(const BlendGraphBlob& graph);
void listMotionLeaves(const BlendGraphBlob& graph, uint32_t* out);

struct DampedParameter {
    float dampTime = 0.0f;
    float value = 0.0f;
};
// Moves the value towards the target by |dt| / (dampTime + |dt|), or onto it without a damp time.
void dampParameter(DampedParameter& parameter, float target, float deltaTime);

// The float value of the parameter (an int one converted); false when the layout lacks it, it is of
// another kind or its index lies outside the values.
bool readFloatParameter(const AnimationValueLayout* layout, const AnimationValueSet* values, uint32_t id,
                        float& out);

} // namespace vireo
