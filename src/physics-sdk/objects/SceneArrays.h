#pragma once
// The growable arrays the scene keeps beside PointerArray: runs of 32-bit, float or 16-bit values (and
// small plain records) that grow to 2n + 2 entries on append, resize with their storage fitted to the
// new size, insert runs of copies and drop a value by moving the last entry into its place; and the
// scene's set of pair lists, each a list of two-word pairs that broadcastPair appends to all at once.

#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo::physicssdk {

// Allocation tag of a scene array's storage and of a pair list record.
inline constexpr int32_t kPhysicsTagSceneArray = 289;
inline constexpr int32_t kPhysicsTagScenePairList = 290;

// Values are copied bytewise; every operation that needs storage answers false, unchanged, when the
// allocation fails.
template <typename T> class SceneArray {
    static_assert(std::is_trivially_copyable_v<T>, "scene arrays move their values bytewise");

public:
    SceneArray() = default;
    ~SceneArray() { release(); }
    SceneArray(const SceneArray&) = delete;
    SceneArray& operator=(const SceneArray&) = delete;

    bool pushBack(const T& value) {
        if (m_size == m_capacity && !moveTo(2 * m_capacity + 2)) {
            return false;
        }
        m_data[m_size++] = value;
        return true;
    }
    // n copies of value before position (at most the size); storage that is short grows to twice the
    // new size first.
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
    // Copies of fill appended up to n, or the tail dropped; then an empty array frees its storage and a
    // non-empty one is fitted to exactly its size.
    bool resize(uint32_t n, const T& fill) {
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
    // The first entry equal to value is replaced by the last; whether one was found.
    bool removeValue(const T& value) {
        for (uint32_t i = 0; i < m_size; ++i) {
            if (std::memcmp(&m_data[i], &value, sizeof(T)) == 0) {
                removeAt(i);
                return true;
            }
        }
        return false;
    }
    void removeAt(uint32_t index) {
        m_data[index] = m_data[m_size - 1];
        --m_size;
    }
    bool reserve(uint32_t n) { return n <= m_capacity || moveTo(n); }
    void popBack() {
        if (m_size != 0) {
            --m_size;
        }
    }
    void clear() { m_size = 0; }
    void release() {
        physicsFreeIfSet(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }
    uint32_t size() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T& operator[](uint32_t i) { return m_data[i]; }
    const T& operator[](uint32_t i) const { return m_data[i]; }

private:
    bool moveTo(uint32_t capacity) {
        if (capacity > UINT32_MAX / sizeof(T)) {
            return false;
        }
        T* next = static_cast<T*>(physicsAllocate(sizeof(T) * capacity, kPhysicsTagSceneArray));
        if (next == nullptr) {
            return false;
        }
        if (m_size != 0) {
            std::memcpy(next, m_data, sizeof(T) * m_size);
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

// Two 32-bit words (ids, never pointers: the lists outlive no object they name).
struct ScenePair {
    uint32_t first;
    uint32_t second;
};
using ScenePairList = SceneArray<ScenePair>;

class ScenePairListSet {
public:
    ScenePairListSet() = default;
    ~ScenePairListSet() { destroyAll(); }
    ScenePairListSet(const ScenePairListSet&) = delete;
    ScenePairListSet& operator=(const ScenePairListSet&) = delete;

    // A new empty list, listed last; null when it cannot be allocated.
    ScenePairList* add();
    // The listed list is destroyed and the last list takes its place; nothing for one not listed.
    void remove(ScenePairList* list);
    void popBack();
    void destroyAll();
    // Appends the pair to every list; the number of lists.
    uint32_t broadcast(const ScenePair& pair);
    uint32_t size() const { return m_lists.size(); }
    ScenePairList* at(uint32_t index) const { return m_lists[index]; }

private:
    void destroyAt(uint32_t index);

    SceneArray<ScenePairList*> m_lists;
};

} // namespace vireo::physicssdk
