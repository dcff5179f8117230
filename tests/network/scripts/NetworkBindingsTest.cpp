// The network bindings on the managed runtime, with a network manager in its slot and no peer running:
// a group number taken modulo 32, replica ids compared on all three words and their two text forms, a
// player that is not connected having port 0, a connection limit of -1 becoming the player count, the
// stored connection-test result given back without force, a send rate of 0 refused, a released ping
// that is no longer done, has no time and no host, the event receiver kept alive by the manager until
// replaced, the listing's own receiver null, and a received server list given to scripts as host records
// with every field.
#include "network/AddressServices.h"
#include "network/NetworkManager.h"
#include "network/NetworkSessionManager.h"
#include "network/ReplicationComponent.h"
#include "network/peer/BitStream.h"
#include "network/peer/DataTable.h"
#include "network/peer/TextCompressor.h"
#include "network/peer/UdpPeer.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptComponentTestWorld.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {

class NetworkBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        // The registration callbacks outlive a registry: the network classes join every later world.
        static const bool recorded = [] {
            registerClassCallbacks(NetworkManager::kClassId, registerNetworkManagerClass, nullptr, nullptr,
                                   nullptr);
            registerReplicationComponentClass();
            return true;
        }();
        (void)recorded;
        ScriptComponentTestWorld::SetUp();
        manager = static_cast<NetworkManager*>(
            produceObject(NetworkManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotNetwork, manager);
    }

    void TearDown() override {
        setManagerInTable(kManagerSlotNetwork, nullptr);
        ScriptComponentTestWorld::TearDown();
    }

    static std::string probe(const char* name) {
        ManagedObject* result =
            scriptingTestInvoke(scriptingTestMethod("NetworkBindingProbes", name, 0), nullptr);
        return result != nullptr ? scriptingTestText(result) : std::string();
    }

    NetworkManager* manager = nullptr;
};

TEST_F(NetworkBindingsTest, TheManagersCallsKeepTheirRules) {
    probe("EnableGroup33");
    EXPECT_EQ(manager->groupsSent, 1u << (33 % 32));
    EXPECT_EQ(probe("CompareViewIds"), "False,True") << "ids that differ only in their kind differ";
    EXPECT_EQ(probe("ViewIdText"),
              replicaIdText(ReplicaId{2, 7, 1}) + "|" + replicaIdText(ReplicaId{0, 9, 0}));
    EXPECT_EQ(probe("UnknownPlayerPort"), "0");
    for (int32_t id : {1, 2}) {
        PlayerRecord player;
        player.id = id;
        manager->players.push_back(player);
    }
    EXPECT_EQ(probe("LimitToPlayers"), "2");
    EXPECT_EQ(manager->serverConnectionLimit, 2);
    manager->lastTestResult = 7;
    EXPECT_EQ(probe("CachedTest"), "7,7") << "without force the stored result stands";
    EXPECT_EQ(probe("SendRates"), "30,30") << "a rate of 0 is refused";
    EXPECT_EQ(manager->statePassRate, 30.0f);
}

TEST_F(NetworkBindingsTest, AReleasedPingIsNotDoneAndHasNoTimeNorHost) {
    EXPECT_EQ(probe("PingAfterDispose"), "127.0.0.1,False,0,0");
}

TEST_F(NetworkBindingsTest, TheEventReceiverIsKeptUntilReplacedAndTheListingHasNone) {
    probe("SetReceiver");
    ASSERT_NE(manager->scriptEventReceiver, 0u);
    EXPECT_EQ(scriptingTestText(gcHandleTarget(manager->scriptEventReceiver)), "the receiver");
    probe("ClearReceiver");
    EXPECT_EQ(manager->scriptEventReceiver, 0u);
    EXPECT_EQ(probe("ListingReceiverIsNull"), "True");
}

namespace {

// One listed server as the test's master server sends it.
struct BindingsListedServer {
    int32_t nat;
    const char* title;
    int32_t players;
    int32_t capacity;
    bool password;
    std::vector<std::string> addresses;
    int32_t port;
    const char* description; // null: an empty cell
    const char* serviceText;
};

void bindingsWriteCell(BitStream& stream, uint32_t type, double number, const char* text,
                       const std::vector<uint8_t>* block) {
    TableCell cell;
    if (block != nullptr) {
        cell.setBinary(block->data(), uint32_t(block->size()));
    } else if (type == kColumnString) {
        if (text != nullptr) {
            cell.setString(text);
        }
    } else {
        cell.setNumber(number);
    }
    cell.transferOut(stream, type);
}

// The master server's query result: the four service columns, the eight published ones and the service
// text, one row per server.
std::vector<uint8_t> bindingsServerListMessage(const std::vector<BindingsListedServer>& servers) {
    const uint32_t types[kListingReceivedCells] = {0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 1};
    BitStream stream;
    uint8_t id = kMsgListingQueryResult;
    stream.appendBits(&id, 8, true);
    stream.appendValue(kListingReceivedCells);
    for (uint32_t i = 0; i < kListingReceivedCells; ++i) {
        getTextCompressor()->encodeText(("c" + std::to_string(i)).c_str(), 32, stream, 0);
        uint8_t type = uint8_t(types[i]);
        stream.appendBits(&type, 8, true);
    }
    stream.appendValue(uint32_t(servers.size()));
    for (uint32_t row = 0; row < servers.size(); ++row) {
        const BindingsListedServer& server = servers[row];
        stream.appendValue(row + 1);
        stream.appendValue(kListingReceivedCells);
        std::vector<uint8_t> addresses(server.addresses.size() * kLocalAddressTextBytes, 0);
        for (size_t i = 0; i < server.addresses.size(); ++i) {
            std::memcpy(addresses.data() + i * kLocalAddressTextBytes, server.addresses[i].c_str(),
                        server.addresses[i].size());
        }
        const double numbers[kListingReceivedCells] = {0,
                                                       0,
                                                       0,
                                                       0,
                                                       double(server.nat),
                                                       0,
                                                       double(server.players),
                                                       double(server.capacity),
                                                       server.password ? 1.0 : 0.0,
                                                       0,
                                                       double(server.port),
                                                       0,
                                                       0};
        const char* texts[kListingReceivedCells] = {
            nullptr,           nullptr, nullptr, nullptr, nullptr, server.title,
            nullptr,           nullptr, nullptr, nullptr, nullptr, server.description,
            server.serviceText};
        for (uint32_t i = 0; i < kListingReceivedCells; ++i) {
            stream.appendValue(i);
            bindingsWriteCell(stream, types[i], numbers[i], texts[i], i == 9 ? &addresses : nullptr);
        }
    }
    return std::vector<uint8_t>(stream.getData(), stream.getData() + stream.getBytesUsed());
}

} // namespace

TEST_F(NetworkBindingsTest, AReceivedServerListReachesScriptsAsHostRecords) {
    TextCompressor::retainShared();
    NetworkSessionManager sessions(kMemLabelDefault, kCreateUnlocked);
    setManagerInTable(kManagerSlotNetworkSessions, &sessions);
    const std::vector<BindingsListedServer> servers = {
        {1, "The red race", 3, 8, true, {"10.0.0.1", "192.168.1.4"}, 25000, "weekend cup", "row a"},
        {0, "Blue", 0, 2, false, {"10.0.0.9"}, 25001, nullptr, "row b"},
    };
    std::vector<uint8_t> bytes = bindingsServerListMessage(servers);
    InboundMessage message;
    message.data = bytes.data();
    message.length = uint32_t(bytes.size());
    message.sender = sessions.getMasterAddress();
    sessions.handleMessage(message);

    // No list was asked for, so the category is empty.
    std::string expected;
    for (const BindingsListedServer& server : servers) {
        std::string addresses;
        for (const std::string& address : server.addresses) {
            addresses += (addresses.empty() ? "" : ",") + address;
        }
        expected += std::to_string(server.nat) + "||" + server.title + "|" + std::to_string(server.players) +
                    "|" + std::to_string(server.capacity) + "|" + addresses + "|" +
                    std::to_string(server.port) + "|" + (server.password ? "1" : "0") + "|" +
                    (server.description != nullptr ? server.description : "") + "|" + server.serviceText +
                    ";";
    }
    EXPECT_EQ(probe("ServerList"), expected);
    sessions.clearServerList();
    EXPECT_EQ(probe("ServerList"), "");
    setManagerInTable(kManagerSlotNetworkSessions, nullptr);
    TextCompressor::releaseShared();
}

} // namespace vireo
