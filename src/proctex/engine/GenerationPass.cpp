#include "proctex/engine/GenerationPass.h"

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
