// Bodies resting on triangle meshes without a height axis, in a real scene (the SDK root's scene, stepped by
// simulate and the blocking fetch), against what the test works out itself: a table of drops and heaps
// (lone spheres dropped on a bumpy mesh, a heap of spheres and a heap of convex hulls on a flat mesh, a heap
// of hulls on the bumpy mesh). At every step, each body that lies over the mesh keeps out of it: a sphere's
// centre stays at least its radius (less a small tolerance) from every triangle (a brute-force distance in
// double over all of them), a hull's every vertex stays above the surface under it. At the end the bodies
// that touch the mesh rest on it: a sphere at its radius, a hull with its lowest vertex on the surface.
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "support/PhysicsByteStream.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr float kRestStep = 1.0f / 60.0f;
constexpr float kRestSphereRadius = 0.3f;
// How far a body may sink into the mesh at rest; while it moves, a sixth of its size and as much again as
// twice its centre moved in the step (contacts come once the shapes overlap, so a falling body lands up to
// a step's travel deep, a turning hull's corners travel further than its centre, and the bodies landing on
// a heap press its lowest ones in for a few steps). A body falling through sinks past all of these.
constexpr double kRestTolerance = 5e-3;
constexpr double kRestPressedTolerance = 0.05;

struct RestPoint {
    double x, y, z;
};
RestPoint restSub(RestPoint a, RestPoint b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
RestPoint restAdd(RestPoint a, RestPoint b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
RestPoint restScale(RestPoint a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double restDot(RestPoint a, RestPoint b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The closest point of triangle abc to p, by its Voronoi regions.
RestPoint restClosestOnTriangle(RestPoint p, RestPoint a, RestPoint b, RestPoint c) {
    const RestPoint ab = restSub(b, a), ac = restSub(c, a), ap = restSub(p, a);
    const double d1 = restDot(ab, ap), d2 = restDot(ac, ap);
    if (d1 <= 0 && d2 <= 0) {
        return a;
    }
    const RestPoint bp = restSub(p, b);
    const double d3 = restDot(ab, bp), d4 = restDot(ac, bp);
    if (d3 >= 0 && d4 <= d3) {
        return b;
    }
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        return restAdd(a, restScale(ab, d1 / (d1 - d3)));
    }
    const RestPoint cp = restSub(p, c);
    const double d5 = restDot(ab, cp), d6 = restDot(ac, cp);
    if (d6 >= 0 && d5 <= d6) {
        return c;
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        return restAdd(a, restScale(ac, d2 / (d2 - d6)));
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        return restAdd(b, restScale(restSub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
    }
    const double denominator = 1.0 / (va + vb + vc);
    return restAdd(a, restAdd(restScale(ab, vb * denominator), restScale(ac, vc * denominator)));
}

// A grid of cells x cells unit quads from (originX, 0, originZ), two triangles each with normals up, its
// heights from the surface function; the test's own copy of the vertices for its brute-force answers.
struct RestSurface {
    bool bumpy = false;
    float originX = 0.0f;
    float originZ = 0.0f;
    uint32_t cells = 0;
    std::vector<Vector3> vertices;
    std::vector<uint32_t> triangles;

    // The bumps of the determinism scene's mesh: a few centimetres to either side of zero.
    float heightAt(uint32_t x, uint32_t z) const {
        return bumpy ? 0.15f * std::sin(0.9f * static_cast<float>(x)) * std::cos(0.7f * static_cast<float>(z))
                     : 0.0f;
    }
    void build() {
        for (uint32_t z = 0; z <= cells; ++z) {
            for (uint32_t x = 0; x <= cells; ++x) {
                vertices.push_back(Vector3{originX + float(x), heightAt(x, z), originZ + float(z)});
            }
        }
        for (uint32_t z = 0; z < cells; ++z) {
            for (uint32_t x = 0; x < cells; ++x) {
                const uint32_t a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        }
    }
    RestPoint corner(uint32_t index) const {
        const Vector3& v = vertices[index];
        return {v.x, v.y, v.z};
    }
    // Whether the plan point lies over the mesh with the margin to spare on every side.
    bool over(double x, double z, double margin) const {
        return x >= originX + margin && x <= originX + cells - margin && z >= originZ + margin &&
               z <= originZ + cells - margin;
    }
    // The least distance from p to any triangle.
    double distance(RestPoint p) const {
        double best = 1e30;
        for (size_t t = 0; t < triangles.size(); t += 3) {
            const RestPoint q = restClosestOnTriangle(p, corner(triangles[t]), corner(triangles[t + 1]),
                                                      corner(triangles[t + 2]));
            const RestPoint d = restSub(p, q);
            best = std::min(best, std::sqrt(restDot(d, d)));
        }
        return best;
    }
    // The surface's height under a plan point over the mesh: the triangle of its cell, interpolated.
    double heightUnder(double x, double z) const {
        const double u = x - originX, w = z - originZ;
        const uint32_t cx = std::min(static_cast<uint32_t>(u), cells - 1);
        const uint32_t cz = std::min(static_cast<uint32_t>(w), cells - 1);
        const double fx = u - cx, fz = w - cz;
        const double h00 = heightAt(cx, cz), h10 = heightAt(cx + 1, cz), h01 = heightAt(cx, cz + 1),
                     h11 = heightAt(cx + 1, cz + 1);
        // Triangles (x, z), (x, z + 1), (x + 1, z) and (x + 1, z), (x, z + 1), (x + 1, z + 1).
        if (fx + fz <= 1.0) {
            return h00 + fx * (h10 - h00) + fz * (h01 - h00);
        }
        return h11 + (1.0 - fx) * (h01 - h11) + (1.0 - fz) * (h10 - h11);
    }
};

struct RestCase {
    const char* name;
    bool bumpy;
    bool hulls;     // else spheres
    uint32_t count; // 1: a lone drop at the point; more: a heap in a narrow column over it
    float x, z;     // the drop point
    uint32_t steps;
};

// The squat hull of eight points of the determinism scene.
const std::vector<Vector3>& restHullPoints() {
    static const std::vector<Vector3> points = {
        {-0.3f, -0.2f, -0.25f}, {0.35f, -0.2f, -0.2f}, {0.3f, -0.2f, 0.3f}, {-0.25f, -0.2f, 0.3f},
        {-0.2f, 0.2f, -0.15f},  {0.2f, 0.25f, -0.2f},  {0.15f, 0.2f, 0.2f}, {-0.2f, 0.2f, 0.15f}};
    return points;
}

class MeshRestingTest : public SdkSceneFixture, public testing::WithParamInterface<RestCase> {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(restHullPoints().size());
        description.pointStride = sizeof(Vector3);
        description.points = restHullPoints().data();
        description.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        ASSERT_TRUE(cookConvexMesh(description, cooked));
        hull.userObject = &hull;
        ASSERT_TRUE(hull.load(cooked));
    }
    void TearDown() override {
        releaseShapes();
        if (m_root != nullptr) {
            m_root->release();
            m_root = nullptr;
        }
        mesh.reset();
        hull.releaseData();
        closePhysicsCooking();
        SdkSceneFixture::TearDown();
    }
    void cookSurface() {
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(surface.vertices.size());
        description.triangleCount = static_cast<uint32_t>(surface.triangles.size() / 3);
        description.pointStride = sizeof(Vector3);
        description.triangleStride = 3 * sizeof(uint32_t);
        description.points = surface.vertices.data();
        description.triangles = surface.triangles.data();
        PhysicsByteStream cooked;
        ASSERT_TRUE(cookTriangleMesh(description, cooked));
        mesh = std::make_unique<TriangleMesh>();
        ASSERT_TRUE(mesh->loadCookedTriangleMesh(cooked));
    }
    RigidBodyCore* addRestBody(SceneCore* scene, const Vector3& position, bool isHull) {
        BodyCoreDescriptor body;
        body.globalPosition = position;
        body.wakeCounter = 0.4f;
        body.inverseMass = 1.0f;
        const float inertia = isHull ? 0.04f : 0.4f * kRestSphereRadius * kRestSphereRadius;
        body.inverseInertia.set(1.0f / inertia, 1.0f / inertia, 1.0f / inertia);
        body.maxAngularVelocitySq = 49.0f;
        body.sleepLinearVelocitySq = 0.0225f;
        body.sleepAngularVelocitySq = 0.0225f;
        body.solverIterationCount = 8;
        RigidBodyCore* made = scene->createBody(body);
        if (made == nullptr) {
            return nullptr;
        }
        ShapeCreationRecord shape;
        shape.kind = isHull ? kShapeConvex : kShapeSphere;
        shape.body = made;
        shape.radius = kRestSphereRadius;
        shape.convexMesh = &hull;
        return keepShape(scene->createShape(shape)) != nullptr ? made : nullptr;
    }
    // How far the body lies above the mesh (negative: into it): a sphere's distance less its radius, a
    // hull's lowest vertex over the surface under it. Bodies not over the mesh answer nothing.
    bool clearance(const RigidBodyCore& body, bool isHull, double& out) const {
        const RigidPose& pose = body.getPose();
        if (!isHull) {
            const Vector3& c = pose.position;
            if (!surface.over(c.x, c.z, kRestSphereRadius)) {
                return false;
            }
            out = surface.distance(RestPoint{c.x, c.y, c.z}) - kRestSphereRadius;
            return true;
        }
        Matrix3x3 rotation;
        rotation.fromQuaternion(pose.rotation);
        out = 1e30;
        for (const Vector3& p : restHullPoints()) {
            Vector3 turned;
            rotation.transformInto(p, turned);
            const double x = pose.position.x + turned.x, y = pose.position.y + turned.y,
                         z = pose.position.z + turned.z;
            if (!surface.over(x, z, 0.0)) {
                return false;
            }
            out = std::min(out, y - surface.heightUnder(x, z));
        }
        return true;
    }

    RestSurface surface;
    std::unique_ptr<TriangleMesh> mesh;
    ConvexMeshCore hull;
};

TEST_P(MeshRestingTest, BodiesKeepOutOfTheMeshAndThoseOnItRestOnItsSurface) {
    const RestCase& c = GetParam();
    surface.bumpy = c.bumpy;
    surface.cells = 24;
    surface.originX = c.x - 12.0f;
    surface.originZ = c.z - 12.0f;
    if (c.bumpy) {
        // The determinism scene's mesh and its corner, (-14, 0, -6), so the drop points land where they did.
        surface.cells = 12;
        surface.originX = -14.0f;
        surface.originZ = -6.0f;
    }
    surface.build();
    cookSurface();
    SceneDescriptor descriptor;
    descriptor.gravity.set(0.0f, -9.81f, 0.0f);
    descriptor.workerThreadCount = 1;
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    SceneCore* core = scene->getLowLevelScene();
    MaterialCore* material = core->getMaterial(0);
    material->setCoefficient(0, 0.5f);
    material->setCoefficient(1, 0.5f);
    material->setCoefficient(2, 0.0f);
    ShapeCreationRecord ground;
    ground.kind = kShapeTriangleMesh;
    ground.triangleMesh = mesh.get();
    ASSERT_NE(keepShape(core->createShape(ground)), nullptr);
    std::vector<RigidBodyCore*> bodies;
    for (uint32_t i = 0; i < c.count; ++i) {
        const Vector3 position = c.count == 1 ? Vector3{c.x, 0.6f, c.z}
                                              : Vector3{c.x + 0.3f * static_cast<float>(i % 3) - 0.3f,
                                                        0.6f + 0.7f * static_cast<float>(i),
                                                        c.z + 0.25f * static_cast<float>(i % 2)};
        bodies.push_back(addRestBody(core, position, c.hulls));
        ASSERT_NE(bodies.back(), nullptr);
    }
    std::vector<Vector3> before(bodies.size());
    for (uint32_t step = 0; step < c.steps; ++step) {
        for (size_t b = 0; b < bodies.size(); ++b) {
            before[b] = bodies[b]->getPose().position;
        }
        stepScene(scene, kRestStep);
        for (size_t b = 0; b < bodies.size(); ++b) {
            double gap = 0.0;
            const Vector3& now = bodies[b]->getPose().position;
            const RestPoint moved{now.x - before[b].x, now.y - before[b].y, now.z - before[b].z};
            if (clearance(*bodies[b], c.hulls, gap)) {
                ASSERT_GT(gap, -(kRestPressedTolerance + 2.0 * std::sqrt(restDot(moved, moved))))
                    << "body " << b << " step " << step;
            }
        }
    }
    // At rest: nothing in the mesh, and those that touch it (every lone body; the heap's lowest) on it.
    uint32_t touching = 0;
    for (size_t b = 0; b < bodies.size(); ++b) {
        double gap = 0.0;
        ASSERT_TRUE(clearance(*bodies[b], c.hulls, gap)) << "body " << b << " left the mesh";
        EXPECT_GT(gap, -kRestTolerance) << "body " << b;
        touching += gap < kRestTolerance ? 1u : 0u;
    }
    EXPECT_GE(touching, c.count == 1 ? 1u : 2u);
    releaseShapes();
    m_root->releaseScene(scene);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, MeshRestingTest,
    testing::Values(RestCase{"LoneSphereOnABumpyMesh", true, false, 1, -9.63f, -0.81f, 120},
                    RestCase{"LoneSphereOnABumpyMeshAtAnEdge", true, false, 1, -9.5f, -1.0f, 120},
                    RestCase{"SphereHeapOnAFlatMesh", false, false, 12, 8.0f, 0.0f, 300},
                    RestCase{"HullHeapOnAFlatMesh", false, true, 12, 8.0f, 0.0f, 300},
                    RestCase{"HullHeapOnABumpyMesh", true, true, 12, -8.0f, 0.0f, 300}),
    [](const testing::TestParamInfo<RestCase>& info) { return info.param.name; });

} // namespace
} // namespace vireo::physicssdk
