/*
 * Keeps a terminated UTF-16 string either inside the object or in one heap buffer it owns, with
 * m_capacity alone telling which member of the storage union is live. Constructors start from the
 * empty in-place state, and content then arrives through assign or swap. Whatever needs more room
 * goes through grow, the one place that allocates, and setLength restores the terminator after
 * each change of length.
 */
#include "system/WideString.h"

#include "core/containers/String.h"
#include "core/memory/MemoryManager.h"

#include <cstring>
#include <new>
#include <utility>

namespace vireo {

namespace {

size_t wideStringLength(const char16_t* text) {
    size_t n = 0;
    while (text != nullptr && text[n] != 0) {
        ++n;
    }
    return n;
}

void wideStringCheckLength(size_t n) {
    if (n > WideString::kMaxLength) {
        throwStringLengthError();
    }
}

} // namespace

WideString::WideString(const char16_t* text) {
    initEmpty();
    assign(text, wideStringLength(text));
}

WideString::WideString(const char16_t* units, size_t count) {
    initEmpty();
    assign(units, count);
}

WideString::WideString(std::u16string_view text) {
    initEmpty();
    assign(text.data(), text.size());
}

WideString::WideString(const WideString& other) {
    initEmpty();
    assign(other.data(), other.size());
}

// Starting empty before the swap leaves other as a valid empty string.
WideString::WideString(WideString&& other) noexcept {
    initEmpty();
    swap(other);
}

WideString::~WideString() {
    releaseBuffer();
}

WideString& WideString::operator=(const WideString& other) {
    if (this != &other) {
        assign(other.data(), other.size());
    }
    return *this;
}

WideString& WideString::operator=(WideString&& other) noexcept {
    if (this != &other) {
        // Releasing first means other receives the empty state, not this string's old buffer.
        releaseBuffer();
        swap(other);
    }
    return *this;
}

void WideString::releaseBuffer() noexcept {
    if (!isInPlace()) {
        freeLabeled(m_storage.heap, kLabel);
    }
    initEmpty();
}

// When the room suffices nothing changes, not even the length, so callers set it themselves. A new
// capacity is above 7, which is what marks the buffer as heap: going from 7 to 8 units allocates
// room for 14 plus the terminator.
void WideString::grow(size_t n, size_t keep) {
    wideStringCheckLength(n);
    if (n <= m_capacity) {
        return;
    }
    // Geometric growth keeps repeated appends linear.
    size_t capacity = m_capacity * 2 > n ? m_capacity * 2 : n;
    if (capacity > kMaxLength) {
        capacity = kMaxLength;
    }
    auto* fresh = static_cast<char16_t*>(allocateLabeled((capacity + 1) * sizeof(char16_t), alignof(char16_t),
                                                         kLabel, kAllocNoFlags, __FILE__, __LINE__));
    if (fresh == nullptr) {
        throw std::bad_alloc();
    }
    // The copy must come before m_storage.heap is set, because in-place units share the union's
    // bytes with that pointer.
    std::memcpy(fresh, data(), keep * sizeof(char16_t));
    fresh[keep] = 0;
    if (!isInPlace()) {
        freeLabeled(m_storage.heap, kLabel);
    }
    m_storage.heap = fresh;
    m_capacity = static_cast<uint32_t>(capacity);
    m_length = static_cast<uint32_t>(keep);
}

WideString& WideString::assign(const char16_t* units, size_t count) {
    wideStringCheckLength(count);
    const char16_t* d = data();
    // Tested before any growth, since the buffer holding the source must not be freed. memmove is
    // needed as source and target may overlap.
    if (count > 0 && units >= d && units <= d + m_length) {
        // From inside: the units are already in this buffer.
        std::memmove(data(), units, count * sizeof(char16_t));
        setLength(count);
        return *this;
    }
    if (count > m_capacity) {
        setLength(0);
        grow(count, 0);
    }
    // An empty source may be null, so memcpy is skipped for it.
    if (count > 0) {
        std::memcpy(data(), units, count * sizeof(char16_t));
    }
    setLength(count);
    return *this;
}

WideString& WideString::append(const char16_t* units, size_t count) {
    if (count == 0) {
        return *this;
    }
    // Subtracting from the limit avoids a sum that could wrap for a huge count.
    if (count > kMaxLength - m_length) {
        throwStringLengthError();
    }
    const size_t newLength = m_length + count;
    if (newLength > m_capacity) {
        const char16_t* d = data();
        // Appending part of the string to itself: grow frees the old buffer, so the source is kept
        // as an offset and found again in the new one.
        if (units >= d && units <= d + m_length) {
            // The source moves with the buffer.
            const size_t offset = static_cast<size_t>(units - d);
            grow(newLength, m_length);
            units = data() + offset;
        } else {
            grow(newLength, m_length);
        }
    }
    std::memmove(data() + m_length, units, count * sizeof(char16_t));
    setLength(newLength);
    return *this;
}

void WideString::resize(size_t n, char16_t c) {
    if (n <= m_length) {
        setLength(n);
        return;
    }
    // Keeps the present units; m_length stays at the old length, so the padding starts right
    // behind them.
    grow(n, m_length);
    char16_t* d = data();
    for (size_t i = m_length; i < n; ++i) {
        d[i] = c;
    }
    setLength(n);
}

// Never shrinks: a request within the current capacity does nothing.
void WideString::reserve(size_t n) {
    grow(n, m_length);
}

// Swapping the whole union carries in-place units and heap pointers alike, provided the capacity
// moves with it.
void WideString::swap(WideString& other) noexcept {
    std::swap(m_storage, other.m_storage);
    std::swap(m_length, other.m_length);
    std::swap(m_capacity, other.m_capacity);
}

} // namespace vireo
