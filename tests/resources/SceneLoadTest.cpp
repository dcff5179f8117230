// The scene load operation on the background loader with the resource database: a scene of a few hundred
// objects referring to each other and into a dependency package, read on the worker and handed over on the
// main thread group by group; a synchronous load; a missing scene package; a load of an unknown path.
#include "ResourceTestWorld.h"

#include "core/time/Clock.h"
#include "resources/BackgroundLoader.h"
#include "resources/LoaderServices.h"
#include "resources/PreloadList.h"
#include "resources/SceneLoadOperation.h"
#include "serialize/PendingObjectList.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// Class ids of the scene's objects and the pending-list group each falls in.
constexpr int32_t kSceneLoadTestPlainId = 200;   // group 1
constexpr int32_t kSceneLoadTestBodyId = 54;     // group 2
constexpr int32_t kSceneLoadTestAnimatorId = 95; // group 5
// Must be a multiple of 3, so that the three classes get equally many objects (100 each); the
// check of the awake order divides by that.
constexpr int32_t kSceneLoadTestSceneObjects = 300;

// Class ids in the order in which the objects were awoken, appended by SceneLoadTestThing::awake.
// This and the counters below outlive a test, so SetUp resets them.
std::vector<int32_t> g_sceneLoadTestAwakeClasses;
int g_sceneLoadTestActivations = 0;
bool g_sceneLoadTestActivatedOffMain = false;
size_t g_sceneLoadTestHandedOver = 0;
// Starts at a value that differs from the indices queued below (4, 2 and 0), so an activation that
// never ran cannot pass for one.
int32_t g_sceneLoadTestSceneIndex = -100;

// A record that notes its class when awoken, so that the order of the groups can be seen.
template <int32_t Id> class SceneLoadTestThing : public ResourceTestThing {
public:
    using ResourceTestThing::ResourceTestThing;
    int32_t getClassId() const override { return Id; }
    // The base class runs first and notes the mode per object; the class id then goes into the
    // shared list, which gives the order across objects.
    void awake(int32_t mode) override {
        ResourceTestThing::awake(mode);
        g_sceneLoadTestAwakeClasses.push_back(Id);
    }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(SceneLoadTestThing, label, label, mode);
    }
};

// Neighbouring local ids get different classes: 1 gives 54, 2 gives 200, 3 gives 95. The groups
// are therefore interleaved in the package, and awaking in file order would not pass for awaking
// group by group.
int32_t sceneLoadTestClassOf(int32_t localId) {
    switch (localId % 3) {
    case 0:
        return kSceneLoadTestAnimatorId;
    case 1:
        return kSceneLoadTestBodyId;
    default:
        return kSceneLoadTestPlainId;
    }
}

// Stands in for the shell's scene activation: takes the objects over as the shell does.
void sceneLoadTestActivate(int32_t sceneIndex, const String&, PendingObjectList& pending) {
    ++g_sceneLoadTestActivations;
    g_sceneLoadTestActivatedOffMain = !isMainThread();
    g_sceneLoadTestSceneIndex = sceneIndex;
    // Counted before the hand-over, because the list is empty once its objects have been awoken.
    g_sceneLoadTestHandedOver = pending.size();
    // The whole list is registered before the first awake, so an object of an early group can
    // already refer to one of a later group.
    pending.registerAll();
    getResourceDatabase()->awakePendingList(pending);
}

} // namespace

class SceneLoadTestWorld : public ResourceTestWorld {
protected:
    // Called from the base SetUp before the registration callbacks run, which is the last point
    // for adding records. The packages are written from plain ResourceTestThing objects; these
    // classes read them back because they inherit the same transfer.
    void registerMoreClasses() override {
        registerPreloadListClassCallbacks();
        addClassRecord(kSceneLoadTestPlainId, kObjectClassId, "SceneLoadTestPlain",
                       sizeof(SceneLoadTestThing<kSceneLoadTestPlainId>),
                       &SceneLoadTestThing<kSceneLoadTestPlainId>::create, false);
        addClassRecord(kSceneLoadTestBodyId, kObjectClassId, "SceneLoadTestBody",
                       sizeof(SceneLoadTestThing<kSceneLoadTestBodyId>),
                       &SceneLoadTestThing<kSceneLoadTestBodyId>::create, false);
        addClassRecord(kSceneLoadTestAnimatorId, kObjectClassId, "SceneLoadTestAnimator",
                       sizeof(SceneLoadTestThing<kSceneLoadTestAnimatorId>),
                       &SceneLoadTestThing<kSceneLoadTestAnimatorId>::create, false);
    }

    void SetUp() override {
        // The base comes first: it creates the registry and the resource database and calls
        // registerMoreClasses.
        ResourceTestWorld::SetUp();
        g_sceneLoadTestAwakeClasses.clear();
        g_sceneLoadTestActivations = 0;
        g_sceneLoadTestActivatedOffMain = false;
        g_sceneLoadTestHandedOver = 0;
        g_sceneLoadTestSceneIndex = -100;
        // Resets the services to their defaults before installing, so nothing set by an earlier
        // test remains.
        setBackgroundLoaderServices(BackgroundLoaderServices{});
        installResourceLoaderServices();
        SceneLoadServices scene;
        scene.activateLoadedScene = sceneLoadTestActivate;
        setSceneLoadServices(scene);
    }

    void TearDown() override {
        // The loader is destroyed while its services and the resource database still exist, since
        // it works through both; the base then takes down the database and the registry.
        destroyBackgroundLoader();
        setSceneLoadServices(SceneLoadServices{});
        setBackgroundLoaderServices(BackgroundLoaderServices{});
        ResourceTestWorld::TearDown();
    }

    // shared.pkg: local 1 a preload list naming locals 2 and 3, locals 2 to 5 records.
    std::string writeDependencyPackage() {
        ResourceTestReferenceWriter references;
        // The listed objects do not exist while the list is written. The ids -10 and -12 are
        // placeholders that the writer turns into locals 2 and 3 of file 0, the package itself.
        references.pairs[-10] = FileReference{0, 2};
        references.pairs[-12] = FileReference{0, 3};
        PackageWriter writer;
        PreloadList list(kMemLabelObject, kCreateForLoad);
        list.setName("needs");
        for (int32_t fake : {-10, -12}) {
            ObjectReference reference;
            reference.instanceId = fake;
            list.objectList.pushBack(reference);
        }
        addWithReferences(writer, 1, PreloadList::kClassId, list, references);
        for (int32_t localId = 2; localId <= 5; ++localId) {
            ResourceTestThing thing(kMemLabelObject, kCreateForLoad);
            // Gives counts 1002 to 1005, outside the scene's 1 to 300, so an object of this
            // package cannot be mistaken for one of the scene's.
            thing.fill(1000 + localId);
            writer.addLiveObject(localId, thing);
        }
        const std::string file = path("shared.pkg");
        writeFile(file, writer);
        return file;
    }

    // scene.pkg: records of three groups; each refers to the next (the last to the first), every tenth
    // into shared.pkg's local 3 instead.
    std::string writeScenePackage(const std::string& shared, int32_t count) {
        ResourceTestReferenceWriter references;
        for (int32_t localId = 1; localId <= count; ++localId) {
            // Scene objects use even placeholders, -2 for local 1 and -4 for local 2, which leaves
            // the odd -1 free for the reference into the other package.
            references.pairs[-2 * localId] = FileReference{0, localId};
        }
        // File 1 is the first external package, so this depends on shared.pkg being the first one
        // added to the writer.
        references.pairs[-1] = FileReference{1, 3};
        PackageWriter writer;
        writer.addExternal(shared.c_str());
        for (int32_t localId = 1; localId <= count; ++localId) {
            ResourceTestThing thing(kMemLabelObject, kCreateForLoad);
            thing.fill(localId);
            // Local 7 gets -16, which is written as local 8; local 10 gets -1, which is written as
            // local 3 of shared.pkg. The remainder by count wraps the last id round to local 1,
            // but the tenth rule is applied first, so with 300 or 30 objects the last one refers
            // to shared.pkg.
            thing.other.instanceId = localId % 10 == 0 ? -1 : -2 * (localId % count + 1);
            addWithReferences(writer, localId, sceneLoadTestClassOf(localId), thing, references);
        }
        const std::string file = path("scene.pkg");
        writeFile(file, writer);
        return file;
    }

    // The class id is passed in and not taken from the object, so that one plain record can be
    // stored under any of the scene's classes. A reference without a pair in the map is written as
    // null, so the map must be filled before this call. The id must also fit the entry's 16-bit
    // class field.
    static void addWithReferences(PackageWriter& writer, int32_t localId, int32_t classId, Object& object,
                                  ResourceTestReferenceWriter& references) {
        writer.objects.emplaceBack();
        writer.objects.back().entry.localId = localId;
        writer.objects.back().entry.typeId = classId;
        writer.objects.back().entry.classId = static_cast<int16_t>(classId);
        writer.objects.back().data = resourceTestWriteWithReferences(object, false, references);
    }

    // Runs the loader's frame step until the request is done or 30 seconds pass.
    static bool stepUntilDone(LoadRequest& request) {
        const double end = getRealtimeSeconds() + 30.0;
        while (!request.isDone()) {
            // Gives up with false, so a load that hangs fails the test instead of blocking the
            // whole run.
            if (getRealtimeSeconds() > end) {
                return false;
            }
            // Must run on the main thread, since the hand-over happens inside the frame step. The
            // short sleep leaves the worker time to read between steps.
            getBackgroundLoader()->step();
            sleepSeconds(0.001);
        }
        getBackgroundLoader()->update(false);
        return true;
    }
};

TEST_F(SceneLoadTestWorld, SceneReadOnTheWorkerIsHandedOverGroupByGroupWithItsReferencesResolved) {
    const std::string shared = writeDependencyPackage();
    const std::string scene = writeScenePackage(shared, kSceneLoadTestSceneObjects);

    // Queued as asynchronous, with the shared package given as a dependency to load along with the
    // scene.
    SceneLoadOperation* operation = queueSceneLoad(scene, shared, 4, SceneLoadOperation::kModeReplace, false);
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->needsMainThreadIntegration());
    EXPECT_FALSE(operation->isDone()) << "nothing happens before the loader's first frame";
    ASSERT_TRUE(stepUntilDone(*operation));
    EXPECT_EQ(operation->getProgress(), 1.0f);

    EXPECT_EQ(g_sceneLoadTestActivations, 1);
    EXPECT_FALSE(g_sceneLoadTestActivatedOffMain);
    EXPECT_EQ(g_sceneLoadTestSceneIndex, 4);
    EXPECT_EQ(g_sceneLoadTestHandedOver, static_cast<size_t>(kSceneLoadTestSceneObjects))
        << "only the scene's own objects wait for the hand-over";
    EXPECT_EQ(operation->pendingObjects.size(), 0u);

    // Group 1, then 2, then 5, each whole before the next.
    ASSERT_EQ(g_sceneLoadTestAwakeClasses.size(), static_cast<size_t>(kSceneLoadTestSceneObjects));
    const int32_t groups[] = {kSceneLoadTestPlainId, kSceneLoadTestBodyId, kSceneLoadTestAnimatorId};
    for (size_t i = 0; i < g_sceneLoadTestAwakeClasses.size(); ++i) {
        // Three runs of 100: positions 0 to 99 must be class 200, 100 to 199 class 54 and 200 to
        // 299 class 95. The ids are not in ascending order, so sorting by class id would fail.
        ASSERT_EQ(g_sceneLoadTestAwakeClasses[i], groups[i / (kSceneLoadTestSceneObjects / 3)]) << i;
    }

    // The dependency package's objects (the preload list's first) were registered before the scene's.
    for (int32_t localId = 1; localId <= 5; ++localId) {
        // The preload list names just locals 2 and 3; finding 4 and 5 as well shows that the
        // dependency package is loaded whole.
        EXPECT_NE(live(database->instanceIdFor(shared, localId)), nullptr) << localId;
    }
    auto* needed = static_cast<ResourceTestThing*>(live(database->instanceIdFor(shared, 3)));
    ASSERT_NE(needed, nullptr);
    EXPECT_TRUE(needed->isPersistent());

    // The count includes derived classes, but the three are siblings below the object class, so
    // nothing is counted twice.
    EXPECT_EQ(mappedCount(kSceneLoadTestPlainId) + mappedCount(kSceneLoadTestBodyId) +
                  mappedCount(kSceneLoadTestAnimatorId),
              kSceneLoadTestSceneObjects);
    DynamicArray<int32_t> sceneIds;
    // The three calls gather into one array. If one replaced the earlier ids instead of adding to
    // them, the final count of seen objects would fall short.
    findInstanceIdsOfClass(kSceneLoadTestPlainId, &sceneIds, false);
    findInstanceIdsOfClass(kSceneLoadTestBodyId, &sceneIds, false);
    findInstanceIdsOfClass(kSceneLoadTestAnimatorId, &sceneIds, false);
    std::vector<bool> seen(kSceneLoadTestSceneObjects + 1, false);
    for (int32_t id : sceneIds) {
        auto* thing = static_cast<ResourceTestThing*>(live(id));
        ASSERT_NE(thing, nullptr);
        EXPECT_FALSE(thing->isPersistent()) << "scene objects come from a reserved range";
        // Exactly one entry: each object was awoken once, and in the mode for objects read on the
        // worker.
        EXPECT_EQ(thing->awakeModes, std::vector<int32_t>{kAwakeLoadedOnWorker});
        EXPECT_FALSE(thing->preparedOnMainThread);
        // fill stored the local id in count, so the object can be identified without asking the
        // database. The range checks that follow keep the index into seen within bounds.
        const int32_t localId = thing->count;
        ASSERT_GE(localId, 1);
        ASSERT_LE(localId, kSceneLoadTestSceneObjects);
        seen[localId] = true;
        auto* target = static_cast<ResourceTestThing*>(thing->other.resolve());
        ASSERT_NE(target, nullptr) << localId;
        // Local 20 must reach the very object found through the database, not a second copy of it;
        // local 7 must reach the record with count 8.
        if (localId % 10 == 0) {
            EXPECT_EQ(target, needed) << localId;
        } else {
            EXPECT_EQ(target->count, localId % kSceneLoadTestSceneObjects + 1) << localId;
        }
    }
    // Index 0 is unused because local ids start at 1. An object that was missing or came twice
    // would leave a gap here, even with the total right.
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), kSceneLoadTestSceneObjects);
    EXPECT_EQ(errorCount(), 0u);
    operation->release();
}

TEST_F(SceneLoadTestWorld, SynchronousLoadIsFinishedWhenTheFrameStepReturns) {
    const std::string shared = writeDependencyPackage();
    const std::string scene = writeScenePackage(shared, 30);
    // The empty second path means that no dependency package is loaded up front; the scene still
    // refers into shared.pkg.
    SceneLoadOperation* operation = queueSceneLoad(scene, "", 2, SceneLoadOperation::kModeReplace, true);
    EXPECT_TRUE(operation->mustCompleteSynchronously());
    // One step does the read and the hand-over together, so no polling is needed and the loader is
    // idle afterwards.
    getBackgroundLoader()->step();
    EXPECT_TRUE(operation->isDone());
    EXPECT_EQ(operation->getProgress(), 1.0f);
    EXPECT_EQ(g_sceneLoadTestActivations, 1);
    EXPECT_EQ(g_sceneLoadTestHandedOver, 30u);
    EXPECT_FALSE(getBackgroundLoader()->isBusy());
    // Without a dependency path the other package's objects are only loaded as references reach them.
    EXPECT_EQ(live(database->instanceIdFor(shared, 2)), nullptr);
    EXPECT_EQ(errorCount(), 0u);
    operation->release();
}

TEST_F(SceneLoadTestWorld, MissingScenePackageIsReportedAndTheLoadStillCompletesWithoutObjects) {
    SceneLoadOperation* operation =
        queueSceneLoad(path("missing.pkg"), path("absent.pkg"), 0, SceneLoadOperation::kModeReplace, true);
    getBackgroundLoader()->step();
    EXPECT_TRUE(operation->isDone());
    EXPECT_EQ(operation->getProgress(), 1.0f);
    // Activation still runs, with an empty list, so an activation callback must cope with having
    // no objects to take over.
    EXPECT_EQ(g_sceneLoadTestActivations, 1);
    EXPECT_EQ(g_sceneLoadTestHandedOver, 0u);
    // The report reaches the test through the hook that the base SetUp installs, which collects
    // error texts.
    EXPECT_TRUE(hasErrorContaining("cannot be opened"));
    EXPECT_TRUE(g_sceneLoadTestAwakeClasses.empty());
    operation->release();
}

TEST_F(SceneLoadTestWorld, LoadOfAPathNobodyKnowsIsCompletedAtOnceAndQueuesNothing) {
    SceneLoadOperation* operation = queueLoadOfPath("no/such/path");
    // The caller gets a finished operation and not null, so it can poll and release it like any
    // other.
    ASSERT_NE(operation, nullptr);
    EXPECT_TRUE(operation->isDone());
    EXPECT_EQ(operation->getProgress(), 1.0f);
    EXPECT_EQ(getBackgroundLoader()->queuedCount(), 0u);
    // The loader never took the operation into its queue, so the caller's reference is the only
    // one and the release below gives up the last.
    EXPECT_EQ(operation->getReferenceCount(), 1);
    operation->release();
}

} // namespace vireo
