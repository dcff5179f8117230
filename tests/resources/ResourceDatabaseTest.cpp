// The resource database: package indices and instance ids, opening packages lazily and on request, loading
// stored objects on the main thread and for a worker, integration, reserved id ranges, references between
// packages, forgetting and reloading objects, entities with their components from live objects, transforms
// whose stored parents loop, and an object whose read raises an exception.
#include "ResourceTestWorld.h"

#include "core/threads/Thread.h"
#include "resources/PackageReader.h"
#include "serialize/PagedSources.h"
#include "serialize/PendingObjectList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vireo {

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ResourceTestComponent, "ResourceTestComponent");

// Each record pairs a class id with its base, name, size and factory. The tests read
// kResourceTestThingId and the other ids back through the database, so a package entry whose class
// id has no record here counts as an unknown class, which is what the entries with class id 199
// rely on.
void resourceTestRegisterClasses() {
    addClassRecord(kResourceTestThingId, kObjectClassId, kResourceTestThingName, sizeof(ResourceTestThing),
                   &ResourceTestThing::create, false);
    addClassRecord(kResourceTestVariableId, kObjectClassId, "ResourceTestVariable",
                   sizeof(ResourceTestVariable), &ResourceTestVariable::create, false);
    addClassRecord(kResourceTestComponentId, Component::kClassId, "ResourceTestComponent",
                   sizeof(ResourceTestComponent), &ResourceTestComponent::create, false);
    // This record has a null factory and is flagged as abstract, so no object can be made from an
    // entry of this class. The test of known instances stores one and expects it not to count as
    // loadable.
    addClassRecord(kResourceTestAbstractId, kObjectClassId, "ResourceTestAbstract", sizeof(Object), nullptr,
                   true);
    addClassRecord(43, kObjectClassId, "Mesh", sizeof(ResourceTestThingAs<43>),
                   &ResourceTestThingAs<43>::create, false);
    addClassRecord(114, kObjectClassId, "ScriptComponent", sizeof(ResourceTestThingAs<114>),
                   &ResourceTestThingAs<114>::create, false);
}

// Adds to the shared test world the two steps nearly every test starts with: writing a package
// whose contents follow from the local ids, and loading one object of it by path and local id.
class ResourceDatabaseTestWorld : public ResourceTestWorld {
protected:
    // Writes a package of records, local id i filled from seed i, and returns its path.
    std::string writeThings(const char* name, const std::vector<int32_t>& localIds, bool bigEndian = false,
                            bool withTrees = false) {
        PackageWriter writer(9, bigEndian);
        for (int32_t localId : localIds) {
            // The source is never registered; it only serves as the data to be stored. Because its
            // fields come from fill(localId), a test can build a second object with the same seed
            // and compare all fields, or look at count alone, which equals the seed.
            ResourceTestThing source(kMemLabelObject, kCreateForLoad);
            source.fill(localId);
            writer.addLiveObject(localId, source);
            // All records here share one class, so its type description is added once, after the
            // first object. Without the check each further object would add the same type again.
            if (withTrees && writer.metadata.types.empty()) {
                writer.addClassType(source);
            }
        }
        const std::string file = path(name);
        writeFile(file, writer);
        return file;
    }

    // Asking for the id hands one out when the pair has none yet, so this works for pairs never
    // seen before. The cast is unchecked: the stored object must be a ResourceTestThing. A failed
    // load comes back as null.
    ResourceTestThing* loadThing(const std::string& file, int32_t localId) {
        return static_cast<ResourceTestThing*>(database->loadObject(database->instanceIdFor(file, localId)));
    }
};

// ---- ids and paths
// -------------------------------------------------------------------------------------------

TEST_F(ResourceDatabaseTestWorld, StoredObjectsGetEvenIdsFromTwoAndFromTheFloorAfterItIsRaised) {
    // Each new pair of path and local id takes the counter two further: 2, 4, then 6 for another
    // package. The fourth call differs from the first only in the case of the path, so it finds
    // the first pair and takes no new id.
    EXPECT_EQ(database->instanceIdFor("a.pkg", 1), 2);
    EXPECT_EQ(database->instanceIdFor("a.pkg", 7), 4);
    EXPECT_EQ(database->instanceIdFor("b.pkg", 1), 6);
    EXPECT_EQ(database->instanceIdFor("A.PKG", 1), 2);
    // Raising sets a lower limit and does not add to the counter. The first raise lifts it from 6,
    // so the next id is 10002. The second finds the counter above the limit already and changes
    // nothing, so the next id is 10004 and not something near 20000.
    database->raiseIdFloor();
    EXPECT_EQ(database->instanceIdFor("a.pkg", 2), 10002);
    database->raiseIdFloor();
    EXPECT_EQ(database->instanceIdFor("a.pkg", 3), 10004);
}

TEST_F(ResourceDatabaseTestWorld, PathsThatDifferOnlyInCaseShareAnIndexAndKeepTheirFirstSpelling) {
    database->lock();
    // The flag decides what happens to an unknown path: with true it is given an index, with false
    // it is only looked up and the answer is -1. A path that is known already gives the same index
    // either way.
    const int32_t index = database->packageIndexForPath("Levels/First.PKG", true);
    EXPECT_EQ(database->packageIndexForPath("levels/first.pkg", true), index);
    EXPECT_EQ(database->packageIndexForPath("LEVELS/FIRST.pkg", false), index);
    EXPECT_EQ(database->packageIndexForPath("levels/second.pkg", false), -1);
    EXPECT_EQ(database->pathOfPackage(index), "Levels/First.PKG");
    // Indices outside the list are answered, not asserted on: an empty path for one past the end,
    // a null package for a negative one.
    EXPECT_EQ(database->pathOfPackage(index + 5), "");
    EXPECT_EQ(database->packageAt(-1), nullptr);
    database->unlock();
}

// ---- loading on the main thread
// ------------------------------------------------------------------------------

TEST_F(ResourceDatabaseTestWorld, LoadReadsOnDemandRegistersAndAwakesOnce) {
    const std::string file = writeThings("a.pkg", {1, 2});
    // Handing out an id needs only the path and the local id, so it does not touch the file. The
    // package opens with the first load below.
    const int32_t id = database->instanceIdFor(file, 2);
    EXPECT_FALSE(database->isPackageLoaded(file)) << "packages open on first use";
    ResourceTestThing* thing = static_cast<ResourceTestThing*>(database->loadObject(id));
    ASSERT_NE(thing, nullptr);
    EXPECT_TRUE(database->isPackageLoaded(file));
    EXPECT_EQ(thing->getInstanceId(), id);
    EXPECT_EQ(live(id), thing);
    EXPECT_TRUE(thing->isPersistent());
    // The comparison object is built with the seed of local id 2 and is created for loading
    // without being registered, so it does not show up in the count of mapped things further down.
    ResourceTestThing expected(kMemLabelObject, kCreateForLoad);
    expected.fill(2);
    EXPECT_TRUE(thing->sameFields(expected));
    EXPECT_EQ(thing->awakeModes, std::vector<int32_t>{kAwakeLoadedOnMainThread});
    EXPECT_EQ(thing->afterReadCalls, 1);

    // Resolving the id again finds the live object; loading it again never makes a second one.
    EXPECT_EQ(ObjectReference::resolve(id), thing);
    EXPECT_EQ(database->loadObject(id), thing);
    EXPECT_EQ(thing->awakeModes.size(), 1u);
    EXPECT_EQ(mappedCount(kResourceTestThingId), 1);

    // Four ways for a load to find nothing: the null id, an id never handed out, a pair whose
    // local id is not in the package's table, and a pair whose package file does not exist. All
    // give null without an error, so callers may probe with ids that lead nowhere.
    EXPECT_EQ(database->loadObject(0), nullptr);
    EXPECT_EQ(database->loadObject(5000), nullptr);
    EXPECT_EQ(database->loadObject(database->instanceIdFor(file, 3)), nullptr);
    EXPECT_EQ(database->loadObject(database->instanceIdFor(path("missing.pkg"), 1)), nullptr);
    EXPECT_EQ(errorCount(), 0u);
}

class ResourceDatabaseTestOrders : public ResourceDatabaseTestWorld,
                                   public ::testing::WithParamInterface<bool> {};

TEST_P(ResourceDatabaseTestOrders, ReferencesResolveInsideAPackageAndIntoAnother) {
    const bool bigEndian = GetParam();
    const std::string other = writeThings("other.pkg", {7}, bigEndian);

    // Fake ids stand for the pairs the writer stores.
    ResourceTestReferenceWriter references;
    // The reference writer looks up each instance id it meets and stores the pair found here
    // instead. File id 0 means the package being written; 1 is the first entry of its list of
    // externals. The fake ids are negative, so they cannot be mistaken for the positive ids the
    // database hands out to stored pairs.
    references.pairs[-100] = FileReference{1, 7}; // external 1, local 7
    references.pairs[-102] = FileReference{0, 2}; // this package, local 2
    references.pairs[-104] = FileReference{3, 1}; // an external the package does not have
    PackageWriter writer(9, bigEndian);
    writer.addExternal(other.c_str());
    // Object n takes entry n - 1. Object 3, for example, gets -104 and so stores file id 3,
    // although the package lists a single external. Object 4 stores the null reference.
    const int32_t targets[] = {-100, -102, -104, 0};
    for (int32_t localId = 1; localId <= 4; ++localId) {
        ResourceTestThing source(kMemLabelObject, kCreateForLoad);
        source.fill(localId);
        source.other.instanceId = targets[localId - 1];
        // The entry is filled by hand because its data must go through the reference writer; the
        // fake ids mean nothing outside the pairs above.
        writer.objects.emplaceBack();
        writer.objects.back().entry.localId = localId;
        writer.objects.back().entry.typeId = kResourceTestThingId;
        writer.objects.back().entry.classId = kResourceTestThingId;
        writer.objects.back().data = resourceTestWriteWithReferences(source, bigEndian, references);
    }
    const std::string file = path("main.pkg");
    writeFile(file, writer);

    ResourceTestThing* first = loadThing(file, 1);
    ASSERT_NE(first, nullptr);
    // Reading turns the stored pair into an instance id but does not open the other package. That
    // happens only when the reference is resolved, so loading one object does not pull in every
    // package it points to.
    EXPECT_EQ(first->other.instanceId, database->instanceIdFor(other, 7));
    EXPECT_FALSE(database->isPackageLoaded(other));
    ResourceTestThing* target = static_cast<ResourceTestThing*>(first->other.resolve());
    ASSERT_NE(target, nullptr);
    // fill sets count to its seed, so 7 shows that the object stored as local id 7 came back, in
    // the byte order under test too.
    EXPECT_EQ(target->count, 7);
    EXPECT_TRUE(database->isPackageLoaded(other));

    ResourceTestThing* second = loadThing(file, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->other.instanceId, database->instanceIdFor(file, 2))
        << "file id 0 is the package itself";
    EXPECT_EQ(second->other.resolve(), second);

    // The count is taken before and after the third object, which pins the single error to its
    // reference. The object itself still loads; only the field is set to 0.
    EXPECT_EQ(errorCount(), 0u);
    ResourceTestThing* third = loadThing(file, 3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->other.instanceId, 0) << "an unknown file id";
    EXPECT_EQ(errorCount(), 1u) << "the dropped reference is reported";
    EXPECT_TRUE(hasErrorContaining("names the file id 3, which its list of other packages does not have"));
    ResourceTestThing* fourth = loadThing(file, 4);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->other.instanceId, 0) << "a null reference stays null";
    EXPECT_EQ(errorCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothByteOrders, ResourceDatabaseTestOrders, ::testing::Bool());

// A stored reference whose target cannot be loaded is dropped as its object is read, with one error naming
// the object, the field and why; a target that the program destroyed itself is no damage and stays quiet.
TEST_F(ResourceDatabaseTestWorld, StoredReferencesThatLeadNowhereAreDroppedWithOneErrorEach) {
    ResourceTestReferenceWriter references;
    references.pairs[-100] = FileReference{0, 2}; // destroyed in the stored table
    references.pairs[-102] = FileReference{0, 3}; // of a class this program does not know
    references.pairs[-104] = FileReference{0, 9}; // not in the table
    references.pairs[-106] = FileReference{0, 5}; // sound
    PackageWriter writer;
    ResourceTestThing plain(kMemLabelObject, kCreateForLoad);
    plain.fill(2);
    // Adds an object whose field 'other' points to the given fake id. The lambda captures by
    // reference, so the pairs and the writer must be complete in this scope before it is called.
    const auto addReferrer = [&](int32_t localId, int32_t target) {
        ResourceTestThing source(kMemLabelObject, kCreateForLoad);
        source.fill(localId);
        source.other.instanceId = target;
        writer.objects.emplaceBack();
        writer.objects.back().entry.localId = localId;
        writer.objects.back().entry.typeId = kResourceTestThingId;
        writer.objects.back().entry.classId = kResourceTestThingId;
        writer.objects.back().data = resourceTestWriteWithReferences(source, false, references);
    };
    addReferrer(1, -100);
    // The entry is marked after the object was added, so its data is stored as usual and only the
    // table says that it is destroyed.
    writer.addLiveObject(2, plain).entry.destroyed = 1;
    // Nothing could read this object, as its class has no record, so the entry is stored without
    // data. The table alone is enough to refuse a reference to it.
    writer.addObject(3, 199, 199, nullptr, 0);
    addReferrer(4, -102);
    writer.addLiveObject(5, plain);
    addReferrer(6, -104);
    addReferrer(7, -106);
    // A second referrer to the sound target. It is left out of the cases below and read only after
    // the target has been destroyed.
    addReferrer(8, -106);
    const std::string file = path("refs.pkg");
    writeFile(file, writer);

    // One stored object and the reason its reference is dropped. The reason is a format with one
    // %s, which takes the package path, known only at run time.
    struct Case {
        int32_t localId;
        const char* why; // null: the reference is sound and kept
    };
    const Case cases[] = {
        {1, "names local id 2 of '%s', which is marked destroyed in its package's table"},
        {4, "names local id 3 of '%s', which has the class id 199, which is no class this program knows"},
        {6, "names local id 9 of '%s', which is not in its package's table"},
        {7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.localId);
        // Clearing the list for each case lets the test look at entry 0 and expect a count of
        // exactly one.
        g_resourceTestErrors.clear();
        ResourceTestThing* thing = loadThing(file, c.localId);
        ASSERT_NE(thing, nullptr);
        if (c.why == nullptr) {
            EXPECT_EQ(thing->other.instanceId, database->instanceIdFor(file, 5));
            EXPECT_EQ(errorCount(), 0u);
            continue;
        }
        EXPECT_EQ(thing->other.instanceId, 0);
        ASSERT_EQ(errorCount(), 1u);
        char why[512];
        // The formatted reason must fit into the buffer. If a very long path filled the 512 bytes,
        // the reason would be cut short and the search for the full message would fail.
        std::snprintf(why, sizeof(why), c.why, file.c_str());
        const std::string expected = "The ResourceTestThing stored as local id " + std::to_string(c.localId) +
                                     " in '" + file + "': its field 'other' " + why +
                                     "; the reference is dropped";
        EXPECT_NE(g_resourceTestErrors[0].find(expected), std::string::npos) << g_resourceTestErrors[0];
    }

    // The program destroys the target: a later read of a reference to it keeps the reference quietly.
    destroyObject(database->loadObject(database->instanceIdFor(file, 5)));
    g_resourceTestErrors.clear();
    ResourceTestThing* late = loadThing(file, 8);
    ASSERT_NE(late, nullptr);
    EXPECT_NE(late->other.instanceId, 0);
    EXPECT_EQ(late->other.resolve(), nullptr);
    EXPECT_EQ(errorCount(), 0u);
}

namespace {

int32_t g_resourceDatabaseTestForeignId = 0;
int32_t g_resourceDatabaseTestOwnId = 0;
std::vector<FileReference> g_resourceDatabaseTestWritten;

// Runs inside the read of an object, because a file reference is relative to the package being
// read. The foreign id is asked for twice to see whether the second request reuses the external
// added by the first; the own id and 0 cover the two cases that need no external.
void resourceDatabaseTestWriteReferences(ResourceTestThing&) {
    for (int32_t id :
         {g_resourceDatabaseTestForeignId, g_resourceDatabaseTestForeignId, g_resourceDatabaseTestOwnId, 0}) {
        g_resourceDatabaseTestWritten.push_back(getFileReferenceOfInstance(id));
    }
}

} // namespace

TEST_F(ResourceDatabaseTestWorld, WritingAReferenceToAPackageNeverNamedAddsOneExternal) {
    const std::string file = writeThings("a.pkg", {1, 2});
    // No file of this name is written. Only the path matters here, since a reference can be stored
    // to a package that was never opened.
    g_resourceDatabaseTestForeignId = database->instanceIdFor("elsewhere/c.pkg", 3);
    g_resourceDatabaseTestOwnId = database->instanceIdFor(file, 2);
    g_resourceDatabaseTestWritten.clear();
    // The hook takes nothing but the object being read, so its inputs and results travel through
    // the globals. They must be set, and the results emptied, before the load that triggers it.
    g_resourceTestReadHook = resourceDatabaseTestWriteReferences;
    ASSERT_NE(loadThing(file, 1), nullptr);
    g_resourceTestReadHook = nullptr;
    ASSERT_EQ(g_resourceDatabaseTestWritten.size(), 4u);
    // Externals count from 1, so the first one added gets file id 1. The package itself is 0, and
    // a null id becomes the pair 0 and 0, which differs from a reference to the package only by
    // its local id.
    EXPECT_EQ(g_resourceDatabaseTestWritten[0].fileIndex, 1);
    EXPECT_EQ(g_resourceDatabaseTestWritten[0].localId, 3);
    EXPECT_EQ(g_resourceDatabaseTestWritten[1].fileIndex, 1) << "the external is added once";
    EXPECT_EQ(g_resourceDatabaseTestWritten[2].fileIndex, 0);
    EXPECT_EQ(g_resourceDatabaseTestWritten[2].localId, 2);
    EXPECT_EQ(g_resourceDatabaseTestWritten[3].fileIndex, 0);
    EXPECT_EQ(g_resourceDatabaseTestWritten[3].localId, 0);
    PackageFile* package = database->packageForPath(file);
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(package->externals.size(), 1u);
    EXPECT_EQ(package->externals[0].path, "elsewhere/c.pkg");
    // Outside a read there is no package to refer from.
    EXPECT_EQ(getFileReferenceOfInstance(g_resourceDatabaseTestForeignId).fileIndex, 0);
}

// ---- loading for a worker
// ------------------------------------------------------------------------------------

namespace {

// Carries the request to the worker and the answer back. It lives on the test's stack, so the test
// must wait for the worker to exit before it leaves the scope.
struct ResourceDatabaseTestWorkerLoad {
    ResourceDatabase* database;
    int32_t id;
    std::atomic<Object*> result{nullptr};
};

uint32_t resourceDatabaseTestWorkerMain(void* data) {
    auto* load = static_cast<ResourceDatabaseTestWorkerLoad*>(data);
    load->result.store(load->database->loadObjectFromAnyThread(load->id));
    return 0;
}

} // namespace

TEST_F(ResourceDatabaseTestWorld, WorkerLoadStaysPendingUntilTheMainThreadIntegratesIt) {
    const std::string file = writeThings("a.pkg", {4});
    ResourceDatabaseTestWorkerLoad load{database, database->instanceIdFor(file, 4)};
    Thread worker;
    worker.run(resourceDatabaseTestWorkerMain, &load, 0, -1);
    // The worker has finished after this call, so the checks below see a complete load and no
    // timing is involved.
    worker.waitForExit(false);
    auto* thing = static_cast<ResourceTestThing*>(load.result.load());
    ASSERT_NE(thing, nullptr);
    // The preparation ran once, on the worker. Registration and awake have not happened: the id
    // does not resolve to a live object yet, and the database knows it only through its pending
    // record.
    EXPECT_EQ(thing->prepareCalls, 1);
    EXPECT_FALSE(thing->preparedOnMainThread);
    EXPECT_EQ(live(load.id), nullptr);
    EXPECT_TRUE(database->isLoadPending(load.id));
    EXPECT_TRUE(database->isKnownInstance(load.id));
    EXPECT_EQ(database->loadObjectFromAnyThread(load.id), thing) << "a pending object is answered again";
    EXPECT_TRUE(thing->awakeModes.empty());

    // A budget of a whole second changes nothing while integration is switched off. Only after the
    // switch does the same call register the object and awake it, with the mode that tells a
    // worker's load from one made on the main thread.
    database->integrateLoadedObjects(1.0);
    EXPECT_EQ(live(load.id), nullptr) << "integration is off";
    database->setIntegrationEnabled(true);
    database->integrateLoadedObjects(1.0);
    EXPECT_EQ(live(load.id), thing);
    EXPECT_EQ(thing->awakeModes, std::vector<int32_t>{kAwakeLoadedOnWorker});
    EXPECT_FALSE(database->hasPendingLoads());
    EXPECT_FALSE(database->isLoadPending(load.id));
    EXPECT_EQ(errorCount(), 0u);
}

namespace {

// Shared by both threads. The main thread reads outIds only after the worker has exited; until
// then it looks at nothing but the atomic flag.
struct ResourceDatabaseTestBatch {
    ResourceDatabase* database;
    std::string file;
    DynamicArray<int32_t> outIds;
    bool reserveRange = false;
    std::atomic<bool> finished{false};
};

uint32_t resourceDatabaseTestBatchMain(void* data) {
    auto* batch = static_cast<ResourceDatabaseTestBatch*>(data);
    // An empty list of local ids with the count -1 asks for the whole package. The loader fills
    // the list with the local ids it took.
    DynamicArray<int32_t> localIds;
    batch->database->loadPackageObjects(batch->file, localIds, batch->outIds, -1, batch->reserveRange,
                                        nullptr);
    // This returns only when the main thread has integrated everything pending. The flag is set
    // afterwards, so the main thread keeps integrating for as long as this thread depends on it.
    batch->database->waitUntilIntegrated();
    batch->finished.store(true);
    return 0;
}

} // namespace

// With and without a reserved id range: the main thread integrates while the worker is still reading.
TEST_F(ResourceDatabaseTestWorld, WorkerWaitsWhileTheMainThreadIntegratesWhatItRead) {
    std::vector<int32_t> localIds;
    for (int32_t i = 1; i <= 300; ++i) {
        localIds.push_back(i);
    }
    for (bool reserveRange : {false, true}) {
        SCOPED_TRACE(reserveRange ? "reserved range" : "ids by package and local id");
        ResourceDatabaseTestBatch batch;
        batch.database = database;
        batch.reserveRange = reserveRange;
        // Each pass writes a package of its own. With one shared path the second pass would find
        // the objects of the first still alive and would have nothing to read.
        batch.file = writeThings(reserveRange ? "ranged.pkg" : "batch.pkg", localIds);
        Thread worker;
        worker.run(resourceDatabaseTestBatchMain, &batch, 0, -1);
        // The main thread has to integrate before it waits for the exit. Waiting first would leave
        // both threads stuck, the worker waiting for an integration that nobody runs. The small
        // budget spreads the 300 objects over many calls, so that reading and integrating overlap.
        while (!batch.finished.load()) {
            database->integrateLoadedObjects(0.0005);
        }
        worker.waitForExit(false);
        EXPECT_FALSE(database->hasPendingLoads());
        // The test never switches integration on, yet the objects were integrated. The worker's
        // calls do that for the time of the wait, and it must be off again once the wait is over.
        EXPECT_FALSE(database->isIntegrationEnabled());
        ASSERT_EQ(batch.outIds.size(), 300u);
        for (int32_t id : batch.outIds) {
            Object* object = live(id);
            ASSERT_NE(object, nullptr);
            EXPECT_FALSE(database->isLoadPending(id));
            EXPECT_EQ(static_cast<ResourceTestThing*>(object)->awakeModes,
                      std::vector<int32_t>{kAwakeLoadedOnWorker});
        }
        EXPECT_EQ(errorCount(), 0u);
    }
}

namespace {

// Reads a package for integration, waits until the main thread has integrated it, then notes which of its
// objects it finds awake.
struct ResourceDatabaseTestAwakeWatch {
    ResourceDatabase* database;
    std::string file;
    DynamicArray<int32_t> outIds;
    std::vector<bool> awakeAfterWait;
    std::atomic<bool> finished{false};
};

uint32_t resourceDatabaseTestAwakeWatchMain(void* data) {
    auto* watch = static_cast<ResourceDatabaseTestAwakeWatch*>(data);
    DynamicArray<int32_t> localIds;
    watch->database->loadPackageObjects(watch->file, localIds, watch->outIds, -1, false, nullptr);
    watch->database->waitUntilIntegrated();
    for (int32_t id : watch->outIds) {
        // Finding the object is not enough, as it can be found from its registration on. The
        // recorded awake modes tell whether it has been awoken too. They are read without a lock,
        // which is sound only if the wait above really ends after the last awake.
        auto* thing = static_cast<ResourceTestThing*>(findObjectByInstanceIdLocked(id));
        watch->awakeAfterWait.push_back(thing != nullptr && !thing->awakeModes.empty());
    }
    watch->finished.store(true);
    return 0;
}

} // namespace

// Each awake takes long (an injected delay): an object is registered before its awake runs, yet the worker
// that waits for the integration must go on only once the awake has returned, or it reads objects that
// refer to a half-made one.
TEST_F(ResourceDatabaseTestWorld, WaitingForTheIntegrationEndsOnlyOnceEveryAwakeHasReturned) {
    // The delay widens the gap between registering an object and the return of its awake. Without
    // it, a wait that ended too early would rarely be caught.
    g_resourceTestAwakeHook = [](ResourceTestThing&) { sleepSeconds(0.02); };
    ResourceDatabaseTestAwakeWatch watch;
    watch.database = database;
    watch.file = writeThings("slow.pkg", {1, 2, 3, 4});
    Thread worker;
    worker.run(resourceDatabaseTestAwakeWatchMain, &watch, 0, -1);
    while (!watch.finished.load()) {
        // Four awakes of 0.02 seconds take about 0.08 seconds, so the budget of one second leaves
        // room for all of them in a single call.
        database->integrateLoadedObjects(1.0);
    }
    worker.waitForExit(false);
    EXPECT_EQ(watch.awakeAfterWait, std::vector<bool>(4, true));
    EXPECT_FALSE(database->hasPendingLoads());
    EXPECT_EQ(errorCount(), 0u);
}

// The pending records of a reserved range outlive the batch: they are found by id, taken one at a time,
// kept when a second range is reserved before they are integrated, and integrated with the rest. Local ids
// too sparse for a table of the range load the same way.
TEST_F(ResourceDatabaseTestWorld, ReservedRangeRecordsStayPendingAcrossBatchesUntilIntegrated) {
    std::vector<int32_t> firstIds;
    for (int32_t i = 1; i <= 40; ++i) {
        firstIds.push_back(i);
    }
    const std::string first = writeThings("first.pkg", firstIds);
    const std::string second = writeThings("second.pkg", {1, 2, 3});
    // Two objects whose local ids lie 299999 apart. A table with a slot for each id between them
    // would be almost empty, so this package takes the path for sparse ranges.
    const std::string sparse = writeThings("sparse.pkg", {1, 300000});
    DynamicArray<int32_t> localIds;
    DynamicArray<int32_t> firstOut;
    // Called on the main thread, yet the objects stay pending: this load reads and prepares but
    // leaves registration and awake to the integration.
    ASSERT_EQ(database->loadPackageObjects(first, localIds, firstOut, -1, true, nullptr), 0);
    ASSERT_EQ(firstOut.size(), 40u);
    for (int32_t id : firstOut) {
        EXPECT_TRUE(database->isLoadPending(id));
        EXPECT_TRUE(database->isKnownInstance(id));
    }
    // Index 7 holds local id 8. Asking for it returns the object of the pending record and leaves
    // the record in place, so the count stays at 40.
    Object* pending = database->loadObjectFromAnyThread(firstOut[7]);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(database->loadObjectFromAnyThread(firstOut[7]), pending) << "answered again, not read again";
    EXPECT_EQ(database->pendingLoadCount(), 40u);
    // The odd ids between the range's ids were never handed out.
    EXPECT_FALSE(database->isLoadPending(firstOut[0] + 1));

    database->setIntegrationEnabled(true);
    // A budget of zero still integrates one record, the oldest. Together with the load of index 7
    // below, two of the 40 records are gone, which leaves the 38 expected later.
    database->integrateLoadedObjects(0.0);
    EXPECT_NE(live(firstOut[0]), nullptr);
    EXPECT_FALSE(database->isLoadPending(firstOut[0]));
    EXPECT_EQ(database->loadObject(firstOut[7]), pending) << "a finished load is taken";
    EXPECT_FALSE(database->isLoadPending(firstOut[7]));
    database->setIntegrationEnabled(false);

    DynamicArray<int32_t> secondOut;
    // The previous load filled the list with the local ids of its package. It must be emptied
    // before each further call, or the call would ask for those ids instead of for the whole
    // package.
    localIds.clear();
    ASSERT_EQ(database->loadPackageObjects(second, localIds, secondOut, -1, true, nullptr), 0);
    DynamicArray<int32_t> sparseOut;
    localIds.clear();
    ASSERT_EQ(database->loadPackageObjects(sparse, localIds, sparseOut, -1, true, nullptr), 0);
    ASSERT_EQ(sparseOut.size(), 2u);
    // Ids within a range lie two apart for each step of the local id, so the two objects are
    // 599998 ids apart even though nothing lies between them.
    EXPECT_EQ(sparseOut[1] - sparseOut[0], 2 * (300000 - 1));
    EXPECT_EQ(database->pendingLoadCount(), 38u + 3u + 2u);
    for (size_t i = 1; i < firstOut.size(); ++i) {
        // Index 0 was integrated and index 7 was taken by the main thread's load, so of the rest
        // only 7 is no longer pending. Reserving two more ranges must not disturb these records.
        EXPECT_EQ(database->isLoadPending(firstOut[i]), i != 7) << i;
    }
    EXPECT_TRUE(database->isLoadPending(secondOut[2]));
    EXPECT_TRUE(database->isLoadPending(sparseOut[1]));

    // Works although integration was switched off above. It takes every pending record, whichever
    // range it belongs to.
    database->integrateAllPending();
    EXPECT_FALSE(database->hasPendingLoads());
    for (const DynamicArray<int32_t>* out : {&firstOut, &secondOut, &sparseOut}) {
        for (int32_t id : *out) {
            auto* thing = static_cast<ResourceTestThing*>(live(id));
            ASSERT_NE(thing, nullptr);
            EXPECT_FALSE(database->isLoadPending(id));
            // Index 7 passes this check too. An object read as a pending load keeps the worker's
            // awake mode even when loadObject finishes it on the main thread.
            EXPECT_EQ(thing->awakeModes, std::vector<int32_t>{kAwakeLoadedOnWorker});
        }
    }
    EXPECT_EQ(static_cast<ResourceTestThing*>(live(sparseOut[1]))->count, 300000);
    // 40 objects of the first package, 3 of the second and 2 of the sparse one. A higher number
    // would mean that some object was made twice.
    EXPECT_EQ(mappedCount(kResourceTestThingId), 45);
    EXPECT_EQ(errorCount(), 0u);
}

namespace {

// The object a read of the batch loads from inside its own read (by instance id), and the batch's database.
ResourceDatabase* g_resourceDatabaseTestNestedDatabase = nullptr;
int32_t g_resourceDatabaseTestNestedId = 0;
Object* g_resourceDatabaseTestNestedObject = nullptr;

// Runs in the middle of a read, once count is known, and starts another load from there. The hook
// runs for the nested object as well, but its count is 380, so it does not nest any deeper.
void resourceDatabaseTestLoadNested(ResourceTestThing& thing) {
    if (thing.count == 5 && g_resourceDatabaseTestNestedObject == nullptr) {
        g_resourceDatabaseTestNestedObject =
            g_resourceDatabaseTestNestedDatabase->loadObjectFromAnyThread(g_resourceDatabaseTestNestedId);
    }
}

// Whether any page of the package's file source is still mapped.
bool resourceDatabaseTestHoldsMappedPage(ResourceDatabase& database, const std::string& file) {
    PackageFile* package = database.packageForPath(file);
    auto* source = package != nullptr ? dynamic_cast<FilePagedInput*>(package->source) : nullptr;
    if (source == nullptr) {
        return true;
    }
    for (const auto& page : source->pages) {
        if (page.second.refCount != 0) {
            return true;
        }
    }
    return false;
}

} // namespace

// Objects of a batch read one after another share pages: an object read from inside another's read (far
// ahead in the file) comes out whole and is not read again by the batch, every object holds its own
// fields, and the batch leaves no page of the package mapped. With and without a reserved range.
TEST_F(ResourceDatabaseTestWorld, ABatchWithAReadNestedInAnotherReadsEveryObjectOnceAndKeepsNoPage) {
    std::vector<int32_t> localIds;
    for (int32_t i = 1; i <= 400; ++i) {
        localIds.push_back(i);
    }
    for (bool reserveRange : {false, true}) {
        SCOPED_TRACE(reserveRange ? "reserved range" : "ids by package and local id");
        const std::string file = writeThings(reserveRange ? "ranged.pkg" : "batch.pkg", localIds);
        DynamicArray<int32_t> all;
        DynamicArray<int32_t> outIds;
        // A reserved range starts two past the id counter and gives local id n the id base + 2n.
        g_resourceDatabaseTestNestedDatabase = database;
        g_resourceDatabaseTestNestedObject = nullptr;
        // The nested id has to be known before the batch starts, so it is worked out the way the
        // range will be. With the counter at 800, the base would be 802 and local id 380 would get
        // 802 + 760 = 1562. The counter must be read before the load, which moves it on.
        g_resourceDatabaseTestNestedId =
            reserveRange ? database->idCounter() + 2 + 2 * 380 : database->instanceIdFor(file, 380);
        g_resourceTestReadHook = resourceDatabaseTestLoadNested;
        ASSERT_EQ(database->loadPackageObjects(file, all, outIds, -1, reserveRange, nullptr), 0);
        g_resourceTestReadHook = nullptr;
        ASSERT_EQ(outIds.size(), 400u);
        ASSERT_NE(g_resourceDatabaseTestNestedObject, nullptr);
        // Index 379 holds local id 380. Equal ids confirm the arithmetic above and show that the
        // batch lists the nested object like any other, although it was read out of turn.
        EXPECT_EQ(outIds[379], g_resourceDatabaseTestNestedId);
        EXPECT_FALSE(resourceDatabaseTestHoldsMappedPage(*database, file));
        database->integrateAllPending();
        for (size_t i = 0; i < outIds.size(); ++i) {
            auto* thing = static_cast<ResourceTestThing*>(live(outIds[i]));
            ASSERT_NE(thing, nullptr) << i;
            ResourceTestThing expected(kMemLabelObject, kCreateForLoad);
            expected.fill(localIds[i]);
            EXPECT_TRUE(thing->sameFields(expected)) << i;
            // One preparation for each object. The nested one would show 2 if the batch had read
            // it again on reaching its place in the file.
            EXPECT_EQ(thing->prepareCalls, 1) << i;
        }
        EXPECT_EQ(live(g_resourceDatabaseTestNestedId), g_resourceDatabaseTestNestedObject);
        EXPECT_EQ(errorCount(), 0u);
    }
}

TEST_F(ResourceDatabaseTestWorld, MainThreadLoadTakesAFinishedWorkerLoad) {
    const std::string file = writeThings("a.pkg", {4});
    const int32_t id = database->instanceIdFor(file, 4);
    // This load runs on the main thread but takes the route of a worker, so it leaves a finished
    // pending record without any second thread.
    Object* pending = database->loadObjectFromAnyThread(id);
    ASSERT_NE(pending, nullptr);
    // The pending object is registered and awoken at once, even though integration was never
    // switched on, and its record is removed. Loading it afresh would give a second object for the
    // same id.
    EXPECT_EQ(database->loadObject(id), pending);
    EXPECT_EQ(live(id), pending);
    EXPECT_EQ(static_cast<ResourceTestThing*>(pending)->awakeModes,
              std::vector<int32_t>{kAwakeLoadedOnWorker});
    EXPECT_EQ(database->pendingLoadCount(), 0u);
}

TEST_F(ResourceDatabaseTestWorld, MainThreadLoadOfAnObjectStillBeingReadReportsAndMakesNoSecondObject) {
    const std::string file = writeThings("a.pkg", {4});
    const int32_t id = database->instanceIdFor(file, 4);
    // A record with no object in it is what other threads see while a worker is in the middle of a
    // read. It is set up directly, so the test does not depend on timing.
    database->addPendingLoad(id);
    const int before = g_resourceTestLiveThings;
    EXPECT_EQ(database->loadObject(id), nullptr);
    EXPECT_TRUE(hasErrorContaining("still being loaded"));
    // The number of live things shows that no object was created and thrown away on the path that
    // reports the error.
    EXPECT_EQ(g_resourceTestLiveThings, before);
    EXPECT_EQ(live(id), nullptr);
}

TEST_F(ResourceDatabaseTestWorld, ReservedRangeGivesAPackageItsIdsByArithmetic) {
    // Fifty pairs at two ids each bring the counter to 100, so the ids below can be given as plain
    // numbers.
    for (int32_t i = 0; i < 50; ++i) {
        database->instanceIdFor("filler", i + 1);
    }
    ASSERT_EQ(database->idCounter(), 100);
    ResourceTestReferenceWriter references;
    references.pairs[-200] = FileReference{0, 9};
    PackageWriter writer;
    for (int32_t localId : {1, 5, 9}) {
        ResourceTestThing source(kMemLabelObject, kCreateForLoad);
        source.fill(localId);
        // Only the first object refers to another, to local id 9 of the same package. The range
        // must give that reference the same id as it gives the object itself.
        source.other.instanceId = localId == 1 ? -200 : 0;
        writer.objects.emplaceBack();
        writer.objects.back().entry =
            PackageObjectEntry{localId, 0, 0, kResourceTestThingId, kResourceTestThingId, 0};
        writer.objects.back().data = resourceTestWriteWithReferences(source, false, references);
    }
    const std::string file = path("scene.pkg");
    writeFile(file, writer);

    float progressValue = 0;
    // Three objects are expected and none are done. Once all three are read, the reported value
    // reaches the 0.5 given here, which lets a caller give this load half of a longer progress
    // bar.
    LoadProgress progress{&progressValue, 0.5f, 3, 0};
    DynamicArray<int32_t> localIds{1, 5, 9};
    DynamicArray<int32_t> outIds;
    EXPECT_EQ(database->loadPackageObjects(file, localIds, outIds, 3, true, &progress), 0);
    ASSERT_EQ(outIds.size(), 3u);
    // The range starts at the counter plus 2, which is 102, and local id n gets 102 + 2n: 1 gives
    // 104, 5 gives 112 and 9 gives 120. The counter ends on the last of these, so later ids lie
    // above the range.
    EXPECT_EQ(outIds[0], 104);
    EXPECT_EQ(outIds[1], 112);
    EXPECT_EQ(outIds[2], 120);
    EXPECT_EQ(database->idCounter(), 120);
    EXPECT_EQ(progressValue, 0.5f);

    PendingObjectList list(kMemLabelDefault);
    // The pending records move to the list, and the caller then has to register and awake them.
    // All are registered before the first awake, so an object can already find the others by id
    // while it awakes.
    database->movePendingInto(list);
    EXPECT_EQ(list.size(), 3u);
    list.registerAll();
    database->awakePendingList(list);
    auto* first = static_cast<ResourceTestThing*>(live(104));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->isPersistent()) << "scene objects of a reserved range are not persistent";
    EXPECT_EQ(first->other.instanceId, 120);
    EXPECT_EQ(first->awakeModes, std::vector<int32_t>{kAwakeLoadedOnWorker});
    EXPECT_NE(live(112), nullptr);
    // The range was dropped after the load: new ids continue above it.
    EXPECT_EQ(database->instanceIdFor(file, 9), 122);
    EXPECT_EQ(errorCount(), 0u);
}

// A reference inside a batch may name an entry the range was not reserved for (a destroyed one, a negative
// or an outsized local id): its id comes from the table, never from arithmetic that lands on ids other
// objects are given, or overflows.
TEST(ResourceDatabaseInstanceIds, LocalIdsOutsideAReservedRangeGetIdsNoOtherObjectHas) {
    InstanceIdTable ids;
    // Local ids 0 to 9 of package 3, reserved as a batch load reserves them over counter 100.
    ids.rangeBase = 102;
    ids.rangeEnd = 120;
    ids.counter = 120;
    ids.rangePackage = 3;
    std::map<int32_t, std::pair<int32_t, int32_t>> given;
    // Checks three things for a pair: its id is not null, looking the id up leads back to the same
    // pair, and no pair checked earlier was given the same id. A failed ASSERT leaves only the
    // lambda, so the remaining pairs are still tested.
    auto expectOwnId = [&](int32_t index, int32_t localId) {
        const int32_t id = ids.idFor(index, localId);
        ASSERT_NE(id, 0) << index << "/" << localId;
        const InstanceIdTable::Location where = ids.lookup(id);
        EXPECT_TRUE(where.found && where.index == index && where.localId == localId)
            << index << "/" << localId << " got id " << id;
        const auto [earlier, fresh] = given.emplace(id, std::make_pair(index, localId));
        EXPECT_TRUE(fresh) << index << "/" << localId << " got the id of " << earlier->second.first << "/"
                           << earlier->second.second;
    };
    // Inside the range the id follows from arithmetic: 102 + 2 * 5 = 112.
    EXPECT_EQ(ids.idFor(3, 5), 112);
    // 0 and 9 are the ends of the range, 102 and 120. For the others arithmetic would go wrong: 10
    // gives 122, the next id the counter hands out, -3 gives 96, below the range, and twice
    // 1077952576 is 2155905152, more than an int32_t can hold.
    for (int32_t localId : {0, 9, 10, 50, -3, 1077952576, INT32_MAX}) {
        expectOwnId(3, localId);
    }
    // Sixty further ids, two apart, take the counter from 120 past 202, which is where arithmetic
    // would have put local id 50 of package 3. An id given out twice would show up here.
    for (int32_t localId = 0; localId < 60; ++localId) {
        expectOwnId(7, localId);
    }
}

TEST_F(ResourceDatabaseTestWorld, LoadingAWholePackageTakesEveryLoadableObject) {
    PackageWriter writer;
    ResourceTestThing source(kMemLabelObject, kCreateForLoad);
    source.fill(3);
    writer.addLiveObject(1, source);
    writer.addLiveObject(2, source).entry.destroyed = 1;
    writer.addLiveObject(3, source);
    writer.addObject(4, 199, 199, nullptr, 0);
    writer.addLiveObject(5, source);
    const std::string file = path("all.pkg");
    writeFile(file, writer);

    LoadProgress progress;
    DynamicArray<int32_t> localIds;
    DynamicArray<int32_t> outIds;
    // A package that cannot be opened gives 1 and leaves the list empty without an error. The next
    // call can therefore use the same list and still ask for the whole package.
    EXPECT_EQ(database->loadPackageObjects(path("none.pkg"), localIds, outIds, -1, false, &progress), 1);
    EXPECT_EQ(database->loadPackageObjects(file, localIds, outIds, -1, false, &progress), 0);
    // The two entries passed over are named, each once.
    EXPECT_EQ(errorCount(), 2u);
    EXPECT_TRUE(hasErrorContaining(
        ("local id 2 in '" + file + "' is marked destroyed in its package's table").c_str()));
    EXPECT_TRUE(hasErrorContaining(("local id 4 in '" + file + "' has the class id 199").c_str()));
    // The total counts only the objects that will be read, so the two entries passed over do not
    // keep the progress from reaching its end. The list of local ids leaves them out in the same
    // way, so its third entry is 5.
    EXPECT_EQ(progress.total, 3);
    EXPECT_EQ(progress.done, 3);
    ASSERT_EQ(localIds.size(), 3u);
    EXPECT_EQ(localIds[2], 5);
    ASSERT_EQ(outIds.size(), 3u);
    EXPECT_EQ(outIds[0], database->instanceIdFor(file, 1));
    database->integrateAllPending();
    EXPECT_EQ(mappedCount(kResourceTestThingId), 3);
    for (int32_t id : outIds) {
        ASSERT_NE(live(id), nullptr);
        EXPECT_TRUE(live(id)->isPersistent());
    }

    // Loading the objects again finds them live and reads nothing.
    DynamicArray<int32_t> again;
    EXPECT_EQ(database->loadPackageObjects(file, localIds, again, 3, false, nullptr), 0);
    // An object that was already alive gets 0 in the list of ids, not its id. The list therefore
    // names only what this call has read, and callers must expect zeros in it.
    EXPECT_EQ(again[0], 0);
    EXPECT_EQ(database->pendingLoadCount(), 0u);
}

TEST_F(ResourceDatabaseTestWorld, IntegrationHandsObjectsOverInTheOrderTheyWereRead) {
    const std::string file = writeThings("a.pkg", {1, 2, 3, 4});
    // The list holds a null id and names local id 3 twice. Progress counts all five entries, so it
    // reaches its end, but only three records are made.
    int32_t ids[5] = {database->instanceIdFor(file, 3), database->instanceIdFor(file, 1), 0,
                      database->instanceIdFor(file, 4), database->instanceIdFor(file, 3)};
    LoadProgress progress{nullptr, 1.0f, 5, 0};
    database->loadObjects(ids, 5, &progress);
    EXPECT_EQ(progress.done, 5);
    EXPECT_EQ(database->pendingLoadCount(), 3u);
    database->setIntegrationEnabled(true);
    // A budget of 0 still integrates one record per call.
    database->integrateLoadedObjects(0.0);
    EXPECT_EQ(database->pendingLoadCount(), 2u);
    EXPECT_NE(live(ids[0]), nullptr);
    EXPECT_EQ(live(ids[1]), nullptr);
    // On the main thread this integrates the remaining records itself. There is no other thread
    // here that could do it.
    database->waitUntilIntegrated();
    EXPECT_EQ(database->pendingLoadCount(), 0u);
    EXPECT_NE(live(ids[1]), nullptr);
    EXPECT_NE(live(ids[3]), nullptr);
    EXPECT_EQ(mappedCount(kResourceTestThingId), 3);
}

// ---- knowing, forgetting, reloading
// ---------------------------------------------------------------------------

TEST_F(ResourceDatabaseTestWorld, KnownInstancesArePendingOrLoadableEntriesOfOpenPackages) {
    PackageWriter writer;
    ResourceTestThing source(kMemLabelObject, kCreateForLoad);
    writer.addLiveObject(1, source);
    writer.addLiveObject(2, source).entry.destroyed = 1;
    writer.addObject(3, kResourceTestAbstractId, kResourceTestAbstractId, nullptr, 0);
    const std::string file = path("k.pkg");
    writeFile(file, writer);
    // The id exists from here on, but asking whether it is known does not open the package.
    // packageForPath does, and from then on the answer comes from the package's table.
    const int32_t first = database->instanceIdFor(file, 1);
    EXPECT_FALSE(database->isKnownInstance(first)) << "the package is not open yet";
    ASSERT_NE(database->packageForPath(file), nullptr);
    EXPECT_TRUE(database->isKnownInstance(first));
    // Three entries that could not be loaded: one marked destroyed, one of an abstract class and
    // one that is not in the table. Having an instance id does not make any of them known.
    EXPECT_FALSE(database->isKnownInstance(database->instanceIdFor(file, 2)));
    EXPECT_FALSE(database->isKnownInstance(database->instanceIdFor(file, 3)));
    EXPECT_FALSE(database->isKnownInstance(database->instanceIdFor(file, 4)));
    EXPECT_FALSE(database->isKnownInstance(0));
    const int32_t pending = database->instanceIdFor(path("nowhere.pkg"), 1);
    // There is no such file, so the pending record alone makes this id known.
    database->addPendingLoad(pending);
    EXPECT_TRUE(database->isKnownInstance(pending));
    EXPECT_TRUE(instanceExists(first));
}

TEST_F(ResourceDatabaseTestWorld, DestroyingAStoredObjectMarksItsEntrySoItIsNeverLoadedAgain) {
    const std::string file = writeThings("a.pkg", {1, 2});
    ResourceTestThing* thing = loadThing(file, 1);
    ASSERT_NE(thing, nullptr);
    const int32_t id = thing->getInstanceId();
    // Destroying the object also marks its entry in the open package. The old id is forgotten, and
    // no later load can bring the object back.
    destroyObject(thing);
    EXPECT_FALSE(database->isKnownInstance(id));
    EXPECT_EQ(database->loadObject(id), nullptr);
    EXPECT_TRUE(database->packageForPath(file)->hasDestroyedMarks);
    EXPECT_FALSE(database->packageForPath(file)->hasObject(1));
    // A forgotten pair gets a new id when asked again, and its entry stays destroyed.
    const int32_t fresh = database->instanceIdFor(file, 1);
    EXPECT_NE(fresh, id);
    EXPECT_EQ(database->loadObject(fresh), nullptr);

    // A run-time object is never forgotten for a stored one.
    ResourceTestThing* other = loadThing(file, 2);
    ASSERT_NE(other, nullptr);
    // Without the persistent flag the object counts as one made at run time, even though its id
    // belongs to a stored pair. The call to forget it must then leave the stored entry alone.
    other->setPersistent(false);
    database->forgetObject(other->getInstanceId(), true);
    EXPECT_TRUE(database->packageForPath(file)->hasObject(2));
}

TEST_F(ResourceDatabaseTestWorld, UnloadingUnusedPackagesKeepsThoseOpenedOnRequestOrWithDestroyedMarks) {
    const std::string lazy = writeThings("lazy.pkg", {1});
    const std::string requested = writeThings("requested.pkg", {1});
    const std::string marked = writeThings("marked.pkg", {1, 2});
    ResourceTestThing* thing = loadThing(lazy, 1);
    ASSERT_NE(thing, nullptr);
    const int32_t id = thing->getInstanceId();
    EXPECT_TRUE(database->openPackageFromFile(requested, requested));
    EXPECT_TRUE(database->isExplicitlyOpened(requested));
    // The mark exists only in the open package, not in the file. If the package were closed and
    // opened again, the destroyed object would become loadable, so unloading has to keep it.
    destroyObject(loadThing(marked, 1));
    database->unloadUnusedPackages();
    EXPECT_FALSE(database->isPackageLoaded(lazy));
    EXPECT_TRUE(database->isPackageLoaded(requested));
    EXPECT_TRUE(database->isPackageLoaded(marked));

    // Ids stay valid over the closing: the package opens again on the next use.
    deleteObject(thing);
    EXPECT_EQ(database->instanceIdFor(lazy, 1), id);
    EXPECT_NE(database->loadObject(id), nullptr);
    database->closePackage(requested);
    EXPECT_FALSE(database->isPackageLoaded(requested));
    EXPECT_FALSE(database->isExplicitlyOpened(requested));
}

TEST_F(ResourceDatabaseTestWorld, ReloadReadsTheStoredStateAgainIntoTheSameObject) {
    const std::string file = writeThings("a.pkg", {6});
    ResourceTestThing* thing = loadThing(file, 6);
    ASSERT_NE(thing, nullptr);
    // Two fields are changed so that the test can tell a real read from a call that only reports
    // success. The object is awoken a second time after the reload.
    thing->count = -1;
    thing->label = "changed";
    EXPECT_TRUE(database->reloadObject(thing));
    EXPECT_EQ(thing->count, 6);
    EXPECT_EQ(thing->label.view().substr(0, 5), "thing");
    EXPECT_EQ(thing->awakeModes.size(), 2u);
    EXPECT_EQ(errorCount(), 0u);

    // Made by the program and never stored, so there is nothing to read back. The reload fails
    // with an error instead of leaving the caller to guess.
    auto* runtime = static_cast<ResourceTestThing*>(
        produceObject(kResourceTestThingId, 0, kMemLabelObject, kCreateRegistered));
    EXPECT_FALSE(database->reloadObject(runtime));
    EXPECT_TRUE(hasErrorContaining("not stored in any package"));
}

// ---- opening on request
// --------------------------------------------------------------------------------------

TEST_F(ResourceDatabaseTestWorld, OpeningOnRequestFromFilesAtOffsetsAndFromMemory) {
    const std::string file = writeThings("a.pkg", {1});
    EXPECT_FALSE(database->openPackageFromFile("named", path("absent.pkg")));
    // The name a package is opened under need not be its file path; later ids are asked for by
    // that name. Opening it again under a spelling that differs only in case replaces the first
    // package and reports it.
    EXPECT_TRUE(database->openPackageFromFile("named", file));
    EXPECT_TRUE(database->openPackageFromFile("NAMED", file));
    EXPECT_TRUE(hasErrorContaining("replaced"));
    ASSERT_NE(database->loadObject(database->instanceIdFor("named", 1)), nullptr);

    // A package stored at an offset inside a larger file.
    PackageWriter writer;
    ResourceTestThing source(kMemLabelObject, kCreateForLoad);
    source.fill(11);
    writer.addLiveObject(3, source);
    const DynamicArray<uint8_t> package = writer.write();
    DynamicArray<uint8_t> container;
    // 64 filler bytes put the package at offset 64, the offset passed below. Any position in the
    // package that was taken from the start of the file would land in the wrong place.
    container.resize(64, 0x55);
    for (uint8_t byte : package) {
        container.pushBack(byte);
    }
    const std::string bundle = path("bundle.bin");
    writeFile(bundle, container);
    EXPECT_TRUE(database->openPackageFromFileAt("inner", bundle, kPackageTransferOpened, 64));
    g_resourceTestErrors.clear();
    // Opening at an offset refuses a name that is already open and keeps the first package.
    // Opening a plain file, as above, replaces it instead.
    EXPECT_FALSE(database->openPackageFromFileAt("inner", bundle, kPackageTransferOpened, 64));
    EXPECT_TRUE(hasErrorContaining("open already"));
    auto* inner = static_cast<ResourceTestThing*>(database->loadObject(database->instanceIdFor("inner", 3)));
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->sameFields(source));

    // From memory, under a built-in path: its objects are marked as built-in.
    const uint8_t* blocks[1] = {package.data()};
    EXPECT_TRUE(database->openPackageFromMemory(kBuiltinExtraPackagePath, blocks, 0,
                                                static_cast<uint32_t>(package.size())));
    Object* builtin = database->loadObject(database->instanceIdFor(kBuiltinExtraPackagePath, 3));
    ASSERT_NE(builtin, nullptr);
    EXPECT_EQ(builtin->getFlags() & kPackageBuiltinObjectFlags, kPackageBuiltinObjectFlags);
    EXPECT_EQ(inner->getFlags() & kPackageBuiltinObjectFlags, 0u);
    EXPECT_EQ(database->classIdOfStoredObject("inner", 3), kResourceTestThingId);
    // -1 stands for both a local id that is not in the table and a package that cannot be found.
    EXPECT_EQ(database->classIdOfStoredObject("inner", 4), -1);
    EXPECT_EQ(database->classIdOfStoredObject("nothing", 3), -1);
}

TEST_F(ResourceDatabaseTestWorld, AliasesAndSideFilesDecideWhereAPackageIsRead) {
    const std::string file = writeThings("real.pkg", {2});
    database->setPathAlias("Virtual/Level", file);
    ResourceTestThing* thing = loadThing("virtual/level", 2);
    ASSERT_NE(thing, nullptr);
    EXPECT_FALSE(thing->sawSideData);

    const std::string sided = writeThings("sided.pkg", {2});
    DynamicArray<uint8_t> side;
    side.resize(32, 1);
    // Side files lie beside the package and are named after it, with a dot and a suffix. They are
    // written before the package is first used, because they are looked for when it opens. The
    // second one is left out on purpose, so its slot must stay null.
    writeFile(sided + "." + kPackageSideFileSuffixes[0], side);
    writeFile(sided + "." + kPackageSideFileSuffixes[2], side);
    ResourceTestThing* withSide = loadThing(sided, 2);
    ASSERT_NE(withSide, nullptr);
    EXPECT_TRUE(withSide->sawSideData);
    PackageFile* package = database->packageForPath(sided);
    ASSERT_NE(package->sideData[0], nullptr);
    EXPECT_EQ(package->sideData[0]->size, 32u);
    EXPECT_EQ(package->sideData[1], nullptr);
    ASSERT_NE(package->sideData[2], nullptr);
    EXPECT_EQ(package->sideData[2]->data, nullptr) << "the third side file keeps only its path";

    database->setPathAlias("VIRTUAL/LEVEL", "");
    database->closePackage("virtual/level");
    EXPECT_EQ(database->packageForPath("virtual/level"), nullptr);
}

TEST_F(ResourceDatabaseTestWorld, StoredObjectListNamesClassesAndIdsInPackageOrder) {
    const std::string file = writeThings("m.pkg", {4, 8});
    DynamicArray<StoredObjectEntry> stored;
    database->listStoredObjects(file.c_str(), stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].classId, kResourceTestThingId);
    EXPECT_EQ(stored[0].instanceId, database->instanceIdFor(file, 4));
    EXPECT_EQ(stored[1].instanceId, database->instanceIdFor(file, 8));
    DynamicArray<StoredObjectEntry> none;
    database->listStoredObjects(path("absent.pkg").c_str(), none);
    EXPECT_TRUE(none.empty());

    // Only one of the two stored objects is loaded, so the set must hold that id alone. Ids handed
    // out for objects that are not alive do not belong in it.
    TreeSet<int32_t> liveIds;
    ASSERT_NE(loadThing(file, 8), nullptr);
    database->collectLiveIds(file, liveIds);
    ASSERT_EQ(liveIds.size(), 1u);
    EXPECT_EQ(*liveIds.begin(), database->instanceIdFor(file, 8));
    // The pair loses its id, so asking again gives a new one. The object loaded above is still
    // alive under the old id.
    database->forgetPackageIds(file);
    EXPECT_NE(database->instanceIdFor(file, 8), *liveIds.begin());
}

// ---- entities from live objects
// --------------------------------------------------------------------------------

class ResourceDatabaseTestEntities : public ResourceDatabaseTestWorld,
                                     public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

TEST_P(ResourceDatabaseTestEntities, EntityWithTransformAndComponentLoadsAndLinksUp) {
    const auto [bigEndian, withTrees] = GetParam();
    const std::string assets = writeThings("assets.pkg", {5}, bigEndian);

    auto* entity =
        static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
    entity->reset();
    entity->setName("hero");
    entity->setLayer(3);
    auto* transform =
        static_cast<Transform*>(produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
    transform->reset();
    // The transform is attached first and the component second, so the component is at index 1
    // when the loaded entity is checked.
    entity->attachComponent(transform);
    transform->setLocalPosition(Vector3{1.0f, 2.0f, -3.0f});
    auto* component = static_cast<ResourceTestComponent*>(
        produceObject(kResourceTestComponentId, 0, kMemLabelObject, kCreateRegistered));
    component->power = 42;
    component->target.setInstanceId(-300);
    entity->attachComponent(component);

    ResourceTestReferenceWriter references;
    // The live objects refer to each other by their own instance ids. These pairs turn those ids
    // into local ids 1 to 3, which have to match the order in which the objects are stored below.
    references.pairs[entity->getInstanceId()] = FileReference{0, 1};
    references.pairs[transform->getInstanceId()] = FileReference{0, 2};
    references.pairs[component->getInstanceId()] = FileReference{0, 3};
    references.pairs[-300] = FileReference{1, 5};
    PackageWriter writer(9, bigEndian);
    writer.addExternal(assets.c_str());
    Object* sources[3] = {entity, transform, component};
    for (int32_t i = 0; i < 3; ++i) {
        Object& source = *sources[i];
        writer.objects.emplaceBack();
        writer.objects.back().entry = PackageObjectEntry{
            i + 1, 0, 0, source.getClassId(), static_cast<int16_t>(source.getClassId()), 0};
        writer.objects.back().data = resourceTestWriteWithReferences(source, bigEndian, references);
        if (withTrees) {
            writer.addClassType(source);
        }
    }
    const std::string file = path("scene.pkg");
    writeFile(file, writer);

    // Only the entity is asked for. Its transform and component have to come with it, since the
    // checks below reach them through the entity.
    auto* loaded = static_cast<Entity*>(database->loadObject(database->instanceIdFor(file, 1)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->getName(), "hero");
    EXPECT_EQ(loaded->getLayer(), 3u);
    ASSERT_EQ(loaded->getComponentCount(), 2u);
    auto* loadedTransform = static_cast<Transform*>(loaded->getTransform());
    ASSERT_NE(loadedTransform, nullptr);
    EXPECT_EQ(loadedTransform->getInstanceId(), database->instanceIdFor(file, 2));
    EXPECT_EQ(loadedTransform->getEntity(), loaded);
    // The transform has no parent, so its world position equals the local position stored with it.
    const Vector3 position = loadedTransform->getWorldPosition();
    EXPECT_EQ(position.x, 1.0f);
    EXPECT_EQ(position.z, -3.0f);
    auto* loadedComponent = static_cast<ResourceTestComponent*>(loaded->getComponentAt(1));
    ASSERT_NE(loadedComponent, nullptr);
    EXPECT_EQ(loadedComponent->power, 42);
    // The component notes its owner while it awakes. A null here would mean that it was awoken
    // before it was linked to its entity.
    EXPECT_EQ(loadedComponent->ownerAtAwake, loaded);
    EXPECT_EQ(loadedComponent->awakeModes, std::vector<int32_t>{kAwakeLoadedOnMainThread});
    // The target lies in the other package, which the test never opens. Following the reference
    // loads it.
    auto* target = static_cast<ResourceTestThing*>(loadedComponent->target.get());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->count, 5);
    // The streamed text is evaluated only when the check fails, so front() is not reached while
    // the list of errors is empty.
    EXPECT_EQ(errorCount(), 0u) << g_resourceTestErrors.front();
}

// Combining the two switches gives four runs: each byte order with and without stored type
// descriptions.
INSTANTIATE_TEST_SUITE_P(ByteOrdersAndTrees, ResourceDatabaseTestEntities,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

} // namespace vireo

namespace vireo {

// ---- hostile stored data
// ---------------------------------------------------------------------------------------

// A scene whose transforms' parents form a loop of the given length (1: a transform that is its own
// parent), each parent listing its child as stored data would.
class ResourceDatabaseTestParentLoops : public ResourceDatabaseTestWorld,
                                        public ::testing::WithParamInterface<int32_t> {
protected:
    std::string writeLoopScene(int32_t length) {
        std::vector<Entity*> entities;
        std::vector<Transform*> transforms;
        for (int32_t i = 0; i < length; ++i) {
            auto* entity =
                static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
            entity->reset();
            auto* transform = static_cast<Transform*>(
                produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
            transform->reset();
            entity->attachComponent(transform);
            entities.push_back(entity);
            transforms.push_back(transform);
        }
        for (int32_t i = 0; i < length; ++i) {
            // Each transform takes the next one as its parent, and the last takes the first. With
            // a length of 3 that gives 0 to 1, 1 to 2 and 2 to 0; with a length of 1 the transform
            // is its own parent. The fields are written directly, with no call that would relink
            // the transforms.
            Transform* up = transforms[static_cast<size_t>((i + 1) % length)];
            transforms[static_cast<size_t>(i)]->parent.setObject(up);
            LazyObjectReference link;
            link.setObject(transforms[static_cast<size_t>(i)]);
            up->children.pushBack(link);
        }
        ResourceTestReferenceWriter references;
        for (int32_t i = 0; i < length; ++i) {
            // Entity i is stored under local id 2i + 1 and its transform under 2i + 2, so pair 1
            // has the ids 3 and 4. The writing loop below must keep to this order, entity first,
            // because it takes its local ids from the number of objects stored so far.
            references.pairs[entities[static_cast<size_t>(i)]->getInstanceId()] = FileReference{0, 2 * i + 1};
            references.pairs[transforms[static_cast<size_t>(i)]->getInstanceId()] =
                FileReference{0, 2 * i + 2};
        }
        PackageWriter writer(9, false);
        for (int32_t i = 0; i < length; ++i) {
            for (Object* source : {static_cast<Object*>(entities[static_cast<size_t>(i)]),
                                   static_cast<Object*>(transforms[static_cast<size_t>(i)])}) {
                const int32_t localId = static_cast<int32_t>(writer.objects.size()) + 1;
                writer.objects.emplaceBack();
                writer.objects.back().entry = PackageObjectEntry{
                    localId, 0, 0, source->getClassId(), static_cast<int16_t>(source->getClassId()), 0};
                writer.objects.back().data = resourceTestWriteWithReferences(*source, false, references);
            }
        }
        // The live loop is only the source of the stored one: unlinked, so that nothing walks it.
        for (Transform* transform : transforms) {
            transform->parent.setObject(nullptr);
            transform->children.clear();
        }
        const std::string file = path("loop.pkg");
        writeFile(file, writer);
        return file;
    }
};

TEST_P(ResourceDatabaseTestParentLoops, ALoopOfParentsIsRefusedAtLoadByDetachingOneTransform) {
    const int32_t length = GetParam();
    const std::string file = writeLoopScene(length);
    std::vector<Transform*> loaded;
    for (int32_t i = 0; i < length; ++i) {
        // Entities have the odd local ids, so this asks for 1, 3 and 5 in turn. Later ones may be
        // alive already, loaded along with an earlier transform, and are then simply returned.
        auto* entity = static_cast<Entity*>(database->loadObject(database->instanceIdFor(file, 2 * i + 1)));
        ASSERT_NE(entity, nullptr);
        auto* transform = static_cast<Transform*>(entity->getTransform());
        ASSERT_NE(transform, nullptr);
        loaded.push_back(transform);
    }
    int32_t roots = 0;
    for (Transform* transform : loaded) {
        // The walk up ends: no transform is its own ancestor any more.
        int32_t steps = 0;
        // A chain of n transforms without a loop has at most n - 1 steps up. The limit on steps
        // makes a loop that is still there fail the check below instead of keeping the test
        // running for ever.
        for (Transform* up = transform->getParent(); up != nullptr && steps <= length; up = up->getParent()) {
            ++steps;
        }
        EXPECT_LT(steps, length);
        roots += transform->getParent() == nullptr ? 1 : 0;
        // Every child walk from it ends as well.
        transform->invalidateCachesRecursive();
        transform->sendTransformChanged(kTransformChangedPosition);
    }
    // Cutting one link opens the loop into a chain with a single root. More roots would mean that
    // sound links were cut as well. The one report expected below matches this.
    EXPECT_EQ(roots, 1) << "exactly one transform is detached";
    size_t loopReports = 0;
    for (const std::string& error : g_resourceTestErrors) {
        loopReports += error.find("its own parent or ancestor") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(loopReports, 1u);
}

INSTANTIATE_TEST_SUITE_P(OwnParentAndLongerLoops, ResourceDatabaseTestParentLoops,
                         ::testing::Values(1, 2, 3));

// A stored count that no allocation can serve ends the read of that object alone: it is left out with a
// report, and the next object of the package loads.
TEST_F(ResourceDatabaseTestWorld, AnObjectWhoseReadRaisesAnExceptionFailsAloneAndTheNextOneLoads) {
    const std::string file = writeThings("throws.pkg", {1, 2, 3});
    // The hook throws from inside the read of local id 2, when the object exists but is only
    // partly filled. The other two objects pass through it untouched.
    g_resourceTestReadHook = [](ResourceTestThing& thing) {
        if (thing.count == 2) {
            throw std::length_error("a stored count beyond any allocation");
        }
    };
    EXPECT_NE(loadThing(file, 1), nullptr);
    EXPECT_EQ(loadThing(file, 2), nullptr);
    // The half-read object must not stay behind under its id, where references could find it.
    EXPECT_EQ(live(database->instanceIdFor(file, 2)), nullptr);
    ASSERT_EQ(errorCount(), 1u);
    EXPECT_TRUE(hasErrorContaining("could not be read")) << g_resourceTestErrors.front();
    // The report carries the text of the exception, so the log tells why the read ended and not
    // merely that it did.
    EXPECT_TRUE(hasErrorContaining("a stored count beyond any allocation")) << g_resourceTestErrors.front();
    ResourceTestThing* third = loadThing(file, 3);
    ASSERT_NE(third, nullptr);
    ResourceTestThing expected(kMemLabelObject, kCreateForLoad);
    expected.fill(3);
    EXPECT_TRUE(third->sameFields(expected));
    // Only local ids 1 and 3 are left. The comparison object above is not registered and does not
    // count.
    EXPECT_EQ(mappedCount(kResourceTestThingId), 2);
}

} // namespace vireo
