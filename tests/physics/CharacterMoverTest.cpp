// The character mover over the main scene: walking with gravity on flat ground at the rest height the
// capsule's sizes and contact margin give, steps below the step height climbed and higher ones not, the
// slope limit's cosine (never negative), the last grounded speed kept in the air, its own transform update
// leaving the fall speed alone while a teleport clears it, root motion with its gravity weight clamped,
// scaled sizes and bounds, fitting without a drawn box, hit messages (and their end when a receiver
// disables the mover during delivery), a walk among falling boxes writing back transforms bit-equal after
// every step with the job queue at 0 and 4 workers, the trigger refusal, and what destruction and shutdown
// leave: no controller, no actor naming the mover, each actor released once.

#include "physics/CharacterMover.h"
#include "physics-sdk/controller/Controller.h"
#include "physics-sdk/controller/ControllerManager.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics/PhysicsTestWorld.h"
#include "support/JobQueueWorkers.h"
#include "support/ReportCapture.h"
#include "support/StepComparison.h"
#include "world/RootMotionMessage.h"
#include "world/components/ObjectDestruction.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace vireo {
namespace {

// Counts the hit messages its entity receives and runs a hook inside each delivery.
class MoverHitReceiver : public Component {
public:
    static constexpr int32_t kClassId = 219;
    MoverHitReceiver(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    static int& count() {
        static int messages = 0;
        return messages;
    }
    static std::function<void()>& onHit() {
        static std::function<void()> hook;
        return hook;
    }
    static int handle(Object*, int, MessageData*) {
        ++count();
        if (onHit()) {
            onHit()();
        }
        return 1;
    }
};

void registerMoverHitReceiverClass() {
    addClassRecord(
        MoverHitReceiver::kClassId, Component::kClassId, "MoverHitReceiver",
        static_cast<int32_t>(sizeof(MoverHitReceiver)),
        [](MemoryLabel label, ObjectCreationMode mode) -> Object* {
            return VIREO_NEW(MoverHitReceiver, label, label, mode);
        },
        false);
}

void registerMoverHitReceiverHandlers() {
    registerMessageHandler(MoverHitReceiver::kClassId, kControllerHitMessage, MoverHitReceiver::handle,
                           kMessageParameterNone);
}

class CharacterMoverTest : public PhysicsTestWorld {
protected:
    void SetUp() override {
        extraClasses = registerMoverHitReceiverClass;
        extraMessageHandlers = registerMoverHitReceiverHandlers;
        PhysicsTestWorld::SetUp();
        extraClasses = nullptr;
        extraMessageHandlers = nullptr;
        time->activeClock.inverseDeltaTime = 1.0f / kStep;
        MoverHitReceiver::count() = 0;
        MoverHitReceiver::onHit() = nullptr;
    }
    void TearDown() override {
        MoverHitReceiver::onHit() = nullptr;
        PhysicsTestWorld::TearDown();
    }

    // A static box whose top face is at the height, spanning the x range and 40 m along z.
    static BoxCollider* block(float minX, float maxX, float top, float depth = 1.0f) {
        Entity* entity = makeEntity({(minX + maxX) * 0.5f, top - depth * 0.5f, 0.0f});
        auto* box = add<BoxCollider>(entity);
        box->setSize({maxX - minX, depth, 40.0f});
        return box;
    }
    static BoxCollider* ground() { return block(-20.0f, 20.0f, 0.0f); }
    static CharacterMover* moverAt(const Vector3& position) {
        return add<CharacterMover>(makeEntity(position));
    }
    // The pivot height at which a mover with its reset values rests on a surface: half its height and the
    // contact margin the controller keeps above it.
    static float restHeight(float surface) {
        return surface + kDefaultMoverHeight * 0.5f + kDefaultContactMargin;
    }
    static Vector3 positionOf(const Component& component) {
        return transformOf(component.getEntity())->getWorldPosition();
    }
    static void settle(CharacterMover& mover) {
        for (int i = 0; i < 100 && !mover.moveWithGravity({0.0f, 0.0f, 0.0f}); ++i) {
        }
    }
    static uint32_t actorsNaming(const Collider* collider) {
        uint32_t found = 0;
        physicssdk::SdkScene* scene = mainSdkScene();
        for (uint32_t i = 0; i < scene->getActorCount(); ++i) {
            physicssdk::PhysicsActor* actor = scene->getActor(i);
            for (uint32_t s = 0; s < actor->getShapeCount(); ++s) {
                found += actor->getShapes()[s]->userData == collider ? 1u : 0u;
            }
        }
        return found;
    }
};

TEST_F(CharacterMoverTest, WalkingWithGravityOnFlatGroundKeepsItsRestHeightAndStaysGrounded) {
    ground();
    CharacterMover* mover = moverAt({0.0f, 1.5f, 0.0f});
    settle(*mover);
    ASSERT_TRUE(mover->isOnGround());
    const float expected = restHeight(0.0f);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(mover->moveWithGravity({2.0f, 5.0f, 1.0f}));
        EXPECT_NEAR(positionOf(*mover).y, expected, 0.01f);
        EXPECT_EQ(mover->getFallSpeed(), 0.0f);
    }
    // 200 steps of 0.02 s at (2, 1) along the ground; y of the speed is never used.
    EXPECT_NEAR(positionOf(*mover).x, 8.0f, 1e-3f);
    EXPECT_NEAR(positionOf(*mover).z, 4.0f, 1e-3f);
    EXPECT_NEAR(mover->getVelocity().x, 2.0f, 1e-2f);
    EXPECT_NEAR(mover->getVelocity().y, 0.0f, 1e-2f);
}

TEST_F(CharacterMoverTest, AStepLowerThanTheStepHeightIsClimbedAndAHigherOneIsNot) {
    struct StepCase {
        float rise;
        bool climbed;
    };
    // The reset step height is kDefaultMoverRadius (0.4).
    const StepCase cases[] = {{0.1f, true}, {0.3f, true}, {0.6f, false}, {1.0f, false}};
    for (const StepCase& row : cases) {
        SCOPED_TRACE(row.rise);
        ground();
        BoxCollider* step = block(2.0f, 20.0f, row.rise, row.rise);
        CharacterMover* mover = moverAt({0.0f, restHeight(0.0f), 0.0f});
        settle(*mover);
        for (int i = 0; i < 150; ++i) {
            mover->moveWithGravity({2.0f, 0.0f, 0.0f});
        }
        const Vector3 at = positionOf(*mover);
        if (row.climbed) {
            EXPECT_NEAR(at.y, restHeight(row.rise), 0.02f);
            EXPECT_GT(at.x, 4.0f);
        } else {
            EXPECT_NEAR(at.y, restHeight(0.0f), 0.02f);
            // Held at the step's face by its radius and contact margin.
            EXPECT_LE(at.x, 2.0f - kDefaultMoverRadius + 1e-3f);
            EXPECT_GT(at.x, 2.0f - kDefaultMoverRadius - kDefaultContactMargin - 0.05f);
        }
        destroyObjectImmediately(mover->getEntity(), false);
        destroyObjectImmediately(step->getEntity(), false);
    }
}

TEST_F(CharacterMoverTest, TheSlopeLimitSentIsTheCosineOfTheAngleAndNeverNegative) {
    CharacterMover* mover = moverAt({0.0f, 5.0f, 0.0f});
    for (const float degrees : {0.0f, 30.0f, 45.0f, 89.0f, 90.0f, 120.0f, 180.0f, -60.0f}) {
        SCOPED_TRACE(degrees);
        physicssdk::Controller* before = mover->getController();
        mover->setMaxSlopeAngle(degrees);
        // A new controller for the new limit.
        ASSERT_NE(mover->getController(), nullptr);
        EXPECT_NE(mover->getController(), before);
        const double cosine = std::cos(static_cast<double>(degrees) * 3.14159265358979323846 / 180.0);
        EXPECT_NEAR(mover->getController()->core()->slopeLimit, cosine > 0.0 ? cosine : 0.0, 1e-6);
        EXPECT_GE(mover->getController()->core()->slopeLimit, 0.0f);
    }
}

TEST_F(CharacterMoverTest, InTheAirTheLastGroundedHorizontalSpeedGoesOn) {
    ground();
    // A ledge 3 m high ending at x = 1.
    BoxCollider* ledge = block(-20.0f, 1.0f, 3.0f, 3.0f);
    (void)ledge;
    CharacterMover* mover = moverAt({0.0f, restHeight(3.0f), 0.0f});
    settle(*mover);
    ASSERT_TRUE(mover->isOnGround());
    ASSERT_TRUE(mover->moveWithGravity({2.0f, 0.0f, 0.0f}));
    // Walk off the ledge; once in the air a new speed is not taken.
    int airborne = 0;
    float lastX = positionOf(*mover).x;
    for (int i = 0; i < 60 && airborne < 5; ++i) {
        const bool grounded =
            mover->moveWithGravity(airborne > 0 ? Vector3{-7.0f, 0.0f, 3.0f} : Vector3{2.0f, 0.0f, 0.0f});
        const float x = positionOf(*mover).x;
        if (!grounded) {
            ++airborne;
            if (airborne > 1) {
                EXPECT_NEAR(x - lastX, 2.0f * kStep, 1e-4f);
                EXPECT_NEAR(positionOf(*mover).z, 0.0f, 1e-5f);
            }
        }
        lastX = x;
    }
    EXPECT_EQ(airborne, 5);
    EXPECT_LT(mover->getFallSpeed(), 0.0f);
}

TEST_F(CharacterMoverTest, ItsOwnMoveLeavesTheFallSpeedAloneAndATeleportClearsIt) {
    CharacterMover* mover = moverAt({0.0f, 50.0f, 0.0f});
    mover->setCenter({0.0f, 0.5f, 0.0f});
    const float g = manager->getGravity().y;
    mover->moveWithGravity({0.0f, 0.0f, 0.0f});
    mover->moveWithGravity({0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(mover->getFallSpeed(), 2.0f * g * kStep);
    // The transform followed the controller: the world centre is the controller's position.
    const physicssdk::Vector3 controllerAt = mover->getController()->getPosition().toFloats();
    EXPECT_NEAR(mover->getWorldCentre().y, controllerAt.y, 1e-5f);
    EXPECT_NEAR(positionOf(*mover).y + 0.5f, controllerAt.y, 1e-5f);
    // A teleport by a script reaches the controller and clears the fall speed.
    transformOf(mover->getEntity())->setWorldPosition({3.0f, 20.0f, -1.0f});
    EXPECT_EQ(mover->getFallSpeed(), 0.0f);
    const physicssdk::ExtendedVector3& teleported = mover->getController()->getPosition();
    EXPECT_NEAR(teleported.x, 3.0, 1e-6);
    EXPECT_NEAR(teleported.y, 20.5, 1e-6);
    EXPECT_NEAR(teleported.z, -1.0, 1e-6);
}

TEST_F(CharacterMoverTest, RootMotionWeighsGravityWithTheWeightClampedToZeroToOne) {
    struct WeightCase {
        float stored;
        float used;
    };
    const WeightCase cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {-1.0f, 0.0f}};
    const float g = manager->getGravity().y;
    for (const WeightCase& row : cases) {
        SCOPED_TRACE(row.stored);
        CharacterMover* mover = moverAt({0.0f, 50.0f, 0.0f});
        const Vector3 before = positionOf(*mover);
        const Quaternion turn{0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f)};
        RootMotionRecord record{{0.1f, 0.05f, -0.2f}, turn, row.stored, 0};
        MessageData data;
        data.value = reinterpret_cast<uintptr_t>(&record);
        mover->getEntity()->sendMessage(kRootMotionMessage, &data);
        EXPECT_EQ(record.consumed, 1);
        const float fall = g * kStep;
        const Vector3 moved = positionOf(*mover) - before;
        EXPECT_NEAR(moved.x, 0.1f, 1e-5f);
        EXPECT_NEAR(moved.y, fall * kStep * row.used + (1.0f - row.used) * 0.05f, 1e-5f);
        EXPECT_NEAR(moved.z, -0.2f, 1e-5f);
        const Quaternion rotation = transformOf(mover->getEntity())->getWorldRotation();
        EXPECT_NEAR(std::fabs(rotation.y), std::sin(0.3f), 1e-5f);
        destroyObjectImmediately(mover->getEntity(), false);
    }
    // A disabled mover leaves the motion to the animator.
    CharacterMover* disabled = moverAt({0.0f, 50.0f, 0.0f});
    disabled->setEnabled(false);
    RootMotionRecord record{{0.1f, 0.0f, 0.0f}, kQuaternionIdentity, 1.0f, 0};
    MessageData data;
    data.value = reinterpret_cast<uintptr_t>(&record);
    disabled->getEntity()->sendMessage(kRootMotionMessage, &data);
    EXPECT_EQ(record.consumed, 0);
}

TEST_F(CharacterMoverTest, ScaledSizesReachTheControllerAndTheBoundsStayUpright) {
    Entity* entity = makeEntity({1.0f, 10.0f, 2.0f});
    transformOf(entity)->setLocalScale({2.0f, 3.0f, -0.5f});
    // Turned a quarter about x: the bounds of an upright capsule do not turn with it.
    transformOf(entity)->setWorldRotation(
        {std::sin(0.25f * 3.14159265f), 0.0f, 0.0f, std::cos(0.25f * 3.14159265f)});
    auto* mover = add<CharacterMover>(entity);
    mover->setRadius(0.25f);
    mover->setHeight(2.0f);
    auto* capsule = static_cast<physicssdk::CapsuleController*>(mover->getController());
    ASSERT_NE(capsule, nullptr);
    // r = 0.25 x max(2, 0.5); height = 2 x 3 - 2 r.
    EXPECT_NEAR(capsule->getRadius(), 0.5f, 1e-5f);
    EXPECT_NEAR(capsule->getHeight(), 5.0f, 1e-5f);
    const CenterExtentBox bounds = mover->getWorldBounds();
    EXPECT_NEAR(bounds.center.y, 10.0f, 1e-5f);
    EXPECT_NEAR(bounds.extent.x, 0.5f, 1e-6f);
    EXPECT_NEAR(bounds.extent.y, 3.0f, 1e-6f);
    EXPECT_NEAR(bounds.extent.z, 0.5f, 1e-6f);
    // A scale change by the transform resizes the live controller.
    transformOf(entity)->setLocalScale({1.0f, 1.0f, 1.0f});
    EXPECT_NEAR(capsule->getRadius(), 0.25f, 1e-6f);
    EXPECT_NEAR(capsule->getHeight(), 1.5f, 1e-6f);
    // Sizes whose caps leave nothing keep the smallest dimension.
    mover->setHeight(0.1f);
    EXPECT_EQ(capsule->getHeight(), kColliderMinimumDimension);
}

TEST_F(CharacterMoverTest, FittingWithoutADrawnBoxTakesHalfAMetreAndTheDefaultHeight) {
    CharacterMover* mover = moverAt({0.0f, 5.0f, 0.0f});
    mover->setRadius(0.1f);
    mover->setHeight(0.5f);
    mover->fitToBounds();
    EXPECT_EQ(mover->getRadius(), kSweptMeshScale);
    EXPECT_EQ(mover->getHeight(), kDefaultMoverHeight);
    auto* capsule = static_cast<physicssdk::CapsuleController*>(mover->getController());
    EXPECT_NEAR(capsule->getRadius(), kSweptMeshScale, 1e-6f);
    EXPECT_NEAR(capsule->getHeight(), kDefaultMoverHeight - 2.0f * kSweptMeshScale, 1e-6f);
}

TEST_F(CharacterMoverTest, HitMessagesEndWhenAReceiverDisablesTheMoverDuringDelivery) {
    for (const bool disable : {false, true}) {
        SCOPED_TRACE(disable);
        ground();
        BoxCollider* wall = block(1.0f, 2.0f, 3.0f, 3.0f);
        CharacterMover* mover = moverAt({0.0f, restHeight(0.0f), 0.0f});
        add<MoverHitReceiver>(mover->getEntity());
        settle(*mover);
        // Walk into the wall until one move touches the ground and the wall.
        int hitsBefore = 0;
        for (int i = 0; i < 40; ++i) {
            hitsBefore = MoverHitReceiver::count();
            mover->moveWithGravity({2.0f, 0.0f, 0.0f});
            if (MoverHitReceiver::count() - hitsBefore >= 2) {
                break;
            }
        }
        ASSERT_GE(MoverHitReceiver::count() - hitsBefore, 2);
        MoverHitReceiver::count() = 0;
        MoverHitReceiver::onHit() = [mover, disable] {
            if (disable) {
                mover->setEnabled(false);
            }
        };
        const Vector3 before = positionOf(*mover);
        mover->move({0.1f, -0.01f, 0.0f});
        MoverHitReceiver::onHit() = nullptr;
        if (disable) {
            EXPECT_EQ(MoverHitReceiver::count(), 1);
            EXPECT_EQ(mover->getController(), nullptr);
            // The move ended with the delivery: the transform was not touched.
            EXPECT_EQ(positionOf(*mover).x, before.x);
            EXPECT_FALSE(isDestroyDisallowed());
        } else {
            EXPECT_GE(MoverHitReceiver::count(), 2);
        }
        destroyObjectImmediately(mover->getEntity(), false);
        destroyObjectImmediately(wall->getEntity(), false);
        MoverHitReceiver::count() = 0;
    }
}

TEST_F(CharacterMoverTest, AWalkAmongFallingBoxesWritesBackTransformsBitEqualAfterEveryStepAt0And4Workers) {
    const auto walk = [this] {
        testsupport::StepTrace trace;
        std::vector<Entity*> made{ground()->getEntity()};
        std::vector<Transform*> watched;
        for (int i = 0; i < 3; ++i) {
            Entity* entity =
                makeEntity({2.0f + 1.5f * static_cast<float>(i), 2.0f, 0.3f * static_cast<float>(i) - 0.3f});
            add<RigidBody>(entity);
            add<BoxCollider>(entity)->setSize({1.0f, 1.0f, 1.0f});
            made.push_back(entity);
            watched.push_back(transformOf(entity));
        }
        CharacterMover* mover = moverAt({0.0f, restHeight(0.0f), 0.0f});
        made.push_back(mover->getEntity());
        watched.push_back(transformOf(mover->getEntity()));
        settle(*mover);
        for (int s = 0; s < 150; ++s) {
            mover->moveWithGravity({3.0f, 0.0f, 0.2f});
            manager->simulateStep();
            testsupport::StepState& state = trace.emplace_back();
            for (uint32_t k = 0; k < watched.size(); ++k) {
                Vector3 position;
                Quaternion rotation;
                watched[k]->getWorldPositionAndRotation(position, rotation);
                state.addVector(k, "world position", position);
                state.addQuaternion(k, "world rotation", rotation);
            }
        }
        for (Entity* entity : made) {
            destroyObjectImmediately(entity, false);
        }
        // A fresh main scene for the next walk: the scene's contact solving depends on what it held before.
        PhysicsTestShell::get().sceneUnloadedHook();
        return trace;
    };
    ASSERT_EQ(getJobQueue(), nullptr);
    const testsupport::StepTrace alone = walk();
    EXPECT_GE(startJobQueueWithWorkers(4), 1);
    const testsupport::StepTrace shared = walk();
    destroyJobQueue();
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(alone, shared)));
}

TEST_F(CharacterMoverTest, AskingForATriggerIsOneErrorAndTheMoverStaysSolid) {
    CharacterMover* mover = moverAt({0.0f, 5.0f, 0.0f});
    ReportCapture reports;
    mover->setTriggerMode(true);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_FALSE(mover->isTrigger());
    mover->setTriggerMode(false);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_FALSE(mover->supportsMaterial());
}

TEST_F(CharacterMoverTest, DestroyingAMoverReleasesItsControllerAndItsActorOnce) {
    physicssdk::ControllerManager* controllers = getMoverControllerManager();
    ASSERT_NE(controllers, nullptr);
    const uint32_t actorsBefore = mainSdkScene()->getActorCount();
    // Through the engine's destruction (deactivated first) and through its destructor alone.
    for (const bool destructorOnly : {false, true}) {
        SCOPED_TRACE(destructorOnly);
        CharacterMover* mover = moverAt({0.0f, 5.0f, 0.0f});
        ASSERT_NE(mover->getLiveShape(), nullptr);
        EXPECT_EQ(controllers->controllerCount(), 1u);
        EXPECT_EQ(mainSdkScene()->getActorCount(), actorsBefore + 1);
        EXPECT_EQ(actorsNaming(mover), 1u);
        const CharacterMover* gone = mover;
        Entity* entity = mover->getEntity();
        if (destructorOnly) {
            entity->removeComponentAt(entity->indexOfComponent(mover));
            destroyObject(mover);
        } else {
            destroyObjectImmediately(mover, false);
        }
        EXPECT_EQ(controllers->controllerCount(), 0u);
        EXPECT_EQ(mainSdkScene()->getActorCount(), actorsBefore);
        EXPECT_EQ(actorsNaming(gone), 0u);
        destroyObjectImmediately(entity, false);
    }
}

TEST_F(CharacterMoverTest, ShutdownReleasesTheControllersOfLiveMoversFirst) {
    const uint32_t actorsBefore = mainSdkScene()->getActorCount();
    CharacterMover* first = moverAt({0.0f, 5.0f, 0.0f});
    CharacterMover* second = moverAt({3.0f, 5.0f, 0.0f});
    ASSERT_EQ(mainSdkScene()->getActorCount(), actorsBefore + 2);
    destroyControllerManagerHolder();
    EXPECT_EQ(getMoverControllerManager(), nullptr);
    for (const CharacterMover* mover : {first, second}) {
        EXPECT_EQ(mover->getController(), nullptr);
        EXPECT_EQ(mover->getLiveShape(), nullptr);
    }
    EXPECT_EQ(mainSdkScene()->getActorCount(), actorsBefore);
    // Without the manager a mover neither builds nor moves; once it is back the movers build again.
    EXPECT_EQ(first->move({1.0f, 0.0f, 0.0f}), 0u);
    createControllerManagerHolder();
    first->rebuildShape();
    first->setEnabled(false);
    first->setEnabled(true);
    EXPECT_NE(first->getController(), nullptr);
    // The module's shutdown (the fixture's tear-down) releases it once more, before the scenes go.
}

} // namespace
} // namespace vireo
