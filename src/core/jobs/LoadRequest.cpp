#include "core/jobs/LoadRequest.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/Object.h"

#include <new>

namespace vireo {

namespace {
// Enough for every member a request may hold (the alignment operator new promises).
constexpr size_t kLoadRequestAlignment = 16;
} // namespace

void AtomicRefCounted::release() {
    // The last holder must see every write the others made before they let go.
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

void* AtomicRefCounted::operator new(size_t size) {
    void* block = allocateLabeled(size, kLoadRequestAlignment, kLoadRequestMemoryLabel, kAllocNoFlags,
                                  __FILE__, __LINE__);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void AtomicRefCounted::operator delete(void* block) noexcept {
    freeLabeled(block, kLoadRequestMemoryLabel);
}

void LoadRequest::setCompletion(LoadCompletionCallback completion, Object* target, void* data,
                                LoadReleaseCallback release) {
    result.instanceId = target != nullptr ? target->getInstanceId() : 0;
    completionCallback = completion;
    releaseCallback = release;
    userData = data;
}

void LoadRequest::invokeCompletion() {
    LoadCompletionCallback completion = completionCallback;
    if (completion == nullptr) {
        return;
    }
    // Cleared first, so that a callback that sets a new completion keeps it and one that asks again
    // runs nothing twice.
    completionCallback = nullptr;
    LoadReleaseCallback release = releaseCallback;
    void* data = userData;
    if (Object* object = result.resolve()) {
        completion(object, data);
    }
    if (release != nullptr) {
        release(data);
    }
}

void LoadRequest::dropCompletion() {
    if (completionCallback == nullptr) {
        return;
    }
    completionCallback = nullptr;
    if (releaseCallback != nullptr) {
        releaseCallback(userData);
    }
}

void LoadRequest::markDone() {
    // The store releases everything the request did before it to whoever reads it set (isDone acquires).
    done.store(true, std::memory_order_seq_cst);
}

} // namespace vireo
