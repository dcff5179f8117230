#pragma once
// The generation pass, as far as the service's worker runs it: the runtime pass settings of a material
// (processor table by mode and processor count, quality word by pass index or target quality), the
// progressive passes raised by the runtime's pass-done callback, and the delivery of finished outputs
// into the current job through the output-ready callback.

#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/TextureFormat.h"
#include "proctex/engine/ProceduralTextureService.h"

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

// The input flag the clamp reads (the input kinds are the material's, ProceduralMaterial.h).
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

// ---- one generation of a material ----

// Flags of a material's flag word and of its inputs that the generation reads and writes.
inline constexpr uint32_t kProceduralFlagRelinkInputs = 0x20;   // the relink inputs are baked into the link
inline constexpr uint32_t kProceduralFlagKeepReadable = 0x1000; // every output is generated each time
inline constexpr uint32_t kProceduralInputFlagNoTouch = 0x1;    // no touch is sent in the touch pass
inline constexpr uint32_t kProceduralInputFlagChanged = 0x2;
inline constexpr uint32_t kProceduralInputFlagScriptMarked = 0x4;
inline constexpr uint32_t kProceduralInputFlagResend = 0x8; // send again after a new package instance

inline constexpr int32_t kProceduralValueTypeImage = 5;

using ProceduralOutputKeySet = TreeSet<uint32_t, kMemLabelProceduralTexture>;

// One input of a material as the generation reads it; the pointers lead into the material's own record.
struct ProceduralPassInputView {
    int32_t valueType = 0;
    int32_t runtimeIndex = -1;
    const float* value = nullptr; // four components
    uint32_t* flags = nullptr;
    const ProceduralOutputKeySet* affectedOutputs = nullptr;
    // The input is one of the two relink inputs (skipped while the material's relink flag is set).
    bool relinkInput = false;
    const char* name = ""; // for reports
};

// True when every component an input of the value type uses is a finite number (an image input's
// value is not a number and always passes).
bool proceduralValueIsFinite(int32_t valueType, const float value[4]);
// Reports, with the material's instance id, that the value given to the named input of the named
// material is not a finite number and what happens to it (`outcome`, e.g. "it keeps its value").
void reportProceduralValueNotFinite(const char* materialName, int32_t instanceId, const char* inputName,
                                    const char* outcome);

// One output texture of a material: the key it is requested and looked up under, the uid the last link
// gave it, and its uploaded width (0 until it has received an image).
struct ProceduralPassOutputView {
    ProceduralTextureAsset* texture = nullptr;
    uint32_t outputKey = 0;
    uint32_t linkedUid = 0;
    uint32_t uploadedWidth = 0;
};

// The runtime's image descriptor, exchanged through the image-input callback: the image record (pixels,
// width, height, format, a zero byte, mip count, a spare byte) and the requested width, height, format and
// mip count.
struct ProceduralImageDescriptor {
    void* data = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;
    uint8_t zero = 0;
    uint8_t mipCount = 0;
    uint8_t spare = 0;
    uint32_t requestedWidth = 0;
    uint32_t requestedHeight = 0;
    uint8_t requestedFormat = 0;
    uint8_t requestedMipCount = 0;
    uint8_t spare2[2] = {0, 0};
};

// One image input of a material, in input order: its source texture (or null), the converted pixels (an
// owning view, or null), the descriptor handed to the runtime and the 16-bit pixels of the wide formats.
struct ProceduralImageInput {
    const void* source = nullptr;
    ImageView* image = nullptr;
    ProceduralImageDescriptor descriptor;
    uint16_t* wideBuffer = nullptr;
};

// What reading an image input's source texture gave.
inline constexpr int32_t kProceduralSourceRead = 0;
inline constexpr int32_t kProceduralSourceUnreadableWithoutPixels = 1; // the texture keeps no pixels
inline constexpr int32_t kProceduralSourceUnreadableWithPixels = 2;

// What one generation needs of a procedural material beyond the service's view: its inputs, its output
// textures, its image-input records' runtime descriptors, and the disk cache's two steps.
class ProceduralPassMaterial : public ProceduralServiceMaterial {
public:
    // The material's name, for reports.
    virtual const char* getMaterialName() const { return ""; }
    virtual size_t getPassInputCount() const = 0;
    virtual ProceduralPassInputView getPassInput(size_t index) = 0;
    virtual size_t getPassOutputCount() const = 0;
    virtual ProceduralPassOutputView getPassOutput(size_t index) const = 0;
    virtual size_t getImageInputRecordCount() const = 0;
    virtual ProceduralImageInput& getImageInputRecord(size_t k) = 0;
    // Reads record's source texture into image (already shaped to the request): a kProceduralSource value.
    virtual int32_t readImageInputSource(const ProceduralImageInput& record, ImageView& image) = 0;
    // True when every output came from the disk cache into the current job (cached gets their keys).
    virtual bool loadOutputsFromCache(ProceduralOutputKeySet& cached) = 0;
    virtual void storeOutputsInCache(ProceduralOutputImageMap& images,
                                     const ProceduralOutputKeySet& cached) = 0;

    void supplyImageInput(uint32_t inputIndex, HostImageDescriptor* descriptor) override;
    void releaseImageInputs() override;
};

// Fills the image input at runtime input index as request asks: (re)shapes its image and descriptor when
// the requested shape changed, widens the 16-bit formats into a buffer sized in 64 bits under its cap,
// reads the source texture flipped to the runtime's row order (opaque red when it cannot be read,
// transparent black without a source). Problems are reported under the material's instance id.
void supplyProceduralImageInput(ProceduralPassMaterial& material, uint32_t inputIndex,
                                ProceduralImageDescriptor& request);
// Frees the converted pixels of every image-input record (the 16-bit buffers stay).
void releaseProceduralImageInputs(ProceduralPassMaterial& material);

// One generation of material on the worker, as the current job's material: true keeps the job for upload.
bool runProceduralGeneration(ProceduralPassMaterial& material, ProceduralOutputImageMap& images);
// The value pass (touchPass false) sends changed inputs and collects their affected outputs; the touch
// pass touches them, sets changed and clears their changed and resend flags.
void sendProceduralInputs(ProceduralPassMaterial& material, bool& changed, bool touchPass,
                          ProceduralOutputKeySet& affected);
// Queues the render of the requested outputs that the cache did not provide; the value pass first adds
// every output that never received an image.
void requestProceduralOutputs(ProceduralPassMaterial& material, bool& changed, bool touchPass,
                              ProceduralOutputKeySet& requested, const ProceduralOutputKeySet& cached);

} // namespace vireo
