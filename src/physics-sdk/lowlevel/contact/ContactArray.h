#pragma once
// The growable arrays of the per-point contact store: items, capacity and count. An append that finds the
// array full grows it to 2 x capacity + 1 through the layer's hooks, copying the old items bytewise; the
// new slots past the count are then constructed as their type asks (ContactSlotInit), so records that
// carry an impulse holder or a handle's "not promoted" mark are usable as soon as they are counted. Arrays
// only grow; their storage is released by release() alone, so clearing is a count set to 0.

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <cstdint>
#include <cstring>

namespace vireo::physicssdk {

// How the slots between the old count and the new capacity are prepared when an array grows: left as raw
// storage unless a type's specialisation says otherwise.
template <typename Item> struct ContactSlotInit {
    static void construct(Item*) {}
};

template <typename Item> struct ContactArray {
    Item* items = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    // Grows to exactly newCapacity when it is larger than the capacity; the slots from the count on are
    // constructed.
    void reserve(uint32_t newCapacity) {
        if (newCapacity <= capacity) {
            return;
        }
        auto* grown = static_cast<Item*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(Item) * size_t{newCapacity}));
        if (count != 0) {
            std::memcpy(static_cast<void*>(grown), static_cast<const void*>(items), sizeof(Item) * count);
        }
        for (uint32_t i = count; i < newCapacity; ++i) {
            ContactSlotInit<Item>::construct(&grown[i]);
        }
        VIREO_LOWLEVEL_FREE(items);
        items = grown;
        capacity = newCapacity;
    }
    // The slot at the end, counted; the array grows to 2 x capacity + 1 when full.
    Item& append() {
        if (count == capacity) {
            reserve(2 * capacity + 1);
        }
        return items[count++];
    }
    void release() {
        VIREO_LOWLEVEL_FREE(items);
        items = nullptr;
        capacity = 0;
        count = 0;
    }
    Item& operator[](uint32_t i) { return items[i]; }
    const Item& operator[](uint32_t i) const { return items[i]; }
};

} // namespace vireo::physicssdk
