/*
 * Builds the mesh for a rectangle of a texture, and stores and reloads it. Sprite::initialize
 * makes either a traced tight mesh or a four-corner quad, with positions in units measured from
 * the pivot, and records a uvTransform that leads from a position back to texture pixels. It
 * leaves uvDirty set, and updateUvs later turns positions into UVs once the texture resolves. The
 * same tracing also serves generateOutline, which wants paths instead of a mesh. Stored vertices
 * carry positions, so a read ends in validateAfterRead, which checks the triangles and marks the
 * UVs for recomputing.
 */
#include "gfx/textures/Sprite.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/textures/FlagMarkerComponent.h"
#include "gfx/textures/PolygonPathList.h"
#include "gfx/textures/Texture2D.h"
#include "math/Color.h"
#include "math/OutlineGenerator.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

namespace vireo {

namespace {

inline constexpr MemoryLabel kMemLabelSpriteGeometry = 58;

// The channel bits of sprite geometry: position, colour and the first UV set.
constexpr uint32_t kSpriteBaseChannels = 13;
constexpr uint32_t kSpriteNormalChannel = 2;
constexpr uint32_t kSpriteTangentChannel = 0x20;

Texture2D* spriteTexture(const SpriteRenderData& data) {
    return resolveStored<Texture2D>(data.texture, nullptr, "texture");
}

// The geometry made by the tight-shape generator, in sprite units.
struct SpriteTightShape {
    DynamicArray<SpriteVertex> vertices{kMemLabelSpriteGeometry};
    DynamicArray<uint16_t> indices =
        DynamicArray<uint16_t>(kMemLabelSpriteGeometry); // braces would make a one-element list
    Rect bounds{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 uvTransform{1.0f, 0.0f, 1.0f, 0.0f};
};

// The tracer's alpha threshold from a tolerance: 1 - t of full alpha for t in 0..1.
int32_t spriteAlphaThreshold(float tolerance) {
    // A tolerance of 0.25 gives 0.75 * 255 = 191.25, cut to 191. Above 1 the threshold is 0, and a
    // negative tolerance is passed on as a whole number without scaling.
    if (tolerance < 0.0f) {
        return static_cast<int32_t>(tolerance);
    }
    if (tolerance > 1.0f) {
        return 0;
    }
    return static_cast<int32_t>((1.0f - tolerance) * 255.0f);
}

// Traces the opaque pixels of the sprite's rectangle. False (reported) when the texture has no pixels to
// read. outlines and shape may each be null.
bool spriteGenerateTightShape(Texture2D& texture, float pixelsPerUnit, const Rect& rect,
                              const Vector2& pivotOffset, float alphaTolerance, float detailA, bool detailB,
                              int32_t extrude, int32_t mode, PolygonPathList* outlines,
                              SpriteTightShape* shape) {
    const int32_t textureWidth = texture.getDataWidth();
    const int32_t textureHeight = texture.getDataHeight();
    // The rectangle is widened to whole pixels and then cut to the texture, so the row copies
    // below stay inside the pixel array. For x = 10.5 and width 20 the crop runs from 10 to 31, 21
    // pixels. The max with 0 keeps a negative size from becoming a huge unsigned one.
    const int32_t x0 = std::max(static_cast<int32_t>(std::floor(rect.x)), 0);
    const int32_t y0 = std::max(static_cast<int32_t>(std::floor(rect.y)), 0);
    const int32_t x1 = std::min(static_cast<int32_t>(std::ceil(rect.x + rect.width)), textureWidth);
    const int32_t y1 = std::min(static_cast<int32_t>(std::ceil(rect.y + rect.height)), textureHeight);
    const int32_t pw = std::max(x1 - x0, 0);
    const int32_t ph = std::max(y1 - y0, 0);
    // The whole top level is read and then cropped, so the call briefly needs memory for the full
    // texture as well as for the rectangle. An empty texture is caught before its pixels are asked
    // for.
    std::vector<ColorRGBA32> whole(static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight));
    if (whole.empty() || !texture.getPixels32(0, whole.data())) {
        VIREO_REPORT_ERROR("Sprite: the texture's pixels cannot be read for the tight outline");
        return false;
    }
    std::vector<ColorRGBA32> cropped(static_cast<size_t>(pw) * static_cast<size_t>(ph));
    for (int32_t row = 0; row < ph; ++row) {
        std::memcpy(&cropped[static_cast<size_t>(row) * pw],
                    &whole[static_cast<size_t>(y0 + row) * textureWidth + x0],
                    static_cast<size_t>(pw) * sizeof(ColorRGBA32));
    }
    // The tracer is given at least 1, so a sprite with extrude 0 is still traced with 1. The
    // sprite's own value is not changed.
    extrude = std::clamp(extrude, 1, 32);
    OutlineGenerator generator;
    generateOutlines(generator, reinterpret_cast<const uint8_t*>(cropped.data()), pw, ph, detailA,
                     spriteAlphaThreshold(alphaTolerance), detailB, extrude, 1.0f, mode);

    // The pivot in crop pixels, which toUnits makes the origin. For a whole-pixel rectangle 100
    // wide with pivotOffset.x = -50, ox is 0, and crop pixel 100 at 100 pixels per unit lands at
    // 1.
    const float ox = static_cast<float>(pw) / 2.0f + pivotOffset.x - (rect.x - static_cast<float>(x0));
    const float oy = static_cast<float>(ph) / 2.0f + pivotOffset.y - (rect.y - static_cast<float>(y0));
    auto toUnits = [&](float x, float y) {
        return Vector2{(x - ox) / pixelsPerUnit, (y - oy) / pixelsPerUnit};
    };

    if (outlines != nullptr) {
        outlines->setPathCount(generator.paths.size());
        for (size_t i = 0; i < generator.paths.size(); ++i) {
            OutlinePath path;
            copyOutlinePathForOutput(generator, path, static_cast<int32_t>(i));
            PolygonPathList::Path points(kMemLabelPolygonPaths);
            for (const OutlinePoint& p : path.points) {
                // Paths go through the same conversion as the mesh vertices, so an outline lies
                // over the sprite's drawn geometry without further shifting.
                points.push_back(toUnits(p.x, p.y));
            }
            outlines->setPath(i, points);
        }
    }
    if (shape != nullptr) {
        // The inverse of toUnits, moved to the rectangle's corner: rect.x + ox + pixelsPerUnit *
        // ((x - ox) / pixelsPerUnit) is rect.x + x. With the rectangle on whole pixels that is the
        // texture pixel the vertex was traced at.
        shape->uvTransform = Vector4{pixelsPerUnit, rect.x + ox, pixelsPerUnit, rect.y + oy};
        std::vector<Vector2> vertices;
        std::vector<int32_t> indices;
        triangulateOutlines(generator.paths, vertices, indices);
        // Checked before the indices are narrowed to 16 bits, which would otherwise wrap and join
        // the wrong vertices. The shape's arrays are still untouched at this point, and initialize
        // answers the false by building the quad.
        if (vertices.size() > 0xFFFFu) {
            VIREO_REPORT_ERROR("Sprite: the tight mesh has more vertices than 16-bit indices reach");
            return false;
        }
        shape->vertices.clear();
        for (const Vector2& v : vertices) {
            const Vector2 u = toUnits(v.x, v.y);
            shape->vertices.push_back(SpriteVertex{Vector3{u.x, u.y, 0.0f}, Vector2{0.0f, 0.0f}});
        }
        shape->indices.clear();
        // Walking backwards turns each triangle a, b, c into c, b, a, which reverses its winding
        // as well as the order of the triangles.
        for (size_t i = indices.size(); i-- > 0;) {
            shape->indices.push_back(static_cast<uint16_t>(indices[i]));
        }
        // The bounds are in crop pixels, not units; initialize adds the rectangle's floored corner
        // to them. Without usable outline bounds the whole crop is taken.
        if (!outlineBounds(generator, shape->bounds)) {
            shape->bounds = Rect{0.0f, 0.0f, static_cast<float>(pw), static_cast<float>(ph)};
        }
    }
    return true;
}

} // namespace

// ---- render data

void SpriteRenderData::updateUvs() {
    if (uvDirty == 0 || (flags & kSpriteFlagGeometryGenerated) == 0) {
        return;
    }
    // The texture is held as a reference and may not resolve yet. In that case uvDirty stays set,
    // so a later call tries again.
    Texture2D* live = spriteTexture(*this);
    if (live == nullptr) {
        return;
    }
    float w = static_cast<float>(live->getDataWidth());
    float h = static_cast<float>(live->getDataHeight());
    if (!live->canUseNonPowerOfTwo() && live->getDeviceWidth() > 0 && live->getDeviceHeight() > 0) {
        w = static_cast<float>(live->getDeviceWidth());
        h = static_cast<float>(live->getDeviceHeight());
    }
    for (SpriteVertex& v : vertices) {
        // Position to texel, then texel to 0..1. With uvTransform.x = 100 and uvTransform.y = 10,
        // a vertex at x = 0.5 is texel 60, which is 0.3 on a texture 200 wide.
        v.uv.x = (uvTransform.y + uvTransform.x * v.position.x) / w;
        v.uv.y = (uvTransform.w + uvTransform.z * v.position.y) / h;
    }
    uvDirty = 0;
}

// ---- sprite

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), users(kMemLabelSpriteGeometry) {
    renderData.vertices = DynamicArray<SpriteVertex>(kMemLabelSpriteGeometry);
    renderData.indices = DynamicArray<uint16_t>(kMemLabelSpriteGeometry);
}

Sprite::~Sprite() {
    // The wait has to come before the members are destroyed, so that the work behind the fence
    // ends while the geometry still exists. Without a device there is nothing to wait on and only
    // the flag is cleared.
    if (fencePending != 0) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->waitOnCpuFence(fenceId);
        }
        fencePending = 0;
    }
    users.clear();
}

Object* Sprite::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(Sprite, label, label, mode);
}

bool Sprite::initialize(Texture2D* texture, const Rect& newRect, const Vector2& pivot, float newPixelsPerUnit,
                        uint32_t newExtrude, int32_t meshType, const Vector4& newBorder) {
    // Written as a negated comparison so that NaN is refused too, since it fails every comparison.
    // This check and the rectangle check come before the first assignment, so a refused call
    // leaves the sprite as it was.
    if (!(newPixelsPerUnit > 0.0f) || !std::isfinite(newPixelsPerUnit)) {
        VIREO_REPORT_ERROR("Sprite: pixels per unit must be a positive number");
        return false;
    }
    // A null texture is accepted and skips the rectangle check. The sprite then gets a quad, whose
    // UVs wait until a texture resolves.
    if (texture != nullptr &&
        !isSpriteRectInsideTexture(newRect, texture->getDataWidth(), texture->getDataHeight())) {
        char message[200];
        std::snprintf(message, sizeof(message), kSpriteRectOutsideTextureText, newRect.x, newRect.y,
                      newRect.width, newRect.height, texture->getDataWidth(), texture->getDataHeight());
        VIREO_REPORT_ERROR(message);
        return false;
    }
    rect = newRect;
    // The pivot comes in as a fraction of the rectangle and is kept as pixels from the rectangle's
    // centre. For a 100 x 50 rectangle, (0.5, 0.5) becomes (0, 0) and (0, 0) becomes (-50, -25).
    pivotOffset = Vector2{(rect.x + pivot.x * rect.width) - (rect.x + rect.width / 2.0f),
                          (rect.y + pivot.y * rect.height) - (rect.y + rect.height / 2.0f)};
    pixelsPerUnit = newPixelsPerUnit;
    extrude = newExtrude;
    border = newBorder;
    renderData.texture = ObjectReference{texture != nullptr ? texture->getInstanceId() : 0};

    SpriteTightShape shape;
    // The tests run left to right, so the texture is known to be non-null before its pixel data is
    // asked for, and the costly trace comes last. A failure anywhere in the chain leads to the
    // quad, not to a failed initialize; missing pixel data does so without a report.
    const bool tight = meshType == kSpriteMeshTight && rect.width >= kSpriteMinimumTightMeshSize &&
                       rect.height >= kSpriteMinimumTightMeshSize && texture != nullptr &&
                       texture->getPixelData() != nullptr &&
                       spriteGenerateTightShape(
                           *texture, pixelsPerUnit, rect, pivotOffset, kSpriteAlphaTolerance, -1.0f, true,
                           static_cast<int32_t>(extrude), kOutlineModeErrorDriven, nullptr, &shape);
    if (tight) {
        renderData.vertices = std::move(shape.vertices);
        renderData.indices = std::move(shape.indices);
        renderData.uvTransform = shape.uvTransform;
        // Moves the traced bounds from crop pixels to texture pixels. Bounds starting at 4 in a
        // rectangle at 10 give 14, and textureRectOffset below then becomes 4.
        renderData.textureRect =
            Rect{shape.bounds.x + std::floor(rect.x), shape.bounds.y + std::floor(rect.y), shape.bounds.width,
                 shape.bounds.height};
        renderData.flags |= kSpriteFlagTightMesh;
    } else {
        const float hw = rect.width / 2.0f;
        const float hh = rect.height / 2.0f;
        const float px = pivotOffset.x;
        const float py = pivotOffset.y;
        const float s = pixelsPerUnit;
        renderData.vertices.clear();
        // Top left, top right, bottom left, bottom right, each measured from the pivot. A 100 wide
        // rectangle at 100 pixels per unit with its pivot on the left edge (px = -50) runs from
        // (-50 + 50) / 100 = 0 to (50 + 50) / 100 = 1.
        const Vector2 corners[4] = {{(-hw - px) / s, (hh - py) / s},
                                    {(hw - px) / s, (hh - py) / s},
                                    {(-hw - px) / s, (-hh - py) / s},
                                    {(hw - px) / s, (-hh - py) / s}};
        for (const Vector2& c : corners) {
            renderData.vertices.push_back(SpriteVertex{Vector3{c.x, c.y, 0.0f}, Vector2{0.0f, 0.0f}});
        }
        renderData.indices.clear();
        // Two triangles that share the edge from top right to bottom left. Both run clockwise with
        // y upwards, and a change to the corner order above must keep that.
        for (const uint16_t index : {0, 1, 2, 2, 1, 3}) {
            renderData.indices.push_back(index);
        }
        // The same mapping as for a tight mesh, so updateUvs needs no case of its own for quads.
        // With rect.x = 10, hw = 50 and px = -50 the offset is 10, so position 0 is texel 10 and
        // position 1 at 100 pixels per unit is texel 110.
        renderData.uvTransform = Vector4{s, rect.x + hw + px, s, rect.y + hh + py};
        renderData.textureRect = rect;
        // A sprite can be initialized again, so the flag of an earlier tight mesh has to be
        // cleared.
        renderData.flags &= ~kSpriteFlagTightMesh;
    }
    renderData.flags |= kSpriteFlagGeometryGenerated;
    renderData.uvDirty = 1;
    renderData.textureRectOffset =
        Vector2{renderData.textureRect.x - rect.x, renderData.textureRect.y - rect.y};
    return true;
}

Vector4 Sprite::getTextureRectTrim() const {
    // The pixels cut from the left, bottom, right and top of the rectangle by the tight bounds. A
    // rectangle 100 wide with an 80 wide texture rectangle at offset 4 has 4 cut on the left and
    // 100 - (80 + 4) = 16 on the right. For a quad all four are 0.
    const Vector2& offset = renderData.textureRectOffset;
    return Vector4{offset.x, offset.y, rect.width - (renderData.textureRect.width + offset.x),
                   rect.height - (renderData.textureRect.height + offset.y)};
}

Vector4 Sprite::getTextureRectUv() const {
    const Texture2D* texture = spriteTexture(renderData);
    if (texture == nullptr) {
        return Vector4{0.0f, 0.0f, 1.0f, 1.0f};
    }
    const float w = static_cast<float>(texture->getWidth());
    const float h = static_cast<float>(texture->getHeight());
    const Rect& r = renderData.textureRect;
    return Vector4{r.x / w, r.y / h, (r.x + r.width) / w, (r.y + r.height) / h};
}

Vector4 Sprite::getInnerUv() const {
    const Texture2D* texture = spriteTexture(renderData);
    if (texture == nullptr) {
        return Vector4{0.0f, 0.0f, 1.0f, 1.0f};
    }
    const float w = static_cast<float>(texture->getWidth());
    const float h = static_cast<float>(texture->getHeight());
    const Vector4 trim = getTextureRectTrim();
    // The border is measured from the full rectangle, the UVs from the trimmed one, so the part
    // already trimmed is taken off. A border of 10 with 4 trimmed leaves 6; a border of 3 with 4
    // trimmed would go negative and is held at 0.
    const float left = std::max(border.x - trim.x, 0.0f);
    const float bottom = std::max(border.y - trim.y, 0.0f);
    const float right = std::max(border.z - trim.z, 0.0f);
    const float top = std::max(border.w - trim.w, 0.0f);
    const Rect& r = renderData.textureRect;
    return Vector4{(r.x + left) / w, (r.y + bottom) / h, (r.x + r.width - right) / w,
                   (r.y + r.height - top) / h};
}

void Sprite::generateOutline(float tolerance, float detailA, bool detailB, PolygonPathList& outlines,
                             int32_t extrudeOverride) {
    Texture2D* texture = spriteTexture(renderData);
    if (texture == nullptr) {
        VIREO_REPORT_ERROR("Sprite: the outline needs the sprite's texture");
        return;
    }
    // A negative override means the sprite's own extrude. An override of 0 counts as given, though
    // the tracer raises it to 1.
    const int32_t used = extrudeOverride < 0 ? static_cast<int32_t>(extrude) : extrudeOverride;
    // The null shape keeps the sprite's mesh out of it. If the pixels cannot be read, the error is
    // reported and outlines keeps what it held.
    spriteGenerateTightShape(*texture, pixelsPerUnit, rect, pivotOffset, tolerance, detailA, detailB, used,
                             kOutlineModeErrorDriven, &outlines, nullptr);
}

void Sprite::attachUser(Object* user) {
    // Each user is listed once, however often it attaches, so a single detachUser removes it.
    if (user != nullptr && std::find(users.begin(), users.end(), user) == users.end()) {
        users.push_back(user);
    }
}

void Sprite::detachUser(Object* user) {
    for (size_t i = 0; i < users.size(); ++i) {
        if (users[i] == user) {
            // The last entry fills the gap, so removal does not shift the rest but the order of
            // users is not kept.
            users[i] = users.back();
            users.popBack();
            return;
        }
    }
}

bool isSpriteRectInsideTexture(const Rect& rect, int32_t width, int32_t height) {
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height)) {
        return false;
    }
    // Touching the far edge counts as inside: a 64 x 64 rectangle at (0, 0) fits a 64 x 64
    // texture. A width or height of 0 is refused.
    return rect.width > 0.0f && rect.height > 0.0f && rect.x >= 0.0f && rect.y >= 0.0f &&
           rect.x + rect.width <= static_cast<float>(width) &&
           rect.y + rect.height <= static_cast<float>(height);
}

CenterExtentBox computeSpriteBounds(const Sprite& sprite, float dx, float dy) {
    const float s = sprite.pixelsPerUnit;
    const float hx = sprite.rect.width / s / 2.0f;
    const float hy = sprite.rect.height / s / 2.0f;
    // Vertices are measured from the pivot, so the centre lies at minus the pivot offset. A 100
    // wide sprite at 100 pixels per unit with pivotOffset.x = -50 has its centre at 0.5 and half
    // width 0.5, so x runs from 0 to 1 like its quad. The full rectangle is used even when a tight
    // mesh covers less of it.
    const float cx = -sprite.pivotOffset.x / s + dx;
    const float cy = -sprite.pivotOffset.y / s + dy;
    MinMaxBox box;
    box.setEmpty();
    box.encapsulate(Vector3{cx - hx, cy - hy, kSpriteBoundsMinZ});
    box.encapsulate(Vector3{cx + hx, cy + hy, kSpriteBoundsMaxZ});
    CenterExtentBox out{};
    out.fromMinMax(box);
    return out;
}

void markAllSpritesDirty() {
    DynamicArray<Object*> sprites;
    findObjectsOfClass(Sprite::kClassId, &sprites, false);
    for (Object* object : sprites) {
        // Only the mark is set here; the UVs keep their old values until updateUvs runs for the
        // sprite.
        static_cast<Sprite*>(object)->getRenderData().uvDirty = 1;
    }
}

uint32_t spriteVertexChannelMask(uint32_t geometryFlags) {
    // The base channels are always present. Flags 0x22 give 13 + 2 + 32 = 47, and bits other than
    // 0x2 and 0x20 have no effect.
    uint32_t mask = kSpriteBaseChannels;
    if ((geometryFlags & 0x2u) != 0) {
        mask |= kSpriteNormalChannel;
    }
    if ((geometryFlags & 0x20u) != 0) {
        mask |= kSpriteTangentChannel;
    }
    return mask;
}

// ---- stored form ----

namespace {

constexpr char kSpriteVertexTypeName[] = "SpriteVertex";
constexpr char kSpriteVerticesField[] = "vertices";
constexpr char kSpriteIndicesField[] = "indices";
constexpr char kSpriteVertexPositionField[] = "position";
// Older stored vertices also carry their UV, which a converting read takes when it is there.
constexpr char kSpriteVertexUvField[] = "uv";
// A stored vertex is its position: three floats.
constexpr uint32_t kStoredSpriteVertexBytes = 12;

// The vertex positions in every kind.
template <typename Kind> void spriteTransferVertices(Kind& kind, DynamicArray<SpriteVertex>& vertices) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kSpriteVerticesField, kVectorTypeName, &vertices, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        kind.beginNode(kArrayElementName, kSpriteVertexTypeName, nullptr, 0);
        // A scratch vertex describes the element. The fields named here have to agree with what
        // the plain branch below reads and writes, which is the position alone.
        SpriteVertex vertex{};
        transferValueField(kind, vertex.position, kSpriteVertexPositionField);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&vertices, kSpriteVerticesField, kVectorTypeName)) {
            return;
        }
        transferArrayConvertingRead(
            kind, kSpriteVertexTypeName, true,
            [&](uint32_t n) {
                vertices.clear();
                vertices.resize(n, SpriteVertex{});
            },
            [&](uint32_t k) {
                transferValueField(kind, vertices[k].position, kSpriteVertexPositionField);
                transferValueField(kind, vertices[k].uv, kSpriteVertexUvField);
            },
            [&](uint32_t k, TypeConverterFn converter) { converter(&vertices[k], kind); });
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)vertices;
    } else {
        if constexpr (Kind::kIsReading) {
            if (kind.residentReference) {
                // The geometry stays in the stream's resident memory: only its count and place are read.
                uint32_t residentCount = 0;
                readResidentArray(kind, kStoredSpriteVertexBytes, Kind::kSwapsBytes, residentCount);
                vertices.clear();
                return;
            }
        }
        // One path serves reading and writing. A writer sends the array's own size; a reader has
        // count replaced and must resize before the loop, which walks the array itself. New
        // vertices start with zero UVs.
        uint32_t count = static_cast<uint32_t>(vertices.size());
        kind.transferElementCount(count, kStoredSpriteVertexBytes);
        if constexpr (Kind::kIsReading) {
            vertices.clear();
            vertices.resize(count, SpriteVertex{});
        }
        for (SpriteVertex& vertex : vertices) {
            transferValueField(kind, vertex.position);
        }
    }
}

// The 16-bit triangle indices in every kind, then alignment to 4.
template <typename Kind> void spriteTransferIndices(Kind& kind, DynamicArray<uint16_t>& indices) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kSpriteIndicesField, kVectorTypeName, &indices, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        uint16_t element = 0;
        kind.transfer(element, kArrayElementName);
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&indices, kSpriteIndicesField, kVectorTypeName)) {
            return;
        }
        transferArrayConvertingRead(
            kind, kTypeNameUInt16, false,
            [&](uint32_t n) {
                indices.clear();
                indices.resize(n, 0);
            },
            [&](uint32_t k) { kind.readUInt16Field(&indices[k]); }, [](uint32_t, TypeConverterFn) {});
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        (void)indices;
    } else {
        kind.transferArray(indices, kSpriteIndicesField);
    }
    // An odd number of 16-bit values ends off a 4-byte boundary: three indices take 6 bytes and
    // need 2 of padding, while a quad's six take 12 and need none.
    kind.align();
}

} // namespace

template <typename Kind> void Sprite::transfer(Kind& kind) {
    // The order of these calls is the stored layout, for the base class part as well as for the
    // sprite's own fields. Moving, adding or removing one changes what existing data is read as.
    NamedAsset::transfer(kind);
    transferValueField(kind, rect, "rect");
    transferValueField(kind, pivotOffset, "pivotOffset");
    transferValueField(kind, border, "border");
    kind.transfer(pixelsPerUnit, "pixelsPerUnit");
    kind.transfer(extrude, "extrude");
    transferObjectReferenceField(kind, renderData.texture, "texture", "Link<Texture2D>");
    spriteTransferVertices(kind, renderData.vertices);
    spriteTransferIndices(kind, renderData.indices);
    transferValueField(kind, renderData.textureRect, "textureRect");
    transferValueField(kind, renderData.textureRectOffset, "textureRectOffset");
    kind.transfer(renderData.flags, "flags");
    transferValueField(kind, renderData.uvTransform, "uvTransform");
    kind.align();
    if constexpr (Kind::kIsReading) {
        // Runs last, because the check compares indices with vertices and so needs both arrays
        // read.
        validateAfterRead();
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(Sprite, Sprite::kClassName);

void Sprite::validateAfterRead() {
    renderData.uvDirty = 1;
    const size_t vertexCount = renderData.vertices.size();
    // Stored geometry is kept only if the indices form whole triangles and each one names an
    // existing vertex; with 4 vertices, an index of 4 fails. Empty arrays pass.
    bool whole = renderData.indices.size() % 3 == 0;
    for (const uint16_t index : renderData.indices) {
        whole = whole && index < vertexCount;
    }
    if (!whole) {
        VIREO_REPORT("Sprite: the stored triangles do not fit the stored vertices; the geometry is dropped",
                     kDiagnosticError, getInstanceId());
        renderData.vertices.clear();
        renderData.indices.clear();
        // With the flag cleared, updateUvs leaves the sprite alone.
        renderData.flags &= ~kSpriteFlagGeometryGenerated;
    }
    // Later code such as computeSpriteBounds divides by this value, so zero, negative, infinite
    // and NaN values are replaced.
    if (!std::isfinite(pixelsPerUnit) || pixelsPerUnit <= 0.0f) {
        VIREO_REPORT("Sprite: the stored pixels per unit is not positive; the default is used",
                     kDiagnosticError, getInstanceId());
        pixelsPerUnit = kSpriteDefaultPixelsPerUnit;
    }
}

void registerSpriteClass() {
    // The base class record is put in place first, since the sprite's record names it as its
    // parent.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(Sprite::kClassId, NamedAsset::kClassId, Sprite::kClassName,
                   static_cast<int32_t>(sizeof(Sprite)), &Sprite::create, false);
}

void registerSpriteCallbacks() {
    registerClassCallbacks(Sprite::kClassId, registerSpriteClass, nullptr, nullptr, nullptr);
}

void registerSpriteAndMarkerClasses() {
    registerSpriteCallbacks();
    registerFlagMarkerComponentCallbacks();
}

} // namespace vireo
