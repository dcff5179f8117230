// Datagram headers, range lists and message records.
#include "network/peer/WireFormat.h"

#include "network/peer/BitStream.h"

namespace vireo {

namespace {

constexpr uint8_t kFlagValid = 0x80;
constexpr uint8_t kFlagAcknowledgement = 0x40;
constexpr uint8_t kFlagNegativeOrRate = 0x20;
constexpr uint8_t kFlagProbePair = 0x10;
constexpr uint8_t kFlagBurstContinuation = 0x08;
constexpr uint8_t kFlagWantsArrivalRate = 0x04;
// A record needs at least this many bits to be read.
constexpr uint32_t kRecordMinimumBits = 32;

bool wireKindHasNumber(uint8_t wireKind) {
    return wireKind == 2 || wireKind == 3 || wireKind == 4;
}
bool wireKindHasIndex(uint8_t wireKind) {
    return wireKind == 1 || wireKind == 3 || wireKind == 4;
}

} // namespace

uint8_t deliveryKindOnWire(uint8_t kind) {
    switch (kind) {
    case kBestEffortWithReceipt:
        return kBestEffort;
    case kGuaranteedWithReceipt:
        return kGuaranteed;
    case kGuaranteedInOrderWithReceipt:
        return kGuaranteedInOrder;
    default:
        return kind;
    }
}

void appendNumber24(BitStream& stream, uint32_t value) {
    stream.alignWrite();
    const uint8_t bytes[3] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16)};
    stream.appendBytes(bytes, 3);
}

bool takeNumber24(BitStream& stream, uint32_t* value) {
    stream.alignRead();
    uint8_t bytes[3];
    if (!stream.takeBytes(bytes, 3)) {
        return false;
    }
    *value = uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16);
    return true;
}

// ---- message records ----

uint32_t WireMessage::headerBits(uint8_t kind, bool isFragment) {
    uint32_t bits = deliveryKindIsReliable(kind) ? 48 : 24;
    if (deliveryKindIsOrdered(kind)) {
        bits += 32;
    }
    if (isFragment) {
        bits += 80;
    }
    return bits;
}

void WireMessage::write(BitStream& stream) const {
    stream.alignWrite();
    const uint8_t wireKind = deliveryKindOnWire(kind);
    const uint8_t kindByte = uint8_t((wireKind << 5) | (splitCount > 0 ? 0x10 : 0));
    stream.appendBytes(&kindByte, 1);
    stream.appendValue(uint16_t(bitLength));
    if (wireKindHasNumber(wireKind)) {
        appendNumber24(stream, messageNumber);
    }
    if (wireKindHasIndex(wireKind)) {
        appendNumber24(stream, orderingIndex);
        stream.appendBytes(&orderingChannel, 1);
    }
    if (splitCount > 0) {
        stream.appendValue(splitCount);
        stream.appendValue(splitId);
        stream.appendValue(splitIndex);
    }
    stream.alignAndAppendBytes(data, byteLength());
}

void WireMessage::releaseData() {
    if (share != nullptr) {
        if (--share->references == 0) {
            VIREO_PEER_FREE(share->bytes);
            VIREO_PEER_DELETE(share);
        }
        share = nullptr;
    } else {
        VIREO_PEER_FREE(data);
    }
    data = nullptr;
}

WireRecordResult wireMessageRead(BitStream& stream, WireMessage& message) {
    stream.alignRead();
    if (stream.unreadBits() < kRecordMinimumBits) {
        return kWireRecordNone;
    }
    uint8_t kindByte = 0;
    uint16_t length = 0;
    stream.takeBytes(&kindByte, 1);
    stream.takeValue(&length);
    const uint8_t wireKind = uint8_t(kindByte >> 5);
    const bool isFragment = (kindByte & 0x10) != 0;
    message.kind = wireKind;
    message.bitLength = length;
    message.messageNumber = kNoMessageNumber;
    message.orderingIndex = 0;
    message.orderingChannel = 0;
    message.splitCount = message.splitIndex = 0;
    message.splitId = 0;
    message.data = nullptr;
    if (wireKindHasNumber(wireKind) && !takeNumber24(stream, &message.messageNumber)) {
        return kWireRecordNone;
    }
    if (wireKindHasIndex(wireKind) &&
        (!takeNumber24(stream, &message.orderingIndex) || !stream.takeBytes(&message.orderingChannel, 1))) {
        return kWireRecordNone;
    }
    if (isFragment && (!stream.takeValue(&message.splitCount) || !stream.takeValue(&message.splitId) ||
                       !stream.takeValue(&message.splitIndex))) {
        return kWireRecordNone;
    }
    const uint32_t bytes = message.byteLength();
    stream.alignRead();
    if (uint64_t(bytes) * 8 > stream.unreadBits()) {
        // The record names more data than the datagram holds: it goes, and so does the rest of the
        // datagram, which it would have covered.
        stream.skipBits(stream.unreadBits());
        return kWireRecordDiscarded;
    }
    const bool broken = wireKind >= kWireKindCount || length == 0 ||
                        message.orderingChannel >= kOrderingChannelCount ||
                        (isFragment && message.splitIndex >= message.splitCount);
    if (broken) {
        stream.skipBytes(bytes);
        return kWireRecordDiscarded;
    }
    message.data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(bytes));
    stream.takeBytes(message.data, bytes);
    if ((length & 7) != 0) {
        message.data[bytes - 1] &= uint8_t(0xFFu << (8 - (length & 7)));
    }
    return kWireRecordRead;
}

// ---- datagram flags ----

void DatagramFlags::write(BitStream& stream) const {
    uint8_t byte = valid ? kFlagValid : 0;
    if (isAcknowledgement) {
        byte |= kFlagAcknowledgement;
        byte |= carriesArrivalRate ? kFlagNegativeOrRate : 0;
    } else {
        byte |= isNegative ? kFlagNegativeOrRate : 0;
        if (!isNegative) {
            byte |= isProbePair ? kFlagProbePair : 0;
            byte |= isBurstContinuation ? kFlagBurstContinuation : 0;
            byte |= wantsArrivalRate ? kFlagWantsArrivalRate : 0;
        }
    }
    stream.alignWrite();
    stream.appendBytes(&byte, 1);
}

bool DatagramFlags::read(BitStream& stream) {
    uint8_t byte = 0;
    stream.alignRead();
    if (!stream.takeBytes(&byte, 1)) {
        return false;
    }
    *this = DatagramFlags();
    valid = (byte & kFlagValid) != 0;
    isAcknowledgement = (byte & kFlagAcknowledgement) != 0;
    if (isAcknowledgement) {
        carriesArrivalRate = (byte & kFlagNegativeOrRate) != 0;
    } else {
        isNegative = (byte & kFlagNegativeOrRate) != 0;
        isProbePair = (byte & kFlagProbePair) != 0;
        isBurstContinuation = (byte & kFlagBurstContinuation) != 0;
        wantsArrivalRate = (byte & kFlagWantsArrivalRate) != 0;
    }
    return true;
}

// ---- range lists ----

void NumberRanges::add(uint32_t number) {
    // The first range that starts above the number.
    uint32_t at = 0;
    uint32_t lo = 0;
    uint32_t hi = m_ranges.size();
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (m_ranges[mid].first > number) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    at = lo;
    const bool joinsNext = at < m_ranges.size() && m_ranges[at].first == number + 1;
    if (at > 0) {
        Range& before = m_ranges[at - 1];
        if (before.last >= number) {
            return;
        }
        if (before.last + 1 == number) {
            before.last = joinsNext ? m_ranges[at].last : number;
            if (joinsNext) {
                m_ranges.removeAt(at);
            }
            return;
        }
    }
    if (joinsNext) {
        m_ranges[at].first = number;
        return;
    }
    m_ranges.insertAt(Range{number, number}, at);
}

uint32_t NumberRanges::write(BitStream& stream, uint32_t maxBits, bool removeWritten) {
    uint32_t bits = kRangeListBudgetHeaderBits;
    uint32_t count = 0;
    while (count < m_ranges.size() && count < 0xFFFF) {
        const Range& range = m_ranges[count];
        const uint32_t cost =
            range.first == range.last ? kRangeListBudgetSingleBits : kRangeListBudgetRangeBits;
        if (bits + cost > maxBits) {
            break;
        }
        bits += cost;
        ++count;
    }
    stream.alignWrite();
    stream.appendValue(uint16_t(count));
    for (uint32_t i = 0; i < count; ++i) {
        const Range& range = m_ranges[i];
        const uint8_t single = range.first == range.last ? 1 : 0;
        stream.appendBytes(&single, 1);
        appendNumber24(stream, range.first);
        if (single == 0) {
            appendNumber24(stream, range.last);
        }
    }
    if (removeWritten && count > 0) {
        const uint32_t kept = m_ranges.size() - count;
        for (uint32_t i = 0; i < kept; ++i) {
            m_ranges[i] = m_ranges[i + count];
        }
        for (uint32_t i = 0; i < count; ++i) {
            m_ranges.removeAt(m_ranges.size() - 1);
        }
    }
    return count;
}

bool NumberRanges::read(BitStream& stream) {
    m_ranges.clear(true);
    uint16_t count = 0;
    stream.alignRead();
    if (!stream.takeValue(&count)) {
        return false;
    }
    // Every range takes at least 4 bytes: a count the datagram cannot hold is refused before any storage.
    if (uint64_t(count) * 32 > stream.unreadBits()) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t single = 0;
        Range range;
        if (!stream.takeBytes(&single, 1) || !takeNumber24(stream, &range.first)) {
            return false;
        }
        range.last = range.first;
        if (single == 0 && !takeNumber24(stream, &range.last)) {
            return false;
        }
        if (range.last < range.first) {
            return false;
        }
        m_ranges.push(range);
    }
    return true;
}

} // namespace vireo
