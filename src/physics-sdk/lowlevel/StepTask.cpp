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
    VIREO_LOWLEVEL_FREE(m_freeIndices);
}

bool StepTaskPool::growRecords() {
    if (m_count < m_capacity) {
        return true;
    }
    const uint32_t grown = 2 * m_capacity + 1;
    auto* records = static_cast<StepTask**>(VIREO_LOWLEVEL_ALLOCATE(sizeof(StepTask*) * grown));
    if (records == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        records[i] = m_records[i];
    }
    VIREO_LOWLEVEL_FREE(m_records);
    m_records = records;
    m_capacity = grown;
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

StepTask* StepTaskPool::find(LowLevelHandle handle) {
    LowLevelMutexLock hold(m_mutex);
    const uint32_t index = handle & 0xFFFFu;
    return index < m_count ? m_records[index] : nullptr;
}

} // namespace vireo::physicssdk
