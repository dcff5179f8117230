// Particle drawing on the processor.
//
// The first row writes camera-facing quads of 5,333 particles (one lock of the dynamic vertex buffer) with
// colour and size by age into a vertex block: the engine's render-value pass (stored colours and sizes,
// the colour module's tint and the size module's factor) and its billboard writer, against a hand-written
// loop writing the same 52-byte vertices in the same run (the same tint, size factor, size limit, rotated
// corners, normals through the inverse view and texture coordinates). Both results are compared before
// timing. Aim: at most 1.3 times the loop.
//
// The second row sorts 10,000 particles by depth: the engine's sort (integer keys from the view depth, the
// (index, key) pairs sorted by their keys, every array of the store put into the sorted order) against
// std::sort of the same pairs followed by a gather of the same arrays into the sorted order. Each side
// starts from the same unsorted copy in every iteration. Aim: at most 1 times the reference.
#include "particles/ParticleStore.h"
#include "particles/ParticleVertices.h"
#include "particles/modules/AppearanceModules.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

constexpr size_t kDrawBenchQuads = kParticleQuadChunk;
constexpr size_t kDrawBenchSorted = 10000;
// Four different bytes, so a channel tinted with another channel's value would show up when the
// vertices are compared.
constexpr uint32_t kDrawBenchTint = 0xC0A08060u;
constexpr float kDrawBenchSizeFactor = 0.75f;

// Seconds from the steady clock's own starting point: only the difference of two calls has a
// meaning.
double drawBenchSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Appends n particles from a fixed starting seed, so every run and both sides of a comparison work
// on the same data.
void drawBenchFill(ParticleStore& store, size_t n) {
    uint32_t seed = 12345u;
    auto next = [&seed] {
        // The multiplication wraps modulo 2^32 by design. The upper 24 bits divided by 2^24 give a
        // value from 0 up to but not including 1, and 24 bits fit a float exactly, so rounding
        // never yields 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (size_t i = 0; i < n; ++i) {
        ParticleRecord r{};
        // x and y fall between -10 and 10 and z between -5 and about -55. The negative z matters:
        // with the negative limitScale of drawBenchParameters it makes the size limit positive.
        r.position = {next() * 20.0f - 10.0f, next() * 20.0f - 10.0f, -5.0f - next() * 50.0f};
        r.rotation = next() * 6.0f;
        r.size = 0.2f + next();
        // A different colour for each particle, so vertices written from the wrong particle fail
        // the comparison.
        r.color = 0xFFFFFFFFu - static_cast<uint32_t>(i);
        r.randomSeed = seed;
        r.startLifetime = 4.0f;
        r.lifetime = 4.0f * next();
        store.appendParticle(r);
    }
}

ParticleDrawParameters drawBenchParameters() {
    ParticleDrawParameters parameters;
    parameters.view.setIdentity();
    // A pure sideways shift, which leaves view depth equal to world z. It has to be set before the
    // inverse is computed from the matrix.
    parameters.view.m[12] = 0.5f;
    parameters.view.m[13] = -0.25f;
    invertAffineMatrix4x4(parameters.view, parameters.inverseView);
    parameters.renderMode = kRenderBillboard;
    // The size limit is -0.5 times the view depth: 2.5 at z = -5 and more further away. Sizes stay
    // below 1.2 * 0.75 = 0.9, so the limit is computed for each particle but never reduces one.
    parameters.limitScale = -0.5f;
    parameters.limitOffset = 0.0f;
    // Called once the matrices and render mode are set. The hand-written loop reads facingNormal
    // and cornerWeight from these same parameters, so both sides share this preparation and it is
    // not timed.
    prepareParticleOrientation(parameters, 0.5f);
    return parameters;
}

// ---- the engine's side ----

struct DrawBenchEngine {
    // Both modules get a constant value in place of a curve over age, which lets the hand-written
    // loop match them with one tint and one factor.
    DrawBenchEngine() {
        colorByAge.enabled = true;
        colorByAge.color.mode = kGradientColor;
        colorByAge.color.maxColor = ColorRGBA32::fromWord(kDrawBenchTint);
        sizeByAge.enabled = true;
        sizeByAge.size.scalar = kDrawBenchSizeFactor;
    }
    // Writes four vertices per particle, so out needs room for 4 * store.size() of them.
    void write(const ParticleStore& store, const ParticleDrawParameters& parameters,
               ParticleQuadVertex* out) {
        const size_t n = store.size();
        values.resize(n, false);
        // The modules change these arrays in place, so they are loaded from the store on every
        // call; otherwise the tint and the factor would be applied again on top of the last
        // iteration's result.
        for (size_t i = 0; i < n; ++i) {
            values.colors[i] = store.colors[i];
            values.sizes[i] = store.sizes[i];
        }
        colorByAge.apply(store, values.colors.data(), 0, n);
        sizeByAge.apply(store, values.sizes.data(), 0, n);
        writeQuadVertices(0, n, out, store, values, parameters);
    }
    ColorByAgeModule colorByAge;
    SizeByAgeModule sizeByAge;
    ParticleRenderValues values;
};

// ---- the hand-written loop ----

uint32_t drawBenchTint(uint32_t p) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= ((((p >> shift) & 0xFFu) * (((kDrawBenchTint >> shift) & 0xFFu) + 1u)) >> 8) << shift;
    }
    return out;
}

void drawBenchReference(const ParticleStore& store, const ParticleDrawParameters& p,
                        ParticleQuadVertex* out) {
    const Matrix4x4& v = p.view;
    const Matrix4x4& iv = p.inverseView;
    const size_t n = store.size();
    for (size_t i = 0; i < n; ++i) {
        const Vector3& w = store.positions[i];
        // The matrix is stored by columns, with the translation in elements 12 to 14.
        const Vector3 c{v.m[0] * w.x + v.m[4] * w.y + v.m[8] * w.z + v.m[12],
                        v.m[1] * w.x + v.m[5] * w.y + v.m[9] * w.z + v.m[13],
                        v.m[2] * w.x + v.m[6] * w.y + v.m[10] * w.z + v.m[14]};
        const float size =
            std::fmin(store.sizes[i] * kDrawBenchSizeFactor, c.z * p.limitScale + p.limitOffset);
        const float h = 0.5f * size;
        const uint32_t colour = drawBenchTint(store.colors[i]);
        const float s = std::sin(store.rotations[i]);
        const float co = std::cos(store.rotations[i]);
        // The four corners of a square turned by the angle need just these two sums and their
        // negatives. At rotation 0, ua is -1 and ub is 1, giving the corners (-1, 1), (1, 1), (1,
        // -1) and (-1, -1); a size of 0.8 scales them by h = 0.4.
        const float ua = s - co;
        const float ub = s + co;
        const float dx[4] = {ua, ub, -ua, -ub};
        const float dy[4] = {ub, -ua, -ub, ua};
        const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        const float vs[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        ParticleQuadVertex* q = out + 4 * i;
        for (int k = 0; k < 4; ++k) {
            q[k].position = {c.x + h * dx[k], c.y + h * dy[k], c.z};
            // The corner's offset, with a fixed depth, is weighted and turned to world space by
            // the 3 x 3 part of the inverse view, then added to the facing normal. The translation
            // is left out because this is a direction.
            const float nx = dx[k] * p.cornerWeight;
            const float ny = dy[k] * p.cornerWeight;
            const float nz = kParticleCornerDepth * p.cornerWeight;
            q[k].normal = {p.facingNormal.x + iv.m[0] * nx + iv.m[4] * ny + iv.m[8] * nz,
                           p.facingNormal.y + iv.m[1] * nx + iv.m[5] * ny + iv.m[9] * nz,
                           p.facingNormal.z + iv.m[2] * nx + iv.m[6] * ny + iv.m[10] * nz};
            q[k].color = colour;
            q[k].u = us[k];
            q[k].v = vs[k];
            q[k].nextFrame[0] = us[k];
            q[k].nextFrame[1] = vs[k];
            q[k].nextFrame[2] = 0.0f;
            q[k].nextFrame[3] = 0.0f;
        }
    }
}

// Positions and normals may differ by 1e-4 in the sum of their six components, since the two sides
// may round differently; colours and texture coordinates must match exactly. b has to be at least
// as long as a.
bool drawBenchSame(const std::vector<ParticleQuadVertex>& a, const std::vector<ParticleQuadVertex>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        const float d =
            std::fabs(a[i].position.x - b[i].position.x) + std::fabs(a[i].position.y - b[i].position.y) +
            std::fabs(a[i].position.z - b[i].position.z) + std::fabs(a[i].normal.x - b[i].normal.x) +
            std::fabs(a[i].normal.y - b[i].normal.y) + std::fabs(a[i].normal.z - b[i].normal.z);
        if (d > 1e-4f || a[i].color != b[i].color || a[i].u != b[i].u || a[i].v != b[i].v) {
            return false;
        }
    }
    return true;
}

// ---- the sort reference ----

struct DrawBenchPair {
    uint32_t index;
    int32_t key;
};

// Place k receives the old element pairs[k].index: indices 2, 0, 1 turn a, b, c into c, a, b. The
// scratch copy is needed because writing in place would overwrite elements still to be read. T
// must be trivially copyable for the memcpy.
template <typename T>
void drawBenchGather(DynamicArray<T>& array, const std::vector<DrawBenchPair>& pairs,
                     std::vector<T>& scratch) {
    scratch.resize(pairs.size());
    for (size_t k = 0; k < pairs.size(); ++k) {
        scratch[k] = array[pairs[k].index];
    }
    std::memcpy(array.data(), scratch.data(), scratch.size() * sizeof(T));
}

// The vectors are members so that their memory is kept between calls; the sort made before timing
// already brings them to full size, and the timed ones do not allocate.
struct DrawBenchSortReference {
    void sort(const Matrix4x4& view, ParticleStore& store) {
        const size_t n = store.size();
        pairs.resize(n);
        // All keys are taken before any array moves, as the first gather already reorders the
        // positions they come from. The cast cuts off the fraction, so particles at nearly the
        // same depth can share a key.
        for (size_t i = 0; i < n; ++i) {
            const float z = view.multiplyPoint3(store.positions[i]).z * kParticleSortDepthScale;
            pairs[i] = DrawBenchPair{static_cast<uint32_t>(i), static_cast<int32_t>(z)};
        }
        std::sort(pairs.begin(), pairs.end(),
                  [](const DrawBenchPair& a, const DrawBenchPair& b) { return a.key < b.key; });
        // Every array goes through the same pairs; one left out would hand its values to other
        // particles.
        drawBenchGather(store.positions, pairs, vectors);
        drawBenchGather(store.velocities, pairs, vectors);
        drawBenchGather(store.animatedVelocities, pairs, vectors);
        drawBenchGather(store.rotations, pairs, floats);
        drawBenchGather(store.sizes, pairs, floats);
        drawBenchGather(store.colors, pairs, words);
        drawBenchGather(store.randomSeeds, pairs, words);
        drawBenchGather(store.lifetimes, pairs, floats);
        drawBenchGather(store.startLifetimes, pairs, floats);
    }
    std::vector<DrawBenchPair> pairs;
    std::vector<Vector3> vectors;
    std::vector<float> floats;
    std::vector<uint32_t> words;
};

void drawBenchCopy(ParticleStore& to, const ParticleStore& from) {
    to.resize(from.size());
    to.appendRange(from, 0, false, false);
}

} // namespace

void BM_ParticleBillboardsWithColourAndSizeByAgeAgainstAHandWrittenLoop(benchmark::State& state) {
    ParticleStore store;
    drawBenchFill(store, kDrawBenchQuads);
    const ParticleDrawParameters parameters = drawBenchParameters();
    DrawBenchEngine engine;
    std::vector<ParticleQuadVertex> engineVertices(4 * kDrawBenchQuads);
    std::vector<ParticleQuadVertex> referenceVertices(4 * kDrawBenchQuads);
    // Run once on each side before timing, which proves that both do the same work and also
    // touches the output buffers for the first time outside the measurement.
    engine.write(store, parameters, engineVertices.data());
    drawBenchReference(store, parameters, referenceVertices.data());
    if (!drawBenchSame(engineVertices, referenceVertices)) {
        state.SkipWithError("the engine's vertices differ from the reference's");
        return;
    }
    double engineSeconds = 0.0;
    double referenceSeconds = 0.0;
    for (auto _ : state) {
        double start = drawBenchSeconds();
        engine.write(store, parameters, engineVertices.data());
        // Makes the written vertices count as used, so the compiler cannot drop the work being
        // timed.
        benchmark::DoNotOptimize(engineVertices.data());
        engineSeconds += drawBenchSeconds() - start;
        start = drawBenchSeconds();
        drawBenchReference(store, parameters, referenceVertices.data());
        benchmark::DoNotOptimize(referenceVertices.data());
        referenceSeconds += drawBenchSeconds() - start;
    }
    // The counters are per quad, from the sums over all iterations; a ratio below 1 means that the
    // engine is faster than the loop.
    const double quads = static_cast<double>(state.iterations()) * kDrawBenchQuads;
    state.counters["engine_ns"] = engineSeconds * 1e9 / quads;
    state.counters["reference_ns"] = referenceSeconds * 1e9 / quads;
    state.counters["ratio"] = engineSeconds / referenceSeconds;
}
BENCHMARK(BM_ParticleBillboardsWithColourAndSizeByAgeAgainstAHandWrittenLoop)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_ParticleDepthSortAgainstStdSort(benchmark::State& state) {
    ParticleStore original;
    drawBenchFill(original, kDrawBenchSorted);
    Matrix4x4 view;
    view.setIdentity();
    ParticleStore engineStore;
    ParticleStore referenceStore;
    DrawBenchSortReference reference;
    drawBenchCopy(engineStore, original);
    drawBenchCopy(referenceStore, original);
    sortParticles(view, engineStore, kSortByDepth, nullptr);
    reference.sort(view, referenceStore);
    // Equal keys may come out in either order: compare the depths.
    for (size_t i = 0; i < original.size(); ++i) {
        // Recomputes the sort key from world z, which works because the view is the identity; any
        // other view would have to be applied here first.
        if (static_cast<int32_t>(engineStore.positions[i].z * kParticleSortDepthScale) !=
            static_cast<int32_t>(referenceStore.positions[i].z * kParticleSortDepthScale)) {
            state.SkipWithError("the engine's order differs from the reference's");
            return;
        }
    }
    double engineSeconds = 0.0;
    double referenceSeconds = 0.0;
    for (auto _ : state) {
        // Without a new copy each later iteration would sort data that is already in order. Both
        // copies are made outside the clock readings.
        drawBenchCopy(engineStore, original);
        double start = drawBenchSeconds();
        sortParticles(view, engineStore, kSortByDepth, nullptr);
        engineSeconds += drawBenchSeconds() - start;
        drawBenchCopy(referenceStore, original);
        start = drawBenchSeconds();
        reference.sort(view, referenceStore);
        referenceSeconds += drawBenchSeconds() - start;
    }
    const double particles = static_cast<double>(state.iterations()) * kDrawBenchSorted;
    state.counters["engine_ns"] = engineSeconds * 1e9 / particles;
    state.counters["reference_ns"] = referenceSeconds * 1e9 / particles;
    state.counters["ratio"] = engineSeconds / referenceSeconds;
}
BENCHMARK(BM_ParticleDepthSortAgainstStdSort)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace vireo

BENCHMARK_MAIN();
