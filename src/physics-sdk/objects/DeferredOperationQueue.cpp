/*
 * Holds back scene operations that arrive during simulation and runs them later in one pass.
 * queueOperation either performs its operation directly or appends it to the pending list, which
 * it shares with queueCheck. flush runs that list in order, and checks that answer true add their
 * candidate to the release list. Memory is given back only after the last entry has run, so
 * entries can still refer to doomed or nominated objects.
 */
#include "physics-sdk/objects/DeferredOperationQueue.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// Splits the operand pair into two words: 0x0000000200000001 gives first 1 and second 2.
// deferredOperands reverses this.
DeferredOperation deferredEntry(uint64_t operands, uint32_t third, DeferredReleaseObject* fourth,
                                uint32_t kind) {
    DeferredOperation entry;
    entry.first = static_cast<uint32_t>(operands);
    entry.second = static_cast<uint32_t>(operands >> 32);
    entry.third = third;
    entry.fourth = fourth;
    entry.kind = kind;
    return entry;
}

uint64_t deferredOperands(const DeferredOperation& entry) {
    // second is widened before the shift, because shifting a 32-bit value by 32 is undefined.
    return static_cast<uint64_t>(entry.first) | (static_cast<uint64_t>(entry.second) << 32);
}

} // namespace

// Runs no pass: the derived part that supplies performOperation is already gone at this point.
DeferredOperationQueue::~DeferredOperationQueue() = default;

int32_t DeferredOperationQueue::queueOperation(uint64_t operands, uint32_t third) {
    if ((sceneFlags() & kSceneFlagOperationsAtOnce) != 0 || !isSimulating()) {
        return performOperation(operands, third);
    }
    appendPending(deferredEntry(operands, third, nullptr, kDeferredKindOperation));
    return 0;
}

// Unlike an operation, a check is queued even when the scene is not simulating, so its answer
// always waits for flush.
void DeferredOperationQueue::queueCheck(uint64_t operands, uint32_t third, DeferredReleaseObject* candidate) {
    appendPending(deferredEntry(operands, third, candidate, kDeferredKindCheck));
}

void DeferredOperationQueue::addDoomed(void* object) {
    m_doomed.pushBack(object);
}

bool DeferredOperationQueue::appendPending(const DeferredOperation& entry) {
    if (!m_pending.pushBack(entry)) {
        return reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                                  "The scene could not keep a deferred operation for after the step");
    }
    return true;
}

void DeferredOperationQueue::flush() {
    m_toRelease.clear();
    // By index, on a copy: an operation of the pass may queue further entries and move the list.
    for (uint32_t i = 0; i < m_pending.size(); ++i) {
        // The size is read again on each turn, so entries appended by this one are reached too. A
        // reference into the list could dangle once it grows.
        const DeferredOperation entry = m_pending[i];
        runEntry(entry);
    }
    m_pending.clear();
    freeDoomed();
    destroyNominated();
}

void DeferredOperationQueue::runEntry(const DeferredOperation& entry) {
    switch (entry.kind) {
    case kDeferredKindOperation:
        performOperation(deferredOperands(entry), entry.third);
        break;
    case kDeferredKindCheck:
        if (performDeferredCheck(entry, entry.fourth, entry.third)) {
            nominate(entry.fourth);
        }
        break;
    default:
        break;
    }
}

// The search keeps a candidate named by several checks from being destroyed twice.
void DeferredOperationQueue::nominate(DeferredReleaseObject* candidate) {
    for (uint32_t i = 0; i < m_toRelease.size(); ++i) {
        if (m_toRelease.at(i) == candidate) {
            return;
        }
    }
    m_toRelease.pushBack(candidate);
}

void DeferredOperationQueue::freeDoomed() {
    for (uint32_t i = 0; i < m_doomed.size(); ++i) {
        physicsFreeIfSet(m_doomed.at(i));
    }
    m_doomed.clear();
}

void DeferredOperationQueue::destroyNominated() {
    for (uint32_t i = 0; i < m_toRelease.size(); ++i) {
        // The cast restores the pointer type that nominate stored, and the virtual destructor then
        // reaches the object's real class.
        auto* object = static_cast<DeferredReleaseObject*>(m_toRelease.at(i));
        if (object != nullptr) {
            sdkDelete(object);
        }
    }
    m_toRelease.clear();
}

} // namespace vireo::physicssdk
