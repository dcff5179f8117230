/*
 * Drives the class registry through its whole cycle: callbacks are stored per class id, the
 * registration stage turns them into linked records, and the lookups, derivation queries and
 * object factory then read those records. The fixture builds a registry with Object and four test
 * classes before each test, and cleans up and destroys it afterwards. A test class registers its
 * missing base before itself, so the stages can run in id order although one base has a higher id
 * than its derived class. Init and cleanup callbacks write to one shared call list, emptied per
 * test, while the count of duplicate reports runs on through the process.
 */
#include "core/objects/ClassRegistry.h"
#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

// Test classes with ids and names that no engine class uses. The derived class has the lower id, so its
// row runs before its base's.
constexpr int32_t kRegistryTestDerivedId = 200;
// The base chain is 207 to 200 to 205 to Object, with 201 as a second branch under 205. Neither
// ascending nor descending id order therefore visits bases before the classes derived from them.
constexpr int32_t kRegistryTestAbstractId = 201;
constexpr int32_t kRegistryTestBaseId = 205;
constexpr int32_t kRegistryTestLeafId = 207;
// Carries callbacks only, never a class record. As the highest id with an init callback its call
// comes last, after those of 200 and 205.
constexpr int32_t kRegistryTestDuplicateId = 210;

// One template serves the concrete test classes: each id gives a distinct type that reports that
// id, so the size and factory put into a record belong to the same class as its id.
template <int32_t Id> class ClassRegistryTestObject : public Object {
public:
    ClassRegistryTestObject(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t getClassId() const override { return Id; }

    // Has the signature that a record stores as its factory. The label appears twice below because
    // the allocation takes one and the constructor the other.
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ClassRegistryTestObject, label, label, mode);
    }
};

// Gives the abstract class a factory that is callable but makes nothing, unlike Object, whose
// record holds a null factory. Producing either class must give null.
Object* classRegistryTestNullFactory(MemoryLabel, ObjectCreationMode) {
    return nullptr;
}

// Can be reached twice in one registration stage, from the derived class's callback at id 200 and
// from its own row at 205. A repeat is harmless because adding an id that already has a record
// keeps the first one.
void classRegistryTestRegisterBase() {
    // The root has to exist before the add below, so that the new record can be linked to it.
    if (findClassRecord(kObjectClassId) == nullptr) {
        registerObjectClass();
    }
    addClassRecord(kRegistryTestBaseId, kObjectClassId, "RegistryTestBase",
                   sizeof(ClassRegistryTestObject<kRegistryTestBaseId>),
                   &ClassRegistryTestObject<kRegistryTestBaseId>::create, false);
}

// Runs first of the four rows, since 200 is the lowest id. It finds no base, so the base is
// registered, which in turn registers Object; the records appear in the order Object, 205, 200.
void classRegistryTestRegisterDerived() {
    if (findClassRecord(kRegistryTestBaseId) == nullptr) {
        classRegistryTestRegisterBase();
    }
    addClassRecord(kRegistryTestDerivedId, kRegistryTestBaseId, "RegistryTestDerived",
                   sizeof(ClassRegistryTestObject<kRegistryTestDerivedId>),
                   &ClassRegistryTestObject<kRegistryTestDerivedId>::create, false);
}

void classRegistryTestRegisterAbstract() {
    if (findClassRecord(kRegistryTestBaseId) == nullptr) {
        classRegistryTestRegisterBase();
    }
    addClassRecord(kRegistryTestAbstractId, kRegistryTestBaseId, "RegistryTestAbstract", 0,
                   classRegistryTestNullFactory, true);
}

// By the time row 207 runs, 200 is normally registered already; the check keeps the callback
// independent of that order.
void classRegistryTestRegisterLeaf() {
    if (findClassRecord(kRegistryTestDerivedId) == nullptr) {
        classRegistryTestRegisterDerived();
    }
    addClassRecord(kRegistryTestLeafId, kRegistryTestDerivedId, "RegistryTestLeaf",
                   sizeof(ClassRegistryTestObject<kRegistryTestLeafId>),
                   &ClassRegistryTestObject<kRegistryTestLeafId>::create, false);
}

// Init callbacks record the order in which the stages call them.
std::vector<int32_t> g_classRegistryTestCalls;
void classRegistryTestInitDerived() {
    g_classRegistryTestCalls.push_back(kRegistryTestDerivedId);
}
void classRegistryTestInitBase() {
    g_classRegistryTestCalls.push_back(kRegistryTestBaseId);
}
// Stores the negated id, -207, so that a cleanup call cannot be taken for an init call in the
// shared list.
void classRegistryTestCleanupLeaf() {
    g_classRegistryTestCalls.push_back(-kRegistryTestLeafId);
}
// Together with the second init below this leaves 1 or 2 in the list, values that no class id used
// here shares, so a test can tell which of two callbacks ran.
void classRegistryTestFirstInit() {
    g_classRegistryTestCalls.push_back(1);
}
void classRegistryTestSecondInit() {
    g_classRegistryTestCalls.push_back(2);
}

// Counts the duplicate-registration reports seen by the report path (listeners stay for the process).
std::atomic<int> g_classRegistryTestDuplicateReports{0};
// Recognises a duplicate report by its wording, so the count depends on the words "registered
// twice" staying in the message and falling within the first 599 characters.
bool classRegistryTestListener(int, const char* format, va_list args) {
    char text[600];
    va_list copy;
    // Formatting uses up a va_list, so it works on a copy and leaves the caller's arguments
    // readable.
    va_copy(copy, args);
    std::vsnprintf(text, sizeof(text), format, copy);
    va_end(copy);
    if (std::strstr(text, "registered twice") != nullptr) {
        ++g_classRegistryTestDuplicateReports;
    }
    return true;
}

class ClassRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        // The listener outlives each test, so it is added once per process; adding it for each
        // test could count one report several times.
        static bool listenerAdded = false;
        if (!listenerAdded) {
            addLogListener(classRegistryTestListener);
            listenerAdded = true;
        }
        g_classRegistryTestCalls.clear();
        createClassRegistry();
        // Only stores the callbacks; no record exists until the stage at the end runs. The second
        // argument registers the class, the third is its init callback and the last its cleanup
        // callback.
        registerClassCallbacks(kRegistryTestDerivedId, classRegistryTestRegisterDerived,
                               classRegistryTestInitDerived, nullptr, nullptr);
        registerClassCallbacks(kRegistryTestAbstractId, classRegistryTestRegisterAbstract, nullptr, nullptr,
                               nullptr);
        registerClassCallbacks(kRegistryTestBaseId, classRegistryTestRegisterBase, classRegistryTestInitBase,
                               nullptr, nullptr);
        registerClassCallbacks(kRegistryTestLeafId, classRegistryTestRegisterLeaf, nullptr, nullptr,
                               classRegistryTestCleanupLeaf);
        // Adds the records and also builds the derivation matrix, which the derivation queries
        // need.
        runClassRegistrationCallbacks();
    }
    // The cleanup callbacks run while the registry still exists. Tests that already ran the
    // cleanup stage are unaffected, because a second pass finds no rows.
    void TearDown() override {
        runClassCleanupCallbacks();
        destroyClassRegistry();
    }

    // The query appends to its output, so a fresh array gives just its own result; the copy to a
    // standard vector lets the tests compare it with a literal list.
    static std::vector<int32_t> derivedIds(int32_t baseId, bool skipAbstract) {
        DynamicArray<int32_t> out;
        findDerivedClassIds(baseId, out, skipAbstract);
        return std::vector<int32_t>(out.begin(), out.end());
    }
};

TEST_F(ClassRegistryTest, DerivedClassRegisteredFirstRegistersItsBasesAndLinksThem) {
    const ClassRecord* derived = findClassRecord(kRegistryTestDerivedId);
    const ClassRecord* base = findClassRecord(kRegistryTestBaseId);
    const ClassRecord* root = findClassRecord(kObjectClassId);
    ASSERT_NE(derived, nullptr);
    ASSERT_NE(base, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(derived->base, base);
    EXPECT_EQ(base->base, root);
    EXPECT_EQ(root->base, nullptr);
    EXPECT_EQ(root->name, "Object");
    EXPECT_EQ(root->name.size(), 6u);
    EXPECT_TRUE(root->isAbstract);
    EXPECT_EQ(root->factory, nullptr);
    EXPECT_EQ(derived->classId, kRegistryTestDerivedId);
    EXPECT_EQ(derived->name, "RegistryTestDerived");
    EXPECT_FALSE(derived->isAbstract);

    EXPECT_EQ(getBaseClassId(kRegistryTestLeafId), kRegistryTestDerivedId);
    EXPECT_EQ(getBaseClassId(kRegistryTestDerivedId), kRegistryTestBaseId);
    // Object is its own answer here although its record has a null base pointer, while the
    // unregistered id 150 gives kNoClassId. A caller walking up by id must stop at Object, or it
    // loops.
    EXPECT_EQ(getBaseClassId(kObjectClassId), kObjectClassId);
    EXPECT_EQ(getBaseClassId(150), kNoClassId);
}

TEST_F(ClassRegistryTest, SecondAddKeepsTheFirstRecord) {
    const ClassRecord* before = findClassRecord(kRegistryTestBaseId);
    // Differs from the first add in base, name, size, factory and abstract flag, so an overwrite
    // would show. The refused name must not become searchable either.
    const ClassRecord* again =
        addClassRecord(kRegistryTestBaseId, kRegistryTestDerivedId, "Other", 4, nullptr, true);
    EXPECT_EQ(again, before);
    EXPECT_EQ(again->name, "RegistryTestBase");
    EXPECT_FALSE(again->isAbstract);
    EXPECT_EQ(findClassIdByName("Other"), kNoClassId);
}

// Records are found by id without a search: a registry made anew knows none of the old one's records
// until they are added again, and then answers the new ones.
TEST_F(ClassRegistryTest, ARegistryMadeAnewFindsOnlyItsOwnRecords) {
    // Shows only that a record existed before; the pointer must not be read once the registry is
    // destroyed. A new record could even get the same address, so the checks below go by the added
    // pointer and the new name.
    const ClassRecord* old = findClassRecord(kRegistryTestBaseId);
    ASSERT_NE(old, nullptr);
    destroyClassRegistry();
    createClassRegistry();
    for (int32_t id : {kObjectClassId, kRegistryTestDerivedId, kRegistryTestBaseId, kRegistryTestLeafId}) {
        EXPECT_EQ(findClassRecord(id), nullptr) << id;
    }
    // Object has no record in the new registry, so the class is added without a base.
    const ClassRecord* added =
        addClassRecord(kRegistryTestBaseId, kNoClassId, "RegistryTestBaseAgain", 12, nullptr, false);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(findClassRecord(kRegistryTestBaseId), added);
    EXPECT_EQ(findClassRecord(kRegistryTestBaseId)->name, "RegistryTestBaseAgain");
}

TEST_F(ClassRegistryTest, ClassIdsOutsideTheMatrixAreRefused) {
    // kClassIdCount is the first id past the range, whose last valid id is one less. A refused add
    // returns null and leaves its name unknown.
    EXPECT_EQ(addClassRecord(kClassIdCount, 0, "RegistryTestTooLarge", 8, nullptr, false), nullptr);
    EXPECT_EQ(addClassRecord(-3, 0, "RegistryTestNegative", 8, nullptr, false), nullptr);
    EXPECT_EQ(findClassIdByName("RegistryTestTooLarge"), kNoClassId);
    registerClassCallbacks(kClassIdCount, classRegistryTestFirstInit, nullptr, nullptr, nullptr);
    runClassInitCallbacks();
    for (int32_t call : g_classRegistryTestCalls) {
        EXPECT_NE(call, 1);
    }
}

TEST_F(ClassRegistryTest, NamesAndIdsLookUpBothWays) {
    EXPECT_EQ(findClassIdByName("RegistryTestBase"), kRegistryTestBaseId);
    EXPECT_EQ(findClassIdByName(String("RegistryTestLeaf")), kRegistryTestLeafId);
    EXPECT_EQ(findClassIdByName("Object"), kObjectClassId);
    // Only a whole name in exact case matches: this one is just the start of registered names, the
    // next runs one letter past one, and the third differs in case.
    EXPECT_EQ(findClassIdByName("RegistryTest"), kNoClassId);
    EXPECT_EQ(findClassIdByName("RegistryTestBaseX"), kNoClassId);
    EXPECT_EQ(findClassIdByName("registrytestbase"), kNoClassId);
    EXPECT_EQ(findClassIdByName(static_cast<const char*>(nullptr)), kNoClassId);
    EXPECT_EQ(getClassName(kRegistryTestAbstractId), "RegistryTestAbstract");
    // An id within the range but without a record, a negative id, a very large id and a null
    // object all give an empty name.
    EXPECT_TRUE(getClassName(150).empty());
    EXPECT_TRUE(getClassName(-1).empty());
    EXPECT_TRUE(getClassName(100000).empty());
    EXPECT_TRUE(getClassNameOfObject(nullptr).empty());
}

TEST_F(ClassRegistryTest, EveryRegisteredClassDerivesFromItselfAndFromObject) {
    int registered = 0;
    for (int32_t c = 0; c < kClassIdCount; ++c) {
        if (findClassRecord(c) == nullptr) {
            continue;
        }
        ++registered;
        EXPECT_TRUE(isDerivedFrom(c, c)) << c;
        EXPECT_TRUE(isDerivedFrom(c, kObjectClassId)) << c;
    }
    // Object and the four test classes make five; without this the loop would also pass on an
    // empty registry.
    EXPECT_GE(registered, 5);
}

TEST_F(ClassRegistryTest, DerivationFollowsBaseChainsOnly) {
    struct Case {
        int32_t derived;
        int32_t base;
        bool expected;
    };
    // Covers the chain in both directions, two classes that share base 205, and ids without a
    // record. An unregistered id does not even derive from itself, and ids at or past the limit
    // are answered with false.
    const Case cases[] = {
        {kRegistryTestLeafId, kRegistryTestBaseId, true},
        {kRegistryTestLeafId, kRegistryTestDerivedId, true},
        {kRegistryTestBaseId, kRegistryTestLeafId, false},
        {kRegistryTestDerivedId, kRegistryTestAbstractId, false},
        {kRegistryTestAbstractId, kRegistryTestBaseId, true},
        {kObjectClassId, kRegistryTestBaseId, false},
        {150, 150, false}, // not registered
        {150, kObjectClassId, false},
        {-1, kObjectClassId, false},
        {kRegistryTestBaseId, kClassIdCount, false},
        {kClassIdCount, kClassIdCount, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isDerivedFrom(c.derived, c.base), c.expected) << c.derived << " from " << c.base;
    }
}

TEST_F(ClassRegistryTest, ClassesAddedAfterTheMatrixBuildAreNotInIt) {
    // The record exists at once, but derivation is answered from the matrix, so 230 does not count
    // as derived even from itself until the registration stage runs again and rebuilds it.
    ASSERT_NE(addClassRecord(230, kRegistryTestBaseId, "RegistryTestLate", 8, nullptr, false), nullptr);
    EXPECT_FALSE(isDerivedFrom(230, 230));
    runClassRegistrationCallbacks();
    EXPECT_TRUE(isDerivedFrom(230, kRegistryTestBaseId));
}

TEST_F(ClassRegistryTest, DerivedClassIdsAreAppendedInAscendingOrder) {
    using Ids = std::vector<int32_t>;
    // The order is by id, not by depth: 200 comes before its base 205. Skipping abstract classes
    // drops Object and 201.
    EXPECT_EQ(derivedIds(kObjectClassId, true),
              (Ids{kRegistryTestDerivedId, kRegistryTestBaseId, kRegistryTestLeafId}));
    EXPECT_EQ(derivedIds(kObjectClassId, false),
              (Ids{kObjectClassId, kRegistryTestDerivedId, kRegistryTestAbstractId, kRegistryTestBaseId,
                   kRegistryTestLeafId}));
    EXPECT_EQ(derivedIds(kRegistryTestDerivedId, true), (Ids{kRegistryTestDerivedId, kRegistryTestLeafId}));
    // The class asked for belongs to its own result unless it is skipped as abstract; 201 has no
    // derived classes, so nothing remains.
    EXPECT_EQ(derivedIds(kRegistryTestAbstractId, true), Ids{});
    EXPECT_EQ(derivedIds(150, false), Ids{});

    DynamicArray<int32_t> out;
    // An entry already in the array must survive, since results are added behind it.
    out.pushBack(-7);
    findDerivedClassIds(kRegistryTestLeafId, out, false);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(out[1], kRegistryTestLeafId);
}

TEST_F(ClassRegistryTest, ProduceObjectGivesNullForAbstractUnknownAndFactorylessClasses) {
    EXPECT_EQ(produceObject(kRegistryTestAbstractId, 0, kMemLabelObject, kCreateRegistered), nullptr);
    EXPECT_EQ(produceObject(150, 0, kMemLabelObject, kCreateRegistered), nullptr);
    EXPECT_EQ(produceObject(kObjectClassId, 0, kMemLabelObject, kCreateRegistered), nullptr);
    EXPECT_EQ(produceObject(-1, 0, kMemLabelObject, kCreateRegistered), nullptr);
    // Class 205 has a working factory, so null here comes from the unknown mode alone.
    EXPECT_EQ(produceObject(kRegistryTestBaseId, 0, kMemLabelObject, static_cast<ObjectCreationMode>(7)),
              nullptr);
}

TEST_F(ClassRegistryTest, ProduceObjectAssignsIdsAndEntersTheMapByMode) {
    struct Case {
        int32_t instanceId;
        ObjectCreationMode mode;
        bool mapped;
    };
    // Id 0 asks for a generated id, while any other value is used as given. The load mode still
    // sets the id but leaves the object out of the map, so a lookup by id finds nothing.
    const Case cases[] = {
        {0, kCreateRegistered, true},    {0, kCreateUnlocked, true},    {0, kCreateForLoad, false},
        {4000, kCreateRegistered, true}, {4002, kCreateUnlocked, true}, {4004, kCreateForLoad, false},
    };
    for (const Case& c : cases) {
        Object* object = produceObject(kRegistryTestLeafId, c.instanceId, kMemLabelObject, c.mode);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getClassIdBits(), kRegistryTestLeafId);
        EXPECT_EQ(object->getMemoryLabel(), kMemLabelObject);
        EXPECT_EQ(getClassNameOfObject(object), "RegistryTestLeaf");
        const int32_t id = object->getInstanceId();
        if (c.instanceId != 0) {
            EXPECT_EQ(id, c.instanceId);
        } else {
            // Generated ids are negative and even, which keeps them apart from the positive ids
            // passed in by the table.
            EXPECT_LT(id, 0);
            EXPECT_EQ(id % 2, 0);
        }
        EXPECT_EQ(findObjectByInstanceId(id), c.mapped ? object : nullptr) << c.instanceId << " " << c.mode;
        destroyObject(object);
        // Destroying an object must also remove its map entry, or the lookup would return a
        // dangling pointer.
        EXPECT_EQ(findObjectByInstanceId(id), nullptr);
    }
}

TEST_F(ClassRegistryTest, StagesRunInClassIdOrderAndCleanupFreesTheRows) {
    runClassInitCallbacks();
    runClassPostGraphicsInitCallbacks();
    // Classes 201 and 207 have no init callback and are passed over, and the post-graphics stage
    // adds no call.
    EXPECT_EQ(g_classRegistryTestCalls, (std::vector<int32_t>{kRegistryTestDerivedId, kRegistryTestBaseId}));
    g_classRegistryTestCalls.clear();
    runClassCleanupCallbacks();
    EXPECT_EQ(g_classRegistryTestCalls, (std::vector<int32_t>{-kRegistryTestLeafId}));
    // The rows are gone: a second clean-up calls nothing.
    g_classRegistryTestCalls.clear();
    runClassCleanupCallbacks();
    runClassInitCallbacks();
    EXPECT_TRUE(g_classRegistryTestCalls.empty());
}

TEST_F(ClassRegistryTest, DuplicateCallbacksAreReportedOnceAndTheSecondWins) {
    // The count is never reset between tests, so the checks measure its growth from here.
    const int before = g_classRegistryTestDuplicateReports.load();
    registerClassCallbacks(kRegistryTestDuplicateId, nullptr, classRegistryTestFirstInit, nullptr, nullptr);
    EXPECT_EQ(g_classRegistryTestDuplicateReports.load(), before);
    registerClassCallbacks(kRegistryTestDuplicateId, nullptr, classRegistryTestSecondInit, nullptr, nullptr);
    EXPECT_EQ(g_classRegistryTestDuplicateReports.load(), before + 1);
    g_classRegistryTestCalls.clear();
    runClassInitCallbacks();
    // The list ends in 2 and holds no 1: the second registration replaced the first instead of
    // joining it.
    EXPECT_EQ(g_classRegistryTestCalls,
              (std::vector<int32_t>{kRegistryTestDerivedId, kRegistryTestBaseId, 2}));
}

} // namespace
} // namespace vireo
