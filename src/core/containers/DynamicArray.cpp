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

void copyConstructArray(void* destination, const void* source, size_t size, size_t count,
                        void (*copy)(void*, const void*)) {
    char* to = static_cast<char*>(destination);
    const char* from = static_cast<const char*>(source);
    for (size_t i = 0; i < count; ++i, to += size, from += size) {
        copy(to, from);
    }
}

} // namespace vireo
