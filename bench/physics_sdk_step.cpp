// A pile of 1,000 unit boxes (100 columns of 10 on a static ground box) stepped 600 times at 1/60 s
// through the physics SDK's scene core, against Bullet's btDiscreteDynamicsWorld (its sequential impulse
// solver and dynamic AABB tree broad phase) and ODE's dWorldQuickStep with dSpaceCollide (a hash space,
// box-box contacts from dCollide), all in one run on one thread. The three worlds hold the same shapes
// (unit cubes of mass 1, a ground box of half extents 50 x 0.5 x 50), friction 0.5 without restitution,
// gravity -9.81, 20 solver passes (ODE's quick step needs 20 to hold the columns up; at 10 two
// thirds of its boxes fall) and sleeping on (each library's own rule). Each box starts 1 cm above
// the one below, so the columns settle onto each other and come to rest.
//
// Counters: the microseconds per step of each world (the whole run of 600 steps divided by 600, from the
// median pass), ours over Bullet's and ours over ODE's (below 1 means ours is faster), every world's total
// kinetic energy after the last step (zero when the pile rests) and the number of its boxes that ended more
// than 0.25 m from their start (0 when every column stands). Bullet and ODE are Debian's builds
// (Bullet single precision, ODE double precision).

#include "PhysicsSdkBench.h"
#include "physics-sdk/api/SceneCoreFactory.h"
#include "physics-sdk/api/SdkRoot.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/geometry/ActorCore.h"
#include "physics-sdk/geometry/RigidBodyCore.h"
#include "physics-sdk/geometry/SceneCore.h"
#include "physics-sdk/geometry/ShapeCore.h"
#include "physics-sdk/geometry/ShapeCreationRecord.h"
#include "physics-sdk/geometry/ShapeTypes.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kStepBenchColumnsPerSide = 10;
constexpr uint32_t kStepBenchLevels = 10;
constexpr uint32_t kStepBenchBoxes = kStepBenchColumnsPerSide * kStepBenchColumnsPerSide * kStepBenchLevels;
constexpr uint32_t kStepBenchSteps = 600;
constexpr uint32_t kStepBenchPasses = 20;
constexpr float kStepBenchStep = 1.0f / 60.0f;
constexpr float kStepBenchGravity = -9.81f;
constexpr float kStepBenchFriction = 0.5f;
constexpr float kStepBenchHalfSize = 0.5f;
constexpr float kStepBenchMass = 1.0f;
// A unit cube of mass 1: inertia m (2 h)^2 / 6 about every axis.
constexpr float kStepBenchInertia = kStepBenchMass / 6.0f;
constexpr float kStepBenchColumnSpacing = 1.5f;
constexpr float kStepBenchLevelGap = 0.01f;
constexpr float kStepBenchGroundHalfSize = 50.0f;
constexpr float kStepBenchGroundHalfHeight = 0.5f;
// ODE's contacts per box pair (Bullet's manifold holds four too).
constexpr int kStepBenchOdeContacts = 4;
// Our bodies' sleep thresholds: the SDK's default squared sleep speeds (parameters 1 and 7).
constexpr float kStepBenchSleepLinearSq = 0.14f;
constexpr float kStepBenchSleepAngularSq = 0.15f;
// A box that ends farther than this from its start has left its column.
constexpr float kStepBenchMovedDistance = 0.25f;

struct StepBenchStart {
    float x, y, z;
};

std::vector<StepBenchStart> stepBenchStarts() {
    std::vector<StepBenchStart> starts;
    const float offset = 0.5f * kStepBenchColumnSpacing * float(kStepBenchColumnsPerSide - 1);
    for (uint32_t level = 0; level < kStepBenchLevels; ++level) {
        for (uint32_t row = 0; row < kStepBenchColumnsPerSide; ++row) {
            for (uint32_t column = 0; column < kStepBenchColumnsPerSide; ++column) {
                starts.push_back({float(column) * kStepBenchColumnSpacing - offset,
                                  kStepBenchHalfSize + kStepBenchLevelGap +
                                      float(level) * (2.0f * kStepBenchHalfSize + kStepBenchLevelGap),
                                  float(row) * kStepBenchColumnSpacing - offset});
            }
        }
    }
    return starts;
}

// 1/2 m v^2 + 1/2 I w^2 (the cube's inertia is the same about every axis).
double stepBenchEnergy(double vx, double vy, double vz, double wx, double wy, double wz) {
    return 0.5 * kStepBenchMass * (vx * vx + vy * vy + vz * vz) +
           0.5 * kStepBenchInertia * (wx * wx + wy * wy + wz * wz);
}

// Whether a box ended more than kStepBenchMovedDistance from where it started.
bool stepBenchMoved(const StepBenchStart& start, double x, double y, double z) {
    const double dx = x - start.x, dy = y - start.y, dz = z - start.z;
    return dx * dx + dy * dy + dz * dz > double(kStepBenchMovedDistance) * kStepBenchMovedDistance;
}

// ---- Bullet's side ----

struct BulletStepWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    btBoxShape boxShape{btVector3(kStepBenchHalfSize, kStepBenchHalfSize, kStepBenchHalfSize)};
    btBoxShape groundShape{
        btVector3(kStepBenchGroundHalfSize, kStepBenchGroundHalfHeight, kStepBenchGroundHalfSize)};
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit BulletStepWorld(const std::vector<StepBenchStart>& starts) {
        world.setGravity(btVector3(0, kStepBenchGravity, 0));
        world.getSolverInfo().m_numIterations = kStepBenchPasses;
        addBody(groundShape, 0.0f, btVector3(0, -kStepBenchGroundHalfHeight, 0));
        for (const StepBenchStart& start : starts) {
            addBody(boxShape, kStepBenchMass, btVector3(start.x, start.y, start.z));
        }
    }
    ~BulletStepWorld() {
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
    }
    void addBody(btBoxShape& shape, float mass, const btVector3& position) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0.0f) {
            shape.calculateLocalInertia(mass, inertia);
        }
        btTransform pose;
        pose.setIdentity();
        pose.setOrigin(position);
        motions.push_back(std::make_unique<btDefaultMotionState>(pose));
        btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), &shape, inertia);
        info.m_friction = kStepBenchFriction;
        info.m_restitution = 0.0f;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    void step() { world.stepSimulation(kStepBenchStep, 0); }
    uint32_t movedBoxes(const std::vector<StepBenchStart>& starts) const {
        uint32_t moved = 0;
        for (size_t i = 1; i < bodies.size(); ++i) {
            const btVector3& p = bodies[i]->getCenterOfMassPosition();
            moved += stepBenchMoved(starts[i - 1], p.x(), p.y(), p.z()) ? 1 : 0;
        }
        return moved;
    }
    double kineticEnergy() const {
        double sum = 0.0;
        for (size_t i = 1; i < bodies.size(); ++i) {
            const btVector3& v = bodies[i]->getLinearVelocity();
            const btVector3& w = bodies[i]->getAngularVelocity();
            sum += stepBenchEnergy(v.x(), v.y(), v.z(), w.x(), w.y(), w.z());
        }
        return sum;
    }
};

// ---- ODE's side ----

struct OdeStepWorld {
    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
    std::vector<dBodyID> bodies;

    explicit OdeStepWorld(const std::vector<StepBenchStart>& starts) {
        world = dWorldCreate();
        dWorldSetGravity(world, 0, kStepBenchGravity, 0);
        dWorldSetQuickStepNumIterations(world, kStepBenchPasses);
        dWorldSetAutoDisableFlag(world, 1);
        space = dHashSpaceCreate(nullptr);
        contacts = dJointGroupCreate(0);
        dGeomID ground = dCreateBox(space, 2.0 * kStepBenchGroundHalfSize, 2.0 * kStepBenchGroundHalfHeight,
                                    2.0 * kStepBenchGroundHalfSize);
        dGeomSetPosition(ground, 0, -kStepBenchGroundHalfHeight, 0);
        for (const StepBenchStart& start : starts) {
            dBodyID body = dBodyCreate(world);
            dMass mass;
            dMassSetBoxTotal(&mass, kStepBenchMass, 2.0 * kStepBenchHalfSize, 2.0 * kStepBenchHalfSize,
                             2.0 * kStepBenchHalfSize);
            dBodySetMass(body, &mass);
            dBodySetPosition(body, start.x, start.y, start.z);
            dGeomID geom = dCreateBox(space, 2.0 * kStepBenchHalfSize, 2.0 * kStepBenchHalfSize,
                                      2.0 * kStepBenchHalfSize);
            dGeomSetBody(geom, body);
            bodies.push_back(body);
        }
    }
    ~OdeStepWorld() {
        dJointGroupDestroy(contacts);
        dSpaceDestroy(space);
        dWorldDestroy(world);
    }

    static void nearCallback(void* data, dGeomID a, dGeomID b) {
        auto* self = static_cast<OdeStepWorld*>(data);
        dBodyID bodyA = dGeomGetBody(a);
        dBodyID bodyB = dGeomGetBody(b);
        // Two sleeping bodies (or a sleeping body and the ground) keep no contacts, as in the other worlds.
        const bool awakeA = bodyA != nullptr && dBodyIsEnabled(bodyA);
        const bool awakeB = bodyB != nullptr && dBodyIsEnabled(bodyB);
        if (!awakeA && !awakeB) {
            return;
        }
        dContact contact[kStepBenchOdeContacts];
        const int count = dCollide(a, b, kStepBenchOdeContacts, &contact[0].geom, sizeof(dContact));
        for (int i = 0; i < count; ++i) {
            contact[i].surface.mode = dContactApprox1;
            contact[i].surface.mu = kStepBenchFriction;
            dJointID joint = dJointCreateContact(self->world, self->contacts, &contact[i]);
            dJointAttach(joint, bodyA, bodyB);
        }
    }
    void step() {
        dSpaceCollide(space, this, &OdeStepWorld::nearCallback);
        dWorldQuickStep(world, kStepBenchStep);
        dJointGroupEmpty(contacts);
    }
    uint32_t movedBoxes(const std::vector<StepBenchStart>& starts) const {
        uint32_t moved = 0;
        for (size_t i = 0; i < bodies.size(); ++i) {
            const dReal* p = dBodyGetPosition(bodies[i]);
            moved += stepBenchMoved(starts[i], p[0], p[1], p[2]) ? 1 : 0;
        }
        return moved;
    }
    double kineticEnergy() const {
        double sum = 0.0;
        for (dBodyID body : bodies) {
            const dReal* v = dBodyGetLinearVel(body);
            const dReal* w = dBodyGetAngularVel(body);
            sum += stepBenchEnergy(v[0], v[1], v[2], w[0], w[1], w[2]);
        }
        return sum;
    }
};

// ---- our side ----

void* stepBenchLowLevelAllocate(size_t size) {
    return std::malloc(size);
}
void stepBenchLowLevelFree(void* block) {
    std::free(block);
}

struct OurStepWorld {
    SceneCore* scene = nullptr;
    std::vector<RigidBodyCore*> bodies;
    std::vector<ShapeCore*> shapes;

    explicit OurStepWorld(const std::vector<StepBenchStart>& starts) {
        SceneCoreDescriptor descriptor;
        descriptor.gravity.set(0.0f, kStepBenchGravity, 0.0f);
        descriptor.threadMode = 1;
        descriptor.defaultMaterialDescriptor.coefficients[0] = kStepBenchFriction;
        descriptor.defaultMaterialDescriptor.coefficients[1] = kStepBenchFriction;
        scene = createSceneCoreObject(descriptor, 1);
        if (scene == nullptr) {
            return;
        }
        ShapeCreationRecord ground;
        ground.kind = kShapeBox;
        ground.localPosition.set(0.0f, -kStepBenchGroundHalfHeight, 0.0f);
        ground.halfExtents.set(kStepBenchGroundHalfSize, kStepBenchGroundHalfHeight,
                               kStepBenchGroundHalfSize);
        keepShape(scene->createShape(ground));
        for (const StepBenchStart& start : starts) {
            BodyCoreDescriptor body;
            body.globalPosition.set(start.x, start.y, start.z);
            body.wakeCounter = 0.4f;
            body.inverseMass = 1.0f / kStepBenchMass;
            body.inverseInertia.set(1.0f / kStepBenchInertia, 1.0f / kStepBenchInertia,
                                    1.0f / kStepBenchInertia);
            body.maxAngularVelocitySq = 49.0f;
            body.sleepLinearVelocitySq = kStepBenchSleepLinearSq;
            body.sleepAngularVelocitySq = kStepBenchSleepAngularSq;
            body.solverIterationCount = kStepBenchPasses;
            RigidBodyCore* made = scene->createBody(body);
            if (made == nullptr) {
                continue;
            }
            ShapeCreationRecord box;
            box.kind = kShapeBox;
            box.body = made;
            box.halfExtents.set(kStepBenchHalfSize, kStepBenchHalfSize, kStepBenchHalfSize);
            keepShape(scene->createShape(box));
            bodies.push_back(made);
        }
    }
    ~OurStepWorld() {
        for (ShapeCore* shape : shapes) {
            ActorCore* owner = shape->getOwner();
            shape->release();
            shape->~ShapeCore();
            physicsFree(shape);
            if (owner != nullptr && owner->isStatic()) {
                owner->~ActorCore();
                physicsFree(owner);
            }
        }
        SceneCore::release(scene);
    }

    void keepShape(void* shape) {
        if (shape != nullptr) {
            shapes.push_back(static_cast<ShapeCore*>(shape));
        }
    }
    void step() {
        scene->setTimeStep(kStepBenchStep);
        scene->simulate(1);
        scene->finishFetch(nullptr);
    }
    uint32_t movedBoxes(const std::vector<StepBenchStart>& starts) const {
        uint32_t moved = 0;
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Vector3& p = bodies[i]->massPose.position;
            moved += stepBenchMoved(starts[i], p.x, p.y, p.z) ? 1 : 0;
        }
        return moved;
    }
    double kineticEnergy() const {
        double sum = 0.0;
        for (const RigidBodyCore* body : bodies) {
            const Vector3& v = body->linearVelocity;
            const Vector3& w = body->angularVelocity;
            sum += stepBenchEnergy(v.x, v.y, v.z, w.x, w.y, w.z);
        }
        return sum;
    }
};

template <typename World> double stepBenchRun(World& world) {
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kStepBenchSteps; ++s) {
        world.step();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double stepBenchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_PileOfBoxesSteppedAgainstBulletAndOde(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    installSdkRootLayer();
    int32_t code = 0;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
    LowLevelLayerDescriptor layer;
    layer.allocate = &stepBenchLowLevelAllocate;
    layer.free = &stepBenchLowLevelFree;
    initializeLowLevelLayer(layer);
    dInitODE2(0);
    {
        const std::vector<StepBenchStart> starts = stepBenchStarts();
        std::vector<double> ourPasses, bulletPasses, odePasses;
        double ourEnergy = 0.0, bulletEnergy = 0.0, odeEnergy = 0.0;
        uint32_t ourMoved = 0, bulletMoved = 0, odeMoved = 0;
        for (auto _ : state) {
            {
                OurStepWorld ours(starts);
                if (ours.bodies.size() != starts.size()) {
                    state.SkipWithError("the scene core did not take the pile");
                    break;
                }
                ourPasses.push_back(stepBenchRun(ours));
                ourEnergy = ours.kineticEnergy();
                ourMoved = ours.movedBoxes(starts);
            }
            {
                BulletStepWorld bullet(starts);
                bulletPasses.push_back(stepBenchRun(bullet));
                bulletEnergy = bullet.kineticEnergy();
                bulletMoved = bullet.movedBoxes(starts);
            }
            {
                OdeStepWorld ode(starts);
                odePasses.push_back(stepBenchRun(ode));
                odeEnergy = ode.kineticEnergy();
                odeMoved = ode.movedBoxes(starts);
            }
        }
        const double ourSeconds = stepBenchMedian(ourPasses);
        const double bulletSeconds = stepBenchMedian(bulletPasses);
        const double odeSeconds = stepBenchMedian(odePasses);
        state.counters["us_per_step_ours"] = ourSeconds / kStepBenchSteps * 1e6;
        state.counters["us_per_step_bullet"] = bulletSeconds / kStepBenchSteps * 1e6;
        state.counters["us_per_step_ode"] = odeSeconds / kStepBenchSteps * 1e6;
        state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
        state.counters["ratio_vs_ode"] = ourSeconds / odeSeconds;
        state.counters["energy_ours"] = ourEnergy;
        state.counters["energy_bullet"] = bulletEnergy;
        state.counters["energy_ode"] = odeEnergy;
        state.counters["moved_ours"] = ourMoved;
        state.counters["moved_bullet"] = bulletMoved;
        state.counters["moved_ode"] = odeMoved;
    }
    dCloseODE();
    shutdownLowLevelLayer();
    if (root != nullptr) {
        root->release();
    }
    if (PhysicsServices* services = getPhysicsServicesForRelease()) {
        services->release();
    }
}

BENCHMARK(BM_PileOfBoxesSteppedAgainstBulletAndOde)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
