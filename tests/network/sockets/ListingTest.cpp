// The master-server client against a master server of the test's own on loopback (a peer that keeps the
// rows of messages 76, answers with 200, removes rows on 77 and answers a query 75 with 78 and the table
// form, adding its service columns): a game server published and listed by a second client with every
// column, the host player counted, a second request while one waits sending nothing more, a refresh that
// changed nothing sending nothing, a changed one sent under its row id, the row withdrawn; the refusals of
// publishing (no category, no title, no server) that store nothing; a second publication within two
// seconds; a move while a request waits; and a table of damaged messages of the master server (rows of too
// few cells, rows without their texts, address blocks that are no multiple of 16, an unreadable table, cut
// confirmations, moves and notices); a reset through the object's operation.
#include "network/NetworkSessionManager.h"

#include "network/AddressServices.h"
#include "network/peer/BitStream.h"
#include "network/peer/PeerMessages.h"
#include "network/peer/TextCompressor.h"
#include "network/peer/UdpPeer.h"
#include "network/peer/UdpSocket.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vireo {

namespace {

// Each peer here is started with one socket on port 0, so the system picks the port. It has to be
// asked from the bound socket after startup and can't be a constant.
uint16_t listingPeerPort(UdpPeer* peer) {
    int socket = kNoSocket;
    peer->listSockets(&socket, 1);
    return UdpSocket::getBoundPort(socket);
}

void listingPutByte(BitStream& stream, uint8_t value) {
    stream.appendBits(&value, 8, true);
}

// The result of the read is not looked at. The value starts at zero, so a read that stores nothing
// gives 0.
uint8_t listingTakeByte(BitStream& stream) {
    uint8_t value = 0;
    stream.takeBits(&value, 8, true);
    return value;
}

std::string listingTakeText(BitStream& stream, int32_t capacity) {
    std::vector<char> text(size_t(capacity), '\0');
    getTextCompressor()->decodeText(text.data(), capacity, stream, 0);
    // Built from the character pointer, so the string ends at the first zero and not at the full
    // capacity.
    return text.data();
}

} // namespace

// One cell as the service keeps it: its type and value.
struct ListingServiceCell {
    // The defaults describe an empty numeric cell, which the query answer relies on for its
    // leading columns.
    uint32_t type = kColumnNumeric;
    bool empty = true;
    double number = 0;
    std::vector<uint8_t> bytes; // a string with its terminator, or a binary block
};

struct ListingServiceColumn {
    std::string name;
    uint32_t type;
};

namespace {

void listingWriteCell(BitStream& stream, const ListingServiceCell& cell) {
    // An empty cell is written as an untouched TableCell. The type still goes to transferOut
    // separately, because such a cell has had no setter called that could tell it.
    TableCell written;
    if (!cell.empty) {
        if (cell.type == kColumnString) {
            // No length is passed here, so the kept bytes must include their terminating zero.
            written.setString(reinterpret_cast<const char*>(cell.bytes.data()));
        } else if (cell.type == kColumnBinary) {
            written.setBinary(cell.bytes.data(), uint32_t(cell.bytes.size()));
        } else {
            written.setNumber(cell.number);
        }
    }
    written.transferOut(stream, cell.type);
}

// The table form of a query result: columns, then rows of (column index, cell).
void listingWriteTable(BitStream& stream, const std::vector<ListingServiceColumn>& columns,
                       const std::map<uint32_t, std::vector<ListingServiceCell>>& rows) {
    // The cast fixes the count at 32 bits on the wire, where size_t would change width with the
    // platform.
    stream.appendValue(uint32_t(columns.size()));
    for (const ListingServiceColumn& column : columns) {
        getTextCompressor()->encodeText(column.name.c_str(), 32, stream, 0);
        listingPutByte(stream, uint8_t(column.type));
    }
    stream.appendValue(uint32_t(rows.size()));
    for (const auto& [id, cells] : rows) {
        stream.appendValue(id);
        stream.appendValue(uint32_t(cells.size()));
        // Every cell is written, empty ones too, so the indexes of a row run from 0 without gaps.
        for (uint32_t i = 0; i < cells.size(); ++i) {
            stream.appendValue(i);
            listingWriteCell(stream, cells[i]);
        }
    }
}

// The service's columns ahead of and after the eight published ones.
constexpr uint32_t kServiceLeadingColumns = 4;
// The array includes its terminating zero, which the copy by sizeof in the query answer carries
// along.
constexpr char kServiceText[] = "listed by the test";

} // namespace

// Incoming messages are handled inside serve() and nowhere else, so a test has to keep calling it
// while it waits for an effect. The object owns its peer from construction to destruction.
class ListingMasterServer {
public:
    ListingMasterServer() : peer(createUdpPeer()) {
        const SocketSpec socket(0, "127.0.0.1");
        // A constructor can't use the fatal test assertions, so the outcome is kept and checked by
        // the fixture's SetUp.
        started = peer->startup(8, 0, &socket, 1);
        peer->setIncomingLimit(8);
    }
    ~ListingMasterServer() { destroyUdpPeer(peer); }

    uint16_t port() const { return listingPeerPort(peer); }

    void serve() {
        // Drains everything that has arrived and returns without waiting. Each message is released
        // after its handling, so handle() must not keep pointers into its data. A message of
        // length zero has no id to read and is skipped.
        while (InboundMessage* message = peer->nextMessage()) {
            if (message->length > 0) {
                handle(*message);
            }
            peer->releaseInboundMessage(message);
        }
    }

    bool started = false;
    UdpPeer* peer;
    // Replaced by each update and shared by all rows in a query answer, so it fits only as long as
    // all rows were published with the same columns.
    std::vector<ListingServiceColumn> publishedColumns;
    std::map<uint32_t, std::vector<ListingServiceCell>> rows; // the published cells only
    // The two counters let tests show that a message was not sent, which the stored rows alone
    // could not tell.
    int updates = 0;
    int queries = 0;
    // Row ids start at 1. The manager's value for having no row is -1, so the two can't be
    // confused.
    uint32_t nextRowId = 1;
    bool lastUpdateHadRowId = false;

private:
    void handle(const InboundMessage& message) {
        BitStream reader(message.data, message.length, false);
        const uint8_t id = listingTakeByte(reader);
        // The answer goes back to the address the request came from, so any number of clients can
        // be served without keeping a list of them.
        const AddressOrId sender = AddressOrId::fromAddress(message.sender);
        if (id == kMsgTableUpdateRow) {
            readUpdate(reader, sender);
        } else if (id == kMsgTableQuery) {
            // The rest of the query is not read. The answer holds every stored row, whatever
            // category was asked for.
            ++queries;
            BitStream reply;
            listingPutByte(reply, kMsgListingQueryResult);
            // The column list must line up with the cells built below: 4 service columns, the 8
            // published ones and 1 text make 13. A published cell moves up by 4, so the player
            // count at index 2 is sent at index 6, and the added text is at index 12.
            std::vector<ListingServiceColumn> columns;
            for (uint32_t i = 0; i < kServiceLeadingColumns; ++i) {
                columns.push_back({"service" + std::to_string(i), kColumnNumeric});
            }
            columns.insert(columns.end(), publishedColumns.begin(), publishedColumns.end());
            columns.push_back({"added", kColumnString});
            std::map<uint32_t, std::vector<ListingServiceCell>> full;
            for (const auto& [rowId, cells] : rows) {
                // Creates four default cells, which are empty and numeric and so match the type
                // declared for the service columns.
                std::vector<ListingServiceCell> all(kServiceLeadingColumns);
                all.insert(all.end(), cells.begin(), cells.end());
                // The stored rows keep the published cells alone. The service's own text is added
                // to this copy for each answer.
                ListingServiceCell text;
                text.type = kColumnString;
                text.empty = false;
                text.bytes.assign(kServiceText, kServiceText + sizeof(kServiceText));
                all.push_back(text);
                full[rowId] = all;
            }
            listingWriteTable(reply, columns, full);
            peer->queueSendStream(reply, kPriorityHigh, kGuaranteedInOrder, 0, sender, false);
        } else if (id == kMsgTableRemoveRow) {
            // The texts ahead of the row id have to be read even though their values are dropped,
            // because the stream has no other way to reach the id. The second text is present only
            // if the bit before it is set.
            listingTakeText(reader, 32);
            if (reader.takeBit()) {
                listingTakeText(reader, 32);
            }
            // Ids given out here start at 1, so an id left at zero by a failed read matches none
            // of them, and erasing an absent id does nothing.
            uint32_t rowId = 0;
            reader.takeValue(&rowId);
            rows.erase(rowId);
        }
    }

    void readUpdate(BitStream& reader, const AddressOrId& sender) {
        // Counted before the row is read, so an update that fails to parse below still shows in
        // the count.
        ++updates;
        reader.skipBytes(3); // the request tag
        // As in a removal, one text is followed by a bit and an optional second text. The fields
        // are read in the sender's order, and skipping one would shift everything after it.
        listingTakeText(reader, 32);
        if (reader.takeBit()) {
            listingTakeText(reader, 32);
        }
        listingTakeByte(reader); // the update mode
        lastUpdateHadRowId = reader.takeBit();
        // A new row takes the next id and moves the counter on: the first publication becomes row
        // 1, a second one row 2. An update that brings its own id leaves the counter alone.
        uint32_t rowId = nextRowId;
        if (lastUpdateHadRowId) {
            reader.takeValue(&rowId);
        } else {
            ++nextRowId;
        }
        // The count is one byte, so a row has at most 255 cells and the loop's 8-bit index can't
        // wrap before reaching it.
        const uint8_t count = listingTakeByte(reader);
        std::vector<ListingServiceCell> cells;
        publishedColumns.clear();
        for (uint8_t i = 0; i < count; ++i) {
            const std::string name = listingTakeText(reader, 64);
            const uint32_t type = listingTakeByte(reader);
            publishedColumns.push_back({name, type});
            TableCell cell;
            // A failure returns from readUpdate at once: no row is stored and no confirmation goes
            // out, so a waiting publish() runs into its time limit as well.
            ASSERT_TRUE(TableCell::transferIn(reader, cell, type));
            ListingServiceCell kept;
            kept.type = type;
            // Stored inverted: the cell's flag says that it is empty as a nonzero number, and kept
            // holds a plain bool.
            kept.empty = cell.isEmpty != 0;
            kept.number = cell.numericValue;
            if (cell.bytes != nullptr) {
                // For a cell with bytes the numeric value is their length. They are copied because
                // the cell lives for one pass of the loop while the row stays until it is removed.
                kept.bytes.assign(cell.bytes, cell.bytes + size_t(cell.numericValue));
            }
            cells.push_back(kept);
        }
        // Assigning by id replaces the earlier cells, so an update of row 1 leaves one row and not
        // two.
        rows[rowId] = cells;
        BitStream reply;
        // This confirmation gives the publishing side its row id, the value that publish() waits
        // for and that later updates and the removal carry.
        listingPutByte(reply, kMsgListingRowConfirmed);
        reply.appendValue(rowId);
        peer->queueSendStream(reply, kPriorityHigh, kGuaranteedInOrder, 0, sender, false);
    }
};

// The game server's network manager as the listing sees it: a real peer on loopback and a few settings.
class ListingTestHost : public ListingHost {
public:
    ListingTestHost() : peer(createUdpPeer()) {
        const SocketSpec socket(0, "127.0.0.1");
        // Kept for SetUp to assert, like the master server's own flag.
        running = peer->startup(10, 0, &socket, 1);
        peer->setIncomingLimit(8);
    }
    ~ListingTestHost() override { destroyUdpPeer(peer); }

    UdpPeer* getListingPeer() override { return peer; }
    bool hasServerRole() const override { return serverRole; }
    int32_t getPlayerCount() const override { return players; }
    int32_t getServerConnectionLimit() const override { return limit; }
    bool isNatTraversalOn() const override { return false; }
    // Without the server role there is no port to list, and the answer is 0 even though the peer's
    // socket is bound.
    uint16_t getOwnPort() const override { return serverRole ? listingPeerPort(peer) : 0; }
    bool hasIncomingPassword() const override { return false; }
    // Records both addresses and changes nothing, so the move test can compare them with what it
    // sent.
    void moveFacilitator(const NetAddress& facilitator, const NetAddress& oldMaster) override {
        movedFacilitator = facilitator;
        previousMaster = oldMaster;
    }
    void broadcastListingEvent(ListingEvent event, int32_t code) override { events.push_back({event, code}); }
    int32_t getLogDetail() const override { return 0; }

    // The network manager's update: messages from the master server go to the listing.
    void pump(NetworkSessionManager& listing) {
        // Messages from any other sender are released unhandled. The manager therefore needs its
        // master address and port set before the first pump, or the confirmation of a row would be
        // dropped here.
        while (InboundMessage* message = peer->nextMessage()) {
            if (message->sender.equals(listing.getMasterAddress())) {
                listing.handleMessage(*message);
            }
            peer->releaseInboundMessage(message);
        }
    }
    bool heard(ListingEvent event, int32_t code) const {
        // Searches all events since the last clear, in any order. A test that repeats an event has
        // to clear the list first, or an earlier one satisfies the check.
        for (const auto& [e, c] : events) {
            if (e == event && c == code) {
                return true;
            }
        }
        return false;
    }

    UdpPeer* peer;
    bool running = false;
    bool serverRole = true;
    // Three players and a limit of eight are listed as 4 and 9, because the manager adds the host
    // player to both.
    int32_t players = 3;
    int32_t limit = 8;
    std::vector<std::pair<ListingEvent, int32_t>> events;
    NetAddress movedFacilitator;
    NetAddress previousMaster;
};

namespace {

// Runs the exchange until the condition holds; the guard only keeps a broken exchange from hanging.
bool listingRunUntil(const std::function<void()>& step, const std::function<bool()>& done) {
    // The steady clock can't be set back or forward, so the limit stays at 20 seconds whatever
    // happens to the system time.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before the first step, so nothing runs if it already holds. The
    // short sleep gives the peers time to exchange packets without a busy loop.
    while (!done() && std::chrono::steady_clock::now() < giveUp) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more after the loop, so a condition met by the very last step still counts as
    // success.
    return done();
}

InboundMessage listingMessage(std::vector<uint8_t>& bytes, const NetAddress& sender) {
    InboundMessage message;
    // The message points into the caller's vector, which is why that is taken by non-const
    // reference. The vector must outlive the message and must not be resized meanwhile.
    message.data = bytes.data();
    message.length = uint32_t(bytes.size());
    message.sender = sender;
    return message;
}

} // namespace

// Two managers share one master server. The publishing one works through host, whose peer carries
// its listing traffic, and is driven by pump(). The querying one has a host without the server
// role and is driven by its own update().
class ListingTest : public testing::Test {
protected:
    void SetUp() override {
        // The shared text compressor is needed for the table texts on both sides, so it is taken
        // before any exchange and released in TearDown.
        TextCompressor::retainShared();
        ASSERT_TRUE(master.started);
        ASSERT_TRUE(host.running);
        for (NetworkSessionManager* listing : {&server, &client}) {
            listing->setMasterAddressText("127.0.0.1");
            // The port is known only because the master server's constructor has already started
            // its peer.
            listing->setMasterPort(master.port());
            listing->setListingHost(&host);
        }
        clientHost.serverRole = false;
        // Replaces the host that the loop above gave to both managers, so the events of the two
        // sides are collected apart.
        client.setListingHost(&clientHost);
    }
    void TearDown() override { TextCompressor::releaseShared(); }

    void publish() {
        server.publishServer("racing", "The red race", "weekend cup");
        // A fatal failure here leaves this helper but not the test that called it, which then goes
        // on without a row.
        ASSERT_TRUE(listingRunUntil(
            [&] {
                host.pump(server);
                master.serve();
            },
            [&] { return server.getRowId() != -1; }));
    }

    // Members are destroyed in reverse order, so both managers go before the hosts they point to
    // and before the master server. Keep the managers declared last.
    ListingMasterServer master;
    ListingTestHost host;
    ListingTestHost clientHost;
    NetworkSessionManager server{kMemLabelDefault, kCreateUnlocked};
    NetworkSessionManager client{kMemLabelDefault, kCreateUnlocked};
};

TEST_F(ListingTest, APublishedGameServerIsListedWithEveryColumnAndWithdrawn) {
    publish();
    EXPECT_TRUE(server.isPublished());
    EXPECT_TRUE(host.heard(kNetEventListingResult, kListingRowAccepted));
    ASSERT_EQ(master.rows.size(), 1u);
    // Checked as fatal because the cells are indexed right after.
    ASSERT_EQ(master.publishedColumns.size(), size_t(kListingRowCells));
    const std::vector<ListingServiceCell>& cells = master.rows.begin()->second;
    EXPECT_EQ(cells[2].number, 3 + 1); // the host player counts
    EXPECT_EQ(cells[3].number, 8 + 1);

    client.fetchServerList("racing");
    EXPECT_TRUE(client.isFetchPending());
    client.fetchServerList("racing"); // waits with the first for the connection
    ASSERT_TRUE(listingRunUntil(
        [&] {
            client.update();
            master.serve();
        },
        [&] { return clientHost.heard(kNetEventListingResult, kListingServerListReceived); }));
    // Both fetches were made before the connection stood, and a single query for the two shows
    // that the second one sent nothing.
    EXPECT_EQ(master.queries, 1);
    const std::vector<ListedServer> list = client.copyServerList();
    ASSERT_EQ(list.size(), 1u);
    const ListedServer& listed = list[0];
    EXPECT_STREQ(listed.category.c_str(), "racing");
    EXPECT_STREQ(listed.title.c_str(), "The red race");
    EXPECT_STREQ(listed.description.c_str(), "weekend cup");
    EXPECT_STREQ(listed.serviceText.c_str(), kServiceText);
    EXPECT_EQ(listed.playerCount, 4);
    EXPECT_EQ(listed.playerCapacity, 9);
    // The listed port is the one of the game server's peer, not of the client or the master
    // server.
    EXPECT_EQ(listed.port, int32_t(listingPeerPort(host.peer)));
    EXPECT_FALSE(listed.needsPassword);
    EXPECT_EQ(listed.natEnabled, 0);
    // The addresses lie in slots of equal width, so address i starts at i times the slot size: the
    // second one begins one slot into the buffer.
    char addresses[kLocalAddressBufferBytes];
    const int32_t count = listLocalIPv4Addresses(addresses);
    ASSERT_EQ(listed.localAddresses.size(), size_t(count));
    // Order matters as well as content: the listed addresses must come in the order in which the
    // system's were gathered.
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_STREQ(listed.localAddresses[size_t(i)].c_str(),
                     addresses + size_t(i) * kLocalAddressTextBytes);
    }

    // Nothing changed: nothing is sent and the time of the last row stays.
    const int updates = master.updates;
    const int64_t published = server.getLastPublishTime();
    server.refreshListing();
    // Compared locally and at once. No message has to be waited for to see that the refresh did
    // nothing.
    EXPECT_EQ(server.getLastPublishTime(), published);
    // A player joined: the row is sent again under its id.
    host.players = 4;
    server.refreshListing();
    // Serving the master is enough here, since the row already has its id and the test needs no
    // further confirmation.
    ASSERT_TRUE(listingRunUntil([&] { master.serve(); }, [&] { return master.updates > updates; }));
    EXPECT_TRUE(master.lastUpdateHadRowId);
    EXPECT_EQ(master.rows.size(), 1u);
    // Four players and the host player make 5, and the row count of 1 above shows that the old row
    // was replaced.
    EXPECT_EQ(master.rows.begin()->second[2].number, 5);

    server.withdrawServer();
    // The manager forgets its row as soon as it withdraws, before the master server has read the
    // removal. The stored row disappears later, which is why that check has to wait.
    EXPECT_FALSE(server.isPublished());
    EXPECT_EQ(server.getRowId(), -1);
    ASSERT_TRUE(listingRunUntil([&] { master.serve(); }, [&] { return master.rows.empty(); }));
}

TEST_F(ListingTest, PublishingIsRefusedWithoutCategoryTitleOrServerAndStoresNothing) {
    // Each case lacks exactly one requirement, so the code heard can come from that one alone.
    struct Case {
        const char* category;
        const char* title;
        bool serverRole;
        int32_t code;
    };
    const Case cases[] = {
        {"", "title", true, kListingRefusedNoCategory},
        {"racing", "", true, kListingRefusedNoTitle},
        {"racing", "title", false, kListingRefusedNoServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // All cases use the same server and host, so events of the case before are dropped here.
        host.events.clear();
        host.serverRole = c.serverRole;
        // Created for each case, so the count covers this one call.
        ReportCapture reports;
        server.publishServer(c.category, c.title, "text");
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_TRUE(host.heard(kNetEventListingResult, c.code));
        // Also guards the next case: a title kept from a refused call would show up there.
        EXPECT_TRUE(server.getTitle().empty());
        EXPECT_FALSE(server.isPublishPending());
    }
}

TEST_F(ListingTest, ASecondPublicationWithinTwoSecondsChangesNothing) {
    publish();
    const int updates = master.updates;
    server.publishServer("other", "Another title", "");
    EXPECT_STREQ(server.getTitle().c_str(), "The red race");
    // There is no event to wait for when nothing should be sent. The master is served for at least
    // 100 milliseconds, 50 times 2, to give a stray update time to arrive.
    for (int i = 0; i < 50; ++i) {
        master.serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(master.updates, updates);
}

TEST_F(ListingTest, DamagedMessagesOfTheMasterServerAreReportedAndSkipped) {
    // The messages are handed straight to the client in the master server's name. No connection is
    // involved, so each case is exact and needs no waiting.
    const NetAddress sender = client.getMasterAddress();
    const std::vector<ListingServiceColumn> columns13 = [] {
        std::vector<ListingServiceColumn> columns;
        // One type per received column, in the layout that the query answer has. Index 9 carries
        // the address block and index 12 the service's text, and cellsOf() relies on both
        // positions.
        const uint32_t types[kListingReceivedCells] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
        for (uint32_t i = 0; i < kListingReceivedCells; ++i) {
            columns.push_back({"c" + std::to_string(i), types[i]});
        }
        return columns;
    }();
    auto cellsOf = [&](uint32_t addressBytes, bool serviceText) {
        std::vector<ListingServiceCell> cells;
        for (const ListingServiceColumn& column : columns13) {
            ListingServiceCell cell;
            cell.type = column.type;
            cell.empty = false;
            // Numeric cells all hold 7. String and binary cells are written from their bytes, so
            // the number does not matter for them.
            cell.number = 7;
            if (column.type == kColumnString) {
                cell.bytes = {'t', 'e', 'x', 't', 0};
            }
            cells.push_back(cell);
        }
        cells[9].bytes.assign(addressBytes, 0);
        // The address text is 8 characters and a zero, 9 bytes in all. The smaller of the two
        // sizes is copied, so a block shorter than that is not overrun, and the rest of it stays
        // zero.
        std::memcpy(cells[9].bytes.data(), "10.0.0.1", std::min<size_t>(addressBytes, 9));
        cells[12].empty = !serviceText;
        return cells;
    };
    auto tableMessage = [&](const std::vector<ListingServiceColumn>& columns,
                            const std::map<uint32_t, std::vector<ListingServiceCell>>& rows,
                            uint32_t cutBytes) {
        BitStream stream;
        listingPutByte(stream, kMsgListingQueryResult);
        listingWriteTable(stream, columns, rows);
        // Copied out because the stream ends with this function.
        std::vector<uint8_t> bytes(stream.getData(), stream.getData() + stream.getBytesUsed());
        // Cuts from the end, so the message starts like a whole one and breaks off within its last
        // cells. The cut must not exceed the size, or the subtraction wraps.
        bytes.resize(bytes.size() - cutBytes);
        return bytes;
    };
    // Columns and cells are shortened together. The table stays readable, and the row is refused
    // for its size alone.
    std::vector<ListingServiceColumn> columns12(columns13.begin(), columns13.end() - 1);
    std::vector<ListingServiceCell> twelveCells = cellsOf(16, true);
    twelveCells.pop_back();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t listed;
        // Compared for the first listed server only, and not at all when the list is empty.
        size_t addresses;
        const char* report;
    };
    // The 32-byte block has two places of 16, the second all zero, and yields one address. The
    // 33-byte block is one byte over two places: its row is still listed, but without addresses.
    // Among three rows the bad one is dropped and 2 remain.
    const Case cases[] = {
        {"a whole row", tableMessage(columns13, {{1, cellsOf(32, true)}}, 0), 1, 1, nullptr},
        {"a row of twelve cells", tableMessage(columns12, {{1, twelveCells}}, 0), 0, 0, "too few cells"},
        {"a row without the service text", tableMessage(columns13, {{1, cellsOf(16, false)}}, 0), 0, 0,
         "misses its title"},
        {"an address block of 33 bytes", tableMessage(columns13, {{1, cellsOf(33, true)}}, 0), 1, 0,
         "take 33 bytes"},
        {"one bad row among good ones",
         tableMessage(columns13, {{1, cellsOf(16, true)}, {2, cellsOf(16, false)}, {3, cellsOf(16, true)}},
                      0),
         2, 1, "misses its title"},
        {"a table cut short", tableMessage(columns13, {{1, cellsOf(16, true)}}, 6), 0, 0, "cannot be read"},
        {"nothing after the id", {kMsgListingQueryResult}, 0, 0, "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clientHost.events.clear();
        ReportCapture reports;
        // The cases are constant, while the message needs bytes it may point to as writable.
        std::vector<uint8_t> bytes = c.bytes;
        client.handleMessage(listingMessage(bytes, sender));
        const std::vector<ListedServer> list = client.copyServerList();
        // The client is the same throughout, so the counts also show that each message replaces
        // the list. The cut table comes after a case that listed two servers and must leave none.
        ASSERT_EQ(list.size(), c.listed);
        if (!list.empty()) {
            EXPECT_EQ(list[0].localAddresses.size(), c.addresses);
        }
        // Expected for damaged tables too, so a script waiting for the list is told in every case.
        EXPECT_TRUE(clientHost.heard(kNetEventListingResult, kListingServerListReceived));
        if (c.report != nullptr) {
            EXPECT_TRUE(reports.contains(c.report)) << (reports.count() ? reports.messages[0] : "no report");
        } else {
            EXPECT_EQ(reports.count(), 0u);
        }
    }

    struct Cut {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* report;
    };
    // A row id is sent as four bytes, so three after the message id are one too few. The move has
    // six bytes after its id, enough for the first address and nothing of the second.
    const Cut cuts[] = {
        {"a row confirmation of three bytes", {kMsgListingRowConfirmed, 0, 0, 1}, "cut short"},
        {"a move without its second address", {kMsgListingMoved, 1, 2, 3, 4, 5, 6}, "cut short"},
        {"a notice longer than its message", {kMsgListingNotice, 0, 0, 1, 0, 'a'}, "cut short"},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        ReportCapture reports;
        std::vector<uint8_t> bytes = c.bytes;
        client.handleMessage(listingMessage(bytes, sender));
        EXPECT_TRUE(reports.contains(c.report));
    }
    // Checked after all the cuts: no half-read row id was kept and the master server was not
    // changed.
    EXPECT_EQ(client.getRowId(), -1);
    EXPECT_EQ(client.getMasterAddress().port, master.port());
}

TEST_F(ListingTest, AMoveMakesTheNextServerListComeFromTheNewMasterServer) {
    ListingMasterServer moved;
    // Copied before the move is handled, because the client's own master address changes with it
    // and the host must be told the old one.
    const NetAddress oldMaster = client.getMasterAddress();
    const NetAddress newMaster("127.0.0.1", moved.port());
    const NetAddress facilitator("127.0.0.1", 50005);
    // This request is still waiting for its connection when the move arrives, so it has to be
    // carried over to the new master server.
    client.fetchServerList("racing");
    BitStream notice;
    listingPutByte(notice, kMsgListingMoved);
    // The new master server comes first and the facilitator second. Swapped, the client would look
    // for its list at the facilitator's port.
    newMaster.transferOut(notice);
    facilitator.transferOut(notice);
    std::vector<uint8_t> bytes(notice.getData(), notice.getData() + notice.getBytesUsed());
    client.handleMessage(listingMessage(bytes, oldMaster));
    EXPECT_TRUE(client.getMasterAddress().equals(newMaster));
    EXPECT_TRUE(clientHost.movedFacilitator.equals(facilitator));
    EXPECT_TRUE(clientHost.previousMaster.equals(oldMaster));
    ASSERT_TRUE(listingRunUntil(
        [&] {
            client.update();
            moved.serve();
            master.serve();
        },
        [&] { return clientHost.heard(kNetEventListingResult, kListingServerListReceived); }));
    // The request made before the move was answered by the new server, and just once.
    EXPECT_EQ(moved.queries, 1);
}

TEST_F(ListingTest, TheMasterServersConnectionNoticesReachScriptsAndClearTheWaitingRequests) {
    struct Case {
        uint8_t id;
        ListingEvent event; // heard with the id as its code
        bool reported;
    };
    const Case cases[] = {
        {kMsgJoinFailed, kNetEventListingConnectFailed, true},
        {kMsgDuplicateJoin, kNetEventListingConnectFailed, true},
        {kMsgGoodbye, kNetEventListingLinkClosed, false},
        {kMsgLinkTimedOut, kNetEventListingLinkClosed, true}, // on a client
        {kMsgAddressBlocked, kNetEventListingConnectFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.id));
        // Each case needs a fresh waiting request, since the notice of the case before has cleared
        // its own.
        client.fetchServerList("racing"); // a request that waits for the connection
        ASSERT_TRUE(client.isFetchPending());
        clientHost.events.clear();
        ReportCapture reports;
        // The braces matter: they make a vector of one byte holding the id, where parentheses
        // would make a vector of id zero bytes.
        std::vector<uint8_t> bytes{c.id};
        client.handleMessage(listingMessage(bytes, client.getMasterAddress()));
        EXPECT_TRUE(clientHost.heard(c.event, c.id));
        EXPECT_EQ(reports.count() > 0, c.reported);
        EXPECT_FALSE(client.isFetchPending()); // a later request starts a new attempt
        // The notice was passed in by hand, while the fetch began a real attempt on the client's
        // own peer. That peer is shut down so the next case starts from the same state.
        client.shutdownOwnPeer();
    }
    // The service's refusals and unknown messages are reported, with nothing broadcast.
    for (uint8_t id : {kMsgListingQueryRefused, kMsgListingUpdateRefused, uint8_t(99)}) {
        // Emptied so that the check below covers this message alone.
        clientHost.events.clear();
        ReportCapture reports;
        std::vector<uint8_t> bytes{id};
        client.handleMessage(listingMessage(bytes, client.getMasterAddress()));
        EXPECT_EQ(reports.count(), 1u) << int(id);
        EXPECT_TRUE(clientHost.events.empty());
    }
}

// The manager table makes a missing manager and resets it through the object's operation: that reset is
// the listing's own, back to the defaults of a new manager.
TEST_F(ListingTest, AResetThroughTheObjectGivesBackTheDefaultsOfANewManager) {
    publish();
    // Both settings are moved off their defaults first, otherwise the checks after the reset would
    // pass without it.
    server.setRefreshPeriod(3);
    server.setExcludeHostPlayer(true);
    // The call goes through the base class, so it tests that the listing's reset is reached when
    // the caller knows nothing but an Object.
    Object& object = server;
    object.reset();
    EXPECT_TRUE(server.getTitle().empty());
    EXPECT_EQ(server.getRowId(), -1);
    EXPECT_FALSE(server.isPublished());
    EXPECT_FALSE(server.isPublishPending());
    EXPECT_EQ(server.getRefreshPeriod(), kDefaultListingRefreshSeconds);
    EXPECT_FALSE(server.getExcludeHostPlayer());
    // SetUp gave the server a loopback address and the test master's port, so these two checks
    // show that the reset drops them as well.
    EXPECT_EQ(server.getMasterAddress().address, 0u);
    EXPECT_EQ(server.getMasterPort(), kDefaultMasterServerPort);
    EXPECT_FALSE(server.getOwnPeer()->isRunning());
}

} // namespace vireo
