#pragma once
// The description of a cloth (triangles) or soft body (tetrahedra) that cooking reads and a cooked mesh
// describes itself with, with its flags and its check: values only, so that the SDK's public face can hand
// it to its users (the cooked form is ClothMeshData.h's).

#include <cstdint>

namespace vireo::physicssdk {

// The kinds of primitive a description holds.
inline constexpr uint32_t kClothPrimitiveTriangles = 1;
inline constexpr uint32_t kClothPrimitiveTetrahedra = 2;

// The description's flags, kept in ClothMeshData::flags.
inline constexpr uint32_t kClothMeshFlipWinding = 1;       // triangle corners taken 0, 2, 1
inline constexpr uint32_t kClothMesh16BitIndices = 2;      // source indices are 16-bit
inline constexpr uint32_t kClothMeshBuilderOption = 0x100; // the hierarchy builder's smaller budget
inline constexpr uint32_t kClothMeshWeldVertices = 0x200;  // weld within the tolerance (triangles only)

// What cooking reads and describe writes.
struct ClothMeshDescription {
    uint32_t kind = kClothPrimitiveTriangles;
    uint32_t vertexCount = 0;
    uint32_t positionStride = 0;
    uint32_t triangleCount = 0;
    uint32_t triangleStride = 0;
    uint32_t tetrahedronCount = 0;
    uint32_t tetrahedronStride = 0;
    const void* positions = nullptr;
    const void* triangles = nullptr;
    const void* tetrahedra = nullptr;
    uint32_t levelCount = 0;
    float weldTolerance = 0.0f;
    uint32_t flags = 0;
    uint32_t massStride = 0;
    uint32_t vertexFlagStride = 0;
    const void* masses = nullptr;
    const void* vertexFlags = nullptr;
};

// The validation of cooking: false for a description cooking refuses.
bool isValidClothMeshDescription(const ClothMeshDescription& description);

} // namespace vireo::physicssdk
