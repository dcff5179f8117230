#pragma once
// What a procedural material's output textures tell the package linker when they are added to a link:
// the linker's format code of the texture's format, and the channel block that says from which output
// and channel each of the texture's four channels comes (with value ranges for the usages that remap).

#include "gfx/images/TextureFormat.h"

#include <cstdint>

namespace vireo {

// The linker's format code: DXT1 gives 1, DXT5 17, the 4-bit formats 32 and 33 give 7, 34 gives 11 and any
// other format 0.
int32_t proceduralLinkerFormatCode(TextureFormat format);

// The usages whose channels are remapped: 4 takes the four channels with green inverted, 3 spreads the
// inverted second channel over red, green and blue with alpha from the first.
inline constexpr int32_t kProceduralUsageInvertGreen = 4;
inline constexpr int32_t kProceduralUsageSpreadSecond = 3;

// One channel's source: output uid, channel 0..3 and the value range (when the block gives ranges).
struct ProceduralChannelSource {
    uint32_t sourceOutputId = 0;
    int32_t sourceChannel = 0;
    float low = 0.0f;
    float high = 0.0f;
};

// The 68-byte channel block that linkerAddChannelOutput takes, laid out as the linker's own. (The engine
// side keeps its own declaration: the linker's headers name records that the resource headers name too.)
struct ProceduralChannelBlock {
    ProceduralChannelSource channels[4];
    uint32_t rangesGiven = 0;
};
static_assert(sizeof(ProceduralChannelBlock) == 68, "the channel block is 68 bytes");

// One output texture as the channel block sees it.
struct ProceduralOutputChannels {
    uint32_t ownUid = 0;
    int32_t usage = 0;
    TextureFormat format = kTextureFormatNone;
    bool hasAlphaSource = false;
    uint32_t alphaSourceUid = 0;
    bool alphaFromFirstChannel = false;
};

// The four channel sources in the texture's channel order (R, G, B, A; A, R, G, B for format 5) and the
// ranges-given word.
ProceduralChannelBlock buildProceduralChannelBlock(const ProceduralOutputChannels& output);

} // namespace vireo
