// The physics SDK's constraint row solver against ODE's dWorldQuickStep (the iterative contact solver a
// user of a physics library would pick), on the same 1,000 unit boxes: 500 alone on a plane and 50 stacks of
// 10. Each step the bench computes the contacts of the axis-aligned boxes (the four corners of every
// box-on-plane and box-on-box face) from our side's poses and gives the same points to both sides: ours as
// one compact contact block per face (four normal rows and two friction rows per corner) solved by
// ConstraintSolver::solve, ODE's as four contact joints per face (friction pyramid scaled by the normal
// force, the same coefficient) stepped by dWorldQuickStep. Both do the same passes, mass, gravity, friction
// and position recovery (0.2 of the depth a step), and both integrate as ODE does: gravity into the
// velocity before the solve, position and orientation from the velocity after it. The timed work of a step
// is each side's rows or joints, solve and integration; the contacts are computed outside the timing.
// Counters: the microseconds per step of each side and ours over ODE's (below 1 means faster), from each
// side's median pass; top_ours and top_ode are the mean height of the stacks' top boxes after the run (they
// start at 9.49, each box 1 mm into the one below), showing that both hold the stacks up (ODE with its
// default over-relaxation, ours with plain Gauss-Seidel passes). ODE here is Debian's double-precision build.

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/solver/ConstraintSolver.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kSolverBenchLoneBoxes = 500;
constexpr uint32_t kSolverBenchStacks = 50;
constexpr uint32_t kSolverBenchStackHeight = 10;
constexpr uint32_t kSolverBenchSteps = 30;
constexpr uint32_t kSolverBenchPasses = 10;
constexpr float kSolverBenchStep = 1.0f / 60.0f;
constexpr float kSolverBenchGravity = -9.81f;
constexpr float kSolverBenchFriction = 0.5f;
constexpr float kSolverBenchRecovery = 0.2f; // share of the depth recovered per step (ODE's ERP)
constexpr float kSolverBenchHalfSize = 0.5f;
constexpr float kSolverBenchInverseInertia = 6.0f; // unit cube of mass 1
constexpr float kSolverBenchMargin = 0.02f;        // faces closer than this touch

struct SolverBenchBox {
    float position[3];
    float orientation[4]; // x, y, z, w
    float linear[3];
    float angular[3];
};

// 500 boxes on a grid, then 50 stacks, each box sunk 1 mm into what it stands on.
std::vector<SolverBenchBox> solverBenchBoxes() {
    std::vector<SolverBenchBox> boxes;
    for (uint32_t i = 0; i < kSolverBenchLoneBoxes; ++i) {
        boxes.push_back({{float(i % 25) * 2.0f, 0.499f, float(i / 25) * 2.0f}, {0, 0, 0, 1}, {}, {}});
    }
    for (uint32_t s = 0; s < kSolverBenchStacks; ++s) {
        for (uint32_t level = 0; level < kSolverBenchStackHeight; ++level) {
            boxes.push_back(
                {{float(s % 10) * 3.0f, 0.499f + float(level) * 0.999f, -10.0f - float(s / 10) * 3.0f},
                 {0, 0, 0, 1},
                 {},
                 {}});
        }
    }
    return boxes;
}

// The face between a box and the plane (lower -1) or the box below it in its stack.
struct SolverBenchFace {
    int lower;
    int upper;
    float height; // of the contact plane
    float depth;
    float corners[4][2]; // x, z
};

std::vector<SolverBenchFace> solverBenchFaces(const std::vector<SolverBenchBox>& boxes) {
    std::vector<SolverBenchFace> faces;
    auto addFace = [&](int lower, int upper, float lowerTop) {
        const SolverBenchBox& box = boxes[size_t(upper)];
        const float bottom = box.position[1] - kSolverBenchHalfSize;
        if (bottom - lowerTop > kSolverBenchMargin) {
            return;
        }
        SolverBenchFace face{lower, upper, lowerTop, lowerTop - bottom, {}};
        const float signs[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (int c = 0; c < 4; ++c) {
            face.corners[c][0] = box.position[0] + signs[c][0] * kSolverBenchHalfSize;
            face.corners[c][1] = box.position[2] + signs[c][1] * kSolverBenchHalfSize;
        }
        faces.push_back(face);
    };
    for (uint32_t i = 0; i < kSolverBenchLoneBoxes; ++i) {
        addFace(-1, int(i), 0.0f);
    }
    for (uint32_t s = 0; s < kSolverBenchStacks; ++s) {
        const int first = int(kSolverBenchLoneBoxes + s * kSolverBenchStackHeight);
        addFace(-1, first, 0.0f);
        for (uint32_t level = 1; level < kSolverBenchStackHeight; ++level) {
            const int upper = first + int(level);
            addFace(upper - 1, upper, boxes[size_t(upper - 1)].position[1] + kSolverBenchHalfSize);
        }
    }
    return faces;
}

float solverBenchMeanTop(const std::vector<SolverBenchBox>& boxes) {
    float sum = 0.0f;
    for (uint32_t s = 0; s < kSolverBenchStacks; ++s) {
        sum += boxes[kSolverBenchLoneBoxes + s * kSolverBenchStackHeight + kSolverBenchStackHeight - 1]
                   .position[1];
    }
    return sum / float(kSolverBenchStacks);
}

void* solverBenchAllocate(size_t size) {
    return std::malloc(size);
}
void solverBenchFree(void* block) {
    std::free(block);
}

Vector3 solverBenchVec(float x, float y, float z) {
    Vector3 v;
    v.set(x, y, z);
    return v;
}

// ---- our side ----

struct OurSolverSide {
    std::vector<SolverBenchBox> boxes;
    std::vector<SolverBody> records;
    SolverBody staticRecord;
    ConstraintRowBuffer rows;
    ConstraintSolver* solver = nullptr;

    explicit OurSolverSide(const std::vector<SolverBenchBox>& start) : boxes(start), records(start.size()) {
        resetStaticSolverBody(staticRecord);
        rows.init();
        rows.reset(1 << 20, &staticRecord);
        solver = createConstraintSolver();
    }
    ~OurSolverSide() {
        rows.release();
        solver->release();
    }

    void loadRecords() {
        for (size_t i = 0; i < boxes.size(); ++i) {
            SolverBenchBox& box = boxes[i];
            box.linear[1] += kSolverBenchGravity * kSolverBenchStep;
            SolverBody& record = records[i];
            record.linearVelocity = solverBenchVec(box.linear[0], box.linear[1], box.linear[2]);
            record.angularVelocity = solverBenchVec(box.angular[0], box.angular[1], box.angular[2]);
            record.inverseMass = 1.0f;
            // R diag(6) R^T is 6 I for a cube whatever its orientation.
            Matrix3x3 rotation;
            rotation.fromQuaternion(
                Quaternion{box.orientation[0], box.orientation[1], box.orientation[2], box.orientation[3]});
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) {
                    float sum = 0.0f;
                    for (int k = 0; k < 3; ++k) {
                        sum += rotation.at(r, k) * kSolverBenchInverseInertia * rotation.at(c, k);
                    }
                    *record.inverseInertiaWorld.elementAt(r, c) = sum;
                }
            }
            record.owner = &box;
            record.iterationCount = 1;
            record.reportThreshold = kNoReportThreshold;
        }
    }

    void writeFace(const SolverBenchFace& face) {
        SolverBody* upper = &records[size_t(face.upper)];
        SolverBody* lower = face.lower >= 0 ? &records[size_t(face.lower)] : &staticRecord;
        const uint8_t flags = uint8_t(kRowFlagBody0 | (face.lower >= 0 ? kRowFlagBody1 : 0));
        constexpr uint32_t kFrictionRows = 8;
        auto* block = static_cast<uint8_t*>(rows.appendBytes(uint32_t(contactBlockBytes(4, kFrictionRows))));
        auto* header = reinterpret_cast<ContactBlockHeader*>(block);
        header->type = kRowContactBlock;
        header->flags = flags;
        header->normalCount = 4;
        header->frictionCount = kFrictionRows;
        header->body0 = upper;
        header->body1 = lower;
        header->patchKey = &face;
        header->staticFriction = kSolverBenchFriction;
        header->dynamicFriction = kSolverBenchFriction;
        auto* normals = reinterpret_cast<ContactBlockNormalRow*>(block + sizeof(ContactBlockHeader));
        auto* frictions = reinterpret_cast<ContactBlockFrictionRow*>(normals + 4);
        const SolverBenchBox& top = boxes[size_t(face.upper)];
        const float* bottomCentre = face.lower >= 0 ? boxes[size_t(face.lower)].position : nullptr;
        const Vector3 up = solverBenchVec(0, 1, 0);
        const float recovery = -kSolverBenchRecovery * std::max(face.depth, 0.0f) / kSolverBenchStep;
        for (int c = 0; c < 4; ++c) {
            const Vector3 arm0 =
                solverBenchVec(face.corners[c][0] - top.position[0], face.height - top.position[1],
                               face.corners[c][1] - top.position[2]);
            const Vector3 arm1 =
                bottomCentre != nullptr
                    ? solverBenchVec(face.corners[c][0] - bottomCentre[0], face.height - bottomCentre[1],
                                     face.corners[c][1] - bottomCentre[2])
                    : solverBenchVec(0, 0, 0);
            ContactBlockNormalRow& row = normals[c];
            arm0.crossInto(row.angularAxis0, up);
            arm1.crossInto(row.angularAxis1, up);
            upper->inverseInertiaWorld.transformInto(row.angularAxis0, row.inertiaAxis0);
            lower->inverseInertiaWorld.transformInto(row.angularAxis1, row.inertiaAxis1);
            const float k =
                upper->inverseMass + row.angularAxis0.dot(row.inertiaAxis0) +
                (face.lower >= 0 ? lower->inverseMass + row.angularAxis1.dot(row.inertiaAxis1) : 0.0f);
            row.normal = up;
            row.effectiveMass = 1.0f / k;
            row.biasImpulse = recovery * row.effectiveMass;
            for (int t = 0; t < 2; ++t) {
                ContactBlockFrictionRow& friction = frictions[2 * c + t];
                friction.tangent = t == 0 ? solverBenchVec(1, 0, 0) : solverBenchVec(0, 0, 1);
                friction.angularAxis0 = arm0;
                friction.angularAxis1 = arm1;
            }
        }
    }

    void integrate() {
        for (size_t i = 0; i < boxes.size(); ++i) {
            SolverBenchBox& box = boxes[i];
            const SolverBody& record = records[i];
            const Vector3& v = record.savedLinearVelocity;
            const Vector3& w = record.savedAngularVelocity;
            box.position[0] += v.x * kSolverBenchStep;
            box.position[1] += v.y * kSolverBenchStep;
            box.position[2] += v.z * kSolverBenchStep;
            float* q = box.orientation;
            const float h = 0.5f * kSolverBenchStep;
            const float dx = h * (w.x * q[3] + w.y * q[2] - w.z * q[1]);
            const float dy = h * (w.y * q[3] + w.z * q[0] - w.x * q[2]);
            const float dz = h * (w.z * q[3] + w.x * q[1] - w.y * q[0]);
            const float dw = h * -(w.x * q[0] + w.y * q[1] + w.z * q[2]);
            q[0] += dx;
            q[1] += dy;
            q[2] += dz;
            q[3] += dw;
            const float scale = 1.0f / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
            for (int k = 0; k < 4; ++k) {
                q[k] *= scale;
            }
            box.linear[0] = record.linearVelocity.x;
            box.linear[1] = record.linearVelocity.y;
            box.linear[2] = record.linearVelocity.z;
            box.angular[0] = record.angularVelocity.x;
            box.angular[1] = record.angularVelocity.y;
            box.angular[2] = record.angularVelocity.z;
        }
    }

    void step(const std::vector<SolverBenchFace>& faces) {
        loadRecords();
        rows.reset(0, &staticRecord);
        for (const SolverBenchFace& face : faces) {
            writeFace(face);
        }
        solver->solve(kSolverBenchStep, kSolverBenchPasses, records.data(), uint32_t(records.size()),
                      rows.data, rows.length, nullptr);
        integrate();
    }
};

// ---- ODE's side ----

struct OdeSolverSide {
    dWorldID world;
    dJointGroupID joints;
    std::vector<dBodyID> bodies;

    explicit OdeSolverSide(const std::vector<SolverBenchBox>& start) {
        world = dWorldCreate();
        dWorldSetGravity(world, 0, kSolverBenchGravity, 0);
        dWorldSetERP(world, kSolverBenchRecovery);
        dWorldSetQuickStepNumIterations(world, kSolverBenchPasses);
        joints = dJointGroupCreate(0);
        for (const SolverBenchBox& box : start) {
            dBodyID body = dBodyCreate(world);
            dMass mass;
            dMassSetBox(&mass, 1.0, 1.0, 1.0, 1.0);
            dBodySetMass(body, &mass);
            dBodySetPosition(body, box.position[0], box.position[1], box.position[2]);
            bodies.push_back(body);
        }
    }
    ~OdeSolverSide() {
        dJointGroupDestroy(joints);
        dWorldDestroy(world);
    }

    void step(const std::vector<SolverBenchFace>& faces) {
        for (const SolverBenchFace& face : faces) {
            for (int c = 0; c < 4; ++c) {
                dContact contact{};
                contact.surface.mode = dContactApprox1;
                contact.surface.mu = kSolverBenchFriction;
                contact.geom.pos[0] = face.corners[c][0];
                contact.geom.pos[1] = face.height;
                contact.geom.pos[2] = face.corners[c][1];
                contact.geom.normal[1] = 1.0;
                contact.geom.depth = face.depth;
                dJointID joint = dJointCreateContact(world, joints, &contact);
                dJointAttach(joint, bodies[size_t(face.upper)],
                             face.lower >= 0 ? bodies[size_t(face.lower)] : nullptr);
            }
        }
        dWorldQuickStep(world, kSolverBenchStep);
        dJointGroupEmpty(joints);
    }

    float meanTop() const {
        float sum = 0.0f;
        for (uint32_t s = 0; s < kSolverBenchStacks; ++s) {
            sum += float(dBodyGetPosition(bodies[kSolverBenchLoneBoxes + s * kSolverBenchStackHeight +
                                                 kSolverBenchStackHeight - 1])[1]);
        }
        return sum / float(kSolverBenchStacks);
    }
};

double solverBenchMedianTimesCount(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2] * static_cast<double>(passes.size());
}

void BM_ContactSolverBoxesOnAPlaneAndInStacks(benchmark::State& state) {
    LowLevelLayerDescriptor descriptor;
    descriptor.allocate = &solverBenchAllocate;
    descriptor.free = &solverBenchFree;
    initializeLowLevelLayer(descriptor);
    dInitODE2(0);
    {
        const std::vector<SolverBenchBox> start = solverBenchBoxes();
        std::vector<double> ourPasses;
        std::vector<double> odePasses;
        float ourTop = 0.0f;
        float odeTop = 0.0f;
        for (auto _ : state) {
            OurSolverSide ours(start);
            OdeSolverSide ode(start);
            double ourSeconds = 0.0;
            double odeSeconds = 0.0;
            for (uint32_t s = 0; s < kSolverBenchSteps; ++s) {
                const std::vector<SolverBenchFace> faces = solverBenchFaces(ours.boxes);
                auto begin = std::chrono::steady_clock::now();
                ours.step(faces);
                auto middle = std::chrono::steady_clock::now();
                ode.step(faces);
                auto end = std::chrono::steady_clock::now();
                ourSeconds += std::chrono::duration<double>(middle - begin).count();
                odeSeconds += std::chrono::duration<double>(end - middle).count();
            }
            ourPasses.push_back(ourSeconds);
            odePasses.push_back(odeSeconds);
            ourTop = solverBenchMeanTop(ours.boxes);
            odeTop = ode.meanTop();
        }
        const double steps = static_cast<double>(kSolverBenchSteps) * static_cast<double>(state.iterations());
        const double ourSeconds = solverBenchMedianTimesCount(ourPasses);
        const double odeSeconds = solverBenchMedianTimesCount(odePasses);
        state.counters["us_per_step_ours"] = ourSeconds / steps * 1e6;
        state.counters["us_per_step_ode"] = odeSeconds / steps * 1e6;
        state.counters["ratio_vs_ode"] = ourSeconds / odeSeconds;
        state.counters["top_ours"] = ourTop;
        state.counters["top_ode"] = odeTop;
    }
    dCloseODE();
    shutdownLowLevelLayer();
}

BENCHMARK(BM_ContactSolverBoxesOnAPlaneAndInStacks)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
