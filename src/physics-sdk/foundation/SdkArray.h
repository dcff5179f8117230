#pragma once
// The SDK's one growable array of plain values: storage from the SDK allocator under the array's tag, an
// append into a full array growing it to 2n + 2 elements, values moved bytewise. Every operation that
// needs storage answers false, with the array as it was, when the allocation fails or the storage would
// pass the array's byte limit; nothing is ever constructed or destroyed in place, so only trivially
// copyable values are held.

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo::physicssdk {

// The byte limit of an array that has none but its 32-bit count.
inline constexpr uint64_t kSdkArrayNoByteLimit = UINT64_MAX;

template <typename T, int32_t Tag = kPhysicsTagPointerArray, uint64_t MaxBytes = kSdkArrayNoByteLimit>
class SdkArray {
    static_assert(std::is_trivially_copyable_v<T>, "SDK arrays move their values bytewise");

public:
    SdkArray() = default;
    ~SdkArray() { release(); }
    SdkArray(const SdkArray&) = delete;
    SdkArray& operator=(const SdkArray&) = delete;

    bool pushBack(const T& value) {
        if (m_size == m_capacity && !moveTo(2 * m_capacity + 2)) {
            return false;
        }
        m_data[m_size++] = value;
        return true;
    }
    // n copies of value before position (at most the size); storage that is short grows to twice the new
    // size first.
    bool insert(uint32_t position, uint32_t n, const T& value) {
        if (position > m_size || n > UINT32_MAX / 2 - m_size) {
            return false;
        }
        if (m_size + n > m_capacity && !moveTo(2 * (m_size + n))) {
            return false;
        }
        std::memmove(m_data + position + n, m_data + position, sizeof(T) * (m_size - position));
        for (uint32_t i = 0; i < n; ++i) {
            m_data[position + i] = value;
        }
        m_size += n;
        return true;
    }
    // Count n; new values are copies of value, the storage grown to exactly n when short and kept
    // otherwise.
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
    // Copies of fill appended up to n, or the tail dropped; then an empty array frees its storage and a
    // non-empty one is fitted to exactly its size.
    bool resizeFitted(uint32_t n, const T& fill) {
        if (n > m_size && !insert(m_size, n - m_size, fill)) {
            return false;
        }
        if (n < m_size) {
            m_size = n;
        }
        if (m_size == 0) {
            release();
            return true;
        }
        return m_capacity == m_size || moveTo(m_size);
    }
    // The first value bytewise equal to value is replaced by the last; whether one was found.
    bool removeValue(const T& value) {
        for (uint32_t i = 0; i < m_size; ++i) {
            if (std::memcmp(&m_data[i], &value, sizeof(T)) == 0) {
                removeSwapAt(i);
                return true;
            }
        }
        return false;
    }
    // The last value moves into the index.
    void removeSwapAt(uint32_t index) {
        m_data[index] = m_data[m_size - 1];
        --m_size;
    }
    // Removes value i, moving the tail down (nothing for an index past the end).
    void eraseAt(uint32_t i) {
        if (i < m_size) {
            std::memmove(m_data + i, m_data + i + 1, sizeof(T) * (m_size - i - 1));
            --m_size;
        }
    }
    // Storage for at least n values (exactly n when it grows); the count is unchanged.
    bool reserve(uint32_t n) { return n <= m_capacity || moveTo(n); }
    void popBack() {
        if (m_size != 0) {
            --m_size;
        }
    }
    // Count 0; the storage is kept.
    void clear() { m_size = 0; }
    // Frees the storage; the array is empty.
    void release() {
        physicsFreeIfSet(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }
    // A copy of other's values; false, unchanged, when the storage cannot grow.
    bool assign(const SdkArray& other) {
        if (!reserve(other.m_size)) {
            return false;
        }
        if (other.m_size != 0) {
            std::memcpy(m_data, other.m_data, sizeof(T) * other.m_size);
        }
        m_size = other.m_size;
        return true;
    }
    void swapWith(SdkArray& other) {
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
        const uint64_t bytes = uint64_t{sizeof(T)} * capacity;
        if (bytes > MaxBytes) {
            return false;
        }
        T* next = static_cast<T*>(physicsAllocate(static_cast<size_t>(bytes), Tag));
        if (next == nullptr) {
            return false;
        }
        if (m_size != 0) {
            std::memcpy(static_cast<void*>(next), static_cast<const void*>(m_data), sizeof(T) * m_size);
        }
        physicsFreeIfSet(m_data);
        m_data = next;
        m_capacity = capacity;
        return true;
    }

    T* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

} // namespace vireo::physicssdk
