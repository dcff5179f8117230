#pragma once
// The batch list of a UI canvas: one UiBatchEntry per drawable item in hierarchy order, and the slots
// through which UI geometry renderers keep their entries up to date. The canvas rebuilds the order when the
// hierarchy changed (order dirty) and rebuilds its batches when an entry changed (entries dirty).

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Rect.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// The UI's lists, slots, entries and batch property blocks.
inline constexpr MemoryLabel kMemLabelUiCanvas = kMemLabelScriptHandlers;

// One vertex of UI geometry, 60 bytes: every 4 consecutive vertices form one quad.
struct UiVertex {
    Vector3 position;
    Vector3 normal;
    uint8_t color[4]; // R, G, B, A
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent; // w last
};
static_assert(sizeof(UiVertex) == 60, "a UI vertex is 60 bytes");

// The mask kinds of an entry.
inline constexpr int32_t kUiMaskNone = 0;
inline constexpr int32_t kUiMaskOpening = 1;
inline constexpr int32_t kUiMaskClosing = 2;

// Local bounds as minimum x, y, z and maximum x, y, z; empty is +infinity, -infinity.
struct UiLocalBounds {
    Vector3 min;
    Vector3 max;
    void setEmpty();
    bool isEmpty() const { return !(min.x <= max.x); }
};

// One drawable item of a canvas.
struct UiBatchEntry {
    int32_t material = 0;
    int32_t texture = 0;
    // A renderer's main entry: its own index; a mask's closing entry: the main entry's index; else -1.
    int32_t linkIndex = 0;
    Matrix4x4 toCanvas;
    UiLocalBounds localBounds;
    Rect canvasRect{0.0f, 0.0f, 0.0f, 0.0f};
    ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    const UiVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t maskKind = kUiMaskNone;
    uint8_t nestedCanvas = 0;

    // The bracketed values of a fresh entry.
    static UiBatchEntry fresh();
};

class UiBatchList;

// A renderer's link to one entry of a list. Unlinked: null and three -1.
struct UiBatchSlot {
    UiBatchList* list = nullptr;
    int32_t entryIndex = -1;
    int32_t slotIndex = -1;
    // A depth-first number over the canvas tree (UiCanvas::renumberRenderers); scripts read it.
    int32_t drawIndex = -1;

    bool isLinked() const { return list != nullptr; }
    void reset();
};

class UiBatchList {
public:
    UiBatchList();
    ~UiBatchList() { releaseSlots(); }
    UiBatchList(const UiBatchList&) = delete;
    UiBatchList& operator=(const UiBatchList&) = delete;

    // Links the slot to list with a fresh entry appended; both dirty bytes set.
    static void attachSlot(UiBatchSlot& slot, UiBatchList& list);
    // Unlinks the slot (its place in the slot array becomes null); both dirty bytes of list set.
    static void detachSlot(UiBatchSlot& slot, UiBatchList& list);
    // Resets every slot still linked here; both counts become 0, storage is kept.
    void resetSlots();
    // resetSlots, then frees both arrays.
    void releaseSlots();
    void markAllDirty() {
        entriesDirty = 1;
        orderDirty = 1;
    }

    // Notes that entry index changed without a change of its batching (its rectangle, material, texture,
    // quad count, mask kind and link as they were): the next preparation writes only its batch again.
    void markEntryChanged(int32_t index) {
        // Every renderer of a colour frame comes here: the common case, the flags already sized, inline.
        if (index < 0 || static_cast<size_t>(index) >= entries.size()) {
            return;
        }
        if (changedEntries.size() != entries.size()) {
            sizeChangedEntries();
        }
        changedEntries[static_cast<size_t>(index)] = 1;
        entriesChanged = 1;
    }
    // Forgets the entries noted as changed.
    void clearChangedEntries();

    Matrix4x4 canvasSpace;
    DynamicArray<UiBatchSlot*> slots;
    DynamicArray<UiBatchEntry> entries;
    uint8_t entriesDirty = 1;
    uint8_t orderDirty = 1;
    // Set by markEntryChanged: changedEntries (one flag per entry) has a flag set.
    uint8_t entriesChanged = 0;
    DynamicArray<uint8_t> changedEntries;
    // The canvas alpha the batches were last built with (negative before the first build).
    float builtCanvasAlpha = -1.0f;

private:
    // One changed-entry flag per entry (new ones clear).
    void sizeChangedEntries();
};

} // namespace vireo
