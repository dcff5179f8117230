#include "platform/HardwareReport.h"

#include "core/cmdline/CommandLine.h"
#include "core/startup/CpuFeatures.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/GraphicsCaps.h"
#include "network/WebRequest.h"
#include "platform/CryptoDigest.h"
#include "platform/ScreenManager.h"
#include "platform/SettingsRegistryFlags.h"
#include "platform/SystemInformation.h"
#include "resources/RuntimeOptions.h"
#include "resources/settings/ApplicationSettings.h"
#include "system/VideoMemory.h"
#include "world/entities/ManagerTable.h"

namespace vireo {

namespace {

// The platform code of this system.
constexpr int32_t kHardwareReportPlatformCode = 2;

// Bits of the flags word.
constexpr uint32_t kReportFlagOptionClear = 0x1;
constexpr uint32_t kReportFlagOptionSet = 0x2;
constexpr uint32_t kReportFlagSecondOptionClear = 0x8;
constexpr uint32_t kReportFlagAlways = 0x40;
constexpr uint32_t kReportFlagSse2 = 0x80;
constexpr uint32_t kReportFlagSse41 = 0x100;
constexpr uint32_t kReportFlagSse42 = 0x200;
constexpr uint32_t kReportFlagAvx = 0x400;
constexpr uint32_t kReportFlagSse3 = 0x1000;
constexpr uint32_t kReportFlagSsse3 = 0x2000;
constexpr uint32_t kReportFlagAvx2 = 0x4000;
constexpr uint32_t kReportFlagAvx512f = 0x8000;
constexpr uint32_t kReportFlagF16c = 0x10000;
constexpr uint32_t kReportFlagFma = 0x20000;
constexpr uint32_t kReportFlagRenderTextures = 0x1000000;
constexpr uint32_t kReportFlagComputeShaders = 0x2000000;

// The form's keys, in the body's order.
constexpr const char* kHardwareReportKeys[] = {
    "os=",        "&cpu=",     "&gfxName=", "&gfxVendor=", "&gfxVersion=", "&gfxDriver=",
    "&cpuCount=", "&memory=",  "&vram=",    "&screen=",    "&platform=",   "&flags=",
    "&machine=",  "&project=", "&mark=",    "&build=",
};

uint32_t hardwareReportFlags(const RuntimeOptions* options) {
    uint32_t flags = kReportFlagAlways;
    if (options != nullptr) {
        // The options' first two stored switches: the run-time kind and the development build.
        flags |= options->getSwitch3() ? kReportFlagOptionSet : kReportFlagOptionClear;
        if (!options->getSwitch4()) {
            flags |= kReportFlagSecondOptionClear;
        }
    }
    const CpuFeatures& cpu = g_cpuFeatures;
    const struct {
        uint8_t present;
        uint32_t bit;
    } features[] = {{cpu.hasSse2, kReportFlagSse2},   {cpu.hasSse3, kReportFlagSse3},
                    {cpu.hasSsse3, kReportFlagSsse3}, {cpu.hasSse41, kReportFlagSse41},
                    {cpu.hasSse42, kReportFlagSse42}, {cpu.hasAvx, kReportFlagAvx},
                    {cpu.hasAvx2, kReportFlagAvx2},   {cpu.hasAvx512f, kReportFlagAvx512f},
                    {cpu.hasF16c, kReportFlagF16c},   {cpu.hasFma, kReportFlagFma}};
    for (const auto& feature : features) {
        if (feature.present != 0) {
            flags |= feature.bit;
        }
    }
    const GraphicsCaps& caps = getGraphicsCaps();
    if (caps.hasRenderTextures != 0) {
        flags |= kReportFlagRenderTextures;
    }
    if (caps.hasComputeShaders != 0) {
        flags |= kReportFlagComputeShaders;
    }
    return flags;
}

} // namespace

HardwareReportValues collectHardwareReportValues() {
    HardwareReportValues values;
    values.operatingSystem = getOperatingSystemDescription();
    values.processor = getProcessorName();
    const GraphicsCaps& caps = getGraphicsCaps();
    values.graphicsTexts[0] = caps.rendererName;
    values.graphicsTexts[1] = caps.vendorName;
    values.graphicsTexts[2] = caps.versionText;
    values.graphicsTexts[3] = caps.fullVersionText;
    if (const auto* settings =
            static_cast<const ApplicationSettings*>(getManagerFromTable(kManagerSlotApplicationSettings))) {
        formatString(values.companyAndProduct, "%s / %s", settings->companyName.c_str(),
                     settings->productName.c_str());
    }
    values.processorCount = getProcessorCount();
    values.memoryMB = getPhysicalMemoryMB();
    values.graphicsMemoryMB = static_cast<int32_t>(static_cast<float>(getVideoMemoryMB(0, nullptr)));
    if (ScreenManager* screen = getScreenManager()) {
        formatString(values.displayMode, "%d x %d", screen->getWidth(), screen->getHeight());
    }
    values.platformCode = kHardwareReportPlatformCode;
    const auto* options = static_cast<const RuntimeOptions*>(getManagerFromTable(kManagerSlotRuntimeOptions));
    values.flags = hardwareReportFlags(options);
    values.buildText =
        options != nullptr ? options->getVersionText() : String(kHardwareReportDefaultBuildText);
    return values;
}

String hardwareReportMachineId(const HardwareReportValues& values) {
    String text(kHardwareReportMachineIdSeed);
    text += values.operatingSystem;
    text += values.processor;
    for (const String& graphics : values.graphicsTexts) {
        text += graphics;
    }
    uint8_t digest[kMd5DigestBytes] = {};
    if (!computeMd5(text.c_str(), text.size(), digest)) {
        return String();
    }
    return bytesToHexString(digest, kMd5DigestBytes);
}

String buildHardwareReportBody(const HardwareReportValues& values) {
    const String fields[] = {
        urlEncodeFormValue(values.operatingSystem.view()),
        urlEncodeFormValue(values.processor.view()),
        urlEncodeFormValue(values.graphicsTexts[0].view()),
        urlEncodeFormValue(values.graphicsTexts[1].view()),
        urlEncodeFormValue(values.graphicsTexts[2].view()),
        urlEncodeFormValue(values.graphicsTexts[3].view()),
        intToString(values.processorCount),
        intToString(values.memoryMB),
        intToString(values.graphicsMemoryMB),
        urlEncodeFormValue(values.displayMode.view()),
        intToString(values.platformCode),
        intToString(static_cast<int32_t>(values.flags)),
        hardwareReportMachineId(values),
        values.companyAndProduct,
        String(kWebRequestMarkHeaderValue),
        values.buildText,
    };
    static_assert(std::size(fields) == std::size(kHardwareReportKeys));
    String body;
    for (size_t i = 0; i < std::size(fields); ++i) {
        body += kHardwareReportKeys[i];
        body += fields[i];
    }
    return body;
}

void sendHardwareReport(HardwareReportHolder& holder) {
    if (!isInteractiveRun()) {
        return;
    }
    const String address = getSettingsRegistryString(kHardwareReportAddressValueName);
    if (address.empty() || getSettingsRegistryFlag(kHardwareReportSentValueName, false)) {
        return;
    }
    setSettingsRegistryFlag(kHardwareReportSentValueName, true);
    const String body = buildHardwareReportBody(collectHardwareReportValues());
    StringMap headers;
    headers[String("Content-Type")] = String("application/x-www-form-urlencoded");
    releaseHeldRequest(holder);
    holder.request = createWebRequest(address.c_str(), reinterpret_cast<const uint8_t*>(body.c_str()),
                                      static_cast<int32_t>(body.size()), &headers, false, 0, 0);
}

void releaseHeldRequest(HardwareReportHolder& holder) {
    if (holder.request != nullptr) {
        holder.request->release();
        holder.request = nullptr;
    }
}

} // namespace vireo
