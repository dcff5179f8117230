#pragma once
// The hardware report: once per user account, an interactive run posts a short form about the machine
// (system, processor, memory, display mode, graphics device, processor features, the project's company and
// product) to the address that the settings hold. The program carries no address of its own: with no
// address set nothing is sent and the sent flag stays as it is. The flag is stored before the request
// starts, so a failed request is not repeated. Nothing is reported; the response is not read.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

class WebRequest;

// The settings values (below the program's settings key): the report's address and its sent flag.
inline constexpr char kHardwareReportAddressValueName[] = "HardwareReportAddress";
inline constexpr char kHardwareReportSentValueName[] = "HardwareReportSent";
// The text the machine id's digest begins with (28 characters).
inline constexpr char kHardwareReportMachineIdSeed[] = "vireo-hardware-report-machin";
static_assert(sizeof(kHardwareReportMachineIdSeed) - 1 == 28);
// The build text without runtime options (five characters).
inline constexpr char kHardwareReportDefaultBuildText[] = "0.0.0";
static_assert(sizeof(kHardwareReportDefaultBuildText) - 1 == 5);

// Holds the report's request (one reference) until releaseHeldRequest.
struct HardwareReportHolder {
    WebRequest* request = nullptr;
};

// The form's values, as the report sends them.
struct HardwareReportValues {
    String operatingSystem;
    String processor;
    String graphicsTexts[4];
    String companyAndProduct;
    int32_t processorCount = 0;
    int32_t memoryMB = 0;
    int32_t graphicsMemoryMB = 0;
    String displayMode;
    int32_t platformCode = 0;
    uint32_t flags = 0;
    String buildText;
};

// Gathers the values of this machine, the graphics device's record and the project's settings.
HardwareReportValues collectHardwareReportValues();
// The 32 lower-case hexadecimal digits of the MD5 of the seed, the system, the processor and the four
// graphics texts.
String hardwareReportMachineId(const HardwareReportValues& values);
// The form body: each field's key and value in order, text values form-encoded.
String buildHardwareReportBody(const HardwareReportValues& values);

// Starts the report when the run is interactive, an address is set and the flag is not; the request goes
// into the holder.
void sendHardwareReport(HardwareReportHolder& holder);
// Gives back the holder's request, if any, and empties it.
void releaseHeldRequest(HardwareReportHolder& holder);

} // namespace vireo
