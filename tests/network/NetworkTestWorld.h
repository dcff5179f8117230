#pragma once
// The world of the network manager tests: the entity classes, the enable-able component base, the network
// manager and the replicated component, with the game running. Several managers may live in it: the one
// that runs is put in manager-table slot 13 first (replicas find their manager there), so a server and a
// client share one process and one world, each with its own peer on 127.0.0.1.

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "network/NetworkManager.h"
#include "network/ReplicationComponent.h"
#include "network/peer/UdpPeer.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vireo::test {

class NetworkTestWorld : public testing::Test {
protected:
    void SetUp() override { startWorld(nullptr); }

    // Starts the world with the network classes and moreClasses (null: none), which a fixture uses to add
    // the classes of the components it replicates.
    void startWorld(EntityTestWorldStep moreClasses) {
        s_moreClasses = moreClasses;
        startEntityTestWorld(
            [] {
                static const bool recorded = [] {
                    registerEnableableComponentCallbacks();
                    registerClassCallbacks(NetworkManager::kClassId, registerNetworkManagerClass, nullptr,
                                           nullptr, nullptr);
                    registerReplicationComponentClass();
                    return true;
                }();
                (void)recorded;
                if (s_moreClasses != nullptr) {
                    s_moreClasses();
                }
            },
            &runClassInitCallbacks);
        setGameRunning(true);
    }

    void TearDown() override {
        for (NetworkManager* manager : managers) {
            setManagerInTable(kManagerSlotNetwork, manager);
            manager->disconnect(0, true);
        }
        setManagerInTable(kManagerSlotNetwork, nullptr);
        stopEntityTestWorld(afterObjectsDeleted);
        managers.clear();
    }

    NetworkManager* newManager() {
        auto* manager = static_cast<NetworkManager*>(
            produceObject(NetworkManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        managers.push_back(manager);
        setManagerInTable(kManagerSlotNetwork, manager);
        return manager;
    }

    // Makes manager the one replicas see, then runs its frame operation.
    static void step(NetworkManager* manager) {
        setManagerInTable(kManagerSlotNetwork, manager);
        manager->update();
    }

    // Steps every manager until done() holds; false when it does not within the deadline.
    template <typename Done> bool stepUntil(Done done, int milliseconds = 10000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            for (NetworkManager* manager : managers) {
                step(manager);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // A server on an ephemeral port and a client connected to it; both are stepped until the welcome.
    void startServerAndClient() {
        server = newManager();
        client = newManager();
        setManagerInTable(kManagerSlotNetwork, server);
        ASSERT_EQ(server->startServer(4, 0, false), kNetConnectStarted);
        const int32_t port = server->getOwnPort();
        ASSERT_GT(port, 0);
        setManagerInTable(kManagerSlotNetwork, client);
        ASSERT_EQ(client->connect("127.0.0.1", port, 0, ""), kNetConnectStarted);
        ASSERT_TRUE(stepUntil([&] { return client->hasClientRole() && server->getConnectionCount() == 1; }));
    }

    // An active entity with a transform (at position) and a replica of it.
    static Entity* newReplicatedEntity(const Vector3& position, bool activate) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setLocalPosition(position);
        auto* replica = static_cast<ReplicationComponent*>(
            produceObject(ReplicationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(replica);
        replica->reset();
        if (activate) {
            entity->activate();
        } else {
            // A template: active as stored, never awoken; its clones come alive.
            entity->active = 1;
        }
        return entity;
    }

    static ReplicationComponent* replicaOf(Entity* entity) {
        for (size_t i = 0; i < entity->getComponentCount(); ++i) {
            Component* component = entity->getComponentAt(i);
            if (component->getClassId() == ReplicationComponent::kClassId) {
                return static_cast<ReplicationComponent*>(component);
            }
        }
        return nullptr;
    }

    static Transform* transformOf(Entity* entity) { return static_cast<Transform*>(entity->getTransform()); }

    // Run by the tear-down once the objects are gone (the fixture's module shut-downs).
    EntityTestWorldStep afterObjectsDeleted = nullptr;
    static inline EntityTestWorldStep s_moreClasses = nullptr;
    DynamicArray<NetworkManager*> managers;
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
};

} // namespace vireo::test
