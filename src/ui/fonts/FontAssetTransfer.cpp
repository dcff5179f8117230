// The stored form of FontAsset (version 4), with the upgrades of older versions in the converting read:
// version 1 adds the legacy line-spacing offset, versions up to 3 may carry a legacy glyph grid that
// becomes one record per cell, and glyph records of version 1 take their advance from their width.
//
// Stored data is outside bytes: counts are checked against the bytes present before anything is sized, a
// legacy grid whose cell count is not positive or passes the glyph limit is refused with a report, and a
// dynamic font's stored records are read and discarded.

#include "core/log/Log.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "serialize/ValueTypeTransfers.h"
#include "ui/fonts/FontAsset.h"

#include <type_traits>

namespace vireo {

namespace {

// Carries a font's fields between memory and stored form through one templated transfer that runs
// for each kind of pass: type description, converting read, binary streams and reference
// remapping. The order of calls is the stored order, so moving one changes the binary layout.
// Glyph records and kerning branch by kind into the helpers here, and the type tree and the
// converting read must agree on node and field names. The legacy grid step relies on
// firstCodeOffset and the glyph records having been handled before it.
constexpr char kFontGlyphRecordTypeName[] = "GlyphRecord";
constexpr char kFontKerningPairTypeName[] = "pair";
constexpr char kFontKerningMapTypeName[] = "map";
constexpr char kFontMaterialTypeName[] = "Link<Material>";
constexpr char kFontTextureTypeName[] = "Link<Texture>";
constexpr char kFontFallbackTypeName[] = "Link<Font>";
constexpr char kFontLegacyGridReport[] =
    "The font's legacy glyph grid has no cells or more cells than a font can hold; it is ignored.";
// A stored glyph record: index, two rectangles, advance and the flipped byte, aligned: 44 bytes.
constexpr uint32_t kStoredGlyphRecordBytes = 44;
// The stored size of one kerning entry, its two codes and offset with no padding. It must change
// together with the fields in fontKerningStream, because the count check multiplies by it.
constexpr uint32_t kStoredKerningBytes = 8;
// The most cells a legacy grid may have: one record per 16-bit character code.
constexpr int64_t kLegacyGridMaxCells = 65536;

// True for the binary kinds, which store a count followed by packed records. A kind missing from
// this list, such as ReferenceRemapper, passes over glyph records and kerning without touching
// them.
template <typename Kind>
constexpr bool kFontIsStream =
    std::is_same_v<Kind, StreamReader> || std::is_same_v<Kind, SwappedStreamReader> ||
    std::is_same_v<Kind, StreamWriter>;

// The single list of stored glyph fields, shared by the type tree, the converting read and the
// streams so that the three cannot drift apart. The record's size, style and frameStamp are not
// stored.
template <typename Kind> void fontTransferGlyphFields(Kind& kind, GlyphRecord& record) {
    kind.transfer(record.index, "index");
    transferValueField(kind, record.uv, "uv");
    transferValueField(kind, record.vertex, "vertex");
    kind.transfer(record.advance, "advance");
    kind.transfer(record.flipped, "flipped");
    // The fields take 4 + 16 + 16 + 4 + 1 = 41 bytes; alignment pads them to the 44 that the count
    // check assumes.
    kind.align();
}

// Describes the layout through one default element, so an empty array still yields a full
// description and no real record is read.
void fontGlyphTypeTree(TypeTreeBuilder& builder, DynamicArray<GlyphRecord>& records) {
    builder.beginNode("glyphs", kVectorTypeName, &records, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    builder.beginNode(kArrayElementName, kFontGlyphRecordTypeName, nullptr, 0);
    // The version belongs to the element node, not to the font: glyph records are versioned
    // separately from the asset.
    builder.setVersion(kGlyphRecordVersion);
    GlyphRecord element;
    fontTransferGlyphFields(builder, element);
    builder.endNode();
    builder.endNodeVariableSize();
    builder.endNode();
}

// Describes the entries as a map from a pair of codes to an offset, although in memory each entry
// is one flat struct.
void fontKerningTypeTree(TypeTreeBuilder& builder, DynamicArray<KerningEntry>& entries) {
    builder.beginNode("kerning", kFontKerningMapTypeName, &entries, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    builder.beginNode(kArrayElementName, kFontKerningPairTypeName, nullptr, 0);
    builder.beginNode("first", kFontKerningPairTypeName, nullptr, 0);
    KerningEntry element;
    builder.transfer(element.first, "first");
    builder.transfer(element.second, "second");
    builder.endNode();
    // Written after the inner pair is closed, so this "second" is the value half of the outer pair
    // and does not clash with the code of the same name.
    builder.transfer(element.offset, "second");
    builder.endNode();
    builder.endNodeVariableSize();
    builder.endNode();
}

void fontGlyphConvertingRead(ConvertingReader& reader, DynamicArray<GlyphRecord>& records) {
    if (!reader.beginFieldOrConvert(&records, "glyphs", kVectorTypeName)) {
        return;
    }
    // The callbacks size the array, read an element in place, or hand an element of another stored
    // type to its converter.
    transferArrayConvertingRead(
        reader, kFontGlyphRecordTypeName, true,
        [&](uint32_t n) {
            // Clearing first makes every record a fresh default, so a field absent from the stored
            // element cannot keep a value from the old contents.
            records.clear();
            records.resize(n, GlyphRecord{});
        },
        [&](uint32_t k) {
            GlyphRecord& record = records[k];
            fontTransferGlyphFields(reader, record);
            record.size = 0;
            record.style = 0;
            record.frameStamp = 0;
            // Must follow the field transfer, which fills vertex: a version 1 record with a width
            // of 7 gets an advance of 7, whatever was read into advance.
            if (reader.isVersion(1)) {
                record.advance = record.vertex.width;
            }
        },
        [&](uint32_t k, TypeConverterFn converter) { converter(&records[k], reader); });
    reader.endField();
}

void fontKerningConvertingRead(ConvertingReader& reader, DynamicArray<KerningEntry>& entries) {
    if (!reader.beginFieldOrConvert(&entries, "kerning", kFontKerningMapTypeName)) {
        return;
    }
    // The last callback is empty, so an entry whose stored type needs a converter keeps its
    // default values.
    transferArrayConvertingRead(
        reader, kFontKerningPairTypeName, true,
        [&](uint32_t n) {
            entries.clear();
            entries.resize(n, KerningEntry{});
        },
        [&](uint32_t k) {
            KerningEntry& entry = entries[k];
            // Without the inner pair both codes stay at their defaults and the offset is still
            // read. endField belongs inside the branch because it closes only a field that was
            // begun.
            if (reader.beginField("first", kFontKerningPairTypeName) != kFieldMissing) {
                reader.transfer(entry.first, "first");
                reader.transfer(entry.second, "second");
                reader.endField();
            }
            reader.transfer(entry.offset, "second");
        },
        [](uint32_t, TypeConverterFn) {});
    reader.endField();
}

// The stream kinds: a count checked against the bytes present, then the records.
template <typename Kind> void fontGlyphStream(Kind& kind, DynamicArray<GlyphRecord>& records, bool dynamic) {
    if constexpr (Kind::kIsWriting) {
        // A dynamic font's records exist only at run time: it stores none.
        uint32_t count = dynamic ? 0 : static_cast<uint32_t>(records.size());
        // A count of zero is still written for a dynamic font, since the reading side expects a
        // count here in every case.
        kind.transferElementCount(count, kStoredGlyphRecordBytes);
        for (uint32_t i = 0; i < count; ++i) {
            fontTransferGlyphFields(kind, records[i]);
        }
    } else {
        uint32_t count = 0;
        kind.transferElementCount(count, kStoredGlyphRecordBytes);
        // Records are read into a local array and swapped in at the end, so the font's old records
        // stay whole until the new ones are complete. For a dynamic font they are read all the
        // same, which moves the stream past them; transfer() then drops them.
        DynamicArray<GlyphRecord> read(kMemLabelFont);
        read.resize(count, GlyphRecord{});
        for (GlyphRecord& record : read) {
            fontTransferGlyphFields(kind, record);
        }
        records.swap(read);
    }
}

// One count serves both directions: it starts as the current size for writing, and a read replaces
// it. The resize has to come before the shared loop, which indexes entries directly.
template <typename Kind> void fontKerningStream(Kind& kind, DynamicArray<KerningEntry>& entries) {
    uint32_t count = static_cast<uint32_t>(entries.size());
    kind.transferElementCount(count, kStoredKerningBytes);
    if constexpr (Kind::kIsReading) {
        entries.clear();
        entries.resize(count, KerningEntry{});
    }
    for (uint32_t i = 0; i < count; ++i) {
        kind.transfer(entries[i].first, "first");
        kind.transfer(entries[i].second, "second");
        kind.transfer(entries[i].offset, "offset");
    }
}

// Stores the face file as a raw block, size first. A read needs that size to make room before the
// bytes are copied straight into the array.
template <typename Kind> void fontFaceDataTransfer(Kind& kind, DynamicArray<uint8_t>& bytes) {
    uint32_t count = static_cast<uint32_t>(bytes.size());
    kind.transferDataBlockSize(count, "faceData");
    if constexpr (Kind::kIsReading) {
        bytes.clear();
        bytes.resize(count, 0);
        kind.transferDataBlockBytes(count, bytes.data());
    } else {
        kind.transferDataBlockBytes(count, bytes.data());
    }
}

} // namespace

template <typename Kind> void FontAsset::transferGlyphRecords(Kind& kind) {
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        fontGlyphTypeTree(kind, glyphRecords);
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        fontGlyphConvertingRead(kind, glyphRecords);
    } else if constexpr (kFontIsStream<Kind>) {
        fontGlyphStream(kind, glyphRecords, isDynamic());
    }
}

// Rebuilds glyph records from the old grid description: a flag, the dimensions and a sparse list
// of advances. Data without the flag ends the step early, with no change to the font.
template <typename Kind> void FontAsset::transferLegacyGrid(Kind& kind) {
    // Only the converting read meets older versions.
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (!kind.isVersionAtMost(3)) {
            return;
        }
        uint8_t grid = 0;
        kind.transfer(grid, "gridFont");
        if (grid == 0) {
            return;
        }
        int32_t columns = 0;
        int32_t rows = 0;
        kind.transfer(columns, "gridColumns");
        kind.transfer(rows, "gridRows");
        DynamicArray<std::pair<int32_t, float>> advances(kMemLabelTemp);
        // When the list is absent, advances stays empty and each cell keeps the default advance.
        if (kind.beginFieldOrConvert(&advances, "gridAdvances", kVectorTypeName)) {
            transferArrayConvertingRead(
                kind, kFontKerningPairTypeName, true,
                [&](uint32_t n) {
                    advances.resize(n, {0, 0.0f});
                },
                [&](uint32_t k) {
                    kind.transfer(advances[k].first, "first");
                    kind.transfer(advances[k].second, "second");
                },
                [](uint32_t, TypeConverterFn) {});
            kind.endField();
        }
        // Multiplied in 64 bits, because 70000 by 70000 gives 4,900,000,000, which overflows
        // int32.
        const int64_t cells = static_cast<int64_t>(columns) * static_cast<int64_t>(rows);
        // The signs are tested separately because -2 by -3 gives 6 cells and would pass the limit.
        // Refusal comes before unitScale or glyphRecords is changed.
        if (columns <= 0 || rows <= 0 || cells > kLegacyGridMaxCells) {
            VIREO_REPORT(kFontLegacyGridReport, kDiagnosticError, getInstanceId());
            return;
        }
        unitScale = -static_cast<float>(columns);
        // Each cell's advance in one pass over the stored pairs: the last pair naming a cell wins, and one
        // naming no cell is passed over.
        DynamicArray<float> cellAdvances(kMemLabelTemp);
        // The default of 1 equals the width given to each cell's vertex rectangle below.
        cellAdvances.resize(static_cast<size_t>(cells), 1.0f);
        for (const auto& pair : advances) {
            // Subtracting as unsigned wraps where extreme stored codes would overflow a signed
            // subtraction. With firstCodeOffset 32, code 65 names cell 33, while code 10 gives -22
            // and fails the range test.
            const auto cell = static_cast<int32_t>(static_cast<uint32_t>(pair.first) -
                                                   static_cast<uint32_t>(firstCodeOffset));
            if (cell >= 0 && cell < cells) {
                cellAdvances[static_cast<size_t>(cell)] = pair.second;
            }
        }
        const float fc = static_cast<float>(columns);
        const float fr = static_cast<float>(rows);
        for (int64_t i = 0; i < cells; ++i) {
            const float c = static_cast<float>(static_cast<int16_t>(i % columns));
            const float r = static_cast<float>(static_cast<int16_t>(i / columns));
            GlyphRecord record;
            // The index is the cell number, without firstCodeOffset added.
            record.index = static_cast<int32_t>(i);
            const float left = c / fc;
            // Rows count down from the top while v grows upward. In a 16 by 16 grid, cell 33 is
            // column 1, row 2: left 0.0625, top 0.875, bottom 0.8125.
            const float top = 1.0f - r / fr;
            const float bottom = 1.0f - r / fr - 1.0f / fr;
            record.uv = Rect{left, bottom, (c / fc + 1.0f / fc) - left, top - bottom};
            record.vertex = Rect{0.0f, 0.0f, 1.0f, kLegacyGlyphHeight};
            record.advance = cellAdvances[static_cast<size_t>(i)];
            glyphRecords.pushBack(record);
        }
    } else {
        (void)kind;
    }
}

template <typename Kind> void FontAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    kind.setVersion(kFontAssetVersion);
    kind.transfer(firstCodeOffset, "firstCodeOffset");
    kind.transfer(advanceScale, "advanceScale");
    kind.transfer(lineSpacing, "lineSpacing");
    kind.transfer(glyphSpacing, "glyphSpacing");
    kind.transfer(glyphPadding, "glyphPadding");
    kind.transfer(codeMapping, "codeMapping");
    transferObjectReferenceField(kind, material, "material", kFontMaterialTypeName);
    transferGlyphRecords(kind);
    if constexpr (Kind::kIsReading) {
        // A dynamic font's stored records are read and discarded.
        if (isDynamic()) {
            glyphRecords.clear();
        }
    }
    transferObjectReferenceField(kind, atlasTexture, "texture", kFontTextureTypeName);
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        fontKerningTypeTree(kind, kerning);
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        fontKerningConvertingRead(kind, kerning);
        // Outside any glyph element, so this tests the font's own version. lineSpacing was read
        // earlier in this pass, and the offset is added to that value once.
        if (kind.isVersion(1)) {
            lineSpacing += kLegacyLineSpacingOffset;
        }
    } else if constexpr (kFontIsStream<Kind>) {
        fontKerningStream(kind, kerning);
    }
    // Runs before unitScale is transferred, so a unitScale found in the data has the last word
    // over the one derived from the grid.
    transferLegacyGrid(kind);
    kind.transfer(unitScale, "unitScale");
    kind.align();
    // The remapper is concerned with object references, and the face bytes hold none.
    if constexpr (!std::is_same_v<Kind, ReferenceRemapper>) {
        fontFaceDataTransfer(kind, faceData);
    }
    // The face block can have any length, so the position is realigned before the float that
    // follows.
    kind.align();
    // The size is an integer in memory but a float in storage, so it passes through a local that
    // only a read copies back.
    float storedSize = static_cast<float>(fontSize);
    kind.transfer(storedSize, "fontSize");
    if constexpr (Kind::kIsReading) {
        // Truncation toward zero; a value outside int32 (or not a number) gives 0 rather than undefined.
        fontSize =
            storedSize > -2147483648.0f && storedSize < 2147483648.0f ? static_cast<int32_t>(storedSize) : 0;
    }
    kind.transfer(ascent, "ascent");
    kind.transfer(defaultStyle, "defaultStyle");
    transferStringVectorField(kind, faceNames, "faceNames");
    transferObjectReferenceList(kind, fallbackFonts, "fallbackFonts", kFontFallbackTypeName);
    kind.align();
    kind.transfer(rasterMode, "rasterMode");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(FontAsset, FontAsset::kClassName);

} // namespace vireo
