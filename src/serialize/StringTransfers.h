#pragma once
// Transfers of String and StringVector in every kind, and the array pattern of the converting reader.
//
// Stored form of a String: a 32-bit length, then the UTF-8 bytes (no terminator, no padding; the class
// that owns the field aligns after it). Its type tree: the field node (kStringTypeName) holding an array
// node (kArrayNodeName, flags 1) with the count child and a one-byte kCharTypeName element; the array has
// variable size and is marked aligned. A StringVector is a 32-bit count, then each String followed by
// alignment to 4; its type tree is an array node whose element is a String field named kArrayElementName
// (the caller opens the enclosing field, typed kVectorTypeName).
//
// Lengths and counts come from outside: they are checked against the bytes present before anything is
// allocated; a length the stream cannot hold is reported once (by the cursor) and read as 0, after which
// the cursor reads zeros.
//
// A StreamWriter whose flags hold kTransferSwapBytes writes lengths and counts in the opposite byte order
// (as writeStoredTypeTree does); characters are never swapped.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"

#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/TypeTree.h"

#include <cstdint>

namespace vireo {

class ReferenceRemapper;
class StreamReader;
class StreamWriter;
class SwappedStreamReader;
class TypeTreeBuilder;

// The type name of the field node of a vector (an array stored as a field of its own).
inline constexpr char kVectorTypeName[] = "vector";

// ---- String ---------------------------------------------------------------------------------------------

void transferStringTypeTree(TypeTreeBuilder& builder, String* target, const char* fieldName, uint32_t flags);
void transferStringStreamWrite(StreamWriter& writer, const String& source);
// The string takes the stored length: longer strings are cut, shorter ones lengthened, then the
// characters are read as one block.
void transferStringStreamRead(StreamReader& reader, String& target);
// The same with the length byte-swapped.
void transferStringStreamReadSwapped(StreamReader& reader, String& target);
// Inside the string field the caller opened: the array pattern, one character per element (a stored
// element of another type goes through its converter once per character).
void transferStringConvertingRead(ConvertingReader& reader, String& target);

// ---- StringVector ---------------------------------------------------------------------------------------

void transferStringVectorTypeTree(TypeTreeBuilder& builder, StringVector* target, uint32_t flags);
void transferStringVectorStreamWrite(StreamWriter& writer, const StringVector& source);
// The count, resizeExact, then each string and alignment.
void transferStringVectorStreamRead(StreamReader& reader, StringVector& target);
void transferStringVectorStreamReadSwapped(StreamReader& reader, StringVector& target);
// Inside the vector field the caller opened: the array pattern, one String field per element.
void transferStringVectorConvertingRead(ConvertingReader& reader, StringVector& target);

// ---- whole fields, every kind ---------------------------------------------------------------------------
// A String or StringVector field of a class, followed by the alignment to 4 that a class transfer makes
// after it. The converting read opens the field by name: the same type is read, another type goes through
// the reader's converter, an absent field leaves the target unchanged. The remap kind has nothing to do.

void transferStringField(TypeTreeBuilder& builder, String& value, const char* fieldName,
                         uint32_t metaFlags = 0);
void transferStringField(StreamReader& reader, String& value, const char* fieldName, uint32_t metaFlags = 0);
void transferStringField(SwappedStreamReader& reader, String& value, const char* fieldName,
                         uint32_t metaFlags = 0);
void transferStringField(StreamWriter& writer, String& value, const char* fieldName, uint32_t metaFlags = 0);
void transferStringField(ConvertingReader& reader, String& value, const char* fieldName,
                         uint32_t metaFlags = 0);
inline void transferStringField(ReferenceRemapper&, String&, const char*, uint32_t = 0) {}

void transferStringVectorField(TypeTreeBuilder& builder, StringVector& value, const char* fieldName,
                               uint32_t metaFlags = 0);
void transferStringVectorField(StreamReader& reader, StringVector& value, const char* fieldName,
                               uint32_t metaFlags = 0);
void transferStringVectorField(SwappedStreamReader& reader, StringVector& value, const char* fieldName,
                               uint32_t metaFlags = 0);
void transferStringVectorField(StreamWriter& writer, StringVector& value, const char* fieldName,
                               uint32_t metaFlags = 0);
void transferStringVectorField(ConvertingReader& reader, StringVector& value, const char* fieldName,
                               uint32_t metaFlags = 0);
inline void transferStringVectorField(ReferenceRemapper&, StringVector&, const char*, uint32_t = 0) {}

// ---- the array pattern of the converting reader ---------------------------------------------------------

// Reads the array (kArrayNodeName) under the field the caller opened:
//  - beginArray; an absent array leaves the target unchanged and answers false;
//  - resize(count) sizes the target (vectors of records use their exact resize);
//  - when count is not 0, the element (kArrayElementName, elementTypeName) is begun for element 0: a
//    stored leaf element of fixed size is then read for every k by readElement(k) at its stored position
//    (the first element's position plus k times the stored element size) and closed once; otherwise
//    element 0 is read in that field and every further element is begun on its own, each read by
//    readElement(k) (same type), convertElement(k, converter) (another type, when the reader has a
//    converter for the pair) or left as it is (absent);
//  - endArray.
// readElement reads at the reader's current data position (a leaf) or by name inside the element (a
// record). Records take the per-element path even when their stored size is fixed, so that their members
// are looked up inside each element.
template <typename Resize, typename ReadElement, typename ConvertElement>
bool transferArrayConvertingRead(ConvertingReader& reader, const char* elementTypeName, bool elementIsComplex,
                                 Resize&& resize, ReadElement&& readElement,
                                 ConvertElement&& convertElement) {
    int32_t storedCount = 0;
    if (!reader.beginArray(kArrayNodeName, kArrayNodeName, &storedCount)) {
        return false;
    }
    const uint32_t count = storedCount > 0 ? static_cast<uint32_t>(storedCount) : 0;
    resize(count);
    if (count != 0) {
        TypeConverterFn converter = nullptr;
        int32_t found = reader.beginField(kArrayElementName, elementTypeName, &converter, elementIsComplex);
        const TypeTreeNode* stored = found != kFieldMissing ? reader.getCurrentNode() : nullptr;
        if (found == kFieldFixedSize && stored != nullptr && stored->childCount == 0) {
            const uint64_t start = reader.getCurrentDataPosition();
            const uint64_t stride = static_cast<uint64_t>(reader.getCurrentByteSize());
            for (uint32_t k = 0; k < count; ++k) {
                reader.setCurrentDataPosition(start + static_cast<uint64_t>(k) * stride);
                readElement(k);
            }
            reader.endField();
        } else if (found != kFieldMissing) {
            for (uint32_t k = 0; k < count; ++k) {
                if (k > 0) {
                    converter = nullptr;
                    found =
                        reader.beginField(kArrayElementName, elementTypeName, &converter, elementIsComplex);
                    if (found == kFieldMissing) {
                        continue;
                    }
                }
                if (found > 0) {
                    readElement(k);
                } else if (converter != nullptr) {
                    convertElement(k, converter);
                }
                reader.endField();
            }
        }
    }
    reader.endArray();
    return true;
}

} // namespace vireo
