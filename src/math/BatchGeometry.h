#pragma once
// Geometry appended to dynamic batches: 16-bit index runs joined into one strip or list and moved to a new
// vertex base, and interleaved vertices transformed into a batch's vertex memory. Pure functions: they
// write only their outputs and allocate nothing.

#include <cstdint>

namespace vireo {

struct Matrix4x4;

// Appends count indices to buffer, which holds writtenCount already. With strip set and writtenCount above
// 0, the last written index is repeated and the first source index appended (two degenerate triangles join
// the strips); with strip set and an odd source count the last index is repeated once more so the next run
// keeps its winding. Returns the new count.
int32_t appendStripIndices(uint16_t* buffer, int32_t writtenCount, const uint16_t* source, int32_t count,
                           bool strip);

// Writes count source indices moved by (newBase - oldBase) in 16-bit arithmetic. With strip set and newBase
// other than 0, the index just before destination is repeated and the first moved index appended first; with
// strip set and an odd count the last written index is repeated. Returns the indices written.
int32_t appendOffsetIndices(uint16_t* destination, const uint16_t* source, int32_t count, int32_t oldBase,
                            int32_t newBase, bool strip);

// The six vertex channels in their fixed order: position, normal, colour, two texture coordinates, tangent.
inline constexpr int kBatchChannelCount = 6;

// Where each channel's source values lie; a null pointer leaves the channel out, stride 0 repeats one value.
struct BatchVertexSources {
    const void* pointers[kBatchChannelCount];
    uint32_t strides[kBatchChannelCount];
};

// Writes count interleaved vertices of the present channels (in channel order: 12, 12, 4, 8, 8 and 16
// bytes) into destination. Positions pass through the matrix as points; normals and the xyz of tangents
// through its 3x3 part divided by the length of its first column (when that is above an epsilon); colours
// and texture coordinates are copied. Positions must be present. Returns count.
int32_t transformVerticesIntoBuffer(void* destination, const Matrix4x4& matrix,
                                    const BatchVertexSources& sources, int32_t count);

// Bits of the channel mask of batch geometry (bit c for channel c of BatchVertexSources).
inline constexpr uint32_t kBatchChannelBitNormal = 1u << 1;
inline constexpr uint32_t kBatchChannelBitTangent = 1u << 5;
// One sprite vertex as sprites keep them: position (three floats), then the texture coordinate (two).
inline constexpr uint32_t kSpriteVertexBytes = 20;
inline constexpr uint32_t kSpriteVertexUvOffset = 12;

// Writes vertexCount sprite vertices through the matrix into destinationVertices: the position and first
// texture coordinate of each, colour (packed, as the device takes it) for every one, the normal (0, 0, -1)
// when channelMask has the normal bit and the tangent (1, 0, 0, -1) when it has the tangent bit; never a
// second texture coordinate. Then copies the indexCount source indices into destinationIndices, each
// increased by vertexBase in 16-bit arithmetic.
void appendSpriteGeometry(void* destinationVertices, uint16_t* destinationIndices, uint32_t channelMask,
                          const Matrix4x4& matrix, const void* spriteVertices, int32_t vertexCount,
                          const uint16_t* sourceIndices, int32_t indexCount, uint32_t color,
                          int32_t vertexBase);

} // namespace vireo
