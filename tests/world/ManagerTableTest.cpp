// The manager table: binding the slots by class name, filling them from stored managers, creating the
// missing ones, checking the live managers, loading after a read, and clearing the scene settings slots.
#include "world/entities/ManagerTable.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/objects/PersistentObjectProvider.h"
#include "serialize/PendingObjectList.h"
#include "world/entities/ManagerBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vireo {

namespace {

// The class ids of the slot classes, in slot order.
constexpr std::array<int32_t, kManagerSlotCount> kManagerTableTestSlotIds = {
    129, 13, 78, 11, 94, 116, 30, 5, 98, 55, 141, 47, 147, 149, 155, 126, 19, 29, 104, 127, 157, 196};

// A class that derives from the class of slot 11 without being it.
constexpr int32_t kManagerTableTestRefinedId = 200;
constexpr int kManagerTableTestQualitySlot = kManagerSlotQualityLevels;

// What the managers were asked to do, in order.
class ManagerTableTestRecorder {
public:
    virtual ~ManagerTableTestRecorder() = default;
    // Each call appends its own text ending in a semicolon, so a single string compare checks
    // which calls came, how often and in what order.
    std::string events;
};

// The overrides do not call the Base versions; they only record. A manager named through setName
// therefore shows the name in events, as in "reset;awake0;name=TimeManager;". getClassId answers
// with the template argument, whatever class the object is registered under.
template <int32_t Id, typename Base>
class ManagerTableTestManager : public Base, public ManagerTableTestRecorder {
public:
    ManagerTableTestManager(MemoryLabel label, ObjectCreationMode mode) : Base(label, mode) {}
    int32_t getClassId() const override { return Id; }
    void reset() override { events += "reset;"; }
    void awake(int32_t mode) override { events += "awake" + std::to_string(mode) + ";"; }
    void setName(const char* name) override { events += std::string("name=") + name + ";"; }

    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(ManagerTableTestManager, label, label, mode);
    }
};

// Picks the C++ base by slot: up to kLastGlobalManagerSlot (16) it is GlobalManager, from 17 on
// SceneSettingsManager. startRegistry makes the same split for the registered base, and the two
// must stay in step.
template <size_t Slot>
using ManagerTableTestSlotManager =
    ManagerTableTestManager<kManagerTableTestSlotIds[Slot],
                            std::conditional_t<(Slot <= static_cast<size_t>(kLastGlobalManagerSlot)),
                                               GlobalManager, SceneSettingsManager>>;

// Expands to one create function for each slot index. The slot is a template argument and must be
// a constant, so the registration loop, whose slot is a run-time value, needs this table to pick a
// factory.
template <size_t... Slots>
constexpr std::array<ObjectFactory, kManagerSlotCount>
managerTableTestFactories(std::index_sequence<Slots...>) {
    return {&ManagerTableTestSlotManager<Slots>::create...};
}
constexpr std::array<ObjectFactory, kManagerSlotCount> kManagerTableTestFactories =
    managerTableTestFactories(std::make_index_sequence<kManagerSlotCount>());

using ManagerTableTestRefined = ManagerTableTestManager<kManagerTableTestRefinedId, GlobalManager>;

// A store of packages: each path lists (class id, instance id) pairs; loading an id makes an object of the
// stored class (or of the class named in loadAs, to model damaged data) under that id.
class ManagerTableTestProvider : public PersistentObjectProvider {
public:
    // An id that no package stored gives null and is not counted. For a known id the class comes
    // from classOfId, not from the package listing, which is how a listed class and a loaded class
    // can differ.
    Object* loadObject(int32_t instanceId) override {
        const auto found = classOfId.find(instanceId);
        if (found == classOfId.end()) {
            return nullptr;
        }
        ++loads;
        return produceObject(found->second, instanceId, kMemLabelObject, kCreateRegistered);
    }
    Object* loadObjectFromAnyThread(int32_t instanceId) override { return loadObject(instanceId); }
    bool isKnownInstance(int32_t instanceId) override { return classOfId.count(instanceId) != 0; }
    // The file reference calls and forgetInstance are stubs that give the same answer for any id;
    // the tests here do not look at their results.
    FileReference getFileReference(int32_t) override { return FileReference{0, 0}; }
    int32_t instanceIdFromFileReference(int32_t, int32_t) override { return 0; }
    void forgetInstance(int32_t, bool) override {}
    // Appends in stored order and leaves out untouched for an unknown path. Pairs with instance id
    // 0 are listed like the others, so the caller has to cope with them.
    void listStoredObjects(const char* packagePath, DynamicArray<StoredObjectEntry>& out) override {
        const auto found = packages.find(packagePath);
        if (found == packages.end()) {
            return;
        }
        for (const StoredObjectEntry& entry : found->second) {
            out.pushBack(entry);
        }
    }
    // The count lets a test see whether createMissingManagers got as far as raising the floor:
    // once after success, not at all after a failed rebuild.
    void raiseIdCounterFloor() override {
        ++floorRaises;
        reserveLowRuntimeIds();
    }

    // Stores an object of classId as instanceId in the package; loadAs is the class it is read as.
    void store(const char* path, int32_t classId, int32_t instanceId, int32_t loadAs = kNoClassId) {
        packages[path].push_back(StoredObjectEntry{classId, instanceId});
        // A pair with id 0 stays in the package listing but gets no entry here, so it can be
        // collected but not loaded. With store("damaged.data", 129, 50, 47) the listing says class
        // 129 while loading id 50 makes an object of class 47.
        if (instanceId != 0) {
            classOfId[instanceId] = loadAs != kNoClassId ? loadAs : classId;
        }
    }

    std::map<std::string, std::vector<StoredObjectEntry>> packages;
    // Shared by all packages, so storing an id a second time changes what it loads as everywhere.
    // The tests give each package its own ids for this reason.
    std::map<int32_t, int32_t> classOfId;
    int loads = 0;
    int floorRaises = 0;
};

struct ManagerTableTestReport {
    std::string text;
    DiagnosticFlags flags;
    int32_t instanceId;
};
// The hooks are plain functions without a context argument, so what they catch has to live in
// globals. startRegistry empties both lists, which keeps one test's output out of the next.
std::vector<ManagerTableTestReport> g_managerTableTestReports;
std::vector<std::string> g_managerTableTestLogLines;

void managerTableTestPostReport(const String& fullText, const char*, const char*, int, DiagnosticFlags flags,
                                int32_t instanceId, int32_t) {
    // The text is copied into a std::string, so the record does not depend on fullText after the
    // hook returns.
    g_managerTableTestReports.push_back({fullText.c_str(), flags, instanceId});
}

bool managerTableTestLogHook(int, const char* format, va_list args) {
    // Text past 1023 characters is cut off, and countLogLines cannot find what was cut. This
    // matters for the warning that lists 17 managers in one message.
    char line[1024];
    va_list copy;
    // vsnprintf uses up the list it is given, so it works on a copy and args stays usable for
    // whoever called the hook.
    va_copy(copy, args);
    std::vsnprintf(line, sizeof(line), format, copy);
    va_end(copy);
    g_managerTableTestLogLines.push_back(line);
    return false;
}

} // namespace

// Each test starts with an empty table bound to a full registry and ends with all objects
// destroyed. The table, the registry, the provider and the hooks are global, so whatever a test
// changes there has to be undone in stopRegistry.
class ManagerTableTestFixture : public testing::Test {
protected:
    void SetUp() override { startRegistry({}); }
    void TearDown() override { stopRegistry(); }

    // Registers the manager bases, every slot class except the slots in missing, and a class derived from
    // the class of slot 11; then binds the table.
    void startRegistry(std::vector<int> missing) {
        g_managerTableTestReports.clear();
        g_managerTableTestLogLines.clear();
        setDiagnosticPostReportHook(managerTableTestPostReport);
        setLogHook(managerTableTestLogHook);
        createClassRegistry();
        // The two bases go in before the slot classes, whose records name them as parents by class
        // id.
        registerGlobalManagerClass();
        registerSceneSettingsManagerClass();
        for (int slot = 0; slot < kManagerSlotCount; ++slot) {
            bool skip = false;
            for (int m : missing) {
                skip = skip || m == slot;
            }
            if (skip) {
                continue;
            }
            const int32_t base =
                slot <= kLastGlobalManagerSlot ? GlobalManager::kClassId : SceneSettingsManager::kClassId;
            addClassRecord(kManagerTableTestSlotIds[slot], base, getManagerSlotClassName(slot),
                           static_cast<int32_t>(sizeof(ManagerTableTestSlotManager<0>)),
                           kManagerTableTestFactories[slot], false);
        }
        // In C++ this class derives straight from GlobalManager; only this record makes it a child
        // of the class of slot 11 (id 47). Tests that expect it to count as a quality-level
        // manager rely on the registry, not on the C++ type.
        addClassRecord(kManagerTableTestRefinedId, kManagerTableTestSlotIds[kManagerTableTestQualitySlot],
                       "ManagerTableTestRefinedQualityLevels", sizeof(ManagerTableTestRefined),
                       &ManagerTableTestRefined::create, false);
        runClassRegistrationCallbacks();
        // Binding looks classes up by their registered name, so it has to come after all the
        // records are added; a name added later would leave its slot at kNoClassId.
        initManagerTable();
    }

    void stopRegistry() {
        // Tests keep their provider as a local variable, which is gone by the time TearDown runs.
        // It is detached first so that nothing below can call it.
        setPersistentObjectProvider(nullptr);
        DynamicArray<Object*> live;
        // The list is complete before the first object is destroyed, so destroying does not
        // disturb the search. Passing false takes in derived classes too, which is why asking for
        // kObjectClassId reaches the managers.
        findObjectsOfClass(kObjectClassId, &live, false);
        for (Object* object : live) {
            destroyObject(object);
        }
        for (int slot = 0; slot < kManagerSlotCount; ++slot) {
            // Destroying the objects should already have emptied each slot. The slot is cleared by
            // hand as well, so a failure here does not hand a dead pointer or an old class id to
            // the next test.
            EXPECT_EQ(getManagerFromTable(slot), nullptr) << slot;
            getManagerTable().managers[slot] = nullptr;
            getManagerTable().classIds[slot] = kNoClassId;
        }
        destroyClassRegistry();
        // The hooks come off after the objects and the registry are gone, so messages from the
        // teardown still go to the test lists.
        setLogHook(nullptr);
        setDiagnosticPostReportHook(nullptr);
        // Restores the flag that the last test switches off, since it outlives the fixture.
        setGameRunning(true);
    }

    // Destroys all live objects on the way, so pointers taken before the call must not be used
    // after it.
    void restartRegistry(std::vector<int> missing) {
        stopRegistry();
        startRegistry(std::move(missing));
    }

    static Object* makeManager(int32_t classId) {
        // Instance id 0 asks for a new run-time id. Making an object this way records no events:
        // the fill test expects a manager made here to hold just "awake3;" after loading.
        return produceObject(classId, 0, kMemLabelObject, kCreateRegistered);
    }
    static std::string eventsOf(Object* object) {
        // Casts sideways from Object to the second base of the test managers. A null pointer or an
        // object of another kind gives the placeholder text, so the compare fails with a readable
        // message.
        auto* recorder = dynamic_cast<ManagerTableTestRecorder*>(object);
        return recorder != nullptr ? recorder->events : "<not a test manager>";
    }
    static int countLogLines(const char* text) {
        int count = 0;
        for (const std::string& line : g_managerTableTestLogLines) {
            // Counts lines, not occurrences: a line that holds the text twice adds one. A result
            // of 1 thus means that exactly one message mentions it.
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }
    static int countReports(const char* text, DiagnosticFlags flags) {
        int count = 0;
        for (const ManagerTableTestReport& report : g_managerTableTestReports) {
            // One shared flag bit is enough, and the text may stand anywhere in the report. The
            // whole condition is evaluated before the choice between 1 and 0.
            count += report.text.find(text) != std::string::npos && (report.flags & flags) != 0 ? 1 : 0;
        }
        return count;
    }
};

TEST_F(ManagerTableTestFixture, SlotsBindToTheClassesRegisteredUnderTheSlotNames) {
    for (int slot = 0; slot < kManagerSlotCount; ++slot) {
        EXPECT_EQ(getManagerTable().classIds[slot], kManagerTableTestSlotIds[slot]) << slot;
        // Binding sets class ids only; it creates no managers.
        EXPECT_EQ(getManagerFromTable(slot), nullptr) << slot;
    }
    EXPECT_EQ(getManagerSlotClassName(kManagerSlotTime), std::string("TimeManager"));
    EXPECT_EQ(getManagerSlotClassName(kManagerSlotDelayedCalls), std::string("DelayedCallManager"));
    EXPECT_EQ(getManagerSlotClassName(kManagerSlotCount), nullptr);
    EXPECT_EQ(getManagerSlotClassName(-1), nullptr);

    // Names that are not registered leave their slots unbound without a report; binding again keeps the
    // managers that sit in the slots.
    restartRegistry({kManagerSlotAudio, kManagerSlotCameraFacingSpriteSettings});
    Object* time = makeManager(kManagerTableTestSlotIds[kManagerSlotTime]);
    setManagerInTable(kManagerSlotTime, time);
    initManagerTable();
    EXPECT_EQ(getManagerTable().classIds[kManagerSlotAudio], kNoClassId);
    EXPECT_EQ(getManagerTable().classIds[kManagerSlotCameraFacingSpriteSettings], kNoClassId);
    // 78 is the id at index 2 of the slot ids, so unbound slots do not shift the binding of the
    // others.
    EXPECT_EQ(getManagerTable().classIds[kManagerSlotNameTables], 78);
    EXPECT_EQ(getManagerFromTable(kManagerSlotTime), time);
    EXPECT_TRUE(g_managerTableTestReports.empty());
}

TEST_F(ManagerTableTestFixture, WithoutStoredManagersTheSeventeenGlobalManagersAreCreated) {
    // No provider is set in this test, so nothing counts as stored and each global slot, 0 to 16,
    // needs a new manager.
    EXPECT_EQ(createMissingManagers("startup.data"), "");
    for (int slot = 0; slot < kManagerSlotCount; ++slot) {
        Object* manager = getManagerFromTable(slot);
        if (slot > kLastGlobalManagerSlot) {
            EXPECT_EQ(manager, nullptr) << slot;
            continue;
        }
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_EQ(manager->getClassId(), kManagerTableTestSlotIds[slot]);
        EXPECT_LT(manager->getInstanceId(), 0);
        // makeManager uses kMemLabelObject, so this label shows that the manager was made by the
        // table code.
        EXPECT_EQ(manager->getMemoryLabel(), kMemLabelManagers);
        EXPECT_EQ(eventsOf(manager), std::string("reset;awake0;name=") + getManagerSlotClassName(slot) + ";");
    }
    // One warning names the data and every manager it lacks, with its class.
    EXPECT_EQ(countLogLines("lacks"), 1);
    EXPECT_EQ(countLogLines("The start-up data 'startup.data' lacks 17 global managers"), 1);
    for (int slot = 0; slot <= kLastGlobalManagerSlot; ++slot) {
        const std::string named = std::string(getManagerSlotClassName(slot)) + " (class " +
                                  std::to_string(kManagerTableTestSlotIds[slot]) + ")";
        EXPECT_EQ(countLogLines(named.c_str()), 1) << named;
    }
    EXPECT_TRUE(g_managerTableTestReports.empty());

    // The run-time ids continue below the low reserve.
    Object* later = makeManager(kManagerTableTestSlotIds[kManagerSlotSceneRender]);
    EXPECT_LE(later->getInstanceId(), -10002);
}

TEST_F(ManagerTableTestFixture, StoredGlobalManagersAreCollectedSortedAndUsedBeforeCreating) {
    ManagerTableTestProvider provider;
    setPersistentObjectProvider(&provider);
    // In package order: two quality-level managers, a time manager, a scene settings manager (not global),
    // a pair without an instance id.
    provider.store("startup.data", 47, 22);
    provider.store("startup.data", 5, 20);
    provider.store("startup.data", 104, 24);
    provider.store("startup.data", 47, 26);
    provider.store("startup.data", 98, 0);
    provider.store("other.data", 13, 40);

    StoredManagerList stored;
    stored.pushBack(StoredObjectEntry{1, 1}); // replaced, not appended to
    collectStoredManagers(String("startup.data"), stored);
    // Five pairs are stored under this path. Class 104 belongs to slot 18, above the last global
    // slot 16, and is dropped, which leaves four.
    ASSERT_EQ(stored.size(), 4u);
    const int32_t expected[4][2] = {{5, 20}, {47, 22}, {47, 26}, {98, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(stored[i].classId, expected[i][0]) << i;
        EXPECT_EQ(stored[i].instanceId, expected[i][1]) << i;
    }
    StoredManagerList none;
    collectStoredManagers(String("missing.data"), none);
    EXPECT_TRUE(none.empty());

    // Two pairs have class 47. The lookup gives the first of them in the sorted list, id 22, and
    // not id 26.
    Object* quality = findStoredManager(stored, 47);
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(quality->getInstanceId(), 22);
    EXPECT_EQ(findStoredManager(stored, 98), nullptr); // instance id 0
    EXPECT_EQ(findStoredManager(stored, 13), nullptr); // not in this package
    // Class 6 would sort between the stored 5 and 47, so the search ends between two entries
    // instead of at either end of the list.
    EXPECT_EQ(findStoredManager(stored, 6), nullptr);

    EXPECT_EQ(createMissingManagers("startup.data"), "");
    // The same pointer as before: the object already loaded for id 22 is used again. The second
    // pair, id 26, must stay unloaded, because two live managers of class 47 would make the
    // rebuild fail.
    EXPECT_EQ(getManagerFromTable(kManagerSlotQualityLevels), quality);
    ASSERT_NE(getManagerFromTable(kManagerSlotTime), nullptr);
    EXPECT_EQ(getManagerFromTable(kManagerSlotTime)->getInstanceId(), 20);
    // The stored managers are taken as they are: neither reset nor awoken here.
    EXPECT_EQ(eventsOf(getManagerFromTable(kManagerSlotTime)), "");
    // Of the 17 global slots only those of classes 47 and 5 are served from the package. The pair
    // of class 98 has instance id 0, so it counts as lacking, which makes 15.
    EXPECT_EQ(countLogLines("lacks 15 global managers"), 1);
    EXPECT_EQ(countLogLines("lacks"), 1);
    EXPECT_EQ(provider.floorRaises, 1);
}

TEST_F(ManagerTableTestFixture, RebuildReportsGlobalSlotsWithNoneOrSeveralManagers) {
    for (int slot = 0; slot < kManagerSlotCount; ++slot) {
        if (slot != kManagerSlotQualityLevels && slot != kManagerSlotTime) {
            makeManager(kManagerTableTestSlotIds[slot]);
        }
    }
    Object* quality = makeManager(47);
    Object* second = makeManager(47);
    String text = rebuildManagerTable();
    EXPECT_NE(std::string(text.c_str()).find("More than one manager of class GraphicsQualityLevels"),
              std::string::npos)
        << text.c_str();
    EXPECT_NE(std::string(text.c_str()).find("No manager of class TimeManager"), std::string::npos)
        << text.c_str();
    // Each faulty slot adds one line that ends in a newline: one for the class with two managers,
    // one for the class with none.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    // With two candidates the rebuild does not choose; the slot stays empty, just as it does with
    // none.
    EXPECT_EQ(getManagerFromTable(kManagerSlotQualityLevels), nullptr);
    EXPECT_EQ(getManagerFromTable(kManagerSlotTime), nullptr);
    EXPECT_NE(getManagerFromTable(kManagerSlotDelayedCalls), nullptr);
    EXPECT_NE(getManagerFromTable(kManagerSlotLightmaps), nullptr);

    // A manager of a class derived from the slot's class fills the slot; scene slots may stay empty.
    destroyObject(second);
    destroyObject(quality);
    Object* refined = makeManager(kManagerTableTestRefinedId);
    makeManager(kManagerTableTestSlotIds[kManagerSlotTime]);
    destroyObject(getManagerFromTable(kManagerSlotLightmaps));
    EXPECT_EQ(rebuildManagerTable(), "");
    EXPECT_EQ(getManagerFromTable(kManagerSlotQualityLevels), refined);
    EXPECT_EQ(getManagerFromTable(kManagerSlotLightmaps), nullptr);

    // createMissingManagers turns a failed rebuild into its error and leaves the id floor alone.
    ManagerTableTestProvider provider;
    setPersistentObjectProvider(&provider);
    // The provider has no packages and refined is the one live manager that fits slot 11, so the
    // second one comes from this call: a live manager of a derived class does not keep it from
    // creating one of class 47.
    const String error = createMissingManagers("startup.data");
    EXPECT_NE(std::string(error.c_str()).find("More than one manager of class GraphicsQualityLevels"),
              std::string::npos)
        << error.c_str();
    EXPECT_EQ(provider.floorRaises, 0);
}

TEST_F(ManagerTableTestFixture, FillAfterLoadBindsExactClassesAndCreatesWhatIsMissing) {
    Object* first = makeManager(47);
    Object* second = makeManager(47);
    // Of several managers of the same class the fill takes the one at the lower address, so the
    // test works out which that is instead of relying on creation order.
    Object* lower = first < second ? first : second;
    // Unlike the rebuild, the fill wants the exact class. This manager must neither take slot 11
    // nor count as a further duplicate.
    makeManager(kManagerTableTestRefinedId);
    Object* loaded = makeManager(kManagerTableTestSlotIds[kManagerSlotInput]);
    PendingObjectList pending(kMemLabelDefault);
    pending.add(loaded);

    fillManagerTableAfterLoad(pending);
    // The fill awakes the pending objects itself, with mode 3, and leaves the bucket empty.
    EXPECT_EQ(pending.getBucket(0).size(), 0u);
    EXPECT_EQ(eventsOf(loaded), "awake3;");
    EXPECT_EQ(getManagerFromTable(kManagerSlotInput), loaded);
    EXPECT_EQ(getManagerFromTable(kManagerSlotQualityLevels), lower);
    // The duplicate is reported as an error, yet the slot is still filled. The rebuild leaves such
    // a slot empty.
    EXPECT_EQ(countReports("GraphicsQualityLevels", kDiagnosticError), 1);
    ASSERT_EQ(g_managerTableTestReports.size(), 1u);
    EXPECT_EQ(g_managerTableTestReports[0].instanceId, 0);

    // Every other slot, the scene settings slots included, got a new manager, without log lines.
    for (int slot = 0; slot < kManagerSlotCount; ++slot) {
        Object* manager = getManagerFromTable(slot);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_EQ(manager->getClassId(), kManagerTableTestSlotIds[slot]);
        // These two slots hold managers that existed before the call, so they lack the reset,
        // awake and name events of a newly created one.
        if (slot != kManagerSlotInput && slot != kManagerSlotQualityLevels) {
            EXPECT_EQ(eventsOf(manager),
                      std::string("reset;awake0;name=") + getManagerSlotClassName(slot) + ";");
        }
    }
    EXPECT_EQ(countLogLines("lacks"), 0);
}

TEST_F(ManagerTableTestFixture, EssentialManagersLoadInOrderAndStopAtTheFirstMissingOne) {
    ManagerTableTestProvider provider;
    setPersistentObjectProvider(&provider);
    provider.store("complete.data", 129, 10);
    provider.store("complete.data", 13, 12);
    provider.store("complete.data", 141, 14);
    provider.store("complete.data", 30, 16);
    provider.store("complete.data", 47, 18);
    EXPECT_EQ(loadEssentialManagers(String("complete.data")), "");
    // The loading order is not slot order: slot 10 comes before slot 6. The classes are 129, 13,
    // 141, 30 and 47, and the ids below follow the same order.
    const int essential[5] = {0, 1, 10, 6, 11};
    const int32_t ids[5] = {10, 12, 14, 16, 18};
    for (int k = 0; k < 5; ++k) {
        ASSERT_NE(getManagerFromTable(essential[k]), nullptr) << k;
        EXPECT_EQ(getManagerFromTable(essential[k])->getInstanceId(), ids[k]);
    }
    EXPECT_EQ(getManagerFromTable(kManagerSlotTime), nullptr);

    // A file without the class of slot 10: slots 0 and 1 are loaded, slot 10 is emptied and the slots after
    // it keep what they held.
    provider.store("partial.data", 129, 30);
    provider.store("partial.data", 13, 32);
    provider.store("partial.data", 30, 36);
    provider.store("partial.data", 47, 38);
    // Both slots come after slot 10 in the loading order, although slot 6 has a lower index.
    // Loading stops at slot 10, so their managers from the first load must still be there.
    Object* keptSprites = getManagerFromTable(kManagerSlotShaderReferences);
    Object* keptQuality = getManagerFromTable(kManagerSlotQualityLevels);
    const String error = loadEssentialManagers(String("partial.data"));
    EXPECT_NE(std::string(error.c_str()).find("slot 10"), std::string::npos) << error.c_str();
    // The position counts from 0 in the loading order: slot 0 is 0, slot 1 is 1, slot 10 is 2. The
    // message carries both the slot and the position.
    EXPECT_NE(std::string(error.c_str()).find("essential manager 2"), std::string::npos) << error.c_str();
    EXPECT_EQ(getManagerFromTable(kManagerSlotApplicationSettings)->getInstanceId(), 30);
    EXPECT_EQ(getManagerFromTable(kManagerSlotInput)->getInstanceId(), 32);
    EXPECT_EQ(getManagerFromTable(kManagerSlotRuntimeOptions), nullptr);
    EXPECT_EQ(getManagerFromTable(kManagerSlotShaderReferences), keptSprites);
    EXPECT_EQ(getManagerFromTable(kManagerSlotQualityLevels), keptQuality);

    // A stored pair whose object reads as another class fails at its own position.
    provider.store("damaged.data", 129, 50, 47);
    const String wrongClass = loadEssentialManagers(String("damaged.data"));
    // The pair is found under class 129, but id 50 loads as class 47. The check is on the loaded
    // object, so position 0 fails and slot 0 is emptied, while slot 1 keeps id 32 from the load
    // before.
    EXPECT_NE(std::string(wrongClass.c_str()).find("slot 0"), std::string::npos) << wrongClass.c_str();
    EXPECT_NE(std::string(wrongClass.c_str()).find("essential manager 0"), std::string::npos);
    EXPECT_EQ(getManagerFromTable(kManagerSlotApplicationSettings), nullptr);
    EXPECT_EQ(getManagerFromTable(kManagerSlotInput)->getInstanceId(), 32);
}

TEST_F(ManagerTableTestFixture, DestroyingAManagerEmptiesExactlyTheSlotsThatHoldIt) {
    ASSERT_EQ(createMissingManagers(""), "");
    Object* delayed = getManagerFromTable(kManagerSlotDelayedCalls);
    destroyObject(delayed);
    for (int slot = 0; slot <= kLastGlobalManagerSlot; ++slot) {
        // Compares two truth values: the slot is empty exactly when it is the one whose manager
        // was destroyed, so a slot cleared by mistake fails as well.
        EXPECT_EQ(getManagerFromTable(slot) == nullptr, slot == kManagerSlotDelayedCalls) << slot;
    }

    Object* shared = getManagerFromTable(kManagerSlotTime);
    // Puts one manager into two slots. Destroying it must clear both, so the cleanup cannot stop
    // at the first match.
    setManagerInTable(kManagerSlotDelayedCalls, shared);
    destroyObject(shared);
    EXPECT_EQ(getManagerFromTable(kManagerSlotTime), nullptr);
    EXPECT_EQ(getManagerFromTable(kManagerSlotDelayedCalls), nullptr);
    EXPECT_NE(getManagerFromTable(kManagerSlotPhysics), nullptr);

    setManagerInTable(kManagerSlotCount, shared); // refused with a report
    EXPECT_EQ(countReports("out of range", kDiagnosticError), 1);
    // Reading is as tolerant as the name lookup: an index one past the end gives null, and a
    // negative one counts as having no manager.
    EXPECT_EQ(getManagerFromTable(kManagerSlotCount), nullptr);
    EXPECT_FALSE(hasManagerInTable(-1));
}

TEST_F(ManagerTableTestFixture, SceneSettingsManagersAreCollectedInSlotOrderAndDestroyed) {
    PendingObjectList pending(kMemLabelDefault);
    // With nothing pending and nothing live, the fill creates a manager for each of the 22 slots,
    // which is how the scene settings slots get theirs here.
    fillManagerTableAfterLoad(pending);
    std::vector<int32_t> expected;
    for (int slot = kLastGlobalManagerSlot + 1; slot < kManagerSlotCount; ++slot) {
        expected.push_back(getManagerFromTable(slot)->getInstanceId());
    }
    DynamicArray<int32_t> ids;
    // A value put in beforehand shows that the ids are appended: 7 stays in front and the five ids
    // of slots 17 to 21 follow, six in all. collectStoredManagers, in contrast, replaces its list.
    ids.pushBack(7);
    collectSceneSettingsManagerIds(ids);
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(ids[0], 7);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ids[i + 1], expected[i]);
    }

    // One manager in two slots is destroyed once.
    Object* lightmaps = getManagerFromTable(kManagerSlotLightmaps);
    Object* replaced = getManagerFromTable(kManagerSlotNavigationScene);
    setManagerInTable(kManagerSlotNavigationScene, lightmaps);
    // Overwriting a slot does not destroy the manager it held. With no slot pointing to it any
    // more, destroySceneSettingsManagers would miss it and the count of 0 below would fail.
    destroyObject(replaced);
    destroySceneSettingsManagers();
    for (int slot = 0; slot < kManagerSlotCount; ++slot) {
        EXPECT_EQ(getManagerFromTable(slot) == nullptr, slot > kLastGlobalManagerSlot) << slot;
    }
    // The ids were copied before the managers went, so they can still be looked up here without
    // touching the destroyed objects.
    for (int32_t id : expected) {
        EXPECT_EQ(findObjectByInstanceId(id), nullptr);
    }
    // Without a list the call only counts. No object has exactly the base class, so the 17 below
    // also shows that false includes derived classes.
    EXPECT_EQ(findObjectsOfClass(SceneSettingsManager::kClassId, nullptr, false), 0);
    EXPECT_EQ(findObjectsOfClass(GlobalManager::kClassId, nullptr, false), 17);
}

TEST_F(ManagerTableTestFixture, TheGameRunsUnlessSwitchedOff) {
    EXPECT_TRUE(isGameRunning());
    setGameRunning(false);
    EXPECT_FALSE(isGameRunning());
}

} // namespace vireo
