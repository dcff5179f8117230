// Actor and body descriptors: the defaults the engine starts from, the shape list's growth (2n + 2, in
// order), and one table row per boundary of each validity rule of the body (mass, wake counter, damping,
// motion and report thresholds with NaN and infinities refused, pass counts 0/1/255/256, a non-finite mass
// frame) and of the actor (density, pose, static body group, the density-or-mass rules with and without
// contributing shapes, types outside 1 and 2); every accepted actor row and body row creates an actor,
// whose descriptors written back create an actor with the same values.
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "support/PhysicsActorDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

// NaN compares false with every number, so a rule written only as "refuse when below zero" would
// let it through. The rows that use it pass only if the rule refuses NaN by some other test.
constexpr float kDescriptorNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kDescriptorInf = std::numeric_limits<float>::infinity();

// Compares exactly, with no tolerance. A NaN element counts as a difference, because NaN != x is
// true, while -0 is accepted as 0 in the rotation.
bool descriptorPoseIsIdentity(const Matrix3x4& pose) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (pose.rotation.at(r, c) != (r == c ? 1.0f : 0.0f)) {
                return false;
            }
        }
    }
    return pose.translation.isZero();
}

} // namespace

TEST(ActorDescriptorsTest, DefaultsAreTheValuesTheEngineStartsFrom) {
    BodyDescriptor body;
    EXPECT_TRUE(descriptorPoseIsIdentity(body.massFrame));
    EXPECT_TRUE(body.principalInertia.isZero());
    EXPECT_EQ(body.mass, 0.0f);
    EXPECT_EQ(body.wakeCountdown, kWakeCounterResetValue);
    EXPECT_GT(body.angularDamping, 0.0f);
    EXPECT_EQ(body.angularSpeedLimit, kShapeValueUnset);
    EXPECT_EQ(body.flags, 0x900u);
    EXPECT_EQ(body.restLinearSpeed, kShapeValueUnset);
    EXPECT_EQ(body.restAngularSpeed, kShapeValueUnset);
    EXPECT_EQ(body.solverPassCount, 4u);
    EXPECT_EQ(body.restEnergyThreshold, kShapeValueUnset);
    EXPECT_EQ(body.reportThreshold, kLargeBound);
    // The default report threshold has to be finite because the body rule refuses infinity in that
    // field; an infinite default would make a fresh body invalid.
    EXPECT_TRUE(std::isfinite(kLargeBound));
    // Four fields above start at this marker. Keeping it below zero leaves 0 free as a real
    // setting that can't be mistaken for "unset".
    EXPECT_LT(kShapeValueUnset, 0.0f);
    // A body with mass 0 and no inertia is valid by itself. Whether there is enough to work out a
    // mass is decided by the actor's rule, which also sees the density and the shapes.
    EXPECT_TRUE(body.isValid());

    ActorDescriptor actor;
    EXPECT_TRUE(descriptorPoseIsIdentity(actor.worldPose));
    EXPECT_EQ(actor.body, nullptr);
    EXPECT_EQ(actor.type, 1u);
    EXPECT_EQ(actor.shapes.size(), 0u);
}

TEST(ActorDescriptorsTest, TheShapeListGrowsToTwiceItsCountPlusTwoAndKeepsTheOrder) {
    ActorDescriptor actor;
    // Sized once and never resized, so the addresses handed to the list stay valid and can be
    // compared again at the end.
    std::vector<BoxShapeDescriptor> boxes(40);
    uint32_t expectedCapacity = 0;
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        // The list is full when its count equals its capacity, so the expected value moves just
        // before that push. The steps are 0 -> 2 -> 6 -> 14 -> 30 -> 62, reached at i = 0, 2, 6,
        // 14 and 30; 40 entries therefore cover five growths.
        if (i == expectedCapacity) {
            expectedCapacity = 2 * i + 2;
        }
        ASSERT_TRUE(actor.shapes.pushBack(&boxes[i]));
        EXPECT_EQ(actor.shapes.capacity(), expectedCapacity);
    }
    // Checked only after the last push, so that the early entries have been through all the
    // growths.
    for (uint32_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(actor.shapes.at(i), &boxes[i]);
    }
    actor.setToDefault();
    EXPECT_EQ(actor.shapes.size(), 0u);
}

// One row of the body table. The change is applied to a default body and valid is the verdict
// expected afterwards. The name also becomes the test's name suffix, so it must be unique in the
// table and hold only letters, digits and underscores.
struct BodyRuleCase {
    // An owning string, because most names are joined at run time from a field and a label, such
    // as "Mass" + "NaN".
    std::string name;
    std::function<void(BodyDescriptor&)> change;
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it, a failing row would be printed as raw bytes.
void PrintTo(const BodyRuleCase& c, std::ostream* out) {
    *out << c.name;
}

class BodyDescriptorRuleTest : public testing::TestWithParam<BodyRuleCase> {};

TEST_P(BodyDescriptorRuleTest, TheBodyRuleAcceptsOrRefusesTheBoundary) {
    BodyDescriptor body;
    GetParam().change(body);
    EXPECT_EQ(body.isValid(), GetParam().valid);
}

// Each float rule: 0 passes, just below 0 fails, NaN and both infinities fail.
std::vector<BodyRuleCase> bodyRuleCases() {
    std::vector<BodyRuleCase> cases;
    // Pointers to members let one loop apply the same five values to six fields, giving 30 rows.
    // The eight rows added by hand below bring the table to 38.
    const std::vector<std::pair<const char*, float BodyDescriptor::*>> ranged = {
        {"Mass", &BodyDescriptor::mass},
        {"WakeCountdown", &BodyDescriptor::wakeCountdown},
        {"LinearDamping", &BodyDescriptor::linearDamping},
        {"AngularDamping", &BodyDescriptor::angularDamping},
        {"MotionThreshold", &BodyDescriptor::motionThreshold},
        {"ReportThreshold", &BodyDescriptor::reportThreshold},
    };
    for (const auto& [field, member] : ranged) {
        // The value just below zero is the smallest negative subnormal, so a rule with even a tiny
        // tolerance around 0 would accept it and fail the row.
        const std::vector<std::pair<const char*, std::pair<float, bool>>> values = {
            {"Zero", {0.0f, true}},
            {"JustBelowZero", {-std::numeric_limits<float>::denorm_min(), false}},
            {"NaN", {kDescriptorNaN, false}},
            {"PlusInfinity", {kDescriptorInf, false}},
            {"MinusInfinity", {-kDescriptorInf, false}},
        };
        for (const auto& [label, entry] : values) {
            const float value = entry.first;
            // A lambda can't capture a structured binding before C++20, hence the plain copy. Both
            // captures are by value because the row runs long after these local tables are gone.
            auto m = member;
            cases.push_back(
                {std::string(field) + label, [m, value](BodyDescriptor& b) { b.*m = value; }, entry.second});
        }
    }
    cases.push_back({"PassCountZero", [](BodyDescriptor& b) { b.solverPassCount = 0; }, false});
    cases.push_back({"PassCountOne", [](BodyDescriptor& b) { b.solverPassCount = 1; }, true});
    cases.push_back({"PassCount255", [](BodyDescriptor& b) { b.solverPassCount = 255; }, true});
    cases.push_back({"PassCount256", [](BodyDescriptor& b) { b.solverPassCount = 256; }, false});
    // Cut down to eight bits, 300 would become 44, which lies inside the accepted 1 to 255. This
    // row fails if the count is narrowed before it is checked.
    cases.push_back({"PassCount300", [](BodyDescriptor& b) { b.solverPassCount = 300; }, false});
    // This row and the next put the bad value in the rotation and in the translation, so both
    // halves of the frame have to be checked.
    cases.push_back(
        {"MassFrameNaN", [](BodyDescriptor& b) { b.massFrame.rotation.m[4] = kDescriptorNaN; }, false});
    cases.push_back(
        {"MassFrameInfinity", [](BodyDescriptor& b) { b.massFrame.translation.z = kDescriptorInf; }, false});
    // The thresholds that fall back to the SDK's defaults are not range rules.
    cases.push_back({"RestSpeedsNaN",
                     [](BodyDescriptor& b) {
                         b.restLinearSpeed = kDescriptorNaN;
                         b.restAngularSpeed = -5.0f;
                         b.restEnergyThreshold = kDescriptorNaN;
                         b.angularSpeedLimit = -1.0f;
                     },
                     true});
    return cases;
}

// The table is built while the tests are being registered, before any test body runs, so building
// a row must not depend on a test's fixture.
INSTANTIATE_TEST_SUITE_P(Rules, BodyDescriptorRuleTest, testing::ValuesIn(bodyRuleCases()),
                         [](const testing::TestParamInfo<BodyRuleCase>& info) { return info.param.name; });

// An actor case: the actor starts as the dynamic actor of one unit-density box (density 1, body mass 0,
// zero inertia), which is valid; each row changes one thing.
struct ActorRuleCase {
    const char* name;
    // Gets all three objects of the test, so a row can detach the body, empty the shape list or
    // alter the box itself.
    std::function<void(ActorDescriptor&, BodyDescriptor&, BoxShapeDescriptor&)> change;
    bool valid;
};

void PrintTo(const ActorRuleCase& c, std::ostream* out) {
    *out << c.name;
}

class ActorDescriptorRuleTest : public testing::TestWithParam<ActorRuleCase> {};

TEST_P(ActorDescriptorRuleTest, TheActorRuleAcceptsOrRefusesTheBoundary) {
    BodyDescriptor body;
    BoxShapeDescriptor box;
    ActorDescriptor actor;
    // The actor only points at the body and the box, which are declared before it and so outlive
    // it. The row's change comes last, so that it can undo any of this wiring.
    actor.body = &body;
    actor.density = 1.0f;
    actor.shapes.pushBack(&box);
    GetParam().change(actor, body, box);
    EXPECT_EQ(actor.isValid(), GetParam().valid);
}

std::vector<ActorRuleCase> actorRuleCases() {
    using A = ActorDescriptor;
    using B = BodyDescriptor;
    using S = BoxShapeDescriptor;
    // The first rows show that mass comes from one source: density 1 with body mass 0 passes,
    // density 1 with mass 5 is refused, and density 0 with mass 5 passes.
    return {
        {"OneBoxDensityOneMassZero", [](A&, B&, S&) {}, true},
        {"OneBoxDensityOneMassFive", [](A&, B& b, S&) { b.mass = 5.0f; }, false},
        {"OneBoxDensityOneWithInertia", [](A&, B& b, S&) { b.principalInertia.set(1.0f, 1.0f, 1.0f); },
         false},
        {"OneBoxDensityZeroMassFive",
         [](A& a, B& b, S&) {
             // With a contributing box the mass alone is enough and the inertia may stay zero. The
             // shapeless rows further down need both.
             a.density = 0.0f;
             b.mass = 5.0f;
         },
         true},
        {"OneBoxDensityZeroMassZero", [](A& a, B&, S&) { a.density = 0.0f; }, false},
        {"DensityJustBelowZero", [](A& a, B&, S&) { a.density = -1e-30f; }, false},
        {"DensityNaN", [](A& a, B&, S&) { a.density = kDescriptorNaN; }, false},
        {"DensityInfinity", [](A& a, B&, S&) { a.density = kDescriptorInf; }, false},
        {"InvalidBody", [](A&, B& b, S&) { b.solverPassCount = 300; }, false},
        {"PoseNaN", [](A& a, B&, S&) { a.worldPose.translation.x = kDescriptorNaN; }, false},
        {"PoseRotationInfinity", [](A& a, B&, S&) { a.worldPose.rotation.m[0] = -kDescriptorInf; }, false},
        {"DynamicBodyGroup31", [](A& a, B&, S&) { a.bodyGroup = 31; }, true},
        {"StaticBodyGroupZero", [](A& a, B&, S&) { a.body = nullptr; }, true},
        {"StaticBodyGroupOne",
         [](A& a, B&, S&) {
             // Group 1 is refused only because the body is gone; the dynamic row above keeps group
             // 31. The density of 1 from the setup stays, and the static row with group 0 shows
             // that it does no harm.
             a.body = nullptr;
             a.bodyGroup = 1;
         },
         false},
        {"StaticWithoutShapes",
         [](A& a, B&, S&) {
             // A static actor needs a shape, while a dynamic one may have none if its body gives
             // mass and inertia, as ShapelessBodyMassAndInertia does.
             a.body = nullptr;
             a.shapes.clear();
         },
         false},
        // No contributing shape: density 0 with both mass and inertia given.
        {"NoMassShapeMassAndInertia",
         [](A& a, B& b, S& s) {
             s.flags = 4;
             a.density = 0.0f;
             b.mass = 2.0f;
             b.principalInertia.set(1.0f, 2.0f, 3.0f);
         },
         true},
        {"NoMassShapeMassWithoutInertia",
         [](A& a, B& b, S& s) {
             // With this flag the box no longer makes up for a missing inertia: density 0 with
             // mass alone, accepted in OneBoxDensityZeroMassFive, is refused here.
             s.flags = 1;
             a.density = 0.0f;
             b.mass = 2.0f;
         },
         false},
        {"NoMassShapeWithDensity",
         [](A&, B& b, S& s) {
             // The density stays at 1 from the setup, and giving both mass and inertia doesn't
             // make up for it.
             s.flags = 2;
             b.mass = 2.0f;
             b.principalInertia.set(1.0f, 2.0f, 3.0f);
         },
         false},
        {"ShapelessBodyMassAndInertia",
         [](A& a, B& b, S&) {
             a.shapes.clear();
             a.density = 0.0f;
             b.mass = 2.0f;
             b.principalInertia.set(1.0f, 1.0f, 1.0f);
         },
         true},
        {"ShapelessBodyMassOnly",
         [](A& a, B& b, S&) {
             a.shapes.clear();
             a.density = 0.0f;
             b.mass = 2.0f;
         },
         false},
        {"NullShapeInTheList", [](A& a, B&, S&) { a.shapes.pushBack(nullptr); }, false},
        {"InvalidShapePose", [](A&, B&, S& s) { s.localPose.translation.y = kDescriptorNaN; }, false},
        {"StaticActorInvalidShape",
         [](A& a, B&, S& s) {
             // The shapes are checked even when there is no body, so a static actor can't carry a
             // broken pose.
             a.body = nullptr;
             s.localPose.rotation.m[8] = kDescriptorNaN;
         },
         false},
        // Types other than 1 and 2 create no shapes and stop after the first rules.
        {"TypeThreeWithoutShapes",
         [](A& a, B&, S&) {
             // The same static, shapeless actor is refused with type 1 in StaticWithoutShapes;
             // here only the type differs.
             a.type = 3;
             a.body = nullptr;
             a.shapes.clear();
         },
         true},
        {"TypeThreeStillChecksDensity",
         [](A& a, B&, S&) {
             a.type = 3;
             a.density = -1.0f;
         },
         false},
        {"TypeTwoBehavesAsTypeOne",
         [](A& a, B& b, S&) {
             // Repeats OneBoxDensityOneMassFive with the other type, so density and mass together
             // must be refused there too.
             a.type = 2;
             b.mass = 5.0f;
         },
         false},
    };
}

INSTANTIATE_TEST_SUITE_P(Rules, ActorDescriptorRuleTest, testing::ValuesIn(actorRuleCases()),
                         [](const testing::TestParamInfo<ActorRuleCase>& info) { return info.param.name; });

// ---- save-back of the accepted rows ----

// The SDK, a scene write lock and the doubles of the scene core for creating actors from the rows.
class DescriptorSaveBackFixture {
public:
    // A failed creation leaves root null and makes no lock. A constructor can't stop the test with
    // ASSERT, so each test checks root before it uses the fixture.
    DescriptorSaveBackFixture() {
        installSdkRootLayer();
        int32_t code = 0;
        root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &stream, kEngineSdkDescriptor, &code);
        if (root != nullptr) {
            lock = std::make_unique<PhysicsMutex>();
        }
    }
    // The order matters: actors go first, since they were created with the lock, the scene core
    // and the SDK in place, then the lock, the SDK and last the services, if there are any.
    ~DescriptorSaveBackFixture() {
        for (api::ActorObject* actor : actors) {
            api::releaseActorObject(actor);
        }
        lock.reset();
        if (root != nullptr) {
            root->release();
        }
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    // Returns null when creation is refused and records nothing then. Otherwise the fixture owns
    // the actor and releases it in its destructor, so callers must not release it.
    api::ActorObject* create(const ActorDescriptor& descriptor) {
        api::ActorObject* actor = api::createActorObject(&sceneCore, lock.get(), 5, descriptor);
        if (actor != nullptr) {
            actors.push_back(actor);
        }
        return actor;
    }
    // Writes the actor back, creates a second one from what was written and compares the two.
    // The type and the shapes are the caller's: writing back leaves them as they were.
    void expectSaveBackGivesTheSameActor(api::ActorObject* first, uint32_t type,
                                         const ShapeDescriptor* shape) {
        // Declared before the descriptor that will point at it, and it must live until the second
        // actor has been created.
        BodyDescriptor savedBody;
        ActorDescriptor saved;
        // The type has to be set by hand: the accepted type 3 row has no shapes and no body, and
        // would fail the validity check below under the default type 1.
        saved.type = type;
        first->writeDescriptor(saved);
        if (shape != nullptr) {
            saved.shapes.pushBack(shape);
        }
        // False means there was no body to save. The descriptor then keeps its default null body
        // and describes a static actor again.
        if (first->saveBodyToDescriptor(savedBody)) {
            saved.body = &savedBody;
            saved.density = 0.0f; // the saved body carries its mass and inertia
        }
        // ASSERT returns only from this function, which must therefore return void; the calling
        // test makes this its last step.
        ASSERT_TRUE(saved.isValid());
        api::ActorObject* second = create(saved);
        ASSERT_NE(second, nullptr);
        Matrix3x4 a;
        Matrix3x4 b;
        first->getWorldPose(a);
        second->getWorldPose(b);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(a.rotation.m[i], b.rotation.m[i], 1e-6f);
        }
        EXPECT_TRUE(a.translation.x == b.translation.x && a.translation.y == b.translation.y &&
                    a.translation.z == b.translation.z);
        EXPECT_EQ(first->getActorGroup(), second->getActorGroup());
        EXPECT_EQ(first->getBodyGroup(), second->getBodyGroup());
        EXPECT_EQ(first->getSharedShapeWord(), second->getSharedShapeWord());
        EXPECT_EQ(first->getAuxiliaryWord(), second->getAuxiliaryWord());
        EXPECT_EQ(first->isDynamic(), second->isDynamic());
        // The comparisons below read body values, and the last ones dereference the body core, so
        // a static actor has to stop here.
        if (!first->isDynamic()) {
            return;
        }
        // The tolerance is relative: a mass of 2 may differ by 2e-5.
        EXPECT_NEAR(first->getMass(), second->getMass(), 1e-5f * first->getMass());
        Vector3 ia;
        Vector3 ib;
        first->getPrincipalInertia(ia);
        second->getPrincipalInertia(ib);
        // The added 1 keeps some tolerance for an inertia near zero: a moment of 3 may differ by
        // 4e-5, one of 0 by 1e-5.
        EXPECT_NEAR(ia.x, ib.x, 1e-5f * (1.0f + ia.x));
        EXPECT_NEAR(ia.y, ib.y, 1e-5f * (1.0f + ia.y));
        EXPECT_NEAR(ia.z, ib.z, 1e-5f * (1.0f + ia.z));
        Vector3 ca;
        Vector3 cb;
        first->getCentreOfMassLocalPosition(ca);
        second->getCentreOfMassLocalPosition(cb);
        EXPECT_NEAR(ca.x, cb.x, 1e-6f);
        EXPECT_NEAR(ca.y, cb.y, 1e-6f);
        EXPECT_NEAR(ca.z, cb.z, 1e-6f);
        EXPECT_EQ(first->getLinearDamping(), second->getLinearDamping());
        EXPECT_EQ(first->getAngularDamping(), second->getAngularDamping());
        EXPECT_NEAR(first->getAngularSpeedLimit(), second->getAngularSpeedLimit(), 1e-5f);
        // NaN is never near anything, itself included, so for the RestSpeedsNaN row the actor must
        // report real numbers here and not the NaN from the descriptor.
        EXPECT_NEAR(first->getRestLinearSpeed(), second->getRestLinearSpeed(), 1e-6f);
        EXPECT_NEAR(first->getRestAngularSpeed(), second->getRestAngularSpeed(), 1e-6f);
        EXPECT_EQ(first->getMotionThreshold(), second->getMotionThreshold());
        EXPECT_EQ(first->getReportThreshold(), second->getReportThreshold());
        EXPECT_EQ(first->getSolverPassCount(), second->getSolverPassCount());
        // The cast is unchecked. It holds because both actors were created through the fixture's
        // scene core double; with another scene core it would be undefined behaviour.
        const auto& fa = *static_cast<testing_actors::RecordingBodyCore*>(first->getCore().body);
        const auto& fb = *static_cast<testing_actors::RecordingBodyCore*>(second->getCore().body);
        EXPECT_EQ(fa.flags, fb.flags);
        // The body rule refuses a negative wake countdown, so a counter that is below zero in the
        // first actor, say -0.5, has to arrive as 0 in the second.
        EXPECT_EQ(fa.wakeCounter < 0.0f ? 0.0f : fa.wakeCounter, fb.wakeCounter);
    }

    // Members are destroyed in reverse order, after the destructor body, so the allocator and the
    // stream are still alive while the SDK is released.
    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    SdkRoot* root = nullptr;
    std::unique_ptr<PhysicsMutex> lock;
    testing_actors::DoubleSceneCore sceneCore;
    std::vector<api::ActorObject*> actors;
};

// Trusts the expected verdict in the table; the test that uses these rows asserts isValid() again
// before creating the actor.
std::vector<ActorRuleCase> acceptedActorRuleCases() {
    std::vector<ActorRuleCase> accepted;
    for (const ActorRuleCase& c : actorRuleCases()) {
        if (c.valid) {
            accepted.push_back(c);
        }
    }
    return accepted;
}

// A shapeless dynamic actor of mass 2 and inertia (1, 2, 3) with the row's change; the rows whose actor
// is accepted too (a mass of 0 leaves the shapeless actor without mass).
void bodyRowActor(const BodyRuleCase& c, BodyDescriptor& body, ActorDescriptor& actor) {
    // Set before the row's change, so that the row can override them: MassZero turns the 2 back
    // into 0. The actor keeps a pointer to the caller's body, which must outlive it.
    body.mass = 2.0f;
    body.principalInertia.set(1.0f, 2.0f, 3.0f);
    c.change(body);
    actor.body = &body;
    // A position away from the origin with three different coordinates, so a lost or swapped
    // coordinate shows in the comparison.
    actor.worldPose.translation.set(1.0f, -2.0f, 3.0f);
}

std::vector<BodyRuleCase> acceptedBodyRuleCases() {
    std::vector<BodyRuleCase> accepted;
    for (const BodyRuleCase& c : bodyRuleCases()) {
        // Fresh objects for each row, so that no change leaks into the next one.
        BodyDescriptor body;
        ActorDescriptor actor;
        bodyRowActor(c, body, actor);
        // Both checks are needed: MassZero is valid as a body, but its actor has no mass left and
        // can't be created.
        if (c.valid && actor.isValid()) {
            accepted.push_back(c);
        }
    }
    return accepted;
}

class ActorRowSaveBackTest : public testing::TestWithParam<ActorRuleCase> {
protected:
    // GoogleTest builds a new test object for each row, so every row gets its own SDK and its
    // actors are released before the next row starts.
    DescriptorSaveBackFixture m_sdk;
};

TEST_P(ActorRowSaveBackTest, TheAcceptedActorRowWrittenBackCreatesTheSameActor) {
    ASSERT_NE(m_sdk.root, nullptr);
    BodyDescriptor body;
    BoxShapeDescriptor box;
    // Three different sides give three different moments, in the ratio 4.25 : 5 : 1.25, so
    // exchanged axes would be noticed when the inertia is compared.
    box.dimensions.set(1.0f, 0.5f, 2.0f); // a box with mass, whatever the row changes
    ActorDescriptor actor;
    actor.body = &body;
    actor.density = 1.0f;
    actor.shapes.pushBack(&box);
    GetParam().change(actor, body, box);
    ASSERT_TRUE(actor.isValid());
    api::ActorObject* first = m_sdk.create(actor);
    ASSERT_NE(first, nullptr);
    // The shape list is read after the row's change: a row that cleared it must be rebuilt without
    // the box, or the second actor would differ from the first.
    m_sdk.expectSaveBackGivesTheSameActor(first, actor.type, actor.shapes.size() == 0 ? nullptr : &box);
}

INSTANTIATE_TEST_SUITE_P(AcceptedRows, ActorRowSaveBackTest, testing::ValuesIn(acceptedActorRuleCases()),
                         [](const testing::TestParamInfo<ActorRuleCase>& info) { return info.param.name; });

class BodyRowSaveBackTest : public testing::TestWithParam<BodyRuleCase> {
protected:
    DescriptorSaveBackFixture m_sdk;
};

TEST_P(BodyRowSaveBackTest, TheAcceptedBodyRowWrittenBackCreatesTheSameActor) {
    ASSERT_NE(m_sdk.root, nullptr);
    BodyDescriptor body;
    ActorDescriptor actor;
    bodyRowActor(GetParam(), body, actor);
    // No validity assertion is needed before this, since the row list was already filtered with
    // the same helper and isValid().
    api::ActorObject* first = m_sdk.create(actor);
    ASSERT_NE(first, nullptr);
    // With no shape to derive anything from, the second actor depends wholly on the mass and
    // inertia written back from the first.
    m_sdk.expectSaveBackGivesTheSameActor(first, actor.type, nullptr);
}

INSTANTIATE_TEST_SUITE_P(AcceptedRows, BodyRowSaveBackTest, testing::ValuesIn(acceptedBodyRuleCases()),
                         [](const testing::TestParamInfo<BodyRuleCase>& info) { return info.param.name; });

} // namespace vireo::physicssdk
