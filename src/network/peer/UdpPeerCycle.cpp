// The peer's life: start-up of its sockets and threads, shutdown, destruction, and the update thread with
// the order of the work in one cycle (received datagrams, buffered commands, connection attempts, then each
// connection's keep-alive, sending, health and delivered messages).
#include "network/peer/UdpPeer.h"

#include "core/threads/Thread.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/PeerRandom.h"

#include <arpa/inet.h>

#include <cstring>

namespace vireo {

namespace {

constexpr uint32_t kCyclePollMilliseconds = 10;
constexpr uint32_t kCycleWaitMilliseconds = 10;
constexpr uint32_t kCycleShutdownPollMilliseconds = 15;
constexpr uint32_t kCycleQueryMilliseconds = 1000;
// Datagrams one cycle takes from each socket before it goes on with its other work.
constexpr uint32_t kCycleReceiveBatch = 32;
constexpr size_t kCycleThreadStackBytes = 2u * 1024u * 1024u;
const char kCycleLoopbackText[] = "127.0.0.1";

// The update thread's priority from the caller's level: -2 lowest to 2 highest, levels beyond clamped.
ThreadPriority cycleThreadPriority(int level) {
    const int clamped = level < -2 ? -2 : (level > 2 ? 2 : level);
    return ThreadPriority(kThreadPriorityNormal + clamped);
}

} // namespace

UdpPeer::~UdpPeer() {
    shutdown(0, 0, kPriorityLow);
    while (!plugins.empty()) {
        removePlugin(plugins[plugins.size() - 1]);
    }
    {
        MutexLock lock(joinAttemptLock);
        while (!joinAttemptQueue.empty()) {
            VIREO_PEER_DELETE(joinAttemptQueue.pop());
        }
    }
    freeInboundQueue();
    clearCommandQueue();
    VIREO_PEER_DELETE(inputTree);
    VIREO_PEER_DELETE(outputTree);
    TextCompressor::releaseShared();
    VIREO_PEER_DELETE_ARRAY(receiveBatch);
    VIREO_PEER_DELETE(overrideDatagram);
}

// ---- start-up ----

bool UdpPeer::startup(uint16_t maxConnections, int32_t value, const SocketSpec* descriptors,
                      uint32_t socketCount, int threadPriority) {
    if (isRunning() || descriptors == nullptr || socketCount == 0 || maxConnections == 0) {
        return false;
    }
    seedRandomAtPeerStartUp(ownId.value());
    for (uint32_t i = 0; i < socketCount; ++i) {
        const SocketSpec& spec = descriptors[i];
        const char* host = spec.hostAddress[0] != '\0' ? spec.hostAddress : nullptr;
        int socket = kNoSocket;
        if (spec.port == 0 || !UdpSocket::isPortInUse(spec.port, host)) {
            socket = UdpSocket::createAndBind(spec.port, host, true);
        }
        const uint8_t selfTest[4] = {};
        if (socket == kNoSocket || UdpSocket::sendToText(socket, selfTest, 4, kCycleLoopbackText,
                                                         UdpSocket::getBoundPort(socket)) != 0) {
            if (socket != kNoSocket) {
                UdpSocket::close(socket);
            }
            for (uint32_t s = 0; s < sockets.size(); ++s) {
                UdpSocket::close(sockets[s]->socket);
                VIREO_PEER_DELETE(sockets[s]);
            }
            sockets.clear(false);
            return false;
        }
        PeerSocket* record = VIREO_PEER_NEW(PeerSocket);
        record->socket = socket;
        sockets.push(record);
    }
    createSlotTable(maxConnections);
    std::memset(sentByteCounts, 0, sizeof(sentByteCounts));
    rawBytesSent = rawBytesReceived = codedBytesSent = codedBytesReceived = 0;
    storedValue = value;
    clearCommandQueue();
    if (receiveBatch == nullptr) {
        receiveBatch = VIREO_PEER_NEW_ARRAY(ReceivedDatagram, kCycleReceiveBatch);
        overrideDatagram = VIREO_PEER_NEW(ReceivedDatagram);
    }
    socketHandles.clear(false);
    for (uint32_t i = 0; i < sockets.size(); ++i) {
        socketHandles.push(sockets[i]->socket);
    }
    fillLocalAddresses(UdpSocket::getBoundPort(sockets[0]->socket));
    endThreads.store(false, std::memory_order_release);
    updateThread = VIREO_PEER_NEW(Thread);
    updateThread->setName("peer update");
    updateThread->run(&UdpPeer::updateThreadMain, this, kCycleThreadStackBytes, -1);
    if (threadPriority != kNormalThreadPriority) {
        updateThread->setPriority(cycleThreadPriority(threadPriority));
    }
    while (!updateThreadRunning.load(std::memory_order_acquire)) {
        sleepMilliseconds(kCyclePollMilliseconds);
    }
    for (uint32_t i = 0; i < plugins.size(); ++i) {
        plugins[i]->whenPeerStarted();
    }
    return true;
}

void UdpPeer::createSlotTable(uint16_t maxConnections) {
    MutexLock lock(slotTableLock);
    if (connections != nullptr) {
        return;
    }
    if (incomingLimit > maxConnections) {
        incomingLimit = maxConnections;
    }
    slotCount = maxConnections;
    connections = VIREO_PEER_NEW_ARRAY(PeerConnection, maxConnections);
    addressLookup = VIREO_PEER_NEW_ARRAY(NetList<uint16_t>, uint32_t(maxConnections) * 8);
    for (uint32_t i = 0; i < slotCount; ++i) {
        connections[i].mtu = defaultMtu;
    }
}

uint32_t UdpPeer::updateThreadMain(void* parameter) {
    UdpPeer* peer = static_cast<UdpPeer*>(parameter);
    peer->updateThreadRunning.store(true, std::memory_order_release);
    while (!peer->endThreads.load(std::memory_order_acquire)) {
        PeerTickCallback tick = nullptr;
        void* tickValue = nullptr;
        {
            MutexLock lock(peer->slotTableLock);
            tick = peer->userTickCallback;
            tickValue = peer->userTickValue;
        }
        if (tick != nullptr) {
            tick(peer, tickValue);
        }
        peer->serviceOnce();
        peer->waitForWork();
        peer->wakeUp.reset();
    }
    peer->updateThreadRunning.store(false, std::memory_order_release);
    return 0;
}

// The update thread receives on its own sockets: it sleeps on them and on the wake-up together, so an
// arrival starts the next cycle with no other thread in between. It does not spin: on a busy machine a
// spinning thread takes the processor from the very threads it waits for (the application's, the
// remote's). Held acknowledgements end the wait when their time comes.
void UdpPeer::waitForWork() {
    const int* handles = socketHandles.empty() ? nullptr : &socketHandles[0];
    uint64_t microseconds = uint64_t(kCycleWaitMilliseconds) * 1000;
    const uint64_t deadline = heldAcknowledgementDeadline.load(std::memory_order_relaxed);
    if (deadline != 0) {
        const uint64_t now = getTimeMicroseconds();
        if (deadline <= now) {
            return;
        }
        microseconds = deadline - now < microseconds ? deadline - now : microseconds;
    }
    wakeUp.waitWithSockets(handles, socketHandles.size(), microseconds);
}

// ---- shutdown ----

void UdpPeer::shutdown(uint32_t blockMilliseconds, uint8_t orderingChannel, uint8_t priority) {
    if (!isRunning() && sockets.empty()) {
        return;
    }
    if (blockMilliseconds > 0 && isRunning()) {
        MutexLock lock(slotTableLock);
        for (uint32_t i = 0; i < slotCount; ++i) {
            if (connections[i].active) {
                dropConnection(AddressOrId::fromAddress(connections[i].address), true, false, orderingChannel,
                               priority);
            }
        }
    }
    if (blockMilliseconds > 0 && isRunning()) {
        const uint64_t end = getTimeMilliseconds() + blockMilliseconds;
        while (countActiveSlots() > 0 && getTimeMilliseconds() < end) {
            sleepMilliseconds(kCycleShutdownPollMilliseconds);
        }
    }
    for (uint32_t i = 0; i < plugins.size(); ++i) {
        plugins[i]->whenPeerStopped();
    }
    endThreads.store(true, std::memory_order_release);
    wakeUp.set();
    stopThreadsAndSockets();
    releaseSlotTable();
    {
        MutexLock lock(callReplyLock);
        blockingCallInProgress.store(false, std::memory_order_release);
        blockingCallReply = nullptr;
    }
    clearCommandQueue();
    {
        MutexLock lock(replyLock);
        while (!replyQueue.empty()) {
            VIREO_PEER_DELETE(replyQueue.pop());
        }
    }
    {
        MutexLock lock(joinAttemptLock);
        while (!joinAttemptQueue.empty()) {
            VIREO_PEER_DELETE(joinAttemptQueue.pop());
        }
    }
    clearBans();
}

void UdpPeer::releaseSlotTable() {
    MutexLock lock(slotTableLock);
    for (uint32_t i = 0; i < slotCount; ++i) {
        PeerConnection& connection = connections[i];
        connection.active = false;
        connection.state = kStateFree;
        connection.layer.reset(false, connection.mtu, 0);
        connection.socket = kNoSocket;
    }
    VIREO_PEER_DELETE_ARRAY(connections);
    VIREO_PEER_DELETE_ARRAY(addressLookup);
    connections = nullptr;
    addressLookup = nullptr;
    slotCount = 0;
}

void UdpPeer::stopThreadsAndSockets() {
    if (updateThread != nullptr) {
        updateThread->join();
        VIREO_PEER_DELETE(updateThread);
        updateThread = nullptr;
    }
    for (uint32_t i = 0; i < sockets.size(); ++i) {
        UdpSocket::close(sockets[i]->socket);
        VIREO_PEER_DELETE(sockets[i]);
    }
    sockets.clear(false);
    socketHandles.clear(false);
}

void UdpPeer::clearCommandQueue() {
    MutexLock lock(commandLock);
    while (!commandQueue.empty()) {
        PeerCommand* command = commandQueue.pop();
        VIREO_PEER_FREE(command->data);
        VIREO_PEER_DELETE(command);
    }
}

// ---- closing ----

void UdpPeer::disconnect(const AddressOrId& target, bool sendNotification, uint8_t orderingChannel,
                         uint8_t priority) {
    // The plugins are told without the table's lock held: one may ask the update thread something.
    PeerId closedId = target.id;
    {
        MutexLock lock(slotTableLock);
        if (const PeerConnection* connection = findTarget(target, true)) {
            closedId = connection->id;
        }
    }
    for (uint32_t i = 0; i < plugins.size(); ++i) {
        plugins[i]->whenConnectionClosed(target.address, closedId, kClosedHere);
    }
    MutexLock lock(slotTableLock);
    PeerConnection* connection = findTarget(target, true);
    const bool wasConnected = connection != nullptr && connection->state == kStateConnected;
    if (connection != nullptr) {
        // The plugins were told just now: the notice of the release goes to the application alone.
        connection->closedHere = true;
    }
    dropConnection(target, sendNotification, false, orderingChannel, priority);
    if (!sendNotification && wasConnected) {
        InboundMessage* packet = newInboundMessage(1);
        packet->data[0] = kMsgLinkTimedOut;
        packet->sender = connection->address;
        packet->senderId = connection->id;
        packet->pluginsTold = 1;
        queueInboundMessage(packet, false);
    }
}

void UdpPeer::dropConnection(const AddressOrId& target, bool sendNotification, bool immediately,
                             uint8_t orderingChannel, uint8_t priority) {
    if (!isRunning() || slotCount == 0) {
        return;
    }
    if (sendNotification) {
        sendDisconnect(target, immediately, orderingChannel, priority);
        return;
    }
    if (immediately) {
        MutexLock lock(slotTableLock);
        if (PeerConnection* connection = findTarget(target, true)) {
            closeSlotNow(connection);
        }
        return;
    }
    PeerCommand* command = VIREO_PEER_NEW(PeerCommand);
    command->kind = kCommandClose;
    command->target = target;
    command->channel = orderingChannel;
    command->priority = priority;
    {
        MutexLock lock(commandLock);
        commandQueue.push(command);
    }
    wakeUp.set();
}

void UdpPeer::closeSlotNow(PeerConnection* connection) {
    lookupRemoveAddress(connection->address);
    connection->active = false;
    connection->state = kStateFree;
    connection->closedHere = false;
    connection->address = NetAddress();
    connection->id = PeerId();
    connection->layer.reset(false, connection->mtu, 0);
    connection->socket = kNoSocket;
}

// ---- blocking socket queries ----

bool UdpPeer::runBlockingQuery(const AddressOrId& target, NetList<int>& answer) {
    answer.clear(false);
    if (!isRunning()) {
        return false;
    }
    PeerCommand* command = VIREO_PEER_NEW(PeerCommand);
    command->kind = kCommandSocketQuery;
    command->target = target;
    {
        MutexLock lock(commandLock);
        commandQueue.push(command);
    }
    wakeUp.set();
    const uint64_t end = getTimeMilliseconds() + kCycleQueryMilliseconds;
    while (isRunning() && getTimeMilliseconds() < end) {
        NetList<int>* reply = nullptr;
        {
            MutexLock lock(replyLock);
            if (!replyQueue.empty()) {
                reply = replyQueue.pop();
            }
        }
        if (reply != nullptr) {
            answer = *reply;
            VIREO_PEER_DELETE(reply);
            return true;
        }
        sleepMilliseconds(0);
    }
    return false;
}

uint32_t UdpPeer::listSockets(int* out, uint32_t capacity) {
    NetList<int> answer;
    runBlockingQuery(AddressOrId(), answer);
    for (uint32_t i = 0; i < answer.size() && i < capacity && out != nullptr; ++i) {
        out[i] = answer[i];
    }
    return answer.size();
}

int UdpPeer::socketOf(const AddressOrId& target) {
    NetList<int> answer;
    runBlockingQuery(target, answer);
    return answer.empty() ? kNoSocket : answer[0];
}

// ---- the update cycle ----

bool UdpPeer::serviceOnce() {
    MutexLock lock(slotTableLock);
    if (connections == nullptr) {
        return false;
    }
    const uint64_t time = getTimeMicroseconds();
    routeOverrideDatagram();
    routeWaitingDatagrams();
    runCommands(time);
    sendJoinAttempts(time / 1000);
    uint64_t earliest = 0;
    for (uint32_t i = 0; i < slotCount; ++i) {
        if (connections[i].active) {
            serviceConnection(&connections[i], getTimeMicroseconds());
        }
        const uint64_t deadline = connections[i].active ? connections[i].layer.acknowledgementDeadline() : 0;
        if (deadline != 0 && (earliest == 0 || deadline < earliest)) {
            earliest = deadline;
        }
    }
    heldAcknowledgementDeadline.store(earliest, std::memory_order_relaxed);
    return true;
}

void UdpPeer::setSocketOverride(PeerSocketOverride* value) {
    socketOverride.store(value, std::memory_order_release);
}

// The override's datagram is routed as one from the sockets; the cycle then goes on with its other work
// (ending it there would starve the commands and connections while the override has traffic).
void UdpPeer::routeOverrideDatagram() {
    PeerSocketOverride* source = socketOverride.load(std::memory_order_acquire);
    if (source == nullptr) {
        return;
    }
    ReceivedDatagram* datagram = overrideDatagram;
    if (datagram != nullptr && source->receiveDatagram(*datagram) && datagram->byteCount > 0 &&
        uint32_t(datagram->byteCount) <= kMaxDatagramBytes) {
        routeDatagram(datagram->sender, datagram->data, uint32_t(datagram->byteCount), datagram->socket,
                      datagram->timeMicroseconds);
    }
}

// What waits on each socket, a batch at a time, routed in the order it arrived.
void UdpPeer::routeWaitingDatagrams() {
    if (receiveBatch == nullptr) {
        return;
    }
    for (uint32_t s = 0; s < sockets.size(); ++s) {
        const uint32_t count =
            UdpSocket::receiveWaiting(sockets[s]->socket, receiveBatch, kCycleReceiveBatch);
        for (uint32_t i = 0; i < count; ++i) {
            const ReceivedDatagram& datagram = receiveBatch[i];
            routeDatagram(datagram.sender, datagram.data, uint32_t(datagram.byteCount), datagram.socket,
                          datagram.timeMicroseconds);
        }
    }
}

void UdpPeer::runCommands(uint64_t time) {
    for (;;) {
        PeerCommand* command = nullptr;
        {
            MutexLock lock(commandLock);
            if (commandQueue.empty()) {
                return;
            }
            command = commandQueue.pop();
        }
        switch (command->kind) {
        case kCommandSend:
            if (sendNow(command->data, command->bits, command->priority, command->deliveryKind,
                        command->channel, command->target, command->broadcast, true, time,
                        command->receipt)) {
                command->data = nullptr;
            }
            if (command->stateAfter != kNoStateChange) {
                if (PeerConnection* connection = findTarget(command->target, true)) {
                    connection->state = command->stateAfter;
                }
            }
            break;
        case kCommandClose:
            if (PeerConnection* connection = findTarget(command->target, true)) {
                closeSlotNow(connection);
            }
            break;
        case kCommandSocketQuery: {
            NetList<int>* answer = VIREO_PEER_NEW(NetList<int>);
            if (command->target.isUnassigned()) {
                for (uint32_t i = 0; i < sockets.size(); ++i) {
                    answer->push(sockets[i]->socket);
                }
            } else if (PeerConnection* connection = findTarget(command->target, true)) {
                answer->push(connection->socket);
            }
            MutexLock lock(replyLock);
            replyQueue.push(answer);
            break;
        }
        case kCommandChangeAddress:
            if (PeerConnection* connection = findSlotById(command->target.id, true)) {
                lookupSetAddress(uint32_t(connection - connections), command->target.address);
            }
            break;
        default:
            break;
        }
        VIREO_PEER_FREE(command->data);
        VIREO_PEER_DELETE(command);
    }
}

bool UdpPeer::connectionStays(PeerConnection* connection, uint64_t nowMilliseconds) const {
    if (connection->layer.hasFailed()) {
        return false;
    }
    switch (connection->state) {
    case kStateClosingFlush:
    case kStateClosingSilent:
        return connection->layer.hasPendingTraffic();
    case kStateClosingAfterAcks:
        return connection->layer.hasAcknowledgementsToSend() &&
               !connection->layer.isTimedOut(nowMilliseconds);
    case kStateJoinRequested:
    case kStateJoinAccepting:
    case kStateUnverified:
    case kStateSecuredAccepting:
        return nowMilliseconds < connection->connectTime + kJoinDeadlineMilliseconds;
    default:
        return true;
    }
}

void UdpPeer::releaseConnection(PeerConnection* connection) {
    const uint8_t state = connection->state;
    uint8_t notice = 0xFF;
    if (state == kStateJoinRequested) {
        notice = kMsgJoinFailed;
    } else if (state == kStateConnected) {
        notice = kMsgLinkTimedOut;
    } else if (connectionStateIsClosing(state)) {
        notice = kMsgGoodbye;
    }
    if (notice != 0xFF) {
        InboundMessage* packet = newInboundMessage(1);
        packet->data[0] = notice;
        packet->sender = connection->address;
        packet->senderId = connection->id;
        packet->pluginsTold = connection->closedHere ? 1 : 0;
        queueInboundMessage(packet, false);
    }
    closeSlotNow(connection);
}

uint8_t* UdpPeer::decodeIfCoded(uint8_t* data, uint32_t* bits) {
    if (inputTree == nullptr) {
        return data;
    }
    const uint32_t codedBytes = *bits / 8;
    scratch.clear();
    inputTree->decodeToStream(data, codedBytes * 8, scratch);
    codedBytesReceived += codedBytes;
    rawBytesReceived += scratch.getBytesUsed();
    VIREO_PEER_FREE(data);
    uint8_t* decoded = nullptr;
    *bits = scratch.copyOut(&decoded);
    return decoded;
}

void UdpPeer::serviceConnection(PeerConnection* connection, uint64_t time) {
    const uint64_t now = time / 1000;
    if (connection->state == kStateConnected &&
        now >= connection->lastKeepAliveTime + connection->layer.getTimeout() / 2 &&
        !connection->layer.hasPendingTraffic()) {
        sendLinkPing(connection->address, true, kGuaranteed);
        connection->lastKeepAliveTime = now;
    }
    connection->layer.update(connection->socket, connection->address, time, outgoingBitsPerSecondLimit, this);
    if (connection->state == kStateClosingAfterAcks) {
        // The remote said goodbye and waits for these to finish its close: nothing else will go with them.
        connection->layer.flushAcknowledgements(connection->socket, connection->address, time);
    }
    if (!connectionStays(connection, now)) {
        releaseConnection(connection);
        return;
    }
    if (connection->state == kStateConnected && (periodicPing || connection->lowestPing == kNoPing) &&
        now >= connection->nextPingTime) {
        connection->nextPingTime = now + kOccasionalPingMilliseconds;
        sendLinkPing(connection->address, true, kBestEffort);
        wakeUp.set();
    }
    uint8_t* data = nullptr;
    uint32_t bits = 0;
    while (connection->active && (bits = connection->layer.receive(&data)) != 0) {
        if (data[0] == kMsgJoinFailed || data[0] == kMsgTampered) {
            VIREO_PEER_FREE(data);
            continue;
        }
        // The layer's own notices are not coded and reach the application whatever the state.
        if (data[0] == kMsgReceiptDelivered || data[0] == kMsgReceiptLost || data[0] == kMsgSplitProgress) {
            InboundMessage* packet = wrapInboundMessage(data, (bits + 7) / 8);
            packet->sender = connection->address;
            packet->senderId = connection->id;
            queueInboundMessage(packet, false);
            continue;
        }
        data = decodeIfCoded(data, &bits);
        if (bits == 0) {
            VIREO_PEER_FREE(data);
            continue;
        }
        handleConnectedMessage(connection, data, bits, time);
    }
    releaseIfClosedByRemote(connection, time);
}

// A goodbye delivered just now: its acknowledgement leaves at once and the slot is released in this cycle
// when nothing else holds it, so the remote, which closes when the acknowledgement arrives, finds it free
// when it connects again.
void UdpPeer::releaseIfClosedByRemote(PeerConnection* connection, uint64_t time) {
    if (!connection->active || connection->state != kStateClosingAfterAcks) {
        return;
    }
    connection->layer.flushAcknowledgements(connection->socket, connection->address, time);
    if (!connectionStays(connection, time / 1000)) {
        releaseConnection(connection);
    }
}

} // namespace vireo
