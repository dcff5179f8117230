// The settings store's values files come from disk and may be damaged or hostile.
#include "core/containers/String.h"
#include "host/SettingsStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vireo::String reason;
    uint32_t count = 0;
    (void)vireo::host::checkSettingsValuesFile(data, size, &count, reason);
    return 0;
}
