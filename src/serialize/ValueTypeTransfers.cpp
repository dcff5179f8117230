/*
 * Describes, reads and writes the shared math value types field by field or as raw 32-bit words.
 * The type tree functions and the converting reads take their member names from the same tables,
 * so what a tree describes is what a converting read looks up. Both work inside a node or field
 * that the caller has already opened. The stream functions ignore names and move a run of words,
 * which relies on each type being laid out as consecutive 32-bit members. ColorRGBA32 is the
 * exception throughout, as its word is a byte sequence rather than a number.
 */
#include "serialize/ValueTypeTransfers.h"

#include "serialize/ByteSwap.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

#include <cstring>

namespace vireo {

namespace {

// The meta flag of colour channels.
constexpr uint32_t kValueTypeColorChannelFlags = 1;

// Vector2 uses the first two entries, Vector3 the first three, Vector4 and Quaternion all four, so
// the order must follow the members' order in memory.
const char* const kValueTypeXyzw[4] = {kMemberNameX, kMemberNameY, kMemberNameZ, kMemberNameW};
const char* const kValueTypeRgba[4] = {kMemberNameR, kMemberNameG, kMemberNameB, kMemberNameA};
const char* const kValueTypeRect[4] = {kMemberNameX, kMemberNameY, kMemberNameWidth, kMemberNameHeight};
// Element i of the column-major matrix is row i % 4, column i / 4.
const char* const kValueTypeMatrix[16] = {"e00", "e10", "e20", "e30", "e01", "e11", "e21", "e31",
                                          "e02", "e12", "e22", "e32", "e03", "e13", "e23", "e33"};

// Adds one leaf per float. The count floats must follow each other in memory from first, and names
// must hold at least count entries: leaf i pairs names[i] with first + i. The address must not be
// null here; addVector2Field has its own loop for that case.
void valueTypeAddFloats(TypeTreeBuilder& builder, float* first, const char* const* names, uint32_t count,
                        uint32_t metaFlags) {
    for (uint32_t i = 0; i < count; ++i) {
        builder.addLeaf(names[i], kTypeNameFloat, first + i, 4, metaFlags);
    }
}

// The reading partner of valueTypeAddFloats. Each float is asked for by name, so the position of a
// member in the stored data need not match its index here.
void valueTypeReadFloats(ConvertingReader& reader, float* first, const char* const* names, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        reader.transferFloat(first + i, names[i]);
    }
}

// Nests a Vector3 inside the node of a box. The members are added between beginNode and endNode,
// because transferValueTypeTree flags whichever node is current and must hit this one, not the
// box.
void valueTypeVector3Field(TypeTreeBuilder& builder, Vector3& value, const char* fieldName) {
    builder.beginNode(fieldName, kVector3TypeName, &value, 0);
    transferValueTypeTree(builder, value);
    builder.endNode();
}

} // namespace

// ---- type trees -----------------------------------------------------------------------------------------

void transferValueTypeTree(TypeTreeBuilder& builder, Vector2& value) {
    // The flag goes to the node the caller opened, not to the leaves added next.
    builder.addCurrentMetaFlags(kTypeNodeIsValueType);
    valueTypeAddFloats(builder, &value.x, kValueTypeXyzw, 2, 0);
}

void transferValueTypeTree(TypeTreeBuilder& builder, Vector3& value) {
    builder.addCurrentMetaFlags(kTypeNodeIsValueType);
    valueTypeAddFloats(builder, &value.x, kValueTypeXyzw, 3, 0);
}

void transferValueTypeTree(TypeTreeBuilder& builder, Vector4& value) {
    builder.addCurrentMetaFlags(kTypeNodeIsValueType);
    valueTypeAddFloats(builder, &value.x, kValueTypeXyzw, 4, 0);
}

void transferValueTypeTree(TypeTreeBuilder& builder, Quaternion& value) {
    builder.addCurrentMetaFlags(kTypeNodeIsValueType);
    valueTypeAddFloats(builder, &value.x, kValueTypeXyzw, 4, 0);
}

// The matrix node gets no value type flag. The names follow memory order: element 6 is row 6 % 4 =
// 2 and column 6 / 4 = 1, so it is named e21.
void transferValueTypeTree(TypeTreeBuilder& builder, Matrix4x4& value) {
    valueTypeAddFloats(builder, value.m, kValueTypeMatrix, 16, 0);
}

void transferValueTypeTree(TypeTreeBuilder& builder, CenterExtentBox& value) {
    valueTypeVector3Field(builder, value.center, kMemberNameCenter);
    valueTypeVector3Field(builder, value.extent, kMemberNameExtent);
}

void transferValueTypeTree(TypeTreeBuilder& builder, MinMaxBox& value) {
    valueTypeVector3Field(builder, value.min, kMemberNameMin);
    valueTypeVector3Field(builder, value.max, kMemberNameMax);
}

void transferValueTypeTree(TypeTreeBuilder& builder, Rect& value) {
    builder.setVersion(kRectVersion);
    valueTypeAddFloats(builder, &value.x, kValueTypeRect, 4, 0);
}

void transferValueTypeTree(TypeTreeBuilder& builder, ColorRGBA& value) {
    builder.addCurrentMetaFlags(kTypeNodeIsValueType);
    valueTypeAddFloats(builder, &value.r, kValueTypeRgba, 4, kValueTypeColorChannelFlags);
}

// A single leaf covers all four channel bytes, so its address is the value itself and its size is
// 4.
void transferValueTypeTree(TypeTreeBuilder& builder, ColorRGBA32& value) {
    builder.setVersion(kColorRGBA32Version);
    builder.addLeaf(kMemberNameRgba, kTypeNameUInt32, &value, 4, kValueTypeColorChannelFlags);
}

// Builds the same node whether or not there is an object behind it: with a null address the node
// and both leaves are added with null addresses.
void addVector2Field(TypeTreeBuilder& builder, Vector2* address, const char* fieldName, uint32_t metaFlags) {
    builder.beginNode(fieldName, kVector2TypeName, address, metaFlags);
    builder.addCurrentMetaFlags(kTypeNodeIsValueType);
    // The null check comes first because neither taking the member's address nor adding an index
    // to it is valid on a null pointer.
    float* first = address != nullptr ? &address->x : nullptr;
    for (uint32_t i = 0; i < 2; ++i) {
        builder.addLeaf(kValueTypeXyzw[i], kTypeNameFloat, first != nullptr ? first + i : nullptr, 4, 0);
    }
    builder.endNode();
}

// ---- converting reads -----------------------------------------------------------------------------------

void transferValueConvertingRead(ConvertingReader& reader, Vector2& value) {
    valueTypeReadFloats(reader, &value.x, kValueTypeXyzw, 2);
}

void transferValueConvertingRead(ConvertingReader& reader, Vector3& value) {
    valueTypeReadFloats(reader, &value.x, kValueTypeXyzw, 3);
}

void transferValueConvertingRead(ConvertingReader& reader, Vector4& value) {
    valueTypeReadFloats(reader, &value.x, kValueTypeXyzw, 4);
}

void transferValueConvertingRead(ConvertingReader& reader, Quaternion& value) {
    valueTypeReadFloats(reader, &value.x, kValueTypeXyzw, 4);
}

void transferValueConvertingRead(ConvertingReader& reader, Matrix4x4& value) {
    valueTypeReadFloats(reader, value.m, kValueTypeMatrix, 16);
}

// Each vector is opened as a field of its own, so its stored type is checked or converted
// separately, and a box with only one of them stored keeps its other vector.
void transferValueConvertingRead(ConvertingReader& reader, CenterExtentBox& value) {
    transferValueField(reader, value.center, kMemberNameCenter);
    transferValueField(reader, value.extent, kMemberNameExtent);
}

void transferValueConvertingRead(ConvertingReader& reader, MinMaxBox& value) {
    transferValueField(reader, value.min, kMemberNameMin);
    transferValueField(reader, value.max, kMemberNameMax);
}

void transferValueConvertingRead(ConvertingReader& reader, Rect& value) {
    reader.setVersion(kRectVersion);
    valueTypeReadFloats(reader, &value.x, kValueTypeRect, 4);
}

void transferValueConvertingRead(ConvertingReader& reader, ColorRGBA& value) {
    valueTypeReadFloats(reader, &value.r, kValueTypeRgba, 4);
}

void transferValueConvertingRead(ConvertingReader& reader, ColorRGBA32& value) {
    reader.setVersion(kColorRGBA32Version);
    uint32_t word = value.toWord();
    TypeConverterFn converter = nullptr;
    const int32_t found = reader.beginField(kMemberNameRgba, kTypeNameUInt32, &converter, false);
    // No field was opened in this case, so endField must not be called. Every later path does
    // reach it.
    if (found == kFieldMissing) {
        return;
    }
    bool read = false;
    if (found > 0) {
        reader.readUInt32Field(&word);
        read = true;
    } else if (converter != nullptr) {
        converter(&word, reader);
        read = true;
    }
    reader.endField();
    // The leaf read swapped the word as a number; its bytes are a sequence and go back to the stored order.
    // A field of another type with no converter left the value as it was: nothing to undo.
    if (read) {
        // For example, stored bytes 11 22 33 44 are the word 0x44332211 on a little-endian
        // machine. The swapping read yields 0x11223344, and swapping again gives 0x44332211, which
        // lies in memory as 11 22 33 44.
        if (reader.swapsBytes()) {
            word = byteSwap32(word);
        }
        value = ColorRGBA32::fromWord(word);
    }
}

// ---- stream forms ---------------------------------------------------------------------------------------

void readValueWords(StreamReader& reader, void* words, uint32_t count, bool swap) {
    uint8_t* out = static_cast<uint8_t*>(words);
    StreamReadCursor& cursor = reader.cursor;
    const uint32_t bytes = count * 4;
    // One copy serves when the whole run lies in the current page. A matrix needs 16 * 4 = 64
    // bytes; with 40 left in the page it is read word by word instead, leaving the page change to
    // readInline.
    if (cursor.cursor >= cursor.pageBegin && cursor.cursor + bytes <= cursor.pageEnd) {
        std::memcpy(out, cursor.cursor, bytes);
        cursor.cursor += bytes;
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            cursor.readInline<4>(out + 4 * i);
        }
    }
    if (swap) {
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t w;
            // The words are copied out and back because the target is handled as plain bytes;
            // memcpy needs no alignment and breaks no aliasing rule.
            std::memcpy(&w, out + 4 * i, 4);
            w = byteSwap32(w);
            std::memcpy(out + 4 * i, &w, 4);
        }
    }
}

void writeValueWords(StreamWriter& writer, const void* words, uint32_t count, bool swapWords) {
    const uint8_t* in = static_cast<const uint8_t*>(words);
    // Both conditions are needed: the flag belongs to the stream, swapWords to the type.
    // ColorRGBA32 passes false and so keeps its bytes even in a swapped stream.
    const bool swap = swapWords && writer.hasFlag(kTransferSwapBytes);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t w;
        // The swap happens in a local copy, so the caller's value is unchanged after writing.
        std::memcpy(&w, in + 4 * i, 4);
        if (swap) {
            w = byteSwap32(w);
        }
        writer.cursor.writeInline<4>(&w);
    }
}

void readWordUnswapped(ColorRGBA32& value, StreamReader& reader) {
    // A number of a byte-swapped stream would be swapped here and the colour word swapped back: the stored
    // bytes stay in their order, so the word is taken as it is.
    uint32_t word = 0;
    reader.cursor.readInline<4>(&word);
    value = ColorRGBA32::fromWord(word);
}

} // namespace vireo
