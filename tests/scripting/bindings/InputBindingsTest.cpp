// The player's input as scripts reach it through the registered bindings: keys by code and by name (a key
// pressed and released within a frame reads held, down and up; code 0 is false; bad codes and names raise),
// mouse buttons, named axes (larger magnitude wins, the first on a tie; the down and up tests ignore axes
// that are not key axes), the pointer, wheel, texts and composition state the script reads and writes, the
// sensors this platform lacks, the reset of all input, and the live objects of a type in the scene or all.
#include "scripting/bindings/InputBindings.h"
#include "platform/ShellBindingTable.h"

#include "input/InputManager.h"
#include "input/KeyCodes.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/entities/ManagerTable.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace vireo {

namespace {

// An input manager placed in the manager table is driven natively by each input test and read back
// through a probe script, mostly as compact text with one digit per yes-or-no answer. Key changes
// count for the current frame until endFrame is called, so the order of setKeyState and endFrame
// decides which digits are set. The log text lives at file level because the hook is a plain
// function with no fixture to write to.
std::string g_inputBindingsTestLog;

bool inputBindingsTestLogHook(int, const char* format, va_list args) {
    // A line longer than 511 characters is cut to fit the buffer.
    char line[512];
    std::vsnprintf(line, sizeof(line), format, args);
    g_inputBindingsTestLog += line;
    return true;
}

// Replaces the world's registration step, so it also registers the script asset class.
void inputBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerInputManagerClass();
}

} // namespace

// Gives each test a reset input manager without axes, and one helper overload per kind of probe
// argument.
class InputBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        // Saved and replaced before the base set-up, so that the input manager's class can be
        // registered before one is produced.
        previousRegistration = registerScriptAssets;
        registerScriptAssets = inputBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        initializeKeyNameTables();
        installShellBindingServices();
        registerAllScriptBindings();
        input = static_cast<InputManager*>(
            produceObject(InputManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        ASSERT_NE(input, nullptr);
        input->reset();
        // Leaves only the axes a test adds itself, so no other axis can answer to the same name.
        input->axes.clear();
        setManagerInTable(kManagerSlotInput, input);
    }

    void TearDown() override {
        // The slot is emptied first, so the table does not point at the manager while the world is
        // torn down.
        setManagerInTable(kManagerSlotInput, nullptr);
        ScriptComponentTestWorld::TearDown();
        releaseKeyNameTables();
        registerScriptAssets = previousRegistration;
    }

    // A literal 0 selects this overload, since an exact integer match is preferred to a null
    // pointer conversion.
    static std::string call(const char* method, int32_t value) {
        void* arguments[1] = {&value};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("InputBindingProbe", method, 1), arguments));
    }

    // The managed string is passed directly, not by address as a number is.
    static std::string call(const char* method, const char* text) {
        void* arguments[1] = {newManagedString(text)};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("InputBindingProbe", method, 1), arguments));
    }

    static std::string call(const char* method) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("InputBindingProbe", method, 0), nullptr));
    }

    EntityTestWorldStep previousRegistration = nullptr;
    InputManager* input = nullptr;
};

TEST_F(InputBindingsTest, KeysReadByCodeAndNameAndBadKeysRaise) {
    // Space pressed and released before the frame: held, up and down all at once.
    input->setKeyState(kKeySpace, true);
    input->setKeyState(kKeySpace, false);
    input->setKeyState(kKeyEscape, true);
    // The digits stand for held, up and down, in that order: Escape, pressed but not released,
    // reads 101 below.
    EXPECT_EQ(call("KeyByCode", kKeySpace), "111");
    EXPECT_EQ(call("KeyByName", keyCodeToName(kKeySpace).c_str()), "111");
    EXPECT_EQ(call("KeyByCode", kKeyEscape), "101");
    EXPECT_EQ(call("KeyByCode", 'a'), "000");
    EXPECT_EQ(call("KeyByCode", 0), "000") << "code 0 is no key";

    // One code below the range, the first one past it and one far beyond.
    for (int32_t bad : {-1, kKeyCodeCount, 100000}) {
        EXPECT_NE(call("KeyByCode", bad).find("is not a key"), std::string::npos) << bad;
    }
    EXPECT_NE(call("KeyByName", "NoSuchKey").find("\"NoSuchKey\""), std::string::npos);

    // Ending the frame drops the down and up marks; only a key still held, Escape, keeps its first
    // digit.
    input->endFrame();
    EXPECT_EQ(call("KeyByCode", kKeySpace), "000");
    EXPECT_EQ(call("KeyByCode", kKeyEscape), "100") << "held from an earlier frame";

    input->setKeyState(kMouseButtonKeyBase + 1, true);
    EXPECT_EQ(call("Mouse", 1), "101");
    EXPECT_EQ(call("Mouse", 0), "000");
    // Unlike a key code, a button outside the range raises nothing and reads as not pressed.
    EXPECT_EQ(call("Mouse", kKeyCodeCount), "000") << "past the key range";
    // Adding the button base to this number gives -1, just below the first key code.
    EXPECT_EQ(call("Mouse", -kMouseButtonKeyBase - 1), "000");
}

TEST_F(InputBindingsTest, NamedAxesTakeTheLargerMagnitudeAndTheirButtonTestsFollowTheKind) {
    InputAxis first("Steer");
    first.setKeyPair('d', 'a', kKeyNone, kKeyNone);
    first.value = 0.5f;
    InputAxis second("Steer");
    // The second axis differs in kind, so its button can count for the held test but not for down
    // or up.
    second.kind = kInputAxisJoystick;
    second.value = -0.5f;
    second.positiveButton = 'j';
    InputAxis third("Steer");
    third.setButtons('k', kKeyNone);
    third.value = 0.25f;
    input->axes.pushBack(first);
    input->axes.pushBack(second);
    input->axes.pushBack(third);
    // The first number is the first axis's 0.5, while the second matches the joystick axis's -0.5.
    // The digits are held, down and up, a different order from the key tests.
    EXPECT_EQ(call("Axis", "Steer"), "0.5 -0.5 000") << "equal magnitudes: the first axis wins";

    // A magnitude of 0.75 now beats 0.5, so the sign does not matter to the choice.
    input->axes[1].value = -0.75f;
    input->setKeyState('j', true);
    EXPECT_EQ(call("Axis", "Steer"), "-0.75 -0.75 100") << "only the button-held test reads a joystick axis";
    input->setKeyState('k', true);
    EXPECT_EQ(call("Axis", "Steer"), "-0.75 -0.75 110");
    // The frame ends before the release, so the down mark of k is gone and only its up mark is
    // new. The held digit stays 1 because j is still held.
    input->endFrame();
    input->setKeyState('k', false);
    EXPECT_EQ(call("Axis", "Steer"), "-0.75 -0.75 101");
    // An unknown axis name reads as zeros, whereas an unknown key name raises.
    EXPECT_EQ(call("Axis", "Unknown"), "0 0 000");
}

TEST_F(InputBindingsTest, ScriptsReadThePointerTextsAndCompositionAndWriteTheirSwitches) {
    input->setMousePosition({12.5f, 40.0f});
    input->setScrollDelta({0.0f, -3.0f});
    // The length is in bytes: the accented letter takes two in UTF-8, so two characters make three
    // bytes.
    input->appendTypedText("h\xC3\xA9", 3);
    input->setImeCompositionText("kana");
    input->imeNativeMode = true;
    input->setKeyState('q', true);
    // The probe's State also writes to the input, and the checks below read those writes from the
    // manager.
    EXPECT_EQ(call("State"), "12.5,40,0 0,-3,0 h\xC3\xA9|kana 11 0 021 7,9 0");
    EXPECT_FALSE(input->scriptSwitch);
    EXPECT_TRUE(input->textEntryFocused);
    EXPECT_EQ(input->imeMode, 2);
    EXPECT_EQ(input->imeCursorPosition.x, 7.0f);

    call("Reset");
    // The q key was held until the reset, so this shows that the script's call cleared it.
    EXPECT_FALSE(input->isAnyKeyHeld());
}

TEST_F(InputBindingsTest, SensorsThisPlatformLacksAnswerFixedValuesAndTouchesAreLogged) {
    // The text outlives a single test, so earlier lines are dropped first.
    g_inputBindingsTestLog.clear();
    setLogHook(inputBindingsTestLogHook);
    const std::string sensors = call("Sensors");
    // The hook is removed right after the call, so only lines logged during it are collected.
    setLogHook(nullptr);
    EXPECT_EQ(sensors, "0 0001 001 00 0 0 0 raised");
    EXPECT_NE(g_inputBindingsTestLog.find(kInputBindingsNoTouchLine), std::string::npos);
}

TEST_F(InputBindingsTest, ObjectListsTakeTheSceneOnlyOrEveryLiveObject) {
    makeEntity(true);
    makeEntity(false);
    bool sceneOnly = true;
    void* arguments[1] = {&sceneOnly};
    ManagedMethod* count = scriptingTestMethod("InputBindingProbe", "CountEntities", 1);
    EXPECT_EQ(scriptingTestUnboxInt(scriptingTestInvoke(count, arguments)), 1);
    // The argument array holds this variable's address, so changing it is enough for the second
    // call to pass the new value.
    sceneOnly = false;
    EXPECT_EQ(scriptingTestUnboxInt(scriptingTestInvoke(count, arguments)), 2);
}

} // namespace vireo
