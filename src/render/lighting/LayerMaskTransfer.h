#pragma once
// The stored form of a layer mask field: a "LayerMask" record (version 2) whose one 32-bit field "bits"
// carries the node flags 0x400001; the converting read takes the record when it is there and keeps the
// value otherwise. Lights' culling masks and projectors' ignored layers are stored this way.

#include "serialize/ObjectTransfer.h"

#include <cstdint>
#include <type_traits>

namespace vireo {

inline constexpr char kLayerMaskTypeName[] = "LayerMask";
inline constexpr char kLayerMaskBitsField[] = "bits";

template <typename Kind> void transferLayerMaskField(Kind& kind, uint32_t& mask, const char* fieldName) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kLayerMaskTypeName, &mask, 0);
        kind.setVersion(2);
        kind.transfer(mask, kLayerMaskBitsField, 0x400001);
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginField(fieldName, kLayerMaskTypeName) > 0) {
            kind.transfer(mask, kLayerMaskBitsField);
            kind.endField();
        }
    } else {
        kind.transfer(mask, kLayerMaskBitsField);
    }
}

} // namespace vireo
