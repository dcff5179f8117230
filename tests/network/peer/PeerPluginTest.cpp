// The peer's plugin clients against small servers of the test's own on 127.0.0.1 (a second peer that speaks
// the messages the clients expect): the data table and its received form (bounds, repeated rows, indices and
// lengths of 0xFFFFFFFF), the table client's query, update and removal requests; the traversal client's
// exchange with a facilitator that brings two peers together, its punch schedule to a silent target (time
// driven through the peer clock) and its port answer; the connectivity test client's results by a zero byte
// on its test socket, by a result message and by an unconnected result, its answer to a server instruction,
// and truncated server messages.
#include "network/peer/ConnectivityTestClient.h"
#include "network/peer/DataTable.h"
#include "network/peer/NatTraversalClient.h"
#include "network/peer/PeerFoundation.h"
#include "network/peer/UdpPeer.h"
#include "network/peer/UdpPeerTestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vireo {

namespace {

const uint32_t kPluginTestLoopback = inet_addr("127.0.0.1");

// Holds the shared text compressor for tests that write texts without a peer or table alive.
struct PluginTestTexts {
    PluginTestTexts() { TextCompressor::retainShared(); }
    ~PluginTestTexts() { TextCompressor::releaseShared(); }
};

bool pluginTestStart(UdpPeer& peer) {
    peer.setIncomingLimit(4);
    const SocketSpec spec(0, "127.0.0.1");
    return peer.startup(4, 0, &spec, 1);
}

uint16_t pluginTestPort(UdpPeer& peer) {
    return UdpSocket::getBoundPort(peer.socketOf(AddressOrId()));
}

// Connects the client to the server and waits until both sides know it.
bool pluginTestConnect(UdpPeer& client, UdpPeer& server) {
    if (!client.connect("127.0.0.1", pluginTestPort(server), nullptr, 0)) {
        return false;
    }
    InboundMessage* accepted = peerTestWaitForId(client, kMsgJoinAccepted);
    InboundMessage* confirmed = peerTestWaitForId(server, kMsgJoinConfirm);
    const bool both = accepted != nullptr && confirmed != nullptr;
    client.releaseInboundMessage(accepted);
    server.releaseInboundMessage(confirmed);
    return both;
}

std::vector<uint8_t> pluginTestPayload(InboundMessage* packet, UdpPeer& owner) {
    std::vector<uint8_t> bytes;
    if (packet != nullptr) {
        bytes.assign(packet->data, packet->data + packet->length);
        owner.releaseInboundMessage(packet);
    }
    return bytes;
}

void pluginTestText(BitStream& stream, const char* text, int32_t capacity) {
    getTextCompressor()->encodeText(text, capacity, stream, 0);
}

void pluginTestByte(BitStream& stream, uint8_t value) {
    stream.appendBits(&value, 8, true);
}

// A table form as the service writes it: columns (name, type), then rows of (column index, cell).
struct FormCell {
    uint32_t column;
    double number;
};

std::vector<uint8_t> pluginTestForm(uint32_t columnCount, uint32_t rowCount,
                                    const std::vector<uint32_t>& rowIds, const std::vector<FormCell>& cells) {
    BitStream stream;
    stream.appendValue(columnCount);
    for (uint32_t i = 0; i < columnCount && i < 3; ++i) {
        const std::string name = "c" + std::to_string(i);
        pluginTestText(stream, name.c_str(), 32);
        pluginTestByte(stream, kColumnNumeric);
    }
    stream.appendValue(rowCount);
    for (uint32_t id : rowIds) {
        stream.appendValue(id);
        stream.appendValue(uint32_t(cells.size()));
        for (const FormCell& cell : cells) {
            stream.appendValue(cell.column);
            TableCell value;
            value.setNumber(cell.number);
            value.transferOut(stream, kColumnNumeric);
        }
    }
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getBytesUsed());
}

} // namespace

// ---- data table ----

TEST(PeerPluginTest, TableColumnsReachEveryRowAndRepeatedRowsAreRefused) {
    DataTable table;
    EXPECT_EQ(table.appendColumn("", kColumnNumeric), -1);
    EXPECT_EQ(table.appendColumn("score", kColumnNumeric), 0);
    ASSERT_NE(table.insertRow(7), nullptr);
    EXPECT_EQ(table.insertRow(7), nullptr);
    EXPECT_EQ(table.appendColumn("blob", kColumnBinary), 1);
    ASSERT_EQ(table.row(7)->size(), 2u);
    EXPECT_TRUE((*table.row(7))[1]->isEmpty);
    EXPECT_TRUE(table.deleteRow(7));
    EXPECT_FALSE(table.deleteRow(7));
}

TEST(PeerPluginTest, CellsKeepTheirValuesThroughTheirStreamForm) {
    PluginTestTexts texts;
    TableCell number;
    number.setNumber(int32_t(-12));
    TableCell text;
    text.setString("hello");
    TableCell blob;
    const uint8_t bytes[5] = {0, 1, 2, 254, 255};
    blob.setBinary(bytes, 5);
    TableCell pointer;
    pointer.setPointer(0xDEADBEEF);
    TableCell empty;
    BitStream stream;
    number.transferOut(stream, kColumnNumeric);
    text.transferOut(stream, kColumnString);
    blob.transferOut(stream, kColumnBinary);
    pointer.transferOut(stream, kColumnPointer);
    const uint32_t beforeEmpty = stream.getBitsUsed();
    empty.transferOut(stream, kColumnBinary);
    EXPECT_EQ(stream.getBitsUsed() - beforeEmpty, 1u);
    TableCell read;
    ASSERT_TRUE(TableCell::transferIn(stream, read, kColumnNumeric));
    EXPECT_EQ(read.numericValue, -12.0);
    ASSERT_TRUE(TableCell::transferIn(stream, read, kColumnString));
    EXPECT_STREQ(reinterpret_cast<const char*>(read.bytes), "hello");
    EXPECT_EQ(read.numericValue, 6.0);
    ASSERT_TRUE(TableCell::transferIn(stream, read, kColumnBinary));
    EXPECT_EQ(read.numericValue, 5.0);
    EXPECT_EQ(std::memcmp(read.bytes, bytes, 5), 0);
    ASSERT_TRUE(TableCell::transferIn(stream, read, kColumnPointer));
    EXPECT_EQ(read.pointerValue, 0xDEADBEEFu);
    ASSERT_TRUE(TableCell::transferIn(stream, read, kColumnBinary));
    EXPECT_TRUE(read.isEmpty);
}

struct TableFormCase {
    const char* name;
    // Made when the test runs: the forms' texts need the shared compressor.
    std::function<std::vector<uint8_t>()> form;
    bool accepted;
};

class PeerTableFormTest : public testing::TestWithParam<TableFormCase> {};

TEST_P(PeerTableFormTest, IsReadOrRefusedByItsBounds) {
    PluginTestTexts texts;
    const TableFormCase& row = GetParam();
    DataTable table;
    const std::vector<uint8_t> form = row.form();
    EXPECT_EQ(table.readFromBytes(form.data(), uint32_t(form.size())), row.accepted);
    if (row.accepted) {
        ASSERT_NE(table.row(5), nullptr);
        ASSERT_EQ(table.row(5)->size(), table.columns().size());
        const TableCell* last = (*table.row(5))[table.columns().size() - 1];
        EXPECT_FALSE(last->isEmpty);
        EXPECT_EQ(last->numericValue, table.columns().size() == 2 ? 2.5 : 3.0);
    }
}

std::vector<uint8_t> pluginTestBinaryLengthForm(uint32_t length) {
    BitStream stream;
    stream.appendValue(uint32_t(1));
    pluginTestText(stream, "blob", 32);
    pluginTestByte(stream, kColumnBinary);
    stream.appendValue(uint32_t(1));
    stream.appendValue(uint32_t(5));
    stream.appendValue(uint32_t(1));
    stream.appendValue(uint32_t(0));
    stream.appendZeroBit();
    stream.appendValue(length);
    stream.alignAndAppendBytes("abc", 3);
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getBytesUsed());
}

INSTANTIATE_TEST_SUITE_P(
    PeerPluginTest, PeerTableFormTest,
    testing::Values(
        TableFormCase{"Valid",
                      [] {
                          return pluginTestForm(2, 1, {5}, {{1, 2.5}});
                      },
                      true},
        TableFormCase{"TooManyColumns", [] { return pluginTestForm(10001, 0, {}, {}); }, false},
        TableFormCase{"ColumnCountOfAllOnes", [] { return pluginTestForm(0xFFFFFFFF, 0, {}, {}); }, false},
        TableFormCase{"TooManyRows", [] { return pluginTestForm(2, 100001, {}, {}); }, false},
        TableFormCase{"RowCountOfAllOnes", [] { return pluginTestForm(2, 0xFFFFFFFF, {}, {}); }, false},
        TableFormCase{"RepeatedRowId",
                      [] {
                          return pluginTestForm(2, 2, {5, 5}, {{1, 2.5}});
                      },
                      false},
        TableFormCase{"ColumnIndexOutside",
                      [] {
                          return pluginTestForm(2, 1, {5}, {{2, 1.0}});
                      },
                      false},
        TableFormCase{"ColumnIndexOfAllOnes",
                      [] {
                          return pluginTestForm(2, 1, {5}, {{0xFFFFFFFF, 1.0}});
                      },
                      false},
        TableFormCase{"BinaryLengthOfAllOnes", [] { return pluginTestBinaryLengthForm(0xFFFFFFFF); }, false},
        TableFormCase{"BinaryLongerThanItsBytes", [] { return pluginTestBinaryLengthForm(4); }, false},
        TableFormCase{"BinaryOfItsBytes", [] { return pluginTestBinaryLengthForm(3); }, true},
        TableFormCase{"Truncated",
                      [] {
                          return std::vector<uint8_t>{0, 0};
                      },
                      false}),
    [](const testing::TestParamInfo<TableFormCase>& info) { return std::string(info.param.name); });

TEST(PeerPluginTest, TableClientRequestsReachTheServiceInTheirWireForm) {
    TableServiceClient tables; // outlives the peers: they tell their plugins when they stop
    UdpPeer service;
    UdpPeer client;
    ASSERT_TRUE(pluginTestStart(service));
    ASSERT_TRUE(pluginTestStart(client));
    client.addPlugin(&tables);
    ASSERT_TRUE(pluginTestConnect(client, service));
    const NetAddress serviceAddress(kPluginTestLoopback, pluginTestPort(service));
    const uint8_t tag[3] = {'g', 'm', 's'};
    const char* columns[2] = {"name", "port"};
    TableQueryFilter filters[2];
    std::strcpy(filters[0].columnName, "port");
    filters[0].operation = 2;
    filters[0].cell.setNumber(7777.0);
    std::strcpy(filters[1].columnName, "name");
    filters[1].operation = 6;
    const uint32_t ids[1] = {42};
    TableCellUpdate update;
    std::strcpy(update.columnName, "name");
    update.columnType = kColumnString;
    update.cell.setString("arena");
    tables.writeRow(tag, "servers", nullptr, 1, true, 9, &update, 0, serviceAddress, false); // no updates
    tables.writeRow(tag, "", nullptr, 1, true, 9, &update, 1, serviceAddress, false);        // no table
    tables.requestRows(tag, "servers", nullptr, columns, 2, filters, 2, ids, 1, serviceAddress, false);
    tables.writeRow(tag, "servers", "secret", 1, true, 9, &update, 1, serviceAddress, false);
    tables.deleteRow("servers", "secret", 9, serviceAddress, false);

    std::vector<uint8_t> query = pluginTestPayload(peerTestWaitForId(service, kMsgTableQuery), service);
    ASSERT_FALSE(query.empty());
    BitStream reader(query.data(), uint32_t(query.size()), false);
    reader.skipBytes(1);
    uint8_t gotTag[3];
    ASSERT_TRUE(reader.takeBytes(gotTag, 3));
    EXPECT_EQ(std::memcmp(gotTag, tag, 3), 0);
    char text[257];
    ASSERT_TRUE(getTextCompressor()->decodeText(text, 32, reader, 0));
    EXPECT_STREQ(text, "servers");
    EXPECT_FALSE(reader.takeBit()); // no password: a single 0 bit
    uint8_t count = 0;
    ASSERT_TRUE(reader.takeBits(&count, 8, true));
    EXPECT_EQ(count, 2);
    ASSERT_TRUE(getTextCompressor()->decodeText(text, 256, reader, 0));
    EXPECT_STREQ(text, "name");
    ASSERT_TRUE(getTextCompressor()->decodeText(text, 256, reader, 0));
    ASSERT_TRUE(reader.takeBits(&count, 8, true));
    EXPECT_EQ(count, 2);
    uint8_t type = 0;
    uint8_t operation = 0;
    ASSERT_TRUE(getTextCompressor()->decodeText(text, 64, reader, 0));
    ASSERT_TRUE(reader.takeBits(&type, 8, true));
    ASSERT_TRUE(reader.takeBits(&operation, 8, true));
    EXPECT_EQ(operation, 2);
    TableCell operand;
    ASSERT_TRUE(TableCell::transferIn(reader, operand, type));
    EXPECT_EQ(operand.numericValue, 7777.0);
    ASSERT_TRUE(getTextCompressor()->decodeText(text, 64, reader, 0));
    ASSERT_TRUE(reader.takeBits(&type, 8, true));
    ASSERT_TRUE(reader.takeBits(&operation, 8, true));
    EXPECT_EQ(operation, 6); // and no operand follows
    ASSERT_TRUE(reader.takeBits(&count, 8, true));
    EXPECT_EQ(count, 1);
    uint32_t rowId = 0;
    ASSERT_TRUE(reader.takeValue(&rowId));
    EXPECT_EQ(rowId, 42u);

    // The next messages are the one update (the two empty ones sent nothing) and the removal.
    InboundMessage* next = peerTestWaitFor(service, [](const InboundMessage& packet) {
        return packet.data[0] == kMsgTableUpdateRow || packet.data[0] == kMsgTableRemoveRow;
    });
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->data[0], kMsgTableUpdateRow);
    service.releaseInboundMessage(next);
    std::vector<uint8_t> removal = pluginTestPayload(peerTestWaitForId(service, kMsgTableRemoveRow), service);
    ASSERT_FALSE(removal.empty());
    BitStream removalReader(removal.data(), uint32_t(removal.size()), false);
    removalReader.skipBytes(1);
    ASSERT_TRUE(getTextCompressor()->decodeText(text, 32, removalReader, 0));
    EXPECT_TRUE(removalReader.takeBit());
    ASSERT_TRUE(getTextCompressor()->decodeText(text, 32, removalReader, 0));
    EXPECT_STREQ(text, "secret");
    ASSERT_TRUE(removalReader.takeValue(&rowId));
    EXPECT_EQ(rowId, 9u);

    // The service answers with a table; the client reads what it answered.
    std::vector<uint8_t> answer = pluginTestForm(2, 1, {5}, {{1, 2.5}});
    answer.insert(answer.begin(), uint8_t(150));
    service.queueSend(answer.data(), int32_t(answer.size()), kPriorityHigh, kGuaranteedInOrder, 0,
                      AddressOrId::fromAddress(NetAddress(kPluginTestLoopback, pluginTestPort(client))),
                      false);
    std::vector<uint8_t> received = pluginTestPayload(peerTestWaitForId(client, 150), client);
    ASSERT_FALSE(received.empty());
    DataTable table;
    ASSERT_TRUE(table.readFromBytes(received.data() + 1, uint32_t(received.size() - 1)));
    EXPECT_EQ((*table.row(5))[1]->numericValue, 2.5);
    client.shutdown(0);
    service.shutdown(0);
    client.removePlugin(&tables);
}

// ---- traversal ----

namespace {

// The facilitator's start message for one side: the other's addresses and identifier.
void pluginTestSendStart(UdpPeer& facilitator, const NetAddress& to, uint16_t attempt,
                         const NetAddress& external, const NetAddress& internal, const PeerId& targetId,
                         bool initiator) {
    BitStream stream;
    pluginTestByte(stream, kMsgTimePrefix);
    stream.appendValue(getTimeMilliseconds());
    pluginTestByte(stream, kMsgTraversalStart);
    stream.appendValue(attempt);
    external.transferOut(stream);
    for (int i = 0; i < 10; ++i) {
        internal.transferOut(stream);
    }
    stream.appendValue(targetId.value());
    stream.appendFlag(initiator);
    facilitator.queueSendStream(stream, kPriorityHigh, kGuaranteedInOrder, 0, AddressOrId::fromAddress(to),
                                false);
}

} // namespace

TEST(PeerPluginTest, TraversalThroughAFacilitatorSucceedsOnBothSides) {
    NatTraversalClient firstClient;
    NatTraversalClient secondClient;
    UdpPeer facilitator;
    UdpPeer first;
    UdpPeer second;
    ASSERT_TRUE(pluginTestStart(facilitator));
    ASSERT_TRUE(pluginTestStart(first));
    ASSERT_TRUE(pluginTestStart(second));
    first.addPlugin(&firstClient);
    second.addPlugin(&secondClient);
    ASSERT_TRUE(pluginTestConnect(first, facilitator));
    ASSERT_TRUE(pluginTestConnect(second, facilitator));
    const NetAddress facilitatorAddress(kPluginTestLoopback, pluginTestPort(facilitator));
    const NetAddress firstAddress(kPluginTestLoopback, pluginTestPort(first));
    const NetAddress secondAddress(kPluginTestLoopback, pluginTestPort(second));
    EXPECT_FALSE(firstClient.requestTraversal(second.getOwnId(), NetAddress(kPluginTestLoopback, 1)));
    ASSERT_TRUE(firstClient.requestTraversal(second.getOwnId(), facilitatorAddress));
    std::vector<uint8_t> request =
        pluginTestPayload(peerTestWaitForId(facilitator, kMsgTraversalRequest), facilitator);
    ASSERT_EQ(request.size(), 9u);
    BitStream requestReader(request.data(), 9, false);
    requestReader.skipBytes(1);
    uint64_t asked = 0;
    requestReader.takeValue(&asked);
    EXPECT_EQ(asked, second.getOwnId().value());
    // The port question is answered with this side's port as the facilitator saw it.
    const uint8_t question[3] = {kMsgTraversalPortQuery, 0x12, 0x34};
    facilitator.queueSend(question, 3, kPriorityHigh, kGuaranteedInOrder, 0,
                          AddressOrId::fromAddress(firstAddress), false);
    pluginTestSendStart(facilitator, firstAddress, 9, secondAddress, secondAddress, second.getOwnId(), true);
    pluginTestSendStart(facilitator, secondAddress, 9, firstAddress, firstAddress, first.getOwnId(), false);
    uint8_t firstOutcome = 0;
    uint8_t secondOutcome = 0;
    for (int i = 0; i < 20000 && (firstOutcome == 0 || secondOutcome == 0); ++i) {
        for (int side = 0; side < 2; ++side) {
            UdpPeer& peer = side == 0 ? first : second;
            uint8_t& outcome = side == 0 ? firstOutcome : secondOutcome;
            if (InboundMessage* packet = peer.nextMessage()) {
                if (packet->data[0] == kMsgTraversalSucceeded || packet->data[0] == kMsgTraversalFailed) {
                    outcome = packet->data[0];
                    EXPECT_EQ(packet->data[1], side == 0 ? 1 : 0);
                }
                peer.releaseInboundMessage(packet);
            }
        }
        poll(nullptr, 0, 1);
    }
    EXPECT_EQ(firstOutcome, kMsgTraversalSucceeded);
    EXPECT_EQ(secondOutcome, kMsgTraversalSucceeded);
    std::vector<uint8_t> answer =
        pluginTestPayload(peerTestWaitForId(facilitator, kMsgTraversalPortQuery), facilitator);
    ASSERT_EQ(answer.size(), 5u);
    EXPECT_EQ(answer[1], 0x12);
    EXPECT_EQ(answer[2], 0x34);
    EXPECT_EQ(uint16_t(answer[3] << 8 | answer[4]), firstAddress.port);
    EXPECT_FALSE(pluginTestPayload(peerTestWaitForId(facilitator, kMsgTraversalOver), facilitator).empty());
    first.shutdown(0);
    second.shutdown(0);
    facilitator.shutdown(0);
    first.removePlugin(&firstClient);
    second.removePlugin(&secondClient);
}

TEST(PeerPluginTest, TraversalToASilentTargetFollowsTheScheduleAndFails) {
    NatTraversalClient client;
    UdpPeer facilitator;
    UdpPeer peer;
    ASSERT_TRUE(pluginTestStart(facilitator));
    ASSERT_TRUE(pluginTestStart(peer));
    peer.addPlugin(&client);
    ASSERT_TRUE(pluginTestConnect(peer, facilitator));
    PeerTestRawSocket silent;
    const NetAddress silentAddress(kPluginTestLoopback, silent.port());
    const NetAddress peerAddress(kPluginTestLoopback, pluginTestPort(peer));
    // A truncated facilitator notice passes on untouched; a full one from another attempt does too.
    const uint8_t truncated[3] = {kMsgTraversalTargetBusy, 1, 2};
    facilitator.queueSend(truncated, 3, kPriorityHigh, kGuaranteedInOrder, 0,
                          AddressOrId::fromAddress(peerAddress), false);
    EXPECT_EQ(pluginTestPayload(peerTestWaitForId(peer, kMsgTraversalTargetBusy), peer).size(), 3u);
    pluginTestSendStart(facilitator, peerAddress, 3, silentAddress, silentAddress, PeerId(1234), true);
    for (int i = 0; i < 20000 && client.nextActionTime == 0; ++i) {
        peer.releaseInboundMessage(peer.nextMessage());
        poll(nullptr, 0, 1);
    }
    ASSERT_NE(client.nextActionTime, 0u);
    // The whole schedule at once: 10 internal probes, the pause, 8 + 8 external probes, the end wait.
    advancePeerClock(5000 * 1000);
    InboundMessage* outcome = peerTestWaitForId(peer, kMsgTraversalFailed);
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->data[1], 1);
    peer.releaseInboundMessage(outcome);
    uint32_t punches = 0;
    while (!silent.receiveWithin(50).empty()) {
        ++punches;
    }
    // Every punch to the internal addresses and the first external port lands here (the next port is
    // another one's).
    EXPECT_EQ(punches, 10u + 8u);
    peer.shutdown(0);
    facilitator.shutdown(0);
    peer.removePlugin(&client);
}

// ---- connectivity test ----

TEST(PeerPluginTest, ConnectivityTestReportsWhatTheServerAnswered) {
    ConnectivityTestClient client;
    UdpPeer server;
    UdpPeer peer;
    ASSERT_TRUE(pluginTestStart(server));
    ASSERT_TRUE(pluginTestStart(peer));
    peer.addPlugin(&client);
    ASSERT_TRUE(pluginTestConnect(peer, server));
    const NetAddress peerAddress(kPluginTestLoopback, pluginTestPort(peer));
    const AddressOrId toPeer = AddressOrId::fromAddress(peerAddress);
    testing::internal::CaptureStdout();

    // A zero byte on the test socket: result 0, and the server is told to stop.
    client.start(kPluginTestLoopback, pluginTestPort(server));
    const uint16_t firstPort = client.testPort;
    client.start(kPluginTestLoopback, pluginTestPort(server)); // running: nothing more is sent
    std::vector<uint8_t> startMessage =
        pluginTestPayload(peerTestWaitForId(server, kMsgConnectivityTest), server);
    ASSERT_EQ(startMessage.size(), 4u);
    BitStream startReader(startMessage.data(), 4, false);
    startReader.skipBytes(1);
    EXPECT_TRUE(startReader.takeBit());
    uint16_t announced = 0;
    ASSERT_TRUE(startReader.takeValue(&announced));
    EXPECT_EQ(announced, firstPort);
    PeerTestRawSocket raw;
    const uint8_t one = 1;
    const uint8_t zero = 0;
    raw.send(&one, 1, firstPort); // ignored
    raw.send(&zero, 1, firstPort);
    InboundMessage* result = peerTestWaitForId(peer, kMsgConnectivityResult);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->length, 3u);
    EXPECT_EQ(result->data[1], 0);
    peer.releaseInboundMessage(result);
    std::vector<uint8_t> stopMessage =
        pluginTestPayload(peerTestWaitForId(server, kMsgConnectivityTest), server);
    ASSERT_EQ(stopMessage.size(), 2u); // the id and the stop bit
    EXPECT_EQ(stopMessage[1] & 0x80, 0);
    EXPECT_FALSE(client.isRunningTest());

    // A server instruction: the peer's first socket sends [3][its identifier] to the named address; then
    // truncated messages are consumed and the result message ends the test.
    client.start(kPluginTestLoopback, pluginTestPort(server));
    pluginTestPayload(peerTestWaitForId(server, kMsgConnectivityTest), server);
    BitStream instruction;
    pluginTestByte(instruction, kMsgConnectivityTest);
    instruction.appendValue(uint16_t(9));
    instruction.alignAndAppendBytes("127.0.0.1", 9);
    instruction.appendValue(raw.port());
    server.queueSendStream(instruction, kPriorityHigh, kGuaranteedInOrder, 0, toPeer, false);
    const uint8_t shortInstruction[2] = {kMsgConnectivityTest, 0};
    server.queueSend(shortInstruction, 2, kPriorityHigh, kGuaranteedInOrder, 0, toPeer, false);
    const uint8_t shortResult = kMsgConnectivityResult;
    server.queueSend(&shortResult, 1, kPriorityHigh, kGuaranteedInOrder, 0, toPeer, false);
    const uint8_t fullResult[2] = {kMsgConnectivityResult, 5};
    server.queueSend(fullResult, 2, kPriorityHigh, kGuaranteedInOrder, 0, toPeer, false);
    result = peerTestWaitForId(peer, kMsgConnectivityResult);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->data[1], 5);
    peer.releaseInboundMessage(result);
    std::vector<uint8_t> reach = raw.receiveWithin(5000);
    ASSERT_EQ(reach.size(), 9u);
    EXPECT_EQ(reach[0], kConnectivityReachByte);
    BitStream reachReader(reach.data(), 9, false);
    reachReader.skipBytes(1);
    uint64_t id = 0;
    reachReader.takeValue(&id);
    EXPECT_EQ(id, peer.getOwnId().value());

    // An unconnected result of 3 ends the test without the stop message.
    client.start(kPluginTestLoopback, pluginTestPort(server));
    const uint8_t unconnected[2] = {kConnectivityResultMarker, 3};
    ASSERT_TRUE(
        server.sendUnconnectedData("127.0.0.1", peerAddress.port, kMsgUnconnectedData, unconnected, 2));
    result = peerTestWaitForId(peer, kMsgConnectivityResult);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->data[1], 3);
    peer.releaseInboundMessage(result);
    testing::internal::GetCapturedStdout();
    // A result message while no test runs passes on untouched.
    const uint8_t stray[2] = {kMsgConnectivityResult, 9};
    server.queueSend(stray, 2, kPriorityHigh, kGuaranteedInOrder, 0, toPeer, false);
    std::vector<uint8_t> passed = pluginTestPayload(peerTestWaitForId(peer, kMsgConnectivityResult), peer);
    ASSERT_EQ(passed.size(), 2u);
    EXPECT_EQ(passed[1], 9);
    peer.shutdown(0);
    server.shutdown(0);
    peer.removePlugin(&client);
}

} // namespace vireo
