#pragma once
// The cooking calls through which the engine turns a mesh description into a cooked stream: a convex mesh
// (CVXM chunk), a triangle mesh (MESH chunk) or a cloth mesh (CLTH chunk), and the re-cook that scales a
// cooked convex mesh. Each validates its description, builds with the builder of its kind and writes one
// chunk, byte-swapped when the cooking target is big-endian. They run only while cooking is started, on the
// thread that started it, and answer false without a report for a description they refuse.

#include "physics-sdk/foundation/cooking/MeshDescriptionFlags.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsStream;
struct ClothMeshDescription;

// MeshDescription::flags.
inline constexpr uint32_t kConvexFlagComputeHull = 4;   // the convex mesh is the hull of the points
inline constexpr uint32_t kConvexFlagInflate = 8;       // with kConvexFlagComputeHull: inflate the hull
inline constexpr uint32_t kConvexFlagSaveOption = 0x20; // the hull is saved with plain-float normals
// MeshDescription::heightAxis for a mesh without a height axis.
inline constexpr uint32_t kHeightAxisNone = 255;

// What the engine fills for the cooking calls. A convex description uses the first seven fields; the
// triangle-mesh form all thirteen, in this order.
struct MeshDescription {
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    uint32_t pointStride = 0;    // bytes from one point (three floats) to the next
    uint32_t triangleStride = 0; // bytes from one triangle (three indices) to the next
    const void* points = nullptr;
    const void* triangles = nullptr; // may be null
    uint32_t flags = 0;
    uint32_t materialIndexStride = 0;
    const uint16_t* materialIndices = nullptr; // one per triangle, may be null
    uint32_t heightAxis = kHeightAxisNone;     // 0, 1, 2 or kHeightAxisNone
    float heightLimit = 0.0f;
    const void* extraData = nullptr; // may be null
    float flatEdgeTolerance = 0.0f;
};

// Each returns false, without a report, when cooking is not started, the description is refused or the
// build fails; true once the chunk is written.
bool cookConvexMesh(const MeshDescription& description, PhysicsStream& stream);
bool cookTriangleMesh(const MeshDescription& description, PhysicsStream& stream);
bool cookClothMesh(const ClothMeshDescription& description, PhysicsStream& stream);
// Reads a CVXM chunk, scales the mesh by scale (> 0) and writes it again without the save option.
bool scaleCookedConvexMesh(PhysicsStream& input, float scale, PhysicsStream& output);
// False for more than 65,535 vertices with 16-bit indices, no points, a point stride below 12, or
// triangles with a stride below 6 (16-bit indices) or 12.
bool isValidMeshDescription(const MeshDescription& description);

} // namespace vireo::physicssdk
