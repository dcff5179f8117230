/*
 * Turns channel masks into interleaved vertex layouts, and checks and copies vertex and index data
 * for upload. Tables indexed by channel number drive the lookups, so their entries must stay in
 * the order of the channel constants. The stride and layout functions walk a mask in the same
 * ascending order over the same sizes, so they agree on the stride.
 */
#include "gfx/device/VertexChannels.h"

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"

#include <cstring>

namespace vireo {

namespace {

// Colour takes four single bytes; the other channels take four bytes per component, as in 3 x 4 =
// 12 for position. All six add up to 60, which fits the 8-bit offset and stride fields.
constexpr int32_t kVertexChannelByteSizes[kVertexChannelCount] = {12, 12, 4, 8, 8, 16};
constexpr uint8_t kVertexChannelDimensions[kVertexChannelCount] = {3, 3, 4, 2, 2, 4};
constexpr const char* kVertexChannelNames[kVertexChannelCount] = {"position",  "normal",    "color",
                                                                  "texcoord0", "texcoord1", "tangent"};

bool isVertexChannelIndex(int i) {
    return i >= 0 && i < kVertexChannelCount;
}

} // namespace

int32_t vertexChannelByteSize(int i) {
    return isVertexChannelIndex(i) ? kVertexChannelByteSizes[i] : 0;
}

int32_t vertexChannelFormat(int i) {
    // An index outside the range counts as float here, where size and dimension give 0.
    return i == kVertexChannelColor ? kVertexFormatUnsignedByte : kVertexFormatFloat;
}

int32_t vertexChannelDimension(int i) {
    return isVertexChannelIndex(i) ? static_cast<int32_t>(kVertexChannelDimensions[i]) : 0;
}

const char* vertexChannelName(int i) {
    return isVertexChannelIndex(i) ? kVertexChannelNames[i] : "";
}

int32_t lookupVertexChannel(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < kVertexChannelCount; ++i) {
        if (compareIgnoreCaseAscii(name, kVertexChannelNames[i]) == 0) {
            return i;
        }
    }
    return -1;
}

int32_t findVertexChannelByName(const String& name) {
    for (int i = 0; i < kVertexChannelCount; ++i) {
        if (std::string_view(name) == kVertexChannelNames[i]) {
            return i;
        }
    }
    return -1;
}

uint32_t vertexStrideForMask(uint32_t channelMask) {
    uint32_t stride = 0;
    for (int i = 0; i < kVertexChannelCount; ++i) {
        if ((channelMask & (1u << i)) != 0) {
            stride += static_cast<uint32_t>(kVertexChannelByteSizes[i]);
        }
    }
    return stride;
}

uint32_t buildVertexChannelLayout(uint32_t channelMask, VertexChannelLayout& layout) {
    uint32_t offset = 0;
    for (int i = 0; i < kVertexChannelCount; ++i) {
        VertexChannelDesc& channel = layout.channels[i];
        if ((channelMask & (1u << i)) != 0) {
            channel.stream = 0;
            // With position, colour and texcoord0 present (mask 13), the offsets are 0, 12 and 16
            // and the returned stride is 24.
            channel.offset = static_cast<uint8_t>(offset);
            channel.format = static_cast<uint8_t>(vertexChannelFormat(i));
            channel.dimension = kVertexChannelDimensions[i];
            offset += static_cast<uint32_t>(kVertexChannelByteSizes[i]);
        } else {
            // The caller's layout may hold old values, so absent channels are cleared too.
            channel = VertexChannelDesc{0, 0, 0, 0};
        }
    }
    return offset;
}

void copyStreamData(const VertexDataDescriptor* descriptor, void* destination, int stream) {
    if (descriptor == nullptr || descriptor->data == nullptr) {
        return;
    }
    if (stream < 0 || stream >= kVertexStreamCount) {
        VIREO_REPORT_ERROR("Vertex stream index out of range");
        return;
    }
    const VertexStreamDesc& entry = descriptor->streams[stream];
    // Widened before multiplying: a stride of 32 with 2^27 vertices would wrap to 0 in 32 bits and
    // pass the size check below.
    const uint64_t bytes = static_cast<uint64_t>(entry.stride) * descriptor->vertexCount;
    if (static_cast<uint64_t>(entry.offset) + bytes > descriptor->dataSize) {
        VIREO_REPORT_ERROR("Vertex stream reaches past the end of its vertex data");
        return;
    }
    if (bytes != 0) {
        std::memcpy(destination, static_cast<const uint8_t*>(descriptor->data) + entry.offset,
                    static_cast<size_t>(bytes));
    }
}

void expandQuadIndicesToTriangles(uint16_t* destination, int destinationBytes, const uint16_t* quads,
                                  int quadCount) {
    // Rounds down, so 30 bytes take two quads and the last six bytes stay untouched.
    int n = destinationBytes / 12;
    if (quadCount < n) {
        n = quadCount;
    }
    for (int q = 0; q < n; ++q) {
        const uint16_t* quad = quads + 4 * q;
        uint16_t* out = destination + 6 * q;
        // Both triangles share the diagonal and keep the quad's winding. Six indices are written
        // for four read, so expanding in place would overwrite quads not yet read.
        out[0] = quad[0];
        out[1] = quad[1];
        out[2] = quad[2];
        out[3] = quad[0];
        out[4] = quad[2];
        out[5] = quad[3];
    }
}

} // namespace vireo
