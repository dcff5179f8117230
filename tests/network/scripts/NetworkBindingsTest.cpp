// The network bindings on the managed runtime, with a network manager in its slot and no peer running:
// a group number taken modulo 32, replica ids compared on all three words and their two text forms, a
// player that is not connected having port 0, a connection limit of -1 becoming the player count, the
// stored connection-test result given back without force, a send rate of 0 refused, and a released ping
// that is no longer done, has no time and no host.
#include "network/NetworkManager.h"
#include "network/ReplicationComponent.h"
#include "scripting/ScriptComponentTestWorld.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace vireo
