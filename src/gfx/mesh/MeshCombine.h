#pragma once
// Combining meshes: several meshes, each with a transform, merged into one destination mesh. Every vertex
// of each instance's mesh is transformed into the destination's space and appended; the selected sub-mesh
// of every instance gives its triangles (into one sub-mesh, or one sub-mesh per instance); second UV sets
// are remapped by each instance's lightmap scale-offset; skin data are concatenated with the bone indices
// shifted past the bind poses of the instances before.

#include "gfx/mesh/Mesh.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"

#include <cstdint>
#include <vector>

namespace vireo {

struct MeshCombineEntry {
    Mesh* mesh = nullptr;
    int32_t subMeshIndex = 0;
    Matrix4x4 transform{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    Vector4 lightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
    int32_t vertexOffset = 0;
};

// Validates the instances (a null mesh or a sub-mesh out of range is warned about and skipped; an
// unreadable source or destination, a source that is the destination, or more vertices than 16-bit
// indices reach is an error that leaves the destination unchanged), then combines vertices and indices,
// recalculates the bounds and lays the destination out in its default stream layout. False after an error.
bool combineMeshes(const std::vector<MeshCombineEntry>& instances, Mesh& destination, bool mergeSubMeshes,
                   bool useTransforms);
void combineMeshVertices(const std::vector<MeshCombineEntry>& instances, const char* name, Mesh& destination,
                         bool useTransforms);
void combineMeshIndices(const std::vector<MeshCombineEntry>& instances, Mesh& destination,
                        bool mergeSubMeshes, bool useInstanceVertexOffsets);
// Appends the instance's sub-mesh as triangles, offset by its base vertex (its own vertexOffset, or the
// running offset, which grows by the mesh's vertex count) and written back to front under a mirroring
// transform; the number of indices written.
uint32_t appendInstanceIndices(std::vector<uint32_t>& scratch, const MeshCombineEntry& instance,
                               bool useInstanceVertexOffsets, uint32_t& runningVertexOffset,
                               std::vector<uint16_t>& output);
void combineSkinData(Mesh& destination, const std::vector<MeshCombineEntry>& instances);
// Copies 16-byte elements from [source, sourceEnd) with sourceStride to destination with destinationStride.
void copyStrided16(const uint8_t* source, uint32_t sourceStride, const uint8_t* sourceEnd,
                   uint8_t* destination, uint32_t destinationStride);

} // namespace vireo
