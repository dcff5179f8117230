// Floating windows: declaration, order, focus, the passes the event pass calls, and dragging.

#include "ui/gui/FloatingWindows.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "ui/ControlStyle.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/GuiStyleDrawing.h"
#include "ui/gui/ImmediateGuiState.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The grab of the window being dragged: the pointer's offset from the window's corner and its size.
Vector2 g_windowGrabOffset{0.0f, 0.0f};
Vector2 g_windowGrabSize{0.0f, 0.0f};

// The bounds' start: an empty box that any rect replaces.
constexpr float kWindowBoundsEmptyMin = 1.0e30f;
constexpr float kWindowBoundsEmptyMax = -1.0e30f;

void windowsReleaseHandle(uint32_t& handle) {
    if (handle != 0) {
        if (const auto release = getGuiRuntimeHooks().releaseHandle) {
            release(handle);
        }
        handle = 0;
    }
}

uint32_t windowsTakeHandle(uint32_t handle) {
    // The declaring binding made each handle for the window; the window owns it from here on.
    return handle;
}

void windowsDestroy(FloatingWindow* window) {
    VIREO_DELETE(window, kMemLabelFont);
}

bool windowsRectEquals(const Rect& a, const Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

// ---- one window ----

FloatingWindow::FloatingWindow() {
    matrix.setIdentity();
}

FloatingWindow::~FloatingWindow() {
    releaseScriptHandles();
    title.text.release();
    title.tooltip.release();
}

void FloatingWindow::releaseScriptHandles() {
    windowsReleaseHandle(functionHandle);
    windowsReleaseHandle(skinHandle);
    windowsReleaseHandle(styleHandle);
}

// ---- snapshots ----

GuiStateSnapshot saveGuiState(const ImmediateGuiState& state) {
    return GuiStateSnapshot{state.clips.guiMatrix, state.tint, state.contentTint, state.backgroundTint,
                            state.enabled};
}

void restoreGuiState(ImmediateGuiState& state, const GuiStateSnapshot& snapshot) {
    state.clips.setGuiMatrix(*state.currentEvent, snapshot.matrix);
    state.tint = snapshot.tint;
    state.contentTint = snapshot.contentTint;
    state.backgroundTint = snapshot.backgroundTint;
    state.enabled = snapshot.enabled;
}

// ---- the list ----

FloatingWindowList::~FloatingWindowList() {
    for (FloatingWindow* window : windows) {
        windowsDestroy(window);
    }
    if (modal != nullptr) {
        windowsDestroy(modal);
    }
}

FloatingWindow* FloatingWindowList::find(int32_t id) const {
    for (FloatingWindow* window : windows) {
        if (window->id == id) {
            return window;
        }
    }
    return nullptr;
}

Rect FloatingWindowList::declareWindow(ImmediateGuiState& state, const WindowDeclaration& declaration) {
    if (state.windows == nullptr) {
        state.windows = VIREO_NEW(FloatingWindowList, kMemLabelFont);
    }
    FloatingWindowList& list = *state.windows;
    FloatingWindow* window = list.find(declaration.id);
    if (window == nullptr && list.modal != nullptr && list.modal->id == declaration.id) {
        window = list.modal;
    }
    if (window == nullptr) {
        if (declaration.modal && list.modal != nullptr) {
            VIREO_REPORT_ERROR("GUI windows: a second modal window is declared while one is shown");
            return declaration.rect;
        }
        window = VIREO_NEW(FloatingWindow, kMemLabelFont);
        window->id = declaration.id;
        if (declaration.modal) {
            list.modal = window;
        } else {
            list.windows.push_back(window);
            list.dirty = 1;
        }
    } else if (declaration.modal && list.modal != window) {
        if (list.modal == nullptr) {
            list.modal = window;
            list.windows.erase(std::find(list.windows.begin(), list.windows.end(), window));
            list.dirty = 1;
        } else {
            VIREO_REPORT_ERROR("GUI windows: a window is declared modal while another modal window is shown");
        }
    }
    if (window->moved != 0) {
        window->moved = 0;
    } else {
        window->rect = declaration.rect;
    }
    const ControlContent empty;
    const ControlContent& title = declaration.title != nullptr ? *declaration.title : empty;
    window->title.text.assign(title.text.units, title.text.length);
    window->title.tooltip.assign(title.tooltip.units, title.tooltip.length);
    window->title.image = title.image;
    window->releaseScriptHandles();
    window->functionHandle = windowsTakeHandle(declaration.functionHandle);
    window->skinHandle = windowsTakeHandle(declaration.skinHandle);
    window->styleHandle = windowsTakeHandle(declaration.styleHandle);
    window->style = declaration.style;
    window->declared = 1;
    window->enabled = static_cast<uint8_t>(state.enabled != 0 ? 1 : 0);
    window->tint = state.tint;
    window->backgroundTint = state.backgroundTint;
    window->contentTint = state.contentTint;
    window->matrix = state.clips.guiMatrix;
    window->option = declaration.option;
    return window->rect;
}

void FloatingWindowList::sortByDepth() {
    std::stable_sort(windows.begin(), windows.end(),
                     [](const FloatingWindow* a, const FloatingWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i) {
        windows[i]->depth = static_cast<int32_t>(i);
    }
    dirty = 0;
}

FloatingWindow* FloatingWindowList::windowUnderPointer(ImmediateGuiState& state) {
    InputEvent probe = *state.currentEvent;
    if (modal != nullptr && guiRectContains(modal->rect, probe.position)) {
        return modal;
    }
    for (FloatingWindow* window : windows) {
        state.clips.setGuiMatrix(probe, window->matrix);
        if (guiRectContains(window->rect, probe.position)) {
            return window;
        }
    }
    return nullptr;
}

void FloatingWindowList::dispatchEvent(ImmediateGuiState& state, bool beginClips, bool ignoreModal) {
    FloatingWindow* modalWindow = ignoreModal ? nullptr : modal;
    InputEvent& event = *state.currentEvent;
    const GuiStateSnapshot snapshot = saveGuiState(state);
    if (beginClips) {
        state.clips.beginEvent(event);
    }
    if (dirty != 0) {
        sortByDepth();
    }
    const int32_t active = state.activeControls != nullptr ? state.activeControls->activeControl : 0;
    FloatingWindow* target = nullptr;
    switch (event.kind) {
    case kInputEventMouseDown:
        focusedId = -1;
        target = modalWindow != nullptr ? modalWindow : windowUnderPointer(state);
        if (target != nullptr) {
            target->depth = -1;
            focusedId = target->id;
            sortByDepth();
        }
        break;
    case kInputEventMouseUp:
    case kInputEventMouseMove:
    case kInputEventMouseDrag:
        target = modalWindow != nullptr ? modalWindow
                 : active != 0          ? find(focusedId)
                                        : windowUnderPointer(state);
        break;
    case kInputEventScrollWheel:
    case kInputEventPointerA:
    case kInputEventPointerB:
    case kGuiEventScriptPointer:
        target = modalWindow != nullptr ? modalWindow : windowUnderPointer(state);
        break;
    case kGuiEventRepaint:
        if (state.activeControls != nullptr) {
            state.activeControls->hoverAllowed =
                modalWindow != nullptr || windowUnderPointer(state) != nullptr ? 0 : 1;
        }
        // The next owner call begins its clip stack and GUI matrix anew.
        return;
    case kGuiEventLayout:
        for (FloatingWindow* window : windows) {
            window->declared = 0;
        }
        if (!ignoreModal && modal != nullptr) {
            modal->declared = 0;
        }
        break;
    default:
        target = modalWindow != nullptr ? modalWindow : find(focusedId);
        break;
    }
    if (target != nullptr && target->functionHandle != 0) {
        callWindow(*target, state);
        if (modalWindow != nullptr) {
            // Nothing behind a modal window sees the event.
            const int32_t kind = event.kind;
            const bool held = state.activeControls != nullptr && state.activeControls->activeControl != 0;
            if (kind == kInputEventMouseDown || kind == kInputEventScrollWheel) {
                event.kind = kGuiEventIgnored;
            } else if ((kind == kInputEventMouseUp || kind == kInputEventMouseMove ||
                        kind == kInputEventMouseDrag) &&
                       !held) {
                event.kind = kGuiEventIgnored;
            }
        }
    }
    restoreGuiState(state, snapshot);
    if (beginClips) {
        state.clips.endEvent(event);
    }
}

void FloatingWindowList::layoutAndRepaint(ImmediateGuiState& state, bool ignoreModal) {
    FloatingWindow* modalWindow = ignoreModal ? nullptr : modal;
    InputEvent& event = *state.currentEvent;
    const GuiStateSnapshot snapshot = saveGuiState(state);
    ActiveControlState* active = state.activeControls;
    if (event.kind == kGuiEventRepaint) {
        FloatingWindow* hovered = modalWindow != nullptr ? modalWindow : windowUnderPointer(state);
        for (size_t i = windows.size(); i-- > 0;) {
            if (active != nullptr) {
                active->hoverAllowed = windows[i] == hovered && modalWindow == nullptr ? 1 : 0;
            }
            callWindow(*windows[i], state);
        }
        if (active != nullptr) {
            active->hoverAllowed = ignoreModal || modal == nullptr ? 1 : 0;
        }
    } else if (event.kind == kGuiEventLayout) {
        bool focusSurvived = false;
        for (size_t i = windows.size(); i-- > 0;) {
            FloatingWindow* window = windows[i];
            if (window->declared == 0) {
                windowsDestroy(window);
                windows.erase(i);
                dirty = 1;
            } else if (window->id == focusedId) {
                focusSurvived = true;
            }
        }
        if (!ignoreModal && modal != nullptr && modal->declared == 0) {
            windowsDestroy(modal);
            modal = nullptr;
        }
        if (!focusSurvived) {
            focusedId = -1;
        }
        if (dirty != 0) {
            sortByDepth();
        }
        if (!ignoreModal && modal != nullptr) {
            callWindow(*modal, state);
        }
        for (size_t i = 0; i < windows.size(); ++i) {
            callWindow(*windows[i], state);
        }
    }
    restoreGuiState(state, snapshot);
    if (event.kind != kGuiEventLayout && (ignoreModal || modal == nullptr)) {
        releaseScriptHandles();
    }
}

void FloatingWindowList::drawModal(ImmediateGuiState& state) {
    const int32_t kind = state.currentEvent->kind;
    if (kind == kGuiEventRepaint && modal != nullptr) {
        if (state.activeControls != nullptr) {
            state.activeControls->hoverAllowed = 1;
        }
        callWindow(*modal, state);
    }
    if (kind != kGuiEventLayout) {
        releaseScriptHandles();
    }
}

void FloatingWindowList::callWindow(FloatingWindow& window, ImmediateGuiState& state) {
    InputEvent& event = *state.currentEvent;
    state.tint = window.tint;
    state.backgroundTint = window.backgroundTint;
    state.contentTint = window.contentTint;
    state.enabled = window.enabled;
    state.clips.setGuiMatrix(event, window.matrix);
    current = &window;
    const bool inside = guiRectContains(window.rect, event.position);
    if (event.kind == kGuiEventRepaint && inside) {
        state.pointerOverGui = 1;
    }
    const int32_t savedFocusVisible = state.focusVisible;
    state.focusVisible = focusedId == window.id && savedFocusVisible != 0 ? 1 : 0;
    if (window.style != nullptr && event.kind == kGuiEventRepaint) {
        window.style->draw(state, window.rect, window.title, inside, false, focusedId == window.id, false);
    }
    state.clips.push(event, window.rect, Vector2{kWindowRegionOffset, kWindowRegionOffset},
                     Vector2{kWindowRegionOffset, kWindowRegionOffset}, false);
    ControlIdList* savedList = state.currentIdList;
    state.beginOwner(&window.idList);
    if (const auto run = getGuiRuntimeHooks().runWindow) {
        run(window.functionHandle, window.id, window.skinHandle, window.option, window.rect.width,
            window.rect.height, window.styleHandle);
    }
    state.endOwner();
    state.currentIdList = savedList;
    state.clips.pop(event);
    current = nullptr;
    state.focusVisible = savedFocusVisible;
}

void FloatingWindowList::activateWindow(int32_t id) {
    if (modal != nullptr && modal->id != id) {
        return;
    }
    focusedId = id;
}

void FloatingWindowList::raiseWindow(int32_t id) {
    if (modal != nullptr && modal->id == id) {
        return;
    }
    FloatingWindow* window = find(id);
    if (window == nullptr) {
        return;
    }
    int32_t lowest = 0;
    for (const FloatingWindow* w : windows) {
        lowest = std::min(lowest, w->depth);
    }
    window->depth = lowest - 1;
    dirty = 1;
}

void FloatingWindowList::lowerWindow(int32_t id) {
    if (modal != nullptr && modal->id == id) {
        return;
    }
    FloatingWindow* window = find(id);
    if (window == nullptr) {
        return;
    }
    int32_t highest = 0;
    for (const FloatingWindow* w : windows) {
        highest = std::max(highest, w->depth);
    }
    window->depth = highest + 1;
    dirty = 1;
}

Rect FloatingWindowList::getWindowRect(int32_t id) const {
    const FloatingWindow* window = find(id);
    if (window == nullptr && modal != nullptr && modal->id == id) {
        window = modal;
    }
    return window != nullptr ? window->rect : Rect{0.0f, 0.0f, 0.0f, 0.0f};
}

void FloatingWindowList::setWindowRect(int32_t id, const Rect& rect) {
    FloatingWindow* window = find(id);
    if (window == nullptr && modal != nullptr && modal->id == id) {
        window = modal;
    }
    if (window != nullptr && !windowsRectEquals(window->rect, rect)) {
        window->rect = rect;
        window->moved = 1;
    }
}

Rect FloatingWindowList::boundsOfAllWindows() const {
    float minX = kWindowBoundsEmptyMin;
    float minY = kWindowBoundsEmptyMin;
    float maxX = kWindowBoundsEmptyMax;
    float maxY = kWindowBoundsEmptyMax;
    auto add = [&](const FloatingWindow* w) {
        minX = std::min(minX, w->rect.x);
        minY = std::min(minY, w->rect.y);
        maxX = std::max(maxX, w->rect.x + w->rect.width);
        maxY = std::max(maxY, w->rect.y + w->rect.height);
    };
    for (const FloatingWindow* w : windows) {
        add(w);
    }
    if (modal != nullptr) {
        add(modal);
    }
    if (maxX < minX || maxY < minY) {
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    }
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

void FloatingWindowList::releaseScriptHandles() {
    for (FloatingWindow* window : windows) {
        window->releaseScriptHandles();
    }
    if (modal != nullptr) {
        modal->releaseScriptHandles();
    }
}

// ---- dragging ----

void windowDragHandle(ImmediateGuiState& state, const Rect& dragRect) {
    FloatingWindowList* list = state.windows;
    if (list == nullptr || list->current == nullptr) {
        VIREO_REPORT_ERROR("GUI windows: a drag handle is used outside a window function");
        return;
    }
    FloatingWindow& window = *list->current;
    InputEvent& event = *state.currentEvent;
    const int32_t id = requestControlId(state, 0, kFocusModeInert);
    const int32_t kind = eventKindSeenByControl(state, event, id);
    ActiveControlState& active = *state.activeControls;
    if (kind == kInputEventMouseDown && guiRectContains(dragRect, event.position)) {
        active.activeControl = id;
        event.kind = kGuiEventUsed;
        Vector3 corner;
        window.matrix.perspectiveMultiplyPoint(Vector3{window.rect.x, window.rect.y, 0.0f}, corner);
        g_windowGrabOffset =
            Vector2{state.clips.absolutePointer.x - corner.x, state.clips.absolutePointer.y - corner.y};
        g_windowGrabSize = Vector2{window.rect.width, window.rect.height};
    } else if (kind == kInputEventMouseUp && active.activeControl == id) {
        active.activeControl = 0;
        event.kind = kGuiEventUsed;
    } else if (kind == kInputEventMouseDrag && active.activeControl == id) {
        Matrix4x4 inverse;
        if (!invertMatrix4x4(window.matrix, inverse)) {
            inverse.setIdentity();
        }
        Vector3 p;
        inverse.perspectiveMultiplyPoint(Vector3{state.clips.absolutePointer.x - g_windowGrabOffset.x,
                                                 state.clips.absolutePointer.y - g_windowGrabOffset.y, 0.0f},
                                         p);
        window.rect = Rect{p.x, p.y, g_windowGrabSize.x, g_windowGrabSize.y};
        window.moved = 1;
        event.kind = kGuiEventUsed;
    }
}

bool isModalWindowShown(const ImmediateGuiState& state) {
    return state.windows != nullptr && state.windows->modal != nullptr;
}

} // namespace vireo
