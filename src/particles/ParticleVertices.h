#pragma once
// Particle vertex generation: the particles of one draw turned into camera-facing, stretched, flat or
// upright quads of four vertices each, written in view space (the device draws them with an identity view
// matrix, so no per-particle matrix reaches the device). The per-draw parameters are prepared once by the
// renderer; the per-particle values that modules change at draw time (colour, size, tile frame) come in
// ParticleRenderValues beside the store.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class ParticleStore;
struct VertexInputBindings;

enum ParticleRenderMode : int32_t {
    kRenderBillboard = 0,
    kRenderStretched = 1,
    kRenderHorizontal = 2,
    kRenderVertical = 3,
    kRenderMesh = 4,
};

// One quad vertex: view-space position, normal, colour, the current frame's texture coordinate, and the
// next frame's texture coordinate with the blend between the two frames (the last float is 0).
struct ParticleQuadVertex {
    Vector3 position;
    Vector3 normal;
    uint32_t color;
    float u;
    float v;
    float nextFrame[4];
};
static_assert(sizeof(ParticleQuadVertex) == 52, "a particle quad vertex is 52 bytes");

// Position, normal, colour, first texture coordinate and the four-float tangent channel.
inline constexpr uint32_t kParticleQuadChannelMask = 47;
// The dynamic vertex buffer's quad topology.
inline constexpr uint32_t kParticleQuadTopology = 2;
inline constexpr uint32_t kParticleVerticesPerQuad = 4;
inline constexpr size_t kParticleQuadBytes = kParticleVerticesPerQuad * sizeof(ParticleQuadVertex);
// The most particles one lock of the dynamic vertex buffer takes (21332 vertices).
inline constexpr uint32_t kParticleQuadChunk = 5333;

// The fixed values of the vertex writers. The normal of a corner bends from the facing direction towards
// the corner's own direction by normalDirection times kParticleNormalBendAngle; plain billboards weight the
// corner direction by kParticleBillboardCornerWeight and give it kParticleCornerDepth as its depth.
inline constexpr float kParticleNormalBendAngle = 1.5707964f;
inline constexpr float kParticleBillboardCornerWeight = 0.70710678f;
inline constexpr float kParticleCornerDepth = 0.0f;
// Below this view-space speed a stretched particle has no tail; its side is then the view's x axis.
inline constexpr float kParticleStretchEpsilon = 1.0e-4f;
inline constexpr Vector3 kParticleStretchFallbackSide = {1.0f, 0.0f, 0.0f};
// The oriented modes turn the quad by this angle beyond the particle's rotation (so that rotation 0 gives
// an axis-aligned square), and the horizontal mode's first direction is the world x axis times this sign.
inline constexpr float kParticleOrientedOffsetAngle = 0.78539816f;
inline constexpr float kParticleHorizontalFirstSign = 1.0f;
// The world direction that the vertical mode takes as the viewing direction through the view matrix.
inline constexpr Vector3 kParticleVerticalViewDirection = {0.0f, 0.0f, 1.0f};

// The values of the particles being drawn that draw-time modules change: colours and sizes always, frame
// positions in [0, 1) while the tile animation is on (empty otherwise).
struct ParticleRenderValues {
    ParticleRenderValues();
    void resize(size_t n, bool withFrames);
    DynamicArray<uint32_t> colors;
    DynamicArray<float> sizes;
    DynamicArray<float> frames;
};

// What every vertex of one draw shares.
struct ParticleDrawParameters {
    Matrix4x4 view;
    Matrix4x4 inverseView;
    int32_t renderMode = kRenderBillboard;
    // size <= depth x limitScale + limitOffset (depth negative in front of the camera).
    float limitScale = 0.0f;
    float limitOffset = 1.0e30f;
    uint8_t hasFrames = 0;
    int32_t tilesX = 1;
    float frameCount = 1.0f;
    float tileWidth = 1.0f;
    float tileHeight = 1.0f;
    // The oriented modes' spanning directions and the stretched mode's camera velocity, in view space.
    Vector3 firstDirection{1.0f, 0.0f, 0.0f};
    Vector3 secondDirection{0.0f, 1.0f, 0.0f};
    Vector3 cameraVelocity{0.0f, 0.0f, 0.0f};
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    // The bent facing normal (world space) and the weight of the corner directions.
    Vector3 facingNormal{0.0f, 0.0f, 0.0f};
    float cornerWeight = 0.0f;
};

// The spanning directions and normal parameters of a render mode under the view, from normalDirection.
void prepareParticleOrientation(ParticleDrawParameters& parameters, float normalDirection);

// The last frame of a texture sheet the vertex writers address (the last integer a float holds exactly).
inline constexpr float kParticleLastAddressedFrame = 16777216.0f;

// The frame rectangle's lower-left corner (u, v) of frame f on a sheet of tilesX columns.
void particleTileCorner(const ParticleDrawParameters& parameters, int32_t f, float& u, float& v);

// The quads of particles [first, end) into destination (4 vertices each), by the parameters' render mode;
// the mesh mode and unknown modes write nothing.
void writeQuadVertices(size_t first, size_t end, ParticleQuadVertex* destination, const ParticleStore& store,
                       const ParticleRenderValues& values, const ParticleDrawParameters& parameters);
void writeBillboardVertices(size_t first, size_t end, ParticleQuadVertex* destination,
                            const ParticleStore& store, const ParticleRenderValues& values,
                            const ParticleDrawParameters& parameters);
void writeStretchedVertices(size_t first, size_t end, ParticleQuadVertex* destination,
                            const ParticleStore& store, const ParticleRenderValues& values,
                            const ParticleDrawParameters& parameters);
void writeOrientedVertices(size_t first, size_t end, ParticleQuadVertex* destination,
                           const ParticleStore& store, const ParticleRenderValues& values,
                           const ParticleDrawParameters& parameters);

// Into vertexMemory when given (a batch that locked the buffer already); otherwise through the device's
// dynamic vertex buffer in chunks of kParticleQuadChunk particles, each drawn with an identity view (a
// chunk whose lock fails is skipped).
void drawParticleQuads(const ParticleStore& store, const ParticleRenderValues& values,
                       const ParticleDrawParameters& parameters, void* vertexMemory,
                       const VertexInputBindings& channels);

// The sort orders of the renderer.
enum ParticleSortMode : int32_t {
    kSortNone = 0,
    kSortByDepth = 1,
    kSortByAge = 2,
    kSortByAgeReverse = 3,
};
// The integer key scales: depth and age for modes 1 and 2, age for mode 3 (opposite signs, so modes 2
// and 3 order by age in opposite directions). Depth along the view's third row is negative in front of the
// camera, so ascending keys draw the farthest particle first; mode 2 draws the youngest first and mode 3
// the oldest first. A product beyond the 32-bit range takes the range's end (not a number takes 0).
inline constexpr float kParticleSortDepthScale = 10000.0f;
inline constexpr float kParticleSortAgeScale = -10000.0f;

// Reorders the store's particles (and, with values, the same entries of the render values) by sortMode's
// key under view; mode 0 or an unknown mode changes nothing.
void sortParticles(const Matrix4x4& view, ParticleStore& store, int32_t sortMode,
                   ParticleRenderValues* values);

} // namespace vireo
