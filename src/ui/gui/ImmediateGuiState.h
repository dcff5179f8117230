#pragma once
// The immediate-mode GUI's two process-wide records and its event pass. A GUI owner (a script component
// whose class defines the GUI method) is called once per event; the code it runs asks for control ids,
// reads the current event, draws styled boxes and reports whether it used the event. The frame runs every
// queued input event through the owners front to back after input is read (processQueuedEvents), and one
// repaint back to front after the cameras have rendered (repaint). Owners are ordered by the depth each
// sets during its layout call; floating windows sit at depth 0 of that order.
//
// Between events the focused control, the named controls and the floating windows live in the
// dispatcher's saved focus; during an event they belong to the ImmediateGuiState. Main thread only.

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/containers/String.h"
#include "input/InputEvent.h"
#include "math/Color.h"
#include "ui/gui/ClipRegionStack.h"
#include "ui/gui/ControlIds.h"

#include <cstdint>

namespace vireo {

class FloatingWindowList;
struct Utf16Text;

// The GUI's own event kinds besides the window messages' (the input layer's constants).
inline constexpr int32_t kGuiEventRepaint = kInputEventRepaint;
inline constexpr int32_t kGuiEventLayout = kInputEventLayout;
inline constexpr int32_t kGuiEventIgnored = kInputEventIgnore;
inline constexpr int32_t kGuiEventUsed = kInputEventUsed;
// The script pointer kind routed to the window under the pointer.
inline constexpr int32_t kGuiEventScriptPointer = 15;
// The Tab and back-tab characters of key-down events.
inline constexpr uint16_t kGuiTabCharacter = 9;
inline constexpr uint16_t kGuiBackTabCharacter = 25;
// Both pointer coordinates of every event while the cursor is locked: left of any text, so nothing is
// hovered (the caret search's far-left x).
inline constexpr float kGuiLockedCursorCoordinate = -1.0e7f;

// The shared id counter and pointer capture.
struct ActiveControlState {
    int32_t nextControlId = 1;
    int32_t activeControl = 0; // the control that captured the pointer, 0 none
    uint8_t hoverAllowed = 1;  // controls draw their hover look only while set
};

struct ImmediateGuiState {
    ImmediateGuiState();
    ~ImmediateGuiState();
    ImmediateGuiState(const ImmediateGuiState&) = delete;
    ImmediateGuiState& operator=(const ImmediateGuiState&) = delete;

    // Brackets one owner's code: the id list becomes current and is reset, colours, enabled, changed and
    // depth take their start values; the end frees the pending name and the tooltips.
    void beginOwner(ControlIdList* idList);
    void endOwner();
    // Runs the runtime's GUI reset, then copies the event into the record controls read.
    void setCurrentEvent(const InputEvent& event);

    int32_t focusedControl = 0;
    NamedControlMap* namedControls = nullptr;
    FloatingWindowList* windows = nullptr;
    ColorRGBA tint{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBA backgroundTint{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBA contentTint{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t focusVisible = 1;
    String* pendingControlName = nullptr;
    Utf16Text* pointerTooltip = nullptr;
    Utf16Text* focusTooltip = nullptr;
    ControlIdList* currentIdList = nullptr;
    ClipRegionStack clips;
    int32_t pointerOverGui = 0;
    ActiveControlState* activeControls = nullptr;
    // What controls read: the state's own record unless scripts point it at another event.
    InputEvent* currentEvent = nullptr;
    int32_t ownerNestingDepth = 0;

    InputEvent ownEvent;
};

// One GUI owner in the dispatcher's list. run calls the owner's GUI code (layout flag, mode word) and
// answers whether the event was used; idList gives its ControlIdList; takesLayoutPass whether it joins the
// layout pass and the depth order (else it is called directly, first).
struct GuiOwnerNode {
    ListNode link;
    void* owner = nullptr;
    bool (*run)(void* owner, int32_t layoutFlag, int32_t mode) = nullptr;
    ControlIdList* (*idList)(void* owner) = nullptr;
    bool (*takesLayoutPass)(void* owner) = nullptr;
};

struct GuiOwnerEntry {
    int32_t depth;
    GuiOwnerNode* owner;
};

struct SavedFocusState {
    int32_t focusedControl = 0;
    int32_t focusVisible = 1;
    FloatingWindowList* windows = nullptr;
    NamedControlMap* namedControls = nullptr;
};

class GuiEventDispatcher {
public:
    GuiEventDispatcher();
    ~GuiEventDispatcher();
    GuiEventDispatcher(const GuiEventDispatcher&) = delete;
    GuiEventDispatcher& operator=(const GuiEventDispatcher&) = delete;

    // Appends an owner (registration order is list order); a linked node moves to the end.
    void addOwner(GuiOwnerNode& node) { owners.insertBefore(node.link); }
    // Runs one event through all owners; the event's kind is written back (12 when used), except when
    // there is no owner at all.
    void processEvent(InputEvent& event, bool frontToBack);
    // Every queued event but mouse moves, front to back; the used ones leave the queue.
    void processQueuedEvents();
    // One repaint with the newest queued event's pointer, back to front.
    void repaint();
    void setScriptFlag(uint8_t value) { scriptFlag = value; }

    ListNode owners;
    uint8_t pointerOverGui = 0;
    uint8_t scriptFlag = 0;
    DynamicArray<GuiOwnerEntry> callList;
    float lastPressTime = 0.0f;
    InputEvent lastEvent;
    SavedFocusState savedFocus;

private:
    void collectEntries(DynamicArray<GuiOwnerNode*>& entries, GuiOwnerNode* overlay, bool& used);
    void runLayoutPass(ImmediateGuiState& state, const DynamicArray<GuiOwnerNode*>& entries,
                       int32_t savedKind, bool modal);
    bool runFrontToBack(ImmediateGuiState& state, bool modal, bool used);
    void runBackToFront(ImmediateGuiState& state, bool modal);
    void moveFocusByTab(ImmediateGuiState& state, int32_t tabDirection);
    void restoreFocus(ImmediateGuiState& state);
    void saveFocus(ImmediateGuiState& state);
};

// Made by the first engine stage, destroyed at shutdown.
void createImmediateGui();
void destroyImmediateGui();
// Null outside the two.
GuiEventDispatcher* getGuiEventDispatcher();
ImmediateGuiState* getImmediateGuiState();

// The kind as the control id sees it, and as scripts read it.
int32_t eventKindSeenByControl(const ImmediateGuiState& state, const InputEvent& event, int32_t controlId);
int32_t eventKindSeenByScript(const ImmediateGuiState& state, const InputEvent& event);
// True while a control has the keyboard focus (the input manager eats typed keys then).
bool doesGuiOwnKeyboard();

// What the GUI asks of the program and of the script runtime; installed by those (null members: nothing is
// asked). resetForEvent runs before every event; isCursorLocked makes every pointer fixed; overlayOwner,
// when set, is the one owner while content loads; runWindow runs a window's function (its script handles,
// id, option and size) and answers false when it threw anything but the GUI's exit exception (it reports).
struct GuiRuntimeHooks {
    void (*resetForEvent)() = nullptr;
    bool (*isCursorLocked)() = nullptr;
    GuiOwnerNode* (*overlayOwner)() = nullptr;
    bool (*runWindow)(uint32_t function, int32_t id, uint32_t skin, uint8_t option, float width, float height,
                      uint32_t style) = nullptr;
    void (*releaseHandle)(uint32_t handle) = nullptr;
    // The input manager's reset-request byte, cleared by every repaint.
    void (*clearInputResetRequest)() = nullptr;
    float (*realtimeSinceStartup)() = nullptr;
};
void setGuiRuntimeHooks(const GuiRuntimeHooks& hooks);
const GuiRuntimeHooks& getGuiRuntimeHooks();

} // namespace vireo
