// The sample game's HUD button (tools/sample/HudButton.cs) against the input manager, frame by frame: the
// pointer over its rectangle (an edge counts) hovers it, the left button pressed over it shows it pressed
// while the pointer stays over it, and only a release over it after a press that began over it clicks it
// (also both within one frame); a press that began elsewhere, one dragged off before its release, and one
// that an input reset ended never click.
#include "RenderBindingsTestWorld.h"

#include "input/InputManager.h"
#include "input/KeyCodes.h"
#include "ui/UiAnchoredRect.h"
#include "ui/canvas/UiCanvas.h"
#include "ui/canvas/UiModule.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace vireo {

namespace {

void hudButtonTestRegisterClasses() {
    renderBindingsTestRegisterClasses();
    registerUiModule(nullptr);
    registerInputManagerClass();
}

} // namespace

// What the left mouse button does in a frame.
enum HudButtonMouse {
    kHudMouseNothing,
    kHudMousePress,
    kHudMouseRelease,
    // Pressed and released within the frame.
    kHudMouseClick,
    // The input is reset (the button let go without a release).
    kHudMouseReset,
};

// The button's looks as the script names them.
constexpr int kHudLookNormal = 0, kHudLookHovered = 1, kHudLookPressed = 2;

// Where the pointer is in a frame, relative to the button's rectangle.
enum HudButtonPointer {
    kHudPointerInside,
    kHudPointerOnLeftEdge,
    kHudPointerOutside,
};

struct HudButtonFrame {
    HudButtonPointer pointer;
    HudButtonMouse mouse;
    int look;
    bool click;
};

struct HudButtonCase {
    const char* name;
    std::vector<HudButtonFrame> frames;
};

void PrintTo(const HudButtonCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

// The rectangle: a root rectangle of this size whose pivot (its middle) lies at this point of the screen.
constexpr Vector2 kHudButtonSize{100.0f, 40.0f};
constexpr Vector2 kHudButtonMiddle{200.0f, 100.0f};

class HudButtonScriptTest : public RenderBindingsTestWorld,
                            public testing::WithParamInterface<HudButtonCase> {
protected:
    void SetUp() override {
        classRegistration = hudButtonTestRegisterClasses;
        RenderBindingsTestWorld::SetUp();
        input = makeManager<InputManager>(kManagerSlotInput);
        input->axes.clear();
        rect = makeAsset<UiAnchoredRect>();
        rect->setAnchorLow(Vector2{0.0f, 0.0f});
        rect->setAnchorHigh(Vector2{0.0f, 0.0f});
        rect->setPivot(Vector2{0.5f, 0.5f});
        rect->setExtraSize(kHudButtonSize);
        rect->setOffset(kHudButtonMiddle);
    }
    void TearDown() override {
        setManagerInTable(kManagerSlotInput, nullptr);
        RenderBindingsTestWorld::TearDown();
        destroyUiCanvasManager();
    }

    // The screen point of the frame's pointer (y up).
    static Vector2 pointAt(HudButtonPointer pointer) {
        const float left = kHudButtonMiddle.x - 0.5f * kHudButtonSize.x;
        switch (pointer) {
        case kHudPointerInside:
            return Vector2{left + 0.25f * kHudButtonSize.x, kHudButtonMiddle.y + 0.25f * kHudButtonSize.y};
        case kHudPointerOnLeftEdge:
            return Vector2{left, kHudButtonMiddle.y};
        case kHudPointerOutside:
            break;
        }
        return Vector2{left - 1.0f, kHudButtonMiddle.y};
    }

    void setUpFrame(const HudButtonFrame& frame) {
        input->endFrame();
        input->setMousePosition(pointAt(frame.pointer));
        switch (frame.mouse) {
        case kHudMousePress:
            input->setKeyState(kMouseButtonKeyBase, true);
            break;
        case kHudMouseRelease:
            input->setKeyState(kMouseButtonKeyBase, false);
            break;
        case kHudMouseClick:
            input->setKeyState(kMouseButtonKeyBase, true);
            input->setKeyState(kMouseButtonKeyBase, false);
            break;
        case kHudMouseReset:
            input->resetInputState();
            break;
        case kHudMouseNothing:
            break;
        }
    }

    InputManager* input = nullptr;
    UiAnchoredRect* rect = nullptr;
};

TEST_P(HudButtonScriptTest, TheButtonFollowsThePointerAndClicksOnAReleaseOverItAfterAPressOverIt) {
    void* arguments[] = {bindingWrapperResult(rect)};
    scriptingTestInvoke(scriptingTestMethod("HudButtonProbes", "Start", 1), arguments);
    int index = 0;
    for (const HudButtonFrame& frame : GetParam().frames) {
        setUpFrame(frame);
        const std::string want = std::to_string(frame.look) + (frame.click ? " click" : "");
        EXPECT_EQ(probe("HudButtonProbes", "Step", nullptr, 0), want) << "frame " << index;
        ++index;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, HudButtonScriptTest,
    testing::Values(HudButtonCase{"HoverAndLeave",
                                  {{kHudPointerOutside, kHudMouseNothing, kHudLookNormal, false},
                                   {kHudPointerInside, kHudMouseNothing, kHudLookHovered, false},
                                   {kHudPointerOnLeftEdge, kHudMouseNothing, kHudLookHovered, false},
                                   {kHudPointerOutside, kHudMouseNothing, kHudLookNormal, false}}},
                    HudButtonCase{"PressThenReleaseOverIt",
                                  {{kHudPointerInside, kHudMousePress, kHudLookPressed, false},
                                   {kHudPointerInside, kHudMouseNothing, kHudLookPressed, false},
                                   {kHudPointerInside, kHudMouseRelease, kHudLookHovered, true},
                                   {kHudPointerInside, kHudMouseNothing, kHudLookHovered, false}}},
                    HudButtonCase{"PressAndReleaseInOneFrame",
                                  {{kHudPointerOnLeftEdge, kHudMouseClick, kHudLookHovered, true},
                                   {kHudPointerOutside, kHudMouseClick, kHudLookNormal, false}}},
                    HudButtonCase{"DraggedOffBeforeTheRelease",
                                  {{kHudPointerInside, kHudMousePress, kHudLookPressed, false},
                                   {kHudPointerOutside, kHudMouseNothing, kHudLookNormal, false},
                                   {kHudPointerInside, kHudMouseNothing, kHudLookPressed, false},
                                   {kHudPointerOutside, kHudMouseRelease, kHudLookNormal, false},
                                   {kHudPointerInside, kHudMouseNothing, kHudLookHovered, false}}},
                    HudButtonCase{"PressBeganElsewhere",
                                  {{kHudPointerOutside, kHudMousePress, kHudLookNormal, false},
                                   {kHudPointerInside, kHudMouseNothing, kHudLookHovered, false},
                                   {kHudPointerInside, kHudMouseRelease, kHudLookHovered, false}}},
                    HudButtonCase{"InputResetEndsThePress",
                                  {{kHudPointerInside, kHudMousePress, kHudLookPressed, false},
                                   {kHudPointerInside, kHudMouseReset, kHudLookHovered, false},
                                   {kHudPointerInside, kHudMouseRelease, kHudLookHovered, false}}}),
    [](const testing::TestParamInfo<HudButtonCase>& info) { return info.param.name; });

} // namespace vireo
