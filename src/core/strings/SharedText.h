#pragma once
// SharedText: a handle to an immutable UTF-8 text, as entity and asset names keep it. The handle is
// either a pointer to a preset text of a process-wide table (bit 0 clear; the table holds the empty text
// first) or, with bit 0 set, a pointer to a heap copy preceded by a 4-byte header: a 16-bit reference
// count (low half) and the 16-bit memory label (high half). A zero handle is the empty text. Copies share
// a heap text through its atomic count.

#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

class SharedText {
public:
    SharedText() = default;
    // Names are released explicitly by their owners (the destructor releases too, for safety).
    ~SharedText() { release(); }
    SharedText(const SharedText& other) { copy(other); }
    SharedText& operator=(const SharedText& other) {
        if (this != &other) {
            copy(other);
        }
        return *this;
    }

    // Releases the old text; points at a preset text with equal contents when there is one, else makes a
    // heap copy of text under label with a count of 1. Null counts as the empty text.
    void assign(const char* text, MemoryLabel label);
    // Drops one reference of a heap text (freeing it at 0); the handle becomes 0.
    void release();
    // Releases, then points at the empty preset text.
    void assignEmpty();
    // Releases, then shares other's text.
    void copy(const SharedText& other);

    const char* c_str() const;
    bool empty() const { return c_str()[0] == '\0'; }
    uintptr_t getHandle() const { return handle; }
    bool isHeapText() const { return (handle & 1u) != 0; }
    // The reference count of a heap text, 0 for a preset one.
    uint32_t getReferenceCount() const;

private:
    uintptr_t handle = 0;
};

// The preset texts, the empty text first; assign points at one of them instead of allocating.
const char* const* getSharedTextPresets(uint32_t* countOut);

} // namespace vireo
