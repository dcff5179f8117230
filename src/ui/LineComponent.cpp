/*
 * Turns a polyline into a camera-facing ribbon and wraps that in a renderer component with its
 * storage and class registration. A draw copies the points, carries local ones into world space
 * and passes them to the strip drawing, which fills a streaming chunk in camera space and draws
 * it. The strip parameters serve both as stored settings and as scratch for a draw: the output
 * pointers and the camera matrix in them are set just before the build. Changes to the point count
 * also update whether the component is drawable, and the world and local boxes are recomputed from
 * the points alone.
 */
#include "ui/LineComponent.h"

#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringHelpers.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "math/Bounds.h"
#include "math/VertexInputBindings.h"
#include "render/Camera.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"
#include "ui/ScreenTextureDrawing.h"
#include "world/Transform.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace vireo {

// ---- the strip builder ----

Vector2 normalizeVector2OrZero(const Vector2& v) {
    // The zero test below guards the division: a zero vector would otherwise give NaN in both
    // members and spoil the vertices made from it.
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length == 0.0f) {
        return Vector2{0.0f, 0.0f};
    }
    return Vector2{v.x / length, v.y / length};
}

// In camera space the eye is the origin, so p is also the view ray to the point, and p x d is
// perpendicular to both the ray and the segment. Keeping x and y alone widens the ribbon across
// the screen. With p = (0, 0, -5), d = (-1, 0, 0) and h = 0.5 the product is (0, 5), which gives
// the offset (0, 0.5). A segment running straight along the ray gives no offset, so the ribbon has
// no width there.
Vector2 computeStripSideOffset(const Vector3& p, const Vector3& d, float h) {
    const Vector2 side = normalizeVector2OrZero(Vector2{p.y * d.z - p.z * d.y, p.z * d.x - p.x * d.z});
    return Vector2{side.x * h, side.y * h};
}

uint32_t blendStripColorTable(const uint32_t* table, float t) {
    // The high 16 bits hold the table interval and the low 16 bits the place within it. For t =
    // 0.375 this is 98304, or 0x18000: interval 1, half way to entry 2.
    const auto s = static_cast<uint32_t>(static_cast<int32_t>(t * kStripColorTableScale));
    const uint32_t index = s >> 16;
    // At t = 1 (and beyond) the last entry stands alone: nothing past it is read.
    if (index >= static_cast<uint32_t>(kStripColorTableLast)) {
        return table[kStripColorTableLast];
    }
    // Just the top 8 bits of the fraction are kept as the weight, 0 to 255; in the example above
    // it is 128.
    const auto w = static_cast<int32_t>((s >> 8) & 0xFFu);
    uint8_t a[4];
    uint8_t b[4];
    std::memcpy(a, &table[index], 4);
    std::memcpy(b, &table[index + 1], 4);
    uint8_t out[4];
    for (int c = 0; c < 4; ++c) {
        // The difference is signed, so falling channels work too: from 255 to 0 at weight 128 the
        // shift gives -128 and the result is 127. As the weight stops at 255, the next entry's
        // value is reached by moving on to the next interval.
        out[c] = static_cast<uint8_t>(a[c] + (((b[c] - a[c]) * w) >> 8));
    }
    uint32_t packed = 0;
    std::memcpy(&packed, out, 4);
    return packed;
}

namespace {

// Blends in floats, so the weight is not cut to 256 steps as it is with the table. Bytes are
// handled one by one in memory order, which keeps the channels in place on either endianness.
uint32_t stripBlendEnds(uint32_t start, uint32_t end, float t) {
    uint8_t a[4];
    uint8_t b[4];
    std::memcpy(a, &start, 4);
    std::memcpy(b, &end, 4);
    uint8_t out[4];
    for (int c = 0; c < 4; ++c) {
        out[c] = unitFloatToByte((a[c] / 255.0f) * (1.0f - t) + (b[c] / 255.0f) * t);
    }
    uint32_t packed = 0;
    std::memcpy(&packed, out, 4);
    return packed;
}

} // namespace

// The output must have room for two vertices per point, and the points must already be in world
// space, since the one matrix applied here goes from world to camera.
void buildCameraFacingStrip(const StripParameters& parameters, const Vector3* points, int32_t count) {
    auto* out = static_cast<StripVertex*>(parameters.vertexOutput);
    const Matrix4x4& m = parameters.worldToCamera;
    const float last = static_cast<float>(count - 1);
    for (int32_t i = 0; i < count; ++i) {
        // The parameter runs by point index and not by distance: three points get 0, 0.5 and 1
        // however long their segments are. Width, colour and the u coordinate all follow it.
        const float t = count > 1 ? static_cast<float>(i) / last : 0.0f;
        const Vector3 p = m.multiplyPoint3(points[i]);
        // The direction of the segment after the point; the last point keeps the one before it.
        const int32_t from = i < count - 1 ? i : i - 1;
        const Vector3 a = m.multiplyPoint3(points[from]);
        const Vector3 b = m.multiplyPoint3(points[from + 1]);
        // Points from the later point back to the earlier one. Its sign decides which edge gets v
        // = 1, so reversing it would mirror the texture across the ribbon and flip the strip's
        // winding.
        const Vector3 d{a.x - b.x, a.y - b.y, a.z - b.z};
        // Half the blended width, because the offset is applied to both sides. Widths 2 and 4 at t
        // = 0.5 give 1.5 here and a ribbon 3 wide.
        const float h = (parameters.startWidth * (1.0f - t) + parameters.endWidth * t) * 0.5f;
        const Vector2 o = computeStripSideOffset(p, d, h);
        // The blend runs on the stored R, G, B, A order and the result is converted once, as the
        // last step. A colour table, when set, wins over the two end colours.
        const uint32_t color = toDeviceColorOrder(
            parameters.colorTable != nullptr ? blendStripColorTable(parameters.colorTable, t)
                                             : stripBlendEnds(parameters.startColor, parameters.endColor, t));
        // The two edges of a point are written next to each other, the zigzag order a triangle
        // strip needs to join each pair to the next. Depth is left as it is, so both edges share
        // the point's z.
        out[2 * i] = StripVertex{Vector3{p.x - o.x, p.y - o.y, p.z}, color, t, 1.0f};
        out[2 * i + 1] = StripVertex{Vector3{p.x + o.x, p.y + o.y, p.z}, color, t, 0.0f};
        if (parameters.boundsOutput != nullptr) {
            parameters.boundsOutput->encapsulate(points[i]);
        }
    }
}

// ---- the line renderer ----

LineComponent::LineComponent(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererKindLine, label, mode), positions(label) {
    // Not drawable until it holds two points.
    visible = 0;
}

Object* LineComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(LineComponent, label, label, mode);
}

void LineComponent::reset() {
    Renderer::reset();
    useWorldSpace = 1;
    positions.clear();
    positions.pushBack(Vector3{0.0f, 0.0f, 0.0f});
    positions.pushBack(Vector3{0.0f, 0.0f, 1.0f});
    parameters.startColor = kLineDefaultColor;
    parameters.endColor = kLineDefaultColor;
    // Agrees with the two points just pushed, as the constructor's 0 agrees with an empty list.
    // The widths are not set here.
    visible = 1;
}

void LineComponent::awake(int32_t mode) {
    Renderer::awake(mode);
    // Loading fills the points directly and not through the setters, so whether the line is
    // drawable has to be worked out again here.
    updateDrawable();
    if ((mode & kAwakeLoadedOnMainThread) == 0) {
        markBoundsDirty();
    }
}

void LineComponent::setVertexCount(int32_t count) {
    setInSceneList(true);
    if (count < 0) {
        VIREO_REPORT_ERROR(
            formatTempString("LineComponent.SetVertexCount: the count %d is negative; 0 is used", count)
                .c_str());
        // The count is brought to 0 before the cast to size_t below, where a negative value would
        // turn into a huge size.
        count = 0;
    }
    // Remembers the old size so that just the added points are zeroed: going from 2 to 5 clears
    // indices 2, 3 and 4, and going down clears none. Points that remain keep their positions.
    const size_t before = positions.size();
    positions.resize(static_cast<size_t>(count));
    for (size_t i = before; i < positions.size(); ++i) {
        positions[i] = Vector3{0.0f, 0.0f, 0.0f};
    }
    updateDrawable();
    markBoundsDirty();
}

void LineComponent::setPosition(int32_t index, const Vector3& position) {
    setInSceneList(true);
    if (index < 0 || static_cast<size_t>(index) >= positions.size()) {
        VIREO_REPORT_ERROR(
            formatTempString("LineComponent.SetPosition: the index %d is outside the %d points", index,
                             static_cast<int>(positions.size()))
                .c_str());
        return;
    }
    positions[static_cast<size_t>(index)] = position;
    // The number of points has not changed, so the drawable state stands and just the box needs
    // recomputing.
    markBoundsDirty();
}

// The points are not converted: the same numbers are simply taken in the other space, so the line
// moves unless its transform is the identity.
void LineComponent::setUseWorldSpace(bool value) {
    useWorldSpace = value ? 1 : 0;
    setInSceneList(true);
    markBoundsDirty();
}

void LineComponent::setWidths(float start, float end) {
    parameters.startWidth = start;
    parameters.endWidth = end;
    markBoundsDirty();
}

// The bounds are not marked dirty, as colour has no part in the box.
void LineComponent::setColors(const ColorRGBA& start, const ColorRGBA& end) {
    parameters.startColor = ColorRGBA32::fromColor(start).toWord();
    parameters.endColor = ColorRGBA32::fromColor(end).toWord();
}

namespace {

// The strip's channels on their default input slots: the mapping of a draw the render loop hands no pass.
VertexInputBindings lineStripBindings() {
    VertexInputBindings bindings;
    // These are the set bits of kStripChannelMask, 1 + 4 + 8 = 13; the mask and this list have to
    // change together.
    for (int32_t channel : {0, 2, 3}) {
        bindings.bind(channel, vertexInputDefaultSlot(channel));
    }
    return bindings;
}

} // namespace

// Writes the camera matrix and the output pointers into the caller's parameters, so one set of
// parameters cannot serve two draws at once.
bool drawCameraFacingStrip(StripParameters& parameters, const Vector3* points, int32_t count,
                           MinMaxBox& bounds, const MaterialPropertyBlock* propertyBlock) {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    Camera* camera = registry != nullptr ? registry->getCurrentCamera() : nullptr;
    GraphicsDevice* device = getGraphicsDevice();
    DynamicVertexBuffer* buffer = device != nullptr ? device->getDynamicVertexBuffer() : nullptr;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    const auto vertexCount = static_cast<uint32_t>(2 * count);
    // The order of the tests matters: too few points or a missing buffer ends the chain before a
    // chunk is asked for. The 0 indices here and at the release go together, since a strip is
    // drawn from its vertices in order.
    if (count < 2 || camera == nullptr || buffer == nullptr ||
        !buffer->getChunk(kStripChannelMask, vertexCount, 0, kStripTopology, &vertices, &indices)) {
        return false;
    }
    parameters.vertexOutput = vertices;
    parameters.boundsOutput = &bounds;
    parameters.worldToCamera = camera->getWorldToCameraMatrix();
    buildCameraFacingStrip(parameters, points, count);
    buffer->releaseChunk(vertexCount, 0);
    // The vertices are already in camera space. With camera-to-world as the world matrix, the view
    // transform brings them back to the same place.
    device->setWorldMatrix(camera->getCameraToWorldMatrix());
    if (propertyBlock != nullptr) {
        device->setMaterialPropertyBlock(propertyBlock);
    }
    buffer->drawChunk(lineStripBindings());
    // The chunk has been released and the box belongs to the caller, so neither pointer may
    // outlive the draw.
    parameters.vertexOutput = nullptr;
    parameters.boundsOutput = nullptr;
    return true;
}

void LineComponent::drawSubMesh(int32_t subMeshIndex) {
    (void)subMeshIndex;
    const auto count = static_cast<int32_t>(positions.size());
    if (count < 2) {
        return;
    }
    // Works on a copy because local points are carried to world space in place; doing that to the
    // stored points would apply the transform again at every draw.
    DynamicArray<Vector3> world(getMemoryLabel());
    world.resize(positions.size());
    std::memcpy(world.data(), positions.data(), positions.size() * sizeof(Vector3));
    if (useWorldSpace == 0) {
        // Without a transform, local points are drawn as they stand.
        if (Transform* transform = getTransform()) {
            for (Vector3& p : world) {
                p = transform->transformPointFrom(p);
            }
        }
    }
    // The builder grows a box as it goes, but this one is dropped: the renderer's bounds come from
    // updateWorldBounds.
    MinMaxBox scratch;
    scratch.setEmpty();
    drawCameraFacingStrip(parameters, world.data(), count, scratch, propertyBlock);
}

void LineComponent::updateWorldBounds() {
    Transform* transform = getTransform();
    inverseUniformScale = 1.0f;
    if (transform != nullptr) {
        // The matrix is filled in for both settings of useWorldSpace, though just the local branch
        // below uses it for the box.
        transformKind = transform->computeLocalToWorldCached(worldMatrix);
    } else {
        worldMatrix.setIdentity();
        transformKind = 0;
    }
    MinMaxBox box;
    box.setEmpty();
    for (const Vector3& p : positions) {
        box.encapsulate(p);
    }
    // With no points the box is not valid, and this zero-sized box at the origin stands in its
    // place. The two default points give centre (0, 0, 0.5) and extent (0, 0, 0.5).
    CenterExtentBox points{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (box.isValid()) {
        points.fromMinMax(box);
    }
    if (useWorldSpace != 0) {
        worldBounds = points;
        Matrix4x4 toLocal =
            transform != nullptr ? transform->getFullWorldToLocalMatrix() : Matrix4x4{}.setIdentity();
        transformBox(points, toLocal, localBounds);
    } else {
        localBounds = points;
        transformBox(points, worldMatrix, worldBounds);
    }
}

// ---- stored form ----

namespace {

// The converting read finds fields by these names, so changing one needs a renamed-field entry
// like the one made in lineInitializeClass.
constexpr char kLinePositionsField[] = "positions";
constexpr char kLineParametersField[] = "parameters";
constexpr char kLineParametersTypeName[] = "StripParameters";
constexpr char kLineStartWidthField[] = "startWidth";
constexpr char kLineEndWidthField[] = "endWidth";
constexpr char kLineStartColorField[] = "startColor";
constexpr char kLineEndColorField[] = "endColor";
// The points and the strip parameters are stored with this node flag.
constexpr uint32_t kLineFieldMetaFlags = 0x800;
// A stored point: three floats.
constexpr uint32_t kLineStoredPointBytes = 12;

// Picks out the kinds that carry bare values in a fixed order, without names. A kind matched by
// none of the branches below passes through these helpers without effect.
template <typename Kind>
constexpr bool kLineIsStream =
    std::is_same_v<Kind, StreamReader> || std::is_same_v<Kind, SwappedStreamReader> ||
    std::is_same_v<Kind, StreamWriter>;

// The points: a 32-bit count (checked against the bytes present before the array is sized), then x, y, z
// of each.
template <typename Kind> void lineTransferPositions(Kind& kind, DynamicArray<Vector3>& positions) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kLinePositionsField, kVectorTypeName, &positions, kLineFieldMetaFlags);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        // One sample element describes the whole array, so the tree has the same shape for an
        // empty line as for a long one.
        Vector3 element{0.0f, 0.0f, 0.0f};
        transferValueField(kind, element, kArrayElementName);
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.beginFieldOrConvert(&positions, kLinePositionsField, kVectorTypeName)) {
            return;
        }
        transferArrayConvertingRead(
            kind, kVector3TypeName, true,
            [&](uint32_t n) {
                // Sizing may move the storage, so the callbacks after this one index the array
                // afresh and hold no pointer into it.
                positions.clear();
                positions.resize(n, Vector3{0.0f, 0.0f, 0.0f});
            },
            [&](uint32_t k) { transferValueConvertingRead(kind, positions[k]); },
            [&](uint32_t k, TypeConverterFn converter) { converter(&positions[k], kind); });
        kind.endField();
    } else if constexpr (kLineIsStream<Kind>) {
        // When writing, this is the count that goes out; when reading, the stored count replaces
        // it and then sizes the array. Two points take 4 + 2 x 12 = 28 bytes.
        uint32_t count = static_cast<uint32_t>(positions.size());
        kind.transferElementCount(count, kLineStoredPointBytes);
        if constexpr (Kind::kIsReading) {
            positions.clear();
            positions.resize(count, Vector3{0.0f, 0.0f, 0.0f});
        }
        for (uint32_t i = 0; i < count; ++i) {
            transferValueField(kind, positions[i]);
        }
    }
}

// A packed colour (bytes R, G, B, A) as the engine's colour type.
template <typename Kind> void lineTransferColor(Kind& kind, uint32_t& word, const char* fieldName) {
    // The local starts from the current word, so a transfer that leaves it untouched puts the same
    // colour back.
    ColorRGBA32 color = ColorRGBA32::fromWord(word);
    transferValueField(kind, color, fieldName, kLineFieldMetaFlags);
    word = color.toWord();
}

// Shared by all the kinds; in a stream this order is the format itself: both widths, then both
// colours.
template <typename Kind> void lineTransferParameterFields(Kind& kind, StripParameters& parameters) {
    kind.transfer(parameters.startWidth, kLineStartWidthField, kLineFieldMetaFlags);
    kind.transfer(parameters.endWidth, kLineEndWidthField, kLineFieldMetaFlags);
    lineTransferColor(kind, parameters.startColor, kLineStartColorField);
    lineTransferColor(kind, parameters.endColor, kLineEndColorField);
}

// The widths and colours as one record; the per-draw fields are not stored.
template <typename Kind> void lineTransferParameters(Kind& kind, StripParameters& parameters) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(kLineParametersField, kLineParametersTypeName, &parameters, kLineFieldMetaFlags);
        lineTransferParameterFields(kind, parameters);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginFieldOrConvert(&parameters, kLineParametersField, kLineParametersTypeName)) {
            lineTransferParameterFields(kind, parameters);
            kind.endField();
        }
    } else if constexpr (kLineIsStream<Kind>) {
        lineTransferParameterFields(kind, parameters);
    }
}

} // namespace

// The base fields come first, then the renderer's, the points, the parameters and the space flag.
// Streams have no names to match by, so moving one of these calls changes the stored layout.
template <typename Kind> void LineComponent::transfer(Kind& kind) {
    Component::transfer(kind);
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        // The points and parameters hold no references: only the renderer's are remapped.
        kind.pushMetaFlags(kLineFieldMetaFlags);
        transferRendererFields(kind);
        kind.popMetaFlags();
    } else {
        transferRendererFields(kind);
        lineTransferPositions(kind, positions);
        lineTransferParameters(kind, parameters);
        // Stored without an alignment after it.
        kind.transfer(useWorldSpace, kLineWorldSpaceFieldName, 0);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(LineComponent, LineComponent::kClassName);

void registerLineComponentClass() {
    if (findClassRecord(Renderer::kClassId) == nullptr) {
        registerRendererClass();
    }
    addClassRecord(LineComponent::kClassId, Renderer::kClassId, LineComponent::kClassName,
                   static_cast<int32_t>(sizeof(LineComponent)), &LineComponent::create, false);
}

namespace {

// The older name matters to reads that match by name; plain streams find the flag by its position.
void lineInitializeClass() {
    registerRenamedField(LineComponent::kClassName, kLineWorldSpaceOldFieldName, kLineWorldSpaceFieldName);
}

} // namespace

void registerLineComponentCallbacks() {
    registerClassCallbacks(LineComponent::kClassId, registerLineComponentClass, lineInitializeClass, nullptr,
                           nullptr);
}

} // namespace vireo
