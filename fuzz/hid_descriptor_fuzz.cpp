// libFuzzer entry point for HID report descriptors and reports: the first two bytes give the length of
// a descriptor, the descriptor follows, and the rest is an input report. The descriptor is parsed and,
// when it is accepted, the report is decoded into a data list of the size the description asks for and
// into one that is too small. Damaged input must be refused with a clear fault, never read out of bounds.
// The seeds are the descriptors of real devices that the tests replay, each with an input report.
#include "FuzzSupport.h"

#include "core/containers/DynamicArray.h"
#include "host/HidDescriptor.h"
#include "support/HidTestDescriptors.h"

#include <cstddef>
#include <cstdint>

namespace vireo {
namespace {

// The length prefix, the descriptor and a report of reportSize bytes that starts with firstByte (the
// report id where the device uses them).
void hidFuzzAddSeed(FuzzSeeds& seeds, const char* name, const uint8_t* descriptor, size_t size,
                    uint8_t firstByte, size_t reportSize) {
    DynamicArray<uint8_t> input;
    input.pushBack(static_cast<uint8_t>(size & 0xFF));
    input.pushBack(static_cast<uint8_t>(size >> 8));
    for (size_t i = 0; i < size; ++i) {
        input.pushBack(descriptor[i]);
    }
    input.pushBack(firstByte);
    for (size_t i = 1; i < reportSize; ++i) {
        input.pushBack(static_cast<uint8_t>(i * 37));
    }
    seeds.add(name, input);
}

void hidFuzzWriteSeeds(FuzzSeeds& seeds) {
    hidFuzzAddSeed(seeds, "generic-pad", kHidTestGenericPad, sizeof(kHidTestGenericPad), 0x80, 8);
    hidFuzzAddSeed(seeds, "two-collections-report-1", kHidTestTwoCollections, sizeof(kHidTestTwoCollections),
                   1, 3);
    hidFuzzAddSeed(seeds, "two-collections-report-3", kHidTestTwoCollections, sizeof(kHidTestTwoCollections),
                   3, 2);
    hidFuzzAddSeed(seeds, "keyboard", kHidTestKeyboard, sizeof(kHidTestKeyboard), 0x02, 8);
    hidFuzzAddSeed(seeds, "console-pad", kHidTestConsolePad, sizeof(kHidTestConsolePad), 1, 64);
    hidFuzzAddSeed(seeds, "consumer", kHidTestConsumer, sizeof(kHidTestConsumer), 0x11, 1);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::hidFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    size_t descriptorSize = static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8);
    data += 2;
    size -= 2;
    if (descriptorSize > size) {
        descriptorSize = size;
    }
    vireo::host::HidReportDescriptor descriptor;
    const char* fault = nullptr;
    if (!descriptor.parse(data, descriptorSize, &fault)) {
        if (fault == nullptr) {
            __builtin_trap(); // a refusal always names its fault
        }
        return 0;
    }
    const uint8_t* report = data + descriptorSize;
    size_t reportSize = size - descriptorSize;
    vireo::DynamicArray<vireo::host::HidData> list;
    list.resize(descriptor.getMaxDataListLength() + 1);
    uint32_t count = static_cast<uint32_t>(list.size());
    uint32_t status = descriptor.getData(vireo::host::HidP_Input, list.data(), &count, report, reportSize);
    if (status == vireo::host::HIDP_STATUS_SUCCESS && count > descriptor.getMaxDataListLength()) {
        __builtin_trap(); // one report never gives more entries than the description allows
    }
    uint32_t small = count > 0 ? count - 1 : 0;
    descriptor.getData(vireo::host::HidP_Input, list.data(), &small, report, reportSize);
    return 0;
}
