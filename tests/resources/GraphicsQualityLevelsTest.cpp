// The quality levels: the built-in levels, validation, choosing a level (the settings store, the texture,
// detail-level and screen services it drives), the setters, the transfers in both byte orders and the
// conversions of every older stored version.
#include "resources/settings/GraphicsQualityLevels.h"

#include "SettingsTestSupport.h"
#include "core/objects/ClassRegistry.h"
#include "resources/settings/SettingsServices.h"
#include "serialize/StringTransfers.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vireo {

namespace {

constexpr uint32_t kQualityTestSize = static_cast<uint32_t>(sizeof(GraphicsQualityLevels));

// ---- the services, as the higher layers would install them ----------------------------------------------

struct QualityTestServices {
    // The store starts empty: reads return the caller's default until a write, or a test, sets
    // storeHasValue.
    bool storeHasValue = false;
    int32_t storedValue = 0;
    int storeWrites = 0;
    int mipLimitCalls = 0;
    // The -1 here and in the fields below is a value no validated level holds, so a check of an
    // applied value cannot pass when the service was not called.
    int32_t mipLimit = -1;
    bool mipApply = false;
    int anisotropicCalls = 0;
    int32_t anisotropicMode = -1;
    DetailLevelSettings detailLevels{-1.0f, -1};
    bool hasDetailTable = true;
    // -1 in a pending field means that no change of it is waiting, and the value in use is taken
    // from current instead.
    ScreenModeValues pending{-1, -1, -1, -1};
    ScreenModeValues current{800, 600, 0, 60};
    int setModeCalls = 0;
    ScreenModeValues setModeValues{0, 0, 0, 0};
};

// The services are plain function pointers without a context argument, so their records have to be
// global. SetUp replaces the whole struct before each test.
QualityTestServices g_qualityTest;

// Passing defaultValue back is what lets a caller keep its own index when nothing is stored.
int32_t qualityTestReadSetting(const String& name, int32_t defaultValue) {
    EXPECT_TRUE(name == kQualityLevelSettingName);
    return g_qualityTest.storeHasValue ? g_qualityTest.storedValue : defaultValue;
}

// The value is kept as well as counted, so a later read through qualityTestReadSetting returns it.
bool qualityTestWriteSetting(const String& name, int32_t value) {
    EXPECT_TRUE(name == kQualityLevelSettingName);
    ++g_qualityTest.storeWrites;
    g_qualityTest.storeHasValue = true;
    g_qualityTest.storedValue = value;
    return true;
}

void qualityTestSetMipLimit(int32_t limit, bool apply) {
    ++g_qualityTest.mipLimitCalls;
    g_qualityTest.mipLimit = limit;
    g_qualityTest.mipApply = apply;
}

void qualityTestSetAnisotropic(int32_t mode) {
    ++g_qualityTest.anisotropicCalls;
    g_qualityTest.anisotropicMode = mode;
}

DetailLevelSettings* qualityTestDetailLevels() {
    // Null stands for a detail-level table that is not there yet, although the source function
    // itself is installed.
    return g_qualityTest.hasDetailTable ? &g_qualityTest.detailLevels : nullptr;
}

void qualityTestPending(ScreenModeValues& values) {
    values = g_qualityTest.pending;
}

void qualityTestCurrent(ScreenModeValues& values) {
    values = g_qualityTest.current;
}

void qualityTestSetMode(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) {
    ++g_qualityTest.setModeCalls;
    // The flag is turned into 1 or 0 so that the recorded call can be compared with the integer
    // fields of the pending and current modes.
    g_qualityTest.setModeValues = ScreenModeValues{width, height, fullScreen ? 1 : 0, refreshRate};
}

const ScreenModeServices kQualityTestScreen = {qualityTestPending, qualityTestCurrent, qualityTestSetMode};

// ---- older stored forms ---------------------------------------------------------------------------------

// A level record with some of its members, of any version.
struct QualityTestStoredLevel {
    // The defaults describe a level of the present version with a name. Tests lower the version
    // and switch members on or off to get the older forms.
    int32_t version = kQualityLevelVersion;
    bool hasName = true;
    String name{"stored"};
    int32_t shadowQuality = 1;
    int32_t particleBudget = 77;
    // The older boolean is stored when this is set, whatever the version, so a test can also build
    // a version-2 level that still carries it.
    bool hasOldVsync = false;
    bool waitForVerticalSync = false;

    // One function describes the record to the type tree builder and writes it to the stream. The
    // tree and the bytes therefore have the same members in the same order, which the converting
    // read depends on.
    template <typename Kind> void transfer(Kind& kind) {
        kind.setVersion(version);
        if (hasName) {
            transferStringField(kind, name, "name");
        }
        kind.transfer(shadowQuality, "shadowQuality");
        kind.transfer(particleBudget, "particleBudget");
        if (hasOldVsync) {
            kind.transfer(waitForVerticalSync, "waitForVerticalSync");
            // The boolean takes one byte. Padding after it puts the next record or number back on
            // an aligned offset.
            kind.align();
        }
    }
};

// In a type tree the record needs a named node around its members, while in the byte stream the
// members follow directly and the node leaves no bytes. The name is therefore used by the builder
// alone.
template <typename Kind>
void qualityTestStoredLevelField(Kind& kind, QualityTestStoredLevel& level, const char* name) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(name, kQualityLevelTypeName, nullptr, 0);
        level.transfer(kind);
        kind.endNode();
    } else {
        level.transfer(kind);
    }
}

template <typename Kind>
void qualityTestStoredLevelList(Kind& kind, DynamicArray<QualityTestStoredLevel>& list) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode("levels", kVectorTypeName, nullptr, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        // The tree describes a single element for the whole list, taken from the first level or
        // from a default one when the list is empty. All levels of a list must therefore have the
        // same version and the same member switches, or the bytes would not match the tree.
        QualityTestStoredLevel element = list.empty() ? QualityTestStoredLevel() : list[0];
        qualityTestStoredLevelField(kind, element, kArrayElementName);
        kind.endNodeVariableSize();
        kind.endNode();
    } else {
        // The stream holds the count first and then the levels one after another, which is the
        // layout the array node describes.
        uint32_t count = static_cast<uint32_t>(list.size());
        kind.transferElementCount(count, 4);
        for (QualityTestStoredLevel& level : list) {
            level.transfer(kind);
        }
    }
}

// The manager's data of versions 4 and lower: the older ints, then either a list of levels (version 4) or
// six records under the built-in names (versions 3 and lower).
struct QualityTestStoredManager {
    int32_t version = 4;
    bool hasOldInts = true;
    // The three defaults and oldCurrent all differ, so the index after a read shows which of the
    // four the conversion took.
    int32_t oldDefaults[3] = {2, 1, 0};
    int32_t oldCurrent = 5;
    DynamicArray<QualityTestStoredLevel> list;
    QualityTestStoredLevel named[kBuiltinQualityLevelCount];
    // Stored last: reading back 6 also shows that everything before it was consumed with the right
    // size.
    int32_t lodLevelFloor = 6;

    template <typename Kind> void transfer(Kind& kind) {
        kind.setVersion(version);
        if (hasOldInts) {
            kind.transfer(oldDefaults[0], "standaloneDefaultLevel");
            kind.transfer(oldDefaults[1], "webPlayerDefaultLevel");
            kind.transfer(oldDefaults[2], "handheldDefaultLevel");
            kind.transfer(oldCurrent, "currentLevel");
        }
        // Version 5, used by the vsync test, takes the list branch too. Lower versions have no
        // list and no count, and each record is found by its field name.
        if (version >= 4) {
            qualityTestStoredLevelList(kind, list);
        } else {
            for (int i = 0; i < kBuiltinQualityLevelCount; ++i) {
                qualityTestStoredLevelField(kind, named[i], kBuiltinQualityLevelNames[i]);
            }
        }
        kind.transfer(lodLevelFloor, "lodLevelFloor");
    }
};

// Builds the type tree and then the bytes from the same record. Both passes call the record's own
// transfer, so the record must not be changed between them.
template <typename Record> void qualityTestStore(Record& record, TypeTree& tree, SettingsTestBytes& bytes) {
    TypeTreeBuilder builder(&tree, 0, &record, sizeof(record));
    builder.beginNode(kRootFieldName, GraphicsQualityLevels::kClassName, &record, 0);
    record.transfer(builder);
    builder.endNode();
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer;
    writer.cursor.open(&sink);
    record.transfer(writer);
    // finish has to succeed, otherwise the bytes handed back may be incomplete and the test would
    // compare against a damaged store.
    EXPECT_TRUE(writer.cursor.finish());
}

// A level list with values away from every default.
void qualityTestFillSample(GraphicsQualityLevels& q) {
    q.levels.clear();
    for (int32_t i = 0; i < 3; ++i) {
        QualityLevel level;
        // The three names cover different string sizes: "abc" needs one pad byte after its 4-byte
        // length and 3 characters, the second is long, and the third has no characters at all.
        level.name = i == 1 ? "a longer level name of many characters" : (i == 0 ? "abc" : "");
        level.renderLightLimit = 10 + i;
        level.shadowQuality = 2;
        level.resolutionTier = 3;
        level.shadowFitMode = 0;
        level.shadowSplitCount = 4;
        // 12.5, 13.5 and 14.5 have exact binary forms, so the tests can compare them with plain
        // equality.
        level.shadowRange = 12.5f + static_cast<float>(i);
        level.skinWeightsPerVertex = 2;
        level.textureMipLimit = 7;
        level.anisotropicMode = 3;
        level.antiAliasingSamples = 8;
        level.vsyncCount = 2;
        level.cameraFeatureSwitch = 1;
        level.sceneFeatureSwitch = 1;
        level.lodBias = 0.625f;
        level.maximumLodLevel = 5;
        // The budget differs per level, as do the range and the light limit, so levels read back
        // in the wrong order would show up.
        level.particleBudget = 100000 + i;
        q.levels.pushBack(level);
    }
    // Index 2 is the last of the three levels, so it stays valid and differs from the 3 that a new
    // object starts with.
    q.currentIndex = 2;
    q.lodLevelFloor = 4;
}

} // namespace

// Installs the recording services around each test. The installed hooks are global state, so
// TearDown has to remove them, or code run by later tests would still call into these records.
class GraphicsQualityLevelsTest : public testing::Test {
protected:
    void SetUp() override {
        settingsTestResetReports();
        // Assigning a new struct clears the counters and recorded values together, so a test can
        // check absolute call counts.
        g_qualityTest = QualityTestServices();
        setQualitySettingsStore(qualityTestReadSetting, qualityTestWriteSetting);
        setTextureSettingsServices(qualityTestSetMipLimit, qualityTestSetAnisotropic);
        setDetailLevelSettingsSource(qualityTestDetailLevels);
        setScreenModeServices(&kQualityTestScreen);
    }
    // Also called in the middle of one test to get a state without services, and then again by the
    // framework. That works because it just sets fixed values and gives the same state when run
    // twice.
    void TearDown() override {
        setQualitySettingsStore(nullptr, nullptr);
        setTextureSettingsServices(nullptr, nullptr);
        setDetailLevelSettingsSource(nullptr);
        setScreenModeServices(nullptr);
        // One test stops the game, and this puts the flag back even when that test fails early.
        setGameRunning(true);
    }
};

// Counts markChanged.
class QualityTestObservedLevels : public GraphicsQualityLevels {
public:
    QualityTestObservedLevels() : GraphicsQualityLevels(kMemLabelObject, kCreateRegistered) {}
    // Counts without calling the base version, so the number is exactly how often the setters
    // marked a change.
    void markChanged() override { ++changes; }
    int changes = 0;
};

TEST_F(GraphicsQualityLevelsTest, ResetGivesTheSixBuiltinLevelsWithTheFourthCurrent) {
    GraphicsQualityLevels q(kMemLabelObject, kCreateRegistered);
    // The constructor already gives the built-in levels, so the list and index are spoiled first
    // to make reset do the work.
    q.levels.clear();
    q.currentIndex = 0;
    q.reset();
    ASSERT_EQ(q.levels.size(), 6u);
    EXPECT_EQ(q.currentIndex, 3);
    const StringVector names = q.levelNames();
    ASSERT_EQ(names.size(), 6u);
    // The tables hold one value per built-in level, from the lowest to the highest. Other tests
    // rely on them, for example on levels 4 and 5 having equal samples and vsync.
    const int32_t budgets[6] = {4, 16, 64, 256, 1024, 4096};
    const int32_t lights[6] = {0, 0, 1, 2, 3, 4};
    const int32_t splits[6] = {1, 1, 1, 2, 2, 4};
    const int32_t samples[6] = {0, 0, 0, 0, 2, 2};
    const int32_t vsync[6] = {0, 0, 0, 1, 1, 1};
    const int32_t mips[6] = {1, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(names[i] == kBuiltinQualityLevelNames[i]);
        EXPECT_EQ(q.levels[i].particleBudget, budgets[i]);
        EXPECT_EQ(q.levels[i].renderLightLimit, lights[i]);
        EXPECT_EQ(q.levels[i].shadowSplitCount, splits[i]);
        EXPECT_EQ(q.levels[i].antiAliasingSamples, samples[i]);
        EXPECT_EQ(q.levels[i].vsyncCount, vsync[i]);
        EXPECT_EQ(q.levels[i].textureMipLimit, mips[i]);
        EXPECT_EQ(q.levels[i].shadowFitMode, 1);
        EXPECT_EQ(q.levels[i].maximumLodLevel, 0);
    }
    const QualityLevel fresh;
    EXPECT_TRUE(fresh.name == kDefaultQualityLevelName);
    // The lowest level keeps the range and bias of a newly constructed QualityLevel, so changing
    // those defaults changes this level as well.
    EXPECT_EQ(q.levels[0].shadowRange, fresh.shadowRange);
    EXPECT_EQ(q.levels[0].lodBias, fresh.lodBias);
    EXPECT_EQ(q.levels[1].shadowRange, q.levels[2].shadowRange);
    EXPECT_EQ(q.levels[3].lodBias, 1.0f);
    // The current index is 3, so the shortcut has to return the range of the fourth level.
    EXPECT_EQ(q.currentShadowRange(), q.levels[3].shadowRange);
}

TEST_F(GraphicsQualityLevelsTest, ValidatingAnEmptyListGivesTheFourthBuiltinLevel) {
    GraphicsQualityLevels q(kMemLabelObject, kCreateRegistered);
    q.levels.clear();
    // Index 4 is out of range once the list holds a single level, so validate has to fill the list
    // before it clamps: the result is 0.
    q.currentIndex = 4;
    q.validate();
    ASSERT_EQ(q.levels.size(), 1u);
    EXPECT_EQ(q.currentIndex, 0);
    // The replacement is compared with built-in level 3, the one reset selects, though it now sits
    // at index 0.
    const QualityLevel fourth = makeBuiltinQualityLevel(3);
    EXPECT_TRUE(q.levels[0].name == fourth.name);
    EXPECT_EQ(q.levels[0].particleBudget, 256);
    EXPECT_EQ(q.levels[0].vsyncCount, 1);
    EXPECT_EQ(q.levels[0].lodBias, 1.0f);
}

TEST_F(GraphicsQualityLevelsTest, ValidateClampsEveryMemberIntoItsRange) {
    struct IntCase {
        // A pointer to member lets one loop run the same check over different fields, and
        // level.*c.member picks the field of the case.
        int32_t QualityLevel::*member;
        int32_t stored, expected;
    };
    // Members that allow a few values round down to the nearest allowed one: samples go to 0, 2, 4
    // or 8, so 6 becomes 4, and splits and skin weights go to 1, 2 or 4, so 3 becomes 2. The light
    // limit has a lower bound but keeps 99, and the particle budget is not limited, so -5 stays.
    const IntCase ints[] = {
        {&QualityLevel::antiAliasingSamples, 3, 2},   {&QualityLevel::antiAliasingSamples, 6, 4},
        {&QualityLevel::antiAliasingSamples, 9, 8},   {&QualityLevel::antiAliasingSamples, 1, 0},
        {&QualityLevel::antiAliasingSamples, -4, 0},  {&QualityLevel::antiAliasingSamples, 4, 4},
        {&QualityLevel::shadowSplitCount, 0, 1},      {&QualityLevel::shadowSplitCount, 3, 2},
        {&QualityLevel::shadowSplitCount, 5, 4},      {&QualityLevel::shadowSplitCount, 2, 2},
        {&QualityLevel::skinWeightsPerVertex, -1, 1}, {&QualityLevel::skinWeightsPerVertex, 3, 2},
        {&QualityLevel::skinWeightsPerVertex, 5, 4},  {&QualityLevel::skinWeightsPerVertex, 4, 4},
        {&QualityLevel::renderLightLimit, -3, 0},     {&QualityLevel::renderLightLimit, 99, 99},
        {&QualityLevel::shadowQuality, 3, 2},         {&QualityLevel::shadowQuality, -1, 0},
        {&QualityLevel::resolutionTier, 4, 3},        {&QualityLevel::shadowFitMode, 2, 1},
        {&QualityLevel::textureMipLimit, 11, 10},     {&QualityLevel::textureMipLimit, -1, 0},
        {&QualityLevel::anisotropicMode, 4, 3},       {&QualityLevel::vsyncCount, 3, 2},
        {&QualityLevel::maximumLodLevel, 8, 7},       {&QualityLevel::maximumLodLevel, -2, 0},
        {&QualityLevel::particleBudget, -5, -5},
    };
    for (const IntCase& c : ints) {
        // A new level per case keeps the earlier cases from influencing the result.
        QualityLevel level;
        level.*c.member = c.stored;
        level.validate();
        EXPECT_EQ(level.*c.member, c.expected) << "stored " << c.stored;
    }
    struct FloatCase {
        float QualityLevel::*member;
        float stored, expected;
    };
    // Every ordered comparison with NaN is false, so a clamp written as "below zero gives zero"
    // would let it through. The expected 0 requires a test that also catches NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const FloatCase floats[] = {
        {&QualityLevel::shadowRange, -1.0f, 0.0f}, {&QualityLevel::shadowRange, nan, 0.0f},
        {&QualityLevel::shadowRange, 3.0f, 3.0f},  {&QualityLevel::lodBias, -0.5f, 0.0f},
        {&QualityLevel::lodBias, nan, 0.0f},       {&QualityLevel::lodBias, 2.5f, 2.5f}};
    for (const FloatCase& c : floats) {
        QualityLevel level;
        level.*c.member = c.stored;
        level.validate();
        EXPECT_EQ(level.*c.member, c.expected) << "stored " << c.stored;
    }
    GraphicsQualityLevels q(kMemLabelObject, kCreateRegistered);
    // With six levels the valid indices are 0 to 5: -7 becomes 0, while 6, the first index past
    // the end, and 100 become 5.
    for (int32_t index : {-7, 6, 100}) {
        q.currentIndex = index;
        q.validate();
        EXPECT_EQ(q.currentIndex, index < 0 ? 0 : 5);
    }
}

TEST_F(GraphicsQualityLevelsTest, SetCurrentLevelClampsTheIndexAndStoresTheClampedValue) {
    GraphicsQualityLevels q(kMemLabelObject, kCreateRegistered);
    struct Case {
        int32_t requested, selected;
    };
    // The first two requests lie outside the list on either side and the third is already valid,
    // so both clamped and unclamped paths are seen.
    for (const Case& c : {Case{-5, 0}, Case{99, 5}, Case{2, 2}}) {
        q.setCurrentLevel(c.requested, false);
        EXPECT_EQ(q.currentIndex, c.selected);
        // The store must receive the index after clamping. Storing the requested 99 would bring an
        // invalid index back at the next start.
        EXPECT_EQ(g_qualityTest.storedValue, c.selected);
        EXPECT_EQ(g_qualityTest.anisotropicMode, q.levels[static_cast<size_t>(c.selected)].anisotropicMode);
        EXPECT_EQ(g_qualityTest.mipLimit, q.levels[static_cast<size_t>(c.selected)].textureMipLimit);
        EXPECT_TRUE(g_qualityTest.mipApply);
    }
    // One write per call, including the call whose index needed no clamping.
    EXPECT_EQ(g_qualityTest.storeWrites, 3);
    EXPECT_EQ(g_qualityTest.setModeCalls, 0) << "never without applyExpensive";

    q.levels.clear();
    // An empty list has no level to clamp to: the call reports once and returns before the store
    // is written, so the count stays at 3.
    q.setCurrentLevel(1, true);
    EXPECT_EQ(settingsTestReports(), 1);
    EXPECT_EQ(g_qualityTest.storeWrites, 3);
}

TEST_F(GraphicsQualityLevelsTest, LoadFromTheStoreTakesTheClampedIndexAndAppliesTexturesAndDetailLevels) {
    struct Case {
        bool present;
        int32_t value, expected;
    };
    // With no stored value the index the object already has, 4, is the default and stays. 42 is
    // clamped to 5 and -3 to 0.
    const Case cases[] = {{true, 1, 1}, {false, 0, 4}, {true, 42, 5}, {true, -3, 0}};
    for (const Case& c : cases) {
        GraphicsQualityLevels q(kMemLabelObject, kCreateRegistered);
        // Starting from 4, which differs from the other expected results, shows that those really
        // come from the store.
        q.currentIndex = 4;
        g_qualityTest.storeHasValue = c.present;
        g_qualityTest.storedValue = c.value;
        // Cleared per case because the check below wants exactly one texture call for each load.
        g_qualityTest.mipLimitCalls = 0;
        // Loading is reached through afterRead, the step that follows reading the object's data,
        // and not by a direct call.
        q.afterRead();
        EXPECT_EQ(q.currentIndex, c.expected);
        const QualityLevel& level = q.levels[static_cast<size_t>(c.expected)];
        EXPECT_EQ(g_qualityTest.mipLimitCalls, 1);
        EXPECT_EQ(g_qualityTest.mipLimit, level.textureMipLimit);
        EXPECT_EQ(g_qualityTest.anisotropicMode, level.anisotropicMode);
        EXPECT_EQ(g_qualityTest.detailLevels.lodBias, level.lodBias);
        EXPECT_EQ(g_qualityTest.detailLevels.maximumLodLevel, level.maximumLodLevel);
    }
    EXPECT_EQ(g_qualityTest.storeWrites, 0) << "loading does not write the store";
    EXPECT_EQ(g_qualityTest.setModeCalls, 0);

    // Without any service installed nothing is called and the stored index stays (clamped).
    TearDown();
    GraphicsQualityLevels alone(kMemLabelObject, kCreateRegistered);
    // 9 is past the last level, so clamping to 5 shows that the index is corrected even when there
    // is no store to ask.
    alone.currentIndex = 9;
    g_qualityTest.mipLimitCalls = 0;
    alone.loadCurrentFromRegistry();
    EXPECT_EQ(alone.currentIndex, 5);
    EXPECT_EQ(g_qualityTest.mipLimitCalls, 0);
}

TEST_F(GraphicsQualityLevelsTest, ScreenModeIsAppliedAgainOnlyWhenAntiAliasingOrVsyncChange) {
    GraphicsQualityLevels q(kMemLabelObject, kCreateRegistered);
    // Each field is merged on its own: width 1920 and full screen come from the pending mode,
    // height 600 and refresh rate 60 from the current one, because their pending values are -1.
    g_qualityTest.pending = ScreenModeValues{1920, -1, 1, -1};
    g_qualityTest.current = ScreenModeValues{800, 600, 0, 60};
    q.setCurrentLevel(4, true); // 3 -> 4: the anti-aliasing differs
    EXPECT_EQ(g_qualityTest.setModeCalls, 1);
    EXPECT_EQ(g_qualityTest.setModeValues.width, 1920);
    EXPECT_EQ(g_qualityTest.setModeValues.height, 600);
    EXPECT_EQ(g_qualityTest.setModeValues.fullScreen, 1);
    EXPECT_EQ(g_qualityTest.setModeValues.refreshRate, 60);

    q.setCurrentLevel(5, true); // the same anti-aliasing and vsync
    EXPECT_EQ(g_qualityTest.setModeCalls, 1);
    // Going from level 5 to 2 changes the samples from 2 to 0 and vsync from 1 to 0, so the false
    // flag alone holds the screen call back.
    q.setCurrentLevel(2, false); // they differ, but nothing expensive is wanted
    EXPECT_EQ(g_qualityTest.setModeCalls, 1);
    // Levels 2 and 3 both have 0 samples, so the vsync change from 0 to 1 has to be enough by
    // itself.
    q.setCurrentLevel(3, true); // vsync differs
    EXPECT_EQ(g_qualityTest.setModeCalls, 2);
    // With -1 there is nothing to compare with, so the mode is applied although the current level
    // has not changed.
    q.applyCurrentLevel(-1, true); // no valid previous level
    EXPECT_EQ(g_qualityTest.setModeCalls, 3);

    // Level 0 has another vsync count than level 3, so the screen would be set here if the
    // services were installed. The level still has to change without them.
    setScreenModeServices(nullptr);
    q.setCurrentLevel(0, true);
    EXPECT_EQ(g_qualityTest.setModeCalls, 3);
    EXPECT_EQ(q.currentIndex, 0);
}

TEST_F(GraphicsQualityLevelsTest, ChangingSettersApplyTexturesOrTheScreenOnlyOnAChange) {
    QualityTestObservedLevels q;
    // Reading the present value first makes the next call a real no-op: no change mark and no
    // texture call.
    const int32_t mip = q.currentLevel()->textureMipLimit;
    q.setTextureMipLimit(mip);
    EXPECT_EQ(q.changes, 0);
    EXPECT_EQ(g_qualityTest.mipLimitCalls, 0);

    q.setTextureMipLimit(mip + 2);
    EXPECT_EQ(q.changes, 1);
    EXPECT_EQ(g_qualityTest.mipLimitCalls, 1);
    EXPECT_EQ(g_qualityTest.mipLimit, mip + 2);
    EXPECT_EQ(g_qualityTest.setModeCalls, 0) << "textures never re-apply the screen";

    q.setAntiAliasingSamples(q.currentLevel()->antiAliasingSamples);
    EXPECT_EQ(g_qualityTest.setModeCalls, 0);
    // The current level starts with 0 samples, so 4 is a change. It reaches the screen service and
    // leaves the texture count at 1.
    q.setAntiAliasingSamples(4);
    EXPECT_EQ(q.changes, 2);
    EXPECT_EQ(g_qualityTest.setModeCalls, 1);
    EXPECT_EQ(g_qualityTest.mipLimitCalls, 1);
    q.setVsyncCount(2);
    EXPECT_EQ(g_qualityTest.setModeCalls, 2);

    // Detail-level and anisotropy changes go straight to their services, so the recorded values
    // follow at once.
    q.setLodBias(2.25f);
    EXPECT_EQ(g_qualityTest.detailLevels.lodBias, 2.25f);
    q.setMaximumLodLevel(3);
    EXPECT_EQ(g_qualityTest.detailLevels.maximumLodLevel, 3);
    q.setAnisotropicMode(3);
    EXPECT_EQ(g_qualityTest.anisotropicMode, 3);
    q.setParticleBudget(5);
    q.setSkinWeightsPerVertex(1);
    // Eight marks for the eight setters that really changed something: mip limit, samples, vsync,
    // bias, maximum level, anisotropy, particle budget and skin weights.
    EXPECT_EQ(q.changes, 8);
    EXPECT_EQ(q.currentLevel()->particleBudget, 5);

    // The plain stores clamp where their members need it and mark nothing.
    q.setShadowSplitCount(3);
    // 5 ends as 1, the upper end of the range validate uses for this member.
    q.setShadowFitMode(5);
    q.setShadowRange(-1.0f);
    // This setter stores -2 as given, while validate raises a negative light limit to 0.
    q.setRenderLightLimit(-2);
    q.setSceneFeatureSwitch(0);
    const QualityLevel& level = *q.currentLevel();
    EXPECT_EQ(level.shadowSplitCount, 2);
    EXPECT_EQ(level.shadowFitMode, 1);
    EXPECT_EQ(level.shadowRange, 0.0f);
    EXPECT_EQ(level.renderLightLimit, -2);
    EXPECT_EQ(level.sceneFeatureSwitch, 0);
    EXPECT_EQ(q.currentShadowRange(), 0.0f);
    EXPECT_EQ(q.changes, 8);

    // Without a current level the setters report and change nothing.
    q.currentIndex = 17;
    // 17 is past the last level. The two calls make one report each, giving the 2 below, and one
    // of them comes from the marking setters and the other from the plain ones.
    q.setTextureMipLimit(9);
    q.setShadowRange(4.0f);
    EXPECT_EQ(settingsTestReports(), 2);
    EXPECT_EQ(q.changes, 8);
    EXPECT_EQ(q.currentShadowRange(), 0.0f);
}

TEST_F(GraphicsQualityLevelsTest, LodLevelFloorRaisesTheMaximumLevelOnlyWhileTheGameRuns) {
    GraphicsQualityLevels q(kMemLabelObject, kCreateRegistered);
    q.levels[3].maximumLodLevel = 1;
    // The applied maximum is the larger of the level's own value and the floor: max(1, 3) is 3
    // while the game runs, and 1 when it does not.
    q.lodLevelFloor = 3;
    // The previous and current index are equal here, and the detail levels are still written.
    q.applyCurrentLevel(3, false);
    EXPECT_EQ(g_qualityTest.detailLevels.maximumLodLevel, 3);
    setGameRunning(false);
    q.applyCurrentLevel(3, false);
    EXPECT_EQ(g_qualityTest.detailLevels.maximumLodLevel, 1);
    g_qualityTest.hasDetailTable = false;
    // Reset to -1 so that a write through a missing table would be noticed.
    g_qualityTest.detailLevels.maximumLodLevel = -1;
    q.applyCurrentLevel(3, false);
    EXPECT_EQ(g_qualityTest.detailLevels.maximumLodLevel, -1) << "no table, nothing written";
}

TEST_F(GraphicsQualityLevelsTest, WriteAndReadRoundTripInBothByteOrdersWithThePaddingInPlace) {
    GraphicsQualityLevels original(kMemLabelObject, kCreateRegistered);
    qualityTestFillSample(original);
    const SettingsTestBytes native = settingsTestWrite(original);
    // currentIndex, count, then the first level: its name "abc" (length and three characters, one pad
    // byte), five ints, the range, four ints, the two switches and two pad bytes, four numbers.
    EXPECT_EQ(settingsTestInt32At(native, 0), 2);
    EXPECT_EQ(settingsTestInt32At(native, 4), 3);
    EXPECT_EQ(settingsTestInt32At(native, 8), 3);
    // The name ends at offset 15 (12 + 3 characters), so one zero byte brings the next int to
    // offset 16.
    EXPECT_EQ(native[15], 0);
    EXPECT_EQ(settingsTestInt32At(native, 16), 10);
    // The fifth int after the name, the split count, sits at 16 + 4 * 4 = 32, and the range
    // follows at 36.
    EXPECT_EQ(settingsTestInt32At(native, 32), 4);
    float range = 0;
    // Copied out with memcpy because the byte array cannot be read through a float pointer without
    // breaking the aliasing rules.
    std::memcpy(&range, native.data() + 36, 4);
    EXPECT_EQ(range, 12.5f);
    EXPECT_EQ(settingsTestInt32At(native, 52), 8);
    EXPECT_EQ(native[56], 1);
    EXPECT_EQ(native[57], 1);
    // The two one-byte switches end at 58. Without these two pad bytes the vsync count would not
    // start at 60.
    EXPECT_EQ(native[58], 0);
    EXPECT_EQ(native[59], 0);
    EXPECT_EQ(settingsTestInt32At(native, 60), 2);
    EXPECT_EQ(settingsTestInt32At(native, 72), 100000);
    // The last four bytes hold lodLevelFloor, so the list is followed by nothing else.
    EXPECT_EQ(settingsTestInt32At(native, static_cast<uint32_t>(native.size()) - 4), 4);

    TypeTree tree;
    settingsTestBuildTree(original, tree, kQualityTestSize);
    // Swapping needs the tree, because the bytes alone do not tell where a 4-byte number starts
    // and where characters or switches must stay in place.
    const SettingsTestBytes swapped = settingsTestSwapped(tree, native);
    for (bool swap : {false, true}) {
        GraphicsQualityLevels read(kMemLabelObject, kCreateRegistered);
        // The read has to consume exactly as many bytes as were written. A smaller or larger count
        // would mean that a member or some padding is treated differently in the two directions.
        EXPECT_EQ(settingsTestRead(read, swap ? swapped : native, swap), native.size());
        ASSERT_EQ(read.levels.size(), 3u);
        EXPECT_TRUE(read.levels[1].name == original.levels[1].name);
        EXPECT_EQ(read.levels[2].shadowRange, 14.5f);
        EXPECT_EQ(read.lodLevelFloor, 4);
        // Writing the object again and comparing bytes covers the members that are not checked by
        // name. The result is in native order for both inputs.
        EXPECT_TRUE(settingsTestSameBytes(settingsTestWrite(read), native)) << (swap ? "swapped" : "native");
    }
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(GraphicsQualityLevelsTest, TypeTreeCarriesTheVersionsAndFlagsAndDrivesTheConvertingRead) {
    GraphicsQualityLevels original(kMemLabelObject, kCreateRegistered);
    qualityTestFillSample(original);
    TypeTree tree;
    settingsTestBuildTree(original, tree, kQualityTestSize);
    EXPECT_EQ(tree.version, GraphicsQualityLevels::kTransferVersion);
    const TypeTreeNode* current = findTypeTreeNodeByPath(tree, "currentIndex");
    ASSERT_NE(current, nullptr);
    // The flag is masked out before comparing, so other flags on the node do not matter.
    EXPECT_EQ(current->metaFlags & 0x800u, 0x800u);
    const TypeTreeNode* element = findTypeTreeNodeByPath(tree, "levels.array.item");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->version, kQualityLevelVersion);
    EXPECT_TRUE(element->typeName == kQualityLevelTypeName);
    // Walks all direct members of the element, so a member added to the level later without this
    // flag makes the test fail.
    for (const TypeTreeNode* member = element->firstChild(); member != nullptr;
         member = member->nextSibling()) {
        EXPECT_EQ(member->metaFlags & 0x800u, 0x800u) << member->fieldName.c_str();
    }
    const TypeTreeNode* second = findTypeTreeNodeByPath(*element, "sceneFeatureSwitch");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->metaFlags & 0x801u, 0x801u);
    // The alignment flag sits on the second switch because the padding follows the pair: an
    // alignment after the first would move the second switch to another offset.
    EXPECT_NE(second->metaFlags & kMetaAlignAfter, 0u);

    const SettingsTestBytes native = settingsTestWrite(original);
    const SettingsTestBytes swapped = settingsTestSwapped(tree, native);
    for (bool swap : {false, true}) {
        GraphicsQualityLevels read(kMemLabelObject, kCreateRegistered);
        // This read finds the members through the tree instead of assuming the present layout, yet
        // for data of the present version it must give the same object as the direct read.
        settingsTestConvertingRead(read, tree, swap ? swapped : native, swap);
        EXPECT_TRUE(settingsTestSameBytes(settingsTestWrite(read), native)) << (swap ? "swapped" : "native");
    }
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(GraphicsQualityLevelsTest, StoredLevelCountBeyondTheDataIsReportedAndReadsNoLevels) {
    GraphicsQualityLevels original(kMemLabelObject, kCreateRegistered);
    SettingsTestBytes bytes = settingsTestWrite(original);
    const uint32_t huge = 0x40000000u;
    // Offset 4 holds the level count, right after currentIndex. The claimed 0x40000000 levels
    // cannot fit in the few bytes that follow, so the count has to be refused before anything is
    // allocated for it.
    std::memcpy(bytes.data() + 4, &huge, 4);
    GraphicsQualityLevels read(kMemLabelObject, kCreateRegistered);
    settingsTestRead(read, bytes, false);
    EXPECT_EQ(settingsTestReports(), 1);
    EXPECT_TRUE(read.levels.empty());
    // The list is left empty by the failed read, and validate turns that into one built-in level,
    // so the object has a current level again.
    read.validate();
    EXPECT_EQ(read.levels.size(), 1u);

    // Cut short anywhere: one report, no crash.
    const SettingsTestBytes whole = settingsTestWrite(original);
    // Steps of 7 also cut inside members: a length of 7 ends one byte before the level count is
    // complete. Length 0 counts as cut short too.
    for (size_t length = 0; length < whole.size(); length += 7) {
        // The reports are cleared per length so that each cut has to produce exactly one.
        settingsTestResetReports();
        GraphicsQualityLevels partial(kMemLabelObject, kCreateRegistered);
        settingsTestRead(partial, whole, false, static_cast<uint32_t>(length));
        EXPECT_EQ(settingsTestReports(), 1) << "cut at " << length;
        // Wherever the cut fell, validate must leave at least one level.
        partial.validate();
        EXPECT_FALSE(partial.levels.empty());
    }
}

TEST_F(GraphicsQualityLevelsTest, VersionOneLevelsTakeVsyncFromTheirOlderBoolean) {
    struct Case {
        bool hasOld, oldValue;
        int32_t expectedVsync;
        int32_t version;
    };
    // A version-1 level without the older field counts it as unset; a version-2 level ignores it.
    const Case cases[] = {{true, true, 1, 1}, {true, false, 0, 1}, {false, false, 0, 1}, {true, true, 2, 2}};
    for (const Case& c : cases) {
        QualityTestStoredManager stored;
        // Version 5 with the older ints left out leaves the index conversion aside, so the levels'
        // own version is what matters here.
        stored.version = 5;
        stored.hasOldInts = false;
        QualityTestStoredLevel level;
        level.version = c.version;
        level.hasOldVsync = c.hasOld;
        level.waitForVerticalSync = c.oldValue;
        stored.list.pushBack(level);
        TypeTree tree;
        SettingsTestBytes bytes;
        qualityTestStore(stored, tree, bytes);

        GraphicsQualityLevels read(kMemLabelObject, kCreateRegistered);
        read.levels.clear();
        QualityLevel before;
        // 2 is neither of the values the boolean can give, so a version-1 level must overwrite it
        // with 0 or 1. In the version-2 case the boolean is ignored and no count is stored, so the
        // 2 stays.
        before.vsyncCount = 2;
        read.levels.pushBack(before);
        settingsTestConvertingRead(read, tree, bytes, false);
        ASSERT_EQ(read.levels.size(), 1u);
        EXPECT_EQ(read.levels[0].vsyncCount, c.expectedVsync)
            << "version " << c.version << " old " << c.hasOld;
        EXPECT_EQ(read.levels[0].particleBudget, 77);
        // The floor lies after the boolean and its padding, so a wrong size for either would spoil
        // this value.
        EXPECT_EQ(read.lodLevelFloor, 6);
    }
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(GraphicsQualityLevelsTest, VersionFourTakesTheFirstOlderDefaultAndNamesSixLevels) {
    // Six equals the number of built-in levels, so the stored names are replaced by the built-in
    // ones. With five the names do not correspond and "old" is kept.
    for (int count : {6, 5}) {
        QualityTestStoredManager stored;
        stored.version = 4;
        for (int i = 0; i < count; ++i) {
            QualityTestStoredLevel level;
            level.name = "old";
            // The budgets differ by position, which shows that the renaming does not reorder or
            // replace the levels.
            level.particleBudget = 1000 + i;
            stored.list.pushBack(level);
        }
        TypeTree tree;
        SettingsTestBytes bytes;
        qualityTestStore(stored, tree, bytes);
        // Swapped through the older record's own tree, so the conversion is also checked on data
        // of the other byte order.
        const SettingsTestBytes swapped = settingsTestSwapped(tree, bytes);
        for (bool swap : {false, true}) {
            GraphicsQualityLevels read(kMemLabelObject, kCreateRegistered);
            settingsTestConvertingRead(read, tree, swap ? swapped : bytes, swap);
            EXPECT_EQ(read.currentIndex, 2) << "the first older value, not the older current level";
            ASSERT_EQ(read.levels.size(), static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(read.levels[static_cast<size_t>(i)].particleBudget, 1000 + i);
                EXPECT_TRUE(read.levels[static_cast<size_t>(i)].name ==
                            (count == 6 ? kBuiltinQualityLevelNames[i] : "old"));
            }
            EXPECT_EQ(read.lodLevelFloor, 6);
        }
    }
    // Without the older ints the first default, 3, becomes the current index.
    QualityTestStoredManager bare;
    bare.hasOldInts = false;
    TypeTree tree;
    SettingsTestBytes bytes;
    qualityTestStore(bare, tree, bytes);
    GraphicsQualityLevels read(kMemLabelObject, kCreateRegistered);
    // Set to 0 so that the 3 below has to come from the conversion and not from the constructor.
    read.currentIndex = 0;
    settingsTestConvertingRead(read, tree, bytes, false);
    EXPECT_EQ(read.currentIndex, 3);
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(GraphicsQualityLevelsTest, VersionsThreeAndTwoReadSixNamedRecordsOverTheBuiltinLevels) {
    for (int32_t version : {3, 2}) {
        QualityTestStoredManager stored;
        stored.version = version;
        for (int i = 0; i < kBuiltinQualityLevelCount; ++i) {
            // These records store no name, because the field name in the tree already tells which
            // built-in level each one is.
            stored.named[i].hasName = false;
            stored.named[i].shadowQuality = i % 2;
            stored.named[i].particleBudget = 500 + i;
            stored.named[i].version = 1;
            stored.named[i].hasOldVsync = true;
            // Just the first record has the older boolean set, the reverse of the built-in levels,
            // where the first three have vsync 0 and the others 1. The converted counts therefore
            // cannot be mistaken for built-in values.
            stored.named[i].waitForVerticalSync = i == 0;
        }
        TypeTree tree;
        SettingsTestBytes bytes;
        qualityTestStore(stored, tree, bytes);

        GraphicsQualityLevels read(kMemLabelObject, kCreateRegistered);
        read.levels.clear();
        // A single default level stands in the list beforehand, so six levels afterwards cannot be
        // left over from the constructor.
        read.levels.pushBack(QualityLevel());
        settingsTestConvertingRead(read, tree, bytes, false);
        ASSERT_EQ(read.levels.size(), 6u) << "the list is replaced by the six records";
        for (int i = 0; i < kBuiltinQualityLevelCount; ++i) {
            const QualityLevel& level = read.levels[static_cast<size_t>(i)];
            const QualityLevel builtin = makeBuiltinQualityLevel(i);
            EXPECT_TRUE(level.name == kBuiltinQualityLevelNames[i]);
            EXPECT_EQ(level.shadowQuality, i % 2);
            EXPECT_EQ(level.particleBudget, 500 + i);
            EXPECT_EQ(level.vsyncCount, i == 0 ? 1 : 0);
            // Each record is read over its built-in level, so a member the data does not hold
            // keeps that level's value and not the default of a new QualityLevel.
            EXPECT_EQ(level.renderLightLimit, builtin.renderLightLimit)
                << "unstored members are the built-in ones";
            EXPECT_EQ(level.lodBias, builtin.lodBias);
            // The built-in fit mode is 1 and the data does not store the member. Version 2 data
            // gets 0 instead, while version 3 keeps the built-in value.
            EXPECT_EQ(level.shadowFitMode, version == 2 ? 0 : 1);
        }
        // The first older default again, as for version 4.
        EXPECT_EQ(read.currentIndex, 2);
    }
    EXPECT_EQ(settingsTestReports(), 0);
}

TEST_F(GraphicsQualityLevelsTest, RegistrationAddsTheClassUnderGlobalManagerWithAFactory) {
    createClassRegistry();
    // The callbacks are registered first and take effect when they are run, so the class can be
    // looked up only after the next call.
    registerGraphicsQualityLevelsClassCallbacks();
    runClassRegistrationCallbacks();
    EXPECT_EQ(getBaseClassId(GraphicsQualityLevels::kClassId), GlobalManager::kClassId);
    EXPECT_TRUE(getClassName(GraphicsQualityLevels::kClassId) == GraphicsQualityLevels::kClassName);
    Object* made = produceObject(GraphicsQualityLevels::kClassId, 0, kMemLabelObject, kCreateRegistered);
    ASSERT_NE(made, nullptr);
    // getGraphicsQualityLevels looks in the manager table, so the object has to be placed in its
    // slot before the getter can find it.
    setManagerInTable(kManagerSlotQualityLevels, made);
    GraphicsQualityLevels* q = getGraphicsQualityLevels();
    ASSERT_EQ(q, made);
    EXPECT_EQ(q->levels.size(), 6u);
    // The level array uses the memory label the object was made with.
    EXPECT_EQ(q->levels.label(), kMemLabelObject);
    destroyObject(made);
    // Destroying the manager must also clear its slot, or the getter would return a dangling
    // pointer.
    EXPECT_EQ(getGraphicsQualityLevels(), nullptr);
    // Taken down in reverse order: the object first, then the class callbacks, then the registry
    // they work on.
    runClassCleanupCallbacks();
    destroyClassRegistry();
}

} // namespace vireo
