// libFuzzer entry point for the engine network layer's own readers of wire bytes: the first input byte
// chooses the reader, the rest is its input.
//   0: a state-stream pass read with a delta state: the next byte gives the previous state's length, then
//      those bytes are the previous state and the rest is the message; a fixed order of every kind of value
//      is read. The reader's new state must have exactly the byte form of the values read (each string and
//      block its length word and bytes), however short or damaged the message and the previous state.
//   1: replica ids read one after another until a read fails; every id read must be encodable and write
//      back to bits that read back as the same id.
//   2: a message of the master server (its id first) handed to a session manager without a network
//      manager: every row it lists must come from a row of at least 13 cells, with its address texts at
//      most 16 characters.
// No allocation may be sized by a count from the input: the allocation hook traps on one block above 4 MiB.
// The seeds are messages of each kind as the writers make them.
#include "FuzzSupport.h"

#include "core/memory/MemoryManager.h"

#include "math/Quaternion.h"
#include "math/Vector.h"
#include "network/NetworkSessionManager.h"
#include "network/ReplicaId.h"
#include "network/StateStream.h"
#include "network/peer/BitStream.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/TextCompressor.h"
#include "network/peer/UdpPeer.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

constexpr size_t kServicesFuzzLargestBlock = 4u * 1024u * 1024u;

enum ServicesFuzzReader : uint8_t {
    kServicesFuzzStateStream = 0,
    kServicesFuzzReplicaIds = 1,
    kServicesFuzzListing = 2,
    kServicesFuzzReaderCount = 3,
};

void* servicesFuzzAllocate(size_t size, const char*, int) {
    if (size > kServicesFuzzLargestBlock) {
        __builtin_trap(); // an allocation sized by what the wire said
    }
    return std::malloc(size);
}

void* servicesFuzzReallocate(void* block, size_t size, const char*, int) {
    if (size > kServicesFuzzLargestBlock) {
        __builtin_trap();
    }
    return std::realloc(block, size);
}

NetworkSessionManager* g_servicesListing = nullptr;

// One pass over every kind of value; returns the bytes its values take in a delta state.
size_t servicesFuzzPass(StateStream& stream) {
    bool flag = false;
    uint8_t byte = 0;
    int16_t shortValue = 0;
    int32_t count = 0;
    float speed = 0;
    Vector3 position{0, 0, 0};
    Quaternion rotation{0, 0, 0, 1};
    ReplicaId owner;
    uint8_t block[7] = {};
    String name;
    stream.serializeBool(flag);
    stream.serializeByte(byte);
    stream.serializeInt16(shortValue);
    stream.serializeInt32(count);
    stream.serializeFloat(speed, 0.01f);
    stream.serializeVector3(position, 0.001f);
    stream.serializeQuaternion(rotation, 0.0f);
    stream.serializeReplicaId(owner);
    stream.serializeBytes(block, sizeof(block));
    stream.serializeString(name);
    return 1 + 1 + 2 + 4 + 4 + 12 + 16 + kReplicaIdRecordBytes + 4 + sizeof(block) + 4 + name.size();
}

void servicesFuzzStateStream(const uint8_t* data, size_t size) {
    if (size == 0) {
        return;
    }
    const size_t previousSize = data[0] < size - 1 ? data[0] : size - 1;
    const std::vector<uint8_t> previous(data + 1, data + 1 + previousSize);
    const std::vector<uint8_t> message(data + 1 + previousSize, data + size);
    BitStream stream(message.data(), uint32_t(message.size()), false);
    ByteVector next;
    StateStream reader(&stream, &next, previous.data(), uint32_t(previous.size()), true);
    const size_t expected = servicesFuzzPass(reader);
    if (next.size() != expected) {
        __builtin_trap(); // the new state must hold exactly the values read
    }
}

void servicesFuzzReplicaIds(const uint8_t* data, size_t size) {
    BitStream stream(data, uint32_t(size), false);
    ReplicaId id;
    while (readReplicaId(stream, &id)) {
        BitStream written;
        if (!writeReplicaId(written, id)) {
            __builtin_trap(); // every id that reads must be writable
        }
        ReplicaId back{1, 1, 1};
        if (!readReplicaId(written, &back) || !(back == id)) {
            __builtin_trap();
        }
    }
}

void servicesFuzzListing(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    InboundMessage message;
    message.data = bytes.data();
    message.length = uint32_t(bytes.size());
    message.sender = NetAddress(0x0100007Fu, kDefaultMasterServerPort);
    g_servicesListing->handleMessage(message);
    for (const ListedServer& server : g_servicesListing->copyServerList()) {
        for (const String& address : server.localAddresses) {
            if (address.size() > 16) {
                __builtin_trap();
            }
        }
    }
    g_servicesListing->clearServerList();
}

// ---- seeds ----

void servicesFuzzAddStream(FuzzSeeds& seeds, const char* name, uint8_t reader, const BitStream& stream,
                           const std::vector<uint8_t>& prefix) {
    std::vector<uint8_t> bytes{reader};
    bytes.insert(bytes.end(), prefix.begin(), prefix.end());
    bytes.insert(bytes.end(), stream.getData(), stream.getData() + stream.getBytesUsed());
    seeds.add(name, bytes.data(), bytes.size());
}

void servicesFuzzWriteSeeds(FuzzSeeds& seeds) {
    {
        BitStream stream;
        ByteVector state;
        StateStream writer(&stream, &state, nullptr, 0, false);
        servicesFuzzPass(writer);
        servicesFuzzAddStream(seeds, "state-first-pass", kServicesFuzzStateStream, stream, {0});
        BitStream again;
        ByteVector next;
        StateStream second(&again, &next, state.data(), uint32_t(state.size()), false);
        servicesFuzzPass(second);
        std::vector<uint8_t> prefix{uint8_t(state.size())};
        prefix.insert(prefix.end(), state.begin(), state.end());
        servicesFuzzAddStream(seeds, "state-unchanged-pass", kServicesFuzzStateStream, again, prefix);
    }
    {
        BitStream stream;
        for (const ReplicaId& id :
             {ReplicaId{0, 5, 0}, ReplicaId{0, 0x12345, 0}, ReplicaId{3, 9, 1}, ReplicaId{900, 77, 1}}) {
            writeReplicaId(stream, id);
        }
        servicesFuzzAddStream(seeds, "replica-ids", kServicesFuzzReplicaIds, stream, {});
    }
    {
        BitStream confirmed;
        const uint8_t id = kMsgListingRowConfirmed;
        confirmed.appendBytes(&id, 1);
        confirmed.appendValue(uint32_t(7));
        servicesFuzzAddStream(seeds, "row-confirmed", kServicesFuzzListing, confirmed, {});
        BitStream notice;
        const uint8_t noticeId = kMsgListingNotice;
        notice.appendBytes(&noticeId, 1);
        notice.appendValue(uint32_t(5));
        notice.appendBytes("hello", 5);
        servicesFuzzAddStream(seeds, "notice", kServicesFuzzListing, notice, {});
        BitStream table;
        const uint8_t tableId = kMsgListingQueryResult;
        table.appendBytes(&tableId, 1);
        table.appendValue(uint32_t(kListingReceivedCells));
        for (uint32_t i = 0; i < kListingReceivedCells; ++i) {
            getTextCompressor()->encodeText("column", 32, table, 0);
            const uint8_t type =
                i == 9 ? kColumnBinary : (i == 5 || i >= 11 ? kColumnString : kColumnNumeric);
            table.appendBits(&type, 8, true);
        }
        table.appendValue(uint32_t(1));
        table.appendValue(uint32_t(1));
        table.appendValue(uint32_t(kListingReceivedCells));
        for (uint32_t i = 0; i < kListingReceivedCells; ++i) {
            table.appendValue(i);
            TableCell cell;
            const uint32_t type =
                i == 9 ? kColumnBinary : (i == 5 || i >= 11 ? kColumnString : kColumnNumeric);
            if (type == kColumnString) {
                cell.setString("text");
            } else if (type == kColumnBinary) {
                cell.setBinary(reinterpret_cast<const uint8_t*>("10.0.0.1\0\0\0\0\0\0\0\0"), 16);
            } else {
                cell.setNumber(int32_t(i + 1));
            }
            cell.transferOut(table, type);
        }
        servicesFuzzAddStream(seeds, "server-list", kServicesFuzzListing, table, {});
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::peerAllocationHooks().allocate = vireo::servicesFuzzAllocate;
    vireo::peerAllocationHooks().reallocate = vireo::servicesFuzzReallocate;
    vireo::TextCompressor::retainShared();
    vireo::fuzzWriteSeedsWhenAsked(vireo::servicesFuzzWriteSeeds);
    vireo::g_servicesListing = VIREO_NEW(vireo::NetworkSessionManager, vireo::kMemLabelDefault,
                                         vireo::kMemLabelDefault, vireo::kCreateUnlocked);
    // Destroyed before the leak check at the end of the run.
    std::atexit([] { VIREO_DELETE(vireo::g_servicesListing, vireo::kMemLabelDefault); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    switch (data[0] % vireo::kServicesFuzzReaderCount) {
    case vireo::kServicesFuzzStateStream:
        vireo::servicesFuzzStateStream(data + 1, size - 1);
        break;
    case vireo::kServicesFuzzReplicaIds:
        vireo::servicesFuzzReplicaIds(data + 1, size - 1);
        break;
    default:
        vireo::servicesFuzzListing(data + 1, size - 1);
        break;
    }
    return 0;
}
