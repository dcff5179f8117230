/*
 * Runs one generation of a procedural material through the texture runtime: it sends input values,
 * queues the outputs that need rendering, runs the runtime and stores the results in the cache. A
 * generation goes over the inputs and outputs twice, first with values and then with touches, and
 * the input flags link the two rounds. The runtime calls back into the service for memory, for the
 * pixels of image inputs, after each pass and for each finished output; those callbacks find their
 * target through the service's current material or job. Settings for a pass must be applied before
 * the renders are queued. Large runtime blocks are recycled through one locked store shared by all
 * materials.
 */
#include "proctex/engine/GenerationPass.h"

#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "gfx/images/PixelFormat.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "proctex/runtime/TexgenApi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace vireo {

namespace {

// The processor entries of the pass settings record.
constexpr uint8_t kPassProcessorUsed = 9;
constexpr uint8_t kPassProcessorUnused = 1;

// The last pass of the progressive passes.
constexpr int32_t kPassIndexFinal = 3;

// The text given as what completes the sentence after "refused", so callers pass a phrase such as
// "an input value". A phrase too long for the buffer is cut off, not overrun.
void passReportFailure(const char* what, int32_t result, int32_t instanceId) {
    char text[160];
    std::snprintf(text, sizeof(text), "The procedural texture runtime refused %s (code %d)", what, result);
    VIREO_REPORT(text, kDiagnosticError, instanceId);
}

} // namespace

// Steps 0 to 2 each set one bit of their own and step 3 sets none. The 1 returned for any other
// index is no quality step: configureRuntimePass tests for it and goes back to step 0.
uint32_t passQualityFlags(int32_t index) {
    switch (index) {
    case 0:
        return 0x8000000u;
    case 1:
        return 0x10000000u;
    case 2:
        return 0x20000000u;
    case 3:
        return 0u;
    default:
        return 1u;
    }
}

// Types 0 to 3 are floats with one to four components; 4, 8, 9 and 10 are integers with one to
// four. The -1 for other types makes a loop up to the count run zero times, so callers need no
// extra test.
int32_t inputTypeComponentCount(int32_t type) {
    switch (type) {
    case 0:
    case 4:
        return 1;
    case 1:
    case 8:
        return 2;
    case 2:
    case 9:
        return 3;
    case 3:
    case 10:
        return 4;
    default:
        return -1;
    }
}

// Fills the whole settings record for one pass. With 8 processors the half mode marks workers 0 to
// 3 as used; with 1 processor, 1 / 2 is 0 and is raised to 1, so a worker is left to do the job.
// In modes other than the half and one-processor ones every worker is marked used, whatever the
// processor count.
void buildProceduralPassSettings(int32_t mode, int32_t processorCount, uint32_t qualityWord,
                                 TexgenSettings& record) {
    // Fields that are not set below must reach the runtime as zero, not as whatever was on the
    // caller's stack.
    std::memset(&record, 0, sizeof(record));
    const int32_t processors = std::max(1, processorCount);
    const int32_t half = std::max(1, processors / 2);
    for (int32_t k = 0; k < kTexgenMaxWorkers; ++k) {
        bool used = true;
        if (mode == kProceduralModeHalfProcessors) {
            used = k < half;
        } else if (mode == kProceduralModeOneProcessor) {
            used = k == 0;
        }
        // Each worker entry is written, used or not, because the zero left by the memset is
        // neither of the two values.
        record.workers[k] = used ? kPassProcessorUsed : kPassProcessorUnused;
    }
    // The quality bits from passQualityFlags travel in the first memory limit's word.
    record.memoryLimits[0] = qualityWord;
}

// sysconf gives -1 when it cannot tell, which becomes one processor; the upper bound keeps the
// narrowing to 32 bits exact.
int32_t proceduralProcessorCount() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1 : static_cast<int32_t>(std::min<long>(count, 1024));
}

// ---- image inputs ----

bool proceduralImageFormat(uint8_t runtimeFormat, ProceduralImageFormat& out) {
    // The second number of each result is the count of 16-bit channels, 0 when the pixels are
    // handed over as they are. For formats 16 and 24 the texture format is that of an 8-bit
    // staging image, which expandProceduralImageTo16Bit widens afterwards. For an unknown format
    // out is left untouched.
    switch (runtimeFormat) {
    case 0:
        out = {kTextureFormatR8G8B8A8, 0};
        return true;
    case 8:
        out = {kTextureFormatR8G8B8, 0};
        return true;
    case 16:
        out = {kTextureFormatR8G8B8A8, 4};
        return true;
    case 24:
        out = {kTextureFormatR8G8B8, 3};
        return true;
    case 1:
        out = {kTextureFormatDxt1, 0};
        return true;
    case 9:
        out = {kTextureFormatDxt3, 0};
        return true;
    case 17:
        out = {kTextureFormatDxt5, 0};
        return true;
    case 12:
        out = {kTextureFormatA8, 0};
        return true;
    default:
        return false;
    }
}

// Computes the size of a 16-bit image at two bytes a channel: 1024 x 1024 with 4 channels is
// 1048576 x 8 = 8388608 bytes. On false, bytes is not written.
bool proceduralWideImageBytes(uint32_t width, uint32_t height, int32_t channels, uint64_t& bytes) {
    if (width == 0 || height == 0 || channels <= 0) {
        return false;
    }
    // width x height fits 64 bits; each further factor is checked against the cap before it is applied.
    const uint64_t pixels = uint64_t{width} * height;
    const uint64_t perPixel = static_cast<uint64_t>(channels) * 2;
    // Dividing the cap instead of multiplying the pixels means the test itself cannot overflow.
    if (pixels > kProceduralWideImageMaxBytes / perPixel) {
        return false;
    }
    bytes = pixels * perPixel;
    return true;
}

// Returns null, already reported, both for a size over the cap and for a failed allocation. The
// caller owns the block and must free it under the same memory label.
uint16_t* allocateProceduralWideImage(uint32_t width, uint32_t height, int32_t channels, int32_t instanceId) {
    uint64_t bytes = 0;
    if (!proceduralWideImageBytes(width, height, channels, bytes)) {
        char text[200];
        std::snprintf(text, sizeof(text),
                      "A procedural image input of %u x %u with %d 16-bit channels is too large to convert",
                      width, height, channels);
        VIREO_REPORT(text, kDiagnosticError, instanceId);
        return nullptr;
    }
    void* block = allocateLabeled(static_cast<size_t>(bytes), 16, kMemLabelProceduralTexture, kAllocMayFail,
                                  __FILE__, __LINE__);
    if (block == nullptr) {
        VIREO_REPORT("Could not allocate the 16-bit pixels of a procedural image input", kDiagnosticError,
                     instanceId);
    }
    return static_cast<uint16_t*>(block);
}

// Multiplying by 257 repeats the byte in both halves of the word, so the full range is kept: 0
// stays 0, 128 becomes 32896 and 255 becomes 65535. A shift by 8 would stop at 65280. Both buffers
// are walked as one tightly packed run of samples.
void expandProceduralImageTo16Bit(const uint8_t* source, uint16_t* target, uint64_t samples) {
    for (uint64_t i = 0; i < samples; ++i) {
        target[i] = static_cast<uint16_t>(source[i] * 257u);
    }
}

// ---- input values ----

namespace {

bool passIsIntegerType(int32_t type) {
    return type == 4 || type == 8 || type == 9 || type == 10;
}

bool passIsFloatType(int32_t type) {
    return type >= 0 && type <= 3;
}

// The nearest integer, halves up: x + 0.5 rounded down. (Truncating x + 0.5 toward zero would move every
// negative whole number up by one: -3 would become -2.)
int32_t passRoundHalfUp(float x) {
    // 2.5 gives 3 and -2.5 gives -2. The floor has already made the number whole, so the
    // truncation only changes its type.
    return truncateToInt(std::floor(x + 0.5f));
}

} // namespace

// Looks just at the components the type uses, so leftovers in the other slots do not count. Images
// carry no number and pass, as does an unknown type, whose component count of -1 ends the loop at
// once.
bool proceduralValueIsFinite(int32_t valueType, const float value[4]) {
    if (valueType == kProceduralValueTypeImage) {
        return true;
    }
    const int32_t components = inputTypeComponentCount(valueType);
    for (int32_t c = 0; c < components && c < 4; ++c) {
        if (!std::isfinite(value[c])) {
            return false;
        }
    }
    return true;
}

void reportProceduralValueNotFinite(const char* materialName, int32_t instanceId, const char* inputName,
                                    const char* outcome) {
    char text[320];
    std::snprintf(text, sizeof(text),
                  "Procedural material \"%s\": the value given to input \"%s\" is not a finite number; %s",
                  materialName, inputName, outcome);
    VIREO_REPORT(text, kDiagnosticError, instanceId);
}

// Brings a value into the form its input allows. An enumeration must hold a listed value, integer
// types are rounded even without the clamp flag, and float types change only with it. An
// enumeration with an empty list is treated like an ordinary input.
void clampProceduralValue(int32_t kind, int32_t type, uint32_t flags, float minimum, float maximum,
                          const int32_t* enumValues, size_t enumCount, float value[4]) {
    if (kind == kProceduralInputKindEnumeration && enumCount > 0) {
        // The comparison uses the truncated value, so 2.9 matches a listed 2 and is then left as
        // 2.9. A value that is not listed is replaced by the first one in the list.
        const int32_t chosen = truncateToInt(value[0]);
        for (size_t i = 0; i < enumCount; ++i) {
            if (enumValues[i] == chosen) {
                return;
            }
        }
        value[0] = static_cast<float>(enumValues[0]);
        return;
    }
    const int32_t components = inputTypeComponentCount(type);
    if (components <= 0) {
        return;
    }
    const bool clamp = (flags & kProceduralInputFlagClamp) != 0;
    if (passIsIntegerType(type)) {
        const int32_t low = truncateToInt(minimum);
        const int32_t high = truncateToInt(maximum);
        for (int32_t c = 0; c < components; ++c) {
            // Rounding comes before clamping, so the result cannot leave the limits again: with
            // limits 0 to 10, 10.6 rounds to 11 and is then held at 10.
            int32_t rounded = passRoundHalfUp(value[c]);
            if (clamp) {
                rounded = rounded < low ? low : (rounded > high ? high : rounded);
            }
            value[c] = static_cast<float>(rounded);
        }
    } else if (passIsFloatType(type) && clamp) {
        for (int32_t c = 0; c < components; ++c) {
            // A NaN fails both comparisons and comes through unchanged; it is the finite test in
            // passSendValue that keeps it from the runtime.
            if (value[c] < minimum) {
                value[c] = minimum;
            } else if (value[c] > maximum) {
                value[c] = maximum;
            }
        }
    }
}

// ---- one generation of a material ----

namespace {

// A null set means the input names no affected outputs and adds nothing.
void passAddAll(ProceduralOutputKeySet& target, const ProceduralOutputKeySet* keys) {
    if (keys != nullptr) {
        target.insert(keys->begin(), keys->end());
    }
}

// The value pass's send of one input (its flags are left as they are).
void passSendValue(ProceduralPassMaterial& material, const ProceduralPassInputView& input,
                   size_t imageIndex) {
    TexgenPackage* package = material.getPackageHandle();
    const ProceduralRuntimeCalls& runtime = proceduralRuntime();
    const int32_t instanceId = material.getMaterialInstanceId();
    const uint32_t index = static_cast<uint32_t>(input.runtimeIndex);
    const uint32_t type = static_cast<uint32_t>(input.valueType);
    int32_t result = kTexgenSuccess;
    if (!proceduralValueIsFinite(input.valueType, input.value)) {
        // A stored value that is not a number would reach the runtime's clamps as one and render black.
        reportProceduralValueNotFinite(material.getMaterialName(), instanceId, input.name, "it is not sent");
        return;
    }
    if (passIsFloatType(input.valueType)) {
        result = runtime.setInput(package, 0, index, type, input.value, 0);
    } else if (passIsIntegerType(input.valueType)) {
        // Integer inputs are stored as floats but the runtime is given integer words. The
        // conversion truncates, so a 2.9 that clampProceduralValue has not rounded would be sent
        // as 2.
        int32_t words[4];
        for (int c = 0; c < 4; ++c) {
            words[c] = truncateToInt(input.value[c]);
        }
        result = runtime.setInput(package, 0, index, type, words, 0);
    } else if (input.valueType == kProceduralValueTypeImage) {
        // The index counts the image inputs in front of this one, so it is valid only while the
        // material's image records are in the same order as its image inputs.
        if (imageIndex >= material.getImageInputRecordCount()) {
            VIREO_REPORT("A procedural image input has no image record; it is not sent", kDiagnosticError,
                         instanceId);
            return;
        }
        // The image handle travels as the value pointer itself.
        result = runtime.setInput(package, 0, index, type,
                                  &material.getImageInputRecord(imageIndex).descriptor, 0);
    } else {
        VIREO_REPORT("A procedural input has a value type that cannot be sent; it is not sent",
                     kDiagnosticError, instanceId);
        return;
    }
    if (result != kTexgenSuccess) {
        passReportFailure("an input value", result, instanceId);
    }
}

} // namespace

// Does one of two rounds over the inputs. The value round sends changed values and gathers the
// outputs they affect, but clears no flag, because the touch round must find the same inputs
// again. The touch round sends no values: it touches the inputs, sets changed and clears the
// flags. Running the touch round first would lose the values.
void sendProceduralInputs(ProceduralPassMaterial& material, bool& changed, bool touchPass,
                          ProceduralOutputKeySet& affected) {
    const bool relinking = (material.getProceduralFlags() & kProceduralFlagRelinkInputs) != 0;
    const ProceduralRuntimeCalls& runtime = proceduralRuntime();
    size_t imageIndex = 0;
    const size_t count = material.getPassInputCount();
    for (size_t i = 0; i < count; ++i) {
        const ProceduralPassInputView input = material.getPassInput(i);
        const bool isImage = input.valueType == kProceduralValueTypeImage;
        // The image index moves on before the relink test below, so a skipped image input still
        // uses up its record. If the first of two image inputs is skipped, the second still gets
        // record 1, not 0.
        const size_t thisImage = imageIndex;
        imageIndex += isImage ? 1 : 0;
        if (relinking && input.relinkInput) {
            continue;
        }
        uint32_t& flags = *input.flags;
        if (!touchPass) {
            if ((flags & (kProceduralInputFlagChanged | kProceduralInputFlagResend)) != 0) {
                passSendValue(material, input, thisImage);
                // The affected outputs are collected whether or not the value could be sent.
                passAddAll(affected, input.affectedOutputs);
            }
            continue;
        }
        // The script mark is tested here but not cleared, so a marked input is touched and counts
        // as a change in every generation until something else removes the mark.
        if ((flags & (kProceduralInputFlagChanged | kProceduralInputFlagScriptMarked)) != 0) {
            // An input flagged against touching is not touched, yet it still counts as changed and
            // loses its changed flag.
            if ((flags & kProceduralInputFlagNoTouch) == 0) {
                const int32_t result = runtime.setInput(material.getPackageHandle(), kTexgenInputNoValue,
                                                        static_cast<uint32_t>(input.runtimeIndex),
                                                        static_cast<uint32_t>(input.valueType), nullptr, 0);
                if (result != kTexgenSuccess) {
                    passReportFailure("an input touch", result, material.getMaterialInstanceId());
                }
            }
            changed = true;
            flags &= ~kProceduralInputFlagChanged;
        }
        // A resend alone needs no touch: the value went out in the value round, and here it only
        // makes the generation count as changed.
        if ((flags & kProceduralInputFlagResend) != 0) {
            changed = true;
            flags &= ~kProceduralInputFlagResend;
        }
    }
}

// Queues the requested outputs that did not come from the cache: with A and B requested and B
// cached, only A is queued. The value round first adds outputs that have never been uploaded, so a
// new texture is rendered even when no input changed. The touch round queues the same set again,
// with the marker flag added.
void requestProceduralOutputs(ProceduralPassMaterial& material, bool& changed, bool touchPass,
                              ProceduralOutputKeySet& requested, const ProceduralOutputKeySet& cached) {
    const size_t count = material.getPassOutputCount();
    if (!touchPass) {
        for (size_t i = 0; i < count; ++i) {
            const ProceduralPassOutputView output = material.getPassOutput(i);
            if (output.uploadedWidth == 0) {
                requested.insert(output.outputKey);
                changed = true;
            }
        }
    }
    const uint32_t flags = touchPass ? (kTexgenRenderMarker | kTexgenRenderById) : kTexgenRenderById;
    ProceduralTextureService* service = getProceduralTextureService();
    if (service != nullptr) {
        // The map is rebuilt for each request, so onRuntimeOutputReady finds only outputs of the
        // latest one and ignores the rest.
        service->clearOutputMap();
    }
    DynamicArray<uint32_t> list(kMemLabelProceduralTexture);
    for (size_t i = 0; i < count; ++i) {
        const ProceduralPassOutputView output = material.getPassOutput(i);
        // Requested and mapped under the uid the link gave the output: the linked package knows no other
        // (an output added to a link as a channel output gets a new uid, never its key).
        if (requested.count(output.outputKey) != 0 && cached.count(output.outputKey) == 0) {
            if (service != nullptr) {
                service->mapOutput(output.linkedUid, output.texture, output.linkedUid);
            }
            list.pushBack(output.linkedUid);
        }
    }
    // With nothing left to render, changed goes back to false even if inputs were touched. After
    // the touch round this is what lets runProceduralGeneration skip the run when the cache
    // already covers each affected output.
    if (list.empty()) {
        requested.clear();
        changed = false;
        return;
    }
    const int32_t result = proceduralRuntime().queueRender(material.getPackageHandle(), flags, list.data(),
                                                           static_cast<uint32_t>(list.size()), 0);
    if (result != kTexgenSuccess) {
        passReportFailure("a render request", result, material.getMaterialInstanceId());
    }
}

// Returns false only when there was nothing to generate. True also covers a broken material, a
// full cache hit and a run that failed, so it does not prove that new pixels exist.
bool runProceduralGeneration(ProceduralPassMaterial& material, ProceduralOutputImageMap& images) {
    if ((material.getProceduralFlags() & kProceduralFlagBroken) != 0) {
        return true;
    }
    ProceduralOutputKeySet cached;
    // On a full hit no value needs to go to the runtime, so the pending resends are dropped; the
    // changed flags stay set. On a partial hit the keys left in cached are held back from the
    // render requests below.
    if (material.loadOutputsFromCache(cached)) {
        for (size_t i = 0; i < material.getPassInputCount(); ++i) {
            *material.getPassInput(i).flags &= ~kProceduralInputFlagResend;
        }
        return true;
    }
    // This applies the pass settings and runs them on their own, so it has to come before any
    // render is queued.
    if (ProceduralTextureService* service = getProceduralTextureService()) {
        service->beginMaterialPass();
    }
    ProceduralOutputKeySet requested;
    bool changed = false;
    sendProceduralInputs(material, changed, false, requested);
    const bool keepReadable = (material.getProceduralFlags() & kProceduralFlagKeepReadable) != 0;
    // A material that must stay readable asks for all its outputs and is run below even if no
    // input changed.
    if (keepReadable) {
        for (size_t i = 0; i < material.getPassOutputCount(); ++i) {
            requested.insert(material.getPassOutput(i).outputKey);
        }
    }
    requestProceduralOutputs(material, changed, false, requested, cached);
    sendProceduralInputs(material, changed, true, requested);
    requestProceduralOutputs(material, changed, true, requested, cached);
    const ProceduralRuntimeCalls& runtime = proceduralRuntime();
    TexgenPackage* package = material.getPackageHandle();
    if (!keepReadable && !changed) {
        // Drops whatever is still queued, so it cannot run as part of the next generation.
        runtime.cancelRenders(package);
        return false;
    }
    const int32_t ran = runtime.run(package, 0);
    // A failed run is only reported: the cancel and the store below still take place, so the batch
    // is closed either way.
    if (ran != kTexgenSuccess) {
        passReportFailure("to run the generation", ran, material.getMaterialInstanceId());
    }
    // The runtime has no end-of-batch command: cancelling what is left ends the batch.
    runtime.cancelRenders(package);
    material.storeOutputsInCache(images, cached);
    return true;
}

// ---- image inputs of a generation ----

namespace {

// The record index of the image input at runtime input index (image inputs counted before it), or -1.
int64_t passImageRecordOf(ProceduralPassMaterial& material, uint32_t runtimeIndex) {
    int64_t images = 0;
    for (size_t i = 0; i < material.getPassInputCount(); ++i) {
        const ProceduralPassInputView input = material.getPassInput(i);
        // The sign test comes before the cast because an input with index -1 would otherwise turn
        // into 4294967295 and could match. With an image at index 0, a float at 1 and an image at
        // 2, asking for 2 gives record 1 and asking for 1 gives -1.
        if (input.runtimeIndex >= 0 && static_cast<uint32_t>(input.runtimeIndex) == runtimeIndex) {
            return input.valueType == kProceduralValueTypeImage ? images : -1;
        }
        images += input.valueType == kProceduralValueTypeImage ? 1 : 0;
    }
    return -1;
}

// Compares the new request with the one kept in the record. If nothing differs, the image and the
// 16-bit buffer are used again; a missing image always counts as a change.
bool passShapeChanged(const ProceduralImageInput& record, const ProceduralImageDescriptor& request) {
    const ProceduralImageDescriptor& d = record.descriptor;
    return d.requestedWidth != request.requestedWidth || d.requestedHeight != request.requestedHeight ||
           d.requestedFormat != request.requestedFormat || record.image == nullptr;
}

// Takes the request's shape into the record: descriptor, image and (for the wide formats) the 16-bit
// buffer. False, reported, when the shape cannot be held.
bool passReshapeImageInput(ProceduralImageInput& record, const ProceduralImageDescriptor& request,
                           const ProceduralImageFormat& format, int32_t instanceId) {
    // The descriptor holds width and height in 16 bits, so 65535 is the largest side. The test
    // comes before the record is modified, so a refused request leaves the previous shape intact.
    if (request.requestedWidth > 0xFFFF || request.requestedHeight > 0xFFFF ||
        !isImageSizeRepresentable(static_cast<int32_t>(request.requestedWidth),
                                  static_cast<int32_t>(request.requestedHeight))) {
        VIREO_REPORT("A procedural image input asks for a size that cannot be held", kDiagnosticError,
                     instanceId);
        return false;
    }
    ProceduralImageDescriptor& d = record.descriptor;
    // Copying the whole request keeps the requested fields for the next passShapeChanged; the
    // granted fields are then set to the same size and format.
    d = request;
    d.width = static_cast<uint16_t>(request.requestedWidth);
    d.height = static_cast<uint16_t>(request.requestedHeight);
    d.format = request.requestedFormat;
    d.mipCount = request.requestedMipCount;
    d.zero = 0;
    const int32_t width = static_cast<int32_t>(request.requestedWidth);
    const int32_t height = static_cast<int32_t>(request.requestedHeight);
    if (record.image == nullptr) {
        record.image = VIREO_NEW(ImageView, kMemLabelProceduralTexture);
    }
    if (record.image->data == nullptr) {
        record.image->initWithStorage(width, height, format.textureFormat);
    } else {
        record.image->reallocate(width, height, format.textureFormat, false);
    }
    // The old 16-bit buffer goes even when the new format needs none, since its size belongs to
    // the old shape.
    if (record.wideBuffer != nullptr) {
        VIREO_FREE(kMemLabelProceduralTexture, record.wideBuffer);
        record.wideBuffer = nullptr;
    }
    d.data = record.image->data;
    if (format.wideChannels > 0) {
        record.wideBuffer = allocateProceduralWideImage(request.requestedWidth, request.requestedHeight,
                                                        format.wideChannels, instanceId);
        // The runtime has to read the widened pixels, not the 8-bit staging image set just above.
        // If the allocation failed, this leaves the descriptor with null data.
        d.data = record.wideBuffer;
        if (record.wideBuffer == nullptr) {
            return false;
        }
    }
    return true;
}

// Fills the staging image from the input's texture. An input without a texture is a normal case
// and gives transparent black; a texture that cannot be read is reported and gives opaque red, so
// the failure shows in the result while the generation goes on. Only pixels that were really read
// are flipped.
void passFillImageInput(ProceduralPassMaterial& material, ProceduralImageInput& record) {
    ImageView& image = *record.image;
    if (record.source == nullptr) {
        const uint8_t clear[4] = {0, 0, 0, 0};
        image.fill(clear, kPixelFillColour | kPixelFillAlpha);
        return;
    }
    const int32_t read = material.readImageInputSource(record, image);
    if (read == kProceduralSourceRead) {
        image.flipVertically();
        return;
    }
    VIREO_REPORT("The texture of a procedural image input could not be read", kDiagnosticError,
                 material.getMaterialInstanceId());
    VIREO_REPORT(read == kProceduralSourceUnreadableWithoutPixels
                     ? "This texture keeps no pixels in memory, so a procedural material cannot read it"
                     : "This texture's pixels could not be read for a procedural material",
                 kDiagnosticError, 0);
    const uint8_t red[4] = {255, 0, 0, 255};
    image.fill(red, kPixelFillColour | kPixelFillAlpha);
}

} // namespace

// Answers the runtime's request for an image: it finds the record, checks the format, reshapes the
// record if needed, fills the 8-bit image and widens it for the 16-bit formats. The index is the
// runtime's input index, not the record index.
void supplyProceduralImageInput(ProceduralPassMaterial& material, uint32_t inputIndex,
                                ProceduralImageDescriptor& request) {
    const int32_t instanceId = material.getMaterialInstanceId();
    const int64_t k = passImageRecordOf(material, inputIndex);
    if (k < 0 || static_cast<size_t>(k) >= material.getImageInputRecordCount()) {
        VIREO_REPORT("The procedural runtime asked for an image input that the material does not have",
                     kDiagnosticError, instanceId);
        return;
    }
    ProceduralImageFormat format;
    if (!proceduralImageFormat(request.requestedFormat, format)) {
        VIREO_REPORT("The procedural runtime asked for an image input in an unknown format", kDiagnosticError,
                     instanceId);
        return;
    }
    ProceduralImageInput& record = material.getImageInputRecord(static_cast<size_t>(k));
    if (passShapeChanged(record, request) && !passReshapeImageInput(record, request, format, instanceId)) {
        return;
    }
    // After a failed allocation the record already carries the new shape, so a repeated request
    // counts as unchanged and arrives here without a buffer to write to.
    if (format.wideChannels > 0 && record.wideBuffer == nullptr) {
        return;
    }
    passFillImageInput(material, record);
    if (format.wideChannels > 0 && record.image->data != nullptr) {
        // Starting with a 64-bit factor keeps the whole product in 64 bits. An image of 256 x 256
        // with 4 channels has 262144 samples.
        const uint64_t samples = uint64_t{record.descriptor.width} * record.descriptor.height *
                                 static_cast<uint64_t>(format.wideChannels);
        expandProceduralImageTo16Bit(record.image->data, record.wideBuffer, samples);
    }
}

void releaseProceduralImageInputs(ProceduralPassMaterial& material) {
    for (size_t k = 0; k < material.getImageInputRecordCount(); ++k) {
        ProceduralImageInput& record = material.getImageInputRecord(k);
        if (record.image != nullptr) {
            record.image->releaseStorage();
            VIREO_DELETE(record.image, kMemLabelProceduralTexture);
            // The null pointer makes passShapeChanged report a change at the next request, which
            // builds the image anew.
            record.image = nullptr;
        }
    }
}

// The cast is valid only while both descriptor types have the same layout, so a change to one must
// be made in the other as well. A null descriptor is ignored.
void ProceduralPassMaterial::supplyImageInput(uint32_t inputIndex, HostImageDescriptor* descriptor) {
    if (descriptor != nullptr) {
        supplyProceduralImageInput(*this, inputIndex,
                                   *reinterpret_cast<ProceduralImageDescriptor*>(descriptor));
    }
}

void ProceduralPassMaterial::releaseImageInputs() {
    releaseProceduralImageInputs(*this);
}

void ProceduralServiceMaterial::supplyImageInput(uint32_t, HostImageDescriptor*) {
    VIREO_REPORT("The procedural runtime asked for an image input of a material that has none",
                 kDiagnosticError, getMaterialInstanceId());
}

// ---- the service's pass settings ----

void ProceduralTextureService::configureRuntimePass(ProceduralServiceMaterial* material, bool useProgress,
                                                    bool advance) {
    TexgenPackage* package = material->getPackageHandle();
    if (package == nullptr) {
        return;
    }
    if (advance) {
        material->setPassIndex(material->getPassIndex() + 1);
    }
    uint32_t progressive = passQualityFlags(material->getPassIndex());
    // An index outside 0 to 3, such as -1, starts over at the first step.
    if (progressive == 1u) {
        progressive = passQualityFlags(0);
    }
    const uint32_t target = passQualityFlags(material->getTargetQuality());
    TexgenSettings record;
    buildProceduralPassSettings(getMode(), proceduralProcessorCount(), useProgress ? progressive : target,
                                record);
    const ProceduralRuntimeCalls& runtime = proceduralRuntime();
    const int32_t applied = runtime.applySettings(package, 0, &record, nullptr, 0);
    if (applied != kTexgenSuccess) {
        passReportFailure("the pass settings", applied, material->getMaterialInstanceId());
    }
    if (!advance) {
        const int32_t ran = runtime.run(package, 0);
        if (ran != kTexgenSuccess) {
            passReportFailure("to run the pass settings", ran, material->getMaterialInstanceId());
        }
    }
}

// Switches the runtime from the previous material to the current one. If the previous one has a
// different package, its settings go back to its target quality; with the same package the second
// call replaces them anyway. The previous material is held as a plain pointer, so it must still
// exist when the next pass begins.
void ProceduralTextureService::beginMaterialPass() {
    ProceduralServiceMaterial* material = getCurrentMaterial();
    if (material == nullptr) {
        return;
    }
    MutexLock lock(lastMaterialLock);
    if (lastMaterial != nullptr && lastMaterial->getPackageHandle() != material->getPackageHandle()) {
        configureRuntimePass(lastMaterial, false, false);
    }
    lastMaterial = material;
    configureRuntimePass(material, true, false);
}

// ---- runtime callbacks ----

namespace {

// Every runtime block carries its capacity and the size of its header in the 16 bytes in front of it, so
// that a freed block can be kept for the next request it fits: outputs' chains, cache files' images and
// the runtime's large images come and go at a few sizes, and each fresh block of such a size costs its
// page faults again. Every runtime block is freed through onRuntimeFree.
constexpr size_t kRuntimeBlockHeaderBytes = 16;
// Blocks of at least this size are kept, at most this many and this many bytes together; a kept block
// serves a request of at least four fifths of its capacity.
constexpr size_t kKeptRuntimeBlockMinBytes = 64 * 1024;
// Both limits apply at once: eight blocks of 2 MiB reach the count and the byte total together,
// while larger blocks reach the byte total first.
constexpr size_t kKeptRuntimeBlockCount = 8;
constexpr size_t kKeptRuntimeBlockBytesMax = 16 * 1024 * 1024;

// The capacity is the size first asked for, without the header, and the offset is the distance
// back from user to the address the allocator returned.
struct KeptRuntimeBlock {
    char* user;
    size_t capacity;
    size_t offset;
};

// The first count entries are in use, in no particular order, and bytes is the sum of their
// capacities. All fields may be touched only with the lock held.
struct KeptRuntimeBlocks {
    Mutex lock;
    KeptRuntimeBlock blocks[kKeptRuntimeBlockCount];
    size_t count = 0;
    size_t bytes = 0;
};

KeptRuntimeBlocks& keptRuntimeBlocks() {
    static KeptRuntimeBlocks kept;
    return kept;
}

// Reads the two words in front of the block, the capacity first and then the offset. The pointer
// must come from onRuntimeAllocate, otherwise these bytes are not a header.
void runtimeBlockHeader(const char* user, size_t* capacity, size_t* offset) {
    std::memcpy(capacity, user - kRuntimeBlockHeaderBytes, sizeof(size_t));
    std::memcpy(offset, user - kRuntimeBlockHeaderBytes + sizeof(size_t), sizeof(size_t));
}

// Takes the first block that fits, not the best one. For 100000 bytes a block of 120000 will do,
// as 20000 to spare is within its fifth of 24000; one of 130000 will not, as 30000 exceeds 26000.
// The alignment is tested because a kept block may have been allocated for a weaker one.
void* takeKeptRuntimeBlock(size_t size, size_t alignment) {
    KeptRuntimeBlocks& kept = keptRuntimeBlocks();
    MutexLock lock(kept.lock);
    for (size_t i = 0; i < kept.count; ++i) {
        const KeptRuntimeBlock block = kept.blocks[i];
        if (block.capacity >= size && block.capacity - size <= block.capacity / 5 &&
            reinterpret_cast<uintptr_t>(block.user) % alignment == 0) {
            // The last entry fills the gap, so the used entries stay together. The block's header
            // is left alone and keeps the full capacity, so reuse for a smaller request does not
            // shrink it.
            kept.blocks[i] = kept.blocks[--kept.count];
            kept.bytes -= block.capacity;
            return block.user;
        }
    }
    return nullptr;
}

} // namespace

void* ProceduralTextureService::onRuntimeAllocate(size_t size, size_t alignment) {
    const size_t align = alignment < kDefaultMemoryAlignment ? kDefaultMemoryAlignment : alignment;
    if (size >= kKeptRuntimeBlockMinBytes) {
        if (void* block = takeKeptRuntimeBlock(size, align)) {
            return block;
        }
    }
    // The offset is a multiple of the alignment, so the returned address is aligned like the raw
    // one, and it is large enough for the header. An alignment of 64 gives an offset of 64 with
    // the header in bytes 48 to 63; one of 8 would give 16.
    const size_t offset = align < kRuntimeBlockHeaderBytes ? kRuntimeBlockHeaderBytes : align;
    // Without this comparison a huge size would wrap when the offset is added, and a tiny block
    // would be returned for it.
    void* raw = size <= SIZE_MAX - offset ? allocateLabeled(size + offset, align, kMemLabelProceduralTexture,
                                                            kAllocMayFail, __FILE__, __LINE__)
                                          : nullptr;
    if (raw == nullptr) {
        VIREO_REPORT_ERROR("Could not allocate memory for the procedural texture runtime");
        return nullptr;
    }
    char* user = static_cast<char*>(raw) + offset;
    std::memcpy(user - kRuntimeBlockHeaderBytes, &size, sizeof(size_t));
    std::memcpy(user - kRuntimeBlockHeaderBytes + sizeof(size_t), &offset, sizeof(size_t));
    return user;
}

// Keeps a large block for reuse while both limits allow it and otherwise gives it back to the
// allocator. Null is accepted, which lets onRuntimeOutputReady free an entry that holds no pixels
// yet.
void ProceduralTextureService::onRuntimeFree(void* block) {
    if (block == nullptr) {
        return;
    }
    char* user = static_cast<char*>(block);
    size_t capacity = 0;
    size_t offset = 0;
    runtimeBlockHeader(user, &capacity, &offset);
    if (capacity >= kKeptRuntimeBlockMinBytes) {
        KeptRuntimeBlocks& kept = keptRuntimeBlocks();
        MutexLock lock(kept.lock);
        if (kept.count < kKeptRuntimeBlockCount && kept.bytes + capacity <= kKeptRuntimeBlockBytesMax) {
            kept.blocks[kept.count++] = {user, capacity, offset};
            kept.bytes += capacity;
            return;
        }
    }
    // The allocator knows the raw address, not the one handed out, so the offset must be taken off
    // again.
    VIREO_FREE(kMemLabelProceduralTexture, user - offset);
}

// Frees just the idle blocks; those still in use are not listed here. The store stays usable, and
// later frees can fill it again.
void releaseKeptProceduralRuntimeBlocks() {
    KeptRuntimeBlocks& kept = keptRuntimeBlocks();
    MutexLock lock(kept.lock);
    for (size_t i = 0; i < kept.count; ++i) {
        VIREO_FREE(kMemLabelProceduralTexture, kept.blocks[i].user - kept.blocks[i].offset);
    }
    kept.count = 0;
    kept.bytes = 0;
}

void ProceduralTextureService::onRuntimeImageInput(TexgenPackage*, uintptr_t, uint32_t inputIndex, void**,
                                                   HostImageDescriptor* descriptor) {
    ProceduralTextureService* service = getProceduralTextureService();
    ProceduralServiceMaterial* material = service != nullptr ? service->getCurrentMaterial() : nullptr;
    if (material != nullptr) {
        material->supplyImageInput(inputIndex, descriptor);
    }
}

void ProceduralTextureService::onRuntimeImageRelease(TexgenPackage*, uintptr_t, uint32_t, void*) {
    // The engine keeps the pixels alive itself.
}

// The next progressive pass is queued at the next quality step, without running: the running queue
// takes it up.
void ProceduralTextureService::onRuntimePassDone(TexgenPackage*, uint32_t) {
    ProceduralTextureService* service = getProceduralTextureService();
    if (service == nullptr) {
        return;
    }
    ProceduralServiceMaterial* material = service->getCurrentMaterial();
    // Each finished pass moves one step on, so a material starting at index 0 goes through 1 and 2
    // to 3 and queues nothing more after that.
    if (material != nullptr && material->getPassIndex() != kPassIndexFinal) {
        service->configureRuntimePass(material, true, true);
    }
}

// Fetches a finished output into the current job's images. The output is identified by the uid it
// was mapped under; one that is not in the map, or that arrives with no job, is left unfetched.
void ProceduralTextureService::onRuntimeOutputReady(TexgenPackage* package, uint32_t outputIndex, uint32_t) {
    ProceduralTextureService* service = getProceduralTextureService();
    if (service == nullptr) {
        return;
    }
    const ProceduralRuntimeCalls& runtime = proceduralRuntime();
    TexgenOutputInfo info{};
    if (runtime.getOutputInfo(package, outputIndex, &info) != kTexgenSuccess) {
        return;
    }
    const auto found = service->outputMap.find(info.id);
    if (found == service->outputMap.end()) {
        return;
    }
    if (info.id != found->second.linkedUid) {
        char text[120];
        std::snprintf(text, sizeof(text),
                      "A procedural output arrived under uid %u, which its texture no longer has", info.id);
        VIREO_REPORT(text, kDiagnosticWarning, 0);
        return;
    }
    ProceduralJob* job = service->currentJob;
    if (job == nullptr) {
        return;
    }
    ProceduralServiceMaterial* material = job->material;
    ProceduralOutputImage& entry = job->outputImages[found->second.texture];
    TexgenOutputData fetched{};
    const int32_t result =
        runtime.fetchOutput(material->getPackageHandle(), kTexgenRenderById, info.id, 1, &fetched);
    if (result != kTexgenSuccess) {
        passReportFailure("to hand over an output", result, material->getMaterialInstanceId());
        return;
    }
    // With progressive passes the same output can arrive several times, and the entry owns the
    // pixels of the earlier arrival. They are freed only after the new fetch has succeeded, so a
    // failed fetch leaves the previous image in place.
    onRuntimeFree(entry.data);
    entry.data = fetched.pixels;
    entry.width = fetched.width;
    entry.height = fetched.height;
    entry.format = fetched.format;
    entry.channelOrder = fetched.channelOrder;
    entry.mipCount = fetched.mipCount;
    entry.reserved = fetched.reserved;
}

} // namespace vireo
