#include "proctex/engine/ProceduralPackageLinking.h"

namespace vireo {

int32_t proceduralLinkerFormatCode(TextureFormat format) {
    switch (format) {
    case kTextureFormatDxt1:
        return 1;
    case kTextureFormatDxt5:
        return 17;
    case kTextureFormatBits4Rgb:
    case kTextureFormatBits4Rgba:
        return 7;
    case kTextureFormatBits4BlockRgb:
        return 11;
    default:
        return 0;
    }
}

ProceduralChannelBlock buildProceduralChannelBlock(const ProceduralOutputChannels& output) {
    const uint32_t own = output.ownUid;
    ProceduralChannelSource red{own, 0, 0.0f, 0.0f};
    ProceduralChannelSource green{own, 1, 0.0f, 0.0f};
    ProceduralChannelSource blue{own, 2, 0.0f, 0.0f};
    ProceduralChannelSource alpha{own, 3, 0.0f, 0.0f};
    uint32_t rangesGiven = 0;
    if (output.usage == kProceduralUsageInvertGreen) {
        red = {own, 0, 0.0f, 1.0f};
        green = {own, 1, 1.0f, 0.0f};
        blue = {own, 2, 0.0f, 1.0f};
        alpha = {own, 3, 0.0f, 1.0f};
        rangesGiven = 1;
    } else if (output.usage == kProceduralUsageSpreadSecond) {
        red = {own, 1, 1.0f, 0.0f};
        green = red;
        blue = red;
        alpha = {own, 0, 0.0f, 1.0f};
        rangesGiven = 1;
    } else {
        const bool ownAlpha = !output.hasAlphaSource || output.alphaSourceUid == 0;
        alpha = {ownAlpha ? own : output.alphaSourceUid, output.alphaFromFirstChannel ? 0 : 3, 0.0f, 0.0f};
    }
    ProceduralChannelBlock block;
    if (output.format == kTextureFormatA8R8G8B8) {
        block.channels[0] = alpha;
        block.channels[1] = red;
        block.channels[2] = green;
        block.channels[3] = blue;
    } else {
        block.channels[0] = red;
        block.channels[1] = green;
        block.channels[2] = blue;
        block.channels[3] = alpha;
    }
    block.rangesGiven = rangesGiven;
    return block;
}

} // namespace vireo
