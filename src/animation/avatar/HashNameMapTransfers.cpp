/*
 * Moves a hash-to-name map through five kinds of transfer that must agree on one stored layout.
 * The plain and byte-swapped readers share one loop, while the converting reader looks its fields
 * up by name and type. Readers clear the map and refill it through insertUnique; the writer walks
 * the entries as the map holds them. A layout change therefore has to reach the tree builder, the
 * shared loop, the writer and the converting reader together.
 */
#include "animation/avatar/HashNameMapTransfers.h"

#include "animation/binding/HashNameMap.h"
#include "animation/clips/ClipStreamValues.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"

namespace vireo {

namespace {

constexpr char kHashNameMapTypeName[] = "map";
constexpr char kHashNamePairTypeName[] = "pair";
constexpr char kHashNameKeyName[] = "first";
constexpr char kHashNameTextName[] = "second";
// The smallest stored entry: the key and an empty text's length.
constexpr uint32_t kHashNameStoredEntryBytes = 8;

// swapped may be true only when reader really is a SwappedStreamReader, because the downcast below
// is unchecked.
void hashNameStreamRead(StreamReader& reader, HashNameMap& map, bool swapped) {
    uint32_t count = 0;
    if (swapped) {
        static_cast<SwappedStreamReader&>(reader).transferElementCount(count, kHashNameStoredEntryBytes);
    } else {
        reader.transferElementCount(count, kHashNameStoredEntryBytes);
    }
    map.clear();
    // The cursor is tested before each entry, so a stream that fails early ends the loop instead
    // of running it for the full stored count.
    for (uint32_t i = 0; i < count && !reader.cursor.hasFailed(); ++i) {
        uint32_t key = 0;
        reader.readValue(key);
        // readValue is called on the base reader and leaves the stored byte order, so the key is
        // reversed here: 0x01020304 becomes 0x04030201.
        if (swapped) {
            key = byteSwap32(key);
        }
        String text;
        if (swapped) {
            transferStringStreamReadSwapped(reader, text);
        } else {
            transferStringStreamRead(reader, text);
        }
        // Mirrors the writer's align. A 5-byte text makes the entry 4 + 4 + 5 = 13 bytes, so the
        // next key starts at offset 16 from this one.
        reader.align();
        map.insertUnique(key, text);
    }
}

} // namespace

void transferHashNameMap(TypeTreeBuilder& builder, HashNameMap& map, const char* fieldName) {
    builder.beginNode(fieldName, kHashNameMapTypeName, &map, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    builder.beginNode(kArrayElementName, kHashNamePairTypeName, nullptr, 0);
    // Placeholders that give the pair's leaves an address; the map's own entries are not visited.
    uint32_t key = 0;
    String text;
    builder.addLeaf(kHashNameKeyName, kTypeNameUInt32, &key, 4, 0);
    transferStringTypeTree(builder, &text, kHashNameTextName, 0);
    builder.endNodeVariableSize();
    builder.endNodeVariableSize();
    builder.endNodeVariableSize();
}

void transferHashNameMap(StreamReader& reader, HashNameMap& map, const char*) {
    hashNameStreamRead(reader, map, false);
}

void transferHashNameMap(SwappedStreamReader& reader, HashNameMap& map, const char*) {
    hashNameStreamRead(reader, map, true);
}

void transferHashNameMap(StreamWriter& writer, HashNameMap& map, const char*) {
    uint32_t count = static_cast<uint32_t>(map.size());
    clipTransferValue(writer, count);
    for (const auto& entry : map.getEntries()) {
        uint32_t key = entry.first;
        clipTransferValue(writer, key);
        transferStringStreamWrite(writer, entry.second);
        writer.align();
    }
}

void transferHashNameMap(ConvertingReader& reader, HashNameMap& map, const char* fieldName) {
    // This return comes before clear, so a map whose field is missing keeps its current content.
    if (reader.beginField(fieldName, kHashNameMapTypeName, nullptr, true) == kFieldMissing) {
        return;
    }
    map.clear();
    // One key and one text serve every element: a field missing from an element keeps the previous one.
    uint32_t key = 0;
    String text;
    // The resize callback is empty because the map grows by insertion. If elements (5, "a") and
    // then one without a key arrive, the second reuses 5 and is dropped as a duplicate.
    transferArrayConvertingRead(
        reader, kHashNamePairTypeName, true, [](uint32_t) {},
        [&](uint32_t) {
            reader.transferUInt32(&key, kHashNameKeyName);
            TypeConverterFn converter = nullptr;
            const int32_t found = reader.beginField(kHashNameTextName, kStringTypeName, &converter, false);
            if (found != kFieldMissing) {
                // A positive result reads the text directly, otherwise a supplied converter fills
                // it. With neither, text keeps its previous value, and endField still closes the
                // opened field.
                if (found > 0) {
                    transferStringConvertingRead(reader, text);
                } else if (converter != nullptr) {
                    converter(&text, reader);
                }
                reader.endField();
            }
            map.insertUnique(key, text);
        },
        [&](uint32_t, TypeConverterFn) {});
    reader.endField();
}

} // namespace vireo
