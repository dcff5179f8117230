// Fifty jointed bodies in a real scene (the SDK root's scene, stepped by simulate and the blocking fetch):
// five chains of ten boxes hung from the world by hinges (two of them projecting, so that the joint trees
// and their projection pass run), limited hinges and fixed joints, swinging down onto a ground box, give
// bodies bit-equal after each of 600 steps with one and with four built-in worker threads.
#include "physics-sdk/scenecore/JointKinds.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/simulation/CoreJoints.h"
#include "support/SdkSceneFixture.h"
#include "support/StepComparison.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kJointDeterminismStep = 1.0f / 60.0f;
constexpr uint32_t kJointDeterminismSteps = 600;
constexpr uint32_t kDeterminismChains = 5;
constexpr uint32_t kDeterminismLinks = 10;
constexpr float kDeterminismLinkHalf = 0.1f;
constexpr float kDeterminismLinkSpacing = 0.3f;
constexpr float kDeterminismHangHeight = 3.0f;

class SceneJointDeterminismTest : public SdkSceneFixture {
protected:
    void releaseJoints() {
        for (JointCore* joint : joints) {
            destroyCoreJoint(joint);
        }
        joints.clear();
    }
    void TearDown() override {
        releaseJoints();
        SdkSceneFixture::TearDown();
    }

    // A joint of the type between parent (null: the world) and child, at the world point, with the
    // identity frame (joint axis z).
    JointCore* join(SceneCore* scene, int32_t type, RigidBodyCore* parent, RigidBodyCore* child,
                    const Vector3& anchor, const void* record) {
        JointCoreDescriptor descriptor;
        descriptor.bodies[0] = parent;
        descriptor.bodies[1] = child;
        RigidBodyCore* sides[2] = {parent, child};
        for (int i = 0; i < 2; ++i) {
            Vector3 local = anchor;
            if (sides[i] != nullptr) {
                local.subtractInPlace(sides[i]->getPose().position);
            }
            descriptor.localAnchor[i] = local;
        }
        JointCore* joint = scene->createJoint(jointCreationSlotOfType(type), descriptor, record);
        if (joint != nullptr) {
            joints.push_back(joint);
        }
        return joint;
    }

    std::vector<JointCore*> joints;
};

TEST_F(SceneJointDeterminismTest, FiftyJointedBodiesAreBitEqualAfterEveryStepWithOneAndFourWorkers) {
    std::vector<testsupport::StepTrace> traces;
    for (const uint32_t workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -9.81f, 0.0f);
        descriptor.workerThreadCount = workers;
        SdkScene* scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        SceneCore* core = scene->getLowLevelScene();
        MaterialCore* material = core->getMaterial(0);
        material->setCoefficient(0, 0.5f);
        material->setCoefficient(1, 0.5f);
        ASSERT_NE(addStaticBox(core, Vector3{1.5f, -0.5f, 2.0f}, Vector3{4.0f, 0.5f, 4.0f}), nullptr);

        HingeCoreDescriptor plainHinge;
        HingeCoreDescriptor projectingHinge;
        projectingHinge.projectionMode = 1;
        projectingHinge.projectionDistance = 0.01f;
        HingeCoreDescriptor limitedHinge;
        limitedHinge.flags = kHingeLimitEnabled;
        limitedHinge.limitLow.value = -0.4f;
        limitedHinge.limitHigh.value = 0.4f;
        struct ChainKind {
            int32_t type;
            const void* record;
        };
        const ChainKind kinds[kDeterminismChains] = {{kJointTypeHinge, &plainHinge},
                                                     {kJointTypeHinge, &projectingHinge},
                                                     {kJointTypeHinge, &limitedHinge},
                                                     {kJointTypeFixed, nullptr},
                                                     {kJointTypeHinge, &projectingHinge}};
        std::vector<RigidBodyCore*> bodies;
        for (uint32_t chain = 0; chain < kDeterminismChains; ++chain) {
            // Each chain starts level along x (the last one tilted down a little) from its world hinge.
            const float z = static_cast<float>(chain);
            const float drop = chain == kDeterminismChains - 1 ? 0.2f : 0.0f;
            RigidBodyCore* parent = nullptr;
            for (uint32_t link = 0; link < kDeterminismLinks; ++link) {
                const float x = kDeterminismLinkSpacing * static_cast<float>(link + 1);
                RigidBodyCore* body =
                    addBoxBody(core, Vector3{x, kDeterminismHangHeight - drop * x, z},
                               Vector3{kDeterminismLinkHalf, kDeterminismLinkHalf, kDeterminismLinkHalf});
                ASSERT_NE(body, nullptr);
                // The first link hangs from the world by a hinge; the rest join their neighbour by the
                // chain's kind, midway between them.
                const ChainKind kind = link == 0 ? ChainKind{kJointTypeHinge, &plainHinge} : kinds[chain];
                const Vector3 anchor{x - 0.5f * kDeterminismLinkSpacing,
                                     kDeterminismHangHeight - drop * (x - 0.5f * kDeterminismLinkSpacing), z};
                JointCore* joint = join(core, kind.type, parent, body, anchor, kind.record);
                ASSERT_NE(joint, nullptr);
                bodies.push_back(body);
                parent = body;
            }
        }
        ASSERT_EQ(bodies.size(), 50u);
        testsupport::StepTrace& trace = traces.emplace_back();
        for (uint32_t step = 0; step < kJointDeterminismSteps; ++step) {
            stepScene(scene, kJointDeterminismStep);
            testsupport::addRigidBodies(trace.emplace_back(), bodies);
        }
        std::vector<float> poses;
        for (const RigidBodyCore* body : bodies) {
            const RigidPose& pose = body->getPose();
            poses.insert(poses.end(), {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x,
                                       pose.rotation.y, pose.rotation.z, pose.rotation.w});
        }
        // The chains swung down and stayed above the ground.
        for (size_t b = 0; b < bodies.size(); ++b) {
            EXPECT_GT(poses[7 * b + 1], -0.2f) << "body " << b;
            EXPECT_LT(poses[7 * b + 1], kDeterminismHangHeight + 0.5f) << "body " << b;
        }
        releaseJoints();
        releaseShapes();
        m_root->releaseScene(scene);
    }
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(traces[0], traces[1])));
}

} // namespace

} // namespace vireo::physicssdk
