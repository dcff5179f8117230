#pragma once
// Field transfers of relocatable constant records whose elements are records of their own: arrays of
// records or of 32-bit leaves behind a self-relative pointer and a separate count, single records behind a
// pointer, and arrays of pointers that each lead to a record of its own. Every transfer kind goes through
// the one template of its field shape, so the stream, converting and type-tree forms cannot drift apart.
//
// Stored forms: an array is its 32-bit count, then its elements (leaves as words, records field by field);
// a pointer field is the record's fields in place, with no marker; an array of pointers is its count, then
// each record in place. A missing record is created with its defaults before it is written or read, so a
// stream always holds a full tree. Stored counts are checked against the bytes present before anything is
// sized (storedBytes is the least number of stored bytes an element can take), and an allocation never
// exceeds kBlobRecordByteLimit: an array that cannot be had is left empty and its stored bytes skipped
// (records of a pointer array are read into a scratch record, so the stream stays in step).

#include "animation/clips/BlobFields.h"
#include "serialize/ReferenceRemapper.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace vireo {

inline constexpr char kBlobPointerTypeName[] = "OffsetPtr";
inline constexpr char kBlobPointerDataName[] = "data";
// The largest block one array of constant records may take.
inline constexpr uint64_t kBlobRecordByteLimit = 0x7fffffffu;

template <typename Kind> inline constexpr bool kIsRemapKind = std::is_same_v<Kind, ReferenceRemapper>;

// n default-constructed records (zero-filled first) at alignment 16; null for n = 0, for more than
// kBlobRecordByteLimit bytes and when the allocator fails.
template <typename T> T* blobAllocateRecords(AnimationAllocator& allocator, uint32_t n) {
    if (n == 0 || static_cast<uint64_t>(n) * sizeof(T) > kBlobRecordByteLimit) {
        return nullptr;
    }
    void* memory = allocator.allocate(static_cast<size_t>(n) * sizeof(T), 16);
    if (memory == nullptr) {
        return nullptr;
    }
    std::memset(memory, 0, static_cast<size_t>(n) * sizeof(T));
    T* elements = static_cast<T*>(memory);
    for (uint32_t i = 0; i < n; ++i) {
        new (&elements[i]) T();
    }
    return elements;
}

// Points the slot at n new default elements and stores n in count; n = 0 clears it. False (slot cleared)
// when the elements cannot be had.
template <typename T>
bool blobResizeRecords(OffsetPointer<T>& slot, uint32_t& count, uint32_t n, AnimationAllocator& allocator) {
    count = 0;
    slot.set(nullptr);
    if (n == 0) {
        return true;
    }
    T* elements = blobAllocateRecords<T>(allocator, n);
    if (elements == nullptr) {
        return false;
    }
    slot.set(elements);
    count = n;
    return true;
}

// leaves. Stored counts are checked against the bytes present before anything is sized.
template <bool kLeaf, typename Kind, typename T, typename Members>
void blobRecordArray(Kind& kind, OffsetPointer<T>& slot, uint32_t& count, AnimationAllocator& allocator,
                     const char* name, const char* elementType, uint32_t storedBytes, Members&& members) {
    if constexpr (kIsRemapKind<Kind>) {
        return;
    } else if constexpr (kIsTypeTreeKind<Kind>) {
        T prototype{};
        blobArrayTypeTree(kind, name, kOffsetArrayTypeName, &slot, [&] {
            if constexpr (kLeaf) {
                kind.addLeaf(kArrayElementName, elementType, &prototype, static_cast<int32_t>(sizeof(T)), 0);
            } else {
                kind.beginNode(kArrayElementName, elementType, &prototype, 0);
                members(prototype);
                kind.endNode();
            }
        });
    } else if constexpr (kIsConvertingKind<Kind>) {
        bool sized = true;
        blobArrayConvertingRead(
            kind, name, kOffsetArrayTypeName, elementType, !kLeaf,
            [&](uint32_t n) { sized = blobResizeRecords(slot, count, n, allocator); },
            [&](uint32_t k) {
                if (!sized) {
                    return;
                }
                if constexpr (kLeaf) {
                    kind.template readFieldBytes<sizeof(T)>(&slot.get()[k]);
                } else {
                    members(slot.get()[k]);
                }
            });
    } else if constexpr (Kind::kIsWriting) {
        uint32_t stored = slot.isSet() ? count : 0;
        clipTransferValue(kind, stored);
        for (uint32_t i = 0; i < stored; ++i) {
            if constexpr (kLeaf) {
                clipTransferValue(kind, slot.get()[i]);
            } else {
                members(slot.get()[i]);
            }
        }
    } else {
        if (kind.residentReference) {
            uint32_t resident = 0;
            readResidentArray(kind, storedBytes, Kind::kSwapsBytes, resident);
            return;
        }
        const uint32_t stored = blobReadCount(kind, storedBytes);
        if (!blobResizeRecords(slot, count, stored, allocator)) {
            kind.cursor.skip(storedBytes * stored);
            return;
        }
        for (uint32_t i = 0; i < stored; ++i) {
            if constexpr (kLeaf) {
                kind.transfer(slot.get()[i]);
            } else {
                members(slot.get()[i]);
            }
        }
    }
}

// A single record behind a pointer: created by make() when the slot is empty in the reading and writing
// kinds, then its fields (members(record)) inside the pointer node and its data node. The type tree
// describes a default record.
template <typename Kind, typename T, typename Make, typename Members>
void blobPointee(Kind& kind, OffsetPointer<T>& slot, const char* name, const char* typeName, Make&& make,
                 Members&& members) {
    if constexpr (kIsRemapKind<Kind>) {
        return;
    } else if constexpr (kIsTypeTreeKind<Kind>) {
        T prototype{};
        blobStructField(kind, name, kBlobPointerTypeName, &slot, [&] {
            blobStructField(kind, kBlobPointerDataName, typeName, &prototype, [&] { members(prototype); });
        });
    } else {
        if (!slot.isSet()) {
            slot.set(make());
        }
        T* record = slot.get();
        T scratch{};
        blobStructField(kind, name, kBlobPointerTypeName, &slot, [&] {
            blobStructField(kind, kBlobPointerDataName, typeName, record, [&] {
                // An allocation that failed still has its stored fields passed over.
                members(record != nullptr ? *record : scratch);
            });
        });
    }
}

// An array of pointers, each to a record of its own: members(record) names one record's fields. The
// stream kinds read each record into a new default record (a scratch one when it cannot be had); writing
// first gives every empty element a default record. storedBytes is the least stored size of a record.
template <typename Kind, typename T, typename Members>
void blobPointerArray(Kind& kind, OffsetArray<OffsetPointer<T>>& array, AnimationAllocator& allocator,
                      const char* name, const char* typeName, uint32_t storedBytes, Members&& members) {
    if constexpr (kIsRemapKind<Kind>) {
        return;
    } else if constexpr (kIsTypeTreeKind<Kind>) {
        OffsetPointer<T> slot;
        T prototype{};
        blobArrayTypeTree(kind, name, kOffsetArrayTypeName, &array, [&] {
            kind.beginNode(kArrayElementName, kBlobPointerTypeName, &slot, 0);
            kind.beginNode(kBlobPointerDataName, typeName, &prototype, 0);
            members(prototype);
            kind.endNode();
            kind.endNode();
        });
    } else {
        const auto element = [&](OffsetPointer<T>& slot) {
            if (!slot.isSet()) {
                slot.set(blobAllocateRecords<T>(allocator, 1));
            }
            T scratch{};
            T& record = slot.isSet() ? *slot.get() : scratch;
            if constexpr (kIsConvertingKind<Kind>) {
                if (kind.beginField(kBlobPointerDataName, typeName, nullptr, true) != kFieldMissing) {
                    members(record);
                    kind.endField();
                }
            } else {
                members(record);
            }
        };
        if constexpr (kIsConvertingKind<Kind>) {
            bool sized = true;
            blobArrayConvertingRead(
                kind, name, kOffsetArrayTypeName, kBlobPointerTypeName, true,
                [&](uint32_t n) { sized = blobResizeRecords(array.data, array.count, n, allocator); },
                [&](uint32_t k) {
                    OffsetPointer<T> spare;
                    element(sized ? array[k] : spare);
                });
        } else if constexpr (Kind::kIsWriting) {
            uint32_t stored = array.data.isSet() ? array.count : 0;
            clipTransferValue(kind, stored);
            for (uint32_t i = 0; i < stored; ++i) {
                element(array[i]);
            }
        } else {
            if (kind.residentReference) {
                uint32_t resident = 0;
                readResidentArray(kind, storedBytes, Kind::kSwapsBytes, resident);
                return;
            }
            const uint32_t stored = blobReadCount(kind, storedBytes);
            const bool sized = blobResizeRecords(array.data, array.count, stored, allocator);
            for (uint32_t i = 0; i < stored && !kind.cursor.hasFailed(); ++i) {
                OffsetPointer<T> spare;
                element(sized ? array[i] : spare);
            }
        }
    }
}

} // namespace vireo
