// The project settings object: its stored layout with the padding at the aligned rows, write and read in
// both byte orders, the converting read of its own tree and of older data (renamed fields, a field of
// another type), the value fix-ups in every read kind, validation, the aspect-ratio filter, what it
// publishes to the colour-space and log-file readers, and its default cursor.
#include "resources/settings/ApplicationSettings.h"

#include "SettingsTestSupport.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "math/ModuleInterfaceSlots.h"
#include "resources/settings/SettingsServices.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeConverters.h"
#include "world/entities/Component.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

namespace {

// This is the in-memory size handed to the tree builder. It is unrelated to the 176 bytes the
// sample takes in the stream, where strings are stored as a length and their characters.
constexpr uint32_t kAppSettingsTestSize = static_cast<uint32_t>(sizeof(ApplicationSettings));
constexpr int32_t kAppSettingsTestCursorId = 4242;

// Every stored member set away from its default: ints by their own values, bytes by their row numbers.
void appSettingsTestFillSample(ApplicationSettings& s) {
    // The row numbers count stored members in order: this switch is row 1, the six ints after it
    // are rows 2 to 7, and the two names are rows 8 and 9. Bytes further down hold their row
    // number, so a swapped pair shows up as a wrong value.
    s.startupSwitch = 1;
    s.intSetting1 = 101;
    s.intSetting2 = 102;
    s.intSetting3 = 103;
    // 104 and 105 lie outside the values that reading replaces (9000 here, 1 and 2 in
    // intSetting5). A fixed-up value would break the tests that compare written and re-read bytes.
    s.intSetting4 = 104;
    s.intSetting5 = 105;
    s.intSetting6 = 106;
    s.companyName = "Acme";
    s.productName = "Sky";
    s.defaultCursorTexture.instanceId = kAppSettingsTestCursorId;
    s.cursorHotspot = Vector2{3.5f, 7.25f};
    s.defaultScreenWidth = 1920;
    s.defaultScreenHeight = 1080;
    s.secondaryDefaultWidth = 1280;
    s.secondaryDefaultHeight = 720;
    // 2 and the colour space 1 are the upper ends of the ranges validate() keeps, so the sample is
    // already valid.
    s.rangeSetting = 2;
    s.intSetting7 = 107;
    s.colorSpace = 1;
    s.switch1 = 19;
    s.switch2 = 20;
    s.preferDirect3D11 = 21;
    s.displayOptionSwitch = 22;
    s.intSetting8 = 108;
    s.intSetting9 = 109;
    s.settingsDialogMode = 2;
    // The pointers follow the stored order, which makes the loop give rows 26 to 32. Reordering
    // this list without the stored layout breaks the byte checks at offsets 104 and 110.
    uint8_t* const run1[] = {&s.switch3, &s.switch4, &s.switch5, &s.switch6,
                             &s.switch7, &s.switch8, &s.switch9};
    for (uint8_t i = 0; i < 7; ++i) {
        *run1[i] = static_cast<uint8_t>(26 + i);
    }
    // Nineteen switches in stored order take rows 33 to 51 (33 + 18 for the last one). The loop
    // bound is written out by hand, so it has to change together with this list.
    uint8_t* const run2[] = {
        &s.defaultFullScreen, &s.switch10, &s.runInBackground, &s.switch11,    &s.switch12,
        &s.switch13,          &s.switch14, &s.switch15,        &s.switch16,    &s.forceSingleInstance,
        &s.resizableWindow,   &s.switch17, &s.switch18,        &s.switch19,    &s.switch20,
        &s.switch21,          &s.switch22, &s.switch23,        &s.windowSwitch};
    for (uint8_t i = 0; i < 19; ++i) {
        *run2[i] = static_cast<uint8_t>(33 + i);
    }
    s.intSetting10 = 110;
    s.intSetting11 = 111;
    s.switch24 = 54;
    s.uintSetting = 0xa1b2c3d4u;
    s.switch25 = 56;
    s.switch26 = 57;
    s.intSetting12 = 112;
    // The five flags get different values although they act as booleans, so that an exchange of
    // two flags changes the written bytes.
    s.allowedAspectRatios = AspectRatioFlags{90, 91, 92, 93, 94};
    s.textSetting = "v2";
    s.switch27 = 61;
    s.switch28 = 62;
}

// The cursor set-up the platform would install.
int g_appSettingsTestCursorCalls = 0;
// A null texture stands for the system arrow, so a test has to look at the call count as well to
// tell an installed arrow from no call at all.
Object* g_appSettingsTestCursorTexture = nullptr;
Vector2 g_appSettingsTestCursorHotspot{0.0f, 0.0f};
bool g_appSettingsTestDevicePresent = false;

// Installed through setDefaultCursorSetter. It only records its arguments, which lets a test check
// the call without a window or a platform cursor.
void appSettingsTestSetCursor(Object* texture, float x, float y) {
    ++g_appSettingsTestCursorCalls;
    g_appSettingsTestCursorTexture = texture;
    g_appSettingsTestCursorHotspot = Vector2{x, y};
}

// Answers from the global flag at each call, so a test can switch the device on without installing
// the query again.
bool appSettingsTestHasDevice() {
    return g_appSettingsTestDevicePresent;
}

// A texture class of the test: class 27, the texture base the cursor texture must derive from.
class AppSettingsTestTexture : public Object {
public:
    AppSettingsTestTexture() : Object(kMemLabelObject, kCreateRegistered) {}
    int32_t getClassId() const override { return kTextureBaseClassId; }
};

// The object class is the base named in the record below, so it is registered first, and only if
// no earlier callback has done so.
void appSettingsTestRegisterTexture() {
    if (findClassRecord(kObjectClassId) == nullptr) {
        registerObjectClass();
    }
    addClassRecord(kTextureBaseClassId, kObjectClassId, "AppSettingsTestTexture",
                   static_cast<int32_t>(sizeof(AppSettingsTestTexture)), nullptr, false);
}

// Data of an older layout: two fields under their older names, one stored as a 16-bit int, values the
// fix-up changes, and far fewer fields than the current class.
struct AppSettingsTestOldRecord {
    // 9000 is the value the read replaces by 4, so this field shows that the fix-up also runs on
    // data of an older layout.
    int32_t intSetting4 = 9000;
    // The current member takes a 32-bit value, so the types differ and the read needs a registered
    // converter. 1600 fits in 16 bits.
    int16_t defaultScreenWidth = 1600;
    int32_t secondaryWidth = 1366;
    int32_t secondaryHeight = 768;
    // Zero makes the log-file setting Disabled after a read, which differs from the NoSettings
    // reported when nothing has been read.
    uint8_t switch15 = 0;
    String companyName{"Old Company"};

    // One template serves both the tree builder and the stream writer. The tree therefore
    // describes exactly the fields and the order found in the bytes, which a converting read
    // depends on.
    template <typename Kind> void transfer(Kind& kind) {
        kind.setVersion(2);
        kind.transfer(intSetting4, "intSetting4");
        kind.transfer(defaultScreenWidth, "defaultScreenWidth");
        kind.transfer(secondaryWidth, kSecondaryDefaultWidthOldName);
        kind.transfer(secondaryHeight, kSecondaryDefaultHeightOldName);
        kind.transfer(switch15, "switch15");
        // The single byte before this leaves the position unaligned. The builder and the writer
        // both pass through this call, so the tree and the bytes agree on where the string begins.
        kind.align();
        transferStringField(kind, companyName, "companyName");
    }
};

// Makes the two halves of an old data set from one record: the tree that describes it and the
// native-order bytes. The caller passes both to the converting read.
void appSettingsTestStoreOld(AppSettingsTestOldRecord& record, TypeTree& tree, SettingsTestBytes& bytes) {
    TypeTreeBuilder builder(&tree, 0, &record, sizeof(record));
    // The root carries the class name of the current settings, so the tree passes for an older
    // version of that class and not for a type of its own.
    builder.beginNode(kRootFieldName, ApplicationSettings::kClassName, &record, 0);
    record.transfer(builder);
    builder.endNode();
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer;
    writer.cursor.open(&sink);
    record.transfer(writer);
    // The writer works through a cursor over the sink, so the bytes are complete only once
    // finish() has succeeded.
    EXPECT_TRUE(writer.cursor.finish());
}

} // namespace

// The hooks and the recorded cursor calls are process-wide. They are put back after each test so
// that no test depends on which one ran before it.
class ApplicationSettingsTest : public testing::Test {
protected:
    void SetUp() override { settingsTestResetReports(); }
    void TearDown() override {
        // The source is a pointer, and one test points it at a local variable, so it has to be
        // cleared before a later test asks for the colour space.
        setSRGBFramebufferCapabilitySource(nullptr);
        setDefaultCursorSetter(nullptr);
        setGraphicsDevicePresenceQuery(nullptr);
        g_appSettingsTestCursorCalls = 0;
        g_appSettingsTestCursorTexture = nullptr;
        g_appSettingsTestDevicePresent = false;
    }
};

// With the class registry (and its instance-id map), the settings' class callbacks and a texture class.
class ApplicationSettingsRegistryTest : public ApplicationSettingsTest {
protected:
    // The registry has to exist before callbacks can register classes in it. The initialise
    // callbacks are not run here, because one test first checks how a read behaves without them.
    void SetUp() override {
        ApplicationSettingsTest::SetUp();
        createClassRegistry();
        registerClassCallbacks(kTextureBaseClassId, appSettingsTestRegisterTexture, nullptr, nullptr,
                               nullptr);
        registerApplicationSettingsClassCallbacks();
        runClassRegistrationCallbacks();
    }
    // The cleanup callbacks run while the registry still exists. The old-name and converter tables
    // go too, since a test may have filled them and the next one must start without them.
    void TearDown() override {
        runClassCleanupCallbacks();
        destroyClassRegistry();
        destroyOldFieldNameTable();
        destroyTypeConverterTable();
        ApplicationSettingsTest::TearDown();
    }
};

TEST_F(ApplicationSettingsTest, StreamLayoutPadsAfterTheAlignedRowsWithZeros) {
    ApplicationSettings settings(kMemLabelObject, kCreateRegistered);
    appSettingsTestFillSample(settings);
    const SettingsTestBytes bytes = settingsTestWrite(settings);
    // This is an assertion that stops the test, because the checks below index the array up to
    // byte 175. The last two switches sit at 172 and 173, and two padding bytes round the size up
    // to a multiple of four.
    ASSERT_EQ(bytes.size(), 176u);

    struct Gap {
        uint32_t begin, end;
    };
    // After row 1, the product name's three characters, rows 32, 51, 54, 57, 59, the text, row 62.
    const Gap gaps[] = {{1, 4},     {43, 44},   {111, 112}, {131, 132}, {141, 144},
                        {150, 152}, {161, 164}, {170, 172}, {174, 176}};
    // Each gap is half open: {43, 44} is the one byte after "Sky", whose characters fill 40 to 42.
    // Zeroed padding makes equal settings write equal bytes, which the other tests rely on when
    // they compare whole arrays.
    for (const Gap& gap : gaps) {
        for (uint32_t i = gap.begin; i < gap.end; ++i) {
            EXPECT_EQ(bytes[i], 0) << "padding byte " << i;
        }
    }
    struct Word {
        uint32_t offset;
        int32_t value;
    };
    // The words at 28 and 36 are the string lengths, 4 for "Acme" and 3 for "Sky". The cursor
    // reference takes eight bytes, the id at 44 and a zero word at 48, which puts the hotspot at
    // 52 and 56.
    const Word words[] = {{4, 101},
                          {24, 106},
                          {28, 4},
                          {36, 3},
                          {44, kAppSettingsTestCursorId},
                          {48, 0},
                          {60, 1920},
                          {72, 720},
                          {84, 1},
                          {92, 108},
                          {100, 2},
                          {132, 110},
                          {136, 111},
                          {144, static_cast<int32_t>(0xa1b2c3d4u)},
                          {152, 112},
                          {164, 2}};
    for (const Word& word : words) {
        EXPECT_EQ(settingsTestInt32At(bytes, word.offset), word.value) << "word at " << word.offset;
    }
    struct Byte {
        uint32_t offset;
        uint8_t value;
    };
    // For the long runs only the ends are checked: 33 at offset 112 and 51 at 130 are 18 apart in
    // both value and position, so no padding lies between those switches.
    const Byte singles[] = {{0, 1},    {88, 19},  {91, 22},  {104, 26}, {110, 32}, {112, 33}, {130, 51},
                            {140, 54}, {148, 56}, {149, 57}, {156, 90}, {160, 94}, {172, 61}, {173, 62}};
    for (const Byte& single : singles) {
        EXPECT_EQ(bytes[single.offset], single.value) << "byte at " << single.offset;
    }
    // The bytes are copied into a float because the array holds plain bytes. Exact comparison is
    // fine, as 7.25 has an exact binary form.
    float hotspotY = 0.0f;
    std::memcpy(&hotspotY, bytes.data() + 56, 4);
    EXPECT_EQ(hotspotY, 7.25f);
    EXPECT_EQ(std::memcmp(bytes.data() + 32, "Acme", 4), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 168, "v2", 2), 0);
}

TEST_F(ApplicationSettingsTest, WriteAndReadRoundTripInBothByteOrders) {
    ApplicationSettings original(kMemLabelObject, kCreateRegistered);
    appSettingsTestFillSample(original);
    const SettingsTestBytes native = settingsTestWrite(original);
    TypeTree tree;
    settingsTestBuildTree(original, tree, kAppSettingsTestSize);
    // The tree tells the swapper how wide each field is, so ints are reversed while single bytes
    // and characters stay as they are.
    const SettingsTestBytes swapped = settingsTestSwapped(tree, native);
    EXPECT_FALSE(settingsTestSameBytes(native, swapped));
    // 101 is 0x65, so its swapped form reads as 0x65000000 in native order.
    EXPECT_EQ(settingsTestInt32At(swapped, 4), static_cast<int32_t>(__builtin_bswap32(101u)));
    EXPECT_EQ(std::memcmp(swapped.data() + 32, "Acme", 4), 0) << "characters keep their order";

    for (bool swap : {false, true}) {
        ApplicationSettings read(kMemLabelObject, kCreateRegistered);
        // The returned size must equal the whole input. A field left out or read at the wrong
        // width would end at another position.
        EXPECT_EQ(settingsTestRead(read, swap ? swapped : native, swap), native.size());
        EXPECT_TRUE(read.companyName == original.companyName);
        EXPECT_TRUE(read.textSetting == original.textSetting);
        EXPECT_EQ(read.defaultCursorTexture.instanceId, kAppSettingsTestCursorId);
        EXPECT_EQ(read.cursorHotspot.x, 3.5f);
        EXPECT_EQ(read.uintSetting, 0xa1b2c3d4u);
        EXPECT_EQ(read.allowedAspectRatios.otherAspects, 94);
        // Every stored member: the read object writes the same bytes.
        EXPECT_TRUE(settingsTestSameBytes(settingsTestWrite(read), native)) << (swap ? "swapped" : "native");
    }
    EXPECT_EQ(settingsTestReports(), 0);
}

// Here fields are found through the tree and not by position alone. This test registers no
// converters, as every stored type equals the current one.
TEST_F(ApplicationSettingsTest, ConvertingReadOfItsOwnTreeRestoresEveryFieldInBothByteOrders) {
    ApplicationSettings original(kMemLabelObject, kCreateRegistered);
    appSettingsTestFillSample(original);
    const SettingsTestBytes native = settingsTestWrite(original);
    TypeTree tree;
    settingsTestBuildTree(original, tree, kAppSettingsTestSize);
    EXPECT_EQ(tree.version, ApplicationSettings::kTransferVersion);
    EXPECT_TRUE(tree.typeName == ApplicationSettings::kClassName);
    const TypeTreeNode* cursor = findTypeTreeNodeByPath(tree, "defaultCursorTexture");
    ASSERT_NE(cursor, nullptr);
    String cache;
    // The reference's type name is built from the name of the class it points to, with the String
    // passed in as storage for the result.
    EXPECT_TRUE(cursor->typeName == makeReferenceTypeName(kCursorTextureClassName, cache));
    const TypeTreeNode* aspects = findTypeTreeNodeByPath(tree, "allowedAspectRatios");
    ASSERT_NE(aspects, nullptr);
    // The five flags are children of one node, and the alignment belongs to that node. This
    // matches the stream, where they fill 156 to 160 and the padding follows the last flag.
    EXPECT_EQ(aspects->childCount, 5u);
    EXPECT_NE(aspects->metaFlags & kMetaAlignAfter, 0u);

    const SettingsTestBytes swapped = settingsTestSwapped(tree, native);
    for (bool swap : {false, true}) {
        ApplicationSettings read(kMemLabelObject, kCreateRegistered);
        settingsTestConvertingRead(read, tree, swap ? swapped : native, swap);
        EXPECT_TRUE(settingsTestSameBytes(settingsTestWrite(read), native)) << (swap ? "swapped" : "native");
    }
    EXPECT_EQ(settingsTestReports(), 0);
}

// Writing leaves the values alone; reading changes them. Stored 9000 becomes 4 in the first int,
// and in the second 1 becomes 6 and 2 becomes 0. Neighbours such as 8999 and 3 pass unchanged.
TEST_F(ApplicationSettingsTest, StoredIntSettingsAreFixedUpInEveryReadKind) {
    struct Case {
        int32_t stored4, expected4, stored5, expected5;
    };
    const Case cases[] = {{9000, 4, 1, 6}, {8999, 8999, 2, 0}, {4, 4, 3, 3}, {-1, -1, 6, 6}, {9000, 4, 0, 0}};
    for (const Case& c : cases) {
        ApplicationSettings stored(kMemLabelObject, kCreateRegistered);
        stored.intSetting4 = c.stored4;
        stored.intSetting5 = c.stored5;
        const SettingsTestBytes native = settingsTestWrite(stored);
        // Offset 16 is the fourth int: the first one starts at 4, and three ints of four bytes
        // come before this one.
        EXPECT_EQ(settingsTestInt32At(native, 16), c.stored4) << "the stored value is written as it was";
        TypeTree tree;
        settingsTestBuildTree(stored, tree, kAppSettingsTestSize);
        const SettingsTestBytes swapped = settingsTestSwapped(tree, native);
        // Kinds 0 and 1 are the direct read of native and swapped bytes, kinds 2 and 3 the
        // converting read of the same two. The fix-up has to hold in all four, as each pairs a
        // different read path and byte order.
        for (int kind = 0; kind < 4; ++kind) {
            ApplicationSettings read(kMemLabelObject, kCreateRegistered);
            if (kind < 2) {
                settingsTestRead(read, kind == 0 ? native : swapped, kind == 1);
            } else {
                settingsTestConvertingRead(read, tree, kind == 2 ? native : swapped, kind == 3);
            }
            EXPECT_EQ(read.intSetting4, c.expected4) << "stored " << c.stored4 << ", kind " << kind;
            EXPECT_EQ(read.intSetting5, c.expected5) << "stored " << c.stored5 << ", kind " << kind;
        }
    }
}

// The range setting is held to 0 to 2 and the colour space to 0 to 1. Values outside move to the
// nearer end, so 3 becomes 2 and -3 becomes 0, while values inside stay.
TEST_F(ApplicationSettingsTest, ValidateClampsRangeSettingAndColorSpace) {
    struct Case {
        int32_t range, expectedRange, color, expectedColor;
    };
    // The smallest int is written as a subtraction because 2147483648 does not fit in an int, so
    // negating it would not give an int constant.
    const Case cases[] = {
        {-1, 0, 5, 1}, {3, 2, -3, 0}, {2, 2, 1, 1}, {0, 0, 0, 0}, {-2147483647 - 1, 0, 2, 1}};
    for (const Case& c : cases) {
        ApplicationSettings settings(kMemLabelObject, kCreateRegistered);
        settings.rangeSetting = c.range;
        settings.colorSpace = c.color;
        settings.validate();
        EXPECT_EQ(settings.rangeSetting, c.expectedRange) << c.range;
        EXPECT_EQ(settings.colorSpace, c.expectedColor) << c.color;
    }
}

// If the size is near one or more fixed ratios, the answer is whether any of those is allowed. The
// last flag counts only when none is near.
TEST_F(ApplicationSettingsTest, AspectRatioFilterFollowsTheFlagsOfTheMatchingRatios) {
    struct Case {
        AspectRatioFlags flags;
        int32_t width, height;
        bool expected;
    };
    // The cases show the flag order: 4:3, 5:4, 16:10, 16:9, then all others. 1290x1000 is 1.29,
    // about 0.04 from both 5:4 (1.25) and 4:3 (1.333), so either flag can allow it. 2560x1080 is
    // about 2.37 and falls to the last flag.
    const AspectRatioFlags all{1, 1, 1, 1, 1};
    const Case cases[] = {
        {all, 1024, 768, true},
        {{0, 1, 1, 1, 1}, 1024, 768, false},  // 4:3 matched, not allowed: others do not count
        {{1, 1, 1, 1, 0}, 1280, 720, true},   // 16:9
        {{1, 1, 1, 0, 1}, 1366, 768, false},  // within the tolerance of 16:9
        {{1, 1, 0, 1, 1}, 1440, 900, false},  // 16:10
        {{1, 0, 1, 1, 1}, 1280, 1024, false}, // 5:4
        {{1, 0, 1, 1, 0}, 1290, 1000, true},  // near both 5:4 and 4:3: the allowed 4:3 answers
        {{0, 0, 1, 1, 1}, 1290, 1000, false}, // both matched, neither allowed
        {{0, 0, 0, 0, 1}, 2560, 1080, true},  // no fixed ratio: the others flag
        {{1, 1, 1, 1, 0}, 2560, 1080, false},
        {{1, 1, 1, 1, 0}, 1024, 0, false}, // a zero size matches nothing
        {{0, 0, 0, 0, 1}, 0, 768, true},
    };
    for (const Case& c : cases) {
        ApplicationSettings settings(kMemLabelObject, kCreateRegistered);
        settings.allowedAspectRatios = c.flags;
        EXPECT_EQ(settings.isAspectRatioAllowed(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
}

TEST_F(ApplicationSettingsTest, PublishesItsColorSpaceAndTheLogFileSwitchUntilDestroyed) {
    // Both inputs are written in advance by settings that die at the end of each loop pass. This
    // leaves no live settings object when the starting state is asserted below.
    SettingsTestBytes stored[2];
    for (uint8_t on : {0, 1}) {
        ApplicationSettings source(kMemLabelObject, kCreateRegistered);
        source.switch15 = on;
        stored[on] = settingsTestWrite(source);
    }
    // A device that can write sRGB framebuffers.
    uint8_t srgbCapability = 1;
    // The address is installed, not the value, so later changes to the local take effect without
    // another call.
    setSRGBFramebufferCapabilitySource(&srgbCapability);
    ASSERT_EQ(getActiveColorSpace(), kColorSpaceUnknown) << "the settings that wrote withdrew their value";
    ASSERT_EQ(getLogFileSetting(), LogFileSetting::NoSettings);
    {
        ApplicationSettings settings(kMemLabelObject, kCreateRegistered);
        EXPECT_EQ(getActiveColorSpace(), kColorSpaceGamma);
        EXPECT_EQ(getLogFileSetting(), LogFileSetting::NoSettings) << "nothing read yet";
        settings.colorSpace = kColorSpaceLinear;
        EXPECT_EQ(getActiveColorSpace(), kColorSpaceLinear) << "the live value is read";
        // Linear needs the capability as well. Without it the active colour space falls back to
        // gamma although the member still says linear.
        srgbCapability = 0;
        EXPECT_EQ(getActiveColorSpace(), kColorSpaceGamma);

        // The order 1, 0, 1 covers the change in both directions, so a value that could only be
        // set once would fail.
        for (uint8_t on : {1, 0, 1}) {
            settingsTestRead(settings, stored[on], false);
            EXPECT_EQ(getLogFileSetting(), on != 0 ? LogFileSetting::Enabled : LogFileSetting::Disabled);
        }
    }
    // With the capability back on, the Unknown below can only come from the settings being gone.
    srgbCapability = 1;
    EXPECT_EQ(getActiveColorSpace(), kColorSpaceUnknown);
    EXPECT_EQ(getLogFileSetting(), LogFileSetting::NoSettings);
}

// The fixture has already run the registration callbacks, so this test looks at their result and
// then builds an object through the registered factory.
TEST_F(ApplicationSettingsRegistryTest, RegistrationCallbacksRegisterTheClassItsBasesAndAFactory) {
    const ClassRecord* record = findClassRecord(ApplicationSettings::kClassId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(getBaseClassId(ApplicationSettings::kClassId), GlobalManager::kClassId);
    EXPECT_EQ(getBaseClassId(GlobalManager::kClassId), ManagerBase::kClassId);
    EXPECT_TRUE(record->name == ApplicationSettings::kClassName);
    EXPECT_FALSE(record->isAbstract);
    EXPECT_TRUE(isDerivedFrom(ApplicationSettings::kClassId, GlobalManager::kClassId));

    Object* made = produceObject(ApplicationSettings::kClassId, 0, kMemLabelObject, kCreateRegistered);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassId(), ApplicationSettings::kClassId);
    EXPECT_TRUE(static_cast<ApplicationSettings*>(made)->textSetting == kDefaultTextSetting);
    EXPECT_EQ(getApplicationSettings(), nullptr) << "not in slot 0 yet";
    // Creating the object does not place it in the manager table. Lookup through
    // getApplicationSettings() starts only with this call.
    setManagerInTable(kManagerSlotApplicationSettings, made);
    EXPECT_EQ(getApplicationSettings(), made);
    // Destroying the object also has to empty its slot, otherwise the lookup would hand out a
    // pointer to freed memory.
    destroyObject(made);
    EXPECT_EQ(getApplicationSettings(), nullptr);
}

// The same old data is read twice, before and after the initialise callbacks, so the only
// difference for the renamed fields is the table of older names.
TEST_F(ApplicationSettingsRegistryTest, ConvertingReadFindsOlderNamesAfterTheInitialiseCallbackAndConverts) {
    // Needed for the 16-bit screen width. The renamed fields do not depend on it, as they are
    // stored with their current type.
    registerPrimitiveConverters();
    AppSettingsTestOldRecord old;
    TypeTree tree;
    SettingsTestBytes bytes;
    appSettingsTestStoreOld(old, tree, bytes);

    ApplicationSettings before(kMemLabelObject, kCreateRegistered);
    settingsTestConvertingRead(before, tree, bytes, false);
    // 960 is the member's default: the stored 1366 is under a name the read does not know yet, so
    // the field counts as absent.
    EXPECT_EQ(before.secondaryDefaultWidth, 960) << "older names are unknown before the callback";

    runClassInitCallbacks();
    ApplicationSettings read(kMemLabelObject, kCreateRegistered);
    // Set before the read because the old data has no product name. The value must survive, which
    // shows that absent fields are left alone and not reset.
    read.productName = "kept";
    settingsTestConvertingRead(read, tree, bytes, false);
    EXPECT_EQ(read.secondaryDefaultWidth, 1366);
    // This 768 comes from the record, while the 768 expected of defaultScreenHeight further down
    // is that member's default, which the old data does not touch.
    EXPECT_EQ(read.secondaryDefaultHeight, 768);
    EXPECT_EQ(read.defaultScreenWidth, 1600) << "a 16-bit field goes through the converter";
    EXPECT_EQ(read.intSetting4, 4);
    EXPECT_TRUE(read.companyName == "Old Company");
    EXPECT_EQ(read.switch15, 0);
    EXPECT_EQ(getLogFileSetting(), LogFileSetting::Disabled);
    // Fields the older data lacks keep their values.
    EXPECT_EQ(read.defaultScreenHeight, 768);
    EXPECT_TRUE(read.productName == "kept");
    EXPECT_TRUE(read.textSetting == kDefaultTextSetting);
    EXPECT_EQ(read.intSetting6, 60);
    EXPECT_EQ(settingsTestReports(), 0);
}

// Installing the cursor takes a setter, a device and the right load mode. The test adds these one
// at a time and checks the call count after each step.
TEST_F(ApplicationSettingsRegistryTest, DefaultCursorIsInstalledForLoadModesWithADeviceAndAfterGraphics) {
    AppSettingsTestTexture texture;
    // The reference stores only an instance id, so the texture has to be registered before its id
    // is taken and the settings can find it again.
    registerObjectInstance(&texture);
    ApplicationSettings settings(kMemLabelObject, kCreateRegistered);
    settings.defaultCursorTexture.instanceId = texture.getInstanceId();
    settings.cursorHotspot = Vector2{4.0f, 12.0f};

    settings.awake(1); // no cursor set-up installed: nothing to call
    setDefaultCursorSetter(appSettingsTestSetCursor);
    settings.awake(1);
    EXPECT_EQ(g_appSettingsTestCursorCalls, 0) << "no graphics device";

    // The setter alone was not enough above. The query and a positive answer from it are both
    // needed before any cursor is installed.
    setGraphicsDevicePresenceQuery(appSettingsTestHasDevice);
    g_appSettingsTestDevicePresent = true;
    for (int32_t mode : {0, 3, 4, 8}) {
        settings.awake(mode);
    }
    EXPECT_EQ(g_appSettingsTestCursorCalls, 0) << "only modes 1 and 2 install the cursor";
    for (int32_t mode : {1, 2}) {
        settings.awake(mode);
    }
    EXPECT_EQ(g_appSettingsTestCursorCalls, 2);
    EXPECT_EQ(g_appSettingsTestCursorTexture, &texture);
    EXPECT_EQ(g_appSettingsTestCursorHotspot.x, 4.0f);
    EXPECT_EQ(g_appSettingsTestCursorHotspot.y, 12.0f);

    // The after-graphics callback takes the settings of slot 0, when there are any.
    g_appSettingsTestCursorCalls = 0;
    // Slot 0 is still empty although a settings object is alive, so the callback finds nothing to
    // install.
    runClassPostGraphicsInitCallbacks();
    EXPECT_EQ(g_appSettingsTestCursorCalls, 0);
    setManagerInTable(kManagerSlotApplicationSettings, &settings);
    runClassPostGraphicsInitCallbacks();
    EXPECT_EQ(g_appSettingsTestCursorCalls, 1);
    EXPECT_EQ(g_appSettingsTestCursorTexture, &texture);

    // A reference to an object that is no texture is reported; the cursor becomes the system arrow.
    ApplicationSettings other(kMemLabelObject, kCreateRegistered);
    // This settings object has a valid id but its class does not derive from the texture base, so
    // the lookup succeeds and the type check is what rejects it.
    registerObjectInstance(&other);
    settings.defaultCursorTexture.instanceId = other.getInstanceId();
    settings.awake(1);
    // One call came from the callback and one from this awake. The setter still runs for a
    // rejected reference, with a null texture.
    EXPECT_EQ(g_appSettingsTestCursorCalls, 2);
    EXPECT_EQ(g_appSettingsTestCursorTexture, nullptr);
    EXPECT_EQ(settingsTestReports(), 1);
    // No reference at all: the arrow, without a report.
    settings.defaultCursorTexture.instanceId = 0;
    settings.awake(2);
    EXPECT_EQ(g_appSettingsTestCursorTexture, nullptr);
    // The count stays at the one report made for the wrong type.
    EXPECT_EQ(settingsTestReports(), 1);

    // Both objects are locals, so they leave the instance map before they are destroyed and no id
    // keeps pointing at them.
    unregisterObjectInstance(&other);
    unregisterObjectInstance(&texture);
}

TEST_F(ApplicationSettingsTest, RemapperRewritesTheCursorTextureReferenceOnly) {
    // Adds 10 to each id it is given and counts the calls, so a field that is passed to it by
    // mistake changes both the count and its own value.
    class Shift : public ReferenceRemapFunctor {
    public:
        int32_t remap(int32_t id, uint32_t) override {
            ++calls;
            return id + 10;
        }
        int calls = 0;
    } shift;
    ApplicationSettings settings(kMemLabelObject, kCreateRegistered);
    appSettingsTestFillSample(settings);
    ReferenceRemapper remapper(0, true);
    remapper.functor = &shift;
    settings.transferRemapReferences(remapper);
    // One call means the cursor texture is the only reference the settings offer, and that it is
    // offered once: 4242 becomes 4252, not 4262.
    EXPECT_EQ(shift.calls, 1);
    EXPECT_EQ(settings.defaultCursorTexture.instanceId, kAppSettingsTestCursorId + 10);
    // An int stored before the reference keeps its value. It would be 111 had it been taken for an
    // id.
    EXPECT_EQ(settings.intSetting1, 101);
}

} // namespace vireo
