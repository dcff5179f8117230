// The clipboard and input events as scripts reach them through the registered bindings: the clipboard's text
// round trip and the caret's flash rate; a new event (type 11, every field zero, an empty command name);
// every field written and read (the character and key code cut to 16 bits); copies with command names of
// their own; the event queue's next event (an empty queue leaves the event as it was); types as the GUI and
// as one control see them; a null source raising; and the two constants.
#include "scripting/bindings/InputEventBindings.h"
#include "platform/ShellBindingTable.h"

#include "host/SystemInfo.h"
#include "input/InputEvent.h"
#include "input/InputEventQueue.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ClipboardBindings.h"
#include "ui/gui/ImmediateGuiState.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vireo {

class InputEventBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        ScriptComponentTestWorld::SetUp();
        installShellBindingServices();
        registerAllScriptBindings();
    }

    void TearDown() override {
        destroyImmediateGui();
        destroyInputEventQueue();
        ScriptComponentTestWorld::TearDown();
    }

    static std::string call(const char* method) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("InputEventBindingProbe", method, 0), nullptr));
    }

    static std::string types(int32_t kind) {
        void* arguments[1] = {&kind};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("InputEventBindingProbe", "Types", 1), arguments));
    }
};

TEST_F(InputEventBindingsTest, ClipboardTextRoundTripsAndTheCaretRateIsFlashesPerSecond) {
    void* arguments[1] = {newManagedString("h\xC3\xA9llo")};
    char rate[32];
    std::snprintf(rate, sizeof(rate), "%.3f",
                  kCaretFlashRateScale / static_cast<float>(host::getCaretBlinkMilliseconds()));
    std::string expected = std::string("h\xC3\xA9llo|") + rate;
    while (expected.back() == '0') {
        expected.pop_back();
    }
    EXPECT_EQ(scriptingTestText(scriptingTestInvoke(
                  scriptingTestMethod("InputEventBindingProbe", "Clipboard", 1), arguments)),
              expected);
}

TEST_F(InputEventBindingsTest, EventsStartIgnoredAndCopiesKeepTheirOwnCommandNames) {
    EXPECT_EQ(call("Events"), "11 0,0 0,0 0 0 0 0 0 []|"
                              "4 3,4 -1,0.5 2 5 0.25 65 97 [Copy]|"
                              "4 3,4 -1,0.5 2 5 0.25 65 97 [Paste]|"
                              "4 3,4 -1,0.5 2 5 0.25 65 97 []|12");
    EXPECT_EQ(call("NullSource"), kInputEventBindingsGoneText);
}

TEST_F(InputEventBindingsTest, TheNextQueuedEventMovesIntoTheScriptsEventAndAnEmptyQueueChangesNothing) {
    EXPECT_EQ(call("Pop"), "empty 11 9");
    InputEvent queued;
    queued.init();
    queued.kind = kInputEventKeyDown;
    queued.keyCode = 'x';
    queued.setCommandText("Undo");
    getInputEventQueue().push(queued);
    EXPECT_EQ(call("Pop"), "4 0,0 0,0 0 0 0 0 120 [Undo]");
    EXPECT_EQ(getInputEventQueue().count(), 0u);
}

TEST_F(InputEventBindingsTest, TypesReadAsTheGuiAndEachControlSeeThem) {
    EXPECT_EQ(types(kInputEventMouseDown), "0 0 0") << "without a GUI every type stays";
    createImmediateGui();
    ImmediateGuiState& state = *getImmediateGuiState();
    EXPECT_EQ(types(kInputEventMouseDown), "11 11 11") << "a press outside every clip region is hidden";
    state.clips.pointerInside = 1;
    EXPECT_EQ(types(kInputEventMouseDown), "0 0 0");
    state.clips.pointerInside = 0;
    state.activeControls->activeControl = 2;
    EXPECT_EQ(types(kInputEventMouseDrag), "3 11 3") << "pointer events reach the active control only";
    state.focusedControl = 1;
    EXPECT_EQ(types(kInputEventKeyDown), "4 4 4") << "key events reach the active and the focused control";
    state.focusedControl = 0;
    EXPECT_EQ(types(kInputEventKeyDown), "4 11 4");
    state.activeControls->activeControl = 0;
    state.enabled = 0;
    EXPECT_EQ(types(kInputEventScrollWheel), "11 11 11");
    EXPECT_EQ(types(kInputEventRepaint), "7 7 7");
    EXPECT_EQ(types(kInputEventUsed), "12 12 12");
}

TEST_F(InputEventBindingsTest, TheLayoutConstantsAreWhiteAndTheIdentity) {
    EXPECT_EQ(call("Constants"), "4 4 0");
}

} // namespace vireo
