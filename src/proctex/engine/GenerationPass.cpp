#include "proctex/engine/GenerationPass.h"

#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "proctex/runtime/TexgenApi.h"

#include <algorithm>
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

void passReportFailure(const char* what, int32_t result, int32_t instanceId) {
    char text[160];
    std::snprintf(text, sizeof(text), "The procedural texture runtime refused %s (code %d)", what, result);
    VIREO_REPORT(text, kDiagnosticError, instanceId);
}

} // namespace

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

void buildProceduralPassSettings(int32_t mode, int32_t processorCount, uint32_t qualityWord,
                                 TexgenSettings& record) {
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
        record.workers[k] = used ? kPassProcessorUsed : kPassProcessorUnused;
    }
    record.memoryLimits[0] = qualityWord;
}

int32_t proceduralProcessorCount() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count < 1 ? 1 : static_cast<int32_t>(std::min<long>(count, 1024));
}

// ---- image inputs ----

bool proceduralImageFormat(uint8_t runtimeFormat, ProceduralImageFormat& out) {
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

bool proceduralWideImageBytes(uint32_t width, uint32_t height, int32_t channels, uint64_t& bytes) {
    if (width == 0 || height == 0 || channels <= 0) {
        return false;
    }
    // width x height fits 64 bits; each further factor is checked against the cap before it is applied.
    const uint64_t pixels = uint64_t{width} * height;
    const uint64_t perPixel = static_cast<uint64_t>(channels) * 2;
    if (pixels > kProceduralWideImageMaxBytes / perPixel) {
        return false;
    }
    bytes = pixels * perPixel;
    return true;
}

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

// Truncation toward zero that a value from outside cannot make undefined: NaN gives 0 and values past the
// int range saturate.
int32_t passTruncate(float x) {
    if (!(x == x)) {
        return 0;
    }
    if (x >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (x <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(x);
}

} // namespace

void clampProceduralValue(int32_t kind, int32_t type, uint32_t flags, float minimum, float maximum,
                          const int32_t* enumValues, size_t enumCount, float value[4]) {
    if (kind == kProceduralInputKindEnumeration && enumCount > 0) {
        const int32_t chosen = passTruncate(value[0]);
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
        const int32_t low = passTruncate(minimum);
        const int32_t high = passTruncate(maximum);
        for (int32_t c = 0; c < components; ++c) {
            int32_t rounded = roundHalfUp(value[c]);
            if (clamp) {
                rounded = rounded < low ? low : (rounded > high ? high : rounded);
            }
            value[c] = static_cast<float>(rounded);
        }
    } else if (passIsFloatType(type) && clamp) {
        for (int32_t c = 0; c < components; ++c) {
            if (value[c] < minimum) {
                value[c] = minimum;
            } else if (value[c] > maximum) {
                value[c] = maximum;
            }
        }
    }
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

void* ProceduralTextureService::onRuntimeAllocate(size_t size, size_t alignment) {
    void* block =
        allocateLabeled(size, alignment < kDefaultMemoryAlignment ? kDefaultMemoryAlignment : alignment,
                        kMemLabelProceduralTexture, kAllocMayFail, __FILE__, __LINE__);
    if (block == nullptr) {
        VIREO_REPORT_ERROR("Could not allocate memory for the procedural texture runtime");
    }
    return block;
}

void ProceduralTextureService::onRuntimeFree(void* block) {
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

void ProceduralTextureService::onRuntimeImageInput(TexgenPackage*, uintptr_t, uint32_t, void**,
                                                   HostImageDescriptor*) {
    // No procedural material binds a texture to an image input yet: the descriptor stays as it was.
    VIREO_REPORT_ERROR("No texture is bound to the procedural texture's image input");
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
    if (material != nullptr && material->getPassIndex() != kPassIndexFinal) {
        service->configureRuntimePass(material, true, true);
    }
}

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
    if (entry.data != nullptr) {
        VIREO_FREE(kMemLabelProceduralTexture, entry.data);
    }
    entry.data = fetched.pixels;
    entry.width = fetched.width;
    entry.height = fetched.height;
    entry.format = fetched.format;
    entry.channelOrder = fetched.channelOrder;
    entry.mipCount = fetched.mipCount;
    entry.reserved = fetched.reserved;
}

} // namespace vireo
