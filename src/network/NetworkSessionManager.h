#pragma once
// The master-server client: the process-wide manager through which a game server publishes itself as a row
// of a master server's table (a remote table service, one table per category) and keeps the row current,
// and through which a game asks for all rows of a category as a server list.
//
// Publishing travels over the network manager's own peer (the peer on which the game server accepts its
// players); server-list queries use a peer of this manager's own, started on demand and shut down after 20
// idle seconds. What the manager needs of the network manager comes through ListingHost, which the network
// manager installs. Main thread only.
#include "core/containers/String.h"
#include "network/peer/DataTable.h"
#include "network/peer/NetAddress.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>
#include <vector>

namespace vireo {

class UdpPeer;
struct InboundMessage;

inline constexpr uint16_t kDefaultMasterServerPort = 23466;
// The listing service's public host, resolved on first use while the master address is unset.
inline constexpr char kDefaultMasterServerHost[] = "listing.vireo-engine.net";
inline constexpr int32_t kDefaultListingRefreshSeconds = 10;
inline constexpr int32_t kListingRowCells = 8;
// The received rows: four service columns, the eight published ones from column 4, one service text last.
inline constexpr uint32_t kListingFirstPublishedColumn = 4;
inline constexpr uint32_t kListingReceivedCells = 13;

// The master server's messages to this client.
inline constexpr uint8_t kMsgListingQueryResult = 78;
inline constexpr uint8_t kMsgListingQueryRefused = 79;
inline constexpr uint8_t kMsgListingUpdateRefused = 80;
inline constexpr uint8_t kMsgListingRowConfirmed = 200;
inline constexpr uint8_t kMsgListingMoved = 201;
inline constexpr uint8_t kMsgListingNotice = 202;

// The script notifications of the listing, each broadcast with one integer code.
enum ListingEvent : int32_t {
    kNetEventListingConnectFailed = 0,
    kNetEventListingLinkClosed = 1,
    kNetEventListingResult = 2,
};
// Codes of kNetEventListingResult.
inline constexpr int32_t kListingRefusedNoCategory = 0;
inline constexpr int32_t kListingRefusedNoTitle = 1;
inline constexpr int32_t kListingRefusedNoServer = 2;
inline constexpr int32_t kListingRowAccepted = 3;
inline constexpr int32_t kListingServerListReceived = 4;
// Codes of kNetEventListingConnectFailed that are not peer message ids.
inline constexpr int32_t kListingOwnPeerDidNotStart = -2;
inline constexpr int32_t kListingOwnPeerConnectRefused = -3;
inline constexpr int32_t kListingMainPeerConnectRefused = -5;

// What the listing needs of the game's network manager.
class ListingHost {
public:
    virtual ~ListingHost() = default;
    // The network manager's peer (the game server's).
    virtual UdpPeer* getListingPeer() = 0;
    virtual bool hasServerRole() const = 0;
    virtual int32_t getPlayerCount() const = 0;
    virtual int32_t getServerConnectionLimit() const = 0;
    virtual bool isNatTraversalOn() const = 0;
    // The port the network manager's peer is bound to; 0 while it is not running.
    virtual uint16_t getOwnPort() const = 0;
    virtual bool hasIncomingPassword() const = 0;
    // The master server moved: the new facilitator, with the old master address kept as the first of the
    // previous facilitators.
    virtual void moveFacilitator(const NetAddress& facilitator, const NetAddress& oldMaster) = 0;
    // Broadcasts the event with its code to every active entity.
    virtual void broadcastListingEvent(ListingEvent event, int32_t code) = 0;
    // Log lines of level n are written while this is at least n.
    virtual int32_t getLogDetail() const = 0;
};

// One game server of a received list.
struct ListedServer {
    int32_t natEnabled = 0;
    String category;
    String title;
    int32_t playerCount = 0;
    int32_t playerCapacity = 0;
    std::vector<String> localAddresses;
    int32_t port = 0;
    bool needsPassword = false;
    String description;
    String serviceText;
};

class NetworkSessionManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 155;
    static constexpr char kClassName[] = "NetworkSessionManager";

    NetworkSessionManager(MemoryLabel label, ObjectCreationMode mode);
    ~NetworkSessionManager() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- scripts' operations ----
    void publishServer(const char* categoryText, const char* titleText, const char* descriptionText);
    void fetchServerList(const char* categoryText);
    void withdrawServer();
    void refreshListing();
    void clearServerList() { serverList.clear(); }
    std::vector<ListedServer> copyServerList() const { return serverList; }
    // A message of the master server, from this manager's peer or handed over by the network manager.
    void handleMessage(const InboundMessage& message);
    // Once per frame.
    void update();
    void shutdownOwnPeer();
    // Back to the defaults of a new manager (the own peer shut down, the list and texts emptied).
    void reset();

    // ---- settings ----
    void setMasterAddressText(const char* text);
    String getMasterAddressText() const;
    void setMasterPort(uint16_t port) { masterAddress.port = port; }
    uint16_t getMasterPort() const { return masterAddress.port; }
    void setRefreshPeriod(int32_t seconds) { refreshPeriod = seconds; }
    int32_t getRefreshPeriod() const { return refreshPeriod; }
    void setExcludeHostPlayer(bool exclude) { excludeHostPlayer = exclude; }
    bool getExcludeHostPlayer() const { return excludeHostPlayer; }
    const NetAddress& getMasterAddress() const { return masterAddress; }

    // The network manager installs itself (null removes it).
    void setListingHost(ListingHost* host) { listingHost = host; }

    // ---- state a script or a test reads ----
    bool isPublished() const { return published; }
    bool isPublishPending() const { return publishPending; }
    bool isFetchPending() const { return fetchPending; }
    int32_t getRowId() const { return rowId; }
    int64_t getLastPublishTime() const { return lastPublishTime; }
    UdpPeer* getOwnPeer() const { return ownPeer; }
    const String& getTitle() const { return title; }

private:
    // ---- connections ----
    bool resolveMaster();
    bool peerConnectedToMaster(UdpPeer* peer) const;
    void connectOwnPeer();
    void connectMainPeer();
    bool ensureMainPeerConnected();

    // ---- the row ----
    bool rebuildListingRow();
    void sendRow(bool withRowId);

    // ---- messages ----
    void readServerList(const InboundMessage& message);
    bool readListedServer(const TableRow& row, ListedServer* server);
    void handleMove(const InboundMessage& message);
    void handleNotice(const InboundMessage& message);

    void broadcast(ListingEvent event, int32_t code);
    void log(int32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    UdpPeer* ownPeer = nullptr;
    TableServiceClient fetchClient;
    TableServiceClient* publishClient = nullptr;
    bool publishPending = false;
    bool fetchPending = false;
    String category;
    String title;
    String description;
    std::vector<ListedServer> serverList;
    int32_t rowId = -1;
    bool published = false;
    int64_t lastPublishTime = 0;
    NetAddress masterAddress;
    uint8_t requestTag[3] = {2, 0, 0};
    int32_t refreshPeriod = kDefaultListingRefreshSeconds;
    TableCellUpdate row[kListingRowCells];
    bool excludeHostPlayer = false;
    int64_t lastFetchTime = 0;
    ListingHost* listingHost = nullptr;
    UdpPeer* attachedMainPeer = nullptr; // where publishClient is attached, or null
};

Object* createNetworkSessionManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 155 (its base first when missing).
void registerNetworkSessionManagerClass();

// The manager in its slot of the manager table, or null.
NetworkSessionManager* getNetworkSessionManager();

} // namespace vireo
