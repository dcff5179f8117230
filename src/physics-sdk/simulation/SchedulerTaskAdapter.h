#pragma once
// The adapter between the low-level layer's work items and a scheduler of the application's: each work
// item (a function and its data) is wrapped in a pooled JobRecord and submitted to the scheduler, which
// runs the record on one of its threads; the record then goes back to the adapter's free list. Records
// come from blocks of 64, which live as long as the adapter, so work items cost no allocation once the
// pool has grown.
//
// Records are taken on whatever thread issues work and given back on the scheduler's threads: the free list
// is spin-locked, and block growth takes the adapter's mutex only to list the new block.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/lowlevel/LowLevelLocks.h"
#include "physics-sdk/simulation/SceneTaskScheduler.h"

#include <cstdint>

namespace vireo::physicssdk {

class SchedulerTaskAdapter;

inline constexpr uint32_t kJobRecordsPerBlock = 64;

// The task callback's operations.
inline constexpr int32_t kTaskCallbackSubmit = 0;
inline constexpr int32_t kTaskCallbackForward = 1;

using JobFunctionOfWork = void (*)(void* data);

class alignas(16) JobRecord final : public SceneTask {
public:
    // Runs the work item, then gives the record back to its adapter.
    void run() override;

    // The free-list node: the link first, as the spin-locked list wants it, then the record.
    struct Node {
        void* next = nullptr;
        JobRecord* record = nullptr;
    };
    Node node{nullptr, this};
    SchedulerTaskAdapter* adapter = nullptr;
    JobFunctionOfWork function = nullptr;
    void* data = nullptr;
};

class SchedulerTaskAdapter {
public:
    SchedulerTaskAdapter(SceneTaskScheduler* scheduler, void* value);
    // Frees every block; no record may still be in flight.
    ~SchedulerTaskAdapter();
    SchedulerTaskAdapter(const SchedulerTaskAdapter&) = delete;
    SchedulerTaskAdapter& operator=(const SchedulerTaskAdapter&) = delete;

    // The callback the low-level layer hands its work to: submit (a the function, b its data) answers 1
    // once the record went to the scheduler (0 when no record could be had); forward passes (1, a, b) to the
    // scheduler's handleRequest and answers its result; any other operation does nothing and answers 0.
    static int32_t taskCallback(int32_t operation, void* a, void* b, void* adapter);

    // A record for the work item: from the free list, or record 0 of a new block whose other 63 go onto the
    // free list; null when a block cannot be allocated.
    JobRecord* takeRecord(JobFunctionOfWork function, void* data);
    void giveBack(JobRecord* record);
    bool submit(JobFunctionOfWork function, void* data);

    uint32_t blockCount();
    // Counts the free list (a walk under its lock; for inspection).
    uint32_t freeRecordCount();
    SceneTaskScheduler* scheduler() const { return m_scheduler; }
    void* value() const { return m_value; }

private:
    SceneTaskScheduler* m_scheduler;
    void* m_value;
    SpinLockedList m_freeRecords;
    PointerArray m_blocks; // JobRecord[kJobRecordsPerBlock] each
    PhysicsMutex m_blocksLock;
};

} // namespace vireo::physicssdk
