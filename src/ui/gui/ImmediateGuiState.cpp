// The immediate-mode GUI's state, its dispatcher and the event pass.

#include "ui/gui/ImmediateGuiState.h"

#include "core/memory/MemoryManager.h"
#include "input/InputEventQueue.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/FloatingWindows.h"
#include "ui/gui/Utf16Text.h"

#include <algorithm>

namespace vireo {

namespace {

// Runs input events and repaints through a list of GUI owners that share one state record.
// processEvent copies the event into that record, moves focus, named controls and windows over
// from the dispatcher, collects owners and sorts them by depth in a layout pass, then calls them
// again front to back for input or back to front for a repaint. The moved pointers have one holder
// at a time, so restoreFocus and saveFocus must stay paired on every way out. Two filters decide
// which event kind a control or a script gets to see. Without createImmediateGui, processEvent
// returns at once.
GuiEventDispatcher* g_guiEventDispatcher = nullptr;
ImmediateGuiState* g_immediateGuiState = nullptr;
ActiveControlState* g_activeControlState = nullptr;
// Starts with null members, so the code here tests each hook before it calls it.
GuiRuntimeHooks g_guiRuntimeHooks;

// The kinds that are hidden when no control has captured the pointer and it lies outside the clip;
// other kinds do not depend on the pointer then.
bool guiIsPressLike(int32_t kind) {
    return kind == kInputEventMouseDown || kind == kInputEventMouseUp || kind == kInputEventPointerA ||
           kind == kInputEventPointerB;
}

// The GUI's own passes and used events: all a disabled GUI sees.
bool guiPassesWhenDisabled(int32_t kind) {
    return kind == kGuiEventRepaint || kind == kGuiEventLayout || kind == kGuiEventUsed;
}

// Takes the pointer by reference and nulls it, so a second call does nothing. The text's own
// release has to come before the object is deleted.
void guiFreeText(Utf16Text*& text) {
    if (text != nullptr) {
        text->release();
        VIREO_DELETE(text, kMemLabelFont);
        text = nullptr;
    }
}

void guiDispatchWindows(ImmediateGuiState& state, bool modal) {
    if (state.windows != nullptr) {
        state.windows->dispatchEvent(state, true, !modal);
    }
}

void guiLayoutAndRepaintWindows(ImmediateGuiState& state, bool modal) {
    if (state.windows != nullptr) {
        state.windows->layoutAndRepaint(state, !modal);
    }
}

void guiLayoutAndRepaintWindowsInClips(ImmediateGuiState& state, bool modal) {
    state.clips.beginEvent(*state.currentEvent);
    guiLayoutAndRepaintWindows(state, modal);
    state.clips.endEvent(*state.currentEvent);
}

} // namespace

// ---- the state ----

ImmediateGuiState::ImmediateGuiState() {
    ownEvent.init();
    currentEvent = &ownEvent;
}

// Between events saveFocus has already taken the windows and named controls, so those two are
// normally null here. The id list and activeControls are only borrowed and are not freed.
ImmediateGuiState::~ImmediateGuiState() {
    guiFreeText(pointerTooltip);
    guiFreeText(focusTooltip);
    if (pendingControlName != nullptr) {
        VIREO_DELETE(pendingControlName, kMemLabelFont);
    }
    if (namedControls != nullptr) {
        VIREO_DELETE(namedControls, kMemLabelFont);
    }
    if (windows != nullptr) {
        VIREO_DELETE(windows, kMemLabelFont);
    }
}

void ImmediateGuiState::beginOwner(ControlIdList* idList) {
    currentIdList = idList;
    tint = ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
    backgroundTint = tint;
    contentTint = tint;
    enabled = 1;
    changed = 0;
    // An owner that sets no depth sorts as 1, which places it behind the floating windows.
    depth = 1;
    if (idList != nullptr) {
        idList->reset();
    }
    ++ownerNestingDepth;
}

// Leaves depth untouched, because runLayoutPass reads it after the owner has returned. The current
// id list becomes null rather than going back to an outer owner's list.
void ImmediateGuiState::endOwner() {
    if (pendingControlName != nullptr) {
        VIREO_DELETE(pendingControlName, kMemLabelFont);
        pendingControlName = nullptr;
    }
    guiFreeText(pointerTooltip);
    guiFreeText(focusTooltip);
    --ownerNestingDepth;
    currentIdList = nullptr;
}

void ImmediateGuiState::setCurrentEvent(const InputEvent& event) {
    // The reset runs before the copy, so the record still holds the previous event while it runs.
    if (g_guiRuntimeHooks.resetForEvent != nullptr) {
        g_guiRuntimeHooks.resetForEvent();
    }
    *currentEvent = event;
}

// ---- the kinds controls and scripts see ----

int32_t eventKindSeenByControl(const ImmediateGuiState& state, const InputEvent& event, int32_t controlId) {
    const int32_t kind = event.kind;
    const int32_t active = state.activeControls != nullptr ? state.activeControls->activeControl : 0;
    const bool inside = state.clips.pointerInside != 0;
    // While a control holds the pointer, kinds from repaint upwards pass even when the GUI is
    // disabled. With control 7 active, 9 focused and the pointer outside, a key down reaches 7 and
    // 9, a mouse up reaches only 7, and control 3 sees both as ignored.
    if (active != 0) {
        if (kind >= kGuiEventRepaint) {
            return kind;
        }
        if (kind == kInputEventKeyDown || kind == kInputEventKeyUp || kind == kInputEventScrollWheel) {
            const bool reaches = inside || controlId == active || controlId == state.focusedControl;
            return state.enabled != 0 && reaches ? kind : kGuiEventIgnored;
        }
        return state.enabled != 0 && (inside || controlId == active) ? kind : kGuiEventIgnored;
    }
    if (state.enabled == 0) {
        return guiPassesWhenDisabled(kind) ? kind : kGuiEventIgnored;
    }
    // Without a capture, the control id plays no part: an enabled control outside the pointer's
    // clip still sees keys but no presses.
    return guiIsPressLike(kind) && !inside ? kGuiEventIgnored : kind;
}

// Applies the same rule as a control gets without a capture, since a script reading the event has
// no control id to compare.
int32_t eventKindSeenByScript(const ImmediateGuiState& state, const InputEvent& event) {
    const int32_t kind = event.kind;
    if (state.enabled == 0) {
        return guiPassesWhenDisabled(kind) ? kind : kGuiEventIgnored;
    }
    return guiIsPressLike(kind) && state.clips.pointerInside == 0 ? kGuiEventIgnored : kind;
}

bool doesGuiOwnKeyboard() {
    const ImmediateGuiState* state = g_immediateGuiState;
    const GuiEventDispatcher* dispatcher = g_guiEventDispatcher;
    if (state == nullptr || dispatcher == nullptr) {
        return false;
    }
    // Between events the focus lives in the dispatcher's saved record.
    return state->focusedControl != 0 || dispatcher->savedFocus.focusedControl != 0;
}

// ---- the dispatcher ----

GuiEventDispatcher::GuiEventDispatcher() : callList(kMemLabelFont) {
    owners.initAsHead();
    lastEvent.init();
    lastEvent.kind = kInputEventMouseDown;
}

// The nodes belong to whoever registered them, so they are only unlinked here, while the saved
// window list and named controls are owned and deleted.
GuiEventDispatcher::~GuiEventDispatcher() {
    while (!owners.isEmptyList()) {
        owners.next->unlink();
    }
    if (savedFocus.windows != nullptr) {
        VIREO_DELETE(savedFocus.windows, kMemLabelFont);
    }
    if (savedFocus.namedControls != nullptr) {
        VIREO_DELETE(savedFocus.namedControls, kMemLabelFont);
    }
}

// Overwrites the state's pointers without freeing them, so they must be null on entry, as
// saveFocus leaves them. Nulling the saved copies keeps both destructors from deleting the same
// objects.
void GuiEventDispatcher::restoreFocus(ImmediateGuiState& state) {
    state.focusedControl = savedFocus.focusedControl;
    state.namedControls = savedFocus.namedControls;
    state.windows = savedFocus.windows;
    state.focusVisible = savedFocus.focusVisible;
    savedFocus.windows = nullptr;
    savedFocus.namedControls = nullptr;
}

void GuiEventDispatcher::saveFocus(ImmediateGuiState& state) {
    savedFocus.focusedControl = state.focusedControl;
    savedFocus.focusVisible = state.focusVisible;
    savedFocus.windows = state.windows;
    savedFocus.namedControls = state.namedControls;
    state.windows = nullptr;
    state.namedControls = nullptr;
    // The window list lives on between events, but its script handles are let go at the end of
    // each one.
    if (savedFocus.windows != nullptr) {
        savedFocus.windows->releaseScriptHandles();
    }
}

void GuiEventDispatcher::collectEntries(DynamicArray<GuiOwnerNode*>& entries, GuiOwnerNode* overlay,
                                        bool& used) {
    // An overlay replaces the whole list: no registered owner is run or collected for this event.
    if (overlay != nullptr) {
        entries.push_back(overlay);
        return;
    }
    size_t count = 0;
    for (ListNode* n = owners.next; n != &owners; n = n->next) {
        ++count;
    }
    entries.reserve(count);
    for (ListNode* n = owners.next; n != &owners;) {
        // The owner may leave the list from inside its call.
        ListNode* following = n->next;
        // The cast holds only while link is the first member of GuiOwnerNode.
        auto* node = reinterpret_cast<GuiOwnerNode*>(n);
        if (node->takesLayoutPass != nullptr && node->takesLayoutPass(node->owner)) {
            entries.push_back(node);
        } else if (!used && node->run != nullptr) {
            used = node->run(node->owner, 0, 0);
        }
        n = following;
    }
}

void GuiEventDispatcher::runLayoutPass(ImmediateGuiState& state, const DynamicArray<GuiOwnerNode*>& entries,
                                       int32_t savedKind, bool modal) {
    state.currentEvent->kind = kGuiEventLayout;
    if (state.windows != nullptr) {
        // Clears every window's declared mark for the declarations to come.
        state.windows->dispatchEvent(state, true, !modal);
    }
    for (GuiOwnerNode* node : entries) {
        // Nodes that join this pass must have run set, as it is called without a test. Depth is
        // read straight after the call, before the next owner's beginOwner puts it back to 1.
        node->run(node->owner, 1, 0);
        callList.push_back(GuiOwnerEntry{state.depth, node});
    }
    guiLayoutAndRepaintWindowsInClips(state, modal);
    // Lowest depth comes first and means front. The sort is stable, so owners of equal depth keep
    // their list order: A at 1, B at 0 and C at 1 become B, A, C.
    std::stable_sort(callList.begin(), callList.end(),
                     [](const GuiOwnerEntry& a, const GuiOwnerEntry& b) { return a.depth < b.depth; });
    // Owners saw the layout kind until now; the real pass needs the event's own kind back.
    state.currentEvent->kind = savedKind;
}

bool GuiEventDispatcher::runFrontToBack(ImmediateGuiState& state, bool modal, bool used) {
    // Starts from the value the previous event left, whereas a repaint starts from zero.
    state.pointerOverGui = pointerOverGui;
    bool windowsDone = false;
    const size_t count = callList.size();
    for (size_t i = 0; i < count && !used; ++i) {
        const GuiOwnerEntry entry = callList[i];
        bool finishWindows = false;
        // Windows get the event before the first owner deeper than 0, or before the last owner if
        // none is deeper. Depths -1, 0, 1 give the owners at -1 and 0 their turn first, then the
        // windows, then the owner at 1. A modal window puts the windows ahead of every owner.
        if (!windowsDone && (modal || i + 1 == count || entry.depth > 0)) {
            guiDispatchWindows(state, modal);
            windowsDone = true;
            finishWindows = true;
        }
        used = entry.owner->run(entry.owner->owner, 1, 0);
        if (finishWindows) {
            guiLayoutAndRepaintWindows(state, modal);
        }
    }
    return used;
}

void GuiEventDispatcher::runBackToFront(ImmediateGuiState& state, bool modal) {
    state.pointerOverGui = 0;
    pointerOverGui = 0;
    guiDispatchWindows(state, modal);
    bool windowsDrawn = false;
    // Counts down from the deepest owner, and an empty list skips the loop. Testing i before the
    // decrement keeps the unsigned index from wrapping into the body.
    for (size_t i = callList.size(); i-- > 0;) {
        const GuiOwnerEntry entry = callList[i];
        entry.owner->run(entry.owner->owner, 1, 0);
        // Windows are drawn once the next owner is at depth 0 or less, or none is left. With
        // depths -1, 0, 2 the order is 2, windows, 0, -1, so later owners paint over the windows.
        if (!windowsDrawn && (i == 0 || callList[i - 1].depth <= 0)) {
            guiLayoutAndRepaintWindowsInClips(state, modal);
            windowsDrawn = true;
        }
    }
    // Drawn after all owners, so the modal window ends up on top even of those with negative
    // depth.
    if (modal && state.windows != nullptr) {
        state.clips.beginEvent(*state.currentEvent);
        state.windows->drawModal(state);
        state.clips.endEvent(*state.currentEvent);
    }
}

void GuiEventDispatcher::moveFocusByTab(ImmediateGuiState& state, int32_t tabDirection) {
    DynamicArray<ControlIdList*> lists(kMemLabelFont);
    FloatingWindowList* windows = state.windows;
    // A focused window keeps Tab within its own controls; otherwise the owners' lists are joined
    // in depth order, and owners without a list are skipped.
    FloatingWindow* focusedWindow = windows != nullptr ? windows->find(windows->focusedId) : nullptr;
    if (focusedWindow != nullptr) {
        lists.push_back(&focusedWindow->idList);
    } else {
        for (const GuiOwnerEntry& entry : callList) {
            if (entry.owner->idList != nullptr) {
                if (ControlIdList* list = entry.owner->idList(entry.owner->owner)) {
                    lists.push_back(list);
                }
            }
        }
    }
    focusNextControl(state, lists.data(), static_cast<int32_t>(lists.size()), tabDirection > 0);
}

void GuiEventDispatcher::processEvent(InputEvent& event, bool frontToBack) {
    ImmediateGuiState* statePointer = g_immediateGuiState;
    if (statePointer == nullptr) {
        return;
    }
    ImmediateGuiState& state = *statePointer;
    state.setCurrentEvent(event);
    restoreFocus(state);
    GuiOwnerNode* overlay =
        g_guiRuntimeHooks.overlayOwner != nullptr ? g_guiRuntimeHooks.overlayOwner() : nullptr;
    if (owners.isEmptyList() && overlay == nullptr) {
        pointerOverGui = 0;
        // The focus goes back to the saved record: an early return must not leak the window list.
        saveFocus(state);
        return;
    }
    InputEvent& current = *state.currentEvent;
    if (g_guiRuntimeHooks.isCursorLocked != nullptr && g_guiRuntimeHooks.isCursorLocked()) {
        // Changes only the copied record; the caller's event keeps its real position.
        current.position = Vector2{kGuiLockedCursorCoordinate, kGuiLockedCursorCoordinate};
    }
    // Kind and Tab direction are taken before any owner runs, because the layout pass overwrites
    // the kind and owners may change the record.
    const int32_t savedKind = current.kind;
    int32_t tabDirection = 0;
    if (savedKind == kInputEventKeyDown &&
        (current.character == kGuiTabCharacter || current.character == kGuiBackTabCharacter)) {
        tabDirection = (current.modifiers & kInputModifierShift) != 0 ? -1 : 1;
    }
    bool used = false;
    DynamicArray<GuiOwnerNode*> entries(kMemLabelFont);
    collectEntries(entries, overlay, used);
    // Sampled once, after the directly run owners, so the layout pass and the real pass agree on
    // the window order.
    const bool modal = state.windows != nullptr && state.windows->modal != nullptr;
    callList.clear();
    if (!entries.empty()) {
        runLayoutPass(state, entries, savedKind, modal);
    }
    if (frontToBack) {
        used = runFrontToBack(state, modal, used);
        // A press that nobody used takes the focus away from the control that had it.
        if (savedKind == kInputEventMouseDown && !used) {
            state.focusedControl = 0;
        }
        if (savedKind == kInputEventMouseDown || savedKind == kInputEventMouseUp) {
            state.pointerOverGui = (state.pointerOverGui != 0 || used) ? 1 : 0;
        }
    } else {
        runBackToFront(state, modal);
    }
    // Tab moves the focus only if no owner used the key itself, for example as text input.
    if (tabDirection != 0 && !used && !callList.empty()) {
        moveFocusByTab(state, tabDirection);
    }
    saveFocus(state);
    pointerOverGui = state.pointerOverGui != 0 ? 1 : 0;
    event.kind = state.currentEvent->kind;
}

void GuiEventDispatcher::processQueuedEvents() {
    InputEventQueue& queue = getInputEventQueue();
    if (queue.count() == 0) {
        return;
    }
    // Taken before the loop and including mouse moves, so the repaint gets the latest pointer even
    // though moves are not dispatched. An empty queue leaves the older event in place.
    lastEvent = queue.at(queue.count() - 1);
    DynamicArray<size_t> usedIndices(kMemLabelFont);
    for (size_t i = 0; i < queue.count(); ++i) {
        // Owners work on a copy, so the queued event stays as it was unless it is erased below.
        InputEvent copy = queue.at(i);
        if (copy.kind == kInputEventMouseMove) {
            continue;
        }
        if (copy.kind == kInputEventMouseDown || copy.kind == kInputEventMouseUp ||
            copy.kind == kInputEventKeyDown) {
            lastPressTime = g_guiRuntimeHooks.realtimeSinceStartup != nullptr
                                ? g_guiRuntimeHooks.realtimeSinceStartup()
                                : lastPressTime;
        }
        processEvent(copy, true);
        if (copy.kind == kGuiEventUsed) {
            usedIndices.push_back(i);
        }
    }
    // Erases from the highest index down so that the remaining indices stay valid: with 1 and 3
    // used, removing 1 first would shift 3 to 2.
    for (size_t i = usedIndices.size(); i-- > 0;) {
        queue.eraseAt(usedIndices[i]);
    }
}

void GuiEventDispatcher::repaint() {
    if (g_guiRuntimeHooks.clearInputResetRequest != nullptr) {
        g_guiRuntimeHooks.clearInputResetRequest();
    }
    // A copy, so lastEvent keeps its own kind.
    InputEvent event = lastEvent;
    event.kind = kGuiEventRepaint;
    processEvent(event, false);
}

// ---- the singletons ----

void createImmediateGui() {
    if (g_guiEventDispatcher == nullptr) {
        g_guiEventDispatcher = VIREO_NEW(GuiEventDispatcher, kMemLabelFont);
    }
    // Must exist before the state, which stores a pointer to it. Each object is tested on its own,
    // so a repeated call creates nothing twice.
    if (g_activeControlState == nullptr) {
        g_activeControlState = VIREO_NEW(ActiveControlState, kMemLabelFont);
    }
    if (g_immediateGuiState == nullptr) {
        g_immediateGuiState = VIREO_NEW(ImmediateGuiState, kMemLabelFont);
        g_immediateGuiState->activeControls = g_activeControlState;
    }
}

void destroyImmediateGui() {
    // The state goes first because it borrows the active control record, which is deleted last.
    if (g_immediateGuiState != nullptr) {
        VIREO_DELETE(g_immediateGuiState, kMemLabelFont);
        g_immediateGuiState = nullptr;
    }
    if (g_guiEventDispatcher != nullptr) {
        VIREO_DELETE(g_guiEventDispatcher, kMemLabelFont);
        g_guiEventDispatcher = nullptr;
    }
    if (g_activeControlState != nullptr) {
        VIREO_DELETE(g_activeControlState, kMemLabelFont);
        g_activeControlState = nullptr;
    }
}

GuiEventDispatcher* getGuiEventDispatcher() {
    return g_guiEventDispatcher;
}

ImmediateGuiState* getImmediateGuiState() {
    return g_immediateGuiState;
}

// Replaces the whole set, so a caller that installs only some hooks must start from
// getGuiRuntimeHooks, or it clears the others.
void setGuiRuntimeHooks(const GuiRuntimeHooks& hooks) {
    g_guiRuntimeHooks = hooks;
}

const GuiRuntimeHooks& getGuiRuntimeHooks() {
    return g_guiRuntimeHooks;
}

} // namespace vireo
