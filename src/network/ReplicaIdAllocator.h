#pragma once
// The allocator that hands out replica ids in batches. The server owns the batch table and grants batches
// to players (a fresh batch per request); a client keeps the batches it was given. Every batch's ids stay
// within what the replica id's wire form can carry.

#include "core/containers/DynamicArray.h"
#include "network/ReplicaId.h"

#include <cstdint>

namespace vireo {

// Ids handed out per batch by a server, and the most batches one welcome or one grant may carry.
inline constexpr int32_t kReplicaIdBatchSize = 50;
inline constexpr uint32_t kMostWelcomeBatches = 1024;
// The most ids a process may keep in reserve: a reserve that would need more than a welcome can carry is
// refused.
inline constexpr int32_t kMostReplicaIdReserve = kReplicaIdBatchSize * int32_t(kMostWelcomeBatches);

struct ReplicaIdRange {
    uint32_t start = 0;
    uint32_t count = 0;
};

class ReplicaIdAllocator {
public:
    ReplicaIdAllocator();

    // Empties the three vectors and the outstanding requests. A batch size below 1 is refused with an
    // error report (the allocator keeps its previous size) and gives false.
    bool reset(int32_t batchSize, int32_t reserve, int32_t defaultOwner, int32_t ownIdForReceived);
    // The new batch's number, owned by player; -1 when the next batch's ids would leave the compact form.
    int32_t allocateBatch(int32_t player);
    // Makes a batch this process allocated for itself available (batch 0 starts at id 1: 0 names none).
    void addOwnBatch(int32_t batch);
    // Records a batch the server granted and makes its ids available; false (with an error report) when the
    // batch's ids would leave the compact form.
    bool addReceivedBatch(uint32_t batch);
    // The next id, or the zero id when none is available.
    ReplicaId takeId();
    // How many batches are needed to bring the available ids (and those requested) up to the reserve.
    uint32_t batchesNeeded() const;
    int32_t ownerOf(const ReplicaId& id) const;

    int32_t getBatchSize() const { return batchSize; }
    int32_t getReserve() const { return reserve; }
    void setReserve(int32_t value) { reserve = value; }
    uint32_t countAvailable() const;

    // ---- fields (the design's names) ----
    DynamicArray<int32_t> batchOwners;
    DynamicArray<int32_t> receivedBatches;
    DynamicArray<ReplicaIdRange> available;
    int32_t batchSize = kReplicaIdBatchSize;
    int32_t reserve = 100;
    int32_t outstandingRequests = 0;
    int32_t ownIdForReceived = -1;
    int32_t defaultOwner = 0;

private:
    bool batchFitsEncoding(uint32_t batch) const;
};

} // namespace vireo
