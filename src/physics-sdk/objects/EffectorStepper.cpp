/*
 * Runs one simulation step of effector work by cutting it into batches for a task scheduler.
 * step() lets each effector add its work through the stepper, which hands out groups and items;
 * each group's items are then packed in order into batches under a cost budget. Submission starts
 * after all groups are batched, so a memory failure leaves the whole step unrun. After the
 * scheduler has finished, items and batches return to free lists for the next step, while groups
 * are deleted.
 */
#include "physics-sdk/objects/EffectorStepper.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsMutex.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <initializer_list>
#include <new>

namespace vireo::physicssdk {

namespace {

PhysicsMutex* effectorStepperNewLock() {
    return sdkNew<PhysicsMutex>(kPhysicsTagEffectorWorkGroup);
}

} // namespace

// ---- groups and batches ----

EffectorWorkGroup::EffectorWorkGroup()
    : firstLock(effectorStepperNewLock()), secondLock(effectorStepperNewLock()) {}

// Either lock may be null, because createGroup also deletes groups whose locks could not be
// allocated.
EffectorWorkGroup::~EffectorWorkGroup() {
    for (PhysicsMutex* lock : {firstLock, secondLock}) {
        if (lock != nullptr) {
            sdkDelete(lock);
        }
    }
}

// A pooled batch still holds the item pointers and lock of its last use, so this must run before
// anything is added.
void EffectorBatch::reset(PhysicsMutex* groupLock) {
    items.clear();
    spare.clear();
    load = 0;
    lock = groupLock;
    heldLock = groupLock;
}

// False means either that the item would pass the budget or that the list could not grow;
// batchGroupItems tells the two apart by trying again with an empty batch. A sum equal to the
// budget still fits. It is formed in 64 bits because in 32 bits a load of 10 plus a cost of
// 4294967290 would wrap to 4 and seem to fit.
bool EffectorBatch::tryAdd(EffectorWorkItem* item) {
    // An empty batch takes any item, so an item dearer than the budget runs in a batch of its own.
    if (items.size() != 0 && uint64_t{load} + item->cost > kEffectorBatchBudget) {
        return false;
    }
    if (!items.pushBack(item)) {
        return false;
    }
    load += item->cost;
    return true;
}

void EffectorBatch::run() {
    // Held for the whole batch. Batches of one group share its first lock, so they exclude each
    // other, while batches of different groups can run at the same time.
    ScopedPhysicsLock guard(lock != nullptr && lock->isValid() ? lock : nullptr);
    for (uint32_t i = 0; i < items.size(); ++i) {
        auto* item = static_cast<EffectorWorkItem*>(items.at(i));
        if (item->function != nullptr) {
            item->function(item->data);
        }
    }
}

// ---- the stepper ----

EffectorStepper::EffectorStepper(SceneTaskScheduler* scheduler) : m_scheduler(scheduler) {}

void EffectorStepper::destroy() {
    // Brings the items and batches still held by groups into the free lists, so that the two loops
    // below reach them as well.
    recycle();
    for (uint32_t i = 0; i < freeBatches.size(); ++i) {
        sdkDelete(static_cast<EffectorBatch*>(freeBatches.at(i)));
    }
    for (uint32_t i = 0; i < freeItems.size(); ++i) {
        physicsFree(freeItems.at(i));
    }
    groups.release();
    freeItems.release();
    freeBatches.release();
}

bool EffectorStepper::step(EffectorStepWork* const* effectors, uint32_t count, float a, float b) {
    for (uint32_t i = 0; i < count; ++i) {
        effectors[i]->buildStepWork(a, b, *this);
    }
    // No batch has been submitted when this fails, so recycling at once cannot pull items away
    // from a running task.
    if (!buildAndSubmit()) {
        recycle();
        return reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                                  "no memory for an effector batch: the effectors did not run this step");
    }
    if (m_scheduler != nullptr) {
        // The tasks use the batches, items and group locks, so all must be done before recycle()
        // takes them back.
        m_scheduler->waitAll();
    }
    recycle();
    return true;
}

EffectorWorkGroup* EffectorStepper::createGroup() {
    auto* group = sdkNew<EffectorWorkGroup>(kPhysicsTagEffectorWorkGroup);
    if (group == nullptr) {
        return nullptr;
    }
    // Stored last, so the list holds just groups with both locks. The stepper owns the group until
    // recycle() deletes it.
    if (group->firstLock == nullptr || group->secondLock == nullptr || !groups.pushBack(group)) {
        sdkDelete(group);
        return nullptr;
    }
    return group;
}

// The caller must put the item into a group's item list, since that is where recycle() looks for
// it. A pooled item is reset to its defaults so no function or data from an earlier step remains.
EffectorWorkItem* EffectorStepper::acquireItem() {
    EffectorWorkItem* item = nullptr;
    if (freeItems.size() != 0) {
        item = static_cast<EffectorWorkItem*>(freeItems.at(freeItems.size() - 1));
        freeItems.popBack();
        *item = EffectorWorkItem{};
    } else {
        item = sdkNew<EffectorWorkItem>(kPhysicsTagEffectorWorkItem);
    }
    if (item != nullptr) {
        ++itemsInUse;
    }
    return item;
}

// Cuts the group's items from its cursor on into batches; false when no batch could be had.
bool EffectorStepper::batchGroupItems(EffectorWorkGroup& group) {
    // Packs in item order and does not go back to an earlier batch. With costs of 60, 50 and 30
    // percent of the budget, the first batch takes the 60 and the second takes 50 and 30.
    EffectorBatch* batch = acquireBatch();
    if (batch == nullptr) {
        return false;
    }
    batch->reset(group.firstLock);
    for (; group.itemCursor < group.items.size(); ++group.itemCursor) {
        auto* item = static_cast<EffectorWorkItem*>(group.items.at(group.itemCursor));
        if (batch->tryAdd(item)) {
            continue;
        }
        if (!group.batches.pushBack(batch)) {
            // The group does not list this batch yet, so recycle() would miss it; batches already
            // listed are left for recycle().
            releaseBatch(batch);
            return false;
        }
        batch = acquireBatch();
        if (batch == nullptr) {
            return false;
        }
        batch->reset(group.firstLock);
        if (!batch->tryAdd(item)) {
            // Only a failed allocation makes an empty batch refuse.
            releaseBatch(batch);
            return false;
        }
    }
    // A batch holding items runs even when they cost nothing; an empty one goes back to the pool.
    const bool holdsItems = batch->items.size() != 0;
    if (holdsItems && group.batches.pushBack(batch)) {
        return true;
    }
    releaseBatch(batch);
    // Reached in two cases: an empty batch, which is a success, or a batch with items that the
    // group could not store, which is a failure.
    return !holdsItems;
}

// Every group's next batch in group order, pass after pass, so that the first batches of all groups go
// out before any second one.
void EffectorStepper::submitRoundRobin() {
    // Groups with 3 and 1 batches go out as A0, B0, A1, A2. A pass repeats while some group has
    // batches left. The scheduler must not be null, which buildAndSubmit checks.
    bool more = true;
    while (more) {
        more = false;
        for (uint32_t i = 0; i < groups.size(); ++i) {
            auto* group = static_cast<EffectorWorkGroup*>(groups.at(i));
            if (group->nextBatch >= group->batches.size()) {
                continue;
            }
            m_scheduler->submit(static_cast<EffectorBatch*>(group->batches.at(group->nextBatch)));
            ++group->nextBatch;
            more = more || group->nextBatch < group->batches.size();
        }
    }
}

bool EffectorStepper::buildAndSubmit() {
    for (uint32_t i = 0; i < groups.size(); ++i) {
        if (!batchGroupItems(*static_cast<EffectorWorkGroup*>(groups.at(i)))) {
            return false;
        }
    }
    // Without a scheduler the batches are built but not submitted, and step() just recycles them.
    if (m_scheduler != nullptr) {
        submitRoundRobin();
    }
    return true;
}

void EffectorStepper::recycle() {
    for (uint32_t i = 0; i < groups.size(); ++i) {
        auto* group = static_cast<EffectorWorkGroup*>(groups.at(i));
        // Released from back to front because the free list hands out its last entry first: items
        // A, B, C are pushed as C, B, A and come out again as A, B, C.
        for (uint32_t k = group->items.size(); k > 0; --k) {
            releaseItem(static_cast<EffectorWorkItem*>(group->items.at(k - 1)));
        }
        for (uint32_t k = group->batches.size(); k > 0; --k) {
            releaseBatch(static_cast<EffectorBatch*>(group->batches.at(k - 1)));
        }
        sdkDelete(group);
    }
    groups.clear();
}

// The batch comes back as it was left, so the caller has to reset it. Each batch obtained here
// must end in releaseBatch to keep batchesInUse right.
EffectorBatch* EffectorStepper::acquireBatch() {
    EffectorBatch* batch = nullptr;
    if (freeBatches.size() != 0) {
        batch = static_cast<EffectorBatch*>(freeBatches.at(freeBatches.size() - 1));
        freeBatches.popBack();
    } else if ((batch = sdkNew<EffectorBatch>(kPhysicsTagEffectorBatch, this)) != nullptr) {
    }
    if (batch != nullptr) {
        ++batchesInUse;
    }
    return batch;
}

void EffectorStepper::releaseBatch(EffectorBatch* batch) {
    --batchesInUse;
    if (!freeBatches.pushBack(batch)) {
        // No room to pool it: it goes now rather than being lost.
        sdkDelete(batch);
    }
}

void EffectorStepper::releaseItem(EffectorWorkItem* item) {
    --itemsInUse;
    if (!freeItems.pushBack(item)) {
        // Freed as plain memory, as in destroy(), so no destructor runs for an item.
        physicsFree(item);
    }
}

} // namespace vireo::physicssdk
