#pragma once
// StringVector: the engine's list of texts, a DynamicArray of String whose storage is labelled like the
// strings themselves (label 56).

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstddef>
#include <initializer_list>
#include <utility>

namespace vireo {

class StringVector : public DynamicArray<String> {
public:
    StringVector() noexcept : DynamicArray<String>(kMemLabelString) {}
    StringVector(std::initializer_list<String> values) : DynamicArray<String>(values, kMemLabelString) {}

    // Resizes to n strings with the capacity exactly n: unless the capacity is n already, the kept strings
    // move into a new block of n (under the vector's label). New strings are empty.
    void resizeExact(size_t n) {
        if (capacity() != n) {
            DynamicArray<String> rebuilt(label());
            rebuilt.reserve(n);
            const size_t keep = n < size() ? n : size();
            for (size_t i = 0; i < keep; ++i) {
                rebuilt.pushBack(std::move((*this)[i]));
            }
            swap(rebuilt);
        }
        resize(n);
    }
};

} // namespace vireo
