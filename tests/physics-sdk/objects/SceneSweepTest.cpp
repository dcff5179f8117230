// Actor sweeps through the real SDK root and scene, down to the shape kinds' sweep operations: a sphere
// actor swept down onto a static box gets the box's shape at the fraction of its closed form with the
// box's top normal; a box actor swept onto the descriptor's ground plane meets it where its lowest face
// does, and sweeping it away from the plane or along it meets nothing; statics are skipped when only
// dynamics are asked for; an actor's own shapes are never hit; and a swept collision mesh made by the
// root gives the shapes that hold it its skeleton (a tetrahedron's 4 triangles and 6 edges), is refused
// release while held (code 2) and is freed when let go.
#include "physics-sdk/collision/Pruner.h"
#include "physics-sdk/collision/PrunerObject.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo::physicssdk {
namespace {

class SceneSweepTest : public SdkSceneFixture {
protected:
    SdkScene* makeScene(bool groundPlane) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, 0.0f, 0.0f);
        descriptor.addGroundPlane = groundPlane ? 1 : 0;
        return createScene(descriptor);
    }
    static Matrix3x4 at(const Vector3& position) {
        Matrix3x4 pose;
        pose.rotation.setIdentity();
        pose.translation = position;
        return pose;
    }
    static PhysicsActor* addActor(SdkScene* scene, const Vector3& position, ShapeDescriptor& shape,
                                  bool dynamic) {
        ActorDescriptor actor;
        actor.worldPose = at(position);
        actor.shapes.pushBack(&shape);
        BodyDescriptor body;
        if (dynamic) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        return scene->createActor(actor);
    }
};

TEST_F(SceneSweepTest, ASphereSweptOntoAStaticBoxHitsItsTopAtTheClosedFormFraction) {
    SdkScene* scene = makeScene(false);
    ASSERT_NE(scene, nullptr);
    BoxShapeDescriptor box;
    box.dimensions.set(1.0f, 1.0f, 1.0f);
    PhysicsActor* block = addActor(scene, Vector3{0, 0, 0}, box, false);
    SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    PhysicsActor* ball = addActor(scene, Vector3{0.2f, 5.0f, -0.3f}, sphere, true);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(ball, nullptr);
    stepScene(scene, 1.0f / 60.0f);
    SweepHit hit;
    const Vector3 motion{0, -10, 0};
    ASSERT_EQ(ball->sweepLinear(motion, kSweepStatics | kSweepDynamics, nullptr, 1, &hit, nullptr, nullptr),
              1u);
    // From y = 5 the ball's bottom (4.5) meets the top face (1) after 3.5 of the 10.
    EXPECT_NEAR(hit.fraction, 0.35f, 1e-5f);
    EXPECT_EQ(hit.hitShape, block->getShapes()[0]);
    EXPECT_EQ(hit.sweepShape, ball->getShapes()[0]);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-4f);
    // Only dynamics asked for: the static box is not a candidate.
    SweepHit none;
    EXPECT_EQ(ball->sweepLinear(motion, kSweepDynamics, nullptr, 1, &none, nullptr, nullptr), 0u);
    // The box swept up at the ball hits it, never itself.
    SweepHit up;
    ASSERT_EQ(block->sweepLinear(Vector3{0, 10, 0}, kSweepStatics | kSweepDynamics, nullptr, 1, &up, nullptr,
                                 nullptr),
              1u);
    EXPECT_EQ(up.hitShape, ball->getShapes()[0]);
    EXPECT_NEAR(up.fraction, 0.35f, 1e-4f);
}

struct PlaneSweepMotionCase {
    const char* name;
    Vector3 motion;
    uint32_t hits;
    float fraction;
};

class SceneSweepPlaneTest : public SceneSweepTest,
                            public testing::WithParamInterface<PlaneSweepMotionCase> {};

TEST_P(SceneSweepPlaneTest, ABoxActorMeetsTheGroundPlaneOnlyWithinItsMotion) {
    const PlaneSweepMotionCase& c = GetParam();
    SdkScene* scene = makeScene(true);
    ASSERT_NE(scene, nullptr);
    BoxShapeDescriptor box;
    box.dimensions.set(0.5f, 0.5f, 0.5f);
    PhysicsActor* crate = addActor(scene, Vector3{0, 3, 0}, box, true);
    ASSERT_NE(crate, nullptr);
    stepScene(scene, 1.0f / 60.0f);
    SweepHit hit;
    ASSERT_EQ(crate->sweepLinear(c.motion, kSweepStatics, nullptr, 1, &hit, nullptr, nullptr), c.hits);
    if (c.hits == 1) {
        EXPECT_NEAR(hit.fraction, c.fraction, 1e-5f);
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-6f);
    }
}

// The box's bottom face is 2.5 above the plane.
INSTANTIATE_TEST_SUITE_P(Motions, SceneSweepPlaneTest,
                         testing::Values(PlaneSweepMotionCase{"Down", Vector3{0, -5, 0}, 1, 0.5f},
                                         PlaneSweepMotionCase{"Away", Vector3{0, 5, 0}, 0, 0.0f},
                                         PlaneSweepMotionCase{"Along", Vector3{5, 0, 0}, 0, 0.0f},
                                         PlaneSweepMotionCase{"Short", Vector3{0, -2, 0}, 0, 0.0f}),
                         [](const testing::TestParamInfo<PlaneSweepMotionCase>& info) {
                             return std::string(info.param.name);
                         });

// The scene core's shapes, found through its pruners.
std::vector<ShapeCore*> sceneSweepShapeCores(SdkScene* scene) {
    QueryScratch scratch;
    PrunerResults found;
    MinMaxBox everywhere;
    everywhere.set(-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f);
    scene->getLowLevelScene()->pruningManager.overlapAabb(scratch, found, everywhere, 3, 0xFFFFFFFFu);
    std::vector<ShapeCore*> out;
    for (uint32_t i = 0; i < found.size(); ++i) {
        out.push_back(static_cast<ShapeCore*>(static_cast<PrunerObject*>(found.at(i))->owner));
    }
    scratch.release();
    found.release();
    return out;
}

TEST_F(SceneSweepTest, ARootsSweptMeshGivesTheShapesHoldingItItsSkeleton) {
    SdkScene* scene = makeScene(false);
    ASSERT_NE(scene, nullptr);
    const Vector3 vertices[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint32_t triangles[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    HullMeshDescriptor descriptor;
    descriptor.pointCount = 4;
    descriptor.triangleCount = 4;
    descriptor.pointStride = sizeof(Vector3);
    descriptor.triangleStride = 12;
    descriptor.points = vertices;
    descriptor.triangles = triangles;
    SweptCollisionMesh* mesh = m_root->createSweptMesh(descriptor);
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->internal.skeleton, nullptr);
    EXPECT_EQ(mesh->internal.skeleton->triangleCount(), 4u);
    EXPECT_EQ(mesh->internal.skeleton->edgeCount(), 6u);
    SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    PhysicsActor* ball = addActor(scene, Vector3{0, 2, 0}, sphere, true);
    ASSERT_NE(ball, nullptr);
    PhysicsShape* shape = ball->getShapes()[0];
    shape->setSweptMesh(mesh);
    EXPECT_EQ(shape->getSweptMesh(), mesh);
    const std::vector<ShapeCore*> cores = sceneSweepShapeCores(scene);
    ASSERT_EQ(cores.size(), 1u);
    EXPECT_EQ(cores[0]->sweptSkeleton, mesh->internal.skeleton);
    EXPECT_TRUE(cores[0]->hasSweptCapability());
    // Held: refused.
    m_root->releaseSweptMesh(mesh);
    EXPECT_EQ(lastReportCode(), 2);
    EXPECT_EQ(m_root->getHullMeshCount(), 1u);
    shape->setSweptMesh(nullptr);
    EXPECT_EQ(cores[0]->sweptSkeleton, nullptr);
    m_root->releaseSweptMesh(mesh);
    EXPECT_EQ(m_root->getHullMeshCount(), 0u);
    // A descriptor naming a vertex past its count builds nothing.
    uint32_t damaged[4][3] = {{0, 2, 1}, {0, 1, 4}, {0, 3, 2}, {1, 2, 3}};
    descriptor.triangles = damaged;
    EXPECT_EQ(m_root->createSweptMesh(descriptor), nullptr);
    EXPECT_EQ(lastReportCode(), 1);
}

} // namespace
} // namespace vireo::physicssdk
