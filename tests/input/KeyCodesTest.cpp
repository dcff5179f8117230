// The key-name table in both directions: which codes have names, the names of the keys other code relies
// on, the joystick-button patterns, unknown names and codes, and the table's life cycle.
#include "input/KeyCodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <string_view>

namespace vireo {

namespace {

// The codes that have a name.
bool keyCodesTestIsNamed(KeyCode code) {
    // The gaps count as much as the ranges: 37 ('%'), the capitals 65 to 90 and 297 to 299 have no
    // name. The list is written out apart from the table, so a name added or dropped there fails
    // the round-trip test until this list agrees.
    return code == 8 || code == 9 || code == 12 || code == 13 || code == 19 || code == 27 ||
           (code >= 32 && code <= 36) || (code >= 38 && code <= 64) || (code >= 91 && code <= 122) ||
           code == 127 || (code >= 160 && code <= 296) || (code >= 300 && code <= 569);
}

// These codes are printable ASCII and their name is the character itself, as 97 is "a". 32 is left
// out because its name is the word "Space".
bool keyCodesTestHasOneCharacterName(KeyCode code) {
    return (code >= 33 && code <= 36) || (code >= 38 && code <= 64) || (code >= 91 && code <= 122);
}

} // namespace

// Each test gets a freshly built table and releases it, so none depends on what another left
// behind. The life-cycle test stays outside this fixture because it creates and releases the table
// itself.
class KeyCodesTestTable : public testing::Test {
protected:
    void SetUp() override { initializeKeyNameTables(); }
    void TearDown() override { releaseKeyNameTables(); }
};

TEST_F(KeyCodesTestTable, EveryNamedCodeMapsToAUniqueNameThatMapsBack) {
    std::set<std::string> seen;
    for (KeyCode code = 0; code < kKeyCodeCount; ++code) {
        const String name = keyCodeToName(code);
        if (!keyCodesTestIsNamed(code)) {
            EXPECT_TRUE(name.empty()) << code << " " << name.c_str();
            continue;
        }
        ASSERT_FALSE(name.empty()) << code;
        // The view and the C string go through separate overloads, so both are checked for the way
        // back.
        EXPECT_EQ(keyNameToCode(name.view()), code) << name.c_str();
        EXPECT_EQ(keyNameToCode(name.c_str()), code) << name.c_str();
        // insert gives false in second when the name is already in the set, so a shared name is
        // reported at the higher of its two codes.
        EXPECT_TRUE(seen.insert(std::string(name.view())).second) << "name used twice: " << name.c_str();
        if (keyCodesTestHasOneCharacterName(code)) {
            ASSERT_EQ(name.size(), 1u) << code;
            EXPECT_EQ(static_cast<unsigned char>(name[0]), static_cast<unsigned>(code));
        } else {
            // A longer name keeps these keys apart from the character keys: 265 is "Keypad9", not
            // "9", which belongs to code 57.
            EXPECT_GT(name.size(), 1u) << code;
        }
    }
}

TEST_F(KeyCodesTestTable, KeysOtherCodeUsesHaveTheirNames) {
    struct Case {
        KeyCode code;
        const char* name;
    };
    // Numbered families appear with their first and last member, so a shifted range shows up:
    // "Intl0" at 160 puts "Intl95" at 255.
    const Case cases[] = {
        {kKeyBackspace, "Backspace"},
        {kKeyReturn, "Return"},
        {kKeyEscape, "Escape"},
        {kKeySpace, "Space"},
        {'a', "a"},
        {'z', "z"},
        {'0', "0"},
        {'[', "["},
        {kKeyDelete, "Delete"},
        {160, "Intl0"},
        {255, "Intl95"},
        {kKeyKeypad0, "Keypad0"},
        {265, "Keypad9"},
        {kKeyKeypadEnter, "KeypadEnter"},
        {kKeyUpArrow, "UpArrow"},
        {kKeyDownArrow, "DownArrow"},
        {kKeyRightArrow, "RightArrow"},
        {kKeyLeftArrow, "LeftArrow"},
        {kKeyF1, "F1"},
        {296, "F15"},
        {kKeyRightShift, "RightShift"},
        {kKeyLeftShift, "LeftShift"},
        {kKeyLeftControl, "LeftControl"},
        {kKeyLeftAlt, "LeftAlt"},
        {kKeyLeftWindows, "LeftWindows"},
        {kKeyAltGr, "AltGr"},
        {317, "PrintScreen"},
        {319, "Menu"},
        {kMouseButtonKeyBase, "MouseButton0"},
        {329, "MouseButton6"},
        {330, "AnyPadButton0"},
        {349, "AnyPadButton19"},
        {350, "Pad1Button0"},
        {369, "Pad1Button19"},
        {370, "Pad2Button0"},
        {569, "Pad11Button19"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keyCodeToName(c.code), String(c.name)) << c.code;
        EXPECT_EQ(keyNameToCode(c.name), c.code) << c.name;
    }
}

TEST_F(KeyCodesTestTable, JoystickButtonPatternsFormatNamesOfTheirCodes) {
    char buffer[40];
    for (int button = 0; button < kJoystickButtonsPerJoystick; ++button) {
        // Joystick 0 stands for any joystick and owns the block 330 to 349.
        std::snprintf(buffer, sizeof(buffer), kAnyJoystickButtonNamePattern, button);
        EXPECT_EQ(keyNameToCode(buffer), joystickButtonKeyCode(0, button)) << buffer;
        for (int joystick = 1; joystick <= kJoystickDeviceCount; ++joystick) {
            std::snprintf(buffer, sizeof(buffer), kJoystickButtonNamePattern, joystick, button);
            // The sum is spelled out as a check independent of joystickButtonKeyCode. Joystick 3,
            // button 5 gives 330 + 60 + 5 = 395. The pattern takes the joystick first; swapped
            // arguments would turn 1 and 2 (352) into 2 and 1 (371).
            EXPECT_EQ(keyNameToCode(buffer), 330 + 20 * joystick + button) << buffer;
        }
    }
    struct Case {
        int32_t joystick;
        int32_t button;
        KeyCode code;
    };
    // Out-of-range pairs must give 0 and not run into a neighbouring block: unchecked, joystick 0
    // with button 20 would come out as 350, the first button of joystick 1.
    const Case cases[] = {{0, 0, 330}, {0, 19, 349}, {1, 0, 350}, {11, 19, 569}, {12, 0, 0},
                          {-1, 0, 0},  {0, 20, 0},   {0, -1, 0},  {3, 20, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(joystickButtonKeyCode(c.joystick, c.button), c.code) << c.joystick << " " << c.button;
    }
}

TEST_F(KeyCodesTestTable, UnknownNamesGiveNoKeyAndUnknownCodesAnEmptyName) {
    // Near misses: wrong case, stray spaces and numbers one past the end of a family. The last
    // entry is two characters long, so its embedded zero counts and it must not match "a".
    const std::string_view names[] = {"",
                                      "space",
                                      "SPACE",
                                      "Space ",
                                      " Space",
                                      "F16",
                                      "Keypad10",
                                      "MouseButton7",
                                      "Pad0Button0",
                                      "Pad12Button0",
                                      "AnyPadButton20",
                                      "Pad1Button20",
                                      "%",
                                      "aa",
                                      std::string_view("a\0", 2)};
    for (std::string_view name : names) {
        EXPECT_EQ(keyNameToCode(name), kKeyNone) << std::string(name);
    }
    // The cast picks the C string overload, for which null means no key.
    EXPECT_EQ(keyNameToCode(static_cast<const char*>(nullptr)), kKeyNone);
    // Samples from the gaps, then values beyond both ends. The last is the smallest 32-bit
    // integer, written as a subtraction because 2147483648 alone does not fit in an int.
    const KeyCode codes[] = {0, 1, 37, 65, 90, 128, 159, 297, 299, -1, 570, 100000, -2147483647 - 1};
    for (KeyCode code : codes) {
        EXPECT_TRUE(keyCodeToName(code).empty()) << code;
    }
}

TEST(KeyCodesTestLifecycle, WithoutTheTableNothingHasANameAndRebuildingIsHarmless) {
    // Releasing first gives a known start, whatever ran before.
    releaseKeyNameTables();
    EXPECT_FALSE(areKeyNameTablesCreated());
    EXPECT_TRUE(keyCodeToName(kKeySpace).empty());
    EXPECT_EQ(keyNameToCode("Space"), kKeyNone);
    // Building alone does not create the table: lookups still find nothing until
    // initializeKeyNameTables has run.
    buildKeyNameTable();
    EXPECT_EQ(keyNameToCode("Space"), kKeyNone);

    initializeKeyNameTables();
    EXPECT_TRUE(areKeyNameTablesCreated());
    EXPECT_EQ(keyNameToCode("Space"), kKeySpace);
    // A second initialisation or build leaves the table as it is.
    initializeKeyNameTables();
    buildKeyNameTable();
    EXPECT_EQ(keyCodeToName(kKeySpace), String("Space"));
    EXPECT_EQ(keyNameToCode("Pad11Button19"), 569);

    // Released and created again, the table is whole again.
    releaseKeyNameTables();
    EXPECT_EQ(keyNameToCode("Space"), kKeyNone);
    initializeKeyNameTables();
    EXPECT_EQ(keyNameToCode("Space"), kKeySpace);
    releaseKeyNameTables();
}

} // namespace vireo
