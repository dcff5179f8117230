#pragma once
// The base of every piece of work queued on the background loader: an object shared by its creator, the
// loader's queue and the loader's finished list, kept alive by an atomic reference count, and carrying
// one optional completion callback that the main thread runs once the work is finished.
//
// Requests live in labelled memory (kLoadRequestMemoryLabel): `new` of any request type allocates there
// and the last release deletes through the virtual destructor.

#include "core/memory/MemoryLabel.h"
#include "core/objects/ObjectReference.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo {

class Object;

// Requests and the loader's own arrays share the label of queued work.
inline constexpr MemoryLabel kLoadRequestMemoryLabel = kMemLabelScriptHandlers;

// A reference-counted object whose count may change on any thread. It is created with one reference,
// the creator's.
class AtomicRefCounted {
public:
    AtomicRefCounted() = default;
    virtual ~AtomicRefCounted() = default;
    AtomicRefCounted(const AtomicRefCounted&) = delete;
    AtomicRefCounted& operator=(const AtomicRefCounted&) = delete;

    // Adds a reference; answers the count before the addition.
    int32_t retain() { return referenceCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one destroys the object and frees its memory.
    void release();
    int32_t getReferenceCount() const { return referenceCount.load(std::memory_order_acquire); }

    // Every object of a derived class is placed in the label of load requests.
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;

private:
    std::atomic<int32_t> referenceCount{1};
};

// Called on the main thread with the object the request was made for and the user data.
using LoadCompletionCallback = void (*)(Object* object, void* userData);
// Called on the main thread after the completion callback, or in its place when the request is dropped.
using LoadReleaseCallback = void (*)(void* userData);

class LoadRequest : public AtomicRefCounted {
public:
    LoadRequest() = default;
    ~LoadRequest() override = default;

    // The operations through which the loader drives a request. The base request has priority 0, is
    // ready for integration at once, performs and integrates nothing, and needs neither the main thread
    // nor a synchronous completion.
    // A higher value is performed first; equal values in the order queued. Scripts set it.
    virtual int32_t priority() { return requestedPriority.load(std::memory_order_relaxed); }
    virtual void setPriority(int32_t value) { requestedPriority.store(value, std::memory_order_relaxed); }
    // Asked on the main thread while the request is handed back: false keeps the worker waiting.
    virtual bool readyForIntegration() { return true; }
    // The script's switch that lets a finished load take effect (a scene load waits for it before its
    // objects replace the current scene's).
    virtual void setActivationAllowed(bool allowed) {
        activationAllowed.store(allowed, std::memory_order_release);
    }
    bool isActivationAllowed() const { return activationAllowed.load(std::memory_order_acquire); }
    // On the load worker, holding the loader's integration lock.
    virtual void perform() {}
    // On the main thread, while the worker waits for it.
    virtual void integrate() {}
    // True when the worker must hand the request to the main thread after perform.
    virtual bool needsMainThreadIntegration() { return false; }
    // True when the main thread must wait for all queued work before its frame goes on.
    virtual bool mustCompleteSynchronously() { return false; }

    // result = the target's instance id (0 without a target); stores both callbacks and userData,
    // replacing earlier ones without calling them.
    void setCompletion(LoadCompletionCallback completion, Object* target, void* data,
                       LoadReleaseCallback release);
    // Main thread, after the request finished. When a completion callback is set: it is cleared, called
    // with the resolved result when that object exists, then the release callback runs. A second call does
    // nothing.
    void invokeCompletion();
    // For a request discarded unperformed: when a completion callback is set, it is cleared and only the
    // release callback runs.
    void dropCompletion();

    bool isDone() const { return done.load(std::memory_order_acquire); }
    // Sets done after a full barrier, so that a thread that sees it also sees the request's results.
    void markDone();
    float getProgress() const { return progress.load(std::memory_order_acquire); }
    void setProgress(float value) { progress.store(value, std::memory_order_release); }

    LoadCompletionCallback completionCallback = nullptr;
    LoadReleaseCallback releaseCallback = nullptr;
    void* userData = nullptr;
    ObjectReference result;
    int32_t reservedWord = 0;
    std::atomic<bool> done{false};
    std::atomic<float> progress{0.0f};
    std::atomic<int32_t> requestedPriority{0};
    std::atomic<bool> activationAllowed{true};
};

} // namespace vireo
