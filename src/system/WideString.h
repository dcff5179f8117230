#pragma once
// UTF-16 text for the operating-system boundary: the layout of String (characters in place up to 7 code
// units, a heap buffer beyond that) with code units of 16 bits, allocated under the String label.

#include "core/memory/MemoryLabel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vireo {

class WideString {
public:
    static constexpr MemoryLabel kLabel = kMemLabelString;
    // A capacity of 7 means the units are held in place.
    static constexpr uint32_t kInPlaceCapacity = 7;
    static constexpr size_t kMaxLength = 0x3ffffffe;

    WideString() noexcept { initEmpty(); }
    // A null text gives an empty string.
    WideString(const char16_t* text);
    WideString(const char16_t* units, size_t count);
    explicit WideString(std::u16string_view text);
    WideString(const WideString& other);
    WideString(WideString&& other) noexcept;
    ~WideString();

    WideString& operator=(const WideString& other);
    WideString& operator=(WideString&& other) noexcept;
    WideString& operator=(std::u16string_view text) { return assign(text.data(), text.size()); }

    // Always terminated.
    char16_t* data() noexcept { return m_capacity > kInPlaceCapacity ? m_storage.heap : m_storage.inPlace; }
    const char16_t* data() const noexcept {
        return m_capacity > kInPlaceCapacity ? m_storage.heap : m_storage.inPlace;
    }
    const char16_t* c_str() const noexcept { return data(); }
    size_t size() const noexcept { return m_length; }
    size_t length() const noexcept { return m_length; }
    size_t capacity() const noexcept { return m_capacity; }
    bool empty() const noexcept { return m_length == 0; }
    bool isInPlace() const noexcept { return m_capacity <= kInPlaceCapacity; }

    char16_t& operator[](size_t i) noexcept { return data()[i]; }
    const char16_t& operator[](size_t i) const noexcept { return data()[i]; }
    char16_t* begin() noexcept { return data(); }
    char16_t* end() noexcept { return data() + m_length; }
    const char16_t* begin() const noexcept { return data(); }
    const char16_t* end() const noexcept { return data() + m_length; }
    std::u16string_view view() const noexcept { return std::u16string_view(data(), m_length); }

    // The source may lie inside this string.
    WideString& assign(const char16_t* units, size_t count);
    WideString& append(const char16_t* units, size_t count);
    WideString& append(std::u16string_view text) { return append(text.data(), text.size()); }
    void push_back(char16_t unit) { append(&unit, 1); }
    void clear() noexcept { setLength(0); }
    // Growing pads with c; shrinking cuts.
    void resize(size_t n, char16_t c = 0);
    void reserve(size_t n);
    void swap(WideString& other) noexcept;

    friend bool operator==(const WideString& a, const WideString& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const WideString& a, std::u16string_view b) noexcept { return a.view() == b; }

private:
    void initEmpty() noexcept {
        m_storage.inPlace[0] = 0;
        m_length = 0;
        m_capacity = kInPlaceCapacity;
    }
    void setLength(size_t n) noexcept {
        m_length = static_cast<uint32_t>(n);
        data()[n] = 0;
    }
    // Moves the units to a buffer of at least n units, keeping the first keep of them.
    void grow(size_t n, size_t keep);
    void releaseBuffer() noexcept;

    union Storage {
        char16_t inPlace[kInPlaceCapacity + 1];
        char16_t* heap;
    } m_storage;
    uint32_t m_length;
    uint32_t m_capacity;
};

} // namespace vireo
