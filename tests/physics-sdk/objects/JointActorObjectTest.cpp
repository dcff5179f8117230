// Joints between the object layer's own actor objects: the factory hands the joint core the actors' body
// cores, takes the joint's scene from them, reads their world poses for the frames, and a joint operation
// that wakes its actors raises each body's wake counter through the actor core.
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "support/PhysicsActorDoubles.h"
#include "support/PhysicsJointDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

using testing_actors::RecordingBodyCore;

// Joins a scene core double, on which the actors are made, to a joint scene double, on which the
// joints are made. Actors made through dynamicActor are released in TearDown.
class JointActorObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
        // Both write locks take their records from the SDK allocator.
        m_lock = std::make_unique<PhysicsMutex>();
        m_scene = std::make_unique<JointDoubleScene>();
        installObjectDebuggerLink(&m_link);
        // Ties the two doubles together: the actors belong to the scene core, and through this
        // pointer the joint finds the scene that the first test expects from getScene.
        m_sceneCore.scene.interfaceScene = m_scene.get();
    }
    void TearDown() override {
        // The scene goes before the actors its joints refer to. The lock follows the actors that
        // were created with it, and the root goes after both.
        m_scene.reset();
        for (api::ActorObject* actor : m_actors) {
            api::releaseActorObject(actor);
        }
        installObjectDebuggerLink(nullptr);
        m_lock.reset();
        m_root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    api::ActorObject* dynamicActor(const Vector3& position) {
        BodyDescriptor body;
        body.mass = 2.0f;
        body.principalInertia.set(1.0f, 1.0f, 1.0f);
        ActorDescriptor descriptor;
        // The descriptor only points at the local body descriptor, so both must stay alive until
        // createActorObject returns.
        descriptor.body = &body;
        descriptor.worldPose.translation = position;
        api::ActorObject* actor = api::createActorObject(&m_sceneCore, m_lock.get(), 77, descriptor);
        // A failed creation returns null and is not listed, so TearDown releases real actors only;
        // the tests assert on the result.
        if (actor != nullptr) {
            m_actors.push_back(actor);
        }
        return actor;
    }
    RecordingBodyCore& bodyOf(api::ActorObject* actor) {
        // The cast is unchecked and relies on the scene core double giving its actors
        // RecordingBodyCore bodies.
        return *static_cast<RecordingBodyCore*>(actor->getCore().body);
    }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    RecordingDebuggerLink m_link;
    SdkRoot* m_root = nullptr;
    testing_actors::DoubleSceneCore m_sceneCore;
    std::unique_ptr<JointDoubleScene> m_scene;
    std::unique_ptr<PhysicsMutex> m_lock;
    std::vector<api::ActorObject*> m_actors;
};

TEST_F(JointActorObjectTest, TheCoreGetsTheActorsBodiesAndTheJointTheirScene) {
    api::ActorObject* first = dynamicActor({1.0f, 0.0f, 0.0f});
    api::ActorObject* second = dynamicActor({-1.0f, 0.0f, 0.0f});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    HingeJointDescriptor descriptor;
    descriptor.actors[0] = first;
    descriptor.actors[1] = second;
    PhysicsJoint* joint = m_scene->createJoint(descriptor);
    ASSERT_NE(joint, nullptr);
    const JointCommonCoreRecord& built = m_scene->cores.back().common;
    EXPECT_EQ(built.bodies[0], first->getCore().body);
    EXPECT_EQ(built.bodies[1], second->getCore().body);
    EXPECT_EQ(joint->getScene(), m_scene.get());

    joint->setWorldAnchor({0.0f, 2.0f, 0.0f});
    // The actors have only a translation, so a local anchor is the world anchor minus the
    // position: (0, 2, 0) - (1, 0, 0) = (-1, 2, 0) for the first, and (1, 2, 0) for the second at
    // x = -1.
    const Vector3& anchor0 = m_scene->lastCore().common.localAnchors[0];
    const Vector3& anchor1 = m_scene->lastCore().common.localAnchors[1];
    EXPECT_FLOAT_EQ(anchor0.x, -1.0f);
    EXPECT_FLOAT_EQ(anchor0.y, 2.0f);
    EXPECT_FLOAT_EQ(anchor1.x, 1.0f);
    EXPECT_FLOAT_EQ(anchor1.y, 2.0f);
}

TEST_F(JointActorObjectTest, AJointOperationWakesEachBodyThroughItsActorCore) {
    api::ActorObject* first = dynamicActor({0.0f, 0.0f, 0.0f});
    ASSERT_NE(first, nullptr);
    HingeJointDescriptor descriptor;
    // The second actor stays null, which attaches the joint to the world and leaves a single body
    // to wake.
    descriptor.actors[0] = first;
    PhysicsJoint* joint = m_scene->createJoint(descriptor);
    ASSERT_NE(joint, nullptr);
    // Cleared after the joint is made, so a wake during creation cannot pass for the one that
    // setBreakLimits has to cause.
    bodyOf(first).wakeCounter = 0.0f;
    joint->setBreakLimits(10.0f, 20.0f);
    EXPECT_EQ(bodyOf(first).wakeCounter, kWakeCounterResetValue);
}

} // namespace
} // namespace vireo::physicssdk
