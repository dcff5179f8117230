// The 2D joints: each kind holds its bodies exactly as a bare Box2D world with the same joint (positions,
// joint values, motor and reaction read-outs after a run of steps); the life cycle (ground body without a
// connected body, disabled joints, anchors scaled by the transforms, re-creation on the listed changes and
// release with the bodies, reference angles kept or measured anew); refusals of a body joined to itself and
// of an entity without a rigid body; the kinds' clamps (a value that is not a number set to 0 with an error)
// and read-outs without a live joint.

#include "PlanarTestWorld.h"

#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include <box2d/b2_body.h>
#include <box2d/b2_distance_joint.h>
#include <box2d/b2_prismatic_joint.h>
#include <box2d/b2_revolute_joint.h>
#include <box2d/b2_wheel_joint.h>
#include <box2d/b2_world.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace vireo {
namespace {

// Runs each 2D joint kind beside a plain Box2D world holding the same joint, then drives joints
// through setters, body changes and bad values and inspects the Box2D joint behind each. A table
// of cases supplies paired lambdas that build the joint on either side and read one value from it;
// one test steps both worlds in lockstep and compares them after every step. Positions are
// compared as raw bytes, which is stricter than ==: 0.0 and -0.0 count as different. Later tests
// fetch the Box2D joint again after a change that re-creates it, because the earlier pointer then
// refers to a destroyed joint.
bool jointsTestSameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

// A body without fixtures has the engine's mass model's mass, centre (0, 0) and inertia 1.
void jointsTestSetMass(b2Body* body) {
    // The fields are mass, centre and rotational inertia. Box2D ignores SetMassData on a body that
    // is not dynamic, so the type must be set in the definition before this runs.
    b2MassData data{1.0f, b2Vec2(0.0f, 0.0f), 1.0f};
    body->SetMassData(&data);
}

// The offset between the two starts is (1.5, 0.5), a distance of about 1.58. The cases pick their
// lengths and anchors around it, so moving either start changes which constraints are already met
// at step 0.
constexpr Vector3 kOwnStart{0.0f, 2.0f, 0.0f};
constexpr Vector3 kConnectedStart{1.5f, 2.5f, 0.0f};
constexpr int kJointTestSteps = 90;

// One joint kind: set-up on the engine side, the same joint in the bare world, and the kind's read-out on
// both sides (the engine's in its units, the bare one converted to them).
struct JointCase {
    const char* name;
    // When false, no connected body is set on the engine joint, and the bare builder receives the
    // static ground body as its second body.
    bool connected;
    // Runs before the connected body is set, so in connected cases the settings made here must
    // survive the joint being built again for that body.
    std::function<PlanarJointBase*(Entity*)> makeEngineJoint;
    std::function<b2Joint*(b2World&, b2Body*, b2Body*)> makeBareJoint;
    // The two read-outs must yield the same quantity in the same unit. Box2D works in radians, so
    // the bare side converts where the engine reports degrees.
    std::function<float(PlanarJointBase*)> engineReadOut;
    std::function<float(b2Joint*)> bareReadOut;
};

// The component is awake before it is returned, so the setters in the case lambdas act on an awake
// component instead of preparing values ahead of its start.
template <typename T> T* jointsTestAdd(Entity* entity) {
    auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
    component->reset();
    entity->attachComponent(component);
    component->awake(kAwakeDefault);
    return component;
}

float stiffnessFor(float frequency, float ratio, b2Body* a, b2Body* b, bool wantDamping) {
    float stiffness = 0.0f;
    float damping = 0.0f;
    b2LinearStiffness(stiffness, damping, frequency, ratio, a, b);
    return wantDamping ? damping : stiffness;
}

std::vector<JointCase> jointCases() {
    std::vector<JointCase> cases;
    // The engine's read-out takes the time step, Box2D's takes its inverse, hence 0.02 on one side
    // and 50 on the other. The anchors start about 1.35 apart, so the joint has to pull them
    // together to 1.2.
    cases.push_back(
        {"distance held", true,
         [](Entity* e) {
             auto* j = jointsTestAdd<PlanarDistanceJoint>(e);
             j->setAnchor({0.25f, 0.0f});
             j->setDistance(1.2f);
             return j;
         },
         [](b2World& w, b2Body* a, b2Body* b) {
             b2DistanceJointDef d;
             d.bodyA = a;
             d.bodyB = b;
             d.localAnchorA.Set(0.25f, 0.0f);
             // Equal minimum and maximum make the joint rigid. With the definition's default range
             // and no stiffness it would hold nothing.
             d.length = d.minLength = d.maxLength = 1.2f;
             return w.CreateJoint(&d);
         },
         [](PlanarJointBase* j) { return static_cast<PlanarDistanceJoint*>(j)->getReactionForce(0.02f).y; },
         [](b2Joint* j) { return j->GetReactionForce(50.0f).y; }});
    // The bodies start about 1.58 apart, inside the maximum of 2.5, so the rope begins slack.
    cases.push_back(
        {"rope", true,
         [](Entity* e) {
             auto* j = jointsTestAdd<PlanarDistanceJoint>(e);
             j->setMaxDistanceOnly(true);
             j->setDistance(2.5f);
             return j;
         },
         [](b2World& w, b2Body* a, b2Body* b) {
             b2DistanceJointDef d;
             d.bodyA = a;
             d.bodyB = b;
             d.length = d.maxLength = 2.5f;
             d.minLength = kPlanarMinDistance;
             return w.CreateJoint(&d);
         },
         [](PlanarJointBase* j) { return static_cast<PlanarDistanceJoint*>(j)->getReactionForce(0.02f).x; },
         [](b2Joint* j) { return j->GetReactionForce(50.0f).x; }});
    // The length range of the bare joint stays at its wide default. If minimum and maximum were
    // equal, Box2D would solve a rigid rod and ignore stiffness and damping.
    cases.push_back({"spring", true,
                     [](Entity* e) {
                         auto* j = jointsTestAdd<PlanarSpringJoint>(e);
                         j->setDistance(1.0f);
                         j->setFrequency(2.0f);
                         j->setDampingRatio(0.3f);
                         return j;
                     },
                     [](b2World& w, b2Body* a, b2Body* b) {
                         b2DistanceJointDef d;
                         d.bodyA = a;
                         d.bodyB = b;
                         d.length = 1.0f;
                         d.stiffness = stiffnessFor(2.0f, 0.3f, a, b, false);
                         d.damping = stiffnessFor(2.0f, 0.3f, a, b, true);
                         return w.CreateJoint(&d);
                     },
                     [](PlanarJointBase* j) { return PlanarSpringJoint::getReactionTorque(*j, 0.02f); },
                     [](b2Joint* j) { return j->GetReactionTorque(50.0f); }});
    // The own body starts at (0, 2), so its anchor (0.5, 0) lies at world (0.5, 2), which is also
    // the anchor on the ground. The hinge therefore starts closed and only motor, gravity and
    // damping move the body.
    cases.push_back(
        {"hinge motor to the ground", false,
         [](Entity* e) {
             auto* j = jointsTestAdd<PlanarHingeJoint>(e);
             j->setAnchor({0.5f, 0.0f});
             j->setConnectedAnchor({0.5f, 2.0f});
             // Setting the motor also switches it on, which is why the bare definition sets
             // enableMotor although no separate call is made here.
             j->setMotor({90.0f, 50.0f});
             return j;
         },
         [](b2World& w, b2Body* a, b2Body* ground) {
             b2RevoluteJointDef d;
             d.bodyA = a;
             d.bodyB = ground;
             d.localAnchorA.Set(0.5f, 0.0f);
             d.localAnchorB.Set(0.5f, 2.0f);
             d.enableMotor = true;
             d.motorSpeed = 90.0f * kPlanarDegreesToRadians;
             d.maxMotorTorque = 50.0f;
             return w.CreateJoint(&d);
         },
         [](PlanarJointBase* j) { return static_cast<PlanarHingeJoint*>(j)->getMotorTorque(0.02f); },
         [](b2Joint* j) { return static_cast<b2RevoluteJoint*>(j)->GetMotorTorque(50.0f); }});
    // The connected anchor (-1.5, -0.5) on a body at (1.5, 2.5) lands on the own body's origin (0,
    // 2), so the hinge starts closed.
    cases.push_back({"hinge limits", true,
                     [](Entity* e) {
                         auto* j = jointsTestAdd<PlanarHingeJoint>(e);
                         j->setConnectedAnchor({-1.5f, -0.5f});
                         // Lower is given above upper on purpose: the engine must order the pair
                         // before Box2D gets it, so the bare joint is built with -30 and 45.
                         j->setLimits({45.0f, -30.0f});
                         return j;
                     },
                     [](b2World& w, b2Body* a, b2Body* b) {
                         b2RevoluteJointDef d;
                         d.bodyA = a;
                         d.bodyB = b;
                         d.localAnchorB.Set(-1.5f, -0.5f);
                         d.enableLimit = true;
                         d.lowerAngle = -30.0f * kPlanarDegreesToRadians;
                         d.upperAngle = 45.0f * kPlanarDegreesToRadians;
                         return w.CreateJoint(&d);
                     },
                     [](PlanarJointBase* j) { return static_cast<PlanarHingeJoint*>(j)->getJointAngle(); },
                     [](b2Joint* j) {
                         return static_cast<b2RevoluteJoint*>(j)->GetJointAngle() * kPlanarRadiansToDegrees;
                     }});
    // The starting offset (1.5, 0.5) projected on the 30 degree axis is about 1.55, beyond the
    // upper limit of 0.75, so the limit is at work from the first step along with the motor.
    cases.push_back(
        {"slider motor and limits", true,
         [](Entity* e) {
             auto* j = jointsTestAdd<PlanarSliderJoint>(e);
             j->setAngle(30.0f);
             j->setMotor({20.0f, 40.0f});
             j->setLimits({-0.5f, 0.75f});
             return j;
         },
         [](b2World& w, b2Body* a, b2Body* b) {
             b2PrismaticJointDef d;
             d.bodyA = a;
             d.bodyB = b;
             const float r = 30.0f * kPlanarDegreesToRadians;
             d.localAxisA.Set(std::cos(r), std::sin(r));
             d.enableMotor = true;
             // The bare joint has to receive the very number the engine passes on, here 20 times
             // the degree factor, about 0.349. Any other value would part the positions at once.
             d.motorSpeed = 20.0f * kPlanarDegreesToRadians;
             d.maxMotorForce = 40.0f;
             d.enableLimit = true;
             d.lowerTranslation = -0.5f;
             d.upperTranslation = 0.75f;
             return w.CreateJoint(&d);
         },
         [](PlanarJointBase* j) { return static_cast<PlanarSliderJoint*>(j)->getJointTranslation(); },
         [](b2Joint* j) { return static_cast<b2PrismaticJoint*>(j)->GetJointTranslation(); }});
    // The suspension is given as damping ratio, frequency, angle, while stiffnessFor takes the
    // frequency first, hence 0.5, 3 here and 3, 0.5 below.
    cases.push_back({"wheel suspension and motor", true,
                     [](Entity* e) {
                         auto* j = jointsTestAdd<PlanarWheelJoint>(e);
                         j->setSuspension({0.5f, 3.0f, 60.0f});
                         j->setMotor({-120.0f, 30.0f});
                         return j;
                     },
                     [](b2World& w, b2Body* a, b2Body* b) {
                         b2WheelJointDef d;
                         d.bodyA = a;
                         d.bodyB = b;
                         // The conversion is written out in this order because float rounding
                         // depends on the order of operations. An equal formula in another form
                         // could change the last bit of the axis and fail the bitwise comparison.
                         const float r = 60.0f / 360.0f * 2.0f * b2_pi;
                         d.localAxisA.Set(std::cos(r), std::sin(r));
                         d.enableMotor = true;
                         d.motorSpeed = -120.0f * kPlanarDegreesToRadians;
                         d.maxMotorTorque = 30.0f;
                         d.stiffness = stiffnessFor(3.0f, 0.5f, a, b, false);
                         d.damping = stiffnessFor(3.0f, 0.5f, a, b, true);
                         return w.CreateJoint(&d);
                     },
                     [](PlanarJointBase* j) { return PlanarHingeJoint::getJointSpeed(*j); },
                     [](b2Joint* j) {
                         return static_cast<b2WheelJoint*>(j)->GetJointAngularSpeed() *
                                kPlanarRadiansToDegrees;
                     }});
    return cases;
}

class PlanarJointsTest : public PlanarTestWorld {
protected:
    Entity* makeBodyEntity(const Vector3& position) {
        Entity* entity = makeEntity(position);
        add<PlanarRigidBody>(entity);
        return entity;
    }
    static PlanarRigidBody* bodyOf(Entity* entity) {
        return static_cast<PlanarRigidBody*>(entity->findComponentByClassId(PlanarRigidBody::kClassId));
    }
};

// Each case gets a new bare world, while the engine world is shared by all cases. Own bodies are
// therefore removed at the end of a case, so that nothing from it can touch or influence the next.
TEST_F(PlanarJointsTest, EachKindHoldsItsBodiesExactlyAsABareBox2DWorldWithTheSameJoint) {
    for (const JointCase& c : jointCases()) {
        SCOPED_TRACE(c.name);
        Entity* own = makeBodyEntity(kOwnStart);
        Entity* other = c.connected ? makeBodyEntity(kConnectedStart) : nullptr;
        PlanarJointBase* joint = c.makeEngineJoint(own);
        if (other != nullptr) {
            joint->setConnectedRigidBody(bodyOf(other)->getInstanceId());
        }
        // Checked after the connected body is set, since a wheel has no Box2D joint until then.
        ASSERT_NE(joint->getBox2DJoint(), nullptr);

        b2World bare(b2Vec2(0.0f, kPlanarDefaultGravityY));
        // A default definition gives a static body at the origin without rotation, so a local
        // anchor on it equals a world position.
        b2BodyDef groundDef;
        b2Body* ground = bare.CreateBody(&groundDef);
        auto makeBare = [&](const Vector3& at) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(at.x, at.y);
            // Box2D's own default is no angular damping, so the engine's default has to be copied
            // or the rotations would drift apart.
            def.angularDamping = kDefaultAngularDamping;
            b2Body* body = bare.CreateBody(&def);
            // Must come before the joint is made, because the spring and wheel builders read the
            // masses.
            jointsTestSetMass(body);
            return body;
        };
        b2Body* bareOwn = makeBare(kOwnStart);
        b2Body* bareOther = c.connected ? makeBare(kConnectedStart) : ground;
        b2Joint* bareJoint = c.makeBareJoint(bare, bareOwn, bareOther);

        for (int i = 0; i < kJointTestSteps; ++i) {
            step();
            // The iteration counts come from the engine's settings, since a different number of
            // solver passes gives different low bits. Comparing inside the loop reports the first
            // step that differs.
            bare.Step(kStep, settings->velocityIterations, settings->positionIterations);
            const b2Vec2 a = bodyOf(own)->getBody()->GetPosition();
            ASSERT_TRUE(jointsTestSameBits(a.x, bareOwn->GetPosition().x) &&
                        jointsTestSameBits(a.y, bareOwn->GetPosition().y))
                << "step " << i;
            if (other != nullptr) {
                const b2Vec2 b = bodyOf(other)->getBody()->GetPosition();
                ASSERT_TRUE(jointsTestSameBits(b.x, bareOther->GetPosition().x) &&
                            jointsTestSameBits(b.y, bareOther->GetPosition().y))
                    << "step " << i;
            }
            // Read-outs may differ by a few units in the last place, as unit conversions can round
            // differently; positions may not.
            ASSERT_FLOAT_EQ(c.engineReadOut(joint), c.bareReadOut(bareJoint)) << "step " << i;
        }
        destroyObjectImmediately(own, true);
        if (other != nullptr) {
            destroyObjectImmediately(other, true);
        }
    }
}

TEST_F(PlanarJointsTest, HingeAndSliderLimitStatesFollowTheJointValue) {
    // No step is taken in this test, so the hinge angle stays 0 and only the limits move around
    // it.
    Entity* own = makeBodyEntity(kOwnStart);
    auto* hinge = add<PlanarHingeJoint>(own);
    EXPECT_EQ(hinge->getLimitState(), kPlanarLimitInactive);
    // Equal limits report their own state even though the angle 0 lies outside 10.
    hinge->setLimits({10.0f, 10.0f});
    EXPECT_EQ(hinge->getLimitState(), kPlanarLimitEqual);
    // Angle 0 is below the lower limit 5, so the state is at-lower; with -20 to -5 next, 0 is
    // above the upper limit and the state is at-upper.
    hinge->setLimits({5.0f, 20.0f});
    EXPECT_EQ(hinge->getLimitState(), kPlanarLimitAtLower);
    hinge->setLimits({-20.0f, -5.0f});
    EXPECT_EQ(hinge->getLimitState(), kPlanarLimitAtUpper);
    hinge->setUseLimits(false);
    EXPECT_EQ(hinge->getLimitState(), kPlanarLimitInactive);

    Entity* sliding = makeBodyEntity({5.0f, 0.0f, 0.0f});
    auto* slider = add<PlanarSliderJoint>(sliding);
    slider->setLimits({0.25f, 1.0f});
    EXPECT_EQ(slider->getLimitState(), kPlanarLimitAtLower);
}

TEST_F(PlanarJointsTest, WithoutAConnectedBodyTheJointHoldsToTheGroundAtAWorldPositionNotScaled) {
    Entity* own = makeEntity(kOwnStart);
    // The scale applies to the anchor on the own body, (0.5 * 2, 0.5 * 3) = (1, 1.5), whereas the
    // connected anchor (4, 5) is already a world position and must arrive unchanged.
    transformOf(own)->setLocalScale({2.0f, 3.0f, 1.0f});
    add<PlanarRigidBody>(own);
    auto* hinge = add<PlanarHingeJoint>(own);
    hinge->setAnchor({0.5f, 0.5f});
    hinge->setConnectedAnchor({4.0f, 5.0f});
    auto* live = static_cast<b2RevoluteJoint*>(hinge->getBox2DJoint());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->GetBodyB(), getPlanarGroundBody());
    EXPECT_EQ(live->GetBodyA(), bodyOf(own)->getBody());
    EXPECT_FLOAT_EQ(live->GetLocalAnchorA().x, 1.0f);
    EXPECT_FLOAT_EQ(live->GetLocalAnchorA().y, 1.5f);
    EXPECT_FLOAT_EQ(live->GetLocalAnchorB().x, 4.0f);
    EXPECT_FLOAT_EQ(live->GetLocalAnchorB().y, 5.0f);
    EXPECT_EQ(planarJointOfBox2DJoint(live), hinge);

    // Scaling the joined body re-creates the joint with the anchors scaled anew.
    transformOf(own)->setLocalScale({1.0f, 1.0f, 1.0f});
    live = static_cast<b2RevoluteJoint*>(hinge->getBox2DJoint());
    ASSERT_NE(live, nullptr);
    EXPECT_FLOAT_EQ(live->GetLocalAnchorA().x, 0.5f);
    EXPECT_FLOAT_EQ(live->GetLocalAnchorA().y, 0.5f);
}

TEST_F(PlanarJointsTest, ADisabledJointStoresItsSettingsAndBuildsNothingUntilEnabled) {
    Entity* own = makeBodyEntity(kOwnStart);
    Entity* other = makeBodyEntity(kConnectedStart);
    auto* distance = add<PlanarDistanceJoint>(own);
    distance->setEnabled(false);
    EXPECT_EQ(distance->getBox2DJoint(), nullptr);
    distance->setConnectedRigidBody(bodyOf(other)->getInstanceId());
    distance->setCollideConnected(true);
    distance->setAnchor({0.1f, 0.2f});
    // The minimum distance is enforced by the setter itself, so the stored value is already
    // corrected while no joint exists.
    distance->setDistance(0.0f);
    EXPECT_EQ(distance->getBox2DJoint(), nullptr);
    EXPECT_EQ(distance->getDistance(), kPlanarMinDistance);
    EXPECT_EQ(distance->getReactionForce(kStep).x, 0.0f);
    EXPECT_EQ(bodyOf(own)->getBody()->GetJointList(), nullptr);

    distance->setEnabled(true);
    auto* live = static_cast<b2DistanceJoint*>(distance->getBox2DJoint());
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->GetBodyB(), bodyOf(other)->getBody());
    EXPECT_TRUE(live->GetCollideConnected());
    EXPECT_FLOAT_EQ(live->GetLocalAnchorA().x, 0.1f);
    EXPECT_FLOAT_EQ(live->GetLength(), kPlanarMinDistance);
    // The kind switches with the flag (a rope keeps only the maximum); the same value again does nothing.
    EXPECT_FLOAT_EQ(live->GetMinLength(), live->GetMaxLength());
    distance->setDistance(2.0f);
    distance->setMaxDistanceOnly(true);
    // Changing the kind builds a new joint, so the pointer has to be fetched again before it is
    // read.
    live = static_cast<b2DistanceJoint*>(distance->getBox2DJoint());
    EXPECT_FLOAT_EQ(live->GetMinLength(), kPlanarMinDistance);
    EXPECT_FLOAT_EQ(live->GetMaxLength(), 2.0f);
    distance->setMaxDistanceOnly(true);
    EXPECT_EQ(distance->getBox2DJoint(), live);
    // Reaction read-outs below the smallest time step are zero.
    EXPECT_EQ(distance->getReactionForce(kPhysicsEpsilon * 0.5f).x, 0.0f);
    EXPECT_EQ(distance->getReactionTorque(0.0f), 0.0f);
}

TEST_F(PlanarJointsTest, TheHingeKeepsItsZeroAngleAcrossReCreationButMeasuresItAnewForANewConnectedBody) {
    Entity* own = makeBodyEntity(kOwnStart);
    Entity* other = makeBodyEntity(kConnectedStart);
    auto* hinge = add<PlanarHingeJoint>(own);
    hinge->setConnectedRigidBody(bodyOf(other)->getInstanceId());
    // The reference is the angle between the bodies when they were connected, and both stood at 0.
    EXPECT_FLOAT_EQ(hinge->getReferenceAngle(), 0.0f);
    // Turn the connected body: the joint angle follows, the reference stays.
    bodyOf(other)->setRotation(30.0f);
    EXPECT_NEAR(hinge->getJointAngle(), 30.0f, 1e-3f);

    hinge->setEnabled(false);
    EXPECT_EQ(hinge->getJointAngle(), 0.0f);
    // The joint angle is connected angle minus own angle minus reference: 30 - 0 - 0 = 30. Had
    // enabling measured the reference anew, this would read 0.
    hinge->setEnabled(true);
    EXPECT_NEAR(hinge->getJointAngle(), 30.0f, 1e-3f);
    hinge->setCollideConnected(true);
    hinge->setAnchor({0.2f, 0.0f});
    EXPECT_NEAR(hinge->getJointAngle(), 30.0f, 1e-3f);

    // Setting the connected body measures the reference anew even when it is the same body: the
    // reference becomes 30 and the joint angle 30 - 0 - 30 = 0.
    hinge->setConnectedRigidBody(bodyOf(other)->getInstanceId());
    EXPECT_NEAR(hinge->getJointAngle(), 0.0f, 1e-3f);
    EXPECT_NEAR(hinge->getReferenceAngle(), 30.0f, 1e-3f);

    // Limits given the wrong way round are stored as given and reach Box2D ordered.
    hinge->setLimits({40.0f, -10.0f});
    EXPECT_EQ(hinge->getLimits().lower, 40.0f);
    EXPECT_EQ(hinge->getLimits().upper, -10.0f);
    auto* live = static_cast<b2RevoluteJoint*>(hinge->getBox2DJoint());
    EXPECT_FLOAT_EQ(live->GetLowerLimit(), -10.0f * kPlanarDegreesToRadians);
    EXPECT_FLOAT_EQ(live->GetUpperLimit(), 40.0f * kPlanarDegreesToRadians);
    EXPECT_TRUE(hinge->getUseLimits());
}

TEST_F(PlanarJointsTest, TheSliderClampsItsLimitsAndMeasuresItsReferenceAnewWhenItsAngleChanges) {
    Entity* own = makeBodyEntity(kOwnStart);
    Entity* other = makeBodyEntity(kConnectedStart);
    auto* slider = add<PlanarSliderJoint>(own);
    slider->setConnectedRigidBody(bodyOf(other)->getInstanceId());
    // Unlike the hinge, which keeps a reversed pair and orders it for Box2D, the slider raises the
    // upper limit to the lower one, so (1, -2) is stored as (1, 1).
    slider->setLimits({1.0f, -2.0f});
    EXPECT_EQ(slider->getLimits().lower, 1.0f);
    EXPECT_EQ(slider->getLimits().upper, 1.0f);
    bodyOf(other)->setRotation(20.0f);
    // A transform change of a joined body while the game runs keeps the reference angle.
    EXPECT_NEAR(slider->getReferenceAngle(), 0.0f, 1e-4f);
    slider->setAngle(45.0f);
    EXPECT_NEAR(slider->getReferenceAngle(), 20.0f, 1e-3f);
    auto* live = static_cast<b2PrismaticJoint*>(slider->getBox2DJoint());
    EXPECT_NEAR(live->GetLocalAxisA().x, std::cos(45.0f * kPlanarDegreesToRadians), 1e-6f);
    slider->setAngle(1e9f);
    EXPECT_EQ(slider->getAngle(), kPhysicsValueMax);
}

TEST_F(PlanarJointsTest, AWheelWithoutAConnectedBodyHasNoJointUntilOneIsSet) {
    Entity* own = makeBodyEntity(kOwnStart);
    Entity* other = makeBodyEntity(kConnectedStart);
    auto* wheel = add<PlanarWheelJoint>(own);
    // A wheel does not fall back to the ground body as the hinge does.
    EXPECT_EQ(wheel->getBox2DJoint(), nullptr);
    wheel->setConnectedRigidBody(bodyOf(other)->getInstanceId());
    EXPECT_NE(wheel->getBox2DJoint(), nullptr);
    // Id 0 clears the connection and the Box2D joint goes with it; the read-outs below must then
    // return 0 instead of reaching for a joint.
    wheel->setConnectedRigidBody(0);
    EXPECT_EQ(wheel->getBox2DJoint(), nullptr);
    EXPECT_EQ(wheel->getJointTranslation(), 0.0f);
    EXPECT_EQ(wheel->getMotorTorque(kStep), 0.0f);
    // The wheel's setters store unclamped values; the load check clamps them.
    wheel->setSuspension({3.0f, -1.0f, 2e6f});
    wheel->checkConsistency();
    EXPECT_EQ(wheel->getSuspension().dampingRatio, 1.0f);
    EXPECT_EQ(wheel->getSuspension().frequency, 0.0f);
    EXPECT_EQ(wheel->getSuspension().angle, kPhysicsValueMax);
}

TEST_F(PlanarJointsTest, AJointOnItsOwnBodyOrWithoutABodyIsRefusedWithAWarning) {
    Entity* own = makeBodyEntity(kOwnStart);
    auto* hinge = add<PlanarHingeJoint>(own);
    {
        // The capture is scoped so that its count covers just the two refusals on this hinge.
        ReportCapture reports;
        hinge->setConnectedRigidBody(bodyOf(own)->getInstanceId());
        EXPECT_EQ(hinge->getBox2DJoint(), nullptr);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_TRUE(reports.contains("connects its rigid body to itself"));
        // The setter tries to build the joint again, which is refused again, so a second warning
        // is expected.
        hinge->setCollideConnected(true);
        EXPECT_EQ(reports.count(), 2u);
    }
    // Box2D must never receive a null body A.
    Entity* bare = makeEntity({3.0f, 0.0f, 0.0f});
    // Opened before the spring is added, because the warning is raised while the component starts.
    ReportCapture reports;
    auto* spring = add<PlanarSpringJoint>(bare);
    EXPECT_EQ(spring->getBox2DJoint(), nullptr);
    EXPECT_TRUE(reports.contains("needs a 2D rigid body"));
    EXPECT_EQ(spring->getReactionForce(*spring, kStep).x, 0.0f);
}

TEST_F(PlanarJointsTest, JointsAreReleasedWithTheirBodiesAndComeBackWhenTheBodyDoes) {
    Entity* own = makeBodyEntity(kOwnStart);
    Entity* other = makeBodyEntity(kConnectedStart);
    auto* hinge = add<PlanarHingeJoint>(own);
    hinge->setConnectedRigidBody(bodyOf(other)->getInstanceId());
    ASSERT_NE(hinge->getBox2DJoint(), nullptr);
    // The connected entity leaves the hierarchy: its body goes and takes the Box2D joint along.
    other->deactivate(kDeactivateLeftHierarchy);
    EXPECT_EQ(hinge->getBox2DJoint(), nullptr);
    // The reference to the body outlives the Box2D joint, which lets the joint return later
    // without being connected again.
    EXPECT_EQ(hinge->getConnectedRigidBodyId(), bodyOf(other)->getInstanceId());
    other->activate();
    // The body is back, but changing an anchor with no live joint does not build one. Disabling
    // and enabling does.
    hinge->setAnchor({0.0f, 0.0f});
    EXPECT_EQ(hinge->getBox2DJoint(), nullptr);
    hinge->setEnabled(false);
    hinge->setEnabled(true);
    ASSERT_NE(hinge->getBox2DJoint(), nullptr);
    // A body deleted without a deactivation lets go of the joint too (no dangling Box2D joint).
    PlanarRigidBody* connected = bodyOf(other);
    // Taking the component off its entity first means the deletion itself must release the joint.
    // The pointer was looked up beforehand because the entity can no longer find it afterwards.
    other->removeComponentAt(other->indexOfComponent(connected));
    deleteObject(connected);
    EXPECT_EQ(hinge->getBox2DJoint(), nullptr);
    // Stepping afterwards would expose a joint still linked to the deleted body.
    step(2);
}

TEST_F(PlanarJointsTest, NonFiniteAnchorsAndOutOfRangeSettingsAreRepairedByTheLoadCheck) {
    Entity* own = makeBodyEntity(kOwnStart);
    auto* spring = add<PlanarSpringJoint>(own);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Anchors are stored as given and repaired by the load check. One bad component resets the
    // whole vector, so the finite 1 in (NaN, 1) becomes 0 too.
    spring->setAnchor({nan, 1.0f});
    spring->setConnectedAnchor({1.0f, std::numeric_limits<float>::infinity()});
    spring->checkConsistency();
    EXPECT_EQ(spring->getAnchor().x, 0.0f);
    EXPECT_EQ(spring->getAnchor().y, 0.0f);
    EXPECT_EQ(spring->getConnectedAnchor().x, 0.0f);
    // These setters clamp at once: 4 becomes 1 and -3 becomes 0 without a load check.
    spring->setDampingRatio(4.0f);
    spring->setFrequency(-3.0f);
    EXPECT_EQ(spring->getDampingRatio(), 1.0f);
    EXPECT_EQ(spring->getFrequency(), 0.0f);

    auto* hinge = add<PlanarHingeJoint>(makeBodyEntity({4.0f, 0.0f, 0.0f}));
    hinge->setMotor({-5e7f, -3.0f});
    EXPECT_EQ(hinge->getMotor().motorSpeed, kPhysicsValueMin);
    EXPECT_EQ(hinge->getMotor().maxMotorTorque, 0.0f);
    EXPECT_TRUE(hinge->getUseMotor());
}

// A NaN passes a clamp: a motor speed or limit that is not a number is set to 0 with one error naming the
// joint and the field, set through a script or loaded.
TEST_F(PlanarJointsTest, AMotorSpeedOrLimitThatIsNotANumberIsSetToZeroWithAnErrorNamingIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto* hinge = add<PlanarHingeJoint>(makeBodyEntity({4.0f, 0.0f, 0.0f}));
    {
        ReportCapture reports;
        // Only the bad field is replaced: the speed becomes 0 and the torque of 30 is kept.
        hinge->setMotor({nan, 30.0f});
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_TRUE(reports.contains("2D hinge joint's stored or set motorSpeed is not a number"));
    }
    EXPECT_EQ(hinge->getMotor().motorSpeed, 0.0f);
    EXPECT_EQ(hinge->getMotor().maxMotorTorque, 30.0f);
    {
        ReportCapture reports;
        hinge->setLimits({nan, 45.0f});
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_TRUE(reports.contains("2D hinge joint's stored or set lower is not a number"));
    }
    EXPECT_EQ(hinge->getLimits().lower, 0.0f);
}

} // namespace
} // namespace vireo
