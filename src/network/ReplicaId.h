#pragma once
// The network name of a replicated object, shared by every connected process, and its wire form. Every
// engine message and payload that carries a replica id uses this form, so its bit layout is part of the
// engine's protocol.
//
// Wire forms (the prefix bits first, then the fields' low bytes first, each field's bits as the bit
// stream's right-aligned appendBits sends them):
//   allocated, number <= 0x3FFF:                     0 1, number in 14 bits         (16 bits)
//   allocated, number <= 0x1FFFFFFF:                 1 0 1, number in 29 bits       (32 bits)
//   scene, number <= 0x3FF and prefix <= 15:         0 0, prefix in 4, number in 10 (16 bits)
//   scene, number <= 0x3FFF and prefix <= 0x7FFF:    1 0 0, prefix in 15, number 14 (32 bits)
//   reserved 64-bit form (read only):                1 1, kind bit, nothing further
#include <cstddef>
#include <cstdint>

namespace vireo {

class BitStream;

struct ReplicaId {
    uint32_t scenePrefix = 0;    // scene replicas: the manager's scene prefix when the replica awoke
    uint32_t number = 0;         // the id proper
    uint32_t isSceneReplica = 0; // 1: stored in a scene and numbered locally; 0: allocated from a batch

    bool isZero() const { return scenePrefix == 0 && number == 0 && isSceneReplica == 0; }
    bool operator==(const ReplicaId& other) const {
        return scenePrefix == other.scenePrefix && number == other.number &&
               isSceneReplica == other.isSceneReplica;
    }
    bool operator!=(const ReplicaId& other) const { return !(*this == other); }
};

// The bytes of a replica id in a delta state: the three fields in host byte order.
inline constexpr uint32_t kReplicaIdRecordBytes = 12;
// The largest numbers and prefixes that some wire form can carry.
inline constexpr uint32_t kReplicaIdLargestAllocatedNumber = 0x1FFFFFFF;
inline constexpr uint32_t kReplicaIdLargestSceneNumber = 0x3FFF;
inline constexpr uint32_t kReplicaIdLargestScenePrefix = 0x7FFF;

// True when one of the wire forms can carry the id.
bool replicaIdIsEncodable(const ReplicaId& id);
// Appends the id's wire form. An id that no form can carry is reported as an error and false is returned
// with nothing written: the caller must not send the message, whose later fields would otherwise shift.
bool writeReplicaId(BitStream& stream, const ReplicaId& id);
// Reads a wire form. False, with the zero id and the read position where it failed, when too few bits
// remain for the form announced (no report: the caller knows which message it was reading).
bool readReplicaId(BitStream& stream, ReplicaId* id);

// The text form: "scene replica <number> of prefix <prefix>" or "replica <number>".
inline constexpr size_t kReplicaIdTextBytes = 48;
void formatReplicaId(const ReplicaId& id, char* buffer, size_t size);

} // namespace vireo
