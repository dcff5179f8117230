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

} // namespace vireo
