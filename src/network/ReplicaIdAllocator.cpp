/*
 * Divides the id numbers into equal batches, batch n starting at n * batchSize, and hands single
 * ids out of the batches held. Batches come in through allocateBatch and addOwnBatch or through
 * addReceivedBatch, and takeId uses up their ranges in order of arrival. ownerOf goes back from a
 * number to its batch by division, so batchSize must not change while batches are held; reset
 * therefore empties everything when it sets a new size.
 */
#include "network/ReplicaIdAllocator.h"

#include "core/log/Log.h"

namespace vireo {

ReplicaIdAllocator::ReplicaIdAllocator()
    : batchOwners(kMemLabelDefault), receivedBatches(kMemLabelDefault), available(kMemLabelDefault) {}

bool ReplicaIdAllocator::reset(int32_t newBatchSize, int32_t newReserve, int32_t newDefaultOwner,
                               int32_t newOwnIdForReceived) {
    // batchesNeeded and ownerOf divide by the size, so zero must never get in.
    if (newBatchSize < 1) {
        VIREO_REPORT_ERROR("A replica-id batch size below 1 was refused");
        return false;
    }
    batchOwners.clear();
    receivedBatches.clear();
    available.clear();
    outstandingRequests = 0;
    batchSize = newBatchSize;
    reserve = newReserve;
    defaultOwner = newDefaultOwner;
    ownIdForReceived = newOwnIdForReceived;
    return true;
}

bool ReplicaIdAllocator::batchFitsEncoding(uint32_t batch) const {
    // The 64-bit product cannot wrap for a huge batch number. With a size of 50, batch 10737417 is
    // the last that fits, ending at id 536870899.
    const uint64_t last = uint64_t(batch) * uint64_t(batchSize) + uint64_t(batchSize) - 1;
    return last <= kReplicaIdLargestAllocatedNumber;
}

int32_t ReplicaIdAllocator::allocateBatch(int32_t player) {
    // A batch's number is its index in batchOwners, which is how ownerOf finds the player again.
    const uint32_t batch = uint32_t(batchOwners.size());
    if (!batchFitsEncoding(batch)) {
        VIREO_REPORT_ERROR("No replica-id batch is left whose ids the network can name");
        return -1;
    }
    batchOwners.push_back(player);
    return int32_t(batch);
}

void ReplicaIdAllocator::addOwnBatch(int32_t batch) {
    // The -1 of a failed allocateBatch may be passed straight in.
    if (batch < 0) {
        return;
    }
    ReplicaIdRange range;
    range.start = uint32_t(batch) * uint32_t(batchSize);
    range.count = uint32_t(batchSize);
    if (batch == 0) {
        range.start = 1;
        range.count = uint32_t(batchSize) - 1;
    }
    // An empty range, as batch 0 gives with a size of 1, must stay out: takeId would hand out its
    // start and wrap the count.
    if (range.count > 0) {
        available.push_back(range);
    }
}

bool ReplicaIdAllocator::addReceivedBatch(uint32_t batch) {
    if (!batchFitsEncoding(batch)) {
        VIREO_REPORT_ERROR("A replica-id batch whose ids the network cannot name was refused");
        return false;
    }
    receivedBatches.push_back(int32_t(batch));
    ReplicaIdRange range;
    range.start = batch * uint32_t(batchSize);
    range.count = uint32_t(batchSize);
    // Batch 0's first id is the zero id, which names no replica.
    if (range.start == 0) {
        range.start = 1;
        range.count -= 1;
    }
    if (range.count > 0) {
        available.push_back(range);
    }
    return true;
}

ReplicaId ReplicaIdAllocator::takeId() {
    ReplicaId id;
    if (available.empty()) {
        return id;
    }
    ReplicaIdRange& range = available[0];
    id.number = range.start;
    range.start += 1;
    range.count -= 1;
    if (range.count == 0) {
        available.erase(size_t(0));
    }
    return id;
}

uint32_t ReplicaIdAllocator::countAvailable() const {
    uint64_t sum = 0;
    for (const ReplicaIdRange& range : available) {
        sum += range.count;
    }
    return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(sum);
}

uint32_t ReplicaIdAllocator::batchesNeeded() const {
    // Each outstanding request counts as a full batch. With a reserve of 100, a size of 50, 30 ids
    // left and one request under way, 80 are held and one more batch is needed.
    const int64_t held = int64_t(countAvailable()) + int64_t(batchSize) * int64_t(outstandingRequests);
    if (held >= reserve) {
        return 0;
    }
    return uint32_t((int64_t(reserve) - held - 1) / batchSize + 1);
}

int32_t ReplicaIdAllocator::ownerOf(const ReplicaId& id) const {
    if (id.isSceneReplica != 0) {
        return defaultOwner;
    }
    const uint32_t batch = id.number / uint32_t(batchSize);
    // Without received batches the own table decides: at size 50, id 120 lies in batch 2.
    // Otherwise a batch not received counts as the default owner's.
    if (receivedBatches.empty()) {
        return batch < batchOwners.size() ? batchOwners[batch] : -1;
    }
    for (int32_t received : receivedBatches) {
        if (uint32_t(received) == batch) {
            return ownIdForReceived;
        }
    }
    return defaultOwner;
}

} // namespace vireo
