// The immediate-mode GUI state's rows: the three current colours, the changed and enabled flags, the
// depth, tooltips, the label, button and toggle, control ids, keyboard focus and control names, floating
// windows, the clip regions and the GUI matrix, and the input manager's text-entry request. Every row is
// static and none raises: without a GUI (before start-up made it, after shutdown) reads give zeros and
// writes do nothing.

#include "scripting/bindings/ImmediateGuiBindings.h"

#include "core/containers/String.h"
#include "gfx/shaders/Material.h"
#include "input/InputManager.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappedRecords.h"
#include "scripting/bindings/BindingFramework.h"
#include "ui/ControlStyle.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/FloatingWindows.h"
#include "ui/gui/GuiControls.h"
#include "ui/gui/GuiStyleDrawing.h"
#include "ui/gui/ImmediateGuiState.h"
#include "ui/gui/Utf16Text.h"

#include <cstdint>

namespace vireo {

namespace {

// The state for a row; rows without one change nothing.
ImmediateGuiState* guiRowsState() {
    // Looked up afresh by each row and not cached in this file, so a row follows the GUI as it
    // comes and goes. Callers test the result for null before using it and should not keep it
    // beyond the call.
    return getImmediateGuiState();
}

// Lets a script pass no style. The fallback is static so that the returned reference outlives the
// call, and const because every row without a style shares the same object.
const ControlStyle& guiRowsStyle(const ControlStyle* style) {
    static const ControlStyle kEmptyStyle;
    return style != nullptr ? *style : kEmptyStyle;
}

// The managed object is viewed as a ScriptControlContent with no conversion or type test, so that
// record must match the managed class field for field. Treat the result as good for the current
// row only: each caller converts a single content and uses it at once, and a second conversion in
// the same row could overwrite the first.
ControlContent& guiRowsContent(ManagedObject* content) {
    return getTemporaryControlContent(reinterpret_cast<const ScriptControlContent*>(content));
}

// ---- colours, flags and depth ----

void guiRowsReadColour(ColorRGBA* out) {
    // Without a GUI the colour reads as opaque white rather than zeros. As a multiplier white
    // changes nothing (0.5 x 1 = 0.5), while zeros would give black with no opacity.
    const ImmediateGuiState* state = guiRowsState();
    *out = state != nullptr ? state->tint : ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
}
// Stored as given, with no clamping here, so components outside 0 to 1 are kept.
void guiRowsWriteColour(const ColorRGBA* value) {
    if (ImmediateGuiState* state = guiRowsState()) {
        state->tint = *value;
    }
}
// Held apart from the general tint and the background tint, so a script that saves and restores
// colours has to treat all three separately.
void guiRowsReadContentColour(ColorRGBA* out) {
    const ImmediateGuiState* state = guiRowsState();
    *out = state != nullptr ? state->contentTint : ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
}
void guiRowsWriteContentColour(const ColorRGBA* value) {
    if (ImmediateGuiState* state = guiRowsState()) {
        state->contentTint = *value;
    }
}
void guiRowsReadBackgroundColour(ColorRGBA* out) {
    const ImmediateGuiState* state = guiRowsState();
    *out = state != nullptr ? state->backgroundTint : ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f};
}
void guiRowsWriteBackgroundColour(const ColorRGBA* value) {
    if (ImmediateGuiState* state = guiRowsState()) {
        state->backgroundTint = *value;
    }
}
uint8_t guiRowsChanged() {
    const ImmediateGuiState* state = guiRowsState();
    return bindingBoolResult(state != nullptr && state->changed != 0);
}
void guiRowsSetChanged(uint32_t value) {
    if (ImmediateGuiState* state = guiRowsState()) {
        // Script booleans arrive as a 32-bit word and are stored as exactly 0 or 1.
        state->changed = bindingBoolArgument(value) ? 1 : 0;
    }
}
uint8_t guiRowsEnabled() {
    const ImmediateGuiState* state = guiRowsState();
    // A missing GUI counts as enabled, the opposite of the changed flag, which reads false in that
    // case.
    return bindingBoolResult(state == nullptr || state->enabled != 0);
}
void guiRowsSetEnabled(uint32_t value) {
    if (ImmediateGuiState* state = guiRowsState()) {
        state->enabled = bindingBoolArgument(value) ? 1 : 0;
    }
}
ManagedString* guiRowsTooltip() {
    const ImmediateGuiState* state = guiRowsState();
    // Either step can come up empty, with no GUI or with no current tooltip, and both give the
    // script a null string rather than an empty one.
    const Utf16Text* text = state != nullptr ? currentTooltip(*state) : nullptr;
    return text != nullptr ? text->toManagedString() : nullptr;
}
// Reads the pointer's tooltip directly, where guiRowsTooltip leaves the choice to currentTooltip.
ManagedString* guiRowsPointerTooltip() {
    const ImmediateGuiState* state = guiRowsState();
    return state != nullptr && state->pointerTooltip != nullptr ? state->pointerTooltip->toManagedString()
                                                                : nullptr;
}
void guiRowsSetTooltip(ManagedString* text) {
    ImmediateGuiState* state = guiRowsState();
    if (state == nullptr) {
        return;
    }
    String utf8;
    managedStringToString(utf8, text);
    // The text goes from the managed string to UTF-8 and then to UTF-16, the form the tooltip
    // setters take.
    Utf16Text temporary = Utf16Text::fromUtf8(utf8.c_str());
    // Both the pointer's and the focus tooltip receive the text, so setting only one would leave
    // the other with its former text.
    setPointerTooltip(*state, temporary);
    setFocusTooltip(*state, temporary);
    // Released by hand, and only after both setters have used it. An early return added between
    // creation and this line would skip the release.
    temporary.release();
}
int32_t guiRowsDepth() {
    const ImmediateGuiState* state = guiRowsState();
    return state != nullptr ? state->depth : 0;
}
void guiRowsSetDepth(int32_t depth) {
    if (ImmediateGuiState* state = guiRowsState()) {
        state->depth = depth;
    }
}

// ---- controls ----

void guiRowsLabel(const Rect* rect, ManagedObject* content, const ControlStyle* style) {
    if (ImmediateGuiState* state = guiRowsState()) {
        drawLabel(*state, *rect, guiRowsContent(content), guiRowsStyle(style));
    }
}
// Called for its effect alone: the getter runs and its material is dropped. Neither this row nor
// the two material getters below needs a GUI state.
void guiRowsEnsureGuiTexture() {
    getGuiTextureMaterial();
}
ManagedObject* guiRowsTextMaterial() {
    return bindingWrapperResult(getGuiTextMaterial());
}
ManagedObject* guiRowsScriptMaterial() {
    return bindingWrapperResult(getScriptGuiMaterial());
}
uint8_t guiRowsButton(const Rect* rect, ManagedObject* content, const ControlStyle* style) {
    ImmediateGuiState* state = guiRowsState();
    // The order of the test matters: without a GUI the content is not converted and the button
    // does not run, and the script sees an unpressed button.
    return bindingBoolResult(state != nullptr &&
                             runButton(*state, *rect, guiRowsContent(content), guiRowsStyle(style)));
}
// Without a GUI the toggle answers the value it was given, not false. A script that writes the
// result back to its own setting thus keeps it: true goes in and true comes out, where a plain
// false would switch the setting off.
uint8_t guiRowsToggle(const Rect* rect, int32_t id, uint32_t value, ManagedObject* content,
                      const ControlStyle* style) {
    ImmediateGuiState* state = guiRowsState();
    const bool current = bindingBoolArgument(value);
    if (state == nullptr) {
        return bindingBoolResult(current);
    }
    return bindingBoolResult(
        toggleLogic(*state, *rect, current, guiRowsContent(content), guiRowsStyle(style), id));
}

// ---- windows ----

FloatingWindowList* guiRowsWindows() {
    ImmediateGuiState* state = guiRowsState();
    // Folds two cases into one null: no GUI at all, and a GUI that has no window list. Rows that
    // also need the state itself, such as guiRowsBeginWindows, test both on their own.
    return state != nullptr ? state->windows : nullptr;
}
void guiRowsDragWindow(const Rect* rect) {
    if (ImmediateGuiState* state = guiRowsState()) {
        windowDragHandle(*state, *rect);
    }
}
void guiRowsRaiseWindow(int32_t id) {
    if (FloatingWindowList* windows = guiRowsWindows()) {
        windows->raiseWindow(id);
    }
}
void guiRowsLowerWindow(int32_t id) {
    if (FloatingWindowList* windows = guiRowsWindows()) {
        windows->lowerWindow(id);
    }
}
void guiRowsFocusWindow(int32_t id) {
    if (FloatingWindowList* windows = guiRowsWindows()) {
        windows->activateWindow(id);
    }
}
// Uses the ordinary focus path with -1 standing for no window, so -1 must not be used as the id of
// a real window.
void guiRowsUnfocusWindow() {
    guiRowsFocusWindow(-1);
}
// First half of a pair: the windows get the event here, while layout and repaint wait for
// guiRowsEndWindows. Without a window list there is nothing to dispatch to and the row does
// nothing.
void guiRowsBeginWindows() {
    ImmediateGuiState* state = guiRowsState();
    if (state != nullptr && state->windows != nullptr) {
        state->windows->dispatchEvent(*state, false, true);
    }
}
void guiRowsEndWindows() {
    ImmediateGuiState* state = guiRowsState();
    // The list is looked up again instead of being carried over from guiRowsBeginWindows, because
    // it may have changed between the two calls.
    if (state != nullptr && state->windows != nullptr) {
        state->windows->layoutAndRepaint(*state, true);
    }
}

// Common path of the modal and the plain window. It takes strong handles on the script's objects,
// offers them in a declaration, and then checks whether a window holds that id. If one does, the
// handles belong to the window; if not, they are still this function's to free. The rectangle that
// declareWindow returns goes back to the script.
void guiRowsDeclareWindow(Rect* out, int32_t id, const Rect* rect, ManagedObject* function,
                          ManagedObject* content, ManagedObject* style, ManagedObject* skin, uint8_t option,
                          bool modal) {
    ImmediateGuiState* state = guiRowsState();
    // Leaves before any handle is made, so there is nothing to free, and the script gets its own
    // rectangle back unchanged.
    if (state == nullptr) {
        *out = *rect;
        return;
    }
    // Taken by reference and passed on by address, so no other content may be converted before
    // declareWindow has returned.
    const ControlContent& title = guiRowsContent(content);
    // The fields are filled by position and must follow the order in WindowDeclaration. An absent
    // object is given handle 0, which the clean-up below relies on. The style goes in twice: as a
    // bare pointer to its native record, and as a handle that keeps the managed style from being
    // collected while that pointer is in use.
    WindowDeclaration declaration{id,
                                  *rect,
                                  function != nullptr ? newStrongGcHandle(function) : 0u,
                                  &title,
                                  getWrappedRecord<ControlStyle>(style),
                                  style != nullptr ? newStrongGcHandle(style) : 0u,
                                  skin != nullptr ? newStrongGcHandle(skin) : 0u,
                                  option,
                                  modal};
    *out = FloatingWindowList::declareWindow(*state, declaration);
    // A refused declaration made no window to own the handles.
    FloatingWindowList* windows = state->windows;
    // Looked up after the declaration, and in two places, because the modal window is held in its
    // own pointer. If 7 is declared as modal and find(7) gives nothing, modal->id == 7 still shows
    // that the window was made and its handles must be left alone.
    const bool stored = windows != nullptr && (windows->find(id) != nullptr ||
                                               (windows->modal != nullptr && windows->modal->id == id));
    if (!stored) {
        for (uint32_t handle :
             {declaration.functionHandle, declaration.styleHandle, declaration.skinHandle}) {
            // Zero marks an object the script did not pass, for which no handle was made.
            if (handle != 0) {
                // A strong handle that nobody frees would keep its script object alive for good.
                freeGcHandle(handle);
            }
        }
    }
}
// The script has no say in the option here: it is fixed to kWindowOptionModal, together with the
// modal flag.
void guiRowsModalWindow(Rect* out, int32_t id, const Rect* rect, ManagedObject* function,
                        ManagedObject* content, ManagedObject* style, ManagedObject* skin) {
    guiRowsDeclareWindow(out, id, rect, function, content, style, skin, kWindowOptionModal, true);
}
// The option is a script boolean on this path and is passed on as 1 or 0. Whichever it is, the
// modal flag stays false, so a modal window has to come through guiRowsModalWindow.
void guiRowsWindow(Rect* out, int32_t id, const Rect* rect, ManagedObject* function, ManagedObject* content,
                   ManagedObject* style, ManagedObject* skin, uint32_t option) {
    guiRowsDeclareWindow(out, id, rect, function, content, style, skin, bindingBoolArgument(option) ? 1 : 0,
                         false);
}
// An all-zero rectangle is the answer without a window list. How an unknown id is answered is up
// to getWindowRect.
void guiRowsReadWindowRect(Rect* out, int32_t id) {
    const FloatingWindowList* windows = guiRowsWindows();
    *out = windows != nullptr ? windows->getWindowRect(id) : Rect{0.0f, 0.0f, 0.0f, 0.0f};
}
void guiRowsWriteWindowRect(int32_t id, const Rect* rect) {
    if (FloatingWindowList* windows = guiRowsWindows()) {
        windows->setWindowRect(id, *rect);
    }
}
void guiRowsReadWindowsBounds(Rect* out) {
    const FloatingWindowList* windows = guiRowsWindows();
    *out = windows != nullptr ? windows->boundsOfAllWindows() : Rect{0.0f, 0.0f, 0.0f, 0.0f};
}
// Judged by the list's current pointer, so the answer is false whenever that is null or there is
// no list.
uint8_t guiRowsInsideWindow() {
    const FloatingWindowList* windows = guiRowsWindows();
    return bindingBoolResult(windows != nullptr && windows->current != nullptr);
}
uint8_t guiRowsModalShown() {
    const ImmediateGuiState* state = guiRowsState();
    return bindingBoolResult(state != nullptr && isModalWindowShown(*state));
}

// ---- names, ids and focus ----

void guiRowsNameNextControl(ManagedString* name) {
    if (ImmediateGuiState* state = guiRowsState()) {
        String utf8;
        managedStringToString(utf8, name);
        // The characters belong to utf8 and last only until the end of this block.
        nameNextControl(*state, utf8.c_str());
    }
}
ManagedString* guiRowsFocusedControlName() {
    const ImmediateGuiState* state = guiRowsState();
    // Without a GUI the name is an empty string, so this row hands over a string of length 0,
    // unlike the tooltip getters, which return null.
    const String name = state != nullptr ? focusedControlName(*state) : String();
    // The length is counted in UTF-8 bytes, not characters: a name made of the single letter é
    // passes 2.
    return newManagedStringUtf8(name.c_str(), static_cast<uint32_t>(name.size()));
}
void guiRowsFocusNamedControl(ManagedString* name) {
    if (ImmediateGuiState* state = guiRowsState()) {
        String utf8;
        managedStringToString(utf8, name);
        focusNamedControl(*state, utf8);
    }
}
// Answers 0 without a GUI, so a script that runs then gets the same id for every control.
int32_t guiRowsControlId(int32_t hint, int32_t focusMode) {
    ImmediateGuiState* state = guiRowsState();
    return state != nullptr ? requestControlId(*state, hint, focusMode) : 0;
}
int32_t guiRowsControlIdForRect(int32_t hint, int32_t focusMode, const Rect* rect) {
    ImmediateGuiState* state = guiRowsState();
    return state != nullptr ? requestControlIdForRect(*state, hint, focusMode, *rect) : 0;
}
int32_t guiRowsNextControlId() {
    ImmediateGuiState* state = guiRowsState();
    // The post-increment hands out the present value and moves the counter on: at 12 the script
    // gets 12 and the counter becomes 13. Reading it therefore uses up an id, and a call made only
    // to look would shift the ids handed out after it.
    return state != nullptr && state->activeControls != nullptr ? state->activeControls->nextControlId++ : 0;
}
// The active control lives in a separate object that may be absent even when there is a GUI, hence
// the second test. The focused control below is a field of the state and needs only the first.
int32_t guiRowsActiveControl() {
    const ImmediateGuiState* state = guiRowsState();
    return state != nullptr && state->activeControls != nullptr ? state->activeControls->activeControl : 0;
}
// The id is stored without checking that a control with that id exists. A write with no
// activeControls object is dropped, not remembered.
void guiRowsSetActiveControl(int32_t id) {
    ImmediateGuiState* state = guiRowsState();
    if (state != nullptr && state->activeControls != nullptr) {
        state->activeControls->activeControl = id;
    }
}
int32_t guiRowsFocusedControl() {
    const ImmediateGuiState* state = guiRowsState();
    return state != nullptr ? state->focusedControl : 0;
}
void guiRowsSetFocusedControl(int32_t id) {
    if (ImmediateGuiState* state = guiRowsState()) {
        state->focusedControl = id;
    }
}
// Goes to the event dispatcher rather than the GUI state, so it depends on a different object
// being there.
void guiRowsSetScriptFlag(uint32_t value) {
    if (GuiEventDispatcher* dispatcher = getGuiEventDispatcher()) {
        dispatcher->setScriptFlag(bindingBoolArgument(value) ? 1 : 0);
    }
}
// The argument is ignored and the answer is the same as guiRowsBuiltinSkin(0). The unnamed
// parameter has to stay, since the script side passes one.
ManagedObject* guiRowsDefaultSkin(int32_t) {
    return bindingWrapperResult(getBuiltinGuiSkinObject(0));
}
// The index is passed on untested; its range is for getBuiltinGuiSkinObject to judge.
ManagedObject* guiRowsBuiltinSkin(int32_t index) {
    return bindingWrapperResult(getBuiltinGuiSkinObject(index));
}
int32_t guiRowsNestingDepth() {
    const ImmediateGuiState* state = guiRowsState();
    return state != nullptr ? state->ownerNestingDepth : 0;
}
uint8_t guiRowsPointerOverGui() {
    const ImmediateGuiState* state = guiRowsState();
    return bindingBoolResult(state != nullptr && state->pointerOverGui != 0);
}
void guiRowsSetPointerOverGui(uint32_t value) {
    if (ImmediateGuiState* state = guiRowsState()) {
        state->pointerOverGui = bindingBoolArgument(value) ? 1 : 0;
    }
}
// Asks the input manager and not the GUI state, so this row and its setter work without a GUI.
uint8_t guiRowsTextEntryRequested() {
    const InputManager* input = getInputManager();
    return bindingBoolResult(input != nullptr && input->isTextEntryFocused());
}
// A request made while there is no input manager is lost, so a script has to repeat it later.
void guiRowsSetTextEntryRequested(uint32_t value) {
    if (InputManager* input = getInputManager()) {
        input->textEntryFocused = bindingBoolArgument(value);
    }
}

// ---- clip regions and the matrix ----

void guiRowsPushClip(const Rect* rect, const Vector2* scroll, const Vector2* renderOffset, uint32_t reset) {
    if (ImmediateGuiState* state = guiRowsState()) {
        // Push, pop, reapply and a matrix change each hand the current event to the clip stack, so
        // one must be set when these rows run; the reading rows do without it. Each push needs its
        // own pop, or controls drawn later stay inside this region.
        state->clips.push(*state->currentEvent, *rect, *scroll, *renderOffset, bindingBoolArgument(reset));
    }
}
void guiRowsPopClip() {
    if (ImmediateGuiState* state = guiRowsState()) {
        state->clips.pop(*state->currentEvent);
    }
}
void guiRowsReadTopClipRect(Rect* out) {
    const ImmediateGuiState* state = guiRowsState();
    *out = state != nullptr ? state->clips.innermostRect() : Rect{0.0f, 0.0f, 0.0f, 0.0f};
}
// The script name speaks of clipping being enabled, but the answer is the pointerInside flag of
// the clip stack, not whether a region has been pushed.
uint8_t guiRowsClipEnabled() {
    const ImmediateGuiState* state = guiRowsState();
    return bindingBoolResult(state != nullptr && state->clips.pointerInside != 0);
}
// Converts in place: the same variable is input and output. Without a GUI it is overwritten with
// (0, 0), not left as it was, so a script that still needs the original point must keep a copy.
void guiRowsUnclipPoint(Vector2* point) {
    const ImmediateGuiState* state = guiRowsState();
    *point = state != nullptr ? state->clips.toScreenPoint(*point) : Vector2{0.0f, 0.0f};
}
// The opposite direction to guiRowsUnclipPoint, from screen to local coordinates, with the same
// overwriting.
void guiRowsClipPoint(Vector2* point) {
    const ImmediateGuiState* state = guiRowsState();
    *point = state != nullptr ? state->clips.toLocalPoint(*point) : Vector2{0.0f, 0.0f};
}
// The rectangle counterpart of guiRowsUnclipPoint; without a GUI both position and size become
// zero.
void guiRowsUnclipRect(Rect* rect) {
    const ImmediateGuiState* state = guiRowsState();
    *rect = state != nullptr ? state->clips.toScreenRect(*rect) : Rect{0.0f, 0.0f, 0.0f, 0.0f};
}
void guiRowsClipRect(Rect* rect) {
    const ImmediateGuiState* state = guiRowsState();
    *rect = state != nullptr ? state->clips.toLocalRect(*rect) : Rect{0.0f, 0.0f, 0.0f, 0.0f};
}
// Applies the top region again without pushing or popping, so the depth of the stack stays the
// same.
void guiRowsReapplyClip() {
    if (ImmediateGuiState* state = guiRowsState()) {
        state->clips.applyTop(*state->currentEvent);
    }
}
void guiRowsReadMatrix(Matrix4x4* out) {
    const ImmediateGuiState* state = guiRowsState();
    if (state != nullptr) {
        *out = state->clips.guiMatrix;
    } else {
        // The identity and not zeros, because a zero matrix would collapse each point a script
        // transforms with it.
        out->setIdentity();
    }
}
void guiRowsWriteMatrix(const Matrix4x4* matrix) {
    if (ImmediateGuiState* state = guiRowsState()) {
        // Goes through setGuiMatrix with the current event instead of assigning guiMatrix, which
        // guiRowsReadMatrix reads directly. A plain assignment would bypass whatever the clip
        // stack does when its matrix changes.
        state->clips.setGuiMatrix(*state->currentEvent, *matrix);
    }
}
void guiRowsReadVisibleRect(Rect* out) {
    const ImmediateGuiState* state = guiRowsState();
    *out = state != nullptr ? state->clips.visibleArea : Rect{0.0f, 0.0f, 0.0f, 0.0f};
}
void guiRowsReadAbsolutePointer(Vector2* out) {
    const ImmediateGuiState* state = guiRowsState();
    *out = state != nullptr ? state->clips.absolutePointer : Vector2{0.0f, 0.0f};
}

// The single list of rows, expanded once for the names and once for the functions, so that both
// tables keep the same order. X("PopClip", guiRowsPopClip) puts "VireoEngine.Gui::PopClip" in one
// and the function's address at the same index in the other. To add a row, add one line here;
// every line but the last must end in a backslash.
#define VIREO_GUI_ROWS(X)                                                                                    \
    X("ReadColor", guiRowsReadColour)                                                                        \
    X("WriteColor", guiRowsWriteColour)                                                                      \
    X("ReadContentColor", guiRowsReadContentColour)                                                          \
    X("WriteContentColor", guiRowsWriteContentColour)                                                        \
    X("ReadBackgroundColor", guiRowsReadBackgroundColour)                                                    \
    X("WriteBackgroundColor", guiRowsWriteBackgroundColour)                                                  \
    X("get_changed", guiRowsChanged)                                                                         \
    X("set_changed", guiRowsSetChanged)                                                                      \
    X("get_enabled", guiRowsEnabled)                                                                         \
    X("set_enabled", guiRowsSetEnabled)                                                                      \
    X("get_tooltip", guiRowsTooltip)                                                                         \
    X("get_pointerTooltip", guiRowsPointerTooltip)                                                           \
    X("get_depth", guiRowsDepth)                                                                             \
    X("set_depth", guiRowsSetDepth)                                                                          \
    X("DoLabel", guiRowsLabel)                                                                               \
    X("EnsureGuiTexture", guiRowsEnsureGuiTexture)                                                           \
    X("get_textMaterial", guiRowsTextMaterial)                                                               \
    X("get_scriptMaterial", guiRowsScriptMaterial)                                                           \
    X("DoButton", guiRowsButton)                                                                             \
    X("DoToggle", guiRowsToggle)                                                                             \
    X("DoDragWindow", guiRowsDragWindow)                                                                     \
    X("BringWindowToFront", guiRowsRaiseWindow)                                                              \
    X("BringWindowToBack", guiRowsLowerWindow)                                                               \
    X("FocusWindow", guiRowsFocusWindow)                                                                     \
    X("UnfocusWindow", guiRowsUnfocusWindow)                                                                 \
    X("BeginWindows", guiRowsBeginWindows)                                                                   \
    X("EndWindows", guiRowsEndWindows)                                                                       \
    X("DoModalWindow", guiRowsModalWindow)                                                                   \
    X("DoWindow", guiRowsWindow)                                                                             \
    X("set_tooltip", guiRowsSetTooltip)                                                                      \
    X("SetNextControlName", guiRowsNameNextControl)                                                          \
    X("GetNameOfFocusedControl", guiRowsFocusedControlName)                                                  \
    X("FocusControl", guiRowsFocusNamedControl)                                                              \
    X("ReadWindowRect", guiRowsReadWindowRect)                                                               \
    X("WriteWindowRect", guiRowsWriteWindowRect)                                                             \
    X("ReadWindowsBounds", guiRowsReadWindowsBounds)                                                         \
    X("GetControlId", guiRowsControlId)                                                                      \
    X("GetControlIdForRect", guiRowsControlIdForRect)                                                        \
    X("NextControlId", guiRowsNextControlId)                                                                 \
    X("get_activeControl", guiRowsActiveControl)                                                             \
    X("set_activeControl", guiRowsSetActiveControl)                                                          \
    X("get_keyboardControl", guiRowsFocusedControl)                                                          \
    X("set_keyboardControl", guiRowsSetFocusedControl)                                                       \
    X("SetScriptFlag", guiRowsSetScriptFlag)                                                                 \
    X("GetDefaultSkin", guiRowsDefaultSkin)                                                                  \
    X("GetBuiltinSkin", guiRowsBuiltinSkin)                                                                  \
    X("get_nestingDepth", guiRowsNestingDepth)                                                               \
    X("get_pointerOverGui", guiRowsPointerOverGui)                                                           \
    X("set_pointerOverGui", guiRowsSetPointerOverGui)                                                        \
    X("get_insideWindow", guiRowsInsideWindow)                                                               \
    X("get_modalWindowShown", guiRowsModalShown)                                                             \
    X("get_textEntryRequested", guiRowsTextEntryRequested)                                                   \
    X("set_textEntryRequested", guiRowsSetTextEntryRequested)                                                \
    X("PushClip", guiRowsPushClip)                                                                           \
    X("PopClip", guiRowsPopClip)                                                                             \
    X("ReadTopClipRect", guiRowsReadTopClipRect)                                                             \
    X("get_clipEnabled", guiRowsClipEnabled)                                                                 \
    X("UnclipPoint", guiRowsUnclipPoint)                                                                     \
    X("ReadVisibleClipRect", guiRowsReadVisibleRect)                                                         \
    X("UnclipRect", guiRowsUnclipRect)                                                                       \
    X("ClipPoint", guiRowsClipPoint)                                                                         \
    X("ClipRect", guiRowsClipRect)                                                                           \
    X("ReapplyClip", guiRowsReapplyClip)                                                                     \
    X("ReadMatrix", guiRowsReadMatrix)                                                                       \
    X("WriteMatrix", guiRowsWriteMatrix)                                                                     \
    X("ReadAbsoluteMouse", guiRowsReadAbsolutePointer)

// Adjacent string literals are joined by the compiler, so the name given in the list must be a
// literal. The trailing comma belongs to the macro, since the list has no separators.
#define VIREO_GUI_ROW_NAME(name, function) "VireoEngine.Gui::" name,
// The cast drops the signature, so nothing checks a function against its script declaration;
// parameter types and order have to be kept in step by hand.
#define VIREO_GUI_ROW_FUNCTION(name, function) reinterpret_cast<const void*>(&function),

// The last expanded row leaves a comma, after which nullptr closes the table; the function table
// ends the same way.
const char* const kImmediateGuiBindingNames[] = {VIREO_GUI_ROWS(VIREO_GUI_ROW_NAME) nullptr};
const void* const kImmediateGuiBindingFunctions[] = {VIREO_GUI_ROWS(VIREO_GUI_ROW_FUNCTION) nullptr};
// Both arrays hold pointers of the same size, so equal byte sizes mean equal row counts. The
// matching order is not tested here; it follows from both being expanded from one list.
static_assert(sizeof(kImmediateGuiBindingNames) == sizeof(kImmediateGuiBindingFunctions));

} // namespace

// The two tables are parallel, a name and its function sharing an index, so they must be passed
// together and in this order.
void registerImmediateGuiBindings() {
    registerBindingTable(kImmediateGuiBindingNames, kImmediateGuiBindingFunctions);
}

} // namespace vireo
