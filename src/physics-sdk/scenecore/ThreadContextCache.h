#pragma once
// The per-thread cache of work contexts that the scene and the body core share, with what it is built
// from: a spin-locked intrusive stack, a per-thread slot (the thread-local storage of one object) and
// atomicMax. A thread takes its own context (a second acquire gives it the same one back); its last
// release returns the context to the stack, from which the next thread without one reuses it.
//
// Every operation may be called from any thread: the stack through its spin lock, the slot through its
// mutex, the hints through interlocked operations only. A context belongs to one thread from acquire to
// its last release.

#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"
#include "physics-sdk/scenecore/TriggerPairs.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

// Repeats {old = word; new = max(value, old) as signed words} until a compare-exchange replaces old by
// new; the new value.
int32_t atomicMax(std::atomic<int32_t>& word, int32_t value);

// Allocation tag of a context the cache makes.
inline constexpr int32_t kPhysicsTagThreadContext = 123;
// Allocation tag of a per-thread slot's entries (the scene arrays' tag).
inline constexpr int32_t kPhysicsTagThreadSlotEntries = 289;

// A node's first word links to the next node.
struct SpinStackNode {
    SpinStackNode* next = nullptr;
};

// The lock word's two states.
inline constexpr int32_t kSpinStackFree = -1;
inline constexpr int32_t kSpinStackHeld = 0;

class SpinLockedStack {
public:
    void push(SpinStackNode* node);
    // The last node pushed; null when empty.
    SpinStackNode* pop();
    // The whole chain; the stack is empty afterwards.
    SpinStackNode* takeAll();

private:
    void lock();
    void unlock();

    SpinStackNode* m_head = nullptr;
    std::atomic<int32_t> m_lockWord{kSpinStackFree};
};

// One pointer per thread for one object: what the calling thread stored last, null before. The owner
// must outlive every thread's use; values are not freed with the slot.
class SceneThreadSlot {
public:
    SceneThreadSlot();
    ~SceneThreadSlot();
    SceneThreadSlot(const SceneThreadSlot&) = delete;
    SceneThreadSlot& operator=(const SceneThreadSlot&) = delete;

    void* get() const;
    // Null clears the thread's entry. False when a new entry cannot be stored (nothing changed).
    bool set(void* value);

private:
    struct Entry {
        ThreadId thread;
        void* value;
    };

    uint64_t m_serial;
    mutable Mutex m_lock;
    RecordArray<Entry, kPhysicsTagThreadSlotEntries> m_entries;
};

class CachedThreadContext;

// A context's place on the cache's stack: the link first, then the context it belongs to.
struct CachedContextNode {
    SpinStackNode link;
    CachedThreadContext* context;
};

// A work context the cache hands out: derive from it. Its stack node sits right after the interface
// table.
class CachedThreadContext {
public:
    CachedThreadContext() : node{{}, this} {}
    virtual ~CachedThreadContext() = default;
    CachedThreadContext(const CachedThreadContext&) = delete;
    CachedThreadContext& operator=(const CachedThreadContext&) = delete;
    // The two buffer-size hints the cache gives a context it hands to a thread.
    virtual void setCapacityHints(uint32_t a, uint32_t b) {
        capacityHintA = a;
        capacityHintB = b;
    }

    CachedContextNode node;
    uint32_t useCount = 0;
    uint32_t capacityHintA = 0;
    uint32_t capacityHintB = 0;
};

class ThreadContextCache {
public:
    // make builds a context (with the physics allocator, tag kPhysicsTagThreadContext) from argument;
    // destroy frees one. make may answer null.
    using MakeContext = CachedThreadContext* (*)(void* argument);
    using DestroyContext = void (*)(CachedThreadContext* context);

    ThreadContextCache(MakeContext make, DestroyContext destroy, void* argument);
    // Destroys the released contexts; contexts still held by threads are their holders' to release first.
    ~ThreadContextCache();
    ThreadContextCache(const ThreadContextCache&) = delete;
    ThreadContextCache& operator=(const ThreadContextCache&) = delete;

    // The thread's own context when it holds one; else a released one, or else a new one, given the
    // current size hints and kept for the thread. The use count grows by one; null when none can be made.
    CachedThreadContext* acquire();
    // The use count falls by one; at 0 the thread lets go of the context and it is kept for reuse.
    void release(CachedThreadContext* context);
    void raiseSizeHintA(uint32_t size);
    void raiseSizeHintB(uint32_t size);
    uint32_t sizeHintA() const { return static_cast<uint32_t>(m_sizeHintA.load()); }
    uint32_t sizeHintB() const { return static_cast<uint32_t>(m_sizeHintB.load()); }

private:
    static CachedThreadContext* contextOf(SpinStackNode* node);

    SpinLockedStack m_released;
    MakeContext m_make;
    DestroyContext m_destroy;
    void* m_argument;
    std::atomic<int32_t> m_sizeHintA{0};
    std::atomic<int32_t> m_sizeHintB{0};
    SceneThreadSlot m_slot;
};

} // namespace vireo::physicssdk
