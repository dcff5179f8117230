#pragma once
// The engine's strings: 8-bit (UTF-8) text with room for 15 characters in place and a heap buffer from
// labelled memory beyond that. String allocates under label 56, TempString under the per-thread temporary
// label 79; both are one template over the label.

#include "core/memory/MemoryLabel.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vireo {

// Byte-wise three-way comparison of n bytes: -1, 0 or 1. Compares four bytes at a time while they are equal.
int compareBytes(const void* a, const void* b, size_t n);

// Error raisers of the string types (kept out of line so the header stays light).
[[noreturn]] void throwStringLengthError();
[[noreturn]] void throwStringRangeError();

template <MemoryLabel Label> class BasicString {
public:
    using value_type = char;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = char&;
    using const_reference = const char&;
    using pointer = char*;
    using const_pointer = const char*;
    using iterator = char*;
    using const_iterator = const char*;

    static constexpr MemoryLabel kLabel = Label;
    static constexpr size_t npos = static_cast<size_t>(-1);
    // A capacity of 15 means the characters are held in place.
    static constexpr uint32_t kInPlaceCapacity = 15;
    static constexpr size_t kMaxLength = 0x7ffffffe;

    BasicString() noexcept { initEmpty(); }
    BasicString(const char* text);
    BasicString(const char* chars, size_t count);
    explicit BasicString(std::string_view text);
    BasicString(size_t count, char c);
    BasicString(const BasicString& other);
    BasicString(BasicString&& other) noexcept;
    template <MemoryLabel OtherLabel>
    explicit BasicString(const BasicString<OtherLabel>& other) : BasicString(other.data(), other.size()) {}
    ~BasicString();

    BasicString& operator=(const BasicString& other);
    BasicString& operator=(BasicString&& other) noexcept;
    BasicString& operator=(const char* text);
    BasicString& operator=(std::string_view text);
    BasicString& operator=(char c);

    // Characters: in place while the capacity is below 16, else the heap buffer. Always terminated.
    char* data() noexcept { return m_capacity > kInPlaceCapacity ? m_storage.heap : m_storage.inPlace; }
    const char* data() const noexcept {
        return m_capacity > kInPlaceCapacity ? m_storage.heap : m_storage.inPlace;
    }
    const char* c_str() const noexcept { return data(); }
    size_t size() const noexcept { return m_length; }
    size_t length() const noexcept { return m_length; }
    size_t capacity() const noexcept { return m_capacity; }
    size_t max_size() const noexcept { return kMaxLength; }
    bool empty() const noexcept { return m_length == 0; }
    bool isInPlace() const noexcept { return m_capacity <= kInPlaceCapacity; }

    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + m_length; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + m_length; }
    const_iterator cbegin() const noexcept { return data(); }
    const_iterator cend() const noexcept { return data() + m_length; }

    char& operator[](size_t i) noexcept { return data()[i]; }
    const char& operator[](size_t i) const noexcept { return data()[i]; }
    char& at(size_t i);
    const char& at(size_t i) const;
    char& front() noexcept { return data()[0]; }
    const char& front() const noexcept { return data()[0]; }
    char& back() noexcept { return data()[m_length - 1]; }
    const char& back() const noexcept { return data()[m_length - 1]; }

    operator std::string_view() const noexcept { return std::string_view(data(), m_length); }
    std::string_view view() const noexcept { return std::string_view(data(), m_length); }

    // Assignment; the source may lie inside this string.
    BasicString& assign(const char* chars, size_t count);
    BasicString& assign(const char* text);
    BasicString& assign(std::string_view text) { return assign(text.data(), text.size()); }
    BasicString& assign(size_t count, char c);
    BasicString& assign(const BasicString& other) { return assign(other.data(), other.size()); }
    // Characters [position, position + count) of other (count cut at its end); other may be this string.
    BasicString& assignSubstring(const BasicString& other, size_t position, size_t count = npos);
    // Takes other's buffer (or copies its in-place characters); other becomes empty.
    BasicString& moveAssign(BasicString& other) noexcept;

    BasicString& append(const char* chars, size_t count);
    BasicString& append(const char* text);
    BasicString& append(std::string_view text) { return append(text.data(), text.size()); }
    BasicString& append(size_t count, char c);
    BasicString& append(const BasicString& other) { return append(other.data(), other.size()); }
    BasicString& operator+=(const char* text) { return append(text); }
    BasicString& operator+=(std::string_view text) { return append(text.data(), text.size()); }
    BasicString& operator+=(const BasicString& other) { return append(other.data(), other.size()); }
    BasicString& operator+=(char c) {
        push_back(c);
        return *this;
    }
    void push_back(char c);
    void pop_back() noexcept;

    BasicString& insert(size_t position, const char* chars, size_t count);
    BasicString& insert(size_t position, std::string_view text) {
        return insert(position, text.data(), text.size());
    }
    BasicString& insert(size_t position, size_t count, char c);
    BasicString& erase(size_t position = 0, size_t count = npos);
    BasicString& replace(size_t position, size_t count, std::string_view text);

    void clear() noexcept;
    void resize(size_t n, char c = '\0');
    void reserve(size_t n) { ensureCapacity(n, false); }
    void shrink_to_fit() { ensureCapacity(m_length, true); }
    void swap(BasicString& other) noexcept;

    // Makes room for n characters. With shrink, a heap buffer is given back and the text moves in place
    // when n and the length both fit there (15 or fewer characters).
    void ensureCapacity(size_t n, bool shrink);
    // Makes the capacity at least n. With keep the characters are kept; without, the string is emptied
    // first, so nothing is copied. Returns whether n is above 0.
    bool grow(size_t n, bool keep);
    // Frees any heap buffer and leaves the string empty and in place.
    void releaseBuffer() noexcept;

    BasicString substr(size_t position = 0, size_t count = npos) const;

    // Three-way comparisons in the bytes' unsigned order: negative, 0 or positive.
    int compare(std::string_view other) const noexcept;
    int compare(size_t position, size_t count, std::string_view other) const;
    // [position, position + count) of this string (count cut at its end) against length characters.
    int compareRange(size_t position, size_t count, const char* characters, size_t length) const;

    size_t find(std::string_view text, size_t position = 0) const noexcept;
    size_t find(char c, size_t position = 0) const noexcept;
    size_t rfind(std::string_view text, size_t position = npos) const noexcept;
    size_t rfind(char c, size_t position = npos) const noexcept;
    size_t find_first_of(std::string_view set, size_t position = 0) const noexcept;
    size_t find_last_of(std::string_view set, size_t position = npos) const noexcept;
    size_t find_first_not_of(std::string_view set, size_t position = 0) const noexcept;
    size_t find_last_not_of(std::string_view set, size_t position = npos) const noexcept;

    friend bool operator==(const BasicString& a, const BasicString& b) noexcept {
        return a.m_length == b.m_length && compareBytes(a.data(), b.data(), a.m_length) == 0;
    }
    friend bool operator==(const BasicString& a, const char* b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend bool operator==(const BasicString& a, std::string_view b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const BasicString& a, const BasicString& b) noexcept {
        return a.compare(b.view()) <=> 0;
    }
    friend std::strong_ordering operator<=>(const BasicString& a, const char* b) noexcept {
        return a.compare(std::string_view(b)) <=> 0;
    }
    friend std::strong_ordering operator<=>(const BasicString& a, std::string_view b) noexcept {
        return a.compare(b) <=> 0;
    }

private:
    void initEmpty() noexcept {
        m_storage.inPlace[0] = '\0';
        m_length = 0;
        m_capacity = kInPlaceCapacity;
    }
    void setLength(size_t n) noexcept {
        m_length = static_cast<uint32_t>(n);
        data()[n] = '\0';
    }
    // Moves the characters to a buffer of capacity newCapacity (heap, or in place when it is 15),
    // keeping the first keep of them.
    void reallocate(size_t newCapacity, size_t keep);
    size_t grownCapacity(size_t requested) const noexcept;
    bool pointsInside(const char* p) const noexcept {
        const char* d = data();
        return p >= d && p <= d + m_length;
    }

    union Storage {
        char inPlace[kInPlaceCapacity + 1];
        char* heap;
    } m_storage;
    uint32_t m_length;
    uint32_t m_capacity;
};

template <MemoryLabel Label> BasicString<Label> operator+(const BasicString<Label>& a, std::string_view b) {
    BasicString<Label> result;
    result.reserve(a.size() + b.size());
    result.append(a.data(), a.size());
    result.append(b.data(), b.size());
    return result;
}
template <MemoryLabel Label>
BasicString<Label> operator+(const BasicString<Label>& a, const BasicString<Label>& b) {
    return a + b.view();
}
template <MemoryLabel Label> BasicString<Label> operator+(const BasicString<Label>& a, const char* b) {
    return a + std::string_view(b);
}
template <MemoryLabel Label> BasicString<Label> operator+(const BasicString<Label>& a, char b) {
    return a + std::string_view(&b, 1);
}
template <MemoryLabel Label> BasicString<Label> operator+(std::string_view a, const BasicString<Label>& b) {
    BasicString<Label> result;
    result.reserve(a.size() + b.size());
    result.append(a.data(), a.size());
    result.append(b.data(), b.size());
    return result;
}
template <MemoryLabel Label> BasicString<Label> operator+(const char* a, const BasicString<Label>& b) {
    return std::string_view(a) + b;
}

using String = BasicString<kMemLabelString>;
using TempString = BasicString<kMemLabelTemp>;

extern template class BasicString<kMemLabelString>;
extern template class BasicString<kMemLabelTemp>;

} // namespace vireo

template <vireo::MemoryLabel Label> struct std::hash<vireo::BasicString<Label>> {
    size_t operator()(const vireo::BasicString<Label>& s) const noexcept {
        return std::hash<std::string_view>()(s.view());
    }
};
