#include "physics-sdk/lowlevel/StepTask.h"

#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// Records above 16 bits could not be named by a handle's low 16 bits.
constexpr uint32_t kStepTaskMostRecords = 0x10000;

} // namespace

StepTaskPool::StepTaskPool(LowLevelScene* scene) : m_scene(scene) {
    // Three records, indices 0, 1 and 2, all free; the lowest index on top.
    for (uint32_t i = 0; i < kStepTaskPoolInitialRecords; ++i) {
        appendRecord();
    }
    // Only the records that could be had (their owner discards a pool that lacks one).
    for (uint32_t i = m_count; i-- > 0;) {
        pushFreeIndex(static_cast<uint16_t>(i));
    }
}

StepTaskPool::~StepTaskPool() {
    for (uint32_t i = 0; i < m_count; ++i) {
        sdkDeleteFrom(LowLevelHeap{}, m_records[i]);
    }
    VIREO_LOWLEVEL_FREE(m_records);
    for (uint32_t i = 0; i < m_replacedCount; ++i) {
        VIREO_LOWLEVEL_FREE(m_replacedTables[i]);
    }
    VIREO_LOWLEVEL_FREE(m_freeIndices);
}

bool StepTaskPool::growRecords() {
    if (m_count < m_capacity) {
        return true;
    }
    if (m_records != nullptr && m_replacedCount == kStepTaskPoolMostReplacedTables) {
        return false;
    }
    const uint32_t grown = 2 * m_capacity + 1;
    auto* records = static_cast<StepTask**>(VIREO_LOWLEVEL_ALLOCATE(sizeof(StepTask*) * grown));
    if (records == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        records[i] = m_records[i];
    }
    // A finder may still read the table it loaded: the replaced one is kept until the pool goes.
    if (m_records != nullptr) {
        m_replacedTables[m_replacedCount++] = m_records;
    }
    m_records = records;
    m_capacity = grown;
    m_publishedRecords.store(records, std::memory_order_release);
    return true;
}

StepTask* StepTaskPool::appendRecord() {
    StepTask* task = growRecords() ? sdkNewFrom<StepTask>(LowLevelHeap{}) : nullptr;
    if (task == nullptr) {
        return nullptr;
    }
    task->handle = makeLowLevelHandle(m_scene->slot(), kLowLevelTypeTask, m_count);
    task->pool = this;
    m_records[m_count++] = task;
    m_publishedCount.store(m_count, std::memory_order_release);
    return task;
}

void StepTaskPool::pushFreeIndex(uint16_t index) {
    if (m_freeCount == m_freeCapacity) {
        const uint32_t grown = 2 * m_freeCapacity + 1;
        auto* indices = static_cast<uint16_t*>(VIREO_LOWLEVEL_ALLOCATE(sizeof(uint16_t) * grown));
        if (indices == nullptr) {
            // The record stays out of use rather than overwrite memory.
            return;
        }
        for (uint32_t i = 0; i < m_freeCount; ++i) {
            indices[i] = m_freeIndices[i];
        }
        VIREO_LOWLEVEL_FREE(m_freeIndices);
        m_freeIndices = indices;
        m_freeCapacity = grown;
    }
    m_freeIndices[m_freeCount++] = index;
}

StepTask* StepTaskPool::acquire() {
    LowLevelMutexLock hold(m_mutex);
    StepTask* task = nullptr;
    if (m_freeCount != 0) {
        task = m_records[m_freeIndices[--m_freeCount]];
    } else {
        if (m_count == kStepTaskMostRecords) {
            return nullptr;
        }
        task = appendRecord();
        if (task == nullptr) {
            return nullptr;
        }
    }
    task->state = kStepTaskStateIdle;
    task->mode = kStepTaskModeIdle;
    return task;
}

void StepTaskPool::release(StepTask* task) {
    task->state = kStepTaskStateIdle;
    LowLevelMutexLock hold(m_mutex);
    pushFreeIndex(static_cast<uint16_t>(task->handle & 0xFFFFu));
}

// Without the mutex: the count is published after its record is stored, and a table after its records are
// copied, so a table loaded after the count holds every record the count names.
StepTask* StepTaskPool::find(LowLevelHandle handle) const {
    const uint32_t index = handle & 0xFFFFu;
    if (index >= m_publishedCount.load(std::memory_order_acquire)) {
        return nullptr;
    }
    return m_publishedRecords.load(std::memory_order_acquire)[index];
}

} // namespace vireo::physicssdk
