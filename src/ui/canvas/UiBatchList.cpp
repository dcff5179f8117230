/*
 * Links renderers' slots to batch entries by index and keeps flags for the entries that changed.
 * Attaching appends a slot and a fresh entry; detaching leaves a null in the slot array and the
 * entry in place, so the indices held by other slots stay right until resetSlots empties both
 * arrays.
 */
#include "ui/canvas/UiBatchList.h"

#include <algorithm>
#include <limits>

namespace vireo {

void UiLocalBounds::setEmpty() {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    min = Vector3{kInfinity, kInfinity, kInfinity};
    max = Vector3{-kInfinity, -kInfinity, -kInfinity};
}

UiBatchEntry UiBatchEntry::fresh() {
    UiBatchEntry entry;
    entry.toCanvas.setIdentity();
    entry.localBounds.setEmpty();
    return entry;
}

void UiBatchSlot::reset() {
    list = nullptr;
    entryIndex = -1;
    slotIndex = -1;
    drawIndex = -1;
}

UiBatchList::UiBatchList()
    : slots(kMemLabelUiCanvas), entries(kMemLabelUiCanvas), changedEntries(kMemLabelUiCanvas) {
    canvasSpace.setIdentity();
}

void UiBatchList::attachSlot(UiBatchSlot& slot, UiBatchList& list) {
    slot.list = &list;
    slot.slotIndex = static_cast<int32_t>(list.slots.size());
    slot.entryIndex = static_cast<int32_t>(list.entries.size());
    list.entries.pushBack(UiBatchEntry::fresh());
    list.slots.pushBack(&slot);
    list.markAllDirty();
}

void UiBatchList::detachSlot(UiBatchSlot& slot, UiBatchList& list) {
    if (slot.isLinked()) {
        UiBatchList& linked = *slot.list;
        const auto index = static_cast<size_t>(slot.slotIndex);
        // The place is cleared only while it still holds this slot, so an index gone stale cannot
        // unlink another renderer.
        if (index < linked.slots.size() && linked.slots[index] == &slot) {
            linked.slots[index] = nullptr;
        }
        slot.reset();
    }
    list.markAllDirty();
}

void UiBatchList::sizeChangedEntries() {
    changedEntries.resize(entries.size(), 0);
}

void UiBatchList::clearChangedEntries() {
    // entriesChanged is 0 while no flag is set, which spares the fill when nothing was noted.
    if (entriesChanged != 0) {
        std::fill(changedEntries.begin(), changedEntries.end(), static_cast<uint8_t>(0));
    }
    entriesChanged = 0;
}

void UiBatchList::resetSlots() {
    for (UiBatchSlot* slot : slots) {
        // A slot linked to another list by now keeps its link.
        if (slot != nullptr && slot->list == this) {
            slot->reset();
        }
    }
    slots.clear();
    entries.clear();
}

void UiBatchList::releaseSlots() {
    resetSlots();
    slots.freeStorage();
    entries.freeStorage();
    changedEntries.freeStorage();
}

} // namespace vireo
