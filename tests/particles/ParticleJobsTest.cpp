// The frame update of many particle systems on the job queue: the same systems (moving world-space cones
// under gravity, each with its own seed) give bit-identical particles with one worker and with eight, and
// with the jobs run on the calling thread; the jobs touch only their own system; a renderer's bounds asked
// for while the jobs run wait for them (the ThreadSanitizer build runs these cases).
#include "ParticleTestWorld.h"

#include <cstring>
#include <vector>

namespace vireo {

class ParticleJobsTest : public ParticleTestWorld {
protected:
    // Every particle array of every system, in order.
    std::vector<uint8_t> runSystems(JobQueue* queue) {
        setPhysicsModuleInterface(&gravity);
        std::vector<ParticleSystemComponent*> systems;
        for (int i = 0; i < 24; ++i) {
            Entity* entity = makeEntity({static_cast<float>(i), 0.0f, 0.0f});
            systems.push_back(makeSystem(entity, [i](ParticleSystemComponent& s) {
                s.settings->randomSeed = 100u + static_cast<uint32_t>(i);
                s.settings->simulateInLocalSpace = false;
                s.startValuesModule.gravityScale = 1.0f;
                s.startValuesModule.startLifetime.scalar = 0.5f + 0.05f * static_cast<float>(i);
                s.startValuesModule.startSpeed.scalar = 3.0f;
                s.emissionModule.rate.scalar = 200.0f + 10.0f * static_cast<float>(i);
                s.emissionModule.burstCount = 1;
                s.emissionModule.burstTimes[0] = 0.3f;
            }));
        }
        for (int f = 0; f < 60; ++f) {
            for (size_t i = 0; i < systems.size(); ++i) {
                transformOf(systems[i])->setWorldPosition({static_cast<float>(i), 0.05f * f, 0.0f});
            }
            frame(kStep, queue);
        }
        std::vector<uint8_t> bytes;
        for (ParticleSystemComponent* system : systems) {
            const ParticleStore& p = system->particles;
            EXPECT_GT(p.size(), 50u);
            auto append = [&bytes](const void* data, size_t size) {
                const auto* b = static_cast<const uint8_t*>(data);
                bytes.insert(bytes.end(), b, b + size);
            };
            append(p.positions.data(), p.size() * sizeof(Vector3));
            append(p.velocities.data(), p.size() * sizeof(Vector3));
            append(p.lifetimes.data(), p.size() * sizeof(float));
            append(p.randomSeeds.data(), p.size() * sizeof(uint32_t));
            append(p.colors.data(), p.size() * sizeof(uint32_t));
            deleteObject(system->getEntity());
            deleteObject(system);
        }
        return bytes;
    }
};

TEST_F(ParticleJobsTest, OneWorkerAndEightWorkersGiveBitIdenticalParticles) {
    const std::vector<uint8_t> inline_ = runSystems(nullptr);
    std::vector<uint8_t> results[2];
    const int32_t workers[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        JobQueue queue(workers[k], JobQueue::kGlobalGroupCount, -1);
        results[k] = runSystems(&queue);
        queue.shutdown();
    }
    ASSERT_EQ(results[0].size(), inline_.size());
    ASSERT_EQ(results[1].size(), inline_.size());
    EXPECT_EQ(std::memcmp(results[0].data(), inline_.data(), inline_.size()), 0);
    EXPECT_EQ(std::memcmp(results[1].data(), inline_.data(), inline_.size()), 0);
    EXPECT_EQ(gravity.offMainThreadReads.load(), 0);
}

TEST_F(ParticleJobsTest, SystemsDeletedOrWhoseMeshChangesWhileTheirJobsRunWaitForThem) {
    // While the frame's jobs run: the mesh the systems emit from changes (their caches are rebuilt only
    // after the jobs), and one system is deleted (its destructor waits for the jobs and leaves the live
    // list).
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    const Vector3 corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const uint16_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->setVertices(corners, 3));
    ASSERT_TRUE(mesh->setIndices(triangle, 3, 0, kMeshTopologyTriangles, kIndices16Bit));
    JobQueue queue(8, JobQueue::kGlobalGroupCount, -1);
    std::vector<ParticleSystemComponent*> systems;
    for (int i = 0; i < 16; ++i) {
        systems.push_back(makeSystem(makeEntity(), [&](ParticleSystemComponent& s) {
            s.emissionModule.rate.scalar = 2000.0f;
            s.startValuesModule.startLifetime.scalar = 1.0f;
            s.shapeModule.shapeType = kShapeMesh;
            s.shapeModule.mesh.instanceId = mesh->getInstanceId();
        }));
    }
    for (int f = 0; f < 8; ++f) {
        time->activeClock.deltaTime = kStep;
        startParticleUpdateOn(&queue);
        const Vector3 moved[3] = {{static_cast<float>(f), 0, 0}, {1, 0, 0}, {0, 1, 0}};
        ASSERT_TRUE(mesh->setVertices(moved, 3));
        ParticleSystemComponent* gone = systems.back();
        systems.pop_back();
        deleteObject(gone);
        finishParticleUpdate();
        const DynamicArray<ParticleSystemComponent*>& live = getLiveParticleSystems();
        EXPECT_EQ(live.size(), systems.size());
        for (size_t i = 0; i < live.size(); ++i) {
            EXPECT_NE(live[i], gone);
            EXPECT_EQ(live[i]->liveIndex, static_cast<int32_t>(i));
        }
        EXPECT_EQ(systems.front()->shapeModule.vertexCache[0].position.x, static_cast<float>(f));
    }
    for (ParticleSystemComponent* system : systems) {
        EXPECT_GT(system->particles.size(), 0u);
        deleteObject(system);
    }
    deleteObject(mesh);
    queue.shutdown();
}

TEST_F(ParticleJobsTest, TheRenderersBoundsReadWhileTheJobsRunWaitForThemAndAreTheFramesOwn) {
    // Moving emitters whose renderers' bounds are asked for (as a script's Renderer.bounds, a 2D collider
    // fitting itself or a navigation obstacle would) while the second group of jobs still simulates them.
    JobQueue queue(8, JobQueue::kGlobalGroupCount, -1);
    std::vector<ParticleSystemComponent*> systems;
    std::vector<ParticleRenderComponent*> renderers;
    for (int i = 0; i < 8; ++i) {
        ParticleSystemComponent* system =
            makeSystem(makeEntity({static_cast<float>(i), 0.0f, 0.0f}), [](ParticleSystemComponent& s) {
                s.settings->simulateInLocalSpace = false;
                s.emissionModule.rate.scalar = 3000.0f;
                s.startValuesModule.startSpeed.scalar = 2.0f;
                s.startValuesModule.startLifetime.scalar = 1.0f;
            });
        auto* renderer = static_cast<ParticleRenderComponent*>(
            produceObject(ParticleRenderComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        system->getEntity()->attachComponent(renderer);
        systems.push_back(system);
        renderers.push_back(renderer);
    }
    for (int f = 0; f < 6; ++f) {
        for (size_t i = 0; i < systems.size(); ++i) {
            transformOf(systems[i])->setWorldPosition({static_cast<float>(i), 0.5f * f, 0.0f});
        }
        time->activeClock.deltaTime = kStep;
        startParticleUpdateOn(&queue);
        std::vector<CenterExtentBox> during;
        for (ParticleRenderComponent* renderer : renderers) {
            renderer->markBoundsDirty();
            during.push_back(renderer->getWorldBounds());
        }
        finishParticleUpdate();
        for (size_t i = 0; i < renderers.size(); ++i) {
            // The bounds of this frame's particles, as the renderer computes them once the frame is done.
            renderers[i]->markBoundsDirty();
            const CenterExtentBox after = renderers[i]->getWorldBounds();
            EXPECT_EQ(std::memcmp(&during[i], &after, sizeof(after)), 0) << f << " " << i;
            EXPECT_GT(after.extent.x, 0.0f) << f << " " << i;
        }
    }
    for (size_t i = 0; i < systems.size(); ++i) {
        deleteObject(systems[i]->getEntity());
        deleteObject(systems[i]);
        deleteObject(renderers[i]);
    }
    queue.shutdown();
}

} // namespace vireo
