#pragma once
// VertexData: a mesh's vertex block. Up to six channels (position, normal, colour, UV0, UV1, tangent) are
// laid out in up to four interleaved streams; vertex v of channel c lies at
// data + streams[s].offset + v * streams[s].stride + channels[c].offset with s = channels[c].stream.
//
// Stored form: channel mask (u32), vertex count (u32), the channel array (u32 count 6, four bytes each:
// stream, offset, format, dimension), the stream array (u32 count 4; each: mask u32, offset u32, stride
// byte, a byte, a 16-bit field), then the block as a u32 byte count and the bytes, aligned to 4. Under
// transfer flag kVertexDataCompactForm: mask, count, four stream records of four u32 (mask, offset,
// stride, a skipped word), the block, in the default layout. A reader lays the vertices out anew from the
// stored stream masks and formats (or from the mask and the default layout), checks every count against
// the bytes present and refuses a block smaller than its layout or stored offsets that are not the
// layout's.

#include "core/memory/MemoryLabel.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/mesh/VertexStreams.h"

#include <cstdint>

namespace vireo {

class ConvertingReader;
class StreamReader;
class SwappedStreamReader;
class StreamWriter;

inline constexpr MemoryLabel kMemLabelMeshData = 58;

inline constexpr uint32_t kChannelMaskPosition = 0x01;
inline constexpr uint32_t kChannelMaskNormal = 0x02;
inline constexpr uint32_t kChannelMaskColor = 0x04;
inline constexpr uint32_t kChannelMaskUV0 = 0x08;
inline constexpr uint32_t kChannelMaskUV1 = 0x10;
inline constexpr uint32_t kChannelMaskTangent = 0x20;
inline constexpr uint32_t kChannelMaskAll = 0x3F;

// The transfer flag of the older release's compact stored form (mask, count, four stream records, block).
inline constexpr uint32_t kVertexDataCompactForm = 0x80;

// The default layout: every channel in stream 0; floats of dimensions 3, 3, 2, 2, 4 and a 4-byte colour
// (format, dimension per channel: position, normal, colour, UV0, UV1, tangent).
inline constexpr uint32_t kDefaultVertexStreamMasks[4] = {kChannelMaskAll, 0, 0, 0};
inline constexpr uint8_t kDefaultVertexFormats[12] = {0, 3, 0, 3, 2, 4, 0, 2, 0, 2, 0, 4};

// A channel position: pointer to the element of one vertex and the bytes to the next vertex.
struct StridedChannel {
    uint8_t* pointer = nullptr; // null: the channel is absent
    uint32_t stride = 0;
};

struct VertexData {
    VertexData() = default;
    ~VertexData();
    VertexData(const VertexData& other);
    VertexData& operator=(const VertexData& other);

    // Lays out count vertices of the mask over the four stream masks with the six (format, dimension)
    // pairs; does not touch the block.
    void setLayout(uint32_t count, uint32_t mask, const uint32_t streamMasks[4], const uint8_t formats[12]);
    // Lays out anew and keeps the channels present before and after for min(old, new) vertices (converted
    // to 32-bit floats from half floats and 8-bit normalised sources; other format changes are reported).
    // An unchanged layout keeps its bytes in a block of the new size, the bytes past the old size zero.
    void reformat(uint32_t count, uint32_t mask, const uint32_t streamMasks[4], const uint8_t formats[12]);
    // The same as reformat (the name the meshes use).
    void resize(uint32_t count, uint32_t mask, const uint32_t streamMasks[4], const uint8_t formats[12]) {
        reformat(count, mask, streamMasks, formats);
    }
    // Lays out anew over a fresh block whose streams' vertex bytes are left for the caller to write in full
    // before anything reads them (every other byte, the gaps between streams and the slack, is zero);
    // nothing of the old block is kept.
    void layOutForOverwrite(uint32_t count, uint32_t mask, const uint32_t streamMasks[4],
                            const uint8_t formats[12]);
    // Copies the masked channels of the first count vertices from source (converted to 32-bit floats from
    // half floats and 8-bit sources; other format changes are reported and leave the channel as it is). A
    // channel of the same format and another dimension copies the smaller dimension's components and
    // zeroes the rest of the destination's (never past its own channel).
    void copyChannelsFrom(uint32_t count, uint32_t mask, const VertexData& source);
    void channelFormats(uint8_t out[12]) const;
    void streamMasks(uint32_t out[4]) const;
    // Frees the block; the layout stays.
    void releaseData();
    // True when every stream's mask lies inside the given mask of the same stream.
    bool streamsWithin(const uint32_t streamMasks[4]) const;
    // True when every present channel has exactly the given format and dimension.
    bool hasChannelFormats(const uint8_t formats[12]) const;
    StridedChannel getChannelBegin(int channel) const;
    bool hasChannel(int channel) const { return channels[channel].dimension != 0; }
    // Reverses the bytes of every 2- and 4-byte component of every channel except the colour channel.
    void swapComponentBytes();
    void clear();
    void swap(VertexData& other);
    // The descriptor a vertex buffer takes.
    void makeDescriptor(VertexDataDescriptor& out) const;

    // True when every present channel lies inside its stream's stride and every stream inside the block.
    bool isLayoutConsistent() const;

    VertexChannelDesc channels[kVertexChannelCount] = {};
    VertexStreamDesc streams[kVertexStreamCount] = {};
    uint32_t strideSum = 0;
    uint8_t* data = nullptr;
    uint32_t channelMask = 0;
    uint32_t vertexCount = 0;
    uint32_t dataSize = 0;
};

void transferVertexData(StreamWriter& writer, VertexData& vertices);
// A damaged stored form (counts past the bytes present, a layout that does not fit the block) is reported
// and read as an empty VertexData.
void transferVertexData(StreamReader& reader, VertexData& vertices);
void transferVertexData(SwappedStreamReader& reader, VertexData& vertices);
// Inside the vertex data field the caller opened: the fields by name, the same checks as the stream read;
// the block's components are swapped when the file's byte order differs.
void transferVertexData(ConvertingReader& reader, VertexData& vertices);

// Reverses the bytes of count units of unitSize (2 or 4) bytes in place; other sizes are left alone.
void swapElementBytes(void* data, int unitSize, int count);

} // namespace vireo
