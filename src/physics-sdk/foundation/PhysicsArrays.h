#pragma once
// The physics SDK's two small arrays and its observer base. PointerArray holds pointers in storage from
// the SDK allocator (tag 289) and grows to 2n + 2; GrowableArray holds 32-bit words in secondary-allocator
// storage (flags 64), grows by its factor, and can adopt caller storage it never frees.

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsObserver;
struct Vector3;

// The event an observer list sends when it becomes empty.
inline constexpr int32_t kObserverEventListEmpty = 2;

class PointerArray {
public:
    PointerArray() = default;
    ~PointerArray() { release(); }
    PointerArray(const PointerArray&) = delete;
    PointerArray& operator=(const PointerArray&) = delete;

    // Appends; when the storage is full it moves to 2n + 2 elements. A failed allocation drops the element.
    bool pushBack(void* const& element);
    // Frees the storage; the array is empty.
    void release();
    // Grows the storage to exactly n elements when it holds fewer.
    bool reserveExact(uint32_t n);
    // Appends copies of value up to n (room for 2n when needed) or drops the tail, then fits the storage to
    // the count (none for an empty array).
    bool resizeFilled(uint32_t n, void* value);
    // Moves the last element into the first slot holding element (nothing when absent) and drops the last
    // slot; an array that becomes empty sends owner the list-empty event.
    void removeSwapLast(void* element, PhysicsObserver* owner);
    // Count 0; the storage is kept.
    void clear() { m_end = m_begin; }
    // Drops the last element (nothing for an empty array).
    void popBack() {
        if (m_end != m_begin) {
            --m_end;
        }
    }
    // Removes the elements [first, last), moving the tail down; an empty or out-of-range span removes
    // nothing past the end.
    void eraseRange(uint32_t first, uint32_t last);
    // Inserts n copies of value before position (at most the size); when they do not fit the storage first
    // grows to 2 (size + n) elements. False, unchanged, when that allocation fails.
    bool insertCopies(uint32_t position, uint32_t n, void* value);
    uint32_t size() const { return static_cast<uint32_t>(m_end - m_begin); }
    uint32_t capacity() const { return static_cast<uint32_t>(m_capacityEnd - m_begin); }
    void* at(uint32_t index) const { return m_begin[index]; }
    void** begin() const { return m_begin; }

private:
    bool moveTo(uint32_t capacity);

    void** m_begin = nullptr;
    void** m_end = nullptr;
    void** m_capacityEnd = nullptr;
};

// The growth factor of a new GrowableArray; storage is owned when the factor is not below the ownership
// threshold, and adopted storage carries the non-owning marker.
inline constexpr float kGrowableArrayDefaultFactor = 2.0f;
inline constexpr float kGrowableArrayOwnershipThreshold = 0.0f;
inline constexpr float kGrowableArrayNotOwned = -1.0f;

class GrowableArray {
public:
    GrowableArray() { init(); }
    ~GrowableArray() { destroy(); }
    GrowableArray(const GrowableArray&) = delete;
    GrowableArray& operator=(const GrowableArray&) = delete;

    void init();
    void reset();
    GrowableArray& destroy();
    // Room for extra more words: capacity 2 from empty, else capacity x factor (truncated), at least
    // count + extra. Code 2 and false when the factor is not positive; false, unchanged, when the
    // allocation fails.
    bool reserveMore(uint32_t extra);
    bool allocateExact(uint32_t n);
    void removeSwapAt(uint32_t index);
    bool findAndRemoveSwap(uint32_t value);
    int32_t findAndRemoveOrdered(uint32_t value);
    bool copyConstruct(const GrowableArray& other);
    void wrap(uint32_t capacity, uint32_t* data);
    GrowableArray& pushBack(uint32_t value);
    GrowableArray& pushVector3(const Vector3& v);
    GrowableArray& append(const uint32_t* words, uint32_t n);
    // Count 0, storage kept.
    void clear() {
        if (count != 0) {
            count = 0;
        }
    }
    // Appends n words from source, growing by reserveMore (n) when they do not fit; when the growth fails
    // the array is left as it was.
    GrowableArray& appendArray(const uint32_t* source, uint32_t n);
    // The number of index triples held.
    uint32_t tripleCount() const { return count / 3; }

    uint32_t capacity = 0;
    uint32_t count = 0;
    uint32_t* data = nullptr;
    float growthFactor = kGrowableArrayDefaultFactor;

private:
    bool ownsStorage() const { return growthFactor >= kGrowableArrayOwnershipThreshold; }
    void dropOwnedStorage();
};

// Base of the services object and of scene objects: a list of observers told of events.
class PhysicsObserver {
public:
    PhysicsObserver() = default;
    virtual ~PhysicsObserver() = default;
    virtual void handleEvent(int32_t code, PhysicsObserver* source) = 0;

    void addObserver(PhysicsObserver* observer) { m_observers.pushBack(observer); }
    void removeObserver(PhysicsObserver* observer) { m_observers.removeSwapLast(observer, this); }
    void releaseObservers() { m_observers.release(); }
    // Calls handleEvent (code, this) on each observer, over the count taken once at the start.
    void notifyObservers(int32_t code);
    uint32_t observerCount() const { return m_observers.size(); }

private:
    PointerArray m_observers;
};

} // namespace vireo::physicssdk
