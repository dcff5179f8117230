#pragma once
// SimpleParticleRenderer (class 26): draws the particles of the older emitter on its entity as camera-facing
// or axis-aligned quads, or stretched along their velocity, with an optional tile animation over each
// particle's life. All quads of one draw are built on the CPU, in view space, into one chunk of the
// device's streaming vertex buffer. It is drawable only while its emitter has particles.
//
// Stored layout (after the renderer base): cameraVelocityFactor, renderMode (i32), stretchLengthFactor,
// stretchVelocityFactor, maxScreenFraction (f32), the tile record: xTiles, yTiles (i32), cycles (f32).

#include "core/containers/DynamicArray.h"
#include "math/Rect.h"
#include "particles/simple/SimpleParticleEmitter.h"
#include "render/Renderer.h"

#include <cstdint>

namespace vireo {

enum SimpleParticleRenderMode : int32_t {
    kSimpleBillboard = 0,
    kSimpleStretchedAhead = 1,
    kSimpleSortedBillboard = 2,
    kSimpleStretchedBehind = 3,
    kSimpleHorizontalQuad = 4,
    kSimpleVerticalQuad = 5,
};

inline constexpr float kSimpleDefaultStretchLength = 2.0f;
inline constexpr float kSimpleDefaultMaxScreenFraction = 0.25f;
// The bounds are padded by the largest size times this (a quad turned by 45 degrees reaches that far), and
// unrotated flat quads take their size limit at their depth less their size times it.
inline constexpr float kSimpleQuadMarginFactor = 0.70710678f;
inline constexpr float kSimpleStretchEpsilon = 1.0e-8f;
// The most tile rectangles a texture sheet is cut into; more tiles draw the full texture.
inline constexpr int64_t kSimpleMaxUvRects = 1 << 16;

// 36 bytes: view-space position, normal, colour bytes, texture coordinate.
struct SimpleParticleVertex {
    Vector3 position;
    Vector3 normal;
    ColorRGBA32 color;
    float u;
    float v;
};
static_assert(sizeof(SimpleParticleVertex) == 36, "an older particle vertex is 36 bytes");

class SimpleParticleRenderer : public Renderer {
public:
    static constexpr int32_t kClassId = 26;
    static constexpr char kClassName[] = "SimpleParticleRenderer";

    SimpleParticleRenderer(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void reset() override;
    void validate() override;
    void awake(int32_t mode) override;
    // Drawable while the emitter has particles; without an emitter the renderer leaves the list.
    int32_t updateSceneRegistration() override;
    void updateWorldBounds() override;
    void drawSubMesh(int32_t subMeshIndex) override;

    void rebuildUvRects();
    void setXTiles(int32_t value);
    void setYTiles(int32_t value);
    void setUvRects(const Rect* rects, int32_t count);
    void setCycles(float value);
    SimpleParticleEmitter* getEmitter() const;
    // Fills four vertices per particle (the emitter's particles, sorted first in sorted mode).
    void buildVertices(SimpleParticleEmitter& emitter, const Matrix4x4& view, const Vector3& cameraVelocity,
                       const Quaternion& cameraRotation, float limitScale, float limitOffset,
                       SimpleParticleVertex* out);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    int32_t renderMode = kSimpleBillboard;
    float stretchLengthFactor = kSimpleDefaultStretchLength;
    float stretchVelocityFactor = 0.0f;
    float maxScreenFraction = kSimpleDefaultMaxScreenFraction;
    int32_t xTiles = 1;
    int32_t yTiles = 1;
    float cycles = 1.0f;
    float cameraVelocityFactor = 0.0f;
    DynamicArray<Rect> uvRects;
};

// Orders the particles by ascending depth (farthest first for a camera looking down -z), keeping the
// order of equal depths as they were: the order of exchanging neighbours until none is out of order, in
// n log n. Depths that are not numbers go first.
void sortSimpleParticlesByDepth(DynamicArray<SimpleParticle>& particles, const float* depths);

void registerSimpleParticleRendererClass();

} // namespace vireo
