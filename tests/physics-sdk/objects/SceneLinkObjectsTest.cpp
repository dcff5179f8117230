// Covers the scene's link objects and the operations that pass through to its scene core, over the real SDK
// root and scene: a link object is made around a link core of the scene core that keeps its two parameter
// sets (warning 206 on every creation, change kinds 4 and 20), keeps its bodies, attachment points and name,
// and goes with its core and name; a released body drops out of the link object and its core, and a body
// of another scene is kept as none; the link enumeration returns every live link object once, also after
// releases and when the link object the walk goes to next is released during the walk, and the joint and
// link enumerations both follow random sequences of creations and releases; a link object of
// another scene or one released already is refused with code 2; createTypedObject refuses an invalid
// descriptor with code 1 and another subtype with code 206, and builds the link object (change kind 3)
// otherwise. The default material is the scene's first material object, found by index 0, and releasing
// it only sends change kind 28; the material look-ups by index, the material array through its cursor and
// the highest index follow the materials made and released. publishDebugCounters puts objects under each
// other at a recording debugger link as each record's flags say, inside the scene's debug counter zone;
// completeStep runs the post-fetch step (the active transforms) only with descriptor flag 0x10;
// resetStepClock empties the fixed-step remainder and the scene core's clock; stopAllThreads shuts the
// built-in scheduler down and the scene still goes; overlapShapesE finds the shapes touching a shape's world
// bounds, itself left out, as a brute-force search over spheres does.

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/LinkObject.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/SceneSubSteps.h"
#include "physics-sdk/scenecore/LinkCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr float kLinkTestStep = 1.0f / 60.0f;

// Collects every batch of an overlap.
class LinkTestOverlapReport final : public ShapeOverlapReport {
public:
    bool onShapes(uint32_t count, void* const* shapes) override {
        found.insert(shapes, shapes + count);
        return true;
    }
    std::set<void*> found;
};

class SceneLinkObjectsTest : public SdkSceneFixture {
protected:
    SdkScene* makeScene(uint32_t flags = 0) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, 0.0f, 0.0f);
        descriptor.fixedSubStep = kLinkTestStep;
        descriptor.maxSubSteps = 8;
        descriptor.subStepMethod = kSubStepMethodFixed;
        descriptor.flags = flags;
        return createScene(descriptor);
    }
    // A sphere actor at position; dynamic when asked.
    static PhysicsActor* addSphere(SdkScene* scene, const Vector3& position, float radius, bool dynamic) {
        SphereShapeDescriptor sphere;
        sphere.radius = radius;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&sphere);
        BodyDescriptor body;
        if (dynamic) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        return scene->createActor(actor);
    }
    // A descriptor between two bodies whose values all differ, so that any mix-up shows.
    static LinkObjectDescriptor linkBetween(PhysicsActor* a, PhysicsActor* b, float seed) {
        LinkObjectDescriptor descriptor;
        descriptor.bodyA = a;
        descriptor.bodyB = b;
        descriptor.attachmentA.set(seed, seed + 1.0f, seed + 2.0f);
        descriptor.attachmentB.set(-seed, -seed - 1.0f, -seed - 2.0f);
        for (uint32_t i = 0; i < kLinkParameterCountA; ++i) {
            descriptor.parametersA[i] = seed * 10.0f + static_cast<float>(i);
        }
        for (uint32_t i = 0; i < kLinkParameterCountB; ++i) {
            descriptor.parametersB[i] = seed * 100.0f + static_cast<float>(i);
        }
        return descriptor;
    }
    // The scene core's link cores, in list order.
    static std::vector<LinkCore*> linkCoresOf(SdkScene* scene) {
        std::vector<LinkCore*> cores;
        for (LinkCore* core = scene->getLowLevelScene()->firstLinkCore(); core != nullptr;
             core = core->next()) {
            cores.push_back(core);
        }
        return cores;
    }
    // Every link object the enumeration answers, with begin's first answer checked against the first
    // getNextLinkObject.
    static std::vector<PhysicsLinkObject*> enumerateLinks(SdkScene* scene) {
        std::vector<PhysicsLinkObject*> walked;
        PhysicsLinkObject* first = scene->beginLinkObjectEnumeration();
        while (PhysicsLinkObject* link = scene->getNextLinkObject()) {
            walked.push_back(link);
        }
        EXPECT_EQ(first, walked.empty() ? nullptr : walked.front());
        return walked;
    }
    // Whether each live link object is answered exactly once.
    static void expectEachOnce(const std::vector<PhysicsLinkObject*>& walked,
                               const std::set<PhysicsLinkObject*>& live) {
        EXPECT_EQ(walked.size(), live.size());
        EXPECT_EQ(std::set<PhysicsLinkObject*>(walked.begin(), walked.end()), live);
    }
};

TEST_F(SceneLinkObjectsTest, ALinkObjectKeepsItsDescriptorInItselfAndItsCoreAndGoesWithBoth) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* a = addSphere(scene, Vector3{0, 0, 0}, 0.5f, true);
    PhysicsActor* b = addSphere(scene, Vector3{3, 0, 0}, 0.5f, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    LinkObjectDescriptor descriptor = linkBetween(a, b, 2.0f);
    descriptor.name = "rope";
    const size_t before = reportCount();
    PhysicsLinkObject* link = scene->createLinkObject(descriptor);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorWarning);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeLinkObjectCreated);
    EXPECT_EQ(scene->lastChange().subject, link);
    EXPECT_EQ(link->getType(), kLinkObjectType);
    EXPECT_STREQ(link->getName(), "rope");
    PhysicsActor* bodyA = nullptr;
    PhysicsActor* bodyB = nullptr;
    Vector3 attachmentA;
    Vector3 attachmentB;
    link->getAttachment(bodyA, attachmentA, bodyB, attachmentB);
    EXPECT_EQ(bodyA, a);
    EXPECT_EQ(bodyB, b);
    EXPECT_EQ(attachmentA.x, 2.0f);
    EXPECT_EQ(attachmentA.z, 4.0f);
    EXPECT_EQ(attachmentB.y, -3.0f);

    const std::vector<LinkCore*> cores = linkCoresOf(scene);
    ASSERT_EQ(cores.size(), 1u);
    EXPECT_EQ(linkObjectOfCore(cores[0]), static_cast<LinkObject*>(link));
    for (uint32_t i = 0; i < kLinkParameterCountA; ++i) {
        EXPECT_EQ(cores[0]->getParametersA()[i], descriptor.parametersA[i]);
    }
    for (uint32_t i = 0; i < kLinkParameterCountB; ++i) {
        EXPECT_EQ(cores[0]->getParametersB()[i], descriptor.parametersB[i]);
    }
    // The object records both scene locks; its checked operations take the write lock.
    EXPECT_NE(static_cast<LinkObject*>(link)->getAuxiliaryLock(), nullptr);
    link->setName("cable");
    EXPECT_STREQ(link->getName(), "cable");

    const void* key = static_cast<LinkObject*>(link)->nameKey();
    scene->releaseLinkObject(link);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeLinkObjectReleased);
    EXPECT_EQ(scene->lastChange().subject, link);
    EXPECT_TRUE(linkCoresOf(scene).empty());
    EXPECT_EQ(getObjectName(key), nullptr) << "the name goes with the object";
}

TEST_F(SceneLinkObjectsTest, TheEnumerationAnswersEveryLiveLinkObjectOnceAlsoAfterReleases) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->beginLinkObjectEnumeration(), nullptr);
    EXPECT_EQ(scene->getNextLinkObject(), nullptr);
    PhysicsActor* a = addSphere(scene, Vector3{0, 0, 0}, 0.5f, true);
    PhysicsActor* b = addSphere(scene, Vector3{3, 0, 0}, 0.5f, false);
    std::vector<PhysicsLinkObject*> made;
    for (uint32_t i = 0; i < 7; ++i) {
        made.push_back(scene->createLinkObject(linkBetween(a, b, static_cast<float>(i))));
        ASSERT_NE(made.back(), nullptr);
    }
    std::set<PhysicsLinkObject*> live(made.begin(), made.end());
    expectEachOnce(enumerateLinks(scene), live);

    // The first, a middle and the last made go.
    for (uint32_t index : {0u, 3u, 6u}) {
        scene->releaseLinkObject(made[index]);
        live.erase(made[index]);
        expectEachOnce(enumerateLinks(scene), live);
    }
    // Released during a walk, the link object it goes to next (the second in the scene core's list order):
    // the walk passes on to the rest.
    std::vector<PhysicsLinkObject*> walked{scene->beginLinkObjectEnumeration()};
    ASSERT_NE(walked[0], nullptr);
    ASSERT_EQ(scene->getNextLinkObject(), walked[0]);
    const std::vector<LinkCore*> cores = linkCoresOf(scene);
    ASSERT_GE(cores.size(), 3u);
    ASSERT_EQ(linkObjectOfCore(cores[0]), walked[0]);
    PhysicsLinkObject* next = linkObjectOfCore(cores[1]);
    scene->releaseLinkObject(next);
    live.erase(next);
    while (PhysicsLinkObject* link = scene->getNextLinkObject()) {
        walked.push_back(link);
    }
    expectEachOnce(walked, live);

    for (PhysicsLinkObject* link : std::vector<PhysicsLinkObject*>(live.begin(), live.end())) {
        scene->releaseLinkObject(link);
    }
    EXPECT_EQ(scene->beginLinkObjectEnumeration(), nullptr);
}

TEST_F(SceneLinkObjectsTest, AReleasedBodyDropsOutOfTheLinkObjectAndABodyOfAnotherSceneIsNone) {
    SdkScene* scene = makeScene();
    SdkScene* other = makeScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(other, nullptr);
    PhysicsActor* a = addSphere(scene, Vector3{0, 0, 0}, 0.5f, true);
    PhysicsActor* b = addSphere(scene, Vector3{3, 0, 0}, 0.5f, false);
    PhysicsActor* stranger = addSphere(other, Vector3{0, 0, 0}, 0.5f, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(stranger, nullptr);
    PhysicsLinkObject* link = scene->createLinkObject(linkBetween(a, b, 1.0f));
    PhysicsLinkObject* across = scene->createLinkObject(linkBetween(stranger, b, 2.0f));
    ASSERT_NE(link, nullptr);
    ASSERT_NE(across, nullptr);
    const auto bodiesOf = [](PhysicsLinkObject* of) {
        PhysicsActor* bodies[2] = {};
        Vector3 attachments[2];
        of->getAttachment(bodies[0], attachments[0], bodies[1], attachments[1]);
        return std::vector<PhysicsActor*>{bodies[0], bodies[1]};
    };
    EXPECT_EQ(bodiesOf(across), (std::vector<PhysicsActor*>{nullptr, b}));
    LinkCore* core = static_cast<LinkObject*>(link)->getCore();
    EXPECT_EQ(core->actor0, scene->lowLevelActorOf(a));
    EXPECT_EQ(core->actor1, scene->lowLevelActorOf(b));

    scene->releaseActor(a);
    EXPECT_EQ(core->actor0, nullptr);
    EXPECT_EQ(bodiesOf(link), (std::vector<PhysicsActor*>{nullptr, b}));
    // A step frees the released actor; the link core never reads it again.
    stepScene(scene, kLinkTestStep);
    scene->releaseActor(b);
    EXPECT_EQ(bodiesOf(link), (std::vector<PhysicsActor*>{nullptr, nullptr}));
    EXPECT_EQ(bodiesOf(across), (std::vector<PhysicsActor*>{nullptr, nullptr}));
    // The attachment points stay as they were set.
    PhysicsActor* none[2] = {};
    Vector3 attachments[2];
    link->getAttachment(none[0], attachments[0], none[1], attachments[1]);
    EXPECT_EQ(attachments[0].y, 2.0f);
    EXPECT_EQ(attachments[1].z, -3.0f);
    stepScene(scene, kLinkTestStep);
    // Set again on a new body, the link object names it.
    PhysicsActor* c = addSphere(scene, Vector3{6, 0, 0}, 0.5f, true);
    ASSERT_NE(c, nullptr);
    link->setAttachment(c, Vector3{0, 0, 0}, nullptr, Vector3{0, 0, 0});
    EXPECT_EQ(bodiesOf(link), (std::vector<PhysicsActor*>{c, nullptr}));
    scene->releaseLinkObject(link);
    scene->releaseLinkObject(across);
}

TEST_F(SceneLinkObjectsTest, RandomCreationsAndReleasesLeaveEveryLiveJointAndLinkObjectEnumeratedOnce) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    std::vector<PhysicsActor*> bodies;
    for (uint32_t i = 0; i < 6; ++i) {
        bodies.push_back(addSphere(scene, Vector3{3.0f * static_cast<float>(i), 0, 0}, 0.5f, true));
        ASSERT_NE(bodies.back(), nullptr);
    }
    std::mt19937 random(77031u);
    const auto pick = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<PhysicsJoint*> joints;
    std::vector<PhysicsLinkObject*> links;
    const auto walkJoints = [&] {
        std::vector<PhysicsJoint*> walked;
        PhysicsJoint* first = scene->beginJointEnumeration();
        while (PhysicsJoint* joint = scene->getNextJoint()) {
            walked.push_back(joint);
        }
        EXPECT_EQ(first, walked.empty() ? nullptr : walked.front());
        return walked;
    };
    for (uint32_t step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const size_t action = pick(6);
        if (action == 0 || (action == 1 && joints.empty())) {
            HingeJointDescriptor hinge;
            hinge.actors[1] = bodies[pick(bodies.size())];
            hinge.localAnchors[0] = Vector3{static_cast<float>(step), 0, 0};
            joints.push_back(scene->createJoint(hinge));
            ASSERT_NE(joints.back(), nullptr);
        } else if (action == 1) {
            const size_t index = pick(joints.size());
            scene->releaseJoint(joints[index]);
            joints.erase(joints.begin() + static_cast<std::ptrdiff_t>(index));
        } else if (action == 2 || (action == 3 && links.empty())) {
            links.push_back(scene->createLinkObject(
                linkBetween(bodies[pick(bodies.size())], nullptr, static_cast<float>(step))));
            ASSERT_NE(links.back(), nullptr);
        } else if (action == 3) {
            const size_t index = pick(links.size());
            scene->releaseLinkObject(links[index]);
            links.erase(links.begin() + static_cast<std::ptrdiff_t>(index));
        } else if (action == 4 && !joints.empty()) {
            // The same for a joint released in the middle of a joint walk.
            PhysicsJoint* first = scene->beginJointEnumeration();
            ASSERT_EQ(scene->getNextJoint(), first);
            const size_t index = pick(joints.size());
            scene->releaseJoint(joints[index]);
            joints.erase(joints.begin() + static_cast<std::ptrdiff_t>(index));
            std::vector<PhysicsJoint*> rest;
            while (PhysicsJoint* joint = scene->getNextJoint()) {
                rest.push_back(joint);
            }
            std::set<PhysicsJoint*> others(joints.begin(), joints.end());
            others.erase(first);
            EXPECT_EQ(rest.size(), others.size());
            EXPECT_EQ(std::set<PhysicsJoint*>(rest.begin(), rest.end()), others);
        } else if (action == 5 && !links.empty()) {
            // A release in the middle of a link walk (of the one answered or of any other): the rest of
            // the walk answers every other live link object once.
            PhysicsLinkObject* first = scene->beginLinkObjectEnumeration();
            ASSERT_EQ(scene->getNextLinkObject(), first);
            const size_t index = pick(links.size());
            scene->releaseLinkObject(links[index]);
            links.erase(links.begin() + static_cast<std::ptrdiff_t>(index));
            std::vector<PhysicsLinkObject*> rest;
            while (PhysicsLinkObject* link = scene->getNextLinkObject()) {
                rest.push_back(link);
            }
            std::set<PhysicsLinkObject*> others(links.begin(), links.end());
            others.erase(first);
            expectEachOnce(rest, others);
        }
        const std::vector<PhysicsJoint*> walked = walkJoints();
        EXPECT_EQ(walked.size(), joints.size());
        EXPECT_EQ(std::set<PhysicsJoint*>(walked.begin(), walked.end()),
                  std::set<PhysicsJoint*>(joints.begin(), joints.end()));
        expectEachOnce(enumerateLinks(scene), std::set<PhysicsLinkObject*>(links.begin(), links.end()));
    }
}

TEST_F(SceneLinkObjectsTest, ALinkObjectOfAnotherSceneOrReleasedAlreadyIsRefusedWithCode2) {
    SdkScene* scene = makeScene();
    SdkScene* other = makeScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(other, nullptr);
    PhysicsActor* a = addSphere(scene, Vector3{0, 0, 0}, 0.5f, true);
    PhysicsLinkObject* kept = scene->createLinkObject(linkBetween(a, nullptr, 1.0f));
    PhysicsLinkObject* gone = scene->createLinkObject(linkBetween(a, nullptr, 2.0f));
    PhysicsLinkObject* foreign = other->createLinkObject(linkBetween(nullptr, nullptr, 3.0f));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(gone, nullptr);
    ASSERT_NE(foreign, nullptr);
    scene->releaseLinkObject(gone);
    for (PhysicsLinkObject* refused : {gone, foreign, static_cast<PhysicsLinkObject*>(nullptr)}) {
        const size_t before = reportCount();
        scene->releaseLinkObject(refused);
        EXPECT_EQ(reportCount(), before + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
        EXPECT_EQ(scene->lastChange().kind, kSceneChangeLinkObjectReleased);
    }
    expectEachOnce(enumerateLinks(scene), {kept});
    expectEachOnce(enumerateLinks(other), {foreign});
}

TEST_F(SceneLinkObjectsTest, CreateTypedObjectRefusesInvalidDescriptorsAndOtherSubtypesAndBuildsALinkObject) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    PhysicsActor* a = addSphere(scene, Vector3{0, 0, 0}, 0.5f, true);
    PhysicsActor* b = addSphere(scene, Vector3{3, 0, 0}, 0.5f, true);
    struct Refusal {
        const char* name;
        LinkObjectDescriptor descriptor;
        int32_t code;
    };
    std::vector<Refusal> refusals;
    refusals.push_back({"no body", linkBetween(nullptr, nullptr, 1.0f), kPhysicsErrorInvalidParameter});
    refusals.push_back({"the same body twice", linkBetween(a, a, 1.0f), kPhysicsErrorInvalidParameter});
    refusals.push_back(
        {"a parameter that is not a number", linkBetween(a, b, 1.0f), kPhysicsErrorInvalidParameter});
    refusals.back().descriptor.parametersB[3] = std::numeric_limits<float>::quiet_NaN();
    refusals.push_back({"an infinite attachment", linkBetween(a, b, 1.0f), kPhysicsErrorInvalidParameter});
    refusals.back().descriptor.attachmentA.y = std::numeric_limits<float>::infinity();
    refusals.push_back({"subtype 1", linkBetween(a, b, 1.0f), kPhysicsErrorWarning});
    refusals.back().descriptor.subtype = 1;
    refusals.push_back(
        {"an invalid descriptor of subtype 1", linkBetween(a, a, 1.0f), kPhysicsErrorInvalidParameter});
    refusals.back().descriptor.subtype = 1;
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const size_t before = reportCount();
        EXPECT_EQ(scene->createTypedObject(refusal.descriptor), nullptr);
        EXPECT_EQ(reportCount(), before + 1);
        EXPECT_EQ(lastReportCode(), refusal.code);
        EXPECT_TRUE(linkCoresOf(scene).empty());
    }
    PhysicsLinkObject* link = scene->createTypedObject(linkBetween(a, b, 4.0f));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->getType(), kLinkObjectType);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeTypedObjectCreated);
    EXPECT_EQ(scene->lastChange().subject, link);
    expectEachOnce(enumerateLinks(scene), {link});
}

TEST_F(SceneLinkObjectsTest, ReleasingTheDefaultMaterialOnlySendsTheChangeRecord) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getMaterialCount(), 1u);
    PhysicsMaterialObject* defaults = scene->getMaterialFromIndex(0);
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getMaterialIndex(), 0u);
    const size_t before = reportCount();
    scene->releaseMaterial(defaults);
    EXPECT_EQ(reportCount(), before);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeMaterialReleased);
    EXPECT_EQ(scene->lastChange().subject, defaults);
    EXPECT_EQ(scene->getMaterialCount(), 1u);
    EXPECT_EQ(scene->getMaterialFromIndex(0), defaults);
    // Still the scene core's default material behind it.
    defaults->setRestitution(0.25f);
    EXPECT_EQ(scene->getLowLevelScene()->getMaterial(0)->getCoefficient(2), 0.25f);
    EXPECT_EQ(defaults->getRestitution(), 0.25f);
}

TEST_F(SceneLinkObjectsTest, TheMaterialLookUpsFollowTheMaterialsMadeAndReleased) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    std::vector<PhysicsMaterialObject*> made{scene->getMaterialFromIndex(0)};
    MaterialDescriptor descriptor;
    for (uint32_t i = 0; i < 5; ++i) {
        descriptor.restitution = 0.1f * static_cast<float>(i);
        made.push_back(scene->createMaterial(descriptor));
        ASSERT_NE(made.back(), nullptr);
    }
    scene->releaseMaterial(made[2]);
    std::set<PhysicsMaterialObject*> live(made.begin(), made.end());
    live.erase(made[2]);
    uint16_t highest = 0;
    for (PhysicsMaterialObject* material : live) {
        EXPECT_EQ(scene->getMaterialFromIndex(material->getMaterialIndex()), material);
        highest = std::max(highest, material->getMaterialIndex());
    }
    EXPECT_EQ(scene->getHighestMaterialIndex(), highest);
    EXPECT_EQ(scene->getMaterialCount(), live.size());

    // Two at a time through the cursor: every live material once.
    std::vector<PhysicsMaterialObject*> listed;
    PhysicsMaterialObject* out[2] = {};
    uint32_t cursor = 0;
    while (uint32_t n = scene->getMaterialArray(out, 2, cursor)) {
        listed.insert(listed.end(), out, out + n);
    }
    EXPECT_EQ(listed.size(), live.size());
    EXPECT_EQ(std::set<PhysicsMaterialObject*>(listed.begin(), listed.end()), live);
}

TEST_F(SceneLinkObjectsTest, TheReleasedMaterialsIndexFindsNoMaterialObject) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    MaterialDescriptor descriptor;
    PhysicsMaterialObject* first = scene->createMaterial(descriptor);
    PhysicsMaterialObject* second = scene->createMaterial(descriptor);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const uint16_t index = first->getMaterialIndex();
    scene->releaseMaterial(first);
    EXPECT_EQ(scene->getMaterialFromIndex(index), nullptr);
    EXPECT_EQ(scene->getMaterialFromIndex(second->getMaterialIndex()), second);
}

TEST_F(SceneLinkObjectsTest, DebugCounterRecordsPutObjectsUnderEachOtherAsTheirFlagsSay) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    RecordingDebuggerLink link;
    installObjectDebuggerLink(&link);
    const DebugCounterRecord records[] = {
        {10, 20, kDebugCounterAttach},
        {11, 21, kDebugCounterDetach},
        {12, 22, kDebugCounterAttach | kDebugCounterDetach},
        {13, 23, 0},
        {14, 24, 0x4},
        {15, 25, kDebugCounterDetach},
    };
    ProfileZoneTable& zones = scene->getProfileZones();
    const auto zoneEntries = [&zones] {
        const SceneZoneRecord* record = zones.threadRecord(kSceneZoneDebugCounters);
        return record != nullptr ? record->count : 0u;
    };
    const uint32_t entriesBefore = zoneEntries();
    scene->publishDebugCounters(records, 6);
    installObjectDebuggerLink(nullptr);
    EXPECT_EQ(zoneEntries(), entriesBefore + 1) << "the records are published inside their profiling zone";
    struct Expected {
        const char* operation;
        uintptr_t parent;
        uintptr_t child;
    };
    const Expected expected[] = {{"attachObject", 11, 20},
                                 {"detachObject", 12, 21},
                                 {"attachObject", 13, 22},
                                 {"detachObject", 16, 25}};
    ASSERT_EQ(link.calls.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(link.calls[i].operation, expected[i].operation);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(link.calls[i].identity), expected[i].parent);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(link.calls[i].other), expected[i].child);
        EXPECT_EQ(link.calls[i].group, kDebugCounterGroup);
    }
}

TEST_F(SceneLinkObjectsTest, CompleteStepRunsThePostFetchStepOnlyWithItsDescriptorFlag) {
    struct Case {
        uint32_t flags;
        uint32_t transforms;
    };
    for (const Case& c : {Case{0, 0}, Case{kSceneFlagPostFetchStep, 2}}) {
        SCOPED_TRACE(c.flags);
        SdkScene* scene = makeScene(c.flags);
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(addSphere(scene, Vector3{0, 0, 0}, 0.5f, true), nullptr);
        ASSERT_NE(addSphere(scene, Vector3{5, 0, 0}, 0.5f, true), nullptr);
        ASSERT_NE(addSphere(scene, Vector3{0, 5, 0}, 0.5f, false), nullptr);
        stepScene(scene, kLinkTestStep);
        uint32_t count = 0;
        scene->getLowLevelScene()->getActiveTransforms(count);
        EXPECT_EQ(count, c.transforms);
    }
}

TEST_F(SceneLinkObjectsTest, ResettingTheStepClockDropsTheRemainderAndTheSceneCoresClock) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(addSphere(scene, Vector3{0, 0, 0}, 0.5f, true), nullptr);
    // Two and a half sub-steps: two run, half of one is left over.
    stepScene(scene, 2.5f * kLinkTestStep);
    EXPECT_EQ(scene->getSubStepCount(), 2u);
    EXPECT_NEAR(scene->getTimeAccumulator(), 0.5f * kLinkTestStep, 1e-6f);
    const SceneCore& core = *scene->getLowLevelScene();
    EXPECT_EQ(core.totalSubsteps, 2u);
    EXPECT_GT(core.simulatedTime, 0.0f);
    scene->resetStepClock();
    EXPECT_EQ(scene->getTimeAccumulator(), 0.0f);
    EXPECT_EQ(core.totalSubsteps, 0u);
    EXPECT_EQ(core.simulatedTime, 0.0f);
    // Three quarters of a sub-step: with the half left over it would have made one.
    stepScene(scene, 0.75f * kLinkTestStep);
    EXPECT_EQ(scene->getSubStepCount(), 0u);
}

TEST_F(SceneLinkObjectsTest, StoppingAllThreadsShutsTheBuiltInSchedulerDownAndTheSceneStillGoes) {
    SceneDescriptor descriptor;
    descriptor.workerThreadCount = 2;
    descriptor.backgroundThreadCount = 1;
    SdkScene* scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getRunningWorkerCount(), 2u);
    scene->stopAllThreads();
    EXPECT_TRUE(scene->getBuiltInScheduler().isShutDown());
    // A waiting poll ends at once on the shut-down scheduler.
    EXPECT_EQ(scene->pollBackgroundTask(1), kSceneTaskRunShutDown);
    // The thread release stops them again before it deletes them.
    m_root->releaseScene(scene);
    EXPECT_EQ(m_root->getSceneCount(), 0u);
}

TEST_F(SceneLinkObjectsTest, OverlapShapesEFindsTheShapesTouchingAShapesBoundsItselfLeftOut) {
    std::mt19937 random(20260111u);
    std::uniform_real_distribution<float> place(-6.0f, 6.0f);
    std::uniform_real_distribution<float> size(0.3f, 2.0f);
    uint32_t found = 0;
    for (uint32_t s = 0; s < 10; ++s) {
        SdkScene* scene = makeScene();
        ASSERT_NE(scene, nullptr);
        struct Ball {
            PhysicsShape* shape;
            Vector3 centre;
            float radius;
        };
        std::vector<Ball> balls;
        for (uint32_t i = 0; i < 25; ++i) {
            const Vector3 centre{place(random), place(random), place(random)};
            const float radius = size(random);
            PhysicsActor* actor = addSphere(scene, centre, radius, false);
            ASSERT_NE(actor, nullptr);
            ASSERT_EQ(actor->getShapeCount(), 1u);
            balls.push_back({actor->getShapes()[0], centre, radius});
        }
        for (const Ball& volume : balls) {
            // A sphere's world bounds are its centre +- its radius; a ball touches them when its centre is
            // within its radius of the box.
            std::set<void*> touching;
            std::set<void*> boundsTouching;
            for (const Ball& other : balls) {
                if (other.shape == volume.shape) {
                    continue;
                }
                float squared = 0.0f;
                bool boundsMeet = true;
                for (uint32_t axis = 0; axis < 3; ++axis) {
                    const float c = (&other.centre.x)[axis];
                    const float lo = (&volume.centre.x)[axis] - volume.radius;
                    const float hi = (&volume.centre.x)[axis] + volume.radius;
                    const float gap = c < lo ? lo - c : c > hi ? c - hi : 0.0f;
                    squared += gap * gap;
                    boundsMeet = boundsMeet && gap <= other.radius;
                }
                if (squared <= other.radius * other.radius) {
                    touching.insert(other.shape);
                }
                if (boundsMeet) {
                    boundsTouching.insert(other.shape);
                }
            }
            LinkTestOverlapReport exact;
            EXPECT_EQ(
                scene->overlapShapesE(volume.shape, kQueryAllShapes, 4, nullptr, &exact, ~0u, nullptr, true),
                touching.size());
            EXPECT_EQ(exact.found, touching);
            LinkTestOverlapReport bounds;
            EXPECT_EQ(scene->overlapShapesE(volume.shape, kQueryAllShapes, 4, nullptr, &bounds, ~0u, nullptr,
                                            false),
                      boundsTouching.size());
            EXPECT_EQ(bounds.found, boundsTouching);
            found += static_cast<uint32_t>(touching.size());
        }
    }
    EXPECT_GT(found, 50u) << "the scenes are crowded enough to test something";

    SdkScene* scene = makeScene();
    SdkScene* other = makeScene();
    PhysicsActor* stranger = addSphere(other, Vector3{0, 0, 0}, 1.0f, false);
    ASSERT_NE(stranger, nullptr);
    ASSERT_NE(addSphere(scene, Vector3{0, 0, 0}, 1.0f, false), nullptr);
    const size_t before = reportCount();
    EXPECT_EQ(scene->overlapShapesE(stranger->getShapes()[0], kQueryAllShapes, 4, nullptr, nullptr, ~0u,
                                    nullptr, true),
              0u);
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
}

} // namespace
} // namespace vireo::physicssdk
