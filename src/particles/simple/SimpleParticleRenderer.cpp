/*
 * Turns the particles held by the entity's emitter into textured quads, one per particle, and
 * draws them for the current camera. updateSceneRegistration shows the renderer only while the
 * emitter has particles and marks its bounds stale; updateWorldBounds derives them from the box in
 * the emitter's shared state. drawSubMesh then reserves vertex memory, has buildVertices fill it
 * with corners already in view space, and draws with identity matrices. The emitter is looked up
 * through the entity at each use, and the sorted mode reorders its array in place. The texture
 * tiles in uvRects are derived from the tile counts unless setUvRects replaces them.
 */
#include "particles/simple/SimpleParticleRenderer.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "math/Quaternion.h"
#include "math/VertexInputBindings.h"
#include "render/Camera.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vireo {

namespace {

constexpr MemoryLabel kSimpleRenderLabel = 12;
// Position, normal, colour and the first texture coordinate.
constexpr uint32_t kSimpleQuadChannelMask = 15;
constexpr uint32_t kSimpleQuadTopology = 2;
// The chunk size in drawSubMesh and the write offset in buildVertices both use this, so it has to
// agree with the four corners of SimpleQuad and the loop in simpleWriteQuad.
constexpr uint32_t kSimpleVerticesPerQuad = 4;

// Null when there is no registry; drawSubMesh then draws nothing.
Camera* simpleRenderCamera() {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    return registry != nullptr ? registry->getCurrentCamera() : nullptr;
}

VertexInputBindings simpleRenderBindings() {
    VertexInputBindings bindings;
    // These channels are the four bits of kSimpleQuadChannelMask (15 is binary 1111). The mask,
    // this list and the fields of SimpleParticleVertex have to change together.
    for (int32_t channel : {0, 1, 2, 3}) {
        bindings.bind(channel, vertexInputDefaultSlot(channel));
    }
    return bindings;
}

// A vector of length zero, or one whose length is NaN, gives the zero vector instead of a division
// by zero. The stretched mode relies on this when it has no side direction.
Vector3 simpleNormalized(const Vector3& v) {
    const float length = lengthVector3(v);
    return length > 0.0f ? v / length : Vector3{0.0f, 0.0f, 0.0f};
}

// The corners and texture coordinates of one quad.
struct SimpleQuad {
    // The order matters: simpleWriteQuad pairs the corners by index with (u0, v1), (u1, v1), (u1,
    // v0) and (u0, v0), so index 0 is the upper left of the tile and the rest follow clockwise.
    Vector3 corners[4];
};

// A null tile means the full texture, 0 to 1 both ways. The normal is the same constant for all
// four corners, in the view space the corners are already in.
void simpleWriteQuad(const SimpleQuad& quad, ColorRGBA32 color, const Rect* tile, SimpleParticleVertex* out) {
    const float u0 = tile != nullptr ? tile->x : 0.0f;
    const float u1 = tile != nullptr ? tile->x + tile->width : 1.0f;
    const float v0 = tile != nullptr ? tile->y : 0.0f;
    const float v1 = tile != nullptr ? tile->y + tile->height : 1.0f;
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v1, v1, v0, v0};
    for (int k = 0; k < 4; ++k) {
        out[k] = SimpleParticleVertex{quad.corners[k], {0.0f, 0.0f, 1.0f}, color, us[k], vs[k]};
    }
}

// The tile of a particle: its share of life lived, through the sheet's frames, wrapped into the tiles.
const Rect* simpleTileOf(const DynamicArray<Rect>& rects, double frameCount, const SimpleParticle& p) {
    if (rects.empty()) {
        return nullptr;
    }
    float t = p.remainingLifetime / p.startLifetime;
    // A start lifetime of 0 with nothing remaining gives 0 / 0, a NaN that clamp would pass on; it
    // counts as the end of life.
    t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
    // Taken wide: a frame count past the 32-bit range never turns into a negative tile.
    const double frame = std::floor((1.0 - t) * frameCount);
    const auto count = static_cast<int64_t>(rects.size());
    // The test for a finite frame comes before the cast, because converting an infinity or NaN to
    // an integer is undefined. At the very end of life the frame equals frameCount, so the
    // remainder brings a whole number of cycles back to tile 0.
    const int64_t k =
        std::isfinite(frame) ? static_cast<int64_t>(std::fmod(frame, static_cast<double>(count))) : 0;
    return &rects[static_cast<size_t>(std::clamp<int64_t>(k, 0, count - 1))];
}

} // namespace

// Sorts indices first and moves the records once afterwards. depths belongs to the order before
// the call and needs one entry per particle; it is not reordered, so it no longer matches the
// particles on return. Lower depths come first: for depths -2, -9, -5 the new order is old 1, 2,
// 0.
void sortSimpleParticlesByDepth(DynamicArray<SimpleParticle>& particles, const float* depths) {
    const size_t n = particles.size();
    DynamicArray<uint32_t> order(kSimpleRenderLabel);
    order.resize(n);
    std::iota(order.begin(), order.end(), 0u);
    auto key = [depths](uint32_t i) {
        // A NaN compares false with everything, which would break the strict ordering that
        // stable_sort requires. Mapping it to minus infinity puts such particles first.
        return std::isnan(depths[i]) ? -std::numeric_limits<float>::infinity() : depths[i];
    };
    // Neighbours are exchanged only when strictly out of order, so equal depths keep their order: a stable
    // sort gives the same result.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    DynamicArray<SimpleParticle> sorted(kSimpleRenderLabel);
    sorted.resize(n);
    for (size_t i = 0; i < n; ++i) {
        sorted[i] = particles[order[i]];
    }
    for (size_t i = 0; i < n; ++i) {
        particles[i] = sorted[i];
    }
}

SimpleParticleRenderer::SimpleParticleRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererKindSimpleParticles, label, mode), uvRects(kSimpleRenderLabel) {
    // Starts hidden; updateSceneRegistration turns it on once the emitter has particles.
    visible = 0;
}

Object* SimpleParticleRenderer::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SimpleParticleRenderer, label, label, mode);
}

void SimpleParticleRenderer::reset() {
    Renderer::reset();
    renderMode = kSimpleBillboard;
    stretchLengthFactor = kSimpleDefaultStretchLength;
    stretchVelocityFactor = 0.0f;
    maxScreenFraction = kSimpleDefaultMaxScreenFraction;
    xTiles = yTiles = 1;
    cycles = 1.0f;
    cameraVelocityFactor = 0.0f;
    // With both tile counts at 1 this empties uvRects, so rectangles set earlier do not survive a
    // reset.
    rebuildUvRects();
}

void SimpleParticleRenderer::validate() {
    Renderer::validate();
    // Written as a "greater than" test so that a NaN also becomes 0; cycles below is treated the
    // same way.
    maxScreenFraction = maxScreenFraction > 0.0f ? maxScreenFraction : 0.0f;
    xTiles = xTiles > 1 ? xTiles : 1;
    yTiles = yTiles > 1 ? yTiles : 1;
    cycles = cycles > 0.0f ? cycles : 0.0f;
}

void SimpleParticleRenderer::awake(int32_t mode) {
    Renderer::awake(mode);
    // Replaces the contents of uvRects, including rectangles given through setUvRects.
    rebuildUvRects();
}

// An empty uvRects is the form for "full texture": both a single tile and a count above
// kSimpleMaxUvRects end that way, and simpleTileOf then returns null. The counts are raised to at
// least 1 first, since they are divisors below.
void SimpleParticleRenderer::rebuildUvRects() {
    xTiles = xTiles > 0 ? xTiles : 1;
    yTiles = yTiles > 0 ? yTiles : 1;
    // Taken wide: the product of two large tile counts does not wrap.
    const int64_t count = static_cast<int64_t>(xTiles) * yTiles;
    uvRects.clear();
    if (count == 1) {
        return;
    }
    if (count > kSimpleMaxUvRects) {
        VIREO_REPORT("Older particle renderer: too many texture tiles; the full texture is drawn",
                     kDiagnosticWarning, getInstanceId());
        return;
    }
    uvRects.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % xTiles) / static_cast<float>(xTiles);
        // Tiles run left to right from the top row down, while v grows upwards, hence the
        // subtraction from 1. With 4 by 2 tiles, tile 0 starts at (0, 0.5) and tile 5 (column 1,
        // row 1) at (0.25, 0).
        const float y = 1.0f - static_cast<float>(1 + i / xTiles) / static_cast<float>(yTiles);
        uvRects[static_cast<size_t>(i)] =
            Rect{x, y, 1.0f / static_cast<float>(xTiles), 1.0f / static_cast<float>(yTiles)};
    }
}

void SimpleParticleRenderer::setXTiles(int32_t value) {
    value = value < 1 ? 1 : value;
    // Setting the current value again changes nothing, so rectangles from setUvRects survive it; a
    // real change replaces them with the regular grid.
    if (value != xTiles) {
        xTiles = value;
        rebuildUvRects();
    }
}

void SimpleParticleRenderer::setYTiles(int32_t value) {
    value = value < 1 ? 1 : value;
    if (value != yTiles) {
        yTiles = value;
        rebuildUvRects();
    }
}

// Copies the rectangles without touching xTiles or yTiles. A null pointer, a count of 0 or less,
// or one above kSimpleMaxUvRects leaves the list empty, so the full texture is drawn.
void SimpleParticleRenderer::setUvRects(const Rect* rects, int32_t count) {
    uvRects.clear();
    if (count <= 0 || rects == nullptr || count > kSimpleMaxUvRects) {
        return;
    }
    uvRects.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        uvRects[static_cast<size_t>(i)] = rects[i];
    }
}

// No rebuild is needed: buildVertices multiplies cycles by the number of rectangles when it draws.
void SimpleParticleRenderer::setCycles(float value) {
    value = value < 0.0f ? 0.0f : value;
    if (value != cycles) {
        cycles = value;
    }
}

SimpleParticleEmitter* SimpleParticleRenderer::getEmitter() const {
    Entity* entity = getEntity();
    // The lookup goes by the abstract base's class id, so it finds whichever concrete emitter the
    // entity has.
    return entity != nullptr ? static_cast<SimpleParticleEmitter*>(
                                   entity->findComponentDerivedFrom(SimpleParticleEmitter::kClassId))
                             : nullptr;
}

int32_t SimpleParticleRenderer::updateSceneRegistration() {
    if (SimpleParticleEmitter* emitter = getEmitter()) {
        const bool drawable = !emitter->particles.empty();
        setVisible(drawable);
        if (drawable) {
            // The particles' box can change from frame to frame without the transform moving, so
            // the bounds are marked stale here and not left to transform changes.
            markBoundsDirty();
        }
    } else {
        setInSceneList(false);
    }
    return Renderer::updateSceneRegistration();
}

void SimpleParticleRenderer::updateWorldBounds() {
    Transform* transform = getTransform();
    inverseUniformScale = 1.0f;
    if (transform != nullptr) {
        transformKind = transform->computeLocalToWorldCached(worldMatrix);
    } else {
        worldMatrix.setIdentity();
        transformKind = 0;
    }
    SimpleParticleEmitter* emitter = getEmitter();
    // Has to come before the shared box is read: an emptied box is inverted (huge minimum, hugely
    // negative maximum), and padding it would give nonsense.
    if (emitter == nullptr || emitter->particles.empty()) {
        worldBounds = localBounds = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
        return;
    }
    MinMaxBox box = emitter->state.bounds;
    if (renderMode == kSimpleStretchedBehind) {
        for (const SimpleParticle& p : emitter->particles) {
            const float speedSq = sqrLengthVector3(p.velocity);
            if (speedSq > kSimpleStretchEpsilon) {
                const float speed = std::sqrt(speedSq);
                // The emitter's box covers positions only, so the trailing ends are added here.
                // With length factor 2, size 0.5, speed 4 and velocity factor 0.1 the multiplier
                // is 2 * 0.5 / 4 + 0.1 = 0.35, a tail 1.4 units long. fmin and fmax ignore a NaN
                // coordinate, so a broken tail cannot spoil the box.
                const Vector3 tail =
                    p.position - p.velocity * (stretchLengthFactor * p.size / speed + stretchVelocityFactor);
                box.min = Vector3{std::fmin(box.min.x, tail.x), std::fmin(box.min.y, tail.y),
                                  std::fmin(box.min.z, tail.z)};
                box.max = Vector3{std::fmax(box.max.x, tail.x), std::fmax(box.max.y, tail.y),
                                  std::fmax(box.max.z, tail.z)};
            }
        }
    }
    // Makes room for the quads around the positions, in proportion to the largest size reached.
    const float pad = emitter->state.maxReachedSize * kSimpleQuadMarginFactor;
    box.min = box.min - Vector3{pad, pad, pad};
    box.max = box.max + Vector3{pad, pad, pad};
    CenterExtentBox padded;
    padded.fromMinMax(box);
    const Vector3 position = transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
    const Quaternion rotation = transform != nullptr ? transform->getWorldRotation() : kQuaternionIdentity;
    // The box is in the space the particles live in, so the other one is derived from it. Only
    // position and rotation take part, no scale, which matches the model matrix built in
    // drawSubMesh.
    if (emitter->state.worldSpace != 0) {
        worldBounds = padded;
        inverseTransformBox(worldBounds, position, rotation, localBounds);
    } else {
        localBounds = padded;
        transformBoxByPositionRotation(localBounds, position, rotation, worldBounds);
    }
}

// Writes four vertices per particle to out, which must have room for all of them. view takes the
// particles' own space to view space, and cameraVelocity has to be in that same particle space.
// limitScale and limitOffset give the size cap as a linear function of view depth.
void SimpleParticleRenderer::buildVertices(SimpleParticleEmitter& emitter, const Matrix4x4& view,
                                           const Vector3& cameraVelocity, const Quaternion& cameraRotation,
                                           float limitScale, float limitOffset, SimpleParticleVertex* out) {
    DynamicArray<SimpleParticle>& particles = emitter.particles;
    if (renderMode == kSimpleSortedBillboard) {
        DynamicArray<float> depths(kSimpleRenderLabel);
        depths.resize(particles.size());
        for (size_t i = 0; i < particles.size(); ++i) {
            const Vector3& p = particles[i].position;
            // The third row of the view matrix, without its translation: that term is the same for
            // all particles and cannot change their order. View depth is negative in front of the
            // camera, so ascending order draws the farthest first.
            depths[i] = view.m[2] * p.x + view.m[6] * p.y + view.m[10] * p.z;
        }
        sortSimpleParticlesByDepth(particles, depths.data());
    }
    Vector3 right{1.0f, 0.0f, 0.0f};
    Vector3 up{0.0f, 0.0f, 1.0f};
    if (renderMode == kSimpleVerticalQuad) {
        Matrix4x4 turn;
        turn.setTranslationRotation({0.0f, 0.0f, 0.0f}, cameraRotation);
        const Vector3 f = turn.multiplyVector3(Vector3{0.0f, 0.0f, 1.0f});
        up = Vector3{0.0f, 1.0f, 0.0f};
        // The camera's forward direction turned a quarter about the vertical axis, so the quads
        // stay upright and turn only sideways towards the camera.
        right = simpleNormalized(Vector3{f.z, 0.0f, -f.x});
    }
    // After the sort and the choice of axes, the sorted mode draws like the plain billboard and
    // the vertical one like the horizontal.
    int32_t mode = renderMode == kSimpleSortedBillboard ? kSimpleBillboard
                   : renderMode == kSimpleVerticalQuad  ? kSimpleHorizontalQuad
                                                        : renderMode;
    // Stays set from the first rotated particle onwards. An unrotated billboard after it takes the
    // longer path to the same corners, as cosine 1 and sine 0 reduce them to plus and minus h.
    bool rotated = false;
    const double frameCount = std::floor(static_cast<double>(cycles) * static_cast<double>(uvRects.size()));
    for (size_t i = 0; i < particles.size(); ++i) {
        const SimpleParticle& p = particles[i];
        const Vector3 c0 = view.multiplyPoint3(p.position);
        rotated = rotated || p.rotation != 0.0f;
        // Zeroed so that a renderMode matching no branch yields four equal corners, which cover no
        // area.
        SimpleQuad quad{};
        // Half the edge length after the cap. With limitScale -0.5 and offset 0, a particle of
        // size 8 at depth -10 is capped at 5, so this returns 2.5.
        auto limited = [&](float z) { return std::fmin(p.size, z * limitScale + limitOffset) * 0.5f; };
        if (mode == kSimpleBillboard) {
            const float h = limited(c0.z);
            if (rotated) {
                // Positive angles, in radians, turn clockwise on screen: at a quarter turn a is 0
                // and b is h, which moves the upper left corner to the upper right.
                const float a = h * std::cos(p.rotation);
                const float b = h * std::sin(p.rotation);
                quad = {{{c0.x - a + b, c0.y + a + b, c0.z},
                         {c0.x + a + b, c0.y + a - b, c0.z},
                         {c0.x + a - b, c0.y - a - b, c0.z},
                         {c0.x - a - b, c0.y - a + b, c0.z}}};
            } else {
                quad = {{{c0.x - h, c0.y + h, c0.z},
                         {c0.x + h, c0.y + h, c0.z},
                         {c0.x + h, c0.y - h, c0.z},
                         {c0.x - h, c0.y - h, c0.z}}};
            }
        } else if (mode == kSimpleHorizontalQuad) {
            const float h = limited(rotated ? c0.z : c0.z - p.size * kSimpleQuadMarginFactor);
            const Vector3 r = right * h;
            const Vector3 u = up * h;
            if (rotated) {
                const float co = std::cos(p.rotation);
                const float si = std::sin(p.rotation);
                // The same turn as the billboard's, but along right and up in the particles'
                // space; each corner is then transformed on its own, so the quad keeps its plane
                // when the camera moves.
                quad = {{view.multiplyPoint3(p.position + r * (si - co) + u * (co + si)),
                         view.multiplyPoint3(p.position + r * (co + si) + u * (co - si)),
                         view.multiplyPoint3(p.position + r * (co - si) - u * (co + si)),
                         view.multiplyPoint3(p.position - r * (co + si) + u * (si - co))}};
            } else {
                quad = {{view.multiplyPoint3(p.position - r + u), view.multiplyPoint3(p.position + r + u),
                         view.multiplyPoint3(p.position + r - u), view.multiplyPoint3(p.position - r - u)}};
            }
        } else if (mode == kSimpleStretchedAhead || mode == kSimpleStretchedBehind) {
            const Vector3 rel = p.velocity - cameraVelocity * cameraVelocityFactor;
            const float relSq = sqrLengthVector3(rel);
            // A particle slower than the threshold gets 0, which avoids dividing by a vanishing
            // speed; head and tail then coincide and the quad has no area.
            const float d = relSq > kSimpleStretchEpsilon
                                ? stretchLengthFactor * p.size / std::sqrt(relSq) + stretchVelocityFactor
                                : 0.0f;
            const Vector3 head = c0;
            if (mode == kSimpleStretchedAhead) {
                const Vector3 tail = view.multiplyPoint3(p.position + rel * d);
                float ex = tail.x - head.x;
                float ey = tail.y - head.y;
                // Motion straight along the view direction has no direction on screen, so an
                // arbitrary one is used to keep e from being 0.
                if (ex * ex + ey * ey < kSimpleStretchEpsilon) {
                    ex = 1.0f;
                    ey = 0.0f;
                }
                const float h = limited(tail.z);
                const float e = std::sqrt(ex * ex + ey * ey);
                // The on-screen direction turned a quarter and scaled to h: for (3, 4) and h = 1,
                // e is 5 and the offset is (-0.8, 0.6).
                const float wx = -ey * h / e;
                const float wy = ex * h / e;
                quad = {{{head.x + wx, head.y + wy, head.z},
                         {tail.x + wx, tail.y + wy, tail.z},
                         {tail.x - wx, tail.y - wy, tail.z},
                         {head.x - wx, head.y - wy, head.z}}};
            } else {
                const Vector3 tail = view.multiplyPoint3(p.position - rel * d);
                const float h = limited(tail.z);
                const Vector3 g = head - tail;
                // The eye is the origin of view space, so head is also the line of sight. The
                // cross product is perpendicular to both it and the streak, which turns the
                // strip's width towards the viewer. If the two are parallel, the width becomes
                // zero.
                const Vector3 c = crossVector3(head, g);
                Vector3 w = simpleNormalized(Vector3{c.x, c.y, 0.0f}) * h;
                quad = {{head + w, tail + w, tail - w, head - w}};
            }
        }
        simpleWriteQuad(quad, p.color, simpleTileOf(uvRects, frameCount, p),
                        out + i * kSimpleVerticesPerQuad);
    }
}

void SimpleParticleRenderer::drawSubMesh(int32_t subMeshIndex) {
    (void)subMeshIndex;
    SimpleParticleEmitter* emitter = getEmitter();
    Camera* camera = simpleRenderCamera();
    GraphicsDevice* device = getGraphicsDevice();
    DynamicVertexBuffer* buffer = device != nullptr ? device->getDynamicVertexBuffer() : nullptr;
    if (emitter == nullptr || emitter->particles.empty() || camera == nullptr || buffer == nullptr) {
        return;
    }
    // Copied by value because the device's view matrix is replaced below and has to be put back
    // after the draw.
    const Matrix4x4 view = *device->getViewMatrix();
    Matrix4x4 modelView = view;
    Vector3 cameraVelocity = camera->velocity;
    Transform* transform = getTransform();
    if (emitter->state.worldSpace == 0 && transform != nullptr) {
        Matrix4x4 model;
        model.setTranslationRotation(transform->getWorldPosition(), transform->getWorldRotation());
        multiplyMatrix4x4(view, model, modelView);
        Matrix4x4 inverse;
        quaternionToMatrix4x4(conjugateQuaternion(transform->getWorldRotation()), inverse);
        // Local particles have local velocities, so the camera's velocity is turned by the inverse
        // rotation before buildVertices subtracts one from the other.
        cameraVelocity = inverse.multiplyVector3(cameraVelocity);
    }
    const float width = camera->getFarPlaneWidth();
    // A perspective cap grows with distance: the visible width at a depth is width * -z / farClip,
    // of which maxScreenFraction is allowed. An orthographic view is equally wide at all depths,
    // so there the cap is the constant limitOffset.
    const float limitScale = camera->orthographic || !(camera->farClip > 0.0f)
                                 ? 0.0f
                                 : -(width * maxScreenFraction) / camera->farClip;
    const float limitOffset = camera->orthographic ? width * maxScreenFraction : 0.0f;
    Entity* cameraEntity = camera->getEntity();
    Transform* cameraTransform =
        cameraEntity != nullptr ? static_cast<Transform*>(cameraEntity->getTransform()) : nullptr;
    const Quaternion cameraRotation =
        cameraTransform != nullptr ? cameraTransform->getWorldRotation() : kQuaternionIdentity;
    // At kMaxSimpleParticles this is 65000 vertices, which 16-bit indices can still address.
    const auto vertexCount = static_cast<uint32_t>(emitter->particles.size() * kSimpleVerticesPerQuad);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // A failed request returns before any device state has changed, so there is nothing to
    // restore.
    if (!buffer->getChunk(kSimpleQuadChannelMask, vertexCount, 0, kSimpleQuadTopology, &vertices, &indices)) {
        return;
    }
    buildVertices(*emitter, modelView, cameraVelocity, cameraRotation, limitScale, limitOffset,
                  static_cast<SimpleParticleVertex*>(vertices));
    buffer->releaseChunk(vertexCount, 0);
    const Matrix4x4 world = *device->getWorldMatrix();
    Matrix4x4 identity;
    identity.setIdentity();
    // The corners already went through the model and view matrices, so both are set to identity;
    // otherwise they would be applied a second time. The saved matrices go back right after the
    // draw, for whatever is drawn next.
    device->setWorldMatrix(identity);
    device->setViewMatrix(identity);
    if (propertyBlock != nullptr) {
        device->setMaterialPropertyBlock(propertyBlock);
    }
    buffer->drawChunk(simpleRenderBindings());
    device->setViewMatrix(view);
    device->setWorldMatrix(world);
}

template <typename Kind> void SimpleParticleRenderer::transfer(Kind& kind) {
    Component::transfer(kind);
    transferRendererFields(kind);
    kind.transfer(cameraVelocityFactor, "cameraVelocityFactor", 0);
    kind.transfer(renderMode, "renderMode", 0x800);
    kind.transfer(stretchLengthFactor, "stretchLengthFactor", 0x800);
    kind.transfer(stretchVelocityFactor, "stretchVelocityFactor", 0);
    kind.transfer(maxScreenFraction, "maxScreenFraction", 0);
    kind.transfer(xTiles, "xTiles", 0x800);
    kind.transfer(yTiles, "yTiles", 0x800);
    kind.transfer(cycles, "cycles", 0x800);
    // uvRects is not stored, only the tile counts it comes from, so it is rebuilt after reading;
    // the rebuild also raises counts below 1 that were read.
    if constexpr (Kind::kIsReading) {
        rebuildUvRects();
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SimpleParticleRenderer, SimpleParticleRenderer::kClassName);

void registerSimpleParticleRendererClass() {
    // The record below names the renderer base as its parent, so that class is registered first
    // when it is missing.
    if (findClassRecord(Renderer::kClassId) == nullptr) {
        registerRendererClass();
    }
    addClassRecord(SimpleParticleRenderer::kClassId, Renderer::kClassId, SimpleParticleRenderer::kClassName,
                   static_cast<int32_t>(sizeof(SimpleParticleRenderer)), &SimpleParticleRenderer::create,
                   false);
}

} // namespace vireo
