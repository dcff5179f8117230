// The frame update of many particle systems on the job queue: the same systems (moving world-space cones
// under gravity, each with its own seed) give bit-identical particles with one worker and with eight, and
// with the jobs run on the calling thread; the jobs touch only their own system (the ThreadSanitizer build
// runs these cases).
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
}

} // namespace vireo
