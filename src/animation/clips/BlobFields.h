#pragma once
// The shared field transfers of relocatable constant records, one template per field shape over every
// transfer kind: scalars, float4 values, transforms of three float4, fixed-capacity arrays inside their
// record and offset arrays whose elements come from the transfer's allocator.
//
// Stream forms: a scalar is one 32-bit word (bytes are bytes), a float4 four words, a transform its
// translation, rotation and scale; an array is a 32-bit count and then the elements, with no alignment
// between fields. Counts come from outside: a count the remaining bytes cannot hold is reported by the
// cursor and read as 0 before anything is allocated; a fixed array keeps at most its capacity and skips
// the stored elements beyond it so that the following fields stay in step. A failed allocation leaves an
// offset array empty and its stored elements skipped.
//
// Type trees: float4 nodes hold x, y, z, w; transforms translation, rotation, scale; arrays are a field
// node holding an array node whose element is named data, of variable size.

#include "animation/clips/ClipRuntimeConstant.h"
#include "animation/clips/ClipStreamValues.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"

#include <cstring>
#include <type_traits>

namespace vireo {

inline constexpr char kFloat4TypeName[] = "float4";
inline constexpr char kBlobTransformTypeName[] = "xform";
inline constexpr char kOffsetArrayTypeName[] = "OffsetPtr";
inline constexpr char kFixedArrayTypeName[] = "staticvector";
inline constexpr char kFloatPairTypeName[] = "FloatPair";
inline constexpr char kFourWordTypeName[] = "ValueDescriptor";

template <typename Kind> inline constexpr bool kIsTypeTreeKind = std::is_same_v<Kind, TypeTreeBuilder>;
template <typename Kind> inline constexpr bool kIsConvertingKind = std::is_same_v<Kind, ConvertingReader>;
template <typename Kind>
inline constexpr bool kIsStreamReadKind =
    std::is_same_v<Kind, StreamReader> || std::is_same_v<Kind, SwappedStreamReader>;

// ---- scalars and value records ----

template <typename Kind, typename T> void blobScalar(Kind& kind, T& value, const char* name) {
    if constexpr (Kind::kIsWriting) {
        clipTransferValue(kind, value);
    } else {
        kind.transfer(value, name);
    }
}

// The members of a structured field by name (the caller passes a function that transfers them) inside
// the node of the field: opened and closed here for the type tree and the converting reader.
template <typename Kind, typename Members>
void blobStructField(Kind& kind, const char* name, const char* typeName, void* address, Members&& members) {
    if constexpr (kIsTypeTreeKind<Kind>) {
        kind.beginNode(name, typeName, address, 0);
        members();
        kind.endNode();
    } else if constexpr (kIsConvertingKind<Kind>) {
        if (kind.beginField(name, typeName, nullptr, true) != kFieldMissing) {
            members();
            kind.endField();
        }
    } else {
        (void)name;
        (void)typeName;
        (void)address;
        members();
    }
}

template <typename Kind> void blobFloat4(Kind& kind, Float4& value, const char* name) {
    blobStructField(kind, name, kFloat4TypeName, &value, [&] {
        blobScalar(kind, value.x, "x");
        blobScalar(kind, value.y, "y");
        blobScalar(kind, value.z, "z");
        blobScalar(kind, value.w, "w");
    });
}

template <typename Kind> void blobTransform(Kind& kind, BlobTransform& value, const char* name) {
    blobStructField(kind, name, kBlobTransformTypeName, &value, [&] {
        blobFloat4(kind, value.translation, "t");
        blobFloat4(kind, value.rotation, "q");
        blobFloat4(kind, value.scale, "s");
    });
}

// ---- arrays ----

// Reads the stored count of an array in the stream kinds; 0 (after the cursor's report) when the bytes
// left cannot hold count elements of storedBytes bytes.
template <typename Kind> uint32_t blobReadCount(Kind& reader, uint32_t storedBytes) {
    uint32_t count = 0;
    reader.transferElementCount(count, storedBytes);
    return count;
}

// An array field in the type tree: the field node, its array node and one element described by element.
template <typename Element>
void blobArrayTypeTree(TypeTreeBuilder& builder, const char* name, const char* fieldType, void* address,
                       Element&& element) {
    builder.beginNode(name, fieldType, address, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    element();
    builder.endNodeVariableSize();
    builder.endNode();
}

// The converting read of an array field: resize(count) sizes the target, read(k) reads element k inside
// its element field (or at its position for leaves).
template <typename Resize, typename Read>
void blobArrayConvertingRead(ConvertingReader& reader, const char* name, const char* fieldType,
                             const char* elementType, bool elementIsRecord, Resize&& resize, Read&& read) {
    if (reader.beginField(name, fieldType, nullptr, true) == kFieldMissing) {
        return;
    }
    transferArrayConvertingRead(reader, elementType, elementIsRecord, resize, read,
                                [&](uint32_t, TypeConverterFn) {});
    reader.endField();
}

// A fixed-capacity array of 32-bit leaves (T is uint32_t, int32_t or float). A read sets count to the
// elements it took (the stored count clamped to the capacity); a write stores the capacity.
template <typename Kind, typename T>
void blobFixedWordArray(Kind& kind, uint32_t& count, T* elements, uint32_t capacity, const char* name) {
    static_assert(sizeof(T) == 4, "fixed arrays of words");
    if constexpr (kIsTypeTreeKind<Kind>) {
        blobArrayTypeTree(kind, name, kFixedArrayTypeName, &count,
                          [&] { kind.addLeaf(kArrayElementName, primitiveTypeNameOf<T>(), elements, 4, 0); });
    } else if constexpr (kIsConvertingKind<Kind>) {
        uint32_t taken = 0;
        blobArrayConvertingRead(
            kind, name, kFixedArrayTypeName, primitiveTypeNameOf<T>(), false,
            [&](uint32_t n) {
                taken = n < capacity ? n : capacity;
                count = taken;
            },
            [&](uint32_t k) {
                if (k < taken) {
                    kind.readUInt32Field(reinterpret_cast<uint32_t*>(&elements[k]));
                }
            });
    } else if constexpr (Kind::kIsWriting) {
        uint32_t stored = capacity;
        clipTransferValue(kind, stored);
        clipWriteWords(kind, elements, capacity);
        (void)count;
    } else if constexpr (kIsStreamReadKind<Kind>) {
        const uint32_t stored = blobReadCount(kind, 4);
        const uint32_t taken = stored < capacity ? stored : capacity;
        kind.readRawBytes(elements, 4 * taken);
        if constexpr (Kind::kSwapsBytes) {
            clipSwapWords(elements, taken);
        }
        kind.cursor.skip(4 * (stored - taken));
        count = taken;
    }
}

// A fixed-capacity array of records; element(kind, record) transfers one record's members.
template <typename Kind, typename T, typename Element>
void blobFixedRecordArray(Kind& kind, T* elements, uint32_t capacity, uint32_t storedBytes, const char* name,
                          const char* elementType, Element&& element) {
    if constexpr (kIsTypeTreeKind<Kind>) {
        blobArrayTypeTree(kind, name, kFixedArrayTypeName, elements, [&] {
            kind.beginNode(kArrayElementName, elementType, elements, 0);
            element(elements[0]);
            kind.endNode();
        });
    } else if constexpr (kIsConvertingKind<Kind>) {
        uint32_t taken = 0;
        blobArrayConvertingRead(
            kind, name, kFixedArrayTypeName, elementType, true,
            [&](uint32_t n) { taken = n < capacity ? n : capacity; },
            [&](uint32_t k) {
                if (k < taken) {
                    element(elements[k]);
                }
            });
    } else if constexpr (Kind::kIsWriting) {
        uint32_t stored = capacity;
        clipTransferValue(kind, stored);
        for (uint32_t i = 0; i < capacity; ++i) {
            element(elements[i]);
        }
    } else if constexpr (kIsStreamReadKind<Kind>) {
        const uint32_t stored = blobReadCount(kind, storedBytes);
        const uint32_t taken = stored < capacity ? stored : capacity;
        for (uint32_t i = 0; i < taken; ++i) {
            element(elements[i]);
        }
        kind.cursor.skip(storedBytes * (stored - taken));
    }
}

// An offset array whose elements are made of 32-bit words; element(record) names the members of one
// element for the type tree and the converting read (leaves: the element itself as one word).
template <typename Kind, typename T, typename Element>
void blobOffsetArray(Kind& kind, OffsetArray<T>& array, AnimationAllocator& allocator, const char* name,
                     const char* elementType, bool elementIsRecord, Element&& element) {
    static_assert(sizeof(T) % 4 == 0, "elements of whole words");
    constexpr uint32_t kWords = sizeof(T) / 4;
    if constexpr (kIsTypeTreeKind<Kind>) {
        static T prototype{};
        blobArrayTypeTree(kind, name, kOffsetArrayTypeName, &array, [&] {
            if (elementIsRecord) {
                kind.beginNode(kArrayElementName, elementType, &prototype, 0);
                element(prototype);
                kind.endNode();
            } else {
                kind.addLeaf(kArrayElementName, elementType, &prototype, 4, 0);
            }
        });
    } else if constexpr (kIsConvertingKind<Kind>) {
        bool sized = true;
        blobArrayConvertingRead(
            kind, name, kOffsetArrayTypeName, elementType, elementIsRecord,
            [&](uint32_t n) { sized = resizeOffsetArray(array, n, allocator, true); },
            [&](uint32_t k) {
                if (!sized) {
                    return;
                }
                if (elementIsRecord) {
                    element(array[k]);
                } else {
                    kind.readUInt32Field(reinterpret_cast<uint32_t*>(&array[k]));
                }
            });
    } else if constexpr (Kind::kIsWriting) {
        uint32_t count = array.count;
        clipTransferValue(kind, count);
        if (count != 0) {
            clipWriteWords(kind, array.begin(), kWords * count);
        }
    } else if constexpr (kIsStreamReadKind<Kind>) {
        if (kind.residentReference) {
            // The resident form is only checked: constant records are always read into the arena.
            uint32_t count = 0;
            readResidentArray(kind, sizeof(T), Kind::kSwapsBytes, count);
            return;
        }
        const uint32_t count = blobReadCount(kind, sizeof(T));
        if (!resizeOffsetArray(array, count, allocator, false)) {
            kind.cursor.skip(static_cast<uint32_t>(sizeof(T)) * count);
            return;
        }
        if (count != 0) {
            kind.readRawBytes(array.begin(), static_cast<uint32_t>(sizeof(T) * count));
            if constexpr (Kind::kSwapsBytes) {
                clipSwapWords(array.begin(), kWords * count);
            }
        }
    }
}

} // namespace vireo
