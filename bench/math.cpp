// Speed of the math library's hot paths against straightforward scalar loops, measured in the same
// run: 4x4 products, general inverses, box transforms and frustum culling of 100,000 boxes. Each
// benchmark reports the library's time and a "speedup" counter (reference time / library time).
// The reference routines are plain scalar code linked as the library's own routine is, so that neither
// side pays a call the other does not: the products and inverses are out of line on both sides (the
// library's live in its source file), the box transform and the frustum test inline on both (the
// library's are inline in their header, as callers get them). Both sides' results are checked to agree
// before timing (the products and inverses within float rounding, the boxes and culling exactly). No speed
// aim is set for these rows: the label says so beside the printed speedup.

#include "math/Bounds.h"
#include "math/Frustum.h"
#include "math/Matrix4x4.h"
#include "math/Rotation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace vireo {
namespace {

// Passed to benchReport as the item count as well as sizing the arrays, so the loops must cover
// exactly this many elements or the per-item figures come out wrong.
constexpr size_t kBenchMatrices = 4096;
constexpr size_t kBenchBoxes = 100000;

using BenchClock = std::chrono::steady_clock;

// Computes out = a * b with element (r, c) stored at m[r + 4 * c], so columns are contiguous. The
// elements of out are written while a and b are still being read, so out must be a different
// object from both.
[[gnu::noinline]] void benchReferenceMultiply(const Matrix4x4& a, const Matrix4x4& b, Matrix4x4& out) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[r + 4 * k] * b.m[k + 4 * c];
            }
            out.m[r + 4 * c] = sum;
        }
    }
}

// Inverse by cofactors divided by the determinant.
[[gnu::noinline]] bool benchReferenceInverse(const Matrix4x4& in, Matrix4x4& out) {
    // Reads by row and column, hiding the column-by-column storage: e(0, 3) is in.m[12].
    auto e = [&in](int r, int c) { return in.m[r + 4 * c]; };
    float cof[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float minor[9];
            int n = 0;
            for (int rr = 0; rr < 4; ++rr) {
                for (int cc = 0; cc < 4; ++cc) {
                    if (rr != r && cc != c) {
                        // Exactly nine elements pass the test, three rows by three columns, so n
                        // ends at 9 and minor holds the remaining 3x3 block row by row.
                        minor[n++] = e(rr, cc);
                    }
                }
            }
            const float det3 = minor[0] * (minor[4] * minor[8] - minor[5] * minor[7]) -
                               minor[1] * (minor[3] * minor[8] - minor[5] * minor[6]) +
                               minor[2] * (minor[3] * minor[7] - minor[4] * minor[6]);
            // The sign alternates like a chessboard: the cofactor at (0, 0) keeps its sign, the
            // one at (0, 1) is negated.
            cof[r + 4 * c] = ((r + c) % 2 == 0) ? det3 : -det3;
        }
    }
    float det = 0.0f;
    for (int c = 0; c < 4; ++c) {
        // Expands along row 0, reusing the cofactors already computed for it.
        det += e(0, c) * cof[0 + 4 * c];
    }
    // Only an exact zero counts as singular. In that case out is left untouched, so a caller must
    // look at the result before reading it.
    if (det == 0.0f) {
        return false;
    }
    const float inv = 1.0f / det;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // For r = 0, c = 1 this fills out.m[4] from cof[1], the cofactor of row 1, column 0.
            out.m[r + 4 * c] = cof[c + 4 * r] * inv; // transpose of the cofactors
        }
    }
    return true;
}

// Treats the matrix as affine: m[3], m[7], m[11] and m[15] are not read and nothing is divided by
// w. The center is transformed as a point, with the translation in m[12] to m[14].
inline void benchReferenceTransformBox(const CenterExtentBox& box, const Matrix4x4& m, CenterExtentBox& out) {
    out.center = {m.m[0] * box.center.x + m.m[4] * box.center.y + m.m[8] * box.center.z + m.m[12],
                  m.m[1] * box.center.x + m.m[5] * box.center.y + m.m[9] * box.center.z + m.m[13],
                  m.m[2] * box.center.x + m.m[6] * box.center.y + m.m[10] * box.center.z + m.m[14]};
    // Absolute values give the half-size of the axis-aligned box around the transformed one. A
    // quarter turn about z has m[1] = 1 and m[4] = -1, so the extent (1, 2, 3) becomes (2, 1, 3);
    // with signs kept, x would be -2.
    out.extent = {std::fabs(m.m[0]) * box.extent.x + std::fabs(m.m[4]) * box.extent.y +
                      std::fabs(m.m[8]) * box.extent.z,
                  std::fabs(m.m[1]) * box.extent.x + std::fabs(m.m[5]) * box.extent.y +
                      std::fabs(m.m[9]) * box.extent.z,
                  std::fabs(m.m[2]) * box.extent.x + std::fabs(m.m[6]) * box.extent.y +
                      std::fabs(m.m[10]) * box.extent.z};
}

// Expects six planes whose normals point to the inside. True means that no single plane has the
// box wholly behind it, so a box outside near a corner of the frustum can still be kept.
inline bool benchReferenceCull(const CenterExtentBox& box, const Plane* planes) {
    for (int i = 0; i < 6; ++i) {
        const Plane& p = planes[i];
        const float s =
            p.normal.x * box.center.x + p.normal.y * box.center.y + p.normal.z * box.center.z + p.d;
        // The box's reach along the normal. It scales with the normal's length just as s does, so
        // the sign of s + r is right for normals that are not of unit length too.
        const float r = std::fabs(p.normal.x) * box.extent.x + std::fabs(p.normal.y) * box.extent.y +
                        std::fabs(p.normal.z) * box.extent.z;
        // With s = -5, a reach of 4 gives -1 and rejects the box, while a reach of 5 gives 0 and
        // keeps it: touching the plane counts as inside.
        if (s + r < 0.0f) {
            return false;
        }
    }
    return true;
}

std::vector<Matrix4x4> benchRandomMatrices(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    std::uniform_real_distribution<float> pos(-50.0f, 50.0f);
    std::uniform_real_distribution<float> scale(0.5f, 2.0f);
    std::vector<Matrix4x4> out(count);
    for (Matrix4x4& m : out) {
        Quaternion q;
        // The braces matter: they fix the order of the three draws from left to right, which
        // function arguments in parentheses would not.
        eulerToQuaternion(q, Vector3{angle(rng), angle(rng), angle(rng)});
        m.setTranslationRotationScale(Vector3{pos(rng), pos(rng), pos(rng)}, q,
                                      Vector3{scale(rng), scale(rng), scale(rng)});
        // Sets row 3, column 0, to a value within ±0.03, where an affine matrix has 0.
        m.m[3] = 0.01f * angle(rng); // keep the general paths honest: not affine
    }
    return out;
}

std::vector<CenterExtentBox> benchRandomBoxes(size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-120.0f, 120.0f);
    std::uniform_real_distribution<float> ext(0.1f, 4.0f);
    std::vector<CenterExtentBox> out(count);
    for (CenterExtentBox& b : out) {
        // The height is squeezed to ±36 against ±120 for the other two axes. Extents are
        // half-sizes, so the boxes are 0.2 to 8 units wide.
        b = {{pos(rng), pos(rng) * 0.3f, pos(rng)}, {ext(rng), ext(rng), ext(rng)}};
    }
    return out;
}

// Whether two matrices agree within float rounding of their largest element: the library's product sums in
// another order and its inverse takes another route than the cofactors, so exact equality is not expected.
bool benchMatricesAgree(const Matrix4x4& a, const Matrix4x4& b, float tolerance) {
    float largest = 0.0f, difference = 0.0f;
    for (int i = 0; i < 16; ++i) {
        largest = std::max(largest, std::fabs(a.m[i]));
        difference = std::max(difference, std::fabs(a.m[i] - b.m[i]));
    }
    // The limit is relative for large matrices and absolute below 1: with a largest element of 50
    // and a tolerance of 1e-5, a difference of 0.0005 passes; with a largest of 0.2, only 0.00001
    // does.
    return difference <= tolerance * std::max(largest, 1.0f);
}

double benchSeconds(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Both times are sums over all iterations, so call it after the timing loop. The speedup needs no
// division by the count, but the time per item does: 0.004096 s for 4096 items in 100 iterations
// is 10 ns.
void benchReport(benchmark::State& state, double libSeconds, double refSeconds, size_t items) {
    state.counters["speedup"] = refSeconds / libSeconds;
    state.counters["ref_ns_per_item"] =
        refSeconds * 1e9 / (static_cast<double>(items) * static_cast<double>(state.iterations()));
    state.SetItemsProcessed(static_cast<int64_t>(items) * state.iterations());
    state.SetLabel("reference: scalar loop linked as the library's routine is; no aim set");
}

void BM_MatrixMultiply(benchmark::State& state) {
    const auto a = benchRandomMatrices(kBenchMatrices, 1);
    const auto b = benchRandomMatrices(kBenchMatrices, 2);
    std::vector<Matrix4x4> out(kBenchMatrices);
    for (size_t i = 0; i < kBenchMatrices; ++i) {
        Matrix4x4 ours = a[i];
        ours.multiplyInPlace(b[i]);
        benchReferenceMultiply(a[i], b[i], out[i]);
        if (!benchMatricesAgree(ours, out[i], 1e-5f)) {
            state.SkipWithError("the library's product differs from the reference's");
            // Leaving here also keeps benchReport from dividing two zero times.
            return;
        }
    }
    double lib = 0.0, ref = 0.0;
    for (auto _ : state) {
        auto t0 = BenchClock::now();
        for (size_t i = 0; i < kBenchMatrices; ++i) {
            // multiplyInPlace overwrites its left operand, so each pass starts from a fresh copy;
            // otherwise the products would pile up from one iteration to the next. The copy is
            // part of the library's measured time.
            out[i] = a[i];
            out[i].multiplyInPlace(b[i]);
        }
        // Makes the buffer count as used before the clock is read. The reference loop overwrites
        // the same elements, so without this the library's stores could be dropped as dead.
        benchmark::DoNotOptimize(out.data());
        auto t1 = BenchClock::now();
        for (size_t i = 0; i < kBenchMatrices; ++i) {
            benchReferenceMultiply(a[i], b[i], out[i]);
        }
        benchmark::DoNotOptimize(out.data());
        auto t2 = BenchClock::now();
        lib += benchSeconds(t0, t1);
        ref += benchSeconds(t1, t2);
        // Only the library's span becomes the row's time; the reference shows up just in the
        // counters.
        state.SetIterationTime(benchSeconds(t0, t1));
    }
    benchReport(state, lib, ref, kBenchMatrices);
}

void BM_MatrixInverse(benchmark::State& state) {
    const auto a = benchRandomMatrices(kBenchMatrices, 3);
    std::vector<Matrix4x4> out(kBenchMatrices);
    for (size_t i = 0; i < kBenchMatrices; ++i) {
        Matrix4x4 ours;
        // Both inversions must succeed before the results are compared. That is why the timed
        // loops below can ignore the returned flags: the inputs do not change.
        if (!invertMatrix4x4(a[i], ours) || !benchReferenceInverse(a[i], out[i]) ||
            !benchMatricesAgree(ours, out[i], 1e-4f)) {
            state.SkipWithError("the library's inverse differs from the reference's");
            return;
        }
    }
    double lib = 0.0, ref = 0.0;
    for (auto _ : state) {
        auto t0 = BenchClock::now();
        for (size_t i = 0; i < kBenchMatrices; ++i) {
            invertMatrix4x4(a[i], out[i]);
        }
        benchmark::DoNotOptimize(out.data());
        auto t1 = BenchClock::now();
        for (size_t i = 0; i < kBenchMatrices; ++i) {
            benchReferenceInverse(a[i], out[i]);
        }
        benchmark::DoNotOptimize(out.data());
        auto t2 = BenchClock::now();
        lib += benchSeconds(t0, t1);
        ref += benchSeconds(t1, t2);
        state.SetIterationTime(benchSeconds(t0, t1));
    }
    benchReport(state, lib, ref, kBenchMatrices);
}

void BM_BoxTransform(benchmark::State& state) {
    const auto boxes = benchRandomBoxes(kBenchBoxes, 4);
    // Copied by value, since the vector it comes from is gone at the end of this statement.
    const Matrix4x4 m = benchRandomMatrices(1, 5)[0];
    std::vector<CenterExtentBox> out(kBenchBoxes);
    // Both sum in the same order, so every float must match.
    for (size_t i = 0; i < kBenchBoxes; ++i) {
        CenterExtentBox ours;
        transformBox(boxes[i], m, ours);
        benchReferenceTransformBox(boxes[i], m, out[i]);
        if (!(ours.center == out[i].center && ours.extent == out[i].extent)) {
            state.SkipWithError("the library's box differs from the reference's");
            return;
        }
    }
    double lib = 0.0, ref = 0.0;
    for (auto _ : state) {
        auto t0 = BenchClock::now();
        for (size_t i = 0; i < kBenchBoxes; ++i) {
            transformBox(boxes[i], m, out[i]);
        }
        benchmark::DoNotOptimize(out.data());
        auto t1 = BenchClock::now();
        for (size_t i = 0; i < kBenchBoxes; ++i) {
            benchReferenceTransformBox(boxes[i], m, out[i]);
        }
        benchmark::DoNotOptimize(out.data());
        auto t2 = BenchClock::now();
        lib += benchSeconds(t0, t1);
        ref += benchSeconds(t1, t2);
        state.SetIterationTime(benchSeconds(t0, t1));
    }
    benchReport(state, lib, ref, kBenchBoxes);
}

void BM_FrustumCulling(benchmark::State& state) {
    const auto boxes = benchRandomBoxes(kBenchBoxes, 6);
    Matrix4x4 proj;
    proj.setPerspective(60.0f, 16.0f / 9.0f, 0.3f, 100.0f);
    Plane planes[6];
    // No view matrix is multiplied in, so the planes are in the projection's own space and the
    // boxes, spread around its origin, lie both in front and behind.
    extractFrustumPlanes(proj, planes);
    std::vector<uint8_t> visible(kBenchBoxes);
    for (size_t i = 0; i < kBenchBoxes; ++i) {
        if (boxInsideFrustumPlanes(boxes[i], planes) != benchReferenceCull(boxes[i], planes)) {
            state.SkipWithError("the library's culling differs from the reference's");
            return;
        }
    }
    double lib = 0.0, ref = 0.0;
    size_t kept = 0;
    for (auto _ : state) {
        auto t0 = BenchClock::now();
        for (size_t i = 0; i < kBenchBoxes; ++i) {
            visible[i] = boxInsideFrustumPlanes(boxes[i], planes) ? 1 : 0;
        }
        benchmark::DoNotOptimize(visible.data());
        auto t1 = BenchClock::now();
        // Restarted in each iteration, so that after the loop it holds one pass's count and not a
        // sum over all passes.
        kept = 0;
        for (size_t i = 0; i < kBenchBoxes; ++i) {
            const bool inside = benchReferenceCull(boxes[i], planes);
            kept += inside ? 1 : 0;
            visible[i] = static_cast<uint8_t>(visible[i] ^ (inside ? 1 : 0)); // 0 where both agree
        }
        benchmark::DoNotOptimize(visible.data());
        auto t2 = BenchClock::now();
        lib += benchSeconds(t0, t1);
        ref += benchSeconds(t1, t2);
        state.SetIterationTime(benchSeconds(t0, t1));
    }
    // Each iteration rewrites the flags, so this counts the differing boxes of the last pass only.
    size_t disagree = 0;
    for (uint8_t v : visible) {
        disagree += v;
    }
    benchReport(state, lib, ref, kBenchBoxes);
    state.counters["kept_fraction"] = static_cast<double>(kept) / kBenchBoxes;
    state.counters["disagreements"] = static_cast<double>(disagree);
}

// Manual time makes the library use the values given to SetIterationTime; without it each row
// would show both sides' loops added together.
BENCHMARK(BM_MatrixMultiply)->UseManualTime();
BENCHMARK(BM_MatrixInverse)->UseManualTime();
BENCHMARK(BM_BoxTransform)->UseManualTime();
BENCHMARK(BM_FrustumCulling)->UseManualTime();

} // namespace
} // namespace vireo

// Stands outside the namespaces because it defines main, which must be global. The registrations
// above run during static initialization, before main starts.
BENCHMARK_MAIN();
