// A 32 x 32 cloth dropped on a sphere for 600 steps through the engine's cloth components (a FreeCloth on
// a grid Mesh over a static SphereCollider: each step the fixed-step list's cloth step, the physics
// module's fixed-step hook and the cloth's fold of its receive buffers) against Bullet's soft body made
// with btSoftBodyHelpers::CreatePatch in a btSoftRigidDynamicsWorld, in the same run. Both have 33 x 33
// particles, five position iterations, the engine's fixed step and gravity, the same thickness and friction.
// Our cloth is kept awake, as Bullet's patch never sleeps. Both sides' outcomes (the lowest and the mean
// particle height) are reported next to the times, so that the two do comparable work; the ratio of our time
// to Bullet's is printed (below 1 means ours is faster).

#include "PhysicsBenchWorld.h"

#include "gfx/mesh/Mesh.h"
#include "physics-sdk/public/PhysicsCloth.h"
#include "physics/ClothComponent.h"
#include "physics/FreeCloth.h"
#include "world/ComponentUpdateList.h"

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kClothComponentsCells = 32;
constexpr float kClothComponentsSide = 2.0f;
constexpr float kClothComponentsHeight = 1.2f;
constexpr float kClothComponentsSphereRadius = 0.8f;
constexpr float kClothComponentsThickness = 0.02f;
constexpr float kClothComponentsFriction = 0.5f;
constexpr float kClothComponentsStep = kPhysicsBenchStep;
constexpr float kClothComponentsGravity = kPhysicsBenchGravity;
constexpr uint32_t kClothComponentsSteps = 600;
// The SDK cloth's default iteration count, which the components leave as it is.
constexpr int kClothComponentsIterations = 5;
constexpr int kClothComponentsTimedPasses = 3;
// Bullet's node mass, so that its patch weighs what the SDK cloth's default density gives.
constexpr float kClothComponentsNodeMass = 0.004f;

struct ClothOutcome {
    float lowest = 0.0f;
    float mean = 0.0f;
    uint32_t particles = 0;
};

void clothComponentsRegister() {
    registerClothComponentCallbacks();
    registerFreeClothClass();
    registerMeshClass();
}

void clothComponentsStart() {
    createComponentUpdateLists();
}

void clothComponentsStop() {
    destroyComponentUpdateLists();
}

// The patch as a mesh in the plane y = 0 centred on the origin, two triangles a cell.
Mesh* clothComponentsMesh() {
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    mesh->reset();
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    const float spacing = kClothComponentsSide / static_cast<float>(kClothComponentsCells);
    for (uint32_t r = 0; r <= kClothComponentsCells; ++r) {
        for (uint32_t c = 0; c <= kClothComponentsCells; ++c) {
            positions.push_back({-0.5f * kClothComponentsSide + static_cast<float>(c) * spacing, 0.0f,
                                 -0.5f * kClothComponentsSide + static_cast<float>(r) * spacing});
            normals.push_back({0.0f, 1.0f, 0.0f});
        }
    }
    std::vector<uint32_t> triangles;
    for (uint32_t r = 0; r < kClothComponentsCells; ++r) {
        for (uint32_t c = 0; c < kClothComponentsCells; ++c) {
            const uint32_t a = r * (kClothComponentsCells + 1) + c;
            const uint32_t d = a + kClothComponentsCells + 1;
            triangles.insert(triangles.end(), {a, d, a + 1, a + 1, d, d + 1});
        }
    }
    mesh->setVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh->setNormals(normals.data(), static_cast<uint32_t>(normals.size()));
    mesh->setSubMeshCount(1, false);
    mesh->setIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, kMeshTopologyTriangles, 0);
    return mesh;
}

class OurClothScene {
public:
    explicit OurClothScene(PhysicsBenchWorld& world) : m_world(world) {
        Entity* ball = PhysicsBenchWorld::entityAt({0.0f, 0.0f, 0.0f});
        auto* sphere = PhysicsBenchWorld::add<SphereCollider>(ball);
        sphere->setRadius(kClothComponentsSphereRadius);
        m_mesh = clothComponentsMesh();
        Entity* entity = PhysicsBenchWorld::entityAt({0.0f, kClothComponentsHeight, 0.0f});
        m_cloth = static_cast<FreeCloth*>(
            produceObject(FreeCloth::kClassId, 0, kMemLabelObject, kCreateRegistered));
        m_cloth->reset();
        m_cloth->mesh.instanceId = m_mesh->getInstanceId();
        m_cloth->valueD = kClothComponentsThickness;
        m_cloth->coefficientE = kClothComponentsFriction;
        entity->attachComponent(m_cloth);
        m_cloth->awake(kAwakeDefault);
        // Bullet's patch never sleeps: ours is kept awake for the whole run, so both step every particle
        // of every step.
        if (physicssdk::PhysicsCloth* cloth = m_cloth->getCloth()) {
            cloth->setRestLinearSpeed(0.0f);
            cloth->wakeUp(1.0e6f);
        }
    }
    bool asleep() const { return m_cloth->getCloth() != nullptr && m_cloth->getCloth()->isSleeping(); }
    bool ready() const { return m_cloth->getCloth() != nullptr && m_world.hasFixedStepHook(); }
    void step() {
        getFixedStepComponentList()->update();
        m_world.fixedStep();
        m_cloth->fetchSimulationResults();
    }
    ClothOutcome outcome() const {
        ClothOutcome out{1e30f, 0.0f, m_cloth->simulatedVertexCount};
        for (uint32_t v = 0; v < m_cloth->simulatedVertexCount; ++v) {
            out.lowest = std::min(out.lowest, m_cloth->simulatedPositions[v].y);
            out.mean += m_cloth->simulatedPositions[v].y / static_cast<float>(m_cloth->simulatedVertexCount);
        }
        return out;
    }

private:
    PhysicsBenchWorld& m_world;
    Mesh* m_mesh = nullptr;
    FreeCloth* m_cloth = nullptr;
};

class BulletClothScene {
public:
    BulletClothScene() {
        m_world.setGravity(btVector3(0, kClothComponentsGravity, 0));
        m_info.m_gravity.setValue(0, kClothComponentsGravity, 0);
        m_info.m_dispatcher = &m_dispatcher;
        m_info.m_broadphase = &m_broadPhase;
        m_info.m_sparsesdf.Initialize();
        m_sphereShape.setMargin(0.0f);
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &m_sphereShape);
        m_sphere = std::make_unique<btRigidBody>(info);
        m_world.addRigidBody(m_sphere.get());
        const float h = 0.5f * kClothComponentsSide;
        const float y = kClothComponentsHeight;
        m_cloth = btSoftBodyHelpers::CreatePatch(
            m_info, btVector3(-h, y, -h), btVector3(h, y, -h), btVector3(-h, y, h), btVector3(h, y, h),
            kClothComponentsCells + 1, kClothComponentsCells + 1, 0, true);
        m_cloth->m_cfg.piterations = kClothComponentsIterations;
        m_cloth->m_cfg.kDF = kClothComponentsFriction;
        m_cloth->getCollisionShape()->setMargin(0.5f * kClothComponentsThickness);
        m_cloth->setTotalMass(static_cast<float>(m_cloth->m_nodes.size()) * kClothComponentsNodeMass);
        m_world.addSoftBody(m_cloth);
    }
    ~BulletClothScene() {
        m_world.removeSoftBody(m_cloth);
        delete m_cloth;
        m_world.removeRigidBody(m_sphere.get());
    }
    BulletClothScene(const BulletClothScene&) = delete;
    BulletClothScene& operator=(const BulletClothScene&) = delete;
    void step() { m_world.stepSimulation(kClothComponentsStep, 0, kClothComponentsStep); }
    ClothOutcome outcome() const {
        ClothOutcome out{1e30f, 0.0f, static_cast<uint32_t>(m_cloth->m_nodes.size())};
        for (int i = 0; i < m_cloth->m_nodes.size(); ++i) {
            const float y = static_cast<float>(m_cloth->m_nodes[i].m_x.y());
            out.lowest = std::min(out.lowest, y);
            out.mean += y / static_cast<float>(m_cloth->m_nodes.size());
        }
        return out;
    }

private:
    btSoftBodyRigidBodyCollisionConfiguration m_configuration;
    btCollisionDispatcher m_dispatcher{&m_configuration};
    btDbvtBroadphase m_broadPhase;
    btSequentialImpulseConstraintSolver m_solver;
    btSoftRigidDynamicsWorld m_world{&m_dispatcher, &m_broadPhase, &m_solver, &m_configuration};
    btSoftBodyWorldInfo m_info;
    btSphereShape m_sphereShape{kClothComponentsSphereRadius};
    std::unique_ptr<btRigidBody> m_sphere;
    btSoftBody* m_cloth = nullptr;
};

template <typename Scene> double clothComponentsRun(Scene& scene) {
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kClothComponentsSteps; ++s) {
        scene.step();
    }
    return benchSeconds(begin);
}

void BM_FreeClothOnASphereAgainstBulletPatch(benchmark::State& state) {
    std::vector<double> ours;
    std::vector<double> bullet;
    ClothOutcome ourOutcome;
    ClothOutcome bulletOutcome;
    for (auto _ : state) {
        for (int pass = 0; pass < kClothComponentsTimedPasses; ++pass) {
            {
                PhysicsBenchWorld world(
                    {clothComponentsRegister, nullptr, clothComponentsStart, clothComponentsStop});
                OurClothScene scene(world);
                if (!scene.ready()) {
                    state.SkipWithError("the free cloth made no SDK cloth");
                    return;
                }
                ours.push_back(clothComponentsRun(scene));
                ourOutcome = scene.outcome();
                if (scene.asleep()) {
                    state.SkipWithError("the free cloth fell asleep: it must step as long as Bullet's");
                    return;
                }
            }
            BulletClothScene scene;
            bullet.push_back(clothComponentsRun(scene));
            bulletOutcome = scene.outcome();
        }
    }
    const double ourSeconds = benchMedian(ours);
    const double bulletSeconds = benchMedian(bullet);
    state.counters["particles_ours"] = ourOutcome.particles;
    state.counters["particles_bullet"] = bulletOutcome.particles;
    state.counters["ms_ours"] = ourSeconds * 1e3;
    state.counters["ms_bullet"] = bulletSeconds * 1e3;
    state.counters["ratio_vs_bullet"] = bulletSeconds > 0.0 ? ourSeconds / bulletSeconds : 0.0;
    state.counters["lowest_ours"] = ourOutcome.lowest;
    state.counters["lowest_bullet"] = bulletOutcome.lowest;
    state.counters["mean_height_ours"] = ourOutcome.mean;
    state.counters["mean_height_bullet"] = bulletOutcome.mean;
}

BENCHMARK(BM_FreeClothOnASphereAgainstBulletPatch)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
