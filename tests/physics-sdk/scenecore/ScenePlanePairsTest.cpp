// Covers the pairs a real scene's step makes with a static plane: a tilted plane (its normal on no axis)
// gets interactions only with the boxes that reach its solid side, however near its broad-phase box brings
// the others; a box that comes down to it gains its interaction in the step after; a plane on an axis
// pairs as its box gives; a shape released between steps takes its interactions with it, whether its
// partner is a box or a tilted plane.

#include "SceneStepTestScene.h"
#include "physics-sdk/scenecore/PairInteraction.h"
#include "physics-sdk/scenecore/ShapeTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr float kPlaneStepDt = 1.0f / 60.0f;
constexpr float kPlaneBoxHalf = 0.5f;

class ScenePlanePairsTest : public SceneStepTestScene {
protected:
    void SetUp() override {
        SceneStepTestScene::SetUp();
        makeStepScene(Vector3{0.0f, 0.0f, 0.0f});
    }
    ShapeCore* makePlane(const Vector3& normal, float distance) {
        ShapeCreationRecord record;
        record.kind = kShapePlane;
        record.planeNormal = normal;
        record.planeDistance = distance;
        auto* shape = static_cast<ShapeCore*>(stepScene->createShape(record));
        EXPECT_NE(shape, nullptr);
        if (shape != nullptr) {
            madeShapes.push_back(shape);
        }
        return shape;
    }
    // The interactions of the last step that join the plane and the shape.
    uint32_t interactionsWith(const ShapeCore* plane, const ShapeCore* shape) const {
        ScenePairManager* pairs = stepScene->stepPairManager;
        uint32_t count = 0;
        for (uint32_t i = 0; pairs != nullptr && i < pairs->interactionCount(); ++i) {
            const PairInteraction* pair = pairs->interactionAt(i);
            count += pair->involvesShape(plane) && pair->involvesShape(shape) ? 1 : 0;
        }
        return count;
    }
    // The lowest of a cube's corners against the plane n.p + d (solid where it is not above zero).
    static float lowestCorner(const Vector3& normal, float distance, const Vector3& centre) {
        return normal.dot(centre) -
               kPlaneBoxHalf * (std::fabs(normal.x) + std::fabs(normal.y) + std::fabs(normal.z)) + distance;
    }
};

TEST_F(ScenePlanePairsTest, ATiltedPlaneMakesNoPairsWithTheBoxesFarFromItsSolidSide) {
    const float s = 1.0f / std::sqrt(2.0f);
    const Vector3 normal{s, s, 0.0f};
    ShapeCore* plane = makePlane(normal, 0.0f);
    const Vector3 centres[] = {{0.0f, 0.0f, 0.0f},     {0.0f, 30.0f, 0.0f}, {40.0f, 40.0f, 5.0f},
                               {-20.0f, 60.0f, -9.0f}, {3.0f, -3.2f, 0.0f}, {500.0f, 0.0f, 0.0f}};
    std::vector<ShapeCore*> boxes;
    for (const Vector3& centre : centres) {
        makeBox(Vector3{kPlaneBoxHalf, kPlaneBoxHalf, kPlaneBoxHalf}, centre, 1.0f);
        boxes.push_back(madeShapes.back());
    }
    stepOnce(kPlaneStepDt);
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const bool reaches = lowestCorner(normal, 0.0f, centres[i]) <= 0.0f;
        EXPECT_EQ(interactionsWith(plane, boxes[i]), reaches ? 1u : 0u);
    }
}

TEST_F(ScenePlanePairsTest, ABoxThatComesDownToATiltedPlaneGainsItsPair) {
    const Vector3 normal{0.0f, 0.6f, 0.8f};
    ShapeCore* plane = makePlane(normal, 0.0f);
    RigidBodyCore* body =
        makeBox(Vector3{kPlaneBoxHalf, kPlaneBoxHalf, kPlaneBoxHalf}, Vector3{0, 20, 0}, 1.0f);
    ShapeCore* box = madeShapes.back();
    stepOnce(kPlaneStepDt);
    EXPECT_EQ(interactionsWith(plane, box), 0u);
    body->setGlobalPosition(Vector3{0.0f, 0.2f, 0.0f});
    stepOnce(kPlaneStepDt);
    stepOnce(kPlaneStepDt);
    EXPECT_EQ(interactionsWith(plane, box), 1u);
}

TEST_F(ScenePlanePairsTest, APlaneOnAnAxisPairsWithTheBoxesItsBoxReaches) {
    ShapeCore* plane = makePlane(Vector3{0.0f, 1.0f, 0.0f}, 0.0f);
    makeBox(Vector3{kPlaneBoxHalf, kPlaneBoxHalf, kPlaneBoxHalf}, Vector3{0.0f, 0.4f, 0.0f}, 1.0f);
    ShapeCore* near = madeShapes.back();
    makeBox(Vector3{kPlaneBoxHalf, kPlaneBoxHalf, kPlaneBoxHalf}, Vector3{0.0f, 30.0f, 0.0f}, 1.0f);
    ShapeCore* far = madeShapes.back();
    stepOnce(kPlaneStepDt);
    EXPECT_EQ(interactionsWith(plane, near), 1u);
    EXPECT_EQ(interactionsWith(plane, far), 0u);
}

struct ReleaseCase {
    const char* name;
    bool tiltedPlane;
};

class ScenePairReleaseTest : public ScenePlanePairsTest, public testing::WithParamInterface<ReleaseCase> {};

TEST_P(ScenePairReleaseTest, AReleasedShapeTakesItsInteractionsWithIt) {
    const float s = 1.0f / std::sqrt(2.0f);
    ShapeCore* partner =
        GetParam().tiltedPlane
            ? makePlane(Vector3{s, s, 0.0f}, 0.0f)
            : makeStaticBox(Vector3{kPlaneBoxHalf, kPlaneBoxHalf, kPlaneBoxHalf}, Vector3{0.0f, -0.9f, 0.0f});
    makeBox(Vector3{kPlaneBoxHalf, kPlaneBoxHalf, kPlaneBoxHalf}, Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
    ShapeCore* released = madeShapes.back();
    stepOnce(kPlaneStepDt);
    ASSERT_EQ(interactionsWith(partner, released), 1u);
    madeShapes.pop_back();
    released->release();
    released->~ShapeCore();
    physicsFree(released);
    EXPECT_EQ(stepScene->stepPairManager->interactionCount(), 0u);
    stepOnce(kPlaneStepDt);
    stepOnce(kPlaneStepDt);
    EXPECT_EQ(stepScene->stepPairManager->interactionCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Partners, ScenePairReleaseTest,
                         testing::Values(ReleaseCase{"Box", false}, ReleaseCase{"TiltedPlane", true}),
                         [](const testing::TestParamInfo<ReleaseCase>& info) { return info.param.name; });

} // namespace
} // namespace vireo::physicssdk::geometrytest
