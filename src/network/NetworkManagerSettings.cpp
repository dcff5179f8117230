// The network manager's queries and settings (players' ports, addresses and ids, the own port, the
// connection limit, the join password, groups, the network clock, NAT traversal, the facilitator, the
// replica-id reserve) and its player look-ups and player indices.
#include "network/NetworkManager.h"

#include "network/ReplicationComponent.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeer.h"

#include <cstring>

namespace vireo {

// ---- queries and settings ----

NetAddress NetworkManager::getOwnBoundAddress() const {
    // Without a running peer there is no bound address to ask for, so the caller gets a
    // default-constructed one.
    if (!peer->isRunning()) {
        return NetAddress();
    }
    return peer->getLocalAddressOf(kUnassignedAddress, 0);
}

// The id -2 stands for the server's own relayed address, but only while this process is a server
// using the relay; otherwise it goes through the ordinary look-up like any other id. An id that
// names no player gives port 0.
int32_t NetworkManager::getPlayerPort(int32_t playerId) const {
    if (playerId == kRelayedServerPlayerId && role == kNetworkRoleServer && useRelay) {
        return relayAssignedPort;
    }
    const PlayerRecord* player = findPlayer(playerId);
    return player != nullptr ? player->address.port : 0;
}

String NetworkManager::getPlayerAddressText(int32_t playerId) const {
    if (playerId == kRelayedServerPlayerId && role == kNetworkRoleServer && useRelay) {
        return String(relayAddress.toStringRotating(false));
    }
    const PlayerRecord* player = findPlayer(playerId);
    return player != nullptr ? String(player->address.toStringRotating(false)) : String();
}

// Follows the same relay rule as the port and address queries. For a player the text stored in the
// record is returned, while the relay's id is asked of the peer at each call.
String NetworkManager::getPlayerPeerIdText(int32_t playerId) const {
    if (playerId == kRelayedServerPlayerId && role == kNetworkRoleServer && useRelay) {
        return String(peer->idForAddress(relayAddress).toStringRotating());
    }
    const PlayerRecord* player = findPlayer(playerId);
    return player != nullptr ? player->peerIdText : String(kNoPlayerPeerIdText);
}

// An unknown id is not caught here: addressOfPlayer then gives a default address, and the peer's
// answer for that address is returned as it stands.
int32_t NetworkManager::getMeanRoundTrip(int32_t playerId) const {
    return peer->pingAverage(AddressOrId::fromAddress(addressOfPlayer(playerId)));
}

int32_t NetworkManager::getOwnPort() const {
    return peer->isRunning() ? peer->getLocalAddressOf(kUnassignedAddress, 0).port : 0;
}

void NetworkManager::getPlayerIds(DynamicArray<int32_t>& out) const {
    out.clear();
    for (const PlayerRecord& player : players) {
        out.push_back(player.id);
    }
}

void NetworkManager::setConnectionLimit(int32_t count) {
    // -1 freezes the limit at the present number of players: with 3 players it becomes 3. This
    // must come before the range check, which refuses negative counts.
    if (count == -1) {
        count = int32_t(players.size());
    }
    // The peer takes a 16-bit limit, so a larger count would wrap in the cast below: 65536 would
    // become 0.
    if (count < 0 || count > 0xFFFF) {
        reportError("A connection limit of %d was refused", count);
        return;
    }
    peer->setIncomingLimit(uint16_t(count));
    serverConnectionLimit = count;
}

// Null and empty text are treated alike: the peer gets a null pointer and length 0.
void NetworkManager::setJoinPassword(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    peer->setJoinPassword(length > 0 ? reinterpret_cast<const uint8_t*>(text) : nullptr, uint32_t(length));
}

String NetworkManager::getJoinPassword() const {
    // The first call passes no buffer and only learns the length; the second copies at most
    // kJoinPasswordLimit bytes. The text is built from an explicit length, so it needs no
    // terminating zero.
    const uint32_t length = peer->getJoinPassword(nullptr, 0);
    uint8_t bytes[kJoinPasswordLimit] = {};
    const uint32_t taken =
        peer->getJoinPassword(bytes, length < kJoinPasswordLimit ? length : kJoinPasswordLimit);
    return String(reinterpret_cast<const char*>(bytes),
                  taken < kJoinPasswordLimit ? taken : kJoinPasswordLimit);
}

bool NetworkManager::hasJoinPassword() const {
    return peer->getJoinPassword(nullptr, 0) != 0;
}

bool NetworkManager::enableSecureJoin() {
    if (peer->isRunning()) {
        reportError("Secure joining must be enabled before the network peer starts");
        return false;
    }
    return peer->enableSecureJoin(nullptr, nullptr, nullptr, nullptr);
}

void NetworkManager::setPlayerGroupReceiving(int32_t playerId, int32_t group, bool enabled) {
    PlayerRecord* player = findPlayer(playerId);
    // The range check must come before the shift below, because shifting a 32-bit value by a
    // negative count or by 32 and more is undefined.
    if (player == nullptr || group < 0 || group >= kGroupCount) {
        reportError("No player %d or no group %d to receive from", playerId, group);
        return;
    }
    // Only the group's own bit changes: switching off group 3 turns 0xFFFFFFFF into 0xFFFFFFF7.
    // The unsigned 1u keeps the shift valid for group 31.
    player->groupsFromPlayer =
        enabled ? (player->groupsFromPlayer | (1u << group)) : (player->groupsFromPlayer & ~(1u << group));
}

void NetworkManager::setPlayerGroupSending(int32_t playerId, int32_t group, bool enabled) {
    PlayerRecord* player = findPlayer(playerId);
    if (player == nullptr || group < 0 || group >= kGroupCount) {
        reportError("No player %d or no group %d to send to", playerId, group);
        return;
    }
    player->groupsToPlayer =
        enabled ? (player->groupsToPlayer | (1u << group)) : (player->groupsToPlayer & ~(1u << group));
    reportInfo("Group %d %s for player %d", group, enabled ? "sent" : "not sent", playerId);
}

// Changes the manager-wide mask, which is separate from the masks in the player records and starts
// with no group set.
void NetworkManager::setGroupSending(int32_t group, bool enabled) {
    if (group < 0 || group >= kGroupCount) {
        reportError("No group %d", group);
        return;
    }
    groupsSent = enabled ? (groupsSent | (1u << group)) : (groupsSent & ~(1u << group));
}

bool NetworkManager::isGroupSent(int32_t group) const {
    return group >= 0 && group < kGroupCount && (groupsSent & (1u << group)) != 0;
}

uint64_t NetworkManager::getNetworkClockMilliseconds() const {
    return getTimeMilliseconds();
}

double NetworkManager::getNetworkClock() const {
    return double(getTimeMilliseconds()) / kNetworkTimeUnitDivisor;
}

void NetworkManager::setNatTraversal(bool on) {
    attachNatPlugin(on);
}

// Resolving writes the field itself, so later calls see the result too. Without it the address is
// returned as it is, possibly still unset.
NetAddress NetworkManager::getFacilitatorAddress(bool resolve) {
    if (resolve) {
        resolveServiceAddress(facilitatorAddress, kFacilitatorDefaultHost);
    }
    return facilitatorAddress;
}

void NetworkManager::setFacilitatorAddress(const NetAddress& address) {
    const AddressOrId current = AddressOrId::fromAddress(facilitatorAddress);
    // Must be read before the disconnect, since it decides whether the new facilitator is
    // connected at once or only stored.
    const bool wasConnected = peer->hasConnection(current, false, false);
    peer->disconnect(current, true, 0, kPriorityLow);
    // The older entry is moved first; in the reverse order both entries would hold the current
    // address. Just the last two facilitators are remembered.
    previousFacilitators[1] = previousFacilitators[0];
    previousFacilitators[0] = facilitatorAddress;
    facilitatorAddress = address;
    if (wasConnected && !peer->connect(address.toStringRotating(false), address.port, nullptr, 0, 0,
                                       kConnectAttempts, kConnectIntervalMilliseconds)) {
        reportError("Connecting to the facilitator %s failed", address.toStringRotating(true));
    }
}

bool NetworkManager::setReplicaIdReserve(int32_t reserve) {
    if (reserve < 1 || reserve > kMostReplicaIdReserve) {
        reportError("A replica-id reserve of %d was refused (it must be from 1 to %d)", reserve,
                    kMostReplicaIdReserve);
        return false;
    }
    // The reserve is held here and in the allocator, so both are set together; a refused value
    // changes neither.
    replicaIdReserve = reserve;
    replicaIds.setReserve(reserve);
    return true;
}

// ---- players ----

PlayerRecord* NetworkManager::findPlayer(int32_t playerId) {
    for (PlayerRecord& player : players) {
        if (player.id == playerId) {
            return &player;
        }
    }
    return nullptr;
}

const PlayerRecord* NetworkManager::findPlayer(int32_t playerId) const {
    // The cast selects the non-const overload, which modifies nothing; without it this method
    // would call itself endlessly.
    return const_cast<NetworkManager*>(this)->findPlayer(playerId);
}

PlayerRecord* NetworkManager::findPlayerByAddress(const NetAddress& address) {
    for (PlayerRecord& player : players) {
        if (player.address.equals(address)) {
            return &player;
        }
    }
    return nullptr;
}

NetAddress NetworkManager::addressOfPlayer(int32_t playerId) const {
    const PlayerRecord* player = findPlayer(playerId);
    return player != nullptr ? player->address : NetAddress();
}

int32_t NetworkManager::playerIdOfAddress(const NetAddress& address) const {
    for (const PlayerRecord& player : players) {
        if (player.address.equals(address)) {
            return player.id;
        }
    }
    // Zero could not mean "not found" here, as it is the server's player id.
    return kNoPlayerId;
}

// Takes the lowest free index, or adds one at the end. With indices 0 and 2 in use it returns 1;
// with 0 to 2 in use it grows the vector and returns 3. Every replica is told of the index before
// it is returned, with true for a reused index and false for a new one.
int32_t NetworkManager::takePlayerIndex() {
    for (uint32_t i = 0; i < playerIndexInUse.size(); ++i) {
        if (!playerIndexInUse.test(i)) {
            playerIndexInUse.set(i);
            // The list is circular and allReplicas is its head, not a replica, so the walk ends on
            // returning to it and an empty list runs no step.
            for (ListNode* node = allReplicas.next; node != &allReplicas; node = node->next) {
                ReplicationComponent::fromAllLink(node)->preparePlayerIndex(i, true);
            }
            return int32_t(i);
        }
    }
    const uint32_t index = playerIndexInUse.size();
    playerIndexInUse.resize(index + 1, true);
    for (ListNode* node = allReplicas.next; node != &allReplicas; node = node->next) {
        ReplicationComponent::fromAllLink(node)->preparePlayerIndex(index, false);
    }
    return int32_t(index);
}

} // namespace vireo
