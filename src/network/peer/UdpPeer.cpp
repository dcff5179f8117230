// The peer's state: creation, its identifier, the slot lookups by address and identifier, the settings and
// queries on connections, the ban and exemption lists, local addresses, and the inbound packets handed to
// the application.
#include "network/peer/UdpPeer.h"

#include "network/peer/PeerFoundation.h"
#include "network/peer/PeerRandom.h"

#include <arpa/inet.h>

#include <cstring>

namespace vireo {

namespace {

constexpr uint32_t kPeerLookupBucketsPerSlot = 8;
const char kPeerLoopbackText[] = "127.0.0.1";

} // namespace

UdpPeer* createUdpPeer() {
    return VIREO_PEER_NEW(UdpPeer);
}

void destroyUdpPeer(UdpPeer* peer) {
    VIREO_PEER_DELETE(peer);
}

UdpPeer::UdpPeer() {
    TextCompressor::retainShared();
    generateOwnId();
    nextSendReceipt = 1;
}

// ---- identifier ----

// The clock, then the jitter of short sleeps in the high nibbles: two peers started in the same microsecond
// still differ.
void UdpPeer::generateOwnId() {
    uint64_t value = getTimeMicroseconds();
    for (uint32_t i = 0; i < 8; ++i) {
        const uint64_t before = getTimeMicroseconds();
        sleepMilliseconds(1);
        sleepMilliseconds(0);
        const uint64_t after = getTimeMicroseconds();
        const uint32_t word = uint32_t((after - before) & 0xF) << 28;
        const uint8_t byte = uint8_t((word >> (4 * i)) & 0xFF);
        value ^= uint64_t(byte) << (8 * i);
    }
    ownId = PeerId(value);
}

void UdpPeer::refreshCookieSecret() {
    // The secrets renew themselves when due; the first call makes one.
    cookieSecrets.renewIfDue(getTimeMilliseconds());
}

// ---- slot lookups ----

uint32_t UdpPeer::addressBucket(const NetAddress& address) const {
    const uint32_t seed = superFastHash(reinterpret_cast<const uint8_t*>(&address.address), 4, 4);
    const uint32_t hash = superFastHash(reinterpret_cast<const uint8_t*>(&address.port), 2, seed);
    return hash % (uint32_t(slotCount) * kPeerLookupBucketsPerSlot);
}

void UdpPeer::lookupRemoveAddress(const NetAddress& address) {
    if (addressLookup == nullptr || address.isUnassigned()) {
        return;
    }
    NetList<uint16_t>& chain = addressLookup[addressBucket(address)];
    for (uint32_t i = 0; i < chain.size(); ++i) {
        if (connections[chain[i]].address.equals(address)) {
            chain.removeAt(i);
            return;
        }
    }
}

void UdpPeer::lookupSetAddress(uint32_t index, const NetAddress& address) {
    PeerConnection& connection = connections[index];
    if (addressLookup != nullptr && !connection.address.isUnassigned()) {
        NetList<uint16_t>& old = addressLookup[addressBucket(connection.address)];
        for (uint32_t i = 0; i < old.size(); ++i) {
            if (old[i] == index) {
                old.removeAt(i);
                break;
            }
        }
    }
    lookupRemoveAddress(address);
    connection.address = address;
    connection.address.systemIndex = uint16_t(index);
    if (addressLookup != nullptr && !address.isUnassigned()) {
        addressLookup[addressBucket(address)].push(uint16_t(index));
    }
}

void UdpPeer::lookupClear() {
    if (addressLookup == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < uint32_t(slotCount) * kPeerLookupBucketsPerSlot; ++i) {
        addressLookup[i].clear(false);
    }
}

int32_t UdpPeer::findSlotIndex(const NetAddress& address, bool fromNetworkThread) const {
    if (address.isUnassigned() || connections == nullptr) {
        return -1;
    }
    if (address.systemIndex < slotCount && connections[address.systemIndex].active &&
        connections[address.systemIndex].address.equals(address)) {
        return address.systemIndex;
    }
    if (fromNetworkThread && addressLookup != nullptr) {
        const NetList<uint16_t>& chain = addressLookup[addressBucket(address)];
        for (uint32_t i = 0; i < chain.size(); ++i) {
            if (connections[chain[i]].address.equals(address)) {
                return chain[i];
            }
        }
        return -1;
    }
    for (uint32_t i = 0; i < slotCount; ++i) {
        if (connections[i].active && connections[i].address.equals(address)) {
            return int32_t(i);
        }
    }
    for (uint32_t i = 0; i < slotCount; ++i) {
        if (connections[i].address.equals(address)) {
            return int32_t(i);
        }
    }
    return -1;
}

PeerConnection* UdpPeer::findSlot(const NetAddress& address, bool fromNetworkThread, bool onlyActive) const {
    if (address.isUnassigned() || connections == nullptr) {
        return nullptr;
    }
    if (fromNetworkThread) {
        const int32_t index = findSlotIndex(address, true);
        if (index < 0 || (onlyActive && !connections[index].active)) {
            return nullptr;
        }
        return &connections[index];
    }
    for (uint32_t i = 0; i < slotCount; ++i) {
        if (connections[i].active && connections[i].address.equals(address)) {
            return &connections[i];
        }
    }
    if (!onlyActive) {
        for (uint32_t i = 0; i < slotCount; ++i) {
            if (connections[i].address.equals(address)) {
                return &connections[i];
            }
        }
    }
    return nullptr;
}

PeerConnection* UdpPeer::findSlotById(const PeerId& id, bool onlyActive) const {
    if (id.isUnassigned() || connections == nullptr) {
        return nullptr;
    }
    if (id.systemIndex < slotCount && connections[id.systemIndex].id.equals(id) &&
        connections[id.systemIndex].active) {
        return &connections[id.systemIndex];
    }
    for (uint32_t i = 0; i < slotCount; ++i) {
        if (connections[i].active && connections[i].id.equals(id)) {
            return &connections[i];
        }
    }
    if (!onlyActive) {
        for (uint32_t i = 0; i < slotCount; ++i) {
            if (connections[i].id.equals(id)) {
                return &connections[i];
            }
        }
    }
    return nullptr;
}

int32_t UdpPeer::slotOfId(const PeerId& id) const {
    if (id.isUnassigned() || id.equals(ownId) || connections == nullptr) {
        return -1;
    }
    if (id.systemIndex < slotCount && connections[id.systemIndex].id.equals(id)) {
        return id.systemIndex;
    }
    for (uint32_t i = 0; i < slotCount; ++i) {
        if (connections[i].id.equals(id)) {
            return int32_t(i);
        }
    }
    return -1;
}

PeerConnection* UdpPeer::findTarget(const AddressOrId& target, bool onlyActive) const {
    if (!target.id.isUnassigned()) {
        return findSlotById(target.id, onlyActive);
    }
    return findSlot(target.address, false, onlyActive);
}

// ---- settings and queries ----

uint16_t UdpPeer::getSlotCount() const {
    MutexLock lock(slotTableLock);
    return slotCount;
}

int32_t UdpPeer::slotOfAddress(const NetAddress& address) const {
    MutexLock lock(slotTableLock);
    return findSlotIndex(address, false);
}

uint32_t UdpPeer::countActiveSlots() const {
    MutexLock lock(slotTableLock);
    uint32_t count = 0;
    for (uint32_t i = 0; connections != nullptr && i < slotCount; ++i) {
        count += connections[i].active ? 1 : 0;
    }
    return count;
}

uint32_t UdpPeer::countIncomingConnections() const {
    MutexLock lock(slotTableLock);
    if (!isRunning() || connections == nullptr) {
        return 0;
    }
    uint32_t count = 0;
    for (uint32_t i = 0; i < slotCount; ++i) {
        const PeerConnection& connection = connections[i];
        count +=
            connection.active && connection.state == kStateConnected && !connection.initiatedHere ? 1 : 0;
    }
    return count;
}

void UdpPeer::setIncomingLimit(uint16_t n) {
    MutexLock lock(slotTableLock);
    incomingLimit = n;
}

uint16_t UdpPeer::getIncomingLimit() const {
    MutexLock lock(slotTableLock);
    return incomingLimit;
}

void UdpPeer::setPeriodicPing(bool on) {
    MutexLock lock(slotTableLock);
    periodicPing = on;
}

void UdpPeer::setOutgoingBitsPerSecondLimit(uint32_t n) {
    MutexLock lock(slotTableLock);
    outgoingBitsPerSecondLimit = n;
}

void UdpPeer::setLimitConnectionRate(bool on) {
    MutexLock lock(slotTableLock);
    limitConnectionRate = on;
}

void UdpPeer::setAcceptLateJoinAccepted(bool on) {
    MutexLock lock(slotTableLock);
    acceptLateJoinAccepted = on;
}

void UdpPeer::setJoinPassword(const uint8_t* bytes, uint32_t length) {
    // The cycle compares join requests with it.
    MutexLock lock(slotTableLock);
    joinPasswordLength =
        bytes == nullptr ? 0 : uint8_t(length > kJoinPasswordLimit ? kJoinPasswordLimit : length);
    if (joinPasswordLength > 0) {
        std::memcpy(joinPassword, bytes, joinPasswordLength);
    }
}

uint32_t UdpPeer::getJoinPassword(uint8_t* buffer, uint32_t length) const {
    MutexLock lock(slotTableLock);
    if (buffer == nullptr) {
        return joinPasswordLength;
    }
    const uint32_t count = length < joinPasswordLength ? length : joinPasswordLength;
    std::memcpy(buffer, joinPassword, count);
    return count;
}

void UdpPeer::setProbeReplyData(const uint8_t* bytes, uint32_t length) {
    MutexLock lock(probeReplyLock);
    probeReplyData.clear();
    if (bytes != nullptr && length > 0) {
        probeReplyData.appendBytes(bytes, length);
    }
}

uint32_t UdpPeer::getProbeReplyData(uint8_t* out, uint32_t capacity) {
    MutexLock lock(probeReplyLock);
    const uint32_t length = probeReplyData.getBytesUsed();
    if (out != nullptr) {
        std::memcpy(out, probeReplyData.getData(), length < capacity ? length : capacity);
    }
    return length;
}

void UdpPeer::setConnectionTimeout(uint32_t milliseconds, const NetAddress& address) {
    MutexLock lock(slotTableLock);
    if (!address.isUnassigned()) {
        if (PeerConnection* connection = findSlot(address, false, true)) {
            connection->layer.setTimeout(milliseconds);
        }
        return;
    }
    defaultConnectionTimeoutMilliseconds = milliseconds;
    for (uint32_t i = 0; connections != nullptr && i < slotCount; ++i) {
        if (connections[i].active) {
            connections[i].layer.setTimeout(milliseconds);
        }
    }
}

uint32_t UdpPeer::getConnectionTimeout(const NetAddress& address) const {
    MutexLock lock(slotTableLock);
    if (const PeerConnection* connection = findSlot(address, false, true)) {
        return connection->layer.getTimeout();
    }
    return uint32_t(defaultConnectionTimeoutMilliseconds);
}

void UdpPeer::setUnreliableLifetime(uint32_t milliseconds) {
    MutexLock lock(slotTableLock);
    unreliableLifetimeMilliseconds = milliseconds;
    for (uint32_t i = 0; connections != nullptr && i < slotCount; ++i) {
        connections[i].layer.setUnreliableLifetime(milliseconds);
    }
}

void UdpPeer::setFragmentReportInterval(uint32_t n) {
    MutexLock lock(slotTableLock);
    fragmentReportInterval = n;
    for (uint32_t i = 0; connections != nullptr && i < slotCount; ++i) {
        connections[i].layer.setFragmentReportInterval(n);
    }
}

uint32_t UdpPeer::getPathMtu(const NetAddress& address) const {
    MutexLock lock(slotTableLock);
    if (const PeerConnection* connection = findSlot(address, false, true)) {
        return connection->mtu;
    }
    return defaultMtu;
}

void UdpPeer::clearRouter(PeerRouter* value) {
    if (router == value) {
        router = nullptr;
    }
}

void UdpPeer::setObjectIdRegistry(ObjectIdRegistry* manager) {
    objectIdRegistry = manager;
    if (manager != nullptr) {
        manager->setOwnPeerId(ownId);
    }
}

void UdpPeer::setUserTickCallback(PeerTickCallback function, void* value) {
    MutexLock lock(slotTableLock);
    userTickCallback = function;
    userTickValue = value;
}

uint32_t UdpPeer::peekReceiptNumber() {
    MutexLock lock(receiptLock);
    return nextSendReceipt;
}

uint32_t UdpPeer::takeReceiptNumber() {
    MutexLock lock(receiptLock);
    const uint32_t value = nextSendReceipt;
    nextSendReceipt = value == 0xFFFFFFFF ? 1 : value + 1;
    return value;
}

// A modulus alone makes a connecting side check acceptors against it; nothing at all makes an acceptor with
// a fresh key pair; an exponent with a modulus is the key expected of acceptors; both primes set this
// side's own key pair.
bool UdpPeer::enableSecureJoin(const uint32_t* exponent, const uint32_t* modulus, const uint32_t* primeP,
                               const uint32_t* primeQ) {
    if (isRunning()) {
        return false;
    }
    refreshCookieSecret();
    securityEnabled = true;
    if (exponent == nullptr && primeP == nullptr && primeQ == nullptr) {
        if (modulus != nullptr) {
            skipServerKeyCheck = false;
            return true;
        }
        skipServerKeyCheck = true;
        return keyPair.generate();
    }
    if (exponent != nullptr && modulus != nullptr) {
        expectedServerExponent = *exponent;
        std::memcpy(expectedServerModulus, modulus, sizeof(expectedServerModulus));
    }
    bool result = true;
    if (primeP != nullptr && primeQ != nullptr) {
        result = keyPair.fromPrimes(primeP, primeQ);
    }
    skipServerKeyCheck = false;
    return result;
}

bool UdpPeer::disableSecureJoin() {
    if (isRunning()) {
        return false;
    }
    securityEnabled = false;
    return true;
}

bool UdpPeer::buildMessageCoder(const uint32_t frequencies[256], bool input) {
    if (isRunning()) {
        return false;
    }
    HuffmanCodeTree*& tree = input ? inputTree : outputTree;
    if (tree == nullptr) {
        tree = VIREO_PEER_NEW(HuffmanCodeTree);
    }
    tree->build(frequencies);
    return true;
}

bool UdpPeer::dropMessageCoder(bool input) {
    if (isRunning()) {
        return false;
    }
    HuffmanCodeTree*& tree = input ? inputTree : outputTree;
    VIREO_PEER_DELETE(tree);
    tree = nullptr;
    return true;
}

bool UdpPeer::getSentByteCounts(uint32_t out[256]) const {
    if (isRunning() || !countSentBytes) {
        return false;
    }
    std::memcpy(out, sentByteCounts, sizeof(sentByteCounts));
    return true;
}

float UdpPeer::getSendCodingRatio() const {
    // The totals grow inside the update cycle.
    MutexLock lock(slotTableLock);
    return rawBytesSent == 0 ? 0.0f : float(codedBytesSent) / float(rawBytesSent);
}

float UdpPeer::getReceiveCodingRatio() const {
    // The totals grow inside the update cycle.
    MutexLock lock(slotTableLock);
    return rawBytesReceived == 0 ? 0.0f : float(codedBytesReceived) / float(rawBytesReceived);
}

uint32_t UdpPeer::countLocalAddresses() const {
    uint32_t count = 0;
    while (count < kLocalAddressCount && localAddressTexts[count][0] != '\0') {
        ++count;
    }
    return count;
}

const char* UdpPeer::getLocalAddressText(uint32_t index) {
    if (!isRunning()) {
        std::memset(localAddressTexts, 0, sizeof(localAddressTexts));
        UdpSocket::getLocalAddresses(localAddressTexts, localAddressWords);
    }
    return index < kLocalAddressCount ? localAddressTexts[index] : "";
}

bool UdpPeer::isLocalAddressText(const char* text) const {
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    if (std::strcmp(text, kPeerLoopbackText) == 0) {
        return true;
    }
    for (uint32_t i = 0; i < kLocalAddressCount; ++i) {
        if (localAddressTexts[i][0] != '\0' && std::strcmp(text, localAddressTexts[i]) == 0) {
            return true;
        }
    }
    return false;
}

NetAddress UdpPeer::getLocalAddressOf(const NetAddress& address, uint32_t index) const {
    MutexLock lock(slotTableLock);
    if (index >= kLocalAddressCount) {
        return NetAddress();
    }
    if (address.isUnassigned()) {
        return localAddresses[index];
    }
    const PeerConnection* connection = findSlot(address, false, true);
    return connection != nullptr ? connection->remoteLocal[index] : NetAddress();
}

NetAddress UdpPeer::getSeenAddressOf(const NetAddress& address) const {
    MutexLock lock(slotTableLock);
    if (address.isUnassigned()) {
        return ownSeenAddress;
    }
    for (uint32_t i = 0; connections != nullptr && i < slotCount; ++i) {
        if (connections[i].active && connections[i].address.equals(address)) {
            return connections[i].seenAddress;
        }
    }
    NetAddress found;
    for (uint32_t i = 0; connections != nullptr && i < slotCount; ++i) {
        if (!connections[i].active && connections[i].address.equals(address) &&
            !connections[i].seenAddress.isUnassigned()) {
            found = connections[i].seenAddress;
        }
    }
    return found;
}

PeerId UdpPeer::idForAddress(const NetAddress& address) const {
    MutexLock lock(slotTableLock);
    if (address.isUnassigned()) {
        return ownId;
    }
    const PeerConnection* connection = findSlot(address, false, false);
    return connection != nullptr ? connection->id : PeerId();
}

NetAddress UdpPeer::addressForId(const PeerId& id) const {
    MutexLock lock(slotTableLock);
    if (id.isUnassigned()) {
        return NetAddress();
    }
    if (id.equals(ownId)) {
        return getLocalAddressOf(NetAddress(), 0);
    }
    const PeerConnection* connection = findSlotById(id, false);
    return connection != nullptr ? connection->address : NetAddress();
}

NetAddress UdpPeer::addressAtSlot(int32_t index) const {
    MutexLock lock(slotTableLock);
    if (index >= 0 && index < slotCount && connections[index].active &&
        connections[index].state == kStateConnected) {
        return connections[index].address;
    }
    return NetAddress();
}

PeerId UdpPeer::idAtSlot(int32_t index) const {
    MutexLock lock(slotTableLock);
    if (index >= 0 && index < slotCount && connections[index].active &&
        connections[index].state == kStateConnected) {
        return connections[index].id;
    }
    return PeerId();
}

bool UdpPeer::listConnectedAddresses(NetAddress* out, uint32_t* count) const {
    MutexLock lock(slotTableLock);
    if (connections == nullptr || !isRunning()) {
        *count = 0;
        return false;
    }
    uint32_t found = 0;
    for (uint32_t i = 0; i < slotCount; ++i) {
        if (connections[i].active && connections[i].state == kStateConnected) {
            if (out != nullptr && found < *count) {
                out[found] = connections[i].address;
            }
            ++found;
        }
    }
    *count = found;
    return true;
}

void UdpPeer::listConnections(NetList<NetAddress>& addresses, NetList<PeerId>& ids) const {
    MutexLock lock(slotTableLock);
    addresses.clear(true);
    ids.clear(true);
    for (uint32_t i = 0; connections != nullptr && i < slotCount; ++i) {
        if (connections[i].active && connections[i].state == kStateConnected) {
            addresses.push(connections[i].address);
            ids.push(connections[i].id);
        }
    }
}

bool UdpPeer::isOwnAddress(const NetAddress& address) const {
    const uint32_t loopback = inet_addr(kPeerLoopbackText);
    for (uint32_t i = 0; i < kLocalAddressCount; ++i) {
        if (localAddresses[i].isUnassigned()) {
            continue;
        }
        if (localAddresses[i].equals(address) ||
            (address.address == loopback && address.port == localAddresses[i].port)) {
            return true;
        }
    }
    return !ownSeenAddress.isUnassigned() && ownSeenAddress.equals(address);
}

bool UdpPeer::hasConnection(const AddressOrId& target, bool includeInProgress, bool includeClosing) {
    MutexLock lock(slotTableLock);
    if (includeInProgress && target.id.isUnassigned() && isJoinPending(target.address)) {
        return true;
    }
    const PeerConnection* connection = nullptr;
    if (!target.address.isUnassigned()) {
        if (isOwnAddress(target.address)) {
            return true;
        }
        connection = findSlot(target.address, false, false);
    } else {
        connection = findSlotById(target.id, false);
    }
    if (connection == nullptr || !connection->active) {
        return false;
    }
    if (connectionStateIsJoining(connection->state)) {
        return includeInProgress;
    }
    if (connectionStateIsClosing(connection->state)) {
        return includeClosing;
    }
    return connection->state == kStateConnected;
}

bool UdpPeer::isJoinPending(const NetAddress& address) {
    {
        MutexLock lock(joinAttemptLock);
        for (uint32_t i = 0; i < joinAttemptQueue.size(); ++i) {
            if (joinAttemptQueue.at(i)->target.equals(address)) {
                return true;
            }
        }
    }
    MutexLock lock(slotTableLock);
    const PeerConnection* connection = findSlot(address, false, true);
    return connection != nullptr && connectionStateIsJoining(connection->state);
}

bool UdpPeer::anyConnectedMatches(const NetAddress& address, bool exclude) const {
    MutexLock lock(slotTableLock);
    for (uint32_t i = 0; connections != nullptr && i < slotCount; ++i) {
        const PeerConnection& connection = connections[i];
        if (connection.active && connection.state == kStateConnected &&
            connection.address.equals(address) != exclude) {
            return true;
        }
    }
    return false;
}

int32_t UdpPeer::pingAverage(const AddressOrId& target) const {
    MutexLock lock(slotTableLock);
    const PeerConnection* connection = findTarget(target, false);
    if (connection == nullptr) {
        return -1;
    }
    int32_t sum = 0;
    int32_t count = 0;
    for (uint32_t i = 0; i < kPingSampleCount && connection->pings[i].ping != kNoPing; ++i) {
        sum += connection->pings[i].ping;
        ++count;
    }
    return count == 0 ? -1 : sum / count;
}

int32_t UdpPeer::pingLatest(const AddressOrId& target) const {
    MutexLock lock(slotTableLock);
    const PeerConnection* connection = findTarget(target, false);
    if (connection == nullptr) {
        return -1;
    }
    const uint32_t last = (connection->pingPosition + kPingSampleCount - 1) % kPingSampleCount;
    return connection->pings[last].ping;
}

int32_t UdpPeer::pingLowest(const AddressOrId& target) const {
    MutexLock lock(slotTableLock);
    const PeerConnection* connection = findTarget(target, false);
    return connection == nullptr ? -1 : connection->lowestPing;
}

DeliveryStatistics* UdpPeer::collectStatistics(const NetAddress& address, DeliveryStatistics* out) {
    MutexLock lock(slotTableLock);
    static DeliveryStatistics shared;
    DeliveryStatistics* result = out != nullptr ? out : &shared;
    if (!isRunning() || connections == nullptr) {
        return nullptr;
    }
    const uint64_t now = getTimeMicroseconds();
    if (!address.isUnassigned()) {
        PeerConnection* connection = findSlot(address, false, false);
        if (connection == nullptr) {
            return nullptr;
        }
        connection->layer.statisticsSnapshot(result, now);
        return result;
    }
    *result = DeliveryStatistics();
    for (uint32_t i = 0; i < slotCount; ++i) {
        if (!connections[i].active) {
            continue;
        }
        DeliveryStatistics one;
        connections[i].layer.statisticsSnapshot(&one, now);
        for (uint32_t t = 0; t < kTrackerCount; ++t) {
            result->lastSecond[t] += one.lastSecond[t];
            result->totals[t] += one.totals[t];
        }
        for (uint32_t p = 0; p < kSendPriorityCount; ++p) {
            result->queuedMessages[p] += one.queuedMessages[p];
            result->queuedBytes[p] += one.queuedBytes[p];
        }
        result->resendMessages += one.resendMessages;
        result->resendBytes += one.resendBytes;
        result->acknowledgementSteps += one.acknowledgementSteps;
    }
    return result;
}

bool UdpPeer::collectSlotStatistics(int32_t index, DeliveryStatistics* out) {
    MutexLock lock(slotTableLock);
    if (index < 0 || index >= slotCount || !connections[index].active || out == nullptr) {
        return false;
    }
    connections[index].layer.statisticsSnapshot(out, getTimeMicroseconds());
    return true;
}

// ---- ban and exemption lists ----

namespace {

bool peerBanTextUsable(const char* text) {
    return text != nullptr && text[0] != '\0' && std::strlen(text) <= 15;
}

} // namespace

void UdpPeer::banAddress(const char* text, uint64_t milliseconds) {
    if (!peerBanTextUsable(text)) {
        return;
    }
    const uint64_t now = getTimeMilliseconds();
    const uint64_t expiry = milliseconds == 0 ? 0 : now + milliseconds;
    MutexLock lock(banLock);
    for (uint32_t i = 0; i < banList.size(); ++i) {
        if (std::strcmp(banList[i].text, text) == 0) {
            banList[i].expiry = expiry;
            return;
        }
    }
    BanEntry entry;
    std::strncpy(entry.text, text, 15);
    entry.expiry = expiry;
    banList.push(entry);
}

void UdpPeer::unbanAddress(const char* text) {
    if (!peerBanTextUsable(text)) {
        return;
    }
    MutexLock lock(banLock);
    for (uint32_t i = 0; i < banList.size(); ++i) {
        if (std::strcmp(banList[i].text, text) == 0) {
            banList[i] = banList[banList.size() - 1];
            banList.removeAt(banList.size() - 1);
            return;
        }
    }
}

void UdpPeer::clearBans() {
    MutexLock lock(banLock);
    banList.clear(false);
}

bool UdpPeer::isAddressBanned(const char* text) {
    if (!peerBanTextUsable(text)) {
        return false;
    }
    const uint64_t now = getTimeMilliseconds();
    MutexLock lock(banLock);
    for (uint32_t i = 0; i < banList.size();) {
        if (banList[i].expiry != 0 && now > banList[i].expiry) {
            banList[i] = banList[banList.size() - 1];
            banList.removeAt(banList.size() - 1);
            continue;
        }
        if (addressMatchesPattern(banList[i].text, text)) {
            return true;
        }
        ++i;
    }
    return false;
}

void UdpPeer::exemptFromSecurity(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    SharedString entry;
    entry.assign(text);
    MutexLock lock(exemptionLock);
    securityExemptions.push(entry);
}

void UdpPeer::removeSecurityExemption(const char* text) {
    MutexLock lock(exemptionLock);
    for (uint32_t i = 0; i < securityExemptions.size();) {
        if (text == nullptr || addressMatchesPattern(securityExemptions[i].c_str(), text)) {
            securityExemptions[i] = securityExemptions[securityExemptions.size() - 1];
            securityExemptions.removeAt(securityExemptions.size() - 1);
            continue;
        }
        ++i;
    }
}

bool UdpPeer::isSecurityExempt(const char* text) {
    MutexLock lock(exemptionLock);
    for (uint32_t i = 0; i < securityExemptions.size(); ++i) {
        if (addressMatchesPattern(securityExemptions[i].c_str(), text)) {
            return true;
        }
    }
    return false;
}

void UdpPeer::addCallName(const char* name, RemoteFunction function) {
    if (name == nullptr || name[0] == '\0' || function == nullptr) {
        return;
    }
    callRegistry.add(name, reinterpret_cast<void*>(function), false);
}

void UdpPeer::addMethodCallName(const char* name, RemoteMethod function) {
    if (name == nullptr || name[0] == '\0' || function == nullptr) {
        return;
    }
    callRegistry.add(name, reinterpret_cast<void*>(function), true);
}

void UdpPeer::removeCallName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return;
    }
    callRegistry.remove(name);
}

// ---- inbound packets ----

InboundMessage* UdpPeer::newInboundMessage(uint32_t length) {
    InboundMessage* packet = VIREO_PEER_NEW(InboundMessage);
    packet->data = static_cast<uint8_t*>(VIREO_PEER_ALLOC(length == 0 ? 1 : length));
    packet->length = length;
    packet->bitSize = length * 8;
    packet->ownsData = 1;
    return packet;
}

InboundMessage* UdpPeer::wrapInboundMessage(uint8_t* data, uint32_t length) {
    InboundMessage* packet = VIREO_PEER_NEW(InboundMessage);
    packet->data = data;
    packet->length = length;
    packet->bitSize = length * 8;
    packet->ownsData = 1;
    return packet;
}

void UdpPeer::releaseInboundMessage(InboundMessage* packet) {
    if (packet == nullptr) {
        return;
    }
    if (packet->ownsData) {
        VIREO_PEER_FREE(packet->data);
    }
    VIREO_PEER_DELETE(packet);
}

void UdpPeer::queueInboundMessage(InboundMessage* packet, bool atHead) {
    for (uint32_t i = 0; i < plugins.size(); ++i) {
        plugins[i]->whenMessageQueued(packet->data, packet->bitSize, packet->senderId);
    }
    // Read before the packet is queued: from then on the application's thread may take and free it.
    const bool isCallReply = packet->length > 0 && packet->data[0] == kMsgRemoteCallReply;
    {
        MutexLock lock(inboundQueueLock);
        if (atHead) {
            inboundQueue.insertAt(packet, 0);
        } else {
            inboundQueue.push(packet);
        }
    }
    // A caller blocked on a remote call waits for this.
    if (isCallReply) {
        callReplyArrived.set();
    }
}

uint32_t UdpPeer::countQueuedMessages() {
    MutexLock lock(inboundQueueLock);
    return inboundQueue.size();
}

void UdpPeer::queueLocalBytes(const uint8_t* bytes, uint32_t length, const NetAddress& address,
                              const PeerId& sender) {
    InboundMessage* packet = newInboundMessage(length);
    std::memcpy(packet->data, bytes, length);
    packet->sender = address;
    packet->senderId = sender;
    queueInboundMessage(packet, false);
}

void UdpPeer::queueLocalMessage(uint8_t id, const NetAddress& address, const PeerId& sender, bool atHead) {
    InboundMessage* packet = newInboundMessage(1);
    packet->data[0] = id;
    packet->sender = address;
    packet->senderId = sender;
    queueInboundMessage(packet, atHead);
}

void UdpPeer::freeInboundQueue() {
    MutexLock lock(inboundQueueLock);
    while (!inboundQueue.empty()) {
        InboundMessage* packet = inboundQueue.pop();
        if (packet->ownsData) {
            VIREO_PEER_FREE(packet->data);
        }
        VIREO_PEER_DELETE(packet);
    }
}

void UdpPeer::fillLocalAddresses(uint16_t port) {
    std::memset(localAddressTexts, 0, sizeof(localAddressTexts));
    UdpSocket::getLocalAddresses(localAddressTexts, localAddressWords);
    for (uint32_t i = 0; i < kLocalAddressCount; ++i) {
        localAddresses[i] =
            localAddressTexts[i][0] != '\0' ? NetAddress(localAddressWords[i], port) : NetAddress();
    }
    // A host without a configured interface still answers on loopback.
    if (localAddresses[0].isUnassigned()) {
        localAddresses[0] = NetAddress(inet_addr(kPeerLoopbackText), port);
    }
}

} // namespace vireo
