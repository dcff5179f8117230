/*
 * Draws the FreeCloth found on the same entity from one vertex buffer that is refilled out of the
 * cloth's render arrays. The cloth's receivedVertexCount is the hand-over signal: while it is not
 * zero, draw() folds the received data into the render arrays, zeroes the count and refills the
 * buffer, so later draws reuse the upload until the next output arrives. A refill also happens
 * when a draw asks for channels the last upload lacked or when the device lost the data. The same
 * fetch feeds the bounds, and the view callbacks pause and resume the simulation through the
 * cloth's pause count.
 */
#include "physics/ClothMeshRenderer.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "math/VertexInputBindings.h"
#include "physics/FreeCloth.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// The cloth's triangles are one indexed triangle list.
constexpr int32_t kClothRendererTopology = 0;
constexpr uint32_t kClothRendererTriangleTopologyMask = 1;

Object* createClothMeshRendererObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ClothMeshRenderer, label, label, mode);
}

bool clothRendererHas(uint32_t mask, int channel) {
    return (mask & (1u << channel)) != 0;
}

// What one refill reads: the render arrays of the cloth, each holding at least vertexCount entries where
// its channel is used.
struct ClothRenderSource {
    const Vector3* positions = nullptr;
    const Vector3* normals = nullptr;
    const uint32_t* colors = nullptr;
    const Vector2* uv0 = nullptr;
    const Vector2* uv1 = nullptr;
    const Vector4* tangents = nullptr;
};

// Writes count interleaved vertices of the used channels, in channel order.
void clothRendererWriteVertices(uint8_t* out, uint32_t count, uint32_t used,
                                const ClothRenderSource& source) {
    for (uint32_t i = 0; i < count; ++i) {
        const auto put = [&out](const void* value, size_t bytes) {
            std::memcpy(out, value, bytes);
            out += bytes;
        };
        if (clothRendererHas(used, kVertexChannelPosition)) {
            put(&source.positions[i], sizeof(Vector3));
        }
        if (clothRendererHas(used, kVertexChannelNormal)) {
            put(&source.normals[i], sizeof(Vector3));
        }
        if (clothRendererHas(used, kVertexChannelColor)) {
            put(&source.colors[i], sizeof(uint32_t));
        }
        if (clothRendererHas(used, kVertexChannelTexCoord0)) {
            put(&source.uv0[i], sizeof(Vector2));
        }
        if (clothRendererHas(used, kVertexChannelTexCoord1)) {
            put(&source.uv1[i], sizeof(Vector2));
        }
        if (clothRendererHas(used, kVertexChannelTangent)) {
            put(&source.tangents[i], sizeof(Vector4));
        }
    }
}

} // namespace

ClothMeshRenderer::ClothMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererKindCloth, label, mode) {}

// The buffer belongs to this renderer but is deleted through the device; with no device left, only
// the pointer is dropped.
ClothMeshRenderer::~ClothMeshRenderer() {
    if (vertexBuffer != nullptr) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->deleteVertexBuffer(vertexBuffer);
        }
        vertexBuffer = nullptr;
    }
}

void ClothMeshRenderer::reset() {
    Renderer::reset();
    pauseWhileHidden = 1;
}

void ClothMeshRenderer::validate() {
    Renderer::validate();
    // Any stored non-zero byte becomes 1, so 7 loads as 1.
    pauseWhileHidden = pauseWhileHidden != 0 ? 1 : 0;
}

void ClothMeshRenderer::awake(int32_t mode) {
    Renderer::awake(mode);
    // A repeated awake keeps the existing buffer. Without a device the pointer stays null, draw()
    // returns early, and the next awake tries again.
    if (vertexBuffer == nullptr) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            vertexBuffer = device->createVertexBuffer();
        }
        if (vertexBuffer != nullptr) {
            vertexBuffer->setStreamMode(0, kVertexStreamVolatile);
            vertexBuffer->setIndexMode(true);
        }
        // A new buffer holds nothing, and zero here makes the first draw that asks for any channel
        // fill it.
        uploadedChannels = 0;
        missingChannels = 0;
        uploadedIndexCount = 0;
    }
}

// The cloth is looked up on each use and not cached, so no pointer to a removed component is kept.
// The cast relies on the lookup being limited to FreeCloth's class id.
FreeCloth* ClothMeshRenderer::findCloth() const {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<FreeCloth*>(entity->findComponentDerivedFrom(FreeCloth::kClassId))
                             : nullptr;
}

// ---- visibility ----

void ClothMeshRenderer::onLeaveView() {
    Renderer::onLeaveView();
    // pausedByRenderer records that this renderer holds a pause request, so leaving the view twice
    // adds just one and the cloth's count stays balanced.
    if (pauseWhileHidden == 0 || pausedByRenderer != 0) {
        return;
    }
    if (FreeCloth* cloth = findCloth()) {
        pausedByRenderer = 1;
        cloth->changePauseCount(true);
    }
}

void ClothMeshRenderer::onEnterView() {
    Renderer::onEnterView();
    // Tests the held request and not pauseWhileHidden: if the setting is switched off while the
    // cloth is hidden, its request is still taken back.
    if (pausedByRenderer == 0) {
        return;
    }
    pausedByRenderer = 0;
    if (FreeCloth* cloth = findCloth()) {
        cloth->changePauseCount(false);
    }
}

// ---- bounds ----

void ClothMeshRenderer::refreshFromCloth() {
    FreeCloth* cloth = findCloth();
    if (cloth == nullptr) {
        return;
    }
    cloth->fetchSimulationResults();
    // Marks the output as consumed, so draw() treats the next non-zero count as new.
    cloth->receivedVertexCount = 0;
    updateClothBounds();
}

void ClothMeshRenderer::updateClothBounds() {
    FreeCloth* cloth = findCloth();
    const DynamicArray<Vector3>* positions = cloth != nullptr ? cloth->currentPositions : nullptr;
    const size_t count =
        positions != nullptr ? std::min<size_t>(cloth->simulatedVertexCount, positions->size()) : 0;
    // Without a cloth or vertices the box shrinks to a point at the origin. Otherwise the minimum
    // and maximum corners become centre and half size: corners (0,0,0) and (2,4,0) give centre
    // (1,2,0) and extent (1,2,0).
    if (count == 0) {
        clothBounds = CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    } else {
        MinMaxBox box;
        box.min = box.max = (*positions)[0];
        for (size_t i = 1; i < count; ++i) {
            box.encapsulate((*positions)[i]);
        }
        clothBounds = CenterExtentBox{(box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f};
    }
    markBoundsDirty();
    clothBoundsDirty = 0;
}

void ClothMeshRenderer::updateWorldBounds() {
    // A FreeCloth's vertices are already in world space, so the matrix is identity; the entity's
    // transform would otherwise be applied a second time.
    worldMatrix.setIdentity();
    inverseUniformScale = 1.0f;
    transformKind = 0;
    // Without a cloth the refresh returns early and the flag stays set, so the next call tries
    // again.
    if (clothBoundsDirty != 0) {
        refreshFromCloth();
    }
    worldBounds = clothBounds;
    Transform* transform = getTransform();
    if (transform != nullptr) {
        // The reverse of the usual direction: the world box is the source and the local box is
        // derived from it.
        transformBox(clothBounds, transform->getWorldToLocalMatrix(), localBounds);
    } else {
        localBounds = clothBounds;
    }
}

// ---- the vertex buffer ----

void ClothMeshRenderer::updateVertexBuffer(uint32_t requested, uint32_t& missing) {
    FreeCloth* cloth = findCloth();
    if (cloth == nullptr || vertexBuffer == nullptr || cloth->currentPositions == nullptr ||
        cloth->currentNormals == nullptr || cloth->currentIndices == nullptr) {
        missing = requested;
        return;
    }
    const size_t available = cloth->currentPositions->size();
    uint32_t supplied = kClothRendererAlwaysChannels;
    // An optional channel counts as supplied only if its array has one entry per render position.
    // Otherwise it is reported in missing and left out of the layout, which keeps the copy loop
    // within the array.
    if (cloth->uv0.size() == available) {
        supplied |= 1u << kVertexChannelTexCoord0;
    }
    if (cloth->uv1.size() == available) {
        supplied |= 1u << kVertexChannelTexCoord1;
    }
    if (cloth->tangents.size() == available) {
        supplied |= 1u << kVertexChannelTangent;
    }
    // Colours are filled up in the cloth's own array, so a mesh without them still gives a value
    // for each vertex.
    if (cloth->colors.size() != available) {
        cloth->colors.resize(available, kClothRendererDefaultColor);
    }
    missing = requested & ~supplied;
    const uint32_t used = requested & supplied;

    // Never past the render arrays, whatever the counts say.
    const uint32_t vertexCount = static_cast<uint32_t>(
        std::min<size_t>({cloth->renderVertexCount, available, cloth->currentNormals->size()}));
    const uint32_t indexCount =
        static_cast<uint32_t>(std::min<size_t>(cloth->renderIndexCount, cloth->currentIndices->size()));

    VertexDataDescriptor layout{};
    const uint32_t stride = buildVertexChannelLayout(used, layout.layout);
    layout.streams[0].channelMask = used;
    layout.streams[0].stride = static_cast<uint8_t>(stride);
    layout.vertexCount = vertexCount;
    // For example, 100 vertices with a stride of 32 need 3200 bytes. The layout is handed over
    // before the lock because the window is checked against this stride and count.
    layout.dataSize = vertexCount * stride;
    vertexBuffer->setStreamMode(0, kVertexStreamRewritable);
    vertexBuffer->updateVertexData(layout);
    StreamWriteWindow window{};
    if (used == 0 || vertexCount == 0 || !vertexBuffer->lockStream(window, 0)) {
        return;
    }
    // The writer steps by its packed size and ignores the window's stride, so the two must be
    // equal, while room for more vertices does no harm. A rejected window must still be unlocked.
    if (window.data == nullptr || window.stride != stride || window.vertexCount < vertexCount) {
        vertexBuffer->unlockStream(0);
        return;
    }
    ClothRenderSource source;
    source.positions = cloth->currentPositions->data();
    source.normals = cloth->currentNormals->data();
    source.colors = cloth->colors.data();
    source.uv0 = cloth->uv0.data();
    source.uv1 = cloth->uv1.data();
    source.tangents = cloth->tangents.data();
    clothRendererWriteVertices(static_cast<uint8_t*>(window.data), vertexCount, used, source);
    vertexBuffer->unlockStream(0);
    // Recorded only after the vertices are written, since draw() decides from this mask whether
    // the buffer can serve a request.
    uploadedChannels = used;
    vertexBuffer->updateIndexData(
        IndexDataDescriptor{cloth->currentIndices->data(), indexCount, kClothRendererTriangleTopologyMask});
    uploadedIndexCount = indexCount;
}

// ---- drawing ----

void ClothMeshRenderer::drawSubMesh(int32_t) {
    FreeCloth* cloth = findCloth();
    if (cloth == nullptr) {
        return;
    }
    const Mesh* source = cloth->resolveMesh();
    const uint32_t channels =
        (source != nullptr ? source->getChannelMask() : 0u) | kClothRendererAlwaysChannels;
    draw(makeDefaultMeshBindings(channels & kClothRendererAllChannels));
}

void ClothMeshRenderer::draw(const VertexInputBindings& requested) {
    FreeCloth* cloth = findCloth();
    if (cloth == nullptr || vertexBuffer == nullptr ||
        (cloth->simulatedVertexCount == 0 && cloth->receivedVertexCount == 0)) {
        return;
    }
    const uint32_t channels = requested.channelMask & kClothRendererAllChannels;
    const bool newOutput = cloth->receivedVertexCount != 0;
    // Everything requested is already uploaded, so only new output or lost data forces a refill.
    // If the buffer holds positions and normals and a draw also wants texture coordinates, the
    // other branch refills even without new output.
    if ((channels & ~uploadedChannels) == 0) {
        if (newOutput) {
            // The refresh must come before the refill, which reads the render arrays and counts
            // that the fetch updates.
            refreshFromCloth();
            updateVertexBuffer(channels, missingChannels);
        } else if (vertexBuffer->isVertexDataLost() || vertexBuffer->isIndexDataLost()) {
            updateVertexBuffer(channels, missingChannels);
        }
    } else {
        if (newOutput) {
            refreshFromCloth();
        }
        updateVertexBuffer(channels, missingChannels);
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device != nullptr && propertyBlock != nullptr) {
        device->setMaterialPropertyBlock(propertyBlock);
    }
    // Capped by what was really uploaded, so the draw does not reach past the index data in the
    // buffer.
    const uint32_t indexCount = std::min(cloth->simulatedIndexCount, uploadedIndexCount);
    const uint32_t vertexCount =
        static_cast<uint32_t>(std::min<size_t>(cloth->renderVertexCount, cloth->currentPositions->size()));
    vertexBuffer->draw(requested, 0, indexCount, kClothRendererTopology, 0, vertexCount);
}

// ---- stored form ----

template <typename Kind> void ClothMeshRenderer::transfer(Kind& kind) {
    // The order of these calls is the order of the stored fields, so moving one changes the stored
    // form. The alignment follows the flag to pad the stream after it.
    Component::transfer(kind);
    transferRendererFields(kind);
    kind.transfer(pauseWhileHidden, "pauseWhileHidden");
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ClothMeshRenderer, ClothMeshRenderer::kClassName);

void registerClothMeshRendererClass() {
    // The base class record must exist before this class is added with it as parent.
    if (findClassRecord(Renderer::kClassId) == nullptr) {
        registerRendererClass();
    }
    addClassRecord(ClothMeshRenderer::kClassId, Renderer::kClassId, ClothMeshRenderer::kClassName,
                   static_cast<int32_t>(sizeof(ClothMeshRenderer)), createClothMeshRendererObject, false);
}

} // namespace vireo
