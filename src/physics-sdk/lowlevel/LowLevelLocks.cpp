/*
 * Provides the waiting paths of a recursive mutex, a spin lock, and two free-standing stores
 * guarded by spin locks: a linked stack and a free list that grows by chunks. Both stores keep
 * their links inside the free memory itself, so putting an entry back needs no allocation. The
 * mutex spins for a while and then sleeps on its state word.
 */
#include "physics-sdk/lowlevel/LowLevelLocks.h"

#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

// Copies bytes, so a link can sit in memory of another type.
void* lowLevelLinkRead(const void* at) {
    void* value = nullptr;
    std::memcpy(&value, at, sizeof(void*));
    return value;
}

void lowLevelLinkWrite(void* at, void* value) {
    std::memcpy(at, &value, sizeof(void*));
}

} // namespace

void LowLevelMutex::lockHeld(ThreadId self) {
    // A thread stores only its own id here and sees its own last write, so a relaxed read is
    // enough to recognise a nested lock.
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_recursion;
        return;
    }
    lockContended();
    m_owner.store(self, std::memory_order_relaxed);
    m_recursion = 1;
}

void LowLevelMutex::lockContended() {
    for (int attempt = 0; attempt < kLowLevelMutexSpinCount; ++attempt) {
        __builtin_ia32_pause();
        uint32_t expected = kLowLevelMutexFree;
        // The plain load comes first so that waiting threads do not keep claiming the cache line
        // with failed exchanges.
        if (m_state.load(std::memory_order_relaxed) == kLowLevelMutexFree &&
            m_state.compare_exchange_weak(expected, kLowLevelMutexHeld, std::memory_order_acquire,
                                          std::memory_order_relaxed)) {
            return;
        }
    }
    // Taken while marked as slept on, so the unlock that follows wakes the next sleeper.
    while (m_state.exchange(kLowLevelMutexSleepers, std::memory_order_acquire) != kLowLevelMutexFree) {
        // Blocks only while the word still holds the sleepers value, so an unlock between the
        // exchange and this call is not missed.
        m_state.wait(kLowLevelMutexSleepers, std::memory_order_relaxed);
    }
}

bool LowLevelMutex::hasSleepers() const {
    return m_state.load(std::memory_order_relaxed) == kLowLevelMutexSleepers;
}

void LowLevelMutex::wakeSleeper() {
    // One is enough: the woken thread marks the word as slept on again when it takes the lock, so
    // its own unlock wakes the next.
    m_state.notify_one();
}

void SpinLock::acquire() {
    int32_t expected = kSpinLockFree;
    while (!word.compare_exchange_weak(expected, kSpinLockHeld, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
        // A failed exchange writes the value it saw into expected; without the reset the next try
        // would match a held lock and seem to take it.
        expected = kSpinLockFree;
        __builtin_ia32_pause();
    }
}

void SpinLockedList::push(void* node) {
    lock.acquire();
    // Overwrites the node's first pointer-sized bytes.
    lowLevelLinkWrite(node, head);
    head = node;
    lock.release();
}

void* SpinLockedList::pop() {
    lock.acquire();
    void* node = head;
    if (node != nullptr) {
        // Read under the lock, because once popped the node may be overwritten by its new holder.
        head = lowLevelLinkRead(node);
    }
    lock.release();
    return node;
}

void* SpinLockedList::takeAll() {
    lock.acquire();
    void* chain = head;
    head = nullptr;
    lock.release();
    return chain;
}

void SpinLockedList::giveBack(void* chain) {
    while (chain != nullptr) {
        // Read before push, which overwrites the link. A chain A, B, C goes back in that order, so
        // C is popped first.
        void* next = lowLevelLinkRead(chain);
        push(chain);
        chain = next;
    }
}

void* spinLockedListNext(void* node) {
    return lowLevelLinkRead(node);
}

ChunkedFreeList::ChunkedFreeList(size_t entryBytes) : m_entryBytes(entryBytes) {
    VIREO_ASSERT(entryBytes >= sizeof(void*) && entryBytes % sizeof(void*) == 0,
                 "an entry holds its link word at a pointer boundary");
}

void ChunkedFreeList::pushFree(void* entry) {
    // The link takes the entry's last word: offset 24 in a 32-byte entry with 8-byte pointers.
    auto* link = static_cast<unsigned char*>(entry) + m_entryBytes - sizeof(void*);
    m_freeLock.acquire();
    lowLevelLinkWrite(link, m_freeHead);
    m_freeHead = entry;
    m_freeLock.release();
}

void* ChunkedFreeList::acquire() {
    m_freeLock.acquire();
    void* entry = m_freeHead;
    if (entry != nullptr) {
        m_freeHead = lowLevelLinkRead(static_cast<unsigned char*>(entry) + m_entryBytes - sizeof(void*));
    }
    m_freeLock.release();
    if (entry != nullptr) {
        return entry;
    }
    auto* chunk = static_cast<unsigned char*>(VIREO_LOWLEVEL_ALLOCATE(chunkBytes()));
    unsigned char* first = chunk + sizeof(void*);
    // Starts at 1 because entry 0 goes straight to the caller. No lock is held while the chunk is
    // allocated, so two threads that find the list empty may each add one.
    for (uint32_t i = 1; i < kChunkedFreeListEntriesPerChunk; ++i) {
        pushFree(first + i * m_entryBytes);
    }
    m_chunkLock.acquire();
    lowLevelLinkWrite(chunk, m_chunkHead);
    m_chunkHead = chunk;
    m_chunkLock.release();
    return first;
}

void ChunkedFreeList::release(void* entry) {
    pushFree(entry);
}

// Frees the memory of every entry, handed out or not, so no entry may be in use and no other
// thread may be calling the list.
void ChunkedFreeList::destroy() {
    m_chunkLock.acquire();
    void* chunk = m_chunkHead;
    m_chunkHead = nullptr;
    m_chunkLock.release();
    while (chunk != nullptr) {
        void* next = lowLevelLinkRead(chunk);
        VIREO_LOWLEVEL_FREE(chunk);
        chunk = next;
    }
    m_freeLock.acquire();
    m_freeHead = nullptr;
    m_freeLock.release();
}

} // namespace vireo::physicssdk
