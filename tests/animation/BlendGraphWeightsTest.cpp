// Covers blend graph weights: one-parameter thresholds (inside, below and above the range, equal
// thresholds, thresholds out of order never weighing more than two adjacent children), the simple
// directional kind (the centre child, the spread remainder, two centre children, two opposite children
// around the input), the freeform cartesian kind against the test's own gradient-band weights, the freeform
// directional kind against the angle between neighbouring children, whole graphs (nested nodes, clip
// lengths, reverse leaves, a missing parameter, no nodes, the one-leaf graph of a one-clip controller), the
// leaf counts that size the leaf buffers, and the damped parameter.

#include "animation/statemachine/BlendGraphWeights.h"
#include "animation/statemachine/RuntimeControllerPieces.h"
#include "support/ControllerTestRecords.h"
#include "support/CountingAnimationAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kBlendTestX = 0xA1;
constexpr uint32_t kBlendTestY = 0xA2;
constexpr double kBlendTestPi = 3.14159265358979323846;

std::vector<float> blendTestLinear(const std::vector<float>& thresholds, float x) {
    ControllerTestRecords records;
    LinearBlendData data;
    records.fill(data.thresholds, thresholds);
    std::vector<float> weights(thresholds.size(), -1.0f);
    linearBlendWeights(data, weights.data(), x);
    return weights;
}

// Piecewise-linear weights over ascending thresholds: the last segment starting at or below x shares it.
std::vector<float> blendTestExpectedLinear(const std::vector<float>& t, float x) {
    std::vector<float> w(t.size(), 0.0f);
    x = std::fmin(std::fmax(x, t.front()), t.back());
    if (t.size() == 1) {
        w[0] = 1.0f;
        return w;
    }
    size_t i = 0;
    for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (t[k] <= x) {
            i = k;
        }
    }
    const double span = t[i + 1] - t[i];
    w[i] = span > 0.0 ? static_cast<float>((t[i + 1] - x) / span) : 0.0f;
    w[i + 1] = 1.0f - w[i];
    return w;
}

struct LinearCase {
    std::vector<float> thresholds;
    float x;
};

TEST(BlendGraphWeightsTest, OneParameterWeightsShareTheInputBetweenTheTwoThresholdsAroundIt) {
    const LinearCase cases[] = {
        {{0.0f, 1.0f, 2.0f}, 1.5f},         {{0.0f, 1.0f, 2.0f}, -3.0f},
        {{0.0f, 1.0f, 2.0f}, 5.0f},         {{0.0f, 1.0f, 2.0f}, 1.0f},
        {{-1.0f, 0.5f, 4.0f, 8.0f}, 2.25f}, {{-1.0f, 0.0f, 0.0f, 1.0f}, 0.0f},
        {{-1.0f, 0.0f, 0.0f, 1.0f}, -0.5f}, {{3.0f}, -2.0f},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(c.x);
        const std::vector<float> weights = blendTestLinear(c.thresholds, c.x);
        const std::vector<float> expected = blendTestExpectedLinear(c.thresholds, c.x);
        for (size_t i = 0; i < weights.size(); ++i) {
            EXPECT_NEAR(weights[i], expected[i], 1e-6f) << "child " << i;
        }
    }
}

TEST(BlendGraphWeightsTest, ThresholdsOutOfOrderNeverWeighMoreThanTwoAdjacentChildren) {
    const std::vector<float> thresholds = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    for (float x = -0.5f; x <= 1.5f; x += 0.125f) {
        SCOPED_TRACE(x);
        const std::vector<float> weights = blendTestLinear(thresholds, x);
        float sum = 0.0f;
        int first = -1;
        int last = -1;
        for (int i = 0; i < 6; ++i) {
            EXPECT_GE(weights[i], 0.0f);
            sum += weights[i];
            if (weights[i] > 0.0f) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        EXPECT_NEAR(sum, 1.0f, 1e-6f);
        EXPECT_LE(last - first, 1);
    }
    // The graph's leaf list, sized from the leaf count as the controller sizes it, takes every leaf.
    ControllerTestRecords records;
    records.parameters({{kBlendTestX, kValueKindFloat}});
    records.floatValue(kBlendTestX) = 0.5f;
    BlendGraphBlob* graph =
        records.graph({records.linear(kBlendTestX, {1, 2, 3, 4, 5, 6}, thresholds), records.leaf(1),
                       records.leaf(2), records.leaf(3), records.leaf(4), records.leaf(5), records.leaf(6)});
    EXPECT_EQ(maxActiveLeaves(*graph), 2u);
    CountingAnimationAllocator allocator;
    BlendLeafList* leaves = BlendLeafList::create(2 * maxActiveLeaves(*graph), allocator);
    BlendGraphScratch* scratch = BlendGraphScratch::create(graph->nodes.count, allocator);
    const BlendGraphInput input{records.layout, records.values};
    evaluateBlendGraph(*graph, input, *leaves, *scratch, nullptr, 0, 0);
    uint32_t weighing = 0;
    for (uint32_t i = 0; i < leaves->capacity; ++i) {
        weighing += leaves->leaves[i].motionId != -1 ? 1 : 0;
    }
    EXPECT_EQ(weighing, 2u);
    releaseOwnedArrayRecord(leaves, allocator);
    BlendGraphScratch::destroy(scratch, allocator);
    EXPECT_EQ(allocator.liveBlocks(), 0u);
}

struct DirectionalCase {
    const char* name;
    std::vector<Vector2Words> positions;
    Vector2Words input;
    std::vector<float> expected;
};

TEST(BlendGraphWeightsTest, SimpleDirectionalWeightsBlendTheTwoChildrenAroundTheInput) {
    const std::vector<Vector2Words> cross = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const std::vector<Vector2Words> ring = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const DirectionalCase cases[] = {
        {"between two children", cross, {0.5f, 0.5f}, {0.0f, 0.5f, 0.5f, 0.0f, 0.0f}},
        {"towards one child", cross, {0.25f, 0.0f}, {0.75f, 0.25f, 0.0f, 0.0f, 0.0f}},
        {"at the centre", cross, {0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
        // Without a centre child the remainder 1 - 0.25 - 0.25 is spread over the four children.
        {"remainder spread", ring, {0.25f, 0.25f}, {0.375f, 0.375f, 0.125f, 0.125f}},
        {"origin without centre", ring, {0.0f, 0.0f}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"past the children", ring, {2.0f, 2.0f}, {0.5f, 0.5f, 0.0f, 0.0f}},
        {"two centre children", {{0, 0}, {1, 0}, {0, 0}}, {0.5f, 0.5f}, {0.0f, 0.0f, 0.0f}},
        // Two opposite children span no plane: all goes to the centre, as with one side empty.
        {"opposite children", {{0, 0}, {1, 0}, {-1, 0}}, {0.3f, 0.5f}, {1.0f, 0.0f, 0.0f}},
        {"opposite without centre", {{1, 0}, {-1, 0}}, {0.3f, 0.5f}, {0.5f, 0.5f}},
    };
    for (const DirectionalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerTestRecords records;
        PlanarBlendData data;
        records.fill(data.childPositions, c.positions);
        std::vector<float> weights(c.positions.size(), -1.0f);
        simpleDirectionalWeights(data, weights.data(), c.input.x, c.input.y);
        for (size_t i = 0; i < weights.size(); ++i) {
            EXPECT_TRUE(std::isfinite(weights[i]));
            EXPECT_NEAR(weights[i], c.expected[i], 1e-6f) << "child " << i;
        }
    }
}

// Gradient-band weights in double: each child's smallest 1 - (P - Cj).(Ck - Cj) / |Ck - Cj|^2 over the
// others, none below 0, normalised.
std::vector<double> blendTestGradientBand(const std::vector<Vector2Words>& c, Vector2Words p) {
    std::vector<double> w(c.size(), 1.0);
    double sum = 0.0;
    for (size_t j = 0; j < c.size(); ++j) {
        for (size_t k = 0; k < c.size(); ++k) {
            if (k == j) {
                continue;
            }
            const double ex = c[k].x - c[j].x;
            const double ey = c[k].y - c[j].y;
            const double h = 1.0 - ((p.x - c[j].x) * ex + (p.y - c[j].y) * ey) / (ex * ex + ey * ey);
            w[j] = std::fmin(w[j], std::fmax(h, 0.0));
        }
        sum += w[j];
    }
    for (double& v : w) {
        v /= sum;
    }
    return w;
}

TEST(BlendGraphWeightsTest, FreeformCartesianWeightsMatchGradientBandsBetweenTheChildren) {
    const std::vector<Vector2Words> positions = {{0, 0}, {1, 0}, {0, 1}, {-1, 0.5f}, {0.5f, -1}};
    const uint32_t n = static_cast<uint32_t>(positions.size());
    std::vector<Vector2Words> pairs(n * n);
    std::vector<float> scales(n * n, 0.0f);
    for (uint32_t j = 0; j < n; ++j) {
        for (uint32_t k = 0; k < n; ++k) {
            const Vector2Words e{positions[k].x - positions[j].x, positions[k].y - positions[j].y};
            pairs[j + k * n] = e;
            scales[j + k * n] = j == k ? 0.0f : 1.0f / (e.x * e.x + e.y * e.y);
        }
    }
    ControllerTestRecords records;
    PlanarBlendData data;
    records.fill(data.childPositions, positions);
    records.fill(data.childMagnitudes, std::vector<float>(n, 0.0f));
    records.fill(data.pairVectors, pairs);
    records.fill(data.pairScales, scales);
    std::vector<Vector2Words> work(n);
    std::vector<int32_t> closest(n);
    for (const Vector2Words p : std::vector<Vector2Words>{
             {0.2f, 0.3f}, {-0.6f, 0.1f}, {0.9f, -0.4f}, {0.0f, 1.0f}, {2.0f, 2.0f}, {-0.3f, -0.3f}}) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        std::vector<float> weights(n);
        freeformCartesianWeights(data, weights.data(), closest.data(), work.data(), p.x, p.y, false);
        const std::vector<double> expected = blendTestGradientBand(positions, p);
        for (uint32_t i = 0; i < n; ++i) {
            EXPECT_NEAR(weights[i], expected[i], 1e-5) << "child " << i;
        }
    }
}

TEST(BlendGraphWeightsTest, FreeformDirectionalWeightsFollowTheAngleBetweenNeighbouringChildren) {
    // Four children a quarter turn apart on the unit circle; a pair's vector is the signed angle from the
    // first child to the second and their magnitude difference (0), each child tested against its two
    // neighbours. Between children 0 and 1 the weights are the angle's share of the quarter turn.
    const std::vector<Vector2Words> positions = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const float quarter = static_cast<float>(kBlendTestPi / 2.0);
    std::vector<Vector2Words> pairs(16, Vector2Words{2.0f * quarter, 0.0f});
    for (uint32_t i = 0; i < 4; ++i) {
        pairs[i + ((i + 1) % 4) * 4] = Vector2Words{quarter, 0.0f};
        pairs[((i + 1) % 4) + i * 4] = Vector2Words{-quarter, 0.0f};
        pairs[i + i * 4] = Vector2Words{0.0f, 0.0f};
    }
    ControllerTestRecords records;
    PlanarBlendData data;
    records.fill(data.childPositions, positions);
    records.fill(data.childMagnitudes, std::vector<float>(4, 1.0f));
    records.fill(data.pairVectors, pairs);
    records.fill(data.pairScales, std::vector<float>(16, 1.0f));
    blobResizeRecords(data.neighbourLists.data, data.neighbourLists.count, 4, records.arena);
    for (uint32_t j = 0; j < 4; ++j) {
        records.fill(data.neighbourLists[j].indices, std::vector<uint32_t>{(j + 1) % 4, (j + 3) % 4});
    }
    std::vector<Vector2Words> work(4);
    std::vector<int32_t> closest(4);
    for (const double degrees : {0.0, 30.0, 45.0, 80.0}) {
        for (const double magnitude : {1.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees at " << magnitude);
            const double phi = degrees * kBlendTestPi / 180.0;
            std::vector<float> weights(4);
            freeformDirectionalWeights(data, weights.data(), closest.data(), work.data(),
                                       static_cast<float>(magnitude * std::cos(phi)),
                                       static_cast<float>(magnitude * std::sin(phi)), false);
            const double share = phi / (kBlendTestPi / 2.0);
            EXPECT_NEAR(weights[0], 1.0 - share, 1e-5);
            EXPECT_NEAR(weights[1], share, 1e-5);
            EXPECT_NEAR(weights[2], 0.0, 1e-6);
            EXPECT_NEAR(weights[3], 0.0, 1e-6);
        }
    }
}

class BlendGraphEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override {
        records.parameters({{kBlendTestX, kValueKindFloat}, {kBlendTestY, kValueKindFloat}});
        records.clips({2.0f, 0.5f, 4.0f});
    }
    // Evaluates the graph and returns the leaves with a motion, in order.
    std::vector<BlendLeaf> evaluate(const BlendGraphBlob& graph, uint32_t firstBinding = 0) {
        BlendLeafList* leaves = BlendLeafList::create(8, allocator);
        BlendGraphScratch* scratch = BlendGraphScratch::create(graph.nodes.count, allocator);
        const BlendGraphInput input{records.layout, records.values};
        evaluateBlendGraph(graph, input, *leaves, *scratch, records.bindings.data(),
                           static_cast<uint32_t>(records.bindings.size()), firstBinding);
        std::vector<BlendLeaf> result;
        for (uint32_t i = 0; i < leaves->capacity && leaves->leaves[i].motionId != -1; ++i) {
            result.push_back(leaves->leaves[i]);
        }
        length = leaves->blendedLength;
        releaseOwnedArrayRecord(leaves, allocator);
        BlendGraphScratch::destroy(scratch, allocator);
        return result;
    }

    ControllerTestRecords records;
    CountingAnimationAllocator allocator;
    float length = 0.0f;
};

TEST_F(BlendGraphEvaluationTest, NestedNodesHandTheirWeightDownToTheLeavesWithTheClipLengths) {
    // Root over leaf 10 (threshold 0) and a 2D node (threshold 1) over leaves 20 and 30 on the x axis.
    BlendNodeBlob* inner =
        records.planar(kBlendSimpleDirectional, kBlendTestY, kBlendTestX, {3, 4}, {{0, 0}, {1, 0}}, {0, 1},
                       std::vector<Vector2Words>(4), {0, 0, 0, 0}, {});
    BlendGraphBlob* graph =
        records.graph({records.linear(kBlendTestX, {1, 2}, {0.0f, 1.0f}), records.leaf(10, -1.0f), inner,
                       records.leaf(20), records.leaf(30, 0.5f)});
    records.floatValue(kBlendTestX) = 0.25f;
    records.floatValue(kBlendTestY) = 0.6f;
    const std::vector<BlendLeaf> leaves = evaluate(*graph);
    // Root: 0.75 to leaf 10, 0.25 to the inner node; inner at (0.6, 0.25): s = 0.25 > 0 puts (1, 0) on the
    // first side, the second side is empty, so the centre child takes all.
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(leaves[0].motionId, 10);
    EXPECT_FLOAT_EQ(leaves[0].weight, 0.75f);
    EXPECT_EQ(leaves[0].reverse, 1);
    EXPECT_EQ(leaves[1].motionId, 20);
    EXPECT_FLOAT_EQ(leaves[1].weight, 0.25f);
    EXPECT_EQ(leaves[1].reverse, 0);
    // Lengths from bindings 0 and 1 (leaf ordinals 0 and 1): |-1 x 2| x 0.75 + 0.5 x 0.25.
    EXPECT_FLOAT_EQ(length, 2.0f * 0.75f + 0.5f * 0.25f);
    // From binding 1 on, leaf 20 (ordinal 1) takes binding 2's length.
    evaluate(*graph, 1);
    EXPECT_FLOAT_EQ(length, 0.5f * 0.75f + 4.0f * 0.25f);
}

TEST_F(BlendGraphEvaluationTest, GraphsWithoutNodesOrParametersStillGiveAUsableResult) {
    EXPECT_TRUE(evaluate(*records.graph({})).empty());
    EXPECT_FLOAT_EQ(length, 1.0f);
    // A node whose parameter the controller lacks hands its whole weight to its first child.
    BlendGraphBlob* missing =
        records.graph({records.linear(0xDEAD, {1, 2}, {0.0f, 1.0f}), records.leaf(10), records.leaf(20)});
    const std::vector<BlendLeaf> leaves = evaluate(*missing);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].motionId, 10);
    EXPECT_FLOAT_EQ(leaves[0].weight, 1.0f);
    // A binding past the table's end gives the leaf no length; it still plays.
    evaluate(*missing, 5);
    EXPECT_FLOAT_EQ(length, 0.0f);
}

TEST_F(BlendGraphEvaluationTest, TheOneLeafGraphPlaysItsClipAtFullWeightAndLength) {
    CountingAnimationAllocator graphAllocator;
    BlendGraphBlob* graph = createSingleLeafBlendGraph(77, records.arena);
    ASSERT_NE(graph, nullptr);
    const std::vector<BlendLeaf> leaves = evaluate(*graph, 2);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].motionId, 77);
    EXPECT_FLOAT_EQ(leaves[0].weight, 1.0f);
    EXPECT_EQ(leaves[0].reverse, 0);
    EXPECT_EQ(leaves[0].mirror, 0);
    EXPECT_FLOAT_EQ(length, 4.0f);
    ControllerLayerBlob* layer = createLayerBlob(3, 1, records.arena);
    EXPECT_EQ(layer->stateMachineIndex, 3u);
    EXPECT_EQ(layer->motionSetIndex, 1u);
    EXPECT_EQ(layer->blendingMode, 0);
    EXPECT_EQ(layer->ikPass, 1);
    EXPECT_EQ(layer->affectsTiming, 0);
    releaseIfPresent(nullptr, graphAllocator);
    releaseOwnedArrayRecord(nullptr, graphAllocator);
    EXPECT_EQ(graphAllocator.unknownFrees, 0u);
}

TEST_F(BlendGraphEvaluationTest, LeafCountsBoundTheLeavesThatCanWeighAtOnce) {
    BlendNodeBlob* planar3 =
        records.planar(kBlendFreeformCartesian, kBlendTestX, kBlendTestY, {4, 5, 6}, {{0, 0}, {1, 0}, {0, 1}},
                       {0, 0, 0}, std::vector<Vector2Words>(9), std::vector<float>(9), {});
    BlendNodeBlob* planar2 =
        records.planar(kBlendFreeformCartesian, kBlendTestX, kBlendTestY, {7, 8}, {{0, 0}, {1, 0}}, {0, 0},
                       std::vector<Vector2Words>(4), std::vector<float>(4), {});
    BlendGraphBlob* mixed =
        records.graph({records.linear(kBlendTestX, {1, 2, 3}, {0, 1, 2}), planar3, records.leaf(1), planar2,
                       records.leaf(2), records.leaf(3), records.leaf(4), records.leaf(5), records.leaf(6)});
    // The linear root: its first two children weigh 3 + 1 leaves at most, its last two 1 + 2.
    EXPECT_EQ(maxActiveLeaves(*mixed), 4u);
    EXPECT_EQ(countMotionLeaves(*mixed), 6u);
    std::vector<uint32_t> ids(6);
    listMotionLeaves(*mixed, ids.data());
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(maxActiveLeaves(*records.graph({})), 0u);
    EXPECT_EQ(maxActiveLeaves(*records.graph({records.leaf(9)})), 1u);
}

TEST(BlendGraphWeightsTest, DampedParametersMoveTowardsTheirTargetByTheTimeShare) {
    struct Case {
        float dampTime;
        float deltaTime;
        float expected;
    };
    // From 0 towards 8: dt / (T + dt) of the way.
    const Case cases[] = {{0.1f, 0.1f, 4.0f}, {0.3f, 0.1f, 2.0f}, {0.1f, -0.1f, 4.0f}, {0.0f, 0.1f, 8.0f}};
    for (const Case& c : cases) {
        DampedParameter parameter{c.dampTime, 0.0f};
        dampParameter(parameter, 8.0f, c.deltaTime);
        EXPECT_FLOAT_EQ(parameter.value, c.expected);
    }
}

} // namespace
} // namespace vireo
