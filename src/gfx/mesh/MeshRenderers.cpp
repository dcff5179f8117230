/*
 * Carries a mesh from the component that names it to the renderer that draws it, and decides which
 * mesh a draw uses. setMesh, awake and the component-added message lead to propagateMesh, which
 * passes the reference to the renderer, where refreshMesh resolves it, caches the pointer and
 * joins the mesh's users list. Later mesh and transform messages rebuild nothing themselves: they
 * raise scaleCheckPending or scaledCopyDirty or mark state dirty, and getMeshToDraw does the
 * pending work when a draw or a pool index asks for it. The functions at the end register both
 * classes and connect their messages to these methods.
 */
#include "gfx/mesh/MeshRenderers.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/StoredReference.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/mesh/UnskinnedBatching.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>

namespace vireo {

// ---- MeshLink ----

void MeshLink::awake(int32_t mode) {
    Component::awake(mode);
    // The renderer does not store a mesh reference of its own, so a loaded renderer gets its mesh
    // from this call or from a later component-added message.
    propagateMesh();
}

Mesh* MeshLink::getSharedMesh() const {
    return resolveStored<Mesh>(mesh, this, "mesh");
}

namespace {
MeshLinkMeshListener g_meshLinkMeshListener = nullptr;
} // namespace

void setMeshLinkMeshListener(MeshLinkMeshListener listener) {
    g_meshLinkMeshListener = listener;
}

void MeshLink::setMesh(int32_t meshInstanceId) {
    mesh.instanceId = meshInstanceId;
    propagateMesh();
    // The listener runs after the renderer has been updated, and also when the id is the same as
    // before. A link without an entity only stores the reference.
    if (g_meshLinkMeshListener != nullptr && getEntity() != nullptr) {
        g_meshLinkMeshListener(*getEntity(), mesh);
    }
}

void MeshLink::propagateMesh() {
    Entity* owner = getEntity();
    if (owner == nullptr) {
        return;
    }
    auto* renderer =
        static_cast<UnskinnedRenderer*>(owner->findComponentByClassId(UnskinnedRenderer::kClassId));
    // Comparing ids first keeps repeated calls cheap: awake and component-added messages may
    // arrive when the renderer already holds this mesh.
    if (renderer != nullptr && renderer->getMeshReference().instanceId != mesh.instanceId) {
        renderer->setMeshReference(mesh);
    }
}

Mesh* MeshLink::getInstanceMesh() {
    Mesh* shared = getSharedMesh();
    Mesh* owned = Mesh::instantiateForOwner(shared, this);
    // Getting the same mesh back means there is no new copy to store. Otherwise the copy replaces
    // the link's reference and reaches the renderer through setMesh.
    if (owned != shared) {
        setMeshFromObject(owned);
    }
    return owned;
}

template <typename Kind> void MeshLink::transfer(Kind& kind) {
    Component::transfer(kind);
    transferObjectReferenceField(kind, mesh, "mesh", "ObjectReference<Mesh>", 0x800);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(MeshLink, MeshLink::kClassName);

Object* createMeshLink(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(MeshLink, label, label, mode);
}

// ---- UnskinnedRenderer ----

UnskinnedRenderer::UnskinnedRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererKindMesh, label, mode) {
    meshUserNode.object = this;
}

UnskinnedRenderer::~UnskinnedRenderer() {
    releaseScaledCopy();
    // The node is a member of this renderer, so it has to leave the mesh's list before the
    // renderer's memory goes; otherwise the list would keep a dangling entry.
    meshUserNode.unlink();
}

void UnskinnedRenderer::awake(int32_t mode) {
    Renderer::awake(mode);
    refreshMesh();
}

void UnskinnedRenderer::setMeshReference(ObjectReference reference) {
    meshReference = reference;
    refreshMesh();
}

void UnskinnedRenderer::refreshMesh() {
    Mesh* resolved = resolveStored<Mesh>(meshReference, this, "mesh");
    // The test is on the resolved pointer, not on the id. After an unload cachedMesh is null, so
    // resolving the same reference again counts as a change and links the renderer anew.
    if (resolved == cachedMesh) {
        return;
    }
    if (cachedMesh != nullptr) {
        clearStaticBatchInfo(); // the static batch held the old mesh's geometry
    }
    // A scaled copy made from the old mesh can still exist here. The two flags make the next
    // getMeshToDraw examine the scale and refill that copy from the new mesh, even if the matrix
    // is unchanged.
    scaleCheckPending = 1;
    scaledCopyDirty = 1;
    cachedMesh = resolved;
    // The node sits in one users list at a time, so it leaves the old mesh before it joins the new
    // one. With a null mesh it stays unlinked.
    meshUserNode.unlink();
    if (resolved != nullptr) {
        resolved->addUser(meshUserNode);
    }
    markBoundsDirty();
}

void UnskinnedRenderer::releaseScaledCopy() {
    if (scaledCopy == nullptr) {
        return;
    }
    // The id is kept in the record that the next line frees, so the mesh has to be destroyed
    // first.
    destroyObjectById(scaledCopy->meshInstanceId);
    VIREO_DELETE(scaledCopy, kMemLabelRuntimeMesh);
    scaledCopy = nullptr;
    scaleCheckPending = 0;
}

void UnskinnedRenderer::setSubsetIndex(int32_t slot, int32_t index) {
    Renderer::setSubsetIndex(slot, index);
    releaseScaledCopy();
}

void UnskinnedRenderer::clearStaticBatchInfo() {
    Renderer::clearStaticBatchInfo();
    setStaticBatchKey(0);
}

void UnskinnedRenderer::setStaticBatchKey(int32_t key) {
    if (key == staticBatchKey) {
        return;
    }
    staticBatchKey = key;
    releaseScaledCopy();
}

namespace {

bool matricesDiffer(const Matrix4x4& a, const Matrix4x4& b) {
    for (int i = 0; i < 16; ++i) {
        // The tolerance is absolute and applies to each element: 2.0 against 2.000005 counts as
        // equal, 2.0 against 2.1 does not. The caller compares with the matrix of the last build,
        // so small changes add up until they cross the limit.
        if (std::fabs(a.m[i] - b.m[i]) > kScaledCopyMatrixTolerance) {
            return true;
        }
    }
    return false;
}

} // namespace

Mesh* UnskinnedRenderer::getMeshToDraw() {
    if (cachedMesh == nullptr) {
        return nullptr;
    }
    // With no check pending, the last decision stands. A batched renderer returns before the flag
    // is cleared, so a scale change that arrives during batching is still examined once the
    // renderer has left the batch.
    if (scaleCheckPending == 0 || isStaticallyBatched()) {
        return scaledCopy != nullptr ? scaledCopy->mesh : cachedMesh;
    }
    scaleCheckPending = 0;
    Transform* transform = getTransform();
    Matrix4x4 main;
    Matrix4x4 nonUniform;
    float uniformScale = 1.0f;
    // A renderer without a transform counts as unit scale. The two matrices are then left
    // unfilled, which is fine because they are read only past the non-uniform test below.
    const uint8_t kind = transform != nullptr ? transform->splitWorldMatrix(main, nonUniform, uniformScale)
                                              : kTransformScaleUnit;
    // Unit and uniform scale need no copy, and a mesh without vertex data in memory has nothing to
    // transform. Both cases draw the cached mesh.
    if ((kind & kTransformScaleNonUniform) == 0 || cachedMesh->vertexData.data == nullptr) {
        releaseScaledCopy();
        scaledCopyDirty = 0;
        return cachedMesh;
    }
    // An existing copy is reused when neither the mesh nor the matrix has changed, for example
    // when the scale was set again to the same value.
    if (scaledCopy == nullptr || scaledCopyDirty != 0 || matricesDiffer(scaledCopy->matrix, nonUniform)) {
        if (scaledCopy == nullptr) {
            Mesh* copy = createRuntimeMesh(kMemLabelRuntimeMesh, kAwakeFieldsCopied);
            if (copy == nullptr) {
                return cachedMesh;
            }
            copy->setInheritedFlags(kScaledCopyInheritedFlags);
            scaledCopy = VIREO_NEW(ScaledMeshCopy, kMemLabelRuntimeMesh);
            scaledCopy->mesh = copy;
            scaledCopy->meshInstanceId = copy->getInstanceId();
        }
        scaledCopyDirty = 0;
        scaledCopy->matrix = nonUniform;
        // A rebuild refills the same mesh object, so its instance id stays valid for
        // releaseScaledCopy.
        scaledCopy->mesh->copyTransformed(*cachedMesh, nonUniform);
    }
    return scaledCopy->mesh;
}

void UnskinnedRenderer::onTransformChanged(uint32_t changeFlags) {
    // Other transform changes leave the choice of mesh alone and only mark the transform dirty.
    if ((changeFlags & kTransformChangedScale) != 0) {
        scaleCheckPending = 1;
    }
    markTransformDirty();
}

int32_t UnskinnedRenderer::getMeshPoolIndex() {
    // Asking for the index can build or refill the scaled copy, since it goes through the same
    // choice as a draw.
    Mesh* mesh = getMeshToDraw();
    return mesh != nullptr ? static_cast<int32_t>(mesh->poolIndex) : 0;
}

void UnskinnedRenderer::updateLocalBounds() {
    const CenterExtentBox zero{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    if (cachedMesh == nullptr) {
        localBounds = zero;
        return;
    }
    // The sub-mesh count is tested here because the clamp below needs an upper limit of at least
    // 0.
    if (!isStaticallyBatched() || cachedMesh->getSubMeshCount() == 0) {
        localBounds = cachedMesh->localBounds;
        return;
    }
    const int32_t last = cachedMesh->getSubMeshCount() - 1;
    const int32_t slots = std::max(getMaterialCount(), 1);
    MinMaxBox box;
    box.setEmpty();
    for (int32_t slot = 0; slot < slots; ++slot) {
        // With 3 sub-meshes last is 2, so a slot mapped to 5 takes the box of sub-mesh 2. A
        // renderer without materials is treated as having one slot.
        const int32_t index = std::clamp(getSubMeshIndex(slot), 0, last);
        const CenterExtentBox& sub = cachedMesh->subMeshes[static_cast<size_t>(index)].localBounds;
        if (slots == 1) {
            localBounds = sub;
            return;
        }
        box.encapsulate(sub.center - sub.extent);
        box.encapsulate(sub.center + sub.extent);
    }
    // Turns corners back into center and extent. Two boxes spanning 0 to 2 and 4 to 6 on one axis
    // give min 0 and max 6, so center 3 and extent 3.
    localBounds = CenterExtentBox{(box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f};
}

void UnskinnedRenderer::onMeshDataChanged() {
    // The mesh pointer is the same as before, so refreshMesh would see no change. The flags are
    // what make the scaled copy follow the edited vertices.
    scaleCheckPending = 1;
    scaledCopyDirty = 1;
    markBoundsDirty();
}

VertexInputBindings makeDefaultMeshBindings(uint32_t channelMask) {
    VertexInputBindings bindings;
    for (int channel = 0; channel < kVertexChannelCount; ++channel) {
        // Bit n of the mask stands for channel n: a mask of 5 binds channels 0 and 2.
        if ((channelMask & (1u << channel)) != 0) {
            bindings.bind(channel, vertexInputDefaultSlot(channel));
        }
    }
    return bindings;
}

void UnskinnedRenderer::drawSubMesh(int32_t subMeshIndex) {
    Mesh* mesh = getMeshToDraw();
    // An empty mesh has to leave here, since std::clamp is undefined when the upper limit, here
    // -1, is below the lower one.
    if (mesh == nullptr || mesh->getSubMeshCount() == 0) {
        return;
    }
    const int32_t clamped = std::clamp(subMeshIndex, 0, mesh->getSubMeshCount() - 1);
    if (mesh->getGpuBufferForChannels(mesh->getChannelMask()) == nullptr) {
        return;
    }
    drawMeshSubMesh(makeDefaultMeshBindings(mesh->getChannelMask()), *mesh, clamped);
}

void UnskinnedRenderer::onMeshChanged(bool unloaded) {
    // The pointer is dropped but meshReference stays, so a later refreshMesh can resolve it again.
    // Until then the bounds are a zero box and nothing is drawn.
    if (unloaded) {
        cachedMesh = nullptr;
        meshUserNode.unlink();
    }
    markBoundsDirty();
}

template <typename Kind> void UnskinnedRenderer::transfer(Kind& kind) {
    Component::transfer(kind);
    transferRendererFields(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(UnskinnedRenderer, UnskinnedRenderer::kClassName);

Object* createUnskinnedRenderer(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(UnskinnedRenderer, label, label, mode);
}

// ---- registration ----

namespace {

int unskinnedRendererMeshChanged(Object* component, int, MessageData*) {
    static_cast<UnskinnedRenderer*>(component)->onMeshChanged(false);
    return 0;
}

int unskinnedRendererMeshDataChanged(Object* component, int, MessageData*) {
    static_cast<UnskinnedRenderer*>(component)->onMeshDataChanged();
    return 0;
}

int unskinnedRendererTransformChanged(Object* component, int, MessageData* data) {
    // A message without data counts as no flags: the transform is still marked dirty, but the
    // scale is not examined.
    const auto flags = data != nullptr ? static_cast<uint32_t>(data->value) : 0u;
    static_cast<UnskinnedRenderer*>(component)->onTransformChanged(flags);
    return 0;
}

int meshLinkComponentAdded(Object* component, int, MessageData*) {
    // Covers a renderer added after the link, so the order in which the two components join the
    // entity does not matter.
    static_cast<MeshLink*>(component)->propagateMesh();
    return 0;
}

int unskinnedRendererMeshUnloaded(Object* component, int, MessageData*) {
    static_cast<UnskinnedRenderer*>(component)->onMeshChanged(true);
    return 0;
}

void meshLinkRegisterClass() {
    // The base class record has to exist before a class derived from it is added. The lookup lets
    // either class be registered first without registering the base twice.
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(MeshLink::kClassId, Component::kClassId, MeshLink::kClassName,
                   static_cast<int32_t>(sizeof(MeshLink)), createMeshLink, false);
}

void unskinnedRendererRegisterClass() {
    if (findClassRecord(Renderer::kClassId) == nullptr) {
        registerRendererClass();
    }
    addClassRecord(UnskinnedRenderer::kClassId, Renderer::kClassId, UnskinnedRenderer::kClassName,
                   static_cast<int32_t>(sizeof(UnskinnedRenderer)), createUnskinnedRenderer, false);
    setRendererBatchDraw(kRendererKindMesh, drawMeshRendererBatch);
}

} // namespace

void registerUnskinnedRendererMessageHandlers() {
    // A data change forces the scaled copy to be refilled, while the bounds-changed message below
    // only marks the bounds dirty. The transform handler is the one that reads its message data,
    // hence its different parameter kind.
    registerMessageHandler(UnskinnedRenderer::kClassId, kMeshDataChangedMessage,
                           unskinnedRendererMeshDataChanged, kMessageParameterNone);
    registerMessageHandler(UnskinnedRenderer::kClassId, kTransformChangedMessage,
                           unskinnedRendererTransformChanged, kMessageParameterValueKindBase);
    registerMessageHandler(UnskinnedRenderer::kClassId, kMeshBoundsChangedMessage,
                           unskinnedRendererMeshChanged, kMessageParameterNone);
    registerMessageHandler(UnskinnedRenderer::kClassId, kMeshUnloadedMessage, unskinnedRendererMeshUnloaded,
                           kMessageParameterNone);
}

void registerMeshLinkMessageHandlers() {
    registerMessageHandler(MeshLink::kClassId, kComponentAddedMessage, meshLinkComponentAdded,
                           Component::kClassId);
}

void registerMeshLinkClassCallbacks() {
    registerClassCallbacks(MeshLink::kClassId, meshLinkRegisterClass, registerMeshLinkMessageHandlers,
                           nullptr, nullptr);
}

void registerUnskinnedRendererClassCallbacks() {
    registerClassCallbacks(UnskinnedRenderer::kClassId, unskinnedRendererRegisterClass,
                           registerUnskinnedRendererMessageHandlers, nullptr, nullptr);
}

} // namespace vireo
