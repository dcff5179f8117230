// libFuzzer entry point for the peer delivery layer in a connected state: a layer that has sent
// messages of every kind (so acknowledgements and negative acknowledgements name datagrams of its history)
// is fed the input as datagrams, each a 2-byte little-endian length and that many bytes, with an update
// pass after each (sending to no socket). Any input must leave it without a crash or a hang, and no
// allocation may be sized by a remote count: the library's allocation hooks watch every block, and one
// block above 4 MiB (the arrival window's largest), or more than 40 MiB held at once (the reassembly
// bound of twice 8 MiB and the rest), traps. The seeds are datagrams the layer itself sends (data,
// acknowledgement, negative acknowledgement), split fragments, and a range over every number.
#include "FuzzSupport.h"

#include "network/peer/DeliveryLayer.h"
#include "network/peer/UdpSocket.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

constexpr size_t kPeerFuzzLargestBlock = 4u * 1024u * 1024u;
constexpr size_t kPeerFuzzLargestHeld = 40u * 1024u * 1024u;
constexpr uint64_t kPeerFuzzStep = 5000;

// Blocks carry their size in front so that release knows what it frees.
size_t g_peerFuzzHeld = 0;

void* peerFuzzAllocate(size_t size, const char*, int) {
    if (size > kPeerFuzzLargestBlock || g_peerFuzzHeld + size > kPeerFuzzLargestHeld) {
        __builtin_trap(); // an allocation sized by what a remote peer said
    }
    auto* block = static_cast<size_t*>(std::malloc(size + 16));
    block[0] = size;
    g_peerFuzzHeld += size;
    return block + 2;
}

void peerFuzzRelease(void* block, const char*, int) {
    size_t* start = static_cast<size_t*>(block) - 2;
    g_peerFuzzHeld -= start[0];
    std::free(start);
}

void* peerFuzzReallocate(void* block, size_t size, const char* file, int line) {
    void* grown = peerFuzzAllocate(size, file, line);
    if (block != nullptr) {
        const size_t old = (static_cast<size_t*>(block) - 2)[0];
        std::memcpy(grown, block, old < size ? old : size);
        peerFuzzRelease(block, file, line);
    }
    return grown;
}

// A layer with traffic of every kind in its history, as a connection has.
void peerFuzzConnect(DeliveryLayer& layer, uint64_t time) {
    layer.reset(true, kDefaultMtu, time);
    const uint8_t bytes[40] = {1, 2, 3};
    for (uint8_t kind = 0; kind < kDeliveryKindCount; ++kind) {
        layer.send(bytes, sizeof(bytes) * 8, kPriorityNormal, kind, kind, true, time, kind);
    }
    std::vector<uint8_t> big(3000, 7);
    layer.send(big.data(), uint32_t(big.size()) * 8, kPriorityLow, kGuaranteedInOrder, 3, true, time, 9);
    layer.update(kNoSocket, NetAddress(0x0100007F, 1), time + 1, 0, nullptr);
}

void peerFuzzAdd(std::vector<uint8_t>& input, const std::vector<uint8_t>& datagram) {
    input.push_back(uint8_t(datagram.size()));
    input.push_back(uint8_t(datagram.size() >> 8));
    input.insert(input.end(), datagram.begin(), datagram.end());
}

std::vector<uint8_t> peerFuzzRecordDatagram(uint32_t number, WireMessage& message) {
    BitStream stream;
    DatagramFlags flags;
    flags.write(stream);
    stream.appendValue(uint64_t(1000));
    appendNumber24(stream, number);
    message.write(stream);
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getBytesUsed());
}

void peerFuzzWriteSeeds(FuzzSeeds& seeds) {
    uint8_t data[4] = {1, 2, 3, 4};
    std::vector<uint8_t> input;
    for (uint8_t kind = 0; kind < kWireKindCount; ++kind) {
        WireMessage message;
        message.kind = kind;
        message.messageNumber = kind;
        message.orderingIndex = kind;
        message.data = data;
        message.bitLength = 32;
        peerFuzzAdd(input, peerFuzzRecordDatagram(kind, message));
    }
    seeds.add("records", input.data(), input.size());
    input.clear();
    for (uint32_t i = 0; i < 3; ++i) {
        WireMessage fragment;
        fragment.messageNumber = 10 + i;
        fragment.splitCount = 3;
        fragment.splitId = 4;
        fragment.splitIndex = i;
        fragment.data = data;
        fragment.bitLength = 32;
        peerFuzzAdd(input, peerFuzzRecordDatagram(i, fragment));
    }
    seeds.add("fragments", input.data(), input.size());
    input.clear();
    peerFuzzAdd(input, {0xC0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8, 0x00, 0x01, 0x00, 0, 0, 0, 0xFF, 0xFF, 0xFF});
    peerFuzzAdd(input, {0xA0, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00});
    seeds.add("acknowledgements", input.data(), input.size());
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::peerFuzzWriteSeeds);
    vireo::peerAllocationHooks().allocate = vireo::peerFuzzAllocate;
    vireo::peerAllocationHooks().reallocate = vireo::peerFuzzReallocate;
    vireo::peerAllocationHooks().release = vireo::peerFuzzRelease;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    uint64_t time = 10000000;
    DeliveryLayer layer;
    peerFuzzConnect(layer, time);
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = std::min<size_t>(size_t(data[at]) | (size_t(data[at + 1]) << 8), size - at - 2);
        at += 2;
        // An exact copy, so that a read past the datagram's end is caught.
        std::vector<uint8_t> datagram(data + at, data + at + length);
        at += length;
        time += kPeerFuzzStep;
        layer.handleDatagram(datagram.data(), uint32_t(datagram.size()), time, nullptr);
        layer.update(kNoSocket, NetAddress(0x0100007F, 1), time + 1, 0, nullptr);
        uint8_t* message = nullptr;
        while (layer.receive(&message) != 0) {
            VIREO_PEER_FREE(message);
        }
    }
    return 0;
}
