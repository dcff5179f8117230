// Covers what a factory-made scene core owns and answers beyond its registries: the pair manager (also the
// broad-phase client's), the swept pair lists and the world actor made at construction, the low-level
// listener only when the descriptor asks for it (its callback keeps every event in blocks of 64), all
// freed with the scene, as are actors released since the last step; the query records as a table (a null
// target or a mode of 2 refused, listed records released once and destroyed with the scene); the island
// actors of jointed bodies and of a lone body; the active transforms of the awake bodies; the scene mode and
// the swept-shape warnings as a table; the ten joint creation slots with their memory tags, registration and
// joints to the world actor, and a slot past the ten refused; a released shape leaving the trigger buffers
// and the managed objects; and a thousand scenes with bodies, shapes, joints, materials and query records
// leaving no block behind.

#include "GeometryTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/objects/SceneCoreFactory.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/JointKinds.h"
#include "physics-sdk/scenecore/LowLevelListener.h"
#include "physics-sdk/scenecore/ManagedObjectTable.h"
#include "physics-sdk/scenecore/QueryRecord.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SweptPairs.h"

#include <algorithm>
#include <set>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// Fixture for tests that build scenes through the factory and never run a step. Joints and shapes
// made with join() and shape() are noted in the fixture's lists, so TearDown can free them ahead
// of the scene. A test that frees them itself must also take them off the lists, or they would be
// released twice.
class SceneCoreConstructionTest : public FactorySceneTest {
protected:
    // The slots build the scene core's own least joint kind here, whatever the SDK's start-up installed.
    void SetUp() override {
        FactorySceneTest::SetUp();
        // The constructor is a setting outside the fixture, so the value found is kept and
        // TearDown puts it back. Otherwise tests that run later in the same process would create
        // their joints with the null setting.
        installedJointKinds = getJointKindConstructor();
        setJointKindConstructor(nullptr);
    }
    // The order matters: joints go first, then shapes, then the scene. releaseMadeShape() reads
    // the shape's scene and its world actor, so the scene must still exist while the shapes are
    // being freed.
    void TearDown() override {
        for (JointKind* joint : joints) {
            joint->release();
        }
        joints.clear();
        setJointKindConstructor(installedJointKinds);
        for (ShapeCore* shape : madeShapes) {
            releaseMadeShape(shape);
        }
        madeShapes.clear();
        // When a test has already released its scene it has set factoryScene to null, and this
        // call then receives null.
        SceneCore::release(factoryScene);
        factoryScene = nullptr;
        FactorySceneTest::TearDown();
    }
    // Makes the scene and keeps it for TearDown. The pointer is overwritten by the next call, so a
    // test must release one scene before it makes another. The result can be null, which is why
    // callers assert on it first.
    SceneCore* make(const SceneCoreDescriptor& descriptor = SceneCoreDescriptor{}) {
        factoryScene = createSceneCoreObject(descriptor, 0);
        return factoryScene;
    }
    JointKindConstructor installedJointKinds = nullptr;
    RigidBodyCore* body(SceneCore* owner) { return owner->createBody(awakeDescriptor()); }
    // Joins a and b through the given creation slot; a null b joins a to the world actor. A
    // refused slot gives null, and nothing is then added to the list.
    JointKind* join(SceneCore* owner, uint32_t slot, RigidBodyCore* a, RigidBodyCore* b) {
        JointCoreDescriptor descriptor;
        descriptor.bodies[0] = a;
        descriptor.bodies[1] = b;
        auto* joint = static_cast<JointKind*>(owner->createJoint(slot, descriptor, nullptr));
        if (joint != nullptr) {
            joints.push_back(joint);
        }
        return joint;
    }
    // A static sphere with an owner of its own, or a box on the body.
    ShapeCore* shape(SceneCore* owner, RigidBodyCore* on, uint32_t flags = 0,
                     SkeletonMesh* skeleton = nullptr) {
        // The body argument decides everything here: with a body the shape is a box of half
        // extents 0.5 on it, without one it is a sphere of radius 1 on a static owner.
        ShapeCreationRecord record;
        record.kind = on != nullptr ? kShapeBox : kShapeSphere;
        record.body = on;
        record.radius = 1.0f;
        record.halfExtents.set(0.5f, 0.5f, 0.5f);
        record.shapeFlags = flags;
        record.sweptSkeleton = skeleton;
        auto* made = static_cast<ShapeCore*>(owner->createShape(record));
        if (made != nullptr) {
            madeShapes.push_back(made);
        }
        return made;
    }
    // The shape's release (it unregisters and releases itself), its owner letting go of it, then the shape
    // and the static owner made with it freed.
    static void releaseMadeShape(ShapeCore* made) {
        // Scene and owner are read up front because both are still needed after the shape's memory
        // has been freed.
        SceneCore* owner = made->scene;
        ActorCore* actor = made->getOwner();
        made->release();
        // A body is told through its own hook that the shape has gone; an actor that is no body
        // just detaches it. Either must happen before the destructor runs, while the shape pointer
        // is still valid.
        if (RigidBodyCore* carrier = actor->getBody()) {
            carrier->onShapeRemoved(made);
        } else {
            actor->detachShape(made);
        }
        made->~ShapeCore();
        physicsFree(made);
        // The static owner was made along with the shape, so it is freed here too. The world actor
        // is also static but belongs to the scene, and a body stays with the scene as well; both
        // are left alone.
        if (actor->isStatic() && actor != owner->worldActor) {
            actor->~ActorCore();
            physicsFree(actor);
        }
    }
    // Searches the requests recorded since the last clearRequests(), so clear them just before the
    // action under test or older requests with the same tag will match.
    bool requested(int32_t tag) const {
        const auto all = allocator.requests();
        return std::any_of(all.begin(), all.end(), [tag](const auto& r) { return r.tag == tag; });
    }

    // The scene TearDown releases; null before make() and after a test has released the scene
    // itself.
    SceneCore* factoryScene = nullptr;
    std::vector<JointKind*> joints;
    std::vector<ShapeCore*> madeShapes;
};

// ---- owned objects ----

TEST_F(SceneCoreConstructionTest, TheFactorySceneOwnsItsPairManagerSweptListsAndWorldActorAndFreesThem) {
    // Taken before the scene exists, so the comparison at the end covers every block the scene
    // allocates in between.
    const size_t before = allocator.liveBlocks();
    allocator.clearRequests();
    SceneCore* scene = make();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->stepPairManager, nullptr);
    EXPECT_EQ(scene->stepPairManager->scene, scene);
    EXPECT_EQ(scene->broadPhaseClient.pairManager, scene->stepPairManager);
    EXPECT_NE(scene->sweptPairLists, nullptr);
    ASSERT_NE(scene->worldActor, nullptr);
    EXPECT_TRUE(scene->worldActor->isStatic());
    EXPECT_EQ(scene->worldActor->scene, scene);
    // The default descriptor does not set the listener flag, so neither the listener nor its
    // callback may be there.
    EXPECT_EQ(scene->lowLevelListener, nullptr);
    EXPECT_EQ(scene->firstContextEventCallback, nullptr);
    for (int32_t tag : {116, 102, 137}) {
        EXPECT_TRUE(requested(tag)) << tag;
    }
    SceneCore::release(scene);
    // Cleared so that TearDown does not release the same scene a second time.
    factoryScene = nullptr;
    EXPECT_EQ(allocator.liveBlocks(), before);
}

TEST_F(SceneCoreConstructionTest, TheListenerComesWithDescriptorFlagThreeAndKeepsEveryEventInBlocksOf64) {
    const size_t before = allocator.liveBlocks();
    SceneCoreDescriptor descriptor;
    descriptor.descriptorFlags = kSceneDescriptorListener;
    // An arbitrary non-zero value, which shows that the listener takes over the descriptor's word.
    descriptor.descriptorValueD = 77;
    SceneCore* scene = make(descriptor);
    ASSERT_NE(scene, nullptr);
    LowLevelListener* listener = scene->lowLevelListener;
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(requested(122));
    EXPECT_EQ(listener->descriptorValueD, 77u);
    EXPECT_EQ(listener->scene, scene);
    ASSERT_NE(scene->firstContextEventCallback, nullptr);
    // The callback is a plain function with a user pointer; the listener has to be that pointer
    // for events to reach it.
    EXPECT_EQ(scene->firstContextEventUser, listener);

    // 130 full events, then one short and one long: what the listener keeps is the first five words,
    // missing ones zero.
    std::vector<std::vector<uint32_t>> sent;
    // 130 events overrun two blocks: 64 + 64 = 128, so events 128 and 129 already lie in a third.
    // Consecutive words differ, so an event stored at a wrong place or with shifted words would
    // show.
    for (uint32_t i = 0; i < 130; ++i) {
        sent.push_back({i, i + 1, i + 2, i + 3, i + 4});
    }
    // Two words only, so the entry must read back as 900, 901, 0, 0, 0.
    sent.push_back({900, 901});
    // Seven words, of which 800 to 804 are kept; 805 and 806 are dropped and must not spill into a
    // following entry.
    sent.push_back({800, 801, 802, 803, 804, 805, 806});
    for (const auto& words : sent) {
        scene->firstContextEventCallback(scene->firstContextEventUser, words.data(),
                                         static_cast<uint32_t>(words.size()));
    }
    ASSERT_EQ(listener->getEntryCount(), sent.size());
    // The block count is rounded up: 132 events give (132 + 63) / 64 = 3 blocks.
    EXPECT_EQ(listener->blocks.size(), (sent.size() + 63) / 64);
    for (uint32_t i = 0; i < sent.size(); ++i) {
        for (uint32_t w = 0; w < kLowLevelEventWords; ++w) {
            const uint32_t expected = w < sent[i].size() ? sent[i][w] : 0u;
            EXPECT_EQ(listener->entryAt(i).words[w], expected) << i << " " << w;
        }
    }
    SceneCore::release(scene);
    factoryScene = nullptr;
    EXPECT_EQ(allocator.liveBlocks(), before);
}

TEST_F(SceneCoreConstructionTest, ActorsReleasedSinceTheLastStepAreFreedWithTheScene) {
    const size_t before = allocator.liveBlocks();
    SceneCore* scene = make();
    ASSERT_NE(scene, nullptr);
    RigidBodyCore* moving = body(scene);
    ShapeCore* still = shape(scene, nullptr);
    ASSERT_NE(still, nullptr);
    ASSERT_NE(shape(scene, moving), nullptr);
    // The static shape goes the shape code's way; its owner and the body are released, not freed.
    madeShapes.erase(std::find(madeShapes.begin(), madeShapes.end(), still));
    // The steps of releaseMadeShape() are written out here because that helper would free the
    // static owner at once, while this test needs the owner released and still waiting in the
    // scene.
    ActorCore* owner = still->getOwner();
    still->release();
    owner->detachShape(still);
    still->~ShapeCore();
    physicsFree(still);
    // Release only moves the owner to releasedActors, as the next check shows; its memory remains
    // until the scene goes.
    owner->release();
    ASSERT_EQ(scene->releasedActors.size(), 1u);
    // The body's shape has to go before the body is released. The helper does not free the body,
    // since it is not static.
    for (ShapeCore* made : madeShapes) {
        releaseMadeShape(made);
    }
    madeShapes.clear();
    static_cast<ActorCore*>(moving)->release();
    ASSERT_EQ(scene->releasedActors.size(), 2u);
    SceneCore::release(scene);
    factoryScene = nullptr;
    // Holds only if the scene freed both waiting actors, because the test itself freed neither.
    EXPECT_EQ(allocator.liveBlocks(), before);
}

// ---- query records ----

TEST_F(SceneCoreConstructionTest, QueryRecordsNeedATargetAndAModeBelowTwoAndAreReleasedOnce) {
    SceneCore* scene = make();
    ASSERT_NE(scene, nullptr);
    // Only the address is used, as a target that is not null.
    int target = 0;
    struct Case {
        void* target;
        uint32_t mode;
        bool made;
    };
    // Mode 2 is the first value refused and 7 lies well past it. A null target is tried with both
    // valid modes, so those refusals can only come from the target.
    const Case cases[] = {{nullptr, 0, false}, {&target, 2, false}, {&target, 7, false},
                          {&target, 0, true},  {&target, 1, true},  {nullptr, 1, false}};
    std::vector<QueryRecord*> made;
    for (const Case& c : cases) {
        QueryRecordDescriptor descriptor;
        descriptor.target = c.target;
        descriptor.mode = c.mode;
        QueryRecord* record = scene->createQueryRecord(descriptor);
        EXPECT_EQ(record != nullptr, c.made) << c.mode;
        if (record != nullptr) {
            EXPECT_EQ(record->scene, scene);
            EXPECT_EQ(record->target, c.target);
            EXPECT_EQ(record->mode, c.mode);
            made.push_back(record);
        }
    }
    // Two of the six cases are accepted, and refused ones must leave nothing in the queue.
    ASSERT_EQ(scene->releaseQueue.size(), 2u);
    const size_t blocks = allocator.liveBlocks();
    EXPECT_TRUE(scene->releaseQueryRecord(made[0]));
    EXPECT_EQ(allocator.liveBlocks(), blocks - 1);
    // The record is freed by now, so this passes a stale address. The answer must be false, and
    // the record still listed must stay in the queue.
    EXPECT_FALSE(scene->releaseQueryRecord(made[0]));
    EXPECT_EQ(scene->releaseQueue.size(), 1u);
    // The record still listed goes with the scene (the leak check of the next test and of the thousand
    // scenes shows it).
}

TEST_F(SceneCoreConstructionTest, ASceneDestroysTheQueryRecordsItStillLists) {
    const size_t before = allocator.liveBlocks();
    SceneCore* scene = make();
    ASSERT_NE(scene, nullptr);
    int target = 0;
    // Both valid modes are used and none of the three records is released by the test, so the
    // final block count depends on the scene destroying them.
    for (uint32_t mode : {0u, 1u, 0u}) {
        ASSERT_NE(scene->createQueryRecord(QueryRecordDescriptor{&target, mode}), nullptr);
    }
    SceneCore::release(scene);
    factoryScene = nullptr;
    EXPECT_EQ(allocator.liveBlocks(), before);
}

// ---- islands and active transforms ----

TEST_F(SceneCoreConstructionTest, IslandActorsAreTheJointedBodiesAndALoneBodyAnswersItselfOnce) {
    SceneCore* scene = make();
    ASSERT_NE(scene, nullptr);
    RigidBodyCore* a = body(scene);
    RigidBodyCore* b = body(scene);
    RigidBodyCore* c = body(scene);
    RigidBodyCore* alone = body(scene);
    ASSERT_NE(alone, nullptr);
    JointKind* ab = join(scene, 0, a, b);
    JointKind* bc = join(scene, 3, b, c);
    ASSERT_NE(bc, nullptr);
    // The step's pre-step announces new joints to their bodies.
    a->addEdge(ab);
    // No step runs in this test, so the edges are added by hand. They form the chain a - b - c.
    b->addEdge(bc);

    // Every member must answer the whole island of 3, including c, on which addEdge was not
    // called, and a, which shares no joint with c.
    for (RigidBodyCore* member : {a, b, c}) {
        EXPECT_EQ(scene->getIslandActorCount(member), 3u);
    }
    EXPECT_EQ(scene->getIslandActorCount(alone), 1u);

    // Two at a time from c: two, then the last one, then nothing; together the three bodies.
    ActorCore* out[2] = {nullptr, nullptr};
    // A set is used since the order of the actors is not part of the check. The calls return 2 + 1
    // actors, so finding three different ones also proves that none came twice.
    std::set<ActorCore*> seen;
    // The iterator counts the actors already handed out and is moved on by the call: 0, then 2,
    // then 3. The caller must start a new walk from zero.
    uint32_t iterator = 0;
    ASSERT_EQ(scene->getIslandActors(c, out, 2, iterator), 2u);
    EXPECT_EQ(iterator, 2u);
    seen.insert(out, out + 2);
    ASSERT_EQ(scene->getIslandActors(c, out, 2, iterator), 1u);
    EXPECT_EQ(iterator, 3u);
    // The second call wrote one actor, so out[1] still holds an entry from the first call and is
    // not read.
    seen.insert(out[0]);
    EXPECT_EQ(scene->getIslandActors(c, out, 2, iterator), 0u);
    EXPECT_EQ(seen, (std::set<ActorCore*>{a, b, c}));

    iterator = 0;
    // With room for no actors the iterator must stay at 0; otherwise the lone body would be
    // skipped by the next call.
    EXPECT_EQ(scene->getIslandActors(alone, out, 0, iterator), 0u);
    EXPECT_EQ(iterator, 0u);
    ASSERT_EQ(scene->getIslandActors(alone, out, 2, iterator), 1u);
    EXPECT_EQ(out[0], static_cast<ActorCore*>(alone));
    EXPECT_EQ(iterator, 1u);
    EXPECT_EQ(scene->getIslandActors(alone, out, 2, iterator), 0u);
}

TEST_F(SceneCoreConstructionTest, ActiveTransformsAreTheAwakeBodiesWithTheirPoses) {
    SceneCore* scene = make();
    ASSERT_NE(scene, nullptr);
    // Starts at 7 so that the check below proves the call wrote zero rather than leaving the count
    // alone.
    uint32_t count = 7;
    EXPECT_EQ(scene->getActiveTransforms(count), nullptr);
    EXPECT_EQ(count, 0u);

    BodyCoreDescriptor turned = awakeDescriptor();
    // Moved and turned away from the identity, so a pose with its translation lost or its matrix
    // transposed would fail the comparison.
    turned.globalPosition.set(1.0f, 2.0f, 3.0f);
    turned.globalOrientation = axisAngle(1.0, 2.0, 0.5, 0.7);
    RigidBodyCore* moving = scene->createBody(turned);
    RigidBodyCore* sleeping = body(scene);
    ASSERT_NE(sleeping, nullptr);
    // A wake counter below zero puts the body to sleep, which keeps it out of the first list.
    sleeping->setWakeCounter(-1.0f);
    ASSERT_NE(shape(scene, nullptr), nullptr); // a static actor is never active
    moving->creationValue = 41;

    // Called by hand, as no step runs here to fill the records.
    scene->buildActiveTransforms();
    const ActiveTransform* records = scene->getActiveTransforms(count);
    ASSERT_EQ(count, 1u);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records[0].actor, static_cast<ActorCore*>(moving));
    EXPECT_EQ(records[0].userWord, 41u);
    // The expected matrix is worked out in double precision from the body's own pose, hence a
    // tolerance instead of equality.
    const PoseD pose = toPoseD(moving->pose);
    expectMatrixNear(records[0].pose, MatrixPoseD{matrixOfD(pose.q), pose.p}, 1e-6);

    // A rebuild starts over: the woken body joins, nothing is listed twice.
    sleeping->setWakeCounter(0.4f);
    scene->buildActiveTransforms();
    records = scene->getActiveTransforms(count);
    // Had the rebuild appended to the old record, the count would be 1 + 2 = 3.
    ASSERT_EQ(count, 2u);
    EXPECT_NE(records[0].actor, records[1].actor);
}

// ---- scene mode and swept-shape warnings ----

struct ModeCase {
    const char* name;
    uint32_t lowLevelVariant;
    bool skeleton;
    uint32_t shapeFlags;
    uint32_t mode;
    // How many warnings creating the shape must add.
    size_t warnings;
};

class SceneModeTest : public SceneCoreConstructionTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(SceneModeTest, TheModeFollowsTheVariantAndSweptShapesAreWarnedAbout) {
    const ModeCase& c = GetParam();
    SceneCoreDescriptor descriptor;
    descriptor.lowLevelVariant = c.lowLevelVariant;
    SceneCore* scene = make(descriptor);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getMode(), c.mode);
    EXPECT_EQ(scene->getKind(), 0u);
    // Gives the shape a skeleton pointer that is not null. It points at an int, so nothing on the
    // creation path may read a mesh through it.
    int skeleton = 0;
    // Counted after the scene is made, so a warning from construction would not be charged to the
    // shape.
    const size_t before = reportsWithCode(kPhysicsErrorWarning);
    ShapeCore* made = shape(scene, nullptr, c.shapeFlags,
                            c.skeleton ? reinterpret_cast<SkeletonMesh*>(&skeleton) : nullptr);
    ASSERT_NE(made, nullptr); // warned about, still made
    EXPECT_EQ(reportsWithCode(kPhysicsErrorWarning) - before, c.warnings);
}

// The two causes add up: a swept shape in hardware mode gives one warning and a swept trigger in
// either mode gives one, so the swept trigger in hardware mode gives 1 + 1 = 2. Without a skeleton
// there is none, whatever the flags.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneModeTest,
    testing::Values(ModeCase{"SoftwarePlainShape", 0, false, 0, kSceneModeSoftware, 0},
                    ModeCase{"SoftwareSweptShape", 0, true, 0, kSceneModeSoftware, 0},
                    ModeCase{"SoftwareSweptTrigger", 0, true, kShapeFlagTriggerEnter, kSceneModeSoftware, 1},
                    ModeCase{"SoftwarePlainTrigger", 0, false, kShapeFlagTriggerStay, kSceneModeSoftware, 0},
                    ModeCase{"HardwarePlainShape", 1, false, 0, kSceneModeHardware, 0},
                    ModeCase{"HardwareSweptShape", 1, true, 0, kSceneModeHardware, 1},
                    ModeCase{"HardwareSweptTrigger", 1, true, kShapeFlagTriggerLeave, kSceneModeHardware, 2}),
    [](const testing::TestParamInfo<ModeCase>& info) { return info.param.name; });

// ---- joint creation ----

TEST_F(SceneCoreConstructionTest, EachJointSlotAllocatesWithItsTagAndRegistersTheJoint) {
    SceneCore* scene = make();
    ASSERT_NE(scene, nullptr);
    RigidBodyCore* a = body(scene);
    RigidBodyCore* b = body(scene);
    ASSERT_NE(b, nullptr);
    // Indexed by slot and not in rising order: slot 1 expects 87 while slot 5 expects 86. Keep the
    // order when editing.
    const int32_t expectedTags[10] = {85, 87, 89, 90, 93, 86, 88, 91, 92, 94};
    for (uint32_t slot = 0; slot < 10; ++slot) {
        // Cleared in each round so that requests[0] is the first block this joint asked for.
        allocator.clearRequests();
        const uint32_t countBefore = scene->getJointCount();
        // Even slots join the two bodies, odd ones join a body to the world.
        JointKind* joint = join(scene, slot, a, slot % 2 == 0 ? b : nullptr);
        ASSERT_NE(joint, nullptr) << slot;
        const auto requests = allocator.requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].tag, expectedTags[slot]) << slot;
        EXPECT_EQ(joint->getSlot(), slot);
        EXPECT_EQ(scene->getJointCount(), countBefore + 1);
        // New joints go to the head of the scene's joint list but to the end of newJoints, so the
        // two are checked at opposite ends.
        EXPECT_EQ(scene->jointListHead, joint);
        EXPECT_EQ(scene->newJoints.at(scene->newJoints.size() - 1), joint);
        EXPECT_EQ(joint->scene, scene);
        EXPECT_NE(joint->state & kJointStateRegistered, 0u);
        ASSERT_NE(joint->interaction, nullptr) << slot;
        EXPECT_EQ(joint->interaction->actors[0], static_cast<ActorCore*>(a));
        // The null second body of the odd slots must have been replaced by the scene's world
        // actor.
        EXPECT_EQ(joint->interaction->actors[1],
                  slot % 2 == 0 ? static_cast<ActorCore*>(b) : scene->worldActor);
    }
    // Released joints leave the scene's lists.
    for (JointKind* joint : joints) {
        joint->release();
    }
    joints.clear();
    EXPECT_EQ(scene->getJointCount(), 0u);
    EXPECT_EQ(scene->jointListHead, nullptr);
    // No step has taken the joints out of newJoints, so all ten were still there and their release
    // must remove them.
    EXPECT_EQ(scene->newJoints.size(), 0u);
    // The five odd slots each tied a body to the world actor; none of those pairs may remain on
    // it.
    EXPECT_EQ(scene->worldActor->pairs.size(), 0u);

    const size_t blocks = allocator.liveBlocks();
    allocator.clearRequests();
    // Slot 10 is the first past the table. It must be refused before any memory is asked for,
    // which is why requests, live blocks and joint count are all checked.
    EXPECT_EQ(join(scene, 10, a, b), nullptr);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 1u);
    EXPECT_TRUE(allocator.requests().empty());
    EXPECT_EQ(allocator.liveBlocks(), blocks);
    EXPECT_EQ(scene->getJointCount(), 0u);
}

// ---- released shapes ----

class RecordingManagedObject final : public ManagedObject {
public:
    using ManagedObject::ManagedObject;
    // The two shape-removal hooks below record their calls; the other overrides return fixed
    // answers or do nothing.
    uint32_t getIterationCount() const override { return 1; }
    bool isIdle() const override { return false; }
    uint32_t getStateFlags() const override { return 0; }
    // Keeps the address alone; the shape is freed soon after, so the recorded pointers may be
    // compared but not followed.
    void onShapeRemoved(ShapeCore* shape) override { removed.push_back(shape); }
    void onShapeRemovedLate(ShapeCore* shape) override { removedLate.push_back(shape); }
    bool initialise(const ManagedObjectDescriptor&) override { return true; }
    bool visualise(void*) override { return false; }
    void onRelease(uint32_t) override {}
    void prepare() override {}
    void integrate(float) override {}
    void setupConstraints() override {}
    void solve(float) override {}
    void finish(float) override {}
    void fetchResults() override {}
    void afterBroadPhase() override {}
    void runPendingHook() override {}
    void onLinkedShapeRemoved(ShapeCore*) override {}

    std::vector<ShapeCore*> removed;
    std::vector<ShapeCore*> removedLate;
};

TEST_F(SceneCoreConstructionTest, AReleasedShapeLeavesTheTriggerBuffersAndTheManagedObjectsAreTold) {
    SceneCore* scene = make();
    ASSERT_NE(scene, nullptr);
    ManagedObjectDescriptor descriptor;
    // The object is built by placement new in memory handed to construct, so this must be the size
    // of the derived class or its vectors would lie past the end.
    descriptor.objectSize = sizeof(RecordingManagedObject);
    descriptor.construct = [](void* memory, ManagedObjectTable* table, uint32_t id,
                              const ManagedObjectDescriptor&) -> ManagedObject* {
        return new (memory) RecordingManagedObject(table, id);
    };
    // The downcast is valid because the construct function above makes exactly this type.
    auto* object = static_cast<RecordingManagedObject*>(scene->registerManagedObject(descriptor));
    ASSERT_NE(object, nullptr);
    ShapeCore* going = shape(scene, nullptr, kShapeFlagTriggerEnter);
    ShapeCore* staying = shape(scene, body(scene));
    ASSERT_NE(staying, nullptr);
    TriggerPairBuffers& buffers = scene->stepPairManager->triggerBuffers;
    // The records are put in by hand, since no step runs to find overlaps. One names the shape
    // about to go; the other does not and must survive.
    buffers.append(TriggerRecord{going, staying, 0, 0});
    buffers.append(TriggerRecord{staying, staying, 0, 0});

    // Taken off the list first, or TearDown would release the freed shape again.
    madeShapes.erase(std::find(madeShapes.begin(), madeShapes.end(), going));
    releaseMadeShape(going);
    ASSERT_EQ(buffers.current->size(), 1u);
    EXPECT_EQ((*buffers.current)[0].trigger, staying);
    // Exactly one call is expected in each of the two hooks, and the comparison uses the freed
    // shape's address only.
    EXPECT_EQ(object->removed, std::vector<ShapeCore*>{going});
    EXPECT_EQ(object->removedLate, std::vector<ShapeCore*>{going});
    scene->unregisterManagedObject(object);
}

// ---- lifecycle ----

TEST_F(SceneCoreConstructionTest, AThousandScenesWithBodiesShapesJointsMaterialsAndRecordsLeaveNoBlock) {
    const size_t before = allocator.liveBlocks();
    int target = 0;
    for (uint32_t round = 0; round < 1000; ++round) {
        SceneCoreDescriptor descriptor;
        // Odd rounds make a scene with a listener and even rounds one without, so both kinds of
        // scene are freed many times.
        descriptor.descriptorFlags = (round & 1) != 0 ? kSceneDescriptorListener : 0;
        SceneCore* scene = make(descriptor);
        ASSERT_NE(scene, nullptr);
        RigidBodyCore* a = body(scene);
        RigidBodyCore* b = body(scene);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(shape(scene, nullptr), nullptr);
        ASSERT_NE(shape(scene, a), nullptr);
        // The two joints use slots five apart: round 7 takes 7 and then 2. Over ten rounds every
        // slot is used once between two bodies and once to the world.
        ASSERT_NE(join(scene, round % 10, a, b), nullptr);
        ASSERT_NE(join(scene, (round + 5) % 10, b, nullptr), nullptr);
        uint16_t index = 0;
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(scene->createMaterial(MaterialCoreDescriptor{}, index), nullptr);
        }
        // One material is released by hand and the others are left for the scene, so both ways of
        // freeing are exercised.
        scene->releaseMaterial(scene->getMaterial(2));
        ASSERT_NE(scene->createQueryRecord(QueryRecordDescriptor{&target, round & 1}), nullptr);
        if (scene->lowLevelListener != nullptr) {
            const uint32_t words[5] = {round, 1, 2, 3, 4};
            scene->firstContextEventCallback(scene->firstContextEventUser, words, 5);
        }
        // The scene interface lets go of the joints and shapes before the scene.
        for (JointKind* joint : joints) {
            joint->release();
        }
        joints.clear();
        for (ShapeCore* made : madeShapes) {
            releaseMadeShape(made);
        }
        madeShapes.clear();
        SceneCore::release(scene);
        factoryScene = nullptr;
    }
    // Compared once after all rounds, so a single block left behind per scene would show as a
    // difference of 1000.
    EXPECT_EQ(allocator.liveBlocks(), before);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
