// The peer's sending and receiving front end: the send operations that queue commands for the update
// thread, the immediate send path of that thread, the receive operation with its plugin chain, the plugin
// list, and the builders of the peer's own small messages.
#include "network/peer/UdpPeer.h"

#include "network/peer/PeerFoundation.h"
#include "network/peer/PeerRandom.h"

#include <arpa/inet.h>

#include <cstring>

namespace vireo {

namespace {

// Bits of the secure challenge and response, as they are sent.
constexpr uint32_t kSecureChallengeBits = 712;
constexpr uint32_t kSecureResponseBits = 680;
const char kUnnamedCallText[] = "(unknown call index)";

// Which join-failure reason a refusal id gives the plugins, or -1.
int sendJoinFailureReason(uint8_t id) {
    switch (id) {
    case kMsgJoinFailed:
        return 0;
    case kMsgDuplicateJoin:
        return 1;
    case kMsgServerFull:
        return 2;
    case kMsgAcceptorKeyDiffers:
        return 3;
    case kMsgAddressBlocked:
        return 4;
    case kMsgJoinPasswordRejected:
        return 5;
    case kMsgProtocolDiffers:
        return 6;
    case kMsgTooSoon:
        return 7;
    default:
        return -1;
    }
}

bool sendKindHasReceipt(uint8_t kind) {
    return kind >= kBestEffortWithReceipt && kind <= kGuaranteedInOrderWithReceipt;
}

} // namespace

// ---- queued sends ----

bool UdpPeer::connectionIsConnected(const AddressOrId& target) const {
    MutexLock lock(slotTableLock);
    const PeerConnection* connection = findSlot(target.address, false, true);
    return connection != nullptr && connection->state == kStateConnected;
}

uint32_t UdpPeer::queueSend(const uint8_t* data, int32_t length, uint8_t priority, uint8_t kind,
                            uint8_t channel, const AddressOrId& target, bool broadcast, uint32_t receipt) {
    if (data == nullptr || length < 0 || connections == nullptr || !isRunning() ||
        (target.isUnassigned() && !broadcast) || kind >= kDeliveryKindCount ||
        priority >= kSendPriorityCount || channel >= kOrderingChannelCount) {
        return 0;
    }
    const uint32_t number = receipt != 0 ? receipt : takeReceiptNumber();
    const bool toSelf =
        !broadcast && (target.id.isUnassigned() ? isOwnAddress(target.address) : target.id.equals(ownId));
    if (toSelf) {
        sendLoopback(data, uint32_t(length));
        if (sendKindHasReceipt(kind)) {
            uint8_t notice[5] = {kMsgReceiptDelivered};
            std::memcpy(notice + 1, &number, 4);
            sendLoopback(notice, sizeof(notice));
        }
        return number;
    }
    if (!broadcast && router != nullptr && !target.address.isUnassigned() &&
        !hasConnection(AddressOrId::fromAddress(target.address), false, false)) {
        router->send(data, uint32_t(length) * 8, priority, kind, channel, target.address);
        return number;
    }
    PeerCommand* command = VIREO_PEER_NEW(PeerCommand);
    command->kind = kCommandSend;
    command->data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(length == 0 ? 1 : size_t(length)));
    std::memcpy(command->data, data, size_t(length));
    command->bits = uint32_t(length) * 8;
    command->priority = priority;
    command->deliveryKind = kind;
    command->channel = channel;
    command->target = target;
    command->broadcast = broadcast;
    command->receipt = number;
    {
        MutexLock lock(commandLock);
        commandQueue.push(command);
    }
    if (priority == kPriorityUrgent) {
        wakeUp.set();
    }
    return number;
}

uint32_t UdpPeer::queueSendStream(const BitStream& stream, uint8_t priority, uint8_t kind, uint8_t channel,
                                  const AddressOrId& target, bool broadcast, uint32_t receipt) {
    if (stream.getBitsUsed() == 0) {
        return 0;
    }
    return queueSend(stream.getData(), int32_t(stream.getBytesUsed()), priority, kind, channel, target,
                     broadcast, receipt);
}

uint32_t UdpPeer::queueSendList(const uint8_t* const* blocks, const int32_t* lengths, uint32_t count,
                                uint8_t priority, uint8_t kind, uint8_t channel, const AddressOrId& target,
                                bool broadcast, uint32_t receipt) {
    if (blocks == nullptr || lengths == nullptr || count == 0) {
        return 0;
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        total += lengths[i] > 0 ? uint64_t(lengths[i]) : 0;
    }
    if (total == 0 || total > 0x7FFFFFFF) {
        return 0;
    }
    uint8_t* joined = static_cast<uint8_t*>(peerAllocate(size_t(total), __FILE__, __LINE__));
    if (joined == nullptr) {
        peerAllocationHooks().outOfMemory(__FILE__, __LINE__);
        return 0;
    }
    uint64_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (lengths[i] > 0 && blocks[i] != nullptr) {
            std::memcpy(joined + at, blocks[i], size_t(lengths[i]));
            at += uint64_t(lengths[i]);
        }
    }
    uint32_t result = 0;
    const bool toSelf =
        !broadcast && (target.id.isUnassigned() ? isOwnAddress(target.address) : target.id.equals(ownId));
    if (toSelf && isRunning()) {
        sendLoopback(joined, uint32_t(at));
        result = receipt != 0 ? receipt : takeReceiptNumber();
    } else {
        // No router step for lists: the router takes single messages.
        PeerRouter* saved = router;
        router = nullptr;
        result = queueSend(joined, int32_t(at), priority, kind, channel, target, broadcast, receipt);
        router = saved;
    }
    VIREO_PEER_FREE(joined);
    return result;
}

// ---- the update thread's send path ----

bool UdpPeer::sendNow(uint8_t* data, uint32_t bits, uint8_t priority, uint8_t kind, uint8_t channel,
                      const AddressOrId& target, bool broadcast, bool giveData, uint64_t time,
                      uint32_t receipt) {
    if (connections == nullptr || bits == 0) {
        return false;
    }
    PeerConnection* targetSlot = nullptr;
    if (!target.address.isUnassigned()) {
        targetSlot = findSlot(target.address, true, false);
    } else if (!target.id.isUnassigned()) {
        targetSlot = findSlotById(target.id, false);
    }
    NetList<PeerConnection*> chosen;
    if (broadcast) {
        for (uint32_t i = 0; i < slotCount; ++i) {
            if (connections[i].active && !connections[i].address.isUnassigned() &&
                &connections[i] != targetSlot) {
                chosen.push(&connections[i]);
            }
        }
    } else if (targetSlot != nullptr && targetSlot->active && !connectionStateIsClosing(targetSlot->state)) {
        chosen.push(targetSlot);
    }
    if (chosen.empty()) {
        return false;
    }
    const uint32_t bytes = (bits + 7) / 8;
    bool taken = false;
    for (uint32_t i = 0; i < chosen.size(); ++i) {
        PeerConnection* connection = chosen[i];
        if (countSentBytes) {
            for (uint32_t b = 0; b < bytes; ++b) {
                ++sentByteCounts[data[b]];
            }
        }
        if (outputTree != nullptr) {
            scratch.clear();
            outputTree->encode(data, bytes, scratch);
            rawBytesSent += bytes;
            codedBytesSent += scratch.getBytesUsed();
            connection->layer.send(scratch.getData(), scratch.getBitsUsed(), priority, kind, channel, true,
                                   time, receipt);
        } else {
            const bool adopt = giveData && i + 1 == chosen.size();
            connection->layer.send(data, bits, priority, kind, channel, !adopt, time, receipt);
            taken = taken || adopt;
        }
        if (deliveryKindIsReliable(kind)) {
            connection->lastReliableSendTime = time / 1000;
        }
    }
    // An urgent message handed over while the cycle handles what arrived goes out in the cycle that
    // follows at once, not after the cycle's wait.
    if (priority == kPriorityUrgent) {
        wakeUp.set();
    }
    return taken;
}

void UdpPeer::sendLoopback(const uint8_t* data, uint32_t length) {
    InboundMessage* packet = newInboundMessage(length);
    if (length > 0) {
        std::memcpy(packet->data, data, length);
    }
    packet->sender = localAddresses[0];
    packet->senderId = ownId;
    queueInboundMessage(packet, false);
}

// ---- receiving ----

InboundMessage* UdpPeer::nextMessage() {
    if (!isRunning()) {
        return nullptr;
    }
    for (uint32_t i = 0; i < plugins.size(); ++i) {
        plugins[i]->tick();
    }
    for (;;) {
        InboundMessage* packet = nullptr;
        {
            MutexLock lock(inboundQueueLock);
            if (inboundQueue.empty()) {
                return nullptr;
            }
            packet = inboundQueue.pop();
        }
        if (packet->length > 8 && packet->data[0] == kMsgTimePrefix) {
            uint64_t remoteTime = 0;
            BitStream reader(packet->data + 1, 8, false);
            reader.takeValue(&remoteTime);
            int64_t offset = 0;
            MutexLock slots(slotTableLock);
            if (const PeerConnection* connection = findSlot(packet->sender, false, true)) {
                uint16_t lowest = kNoPing;
                for (uint32_t s = 0; s < kPingSampleCount; ++s) {
                    if (connection->pings[s].ping < lowest) {
                        lowest = connection->pings[s].ping;
                        offset = connection->pings[s].clockOffset;
                    }
                }
            }
            const uint64_t local = remoteTime - uint64_t(offset);
            BitStream writer;
            writer.appendValue(local);
            std::memcpy(packet->data + 1, writer.getData(), 8);
        }
        if (packet->length > 0 && packet->data[0] == kMsgRemoteCallReply) {
            takeReplyFor(packet);
            releaseInboundMessage(packet);
            continue;
        }
        bool forgotten = false;
        for (uint32_t i = 0; i < plugins.size() && !forgotten; ++i) {
            PeerPlugin* plugin = plugins[i];
            const uint8_t id = packet->length > 0 && !packet->pluginsTold ? packet->data[0] : 0xFF;
            if (id == kMsgJoinAccepted) {
                plugin->whenConnectionOpened(packet->sender, packet->senderId, false);
            } else if (id == kMsgJoinConfirm) {
                plugin->whenConnectionOpened(packet->sender, packet->senderId, true);
            } else if (id == kMsgGoodbye) {
                plugin->whenConnectionClosed(packet->sender, packet->senderId, kClosedByRemote);
            } else if (id == kMsgLinkTimedOut) {
                plugin->whenConnectionClosed(packet->sender, packet->senderId, kConnectionLost);
            } else if (sendJoinFailureReason(id) >= 0) {
                plugin->whenJoinFailed(packet->sender, uint8_t(sendJoinFailureReason(id)));
            }
            const PluginResult result = plugin->inspectMessage(packet);
            if (result == kPluginStopAndFree) {
                releaseInboundMessage(packet);
                forgotten = true;
            } else if (result == kPluginStopAndKeep) {
                forgotten = true;
            }
        }
        if (!forgotten) {
            return packet;
        }
    }
}

InboundMessage* UdpPeer::nextMessageWithCalls() {
    for (;;) {
        InboundMessage* packet = nextMessage();
        if (packet == nullptr) {
            return nullptr;
        }
        const bool isCall =
            packet->length > 0 && (packet->data[0] == kMsgRemoteCall ||
                                   (packet->data[0] == kMsgTimePrefix && packet->length >= 10 &&
                                    packet->data[9] == kMsgRemoteCall));
        if (!isCall) {
            return packet;
        }
        handleRemoteCall(packet->data, packet->length, packet->sender);
        releaseInboundMessage(packet);
    }
}

// ---- plugins ----

int32_t UdpPeer::addPlugin(PeerPlugin* plugin) {
    if (plugin == nullptr) {
        return -1;
    }
    const int32_t existing = plugins.indexOf(plugin);
    if (existing >= 0) {
        return existing;
    }
    plugin->peer = this;
    plugin->whenAdded();
    // The update thread walks the list inside its cycle.
    MutexLock lock(slotTableLock);
    plugins.push(plugin);
    return int32_t(plugins.size() - 1);
}

void UdpPeer::removePlugin(PeerPlugin* plugin) {
    const int32_t index = plugin == nullptr ? -1 : plugins.indexOf(plugin);
    if (index < 0) {
        return;
    }
    {
        MutexLock lock(slotTableLock);
        plugins[uint32_t(index)] = plugins[plugins.size() - 1];
        plugins.removeAt(plugins.size() - 1);
    }
    plugin->whenRemoved();
    plugin->peer = nullptr;
}

void UdpPeer::onDeliveryEvent(DeliveryEvent event, const WireMessage* message, const char* text) {
    (void)event;
    const uint32_t bits = message != nullptr ? message->bitLength : 0;
    for (uint32_t i = 0; i < plugins.size(); ++i) {
        plugins[i]->whenDeliveryEvent(text, bits, NetAddress());
    }
}

// ---- the peer's small messages ----

void UdpPeer::sendLinkPing(const NetAddress& address, bool immediately, uint8_t kind) {
    if (!isRunning()) {
        return;
    }
    BitStream stream;
    const uint8_t id = kMsgLinkPing;
    stream.appendBytes(&id, 1);
    stream.appendValue(getTimeMilliseconds());
    const AddressOrId target = AddressOrId::fromAddress(address);
    if (immediately) {
        uint8_t* copy = nullptr;
        const uint32_t bits = stream.copyOut(&copy);
        if (!sendNow(copy, bits, kPriorityUrgent, kind, 0, target, false, true, getTimeMicroseconds(), 0)) {
            VIREO_PEER_FREE(copy);
        }
    } else {
        queueSendStream(stream, kPriorityUrgent, kind, 0, target, false);
    }
}

void UdpPeer::changeConnectionAddress(const AddressOrId& target) {
    PeerCommand* command = VIREO_PEER_NEW(PeerCommand);
    command->kind = kCommandChangeAddress;
    command->target = target;
    MutexLock lock(commandLock);
    commandQueue.push(command);
}

bool UdpPeer::sendProbe(const char* host, uint16_t port, bool onlyIfAccepting, uint32_t socketIndex) {
    if (host == nullptr || host[0] == '\0') {
        return false;
    }
    const char* dotted = textIsHostName(host) ? UdpSocket::resolveHostName(host) : host;
    if (dotted == nullptr || socketIndex >= sockets.size()) {
        return false;
    }
    BitStream stream;
    const uint8_t id = onlyIfAccepting ? kMsgDiscoverIfOpen : kMsgDiscover;
    stream.appendBytes(&id, 1);
    stream.appendValue(getTimeMilliseconds());
    stream.alignAndAppendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
    const NetAddress address(dotted, port);
    for (uint32_t i = 0; i < plugins.size(); ++i) {
        plugins[i]->whenRawDatagramSent(stream.getData(), stream.getBitsUsed(), address);
    }
    UdpSocket::sendToText(sockets[socketIndex]->socket, stream.getData(), stream.getBytesUsed(), dotted,
                          port);
    return true;
}

void UdpPeer::writeUnconnectedPrefix(BitStream& stream, uint8_t userByte) const {
    const uint8_t id = kMsgUnconnectedData;
    stream.appendBytes(&id, 1);
    stream.appendBytes(&userByte, 1);
    stream.appendValue(ownId.value());
    stream.alignAndAppendBytes(kUnconnectedMarker, kUnconnectedMarkerBytes);
}

bool UdpPeer::sendUnconnectedData(const char* host, uint16_t port, uint8_t userByte, const uint8_t* data,
                                  uint32_t length, uint32_t socketIndex) {
    if (!isRunning() || host == nullptr || host[0] == '\0' || socketIndex >= sockets.size()) {
        return false;
    }
    const char* dotted = textIsHostName(host) ? UdpSocket::resolveHostName(host) : host;
    if (dotted == nullptr) {
        return false;
    }
    BitStream stream;
    writeUnconnectedPrefix(stream, userByte);
    if (data != nullptr && length > 0) {
        stream.appendBytes(data, length);
    }
    const NetAddress address(dotted, port);
    for (uint32_t i = 0; i < plugins.size(); ++i) {
        plugins[i]->whenRawDatagramSent(stream.getData(), stream.getBitsUsed(), address);
    }
    UdpSocket::sendToText(sockets[socketIndex]->socket, stream.getData(), stream.getBytesUsed(), dotted,
                          port);
    return true;
}

bool UdpPeer::sendLowTtlDatagram(const char* host, uint16_t port, int ttl, uint32_t socketIndex) {
    if (host == nullptr || socketIndex >= sockets.size()) {
        return false;
    }
    const uint8_t bytes[2] = {0x00, 0x01};
    return UdpSocket::sendToWithTtl(sockets[socketIndex]->socket, bytes, 2, host, port, ttl) == 0;
}

void UdpPeer::sendJoinAccepted(PeerConnection* connection) {
    BitStream stream;
    const uint8_t id = kMsgJoinAccepted;
    stream.appendBytes(&id, 1);
    connection->address.transferOut(stream);
    stream.appendValue(uint16_t(connection - connections));
    for (uint32_t i = 0; i < kLocalAddressCount; ++i) {
        localAddresses[i].transferOut(stream);
    }
    uint8_t* copy = nullptr;
    const uint32_t bits = stream.copyOut(&copy);
    if (!sendNow(copy, bits, kPriorityUrgent, kGuaranteedInOrder, 0,
                 AddressOrId::fromAddress(connection->address), false, true, getTimeMicroseconds(), 0)) {
        VIREO_PEER_FREE(copy);
    }
}

void UdpPeer::sendDisconnect(const AddressOrId& target, bool immediately, uint8_t channel, uint8_t priority) {
    const uint8_t goodbye = kMsgGoodbye;
    if (immediately) {
        MutexLock slots(slotTableLock);
        uint8_t* copy = static_cast<uint8_t*>(VIREO_PEER_ALLOC(1));
        copy[0] = goodbye;
        if (!sendNow(copy, 8, priority, kGuaranteedInOrder, channel, target, false, true,
                     getTimeMicroseconds(), 0)) {
            VIREO_PEER_FREE(copy);
        }
        if (PeerConnection* connection = findTarget(target, true)) {
            connection->state = kStateClosingFlush;
        }
        return;
    }
    PeerCommand* command = VIREO_PEER_NEW(PeerCommand);
    command->kind = kCommandSend;
    command->data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(1));
    command->data[0] = goodbye;
    command->bits = 8;
    command->priority = priority;
    command->deliveryKind = kGuaranteedInOrder;
    command->channel = channel;
    command->target = target;
    command->stateAfter = kStateClosingFlush;
    {
        MutexLock lock(commandLock);
        commandQueue.push(command);
    }
    wakeUp.set();
}

void UdpPeer::sendSecureChallenge(const NetAddress& address) {
    refreshCookieSecret();
    BitStream stream;
    const uint8_t id = kMsgSecureChallenge;
    stream.appendBytes(&id, 1);
    uint8_t cookie[20];
    cookieSecrets.makeCookie(address.address, address.port, cookie);
    stream.appendBytes(cookie, 20);
    stream.appendValue(keyPair.exponent());
    uint32_t modulus[kRsaModulusWords];
    keyPair.modulus(modulus);
    for (uint32_t i = 0; i < kRsaModulusWords; ++i) {
        stream.appendValue(modulus[i]);
    }
    uint8_t* copy = nullptr;
    stream.copyOut(&copy);
    if (!sendNow(copy, kSecureChallengeBits, kPriorityUrgent, kBestEffort, 0,
                 AddressOrId::fromAddress(address), false, true, getTimeMicroseconds(), 0)) {
        VIREO_PEER_FREE(copy);
    }
}

void UdpPeer::answerSecureChallenge(PeerConnection* connection, const uint8_t* message, uint32_t length) {
    // The challenge is 89 bytes: shorter ones are not read.
    if (connection->state != kStateJoinRequested || length < 1 + 20 + 4 + 4 * kRsaModulusWords) {
        return;
    }
    BitStream reader(message, length, false);
    reader.skipBytes(21);
    uint32_t exponent = 0;
    uint32_t modulus[kRsaModulusWords] = {};
    reader.takeValue(&exponent);
    for (uint32_t i = 0; i < kRsaModulusWords; ++i) {
        reader.takeValue(&modulus[i]);
    }
    const bool differs = exponent != expectedServerExponent ||
                         std::memcmp(modulus, expectedServerModulus, sizeof(modulus)) != 0;
    RsaKeyPair remoteKey;
    if ((securityEnabled && !skipServerKeyCheck && differs) ||
        !remoteKey.usePublicKey(modulus, kRsaModulusWords, exponent)) {
        queueLocalMessage(kMsgAcceptorKeyDiffers, connection->address, connection->id);
        connection->state = kStateClosingSilent;
        return;
    }
    uint8_t secret[64] = {};
    secureRandomBytes(secret, 20);
    uint32_t plain[kRsaModulusWords];
    std::memcpy(plain, secret, 64);
    uint32_t encrypted[kRsaModulusWords];
    remoteKey.encrypt(plain, encrypted);
    const uint8_t* cookie = message + 1;
    keyFromAgreement(cookie, secret, connection->key);
    connection->secured = true;
    BitStream stream;
    const uint8_t id = kMsgSecureResponse;
    stream.appendBytes(&id, 1);
    stream.appendBytes(cookie, 20);
    for (uint32_t i = 0; i < kRsaModulusWords; ++i) {
        stream.appendValue(encrypted[i]);
    }
    uint8_t* copy = nullptr;
    stream.copyOut(&copy);
    if (!sendNow(copy, kSecureResponseBits, kPriorityUrgent, kBestEffort, 0,
                 AddressOrId::fromAddress(connection->address), false, true, getTimeMicroseconds(), 0)) {
        VIREO_PEER_FREE(copy);
    }
}

const char* UdpPeer::getRemoteCallName(const uint8_t* data, uint32_t bits, const NetAddress& sender) {
    static char name[kRemoteNameCapacity];
    name[0] = '\0';
    BitStream reader(data, (bits + 7) / 8, false);
    reader.setBitLength(bits);
    uint8_t id = 0;
    if (!reader.takeBytes(&id, 1)) {
        return name;
    }
    if (id == kMsgTimePrefix) {
        reader.skipBytes(9);
    }
    bool asText = false;
    if (!reader.takeFlag(&asText)) {
        return name;
    }
    if (asText) {
        if (getTextCompressor() == nullptr ||
            !getTextCompressor()->decodeText(name, int32_t(kRemoteNameCapacity), reader, 0)) {
            name[0] = '\0';
        }
        return name;
    }
    uint8_t index = 0;
    if (!reader.takePacked(&index, 8, true)) {
        return name;
    }
    // The index is the one this peer gave the name (its index message told the caller so, whichever
    // connection the call came through): the name is this peer's own registry entry.
    (void)sender;
    const RemoteFunctionEntry* entry = callRegistry.get(index);
    const char* found = entry != nullptr ? entry->name : nullptr;
    std::strncpy(name, found != nullptr ? found : kUnnamedCallText, kRemoteNameCapacity - 1);
    name[kRemoteNameCapacity - 1] = '\0';
    return name;
}

} // namespace vireo
