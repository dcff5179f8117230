// Spring-damper effectors made through the real scene: two free bodies on an undamped spring oscillate at
// sqrt(k / reduced mass), the period measured from the zero crossings of the stretch; creation reports one
// warning 206 whether or not it succeeds, lists the object, tells change kind 4 and names it; setBodies
// hands the core a body for a dynamic actor and none for the world or a static actor while the object
// remembers the actors as given (writeDescriptor answers those, and the points and values from the core);
// an actor of another scene is refused; release drops the name, so a later object at that address starts
// unnamed; a spring-damper that is not the scene's is refused at release; and while another thread holds
// the scene write lock, creation and the setters report code 2 and change nothing.

#include "physics-sdk/objects/SpringDamper.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr float kDamperStep = 1.0f / 60.0f;
constexpr double kDamperPi = 3.14159265358979323846;

class SpringDamperTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        scene = makeScene();
        ASSERT_NE(scene, nullptr);
    }
    SdkScene* makeScene() {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, 0.0f, 0.0f);
        return createScene(descriptor);
    }
    // A box of the mass at position, never falling asleep; static for a mass of 0.
    static PhysicsActor* addBox(SdkScene* owner, const Vector3& position, float mass) {
        BoxShapeDescriptor box;
        box.dimensions.set(0.1f, 0.1f, 0.1f);
        BodyDescriptor body;
        body.mass = mass;
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&box);
        if (mass > 0.0f) {
            actor.body = &body;
        }
        return owner->createActor(actor);
    }
    static Vector3 positionOf(const PhysicsActor* actor) {
        Vector3 out;
        return actor->getWorldPosition(out);
    }
    static RigidBodyCore* bodyOf(PhysicsActor* actor) { return api::sceneBodyOf(actor->getBodyCore()); }
    static SpringDamperEffector* coreOf(PhysicsSpringDamper* damper) {
        return springDamperObjectOf(damper)->getCore();
    }
    size_t warningCount() const {
        size_t count = 0;
        for (const auto& report : m_stream.reports) {
            count += report.code == kPhysicsErrorWarning ? 1 : 0;
        }
        return count;
    }

    SdkScene* scene = nullptr;
};

TEST_F(SpringDamperTest, TwoBodiesOnAnUndampedSpringOscillateAtTheRootOfStiffnessOverReducedMass) {
    constexpr float kMass0 = 2.0f;
    constexpr float kMass1 = 3.0f;
    constexpr float kStiffness = 30.0f;
    constexpr float kRest = 1.5f;
    PhysicsActor* first = addBox(scene, Vector3{0.0f, 0.0f, 0.0f}, kMass0);
    PhysicsActor* second = addBox(scene, Vector3{2.0f, 0.0f, 0.0f}, kMass1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // One stiffness on both sides of the rest distance, saturating far outside the swing (which stays
    // within 0.5 of the rest distance); no damping.
    SpringDamperDescriptor d;
    d.actor0 = first;
    d.actor1 = second;
    d.point0 = positionOf(first);
    d.point1 = positionOf(second);
    const float compressSaturate = kRest - 1.0f;
    const float stretchSaturate = kRest + 10.0f;
    const float spring[5] = {compressSaturate, kRest, stretchSaturate,
                             kStiffness * (kRest - compressSaturate), kStiffness * (stretchSaturate - kRest)};
    for (int i = 0; i < 5; ++i) {
        d.springValues[i] = spring[i];
    }
    PhysicsSpringDamper* damper = scene->createSpringDamper(d);
    ASSERT_NE(damper, nullptr);

    // The times the stretch crosses zero upwards, interpolated between steps.
    std::vector<double> crossings;
    double previous = 2.0 - kRest;
    for (int step = 1; step <= 600; ++step) {
        stepScene(scene, kDamperStep);
        Vector3 gap;
        const double stretch = positionOf(second).subtractInto(gap, positionOf(first)).length() - kRest;
        if (previous < 0.0 && stretch >= 0.0) {
            crossings.push_back((step - 1 + previous / (previous - stretch)) * kDamperStep);
        }
        previous = stretch;
    }
    ASSERT_GE(crossings.size(), 3u);
    const double measured =
        (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    const double reducedMass = kMass0 * kMass1 / (kMass0 + kMass1);
    const double expected = 2.0 * kDamperPi * std::sqrt(reducedMass / kStiffness);
    EXPECT_NEAR(measured, expected, 0.02 * expected);
    // The pair's centre of mass stays where it was: the spring's forces are equal and opposite.
    const double centre = (kMass0 * positionOf(first).x + kMass1 * positionOf(second).x) / (kMass0 + kMass1);
    EXPECT_NEAR(centre, kMass1 * 2.0 / (kMass0 + kMass1), 1e-3);
}

TEST_F(SpringDamperTest, CreationWarnsOnceListsTellsAndNamesItAndReleaseDropsTheName) {
    PhysicsActor* body = addBox(scene, Vector3{1.0f, 0.0f, 0.0f}, 1.0f);
    SpringDamperDescriptor d;
    d.actor1 = body;
    d.name = "named damper";
    const size_t warnings = warningCount();
    const size_t reports = reportCount();
    PhysicsSpringDamper* damper = scene->createSpringDamper(d);
    ASSERT_NE(damper, nullptr);
    EXPECT_EQ(warningCount(), warnings + 1);
    EXPECT_EQ(reportCount(), reports + 1);
    EXPECT_EQ(scene->getSpringDamperCount(), 1u);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeSpringDamperCreated);
    EXPECT_EQ(scene->lastChange().subject, damper);
    EXPECT_EQ(damper->getScene(), scene);
    EXPECT_STREQ(damper->getName(), "named damper");
    EXPECT_EQ(damper->userData, 0u);
    EXPECT_EQ(scene->getLowLevelScene()->effectorCount, 1u);

    const void* key = springDamperObjectOf(damper)->nameKey();
    scene->releaseSpringDamper(damper);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeSpringDamperReleased);
    EXPECT_EQ(scene->getSpringDamperCount(), 0u);
    EXPECT_EQ(scene->getLowLevelScene()->effectorCount, 0u);
    // The released object's address is no longer named: whatever is made there next starts unnamed.
    EXPECT_EQ(getObjectName(key), nullptr);
    d.name = nullptr;
    PhysicsSpringDamper* next = scene->createSpringDamper(d);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getName(), nullptr);
    EXPECT_EQ(warningCount(), warnings + 2);
    next->setName("renamed");
    EXPECT_STREQ(next->getName(), "renamed");
    next->setName(nullptr);
    EXPECT_EQ(next->getName(), nullptr);
}

TEST_F(SpringDamperTest, ACreationRefusedMemoryAtAnyStepWarnsOnceAndLeavesNothingAllocated) {
    SpringDamperDescriptor d;
    d.name = "refused damper";
    // One made and released first, so that the lists it grows keep their room.
    scene->releaseSpringDamper(scene->createSpringDamper(d));
    const size_t before = m_allocator.liveBlocks();
    bool made = false;
    for (int allowed = 0; allowed < 16 && !made; ++allowed) {
        const size_t warnings = warningCount();
        m_allocator.failAfter(allowed);
        PhysicsSpringDamper* damper = scene->createSpringDamper(d);
        m_allocator.failAfter(-1);
        EXPECT_EQ(warningCount(), warnings + 1) << "allocations allowed: " << allowed;
        if (damper == nullptr) {
            EXPECT_EQ(m_allocator.liveBlocks(), before) << "allocations allowed: " << allowed;
            EXPECT_EQ(scene->getSpringDamperCount(), 0u);
            EXPECT_EQ(scene->getLowLevelScene()->effectorCount, 0u);
            continue;
        }
        made = true;
        scene->releaseSpringDamper(damper);
        EXPECT_EQ(m_allocator.liveBlocks(), before);
    }
    EXPECT_TRUE(made);
}

TEST_F(SpringDamperTest, TheWorldOrAStaticActorGivesTheCoreNoBodyAndTheObjectKeepsTheActorsAsGiven) {
    PhysicsActor* body = addBox(scene, Vector3{1.0f, 2.0f, 3.0f}, 1.0f);
    PhysicsActor* wall = addBox(scene, Vector3{-1.0f, 0.0f, 0.0f}, 0.0f);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(wall, nullptr);
    SpringDamperDescriptor d;
    d.actor0 = wall;
    d.actor1 = body;
    d.point0 = Vector3{-1.0f, 0.5f, 0.0f};
    d.point1 = Vector3{1.0f, 2.5f, 3.0f};
    const float spring[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    const float damper[4] = {1.1f, 1.2f, 1.3f, 1.4f};
    for (int i = 0; i < 5; ++i) {
        d.springValues[i] = spring[i];
    }
    for (int i = 0; i < 4; ++i) {
        d.damperValues[i] = damper[i];
    }
    PhysicsSpringDamper* made = scene->createSpringDamper(d);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(coreOf(made)->body0, nullptr);
    EXPECT_EQ(coreOf(made)->body1, bodyOf(body));

    SpringDamperDescriptor saved;
    saved.leadingWords[1] = 7;
    made->writeDescriptor(saved);
    EXPECT_EQ(saved.actor0, wall);
    EXPECT_EQ(saved.actor1, body);
    EXPECT_EQ(saved.leadingWords[1], 7u);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(saved.point0[axis], d.point0[axis], 1e-6);
        EXPECT_NEAR(saved.point1[axis], d.point1[axis], 1e-6);
    }
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(saved.springValues[i], spring[i]);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(saved.damperValues[i], damper[i]);
    }

    // A null first actor: no first body either; the object keeps the null.
    made->setBodies(nullptr, Vector3{0.0f, 0.0f, 0.0f}, body, Vector3{1.0f, 2.0f, 3.0f});
    EXPECT_EQ(coreOf(made)->body0, nullptr);
    made->writeDescriptor(saved);
    EXPECT_EQ(saved.actor0, nullptr);
    EXPECT_EQ(saved.actor1, body);

    // The setters reach the core unchanged and the getters answer them.
    made->setLinearSpring(1.0f, 2.0f, 3.0f, 4.0f, 5.0f);
    made->setLinearDamper(6.0f, 7.0f, 8.0f, 9.0f);
    float s[5];
    float t[4];
    made->getLinearSpring(s[0], s[1], s[2], s[3], s[4]);
    made->getLinearDamper(t[0], t[1], t[2], t[3]);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s[i], static_cast<float>(i + 1));
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t[i], static_cast<float>(i + 6));
    }
}

TEST_F(SpringDamperTest, AnActorOfAnotherSceneIsRefusedAndTheBodiesStay) {
    SdkScene* other = makeScene();
    ASSERT_NE(other, nullptr);
    PhysicsActor* body = addBox(scene, Vector3{1.0f, 0.0f, 0.0f}, 1.0f);
    PhysicsActor* foreign = addBox(other, Vector3{0.0f, 0.0f, 0.0f}, 1.0f);
    SpringDamperDescriptor d;
    d.actor1 = body;
    PhysicsSpringDamper* made = scene->createSpringDamper(d);
    ASSERT_NE(made, nullptr);
    const size_t reports = reportCount();
    made->setBodies(foreign, Vector3{0.0f, 0.0f, 0.0f}, body, Vector3{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(reportCount(), reports + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(coreOf(made)->body0, nullptr);
    EXPECT_EQ(springDamperObjectOf(made)->getActor(0), nullptr);
    // Nor is another scene's spring-damper released here.
    PhysicsSpringDamper* theirs = other->createSpringDamper(SpringDamperDescriptor{});
    ASSERT_NE(theirs, nullptr);
    scene->releaseSpringDamper(theirs);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(other->getSpringDamperCount(), 1u);
    scene->releaseSpringDamper(nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
}

TEST_F(SpringDamperTest, WhileAnotherThreadHoldsTheWriteLockCreationAndTheSettersReportCode2) {
    PhysicsActor* body = addBox(scene, Vector3{1.0f, 0.0f, 0.0f}, 1.0f);
    SpringDamperDescriptor d;
    d.actor1 = body;
    PhysicsSpringDamper* made = scene->createSpringDamper(d);
    ASSERT_NE(made, nullptr);
    made->setLinearSpring(1.0f, 2.0f, 3.0f, 4.0f, 5.0f);

    // The holder takes the lock, says whether it got it, and keeps it until told.
    std::atomic<int> holding{0}; // 0 trying, 1 held, 2 refused
    std::atomic<bool> done{false};
    std::thread holder([&] {
        const bool taken = scene->getWriteLock()->tryLockForWrite();
        holding.store(taken ? 1 : 2);
        while (!done.load()) {
            std::this_thread::yield();
        }
        if (taken) {
            scene->getWriteLock()->unlock();
        }
    });
    while (holding.load() == 0) {
        std::this_thread::yield();
    }
    if (holding.load() != 1) {
        done.store(true);
        holder.join();
        FAIL() << "the holder could not take the write lock";
    }
    const size_t warnings = warningCount();
    EXPECT_EQ(scene->createSpringDamper(d), nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    EXPECT_EQ(warningCount(), warnings);
    made->setLinearSpring(9.0f, 9.0f, 9.0f, 9.0f, 9.0f);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    made->setBodies(nullptr, Vector3{0.0f, 0.0f, 0.0f}, nullptr, Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    done.store(true);
    holder.join();

    EXPECT_EQ(scene->getSpringDamperCount(), 1u);
    float s[5];
    made->getLinearSpring(s[0], s[1], s[2], s[3], s[4]);
    EXPECT_EQ(s[0], 1.0f);
    EXPECT_EQ(coreOf(made)->body1, bodyOf(body));
}

} // namespace
} // namespace vireo::physicssdk
