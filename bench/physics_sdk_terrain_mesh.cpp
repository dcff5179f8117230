// 200 convex hulls dropped for 600 steps at 1/60 s on the heightfield benchmark's 128 x 128 terrain given
// as a triangle mesh (PhysicsSdkTerrainBench.h: the same samples and diagonals, cooked as a mesh), through
// the physics SDK's low-level scene (sweep-and-prune broad phase, per-point contact pairs, the convex-mesh
// and convex-convex kernels, the row solver), against Bullet's btDiscreteDynamicsWorld with
// btConvexHullShape bodies on a btBvhTriangleMeshShape of the same triangles, in one run on one thread. Both
// worlds hold the same 14-point hull, mass and inertia, friction 0.5 without restitution, gravity -9.81 and
// 10 solver passes, and start the hulls on the heightfield benchmark's 10 x 20 grid 2 m over the terrain's
// top. The low-level scene has no sleeping (that lives in the scene core above it), so Bullet's hulls are
// kept awake too; before timing an untimed run of each world checks the same awake body-steps. As on the
// heightfield, the hulls are still sliding at the end on both sides, so the fastest hull and the largest
// distance from ours are printed, not compared.
//
// Counters: the microseconds per step of each world (the run of 600 steps divided by 600, from the median
// pass), ours over Bullet's (below 1 means ours is faster) with its aim, each world's awake body-steps, and
// for each world the hulls that ended below
// the terrain under them (fell through: 0 when every hull rests on it) and their mean height over it.

#include "PhysicsBenchSameWork.h"
#include "PhysicsSdkBench.h"
#include "PhysicsSdkTerrainBench.h"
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

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Two small world structs offer the same four calls (step, awakeBodies, end, hullPositions), so
// one set of templates can drive either engine. The benchmark function cooks the hull and terrain
// once, loads them back and shares that geometry between the worlds it builds. Each world first
// makes an untimed run whose end state feeds the work check, then fresh worlds are built from the
// same starts for every timed pass. The low-level layer and its kernels have to be set up before
// the first scene exists, and are shut down after the last world and the loaded meshes are gone.
constexpr double kTerrainMeshAimVsBullet = 1.0;
// The farthest point of the hull from its centre: a face centre pushed out to 0.55.
constexpr double kTerrainMeshHullReach = 0.7;

// malloc(0) may return null, so an empty request takes one byte and null is left to mean a failed
// allocation.
void* terrainAllocate(size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}
void terrainFree(void* block) {
    std::free(block);
}
// Drops every message, so logging prints nothing during the timed steps.
void terrainLog(int32_t, const char*) {}

// ---- our side ----

struct OurTerrainWorld {
    // Made in the constructor and released in the destructor, after the pair records it created.
    LowLevelScene* scene = nullptr;
    // The live pairs under their ordered handles. Each record stays here until the broad phase
    // reports its pair deleted or the world is destroyed, and is released at that point.
    std::map<std::pair<uint32_t, uint32_t>, PairRecord*> pairs;
    // In the order of the starts, so hull i here is the same hull as bodies[i + 1] in
    // BulletTerrainWorld.
    std::vector<LowLevelBody*> bodies;
    // Raised before each use, so no two proxies share a number: the terrain gets 1, the first hull
    // 2.
    uint32_t groups = 0;
    // The settings common to all pairs; step() copies it and fills in the two objects.
    PairDescriptor pairTemplate;

    // The shapes are given pointers into terrain and hull, so the caller keeps both alive for as
    // long as the world exists.
    OurTerrainWorld(const TriangleMeshGeometry& terrain, const ConvexGeometry& hull,
                    const std::vector<TerrainBenchStart>& starts) {
        scene = createLowLevelScene(5, kBroadPhaseKindSweep, 0, 0, 0);
        pairTemplate.staticFriction = kTerrainBenchFriction;
        pairTemplate.dynamicFriction = kTerrainBenchFriction;
        pairTemplate.contactDistance = kTerrainBenchContactDistance;
        pairTemplate.switch2 = 1;
        LowLevelShapeDescriptor ground;
        ground.kind = kShapeKindTriangleMesh;
        ground.cooked = &terrain.bounds;
        // With no body, addObject writes body handle 0, so nothing moves the terrain.
        addObject(scene->createShape(ground), nullptr);
        LowLevelShapeDescriptor convex;
        convex.kind = kShapeKindConvex;
        convex.cooked = &hull.bounds;
        // One shape record serves all the hulls, as the single hullShape does on Bullet's side.
        ShapeRecord* shape = scene->createShape(convex);
        for (const TerrainBenchStart& start : starts) {
            LowLevelBodyDescriptor body{};
            body.position.set(start.x, start.y, start.z);
            body.orientation = Quaternion{0, 0, 0, 1};
            // This descriptor takes reciprocals, while Bullet is given the mass and inertia
            // themselves.
            body.inverseMass = 1.0f / kTerrainBenchMass;
            body.inverseInertia.setAll(1.0f / kTerrainBenchInertia);
            // Gravity is set on each body as an acceleration; Bullet takes it once for the whole
            // world.
            body.linearAcceleration.set(0, kTerrainBenchGravity, 0);
            // Limits at the largest float keep either speed from being clamped during the fall.
            body.linearSpeedLimit = FLT_MAX;
            body.angularSpeedLimit = FLT_MAX;
            body.iterationCount = kTerrainBenchPasses;
            body.reportThreshold = kNoReportThreshold;
            LowLevelBody* made = scene->createBody(body);
            addObject(shape, made);
            bodies.push_back(made);
        }
    }
    // The pairs go first because they came from the scene, which must still exist while they are
    // released.
    ~OurTerrainWorld() {
        for (auto& entry : pairs) {
            entry.second->release();
        }
        scene->release();
    }

    // Makes a collision object for the shape and enters it in the broad phase. Without the proxy
    // the object would never appear in a pair report, and step() would make no contacts for it.
    void addObject(ShapeRecord* shape, LowLevelBody* body) {
        CollisionObjectDescriptor descriptor;
        descriptor.kind = 10;
        descriptor.body = body != nullptr ? body->handle() : 0;
        descriptor.shape = shape->handle();
        // The identity pose: no translation, then a quaternion with w last, like the body
        // orientation in the constructor. The shape therefore sits exactly at its body's origin,
        // and the terrain at the world's.
        const float pose[7] = {0, 0, 0, 0, 0, 0, 1};
        for (int i = 0; i < 7; ++i) {
            descriptor.pose[i] = pose[i];
        }
        CollisionObject* object = scene->createCollisionObject(descriptor);
        // The proxy carries the object's handle, which step() gets back as value0 or value1 of a
        // report and passes on as objectA or objectB.
        scene->broadPhase()->createProxy(makeShapeProxyDesc(object->handle(), ++groups, object->handle()));
    }

    // Puts the smaller handle first, so (7, 3) and (3, 7) both become (3, 7) and a deletion finds
    // its record whichever way round the pair is reported.
    static std::pair<uint32_t, uint32_t> key(uint32_t a, uint32_t b) {
        return a < b ? std::pair(a, b) : std::pair(b, a);
    }

    // The stages depend on each other in this order: the broad phase finds which pairs came and
    // went, the pair records are brought into line, the contacts are updated, and only then are
    // the bodies moved.
    void step() {
        scene->releaseTask(scene->updateBroadPhase());
        BroadPhase& broadPhase = *scene->broadPhase();
        // The write call fills a plain array, so the vector is sized from the count first.
        std::vector<BroadPhasePairReport> reports(broadPhase.deletedPairCount());
        broadPhase.writeDeletedPairs(reports.data());
        // Deletions are handled before creations. If a pair were in both lists, the other order
        // would put the new record over the old one in the map and then release the new one.
        for (const BroadPhasePairReport& report : reports) {
            const auto found = pairs.find(key(report.value0, report.value1));
            // A deleted pair with no record in the map is passed over.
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
        // Contacts are updated from the poses left by the previous step, before simulate uses them
        // to move the bodies.
        scene->releaseTask(scene->updatePairs(kTerrainBenchStep));
        scene->releaseTask(scene->simulate(kTerrainBenchStep));
    }
    // The low-level scene's bodies never sleep.
    uint32_t awakeBodies() const { return uint32_t(bodies.size()); }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (const LowLevelBody* body : bodies) {
            const Vector3& p = body->position;
            const Vector3& v = body->linearVelocity;
            const Vector3& w = body->angularVelocity;
            // The awake flag is fixed at true, in agreement with awakeBodies().
            out.add(p.x, p.y, p.z, physicsBenchSpeed(v.x, v.y, v.z, w.x, w.y, w.z, kTerrainMeshHullReach),
                    true);
        }
        return out;
    }
    std::vector<Vector3> hullPositions() const {
        std::vector<Vector3> out;
        for (const LowLevelBody* body : bodies) {
            out.push_back(body->position);
        }
        return out;
    }
};

// ---- Bullet's side ----

struct BulletTerrainWorld {
    btDefaultCollisionConfiguration configuration;
    // Members are built in declaration order and destroyed in reverse. The dispatcher and the
    // world keep pointers to the members above them, so moving the world higher would hand it
    // parts that are not yet built.
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    // Refers to the caller's vertices and indices without copying them, so the TerrainBenchMesh
    // must outlive this world and must not be resized meanwhile.
    btTriangleIndexVertexArray terrainArray;
    // Points at terrainArray, and is declared after it so that it is destroyed first.
    std::unique_ptr<btBvhTriangleMeshShape> terrainShape;
    btConvexHullShape hullShape;
    // Each body holds a raw pointer to its motion state. Declared before bodies, the states
    // outlive them.
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    // Entry 0 is the terrain and the hulls start at 1, which is why the loops below skip the first
    // entry.
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    // The terrain is not const because Bullet's index array takes non-const pointers. It is read
    // as three ints per triangle and one Vector3 per vertex, starting at the x of vertex 0, so the
    // mesh must not be empty.
    BulletTerrainWorld(TerrainBenchMesh& terrain, const std::vector<Vector3>& hullPoints,
                       const std::vector<TerrainBenchStart>& starts)
        : terrainArray(static_cast<int>(terrain.bulletIndices.size() / 3), terrain.bulletIndices.data(),
                       3 * sizeof(int), static_cast<int>(terrain.vertices.size()), &terrain.vertices[0].x,
                       sizeof(Vector3)) {
        world.setGravity(btVector3(0, kTerrainBenchGravity, 0));
        world.getSolverInfo().m_numIterations = kTerrainBenchPasses;
        // The flag asks for the quantised form of the bounding tree, which is built here from the
        // array.
        terrainShape = std::make_unique<btBvhTriangleMeshShape>(&terrainArray, true);
        for (const Vector3& p : hullPoints) {
            // Passing false puts off the bounds update for each point; one recalculation after the
            // loop covers them all.
            hullShape.addPoint(btVector3(p.x, p.y, p.z), false);
        }
        hullShape.recalcLocalAabb();
        // Added first to take entry 0, and mass 0 makes it a static body in Bullet.
        addBody(*terrainShape, 0.0f, btVector3(0, 0, 0));
        for (const TerrainBenchStart& start : starts) {
            addBody(hullShape, kTerrainBenchMass, btVector3(start.x, start.y, start.z));
        }
    }
    // The bodies vector is destroyed before the world, so without this the world would be left
    // holding pointers to freed bodies.
    ~BulletTerrainWorld() {
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
    }
    void addBody(btCollisionShape& shape, float mass, const btVector3& position) {
        // The inertia is set by hand, not computed from the shape, so that Bullet's hulls turn
        // with the same inertia as ours. A static body takes zero.
        const btVector3 inertia =
            mass > 0.0f ? btVector3(kTerrainBenchInertia, kTerrainBenchInertia, kTerrainBenchInertia)
                        : btVector3(0, 0, 0);
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(position);
        motions.push_back(std::make_unique<btDefaultMotionState>(pose));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), &shape, inertia);
        info.m_friction = kTerrainBenchFriction;
        info.m_restitution = 0.0f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        if (mass > 0.0f) {
            // Keeps a resting hull from falling asleep, which would let Bullet skip work that our
            // side still does.
            bodies.back()->setActivationState(DISABLE_DEACTIVATION);
        }
        world.addRigidBody(bodies.back().get());
    }
    // With 0 substeps Bullet advances by exactly the time given, in one step, instead of saving it
    // up for its own fixed step.
    void step() { world.stepSimulation(kTerrainBenchStep, 0); }
    // Counted from Bullet's own state and not assumed, so the comparison of body-steps would show
    // a hull that stopped being active.
    uint32_t awakeBodies() const {
        uint32_t awake = 0;
        for (size_t i = 1; i < bodies.size(); ++i) {
            awake += bodies[i]->isActive() ? 1 : 0;
        }
        return awake;
    }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (size_t i = 1; i < bodies.size(); ++i) {
            const btVector3& p = bodies[i]->getCenterOfMassPosition();
            const btVector3& v = bodies[i]->getLinearVelocity();
            const btVector3& w = bodies[i]->getAngularVelocity();
            out.add(p.x(), p.y(), p.z(),
                    physicsBenchSpeed(v.x(), v.y(), v.z(), w.x(), w.y(), w.z(), kTerrainMeshHullReach),
                    bodies[i]->isActive());
        }
        return out;
    }
    std::vector<Vector3> hullPositions() const {
        std::vector<Vector3> out;
        for (size_t i = 1; i < bodies.size(); ++i) {
            const btVector3& p = bodies[i]->getCenterOfMassPosition();
            out.push_back(Vector3{p.x(), p.y(), p.z()});
        }
        return out;
    }
};

// Copies the cooked stream into one flat block that a reading buffer can be opened on. The caller
// keeps the block for as long as it reads.
std::vector<uint8_t> terrainBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> bytes(buffer.totalSize());
    buffer.contiguousCopy(bytes.data());
    return bytes;
}

// Only the steps are inside the clock; building and destroying the world fall outside it.
template <typename World> double terrainMeshRun(World& world) {
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kTerrainBenchSteps; ++s) {
        world.step();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Takes a copy, so sorting leaves the caller's passes in order. Three passes give index 1, the
// middle one; an even count gives the upper of the two middle values, and no passes give 0.
double terrainMeshMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_HullsDroppedOnTheTerrainAsAMeshAgainstBullet(benchmark::State& state) {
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

    const std::vector<int16_t> heights = terrainBenchHeights();
    TerrainBenchMesh terrain(heights);
    const std::vector<Vector3> points = terrainBenchHullPoints();
    const std::vector<TerrainBenchStart> starts = terrainBenchStarts(heights);
    MeshDescription hullDescription;
    hullDescription.vertexCount = static_cast<uint32_t>(points.size());
    // Three 4-byte floats per point.
    hullDescription.pointStride = 12;
    hullDescription.points = points.data();
    // Only points are supplied, without faces, so the cooker has to work out the hull itself.
    hullDescription.flags = kConvexFlagComputeHull;
    CookingBuffer hullCooked(4096, nullptr);
    cookConvexMesh(hullDescription, hullCooked);
    // Held in a named variable because hullReader is opened on its memory.
    const std::vector<uint8_t> hullBytes = terrainBytes(hullCooked);
    CookingBuffer hullReader(static_cast<uint32_t>(hullBytes.size()), hullBytes.data());
    hullReader.seek(0);
    auto hull = std::make_unique<ConvexMesh>();
    MeshDescription meshDescription;
    meshDescription.vertexCount = static_cast<uint32_t>(terrain.vertices.size());
    meshDescription.triangleCount = static_cast<uint32_t>(terrain.triangles.size() / 3);
    meshDescription.pointStride = 12;
    meshDescription.triangleStride = 12;
    meshDescription.points = terrain.vertices.data();
    meshDescription.triangles = terrain.triangles.data();
    CookingBuffer meshCooked(4096, nullptr);
    cookTriangleMesh(meshDescription, meshCooked);
    const std::vector<uint8_t> meshBytes = terrainBytes(meshCooked);
    CookingBuffer meshReader(static_cast<uint32_t>(meshBytes.size()), meshBytes.data());
    meshReader.seek(0);
    auto mesh = std::make_unique<TriangleMesh>();
    ConvexGeometry hullGeometry;
    TriangleMeshGeometry terrainGeometry;
    // Each geometry is made from loaded data, so both loads come first, and the first failure
    // stops the rest.
    if (!loadCookedConvexMesh(*hull, hullReader) || !mesh->loadCookedTriangleMesh(meshReader) ||
        !makeConvexGeometry(hullGeometry, hull->hull) ||
        !makeTriangleMeshGeometry(terrainGeometry, mesh->data())) {
        state.SkipWithError("cooking failed");
        return;
    }

    // The check before timing: one untimed run of each world.
    PhysicsBenchEnd ourEnd, bulletEnd;
    {
        OurTerrainWorld world(terrainGeometry, hullGeometry, starts);
        ourEnd = physicsBenchCheckedRun(world, kTerrainBenchSteps);
    }
    {
        BulletTerrainWorld world(terrain, points, starts);
        bulletEnd = physicsBenchCheckedRun(world, kTerrainBenchSteps);
    }
    if (ourEnd.awakeBodySteps != bulletEnd.awakeBodySteps) {
        state.SkipWithError("the two worlds kept different numbers of hulls awake");
    }
    std::vector<double> ourPasses, bulletPasses;
    TerrainBenchOutcome ourOutcome, bulletOutcome;
    // The worlds are built inside the loop, so the time the library reports includes that work;
    // the counters use the narrower clock in terrainMeshRun.
    for (auto _ : state) {
        {
            OurTerrainWorld world(terrainGeometry, hullGeometry, starts);
            ourPasses.push_back(terrainMeshRun(world));
            // Overwritten on each pass, so the counters show the last timed pass.
            ourOutcome = terrainBenchOutcome(heights, world.hullPositions());
        }
        {
            BulletTerrainWorld world(terrain, points, starts);
            bulletPasses.push_back(terrainMeshRun(world));
            bulletOutcome = terrainBenchOutcome(heights, world.hullPositions());
        }
    }
    const double ourSeconds = terrainMeshMedian(ourPasses);
    const double bulletSeconds = terrainMeshMedian(bulletPasses);
    // Seconds for the run, divided by the steps, in microseconds: a 0.3 s run of 600 steps is 500.
    state.counters["us_per_step_ours"] = ourSeconds / kTerrainBenchSteps * 1e6;
    state.counters["us_per_step_bullet"] = bulletSeconds / kTerrainBenchSteps * 1e6;
    // After a skip the loop makes no passes and both medians are 0; the test avoids dividing by
    // that.
    state.counters["ratio_vs_bullet"] = bulletSeconds > 0.0 ? ourSeconds / bulletSeconds : 0.0;
    state.counters["ratio_vs_bullet_aim"] = kTerrainMeshAimVsBullet;
    state.counters["awake_body_steps_ours"] = double(ourEnd.awakeBodySteps);
    state.counters["awake_body_steps_bullet"] = double(bulletEnd.awakeBodySteps);
    state.counters["fastest_ours"] = ourEnd.fastest;
    state.counters["fastest_bullet"] = bulletEnd.fastest;
    // The speeds and distance come from the untimed check runs, while the fell-through and height
    // counters below come from the timed ones.
    state.counters["farthest_from_ours_bullet"] = bulletEnd.farthestFrom(ourEnd);
    state.counters["fell_through_ours"] = ourOutcome.fellThrough;
    state.counters["fell_through_bullet"] = bulletOutcome.fellThrough;
    state.counters["mean_height_ours"] = ourOutcome.meanHeight;
    state.counters["mean_height_bullet"] = bulletOutcome.meanHeight;
    // Left to the end of the function, these would be destroyed after the cooking and low-level
    // layers had closed, so they are dropped first by hand.
    hull.reset();
    mesh.reset();
    shutdownLowLevelLayer();
    closePhysicsCooking();
    services->release();
}
// The fixed count gives each world three passes, so the median is a pass that really ran, with one
// faster or equal and one slower or equal.
BENCHMARK(BM_HullsDroppedOnTheTerrainAsAMeshAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
