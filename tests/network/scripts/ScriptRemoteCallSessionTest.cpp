// A script's remote call across a real session on 127.0.0.1, on the managed runtime: a server and a
// client manager in one process, each with a replica of the same id on an entity with the remote-call
// script; the client's call to the server arrives with every kind of argument and the client as its
// sender, and the server's call to the others comes back to the client with the server as its sender.
#include "network/NetworkManager.h"
#include "network/ReplicationComponent.h"
#include "network/peer/UdpPeer.h"
#include "scripting/ScriptClassRecord.h"
#include "scripting/ScriptComponentTestWorld.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vireo {

class ScriptRemoteCallSessionTest : public ScriptComponentTestWorld {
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
        // The program's class initialisation installs this listener (class 148's init callback); this
        // world runs only the script component's.
        setAttributedMethodListener(addScriptCallName);
        ScriptComponentTestWorld::SetUp();
        setGameRunning(true);
        scriptingTestInvoke(scriptingTestMethod("RemoteCallScript", "Reset", 0), nullptr);
        server = newManager();
        client = newManager();
    }

    void TearDown() override {
        for (NetworkManager* manager : {client, server}) {
            setManagerInTable(kManagerSlotNetwork, manager);
            manager->disconnect(0, true);
        }
        setManagerInTable(kManagerSlotNetwork, nullptr);
        for (uint32_t handle : handles) {
            freeGcHandle(handle);
        }
        ScriptComponentTestWorld::TearDown();
        setAttributedMethodListener(nullptr);
    }

    static NetworkManager* newManager() {
        auto* manager = static_cast<NetworkManager*>(
            produceObject(NetworkManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotNetwork, manager);
        return manager;
    }

    template <typename Done> bool stepUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            for (NetworkManager* manager : {server, client}) {
                setManagerInTable(kManagerSlotNetwork, manager);
                manager->update();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // An entity of the manager's side with the remote-call script and a replica numbered 1.
    ReplicationComponent* replicaOn(NetworkManager* manager) {
        setManagerInTable(kManagerSlotNetwork, manager);
        Entity* entity = makeEntity(false);
        addScript(entity, "RemoteCallScript");
        auto* replica = static_cast<ReplicationComponent*>(
            produceObject(ReplicationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(replica);
        entity->activate();
        ReplicaId id;
        id.number = 1;
        replica->setReplicaId(id);
        return replica;
    }

    std::vector<ManagedObject*> everything() {
        auto* array = reinterpret_cast<ManagedArray*>(
            scriptingTestInvoke(scriptingTestMethod("RemoteCallScript", "EverythingArguments", 0), nullptr));
        handles.push_back(newStrongGcHandle(reinterpret_cast<ManagedObject*>(array)));
        std::vector<ManagedObject*> values;
        for (uint32_t i = 0; i < managedArrayLength(array); ++i) {
            values.push_back(getManagedArrayElementRef(array, i));
        }
        return values;
    }

    static std::string callLog() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("RemoteCallScript", "Log", 0), nullptr));
    }

    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    std::vector<uint32_t> handles;
};

TEST_F(ScriptRemoteCallSessionTest, ACallGoesFromClientToServerAndBackWithEveryKindOfArgument) {
    setManagerInTable(kManagerSlotNetwork, server);
    ASSERT_EQ(server->startServer(4, 0, false), kNetConnectStarted);
    const int32_t port = server->getOwnPort();
    setManagerInTable(kManagerSlotNetwork, client);
    ASSERT_EQ(client->connect("127.0.0.1", port, 0, ""), kNetConnectStarted);
    ASSERT_TRUE(stepUntil([&] { return client->hasClientRole() && server->getConnectionCount() == 1; }));
    ReplicationComponent* onServer = replicaOn(server);
    ReplicationComponent* onClient = replicaOn(client);
    std::vector<ManagedObject*> arguments = everything();
    // The values as the script's builder made them, as the receiving script writes them down.
    const std::string values = "A.Everything(True,-42,2.5,the red tank,3,0:77:0,1/-2/3.25,0/0.5/0/0.75,"
                               "1|-2|300000,0|255|7|8|9,True|False|True,0.125|-8,alpha||gamma,5,2:9:1,4/5/6,"
                               "0/0/0/1,";

    setManagerInTable(kManagerSlotNetwork, client);
    onClient->callRemote("Everything", kCallTargetServer, arguments.data(), int32_t(arguments.size()));
    EXPECT_EQ(callLog(), "") << "a call to the server does not run on the caller";
    ASSERT_TRUE(stepUntil([&] { return !callLog().empty(); }));
    std::string log = callLog();
    EXPECT_EQ(log.substr(0, values.size()), values);
    // The sender is the client's player, the replica the one called through.
    const std::string fromClient = ":" + std::to_string(client->ownPlayerId) + ":0:1:0);";
    EXPECT_EQ(log.substr(log.size() - fromClient.size()), fromClient) << log;

    scriptingTestInvoke(scriptingTestMethod("RemoteCallScript", "Reset", 0), nullptr);
    setManagerInTable(kManagerSlotNetwork, server);
    onServer->callRemote("Everything", kCallTargetOthers, arguments.data(), int32_t(arguments.size()));
    ASSERT_TRUE(stepUntil([&] { return !callLog().empty(); }));
    log = callLog();
    EXPECT_EQ(log.substr(0, values.size()), values);
    const std::string fromServer = ":" + std::to_string(kServerPlayerId) + ":0:1:0);";
    EXPECT_EQ(log.substr(log.size() - fromServer.size()), fromServer) << log;
    EXPECT_EQ(log.find("A.Everything", 1), std::string::npos) << "one call arrived";
}

} // namespace vireo
