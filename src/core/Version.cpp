#include "core/Version.h"

namespace vireo {

const char* getVersionString() {
    return VIREO_VERSION_STRING;
}

} // namespace vireo
