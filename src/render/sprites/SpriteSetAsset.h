#pragma once
// SpriteSetAsset (class 121): the named asset behind a projected sprite set: one texture cut into image
// cells, and the sprites (SpriteSetElement) that a camera draws along the line from a source's projected
// position through the view axis, each at its own place on that line, with its own size, colour and cell.
//
// Stored form, after the named asset's: "texture" (reference), "layout" (int32), "elements" (a vector of
// SpriteSetElement records, 32 bytes each: "imageIndex", "position", "size", "color" then the four flag
// bytes "useSourceColor", "rotate", "zoom", "fade"), "useFog" (one byte, then alignment). The first three
// fields and the element's four numbers carry node flags 0x800. A reader in resident mode finds the
// elements' count and offset instead of the elements: the range is checked, the elements stay as they are.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Color.h"
#include "math/Vector.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

class Texture;
struct VertexInputBindings;

struct SpriteSetElement {
    // The image cell of the texture, as the asset's layout cuts it.
    int32_t imageIndex = 0;
    // The place on the source-to-axis line: 0 at the source, 1 on the view axis, 2 mirrored through it.
    float position = 0.0f;
    float size = 0.5f;
    ColorRGBA color{1.0f, 1.0f, 1.0f, 0.0f};
    // Multiply the colour by the source's colour.
    uint8_t useSourceColor = 1;
    // Turn the sprite so that its diagonal points along the line.
    uint8_t rotate = 0;
    // Scale the size with the brightness.
    uint8_t zoom = 1;
    // With useSourceColor: scale the colour by the brightness.
    uint8_t fade = 1;
};
inline constexpr uint32_t kStoredSpriteSetElementBytes = 32;

// How a layout cuts the texture into cells.
inline constexpr int32_t kSpriteLayoutLargeAndFourSmall = 0;
inline constexpr int32_t kSpriteLayoutLargeTwoMediumEightSmall = 1;
// Layouts from this value on are square grids of (layout - 1) cells per side.
inline constexpr int32_t kSpriteLayoutFirstGrid = 2;

// A cell's texture rectangle, v running down the image.
struct SpriteCellRect {
    float uMin, vMin, uMax, vMax;
};
// The rectangle of cell index under layout, each edge moved inwards by inset (half a texel). Indices past
// the cells of a layout give rectangles outside 0..1.
SpriteCellRect computeSpriteCellRect(int32_t layout, int32_t index, const Vector2& inset);

// Size scale of zoom elements per unit of brightness, and size scale of every other element.
inline constexpr float kSpriteZoomScale = 0.5f;
// A rotated sprite's corner lies on the line at its half diagonal: this keeps its size that of an unturned
// one.
inline constexpr float kSpriteRotatedCornerScale = 1.41421356f;
// The least squared distance from the view axis that still gives the line a direction.
inline constexpr float kSpriteDirectionEpsilon = 1e-6f;
// The cell inset that says "compute at the next draw".
inline constexpr float kSpriteCellInsetUnset = -1.0f;

class SpriteSetAsset : public NamedAsset {
public:
    static constexpr int32_t kClassId = 121;
    static constexpr char kClassName[] = "SpriteSetAsset";

    SpriteSetAsset(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // One element of the defaults, layout 0, fog on.
    void reset() override;
    // The cell inset is computed again at the next draw.
    void awake(int32_t mode) override;

    Texture* getTexture() const;
    void setTexture(Texture* value);

    // Draws every element for one source at camera-space position viewPosition (the caller set an
    // identity view matrix and prepared the pass): one chunk of the device's streaming buffer, four
    // vertices per element. Nothing without a device or when the chunk is refused.
    void draw(const Vector3& viewPosition, float brightness, const ColorRGBA& sourceColor,
              const VertexInputBindings* passBinding);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    DynamicArray<SpriteSetElement> elements;
    ObjectReference texture;
    int32_t layout = kSpriteLayoutLargeAndFourSmall;
    uint8_t useFog = 0;
    // Half a texel of the texture; not stored.
    Vector2 cellInset{0.0f, 0.0f};

private:
    void updateCellInset();
};

// Registers class 121 (class 130 first when missing).
void registerSpriteSetAssetClass();

} // namespace vireo
