#include "host/HostErrors.h"

namespace vireo::host {

namespace {
thread_local int32_t t_hostLastError = ERROR_SUCCESS;
} // namespace

int32_t getLastError() {
    return t_hostLastError;
}

void setLastError(int32_t code) {
    t_hostLastError = code;
}

} // namespace vireo::host
