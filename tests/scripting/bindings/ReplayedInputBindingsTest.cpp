// Replayed input as scripts reach it through the registered bindings: a move (its position passed by
// reference), a button and a key by name from a script reach the input manager at the next input update
// (no window takes input here), the releases too; a button no mouse has and a name no key has answer false
// with a report.
#include "platform/ShellBindingTable.h"

#include "input/InputDeviceManager.h"
#include "input/InputManager.h"
#include "input/KeyCodes.h"
#include "input/ReplayedInput.h"
#include "scripting/bindings/BindingFramework.h"
#include "support/ReportCapture.h"
#include "world/entities/ManagerTable.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

// Keeps the script asset class and adds the input manager's, which SetUp needs to produce its
// manager object.
void replayedInputBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerInputManagerClass();
}

} // namespace

class ReplayedInputBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        // The old hook is saved and the new one set before the base SetUp runs, because a later
        // change would come too late for the class registration. TearDown puts the old one back as
        // its last step.
        previousRegistration = registerScriptAssets;
        registerScriptAssets = replayedInputBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        initializeKeyNameTables();
        installShellBindingServices();
        registerAllScriptBindings();
        // Starts from empty replay state, whatever ran before; TearDown clears it again for the
        // next test.
        resetReplayedInput();
        input = static_cast<InputManager*>(
            produceObject(InputManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // A failure here leaves SetUp early and skips the test body, but TearDown still runs; it
        // never dereferences the input pointer.
        ASSERT_NE(input, nullptr);
        input->reset();
        setManagerInTable(kManagerSlotInput, input);
    }

    void TearDown() override {
        resetReplayedInput();
        // The slot is emptied before the base world goes down, so the manager can no longer be
        // found through the table by then.
        setManagerInTable(kManagerSlotInput, nullptr);
        ScriptComponentTestWorld::TearDown();
        releaseKeyNameTables();
        registerScriptAssets = previousRegistration;
    }

    // For probe methods taking text: the managed string pointer is itself the argument.
    static std::string call(const char* method, const char* text) {
        void* arguments[1] = {newManagedString(text)};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ReplayedInputBindingProbe", method, 1), arguments));
    }

    // For probe methods taking a number: the address of the parameter is passed, which stays valid
    // until the call has returned.
    static std::string call(const char* method, int32_t value) {
        void* arguments[1] = {&value};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ReplayedInputBindingProbe", method, 1), arguments));
    }

    EntityTestWorldStep previousRegistration = nullptr;
    InputManager* input = nullptr;
};

TEST_F(ReplayedInputBindingsTest, AScriptsMoveClickAndKeyReachTheInputManagerAtTheNextInputUpdate) {
    // Asking the key tables for the name keeps the test free of its spelling. The local also keeps
    // the characters alive for both calls below.
    const String space = keyCodeToName(kKeySpace);
    // One digit for each answer, in the order move, button, key.
    EXPECT_EQ(call("MoveClickAndPress", space.c_str()), "111");
    // The script's call alone changes nothing in the manager; the press shows only after the
    // update below.
    EXPECT_FALSE(input->isKeyHeld(kMouseButtonKeyBase));
    updateInputDevices(false);
    // 12.5 and 34 are exact as floats, so plain equality is enough.
    EXPECT_EQ(input->mousePosition.x, 12.5f);
    EXPECT_EQ(input->mousePosition.y, 34.0f);
    EXPECT_TRUE(input->wasKeyPressed(kMouseButtonKeyBase));
    EXPECT_TRUE(input->wasKeyPressed(kKeySpace));
    // Closes the frame of the presses, so the releases are checked in a later one.
    input->endFrame();

    EXPECT_EQ(call("Release", space.c_str()), "11");
    updateInputDevices(false);
    EXPECT_TRUE(input->wasKeyReleased(kMouseButtonKeyBase));
    EXPECT_TRUE(input->wasKeyReleased(kKeySpace));
    EXPECT_FALSE(input->isKeyHeld(kKeySpace));
}

TEST_F(ReplayedInputBindingsTest, AButtonNoMouseHasOrANameNoKeyHasIsRefusedWithAReport) {
    ReportCapture reports;
    EXPECT_EQ(call("Button", 7), "0");
    EXPECT_TRUE(reports.contains("no mouse button 7"));
    // The last digit is the refused key. The move and the button before it are still accepted, and
    // the update below must deliver that button press.
    EXPECT_EQ(call("MoveClickAndPress", "NoSuchKey"), "110");
    EXPECT_TRUE(reports.contains("no key is named \"NoSuchKey\""));
    updateInputDevices(false);
    EXPECT_TRUE(input->wasKeyPressed(kMouseButtonKeyBase)) << "what was right is taken";
}

} // namespace vireo
