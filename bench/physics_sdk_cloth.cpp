// A 32 x 32 cloth dropped on a sphere for 600 steps: the SDK's cloth (a scene's cloth registry over the
// scene core's static sphere) against Bullet's btSoftBody in a btSoftRigidDynamicsWorld (the library a
// user would pick for cloth), with the same 33 x 33 particles, the same five position iterations, the
// same step and gravity. Both sides' outcomes (the lowest and the mean particle height) are reported next
// to the times, and the ratio of our time to Bullet's is printed.
#include "PhysicsSdkBench.h"

#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeCreationRecord.h"

#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Times the same falling cloth in two physics engines and publishes the results as benchmark
// counters. Each engine is wrapped in a world class whose constructor builds the whole scene, and
// both classes offer step, particleCount and outcome, so one templated timing loop can drive
// either. In every benchmark iteration the SDK world is built, run and destroyed before the Bullet
// world is built. The constants below feed both constructors, so a change to one of them changes
// both sides together.
constexpr uint32_t kClothBenchCells = 32;
constexpr float kClothBenchSide = 2.0f;
constexpr float kClothBenchHeight = 1.2f;
constexpr float kClothBenchSphereRadius = 0.8f;
constexpr float kClothBenchThickness = 0.02f;
constexpr float kClothBenchStep = 1.0f / 60.0f;
constexpr uint32_t kClothBenchSteps = 600;
constexpr uint32_t kClothBenchIterations = 5;
constexpr float kClothBenchGravity = -9.81f;

struct ClothBenchOutcome {
    float lowest = 0.0f;
    float mean = 0.0f;
};

// The low-level layer takes plain function pointers, so these two adapters fix the second argument
// of physicsAllocate to 0. They belong together: a block from this one goes back through
// clothBenchFree.
void* clothBenchAllocate(size_t size) {
    return physicsAllocate(size, 0);
}
void clothBenchFree(void* block) {
    physicsFree(block);
}

// Owns the cooked mesh and the cloth registry, while the scene comes from the root, which must
// outlive this object.
class OurClothWorld {
public:
    explicit OurClothWorld(SdkRoot* root) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kClothBenchGravity, 0.0f);
        m_scene = root->createScene(descriptor);
        SceneCore* core = m_scene->getLowLevelScene();
        ShapeCreationRecord sphere;
        sphere.kind = kShapeSphere;
        sphere.radius = kClothBenchSphereRadius;
        m_sphere = static_cast<ShapeCore*>(core->createShape(sphere));
        std::vector<Vector3> vertices;
        std::vector<uint32_t> triangles;
        // 2.0 / 32 gives 0.0625, so the 33 vertices of a row run from -1 to 1 in x, and the rows
        // do the same in z.
        const float spacing = kClothBenchSide / float(kClothBenchCells);
        for (uint32_t r = 0; r <= kClothBenchCells; ++r) {
            for (uint32_t c = 0; c <= kClothBenchCells; ++c) {
                vertices.push_back(Vector3{-0.5f * kClothBenchSide + float(c) * spacing, kClothBenchHeight,
                                           -0.5f * kClothBenchSide + float(r) * spacing});
            }
        }
        for (uint32_t r = 0; r < kClothBenchCells; ++r) {
            for (uint32_t c = 0; c < kClothBenchCells; ++c) {
                // Vertices are numbered row by row, 33 to a row, so the next row is 33 further on.
                // Cell (0, 0) has a = 0, b = 1, d = 33, e = 34 and yields triangles 0-33-1 and
                // 1-33-34, which share the diagonal b-d and wind the same way.
                const uint32_t a = r * (kClothBenchCells + 1) + c, b = a + 1, d = a + kClothBenchCells + 1,
                               e = d + 1;
                triangles.insert(triangles.end(), {a, d, b, b, d, e});
            }
        }
        ClothMeshDescription mesh;
        mesh.vertexCount = uint32_t(vertices.size());
        mesh.positionStride = sizeof(Vector3);
        mesh.positions = vertices.data();
        mesh.triangleCount = uint32_t(triangles.size() / 3);
        // Three uint32_t indices of four bytes each.
        mesh.triangleStride = 12;
        mesh.triangles = triangles.data();
        m_mesh.cook(mesh);
        m_registry = std::make_unique<SceneClothRegistry>(core);
        CoreClothDescriptor cloth;
        cloth.clothMesh = &m_mesh;
        cloth.thickness = kClothBenchThickness;
        cloth.solverIterations = kClothBenchIterations;
        // A speed is never below zero, and the counter on the next line is far above the ten
        // seconds (600 steps of 1/60) that a pass simulates.
        cloth.sleepLinearVelocity = 0.0f;
        cloth.wakeUpCounter = 1.0e6f;
        cloth.friction = 0.5f;
        cloth.flags = kClothGravity;
        m_cloth = m_registry->createCloth(cloth);
    }
    ~OurClothWorld() {
        // The registry was built over the scene core and its cloth met the sphere, so it goes
        // before the sphere does.
        m_registry.reset();
        if (m_sphere != nullptr) {
            // The owner has to be read first, because the shape's memory is gone by the time the
            // owner is dealt with. Shape and static owner are each destroyed by an explicit
            // destructor call and then physicsFree, not by delete.
            ActorCore* owner = m_sphere->getOwner();
            m_sphere->release();
            m_sphere->~ShapeCore();
            physicsFree(m_sphere);
            if (owner != nullptr && owner->isStatic()) {
                owner->~ActorCore();
                physicsFree(owner);
            }
        }
    }
    // Check this before particleCount or outcome, which dereference the cloth without a test.
    bool ready() const { return m_cloth != nullptr && m_sphere != nullptr; }
    // Steps the cloth registry alone, not the SdkScene, so the timed work is that of the registry.
    void step() { m_registry->step(kClothBenchStep); }
    uint32_t particleCount() const { return m_cloth->getParticleCount(); }
    ClothBenchOutcome outcome() const {
        // The lowest height starts far above any particle so that the first one replaces it. The
        // mean is summed as shares, each of the 1089 particles adding y / 1089.
        ClothBenchOutcome out{1e30f, 0.0f};
        for (const ClothParticle& p : m_cloth->particles) {
            out.lowest = std::min(out.lowest, p.position.y);
            out.mean += p.position.y / float(m_cloth->getParticleCount());
        }
        return out;
    }

private:
    SdkScene* m_scene = nullptr;
    ShapeCore* m_sphere = nullptr;
    ClothMeshData m_mesh;
    std::unique_ptr<SceneClothRegistry> m_registry;
    CoreCloth* m_cloth = nullptr;
};

class BulletClothWorld {
public:
    BulletClothWorld() {
        m_world.setGravity(btVector3(0, kClothBenchGravity, 0));
        // A soft body takes its gravity from the world info it was created with, not from the
        // world's setGravity, so it is set in both places.
        m_info.m_gravity.setValue(0, kClothBenchGravity, 0);
        m_info.m_dispatcher = &m_dispatcher;
        m_info.m_broadphase = &m_broadPhase;
        m_info.m_sparsesdf.Initialize();
        m_sphereShape.setMargin(0.0f);
        // Zero mass makes the body static. With no motion state it keeps the default transform at
        // the origin, so the sphere's top is at 0.8 and the cloth starts 0.4 above it.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, &m_sphereShape);
        m_sphere = std::make_unique<btRigidBody>(info);
        m_world.addRigidBody(m_sphere.get());
        const float h = 0.5f * kClothBenchSide;
        // The resolution counts nodes, not cells, hence 33 each way. The 0 pins no corner, so the
        // whole sheet falls, and true adds diagonal links.
        m_cloth = btSoftBodyHelpers::CreatePatch(
            m_info, btVector3(-h, kClothBenchHeight, -h), btVector3(h, kClothBenchHeight, -h),
            btVector3(-h, kClothBenchHeight, h), btVector3(h, kClothBenchHeight, h), kClothBenchCells + 1,
            kClothBenchCells + 1, 0, true);
        m_cloth->m_cfg.piterations = kClothBenchIterations;
        // The same contact friction as the SDK cloth's default.
        m_cloth->m_cfg.kDF = 0.5f;
        m_cloth->getCollisionShape()->setMargin(0.5f * kClothBenchThickness);
        // 1089 nodes at 0.004 each make 4.356 in total.
        m_cloth->setTotalMass(float((kClothBenchCells + 1) * (kClothBenchCells + 1)) * 0.004f);
        m_world.addSoftBody(m_cloth);
    }
    // The world does not own its bodies. Both must be taken out while they are alive, since
    // m_sphere is destroyed before m_world.
    ~BulletClothWorld() {
        m_world.removeSoftBody(m_cloth);
        delete m_cloth;
        m_world.removeRigidBody(m_sphere.get());
    }
    // With zero allowed substeps Bullet advances by exactly the time passed in, once per call,
    // instead of accumulating time into fixed steps.
    void step() { m_world.stepSimulation(kClothBenchStep, 0, kClothBenchStep); }
    uint32_t particleCount() const { return uint32_t(m_cloth->m_nodes.size()); }
    ClothBenchOutcome outcome() const {
        ClothBenchOutcome out{1e30f, 0.0f};
        for (int i = 0; i < m_cloth->m_nodes.size(); ++i) {
            const float y = float(m_cloth->m_nodes[i].m_x.y());
            out.lowest = std::min(out.lowest, y);
            out.mean += y / float(m_cloth->m_nodes.size());
        }
        return out;
    }

private:
    // Declaration order matters: the dispatcher points at the configuration and the world at the
    // four members above it, so they are built first and destroyed last.
    btSoftBodyRigidBodyCollisionConfiguration m_configuration;
    btCollisionDispatcher m_dispatcher{&m_configuration};
    btDbvtBroadphase m_broadPhase;
    btSequentialImpulseConstraintSolver m_solver;
    btSoftRigidDynamicsWorld m_world{&m_dispatcher, &m_broadPhase, &m_solver, &m_configuration};
    btSoftBodyWorldInfo m_info;
    btSphereShape m_sphereShape{kClothBenchSphereRadius};
    std::unique_ptr<btRigidBody> m_sphere;
    btSoftBody* m_cloth = nullptr;
};

// Returns the seconds for all 600 steps together; building the world and reading its outcome stay
// outside this clock.
template <typename World> double clothBenchRun(World& world) {
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kClothBenchSteps; ++s) {
        world.step();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Takes a copy because it sorts. Three passes give index 1, the middle one; an even count gives
// the upper of the two middle values, and no passes give 0.
double clothBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_ClothDroppedOnASphereAgainstBulletSoftBody(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    installSdkRootLayer();
    LowLevelLayerDescriptor layer;
    layer.allocate = &clothBenchAllocate;
    layer.free = &clothBenchFree;
    initializeLowLevelLayer(layer);
    int32_t code = 0;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
    if (root == nullptr) {
        state.SkipWithError("no SDK root");
        return;
    }
    std::vector<double> ourPasses, bulletPasses;
    ClothBenchOutcome ourOutcome, bulletOutcome;
    uint32_t ourParticles = 0, bulletParticles = 0;
    // The benchmark's own time covers both engines and their set-up, so the comparison is in the
    // counters. Fresh worlds make every pass start from the flat sheet, and the outcomes kept are
    // those of the last pass.
    for (auto _ : state) {
        {
            OurClothWorld ours(root);
            if (!ours.ready()) {
                state.SkipWithError("the cloth was not made");
                break;
            }
            ourParticles = ours.particleCount();
            ourPasses.push_back(clothBenchRun(ours));
            ourOutcome = ours.outcome();
        }
        {
            BulletClothWorld bullet;
            bulletParticles = bullet.particleCount();
            bulletPasses.push_back(clothBenchRun(bullet));
            bulletOutcome = bullet.outcome();
        }
    }
    const double ourSeconds = clothBenchMedian(ourPasses);
    const double bulletSeconds = clothBenchMedian(bulletPasses);
    state.counters["particles_ours"] = ourParticles;
    state.counters["particles_bullet"] = bulletParticles;
    // A median pass of 0.06 s, for example, gives 0.06 / 600 * 1e6 = 100 microseconds per step.
    state.counters["us_per_step_ours"] = ourSeconds / kClothBenchSteps * 1e6;
    state.counters["us_per_step_bullet"] = bulletSeconds / kClothBenchSteps * 1e6;
    // Below 1 means the SDK is faster. The test avoids dividing by zero when the loop broke off
    // before a Bullet pass.
    state.counters["ratio_vs_bullet"] = bulletSeconds > 0.0 ? ourSeconds / bulletSeconds : 0.0;
    state.counters["lowest_ours"] = ourOutcome.lowest;
    state.counters["lowest_bullet"] = bulletOutcome.lowest;
    state.counters["mean_height_ours"] = ourOutcome.mean;
    state.counters["mean_height_bullet"] = bulletOutcome.mean;
    // Tear-down runs while the allocator and output, whose addresses the root was given, are still
    // in scope.
    root->release();
    shutdownLowLevelLayer();
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
}

BENCHMARK(BM_ClothDroppedOnASphereAgainstBulletSoftBody)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
