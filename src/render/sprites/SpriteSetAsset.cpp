/*
 * Stores a sprite set, a texture divided into cells plus a list of elements, and draws it as quads
 * in camera space. draw places the elements on the line from the source through the view axis,
 * takes each one's cell from computeSpriteCellRect and writes four vertices per element into the
 * device's streaming buffer. The half-texel cell inset is derived state: setTexture and awake mark
 * it unset, and the next draw computes it. The transfer templates describe, read and write the
 * stored form, where field order matters.
 */
#include "render/sprites/SpriteSetAsset.h"

#include "core/containers/NumericHelpers.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/textures/Texture.h"
#include "math/VertexInputBindings.h"
#include "render/lighting/SceneRenderSettings.h"
#include "render/sprites/SpriteDrawing.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"

#include <cmath>
#include <type_traits>

namespace vireo {

namespace {

constexpr char kSpriteSetElementTypeName[] = "SpriteSetElement";
constexpr char kSpriteSetElementsField[] = "elements";
constexpr uint32_t kSpriteSetNodeFlags = 0x800;

// The cell of the small-cell block of the first two layouts: two columns, rows of the given height, from
// the top of the lower half.
SpriteCellRect spriteSmallCell(int64_t k, float left, float width, float height, const Vector2& inset) {
    // The low bit of k picks the column and the remaining bits the row. With left 0, width 0.5 and
    // height 0.25, k = 3 gives column 1, row 1: u 0.5 to 1, v 0.75 to 1 before the inset.
    const float col = static_cast<float>(k & 1);
    const float row = static_cast<float>(k >> 1);
    return {left + width * col + inset.x, 0.5f + height * row + inset.y,
            left + width * (col + 1.0f) - inset.x, 0.5f + height * (row + 1.0f) - inset.y};
}

// The whole upper half of the image, v counted from the top.
SpriteCellRect spriteLargeCell(const Vector2& inset) {
    return {inset.x, inset.y, 1.0f - inset.x, 0.5f - inset.y};
}

// Every kind goes through this one list, so the order here is the stored order. Changing it, or a
// field's type, also affects kStoredSpriteSetElementBytes and data already written.
template <typename Kind> void spriteSetElementFields(Kind& kind, SpriteSetElement& element) {
    kind.transfer(element.imageIndex, "imageIndex", kSpriteSetNodeFlags);
    kind.transfer(element.position, "position", kSpriteSetNodeFlags);
    kind.transfer(element.size, "size", kSpriteSetNodeFlags);
    transferValueField(kind, element.color, "color", kSpriteSetNodeFlags);
    kind.transfer(element.useSourceColor, "useSourceColor");
    kind.transfer(element.rotate, "rotate");
    kind.transfer(element.zoom, "zoom");
    kind.transfer(element.fade, "fade");
}

// The element vector in every kind: a 32-bit count and the records, or in resident mode the count and
// offset of records that stay in the stream (checked, the vector unchanged).
template <typename Kind>
void spriteSetTransferElements(Kind& kind, DynamicArray<SpriteSetElement>& elements) {
    // The type tree needs only the shape, so a single default element stands for all of them.
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kSpriteSetElementsField, kVectorTypeName, &elements, kSpriteSetNodeFlags);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        SpriteSetElement element;
        kind.beginNode(kArrayElementName, kSpriteSetElementTypeName, nullptr, 0);
        spriteSetElementFields(kind, element);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // A stream without this field leaves the current elements as they are.
        if (kind.beginField(kSpriteSetElementsField, kVectorTypeName, nullptr, false) > 0) {
            transferArrayConvertingRead(
                kind, kSpriteSetElementTypeName, true,
                [&](uint32_t n) {
                    // Clearing first drops the old elements, so none of their values survive where
                    // a stored record lacks a field.
                    elements.clear();
                    elements.resize(n);
                },
                [&](uint32_t k) { spriteSetElementFields(kind, elements[k]); },
                [](uint32_t, TypeConverterFn) {});
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)elements;
    } else {
        if constexpr (Kind::kIsReading) {
            if (kind.residentReference) {
                uint32_t residentCount = 0;
                readResidentArray(kind, kStoredSpriteSetElementBytes, Kind::kSwapsBytes, residentCount);
                return;
            }
        }
        // When writing, this is the count stored; when reading, the transfer replaces it and the
        // vector is sized to match before the records follow.
        uint32_t count = static_cast<uint32_t>(elements.size());
        kind.transferElementCount(count, kStoredSpriteSetElementBytes);
        if constexpr (Kind::kIsReading) {
            elements.clear();
            elements.resize(count);
        }
        for (SpriteSetElement& element : elements) {
            spriteSetElementFields(kind, element);
        }
    }
}

// The element's colour: its own times the source's (and the brightness when it fades), or its own times
// the brightness.
ColorRGBA32 spriteElementColor(const SpriteSetElement& element, float brightness, const ColorRGBA& source) {
    // For own red 0.5, source red 0.8 and brightness 0.5, the result is 0.2 with source colour and
    // fade, 0.4 with source colour alone and 0.25 without source colour. The fade flag therefore
    // has no effect unless useSourceColor is set. Alpha is scaled like the other channels.
    ColorRGBA c = element.color;
    if (element.useSourceColor != 0) {
        const float scale = element.fade != 0 ? brightness : 1.0f;
        c = {c.r * source.r * scale, c.g * source.g * scale, c.b * source.b * scale, c.a * source.a * scale};
    } else {
        c = {c.r * brightness, c.g * brightness, c.b * brightness, c.a * brightness};
    }
    return {unitFloatToByte(c.r), unitFloatToByte(c.g), unitFloatToByte(c.b), unitFloatToByte(c.a)};
}

// Without scene settings the amount is 0, which leaves the brightness unchanged.
float spriteSetFogAmount(float depth) {
    const SceneRenderSettings* settings = getSceneRenderSettings();
    return settings != nullptr ? settings->computeFogAmount(depth) : 0.0f;
}

} // namespace

// Rectangles have v running down from the top of the image, and the inset pulls the edges inward
// so that filtering does not pick up the neighbouring cell.
SpriteCellRect computeSpriteCellRect(int32_t layout, int32_t index, const Vector2& inset) {
    if (layout == kSpriteLayoutLargeAndFourSmall) {
        return index == 0 ? spriteLargeCell(inset)
                          : spriteSmallCell(int64_t{index} - 1, 0.0f, 0.5f, 0.25f, inset);
    }
    if (layout == kSpriteLayoutLargeTwoMediumEightSmall) {
        switch (index) {
        case 0:
            return spriteLargeCell(inset);
        // The two medium cells take their lower corner without the inset.
        case 1:
            return {0.0f, 0.5f, 0.5f - inset.x, 0.75f - inset.y};
        case 2:
            return {0.0f, 0.75f, 0.5f - inset.x, 1.0f - inset.y};
        default:
            // Indexes from 3 on fill the right half of the lower block. Index 5 is k = 2, column 0
            // and row 1: u 0.5 to 0.75, v 0.625 to 0.75 before the inset.
            return spriteSmallCell(int64_t{index} - 3, 0.5f, 0.25f, 0.125f, inset);
        }
    }
    // In 64 bits: a layout or index read from a file may sit at the ends of the 32-bit range.
    const int64_t perSide = int64_t{layout} - 1;
    // Any other layout is a square grid of layout - 1 cells per side, numbered row by row. With 4
    // per side, index 6 is column 2, row 1: u 0.5 to 0.75, v 0.25 to 0.5 before the inset.
    const float cell = 1.0f / static_cast<float>(perSide);
    const float col = static_cast<float>(index % perSide);
    const float row = static_cast<float>(index / perSide);
    return {col * cell + inset.x, row * cell + inset.y, (col + 1.0f) * cell - inset.x,
            (row + 1.0f) * cell - inset.y};
}

SpriteSetAsset::SpriteSetAsset(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), elements(label) {}

Object* SpriteSetAsset::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SpriteSetAsset, label, label, mode);
}

// A new asset starts with one default element, so it has something to draw once it gets a texture.
void SpriteSetAsset::reset() {
    NamedAsset::reset();
    elements.clear();
    elements.resize(1);
    layout = kSpriteLayoutLargeAndFourSmall;
    useFog = 1;
}

void SpriteSetAsset::awake(int32_t mode) {
    NamedAsset::awake(mode);
    // Loading may have changed the texture reference, so an inset computed earlier no longer
    // counts.
    cellInset = {kSpriteCellInsetUnset, kSpriteCellInsetUnset};
}

Texture* SpriteSetAsset::getTexture() const {
    return resolveStored<Texture>(texture, this, "texture");
}

void SpriteSetAsset::setTexture(Texture* value) {
    texture.instanceId = value != nullptr ? value->getInstanceId() : 0;
    cellInset = {kSpriteCellInsetUnset, kSpriteCellInsetUnset};
}

// Half a texel in texture coordinates: a width of 256 gives 1/512. The absolute value keeps the
// inset positive whatever the sign of texelSize. Without a texture the inset is zero, and that too
// is kept until setTexture or awake.
void SpriteSetAsset::updateCellInset() {
    const Texture* image = getTexture();
    cellInset = image != nullptr
                    ? Vector2{std::fabs(image->texelSize.x) * 0.5f, std::fabs(image->texelSize.y) * 0.5f}
                    : Vector2{0.0f, 0.0f};
}

// v is the source in camera space, with negative z in front of the camera. Only geometry is issued
// here: the caller must already have set the pass, the texture and the identity view matrix.
void SpriteSetAsset::draw(const Vector3& v, float brightness, const ColorRGBA& sourceColor,
                          const VertexInputBindings* passBinding) {
    GraphicsDevice* device = getGraphicsDevice();
    DynamicVertexBuffer* buffer = device != nullptr ? device->getDynamicVertexBuffer() : nullptr;
    if (buffer == nullptr || elements.empty()) {
        return;
    }
    // Both components are marked unset together, so testing x is enough.
    if (cellInset.x == kSpriteCellInsetUnset) {
        updateCellInset();
    }
    const float s = v.x * v.x + v.y * v.y;
    // Unit direction from the view axis to the source, used by rotated elements. A source almost
    // on the axis has none, and the fixed (1, 0) avoids dividing by zero.
    const Vector2 d =
        s > kSpriteDirectionEpsilon ? Vector2{v.x / std::sqrt(s), v.y / std::sqrt(s)} : Vector2{1.0f, 0.0f};
    // Depth is -v.z, positive in front. Fog lowers the brightness itself, so it also shrinks
    // elements with zoom set.
    if (useFog != 0) {
        brightness *= 1.0f - spriteSetFogAmount(-v.z);
    }
    const uint32_t vertexCount = 4u * static_cast<uint32_t>(elements.size());
    void* memory = nullptr;
    uint16_t* indices = nullptr;
    // Without a chunk nothing has been reserved, so returning needs no release.
    if (!buffer->getChunk(kSpriteVertexChannels, vertexCount, 0, kTopologyQuads, &memory, &indices) ||
        memory == nullptr) {
        return;
    }
    const bool blueFirst = deviceTakesBlueFirstVertexColors(*device);
    auto* out = static_cast<ColoredSpriteVertex*>(memory);
    for (const SpriteSetElement& element : elements) {
        const SpriteCellRect cell = computeSpriteCellRect(layout, element.imageIndex, cellInset);
        // Cells count v from the top while texture coordinates count from the bottom, hence the
        // flip: a cell starting at vMin 0 has vTop 1.
        const float vTop = 1.0f - cell.vMin;
        const float vBottom = 1.0f - cell.vMax;
        const float scale = element.zoom != 0 ? kSpriteZoomScale * brightness : kSpriteZoomScale;
        // Multiplying by depth cancels the perspective division, so the size on screen does not
        // depend on distance. v.z is negative in front, which makes h negative too; the corner
        // signs below rely on that.
        float h = scale * element.size * v.z;
        float hx = h;
        float hy = h;
        // The corner offset becomes h along d, so one corner points away from the view axis and
        // the others follow by quarter turns. Its length is |h|, where the unrotated offset (h, h)
        // has 1.414 |h|; the corner scale is applied on top.
        if (element.rotate != 0) {
            h *= kSpriteRotatedCornerScale;
            hx = h * d.x;
            hy = h * d.y;
        }
        // Position 0 lies on the source, 1 on the view axis and 2 mirrored on the far side: v.x =
        // 4 gives x = 4, 0 and -4. Depth stays that of the source.
        const float t = element.position;
        const Vector3 c = {(1.0f - t) * v.x, (1.0f - t) * v.y, v.z};
        const ColorRGBA32 color =
            orderSpriteVertexColor(spriteElementColor(element, brightness, sourceColor), blueFirst);
        *out++ = {c.x - hx, c.y - hy, c.z, color, cell.uMax, vTop};
        *out++ = {c.x + hy, c.y - hx, c.z, color, cell.uMin, vTop};
        *out++ = {c.x + hx, c.y + hy, c.z, color, cell.uMin, vBottom};
        *out++ = {c.x - hy, c.y + hx, c.z, color, cell.uMax, vBottom};
    }
    // The chunk is released with the full vertex count once all vertices are written, and only
    // then drawn; out must not be used after this.
    buffer->releaseChunk(vertexCount, 0);
    buffer->drawChunk(passBinding != nullptr ? *passBinding : VertexInputBindings());
}

template <typename Kind> void SpriteSetAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    transferObjectReferenceField(kind, texture, "texture", "ObjectReference<Texture>", kSpriteSetNodeFlags);
    kind.transfer(layout, "layout", kSpriteSetNodeFlags);
    spriteSetTransferElements(kind, elements);
    kind.transfer(useFog, "useFog");
    // Pads after the flag so that whatever is stored next starts aligned.
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SpriteSetAsset, SpriteSetAsset::kClassName);

void registerSpriteSetAssetClass() {
    // The parent record has to exist before this class is added under it.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(SpriteSetAsset::kClassId, NamedAsset::kClassId, SpriteSetAsset::kClassName,
                   static_cast<int32_t>(sizeof(SpriteSetAsset)), &SpriteSetAsset::create, false);
}

} // namespace vireo
