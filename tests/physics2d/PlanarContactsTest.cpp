// Contact and trigger reporting: enter, stay and exit messages after each step in their order, none while
// every body of a pair sleeps (also on a ground without a body), one message per entity for a collider on
// its body's entity, trigger messages carrying the other collider, disabled and rebuilt colliders,
// invalidated events stopping their delivery, the relative velocity of a record with and without a body
// on the other side, every touching contact's record matching Box2D's own manifold while pairs come and go
// (records freed and taken again), and stay messages reaching a listener wherever it sits on the pair's
// entities, also one added while the pair touches.

#include "PlanarTestWorld.h"

#include "world/components/ObjectDestruction.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include <cmath>
#include <vector>

namespace vireo {
namespace {

class PlanarContactsTest : public PlanarTestWorld {
protected:
    int countOf(const MessageIdentifier& message, Entity* receiver = nullptr) const {
        int count = 0;
        for (const PlanarRecordedMessage& m : PlanarMessageRecorder::log()) {
            count += m.messageId == message.id && (receiver == nullptr || m.receiver == receiver) ? 1 : 0;
        }
        return count;
    }
};

TEST_F(PlanarContactsTest, ABoxRestingOnTheGroundEntersStaysFallsSilentAsleepAndExits) {
    settings->setGravity({0.0f, -10.0f});
    Entity* ground = makeGround();
    add<PlanarMessageRecorder>(ground);
    Entity* box = makeEntity({0.0f, 0.6f, 0.0f});
    PlanarRigidBody* body = add<PlanarRigidBody>(box);
    add<PlanarBoxCollider>(box);
    add<PlanarMessageRecorder>(box);
    int steps = 0;
    while (countOf(kPlanarCollisionEnterMessage) == 0 && steps < 100) {
        step();
        ++steps;
    }
    // The enter reached both entities, Box2D's side A first.
    ASSERT_EQ(PlanarMessageRecorder::log().size(), 2u);
    const PlanarContactRecord* record = getPlanarContactListener()->findPair(
        static_cast<PlanarColliderBase*>(box->findComponentDerivedFrom(PlanarColliderBase::kClassId)),
        static_cast<PlanarColliderBase*>(ground->findComponentDerivedFrom(PlanarColliderBase::kClassId)));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(recorded(0).receiver, record->colliderA->getEntity());
    EXPECT_EQ(recorded(1).receiver, record->colliderB->getEntity());
    EXPECT_EQ(record->pointCount, 2);
    EXPECT_NEAR(std::fabs(record->normal.y), 1.0f, 1e-4f);
    while (!body->isSleeping() && steps < 1000) {
        const size_t before = PlanarMessageRecorder::log().size();
        step();
        ++steps;
        if (!body->isSleeping()) {
            EXPECT_EQ(PlanarMessageRecorder::log().size(), before + 2) << steps;
        }
    }
    ASSERT_TRUE(body->isSleeping());
    const size_t asleep = PlanarMessageRecorder::log().size();
    step(20);
    EXPECT_EQ(PlanarMessageRecorder::log().size(), asleep);
    body->setPosition({0.0f, 5.0f});
    step();
    EXPECT_EQ(countOf(kPlanarCollisionExitMessage, box), 1);
    EXPECT_EQ(countOf(kPlanarCollisionExitMessage, ground), 1);
    EXPECT_EQ(countOf(kPlanarCollisionEnterMessage), 2);
}

TEST_F(PlanarContactsTest, TriggerMessagesCarryTheOtherColliderAndReachBodyASideFirst) {
    settings->setGravity({0.0f, 0.0f});
    Entity* zone = makeEntity();
    PlanarColliderBase* zoneCollider = add<PlanarBoxCollider>(zone);
    add<PlanarMessageRecorder>(zone);
    Entity* mover = makeEntity({0.2f, 0.0f, 0.0f});
    add<PlanarRigidBody>(mover);
    PlanarColliderBase* moverCollider = add<PlanarCircleCollider>(mover);
    moverCollider->setTrigger(true);
    add<PlanarMessageRecorder>(mover);
    step();
    ASSERT_EQ(countOf(kPlanarTriggerEnterMessage), 2);
    for (const PlanarRecordedMessage& m : PlanarMessageRecorder::log()) {
        EXPECT_EQ(m.other, m.receiver == zone ? moverCollider : zoneCollider);
    }
    const PlanarContactRecord* record = getPlanarContactListener()->findPair(zoneCollider, moverCollider);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->isTrigger);
    EXPECT_EQ(recorded(0).receiver, record->colliderA->getEntity());
    step();
    EXPECT_EQ(countOf(kPlanarTriggerStayMessage), 2);
    // A trigger's fixtures give no mass: the body keeps its own.
    auto* moverBody = static_cast<PlanarRigidBody*>(mover->findComponentByClassId(PlanarRigidBody::kClassId));
    EXPECT_FLOAT_EQ(moverBody->getBody()->GetMass(), 1.0f);
    EXPECT_FLOAT_EQ(moverBody->getInertia(), 1.0f);
    EXPECT_EQ(moverBody->getCenterOfMass().x, 0.0f);
}

TEST_F(PlanarContactsTest, ADisabledColliderExitsSilentlyAndARebuiltOneNeitherExitsNorEntersAgain) {
    settings->setGravity({0.0f, 0.0f});
    Entity* still = makeEntity();
    PlanarBoxCollider* stillCollider = add<PlanarBoxCollider>(still);
    add<PlanarMessageRecorder>(still);
    Entity* mover = makeEntity({0.5f, 0.0f, 0.0f});
    add<PlanarRigidBody>(mover)->setSleepMode(kPlanarSleepNever);
    add<PlanarBoxCollider>(mover);
    step(2);
    ASSERT_EQ(countOf(kPlanarCollisionEnterMessage), 1);
    // A size change rebuilds the fixtures while they still touch.
    stillCollider->setSize({1.5f, 1.5f});
    step();
    EXPECT_EQ(countOf(kPlanarCollisionEnterMessage), 1);
    EXPECT_EQ(countOf(kPlanarCollisionExitMessage), 0);
    EXPECT_EQ(countOf(kPlanarCollisionStayMessage), 2);
    stillCollider->setEnabled(false);
    step(2);
    EXPECT_EQ(countOf(kPlanarCollisionExitMessage), 0);
    EXPECT_EQ(getPlanarContactListener()->getPairCount(), 0u);
}

TEST_F(PlanarContactsTest, AColliderOnItsBodysEntityIsToldOnceThroughTheBody) {
    settings->setGravity({0.0f, 0.0f});
    Entity* a = makeEntity();
    add<PlanarRigidBody>(a);
    add<PlanarBoxCollider>(a);
    add<PlanarMessageRecorder>(a);
    Entity* b = makeEntity({0.5f, 0.0f, 0.0f});
    add<PlanarRigidBody>(b);
    add<PlanarBoxCollider>(b);
    step();
    EXPECT_EQ(countOf(kPlanarCollisionEnterMessage, a), 1);
}

TEST_F(PlanarContactsTest, AnInvalidatedEventStopsItsDeliveryOnlyWhenTheSettingsSaySo) {
    for (bool stop : {true, false}) {
        PlanarMessageRecorder::log().clear();
        settings->setGravity({0.0f, 0.0f});
        settings->setInvalidatedEventsStopDelivery(stop);
        Entity* a = makeEntity({0.0f, 20.0f * stop, 0.0f});
        add<PlanarRigidBody>(a);
        add<PlanarBoxCollider>(a);
        add<PlanarMessageRecorder>(a);
        Entity* b = makeEntity({0.5f, 20.0f * stop, 0.0f});
        add<PlanarRigidBody>(b);
        PlanarBoxCollider* colliderB = add<PlanarBoxCollider>(b);
        add<PlanarMessageRecorder>(b);
        // The first receiver disables whichever collider is not its own.
        PlanarMessageRecorder::onMessage() = [&](const PlanarRecordedMessage& m) {
            if (m.messageId == kPlanarCollisionEnterMessage.id && colliderB->isEnabled()) {
                colliderB->setEnabled(false);
            }
        };
        step();
        PlanarMessageRecorder::onMessage() = nullptr;
        EXPECT_EQ(countOf(kPlanarCollisionEnterMessage), stop ? 1 : 2) << stop;
        destroyEntityHierarchy(a);
        destroyEntityHierarchy(b);
    }
}

TEST_F(PlanarContactsTest, TheRelativeVelocityIsTheOtherSideMinusThisSideAtTheFirstStep) {
    // A box moving right meets one moving left (a body on each side) or a still box without a body (the
    // ground's side): the first step's record holds the velocities Box2D had before it solved.
    struct Case {
        bool otherHasBody;
        float otherVelocity;
        float expected;
    };
    for (const Case& c : {Case{true, -1.0f, 3.0f}, Case{false, 0.0f, 2.0f}}) {
        SCOPED_TRACE(c.otherHasBody);
        settings->setGravity({0.0f, 0.0f});
        Entity* mover = makeEntity({0.0f, 10.0f * static_cast<float>(c.otherHasBody), 0.0f});
        PlanarRigidBody* moverBody = add<PlanarRigidBody>(mover);
        PlanarColliderBase* moverCollider = add<PlanarBoxCollider>(mover);
        moverBody->setVelocity({2.0f, 0.0f});
        Entity* other = makeEntity({0.99f, 10.0f * static_cast<float>(c.otherHasBody), 0.0f});
        if (c.otherHasBody) {
            add<PlanarRigidBody>(other)->setVelocity({c.otherVelocity, 0.0f});
        }
        PlanarColliderBase* otherCollider = add<PlanarBoxCollider>(other);
        step();
        const PlanarContactRecord* record =
            getPlanarContactListener()->findPair(moverCollider, otherCollider);
        ASSERT_NE(record, nullptr);
        ASSERT_GT(record->pointCount, 0);
        // v(B) - v(A): the mover closes in from the left.
        const float sign = record->colliderA == moverCollider ? -1.0f : 1.0f;
        EXPECT_EQ(record->relativeVelocity.x, sign * c.expected);
        EXPECT_EQ(record->relativeVelocity.y, 0.0f);
    }
}

TEST_F(PlanarContactsTest, EveryTouchingContactsRecordHoldsBox2DsManifoldWhilePairsComeAndGo) {
    // Dynamic boxes laid exactly on static blocks without gravity touch without overlap, so the solver never
    // moves them and Box2D's world manifold after the step is the one the pre-solve saw. Colliders switched
    // off and on between steps drop their pairs and make new ones, which take the freed records.
    settings->setGravity({0.0f, 0.0f});
    // Box2D keeps polygons apart by their skins (twice the linear slop each): 0.016 between the shapes is
    // inside the 0.02 that touches and above the 0.015 below which the position solver pushes.
    constexpr float kRestingHeight = 0.5f + 0.016f;
    constexpr int kColumns = 24;
    std::vector<PlanarBoxCollider*> movers;
    for (int i = 0; i < kColumns; ++i) {
        const float x = static_cast<float>(i) * 3.0f;
        add<PlanarBoxCollider>(makeEntity({x, -0.5f, 0.0f}));
        Entity* mover = makeEntity({x + 0.1f * static_cast<float>(i % 5), kRestingHeight, 0.0f});
        add<PlanarRigidBody>(mover)->setSleepMode(kPlanarSleepNever);
        movers.push_back(add<PlanarBoxCollider>(mover));
    }
    b2World* b2 = getPlanarB2World();
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // A changing third of the movers is switched off, the rest on.
        for (int i = 0; i < kColumns; ++i) {
            movers[static_cast<size_t>(i)]->setEnabled((i + round) % 3 != 0);
        }
        step();
        int touching = 0;
        for (b2Contact* contact = b2->GetContactList(); contact != nullptr; contact = contact->GetNext()) {
            if (!contact->IsTouching()) {
                continue;
            }
            ++touching;
            auto* a = reinterpret_cast<PlanarColliderBase*>(contact->GetFixtureA()->GetUserData().pointer);
            auto* b = reinterpret_cast<PlanarColliderBase*>(contact->GetFixtureB()->GetUserData().pointer);
            const PlanarContactRecord* record = getPlanarContactListener()->findPair(a, b);
            ASSERT_NE(record, nullptr);
            b2WorldManifold expected;
            contact->GetWorldManifold(&expected);
            const float sign = record->colliderA == a ? 1.0f : -1.0f;
            ASSERT_EQ(record->pointCount, contact->GetManifold()->pointCount);
            EXPECT_EQ(record->normal.x, sign * expected.normal.x);
            EXPECT_EQ(record->normal.y, sign * expected.normal.y);
            for (int p = 0; p < record->pointCount; ++p) {
                EXPECT_EQ(record->points[p].x, expected.points[p].x);
                EXPECT_EQ(record->points[p].y, expected.points[p].y);
            }
        }
        int enabled = 0;
        for (int i = 0; i < kColumns; ++i) {
            enabled += (i + round) % 3 != 0 ? 1 : 0;
        }
        // Each enabled mover touches its own block and nothing else.
        EXPECT_EQ(touching, enabled);
        EXPECT_EQ(getPlanarContactListener()->getPairCount(), static_cast<size_t>(enabled));
    }
}

TEST_F(PlanarContactsTest, StayMessagesReachAListenerOnTheCollidersOwnEntityAndOneAddedWhileTouching) {
    // The body sits on a parent entity without a listener; its collider and the recorder on a child. The
    // ground has no listener until the pair has touched for a few steps.
    settings->setGravity({0.0f, 0.0f});
    Entity* ground = makeEntity({0.0f, -0.5f, 0.0f});
    add<PlanarBoxCollider>(ground)->setSize({4.0f, 1.0f});
    Entity* parent = makeEntity({0.0f, 0.5f, 0.0f});
    add<PlanarRigidBody>(parent)->setSleepMode(kPlanarSleepNever);
    Entity* child = makeEntity({0.0f, 0.5f, 0.0f}, parent);
    add<PlanarBoxCollider>(child);
    add<PlanarMessageRecorder>(child);
    step(4);
    EXPECT_EQ(countOf(kPlanarCollisionEnterMessage, child), 1);
    EXPECT_EQ(countOf(kPlanarCollisionStayMessage, child), 3);
    EXPECT_EQ(countOf(kPlanarCollisionStayMessage, ground), 0);
    add<PlanarMessageRecorder>(ground);
    step(2);
    EXPECT_EQ(countOf(kPlanarCollisionStayMessage, child), 5);
    EXPECT_EQ(countOf(kPlanarCollisionStayMessage, ground), 2);
    EXPECT_EQ(countOf(kPlanarCollisionStayMessage, parent), 0);
}

} // namespace
} // namespace vireo
