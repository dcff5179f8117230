// A chain of 100 links joined by spherical joints, the first to a fixed world point, stepped at 1/60 s under
// gravity through the physics SDK's scene core, against ODE's dJointCreateBall chain, in one run on one
// thread. Both worlds hold the same links (mass 1, the inertia of a 0.25 m cube, centres 0.25 m apart with
// the joints midway: a 25 m chain), the same gravity (-9.81), no collision shapes (the joints alone) and
// neither lets a body sleep.
//
// BM_HangingChainAgainstOde: the chain hangs straight down at rest for 600 steps; ours at 20 passes, ODE's
// dWorldStep (its exact stepper: its iterative dWorldQuickStep at the same 20 passes lets the chain sag
// about 1.8 m, which is other work, so it is only reported). Before timing, both end links are checked to be
// within 1 cm of the straight chain's end and of each other; a run that is not is reported as an error.
// Counters: the microseconds per step of each (the run of 600 steps divided by 600, from the median pass),
// ours over ODE's (below 1 means ours is faster; the aim is 1 or less), both end links' distances from the
// world point, and QuickStep's.
//
// BM_SwingingChainAgainstOde: the same chain started straight at 0.5 rad from the vertical and stepped 600
// times. At 1/60 s neither ODE stepper holds it (each link's turn under the chain's tension is faster than
// the step can follow: its joints part by metres), so nothing is timed against it; the reference is ODE's
// dWorldStep at ten steps within each of ours (1/600 s), which holds it. Counters: our largest joint
// gap over the run as a share of the link length (the aim: at most 0.01), our end link's largest distance
// from the world point over the chain's length (at most 1.01), our end link's distance from the reference's
// after the last step, and ODE's largest joint gaps at 1/60 s with either stepper. ODE is Debian's build
// (double precision).

#include "PhysicsSdkBench.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/objects/SceneCoreFactory.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/scenecore/JointKinds.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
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
// The swinging chain's reference steps this many times within each of the chain's steps.
constexpr uint32_t kChainReferenceSubsteps = 10;
// The hanging chains' end links agree within this (m).
constexpr float kChainEndTolerance = 0.01f;
constexpr float kChainStep = 1.0f / 60.0f;
constexpr float kChainGravity = -9.81f;
constexpr float kChainMass = 1.0f;
constexpr float kChainSpacing = 0.25f;
// The inertia of a cube of side kChainSpacing and mass kChainMass about every axis: m s^2 / 6.
constexpr float kChainInertia = kChainMass * kChainSpacing * kChainSpacing / 6.0f;

// The chain starts straight, hanging from the world point at the origin at `tilt` from the vertical in the
// x-y plane: point s along it (s in spacings) is at s (sin, -cos).
constexpr float kChainSwingTilt = 0.5f;
Vector3 chainPoint(float s, float tilt) {
    return Vector3{s * kChainSpacing * std::sin(tilt), -s * kChainSpacing * std::cos(tilt), 0.0f};
}
// Link i's centre: half a spacing past the joint before it; joint i sits at i spacings.
Vector3 chainStart(uint32_t i, float tilt) {
    return chainPoint(float(i) + 0.5f, tilt);
}

// The chain's own measures from its links' poses: the largest distance between a joint's two anchors (the
// anchors' offsets from each link's centre turn with it) and where the last link's free end is.
struct ChainShape {
    float largestGap = 0.0f;
    Vector3 freeEnd{0, 0, 0};
};
template <typename Pose> ChainShape chainShape(uint32_t links, float tilt, Pose pose) {
    ChainShape shape;
    Vector3 above{0, 0, 0};
    for (uint32_t i = 0; i < links; ++i) {
        Vector3 centre;
        Quaternion turn;
        pose(i, centre, turn);
        Vector3 up, down;
        chainPoint(float(i), tilt).subtractInto(up, chainStart(i, tilt));
        chainPoint(float(i + 1), tilt).subtractInto(down, chainStart(i, tilt));
        Vector3 top = turn.rotateVector(up);
        top.addInPlace(centre);
        Vector3 gap;
        top.subtractInto(gap, above);
        shape.largestGap = std::max(shape.largestGap, gap.length());
        above = turn.rotateVector(down);
        above.addInPlace(centre);
    }
    shape.freeEnd = above;
    return shape;
}

// ---- ODE's side ----

enum class OdeStepper { Exact, Quick };

struct OdeChain {
    dWorldID world;
    std::vector<dBodyID> links;
    float tilt;
    OdeStepper stepper;
    uint32_t substeps;

    OdeChain(float startTilt, OdeStepper how, uint32_t within = 1)
        : tilt(startTilt), stepper(how), substeps(within) {
        // QuickStep reorders its rows from ODE's one random sequence: the same start for every chain.
        dRandSetSeed(0);
        world = dWorldCreate();
        dWorldSetGravity(world, 0, kChainGravity, 0);
        dWorldSetQuickStepNumIterations(world, kChainPasses);
        dBodyID previous = nullptr;
        for (uint32_t i = 0; i < kChainLinks; ++i) {
            dBodyID body = dBodyCreate(world);
            dMass mass;
            dMassSetBoxTotal(&mass, kChainMass, kChainSpacing, kChainSpacing, kChainSpacing);
            dBodySetMass(body, &mass);
            const Vector3 start = chainStart(i, tilt);
            dBodySetPosition(body, start.x, start.y, start.z);
            dJointID ball = dJointCreateBall(world, nullptr);
            dJointAttach(ball, previous, body);
            const Vector3 anchor = chainPoint(float(i), tilt);
            dJointSetBallAnchor(ball, anchor.x, anchor.y, anchor.z);
            links.push_back(body);
            previous = body;
        }
    }
    ~OdeChain() { dWorldDestroy(world); }
    void step() {
        for (uint32_t i = 0; i < substeps; ++i) {
            if (stepper == OdeStepper::Exact) {
                dWorldStep(world, kChainStep / float(substeps));
            } else {
                dWorldQuickStep(world, kChainStep / float(substeps));
            }
        }
    }
    Vector3 endLink() const {
        const dReal* p = dBodyGetPosition(links.back());
        return Vector3{float(p[0]), float(p[1]), float(p[2])};
    }
    ChainShape shape() const {
        return chainShape(uint32_t(links.size()), tilt, [&](uint32_t i, Vector3& centre, Quaternion& turn) {
            const dReal* p = dBodyGetPosition(links[i]);
            const dReal* q = dBodyGetQuaternion(links[i]); // w, x, y, z
            centre = Vector3{float(p[0]), float(p[1]), float(p[2])};
            turn = Quaternion{float(q[1]), float(q[2]), float(q[3]), float(q[0])};
        });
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

    float tilt;

    explicit OurChain(float startTilt) : tilt(startTilt) {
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
            body.globalPosition = chainStart(i, tilt);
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
            const Vector3 anchor = chainPoint(float(i), tilt);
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
    ChainShape shape() const {
        return chainShape(uint32_t(links.size()), tilt, [&](uint32_t i, Vector3& centre, Quaternion& turn) {
            centre = links[i]->massPose.position;
            turn = links[i]->massPose.rotation;
        });
    }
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

// The SDK's root, the low-level layer and ODE for one benchmark's run.
struct ChainLibraries {
    PhysicsBenchAllocator allocator;
    PhysicsBenchOutput output;
    SdkRoot* root = nullptr;

    ChainLibraries() {
        installSdkRootLayer();
        int32_t code = 0;
        root = createPhysicsSdk(kPhysicsSdkVersion, &allocator, &output, kEngineSdkDescriptor, &code);
        LowLevelLayerDescriptor layer;
        layer.allocate = &chainLowLevelAllocate;
        layer.free = &chainLowLevelFree;
        initializeLowLevelLayer(layer);
        dInitODE2(0);
    }
    ~ChainLibraries() {
        dCloseODE();
        shutdownLowLevelLayer();
        if (root != nullptr) {
            root->release();
        }
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
};

float chainDistance(const Vector3& a, const Vector3& b) {
    Vector3 d;
    a.subtractInto(d, b);
    return d.length();
}

void BM_HangingChainAgainstOde(benchmark::State& state) {
    ChainLibraries libraries;
    const Vector3 straightEnd = chainPoint(float(kChainLinks), 0.0f);
    // The check before timing: both worlds' free ends where the straight chain's is, and so together.
    OurChain ourCheck(0.0f);
    OdeChain odeCheck(0.0f, OdeStepper::Exact);
    OdeChain quickCheck(0.0f, OdeStepper::Quick);
    if (ourCheck.links.size() != kChainLinks) {
        state.SkipWithError("the scene core did not take the chain");
        return;
    }
    chainRun(ourCheck);
    chainRun(odeCheck);
    chainRun(quickCheck);
    const Vector3 ourEnd = ourCheck.shape().freeEnd;
    const Vector3 odeEnd = odeCheck.shape().freeEnd;
    if (chainDistance(ourEnd, straightEnd) > kChainEndTolerance ||
        chainDistance(odeEnd, straightEnd) > kChainEndTolerance ||
        chainDistance(ourEnd, odeEnd) > kChainEndTolerance) {
        state.SkipWithError("the two hanging chains do not end where the straight chain does");
        return;
    }
    std::vector<double> ourPasses, odePasses;
    for (auto _ : state) {
        {
            OurChain ours(0.0f);
            ourPasses.push_back(chainRun(ours));
        }
        {
            OdeChain ode(0.0f, OdeStepper::Exact);
            odePasses.push_back(chainRun(ode));
        }
    }
    const double ourSeconds = chainMedian(ourPasses);
    const double odeSeconds = chainMedian(odePasses);
    state.counters["us_per_step_ours"] = ourSeconds / kChainSteps * 1e6;
    state.counters["us_per_step_ode"] = odeSeconds / kChainSteps * 1e6;
    state.counters["ratio_vs_ode"] = odeSeconds > 0.0 ? ourSeconds / odeSeconds : 0.0;
    state.counters["ratio_aim"] = 1.0;
    state.counters["end_reach_ours"] = ourEnd.length();
    state.counters["end_reach_ode"] = odeEnd.length();
    state.counters["end_reach_ode_quickstep"] = quickCheck.shape().freeEnd.length();
    state.counters["chain_length"] = straightEnd.length();
}

void BM_SwingingChainAgainstOde(benchmark::State& state) {
    ChainLibraries libraries;
    const float length = chainPoint(float(kChainLinks), 0.0f).length();
    for (auto _ : state) {
        OurChain ours(kChainSwingTilt);
        OdeChain reference(kChainSwingTilt, OdeStepper::Exact, kChainReferenceSubsteps);
        OdeChain exact(kChainSwingTilt, OdeStepper::Exact);
        OdeChain quick(kChainSwingTilt, OdeStepper::Quick);
        if (ours.links.size() != kChainLinks) {
            state.SkipWithError("the scene core did not take the chain");
            break;
        }
        float ourGap = 0.0f, ourReach = 0.0f, exactGap = 0.0f, quickGap = 0.0f;
        for (uint32_t s = 0; s < kChainSteps; ++s) {
            ours.step();
            reference.step();
            exact.step();
            quick.step();
            const ChainShape shape = ours.shape();
            ourGap = std::max(ourGap, shape.largestGap);
            ourReach = std::max(ourReach, shape.freeEnd.length());
            exactGap = std::max(exactGap, exact.shape().largestGap);
            quickGap = std::max(quickGap, quick.shape().largestGap);
        }
        state.counters["largest_gap_share_ours"] = ourGap / kChainSpacing;
        state.counters["largest_gap_share_aim"] = 0.01;
        state.counters["largest_reach_share_ours"] = ourReach / length;
        state.counters["end_link_from_reference"] = chainDistance(ours.endLink(), reference.endLink());
        state.counters["largest_gap_share_ode_step"] = exactGap / kChainSpacing;
        state.counters["largest_gap_share_ode_quickstep"] = quickGap / kChainSpacing;
    }
}

BENCHMARK(BM_HangingChainAgainstOde)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SwingingChainAgainstOde)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
