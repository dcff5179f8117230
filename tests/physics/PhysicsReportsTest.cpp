// The 3D physics' reports and their messages: the edge cases of the dispatch as one table (a trigger
// entered by a child collider of a body, trigger or not; a trigger on a child of a body; statuses other
// than enter and exit staying; a pair with events start and continue giving enter then stay on both sides;
// a static collider's side going to its own entity; a shape removed in the step leaving its points
// without a collider; joints broken on an active entity, on one deactivated before the dispatch and on a
// component destroyed before it), each case fed to the report objects installed on the main scene as the
// SDK feeds them; the contact stream walk over whole, truncated and damaged streams; a damaged stream of a
// pair reported once with the points before the damage kept; destruction asked for during the dispatch
// refused; the report objects installed and removed; and, through real steps of the main scene, a box
// landing on a static ground and lifted again, a ball falling through a trigger and a hinge breaking under
// its load, each giving its messages once in order with what they carry.

#include "physics/PhysicsReports.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneReports.h"
#include "physics/PhysicsTestWorld.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vireo {
namespace {

using physicssdk::ContactPair;
using physicssdk::PhysicsJoint;
using physicssdk::PhysicsScene;
using physicssdk::PhysicsShape;

// The actor groups' report flags the physics module gives the main scene (start and end; start, end and
// continuing contact), a pair reporting what either group asks for.
constexpr uint32_t kReportsGroupFlags[3] = {0, 6, 14};

// ---- a contact stream of the layout physics-sdk/public/SceneReports.h describes ----

struct StreamShapePair {
    // The addresses go into the stream as plain numbers and are not followed by the builder, so a
    // test may pass real shapes, the addresses of two ints or made-up pointers.
    const void* shapes[2];
    // Held unshifted here: buildStream moves them up and puts the patch count in the low bits of
    // the same word. They also decide which extra words follow each point.
    uint32_t flags;
    // Each patch: its normal and its points.
    std::vector<std::pair<Vector3, std::vector<Vector3>>> patches;
};

// Each component goes in by its bits, in x, y, z order, so a vector takes three words. The memcpy
// is what makes reading a float as an integer well defined.
void streamPushVector(std::vector<uint32_t>& words, const Vector3& v) {
    for (float f : {v.x, v.y, v.z}) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        words.push_back(bits);
    }
}

// A reference takes two words, the low half first. The value is widened to 64 bits before the
// shift, since shifting a 32-bit value by 32 would be undefined where pointers are that narrow.
void streamPushReference(std::vector<uint32_t>& words, const void* shape) {
    const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(shape));
    words.push_back(static_cast<uint32_t>(value));
    words.push_back(static_cast<uint32_t>(value >> 32));
}

// The stream's words; pointEnds receives the word count just past each point.
std::vector<uint32_t> buildStream(const std::vector<StreamShapePair>& pairs,
                                  std::vector<size_t>* pointEnds = nullptr, bool wideFeatures = false) {
    std::vector<uint32_t> words{static_cast<uint32_t>(pairs.size())};
    for (const StreamShapePair& pair : pairs) {
        streamPushReference(words, pair.shapes[0]);
        streamPushReference(words, pair.shapes[1]);
        // The last word of a pair's five-word head, after the two references. Flags and patch
        // count share it, so the count has to stay below the flag bits.
        words.push_back((pair.flags << physicssdk::kContactPairFlagShift) |
                        static_cast<uint32_t>(pair.patches.size()));
        // A patch opens with four words, its normal and its point count, and the points follow
        // directly.
        for (const auto& [normal, points] : pair.patches) {
            streamPushVector(words, normal);
            words.push_back(static_cast<uint32_t>(points.size()));
            for (const Vector3& point : points) {
                streamPushVector(words, point);
                // The separation word. The wide marker sits in the point and not in the pair's
                // flags, and it is set here even for a pair without the features flag, in which
                // case no feature words follow it.
                words.push_back(wideFeatures ? physicssdk::kContactSeparationWideFeatures : 0u);
                // The optional words keep a fixed order, force before features. A plain point
                // takes 4 words, one with a force or a feature word 5, one with wide features 6,
                // and one with a force and wide features 7.
                if ((pair.flags & physicssdk::kContactPairPointForces) != 0) {
                    words.push_back(0);
                }
                if ((pair.flags & physicssdk::kContactPairFeatures) != 0) {
                    words.push_back(7);
                    if (wideFeatures) {
                        words.push_back(0x10000);
                    }
                }
                // Noted after the optional words, so that a point counts as whole only once its
                // last force or feature word is in.
                if (pointEnds != nullptr) {
                    pointEnds->push_back(words.size());
                }
            }
        }
    }
    return words;
}

// The context must be the address of a size_t, which is what walkCopy passes.
void streamCountPoint(void* context, const ContactStreamPoint&) {
    ++*static_cast<size_t*>(context);
}

// Takes a copy of the point, so the caller can look at it after the walk has returned.
void streamKeepPoint(void* context, const ContactStreamPoint& point) {
    static_cast<std::vector<ContactStreamPoint>*>(context)->push_back(point);
}

// Walks a heap copy of exactly the words given, so that a read past them is caught.
bool walkCopy(const std::vector<uint32_t>& words, size_t count, size_t& visited) {
    std::vector<uint32_t> copy(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count));
    // Spare capacity behind the last word could hide a read past the end from a memory checker, so
    // the copy is asked to give it up.
    copy.shrink_to_fit();
    // Reset here because the visitor only adds to it.
    visited = 0;
    // An empty vector may or may not return null from data(), so null is passed explicitly. That
    // makes a cut at 0 one fixed case: no stream and no words.
    return walkContactStream(copy.empty() ? nullptr : copy.data(), static_cast<uint32_t>(copy.size()),
                             streamCountPoint, &visited);
}

// ---- the fixture ----

class PhysicsReportsTest : public PhysicsTestWorld {
protected:
    void SetUp() override {
        // The base class has to run first: the main scene and the manager used below come from the
        // world it sets up.
        PhysicsTestWorld::SetUp();
        scene = getMainPhysicsScene();
        ASSERT_NE(scene, nullptr);
        for (uint16_t i = 0; i < 3; ++i) {
            for (uint16_t j = 0; j < 3; ++j) {
                // Both (i, j) and (j, i) are set, so the order of a pair's groups does not matter.
                // Groups 0 and 1 give 0 | 6 = 6, groups 1 and 2 give 6 | 14 = 14, and two actors
                // of group 0 report nothing.
                scene->setActorGroupPairFlags(i, j, kReportsGroupFlags[i] | kReportsGroupFlags[j]);
            }
        }
        scene->setGravity({0.0f, -10.0f, 0.0f});
        installSceneReports(*manager);
        // The list is static and would otherwise still hold the joints of the test that ran
        // before.
        forgotten.clear();
        setBrokenJointForgetHook([](Component& joint) { forgotten.push_back(&joint); });
    }
    void TearDown() override {
        // The hook and the report objects go before the base class takes down the manager and the
        // scene they were set up with.
        setBrokenJointForgetHook(nullptr);
        removeSceneReports();
        PhysicsTestWorld::TearDown();
    }

    // An entity of that name with a recorder.
    static Entity* named(const char* name, const Vector3& position = {0.0f, 0.0f, 0.0f},
                         Entity* parent = nullptr) {
        Entity* entity = makeEntity(position, parent);
        entity->setName(name);
        // The recorder has a second use: the joint tests look it up by its class id and let it
        // play the joint's component.
        add<PhysicsMessageRecorder>(entity);
        return entity;
    }
    static RigidBody* floatingBody(Entity* entity) {
        auto* body = add<RigidBody>(entity);
        body->setGravityEnabled(false);
        return body;
    }
    static BoxCollider* box(Entity* entity, bool trigger = false) {
        auto* collider = add<BoxCollider>(entity);
        collider->setTriggerMode(trigger);
        return collider;
    }
    static SphereCollider* sphere(Entity* entity, bool trigger = false, float radius = 0.5f) {
        auto* collider = add<SphereCollider>(entity);
        collider->setRadius(radius);
        collider->setTriggerMode(trigger);
        return collider;
    }
    static PhysicsShape* shapeOf(Collider* collider) { return collider->getLiveShape(); }

    // One step of the main scene as the manager's step runs it, then the dispatch.
    void step() {
        scene->setStepTiming(1.0f, 8, 1);
        scene->simulate(kStep);
        scene->completeStep(physicssdk::kStepStatusFinished, true, nullptr);
        // What the step reported waits in the manager's lists until this call turns it into
        // messages, so after a step the log also holds what that step caused.
        dispatchPhysicsReports(*manager);
    }

    // The log as text lines: receiver, message, and what it carried.
    static std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        const MessageHandlerTable* table = getMessageHandlerTable();
        for (const PhysicsRecordedMessage& m : PhysicsMessageRecorder::log()) {
            std::string line = std::string(m.receiver != nullptr ? m.receiver->getName() : "?") + " " +
                               table->getMessageName(m.messageId);
            // The kind of message is told by what it carries: a collider means a trigger message,
            // the joint break is known by its id, and whatever is left is written as a collision.
            if (m.collider != nullptr) {
                line += std::string(" ") + nameOf(m.collider);
            } else if (m.messageId == kJointBreakMessage.id) {
                // The force is cut to a whole number so that the text does not depend on how a
                // float is printed: 25.0 becomes "25".
                line += " " + std::to_string(static_cast<int>(m.force));
            } else {
                // The other side is named by its body if it has one and otherwise by its collider.
                // A box x on a static ground gives "x collisionEntered side0 ground x/ground".
                line += " side" + std::to_string(m.side) + " " +
                        (m.otherBody != nullptr ? nameOf(static_cast<Component*>(m.otherBody))
                                                : nameOf(m.otherCollider));
                // Each point adds its own pair of names, so the number of points shows in the
                // line. An exit without points ends after the other side's name.
                for (const ContactSample& sample : m.points) {
                    line += std::string(" ") + nameOf(sample.collider0) + "/" + nameOf(sample.collider1);
                }
            }
            lines.push_back(line);
        }
        return lines;
    }
    static std::string nameOf(Component* component) {
        // A missing component and one without an entity both give "-", which is how a point whose
        // shape was removed shows up as "x/-".
        Entity* entity = component != nullptr ? component->getEntity() : nullptr;
        return entity != nullptr ? entity->getName() : "-";
    }

    // The SDK's side of a report, as the scene calls the installed objects.
    void triggerEvent(Collider* trigger, Collider* other, uint32_t status) {
        // The trigger's shape goes first and the entering one second. The status is passed on
        // unchecked, which lets a case feed a number that is none of the named ones.
        scene->getTriggerReport()->triggerEvent(shapeOf(trigger), shapeOf(other), status);
    }
    void contactEvent(physicssdk::PhysicsActor* a, physicssdk::PhysicsActor* b, uint32_t events,
                      const std::vector<uint32_t>& stream) {
        ContactPair pair;
        pair.actors[0] = a;
        pair.actors[1] = b;
        // The pair borrows the vector's words. The feeds keep their stream in a local variable
        // that is gone before the dispatch, so the report has to take what it needs while
        // onContactPair runs.
        pair.stream = stream.data();
        pair.streamWordCount = static_cast<uint32_t>(stream.size());
        scene->getContactReport()->onContactPair(pair, events);
    }
    // A hinge between the body and the world whose user data is the component; broken as the SDK breaks
    // it: the report object is told, then the joint goes.
    void breakJoint(RigidBody* body, Component* owner, float force) {
        physicssdk::HingeJointDescriptor descriptor;
        descriptor.actors[1] = body->getActor();
        // The user data is the link from the SDK's joint back to the component that the break
        // message and the destruction are about.
        descriptor.userData = owner;
        PhysicsJoint* joint = scene->createJoint(descriptor);
        // A fatal assertion leaves just this helper, not the test that called it; the caller goes
        // on to its own checks.
        ASSERT_NE(joint, nullptr);
        // The report is told while the joint still exists, since it gets the joint itself to read.
        // Releasing it first would hand over a dead pointer.
        EXPECT_TRUE(scene->getJointBreakReport()->jointBroken(force, joint));
        scene->releaseJoint(joint);
    }

    PhysicsScene* scene = nullptr;
    // Static because the hook's lambda captures nothing and could not reach a member. The pointers
    // may outlive their components, so the tests compare them by address and do not follow them.
    static inline std::vector<Component*> forgotten;
};

// ---- the dispatch's edge cases ----

struct DispatchCase {
    // Also used as the last part of the test's name, so it must be unique in the table and made of
    // characters the test library accepts there.
    const char* name;
    // Builds the entities and hands the report objects what the SDK would.
    std::function<void(PhysicsReportsTest&)> feed;
    // The whole log in the order of delivery. It is compared in full, so an extra message fails as
    // much as a missing one, and an empty list means that nobody hears anything.
    std::vector<std::string> expected;
};

// Found by the test library through the argument's namespace. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const DispatchCase& c, std::ostream* out) {
    *out << c.name;
}

class PhysicsReportsDispatchTest : public PhysicsReportsTest,
                                   public testing::WithParamInterface<DispatchCase> {
public:
    // Public for the cases' feeds.
    using PhysicsReportsTest::box;
    using PhysicsReportsTest::breakJoint;
    using PhysicsReportsTest::contactEvent;
    using PhysicsReportsTest::floatingBody;
    using PhysicsReportsTest::named;
    using PhysicsReportsTest::shapeOf;
    using PhysicsReportsTest::sphere;
    using PhysicsReportsTest::triggerEvent;
};

TEST_P(PhysicsReportsDispatchTest, TheMessagesReachTheEntitiesTheRulesName) {
    // Made before the feed, so that the count checked at the end covers both the feeding of the
    // report objects and the dispatch.
    ReportCapture reports;
    GetParam().feed(*this);
    dispatchPhysicsReports(*manager);
    EXPECT_EQ(logLines(), GetParam().expected);
    // The three lists must be empty even in the cases that expect no message: a report that
    // reaches nobody is still used up.
    EXPECT_TRUE(manager->triggerReports.empty());
    EXPECT_TRUE(manager->contactReports.empty());
    EXPECT_TRUE(manager->jointBreakReports.empty());
    EXPECT_EQ(reports.count(), 0u);
    // The ban on destruction holds during the dispatch and has to be lifted again when it returns.
    EXPECT_FALSE(isDestroyDisallowed());
}

using Feed = PhysicsReportsTest;

// A trigger without a body entered by a collider on a child of a body.
void feedTriggerEnteredByChild(Feed& t, bool childIsTrigger, uint32_t status) {
    // The cast holds because the feeds are called with the running dispatch test itself. It is
    // needed because the helpers are protected in the base fixture and made public in the derived
    // one.
    auto& f = static_cast<PhysicsReportsDispatchTest&>(t);
    // The positions play no part in who is told: the event is handed over directly and no step is
    // run.
    BoxCollider* trigger = f.box(f.named("trigger", {5.0f, 0.0f, 0.0f}), true);
    Entity* body = f.named("body");
    f.floatingBody(body);
    // The child has no body of its own, so its parent's entity hears the trigger on its behalf.
    // The child itself is told as well only when its collider is a trigger, which adds the third
    // line in that case.
    SphereCollider* child = f.sphere(f.named("child", {0.0f, 0.0f, 0.0f}, body), childIsTrigger);
    f.triggerEvent(trigger, child, status);
}

// Two floating bodies with boxes, reported as a pair.
void feedBodyPair(Feed& t, uint32_t events, uint32_t pairFlags) {
    auto& f = static_cast<PhysicsReportsDispatchTest&>(t);
    Entity* x = f.named("x", {0.0f, 0.0f, 0.0f});
    Entity* y = f.named("y", {0.0f, 3.0f, 0.0f});
    RigidBody* bodyX = f.floatingBody(x);
    RigidBody* bodyY = f.floatingBody(y);
    BoxCollider* boxX = f.box(x);
    BoxCollider* boxY = f.box(y);
    // One shape pair with one patch and one point, which is why each expected line ends in a
    // single "x/y". With the second shape flagged as removed, the same point reads "x/-".
    const auto stream = buildStream(
        {{{f.shapeOf(boxX), f.shapeOf(boxY)}, pairFlags, {{{0.0f, 1.0f, 0.0f}, {{0.0f, 0.5f, 0.0f}}}}}});
    f.contactEvent(bodyX->getActor(), bodyY->getActor(), events, stream);
}

// The callback runs between the break and the dispatch, the one moment in which the entity or the
// component can change while the report is already waiting.
void feedJointBreak(Feed& t, const std::function<void(Entity*, Component*)>& beforeDispatch) {
    auto& f = static_cast<PhysicsReportsDispatchTest&>(t);
    Entity* entity = f.named("joined");
    RigidBody* body = f.floatingBody(entity);
    f.box(entity);
    // Any component will do as the joint's user data, so the recorder that named() attached is
    // taken and no joint component has to be built.
    auto* joint = static_cast<Component*>(entity->findComponentDerivedFrom(PhysicsMessageRecorder::kClassId));
    f.breakJoint(body, joint, 25.0f);
    beforeDispatch(entity, joint);
}

const uint32_t kStarted = physicssdk::kContactEventStarted;
const uint32_t kEnded = physicssdk::kContactEventEnded;
const uint32_t kContinues = physicssdk::kContactEventContinues;

// The trigger cases show the order of delivery: first the trigger's entity, then the entity of the
// other collider's body, or of the collider itself if it has none, and last the extra receiver.
// That is the entering child when it is a trigger too, or the body that the trigger's own entity
// hangs under.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, PhysicsReportsDispatchTest,
    testing::Values(
        DispatchCase{"TriggerEnteredByAChildColliderOfABody",
                     [](Feed& t) { feedTriggerEnteredByChild(t, false, physicssdk::kTriggerStatusEnter); },
                     {"trigger triggerEntered child", "body triggerEntered trigger"}},
        DispatchCase{
            "TriggerEnteredByAChildTriggerOfABody",
            [](Feed& t) { feedTriggerEnteredByChild(t, true, physicssdk::kTriggerStatusEnter); },
            {"trigger triggerEntered child", "body triggerEntered trigger", "child triggerEntered trigger"}},
        DispatchCase{"TriggerLeft",
                     [](Feed& t) { feedTriggerEnteredByChild(t, false, physicssdk::kTriggerStatusLeave); },
                     {"trigger triggerExited child", "body triggerExited trigger"}},
        DispatchCase{"TriggerStatusStay",
                     [](Feed& t) { feedTriggerEnteredByChild(t, false, physicssdk::kTriggerStatusStay); },
                     {"trigger triggerStaying child", "body triggerStaying trigger"}},
        DispatchCase{"TriggerStatusOfNoKnownKindStays",
                     [](Feed& t) { feedTriggerEnteredByChild(t, false, 7); },
                     {"trigger triggerStaying child", "body triggerStaying trigger"}},
        DispatchCase{
            "TriggerOnAChildOfABody",
            [](Feed& t) {
                auto& f = static_cast<PhysicsReportsDispatchTest&>(t);
                Entity* owner = f.named("owner");
                f.floatingBody(owner);
                // The sensor is a child without a body of its own. Both it and the owner of the
                // body above it hear the wall.
                BoxCollider* trigger = f.box(f.named("sensor", {0.0f, 0.0f, 0.0f}, owner), true);
                BoxCollider* wall = f.box(f.named("wall", {0.0f, 5.0f, 0.0f}));
                f.triggerEvent(trigger, wall, physicssdk::kTriggerStatusEnter);
            },
            {"sensor triggerEntered wall", "wall triggerEntered sensor", "owner triggerEntered wall"}},
        DispatchCase{"ContactStartedAndContinuingGivesEnterThenStayOnBothSides",
                     [](Feed& t) { feedBodyPair(t, kStarted | kContinues, 0); },
                     {"x collisionEntered side0 y x/y", "y collisionEntered side1 x x/y",
                      "x collisionStaying side0 y x/y", "y collisionStaying side1 x x/y"}},
        DispatchCase{"ContactEnded",
                     [](Feed& t) { feedBodyPair(t, kEnded, 0); },
                     {"x collisionExited side0 y x/y", "y collisionExited side1 x x/y"}},
        DispatchCase{
            "ContactWithAStaticColliderGoesToItsEntity",
            [](Feed& t) {
                auto& f = static_cast<PhysicsReportsDispatchTest&>(t);
                Entity* x = f.named("x", {0.0f, 1.0f, 0.0f});
                RigidBody* body = f.floatingBody(x);
                BoxCollider* boxX = f.box(x);
                BoxCollider* ground = f.box(f.named("ground"));
                const auto stream = buildStream({{{f.shapeOf(boxX), f.shapeOf(ground)},
                                                  0,
                                                  {{{0.0f, 1.0f, 0.0f}, {{0.0f, 0.5f, 0.0f}}}}}});
                // The ground has no rigid body to ask for an actor, so its actor is reached
                // through its shape.
                f.contactEvent(body->getActor(), f.shapeOf(ground)->getActor(), kStarted, stream);
            },
            {"x collisionEntered side0 ground x/ground", "ground collisionEntered side1 x x/ground"}},
        DispatchCase{"AShapeRemovedInTheStepLeavesItsPointsWithoutACollider",
                     [](Feed& t) { feedBodyPair(t, kContinues, physicssdk::kContactPairSecondRemoved); },
                     {"x collisionStaying side0 y x/-", "y collisionStaying side1 x x/-"}},
        DispatchCase{"JointBrokenOnAnActiveEntity",
                     [](Feed& t) { feedJointBreak(t, [](Entity*, Component*) {}); },
                     {"joined jointBroken 25"}},
        DispatchCase{"JointBrokenInTheStepItsEntityWasDeactivated",
                     [](Feed& t) {
                         // The component still exists at the dispatch, but its entity is inactive,
                         // so no message is delivered.
                         feedJointBreak(t, [](Entity* entity, Component*) {
                             entity->deactivate(kDeactivateLeftHierarchy);
                         });
                     },
                     {}},
        DispatchCase{"JointComponentDestroyedBeforeTheDispatch",
                     [](Feed& t) {
                         // Destroying the component is allowed here because the dispatch has not
                         // begun. The report names it by instance id, so the dispatch can find it
                         // gone instead of following a dead pointer.
                         feedJointBreak(
                             t, [](Entity*, Component* joint) { destroyObjectImmediately(joint, true); });
                     },
                     {}}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

TEST_F(PhysicsReportsTest, ABrokenJointsComponentIsForgottenAtTheBreakAndDestroyedByTheDispatch) {
    // Both turns must end with the component destroyed: being inactive spares the entity the
    // message but does not keep the component.
    for (bool deactivate : {false, true}) {
        Entity* entity = named("joined");
        RigidBody* body = floatingBody(entity);
        auto* joint =
            static_cast<Component*>(entity->findComponentDerivedFrom(PhysicsMessageRecorder::kClassId));
        // Read now, because the joint pointer is dead after the dispatch and only the id can still
        // be looked up.
        const int32_t id = joint->getInstanceId();
        // The second turn shares the list with the first, and the comparison below expects exactly
        // one entry.
        forgotten.clear();
        breakJoint(body, joint, 3.0f);
        EXPECT_EQ(forgotten, std::vector<Component*>{joint}) << "the component forgets its SDK joint at once";
        // The break is queued and not yet delivered, while the forgetting checked above has
        // already happened inside the report call.
        ASSERT_EQ(manager->jointBreakReports.size(), 1u);
        EXPECT_EQ(manager->jointBreakReports[0].jointInstanceId, id);
        EXPECT_EQ(manager->jointBreakReports[0].reportedForce, 3.0f);
        if (deactivate) {
            entity->deactivate(kDeactivateLeftHierarchy);
        }
        dispatchPhysicsReports(*manager);
        EXPECT_EQ(findObjectByInstanceId(id), nullptr) << (deactivate ? "inactive" : "active");
        EXPECT_NE(body->getEntity(), nullptr) << "only the joint's component goes";
    }
}

// ---- the contact stream ----

TEST_F(PhysicsReportsTest, AContactPairsReportCopiesItsBodiesCollidersTotalsVelocityAndPoints) {
    Entity* x = named("x", {0.0f, 0.0f, 0.0f});
    Entity* y = named("y", {0.0f, 3.0f, 0.0f});
    RigidBody* bodyX = floatingBody(x);
    BoxCollider* boxX = box(x);
    // Only x gets a body, so this box belongs to a static actor and side 1 of the report must come
    // out without one.
    BoxCollider* boxY = box(y);
    bodyX->setVelocity({1.0f, 2.0f, 3.0f});
    const Vector3 normals[2] = {{0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    // With both flags a point takes six words instead of four. A walk that failed to skip the
    // force and feature words would read the second point from the wrong place, which the x values
    // 1, 4, 7 below would show.
    const std::vector<uint32_t> stream = buildStream(
        {{{shapeOf(boxX), shapeOf(boxY)},
          physicssdk::kContactPairFeatures | physicssdk::kContactPairPointForces,
          {{normals[0], {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}}}, {normals[1], {{7.0f, 8.0f, 9.0f}}}}}});
    ContactPair pair;
    pair.actors[0] = bodyX->getActor();
    pair.actors[1] = shapeOf(boxY)->getActor();
    pair.stream = stream.data();
    pair.streamWordCount = static_cast<uint32_t>(stream.size());
    // The totals are powers of two, which a float holds exactly, so the copies can be compared for
    // equality.
    pair.totals[0] = {0.5f, 0.25f, 0.125f};
    pair.totals[1] = {-1.0f, -2.0f, -4.0f};
    scene->getContactReport()->onContactPair(pair, kStarted);
    ASSERT_EQ(manager->contactReports.size(), 1u);
    const ContactReport& report = manager->contactReports[0];
    EXPECT_EQ(report.events, kStarted);
    EXPECT_EQ(report.bodies[0], bodyX);
    EXPECT_EQ(report.bodies[1], nullptr) << "a static actor has no body";
    EXPECT_EQ(report.firstColliders[0], boxX);
    EXPECT_EQ(report.firstColliders[1], boxY);
    EXPECT_EQ(report.pairVectorA.x, 0.5f);
    EXPECT_EQ(report.pairVectorB.z, -4.0f);
    // The static side counts as still.
    EXPECT_NEAR(report.relativeVelocity.x, 1.0f, 1e-6f);
    EXPECT_NEAR(report.relativeVelocity.y, 2.0f, 1e-6f);
    EXPECT_NEAR(report.relativeVelocity.z, 3.0f, 1e-6f);
    ASSERT_EQ(report.points.size(), 3u);
    const float expectedX[3] = {1.0f, 4.0f, 7.0f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(report.points[i].collider0, boxX);
        EXPECT_EQ(report.points[i].collider1, boxY);
        EXPECT_EQ(report.points[i].point.x, expectedX[i]);
        // The first two points lie in the first patch and the third in the second, so the normal
        // has to change between index 1 and 2.
        EXPECT_EQ(report.points[i].normal.x, normals[i < 2 ? 0 : 1].x);
    }
    // Empties the queue, so that no report pointing at these colliders is left when the world is
    // taken down.
    dispatchPhysicsReports(*manager);
}

struct StreamFlagsCase {
    const char* name;
    uint32_t flags;
    bool wideFeatures;
};

void PrintTo(const StreamFlagsCase& c, std::ostream* out) {
    *out << c.name;
}

// No physics world is needed: the walk treats the shape references as plain values.
class ContactStreamWalkTest : public testing::TestWithParam<StreamFlagsCase> {};

// Every cut of a whole stream visits exactly the points that lie whole before the cut, and only the whole
// stream (or none of it) is answered as whole.
TEST_P(ContactStreamWalkTest, EveryTruncationVisitsThePointsBeforeItAndIsRefused) {
    const StreamFlagsCase& c = GetParam();
    // The two ints only lend their addresses, which serve as two distinct shape references.
    int a = 0;
    int b = 0;
    std::vector<size_t> pointEnds;
    // Three shape pairs with three points, none and one. The middle pair has no patch, so its
    // five-word head must be stepped over cleanly. With plain points the stream has 44 words and
    // the points end after words 14, 18, 26 and 44.
    const std::vector<uint32_t> words =
        buildStream({{{&a, &b}, c.flags, {{{0, 1, 0}, {{1, 2, 3}, {4, 5, 6}}}, {{1, 0, 0}, {{7, 8, 9}}}}},
                     {{&b, &a}, c.flags, {}},
                     {{&b, &b}, c.flags, {{{0, 0, 1}, {{1, 1, 1}}}}}},
                    &pointEnds, c.wideFeatures);
    // The loop includes the full length, so the uncut stream is checked by the same rule as the
    // cuts.
    for (size_t cut = 0; cut <= words.size(); ++cut) {
        size_t visited = 0;
        const bool whole = walkCopy(words, cut, visited);
        size_t before = 0;
        // Counts the points that end at or before the cut. In the plain stream a cut at 17 leaves
        // one whole point and a cut at 18 leaves two.
        while (before < pointEnds.size() && pointEnds[before] <= cut) {
            ++before;
        }
        EXPECT_EQ(visited, before) << "cut " << cut;
        // No words at all count as a whole stream. A single word does not, since it already
        // promises three pairs.
        EXPECT_EQ(whole, cut == 0 || cut == words.size()) << "cut " << cut;
    }
    std::vector<ContactStreamPoint> points;
    ASSERT_TRUE(
        walkContactStream(words.data(), static_cast<uint32_t>(words.size()), streamKeepPoint, &points));
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].shapes[0], &a);
    EXPECT_EQ(points[0].shapes[1], &b);
    // Index 2 is the first point of the second patch, so this fails if the normal of the first
    // patch is kept.
    EXPECT_EQ(points[2].normal.x, 1.0f);
    EXPECT_EQ(points[2].position.z, 9.0f);
    // Index 3 belongs to the third pair: the empty pair before it gives no point and must not
    // leave its references behind.
    EXPECT_EQ(points[3].shapes[0], &b);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ContactStreamWalkTest,
    testing::Values(StreamFlagsCase{"Plain", 0, false},
                    StreamFlagsCase{"PointForces", physicssdk::kContactPairPointForces, false},
                    StreamFlagsCase{"Features", physicssdk::kContactPairFeatures, false},
                    StreamFlagsCase{"WideFeatures", physicssdk::kContactPairFeatures, true},
                    StreamFlagsCase{"ForcesAndWideFeatures",
                                    physicssdk::kContactPairFeatures | physicssdk::kContactPairPointForces,
                                    true}),
    [](const testing::TestParamInfo<StreamFlagsCase>& info) { return info.param.name; });

struct DamagedStreamCase {
    const char* name;
    std::function<void(std::vector<uint32_t>&)> damage;
    // How many points are visited before the walk gives up; those in front of the damage are still
    // handed out.
    size_t visited;
};

void PrintTo(const DamagedStreamCase& c, std::ostream* out) {
    *out << c.name;
}

class ContactStreamDamageTest : public testing::TestWithParam<DamagedStreamCase> {};

// A stream of two pairs of two points each in one patch: words 0 count, 1-5 the first pair's head, 6-9
// its patch, 10-17 its points, 18-22 the second pair's head, 23-26 its patch, 27-34 its points.
TEST_P(ContactStreamDamageTest, ACountPastTheWordsIsRefusedWithoutReadingBeyondThem) {
    // References of fixed words: the walk never follows them.
    const void* a = reinterpret_cast<const void*>(uintptr_t{0x0000000100000010u});
    const void* b = reinterpret_cast<const void*>(uintptr_t{0x0000000300000020u});
    std::vector<uint32_t> words = buildStream({{{a, b}, 0, {{{0, 1, 0}, {{1, 2, 3}, {4, 5, 6}}}}},
                                               {{b, a}, 0, {{{0, 1, 0}, {{1, 2, 3}, {4, 5, 6}}}}}});
    // The damage functions write to fixed word indices, so the layout is pinned first: 1 + 2 * (5
    // + 4 + 8) = 35.
    ASSERT_EQ(words.size(), 35u);
    GetParam().damage(words);
    size_t visited = 0;
    EXPECT_FALSE(walkCopy(words, words.size(), visited));
    EXPECT_EQ(visited, GetParam().visited);
}

// The counts follow from the layout. One pair too many finds no words after the fourth point; one
// pair too few stops after 2 points with 17 words unread, and that is refused too. An endless
// point count in word 9 takes words 10 to 34 as points: 25 words make 6 points of 4 words, with
// one left. With forces switched on for the last pair a point needs 5 of its 8 words, so one fits
// and the total is 3.
INSTANTIATE_TEST_SUITE_P(
    Damage, ContactStreamDamageTest,
    testing::Values(
        DamagedStreamCase{"PairCountAllOnes", [](std::vector<uint32_t>& w) { w[0] = 0xFFFFFFFFu; }, 4},
        DamagedStreamCase{"PairCountOneMore", [](std::vector<uint32_t>& w) { w[0] = 3; }, 4},
        DamagedStreamCase{"PairCountOneLess", [](std::vector<uint32_t>& w) { w[0] = 1; }, 2},
        DamagedStreamCase{"PatchCountAllOnes", [](std::vector<uint32_t>& w) { w[22] |= 0xFFFFu; }, 4},
        DamagedStreamCase{"PointCountAllOnes", [](std::vector<uint32_t>& w) { w[9] = 0xFFFFFFFFu; }, 6},
        DamagedStreamCase{"PointCountLargestPositive", [](std::vector<uint32_t>& w) { w[26] = 0x7FFFFFFFu; },
                          4},
        DamagedStreamCase{
            "ForcesFlagOnTheLastPair",
            [](std::vector<uint32_t>& w) { w[22] |= physicssdk::kContactPairPointForces << 16; }, 3},
        DamagedStreamCase{"WideFeaturesOnTheLastPoint",
                          [](std::vector<uint32_t>& w) {
                              w[22] |= physicssdk::kContactPairFeatures << 16;
                              w[34] |= physicssdk::kContactSeparationWideFeatures;
                          },
                          3},
        DamagedStreamCase{"AWordLeftOver", [](std::vector<uint32_t>& w) { w.push_back(0); }, 4}),
    [](const testing::TestParamInfo<DamagedStreamCase>& info) { return info.param.name; });

TEST_F(PhysicsReportsTest, ADamagedStreamIsReportedOnceAndKeepsThePointsBeforeTheDamage) {
    Entity* x = named("x");
    RigidBody* bodyX = floatingBody(x);
    BoxCollider* boxX = box(x);
    BoxCollider* ground = box(named("ground", {0.0f, -3.0f, 0.0f}));
    std::vector<uint32_t> stream =
        buildStream({{{shapeOf(boxX), shapeOf(ground)}, 0, {{{0, 1, 0}, {{1, 2, 3}, {4, 5, 6}}}}}});
    // Takes away the separation word of the second point. Its position is complete, but the point
    // is not, so only the first one is kept.
    stream.pop_back();
    // Starts after the scene is built, so the count below covers just the one contact event.
    ReportCapture reports;
    contactEvent(bodyX->getActor(), shapeOf(ground)->getActor(), kStarted, stream);
    EXPECT_EQ(reports.count(), 1u);
    ASSERT_EQ(manager->contactReports.size(), 1u);
    EXPECT_EQ(manager->contactReports[0].points.size(), 1u);
    dispatchPhysicsReports(*manager);
    // One message for the body's entity and one for the ground: the damage costs the pair points
    // but not its delivery.
    EXPECT_EQ(PhysicsMessageRecorder::log().size(), 2u) << "the pair's messages still go";
}

// ---- the dispatch's guard ----

TEST_F(PhysicsReportsTest, DestructionAskedForDuringTheDispatchIsRefused) {
    BoxCollider* trigger = box(named("trigger"), true);
    BoxCollider* wall = box(named("wall", {0.0f, 5.0f, 0.0f}));
    const int32_t wallId = wall->getInstanceId();
    bool disallowedInside = false;
    PhysicsMessageRecorder::onMessage() = [&](PhysicsMessageRecorder&, const PhysicsRecordedMessage&) {
        // Read from inside the message, since the ban is gone again by the time the dispatch
        // returns.
        disallowedInside = isDestroyDisallowed();
        // Looked up again in each message instead of captured as a pointer, so the callback would
        // not touch a dead collider if a destruction did go through.
        destroyObjectImmediately(findObjectByInstanceId(wallId), true);
    };
    triggerEvent(trigger, wall, physicssdk::kTriggerStatusEnter);
    ReportCapture reports;
    dispatchPhysicsReports(*manager);
    EXPECT_TRUE(disallowedInside);
    // The trigger's entity and the wall's each hear the event, and the callback tries to destroy
    // the wall in both.
    EXPECT_EQ(reports.count(), 2u) << "one refusal per delivery";
    EXPECT_EQ(findObjectByInstanceId(wallId), wall);
    EXPECT_FALSE(isDestroyDisallowed());
}

TEST_F(PhysicsReportsTest, TheReportObjectsAreInstalledOnceAndRemoved) {
    PhysicsScene* main = getMainPhysicsScene();
    physicssdk::PhysicsTriggerReport* trigger = main->getTriggerReport();
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(main->getContactReport(), nullptr);
    ASSERT_NE(main->getJointBreakReport(), nullptr);
    // Installing again replaces the objects (the old ones deleted, as the sanitizers see).
    installSceneReports(*manager);
    // Compared with null and not with the earlier pointer: that one may be dead by now, and a new
    // object could even be given the same address.
    EXPECT_NE(main->getTriggerReport(), nullptr);
    removeSceneReports();
    EXPECT_EQ(main->getTriggerReport(), nullptr);
    EXPECT_EQ(main->getContactReport(), nullptr);
    EXPECT_EQ(main->getJointBreakReport(), nullptr);
    // Removing what is already removed must do no harm; TearDown also removes without asking.
    removeSceneReports();
    installSceneReports(*manager);
}

// ---- through the main scene's steps ----

TEST_F(PhysicsReportsTest, ABoxLandingOnAStaticGroundAndLiftedEntersStaysAndExitsOnBothSides) {
    // The ground is 1 high and centred at -0.5, so its top face is y = 0, the height the contact
    // points are checked against.
    Entity* ground = named("ground", {0.0f, -0.5f, 0.0f});
    box(ground)->setSize({10.0f, 1.0f, 10.0f});
    Entity* crate = named("crate", {0.0f, 1.0f, 0.0f});
    // Added directly and not through floatingBody, so gravity stays on and the crate falls.
    RigidBody* body = add<RigidBody>(crate);
    BoxCollider* crateBox = box(crate);
    Collider* groundBox = static_cast<Collider*>(ground->findComponentDerivedFrom(Collider::kClassId));
    const int enterId = kCollisionEnterMessage.id;
    const int stayId = kCollisionStayMessage.id;
    const int exitId = kCollisionExitMessage.id;
    std::map<Entity*, std::vector<int>> heard;
    for (int i = 0; i < 120; ++i) {
        // The log is not cleared by a step, so without this the messages of earlier steps would be
        // counted again.
        PhysicsMessageRecorder::log().clear();
        step();
        for (const PhysicsRecordedMessage& m : PhysicsMessageRecorder::log()) {
            heard[m.receiver].push_back(m.messageId);
            // A crate that bounced clear of the ground would also fail here: contact has to last
            // from the landing to the end of the loop.
            ASSERT_NE(m.messageId, exitId) << "step " << i;
            Collider* own = m.receiver == crate ? static_cast<Collider*>(crateBox) : groundBox;
            Collider* other = m.receiver == crate ? groundBox : static_cast<Collider*>(crateBox);
            EXPECT_EQ(m.otherCollider, other);
            // The ground has no body, so the crate is told null and has to rely on the collider.
            // The ground is told the crate's body.
            EXPECT_EQ(m.otherBody, m.receiver == crate ? nullptr : body);
            for (const ContactSample& sample : m.points) {
                EXPECT_NEAR(sample.point.y, 0.0f, 0.05f);
                // Only the size is checked, because the sign depends on which of the two the SDK
                // takes as the first of the pair.
                EXPECT_NEAR(std::fabs(sample.normal.y), 1.0f, 1e-4f);
                // For the same reason a point may name the two colliders in either order, whoever
                // receives the message.
                EXPECT_TRUE((sample.collider0 == own && sample.collider1 == other) ||
                            (sample.collider0 == other && sample.collider1 == own));
            }
            // Points are demanded of the enter message alone; a stay message without any passes.
            if (m.messageId == enterId) {
                EXPECT_FALSE(m.points.empty()) << "a landing has points";
            }
        }
    }
    for (Entity* entity : {ground, crate}) {
        const std::vector<int>& ids = heard[entity];
        ASSERT_GT(ids.size(), 1u) << entity->getName();
        EXPECT_EQ(ids.front(), enterId);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), enterId), 1);
        // With exits ruled out in the loop and one enter found, all the remaining messages have to
        // be stays.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), stayId), static_cast<long>(ids.size()) - 1);
    }
    // Both sides of a contact are told in the same steps, so neither may have heard more than the
    // other.
    EXPECT_EQ(heard[ground].size(), heard[crate].size());
    // Moves the crate far off the ground at once, so that the next step finds the pair apart and
    // reports the end of the contact.
    body->setPosition({0.0f, 20.0f, 0.0f});
    PhysicsMessageRecorder::log().clear();
    step();
    const std::vector<std::string> exits = logLines();
    // Which entity is side 0 is up to the SDK, so both orders pass. The lines end with the other
    // side's name, so an exit carrying points would fail.
    EXPECT_TRUE(exits == (std::vector<std::string>{"crate collisionExited side0 ground",
                                                   "ground collisionExited side1 crate"}) ||
                exits == (std::vector<std::string>{"ground collisionExited side0 crate",
                                                   "crate collisionExited side1 ground"}))
        << testing::PrintToString(exits);
    PhysicsMessageRecorder::log().clear();
    // One further step with the two apart must stay silent, which shows that the exit is not
    // repeated.
    step();
    EXPECT_TRUE(PhysicsMessageRecorder::log().empty());
}

TEST_F(PhysicsReportsTest, ABallFallingThroughATriggerEntersStaysAndExitsOnce) {
    Entity* zone = named("zone");
    // The zone reaches from y = -0.5 to 0.5. With its radius of 0.25 the ball touches it from y =
    // 0.75 down to y = -0.75 and starts well above, at 1.5.
    box(zone, true)->setSize({4.0f, 1.0f, 4.0f});
    Entity* ball = named("ball", {0.0f, 1.5f, 0.0f});
    add<RigidBody>(ball);
    sphere(ball, false, 0.25f);
    std::vector<std::string> lines;
    std::vector<std::string> previousStep;
    for (int i = 0; i < 60; ++i) {
        PhysicsMessageRecorder::log().clear();
        step();
        const std::vector<std::string> thisStep = logLines();
        // A step whose log equals the last one's adds nothing, so a long row of stays becomes one
        // pair of lines. The empty logs before the entry and after the exit add nothing either.
        if (thisStep != previousStep) {
            lines.insert(lines.end(), thisStep.begin(), thisStep.end());
        }
        previousStep = thisStep;
    }
    // Each status once in order (the steps that repeat the last one's messages folded), the zone hearing
    // the ball and the ball the zone.
    EXPECT_EQ(lines, (std::vector<std::string>{"zone triggerEntered ball", "ball triggerEntered zone",
                                               "zone triggerStaying ball", "ball triggerStaying zone",
                                               "zone triggerExited ball", "ball triggerExited zone"}));
}

TEST_F(PhysicsReportsTest, AHingeBreakingUnderItsLoadIsHeardOnceAndItsComponentGoes) {
    Entity* entity = named("hanging", {0.0f, 2.0f, 0.0f});
    RigidBody* body = add<RigidBody>(entity);
    box(entity);
    auto* joint = static_cast<Component*>(entity->findComponentDerivedFrom(PhysicsMessageRecorder::kClassId));
    const int32_t id = joint->getInstanceId();
    constexpr float kThreshold = 0.05f;
    physicssdk::HingeJointDescriptor descriptor;
    descriptor.actors[1] = body->getActor();
    // The first anchor belongs to the side without an actor, so it is a point in the world. It is
    // placed where the body hangs, and the hinge starts out without a gap.
    descriptor.localAnchors[0] = {0.0f, 2.0f, 0.0f};
    // Small enough for the load of the falling body to pass it within the few steps below.
    descriptor.maxForce = kThreshold;
    descriptor.userData = joint;
    ASSERT_NE(scene->createJoint(descriptor), nullptr);
    std::vector<float> forces;
    // Collects the force as the message arrives. The component that heard it is destroyed by the
    // same dispatch, so nothing is asked of it afterwards.
    PhysicsMessageRecorder::onMessage() = [&](PhysicsMessageRecorder&, const PhysicsRecordedMessage& m) {
        if (m.messageId == kJointBreakMessage.id) {
            forces.push_back(m.force);
        }
    };
    for (int i = 0; i < 10; ++i) {
        step();
    }
    // Ten steps but one entry: once broken, the joint is gone and cannot report again.
    ASSERT_EQ(forces.size(), 1u);
    EXPECT_GE(forces[0], kThreshold);
    // Compared by address alone, as the component behind the pointer no longer exists.
    EXPECT_EQ(forgotten, std::vector<Component*>{joint});
    EXPECT_EQ(findObjectByInstanceId(id), nullptr);
    // The test does not release the joint itself, unlike breakJoint, so a count of zero means that
    // the SDK did so after the break.
    EXPECT_EQ(static_cast<physicssdk::SdkScene*>(scene)->getJointCount(), 0u) << "the SDK let its joint go";
}

} // namespace
} // namespace vireo
