/*
 * Exercises the object table from creation to destruction: ids and flag bits, lookups, loading
 * through a provider, event callbacks, class queries, batch registration and script wrappers. The
 * fixture builds the class registry and the callback pool before a test body runs and takes them
 * down afterwards, while the counter for run-time ids carries on through the process. Objects
 * enter the table in two ways: makeRegistered takes a fresh negative id, and objectTestNew
 * followed by setInstanceId and one of the registerLoaded calls keeps a chosen id. A recording
 * provider and recording script hooks let the tests check which path a call took as well as its
 * result. Tests destroy what they make, because several of them expect an otherwise empty table.
 */
#include "core/objects/Object.h"
#include "core/containers/DynamicArray.h"
#include "core/memory/Allocator.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIdMap.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/ObjectReference.h"
#include "core/objects/PersistentObjectProvider.h"
#include "core/objects/ScriptObjectHooks.h"
#include "core/threads/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vireo {
namespace {

// Test classes: a thing and a kind of thing, with ids and names no engine class uses.
constexpr int32_t kObjectTestThingId = 220;
constexpr int32_t kObjectTestSpecialId = 221;
// Unlike the two ids above, this one gets no class record in SetUp. The equality test at the end
// depends on it: a wrapper around a live object of this class compares equal to null there.
constexpr int32_t kObjectTestScriptComponentId = 114;

// One template gives a distinct C++ type for each id. Registration copies what getClassId returns
// into the flag word, so the class bits read 0 after construction and Id once the object is
// registered.
template <int32_t Id> class ObjectTestObject : public Object {
public:
    // Construction does not enter the object in the table, whatever the mode passed to the base
    // suggests: its instance id stays 0 until a register call. The default label also lets a test
    // declare such an object on the stack without arguments.
    explicit ObjectTestObject(MemoryLabel label = kMemLabelObject) : Object(label, kCreateRegistered) {}
    int32_t getClassId() const override { return Id; }

    // The label goes in twice, first to choose where the memory comes from and then as the
    // constructor argument, so that the object records the label it was allocated under. The
    // creation mode is ignored.
    static Object* create(MemoryLabel label, ObjectCreationMode) {
        return VIREO_NEW(ObjectTestObject, label, label);
    }
};
using ObjectTestThing = ObjectTestObject<kObjectTestThingId>;
using ObjectTestSpecial = ObjectTestObject<kObjectTestSpecialId>;
using ObjectTestScriptComponent = ObjectTestObject<kObjectTestScriptComponentId>;

// Returns an unregistered object with id 0. The caller either registers it or gives it an id
// first. The allocation label equals the constructor's default, so the recorded label matches the
// memory.
template <typename T> T* objectTestNew() {
    return VIREO_NEW(T, kMemLabelObject);
}

// A provider that hands out the objects it was given and records what it was asked.
class ObjectTestProvider : public PersistentObjectProvider {
public:
    // The two load functions return the same objects but write to separate lists, which is how a
    // test tells an ordinary load from one made for another thread.
    Object* loadObject(int32_t instanceId) override {
        loads.push_back(instanceId);
        return objectFor(instanceId);
    }
    Object* loadObjectFromAnyThread(int32_t instanceId) override {
        anyThreadLoads.push_back(instanceId);
        return objectFor(instanceId);
    }
    // Answers from the map without loading or registering anything, so an existence check leaves
    // both load lists unchanged.
    bool isKnownInstance(int32_t instanceId) override { return stored.count(instanceId) != 0; }
    FileReference getFileReference(int32_t instanceId) override { return FileReference{3, instanceId / 2}; }
    // Plain arithmetic with recognisable results, and not the inverse of getFileReference: file 2
    // with local id 7 gives 2 * 1000 + 7 * 2 = 2014, while 2014 maps back to file 3 and local id
    // 1007.
    int32_t instanceIdFromFileReference(int32_t fileIndex, int32_t localId) override {
        return fileIndex * 1000 + localId * 2;
    }
    // Keeps the flag beside the id because the two ways of destroying differ in it: a persistent
    // object passed to destroyObject reports true, destroyObjectById reports false.
    void forgetInstance(int32_t instanceId, bool markUnloaded) override {
        forgotten.emplace_back(instanceId, markUnloaded);
    }

    // A stored object is registered with its id on its first load, as the resource database does.
    Object* objectFor(int32_t instanceId) {
        auto it = stored.find(instanceId);
        if (it == stored.end()) {
            return nullptr;
        }
        // The id must be set before registering, since the table files the object under the id it
        // carries. The lookup keeps a repeated call from registering the same object twice.
        if (findObjectByInstanceId(instanceId) == nullptr) {
            it->second->setInstanceId(instanceId);
            registerLoadedObject(it->second);
        }
        return it->second;
    }

    // Plain pointers that the provider does not own: the test that put an object here also
    // destroys it.
    std::map<int32_t, Object*> stored;
    std::vector<int32_t> loads;
    std::vector<int32_t> anyThreadLoads;
    std::vector<std::pair<int32_t, bool>> forgotten;
};

// The script side as the scripting bridge would install it: wrappers with an id and a cached pointer.
struct ObjectTestWrapper {
    // The field order matters, because the equality test fills wrappers in place as {id, pointer}.
    int32_t instanceId = 0;
    Object* cached = nullptr;
};
struct ObjectTestScriptLog {
    // Starts at 100 so that the handles a test sees (100, 101, 102) can't be confused with 0,
    // which an object reports when it has no wrapper.
    uint32_t nextHandle = 100;
    std::vector<uint32_t> freedHandles;
    // Counts null stores alone, so it rises once for each wrapper that is cut off from its native
    // object.
    int clearedPointers = 0;
};
// Global because the hooks are called with no user data argument and so have no other way to reach
// a log. SetUp replaces it with a fresh one for each test.
ObjectTestScriptLog g_objectTestScriptLog;

// A ScriptWrapper pointer in these tests is just the address of an ObjectTestWrapper. The hooks
// cast it straight back, so every wrapper given to the object code has to come from
// objectTestAsScriptWrapper.
ObjectTestWrapper* objectTestWrapper(ScriptWrapper* wrapper) {
    return reinterpret_cast<ObjectTestWrapper*>(wrapper);
}
const ObjectTestWrapper* objectTestWrapper(const ScriptWrapper* wrapper) {
    return reinterpret_cast<const ObjectTestWrapper*>(wrapper);
}
ScriptWrapper* objectTestAsScriptWrapper(ObjectTestWrapper* wrapper) {
    return reinterpret_cast<ScriptWrapper*>(wrapper);
}

// The entries are matched by position: store the native pointer, read the id, read the cached
// pointer, make a handle, free a handle. The lambdas capture nothing, which is what lets them
// convert to plain function pointers.
const ScriptObjectHooks kObjectTestScriptHooks = {
    [](ScriptWrapper* wrapper, Object* native) {
        objectTestWrapper(wrapper)->cached = native;
        if (native == nullptr) {
            ++g_objectTestScriptLog.clearedPointers;
        }
    },
    [](const ScriptWrapper* wrapper) { return objectTestWrapper(wrapper)->instanceId; },
    [](const ScriptWrapper* wrapper) { return objectTestWrapper(wrapper)->cached; },
    [](ScriptWrapper*) { return g_objectTestScriptLog.nextHandle++; },
    [](uint32_t handle) { g_objectTestScriptLog.freedHandles.push_back(handle); },
};

class ObjectTest : public testing::Test {
protected:
    // The registry has to exist before records are added to it, and each parent is added before
    // the child that names it. The registration callbacks run last, once the records are in place.
    void SetUp() override {
        createClassRegistry();
        createObjectEventCallbackPool();
        registerObjectClass();
        addClassRecord(kObjectTestThingId, kObjectClassId, "ObjectTestThing", sizeof(ObjectTestThing),
                       &ObjectTestThing::create, false);
        // Special is placed under Thing, so a query for Thing counts Specials as well. Many of the
        // expected totals below rest on this.
        addClassRecord(kObjectTestSpecialId, kObjectTestThingId, "ObjectTestSpecial",
                       sizeof(ObjectTestSpecial), &ObjectTestSpecial::create, false);
        runClassRegistrationCallbacks();
        g_objectTestScriptLog = ObjectTestScriptLog();
    }
    void TearDown() override {
        // The provider is a local of the test body, so its pointer is dropped here and can't carry
        // over into the next test. The pool and the registry then go in the reverse of their
        // creation order.
        setPersistentObjectProvider(nullptr);
        setScriptObjectHooks(nullptr);
        destroyObjectEventCallbackPool();
        destroyClassRegistry();
    }

    // Registers a new run-time object of T.
    template <typename T> T* makeRegistered() {
        T* object = objectTestNew<T>();
        // This call takes the next id from the run-time counter and fills the class bits; until
        // then both are 0.
        registerObjectInstance(object);
        return object;
    }
};

// The assertions pin the layout of the flag word: the class id from bit 20 up, the four inherited
// bits at 15 to 18, and the memory label at the bottom. Each setter has to leave the other fields
// as they were.
TEST_F(ObjectTest, FlagWordKeepsLabelStorageInheritedPersistentAndClassBitsApart) {
    ObjectTestSpecial* object = objectTestNew<ObjectTestSpecial>();
    const Allocator* allocator = getMemoryManager()->getAllocatorForLabel(kMemLabelObject);
    ASSERT_NE(allocator, nullptr);
    EXPECT_EQ(object->getMemoryLabel(), kMemLabelObject);
    EXPECT_EQ(object->isAllocatorObjectStorage(), allocator->isObjectStorage(object));
    EXPECT_EQ(object->getClassIdBits(), 0);
    EXPECT_EQ(object->getInstanceId(), 0);

    // 0x35 is 11 0101 in binary. Shifted by 15 without the mask, its two upper bits would land on
    // bits 19 and 20, and bit 20 already belongs to the class id.
    object->setInheritedFlags(0x35); // only the low four bits count
    EXPECT_EQ(object->getInheritedFlags(), 0x5u);
    EXPECT_EQ(object->getFlags() & kObjectInheritedFlagsMask, 0x5u << 15);
    object->setPersistent(true);
    EXPECT_TRUE(object->isPersistent());
    registerObjectInstance(object);
    EXPECT_EQ(object->getClassIdBits(), kObjectTestSpecialId);
    object->setInheritedFlags(0xa);
    object->setPersistent(false);
    // Comparing the whole word also shows that the persistent bit is gone. 0xa shares no bit with
    // the earlier 0x5, so a setter that merely added bits would leave 0xf here.
    EXPECT_EQ(object->getFlags(), (static_cast<uint32_t>(kObjectTestSpecialId) << 20) | (0xau << 15) |
                                      (object->isAllocatorObjectStorage() ? kObjectAllocatorStorage : 0u) |
                                      static_cast<uint32_t>(kMemLabelObject));
    destroyObject(object);

    // An object outside labelled memory is not the temporary allocator's storage.
    ObjectTestThing onStack(kMemLabelTemp);
    EXPECT_EQ(onStack.getMemoryLabel(), kMemLabelTemp);
    EXPECT_FALSE(onStack.isAllocatorObjectStorage());
}

// Each thread gets its own record, so the workers need no lock for their results; the object table
// is the one thing they share.
struct ObjectTestThreadWork {
    std::vector<std::pair<int32_t, Object*>> made;
};

uint32_t objectTestMakeObjects(void* userData) {
    auto* work = static_cast<ObjectTestThreadWork*>(userData);
    for (int i = 0; i < 400; ++i) {
        // The object comes back already registered, so its id can be read at once. A null result
        // is left out, and the main thread then notices it as a count below 400.
        Object* object = produceObject(i % 2 == 0 ? kObjectTestThingId : kObjectTestSpecialId, 0,
                                       kMemLabelObject, kCreateRegistered);
        if (object != nullptr) {
            work->made.emplace_back(object->getInstanceId(), object);
        }
    }
    return 0;
}

TEST_F(ObjectTest, ObjectsCreatedOnSeveralThreadsGetUniqueIdsThatResolve) {
    constexpr int kThreads = 4;
    Thread threads[kThreads];
    ObjectTestThreadWork work[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        threads[t].run(objectTestMakeObjects, &work[t], 0, 0);
    }
    // The records may be read only after every worker has ended; the joins provide that order.
    for (Thread& thread : threads) {
        thread.waitForExit(false);
    }
    std::set<int32_t> ids;
    size_t total = 0;
    for (const ObjectTestThreadWork& w : work) {
        ASSERT_EQ(w.made.size(), 400u);
        for (const auto& [id, object] : w.made) {
            ++total;
            // The set drops duplicates, so its size equals the total of 4 * 400 = 1600 only if no
            // id was given out twice.
            ids.insert(id);
            EXPECT_LT(id, 0);
            // Run-time ids are even because LazyObjectReference uses the lowest bit of its word as
            // a tag, storing 5000 as 5001. An odd id could not be told from its even neighbour
            // after tagging.
            EXPECT_EQ(id % 2, 0);
            EXPECT_EQ(object->getInstanceId(), id);
            EXPECT_EQ(findObjectByInstanceId(id), object);
        }
    }
    EXPECT_EQ(ids.size(), total);
    // Half of the objects are Specials, yet the query for Thing returns all 1600, since derived
    // classes count too. With a null output array the call just counts.
    EXPECT_EQ(findInstanceIdsOfClass(kObjectTestThingId, nullptr, false), static_cast<int32_t>(total));
    for (const ObjectTestThreadWork& w : work) {
        for (const auto& entry : w.made) {
            destroyObject(entry.second);
        }
    }
    EXPECT_EQ(findInstanceIdsOfClass(kObjectClassId, nullptr, false), 0);
}

TEST_F(ObjectTest, DestroyedObjectIdResolvesToNull) {
    ObjectTestThing* object = makeRegistered<ObjectTestThing>();
    const int32_t id = object->getInstanceId();
    ASSERT_EQ(ObjectReference::resolve(id), object);
    EXPECT_TRUE(instanceExists(id));
    destroyObject(object);
    // The id is tried through several entry points, because it must be gone from the table itself
    // and not merely hidden by one kind of lookup.
    EXPECT_EQ(ObjectReference::resolve(id), nullptr);
    EXPECT_EQ(ObjectReference{id}.resolve(), nullptr);
    EXPECT_EQ(findObjectByInstanceId(id), nullptr);
    EXPECT_EQ(findObjectByInstanceIdLocked(id), nullptr);
    EXPECT_FALSE(instanceExists(id));

    destroyObject(nullptr);
    destroyObjectById(id); // nothing mapped: nothing happens
}

TEST_F(ObjectTest, FirstRuntimeIdsAfterReservingLowIdsAreMinus10002AndMinus10004) {
    // The counter runs downwards and can't be reset, so a throwaway object shows how far it has
    // got. At or below the reserve the exact ids expected further on are out of reach and the test
    // is skipped.
    ObjectTestThing* probe = makeRegistered<ObjectTestThing>();
    const int32_t probeId = probe->getInstanceId();
    destroyObject(probe);
    if (probeId <= kLowRuntimeIdReserve) {
        GTEST_SKIP() << "this process already handed out ids below the reserve";
    }
    reserveLowRuntimeIds();
    ObjectTestThing* first = makeRegistered<ObjectTestThing>();
    ObjectTestThing* second = makeRegistered<ObjectTestThing>();
    // Ids go down in steps of two, so the three objects get -10002, -10004 and -10006.
    EXPECT_EQ(first->getInstanceId(), -10002);
    EXPECT_EQ(second->getInstanceId(), -10004);
    // A second reservation does not raise the counter again.
    reserveLowRuntimeIds();
    ObjectTestThing* third = makeRegistered<ObjectTestThing>();
    EXPECT_EQ(third->getInstanceId(), -10006);
    destroyObject(first);
    destroyObject(second);
    destroyObject(third);
}

TEST_F(ObjectTest, ResolveAsksTheProviderOnlyForPositiveIdsThatAreNotLoaded) {
    ObjectTestProvider provider;
    ObjectTestThing* stored = objectTestNew<ObjectTestThing>();
    provider.stored[5000] = stored;
    setPersistentObjectProvider(&provider);

    // Zero and negative ids end at the table. 7000 is positive and not loaded, so it alone reaches
    // the provider, which has nothing stored for it.
    EXPECT_EQ(ObjectReference::resolve(0), nullptr);
    EXPECT_EQ(ObjectReference::resolve(-40000), nullptr);
    EXPECT_EQ(ObjectReference::resolve(7000), nullptr);
    EXPECT_EQ(provider.loads, std::vector<int32_t>{7000});

    // 5000 exists although it isn't loaded yet. The load list checked below shows that asking did
    // not load it.
    EXPECT_TRUE(instanceExists(5000));
    EXPECT_FALSE(instanceExists(7000));
    EXPECT_EQ(ObjectReference::resolve(5000), stored);
    EXPECT_EQ(ObjectReference::resolve(5000), stored); // now mapped: no second load
    EXPECT_EQ(provider.loads, (std::vector<int32_t>{7000, 5000}));
    EXPECT_EQ(stored->getClassIdBits(), kObjectTestThingId);
    EXPECT_EQ(loadPersistentObject(-2), nullptr);
    EXPECT_EQ(loadPersistentObject(0), nullptr);

    // The check accepts the object's own class and its ancestors. Special is a child of Thing, so
    // asking for a Special refuses this object.
    EXPECT_EQ(ObjectReference::resolveChecked(5000, kObjectTestThingId), stored);
    EXPECT_EQ(ObjectReference::resolveChecked(5000, kObjectClassId), stored);
    EXPECT_EQ(ObjectReference::resolveChecked(5000, kObjectTestSpecialId), nullptr);

    const FileReference reference = getFileReferenceOfInstance(5000);
    EXPECT_EQ(reference.fileIndex, 3);
    EXPECT_EQ(reference.localId, 2500);
    EXPECT_EQ(instanceIdFromFileReference(2, 7), 2014);

    // Destroying a persistent object tells the provider to forget it and mark it unloaded.
    stored->setPersistent(true);
    destroyObject(stored);
    ASSERT_EQ(provider.forgotten.size(), 1u);
    EXPECT_EQ(provider.forgotten[0], std::make_pair(5000, true));
    // Destroying a non-persistent object does not.
    destroyObject(makeRegistered<ObjectTestThing>());
    EXPECT_EQ(provider.forgotten.size(), 1u);

    // Destroy by id: the provider forgets without marking, the mapped object goes.
    ObjectTestThing* byId = makeRegistered<ObjectTestThing>();
    const int32_t id = byId->getInstanceId();
    destroyObjectById(id);
    // The provider is told even though this is a negative run-time id that it never stored.
    EXPECT_EQ(provider.forgotten.back(), std::make_pair(id, false));
    EXPECT_EQ(findObjectByInstanceId(id), nullptr);
}

TEST_F(ObjectTest, WithoutProviderNothingIsStored) {
    EXPECT_EQ(ObjectReference::resolve(5000), nullptr);
    EXPECT_FALSE(instanceExists(5000));
    const FileReference reference = getFileReferenceOfInstance(5000);
    // With no provider installed, the answers fall back to zeros: an empty file reference here and
    // the null id below.
    EXPECT_EQ(reference.fileIndex, 0);
    EXPECT_EQ(reference.localId, 0);
    EXPECT_EQ(instanceIdFromFileReference(1, 1), 0);
}

// Hands its results back for the main thread to check. 5000 is known to the provider alone and
// 6000 is already in the table, so the two calls take the two different paths.
uint32_t objectTestResolveOnWorker(void* userData) {
    auto* results = static_cast<std::vector<Object*>*>(userData);
    results->push_back(resolveInstanceIdFromAnyThread(5000));
    results->push_back(resolveInstanceIdFromAnyThread(6000));
    return 0;
}

TEST_F(ObjectTest, AnyThreadResolutionUsesTheLockedMapThenTheAnyThreadLoad) {
    ObjectTestProvider provider;
    ObjectTestThing* stored = objectTestNew<ObjectTestThing>();
    provider.stored[5000] = stored;
    setPersistentObjectProvider(&provider);
    ObjectTestThing* loaded = objectTestNew<ObjectTestThing>();
    loaded->setInstanceId(6000);
    registerLoadedObject(loaded);

    std::vector<Object*> results;
    Thread worker;
    worker.run(objectTestResolveOnWorker, &results, 0, 0);
    worker.waitForExit(false);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], stored);
    EXPECT_EQ(results[1], loaded);
    // 6000 was found in the table and caused no load. 5000 went through the any-thread function,
    // and the ordinary load list stayed empty.
    EXPECT_EQ(provider.anyThreadLoads, std::vector<int32_t>{5000});
    EXPECT_TRUE(provider.loads.empty());
    EXPECT_EQ(resolveInstanceIdFromAnyThread(0), nullptr);
    destroyObject(stored);
    destroyObject(loaded);
}

TEST_F(ObjectTest, LazyReferenceResolvesOnceAndKeepsThePointer) {
    ObjectTestProvider provider;
    ObjectTestThing* stored = objectTestNew<ObjectTestThing>();
    provider.stored[5000] = stored;
    setPersistentObjectProvider(&provider);

    LazyObjectReference reference;
    EXPECT_TRUE(reference.isNull());
    EXPECT_EQ(reference.get(), nullptr);
    reference.setInstanceId(5000);
    // An unresolved reference holds the id with its lowest bit set, 5000 | 1 = 5001. Object
    // addresses are even, so that bit tells an id from a pointer.
    EXPECT_EQ(reference.getWord(), 5001u);
    EXPECT_FALSE(reference.isResolved());
    EXPECT_EQ(reference.getInstanceId(), 5000);
    EXPECT_EQ(reference.get(), stored);
    EXPECT_TRUE(reference.isResolved());
    EXPECT_EQ(reference.getWord(), reinterpret_cast<uintptr_t>(stored));
    EXPECT_EQ(reference.get(), stored);
    // Two calls to get led to one load, because the first call replaced the tagged id with the
    // pointer.
    EXPECT_EQ(provider.loads, std::vector<int32_t>{5000});
    EXPECT_EQ(reference.getInstanceId(), 5000);

    // A run-time id: negative ids keep their sign through the tagged form.
    ObjectTestThing* runtime = makeRegistered<ObjectTestThing>();
    const int32_t runtimeId = runtime->getInstanceId();
    LazyObjectReference toRuntime;
    toRuntime.setInstanceId(runtimeId);
    // Tagging works on negative ids as well: -10002 with its lowest bit set is -10001, and
    // clearing the bit gives -10002 again.
    EXPECT_EQ(toRuntime.getInstanceId(), runtimeId);
    destroyObject(runtime);
    // Its object is gone: the reference stays unresolved and null.
    EXPECT_EQ(toRuntime.get(), nullptr);
    EXPECT_FALSE(toRuntime.isResolved());
    EXPECT_EQ(toRuntime.getInstanceId(), runtimeId);

    LazyObjectReference none;
    // Id 0 must become the null reference and not a tagged 1, otherwise isNull would be false.
    none.setInstanceId(0);
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_EQ(none.getInstanceId(), 0);
    destroyObject(stored);
}

struct ObjectTestEventLog {
    std::vector<std::pair<int, int32_t>> calls; // (callback number, event code)
    Object* seen = nullptr;
};

void objectTestFirstCallback(void* userData, Object* object, int32_t eventCode) {
    auto* log = static_cast<ObjectTestEventLog*>(userData);
    log->calls.emplace_back(1, eventCode);
    log->seen = object;
}

// Removes its own node while the list is being walked, so the walk can't rely on that node after
// the call returns.
void objectTestSelfRemovingCallback(void* userData, Object* object, int32_t eventCode) {
    auto* log = static_cast<ObjectTestEventLog*>(userData);
    log->calls.emplace_back(2, eventCode);
    object->removeEventCallback(objectTestSelfRemovingCallback, userData);
}

TEST_F(ObjectTest, DestroyCallsEveryEventCallbackWithCodeTwoAndEmptiesTheList) {
    ObjectTestEventLog log;
    ObjectTestThing* object = makeRegistered<ObjectTestThing>();
    const int32_t id = object->getInstanceId();
    object->addEventCallback(objectTestFirstCallback, &log);
    object->addEventCallback(objectTestSelfRemovingCallback, &log);
    EXPECT_TRUE(object->hasEventCallback(objectTestFirstCallback, &log));
    // A callback is identified by function and user data together; the right function with other
    // data is no match.
    EXPECT_FALSE(object->hasEventCallback(objectTestFirstCallback, nullptr));

    unregisterObjectInstance(object);
    // The head (the last added) first; the self-removing callback does not break the walk.
    EXPECT_EQ(log.calls,
              (std::vector<std::pair<int, int32_t>>{{2, kObjectEventDestroyed}, {1, kObjectEventDestroyed}}));
    EXPECT_EQ(log.seen, object);
    EXPECT_FALSE(object->hasEventCallbacks());
    EXPECT_EQ(object->getInstanceId(), 0);
    EXPECT_EQ(findObjectByInstanceId(id), nullptr);
    // The object has already left the table and its id is 0, so what remains is to free it.
    deleteObjectWithoutUnregister(object);

    // Through destroyObject, with the self-removing callback last in the walk.
    log = ObjectTestEventLog();
    object = makeRegistered<ObjectTestThing>();
    object->addEventCallback(objectTestSelfRemovingCallback, &log);
    object->addEventCallback(objectTestFirstCallback, &log);
    // The order of adding is reversed here, so the self-removing node is the last one visited and
    // has no successor.
    destroyObject(object);
    EXPECT_EQ(log.calls,
              (std::vector<std::pair<int, int32_t>>{{1, kObjectEventDestroyed}, {2, kObjectEventDestroyed}}));
}

TEST_F(ObjectTest, RemoveEventCallbackTakesOnlyTheFirstMatchingNode) {
    ObjectTestEventLog log;
    ObjectTestEventLog other;
    ObjectTestThing object;
    object.addEventCallback(objectTestFirstCallback, &log);
    object.addEventCallback(objectTestFirstCallback, &other);
    object.addEventCallback(objectTestFirstCallback, &log);
    // From the head the list holds log, other, log. The first removal takes the head; the second
    // has to step over the node for other to reach the tail.
    object.removeEventCallback(objectTestFirstCallback, &log);
    EXPECT_TRUE(object.hasEventCallback(objectTestFirstCallback, &log));
    object.removeEventCallback(objectTestFirstCallback, &log);
    EXPECT_FALSE(object.hasEventCallback(objectTestFirstCallback, &log));
    EXPECT_TRUE(object.hasEventCallback(objectTestFirstCallback, &other));
    object.removeEventCallback(objectTestSelfRemovingCallback, &other); // no such node
    // Callbacks can be invoked directly with any code, which reaches them unchanged, and the
    // object need not be registered.
    object.invokeEventCallbacks(7);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(other.calls, (std::vector<std::pair<int, int32_t>>{{1, 7}}));
    // The object is destroyed with a node left: the destructor gives it back to the pool.
}

TEST_F(ObjectTest, FindObjectsOfClassSortsByIdOrOnlyCounts) {
    std::vector<Object*> things;
    std::vector<Object*> specials;
    for (int i = 0; i < 20; ++i) {
        // The indices 0, 3, ... 18 give 7 Specials and the rest give 13 Things. With the loaded
        // one added below there are 8 Specials, so the query for Thing finds 21 objects.
        if (i % 3 == 0) {
            specials.push_back(makeRegistered<ObjectTestSpecial>());
        } else {
            things.push_back(makeRegistered<ObjectTestThing>());
        }
    }
    // A loaded object with a positive id, and one of class 0.
    ObjectTestSpecial* loaded = objectTestNew<ObjectTestSpecial>();
    loaded->setInstanceId(9000);
    registerLoadedObject(loaded);
    specials.push_back(loaded);
    Object* plain = VIREO_NEW(Object, kMemLabelObject, kMemLabelObject, kCreateRegistered);
    registerObjectInstance(plain);

    DynamicArray<Object*> objects;
    objects.pushBack(nullptr); // results are appended after what is there
    const int32_t count = findObjectsOfClass(kObjectTestThingId, &objects, true);
    EXPECT_EQ(count, static_cast<int32_t>(things.size() + specials.size()));
    ASSERT_EQ(objects.size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(objects[0], nullptr);
    // Starts at 2 because slot 0 holds the null that was there before the call; the first real
    // pair is slots 1 and 2. The order is by signed id, so the negative run-time ids come before
    // 9000.
    for (size_t i = 2; i < objects.size(); ++i) {
        EXPECT_LT(objects[i - 1]->getInstanceId(), objects[i]->getInstanceId());
    }
    EXPECT_EQ(findObjectsOfClass(kObjectTestThingId, nullptr, true), count);
    // The base class query takes in the plain Object as well, hence one more than the query for
    // Thing.
    EXPECT_EQ(findObjectsOfClass(kObjectClassId, nullptr, false), count + 1);
    EXPECT_EQ(countObjectsOfClass(*getInstanceIdMap(), kObjectTestSpecialId),
              static_cast<int32_t>(specials.size()));

    DynamicArray<int32_t> ids;
    EXPECT_EQ(findInstanceIdsOfClass(kObjectTestSpecialId, &ids, true),
              static_cast<int32_t>(specials.size()));
    std::vector<int32_t> expected;
    for (Object* o : specials) {
        expected.push_back(o->getInstanceId());
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), expected);
    EXPECT_EQ(findInstanceIdsOfClass(150, &ids, true), 0);

    // clearRegisteredInstanceIds zeroes the mapped ids only.
    int32_t toClear[] = {things[0]->getInstanceId(), -123456, 9000, -1, -2, 0};
    clearRegisteredInstanceIds(toClear, 6);
    // A mapped id is zeroed in place, so the remaining ids keep their positions in the array.
    EXPECT_EQ(toClear[0], 0);
    EXPECT_EQ(toClear[1], -123456);
    EXPECT_EQ(toClear[2], 0);
    EXPECT_EQ(toClear[3], -1);
    EXPECT_EQ(toClear[4], -2);

    for (Object* o : things) {
        destroyObject(o);
    }
    for (Object* o : specials) {
        destroyObject(o);
    }
    destroyObject(plain);
}

TEST_F(ObjectTest, MappedIdKeepsItsFirstObjectAndReservedIdsAreRefused) {
    ObjectTestThing* first = objectTestNew<ObjectTestThing>();
    ObjectTestThing* second = objectTestNew<ObjectTestThing>();
    first->setInstanceId(8000);
    second->setInstanceId(8000);
    registerLoadedObject(first);
    // The id is already taken, so this call leaves the table as it is. The second object still
    // carries 8000 without being reachable through it.
    registerLoadedObjectLocked(second);
    EXPECT_EQ(findObjectByInstanceId(8000), first);
    // The second holder of the id does not take the first one's entry with it.
    deleteObject(second);
    EXPECT_EQ(findObjectByInstanceId(8000), first);
    deleteObjectUnlocked(first);
    EXPECT_EQ(findObjectByInstanceId(8000), nullptr);

    // 0 is the null id, and the map keeps the other two keys to mark its own slots, so no object
    // may be filed under any of them. Destroying an object that was refused must still work.
    for (int32_t reserved : {0, kInstanceIdMapEmptyKey, kInstanceIdMapDeletedKey}) {
        ObjectTestThing* object = objectTestNew<ObjectTestThing>();
        object->setInstanceId(reserved);
        registerLoadedObject(object);
        EXPECT_EQ(findObjectByInstanceId(reserved), nullptr) << reserved;
        destroyObject(object);
    }
    EXPECT_EQ(findObjectsOfClass(kObjectClassId, nullptr, false), 0);
}

// Small batches go in one by one, large ones in the map's bucket order: either way the first of two objects
// with one id keeps it, refused ids are reported and left out, and known ids are used as given.
TEST_F(ObjectTest, BatchRegistrationKeepsTheFirstHolderOfAnIdAndRefusesReservedIds) {
    for (size_t count : {size_t{10}, size_t{5000}}) {
        for (bool known : {false, true}) {
            SCOPED_TRACE(testing::Message() << count << " objects, ids known: " << known);
            std::vector<Object*> objects;
            std::vector<int32_t> ids;
            for (size_t i = 0; i < count; ++i) {
                // With 10 objects the ids run 20000, 20002, 20004, then the refused key at index
                // 3, and so on up to index 8 with 20016. Index 9 gets 20000 again and so collides
                // with index 0.
                ObjectTestThing* object = objectTestNew<ObjectTestThing>();
                // Two objects for the last id, and one refused id.
                const int32_t id =
                    i == count - 1 ? 20000 : (i == 3 ? kInstanceIdMapEmptyKey : 20000 + 2 * int32_t(i));
                object->setInstanceId(id);
                // When the ids are passed in, the class bits are set here beforehand; otherwise
                // registration is left to fill them. The isDerivedFrom check further down has to
                // hold in both cases.
                if (known) {
                    object->updateClassIdBits();
                }
                objects.push_back(object);
                ids.push_back(id);
            }
            // -7 is no valid result, so an entry that the call failed to write would show up in
            // the checks below.
            std::vector<int32_t> entered(count, -7);
            {
                // The caller holds the table lock for the whole batch. The inner block releases it
                // before the lookups that follow.
                ObjectTableLock lock;
                registerLoadedObjects(objects.data(), count, entered.data(), known ? ids.data() : nullptr);
            }
            EXPECT_EQ(findObjectByInstanceId(20000), objects[0]);
            EXPECT_EQ(entered[0], 20000);
            EXPECT_EQ(entered[count - 1], 0) << "the id's second holder is not entered";
            EXPECT_EQ(entered[3], 0);
            for (size_t i = 1; i + 1 < count; ++i) {
                if (i == 3) {
                    continue;
                }
                ASSERT_EQ(entered[i], ids[i]) << i;
                ASSERT_EQ(findObjectByInstanceId(ids[i]), objects[i]) << i;
                ASSERT_TRUE(isDerivedFrom(objects[i]->getClassIdBits(), kObjectTestThingId)) << i;
            }
            for (size_t i = 0; i < count; ++i) {
                // Entered objects have to leave the table as they are freed. The one with the
                // refused key and the second holder of 20000 are not in it, so they are freed
                // directly.
                if (entered[i] != 0) {
                    deleteObject(objects[i]);
                } else {
                    deleteObjectWithoutUnregister(objects[i]);
                }
            }
            // The next round uses the same ids again, so the table has to be empty by now.
            EXPECT_EQ(findObjectsOfClass(kObjectClassId, nullptr, false), 0);
        }
    }
}

TEST_F(ObjectTest, UnregisterHookSeesTheIdAndDestroyDisallowedIsASwitch) {
    // Static because the hook is a lambda without captures and could not reach an ordinary local.
    static int32_t hookedId = 0;
    setObjectUnregisterHook([](int32_t id) { hookedId = id; });
    ObjectTestThing* object = makeRegistered<ObjectTestThing>();
    const int32_t id = object->getInstanceId();
    destroyObject(object);
    setObjectUnregisterHook(nullptr);
    // Unregistering resets the object's id to 0, so the hook has to be given the id the object had
    // before that.
    EXPECT_EQ(hookedId, id);

    EXPECT_FALSE(isDestroyDisallowed());
    setDestroyDisallowed(true);
    EXPECT_TRUE(isDestroyDisallowed());
    setDestroyDisallowed(false);
    EXPECT_FALSE(isDestroyDisallowed());
}

TEST_F(ObjectTest, ScriptWrapperIsPinnedAndReleasedThroughTheHooks) {
    setScriptObjectHooks(&kObjectTestScriptHooks);
    ObjectTestWrapper wrapper;
    ObjectTestThing* object = makeRegistered<ObjectTestThing>();
    // The test plays the script side and fills in the wrapper by hand, so that the later clearing
    // of the cached pointer can be seen.
    wrapper.instanceId = object->getInstanceId();
    wrapper.cached = object;
    object->setScriptWrapper(objectTestAsScriptWrapper(&wrapper));
    EXPECT_EQ(object->getScriptWrapper(), objectTestAsScriptWrapper(&wrapper));
    EXPECT_EQ(object->getGcHandle(), 100u);

    // Replacing the wrapper drops the first one's handle.
    ObjectTestWrapper replacement;
    // One call does both halves of the exchange: handle 100 is freed and the old wrapper loses its
    // pointer, then the new wrapper is pinned with handle 101.
    object->setScriptWrapper(objectTestAsScriptWrapper(&replacement));
    EXPECT_EQ(g_objectTestScriptLog.freedHandles, std::vector<uint32_t>{100});
    EXPECT_EQ(wrapper.cached, nullptr);
    EXPECT_EQ(object->getGcHandle(), 101u);

    object->setScriptWrapper(nullptr);
    EXPECT_EQ(g_objectTestScriptLog.freedHandles, (std::vector<uint32_t>{100, 101}));
    EXPECT_EQ(object->getScriptWrapper(), nullptr);
    EXPECT_EQ(object->getGcHandle(), 0u);

    // The pointer was cleared with the previous release, so it is set again to show that
    // destroying the object clears it too.
    replacement.cached = object;
    object->setScriptWrapper(objectTestAsScriptWrapper(&replacement));
    destroyObject(object);
    EXPECT_EQ(replacement.cached, nullptr);
    EXPECT_EQ(g_objectTestScriptLog.freedHandles, (std::vector<uint32_t>{100, 101, 102}));
    // One for the replacement, one for setting null and one for the destruction.
    EXPECT_EQ(g_objectTestScriptLog.clearedPointers, 3);
}

TEST_F(ObjectTest, ScriptObjectsEqualTreatsDeadAndScriptComponentWrappersAsNull) {
    setScriptObjectHooks(&kObjectTestScriptHooks);
    ObjectTestThing* live = makeRegistered<ObjectTestThing>();
    ObjectTestThing* other = makeRegistered<ObjectTestThing>();
    ObjectTestScriptComponent* component = makeRegistered<ObjectTestScriptComponent>();
    ObjectTestThing* doomed = makeRegistered<ObjectTestThing>();

    ObjectTestWrapper liveWrapper{live->getInstanceId(), live};
    ObjectTestWrapper liveById{live->getInstanceId(), nullptr}; // no cached pointer: resolved by id
    ObjectTestWrapper otherWrapper{other->getInstanceId(), other};
    ObjectTestWrapper componentWrapper{component->getInstanceId(), nullptr};
    // The id is read while the object still lives; after the destruction below, it resolves to
    // nothing.
    ObjectTestWrapper deadWrapper{doomed->getInstanceId(), nullptr};
    ObjectTestWrapper emptyWrapper{0, nullptr};
    destroyObject(doomed);

    auto w = [](ObjectTestWrapper& wrapper) { return objectTestAsScriptWrapper(&wrapper); };
    struct Case {
        ScriptWrapper* a;
        ScriptWrapper* b;
        bool equal;
    };
    // Four forms count as null and are equal to one another: a null pointer, a dead wrapper, an
    // empty one, and one for the script component, although that object is alive. Live wrappers
    // match by the object they lead to, so a cached pointer and a bare id can be equal.
    const Case cases[] = {
        {nullptr, w(deadWrapper), true},         {w(liveWrapper), w(liveWrapper), true},
        {w(liveWrapper), w(liveById), true},     {w(liveWrapper), w(otherWrapper), false},
        {w(liveWrapper), nullptr, false},        {nullptr, nullptr, true},
        {w(componentWrapper), nullptr, true},    {w(componentWrapper), w(deadWrapper), true},
        {w(emptyWrapper), w(deadWrapper), true}, {w(otherWrapper), w(emptyWrapper), false},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        EXPECT_EQ(scriptObjectsEqual(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;
        // Equality has to hold in both directions, since either argument may be the one that
        // counts as null.
        EXPECT_EQ(scriptObjectsEqual(cases[i].b, cases[i].a), cases[i].equal) << "case " << i << " swapped";
    }
    destroyObject(live);
    destroyObject(other);
    destroyObject(component);
}

} // namespace
} // namespace vireo
