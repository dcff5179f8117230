// The physics SDK's constraint row solver against ODE's dWorldQuickStep (the iterative contact solver a
// user of a physics library would pick), on 1,000 unit boxes: 500 alone on a plane and 50 stacks of 10
// (BM_ContactSolverBoxesOnAPlaneAndInStacks), and on the 500 lone boxes alone
// (BM_ContactSolverBoxesOnAPlane). Each step the bench computes the contacts of the axis-aligned boxes (the
// four corners of every box-on-plane and box-on-box face) of each side from that side's own poses, by the
// same function and outside the timing: ours as one compact contact block per face (four normal rows and two
// friction rows per corner) solved by ConstraintSolver::solve once per island (a lone box, or a stack), as
// the engine's step solves islands and as dWorldQuickStep does inside; ODE's as four contact joints per face
// (friction pyramid scaled by the normal force, the same coefficient) stepped by dWorldQuickStep. Both do the
// same passes, mass, gravity, friction and position recovery (0.2 of the depth a step), start every step from
// zero impulses, and integrate as ODE does: gravity into the velocity before the solve, position and
// orientation from the velocity after it. The timed work of a step is each side's rows or joints, solve and
// integration. Before timing, one untimed run checks the two ends: the same number of contacts, the lone
// boxes at rest and within a millimetre of each other box by box, the stacks' boxes within 10 cm (ours at
// rest). ODE's ten passes leave its stacks about 4 cm low and shaking at about 0.36 m/s after the half
// second; ours hold within a millimetre of where they started, through the joint solve of their starting
// impulses, which ODE does not do (so on the stacks our side does that work more). Counters: the microseconds
// per step of each side and ours over ODE's with its aim, from each side's median pass; the contacts each
// side saw; top_ours and top_ode, the mean height of the stacks' top boxes after the run (they start at 9.49,
// each box 1 mm into the one below). ODE here is Debian's double-precision build.

#include "PhysicsBenchSameWork.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/solver/ConstraintSolver.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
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
constexpr float kSolverBenchInverseInertia = 6.0f;   // unit cube of mass 1
constexpr float kSolverBenchMargin = 0.02f;          // faces closer than this touch
constexpr double kSolverBenchCornerDistance = 0.866; // a unit box's corners from its centre
// The check before timing: the lone boxes of both sides end slower than this (corners included) and within
// this distance of each other, box by box; the stacks' boxes within the looser distance.
constexpr double kSolverBenchRestSpeed = 0.05;
constexpr double kSolverBenchAgreement = 0.001;
constexpr double kSolverBenchStackAgreement = 0.1;

struct SolverBenchBox {
    float position[3];
    float orientation[4]; // x, y, z, w
    float linear[3];
    float angular[3];
};

// 500 boxes on a grid, then the stacks, each box sunk 1 mm into what it stands on.
std::vector<SolverBenchBox> solverBenchBoxes(uint32_t stacks) {
    std::vector<SolverBenchBox> boxes;
    for (uint32_t i = 0; i < kSolverBenchLoneBoxes; ++i) {
        boxes.push_back({{float(i % 25) * 2.0f, 0.499f, float(i / 25) * 2.0f}, {0, 0, 0, 1}, {}, {}});
    }
    for (uint32_t s = 0; s < stacks; ++s) {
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

uint32_t solverBenchStackCount(const std::vector<SolverBenchBox>& boxes) {
    return uint32_t(boxes.size() - kSolverBenchLoneBoxes) / kSolverBenchStackHeight;
}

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
    for (uint32_t s = 0; s < solverBenchStackCount(boxes); ++s) {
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
    const uint32_t stacks = solverBenchStackCount(boxes);
    float sum = 0.0f;
    for (uint32_t s = 0; s < stacks; ++s) {
        sum += boxes[kSolverBenchLoneBoxes + s * kSolverBenchStackHeight + kSolverBenchStackHeight - 1]
                   .position[1];
    }
    return stacks != 0 ? sum / float(stacks) : 0.0f;
}

// The end of the boxes first .. first + count - 1.
PhysicsBenchEnd solverBenchEnd(const std::vector<SolverBenchBox>& boxes, size_t first, size_t count) {
    PhysicsBenchEnd end;
    for (size_t i = first; i < first + count; ++i) {
        const SolverBenchBox& box = boxes[i];
        end.add(box.position[0], box.position[1], box.position[2],
                physicsBenchSpeed(box.linear[0], box.linear[1], box.linear[2], box.angular[0], box.angular[1],
                                  box.angular[2], kSolverBenchCornerDistance),
                true);
    }
    return end;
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
            // A box in no island (nothing under it) moves by its own velocities; a solve replaces these.
            record.savedLinearVelocity = record.linearVelocity;
            record.savedAngularVelocity = record.angularVelocity;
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

    // One solve per island, as the engine's step and ODE's do: a lone box with its face on the plane, or a
    // run of boxes each standing on the one before. An island's bodies are consecutive records.
    void step(const std::vector<SolverBenchFace>& faces) {
        loadRecords();
        rows.reset(0, &staticRecord);
        size_t next = 0;
        while (next < faces.size()) {
            const uint32_t first = rows.length;
            const int firstBody = faces[next].lower >= 0 ? faces[next].lower : faces[next].upper;
            int lastBody = faces[next].upper;
            writeFace(faces[next++]);
            while (next < faces.size() && faces[next].lower == lastBody) {
                lastBody = faces[next].upper;
                writeFace(faces[next++]);
            }
            solver->solve(kSolverBenchStep, kSolverBenchPasses, &records[size_t(firstBody)],
                          uint32_t(lastBody - firstBody + 1), rows.data + first, rows.length - first,
                          nullptr);
        }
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

    // The boxes' poses and velocities, which the contacts of ODE's next step are computed from.
    std::vector<SolverBenchBox> boxes() const {
        std::vector<SolverBenchBox> result(bodies.size());
        for (size_t i = 0; i < bodies.size(); ++i) {
            const dReal* p = dBodyGetPosition(bodies[i]);
            const dReal* q = dBodyGetQuaternion(bodies[i]); // w, x, y, z
            const dReal* v = dBodyGetLinearVel(bodies[i]);
            const dReal* w = dBodyGetAngularVel(bodies[i]);
            result[i] = {{float(p[0]), float(p[1]), float(p[2])},
                         {float(q[1]), float(q[2]), float(q[3]), float(q[0])},
                         {float(v[0]), float(v[1]), float(v[2])},
                         {float(w[0]), float(w[1]), float(w[2])}};
        }
        return result;
    }
};

double solverBenchMedianTimesCount(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2] * static_cast<double>(passes.size());
}

// Steps both sides through the run, each from the contacts of its own poses (computed outside the timing);
// adds each side's seconds and returns the number of contacts (faces) the two sides saw.
struct SolverBenchRun {
    double ourSeconds = 0.0;
    double odeSeconds = 0.0;
    size_t ourFaces = 0;
    size_t odeFaces = 0;
};

SolverBenchRun solverBenchRun(OurSolverSide& ours, OdeSolverSide& ode) {
    SolverBenchRun run;
    for (uint32_t s = 0; s < kSolverBenchSteps; ++s) {
        const std::vector<SolverBenchFace> ourFaces = solverBenchFaces(ours.boxes);
        const std::vector<SolverBenchFace> odeFaces = solverBenchFaces(ode.boxes());
        run.ourFaces += ourFaces.size();
        run.odeFaces += odeFaces.size();
        auto begin = std::chrono::steady_clock::now();
        ours.step(ourFaces);
        auto middle = std::chrono::steady_clock::now();
        ode.step(odeFaces);
        auto end = std::chrono::steady_clock::now();
        run.ourSeconds += std::chrono::duration<double>(middle - begin).count();
        run.odeSeconds += std::chrono::duration<double>(end - middle).count();
    }
    return run;
}

// Null when the untimed run's ends agree, else what differs (printed with both sides' figures). The lone
// boxes must end at rest and box by box within kSolverBenchAgreement; the stacks' boxes of both sides within
// kSolverBenchStackAgreement of ours, ours at rest. ODE's ten passes leave its stacks centimetres low and
// shaking (it has no joint solve of a column's starting impulses), so its stacks are not held to rest.
const char* solverBenchDisagreement(const std::vector<SolverBenchBox>& ours,
                                    const std::vector<SolverBenchBox>& ode, const SolverBenchRun& run) {
    const char* fault = physicsBenchDisagreement(
        "ODE (lone boxes)", solverBenchEnd(ours, 0, kSolverBenchLoneBoxes),
        solverBenchEnd(ode, 0, kSolverBenchLoneBoxes), kSolverBenchRestSpeed, kSolverBenchAgreement);
    const size_t stacked = ours.size() - kSolverBenchLoneBoxes;
    const PhysicsBenchEnd ourStacks = solverBenchEnd(ours, kSolverBenchLoneBoxes, stacked);
    const PhysicsBenchEnd odeStacks = solverBenchEnd(ode, kSolverBenchLoneBoxes, stacked);
    if (fault == nullptr && !(ourStacks.fastest < kSolverBenchRestSpeed)) {
        fault = "our stacks are not at rest at the end";
    }
    if (fault == nullptr && !(odeStacks.farthestFrom(ourStacks) < kSolverBenchStackAgreement)) {
        fault = "ODE's stacks did not end where ours did";
    }
    if (fault == nullptr && run.ourFaces != run.odeFaces) {
        fault = "the two sides saw different numbers of contacts";
    }
    if (fault != nullptr) {
        std::fprintf(stderr,
                     "stacks: ODE's fastest box %.4f m/s (ours %.4f), %.4f m from ours; faces %zu / %zu\n",
                     odeStacks.fastest, ourStacks.fastest, odeStacks.farthestFrom(ourStacks), run.ourFaces,
                     run.odeFaces);
    }
    return fault;
}

void solverBenchCompare(benchmark::State& state, uint32_t stacks) {
    LowLevelLayerDescriptor descriptor;
    descriptor.allocate = &solverBenchAllocate;
    descriptor.free = &solverBenchFree;
    initializeLowLevelLayer(descriptor);
    dInitODE2(0);
    {
        const std::vector<SolverBenchBox> start = solverBenchBoxes(stacks);
        OurSolverSide checkOurs(start);
        OdeSolverSide checkOde(start);
        const SolverBenchRun check = solverBenchRun(checkOurs, checkOde);
        const std::vector<SolverBenchBox> odeEnd = checkOde.boxes();
        state.counters["contacts_ours"] = double(check.ourFaces * 4);
        state.counters["contacts_ode"] = double(check.odeFaces * 4);
        state.counters["stacks_farthest_from_ours_m"] =
            solverBenchEnd(odeEnd, kSolverBenchLoneBoxes, start.size() - kSolverBenchLoneBoxes)
                .farthestFrom(solverBenchEnd(checkOurs.boxes, kSolverBenchLoneBoxes,
                                             start.size() - kSolverBenchLoneBoxes));
        state.counters["top_ours"] = solverBenchMeanTop(checkOurs.boxes);
        state.counters["top_ode"] = solverBenchMeanTop(odeEnd);
        if (const char* fault = solverBenchDisagreement(checkOurs.boxes, odeEnd, check)) {
            state.SkipWithError(fault);
        }
        std::vector<double> ourPasses;
        std::vector<double> odePasses;
        for (auto _ : state) {
            OurSolverSide ours(start);
            OdeSolverSide ode(start);
            const SolverBenchRun run = solverBenchRun(ours, ode);
            ourPasses.push_back(run.ourSeconds);
            odePasses.push_back(run.odeSeconds);
        }
        const double steps = static_cast<double>(kSolverBenchSteps) * static_cast<double>(state.iterations());
        const double ourSeconds = solverBenchMedianTimesCount(ourPasses);
        const double odeSeconds = solverBenchMedianTimesCount(odePasses);
        state.counters["us_per_step_ours"] = ourSeconds / steps * 1e6;
        state.counters["us_per_step_ode"] = odeSeconds / steps * 1e6;
        state.counters["ratio_vs_ode"] = ourSeconds / odeSeconds;
        state.counters["ratio_vs_ode_aim"] = 1.2;
    }
    dCloseODE();
    shutdownLowLevelLayer();
}

void BM_ContactSolverBoxesOnAPlaneAndInStacks(benchmark::State& state) {
    solverBenchCompare(state, kSolverBenchStacks);
}
// The lone boxes alone: the work on which the two solvers agree box by box.
void BM_ContactSolverBoxesOnAPlane(benchmark::State& state) {
    solverBenchCompare(state, 0);
}

BENCHMARK(BM_ContactSolverBoxesOnAPlaneAndInStacks)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ContactSolverBoxesOnAPlane)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace vireo::physicssdk

BENCHMARK_MAIN();
