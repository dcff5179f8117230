// The particle update of 100 live systems of 1,000 particles each: emission from a cone, gravity, world
// space, 50 fixed steps a second (one step a frame). The start lifetime is 2 s and the rate 500 a second, so
// each system holds its 1,000 particles (its maximum) while 10 die and 10 are born in every step.
//
// The first row is the engine's update on the calling thread (no job queue) against a hand-written
// structure-of-arrays loop doing the same work in the same process: the same particle fields, gravity into
// the velocity, ageing and removal of the dead by moving the last particle into the slot, the position step,
// the step's new particles from the cone (the random unit-disc sample, the spread direction at the start
// speed, through the emitter's matrix, each aged by its share of the step) and the bounds of the positions
// with their size margin. Figures are nanoseconds per particle-step (a particle alive in a step); the ratio
// is the engine's over the loop's.
//
// The second row is the scaling over N threads: the same frames on the calling thread alone against a job
// queue of N - 1 workers with the calling thread helping while it waits, as the frame does (ratio = one
// thread's time over N threads'), and beside it the machine's bare-thread ceiling: the reference loop over
// the same 100 systems on one bare thread against N bare threads claiming systems from one shared counter,
// as the skinning benchmark measures it.
//
// Both sides add a velocity by age: three curves over each particle's normalised age (two keys each, flat at
// both ends: one cubic segment), in the simulation's space, added as animated velocity in every step and to
// each new particle for its share of the step. The reference evaluates the same cubics by Horner's rule.
//
// The aims of the particle update: the engine on one thread within 1.5x of the reference loop, and N
// threads doing the work of at least 0.7 x N threads (ratio_per_thread at least 0.7). BM_ParticleUpdateGrowth
// runs 10, 100 and 1,000 systems on one thread and prints the engine's time per particle-step at each and
// its growth over the sizes (aim at most 1.3), the reference loop's beside it.
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/Mesh.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsModuleInterface.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleUpdate.h"
#include "particles/modules/MotionModules.h"
#include "support/EntityTestWorld.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ManagerTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace vireo {

namespace {

constexpr int kParticleBenchSystems = 100;
constexpr int kParticleBenchParticles = 1000;
constexpr float kParticleBenchStep = 0.02f;
constexpr float kParticleBenchLifetime = 2.0f;
constexpr float kParticleBenchRate = 500.0f;
constexpr float kParticleBenchSpeed = 5.0f;
constexpr float kParticleBenchRadius = 1.0f;
constexpr float kParticleBenchAngle = 25.0f;
constexpr float kParticleBenchSize = 1.0f;
constexpr int kParticleBenchFramesPerPhase = 10;
// The aims: the engine's time over the reference loop's, and the share of each added thread's work.
constexpr double kParticleBenchAimOneThread = 1.5;
constexpr double kParticleBenchAimPerThread = 0.7;
const Vector3 kParticleBenchGravity{0.0f, -9.81f, 0.0f};
// The velocity by age along each axis: from the first value at birth to the second at death.
constexpr float kParticleBenchVelocityByAge[3][2] = {{0.0f, 2.0f}, {1.0f, -1.0f}, {0.5f, 1.5f}};

// The cubic of a curve through two keys with flat slopes, from p0 at 0 to p1 at 1 (Hermite basis), as
// coefficients of t^3, t^2, t and 1.
struct ParticleBenchCubic {
    float c3, c2, c1, c0;
    float at(float t) const { return ((c3 * t + c2) * t + c1) * t + c0; }
};

ParticleBenchCubic particleBenchVelocityCubic(int axis) {
    const float p0 = kParticleBenchVelocityByAge[axis][0];
    const float p1 = kParticleBenchVelocityByAge[axis][1];
    return ParticleBenchCubic{2.0f * (p0 - p1), 3.0f * (p1 - p0), 0.0f, p0};
}

double particleBenchSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class ParticleBenchGravity final : public PhysicsModuleInterface {
public:
    Vector3 getGravity() const override { return kParticleBenchGravity; }
};

void particleBenchRegisterClasses() {
    registerTimeManagerClass();
    // The class callback rows outlive the registry that each benchmark's world makes anew.
    static const bool recorded = [] {
        registerMeshClass();
        registerParticleSystemCallbacks();
        return true;
    }();
    (void)recorded;
}

// The 100 systems on their own entities, spread along x and turned a little each, warmed up to their
// steady state.
struct ParticleBenchWorld {
    explicit ParticleBenchWorld(int systemCount = kParticleBenchSystems) {
        startEntityTestWorld(particleBenchRegisterClasses, [] { registerParticleSystemMessageHandlers(); });
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->fixedClock.deltaTime = kParticleBenchStep;
        time->activeClock.deltaTime = kParticleBenchStep;
        setPhysicsModuleInterface(&gravity);
        setGameRunning(true);
        for (int k = 0; k < systemCount; ++k) {
            auto* entity =
                static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
            entity->reset();
            auto* transform = static_cast<Transform*>(
                produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
            transform->reset();
            entity->attachComponent(transform);
            transform->setWorldPosition({static_cast<float>(k) * 3.0f, 0.0f, 0.0f});
            transform->setLocalRotation(axisAngleQuaternion(static_cast<float>(k) * 0.01f));
            entity->activate();
            auto* system = static_cast<ParticleSystemComponent*>(
                produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
            system->settings->randomSeed = static_cast<uint32_t>(k + 1);
            system->settings->simulateInLocalSpace = false;
            system->settings->looping = true;
            StartValuesModule& start = system->startValuesModule;
            start.startLifetime.scalar = kParticleBenchLifetime;
            start.startSpeed.scalar = kParticleBenchSpeed;
            start.startSize.scalar = kParticleBenchSize;
            start.gravityScale = 1.0f;
            start.maxParticles = kParticleBenchParticles;
            system->emissionModule.rate.scalar = kParticleBenchRate;
            system->shapeModule.shapeType = kShapeCone;
            system->shapeModule.radius = kParticleBenchRadius;
            system->shapeModule.angle = kParticleBenchAngle;
            VelocityByAgeModule& velocity = *system->velocityByAgeModule;
            velocity.enabled = true;
            // The curves in the simulation's space (world), as the reference adds them: no rotation.
            velocity.inWorldSpace = 1;
            RangeCurve* axes[3] = {&velocity.x, &velocity.y, &velocity.z};
            for (int axis = 0; axis < 3; ++axis) {
                axes[axis]->mode = kRangeCurve;
                axes[axis]->scalar = 1.0f;
                axes[axis]->maxCurve.keys[0].value = kParticleBenchVelocityByAge[axis][0];
                axes[axis]->maxCurve.keys[1].value = kParticleBenchVelocityByAge[axis][1];
                axes[axis]->maxCurve.invalidateCache();
                axes[axis]->rebuildFastForms();
            }
            system->emissionModule.rate.rebuildFastForms();
            start.startSpeed.rebuildFastForms();
            start.startLifetime.rebuildFastForms();
            start.startSize.rebuildFastForms();
            entity->attachComponent(system);
            system->play(true);
            systems.push_back(system);
        }
        // Past one whole lifetime every system holds its steady count.
        runFrames(nullptr, static_cast<int>(kParticleBenchLifetime / kParticleBenchStep) + 10);
    }
    ~ParticleBenchWorld() {
        setPhysicsModuleInterface(nullptr);
        setGameRunning(false);
        stopEntityTestWorld([] { setManagerInTable(kManagerSlotTime, nullptr); });
    }

    static Quaternion axisAngleQuaternion(float angle) {
        return Quaternion{0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
    }

    // Runs frames of the update on queue (null: the calling thread); returns the particle-steps done.
    double runFrames(JobQueue* queue, int frames) {
        double particleSteps = 0.0;
        for (int f = 0; f < frames; ++f) {
            time->activeClock.time += kParticleBenchStep;
            startParticleUpdateOn(queue);
            finishParticleUpdate();
            for (ParticleSystemComponent* system : systems) {
                particleSteps += static_cast<double>(system->particles.size());
            }
        }
        return particleSteps;
    }

    TimeManager* time = nullptr;
    ParticleBenchGravity gravity;
    std::vector<ParticleSystemComponent*> systems;
};

// ---- the hand-written reference ----

// One system's particles in separate arrays of floats, with its emitter and its own random state.
struct ReferenceSystem {
    std::vector<float> px, py, pz, vx, vy, vz, ax, ay, az, life, startLife, size, rotation;
    std::vector<uint32_t> color, seed;
    float emitter[16] = {};
    float carry = 0.0f;
    uint32_t x = 123456789u, y = 362436069u, z = 521288629u, w = 88675123u;
    float boundsMin[3] = {}, boundsMax[3] = {};
    ParticleBenchCubic velocityX = particleBenchVelocityCubic(0);
    ParticleBenchCubic velocityY = particleBenchVelocityCubic(1);
    ParticleBenchCubic velocityZ = particleBenchVelocityCubic(2);

    uint32_t next() {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    float nextFloat() { return static_cast<float>(next() & 0x7FFFFFu) * (1.0f / 8388608.0f); }

    size_t count() const { return px.size(); }

    void resize(size_t n) {
        for (std::vector<float>* a :
             {&px, &py, &pz, &vx, &vy, &vz, &ax, &ay, &az, &life, &startLife, &size, &rotation}) {
            a->resize(n);
        }
        color.resize(n);
        seed.resize(n);
    }

    // Moves the last of the n particles into slot i; the arrays are shortened once, after the pass.
    void moveLastInto(size_t i, size_t last) {
        px[i] = px[last];
        py[i] = py[last];
        pz[i] = pz[last];
        vx[i] = vx[last];
        vy[i] = vy[last];
        vz[i] = vz[last];
        ax[i] = ax[last];
        ay[i] = ay[last];
        az[i] = az[last];
        life[i] = life[last];
        startLife[i] = startLife[last];
        size[i] = size[last];
        rotation[i] = rotation[last];
        color[i] = color[last];
        seed[i] = seed[last];
    }

    void step(float dt) {
        const float gx = kParticleBenchGravity.x * dt, gy = kParticleBenchGravity.y * dt,
                    gz = kParticleBenchGravity.z * dt;
        size_t n = count();
        {
            // Unaliased views: each array's loop vectorises.
            float* __restrict x = vx.data();
            float* __restrict y = vy.data();
            float* __restrict z = vz.data();
            float* __restrict sx = ax.data();
            float* __restrict sy = ay.data();
            float* __restrict sz = az.data();
            const float* __restrict l = life.data();
            const float* __restrict l0 = startLife.data();
            for (size_t i = 0; i < n; ++i) {
                x[i] += gx;
                y[i] += gy;
                z[i] += gz;
                // The velocity by age at the age the particle has before this step.
                const float t = (l0[i] - l[i]) / l0[i];
                sx[i] = velocityX.at(t);
                sy[i] = velocityY.at(t);
                sz[i] = velocityZ.at(t);
            }
        }
        for (size_t i = 0; i < n;) {
            life[i] -= dt;
            if (life[i] < 0.0f) {
                --n;
                moveLastInto(i, n);
                continue;
            }
            ++i;
        }
        if (n != count()) {
            resize(n);
        }
        {
            float* __restrict x = px.data();
            float* __restrict y = py.data();
            float* __restrict z = pz.data();
            const float* __restrict ux = vx.data();
            const float* __restrict uy = vy.data();
            const float* __restrict uz = vz.data();
            const float* __restrict sx = ax.data();
            const float* __restrict sy = ay.data();
            const float* __restrict sz = az.data();
            for (size_t i = 0; i < n; ++i) {
                x[i] += (ux[i] + sx[i]) * dt;
                y[i] += (uy[i] + sy[i]) * dt;
                z[i] += (uz[i] + sz[i]) * dt;
            }
        }
        emit(dt);
        bounds();
    }

    void emit(float dt) {
        const float wanted = carry + kParticleBenchRate * dt;
        uint32_t total = static_cast<uint32_t>(wanted);
        carry = wanted - static_cast<float>(total);
        const size_t existing = count();
        total = std::min<uint32_t>(total, static_cast<uint32_t>(kParticleBenchParticles - existing));
        const float interval = 1.0f / (kParticleBenchRate * dt);
        const float a = kParticleBenchAngle / 360.0f * 6.28318530717958647692f;
        const float sinA = std::sin(a), cosA = std::cos(a);
        resize(existing + total);
        const float* m = emitter;
        for (uint32_t k = 0; k < total; ++k) {
            const size_t i = existing + k;
            seed[i] = next();
            life[i] = startLife[i] = kParticleBenchLifetime;
            size[i] = kParticleBenchSize;
            rotation[i] = 0.0f;
            color[i] = 0xFFFFFFFFu;
            const float theta = (1.0f - nextFloat()) * 6.28318530717958647692f;
            const float r = std::pow(1.0f - nextFloat(), 0.5f);
            const float cx = std::cos(theta) * r, cy = std::sin(theta) * r;
            float dx = cx * sinA, dy = cy * sinA, dz = cosA;
            const float inverse = kParticleBenchSpeed / std::sqrt(dx * dx + dy * dy + dz * dz);
            dx *= inverse;
            dy *= inverse;
            dz *= inverse;
            const float lx = cx * kParticleBenchRadius, ly = cy * kParticleBenchRadius;
            px[i] = m[0] * lx + m[4] * ly + m[12];
            py[i] = m[1] * lx + m[5] * ly + m[13];
            pz[i] = m[2] * lx + m[6] * ly + m[14];
            vx[i] = m[0] * dx + m[4] * dy + m[8] * dz;
            vy[i] = m[1] * dx + m[5] * dy + m[9] * dz;
            vz[i] = m[2] * dx + m[6] * dy + m[10] * dz;
            // Born within the step: aged by its share of it.
            const float age = dt * std::clamp((carry + static_cast<float>(k)) * interval, 0.0f, 1.0f);
            vx[i] += kParticleBenchGravity.x * age;
            vy[i] += kParticleBenchGravity.y * age;
            vz[i] += kParticleBenchGravity.z * age;
            // Born now: the velocity by age of age 0 moves it for its share of the step.
            ax[i] = velocityX.c0;
            ay[i] = velocityY.c0;
            az[i] = velocityZ.c0;
            life[i] -= age;
            px[i] += (vx[i] + ax[i]) * age;
            py[i] += (vy[i] + ay[i]) * age;
            pz[i] += (vz[i] + az[i]) * age;
        }
    }

    void bounds() {
        if (count() == 0) {
            return;
        }
        float lo[3] = {px[0], py[0], pz[0]}, hi[3] = {px[0], py[0], pz[0]};
        const size_t n = count();
        const std::vector<float>* axes[3] = {&px, &py, &pz};
        for (int axis = 0; axis < 3; ++axis) {
            const float* __restrict v = axes[axis]->data();
            // Four lanes of minimum and maximum: one chain would wait on each comparison in turn.
            float low[4] = {lo[axis], lo[axis], lo[axis], lo[axis]};
            float high[4] = {hi[axis], hi[axis], hi[axis], hi[axis]};
            size_t i = 0;
            for (; i + 4 <= n; i += 4) {
                for (int lane = 0; lane < 4; ++lane) {
                    const float value = v[i + static_cast<size_t>(lane)];
                    low[lane] = value < low[lane] ? value : low[lane];
                    high[lane] = value > high[lane] ? value : high[lane];
                }
            }
            for (; i < n; ++i) {
                low[0] = v[i] < low[0] ? v[i] : low[0];
                high[0] = v[i] > high[0] ? v[i] : high[0];
            }
            lo[axis] = std::min(std::min(low[0], low[1]), std::min(low[2], low[3]));
            hi[axis] = std::max(std::max(high[0], high[1]), std::max(high[2], high[3]));
        }
        const float margin = kParticleBenchSize * 0.7071f;
        for (int axis = 0; axis < 3; ++axis) {
            boundsMin[axis] = lo[axis] - margin;
            boundsMax[axis] = hi[axis] + margin;
        }
    }
};

struct ReferenceWorld {
    explicit ReferenceWorld(int systemCount = kParticleBenchSystems) {
        systems.resize(static_cast<size_t>(systemCount));
        for (int k = 0; k < systemCount; ++k) {
            ReferenceSystem& s = systems[static_cast<size_t>(k)];
            const float angle = static_cast<float>(k) * 0.01f;
            // A turn about y and the system's place along x, column-major.
            s.emitter[0] = std::cos(angle);
            s.emitter[2] = -std::sin(angle);
            s.emitter[5] = 1.0f;
            s.emitter[8] = std::sin(angle);
            s.emitter[10] = std::cos(angle);
            s.emitter[12] = static_cast<float>(k) * 3.0f;
            s.emitter[15] = 1.0f;
            s.x ^= static_cast<uint32_t>(k + 1);
        }
        runFrames(static_cast<int>(kParticleBenchLifetime / kParticleBenchStep) + 10);
    }
    double runFrames(int frames) {
        double particleSteps = 0.0;
        for (int f = 0; f < frames; ++f) {
            for (ReferenceSystem& s : systems) {
                s.step(kParticleBenchStep);
                particleSteps += static_cast<double>(s.count());
            }
        }
        return particleSteps;
    }
    std::vector<ReferenceSystem> systems;
};

// Bare threads over the reference systems: each frame every thread claims systems from one counter until
// none is left; the frame ends when all have arrived at the barrier.
class ReferenceBareThreads {
public:
    ReferenceBareThreads(ReferenceWorld& world, int threadCount)
        : world(world), frameStart(threadCount + 1), frameEnd(threadCount + 1) {
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([this] { run(); });
        }
    }
    ~ReferenceBareThreads() {
        quit.store(true);
        frameStart.arrive_and_wait();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    double runFrames(int frames) {
        const double start = particleBenchSeconds();
        for (int f = 0; f < frames; ++f) {
            next.store(0);
            frameStart.arrive_and_wait();
            frameEnd.arrive_and_wait();
        }
        return particleBenchSeconds() - start;
    }

private:
    void run() {
        for (;;) {
            frameStart.arrive_and_wait();
            if (quit.load()) {
                return;
            }
            for (size_t i = next.fetch_add(1); i < world.systems.size(); i = next.fetch_add(1)) {
                world.systems[i].step(kParticleBenchStep);
            }
            frameEnd.arrive_and_wait();
        }
    }

    ReferenceWorld& world;
    std::atomic<size_t> next{0};
    std::atomic<bool> quit{false};
    std::barrier<> frameStart, frameEnd;
    std::vector<std::thread> threads;
};

} // namespace

void BM_ParticleUpdateOneThreadAgainstStructureOfArrays(benchmark::State& state) {
    ParticleBenchWorld world;
    ReferenceWorld reference;
    double engineSeconds = 0.0, engineSteps = 0.0, referenceSeconds = 0.0, referenceSteps = 0.0;
    for (auto _ : state) {
        double start = particleBenchSeconds();
        engineSteps += world.runFrames(nullptr, kParticleBenchFramesPerPhase);
        engineSeconds += particleBenchSeconds() - start;
        start = particleBenchSeconds();
        referenceSteps += reference.runFrames(kParticleBenchFramesPerPhase);
        referenceSeconds += particleBenchSeconds() - start;
    }
    const double engineNs = engineSeconds * 1e9 / engineSteps;
    const double referenceNs = referenceSeconds * 1e9 / referenceSteps;
    state.counters["engine_ns"] = engineNs;
    state.counters["reference_ns"] = referenceNs;
    state.counters["ratio"] = engineNs / referenceNs;
    state.counters["aim"] = kParticleBenchAimOneThread;
    state.counters["particles"] =
        engineSteps / (static_cast<double>(state.iterations()) * kParticleBenchFramesPerPhase);
    state.counters["reference_particles"] =
        referenceSteps / (static_cast<double>(state.iterations()) * kParticleBenchFramesPerPhase);
}
BENCHMARK(BM_ParticleUpdateOneThreadAgainstStructureOfArrays)->Unit(benchmark::kMillisecond)->UseRealTime();

// The most the engine's time per particle-step may grow from the fewest systems to the most.
constexpr double kParticleBenchAimGrowth = 1.3;
constexpr int kParticleBenchGrowthSystems[3] = {10, 100, 1000};
constexpr int kParticleBenchGrowthTurns = 3;

// 10, 100 and 1,000 systems of 1,000 particles on one thread, the engine and the reference loop in turns:
// each size's median turn gives its time per particle-step, and the growth is the time at 1,000 systems
// over that at 10. Each turn builds the worlds afresh (one size's world at a time) and warms them up.
void BM_ParticleUpdateGrowth(benchmark::State& state) {
    std::vector<double> engineNs[3], referenceNs[3];
    for (auto _ : state) {
        for (int turn = 0; turn < kParticleBenchGrowthTurns; ++turn) {
            for (int k = 0; k < 3; ++k) {
                // About 10^7 particle-steps a turn, whatever the size.
                const int frames = 10000 / kParticleBenchGrowthSystems[k] + kParticleBenchFramesPerPhase;
                {
                    ParticleBenchWorld world(kParticleBenchGrowthSystems[k]);
                    const double start = particleBenchSeconds();
                    const double steps = world.runFrames(nullptr, frames);
                    engineNs[k].push_back((particleBenchSeconds() - start) * 1e9 / steps);
                }
                ReferenceWorld reference(kParticleBenchGrowthSystems[k]);
                const double start = particleBenchSeconds();
                const double steps = reference.runFrames(frames);
                referenceNs[k].push_back((particleBenchSeconds() - start) * 1e9 / steps);
            }
        }
    }
    double engine[3], reference[3];
    for (int k = 0; k < 3; ++k) {
        std::sort(engineNs[k].begin(), engineNs[k].end());
        std::sort(referenceNs[k].begin(), referenceNs[k].end());
        engine[k] = engineNs[k][engineNs[k].size() / 2];
        reference[k] = referenceNs[k][referenceNs[k].size() / 2];
    }
    state.counters["engine_ns_10_systems"] = engine[0];
    state.counters["engine_ns_100_systems"] = engine[1];
    state.counters["engine_ns_1000_systems"] = engine[2];
    state.counters["growth"] = engine[2] / engine[0];
    state.counters["reference_growth"] = reference[2] / reference[0];
    state.counters["ratio_1000_systems"] = engine[2] / reference[2];
    state.counters["aim_growth"] = kParticleBenchAimGrowth;
}
BENCHMARK(BM_ParticleUpdateGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ParticleUpdateOneThreadAgainstNThreads(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    ParticleBenchWorld world;
    ReferenceWorld reference;
    double oneSeconds = 0.0, manySeconds = 0.0, bareOneSeconds = 0.0, bareManySeconds = 0.0;
    {
        std::unique_ptr<JobQueue> queue;
        if (workers > 1) {
            queue = std::make_unique<JobQueue>(workers - 1, JobQueue::kGlobalGroupCount, -1);
        }
        JobQueue* many = queue.get();
        ReferenceBareThreads bareOne(reference, 1);
        ReferenceBareThreads bareMany(reference, workers);
        // One untimed frame lets the workers start.
        world.runFrames(many, 1);
        for (auto _ : state) {
            double start = particleBenchSeconds();
            world.runFrames(nullptr, kParticleBenchFramesPerPhase);
            oneSeconds += particleBenchSeconds() - start;
            start = particleBenchSeconds();
            world.runFrames(many, kParticleBenchFramesPerPhase);
            manySeconds += particleBenchSeconds() - start;
            bareOneSeconds += bareOne.runFrames(kParticleBenchFramesPerPhase);
            bareManySeconds += bareMany.runFrames(kParticleBenchFramesPerPhase);
        }
    }
    const double frames = static_cast<double>(state.iterations()) * kParticleBenchFramesPerPhase;
    state.counters["threads"] = workers;
    state.counters["processors"] = static_cast<double>(std::thread::hardware_concurrency());
    state.counters["ratio"] = oneSeconds / manySeconds;
    state.counters["ratio_per_thread"] = oneSeconds / manySeconds / workers;
    state.counters["aim_per_thread"] = kParticleBenchAimPerThread;
    state.counters["bare_ratio_per_thread"] = bareOneSeconds / bareManySeconds / workers;
    state.counters["bare_ratio"] = bareOneSeconds / bareManySeconds;
    state.counters["one_ms"] = oneSeconds * 1000.0 / frames;
    state.counters["many_ms"] = manySeconds * 1000.0 / frames;
}
BENCHMARK(BM_ParticleUpdateOneThreadAgainstNThreads)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace vireo

BENCHMARK_MAIN();
