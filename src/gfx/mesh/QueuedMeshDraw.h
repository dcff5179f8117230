#pragma once
// Queued mesh draws: a mesh drawn for one frame without an entity (the script layer's draw-mesh calls,
// terrain). A record carries its own world matrix, bounds, material, layer and mesh and joins a camera's
// queued-draw list, or the scene's when no camera is named; culling treats it like a scene renderer, and
// the list's owner truncates the list after rendering, which deletes the records. Records come from two
// pools of fixed-size blocks, made on first use. A record listens to its mesh: once the mesh is gone it
// draws nothing.

#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/mesh/Mesh.h"
#include "render/Renderer.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class Camera;
class Material;
struct CenterExtentBox;

// The tolerance of the uniform-scale test of a queued draw's matrix.
inline constexpr float kQueuedDrawScaleEpsilon = 1e-5f;

class QueuedMeshDraw;

// A record's node on its mesh's users list.
struct QueuedMeshDrawLink : MeshUserNode {
    QueuedMeshDraw* owner = nullptr;
};

class QueuedMeshDraw : public RendererInterface {
public:
    QueuedMeshDraw();
    // Leaves the mesh's users and the camera's sight.
    ~QueuedMeshDraw() override;

    // Blocks of the first pool.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Stores the mesh (joining the front of its users when not null); a sub-mesh index outside the mesh's
    // becomes 0.
    void setMesh(Mesh* value, int32_t subMeshIndexValue);
    // Material, layer (0 outside 0..31), shadow switches, world matrix with its scale class, local and
    // world bounds.
    void setup(const Matrix4x4& matrix, const CenterExtentBox& localBoundsValue, Material* materialValue,
               int32_t layerValue, bool castShadowsValue, bool receiveShadowsValue);

    // Draws with a copy of the block (replacing an earlier copy) and refreshes the property-block hash; the
    // copy goes with the record. The script layer's draw-mesh calls give their block through this.
    void setPropertyBlock(const MaterialPropertyBlock& block);

    void drawSubMesh(int32_t subMeshIndexValue) override;
    int32_t getLayer() const override { return layer; }
    int32_t getMaterialCount() const override { return 1; }
    ObjectReference getMaterialReference(int32_t slot) const override;
    int32_t getSubMeshIndex(int32_t slot) const override;

    QueuedMeshDrawLink meshLink;
    Material* material = nullptr;
    int32_t layer = 0;
    Mesh* mesh = nullptr;
    int32_t subMeshIndex = 0;
    MaterialPropertyBlock* ownedPropertyBlock = nullptr;

protected:
    static void releaseBlock(void* block, bool keyed);
};

class QueuedMeshDrawWithKey : public QueuedMeshDraw {
public:
    // Blocks of the second pool.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    uint16_t getSecondarySortKey() const override { return secondarySortKey; }

    int16_t secondarySortKey = 0;
};

// Queues the mesh for camera (null: the whole scene) and returns the record.
QueuedMeshDraw* queueMeshDraw(const Matrix4x4& matrix, Mesh* mesh, const CenterExtentBox& localBounds,
                              Material* material, int32_t layer, bool castShadows, bool receiveShadows,
                              int32_t subMeshIndex, Camera* camera);
QueuedMeshDraw* queueMeshDrawWithKey(const Matrix4x4& matrix, Mesh* mesh, int16_t secondarySortKey,
                                     const CenterExtentBox& localBounds, Material* material, int32_t layer,
                                     bool castShadows, bool receiveShadows, int32_t subMeshIndex,
                                     Camera* camera);
// With the mesh's own bounds (a zero box without a mesh).
QueuedMeshDraw* queueMeshDrawWithMeshBounds(const Matrix4x4& matrix, Mesh* mesh, Material* material,
                                            int32_t layer, bool castShadows, bool receiveShadows,
                                            int32_t subMeshIndex, Camera* camera);

// The pools go once no record is left (at once when none is); the next queued draw makes them again.
void releaseQueuedMeshDrawPools();
// Records alive (for the tests of the pools).
int32_t getLiveQueuedMeshDrawCount();

} // namespace vireo
