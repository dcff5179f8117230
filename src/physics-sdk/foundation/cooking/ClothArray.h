#pragma once
// The typed array of the cloth data: begin, end and capacity end over storage from the SDK allocator (tag
// 289), growing on append to 2n + 2 elements. Elements are plain records moved with memcpy. A failed
// allocation leaves the array as it was and answers false, so a loader can refuse instead of writing past
// the storage.

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo::physicssdk {

template <typename T> class ClothArray {
    static_assert(std::is_trivially_copyable_v<T>, "cloth arrays move their elements as bytes");

public:
    ClothArray() = default;
    ~ClothArray() { release(); }
    ClothArray(const ClothArray&) = delete;
    ClothArray& operator=(const ClothArray&) = delete;

    bool pushBack(const T& value) {
        if (m_size == m_capacity && !moveTo(2 * m_capacity + 2)) {
            return false;
        }
        m_data[m_size++] = value;
        return true;
    }
    // Grows the storage to hold at least n elements (exactly n when it grows); the count is unchanged.
    bool reserve(uint32_t n) { return n <= m_capacity || moveTo(n); }
    // Count n; new elements are copies of value.
    bool resize(uint32_t n, const T& value = T{}) {
        if (!reserve(n)) {
            return false;
        }
        for (uint32_t i = m_size; i < n; ++i) {
            m_data[i] = value;
        }
        m_size = n;
        return true;
    }
    // Count 0; the storage is kept.
    void clear() { m_size = 0; }
    void popBack() {
        if (m_size != 0) {
            --m_size;
        }
    }
    // Removes element i, moving the tail down.
    void eraseAt(uint32_t i) {
        if (i < m_size) {
            std::memmove(m_data + i, m_data + i + 1, sizeof(T) * (m_size - i - 1));
            --m_size;
        }
    }
    void release() {
        physicsFreeIfSet(m_data);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    // A copy of other's elements; false, unchanged, when the storage cannot grow.
    bool assign(const ClothArray& other) {
        if (!reserve(other.m_size)) {
            return false;
        }
        if (other.m_size != 0) {
            std::memcpy(m_data, other.m_data, sizeof(T) * other.m_size);
        }
        m_size = other.m_size;
        return true;
    }
    void swapWith(ClothArray& other) {
        T* data = m_data;
        const uint32_t size = m_size;
        const uint32_t capacity = m_capacity;
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = data;
        other.m_size = size;
        other.m_capacity = capacity;
    }

    uint32_t size() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](uint32_t i) { return m_data[i]; }
    const T& operator[](uint32_t i) const { return m_data[i]; }
    T& back() { return m_data[m_size - 1]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

private:
    bool moveTo(uint32_t capacity) {
        auto* data = static_cast<T*>(physicsAllocate(sizeof(T) * size_t(capacity), kPhysicsTagPointerArray));
        if (data == nullptr) {
            return false;
        }
        if (m_size != 0) {
            std::memcpy(data, m_data, sizeof(T) * m_size);
        }
        physicsFreeIfSet(m_data);
        m_data = data;
        m_capacity = capacity;
        return true;
    }

    T* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

} // namespace vireo::physicssdk
