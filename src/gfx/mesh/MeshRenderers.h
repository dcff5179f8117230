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
    // Hands the link's mesh to the entity's renderer when the renderer holds another.
    void propagateMesh();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ObjectReference mesh;
};

class UnskinnedRenderer : public Renderer {
public:
    static constexpr int32_t kClassId = 23;
    static constexpr char kClassName[] = "UnskinnedRenderer";

    UnskinnedRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~UnskinnedRenderer() override;
    int32_t getClassId() const override { return kClassId; }
    void awake(int32_t mode) override;

    ObjectReference getMeshReference() const { return meshReference; }
    void setMeshReference(ObjectReference reference);
    // Resolves the reference; on a change moves the renderer to the new mesh's users and dirties bounds.
    void refreshMesh();
    Mesh* getMeshToDraw() const { return cachedMesh; }

    void updateLocalBounds() override;
    // Draws the sub-mesh of the slot from the mesh's device buffer (a slot past the sub-meshes draws the
    // last one; a mesh without sub-meshes draws nothing).
    void drawSubMesh(int32_t subMeshIndex) override;
    // The mesh's messages.
    void onMeshChanged(bool unloaded);

    // The instance id of the combined mesh while the renderer is statically batched, else 0.
    int32_t getStaticBatchKey() const { return staticBatchKey; }

    MeshUserNode meshUserNode;
    Mesh* cachedMesh = nullptr;
    int32_t staticBatchKey = 0;
    ObjectReference meshReference;
};

Object* createMeshLink(MemoryLabel label, ObjectCreationMode mode);
Object* createUnskinnedRenderer(MemoryLabel label, ObjectCreationMode mode);
// Class registrations of both components (the renderer's mesh message handlers at class initialisation).
void registerMeshLinkClassCallbacks();
void registerUnskinnedRendererClassCallbacks();
void registerUnskinnedRendererMessageHandlers();

} // namespace vireo
