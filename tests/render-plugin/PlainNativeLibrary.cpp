// A native library without the render plug-in entry points, for the plug-in tests.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t plainLibraryAnswer() {
    return 42;
}
