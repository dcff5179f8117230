#pragma once
// The generation pass, as far as the service's worker runs it: the runtime pass settings of a material
// (processor table by mode and processor count, quality word by pass index or target quality), the
// progressive passes raised by the runtime's pass-done callback, and the delivery of finished outputs
// into the current job through the output-ready callback.

#include "gfx/images/TextureFormat.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

struct TexgenSettings;

// How an image input's runtime format is filled: the texture format its pixels are read into and, for the
// 16-bit formats, the channels widened to 16 bits per sample (0 for the 8-bit and block formats).
struct ProceduralImageFormat {
    TextureFormat textureFormat = kTextureFormatNone;
    int32_t wideChannels = 0;
};

// The runtime image format byte's texture format: 0 RGBA and 8 RGB (8 bits), 16 RGBA and 24 RGB widened to
// 16 bits, 1 DXT1, 9 DXT3, 17 DXT5, 12 one 8-bit channel. False for any other byte.
bool proceduralImageFormat(uint8_t runtimeFormat, ProceduralImageFormat& out);

// The most bytes one widened image input may take (width x height x channels x 2).
inline constexpr uint64_t kProceduralWideImageMaxBytes = uint64_t{1} << 30;

// The byte size of a widened image of width x height with channels channels, counted in 64 bits; false
// when it is 0 or above kProceduralWideImageMaxBytes.
bool proceduralWideImageBytes(uint32_t width, uint32_t height, int32_t channels, uint64_t& bytes);

// A buffer for a widened image (alignment 16, procedural-texture label); null, with an error report under
// instanceId, when its size is refused or the allocation fails.
uint16_t* allocateProceduralWideImage(uint32_t width, uint32_t height, int32_t channels, int32_t instanceId);

// Widens samples 8-bit samples to 16 bits: each s becomes s x 257.
void expandProceduralImageTo16Bit(const uint8_t* source, uint16_t* target, uint64_t samples);

// The value types and input kinds the clamp tells apart.
inline constexpr int32_t kProceduralInputKindEnumeration = 7;
inline constexpr uint32_t kProceduralInputFlagClamp = 0x10;

// Clamps a four-float input value in place: an enumeration's first component keeps a value one of its
// entries has and otherwise becomes the first entry's; integer types round each component (0.5 added, then
// truncated toward zero, NaN as 0) and, with the clamp flag, are held to [minimum, maximum] truncated;
// float types with the clamp flag are held to [minimum, maximum]; other types are left as they are.
void clampProceduralValue(int32_t kind, int32_t type, uint32_t flags, float minimum, float maximum,
                          const int32_t* enumValues, size_t enumCount, float value[4]);

// The quality word of a pass index or a target quality: 0 gives 0x8000000, 1 0x10000000, 2 0x20000000,
// 3 0 and any other value 1.
uint32_t passQualityFlags(int32_t index);

// The components an input value type carries: 1 to 4 for the float (0-3) and integer (4, 8-10) types,
// -1 for the others.
int32_t inputTypeComponentCount(int32_t type);

// Fills record (88 bytes, zeroed first) for a pass in mode with processorCount processors: the 32
// processor entries (9 for a processor the pass may use, 1 for one it may not) and the quality word.
void buildProceduralPassSettings(int32_t mode, int32_t processorCount, uint32_t qualityWord,
                                 TexgenSettings& record);

// The processors of this machine, at least 1.
int32_t proceduralProcessorCount();

} // namespace vireo
