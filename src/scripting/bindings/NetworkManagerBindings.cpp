// The network manager as scripts reach it (the networking unit after the quaternion rows): starting a
// server, disconnecting, players and their ports, replica ids, groups, the script object set to receive the
// network's events, the send rate, the network clock, the replica-id reserve, NAT traversal, the
// facilitator's address, the connection limit, the relay server's settings and the listing's settings.
// Every call is static and fetches the manager from slot 13 of the manager table; a replica id passes as
// the script's three-word value, laid out as the engine's ReplicaId.

#include "scripting/bindings/NetworkBindings.h"

#include "core/log/Log.h"
#include "network/AddressServices.h"
#include "network/NetworkManager.h"
#include "network/NetworkSessionManager.h"
#include "network/ReplicationComponent.h"
#include "network/peer/UdpPeer.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/bindings/BindingFramework.h"

#include <cstdint>

namespace vireo {

// Scripts pass the address of their own struct and it is read here directly as a ReplicaId, so a
// size change on either side would read or write past the other's end. The check covers the size
// only; the order of the words must be kept equal by hand.
static_assert(sizeof(ReplicaId) == 12, "the script's replica id is three words");

// Fetches the manager on each call instead of caching it, so a manager created or removed between
// two calls is noticed. Returning a reference spares the bindings a null test; the dereference
// relies on the raise leaving the function.
NetworkManager& networkBindingsManager() {
    NetworkManager* manager = getNetworkManager();
    if (manager == nullptr) {
        raiseNullReferenceErrorWithMessage("The network manager does not exist");
    }
    return *manager;
}

namespace {

// None of the functions in this unit takes a receiver, because the managed methods are static: the
// first parameter is already the script's first argument.
int32_t networkBindingsPlayerPort(int32_t player) {
    return networkBindingsManager().getPlayerPort(player);
}

int32_t networkBindingsOwnPort() {
    return networkBindingsManager().getOwnPort();
}

// Asks the peer under which address this machine has been seen from outside. The result is 0 both
// when the peer is not running and when no such address is known yet, so a script should take 0 as
// unknown rather than as a port.
int32_t networkBindingsExternalPort() {
    NetworkManager& manager = networkBindingsManager();
    // A stopped peer is answered here, before the address lookup, so the lookup is made only on a
    // running one.
    if (!manager.getPeer()->isRunning()) {
        return 0;
    }
    const NetAddress seen = manager.getPeer()->getSeenAddressOf(kUnassignedAddress);
    return seen.isUnassigned() ? 0 : seen.port;
}

// Works purely on the script's value by assigning a default-built id. It does not fetch the
// manager, so it cannot raise when there is none.
void networkBindingsClearReplicaId(ReplicaId* id) {
    *id = ReplicaId();
}

uint8_t networkBindingsIsReplicaIdMine(const ReplicaId* id) {
    return bindingBoolResult(networkBindingsManager().isOwnedLocally(*id));
}

// The owner is delivered twice, through the out parameter and as the return value; both always
// carry the same number.
int32_t networkBindingsReplicaIdOwner(const ReplicaId* id, int32_t* player) {
    const int32_t owner = networkBindingsManager().ownerOf(*id);
    *player = owner;
    return owner;
}

// Compares the two values with the engine's own equality, so scripts and engine agree on when two
// ids are the same. Like clearing an id, this needs no manager.
uint8_t networkBindingsReplicaIdsEqual(const ReplicaId* a, const ReplicaId* b) {
    return bindingBoolResult(*a == *b);
}

ManagedObject* networkBindingsFindReplica(const ReplicaId* id) {
    return bindingWrapperResult(networkBindingsManager().findReplica(*id, false));
}

// The three arguments go straight to the manager, whose integer result is returned unchanged. Here
// the script chooses NAT traversal for this one start.
int32_t networkBindingsStartServerWithNat(int32_t connections, int32_t port, uint32_t natTraversal) {
    return networkBindingsManager().startServer(connections, port, bindingBoolArgument(natTraversal));
}

// The short form passes false for NAT traversal outright. It does not read the setting behind
// UseNat, so turning that on has no influence on the argument passed here.
int32_t networkBindingsStartServer(int32_t connections, int32_t port) {
    return networkBindingsManager().startServer(connections, port, false);
}

int32_t networkBindingsGetLogDetail() {
    return networkBindingsManager().logDetail;
}

// Written directly to the field with no range test, so any integer a script passes becomes the
// level and is read back unchanged.
void networkBindingsSetLogDetail(int32_t value) {
    networkBindingsManager().logDetail = value;
}

// Turns the manager's bool into an error code for the script: success is 0 and failure is -1, so
// the result must not be read as a truth value.
int32_t networkBindingsEnableSecureJoin() {
    return networkBindingsManager().enableSecureJoin() ? 0 : -1;
}

// The script controls only the blocking time, passed on in milliseconds; the second argument is
// fixed at true and cannot be chosen from a script.
void networkBindingsDisconnect(int32_t blockMilliseconds) {
    networkBindingsManager().disconnect(blockMilliseconds, true);
}

void networkBindingsCloseConnection(int32_t player, uint32_t sendNotification) {
    networkBindingsManager().closePlayerLink(player, bindingBoolArgument(sendNotification));
}

int32_t networkBindingsOwnPlayerId() {
    return networkBindingsManager().ownPlayerId;
}

// The id goes out through a pointer, as a three-word struct result would depend on the calling
// convention. The manager hands out the id, so this call changes its state and is no plain getter.
void networkBindingsTakeReplicaId(ReplicaId* out) {
    *out = networkBindingsManager().takeReplicaId();
}

// The id comes by value here, while the other functions that take one receive a pointer. The
// managed declaration has to do the same: changing only one side would make an address be read as
// the id's words, or the reverse.
void networkBindingsDestroyReplica(ReplicaId id) {
    networkBindingsManager().destroyReplica(id);
}

void networkBindingsDestroyPlayerObjects(int32_t player) {
    networkBindingsManager().destroyReplicasOfPlayer(player);
}

// The mask keeps its bits when made unsigned, so -1 becomes 0xFFFFFFFF and covers all 32 groups.
// The result is always 0 and tells the script nothing about how many calls were removed.
int32_t networkBindingsRemoveBufferedCalls(int32_t player, const ReplicaId* id, int32_t groupMask) {
    networkBindingsManager().removeBufferedCalls(player, *id, uint32_t(groupMask));
    return 0;
}

// Client and server are asked as two separate questions, each answered by the manager, while
// get_Role below returns the stored role as a number.
uint8_t networkBindingsIsClient() {
    return bindingBoolResult(networkBindingsManager().hasClientRole());
}

uint8_t networkBindingsIsServer() {
    return bindingBoolResult(networkBindingsManager().hasServerRole());
}

int32_t networkBindingsRole() {
    return networkBindingsManager().role;
}

// Keeps the receiver through a garbage collector handle, because the collector does not look into
// native fields: a bare pointer there would neither keep the object alive nor stay valid if it
// moved. The manager holds one handle at a time, with 0 meaning that no receiver is set.
void networkBindingsSetEventReceiver(ManagedObject* receiver) {
    NetworkManager& manager = networkBindingsManager();
    if (manager.scriptEventReceiver != 0) {
        // The old handle is released before the field is overwritten. Its number would otherwise
        // be lost, and the handle would hold on to the former receiver for good.
        freeGcHandle(manager.scriptEventReceiver);
    }
    // Passing null is the way to unset the receiver: the old handle is gone by now and the field
    // becomes 0, so the next call has nothing to free.
    manager.scriptEventReceiver = receiver != nullptr ? getManagedRuntimeApi().newGcHandle(receiver, 0) : 0;
}

int32_t networkBindingsMeanRoundTrip(int32_t player) {
    return networkBindingsManager().getMeanRoundTrip(player);
}

float networkBindingsGetSendRate() {
    return networkBindingsManager().statePassRate;
}

void networkBindingsSetSendRate(float rate) {
    // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, and so is NaN
    // <= 0, which a plain test would let through. Rates of 0, -5 and NaN are reported and leave
    // the former rate in place, while 0.5 is accepted.
    if (!(rate > 0.0f)) {
        VIREO_REPORT_ERROR("The network send rate must be above 0 passes a second");
        return;
    }
    networkBindingsManager().statePassRate = rate;
}

// The script name speaks of a running message queue; behind it is the manager's dispatchReceived
// flag, which the setter below writes directly.
uint8_t networkBindingsGetDispatchReceived() {
    return bindingBoolResult(networkBindingsManager().dispatchReceived);
}

void networkBindingsSetDispatchReceived(uint32_t value) {
    networkBindingsManager().dispatchReceived = bindingBoolArgument(value);
}

// Player and group go to the manager as given. The folding of the group number done in
// networkBindingsSetGroupSending is not applied here or in the sending counterpart for a single
// player.
void networkBindingsSetPlayerReceiving(int32_t player, int32_t group, uint32_t enabled) {
    networkBindingsManager().setPlayerGroupReceiving(player, group, bindingBoolArgument(enabled));
}

// The group is made unsigned before the remainder is taken, so the result always lies in 0 to 31:
// 33 becomes 1, and -1 becomes 4294967295 and then 31. With signed arithmetic -1 would stay -1 and
// name no bit.
void networkBindingsSetGroupSending(int32_t group, uint32_t enabled) {
    // Any group number names a bit: it is taken modulo 32.
    networkBindingsManager().setGroupSending(int32_t(uint32_t(group) % uint32_t(kGroupCount)),
                                             bindingBoolArgument(enabled));
}

// Narrows sending to one player, where networkBindingsSetGroupSending names no player at all. The
// two reach different manager methods, so the script-side overloads need separate rows.
void networkBindingsSetPlayerSending(int32_t player, int32_t group, uint32_t enabled) {
    networkBindingsManager().setPlayerGroupSending(player, group, bindingBoolArgument(enabled));
}

// The clock is returned as a double on purpose of precision: a float near 100000 can only step by
// about 0.008, so small time differences would vanish in a long session. The managed declaration
// must be a double as well.
double networkBindingsTime() {
    return networkBindingsManager().getNetworkClock();
}

int32_t networkBindingsGetReplicaIdReserve() {
    return networkBindingsManager().getReplicaIdReserve();
}

// The reserve is passed on without a test here. Getter and setter both go through manager methods,
// so any adjustment made there is what a later read shows.
void networkBindingsSetReplicaIdReserve(int32_t reserve) {
    networkBindingsManager().setReplicaIdReserve(reserve);
}

uint8_t networkBindingsGetNatTraversal() {
    return bindingBoolResult(networkBindingsManager().getNatTraversal());
}

// Goes through the manager's setter, unlike the relay flag below, which is written straight into
// its field.
void networkBindingsSetNatTraversal(uint32_t on) {
    networkBindingsManager().setNatTraversal(bindingBoolArgument(on));
}

ManagedString* networkBindingsFacilitatorText() {
    // Sized for the longest text form, the one with a port, so the same constant also suffices for
    // the tester address, which is written with the flag for that form off.
    char text[kNetAddressTextWithPortBytes];
    networkBindingsManager().getFacilitatorAddress(true).toString(true, text, sizeof(text));
    return newManagedString(text);
}

// Reads the port through getFacilitatorAddress, the same call the text form uses, so both rows
// describe the same address.
int32_t networkBindingsFacilitatorPort() {
    return networkBindingsManager().getFacilitatorAddress(true).port;
}

// Only the port of the stored address changes; the address part stays as it was. The field has 16
// bits, so the port is meant to lie in 0 to 65535.
void networkBindingsSetFacilitatorPort(int32_t port) {
    networkBindingsManager().facilitatorAddress.port = uint16_t(port);
}

int32_t networkBindingsGetConnectionLimit() {
    return networkBindingsManager().serverConnectionLimit;
}

// Reads the field back after the setter has run instead of echoing the argument, so the script
// learns the limit the manager actually holds, even if it differs from the number asked for.
int32_t networkBindingsSetConnectionLimit(int32_t count) {
    NetworkManager& manager = networkBindingsManager();
    manager.setConnectionLimit(count);
    return manager.serverConnectionLimit;
}

int32_t networkBindingsGetRelayPort() {
    return networkBindingsManager().relayAddress.port;
}

// As with the facilitator, the port is replaced in place and the rest of the relay address is
// kept; the managed int is narrowed to the 16 bits a port has.
void networkBindingsSetRelayPort(int32_t port) {
    networkBindingsManager().relayAddress.port = uint16_t(port);
}

uint8_t networkBindingsGetUseRelay() {
    return bindingBoolResult(networkBindingsManager().useRelay);
}

void networkBindingsSetUseRelay(uint32_t on) {
    networkBindingsManager().useRelay = bindingBoolArgument(on);
}

// Both reachability rows run the same manager test and differ only in the fixed first argument:
// false here, true in the NAT variant below. The force flag comes from the script, and the integer
// result is handed back as it is.
int32_t networkBindingsTestReachability(uint32_t force) {
    return networkBindingsManager().runReachabilityTest(false, bindingBoolArgument(force));
}

int32_t networkBindingsTestNatReachability(uint32_t force) {
    return networkBindingsManager().runReachabilityTest(true, bindingBoolArgument(force));
}

// Writes the address without its port, as scripts read the port through a row of its own.
ManagedString* networkBindingsTesterAddress() {
    char text[kNetAddressTextWithPortBytes];
    networkBindingsManager().testerAddress.toString(false, text, sizeof(text));
    return newManagedString(text);
}

int32_t networkBindingsTesterPort() {
    return networkBindingsManager().testerAddress.port;
}

// Changes only the port, but by way of setTesterAddress, which takes address and port together.
// The current address is therefore turned into text first and handed back with the new port, so
// that the manager sees the change instead of having its field edited behind it.
int32_t networkBindingsSetTesterPort(int32_t port) {
    NetworkManager& manager = networkBindingsManager();
    char text[kNetAddressTextWithPortBytes];
    manager.testerAddress.toString(false, text, sizeof(text));
    // An address of 0 means none is set, so null is passed in place of its text form; otherwise
    // the text of an empty address would come back as if a script had chosen it.
    manager.setTesterAddress(manager.testerAddress.address != 0 ? text : nullptr, port);
    // The result is a constant, as setTesterAddress gives nothing back that is used here.
    return 0;
}

// Asks a free function and not the manager, so this row also answers when no network manager
// exists.
uint8_t networkBindingsHasPublicAddress() {
    return bindingBoolResult(hasPublicAddress());
}

// The server listing has a manager of its own, apart from the network manager. The rows that use
// it raise when this one is missing, whether or not the network manager exists, and the message
// says which of the two was absent.
NetworkSessionManager& networkBindingsSessions() {
    NetworkSessionManager* sessions = getNetworkSessionManager();
    if (sessions == nullptr) {
        raiseNullReferenceErrorWithMessage("The network session manager does not exist");
    }
    return *sessions;
}

int32_t networkBindingsGetListingPort() {
    return networkBindingsSessions().getMasterPort();
}

// The managed int is narrowed to the 16-bit port the session manager takes; what scripts call the
// listing's port is its master port.
void networkBindingsSetListingPort(int32_t port) {
    networkBindingsSessions().setMasterPort(uint16_t(port));
}

void networkBindingsWithdrawServer() {
    networkBindingsSessions().withdrawServer();
}

void networkBindingsClearServerList() {
    networkBindingsSessions().clearServerList();
}

int32_t networkBindingsGetListingRefresh() {
    return networkBindingsSessions().getRefreshPeriod();
}

// The period is passed on in whole seconds with no test at this level, so the value read back
// through the getter is whatever the session manager keeps.
void networkBindingsSetListingRefresh(int32_t seconds) {
    networkBindingsSessions().setRefreshPeriod(seconds);
}

uint8_t networkBindingsGetExcludeHostPlayer() {
    return bindingBoolResult(networkBindingsSessions().getExcludeHostPlayer());
}

void networkBindingsSetExcludeHostPlayer(uint32_t exclude) {
    networkBindingsSessions().setExcludeHostPlayer(bindingBoolArgument(exclude));
}

// The listing keeps no event receiver of its own: its events reach every active entity.
ManagedObject* networkBindingsListingEventReceiver() {
    // The row exists so that the script property has a native function to call; it reads as null
    // at all times and needs neither manager.
    return nullptr;
}

// Ties the managed names to the functions above. The two sides use different words: ViewId in a
// script name is the engine's ReplicaId, and GetAveragePing is the mean round trip. The cast drops
// the function types, so a wrong parameter list shows up only when a script makes the call. The
// ServerListing rows share this table with the Network rows.
const BindingEntry kNetworkManagerBindingRows[] = {
    {"VireoEngine.Network::GetPlayerPort", reinterpret_cast<const void*>(&networkBindingsPlayerPort)},
    {"VireoEngine.Network::get_OwnPort", reinterpret_cast<const void*>(&networkBindingsOwnPort)},
    {"VireoEngine.Network::get_ExternalPort", reinterpret_cast<const void*>(&networkBindingsExternalPort)},
    {"VireoEngine.Network::ClearViewId", reinterpret_cast<const void*>(&networkBindingsClearReplicaId)},
    {"VireoEngine.Network::IsViewIdMine", reinterpret_cast<const void*>(&networkBindingsIsReplicaIdMine)},
    {"VireoEngine.Network::GetViewIdOwner", reinterpret_cast<const void*>(&networkBindingsReplicaIdOwner)},
    {"VireoEngine.Network::ViewIdsEqual", reinterpret_cast<const void*>(&networkBindingsReplicaIdsEqual)},
    {"VireoEngine.Network::FindReplica", reinterpret_cast<const void*>(&networkBindingsFindReplica)},
    {"VireoEngine.Network::StartServerWithNat",
     reinterpret_cast<const void*>(&networkBindingsStartServerWithNat)},
    {"VireoEngine.Network::StartServer", reinterpret_cast<const void*>(&networkBindingsStartServer)},
    {"VireoEngine.Network::get_LogDetail", reinterpret_cast<const void*>(&networkBindingsGetLogDetail)},
    {"VireoEngine.Network::set_LogDetail", reinterpret_cast<const void*>(&networkBindingsSetLogDetail)},
    {"VireoEngine.Network::EnableSecureJoin",
     reinterpret_cast<const void*>(&networkBindingsEnableSecureJoin)},
    {"VireoEngine.Network::Disconnect", reinterpret_cast<const void*>(&networkBindingsDisconnect)},
    {"VireoEngine.Network::CloseConnection", reinterpret_cast<const void*>(&networkBindingsCloseConnection)},
    {"VireoEngine.Network::get_OwnPlayerId", reinterpret_cast<const void*>(&networkBindingsOwnPlayerId)},
    {"VireoEngine.Network::AllocateViewId", reinterpret_cast<const void*>(&networkBindingsTakeReplicaId)},
    {"VireoEngine.Network::DestroyViewObject", reinterpret_cast<const void*>(&networkBindingsDestroyReplica)},
    {"VireoEngine.Network::DestroyPlayerObjects",
     reinterpret_cast<const void*>(&networkBindingsDestroyPlayerObjects)},
    {"VireoEngine.Network::RemoveBufferedCalls",
     reinterpret_cast<const void*>(&networkBindingsRemoveBufferedCalls)},
    {"VireoEngine.Network::get_IsClient", reinterpret_cast<const void*>(&networkBindingsIsClient)},
    {"VireoEngine.Network::get_IsServer", reinterpret_cast<const void*>(&networkBindingsIsServer)},
    {"VireoEngine.Network::get_Role", reinterpret_cast<const void*>(&networkBindingsRole)},
    {"VireoEngine.Network::SetEventReceiver",
     reinterpret_cast<const void*>(&networkBindingsSetEventReceiver)},
    {"VireoEngine.Network::GetAveragePing", reinterpret_cast<const void*>(&networkBindingsMeanRoundTrip)},
    {"VireoEngine.Network::get_SendRate", reinterpret_cast<const void*>(&networkBindingsGetSendRate)},
    {"VireoEngine.Network::set_SendRate", reinterpret_cast<const void*>(&networkBindingsSetSendRate)},
    {"VireoEngine.Network::get_IsMessageQueueRunning",
     reinterpret_cast<const void*>(&networkBindingsGetDispatchReceived)},
    {"VireoEngine.Network::set_IsMessageQueueRunning",
     reinterpret_cast<const void*>(&networkBindingsSetDispatchReceived)},
    {"VireoEngine.Network::SetReceivingEnabled",
     reinterpret_cast<const void*>(&networkBindingsSetPlayerReceiving)},
    {"VireoEngine.Network::SetSendingEnabled",
     reinterpret_cast<const void*>(&networkBindingsSetGroupSending)},
    {"VireoEngine.Network::SetPlayerSendingEnabled",
     reinterpret_cast<const void*>(&networkBindingsSetPlayerSending)},
    {"VireoEngine.Network::get_Time", reinterpret_cast<const void*>(&networkBindingsTime)},
    {"VireoEngine.Network::get_ViewIdReserve",
     reinterpret_cast<const void*>(&networkBindingsGetReplicaIdReserve)},
    {"VireoEngine.Network::set_ViewIdReserve",
     reinterpret_cast<const void*>(&networkBindingsSetReplicaIdReserve)},
    {"VireoEngine.Network::get_UseNat", reinterpret_cast<const void*>(&networkBindingsGetNatTraversal)},
    {"VireoEngine.Network::set_UseNat", reinterpret_cast<const void*>(&networkBindingsSetNatTraversal)},
    {"VireoEngine.Network::get_FacilitatorAddress",
     reinterpret_cast<const void*>(&networkBindingsFacilitatorText)},
    {"VireoEngine.Network::get_FacilitatorPort",
     reinterpret_cast<const void*>(&networkBindingsFacilitatorPort)},
    {"VireoEngine.Network::set_FacilitatorPort",
     reinterpret_cast<const void*>(&networkBindingsSetFacilitatorPort)},
    {"VireoEngine.Network::get_MaxConnections",
     reinterpret_cast<const void*>(&networkBindingsGetConnectionLimit)},
    {"VireoEngine.Network::SetMaxConnections",
     reinterpret_cast<const void*>(&networkBindingsSetConnectionLimit)},
    {"VireoEngine.Network::get_RelayPort", reinterpret_cast<const void*>(&networkBindingsGetRelayPort)},
    {"VireoEngine.Network::set_RelayPort", reinterpret_cast<const void*>(&networkBindingsSetRelayPort)},
    {"VireoEngine.Network::get_UseRelay", reinterpret_cast<const void*>(&networkBindingsGetUseRelay)},
    {"VireoEngine.Network::set_UseRelay", reinterpret_cast<const void*>(&networkBindingsSetUseRelay)},
    {"VireoEngine.Network::TestConnection", reinterpret_cast<const void*>(&networkBindingsTestReachability)},
    {"VireoEngine.Network::TestConnectionNat",
     reinterpret_cast<const void*>(&networkBindingsTestNatReachability)},
    {"VireoEngine.Network::get_TesterAddress", reinterpret_cast<const void*>(&networkBindingsTesterAddress)},
    {"VireoEngine.Network::get_TesterPort", reinterpret_cast<const void*>(&networkBindingsTesterPort)},
    {"VireoEngine.Network::SetTesterPort", reinterpret_cast<const void*>(&networkBindingsSetTesterPort)},
    {"VireoEngine.Network::get_HasPublicAddress",
     reinterpret_cast<const void*>(&networkBindingsHasPublicAddress)},
    {"VireoEngine.ServerListing::get_Port", reinterpret_cast<const void*>(&networkBindingsGetListingPort)},
    {"VireoEngine.ServerListing::set_Port", reinterpret_cast<const void*>(&networkBindingsSetListingPort)},
    {"VireoEngine.ServerListing::WithdrawServer",
     reinterpret_cast<const void*>(&networkBindingsWithdrawServer)},
    {"VireoEngine.ServerListing::ClearServerList",
     reinterpret_cast<const void*>(&networkBindingsClearServerList)},
    {"VireoEngine.ServerListing::get_RefreshSeconds",
     reinterpret_cast<const void*>(&networkBindingsGetListingRefresh)},
    {"VireoEngine.ServerListing::set_RefreshSeconds",
     reinterpret_cast<const void*>(&networkBindingsSetListingRefresh)},
    {"VireoEngine.ServerListing::get_ExcludeHostPlayer",
     reinterpret_cast<const void*>(&networkBindingsGetExcludeHostPlayer)},
    {"VireoEngine.ServerListing::set_ExcludeHostPlayer",
     reinterpret_cast<const void*>(&networkBindingsSetExcludeHostPlayer)},
    {"VireoEngine.ServerListing::get_EventReceiver",
     reinterpret_cast<const void*>(&networkBindingsListingEventReceiver)},
};

} // namespace

// One call registers both the Network and the ServerListing names, since they lie in a single
// table. No manager is fetched here, so registration does not depend on one existing yet.
void registerNetworkManagerBindings() {
    registerBindingRows<kNetworkManagerBindingRows>();
}

} // namespace vireo
