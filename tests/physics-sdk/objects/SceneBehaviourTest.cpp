// Bodies stepped through a scene (simulate, then the blocking fetch, as the engine drives it) on a ground
// box of the scene core: a unit box set down on the ground rests at its half height within the contact
// tolerance; a box dropped from h with restitution e rises again to e^2 h within 5 % (a table of heights
// and restitutions); a box on a slope stays when tan(angle) is below the static friction and slides, with
// the acceleration its dynamic friction leaves, when it is above (a table of frictions a degree either
// side of their angle); ten unit boxes stacked in a column stay within 0.01 of their places for 600 steps.
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vireo::physicssdk {

namespace {

constexpr float kBehaviourGravity = -9.81f;
constexpr float kBehaviourStep = 1.0f / 60.0f;
constexpr float kBehaviourHalf = 0.5f;
// The distance a resting contact may sink into or float above its support.
constexpr float kBehaviourContactTolerance = 0.02f;
// The scene core's default material coefficients: dynamic friction, static friction, restitution.
constexpr uint32_t kBehaviourDynamicFriction = 0;
constexpr uint32_t kBehaviourStaticFriction = 1;
constexpr uint32_t kBehaviourRestitution = 2;
constexpr double kBehaviourPi = 3.14159265358979323846;

} // namespace

class SceneBehaviourTest : public SdkSceneFixture {
protected:
    SdkScene* makeScene(float friction, float restitution) {
        return makeScene(friction, friction, restitution);
    }
    SdkScene* makeScene(float staticFriction, float dynamicFriction, float restitution) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kBehaviourGravity, 0.0f);
        SdkScene* scene = createScene(descriptor);
        if (scene != nullptr) {
            MaterialCore* material = scene->getLowLevelScene()->getMaterial(0);
            material->setCoefficient(kBehaviourDynamicFriction, dynamicFriction);
            material->setCoefficient(kBehaviourStaticFriction, staticFriction);
            material->setCoefficient(kBehaviourRestitution, restitution);
        }
        return scene;
    }
    const Vector3 kUnitHalf{kBehaviourHalf, kBehaviourHalf, kBehaviourHalf};
};

TEST_F(SceneBehaviourTest, AUnitBoxSetOnTheGroundRestsAtItsHalfHeight) {
    SdkScene* scene = makeScene(0.5f, 0.0f);
    ASSERT_NE(scene, nullptr);
    addStaticBox(scene->getLowLevelScene(), Vector3{0.0f, -0.5f, 0.0f}, Vector3{20.0f, 0.5f, 20.0f});
    RigidBodyCore* box = addBoxBody(scene->getLowLevelScene(), Vector3{0.0f, 1.5f, 0.0f}, kUnitHalf);
    ASSERT_NE(box, nullptr);
    for (uint32_t i = 0; i < 240; ++i) {
        stepScene(scene, kBehaviourStep);
    }
    EXPECT_NEAR(box->massPose.position.y, kBehaviourHalf, kBehaviourContactTolerance);
    EXPECT_FALSE(box->isAwake()) << "a resting body falls asleep";
}

// ---- restitution ----

struct BehaviourDrop {
    const char* name;
    float height; // of the box's bottom face above the ground
    float restitution;
};

class SceneRestitutionTest : public SceneBehaviourTest, public testing::WithParamInterface<BehaviourDrop> {};

// The apex is the highest the bottom face gets between the bounce and the turn of the first rise. The
// push out of the landing's penetration must not reach the velocity that carries on: a solver that puts it
// there sends the box dropped from 3 m at restitution 0.5 up to 0.98 m, 30 % above e^2 h.
TEST_P(SceneRestitutionTest, ABoxDroppedWithRestitutionRisesToTheSquareOfItTimesTheHeight) {
    const float e = GetParam().restitution;
    const float h = GetParam().height;
    SdkScene* scene = makeScene(0.0f, 0.0f, e);
    ASSERT_NE(scene, nullptr);
    addStaticBox(scene->getLowLevelScene(), Vector3{0.0f, -0.5f, 0.0f}, Vector3{20.0f, 0.5f, 20.0f});
    RigidBodyCore* box =
        addBoxBody(scene->getLowLevelScene(), Vector3{0.0f, kBehaviourHalf + h, 0.0f}, kUnitHalf);
    ASSERT_NE(box, nullptr);
    bool bounced = false;
    float apex = 0.0f;
    for (uint32_t i = 0; i < 600; ++i) {
        const float before = box->linearVelocity.y;
        stepScene(scene, kBehaviourStep);
        if (!bounced && before < 0.0f && box->linearVelocity.y > 0.0f) {
            bounced = true;
        }
        if (bounced) {
            apex = std::max(apex, box->massPose.position.y - kBehaviourHalf);
            if (box->linearVelocity.y < 0.0f) {
                break;
            }
        }
    }
    ASSERT_TRUE(bounced);
    EXPECT_NEAR(apex, e * e * h, 0.05f * e * e * h);
}

// Drops that meet the ground at different depths within the step they are caught in.
INSTANTIATE_TEST_SUITE_P(Drops, SceneRestitutionTest,
                         testing::Values(BehaviourDrop{"TwoMetresAtSixTenths", 2.0f, 0.6f},
                                         BehaviourDrop{"TwoAndAHalfMetresAtSixTenths", 2.5f, 0.6f},
                                         BehaviourDrop{"ThreeMetresAtAHalf", 3.0f, 0.5f},
                                         BehaviourDrop{"OneAndAHalfMetresAtNineTenths", 1.5f, 0.9f},
                                         BehaviourDrop{"FourMetresAtEightTenths", 4.0f, 0.8f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- friction on a slope ----

struct BehaviourSlope {
    const char* name;
    float staticFriction;
    float dynamicFriction;
    double degreesFromFrictionAngle; // the slope less atan(static friction)
    bool sleeps;                     // false: the box is kept from sleeping, so friction alone holds it
};

class SceneSlopeTest : public SceneBehaviourTest, public testing::WithParamInterface<BehaviourSlope> {};

// The box is set down touching the slope, at rest. Below the friction angle it stays where it was set.
// Above it, the box slides from rest with the acceleration g (sin a - dynamic friction x cos a) that
// the slope's pull and the dynamic friction leave, so after t it has moved g (sin a - mu cos a) t^2 / 2.
// Friction solved in every pass holds this: taken only in the last pass (and the finish) it lets the box
// half a degree below its friction angle creep 0.14 m, and the one half a degree above slide 11 % too far.
TEST_P(SceneSlopeTest, ABoxOnASlopeSlidesExactlyWhenTheSlopeIsSteeperThanItsStaticFriction) {
    const BehaviourSlope& c = GetParam();
    SdkScene* scene = makeScene(c.staticFriction, c.dynamicFriction, 0.0f);
    ASSERT_NE(scene, nullptr);
    const double frictionAngle = std::atan(static_cast<double>(c.staticFriction));
    const double angle = frictionAngle + c.degreesFromFrictionAngle * kBehaviourPi / 180.0;
    // A slope tilted about z: its top face's normal is (-sin, cos, 0).
    const Quaternion tilt{0.0f, 0.0f, static_cast<float>(std::sin(angle / 2)),
                          static_cast<float>(std::cos(angle / 2))};
    addStaticBox(scene->getLowLevelScene(), Vector3{0.0f, 0.0f, 0.0f}, Vector3{20.0f, 0.5f, 20.0f}, tilt);
    const Vector3 normal{static_cast<float>(-std::sin(angle)), static_cast<float>(std::cos(angle)), 0.0f};
    const float lift = 0.5f + kBehaviourHalf; // set down touching the slope
    RigidBodyCore* box = addBody(scene->getLowLevelScene(), Vector3{normal.x * lift, normal.y * lift, 0.0f},
                                 kShapeBox, 0.0f, kUnitHalf, tilt);
    ASSERT_NE(box, nullptr);
    if (!c.sleeps) {
        box->sleepLinearVelocitySq = 0.0f;
        box->sleepAngularVelocitySq = 0.0f;
    }
    const Vector3 start = box->massPose.position;
    constexpr uint32_t kSteps = 180;
    for (uint32_t i = 0; i < kSteps; ++i) {
        stepScene(scene, kBehaviourStep);
    }
    const float dx = box->massPose.position.x - start.x;
    const float dy = box->massPose.position.y - start.y;
    const double moved = std::sqrt(dx * dx + dy * dy);
    if (c.degreesFromFrictionAngle < 0.0) {
        EXPECT_LT(moved, 0.05) << "below the friction angle the box stays";
    } else {
        const double t = kSteps * static_cast<double>(kBehaviourStep);
        const double pull = -kBehaviourGravity * (std::sin(angle) - c.dynamicFriction * std::cos(angle));
        const double slid = 0.5 * pull * t * t;
        EXPECT_NEAR(moved, slid, 0.05 * slid) << "above it the box slides down";
    }
}

// A degree either side of the friction angle (and six, with the box free to sleep as the scene sets it
// up), for low, middling and high friction and for a static friction above the dynamic one.
INSTANTIATE_TEST_SUITE_P(
    Slopes, SceneSlopeTest,
    testing::Values(BehaviourSlope{"FrictionHalfSixDegreesBelowStands", 0.5f, 0.5f, -6.0, true},
                    BehaviourSlope{"FrictionHalfSixDegreesAboveSlides", 0.5f, 0.5f, 6.0, true},
                    BehaviourSlope{"FrictionTwoTenthsADegreeBelowStands", 0.2f, 0.2f, -1.0, false},
                    BehaviourSlope{"FrictionTwoTenthsADegreeAboveSlides", 0.2f, 0.2f, 1.0, false},
                    BehaviourSlope{"FrictionHalfADegreeBelowStands", 0.5f, 0.5f, -1.0, false},
                    BehaviourSlope{"FrictionHalfADegreeAboveSlides", 0.5f, 0.5f, 1.0, false},
                    BehaviourSlope{"FrictionEightTenthsADegreeBelowStands", 0.8f, 0.8f, -1.0, false},
                    BehaviourSlope{"FrictionEightTenthsADegreeAboveSlides", 0.8f, 0.8f, 1.0, false},
                    BehaviourSlope{"StaticAboveDynamicADegreeBelowStands", 0.6f, 0.3f, -1.0, false},
                    BehaviourSlope{"StaticAboveDynamicADegreeAboveSlidesOnTheDynamic", 0.6f, 0.3f, 1.0,
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneBehaviourTest, TenStackedUnitBoxesStayInPlaceForSixHundredSteps) {
    SdkScene* scene = makeScene(0.5f, 0.0f);
    ASSERT_NE(scene, nullptr);
    addStaticBox(scene->getLowLevelScene(), Vector3{0.0f, -0.5f, 0.0f}, Vector3{20.0f, 0.5f, 20.0f});
    std::vector<RigidBodyCore*> boxes;
    for (uint32_t i = 0; i < 10; ++i) {
        boxes.push_back(addBoxBody(scene->getLowLevelScene(),
                                   Vector3{0.0f, kBehaviourHalf + static_cast<float>(i), 0.0f}, kUnitHalf));
        ASSERT_NE(boxes.back(), nullptr);
    }
    float worst = 0.0f;
    for (uint32_t step = 0; step < 600; ++step) {
        stepScene(scene, kBehaviourStep);
        for (uint32_t i = 0; i < boxes.size(); ++i) {
            const Vector3& p = boxes[i]->massPose.position;
            const float dy = p.y - (kBehaviourHalf + static_cast<float>(i));
            worst = std::max(worst, std::sqrt(p.x * p.x + dy * dy + p.z * p.z));
        }
    }
    EXPECT_LE(worst, 0.01f) << "the farthest a box got from its place";
}

} // namespace vireo::physicssdk
