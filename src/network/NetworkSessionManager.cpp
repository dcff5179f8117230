// The master-server client: publishing and refreshing the game server's row, asking for server lists, and
// the master server's messages.
#include "network/NetworkSessionManager.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "network/AddressServices.h"
#include "network/peer/BitStream.h"
#include "network/peer/PeerMessages.h"
#include "network/peer/UdpPeer.h"
#include "world/entities/ManagerTable.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vireo {

namespace {

// Both connect calls below use these two values, so an unanswered join is tried 12 times, 500 ms
// apart, which comes to about 6 seconds before the attempts run out.
constexpr uint32_t kListingConnectAttempts = 12;
constexpr uint32_t kListingConnectIntervalMs = 500;
constexpr uint32_t kListingShutdownMs = 200;
constexpr uint32_t kListingIdleShutdownMs = 50;
constexpr uint32_t kListingResetShutdownMs = 100;
constexpr uint8_t kListingShutdownPriority = 3;
// Whole seconds, compared against time stamps from listingNow(), whereas the shutdown times above
// are in milliseconds.
constexpr int64_t kListingPublishSpacingSeconds = 2;
constexpr int64_t kListingIdleSeconds = 20;
constexpr uint8_t kListingUpdateMode = 1;
constexpr char kListingResolveError[] = "The master server's host name could not be resolved";

// The published columns: their names (with the lengths the service's table layout expects) and types.
struct ListingColumn {
    const char* name;
    uint32_t type;
};
// The order here is a contract. ListingCell indexes this table, the row built from it and the
// number list in rebuildListingRow(), and readListedServer() uses the same order for received
// rows, offset by kListingFirstPublishedColumn. A column added or moved has to change in all of
// these places together.
constexpr ListingColumn kListingColumns[kListingRowCells] = {
    {"NAT", kColumnNumeric},
    {"game_name", kColumnString},
    {"connected_players", kColumnNumeric},
    {"player_limit", kColumnNumeric},
    {"password_protected", kColumnNumeric},
    {"ip_address", kColumnBinary},
    {"port", kColumnNumeric},
    {"comment", kColumnString},
};
enum ListingCell {
    kCellNat,
    kCellTitle,
    kCellPlayers,
    kCellLimit,
    kCellPassword,
    kCellAddresses,
    kCellPort,
    kCellDescription,
};

// Wall-clock time in whole seconds. The publish spacing, the refresh period and the idle limit are
// all measured with it, so a change to the system clock shifts them.
int64_t listingNow() {
    return int64_t(std::time(nullptr));
}

// For string and binary cells numericValue holds the stored byte count, so at least 1 is needed
// before bytes[0] may be read. A cell whose first byte is the terminator counts as having no text.
bool listingCellHasText(const TableCell& cell) {
    return cell.isEmpty == 0 && cell.bytes != nullptr && cell.numericValue >= 1 && cell.bytes[0] != '\0';
}

// Converting a double that does not fit into int32_t is undefined in C++, and received cells can
// hold any number. NaN, infinities and magnitudes of 2147483647 or more therefore become 0, while
// other values lose their fraction: 7.9 gives 7.
int32_t listingCellInteger(const TableCell& cell) {
    const double value = cell.numericValue;
    return std::isfinite(value) && std::fabs(value) < 2147483647.0 ? int32_t(value) : 0;
}

// The text of a string cell, at most its stored length and up to its terminator.
String listingCellText(const TableCell& cell) {
    if (!listingCellHasText(cell)) {
        return String();
    }
    // The text check has already ruled out NaN, negative and zero counts. With a stored count of 5
    // and the bytes "ab", terminator, "cd", the result is "ab"; without a terminator it is all 5
    // bytes.
    const size_t stored = size_t(cell.numericValue);
    return String(reinterpret_cast<const char*>(cell.bytes),
                  strnlen(reinterpret_cast<const char*>(cell.bytes), stored));
}

// The strcmp runs to a terminator rather than to the stored count, so this is for the cells of our
// own row, which setString() fills. Text from received rows goes through listingCellText(), which
// is bounded by the count.
bool listingTextDiffers(const TableCell& cell, const String& text) {
    if (cell.isEmpty != 0 || cell.bytes == nullptr || cell.numericValue <= 0) {
        return true; // an empty string cell always counts as changed
    }
    return std::strcmp(reinterpret_cast<const char*>(cell.bytes), text.c_str()) != 0;
}

} // namespace

// ---- construction ----

NetworkSessionManager::NetworkSessionManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), ownPeer(createUdpPeer()),
      publishClient(VIREO_NEW(TableServiceClient, kMemLabelDefault)),
      masterAddress(uint32_t(0), kDefaultMasterServerPort), lastFetchTime(listingNow()) {
    // Names and types are set once here and stay for the manager's lifetime; rebuildListingRow()
    // replaces just the cell values.
    for (int32_t i = 0; i < kListingRowCells; ++i) {
        row[i].columnType = kListingColumns[i].type;
        std::snprintf(row[i].columnName, sizeof(row[i].columnName), "%s", kListingColumns[i].name);
    }
}

// Teardown order matters. The publishing client is taken off the game server's peer before it is
// deleted, since that peer would otherwise keep a pointer to freed memory. The own peer is stopped
// before its plug-in is removed, because its update thread reads the plug-in list while running,
// and it is destroyed while fetchClient, a member, still exists.
NetworkSessionManager::~NetworkSessionManager() {
    if (attachedMainPeer != nullptr) {
        attachedMainPeer->removePlugin(publishClient);
    }
    VIREO_DELETE(publishClient, kMemLabelDefault);
    ownPeer->shutdown(0, 0, kListingShutdownPriority);
    ownPeer->removePlugin(&fetchClient);
    destroyUdpPeer(ownPeer);
    for (TableCellUpdate& cell : row) {
        cell.cell.clear();
    }
}

template <typename Kind> void NetworkSessionManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NetworkSessionManager, NetworkSessionManager::kClassName);

Object* createNetworkSessionManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NetworkSessionManager, label, label, mode);
}

void registerNetworkSessionManagerClass() {
    // The parent class has to be on record first, as the new record refers to it by id. The lookup
    // keeps it from being registered a second time.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(NetworkSessionManager::kClassId, GlobalManager::kClassId,
                   NetworkSessionManager::kClassName, static_cast<int32_t>(sizeof(NetworkSessionManager)),
                   createNetworkSessionManagerObject, false);
}

// The class id is checked before the cast, so callers get null both when the slot is empty and
// when it holds an object of some other class.
NetworkSessionManager* getNetworkSessionManager() {
    Object* manager = getManagerFromTable(kManagerSlotNetworkSessions);
    return manager != nullptr && manager->getClassId() == NetworkSessionManager::kClassId
               ? static_cast<NetworkSessionManager*>(manager)
               : nullptr;
}

// Without a listing host there is nobody to tell, and the event is dropped rather than kept for
// later.
void NetworkSessionManager::broadcast(ListingEvent event, int32_t code) {
    if (listingHost != nullptr) {
        listingHost->broadcastListingEvent(event, code);
    }
}

// A message is written only if the host's log detail is at least its level, so level 2 lines need
// a detail of 2 or more. Without a host nothing is logged. Text beyond 511 characters is cut off
// by vsnprintf, which still terminates it.
void NetworkSessionManager::log(int32_t level, const char* format, ...) {
    if (listingHost == nullptr || listingHost->getLogDetail() < level) {
        return;
    }
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    VIREO_REPORT(text, kDiagnosticLog, 0);
}

// ---- connections ----

bool NetworkSessionManager::resolveMaster() {
    return resolveServiceAddress(masterAddress, kDefaultMasterServerHost, kListingResolveError);
}

bool NetworkSessionManager::peerConnectedToMaster(UdpPeer* peer) const {
    return peer != nullptr && peer->hasConnection(AddressOrId::fromAddress(masterAddress), false, false);
}

// Starts the private peer if needed and begins a join to the master server. The result tells
// fetchServerList() whether an answer can be expected: true for a join just begun or one still
// under way, false if there is nothing to wait for. True does not mean connected; that is known
// only when kMsgJoinAccepted arrives.
bool NetworkSessionManager::connectOwnPeer() {
    resolveMaster();
    // Attached before the start: the update thread reads the plug-in list while the peer runs.
    ownPeer->addPlugin(&fetchClient);
    const SocketSpec socket(0, "");
    if (!ownPeer->isRunning() && !ownPeer->startup(1, 30, &socket, 1, kNormalThreadPriority)) {
        VIREO_REPORT_ERROR("The peer for server lists did not start");
        broadcast(kNetEventListingConnectFailed, kListingOwnPeerDidNotStart);
    }
    char host[kNetAddressTextWithPortBytes];
    masterAddress.toString(false, host, sizeof(host));
    if (ownPeer->connect(host, masterAddress.port, nullptr, 0, 0, kListingConnectAttempts,
                         kListingConnectIntervalMs)) {
        return true;
    }
    // A refused connect call has two causes that need different answers. If the slots are all
    // taken, the slot may be held by an earlier join to the same master, which still counts as a
    // wait. With a free slot the call itself failed, and the listeners are told.
    if (ownPeer->countActiveSlots() >= ownPeer->getSlotCount()) {
        VIREO_REPORT_ERROR("The peer for server lists has no free connection for the master server");
        // A join to the master that is still under way will be answered all the same.
        return ownPeer->isJoinPending(masterAddress);
    }
    VIREO_REPORT_DETAIL("The peer for server lists could not connect to the master server", host,
                        kDiagnosticError, 0);
    broadcast(kNetEventListingConnectFailed, kListingOwnPeerConnectRefused);
    return false;
}

// Joins the master over the game server's own peer, not over the private one used for lists. While
// publishPending is set, publishServer() and the periodic refresh hold back, and kMsgJoinAccepted
// resumes the publishing.
void NetworkSessionManager::connectMainPeer() {
    UdpPeer* peer = listingHost != nullptr ? listingHost->getListingPeer() : nullptr;
    char host[kNetAddressTextWithPortBytes];
    masterAddress.toString(false, host, sizeof(host));
    if (peer == nullptr || !peer->connect(host, masterAddress.port, nullptr, 0, 0, kListingConnectAttempts,
                                          kListingConnectIntervalMs)) {
        VIREO_REPORT_DETAIL("The game server could not connect to the master server", host, kDiagnosticError,
                            0);
        broadcast(kNetEventListingConnectFailed, kListingMainPeerConnectRefused);
    }
    log(1, "Connecting to the master server at %s:%u", host, masterAddress.port);
    publishPending = true;
}

// False means the caller must stop without sending: a connection attempt has been made, and the
// row goes out later through the kMsgJoinAccepted case, which publishes the stored category, title
// and description.
bool NetworkSessionManager::ensureMainPeerConnected() {
    resolveMaster();
    UdpPeer* peer = listingHost != nullptr ? listingHost->getListingPeer() : nullptr;
    if (peer != nullptr && peer->isRunning() && peerConnectedToMaster(peer)) {
        return true;
    }
    connectMainPeer();
    return false;
}

// ---- scripts' operations ----

void NetworkSessionManager::fetchServerList(const char* categoryText) {
    // Stamped before the early return, so even a repeated request during a pending one postpones
    // the idle shutdown in update().
    lastFetchTime = listingNow();
    // While a request waits for its connection, further calls are ignored and the first category
    // stays in force.
    if (fetchPending) {
        return;
    }
    if (categoryText == nullptr || categoryText[0] == '\0') {
        VIREO_REPORT_ERROR("A server list needs a category");
        return;
    }
    // Stored because the request may have to wait for the connection, and because
    // readListedServer() writes it into each server it reads. The member is shared with
    // publishServer(), so the latest assignment wins.
    category.assign(categoryText);
    resolveMaster();
    if (!ownPeer->isRunning() || !peerConnectedToMaster(ownPeer)) {
        // Only a connection under way can be waited for: a refused one leaves no request pending.
        fetchPending = connectOwnPeer();
        return;
    }
    // The rows come back later as kMsgListingQueryResult, which readServerList() handles.
    fetchClient.requestRows(requestTag, category.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                            masterAddress, false);
}

void NetworkSessionManager::publishServer(const char* categoryText, const char* titleText,
                                          const char* descriptionText) {
    // Drops calls that come too soon instead of queueing them. With a last publish at second 100,
    // a call at 101 returns here (99 < 100), while one at 102 goes on.
    if (publishPending || listingNow() - kListingPublishSpacingSeconds < lastPublishTime) {
        return;
    }
    if (categoryText == nullptr || categoryText[0] == '\0') {
        VIREO_REPORT_ERROR("A game server is published under a category");
        broadcast(kNetEventListingResult, kListingRefusedNoCategory);
        return;
    }
    if (titleText == nullptr || titleText[0] == '\0') {
        VIREO_REPORT_ERROR("A published game server needs a title");
        broadcast(kNetEventListingResult, kListingRefusedNoTitle);
        return;
    }
    if (listingHost == nullptr || listingHost->getOwnPort() == 0) {
        VIREO_REPORT_ERROR("Only a running game server can be published");
        broadcast(kNetEventListingResult, kListingRefusedNoServer);
        return;
    }
    // All checks come before these assignments, so a refused call leaves the texts of an earlier
    // publish untouched. They are stored before connecting because the kMsgJoinAccepted case
    // publishes from them.
    category.assign(categoryText);
    title.assign(titleText);
    description.assign(descriptionText != nullptr ? descriptionText : "");
    UdpPeer* peer = listingHost->getListingPeer();
    // The publishing client is attached to one peer at a time. If the host now has a different
    // peer, it moves over, and attachedMainPeer records where it must be removed later.
    if (attachedMainPeer != peer) {
        if (attachedMainPeer != nullptr) {
            attachedMainPeer->removePlugin(publishClient);
        }
        peer->addPlugin(publishClient);
        attachedMainPeer = peer;
    }
    if (!ensureMainPeerConnected()) {
        return; // published again with the stored texts once the master server accepts the connection
    }
    // The result is ignored on purpose here: an explicit publish sends the row even if no cell
    // changed, unlike refreshListing().
    rebuildListingRow();
    sendRow(false);
    log(2, "Published %s%s with %d of %d players%s: %s", listingHost->isNatTraversalOn() ? "" : "(no NAT) ",
        title.c_str(), listingCellInteger(row[kCellPlayers].cell), listingCellInteger(row[kCellLimit].cell),
        listingHost->hasIncomingPassword() ? ", with a password" : "", description.c_str());
}

// Stamping the time here restarts both the publish spacing and the refresh period. published
// becomes true on sending, before any answer; the row's id is known only once
// kMsgListingRowConfirmed arrives. Without withRowId, 0 is passed in the id's place.
void NetworkSessionManager::sendRow(bool withRowId) {
    lastPublishTime = listingNow();
    publishClient->writeRow(requestTag, category.c_str(), nullptr, kListingUpdateMode, withRowId,
                            withRowId ? uint32_t(rowId) : 0, row, kListingRowCells, masterAddress, false);
    published = true;
}

// Compares the stored cells with the current state and rewrites them all if one differs, returning
// whether it did. Needs a listing host, which both callers check beforehand.
bool NetworkSessionManager::rebuildListingRow() {
    char addresses[kLocalAddressBufferBytes];
    const int32_t count = listLocalIPv4Addresses(addresses);
    // Each address takes a fixed-size slot of 16 bytes, so two local addresses make a 32-byte
    // cell.
    const uint32_t addressBytes = uint32_t(count) * uint32_t(kLocalAddressTextBytes);
    if (count == 0) {
        VIREO_REPORT_ERROR("The published game server has no local address to list");
    }
    // A host that plays counts as one player on top of the connected ones, and the limit grows
    // with it. With 3 connected and a connection limit of 8, the row shows 4 of 9, or 3 of 8 when
    // excludeHostPlayer is set.
    const int32_t hostPlayer = excludeHostPlayer ? 0 : 1;
    // Indexed by ListingCell. The zeros stand in the places of the title, addresses and
    // description, which the loops below treat separately, so they are never compared or stored.
    const int32_t numbers[kListingRowCells] = {
        listingHost->isNatTraversalOn() ? 1 : 0,    0,
        listingHost->getPlayerCount() + hostPlayer, listingHost->getServerConnectionLimit() + hostPlayer,
        listingHost->hasIncomingPassword() ? 1 : 0, 0,
        int32_t(listingHost->getOwnPort()),         0,
    };
    bool changed = false;
    // Stops at the first difference, since a single changed cell is enough to rewrite the row.
    for (int32_t i = 0; i < kListingRowCells && !changed; ++i) {
        const TableCell& cell = row[i].cell;
        switch (i) {
        case kCellTitle:
            changed = listingTextDiffers(cell, title);
            break;
        case kCellDescription:
            changed = listingTextDiffers(cell, description);
            break;
        case kCellAddresses:
            // The sizes are compared first, so memcmp runs only over equal lengths. An address
            // cell of size 0, as before the first publish, counts as changed.
            changed = cell.numericValue == 0 || uint32_t(cell.numericValue) != addressBytes ||
                      (addressBytes > 0 && std::memcmp(cell.bytes, addresses, addressBytes) != 0);
            break;
        default:
            changed = cell.isEmpty != 0 || listingCellInteger(cell) != numbers[i];
            break;
        }
    }
    if (!changed) {
        return false;
    }
    for (int32_t i = 0; i < kListingRowCells; ++i) {
        TableCell& cell = row[i].cell;
        cell.clear();
        switch (i) {
        case kCellTitle:
            cell.setString(title.c_str());
            break;
        case kCellDescription:
            cell.setString(description.c_str());
            break;
        case kCellAddresses:
            cell.setBinary(reinterpret_cast<const uint8_t*>(addresses), addressBytes);
            break;
        default:
            cell.setNumber(numbers[i]);
            break;
        }
    }
    return true;
}

// Sends the row only if something in it changed. An unchanged row leaves lastPublishTime as it
// was, so update() compares again on its next call rather than after another full period.
void NetworkSessionManager::refreshListing() {
    if (listingHost == nullptr || !ensureMainPeerConnected()) {
        return;
    }
    if (!rebuildListingRow()) {
        return;
    }
    // -1 means no row has been confirmed yet, so the row is sent as new. With a confirmed id the
    // write names the existing row, so that the master can update it.
    if (rowId == -1) {
        log(1, "Publishing the game server's row again");
        sendRow(false);
    } else {
        log(1, "Refreshing the game server's row %d", rowId);
        sendRow(true);
    }
}

void NetworkSessionManager::withdrawServer() {
    if (listingHost != nullptr) {
        UdpPeer* peer = listingHost->getListingPeer();
        // The deletion goes through publishClient, so it is sent only while that client is
        // attached to the host's current peer and the peer is connected to the master. It has to
        // come before the plug-in is removed below.
        if (peerConnectedToMaster(peer) && attachedMainPeer == peer) {
            publishClient->deleteRow(category.c_str(), nullptr, uint32_t(rowId), masterAddress, false);
        }
        if (listingHost->hasServerRole() && attachedMainPeer != nullptr) {
            attachedMainPeer->removePlugin(publishClient);
            // Cleared so that the next publishServer() sees a different peer and attaches the
            // client again.
            attachedMainPeer = nullptr;
        }
    }
    // Forgetting the id makes a later publish start a new row instead of writing to the withdrawn
    // one. Clearing published stops the periodic refresh.
    rowId = -1;
    category.clear();
    title.clear();
    description.clear();
    published = false;
}

void NetworkSessionManager::update() {
    if (ownPeer == nullptr) {
        return;
    }
    const int64_t now = listingNow();
    // A refreshPeriod of 0 or less turns the refresh off. The period must be exceeded, not just
    // reached: with a period of 60 and a publish at second 100, the refresh comes at 161 at the
    // earliest.
    if (refreshPeriod > 0 && published && now - lastPublishTime > refreshPeriod && title.size() > 1 &&
        !publishPending) {
        refreshListing();
    }
    if (!ownPeer->isRunning()) {
        return;
    }
    // The private peer is closed once it has been unused for more than 20 seconds: after a request
    // at second 100 this holds from 121 on. A published or pending row keeps it open. The next
    // fetchServerList() starts it again through connectOwnPeer().
    if (!published && !publishPending && now > lastFetchTime + kListingIdleSeconds) {
        ownPeer->shutdown(kListingIdleShutdownMs, 0, kListingShutdownPriority);
    }
    // Only the current master server speaks for the listing: after a move, what the old one still sends
    // (its goodbye, a late acceptance) would otherwise end or restart the requests made of the new one.
    while (InboundMessage* message = ownPeer->nextMessageWithCalls()) {
        if (message->sender.equals(masterAddress)) {
            handleMessage(*message);
        }
        // Every message taken from the peer goes back to it, including those ignored because of
        // their sender.
        ownPeer->releaseInboundMessage(message);
    }
}

// The plug-in comes off only after the peer has stopped, as its update thread reads the list.
// connectOwnPeer() attaches it again before the next start.
void NetworkSessionManager::shutdownOwnPeer() {
    ownPeer->shutdown(kListingShutdownMs, 0, kListingShutdownPriority);
    ownPeer->removePlugin(&fetchClient);
}

// Returns the listing state to its defaults. The pending flags must be cleared with the
// connection, since a leftover one would make publishServer() or fetchServerList() return at once.
void NetworkSessionManager::reset() {
    ownPeer->shutdown(kListingResetShutdownMs, 0, kListingShutdownPriority);
    serverList.clear();
    masterAddress = NetAddress(uint32_t(0), kDefaultMasterServerPort);
    category.clear();
    title.clear();
    description.clear();
    publishPending = false;
    fetchPending = false;
    published = false;
    excludeHostPlayer = false;
    rowId = -1;
    refreshPeriod = kDefaultListingRefreshSeconds;
}

void NetworkSessionManager::setMasterAddressText(const char* text) {
    masterAddress.fromString(text);
}

// Gives the address without its port, as the first argument of toString() asks.
String NetworkSessionManager::getMasterAddressText() const {
    char text[kNetAddressTextWithPortBytes];
    masterAddress.toString(false, text, sizeof(text));
    return String(text);
}

// ---- messages ----

void NetworkSessionManager::handleMessage(const InboundMessage& message) {
    // The first byte is the message type, so an empty message has nothing to dispatch on.
    // readServerList() also relies on this check, as it subtracts 1 from the length.
    if (message.length == 0 || message.data == nullptr) {
        return;
    }
    const char* sender = message.sender.toStringRotating(true);
    switch (message.data[0]) {
    case kMsgJoinAccepted:
        log(1, "The master server at %s accepted the connection", sender);
        if (publishPending) {
            // The flag is cleared before the call because publishServer() returns at once while it
            // is set. The same goes for fetchPending below.
            publishPending = false;
            // Copies are passed because publishServer() assigns its arguments to these very
            // members, and handing it their own buffers would have a string assigned from itself.
            const String categoryText = category, titleText = title, descriptionText = description;
            publishServer(categoryText.c_str(), titleText.c_str(), descriptionText.c_str());
        }
        if (fetchPending) {
            fetchPending = false;
            const String categoryText = category;
            fetchServerList(categoryText.c_str());
        }
        break;
    case kMsgJoinFailed:
        VIREO_REPORT_DETAIL("The master server refused the connection", sender, kDiagnosticError, 0);
        broadcast(kNetEventListingConnectFailed, kMsgJoinFailed);
        publishPending = false;
        // Ends the periodic refresh, so update() does not keep trying a master that turned the
        // connection down.
        published = false;
        // A refused connection ends a waiting server-list request too, so that a later one tries again.
        fetchPending = false;
        break;
    case kMsgDuplicateJoin:
        VIREO_REPORT_DETAIL("This process is already connected to the master server", sender,
                            kDiagnosticError, 0);
        broadcast(kNetEventListingConnectFailed, kMsgDuplicateJoin);
        fetchPending = false;
        break;
    case kMsgGoodbye:
        log(1, "The master server at %s closed the connection", sender);
        broadcast(kNetEventListingLinkClosed, kMsgGoodbye);
        fetchPending = false;
        break;
    case kMsgLinkTimedOut:
        if (listingHost != nullptr && listingHost->hasServerRole()) {
            log(1, "The connection to the master server was lost; publishing again");
            // Both flags are cleared before refreshListing(), not after: it finds the connection
            // gone, starts a new one and sets publishPending, which must survive until the join is
            // accepted.
            publishPending = false;
            published = false;
            refreshListing();
        } else {
            VIREO_REPORT_DETAIL("The connection to the master server was lost", sender, kDiagnosticError, 0);
            broadcast(kNetEventListingLinkClosed, kMsgLinkTimedOut);
            fetchPending = false;
        }
        break;
    case kMsgAddressBlocked:
        VIREO_REPORT_DETAIL("The master server blocks this address", sender, kDiagnosticError, 0);
        broadcast(kNetEventListingConnectFailed, kMsgAddressBlocked);
        fetchPending = false;
        break;
    case kMsgListingQueryResult:
        readServerList(message);
        break;
    case kMsgListingQueryRefused:
        VIREO_REPORT_ERROR("The master server refused the server-list query");
        break;
    case kMsgListingUpdateRefused:
        VIREO_REPORT_ERROR("The master server refused the game server's row");
        break;
    case kMsgListingRowConfirmed: {
        BitStream reader(message.data, message.length, false);
        reader.skipBytes(1);
        uint32_t id = 0;
        if (!reader.takeValue(&id)) {
            VIREO_REPORT_ERROR("The master server's row confirmation is cut short");
            break;
        }
        log(1, "The master server keeps this game server as row %u", id);
        broadcast(kNetEventListingResult, kListingRowAccepted);
        // From here on refreshListing() writes to this row instead of sending a new one.
        rowId = int32_t(id);
        break;
    }
    case kMsgListingMoved:
        handleMove(message);
        break;
    case kMsgListingNotice:
        handleNotice(message);
        break;
    default: {
        char text[96];
        std::snprintf(text, sizeof(text), "The master server at %s sent message %u", sender, message.data[0]);
        VIREO_REPORT(text, kDiagnosticError, 0);
        break;
    }
    }
}

// Both addresses are read before any state changes, so a cut-short notice leaves the current
// master and facilitator in use. A game server then publishes to the new master, and a client
// repeats its server-list request there.
void NetworkSessionManager::handleMove(const InboundMessage& message) {
    BitStream reader(message.data, message.length, false);
    reader.skipBytes(1);
    NetAddress master, facilitator;
    if (!master.transferIn(reader) || !facilitator.transferIn(reader)) {
        VIREO_REPORT_ERROR("The master server's move notice is cut short");
        return;
    }
    // Kept because masterAddress is overwritten below, while the host and the disconnect still
    // need the old address.
    const NetAddress oldMaster = masterAddress;
    if (listingHost != nullptr) {
        listingHost->moveFacilitator(facilitator, oldMaster);
    }
    masterAddress = master;
    publishPending = false;
    published = false;
    char masterText[kNetAddressTextWithPortBytes], facilitatorText[kNetAddressTextWithPortBytes];
    master.toString(true, masterText, sizeof(masterText));
    facilitator.toString(true, facilitatorText, sizeof(facilitatorText));
    if (listingHost != nullptr && listingHost->hasServerRole()) {
        if (UdpPeer* peer = listingHost->getListingPeer()) {
            // Only the link to the old master is closed. This peer also belongs to the running
            // game server, so it must not be shut down as the private peer is in the other branch.
            peer->disconnect(AddressOrId::fromAddress(oldMaster), true, 0, kListingShutdownPriority);
        }
        log(1, "The master server moved to %s, the facilitator to %s", masterText, facilitatorText);
        refreshListing();
    } else {
        log(1, "The master server moved to %s, the facilitator to %s", masterText, facilitatorText);
        shutdownOwnPeer();
        // A request that waited for the old master's connection would otherwise block every later one.
        fetchPending = false;
        // A copy, since fetchServerList() assigns its argument to category.
        const String categoryText = category;
        fetchServerList(categoryText.c_str());
    }
}

// After the type byte comes the text's length and then the text. With 40 unread bits left, a
// length of up to 5 is accepted and 6 is rejected; a length of 0 is ignored without a report.
void NetworkSessionManager::handleNotice(const InboundMessage& message) {
    BitStream reader(message.data, message.length, false);
    reader.skipBytes(1);
    uint32_t length = 0;
    // The text's length is checked against the bytes present before anything is copied.
    if (!reader.takeValue(&length) || length > reader.unreadBits() / 8) {
        VIREO_REPORT_ERROR("The master server's notice is cut short");
        return;
    }
    if (length == 0) {
        return;
    }
    String text;
    text.resize(length);
    reader.takeBytes(text.data(), length);
    VIREO_REPORT(text.c_str(), kDiagnosticLog, 0);
}

// Replaces the previous list as a whole. It is emptied even if the table cannot be read, and
// listeners get the event in either case, so they may find an empty list. A row that fails its
// checks is skipped and the rest are kept.
void NetworkSessionManager::readServerList(const InboundMessage& message) {
    log(1, "A server list arrived");
    DataTable table;
    const bool read = table.readFromBytes(message.data + 1, message.length - 1);
    serverList.clear();
    if (read) {
        // The table keeps its rows in linked leaf pages, so following next from the first leaf
        // visits each row once.
        for (const OrderedMapPage* page = table.firstLeaf(); page != nullptr; page = page->next) {
            for (uint32_t i = 0; i < page->count; ++i) {
                const TableRow& cells = *static_cast<const TableRow*>(page->values[i]);
                ListedServer server;
                if (readListedServer(cells, &server)) {
                    serverList.push_back(std::move(server));
                }
            }
        }
    } else {
        VIREO_REPORT_ERROR("The server list from the master server cannot be read");
    }
    broadcast(kNetEventListingResult, kListingServerListReceived);
}

bool NetworkSessionManager::readListedServer(const TableRow& cells, ListedServer* server) {
    // This check guards the fixed cell indexes used below. Rows with extra cells are accepted and
    // the extra ones ignored.
    if (cells.size() < kListingReceivedCells) {
        VIREO_REPORT_ERROR("A row of the server list has too few cells");
        return false;
    }
    const uint32_t base = kListingFirstPublishedColumn;
    const TableCell& addresses = *cells[base + kCellAddresses];
    // Title, addresses, a nonzero port and the service text are required. Player numbers, the
    // password flag and the description may be missing and then read as 0, false or empty. Nothing
    // is written to server before these checks pass.
    if (!listingCellHasText(*cells[base + kCellTitle]) || addresses.numericValue == 0 ||
        addresses.bytes == nullptr || listingCellInteger(*cells[base + kCellPort]) == 0 ||
        !listingCellHasText(*cells[kListingReceivedCells - 1])) {
        VIREO_REPORT_ERROR("A row of the server list misses its title, addresses, port or service text");
        return false;
    }
    server->natEnabled = listingCellInteger(*cells[base + kCellNat]);
    server->category = category;
    server->title = listingCellText(*cells[base + kCellTitle]);
    server->playerCount = listingCellInteger(*cells[base + kCellPlayers]);
    server->playerCapacity = listingCellInteger(*cells[base + kCellLimit]);
    const uint32_t length = uint32_t(addresses.numericValue);
    if (length % kLocalAddressTextBytes == 0) {
        // Entries are 16 bytes each, so a length of 32 is read at offsets 0 and 16. An entry that
        // starts with a terminator ends the list early, and strnlen keeps an entry that fills its
        // slot from running into the next one.
        for (uint32_t at = 0; at < length && addresses.bytes[at] != '\0'; at += kLocalAddressTextBytes) {
            const char* entry = reinterpret_cast<const char*>(addresses.bytes + at);
            server->localAddresses.emplace_back(entry, strnlen(entry, kLocalAddressTextBytes));
        }
    } else {
        char text[96];
        // A length such as 20 cannot be split into entries. The server is still listed, but
        // without local addresses.
        std::snprintf(text, sizeof(text), "A listed server's addresses take %u bytes, not 16 each", length);
        VIREO_REPORT_ERROR(text);
    }
    server->port = listingCellInteger(*cells[base + kCellPort]);
    server->needsPassword = listingCellInteger(*cells[base + kCellPassword]) != 0;
    server->description = listingCellText(*cells[base + kCellDescription]);
    server->serviceText = listingCellText(*cells[kListingReceivedCells - 1]);
    return true;
}

} // namespace vireo
