#pragma once
// The low-level layer's locks: LowLevelMutex for longer sections (the small-block allocator, the task pool,
// the scene table) and the one-word SpinLock that guards the intrusive lists below. No path of the layer
// holds two spin locks at once or calls out while holding one.

#include "core/threads/ThreadId.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// A re-entrant lock that spins a while before it sleeps, as a critical section with a spin count: a thread
// that finds it taken tries again up to kLowLevelMutexSpinCount times, then sleeps until an unlock wakes it.
// Uncontended, a lock is one compare-exchange and an unlock one exchange; both inline at the call, since the
// small-block allocator takes and gives it for every block.
class LowLevelMutex {
public:
    LowLevelMutex() = default;
    LowLevelMutex(const LowLevelMutex&) = delete;
    LowLevelMutex& operator=(const LowLevelMutex&) = delete;

    void lock();
    void unlock();
    // True once a thread that found it taken has stopped spinning and may sleep on it.
    bool hasSleepers() const;

private:
    // The ways past the uncontended take and give: a nested hold or a wait, and waking a sleeper.
    void lockHeld(ThreadId self);
    void lockContended();
    void wakeSleeper();

    // kLowLevelMutexFree, kLowLevelMutexHeld, or kLowLevelMutexSleepers when a thread may sleep on it.
    std::atomic<uint32_t> m_state{0};
    // The holder's thread id (0 when free); only the holder's own reads can find its id there.
    std::atomic<ThreadId> m_owner{0};
    // Entries by the holder; touched only while held.
    uint32_t m_recursion = 0;
};

inline constexpr uint32_t kLowLevelMutexFree = 0;
inline constexpr uint32_t kLowLevelMutexHeld = 1;
inline constexpr uint32_t kLowLevelMutexSleepers = 2;

// The compare-exchange comes first: a free lock is the common case, and a taken one may be the caller's own
// (a nested hold), which only the holder can find in the owner word.
inline void LowLevelMutex::lock() {
    const ThreadId self = currentThreadId();
    uint32_t expected = kLowLevelMutexFree;
    if (!m_state.compare_exchange_strong(expected, kLowLevelMutexHeld, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
        lockHeld(self);
        return;
    }
    m_owner.store(self, std::memory_order_relaxed);
    m_recursion = 1;
}

inline void LowLevelMutex::unlock() {
    if (--m_recursion != 0) {
        return;
    }
    m_owner.store(0, std::memory_order_relaxed);
    if (m_state.exchange(kLowLevelMutexFree, std::memory_order_release) == kLowLevelMutexSleepers) {
        wakeSleeper();
    }
}

inline constexpr int kLowLevelMutexSpinCount = 4000;

class LowLevelMutexLock {
public:
    explicit LowLevelMutexLock(LowLevelMutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~LowLevelMutexLock() { m_mutex.unlock(); }
    LowLevelMutexLock(const LowLevelMutexLock&) = delete;
    LowLevelMutexLock& operator=(const LowLevelMutexLock&) = delete;

private:
    LowLevelMutex& m_mutex;
};

// One word: -1 free, 0 held. Acquiring busy-waits without yielding; it is held for one list operation.
inline constexpr int32_t kSpinLockFree = -1;
inline constexpr int32_t kSpinLockHeld = 0;

struct SpinLock {
    std::atomic<int32_t> word{kSpinLockFree};

    void acquire();
    void release() { word.exchange(kSpinLockFree, std::memory_order_release); }
};

// An intrusive singly linked list of nodes that link through their first word, safe for any number of
// threads. A header that threads share lies at a 16-byte aligned address.
struct SpinLockedList {
    void* head = nullptr;
    SpinLock lock;

    void push(void* node);
    // The first node, or null when the list is empty.
    void* pop();
    // The whole chain (null when empty), leaving the list empty; the caller walks it without a lock.
    void* takeAll();
    // Pushes back the nodes of a chain taken before, one push each.
    void giveBack(void* chain);
};

// The node after the given one in a chain of SpinLockedList nodes.
void* spinLockedListNext(void* node);

// Fixed-size entries carved from chunks of kChunkedFreeListEntriesPerChunk, each chunk a link word followed
// by its entries; an entry links into the free list through its last pointer-sized word. Safe for any
// number of threads. Chunks live until destroy.
inline constexpr uint32_t kChunkedFreeListEntriesPerChunk = 32;

class ChunkedFreeList {
public:
    // entryBytes is a multiple of the pointer size and holds at least the link word.
    explicit ChunkedFreeList(size_t entryBytes);
    ChunkedFreeList(const ChunkedFreeList&) = delete;
    ChunkedFreeList& operator=(const ChunkedFreeList&) = delete;

    // An entry from the free list; when it is empty a new chunk is taken, its entries 2 to 32 go onto the
    // free list and entry 1 is returned.
    void* acquire();
    void release(void* entry);
    // Frees every chunk; the free list is forgotten.
    void destroy();

    size_t entryBytes() const { return m_entryBytes; }
    size_t chunkBytes() const { return sizeof(void*) + m_entryBytes * kChunkedFreeListEntriesPerChunk; }

private:
    void pushFree(void* entry);

    void* m_freeHead = nullptr;
    SpinLock m_freeLock;
    void* m_chunkHead = nullptr;
    SpinLock m_chunkLock;
    size_t m_entryBytes;
};

} // namespace vireo::physicssdk
