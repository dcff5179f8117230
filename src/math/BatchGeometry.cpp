/*
 * Merges small meshes into shared vertex and index memory. The two index functions copy a run and,
 * for strips, stitch it to the run before it, one by plain copy and the other with a shift to a
 * new vertex base. The vertex function interleaves the channels whose source pointer is set, and
 * the sprite function builds such a channel set from a packed sprite before calling it. No
 * capacity is checked, so callers must size the buffers, including up to three extra indices for a
 * strip run.
 */
#include "math/BatchGeometry.h"

#include "math/Matrix4x4.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {
constexpr uint32_t kBatchChannelBytes[kBatchChannelCount] = {12, 12, 4, 8, 8, 16};
constexpr float kBatchScaleEpsilon = 1e-5f;
// What a sprite's flat geometry faces: the viewer down the negative z axis, the texture's u along x.
constexpr float kSpriteGeometryNormal[3] = {0.0f, 0.0f, -1.0f};
constexpr float kSpriteGeometryTangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
} // namespace

int32_t appendStripIndices(uint16_t* buffer, int32_t writtenCount, const uint16_t* source, int32_t count,
                           bool strip) {
    if (count <= 0) {
        return writtenCount;
    }
    int32_t n = writtenCount;
    // Two extra indices keep the position's parity and the odd-count padding below makes each run
    // end on an even total, so every run starts at an even position. Runs of 5 and 4 give 5 + 1 =
    // 6, then 6 + 2 + 4 = 12.
    if (strip && n > 0) {
        buffer[n] = buffer[n - 1];
        buffer[n + 1] = source[0];
        n += 2;
    }
    std::memcpy(buffer + n, source, static_cast<size_t>(count) * sizeof(uint16_t));
    n += count;
    if (strip && (count & 1) != 0) {
        buffer[n] = buffer[n - 1];
        ++n;
    }
    return n;
}

int32_t appendOffsetIndices(uint16_t* destination, const uint16_t* source, int32_t count, int32_t oldBase,
                            int32_t newBase, bool strip) {
    if (count <= 0) {
        return 0;
    }
    // A negative move wraps and still lands right: from base 100 to 40 delta is 65476, and index
    // 103 becomes 65579 - 65536 = 43.
    const uint16_t delta = static_cast<uint16_t>(newBase - oldBase);
    int32_t n = 0;
    // A newBase other than 0 means a run already precedes this one, so destination[-1] must be
    // readable and hold its last index.
    if (strip && newBase != 0) {
        destination[0] = destination[-1];
        destination[1] = static_cast<uint16_t>(source[0] + delta);
        n = 2;
    }
    for (int32_t i = 0; i < count; ++i) {
        destination[n + i] = static_cast<uint16_t>(source[i] + delta);
    }
    n += count;
    if (strip && (count & 1) != 0) {
        destination[n] = destination[n - 1];
        ++n;
    }
    return n;
}

int32_t transformVerticesIntoBuffer(void* destination, const Matrix4x4& matrix,
                                    const BatchVertexSources& sources, int32_t count) {
    const float column0 =
        std::sqrt(matrix.m[0] * matrix.m[0] + matrix.m[1] * matrix.m[1] + matrix.m[2] * matrix.m[2]);
    // With a uniform scale of 2 the factor is 0.5, so unit normals stay unit length. A column near
    // zero keeps the factor 1 instead of dividing by it.
    const float inverseScale = column0 > kBatchScaleEpsilon ? 1.0f / column0 : 1.0f;

    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int32_t v = 0; v < count; ++v) {
        for (int c = 0; c < kBatchChannelCount; ++c) {
            const uint8_t* source = static_cast<const uint8_t*>(sources.pointers[c]);
            // An absent channel leaves no gap, so the vertex size is the sum of the present
            // channels: position, colour and one texture coordinate take 24 bytes.
            if (source == nullptr) {
                continue;
            }
            source += static_cast<size_t>(sources.strides[c]) * static_cast<size_t>(v);
            if (c == 0) {
                Vector3 p;
                std::memcpy(&p, source, sizeof(p));
                const Vector3 q = matrix.multiplyPoint3(p);
                std::memcpy(out, &q, sizeof(q));
            } else if (c == 1 || c == 5) {
                Vector3 n;
                std::memcpy(&n, source, sizeof(n));
                const Vector3 r = matrix.multiplyVector3(n) * inverseScale;
                std::memcpy(out, &r, sizeof(r));
                if (c == 5) {
                    std::memcpy(out + 12, source + 12, sizeof(float)); // handedness
                }
            } else {
                std::memcpy(out, source, kBatchChannelBytes[c]);
            }
            out += kBatchChannelBytes[c];
        }
    }
    return count;
}

void appendSpriteGeometry(void* destinationVertices, uint16_t* destinationIndices, uint32_t channelMask,
                          const Matrix4x4& matrix, const void* spriteVertices, int32_t vertexCount,
                          const uint16_t* sourceIndices, int32_t indexCount, uint32_t color,
                          int32_t vertexBase) {
    const auto* sprite = static_cast<const uint8_t*>(spriteVertices);
    // Zeroed strides make the normal, colour and tangent repeat for every vertex, and the null
    // pointer left in channel 4 omits it.
    BatchVertexSources sources{};
    sources.pointers[0] = sprite;
    sources.strides[0] = kSpriteVertexBytes;
    if ((channelMask & kBatchChannelBitNormal) != 0) {
        sources.pointers[1] = kSpriteGeometryNormal;
    }
    sources.pointers[2] = &color;
    sources.pointers[3] = sprite + kSpriteVertexUvOffset;
    sources.strides[3] = kSpriteVertexBytes;
    if ((channelMask & kBatchChannelBitTangent) != 0) {
        sources.pointers[5] = kSpriteGeometryTangent;
    }
    if (vertexCount > 0) {
        transformVerticesIntoBuffer(destinationVertices, matrix, sources, vertexCount);
    }
    const uint16_t base = static_cast<uint16_t>(vertexBase);
    for (int32_t i = 0; i < indexCount; ++i) {
        destinationIndices[i] = base != 0 ? static_cast<uint16_t>(sourceIndices[i] + base) : sourceIndices[i];
    }
}

} // namespace vireo
