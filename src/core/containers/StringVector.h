#pragma once
// StringVector: the engine's list of texts, a DynamicArray of String whose storage is labelled like the
// strings themselves (label 56).

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <initializer_list>

namespace vireo {

class StringVector : public DynamicArray<String> {
public:
    StringVector() noexcept : DynamicArray<String>(kMemLabelString) {}
    StringVector(std::initializer_list<String> values) : DynamicArray<String>(values, kMemLabelString) {}
};

} // namespace vireo
