#pragma once
// Field transfers of test records that work in every transfer kind: a nested record and a vector of
// primitives or records, each with its own nodes in the type tree and opened by name in the converting
// read. The stream kinds write a vector as its element count, then the elements, aligned after; the
// reference remapper visits the records of a vector.

#include "core/containers/DynamicArray.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"

#include <cstdint>
#include <type_traits>

namespace vireo {

// A nested record field: its own node (of typeName) around the record's fields.
template <typename Kind, typename Record>
void transferTestRecordField(Kind& t, Record& record, const char* name, const char* typeName) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        t.beginNode(name, typeName, &record, 0);
        record.transfer(t);
        t.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (t.beginField(name, typeName, nullptr, false) > 0) {
            record.transfer(t);
            t.endField();
        }
    } else {
        record.transfer(t);
    }
}

// A vector field of primitives or records: field node (kVectorTypeName), array node, element of
// elementType.
template <typename Kind, typename T>
void transferTestVectorField(Kind& t, DynamicArray<T>& values, const char* name, const char* elementType) {
    constexpr bool kIsRecord = std::is_class_v<T>;
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        t.beginNode(name, kVectorTypeName, &values, 0);
        t.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
        if constexpr (kIsRecord) {
            T element;
            t.beginNode(kArrayElementName, elementType, nullptr, 0);
            element.transfer(t);
            t.endNode();
        } else {
            t.addLeaf(kArrayElementName, elementType, nullptr, sizeof(T), 0);
        }
        t.endNodeVariableSize();
        t.endNode();
        t.align();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (t.beginField(name, kVectorTypeName, nullptr, false) > 0) {
            transferArrayConvertingRead(
                t, elementType, kIsRecord, [&](uint32_t n) { values.resize(n); },
                [&](uint32_t k) {
                    if constexpr (kIsRecord) {
                        values[k].transfer(t);
                    } else {
                        t.template readFieldBytes<sizeof(T)>(&values[k]);
                    }
                },
                [&](uint32_t k, TypeConverterFn converter) { converter(&values[k], t); });
            t.endField();
        }
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        if constexpr (kIsRecord) {
            for (T& value : values) {
                value.transfer(t);
            }
        }
    } else {
        uint32_t count = static_cast<uint32_t>(values.size());
        t.transferElementCount(count, kIsRecord ? 4 : sizeof(T));
        if constexpr (Kind::kIsReading) {
            values.resize(count);
        }
        for (T& value : values) {
            if constexpr (kIsRecord) {
                value.transfer(t);
            } else {
                t.transfer(value, kArrayElementName);
            }
        }
        t.align();
    }
}

} // namespace vireo
