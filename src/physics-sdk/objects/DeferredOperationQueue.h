#pragma once
// The scene's deferred operations: an operation that arrives while the scene simulates is kept, in arrival
// order, and performed by the pass that the scene's step runs once its simulation work has finished. The
// pass also runs the deferred checks that may nominate objects for release (each object at most once),
// frees the objects doomed during the step and destroys the nominated ones.
//
// The scene's step state derives from the queue and supplies the operations themselves, its flag word and
// whether it is simulating. The queue takes no lock: the scene's locking and stepping order keep queueing
// and the pass apart.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkArray.h"

#include <cstdint>

namespace vireo::physicssdk {

// Scene flag: operations are performed at once even while the scene simulates, and the step runs no pass.
inline constexpr uint32_t kSceneFlagOperationsAtOnce = 0x100;

// Kinds of a queue entry.
inline constexpr uint32_t kDeferredKindOperation = 0;
inline constexpr uint32_t kDeferredKindCheck = 1;

// Allocation tag of the pending list's storage (untagged).
inline constexpr int32_t kPhysicsTagDeferredOperations = 0;

// An object a deferred check may nominate: destroyed through its destructor, then freed through the
// physics allocator.
class DeferredReleaseObject {
public:
    virtual ~DeferredReleaseObject() = default;
};

struct DeferredOperation {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t third = 0;
    DeferredReleaseObject* fourth = nullptr; // the object a check may nominate for release
    uint32_t kind = kDeferredKindOperation;
};

class DeferredOperationQueue {
public:
    DeferredOperationQueue() = default;
    virtual ~DeferredOperationQueue();
    DeferredOperationQueue(const DeferredOperationQueue&) = delete;
    DeferredOperationQueue& operator=(const DeferredOperationQueue&) = delete;

    // The first and second operand travel as one pair, the first in the low word. Performed at once, with
    // its result, unless the scene simulates without kSceneFlagOperationsAtOnce; then appended to the
    // pending list and 0.
    int32_t queueOperation(uint64_t operands, uint32_t third);
    // A deferred check for the pass, nominating candidate when it answers true.
    void queueCheck(uint64_t operands, uint32_t third, DeferredReleaseObject* candidate);
    // An object freed after the pass without destructor work (null is kept and skipped).
    void addDoomed(void* object);
    // The pass: every pending entry in order, then the doomed objects freed and the nominated ones
    // destroyed. Entries queued by the pass's own operations are performed in the same pass.
    void flush();

    uint32_t pendingCount() const { return m_pending.size(); }
    uint32_t pendingCapacity() const { return m_pending.capacity(); }
    const DeferredOperation& pendingAt(uint32_t index) const { return m_pending[index]; }
    uint32_t doomedCount() const { return m_doomed.size(); }
    uint32_t toReleaseCount() const { return m_toRelease.size(); }

protected:
    // ---- supplied by the scene ----
    virtual int32_t performOperation(uint64_t operands, uint32_t third) = 0;
    // True nominates candidate for release after the pass.
    virtual bool performDeferredCheck(const DeferredOperation& entry, DeferredReleaseObject* candidate,
                                      uint32_t third) = 0;
    virtual uint32_t sceneFlags() const = 0;
    virtual bool isSimulating() const = 0;

private:
    bool appendPending(const DeferredOperation& entry);
    void runEntry(const DeferredOperation& entry);
    void nominate(DeferredReleaseObject* candidate);
    void freeDoomed();
    void destroyNominated();

    SdkArray<DeferredOperation, kPhysicsTagDeferredOperations> m_pending;
    PointerArray m_doomed;
    PointerArray m_toRelease;
};

} // namespace vireo::physicssdk
