// Cloths of a cloth compartment collide with the primary scene's shapes through their copies: a sheet made
// in a cloth compartment and dropped on a primary box, sphere or static hull comes to rest on it no deeper
// than its thickness, with one and with four worker threads alike; the copies go when the sheet is moved
// far away or released; a sheet of the primary scene has nothing mirrored for it.
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/objects/ClothObject.h"
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/CompartmentMirrorManager.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "support/PhysicsByteStream.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr float kMirrorClothStep = 1.0f / 60.0f;
constexpr uint32_t kMirrorClothSteps = 150;
// The sheet: (kSheetCells + 1)^2 vertices kSheetSpacing apart in a horizontal plane at kSheetHeight,
// centred over the origin.
constexpr uint32_t kSheetCells = 8;
// Eight cells of 0.1 make a sheet 0.8 wide, from -0.4 to 0.4 on x and z. That lies well inside the
// box's and the hull's top, but its corners, about 0.57 from the axis, reach past the sphere's
// radius of 0.5 and can hang down.
constexpr float kSheetSpacing = 0.1f;
constexpr float kSheetHeight = 0.3f;
// Used both as the cloth's thickness and as the deepest penetration expectRestsOn accepts, so
// changing it moves the two together.
constexpr float kSheetThickness = 0.02f;
// Every shape's top is at y = 0 over the origin.
constexpr float kShapeHalf = 1.0f;
constexpr float kSphereRadius = 0.5f;

enum class Support { kBox, kSphere, kHull };

// Needs initPhysicsCooking to have run. A failed cook is recorded with EXPECT_TRUE, because the
// ASSERT macros cannot be used in a function that returns a value; the bytes are returned even
// then, and the null check on the mesh in SetUp ends the test.
std::vector<uint8_t> mirrorClothCookSheet() {
    std::vector<Vector3> positions;
    std::vector<uint32_t> triangles;
    const float half = 0.5f * kSheetSpacing * float(kSheetCells);
    for (uint32_t r = 0; r <= kSheetCells; ++r) {
        for (uint32_t c = 0; c <= kSheetCells; ++c) {
            positions.push_back(
                Vector3{float(c) * kSheetSpacing - half, kSheetHeight, float(r) * kSheetSpacing - half});
        }
    }
    for (uint32_t r = 0; r < kSheetCells; ++r) {
        for (uint32_t c = 0; c < kSheetCells; ++c) {
            // Corner indices in row-major order with 9 vertices a row: r = 1, c = 2 gives a = 11,
            // b = 12, d = 20, e = 21, so the triangles are (11, 20, 12) and (12, 20, 21). Both
            // wind so that their normals point up (+y).
            const uint32_t a = r * (kSheetCells + 1) + c, b = a + 1, d = a + kSheetCells + 1, e = d + 1;
            triangles.insert(triangles.end(), {a, d, b, b, d, e});
        }
    }
    ClothMeshDescription d;
    d.kind = kClothPrimitiveTriangles;
    d.vertexCount = uint32_t(positions.size());
    d.positionStride = sizeof(Vector3);
    d.positions = positions.data();
    d.triangleCount = uint32_t(triangles.size() / 3);
    // Three 32-bit indices for each triangle, tightly packed.
    d.triangleStride = 12;
    d.triangles = triangles.data();
    PhysicsByteStream stream;
    EXPECT_TRUE(cookClothMesh(d, stream));
    return stream.bytes;
}

// The cast is unchecked, so the cloth must be a ClothObject. The mirror manager's cell counts are
// asked for by this core, not by the public cloth.
CoreCloth* mirrorClothCoreOf(PhysicsCloth* cloth) {
    return static_cast<ClothObject*>(cloth)->getCore();
}

// Returns a snapshot that stays valid after the cloth is released.
std::vector<Vector3> mirrorClothPositions(PhysicsCloth* cloth) {
    CoreCloth* core = mirrorClothCoreOf(cloth);
    std::vector<Vector3> out(core->getParticleCount());
    core->getParticlePositions(out.data(), sizeof(Vector3));
    return out;
}

// How far the point lies inside the support (0 outside it).
float mirrorClothDepth(Support support, const Vector3& p) {
    if (support == Support::kSphere) {
        // The centre lies one radius below the origin, as addSupport places it. The point (0,
        // -0.01, 0) is 0.49 from it and so 0.01 deep.
        const Vector3 c{0.0f, -kSphereRadius, 0.0f};
        const float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
        return std::max(0.0f, kSphereRadius - std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    // Box and hull: [-1, 1] x [-1, 0] x [-1, 1]; a point that went through the top and out below counts
    // as deep as it fell.
    if (std::fabs(p.x) > kShapeHalf || std::fabs(p.z) > kShapeHalf) {
        // Beside the footprint nothing counts as deep, however low the point hangs.
        return 0.0f;
    }
    return std::max(0.0f, -p.y);
}

class CompartmentClothMirrorTest : public SdkSceneFixture {
protected:
    // The base goes first because the allocator, the stream and the root used here come from it;
    // cooking must be open before the sheet is cooked.
    void SetUp() override {
        SdkSceneFixture::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
        PhysicsByteStream stream;
        stream.bytes = mirrorClothCookSheet();
        mesh = m_root->createClothMesh(stream);
        ASSERT_NE(mesh, nullptr);
    }
    void TearDown() override {
        // The root is released while cooking is still open and then cleared, so that no stale
        // pointer is left for the base's TearDown.
        if (m_root != nullptr) {
            m_root->release();
            m_root = nullptr;
        }
        closePhysicsCooking();
        SdkSceneFixture::TearDown();
    }

    SdkScene* makeScene(uint32_t workers) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -9.81f, 0.0f);
        descriptor.workerThreadCount = workers;
        return createScene(descriptor);
    }
    // No body is set, which makes the actor static. The descriptor holds only a pointer to the
    // shape, so the caller's shape must live until createActor returns.
    PhysicsActor* addStatic(SdkScene* scene, ShapeDescriptor& shape, const Vector3& at) {
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = at;
        actor.shapes.pushBack(&shape);
        return scene->createActor(actor);
    }
    // Returns null when the hull cannot be cooked or created, so callers assert the result before
    // stepping.
    PhysicsActor* addSupport(SdkScene* scene, Support support) {
        switch (support) {
        case Support::kBox: {
            BoxShapeDescriptor box;
            // These are half extents: 0.5 around a centre at y = -0.5 spans y from -1 to 0.
            box.dimensions = Vector3{kShapeHalf, 0.5f, kShapeHalf};
            return addStatic(scene, box, Vector3{0.0f, -0.5f, 0.0f});
        }
        case Support::kSphere: {
            SphereShapeDescriptor sphere;
            sphere.radius = kSphereRadius;
            return addStatic(scene, sphere, Vector3{0.0f, -kSphereRadius, 0.0f});
        }
        case Support::kHull: {
            std::vector<Vector3> points;
            for (int i = 0; i < 8; ++i) {
                // Each bit of i picks one side on one axis: i = 5 gives (1, -1, 1) and i = 2 gives
                // (-1, 0, -1). The corners already stand at their final places, so the actor sits
                // at the origin.
                points.push_back({(i & 1) ? kShapeHalf : -kShapeHalf, (i & 2) ? 0.0f : -1.0f,
                                  (i & 4) ? kShapeHalf : -kShapeHalf});
            }
            MeshDescription description;
            description.vertexCount = 8;
            description.pointStride = sizeof(Vector3);
            description.points = points.data();
            description.flags = kConvexFlagComputeHull;
            PhysicsByteStream cooked;
            if (!cookConvexMesh(description, cooked)) {
                return nullptr;
            }
            ConvexShapeDescriptor hull;
            hull.mesh = m_root->createConvexMesh(cooked);
            return hull.mesh != nullptr ? addStatic(scene, hull, Vector3{0.0f, 0.0f, 0.0f}) : nullptr;
        }
        }
        return nullptr;
    }
    // A null compartment puts the sheet in the primary scene. No pose is given, since the cooked
    // vertices already hold the starting height.
    PhysicsCloth* makeSheet(SdkScene* scene, SceneCompartment* compartment) {
        ClothDescriptor d;
        d.mesh = mesh;
        d.scalar1 = kSheetThickness;
        d.compartment = compartment;
        return scene->createCloth(d);
    }
    SceneCompartment* makeClothCompartment(SdkScene* scene) {
        CompartmentDescriptor descriptor;
        descriptor.type = kCompartmentTypeCloth;
        return scene->createCompartment(descriptor);
    }
    static void expectRestsOn(Support support, const std::vector<Vector3>& positions) {
        // With no positions at all this start value remains and the lower bound below fails, so an
        // empty sheet cannot pass.
        float highest = -1e30f;
        for (const Vector3& p : positions) {
            EXPECT_LE(mirrorClothDepth(support, p), kSheetThickness) << p.x << " " << p.y << " " << p.z;
            highest = std::max(highest, p.y);
        }
        // It fell from its height onto the support's top.
        EXPECT_LT(highest, kSheetHeight - 0.1f);
        // Catches a sheet that slid off or dropped right through the sphere: far below,
        // mirrorClothDepth gives 0 and the depth check alone would accept it.
        EXPECT_GT(highest, -kSheetThickness);
    }

    PhysicsClothMesh* mesh = nullptr;
};

TEST_F(CompartmentClothMirrorTest,
       ASheetInAClothCompartmentRestsOnEachPrimaryShapeAlikeWithOneAndFourWorkers) {
    for (const Support support : {Support::kBox, Support::kSphere, Support::kHull}) {
        SCOPED_TRACE(static_cast<int>(support));
        std::vector<std::vector<Vector3>> runs;
        for (const uint32_t workers : {1u, 4u}) {
            SCOPED_TRACE(workers);
            SdkScene* scene = makeScene(workers);
            ASSERT_NE(scene, nullptr);
            ASSERT_NE(addSupport(scene, support), nullptr);
            SceneCompartment* compartment = makeClothCompartment(scene);
            ASSERT_NE(compartment, nullptr);
            PhysicsCloth* cloth = makeSheet(scene, compartment);
            ASSERT_NE(cloth, nullptr);
            CompartmentMirrorManager& mirrors = scene->getExtension().mirrors();
            for (uint32_t i = 0; i < kMirrorClothSteps; ++i) {
                stepScene(scene, kMirrorClothStep);
            }
            EXPECT_EQ(mirrors.mirroredObjectCount(), 1u);
            EXPECT_NE(mirrors.clothCellCount(mirrorClothCoreOf(cloth)), 0u);
            // Taken before the release below; index 0 holds the run with one worker, index 1 the
            // run with four.
            runs.push_back(mirrorClothPositions(cloth));
            expectRestsOn(support, runs.back());
            scene->releaseCloth(cloth);
            // No step lies between the release and these checks, so releasing the cloth must
            // itself drop the copy and the cells.
            EXPECT_EQ(mirrors.mirroredObjectCount(), 0u);
            EXPECT_EQ(mirrors.heldCellCount(), 0u);
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        // Comparing bytes is stricter than comparing floats: even 0.0 and -0.0 would differ.
        EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(Vector3)), 0);
    }
}

TEST_F(CompartmentClothMirrorTest, TheCopiesGoWhenTheSheetIsMovedFarAway) {
    SdkScene* scene = makeScene(1);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(addSupport(scene, Support::kBox), nullptr);
    PhysicsCloth* cloth = makeSheet(scene, makeClothCompartment(scene));
    ASSERT_NE(cloth, nullptr);
    CompartmentMirrorManager& mirrors = scene->getExtension().mirrors();
    for (uint32_t i = 0; i < 30; ++i) {
        stepScene(scene, kMirrorClothStep);
    }
    // Shows that the copy existed, so that the zero after the move means it was removed. It also
    // fails if the compartment was null and the sheet landed in the primary scene.
    ASSERT_EQ(mirrors.mirroredObjectCount(), 1u);
    std::vector<Vector3> moved = mirrorClothPositions(cloth);
    for (Vector3& p : moved) {
        // The box ends at x = 1, so no primary shape is near the sheet's new place around x = 100.
        p.x += 100.0f;
    }
    cloth->setParticlePositions(moved.data(), sizeof(Vector3));
    // A cell the sheet left stays for a few further updates before it is reported removed.
    for (uint32_t i = 0; i < 30; ++i) {
        stepScene(scene, kMirrorClothStep);
    }
    EXPECT_EQ(mirrors.mirroredObjectCount(), 0u);
    // The sheet still holds cells at its new place; the copy went because those are empty, not
    // because paging stopped.
    EXPECT_NE(mirrors.clothCellCount(mirrorClothCoreOf(cloth)), 0u);
}

TEST_F(CompartmentClothMirrorTest, ASheetOfThePrimarySceneHasNothingMirroredAndStillRestsOnTheBox) {
    SdkScene* scene = makeScene(1);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(addSupport(scene, Support::kBox), nullptr);
    PhysicsCloth* cloth = makeSheet(scene, nullptr);
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(mirrorClothCoreOf(cloth)->registry->getMirror(), nullptr);
    for (uint32_t i = 0; i < kMirrorClothSteps; ++i) {
        stepScene(scene, kMirrorClothStep);
    }
    CompartmentMirrorManager& mirrors = scene->getExtension().mirrors();
    EXPECT_EQ(mirrors.mirroredObjectCount(), 0u);
    EXPECT_EQ(mirrors.heldCellCount(), 0u);
    // Here the sheet meets the box itself, under the same bounds as the sheets that rest on a
    // copy.
    expectRestsOn(Support::kBox, mirrorClothPositions(cloth));
}

} // namespace
} // namespace vireo::physicssdk
