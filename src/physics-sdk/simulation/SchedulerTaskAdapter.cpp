/*
 * Turns function-and-data pairs arriving at taskCallback into tasks for the scheduler, reusing a
 * pool of records. takeRecord fills a record, submit hands it over, and the record's own run()
 * calls the function and returns the record through giveBack. The block list owns the memory,
 * while the free list only links idle records.
 */
#include "physics-sdk/simulation/SchedulerTaskAdapter.h"

#include "physics-sdk/foundation/AlignedMemory.h"

#include <new>

namespace vireo::physicssdk {

void JobRecord::run() {
    function(data);
    // Has to be the last step: once on the free list, the record can be taken and refilled by
    // another thread.
    adapter->giveBack(this);
}

SchedulerTaskAdapter::SchedulerTaskAdapter(SceneTaskScheduler* scheduler, void* value)
    : m_scheduler(scheduler), m_value(value) {}

SchedulerTaskAdapter::~SchedulerTaskAdapter() {
    for (uint32_t i = 0; i < m_blocks.size(); ++i) {
        auto* block = static_cast<JobRecord*>(m_blocks.at(i));
        for (uint32_t k = 0; k < kJobRecordsPerBlock; ++k) {
            block[k].~JobRecord();
        }
        freeAligned16(block);
    }
    m_blocks.release();
}

int32_t SchedulerTaskAdapter::taskCallback(int32_t operation, void* a, void* b, void* adapter) {
    auto* self = static_cast<SchedulerTaskAdapter*>(adapter);
    switch (operation) {
    case kTaskCallbackSubmit:
        return self->submit(reinterpret_cast<JobFunctionOfWork>(a), b) ? 1 : 0;
    case kTaskCallbackForward:
        return self->m_scheduler->handleRequest(1, a, b);
    default:
        return 0;
    }
}

JobRecord* SchedulerTaskAdapter::takeRecord(JobFunctionOfWork function, void* data) {
    JobRecord* record = nullptr;
    if (void* node = m_freeRecords.pop()) {
        record = static_cast<JobRecord::Node*>(node)->record;
    } else {
        auto* block = static_cast<JobRecord*>(allocateAligned16(sizeof(JobRecord) * kJobRecordsPerBlock));
        if (block == nullptr) {
            return nullptr;
        }
        for (uint32_t k = 0; k < kJobRecordsPerBlock; ++k) {
            new (&block[k]) JobRecord();
            block[k].adapter = this;
        }
        // Starts at 1 because record 0 goes straight to the caller. Two threads that both find the
        // list empty each add a block, which only makes the pool larger.
        for (uint32_t k = 1; k < kJobRecordsPerBlock; ++k) {
            m_freeRecords.push(&block[k].node);
        }
        {
            ScopedPhysicsLock guard(&m_blocksLock);
            m_blocks.pushBack(block);
        }
        record = &block[0];
    }
    record->function = function;
    record->data = data;
    return record;
}

void SchedulerTaskAdapter::giveBack(JobRecord* record) {
    m_freeRecords.push(&record->node);
}

bool SchedulerTaskAdapter::submit(JobFunctionOfWork function, void* data) {
    JobRecord* record = takeRecord(function, data);
    if (record == nullptr) {
        return false;
    }
    // The record may have run and been reused by the time this returns, so it is not touched
    // afterwards.
    m_scheduler->submit(record);
    return true;
}

uint32_t SchedulerTaskAdapter::blockCount() {
    ScopedPhysicsLock guard(&m_blocksLock);
    return m_blocks.size();
}

uint32_t SchedulerTaskAdapter::freeRecordCount() {
    void* chain = m_freeRecords.takeAll();
    uint32_t count = 0;
    for (void* node = chain; node != nullptr; node = spinLockedListNext(node)) {
        ++count;
    }
    // Without this the counted records would be lost to the pool and takeRecord would have to
    // allocate new blocks.
    m_freeRecords.giveBack(chain);
    return count;
}

} // namespace vireo::physicssdk
