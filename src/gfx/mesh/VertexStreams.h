#pragma once
// Routines over strided vertex streams (element i at base + i * stride): smooth vertex normals of a
// triangle list, the transform of a set of vertex streams into one interleaved stream, filling a stream
// with one vector, and the component size of a vertex channel format.

#include "math/Matrix4x4.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

// Bytes of one component by format code: float 4, half 2, unsigned and signed bytes 1, any other code 0.
extern const uint8_t kVertexFormatComponentSizes[256];

// Below this length of the matrix's first column the normals are not rescaled.
inline constexpr float kNormalScaleTolerance = 1e-5f;

inline uint32_t getVertexFormatComponentSize(uint32_t format) {
    return kVertexFormatComponentSizes[format % 256];
}

void fillStridedVector3(uint8_t* destination, uint32_t stride, uint32_t count, const Vector3& value);

// The unit vector, or the zero vector for a vector of length 0.
Vector3 normalizeVector3OrZero(const Vector3& v);

// Zeroes the normals, adds each triangle's unnormalised face normal to its three vertices (triangles with
// an index not below vertexCount are skipped), then normalises every normal (a vertex on no triangle keeps
// zero).
void computeVertexNormals(const uint8_t* positions, uint32_t positionStride, const uint32_t* triangles,
                          uint32_t triangleCount, uint8_t* normals, uint32_t normalStride,
                          uint32_t vertexCount);

// Writes, per vertex: the transformed position (3 floats), then those of normal (3 floats), colour
// (4 bytes), first and second texture coordinates (2 floats each) and tangent (4 floats) whose input is not
// null. Normals and tangents' xyz go through the upper 3x3 divided by the length of the first column (not
// renormalised per vertex; exact for uniform scale only). Returns the output's end.
struct VertexStreamInput {
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
};
uint8_t* transformVertexStreams(VertexStreamInput positions, VertexStreamInput normals,
                                VertexStreamInput colors, VertexStreamInput uv0, VertexStreamInput uv1,
                                VertexStreamInput tangents, uint8_t* output, const Matrix4x4& matrix,
                                uint32_t vertexCount);

} // namespace vireo
