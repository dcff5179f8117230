// The delivery layer's sending half: queueing by weight, splitting, packing datagrams within the budgets,
// resending until acknowledged, acknowledgements, receipts and statistics.
#include "network/peer/DeliveryLayer.h"

#include "core/threads/Mutex.h"
#include "network/peer/PeerRandom.h"
#include "network/peer/UdpSocket.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

constexpr uint64_t kTrackerWindow = 1000000;
// Byte counts within this many microseconds of a tracker's newest entry join it.
constexpr uint64_t kTrackerBucket = 1000;
constexpr uint64_t kUpdateElapsedLimit = 100000;
// Bytes the controller is told per datagram for the headers under and around the records.
constexpr uint32_t kDatagramOverheadNoted = 45;
constexpr uint32_t kReceiptBytes = 5;

uint64_t deliveryInitialWeight(uint32_t priority) {
    return uint64_t(priority) * ((1ull << priority) + 1);
}

// A message that must be split travels reliably: its fragments must all arrive.
uint8_t deliveryKindPromoted(uint8_t kind) {
    switch (kind) {
    case kBestEffort:
        return kGuaranteed;
    case kBestEffortWithReceipt:
        return kGuaranteedWithReceipt;
    case kBestEffortLatest:
        return kGuaranteedLatest;
    default:
        return kind;
    }
}

} // namespace

// ---- byte rate trackers ----

void ByteRateTracker::dropOld(uint64_t time) {
    while (!m_entries.empty() && m_entries.peek().time + kTrackerWindow < time) {
        m_sum -= m_entries.pop().bytes;
    }
}

void ByteRateTracker::add(uint64_t time, uint64_t bytes) {
    dropOld(time);
    // Additions within one bucket share an entry: the queue holds at most a second's buckets, however many
    // messages pass.
    const uint32_t count = m_entries.size();
    if (count > 0 && m_entries.at(count - 1).time + kTrackerBucket > time) {
        m_entries.at(count - 1).bytes += bytes;
    } else {
        m_entries.push(Entry{time, bytes});
    }
    m_sum += bytes;
    m_total += bytes;
}

uint64_t ByteRateTracker::lastSecond(uint64_t time) {
    dropOld(time);
    return m_sum;
}

void ByteRateTracker::clear() {
    m_entries.free();
    m_sum = 0;
    m_total = 0;
}

// ---- life ----

DeliveryLayer::DeliveryLayer() : m_datagram(1513) {
    reset(true, kDefaultMtu, 0);
}

DeliveryLayer::~DeliveryLayer() {
    releaseAll();
}

void DeliveryLayer::freeMessage(WireMessage* message) {
    message->releaseData();
    VIREO_PEER_DELETE(message);
}

void DeliveryLayer::releaseAll() {
    for (uint32_t i = 0; i < m_sendQueue.size(); ++i) {
        freeMessage(m_sendQueue[i].message);
    }
    m_sendQueue.clear(false);
    for (WireMessage*& slot : m_resendBuffer) {
        if (slot != nullptr) {
            freeMessage(slot);
            slot = nullptr;
        }
    }
    m_resendList = nullptr;
    m_unreliableList = nullptr;
    m_resendCount = 0;
    m_resendBytes = 0;
    for (HistoryEntry& entry : m_history) {
        entry.messageNumbers.clear(false);
        entry.acknowledged = false;
    }
    m_historyCount = 0;
    m_acknowledgements.clear();
    m_negatives.clear();
    while (!m_deliveryQueue.empty()) {
        freeMessage(m_deliveryQueue.pop());
    }
    m_deliveryQueue.free();
    for (OrderedMap*& held : m_held) {
        if (held != nullptr) {
            held->forEach(
                [this](uint32_t, void* message) { freeMessage(static_cast<WireMessage*>(message)); });
            VIREO_PEER_DELETE(held);
            held = nullptr;
        }
    }
    while (m_splitBuffers.size() > 0) {
        freeSplitBuffer(m_splitBuffers.size() - 1);
    }
    m_splitHeldBytes = 0;
    m_inOrderHeldBytes = 0;
    m_placed.clear(false);
    m_datagramEnds.clear(false);
}

void DeliveryLayer::reset(bool reinitialise, uint32_t mtu, uint64_t time) {
    releaseAll();
    m_window.reset();
    m_windowBase = 0;
    if (!reinitialise) {
        return;
    }
    m_mtu = mtu;
    for (uint32_t p = 0; p < kSendPriorityCount; ++p) {
        m_nextWeight[p] = deliveryInitialWeight(p);
        m_queuedCount[p] = 0;
        m_queuedBytes[p] = 0;
    }
    m_nextMessageNumber = m_nextOrderNumber = 0;
    m_nextSplitId = 0;
    std::fill(std::begin(m_nextInOrderIndex), std::end(m_nextInOrderIndex), 0u);
    std::fill(std::begin(m_nextLatestIndex), std::end(m_nextLatestIndex), 0u);
    std::fill(std::begin(m_expectedInOrder), std::end(m_expectedInOrder), 0u);
    std::fill(std::begin(m_expectedLatest), std::end(m_expectedLatest), 0u);
    m_historyOldest = m_historyFirst = 0;
    m_lastDataStamp = 0;
    m_peerWantsArrivalRate = false;
    m_lastReceiveMilliseconds = time / 1000;
    m_lastUpdate = time;
    m_startTime = time;
    m_dead = false;
    m_leftQueued = false;
    for (ByteRateTracker& tracker : m_trackers) {
        tracker.clear();
    }
    m_acknowledgedUserBytes = 0;
    m_acknowledgementSteps = 0;
    m_processedDatagrams = 0;
    m_replaySeen = false;
    std::fill(std::begin(m_replayBits), std::end(m_replayBits), 0u);
    m_congestion.init(time, mtu - kIpUdpHeaderBytes);
}

void DeliveryLayer::setUnreliableLifetime(uint32_t milliseconds) {
    m_unreliableTimeout = uint64_t(milliseconds) * 1000;
    m_expiryCountdown = int64_t(m_unreliableTimeout / 2);
}

uint32_t DeliveryLayer::maxMessageBytesPerDatagram() const {
    const uint32_t usable = m_mtu - kIpUdpHeaderBytes;
    return usable - (m_envelope.isRunning() ? kSealedDatagramOverheadBytes : kDatagramOverheadBytes);
}

void DeliveryLayer::installKey(const uint8_t* key) {
    if (key != nullptr) {
        m_envelope.loadKey(key);
    } else {
        m_envelope.clear();
    }
}

// ---- lists ----

void DeliveryLayer::listLink(WireMessage*& head, WireMessage* message, bool atHead) {
    if (head == nullptr) {
        message->listNext = message->listPrevious = message;
        head = message;
        return;
    }
    message->listNext = head;
    message->listPrevious = head->listPrevious;
    head->listPrevious->listNext = message;
    head->listPrevious = message;
    if (atHead) {
        head = message;
    }
}

void DeliveryLayer::listUnlink(WireMessage*& head, WireMessage* message) {
    if (message->listNext == message) {
        head = nullptr;
    } else {
        message->listPrevious->listNext = message->listNext;
        message->listNext->listPrevious = message->listPrevious;
        if (head == message) {
            head = message->listNext;
        }
    }
    message->listNext = message->listPrevious = nullptr;
}

// ---- queueing ----

uint64_t DeliveryLayer::takeWeight(uint8_t priority) {
    uint64_t weight = m_nextWeight[priority];
    if (!m_sendQueue.empty()) {
        const uint64_t least = m_sendQueue[0].weight + uint64_t(priority) * (1ull << priority) + priority;
        if (weight < least) {
            weight = least + least % 4;
        }
    } else {
        for (uint32_t p = 0; p < kSendPriorityCount; ++p) {
            m_nextWeight[p] = deliveryInitialWeight(p);
        }
    }
    m_nextWeight[priority] = weight + (1ull << priority) * (priority + 1ull) + priority;
    return weight;
}

void DeliveryLayer::queuePush(WireMessage* message) {
    const QueuedMessage queued{takeWeight(message->priority), message};
    m_sendQueue.push(queued);
    uint32_t at = m_sendQueue.size() - 1;
    while (at > 0) {
        const uint32_t parent = (at - 1) / 2;
        if (m_sendQueue[parent].weight <= queued.weight) {
            break;
        }
        m_sendQueue[at] = m_sendQueue[parent];
        at = parent;
    }
    m_sendQueue[at] = queued;
    ++m_queuedCount[message->priority];
    m_queuedBytes[message->priority] += message->byteLength();
}

WireMessage* DeliveryLayer::queuePop() {
    WireMessage* top = m_sendQueue[0].message;
    const QueuedMessage last = m_sendQueue[m_sendQueue.size() - 1];
    m_sendQueue.removeAt(m_sendQueue.size() - 1);
    const uint32_t size = m_sendQueue.size();
    if (size > 0) {
        uint32_t at = 0;
        for (;;) {
            uint32_t child = at * 2 + 1;
            if (child >= size) {
                break;
            }
            if (child + 1 < size && m_sendQueue[child + 1].weight < m_sendQueue[child].weight) {
                ++child;
            }
            if (m_sendQueue[child].weight >= last.weight) {
                break;
            }
            m_sendQueue[at] = m_sendQueue[child];
            at = child;
        }
        m_sendQueue[at] = last;
    }
    --m_queuedCount[top->priority];
    m_queuedBytes[top->priority] -= top->byteLength();
    return top;
}

bool DeliveryLayer::send(const uint8_t* data, uint32_t bitLength, uint8_t priority, uint8_t kind,
                         uint8_t channel, bool copyData, uint64_t time, uint32_t receiptNumber) {
    if (kind >= kDeliveryKindCount) {
        kind = kGuaranteed;
    }
    if (priority >= kSendPriorityCount) {
        priority = kPriorityHigh;
    }
    if (channel >= kOrderingChannelCount) {
        channel = 0;
    }
    if (bitLength == 0) {
        return false;
    }
    WireMessage* message = VIREO_PEER_NEW(WireMessage);
    message->creationTime = time;
    message->bitLength = bitLength;
    message->priority = priority;
    message->orderingChannel = channel;
    message->receiptNumber = receiptNumber;
    m_trackers[kTrackUserPushed].add(time, message->byteLength());
    if (copyData) {
        message->data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(message->byteLength()));
        std::memcpy(message->data, data, message->byteLength());
    } else {
        message->data = const_cast<uint8_t*>(data);
    }
    message->orderNumber = m_nextOrderNumber;
    m_nextOrderNumber = numberAdd(m_nextOrderNumber, 1);
    const bool mustSplit = message->byteLength() > maxMessageBytesPerDatagram() - kLargestRecordHeaderBytes;
    if (mustSplit) {
        kind = deliveryKindPromoted(kind);
    }
    message->kind = kind;
    if (deliveryKindIsLatest(kind)) {
        message->orderingIndex = m_nextLatestIndex[channel];
        m_nextLatestIndex[channel] = numberAdd(m_nextLatestIndex[channel], 1);
    } else if (deliveryKindIsInOrder(kind)) {
        message->orderingIndex = m_nextInOrderIndex[channel];
        m_nextInOrderIndex[channel] = numberAdd(m_nextInOrderIndex[channel], 1);
    }
    if (mustSplit) {
        splitAndQueue(message);
        return true;
    }
    message->headerBitsCached = WireMessage::headerBits(kind, false);
    if (!deliveryKindIsReliable(kind)) {
        listLink(m_unreliableList, message, false);
        message->inUnreliableList = true;
    }
    queuePush(message);
    return true;
}

void DeliveryLayer::splitAndQueue(WireMessage* message) {
    const uint32_t fragmentBytes = maxMessageBytesPerDatagram() - kLargestRecordHeaderBytes;
    const uint32_t totalBytes = message->byteLength();
    const uint32_t totalBits = message->bitLength;
    const uint32_t count = (totalBytes - 1) / fragmentBytes + 1;
    SplitShare* share = VIREO_PEER_NEW(SplitShare);
    share->bytes = message->data;
    share->references = count;
    for (uint32_t i = 0; i < count; ++i) {
        WireMessage* fragment = i == 0 ? message : VIREO_PEER_NEW(WireMessage, *message);
        if (i > 0) {
            fragment->orderNumber = m_nextOrderNumber;
            m_nextOrderNumber = numberAdd(m_nextOrderNumber, 1);
        }
        fragment->share = share;
        fragment->data = share->bytes + size_t(i) * fragmentBytes;
        fragment->bitLength = i + 1 < count ? fragmentBytes * 8 : totalBits - (count - 1) * fragmentBytes * 8;
        fragment->splitId = m_nextSplitId;
        fragment->splitIndex = i;
        fragment->splitCount = count;
        fragment->headerBitsCached = WireMessage::headerBits(fragment->kind, true);
        queuePush(fragment);
    }
    m_nextSplitId = uint16_t(m_nextSplitId + 1);
}

// ---- one pass ----

// The datagrams of one pass, handed to the socket together at its end: an acknowledgement and the data
// that follows it leave in one system call and arrive together. Only update threads send through layers,
// and each pass sends to one address, so one batch per thread serves every layer.
struct DeliveryDatagramBatch {
    static constexpr uint32_t kCapacity = 16;
    uint8_t bytes[kCapacity][kMaxDatagramBytes + 64];
    uint32_t lengths[kCapacity] = {};
    uint32_t count = 0;
    bool open = false;
    int socket = kNoSocket;
    NetAddress address;

    void flush() {
        if (count > 0) {
            const uint8_t* datagrams[kCapacity];
            for (uint32_t i = 0; i < count; ++i) {
                datagrams[i] = bytes[i];
            }
            UdpSocket::sendBatch(socket, datagrams, lengths, count, address.address, address.port);
        }
        count = 0;
    }
};

// Made on a thread's first pass and released when the thread ends (a buffer of the thread, outside the
// library's allocation hooks, which count what peers and layers hold).
struct DeliveryBatchHolder {
    DeliveryDatagramBatch* batch = nullptr;
    ~DeliveryBatchHolder() { delete batch; }
    DeliveryDatagramBatch& get() {
        if (batch == nullptr) {
            batch = new DeliveryDatagramBatch;
        }
        return *batch;
    }
};

thread_local DeliveryBatchHolder t_deliveryBatch;

void DeliveryLayer::update(int socket, const NetAddress& address, uint64_t time,
                           uint32_t outgoingBitsPerSecondLimit, DeliveryObserver* observer) {
    DeliveryDatagramBatch& batch = t_deliveryBatch.get();
    if (batch.open) {
        // A pass inside another one (an observer's doing): its datagrams join the open batch when they go
        // to the same address and leave at once otherwise.
        sendPass(socket, address, time, outgoingBitsPerSecondLimit, observer);
        return;
    }
    batch.open = true;
    batch.socket = socket;
    batch.address = address;
    sendPass(socket, address, time, outgoingBitsPerSecondLimit, observer);
    batch.flush();
    batch.open = false;
}

// Acknowledgements wait while nothing else is ready to go and the hold has not run out.
bool DeliveryLayer::holdsAcknowledgements(uint64_t time) const {
    return m_acknowledgementHold != 0 && m_sendQueue.empty() && m_resendList == nullptr &&
           time < m_acknowledgementsSince + m_acknowledgementHold;
}

void DeliveryLayer::sendPass(int socket, const NetAddress& address, uint64_t time,
                             uint32_t outgoingBitsPerSecondLimit, DeliveryObserver* observer) {
    if (time <= m_lastUpdate) {
        m_lastUpdate = time;
        return;
    }
    const uint64_t elapsed = std::min(time - m_lastUpdate, kUpdateElapsedLimit);
    m_lastUpdate = time;
    expireUnreliable(time, elapsed);
    if (m_resendCount > 0 && isTimedOut(time / 1000)) {
        m_dead = true;
        return;
    }
    m_acknowledgementsHeld = false;
    if (!m_acknowledgements.empty() && m_congestion.acknowledgementsDue(time, elapsed)) {
        m_acknowledgementsHeld = holdsAcknowledgements(time);
        if (!m_acknowledgementsHeld) {
            sendAcknowledgements(socket, address, time);
        }
    }
    if (!m_negatives.empty()) {
        sendNegativeAcknowledgements(socket, address, time);
    }
    m_outgoingLimit = outgoingBitsPerSecondLimit;
    m_stoppedByLimit = outgoingBitsPerSecondLimit != 0 &&
                       m_trackers[kTrackActualSent].lastSecond(time) > outgoingBitsPerSecondLimit / 8;
    if (m_stoppedByLimit) {
        return;
    }
    if (m_sendQueue.empty() && m_resendList == nullptr) {
        m_leftQueued = false;
        return;
    }
    const int32_t resendBudget = m_congestion.resendAllowance(time, elapsed, m_resendBytes, m_leftQueued);
    const int32_t sendBudget = m_congestion.sendAllowance(time, elapsed, m_resendBytes, m_leftQueued);
    m_placed.clear(true);
    m_datagramEnds.clear(true);
    m_bitsInDatagram = 0;
    m_bytesPlaced = 0;
    placeResends(time, resendBudget, observer);
    placeNewMessages(time, sendBudget, observer);
    closeDatagram();
    sendPlacedDatagrams(socket, address, time);
    m_leftQueued = !m_sendQueue.empty();
}

void DeliveryLayer::expireUnreliable(uint64_t time, uint64_t elapsed) {
    if (m_unreliableTimeout == 0) {
        return;
    }
    m_expiryCountdown -= int64_t(elapsed);
    if (m_expiryCountdown > 0) {
        return;
    }
    while (m_unreliableList != nullptr && m_unreliableList->creationTime + m_unreliableTimeout < time) {
        WireMessage* expired = m_unreliableList;
        listUnlink(m_unreliableList, expired);
        expired->inUnreliableList = false;
        expired->releaseData();
    }
    m_expiryCountdown = int64_t(m_unreliableTimeout / 2);
}

void DeliveryLayer::flushAcknowledgements(int socket, const NetAddress& address, uint64_t time) {
    if (!m_acknowledgements.empty()) {
        sendAcknowledgements(socket, address, time);
    }
}

void DeliveryLayer::sendAcknowledgements(int socket, const NetAddress& address, uint64_t time) {
    const uint32_t usableBits = maxMessageBytesPerDatagram() * 8;
    while (!m_acknowledgements.empty()) {
        m_datagram.clear();
        DatagramFlags flags;
        flags.isAcknowledgement = true;
        float rate = 0;
        flags.carriesArrivalRate =
            m_peerWantsArrivalRate && m_congestion.arrivalRateForAcknowledgement(time, &rate);
        flags.write(m_datagram);
        m_datagram.appendValue(uint64_t(m_lastDataStamp));
        if (flags.carriesArrivalRate) {
            m_datagram.appendValue(rate);
        }
        if (m_acknowledgements.write(m_datagram, usableBits, true) == 0) {
            break;
        }
        sendDatagram(socket, address, time);
    }
    m_congestion.noteAcknowledgementsSent();
}

void DeliveryLayer::sendNegativeAcknowledgements(int socket, const NetAddress& address, uint64_t time) {
    m_datagram.clear();
    DatagramFlags flags;
    flags.isNegative = true;
    flags.write(m_datagram);
    if (m_negatives.write(m_datagram, maxMessageBytesPerDatagram() * 8, true) > 0) {
        sendDatagram(socket, address, time);
    }
}

bool DeliveryLayer::placeFits(const WireMessage* message) const {
    const uint32_t bits = message->headerBitsCached + message->byteLength() * 8;
    return m_bitsInDatagram + bits <= maxMessageBytesPerDatagram() * 8;
}

void DeliveryLayer::place(WireMessage* message) {
    m_placed.push(message);
    m_bitsInDatagram += message->headerBitsCached + message->byteLength() * 8;
    m_bytesPlaced += (message->headerBitsCached + 7) / 8 + message->byteLength();
}

void DeliveryLayer::closeDatagram() {
    const uint32_t begin = m_datagramEnds.empty() ? 0 : m_datagramEnds[m_datagramEnds.size() - 1];
    if (m_placed.size() > begin) {
        m_datagramEnds.push(m_placed.size());
    }
    m_bitsInDatagram = 0;
}

void DeliveryLayer::placeResends(uint64_t time, int32_t budget, DeliveryObserver* observer) {
    while (budget >= 1 && m_bytesPlaced < uint32_t(budget) && m_resendList != nullptr) {
        WireMessage* head = m_resendList;
        if (head->nextActionTime > time) {
            closeDatagram();
            return;
        }
        if (!placeFits(head) && m_bitsInDatagram > 0) {
            closeDatagram();
            continue;
        }
        listUnlink(m_resendList, head);
        m_trackers[kTrackUserResent].add(time, head->byteLength());
        place(head);
        ++head->sendCount;
        head->nextActionTime = time + m_congestion.retransmissionTimeout();
        m_congestion.noteResend(time);
        if (observer != nullptr) {
            observer->onDeliveryEvent(kDeliveryMessageSent, head, nullptr);
        }
        listLink(m_resendList, head, false);
    }
}

void DeliveryLayer::placeNewMessages(uint64_t time, int32_t budget, DeliveryObserver* observer) {
    while (m_bytesPlaced < uint32_t(std::max(budget, 0)) && !m_sendQueue.empty() &&
           m_resendBuffer[m_nextMessageNumber % kResendSlots] == nullptr) {
        WireMessage* top = m_sendQueue[0].message;
        const bool expired = top->data == nullptr || (top->inUnreliableList && m_unreliableTimeout != 0 &&
                                                      top->creationTime + m_unreliableTimeout < time);
        if (expired) {
            queuePop();
            if (top->inUnreliableList) {
                listUnlink(m_unreliableList, top);
            }
            freeMessage(top);
            continue;
        }
        if (!placeFits(top) && m_bitsInDatagram > 0) {
            closeDatagram();
            continue;
        }
        queuePop();
        if (deliveryKindIsReliable(top->kind)) {
            top->messageNumber = m_nextMessageNumber;
            m_nextMessageNumber = numberAdd(m_nextMessageNumber, 1);
            top->nextActionTime = time + m_congestion.retransmissionTimeout();
            m_resendBuffer[top->messageNumber % kResendSlots] = top;
            listLink(m_resendList, top, false);
            ++m_resendCount;
            m_resendBytes += (top->headerBitsCached + 7) / 8 + top->byteLength();
        }
        m_trackers[kTrackUserSent].add(time, top->byteLength());
        place(top);
        ++top->sendCount;
        if (observer != nullptr) {
            observer->onDeliveryEvent(kDeliveryMessageSent, top, nullptr);
        }
    }
}

void DeliveryLayer::sendPlacedDatagrams(int socket, const NetAddress& address, uint64_t time) {
    uint32_t begin = 0;
    for (uint32_t d = 0; d < m_datagramEnds.size(); ++d) {
        const uint32_t end = m_datagramEnds[d];
        m_datagram.clear();
        DatagramFlags flags;
        flags.isBurstContinuation = d > 0 || m_leftQueued;
        flags.wantsArrivalRate = m_congestion.inStartPhase();
        flags.write(m_datagram);
        m_datagram.appendValue(uint64_t(time & 0xFFFFFFFFu));
        const uint32_t number = m_congestion.nextDatagramNumber();
        appendNumber24(m_datagram, number);
        for (uint32_t i = begin; i < end; ++i) {
            m_placed[i]->write(m_datagram);
        }
        recordHistory(begin, end);
        m_congestion.noteSentBytes(time, m_datagram.getBytesUsed() + kDatagramOverheadNoted);
        sendDatagram(socket, address, time);
        begin = end;
    }
    // Unreliable messages are done once sent.
    for (uint32_t i = 0; i < m_placed.size(); ++i) {
        WireMessage* message = m_placed[i];
        if (!deliveryKindIsReliable(message->kind)) {
            if (message->inUnreliableList) {
                listUnlink(m_unreliableList, message);
            }
            freeMessage(message);
        }
    }
    m_placed.clear(true);
}

void DeliveryLayer::recordHistory(uint32_t begin, uint32_t end) {
    if (m_historyCount == kHistoryEntries) {
        m_history[m_historyFirst].messageNumbers.clear(true);
        m_historyFirst = (m_historyFirst + 1) % kHistoryEntries;
        m_historyOldest = numberAdd(m_historyOldest, 1);
        --m_historyCount;
    }
    if (m_historyCount == 0) {
        m_historyOldest =
            numberAdd(m_congestion.peekNextDatagramNumber(), kNumberMask); // the number just taken
    }
    HistoryEntry& entry = m_history[(m_historyFirst + m_historyCount) % kHistoryEntries];
    entry.messageNumbers.clear(true);
    entry.acknowledged = false;
    for (uint32_t i = begin; i < end; ++i) {
        if (deliveryKindIsReliable(m_placed[i]->kind)) {
            entry.messageNumbers.push(m_placed[i]->messageNumber);
        }
    }
    ++m_historyCount;
}

void DeliveryLayer::sendDatagram(int socket, const NetAddress& address, uint64_t time) {
    const uint8_t* bytes = m_datagram.getData();
    uint32_t length = m_datagram.getBytesUsed();
    if (m_envelope.isRunning()) {
        uint32_t sealed = 0;
        MutexLock lock(processRandomLock());
        m_envelope.seal(bytes, length, m_sealBuffer, &sealed, envelopeRandom());
        bytes = m_sealBuffer;
        length = sealed;
    }
    m_trackers[kTrackActualSent].add(time, length);
    DeliveryDatagramBatch* held = t_deliveryBatch.batch;
    if (held == nullptr || !held->open || held->socket != socket || !held->address.equals(address)) {
        UdpSocket::sendTo(socket, bytes, length, address.address, address.port);
        return;
    }
    if (length > sizeof(held->bytes[0])) {
        // Too long for a slot: what the batch holds goes first, so the order stays.
        held->flush();
        UdpSocket::sendTo(socket, bytes, length, address.address, address.port);
        return;
    }
    DeliveryDatagramBatch& batch = *held;
    if (batch.count == DeliveryDatagramBatch::kCapacity) {
        batch.flush();
    }
    std::memcpy(batch.bytes[batch.count], bytes, length);
    batch.lengths[batch.count] = length;
    ++batch.count;
}

// ---- acknowledgements and receipts ----

void DeliveryLayer::acknowledgeMessage(uint32_t messageNumber, DeliveryObserver* observer) {
    WireMessage* message = m_resendBuffer[messageNumber % kResendSlots];
    if (message == nullptr || message->messageNumber != messageNumber) {
        return;
    }
    if (observer != nullptr) {
        observer->onDeliveryEvent(kDeliveryMessageAcknowledged, message, nullptr);
    }
    m_resendBuffer[messageNumber % kResendSlots] = nullptr;
    const uint32_t bytes = (message->headerBitsCached + 7) / 8 + message->byteLength();
    --m_resendCount;
    m_resendBytes -= bytes;
    m_acknowledgedUserBytes += bytes;
    const bool lastPart = message->splitCount == 0 || message->splitIndex + 1 == message->splitCount;
    if ((message->kind == kGuaranteedWithReceipt || message->kind == kGuaranteedInOrderWithReceipt) &&
        lastPart) {
        queueReceipt(kMsgReceiptDelivered, message->receiptNumber);
    }
    listUnlink(m_resendList, message);
    freeMessage(message);
}

void DeliveryLayer::queueReceipt(uint8_t id, uint32_t receiptNumber) {
    WireMessage* receipt = VIREO_PEER_NEW(WireMessage);
    receipt->data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(kReceiptBytes));
    receipt->data[0] = id;
    std::memcpy(receipt->data + 1, &receiptNumber, 4);
    receipt->bitLength = kReceiptBytes * 8;
    m_deliveryQueue.push(receipt);
}

void DeliveryLayer::statisticsSnapshot(DeliveryStatistics* out, uint64_t time) {
    *out = DeliveryStatistics();
    for (uint32_t t = 0; t < kTrackerCount; ++t) {
        out->lastSecond[t] = m_trackers[t].lastSecond(time);
        out->totals[t] = m_trackers[t].total();
    }
    out->connectionStartTime = m_startTime;
    out->byteRateLimit = m_congestion.byteRateLimit();
    out->outgoingLimitBitsPerSecond = m_outgoingLimit;
    out->stoppedByOutgoingLimit = m_stoppedByLimit;
    for (uint32_t p = 0; p < kSendPriorityCount; ++p) {
        out->queuedMessages[p] = m_queuedCount[p];
        out->queuedBytes[p] = m_queuedBytes[p];
    }
    out->resendMessages = m_resendCount;
    out->resendBytes = m_resendBytes;
    const double resent = double(out->lastSecond[kTrackUserResent]);
    const double sent = double(out->lastSecond[kTrackUserSent]);
    out->lossLastSecond = resent + sent > 0 ? float(resent / (resent + sent)) : 0.0f;
    const double resentTotal = double(out->totals[kTrackUserResent]);
    const double sentTotal = double(out->totals[kTrackUserSent]);
    out->lossTotal = resentTotal + sentTotal > 0 ? float(resentTotal / (resentTotal + sentTotal)) : 0.0f;
    out->acknowledgementSteps = m_acknowledgementSteps;
}

} // namespace vireo
