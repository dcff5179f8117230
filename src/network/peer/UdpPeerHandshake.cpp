// The connection handshake: queued connection attempts and their open requests, the unconnected messages
// (probes and their replies, out-of-band data, open requests and replies, refusals), slot assignment, the
// routing of connected datagrams, and the join exchange with its optional key agreement. Every length read
// from a datagram is checked against the bytes that arrived before the field is read.
#include "network/peer/UdpPeer.h"

#include "network/peer/PeerFoundation.h"

#include <arpa/inet.h>

#include <cstring>

namespace vireo {

namespace {

// The datagram sizes an open request tries, largest first (IP and UDP headers included).
constexpr uint32_t kHandshakeTriedSizes[3] = {kMaxDatagramBytes, 1200, kDefaultMtu};
// A second connection from one IPv4 address within this time is refused when connection rates are limited.
constexpr uint64_t kHandshakeRateWindowMilliseconds = 100;

// Message sizes: what each reader needs before it reads.
constexpr uint32_t kProbeBytes = 25;
constexpr uint32_t kProbeReplyHeaderBytes = 33;
constexpr uint32_t kSlotRequestBytes = 1 + 1 + 8 + kUnconnectedMarkerBytes + 6;
constexpr uint32_t kSlotOfferBytes = 1 + kUnconnectedMarkerBytes + 8 + 6;
constexpr uint32_t kRefusalBytes = 1 + kUnconnectedMarkerBytes + 8;
constexpr uint32_t kProtocolRefusalBytes = 26;
constexpr uint32_t kUnconnectedDataHeaderBytes = 26;
constexpr uint32_t kJoinRequestHeaderBytes = 1 + kUnconnectedMarkerBytes + 8;
constexpr uint32_t kJoinAcceptedBytes = 1 + 6 + 2 + 6 * kLocalAddressCount;
constexpr uint32_t kJoinConfirmBytes = 1 + 6 + 6 * kLocalAddressCount;
constexpr uint32_t kSecureResponseBytes = 1 + 20 + 64;
constexpr uint32_t kLinkPingBytes = 9;
constexpr uint32_t kLinkPongBytes = 17;

bool handshakeMarkerAt(const uint8_t* bytes, uint32_t length, uint32_t offset) {
    return length >= offset + kUnconnectedMarkerBytes &&
           std::memcmp(bytes + offset, kUnconnectedMarker, kUnconnectedMarkerBytes) == 0;
}

// The marker offset of a datagram that may be an unconnected message, or -1.
int32_t handshakeMarkerOffset(uint8_t id, uint32_t length) {
    switch (id) {
    case kMsgDiscover:
    case kMsgDiscoverIfOpen:
        return length == kProbeBytes ? 9 : -1;
    case kMsgDiscoverReply:
        return length > 32 ? 17 : -1;
    case kMsgUnconnectedData:
    case kMsgSlotRequest:
        return length >= 26 ? 10 : -1;
    case kMsgJoinRequest:
    case kMsgSlotOffer:
    case kMsgJoinFailed:
    case kMsgDuplicateJoin:
    case kMsgServerFull:
    case kMsgAddressBlocked:
    case kMsgTooSoon:
        return length > 24 ? 1 : -1;
    case kMsgProtocolDiffers:
        return length == kProtocolRefusalBytes ? 2 : -1;
    default:
        return -1;
    }
}

uint64_t handshakeReadU64(const uint8_t* bytes) {
    BitStream reader(bytes, 8, false);
    uint64_t value = 0;
    reader.takeValue(&value);
    return value;
}

NetAddress handshakeReadAddress(const uint8_t* bytes) {
    BitStream reader(bytes, 6, false);
    NetAddress address;
    address.transferIn(reader);
    return address;
}

} // namespace

// ---- connection attempts ----

bool UdpPeer::connect(const char* host, uint16_t port, const uint8_t* password, uint32_t passwordLength,
                      uint32_t socketIndex, uint32_t attempts, uint32_t intervalMilliseconds,
                      uint64_t timeoutMilliseconds) {
    if (!isRunning() || socketIndex >= sockets.size()) {
        return false;
    }
    return queueJoinAttempt(host, port, password, passwordLength, sockets[socketIndex]->socket, attempts,
                            intervalMilliseconds, timeoutMilliseconds);
}

bool UdpPeer::connectVia(const char* host, uint16_t port, const uint8_t* password, uint32_t passwordLength,
                         int socket, uint32_t attempts, uint32_t intervalMilliseconds,
                         uint64_t timeoutMilliseconds) {
    if (!isRunning()) {
        return false;
    }
    for (uint32_t i = 0; i < sockets.size(); ++i) {
        if (sockets[i]->socket == socket) {
            return queueJoinAttempt(host, port, password, passwordLength, socket, attempts,
                                    intervalMilliseconds, timeoutMilliseconds);
        }
    }
    return false;
}

bool UdpPeer::queueJoinAttempt(const char* host, uint16_t port, const uint8_t* password,
                               uint32_t passwordLength, int socket, uint32_t attempts,
                               uint32_t intervalMilliseconds, uint64_t timeoutMilliseconds) {
    if (host == nullptr || host[0] == '\0') {
        return false;
    }
    const char* dotted = textIsHostName(host) ? UdpSocket::resolveHostName(host) : host;
    if (dotted == nullptr) {
        return false;
    }
    const NetAddress target(dotted, port);
    if (target.isUnassigned()) {
        return false;
    }
    {
        MutexLock slots(slotTableLock);
        if (findSlot(target, false, true) != nullptr || isJoinPending(target)) {
            return false;
        }
    }
    JoinAttempt* attempt = VIREO_PEER_NEW(JoinAttempt);
    attempt->target = target;
    attempt->nextSendTime = getTimeMilliseconds();
    attempt->attemptsAllowed = uint8_t(attempts > 254 ? 254 : attempts);
    attempt->intervalMilliseconds = intervalMilliseconds;
    attempt->passwordLength = uint8_t(
        password == nullptr ? 0
                            : (passwordLength > kJoinPasswordLimit ? kJoinPasswordLimit : passwordLength));
    if (attempt->passwordLength > 0) {
        std::memcpy(attempt->password, password, attempt->passwordLength);
    }
    attempt->timeoutMilliseconds = timeoutMilliseconds;
    attempt->socket = socket;
    MutexLock lock(joinAttemptLock);
    joinAttemptQueue.push(attempt);
    wakeUp.set();
    return true;
}

void UdpPeer::abandonJoin(const NetAddress& address) {
    MutexLock lock(joinAttemptLock);
    for (uint32_t i = 0; i < joinAttemptQueue.size(); ++i) {
        if (joinAttemptQueue.at(i)->target.equals(address)) {
            VIREO_PEER_DELETE(joinAttemptQueue.at(i));
            joinAttemptQueue.removeAt(i);
            return;
        }
    }
}

void UdpPeer::sendJoinAttempts(uint64_t now) {
    MutexLock lock(joinAttemptLock);
    for (uint32_t i = 0; i < joinAttemptQueue.size();) {
        JoinAttempt* attempt = joinAttemptQueue.at(i);
        if (attempt->nextSendTime > now) {
            ++i;
            continue;
        }
        if (attempt->sendsMade >= uint32_t(attempt->attemptsAllowed) + 1 || attempt->target.isUnassigned()) {
            if (!attempt->target.isUnassigned() && attempt->action == 1) {
                queueLocalMessage(kMsgJoinFailed, attempt->target, PeerId());
            }
            VIREO_PEER_DELETE(attempt);
            joinAttemptQueue.removeAt(i);
            continue;
        }
        const uint32_t divisor = attempt->attemptsAllowed / 3 == 0 ? 1 : attempt->attemptsAllowed / 3;
        const uint32_t sizeIndex = attempt->sendsMade / divisor < 2 ? attempt->sendsMade / divisor : 2;
        ++attempt->sendsMade;
        attempt->nextSendTime = now + attempt->intervalMilliseconds;
        BitStream stream;
        const uint8_t header[2] = {kMsgSlotRequest, kWireVersion};
        stream.appendBytes(header, 2);
        stream.appendValue(ownId.value());
        stream.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
        attempt->target.transferOut(stream);
        stream.zeroFillToBytes(kHandshakeTriedSizes[sizeIndex] - kIpUdpHeaderBytes);
        for (uint32_t p = 0; p < plugins.size(); ++p) {
            plugins[p]->whenRawDatagramSent(stream.getData(), stream.getBitsUsed(), attempt->target);
        }
        UdpSocket::setDoNotFragment(attempt->socket, true);
        const int result = UdpSocket::sendTo(attempt->socket, stream.getData(), stream.getBytesUsed(),
                                             attempt->target.address, attempt->target.port);
        UdpSocket::setDoNotFragment(attempt->socket, false);
        if (result == kSocketErrorMessageTooLong && sizeIndex < 2) {
            attempt->sendsMade = uint8_t((sizeIndex + 1) * divisor);
            attempt->nextSendTime = now;
        }
        ++i;
    }
}

// ---- unconnected messages ----

void UdpPeer::sendRawAndTell(int socket, const uint8_t* bytes, uint32_t length, const NetAddress& address) {
    for (uint32_t i = 0; i < plugins.size(); ++i) {
        plugins[i]->whenRawDatagramSent(bytes, length * 8, address);
    }
    UdpSocket::sendTo(socket, bytes, length, address.address, address.port);
}

void UdpPeer::sendRefusal(uint8_t id, const NetAddress& address, int socket) {
    BitStream stream;
    stream.appendBytes(&id, 1);
    if (id == kMsgProtocolDiffers) {
        const uint8_t version = kWireVersion;
        stream.appendBytes(&version, 1);
    }
    stream.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
    stream.appendValue(ownId.value());
    sendRawAndTell(socket, stream.getData(), stream.getBytesUsed(), address);
}

bool UdpPeer::handleUnconnectedMessage(const NetAddress& address, const uint8_t* bytes, uint32_t length,
                                       int socket, uint64_t time) {
    (void)time;
    if (length == 0) {
        return true;
    }
    char text[kNetAddressTextWithPortBytes];
    address.toString(false, text, sizeof(text));
    if (isAddressBanned(text)) {
        sendRefusal(kMsgAddressBlocked, address, socket);
        return true;
    }
    if (length <= 2) {
        return true;
    }
    const uint8_t id = bytes[0];
    const int32_t markerOffset = handshakeMarkerOffset(id, length);
    if (markerOffset < 0 || !handshakeMarkerAt(bytes, length, uint32_t(markerOffset))) {
        return false;
    }
    for (uint32_t i = 0; i < plugins.size(); ++i) {
        plugins[i]->whenRawDatagramReceived(bytes, length * 8, address);
    }
    switch (id) {
    case kMsgDiscover:
    case kMsgDiscoverIfOpen:
        handleProbe(address, bytes, length, socket);
        break;
    case kMsgDiscoverReply:
        if (length - kProbeReplyHeaderBytes <= kProbeReplyDataLimit) {
            InboundMessage* packet = newInboundMessage(length - 24);
            packet->data[0] = kMsgDiscoverReply;
            std::memcpy(packet->data + 1, bytes + 1, 8);
            std::memcpy(packet->data + 9, bytes + kProbeReplyHeaderBytes, length - kProbeReplyHeaderBytes);
            packet->sender = address;
            packet->senderId = PeerId(handshakeReadU64(bytes + 9));
            queueInboundMessage(packet, false);
        }
        break;
    case kMsgUnconnectedData:
        if (length <= kUnconnectedDataLargest) {
            InboundMessage* packet = newInboundMessage(length - 25);
            packet->data[0] = bytes[1];
            std::memcpy(packet->data + 1, bytes + kUnconnectedDataHeaderBytes,
                        length - kUnconnectedDataHeaderBytes);
            packet->sender = address;
            packet->senderId = PeerId(handshakeReadU64(bytes + 2));
            queueInboundMessage(packet, false);
        }
        break;
    case kMsgSlotRequest:
        handleSlotRequest(address, bytes, length, socket);
        break;
    case kMsgSlotOffer:
        handleSlotOffer(address, bytes, length);
        break;
    case kMsgJoinFailed:
    case kMsgDuplicateJoin:
    case kMsgServerFull:
    case kMsgAddressBlocked:
    case kMsgProtocolDiffers:
    case kMsgTooSoon:
        handleRefusal(address, bytes, length);
        break;
    default:
        break; // a join request outside a connection: recognised, nothing to do
    }
    return true;
}

void UdpPeer::handleProbe(const NetAddress& address, const uint8_t* bytes, uint32_t length, int socket) {
    (void)length;
    if (bytes[0] != kMsgDiscover && !hasIncomingRoom()) {
        return;
    }
    BitStream stream;
    const uint8_t id = kMsgDiscoverReply;
    stream.appendBytes(&id, 1);
    stream.appendBytes(bytes + 1, 8);
    stream.appendValue(ownId.value());
    stream.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
    {
        MutexLock lock(probeReplyLock);
        const uint32_t dataBytes = probeReplyData.getBytesUsed();
        stream.appendBytes(probeReplyData.getData(),
                           dataBytes < kProbeReplyDataLimit ? dataBytes : kProbeReplyDataLimit);
    }
    sendRawAndTell(socket, stream.getData(), stream.getBytesUsed(), address);
    queueLocalMessage(bytes[0], address, PeerId());
}

void UdpPeer::sendSlotOffer(const NetAddress& address, uint32_t length, int socket) {
    BitStream stream;
    const uint8_t id = kMsgSlotOffer;
    stream.appendBytes(&id, 1);
    stream.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
    stream.appendValue(ownId.value());
    address.transferOut(stream);
    stream.zeroFillToBytes(length);
    UdpSocket::setDoNotFragment(socket, true);
    sendRawAndTell(socket, stream.getData(), stream.getBytesUsed(), address);
    UdpSocket::setDoNotFragment(socket, false);
}

void UdpPeer::handleSlotRequest(const NetAddress& address, const uint8_t* bytes, uint32_t length,
                                int socket) {
    if (bytes[1] != kWireVersion) {
        sendRefusal(kMsgProtocolDiffers, address, socket);
        return;
    }
    // Recognised from 26 bytes on, but the request's fields run to its 32nd byte.
    if (length < kSlotRequestBytes) {
        return;
    }
    const PeerId requester(handshakeReadU64(bytes + 2));
    PeerConnection* byAddress = findSlot(address, true, true);
    PeerConnection* byId = findSlotById(requester, true);
    if (byAddress != nullptr && byId != nullptr) {
        if (byAddress == byId && byAddress->state == kStateUnverified) {
            sendSlotOffer(address, length, socket);
        } else {
            sendRefusal(kMsgDuplicateJoin, address, socket);
        }
        return;
    }
    if (byAddress != nullptr || byId != nullptr) {
        sendRefusal(kMsgDuplicateJoin, address, socket);
        return;
    }
    if (!hasIncomingRoom()) {
        sendRefusal(kMsgServerFull, address, socket);
        return;
    }
    bool tooSoon = false;
    PeerConnection* connection =
        assignConnection(address, kStateUnverified, socket, &tooSoon, length + kIpUdpHeaderBytes);
    if (tooSoon) {
        sendRefusal(kMsgTooSoon, address, socket);
        return;
    }
    if (connection == nullptr) {
        sendRefusal(kMsgServerFull, address, socket);
        return;
    }
    connection->id = requester;
    sendSlotOffer(address, length, socket);
}

void UdpPeer::handleSlotOffer(const NetAddress& address, const uint8_t* bytes, uint32_t length) {
    // Recognised from 25 bytes on; the identifier and the address as seen end at byte 31.
    if (length < kSlotOfferBytes) {
        return;
    }
    const PeerId responder(handshakeReadU64(bytes + 1 + kUnconnectedMarkerBytes));
    const NetAddress seen = handshakeReadAddress(bytes + 1 + kUnconnectedMarkerBytes + 8);
    JoinAttempt* attempt = nullptr;
    {
        MutexLock lock(joinAttemptLock);
        for (uint32_t i = 0; i < joinAttemptQueue.size(); ++i) {
            if (joinAttemptQueue.at(i)->target.equals(address)) {
                attempt = joinAttemptQueue.at(i);
                joinAttemptQueue.removeAt(i);
                break;
            }
        }
    }
    if (attempt == nullptr) {
        return;
    }
    bool tooSoon = false;
    PeerConnection* connection = findSlot(address, true, true);
    if (connection == nullptr) {
        connection = assignConnection(address, kStateUnverified, attempt->socket, &tooSoon,
                                      length + kIpUdpHeaderBytes);
    }
    if (!tooSoon) {
        if (connection != nullptr) {
            connection->initiatedHere = true;
            connection->state = kStateJoinRequested;
            connection->id = responder;
            connection->seenAddress = seen;
            if (attempt->timeoutMilliseconds != 0) {
                connection->layer.setTimeout(uint32_t(attempt->timeoutMilliseconds));
            }
            BitStream stream;
            const uint8_t id = kMsgJoinRequest;
            stream.appendBytes(&id, 1);
            stream.appendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
            stream.appendValue(ownId.value());
            if (attempt->passwordLength > 0) {
                stream.appendBytes(attempt->password, attempt->passwordLength);
            }
            uint8_t* copy = nullptr;
            const uint32_t bits = stream.copyOut(&copy);
            if (!sendNow(copy, bits, kPriorityUrgent, kGuaranteed, 0, AddressOrId::fromAddress(address),
                         false, true, getTimeMicroseconds(), 0)) {
                VIREO_PEER_FREE(copy);
            }
        } else {
            queueLocalMessage(kMsgJoinFailed, address, responder);
        }
    }
    VIREO_PEER_DELETE(attempt);
}

void UdpPeer::handleRefusal(const NetAddress& address, const uint8_t* bytes, uint32_t length) {
    const uint32_t idOffset =
        bytes[0] == kMsgProtocolDiffers ? 2 + kUnconnectedMarkerBytes : 1 + kUnconnectedMarkerBytes;
    if (length < idOffset + 8) {
        return;
    }
    const PeerId refuser(handshakeReadU64(bytes + idOffset));
    bool queued = false;
    {
        MutexLock lock(joinAttemptLock);
        for (uint32_t i = 0; i < joinAttemptQueue.size(); ++i) {
            if (joinAttemptQueue.at(i)->target.equals(address)) {
                VIREO_PEER_DELETE(joinAttemptQueue.at(i));
                joinAttemptQueue.removeAt(i);
                queued = true;
                break;
            }
        }
    }
    if (queued) {
        queueLocalMessage(bytes[0], address, refuser);
    }
}

// ---- slots ----

PeerConnection* UdpPeer::assignConnection(const NetAddress& address, uint8_t state, int socket, bool* tooSoon,
                                          uint32_t mtu) {
    *tooSoon = false;
    const uint64_t now = getTimeMilliseconds();
    char text[kNetAddressTextWithPortBytes];
    address.toString(false, text, sizeof(text));
    if (limitConnectionRate && !isLocalAddressText(text)) {
        for (uint32_t i = 0; i < slotCount; ++i) {
            if (connections[i].active && connections[i].address.address == address.address &&
                now < connections[i].connectTime + kHandshakeRateWindowMilliseconds) {
                *tooSoon = true;
                return nullptr;
            }
        }
    }
    for (uint32_t i = 0; i < slotCount; ++i) {
        PeerConnection& connection = connections[i];
        if (connection.active) {
            continue;
        }
        connection.names.clear();
        connection.socket = socket;
        connection.mtu = mtu > defaultMtu ? mtu : defaultMtu;
        if (connection.mtu > kMaxDatagramBytes) {
            connection.mtu = kMaxDatagramBytes;
        }
        connection.layer.reset(true, connection.mtu, getTimeMicroseconds());
        connection.layer.setFragmentReportInterval(fragmentReportInterval);
        connection.layer.setAcknowledgementHold(kAcknowledgementHoldMicroseconds);
        connection.layer.setUnreliableLifetime(uint32_t(unreliableLifetimeMilliseconds));
        connection.layer.setTimeout(uint32_t(defaultConnectionTimeoutMilliseconds));
        connection.layer.installKey(nullptr);
        connection.secured = false;
        std::memset(connection.key, 0, sizeof(connection.key));
        for (PingSample& sample : connection.pings) {
            sample = PingSample();
        }
        connection.pingPosition = 0;
        connection.lowestPing = kNoPing;
        connection.nextPingTime = now;
        connection.lastKeepAliveTime = now;
        connection.connectTime = now;
        connection.state = state;
        connection.initiatedHere = false;
        connection.id = PeerId();
        connection.seenAddress = NetAddress();
        for (NetAddress& remote : connection.remoteLocal) {
            remote = NetAddress();
        }
        lookupSetAddress(i, address);
        connection.active = true;
        return &connection;
    }
    return nullptr;
}

// ---- connected datagrams ----

void UdpPeer::routeDatagram(const NetAddress& address, const uint8_t* bytes, uint32_t length, int socket,
                            uint64_t time) {
    if (handleUnconnectedMessage(address, bytes, length, socket, time)) {
        return;
    }
    PeerConnection* connection = findSlot(address, true, true);
    if (connection == nullptr) {
        return;
    }
    if (connection->state == kStateSecuredAccepting && length % BlockCipherEnvelope::kBlockBytes == 0 &&
        length <= kMaxDatagramBytes) {
        BlockCipherEnvelope envelope;
        envelope.loadKey(connection->key);
        uint8_t copy[kMaxDatagramBytes];
        uint32_t openedLength = 0;
        if (envelope.open(bytes, length, copy, &openedLength)) {
            connection->layer.installKey(connection->key);
        }
    }
    if (!connection->layer.handleDatagram(bytes, length, time, this)) {
        const uint8_t first = bytes[0];
        if (first != kMsgSlotRequest && first != kMsgSlotOffer && first != kMsgJoinFailed &&
            first != kMsgAddressBlocked && first != kMsgProtocolDiffers && first != kMsgTooSoon) {
            queueLocalMessage(kMsgTampered, connection->address, connection->id);
        }
    }
}

void UdpPeer::handleJoinRequest(PeerConnection* connection, const uint8_t* bytes, uint32_t length) {
    if (connection->state != kStateUnverified && connection->state != kStateJoinRequested) {
        sendJoinAccepted(connection);
        return;
    }
    const bool valid = length == kJoinRequestHeaderBytes + joinPasswordLength &&
                       handshakeMarkerAt(bytes, length, 1) &&
                       std::memcmp(bytes + kJoinRequestHeaderBytes, joinPassword, joinPasswordLength) == 0;
    if (!valid) {
        BitStream stream;
        const uint8_t id = kMsgJoinPasswordRejected;
        stream.appendBytes(&id, 1);
        stream.appendValue(ownId.value());
        uint8_t* copy = nullptr;
        const uint32_t bits = stream.copyOut(&copy);
        if (!sendNow(copy, bits, kPriorityUrgent, kGuaranteed, 0,
                     AddressOrId::fromAddress(connection->address), false, true, getTimeMicroseconds(), 0)) {
            VIREO_PEER_FREE(copy);
        }
        connection->state = kStateClosingSilent;
        return;
    }
    connection->id = PeerId(handshakeReadU64(bytes + 1 + kUnconnectedMarkerBytes));
    connection->state = kStateJoinAccepting;
    char text[kNetAddressTextWithPortBytes];
    connection->address.toString(false, text, sizeof(text));
    if (securityEnabled && !isSecurityExempt(text)) {
        sendSecureChallenge(connection->address);
    } else {
        sendJoinAccepted(connection);
    }
}

void UdpPeer::handleSecureResponse(PeerConnection* connection, const uint8_t* bytes, uint32_t length) {
    if (length != kSecureResponseBytes || !securityEnabled || !keyPair.hasPrivateKey()) {
        return;
    }
    const uint8_t* cookie = bytes + 1;
    if (!cookieSecrets.matches(connection->address.address, connection->address.port, cookie)) {
        return;
    }
    BitStream reader(bytes + 21, 64, false);
    uint32_t encrypted[kRsaModulusWords];
    for (uint32_t i = 0; i < kRsaModulusWords; ++i) {
        reader.takeValue(&encrypted[i]);
    }
    uint32_t plain[kRsaModulusWords];
    if (!keyPair.decrypt(encrypted, plain)) {
        return;
    }
    uint8_t secret[64];
    std::memcpy(secret, plain, 64);
    keyFromAgreement(cookie, secret, connection->key);
    sendJoinAccepted(connection);
    connection->secured = true;
    connection->state = kStateSecuredAccepting;
}

void UdpPeer::recordSeenAddress(PeerConnection* connection, const NetAddress& seen) {
    connection->seenAddress = seen;
    ownSeenAddress = seen;
}

void UdpPeer::handleJoinAcceptedMessage(PeerConnection* connection, uint8_t* data, uint32_t length) {
    const uint8_t state = connection->state;
    // The message's fields run to its 69th byte: shorter ones are dropped.
    if (length < kJoinAcceptedBytes ||
        !(state == kStateJoinRequested || state == kStateJoinAccepting || acceptLateJoinAccepted)) {
        return;
    }
    recordSeenAddress(connection, handshakeReadAddress(data + 1));
    for (uint32_t i = 0; i < kLocalAddressCount; ++i) {
        connection->remoteLocal[i] = handshakeReadAddress(data + 9 + 6 * i);
    }
    connection->state = kStateConnected;
    if (state != kStateJoinAccepting) {
        connection->layer.installKey(connection->secured ? connection->key : nullptr);
    }
    queueLocalBytes(data, length, connection->address, connection->id);
    BitStream stream;
    const uint8_t id = kMsgJoinConfirm;
    stream.appendBytes(&id, 1);
    connection->address.transferOut(stream);
    for (uint32_t i = 0; i < kLocalAddressCount; ++i) {
        localAddresses[i].transferOut(stream);
    }
    uint8_t* copy = nullptr;
    const uint32_t bits = stream.copyOut(&copy);
    if (!sendNow(copy, bits, kPriorityUrgent, kGuaranteedInOrder, 0,
                 AddressOrId::fromAddress(connection->address), false, true, getTimeMicroseconds(), 0)) {
        VIREO_PEER_FREE(copy);
    }
    if (state != kStateJoinAccepting) {
        sendLinkPing(connection->address, true, kBestEffort);
    }
}

void UdpPeer::handleJoinConfirm(PeerConnection* connection, uint8_t* data, uint32_t length) {
    // The message's fields run to its 67th byte: shorter ones are dropped.
    if (length < kJoinConfirmBytes) {
        return;
    }
    const uint8_t state = connection->state;
    if (state == kStateJoinRequested || state == kStateJoinAccepting || state == kStateSecuredAccepting) {
        connection->state = kStateConnected;
        sendLinkPing(connection->address, true, kBestEffort);
        wakeUp.set();
        recordSeenAddress(connection, handshakeReadAddress(data + 1));
        for (uint32_t i = 0; i < kLocalAddressCount; ++i) {
            connection->remoteLocal[i] = handshakeReadAddress(data + 7 + 6 * i);
        }
    }
    queueLocalBytes(data, length, connection->address, connection->id);
}

void UdpPeer::handleLinkPing(PeerConnection* connection, const uint8_t* data, uint32_t length) {
    if (length != kLinkPingBytes) {
        return;
    }
    BitStream stream;
    const uint8_t id = kMsgLinkPong;
    stream.appendBytes(&id, 1);
    stream.appendBytes(data + 1, 8);
    stream.appendValue(getTimeMilliseconds());
    uint8_t* copy = nullptr;
    const uint32_t bits = stream.copyOut(&copy);
    if (!sendNow(copy, bits, kPriorityUrgent, kBestEffort, 0, AddressOrId::fromAddress(connection->address),
                 false, true, getTimeMicroseconds(), 0)) {
        VIREO_PEER_FREE(copy);
    }
    wakeUp.set();
}

void UdpPeer::handleLinkPong(PeerConnection* connection, const uint8_t* data, uint32_t length) {
    if (length != kLinkPongBytes) {
        return;
    }
    const uint64_t echoed = handshakeReadU64(data + 1);
    const uint64_t remote = handshakeReadU64(data + 9);
    const uint64_t now = getTimeMilliseconds();
    const uint64_t ping = now > echoed ? now - echoed : 0;
    PingSample& sample = connection->pings[connection->pingPosition];
    const bool store = sample.ping == kNoPing || (3 * uint64_t(sample.ping) > ping && ping < 1200);
    if (!store) {
        return;
    }
    sample.ping = uint16_t(ping);
    sample.clockOffset = int64_t(remote) - int64_t(echoed / 2) - int64_t(now / 2);
    if (sample.ping < connection->lowestPing) {
        connection->lowestPing = sample.ping;
    }
    connection->pingPosition = (connection->pingPosition + 1) % kPingSampleCount;
}

// One message a connection's layer delivered, by the connection's state and the message's id. The data
// block is the layer's; it is freed here.
void UdpPeer::handleConnectedMessage(PeerConnection* connection, uint8_t* data, uint32_t bits,
                                     uint64_t time) {
    (void)time;
    const uint32_t length = (bits + 7) / 8;
    const uint8_t id = data[0];
    if (connection->state == kStateUnverified && id != kMsgJoinRequest) {
        char text[kNetAddressTextWithPortBytes];
        connection->address.toString(false, text, sizeof(text));
        banAddress(text, connection->layer.getTimeout());
        closeSlotNow(connection);
        VIREO_PEER_FREE(data);
        return;
    }
    switch (id) {
    case kMsgJoinRequest:
        handleJoinRequest(connection, data, length);
        break;
    case kMsgSecureChallenge:
        answerSecureChallenge(connection, data, length);
        break;
    case kMsgSecureResponse:
        if (connection->state != kStateUnverified) {
            handleSecureResponse(connection, data, length);
        }
        break;
    case kMsgJoinAccepted:
        handleJoinAcceptedMessage(connection, data, length);
        break;
    case kMsgJoinConfirm:
        handleJoinConfirm(connection, data, length);
        break;
    case kMsgLinkPing:
        handleLinkPing(connection, data, length);
        break;
    case kMsgLinkPong:
        handleLinkPong(connection, data, length);
        break;
    case kMsgGoodbye:
        // Released by the next cycle once the acknowledgements are out: that cycle follows at once, so a
        // new connection from the same remote finds the slot free.
        connection->state = kStateClosingAfterAcks;
        wakeUp.set();
        break;
    case kMsgRemoteCallIndex:
        handleCallIndex(connection, data, length);
        break;
    case kMsgKeepAlive:
        break;
    default:
        if (id > kMsgSlotOffer && connection->active) {
            InboundMessage* packet = wrapInboundMessage(data, length);
            packet->sender = connection->address;
            packet->senderId = connection->id;
            packet->bitSize = bits;
            queueInboundMessage(packet, false);
            return;
        }
        break;
    }
    VIREO_PEER_FREE(data);
}

} // namespace vireo
