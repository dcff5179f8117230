// A pile of 1,000 unit boxes (100 columns of 10 on a static ground box) stepped 600 times at 1/60 s
// through the physics SDK's scene core, against Bullet's btDiscreteDynamicsWorld (its sequential impulse
// solver and dynamic AABB tree broad phase) and ODE's dWorldQuickStep with dSpaceCollide (a hash space,
// box-box contacts from dCollide), all in one run on one thread. The three worlds hold the same shapes
// (unit cubes of mass 1, a ground box of half extents 50 x 0.5 x 50), friction 0.5 without restitution,
// gravity -9.81, 20 solver passes (ODE's quick step needs 20 to hold the columns up; at 10 two
// thirds of its boxes fall) and one sleeping rule on every side: a box falls asleep once its squared
// speeds have stayed below the scene core's default thresholds (0.14 m^2/s^2 linear, 0.15 rad^2/s^2
// angular) for the scene core's wake time of 0.4 s (each library's own rule did different work: Bullet
// kept a resting body awake for 2 s; with sleeping off Bullet's and ODE's columns creep by up to 0.3 m
// over the ten seconds and never come to rest). Each box starts 1 cm above the one below, so the columns
// settle onto each other and come to rest.
//
// Before timing, one untimed run of each world checks that they did the same work: every box at rest (its
// speed below kStepBenchRestSpeed), every box within kStepBenchAgreement of where ours ended, and the same
// number asleep; otherwise the benchmark stops with an error.
//
// Counters: the microseconds per step of each world (the whole run of 600 steps divided by 600, from the
// median pass), ours over Bullet's and ours over ODE's (below 1 means ours is faster) with the aim against
// Bullet, each world's awake body-steps of the checked run, every world's total kinetic energy after the
// last step, the number of its boxes that ended more than 0.25 m from their start (0 when every column
// stands), its fastest box and its largest distance from ours. Bullet and ODE are Debian's builds (Bullet
// single precision, ODE double precision).
//
// BM_PileOfBoxesScalingWithBodies steps piles of 1,000, 4,000 and 16,000 boxes (10, 20 and 40 columns a
// side, every box kept awake) 120 times through the SDK root's scene, the three sizes taking turns pass by
// pass, and prints each one's cost per body-step and the growth from the smallest to the largest (aim at
// most 1.3), on the wall clock and on the stepping thread's processor clock.
// BM_PileOfBoxesOnOneAndFourWorkers steps the 4,000-box pile (400 columns apart from each other: 400 islands
// of 10 boxes) with one and with four worker threads, and without workers, checks before timing that the
// three end bit-equal and prints the speed-up of four workers over one (aim at least 2.5). The workers run
// the step's pair update and island solves; the stepping thread waits meanwhile and does the rest of the step
// (broad phase, pair bookkeeping, reports, read-back, the fetch) alone.

#include "PhysicsBenchSameWork.h"
#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/objects/SceneCoreFactory.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeCreationRecord.h"
#include "physics-sdk/scenecore/ShapeTypes.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace vireo::physicssdk {
namespace {

using vireo::PhysicsBenchEnd;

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
// How long a box must stay below the sleep thresholds before it sleeps: the scene core's wake counter.
constexpr float kStepBenchSleepTime = 0.4f;
// The scaling benchmarks keep every box awake: a wake counter the run cannot count down.
constexpr float kStepBenchNeverSleep = 1.0e9f;
// The checked end state: every box slower than this (m/s, linear and angular at its corners) and within
// this distance (m) of the box's end in our world.
constexpr double kStepBenchRestSpeed = 0.05;
constexpr double kStepBenchAgreement = 0.05;
constexpr double kStepBenchAimVsBullet = 1.0;

struct StepBenchStart {
    float x, y, z;
};

// side x side columns of kStepBenchLevels boxes.
std::vector<StepBenchStart> stepBenchStarts(uint32_t side) {
    std::vector<StepBenchStart> starts;
    const float offset = 0.5f * kStepBenchColumnSpacing * float(side - 1);
    for (uint32_t level = 0; level < kStepBenchLevels; ++level) {
        for (uint32_t row = 0; row < side; ++row) {
            for (uint32_t column = 0; column < side; ++column) {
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

// The box's speed, its corners' included.
double stepBenchSpeed(double vx, double vy, double vz, double wx, double wy, double wz) {
    return physicsBenchSpeed(vx, vy, vz, wx, wy, wz, kStepBenchHalfSize * std::sqrt(3.0));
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
        bodies.back()->setSleepingThresholds(std::sqrt(kStepBenchSleepLinearSq),
                                             std::sqrt(kStepBenchSleepAngularSq));
        world.addRigidBody(bodies.back().get());
    }
    // Bullet's sleep time is a global: ours while this world steps.
    void step() {
        const btScalar saved = gDeactivationTime;
        gDeactivationTime = kStepBenchSleepTime;
        world.stepSimulation(kStepBenchStep, 0);
        gDeactivationTime = saved;
    }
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
            out.add(p.x(), p.y(), p.z(), stepBenchSpeed(v.x(), v.y(), v.z(), w.x(), w.y(), w.z()),
                    bodies[i]->isActive());
        }
        return out;
    }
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
        // ODE squares the thresholds it is given; it counts idle steps and idle time, and both must pass.
        dWorldSetAutoDisableLinearThreshold(world, std::sqrt(kStepBenchSleepLinearSq));
        dWorldSetAutoDisableAngularThreshold(world, std::sqrt(kStepBenchSleepAngularSq));
        dWorldSetAutoDisableSteps(world, 1);
        dWorldSetAutoDisableTime(world, kStepBenchSleepTime);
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
    uint32_t awakeBodies() const {
        uint32_t awake = 0;
        for (dBodyID body : bodies) {
            awake += dBodyIsEnabled(body) ? 1 : 0;
        }
        return awake;
    }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (dBodyID body : bodies) {
            const dReal* p = dBodyGetPosition(body);
            const dReal* v = dBodyGetLinearVel(body);
            const dReal* w = dBodyGetAngularVel(body);
            out.add(p[0], p[1], p[2], stepBenchSpeed(v[0], v[1], v[2], w[0], w[1], w[2]),
                    dBodyIsEnabled(body) != 0);
        }
        return out;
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

// The pile both step worlds build in a scene core: the ground and a box body at each start, woken for the
// given time; the shapes are kept to be released with their static owners.
struct StepBenchPile {
    std::vector<RigidBodyCore*> bodies;
    std::vector<ShapeCore*> shapes;

    void keepShape(void* shape) {
        if (shape != nullptr) {
            shapes.push_back(static_cast<ShapeCore*>(shape));
        }
    }
    void buildPile(SceneCore* core, const std::vector<StepBenchStart>& starts, float wakeCounter) {
        ShapeCreationRecord ground;
        ground.kind = kShapeBox;
        ground.localPosition.set(0.0f, -kStepBenchGroundHalfHeight, 0.0f);
        ground.halfExtents.set(kStepBenchGroundHalfSize, kStepBenchGroundHalfHeight,
                               kStepBenchGroundHalfSize);
        keepShape(core->createShape(ground));
        for (const StepBenchStart& start : starts) {
            BodyCoreDescriptor body;
            body.globalPosition.set(start.x, start.y, start.z);
            body.wakeCounter = wakeCounter;
            body.inverseMass = 1.0f / kStepBenchMass;
            body.inverseInertia.set(1.0f / kStepBenchInertia, 1.0f / kStepBenchInertia,
                                    1.0f / kStepBenchInertia);
            body.maxAngularVelocitySq = 49.0f;
            body.sleepLinearVelocitySq = kStepBenchSleepLinearSq;
            body.sleepAngularVelocitySq = kStepBenchSleepAngularSq;
            body.solverIterationCount = kStepBenchPasses;
            RigidBodyCore* made = core->createBody(body);
            if (made == nullptr) {
                continue;
            }
            ShapeCreationRecord box;
            box.kind = kShapeBox;
            box.body = made;
            box.halfExtents.set(kStepBenchHalfSize, kStepBenchHalfSize, kStepBenchHalfSize);
            keepShape(core->createShape(box));
            bodies.push_back(made);
        }
    }
    void releasePile() {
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
        shapes.clear();
    }
};

struct OurStepWorld : StepBenchPile {
    SceneCore* scene = nullptr;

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
        buildPile(scene, starts, kStepBenchSleepTime);
    }
    ~OurStepWorld() {
        releasePile();
        SceneCore::release(scene);
    }

    void step() {
        scene->setTimeStep(kStepBenchStep);
        scene->simulate(1);
        scene->finishFetch(nullptr);
    }
    uint32_t awakeBodies() const {
        uint32_t awake = 0;
        for (const RigidBodyCore* body : bodies) {
            awake += body->isAwake() ? 1 : 0;
        }
        return awake;
    }
    PhysicsBenchEnd end() const {
        PhysicsBenchEnd out;
        for (const RigidBodyCore* body : bodies) {
            const Vector3& p = body->massPose.position;
            const Vector3& v = body->linearVelocity;
            const Vector3& w = body->angularVelocity;
            out.add(p.x, p.y, p.z, stepBenchSpeed(v.x, v.y, v.z, w.x, w.y, w.z), body->isAwake());
        }
        return out;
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

// The SDK root and the low-level layer the benchmarks' scenes need, for one benchmark's run.
class StepBenchSdk {
public:
    StepBenchSdk() {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_output, kEngineSdkDescriptor, &code);
        LowLevelLayerDescriptor layer;
        layer.allocate = &stepBenchLowLevelAllocate;
        layer.free = &stepBenchLowLevelFree;
        initializeLowLevelLayer(layer);
    }
    ~StepBenchSdk() {
        shutdownLowLevelLayer();
        if (m_root != nullptr) {
            m_root->release();
        }
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    StepBenchSdk(const StepBenchSdk&) = delete;
    StepBenchSdk& operator=(const StepBenchSdk&) = delete;
    SdkRoot* root() const { return m_root; }

private:
    PhysicsBenchAllocator m_allocator;
    PhysicsBenchOutput m_output;
    SdkRoot* m_root = nullptr;
};

void BM_PileOfBoxesSteppedAgainstBulletAndOde(benchmark::State& state) {
    StepBenchSdk sdk;
    dInitODE2(0);
    {
        const std::vector<StepBenchStart> starts = stepBenchStarts(kStepBenchColumnsPerSide);
        // The check before timing: one untimed run of each world.
        PhysicsBenchEnd ourEnd, bulletEnd, odeEnd;
        {
            OurStepWorld ours(starts);
            if (ours.bodies.size() != starts.size()) {
                state.SkipWithError("the scene core did not take the pile");
            }
            ourEnd = physicsBenchCheckedRun(ours, kStepBenchSteps);
        }
        {
            BulletStepWorld bullet(starts);
            bulletEnd = physicsBenchCheckedRun(bullet, kStepBenchSteps);
        }
        {
            OdeStepWorld ode(starts);
            odeEnd = physicsBenchCheckedRun(ode, kStepBenchSteps);
        }
        const char* fault =
            physicsBenchDisagreement("Bullet", ourEnd, bulletEnd, kStepBenchRestSpeed, kStepBenchAgreement);
        if (fault == nullptr) {
            fault = physicsBenchDisagreement("ODE", ourEnd, odeEnd, kStepBenchRestSpeed, kStepBenchAgreement);
        }
        if (fault != nullptr) {
            state.SkipWithError(fault);
        }
        std::vector<double> ourPasses, bulletPasses, odePasses;
        double ourEnergy = 0.0, bulletEnergy = 0.0, odeEnergy = 0.0;
        uint32_t ourMoved = 0, bulletMoved = 0, odeMoved = 0;
        for (auto _ : state) {
            {
                OurStepWorld ours(starts);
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
        state.counters["ratio_vs_bullet_aim"] = kStepBenchAimVsBullet;
        state.counters["ratio_vs_ode"] = ourSeconds / odeSeconds;
        // The same ratios over each side's awake body-steps: what a step of one awake box costs.
        state.counters["ratio_per_awake_body_step_vs_bullet"] =
            (ourSeconds / double(ourEnd.awakeBodySteps)) / (bulletSeconds / double(bulletEnd.awakeBodySteps));
        state.counters["ratio_per_awake_body_step_vs_ode"] =
            (ourSeconds / double(ourEnd.awakeBodySteps)) / (odeSeconds / double(odeEnd.awakeBodySteps));
        state.counters["awake_body_steps_ours"] = double(ourEnd.awakeBodySteps);
        state.counters["awake_body_steps_bullet"] = double(bulletEnd.awakeBodySteps);
        state.counters["awake_body_steps_ode"] = double(odeEnd.awakeBodySteps);
        state.counters["asleep_ours"] = ourEnd.asleep;
        state.counters["asleep_bullet"] = bulletEnd.asleep;
        state.counters["asleep_ode"] = odeEnd.asleep;
        state.counters["fastest_ours"] = ourEnd.fastest;
        state.counters["fastest_bullet"] = bulletEnd.fastest;
        state.counters["fastest_ode"] = odeEnd.fastest;
        state.counters["farthest_from_ours_bullet"] = bulletEnd.farthestFrom(ourEnd);
        state.counters["farthest_from_ours_ode"] = odeEnd.farthestFrom(ourEnd);
        state.counters["energy_ours"] = ourEnergy;
        state.counters["energy_bullet"] = bulletEnergy;
        state.counters["energy_ode"] = odeEnergy;
        state.counters["moved_ours"] = ourMoved;
        state.counters["moved_bullet"] = bulletMoved;
        state.counters["moved_ode"] = odeMoved;
    }
    dCloseODE();
}

BENCHMARK(BM_PileOfBoxesSteppedAgainstBulletAndOde)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- how the step grows with bodies and workers ----

constexpr uint32_t kScalingSteps = 120;
constexpr uint32_t kScalingSides[3] = {10, 20, 40};
constexpr uint32_t kScalingWorkerSide = 20;
constexpr uint32_t kScalingWorkers = 4;
constexpr int kScalingTimedPasses = 3;
constexpr double kScalingGrowthAim = 1.3;
constexpr double kScalingSpeedUpAim = 2.5;

// The calling thread's processor time, in seconds.
double stepBenchThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The pile in a scene of the SDK root (which owns the worker threads), its bodies put into the scene's
// scene core as in OurStepWorld.
struct RootStepWorld : StepBenchPile {
    SdkRoot* root;
    SdkScene* scene = nullptr;

    RootStepWorld(SdkRoot* sdk, const std::vector<StepBenchStart>& starts, uint32_t workers) : root(sdk) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, kStepBenchGravity, 0.0f);
        descriptor.workerThreadCount = workers;
        scene = root != nullptr ? root->createScene(descriptor) : nullptr;
        if (scene == nullptr) {
            return;
        }
        SceneCore* core = scene->getLowLevelScene();
        MaterialCore* material = core->getMaterial(0);
        material->setCoefficient(0, kStepBenchFriction);
        material->setCoefficient(1, kStepBenchFriction);
        material->setCoefficient(2, 0.0f);
        buildPile(core, starts, kStepBenchNeverSleep);
    }
    ~RootStepWorld() {
        releasePile();
        if (scene != nullptr) {
            root->releaseScene(scene);
        }
    }
    RootStepWorld(const RootStepWorld&) = delete;
    RootStepWorld& operator=(const RootStepWorld&) = delete;

    void step() {
        scene->simulate(kStepBenchStep);
        scene->completeStep(kStepStatusFinished, true, nullptr);
    }
    // The seconds of kScalingSteps steps on the wall clock; threadSeconds, when given, receives the
    // calling thread's processor seconds of the same steps.
    double run(double* threadSeconds = nullptr) {
        const double threadBegin = stepBenchThreadSeconds();
        const auto begin = std::chrono::steady_clock::now();
        for (uint32_t s = 0; s < kScalingSteps; ++s) {
            step();
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (threadSeconds != nullptr) {
            *threadSeconds = stepBenchThreadSeconds() - threadBegin;
        }
        return wall;
    }
    // Every body's pose and velocities, as stored.
    std::vector<float> state() const {
        std::vector<float> out;
        for (const RigidBodyCore* body : bodies) {
            const RigidPose& pose = body->getPose();
            const Vector3& v = body->linearVelocity;
            const Vector3& w = body->angularVelocity;
            out.insert(out.end(),
                       {pose.position.x, pose.position.y, pose.position.z, pose.rotation.x, pose.rotation.y,
                        pose.rotation.z, pose.rotation.w, v.x, v.y, v.z, w.x, w.y, w.z});
        }
        return out;
    }
    // The islands of the last step, and the bodies of the largest.
    void islands(uint32_t& count, uint32_t& largest) const {
        count = 0;
        largest = 0;
        const LowLevelScene* lowLevel = findSceneByHandle(scene->getLowLevelScene()->getLowLevelScene());
        if (lowLevel == nullptr) {
            return;
        }
        const IslandRootSet& roots = lowLevel->dynamics()->islandRoots();
        count = roots.count;
        for (uint32_t i = 0; i < roots.count; ++i) {
            largest = std::max(largest, roots.roots[i]->islandCount);
        }
    }
    uint32_t movedBoxes(const std::vector<StepBenchStart>& starts) const {
        uint32_t moved = 0;
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Vector3& p = bodies[i]->massPose.position;
            moved += stepBenchMoved(starts[i], p.x, p.y, p.z) ? 1 : 0;
        }
        return moved;
    }
};

void BM_PileOfBoxesScalingWithBodies(benchmark::State& state) {
    StepBenchSdk sdk;
    std::vector<StepBenchStart> starts[3];
    for (int size = 0; size < 3; ++size) {
        starts[size] = stepBenchStarts(kScalingSides[size]);
    }
    std::vector<double> wallPasses[3];
    std::vector<double> threadPasses[3];
    uint32_t moved[3] = {0, 0, 0};
    for (auto _ : state) {
        // The sizes take turns pass by pass, so that a change of the machine's load during the run falls on
        // all three alike rather than on the largest, whose passes take longest.
        for (int pass = 0; pass < kScalingTimedPasses; ++pass) {
            for (int size = 0; size < 3; ++size) {
                RootStepWorld world(sdk.root(), starts[size], 0);
                if (world.bodies.size() != starts[size].size()) {
                    state.SkipWithError("the scene did not take the pile");
                    return;
                }
                double threadSeconds = 0.0;
                wallPasses[size].push_back(world.run(&threadSeconds));
                threadPasses[size].push_back(threadSeconds);
                moved[size] = world.movedBoxes(starts[size]);
            }
        }
    }
    const char* names[3] = {"ns_per_body_step_1000", "ns_per_body_step_4000", "ns_per_body_step_16000"};
    const char* threadNames[3] = {"thread_ns_per_body_step_1000", "thread_ns_per_body_step_4000",
                                  "thread_ns_per_body_step_16000"};
    const char* movedNames[3] = {"moved_1000", "moved_4000", "moved_16000"};
    double perBodyStep[3];
    double threadPerBodyStep[3];
    for (int size = 0; size < 3; ++size) {
        const double bodySteps = double(kScalingSteps) * double(starts[size].size());
        perBodyStep[size] = stepBenchMedian(wallPasses[size]) / bodySteps;
        threadPerBodyStep[size] = stepBenchMedian(threadPasses[size]) / bodySteps;
        state.counters[names[size]] = perBodyStep[size] * 1e9;
        state.counters[threadNames[size]] = threadPerBodyStep[size] * 1e9;
        state.counters[movedNames[size]] = moved[size];
    }
    state.counters["growth"] = perBodyStep[2] / perBodyStep[0];
    // The same growth on the stepping thread's processor clock: the scene runs without workers, so this
    // leaves out only the time other processes held the processor.
    state.counters["growth_thread_clock"] = threadPerBodyStep[2] / threadPerBodyStep[0];
    state.counters["growth_aim"] = kScalingGrowthAim;
}

BENCHMARK(BM_PileOfBoxesScalingWithBodies)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PileOfBoxesOnOneAndFourWorkers(benchmark::State& state) {
    StepBenchSdk sdk;
    const std::vector<StepBenchStart> starts = stepBenchStarts(kScalingWorkerSide);
    // The check before timing: the runs with one and four workers end bit-equal, and so does the run
    // without workers (the whole step on the stepping thread), which is timed too, for what the hand-off to
    // the workers costs.
    constexpr int kRuns = 3;
    std::vector<float> ends[kRuns];
    const uint32_t workerCounts[kRuns] = {1, kScalingWorkers, 0};
    uint32_t islandCount = 0;
    uint32_t largestIsland = 0;
    for (int run = 0; run < kRuns; ++run) {
        RootStepWorld world(sdk.root(), starts, workerCounts[run]);
        if (world.bodies.size() != starts.size()) {
            state.SkipWithError("the scene did not take the pile");
            return;
        }
        world.run();
        ends[run] = world.state();
        world.islands(islandCount, largestIsland);
    }
    bool bitEqual = true;
    for (int run = 1; run < kRuns; ++run) {
        bitEqual = bitEqual && ends[0].size() == ends[run].size() &&
                   std::memcmp(ends[0].data(), ends[run].data(), ends[0].size() * sizeof(float)) == 0;
    }
    if (!bitEqual) {
        state.SkipWithError("none, one and four workers did not end bit-equal");
    }
    std::vector<double> passes[kRuns];
    for (auto _ : state) {
        for (int pass = 0; pass < kScalingTimedPasses; ++pass) {
            for (int run = 0; run < kRuns; ++run) {
                RootStepWorld world(sdk.root(), starts, workerCounts[run]);
                passes[run].push_back(world.run());
            }
        }
    }
    const double one = stepBenchMedian(passes[0]);
    const double four = stepBenchMedian(passes[1]);
    state.counters["us_per_step_0_workers"] = stepBenchMedian(passes[2]) / kScalingSteps * 1e6;
    state.counters["us_per_step_1_worker"] = one / kScalingSteps * 1e6;
    state.counters["us_per_step_4_workers"] = four / kScalingSteps * 1e6;
    state.counters["speed_up"] = one / four;
    state.counters["speed_up_aim"] = kScalingSpeedUpAim;
    state.counters["bit_equal"] = bitEqual ? 1 : 0;
    state.counters["islands"] = islandCount;
    state.counters["largest_island"] = largestIsland;
}

BENCHMARK(BM_PileOfBoxesOnOneAndFourWorkers)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
