#pragma once
// TerrainPatchDrawItem: the one-frame draw of one patch node of a PatchLodRenderer. It has no mesh: when
// the camera draws it, it makes sure the node holds a vertex buffer (taken from the renderer's pool), that
// the buffer holds the patch's 17 x 17 vertices when the node asks for new vertices and the index list of
// its edge mask when it asks for new indices, and draws the node from that buffer.
//
// Patch vertex (i, j), i along x and j along z, both 0 to 16, is number 17 i + j: position (sample
// ((16 x + i) 2^level, (16 z + j) 2^level) in terrain space), the normal read across the terrain's borders
// into its neighbours, and the texture coordinate of the sample over the grid (the second texture
// coordinate reads the same data). Items come from a pool of their own blocks.

#include "gfx/mesh/QueuedMeshDraw.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class PatchLodRenderer;
class TerrainHeightGrid;
class VertexBuffer;
struct PatchLodNode;
struct PatchDrawRange;

// The interleaved patch vertex: position, normal, texture coordinate.
struct TerrainPatchVertex {
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(TerrainPatchVertex) == 32, "a patch vertex is 32 bytes");

class TerrainPatchDrawItem : public QueuedMeshDraw {
public:
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void setPatch(PatchLodRenderer* renderer, PatchLodNode* node) {
        patchRenderer = renderer;
        patchNode = node;
    }
    // Fills what the node asks for, then draws it.
    void drawSubMesh(int32_t subMeshIndexValue) override;

    PatchLodRenderer* patchRenderer = nullptr;
    PatchLodNode* patchNode = nullptr;
};

// Queues an item for camera (null: the scene's common list); null when there is no list to join.
TerrainPatchDrawItem* createTerrainPatchDrawItem(const Matrix4x4& matrix, const CenterExtentBox& bounds,
                                                 Material* material, int32_t layer, bool castShadows,
                                                 bool receiveShadows, Camera* camera);
// The pool goes once no item is left.
void releaseTerrainPatchDrawItemPool();
int32_t getLiveTerrainPatchDrawItemCount();

// The 289 vertices of node (x, z, level) into out.
void fillPatchVertices(const TerrainHeightGrid& grid, int32_t x, int32_t z, int32_t level,
                       const PatchLodRenderer* renderer, TerrainPatchVertex* out);
void buildPatchVertices(const TerrainHeightGrid& grid, VertexBuffer& buffer, PatchDrawRange& range, int32_t x,
                        int32_t z, int32_t level, const PatchLodRenderer* renderer);
void uploadPatchIndices(VertexBuffer& buffer, PatchDrawRange& range, int32_t edgeMask);

} // namespace vireo
