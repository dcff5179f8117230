// The checked build's validation of a scene core after its step, shown to pass on what real steps leave and
// to fire on a structure broken on purpose: the islands (member lists and counts, each body in exactly one)
// and the pair manager's interactions against their shapes' pair lists, both ways.

#include "SceneStepTestScene.h"
#include "support/AssertRecorder.h"

namespace vireo::physicssdk::geometrytest {
namespace {

const Vector3 kValidationHalf{0.5f, 0.5f, 0.5f};

// Two boxes dropped side by side onto a static box: after a few steps both touch the ground.
class SceneValidationTest : public SceneStepTestScene {
protected:
    void SetUp() override {
        SceneStepTestScene::SetUp();
        makeStepScene(Vector3{0, -9.81f, 0});
        makeStaticBox(Vector3{10, 0.5f, 10}, Vector3{0, -0.5f, 0});
        left = makeBox(kValidationHalf, Vector3{-1, 0.6f, 0}, 1.0f);
        right = makeBox(kValidationHalf, Vector3{1, 0.6f, 0}, 1.0f);
        for (int i = 0; i < 10; ++i) {
            stepOnce(1.0f / 60.0f);
        }
    }
    ScenePairManager& pairs() { return *stepScene->stepPairManager; }

    RigidBodyCore* left = nullptr;
    RigidBodyCore* right = nullptr;
};

TEST_F(SceneValidationTest, WhatTheStepsLeavePasses) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    ASSERT_NE(stepScene->stepPairManager, nullptr);
    ASSERT_EQ(pairs().interactionCount(), 2u);
    stepScene->validateStructures();
    EXPECT_TRUE(recorder.failures().empty()) << recorder.failures().front();
}

TEST_F(SceneValidationTest, AnIslandCountThatDisagreesWithItsMemberListIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    left->islandCount = 2;
    stepScene->validateIslands();
    left->islandCount = 1;
    EXPECT_TRUE(recorder.saw("an island's member list holds its member count"));
}

TEST_F(SceneValidationTest, ABodyJoinedToAnIslandThatDoesNotListItIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    right->islandParent = left;
    stepScene->validateIslands();
    right->islandParent = right;
    EXPECT_TRUE(recorder.saw("each body of a live actor is a member of exactly one island"));
}

TEST_F(SceneValidationTest, AMemberWhoseLinksNameAnotherRootIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    left->islandNext = right;
    left->islandCount = 2;
    left->islandTail = right;
    stepScene->validateIslands();
    left->islandNext = nullptr;
    left->islandCount = 1;
    left->islandTail = left;
    EXPECT_TRUE(recorder.saw("an island's members name its root"));
}

TEST_F(SceneValidationTest, AnInteractionMissingFromItsShapesPairListIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    PairInteraction* pair = pairs().interactionAt(0);
    PointerArray& listed = pair->shapes[1]->element.pairs;
    listed.removeSwapLast(pair->asElement(), nullptr);
    pairs().validate();
    listed.pushBack(pair->asElement());
    EXPECT_TRUE(recorder.saw("an interaction is listed once in each of its shapes' pair lists"));
}

TEST_F(SceneValidationTest, AShapesPairListHoldingAnotherShapesInteractionIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    // The left box's ground pair also listed with the right box's shape.
    PairInteraction* leftPair = pairs().interactionAt(0);
    PairInteraction* rightPair = pairs().interactionAt(1);
    ShapeCore* rightShape = rightPair->shapes[0]->body == right ? rightPair->shapes[0] : rightPair->shapes[1];
    ASSERT_FALSE(leftPair->involvesShape(rightShape));
    rightShape->element.pairs.pushBack(leftPair->asElement());
    pairs().validate();
    rightShape->element.pairs.removeSwapLast(leftPair->asElement(), nullptr);
    EXPECT_TRUE(recorder.saw("a shape's pair list holds interactions of that shape"));
}

TEST_F(SceneValidationTest, AShapesPairListHoldingAnInteractionTheManagerDroppedIsNamed) {
    if (!kAssertsEnabled) {
        GTEST_SKIP() << "the validation is compiled out";
    }
    testsupport::AssertRecorder recorder;
    // The manager's list loses an interaction that both of its shapes still list.
    PairInteraction* dropped = pairs().interactionAt(1);
    pairs().interactions.popBack();
    pairs().validate();
    pairs().interactions.pushBack(dropped);
    EXPECT_TRUE(recorder.saw("a shape's pair list holds interactions the manager keeps"));
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
