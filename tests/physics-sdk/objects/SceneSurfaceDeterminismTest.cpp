// Bodies dropped on a bumpy triangle mesh and on a bumpy heightfield in a real scene (the SDK root's scene,
// stepped by simulate and the blocking fetch): spheres and capsules dropped side by side on the mesh, and
// spheres, capsules, boxes and convex hulls in a heap on the heightfield, all coming to rest on them, give
// bit-equal poses after 600 steps with one and with four built-in worker threads.
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "support/PhysicsByteStream.h"
#include "support/SdkSceneFixture.h"
#include "support/StepComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kSurfaceSceneStep = 1.0f / 60.0f;
constexpr uint32_t kSurfaceSceneSteps = 600;
constexpr uint32_t kSurfaceCells = 12;
// The heightfield is larger, its heap in the middle: spheres the heap's hulls and boxes knock aside roll
// on for the rest of the run (nearly 2 m/s at most), and must stay over it; 20 m to every edge.
constexpr uint32_t kFieldCells = 40;
constexpr float kFieldHeapX = 22.0f;

// The surfaces' bumps: a few centimetres to either side of zero.
float surfaceBump(uint32_t x, uint32_t z) {
    return 0.15f * std::sin(0.9f * static_cast<float>(x)) * std::cos(0.7f * static_cast<float>(z));
}

class SceneSurfaceDeterminismTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
        cookSurfaceMesh();
        loadHull();
        loadHeightfield();
    }
    void TearDown() override {
        releaseShapes();
        if (m_root != nullptr) {
            m_root->release();
            m_root = nullptr;
        }
        mesh.reset();
        hull.releaseData();
        heightfield.reset();
        closePhysicsCooking();
        SdkSceneFixture::TearDown();
    }

    // kSurfaceCells x kSurfaceCells unit quads from (-14, 0, -6), two triangles each, normals up.
    void cookSurfaceMesh() {
        std::vector<Vector3> vertices;
        std::vector<uint32_t> triangles;
        for (uint32_t z = 0; z <= kSurfaceCells; ++z) {
            for (uint32_t x = 0; x <= kSurfaceCells; ++x) {
                vertices.push_back(Vector3{-14.0f + float(x), surfaceBump(x, z), -6.0f + float(z)});
            }
        }
        for (uint32_t z = 0; z < kSurfaceCells; ++z) {
            for (uint32_t x = 0; x < kSurfaceCells; ++x) {
                const uint32_t a = z * (kSurfaceCells + 1) + x, b = a + 1, c = a + kSurfaceCells + 1,
                               d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        }
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(vertices.size());
        description.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        description.pointStride = 12;
        description.triangleStride = 12;
        description.points = vertices.data();
        description.triangles = triangles.data();
        PhysicsByteStream cooked;
        ASSERT_TRUE(cookTriangleMesh(description, cooked));
        mesh = std::make_unique<TriangleMesh>();
        ASSERT_TRUE(mesh->loadCookedTriangleMesh(cooked));
    }
    // A squat hull of eight points.
    void loadHull() {
        const std::vector<Vector3> points = {
            {-0.3f, -0.2f, -0.25f}, {0.35f, -0.2f, -0.2f}, {0.3f, -0.2f, 0.3f}, {-0.25f, -0.2f, 0.3f},
            {-0.2f, 0.2f, -0.15f},  {0.2f, 0.25f, -0.2f},  {0.15f, 0.2f, 0.2f}, {-0.2f, 0.2f, 0.15f}};
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(points.size());
        description.pointStride = sizeof(Vector3);
        description.points = points.data();
        description.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        ASSERT_TRUE(cookConvexMesh(description, cooked));
        hull.userObject = &hull;
        ASSERT_TRUE(hull.load(cooked));
    }
    // (kFieldCells + 1)^2 samples of the bumps in steps of 0.01.
    void loadHeightfield() {
        constexpr uint32_t kLines = kFieldCells + 1;
        for (uint32_t r = 0; r < kLines; ++r) {
            for (uint32_t c = 0; c < kLines; ++c) {
                samples.push_back(
                    HeightfieldSample{static_cast<int16_t>(std::lround(100.0f * surfaceBump(r, c))), 0, 0});
            }
        }
        HeightFieldDescriptor descriptor;
        descriptor.rowCount = kLines;
        descriptor.columnCount = kLines;
        descriptor.sampleStride = sizeof(HeightfieldSample);
        descriptor.samples = samples.data();
        heightfield = std::make_unique<HeightFieldData>();
        ASSERT_TRUE(heightfield->load(descriptor, samples.size() * sizeof(HeightfieldSample)));
    }

    void addSurfaces(SceneCore* scene) {
        ShapeCreationRecord meshRecord;
        meshRecord.kind = kShapeTriangleMesh;
        meshRecord.triangleMesh = mesh.get();
        ASSERT_NE(keepShape(scene->createShape(meshRecord)), nullptr);
        ShapeCreationRecord fieldRecord;
        fieldRecord.kind = kShapeHeightfield;
        fieldRecord.heightField = heightfield.get();
        fieldRecord.heightScale = 0.01f;
        // Material 0 is the samples' own; the hole material is one no sample uses.
        fieldRecord.holeMaterial = 127;
        fieldRecord.localPosition.set(kFieldHeapX - 0.5f * kFieldCells, 0.0f, -0.5f * kFieldCells);
        ASSERT_NE(keepShape(scene->createShape(fieldRecord)), nullptr);
    }
    RigidBodyCore* addKindBody(SceneCore* scene, uint32_t kind, const Vector3& position,
                               const Quaternion& tilt) {
        BodyCoreDescriptor body;
        body.globalPosition = position;
        body.globalOrientation = tilt;
        body.wakeCounter = 0.4f;
        body.inverseMass = 1.0f;
        body.inverseInertia.set(8.0f, 8.0f, 8.0f);
        body.maxAngularVelocitySq = 49.0f;
        body.sleepLinearVelocitySq = 0.0225f;
        body.sleepAngularVelocitySq = 0.0225f;
        body.solverIterationCount = 8;
        RigidBodyCore* made = scene->createBody(body);
        if (made == nullptr) {
            return nullptr;
        }
        ShapeCreationRecord shape;
        shape.kind = kind;
        shape.body = made;
        shape.radius = kind == kShapeCapsule ? 0.2f : 0.3f;
        shape.halfHeight = 0.3f;
        shape.halfExtents.set(0.3f, 0.2f, 0.25f);
        shape.convexMesh = &hull;
        keepShape(scene->createShape(shape));
        return made;
    }

    std::unique_ptr<TriangleMesh> mesh;
    ConvexMeshCore hull;
    std::vector<HeightfieldSample> samples;
    std::unique_ptr<HeightFieldData> heightfield;
};

TEST_F(SceneSurfaceDeterminismTest,
       BodiesOnAMeshAndAHeightfieldAreBitEqualAfterEveryStepWithOneAndFourWorkers) {
    std::vector<testsupport::StepTrace> traces;
    for (const uint32_t workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -9.81f, 0.0f);
        descriptor.workerThreadCount = workers;
        SdkScene* scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        SceneCore* core = scene->getLowLevelScene();
        MaterialCore* material = core->getMaterial(0);
        material->setCoefficient(0, 0.5f);
        material->setCoefficient(1, 0.5f);
        material->setCoefficient(2, 0.0f);
        addSurfaces(core);
        // The mesh takes the kinds it has contacts for (spheres and capsules); the heightfield all four.
        const uint32_t meshKinds[] = {kShapeCapsule, kShapeSphere};
        const uint32_t fieldKinds[] = {kShapeSphere, kShapeCapsule, kShapeBox, kShapeConvex};
        std::vector<RigidBodyCore*> bodies;
        // Over the mesh (centred on (-8, 0)) a spread grid, each body landing on the mesh alone; over the
        // heightfield's centre (kFieldHeapX, 0) a heap in a narrow column, so that the bodies also land on
        // each other.
        for (uint32_t i = 0; i < 12; ++i) {
            const Vector3 position{-9.63f + 1.0f * static_cast<float>(i % 4),
                                   0.6f + 0.1f * static_cast<float>(i),
                                   -0.81f + 1.0f * static_cast<float>(i / 4)};
            const float angle = 0.35f * static_cast<float>(i);
            const Quaternion tilt{std::sin(angle) * 0.6f, 0.0f, std::sin(angle) * 0.8f, std::cos(angle)};
            bodies.push_back(addKindBody(core, meshKinds[i % 2], position, tilt));
            ASSERT_NE(bodies.back(), nullptr);
        }
        for (uint32_t i = 0; i < 12; ++i) {
            const Vector3 position{kFieldHeapX + 0.3f * static_cast<float>(i % 3) - 0.3f,
                                   0.6f + 0.7f * static_cast<float>(i), 0.25f * static_cast<float>(i % 2)};
            const float angle = 0.35f * static_cast<float>(i);
            const Quaternion tilt{std::sin(angle) * 0.6f, 0.0f, std::sin(angle) * 0.8f, std::cos(angle)};
            bodies.push_back(addKindBody(core, fieldKinds[i % 4], position, tilt));
            ASSERT_NE(bodies.back(), nullptr);
        }
        testsupport::StepTrace& trace = traces.emplace_back();
        for (uint32_t step = 0; step < kSurfaceSceneSteps; ++step) {
            stepScene(scene, kSurfaceSceneStep);
            testsupport::addRigidBodies(trace.emplace_back(), bodies);
        }
        std::vector<float> poses;
        for (const RigidBodyCore* body : bodies) {
            const RigidPose& pose = body->getPose();
            poses.insert(poses.end(), {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                                       pose.rotation.y, pose.rotation.z, pose.rotation.w});
        }
        // The heaps came to rest on their surfaces, not through them.
        for (size_t b = 0; b < bodies.size(); ++b) {
            EXPECT_GT(poses[7 * b + 1], -1.0f) << "body " << b;
        }
        releaseShapes();
        m_root->releaseScene(scene);
    }
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(traces[0], traces[1])));
}

} // namespace

} // namespace vireo::physicssdk
