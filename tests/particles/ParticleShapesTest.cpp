// The emission shapes through the component: the cone's positions and directions against the samples of a
// generator seeded as the shape's is, the bounds every other shape puts on positions and directions (a
// table), the box's segment when two of its sizes are 0, and the mesh shape: vertices, triangles, the
// rebuild when the mesh changes and the start position once the mesh is gone.
#include "ParticleTestWorld.h"

#include <cmath>
#include <functional>

namespace vireo {

namespace {

// Non-zero because the tests divide velocities by it to get directions back; with 2, a particle
// moving at (0, 0, 2) has the direction (0, 0, 1).
constexpr float kShapeTestSpeed = 2.0f;
constexpr int kShapeTestCount = 200;

// Divides by the length without a check, so v must not be zero. The cone's vectors qualify, as
// their z is cos 30 degrees, about 0.866, whatever the sample.
Vector3 shapeTestUnit(const Vector3& v) {
    return v / lengthVector3(v);
}

} // namespace

class ParticleShapesTest : public ParticleTestWorld {
protected:
    // The rate is 0 so that particles come only from a test's own emit calls and their number can
    // be compared exactly. The sizes for all shapes are set together, and the bounds in the tests
    // are worked out from these numbers: change one here and the expected values must follow.
    ParticleSystemComponent* shapeSystem(int32_t type, bool randomDirection = false) {
        return makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
            s.emissionModule.rate.scalar = 0.0f;
            s.startValuesModule.startSpeed.scalar = kShapeTestSpeed;
            s.shapeModule.shapeType = type;
            s.shapeModule.radius = 2.0f;
            s.shapeModule.angle = 30.0f;
            s.shapeModule.length = 3.0f;
            s.shapeModule.boxSize = {2.0f, 4.0f, 6.0f};
            s.shapeModule.randomDirection = randomDirection;
        });
    }
};

TEST_F(ParticleShapesTest, TheConeEmitsFromItsBaseDiscAlongTheSpreadOfEachSample) {
    ParticleSystemComponent* system = shapeSystem(kShapeCone);
    system->emit(kShapeTestCount);
    ASSERT_EQ(system->particles.size(), static_cast<size_t>(kShapeTestCount));
    RandomGenerator reference;
    // The loop takes one circle sample per particle, in emission order. The match holds only while
    // the shape draws in that same pattern: one extra draw in the shape would shift the samples of
    // all later particles.
    reference.seed(7);
    // Degrees to radians: 30 / 360 * 2 pi is about 0.5236, with sine 0.5 and cosine 0.866.
    const float a = 30.0f / 360.0f * 6.28318530717958647692f;
    for (int i = 0; i < kShapeTestCount; ++i) {
        const Vector2 c = reference.inUnitCircle();
        // The same sample sets position and direction, so a particle further from the axis also
        // leans further out. For c = (0.5, 0) the start is (1, 0, 0) on the disc of radius 2.
        const Vector3 p{c.x * 2.0f, c.y * 2.0f, 0.0f};
        // For c = (0.5, 0) the vector is (0.25, 0, 0.866) with length 0.901, giving z = 0.961,
        // about 16 degrees off the axis. A rim sample gives the full 30 degrees and the centre
        // goes straight along z.
        const Vector3 d = shapeTestUnit(Vector3{c.x * std::sin(a), c.y * std::sin(a), std::cos(a)});
        const Vector3 position = system->particles.positions[static_cast<size_t>(i)];
        const Vector3 velocity = system->particles.velocities[static_cast<size_t>(i)];
        EXPECT_NEAR(position.x, p.x, 1e-5f);
        EXPECT_NEAR(position.y, p.y, 1e-5f);
        EXPECT_EQ(position.z, 0.0f);
        EXPECT_NEAR(velocity.x, d.x * kShapeTestSpeed, 1e-5f) << i;
        EXPECT_NEAR(velocity.y, d.y * kShapeTestSpeed, 1e-5f);
        EXPECT_NEAR(velocity.z, d.z * kShapeTestSpeed, 1e-5f);
        // Inside the cone of half angle 30 degrees.
        EXPECT_GE(velocity.z / kShapeTestSpeed, std::cos(a) - 1e-5f);
    }
}

TEST_F(ParticleShapesTest, EveryShapeKeepsItsPositionsAndDirectionsInsideItsBounds) {
    const float cosA = std::cos(30.0f / 360.0f * 6.28318530717958647692f);
    struct Case {
        int32_t type;
        bool randomDirection;
        // Takes d as velocity over start speed, not normalized, so a check on the length of d also
        // checks that the speed was applied.
        std::function<bool(const Vector3& p, const Vector3& d)> holds;
    };
    const Case cases[] = {
        {kShapeSphere, false,
         [](const Vector3& p, const Vector3& d) {
             // The cross product vanishes for parallel vectors of either sign, so this accepts a
             // direction pointing to the centre as well as away from it. The shell below uses the
             // dot product, which accepts outward only.
             return lengthVector3(p) <= 2.0f + 1e-5f &&
                    lengthVector3(crossVector3(shapeTestUnit(p), d)) < 1e-4f;
         }},
        {kShapeSphereShell, false,
         [](const Vector3& p, const Vector3& d) {
             return std::fabs(lengthVector3(p) - 2.0f) < 1e-4f && dotVector3(shapeTestUnit(p), d) > 0.9999f;
         }},
        {kShapeHemisphere, false,
         [](const Vector3& p, const Vector3& d) {
             return p.z >= 0.0f && lengthVector3(p) <= 2.0f + 1e-5f && d.z >= -1e-6f;
         }},
        {kShapeHemisphereShell, false,
         [](const Vector3& p, const Vector3&) {
             return p.z >= 0.0f && std::fabs(lengthVector3(p) - 2.0f) < 1e-4f;
         }},
        {kShapeCone, true,
         [cosA](const Vector3& p, const Vector3& d) {
             // 4 is the radius 2 squared. The random direction must still stay within the cone's
             // angle.
             return p.z == 0.0f && p.x * p.x + p.y * p.y <= 4.0f + 1e-4f && d.z >= cosA - 1e-5f;
         }},
        {kShapeConeShell, false,
         [cosA](const Vector3& p, const Vector3& d) {
             // Every start is on the rim, so every direction has the full 30 degrees: z is
             // compared for equality here, not as a lower bound.
             return std::fabs(std::sqrt(p.x * p.x + p.y * p.y) - 2.0f) < 1e-4f &&
                    std::fabs(d.z - cosA) < 1e-5f;
         }},
        {kShapeConeVolume, false,
         [cosA](const Vector3& p, const Vector3& d) {
             // Inside the disc's spread: a sample off the rim leaves closer to the axis than the rim angle.
             return p.z >= 0.0f && p.z <= 3.0f + 1e-4f && d.z >= cosA - 1e-5f &&
                    p.x * p.x + p.y * p.y <= (2.0f + 3.0f) * (2.0f + 3.0f);
         }},
        {kShapeBox, false,
         [](const Vector3& p, const Vector3& d) {
             // boxSize holds full extents centred on the origin, so 2, 4, 6 allows 1, 2 and 3 to
             // each side.
             return std::fabs(p.x) <= 1.0f && std::fabs(p.y) <= 2.0f && std::fabs(p.z) <= 3.0f && d.z == 1.0f;
         }},
        {kShapeBox, true,
         [](const Vector3& p, const Vector3& d) {
             return std::fabs(p.x) <= 1.0f && std::fabs(p.y) <= 2.0f &&
                    std::fabs(lengthVector3(d) - 1.0f) < 1e-4f;
         }},
    };
    for (const Case& c : cases) {
        ParticleSystemComponent* system = shapeSystem(c.type, c.randomDirection);
        system->emit(kShapeTestCount);
        ASSERT_EQ(system->particles.size(), static_cast<size_t>(kShapeTestCount));
        // Misses are counted and checked once per shape, so a broken shape gives one message
        // instead of up to 200.
        int failures = 0;
        for (size_t i = 0; i < system->particles.size(); ++i) {
            const Vector3 d = system->particles.velocities[i] / kShapeTestSpeed;
            failures += c.holds(system->particles.positions[i], d) ? 0 : 1;
        }
        EXPECT_EQ(failures, 0) << "shape " << c.type << " random " << c.randomDirection;
        deleteObject(system);
    }
}

TEST_F(ParticleShapesTest, ABoxWithTwoZeroSizesEmitsFromASegmentAndAStillParticleStaysStill) {
    ParticleSystemComponent* system = shapeSystem(kShapeBox);
    // Set after the system was made, so the test relies on emission reading the current size. The
    // remaining size of 2 gives x from -1 to 1.
    system->shapeModule.boxSize = {2.0f, 0.0f, 0.0f};
    system->startValuesModule.startSpeed.scalar = 0.0f;
    system->emit(50);
    for (size_t i = 0; i < system->particles.size(); ++i) {
        EXPECT_EQ(system->particles.positions[i].y, 0.0f);
        EXPECT_EQ(system->particles.positions[i].z, 0.0f);
        EXPECT_LE(std::fabs(system->particles.positions[i].x), 1.0f);
        EXPECT_EQ(system->particles.velocities[i], (Vector3{0.0f, 0.0f, 0.0f}));
    }
}

TEST_F(ParticleShapesTest, TheMeshShapeEmitsFromItsVerticesAndTrianglesAndFollowsTheMesh) {
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // A unit square in the plane z = 0, split along the diagonal from (0, 0) to (1, 1) into two
    // triangles of area 0.5. This is where the expected area of 1 comes from.
    const Vector3 corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector3 normals[4] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(mesh->setVertices(corners, 4));
    ASSERT_TRUE(mesh->setNormals(normals, 4));
    ASSERT_TRUE(mesh->setIndices(triangles, 6, 0, kMeshTopologyTriangles, kIndices16Bit));
    for (int32_t mode : {kMeshEmitVertex, kMeshEmitTriangle, kMeshEmitEdge}) {
        ParticleSystemComponent* system = makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
            s.emissionModule.rate.scalar = 0.0f;
            s.startValuesModule.startSpeed.scalar = kShapeTestSpeed;
            s.shapeModule.shapeType = kShapeMesh;
            s.shapeModule.meshEmitMode = mode;
            s.shapeModule.mesh.instanceId = mesh->getInstanceId();
        });
        ASSERT_EQ(system->shapeModule.vertexCache.size(), 4u);
        ASSERT_EQ(system->shapeModule.triangleCache.size(), 2u);
        EXPECT_NEAR(system->shapeModule.meshArea, 1.0f, 1e-6f);
        system->emit(100);
        for (size_t i = 0; i < system->particles.size(); ++i) {
            const Vector3 p = system->particles.positions[i];
            EXPECT_EQ(p.z, 0.0f);
            EXPECT_GE(p.x, -1e-6f);
            EXPECT_LE(p.x, 1.0f + 1e-6f);
            EXPECT_GE(p.y, -1e-6f);
            EXPECT_LE(p.y, 1.0f + 1e-6f);
            if (mode == kMeshEmitVertex) {
                // Compared exactly, since a vertex start must be a corner itself and not a blend
                // of corners.
                EXPECT_TRUE((p.x == 0.0f || p.x == 1.0f) && (p.y == 0.0f || p.y == 1.0f));
            }
            if (mode == kMeshEmitEdge) {
                // On an edge of one of the triangles: a side of the square or its diagonal.
                const bool onSide = p.x < 1e-5f || p.y < 1e-5f || p.x > 1.0f - 1e-5f || p.y > 1.0f - 1e-5f;
                EXPECT_TRUE(onSide || std::fabs(p.x - p.y) < 1e-5f);
            }
            // All four normals are +z, so any vertex, triangle or edge start must leave along z at
            // the full start speed.
            EXPECT_NEAR(system->particles.velocities[i].z, kShapeTestSpeed, 1e-5f);
        }
        // Removed before the next mode, so the mesh changes after the loop concern only the system
        // made there.
        deleteObject(system);
    }
    // A changed mesh rebuilds the caches of the systems that use it; an unloaded one stops mesh emission.
    ParticleSystemComponent* system = makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
        s.emissionModule.rate.scalar = 0.0f;
        s.shapeModule.shapeType = kShapeMesh;
        s.shapeModule.mesh.instanceId = mesh->getInstanceId();
    });
    // Shifted by 5 in x with the count kept at 4, so the indices stay valid and a stale cache
    // would show 0 instead of 5.
    const Vector3 moved[4] = {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}};
    ASSERT_TRUE(mesh->setVertices(moved, 4));
    ASSERT_EQ(system->shapeModule.vertexCache.size(), 4u);
    // No frame or emit has run since setVertices, so the rebuild must be complete when that call
    // returns.
    EXPECT_EQ(system->shapeModule.vertexCache[0].position.x, 5.0f);
    deleteObject(mesh);
    // The pointer must be cleared by the deletion itself, before the next emission could follow
    // it.
    EXPECT_EQ(system->shapeModule.resolvedMesh, nullptr);
    system->emit(3);
    for (size_t i = 0; i < system->particles.size(); ++i) {
        // The fallback is the origin, not the former corners at x = 5 and 6.
        EXPECT_EQ(system->particles.positions[i], (Vector3{0.0f, 0.0f, 0.0f}));
    }
}

} // namespace vireo
