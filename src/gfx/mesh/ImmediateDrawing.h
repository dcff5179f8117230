#pragma once
// Immediate drawing: what scripts and a few engine parts draw at once, outside the render loop's batches.
// One sub-mesh of a mesh with the current pass, a whole mesh at a matrix from the current camera's view,
// and vertices that the bound program generates without any mesh (procedural draws, with their arguments
// given or read from an element buffer). The draws go through the current graphics device; with none they
// do nothing.

#include "gfx/device/DeviceTypes.h"
#include "math/VertexInputBindings.h"

#include <cstdint>

namespace vireo {

class GpuElementBuffer;
class Mesh;
class VertexBuffer;
struct Matrix4x4;
struct Quaternion;
struct Vector3;

// How drawMeshNow sets the device's world matrix: the transform kind of GraphicsDevice::
// setWorldMatrixAndType. A mesh drawn at a position and rotation is plain; one drawn at a given matrix may
// scale, so its normals are rescaled.
inline constexpr uint32_t kImmediateTransformPlain = 0;
inline constexpr uint32_t kImmediateTransformScaled = 1;
// drawMeshNow's sub-mesh index that draws every sub-mesh.
inline constexpr int32_t kImmediateAllSubMeshes = -1;

// Draws one sub-mesh of the mesh from its device buffer; the index is clamped to the last sub-mesh.
// Nothing for a mesh without sub-meshes.
void drawMeshRange(VertexBuffer& gpuBuffer, const Mesh& mesh, const VertexInputBindings& passBinding,
                   int32_t subMeshIndex);
// The mesh's device buffer for the pass's vertex channels, then drawMeshRange; nothing without a buffer.
void drawMeshSubMesh(const VertexInputBindings& passBinding, Mesh& mesh, int32_t subMeshIndex);

// Draws the sub-mesh (every one for kImmediateAllSubMeshes) at the matrix with the transform kind, from
// the current camera's view when there is one; the device's view and world matrices are put back after.
void drawMeshNow(Mesh& mesh, const VertexInputBindings& passBinding, const Matrix4x4& matrix,
                 int32_t subMeshIndex, uint32_t transformKind);
// drawMeshNow at the position and rotation, plain.
void drawMeshNowAt(const VertexInputBindings& passBinding, Mesh& mesh, const Vector3& position,
                   const Quaternion& rotation, int32_t subMeshIndex);
// drawMeshNow at the matrix, scaled.
void drawMeshNowWithMatrix(const VertexInputBindings& passBinding, Mesh& mesh, const Matrix4x4& matrix,
                           int32_t subMeshIndex);

// Draws vertexCount generated vertices instanceCount times and counts one draw call of vertexCount x
// instanceCount vertices and primitives. Two or more instances need instancing: without it, reported and
// nothing drawn.
void drawProcedural(int32_t topology, int32_t vertexCount, int32_t instanceCount);
// Draws generated vertices with the arguments the element buffer holds at the byte offset and counts one
// draw call (one vertex, one primitive). Needs instancing and compute, and a buffer with a device buffer;
// otherwise reported and nothing drawn.
void drawProceduralIndirect(int32_t topology, const GpuElementBuffer* argumentBuffer, int32_t argumentOffset);

} // namespace vireo
