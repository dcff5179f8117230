#pragma once
// The peer library's containers. Each takes its memory through the library's allocation hooks and has no
// lock of its own (LockedQueue excepted): their owners lock around them.
#include "network/peer/PeerFoundation.h"

#include "core/threads/Mutex.h"

#include <atomic>
#include <cstdint>

namespace vireo {

// ---- growable list ----

template <typename T> class NetList {
public:
    NetList() = default;
    NetList(const NetList& other) { copyFrom(other); }
    NetList& operator=(const NetList& other) {
        if (this != &other) {
            clear(false);
            copyFrom(other);
        }
        return *this;
    }
    ~NetList() { clear(false); }

    // Grows to 16 from empty, else doubles.
    void push(const T& element) {
        if (m_size == m_capacity) {
            grow(m_capacity == 0 ? 16 : m_capacity * 2);
        }
        m_array[m_size++] = element;
    }
    // Keeps the order; an index out of range does nothing.
    void removeAt(uint32_t index) {
        if (index >= m_size) {
            return;
        }
        for (uint32_t i = index + 1; i < m_size; ++i) {
            m_array[i - 1] = m_array[i];
        }
        --m_size;
    }
    int32_t indexOf(const T& element) const {
        for (uint32_t i = 0; i < m_size; ++i) {
            if (m_array[i] == element) {
                return int32_t(i);
            }
        }
        return -1;
    }
    void insertAt(const T& element, uint32_t index) {
        if (index > m_size) {
            index = m_size;
        }
        push(element);
        for (uint32_t i = m_size - 1; i > index; --i) {
            m_array[i] = m_array[i - 1];
        }
        m_array[index] = element;
    }
    // Size 0; the array is kept only when asked and its capacity is at most 512.
    void clear(bool keepMemory) {
        m_size = 0;
        if (keepMemory && m_capacity <= 512) {
            return;
        }
        VIREO_PEER_DELETE_ARRAY(m_array);
        m_array = nullptr;
        m_capacity = 0;
    }
    T& operator[](uint32_t index) { return m_array[index]; }
    const T& operator[](uint32_t index) const { return m_array[index]; }
    uint32_t size() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_array; }

private:
    void grow(uint32_t capacity) {
        T* grown = VIREO_PEER_NEW_ARRAY(T, capacity);
        for (uint32_t i = 0; i < m_size; ++i) {
            grown[i] = m_array[i];
        }
        VIREO_PEER_DELETE_ARRAY(m_array);
        m_array = grown;
        m_capacity = capacity;
    }
    void copyFrom(const NetList& other) {
        m_size = other.m_size;
        m_capacity = other.m_size;
        m_array = VIREO_PEER_NEW_ARRAY(T, m_capacity);
        for (uint32_t i = 0; i < m_size; ++i) {
            m_array[i] = other.m_array[i];
        }
    }

    T* m_array = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};

// ---- circular queue ----

// Empty when head equals tail; a push that makes tail meet head doubles the capacity at once.
template <typename T> class CircularQueue {
public:
    CircularQueue() = default;
    CircularQueue(const CircularQueue&) = delete;
    CircularQueue& operator=(const CircularQueue&) = delete;
    ~CircularQueue() { free(); }

    void push(const T& element) {
        if (m_capacity == 0) {
            m_array = VIREO_PEER_NEW_ARRAY(T, 16);
            m_capacity = 16;
        }
        m_array[m_tail] = element;
        m_tail = m_tail + 1 == m_capacity ? 0 : m_tail + 1;
        if (m_tail == m_head) {
            grow();
        }
    }
    // Callers test emptiness first.
    T pop() {
        T element = m_array[m_head];
        m_head = m_head + 1 == m_capacity ? 0 : m_head + 1;
        return element;
    }
    T& peek() { return m_array[m_head]; }
    uint32_t size() const { return m_tail >= m_head ? m_tail - m_head : m_tail + m_capacity - m_head; }
    bool empty() const { return m_head == m_tail; }
    T& at(uint32_t i) { return m_array[(m_head + i) % m_capacity]; }
    const T& at(uint32_t i) const { return m_array[(m_head + i) % m_capacity]; }
    // Shifts the elements from i to the tail up by one.
    void insertAt(const T& element, uint32_t i) {
        const uint32_t count = size();
        if (i >= count) {
            push(element);
            return;
        }
        push(at(count - 1));
        for (uint32_t k = count - 1; k > i; --k) {
            at(k) = at(k - 1);
        }
        at(i) = element;
    }
    // Shifts the elements after i down by one.
    void removeAt(uint32_t i) {
        const uint32_t count = size();
        if (i >= count) {
            return;
        }
        for (uint32_t k = i; k + 1 < count; ++k) {
            at(k) = at(k + 1);
        }
        m_tail = m_tail == 0 ? m_capacity - 1 : m_tail - 1;
    }
    void clear() { m_head = m_tail = 0; }
    void free() {
        VIREO_PEER_DELETE_ARRAY(m_array);
        m_array = nullptr;
        m_head = m_tail = m_capacity = 0;
    }
    uint32_t capacity() const { return m_capacity; }

private:
    void grow() {
        const uint32_t old = m_capacity;
        T* grown = VIREO_PEER_NEW_ARRAY(T, old * 2);
        for (uint32_t k = 0; k < old; ++k) {
            grown[k] = m_array[(m_head + k) % old];
        }
        VIREO_PEER_DELETE_ARRAY(m_array);
        m_array = grown;
        m_head = 0;
        m_tail = old;
        m_capacity = old * 2;
    }

    T* m_array = nullptr;
    uint32_t m_head = 0;
    uint32_t m_tail = 0;
    uint32_t m_capacity = 0;
};

// ---- sorted pair array ----

// Three-way comparison of two keys: negative, 0 or positive.
template <typename K> int sortedPairDefaultCompare(const K& a, const K& b) {
    return int32_t(a) < int32_t(b) ? -1 : (int32_t(a) > int32_t(b) ? 1 : 0);
}

template <typename K, typename V> class SortedPairArray {
public:
    using Compare = int (*)(const K&, const K&);
    struct Pair {
        K key{};
        V value{};
    };

    // The index of the key and whether it was found; when absent the index is the insertion point.
    uint32_t find(const K& key, bool* found, Compare compare = sortedPairDefaultCompare<K>) const {
        *found = false;
        if (m_pairs.size() == 0) {
            return 0;
        }
        int32_t lo = 0;
        int32_t hi = int32_t(m_pairs.size()) - 1;
        int32_t mid = int32_t(m_pairs.size()) / 2;
        while (hi >= lo) {
            const int order = compare(key, m_pairs[uint32_t(mid)].key);
            if (order == 0) {
                *found = true;
                return uint32_t(mid);
            }
            if (order < 0) {
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
            mid = lo + (hi - lo) / 2;
        }
        return uint32_t(lo);
    }
    // -1 for a present key (nothing changes), else the index of the new pair.
    int32_t insert(const K& key, const V& value, Compare compare = sortedPairDefaultCompare<K>) {
        bool found = false;
        const uint32_t at = find(key, &found, compare);
        if (found) {
            return -1;
        }
        m_pairs.insertAt(Pair{key, value}, at);
        return int32_t(at);
    }
    void set(const K& key, const V& value, Compare compare = sortedPairDefaultCompare<K>) {
        bool found = false;
        const uint32_t at = find(key, &found, compare);
        if (found) {
            m_pairs[at].value = value;
        } else {
            m_pairs.insertAt(Pair{key, value}, at);
        }
    }
    void removeAt(uint32_t index) { m_pairs.removeAt(index); }
    Pair& operator[](uint32_t index) { return m_pairs[index]; }
    const Pair& operator[](uint32_t index) const { return m_pairs[index]; }
    uint32_t size() const { return m_pairs.size(); }
    void clear() { m_pairs.clear(false); }

private:
    NetList<Pair> m_pairs;
};

// ---- linked ring with a cursor ----

template <typename T> class LinkedRing {
public:
    struct Node {
        T value{};
        Node* next = nullptr;
        Node* previous = nullptr;
    };

    LinkedRing() = default;
    LinkedRing(const LinkedRing&) = delete;
    LinkedRing& operator=(const LinkedRing&) = delete;
    ~LinkedRing() { clear(); }

    // Before the cursor (at the end of the ring when the cursor is the first node); the first node of an
    // empty ring becomes first and cursor.
    void insertBeforeCursor(const T& value) { linkBefore(VIREO_PEER_NEW(Node, Node{value}), m_cursor); }
    // Walks from the first node and inserts before the first element whose weight is not smaller (at the
    // end when none); weightOf(value) gives the weight.
    template <typename W> void insertByWeight(const T& value, W weightOf) {
        Node* node = VIREO_PEER_NEW(Node, Node{value});
        Node* at = m_first;
        for (uint32_t i = 0; i < m_count; ++i, at = at->next) {
            if (!(weightOf(at->value) < weightOf(value))) {
                const bool atFirst = at == m_first;
                linkBefore(node, at);
                if (atFirst) {
                    m_first = node;
                }
                return;
            }
        }
        linkBefore(node, m_first);
    }
    // Removes the cursor's node; the cursor moves to the next node.
    T removeAtCursor() {
        Node* node = m_cursor;
        T value = node->value;
        if (--m_count == 0) {
            m_first = m_cursor = nullptr;
        } else {
            node->previous->next = node->next;
            node->next->previous = node->previous;
            if (m_first == node) {
                m_first = node->next;
            }
            m_cursor = node->next;
        }
        VIREO_PEER_DELETE(node);
        return value;
    }
    void advance() {
        if (m_cursor != nullptr) {
            m_cursor = m_cursor->next;
        }
    }
    void cursorToFirst() { m_cursor = m_first; }
    T& atCursor() { return m_cursor->value; }
    uint32_t size() const { return m_count; }
    void clear() {
        m_cursor = m_first;
        while (m_count > 0) {
            removeAtCursor();
        }
    }

private:
    void linkBefore(Node* node, Node* at) {
        if (m_count++ == 0) {
            node->next = node->previous = node;
            m_first = m_cursor = node;
            return;
        }
        node->next = at;
        node->previous = at->previous;
        at->previous->next = node;
        at->previous = node;
    }

    uint32_t m_count = 0;
    Node* m_first = nullptr;
    Node* m_cursor = nullptr;
};

// ---- counted pointer ----

template <typename T> class SharedRef {
public:
    SharedRef() = default;
    explicit SharedRef(T* object) : m_object(object) {
        if (object != nullptr) {
            m_count = VIREO_PEER_NEW(uint32_t, 1u);
        }
    }
    SharedRef(const SharedRef& other) : m_object(other.m_object), m_count(other.m_count) {
        if (m_count != nullptr) {
            ++*m_count;
        }
    }
    SharedRef& operator=(const SharedRef& other) {
        if (this == &other || m_count == other.m_count) {
            return *this;
        }
        release();
        m_object = other.m_object;
        m_count = other.m_count;
        if (m_count != nullptr) {
            ++*m_count;
        }
        return *this;
    }
    ~SharedRef() { release(); }
    void release() {
        if (m_count != nullptr && --*m_count == 0) {
            VIREO_PEER_DELETE(m_object);
            VIREO_PEER_DELETE(m_count);
        }
        m_object = nullptr;
        m_count = nullptr;
    }
    T* get() const { return m_object; }
    uint32_t count() const { return m_count != nullptr ? *m_count : 0; }

private:
    T* m_object = nullptr;
    uint32_t* m_count = nullptr;
};

// ---- locked allocate-and-queue pair ----

// The hand-over between threads: records are allocated and freed under the store's lock, queued and
// dequeued under the queue's lock.
template <typename T> class LockedQueue {
public:
    LockedQueue() = default;
    LockedQueue(const LockedQueue&) = delete;
    LockedQueue& operator=(const LockedQueue&) = delete;
    ~LockedQueue() { clear(); }

    T* allocate() {
        MutexLock lock(m_storeLock);
        return VIREO_PEER_NEW(T);
    }
    void free(T* record) {
        MutexLock lock(m_storeLock);
        VIREO_PEER_DELETE(record);
    }
    void push(T* record) {
        MutexLock lock(m_queueLock);
        m_queue.push(record);
        m_count.fetch_add(1, std::memory_order_release);
    }
    T* pop() {
        MutexLock lock(m_queueLock);
        if (m_queue.empty()) {
            return nullptr;
        }
        m_count.fetch_sub(1, std::memory_order_relaxed);
        return m_queue.pop();
    }
    // Tests emptiness without the lock first (an atomic count): the consumer polls it every cycle.
    T* popIfAny() {
        if (m_count.load(std::memory_order_acquire) == 0) {
            return nullptr;
        }
        return pop();
    }
    uint32_t size() {
        MutexLock lock(m_queueLock);
        return m_queue.size();
    }
    void clear() {
        MutexLock lock(m_queueLock);
        while (!m_queue.empty()) {
            T* record = m_queue.pop();
            MutexLock storeLock(m_storeLock);
            VIREO_PEER_DELETE(record);
        }
        m_queue.free();
        m_count.store(0, std::memory_order_release);
    }

private:
    Mutex m_storeLock;
    Mutex m_queueLock;
    CircularQueue<T*> m_queue;
    std::atomic<uint32_t> m_count{0};
};

} // namespace vireo
