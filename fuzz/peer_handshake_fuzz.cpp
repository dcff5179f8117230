// libFuzzer entry point for the peer's handshake: a started peer (4 slots, security on, a join password) is
// fed the input on its own update thread (through its per-cycle callback, so nothing races it) as records of
// a selector byte, a 2-byte little-endian length and that many bytes. An even selector hands the bytes to
// the unconnected message handler as a datagram from one of four loopback senders; an odd one hands them to
// the handling of a delivered connected message on that sender's slot, put in the state (selector / 8) mod 9
// first. Any input must leave the peer without a crash or a hang, no field may be read beyond the bytes
// given (each record is a block of exactly its length), and no allocation may be sized by a remote count:
// the allocation hooks trap on one block above 4 MiB. The seeds are the handshake's own messages.
#include "FuzzSupport.h"

#include "core/threads/Mutex.h"
#include "network/peer/BitStream.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

constexpr size_t kHandshakeFuzzLargestBlock = 4u * 1024u * 1024u;
constexpr uint32_t kHandshakeFuzzLoopback = 0x0100007F;
constexpr uint16_t kHandshakeFuzzFirstPort = 9;

void* handshakeFuzzAllocate(size_t size, const char*, int) {
    if (size > kHandshakeFuzzLargestBlock) {
        __builtin_trap(); // an allocation sized by what a remote peer said
    }
    return std::malloc(size);
}

void* handshakeFuzzReallocate(void* block, size_t size, const char*, int) {
    if (size > kHandshakeFuzzLargestBlock) {
        __builtin_trap();
    }
    return std::realloc(block, size);
}

struct HandshakeFuzzRun {
    const uint8_t* data = nullptr;
    size_t size = 0;
    std::atomic<bool> pending{false};
};

HandshakeFuzzRun g_handshakeRun;
UdpPeer* g_handshakePeer = nullptr;

void handshakeFuzzRecord(UdpPeer& peer, uint8_t selector, const uint8_t* bytes, uint32_t length) {
    const NetAddress sender(kHandshakeFuzzLoopback,
                            uint16_t(kHandshakeFuzzFirstPort + ((selector >> 1) & 3)));
    // A block of exactly the record's length: a read past it is a fault the address sanitizer sees.
    uint8_t* copy = static_cast<uint8_t*>(VIREO_PEER_ALLOC(length == 0 ? 1 : length));
    std::memcpy(copy, bytes, length);
    if ((selector & 1) == 0) {
        peer.handleUnconnectedMessage(sender, copy, length, kNoSocket, getTimeMicroseconds());
        VIREO_PEER_FREE(copy);
        return;
    }
    PeerConnection* connection = peer.findSlot(sender, true, true);
    if (connection == nullptr) {
        bool tooSoon = false;
        connection = peer.assignConnection(sender, kStateUnverified, kNoSocket, &tooSoon, kDefaultMtu);
    }
    if (connection == nullptr || length == 0) {
        VIREO_PEER_FREE(copy);
        return;
    }
    connection->state = uint8_t((selector >> 3) % 9);
    peer.handleConnectedMessage(connection, copy, length * 8, getTimeMicroseconds());
}

void handshakeFuzzOnUpdateThread(UdpPeer* peer, void*) {
    if (!g_handshakeRun.pending.load(std::memory_order_acquire)) {
        return;
    }
    // The handlers change the slot table, which the cycle changes only under its lock.
    MutexLock lock(peer->slotTableLock);
    const uint8_t* at = g_handshakeRun.data;
    size_t left = g_handshakeRun.size;
    while (left >= 3) {
        const uint8_t selector = at[0];
        const uint32_t length = uint32_t(at[1]) | (uint32_t(at[2]) << 8);
        at += 3;
        left -= 3;
        const uint32_t taken = length < left ? length : uint32_t(left);
        handshakeFuzzRecord(*peer, selector, at, taken);
        at += taken;
        left -= taken;
    }
    // Every slot closes and every ban lifts: each input starts from the same peer.
    for (uint32_t i = 0; i < peer->getSlotCount(); ++i) {
        if (PeerConnection* connection = peer->slot(i); connection != nullptr && connection->active) {
            peer->dropConnection(AddressOrId::fromAddress(connection->address), false, true, 0, kPriorityLow);
        }
    }
    peer->clearBans();
    g_handshakeRun.pending.store(false, std::memory_order_release);
}

void handshakeFuzzAdd(std::vector<uint8_t>& input, uint8_t selector, const BitStream& stream) {
    input.push_back(selector);
    input.push_back(uint8_t(stream.getBytesUsed()));
    input.push_back(uint8_t(stream.getBytesUsed() >> 8));
    input.insert(input.end(), stream.getData(), stream.getData() + stream.getBytesUsed());
}

void handshakeFuzzWriteSeeds(FuzzSeeds& seeds) {
    std::vector<uint8_t> input;
    BitStream request;
    const uint8_t header[2] = {kMsgSlotRequest, kWireVersion};
    request.appendBytes(header, 2);
    request.appendValue(uint64_t(77));
    request.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
    NetAddress(kHandshakeFuzzLoopback, 4000).transferOut(request);
    request.zeroFillToBytes(64);
    handshakeFuzzAdd(input, 0, request);
    BitStream join;
    const uint8_t joinId = kMsgJoinRequest;
    join.appendBytes(&joinId, 1);
    join.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
    join.appendValue(uint64_t(77));
    join.appendBytes("pw", 2);
    handshakeFuzzAdd(input, 1 | (kStateUnverified << 3), join);
    seeds.add("join", input.data(), input.size());
    input.clear();
    BitStream accepted;
    const uint8_t acceptedId = kMsgJoinAccepted;
    accepted.appendBytes(&acceptedId, 1);
    for (int i = 0; i < 68; ++i) {
        const uint8_t byte = uint8_t(i);
        accepted.appendBytes(&byte, 1);
    }
    handshakeFuzzAdd(input, 1 | (kStateJoinRequested << 3), accepted);
    BitStream probe;
    const uint8_t probeId = kMsgDiscover;
    probe.appendBytes(&probeId, 1);
    probe.appendValue(uint64_t(5));
    probe.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
    handshakeFuzzAdd(input, 2, probe);
    seeds.add("accepted_and_probe", input.data(), input.size());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::handshakeFuzzWriteSeeds);
    vireo::peerAllocationHooks().allocate = vireo::handshakeFuzzAllocate;
    vireo::peerAllocationHooks().reallocate = vireo::handshakeFuzzReallocate;
    vireo::g_handshakePeer = vireo::createUdpPeer();
    vireo::g_handshakePeer->setIncomingLimit(4);
    vireo::g_handshakePeer->setJoinPassword(reinterpret_cast<const uint8_t*>("pw"), 2);
    vireo::g_handshakePeer->enableSecureJoin(nullptr, nullptr, nullptr, nullptr);
    vireo::g_handshakePeer->setUserTickCallback(vireo::handshakeFuzzOnUpdateThread, nullptr);
    const vireo::SocketSpec spec(0, "127.0.0.1");
    if (!vireo::g_handshakePeer->startup(4, 0, &spec, 1)) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::g_handshakeRun.data = data;
    vireo::g_handshakeRun.size = size;
    vireo::g_handshakeRun.pending.store(true, std::memory_order_release);
    // The update thread runs a cycle at least every 10 ms.
    while (vireo::g_handshakeRun.pending.load(std::memory_order_acquire)) {
        vireo::sleepMilliseconds(1);
    }
    return 0;
}
