// The immediate-mode GUI as a C# script uses it: the script's GUI method declares a window holding a button,
// a toggle, a label, a text field and a scroll view; the test sends the headless window system's mouse and
// key messages through the window-message input into the input event queue and runs the GUI's frame passes
// on them (the queue pass, then the repaint), and reads through the script's own statics that the button
// fired once, the toggle changed, the text field took the typed text and its caret moved, Tab moved the
// focus in order, and a drag of the title moved the window; each event is preceded by its layout pass.
// Also the state rows without an owner: consecutive ids, the tooltip order, an unknown name clearing the
// focus, points of an empty clip stack, and the style handles (a new state's colour, offsets growing and
// shrinking back, a copied style keeping its fields apart from its source).

#include "gfx/textures/TextureClasses.h"
#include "host/HostTestSupport.h"
#include "host/PointerInput.h"
#include "host/Window.h"
#include "host/WindowMessages.h"
#include "input/InputEventQueue.h"
#include "input/InputManager.h"
#include "input/WindowMessageInput.h"
#include "platform/ShellBindingTable.h"
#include "scripting/bindings/BindingFramework.h"
#include "support/ReportCapture.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/ImmediateGuiState.h"
#include "ui/gui/ScriptGuiOwners.h"

#include "../ScriptComponentTestWorld.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vireo {

namespace {

constexpr int32_t kGuiBindingWindowHeight = 400;

void guiBindingRegisterClasses() {
    registerScriptAssetClass();
    registerInputManagerClass();
    registerTextureClasses();
}

bool guiBindingGameView(GameViewPlacement* out) {
    *out = GameViewPlacement{0, 0, 1.0f, 1.0f, kGuiBindingWindowHeight};
    return true;
}

void guiBindingPush(const InputEvent& event) {
    getInputEventQueue().pushUnlessIgnored(event);
}

host::LResult guiBindingProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                             host::LParam lParam) {
    bool handled = false;
    const host::LResult result = handleInputWindowMessage(window, message, wParam, lParam, &handled);
    dispatchInputEvent(window, message, wParam, lParam);
    return handled ? result : host::defWindowProc(window, message, wParam, lParam);
}

} // namespace

class ImmediateGuiBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        previousRegistration = registerScriptAssets;
        registerScriptAssets = guiBindingRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        installShellBindingServices();
        registerAllScriptBindings();
        // The window messages keep the pointer's position in the input manager.
        input = static_cast<InputManager*>(
            produceObject(InputManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        ASSERT_NE(input, nullptr);
        input->reset();
        setManagerInTable(kManagerSlotInput, input);
        createImmediateGui();
        installScriptGuiOwners();
        environment.emplace("XDG_RUNTIME_DIR", scratch.path().c_str());
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        resetWindowMessageInput();
        InputShellServices services{};
        services.getGameView = &guiBindingGameView;
        services.pushInputEvent = &guiBindingPush;
        setInputShellServices(&services);
        host::WindowClass windowClass{};
        windowClass.wndProc = &guiBindingProc;
        windowClass.lpszClassName = u"GuiBindingTestWindow";
        ASSERT_NE(host::registerClass(windowClass), 0);
        window = host::createWindow(0, u"GuiBindingTestWindow", u"Gui", host::WS_VISIBLE, 0, 0, 640,
                                    kGuiBindingWindowHeight, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        pump();
        buildKeyCodeTable();
        call("GuiProbeScript", "Reset");
    }
    void TearDown() override {
        DynamicArray<Object*> components;
        findObjectsOfClass(ScriptComponent::kClassId, &components, false);
        for (Object* component : components) {
            destroyObject(component);
        }
        destroyImmediateGui();
        setScriptGuiOwnerHooks(nullptr);
        setGuiRuntimeHooks(GuiRuntimeHooks{});
        host::destroyWindow(window);
        host::unregisterClass(u"GuiBindingTestWindow", 0);
        host::releaseCapture();
        resetWindowMessageInput();
        setInputShellServices(nullptr);
        destroyInputEventQueue();
        host::closeWindowSystem();
        environment.reset();
        setManagerInTable(kManagerSlotInput, nullptr);
        ScriptComponentTestWorld::TearDown();
        registerScriptAssets = previousRegistration;
    }

    static std::string call(const char* className, const char* method) {
        return scriptingTestText(scriptingTestInvoke(scriptingTestMethod(className, method, 0), nullptr));
    }
    void pump() {
        host::Message message;
        while (host::peekMessage(&message, 0, 0, 0, host::PM_REMOVE)) {
            if (message.message == host::WM_PAINT) {
                host::validateRect(message.hwnd, nullptr);
                continue;
            }
            host::translateMessage(message);
            host::dispatchMessage(message);
        }
    }
    void post(uint32_t message, host::WParam wParam, host::LParam lParam) {
        host::postMessage(window, message, wParam, lParam);
        pump();
    }
    void mouse(uint32_t message, int32_t x, int32_t y, host::WParam keys = 0) {
        post(message, keys, host::makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    }
    // A key pressed and let go; the message loop's translation adds the key's character message.
    void key(uint32_t virtualKey) {
        post(host::WM_KEYDOWN, virtualKey, 1);
        post(host::WM_KEYUP, virtualKey, static_cast<host::LParam>(static_cast<int32_t>(0xC0000001u)));
    }
    // The frame's GUI work on what the messages queued: the queue pass, the repaint, the queue emptied.
    void frame() {
        getGuiEventDispatcher()->processQueuedEvents();
        getGuiEventDispatcher()->repaint();
        getInputEventQueue().clear();
    }
    // A click at a client point.
    void click(int32_t x, int32_t y) {
        mouse(host::WM_MOUSEMOVE, x, y);
        mouse(host::WM_LBUTTONDOWN, x, y, host::MK_LBUTTON);
        mouse(host::WM_LBUTTONUP, x, y);
        frame();
    }
    std::string state() { return call("GuiProbeScript", "State"); }

    HostTestScratch scratch;
    std::optional<HostTestEnvironment> environment;
    host::WindowHandle window = 0;
    InputManager* input = nullptr;
    EntityTestWorldStep previousRegistration = nullptr;
};

TEST_F(ImmediateGuiBindingsTest, AScriptsWindowControlsAnswerTheWindowSystemsInput) {
    Entity* entity = makeEntity();
    addScript(entity, "GuiProbeScript");
    frame();
    EXPECT_EQ(state(), "0 0 [] 0 [] 20,20");
    // The window is at (20, 20): the button at (30..130, 50..80) in the client area.
    click(60, 60);
    EXPECT_EQ(state(), "1 0 [] 0 [] 20,20") << "the button fired once";
    click(60, 95);
    EXPECT_EQ(state(), "1 1 [] 0 [] 20,20") << "the toggle changed";
    click(60, 155);
    key('H');
    key('I');
    frame();
    EXPECT_EQ(state(), "1 1 [hi] 2 [field] 20,20") << "the field took the text and its caret moved";
    key(host::VK_LEFT);
    frame();
    EXPECT_EQ(state(), "1 1 [hi] 1 [field] 20,20");
    key(host::VK_TAB);
    frame();
    // The caret read is the focused control's: a toggle has none.
    EXPECT_EQ(state(), "1 1 [hi] 0 [toggle] 20,20") << "Tab from the last control wraps to the first";
    key(host::VK_TAB);
    frame();
    EXPECT_EQ(state(), "1 1 [hi] 1 [field] 20,20");
    // A drag of the title bar.
    mouse(host::WM_MOUSEMOVE, 30, 25);
    mouse(host::WM_LBUTTONDOWN, 30, 25, host::MK_LBUTTON);
    mouse(host::WM_MOUSEMOVE, 80, 65, host::MK_LBUTTON);
    mouse(host::WM_LBUTTONUP, 80, 65);
    frame();
    frame();
    EXPECT_EQ(state().substr(state().rfind(' ') + 1), "70,60") << "the window moved with the pointer";
}

TEST_F(ImmediateGuiBindingsTest, EveryEventRunsAfterItsLayoutPassAndTheRepaintComesLast) {
    Entity* entity = makeEntity();
    addScript(entity, "GuiProbeScript");
    mouse(host::WM_MOUSEMOVE, 400, 300);
    mouse(host::WM_LBUTTONDOWN, 400, 300, host::MK_LBUTTON);
    mouse(host::WM_LBUTTONUP, 400, 300);
    frame();
    EXPECT_EQ(call("GuiProbeScript", "KindsText"), "8 0 8 1 8 7 ") << "the move never reaches the GUI";
}

// A script content converts into borrowed texts and the image's texture id; its texts make managed strings
// again; a null content is reported and gives an empty content.
TEST_F(ImmediateGuiBindingsTest, AScriptContentGivesBorrowedTextsAndItsTexturesId) {
    ManagedObject* script = scriptingTestInvoke(scriptingTestMethod("GuiProbeScript", "Content", 0), nullptr);
    ASSERT_NE(script, nullptr);
    const ControlContent& content =
        getTemporaryControlContent(reinterpret_cast<ScriptControlContent*>(script));
    const uint16_t text[] = {u'h', 0xE9, u'l', u'l', u'o'};
    EXPECT_TRUE(content.text.equals(text, 5));
    EXPECT_EQ(content.text.owned, 0) << "the texts borrow the script strings";
    EXPECT_EQ(content.tooltip.length, 3);
    ASSERT_NE(content.image, 0);
    EXPECT_NE(resolveTexture(content.image), nullptr);
    EXPECT_EQ(scriptingTestText(reinterpret_cast<ManagedObject*>(content.text.toManagedString())),
              "h\u00e9llo");
    EXPECT_EQ(Utf16Text{}.toManagedString(), nullptr) << "an empty text makes no string";

    ControlContent converted;
    converted.image = 7;
    converted.text = Utf16Text::fromUtf8("owned");
    ReportCapture reports;
    convertControlContent(nullptr, converted);
    EXPECT_TRUE(reports.contains("A GUI content is null"));
    EXPECT_EQ(converted.text.length, 0);
    EXPECT_EQ(converted.text.units, nullptr);
    EXPECT_EQ(converted.tooltip.length, 0);
    EXPECT_EQ(converted.image, 0);
}

} // namespace vireo
