#pragma once
// The connected datagram format of the peer protocol: the flag header, the acknowledgement range lists and
// the message records (one message or fragment each), with the 24-bit numbering rules and size budgets.
// Typed integers are big-endian; 24-bit numbers are byte-aligned and least significant byte first.
#include "network/peer/PeerContainers.h"

#include <cstdint>

namespace vireo {

class BitStream;

// How a message is delivered. Receipt kinds travel as their plain counterparts.
enum DeliveryKind : uint8_t {
    kBestEffort = 0,
    kBestEffortLatest = 1,
    kGuaranteed = 2,
    kGuaranteedInOrder = 3,
    kGuaranteedLatest = 4,
    kBestEffortWithReceipt = 5,
    kGuaranteedWithReceipt = 6,
    kGuaranteedInOrderWithReceipt = 7,
};
inline constexpr uint8_t kDeliveryKindCount = 8;
// The kinds a record can carry on the wire (0..4).
inline constexpr uint8_t kWireKindCount = 5;

enum SendPriority : uint8_t {
    kPriorityUrgent = 0,
    kPriorityHigh = 1,
    kPriorityNormal = 2,
    kPriorityLow = 3,
};
inline constexpr uint8_t kSendPriorityCount = 4;

inline constexpr uint32_t kOrderingChannelCount = 32;
inline constexpr uint32_t kNumberMask = 0xFFFFFF;
// A message without a message number (not reliable).
inline constexpr uint32_t kNoMessageNumber = 0xFFFFFF;
// Bytes of the IP and UDP headers under every datagram.
inline constexpr uint32_t kIpUdpHeaderBytes = 28;
// Bytes kept back from the usable datagram size for the datagram header, plain and sealed.
inline constexpr uint32_t kDatagramOverheadBytes = 17;
inline constexpr uint32_t kSealedDatagramOverheadBytes = 32;
// The header of a reliable in-order split message, the largest a record has.
inline constexpr uint32_t kLargestRecordHeaderBytes = 20;
inline constexpr uint32_t kDefaultMtu = 576;
// Bytes of the data datagram header: flags, the time stamp and the datagram number.
inline constexpr uint32_t kDataDatagramHeaderBytes = 12;

inline uint32_t numberAdd(uint32_t a, uint32_t b) {
    return (a + b) & kNumberMask;
}
inline uint32_t numberDistance(uint32_t from, uint32_t to) {
    return (to - from) & kNumberMask;
}
// One window for every 24-bit comparison: a is older than b when b - a lies in 1..0x7FFFFF (mod 2^24),
// newer when it lies in 0x800000..0xFFFFFF; every other number than b is exactly one of the two.
inline bool numberIsOlder(uint32_t a, uint32_t b) {
    const uint32_t distance = numberDistance(a, b);
    return distance != 0 && distance <= 0x7FFFFF;
}
inline bool numberIsNewer(uint32_t a, uint32_t b) {
    return (numberDistance(a, b) & 0x800000) != 0;
}

inline bool deliveryKindIsReliable(uint8_t kind) {
    return kind == kGuaranteed || kind == kGuaranteedInOrder || kind == kGuaranteedLatest ||
           kind == kGuaranteedWithReceipt || kind == kGuaranteedInOrderWithReceipt;
}
inline bool deliveryKindIsOrdered(uint8_t kind) {
    return kind == kBestEffortLatest || kind == kGuaranteedInOrder || kind == kGuaranteedLatest ||
           kind == kGuaranteedInOrderWithReceipt;
}
inline bool deliveryKindIsLatest(uint8_t kind) {
    return kind == kBestEffortLatest || kind == kGuaranteedLatest;
}
inline bool deliveryKindIsInOrder(uint8_t kind) {
    return kind == kGuaranteedInOrder || kind == kGuaranteedInOrderWithReceipt;
}
// The kind written on the wire.
uint8_t deliveryKindOnWire(uint8_t kind);

// The data of the fragments of one split message: one buffer, counted.
struct SplitShare {
    uint32_t references = 0;
    uint8_t* bytes = nullptr;
};

struct WireMessage {
    uint32_t messageNumber = kNoMessageNumber;
    uint32_t orderingIndex = 0;
    uint8_t orderingChannel = 0;
    uint16_t splitId = 0;
    uint32_t splitIndex = 0;
    uint32_t splitCount = 0; // 0 when not split
    uint32_t bitLength = 0;
    uint8_t kind = kGuaranteed; // the sender's kind; mapped only when written
    uint8_t priority = kPriorityHigh;
    uint8_t* data = nullptr;     // owned bytes, or bytes inside share
    SplitShare* share = nullptr; // set for fragments of a split message being sent
    uint32_t headerBitsCached = 0;
    uint64_t creationTime = 0;
    uint64_t nextActionTime = 0;
    uint32_t sendCount = 0;
    uint32_t receiptNumber = 0;
    uint32_t orderNumber = 0;
    // The resend list and the unreliable list.
    WireMessage* listNext = nullptr;
    WireMessage* listPrevious = nullptr;
    bool inUnreliableList = false;

    uint32_t byteLength() const { return (bitLength + 7) / 8; }
    // The budgeted header: 24 bits, 48 for reliable kinds, +32 for ordered or newest-only, +80 when split.
    static uint32_t headerBits(uint8_t kind, bool isFragment);
    // Writes one record at the next byte boundary.
    void write(BitStream& stream) const;
    // Frees the data (or this fragment's share of it).
    void releaseData();
};

enum WireRecordResult : uint8_t {
    kWireRecordNone,      // fewer than 32 bits remain: the datagram ends
    kWireRecordDiscarded, // a record that breaks a rule; reading goes on
    kWireRecordRead,
};
// Reads one record into message (its data allocated through the hooks, at most 8 KB, checked against the
// bytes present first).
WireRecordResult wireMessageRead(BitStream& stream, WireMessage& message);

// Byte 0 of a datagram, from its most significant bit down.
struct DatagramFlags {
    bool valid = true;
    bool isAcknowledgement = false;
    bool isNegative = false;         // data and negative datagrams
    bool carriesArrivalRate = false; // acknowledgements
    bool isProbePair = false;
    bool isBurstContinuation = false;
    bool wantsArrivalRate = false;

    void write(BitStream& stream) const;
    bool read(BitStream& stream);
};

// Sorted, non-overlapping ranges of 24-bit numbers (acknowledged or missing datagrams).
class NumberRanges {
public:
    struct Range {
        uint32_t first = 0;
        uint32_t last = 0;
    };

    // Merges into an adjacent range or joins two; a number already inside changes nothing.
    void add(uint32_t number);
    // Align, u16 count, then ranges while the budget (81 bits before the first range, 40 per single
    // number, 72 per true range) stays within maxBits; the written ones leave the list when asked.
    // Returns the ranges written.
    uint32_t write(BitStream& stream, uint32_t maxBits, bool removeWritten);
    // Replaces the list; false when a range runs backwards or the stream ends early.
    bool read(BitStream& stream);
    bool empty() const { return m_ranges.empty(); }
    uint32_t size() const { return m_ranges.size(); }
    const Range& operator[](uint32_t index) const { return m_ranges[index]; }
    void clear() { m_ranges.clear(true); }

private:
    NetList<Range> m_ranges;
};

// Bits of a range list's header and entries, as the writer budgets them.
inline constexpr uint32_t kRangeListBudgetHeaderBits = 81;
inline constexpr uint32_t kRangeListBudgetSingleBits = 40;
inline constexpr uint32_t kRangeListBudgetRangeBits = 72;

// 24-bit numbers: aligned, least significant byte first.
void appendNumber24(BitStream& stream, uint32_t value);
bool takeNumber24(BitStream& stream, uint32_t* value);

} // namespace vireo
