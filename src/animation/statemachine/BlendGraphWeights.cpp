/*
 * Turns the parameter values of one blend graph into weighted leaves and a blended length.
 * evaluateBlendGraph gives node 0 the weight 1 and walks the nodes in index order: an inner node
 * computes its child weights and multiplies them by its own weight, while a leaf with positive
 * weight is appended to the list. The scratch is shared by the whole walk and its child arrays are
 * overwritten at each inner node, so one scratch serves one evaluation at a time. A weight routine
 * that lacks its blend data leaves its output as it was, so the caller presets a fallback there
 * first. maxActiveLeaves relies on the linear kind weighing at most two adjacent children, so it
 * must change together with that formula.
 */
#include "animation/statemachine/BlendGraphWeights.h"

#include "animation/animator/ClipSetRecords.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "core/containers/DynamicArray.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo {

namespace {

// Squared lengths up to this are the origin.
constexpr float kBlendOriginEpsilon = 1e-12f;
// A determinant or denominator this small spans no plane.
constexpr float kBlendDegenerateEpsilon = 1e-12f;
// Below every dot product of the input with a unit direction.
constexpr float kDirectionalScanFloor = -std::numeric_limits<float>::max();

bool blendAtOrigin(float x, float y) {
    // Compares squared lengths, so the limit corresponds to a length of about 1e-6. Vectors that
    // pass are treated as having no direction, which keeps later code from dividing by their
    // length.
    return x * x + y * y <= kBlendOriginEpsilon;
}

bool blendAtOrigin(Vector2Words v) {
    return blendAtOrigin(v.x, v.y);
}

float blendLength(Vector2Words v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

void blendFill(float* out, uint32_t n, float value) {
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = value;
    }
}

// Divides by the sum; every child 1/n when the sum is not positive.
void blendNormalise(float* out, uint32_t n) {
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        sum += out[i];
    }
    // The negated test also sends a NaN sum to the even split. Callers return early for zero
    // children, so n is at least 1 here.
    if (!(sum > 0.0f)) {
        blendFill(out, n, 1.0f / static_cast<float>(n));
        return;
    }
    const float inverse = 1.0f / sum;
    for (uint32_t i = 0; i < n; ++i) {
        out[i] *= inverse;
    }
}

// The children child j is tested against: its neighbour list when the node has lists, else every other.
template <typename Visit> void blendVisitNeighbours(const PlanarBlendData& data, uint32_t j, Visit&& visit) {
    // The visitor returns false to end the scan early. Lists count only when there is exactly one
    // per child; entries that are out of range or name j itself are skipped, so the visitor can
    // index the child and pair arrays with k directly.
    const uint32_t n = data.childPositions.count;
    if (data.neighbourLists.count == n && data.neighbourLists.data.isSet()) {
        const IndexListBlob& list = data.neighbourLists[j];
        for (uint32_t i = 0; i < list.indices.count; ++i) {
            const uint32_t k = list.indices[i];
            if (k < n && k != j && !visit(k)) {
                return;
            }
        }
        return;
    }
    for (uint32_t k = 0; k < n; ++k) {
        if (k != j && !visit(k)) {
            return;
        }
    }
}

// ---- one dimension ----

// Whether the thresholds never fall: then the per-child formula gives at most two adjacent weights.
bool linearThresholdsAscend(const float* thresholds, uint32_t count) {
    for (uint32_t i = 1; i < count; ++i) {
        if (thresholds[i] < thresholds[i - 1]) {
            return false;
        }
    }
    return true;
}

// Thresholds out of order: the first pair of neighbours whose span holds x shares the weight, else the
// child nearest x takes it all, so no more than two children ever weigh.
void linearUnorderedWeights(const float* thresholds, uint32_t count, float* out, float x) {
    // Takes x after linearBlendWeights has clamped it. With thresholds 0, 4, 1, 5 and x = 3 the
    // first pair holds x: child 1 gets 3/4 and child 0 gets 1/4. The pair 4, 1 holds 3 as well but
    // is not reached.
    blendFill(out, count, 0.0f);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const float low = std::min(thresholds[i], thresholds[i + 1]);
        const float high = std::max(thresholds[i], thresholds[i + 1]);
        if (x < low || x > high) {
            continue;
        }
        // Both children stand on the same threshold, so the division below would be by zero; the
        // first of them takes everything.
        if (high == low) {
            out[i] = 1.0f;
            return;
        }
        // The same quotient serves a falling pair, because numerator and denominator then change
        // sign together.
        out[i + 1] = (x - thresholds[i]) / (thresholds[i + 1] - thresholds[i]);
        out[i] = 1.0f - out[i + 1];
        return;
    }
    uint32_t nearest = 0;
    for (uint32_t i = 1; i < count; ++i) {
        if (std::fabs(thresholds[i] - x) < std::fabs(thresholds[nearest] - x)) {
            nearest = i;
        }
    }
    out[nearest] = 1.0f;
}

// ---- freeform directional ----

float directionalInfluence(const PlanarBlendData& data, const Vector2Words* work, uint32_t i, uint32_t j,
                           bool inputAtOrigin) {
    // Returns how much of child i survives against child j: 1 minus the projection of the input's
    // (angle, scaled magnitude difference) onto the pair's vector, divided by that vector's
    // squared length. At child i's own position both terms are 0 and the result is 1. Pair data is
    // indexed with the weighed child first, i + j * n, so swapping the arguments reads another
    // pair. It reads work[j] too, so directionalWork must have filled every entry beforehand.
    const uint32_t n = data.childPositions.count;
    const Vector2Words v = data.pairVectors[i + j * n];
    const float h = data.pairScales[i + j * n] * work[i].y;
    float a = work[i].x;
    float o;
    // A child at the origin has no angle of its own, so the angle between the input and the other
    // child of the pair stands in for the pair's angle.
    if (blendAtOrigin(data.childPositions[i])) {
        o = work[j].x;
    } else if (blendAtOrigin(data.childPositions[j])) {
        o = work[i].x;
    } else {
        o = v.x;
        // With the input at the origin its angle means nothing, and using v.x for both factors
        // leaves the magnitude difference to decide between children. When v.x is 0 the two
        // children share a direction, and the angle drops out entirely.
        if (v.x == 0.0f || inputAtOrigin) {
            a = v.x;
        }
    }
    const float denominator = o * o + v.y * v.y;
    if (denominator <= kBlendDegenerateEpsilon) {
        // Coincident pair data tells nothing about this pair.
        return 1.0f;
    }
    return 1.0f - (v.y * h + o * a) / denominator;
}

void directionalWork(const PlanarBlendData& data, Vector2Words* work, float x, float y) {
    const Vector2Words p{x, y};
    const float m = blendLength(p);
    const bool inputAtOrigin = blendAtOrigin(p);
    for (uint32_t i = 0; i < data.childPositions.count; ++i) {
        const Vector2Words c = data.childPositions[i];
        float angle = 0.0f;
        if (!inputAtOrigin && !blendAtOrigin(c)) {
            angle = angleBetweenVectors2(c, p);
            // angleBetweenVectors2 gives no sign, so the cross product supplies it: positive when
            // the input lies counter-clockwise of the child. The influence multiplies this angle
            // by the pair's angle, so without the sign an input turned away from the neighbour
            // would count as turned towards it.
            if (c.x * p.y - p.x * c.y < 0.0f) {
                angle = -angle;
            }
        }
        work[i] = Vector2Words{angle, m - data.childMagnitudes[i]};
    }
}

// ---- freeform cartesian ----

float cartesianInfluence(const PlanarBlendData& data, const Vector2Words* work, uint32_t j, uint32_t k) {
    // Projects the input's offset from child j onto the vector of pair (j, k). With offset (1, 0),
    // pair vector (2, 0) and scale 0.25 the influence is 1 - 2 * 0.25 = 0.5; an offset pointing
    // away from the pair vector gives more than 1, which the caller's minimum ignores.
    const uint32_t n = data.childPositions.count;
    const Vector2Words v = data.pairVectors[j + k * n];
    return 1.0f - (work[j].x * v.x + work[j].y * v.y) * data.pairScales[j + k * n];
}

// ---- graphs ----

bool planarDataComplete(const PlanarBlendData& data, uint32_t children) {
    // The product is taken in 64 bits because 65536 children squared would wrap to 0 in 32 bits
    // and match empty pair tables.
    const uint64_t pairs = static_cast<uint64_t>(children) * children;
    return data.childPositions.count == children && data.childMagnitudes.count == children &&
           data.pairVectors.count == pairs && data.pairScales.count == pairs;
}

// The index is 64 bits wide so that firstBinding plus the leaf ordinal cannot wrap back into the
// valid range. A leaf of length 0 is still listed with its weight; it just adds nothing to the
// blended length.
float graphLeafLength(const ClipSetEntry* bindings, uint32_t bindingCount, uint64_t index) {
    if (bindings == nullptr || index >= bindingCount || bindings[index].constant == nullptr) {
        return 0.0f;
    }
    const ClipRuntimeConstant& clip = *bindings[index].constant;
    return clip.stopTime - clip.startTime;
}

void graphAppendLeaf(const BlendNodeBlob& node, float weight, float length, BlendLeafList& leaves,
                     uint32_t& out) {
    // A full list drops the leaf together with its share of the blended length.
    if (out >= leaves.capacity) {
        return;
    }
    // The sign of the duration scale only selects reverse play; the length is added as a
    // magnitude. A scale of -2 on a clip of length 1.5 with weight 0.5 sets reverse and adds 3 *
    // 0.5 = 1.5.
    const float scaled = node.durationScale * length;
    BlendLeaf& leaf = leaves.leaves[out++];
    leaf.weight = weight;
    leaf.motionId = static_cast<int32_t>(node.motionId);
    leaf.reverse = scaled < 0.0f ? 1 : 0;
    leaf.mirror = node.mirror;
    leaf.cycleOffset = node.cycleOffset;
    leaves.blendedLength += std::fabs(scaled) * weight;
}

// The child weights of an inner node from its parameters; false (weights untouched) when one is missing.
bool graphChildWeights(const BlendNodeBlob& node, const BlendGraphInput& input, BlendGraphScratch& scratch) {
    float x = 0.0f;
    float y = 0.0f;
    if (!readFloatParameter(input.layout, input.values, node.parameterId, x)) {
        return false;
    }
    // The linear kind has no second parameter, so a missing one does not make the node fail.
    if (node.blendKind != kBlendLinear &&
        !readFloatParameter(input.layout, input.values, node.parameterYId, y)) {
        return false;
    }
    computeChildWeights(node, scratch, scratch.childWeights, x, y);
    return true;
}

void graphHandDown(const BlendNodeBlob& node, const BlendGraphInput& input, BlendGraphScratch& scratch,
                   uint32_t nodeCount, float weight) {
    const uint32_t children = node.childIndices.count;
    // childWeights, closest and work hold nodeCapacity entries each, so this check covers every
    // per-child write below. The caller has already excluded nodes without children, which makes
    // the write to entry 0 valid.
    if (children > scratch.nodeCapacity) {
        return;
    }
    // Without its parameters or its blend data a node cannot choose: its first child takes the whole weight.
    blendFill(scratch.childWeights, children, 0.0f);
    scratch.childWeights[0] = 1.0f;
    // The result can be ignored: on failure, or when the blend data is absent or incomplete, the
    // preset weights 1, 0, 0... are still in place.
    graphChildWeights(node, input, scratch);
    for (uint32_t c = 0; c < children; ++c) {
        const uint32_t child = node.childIndices[c];
        if (child < nodeCount) {
            // Assigns instead of adding, so a node is taken to have one parent. The child must
            // have a higher index than this node, since the walk in evaluateBlendGraph does not
            // come back to lower ones.
            scratch.nodeWeights[child] = scratch.childWeights[c] * weight;
        }
    }
}

// For the linear kind the bound is the largest sum of two adjacent children, for the other kinds
// the sum of all. Child bounds 2, 1, 3 give max(2, 2 + 1, 1 + 3) = 4 when linear and 6 otherwise.
// The bounds of the children must already be computed.
uint32_t nodeLeafBound(const BlendNodeBlob& node, const uint32_t* bounds, uint32_t nodeCount) {
    if (node.motionId != kBlobNoIdentifier) {
        return 1;
    }
    const uint32_t children = node.childIndices.count;
    uint32_t best = 0;
    uint32_t previous = 0;
    uint32_t sum = 0;
    for (uint32_t c = 0; c < children; ++c) {
        const uint32_t child = node.childIndices[c];
        const uint32_t bound = child < nodeCount ? bounds[child] : 0;
        if (node.blendKind == kBlendLinear) {
            best = std::max(best, previous + bound);
            previous = bound;
        } else {
            sum += bound;
        }
    }
    return node.blendKind == kBlendLinear ? best : sum;
}

} // namespace

BlendGraphInput* BlendGraphInput::create(AnimationAllocator& allocator) {
    return allocateEvaluationRecords<BlendGraphInput>(allocator, 1);
}

BlendGraphScratch* BlendGraphScratch::create(uint32_t nodeCapacity, AnimationAllocator& allocator) {
    BlendGraphScratch* scratch = allocateEvaluationRecords<BlendGraphScratch>(allocator, 1);
    if (scratch == nullptr) {
        return nullptr;
    }
    scratch->nodeWeights = allocateEvaluationRecords<float>(allocator, nodeCapacity);
    scratch->childWeights = allocateEvaluationRecords<float>(allocator, nodeCapacity);
    scratch->closest = allocateEvaluationRecords<int32_t>(allocator, nodeCapacity);
    scratch->work = allocateEvaluationRecords<Vector2Words>(allocator, nodeCapacity);
    // This one number bounds both uses of the arrays: by node in evaluateBlendGraph and by child
    // in graphHandDown.
    scratch->nodeCapacity = nodeCapacity;
    return scratch;
}

void BlendGraphScratch::destroy(BlendGraphScratch* scratch, AnimationAllocator& allocator) {
    if (scratch == nullptr) {
        return;
    }
    releaseIfPresent(scratch->nodeWeights, allocator);
    releaseIfPresent(scratch->childWeights, allocator);
    releaseIfPresent(scratch->closest, allocator);
    releaseIfPresent(scratch->work, allocator);
    allocator.deallocate(scratch);
}

BlendLeafList* BlendLeafList::create(uint32_t capacity, AnimationAllocator& allocator) {
    BlendLeafList* list = allocateEvaluationRecords<BlendLeafList>(allocator, 1);
    if (list == nullptr) {
        return nullptr;
    }
    list->leaves = allocateEvaluationRecords<BlendLeaf>(allocator, capacity);
    // Without a leaf array the capacity becomes 0, so the reset loop and graphAppendLeaf never
    // touch the null pointer.
    list->capacity = list->leaves != nullptr ? capacity : 0;
    return list;
}

bool readFloatParameter(const AnimationValueLayout* layout, const AnimationValueSet* values, uint32_t id,
                        float& out) {
    const int32_t slot = findValueIndex(layout, id);
    if (slot < 0 || values == nullptr) {
        return false;
    }
    const FourWordRecord& record = layout->descriptors[static_cast<uint32_t>(slot)];
    // The descriptor's index counts within the array of its own kind, so it is checked against
    // that array's size and not against the number of descriptors. Every failing path leaves out
    // unchanged.
    const uint32_t index = record.words[kValueSlotIndexWord];
    switch (record.words[kValueSlotKindWord]) {
    case kValueKindFloat:
        if (index >= values->floats.count) {
            return false;
        }
        out = values->floats[index];
        return true;
    case kValueKindInt:
        if (index >= values->ints.count) {
            return false;
        }
        out = static_cast<float>(values->ints[index]);
        return true;
    default:
        return false;
    }
}

void evaluateBlendGraph(const BlendGraphBlob& graph, const BlendGraphInput& input, BlendLeafList& leaves,
                        BlendGraphScratch& scratch, const ClipSetEntry* bindings, uint32_t bindingCount,
                        uint32_t firstBinding) {
    // Clears the whole capacity, not just what was used, so that no leaf of an earlier evaluation
    // looks current.
    for (uint32_t i = 0; i < leaves.capacity; ++i) {
        leaves.leaves[i].motionId = -1;
    }
    leaves.blendedLength = 0.0f;
    const uint32_t nodeCount = std::min(graph.nodes.count, scratch.nodeCapacity);
    if (nodeCount == 0 || !graph.nodes.data.isSet()) {
        leaves.blendedLength = 1.0f;
        return;
    }
    blendFill(scratch.nodeWeights, nodeCount, 0.0f);
    scratch.nodeWeights[0] = 1.0f;
    uint64_t leafOrdinal = 0;
    uint32_t out = 0;
    for (uint32_t n = 0; n < nodeCount; ++n) {
        const BlendNodeBlob* node = graph.nodes[n].get();
        if (node == nullptr) {
            continue;
        }
        const float weight = scratch.nodeWeights[n];
        if (node->motionId != kBlobNoIdentifier) {
            if (weight > 0.0f) {
                graphAppendLeaf(*node, weight,
                                graphLeafLength(bindings, bindingCount, firstBinding + leafOrdinal), leaves,
                                out);
            }
            // Counts leaves of weight 0 too: the ordinal selects the clip binding and must not
            // depend on which leaves play this time.
            ++leafOrdinal;
        } else if (node->childIndices.count != 0) {
            graphHandDown(*node, input, scratch, nodeCount, weight);
        }
    }
    // Tests the number of leaves, not the length: listed leaves whose lengths are all 0 keep a
    // blended length of 0.
    if (out == 0) {
        leaves.blendedLength = 1.0f;
    }
}

void computeChildWeights(const BlendNodeBlob& node, BlendGraphScratch& scratch, float* out, float x,
                         float y) {
    // Leaves out untouched when the data is missing, its sizes disagree with the child count, or
    // the kind is unknown. graphHandDown depends on this for its fallback. The scratch's work
    // array must hold one entry per child.
    const uint32_t children = node.childIndices.count;
    if (node.blendKind == kBlendLinear) {
        const LinearBlendData* linear = node.linearData.get();
        if (linear != nullptr && linear->thresholds.count == children) {
            linearBlendWeights(*linear, out, x);
        }
        return;
    }
    const PlanarBlendData* planar = node.planarData.get();
    if (planar == nullptr || !planarDataComplete(*planar, children)) {
        return;
    }
    switch (node.blendKind) {
    case kBlendSimpleDirectional:
        simpleDirectionalWeights(*planar, out, x, y);
        break;
    case kBlendFreeformDirectional:
        freeformDirectionalWeights(*planar, out, scratch.closest, scratch.work, x, y, false);
        break;
    case kBlendFreeformCartesian:
        freeformCartesianWeights(*planar, out, scratch.closest, scratch.work, x, y, false);
        break;
    default:
        break;
    }
}

// Computes one child's share from its own threshold and one neighbour's. With thresholds 0, 1, 2
// and x = 0.25, child 0 gets (0.25 - 1) / (0 - 1) = 0.75, child 1 gets 0.25 and child 2 gets 0.
// Thresholds must ascend and x must be clamped to their range.
float linearChildWeight(const float* thresholds, uint32_t count, uint32_t child, float x) {
    const float own = thresholds[child];
    if (own <= x) {
        if (child + 1 >= count) {
            return 1.0f;
        }
        const float next = thresholds[child + 1];
        if (x > next) {
            return 0.0f;
        }
        // A next child at the same threshold takes the input that lies on both.
        return next == own ? 0.0f : (x - next) / (own - next);
    }
    if (child == 0) {
        return 1.0f;
    }
    // Here own is above x, so once x is not below previous the two thresholds differ and the
    // divisor is positive.
    const float previous = thresholds[child - 1];
    return x < previous ? 0.0f : (x - previous) / (own - previous);
}

void linearBlendWeights(const LinearBlendData& data, float* out, float x) {
    const uint32_t count = data.thresholds.count;
    if (count == 0) {
        return;
    }
    const float* thresholds = data.thresholds.begin();
    // With ascending thresholds an input beyond either end lands on the end threshold, and that
    // child takes the full weight.
    x = std::min(std::max(x, thresholds[0]), thresholds[count - 1]);
    if (!linearThresholdsAscend(thresholds, count)) {
        linearUnorderedWeights(thresholds, count, out, x);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = linearChildWeight(thresholds, count, i, x);
    }
}

void simpleDirectionalWeights(const PlanarBlendData& data, float* out, float x, float y) {
    const uint32_t count = data.childPositions.count;
    blendFill(out, count, 0.0f);
    if (count <= 1) {
        if (count == 1) {
            out[0] = 1.0f;
        }
        return;
    }
    // An input without direction has no sides to choose from: the child at the origin plays alone,
    // or all share evenly when there is none.
    if (blendAtOrigin(x, y)) {
        for (uint32_t i = 0; i < count; ++i) {
            if (blendAtOrigin(data.childPositions[i])) {
                out[i] = 1.0f;
                return;
            }
        }
        blendFill(out, count, 1.0f / static_cast<float>(count));
        return;
    }
    int32_t centre = -1;
    int32_t sides[2] = {-1, -1};
    float best[2] = {kDirectionalScanFloor, kDirectionalScanFloor};
    for (uint32_t i = 0; i < count; ++i) {
        const Vector2Words c = data.childPositions[i];
        if (blendAtOrigin(c)) {
            if (centre != -1) {
                return;
            }
            centre = static_cast<int32_t>(i);
            continue;
        }
        const float length = blendLength(c);
        const float nx = c.x / length;
        const float ny = c.y / length;
        // The input's length is the same for every child, so the largest dot product with a unit
        // direction marks the smallest angle. The cross product sorts children to either side of
        // the input, and a child exactly in line with it falls on side 1.
        const float d = x * nx + y * ny;
        const int side = y * nx - x * ny > 0.0f ? 0 : 1;
        if (d > best[side]) {
            best[side] = d;
            sides[side] = static_cast<int32_t>(i);
        }
    }
    float remainder = 1.0f;
    if (sides[0] != -1 && sides[1] != -1) {
        const Vector2Words a = data.childPositions[static_cast<uint32_t>(sides[0])];
        const Vector2Words b = data.childPositions[static_cast<uint32_t>(sides[1])];
        const float determinant = a.x * b.y - b.x * a.y;
        // Opposite children span no plane: the input is left to the centre, as with one side empty.
        if (std::fabs(determinant) > kBlendDegenerateEpsilon) {
            // Solves input = alpha * a + beta * b by Cramer's rule. For a = (1, 0), b = (0, 1) and
            // input (0.5, 0.25) this gives alpha 0.5, beta 0.25 and a remainder of 0.25.
            const float alpha = (x * b.y - y * b.x) / determinant;
            const float beta = (y * a.x - x * a.y) / determinant;
            remainder = 1.0f - alpha - beta;
            // The input lies beyond the line through both children, so alpha + beta exceeds 1 and
            // rescaling brings the sum back to 1. Input (2, 2) in the example above gives 0.5
            // each.
            if (remainder < 0.0f) {
                out[sides[0]] = alpha / (alpha + beta);
                out[sides[1]] = beta / (alpha + beta);
                remainder = 0.0f;
            } else if (remainder <= 1.0f) {
                out[sides[0]] = alpha;
                out[sides[1]] = beta;
            } else {
                // Here alpha + beta is negative: the nearest children on the two sides are more
                // than half a turn apart around the input. Neither is used and the whole weight
                // goes on as remainder.
                remainder = 1.0f;
            }
        }
    }
    if (centre != -1) {
        out[centre] += remainder;
        return;
    }
    // Without a centre child the remainder is spread over all children, including the two already
    // weighted, so the sum stays 1.
    for (uint32_t i = 0; i < count; ++i) {
        out[i] += remainder / static_cast<float>(count);
    }
}

float angleBetweenVectors2(Vector2Words a, Vector2Words b) {
    const float lengths = blendLength(a) * blendLength(b);
    // Also catches a product that underflowed to 0 although both vectors have some length.
    if (!(lengths > 0.0f)) {
        return 0.0f;
    }
    // Rounding can push the cosine slightly past 1 or -1, where acos returns NaN.
    const float c = std::min(std::max((a.x * b.x + a.y * b.y) / lengths, -1.0f), 1.0f);
    return std::acos(c);
}

void freeformDirectionalWeights(const PlanarBlendData& data, float* out, int32_t* closest, Vector2Words* work,
                                float x, float y, bool closestMode) {
    const uint32_t count = data.childPositions.count;
    if (count == 0) {
        return;
    }
    directionalWork(data, work, x, y);
    const bool inputAtOrigin = blendAtOrigin(x, y);
    for (uint32_t j = 0; j < count; ++j) {
        // Starts from the angle alone, so a child at a right angle to the input cannot exceed 0.5
        // whatever its neighbours allow. In closest mode, closest[j] therefore stays -1 when the
        // angle limits the child more than any neighbour does.
        float w = 1.0f - std::fabs(work[j].x) * kFreeformAngularScale;
        if (closestMode) {
            closest[j] = -1;
            blendVisitNeighbours(data, j, [&](uint32_t k) {
                const float u = directionalInfluence(data, work, j, k, inputAtOrigin);
                // A neighbour that pushes the influence to 0 or below rules the child out, which
                // also discards any closest child found so far.
                if (u <= 0.0f) {
                    closest[j] = -1;
                    return false;
                }
                if (u < w) {
                    closest[j] = static_cast<int32_t>(k);
                }
                w = std::min(w, u);
                return true;
            });
            continue;
        }
        blendVisitNeighbours(data, j, [&](uint32_t k) {
            const float u = directionalInfluence(data, work, j, k, inputAtOrigin);
            if (u <= 0.0f) {
                w = 0.0f;
                return false;
            }
            w = std::min(w, u);
            return true;
        });
        out[j] = w;
    }
    if (!closestMode) {
        blendNormalise(out, count);
    }
}

void freeformCartesianWeights(const PlanarBlendData& data, float* out, int32_t* closest, Vector2Words* work,
                              float x, float y, bool closestMode) {
    const uint32_t count = data.childPositions.count;
    if (count == 0) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        work[i] = Vector2Words{x - data.childPositions[i].x, y - data.childPositions[i].y};
    }
    for (uint32_t j = 0; j < count; ++j) {
        float w = 1.0f;
        if (closestMode) {
            closest[j] = -1;
            // Closest mode scans every other child even when the node has neighbour lists, unlike
            // the weight pass below.
            for (uint32_t k = 0; k < count; ++k) {
                if (k == j) {
                    continue;
                }
                const float u = cartesianInfluence(data, work, j, k);
                if (u <= 0.0f) {
                    closest[j] = -1;
                    break;
                }
                if (u < w) {
                    closest[j] = static_cast<int32_t>(k);
                }
                w = std::min(w, u);
            }
            continue;
        }
        blendVisitNeighbours(data, j, [&](uint32_t k) {
            const float u = cartesianInfluence(data, work, j, k);
            if (u < 0.0f) {
                w = 0.0f;
                return false;
            }
            w = std::min(w, u);
            return true;
        });
        out[j] = w;
    }
    if (!closestMode) {
        blendNormalise(out, count);
    }
}

uint32_t maxActiveLeaves(const BlendGraphBlob& graph) {
    const uint32_t nodeCount = graph.nodes.count;
    if (nodeCount == 0 || !graph.nodes.data.isSet()) {
        return 0;
    }
    // Children stand after their parents, so a pass from the last node up sees every child first.
    DynamicArray<uint32_t> bounds(kMemLabelAnimation);
    // The zero fill gives a defined bound to a child index that breaks the parent-first order.
    bounds.resize(nodeCount, 0u);
    for (uint32_t n = nodeCount; n-- > 0;) {
        const BlendNodeBlob* node = graph.nodes[n].get();
        bounds[n] = node != nullptr ? nodeLeafBound(*node, bounds.data(), nodeCount) : 0;
    }
    return bounds[0];
}

uint32_t countMotionLeaves(const BlendGraphBlob& graph) {
    uint32_t count = 0;
    for (uint32_t n = 0; n < graph.nodes.count; ++n) {
        const BlendNodeBlob* node = graph.nodes[n].get();
        if (node != nullptr && node->motionId != kBlobNoIdentifier) {
            ++count;
        }
    }
    return count;
}

// The buffer must have room for countMotionLeaves entries. Both functions apply the same leaf
// test, and entry k matches the leaf ordinal k by which evaluateBlendGraph picks bindings.
void listMotionLeaves(const BlendGraphBlob& graph, uint32_t* out) {
    uint32_t count = 0;
    for (uint32_t n = 0; n < graph.nodes.count; ++n) {
        const BlendNodeBlob* node = graph.nodes[n].get();
        if (node != nullptr && node->motionId != kBlobNoIdentifier) {
            out[count++] = node->motionId;
        }
    }
}

void dampParameter(DampedParameter& parameter, float target, float deltaTime) {
    if (parameter.dampTime > 0.0f) {
        const float dt = std::fabs(deltaTime);
        // The fraction stays below 1, so the value cannot step past the target, and a time step of
        // 0 leaves it in place. From 0 towards 10 with a damp time of 0.1 and a step of 0.1 it
        // moves to 10 * 0.1 / 0.2 = 5.
        parameter.value += (target - parameter.value) * dt / (parameter.dampTime + dt);
        return;
    }
    parameter.value = target;
}

} // namespace vireo
