// The address-translator traversal client: facilitator messages, the punch schedule and its outcome.
#include "network/peer/NatTraversalClient.h"

#include "network/peer/BitStream.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeer.h"

#include <cstring>

namespace vireo {

namespace {

// Whole lengths of the facilitator's messages and of the punches as the application receives them.
constexpr uint32_t kTraversalIdMessageBytes = 9;
// One message byte, the eight-byte peer id and the two-byte attempt number: 1 + 8 + 2 = 11.
constexpr uint32_t kTraversalIdAttemptBytes = 11;
constexpr uint32_t kTraversalPortQueryBytes = 3;
constexpr uint32_t kTraversalProbePunchBytes = 4;
// User byte, punch type and attempt number make the four bytes of a probe; a confirmation adds a
// two-byte port.
constexpr uint32_t kTraversalConfirmPunchBytes = 6;
// [27][time][66][attempt][external][10 internal][id] and the initiator bit.
constexpr uint32_t kTraversalStartBits = (1 + 8 + 1 + 2 + 6 + 60 + 8) * 8 + 1;

// Reads the most significant byte first, so 0x01 0x02 gives 258. The length is not looked at here:
// the caller must have checked it.
uint16_t traversalReadU16(const uint8_t* bytes) {
    return uint16_t((uint16_t(bytes[0]) << 8) | bytes[1]);
}

uint64_t traversalReadU64(const uint8_t* bytes) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

} // namespace

NatTraversalClient::~NatTraversalClient() {
    m_pendingRetries.clear(false);
}

bool NatTraversalClient::requestTraversal(const PeerId& id, const NetAddress& facilitatorAddress) {
    if (peer == nullptr || !peer->hasConnection(AddressOrId::fromAddress(facilitatorAddress), false, false)) {
        return false;
    }
    const NetAddress known = peer->addressForId(id);
    if (!known.isUnassigned() && peer->hasConnection(AddressOrId::fromAddress(known), true, true)) {
        return false;
    }
    // Stored before the send below, because sendToFacilitator takes its destination from this
    // field.
    facilitator = facilitatorAddress;
    BitStream stream;
    const uint8_t message = kMsgTraversalRequest;
    stream.appendBytes(&message, 1);
    stream.appendValue(id.value());
    sendToFacilitator(stream.getData(), stream.getBytesUsed());
    return true;
}

void NatTraversalClient::sendToFacilitator(const uint8_t* bytes, uint32_t length) {
    peer->queueSend(bytes, int32_t(length), kPriorityHigh, kGuaranteedInOrder, 0,
                    AddressOrId::fromAddress(facilitator), false);
}

// Zeroing nextActionTime is what stops an attempt: tick does nothing and handlePunch lets punches
// pass while it is zero. The pending retries are left alone, which stepEnded relies on when it
// records one just before calling this.
void NatTraversalClient::finish() {
    if (peer == nullptr) {
        return;
    }
    nextActionTime = 0;
    const uint8_t over = kMsgTraversalOver;
    sendToFacilitator(&over, 1);
}

void NatTraversalClient::clear() {
    finish();
    m_pendingRetries.clear(false);
}

// Removing the first match is enough, because stepEnded adds an id only after hasRetry has found
// none.
bool NatTraversalClient::dropRetry(const PeerId& id) {
    for (uint32_t i = 0; i < m_pendingRetries.size(); ++i) {
        if (m_pendingRetries[i].id.equals(id)) {
            m_pendingRetries.removeAt(i);
            return true;
        }
    }
    return false;
}

bool NatTraversalClient::hasRetry(const PeerId& id) const {
    for (uint32_t i = 0; i < m_pendingRetries.size(); ++i) {
        if (m_pendingRetries[i].id.equals(id)) {
            return true;
        }
    }
    return false;
}

// Queues a two-byte local message that carries the current target as its sender, so target and
// targetId must already hold the final values when this is called.
void NatTraversalClient::report(uint8_t id) {
    InboundMessage* packet = peer->newInboundMessage(2);
    packet->data[0] = id;
    packet->data[1] = initiator;
    packet->sender = target;
    packet->senderId = targetId;
    peer->queueInboundMessage(packet, true);
}

// For a confirmation the port is both the destination and part of the payload: it tells the other
// side which port it was seen on, and handlePunch there stores it as externalPort. An unassigned
// address or port 0 sends nothing, so unused internal slots still take their turns in the schedule
// without traffic.
void NatTraversalClient::punch(uint8_t type, const NetAddress& address, uint16_t port) {
    if (address.isUnassigned() || port == 0) {
        return;
    }
    BitStream data;
    data.appendBytes(&type, 1);
    data.appendValue(attemptId);
    if (type == kTraversalPunchConfirm) {
        data.appendValue(port);
    }
    char text[kNetAddressTextWithPortBytes];
    address.toString(false, text, sizeof(text));
    peer->sendUnconnectedData(text, port, kTraversalPunchUserByte, data.getData(), data.getBytesUsed(), 0);
}

// ---- receiving ----

PluginResult NatTraversalClient::inspectMessage(InboundMessage* packet) {
    const uint8_t* data = packet->data;
    const uint32_t length = packet->length;
    if (length == 0) {
        return kPluginContinue;
    }
    switch (data[0]) {
    case kTraversalPunchUserByte:
        return handlePunch(packet);
    case kMsgTimePrefix:
        // The time prefix takes one byte and the time eight, so the inner message number sits at
        // index 9 and needs a length of at least 10.
        return length > 9 && data[9] == kMsgTraversalStart ? handleStart(packet) : kPluginContinue;
    case kMsgTraversalPortQuery: {
        if (length < kTraversalPortQueryBytes) {
            return kPluginContinue;
        }
        // The answer must go to whoever asked, so the sender becomes the facilitator before
        // sendToFacilitator runs.
        facilitator = packet->sender;
        BitStream answer;
        // The query is echoed whole and followed by the two-byte port last seen for this side,
        // five bytes in all.
        answer.appendBytes(data, kTraversalPortQueryBytes);
        answer.appendValue(externalPort);
        sendToFacilitator(answer.getData(), answer.getBytesUsed());
        return kPluginStopAndFree;
    }
    case kMsgTraversalTargetUnknown:
    case kMsgTraversalTargetBusy:
    case kMsgTraversalAbandoned: {
        const bool withAttempt = data[0] != kMsgTraversalTargetUnknown;
        if (length < (withAttempt ? kTraversalIdAttemptBytes : kTraversalIdMessageBytes)) {
            return kPluginContinue;
        }
        // A notice about another attempt must not stop the one now running.
        if (withAttempt && traversalReadU16(data + 9) != attemptId) {
            return kPluginContinue;
        }
        dropRetry(PeerId(traversalReadU64(data + 1)));
        // Stops the schedule but returns continue, so the application still receives the notice
        // itself.
        nextActionTime = 0;
        return kPluginContinue;
    }
    default:
        return kPluginContinue;
    }
}

PluginResult NatTraversalClient::handlePunch(InboundMessage* packet) {
    const uint8_t* data = packet->data;
    const uint32_t length = packet->length;
    if (length < 2 || (data[1] != kTraversalPunchProbe && data[1] != kTraversalPunchConfirm) ||
        nextActionTime == 0) {
        return kPluginContinue;
    }
    // The attempt number and, for a confirmation, the port must be there before they are read.
    if (length <
        (data[1] == kTraversalPunchProbe ? kTraversalProbePunchBytes : kTraversalConfirmPunchBytes)) {
        return kPluginStopAndFree;
    }
    if (traversalReadU16(data + 2) != attemptId) {
        return kPluginContinue;
    }
    if (!packet->senderId.equals(targetId)) {
        return kPluginStopAndFree;
    }
    if (data[1] == kTraversalPunchProbe) {
        // Only the first probe switches the state; resetting the count on each later one would
        // keep extending the confirmations.
        if (state != kTraversalConfirming) {
            state = kTraversalConfirming;
            // Turns position and count into one running total. In the external phase with the
            // default settings, position 1 and count 3 give 1 * 8 + 3 = 11 of 16, which leaves
            // five scheduled confirmations.
            sendCount += position * settings.sendsPerExternalPort;
            // The probe's real source replaces the address from the facilitator, since the
            // translator may have chosen a different port.
            target = packet->sender;
            confirmSends = settings.externalPortsToTry * settings.sendsPerExternalPort;
        }
        punch(kTraversalPunchConfirm, target, target.port);
        return kPluginStopAndFree;
    }
    // The sender wrote here the port it was addressing, which is this side's port as seen from
    // outside.
    externalPort = traversalReadU16(data + 4);
    target = packet->sender;
    // Confirms back so that the other side can succeed too. finish follows the report and zeroes
    // nextActionTime, so a later confirmation cannot report success twice.
    punch(kTraversalPunchConfirm, target, target.port);
    report(kMsgTraversalSucceeded);
    finish();
    dropRetry(targetId);
    return kPluginStopAndFree;
}

PluginResult NatTraversalClient::handleStart(InboundMessage* packet) {
    // The fields add up to 86 bytes and the flag adds one bit, 689 bits, so at least 87 bytes are
    // needed. Both sizes are tested because the reader is built from the byte length.
    if (packet->bitSize < kTraversalStartBits || packet->length * 8 < kTraversalStartBits) {
        return kPluginStopAndFree;
    }
    BitStream reader(packet->data, packet->length, false);
    reader.skipBytes(1);
    uint64_t start = 0;
    reader.takeValue(&start);
    reader.skipBytes(1);
    reader.takeValue(&attemptId);
    target.transferIn(reader);
    for (NetAddress& internal : targetInternal) {
        internal.transferIn(reader);
    }
    uint64_t id = 0;
    reader.takeValue(&id);
    targetId = PeerId(id);
    bool initiatorFlag = false;
    reader.takeFlag(&initiatorFlag);
    initiator = initiatorFlag ? 1 : 0;
    // Zero means that no attempt is running, so a start time of 0 becomes 1 and is due at once.
    nextActionTime = start == 0 ? 1 : start;
    position = 0;
    sendCount = 0;
    state = settings.internalAddressesToTry <= 0 ? kTraversalExternal : kTraversalInternal;
    return kPluginStopAndFree;
}

void NatTraversalClient::whenConnectionOpened(const NetAddress& address, const PeerId&, bool) {
    if (peer == nullptr) {
        return;
    }
    const NetAddress seen = peer->getSeenAddressOf(address);
    if (!seen.isUnassigned()) {
        externalPort = seen.port;
    }
}

// Losing the facilitator means that waiting retries can never be started, so each is reported as
// failed. The entry for the attempt in progress stays, because its punches do not need the
// facilitator and its own schedule will settle it.
void NatTraversalClient::whenConnectionClosed(const NetAddress& address, const PeerId&, uint8_t) {
    if (!address.equals(facilitator)) {
        return;
    }
    // The index moves only past a kept entry; after a removal the same index is examined again.
    for (uint32_t i = 0; i < m_pendingRetries.size();) {
        if (nextActionTime != 0 && m_pendingRetries[i].id.equals(targetId)) {
            ++i;
            continue;
        }
        InboundMessage* packet = peer->newInboundMessage(2);
        packet->data[0] = kMsgTraversalFailed;
        packet->data[1] = initiator;
        // Address and id come from the entry, not from target, which may belong to a different
        // attempt.
        packet->sender = m_pendingRetries[i].address;
        packet->senderId = m_pendingRetries[i].id;
        peer->queueInboundMessage(packet, true);
        m_pendingRetries.removeAt(i);
    }
}

// ---- the schedule ----

void NatTraversalClient::tick() {
    if (peer == nullptr || nextActionTime == 0) {
        return;
    }
    const uint64_t now = getTimeMilliseconds();
    // Each step is due at the previous due time plus its interval: a steady cadence however late it runs.
    while (nextActionTime != 0 && now > nextActionTime) {
        uint64_t due = nextActionTime;
        switch (state) {
        case kTraversalInternal:
            stepInternal(due);
            break;
        case kTraversalPause:
            position = 0;
            state = kTraversalExternal;
            stepExternal(due);
            break;
        case kTraversalExternal:
            stepExternal(due);
            break;
        case kTraversalEnded:
            stepEnded();
            return;
        case kTraversalConfirming:
            stepConfirming(due);
            break;
        default:
            nextActionTime = 0;
            return;
        }
        if (nextActionTime != 0) {
            nextActionTime = due;
        }
    }
}

void NatTraversalClient::stepInternal(uint64_t& due) {
    const int32_t index = position < 10 ? position : 9;
    punch(kTraversalPunchProbe, targetInternal[index], targetInternal[index].port);
    if (++sendCount >= settings.sendsPerInternalAddress) {
        sendCount = 0;
        ++position;
    }
    // With the defaults, five addresses get two punches each, 15 apart: the first at T, the tenth
    // at T + 135. The pause of 30 then puts the first external punch at T + 165.
    if (position < settings.internalAddressesToTry && position < 10) {
        due += settings.internalInterval;
        return;
    }
    state = kTraversalPause;
    // Read as signed, so a value with its top bit set also counts as no pause, and the first
    // external punch goes out within this same step.
    if (int64_t(settings.pauseAfterInternal) <= 0) {
        position = 0;
        state = kTraversalExternal;
        stepExternal(due);
        return;
    }
    due += settings.pauseAfterInternal;
}

void NatTraversalClient::stepExternal(uint64_t& due) {
    // Tries successive ports in case the translator gave the peer a nearby one: for target port
    // 5000 and the defaults, eight probes go to 5000 and then eight to 5001.
    punch(kTraversalPunchProbe, target, uint16_t(target.port + position));
    if (++sendCount >= settings.sendsPerExternalPort) {
        sendCount = 0;
        ++position;
        due += settings.pauseAfterPort;
    } else {
        due += settings.externalInterval;
    }
    if (position >= settings.externalPortsToTry) {
        state = kTraversalEnded;
        // nextActionTime still holds this step's own due time, so the final wait replaces the
        // pause added above. A last probe at 800 ends at 900 with the defaults, not at 1000.
        due = nextActionTime + settings.endWait;
    }
}

void NatTraversalClient::stepEnded() {
    if (!settings.retryThroughFacilitator) {
        report(kMsgTraversalFailed);
        finish();
        return;
    }
    // An entry for this target means that this was already the second attempt, so the failure is
    // final.
    if (hasRetry(targetId)) {
        report(kMsgTraversalFailed);
        finish();
        dropRetry(targetId);
        return;
    }
    if (!peer->hasConnection(AddressOrId::fromAddress(facilitator), false, false)) {
        report(kMsgTraversalFailed);
        finish();
        return;
    }
    // Both sides record the retry, but only the initiator asks again; the other side waits for a
    // new start message. finish goes first, and ordered delivery lets the facilitator see the old
    // attempt end before the new request.
    m_pendingRetries.push(PendingRetry{target, targetId});
    finish();
    if (initiator) {
        BitStream stream;
        const uint8_t message = kMsgTraversalRequest;
        stream.appendBytes(&message, 1);
        stream.appendValue(targetId.value());
        sendToFacilitator(stream.getData(), stream.getBytesUsed());
    }
}

void NatTraversalClient::stepConfirming(uint64_t& due) {
    punch(kTraversalPunchConfirm, target, target.port);
    ++sendCount;
    if (sendCount < confirmSends) {
        // Keeps the rhythm of the external phase: a count of 8 is followed by the longer pause,
        // counts 9 to 15 by the short interval.
        due += sendCount % settings.sendsPerExternalPort == 0 ? settings.pauseAfterPort
                                                              : settings.externalInterval;
        return;
    }
    // The last confirmation still leaves endWait for an answer; without one, stepEnded treats the
    // attempt as failed.
    state = kTraversalEnded;
    due += settings.endWait;
}

} // namespace vireo
