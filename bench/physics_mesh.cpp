// 500 spheres dropped for 600 steps at 1/60 s on a 257 x 257 terrain given as a triangle mesh shape (the
// wavy grid of PhysicsBenchWavyGrid with 256 quads a side, cooked by the SDK's cooking library), through the
// physics SDK's root and scene (a static actor with a TriangleMeshShapeDescriptor, sphere actors made by
// createActor, simulate and the blocking fetch), against Bullet's btDiscreteDynamicsWorld with btSphereShape
// bodies on a btBvhTriangleMeshShape over the same triangles, in one run on one thread. Both worlds hold the
// same spheres (radius 0.5, density 1, a 20 x 25 grid 3 m apart, 6 to 9 m above the terrain's highest
// point), friction 0.5 without restitution, gravity -9.81, 10 solver passes and sleeping on (each library's
// own rule). The spheres hit the slopes and roll into the valleys.
//
// The result is checked before the time counts: no sphere of either world may end below the terrain's
// lowest point less its radius (one that did fell through).
//
// Counters: the microseconds per step of each world (the whole run of 600 steps over 600, from the median
// pass), ours over Bullet's (below 1 means ours is faster), and each world's spheres that fell through.

#include "PhysicsSdkBench.h"
#include "physics-sdk/api/ActorDescriptors.h"
#include "physics-sdk/api/MeshShapes.h"
#include "physics-sdk/api/PhysicsShape.h"
#include "physics-sdk/api/SceneDescriptor.h"
#include "physics-sdk/api/SdkRoot.h"
#include "physics-sdk/api/SdkScene.h"
#include "physics-sdk/api/SharedGeometry.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/geometry/MaterialCore.h"
#include "physics-sdk/geometry/SceneCore.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Drops the same list of spheres into two freshly built worlds per iteration, one per library, and
// times only the stepping. The terrain is cooked once through an in-memory stream before the loop,
// and the resulting mesh is shared by the SDK scenes, while Bullet reads the grid's own arrays.
// Both world types offer step() and fellThrough(), so one timing template drives either. The grid
// must outlive the Bullet world and the cooked mesh must outlive the SDK scene. Setup goes layers,
// root, cooking, and teardown runs in the reverse order.
constexpr uint32_t kMeshBenchSide = 256;
constexpr uint32_t kMeshBenchColumns = 20;
constexpr uint32_t kMeshBenchRows = 25;
constexpr uint32_t kMeshBenchSteps = 600;
constexpr uint32_t kMeshBenchPasses = 10;
constexpr float kMeshBenchStep = 1.0f / 60.0f;
constexpr float kMeshBenchGravity = -9.81f;
constexpr float kMeshBenchFriction = 0.5f;
constexpr float kMeshBenchRadius = 0.5f;
constexpr float kMeshBenchDensity = 1.0f;
constexpr float kMeshBenchSpacing = 3.0f;
// The wavy grid's heights lie within this of 0.
constexpr float kMeshBenchTerrainAmplitude = 4.0f;
// Measured from the amplitude to the sphere's centre, so the lowest centre starts at 4 + 6 = 10
// and its underside at 9.5, clear of the terrain.
constexpr float kMeshBenchLowestDrop = 6.0f;
constexpr float kMeshBenchDropStep = 1.0f;
constexpr uint32_t kMeshBenchDropLevels = 4;
// The scene core's default material coefficients: dynamic friction, static friction, restitution.
constexpr uint32_t kMeshBenchDynamicFriction = 0;
constexpr uint32_t kMeshBenchStaticFriction = 1;
constexpr uint32_t kMeshBenchRestitution = 2;

struct MeshBenchStart {
    float x, y, z;
};

std::vector<MeshBenchStart> meshBenchStarts() {
    std::vector<MeshBenchStart> starts;
    // Half the grid's extent, which centres the spheres on the origin: 0.5 * 3 * 19 = 28.5 in x
    // and 0.5 * 3 * 24 = 36 in z, so x runs from -28.5 to 28.5.
    const float offsetX = 0.5f * kMeshBenchSpacing * float(kMeshBenchColumns - 1);
    const float offsetZ = 0.5f * kMeshBenchSpacing * float(kMeshBenchRows - 1);
    for (uint32_t row = 0; row < kMeshBenchRows; ++row) {
        for (uint32_t column = 0; column < kMeshBenchColumns; ++column) {
            // With 20 columns, a multiple of the 4 levels, this comes down to column % 4, so every
            // row repeats the same heights: 10, 11, 12, 13, then 10 again. Another column count
            // would shift the pattern from row to row.
            const uint32_t level = (row * kMeshBenchColumns + column) % kMeshBenchDropLevels;
            starts.push_back(
                {float(column) * kMeshBenchSpacing - offsetX,
                 kMeshBenchTerrainAmplitude + kMeshBenchLowestDrop + float(level) * kMeshBenchDropStep,
                 float(row) * kMeshBenchSpacing - offsetZ});
        }
    }
    return starts;
}

// Bullet's bodies take a mass while the SDK's actors are given the density, so the volume is
// worked out here: 4/3 * pi * 0.125 is about 0.524 for density 1.
float meshBenchSphereMass() {
    return kMeshBenchDensity * 4.0f / 3.0f * 3.14159265f * kMeshBenchRadius * kMeshBenchRadius *
           kMeshBenchRadius;
}

// A sphere below this fell through the terrain.
float meshBenchFloor(const PhysicsBenchWavyGrid& grid) {
    // Starting from 0 means that a grid lying wholly above 0 still gives a floor of -0.5.
    float lowest = 0.0f;
    for (const Vector3& v : grid.vertices) {
        lowest = std::min(lowest, v.y);
    }
    // A centre resting on the terrain stays about a radius above the surface, so the limit leaves
    // a margin of a whole diameter: with a lowest vertex at -4 the floor is -4.5, while a sphere
    // resting there has its centre near -3.5.
    return lowest - kMeshBenchRadius;
}

// A stream over a byte vector for the cooked terrain.
class MeshBenchStream final : public PhysicsStream {
public:
    // The typed reads all go through read() to readBuffer, so the bounds check lives in one place.
    // Values are kept in the machine's own byte order, which suits a stream written and read in
    // the same process.
    uint8_t readByte() override { return read<uint8_t>(); }
    uint16_t readWord() override { return read<uint16_t>(); }
    uint32_t readDword() override { return read<uint32_t>(); }
    float readFloat() override { return read<float>(); }
    double readDouble() override { return read<double>(); }
    void readBuffer(void* destination, uint32_t byteCount) override {
        // The count is compared with what is left rather than added to the cursor, so a huge count
        // cannot wrap around. The subtraction cannot underflow because the cursor moves only after
        // this check passes.
        if (byteCount > bytes.size() - cursor) {
            // A short read hands back zeros and leaves the cursor where it was, so the caller gets
            // defined values along with the failure mark.
            std::memset(destination, 0, byteCount);
            markReadFailed();
            return;
        }
        std::memcpy(destination, bytes.data() + cursor, byteCount);
        cursor += byteCount;
    }
    PhysicsStream& storeByte(uint8_t v) override { return storeBuffer(&v, 1); }
    PhysicsStream& storeWord(uint16_t v) override { return storeBuffer(&v, 2); }
    PhysicsStream& storeDword(uint32_t v) override { return storeBuffer(&v, 4); }
    PhysicsStream& storeFloat(float v) override { return storeBuffer(&v, 4); }
    PhysicsStream& storeDouble(double v) override { return storeBuffer(&v, 8); }
    // Writing appends at the end and ignores the cursor, so a stream just filled can be read from
    // its start without a rewind. The source must not point into the stream's own bytes, since the
    // insertion may move them.
    PhysicsStream& storeBuffer(const void* source, uint32_t byteCount) override {
        const auto* p = static_cast<const uint8_t*>(source);
        bytes.insert(bytes.end(), p, p + byteCount);
        return *this;
    }
    uint64_t bytesLeft() const override { return bytes.size() - cursor; }

    std::vector<uint8_t> bytes;
    // The read position only, kept between 0 and bytes.size().
    size_t cursor = 0;

private:
    template <typename T> T read() {
        T value{};
        readBuffer(&value, sizeof(T));
        return value;
    }
};

// ---- Bullet's side ----

struct BulletMeshWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    // The world keeps pointers to the four members above, so it has to be declared after them:
    // members are built in this order and destroyed in reverse.
    btDiscreteDynamicsWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    btSphereShape sphereShape{kMeshBenchRadius};
    // The terrain shape points to this array object, which in turn points into the grid's vectors
    // without copying them. Hence it is declared before the shape, and the grid must outlive the
    // world.
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> terrain;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    BulletMeshWorld(PhysicsBenchWavyGrid& grid, const std::vector<MeshBenchStart>& starts) {
        world.setGravity(btVector3(0, kMeshBenchGravity, 0));
        world.getSolverInfo().m_numIterations = kMeshBenchPasses;
        // Both strides are in bytes. Bullet steps through the vertices from the first x, which
        // needs a non-empty grid and a Bullet build whose btScalar is float.
        arrays = std::make_unique<btTriangleIndexVertexArray>(
            int(grid.bulletIndices.size() / 3), grid.bulletIndices.data(), int(3 * sizeof(int)),
            int(grid.vertices.size()), &grid.vertices[0].x, int(sizeof(Vector3)));
        terrain = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true);
        // The terrain goes in first and so takes index 0 of bodies, which fellThrough relies on. A
        // mass of 0 makes the body static in Bullet.
        addBody(*terrain, 0.0f, btVector3(0, 0, 0));
        for (const MeshBenchStart& start : starts) {
            addBody(sphereShape, meshBenchSphereMass(), btVector3(start.x, start.y, start.z));
        }
    }
    ~BulletMeshWorld() {
        // The world holds plain pointers to the bodies, and bodies is destroyed before world, so
        // they are taken out while both still exist.
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
    }
    void addBody(btCollisionShape& shape, float mass, const btVector3& position) {
        btVector3 inertia(0, 0, 0);
        // Inertia is asked for only when the body moves; Bullet does not support it for a triangle
        // mesh shape, and a static body keeps zero.
        if (mass > 0.0f) {
            shape.calculateLocalInertia(mass, inertia);
        }
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(position);
        // Held by unique_ptr so that the address given to the body stays valid when the vector
        // grows.
        motions.push_back(std::make_unique<btDefaultMotionState>(pose));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), &shape, inertia);
        info.m_friction = kMeshBenchFriction;
        info.m_restitution = 0.0f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    // With 0 as the substep limit Bullet makes a single step of exactly the given length, without
    // its internal time accumulator, so one call matches one step of the other side.
    void step() { world.stepSimulation(kMeshBenchStep, 0); }
    uint32_t fellThrough(float floor) const {
        uint32_t count = 0;
        // Starts at 1 to skip the terrain body.
        for (size_t i = 1; i < bodies.size(); ++i) {
            count += bodies[i]->getCenterOfMassPosition().y() < floor ? 1 : 0;
        }
        return count;
    }
};

// ---- our side ----

struct OurMeshWorld {
    SdkRoot* root;
    SdkScene* scene = nullptr;
    PhysicsActor* terrain = nullptr;
    std::vector<PhysicsActor*> actors;

    OurMeshWorld(SdkRoot* sdk, PhysicsTriangleMesh* mesh, const std::vector<MeshBenchStart>& starts)
        : root(sdk) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kMeshBenchGravity, 0.0f);
        scene = root->createScene(descriptor);
        // Leaves terrain null, which the benchmark checks before it calls step(), where scene is
        // used unchecked.
        if (scene == nullptr) {
            return;
        }
        MaterialCore* material = scene->getLowLevelScene()->getMaterial(0);
        material->setCoefficient(kMeshBenchDynamicFriction, kMeshBenchFriction);
        material->setCoefficient(kMeshBenchStaticFriction, kMeshBenchFriction);
        material->setCoefficient(kMeshBenchRestitution, 0.0f);
        TriangleMeshShapeDescriptor ground;
        ground.mesh = mesh;
        ActorDescriptor groundActor;
        groundActor.worldPose.rotation.setIdentity();
        groundActor.worldPose.translation.setZero();
        // The descriptor stores the address of a local shape descriptor, which therefore has to
        // live until createActor has returned. The spheres below share one shape and one body
        // descriptor in the same way, and only their pose differs.
        groundActor.shapes.pushBack(&ground);
        terrain = scene->createActor(groundActor);
        SphereShapeDescriptor sphere;
        sphere.radius = kMeshBenchRadius;
        BodyDescriptor body;
        body.solverPassCount = kMeshBenchPasses;
        for (const MeshBenchStart& start : starts) {
            ActorDescriptor actor;
            actor.worldPose.rotation.setIdentity();
            actor.worldPose.translation.set(start.x, start.y, start.z);
            actor.body = &body;
            actor.density = kMeshBenchDensity;
            actor.shapes.pushBack(&sphere);
            // A refused actor is left out rather than stored as null, so fellThrough needs no
            // check and the caller notices the loss by comparing the number of actors with the
            // number of starts.
            if (PhysicsActor* made = scene->createActor(actor)) {
                actors.push_back(made);
            }
        }
    }
    ~OurMeshWorld() {
        if (scene != nullptr) {
            root->releaseScene(scene);
        }
    }
    void step() {
        scene->simulate(kMeshBenchStep);
        // Waiting for the step here keeps all of its work inside the timed run and has it finished
        // before the next simulate or a position read.
        scene->completeStep(kStepStatusFinished, true, nullptr);
    }
    uint32_t fellThrough(float floor) const {
        uint32_t count = 0;
        for (const PhysicsActor* actor : actors) {
            Vector3 p;
            actor->getWorldPosition(p);
            count += p.y < floor ? 1 : 0;
        }
        return count;
    }
};

void* meshBenchLowLevelAllocate(size_t size) {
    return std::malloc(size);
}
void meshBenchLowLevelFree(void* block) {
    std::free(block);
}

template <typename World> double meshBenchRun(World& world) {
    // Reads the clock once around all the steps, so its cost is not added to each one. The result
    // is in seconds for the whole run.
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kMeshBenchSteps; ++s) {
        world.step();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// Taken by value because sorting reorders it. Three passes give index 1, the middle one; an even
// count gives the upper of the two middle values, and no passes give 0.
double meshBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

PhysicsTriangleMesh* meshBenchCookTerrain(SdkRoot& root, const PhysicsBenchWavyGrid& grid) {
    MeshDescription description;
    description.vertexCount = static_cast<uint32_t>(grid.vertices.size());
    description.triangleCount = static_cast<uint32_t>(grid.triangles.size() / 3);
    description.pointStride = sizeof(Vector3);
    description.triangleStride = 3 * sizeof(uint32_t);
    description.points = grid.vertices.data();
    description.triangles = grid.triangles.data();
    // Serves as both output and input: cooking appends to it, and createTriangleMesh then reads
    // from cursor 0.
    MeshBenchStream cooked;
    if (!cookTriangleMesh(description, cooked)) {
        return nullptr;
    }
    return root.createTriangleMesh(cooked);
}

void BM_SpheresOnATerrainMeshAgainstBullet(benchmark::State& state) {
    // Declared before everything that is given their addresses, so they are still alive during the
    // teardown at the end of the function.
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    installSdkRootLayer();
    LowLevelLayerDescriptor layer;
    layer.allocate = &meshBenchLowLevelAllocate;
    layer.free = &meshBenchLowLevelFree;
    initializeLowLevelLayer(layer);
    int32_t code = 0;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
    if (root == nullptr || !initPhysicsCooking(&allocator, &output)) {
        state.SkipWithError("no SDK root or cooking");
        return;
    }
    {
        PhysicsBenchWavyGrid grid(kMeshBenchSide);
        const float floor = meshBenchFloor(grid);
        PhysicsTriangleMesh* mesh = meshBenchCookTerrain(*root, grid);
        const std::vector<MeshBenchStart> starts = meshBenchStarts();
        std::vector<double> ourPasses, bulletPasses;
        uint32_t ourFell = 0, bulletFell = 0;
        // The library's own timing also covers building and destroying the worlds, so the step
        // costs are reported through counters filled from meshBenchRun.
        for (auto _ : state) {
            if (mesh == nullptr) {
                state.SkipWithError("the terrain did not cook");
                // SkipWithError only marks the run as failed, so the loop has to be left
                // explicitly.
                break;
            }
            {
                // The inner block destroys this world before Bullet's is built, so the two do not
                // occupy memory at the same time.
                OurMeshWorld ours(root, mesh, starts);
                if (ours.terrain == nullptr || ours.actors.size() != starts.size()) {
                    state.SkipWithError("the scene did not take the terrain and the spheres");
                    break;
                }
                ourPasses.push_back(meshBenchRun(ours));
                ourFell = ours.fellThrough(floor);
            }
            {
                BulletMeshWorld bullet(grid, starts);
                bulletPasses.push_back(meshBenchRun(bullet));
                bulletFell = bullet.fellThrough(floor);
            }
            // Stopping at the first bad pass keeps its counts for the counters below, since the
            // next pass would overwrite them.
            if (ourFell != 0 || bulletFell != 0) {
                state.SkipWithError("spheres fell through the terrain");
                break;
            }
        }
        const double ourSeconds = meshBenchMedian(ourPasses);
        const double bulletSeconds = meshBenchMedian(bulletPasses);
        // For example, a median of 0.3 s over 600 steps gives 500 microseconds per step.
        state.counters["us_per_step_ours"] = ourSeconds / kMeshBenchSteps * 1e6;
        state.counters["us_per_step_bullet"] = bulletSeconds / kMeshBenchSteps * 1e6;
        // The loop can end before Bullet has run, leaving a median of 0; the ratio is then
        // reported as 0 instead of dividing by it.
        state.counters["ratio_vs_bullet"] = bulletSeconds > 0.0 ? ourSeconds / bulletSeconds : 0.0;
        state.counters["fell_through_ours"] = ourFell;
        state.counters["fell_through_bullet"] = bulletFell;
        // Released only here, after the scenes that used it are gone and while the root still
        // exists.
        if (mesh != nullptr) {
            root->releaseTriangleMesh(mesh);
        }
    }
    closePhysicsCooking();
    root->release();
    shutdownLowLevelLayer();
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
}

// The fixed count sets the number of passes behind the median; otherwise the library would choose
// it from the running time.
BENCHMARK(BM_SpheresOnATerrainMeshAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
