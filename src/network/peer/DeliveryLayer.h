#pragma once
// The delivery layer of one connection: it turns messages into connected datagrams and back. Sending:
// messages are queued by priority in one weighted heap, large ones split, datagrams packed within the
// congestion controller's budgets, reliable messages kept in a 512-slot resend buffer until acknowledged,
// acknowledgements and negative acknowledgements sent, receipts queued for the sender. Receiving:
// acknowledgements clipped to the datagram history, duplicates of reliable messages dropped, in-order
// and newest-only delivery per channel, and split messages reassembled within configured bounds. Used only
// by the peer's update thread: no locks. Times are microseconds unless named milliseconds.
#include "network/peer/BitStream.h"
#include "network/peer/CongestionController.h"
#include "network/peer/NetAddress.h"
#include "network/peer/OrderedMap.h"
#include "network/peer/PeerSecurity.h"
#include "network/peer/WireFormat.h"

#include <cstdint>

namespace vireo {

// Local messages the layer queues for its user (their first byte).
inline constexpr uint8_t kMsgSplitProgress = 33;
inline constexpr uint8_t kMsgReceiptDelivered = 120;
inline constexpr uint8_t kMsgReceiptLost = 121;

// What the layer tells its observer (the peer hands these on to its plugins).
enum DeliveryEvent : uint8_t {
    kDeliveryDatagramRefused, // a datagram or record that was ignored; text says why
    kDeliveryRecordReceived,
    kDeliveryMessageSent,
    kDeliveryMessageAcknowledged,
};

class DeliveryObserver {
public:
    virtual ~DeliveryObserver() = default;
    virtual void onDeliveryEvent(DeliveryEvent event, const WireMessage* message, const char* text) = 0;
};

// Bytes over the last second and in total.
class ByteRateTracker {
public:
    void add(uint64_t time, uint64_t bytes);
    uint64_t lastSecond(uint64_t time);
    uint64_t total() const { return m_total; }
    void clear();

private:
    struct Entry {
        uint64_t time = 0;
        uint64_t bytes = 0;
    };
    void dropOld(uint64_t time);

    CircularQueue<Entry> m_entries;
    uint64_t m_sum = 0;
    uint64_t m_total = 0;
};

enum DeliveryTracker : uint8_t {
    kTrackUserPushed,
    kTrackUserSent,
    kTrackUserResent,
    kTrackUserDelivered,
    kTrackUserDropped,
    kTrackActualSent,
    kTrackActualReceived,
    kTrackerCount,
};

struct DeliveryStatistics {
    uint64_t lastSecond[kTrackerCount] = {};
    uint64_t totals[kTrackerCount] = {};
    uint64_t connectionStartTime = 0;
    uint64_t byteRateLimit = 0;
    uint32_t outgoingLimitBitsPerSecond = 0;
    bool stoppedByOutgoingLimit = false;
    uint32_t queuedMessages[kSendPriorityCount] = {};
    double queuedBytes[kSendPriorityCount] = {};
    uint32_t resendMessages = 0;
    uint64_t resendBytes = 0;
    float lossLastSecond = 0;
    float lossTotal = 0;
    // Datagram numbers walked for received acknowledgements (bounded by the history per datagram).
    uint64_t acknowledgementSteps = 0;
};

class DeliveryLayer {
public:
    static constexpr uint32_t kResendSlots = 512;
    static constexpr uint32_t kHistoryEntries = 512;
    static constexpr uint32_t kDefaultTimeoutMilliseconds = 10000;
    // The largest message reassembled from fragments, and the bytes all unfinished ones may hold.
    static constexpr uint32_t kDefaultLargestSplitMessageBytes = 8u * 1024u * 1024u;
    // The bytes in-order messages waiting for a missing index may hold on one connection, and what each
    // held message counts besides its bytes (its record and its share of the index tree).
    static constexpr uint64_t kDefaultLargestInOrderHoldBytes = 8u * 1024u * 1024u;
    static constexpr uint64_t kHeldMessageOverheadBytes =
        sizeof(WireMessage) + 2 * sizeof(OrderedMapPage) / OrderedMapPage::kLeast;

    DeliveryLayer();
    ~DeliveryLayer();
    DeliveryLayer(const DeliveryLayer&) = delete;
    DeliveryLayer& operator=(const DeliveryLayer&) = delete;

    // ---- sending ----
    // Queues a message; false for a length of 0 bits. Without copyData the layer adopts data (a block of
    // the library's allocation hooks).
    bool send(const uint8_t* data, uint32_t bitLength, uint8_t priority, uint8_t kind, uint8_t channel,
              bool copyData, uint64_t time, uint32_t receiptNumber);
    // One pass of sending to the address through the socket.
    void update(int socket, const NetAddress& address, uint64_t time, uint32_t outgoingBitsPerSecondLimit,
                DeliveryObserver* observer);
    // Sends the acknowledgements still held back (update holds them until they are due). For a link that
    // sends nothing more, whose last acknowledgements are all that is left.
    void flushAcknowledgements(int socket, const NetAddress& address, uint64_t time);
    // Releases everything; with reinitialise, clears the counters, restarts the clocks at time and sizes the
    // congestion controller for the MTU.
    void reset(bool reinitialise, uint32_t mtu, uint64_t time);

    void setTimeout(uint32_t milliseconds) { m_timeoutMilliseconds = milliseconds; }
    uint32_t getTimeout() const { return m_timeoutMilliseconds; }
    void setUnreliableLifetime(uint32_t milliseconds);
    void setFragmentReportInterval(uint32_t count) { m_fragmentReportInterval = count; }
    // How long due acknowledgements may wait for a data datagram to leave with (microseconds; 0, the
    // default, sends them as soon as they are due). They then reach the remote in the same batch as the
    // data, costing it one arrival instead of two; with nothing to send they go alone once the time passed.
    void setAcknowledgementHold(uint64_t microseconds) { m_acknowledgementHold = microseconds; }
    // The time by which the acknowledgements the last pass held go out, or 0 when it held none.
    uint64_t acknowledgementDeadline() const {
        return m_acknowledgementsHeld ? m_acknowledgementsSince + m_acknowledgementHold : 0;
    }
    // Bounds reassembly: a split message may be at most this large, and all unfinished ones together hold
    // at most twice it.
    void setLargestSplitMessage(uint32_t bytes) { m_largestSplitMessageBytes = bytes; }
    // Bounds what in-order messages waiting for an earlier index may hold (their bytes and each one's
    // overhead, over every channel); a message past it fails the connection with a report.
    void setLargestInOrderHold(uint64_t bytes) { m_largestInOrderHoldBytes = bytes; }

    bool hasFailed() const { return m_dead; }
    bool hasPendingTraffic() const { return !m_sendQueue.empty() || m_resendCount > 0; }
    bool hasAcknowledgementsToSend() const { return !m_acknowledgements.empty(); }
    bool isTimedOut(uint64_t nowMilliseconds) const {
        return nowMilliseconds > m_lastReceiveMilliseconds + m_timeoutMilliseconds;
    }
    uint32_t maxMessageBytesPerDatagram() const;
    void statisticsSnapshot(DeliveryStatistics* out, uint64_t time);
    // A 16-byte key turns the envelope on; null turns it off.
    void installKey(const uint8_t* key);
    const CongestionController& congestion() const { return m_congestion; }

    // ---- receiving ----
    // False when the datagram cannot be opened or an acknowledgement list cannot be read (the peer reports
    // it as tampered); true otherwise, also when it was ignored.
    bool handleDatagram(const uint8_t* bytes, uint32_t length, uint64_t time, DeliveryObserver* observer);
    // Pops the oldest ready message: its data (the caller frees it with VIREO_PEER_FREE) and bit length;
    // 0 when none is ready.
    uint32_t receive(uint8_t** data);

private:
    struct QueuedMessage {
        uint64_t weight = 0;
        WireMessage* message = nullptr;
    };
    struct HistoryEntry {
        NetList<uint32_t> messageNumbers;
        bool acknowledged = false;
    };
    struct SplitBuffer {
        uint16_t splitId = 0;
        uint32_t splitCount = 0;
        // By split index: a tree, so fragments cost log n each in whatever order they arrive.
        OrderedMap fragments;
        WireMessage* first = nullptr;
        uint64_t lastArrival = 0;
        uint64_t heldBytes = 0;
    };
    // What a split message's buffer costs before its fragments (counted against the reassembly bound): the
    // record and its first tree page.
    static constexpr uint64_t kSplitBufferBytes = sizeof(SplitBuffer) + sizeof(OrderedMapPage);
    // Bytes, one per reliable message number from the base: 1 not yet received, 0 received.
    class ArrivalWindow {
    public:
        ~ArrivalWindow() { VIREO_PEER_FREE(m_bytes); }
        void reset();
        uint32_t size() const { return m_size; }
        uint8_t& at(uint32_t i) { return m_bytes[(m_head + i) & (m_capacity - 1)]; }
        void pushBack(uint8_t value);
        void popFront();
        void shrinkIfSparse();
        uint32_t capacity() const { return m_capacity; }

    private:
        void resize(uint32_t capacity);
        uint8_t* m_bytes = nullptr;
        uint32_t m_capacity = 0; // a power of two
        uint32_t m_head = 0;
        uint32_t m_size = 0;
    };

    // ---- sending steps ----
    uint64_t takeWeight(uint8_t priority);
    void queuePush(WireMessage* message);
    WireMessage* queuePop();
    void splitAndQueue(WireMessage* message);
    void expireUnreliable(uint64_t time, uint64_t elapsed);
    void sendAcknowledgements(int socket, const NetAddress& address, uint64_t time);
    bool holdsAcknowledgements(uint64_t time) const;
    void sendPass(int socket, const NetAddress& address, uint64_t time, uint32_t outgoingBitsPerSecondLimit,
                  DeliveryObserver* observer);
    void sendNegativeAcknowledgements(int socket, const NetAddress& address, uint64_t time);
    void placeResends(uint64_t time, int32_t budget, DeliveryObserver* observer);
    void placeNewMessages(uint64_t time, int32_t budget, DeliveryObserver* observer);
    bool placeFits(const WireMessage* message) const;
    void place(WireMessage* message);
    void closeDatagram();
    void sendPlacedDatagrams(int socket, const NetAddress& address, uint64_t time);
    void sendDatagram(int socket, const NetAddress& address, uint64_t time);
    void recordHistory(uint32_t begin, uint32_t end);
    void acknowledgeMessage(uint32_t messageNumber, DeliveryObserver* observer);
    void queueReceipt(uint8_t id, uint32_t receiptNumber);
    void listLink(WireMessage*& head, WireMessage* message, bool atHead);
    void listUnlink(WireMessage*& head, WireMessage* message);
    void freeMessage(WireMessage* message);
    void releaseAll();

    // ---- receiving steps ----
    bool handleAcknowledgement(BitStream& stream, const DatagramFlags& flags, uint64_t time,
                               DeliveryObserver* observer);
    void handleNegative(BitStream& stream, uint64_t time, DeliveryObserver* observer);
    void retimeUnmeasuredResends(uint64_t time);
    void handleData(BitStream& stream, const DatagramFlags& flags, uint32_t length, uint64_t time,
                    DeliveryObserver* observer);
    // Calls visit(datagram number, history index) for the numbers of the ranges that the history holds, each
    // at most once.
    template <typename Visit> void walkHistory(const NumberRanges& ranges, Visit visit);
    bool isReplayed(uint32_t datagramNumber);
    void handleRecord(WireMessage* message, uint64_t time, DeliveryObserver* observer);
    bool isDuplicate(uint32_t messageNumber, DeliveryObserver* observer);
    WireMessage* storeFragment(WireMessage* message, uint64_t time, DeliveryObserver* observer);
    WireMessage* rebuildSplit(SplitBuffer* buffer, DeliveryObserver* observer);
    void freeSplitBuffer(uint32_t index);
    void queueProgress(const SplitBuffer& buffer);
    void deliverInOrder(WireMessage* message, DeliveryObserver* observer);
    void failForHeldInOrder(WireMessage* message, DeliveryObserver* observer);
    void deliver(WireMessage* message);
    void drop(WireMessage* message, DeliveryObserver* observer, const char* why);

    // ---- sending state ----
    NetList<QueuedMessage> m_sendQueue; // a min-heap by weight
    uint64_t m_nextWeight[kSendPriorityCount] = {};
    uint32_t m_queuedCount[kSendPriorityCount] = {};
    double m_queuedBytes[kSendPriorityCount] = {};
    WireMessage* m_resendBuffer[kResendSlots] = {};
    uint32_t m_resendCount = 0;
    uint64_t m_resendBytes = 0;
    WireMessage* m_resendList = nullptr;     // head of a circular list, earliest action first
    WireMessage* m_unreliableList = nullptr; // head of a circular list, oldest first
    uint32_t m_nextMessageNumber = 0;
    uint32_t m_nextOrderNumber = 0;
    uint16_t m_nextSplitId = 0;
    uint32_t m_nextInOrderIndex[kOrderingChannelCount] = {};
    uint32_t m_nextLatestIndex[kOrderingChannelCount] = {};
    HistoryEntry m_history[kHistoryEntries];
    uint32_t m_historyOldest = 0; // datagram number of the oldest entry
    uint32_t m_historyFirst = 0;  // its slot
    uint32_t m_historyCount = 0;
    NumberRanges m_acknowledgements;
    uint64_t m_acknowledgementsSince = 0; // arrival of the oldest datagram still to acknowledge
    uint64_t m_acknowledgementHold = 0;
    bool m_acknowledgementsHeld = false;
    NumberRanges m_negatives;
    uint32_t m_lastDataStamp = 0;
    bool m_peerWantsArrivalRate = false;
    uint64_t m_unreliableTimeout = 0;
    int64_t m_expiryCountdown = 0;
    uint32_t m_timeoutMilliseconds = kDefaultTimeoutMilliseconds;
    uint64_t m_lastReceiveMilliseconds = 0;
    uint64_t m_lastUpdate = 0;
    uint64_t m_startTime = 0;
    bool m_dead = false;
    bool m_leftQueued = false;
    uint32_t m_fragmentReportInterval = 0;
    uint32_t m_mtu = kDefaultMtu;
    // The pass under construction: placed messages, where each datagram ends, the open datagram's bits.
    NetList<WireMessage*> m_placed;
    NetList<uint32_t> m_datagramEnds;
    uint32_t m_bitsInDatagram = 0;
    uint32_t m_bytesPlaced = 0;
    ByteRateTracker m_trackers[kTrackerCount];
    uint64_t m_acknowledgedUserBytes = 0;
    uint64_t m_acknowledgementSteps = 0;
    uint32_t m_outgoingLimit = 0;
    bool m_stoppedByLimit = false;
    CongestionController m_congestion;
    BlockCipherEnvelope m_envelope;
    BitStream m_datagram;
    uint8_t m_sealBuffer[2048] = {};

    // ---- receiving state ----
    ArrivalWindow m_window;
    uint32_t m_windowBase = 0;
    uint32_t m_expectedLatest[kOrderingChannelCount] = {};
    uint32_t m_expectedInOrder[kOrderingChannelCount] = {};
    // In-order messages waiting for earlier indices, by index.
    OrderedMap* m_held[kOrderingChannelCount] = {};
    uint64_t m_inOrderHeldBytes = 0;
    uint64_t m_largestInOrderHoldBytes = kDefaultLargestInOrderHoldBytes;
    SortedPairArray<uint32_t, SplitBuffer*> m_splitBuffers;
    uint64_t m_splitHeldBytes = 0;
    uint32_t m_largestSplitMessageBytes = kDefaultLargestSplitMessageBytes;
    CircularQueue<WireMessage*> m_deliveryQueue;
    uint32_t m_processedDatagrams = 0;
    // Data datagram numbers opened on a secured connection, behind the newest: a replay is refused.
    static constexpr uint32_t kReplayWindow = 1024;
    uint32_t m_replayNewest = 0;
    bool m_replaySeen = false;
    uint32_t m_replayBits[kReplayWindow / 32] = {};
};

} // namespace vireo
