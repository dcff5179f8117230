// A chain of 100 links joined by spherical joints, the first to a fixed world point, started straight at
// 0.5 rad from the vertical and stepped 600 times at 1/60 s under gravity through the physics SDK's scene
// core, against ODE's dJointCreateBall chain stepped by dWorldQuickStep, in one run on one thread. Both
// worlds hold the same links (mass 1, the inertia of a 0.25 m cube, centres 0.25 m apart with the joints
// midway), the same gravity (-9.81) and 20 solver passes, and no collision shapes (the joints alone).
//
// Counters: the microseconds per step of each world (the run of 600 steps divided by 600, from the median
// pass), ours over ODE's (below 1 means ours is faster), the end link's distance from the world point in
// each world (the chain is 25 m long), and the distance between the two worlds' end links after the last
// step. ODE is Debian's build (double precision).

#include "PhysicsSdkBench.h"
#include "physics-sdk/api/SceneCoreFactory.h"
#include "physics-sdk/api/SdkRoot.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/geometry/JointKinds.h"
#include "physics-sdk/geometry/RigidBodyCore.h"
#include "physics-sdk/geometry/SceneCore.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kChainLinks = 100;
constexpr uint32_t kChainSteps = 600;
constexpr uint32_t kChainPasses = 20;
constexpr float kChainStep = 1.0f / 60.0f;
constexpr float kChainGravity = -9.81f;
constexpr float kChainMass = 1.0f;
constexpr float kChainSpacing = 0.25f;
// The inertia of a cube of side kChainSpacing and mass kChainMass about every axis: m s^2 / 6.
constexpr float kChainInertia = kChainMass * kChainSpacing * kChainSpacing / 6.0f;

// The chain starts straight, hanging from the world point at the origin at kChainTilt from the vertical
// in the x-y plane: point s along it (s in spacings) is at s (sin, -cos).
constexpr float kChainTilt = 0.5f;
Vector3 chainPoint(float s) {
    return Vector3{s * kChainSpacing * std::sin(kChainTilt), -s * kChainSpacing * std::cos(kChainTilt), 0.0f};
}
// Link i's centre: half a spacing past the joint before it; joint i sits at i spacings.
Vector3 chainStart(uint32_t i) {
    return chainPoint(float(i) + 0.5f);
}

// ---- ODE's side ----

struct OdeChain {
    dWorldID world;
    std::vector<dBodyID> links;

    OdeChain() {
        world = dWorldCreate();
        dWorldSetGravity(world, 0, kChainGravity, 0);
        dWorldSetQuickStepNumIterations(world, kChainPasses);
        dBodyID previous = nullptr;
        for (uint32_t i = 0; i < kChainLinks; ++i) {
            dBodyID body = dBodyCreate(world);
            dMass mass;
            dMassSetBoxTotal(&mass, kChainMass, kChainSpacing, kChainSpacing, kChainSpacing);
            dBodySetMass(body, &mass);
            const Vector3 start = chainStart(i);
            dBodySetPosition(body, start.x, start.y, start.z);
            dJointID ball = dJointCreateBall(world, nullptr);
            dJointAttach(ball, previous, body);
            const Vector3 anchor = chainPoint(float(i));
            dJointSetBallAnchor(ball, anchor.x, anchor.y, anchor.z);
            links.push_back(body);
            previous = body;
        }
    }
    ~OdeChain() { dWorldDestroy(world); }
    void step() { dWorldQuickStep(world, kChainStep); }
    Vector3 endLink() const {
        const dReal* p = dBodyGetPosition(links.back());
        return Vector3{float(p[0]), float(p[1]), float(p[2])};
    }
};

// ---- our side ----

void* chainLowLevelAllocate(size_t size) {
    return std::malloc(size);
}
void chainLowLevelFree(void* block) {
    std::free(block);
}

struct OurChain {
    SceneCore* scene = nullptr;
    std::vector<RigidBodyCore*> links;
    std::vector<JointCore*> joints;

    OurChain() {
        SceneCoreDescriptor descriptor;
        descriptor.gravity.set(0.0f, kChainGravity, 0.0f);
        descriptor.threadMode = 1;
        scene = createSceneCoreObject(descriptor, 1);
        if (scene == nullptr) {
            return;
        }
        RigidBodyCore* previous = nullptr;
        for (uint32_t i = 0; i < kChainLinks; ++i) {
            BodyCoreDescriptor body;
            body.globalPosition = chainStart(i);
            body.wakeCounter = 1.0e6f;
            body.inverseMass = 1.0f / kChainMass;
            body.inverseInertia.set(1.0f / kChainInertia, 1.0f / kChainInertia, 1.0f / kChainInertia);
            body.maxAngularVelocitySq = 1.0e4f;
            body.solverIterationCount = kChainPasses;
            RigidBodyCore* made = scene->createBody(body);
            if (made == nullptr) {
                return;
            }
            // The joint midway between the previous link (or the world point at the origin) and this one.
            JointCoreDescriptor joint;
            joint.bodies[0] = previous;
            joint.bodies[1] = made;
            const Vector3 anchor = chainPoint(float(i));
            joint.localAnchor[0] = anchor;
            if (previous != nullptr) {
                joint.localAnchor[0].subtractInPlace(previous->massPose.position);
            }
            anchor.subtractInto(joint.localAnchor[1], made->massPose.position);
            const SphericalCoreDescriptor ball;
            JointCore* madeJoint =
                scene->createJoint(jointCreationSlotOfType(kJointTypeSpherical), joint, &ball);
            if (madeJoint == nullptr) {
                return;
            }
            joints.push_back(madeJoint);
            links.push_back(made);
            previous = made;
        }
    }
    ~OurChain() {
        for (JointCore* joint : joints) {
            destroyCoreJoint(joint);
        }
        SceneCore::release(scene);
    }
    void step() {
        scene->setTimeStep(kChainStep);
        scene->simulate(1);
        scene->finishFetch(nullptr);
    }
    Vector3 endLink() const { return links.back()->massPose.position; }
};

template <typename World> double chainRun(World& world) {
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kChainSteps; ++s) {
        world.step();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double chainMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

void BM_SphericalChainAgainstOdeBallJoints(benchmark::State& state) {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    installSdkRootLayer();
    int32_t code = 0;
    SdkRoot* root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
    LowLevelLayerDescriptor layer;
    layer.allocate = &chainLowLevelAllocate;
    layer.free = &chainLowLevelFree;
    initializeLowLevelLayer(layer);
    dInitODE2(0);
    {
        std::vector<double> ourPasses, odePasses;
        Vector3 ourEnd{0, 0, 0}, odeEnd{0, 0, 0};
        for (auto _ : state) {
            {
                OurChain ours;
                if (ours.links.size() != kChainLinks) {
                    state.SkipWithError("the scene core did not take the chain");
                    break;
                }
                ourPasses.push_back(chainRun(ours));
                ourEnd = ours.endLink();
            }
            {
                OdeChain ode;
                odePasses.push_back(chainRun(ode));
                odeEnd = ode.endLink();
            }
        }
        const double ourSeconds = chainMedian(ourPasses);
        const double odeSeconds = chainMedian(odePasses);
        Vector3 difference;
        ourEnd.subtractInto(difference, odeEnd);
        state.counters["us_per_step_ours"] = ourSeconds / kChainSteps * 1e6;
        state.counters["us_per_step_ode"] = odeSeconds / kChainSteps * 1e6;
        state.counters["ratio_vs_ode"] = odeSeconds > 0.0 ? ourSeconds / odeSeconds : 0.0;
        state.counters["end_reach_ours"] = ourEnd.length();
        state.counters["end_reach_ode"] = odeEnd.length();
        state.counters["end_link_difference"] = difference.length();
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

BENCHMARK(BM_SphericalChainAgainstOdeBallJoints)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
