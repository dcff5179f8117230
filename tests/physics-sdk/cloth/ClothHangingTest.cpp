// A cloth hanging from its top row: a 16 x 16 sheet set up from its cooked mesh has one particle per
// welded vertex and one edge record per mesh edge; with its top row fixed to its anchors and tethers on,
// after 600 steps the tether pass of the next prediction leaves every tether at most its rest length times
// the tether scale and no particle below the lowest point the mesh's shortest paths allow (a Dijkstra over
// the grid's own edges), the top row on its anchors and the sheet hanging within a few percent of its
// rest lengths; and a chain of particles pulled straight down ends at its rest lengths after one tether
// pass.
#include "ClothTestScene.h"

#include <algorithm>
#include <map>
#include <queue>
#include <utility>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kHangingCells = 16;
constexpr float kHangingSpacing = 0.1f;
constexpr float kHangingTop = 3.0f;
constexpr float kHangingTetherSlack = 1.0e-5f;

// The shortest path length over the grid's triangle edges from any top-row vertex, per vertex.
std::vector<double> hangingShortestPaths(const ClothTestGrid& grid) {
    std::vector<std::vector<std::pair<uint32_t, double>>> next(grid.vertices.size());
    for (size_t t = 0; t < grid.triangles.size(); t += 3) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t a = grid.triangles[t + k];
            const uint32_t b = grid.triangles[t + (k + 1) % 3];
            const double dx = double(grid.vertices[a].x) - grid.vertices[b].x;
            const double dy = double(grid.vertices[a].y) - grid.vertices[b].y;
            const double length = std::sqrt(dx * dx + dy * dy);
            next[a].push_back({b, length});
            next[b].push_back({a, length});
        }
    }
    std::vector<double> distance(grid.vertices.size(), 1e30);
    using Item = std::pair<double, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (uint32_t c = 0; c <= grid.columns; ++c) {
        distance[grid.vertex(c, 0)] = 0.0;
        open.push({0.0, grid.vertex(c, 0)});
    }
    while (!open.empty()) {
        const auto [d, v] = open.top();
        open.pop();
        if (d > distance[v]) {
            continue;
        }
        for (const auto& [w, length] : next[v]) {
            if (d + length < distance[w]) {
                distance[w] = d + length;
                open.push({distance[w], w});
            }
        }
    }
    return distance;
}

struct HangingAttachment {
    float maxDistance;
    float distanceBias;
    float backstopRadius;
    float backstopDistance;
};

} // namespace

class ClothHangingTest : public ClothTestScene {};

TEST_F(ClothHangingTest, ASheetHasOneParticlePerVertexAndOneRecordPerEdge) {
    SceneClothRegistry* registry = makeClothScene();
    const ClothTestGrid grid = clothVerticalGrid(kHangingCells, kHangingCells, kHangingSpacing, kHangingTop);
    const ClothMeshData* mesh = cookClothMesh(grid);
    ASSERT_NE(mesh, nullptr);
    CoreCloth* cloth = makeCloth(registry, mesh);
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->getParticleCount(), grid.vertices.size());
    EXPECT_EQ(cloth->getUserVertexCount(), grid.vertices.size());
    EXPECT_EQ(cloth->triangleCount, grid.triangles.size() / 3);
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edges;
    for (size_t t = 0; t < grid.triangles.size(); t += 3) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t a = grid.triangles[t + k], b = grid.triangles[t + (k + 1) % 3];
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    }
    ASSERT_EQ(cloth->constraints.size(), edges.size());
    for (const ClothConstraint& c : cloth->constraints) {
        const Vector3& a = cloth->particles[c.vertexA].restPosition;
        const Vector3& b = cloth->particles[c.vertexB].restPosition;
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        EXPECT_NEAR(c.restLength(), std::sqrt(dx * dx + dy * dy + dz * dz), 1e-6f);
    }
}

TEST_F(ClothHangingTest, TethersHoldAHangingSheetWithinTheirRestLengthsAndAboveItsLowestPoint) {
    SceneClothRegistry* registry = makeClothScene();
    const ClothTestGrid grid = clothVerticalGrid(kHangingCells, kHangingCells, kHangingSpacing, kHangingTop);
    const ClothMeshData* mesh = cookClothMesh(grid);
    ASSERT_NE(mesh, nullptr);
    const float tetherScale = 1.02f;
    CoreCloth* cloth = makeCloth(registry, mesh, [&](CoreClothDescriptor& d) {
        d.flags = kClothGravity | kClothTethers;
        d.tetherScale = tetherScale;
    });
    ASSERT_NE(cloth, nullptr);
    std::vector<HangingAttachment> attachments(grid.vertices.size(), HangingAttachment{-1.0f, 0, 0, 0});
    for (uint32_t c = 0; c <= grid.columns; ++c) {
        attachments[grid.vertex(c, 0)].maxDistance = 0.0f;
    }
    cloth->setAnchorPositions(grid.vertices.data(), sizeof(Vector3));
    cloth->setGraphAttachments(attachments.data(), sizeof(HangingAttachment));
    ASSERT_FALSE(cloth->particleGraph.tethers.empty());
    stepCloths(registry, 600);
    // The constraint iterations after the tether pass share the stretch out again by a few percent, so
    // the tethers are read where their pass leaves them: the next step's prediction.
    const float lowestAfterStep = cloth->bounds.minimum.y;
    cloth->gatherNearbyShapes();
    cloth->predict(kClothTestStep);
    for (const Tether& t : cloth->particleGraph.tethers) {
        const Vector3& p = cloth->particles[t.parent].predictedPosition;
        const Vector3& q = cloth->particles[t.particle].predictedPosition;
        const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), t.restLength * tetherScale + kHangingTetherSlack)
            << "tether " << t.parent << " -> " << t.particle;
    }
    // The fixed row falls by one step of gravity in the prediction; the anchors put it back at the end.
    double rootHeight = kHangingTop;
    for (uint32_t c = 0; c <= grid.columns; ++c) {
        rootHeight = std::min(
            rootHeight,
            double(cloth->particles[cloth->externalToInternal[grid.vertex(c, 0)]].predictedPosition.y));
    }
    EXPECT_NEAR(rootHeight, kHangingTop + kClothTestGravity * kClothTestStep * kClothTestStep, 1e-5);
    const std::vector<double> paths = hangingShortestPaths(grid);
    for (uint32_t v = 0; v < grid.vertices.size(); ++v) {
        const double lowest = rootHeight - paths[v] * tetherScale - kHangingTetherSlack;
        EXPECT_GE(cloth->particles[cloth->externalToInternal[v]].predictedPosition.y, lowest)
            << "vertex " << v;
    }
    for (uint32_t c = 0; c <= grid.columns; ++c) {
        EXPECT_EQ(cloth->getPosition(grid.vertex(c, 0)).y, kHangingTop) << "the top row stays on its anchors";
    }
    const float depth = float(kHangingCells) * kHangingSpacing;
    EXPECT_GT(lowestAfterStep, kHangingTop - depth * tetherScale * 1.05f)
        << "the whole step keeps the sheet up";
    EXPECT_LT(lowestAfterStep, kHangingTop - depth + 1e-3f) << "the sheet hangs at full length";
}

TEST_F(ClothHangingTest, AChainPulledDownEndsAtItsRestLengthsAfterOneTetherPass) {
    SceneClothRegistry* registry = makeClothScene();
    const ClothTestGrid grid = clothVerticalGrid(1, 6, kHangingSpacing, kHangingTop);
    CoreCloth* cloth = makeCloth(registry, cookClothMesh(grid),
                                 [](CoreClothDescriptor& d) { d.flags = kClothGravity | kClothTethers; });
    ASSERT_NE(cloth, nullptr);
    std::vector<HangingAttachment> attachments(grid.vertices.size(), HangingAttachment{-1.0f, 0, 0, 0});
    attachments[grid.vertex(0, 0)].maxDistance = 0.0f;
    attachments[grid.vertex(1, 0)].maxDistance = 0.0f;
    cloth->setGraphAttachments(attachments.data(), sizeof(HangingAttachment));
    for (ClothParticle& p : cloth->particles) {
        p.predictedPosition = p.restPosition;
        p.predictedPosition.y -= 5.0f * (kHangingTop - p.restPosition.y);
    }
    const uint32_t tethers =
        cloth->particleGraph.applyTethers(cloth->getParticleCount(), cloth->particles.data(), 1.0f);
    EXPECT_EQ(tethers, grid.vertices.size() - 2);
    for (uint32_t r = 0; r <= grid.rows; ++r) {
        for (uint32_t c = 0; c <= 1; ++c) {
            const uint32_t v = cloth->externalToInternal[grid.vertex(c, r)];
            EXPECT_NEAR(cloth->particles[v].predictedPosition.y, kHangingTop - float(r) * kHangingSpacing,
                        1e-5f)
                << "row " << r;
        }
    }
}

} // namespace vireo::physicssdk
