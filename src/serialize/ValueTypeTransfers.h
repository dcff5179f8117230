#pragma once
// Transfers of the shared math value types in every kind: Vector2, Vector3, Vector4, Quaternion,
// Matrix4x4, CenterExtentBox, MinMaxBox, Rect, ColorRGBA and ColorRGBA32.
//
// Stream form: the floats in memory order, 32 bits each (a matrix in its column-major element order, a box
// as its two vectors); a byte-swapped stream swaps each float. A ColorRGBA32 is one 32-bit word holding its
// four bytes r, g, b, a in memory order: a byte sequence, never swapped in either direction.
//
// Type trees: the field node is typed with the type's name below and holds one float leaf per member (4
// bytes; the colour channels carry meta flag 1, other members 0). Vector2, Vector3, Vector4, Quaternion
// and ColorRGBA mark their node kTypeNodeIsValueType; Rect declares version 2; a box holds two Vector3
// fields. ColorRGBA32 shares the colour type name with ColorRGBA, declares version 2 and holds one
// unsigned 32-bit leaf (meta flag 1).
//
// The functions come in two layers: the members of a node the caller opened (transferValueTypeTree,
// transferValueConvertingRead: every member read by name, an absent member keeps its value), and a whole
// field of a class in any kind (transferValueField).
//
// A StreamWriter whose flags hold kTransferSwapBytes writes the floats in the opposite byte order (as
// writeStoredTypeTree does); the colour word is written as it is.

#include "math/Bounds.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "math/Rect.h"
#include "math/Vector.h"

#include "serialize/ConvertingReader.h"
#include "serialize/TypeTree.h"

#include <cstdint>

namespace vireo {

class ReferenceRemapper;
class StreamReader;
class StreamWriter;
class SwappedStreamReader;

// Type names stored in type trees.
inline constexpr char kVector2TypeName[] = "Vector2";
inline constexpr char kVector3TypeName[] = "Vector3";
inline constexpr char kVector4TypeName[] = "Vector4";
inline constexpr char kQuaternionTypeName[] = "Quaternion";
inline constexpr char kMatrix4x4TypeName[] = "Matrix4x4";
inline constexpr char kCenterExtentBoxTypeName[] = "CenterExtentBox";
inline constexpr char kMinMaxBoxTypeName[] = "MinMaxBox";
inline constexpr char kRectTypeName[] = "Rect";
inline constexpr char kColorTypeName[] = "Color";

// Member names: vectors and quaternions x, y, z, w; Rect x, y (the same texts), width, height; colours
// r, g, b, a; the packed colour's word; boxes center and extent, or min and max; the matrix element of row
// r and column c is "e" followed by the two digits r and c.
inline constexpr char kMemberNameX[] = "x";
inline constexpr char kMemberNameY[] = "y";
inline constexpr char kMemberNameZ[] = "z";
inline constexpr char kMemberNameW[] = "w";
inline constexpr char kMemberNameWidth[] = "width";
inline constexpr char kMemberNameHeight[] = "height";
inline constexpr char kMemberNameR[] = "r";
inline constexpr char kMemberNameG[] = "g";
inline constexpr char kMemberNameB[] = "b";
inline constexpr char kMemberNameA[] = "a";
inline constexpr char kMemberNameRgba[] = "rgba";
inline constexpr char kMemberNameCenter[] = "center";
inline constexpr char kMemberNameExtent[] = "extent";
inline constexpr char kMemberNameMin[] = "min";
inline constexpr char kMemberNameMax[] = "max";

// Versions the types declare.
inline constexpr int32_t kRectVersion = 2;
inline constexpr int32_t kColorRGBA32Version = 2;

// The stored shape of each type.
template <typename T> struct ValueTypeTraits;
#define VIREO_VALUE_TYPE_TRAITS(Type, name, words, swapped)                                                  \
    template <> struct ValueTypeTraits<Type> {                                                               \
        static constexpr const char* kTypeName = name;                                                       \
        static constexpr uint32_t kWordCount = words;                                                        \
        static constexpr bool kSwapsWords = swapped;                                                         \
    };
VIREO_VALUE_TYPE_TRAITS(Vector2, kVector2TypeName, 2, true)
VIREO_VALUE_TYPE_TRAITS(Vector3, kVector3TypeName, 3, true)
VIREO_VALUE_TYPE_TRAITS(Vector4, kVector4TypeName, 4, true)
VIREO_VALUE_TYPE_TRAITS(Quaternion, kQuaternionTypeName, 4, true)
VIREO_VALUE_TYPE_TRAITS(Matrix4x4, kMatrix4x4TypeName, 16, true)
VIREO_VALUE_TYPE_TRAITS(CenterExtentBox, kCenterExtentBoxTypeName, 6, true)
VIREO_VALUE_TYPE_TRAITS(MinMaxBox, kMinMaxBoxTypeName, 6, true)
VIREO_VALUE_TYPE_TRAITS(Rect, kRectTypeName, 4, true)
VIREO_VALUE_TYPE_TRAITS(ColorRGBA, kColorTypeName, 4, true)
VIREO_VALUE_TYPE_TRAITS(ColorRGBA32, kColorTypeName, 1, false)
#undef VIREO_VALUE_TYPE_TRAITS

// ---- members of a node the caller opened ----------------------------------------------------------------

void transferValueTypeTree(TypeTreeBuilder& builder, Vector2& value);
void transferValueTypeTree(TypeTreeBuilder& builder, Vector3& value);
void transferValueTypeTree(TypeTreeBuilder& builder, Vector4& value);
void transferValueTypeTree(TypeTreeBuilder& builder, Quaternion& value);
void transferValueTypeTree(TypeTreeBuilder& builder, Matrix4x4& value);
void transferValueTypeTree(TypeTreeBuilder& builder, CenterExtentBox& value);
void transferValueTypeTree(TypeTreeBuilder& builder, MinMaxBox& value);
void transferValueTypeTree(TypeTreeBuilder& builder, Rect& value);
void transferValueTypeTree(TypeTreeBuilder& builder, ColorRGBA& value);
void transferValueTypeTree(TypeTreeBuilder& builder, ColorRGBA32& value);

void transferValueConvertingRead(ConvertingReader& reader, Vector2& value);
void transferValueConvertingRead(ConvertingReader& reader, Vector3& value);
void transferValueConvertingRead(ConvertingReader& reader, Vector4& value);
void transferValueConvertingRead(ConvertingReader& reader, Quaternion& value);
void transferValueConvertingRead(ConvertingReader& reader, Matrix4x4& value);
void transferValueConvertingRead(ConvertingReader& reader, CenterExtentBox& value);
void transferValueConvertingRead(ConvertingReader& reader, MinMaxBox& value);
void transferValueConvertingRead(ConvertingReader& reader, Rect& value);
void transferValueConvertingRead(ConvertingReader& reader, ColorRGBA& value);
// Declares version 2 and reads the packed word by name so that its bytes end in their stored order: read
// directly it is taken unswapped; converted in a byte-swapped stream it is swapped back once more.
void transferValueConvertingRead(ConvertingReader& reader, ColorRGBA32& value);

// A whole Vector2 field node with its two members.
void addVector2Field(TypeTreeBuilder& builder, Vector2* address, const char* fieldName, uint32_t metaFlags);

// ---- stream forms ---------------------------------------------------------------------------------------

// count consecutive 32-bit words; swapped: each word byte-swapped.
void readValueWords(StreamReader& reader, void* words, uint32_t count, bool swap);
// count words; swapped when the writer's flags hold kTransferSwapBytes and swapWords is set.
void writeValueWords(StreamWriter& writer, const void* words, uint32_t count, bool swapWords);

// The byte-swapped stream read of a ColorRGBA32: the word is kept exactly as stored.
void readWordUnswapped(ColorRGBA32& value, StreamReader& reader);

template <typename T> void transferValueStreamRead(StreamReader& reader, T& value) {
    readValueWords(reader, &value, ValueTypeTraits<T>::kWordCount, false);
}
template <typename T> void transferValueStreamReadSwapped(StreamReader& reader, T& value) {
    readValueWords(reader, &value, ValueTypeTraits<T>::kWordCount, ValueTypeTraits<T>::kSwapsWords);
}
template <typename T> void transferValueStreamWrite(StreamWriter& writer, const T& value) {
    writeValueWords(writer, &value, ValueTypeTraits<T>::kWordCount, ValueTypeTraits<T>::kSwapsWords);
}

// ---- whole fields, every kind ---------------------------------------------------------------------------

template <typename T>
void transferValueField(StreamReader& reader, T& value, const char* = nullptr, uint32_t = 0) {
    transferValueStreamRead(reader, value);
}
template <typename T>
void transferValueField(SwappedStreamReader& reader, T& value, const char* = nullptr, uint32_t = 0) {
    transferValueStreamReadSwapped(reader, value);
}
template <typename T>
void transferValueField(StreamWriter& writer, T& value, const char* = nullptr, uint32_t = 0) {
    transferValueStreamWrite(writer, value);
}
// Opens the field by name and type: the same type reads the members by name, another type goes through
// the reader's converter (when it has one), an absent field leaves the value.
template <typename T>
void transferValueField(ConvertingReader& reader, T& value, const char* fieldName, uint32_t metaFlags = 0) {
    (void)metaFlags;
    TypeConverterFn converter = nullptr;
    const int32_t found = reader.beginField(fieldName, ValueTypeTraits<T>::kTypeName, &converter, false);
    if (found == kFieldMissing) {
        return;
    }
    if (found > 0) {
        transferValueConvertingRead(reader, value);
    } else if (converter != nullptr) {
        converter(&value, reader);
    }
    reader.endField();
}
template <typename T> void transferValueField(ReferenceRemapper&, T&, const char* = nullptr, uint32_t = 0) {}
// Opens the node (name, the type's name, address, meta flags), adds the members, closes it.
template <typename T>
void transferValueField(TypeTreeBuilder& builder, T& value, const char* fieldName, uint32_t metaFlags = 0) {
    builder.beginNode(fieldName, ValueTypeTraits<T>::kTypeName, &value, metaFlags);
    transferValueTypeTree(builder, value);
    builder.endNode();
}

} // namespace vireo
