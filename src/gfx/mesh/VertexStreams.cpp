/*
 * Computes smooth normals and bakes a matrix into vertex data, working on raw byte streams where
 * element i starts at base + i * stride. Vectors move in and out through 12-byte copies, so a
 * stream may start at any byte offset inside an interleaved vertex. computeVertexNormals uses the
 * normal stream itself as its accumulator: it clears it with fillStridedVector3, sums face normals
 * into it and normalises it in place. transformVertexStreams goes the other way, from separate
 * strided inputs to one packed output.
 */
#include "gfx/mesh/VertexStreams.h"

#include "gfx/device/VertexChannels.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Copying avoids an aligned float read through a byte pointer; it relies on Vector3 being three
// packed floats.
Vector3 loadVector3(const uint8_t* p) {
    Vector3 v;
    std::memcpy(&v, p, 12);
    return v;
}

} // namespace

// Float, half, unsigned byte and signed byte (format codes 0-3); the rest of the table is 0.
static_assert(kVertexFormatFloat == 0 && kVertexFormatHalf == 1 && kVertexFormatUnsignedByte == 2 &&
                  kVertexFormatSignedByte == 3,
              "the component size table follows the format codes");
// Entries without an initialiser are zero, so codes 4 to 255 give a component size of 0.
const uint8_t kVertexFormatComponentSizes[256] = {4, 2, 1, 1};

// Writes 12 bytes per element and leaves the rest of each stride alone, so other channels of an
// interleaved vertex survive.
void fillStridedVector3(uint8_t* destination, uint32_t stride, uint32_t count, const Vector3& value) {
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(destination + static_cast<size_t>(i) * stride, &value, 12);
    }
}

Vector3 normalizeVector3OrZero(const Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Guards the division. Components so small that their squares underflow to 0 also end here.
    if (length == 0.0f) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    return Vector3{v.x / length, v.y / length, v.z / length};
}

void computeVertexNormals(const uint8_t* positions, uint32_t positionStride, const uint32_t* triangles,
                          uint32_t triangleCount, uint8_t* normals, uint32_t normalStride,
                          uint32_t vertexCount) {
    auto normalAt = [&](uint32_t v) { return normals + static_cast<size_t>(v) * normalStride; };
    fillStridedVector3(normals, normalStride, vertexCount, Vector3{0.0f, 0.0f, 0.0f});
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* tri = triangles + 3ull * t;
        // Must come before the position reads and normal writes below, which index by these
        // values.
        if (tri[0] >= vertexCount || tri[1] >= vertexCount || tri[2] >= vertexCount) {
            continue;
        }
        const Vector3 p0 = loadVector3(positions + static_cast<size_t>(tri[0]) * positionStride);
        const Vector3 p1 = loadVector3(positions + static_cast<size_t>(tri[1]) * positionStride);
        const Vector3 p2 = loadVector3(positions + static_cast<size_t>(tri[2]) * positionStride);
        // The cross product's length is twice the triangle's area, so large triangles weigh more
        // in the sum; a degenerate one adds zero.
        const Vector3 face = crossVector3(p1 - p0, p2 - p0);
        for (int k = 0; k < 3; ++k) {
            const Vector3 sum = loadVector3(normalAt(tri[k])) + face;
            std::memcpy(normalAt(tri[k]), &sum, 12);
        }
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        const Vector3 n = normalizeVector3OrZero(loadVector3(normalAt(v)));
        std::memcpy(normalAt(v), &n, 12);
    }
}

uint8_t* transformVertexStreams(VertexStreamInput positions, VertexStreamInput normals,
                                VertexStreamInput colors, VertexStreamInput uv0, VertexStreamInput uv1,
                                VertexStreamInput tangents, uint8_t* output, const Matrix4x4& matrix,
                                uint32_t vertexCount) {
    // Output is written through a byte pointer, so a local copy keeps those writes from changing
    // the matrix midway.
    const Matrix4x4 m = matrix;
    const float columnLength =
        std::sqrt(m.at(0, 0) * m.at(0, 0) + m.at(1, 0) * m.at(1, 0) + m.at(2, 0) * m.at(2, 0));
    // With a uniform scale of 2 the column length is 2 and r is 0.5, which leaves a pure rotation.
    // A near-zero column keeps r at 1 instead of dividing by it.
    const float r = columnLength > kNormalScaleTolerance ? 1.0f / columnLength : 1.0f;
    float normalMatrix[3][3];
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            normalMatrix[row][column] = m.at(row, column) * r;
        }
    }
    auto rotate = [&](const Vector3& v) {
        return Vector3{normalMatrix[0][0] * v.x + normalMatrix[0][1] * v.y + normalMatrix[0][2] * v.z,
                       normalMatrix[1][0] * v.x + normalMatrix[1][1] * v.y + normalMatrix[1][2] * v.z,
                       normalMatrix[2][0] * v.x + normalMatrix[2][1] * v.y + normalMatrix[2][2] * v.z};
    };
    // Advances the caller-visible end pointer, so the output has no padding: position, normal and
    // uv0 take 12 + 12 + 8 = 32 bytes per vertex.
    auto write = [&](const void* value, size_t bytes) {
        std::memcpy(output, value, bytes);
        output += bytes;
    };
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const Vector3 p = loadVector3(positions.data + static_cast<size_t>(i) * positions.stride);
        // Column 3, the translation, is added to positions only; rotate leaves it out for
        // directions.
        const Vector3 moved{m.at(0, 0) * p.x + m.at(0, 1) * p.y + m.at(0, 2) * p.z + m.at(0, 3),
                            m.at(1, 0) * p.x + m.at(1, 1) * p.y + m.at(1, 2) * p.z + m.at(1, 3),
                            m.at(2, 0) * p.x + m.at(2, 1) * p.y + m.at(2, 2) * p.z + m.at(2, 3)};
        write(&moved, 12);
        if (normals.data != nullptr) {
            const Vector3 n = rotate(loadVector3(normals.data + static_cast<size_t>(i) * normals.stride));
            write(&n, 12);
        }
        if (colors.data != nullptr) {
            write(colors.data + static_cast<size_t>(i) * colors.stride, 4);
        }
        if (uv0.data != nullptr) {
            write(uv0.data + static_cast<size_t>(i) * uv0.stride, 8);
        }
        if (uv1.data != nullptr) {
            write(uv1.data + static_cast<size_t>(i) * uv1.stride, 8);
        }
        if (tangents.data != nullptr) {
            const uint8_t* t = tangents.data + static_cast<size_t>(i) * tangents.stride;
            const Vector3 xyz = rotate(loadVector3(t));
            write(&xyz, 12);
            // The fourth float is copied unchanged, since the matrix applies to xyz alone.
            write(t + 12, 4);
        }
    }
    return output;
}

} // namespace vireo
