#pragma once
// A vector of records as one stored field: a count, then the records, each transferred by its own
// `transfer` template. One shape for every kind: the type tree describes one element, the converting reader
// converts elements whose stored type differs, the remapper visits every record, and the stream kinds check
// the stored count against the bytes present (minStoredBytes per record) before the list is sized.

#include "core/containers/DynamicArray.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"

#include <cstdint>
#include <type_traits>

namespace vireo {

template <typename Kind, typename Record>
void transferRecordArrayField(Kind& kind, DynamicArray<Record>& list, const char* fieldName,
                              const char* elementTypeName, uint32_t minStoredBytes) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(fieldName, kVectorTypeName, &list, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        Record element;
        kind.beginNode(kArrayElementName, elementTypeName, nullptr, 0);
        element.transfer(kind);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
        kind.align();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginFieldOrConvert(&list, fieldName, kVectorTypeName)) {
            transferArrayConvertingRead(
                kind, elementTypeName, true, [&](uint32_t count) { list.resize(count); },
                [&](uint32_t k) { list[k].transfer(kind); },
                [&](uint32_t k, TypeConverterFn converter) { converter(&list[k], kind); });
            kind.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        for (Record& record : list) {
            record.transfer(kind);
        }
    } else {
        uint32_t count = static_cast<uint32_t>(list.size());
        kind.transferElementCount(count, minStoredBytes);
        if constexpr (Kind::kIsReading) {
            list.clear();
            list.resize(count);
        }
        for (Record& record : list) {
            record.transfer(kind);
        }
        kind.align();
    }
}

} // namespace vireo
