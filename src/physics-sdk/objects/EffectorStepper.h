#pragma once
// The scene's effector stepper: during a step every effector adds its work groups and work items, the
// stepper cuts each group's items into batches whose summed cost stays within kEffectorBatchBudget,
// submits the batches to the scene's task scheduler so that every group's first batch goes out before any
// group's second, waits for them and recycles groups, items and batches for the next step. Items and
// batches are pooled across steps, so a step allocates nothing once the pools have grown.
//
// An item that costs more than the budget gets a batch of its own (an empty batch takes any item), so no
// item is ever dropped; when no batch can be had the step is ended with a code-4 report and no work runs.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/simulation/SceneTaskScheduler.h"

#include <cstdint>

namespace vireo::physicssdk {

class EffectorStepper;
class PhysicsMutex;

// Memory tags of the stepper's records.
inline constexpr int32_t kPhysicsTagEffectorWorkGroup = 83;
inline constexpr int32_t kPhysicsTagEffectorWorkItem = 84;
inline constexpr int32_t kPhysicsTagEffectorBatch = 85;

// The summed cost one batch may carry.
inline constexpr uint32_t kEffectorBatchBudget = 4096;

using EffectorWorkFunction = void (*)(void* data);

// One piece of an effector's work: the function run with its data, and its cost in the fifth 32-bit
// word (behind the two pointers).
struct EffectorWorkItem {
    EffectorWorkFunction function = nullptr;
    void* data = nullptr;
    uint32_t cost = 0;
};

// The items an effector hands in for one step, and the batches the stepper cuts them into. Made through
// EffectorStepper::createGroup; it lives until the step's recycling.
struct EffectorWorkGroup {
    EffectorWorkGroup();
    ~EffectorWorkGroup();
    EffectorWorkGroup(const EffectorWorkGroup&) = delete;
    EffectorWorkGroup& operator=(const EffectorWorkGroup&) = delete;

    // The group's two locks; its batches hold the first while they run.
    PhysicsMutex* firstLock;
    PhysicsMutex* secondLock;
    PointerArray items;   // EffectorWorkItem*
    PointerArray batches; // EffectorBatch*
    uint32_t nextBatch = 0;
    uint32_t itemCursor = 0;
};

// A run of items of one group, run as one scheduler task under the group's first lock.
class EffectorBatch final : public SceneTask {
public:
    explicit EffectorBatch(EffectorStepper* owner) : stepper(owner) {}
    // Empties the batch for the group whose first lock it will hold.
    void reset(PhysicsMutex* groupLock);
    // Adds the item when its cost keeps the load within the budget, or when the batch is still empty;
    // false otherwise.
    bool tryAdd(EffectorWorkItem* item);
    // Runs every item in order under the group's first lock.
    void run() override;

    PointerArray items; // EffectorWorkItem*
    PointerArray spare;
    uint32_t load = 0;
    PhysicsMutex* lock = nullptr;
    PhysicsMutex* heldLock = nullptr;
    EffectorStepper* stepper;
};

// What the stepper steps: each effector adds its groups and items for the step (a and b are the scene
// step's two values).
class EffectorStepWork {
public:
    virtual ~EffectorStepWork() = default;
    virtual void buildStepWork(float a, float b, EffectorStepper& stepper) = 0;
};

class EffectorStepper {
public:
    explicit EffectorStepper(SceneTaskScheduler* scheduler);
    ~EffectorStepper() { destroy(); }
    EffectorStepper(const EffectorStepper&) = delete;
    EffectorStepper& operator=(const EffectorStepper&) = delete;

    // Recycles, then frees every pooled batch and item and the three arrays.
    void destroy();
    // Builds every effector's work, submits it, waits once and recycles. False, with a code-4 report and
    // nothing submitted, when a batch cannot be allocated.
    bool step(EffectorStepWork* const* effectors, uint32_t count, float a, float b);

    // ---- what the effectors use while they build their work ----
    // A new group listed for this step; null when it cannot be allocated.
    EffectorWorkGroup* createGroup();
    // A pooled or new item; null when it cannot be allocated.
    EffectorWorkItem* acquireItem();

    // ---- the steps of a step ----
    bool buildAndSubmit();
    void recycle();
    EffectorBatch* acquireBatch();
    void releaseBatch(EffectorBatch* batch);
    void releaseItem(EffectorWorkItem* item);

    void setScheduler(SceneTaskScheduler* scheduler) { m_scheduler = scheduler; }
    uint32_t groupCount() const { return groups.size(); }
    uint32_t pooledItemCount() const { return freeItems.size(); }
    uint32_t pooledBatchCount() const { return freeBatches.size(); }

    PointerArray groups;      // EffectorWorkGroup*
    PointerArray freeItems;   // EffectorWorkItem*
    PointerArray freeBatches; // EffectorBatch*
    uint32_t batchesInUse = 0;
    uint32_t itemsInUse = 0;

private:
    bool batchGroupItems(EffectorWorkGroup& group);
    void submitRoundRobin();

    SceneTaskScheduler* m_scheduler;
};

} // namespace vireo::physicssdk
