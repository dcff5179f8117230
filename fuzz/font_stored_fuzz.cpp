// libFuzzer entry point for the stored form of a font asset: reads the input as a font's stream (either
// byte order) through a block list with small pages, then builds its glyph tables, opens its embedded
// faces and asks it about every character below 300 at sizes 0 and 12 in both styles: whether it has the
// glyph, its quad, texture rectangle and advance, the line spacing at the size, and for a dynamic font
// the rasterised coverage of a few characters. Whatever the bytes (counts past the data, a truncated or
// damaged face), the read ends with a font that answers without reading outside its tables. Bit 1 of the
// selector reads the input instead as an older font's legacy glyph grid (version 3: the grid flag, columns,
// rows and the stored advances) through the converting reader, which must finish in one pass over the
// advances whatever their number and the grid's size. The seeds are a stored font with records and kerning
// and a dynamic font with face names, in both byte orders, and a hostile legacy grid (the largest grid with
// many advances).
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "ui/fonts/FontAsset.h"
#include "ui/fonts/FontFaces.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vireo {
namespace {

void fontFuzzExercise(FontAsset& font) {
    font.rebuildGlyphTables();
    if (font.isDynamic()) {
        font.loadEmbeddedFaces();
    }
    volatile float sum = 0.0f;
    for (int32_t size : {0, 12}) {
        for (int32_t style : {0, 3}) {
            for (uint32_t code = 0; code < 300; ++code) {
                if (font.hasGlyph(code, size, style)) {
                    Rect vertex, uv;
                    uint8_t flip = 0;
                    font.lookupGlyph(code, size, style, vertex, uv, flip);
                    sum = sum + vertex.width + uv.height + font.glyphAdvance(code, size, style);
                }
            }
            sum = sum + font.lineSpacingForSize(size);
        }
    }
    if (font.isDynamic() && !font.faceData.empty()) {
        for (uint32_t code : {0x41u, 0x67u, 0x20u, 0x263Au}) {
            int32_t width = 0, rows = 0, pitch = 0;
            Rect vertex;
            float advance = 0.0f;
            const uint8_t* pixels = font.rasterizeGlyph(code, 12, 0, width, rows, pitch, vertex, advance);
            if (pixels != nullptr && width > 0 && rows > 0) {
                sum = sum + pixels[0] +
                      pixels[static_cast<size_t>(rows - 1) * static_cast<size_t>(pitch) +
                             static_cast<size_t>(width - 1)];
            }
        }
    }
}

// Inputs read as an older font's legacy grid by the converting reader.
constexpr uint8_t kFontFuzzLegacyGrid = 0x02;

// The stored tree of a version 3 font holding only its legacy grid.
void fontFuzzLegacyGridTree(TypeTree& tree) {
    TypeTreeBuilder builder(&tree, 0, nullptr, 0);
    builder.beginNode(kRootFieldName, FontAsset::kClassName, nullptr, 0);
    builder.setVersion(3);
    builder.addLeaf("gridFont", kTypeNameUInt8, nullptr, 1, 0);
    builder.align();
    builder.addLeaf("gridColumns", kTypeNameSInt32, nullptr, 4, 0);
    builder.addLeaf("gridRows", kTypeNameSInt32, nullptr, 4, 0);
    builder.beginNode("gridAdvances", kVectorTypeName, nullptr, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    builder.beginNode(kArrayElementName, "pair", nullptr, 0);
    builder.addLeaf("first", kTypeNameSInt32, nullptr, 4, 0);
    builder.addLeaf("second", kTypeNameFloat, nullptr, 4, 0);
    builder.endNode();
    builder.endNodeVariableSize();
    builder.endNode();
    builder.endNode();
}

void fontFuzzReadLegacyGrid(FontAsset& font, const uint8_t* data, size_t size) {
    TypeTree tree;
    fontFuzzLegacyGridTree(tree);
    DynamicArray<uint8_t> bytes;
    bytes.resize(size);
    std::memcpy(bytes.data(), data, size);
    readObjectConverting(font, tree, bytes);
}

// The legacy grid's bytes: the flag (padded to 4), columns, rows, then the advances' count and pairs.
DynamicArray<uint8_t> fontFuzzLegacyGridBytes(int32_t columns, int32_t rows, int32_t advanceCount) {
    DynamicArray<uint8_t> bytes;
    auto push = [&bytes](const void* value) {
        const auto* word = static_cast<const uint8_t*>(value);
        for (int k = 0; k < 4; ++k) {
            bytes.pushBack(word[k]);
        }
    };
    const uint32_t flag = 1;
    push(&flag);
    push(&columns);
    push(&rows);
    push(&advanceCount);
    for (int32_t k = 0; k < advanceCount; ++k) {
        const int32_t code = (k * 7) % (columns * rows + 16);
        const float advance = static_cast<float>(k % 9);
        push(&code);
        push(&advance);
    }
    return bytes;
}

void fontFuzzWriteSeeds(FuzzSeeds& seeds) {
    // The largest grid with as many advances as fit in the target's longest input.
    seeds.add("legacy-grid-hostile",
              fuzzStoredSeed(kFontFuzzLegacyGrid, fontFuzzLegacyGridBytes(256, 256, 1000)));
    seeds.add("legacy-grid-small", fuzzStoredSeed(kFontFuzzLegacyGrid, fontFuzzLegacyGridBytes(4, 3, 20)));
    for (uint8_t selector : {0, 1}) {
        FontAsset stored(kMemLabelObject, kCreateRegistered);
        stored.fontSize = 11;
        stored.ascent = 9.0f;
        for (uint32_t code : {0x41u, 0x56u, 0x61u, 0x3A9u}) {
            GlyphRecord record;
            record.index = static_cast<int32_t>(code);
            record.uv = Rect{0.1f, 0.2f, 0.05f, 0.05f};
            record.vertex = Rect{0.0f, 0.0f, 7.0f, -9.0f};
            record.advance = 8.0f;
            stored.glyphRecords.pushBack(record);
        }
        stored.kerning.pushBack(KerningEntry{'A', 'V', -1.5f});
        char name[32];
        std::snprintf(name, sizeof(name), "stored-%u", selector);
        seeds.add(name, fuzzStoredObjectSeed(stored, static_cast<uint8_t>(selector | 0x20u),
                                             selector != 0 ? kTransferSwapBytes : 0));

        FontAsset dynamic(kMemLabelObject, kCreateRegistered);
        dynamic.codeMapping = kCodeMappingDynamic;
        dynamic.fontSize = 16;
        dynamic.faceNames.pushBack(String("DejaVu Sans"));
        dynamic.faceNames.pushBack(String("Arimo"));
        dynamic.faceData.resize(64, 0);
        std::snprintf(name, sizeof(name), "dynamic-%u", selector);
        seeds.add(name, fuzzStoredObjectSeed(dynamic, static_cast<uint8_t>(selector | 0x30u),
                                             selector != 0 ? kTransferSwapBytes : 0));
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::initializeFontLibrary();
    vireo::fuzzWriteSeedsWhenAsked(vireo::fontFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    // The first byte: bit 0 the swapped reader, bits 4-7 the page size.
    FontAsset font(kMemLabelObject, kCreateRegistered);
    if ((data[0] & kFontFuzzLegacyGrid) != 0) {
        fontFuzzReadLegacyGrid(font, data + 1, size - 1);
    } else {
        fuzzReadStoredObject(font, data, size);
    }
    fontFuzzExercise(font);
    return 0;
}
