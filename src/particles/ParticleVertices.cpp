#include "particles/ParticleVertices.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "math/VertexInputBindings.h"
#include "particles/ParticleStore.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace vireo {

ParticleRenderValues::ParticleRenderValues()
    : colors(kParticleStoreArrayLabel), sizes(kParticleStoreArrayLabel), frames(kParticleStoreArrayLabel) {}

void ParticleRenderValues::resize(size_t n, bool withFrames) {
    colors.resize(n);
    sizes.resize(n);
    if (withFrames) {
        const size_t before = frames.size();
        frames.resize(n);
        std::fill(frames.begin() + before, frames.end(), 0.0f);
    }
}

// ---- per-draw parameters ----

namespace {

Vector3 verticesNormalizedOr(const Vector3& v, const Vector3& fallback) {
    const float length = lengthVector3(v);
    return length > kParticleStretchEpsilon ? v / length : fallback;
}

} // namespace

void prepareParticleOrientation(ParticleDrawParameters& parameters, float normalDirection) {
    const Matrix4x4& view = parameters.view;
    const Vector3 up = view.multiplyVector3(Vector3{0.0f, 1.0f, 0.0f});
    if (parameters.renderMode == kRenderHorizontal) {
        parameters.firstDirection = view.multiplyVector3(Vector3{kParticleHorizontalFirstSign, 0.0f, 0.0f});
        parameters.secondDirection = view.multiplyVector3(Vector3{0.0f, 0.0f, 1.0f});
    } else if (parameters.renderMode == kRenderVertical) {
        // The viewing direction in world space, flattened: the quad turns about the vertical axis only.
        const Vector3 viewing = parameters.inverseView.multiplyVector3(kParticleVerticalViewDirection);
        const Vector3 side = crossVector3(Vector3{0.0f, 1.0f, 0.0f}, viewing);
        parameters.firstDirection =
            view.multiplyVector3(verticesNormalizedOr(side, Vector3{1.0f, 0.0f, 0.0f}));
        parameters.secondDirection = up;
    }
    const bool oriented =
        parameters.renderMode == kRenderHorizontal || parameters.renderMode == kRenderVertical;
    // The facing direction in view space: towards the eye, or the plane's normal of the oriented modes.
    Vector3 facing{0.0f, 0.0f, 1.0f};
    if (oriented) {
        facing =
            verticesNormalizedOr(crossVector3(parameters.firstDirection, parameters.secondDirection), facing);
    }
    const float bend = normalDirection * kParticleNormalBendAngle;
    parameters.facingNormal = parameters.inverseView.multiplyVector3(facing * std::sin(bend));
    const float k = parameters.renderMode == kRenderBillboard ? kParticleBillboardCornerWeight : 1.0f;
    parameters.cornerWeight = std::cos(bend) * k;
}

void particleTileCorner(const ParticleDrawParameters& parameters, int32_t f, float& u, float& v) {
    const int32_t column = f % parameters.tilesX;
    const int32_t row = f / parameters.tilesX;
    u = static_cast<float>(column) * parameters.tileWidth;
    v = 1.0f - parameters.tileHeight - static_cast<float>(row) * parameters.tileHeight;
}

// ---- the vertex writers ----

namespace {

// What every corner of one particle's quad shares.
struct ParticleCornerCommon {
    Vector3 centre;
    float half;
    uint32_t color;
    // Lower-left corners of the current and the next frame, and the blend between them.
    float uA, vA, uB, vB, blend;
};

// The column-major matrix times a point or a direction, inline in the per-particle loops.
[[gnu::always_inline]] inline Vector3 verticesPoint(const Matrix4x4& m, const Vector3& p) {
    return {m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
            m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
            m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]};
}

[[gnu::always_inline]] inline Vector3 verticesDirection(const Matrix4x4& m, const Vector3& v) {
    return {m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z, m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
            m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z};
}

// A corner's normal is the facing normal plus its view-space direction, weighted by the corner weight,
// taken to world space through the inverse view: with the weighted columns of the inverse view made once
// per draw, three multiply-adds a corner.
struct VerticesNormalBasis {
    Vector3 x, y, z, base;
};

VerticesNormalBasis verticesNormalBasis(const ParticleDrawParameters& parameters) {
    const float* m = parameters.inverseView.m;
    const float w = parameters.cornerWeight;
    return {{m[0] * w, m[1] * w, m[2] * w},
            {m[4] * w, m[5] * w, m[6] * w},
            {m[8] * w, m[9] * w, m[10] * w},
            parameters.facingNormal};
}

[[gnu::always_inline]] inline ParticleCornerCommon verticesCommon(size_t i, const ParticleStore& store,
                                                                  const ParticleRenderValues& values,
                                                                  const ParticleDrawParameters& parameters) {
    ParticleCornerCommon c{};
    c.centre = verticesPoint(parameters.view, store.positions[i]);
    const float size =
        std::fmin(values.sizes[i], c.centre.z * parameters.limitScale + parameters.limitOffset);
    c.half = 0.5f * size;
    c.color = values.colors[i];
    if (parameters.hasFrames == 0) {
        c.uA = c.uB = 0.0f;
        c.vA = c.vB = 0.0f;
        c.blend = 0.0f;
        return c;
    }
    float q = values.frames[i] * parameters.frameCount;
    // A frame position that is not a number, or a sheet of more frames than a float counts, keeps the frame
    // inside what an integer holds.
    q = q >= 0.0f ? std::fmin(q, kParticleLastAddressedFrame) : 0.0f;
    const float whole = std::trunc(q);
    c.blend = q - whole;
    const auto f = static_cast<int32_t>(whole);
    particleTileCorner(parameters, f, c.uA, c.vA);
    particleTileCorner(parameters, f + 1, c.uB, c.vB);
    return c;
}

// Corner k of the frame rectangle: top-left, top-right, bottom-right, bottom-left.
[[gnu::always_inline]] inline void verticesTexture(const ParticleCornerCommon& c,
                                                   const ParticleDrawParameters& parameters, int k,
                                                   ParticleQuadVertex& out) {
    const float width = parameters.hasFrames != 0 ? parameters.tileWidth : 1.0f;
    const float height = parameters.hasFrames != 0 ? parameters.tileHeight : 1.0f;
    const float du = (k == 1 || k == 2) ? width : 0.0f;
    const float dv = (k == 0 || k == 1) ? height : 0.0f;
    out.u = c.uA + du;
    out.v = c.vA + dv;
    out.nextFrame[0] = c.uB + du;
    out.nextFrame[1] = c.vB + dv;
    out.nextFrame[2] = c.blend;
    out.nextFrame[3] = 0.0f;
}

// One corner: its view-space position, its direction from the centre (for the normal) and its place k in
// the frame rectangle.
[[gnu::always_inline]] inline void verticesWriteCorner(const ParticleCornerCommon& c,
                                                       const ParticleDrawParameters& parameters,
                                                       const VerticesNormalBasis& basis,
                                                       const Vector3& position, const Vector3& d, int k,
                                                       ParticleQuadVertex& out) {
    out.position = position;
    out.normal = basis.base + basis.x * d.x + basis.y * d.y + basis.z * d.z;
    out.color = c.color;
    verticesTexture(c, parameters, k, out);
}

[[gnu::always_inline]] inline void verticesWriteQuad(const ParticleCornerCommon& c,
                                                     const ParticleDrawParameters& parameters,
                                                     const VerticesNormalBasis& basis,
                                                     const Vector3 corners[4], const Vector3 directions[4],
                                                     ParticleQuadVertex* out) {
    for (int k = 0; k < 4; ++k) {
        verticesWriteCorner(c, parameters, basis, corners[k], directions[k], k, out[k]);
    }
}

// One run of billboards, its rotations' sines and cosines given.
void writeBillboardRun(size_t first, size_t end, const float* sines, const float* cosines,
                       ParticleQuadVertex* destination, const ParticleStore& store,
                       const ParticleRenderValues& values, const ParticleDrawParameters& parameters,
                       const VerticesNormalBasis& basis) {
    for (size_t i = first; i < end; ++i) {
        const ParticleCornerCommon c = verticesCommon(i, store, values, parameters);
        const float s = sines[i - first];
        const float co = cosines[i - first];
        const float ua = s - co;
        const float ub = s + co;
        const float a = c.half * ua;
        const float b = c.half * ub;
        const Vector3& m = c.centre;
        // Written corner by corner, so that no corner goes through memory on the way.
        ParticleQuadVertex* out = destination + 4 * (i - first);
        verticesWriteCorner(c, parameters, basis, {m.x + a, m.y + b, m.z}, {ua, ub, kParticleCornerDepth}, 0,
                            out[0]);
        verticesWriteCorner(c, parameters, basis, {m.x + b, m.y - a, m.z}, {ub, -ua, kParticleCornerDepth}, 1,
                            out[1]);
        verticesWriteCorner(c, parameters, basis, {m.x - a, m.y - b, m.z}, {-ua, -ub, kParticleCornerDepth},
                            2, out[2]);
        verticesWriteCorner(c, parameters, basis, {m.x - b, m.y + a, m.z}, {-ub, ua, kParticleCornerDepth}, 3,
                            out[3]);
    }
}

} // namespace

void writeBillboardVertices(size_t first, size_t end, ParticleQuadVertex* destination,
                            const ParticleStore& store, const ParticleRenderValues& values,
                            const ParticleDrawParameters& parameters) {
    const VerticesNormalBasis basis = verticesNormalBasis(parameters);
    // The sines and cosines of a run of particles first: a call in the vertex loop would make it keep its
    // many values in memory across the call.
    constexpr size_t kRun = 64;
    float sines[kRun];
    float cosines[kRun];
    for (size_t runFirst = first; runFirst < end; runFirst += kRun) {
        const size_t runEnd = end - runFirst > kRun ? runFirst + kRun : end;
        for (size_t i = runFirst; i < runEnd; ++i) {
            sines[i - runFirst] = std::sin(store.rotations[i]);
            cosines[i - runFirst] = std::cos(store.rotations[i]);
        }
        writeBillboardRun(runFirst, runEnd, sines, cosines, destination + 4 * (runFirst - first), store,
                          values, parameters, basis);
    }
}

void writeStretchedVertices(size_t first, size_t end, ParticleQuadVertex* destination,
                            const ParticleStore& store, const ParticleRenderValues& values,
                            const ParticleDrawParameters& parameters) {
    const VerticesNormalBasis basis = verticesNormalBasis(parameters);
    for (size_t i = first; i < end; ++i) {
        const ParticleCornerCommon c = verticesCommon(i, store, values, parameters);
        const Vector3 v =
            verticesDirection(parameters.view, store.velocities[i] + store.animatedVelocities[i]) -
            parameters.cameraVelocity * parameters.cameraVelocityScale;
        const float speed = lengthVector3(v);
        Vector3 tail = c.centre;
        Vector3 side = kParticleStretchFallbackSide;
        if (speed > kParticleStretchEpsilon) {
            tail = c.centre - v * (2.0f * c.half * parameters.lengthScale / speed + parameters.velocityScale);
            const Vector3 across = crossVector3(tail, c.centre);
            const float flat = std::sqrt(across.x * across.x + across.y * across.y);
            if (flat > kParticleStretchEpsilon) {
                side = Vector3{across.x / flat, across.y / flat, 0.0f};
            }
        }
        const Vector3 offset = side * c.half;
        const Vector3 corners[4] = {c.centre + offset, tail + offset, tail - offset, c.centre - offset};
        const Vector3 directions[4] = {side, side, -side, -side};
        verticesWriteQuad(c, parameters, basis, corners, directions, destination + 4 * (i - first));
    }
}

void writeOrientedVertices(size_t first, size_t end, ParticleQuadVertex* destination,
                           const ParticleStore& store, const ParticleRenderValues& values,
                           const ParticleDrawParameters& parameters) {
    const Vector3& d1 = parameters.firstDirection;
    const Vector3& d2 = parameters.secondDirection;
    const VerticesNormalBasis basis = verticesNormalBasis(parameters);
    for (size_t i = first; i < end; ++i) {
        const ParticleCornerCommon c = verticesCommon(i, store, values, parameters);
        const float angle = store.rotations[i] + kParticleOrientedOffsetAngle;
        const float co = std::cos(angle);
        const float s = std::sin(angle);
        const Vector3 p = (d1 * co + d2 * s) * c.half;
        const Vector3 q = (d2 * co - d1 * s) * c.half;
        const Vector3 corners[4] = {c.centre + p, c.centre + q, c.centre - p, c.centre - q};
        const Vector3 pd = d1 * co + d2 * s;
        const Vector3 qd = d2 * co - d1 * s;
        const Vector3 directions[4] = {pd, qd, -pd, -qd};
        verticesWriteQuad(c, parameters, basis, corners, directions, destination + 4 * (i - first));
    }
}

void writeQuadVertices(size_t first, size_t end, ParticleQuadVertex* destination, const ParticleStore& store,
                       const ParticleRenderValues& values, const ParticleDrawParameters& parameters) {
    switch (parameters.renderMode) {
    case kRenderBillboard:
        writeBillboardVertices(first, end, destination, store, values, parameters);
        break;
    case kRenderStretched:
        writeStretchedVertices(first, end, destination, store, values, parameters);
        break;
    case kRenderHorizontal:
    case kRenderVertical:
        writeOrientedVertices(first, end, destination, store, values, parameters);
        break;
    default:
        break;
    }
}

void drawParticleQuads(const ParticleStore& store, const ParticleRenderValues& values,
                       const ParticleDrawParameters& parameters, void* vertexMemory,
                       const VertexInputBindings& channels) {
    const size_t n = store.size();
    if (vertexMemory != nullptr) {
        writeQuadVertices(0, n, static_cast<ParticleQuadVertex*>(vertexMemory), store, values, parameters);
        return;
    }
    GraphicsDevice* device = getGraphicsDevice();
    DynamicVertexBuffer* buffer = device != nullptr ? device->getDynamicVertexBuffer() : nullptr;
    if (buffer == nullptr) {
        return;
    }
    Matrix4x4 identity;
    identity.setIdentity();
    for (size_t first = 0; first < n; first += kParticleQuadChunk) {
        const size_t end = std::min(n, first + kParticleQuadChunk);
        const auto vertexCount = static_cast<uint32_t>((end - first) * kParticleVerticesPerQuad);
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        if (!buffer->getChunk(kParticleQuadChannelMask, vertexCount, 0, kParticleQuadTopology, &vertices,
                              &indices)) {
            continue;
        }
        writeQuadVertices(first, end, static_cast<ParticleQuadVertex*>(vertices), store, values, parameters);
        buffer->releaseChunk(vertexCount, 0);
        const Matrix4x4 view = *device->getViewMatrix();
        const Matrix4x4 world = *device->getWorldMatrix();
        // The vertices are in view space already.
        device->setWorldMatrix(identity);
        device->setViewMatrix(identity);
        buffer->drawChunk(channels);
        device->setViewMatrix(view);
        device->setWorldMatrix(world);
    }
}

// ---- sorting ----

namespace {

struct ParticleSortPair {
    uint32_t index;
    int32_t key;
};
static_assert(sizeof(ParticleSortPair) == 8, "a sort pair is 8 bytes");

// The largest pair buffer kept on the stack.
constexpr size_t kParticleSortStackPairs = 2000 / sizeof(ParticleSortPair) - 1;

int32_t verticesSortKey(float value) {
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483520.0f) {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// Runs shorter than this are sorted by comparison; longer ones by their integer keys, a byte at a time.
constexpr size_t kParticleRadixSortMinimum = 256;
constexpr int kParticleRadixDigits = 256;

// One stable pass of the radix sort: the pairs of from, ordered by the key's byte at shift, into to. The
// key's sign bit is flipped first, so that the unsigned order of the bytes is the signed order of the keys.
// False (nothing written) when every pair has the same byte there, so the pass would change nothing.
bool verticesRadixPass(const ParticleSortPair* from, ParticleSortPair* to, size_t n, int shift) {
    uint32_t counts[kParticleRadixDigits] = {};
    auto digit = [shift](const ParticleSortPair& pair) {
        return ((static_cast<uint32_t>(pair.key) ^ 0x80000000u) >> shift) & 0xFFu;
    };
    for (size_t i = 0; i < n; ++i) {
        ++counts[digit(from[i])];
    }
    if (counts[digit(from[0])] == n) {
        return false;
    }
    uint32_t start = 0;
    for (uint32_t& count : counts) {
        const uint32_t c = count;
        count = start;
        start += c;
    }
    for (size_t i = 0; i < n; ++i) {
        to[counts[digit(from[i])]++] = from[i];
    }
    return true;
}

// The pairs by ascending key. scratch holds at least n pairs.
void verticesSortPairs(ParticleSortPair* pairs, size_t n, DynamicArray<uint8_t>& scratch) {
    if (n < kParticleRadixSortMinimum) {
        std::sort(pairs, pairs + n,
                  [](const ParticleSortPair& a, const ParticleSortPair& b) { return a.key < b.key; });
        return;
    }
    ParticleSortPair* from = pairs;
    auto* to = reinterpret_cast<ParticleSortPair*>(scratch.data());
    for (int shift = 0; shift < 32; shift += 8) {
        if (verticesRadixPass(from, to, n, shift)) {
            std::swap(from, to);
        }
    }
    if (from != pairs) {
        std::memcpy(pairs, from, n * sizeof(ParticleSortPair));
    }
}

// Puts the array into the sorted order: slot k takes the element of particle pairs[k].index, gathered into
// scratch and copied back, so every array is read once in the order and written once in sequence.
template <typename T>
void verticesGatherArray(T* data, const ParticleSortPair* pairs, size_t n, DynamicArray<uint8_t>& scratch) {
    uint8_t* sorted = scratch.data();
    for (size_t k = 0; k < n; ++k) {
        std::memcpy(sorted + k * sizeof(T), &data[pairs[k].index], sizeof(T));
    }
    std::memcpy(data, sorted, n * sizeof(T));
}

} // namespace

void sortParticles(const Matrix4x4& view, ParticleStore& store, int32_t sortMode,
                   ParticleRenderValues* values) {
    if (sortMode != kSortByDepth && sortMode != kSortByAge && sortMode != kSortByAgeReverse) {
        return;
    }
    const size_t n = store.size();
    if (n < 2) {
        return;
    }
    ParticleSortPair onStack[kParticleSortStackPairs];
    DynamicArray<ParticleSortPair> onHeap(kParticleStoreArrayLabel);
    ParticleSortPair* pairs = onStack;
    if (n > kParticleSortStackPairs) {
        onHeap.resize(n);
        pairs = onHeap.data();
    }
    const float* m = view.m;
    for (size_t i = 0; i < n; ++i) {
        float value = 0.0f;
        if (sortMode == kSortByDepth) {
            // The view-space depth: the third row of the view matrix applied to the position.
            const Vector3& p = store.positions[i];
            value = (m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]) * kParticleSortDepthScale;
        } else {
            const float age = store.startLifetimes[i] - store.lifetimes[i];
            value = age * (sortMode == kSortByAge ? kParticleSortDepthScale : kParticleSortAgeScale);
        }
        pairs[i] = ParticleSortPair{static_cast<uint32_t>(i), verticesSortKey(value)};
    }
    // One scratch block serves the sort (a second set of pairs) and the gathers (the widest array).
    DynamicArray<uint8_t> scratch(kMemLabelTemp);
    scratch.resizeUninitialized(n * sizeof(Vector3), false);
    verticesSortPairs(pairs, n, scratch);
    // pairs[k].index is the particle that goes to slot k: every array gathers its elements in that order.
    forEachParticleArray(store, [&](auto& array) { verticesGatherArray(array.data(), pairs, n, scratch); });
    if (values != nullptr) {
        verticesGatherArray(values->colors.data(), pairs, n, scratch);
        verticesGatherArray(values->sizes.data(), pairs, n, scratch);
        if (!values->frames.empty()) {
            verticesGatherArray(values->frames.data(), pairs, n, scratch);
        }
    }
}

} // namespace vireo
