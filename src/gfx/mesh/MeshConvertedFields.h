#pragma once
// Fields of the mesh's stored forms in the converting read: vectors of records or of primitives (a field
// node typed "vector" around the array pattern), records opened by name, and the data blocks. A field that
// is missing, or stored with another type that has no converter, leaves the destination as it was.

#include "core/containers/DynamicArray.h"
#include "serialize/ConvertingReader.h"
#include "serialize/StringTransfers.h"

#include <cstdint>

namespace vireo {

// Opens a field of typeName; true when it is stored with that type (the caller reads it, then endField).
inline bool beginConvertedField(ConvertingReader& reader, const char* fieldName, const char* typeName) {
    const int32_t found = reader.beginField(fieldName, typeName, nullptr, false);
    if (found == kFieldMissing) {
        return false;
    }
    if (found < 0) {
        reader.endField();
        return false;
    }
    return true;
}

// A vector of records: readRecord(element) reads one element's fields by name. True when found.
template <typename T, typename ReadRecord>
bool readConvertedRecords(ConvertingReader& reader, const char* fieldName, const char* elementType,
                          DynamicArray<T>& out, ReadRecord&& readRecord) {
    if (!beginConvertedField(reader, fieldName, kVectorTypeName)) {
        return false;
    }
    transferArrayConvertingRead(
        reader, elementType, true,
        [&](uint32_t n) {
            out.clear();
            out.resize(n);
        },
        [&](uint32_t k) { readRecord(out[k]); }, [](uint32_t, TypeConverterFn) {});
    reader.endField();
    return true;
}

// A vector of primitives of typeName; elements of another type go through their converter.
template <typename T>
bool readConvertedValues(ConvertingReader& reader, const char* fieldName, const char* elementType,
                         DynamicArray<T>& out) {
    if (!beginConvertedField(reader, fieldName, kVectorTypeName)) {
        return false;
    }
    transferArrayConvertingRead(
        reader, elementType, false,
        [&](uint32_t n) {
            out.clear();
            out.resize(n);
        },
        [&](uint32_t k) { reader.readFieldBytes<sizeof(T)>(&out[k]); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&out[k], reader); });
    reader.endField();
    return true;
}

// A data block of that name into bytes (emptied first); false when the field is missing.
inline bool readConvertedBlock(ConvertingReader& reader, const char* fieldName,
                               DynamicArray<uint8_t>& bytes) {
    uint32_t size = 0;
    reader.readArraySize(&size, fieldName);
    if (!reader.wasFieldRead()) {
        return false;
    }
    bytes.clear();
    bytes.resize(size);
    reader.readRawBytes(size, bytes.data());
    return true;
}

} // namespace vireo
