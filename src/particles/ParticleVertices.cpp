#include "particles/ParticleVertices.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "math/VertexInputBindings.h"
#include "particles/ParticleStore.h"

#include <algorithm>
#include <climits>
#include <cmath>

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

ParticleCornerCommon verticesCommon(size_t i, const ParticleStore& store, const ParticleRenderValues& values,
                                    const ParticleDrawParameters& parameters) {
    ParticleCornerCommon c{};
    c.centre = parameters.view.multiplyPoint3(store.positions[i]);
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
    const float q = values.frames[i] * parameters.frameCount;
    const float whole = std::trunc(q);
    c.blend = q - whole;
    const auto f = static_cast<int32_t>(whole);
    particleTileCorner(parameters, f, c.uA, c.vA);
    particleTileCorner(parameters, f + 1, c.uB, c.vB);
    return c;
}

// Corner k of the frame rectangle: top-left, top-right, bottom-right, bottom-left.
void verticesTexture(const ParticleCornerCommon& c, const ParticleDrawParameters& parameters, int k,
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

// The facing normal plus the weighted corner direction (view space), taken to world space.
Vector3 verticesNormal(const ParticleDrawParameters& parameters, const Vector3& cornerDirection) {
    return parameters.facingNormal +
           parameters.inverseView.multiplyVector3(cornerDirection * parameters.cornerWeight);
}

void verticesWriteQuad(const ParticleCornerCommon& c, const ParticleDrawParameters& parameters,
                       const Vector3 corners[4], const Vector3 directions[4], ParticleQuadVertex* out) {
    for (int k = 0; k < 4; ++k) {
        out[k].position = corners[k];
        out[k].normal = verticesNormal(parameters, directions[k]);
        out[k].color = c.color;
        verticesTexture(c, parameters, k, out[k]);
    }
}

} // namespace

void writeBillboardVertices(size_t first, size_t end, ParticleQuadVertex* destination,
                            const ParticleStore& store, const ParticleRenderValues& values,
                            const ParticleDrawParameters& parameters) {
    for (size_t i = first; i < end; ++i) {
        const ParticleCornerCommon c = verticesCommon(i, store, values, parameters);
        const float s = std::sin(store.rotations[i]);
        const float co = std::cos(store.rotations[i]);
        const float a = c.half * (s - co);
        const float b = c.half * (s + co);
        const Vector3 corners[4] = {c.centre + Vector3{a, b, 0.0f}, c.centre + Vector3{b, -a, 0.0f},
                                    c.centre - Vector3{a, b, 0.0f}, c.centre - Vector3{b, -a, 0.0f}};
        const float ua = s - co;
        const float ub = s + co;
        const Vector3 directions[4] = {{ua, ub, kParticleCornerDepth},
                                       {ub, -ua, kParticleCornerDepth},
                                       {-ua, -ub, kParticleCornerDepth},
                                       {-ub, ua, kParticleCornerDepth}};
        verticesWriteQuad(c, parameters, corners, directions, destination + 4 * (i - first));
    }
}

void writeStretchedVertices(size_t first, size_t end, ParticleQuadVertex* destination,
                            const ParticleStore& store, const ParticleRenderValues& values,
                            const ParticleDrawParameters& parameters) {
    for (size_t i = first; i < end; ++i) {
        const ParticleCornerCommon c = verticesCommon(i, store, values, parameters);
        const Vector3 v = parameters.view.multiplyVector3(store.velocities[i] + store.animatedVelocities[i]) -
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
        verticesWriteQuad(c, parameters, corners, directions, destination + 4 * (i - first));
    }
}

void writeOrientedVertices(size_t first, size_t end, ParticleQuadVertex* destination,
                           const ParticleStore& store, const ParticleRenderValues& values,
                           const ParticleDrawParameters& parameters) {
    const Vector3& d1 = parameters.firstDirection;
    const Vector3& d2 = parameters.secondDirection;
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
        verticesWriteQuad(c, parameters, corners, directions, destination + 4 * (i - first));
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

void verticesSwapValues(ParticleRenderValues& values, size_t i, size_t j) {
    std::swap(values.colors[i], values.colors[j]);
    std::swap(values.sizes[i], values.sizes[j]);
    if (!values.frames.empty()) {
        std::swap(values.frames[i], values.frames[j]);
    }
}

} // namespace

void sortParticles(const Matrix4x4& view, ParticleStore& store, int32_t sortMode,
                   ParticleRenderValues* values) {
    if (sortMode != kSortByDepth && sortMode != kSortByAge && sortMode != kSortByAgeReverse) {
        return;
    }
    const size_t n = store.size();
    ParticleSortPair onStack[kParticleSortStackPairs];
    DynamicArray<ParticleSortPair> onHeap(kParticleStoreArrayLabel);
    ParticleSortPair* pairs = onStack;
    if (n > kParticleSortStackPairs) {
        onHeap.resize(n);
        pairs = onHeap.data();
    }
    for (size_t i = 0; i < n; ++i) {
        float value = 0.0f;
        if (sortMode == kSortByDepth) {
            value = view.multiplyPoint3(store.positions[i]).z * kParticleSortDepthScale;
        } else {
            const float age = store.startLifetimes[i] - store.lifetimes[i];
            value = age * (sortMode == kSortByAge ? kParticleSortDepthScale : kParticleSortAgeScale);
        }
        pairs[i] = ParticleSortPair{static_cast<uint32_t>(i), verticesSortKey(value)};
    }
    std::sort(pairs, pairs + n,
              [](const ParticleSortPair& a, const ParticleSortPair& b) { return a.key < b.key; });
    // pairs[k].index is the particle that goes to slot k; the inverse says where particle i goes. Applying
    // it by cycles moves each particle once into its place.
    for (size_t k = 0; k < n; ++k) {
        pairs[pairs[k].index].key = static_cast<int32_t>(k);
    }
    for (size_t i = 0; i < n; ++i) {
        while (static_cast<size_t>(pairs[i].key) != i) {
            const auto j = static_cast<size_t>(pairs[i].key);
            store.swapParticles(i, j);
            if (values != nullptr) {
                verticesSwapValues(*values, i, j);
            }
            std::swap(pairs[i].key, pairs[j].key);
        }
    }
}

} // namespace vireo
