#pragma once
// The list fields of a clip in every transfer kind: a vector of records stored as a 32-bit count and the
// records. The count is checked against the fewest bytes a record takes before the list is sized. In the
// reader's resident mode, lists of plain elements (kPlain) are borrowed from the resident block in their
// in-memory form (copied and swapped for a swapped reader); other lists read the count and the position
// only and stay as they were.

#include "animation/clips/ClipCurveRecords.h"
#include "animation/clips/ClipStreamValues.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"

#include <cstring>
#include <type_traits>

namespace vireo {

template <typename Record>
inline constexpr bool kClipRecordIsPlain =
    std::is_same_v<Record, PropertyBindingKey> || std::is_same_v<Record, ObjectReferenceKeyframe>;

template <typename Record> void clipSwapPlainRecord(Record& record) {
    if constexpr (std::is_same_v<Record, PropertyBindingKey>) {
        record.path = byteSwap32(record.path);
        record.attribute = byteSwap32(record.attribute);
        record.script = static_cast<int32_t>(byteSwap32(static_cast<uint32_t>(record.script)));
        record.classId = byteSwap16(record.classId);
    } else {
        clipSwapWords(&record, sizeof(Record) / 4);
    }
}

template <typename Kind, typename Record>
void transferClipRecordList(Kind& kind, DynamicArray<Record>& list, const char* name,
                            uint32_t nodeFlags = 1) {
    using Traits = ClipRecordTraits<Record>;
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        kind.beginNode(name, kVectorTypeName, &list, 0);
        kind.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, nodeFlags);
        static Record prototype;
        kind.beginNode(kArrayElementName, Traits::kTypeName, &prototype, 0);
        transferClipRecord(kind, prototype);
        kind.endNode();
        kind.endNodeVariableSize();
        kind.endNode();
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.beginField(name, kVectorTypeName, nullptr, true) == kFieldMissing) {
            return;
        }
        transferArrayConvertingRead(
            kind, Traits::kTypeName, true, [&](uint32_t count) { list.resize(count); },
            [&](uint32_t k) { transferClipRecord(kind, list[k]); }, [&](uint32_t, TypeConverterFn) {});
        kind.endField();
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        for (Record& record : list) {
            transferClipRecord(kind, record);
        }
    } else if constexpr (Kind::kIsWriting) {
        uint32_t count = static_cast<uint32_t>(list.size());
        clipTransferValue(kind, count);
        for (Record& record : list) {
            transferClipRecord(kind, record);
        }
    } else {
        if (kind.residentReference) {
            uint32_t count = 0;
            const uint8_t* resident = readResidentArray(kind, sizeof(Record), Kind::kSwapsBytes, count);
            if constexpr (kClipRecordIsPlain<Record>) {
                list.freeStorage();
                if (resident == nullptr || count == 0) {
                    return;
                }
                if constexpr (!Kind::kSwapsBytes) {
                    list.assignBorrowed(reinterpret_cast<Record*>(const_cast<uint8_t*>(resident)), count,
                                        count);
                } else {
                    list.resizeUninitialized(count);
                    std::memcpy(list.data(), resident, static_cast<size_t>(count) * sizeof(Record));
                    for (Record& record : list) {
                        clipSwapPlainRecord(record);
                    }
                }
            }
            return;
        }
        uint32_t count = 0;
        kind.transferElementCount(count, Traits::kMinimumBytes);
        list.freeStorage();
        list.resize(count);
        for (Record& record : list) {
            transferClipRecord(kind, record);
        }
    }
}

} // namespace vireo
