// Fast spheres shot at a thin wall, stepped through the physics SDK's scene core with swept collision on,
// against Bullet's btDiscreteDynamicsWorld with its continuous collision on, in one run on one thread.
// Both worlds hold the same shots: 1,000 spheres of radius 0.1 and mass 1 at 200 m/s (3.3 m per 1/60 s
// step), in ten worlds of 100 lanes (a 10 x 10 grid 3 m apart across the wall) starting 0.3 to 3 m before
// a wall 0.01 m thick and 60 m square, each tilted up to 0.15 rad from the wall's normal in a random
// direction (the same random shots on both sides), no gravity, 30 steps. Our spheres carry an icosahedron
// sweep skeleton with the sweep skin 0.01 and the wall a kinematic box with its box skeleton; Bullet's
// spheres have a motion threshold of 1e-7 and a swept sphere of radius 0.1 against a static box wall.
//
// Counters: the microseconds per step of each world (the 30 steps of the ten worlds over 300, from the
// median pass), ours over Bullet's (below 1 means ours is faster), and for each world the spheres that
// ended beyond the wall (tunnelled) and those that ended before it.

#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SceneCoreFactory.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeCreationRecord.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace vireo::physicssdk {
namespace {

// The counts multiply out to the load of one pass: 10 worlds of 10 x 10 lanes give 1,000 spheres,
// stepped 30 times in each world.
constexpr uint32_t kCcdBenchWorlds = 10;
constexpr uint32_t kCcdBenchLanesPerSide = 10;
constexpr float kCcdBenchLaneSpacing = 3.0f;
constexpr uint32_t kCcdBenchSteps = 30;
constexpr float kCcdBenchStep = 1.0f / 60.0f;
constexpr float kCcdBenchRadius = 0.1f;
constexpr float kCcdBenchSpeed = 200.0f;
// At full tilt a sphere heads sideways at 200 * sin(0.15), about 29.9 m/s, so it drifts at most
// 0.45 m on its way to the wall. With lanes 3 m apart, neighbours cannot touch before they reach
// it. In the 0.5 s of a run the drift is under 15 m, which from the outermost lane at 13.5 m still
// ends within the wall's half size of 30 m.
constexpr float kCcdBenchMaxTilt = 0.15f;
constexpr float kCcdBenchWallHalfThickness = 0.005f;
constexpr float kCcdBenchWallHalfSize = 30.0f;
constexpr float kCcdBenchSkin = 0.01f;

// One sphere's start state, with x as the wall's normal and the wall's middle at x = 0. Both sides
// place the sphere at x = -start, so a positive vx carries it towards the wall.
struct CcdShot {
    float y, z;  // lane
    float start; // distance before the wall
    float vx, vy, vz;
};

std::vector<CcdShot> ccdBenchShots(uint32_t world) {
    // The seed depends on the world index alone, so a world gets the same shots on each call while
    // the ten worlds differ from each other.
    std::mt19937 random(1000 + world);
    std::uniform_real_distribution<float> tilt(0.0f, kCcdBenchMaxTilt);
    std::uniform_real_distribution<float> around(0.0f, 6.2831853f);
    // The longest start must stay below one step of travel. At full tilt a step still covers 200 *
    // cos(0.15) / 60, about 3.29 m, so even a centre starting 3 m away would be past the wall
    // after one unswept step.
    std::uniform_real_distribution<float> start(0.3f, 3.0f);
    std::vector<CcdShot> shots;
    // Centres the grid on the wall: 0.5 * 9 * 3 = 13.5, so lanes run from -13.5 to 13.5 on both
    // axes.
    const float offset = 0.5f * (kCcdBenchLanesPerSide - 1) * kCcdBenchLaneSpacing;
    for (uint32_t i = 0; i < kCcdBenchLanesPerSide; ++i) {
        for (uint32_t k = 0; k < kCcdBenchLanesPerSide; ++k) {
            const float t = tilt(random);
            const float a = around(random);
            // The velocity is the speed turned by t away from the x axis, with a picking the
            // direction around it, so its length stays 200 for any tilt. Tilt, direction and start
            // are drawn in this order for each lane, and reordering the draws changes the shots.
            shots.push_back(CcdShot{i * kCcdBenchLaneSpacing - offset, k * kCcdBenchLaneSpacing - offset,
                                    start(random), kCcdBenchSpeed * std::cos(t),
                                    kCcdBenchSpeed * std::sin(t) * std::cos(a),
                                    kCcdBenchSpeed * std::sin(t) * std::sin(a)});
        }
    }
    return shots;
}

// Sorts final positions into two bins by the centre's x alone. A sphere that bounced back and one
// resting on the wall both count as stopped.
struct CcdCounts {
    uint32_t tunnelled = 0;
    uint32_t stopped = 0;
    void add(float x) {
        // The limit is the wall's far face at x = 0.005. A sphere held at the near face has its
        // centre near -0.105, well clear of the limit.
        if (x > kCcdBenchWallHalfThickness) {
            ++tunnelled;
        } else {
            ++stopped;
        }
    }
};

// ---- our side ----

void* ccdBenchLowLevelAllocate(size_t size) {
    return std::malloc(size);
}
void ccdBenchLowLevelFree(void* block) {
    std::free(block);
}

// Builds a skeleton from triangles listed in either winding, turning each one outward first. This
// works only for convex shapes with the origin inside, since outward is judged from the origin.
// The triangle list is taken by value because it is edited in place. Returns null when the build
// does not report 1.
std::unique_ptr<SkeletonMesh> ccdBenchSkeleton(const std::vector<Vector3>& points,
                                               std::vector<uint32_t> triangles) {
    for (size_t t = 0; t < triangles.size(); t += 3) {
        const Vector3& a = points[triangles[t]];
        const Vector3& b = points[triangles[t + 1]];
        const Vector3& c = points[triangles[t + 2]];
        Vector3 e1;
        Vector3 e2;
        b.subtractInto(e1, a);
        c.subtractInto(e2, a);
        Vector3 n;
        e1.crossInto(n, e2);
        // The three corners summed point from the origin towards the triangle, so a negative dot
        // product with the normal means it faces inward, and swapping two corners flips it. Box
        // triangle 0, 1, 3 lies on the -z face but its normal is +z, so it becomes 0, 3, 1.
        if (n.x * (a.x + b.x + c.x) + n.y * (a.y + b.y + c.y) + n.z * (a.z + b.z + c.z) < 0.0f) {
            std::swap(triangles[t + 1], triangles[t + 2]);
        }
    }
    // The descriptor only points into the two vectors, so both must stay alive and unchanged until
    // build returns.
    SimpleTriangleMeshDescriptor descriptor;
    descriptor.vertexCount = static_cast<uint32_t>(points.size());
    descriptor.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
    descriptor.vertexStride = sizeof(Vector3);
    descriptor.triangleStride = 3 * sizeof(uint32_t);
    descriptor.vertices = points.data();
    descriptor.triangles = triangles.data();
    auto skeleton = std::make_unique<SkeletonMesh>();
    return skeleton->build(descriptor) == 1 ? std::move(skeleton) : nullptr;
}

std::unique_ptr<SkeletonMesh> ccdBenchBoxSkeleton(const Vector3& h) {
    std::vector<Vector3> corners;
    for (int i = 0; i < 8; ++i) {
        // The index bits choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
        // therefore (+x, -y, +z), and the triangle list below relies on this numbering.
        corners.push_back(Vector3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    }
    // Two triangles per face, in the order -z, +z, -y, +y, -x, +x.
    return ccdBenchSkeleton(corners, {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 3, 7, 1, 7, 5});
}

// Twelve corners built from the golden ratio g and scaled so that each lies exactly on the sphere:
// for radius 0.1, s is about 0.0526 and g * s about 0.0851. The 20 flat faces cut inside the
// sphere, coming as near as about 0.08 to its centre.
std::unique_ptr<SkeletonMesh> ccdBenchSphereSkeleton(float radius) {
    const float g = 0.5f * (1.0f + std::sqrt(5.0f));
    const float s = radius / std::sqrt(1.0f + g * g);
    return ccdBenchSkeleton({{-s, g * s, 0},
                             {s, g * s, 0},
                             {-s, -g * s, 0},
                             {s, -g * s, 0},
                             {0, -s, g * s},
                             {0, s, g * s},
                             {0, -s, -g * s},
                             {0, s, -g * s},
                             {g * s, 0, -s},
                             {g * s, 0, s},
                             {-g * s, 0, -s},
                             {-g * s, 0, s}},
                            {0, 11, 5,  0, 5,  1, 0, 1, 7, 0, 7,  10, 0, 10, 11, 1, 5, 9, 5, 11,
                             4, 11, 10, 2, 10, 7, 6, 7, 1, 8, 3,  9,  4, 3,  4,  2, 3, 2, 6, 3,
                             6, 8,  3,  8, 9,  4, 9, 5, 2, 4, 11, 6,  2, 10, 8,  6, 7, 9, 8, 1});
}

// One scene with the wall and its spheres. The constructor gives up quietly on failure, so the
// caller must compare the size of spheres with the number of shots before running it. The
// skeletons are borrowed and shared between worlds, and the caller keeps them alive.
struct OurCcdWorld {
    SceneCore* scene = nullptr;
    std::vector<RigidBodyCore*> spheres;
    std::vector<ShapeCore*> shapes;

    OurCcdWorld(const std::vector<CcdShot>& shots, SkeletonMesh* wallSkeleton, SkeletonMesh* sphereSkeleton) {
        SceneCoreDescriptor descriptor;
        descriptor.gravity.set(0.0f, 0.0f, 0.0f);
        descriptor.threadMode = 1;
        scene = createSceneCoreObject(descriptor, 1);
        if (scene == nullptr) {
            return;
        }
        const Vector3 wallHalf{kCcdBenchWallHalfThickness, kCcdBenchWallHalfSize, kCcdBenchWallHalfSize};
        BodyCoreDescriptor wallBody;
        wallBody.wakeCounter = 0.4f;
        wallBody.inverseMass = 1.0f;
        wallBody.inverseInertia.set(1.0f, 1.0f, 1.0f);
        RigidBodyCore* wall = scene->createBody(wallBody);
        if (wall == nullptr) {
            return;
        }
        // The wall is created with a finite mass like any other body; this call is what makes it
        // kinematic.
        wall->setKinematic(true);
        addShape(kShapeBox, wall, wallSkeleton, wallHalf, 0.0f);
        // Inertia of a solid sphere, 2/5 * m * r * r with the mass of 1 left out: 0.4 * 0.01 =
        // 0.004, so the inverse is 250. A different inverseMass below would need the mass put in
        // here.
        const float inertia = 0.4f * kCcdBenchRadius * kCcdBenchRadius;
        for (const CcdShot& shot : shots) {
            BodyCoreDescriptor body;
            body.globalPosition.set(-shot.start, shot.y, shot.z);
            body.linearVelocity.set(shot.vx, shot.vy, shot.vz);
            body.wakeCounter = 0.4f;
            body.inverseMass = 1.0f;
            body.inverseInertia.set(1.0f / inertia, 1.0f / inertia, 1.0f / inertia);
            body.maxAngularVelocitySq = 1e4f;
            // Matches the solver iterations set on Bullet's world, and the two should change
            // together.
            body.solverIterationCount = 4;
            RigidBodyCore* made = scene->createBody(body);
            // A body whose shape failed is left out of spheres, so the caller's size check catches
            // that case too.
            if (made != nullptr && addShape(kShapeSphere, made, sphereSkeleton, Vector3{}, kCcdBenchRadius)) {
                spheres.push_back(made);
            }
        }
    }
    ~OurCcdWorld() {
        // Shapes go before the scene that made them. Each is released, destroyed by an explicit
        // destructor call and then has its memory returned through physicsFree, so plain delete
        // must not be used on them.
        for (ShapeCore* shape : shapes) {
            shape->release();
            shape->~ShapeCore();
            physicsFree(shape);
        }
        if (scene != nullptr) {
            SceneCore::release(scene);
        }
    }
    bool addShape(uint32_t kind, RigidBodyCore* body, SkeletonMesh* skeleton, const Vector3& half,
                  float radius) {
        ShapeCreationRecord record;
        record.kind = kind;
        record.body = body;
        record.halfExtents = half;
        record.radius = radius;
        record.sweptSkeleton = skeleton;
        // Set on the wall as well as on the spheres.
        record.shapeFlags = kShapeFlagDynamicSwept;
        auto* shape = static_cast<ShapeCore*>(scene->createShape(record));
        if (shape != nullptr) {
            shapes.push_back(shape);
        }
        return shape != nullptr;
    }
    void step() {
        scene->setTimeStep(kCcdBenchStep);
        scene->simulate(1);
        scene->finishFetch(nullptr);
    }
    void count(CcdCounts& counts) const {
        for (const RigidBodyCore* body : spheres) {
            counts.add(body->massPose.position.x);
        }
    }
};

// ---- Bullet's side ----

struct BulletCcdWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape wallShape{btVector3(kCcdBenchWallHalfThickness, kCcdBenchWallHalfSize, kCcdBenchWallHalfSize)};
    btSphereShape sphereShape{kCcdBenchRadius};
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit BulletCcdWorld(const std::vector<CcdShot>& shots) {
        world.setGravity(btVector3(0, 0, 0));
        world.getSolverInfo().m_numIterations = 4;
        // Mass 0 makes the wall static in Bullet. It is added first so that it takes index 0,
        // which count skips.
        add(&wallShape, 0.0f, btVector3(0, 0, 0), btVector3(0, 0, 0));
        for (const CcdShot& shot : shots) {
            btRigidBody* body = add(&sphereShape, 1.0f, btVector3(-shot.start, shot.y, shot.z),
                                    btVector3(shot.vx, shot.vy, shot.vz));
            // Bullet sweeps a body only when its motion in a step exceeds this threshold, and a
            // threshold of 0 turns the sweep off, hence a tiny value instead of zero.
            body->setCcdMotionThreshold(1e-7f);
            body->setCcdSweptSphereRadius(kCcdBenchRadius);
        }
    }
    ~BulletCcdWorld() {
        // Runs before any member is destroyed, so the world lets go of each body while both still
        // exist.
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
    }
    btRigidBody* add(btCollisionShape* shape, float mass, const btVector3& position,
                     const btVector3& velocity) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) {
            shape->calculateLocalInertia(mass, inertia);
        }
        btTransform start;
        start.setIdentity();
        start.setOrigin(position);
        states.push_back(std::make_unique<btDefaultMotionState>(start));
        bodies.push_back(std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(mass, states.back().get(), shape, inertia)));
        btRigidBody* body = bodies.back().get();
        body->setLinearVelocity(velocity);
        // Keeps Bullet from putting slowed spheres to sleep, which would make later steps cheaper.
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body);
        return body;
    }
    // With 0 substeps Bullet advances exactly once by the given time, with no accumulator or
    // interpolation, so one call is one step as on our side.
    void step() { world.stepSimulation(kCcdBenchStep, 0, kCcdBenchStep); }
    void count(CcdCounts& counts) const {
        for (size_t i = 1; i < bodies.size(); ++i) {
            counts.add(bodies[i]->getCenterOfMassPosition().x());
        }
    }
};

// Times the steps alone; building, counting and tearing down a world fall outside the clock.
template <typename World> double ccdBenchRun(World& world) {
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kCcdBenchSteps; ++s) {
        world.step();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double ccdBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    // With an even number of passes this picks the upper of the two middle values.
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_FastSpheresAgainstAThinWallAgainstBulletCcd(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    installSdkRootLayer();
    int32_t code = 0;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
    LowLevelLayerDescriptor layer;
    layer.allocate = &ccdBenchLowLevelAllocate;
    layer.free = &ccdBenchLowLevelFree;
    initializeLowLevelLayer(layer);
    setSdkParameter(kSdkParameterDrivenMode, 1.0f);
    setSdkParameter(kSdkParameterSweepSkin, kCcdBenchSkin);
    {
        // Skeletons and worlds live in this inner block so that they are gone before the layer and
        // the root are shut down below.
        const std::unique_ptr<SkeletonMesh> wallSkeleton = ccdBenchBoxSkeleton(
            Vector3{kCcdBenchWallHalfThickness, kCcdBenchWallHalfSize, kCcdBenchWallHalfSize});
        const std::unique_ptr<SkeletonMesh> sphereSkeleton = ccdBenchSphereSkeleton(kCcdBenchRadius);
        std::vector<std::vector<CcdShot>> shots;
        for (uint32_t w = 0; w < kCcdBenchWorlds; ++w) {
            shots.push_back(ccdBenchShots(w));
        }
        std::vector<double> ourPasses, bulletPasses;
        CcdCounts ours, bullet;
        for (auto _ : state) {
            double ourSeconds = 0.0;
            double bulletSeconds = 0.0;
            // Counts start again in each pass, so the counters show the last pass only and each
            // side's two bins add up to 1,000.
            ours = CcdCounts{};
            bullet = CcdCounts{};
            for (const std::vector<CcdShot>& worldShots : shots) {
                {
                    // Worlds are built afresh in each pass because a run leaves the spheres moved.
                    // The block destroys ours before Bullet's is built.
                    OurCcdWorld world(worldShots, wallSkeleton.get(), sphereSkeleton.get());
                    if (world.spheres.size() != worldShots.size()) {
                        state.SkipWithError("the scene core did not take the shots");
                        break;
                    }
                    ourSeconds += ccdBenchRun(world);
                    world.count(ours);
                }
                {
                    BulletCcdWorld world(worldShots);
                    bulletSeconds += ccdBenchRun(world);
                    world.count(bullet);
                }
            }
            ourPasses.push_back(ourSeconds);
            bulletPasses.push_back(bulletSeconds);
        }
        // Each side's median is picked on its own, so the two may come from different passes.
        const double ourSeconds = ccdBenchMedian(ourPasses);
        const double bulletSeconds = ccdBenchMedian(bulletPasses);
        // 30 steps * 10 worlds = 300, so a pass of 0.003 s reads as 10 microseconds per step.
        const double steps = double{kCcdBenchSteps} * kCcdBenchWorlds;
        state.counters["us_per_step_ours"] = ourSeconds / steps * 1e6;
        state.counters["us_per_step_bullet"] = bulletSeconds / steps * 1e6;
        state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
        state.counters["tunnelled_ours"] = ours.tunnelled;
        state.counters["tunnelled_bullet"] = bullet.tunnelled;
        state.counters["stopped_ours"] = ours.stopped;
        state.counters["stopped_bullet"] = bullet.stopped;
    }
    // Teardown runs opposite to setup: the low-level layer, then the root, then the shared
    // services if there are any.
    shutdownLowLevelLayer();
    if (root != nullptr) {
        root->release();
    }
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
}

// Three fixed iterations make the median the middle pass. The benchmark's own time column covers
// whole iterations, world building included, so it is larger than the counters suggest.
BENCHMARK(BM_FastSpheresAgainstAThinWallAgainstBulletCcd)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
