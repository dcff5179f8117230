/*
 * Keeps a mesh's vertices in one aligned block, divided into streams that interleave their
 * channels, and converts that block between layouts and to and from its stored form. setLayout
 * computes the offsets, strides and size without touching the block; its callers then allocate,
 * copy or adopt one. Readers load the raw bytes first and hand them to adoptStoredLayout, which
 * lays the vertices out anew and refuses a block that does not fit. Byte swapping comes after
 * that, since it needs the channel formats. A null block can go with a filled-in layout, after a
 * failed allocation or releaseData.
 */
#include "gfx/mesh/VertexData.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/mesh/MeshConvertedFields.h"
#include "gfx/mesh/MeshStreamValues.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Spare bytes behind the vertices in each block. dataSize does not include them, so an allocation
// has to add them itself. They also make a block of size 0 a real allocation, which lets null
// stand for failure.
constexpr uint32_t kVertexBlockSlack = 16;
constexpr size_t kVertexBlockAlignment = 32;
// The byte checked builds fill a block laid out for overwriting with: 0xFF bytes make NaN floats.
[[maybe_unused]] constexpr uint8_t kVertexOverwritePattern = 0xFF;

// The block is zeroed, slack included. reformat relies on this: channels and vertices it has no
// source for read as zeros.
uint8_t* allocateVertexBlock(uint32_t size) {
    auto* block = static_cast<uint8_t*>(
        VIREO_MALLOC_ALIGNED(kMemLabelMeshData, size + kVertexBlockSlack, kVertexBlockAlignment));
    if (block != nullptr) {
        std::memset(block, 0, size + kVertexBlockSlack);
    }
    return block;
}

// Moves the exponent from bias 15 to bias 127 and widens the mantissa from 10 to 23 bits. 0x3C00
// has exponent 15, which becomes 127, so the result is 1.0.
float halfToFloat(uint16_t half) {
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // A subnormal half: normalise it into the float's range.
            int32_t shift = 0;
            // Shifts until the implicit leading bit is reached. 0x0001 takes 10 shifts, which
            // gives exponent 113 - 10 = 103 and an empty mantissa, that is 2^-24.
            while ((mantissa & 0x400u) == 0) {
                mantissa <<= 1;
                ++shift;
            }
            mantissa &= 0x3FFu;
            bits = sign | static_cast<uint32_t>(127 - 15 + 1 - shift) << 23 | mantissa << 13;
        }
    } else if (exponent == 31) {
        // Infinity and NaN: the exponent becomes all ones and the mantissa is kept, so 0x7C00
        // gives 0x7F800000 and a NaN stays a NaN.
        bits = sign | 0x7F800000u | mantissa << 13;
    } else {
        bits = sign | (exponent + 127 - 15) << 23 | mantissa << 13;
    }
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// One component of a source format as a float; false for a format that cannot be converted.
bool readComponentAsFloat(const uint8_t* source, uint32_t format, float& out) {
    switch (format) {
    case kVertexFormatFloat:
        // Copied byte by byte, as the source need not be aligned for a float.
        std::memcpy(&out, source, 4);
        return true;
    case kVertexFormatHalf: {
        uint16_t half;
        std::memcpy(&half, source, 2);
        out = halfToFloat(half);
        return true;
    }
    case kVertexFormatUnsignedByte:
        out = static_cast<float>(*source) / 255.0f;
        return true;
    case kVertexFormatSignedByte:
        // Both -127 and -128 give -1: -128 / 127 is about -1.008, and the limit brings it back
        // into range.
        out = std::max(static_cast<float>(static_cast<int8_t>(*source)) / 127.0f, -1.0f);
        return true;
    default:
        return false;
    }
}

} // namespace

VertexData::~VertexData() {
    clear();
}

// data must already be null when the assignment runs, because its clear() frees a block that is
// not null.
VertexData::VertexData(const VertexData& other) {
    *this = other;
}

VertexData& VertexData::operator=(const VertexData& other) {
    // Without this test, clear() would free the block that is about to be copied.
    if (this == &other) {
        return *this;
    }
    clear();
    std::memcpy(channels, other.channels, sizeof(channels));
    std::memcpy(streams, other.streams, sizeof(streams));
    strideSum = other.strideSum;
    channelMask = other.channelMask;
    vertexCount = other.vertexCount;
    dataSize = other.dataSize;
    if (other.data != nullptr) {
        // When the allocation fails, the copy has the source's layout and dataSize but no block,
        // so users have to test data and not the sizes.
        data = allocateVertexBlock(dataSize);
        if (data != nullptr) {
            std::memcpy(data, other.data, dataSize);
        }
    }
    return *this;
}

// Frees the block and zeroes the layout and counts, so a second call does nothing more.
void VertexData::clear() {
    if (data != nullptr) {
        VIREO_FREE(kMemLabelMeshData, data);
    }
    std::memset(channels, 0, sizeof(channels));
    std::memset(streams, 0, sizeof(streams));
    strideSum = 0;
    data = nullptr;
    channelMask = 0;
    vertexCount = 0;
    dataSize = 0;
}

// Exchanges the objects byte by byte, so the blocks change owner without being copied. This holds
// only while no member points into its own object.
void VertexData::swap(VertexData& other) {
    VertexData temporary;
    std::memcpy(static_cast<void*>(&temporary), &other, sizeof(VertexData));
    std::memcpy(static_cast<void*>(&other), this, sizeof(VertexData));
    std::memcpy(static_cast<void*>(this), &temporary, sizeof(VertexData));
    // The temporary still holds the pointer that this object now owns; its destructor would free
    // that block.
    temporary.data = nullptr;
}

// Leaves data alone, so the caller must deal with the old block beforehand and provide one of
// dataSize bytes plus the slack afterwards. formats holds a format and dimension pair for each
// channel. With three floats each in channels 0 and 1 of stream 0, two floats in channel 2 of
// stream 1 and 5 vertices, stream 0 has stride 24 and ends at 120, stream 1 starts at 128 with
// stride 8, and dataSize is 168.
void VertexData::setLayout(uint32_t count, uint32_t mask, const uint32_t streamMasks[4],
                           const uint8_t formats[12]) {
    std::memset(channels, 0, sizeof(channels));
    std::memset(streams, 0, sizeof(streams));
    uint32_t strides[kVertexStreamCount] = {};
    for (int c = 0; c < kVertexChannelCount; ++c) {
        if ((mask & (1u << c)) == 0) {
            continue;
        }
        // The first stream whose mask has the channel gets it, and the break keeps a later stream
        // from taking it too. A channel that no stream mask has is left out.
        for (int s = 0; s < kVertexStreamCount; ++s) {
            if ((streamMasks[s] & (1u << c)) == 0) {
                continue;
            }
            const uint32_t format = formats[2 * c];
            const uint32_t dimension = formats[2 * c + 1];
            // Offset and stride are kept in one byte each, so a stream's vertex must stay within
            // 255 bytes.
            channels[c] = VertexChannelDesc{static_cast<uint8_t>(s), static_cast<uint8_t>(strides[s]),
                                            static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
            strides[s] += dimension * getVertexFormatComponentSize(format);
            streams[s].channelMask |= 1u << c;
            break;
        }
    }
    uint32_t offset = 0;
    strideSum = 0;
    for (int s = 0; s < kVertexStreamCount; ++s) {
        if (streams[s].channelMask == 0) {
            continue;
        }
        // Each used stream starts at a multiple of 16. The end of the last one is not rounded up.
        offset = (offset + 15u) & ~15u;
        streams[s].offset = offset;
        streams[s].stride = static_cast<uint8_t>(strides[s]);
        offset += count * strides[s];
        strideSum += strides[s];
    }
    channelMask = 0;
    for (int s = 0; s < kVertexStreamCount; ++s) {
        // Built from the streams and not copied from mask, so that it names only channels that
        // were given a place.
        channelMask |= streams[s].channelMask;
    }
    vertexCount = count;
    dataSize = offset;
}

namespace {

// The six channels and the mask, offset and stride of the four streams are equal.
bool vertexLayoutsEqual(const VertexData& a, const VertexData& b) {
    if (std::memcmp(a.channels, b.channels, sizeof(a.channels)) != 0) {
        return false;
    }
    for (int s = 0; s < kVertexStreamCount; ++s) {
        if (a.streams[s].channelMask != b.streams[s].channelMask ||
            a.streams[s].offset != b.streams[s].offset || a.streams[s].stride != b.streams[s].stride) {
            return false;
        }
    }
    return true;
}

} // namespace

// Changes count and layout but keeps the vertex values that both layouts can hold. The old
// contents move into a local object, whose destructor frees the old block on each way out.
void VertexData::reformat(uint32_t count, uint32_t mask, const uint32_t streamMasks[4],
                          const uint8_t formats[12]) {
    VertexData old;
    swap(old);
    setLayout(count, mask, streamMasks, formats);
    if (old.data != nullptr && vertexLayoutsEqual(*this, old)) {
        // The same layout: the bytes carry over; only those past the old size are new (none when the
        // block shrinks).
        data = allocateVertexBlock(dataSize);
        if (data != nullptr) {
            std::memcpy(data, old.data, std::min(old.dataSize, dataSize));
        }
        return;
    }
    data = allocateVertexBlock(dataSize);
    if (data == nullptr || old.data == nullptr) {
        return;
    }
    // Only channels present in both layouts are copied. New channels and added vertices keep the
    // zeros of the fresh block.
    copyChannelsFrom(std::min(old.vertexCount, count), old.channelMask & channelMask, old);
}

// Unlike reformat, this drops the old contents and does not zero the vertices, so the caller must
// write every byte of each vertex. When the allocation fails, the layout is set and data is null.
void VertexData::layOutForOverwrite(uint32_t count, uint32_t mask, const uint32_t streamMasks[4],
                                    const uint8_t formats[12]) {
    clear();
    setLayout(count, mask, streamMasks, formats);
    data = static_cast<uint8_t*>(
        VIREO_MALLOC_ALIGNED(kMemLabelMeshData, dataSize + kVertexBlockSlack, kVertexBlockAlignment));
    if (data == nullptr) {
        return;
    }
#ifndef NDEBUG
    // Checked builds fill the vertices with a pattern (floats of it are NaN), so that a caller that
    // leaves a byte unwritten shows in what it draws instead of reading zeros by chance.
    std::memset(data, kVertexOverwritePattern, dataSize);
#endif
    // The bytes outside the streams' vertices, in block order (the streams follow each other).
    uint32_t written = 0;
    // Clears the alignment gaps and the slack, which a caller that writes vertices does not reach.
    // With streams at 0 to 120 and 128 to 168, this zeroes bytes 120 to 127 and then 168 to 183.
    for (const VertexStreamDesc& stream : streams) {
        if (stream.channelMask == 0) {
            continue;
        }
        if (stream.offset > written) {
            std::memset(data + written, 0, stream.offset - written);
        }
        written = std::max(written, stream.offset + static_cast<uint32_t>(stream.stride) * count);
    }
    const uint32_t end = dataSize + kVertexBlockSlack;
    if (written < end) {
        std::memset(data + written, 0, end - written);
    }
}

// Copies the channels named in mask that both sides have, converting to float where the formats
// differ. Everything else in this block stays as it was.
void VertexData::copyChannelsFrom(uint32_t count, uint32_t mask, const VertexData& old) {
    if (data == nullptr || old.data == nullptr) {
        return;
    }
    // Limited by both vertex counts, so a count that is too large cannot run past either block.
    const uint32_t kept = std::min({count, old.vertexCount, vertexCount});
    for (int c = 0; c < kVertexChannelCount; ++c) {
        if ((mask & (1u << c)) == 0 || !hasChannel(c) || !old.hasChannel(c)) {
            continue;
        }
        const VertexChannelDesc& from = old.channels[c];
        const VertexChannelDesc& to = channels[c];
        const StridedChannel source = old.getChannelBegin(c);
        const StridedChannel destination = getChannelBegin(c);
        if (from.format == to.format) {
            // The smaller dimension's components: the source's bytes never run into the destination's next
            // channel, and components the source lacks are zero.
            const uint32_t size = getVertexFormatComponentSize(to.format);
            // Going from two floats to four copies 8 bytes and zeroes the other 8. Going from four
            // to three copies 12 bytes and zeroes none.
            const uint32_t bytes = std::min(from.dimension, to.dimension) * size;
            const uint32_t room = to.dimension * size;
            for (uint32_t v = 0; v < kept; ++v) {
                uint8_t* out = destination.pointer + v * destination.stride;
                std::memcpy(out, source.pointer + v * source.stride, bytes);
                std::memset(out + bytes, 0, room - bytes);
            }
            continue;
        }
        // Float is the only target of a conversion. A skipped channel keeps the destination's
        // bytes, which are zeros when reformat calls with its fresh block.
        if (to.format != kVertexFormatFloat ||
            (from.format != kVertexFormatHalf && from.format != kVertexFormatUnsignedByte &&
             from.format != kVertexFormatSignedByte && from.format != kVertexFormatFloat)) {
            VIREO_REPORT_ERROR(
                "Vertex channel format change that cannot be converted; the channel is zeroed");
            continue;
        }
        const uint32_t componentSize = getVertexFormatComponentSize(from.format);
        for (uint32_t v = 0; v < kept; ++v) {
            float* out = reinterpret_cast<float*>(destination.pointer + v * destination.stride);
            const uint8_t* in = source.pointer + v * source.stride;
            for (uint32_t k = 0; k < to.dimension; ++k) {
                float value = 0.0f;
                if (k < from.dimension) {
                    // The result needs no test, because the check above lets only readable formats
                    // through. Components the source lacks stay 0.
                    readComponentAsFloat(in + k * componentSize, from.format, value);
                }
                std::memcpy(out + k, &value, 4);
            }
        }
    }
}

// Together with channelFormats and channelMask, this gives the arguments from which setLayout
// builds the same streams again.
void VertexData::streamMasks(uint32_t out[4]) const {
    for (int s = 0; s < kVertexStreamCount; ++s) {
        out[s] = streams[s].channelMask;
    }
}

// Frees only the block. Layout, vertexCount and dataSize stay, so the format can still be queried
// while getChannelBegin returns an empty channel.
void VertexData::releaseData() {
    if (data != nullptr) {
        VIREO_FREE(kMemLabelMeshData, data);
        data = nullptr;
    }
}

void VertexData::channelFormats(uint8_t out[12]) const {
    for (int c = 0; c < kVertexChannelCount; ++c) {
        out[2 * c] = channels[c].format;
        out[2 * c + 1] = channels[c].dimension;
    }
}

// Tests for a subset, not for equality: streams may hold fewer channels than the masks allow, and
// an empty layout passes.
bool VertexData::streamsWithin(const uint32_t streamMasks[4]) const {
    for (int s = 0; s < kVertexStreamCount; ++s) {
        if ((streams[s].channelMask & ~streamMasks[s]) != 0) {
            return false;
        }
    }
    return true;
}

// Channels that are absent here are not compared, whatever formats says about them.
bool VertexData::hasChannelFormats(const uint8_t formats[12]) const {
    for (int c = 0; c < kVertexChannelCount; ++c) {
        if (hasChannel(c) &&
            (channels[c].format != formats[2 * c] || channels[c].dimension != formats[2 * c + 1])) {
            return false;
        }
    }
    return true;
}

// Vertex v of the channel lies at pointer + v * stride. A bad index, an absent channel or a
// missing block gives an empty result, so callers have to check before they use the pointer.
StridedChannel VertexData::getChannelBegin(int channel) const {
    if (channel < 0 || channel >= kVertexChannelCount || channels[channel].dimension == 0 ||
        data == nullptr) {
        return {};
    }
    const VertexStreamDesc& stream = streams[channels[channel].stream];
    return {data + stream.offset + channels[channel].offset, stream.stride};
}

// Swaps in place and is its own inverse, so it serves both reading and writing. It needs a block
// whenever vertexCount is not 0.
void VertexData::swapComponentBytes() {
    for (int c = 0; c < kVertexChannelCount; ++c) {
        // The colour channel is left in its stored byte order, whatever its format.
        if (c == kVertexChannelColor || !hasChannel(c)) {
            continue;
        }
        const StridedChannel channel = getChannelBegin(c);
        const uint32_t unit = getVertexFormatComponentSize(channels[c].format);
        for (uint32_t v = 0; v < vertexCount; ++v) {
            swapElementBytes(channel.pointer + v * channel.stride, static_cast<int>(unit),
                             channels[c].dimension);
        }
    }
}

// The descriptor borrows the block: its pointer is valid only until this object frees or replaces
// the block.
void VertexData::makeDescriptor(VertexDataDescriptor& out) const {
    std::memcpy(out.layout.channels, channels, sizeof(channels));
    std::memcpy(out.streams, streams, sizeof(streams));
    out.data = data;
    out.dataSize = dataSize;
    out.vertexCount = vertexCount;
}

// Checks that each channel lies inside its stream's stride and each stream inside dataSize.
// Overlapping streams or channels are not looked for.
bool VertexData::isLayoutConsistent() const {
    for (int c = 0; c < kVertexChannelCount; ++c) {
        const VertexChannelDesc& channel = channels[c];
        if (channel.dimension == 0) {
            continue;
        }
        const uint32_t size = getVertexFormatComponentSize(channel.format);
        if (size == 0 || channel.stream >= kVertexStreamCount || channel.dimension > 4) {
            return false;
        }
        const VertexStreamDesc& stream = streams[channel.stream];
        if (channel.offset + channel.dimension * size > stream.stride) {
            return false;
        }
    }
    for (int s = 0; s < kVertexStreamCount; ++s) {
        // Worked out in 64 bits, because stride 32 with 2^27 vertices makes 2^32, which would wrap
        // to 0 in 32 bits and pass.
        const uint64_t end =
            static_cast<uint64_t>(streams[s].offset) + static_cast<uint64_t>(streams[s].stride) * vertexCount;
        if (streams[s].stride != 0 && end > dataSize) {
            return false;
        }
    }
    return true;
}

// Handles units of 2 and 4 bytes; elements of another size, such as single bytes, stay as they
// are.
void swapElementBytes(void* data, int unitSize, int count) {
    auto* bytes = static_cast<uint8_t*>(data);
    for (int i = 0; i < count; ++i, bytes += unitSize) {
        if (unitSize == 2) {
            std::swap(bytes[0], bytes[1]);
        } else if (unitSize == 4) {
            std::swap(bytes[0], bytes[3]);
            std::swap(bytes[1], bytes[2]);
        }
    }
}

// ---- stored form ----

namespace {

// Repeats setLayout's size calculation in 64 bits. A stored count is not limited beforehand, and a
// dataSize that wrapped around would look small enough for the block.
uint64_t layoutEnd(const VertexData& vertices) {
    uint64_t end = 0;
    for (const VertexStreamDesc& stream : vertices.streams) {
        if (stream.channelMask != 0) {
            end = ((end + 15u) & ~uint64_t{15}) + static_cast<uint64_t>(vertices.vertexCount) * stream.stride;
        }
    }
    return end;
}

// Compares only the channels and streams in use, so leftover values in unused records do not cause
// a refusal.
bool sameStoredLayout(const VertexData& vertices, const VertexChannelDesc* channels,
                      const VertexStreamDesc* streams) {
    for (int c = 0; c < kVertexChannelCount; ++c) {
        if (vertices.hasChannel(c) && std::memcmp(&vertices.channels[c], &channels[c], 4) != 0) {
            return false;
        }
    }
    for (int s = 0; s < kVertexStreamCount; ++s) {
        if (vertices.streams[s].channelMask != 0 && (vertices.streams[s].offset != streams[s].offset ||
                                                     vertices.streams[s].stride != streams[s].stride)) {
            return false;
        }
    }
    return true;
}

// Lays out the read vertices anew and takes the block (owned by vertices from here on). The layout comes
// from the stored stream masks and channel formats; when no stream mask is set (or the tables were not
// stored), from the stored channel mask with the default streams and formats. False (after a report,
// vertices empty) when a channel has no known format, the block is smaller than the layout, or the stored
// offsets and strides are not those of the layout (the bytes would be misread).
bool adoptStoredLayout(VertexData& vertices, const VertexChannelDesc* channels,
                       const VertexStreamDesc* streams, uint32_t count, uint32_t mask, uint32_t size,
                       uint8_t* block) {
    uint32_t streamMasks[kVertexStreamCount] = {};
    uint32_t streamUnion = 0;
    for (int s = 0; s < kVertexStreamCount && streams != nullptr; ++s) {
        streamMasks[s] = streams[s].channelMask;
        streamUnion |= streams[s].channelMask;
    }
    uint8_t formats[2 * kVertexChannelCount] = {};
    const bool fromStreams = streamUnion != 0;
    // When stream masks are used, their union replaces the stored channel mask: masks 0x7 and 0x8
    // give 0xF, whatever mask says.
    const uint32_t layoutMask = fromStreams ? streamUnion : mask;
    for (int c = 0; c < kVertexChannelCount; ++c) {
        formats[2 * c] =
            fromStreams ? (channels != nullptr ? channels[c].format : 0) : kDefaultVertexFormats[2 * c];
        formats[2 * c + 1] = fromStreams ? (channels != nullptr ? channels[c].dimension : 0)
                                         : kDefaultVertexFormats[2 * c + 1];
    }
    vertices.clear();
    // Bits beyond the known channels are refused, since setLayout would drop them without a word.
    bool sound = (layoutMask & ~kChannelMaskAll) == 0;
    for (int c = 0; c < kVertexChannelCount && sound; ++c) {
        const uint32_t dimension = formats[2 * c + 1];
        sound = (layoutMask & (1u << c)) == 0 ||
                (dimension >= 1 && dimension <= 4 && getVertexFormatComponentSize(formats[2 * c]) != 0);
    }
    if (sound) {
        vertices.setLayout(count, layoutMask, fromStreams ? streamMasks : kDefaultVertexStreamMasks, formats);
        // The block may be larger than the layout needs, but not smaller.
        sound = layoutEnd(vertices) <= size &&
                (!fromStreams || channels == nullptr || sameStoredLayout(vertices, channels, streams));
    }
    if (!sound) {
        VIREO_REPORT_ERROR("Stored vertex data: the channel layout does not fit the vertex block; the "
                           "vertices are dropped");
        // The block is freed on refusal as well, so the caller must not touch it after this call,
        // whatever the result.
        VIREO_FREE(kMemLabelMeshData, block);
        vertices.clear();
        return false;
    }
    // Replaces the size from setLayout with the stored size, so that extra bytes at the end of the
    // block still belong to it.
    vertices.dataSize = size;
    vertices.data = block;
    return true;
}

template <typename Kind> void transferBlock(Kind& kind, VertexData& vertices, uint32_t& size) {
    meshTransferBlockSize(kind, size);
    if (meshWriterSwaps(kind) && vertices.data != nullptr) {
        // The bytes are swapped in a copy, as the mesh stays in use with its own byte order after
        // writing.
        VertexData swapped(vertices);
        swapped.swapComponentBytes();
        kind.transferDataBlockBytes(size, swapped.data);
        return;
    }
    kind.transferDataBlockBytes(size, vertices.data);
}

// Reads the block of the stored size; null after a failed allocation.
template <typename Kind> uint8_t* readBlock(Kind& kind, uint32_t& size) {
    meshTransferBlockSize(kind, size);
    uint8_t* block = allocateVertexBlock(size);
    kind.transferDataBlockBytes(size, block);
    return block;
}

// Serves writing and reading with one field sequence, so the order of the calls is the stored
// format and a change here affects both.
template <typename Kind> void transferFullForm(Kind& kind, VertexData& vertices) {
    meshTransferValue(kind, vertices.channelMask);
    meshTransferValue(kind, vertices.vertexCount);
    uint32_t channelCount = kVertexChannelCount;
    meshTransferCount(kind, channelCount, 4);
    VertexChannelDesc channels[kVertexChannelCount] = {};
    // Runs over the stored number of records, not the known one: surplus records are read into a
    // scratch value so that the stream stands at the next field afterwards.
    for (uint32_t c = 0; c < channelCount; ++c) {
        VertexChannelDesc channel = c < kVertexChannelCount ? vertices.channels[c] : VertexChannelDesc{};
        meshTransferValue(kind, channel.stream);
        meshTransferValue(kind, channel.offset);
        meshTransferValue(kind, channel.format);
        meshTransferValue(kind, channel.dimension);
        if (c < kVertexChannelCount) {
            channels[c] = channel;
        }
    }
    uint32_t streamCount = kVertexStreamCount;
    meshTransferCount(kind, streamCount, 12);
    VertexStreamDesc streams[kVertexStreamCount] = {};
    for (uint32_t s = 0; s < streamCount; ++s) {
        VertexStreamDesc stream = s < kVertexStreamCount ? vertices.streams[s] : VertexStreamDesc{};
        meshTransferValue(kind, stream.channelMask);
        meshTransferValue(kind, stream.offset);
        meshTransferValue(kind, stream.stride);
        meshTransferValue(kind, stream.reservedByte);
        meshTransferValue(kind, stream.reserved);
        if (s < kVertexStreamCount) {
            streams[s] = stream;
        }
    }
    uint32_t size = vertices.dataSize;
    if constexpr (Kind::kIsWriting) {
        transferBlock(kind, vertices, size);
    } else {
        // Saved before clear(), which zeroes the members that the fields above were read into.
        const uint32_t count = vertices.vertexCount;
        const uint32_t mask = vertices.channelMask;
        vertices.clear();
        uint8_t* block = readBlock(kind, size);
        if (block == nullptr) {
            return;
        }
        // Tables of another length are not used: the layout then comes from the channel mask.
        const bool channelsUsable = channelCount == kVertexChannelCount;
        const bool streamsUsable = streamCount == kVertexStreamCount;
        if (adoptStoredLayout(vertices, channelsUsable ? channels : nullptr,
                              streamsUsable ? streams : nullptr, count, mask, size, block)) {
            // Only after the layout is adopted, because the swap takes each channel's place and
            // component size from it.
            if constexpr (Kind::kSwapsBytes) {
                vertices.swapComponentBytes();
            }
        }
    }
}

// The older release's form: mask, count, four stream records of four words (mask, offset, stride, a word
// readers skip), the block, laid out with the default streams and formats.
template <typename Kind> void transferCompactForm(Kind& kind, VertexData& vertices) {
    if constexpr (Kind::kIsWriting) {
        // Works on a copy, so writing this form does not change the layout of the mesh itself.
        VertexData standard(vertices);
        if (standard.vertexCount != 0) {
            standard.resize(vertices.vertexCount, vertices.channelMask, kDefaultVertexStreamMasks,
                            kDefaultVertexFormats);
        }
        meshTransferValue(kind, standard.channelMask);
        meshTransferValue(kind, standard.vertexCount);
        for (VertexStreamDesc& stream : standard.streams) {
            uint32_t words[4] = {stream.channelMask, stream.offset, stream.stride, 0};
            for (uint32_t& word : words) {
                meshTransferValue(kind, word);
            }
        }
        uint32_t size = standard.dataSize;
        transferBlock(kind, standard, size);
    } else {
        uint32_t mask = 0;
        uint32_t count = 0;
        meshTransferValue(kind, mask);
        meshTransferValue(kind, count);
        uint32_t streamUnion = 0;
        for (int s = 0; s < kVertexStreamCount; ++s) {
            uint32_t words[4] = {};
            for (uint32_t& word : words) {
                meshTransferValue(kind, word);
            }
            streamUnion |= words[0];
        }
        // A stored mask of 0 with vertices present is replaced by the union of the stream masks.
        // The other three words of each record are read only to move past them.
        if (count != 0 && mask == 0) {
            mask = streamUnion;
        }
        vertices.clear();
        uint32_t size = 0;
        uint8_t* block = readBlock(kind, size);
        if (block != nullptr && adoptStoredLayout(vertices, nullptr, nullptr, count, mask, size, block)) {
            if constexpr (Kind::kSwapsBytes) {
                vertices.swapComponentBytes();
            }
        }
    }
}

// The flag alone chooses the form and nothing in the data tells them apart here, so a reader needs
// the same flag setting as the writer had.
template <typename Kind> void transferVertexDataFields(Kind& kind, VertexData& vertices) {
    if ((kind.getFlags() & kVertexDataCompactForm) != 0) {
        transferCompactForm(kind, vertices);
    } else {
        transferFullForm(kind, vertices);
    }
}

} // namespace

void transferVertexData(StreamWriter& writer, VertexData& vertices) {
    transferVertexDataFields(writer, vertices);
}

void transferVertexData(StreamReader& reader, VertexData& vertices) {
    transferVertexDataFields(reader, vertices);
}

void transferVertexData(SwappedStreamReader& reader, VertexData& vertices) {
    transferVertexDataFields(reader, vertices);
}

namespace {

// Finds the fields by name. A stream record that is not found adds nothing to the union, and
// endField is called only for a field that was entered.
void readCompactFormConverting(ConvertingReader& reader, VertexData& vertices, uint32_t mask,
                               uint32_t count) {
    static const char* const names[kVertexStreamCount] = {"stream0", "stream1", "stream2", "stream3"};
    uint32_t streamUnion = 0;
    for (const char* name : names) {
        if (beginConvertedField(reader, name, "StreamInfo")) {
            uint32_t streamMask = 0;
            reader.transfer(streamMask, "channelMask");
            streamUnion |= streamMask;
            reader.endField();
        }
    }
    if (count != 0 && mask == 0) {
        mask = streamUnion;
    }
    uint32_t size = 0;
    reader.readArraySize(&size, "dataSize");
    uint8_t* block = allocateVertexBlock(size);
    // Cleared before the failure tests, so that each early return leaves the vertices empty and
    // not half replaced.
    vertices.clear();
    if (block == nullptr) {
        return;
    }
    reader.readRawBytes(size, block);
    if (reader.hasFailed()) {
        // adoptStoredLayout has not taken the block yet, so it has to be freed here.
        VIREO_FREE(kMemLabelMeshData, block);
        return;
    }
    if (adoptStoredLayout(vertices, nullptr, nullptr, count, mask, size, block) && reader.swapsBytes()) {
        vertices.swapComponentBytes();
    }
}

} // namespace

void transferVertexData(ConvertingReader& reader, VertexData& vertices) {
    // Held in locals because clear() zeroes the members before the layout is built.
    uint32_t mask = vertices.channelMask;
    uint32_t count = vertices.vertexCount;
    reader.transfer(mask, "currentChannels");
    reader.transfer(count, "vertexCount");
    if (reader.hasFlag(kVertexDataCompactForm)) {
        readCompactFormConverting(reader, vertices, mask, count);
        return;
    }
    DynamicArray<VertexChannelDesc> storedChannels(kMemLabelTemp);
    const bool channelsFound = readConvertedRecords(reader, "channels", "ChannelInfo", storedChannels,
                                                    [&](VertexChannelDesc& channel) {
                                                        reader.transfer(channel.stream, "stream");
                                                        reader.transfer(channel.offset, "offset");
                                                        reader.transfer(channel.format, "format");
                                                        reader.transfer(channel.dimension, "dimension");
                                                    });
    DynamicArray<VertexStreamDesc> storedStreams(kMemLabelTemp);
    const bool streamsFound =
        readConvertedRecords(reader, "streams", "StreamInfo", storedStreams, [&](VertexStreamDesc& stream) {
            reader.transfer(stream.channelMask, "channelMask");
            reader.transfer(stream.offset, "offset");
            reader.transfer(stream.stride, "stride");
            // The quoted names are the lookup keys in the stored data and differ from the member
            // names here; renaming a member must not change them.
            reader.transfer(stream.reservedByte, "dividerOp");
            reader.transfer(stream.reserved, "frequency");
        });
    uint32_t size = 0;
    reader.readArraySize(&size, "dataSize");
    uint8_t* block = allocateVertexBlock(size);
    if (block != nullptr) {
        reader.readRawBytes(size, block);
    }
    vertices.clear();
    if (block == nullptr || reader.hasFailed()) {
        if (block != nullptr) {
            VIREO_FREE(kMemLabelMeshData, block);
        }
        return;
    }
    // A table counts only when it was found and has exactly the known number of records, because
    // adoptStoredLayout indexes it without a length.
    const bool channelsUsable = channelsFound && storedChannels.size() == kVertexChannelCount;
    const bool streamsUsable = streamsFound && storedStreams.size() == kVertexStreamCount;
    if (adoptStoredLayout(vertices, channelsUsable ? storedChannels.data() : nullptr,
                          streamsUsable ? storedStreams.data() : nullptr, count, mask, size, block) &&
        reader.swapsBytes()) {
        vertices.swapComponentBytes();
    }
}

} // namespace vireo
