// Scene compartments in real scenes made by the SDK root: creation (the device code rewrite, refused
// types and unusable cell sizes, the defaults of each type and device class, the default device cloth
// compartment made once), routing of actors and cloths (code 2 for a compartment of the wrong type, of
// another scene or an address that is none), the write-locked setters (flag 0x4 kept, time scales below 0
// or not finite refused, the inherited timing), copyOut's cursor; stepping: one ball dropped on a ground
// in the primary scene core and in a compartment gives bit-equal poses and velocities, compartments with
// their own timings run their own sub-steps and all receive the largest count as stepsToRun, a time scale
// scales the sub-step, a time scale of 0 keeps a compartment from moving and from being fetched, and one
// and four worker threads give compartments bit-equal after every step; forwarding: a ray that hits only in a
// compartment, an overlap whose buffer the first compartment fills, gravity and group settings reaching the
// compartments, the materials' index limit; the sleep report of a compartment reaching its notifier. The
// scene interface creates, counts and lists compartments (change kind 5; no room to write into: code 1).
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/DistanceJoint.h"
#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/public/SceneReports.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Step length handed to stepScene in the stepping tests. The expected sub-steps are derived from
// it: a third is 1/180, a fifth 1/300, so changing it shifts those numbers and the step counts the
// contact and sleep tests rely on.
constexpr float kCompartmentTestStep = 1.0f / 60.0f;
// Acts along y. One step of free fall from rest changes the velocity by -9.81 / 60 = -0.1635, the
// figure behind the velocity checks below.
constexpr float kCompartmentTestGravity = -9.81f;

Matrix3x4 compartmentTestPose(const Vector3& position) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation = position;
    return pose;
}

// Records the sleep reports it is given.
class CompartmentTestNotifier final : public SceneStepNotifier {
public:
    // The return value decides the joint's fate: true has the scene release it, false leaves it
    // listed in its broken state. The pointer is recorded first, so a release can be checked by
    // address alone.
    bool jointBroken(float, PhysicsJoint* joint) override {
        broken.push_back(joint);
        return releaseBroken;
    }
    void actorsWoke(PhysicsActor* const* actors, uint32_t count) override {
        woke.insert(woke.end(), actors, actors + count);
    }
    void actorsSlept(PhysicsActor* const* actors, uint32_t count) override {
        slept.insert(slept.end(), actors, actors + count);
    }
    std::vector<PhysicsActor*> woke;
    std::vector<PhysicsActor*> slept;
    std::vector<PhysicsJoint*> broken;
    bool releaseBroken = false;
};

// Fixture with the builders shared by all tests here. They pass on whatever the scene returns,
// null included, without asserting, because the routing tests call them to provoke refusals; a
// test that needs the object checks it itself.
class CompartmentTest : public SdkSceneFixture {
protected:
    SdkScene* makeScene(uint32_t workers = 0) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kCompartmentTestGravity, 0.0f);
        descriptor.workerThreadCount = workers;
        return createScene(descriptor);
    }
    // Fields other than type and device code keep the descriptor's defaults, so timing and time
    // scale must be set afterwards through the compartment's setters.
    static SceneCompartment* makeCompartment(SdkScene* scene, int32_t type,
                                             uint32_t deviceCode = kDeviceCodeSoftware) {
        CompartmentDescriptor descriptor;
        descriptor.type = type;
        descriptor.deviceCode = deviceCode;
        return scene->createCompartment(descriptor);
    }
    // The dimensions are half extents: a half height of 0.5 centred at y = -0.5 puts the top face
    // at y = 0, so a resting ball's centre lies at its radius. Unlike the ball, the ground is
    // given no body. A null compartment means the primary scene core.
    static PhysicsActor* addGround(SdkScene* scene, void* compartment, float halfWidth = 5.0f) {
        BoxShapeDescriptor box;
        box.dimensions.set(halfWidth, 0.5f, halfWidth);
        ActorDescriptor actor;
        actor.worldPose = compartmentTestPose(Vector3{0.0f, -0.5f, 0.0f});
        actor.shapes.pushBack(&box);
        actor.compartment = compartment;
        return scene->createActor(actor);
    }
    // The huge default wake countdown keeps a ball from falling asleep during a test, which would
    // otherwise end its motion early; the sleep test passes a short one. The shape and body
    // descriptors are locals, so their addresses are valid only until createActor returns.
    static PhysicsActor* addBall(SdkScene* scene, void* compartment, const Vector3& position, float radius,
                                 float wakeCountdown = 1e9f) {
        SphereShapeDescriptor sphere;
        sphere.radius = radius;
        BodyDescriptor body;
        body.wakeCountdown = wakeCountdown;
        ActorDescriptor actor;
        actor.worldPose = compartmentTestPose(position);
        actor.shapes.pushBack(&sphere);
        actor.body = &body;
        actor.density = 1.0f;
        actor.compartment = compartment;
        return scene->createActor(actor);
    }
    static Vector3 positionOf(const PhysicsActor* actor) {
        Vector3 out;
        return actor->getWorldPosition(out);
    }
    static Vector3 velocityOf(const PhysicsActor* actor) {
        Vector3 out;
        return actor->getLinearVelocity(out);
    }
    // Compares the bytes and not the values, which is stricter than ==: 0.0 and -0.0 count as
    // different, while two NaNs with the same bits count as equal.
    static bool bitEqual(const Vector3& a, const Vector3& b) {
        return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
    }
};

// ---- creation ----

struct CompartmentCreationCase {
    const char* name;
    int32_t type;
    uint32_t deviceCode;
    float cellSize;
    int32_t bucketBits;
    float timeScale;
    // When false, the two fields after code are not read, and the rows fill them with 0 and false.
    bool made;
    int32_t code; // the report a refusal gives (0: none)
    // Differs from deviceCode only where any device was asked for, which is stored as device 0.
    uint32_t storedDeviceCode;
    bool device;
};

// Runs every row in one scene, so the compartments made by earlier rows stay and the expected
// count grows to 4. An unknown type is refused silently, an unusable number with a report.
TEST_F(CompartmentTest, CreationStoresTheDescriptorAndRefusesWhatCannotWork) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two rows need their arithmetic. An exponent of 36 passes because 36 % 32 = 4, giving 16
    // buckets, whereas 25 is unchanged by the modulo and is refused. The cell size 1e-39 is above
    // zero, but its reciprocal 1e39 exceeds the largest float, about 3.4e38, and becomes infinite.
    const CompartmentCreationCase cases[] = {
        {"actors in software", 0, kDeviceCodeSoftware, 4.0f, 8, 1.0f, true, 0, kDeviceCodeSoftware, false},
        {"any device reads as device 0", 1, kDeviceCodeAnyDevice, 4.0f, 8, 1.0f, true, 0, 0, true},
        {"a named device", 2, 7, 2.0f, 3, 0.5f, true, 0, 7, true},
        {"a bucket exponent taken modulo 32", 0, kDeviceCodeSoftware, 4.0f, 36, 1.0f, true, 0,
         kDeviceCodeSoftware, false},
        {"type 3", 3, kDeviceCodeSoftware, 4.0f, 8, 1.0f, false, 0, 0, false},
        {"type -1", -1, kDeviceCodeSoftware, 4.0f, 8, 1.0f, false, 0, 0, false},
        {"a zero cell", 0, kDeviceCodeSoftware, 0.0f, 8, 1.0f, false, kPhysicsErrorInvalidParameter, 0,
         false},
        {"a negative cell", 0, kDeviceCodeSoftware, -1.0f, 8, 1.0f, false, kPhysicsErrorInvalidParameter, 0,
         false},
        {"a NaN cell", 0, kDeviceCodeSoftware, nan, 8, 1.0f, false, kPhysicsErrorInvalidParameter, 0, false},
        {"a cell whose reciprocal overflows", 0, kDeviceCodeSoftware, 1e-39f, 8, 1.0f, false,
         kPhysicsErrorInvalidParameter, 0, false},
        {"too many buckets", 0, kDeviceCodeSoftware, 4.0f, 25, 1.0f, false, kPhysicsErrorInvalidParameter, 0,
         false},
        {"a negative time scale", 0, kDeviceCodeSoftware, 4.0f, 8, -1.0f, false,
         kPhysicsErrorInvalidParameter, 0, false},
        {"a NaN time scale", 0, kDeviceCodeSoftware, 4.0f, 8, nan, false, kPhysicsErrorInvalidParameter, 0,
         false},
    };
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    uint32_t madeCount = 0;
    for (const CompartmentCreationCase& c : cases) {
        SCOPED_TRACE(c.name);
        CompartmentDescriptor descriptor;
        descriptor.type = c.type;
        descriptor.deviceCode = c.deviceCode;
        descriptor.pagingCellSize = c.cellSize;
        descriptor.pagingBucketBits = c.bucketBits;
        descriptor.timeScale = c.timeScale;
        // Taken just before the call, so that the difference counts this row's reports alone. The
        // refused types must add none, the other refusals exactly one.
        const size_t reports = reportCount();
        SceneCompartment* compartment = scene->createCompartment(descriptor);
        ASSERT_EQ(compartment != nullptr, c.made);
        EXPECT_EQ(reportCount(), reports + (c.code != 0 ? 1 : 0));
        // The last code is read only where a report is expected; after a silent row it would still
        // be that of an earlier one.
        if (c.code != 0) {
            EXPECT_EQ(lastReportCode(), c.code);
        }
        if (compartment == nullptr) {
            EXPECT_EQ(scene->getCompartmentCount(), madeCount) << "nothing listed";
            continue;
        }
        ++madeCount;
        EXPECT_EQ(compartment->getDeviceCode(), c.storedDeviceCode);
        EXPECT_EQ(compartment->isDevice(), c.device);
        CompartmentDescriptor copy;
        // Marker values placed before the copy. Finding them again afterwards proves that
        // copyDescriptor leaves these two fields alone, so a caller must not take them for the
        // compartment's own.
        copy.flags = 0x55u;
        copy.workerAffinity = 0x66u;
        EXPECT_TRUE(compartment->copyDescriptor(copy));
        EXPECT_EQ(copy.type, c.type);
        EXPECT_EQ(copy.deviceCode, c.storedDeviceCode);
        EXPECT_EQ(copy.pagingCellSize, c.cellSize);
        // The exponent comes back as it was given, not reduced: the row with 36 reads back 36
        // although its grid has only 16 buckets.
        EXPECT_EQ(copy.pagingBucketBits, c.bucketBits);
        EXPECT_EQ(copy.timeScale, c.timeScale);
        EXPECT_EQ(copy.flags, 0x55u) << "untouched";
        EXPECT_EQ(copy.workerAffinity, 0x66u) << "untouched";
        ASSERT_NE(compartment->getLowLevelScene(), nullptr);
        EXPECT_NE(compartment->getLowLevelScene(), scene->getLowLevelScene());
        // Only an actor compartment pages.
        CompartmentStepper* stepper = compartment->getStepper();
        ASSERT_NE(stepper, nullptr);
        EXPECT_TRUE(stepper->hasWorker());
        EXPECT_EQ(stepper->getPagingGrid() != nullptr, c.type == kCompartmentTypeActors);
        if (stepper->getPagingGrid() != nullptr) {
            // Reached by the rows of actor compartments only: an exponent of 8 gives 256 buckets,
            // and 36 gives 1 << 4 = 16. The modulo here also keeps the shift within the 32 bits of
            // the operand, as a shift by 36 would be undefined.
            EXPECT_EQ(stepper->getPagingGrid()->getBucketCount(), 1u << (c.bucketBits % 32));
        }
    }
    EXPECT_EQ(scene->getCompartmentCount(), madeCount);
}

// A default is kept for each pair of type and device class, and the first compartment made for a
// pair takes the place. Actor compartments never take one, so routing without a compartment leads
// to the primary scene core.
TEST_F(CompartmentTest, TheFirstCompartmentOfATypeAndDeviceClassIsItsDefault) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    CompartmentList& list = scene->getExtension().compartments();
    EXPECT_FALSE(list.hasDefaultCompartment());
    SceneCompartment* actors = makeCompartment(scene, kCompartmentTypeActors);
    EXPECT_FALSE(list.hasDefaultCompartment()) << "actor compartments are never defaults";
    SceneCompartment* firstCloth = makeCompartment(scene, kCompartmentTypeCloth);
    SceneCompartment* secondCloth = makeCompartment(scene, kCompartmentTypeCloth);
    // Naming device 3 puts this one in the device class, so the software compartment made next
    // does not compete with it and becomes a default of its own.
    SceneCompartment* oneDevice = makeCompartment(scene, kCompartmentTypeOne, 3);
    SceneCompartment* oneSoftware = makeCompartment(scene, kCompartmentTypeOne);
    ASSERT_TRUE(actors && firstCloth && secondCloth && oneDevice && oneSoftware);
    EXPECT_TRUE(list.hasDefaultCompartment());
    // The second software cloth compartment did not replace the first.
    EXPECT_EQ(list.getDefault(kCompartmentTypeCloth, false), firstCloth);
    // Asking for a missing default answers null and makes nothing. Only routeCloth creates one,
    // when a device cloth comes without a compartment.
    EXPECT_EQ(list.getDefault(kCompartmentTypeCloth, true), nullptr);
    EXPECT_EQ(list.getDefault(kCompartmentTypeOne, true), oneDevice);
    EXPECT_EQ(list.getDefault(kCompartmentTypeOne, false), oneSoftware);
    // Kinds: actors page on kind 1, type one on 2 (device) and 4, cloth on 3 (device) and 5.
    EXPECT_EQ(actors->getSceneKind(), kCompartmentKindActors);
    EXPECT_EQ(firstCloth->getSceneKind(), kCompartmentKindClothSoftware);
    EXPECT_EQ(oneDevice->getSceneKind(), kCompartmentKindOneDevice);
    EXPECT_EQ(oneSoftware->getSceneKind(), kCompartmentKindOneSoftware);
    // The queries and settings continue into the actor compartment only.
    EXPECT_EQ(scene->getExtension().getCompartmentCount(), 1u);
    // The extension's count and index run over actor compartments alone, unlike the scene's own
    // count, which takes in all types. Five compartments exist here, yet index 0 is the only valid
    // one; an index past the end answers null.
    EXPECT_EQ(scene->getExtension().getCompartmentScene(0), actors->getLowLevelScene());
    EXPECT_EQ(scene->getExtension().getCompartmentScene(1), nullptr);
}

// The cursor is the index of the next compartment to copy, read and advanced by each call. With
// three made, a room of 2 takes indices 0 and 1, the next call takes index 2, and a third finds
// nothing, which is how a caller's loop ends.
TEST_F(CompartmentTest, ACopyFromTheCursorAtTheCountCopiesNothingAndLeavesTheCursor) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SceneCompartment* made[3];
    for (SceneCompartment*& compartment : made) {
        compartment = makeCompartment(scene, kCompartmentTypeActors);
        ASSERT_NE(compartment, nullptr);
    }
    SceneCompartment* out[4] = {};
    uint32_t cursor = 0;
    EXPECT_EQ(scene->getCompartments(out, 2, cursor), 2u);
    EXPECT_EQ(cursor, 2u);
    EXPECT_EQ(out[0], made[0]);
    EXPECT_EQ(out[1], made[1]);
    // Writing starts again at the front of the buffer on each call; only the reading position
    // carries over. Index 2 therefore lands in out[0], over the first call's entry.
    EXPECT_EQ(scene->getCompartments(out, 4, cursor), 1u);
    EXPECT_EQ(out[0], made[2]);
    EXPECT_EQ(cursor, 3u);
    EXPECT_EQ(scene->getCompartments(out, 4, cursor), 0u);
    EXPECT_EQ(cursor, 3u);
    // A cursor beyond the count is not an error and is not pulled back to it.
    cursor = 7;
    EXPECT_EQ(scene->getCompartments(out, 4, cursor), 0u);
    EXPECT_EQ(cursor, 7u);
}

TEST_F(CompartmentTest, TheSceneInterfaceCreatesCountsAndListsCompartments) {
    SdkScene* made = makeScene();
    ASSERT_NE(made, nullptr);
    // The calls below go through the base interface. The SdkScene pointer is kept beside it for
    // lastChange.
    PhysicsScene* scene = made;
    CompartmentDescriptor descriptor;
    descriptor.type = kCompartmentTypeActors;
    SceneCompartment* compartment = scene->createCompartment(descriptor);
    ASSERT_NE(compartment, nullptr);
    EXPECT_EQ(made->lastChange().kind, kSceneChangeCompartmentCreated);
    EXPECT_EQ(made->lastChange().subject, compartment);
    EXPECT_EQ(scene->getCompartmentCount(), 1u);
    SceneCompartment* out[2] = {};
    uint32_t cursor = 0;
    EXPECT_EQ(scene->getCompartments(out, 2, cursor), 1u);
    EXPECT_EQ(out[0], compartment);
    // Set back so that the one compartment lies ahead of the cursor again. Otherwise a result of 0
    // could simply mean that the end was reached, and would not show a refusal.
    cursor = 0;
    const size_t before = m_stream.reports.size();
    // A null buffer and a room of 0 are refused alike: each adds one report, copies nothing and
    // leaves the cursor where it was, so the same cursor can be used again with a proper buffer.
    EXPECT_EQ(scene->getCompartments(nullptr, 2, cursor), 0u);
    EXPECT_EQ(scene->getCompartments(out, 0, cursor), 0u);
    ASSERT_EQ(m_stream.reports.size(), before + 2);
    EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInvalidParameter);
    EXPECT_EQ(cursor, 0u);
    descriptor.type = 3;
    EXPECT_EQ(scene->createCompartment(descriptor), nullptr);
    EXPECT_EQ(scene->getCompartmentCount(), 1u);
}

// ---- routing ----

TEST_F(CompartmentTest, ActorsAndClothsGoOnlyWhereTheirCompartmentTakesThem) {
    SdkScene* scene = makeScene();
    SdkScene* other = makeScene();
    ASSERT_TRUE(scene && other);
    SceneCompartment* actors = makeCompartment(scene, kCompartmentTypeActors);
    SceneCompartment* cloth = makeCompartment(scene, kCompartmentTypeCloth);
    SceneCompartment* elsewhere = makeCompartment(other, kCompartmentTypeActors);
    ASSERT_TRUE(actors && cloth && elsewhere);
    // Its address stands for a pointer that is no compartment at all. The scene has to recognise
    // its compartments by comparing addresses, since reading an int as a compartment would run
    // past its end.
    int notACompartment = 0;
    void* refusedActorTargets[] = {cloth, elsewhere, &notACompartment};
    for (void* target : refusedActorTargets) {
        const size_t reports = reportCount();
        EXPECT_EQ(addBall(scene, target, Vector3{0.0f, 1.0f, 0.0f}, 0.5f), nullptr);
        EXPECT_EQ(reportCount(), reports + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    }
    EXPECT_EQ(scene->getActorCount(), 0u);
    // Sizes are taken before the ball is made and only the growth is checked, so it does not
    // matter what the two cores hold already.
    const uint32_t inCompartment = actors->getLowLevelScene()->liveActors.size();
    const uint32_t inPrimary = scene->getLowLevelScene()->liveActors.size();
    PhysicsActor* ball = addBall(scene, actors, Vector3{0.0f, 1.0f, 0.0f}, 0.5f);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(actors->getLowLevelScene()->liveActors.size(), inCompartment + 1);
    EXPECT_EQ(scene->getLowLevelScene()->liveActors.size(), inPrimary);
    EXPECT_EQ(static_cast<api::ActorObject*>(ball)->getCompartment(), actors);

    CompartmentList& list = scene->getExtension().compartments();
    struct ClothRoute {
        void* compartment;
        uint32_t flags;
        SceneCore* expected;
    };
    // The second row fails on the device class, not the type: the compartment takes cloths but was
    // made for software, while the flag asks for a device. The other rows repeat the three
    // mistakes tried with actors: wrong type, another scene, no compartment.
    const ClothRoute refused[] = {{actors, 0, nullptr},
                                  {cloth, kClothFlagDevice, nullptr},
                                  {elsewhere, 0, nullptr},
                                  {&notACompartment, 0, nullptr}};
    for (const ClothRoute& route : refused) {
        const size_t reports = reportCount();
        EXPECT_EQ(list.routeCloth(route.compartment, route.flags), nullptr);
        EXPECT_EQ(reportCount(), reports + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    }
    EXPECT_EQ(list.routeCloth(cloth, 0), cloth->getLowLevelScene());
    // With neither a compartment nor the device flag the cloth goes to the primary scene core,
    // even though a default software cloth compartment exists by now. The device flag alone brings
    // a default into play.
    EXPECT_EQ(list.routeCloth(nullptr, 0), scene->getLowLevelScene());
    // The device flag without a compartment makes the default device cloth compartment once.
    const uint32_t before = scene->getCompartmentCount();
    SceneCore* device = list.routeCloth(nullptr, kClothFlagDevice);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(scene->getCompartmentCount(), before + 1);
    // The second request finds the default made by the first and returns the same core, so the
    // number of compartments stays put.
    EXPECT_EQ(list.routeCloth(nullptr, kClothFlagDevice), device);
    EXPECT_EQ(scene->getCompartmentCount(), before + 1);
    SceneCompartment* made = list.getDefault(kCompartmentTypeCloth, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDeviceCode(), 0u);
    scene->releaseActor(ball);
}

// Bodies a and b share the first compartment, c lies in the second and d in the primary core,
// which covers a joint within one core, one to the world, and both ways of spanning two cores.
TEST_F(CompartmentTest, AJointIsMadeInItsBodiesCompartmentAndRefusedAcrossTwoSceneCores) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SceneCompartment* first = makeCompartment(scene, kCompartmentTypeActors);
    SceneCompartment* second = makeCompartment(scene, kCompartmentTypeActors);
    ASSERT_TRUE(first && second);
    PhysicsActor* a = addBall(scene, first, Vector3{0.0f, 5.0f, 0.0f}, 0.5f);
    PhysicsActor* b = addBall(scene, first, Vector3{2.0f, 5.0f, 0.0f}, 0.5f);
    PhysicsActor* c = addBall(scene, second, Vector3{4.0f, 5.0f, 0.0f}, 0.5f);
    PhysicsActor* d = addBall(scene, nullptr, Vector3{6.0f, 5.0f, 0.0f}, 0.5f);
    ASSERT_TRUE(a && b && c && d);
    // The two bodies of the pair start 2 apart with a maximum of 3, so the joint is slack when
    // made. A null second actor ties the first one to the world.
    const auto join = [&](PhysicsActor* one, PhysicsActor* two) {
        DistanceJointDescriptor joint;
        joint.actors[0] = one;
        joint.actors[1] = two;
        joint.maxDistance = 3.0f;
        joint.distanceFlags = kDistanceJointFlagMax;
        return scene->createJoint(joint);
    };
    PhysicsJoint* inFirst = join(a, b);
    ASSERT_NE(inFirst, nullptr);
    // The joint is entered in the list of the core that holds its bodies, and the primary core's
    // list stays empty. A joint in the wrong list would be solved by a core that does not hold its
    // bodies.
    EXPECT_NE(first->getLowLevelScene()->jointListHead, nullptr);
    EXPECT_EQ(scene->getLowLevelScene()->jointListHead, nullptr);
    // With the world at one end, the single body alone decides the core, here the second
    // compartment's.
    PhysicsJoint* toWorld = join(c, nullptr);
    ASSERT_NE(toWorld, nullptr);
    EXPECT_NE(second->getLowLevelScene()->jointListHead, nullptr);
    EXPECT_EQ(scene->getLowLevelScene()->jointListHead, nullptr);
    // Body c is in another compartment than a, and d in the primary core. Both pairs would need a
    // solver that sees two cores, so both are refused, each with its own report.
    for (PhysicsActor* other : {c, d}) {
        const size_t reports = reportCount();
        EXPECT_EQ(join(a, other), nullptr);
        EXPECT_EQ(reportCount(), reports + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    }
    // The compartment's solver holds the pair together while it falls.
    for (int i = 0; i < 60; ++i) {
        stepScene(scene, kCompartmentTestStep);
    }
    Vector3 apart = positionOf(b);
    apart.subtractInPlace(positionOf(a));
    EXPECT_LE(std::sqrt(apart.x * apart.x + apart.y * apart.y + apart.z * apart.z), 3.0f + 1e-2f);
    EXPECT_LT(positionOf(a).y, 5.0f) << "it fell";
    scene->releaseJoint(inFirst);
    scene->releaseJoint(toWorld);
}

// The same break is played twice, with the notifier answering false and then true. It is installed
// on the scene and not on the compartment, so it also shows that a compartment's broken joints
// reach the scene's notifier.
TEST_F(CompartmentTest, AJointThatBreaksInACompartmentIsReleasedOrKeptAsTheNotifierAnswers) {
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release);
        CompartmentTestNotifier notifier;
        notifier.releaseBroken = release;
        SdkScene* scene = makeScene();
        ASSERT_NE(scene, nullptr);
        scene->setStepNotifier(&notifier);
        SceneCompartment* compartment = makeCompartment(scene, kCompartmentTypeActors);
        ASSERT_NE(compartment, nullptr);
        PhysicsActor* ball = addBall(scene, compartment, Vector3{0.0f, 2.0f, 0.0f}, 0.5f);
        ASSERT_NE(ball, nullptr);
        HingeJointDescriptor hinge;
        // Slot 0 stays empty, so the ball hangs from the world and the anchor (0, 2, 0) is a world
        // position: the ball's starting centre.
        hinge.actors[1] = ball;
        hinge.localAnchors[0].set(0.0f, 2.0f, 0.0f);
        // Far below the ball's weight over a step: it breaks in the first.
        hinge.maxForce = 1e-3f;
        PhysicsJoint* joint = scene->createJoint(hinge);
        ASSERT_NE(joint, nullptr);
        for (int i = 0; i < 3; ++i) {
            stepScene(scene, kCompartmentTestStep);
        }
        // The joint breaks in the first step; the two steps after it show that a broken joint
        // which is kept is not reported again.
        ASSERT_EQ(notifier.broken.size(), 1u) << "told once";
        // Compares the address only. Where the notifier answered true the joint has been released
        // by now and must not be read through; the branch below calls it only where it was kept.
        EXPECT_EQ(notifier.broken[0], joint);
        if (release) {
            EXPECT_EQ(scene->getJointCount(), 0u);
            EXPECT_EQ(compartment->getLowLevelScene()->jointListHead, nullptr);
        } else {
            ASSERT_EQ(scene->getJointCount(), 1u);
            EXPECT_EQ(joint->getState(), kJointStateBroken);
        }
        EXPECT_LT(velocityOf(ball).y, 0.0f) << "it falls free";
        // The notifier is a local of this pass and the scene holds its address, so the scene has
        // to go first.
        m_root->releaseScene(scene);
    }
}

// ---- setters ----

TEST_F(CompartmentTest, TheSettersKeepFlagFourRefuseUnusableScalesAndInheritTheScenesTiming) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    CompartmentDescriptor descriptor;
    descriptor.flags = kCompartmentFlagSecondVariant;
    SceneCompartment* compartment = scene->createCompartment(descriptor);
    ASSERT_NE(compartment, nullptr);
    size_t reports = reportCount();
    // Leaves out 0x4, which the compartment was made with. The call is not refused as a whole: the
    // two flags given are taken, 0x4 stays set, and one report tells that the request was not met
    // in full.
    compartment->setFlags(kCompartmentFlagReportSleep | kCompartmentFlagOption);
    EXPECT_EQ(reportCount(), reports + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(compartment->getFlags(),
              kCompartmentFlagReportSleep | kCompartmentFlagOption | kCompartmentFlagSecondVariant);
    // The stepper holds its own copy of the flags, and of the time scale further down. Both must
    // change together, or the compartment would answer one value and step with another.
    EXPECT_EQ(compartment->getStepper()->flags, compartment->getFlags());
    EXPECT_TRUE(compartment->getStepper()->getCompartmentOption()) << "bit 0x2 without 0x8";

    // NaN needs a check of its own, since every ordering comparison with it is false and a plain
    // test for below 0 would let it pass. After each refusal the previous scale is still in force.
    for (const float refused :
         {-0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        reports = reportCount();
        compartment->setTimeScale(refused);
        EXPECT_EQ(reportCount(), reports + 1);
        EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
        EXPECT_EQ(compartment->getTimeScale(), kCompartmentInitialTimeScale);
    }
    compartment->setTimeScale(0.25f);
    EXPECT_EQ(compartment->getTimeScale(), 0.25f);
    EXPECT_EQ(compartment->getStepper()->timeScale, 0.25f);

    // The inherited timing answers the scene's.
    float step = 0.0f;
    uint32_t count = 0;
    int32_t method = -1;
    // Set after the compartment was made, so the answer below has to be looked up in the scene
    // when asked, not copied at creation.
    scene->setStepTiming(1.0f / 30.0f, 4, 0);
    compartment->getStepTiming(step, count, method, nullptr);
    EXPECT_EQ(step, 1.0f / 30.0f);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(method, 0);
    // From here the compartment has its own timing, and the scene's 1/30 with 4 sub-steps no
    // longer shows through.
    compartment->setStepTiming(1.0f / 90.0f, 7, 0);
    compartment->getStepTiming(step, count, method, nullptr);
    EXPECT_EQ(step, 1.0f / 90.0f);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(method, 0);
    reports = reportCount();
    // A step of 0 refuses the whole call. The count passed with it is not taken either, and the
    // timing set before stays.
    compartment->setStepTiming(0.0f, 0xFFFFFFFFu, 0);
    EXPECT_EQ(reportCount(), reports + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    compartment->getStepTiming(step, count, method, nullptr);
    EXPECT_EQ(step, 1.0f / 90.0f) << "unchanged";
}

// ---- stepping ----

TEST_F(CompartmentTest, OneBallOnAGroundMovesBitForBitAlikeInThePrimarySceneAndInACompartment) {
    SdkScene* primary = makeScene();
    SdkScene* split = makeScene();
    ASSERT_TRUE(primary && split);
    SceneCompartment* compartment = makeCompartment(split, kCompartmentTypeActors);
    ASSERT_NE(compartment, nullptr);
    const uint32_t primaryActors = split->getLowLevelScene()->liveActors.size();
    ASSERT_NE(addGround(primary, nullptr), nullptr);
    ASSERT_NE(addGround(split, compartment), nullptr);
    PhysicsActor* a = addBall(primary, nullptr, Vector3{0.1f, 2.0f, -0.2f}, 0.5f);
    PhysicsActor* b = addBall(split, compartment, Vector3{0.1f, 2.0f, -0.2f}, 0.5f);
    ASSERT_TRUE(a && b);
    // 240 steps are 4 seconds. The ball falls 1.5 before touching, which takes about 0.55 seconds
    // or 33 steps, so the run covers free fall, impact and rest. Each callback steps its own scene
    // only and then records its ball.
    ASSERT_TRUE(testsupport::runsAgree(testsupport::compareRunsStepByStep(
        240,
        [&](uint32_t, testsupport::StepState& state) {
            stepScene(primary, kCompartmentTestStep);
            addSdkActors(state, {a});
        },
        [&](uint32_t, testsupport::StepState& state) {
            stepScene(split, kCompartmentTestStep);
            addSdkActors(state, {b});
        })));
    // It fell and came to rest on the ground, not through it.
    EXPECT_NEAR(positionOf(b).y, 0.5f, 0.05f);
    EXPECT_EQ(split->getLowLevelScene()->liveActors.size(), primaryActors) << "nothing went to the primary";
}

// Each compartment splits the scene's step by its own timing. The number of steps to run is
// shared, being the largest of the counts 3, 5 and 1, but must not make a compartment run more
// sub-steps than its own.
TEST_F(CompartmentTest, CompartmentsRunTheirOwnSubStepsAndAllReceiveTheLargestCount) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    // The scene runs one sub-step of 1/60; the compartments 3 of 1/180 and 5 of 1/300, the second at half
    // its time.
    scene->setStepTiming(kCompartmentTestStep, 8, 0);
    SceneCompartment* three = makeCompartment(scene, kCompartmentTypeActors);
    SceneCompartment* five = makeCompartment(scene, kCompartmentTypeActors);
    SceneCompartment* inherit = makeCompartment(scene, kCompartmentTypeActors);
    ASSERT_TRUE(three && five && inherit);
    const float threeStep = kCompartmentTestStep / 3.0f;
    const float fiveStep = kCompartmentTestStep / 5.0f;
    three->setStepTiming(threeStep, 8, 0);
    five->setStepTiming(fiveStep, 8, 0);
    // Scales the length of the sub-steps and not their number: five are still run, each of 1/300 x
    // 0.5 = 1/600, so this compartment advances by 1/120 while the others advance by 1/60.
    five->setTimeScale(0.5f);
    PhysicsActor* inThree = addBall(scene, three, Vector3{0.0f, 10.0f, 0.0f}, 0.5f);
    PhysicsActor* inFive = addBall(scene, five, Vector3{0.0f, 10.0f, 0.0f}, 0.5f);
    PhysicsActor* inInherit = addBall(scene, inherit, Vector3{0.0f, 10.0f, 0.0f}, 0.5f);
    ASSERT_TRUE(inThree && inFive && inInherit);
    // Small enough that the accumulators never carry a sub-step over.
    stepScene(scene, kCompartmentTestStep * 0.9999f + kCompartmentTestStep * 0.0001f);
    struct Expected {
        SceneCompartment* compartment;
        PhysicsActor* ball;
        uint32_t subSteps;
        float subStep; // the scene core's sub-step: the time scale applied
    };
    // Velocities that follow: 3 x 1/180 and 1 x 1/60 both give -0.1635, while 5 x 1/600 gives half
    // of it, -0.08175.
    const Expected expected[] = {{three, inThree, 3, threeStep},
                                 {five, inFive, 5, fiveStep * 0.5f},
                                 {inherit, inInherit, 1, kCompartmentTestStep}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.subSteps);
        CompartmentStepper* stepper = e.compartment->getStepper();
        EXPECT_EQ(stepper->getStepsToRun(), 5u);
        EXPECT_EQ(stepper->getSubStepCount(), e.subSteps);
        float step = 0.0f;
        uint32_t count = 0;
        int32_t method = -1;
        uint32_t subSteps = 0;
        e.compartment->getStepTiming(step, count, method, &subSteps);
        // Without a timing of its own this compartment answers the scene's, so the count returned
        // here is not compared for it. Its sub-steps are checked through the stepper and the core.
        if (e.compartment != inherit) {
            EXPECT_EQ(subSteps, e.subSteps);
        }
        EXPECT_FLOAT_EQ(e.compartment->getLowLevelScene()->getTimeStep(), e.subStep);
        // Free fall: each sub-step adds g x its length to the velocity.
        EXPECT_NEAR(velocityOf(e.ball).y,
                    kCompartmentTestGravity * e.subStep * static_cast<float>(e.subSteps), 1e-5f);
        // Counted by the core itself, which shows that the shared figure of 5 did not lead to
        // extra sub-steps where only 3 or 1 were due.
        EXPECT_EQ(e.compartment->getLowLevelScene()->totalSubsteps, e.subSteps);
    }
}

TEST_F(CompartmentTest, ACompartmentWithATimeScaleOfZeroNeverMovesAndIsNeverFetched) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SceneCompartment* frozen = makeCompartment(scene, kCompartmentTypeActors);
    ASSERT_NE(frozen, nullptr);
    frozen->setTimeScale(0.0f);
    PhysicsActor* ball = addBall(scene, frozen, Vector3{0.0f, 10.0f, 0.0f}, 0.5f);
    ASSERT_NE(ball, nullptr);
    // Read back from the actor and not written as a literal, so the comparison at the end is
    // between two answers of the same getter and can be bit for bit.
    const Vector3 start = positionOf(ball);
    for (int i = 0; i < 3; ++i) {
        stepScene(scene, kCompartmentTestStep);
        // The step is started with the scene's but stays pending after stepScene returns, and the
        // later steps have to cope with one still pending. A caller waiting for every
        // compartment's step to be fetched would wait forever on this one.
        EXPECT_TRUE(frozen->getStepper()->isStepPending()) << "started, never fetched";
    }
    // Its step ran (with a zero step) but its results were never fetched into the actor.
    EXPECT_TRUE(frozen->pollStepStatus(true));
    // The step is confirmed done by the poll above before its core is read. The scale of 0 reached
    // the core as a sub-step of length 0.
    EXPECT_EQ(frozen->getLowLevelScene()->getTimeStep(), 0.0f);
    EXPECT_TRUE(bitEqual(positionOf(ball), start));
    EXPECT_EQ(velocityOf(ball).y, 0.0f);
}

// The same scene is built and stepped with one and with four workers. Any result that depends on
// which thread finishes first, such as the order in which contacts are solved, would show as a
// difference in some bit.
TEST_F(CompartmentTest, OneAndFourWorkerThreadsGiveCompartmentsBitEqualAfterEveryStep) {
    std::vector<testsupport::StepTrace> traces;
    for (const uint32_t workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        SdkScene* scene = makeScene(workers);
        ASSERT_NE(scene, nullptr);
        SceneCompartment* compartments[2] = {makeCompartment(scene, kCompartmentTypeActors),
                                             makeCompartment(scene, kCompartmentTypeActors)};
        std::vector<PhysicsActor*> balls;
        for (SceneCompartment* compartment : compartments) {
            ASSERT_NE(compartment, nullptr);
            ASSERT_NE(addGround(scene, compartment, 10.0f), nullptr);
            // A loose pile: balls dropped over one another with small offsets, so that they collide.
            for (int i = 0; i < 24; ++i) {
                // Centres are 0.9 apart in height with a diameter of 0.8, so no two balls overlap
                // at the start. The small shifts, x from -0.3 to 0.22 and z from 0 to 0.14, make
                // them strike off centre and topple instead of standing as a column.
                const Vector3 at{0.13f * static_cast<float>(i % 5) - 0.3f,
                                 0.6f + 0.9f * static_cast<float>(i), 0.07f * static_cast<float>(i % 3)};
                // The order of this list is the order of the entries in the trace, so it has to be
                // the same in both runs.
                balls.push_back(addBall(scene, compartment, at, 0.4f));
                ASSERT_NE(balls.back(), nullptr);
            }
        }
        ASSERT_NE(addGround(scene, nullptr, 10.0f), nullptr);
        // The reference holds only until the next emplace_back on traces, which may move the
        // elements. Each pass takes a new one and is done with it before that.
        testsupport::StepTrace& trace = traces.emplace_back();
        for (int step = 0; step < 180; ++step) {
            stepScene(scene, kCompartmentTestStep);
            addSdkActors(trace.emplace_back(), balls);
        }
    }
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_TRUE(testsupport::runsAgree(testsupport::compareStepTraces(traces[0], traces[1])));
}

// Two compartments get the same notifier and the same resting ball, and only one has the report
// flag. Setting a notifier is not enough by itself: the flag decides whether sleep is reported.
TEST_F(CompartmentTest, ACompartmentsSleepReportReachesItsNotifierWhenItsFlagAsks) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    CompartmentTestNotifier notifier;
    SceneCompartment* reporting = makeCompartment(scene, kCompartmentTypeActors);
    SceneCompartment* quiet = makeCompartment(scene, kCompartmentTypeActors);
    ASSERT_TRUE(reporting && quiet);
    // Added to the flags already there, so that setFlags changes nothing else.
    reporting->setFlags(reporting->getFlags() | kCompartmentFlagReportSleep);
    reporting->setStepNotifier(&notifier);
    quiet->setStepNotifier(&notifier);
    ASSERT_NE(addGround(scene, reporting), nullptr);
    ASSERT_NE(addGround(scene, quiet), nullptr);
    // Starts exactly at rest height with a countdown of 0.1, which is about 6 steps, so it can
    // fall asleep soon; the default countdown would keep it awake throughout.
    PhysicsActor* sleeper = addBall(scene, reporting, Vector3{0.0f, 0.5f, 0.0f}, 0.5f, 0.1f);
    PhysicsActor* unreported = addBall(scene, quiet, Vector3{0.0f, 0.5f, 0.0f}, 0.5f, 0.1f);
    ASSERT_TRUE(sleeper && unreported);
    // Stops at the first step that finds the ball asleep, with 120 steps as the limit so that a
    // ball that never sleeps fails the test and does not hang it.
    for (int i = 0; i < 120 && !sleeper->isSleeping(); ++i) {
        stepScene(scene, kCompartmentTestStep);
    }
    ASSERT_TRUE(sleeper->isSleeping());
    // Exactly one entry: the ball was reported once, and nothing came from the compartment without
    // the flag although it shares the notifier.
    ASSERT_EQ(notifier.slept.size(), 1u);
    EXPECT_EQ(notifier.slept[0], sleeper);
}

// Records when each contact report came and what it said.
class CompartmentTestContacts final : public PhysicsContactReport {
public:
    void onContactPair(const ContactPair& pair, uint32_t events) override {
        // The ball may stand in either slot of the pair, so both are looked at and the order of
        // the two actors does not affect the comparison of the runs.
        seen.push_back({step, events, pair.actors[0] == ball || pair.actors[1] == ball});
    }
    struct Seen {
        int step;
        uint32_t events;
        bool namesTheBall;
        // Needed to compare whole runs as vectors. Actor addresses differ from scene to scene, so
        // only what has the same meaning in both is recorded and compared.
        bool operator==(const Seen& o) const {
            return step == o.step && events == o.events && namesTheBall == o.namesTheBall;
        }
    };
    std::vector<Seen> seen;
    // Written by the test's loop, not by the report, so each entry carries the step during which
    // it arrived.
    int step = 0;
    PhysicsActor* ball = nullptr;
};

// Plays one scenario in the primary core and then in a compartment, and asks for the same events
// in the same steps.
TEST_F(CompartmentTest, AContactInACompartmentIsReportedAsTheSameContactInThePrimarySceneIs) {
    std::vector<std::vector<CompartmentTestContacts::Seen>> runs;
    for (const bool inCompartment : {false, true}) {
        SCOPED_TRACE(inCompartment);
        SdkScene* scene = makeScene();
        ASSERT_NE(scene, nullptr);
        void* compartment = inCompartment ? makeCompartment(scene, kCompartmentTypeActors) : nullptr;
        PhysicsActor* ground = addGround(scene, compartment);
        PhysicsActor* ball = addBall(scene, compartment, Vector3{0.0f, 1.5f, 0.0f}, 0.5f);
        ASSERT_TRUE(ground && ball);
        // Asks for the start and the end of contact only, so the many steps in which the ball
        // merely lies there add no entries.
        scene->setActorPairFlags(ball, ground, kContactEventStarted | kContactEventEnded);
        CompartmentTestContacts contacts;
        contacts.ball = ball;
        scene->setContactReport(&contacts);
        // It lands, lies, is thrown up and leaves the ground.
        for (contacts.step = 0; contacts.step < 90; ++contacts.step) {
            // By now the ball has landed: a fall of 1 takes about 0.45 seconds, 27 steps. Thrown
            // up at 8 it would be back after 16 / 9.81 = 1.63 seconds, about 98 steps, and only 30
            // remain, so no second landing is recorded.
            if (contacts.step == 60) {
                ball->setLinearVelocity(Vector3{0.0f, 8.0f, 0.0f});
            }
            stepScene(scene, kCompartmentTestStep);
        }
        // Taken off before the scene is released and before the local report object goes out of
        // scope, so the scene is never left with its address.
        scene->setContactReport(nullptr);
        runs.push_back(contacts.seen);
        m_root->releaseScene(scene);
    }
    ASSERT_EQ(runs[0].size(), 2u) << "started, then ended";
    EXPECT_EQ(runs[0][0].events, kContactEventStarted);
    EXPECT_EQ(runs[0][1].events, kContactEventEnded);
    EXPECT_TRUE(runs[0][0].namesTheBall);
    // Checked last, after the first run has been shown to hold one start and one end; two empty
    // runs would be equal as well.
    EXPECT_EQ(runs[0], runs[1]);
}

// ---- forwarding ----

TEST_F(CompartmentTest, QueriesAnswerFromTheCompartmentsAfterThePrimaryScene) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SceneCompartment* first = makeCompartment(scene, kCompartmentTypeActors);
    SceneCompartment* second = makeCompartment(scene, kCompartmentTypeActors);
    SceneCompartment* cloth = makeCompartment(scene, kCompartmentTypeCloth);
    ASSERT_TRUE(first && second && cloth);
    // Two balls in the first compartment, one in the second, none in the primary scene core.
    ASSERT_NE(addBall(scene, first, Vector3{0.0f, 0.0f, 0.0f}, 0.5f), nullptr);
    ASSERT_NE(addBall(scene, first, Vector3{2.0f, 0.0f, 0.0f}, 0.5f), nullptr);
    ASSERT_NE(addBall(scene, second, Vector3{4.0f, 0.0f, 0.0f}, 0.5f), nullptr);
    stepScene(scene, kCompartmentTestStep);
    Ray ray;
    ray.origin.set(0.0f, 10.0f, 0.0f);
    ray.direction.set(0.0f, -1.0f, 0.0f);
    // The primary core holds no shapes here, so a hit can only come from a compartment: the ball
    // at x = 0 in the first.
    EXPECT_TRUE(scene->raycastAnyShape(ray, 0xFFFFFFFFu, 0xFFFFFFFFu, 100.0f, nullptr, nullptr));
    ray.origin.set(9.0f, 10.0f, 0.0f);
    // The ball farthest out is centred at x = 4 and reaches 4.5, so a ray at x = 9 misses in every
    // core.
    EXPECT_FALSE(scene->raycastAnyShape(ray, 0xFFFFFFFFu, 0xFFFFFFFFu, 100.0f, nullptr, nullptr));
    // The compartments write after one another while room is left; a full buffer takes no more.
    MinMaxBox everything;
    everything.set(-10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f);
    // The first compartment holds two balls, so it fills a buffer of 1 or 2 alone and the second
    // must then add nothing. With 3 the second writes its one shape behind the first two, not over
    // them.
    for (const uint32_t capacity : {1u, 2u, 3u}) {
        SCOPED_TRACE(capacity);
        // One slot more than the largest capacity, so a write beyond the given room shows up as a
        // pointer where null is expected.
        void* buffer[4] = {nullptr, nullptr, nullptr, nullptr};
        EXPECT_EQ(scene->overlapMinMaxBoxShapes(everything, 0xFFFFFFFFu, capacity, buffer, nullptr,
                                                0xFFFFFFFFu, nullptr, false),
                  capacity);
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(buffer[i] != nullptr, i < capacity) << i;
        }
        const std::set<void*> distinct(buffer, buffer + capacity);
        EXPECT_EQ(distinct.size(), capacity) << "each shape once";
    }
}

// Not every setting travels equally far: gravity and group collision reach all compartments, while
// group pair flags and materials go to actor compartments only.
TEST_F(CompartmentTest, SettingsReachEveryCompartmentAndMaterialsStopAtTheIndexLimit) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SceneCompartment* actors = makeCompartment(scene, kCompartmentTypeActors);
    SceneCompartment* cloth = makeCompartment(scene, kCompartmentTypeCloth);
    ASSERT_TRUE(actors && cloth);
    scene->setGravity(Vector3{1.0f, -2.0f, 3.0f});
    for (SceneCompartment* compartment : {actors, cloth}) {
        const Vector3 gravity = compartment->getLowLevelScene()->getGravity();
        EXPECT_TRUE(bitEqual(gravity, Vector3{1.0f, -2.0f, 3.0f}));
    }
    scene->setGroupCollision(3, 5, false);
    EXPECT_FALSE(actors->getLowLevelScene()->getGroupCollisionFlag(3, 5));
    EXPECT_FALSE(cloth->getLowLevelScene()->getGroupCollisionFlag(3, 5)) << "every compartment";
    scene->setActorGroupPairFlags(7, 9, 0x4);
    EXPECT_EQ(actors->getLowLevelScene()->getGroupPairFlags(7, 9), 0x4u);
    EXPECT_EQ(cloth->getLowLevelScene()->getGroupPairFlags(7, 9), 0u) << "actor compartments only";

    // Materials are made in the actor compartments with the primary's index until that passes 254.
    MaterialDescriptor material;
    // Indices run from 1 to 255, one past the limit of 254. A material is still forwarded while
    // the highest index does not exceed the limit, so the one that takes it from 254 to 255 is the
    // last to get through.
    for (uint32_t index = 1; index <= kCompartmentMaterialIndexLimit + 1; ++index) {
        ASSERT_NE(scene->createMaterial(material), nullptr) << index;
        ASSERT_NE(actors->getLowLevelScene()->getMaterial(static_cast<uint16_t>(index)), nullptr) << index;
    }
    EXPECT_EQ(scene->getExtension().compartments().getHighestMaterialIndex(), 255u);
    const size_t reports = reportCount();
    // The compartments' highest index is 255 now, above the limit, so this material is made in the
    // primary core alone. The caller gets a valid material and a report, not null, and has to heed
    // the report to learn of the gap.
    EXPECT_NE(scene->createMaterial(material), nullptr) << "the scene's own material is made";
    EXPECT_EQ(reportCount(), reports + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    EXPECT_EQ(actors->getLowLevelScene()->getHighestMaterialIndex(), 255u);
    // A compartment made later starts with the primary's materials, index for index.
    SceneCompartment* later = makeCompartment(scene, kCompartmentTypeActors);
    ASSERT_NE(later, nullptr);
    // The limit holds back forwarding to compartments that exist, not the first fill of a new one:
    // this compartment also has the material the older one lacks.
    EXPECT_EQ(later->getLowLevelScene()->getHighestMaterialIndex(),
              scene->getLowLevelScene()->getHighestMaterialIndex());
    // Group settings made before the compartment existed are carried over too, so it does not
    // matter whether a caller sets them before or after making compartments.
    EXPECT_FALSE(later->getLowLevelScene()->getGroupCollisionFlag(3, 5));
    EXPECT_EQ(later->getLowLevelScene()->getGroupPairFlags(7, 9), 0x4u);
}

} // namespace

} // namespace vireo::physicssdk
