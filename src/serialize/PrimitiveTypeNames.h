#pragma once
// The fixed type and field names that type trees carry. Packages store these texts in their type trees and
// the converting reader compares them, so once chosen they never change.
//
// The primitive names follow the C spelling of each type; the two 32-bit integer names have 3 and 12
// characters. Older packages name the two 32-bit integer types by the legacy names, which the stored-tree
// reader turns into the current ones.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo {

// Primitive type names, with their stream width in bytes.
inline constexpr char kTypeNameBool[] = "bool";                 // 1
inline constexpr char kTypeNameSInt8[] = "signed char";         // 1
inline constexpr char kTypeNameUInt8[] = "unsigned char";       // 1 (also the element of raw data blocks)
inline constexpr char kTypeNameSInt16[] = "short";              // 2
inline constexpr char kTypeNameUInt16[] = "unsigned short";     // 2
inline constexpr char kTypeNameSInt32[] = "int";                // 4
inline constexpr char kTypeNameUInt32[] = "unsigned int";       // 4
inline constexpr char kTypeNameSInt64[] = "long long";          // 8
inline constexpr char kTypeNameUInt64[] = "unsigned long long"; // 8
inline constexpr char kTypeNameFloat[] = "float";               // 4
inline constexpr char kTypeNameDouble[] = "double";             // 8

static_assert(sizeof(kTypeNameSInt32) - 1 == 3, "the signed 32-bit name has 3 characters");
static_assert(sizeof(kTypeNameUInt32) - 1 == 12, "the unsigned 32-bit name has 12 characters");

// The names older packages give the two 32-bit integer types (both begin with 'S' or 'U').
inline constexpr char kLegacyTypeNameSInt32[] = "Signed32";
inline constexpr char kLegacyTypeNameUInt32[] = "Unsigned32";

// Arrays: the array node's type name (also its field name where the array is a field of its own), the
// count child's field name and the element's field name; raw data blocks use their own type name.
inline constexpr char kTypeNameArray[] = "array";
inline constexpr char kFieldNameArraySize[] = "count";
inline constexpr char kFieldNameArrayData[] = "item";
inline constexpr char kTypeNameDataBlock[] = "bytes";

// Strings: the string node's type name and the type of one character.
inline constexpr char kTypeNameString[] = "text";
inline constexpr char kTypeNameChar[] = "char";

// The field name of the root node of every stored object (typed with the object's class name).
inline constexpr char kRootFieldName[] = "root";

// The same texts under the names the string, vector and object transfers use.
inline constexpr const char* kStringTypeName = kTypeNameString;
inline constexpr const char* kArrayNodeName = kTypeNameArray;
inline constexpr const char* kArrayElementName = kFieldNameArrayData;
inline constexpr const char* kCharTypeName = kTypeNameChar;
inline constexpr const char* kIntTypeName = kTypeNameSInt32;
inline constexpr const char* kUInt32TypeName = kTypeNameUInt32;

// The primitive types as a table, in the order of the constants above.
struct PrimitiveTypeInfo {
    const char* name;
    int32_t byteSize;
};
inline constexpr int kPrimitiveTypeCount = 11;
inline constexpr PrimitiveTypeInfo kPrimitiveTypes[kPrimitiveTypeCount] = {
    {kTypeNameBool, 1},   {kTypeNameSInt8, 1},  {kTypeNameUInt8, 1},  {kTypeNameSInt16, 2},
    {kTypeNameUInt16, 2}, {kTypeNameSInt32, 4}, {kTypeNameUInt32, 4}, {kTypeNameSInt64, 8},
    {kTypeNameUInt64, 8}, {kTypeNameFloat, 4},  {kTypeNameDouble, 8},
};

// The table entry whose name equals the text, or null.
inline const PrimitiveTypeInfo* findPrimitiveType(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const PrimitiveTypeInfo& info : kPrimitiveTypes) {
        if (std::strcmp(info.name, name) == 0) {
            return &info;
        }
    }
    return nullptr;
}

// The primitive type name of a C++ arithmetic type (char counts as the signed 8-bit type).
template <typename T> constexpr const char* primitiveTypeNameOf() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return kTypeNameBool;
    } else if constexpr (std::is_same_v<U, float>) {
        return kTypeNameFloat;
    } else if constexpr (std::is_same_v<U, double>) {
        return kTypeNameDouble;
    } else {
        static_assert(std::is_integral_v<U> && sizeof(U) <= 8, "a primitive type");
        if constexpr (sizeof(U) == 1) {
            return std::is_signed_v<U> ? kTypeNameSInt8 : kTypeNameUInt8;
        } else if constexpr (sizeof(U) == 2) {
            return std::is_signed_v<U> ? kTypeNameSInt16 : kTypeNameUInt16;
        } else if constexpr (sizeof(U) == 4) {
            return std::is_signed_v<U> ? kTypeNameSInt32 : kTypeNameUInt32;
        } else {
            return std::is_signed_v<U> ? kTypeNameSInt64 : kTypeNameUInt64;
        }
    }
}

} // namespace vireo
