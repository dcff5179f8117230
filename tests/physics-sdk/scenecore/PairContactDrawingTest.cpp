// Covers the drawing of the step's pairs by the scene's pair manager: each contact point of a pair's
// constraint (a stand-in low level holds the points) draws its normal from its world point, in red of
// length parameter 36 x scale, else blue of parameter 34 x scale, else yellow of |separation x parameter 35
// x scale| (the separation less both skin widths), and a blue cross for parameter 33; an actor pair draws
// all its interactions once per step (a second drawing in the step adds nothing, the next step draws
// again); nothing is drawn without a contact parameter or while the constraint rests.

#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/FakeLowLevelPairs.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/PairInteraction.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr uint32_t kDrawRed = 0xFF0000u;
constexpr uint32_t kDrawBlue = 0x0000FFu;
constexpr uint32_t kDrawYellow = 0xFFFF00u;

class PairContactDrawingTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        fake.install();
        for (uint32_t id : kDrawingParameters) {
            saved[id] = getSdkParameterTable().values[id];
            getSdkParameterTable().values[id] = 0.0f;
        }
        body0 = makeBody(awakeDescriptor());
        body1 = makeBody(awakeDescriptor());
        body0->setAwake(true);
        body1->setAwake(true);
        // Body 0 at (1, 2, 3) turned a quarter about z: its local x is world y.
        body0->massPose.position.set(1.0f, 2.0f, 3.0f);
        body0->massPose.rotation.set(0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f));
        ShapeCreationRecord record;
        record.body = body0;
        record.skinWidth = 0.01f;
        shape0 = makeShape<BoxShape>(record, body0, Vector3{1.0f, 1.0f, 1.0f});
        record.body = body1;
        record.skinWidth = 0.02f;
        shape1 = makeShape<BoxShape>(record, body1, Vector3{1.0f, 1.0f, 1.0f});
        shape0->lowLevelShape = 0x500001;
        shape1->lowLevelShape = 0x500002;
        actorPair.actors[0] = body0;
        actorPair.actors[1] = body1;
        actorPair.scene = scene.get();
        for (PairInteraction& pair : pairs) {
            pair.initKindOneLevel(shape0, shape1, &actorPair, &manager, kPairKindContactConstraint);
            pair.createContactConstraint();
            manager.interactions.pushBack(&pair);
        }
        // One point on the first interaction, two on the second: at local (0.5, 0, 0), (0, 0.5, 0) and
        // (0, 0, 0.5) of body 0, each with the identity local frame, so every normal is body 0's x (world y).
        const Vector3 locals[3] = {{0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.5f}};
        for (uint32_t i = 0; i < 3; ++i) {
            const LowLevelHandle point = fake.addPoint(pairs[i == 0 ? 0 : 1].contactConstraint);
            fake.point(point).frames[0].position = locals[i];
            fake.point(point).vectors[2] = Vector3{0.13f + 0.1f * float(i), 0.0f, 0.0f};
        }
    }
    void TearDown() override {
        manager.interactions.clear();
        manager.interactions.release();
        for (PairInteraction& pair : pairs) {
            pair.releaseContactConstraint();
        }
        actorPair.stream.stream.destroy();
        drawn.release();
        for (uint32_t id : kDrawingParameters) {
            getSdkParameterTable().values[id] = saved[id];
        }
        GeometryTestScene::TearDown();
    }
    static void setParameter(uint32_t id, float value) { getSdkParameterTable().values[id] = value; }

    // The world points of the three contact points: body 0's position plus the quarter turn of the local
    // point ((x, y, z) to (-y, x, z)).
    static Vector3 worldPoint(uint32_t i) {
        const double local[3][3] = {{0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}};
        return Vector3{float(1.0 - local[i][1]), float(2.0 + local[i][0]), float(3.0 + local[i][2])};
    }
    static void expectLine(const SceneDebugLine& line, const Vector3& start, float length, uint32_t colour) {
        EXPECT_NEAR(line.start.x, start.x, 1e-5);
        EXPECT_NEAR(line.start.y, start.y, 1e-5);
        EXPECT_NEAR(line.start.z, start.z, 1e-5);
        EXPECT_NEAR(line.end.x, start.x, 1e-5);
        EXPECT_NEAR(line.end.y, start.y + length, 1e-5);
        EXPECT_NEAR(line.end.z, start.z, 1e-5);
        EXPECT_EQ(line.colour, colour);
    }

    static constexpr uint32_t kDrawingParameters[] = {9, 33, 34, 35, 36};
    float saved[kSdkParameterCount] = {};
    FakeLowLevelPairs fake;
    ScenePairManager manager{nullptr};
    ActorPair actorPair;
    PairInteraction pairs[2];
    RigidBodyCore* body0 = nullptr;
    RigidBodyCore* body1 = nullptr;
    ShapeCore* shape0 = nullptr;
    ShapeCore* shape1 = nullptr;
    SceneDebugBuffer drawn;
};

TEST_F(PairContactDrawingTest, EachParameterDrawsItsLineFromEveryPoint) {
    struct Case {
        uint32_t parameter;
        float value;
        float scale;
        uint32_t colour;
    };
    const Case cases[] = {
        {36, 1.5f, 2.0f, kDrawRed}, {34, 0.25f, 4.0f, kDrawBlue}, {35, 2.0f, 0.5f, kDrawYellow}};
    uint32_t stamp = 10;
    for (const Case& c : cases) {
        for (uint32_t id : {33u, 34u, 35u, 36u}) {
            setParameter(id, 0.0f);
        }
        // The force parameter wins over the normal one, which wins over the separation one: those it wins
        // over are set too.
        const uint32_t precedence[3] = {36, 34, 35};
        bool below = false;
        for (uint32_t id : precedence) {
            if (below) {
                setParameter(id, 7.0f);
            }
            below = below || id == c.parameter;
        }
        setParameter(c.parameter, c.value);
        setParameter(kSdkParameterVisualizationScale, c.scale);
        drawn.clear();
        manager.drawPairs(drawn, ++stamp);
        ASSERT_EQ(drawn.lines.size(), 3u) << c.parameter;
        for (uint32_t i = 0; i < 3; ++i) {
            const float separation = 0.13f + 0.1f * float(i) - 0.03f;
            const float length =
                c.parameter == 35 ? std::fabs(separation * c.value * c.scale) : c.value * c.scale;
            expectLine(drawn.lines[i], worldPoint(i), length, c.colour);
        }
    }
}

TEST_F(PairContactDrawingTest, TheCrossIsThreeAxisLinesThroughThePoint) {
    setParameter(33, 2.0f);
    setParameter(kSdkParameterVisualizationScale, 0.5f);
    manager.drawPairs(drawn, 5);
    ASSERT_EQ(drawn.lines.size(), 9u);
    const float half = 2.0f * 0.5f * kContactCrossScale;
    for (uint32_t i = 0; i < 3; ++i) {
        const Vector3 p = worldPoint(i);
        for (uint32_t axis = 0; axis < 3; ++axis) {
            const SceneDebugLine& line = drawn.lines[3 * i + axis];
            const float starts[3] = {line.start.x, line.start.y, line.start.z};
            const float ends[3] = {line.end.x, line.end.y, line.end.z};
            const float centre[3] = {p.x, p.y, p.z};
            for (uint32_t k = 0; k < 3; ++k) {
                EXPECT_NEAR(starts[k], centre[k] - (k == axis ? half : 0.0f), 1e-5) << i << axis << k;
                EXPECT_NEAR(ends[k], centre[k] + (k == axis ? half : 0.0f), 1e-5) << i << axis << k;
            }
            EXPECT_EQ(line.colour, kDrawBlue);
        }
    }
}

TEST_F(PairContactDrawingTest, AnActorPairDrawsOncePerStepAndNothingWhileResting) {
    setParameter(kSdkParameterVisualizationScale, 1.0f);
    manager.drawPairs(drawn, 3);
    EXPECT_EQ(drawn.lines.size(), 0u); // no contact parameter

    setParameter(34, 1.0f);
    manager.drawPairs(drawn, 3);
    EXPECT_EQ(drawn.lines.size(), 3u); // both interactions of the actor pair in one drawing
    manager.drawPairs(drawn, 3);
    EXPECT_EQ(drawn.lines.size(), 3u);
    manager.drawPairs(drawn, 4);
    EXPECT_EQ(drawn.lines.size(), 6u);

    // The first interaction's constraint rests: only the second one's two points.
    pairs[0].setTouch(kTouchConstraintResting);
    drawn.clear();
    manager.drawPairs(drawn, 5);
    EXPECT_EQ(drawn.lines.size(), 2u);
    pairs[0].clearTouch(kTouchConstraintResting);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
