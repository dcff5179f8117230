// 200 convex hulls (hexagonal prisms, cooked) dropped for 600 steps at 1/60 s on a 128 x 128 terrain given
// as a triangle mesh (the wavy grid of PhysicsBenchWavyGrid, cooked), through the physics SDK's low-level
// scene (sweep-and-prune broad phase, per-point contact pairs, the convex-mesh and convex-convex kernels, the
// row solver), against Bullet's btDiscreteDynamicsWorld with btConvexHullShape bodies on a
// btBvhTriangleMeshShape, in one run on one thread. Both worlds hold the same hull vertices and terrain
// triangles, mass 1, gravity -9.81 and 10 solver passes; the hulls start on a 10 x 20 grid 6 to 10 m above
// the terrain, turned, so they fall, hit the slopes and tumble into the valleys.
//
// Counters: the microseconds per step of each world (a whole run of 600 steps over 600), ours over Bullet's
// (below 1 means ours is faster), and in each world the number of hulls that ended below the terrain's
// lowest point (0 when none fell through).

#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexShapes.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kTerrainSide = 128;
constexpr uint32_t kTerrainHulls = 200;
constexpr uint32_t kTerrainSteps = 600;
constexpr uint32_t kTerrainPasses = 10;
constexpr float kTerrainStep = 1.0f / 60.0f;
constexpr float kTerrainGravity = -9.81f;
constexpr float kTerrainLowest = -4.0f; // the wavy grid's lowest point

struct TerrainStart {
    Vector3 position;
    Quaternion orientation;
};

std::vector<Vector3> terrainPrism() {
    std::vector<Vector3> out;
    for (int i = 0; i < 6; ++i) {
        const double a = 3.14159265358979 / 3 * i;
        out.push_back(Vector3{float(0.5 * std::cos(a)), -0.3f, float(0.5 * std::sin(a))});
        out.push_back(Vector3{float(0.5 * std::cos(a)), 0.3f, float(0.5 * std::sin(a))});
    }
    return out;
}

std::vector<TerrainStart> terrainStarts() {
    std::vector<TerrainStart> out;
    for (uint32_t i = 0; i < kTerrainHulls; ++i) {
        const float x = -45.0f + 10.0f * (i % 10);
        const float z = -47.5f + 5.0f * (i / 10);
        const double angle = 0.37 * i;
        const double s = std::sin(angle / 2) / std::sqrt(3.0);
        out.push_back(TerrainStart{Vector3{x, 6.0f + 4.0f * float((i * 7) % 10) / 10.0f, z},
                                   Quaternion{float(s), float(s), float(s), float(std::cos(angle / 2))}});
    }
    return out;
}

void* terrainAllocate(size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
void terrainFree(void* block) {
    std::free(block);
}
void terrainLog(int32_t, const char*) {}

// ---- our side ----

struct OurTerrainWorld {
    LowLevelScene* scene = nullptr;
    std::map<std::pair<uint32_t, uint32_t>, PairRecord*> pairs;
    std::vector<LowLevelBody*> bodies;
    uint32_t groups = 0;
    PairDescriptor pairTemplate;

    OurTerrainWorld(const TriangleMeshGeometry& terrain, const ConvexGeometry& hull,
                    const std::vector<TerrainStart>& starts) {
        scene = createLowLevelScene(5, kBroadPhaseKindSweep, 0, 0, 0);
        pairTemplate.staticFriction = 0.5f;
        pairTemplate.dynamicFriction = 0.5f;
        pairTemplate.contactDistance = 0.02f;
        pairTemplate.switch2 = 1;
        LowLevelShapeDescriptor ground;
        ground.kind = kShapeKindTriangleMesh;
        ground.cooked = &terrain.bounds;
        addObject(scene->createShape(ground), nullptr, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
        const Vector3 size{hull.bounds.maximum.x - hull.bounds.minimum.x,
                           hull.bounds.maximum.y - hull.bounds.minimum.y,
                           hull.bounds.maximum.z - hull.bounds.minimum.z};
        for (const TerrainStart& start : starts) {
            LowLevelShapeDescriptor shape;
            shape.kind = kShapeKindConvex;
            shape.cooked = &hull.bounds;
            ShapeRecord* record = scene->createShape(shape);
            LowLevelBodyDescriptor body{};
            body.position = start.position;
            body.orientation = start.orientation;
            body.inverseMass = 1.0f;
            body.inverseInertia = Vector3{12.0f / (size.y * size.y + size.z * size.z),
                                          12.0f / (size.x * size.x + size.z * size.z),
                                          12.0f / (size.x * size.x + size.y * size.y)};
            body.linearAcceleration = Vector3{0, kTerrainGravity, 0};
            body.linearSpeedLimit = FLT_MAX;
            body.angularSpeedLimit = FLT_MAX;
            body.iterationCount = kTerrainPasses;
            body.reportThreshold = kNoReportThreshold;
            LowLevelBody* made = scene->createBody(body);
            addObject(record, made, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
            bodies.push_back(made);
        }
    }
    ~OurTerrainWorld() {
        for (auto& entry : pairs) {
            entry.second->release();
        }
        scene->release();
    }

    void addObject(ShapeRecord* shape, LowLevelBody* body, const Vector3& position,
                   const Quaternion& orientation) {
        CollisionObjectDescriptor descriptor;
        descriptor.kind = 10;
        descriptor.body = body != nullptr ? body->handle() : 0;
        descriptor.shape = shape->handle();
        const float pose[7] = {position.x,    position.y,    position.z,   orientation.x,
                               orientation.y, orientation.z, orientation.w};
        for (int i = 0; i < 7; ++i) {
            descriptor.pose[i] = pose[i];
        }
        CollisionObject* object = scene->createCollisionObject(descriptor);
        scene->broadPhase()->createProxy(makeShapeProxyDesc(object->handle(), ++groups, object->handle()));
    }

    static std::pair<uint32_t, uint32_t> key(uint32_t a, uint32_t b) {
        return a < b ? std::pair(a, b) : std::pair(b, a);
    }

    void step(float dt) {
        scene->releaseTask(scene->updateBroadPhase());
        BroadPhase& broadPhase = *scene->broadPhase();
        std::vector<BroadPhasePairReport> reports(broadPhase.deletedPairCount());
        broadPhase.writeDeletedPairs(reports.data());
        for (const BroadPhasePairReport& report : reports) {
            const auto found = pairs.find(key(report.value0, report.value1));
            if (found != pairs.end()) {
                found->second->release();
                pairs.erase(found);
            }
        }
        reports.assign(broadPhase.createdPairCount(), BroadPhasePairReport{});
        broadPhase.writeCreatedPairs(reports.data());
        for (const BroadPhasePairReport& report : reports) {
            PairDescriptor descriptor = pairTemplate;
            descriptor.objectA = report.value0;
            descriptor.objectB = report.value1;
            PairRecord* pair = scene->createPair(descriptor);
            pair->activate();
            pairs[key(report.value0, report.value1)] = pair;
        }
        scene->releaseTask(scene->updatePairs(dt));
        scene->releaseTask(scene->simulate(dt));
    }

    uint32_t fallenThrough() const {
        uint32_t n = 0;
        for (const LowLevelBody* body : bodies) {
            n += body->position.y < kTerrainLowest ? 1 : 0;
        }
        return n;
    }
};

// ---- Bullet's side ----

struct BulletTerrainWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    btTriangleIndexVertexArray terrainArray;
    std::unique_ptr<btBvhTriangleMeshShape> terrainShape;
    btConvexHullShape hullShape;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletTerrainWorld(PhysicsBenchWavyGrid& grid, const std::vector<Vector3>& hullVertices,
                       const std::vector<TerrainStart>& starts)
        : terrainArray(static_cast<int>(grid.bulletIndices.size() / 3), grid.bulletIndices.data(),
                       3 * sizeof(int), static_cast<int>(grid.vertices.size()), &grid.vertices[0].x,
                       sizeof(Vector3)) {
        world.setGravity(btVector3(0, kTerrainGravity, 0));
        world.getSolverInfo().m_numIterations = kTerrainPasses;
        terrainShape = std::make_unique<btBvhTriangleMeshShape>(&terrainArray, true);
        for (const Vector3& v : hullVertices) {
            hullShape.addPoint(btVector3(v.x, v.y, v.z), false);
        }
        hullShape.recalcLocalAabb();
        add(*terrainShape, 0.0f, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
        for (const TerrainStart& start : starts) {
            add(hullShape, 1.0f, start.position, start.orientation);
        }
    }
    ~BulletTerrainWorld() {
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
    }
    void add(btCollisionShape& shape, float mass, const Vector3& position, const Quaternion& orientation) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) {
            shape.calculateLocalInertia(mass, inertia);
        }
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(btVector3(position.x, position.y, position.z));
        pose.setRotation(btQuaternion(orientation.x, orientation.y, orientation.z, orientation.w));
        motions.push_back(std::make_unique<btDefaultMotionState>(pose));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), &shape, inertia);
        info.m_friction = 0.5f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    uint32_t fallenThrough() const {
        uint32_t n = 0;
        for (size_t i = 1; i < bodies.size(); ++i) {
            n += bodies[i]->getCenterOfMassPosition().y() < kTerrainLowest ? 1 : 0;
        }
        return n;
    }
};

std::vector<uint8_t> terrainBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> bytes(buffer.totalSize());
    buffer.contiguousCopy(bytes.data());
    return bytes;
}

void BM_TerrainMeshHulls(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    int32_t error = 0;
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &output, &allocator, &error);
    initPhysicsCooking(&allocator, &output);
    LowLevelLayerDescriptor layer;
    layer.allocate = &terrainAllocate;
    layer.free = &terrainFree;
    layer.log = &terrainLog;
    initializeLowLevelLayer(layer);
    installNarrowPhaseKernels();

    PhysicsBenchWavyGrid grid(kTerrainSide);
    const std::vector<Vector3> prism = terrainPrism();
    MeshDescription hullDescription;
    hullDescription.vertexCount = static_cast<uint32_t>(prism.size());
    hullDescription.pointStride = 12;
    hullDescription.points = prism.data();
    hullDescription.flags = kConvexFlagComputeHull;
    CookingBuffer hullCooked(4096, nullptr);
    cookConvexMesh(hullDescription, hullCooked);
    const std::vector<uint8_t> hullBytes = terrainBytes(hullCooked);
    CookingBuffer hullReader(static_cast<uint32_t>(hullBytes.size()), hullBytes.data());
    hullReader.seek(0);
    auto hull = std::make_unique<ConvexMesh>();
    MeshDescription meshDescription;
    meshDescription.vertexCount = static_cast<uint32_t>(grid.vertices.size());
    meshDescription.triangleCount = static_cast<uint32_t>(grid.triangles.size() / 3);
    meshDescription.pointStride = 12;
    meshDescription.triangleStride = 12;
    meshDescription.points = grid.vertices.data();
    meshDescription.triangles = grid.triangles.data();
    CookingBuffer meshCooked(4096, nullptr);
    cookTriangleMesh(meshDescription, meshCooked);
    const std::vector<uint8_t> meshBytes = terrainBytes(meshCooked);
    CookingBuffer meshReader(static_cast<uint32_t>(meshBytes.size()), meshBytes.data());
    meshReader.seek(0);
    auto mesh = std::make_unique<TriangleMesh>();
    ConvexGeometry hullGeometry;
    TriangleMeshGeometry terrainGeometry;
    if (!loadCookedConvexMesh(*hull, hullReader) || !mesh->loadCookedTriangleMesh(meshReader) ||
        !makeConvexGeometry(hullGeometry, hull->hull) ||
        !makeTriangleMeshGeometry(terrainGeometry, mesh->data())) {
        state.SkipWithError("cooking failed");
        return;
    }
    std::vector<Vector3> hullVertices(hull->hull.vertices, hull->hull.vertices + hull->hull.vertexCount);
    const std::vector<TerrainStart> starts = terrainStarts();

    double ours = 0, bullet = 0;
    uint32_t oursFallen = 0, bulletFallen = 0;
    for (auto _ : state) {
        {
            OurTerrainWorld world(terrainGeometry, hullGeometry, starts);
            const auto begin = std::chrono::steady_clock::now();
            for (uint32_t i = 0; i < kTerrainSteps; ++i) {
                world.step(kTerrainStep);
            }
            ours =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
            oursFallen = world.fallenThrough();
        }
        {
            BulletTerrainWorld world(grid, hullVertices, starts);
            const auto begin = std::chrono::steady_clock::now();
            for (uint32_t i = 0; i < kTerrainSteps; ++i) {
                world.world.stepSimulation(kTerrainStep, 0, kTerrainStep);
            }
            bullet =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
            bulletFallen = world.fallenThrough();
        }
    }
    state.counters["ours_us_per_step"] = ours / kTerrainSteps;
    state.counters["bullet_us_per_step"] = bullet / kTerrainSteps;
    state.counters["ours_over_bullet"] = ours / bullet;
    state.counters["ours_fell_through"] = oursFallen;
    state.counters["bullet_fell_through"] = bulletFallen;
    hull.reset();
    mesh.reset();
    shutdownLowLevelLayer();
    closePhysicsCooking();
    services->release();
}
BENCHMARK(BM_TerrainMeshHulls)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
