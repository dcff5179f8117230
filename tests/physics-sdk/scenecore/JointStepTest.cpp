// Covers breakable joints stepped by the scene core's real step over the real low-level scene: a body held
// up by a limit plane of the world under a load that grows each step breaks its joint in the first step
// whose load reaches the threshold, reported by one event whatever the steps after, and then falls freely.

#include "SceneStepTestScene.h"
#include "physics-sdk/scenecore/SceneJoints.h"

#include <memory>

namespace vireo::physicssdk::geometrytest {
namespace {

class JointStepTest : public SceneStepTestScene {
protected:
    void TearDown() override {
        joint.reset();
        SceneStepTestScene::TearDown();
    }
    std::unique_ptr<JointCore> joint;
};

TEST_F(JointStepTest, AJointBreaksInTheFirstStepItsLoadReachesTheThresholdAndIsReportedOnce) {
    const float g = 9.81f, mass = 2.0f, dt = 1.0f / 60.0f, growth = 6.0f, threshold = 0.9f;
    makeStepScene(Vector3{0, -g, 0});
    RigidBodyCore* body = makeBody(boxBodyDescriptor(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0, 0, 0}, mass));
    JointCoreDescriptor descriptor;
    descriptor.bodies[0] = body;
    descriptor.maxForce = threshold;
    joint = std::make_unique<JointCore>(descriptor);
    stepScene->addJoint(joint.get());
    // The body's centre starts just behind the world plane y = 0.001, which holds it up.
    ASSERT_TRUE(joint->setLimitPoint(Vector3{0, 0, 0}, false));
    ASSERT_TRUE(joint->addLimitPlane(Vector3{0, 1, 0}, Vector3{0, 0.001f, 0}, 0.0f));
    // Step k's load is the weight and a force of k times the growth, both downwards; the plane's row must
    // take their impulse over the step to hold the body, and breaks the joint once that reaches the
    // threshold (its bounds keep it from taking more).
    const auto load = [&](int k) { return (double(mass) * g + double(growth) * k) * dt; };
    int expected = 1;
    while (load(expected) < threshold) {
        ++expected;
    }
    const int steps = expected + 4;
    int brokeAt = 0;
    for (int k = 1; k <= steps; ++k) {
        const Vector3 force{0, -growth * float(k), 0};
        body->addForce(&force, nullptr, kForceModeAcceleration);
        stepOnce(dt);
        if (k < expected) {
            EXPECT_NEAR(body->linearVelocity.y, 0.0f, 1e-4) << "held in step " << k;
        }
        if (brokeAt == 0 && joint->getState() == kJointBroken) {
            brokeAt = k;
        }
    }
    EXPECT_EQ(brokeAt, expected);
    ASSERT_EQ(stepScene->eventList.size(), 1u);
    const auto* event = static_cast<const JointBreakEvent*>(stepScene->eventList.at(0));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->joint, joint.get());
    EXPECT_FLOAT_EQ(event->breakImpulse, threshold);
    EXPECT_EQ(joint->limitPlanes->row, 0u);
    // What the row did not take in the breaking step, then every later step's load, moves the body.
    double velocity = -(load(expected) - threshold) / mass;
    for (int k = expected + 1; k <= steps; ++k) {
        velocity -= load(k) / mass;
    }
    EXPECT_NEAR(body->linearVelocity.y, velocity, 1e-3 * (1.0 - velocity));
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
