// Replayed input: pointer moves, mouse buttons and keys posted as the main window's messages, frame by frame
// through the message loop, the device update and the frame's start, as the game then reads them (the mouse
// position in game pixels at several game-view placements, buttons and keys held / down / up, typed text,
// the events the GUI is given); without a window (no input devices), the same input handed to the input
// manager at the next input update; and the reported refusals (a button or key code that no device gives,
// more input than a frame without a window holds, no input manager).
#include "input/ReplayedInput.h"
#include "input/InputDeviceTestWorld.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <functional>
#include <vector>

namespace vireo {

namespace {

constexpr KeyCode kReplayedLeftButton = kMouseButtonKeyBase + 0;
constexpr KeyCode kReplayedRightButton = kMouseButtonKeyBase + 1;
constexpr KeyCode kReplayedSpace = 32;
constexpr KeyCode kReplayedLetterR = 114;

struct ReplayedKeyLook {
    KeyCode code;
    bool held;
    bool down;
    bool up;
};

} // namespace

class ReplayedInputTest : public InputDeviceTestWorld {
protected:
    void SetUp() override {
        InputDeviceTestWorld::SetUp();
        resetReplayedInput();
    }
    void TearDown() override {
        resetReplayedInput();
        InputDeviceTestWorld::TearDown();
    }
    // One main-loop iteration's input and the frame's start, as the program runs them.
    void runFrameInput() {
        pump();
        updateInputDevices(false);
        beginFrame();
    }
};

TEST_F(ReplayedInputTest, ReplayedInputReachesTheGameAsTheDevicesWould) {
    struct Frame {
        const char* what;
        std::function<void()> act;
        Vector2 pointer;
        std::vector<ReplayedKeyLook> keys;
        const char* typed;
        std::vector<int32_t> events;
    };
    const Frame frames[] = {
        {"the pointer moves",
         [] {
             EXPECT_TRUE(postReplayedPointerMove({40.0f, 150.0f}));
         },
         {40.0f, 150.0f},
         {{kReplayedLeftButton, false, false, false}},
         "",
         {kInputEventMouseMove}},
        {"the left button goes down where the pointer is",
         [] { EXPECT_TRUE(postReplayedMouseButton(0, true)); },
         {40.0f, 150.0f},
         {{kReplayedLeftButton, true, true, false}},
         "",
         {kInputEventMouseDown}},
        // A move with the button held is a drag.
        {"the pointer drags",
         [] {
             EXPECT_TRUE(postReplayedPointerMove({90.0f, 20.0f}));
         },
         {90.0f, 20.0f},
         {{kReplayedLeftButton, true, false, false}},
         "",
         {kInputEventMouseDrag}},
        {"the left button comes up",
         [] { EXPECT_TRUE(postReplayedMouseButton(0, false)); },
         {90.0f, 20.0f},
         {{kReplayedLeftButton, false, false, true}},
         "",
         {kInputEventMouseUp}},
        {"space is pressed and the right button clicked within the frame",
         [] {
             EXPECT_TRUE(postReplayedKey(kReplayedSpace, true));
             EXPECT_TRUE(postReplayedMouseButton(1, true));
             EXPECT_TRUE(postReplayedMouseButton(1, false));
         },
         {90.0f, 20.0f},
         {{kReplayedSpace, true, true, false}, {kReplayedRightButton, false, true, true}},
         " ",
         {kInputEventKeyDown, kInputEventKeyDown, kInputEventMouseDown, kInputEventMouseUp}},
        {"space comes up and r goes down",
         [] {
             EXPECT_TRUE(postReplayedKey(kReplayedSpace, false));
             EXPECT_TRUE(postReplayedKey(kReplayedLetterR, true));
         },
         {90.0f, 20.0f},
         {{kReplayedSpace, false, false, true}, {kReplayedLetterR, true, true, false}},
         "r",
         {kInputEventKeyUp, kInputEventKeyDown, kInputEventKeyDown}},
    };

    startDevices();
    endFrame();
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.what);
        g_inputDeviceTestEvents.clear();
        frame.act();
        runFrameInput();
        EXPECT_EQ(input->mousePosition.x, frame.pointer.x);
        EXPECT_EQ(input->mousePosition.y, frame.pointer.y);
        for (const ReplayedKeyLook& look : frame.keys) {
            EXPECT_EQ(input->isKeyHeld(look.code), look.held) << "held " << look.code;
            EXPECT_EQ(input->wasKeyPressed(look.code), look.down) << "down " << look.code;
            EXPECT_EQ(input->wasKeyReleased(look.code), look.up) << "up " << look.code;
        }
        EXPECT_EQ(std::string(input->typedText.c_str()), frame.typed);
        std::vector<int32_t> kinds;
        for (const InputEvent& event : g_inputDeviceTestEvents) {
            kinds.push_back(event.kind);
            if (event.kind <= kInputEventMouseDrag) {
                // The GUI's events count rows from the top.
                EXPECT_EQ(event.position.x, frame.pointer.x);
                EXPECT_EQ(event.position.y, static_cast<float>(kWindowHeight) - frame.pointer.y);
            }
        }
        EXPECT_EQ(kinds, frame.events);
        endFrame();
    }
}

TEST_F(ReplayedInputTest, TheReplayedPointerLandsOnItsGamePixelWhereverTheGameViewLies) {
    const GameViewPlacement views[] = {
        {0, 0, 1.0f, 1.0f, kWindowHeight},
        {16, 8, 1.0f, 1.0f, kWindowHeight - 16},
        {0, 0, 0.5f, 0.5f, kWindowHeight / 2},
        {10, 20, 0.5f, 0.5f, (kWindowHeight - 40) / 2},
    };
    const Vector2 points[] = {{0.0f, 0.0f}, {12.0f, 7.0f}, {63.0f, 90.0f}};
    startDevices();
    for (const GameViewPlacement& view : views) {
        g_inputDeviceTestView = view;
        for (const Vector2& point : points) {
            SCOPED_TRACE(testing::Message() << "view at " << view.offsetX << ", " << view.offsetY << " scale "
                                            << view.scaleX << ", point " << point.x << ", " << point.y);
            // A game pixel of a coarser view stands for several client pixels: the pointer goes to one of
            // them, which reads back as the same game pixel.
            ASSERT_TRUE(postReplayedPointerMove(point));
            runFrameInput();
            EXPECT_EQ(input->mousePosition.x, point.x);
            EXPECT_EQ(input->mousePosition.y, point.y);
            endFrame();
        }
    }
}

TEST_F(ReplayedInputTest, InputNoDeviceGivesIsRefusedWithAReport) {
    struct Refusal {
        const char* what;
        std::function<bool()> post;
        const char* report;
    };
    const Refusal refusals[] = {
        {"a fourth mouse button", [] { return postReplayedMouseButton(3, true); }, "no mouse button 3"},
        {"a negative mouse button", [] { return postReplayedMouseButton(-1, true); }, "no mouse button -1"},
        {"a mouse button's key code as a key", [] { return postReplayedKey(kReplayedLeftButton, true); },
         "no keyboard key gives the key code 323"},
        {"a key code past the last", [] { return postReplayedKey(kKeyCodeCount, true); },
         "no keyboard key gives the key code"},
    };
    startDevices();
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        ReportCapture reports;
        EXPECT_FALSE(refusal.post());
        EXPECT_TRUE(reports.contains(refusal.report)) << (reports.count() > 0 ? reports.messages[0] : "");
    }
    runFrameInput();
    EXPECT_FALSE(input->isKeyHeld(kReplayedLeftButton));
    EXPECT_TRUE(g_inputDeviceTestEvents.empty());
}

TEST_F(ReplayedInputTest, WithoutAWindowReplayedInputReachesTheInputManagerAtTheNextInputUpdate) {
    // No input devices run, so no window takes input (a run without graphics).
    ASSERT_TRUE(postReplayedPointerMove({25.0f, 60.0f}));
    ASSERT_TRUE(postReplayedMouseButton(0, true));
    ASSERT_TRUE(postReplayedKey(kReplayedSpace, true));
    // Nothing changes before the update, as with messages waiting in a window's queue.
    EXPECT_EQ(input->mousePosition.x, 0.0f);
    EXPECT_FALSE(input->isKeyHeld(kReplayedLeftButton));
    runFrameInput();
    EXPECT_EQ(input->mousePosition.x, 25.0f);
    EXPECT_EQ(input->mousePosition.y, 60.0f);
    EXPECT_TRUE(input->wasKeyPressed(kReplayedLeftButton));
    EXPECT_TRUE(input->isKeyHeld(kReplayedLeftButton));
    EXPECT_TRUE(input->wasKeyPressed(kReplayedSpace));
    std::vector<int32_t> kinds;
    for (const InputEvent& event : g_inputDeviceTestEvents) {
        kinds.push_back(event.kind);
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{kInputEventMouseMove, kInputEventMouseDown, kInputEventKeyDown}));
    ASSERT_EQ(g_inputDeviceTestEvents.size(), 3u);
    EXPECT_EQ(g_inputDeviceTestEvents[1].position.x, 25.0f);
    EXPECT_EQ(g_inputDeviceTestEvents[1].position.y, static_cast<float>(kWindowHeight) - 60.0f);
    EXPECT_EQ(g_inputDeviceTestEvents[2].keyCode, kReplayedSpace);
    endFrame();

    // The release comes the frame after; a move with the button held is a drag.
    g_inputDeviceTestEvents.clear();
    ASSERT_TRUE(postReplayedPointerMove({30.0f, 60.0f}));
    ASSERT_TRUE(postReplayedMouseButton(0, false));
    runFrameInput();
    EXPECT_TRUE(input->wasKeyReleased(kReplayedLeftButton));
    EXPECT_FALSE(input->isKeyHeld(kReplayedLeftButton));
    ASSERT_EQ(g_inputDeviceTestEvents.size(), 2u);
    EXPECT_EQ(g_inputDeviceTestEvents[0].kind, kInputEventMouseDrag);
    EXPECT_EQ(g_inputDeviceTestEvents[1].kind, kInputEventMouseUp);
    endFrame();
}

TEST_F(ReplayedInputTest, WithoutAWindowInputPastWhatAFrameHoldsOrWithoutAnInputManagerIsRefused) {
    for (int32_t i = 0; i < kReplayedInputPendingCapacity; ++i) {
        ASSERT_TRUE(postReplayedPointerMove({static_cast<float>(i), 1.0f}));
    }
    {
        ReportCapture reports;
        EXPECT_FALSE(postReplayedPointerMove({1.0f, 1.0f}));
        EXPECT_TRUE(reports.contains("too much input for one frame"));
    }
    runFrameInput();
    // What was kept arrived in order; the next frame has room again.
    EXPECT_EQ(input->mousePosition.x, static_cast<float>(kReplayedInputPendingCapacity - 1));
    EXPECT_EQ(g_inputDeviceTestEvents.size(), static_cast<size_t>(kReplayedInputPendingCapacity));
    EXPECT_TRUE(postReplayedPointerMove({2.0f, 1.0f}));
    endFrame();
    resetReplayedInput();

    setManagerInTable(kManagerSlotInput, nullptr);
    ReportCapture reports;
    EXPECT_FALSE(postReplayedPointerMove({1.0f, 1.0f}));
    EXPECT_FALSE(postReplayedMouseButton(0, true));
    EXPECT_FALSE(postReplayedKey(kReplayedSpace, true));
    setManagerInTable(kManagerSlotInput, input);
    EXPECT_EQ(reports.count(), 3u);
    EXPECT_TRUE(reports.contains("no input manager"));
}

} // namespace vireo
