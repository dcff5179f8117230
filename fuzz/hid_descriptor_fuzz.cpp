// libFuzzer entry point for HID report descriptors and reports: the first two bytes give the length of
// a descriptor, the descriptor follows, and the rest is an input report. The descriptor is parsed and,
// when it is accepted, the report is decoded into a data list of the size the description asks for and
// into one that is too small. Damaged input must be refused with a clear fault, never read out of bounds.
#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "host/HidDescriptor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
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
