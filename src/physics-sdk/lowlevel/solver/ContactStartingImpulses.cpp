// The joint solve of an island's contact normal rows for their starting impulses: the rows are gathered from
// the stream, the system (J M^-1 J^T) x = desired - J v, scaled to a unit diagonal, is solved in the least
// squares sense over the Krylov space of the system started at its gradient (Lanczos, one product a step),
// rows that would pull are let go of, and the clamped impulses go back into the rows and the bodies'
// velocities.
//
// Sections: gathering the rows, the island's system, the Lanczos solve, the entry.

#include "physics-sdk/lowlevel/solver/ContactStartingImpulses.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"
#include "physics-sdk/lowlevel/solver/LanczosLeastSquares.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <limits>

namespace vireo::physicssdk {
namespace {

// ---- gathering the rows ----

struct StartVector {
    double x, y, z;
};

StartVector startVector(const Vector3& v) {
    return StartVector{double(v.x), double(v.y), double(v.z)};
}
double startDot(const StartVector& a, const StartVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// One contact normal row as the solve sees it: its axes, how much of an impulse each body takes, its own
// term K (1 / effective mass), the velocity it wants and where its impulses live in the stream.
struct StartRow {
    const SolverBody* record0; // the rows' bodies, whose velocities the row's velocity reads
    const SolverBody* record1;
    int32_t body0, body1; // indices into the island's records, -1 for one outside them
    StartVector linear0, angular0, inertia0;
    StartVector linear1, angular1, inertia1;
    double inverseMass0, inverseMass1; // times the row's body flags
    double flag0, flag1;
    double inverseRootOwn; // 1 / sqrt(K), K the row's velocity change per unit of its own impulse
    double desired;        // the velocity along the row its real part settles on
    double active;         // 1 while the row takes part in the solve, 0 once it was let go
    double maximum;        // the row's upper bound
    float* accumulated;
    float* unbiased;
};

// The change of one body's velocities while the system is applied to a vector of impulses: the linear
// change x y z, then the angular one, worked on two components at a time in the lanes of a register.
struct StartBodyChange {
    alignas(16) double values[6];
};

// What applying the system reads of one row, packed: every step of the solve applies the system
// once, and the rows' full records would not stay in the nearest cache. Each axis component is stored for
// body 0 and body 1 side by side, so that one register works on both bodies of a row at once, each lane in
// the order the scalar sums are written in. The axes are the stream's single-precision values widened once
// when the row is packed (exactly: every float is a double), so that a product loads each pair straight
// into a register. A body the row does not move has axes of 0.
struct StartApplyRow {
    alignas(16) double linear[6]; // x of body 0, x of body 1, then y, then z
    double angular[6];            // what the row's velocity reads
    double inertia[6];            // what the row's impulse gives the bodies' angular velocities
    double inverseMass[2];
    double scale; // the row's inverseRootOwn times its active
};

// Consecutive rows between the same two bodies (a contact patch's points): applying the system keeps the
// two bodies' changes in registers across them. Each change still takes the rows' terms in row order. Only
// the rows that take part are in runs: a row let go of adds nothing to the bodies and reads 0.
struct StartApplyRun {
    uint32_t first, end;
    int32_t body0, body1; // -1 for a body the rows do not move
};

struct StartSystem {
    StartRow* rows = nullptr;
    StartApplyRow* applyRows = nullptr;
    StartApplyRun* runs = nullptr;
    uint32_t runCount = 0;
    uint32_t rowCount = 0;
    uint32_t activeCount = 0; // the rows in runs
    uint32_t rowCapacity = 0;
    StartBodyChange* changes = nullptr;
    uint32_t bodyCount = 0;
    double* scratch = nullptr; // eight vectors of rowCapacity entries: the solution, r, two Lanczos vectors,
                               // the product, two columns of W and the last solve's scaled solution
    double reached = 0.0;      // the squared gradient the first solve ended at
    void* block = nullptr;     // the one allocation every array above lives in

    ~StartSystem() { lowLevelFreeAligned(block, __FILE__, __LINE__); }
    double* vector(uint32_t k) const { return scratch + size_t(k) * rowCapacity; }
};

int32_t startBodyIndex(const SolverBody* body, const SolverBody* bodies, uint32_t bodyCount) {
    const auto at = reinterpret_cast<uintptr_t>(body);
    const auto first = reinterpret_cast<uintptr_t>(bodies);
    if (at < first || at >= first + uintptr_t(bodyCount) * sizeof(SolverBody)) {
        return -1;
    }
    return int32_t((at - first) / sizeof(SolverBody));
}

// The velocity the real part of a normal row settles on: its target less the gap it may close in the step.
double startDesiredVelocity(float target, float biasImpulse, float effectiveMass) {
    return double(target) - double(std::max(biasImpulse, 0.0f)) / double(effectiveMass);
}

// What the solve reads of one contact normal row, generic or in a compact block.
struct StartRowSource {
    const SolverBody* body0;
    const SolverBody* body1;
    uint8_t flags;
    Vector3 linear0, angular0, inertia0, linear1, angular1, inertia1;
    float effectiveMass;
    float target;
    float biasImpulse;
    float maximum; // the row's upper bound (a normal row only pushes: its lower bound is 0)
    float minimum;
    float* accumulated;
    float* unbiased;
};

// Calls visit with every contact normal row of the stream, in stream order.
template <typename Visit> void startForEachNormalRow(uint8_t* rows, uint32_t rowBytes, Visit&& visit) {
    uint32_t offset = 0;
    while (offset < rowBytes) {
        const uint8_t type = rows[offset];
        if (type == kRowContactBlock) {
            auto& header = *reinterpret_cast<ContactBlockHeader*>(rows + offset);
            auto* normals = reinterpret_cast<ContactBlockNormalRow*>(&header + 1);
            for (uint32_t i = 0; i < header.normalCount; ++i) {
                ContactBlockNormalRow& n = normals[i];
                visit(StartRowSource{header.body0, header.body1, header.flags, n.normal, n.angularAxis0,
                                     n.inertiaAxis0, n.normal, n.angularAxis1, n.inertiaAxis1,
                                     n.effectiveMass, n.targetVelocity, n.biasImpulse,
                                     std::numeric_limits<float>::infinity(), 0.0f, &n.accumulatedImpulse,
                                     &n.unbiasedImpulse});
            }
            offset += uint32_t(contactBlockBytes(header.normalCount, header.frictionCount));
            continue;
        }
        auto* first = reinterpret_cast<GenericRow*>(rows + offset);
        const uint32_t inBlock = type >= 1 && type < kConstraintRowTypeCount ? first->rowsFollowing + 1u : 1u;
        for (uint32_t i = 0; type == kRowContactNormal && i < inBlock; ++i) {
            GenericRow& r = first[i];
            visit(StartRowSource{
                r.body0, r.body1, r.flags, r.vector(kRowAxis0), r.vector(kRowAngularAxis0),
                r.vector(kRowInertiaAxis0), r.vector(kRowAxis1), r.vector(kRowAngularAxis1),
                r.vector(kRowInertiaAxis1), r.word(kRowEffectiveMass), r.word(kRowTargetVelocity),
                r.word(kRowBiasVelocity) * r.word(kRowBiasFactor), r.word(kRowMaxImpulse),
                r.word(kRowMinImpulse), &r.word(kRowAccumulatedImpulse), &r.word(kRowUnbiasedImpulse)});
        }
        offset += inBlock * uint32_t(sizeof(GenericRow));
    }
}

// A row the joint solve takes: one that moves something and only pushes (rows with other bounds are left to
// the passes).
bool startRowUsable(const StartRowSource& source) {
    return source.effectiveMass > 0.0f && std::isfinite(source.effectiveMass) && source.minimum == 0.0f &&
           source.maximum > 0.0f;
}

// The velocity along a row from the bodies' current velocities.
double startSourceVelocity(const StartRowSource& source) {
    const double v0 = double(source.linear0.dot(source.body0->linearVelocity)) +
                      source.angular0.dot(source.body0->angularVelocity);
    const double v1 = double(source.linear1.dot(source.body1->linearVelocity)) +
                      source.angular1.dot(source.body1->angularVelocity);
    return v0 - v1;
}

// How far the row's velocity is from the one it wants, for a row that takes part: one that presses (its
// impulse is above 0) or that closes faster than it may. A row that opens with no impulse is left to the
// passes.
bool startRowTakesPart(const StartRowSource& source, double& residual) {
    if (!startRowUsable(source)) {
        return false;
    }
    residual = startDesiredVelocity(source.target, source.biasImpulse, source.effectiveMass) -
               startSourceVelocity(source);
    return *source.accumulated > 0.0f || residual > 0.0;
}

// Writes the two bodies' axes side by side, those of a body the row does not move as 0.
void startPackPair(double* to, const Vector3& v0, double flag0, const Vector3& v1, double flag1) {
    const Vector3 zero{};
    const Vector3& a = flag0 != 0.0 ? v0 : zero;
    const Vector3& b = flag1 != 0.0 ? v1 : zero;
    const double values[6] = {a.x, b.x, a.y, b.y, a.z, b.z};
    std::memcpy(to, values, sizeof(values));
}

void startPackRow(StartApplyRow& packed, const StartRow& row, const StartRowSource& source) {
    startPackPair(packed.linear, source.linear0, row.flag0, source.linear1, row.flag1);
    startPackPair(packed.angular, source.angular0, row.flag0, source.angular1, row.flag1);
    startPackPair(packed.inertia, source.inertia0, row.flag0, source.inertia1, row.flag1);
    packed.inverseMass[0] = source.body0->inverseMass;
    packed.inverseMass[1] = source.body1->inverseMass;
    packed.scale = row.inverseRootOwn * row.active;
}

// Adds a row that moves a body to the system.
void startAddRow(StartSystem& system, const SolverBody* bodies, const StartRowSource& source) {
    StartRow& row = system.rows[system.rowCount];
    row.record0 = source.body0;
    row.record1 = source.body1;
    row.body0 = startBodyIndex(source.body0, bodies, system.bodyCount);
    row.body1 = startBodyIndex(source.body1, bodies, system.bodyCount);
    row.flag0 = (source.flags & kRowFlagBody0) != 0 && row.body0 >= 0 ? 1.0 : 0.0;
    row.flag1 = (source.flags & kRowFlagBody1) != 0 && row.body1 >= 0 ? 1.0 : 0.0;
    if (row.flag0 == 0.0 && row.flag1 == 0.0) {
        return;
    }
    ++system.rowCount;
    row.inverseMass0 = double(source.body0->inverseMass) * row.flag0;
    row.inverseMass1 = double(source.body1->inverseMass) * row.flag1;
    row.linear0 = startVector(source.linear0);
    row.angular0 = startVector(source.angular0);
    row.inertia0 = startVector(source.inertia0);
    row.linear1 = startVector(source.linear1);
    row.angular1 = startVector(source.angular1);
    row.inertia1 = startVector(source.inertia1);
    row.inverseRootOwn = std::sqrt(double(source.effectiveMass));
    row.desired = startDesiredVelocity(source.target, source.biasImpulse, source.effectiveMass);
    row.active = 1.0;
    row.maximum = double(source.maximum);
    row.accumulated = source.accumulated;
    row.unbiased = source.unbiased;
    startPackRow(system.applyRows[system.rowCount - 1], row, source);
}

// The velocity along a row from its bodies' current velocities (a body the row does not move may move all
// the same, a kinematic one).
double startRowVelocity(const StartRow& row) {
    const SolverBody& a = *row.record0;
    const SolverBody& b = *row.record1;
    return startDot(row.linear0, startVector(a.linearVelocity)) +
           startDot(row.angular0, startVector(a.angularVelocity)) -
           (startDot(row.linear1, startVector(b.linearVelocity)) +
            startDot(row.angular1, startVector(b.angularVelocity)));
}

// ---- the island's system ----

// Two packed doubles (16-byte aligned) in the lanes of a register.
inline __m128d startLoadPair(const double* values) {
    return _mm_load_pd(values);
}

// A run's two bodies' changes, body 0 in the low lane and body 1 in the high one (0 for a body the run does
// not move): linear x y z, then angular x y z, in six named registers (arrays of them would live in memory).
struct StartLanes {
    __m128d lx, ly, lz, ax, ay, az;
};

inline StartLanes startLoadRunChanges(const StartSystem& system, const StartApplyRun& run) {
    static const StartBodyChange none{};
    const double* c0 = (run.body0 >= 0 ? system.changes[run.body0] : none).values;
    const double* c1 = (run.body1 >= 0 ? system.changes[run.body1] : none).values;
    return StartLanes{_mm_set_pd(c1[0], c0[0]), _mm_set_pd(c1[1], c0[1]), _mm_set_pd(c1[2], c0[2]),
                      _mm_set_pd(c1[3], c0[3]), _mm_set_pd(c1[4], c0[4]), _mm_set_pd(c1[5], c0[5])};
}

// The velocity change along the rows of one run, out[i] = (J dv)_i x scale_i: body 0's dot product in the
// low lane and body 1's in the high one, each summed x, then y, then z, the linear part, then the angular
// part.
// With Dot, also adds in[i] out[i] of each row to sum, in row order, and returns it (the rows outside runs
// have in[i] and out[i] of 0, whose terms would leave the sum as it is).
template <bool Dot>
double startReadRun(const StartSystem& system, const StartApplyRun& run, const double* in, double* out,
                    double sum) {
    const StartLanes c = startLoadRunChanges(system, run);
    const StartApplyRow* rows = system.applyRows;
    for (uint32_t i = run.first; i < run.end; ++i) {
        const StartApplyRow& row = rows[i];
        __m128d linear = _mm_mul_pd(startLoadPair(row.linear), c.lx);
        linear = _mm_add_pd(linear, _mm_mul_pd(startLoadPair(row.linear + 2), c.ly));
        linear = _mm_add_pd(linear, _mm_mul_pd(startLoadPair(row.linear + 4), c.lz));
        __m128d angular = _mm_mul_pd(startLoadPair(row.angular), c.ax);
        angular = _mm_add_pd(angular, _mm_mul_pd(startLoadPair(row.angular + 2), c.ay));
        angular = _mm_add_pd(angular, _mm_mul_pd(startLoadPair(row.angular + 4), c.az));
        const __m128d both = _mm_add_pd(linear, angular);
        const double v = (0.0 + _mm_cvtsd_f64(both)) - _mm_cvtsd_f64(_mm_unpackhi_pd(both, both));
        out[i] = v * row.scale;
        if (Dot) {
            sum += in[i] * out[i];
        }
    }
    return sum;
}

// Groups the rows that take part into runs of consecutive rows between the same two bodies.
void startFindRuns(StartSystem& system) {
    system.runCount = 0;
    system.activeCount = 0;
    for (uint32_t i = 0; i < system.rowCount; ++i) {
        const StartRow& row = system.rows[i];
        if (row.active == 0.0) {
            continue;
        }
        ++system.activeCount;
        const int32_t body0 = row.flag0 != 0.0 ? row.body0 : -1;
        const int32_t body1 = row.flag1 != 0.0 ? row.body1 : -1;
        if (system.runCount > 0) {
            StartApplyRun& last = system.runs[system.runCount - 1];
            if (last.end == i && last.body0 == body0 && last.body1 == body1) {
                last.end = i + 1;
                continue;
            }
        }
        system.runs[system.runCount++] = StartApplyRun{i, i + 1, body0, body1};
    }
}

// Stores one lane of each of a run's six registers as a body's change: the low one (body 0) or the high one.
template <bool High> inline void startStoreLane(double* to, __m128d lanes) {
    if (High) {
        _mm_storeh_pd(to, lanes);
    } else {
        _mm_storel_pd(to, lanes);
    }
}

template <bool High> inline void startStoreLanes(double* to, const StartLanes& c) {
    startStoreLane<High>(to, c.lx);
    startStoreLane<High>(to + 1, c.ly);
    startStoreLane<High>(to + 2, c.lz);
    startStoreLane<High>(to + 3, c.ax);
    startStoreLane<High>(to + 4, c.ay);
    startStoreLane<High>(to + 5, c.az);
}

// The bodies' velocity changes under one run's impulses: each row adds to body 0 its axes times p (the
// linear ones times its inverse mass as well) and to body 1 the same with -p, body 0 in the low lanes and
// body 1 in the high ones.
void startScatterRun(const StartSystem& system, const StartApplyRun& run, const double* in) {
    StartLanes c = startLoadRunChanges(system, run);
    const __m128d flip = _mm_set_pd(-0.0, 0.0);
    const StartApplyRow* rows = system.applyRows;
    for (uint32_t i = run.first; i < run.end; ++i) {
        const StartApplyRow& row = rows[i];
        const __m128d p = _mm_xor_pd(_mm_set1_pd(in[i] * row.scale), flip); // p, -p
        const __m128d s = _mm_mul_pd(p, startLoadPair(row.inverseMass));
        c.lx = _mm_add_pd(c.lx, _mm_mul_pd(startLoadPair(row.linear), s));
        c.ly = _mm_add_pd(c.ly, _mm_mul_pd(startLoadPair(row.linear + 2), s));
        c.lz = _mm_add_pd(c.lz, _mm_mul_pd(startLoadPair(row.linear + 4), s));
        c.ax = _mm_add_pd(c.ax, _mm_mul_pd(startLoadPair(row.inertia), p));
        c.ay = _mm_add_pd(c.ay, _mm_mul_pd(startLoadPair(row.inertia + 2), p));
        c.az = _mm_add_pd(c.az, _mm_mul_pd(startLoadPair(row.inertia + 4), p));
    }
    if (run.body0 >= 0) {
        startStoreLanes<false>(system.changes[run.body0].values, c);
    }
    if (run.body1 >= 0) {
        startStoreLanes<true>(system.changes[run.body1].values, c);
    }
}

// out = S in with S = D^-1/2 A D^-1/2, D the rows' own terms: the system of the active rows scaled to a unit
// diagonal (the other rows' entries are 0, and out's are left as they are). A = J M^-1 J^T is applied as the
// bodies' velocity changes under the impulses, then each row's velocity change.
// With Dot, returns in . out as well, summed in row order.
template <bool Dot = false>
double startApplyScaled(const StartSystem& system, const double* in, double* out) {
    // The changes are few (six doubles a body): three aligned stores each cost less than a call to memset.
    const __m128d zero = _mm_setzero_pd();
    for (uint32_t b = 0; b < system.bodyCount; ++b) {
        double* values = system.changes[b].values;
        _mm_store_pd(values, zero);
        _mm_store_pd(values + 2, zero);
        _mm_store_pd(values + 4, zero);
    }
    for (uint32_t k = 0; k < system.runCount; ++k) {
        startScatterRun(system, system.runs[k], in);
    }
    double sum = 0.0;
    for (uint32_t k = 0; k < system.runCount; ++k) {
        sum = startReadRun<Dot>(system, system.runs[k], in, out, sum);
    }
    return sum;
}

// ---- the Lanczos solve ----

double startDotRows(const double* a, const double* b, uint32_t n) {
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

// Where a solve's steps stop: the first at the tolerance of its starting gradient; a later one
// where the first ended, but never below the tolerance of its own starting gradient nor below the first's
// floor. Below those floors the steps divide rounding noise by rounding noise and grow the impulses along the
// nearly free directions of a nearly singular system without bound.
double startSolveStop(const StartSystem& system, bool first, double gamma) {
    const double own = gamma * kStartingImpulseTolerance;
    return first ? own : std::max(system.reached, own);
}

// out = S in over the rows that take part, the entries of rows let go of set to 0.
// With Dot, returns in . out as well, as startDotRows would sum it: the rows let go of add terms of 0.
template <bool Dot = false>
double startApplyScaledAll(const StartSystem& system, const double* in, double* out) {
    if (system.activeCount < system.rowCount) {
        std::memset(out, 0, sizeof(double) * system.rowCount);
    }
    return startApplyScaled<Dot>(system, in, out);
}

// x = the change of every row's impulse that brings the rows to their desired velocities, in the
// least-squares sense and with the least scaled norm: the rows of one flat patch bear only three independent
// loads, and desired velocities that no motion of the bodies meets (corners of a patch at unequal gaps) must
// not drive the part of the impulses that moves nothing. The scaled system S is symmetric, so the solve
// minimises |c - S y| over the Krylov space of S started at S c (lanczosLeastSquares): without squaring S the
// gradient S r falls in a fraction of the products conjugate gradients on the normal equations take. A step
// whose pivot falls below kStartingImpulsePivotFloor of the norm is not taken: it would divide by a nearly
// null mode of nearly parallel rows (a ball on several terrain faces) and give the least-norm answer of that
// mode, tens of thousands of times the ball's momentum. The first solve starts at 0 and ends where the
// gradient falls below its tolerance, the space stops growing, or after its steps; a later one (some rows
// let go of) starts from the last solve's impulses of the rows still in it and stops once its gradient is
// down to where the first one ended: its rows differ from the last solve's by the few let go of, so it
// starts near its answer.
void startSolve(StartSystem& system, bool first) {
    const uint32_t n = system.rowCount;
    double* y = system.vector(0);
    double* r = system.vector(1);
    double* v = system.vector(2);
    double* u = system.vector(4);
    double* last = system.vector(7);
    for (uint32_t i = 0; i < n; ++i) {
        const StartRow& row = system.rows[i];
        y[i] = first ? 0.0 : last[i] * row.active;
        r[i] = (row.desired - startRowVelocity(row)) * row.inverseRootOwn * row.active;
    }
    if (!first) {
        startApplyScaledAll(system, y, u);
        for (uint32_t i = 0; i < n; ++i) {
            r[i] -= u[i];
        }
    }
    startApplyScaledAll(system, r, v);
    const double gamma = startDotRows(v, v, n); // the squared starting gradient
    const double stop = startSolveStop(system, first, gamma);
    double reached = gamma;
    const uint32_t steps = std::min(2 * n, kStartingImpulseMostSteps);
    if (gamma > stop && gamma > 0.0) {
        reached =
            lanczosLeastSquares([&system](const double* in,
                                          double* out) { return startApplyScaledAll<true>(system, in, out); },
                                n, gamma, stop, steps, kStartingImpulsePivotFloor, y,
                                LanczosVectors{system.vector(2), system.vector(3), system.vector(4),
                                               system.vector(5), system.vector(6)})
                .reached;
    }
    if (first) {
        system.reached = std::max(reached, stop);
    }
    std::memcpy(last, y, sizeof(double) * n);
    for (uint32_t i = 0; i < n; ++i) {
        y[i] *= system.rows[i].inverseRootOwn;
    }
}

// Sets a row's impulse and gives the bodies the change.
void startSetImpulse(const StartRow& row, SolverBody* bodies, float impulse) {
    const float delta = impulse - *row.accumulated;
    *row.accumulated = impulse;
    *row.unbiased = impulse;
    if (delta == 0.0f) {
        return;
    }
    auto push = [delta](SolverBody& body, const StartVector& linear, const StartVector& inertia,
                        double inverseMass, float sign) {
        const float s = sign * delta * float(inverseMass);
        body.linearVelocity.x += float(linear.x) * s;
        body.linearVelocity.y += float(linear.y) * s;
        body.linearVelocity.z += float(linear.z) * s;
        const float t = sign * delta;
        body.angularVelocity.x += float(inertia.x) * t;
        body.angularVelocity.y += float(inertia.y) * t;
        body.angularVelocity.z += float(inertia.z) * t;
    };
    if (row.flag0 != 0.0) {
        push(bodies[row.body0], row.linear0, row.inertia0, row.inverseMass0, 1.0f);
    }
    if (row.flag1 != 0.0) {
        push(bodies[row.body1], row.linear1, row.inertia1, row.inverseMass1, -1.0f);
    }
}

// Lets go of active rows whose solved impulse came out below 0 (they would pull), setting their impulses to
// 0: of those that are opening as the bodies move now, when there are any (the rows they pressed against
// may press once they are gone), else of all of them. True when any was let go.
bool startLetGoOfPullingRows(StartSystem& system, SolverBody* bodies) {
    const double* x = system.vector(0);
    auto pulls = [&](uint32_t i) {
        return system.rows[i].active != 0.0 && double(*system.rows[i].accumulated) + x[i] < 0.0;
    };
    auto opens = [&](uint32_t i) { return system.rows[i].desired - startRowVelocity(system.rows[i]) < 0.0; };
    bool anyOpening = false;
    for (uint32_t i = 0; i < system.rowCount && !anyOpening; ++i) {
        anyOpening = pulls(i) && opens(i);
    }
    bool any = false;
    for (uint32_t i = 0; i < system.rowCount; ++i) {
        if (pulls(i) && (!anyOpening || opens(i))) {
            system.rows[i].active = 0.0;
            system.applyRows[i].scale = system.rows[i].inverseRootOwn * 0.0;
            any = true;
        }
    }
    // The impulses are set to 0 only now: the test above reads the velocities the solve started from.
    for (uint32_t i = 0; i < system.rowCount; ++i) {
        if (system.rows[i].active == 0.0 && *system.rows[i].accumulated != 0.0f) {
            startSetImpulse(system.rows[i], bodies, 0.0f);
        }
    }
    return any;
}

// Writes the active rows' impulses, clamped to their bounds, into the rows and applies their change to the
// bodies.
void startApplyResult(const StartSystem& system, SolverBody* bodies) {
    const double* x = system.vector(0);
    for (uint32_t i = 0; i < system.rowCount; ++i) {
        const StartRow& row = system.rows[i];
        if (row.active == 0.0) {
            continue;
        }
        const double wanted = double(*row.accumulated) + x[i];
        startSetImpulse(row, bodies,
                        std::isfinite(wanted) && wanted > 0.0 ? float(std::min(wanted, row.maximum)) : 0.0f);
    }
}

// Bytes rounded up to a multiple of 16, so that each array of the one block starts aligned.
inline size_t startAligned(size_t bytes) {
    return (bytes + 15) & ~size_t(15);
}

// The system's arrays, carved from one block on a 16-byte boundary: one allocation per solve rather than one
// per array.
bool startAllocate(StartSystem& system, uint32_t rowCount, uint32_t bodyCount) {
    system.rowCapacity = rowCount;
    system.bodyCount = bodyCount;
    const size_t rows = startAligned(sizeof(StartRow) * rowCount);
    const size_t applyRows = startAligned(sizeof(StartApplyRow) * rowCount);
    const size_t runs = startAligned(sizeof(StartApplyRun) * rowCount);
    const size_t changes = startAligned(sizeof(StartBodyChange) * std::max(bodyCount, 1u));
    const size_t scratch = startAligned(sizeof(double) * 8 * size_t(rowCount));
    auto* block = static_cast<uint8_t*>(
        lowLevelAllocateAligned(rows + applyRows + runs + changes + scratch, __FILE__, __LINE__));
    if (block == nullptr) {
        return false;
    }
    system.block = block;
    system.rows = reinterpret_cast<StartRow*>(block);
    block += rows;
    system.applyRows = reinterpret_cast<StartApplyRow*>(block);
    block += applyRows;
    system.runs = reinterpret_cast<StartApplyRun*>(block);
    block += runs;
    system.changes = reinterpret_cast<StartBodyChange*>(block);
    block += changes;
    system.scratch = reinterpret_cast<double*>(block);
    return true;
}

} // namespace

// ---- the entry ----

bool solveContactStartingImpulses(SolverBody* bodies, uint32_t bodyCount, uint8_t* rows, uint32_t rowBytes) {
    uint32_t usable = 0;
    uint32_t taking = 0;
    double worst = 0.0;
    startForEachNormalRow(rows, rowBytes, [&](const StartRowSource& source) {
        double residual = 0.0;
        usable += startRowUsable(source) ? 1 : 0;
        if (startRowTakesPart(source, residual)) {
            ++taking;
            worst = std::max(worst, std::fabs(residual));
        }
    });
    if (taking < 2 || !(worst > kStartingImpulseLeftSpeed)) {
        return false; // the kept impulses hold the rows, or a single row needs no joint solve
    }
    StartSystem system;
    if (!startAllocate(system, usable, bodyCount)) {
        return false;
    }
    startForEachNormalRow(rows, rowBytes, [&](const StartRowSource& source) {
        if (startRowUsable(source)) {
            startAddRow(system, bodies, source);
        }
    });
    startFindRuns(system);
    // Every row starts as pressing; rows that would pull are let go of and the rest solved again.
    for (uint32_t round = 1;; ++round) {
        startSolve(system, round == 1);
        if (round == kStartingImpulseRounds || !startLetGoOfPullingRows(system, bodies)) {
            break;
        }
        startFindRuns(system);
    }
    startApplyResult(system, bodies);
    return true;
}

} // namespace vireo::physicssdk
