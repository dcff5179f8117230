// Covers pair ignore flags cleared while their shapes overlap, through the real SDK root and scene: two
// overlapping balls whose actor pair or shape pair is ignored from the start keep their interaction
// filtered and stay put; once the flag is cleared, the next step refilters their interaction (no longer a
// filtered one) and they push apart.

#include "physics-sdk/objects/InteractionSceneLink.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

namespace vireo::physicssdk {
namespace {

constexpr float kFlagChangeStep = 1.0f / 60.0f;
// The balls' centres this far apart on x, radius 0.5: they overlap by 0.4.
constexpr float kFlagChangeGap = 0.6f;

struct FlagChangeCase {
    const char* name;
    bool onShapes;
};

class ScenePairFlagChangesTest : public SdkSceneFixture, public testing::WithParamInterface<FlagChangeCase> {
protected:
    PhysicsActor* addBall(SdkScene* scene, float x) {
        SphereShapeDescriptor sphere;
        sphere.radius = 0.5f;
        BodyDescriptor body;
        ActorDescriptor actor;
        actor.worldPose.rotation.fromQuaternion(Quaternion{0, 0, 0, 1});
        actor.worldPose.translation.set(x, 2.0f, 0.0f);
        actor.shapes.pushBack(&sphere);
        actor.body = &body;
        actor.density = 1.0f;
        return scene->createActor(actor);
    }
    void setIgnore(SdkScene* scene, PhysicsActor* a, PhysicsActor* b, bool on) {
        const uint32_t flags = on ? kPairFlagIgnore : 0u;
        if (GetParam().onShapes) {
            scene->setShapePairFlags(a->getShapes()[0], b->getShapes()[0], flags);
        } else {
            scene->setActorPairFlags(a, b, flags);
        }
    }
    static uint32_t filteredInteractions(SdkScene* scene) {
        api::InteractionSceneLink* link = api::interactionSceneLinkOf(scene->getLowLevelScene());
        return link != nullptr ? link->getManager().interactionCount(api::kInteractionFiltered) : 0xFFFFFFFFu;
    }
    static float gap(const PhysicsActor* a, const PhysicsActor* b) {
        Vector3 pa;
        Vector3 pb;
        a->getWorldPosition(pa);
        b->getWorldPosition(pb);
        return pb.x - pa.x;
    }
};

TEST_P(ScenePairFlagChangesTest, AClearedIgnoreFlagRefiltersTheOverlappingPairAtTheNextStep) {
    SceneDescriptor descriptor;
    descriptor.gravity.set(0.0f, 0.0f, 0.0f);
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    PhysicsActor* left = addBall(scene, 0.0f);
    PhysicsActor* right = addBall(scene, kFlagChangeGap);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    setIgnore(scene, left, right, true);
    for (int n = 0; n < 3; ++n) {
        stepScene(scene, kFlagChangeStep);
    }
    EXPECT_EQ(filteredInteractions(scene), 1u) << "the ignored pair's interaction is a filtered one";
    EXPECT_EQ(gap(left, right), kFlagChangeGap);
    setIgnore(scene, left, right, false);
    stepScene(scene, kFlagChangeStep);
    EXPECT_EQ(filteredInteractions(scene), 0u) << "refiltered in the first step after the flag was cleared";
    EXPECT_GT(gap(left, right), kFlagChangeGap) << "and the balls push apart";
}

INSTANTIATE_TEST_SUITE_P(Flags, ScenePairFlagChangesTest,
                         testing::Values(FlagChangeCase{"ActorPair", false},
                                         FlagChangeCase{"ShapePair", true}),
                         [](const testing::TestParamInfo<FlagChangeCase>& info) { return info.param.name; });

} // namespace
} // namespace vireo::physicssdk
