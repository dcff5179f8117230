#pragma once
// Mesh cooking: how the engine turns a Mesh asset into the SDK's triangle or convex meshes. The mesh's
// positions and triangles (strips turned into lists, equal positions welded) go to the SDK's cooking
// library, which writes the cooked bytes into a MemoryStream; the SDK root then loads a mesh from that
// stream. Main thread only (the cooking library runs on the thread that started it).

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsStream;
} // namespace physicssdk

struct Matrix4x4;
class Mesh;
class MemoryStream;

// The arrays the extraction fills.
inline constexpr MemoryLabel kMemLabelCookingArrays = 58;
// The bit of cookMesh's flags (a transform's scale kind) that mirrors the mesh: the triangles are cooked
// with their windings turned.
inline constexpr uint32_t kCookFlagMirrored = 4;
// The triangle description's flags: 16-bit indices, and with them the turned windings of a mirrored mesh.
inline constexpr uint32_t kCookTriangleFlags = 2;
inline constexpr uint32_t kCookMirroredTriangleFlags = 3;
// The convex description's flags: the convex mesh is the hull of the points.
inline constexpr uint32_t kCookConvexFlags = 4;
// The cosine margin below which two neighbouring triangles count as meeting at a flat edge.
inline constexpr float kCookFlatEdgeTolerance = 0.001f;

// The mesh's triangles as one welded list: positions gets every vertex position, indices the triangles of
// every sub-mesh in order (lists as they are, strips as lists without their degenerate triangles and with
// every odd one turned back), then positions whose three coordinates are equal become one: positions is
// compacted, remap gets the new index of every old vertex and indices are rewritten through it. False for
// a mesh without vertices; false with an error report (naming the mesh) for a mesh whose vertex data is
// not kept in memory, a sub-mesh of another topology, or an index past the vertices.
bool extractMeshTriangles(const Mesh& mesh, DynamicArray<Vector3>& positions, DynamicArray<uint16_t>& indices,
                          DynamicArray<uint16_t>& remap);

// Cooks the mesh into the stream: extracted, its positions moved by transform when flags is not 0, a lone
// triangle doubled, then cooked as a convex hull or a triangle mesh. The cooking library's answer; false
// when the extraction fails.
bool cookMesh(const Mesh& mesh, bool convex, const Matrix4x4& transform, uint32_t flags,
              physicssdk::PhysicsStream& stream);

// A new owned stream of capacity 0 holding the mesh cooked with the identity and no flags; empty when the
// cooking failed. The caller hands it back to releaseCookedStream.
MemoryStream* cookMeshToNewStream(const Mesh& mesh, bool convex);
void releaseCookedStream(MemoryStream* stream);

// The SDK mesh cooked from the mesh (physicssdk::PhysicsConvexMesh* when convex, else
// physicssdk::PhysicsTriangleMesh*), made by the engine's SDK root; null when the cooking or the load
// fails or no SDK runs.
void* createSdkMeshFromMesh(const Mesh& mesh, bool convex, const Matrix4x4& transform, uint32_t flags);
// The SDK mesh made from a cooked stream, read from its start; null on failure or without an SDK.
void* createSdkMeshFromStream(bool convex, MemoryStream& stream);

} // namespace vireo
