#pragma once
// Sprite: a 2D image asset, a rectangle of a texture with a pivot, a pixels-per-unit scale and nine-slice
// borders, and the geometry that draws it: a plain quad, or a tight mesh that follows the texture's opaque
// pixels. UVs come from positions when the geometry is used, so a texture that changes size only marks
// its sprites dirty.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Bounds.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

class PolygonPathList;
class Texture2D;

struct SpriteVertex {
    Vector3 position;
    Vector2 uv;
};

// The texture rectangle was placed by atlas packing (it may differ from the sprite rectangle).
inline constexpr uint32_t kSpriteFlagPacked = 0x01;
inline constexpr uint32_t kSpriteFlagTightMesh = 0x40;
inline constexpr uint32_t kSpriteFlagGeometryGenerated = 0x80;

inline constexpr int32_t kSpriteMeshQuad = 0;
inline constexpr int32_t kSpriteMeshTight = 1;

inline constexpr float kSpriteDefaultPixelsPerUnit = 100.0f;
// Tight meshes are made only for rectangles at least this many pixels on each side.
inline constexpr float kSpriteMinimumTightMeshSize = 4.0f;
// The alpha tolerance initialize hands the tight-shape generator (pixels with alpha at most a quarter are
// transparent).
inline constexpr float kSpriteAlphaTolerance = 0.75f;
// The z range of computeSpriteBounds.
inline constexpr float kSpriteBoundsMinZ = -0.1f;
inline constexpr float kSpriteBoundsMaxZ = 0.1f;

inline constexpr char kSpriteRectOutsideTextureText[] =
    "Sprite: the rectangle (%g, %g, %g, %g) does not lie inside its %d x %d texture";

struct SpriteRenderData {
    ObjectReference texture{0};
    DynamicArray<SpriteVertex> vertices;
    DynamicArray<uint16_t> indices;
    Rect textureRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2 textureRectOffset{0.0f, 0.0f};
    uint32_t flags = 0;
    // (scaleX, offsetX, scaleY, offsetY): texture pixel = offset + scale x position.
    Vector4 uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
    uint8_t uvDirty = 1;

    // The vertices' UVs from their positions, when dirty and generated.
    void updateUvs();
};

class Sprite : public NamedAsset {
public:
    static constexpr int32_t kClassId = 213;
    static constexpr char kClassName[] = "Sprite";

    Sprite(MemoryLabel label, ObjectCreationMode mode);
    // Waits for the renderer's outstanding fence and detaches every user.
    ~Sprite() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // Stored: the rectangle, pivot offset, borders, pixels per unit, extrude, then the render data (texture
    // reference, vertex positions, indices, texture rectangle and offset, flags, UV transform). Geometry that
    // does not hold together (an index past the vertices, a partial triangle) is reported and dropped.
    VIREO_DECLARE_OBJECT_TRANSFERS();

    // pivot is normalised (0..1 inside the rectangle). False, reported and with the sprite unchanged, for
    // a rectangle that is empty, not finite or not inside the texture, or a pixels-per-unit that is not
    // positive.
    bool initialize(Texture2D* texture, const Rect& rect, const Vector2& pivot, float pixelsPerUnit,
                    uint32_t extrude, int32_t meshType, const Vector4& border);

    SpriteRenderData& getRenderData() { return renderData; }
    const SpriteRenderData& getRenderData() const { return renderData; }
    // (left, bottom, right, top) margins cut away around the texture rectangle.
    Vector4 getTextureRectTrim() const;
    // The texture rectangle in UVs (x0, y0, x1, y1); (0, 0, 1, 1) without a texture.
    Vector4 getTextureRectUv() const;
    // The texture rectangle shrunk by the borders, in UVs; (0, 0, 1, 1) without a texture.
    Vector4 getInnerUv() const;
    // The outline paths of the opaque pixels, in sprite units; a negative extrude is the sprite's own.
    void generateOutline(float tolerance, float detailA, bool detailB, PolygonPathList& outlines,
                         int32_t extrude);

    // Users linked to the sprite: detached when it is destroyed.
    void attachUser(Object* user);
    void detachUser(Object* user);
    size_t getUserCount() const { return users.size(); }

    Rect rect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2 pivotOffset{0.0f, 0.0f};
    Vector4 border{0.0f, 0.0f, 0.0f, 0.0f};
    SpriteRenderData renderData;
    float pixelsPerUnit = kSpriteDefaultPixelsPerUnit;
    uint32_t extrude = 0;
    int32_t fenceId = 0;
    uint8_t fencePending = 0;

private:
    void validateAfterRead();

    DynamicArray<Object*> users;
};

// True when the rectangle is finite, not empty and lies inside a width x height texture (its right and top
// edges may reach the texture's).
bool isSpriteRectInsideTexture(const Rect& rect, int32_t width, int32_t height);
// The sprite's box: half its size in units, moved by the pivot and by (dx, dy).
CenterExtentBox computeSpriteBounds(const Sprite& sprite, float dx, float dy);
// Sets uvDirty on every live sprite (after texture quality changes and reloads).
void markAllSpritesDirty();
// The vertex channels of sprite geometry for the geometry flags.
uint32_t spriteVertexChannelMask(uint32_t geometryFlags);

void registerSpriteClass();
void registerSpriteCallbacks();
// The class callbacks of the sprite and of the flag marker component, for the program's class list.
void registerSpriteAndMarkerClasses();

} // namespace vireo
