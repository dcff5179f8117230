#pragma once
// The two components that draw a static mesh: MeshLink (class 33) holds the reference to the Mesh and hands
// it to the UnskinnedRenderer (class 23) on the same entity, which draws one sub-mesh per material slot
// from the mesh's device buffer and takes its local bounds from the mesh. The renderer links itself into
// the mesh's users list and follows the mesh's messages.

#include "core/objects/ObjectReference.h"
#include "gfx/mesh/Mesh.h"
#include "render/Renderer.h"
#include "world/entities/Component.h"

namespace vireo {

class UnskinnedRenderer;

class MeshLink : public Component {
public:
    static constexpr int32_t kClassId = 33;
    static constexpr char kClassName[] = "MeshLink";

    MeshLink(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    void awake(int32_t mode) override;

    // Stores the mesh and hands it to the entity's unskinned renderer, when there is one.
    void setMesh(int32_t meshInstanceId);
    void setMeshFromObject(Mesh* mesh) { setMesh(mesh != nullptr ? mesh->getInstanceId() : 0); }
    Mesh* getSharedMesh() const;
    // Hands the link's mesh to the entity's renderer when the renderer holds another (also when a component
    // is added to the entity).
    void propagateMesh();
    // The mesh owned by this link (a private copy of the shared mesh made on first use), stored as the
    // link's mesh.
    Mesh* getInstanceMesh();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ObjectReference mesh;
};

// Told the link's new mesh whenever MeshLink::setMesh runs, for the entity's mesh users that live above
// this library (the older particles' mesh emitter); one listener, null for none.
using MeshLinkMeshListener = void (*)(Entity& entity, ObjectReference mesh);
void setMeshLinkMeshListener(MeshLinkMeshListener listener);

// The private copy an unskinned renderer draws under non-uniform scale: the matrix it was built with and
// the copy.
struct ScaledMeshCopy {
    Matrix4x4 matrix;
    Mesh* mesh = nullptr;
    // The copy is a registered object that a world tear-down may delete before its renderer: the renderer
    // destroys it by id, which does nothing once it is gone.
    int32_t meshInstanceId = 0;
};

// Element-wise tolerance under which a non-uniform scale matrix counts as unchanged.
inline constexpr float kScaledCopyMatrixTolerance = 1e-5f;
// The scaled copy's inherited flags: hidden and never saved, as it exists only to be drawn.
inline constexpr uint32_t kScaledCopyInheritedFlags = 13;

class UnskinnedRenderer : public Renderer {
public:
    static constexpr int32_t kClassId = 23;
    static constexpr char kClassName[] = "UnskinnedRenderer";

    UnskinnedRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~UnskinnedRenderer() override;
    int32_t getClassId() const override { return kClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    void awake(int32_t mode) override;

    ObjectReference getMeshReference() const { return meshReference; }
    void setMeshReference(ObjectReference reference);
    // Resolves the reference; on a change moves the renderer to the new mesh's users and dirties bounds.
    void refreshMesh();
    // The cached mesh, or under non-uniform scale a private copy with that scale applied to the vertices
    // (made or rebuilt only after a scale or mesh change, never while statically batched).
    Mesh* getMeshToDraw();
    void releaseScaledCopy();
    // A new mapping of slots to sub-meshes: the scaled copy was made for the old one and goes.
    void setSubsetIndex(int32_t slot, int32_t index) override;
    // The transform-changed message: a scale change makes the next draw examine the scale again.
    void onTransformChanged(uint32_t changeFlags);

    // The mesh's bounds; while statically batched, the bounds of the sub-meshes the material slots draw.
    void updateLocalBounds() override;
    // Draws the sub-mesh of the slot from the mesh's device buffer (a slot past the sub-meshes draws the
    // last one; a mesh without sub-meshes draws nothing).
    void drawSubMesh(int32_t subMeshIndex) override;
    // The mesh's messages.
    void onMeshChanged(bool unloaded);
    void onMeshDataChanged();

    // The instance id of the combined mesh while the renderer is statically batched, else 0.
    int32_t getStaticBatchKey() const { return staticBatchKey; }
    bool isStaticallyBatched() const { return staticBatchKey != 0; }
    // The draw interface's batch key is the static batch's.
    int32_t getBatchKey() const override { return staticBatchKey; }
    // Joins the static batch of the combined mesh (0: leaves it); a change releases the scaled copy, which a
    // statically batched renderer never draws.
    void setStaticBatchKey(int32_t key);
    // The base's mapping and root, then the batch key.
    void clearStaticBatchInfo() override;
    // The drawn mesh's index in the meshes' pool; 0 without a mesh.
    int32_t getMeshPoolIndex();

    MeshUserNode meshUserNode;
    Mesh* cachedMesh = nullptr;
    int32_t staticBatchKey = 0;
    ObjectReference meshReference;
    ScaledMeshCopy* scaledCopy = nullptr;
    uint8_t scaleCheckPending = 1;
    uint8_t scaledCopyDirty = 0;

protected:
    // Out of the scene: the scaled copy is made again when the renderer draws again.
    void afterLeavingScene() override { releaseScaledCopy(); }
};

// The mesh's channels on their default input slots: the mapping the mesh renderers draw with while the
// render loop hands them no pass of a material.
VertexInputBindings makeDefaultMeshBindings(uint32_t channelMask);

Object* createMeshLink(MemoryLabel label, ObjectCreationMode mode);
Object* createUnskinnedRenderer(MemoryLabel label, ObjectCreationMode mode);
// Class registrations of both components (the renderer's mesh message handlers at class initialisation).
void registerMeshLinkClassCallbacks();
void registerUnskinnedRendererClassCallbacks();
void registerUnskinnedRendererMessageHandlers();
void registerMeshLinkMessageHandlers();

} // namespace vireo
