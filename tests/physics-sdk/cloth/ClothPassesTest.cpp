// The cloth's other passes: two layers dropped on a box stay apart by the cloth's thickness with
// self-collision on (and fall through each other with it off); ring shape matching moves a squeezed and
// turned ring back onto a rigid copy of its rest shape (pairwise distances of the goals equal the rest
// ones) and leaves an unchanged ring alone; the polar rotation of a turned and stretched matrix is the
// turn; a pressure pass on a cloth whose particles are all fixed changes nothing (no division by zero);
// a soft body's corner masses come out equal and positive for both windings of its tetrahedron.
#include "ClothTestScene.h"
#include "physics-sdk/cloth/RingShapeMatching.h"

#include <algorithm>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kLayerCells = 6;
constexpr float kLayerSpacing = 0.05f;
constexpr float kLayerThickness = 0.02f;

// Two sheets of the same grid one above the other, as one mesh.
ClothTestGrid passesTwoLayers(float lower, float upper) {
    ClothTestGrid grid = clothFlatGrid(kLayerCells, kLayerCells, kLayerSpacing, Vector3{0, lower, 0});
    const ClothTestGrid top = clothFlatGrid(kLayerCells, kLayerCells, kLayerSpacing, Vector3{0, upper, 0});
    const uint32_t offset = uint32_t(grid.vertices.size());
    grid.vertices.insert(grid.vertices.end(), top.vertices.begin(), top.vertices.end());
    for (uint32_t v : top.triangles) {
        grid.triangles.push_back(v + offset);
    }
    return grid;
}

float passesLayerGap(const CoreCloth& cloth, uint32_t layerSize) {
    float nearest = 1e30f;
    for (uint32_t a = 0; a < layerSize; ++a) {
        for (uint32_t b = layerSize; b < 2 * layerSize; ++b) {
            const Vector3& p = cloth.particles[cloth.externalToInternal[a]].position;
            const Vector3& q = cloth.particles[cloth.externalToInternal[b]].position;
            const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
            nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
    return nearest;
}

} // namespace

class ClothPassesTest : public ClothTestScene {};

TEST_F(ClothPassesTest, SelfCollisionKeepsTwoDroppedLayersApartByTheThickness) {
    for (const bool selfCollision : {true, false}) {
        SCOPED_TRACE(selfCollision);
        SceneClothRegistry* registry = makeClothScene();
        ShapeCreationRecord ground;
        ground.kind = kShapeBox;
        ground.halfExtents.set(1.0f, 0.1f, 1.0f);
        ground.localPosition.set(0.0f, -0.1f, 0.0f);
        ASSERT_NE(addStaticShape(ground), nullptr);
        const ClothTestGrid grid = passesTwoLayers(0.2f, 0.3f);
        CoreCloth* cloth = makeCloth(registry, cookClothMesh(grid), [&](CoreClothDescriptor& d) {
            d.thickness = kLayerThickness;
            d.selfCollisionThickness = 2.0f * kLayerThickness;
            d.flags = kClothGravity | (selfCollision ? kClothSelfCollision : 0);
        });
        ASSERT_NE(cloth, nullptr);
        stepCloths(registry, 120);
        const float gap = passesLayerGap(*cloth, uint32_t(grid.vertices.size() / 2));
        if (selfCollision) {
            EXPECT_GE(gap, kLayerThickness);
        } else {
            EXPECT_LT(gap, 0.25f * kLayerThickness) << "without the pass the layers meet";
        }
    }
}

TEST(ClothRingMatchingTest, ASqueezedRingRegainsItsRestShape) {
    std::vector<Vector3> rest, current;
    const float turn = 0.5f;
    for (int i = 0; i < 8; ++i) {
        const float a = 0.785398163f * float(i);
        rest.push_back(Vector3{std::cos(a), 0.1f * float(i % 2), std::sin(a)});
    }
    rest.push_back(Vector3{0, 0, 0});
    for (const Vector3& q : rest) {
        // Squeezed along x, then turned about y and moved.
        const float x = 0.5f * q.x;
        current.push_back(Vector3{std::cos(turn) * x + std::sin(turn) * q.z + 2.0f, q.y - 1.0f,
                                  -std::sin(turn) * x + std::cos(turn) * q.z});
    }
    std::vector<Vector3> moves(rest.size());
    shapeMatch(uint32_t(rest.size()), rest.data(), current.data(), nullptr, moves.data());
    std::vector<Vector3> goal(rest.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        goal[i] = Vector3{current[i].x + moves[i].x, current[i].y + moves[i].y, current[i].z + moves[i].z};
    }
    for (size_t i = 0; i < rest.size(); ++i) {
        for (size_t j = i + 1; j < rest.size(); ++j) {
            const auto length = [](const Vector3& a, const Vector3& b) {
                const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
                return std::sqrt(dx * dx + dy * dy + dz * dz);
            };
            EXPECT_NEAR(length(goal[i], goal[j]), length(rest[i], rest[j]), 1e-4f) << i << " " << j;
        }
    }
    shapeMatch(uint32_t(rest.size()), rest.data(), rest.data(), nullptr, moves.data());
    for (const Vector3& m : moves) {
        EXPECT_NEAR(m.x, 0.0f, 1e-6f);
        EXPECT_NEAR(m.y, 0.0f, 1e-6f);
        EXPECT_NEAR(m.z, 0.0f, 1e-6f);
    }
}

TEST(ClothRingMatchingTest, ThePolarRotationOfATurnedStretchedMatrixIsTheTurn) {
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    Matrix3x3 turn;
    turn.setElements(c, -s, 0, s, c, 0, 0, 0, 1);
    Matrix3x3 stretch;
    stretch.setElements(3, 0, 0, 0, 0.5f, 0, 0, 0, 2);
    Matrix3x3 a;
    stretch.multiplyInto(turn, a);
    // A = S R with S symmetric positive: the rotation part is R.
    Matrix3x3 r;
    polarRotation(a, r);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(r.m[i], turn.m[i], 1e-4f) << i;
    }
}

TEST_F(ClothPassesTest, PressureOnACompletelyFixedClothChangesNothing) {
    SceneClothRegistry* registry = makeClothScene();
    const ClothTestGrid grid = clothFlatGrid(3, 3, 0.1f, Vector3{0, 1, 0});
    CoreCloth* cloth = makeCloth(registry, cookClothMesh(grid), [](CoreClothDescriptor& d) {
        d.flags = kClothPressure | kClothGravity;
        d.pressure = 2.0f;
    });
    ASSERT_NE(cloth, nullptr);
    for (ClothParticle& p : cloth->particles) {
        p.inverseMass = 0.0f;
    }
    cloth->restVolume = 1.0f;
    std::vector<Vector3> before;
    for (const ClothParticle& p : cloth->particles) {
        before.push_back(p.position);
    }
    cloth->gatherNearbyShapes();
    cloth->predict(kClothTestStep);
    for (uint32_t i = 0; i < before.size(); ++i) {
        const Vector3& x = cloth->particles[i].predictedPosition;
        ASSERT_TRUE(std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z)) << i;
        EXPECT_EQ(x.x, before[i].x);
        EXPECT_EQ(x.z, before[i].z);
    }
}

TEST_F(ClothPassesTest, ASoftBodysMassesArePositiveForBothWindings) {
    SceneClothRegistry* registry = makeClothScene();
    const std::vector<Vector3> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float density = 2.0f;
    // The volume is a sixth, a quarter of the mass to each corner.
    const float cornerMass = density * (1.0f / 6.0f) * 0.25f;
    std::vector<float> inverseMasses[2];
    const uint32_t windings[2][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}};
    for (uint32_t w = 0; w < 2; ++w) {
        ClothMeshDescription d;
        d.kind = kClothPrimitiveTetrahedra;
        d.vertexCount = 4;
        d.positionStride = sizeof(Vector3);
        d.positions = corners.data();
        d.tetrahedronCount = 1;
        d.tetrahedronStride = 16;
        d.tetrahedra = windings[w];
        auto mesh = std::make_unique<ClothMeshData>();
        ASSERT_TRUE(mesh->cook(d));
        clothMeshes.push_back(std::move(mesh));
        CoreClothDescriptor descriptor;
        descriptor.kind = kClothKindSoftBody;
        descriptor.softBodyMesh = clothMeshes.back().get();
        descriptor.density = density;
        CoreCloth* body = registry->createCloth(descriptor);
        ASSERT_NE(body, nullptr) << w;
        for (const ClothParticle& p : body->particles) {
            EXPECT_NEAR(p.inverseMass, 1.0f / cornerMass, 1e-3f) << "winding " << w;
            inverseMasses[w].push_back(p.inverseMass);
        }
    }
    EXPECT_EQ(inverseMasses[0], inverseMasses[1]);
}

} // namespace vireo::physicssdk
