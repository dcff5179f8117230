// The delivery layer's receiving half: acknowledgements clipped to the datagram history, duplicate
// detection, newest-only and in-order delivery per channel, and bounded reassembly of split messages.
#include "network/peer/DeliveryLayer.h"

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

constexpr uint32_t kArrivalWindowInitial = 512;
// A reliable message number further ahead than this is dropped.
constexpr uint32_t kArrivalWindowLargestHole = 1000000;
constexpr uint64_t kLongestRoundTrip = 10000000;
// What one held fragment costs besides its bytes, counted against the reassembly bound: its record and its
// share of the index tree (pages hold at least 8 keys; inner pages come to less than as much again).
constexpr uint64_t kFragmentOverheadBytes = DeliveryLayer::kHeldMessageOverheadBytes;
constexpr uint32_t kProgressHeaderBytes = 13;

int deliverySplitIdCompare(const uint32_t& a, const uint32_t& b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

void deliveryTell(DeliveryObserver* observer, DeliveryEvent event, const WireMessage* message,
                  const char* text) {
    if (observer != nullptr) {
        observer->onDeliveryEvent(event, message, text);
    }
}

} // namespace

// ---- arrival window ----

void DeliveryLayer::ArrivalWindow::reset() {
    VIREO_PEER_FREE(m_bytes);
    m_bytes = static_cast<uint8_t*>(VIREO_PEER_ALLOC(kArrivalWindowInitial));
    m_capacity = kArrivalWindowInitial;
    m_head = m_size = 0;
}

void DeliveryLayer::ArrivalWindow::resize(uint32_t capacity) {
    auto* bytes = static_cast<uint8_t*>(VIREO_PEER_ALLOC(capacity));
    for (uint32_t i = 0; i < m_size; ++i) {
        bytes[i] = at(i);
    }
    VIREO_PEER_FREE(m_bytes);
    m_bytes = bytes;
    m_capacity = capacity;
    m_head = 0;
}

void DeliveryLayer::ArrivalWindow::pushBack(uint8_t value) {
    if (m_size == m_capacity) {
        resize(m_capacity * 2);
    }
    m_bytes[(m_head + m_size) & (m_capacity - 1)] = value;
    ++m_size;
}

void DeliveryLayer::ArrivalWindow::popFront() {
    m_head = (m_head + 1) & (m_capacity - 1);
    --m_size;
}

void DeliveryLayer::ArrivalWindow::shrinkIfSparse() {
    if (m_capacity <= kArrivalWindowInitial || m_size * 3 >= m_capacity) {
        return;
    }
    uint32_t capacity = 1;
    while (capacity <= m_size) {
        capacity *= 2;
    }
    resize(std::max(capacity, kArrivalWindowInitial));
}

// ---- entry ----

bool DeliveryLayer::handleDatagram(const uint8_t* bytes, uint32_t length, uint64_t time,
                                   DeliveryObserver* observer) {
    m_trackers[kTrackActualReceived].add(time, length);
    if (length <= 2 || bytes == nullptr) {
        deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "datagram too short");
        return true;
    }
    m_lastReceiveMilliseconds = time / 1000;
    if (m_envelope.isRunning()) {
        if (length > sizeof(m_sealBuffer)) {
            deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "sealed datagram too long");
            return false;
        }
        uint32_t opened = 0;
        if (!m_envelope.open(bytes, length, m_sealBuffer, &opened)) {
            deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "datagram does not open with the key");
            return false;
        }
        bytes = m_sealBuffer;
        length = opened;
    }
    BitStream stream(bytes, length, false);
    DatagramFlags flags;
    if (!flags.read(stream) || !flags.valid) {
        deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "datagram header not valid");
        return true;
    }
    if (flags.isAcknowledgement) {
        return handleAcknowledgement(stream, flags, time, observer);
    }
    if (flags.isNegative) {
        handleNegative(stream, time, observer);
        return true;
    }
    handleData(stream, flags, length, time, observer);
    return true;
}

uint32_t DeliveryLayer::receive(uint8_t** data) {
    if (m_deliveryQueue.empty()) {
        return 0;
    }
    WireMessage* message = m_deliveryQueue.pop();
    const uint32_t bits = message->bitLength;
    *data = message->data;
    message->data = nullptr;
    VIREO_PEER_DELETE(message);
    return bits;
}

// ---- acknowledgements ----

template <typename Visit> void DeliveryLayer::walkHistory(const NumberRanges& ranges, Visit visit) {
    // Each range is cut to the numbers above those of the ranges before it (a list as it is written ascends
    // without overlap), and only the history's own entries are visited: one datagram, however many ranges
    // it repeats, costs at most the history's 512 entries.
    uint32_t lowest = 0;
    for (uint32_t r = 0; r < ranges.size(); ++r) {
        const uint32_t first = std::max(ranges[r].first, lowest);
        const uint32_t last = ranges[r].last;
        if (first > last) {
            continue;
        }
        lowest = last + 1;
        // The numbers first..last are the history indices from first's on (mod 2^24): one run, or two when
        // they reach the oldest entry's number from below.
        const uint32_t fromIndex = numberDistance(m_historyOldest, first);
        const uint32_t toIndex = numberDistance(m_historyOldest, last);
        auto run = [&](uint32_t from, uint32_t to) {
            for (uint32_t i = from; i <= to && i < m_historyCount; ++i) {
                ++m_acknowledgementSteps;
                visit(numberAdd(m_historyOldest, i), (m_historyFirst + i) % kHistoryEntries);
            }
        };
        if (fromIndex <= toIndex) {
            run(fromIndex, toIndex);
        } else {
            run(fromIndex, kNumberMask);
            run(0, toIndex);
        }
    }
}

bool DeliveryLayer::handleAcknowledgement(BitStream& stream, const DatagramFlags& flags, uint64_t time,
                                          DeliveryObserver* observer) {
    uint64_t stamp = 0;
    float rate = 0;
    if (!stream.takeValue(&stamp) || (flags.carriesArrivalRate && !stream.takeValue(&rate))) {
        deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "acknowledgement cut short");
        return false;
    }
    uint64_t roundTrip = uint32_t(uint32_t(time) - uint32_t(stamp));
    if (roundTrip > kLongestRoundTrip) {
        roundTrip = uint64_t(m_congestion.roundTripEstimate());
    }
    NumberRanges ranges;
    if (!ranges.read(stream)) {
        deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "acknowledgement list unreadable");
        return false;
    }
    // Whether data was waiting when the acknowledgement came: the controller's sign of continuous sending.
    const bool waiting = hasPendingTraffic();
    const bool measured = m_congestion.hasRoundTrip();
    walkHistory(ranges, [&](uint32_t number, uint32_t slot) {
        HistoryEntry& entry = m_history[slot];
        if (entry.acknowledged) {
            return;
        }
        entry.acknowledged = true;
        for (uint32_t i = 0; i < entry.messageNumbers.size(); ++i) {
            acknowledgeMessage(entry.messageNumbers[i], observer);
        }
        m_congestion.noteAcknowledgement(time, roundTrip, waiting, rate, flags.carriesArrivalRate,
                                         m_acknowledgedUserBytes, number);
    });
    if (!measured && m_congestion.hasRoundTrip()) {
        retimeUnmeasuredResends(time);
    }
    return true;
}

// Messages sent before the first round trip was measured wait out the unmeasured time-out (a second). Once
// a measurement exists, each waits as long as a message sent at its time would wait now: a lost datagram of
// the connection's first round trip, or a lost acknowledgement of one, is then resent after a few round
// trips instead of holding its resend slots, and with them every message 512 numbers later, for a second.
// Every waiting deadline moves by the same amount (or to now), so the list keeps its order.
void DeliveryLayer::retimeUnmeasuredResends(uint64_t time) {
    if (m_resendList == nullptr) {
        return;
    }
    const uint64_t earlier =
        CongestionController::kUnmeasuredRetransmissionTimeout - m_congestion.retransmissionTimeout();
    WireMessage* message = m_resendList;
    do {
        if (message->nextActionTime > time) {
            message->nextActionTime -= std::min(earlier, message->nextActionTime - time);
        }
        message = message->listNext;
    } while (message != m_resendList);
}

void DeliveryLayer::handleNegative(BitStream& stream, uint64_t time, DeliveryObserver* observer) {
    NumberRanges ranges;
    if (!ranges.read(stream)) {
        deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "negative acknowledgement list unreadable");
        return;
    }
    walkHistory(ranges, [&](uint32_t, uint32_t slot) {
        HistoryEntry& entry = m_history[slot];
        if (entry.acknowledged) {
            return;
        }
        m_congestion.noteNegative(time);
        for (uint32_t i = 0; i < entry.messageNumbers.size(); ++i) {
            WireMessage* message = m_resendBuffer[entry.messageNumbers[i] % kResendSlots];
            if (message == nullptr || message->messageNumber != entry.messageNumbers[i] ||
                message->nextActionTime == 0) {
                continue;
            }
            // Due now, and first in the resend list so that the next pass reaches it.
            message->nextActionTime = time;
            listUnlink(m_resendList, message);
            listLink(m_resendList, message, true);
        }
    });
}

// ---- data ----

bool DeliveryLayer::isReplayed(uint32_t number) {
    if (!m_replaySeen) {
        m_replaySeen = true;
        m_replayNewest = number;
        m_replayBits[0] = 1;
        return false;
    }
    if (numberIsNewer(number, m_replayNewest)) {
        const uint32_t shift = numberDistance(m_replayNewest, number);
        uint32_t kept[kReplayWindow / 32] = {};
        for (uint32_t bit = 0; bit + shift < kReplayWindow; ++bit) {
            if ((m_replayBits[bit / 32] >> (bit % 32)) & 1) {
                kept[(bit + shift) / 32] |= 1u << ((bit + shift) % 32);
            }
        }
        std::memcpy(m_replayBits, kept, sizeof(kept));
        m_replayBits[0] |= 1;
        m_replayNewest = number;
        return false;
    }
    const uint32_t behind = numberDistance(number, m_replayNewest);
    if (behind >= kReplayWindow) {
        return true; // too old to tell: refused
    }
    const uint32_t mask = 1u << (behind % 32);
    if ((m_replayBits[behind / 32] & mask) != 0) {
        return true;
    }
    m_replayBits[behind / 32] |= mask;
    return false;
}

void DeliveryLayer::handleData(BitStream& stream, const DatagramFlags& flags, uint32_t length, uint64_t time,
                               DeliveryObserver* observer) {
    uint64_t stamp = 0;
    uint32_t number = 0;
    if (!stream.takeValue(&stamp) || !takeNumber24(stream, &number)) {
        deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "data datagram cut short");
        return;
    }
    if (m_envelope.isRunning() && isReplayed(number)) {
        deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "replayed datagram");
        return;
    }
    uint32_t skipped = 0;
    if (!m_congestion.noteArrival(number, flags.isBurstContinuation, time, length, &skipped)) {
        deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "datagram number too far ahead");
        return;
    }
    for (uint32_t k = skipped; k >= 1; --k) {
        m_negatives.add(numberAdd(number, kNumberMask + 1 - k));
    }
    m_peerWantsArrivalRate = flags.wantsArrivalRate;
    m_lastDataStamp = uint32_t(stamp);
    if (m_acknowledgements.empty()) {
        m_acknowledgementsSince = time;
    }
    m_acknowledgements.add(number);
    for (;;) {
        WireMessage record;
        const WireRecordResult result = wireMessageRead(stream, record);
        if (result == kWireRecordNone) {
            break;
        }
        if (result == kWireRecordDiscarded) {
            deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "message record broken");
            continue;
        }
        WireMessage* message = VIREO_PEER_NEW(WireMessage, record);
        deliveryTell(observer, kDeliveryRecordReceived, message, nullptr);
        handleRecord(message, time, observer);
    }
    ++m_processedDatagrams;
}

bool DeliveryLayer::isDuplicate(uint32_t messageNumber, DeliveryObserver* observer) {
    const uint32_t hole = numberDistance(m_windowBase, messageNumber);
    if (hole == 0) {
        if (m_window.size() > 0) {
            m_window.popFront();
        }
        m_windowBase = numberAdd(m_windowBase, 1);
        while (m_window.size() > 0 && m_window.at(0) == 0) {
            m_window.popFront();
            m_windowBase = numberAdd(m_windowBase, 1);
        }
    } else if (hole > 0x7FFFFF) {
        return true;
    } else if (hole < m_window.size()) {
        if (m_window.at(hole) == 0) {
            return true;
        }
        m_window.at(hole) = 0;
    } else {
        if (hole > kArrivalWindowLargestHole) {
            deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "message number too far ahead");
            return true;
        }
        while (m_window.size() < hole) {
            m_window.pushBack(1);
        }
        m_window.pushBack(0);
    }
    m_window.shrinkIfSparse();
    return false;
}

void DeliveryLayer::handleRecord(WireMessage* message, uint64_t time, DeliveryObserver* observer) {
    const uint8_t kind = message->kind;
    if (deliveryKindIsReliable(kind) && isDuplicate(message->messageNumber, observer)) {
        drop(message, observer, nullptr);
        return;
    }
    const uint8_t channel = message->orderingChannel;
    if (deliveryKindIsLatest(kind)) {
        if (numberIsOlder(message->orderingIndex, m_expectedLatest[channel])) {
            drop(message, observer, nullptr);
            return;
        }
        if (message->splitCount > 0 && (message = storeFragment(message, time, observer)) == nullptr) {
            return;
        }
        if (numberIsOlder(message->orderingIndex, m_expectedLatest[channel])) {
            drop(message, observer, nullptr);
            return;
        }
        m_expectedLatest[channel] = numberAdd(message->orderingIndex, 1);
        deliver(message);
        return;
    }
    if (message->splitCount > 0 && (message = storeFragment(message, time, observer)) == nullptr) {
        return;
    }
    if (deliveryKindIsInOrder(kind)) {
        deliverInOrder(message, observer);
        return;
    }
    deliver(message);
}

void DeliveryLayer::deliverInOrder(WireMessage* message, DeliveryObserver* observer) {
    const uint8_t channel = message->orderingChannel;
    uint32_t& expected = m_expectedInOrder[channel];
    if (message->orderingIndex != expected) {
        // An index already delivered can never be released: only later ones wait.
        if (numberIsOlder(message->orderingIndex, expected)) {
            drop(message, observer, "in-order index already delivered");
            return;
        }
        const uint64_t cost = message->byteLength() + kHeldMessageOverheadBytes;
        if (m_inOrderHeldBytes + cost > m_largestInOrderHoldBytes) {
            failForHeldInOrder(message, observer);
            return;
        }
        if (m_held[channel] == nullptr) {
            m_held[channel] = VIREO_PEER_NEW(OrderedMap);
        }
        // One message per index: a second one could never be released once the first is.
        if (!m_held[channel]->insert(message->orderingIndex, message)) {
            drop(message, observer, "in-order index held twice");
            return;
        }
        m_inOrderHeldBytes += cost;
        return;
    }
    deliver(message);
    expected = numberAdd(expected, 1);
    // Held messages follow while theirs is the next index: one look-up each, whatever order they came in.
    OrderedMap* held = m_held[channel];
    while (held != nullptr && held->size() > 0) {
        WireMessage* waiting = static_cast<WireMessage*>(held->remove(expected));
        if (waiting == nullptr) {
            break;
        }
        m_inOrderHeldBytes -= waiting->byteLength() + kHeldMessageOverheadBytes;
        deliver(waiting);
        expected = numberAdd(expected, 1);
    }
}

// A remote that keeps an index missing while it sends the ones after it would make the connection hold
// them without end: past the bound the connection fails (the peer then closes it) with a report.
void DeliveryLayer::failForHeldInOrder(WireMessage* message, DeliveryObserver* observer) {
    String text;
    formatString(
        text,
        "A connection held %llu bytes of in-order messages waiting for a missing one, past its bound "
        "of %llu; it is closed",
        static_cast<unsigned long long>(m_inOrderHeldBytes),
        static_cast<unsigned long long>(m_largestInOrderHoldBytes));
    VIREO_REPORT_ERROR(text.c_str());
    drop(message, observer, "in-order messages held past the connection's bound");
    m_dead = true;
}

void DeliveryLayer::deliver(WireMessage* message) {
    m_trackers[kTrackUserDelivered].add(m_lastUpdate, message->byteLength());
    m_deliveryQueue.push(message);
}

void DeliveryLayer::drop(WireMessage* message, DeliveryObserver* observer, const char* why) {
    if (why != nullptr) {
        deliveryTell(observer, kDeliveryDatagramRefused, message, why);
    }
    m_trackers[kTrackUserDropped].add(m_lastUpdate, message->byteLength());
    freeMessage(message);
}

// ---- reassembly ----

WireMessage* DeliveryLayer::storeFragment(WireMessage* message, uint64_t time, DeliveryObserver* observer) {
    bool found = false;
    const uint32_t at = m_splitBuffers.find(message->splitId, &found, deliverySplitIdCompare);
    // Every fragment holds at least one byte: a count above the largest message's bytes cannot be real.
    if (message->splitCount > m_largestSplitMessageBytes) {
        drop(message, observer, "split count above the largest message");
        return nullptr;
    }
    SplitBuffer* buffer = found ? m_splitBuffers[at].value : nullptr;
    if (buffer != nullptr && buffer->splitCount != message->splitCount) {
        drop(message, observer, "split count differs from the message's other fragments");
        return nullptr;
    }
    if (buffer != nullptr && buffer->fragments.contains(message->splitIndex)) {
        drop(message, observer, "split index received twice");
        return nullptr;
    }
    // A new message's buffer is counted with its first fragment, and made only once that is accepted, so a
    // refused fragment leaves nothing behind.
    const uint64_t cost =
        message->byteLength() + kFragmentOverheadBytes + (buffer == nullptr ? kSplitBufferBytes : 0);
    const uint64_t messageBytes = (buffer != nullptr ? buffer->heldBytes : 0) + message->byteLength();
    if (messageBytes > m_largestSplitMessageBytes ||
        m_splitHeldBytes + cost > 2ull * m_largestSplitMessageBytes) {
        drop(message, observer, "split message above the reassembly bound");
        return nullptr;
    }
    if (buffer == nullptr) {
        buffer = VIREO_PEER_NEW(SplitBuffer);
        buffer->splitId = message->splitId;
        buffer->splitCount = message->splitCount;
        m_splitBuffers.insert(message->splitId, buffer, deliverySplitIdCompare);
    }
    buffer->fragments.insert(message->splitIndex, message);
    buffer->heldBytes += message->byteLength();
    m_splitHeldBytes += cost;
    buffer->lastArrival = time;
    if (message->splitIndex == 0) {
        buffer->first = message;
    }
    const uint32_t received = buffer->fragments.size();
    if (received < buffer->splitCount) {
        if (m_fragmentReportInterval != 0 && buffer->first != nullptr &&
            received % m_fragmentReportInterval == 0) {
            queueProgress(*buffer);
        }
        return nullptr;
    }
    // Pending acknowledgements go out with the next pass at once (the controller always finds them due
    // while no round trip is known, and within 10 ms after).
    return rebuildSplit(buffer, observer);
}

void DeliveryLayer::queueProgress(const SplitBuffer& buffer) {
    const uint32_t firstBytes = buffer.first->byteLength();
    WireMessage* progress = VIREO_PEER_NEW(WireMessage);
    progress->data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(kProgressHeaderBytes + firstBytes));
    progress->data[0] = kMsgSplitProgress;
    const uint32_t values[3] = {buffer.fragments.size(), buffer.splitCount, firstBytes};
    std::memcpy(progress->data + 1, values, sizeof(values));
    std::memcpy(progress->data + kProgressHeaderBytes, buffer.first->data, firstBytes);
    progress->bitLength = (kProgressHeaderBytes + firstBytes) * 8;
    m_deliveryQueue.push(progress);
}

WireMessage* DeliveryLayer::rebuildSplit(SplitBuffer* buffer, DeliveryObserver* observer) {
    bool found = false;
    const uint32_t at = m_splitBuffers.find(buffer->splitId, &found, deliverySplitIdCompare);
    // Indices are unique and below the count, so all of 0..count-1 are here, met in key order; every
    // fragment but the last must be as long as the first, the last no longer, or the offsets would leave
    // the buffer.
    const uint32_t count = buffer->splitCount;
    const uint32_t fragmentBytes = buffer->first->byteLength();
    const WireMessage* last = static_cast<const WireMessage*>(buffer->fragments.get(count - 1));
    bool consistent = last->byteLength() <= fragmentBytes;
    buffer->fragments.forEach([&](uint32_t k, void* fragment) {
        consistent = consistent &&
                     (k + 1 == count || static_cast<WireMessage*>(fragment)->bitLength == fragmentBytes * 8);
    });
    const uint64_t totalBits = uint64_t(count - 1) * fragmentBytes * 8 + last->bitLength;
    if (!consistent || totalBits > uint64_t(m_largestSplitMessageBytes) * 8) {
        deliveryTell(observer, kDeliveryDatagramRefused, nullptr, "split fragments do not fit together");
        freeSplitBuffer(at);
        return nullptr;
    }
    WireMessage* whole = VIREO_PEER_NEW(WireMessage, *buffer->first);
    whole->splitCount = whole->splitIndex = 0;
    whole->bitLength = uint32_t(totalBits);
    whole->data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(size_t((totalBits + 7) / 8)));
    buffer->fragments.forEach([&](uint32_t k, void* value) {
        const WireMessage* fragment = static_cast<const WireMessage*>(value);
        std::memcpy(whole->data + size_t(k) * fragmentBytes, fragment->data, fragment->byteLength());
    });
    freeSplitBuffer(at);
    return whole;
}

void DeliveryLayer::freeSplitBuffer(uint32_t index) {
    SplitBuffer* buffer = m_splitBuffers[index].value;
    m_splitHeldBytes -= kSplitBufferBytes;
    buffer->fragments.forEach([&](uint32_t, void* value) {
        WireMessage* fragment = static_cast<WireMessage*>(value);
        m_splitHeldBytes -= fragment->byteLength() + kFragmentOverheadBytes;
        freeMessage(fragment);
    });
    m_splitBuffers.removeAt(index);
    VIREO_PEER_DELETE(buffer);
}

} // namespace vireo
