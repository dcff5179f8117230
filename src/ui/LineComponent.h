#pragma once
// The camera-facing strip builder, which turns a polyline into a ribbon of two vertices per point facing the
// camera, and LineComponent (class 120), the renderer of a user-given polyline drawn with it from a width
// and a colour at each end. The ribbon is built in camera space at every draw, straight into the device's
// streaming buffer, and drawn as one triangle strip; the trail renderer uses the same builder with a
// five-colour table.

#include "core/containers/DynamicArray.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "render/Renderer.h"

#include <cstdint>

namespace vireo {

struct MinMaxBox;
class MaterialPropertyBlock;

// The input of the strip builder; each strip renderer keeps one.
struct StripParameters {
    // Where the builder writes its vertices and which box it grows (set per draw).
    void* vertexOutput = nullptr;
    MinMaxBox* boundsOutput = nullptr;
    // Packed colours that give the strip's colours when set (the trail's); else the two colours below.
    const uint32_t* colorTable = nullptr;
    // Packed colours (bytes R, G, B, A) at the first and the last point.
    uint32_t startColor = 0;
    uint32_t endColor = 0;
    // The drawing camera's world-to-camera matrix (set per draw).
    Matrix4x4 worldToCamera{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // Full widths at the first and the last point.
    float startWidth = 1.0f;
    float endWidth = 1.0f;
};

// Both end colours after reset: opaque white.
inline constexpr uint32_t kLineDefaultColor = 0xFFFFFFFFu;

// One vertex of a strip: camera-space position, packed colour in the device's byte order, (u, v).
struct StripVertex {
    Vector3 position;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(StripVertex) == 24, "a strip vertex is 24 bytes");
// Position, colour and first texture coordinate; drawn as a triangle strip.
inline constexpr uint32_t kStripChannelMask = 13;
inline constexpr uint32_t kStripTopology = 1;
// Spreads t over the four intervals of a five-entry colour table in 16.16 fixed point.
inline constexpr float kStripColorTableScale = 4.0f * 65536.0f;
inline constexpr int32_t kStripColorTableLast = 4;
// Point sets below this many bytes are copied on the stack.
inline constexpr size_t kStripStackBytes = 2000;

// The unit vector, or (0, 0) for a zero vector.
Vector2 normalizeVector2OrZero(const Vector2& v);
// The x and y of p x d, normalised in 2D and scaled to h; (0, 0) when that has no length.
Vector2 computeStripSideOffset(const Vector3& p, const Vector3& d, float h);
// Writes 2 x count vertices to parameters.vertexOutput (count >= 2), growing parameters.boundsOutput by the
// points before they are carried into camera space.
void buildCameraFacingStrip(const StripParameters& parameters, const Vector3* points, int32_t count);
// Builds the strip for the render loop's current camera into a chunk of the device's streaming buffer and
// draws it in camera space; false (nothing drawn) with fewer than two points, without a camera or when the
// buffer refuses the chunk.
bool drawCameraFacingStrip(StripParameters& parameters, const Vector3* points, int32_t count,
                           MinMaxBox& bounds, const MaterialPropertyBlock* propertyBlock);
// The colour at t of the five-entry table: a two-lane byte blend, the last entry at t = 1.
uint32_t blendStripColorTable(const uint32_t* table, float t);

class LineComponent : public Renderer {
public:
    static constexpr int32_t kClassId = 120;
    static constexpr char kClassName[] = "LineComponent";

    LineComponent(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // World-space points (0, 0, 0) and (0, 0, 1), white at both ends, drawable.
    void reset() override;
    // The renderer's awake; drawable with more than one point; bounds dirty unless bit 0 of the mode is set.
    void awake(int32_t mode) override;
    // Builds the ribbon for the current camera and draws it as one strip.
    void drawSubMesh(int32_t subMeshIndex) override;
    // The box of the points: the world bounds with world-space points (the local ones taken back into the
    // transform), else the local bounds carried out by the world matrix. The width is not added.
    void updateWorldBounds() override;

    // A negative count is reported and taken as 0; new points are (0, 0, 0). Drawable with more than one
    // point; the bounds become dirty.
    void setVertexCount(int32_t count);
    // An index outside the points is reported and changes nothing; else stores the point; bounds dirty.
    void setPosition(int32_t index, const Vector3& position);
    void setUseWorldSpace(bool value);
    // Stores both widths; bounds dirty.
    void setWidths(float start, float end);
    // Stores both colours as bytes, each channel clamped to [0, 1] and rounded to 0..255.
    void setColors(const ColorRGBA& start, const ColorRGBA& end);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // 1: the points are in world space; 0: local to the entity's transform.
    uint8_t useWorldSpace = 0;
    StripParameters parameters;
    DynamicArray<Vector3> positions;

private:
    void updateDrawable() { setVisible(positions.size() > 1); }
};

// Registers class 120 (the renderer base first when it is missing).
void registerLineComponentClass();
// The stored name the world-space flag had before, read as the current one by the converting read.
inline constexpr char kLineWorldSpaceOldFieldName[] = "worldSpace";
inline constexpr char kLineWorldSpaceFieldName[] = "useWorldSpace";
// The class callbacks of class 120: the registration above; the init step registers the older name.
void registerLineComponentCallbacks();

} // namespace vireo
