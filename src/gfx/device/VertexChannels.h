#pragma once
// Vertex channels and interleaved vertex layouts. A vertex handed to a graphics device is an interleaved
// record of up to six channels; a channel mask (bit i = channel i) says which are present, and present
// channels follow one another in ascending channel order. The same records describe a mesh's vertex data,
// a vertex buffer's in-memory copy and the vertices of the device's streaming buffer.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

inline constexpr int kVertexChannelCount = 6;
inline constexpr int kVertexStreamCount = 4;

inline constexpr int kVertexChannelPosition = 0;  // three floats
inline constexpr int kVertexChannelNormal = 1;    // three floats
inline constexpr int kVertexChannelColor = 2;     // four unsigned bytes
inline constexpr int kVertexChannelTexCoord0 = 3; // two floats
inline constexpr int kVertexChannelTexCoord1 = 4; // two floats
inline constexpr int kVertexChannelTangent = 5;   // four floats (w: handedness)

// Component formats of a channel.
inline constexpr int32_t kVertexFormatFloat = 0;
inline constexpr int32_t kVertexFormatHalf = 1;
inline constexpr int32_t kVertexFormatUnsignedByte = 2;
inline constexpr int32_t kVertexFormatSignedByte = 3;

// Bytes of channel i in an interleaved vertex; 0 for an index outside 0..5.
int32_t vertexChannelByteSize(int i);
// 2 (unsigned bytes) for the colour channel, 0 (floats) for every other channel.
int32_t vertexChannelFormat(int i);
// Components of channel i; 0 for an index outside 0..5.
int32_t vertexChannelDimension(int i);
// The channel whose name equals the text exactly, or -1.
int32_t findVertexChannelByName(const String& name);
// The channel whose name equals the text without regard to ASCII case, or -1 (null gives -1).
int32_t lookupVertexChannel(const char* name);
const char* vertexChannelName(int i);

// One channel of a layout; an absent channel is four zero bytes.
struct VertexChannelDesc {
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;
};

struct VertexChannelLayout {
    VertexChannelDesc channels[kVertexChannelCount];
};
static_assert(sizeof(VertexChannelLayout) == 24, "a channel layout is 24 bytes");

// One stream of interleaved vertex data.
struct VertexStreamDesc {
    uint32_t channelMask; // 0: the stream is not in use
    uint32_t offset;      // of the stream's data within the data block
    uint16_t reserved;
    uint8_t stride;
    uint8_t reservedByte;
};
static_assert(sizeof(VertexStreamDesc) == 12, "a stream entry is 12 bytes");

// Vertex data with its layout, as it is handed to a vertex buffer or a dynamic batch.
struct VertexDataDescriptor {
    VertexChannelLayout layout;
    VertexStreamDesc streams[kVertexStreamCount];
    const void* data; // null: no data
    uint32_t dataSize;
    uint32_t vertexCount;
};

// Sum of the byte sizes of the channels present in the mask (bits 6 and above are ignored).
uint32_t vertexStrideForMask(uint32_t channelMask);
// The stream-0 layout of a mask: present channels at their running offsets with their format and
// dimension, absent channels all zero. Returns the stride.
uint32_t buildVertexChannelLayout(uint32_t channelMask, VertexChannelLayout& layout);

// Copies stride x vertex count bytes of one stream's data to destination; nothing when the descriptor has no
// data. A stream index outside 0..3 or a stream that reaches past the data size is reported and copies
// nothing.
void copyStreamData(const VertexDataDescriptor* descriptor, void* destination, int stream);

// Writes the six indices a, b, c, a, c, d for each quad (a, b, c, d), for as many quads as fit into
// destinationBytes (12 bytes per quad) and no more than quadCount.
void expandQuadIndicesToTriangles(uint16_t* destination, int destinationBytes, const uint16_t* quads,
                                  int quadCount);

} // namespace vireo
