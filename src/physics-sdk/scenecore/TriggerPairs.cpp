/*
 * Turns two steps' trigger overlaps into enter, stay and leave reports. updateTriggerReports
 * hashes the previous records into chained buckets, looks up each current record there and marks
 * the match; previous records left unmarked either leave or, while both sides count as asleep, are
 * carried into the current array. Both arrays then swap roles, so the carried records are among
 * what the next call compares with. A shape being released must be taken out through removeShape,
 * since the records hold plain pointers that the next call follows.
 */
#include "physics-sdk/scenecore/TriggerPairs.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"

#include <cstring>
#include <utility>

namespace vireo::physicssdk {

namespace {

// Bytes of scratch the lookup keeps on the stack at most.
constexpr uint32_t kTriggerStackScratch = 4096;

// A scratch block: on the stack when twice its size fits the SDK's temporary stack limit and the local
// buffer, else from the secondary allocator.
class TriggerScratch {
public:
    TriggerScratch(uint8_t* local, uint32_t localSize, uint32_t size) {
        // The 64-bit product keeps twice a large size from wrapping. With 1024 buckets the heads
        // need 4096 bytes, which just fits the local buffer; 2048 buckets go to the allocator.
        if (2ull * size <= getPhysicsTempStackLimit() && size <= localSize) {
            block = local;
        } else {
            block = static_cast<uint8_t*>(allocateScratch(size == 0 ? 1 : size, kScratchFlagsCallScratch));
            owned = block != nullptr;
        }
    }
    ~TriggerScratch() {
        if (owned) {
            freeScratch(block);
        }
    }
    TriggerScratch(const TriggerScratch&) = delete;
    TriggerScratch& operator=(const TriggerScratch&) = delete;

    uint8_t* block = nullptr;

private:
    bool owned = false;
};

bool reportsStatus(const ShapeCore* trigger, uint32_t status) {
    return (trigger->triggerBits() & status) != 0;
}

} // namespace

bool shapeActorAsleep(const ShapeCore* shape) {
    const ActorCore* actor = shape->getOwner();
    return actor == nullptr || !actor->isAwake();
}

void TriggerPairBuffers::removeShape(const ShapeCore* shape) {
    // Between steps the overlaps wait in the previous array, which the next comparison reads: a released
    // shape leaves both.
    for (RecordArray<TriggerRecord>* records : {previous, current}) {
        for (uint32_t i = 0; i < records->size();) {
            const TriggerRecord& record = (*records)[i];
            if (record.trigger == shape || record.other == shape) {
                // The record swapped into slot i has not been tested yet, so i stays where it is.
                records->removeSwapAt(i);
            } else {
                ++i;
            }
        }
    }
}

void updateTriggerReports(TriggerPairBuffers& buffers, TriggerReportArray& reports) {
    RecordArray<TriggerRecord>& previous = *buffers.previous;
    RecordArray<TriggerRecord>& current = *buffers.current;
    const uint32_t n = previous.size();
    const uint32_t buckets = nextPowerOfTwoAbove(n);

    alignas(4) uint8_t headsLocal[kTriggerStackScratch];
    alignas(4) uint8_t nextLocal[kTriggerStackScratch];
    uint8_t matchedLocal[kTriggerStackScratch];
    TriggerScratch headsBlock(headsLocal, sizeof headsLocal, 4 * buckets);
    TriggerScratch nextBlock(nextLocal, sizeof nextLocal, 4 * n);
    TriggerScratch matchedBlock(matchedLocal, sizeof matchedLocal, n);
    if (headsBlock.block == nullptr || nextBlock.block == nullptr || matchedBlock.block == nullptr) {
        return;
    }
    auto* heads = reinterpret_cast<int32_t*>(headsBlock.block);
    auto* next = reinterpret_cast<int32_t*>(nextBlock.block);
    uint8_t* matched = matchedBlock.block;
    for (uint32_t b = 0; b < buckets; ++b) {
        heads[b] = -1;
    }
    std::memset(matched, 0, n);
    const auto bucketOf = [buckets](const TriggerRecord& record) {
        return static_cast<uint32_t>(
                   hashShapeIndexPair(record.trigger->shapeIndex, record.other->shapeIndex)) &
               (buckets - 1);
    };
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t bucket = bucketOf(previous[i]);
        // New records go to the head of the chain: if records 0 and 3 share a bucket, heads holds
        // 3, next[3] is 0 and next[0] is -1, which ends the walk.
        next[i] = heads[bucket];
        heads[bucket] = static_cast<int32_t>(i);
    }

    const uint32_t currentCount = current.size();
    for (uint32_t q = 0; q < currentCount; ++q) {
        const TriggerRecord record = current[q];
        uint32_t status = kTriggerEnter;
        for (int32_t i = heads[bucketOf(record)]; i >= 0; i = next[i]) {
            // Different pairs can share a bucket, so the pointers decide; the two shapes must also
            // hold the same roles as before.
            if (previous[static_cast<uint32_t>(i)].trigger == record.trigger &&
                previous[static_cast<uint32_t>(i)].other == record.other) {
                matched[i] = 1;
                status = kTriggerStay;
                break;
            }
        }
        if (reportsStatus(record.trigger, status)) {
            reports.pushBack(TriggerReport{record.trigger, record.other, status});
        }
    }

    for (uint32_t i = 0; i < n; ++i) {
        if (matched[i] != 0) {
            continue;
        }
        const TriggerRecord& record = previous[i];
        ShapeCore* trigger = record.trigger;
        ShapeCore* other = record.other;
        uint8_t triggerWasAsleep = record.triggerAsleep;
        uint8_t otherWasAsleep = record.otherAsleep;
        // The shape recorded as trigger may have no trigger bits now; the other shape then takes
        // the role, and the sleep flags change places with the shapes.
        if (trigger->triggerBits() == 0) {
            std::swap(trigger, other);
            std::swap(triggerWasAsleep, otherWasAsleep);
        }
        const bool triggerAsleep = shapeActorAsleep(trigger);
        const bool otherAsleep = shapeActorAsleep(other);
        uint32_t status = kTriggerLeave;
        // Each side passes when it sleeps now or slept when recorded. A pair recorded asleep whose
        // trigger has just woken is kept once more with triggerAsleep 0; if the trigger stays
        // awake and no overlap is found next time, it leaves.
        if ((triggerAsleep || triggerWasAsleep != 0) && (otherWasAsleep != 0 || otherAsleep)) {
            current.pushBack(TriggerRecord{trigger, other, static_cast<uint8_t>(triggerAsleep ? 1 : 0),
                                           static_cast<uint8_t>(otherAsleep ? 1 : 0)});
            status = kTriggerStay;
        }
        if (reportsStatus(trigger, status)) {
            reports.pushBack(TriggerReport{trigger, other, status});
        }
    }

    buffers.previous = &current;
    buffers.current = &previous;
    buffers.current->clear();
}

} // namespace vireo::physicssdk
