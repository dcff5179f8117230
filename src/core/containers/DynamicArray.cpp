// Out-of-line functions of the growable array.
#include "core/containers/DynamicArray.h"

#include <stdexcept>

namespace vireo {

void throwDynamicArrayLengthError() {
    throw std::length_error("array too long");
}

void constructArrayElements(void* first, size_t count, size_t size, void (*constructor)(void*)) {
    char* p = static_cast<char*>(first);
    for (size_t i = 0; i < count; ++i, p += size) {
        constructor(p);
    }
}

} // namespace vireo
