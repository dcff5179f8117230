/*
 * Carries String and StringVector values through the type-tree, stream-read, stream-write and
 * converting-read kinds. The whole-field functions at the end pick the kind by overload, call the
 * matching String or StringVector function, then align or close the field. Plain and swapped
 * stream reads share one body, whose swap argument affects counts and offsets but not characters.
 * A vector passes its elements through the String functions and aligns after each one, because the
 * stream functions for a single String leave alignment to their caller.
 */
#include "serialize/StringTransfers.h"

#include "serialize/ByteSwap.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"

namespace vireo {

namespace {

// A length or count from the stream, checked against the bytes present: minBytes per unit must remain,
// else the cursor reports (once) and the answer is 0.
uint32_t stringTransferReadCount(StreamReader& reader, bool swap, uint32_t minBytes) {
    uint32_t count = 0;
    reader.cursor.readInline<4>(&count);
    // The swap must precede the check: a count of 3 in the opposite order arrives as 0x03000000
    // and would be judged by that size.
    if (swap) {
        count = byteSwap32(count);
    }
    // The product is formed in 64 bits; 0x40000000 strings of at least 4 bytes each would wrap to
    // 0 in 32 bits and pass.
    if (count != 0 && !reader.cursor.requireBytes(static_cast<uint64_t>(count) * minBytes)) {
        count = 0;
    }
    return count;
}

void stringTransferWriteCount(StreamWriter& writer, size_t value) {
    uint32_t count = static_cast<uint32_t>(value);
    // The writer has one type for both byte orders, so the order is chosen here at run time, where
    // the readers choose it by type.
    if (writer.hasFlag(kTransferSwapBytes)) {
        count = byteSwap32(count);
    }
    writer.cursor.writeInline<4>(&count);
}

// Resident-reference mode: (count, offset) stand in the stream; the data is looked up in resident memory
// (the cursor reports a stream that is not resident), the flag is cleared and the target left unchanged.
bool stringTransferReadResident(StreamReader& reader, bool swap, uint32_t elementBytes) {
    // Tested before anything is read: on false the position has not moved and the caller goes on
    // to its count; on true both words are consumed and no count may be read.
    if (!reader.residentReference) {
        return false;
    }
    uint32_t count = 0;
    readResidentArray(reader, elementBytes, swap, count);
    return true;
}

void stringTransferRead(StreamReader& reader, String& target, bool swap) {
    if (stringTransferReadResident(reader, swap, 1)) {
        return;
    }
    const uint32_t length = stringTransferReadCount(reader, swap, 1);
    // Resized for length 0 as well, so that a stored empty string or a refused length clears the
    // old text.
    target.resize(length);
    if (length != 0) {
        reader.readRawBytes(target.data(), length);
    }
}

void stringVectorTransferRead(StreamReader& reader, StringVector& target, bool swap) {
    if (stringTransferReadResident(reader, swap, sizeof(String))) {
        return;
    }
    // Every stored string takes at least its 4-byte length.
    const uint32_t count = stringTransferReadCount(reader, swap, 4);
    target.resizeExact(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The resident flag is down here, since the test above would have returned otherwise, so
        // each element is read as length and bytes. If the cursor fails midway it delivers zeros,
        // and the remaining strings come out empty.
        stringTransferRead(reader, target[i], swap);
        // From an aligned start, a string of 5 characters takes 4 + 5 = 9 bytes, and the next
        // length stands at 12.
        reader.align();
    }
}

} // namespace

// ---- String ---------------------------------------------------------------------------------------------

void transferStringTypeTree(TypeTreeBuilder& builder, String* target, const char* fieldName, uint32_t flags) {
    builder.beginNode(fieldName, kStringTypeName, target, flags);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 1);
    builder.addLeaf(kArrayElementName, kCharTypeName, nullptr, 1, 0);
    builder.endNodeVariableSize();
    // Placed after the array is closed but before the field node is, so the mark belongs to the
    // array.
    builder.align();
    builder.endNode();
}

void transferStringStreamWrite(StreamWriter& writer, const String& source) {
    stringTransferWriteCount(writer, source.size());
    // An empty string is stored as its four-byte length alone, which matches the read that skips
    // the block for length 0.
    if (!source.empty()) {
        writer.writeRawBytes(source.data(), static_cast<uint32_t>(source.size()));
    }
}

void transferStringStreamRead(StreamReader& reader, String& target) {
    stringTransferRead(reader, target, false);
}

void transferStringStreamReadSwapped(StreamReader& reader, String& target) {
    stringTransferRead(reader, target, true);
}

void transferStringConvertingRead(ConvertingReader& reader, String& target) {
    // The resize callback runs before any element, so data() + k is valid for each k below the
    // count. When the stored characters are one-byte leaves starting at position 100, element 3 is
    // read at 103.
    transferArrayConvertingRead(
        reader, kCharTypeName, false, [&](uint32_t count) { target.resize(count); },
        [&](uint32_t k) { reader.readUInt8Field(reinterpret_cast<uint8_t*>(target.data() + k)); },
        [&](uint32_t k, TypeConverterFn converter) { converter(target.data() + k, reader); });
}

// ---- StringVector ---------------------------------------------------------------------------------------

void transferStringVectorTypeTree(TypeTreeBuilder& builder, StringVector* target, uint32_t flags) {
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, target, flags);
    // Null target: this describes the layout shared by all elements, not one particular string.
    transferStringTypeTree(builder, nullptr, kArrayElementName, 0);
    builder.endNodeVariableSize();
}

void transferStringVectorStreamWrite(StreamWriter& writer, const StringVector& source) {
    stringTransferWriteCount(writer, source.size());
    for (const String& s : source) {
        transferStringStreamWrite(writer, s);
        // The last string is padded too, as the read loop aligns after every element; without it
        // the following length would be read from the wrong place.
        writer.align();
    }
}

void transferStringVectorStreamRead(StreamReader& reader, StringVector& target) {
    stringVectorTransferRead(reader, target, false);
}

void transferStringVectorStreamReadSwapped(StreamReader& reader, StringVector& target) {
    stringVectorTransferRead(reader, target, true);
}

void transferStringVectorConvertingRead(ConvertingReader& reader, StringVector& target) {
    // A stored string has child nodes, so the pattern begins each element on its own instead of
    // stepping by a fixed size. The element's field is therefore open when the String read looks
    // for the array inside it.
    transferArrayConvertingRead(
        reader, kStringTypeName, false, [&](uint32_t count) { target.resizeExact(count); },
        [&](uint32_t k) { transferStringConvertingRead(reader, target[k]); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&target[k], reader); });
}

// ---- whole fields ---------------------------------------------------------------------------------------

void transferStringField(TypeTreeBuilder& builder, String& value, const char* fieldName, uint32_t metaFlags) {
    transferStringTypeTree(builder, &value, fieldName, metaFlags);
    // Marks the field node itself, in addition to the array mark made inside the call above.
    builder.align();
}

void transferStringField(StreamReader& reader, String& value, const char*, uint32_t) {
    transferStringStreamRead(reader, value);
    reader.align();
}

void transferStringField(SwappedStreamReader& reader, String& value, const char*, uint32_t) {
    transferStringStreamReadSwapped(reader, value);
    reader.align();
}

void transferStringField(StreamWriter& writer, String& value, const char*, uint32_t) {
    transferStringStreamWrite(writer, value);
    writer.align();
}

void transferStringField(ConvertingReader& reader, String& value, const char* fieldName, uint32_t) {
    // endField pairs only with a true answer; an absent field, or one already handled by a
    // converter, leaves nothing to close here.
    if (reader.beginFieldOrConvert(&value, fieldName, kStringTypeName)) {
        transferStringConvertingRead(reader, value);
        reader.endField();
    }
}

void transferStringVectorField(TypeTreeBuilder& builder, StringVector& value, const char* fieldName,
                               uint32_t metaFlags) {
    // The metaFlags go to this enclosing node only; the array node inside it gets 0.
    builder.beginNode(fieldName, kVectorTypeName, &value, metaFlags);
    transferStringVectorTypeTree(builder, &value, 0);
    builder.endNode();
    builder.align();
}

void transferStringVectorField(StreamReader& reader, StringVector& value, const char*, uint32_t) {
    transferStringVectorStreamRead(reader, value);
    // Skips nothing when the vector began at a multiple of 4, since the count takes four bytes and
    // every element ends aligned.
    reader.align();
}

void transferStringVectorField(SwappedStreamReader& reader, StringVector& value, const char*, uint32_t) {
    transferStringVectorStreamReadSwapped(reader, value);
    reader.align();
}

void transferStringVectorField(StreamWriter& writer, StringVector& value, const char*, uint32_t) {
    transferStringVectorStreamWrite(writer, value);
    writer.align();
}

void transferStringVectorField(ConvertingReader& reader, StringVector& value, const char* fieldName,
                               uint32_t) {
    // The type name must be the one the type tree gives the enclosing node, or the stored field
    // would count as another type and go to a converter.
    if (reader.beginFieldOrConvert(&value, fieldName, kVectorTypeName)) {
        transferStringVectorConvertingRead(reader, value);
        reader.endField();
    }
}

} // namespace vireo
