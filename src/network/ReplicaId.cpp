// Replica ids on the wire: choosing the form, writing and reading it.
#include "network/ReplicaId.h"

#include "core/log/Log.h"
#include "network/peer/BitStream.h"

#include <cstdio>

namespace vireo {

namespace {

// These limits are the largest values of the short form's fields: 14 bits hold up to 16383, 10
// bits up to 1023 and 4 bits up to 15. They must change together with the widths in writeReplicaId
// and readReplicaId.
constexpr uint32_t kReplicaIdShortNumberLimit = 0x3FFF;
constexpr uint32_t kReplicaIdShortSceneNumberLimit = 0x3FF;
constexpr uint32_t kReplicaIdShortScenePrefixLimit = 15;
constexpr uint32_t kReplicaIdShortFormBits = 16;
// Bits after the two form bits that the long and the reserved forms need.
constexpr uint32_t kReplicaIdLongFormRestBits = 30;
constexpr uint32_t kReplicaIdReservedFormRestBits = 62;

// A field's bits: its little-endian bytes, the last partial byte right-aligned.
void replicaIdAppendField(BitStream& stream, uint32_t value, uint32_t bits) {
    // Shifting the bytes out keeps the wire order independent of the host's. At most 32 bits fit;
    // 0x1234 in 14 bits goes out as 0x34, then the low six bits of 0x12.
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    stream.appendBits(bytes, bits, true);
}

uint32_t replicaIdTakeField(BitStream& stream, uint32_t bits) {
    // Bytes that a narrow field does not reach must be zero, because all four are combined.
    // Running out of bits is not detected here, so readReplicaId checks the remaining bits first.
    uint8_t bytes[4] = {};
    stream.takeBits(bytes, bits, true);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool replicaIdFitsShortForm(const ReplicaId& id) {
    if (id.isSceneReplica != 0) {
        return id.number <= kReplicaIdShortSceneNumberLimit &&
               id.scenePrefix <= kReplicaIdShortScenePrefixLimit;
    }
    return id.number <= kReplicaIdShortNumberLimit;
}

} // namespace

// An allocated id's scenePrefix is neither examined nor sent, so the reader gets it back as zero.
bool replicaIdIsEncodable(const ReplicaId& id) {
    if (id.isSceneReplica != 0) {
        return id.number <= kReplicaIdLargestSceneNumber && id.scenePrefix <= kReplicaIdLargestScenePrefix;
    }
    return id.number <= kReplicaIdLargestAllocatedNumber;
}

bool writeReplicaId(BitStream& stream, const ReplicaId& id) {
    // Refusing before the first append is what leaves the stream untouched on failure.
    if (!replicaIdIsEncodable(id)) {
        char text[kReplicaIdTextBytes];
        formatReplicaId(id, text, sizeof(text));
        VIREO_REPORT_DETAIL("A replica id is too large for the network", text, kDiagnosticError, 0);
        return false;
    }
    const bool scene = id.isSceneReplica != 0;
    if (replicaIdFitsShortForm(id)) {
        stream.appendZeroBit();
        stream.appendFlag(!scene);
        if (scene) {
            replicaIdAppendField(stream, id.scenePrefix, 4);
            replicaIdAppendField(stream, id.number, 10);
        } else {
            replicaIdAppendField(stream, id.number, 14);
        }
        return true;
    }
    // Allocated number 16384 is one too large for 14 bits, so it goes out as 1 0 1 and 29 bits, 32
    // in all.
    stream.appendOneBit();
    stream.appendZeroBit();
    stream.appendFlag(!scene);
    if (scene) {
        replicaIdAppendField(stream, id.scenePrefix, 15);
        replicaIdAppendField(stream, id.number, 14);
    } else {
        replicaIdAppendField(stream, id.number, 29);
    }
    return true;
}

bool readReplicaId(BitStream& stream, ReplicaId* id) {
    *id = ReplicaId();
    // No form is shorter than 16 bits, so this one check covers the whole short form and both form
    // bits of the others.
    if (stream.unreadBits() < kReplicaIdShortFormBits) {
        return false;
    }
    if (!stream.takeBit()) {
        const bool allocated = stream.takeBit();
        if (allocated) {
            id->number = replicaIdTakeField(stream, 14);
        } else {
            id->isSceneReplica = 1;
            id->scenePrefix = replicaIdTakeField(stream, 4);
            id->number = replicaIdTakeField(stream, 10);
        }
        return true;
    }
    const bool reservedForm = stream.takeBit();
    const uint32_t restBits = reservedForm ? kReplicaIdReservedFormRestBits : kReplicaIdLongFormRestBits;
    // The two form bits are already consumed: a long form with just 16 bits to begin with has 14
    // left, not 30, and fails with the id still zero.
    if (stream.unreadBits() < restBits) {
        return false;
    }
    const bool allocated = stream.takeBit();
    id->isSceneReplica = allocated ? 0 : 1;
    // The number and prefix stay zero here, and reading stops right after the kind bit.
    if (reservedForm) {
        return true;
    }
    if (allocated) {
        id->number = replicaIdTakeField(stream, 29);
    } else {
        id->scenePrefix = replicaIdTakeField(stream, 15);
        id->number = replicaIdTakeField(stream, 14);
    }
    return true;
}

// The longest text, with two ten-digit numbers, takes 45 characters and the terminator, which fits
// kReplicaIdTextBytes.
void formatReplicaId(const ReplicaId& id, char* buffer, size_t size) {
    if (id.isSceneReplica != 0) {
        std::snprintf(buffer, size, "scene replica %u of prefix %u", id.number, id.scenePrefix);
    } else {
        std::snprintf(buffer, size, "replica %u", id.number);
    }
}

} // namespace vireo
