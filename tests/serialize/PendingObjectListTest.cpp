#include "serialize/PendingObjectList.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/PersistentObjectProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <map>
#include <utility>
#include <vector>

namespace vireo {

// Stand-ins for the classes the list sorts by, under their real ids, and a few classes of the test's own.
constexpr int32_t kPendingTestEntity = 1;
constexpr int32_t kPendingTestComponent = 2;
constexpr int32_t kPendingTestGlobalManager = 6;
constexpr int32_t kPendingTestManagerBase = 9;
constexpr int32_t kPendingTestContentObject = 18;
constexpr int32_t kPendingTestPlanarRigidBody = 50;
constexpr int32_t kPendingTestRigidBody = 54;
constexpr int32_t kPendingTestAnimator = 95;
constexpr int32_t kPendingTestScriptComponent = 114;
constexpr int32_t kPendingTestTerrainData = 156;
constexpr int32_t kPendingTestUiCanvas = 223;
constexpr int32_t kPendingTestManager = 230;        // a global manager
constexpr int32_t kPendingTestTexture = 231;        // an asset
constexpr int32_t kPendingTestPlainComponent = 232; // any other component
constexpr int32_t kPendingTestScriptChild = 234;    // derived from ScriptComponent

// One awake call. The id is copied while the object is alive, so tests can still compare it if the
// object is destroyed later; the pointer serves for identity checks.
struct PendingTestAwake {
    Object* object;
    int32_t instanceId;
    int32_t mode;
};

// In call order. A test that awakens twice clears it in between, or the second comparison would
// see both runs.
std::vector<PendingTestAwake> g_pendingTestAwakes;
std::map<int32_t, int32_t> g_pendingTestScriptOrder; // instance id -> its script's ordering value
// Instance ids that an awake of the key destroys.
std::map<int32_t, int32_t> g_pendingTestDestroyOnAwake;
// Counts messages of error level since SetUp or since a test last set it to zero.
int g_pendingTestErrors = 0;

// Records every awake, and destroys the object that g_pendingTestDestroyOnAwake names for it.
class PendingTestObject : public Object {
public:
    // The class id is a constructor argument, so this single C++ type can stand for an entity, a
    // texture or a manager. The list sees the difference through getClassId.
    explicit PendingTestObject(int32_t id) : Object(kMemLabelObject, kCreateForLoad), classId(id) {}
    int32_t getClassId() const override { return classId; }
    void awake(int32_t mode) override {
        // The record goes in before the destruction below, so the log keeps the order in which
        // awakes began.
        g_pendingTestAwakes.push_back({this, getInstanceId(), mode});
        auto it = g_pendingTestDestroyOnAwake.find(getInstanceId());
        if (it != g_pendingTestDestroyOnAwake.end()) {
            // Runs while the list is still in its awakening loop. That is how the tests make an
            // entry's object vanish between its registration and its turn.
            destroyObjectById(it->second);
        }
    }

    int32_t classId;
};

// Installed by SetUp as the ordering function for script components. The list gets its sort key
// from here, so a test sets the order by filling the map before it awakens.
int32_t pendingTestScriptOrder(Object& component) {
    auto it = g_pendingTestScriptOrder.find(component.getInstanceId());
    return it != g_pendingTestScriptOrder.end() ? it->second : 0; // no script asset: 0
}

bool pendingTestListener(int level, const char*, va_list) {
    // Messages of other levels pass without being counted, so a test that expects zero errors does
    // not fail on them.
    if (level == kDiagnosticLevelError) {
        ++g_pendingTestErrors;
    }
    return true;
}

// Hands out one stored object per id, registering it on its first load as the resource database does.
class PendingTestProvider : public PersistentObjectProvider {
public:
    // Looks the id up in stored and puts the object in the instance map. An id that is not stored
    // gives null, which is how a destroyed object stays gone even with a provider installed.
    Object* loadObject(int32_t instanceId) override {
        auto it = stored.find(instanceId);
        if (it == stored.end()) {
            return nullptr;
        }
        // The id must be set before registration, because the object is registered under the id it
        // carries. The replacement object in the tests is made with id 0 and gets its real id
        // here.
        it->second->setInstanceId(instanceId);
        registerLoadedObject(it->second);
        return it->second;
    }
    Object* loadObjectFromAnyThread(int32_t instanceId) override { return loadObject(instanceId); }
    bool isKnownInstance(int32_t instanceId) override { return stored.count(instanceId) != 0; }
    FileReference getFileReference(int32_t) override { return FileReference{0, 0}; }
    int32_t instanceIdFromFileReference(int32_t, int32_t) override { return 0; }
    void forgetInstance(int32_t, bool) override {}

    // Holds plain pointers and frees nothing. The objects come from the fixture's make, and
    // TearDown releases them.
    std::map<int32_t, Object*> stored;
};

class PendingObjectListTest : public testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test while the listener stays installed for the whole process, so a
        // static flag keeps it from being added again.
        static bool listenerAdded = false;
        if (!listenerAdded) {
            addLogListener(pendingTestListener);
            listenerAdded = true;
        }
        g_pendingTestErrors = 0;
        g_pendingTestAwakes.clear();
        g_pendingTestScriptOrder.clear();
        g_pendingTestDestroyOnAwake.clear();
        // The registry and the event callback pool come first, then the root class, since the
        // records below derive from it. TearDown takes the two down in the opposite order, after
        // the objects are gone.
        createClassRegistry();
        createObjectEventCallbackPool();
        registerObjectClass();
        struct Record {
            int32_t id;
            int32_t base;
            const char* name;
            bool isAbstract;
        };
        // Bases stand before the classes derived from them: ContentObject before Component,
        // Component before ScriptComponent, ScriptComponent before its child. Keep that order when
        // adding a row.
        const Record records[] = {
            {kPendingTestContentObject, kObjectClassId, "ContentObject", true},
            {kPendingTestEntity, kPendingTestContentObject, "Entity", false},
            {kPendingTestComponent, kPendingTestContentObject, "Component", false},
            {kPendingTestManagerBase, kObjectClassId, "ManagerBase", true},
            {kPendingTestGlobalManager, kPendingTestManagerBase, "GlobalManager", true},
            {kPendingTestManager, kPendingTestGlobalManager, "PendingTestManager", false},
            {kPendingTestTexture, kPendingTestContentObject, "PendingTestTexture", false},
            {kPendingTestPlainComponent, kPendingTestComponent, "PendingTestPlainComponent", false},
            {kPendingTestRigidBody, kPendingTestComponent, "RigidBody", false},
            {kPendingTestPlanarRigidBody, kPendingTestComponent, "PlanarRigidBody", false},
            {kPendingTestAnimator, kPendingTestComponent, "AnimatorComponent", false},
            {kPendingTestUiCanvas, kPendingTestComponent, "UiCanvas", false},
            {kPendingTestTerrainData, kPendingTestContentObject, "TerrainDataAsset", false},
            {kPendingTestScriptComponent, kPendingTestComponent, "ScriptComponent", false},
            {kPendingTestScriptChild, kPendingTestScriptComponent, "PendingTestScriptChild", false},
        };
        for (const Record& r : records) {
            // No creation function is given, because make builds the objects directly. The size is
            // the same for all rows since they share one C++ type.
            addClassRecord(r.id, r.base, r.name, sizeof(PendingTestObject), nullptr, r.isAbstract);
        }
        runClassRegistrationCallbacks();
        setScriptComponentOrder(pendingTestScriptOrder);
    }

    void TearDown() override {
        setScriptComponentOrder(nullptr);
        // A provider set by a test is a local of the test body and is already destroyed here, so
        // the pointer is dropped before any object is looked up.
        setPersistentObjectProvider(nullptr);
        for (Object* object : made) {
            // Asks whether the map holds this very object under its id. A twin with a used id, an
            // object with id 0 or one taken out of the map fails the check and is freed without
            // touching the map, where the id may belong to another object. The check reads the
            // object, so a test that destroys one must first take it out of made.
            if (findObjectByInstanceId(object->getInstanceId()) == object) {
                destroyObject(object);
            } else {
                deleteObjectWithoutUnregister(object);
            }
        }
        destroyObjectEventCallbackPool();
        destroyClassRegistry();
    }

    // A stored object of classId with instanceId, not yet registered.
    Object* make(int32_t classId, int32_t instanceId) {
        PendingTestObject* object = VIREO_NEW(PendingTestObject, kMemLabelObject, classId);
        object->setInstanceId(instanceId);
        // Makes TearDown responsible for the object, whether or not it ever gets registered.
        made.push_back(object);
        return object;
    }

    static std::vector<int32_t> awakenedIds() {
        std::vector<int32_t> ids;
        for (const PendingTestAwake& a : g_pendingTestAwakes) {
            ids.push_back(a.instanceId);
        }
        return ids;
    }

    std::vector<Object*> made;
};

TEST_F(PendingObjectListTest, BucketOfTestsExactIdsThenComponentThenManagerDerivation) {
    // Some classes have a bucket of their own by exact id, and derivation is tested after that.
    // ScriptComponent itself gives 7, but its child does not match that id and lands in 4 with the
    // other components. Classes that are neither components nor global managers, the root class
    // included, end in 1.
    const std::pair<int32_t, int> cases[] = {
        {kPendingTestScriptComponent, 7},
        {kPendingTestTerrainData, 6},
        {kPendingTestAnimator, 5},
        {kPendingTestEntity, 4},
        {kPendingTestUiCanvas, 3},
        {kPendingTestRigidBody, 2},
        {kPendingTestPlanarRigidBody, 2},
        {kPendingTestPlainComponent, 4},
        {kPendingTestScriptChild, 4}, // derived from ScriptComponent: another component
        {kPendingTestComponent, 4},
        {kPendingTestManager, 0},
        {kPendingTestGlobalManager, 0},
        {kPendingTestTexture, 1},
        {kObjectClassId, 1},
        {kPendingTestContentObject, 1},
        {200, 1}, // not registered
    };
    for (const auto& [classId, bucket] : cases) {
        EXPECT_EQ(PendingObjectList::bucketOf(classId), bucket) << classId;
    }
}

TEST_F(PendingObjectListTest, RegisterAllThenAwakeAllWakesBucketsInOrderAndEntriesInAddOrder) {
    PendingObjectList list(kMemLabelDefault);
    // Added out of bucket order on purpose.
    Object* script = make(kPendingTestScriptComponent, 40);
    // The entity has id 12 and the plain component id 10, though the entity is added first; the
    // two rigid bodies have 32 and 30 in the same way. Sorting by id would therefore swap both
    // pairs and fail the test.
    Object* entity = make(kPendingTestEntity, 12);
    Object* terrain = make(kPendingTestTerrainData, 38);
    Object* component = make(kPendingTestPlainComponent, 10);
    Object* animator = make(kPendingTestAnimator, 36);
    Object* texture = make(kPendingTestTexture, 20);
    Object* canvas = make(kPendingTestUiCanvas, 34);
    Object* body = make(kPendingTestRigidBody, 32);
    Object* planarBody = make(kPendingTestPlanarRigidBody, 30);
    Object* manager = make(kPendingTestManager, 50);
    for (Object* object : made) {
        list.add(object);
    }
    EXPECT_EQ(list.size(), made.size());
    // The entity and the plain component share this bucket. The component was added second of the
    // two, so it is entry 1.
    EXPECT_EQ(list.getBucket(4).size(), 2u);
    EXPECT_EQ(list.getBucket(4)[1].object, component);
    EXPECT_EQ(list.getBucket(4)[1].instanceId, 10);
    EXPECT_EQ(list.getBucket(4)[1].classId, static_cast<uint32_t>(kPendingTestPlainComponent));

    list.registerAll();
    for (Object* object : made) {
        EXPECT_EQ(findObjectByInstanceId(object->getInstanceId()), object);
        // Registration must also leave the class id stored in the object's own bits equal to what
        // the virtual call answers.
        EXPECT_EQ(object->getClassIdBits(), object->getClassId());
    }

    list.awakeAll(3);
    // Buckets 0 to 7 from left to right: one manager, one texture, two bodies, the canvas, entity
    // and component, animator, terrain, script.
    const std::vector<Object*> expected = {manager, texture,   body,     planarBody, canvas,
                                           entity,  component, animator, terrain,    script};
    // Stops the test on a wrong count, since the loop below indexes the log by the expected size.
    ASSERT_EQ(g_pendingTestAwakes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(g_pendingTestAwakes[i].object, expected[i]) << i;
        EXPECT_EQ(g_pendingTestAwakes[i].mode, 3);
    }
    EXPECT_EQ(g_pendingTestErrors, 0);
}

TEST_F(PendingObjectListTest, ScriptComponentsWakeByScriptOrderWithLargerIdFirstOnTies) {
    PendingObjectList list(kMemLabelObject);
    for (int32_t id : {100, 102, 104, 106, 108, 110}) {
        list.add(make(kPendingTestScriptComponent, id));
    }
    // Smaller values wake first. The keys are -3 for 102 and 110, 0 for 104, 5 for 100 and 7 for
    // 106 and 108. Within a tie the larger id leads, which gives 110, 102, 104, 100, 108, 106.
    g_pendingTestScriptOrder = {{100, 5}, {102, -3}, {106, 7}, {108, 7}, {110, -3}}; // 104: no script
    list.registerAll();
    list.awakeAll(1);
    EXPECT_EQ(awakenedIds(), (std::vector<int32_t>{110, 102, 104, 100, 108, 106}));

    // Without the ordering function every key is 0: larger ids first.
    g_pendingTestAwakes.clear();
    // The list is used again as it is: awakening leaves the entries in their buckets, so the same
    // six objects wake a second time.
    setScriptComponentOrder(nullptr);
    list.awakeAll(1);
    EXPECT_EQ(awakenedIds(), (std::vector<int32_t>{110, 108, 106, 104, 102, 100}));
}

TEST_F(PendingObjectListTest, SortedByIdAndSingleBucketAwakeningsOrderByAscendingId) {
    PendingObjectList list(kMemLabelObject);
    list.add(make(kPendingTestPlainComponent, 40));
    list.add(make(kPendingTestEntity, -10004));
    list.add(make(kPendingTestPlainComponent, 12));
    list.add(make(kPendingTestTexture, 90));
    list.add(make(kPendingTestTexture, -10006));
    list.add(make(kPendingTestManager, 70));
    list.registerAll();

    // The bucket order still comes first and ids sort inside a bucket: 70 from bucket 0, then
    // -10006 and 90 from bucket 1, then -10004, 12 and 40 from bucket 4. Negative ids sort as
    // signed numbers, ahead of positive ones.
    list.awakeAllSortedById(0);
    EXPECT_EQ(awakenedIds(), (std::vector<int32_t>{70, -10006, 90, -10004, 12, 40}));

    g_pendingTestAwakes.clear();
    list.add(make(kPendingTestPlainComponent, 2));
    // This object joined after registerAll, so it is put in the map by hand; made.back() is the
    // one that make has just appended.
    registerLoadedObject(made.back());
    list.awakeBucket(4, 8);
    EXPECT_EQ(awakenedIds(), (std::vector<int32_t>{-10004, 2, 12, 40}));
    EXPECT_EQ(g_pendingTestAwakes.front().mode, 8);

    // Clearing gives the bucket's memory back too, hence the capacity of 0, and leaves the other
    // buckets alone.
    list.clearBucket(4);
    EXPECT_EQ(list.getBucket(4).size(), 0u);
    EXPECT_EQ(list.getBucket(4).capacity(), 0u);
    EXPECT_EQ(list.getBucket(1).size(), 2u);

    g_pendingTestErrors = 0;
    // Valid indexes run from 0 to 7. One past the end and one before the start are both refused,
    // with one error each.
    list.awakeBucket(8, 0);
    list.clearBucket(-1);
    EXPECT_EQ(g_pendingTestErrors, 2);
}

TEST_F(PendingObjectListTest, EntriesAreFoundAgainByIdAndPassedOverWhenGone) {
    PendingTestProvider provider;
    setPersistentObjectProvider(&provider);
    PendingObjectList list(kMemLabelObject);

    Object* manager = make(kPendingTestManager, 60);
    Object* doomed = make(kPendingTestTexture, 22);    // destroyed by the manager's awake
    Object* unnumbered = make(kPendingTestTexture, 0); // id 0: passed over
    Object* reloaded = make(kPendingTestTexture, 24);  // gone from the map, loaded again
    Object* replacement = make(kPendingTestTexture, 0);
    // The replacement is left out on purpose: it can only come in through the provider.
    for (Object* object : {manager, doomed, reloaded}) {
        list.add(object);
    }
    list.registerAll();
    // Added after registerAll, so it is never registered and still has id 0 when its turn comes.
    list.add(unnumbered);
    // The manager is in bucket 0 and wakes before the textures of bucket 1. By then 22 is gone,
    // and the provider does not store it, so the lookup finds nothing and the entry is skipped.
    g_pendingTestDestroyOnAwake[60] = 22;
    // Takes the object out of the map but keeps its memory. Looking up 24 must now go to the
    // provider, which returns the replacement.
    unregisterObjectInstance(reloaded);
    provider.stored[24] = replacement;

    list.awakeAll(3);
    ASSERT_EQ(g_pendingTestAwakes.size(), 2u);
    EXPECT_EQ(g_pendingTestAwakes[0].object, manager);
    EXPECT_EQ(g_pendingTestAwakes[1].object, replacement); // not the stored pointer
    EXPECT_EQ(g_pendingTestAwakes[1].instanceId, 24);
    // The destroyed object's memory is gone; keep TearDown away from it.
    made.erase(std::find(made.begin(), made.end(), doomed));
}

// Every entry registered, nothing added since: the entries' own objects are awakened until one of them
// leaves the map, and each entry is looked up by id from then on.
TEST_F(PendingObjectListTest, AfterARegisteredObjectLeavesTheMapEntriesAreLookedUpAgain) {
    PendingObjectList list(kMemLabelObject);
    Object* first = make(kPendingTestTexture, 30);  // its awake destroys 34
    Object* second = make(kPendingTestTexture, 32); // awakened
    Object* doomed = make(kPendingTestTexture, 34);
    Object* last = make(kPendingTestTexture, 36); // still found by id
    for (Object* object : {first, second, doomed, last}) {
        list.add(object);
    }
    list.registerAll();
    g_pendingTestDestroyOnAwake[30] = 34;
    // The awake of 30 destroys 34 while the list is running. 32 and 36 are still found by id, and
    // 34 is skipped instead of being reached through its stale pointer. No provider is set, so it
    // cannot be loaded again.
    list.awakeAll(3);
    EXPECT_EQ(awakenedIds(), (std::vector<int32_t>{30, 32, 36}));
    // The entry of the destroyed object is still in the bucket at index 2, but its id now leads to
    // nothing.
    EXPECT_EQ(list.findLiveObject(list.getBucket(1)[2]), nullptr);
    EXPECT_EQ(list.findLiveObject(list.getBucket(1)[3]), last);
    made.erase(std::find(made.begin(), made.end(), doomed));
}

// Two entries with one id: the map keeps the first, and the second entry's id finds the first object, which
// is awakened for both entries; the second object never is.
TEST_F(PendingObjectListTest, AnEntryWhoseIdTheMapGaveToAnotherObjectWakesThatObject) {
    PendingObjectList list(kMemLabelObject);
    Object* kept = make(kPendingTestTexture, 40);
    Object* twin = make(kPendingTestTexture, 40);
    list.add(kept);
    list.add(twin);
    // Both entries carry id 40. The twin never enters the map, so TearDown later frees it without
    // unregistering.
    list.registerAll();
    list.awakeAll(3);
    ASSERT_EQ(g_pendingTestAwakes.size(), 2u);
    EXPECT_EQ(g_pendingTestAwakes[0].object, kept);
    EXPECT_EQ(g_pendingTestAwakes[1].object, kept);
    EXPECT_EQ(list.findLiveObject(list.getBucket(1)[1]), kept);
}

TEST_F(PendingObjectListTest, ReserveGivesRoomToBucketsOneToSevenAndAddRefusesNull) {
    PendingObjectList list(kMemLabelObject);
    list.reserve(100);
    // Bucket 0, the one for global managers, gets no room from reserve and grows as entries
    // arrive.
    EXPECT_EQ(list.getBucket(0).capacity(), 0u);
    for (int i = 1; i < PendingObjectList::kBucketCount; ++i) {
        EXPECT_GE(list.getBucket(i).capacity(), 100u) << i;
    }
    // A null object is reported once and leaves the list unchanged.
    list.add(nullptr);
    EXPECT_EQ(g_pendingTestErrors, 1);
    EXPECT_EQ(list.size(), 0u);

    // A full bucket doubles.
    for (int i = 0; i < 3; ++i) {
        list.add(make(kPendingTestManager, 2 * i + 2));
    }
    // The bucket began with no capacity, so the 4 slots for three entries come from growth alone.
    EXPECT_EQ(list.getBucket(0).capacity(), 4u);
}

TEST_F(PendingObjectListTest, ScriptComponentReferenceResolvesOnlyScriptComponents) {
    Object* script = make(kPendingTestScriptComponent, 14);
    Object* child = make(kPendingTestScriptChild, 16);
    Object* other = make(kPendingTestPlainComponent, 18);
    for (Object* object : {script, child, other}) {
        registerLoadedObject(object);
    }
    // The exact class and a class derived from it are both accepted, unlike in bucketOf, which
    // tells them apart. Id 18 names a registered object of the wrong class and gives null, as do
    // the null id and -20, which names nothing.
    EXPECT_EQ(resolveScriptComponentReference(14), script);
    EXPECT_EQ(resolveScriptComponentReference(16), child);
    EXPECT_EQ(resolveScriptComponentReference(18), nullptr);
    EXPECT_EQ(resolveScriptComponentReference(0), nullptr);
    EXPECT_EQ(resolveScriptComponentReference(-20), nullptr);
}

} // namespace vireo
