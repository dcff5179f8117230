// The input manager: key transitions and their frame life, queries by code, name and mouse button, the
// any-key tests and key capture for rebinding, axes combined by name, the combined joystick row, the
// frame and reset bookkeeping, text entry and IME switches, and the class registration.
#include "InputTestWorld.h"

#include "core/objects/ClassRegistry.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

namespace {

// An axis of the given kind and name whose value (and raw value) is set by hand.
InputAxis inputManagerTestAxis(const char* name, InputAxisKind kind, float value, float rawValue) {
    InputAxis axis(name);
    axis.kind = kind;
    axis.value = value;
    axis.rawValue = rawValue;
    return axis;
}

} // namespace

class InputManagerTestKeys : public InputTestWorld {};

TEST_F(InputManagerTestKeys, NewManagerHasDefaultsAndResetRebuildsTheAxes) {
    EXPECT_EQ(input->getClassId(), 13);
    EXPECT_EQ(input->axes.size(), 18u);
    EXPECT_FALSE(input->isAnyKeyHeld());
    EXPECT_TRUE(input->eatKeysWhenTextEntryFocused);
    EXPECT_TRUE(input->scriptSwitch);
    EXPECT_FALSE(input->textEntryFocused || input->imeNativeMode || input->quitAllowed);
    EXPECT_EQ(input->imeMode, 0);
    for (int row = 0; row < kJoystickRowCount; ++row) {
        for (int i = 0; i < kJoystickAxisCount; ++i) {
            EXPECT_EQ(input->getJoystickAxisValue(row, i), 0.0f);
        }
    }

    useOnly(InputAxis("Custom"));
    input->setImeCompositionText("kana");
    input->appendTypedText("ab", 2);
    // reset puts the 18 default axes back in place of the custom one and drops the composition
    // text, yet the typed text has to survive as "ab".
    input->reset();
    ASSERT_EQ(input->axes.size(), 18u);
    EXPECT_EQ(input->axes[0].name, String(kAxisNameMoveX));
    EXPECT_TRUE(input->imeCompositionText.empty());
    EXPECT_EQ(input->typedText, String("ab"));
}

// The whole press happens before beginFrame, so a held bit alone would lose it. The pressed and
// released bits are kept apart from the held bit and last until endFrame, which gives a short tap
// one full frame in which the game can see it.
TEST_F(InputManagerTestKeys, PressAndReleaseBetweenFramesIsSeenDuringTheNextFrameOnly) {
    input->setKeyState(kKeySpace, true);
    input->setKeyState(kKeySpace, false);
    beginFrame();
    EXPECT_FALSE(input->isKeyHeld(kKeySpace));
    EXPECT_TRUE(input->wasKeyPressed(kKeySpace));
    EXPECT_TRUE(input->wasKeyReleased(kKeySpace));
    // The key is already up, but a press made in this frame counts as held for the any-key test
    // and for the axis button, so both stay true until endFrame.
    EXPECT_TRUE(input->isAnyKeyHeld());
    EXPECT_TRUE(input->wasAnyKeyPressed());
    EXPECT_TRUE(input->isAxisButtonHeld(kAxisNameLeap));
    EXPECT_TRUE(input->wasAxisButtonPressed(kAxisNameLeap));
    EXPECT_TRUE(input->wasAxisButtonReleased(kAxisNameLeap));
    EXPECT_EQ(input->readAxis(kAxisNameLeap), 1.0f);
    endFrame();
    beginFrame();
    EXPECT_FALSE(input->wasKeyPressed(kKeySpace) || input->wasKeyReleased(kKeySpace));
    EXPECT_FALSE(input->isAnyKeyHeld());
    EXPECT_FALSE(input->wasAnyKeyPressed());
    EXPECT_FALSE(input->isAxisButtonHeld(kAxisNameLeap));
    EXPECT_EQ(input->readAxis(kAxisNameLeap), 0.0f);
    endFrame();
}

TEST_F(InputManagerTestKeys, HeldKeyIsPressedOnceAndReleasedOnlyWhenHeld) {
    input->setKeyState('w', true);
    input->setKeyState('w', true); // auto-repeat
    EXPECT_TRUE(input->wasKeyPressed('w'));
    endFrame();
    // Setting a held key down again in a later frame leaves it held but makes no new press, so
    // auto-repeat cannot trigger an action twice.
    input->setKeyState('w', true);
    EXPECT_TRUE(input->isKeyHeld('w'));
    EXPECT_FALSE(input->wasKeyPressed('w'));
    EXPECT_TRUE(input->isAnyKeyHeld());
    EXPECT_FALSE(input->wasAnyKeyPressed());
    endFrame();

    input->setKeyState('w', false);
    EXPECT_TRUE(input->wasKeyReleased('w'));
    EXPECT_FALSE(input->isKeyHeld('w'));
    // Only released bits: nothing counts as held.
    EXPECT_FALSE(input->isAnyKeyHeld());
    endFrame();
    input->setKeyState('w', false);
    EXPECT_FALSE(input->wasKeyReleased('w'));
}

TEST_F(InputManagerTestKeys, QueriesByNameAndMouseButtonAndOutOfRangeCodes) {
    input->setKeyState(kKeyLeftShift, true);
    input->setKeyState(kMouseButtonKeyBase + 2, true);
    // Each joystick row takes 20 codes from 330 on, so row 3, button 7 is 330 + 3 * 20 + 7 = 397,
    // the code that the name Pad3Button7 leads to below.
    input->setKeyState(joystickButtonKeyCode(3, 7), true);
    EXPECT_TRUE(input->isKeyHeld("LeftShift"));
    EXPECT_TRUE(input->wasKeyPressed("LeftShift"));
    EXPECT_FALSE(input->wasKeyReleased("LeftShift"));
    EXPECT_TRUE(input->isKeyHeld("Pad3Button7"));
    EXPECT_TRUE(input->isKeyHeld("MouseButton2"));
    EXPECT_FALSE(input->isKeyHeld("leftshift"));
    EXPECT_FALSE(input->isKeyHeld(""));
    EXPECT_FALSE(input->wasKeyPressed("NoSuchKey"));
    for (int button = -1; button <= kMouseButtonCount; ++button) {
        EXPECT_EQ(input->isMouseButtonHeld(button), button == 2) << button;
        EXPECT_EQ(input->wasMouseButtonPressed(button), button == 2) << button;
        EXPECT_FALSE(input->wasMouseButtonReleased(button)) << button;
    }
    input->setKeyState(kMouseButtonKeyBase + 2, false);
    EXPECT_TRUE(input->wasMouseButtonReleased(2));

    // Codes outside 0..569 change nothing and read as up.
    endFrame();
    // Copied after endFrame, while LeftShift and the joystick button are still held and no press
    // is pending. The bad codes below must leave both bit sets byte for byte the same, so a write
    // that strays onto a real key's bit shows up.
    const KeyStateBits heldBefore = input->heldKeys;
    const KeyStateBits pressedBefore = input->pressedKeys;
    // The last code is the smallest 32-bit integer, written as a subtraction because the plain
    // literal 2147483648 does not fit an int and would give the braced list mixed types.
    for (KeyCode code : {-1, kKeyCodeCount, 100000, -2147483647 - 1}) {
        input->setKeyState(code, true);
        EXPECT_FALSE(input->isKeyHeld(code));
        EXPECT_FALSE(input->wasKeyPressed(code));
        EXPECT_FALSE(input->wasKeyReleased(code));
        EXPECT_FALSE(input->isKeyDownForAxes(code));
    }
    EXPECT_EQ(std::memcmp(&heldBefore, &input->heldKeys, sizeof(KeyStateBits)), 0);
    EXPECT_EQ(std::memcmp(&pressedBefore, &input->pressedKeys, sizeof(KeyStateBits)), 0);
    EXPECT_FALSE(input->wasAnyKeyPressed());
}

TEST_F(InputManagerTestKeys, FirstPressedKeySkipsTheCombinedJoystickButtons) {
    KeyCode found = -5;
    EXPECT_FALSE(input->findFirstPressedKey(&found));
    EXPECT_EQ(found, -5);
    // Codes 330 to 349 are the combined row, which stands for the buttons of all devices together.
    // Key capture passes over them, so with all twenty down the search still finds nothing.
    for (KeyCode code = 330; code < 350; ++code) {
        input->setKeyState(code, true);
    }
    EXPECT_FALSE(input->findFirstPressedKey(&found));
    // The keys go down from the highest code to the lowest, and the answer moves each time: 569,
    // 350, 329, 5. The lowest pressed code wins, whatever the order of the presses, and 350 is the
    // first code past the skipped row.
    input->setKeyState(569, true);
    ASSERT_TRUE(input->findFirstPressedKey(&found));
    EXPECT_EQ(found, 569);
    input->setKeyState(350, true);
    ASSERT_TRUE(input->findFirstPressedKey(&found));
    EXPECT_EQ(found, 350);
    input->setKeyState(329, true);
    ASSERT_TRUE(input->findFirstPressedKey(&found));
    EXPECT_EQ(found, 329);
    input->setKeyState(5, true);
    ASSERT_TRUE(input->findFirstPressedKey(&found));
    EXPECT_EQ(found, 5);
    // Held keys that were pressed in an earlier frame are not captured.
    endFrame();
    EXPECT_FALSE(input->findFirstPressedKey(&found));
}

class InputManagerTestAxes : public InputTestWorld {};

TEST_F(InputManagerTestAxes, AxesOfOneNameGiveTheLargestMagnitudeAndTheEarlierOnATie) {
    struct Case {
        float first;
        float second;
        float expected;
    };
    // In 0.3 against -0.7 the second wins by magnitude and keeps its sign. In 0.5 against -0.5 the
    // magnitudes tie, and a later axis has to be strictly larger to take over, so the first in the
    // list stays.
    const Case cases[] = {{0.3f, -0.7f, -0.7f}, {-0.7f, 0.3f, -0.7f}, {0.5f, -0.5f, 0.5f},
                          {-0.5f, 0.5f, -0.5f}, {0.0f, 0.0f, 0.0f},   {0.0f, -0.25f, -0.25f}};
    for (const Case& c : cases) {
        input->axes.clear();
        input->axes.pushBack(inputManagerTestAxis("Steer", kInputAxisKeys, c.first, 0.0f));
        input->axes.pushBack(inputManagerTestAxis("Other", kInputAxisKeys, 0.9f, 0.9f));
        input->axes.pushBack(inputManagerTestAxis("Steer", kInputAxisJoystick, c.second, 0.0f));
        EXPECT_EQ(input->readAxis("Steer"), c.expected) << c.first << " " << c.second;
    }
    // Unsmoothed: the raw value of a key axis, the value of a joystick axis.
    input->axes.clear();
    // The four numbers differ so that the result tells which field was read: the key axis gives
    // its raw -1, not 0.1, and the joystick axis gives its value 0.6, not its raw 0.9. By
    // magnitude -1 wins.
    input->axes.pushBack(inputManagerTestAxis("Steer", kInputAxisKeys, 0.1f, -1.0f));
    input->axes.pushBack(inputManagerTestAxis("Steer", kInputAxisJoystick, 0.6f, 0.9f));
    EXPECT_EQ(input->readAxisUnsmoothed("Steer"), -1.0f);
    input->axes[0].rawValue = 0.5f;
    EXPECT_EQ(input->readAxisUnsmoothed("Steer"), 0.6f);
    // The whole name, exactly.
    for (const char* name : {"steer", "Stee", "Steer ", "", "Missing"}) {
        EXPECT_EQ(input->readAxis(name), 0.0f) << name;
        EXPECT_EQ(input->readAxisUnsmoothed(name), 0.0f) << name;
        EXPECT_FALSE(input->isAxisButtonHeld(name)) << name;
        EXPECT_FALSE(input->wasAxisButtonPressed(name)) << name;
        EXPECT_FALSE(input->wasAxisButtonReleased(name)) << name;
    }
}

TEST_F(InputManagerTestAxes, ButtonQueriesLookAtEveryAxisOfTheNameButPressesOnlyAtKeyAxes) {
    input->axes.clear();
    // Two axes share the name: a key axis on left control and a joystick axis whose button sits in
    // the alternative negative slot, so the held query must look past the first axis and past the
    // main buttons.
    InputAxis keys("Fire");
    keys.setButtons(kKeyLeftControl, 0);
    input->axes.pushBack(keys);
    InputAxis stick("Fire");
    stick.setJoystickAxis(0);
    stick.altNegativeButton = joystickButtonKeyCode(0, 5);
    input->axes.pushBack(stick);

    input->setKeyState(joystickButtonKeyCode(0, 5), true);
    EXPECT_TRUE(input->isAxisButtonHeld("Fire"));
    // The button is down, yet it belongs to a joystick axis, and the press and release queries
    // look at key axes alone. Code that waits for a press of such a button through the axis name
    // gets no answer from them.
    EXPECT_FALSE(input->wasAxisButtonPressed("Fire"));
    input->setKeyState(joystickButtonKeyCode(0, 5), false);
    EXPECT_FALSE(input->wasAxisButtonReleased("Fire"));
    // The press of this frame still counts as held.
    EXPECT_TRUE(input->isAxisButtonHeld("Fire"));
    endFrame();

    input->setKeyState(kKeyLeftControl, true);
    EXPECT_TRUE(input->isAxisButtonHeld("Fire"));
    EXPECT_TRUE(input->wasAxisButtonPressed("Fire"));
    endFrame();
    EXPECT_TRUE(input->isAxisButtonHeld("Fire"));
    EXPECT_FALSE(input->wasAxisButtonPressed("Fire"));
    input->setKeyState(kKeyLeftControl, false);
    EXPECT_TRUE(input->wasAxisButtonReleased("Fire"));
    EXPECT_FALSE(input->isAxisButtonHeld("Fire"));
}

TEST_F(InputManagerTestAxes, CombinedJoystickRowTakesTheLargestMagnitudeOfTheDevices) {
    // Axis 0 compares 0.3 with -0.7 and keeps -0.7. Axis 1 compares 0.5 from row 3 with -0.5 from
    // row 7, a tie that goes to the lower row. Axis 19 of row 11 is the last cell of the table.
    input->setJoystickAxisValue(1, 0, 0.3f);
    input->setJoystickAxisValue(2, 0, -0.7f);
    input->setJoystickAxisValue(3, 1, 0.5f);
    input->setJoystickAxisValue(7, 1, -0.5f);
    input->setJoystickAxisValue(11, 19, 0.25f);
    input->setJoystickAxisValue(0, 5, 0.9f); // stale: row 0 is recomputed
    input->updateAxes();
    EXPECT_EQ(input->getJoystickAxisValue(0, 0), -0.7f);
    EXPECT_EQ(input->getJoystickAxisValue(0, 1), 0.5f);
    EXPECT_EQ(input->getJoystickAxisValue(0, 19), 0.25f);
    EXPECT_EQ(input->getJoystickAxisValue(0, 5), 0.0f);

    // Rows and axes outside the table read 0 and take no writes.
    struct Index {
        int32_t row;
        int32_t axis;
    };
    // Row 0, axis 20 is the subtle index: in a flat table of 20 axes a row it would land on row 1,
    // axis 0, so row and axis each need their own range check. No earlier step stored a 1, so a 1
    // found by the sweep below would be a refused write that landed in another cell.
    for (const Index& index : {Index{-1, 0}, Index{12, 0}, Index{0, -1}, Index{0, 20}, Index{1000, 1000}}) {
        input->setJoystickAxisValue(index.row, index.axis, 1.0f);
        EXPECT_EQ(input->getJoystickAxisValue(index.row, index.axis), 0.0f);
    }
    for (int row = 0; row < kJoystickRowCount; ++row) {
        for (int i = 0; i < kJoystickAxisCount; ++i) {
            EXPECT_NE(input->getJoystickAxisValue(row, i), 1.0f) << row << " " << i;
        }
    }
}

class InputManagerTestFrames : public InputTestWorld {};

TEST_F(InputManagerTestFrames, EndFrameClearsTheFrameAndKeepsHeldKeysAndThePointer) {
    input->setKeyState('q', true);
    input->setKeyState('e', true);
    input->setKeyState('e', false);
    input->setMouseDelta({1.0f, 2.0f});
    input->setScrollDelta({3.0f, 4.0f});
    input->setMousePosition({10.0f, 20.0f});
    input->appendTypedText("h\xC3\xA9", 3);
    EXPECT_EQ(input->getScrollDeltaVector().y, 4.0f);
    EXPECT_EQ(input->getScrollDeltaVector().z, 0.0f);
    // Deltas, typed text and the pressed and released bits describe one frame and go; held keys
    // and the pointer position are states that last until something changes them.
    input->endFrame();
    EXPECT_TRUE(input->isKeyHeld('q'));
    EXPECT_FALSE(input->wasAnyKeyPressed());
    EXPECT_FALSE(input->wasKeyReleased('e'));
    EXPECT_EQ(input->mouseDelta.x, 0.0f);
    EXPECT_EQ(input->mouseDelta.y, 0.0f);
    EXPECT_EQ(input->scrollDelta.x, 0.0f);
    EXPECT_EQ(input->scrollDelta.y, 0.0f);
    EXPECT_EQ(input->mousePosition.x, 10.0f);
    EXPECT_EQ(input->mousePosition.y, 20.0f);
    EXPECT_TRUE(input->typedText.empty());
}

TEST_F(InputManagerTestFrames, TextEntryFocusedDuringAFrameReleasesEverythingSilently) {
    input->setKeyState(kKeyRightArrow, true);
    input->setJoystickAxisValue(1, 0, 0.8f);
    beginFrame();
    // Sampled before the game's part of the frame, because the reset below depends on the focus
    // having changed during the frame and not on its being set.
    const bool focusedAtStart = input->isTextEntryFocused();
    ASSERT_GT(input->readAxis(kAxisNameMoveX), 0.0f);
    input->textEntryFocused = true; // a script focuses a text field
    input->appendTypedText("x", 1);
    input->setMousePosition({4.0f, 5.0f});
    input->setMouseDelta({1.0f, 1.0f});
    // The end of the frame function.
    input->endFrame();
    // The reset runs once, when the focus is gained. Testing isTextEntryFocused alone would wipe
    // the keys at the end of every frame spent in a text field.
    if (input->isTextEntryFocused() && !focusedAtStart) {
        input->resetInputState();
    }
    EXPECT_FALSE(input->isKeyHeld(kKeyRightArrow));
    // The arrow key goes up without a released bit, so the game does not take the change of focus
    // for the player letting go of the key.
    EXPECT_FALSE(input->wasKeyReleased(kKeyRightArrow));
    EXPECT_FALSE(input->isAnyKeyHeld());
    for (const InputAxis& axis : input->axes) {
        EXPECT_EQ(axis.value, 0.0f) << axis.name.c_str();
        EXPECT_EQ(axis.rawValue, 0.0f) << axis.name.c_str();
    }
    EXPECT_EQ(input->getJoystickAxisValue(1, 0), 0.0f);
    EXPECT_EQ(input->getJoystickAxisValue(0, 0), 0.0f);
    EXPECT_EQ(input->mouseDelta.x, 0.0f);
    EXPECT_EQ(input->mousePosition.x, 4.0f);
    EXPECT_TRUE(input->textEntryFocused);

    // resetInputState keeps the text typed so far.
    input->appendTypedText("yz", 2);
    input->resetInputState();
    EXPECT_EQ(input->typedText, String("yz"));
}

TEST_F(InputManagerTestFrames, ImeModeAndKeyboardCaptureFollowTheirSwitches) {
    struct Case {
        int32_t mode;
        bool focused;
        bool expected;
    };
    // Mode 0 follows the text focus, 1 is on and 2 is off whatever the focus. The other two modes,
    // 7 and -1, give the same answers as mode 0 would.
    const Case cases[] = {{0, false, false}, {0, true, true},  {1, false, true}, {1, true, true},
                          {2, false, false}, {2, true, false}, {7, true, true},  {-1, false, false}};
    for (const Case& c : cases) {
        input->imeMode = c.mode;
        input->textEntryFocused = c.focused;
        EXPECT_EQ(input->wantsImeComposition(), c.expected) << c.mode << " " << c.focused;
    }

    EXPECT_TRUE(input->isKeyboardCaptured());
    input->eatKeysWhenTextEntryFocused = false;
    EXPECT_FALSE(input->isKeyboardCaptured());
    // The GUI's query: while it answers that a control owns the keyboard, the keys are captured; without a
    // query nothing owns them.
    static bool guiOwnsKeyboard = false;
    setGuiKeyboardOwnerQuery([] { return guiOwnsKeyboard; });
    EXPECT_FALSE(input->isKeyboardCaptured());
    guiOwnsKeyboard = true;
    EXPECT_TRUE(input->isKeyboardCaptured());
    setGuiKeyboardOwnerQuery(nullptr);
    EXPECT_FALSE(input->isKeyboardCaptured());
}

// ---- registration and the manager table -----------------------------------------------------------------

TEST_F(InputManagerTestFrames, GetterReadsSlotOneAndDestructionEmptiesIt) {
    EXPECT_EQ(getInputManager(), input);
    deleteObjectWithoutUnregister(input);
    input = nullptr;
    EXPECT_EQ(getInputManager(), nullptr);
}

TEST(InputManagerTestRegistration, CallbacksRegisterTheClassAndOwnTheKeyNameTable) {
    const bool hadRegistry = isClassRegistryCreated();
    // A registry made here is also destroyed here; one that existed before is left in place.
    if (!hadRegistry) {
        createClassRegistry();
    }
    // Tables left by an earlier test would make the check before the init callbacks fail.
    releaseKeyNameTables();
    registerInputManagerClassCallbacks();
    runClassRegistrationCallbacks();
    const ClassRecord* record = findClassRecord(InputManager::kClassId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, String("InputManager"));
    EXPECT_FALSE(record->isAbstract);
    EXPECT_EQ(getBaseClassId(InputManager::kClassId), GlobalManager::kClassId);
    EXPECT_EQ(getBaseClassId(GlobalManager::kClassId), ManagerBase::kClassId);
    EXPECT_EQ(findClassIdByName("InputManager"), InputManager::kClassId);

    // Registration by itself builds no key names. The init callbacks create the tables and the
    // cleanup callbacks release them, so the object below, whose default axes turn button names
    // into codes, has to be made between those two calls.
    EXPECT_FALSE(areKeyNameTablesCreated());
    runClassInitCallbacks();
    EXPECT_TRUE(areKeyNameTablesCreated());
    EXPECT_EQ(keyNameToCode("Escape"), kKeyEscape);

    ASSERT_NE(record->factory, nullptr);
    Object* made = record->factory(kMemLabelObject, kCreateRegistered);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClassId(), InputManager::kClassId);
    // The defaults looked the joystick buttons up by name.
    EXPECT_EQ(static_cast<InputManager*>(made)->axes[11].positiveButton, 330);
    deleteObjectWithoutUnregister(made);

    runClassCleanupCallbacks();
    EXPECT_FALSE(areKeyNameTablesCreated());
    if (!hadRegistry) {
        destroyClassRegistry();
    }
}

} // namespace vireo
