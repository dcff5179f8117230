#pragma once
// A stored boolean kept as its raw byte: stored and typed as a bool, read without folding other values
// into true, so that the load check can tell a damaged byte (neither 0 nor 1) and report it.

#include "serialize/ObjectTransfer.h"

#include <cstdint>
#include <type_traits>

namespace vireo {

template <typename Kind>
void transferStoredSwitch(Kind& kind, uint8_t& value, const char* fieldName, uint32_t metaFlags = 0) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.addLeaf(fieldName, kTypeNameBool, &value, 1, metaFlags);
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        (void)metaFlags;
        kind.transferUInt8(&value, fieldName, kTypeNameBool);
    } else {
        kind.transfer(value, fieldName, metaFlags);
    }
}

} // namespace vireo
