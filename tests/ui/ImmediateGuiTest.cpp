// The immediate-mode GUI's event pass, control ids and focus, buttons and toggles, and floating windows,
// driven by owners written here in C++ (each brackets its code as a script component's GUI call does):
// - no owners: nothing is called, the pointer-over-GUI flag clears, the event keeps its kind, and the
//   saved window list survives the early return;
// - the queue pass skips mouse moves, removes only the used events and the repaint takes the newest
//   event's position;
// - focus: an unused mouse down clears it; Tab and Shift-Tab cycle across owners and wrap, a used Tab does
//   not move it, and Tab moves to the next control rather than staying on the focused one;
// - the owner order: depths 1, 1 and 0 with a window: input reaches the depth-0 owner, then the windows,
//   then the depth-1 owners; drawing goes the other way;
// - buttons: a click fires once; released outside it does not fire but releases the capture;
// - ids: a repeated sequence gets the same ids, an inserted control new ones after it; an inert request
//   leaves the pending name for the next; names focus their control, unknown ones clear the focus;
// - windows: a press brings a window to the front and focuses it, a press outside unfocuses, an undeclared
//   window disappears with its focus, a modal window hides input from everything behind it and takes the
//   keys, and a drag of the title moves a window although its script keeps declaring the old rect.

#include "input/InputEventQueue.h"
#include "ui/ControlStyle.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/FloatingWindows.h"
#include "ui/gui/GuiControls.h"
#include "ui/gui/ImmediateGuiState.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Tests register GuiTestOwner objects with the dispatcher and feed it events. For each event the
// dispatcher calls GuiTestOwner::run, first with a layout event, in which owners declare windows
// and report their depth, and then with the event itself. The owner's lambda issues the control
// calls, and window bodies come back through guiTestRunWindow. Both write "name:kind" lines to one
// log, from which the tests read the order of calls. Between events focus and windows rest in the
// dispatcher's saved record, so tests read them there and not in the live state.
std::vector<std::string>* g_guiTestLog = nullptr;
// Window functions by id: the fake script handles are the window ids.
std::function<void(int32_t)> g_guiTestWindowFunction;

} // namespace

// An owner whose GUI code is a C++ function; its call brackets the code as a script component's does.
struct GuiTestOwner {
    // Linked into the dispatcher's list and holding a raw pointer back to this object, so an owner
    // must not move in memory once it is added.
    GuiOwnerNode node;
    // Lives as long as the owner, not for one event, which is what lets a repeated control
    // sequence find its earlier ids.
    ControlIdList ids;
    std::string name;
    // Handed to the state only during a layout event. A lower depth is nearer the viewer: depth 0
    // gets input before depth 1 and is drawn after it.
    int32_t depth = 1;
    bool layout = true;
    // May be empty, as for an owner that only needs to show up in the log; run() checks before
    // calling it.
    std::function<void(ImmediateGuiState&)> gui;

    GuiTestOwner(const char* ownerName, int32_t ownerDepth, std::function<void(ImmediateGuiState&)> code)
        : name(ownerName), depth(ownerDepth), gui(std::move(code)) {
        // The dispatcher knows an owner only as a void pointer, so each callback casts it back.
        // The type stored here must stay GuiTestOwner for those casts to hold.
        node.owner = this;
        node.run = &GuiTestOwner::run;
        node.idList = [](void* owner) { return &static_cast<GuiTestOwner*>(owner)->ids; };
        node.takesLayoutPass = [](void* owner) { return static_cast<GuiTestOwner*>(owner)->layout; };
    }
    // Leaves the dispatcher's list before the memory goes. The first test has already unlinked its
    // owner by hand, so a second unlink of the same node has to be harmless.
    ~GuiTestOwner() { node.link.unlink(); }

    // Plays one event for one owner. Begin and end calls nest: clips open first and close last,
    // with the owner's id scope inside them. The two integer arguments are not needed here.
    static bool run(void* self, int32_t, int32_t) {
        auto& owner = *static_cast<GuiTestOwner*>(self);
        ImmediateGuiState& state = *getImmediateGuiState();
        InputEvent& event = *state.currentEvent;
        state.clips.beginEvent(event);
        state.beginOwner(&owner.ids);
        // Layout events report the depth and stay out of the log, so the expected logs list only
        // input and repaint kinds. The entry is written before the gui code runs and therefore
        // shows the kind as it arrived, even if a control then uses the event.
        if (event.kind == kGuiEventLayout) {
            state.depth = owner.depth;
        } else if (g_guiTestLog != nullptr) {
            g_guiTestLog->push_back(owner.name + ":" + std::to_string(event.kind));
        }
        if (owner.gui) {
            owner.gui(state);
        }
        state.endOwner();
        state.clips.endEvent(event);
        // The kind is read after the gui code, because controls signal that they took the event by
        // changing it to used in place.
        return state.currentEvent->kind == kGuiEventUsed;
    }
};

namespace {

// Stands in for the script call that runs a window's body. As in GuiTestOwner::run, the kind is
// logged before the body can change it, and layout is left out.
bool guiTestRunWindow(uint32_t function, int32_t id, uint32_t, uint8_t, float, float, uint32_t) {
    if (g_guiTestLog != nullptr && getImmediateGuiState()->currentEvent->kind != kGuiEventLayout) {
        g_guiTestLog->push_back("window" + std::to_string(id) + ":" +
                                std::to_string(getImmediateGuiState()->currentEvent->kind));
    }
    // The handle only tells whether there is a function at all; the body is chosen by id. The
    // second check matters because most tests set no window function, and calling an empty
    // std::function throws.
    if (function != 0 && g_guiTestWindowFunction) {
        g_guiTestWindowFunction(id);
    }
    return true;
}

// Builds an event by value. init() comes before the assignments, so the values passed in are the
// last ones written.
InputEvent guiTestEvent(int32_t kind, float x, float y, uint16_t character = 0, int32_t modifiers = 0) {
    InputEvent event;
    event.init();
    event.kind = kind;
    event.position = Vector2{x, y};
    event.character = character;
    event.modifiers = modifiers;
    return event;
}

// Declares a window whose function handle equals its id, so ids used here must not be 0 or the
// body would be skipped. Tests call it in layout events only. The returned rect is the list's
// answer and can differ from the one passed in, as it does after a drag.
Rect guiTestDeclare(ImmediateGuiState& state, int32_t id, const Rect& rect, bool modal = false) {
    // Static because the declaration carries only its address; one shared title outlives each
    // declaration.
    static const ControlContent title;
    // The fields are filled by position, so this list has to follow the member order of
    // WindowDeclaration. Modality goes in twice, as an option bit and as the last flag.
    WindowDeclaration declaration{id,
                                  rect,
                                  static_cast<uint32_t>(id),
                                  &title,
                                  nullptr,
                                  0u,
                                  0u,
                                  modal ? kWindowOptionModal : uint8_t{0},
                                  modal};
    return FloatingWindowList::declareWindow(state, declaration);
}

} // namespace

// Gives each test a fresh GUI, empty log and its own owners. The GUI and the hooks are global, so
// whatever SetUp installs must be undone in TearDown.
class ImmediateGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        createImmediateGui();
        GuiRuntimeHooks hooks;
        hooks.runWindow = guiTestRunWindow;
        setGuiRuntimeHooks(hooks);
        g_guiTestLog = &log;
    }
    // Order matters. The log pointer and window function go first, since they refer to this
    // fixture and to test locals. Owners go while the dispatcher still exists, because their
    // destructors unlink from it. The queue is destroyed so that leftover events don't reach the
    // next test, and the default hooks replace guiTestRunWindow.
    void TearDown() override {
        g_guiTestLog = nullptr;
        g_guiTestWindowFunction = nullptr;
        // The owners' lambdas may hold references to locals of a test body that has already
        // returned, so they may be destroyed here but no event may be sent any more.
        owners.clear();
        destroyImmediateGui();
        destroyInputEventQueue();
        setGuiRuntimeHooks(GuiRuntimeHooks{});
    }

    // Held by unique_ptr so that the address given to the dispatcher stays the same when the
    // vector grows. Among owners of equal depth, the one added first gets input first.
    GuiTestOwner& addOwner(const char* name, int32_t depth,
                           std::function<void(ImmediateGuiState&)> gui = {}) {
        owners.push_back(std::make_unique<GuiTestOwner>(name, depth, std::move(gui)));
        getGuiEventDispatcher()->addOwner(owners.back()->node);
        return *owners.back();
    }

    // Runs one input event front to back and returns its kind afterwards.
    int32_t send(InputEvent event) {
        // The dispatcher changes the local copy, so the returned kind is the caller's only view of
        // what happened: kGuiEventUsed if something took the event, otherwise the kind sent.
        getGuiEventDispatcher()->processEvent(event, true);
        return event.kind;
    }
    void repaint(float x, float y) {
        InputEvent event = guiTestEvent(kGuiEventRepaint, x, y);
        // The false flag selects back-to-front order, so that what is nearest the viewer is drawn
        // last.
        getGuiEventDispatcher()->processEvent(event, false);
    }
    ImmediateGuiState& state() { return *getImmediateGuiState(); }
    // Read this after send() for focus, names and windows: the live state gives them up when the
    // pass ends. The active control is different and is read from state().
    const SavedFocusState& saved() { return getGuiEventDispatcher()->savedFocus; }

    std::vector<std::string> log;
    std::vector<std::unique_ptr<GuiTestOwner>> owners;
};

// ---- the event pass ----

TEST_F(ImmediateGuiTest, WithoutOwnersNothingRunsTheKindStaysAndTheWindowsSurvive) {
    GuiTestOwner& declaring = addOwner("a", 1, [](ImmediateGuiState& s) {
        if (s.currentEvent->kind == kGuiEventLayout) {
            guiTestDeclare(s, 7, Rect{0, 0, 50, 50});
        }
    });
    // The key itself is unimportant; sending it triggers the layout event in which window 7 is
    // declared.
    send(guiTestEvent(kInputEventKeyDown, 1, 1));
    ASSERT_NE(saved().windows, nullptr);
    // The dispatcher now has no owners, yet window 7 is still in the saved list from the event
    // before.
    declaring.node.link.unlink();
    // Set by hand so that the 0 expected below can only come from the pass clearing it.
    getGuiEventDispatcher()->pointerOverGui = 1;
    log.clear();
    EXPECT_EQ(send(guiTestEvent(kInputEventMouseDown, 5, 5)), kInputEventMouseDown);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(getGuiEventDispatcher()->pointerOverGui, 0);
    // The early return hands the focus and the windows back to the saved record: nothing is lost.
    ASSERT_NE(saved().windows, nullptr);
    EXPECT_NE(saved().windows->find(7), nullptr);
    // The list is moved back, not shared: once the pass is over, only the saved record points to
    // it.
    EXPECT_EQ(state().windows, nullptr);
}

TEST_F(ImmediateGuiTest, TheQueuePassSkipsMovesRemovesUsedEventsAndTheRepaintTakesTheNewestPointer) {
    // Starts at a position that no event here uses, so a repaint that failed to run would show up
    // as -1.
    Vector2 repaintPointer{-1, -1};
    addOwner("a", 1, [&](ImmediateGuiState& s) {
        InputEvent& e = *s.currentEvent;
        // Only the key 'u' is taken, which makes it the one event that should leave the queue.
        if (e.kind == kInputEventKeyDown && e.character == 'u') {
            e.kind = kGuiEventUsed;
        }
        if (e.kind == kGuiEventRepaint) {
            repaintPointer = s.clips.absolutePointer;
        }
    });
    getGuiEventDispatcher()->repaint();
    EXPECT_EQ(repaintPointer.x, 0.0f) << "zero before any event arrived";
    InputEventQueue& queue = getInputEventQueue();
    queue.push(guiTestEvent(kInputEventKeyDown, 1, 1, 'a'));
    queue.push(guiTestEvent(kInputEventMouseMove, 2, 2));
    queue.push(guiTestEvent(kInputEventKeyDown, 3, 3, 'u'));
    queue.push(guiTestEvent(kInputEventKeyDown, 4, 9, 'b'));
    // Drops the "a:7" entry that the first repaint wrote.
    log.clear();
    getGuiEventDispatcher()->processQueuedEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a:4", "a:4", "a:4"})) << "the move never reaches an owner";
    // Four events went in and only 'u' was used, leaving 'a', the move and 'b'. The move stays
    // queued although it was skipped. The newest event is 'b' at (4, 9), which is where the next
    // repaint puts the pointer.
    ASSERT_EQ(queue.count(), 3u);
    EXPECT_EQ(queue.at(0).character, 'a');
    EXPECT_EQ(queue.at(1).kind, kInputEventMouseMove);
    EXPECT_EQ(queue.at(2).character, 'b');
    getGuiEventDispatcher()->repaint();
    EXPECT_EQ(repaintPointer.x, 4.0f);
    EXPECT_EQ(repaintPointer.y, 9.0f);
}

TEST_F(ImmediateGuiTest, AnUnusedMouseDownClearsTheFocusAndAUsedOneKeepsIt) {
    addOwner("a", 1, [](ImmediateGuiState& s) {
        if (s.currentEvent->kind == kInputEventMouseDown && s.currentEvent->position.x > 100) {
            s.currentEvent->kind = kGuiEventUsed;
        }
    });
    // Written to the saved record because the next pass takes its focus from there. No control has
    // to own id 5 for the pass to keep it.
    getGuiEventDispatcher()->savedFocus.focusedControl = 5;
    // x = 150 is above the owner's limit of 100, so the press is used and 5 stays. The press at x
    // = 10 goes unused and sets the focus to 0.
    send(guiTestEvent(kInputEventMouseDown, 150, 0));
    EXPECT_EQ(saved().focusedControl, 5);
    send(guiTestEvent(kInputEventMouseDown, 10, 0));
    EXPECT_EQ(saved().focusedControl, 0);
}

TEST_F(ImmediateGuiTest, TabAndShiftTabCycleAcrossOwnersAndWrap) {
    std::vector<int32_t> firstIds;
    std::vector<int32_t> secondIds;
    auto focusables = [](std::vector<int32_t>& ids, int count) {
        return [&ids, count](ImmediateGuiState& s) {
            // The code runs for the layout event and again for the event itself; without the
            // clear, each run would append its ids to the previous ones.
            ids.clear();
            requestControlId(s, 1, kFocusModeNone); // never focusable
            for (int i = 0; i < count; ++i) {
                ids.push_back(requestControlId(s, 2, kFocusModeFocusable));
            }
        };
    };
    addOwner("a", 1, focusables(firstIds, 2));
    addOwner("b", 1, focusables(secondIds, 1));
    auto tab = [&](bool shift) {
        send(guiTestEvent(kInputEventKeyDown, 0, 0, kGuiTabCharacter, shift ? kInputModifierShift : 0));
        return saved().focusedControl;
    };
    // The ids of the first pass, which later passes keep.
    send(guiTestEvent(kInputEventKeyUp, 0, 0));
    const int32_t a0 = firstIds[0];
    const int32_t a1 = firstIds[1];
    const int32_t b0 = secondIds[0];
    // The ring is a0, a1, b0. Starting from no focus, the steps give back b0, forward a0, a1, b0,
    // then back a1, a0. Between a1 and b0 lies the unfocusable control of owner b, which has to be
    // skipped in both directions.
    EXPECT_EQ(tab(true), b0) << "back-tab with no focus takes the last control of the last list";
    EXPECT_EQ(tab(false), a0) << "forward from the last control wraps to the first owner";
    EXPECT_EQ(tab(false), a1) << "the next control, not the focused one again";
    EXPECT_EQ(tab(false), b0);
    EXPECT_EQ(tab(true), a1);
    EXPECT_EQ(tab(true), a0);
}

TEST_F(ImmediateGuiTest, ATabThatAControlUsesDoesNotMoveTheFocusAndNoFocusableLeavesNone) {
    bool eatTab = true;
    int32_t id = 0;
    addOwner("a", 1, [&](ImmediateGuiState& s) {
        id = requestControlId(s, 3, kFocusModeNone);
        if (eatTab && s.currentEvent->kind == kInputEventKeyDown) {
            s.currentEvent->kind = kGuiEventUsed;
        }
    });
    send(guiTestEvent(kInputEventKeyDown, 0, 0, kGuiTabCharacter));
    EXPECT_EQ(saved().focusedControl, 0);
    eatTab = false;
    send(guiTestEvent(kInputEventKeyDown, 0, 0, kGuiTabCharacter));
    EXPECT_EQ(saved().focusedControl, 0) << "nothing is focusable";
}

TEST_F(ImmediateGuiTest, InputGoesFrontToBackThroughTheWindowsAndDrawingBackToFront) {
    addOwner("first", 1, [](ImmediateGuiState& s) {
        if (s.currentEvent->kind == kGuiEventLayout) {
            // Placed far from the pointer at (0, 0), so the scroll event does not reach the window
            // while the repaint, which ignores the pointer, still draws it.
            guiTestDeclare(s, 1, Rect{500, 500, 10, 10});
        }
    });
    addOwner("second", 1);
    addOwner("top", 0);
    // Lets the owners report their depths in a layout event before the order is measured: "top"
    // was added last but must come first.
    send(guiTestEvent(kInputEventKeyDown, 0, 0, 'x'));
    log.clear();
    send(guiTestEvent(kInputEventScrollWheel, 0, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"top:6", "first:6", "second:6"}))
        << "the windows (none under the pointer) get the event between the depth-0 owner and the others";
    log.clear();
    repaint(0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"second:7", "first:7", "window1:7", "top:7"}));
}

// ---- controls ----

TEST_F(ImmediateGuiTest, AButtonFiresOnceOnAClickAndNotWhenReleasedOutside) {
    int clicks = 0;
    const ControlStyle style;
    addOwner("a", 1, [&](ImmediateGuiState& s) {
        static const ControlContent content;
        // Forces the clip test to pass, so that only the button's own rect decides whether the
        // pointer hits.
        s.clips.pointerInside = 1;
        if (runButton(s, Rect{10, 10, 20, 20}, content, style)) {
            ++clicks;
        }
    });
    // The button covers 10 to 30 on both axes. The press at (15, 15) captures it, the drag is used
    // because of the capture, and the release at (16, 16) is inside, so the click counts once.
    EXPECT_EQ(send(guiTestEvent(kInputEventMouseDown, 15, 15)), kGuiEventUsed);
    EXPECT_NE(state().activeControls->activeControl, 0);
    EXPECT_EQ(send(guiTestEvent(kInputEventMouseDrag, 16, 16)), kGuiEventUsed);
    EXPECT_EQ(send(guiTestEvent(kInputEventMouseUp, 16, 16)), kGuiEventUsed);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(state().activeControls->activeControl, 0);
    // A second press captures again, but the release at (90, 90) is outside: the capture ends and
    // clicks stays at 1.
    send(guiTestEvent(kInputEventMouseDown, 15, 15));
    EXPECT_EQ(send(guiTestEvent(kInputEventMouseUp, 90, 90)), kGuiEventUsed) << "the release is still used";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(state().activeControls->activeControl, 0);
    EXPECT_EQ(send(guiTestEvent(kInputEventMouseDown, 90, 90)), kInputEventMouseDown) << "outside: not used";
}

TEST_F(ImmediateGuiTest, AToggleFlipsOnAClickAndOnSpaceWhileFocused) {
    bool value = false;
    int32_t id = 0;
    const ControlStyle style;
    addOwner("a", 1, [&](ImmediateGuiState& s) {
        static const ControlContent content;
        s.clips.pointerInside = 1;
        id = requestControlIdForRect(s, 9, kFocusModeFocusable, Rect{0, 0, 10, 10});
        // The result is fed back as the next input, as a script would do. Since this also runs in
        // layout events, the toggle may flip only on the event that completes the click or on the
        // key.
        value = toggleLogic(s, Rect{0, 0, 10, 10}, value, content, style, id);
    });
    send(guiTestEvent(kInputEventMouseDown, 5, 5));
    send(guiTestEvent(kInputEventMouseUp, 5, 5));
    EXPECT_TRUE(value);
    send(guiTestEvent(kInputEventKeyDown, 0, 0, ' '));
    EXPECT_TRUE(value) << "not focused";
    // The click above gave the toggle no focus, so the focus is set by hand; the same space key
    // then turns true back into false.
    getGuiEventDispatcher()->savedFocus.focusedControl = id;
    EXPECT_EQ(send(guiTestEvent(kInputEventKeyDown, 0, 0, ' ')), kGuiEventUsed);
    EXPECT_FALSE(value);
}

TEST_F(ImmediateGuiTest, ARepeatedSequenceKeepsItsIdsAndAnInsertedControlTakesNewOnes) {
    bool insert = false;
    std::vector<int32_t> ids;
    GuiTestOwner& owner = addOwner("a", 1, [&](ImmediateGuiState& s) {
        ids.clear();
        ids.push_back(requestControlId(s, 1, kFocusModeNone));
        if (insert) {
            ids.push_back(requestControlId(s, 5, kFocusModeNone));
        }
        ids.push_back(requestControlId(s, 2, kFocusModeNone));
    });
    send(guiTestEvent(kInputEventKeyUp, 0, 0));
    // A copy, because the next event clears and refills ids.
    const std::vector<int32_t> first = ids;
    send(guiTestEvent(kInputEventKeyUp, 0, 0));
    EXPECT_EQ(ids, first);
    const size_t records = owner.ids.records.size();
    insert = true;
    send(guiTestEvent(kInputEventKeyUp, 0, 0));
    EXPECT_EQ(ids[0], first[0]);
    // Without the insertion the list is {A, B}. With it there are three entries, so ids[2] belongs
    // to the control that had B before, and it must now differ from B.
    EXPECT_NE(ids[2], first[1]) << "the controls after the insertion get new ids";
    EXPECT_GT(owner.ids.records.size(), records);
    EXPECT_EQ(send(guiTestEvent(kGuiEventUsed, 0, 0)), kGuiEventUsed);
    EXPECT_EQ(ids[0], -1) << "a used event gives no ids";
}

TEST_F(ImmediateGuiTest, NamesGoToTheNextNonInertControlAndFocusItsControl) {
    int32_t named = 0;
    addOwner("a", 1, [&](ImmediateGuiState& s) {
        nameNextControl(s, "field");
        requestControlId(s, 1, kFocusModeInert);
        named = requestControlId(s, 2, kFocusModeFocusable);
    });
    send(guiTestEvent(kInputEventKeyUp, 0, 0));
    ImmediateGuiState& s = state();
    getGuiEventDispatcher()->savedFocus.focusedControl = 0;
    // Outside a pass the live state has no name table, so the test lends it the saved one in order
    // to call the focus functions directly.
    s.namedControls = saved().namedControls;
    ASSERT_NE(s.namedControls, nullptr);
    focusNamedControl(s, String("field"));
    EXPECT_EQ(s.focusedControl, named);
    EXPECT_EQ(focusedControlName(s), String("field"));
    focusNamedControl(s, String("nobody"));
    EXPECT_EQ(s.focusedControl, 0);
    EXPECT_EQ(focusedControlName(s), String());
    // Ends the loan, so that the live state does not keep a second pointer to a table held by the
    // saved record.
    s.namedControls = nullptr;
}

// ---- windows ----

TEST_F(ImmediateGuiTest, APressBringsAWindowToTheFrontAndFocusesItAndAPressOutsideUnfocuses) {
    bool declareSecond = true;
    addOwner("a", 1, [&](ImmediateGuiState& s) {
        if (s.currentEvent->kind == kGuiEventLayout) {
            guiTestDeclare(s, 1, Rect{0, 0, 100, 100});
            if (declareSecond) {
                guiTestDeclare(s, 2, Rect{50, 50, 100, 100});
            }
        }
    });
    send(guiTestEvent(kInputEventKeyUp, 0, 0));
    // The pointer is kept across all the sends below, which relies on the list object staying the
    // same while it passes between live and saved state.
    const FloatingWindowList* windows = saved().windows;
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->windows[0]->id, 1) << "declaration order first";
    log.clear();
    // Window 1 spans 0 to 100 and window 2 spans 50 to 150, so (120, 120) hits only window 2, (60,
    // 60) hits both and (20, 20) only window 1. In the log the window comes before the depth-1
    // owner.
    send(guiTestEvent(kInputEventMouseDown, 120, 120));
    EXPECT_EQ(windows->windows[0]->id, 2);
    EXPECT_EQ(windows->focusedId, 2);
    EXPECT_EQ(log.front(), "window2:0");
    send(guiTestEvent(kInputEventMouseDown, 60, 60));
    EXPECT_EQ(windows->windows[0]->id, 2) << "the front-most window under the pointer";
    send(guiTestEvent(kInputEventMouseDown, 20, 20));
    EXPECT_EQ(windows->windows[0]->id, 1);
    send(guiTestEvent(kInputEventMouseDown, 500, 500));
    EXPECT_EQ(windows->focusedId, -1);
    // Focuses window 2 again, so that its removal below has a focus to take away.
    send(guiTestEvent(kInputEventMouseDown, 120, 120));
    EXPECT_EQ(windows->focusedId, 2);
    declareSecond = false;
    send(guiTestEvent(kInputEventKeyUp, 0, 0));
    EXPECT_EQ(windows->find(2), nullptr) << "undeclared in a layout pass: gone";
    EXPECT_EQ(windows->focusedId, -1) << "with it the focus";
}

TEST_F(ImmediateGuiTest, AModalWindowHidesInputFromEverythingBehindItAndTakesTheKeys) {
    std::vector<int32_t> seenBehind;
    addOwner("a", 1, [&](ImmediateGuiState& s) {
        if (s.currentEvent->kind == kGuiEventLayout) {
            guiTestDeclare(s, 1, Rect{0, 0, 100, 100});
            guiTestDeclare(s, 9, Rect{200, 200, 50, 50}, true);
        } else {
            // Records the kind as the owner's code sees it, which differs from the kind sent when
            // the event is hidden.
            seenBehind.push_back(s.currentEvent->kind);
        }
    });
    send(guiTestEvent(kInputEventKeyUp, 0, 0));
    ASSERT_NE(saved().windows->modal, nullptr);
    seenBehind.clear();
    log.clear();
    // The point (10, 10) is inside window 1 and outside modal window 9, which spans 200 to 250.
    // The press still goes to window 9, while the owner sees it as ignored.
    send(guiTestEvent(kInputEventMouseDown, 10, 10));
    EXPECT_EQ(seenBehind, (std::vector<int32_t>{kGuiEventIgnored}))
        << "the click on the window behind is hidden";
    EXPECT_EQ(log.front(), "window9:0") << "only the modal window receives it";
    log.clear();
    send(guiTestEvent(kInputEventKeyDown, 0, 0, 'k'));
    EXPECT_EQ(log.front(), "window9:4");
    saved().windows->raiseWindow(9);
    EXPECT_EQ(saved().windows->dirty, 0) << "raising the modal window changes nothing";
}

TEST_F(ImmediateGuiTest, DraggingTheTitleMovesTheWindowThoughItsScriptDeclaresTheOldRect) {
    Rect returned{0, 0, 0, 0};
    addOwner("a", 1, [&](ImmediateGuiState& s) {
        if (s.currentEvent->kind == kGuiEventLayout) {
            // Overwritten in each layout event, so after a send it holds the rect from that
            // event's declaration.
            returned = guiTestDeclare(s, 3, Rect{100, 100, 200, 150});
        }
    });
    g_guiTestWindowFunction = [](int32_t) {
        ImmediateGuiState& s = *getImmediateGuiState();
        // The handle rect is in the window's own coordinates: it covers the top 20 units, on
        // screen 100 to 300 across and 100 to 120 down.
        windowDragHandle(s, Rect{0, 0, 200, 20});
    };
    send(guiTestEvent(kInputEventKeyUp, 0, 0));
    // The press at (110, 105) is inside the handle. The drag to (160, 145) moves the pointer by
    // (50, 40), which takes the window from (100, 100) to (150, 140) with its size unchanged.
    EXPECT_EQ(send(guiTestEvent(kInputEventMouseDown, 110, 105)), kGuiEventUsed);
    EXPECT_EQ(send(guiTestEvent(kInputEventMouseDrag, 160, 145)), kGuiEventUsed);
    // The moved flag stays set until the next declaration, which comes with the layout event of
    // the release. That is why the new rect is checked only after the mouse up.
    EXPECT_EQ(saved().windows->find(3)->moved, 1);
    EXPECT_EQ(send(guiTestEvent(kInputEventMouseUp, 160, 145)), kGuiEventUsed);
    // The declaration of the release's layout pass gave the dragged rect, not the one it passed.
    EXPECT_EQ(returned.x, 150.0f);
    EXPECT_EQ(returned.y, 140.0f);
    EXPECT_EQ(returned.width, 200.0f);
    EXPECT_EQ(saved().windows->find(3)->moved, 0) << "the declaration consumed the moved flag";
    EXPECT_EQ(state().activeControls->activeControl, 0);
}

} // namespace vireo
