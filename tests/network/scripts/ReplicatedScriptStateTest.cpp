// A replica whose state source is a script, on the real managed runtime: the script's serialisation
// callback writes its values through the network stream into a full state, a second replica's script
// reads them back from the message; a pass with nothing changed packs no change, and a pass with one
// changed value carries that one while the reader keeps the others. A callback of two parameters is found
// and called with the call information, whose time stamp is the message's.
#include "network/NetworkEngineMessages.h"
#include "network/NetworkManager.h"
#include "network/ReplicationComponent.h"
#include "network/peer/PeerMessages.h"
#include "scripting/ScriptComponentTestWorld.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

class ReplicatedScriptStateTest : public ScriptComponentTestWorld {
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
        setGameRunning(true);
        manager = static_cast<NetworkManager*>(
            produceObject(NetworkManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotNetwork, manager);
        scriptingTestInvoke(scriptingTestMethod("ReplicatedStateScript", "Reset", 0), nullptr);
        scriptingTestInvoke(scriptingTestMethod("InformedStateScript", "Reset", 0), nullptr);
    }

    void TearDown() override {
        setManagerInTable(kManagerSlotNetwork, nullptr);
        ScriptComponentTestWorld::TearDown();
    }

    ReplicationComponent* replicatedScript(const char* className = "ReplicatedStateScript") {
        Entity* entity = makeEntity();
        ScriptComponent* script = addScript(entity, className);
        auto* replica = static_cast<ReplicationComponent*>(
            produceObject(ReplicationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(replica);
        replica->setStateSource(script);
        ReplicaId id;
        id.number = 3;
        replica->setReplicaId(id);
        return replica;
    }

    // Reads the message's header as the manager's state handler does, then hands the rest to the replica.
    static void deliver(BitStream& message, ReplicationComponent& receiver, double timeStamp = 0.0) {
        BitStream in(message.getData(), message.getBytesUsed(), true);
        in.setBitLength(message.getBitsUsed());
        uint8_t id = 0;
        uint64_t time = 0;
        ReplicaId replicaId;
        ASSERT_TRUE(in.takeBits(&id, 8, true));
        ASSERT_EQ(id, kMsgTimePrefix);
        ASSERT_TRUE(in.takeValue(&time));
        ASSERT_TRUE(in.takeBits(&id, 8, true));
        ASSERT_TRUE(readReplicaId(in, &replicaId));
        receiver.receiveState(in, timeStamp, id);
    }

    static std::string received() {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("ReplicatedStateScript", "Received", 0), nullptr));
    }

    static void set(const char* step) {
        scriptingTestInvoke(scriptingTestMethod("ReplicatedStateScript", step, 0), nullptr);
    }

    NetworkManager* manager = nullptr;
};

TEST_F(ReplicatedScriptStateTest, AScriptsValuesTravelInAFullStateThenOnlyWhenTheyChange) {
    ReplicationComponent* sender = replicatedScript();
    ReplicationComponent* receiver = replicatedScript();
    set("SetFirst");
    BitStream message;
    DynamicArray<uint8_t> sent;
    const DynamicArray<uint8_t> empty;
    bool changed = false;
    ASSERT_TRUE(sender->packState(message, &sent, &empty, kEngineMsgStateInitial, &changed));
    EXPECT_TRUE(changed);
    deliver(message, *receiver);
    EXPECT_EQ(received(), "5|1,2,3|the red tank|2|read");

    DynamicArray<uint8_t> idle;
    ASSERT_TRUE(sender->packState(message, &idle, &sent, kEngineMsgStateUpdate, &changed));
    EXPECT_FALSE(changed) << "nothing moved, so nothing is sent";

    set("SetCountOnly");
    DynamicArray<uint8_t> next;
    ASSERT_TRUE(sender->packState(message, &next, &idle, kEngineMsgStateUpdate, &changed));
    EXPECT_TRUE(changed);
    deliver(message, *receiver);
    EXPECT_EQ(received(), "6|1,2,3|the red tank|5|read");
}

TEST_F(ReplicatedScriptStateTest, ATwoParameterCallbackGetsTheCallInformationWithTheMessagesTime) {
    ReplicationComponent* sender = replicatedScript("InformedStateScript");
    ReplicationComponent* receiver = replicatedScript("InformedStateScript");
    scriptingTestInvoke(scriptingTestMethod("InformedStateScript", "SetOutgoing", 0), nullptr);
    BitStream message;
    DynamicArray<uint8_t> sent;
    const DynamicArray<uint8_t> empty;
    bool changed = false;
    ASSERT_TRUE(sender->packState(message, &sent, &empty, kEngineMsgStateInitial, &changed));
    EXPECT_TRUE(changed);
    deliver(message, *receiver, 2.5);
    EXPECT_EQ(scriptingTestText(
                  scriptingTestInvoke(scriptingTestMethod("InformedStateScript", "Seen", 0), nullptr)),
              "wrote 41 at 0;read 41 at 2.5;");
}

} // namespace vireo
