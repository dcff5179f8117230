// The system-information bindings. The graphics queries read the process's capability record and, for
// render texture formats, the current device; without a device no format is supported.

#include "scripting/bindings/SystemInfoBindings.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "resources/RuntimeOptions.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ScriptQueries.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ShellBindingServices.h"
#include "system/VideoMemory.h"
#include "world/entities/ManagerTable.h"

#include <cstdint>

namespace vireo {

namespace {

// The format of depth render textures, which shadow maps use.
constexpr int32_t kRenderTextureFormatDepth = 1;
// The shader level from which shadows can be drawn.
constexpr int32_t kShadowShaderLevel = 20;
// The platforms' fixed answers of two queries.
constexpr int32_t kSystemInfoFixedAnswer = 3;

// The known devices: per vendor a list of (device id, value, unused) ended by a device id of 0. The
// engine keeps no per-device values on this platform, so each vendor's list is empty.
struct KnownGpuRecord {
    // A device id of 0 is reserved for the record that ends a list, so no real entry may use it.
    int32_t deviceId;
    int32_t value;
    int32_t unused;
};
// A list with nothing but its end marker. The vendors below share it, so a first entry given to
// one of them needs an array of its own, again closed by a record whose device id is 0.
constexpr KnownGpuRecord kKnownGpuListEnd[] = {{0, 0, 0}};
struct KnownGpuVendor {
    // Must be unique within the table, because the lookup stops at the first vendor that matches.
    int32_t vendorId;
    const KnownGpuRecord* devices;
};
// Pairs a vendor id with the start of its device list; the pointer must not be null, since the
// lookup reads the first record without a test.
constexpr KnownGpuVendor kKnownGpuVendors[6] = {
    {0x10DE, kKnownGpuListEnd}, {0x1002, kKnownGpuListEnd}, {0x8086, kKnownGpuListEnd},
    {0x5143, kKnownGpuListEnd}, {0x13B5, kKnownGpuListEnd}, {0x1010, kKnownGpuListEnd},
};

// The device is fetched on each call, so the answer follows whichever device is current at that
// moment. The null test comes first because it guards the call through the pointer.
bool systemInfoFormatSupported(int32_t format) {
    GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr && device->isRenderTextureFormatSupported(format);
}

// The device can draw shadows: render textures, the shader level, depth render textures, cube render
// targets and non-power-of-two render textures at some level.
bool systemInfoShadowsSupported() {
    // The cheap capability fields are tested before the format query, so a device without render
    // textures or with a shader level below 20 is refused without asking the device.
    const GraphicsCaps& caps = getGraphicsCaps();
    return caps.hasRenderTextures != 0 && caps.shaderLevel >= kShadowShaderLevel &&
           systemInfoFormatSupported(kRenderTextureFormatDepth) && caps.hasRenderToCubeMap != 0 &&
           caps.hasNonPowerOfTwoTextures != 0 && caps.nonPowerOfTwoLevel >= 1;
}

// The runtime options' shadow switch (its seventh byte).
bool systemInfoShadowSwitch() {
    // The manager slot can be empty; that counts as shadows switched off.
    const auto* options = static_cast<const RuntimeOptions*>(getManagerFromTable(kManagerSlotRuntimeOptions));
    return options != nullptr && options->getSwitch7();
}

int32_t systemInfoProcessorCount() {
    return getShellBindingServices().processorCount();
}

// The size is in megabytes, unlike the memory totals further down, which are byte counts.
int32_t systemInfoMemory() {
    return getShellBindingServices().physicalMemoryMB();
}

int32_t systemInfoGraphicsMemory() {
    // The value passes through a float, which holds whole numbers exactly up to 16777216, so
    // megabyte counts up to that size come back unchanged.
    return static_cast<int32_t>(static_cast<float>(getVideoMemoryMB(0, nullptr)));
}

int32_t systemInfoDeviceId() {
    return getGraphicsCaps().deviceId;
}

int32_t systemInfoVendorId() {
    return getGraphicsCaps().vendorId;
}

int32_t systemInfoShaderLevel() {
    return getGraphicsCaps().shaderLevel;
}

// Scripts get -1 for a device the table does not list, which with the empty lists above is the
// answer for whatever ids the capability record holds.
int32_t systemInfoKnownGpuValue() {
    return lookupKnownGpuValue(getGraphicsCaps().vendorId, getGraphicsCaps().deviceId);
}

// Shadows need both the user's side, the runtime options' switch, and the machine's side, the
// render targets and device capabilities. The terms are evaluated left to right, so the device is
// not queried once the targets or the switch have said no.
uint8_t systemInfoSupportsShadows() {
    return bindingBoolResult(areRenderTargetsAvailable() && systemInfoShadowSwitch() &&
                             systemInfoFormatSupported(kRenderTextureFormatDepth) &&
                             systemInfoShadowsSupported());
}

// The capability flag alone is not enough: with render targets unavailable the answer is false
// even if the device reports cube support.
uint8_t systemInfoSupportsCubeTargets() {
    return bindingBoolResult(areRenderTargetsAvailable() && getGraphicsCaps().hasRenderToCubeMap != 0);
}

// Uses the same two non-power-of-two conditions as the shadow test: the flag set and a level of at
// least 1. A set flag with level 0 therefore answers false here.
uint8_t systemInfoSupportsNonPowerOfTwoTargets() {
    const GraphicsCaps& caps = getGraphicsCaps();
    return bindingBoolResult(areRenderTargetsAvailable() && caps.hasNonPowerOfTwoTextures != 0 &&
                             caps.nonPowerOfTwoLevel >= 1);
}

// This and the three queries after it depend on a capability flag alone and do not ask whether
// render targets are available.
uint8_t systemInfoSupportsVolumeTextures() {
    return bindingBoolResult(getGraphicsCaps().hasVolumeTextures != 0);
}

uint8_t systemInfoSupportsCompute() {
    return bindingBoolResult(getGraphicsCaps().hasComputeShaders != 0);
}

uint8_t systemInfoSupportsInstancing() {
    return bindingBoolResult(getGraphicsCaps().hasInstancing != 0);
}

uint8_t systemInfoSupportsTiledTextures() {
    return bindingBoolResult(getGraphicsCaps().hasTiledTextures != 0);
}

// The stored surface count is hidden behind 0 while render targets are unavailable, so a script
// can use the result directly as a limit.
int32_t systemInfoRenderTargetCount() {
    return areRenderTargetsAvailable() ? getGraphicsCaps().maxColorSurfaces : 0;
}

// Read from the render target capabilities, a different record from the graphics capabilities used
// around it. The result is an integer of 0 or 1, not a boolean byte, so the managed declaration
// has to return an int.
int32_t systemInfoMultisampledTargets() {
    return getRenderTargetCaps().hasMultisampledTargets != 0 ? 1 : 0;
}

// The range test runs before the availability test, so a format outside the range raises even
// where no render target could be made.
uint8_t systemInfoSupportsFormat(int32_t format) {
    // The unsigned comparison covers both ends at once: -1 becomes 4294967295 and fails like 21
    // does, while 0 to 20 pass.
    if (static_cast<uint32_t>(format) >= static_cast<uint32_t>(kRenderTextureFormatCount)) {
        raiseArgumentError(kRenderTextureFormatRangeText, format);
    }
    return bindingBoolResult(areRenderTargetsAvailable() && systemInfoFormatSupported(format));
}

// Returns the level itself and not a yes or no; the flag has priority, so a level stored beside a
// cleared flag reads as 0.
int32_t systemInfoNonPowerOfTwoSupport() {
    const GraphicsCaps& caps = getGraphicsCaps();
    return caps.hasNonPowerOfTwoTextures != 0 ? caps.nonPowerOfTwoLevel : 0;
}

// The text is handed on as a null-terminated string, and whatever the service returns stays alive
// until the whole return expression has been evaluated. The two texts below work the same way.
ManagedString* systemInfoDeviceIdentifier() {
    return newManagedString(getShellBindingServices().deviceUniqueIdentifier().c_str());
}

ManagedString* systemInfoComputerName() {
    return newManagedString(getShellBindingServices().computerName().c_str());
}

ManagedString* systemInfoDeviceModel() {
    return newManagedString(getShellBindingServices().deviceModel().c_str());
}

// Bound to the vibration query, which therefore answers no without looking at the machine.
uint8_t systemInfoFalse() {
    return 0;
}

// Bound to the device kind, so scripts read 3 whatever the hardware is.
int32_t systemInfoFixedThree() {
    return kSystemInfoFixedAnswer;
}

int32_t systemInfoMaxTextureSize() {
    return getGraphicsCaps().maxTextureSize;
}

// ---- script utilities ----

ManagedObject* systemInfoCreateScriptComponent(ManagedObject* instance) {
    return asManagedObject(createScriptComponentForManagedObject(instance));
}

// The flag widens the search to hidden objects, so a script can receive objects that a plain
// search would leave out.
ManagedArray* systemInfoFindAllObjects(ManagedObject* type) {
    return findObjectsOfType(type, kFindObjectsIncludeHidden);
}

// The table index ties this to the crash report text. The three functions take no arguments and
// return nothing, so a calling script learns of the refusal from the log.
void systemInfoUnavailableFirst() {
    VIREO_REPORT_ERROR(kUnavailableOperationTexts[0]);
}

// Index 1 is the profiler sample text, matching the name bound in the same position below.
void systemInfoUnavailableSecond() {
    VIREO_REPORT_ERROR(kUnavailableOperationTexts[1]);
}

// Index 2 is the memory snapshot text; reordering the text array would make these calls report the
// wrong operation.
void systemInfoUnavailableThird() {
    VIREO_REPORT_ERROR(kUnavailableOperationTexts[2]);
}

// The totals as the runtime's 32-bit integers.
int32_t systemInfoUsedBytes() {
    // Without a memory manager the total is 0, as in the two totals below, so the query can be
    // made before one exists or after it has gone.
    MemoryManager* memory = getMemoryManager();
    return memory != nullptr ? static_cast<int32_t>(memory->allocatedBytes()) : 0;
}

// Memory the manager holds in reserve without using it; counted apart from the used bytes above.
int32_t systemInfoUnusedReservedBytes() {
    MemoryManager* memory = getMemoryManager();
    return memory != nullptr ? static_cast<int32_t>(memory->unusedReservedBytes()) : 0;
}

int32_t systemInfoReservedBytes() {
    MemoryManager* memory = getMemoryManager();
    return memory != nullptr ? static_cast<int32_t>(memory->reservedBytes()) : 0;
}

// The text goes through a %s format, so a percent sign in it would be printed and not read as a
// conversion. The noreturn mark relies on the raise leaving the function.
[[noreturn]] void systemInfoAlwaysRaise() {
    raiseScriptException("%s", kAlwaysRaisedText);
}

// Names and functions are two parallel arrays: the entry at index n here is bound to the function
// at index n below. For example index 21, the vibration query, goes with systemInfoFalse. A name
// must be added, removed or moved together with its function.
const char* const kSystemInfoBindingsNames[] = {
    "VireoEngine.MachineInfo::get_ProcessorCount",
    "VireoEngine.MachineInfo::get_MemorySize",
    "VireoEngine.MachineInfo::get_GraphicsMemorySize",
    "VireoEngine.MachineInfo::get_GraphicsDeviceId",
    "VireoEngine.MachineInfo::get_GraphicsVendorId",
    "VireoEngine.MachineInfo::get_GraphicsShaderLevel",
    "VireoEngine.MachineInfo::get_KnownGraphicsValue",
    "VireoEngine.MachineInfo::get_SupportsShadows",
    "VireoEngine.MachineInfo::get_SupportsCubeRenderTargets",
    "VireoEngine.MachineInfo::get_SupportsNonPowerOfTwoRenderTargets",
    "VireoEngine.MachineInfo::get_SupportsVolumeTextures",
    "VireoEngine.MachineInfo::get_SupportsCompute",
    "VireoEngine.MachineInfo::get_SupportsInstancing",
    "VireoEngine.MachineInfo::get_SupportsTiledTextures",
    "VireoEngine.MachineInfo::get_RenderTargetCount",
    "VireoEngine.MachineInfo::get_MultisampledRenderTargets",
    "VireoEngine.MachineInfo::SupportsRenderTargetFormat",
    "VireoEngine.MachineInfo::get_NonPowerOfTwoSupport",
    "VireoEngine.MachineInfo::get_DeviceIdentifier",
    "VireoEngine.MachineInfo::get_ComputerName",
    "VireoEngine.MachineInfo::get_DeviceModel",
    "VireoEngine.MachineInfo::get_SupportsVibration",
    "VireoEngine.MachineInfo::get_DeviceKind",
    "VireoEngine.MachineInfo::get_MaxTextureSize",
    "VireoEngine.MachineInfo::CreateScriptComponentFor",
    "VireoEngine.MachineInfo::FindAllObjectsOfType",
    "VireoEngine.MachineInfo::SendCrashReport",
    "VireoEngine.MachineInfo::TakeProfilerSample",
    "VireoEngine.MachineInfo::TakeMemorySnapshot",
    "VireoEngine.MachineInfo::get_UsedMemory",
    "VireoEngine.MachineInfo::get_UnusedReservedMemory",
    "VireoEngine.MachineInfo::get_ReservedMemory",
    "VireoEngine.MachineInfo::AlwaysRaise",
    nullptr,
};
// The cast drops the function types, so nothing here checks a signature against its managed
// declaration; a changed parameter or result has to be changed on the script side as well. The
// null pointer at the end mirrors the one that ends the names.
const void* const kSystemInfoBindingsFunctions[] = {
    reinterpret_cast<const void*>(&systemInfoProcessorCount),
    reinterpret_cast<const void*>(&systemInfoMemory),
    reinterpret_cast<const void*>(&systemInfoGraphicsMemory),
    reinterpret_cast<const void*>(&systemInfoDeviceId),
    reinterpret_cast<const void*>(&systemInfoVendorId),
    reinterpret_cast<const void*>(&systemInfoShaderLevel),
    reinterpret_cast<const void*>(&systemInfoKnownGpuValue),
    reinterpret_cast<const void*>(&systemInfoSupportsShadows),
    reinterpret_cast<const void*>(&systemInfoSupportsCubeTargets),
    reinterpret_cast<const void*>(&systemInfoSupportsNonPowerOfTwoTargets),
    reinterpret_cast<const void*>(&systemInfoSupportsVolumeTextures),
    reinterpret_cast<const void*>(&systemInfoSupportsCompute),
    reinterpret_cast<const void*>(&systemInfoSupportsInstancing),
    reinterpret_cast<const void*>(&systemInfoSupportsTiledTextures),
    reinterpret_cast<const void*>(&systemInfoRenderTargetCount),
    reinterpret_cast<const void*>(&systemInfoMultisampledTargets),
    reinterpret_cast<const void*>(&systemInfoSupportsFormat),
    reinterpret_cast<const void*>(&systemInfoNonPowerOfTwoSupport),
    reinterpret_cast<const void*>(&systemInfoDeviceIdentifier),
    reinterpret_cast<const void*>(&systemInfoComputerName),
    reinterpret_cast<const void*>(&systemInfoDeviceModel),
    reinterpret_cast<const void*>(&systemInfoFalse),
    reinterpret_cast<const void*>(&systemInfoFixedThree),
    reinterpret_cast<const void*>(&systemInfoMaxTextureSize),
    reinterpret_cast<const void*>(&systemInfoCreateScriptComponent),
    reinterpret_cast<const void*>(&systemInfoFindAllObjects),
    reinterpret_cast<const void*>(&systemInfoUnavailableFirst),
    reinterpret_cast<const void*>(&systemInfoUnavailableSecond),
    reinterpret_cast<const void*>(&systemInfoUnavailableThird),
    reinterpret_cast<const void*>(&systemInfoUsedBytes),
    reinterpret_cast<const void*>(&systemInfoUnusedReservedBytes),
    reinterpret_cast<const void*>(&systemInfoReservedBytes),
    reinterpret_cast<const void*>(&systemInfoAlwaysRaise),
    nullptr,
};
// Both arrays hold pointers, so equal sizes mean equal counts. This catches a forgotten entry at
// build time, but not two entries in the wrong order.
static_assert(sizeof(kSystemInfoBindingsNames) == sizeof(kSystemInfoBindingsFunctions));

} // namespace

// Searches in two steps, vendor first and then that vendor's devices, so equal device ids of
// different vendors do not clash. With vendor 0x10DE and device 5 the first vendor matches, its
// list ends at once on the 0 record, and the result is -1.
int32_t lookupKnownGpuValue(int32_t vendorId, int32_t deviceId) {
    for (const KnownGpuVendor& vendor : kKnownGpuVendors) {
        if (vendor.vendorId != vendorId) {
            continue;
        }
        // The end marker is tested before the comparison, so a device id of 0 cannot match and
        // gives -1.
        for (const KnownGpuRecord* record = vendor.devices; record->deviceId != 0; ++record) {
            if (record->deviceId == deviceId) {
                return record->value;
            }
        }
        // A known vendor with an unknown device ends the search here; the remaining vendors are
        // not tried.
        return -1;
    }
    return -1;
}

// No count is passed explicitly, so the arrays have to keep their shape: parallel, and closed by a
// null pointer.
void registerSystemInfoBindings() {
    registerBindingTable(kSystemInfoBindingsNames, kSystemInfoBindingsFunctions);
}

} // namespace vireo
