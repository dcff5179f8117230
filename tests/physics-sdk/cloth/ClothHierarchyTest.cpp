// The hierarchical solver in the prediction: a sheet cooked with levels and stretched by its velocities
// predicts the positions that the unsolved prediction (the same sheet with no hierarchical iterations)
// reaches after the mesh's own levels are solved over it, and those differ from the unsolved ones; with
// the levels and no iterations the prediction is the plain one. A particle removed from the cloth
// (outside the valid bounds) disables level constraints in the cloth's copy and leaves the mesh's
// levels whole.
#include "ClothTestScene.h"

#include <cstring>

namespace vireo::physicssdk {

class ClothHierarchyTest : public ClothTestScene {
protected:
    const ClothMeshData* cookLevelledSheet() {
        grid = clothFlatGrid(8, 8, 0.1f, Vector3{0.0f, 1.0f, 0.0f});
        ClothMeshDescription d;
        d.kind = kClothPrimitiveTriangles;
        d.vertexCount = uint32_t(grid.vertices.size());
        d.positionStride = sizeof(Vector3);
        d.positions = grid.vertices.data();
        d.triangleCount = uint32_t(grid.triangles.size() / 3);
        d.triangleStride = 12;
        d.triangles = grid.triangles.data();
        d.levelCount = 3;
        auto mesh = std::make_unique<ClothMeshData>();
        if (!mesh->cook(d)) {
            return nullptr;
        }
        clothMeshes.push_back(std::move(mesh));
        return clothMeshes.back().get();
    }
    // A sheet whose particles fly apart from its centre.
    CoreCloth* spreadingSheet(SceneClothRegistry* registry, const ClothMeshData* mesh, uint32_t iterations) {
        CoreCloth* cloth = makeCloth(registry, mesh, [iterations](CoreClothDescriptor& d) {
            d.hierarchicalIterations = iterations;
            d.solverIterations = 1;
        });
        if (cloth == nullptr) {
            return nullptr;
        }
        for (uint32_t u = 0; u < cloth->getUserVertexCount(); ++u) {
            const Vector3 p = cloth->getPosition(u);
            cloth->setVelocity(Vector3{30.0f * p.x, 0.0f, 30.0f * p.z}, u);
        }
        return cloth;
    }

    ClothTestGrid grid;
};

TEST_F(ClothHierarchyTest, ThePredictionSolvesTheMeshsLevelsOverThePredictedPositions) {
    const ClothMeshData* mesh = cookLevelledSheet();
    ASSERT_NE(mesh, nullptr);
    ASSERT_GT(mesh->levelData.levelCount, 1) << "the sheet has levels above the particles";
    SceneClothRegistry* registry = makeClothScene(0.0f);
    CoreCloth* solved = spreadingSheet(registry, mesh, 2);
    CoreCloth* plain = spreadingSheet(registry, mesh, 0);
    ASSERT_NE(solved, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(solved->hierarchy.levelCount, mesh->levelData.levelCount);
    solved->predict(kClothTestStep);
    plain->predict(kClothTestStep);
    // The second model: the mesh's own levels solved over the plain prediction.
    std::vector<ClothParticle> expected(plain->particles.begin(), plain->particles.end());
    ClothLevelData levels;
    ASSERT_TRUE(levels.assign(mesh->levelData));
    levels.solve(uint32_t(expected.size()), &expected[0].predictedPosition, sizeof(ClothParticle),
                 &expected[0].flags, sizeof(ClothParticle), &expected[0].inverseMass, sizeof(ClothParticle),
                 2, true, true, 1.0f);
    bool moved = false;
    for (uint32_t i = 0; i < solved->getParticleCount(); ++i) {
        const Vector3& got = solved->particles[i].predictedPosition;
        EXPECT_EQ(std::memcmp(&got, &expected[i].predictedPosition, sizeof(Vector3)), 0) << i;
        moved = moved || std::memcmp(&got, &plain->particles[i].predictedPosition, sizeof(Vector3)) != 0;
    }
    EXPECT_TRUE(moved) << "the levels pulled the spreading sheet together";
}

TEST_F(ClothHierarchyTest, ARemovedParticleDisablesItsLevelConstraintsInTheClothsCopyOnly) {
    const ClothMeshData* mesh = cookLevelledSheet();
    ASSERT_NE(mesh, nullptr);
    SceneClothRegistry* registry = makeClothScene(0.0f);
    CoreCloth* cloth = makeCloth(registry, mesh, [](CoreClothDescriptor& d) {
        d.flags |= kClothValidBounds;
        // The sheet's first column (x = -0.4) lies outside.
        d.validBounds.minimum.set(-0.35f, -10.0f, -10.0f);
        d.validBounds.maximum.set(10.0f, 10.0f, 10.0f);
    });
    ASSERT_NE(cloth, nullptr);
    const auto disabledCount = [](const ClothLevelData& levels) {
        uint32_t n = 0;
        for (int32_t l = 0; l < kClothMaxLevels; ++l) {
            for (const ClothLevelConstraint& c : levels.levelConstraints[l]) {
                n += c.disabled != 0 ? 1 : 0;
            }
        }
        return n;
    };
    ASSERT_EQ(disabledCount(cloth->hierarchy), 0u);
    // The first column's particles lie outside the valid bounds and are removed in a step.
    const uint32_t corner = grid.vertex(0, 0);
    stepCloths(registry, 1);
    ASSERT_NE(cloth->particles[cloth->externalToInternal[corner]].flags & kParticleRemoved, 0u);
    EXPECT_GT(disabledCount(cloth->hierarchy), 0u);
    EXPECT_EQ(disabledCount(mesh->levelData), 0u);
}

} // namespace vireo::physicssdk
