// Covers the visualisation at the end of a real simulate call (a scene core made by the factory, stepped by
// the low level): each call clears the debug renderable and draws the current bounds of the visualised
// shape (a falling body's box follows it, never doubled), a call with 0 substeps clears and draws too, and
// with the visualisation scale at zero a call leaves the renderable empty.

#include "SceneStepTestScene.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr float kStepVisualDt = 1.0f / 60.0f;
constexpr uint32_t kStepVisualYellow = 0xFFFFFF00u;

class SceneStepVisualisationTest : public SceneStepTestScene {
protected:
    void SetUp() override {
        SceneStepTestScene::SetUp();
        savedScale = getSdkParameterTable().values[kSdkParameterVisualizationScale];
        savedBounds = getSdkParameterTable().values[kSdkParameterShapeBounds];
        getSdkParameterTable().values[kSdkParameterVisualizationScale] = 1.0f;
        getSdkParameterTable().values[kSdkParameterShapeBounds] = 1.0f;
    }
    void TearDown() override {
        getSdkParameterTable().values[kSdkParameterVisualizationScale] = savedScale;
        getSdkParameterTable().values[kSdkParameterShapeBounds] = savedBounds;
        SceneStepTestScene::TearDown();
    }
    // The one drawn box's centre height, after checking that exactly one yellow box was drawn.
    float drawnCentreHeight() const {
        const SceneDebugBuffer& drawn = stepScene->debugRenderable;
        EXPECT_EQ(drawn.boxes.size(), 1u);
        if (drawn.boxes.size() != 1) {
            return 0.0f;
        }
        EXPECT_EQ(drawn.boxes[0].colour, kStepVisualYellow);
        EXPECT_FLOAT_EQ(drawn.boxes[0].halfExtents.y, 0.5f);
        return drawn.boxes[0].centre.y;
    }

    float savedScale = 0.0f;
    float savedBounds = 0.0f;
};

TEST_F(SceneStepVisualisationTest, EachSimulateCallDrawsTheVisualisedShapeWhereItIsNow) {
    ASSERT_NE(makeStepScene(Vector3{0.0f, -9.81f, 0.0f}), nullptr);
    makeStaticBox(Vector3{5.0f, 0.5f, 5.0f}, Vector3{0.0f, -0.5f, 0.0f});
    RigidBodyCore* body = makeBox(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.0f, 10.0f, 0.0f}, 1.0f);
    ShapeCore* falling = madeShapes.back();
    falling->shapeFlags |= kShapeFlagVisualization;

    float previous = 10.0f;
    for (int i = 0; i < 5; ++i) {
        stepOnce(kStepVisualDt);
        const float height = drawnCentreHeight();
        EXPECT_FLOAT_EQ(height, body->massPose.position.y) << i;
        EXPECT_LT(height, previous) << i;
        previous = height;
    }

    stepScene->simulate(0);
    EXPECT_FLOAT_EQ(drawnCentreHeight(), body->massPose.position.y);

    getSdkParameterTable().values[kSdkParameterVisualizationScale] = 0.0f;
    stepOnce(kStepVisualDt);
    EXPECT_EQ(stepScene->debugRenderable.primitiveCount(), 0u);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
