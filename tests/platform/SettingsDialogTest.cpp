// The start-up settings dialog's parts that need no display: where a tab page goes over its tab control
// (each tab side, smaller and larger pages), the resolution and monitor entries, the input list's rows and
// cells, the bindings read back from the settings store and a captured binding's field and stored
// settings, the joystick-axis capture's choice, and that no
// dialog is shown (nothing seeded) when the project asks for it only on request and nobody asked.

#include "platform/SettingsDialog.h"

#include "core/cmdline/CommandLine.h"
#include "host/HostTestSupport.h"
#include "input/KeyCodes.h"
#include "platform/RegistrySettings.h"
#include "platform/TabPages.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "system/ShellState.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

// One placement: the style bits choose the tab side, and the expected rectangle is in the same
// coordinates as the control, not relative to it.
struct TabPlacementCase {
    const char* name;
    uint32_t style;
    int32_t pageWidth;
    int32_t pageHeight;
    host::DialogRect expected;
};

// A tab control at (10, 100), 400 x 250, whose tabs are 30 high and 60 wide.
constexpr host::DialogRect kPlacementControl{10, 100, 400, 250};
// Only one of the two sizes counts for each side. Tabs at the top or bottom take their height of
// 30 from the area, tabs at the left or right their width of 60.
constexpr host::DialogRect kPlacementTab{0, 0, 60, 30};

} // namespace

// The areas follow from the control and the tab. For tabs at the top, x is 10 + 4, y is 100 + 30 +
// 6, the width 400 - 12 and the height 250 - 30 - 16. For tabs at the left, x is 10 + 60 + 4 and
// the width 400 - 60 - 12.
TEST(TabPagePlacementTest, APageIsCentredInTheDisplayAreaOfEachTabSideAndALargerOneSitsAtItsCorner) {
    // The display areas: top (14, 136, 388, 204), bottom (14, 106, 388, 204), left (74, 106, 328, 238),
    // right (14, 106, 328, 238).
    const TabPlacementCase cases[] = {
        {"top, smaller", 0, 380, 190, {14 + 4, 136 + 7, 380, 190}},
        {"bottom, smaller", host::TCS_BOTTOM, 380, 190, {14 + 4, 106 + 7, 380, 190}},
        {"left, smaller", host::TCS_VERTICAL, 300, 200, {74 + 14, 106 + 19, 300, 200}},
        {"right, smaller", host::TCS_VERTICAL | host::TCS_BOTTOM, 300, 200, {14 + 14, 106 + 19, 300, 200}},
        {"odd differences halve down", 0, 385, 201, {14 + 1, 136 + 1, 385, 201}},
        {"larger page at the corner", 0, 500, 300, {14, 136, 500, 300}},
        {"exactly the area", 0, 388, 204, {14, 136, 388, 204}},
    };
    // A page is moved by half of what is left over: 388 - 380 gives 4, 204 - 190 gives 7, and a
    // rest of 3 gives 1. If the page is larger than the area the offset is 0, not negative, so its
    // start stays visible. The page keeps its own size in each case.
    for (const TabPlacementCase& c : cases) {
        const host::DialogRect placed =
            placeTabPage(kPlacementControl, kPlacementTab, c.style, c.pageWidth, c.pageHeight);
        EXPECT_EQ(placed.x, c.expected.x) << c.name;
        EXPECT_EQ(placed.y, c.expected.y) << c.name;
        EXPECT_EQ(placed.width, c.expected.width) << c.name;
        EXPECT_EQ(placed.height, c.expected.height) << c.name;
    }
}

TEST(SettingsDialogTextTest, ResolutionsTakeThePortraitSuffixWhenNarrowerThanHighAndMonitorsTheirEnds) {
    // The refresh rate does not appear in the text. A square mode is not narrower than it is high,
    // so it gets no suffix.
    EXPECT_EQ(std::string(formatResolutionEntry({1024, 768, 60}).c_str()), "1024 x 768");
    EXPECT_EQ(std::string(formatResolutionEntry({768, 1024, 60}).c_str()), "768 x 1024 (portrait)");
    EXPECT_EQ(std::string(formatResolutionEntry({800, 800, 0}).c_str()), "800 x 800");
    // The index counts from 0 and the text from 1. A single monitor is both ends at once and gets
    // no suffix, nor does one in the middle, such as index 1 of 3.
    EXPECT_EQ(std::string(formatMonitorEntry(0, 1).c_str()), "Display 1");
    EXPECT_EQ(std::string(formatMonitorEntry(0, 2).c_str()), "Display 1 (leftmost)");
    EXPECT_EQ(std::string(formatMonitorEntry(1, 2).c_str()), "Display 2 (rightmost)");
    EXPECT_EQ(std::string(formatMonitorEntry(1, 3).c_str()), "Display 2");
    EXPECT_EQ(std::string(formatMonitorEntry(2, 3).c_str()), "Display 3 (rightmost)");
}

class SettingsDialogInputTest : public testing::Test {
protected:
    SettingsDialogInputTest() : m_config("XDG_CONFIG_HOME", m_scratch.path().c_str()) {
        // The name tables have to exist before the keyNameToCode calls below, which look the key
        // names up.
        initializeKeyNameTables();
        setSettingsProductNamesSource([](String& company, String& product) {
            company = "Acme";
            product = "Settings";
            return true;
        });
        InputAxis pair("Steer");
        // The order is positive, negative, alternative positive, alternative negative. The cell
        // and storage tests rely on it.
        pair.setKeyPair(keyNameToCode("RightArrow"), keyNameToCode("LeftArrow"), keyNameToCode("d"),
                        keyNameToCode("a"));
        InputAxis button("Shoot");
        button.setButtons(kFirstListedMouseButton, keyNameToCode("Space"));
        InputAxis mouse("Look");
        mouse.setMouseAxis(0);
        InputAxis stick("Throttle");
        // The constructor's four axes cover the kinds the dialog tells apart: a key pair, a button
        // without a negative side, a mouse axis and a joystick axis. Tests address them by their
        // position, 0 to 3.
        stick.setJoystickAxis(3);
        stick.joystickNumber = 2;
        m_axes.pushBack(pair);
        m_axes.pushBack(button);
        m_axes.pushBack(mouse);
        m_axes.pushBack(stick);
    }
    ~SettingsDialogInputTest() override { setSettingsProductNamesSource(nullptr); }

    // The order of these members matters: the environment entry is built from the scratch folder's
    // path, so the folder has to come first.
    HostTestScratch m_scratch;
    HostTestEnvironment m_config;
    InputAxisList m_axes;
};

TEST_F(SettingsDialogInputTest, AnAxisWithANegativeKeyTakesTwoRowsMouseAxesNoneAndCellsNameTheirBindings) {
    // The second row of the first axis depends on this key. If its name were unknown the row count
    // would be wrong for another reason, so the test stops here.
    ASSERT_NE(m_axes[0].negativeButton, kKeyNone);
    DynamicArray<SettingsInputRow> rows;
    buildSettingsInputRows(m_axes, rows);
    // The four axes give 2 + 1 + 0 + 1 rows. Row and axis numbers therefore part ways, and each
    // row carries its axis index: row 2 belongs to axis 1, row 3 to axis 3.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].axisIndex, 0);
    EXPECT_FALSE(rows[0].negative);
    EXPECT_EQ(rows[1].axisIndex, 0);
    EXPECT_TRUE(rows[1].negative);
    EXPECT_EQ(rows[2].axisIndex, 1);
    EXPECT_EQ(rows[3].axisIndex, 3);

    // Column 1 shows the main binding and column 2 the alternative one; the flag chooses the
    // negative side.
    EXPECT_EQ(std::string(settingsInputCellText(m_axes[0], false, 1).c_str()), "RightArrow");
    EXPECT_EQ(std::string(settingsInputCellText(m_axes[0], false, 2).c_str()), "d");
    EXPECT_EQ(std::string(settingsInputCellText(m_axes[0], true, 1).c_str()), "LeftArrow");
    EXPECT_EQ(std::string(settingsInputCellText(m_axes[0], true, 2).c_str()), "a");
    EXPECT_EQ(std::string(settingsInputCellText(m_axes[1], false, 1).c_str()), "Left mouse");
    EXPECT_EQ(std::string(settingsInputCellText(m_axes[3], false, 1).c_str()), "Joystick 2 axis 3");
    // A joystick axis has no alternative binding, so the cell stays empty.
    EXPECT_EQ(std::string(settingsInputCellText(m_axes[3], false, 2).c_str()), "");
}

TEST_F(SettingsDialogInputTest, StoredBindingsReplaceKnownKeysAndValidNumbersOnly) {
    // A setting's key is the axis name followed by a suffix. Two of the four values are usable;
    // the unknown key name and the number with a trailing letter are not.
    setSettingString((std::string("Steer") + kBindingPositiveKeySuffix).c_str(), "UpArrow");
    setSettingString((std::string("Steer") + kBindingAltNegativeKeySuffix).c_str(), "no such key");
    setSettingString((std::string("Throttle") + kBindingJoystickSuffix).c_str(), "4");
    setSettingString((std::string("Throttle") + kBindingJoystickAxisSuffix).c_str(), "7x");
    loadInputBindingsFromSettings(m_axes);
    EXPECT_EQ(m_axes[0].positiveButton, keyNameToCode("UpArrow"));
    // Two failed name lookups would also compare equal above, so this makes sure that the key is a
    // real one.
    EXPECT_NE(m_axes[0].positiveButton, kKeyNone);
    // Nothing is stored for this key, so the axis keeps its own. The next one has a stored name
    // that no key bears and keeps its own as well.
    EXPECT_EQ(m_axes[0].negativeButton, keyNameToCode("LeftArrow"));
    EXPECT_EQ(m_axes[0].altNegativeButton, keyNameToCode("a"));
    EXPECT_EQ(m_axes[3].joystickNumber, 4);
    // "7x" is refused as a whole; its leading 7 is not taken.
    EXPECT_EQ(m_axes[3].axis, 3);
}

TEST_F(SettingsDialogInputTest, ACapturedBindingGoesToTheCellsFieldAndAllOfTheAxisBindingsAreStored) {
    InputAxis& steer = m_axes[0];
    // Addresses are compared, not key codes. The caller writes the captured key through the
    // returned pointer, so it must point into the axis itself and not to a copy.
    const struct {
        bool negative;
        int32_t column;
        KeyCode* field;
    } cells[] = {{false, 1, &steer.positiveButton},
                 {true, 1, &steer.negativeButton},
                 {false, 2, &steer.altPositiveButton},
                 {true, 2, &steer.altNegativeButton}};
    for (const auto& cell : cells) {
        EXPECT_EQ(settingsBindingField(steer, cell.negative, cell.column), cell.field)
            << cell.negative << " " << cell.column;
    }
    // A rebinding writes the axis's four keys (and a joystick axis's two numbers); a fresh list reads them
    // back.
    *settingsBindingField(steer, true, 2) = keyNameToCode("q");
    // Storing covers the whole axis, not just the field that changed: the positive key, left as it
    // was, is found in the settings too.
    storeInputBindingSettings(steer);
    m_axes[3].joystickNumber = 5;
    m_axes[3].axis = 9;
    storeInputBindingSettings(m_axes[3]);
    EXPECT_EQ(
        std::string(
            getSettingString((std::string("Steer") + kBindingPositiveKeySuffix).c_str(), String()).c_str()),
        "RightArrow");
    // The fresh axes share only their names with the stored ones. Their own keys and numbers
    // differ from the expected values, so a match can only come from the settings.
    InputAxisList fresh;
    InputAxis pair("Steer");
    pair.setKeyPair(keyNameToCode("w"), keyNameToCode("s"), kKeyNone, kKeyNone);
    InputAxis stick("Throttle");
    stick.setJoystickAxis(0);
    fresh.pushBack(pair);
    fresh.pushBack(stick);
    loadInputBindingsFromSettings(fresh);
    EXPECT_EQ(fresh[0].positiveButton, keyNameToCode("RightArrow"));
    EXPECT_EQ(fresh[0].negativeButton, keyNameToCode("LeftArrow"));
    EXPECT_EQ(fresh[0].altPositiveButton, keyNameToCode("d"));
    EXPECT_EQ(fresh[0].altNegativeButton, keyNameToCode("q"));
    EXPECT_EQ(fresh[1].joystickNumber, 5);
    EXPECT_EQ(fresh[1].axis, 9);
}

TEST_F(SettingsDialogInputTest, OnRequestWithoutAModifierOrTheFlagShowsNothingAndSeedsNothing) {
    HostTestEnvironment display("DISPLAY", nullptr);
    // The settings live on the stack, so the manager table must let go of them before the test
    // ends.
    ApplicationSettings settings(kMemLabelObject, kCreateRegistered);
    settings.settingsDialogMode = kSettingsDialogOnRequest;
    setManagerInTable(kManagerSlotApplicationSettings, &settings);
    static const char* const kArguments[] = {"vireo"};
    parseCommandLine(1, kArguments);
    // True means that start-up goes on, not that a dialog was shown. The missing settings show
    // that nothing was seeded.
    EXPECT_TRUE(showSettingsDialogIfRequested());
    EXPECT_FALSE(hasSetting(kScreenWidthSettingKey));
    EXPECT_FALSE(hasSetting(kQualityLevelSettingName));
    // Asked for by the flag, but without a display: still nothing is seeded and start-up goes on.
    static const char* const kAsking[] = {"vireo", "-settings-dialog"};
    parseCommandLine(2, kAsking);
    EXPECT_TRUE(showSettingsDialogIfRequested());
    EXPECT_FALSE(hasSetting(kScreenWidthSettingKey));
    // An empty command line takes the flag away again, so later tests in the process do not
    // inherit it.
    parseCommandLine(0, nullptr);
    setManagerInTable(kManagerSlotApplicationSettings, nullptr);
}

TEST(SettingsDialogJoystickTest,
     TheAxisThatMovedMostPastTheThresholdWinsTheFirstOfEqualsAndRowZeroIsIgnored) {
    // The choice compares two readings, the snapshot from the start of the capture and the current
    // one. With a snapshot of zeros the movement equals the current value.
    float snapshot[kJoystickRowCount][kJoystickAxisCount] = {};
    float current[kJoystickRowCount][kJoystickAxisCount] = {};
    int32_t joystick = -1;
    int32_t axis = -1;
    // Half the threshold is too little, so no axis is reported.
    current[1][2] = kJoystickCaptureThreshold * 0.5f;
    EXPECT_FALSE(findMovedJoystickAxis(snapshot, current, &joystick, &axis));
    current[0][0] = 1.0f; // the combined row
    EXPECT_FALSE(findMovedJoystickAxis(snapshot, current, &joystick, &axis));
    // The size of the movement counts, not its direction: -0.8 and 0.8 are equal, and the lower
    // row wins. 0.6 is past the threshold but smaller. The results are the row and column as they
    // stand, here 2 and 5.
    current[2][5] = -0.8f;
    current[3][1] = 0.8f;
    current[4][0] = 0.6f;
    ASSERT_TRUE(findMovedJoystickAxis(snapshot, current, &joystick, &axis));
    EXPECT_EQ(joystick, 2);
    EXPECT_EQ(axis, 5);
    // With the same value in both readings this axis has not moved, although it is far from its
    // centre. The choice falls to row 3, where 0.8 beats the 0.6 of row 4.
    snapshot[2][5] = -0.8f;
    ASSERT_TRUE(findMovedJoystickAxis(snapshot, current, &joystick, &axis));
    EXPECT_EQ(joystick, 3);
    EXPECT_EQ(axis, 1);
}

} // namespace vireo
