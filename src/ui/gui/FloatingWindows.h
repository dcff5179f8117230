#pragma once
// Floating windows of the immediate-mode GUI: movable, overlapping panels. A script declares a window
// during its GUI call (id, rect, title, window function, style); the event pass calls every declared
// window's function later, at depth 0 of the owner order, in the window's own clip region and with its
// own control id list. Windows keep a depth order (index 0 in front), one has the focus, one may be modal
// (kept apart from the others), and a window function may make part of its window a drag handle.

#include "core/containers/DynamicArray.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/ControlIds.h"

#include <cstdint>

namespace vireo {

struct ControlStyle;
struct ImmediateGuiState;

// The scroll and render offset of a window's clip region.
inline constexpr float kWindowRegionOffset = 0.0f;
// The option of a modal window.
inline constexpr uint8_t kWindowOptionModal = 1;

struct FloatingWindow {
    FloatingWindow();
    ~FloatingWindow();
    FloatingWindow(const FloatingWindow&) = delete;
    FloatingWindow& operator=(const FloatingWindow&) = delete;

    int32_t id = 0;
    ControlIdList idList;
    Rect rect{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t depth = -1;
    ControlContent title; // texts owned
    uint8_t declared = 0;
    uint8_t moved = 0;
    uint8_t option = 0;
    // Strong handles on the window function, the skin and the style objects (0 released).
    uint32_t functionHandle = 0;
    uint32_t skinHandle = 0;
    uint32_t styleHandle = 0;
    ColorRGBA tint{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBA backgroundTint{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBA contentTint{1.0f, 1.0f, 1.0f, 1.0f};
    Matrix4x4 matrix;
    uint8_t enabled = 1;
    // The native style of the style object (resolved by the declaring binding), used for the frame.
    const ControlStyle* style = nullptr;

    void releaseScriptHandles();
};

// What a declaration hands over: the script handles are taken anew (strong) by the window.
struct WindowDeclaration {
    int32_t id;
    Rect rect;
    uint32_t functionHandle;
    const ControlContent* title;
    const ControlStyle* style;
    uint32_t styleHandle;
    uint32_t skinHandle;
    uint8_t option;
    bool modal;
};

class FloatingWindowList {
public:
    FloatingWindowList() = default;
    ~FloatingWindowList();
    FloatingWindowList(const FloatingWindowList&) = delete;
    FloatingWindowList& operator=(const FloatingWindowList&) = delete;

    // The list is made on the first declaration. Returns the window's rect (the stored one after a drag).
    static Rect declareWindow(ImmediateGuiState& state, const WindowDeclaration& declaration);
    void dispatchEvent(ImmediateGuiState& state, bool beginClips, bool ignoreModal);
    void layoutAndRepaint(ImmediateGuiState& state, bool ignoreModal);
    void drawModal(ImmediateGuiState& state);
    void callWindow(FloatingWindow& window, ImmediateGuiState& state);

    void activateWindow(int32_t id);
    void raiseWindow(int32_t id);
    void lowerWindow(int32_t id);
    Rect getWindowRect(int32_t id) const;
    void setWindowRect(int32_t id, const Rect& rect);
    Rect boundsOfAllWindows() const;
    void releaseScriptHandles();
    void sortByDepth();
    // The modal window when the pointer is in it, else the front-most window whose rect holds the pointer
    // under its own GUI matrix; null when none. The GUI matrix is left as the last window's.
    FloatingWindow* windowUnderPointer(ImmediateGuiState& state);
    FloatingWindow* find(int32_t id) const;

    DynamicArray<FloatingWindow*> windows;
    int32_t focusedId = -1;
    uint8_t dirty = 0;
    FloatingWindow* current = nullptr;
    FloatingWindow* modal = nullptr;
};

// Makes part of the running window a drag handle; reported outside a window function.
void windowDragHandle(ImmediateGuiState& state, const Rect& dragRect);
// Whether a modal window is shown.
bool isModalWindowShown(const ImmediateGuiState& state);

// The GUI values a window pass saves and restores around itself.
struct GuiStateSnapshot {
    Matrix4x4 matrix;
    ColorRGBA tint;
    ColorRGBA contentTint;
    ColorRGBA backgroundTint;
    int32_t enabled;
};
GuiStateSnapshot saveGuiState(const ImmediateGuiState& state);
void restoreGuiState(ImmediateGuiState& state, const GuiStateSnapshot& snapshot);

} // namespace vireo
