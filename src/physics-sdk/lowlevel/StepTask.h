#pragma once
// The record a low-level scene's step operation hands back: which step it is (mode), its type-17 handle
// and its state, which tells the caller whether the step completed. Records live in the scene's
// StepTaskPool and are found again by handle. Each record is a block of its own and only the table of
// records grows, so a record never moves while a holder (on any thread) keeps its address.

#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelLocks.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

class LowLevelScene;
class StepTaskPool;

// Modes of a step task.
inline constexpr uint32_t kStepTaskModeBroadPhase = 0;
inline constexpr uint32_t kStepTaskModePairs = 1;
inline constexpr uint32_t kStepTaskModeDynamics = 2;
inline constexpr uint32_t kStepTaskModeIdle = 4;

// States of a step task; a state that is neither 0 nor 1 ends a wait.
inline constexpr uint32_t kStepTaskStateRunning = 1;
inline constexpr uint32_t kStepTaskStateCompleted = 2;
inline constexpr uint32_t kStepTaskStateIdle = 5; // also: failed

class StepTask {
public:
    StepTask() = default;
    StepTask(const StepTask&) = default;
    StepTask& operator=(const StepTask&) = default;
    virtual ~StepTask() = default;

    // The task's answer to a caller that polls it.
    virtual uint32_t queryState() const { return state; }

    uint32_t mode = kStepTaskModeIdle;
    LowLevelHandle handle = 0;
    uint32_t state = kStepTaskStateIdle;
    StepTaskPool* pool = nullptr;
};

inline constexpr uint32_t kStepTaskPoolInitialRecords = 3;
// Tables replaced by growth that a pool keeps: growing from none at 2n + 1, the 17th table (131,071 records)
// holds every record a handle can name, so 16 are replaced on the way.
inline constexpr uint32_t kStepTaskPoolMostReplacedTables = 16;

class StepTaskPool {
public:
    explicit StepTaskPool(LowLevelScene* scene);
    ~StepTaskPool();
    StepTaskPool(const StepTaskPool&) = delete;
    StepTaskPool& operator=(const StepTaskPool&) = delete;

    // A free record (state idle, mode idle): a free index is reused, else a record is appended (the
    // record table growing to 2n + 1 when full). Under the pool's mutex.
    StepTask* acquire();
    // Marks the task idle and puts its index back on the free indices (growing them to 2n + 1 when full).
    void release(StepTask* task);
    // The record at the handle's low 16 bits; null past the records. Takes no lock: a table replaced by
    // growth stays until the pool goes.
    StepTask* find(LowLevelHandle handle) const;

    uint32_t recordCount() const { return m_count; }
    uint32_t recordCapacity() const { return m_capacity; }
    uint32_t freeCount() const { return m_freeCount; }
    LowLevelScene* scene() const { return m_scene; }

private:
    // False, or null, when the memory cannot be had.
    bool growRecords();
    StepTask* appendRecord();
    void pushFreeIndex(uint16_t index);

    StepTask** m_records = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    uint16_t* m_freeIndices = nullptr;
    uint32_t m_freeCapacity = 0;
    uint32_t m_freeCount = 0;
    LowLevelScene* m_scene;
    LowLevelMutex m_mutex;
    // What find reads: the record count and the table, each stored after what it names.
    std::atomic<uint32_t> m_publishedCount{0};
    std::atomic<StepTask**> m_publishedRecords{nullptr};
    StepTask** m_replacedTables[kStepTaskPoolMostReplacedTables] = {};
    uint32_t m_replacedCount = 0;
};

} // namespace vireo::physicssdk
