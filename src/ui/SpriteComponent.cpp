/*
 * Draws a sprite as a renderer: the component holds a sprite reference and a colour, derives
 * bounds and texture properties from the sprite, and streams its vertices through the device's
 * dynamic buffer. Changing the sprite marks the bounds dirty and refills the property block that
 * draws hand to the device. Single draws and batches meet in spriteBatchDrawRun; a batch is first
 * cut into runs, and its vertices are carried by their records' matrices. Animation sets the
 * sprite through setSprite too, so it gets the same updates.
 */
#include "ui/SpriteComponent.h"

#include "core/containers/NumericHelpers.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/textures/Sprite.h"
#include "gfx/textures/Texture.h"
#include "math/BatchGeometry.h"
#include "math/Bounds.h"
#include "math/ModuleInterfaceSlots.h"
#include "resources/BuiltinResources.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "ui/ScreenTextureDrawing.h"
#include "world/AnimationBindingRegistry.h"
#include "world/Transform.h"

#include <cstring>

namespace vireo {

SpriteComponent::SpriteComponent(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererKindSprite, label, mode) {
    // A sprite neither casts nor receives shadows.
    castShadows = 0;
    receiveShadows = 0;
}

Object* SpriteComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SpriteComponent, label, label, mode);
}

namespace {

// The material kept after the first look-up (found again when it is gone).
int32_t g_defaultSpriteMaterialId = 0;
constexpr int32_t kSpriteMaterialClassId = 21;

// The cached id is checked against a live object on each call, so a destroyed material is looked
// up again. A failed search stores 0, which counts as not cached, and the next call searches once
// more.
int32_t defaultSpriteMaterialId() {
    if (g_defaultSpriteMaterialId != 0 &&
        ObjectReference::resolveChecked(g_defaultSpriteMaterialId, kSpriteMaterialClassId) != nullptr) {
        return g_defaultSpriteMaterialId;
    }
    const BuiltinResourceIndex* index = getBuiltinResourceIndex();
    Object* found =
        index != nullptr ? index->find(kSpriteMaterialClassId, kDefaultSpriteMaterialName) : nullptr;
    g_defaultSpriteMaterialId = found != nullptr ? found->getInstanceId() : 0;
    return g_defaultSpriteMaterialId;
}

} // namespace

void SpriteComponent::reset() {
    Renderer::reset();
    // The slot has to exist before it is filled; when no default material is found it receives a
    // reference with id 0.
    setMaterialCount(1);
    setMaterialAt(ObjectReference{defaultSpriteMaterialId()}, 0);
}

void SpriteComponent::awake(int32_t mode) {
    Renderer::awake(mode);
    // Loading writes the sprite field directly in transfer, without setSprite, so what setSprite
    // would refresh is refreshed here.
    markBoundsDirty();
    refreshPropertyBlock();
}

// Equal ids return early, so calling this again does not pick up a change inside the same sprite.
// An id without a live sprite is stored as well.
void SpriteComponent::setSprite(int32_t spriteInstanceId) {
    if (sprite.instanceId == spriteInstanceId) {
        return;
    }
    sprite.instanceId = spriteInstanceId;
    markBoundsDirty();
    refreshPropertyBlock();
}

void SpriteComponent::refreshPropertyBlock() {
    const Sprite* drawn = getSprite();
    if (drawn == nullptr) {
        // The block keeps its last values here; nothing is drawn with them, because
        // spriteBatchGeometry finds no geometry without a sprite.
        return;
    }
    const auto* texture = static_cast<const Texture*>(
        ObjectReference::resolveChecked(drawn->renderData.texture.instanceId, Texture::kClassId));
    setSpriteTextureProperties(getOrCreatePropertyBlock(), texture);
    updatePropertyBlockHash();
}

// Stores the texture id and the vector 1/width, 1/height, width, height: a 256 by 128 texture
// gives 0.00390625, 0.0078125, 256, 128. A null texture writes id 0 and four zeros, so the values
// of an earlier texture do not linger.
void setSpriteTextureProperties(MaterialPropertyBlock& block, const Texture* texture) {
    static const int32_t mainTexture = NameId(kSpriteMainTextureName).id;
    static const int32_t texelSize = NameId(kSpriteTexelSizeName).id;
    float size[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t id = 0;
    if (texture != nullptr) {
        const auto w = static_cast<float>(texture->getDataWidth());
        const auto h = static_cast<float>(texture->getDataHeight());
        // A zero size gives 0 here instead of a division by zero.
        size[0] = w > 0.0f ? 1.0f / w : 0.0f;
        size[1] = h > 0.0f ? 1.0f / h : 0.0f;
        size[2] = w;
        size[3] = h;
        id = static_cast<uint32_t>(texture->textureId);
    }
    block.setFlaggedValue(mainTexture, 2, id);
    block.setVector(texelSize, size);
}

// Readers that go by position depend on the order of these calls, so moving one changes the stored
// layout.
template <typename Kind> void SpriteComponent::transfer(Kind& kind) {
    Component::transfer(kind);
    transferRendererFields(kind);
    transferObjectReferenceField(kind, sprite, "sprite", "Link<Sprite>");
    transferValueField(kind, color, "color", 0);
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SpriteComponent, SpriteComponent::kClassName);

Sprite* SpriteComponent::getSprite() const {
    return resolveStored<Sprite>(sprite, this, "sprite");
}

void SpriteComponent::updateLocalBounds() {
    if (const Sprite* drawn = getSprite()) {
        localBounds = computeSpriteBounds(*drawn, 0.0f, 0.0f);
        return;
    }
    // Centre and extent get the same value c, so the box spans 0 to 2c on each axis.
    const Vector3 corner{kDefaultSpriteBoundsCorner, kDefaultSpriteBoundsCorner, kDefaultSpriteBoundsCorner};
    localBounds = CenterExtentBox{corner, corner};
}

// The matrix and the local box are both brought up to date first, since the world box is computed
// from the two.
void SpriteComponent::updateWorldBounds() {
    if (transformDirty != 0) {
        inverseUniformScale = 1.0f;
        Transform* transform = getTransform();
        const int32_t kind = transform != nullptr ? transform->computeLocalToWorldCached(worldMatrix) : 0;
        if (transform == nullptr) {
            worldMatrix.setIdentity();
        }
        // Whatever scale the transform reports, the uniform bit is cleared and the non-uniform bit
        // set, while its other bits stay. This goes with the inverse scale fixed at 1 above.
        transformKind = (kind & ~static_cast<int32_t>(kTransformScaleUniform)) | kTransformScaleNonUniform;
    }
    if (boundsDirty != 0) {
        updateLocalBounds();
    }
    transformBox(localBounds, worldMatrix, worldBounds);
}

namespace {

// The sprite geometry a record draws, or null without a live sprite with indices.
const SpriteRenderData* spriteBatchGeometry(const BatchRecord& record) {
    const auto* renderer = static_cast<const SpriteComponent*>(record.renderer);
    Sprite* sprite = renderer != nullptr ? renderer->getSprite() : nullptr;
    if (sprite == nullptr || sprite->renderData.indices.empty() || sprite->renderData.vertices.empty()) {
        return nullptr;
    }
    sprite->renderData.updateUvs();
    return &sprite->renderData;
}

// Draws records [0, count) in one chunk of the streaming buffer, each carried by its own matrix when
// useRecordMatrices (and the device's world matrix made the identity), else as they are in the device's
// current world matrix.
void spriteBatchDrawRun(const BatchRecord* records, int32_t count, int32_t vertexTotal, int32_t indexTotal,
                        const VertexInputBindings& pass, bool useRecordMatrices) {
    GraphicsDevice* device = getGraphicsDevice();
    DynamicVertexBuffer* buffer = device != nullptr ? device->getDynamicVertexBuffer() : nullptr;
    const uint32_t mask = spriteChannelMask(pass);
    void* vertexMemory = nullptr;
    uint16_t* indexMemory = nullptr;
    // Without a buffer, with an empty total or with a refused chunk, the run ends before anything
    // is written or drawn.
    if (buffer == nullptr || vertexTotal <= 0 || indexTotal <= 0 ||
        !buffer->getChunk(mask, static_cast<uint32_t>(vertexTotal), static_cast<uint32_t>(indexTotal), 0,
                          &vertexMemory, &indexMemory) ||
        indexMemory == nullptr) {
        return;
    }
    auto* vertexCursor = static_cast<uint8_t*>(vertexMemory);
    int32_t vertexBase = 0;
    int32_t indexBase = 0;
    Matrix4x4 identity;
    identity.setIdentity();
    for (int32_t i = 0; i < count; ++i) {
        const SpriteRenderData* geometry = spriteBatchGeometry(records[i]);
        // Such a record added nothing to the totals in drawSpriteRendererBatch either, so skipping
        // it keeps within the chunk's size.
        if (geometry == nullptr) {
            continue;
        }
        const auto* renderer = static_cast<const SpriteComponent*>(records[i].renderer);
        const auto vertexCount = static_cast<int32_t>(geometry->vertices.size());
        const auto indexCount = static_cast<int32_t>(geometry->indices.size());
        // vertexBase is the number of vertices already in the chunk, by which this sprite's
        // indices must be offset. After a first sprite of 4 vertices and 6 indices, the second is
        // written at byte 4 * stride and index 6, with base 4.
        appendSpriteGeometry(vertexCursor, indexMemory + indexBase, mask,
                             useRecordMatrices ? records[i].worldMatrix : identity, geometry->vertices.data(),
                             vertexCount, geometry->indices.data(), indexCount,
                             spriteColorToDevice(renderer->color), vertexBase);
        vertexCursor += static_cast<size_t>(vertexCount) * buffer->stride;
        vertexBase += vertexCount;
        indexBase += indexCount;
    }
    // The chunk is given back with the counts really written, and only then drawn.
    buffer->releaseChunk(static_cast<uint32_t>(vertexBase), static_cast<uint32_t>(indexBase));
    // The vertices already went through their records' matrices; any other world matrix would move
    // them a second time.
    if (useRecordMatrices) {
        device->setWorldMatrixAndType(identity, 0);
    }
    const auto* first = static_cast<const SpriteComponent*>(records[0].renderer);
    if (first->propertyBlock != nullptr) {
        device->setMaterialPropertyBlock(first->propertyBlock);
    }
    buffer->drawChunk(pass);
}

// The sprite's channels on their default input slots: the mapping of a draw the render loop hands no pass.
VertexInputBindings spriteDefaultBindings() {
    VertexInputBindings bindings;
    // As bits, channels 0, 2 and 3 are 1 + 4 + 8 = 13, the base mask of spriteChannelMask.
    for (int32_t channel : {0, 2, 3}) {
        bindings.bind(channel, vertexInputDefaultSlot(channel));
    }
    return bindings;
}

} // namespace

// Normals and tangents are streamed only when the pass reads them. The run passes this one mask
// both to getChunk and to appendSpriteGeometry, so that the vertices written match the layout
// requested.
uint32_t spriteChannelMask(const VertexInputBindings& pass) {
    constexpr uint32_t kSpriteBaseChannels = 13; // position, colour, first texture coordinate
    return kSpriteBaseChannels | (pass.channelMask & (kBatchChannelBitNormal | kBatchChannelBitTangent));
}

uint32_t spriteColorToDevice(const ColorRGBA& color) {
    // The colour space conversion works on the floats, before they are reduced to bytes.
    const ColorRGBA value = getActiveColorSpace() == 1 ? colorToActiveColorSpace(color) : color;
    const uint8_t bytes[4] = {unitFloatToByte(value.r), unitFloatToByte(value.g), unitFloatToByte(value.b),
                              unitFloatToByte(value.a)};
    uint32_t packed = 0;
    // Copying the bytes keeps red first in memory on any processor. The bytes 10 20 30 40 reach a
    // device that wants blue first as 30 20 10 40.
    std::memcpy(&packed, bytes, sizeof(packed));
    return toDeviceColorOrder(packed);
}

void SpriteComponent::drawSubMesh(int32_t subMeshIndex) {
    (void)subMeshIndex;
    // The record's matrix is not used: with useRecordMatrices false the vertices keep their local
    // coordinates and the device's current world matrix places them.
    const BatchRecord record{Matrix4x4{}, this, 0, 0};
    if (const SpriteRenderData* geometry = spriteBatchGeometry(record)) {
        spriteBatchDrawRun(&record, 1, static_cast<int32_t>(geometry->vertices.size()),
                           static_cast<int32_t>(geometry->indices.size()), spriteDefaultBindings(), false);
    }
}

void drawSpriteRendererBatch(const BatchRecord* records, int32_t count, const VertexInputBindings& pass) {
    int32_t runStart = 0;
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    for (int32_t i = 0; i < count; ++i) {
        const SpriteRenderData* geometry = spriteBatchGeometry(records[i]);
        const int32_t indices = geometry != nullptr ? static_cast<int32_t>(geometry->indices.size()) : 0;
        const int32_t vertices = geometry != nullptr ? static_cast<int32_t>(geometry->vertices.size()) : 0;
        // The run is drawn before record i is added, and record i opens the next one. With 65000
        // vertices gathered, a sprite of 600 would make 65600, more than the 65535 allowed for a
        // run with 16-bit indices. Testing indexTotal first avoids drawing an empty run, so a
        // sprite above the index limit by itself still gets a run of its own.
        if (indexTotal > 0 &&
            (indexTotal + indices > kSpriteBatchMaxIndices || vertexTotal + vertices > 0xFFFF)) {
            spriteBatchDrawRun(records + runStart, i - runStart, vertexTotal, indexTotal, pass, true);
            runStart = i;
            vertexTotal = 0;
            indexTotal = 0;
        }
        vertexTotal += vertices;
        indexTotal += indices;
    }
    // The loop draws a run only when a later record overflows it, so the last one is still pending
    // here.
    if (indexTotal > 0) {
        spriteBatchDrawRun(records + runStart, count - runStart, vertexTotal, indexTotal, pass, true);
    }
}

void registerSpriteComponentClass() {
    // The base class needs its record before a class that names it as parent is added.
    if (findClassRecord(Renderer::kClassId) == nullptr) {
        registerRendererClass();
    }
    addClassRecord(SpriteComponent::kClassId, Renderer::kClassId, SpriteComponent::kClassName,
                   static_cast<int32_t>(sizeof(SpriteComponent)), &SpriteComponent::create, false);
    setRendererBatchDraw(kRendererKindSprite, drawSpriteRendererBatch);
}

namespace {

SpriteComponent* spriteBindingTarget(Object* object) {
    if (object == nullptr || !isDerivedFrom(object->getClassIdBits(), SpriteComponent::kClassId)) {
        return nullptr;
    }
    return static_cast<SpriteComponent*>(object);
}

// Lets animation drive the sprite reference. The handler interface carries floats, so the instance
// id travels as the bit pattern of a float, and getValue and setValue must use the same encoding.
class SpriteAnimationBinding final : public AnimationBindingHandler {
public:
    bool parseAttributeName(const char* name, bool isReference, uint32_t& attribute) override {
        if (!isReference || name == nullptr || std::strcmp(name, kSpriteAnimationAttributeName) != 0) {
            return false;
        }
        attribute = 0;
        return true;
    }
    // Returns -1 for an object that is not a sprite component or for an attribute other than 0,
    // the one parseAttributeName gives out; otherwise the class id of the referenced object.
    int32_t bindAttribute(Object& object, uint32_t attribute, int32_t& outIndex) override {
        if (spriteBindingTarget(&object) == nullptr || attribute != 0) {
            return -1;
        }
        outIndex = 0;
        return Sprite::kClassId;
    }
    float getValue(const AnimationBoundAttribute& binding) override {
        const SpriteComponent* target = spriteBindingTarget(binding.target);
        const int32_t id = target != nullptr ? target->sprite.instanceId : 0;
        float value = 0.0f;
        // The bits are copied, not converted: a float cannot hold each integer above 2^24, so the
        // id 16777217 would come back as 16777216.
        std::memcpy(&value, &id, sizeof(value));
        return value;
    }
    void setValue(const AnimationBoundAttribute& binding, float value) override {
        if (SpriteComponent* target = spriteBindingTarget(binding.target)) {
            int32_t id = 0;
            std::memcpy(&id, &value, sizeof(id));
            // Going through setSprite keeps bounds and texture properties in step, and costs
            // little when the id has not changed.
            target->setSprite(id);
        }
    }
    String getAttributeName(Object& object, int32_t index) override {
        return spriteBindingTarget(&object) != nullptr && index == 0 ? String(kSpriteAnimationAttributeName)
                                                                     : String();
    }
    String getAttributeNameFromIndexPath(Object& object, const char* path) override {
        (void)object;
        (void)path;
        return String();
    }
};

SpriteAnimationBinding* g_spriteAnimationBinding = nullptr;

void spriteComponentInit() {
    registerSpriteAnimationBinding();
}

void spriteComponentCleanup() {
    unregisterSpriteAnimationBinding();
    // Forgets the id so that a later start searches the built-in resources afresh.
    g_defaultSpriteMaterialId = 0;
}

} // namespace

// Calling this again reuses the existing handler and merely registers it once more.
void registerSpriteAnimationBinding() {
    if (g_spriteAnimationBinding == nullptr) {
        g_spriteAnimationBinding = VIREO_NEW(SpriteAnimationBinding, kMemLabelObject);
    }
    if (AnimationBindingRegistry* registry = getAnimationBindingRegistry()) {
        registry->registerCustomBinding(SpriteComponent::kClassId, kSpriteAnimationBindingKind,
                                        g_spriteAnimationBinding);
    }
}

void unregisterSpriteAnimationBinding() {
    // The registry must drop its pointer before the handler is deleted, or it would be left
    // pointing at freed memory. The handler is deleted even when there is no registry.
    if (AnimationBindingRegistry* registry = getAnimationBindingRegistry()) {
        registry->registerCustomBinding(SpriteComponent::kClassId, kSpriteAnimationBindingKind, nullptr);
    }
    if (g_spriteAnimationBinding != nullptr) {
        VIREO_DELETE(g_spriteAnimationBinding, kMemLabelObject);
        g_spriteAnimationBinding = nullptr;
    }
}

// Only hands over the functions: one adds the class record and the batch draw, one registers the
// animation binding, and the last undoes that binding and clears the cached material id.
void registerSpriteComponentCallbacks() {
    registerClassCallbacks(SpriteComponent::kClassId, registerSpriteComponentClass, spriteComponentInit,
                           nullptr, spriteComponentCleanup);
}

} // namespace vireo
