#pragma once
// Linking procedural materials: a batch of materials has its packages run through the package linker with
// the outputs each material shows (and, for materials that bake them, the two relink inputs), and the
// linked result is opened as one runtime package that every material of the batch shares. Also what the
// output textures tell the linker: the linker's format code of the texture's format, and the channel block
// that says from which output and channel each of the texture's four channels comes.
//
// Links never run together: they share the material being linked and the package assets' marks. Every
// link runs under the service's link lock, taken after the input lock (ProceduralTextureService).

#include "core/containers/DynamicArray.h"
#include "gfx/images/TextureFormat.h"

#include <cstdint>

namespace vireo {

class LinkJob;
class ProceduralMaterial;
class ProceduralPackageAsset;
class ProceduralServiceMaterial;
class ProceduralTextureAsset;
struct ProceduralInputDesc;
struct ProceduralPackageInstance;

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

// Links materials in one batch: each material that is not broken and has a package gets the package
// instance of the batch, the runtime input index of each input and the linked uid of each output; a
// material that fails is marked broken (0x800) with a report. The caller holds the link lock.
void linkMaterialPackages(DynamicArray<ProceduralMaterial*>& materials);
// The service's link step: the procedural materials of the batch through linkMaterialPackages.
void linkProceduralServiceMaterials(DynamicArray<ProceduralServiceMaterial*>& materials);

// Adds each output texture as a channel output of the job and gives it the new uid; 0 or the linker's
// result code of the first failure.
int32_t addMaterialOutputsToLink(LinkJob* job, DynamicArray<ProceduralTextureAsset*>& outputs,
                                 DynamicArray<ProceduralInputDesc>& inputs);

// One holder lets go of instance: the last one releases the runtime package, the linked data (unless it
// is a package asset's shared copy) and the record.
void releaseProceduralPackageInstance(ProceduralPackageInstance* instance);

} // namespace vireo
