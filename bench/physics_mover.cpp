// A character walking a 100-metre path through the engine's character mover against Bullet's
// btKinematicCharacterController in the same run. The path is a flat ground with three stairs of 0.2 m along
// it (up at 25, 50 and 75 m), which both characters climb with a step height of 0.4 m.
//
// Both sides move the same upright capsule (radius 0.4, height 2 with its caps, so a 1.2 m inner segment)
// at 5 m/s along x with gravity, one step of 1/50 s per call: the engine's side calls
// CharacterMover::moveWithGravity and then the physics module's fixed-step frame hook (the main scene's
// step, in which the controller's kinematic actor is moved); Bullet's side sets the walk direction and
// calls stepSimulation, whose action runs the character's move. Each first stands still for 60 steps (not
// timed) to come to rest on the ground at its own height (Bullet's controller rests lower than the capsule's
// half height). The result is checked before the time is taken: each character ends past 99 m and 0.6 m
// (the three rises) above where it stood, within 0.02.
//
// Counters: the milliseconds of each side (the median of three passes), ours over Bullet's (below 1 means
// ours is faster), and where each character ended (x) and how high it climbed.

#include "PhysicsBenchWorld.h"
#include "physics/CharacterMover.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace vireo {
namespace {

constexpr float kMoverBenchStep = kPhysicsBenchStep;
constexpr float kMoverBenchGravity = kPhysicsBenchGravity;
constexpr float kMoverBenchSpeed = 5.0f;
constexpr float kMoverBenchPathLength = 100.0f;
constexpr uint32_t kMoverBenchSteps = 1000; // 100 m at 5 m/s in steps of 1/50 s
constexpr float kMoverBenchRadius = kDefaultMoverRadius;
constexpr float kMoverBenchHeight = kDefaultMoverHeight;
constexpr float kMoverBenchStepHeight = kDefaultMoverRadius;
constexpr float kMoverBenchSlopeDegrees = kDefaultMaxSlopeAngle;
constexpr float kMoverBenchStairRise = 0.2f;
constexpr float kMoverBenchStairs[] = {25.0f, 50.0f, 75.0f};
constexpr float kMoverBenchTop = 0.6f; // three rises
constexpr float kMoverBenchGroundDepth = 1.0f;
constexpr float kMoverBenchGroundWidth = 20.0f;
constexpr float kMoverBenchPathEnd = 110.0f;
// How far from the three stairs' rise a character's climb may end.
constexpr float kMoverBenchRiseTolerance = 0.02f;
// Steps of standing still before the walk, for each character to come to rest on the ground.
constexpr uint32_t kMoverBenchSettleSteps = 60;
constexpr int kMoverBenchTimedPasses = 3;

// One static box of the path: its x range and its top (each box runs from its top down by the depth).
struct PathBox {
    float minX, maxX, top;
};

std::vector<PathBox> pathBoxes() {
    std::vector<PathBox> boxes;
    float from = -10.0f;
    float top = 0.0f;
    for (const float stair : kMoverBenchStairs) {
        boxes.push_back({from, stair, top});
        from = stair;
        top += kMoverBenchStairRise;
    }
    boxes.push_back({from, kMoverBenchPathEnd, top});
    return boxes;
}

struct WalkOutcome {
    double seconds = 0.0;
    float x = 0.0f;
    float y = 0.0f;
    // The height the character stood at on the ground before the walk.
    float startY = 0.0f;
};

// ---- the engine's side ----

// The entity world of the physics components with the character mover's class, the path's boxes and the
// mover added to it.
class EngineWorld : public PhysicsBenchWorld {
public:
    EngineWorld() : PhysicsBenchWorld({registerCharacterMoverClass, registerCharacterMoverMessageHandlers}) {}

    void addBox(const PathBox& box) {
        auto* collider = add<BoxCollider>(
            entityAt({(box.minX + box.maxX) * 0.5f, box.top - kMoverBenchGroundDepth * 0.5f, 0.0f}));
        collider->setSize({box.maxX - box.minX, kMoverBenchGroundDepth, kMoverBenchGroundWidth});
    }
    CharacterMover* addMover(const Vector3& position) {
        auto* mover = add<CharacterMover>(entityAt(position));
        mover->setRadius(kMoverBenchRadius);
        mover->setHeight(kMoverBenchHeight);
        mover->setStepHeight(kMoverBenchStepHeight);
        mover->setMaxSlopeAngle(kMoverBenchSlopeDegrees);
        return mover;
    }
};

WalkOutcome engineWalk(const std::vector<PathBox>& boxes) {
    WalkOutcome outcome;
    EngineWorld world;
    if (!world.hasFixedStepHook()) {
        outcome.x = -INFINITY;
        return outcome;
    }
    for (const PathBox& box : boxes) {
        world.addBox(box);
    }
    CharacterMover* mover = world.addMover({0.0f, kMoverBenchHeight * 0.5f + kDefaultContactMargin, 0.0f});
    // Standing on the ground first: the first move of a mover is made in the air.
    for (uint32_t s = 0; s < kMoverBenchSettleSteps; ++s) {
        mover->moveWithGravity({0.0f, 0.0f, 0.0f});
        world.fixedStep();
    }
    outcome.startY = mover->getTransform()->getWorldPosition().y;
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kMoverBenchSteps; ++s) {
        mover->moveWithGravity({kMoverBenchSpeed, 0.0f, 0.0f});
        world.fixedStep();
    }
    outcome.seconds = benchSeconds(begin);
    // What the game sees: the transform the mover left.
    const Vector3 at = mover->getTransform()->getWorldPosition();
    outcome.x = at.x;
    outcome.y = at.y;
    return outcome;
}

// ---- Bullet's side ----

class BulletWorld {
public:
    BulletWorld() {
        broadPhase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
        world.setGravity(btVector3(0, kMoverBenchGravity, 0));
    }
    ~BulletWorld() {
        if (character != nullptr) {
            world.removeAction(character.get());
            world.removeCollisionObject(&ghost);
        }
        for (auto& body : bodies) {
            world.removeRigidBody(body.get());
        }
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    void addBox(const PathBox& box) {
        const btVector3 half((box.maxX - box.minX) * 0.5f, kMoverBenchGroundDepth * 0.5f,
                             kMoverBenchGroundWidth * 0.5f);
        shapes.push_back(std::make_unique<btBoxShape>(half));
        const btVector3 centre((box.minX + box.maxX) * 0.5f, box.top - kMoverBenchGroundDepth * 0.5f, 0);
        motions.push_back(
            std::make_unique<btDefaultMotionState>(btTransform(btQuaternion::getIdentity(), centre)));
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, motions.back().get(), shapes.back().get());
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    void addCharacter(const btVector3& position) {
        ghost.setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
        ghost.setCollisionShape(&capsule);
        ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        character = std::make_unique<btKinematicCharacterController>(&ghost, &capsule, kMoverBenchStepHeight,
                                                                     btVector3(0, 1, 0));
        character->setGravity(btVector3(0, kMoverBenchGravity, 0));
        character->setMaxSlope(kMoverBenchSlopeDegrees * SIMD_RADS_PER_DEG);
        world.addCollisionObject(&ghost, btBroadphaseProxy::CharacterFilter,
                                 btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        world.addAction(character.get());
    }
    void step(float speed) {
        character->setWalkDirection(btVector3(speed * kMoverBenchStep, 0, 0));
        world.stepSimulation(kMoverBenchStep, 0);
    }
    btVector3 position() { return ghost.getWorldTransform().getOrigin(); }

private:
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadPhase;
    btGhostPairCallback ghostPairs;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadPhase, &solver, &configuration};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    // Bullet's capsule height is its inner segment's.
    btCapsuleShape capsule{kMoverBenchRadius, kMoverBenchHeight - 2.0f * kMoverBenchRadius};
    btPairCachingGhostObject ghost;
    std::unique_ptr<btKinematicCharacterController> character;
};

WalkOutcome bulletWalk(const std::vector<PathBox>& boxes) {
    WalkOutcome outcome;
    BulletWorld world;
    for (const PathBox& box : boxes) {
        world.addBox(box);
    }
    world.addCharacter(btVector3(0, kMoverBenchHeight * 0.5f, 0));
    for (uint32_t s = 0; s < kMoverBenchSettleSteps; ++s) {
        world.step(0.0f);
    }
    outcome.startY = world.position().y();
    const auto begin = std::chrono::steady_clock::now();
    for (uint32_t s = 0; s < kMoverBenchSteps; ++s) {
        world.step(kMoverBenchSpeed);
    }
    outcome.seconds = benchSeconds(begin);
    const btVector3 at = world.position();
    outcome.x = at.x();
    outcome.y = at.y();
    return outcome;
}

// Past 99 m and the three stairs higher than it stood at the start.
bool walkArrived(const WalkOutcome& outcome) {
    return outcome.x >= kMoverBenchPathLength - 1.0f &&
           std::fabs(outcome.y - outcome.startY - kMoverBenchTop) <= kMoverBenchRiseTolerance;
}

void BM_MoverWalksAHundredMetresAgainstBullet(benchmark::State& state) {
    const std::vector<PathBox> boxes = pathBoxes();
    std::vector<double> ours, bullet;
    WalkOutcome engineOutcome, bulletOutcome;
    for (auto _ : state) {
        for (int pass = 0; pass < kMoverBenchTimedPasses; ++pass) {
            engineOutcome = engineWalk(boxes);
            bulletOutcome = bulletWalk(boxes);
            ours.push_back(engineOutcome.seconds);
            bullet.push_back(bulletOutcome.seconds);
        }
    }
    if (!walkArrived(engineOutcome)) {
        state.SkipWithError("the engine's character did not walk the path up its stairs");
    }
    if (!walkArrived(bulletOutcome)) {
        state.SkipWithError("Bullet's character did not walk the path up its stairs");
    }
    const double ourSeconds = benchMedian(ours);
    const double bulletSeconds = benchMedian(bullet);
    state.counters["ms_ours"] = ourSeconds * 1e3;
    state.counters["ms_bullet"] = bulletSeconds * 1e3;
    state.counters["ratio_vs_bullet"] = ourSeconds / bulletSeconds;
    state.counters["end_x_ours"] = engineOutcome.x;
    state.counters["end_x_bullet"] = bulletOutcome.x;
    state.counters["rise_ours"] = engineOutcome.y - engineOutcome.startY;
    state.counters["rise_bullet"] = bulletOutcome.y - bulletOutcome.startY;
}

BENCHMARK(BM_MoverWalksAHundredMetresAgainstBullet)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
