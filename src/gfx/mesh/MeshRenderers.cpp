#include "gfx/mesh/MeshRenderers.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>

namespace vireo {

// ---- MeshLink ----

void MeshLink::awake(int32_t mode) {
    Component::awake(mode);
    propagateMesh();
}

Mesh* MeshLink::getSharedMesh() const {
    return static_cast<Mesh*>(mesh.resolveChecked(Mesh::kClassId));
}

void MeshLink::setMesh(int32_t meshInstanceId) {
    mesh.instanceId = meshInstanceId;
    propagateMesh();
}

void MeshLink::propagateMesh() {
    Entity* owner = getEntity();
    if (owner == nullptr) {
        return;
    }
    auto* renderer =
        static_cast<UnskinnedRenderer*>(owner->findComponentByClassId(UnskinnedRenderer::kClassId));
    if (renderer != nullptr && renderer->getMeshReference().instanceId != mesh.instanceId) {
        renderer->setMeshReference(mesh);
    }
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
    Mesh* resolved = static_cast<Mesh*>(meshReference.resolveChecked(Mesh::kClassId));
    if (resolved == cachedMesh) {
        return;
    }
    cachedMesh = resolved;
    meshUserNode.unlink();
    if (resolved != nullptr) {
        resolved->addUser(meshUserNode);
    }
    markBoundsDirty();
}

void UnskinnedRenderer::updateLocalBounds() {
    localBounds = cachedMesh != nullptr ? cachedMesh->localBounds
                                        : CenterExtentBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
}

void UnskinnedRenderer::drawSubMesh(int32_t subMeshIndex) {
    Mesh* mesh = getMeshToDraw();
    if (mesh == nullptr || mesh->getSubMeshCount() == 0) {
        return;
    }
    const int32_t clamped = std::clamp(subMeshIndex, 0, mesh->getSubMeshCount() - 1);
    if (mesh->getGpuBufferForChannels(mesh->getChannelMask()) == nullptr) {
        return;
    }
    drawMeshSubMesh(VertexInputBindings(), *mesh, clamped);
}

void UnskinnedRenderer::onMeshChanged(bool unloaded) {
    if (unloaded) {
        cachedMesh = nullptr;
        meshUserNode.unlink();
    }
    markBoundsDirty();
}

Object* createUnskinnedRenderer(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(UnskinnedRenderer, label, label, mode);
}

// ---- registration ----

namespace {

int unskinnedRendererMeshChanged(Object* component, int, MessageData*) {
    static_cast<UnskinnedRenderer*>(component)->onMeshChanged(false);
    return 0;
}

int unskinnedRendererMeshUnloaded(Object* component, int, MessageData*) {
    static_cast<UnskinnedRenderer*>(component)->onMeshChanged(true);
    return 0;
}

void meshLinkRegisterClass() {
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
}

} // namespace

void registerUnskinnedRendererMessageHandlers() {
    registerMessageHandler(UnskinnedRenderer::kClassId, kMeshDataChangedMessage, unskinnedRendererMeshChanged,
                           kMessageParameterNone);
    registerMessageHandler(UnskinnedRenderer::kClassId, kMeshBoundsChangedMessage,
                           unskinnedRendererMeshChanged, kMessageParameterNone);
    registerMessageHandler(UnskinnedRenderer::kClassId, kMeshUnloadedMessage, unskinnedRendererMeshUnloaded,
                           kMessageParameterNone);
}

void registerMeshLinkClassCallbacks() {
    registerClassCallbacks(MeshLink::kClassId, meshLinkRegisterClass, nullptr, nullptr, nullptr);
}

void registerUnskinnedRendererClassCallbacks() {
    registerClassCallbacks(UnskinnedRenderer::kClassId, unskinnedRendererRegisterClass,
                           registerUnskinnedRendererMessageHandlers, nullptr, nullptr);
}

} // namespace vireo
