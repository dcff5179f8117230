// Relocatable image chunks: hashCombine, hashRelocation, hashChunk and chunksEqual, and the pre-order
// layout in both byte orders (root first, a chunk referenced twice laid out once, unreferenced chunks
// left out, zero padding to multiples of 4), compared with chunk_reference.py; the arena growing while
// several writers are open; u16 and u32 values swapped on big-endian arenas but placeholders never; a
// writer that writes, patches or reads past what it reserved, a writer attached to a written chunk that
// writes past it, and a reservation past the largest image, each raising the container length error.
#include "proctex/linker/ImageChunk.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vireo {
namespace {

struct HashCombineCase {
    uint32_t seed, v, expected;
};
struct HashRelocationRow {
    uint32_t position, value, kind;
};
struct HashRelocationCase {
    uint32_t position, value, kind, expected;
};
struct HashChunkCase {
    std::vector<uint8_t> bytes;
    std::vector<HashRelocationRow> relocations;
    uint32_t expected;
};
struct LayoutChunk {
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint32_t, uint32_t>> references; // position, target chunk
};
struct LayoutCase {
    const char* name;
    std::vector<LayoutChunk> chunks;
    std::vector<uint8_t> little;
    std::vector<uint8_t> big;
};

#include "ChunkReferenceTable.inc"

void chunkWrite(ImageArena& arena, ImageChunk& chunk, ChunkWriter& writer, const std::vector<uint8_t>& bytes,
                const std::vector<ImageRelocation>& relocations) {
    writer.open(chunk, arena);
    writer.reserve(static_cast<uint32_t>(bytes.size()));
    writer.writeBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
    chunk.relocations = LinkVector<ImageRelocation>(relocations.begin(), relocations.end());
    writer.close();
}

TEST(ImageChunkTest, HashesAgreeWithTheReference) {
    for (const HashCombineCase& c : kHashCombineCases) {
        EXPECT_EQ(hashCombine(c.seed, c.v), c.expected);
    }
    for (const HashRelocationCase& c : kHashRelocationCases) {
        EXPECT_EQ(hashRelocation({c.position, c.kind, c.value}), c.expected);
    }
    ImageArena arena(false);
    ChunkPool pool(64);
    for (const HashChunkCase& c : kHashChunkCases) {
        ImageChunk& chunk = pool.newChunk();
        ChunkWriter writer;
        std::vector<ImageRelocation> relocations;
        for (const HashRelocationRow& r : c.relocations) {
            relocations.push_back({r.position, r.kind, r.value});
        }
        chunkWrite(arena, chunk, writer, c.bytes, relocations);
        EXPECT_EQ(hashChunk(chunk), c.expected);
    }
}

TEST(ImageChunkTest, ChunksAreEqualOnlyWithEqualBytesSizesAndRelocations) {
    ImageArena arena(false);
    ChunkPool pool(2);
    auto make = [&](std::vector<uint8_t> bytes, std::vector<ImageRelocation> relocations) -> ImageChunk& {
        ImageChunk& chunk = pool.newChunk();
        ChunkWriter writer;
        chunkWrite(arena, chunk, writer, bytes, relocations);
        return chunk;
    };
    ImageChunk& a = make({1, 2, 3, 4}, {{0, kRelocNodeIndex, 5}});
    ImageChunk& b = make({1, 2, 3, 4}, {{0, kRelocNodeIndex, 5}});
    ImageChunk& kind = make({1, 2, 3, 4}, {{0, kRelocParamSlot, 5}});
    ImageChunk& value = make({1, 2, 3, 4}, {{0, kRelocNodeIndex, 6}});
    ImageChunk& bytes = make({1, 2, 3, 5}, {{0, kRelocNodeIndex, 5}});
    ImageChunk& shorter = make({1, 2, 3}, {{0, kRelocNodeIndex, 5}});
    EXPECT_TRUE(chunksEqual(a, b));
    EXPECT_EQ(hashChunk(a), hashChunk(b));
    EXPECT_FALSE(chunksEqual(a, kind));
    EXPECT_FALSE(chunksEqual(a, value));
    EXPECT_FALSE(chunksEqual(a, bytes));
    EXPECT_FALSE(chunksEqual(a, shorter));
    // The pool grew past its first slab of two chunks without moving them.
    EXPECT_EQ(a.data()[0], 1u);
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, TheImageIsTheRootThenTheReachedChunksInPreOrder) {
    const LayoutCase& c = GetParam();
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        ImageArena arena(big);
        ChunkPool pool(64);
        std::vector<ImageChunk*> chunks;
        for (size_t i = 0; i < c.chunks.size(); ++i) {
            chunks.push_back(&pool.newChunk());
        }
        auto fill = [&](ChunkWriter& writer, const LayoutChunk& layoutChunk) {
            writer.reserve(static_cast<uint32_t>(layoutChunk.bytes.size()));
            for (uint32_t p = 0; p < layoutChunk.bytes.size();) {
                bool referenced = false;
                for (const auto& [position, target] : layoutChunk.references) {
                    if (position == p) {
                        writer.writeChunkReference(chunks[target]);
                        p += 4;
                        referenced = true;
                    }
                }
                if (!referenced) {
                    writer.writeU8(layoutChunk.bytes[p++]);
                }
            }
        };
        for (size_t i = 1; i < c.chunks.size(); ++i) {
            ChunkWriter writer;
            writer.open(*chunks[i], arena);
            fill(writer, c.chunks[i]);
            writer.close();
        }
        ChunkWriter root;
        root.open(*chunks[0], arena);
        fill(root, c.chunks[0]);
        layoutImage(pool, root);
        root.close();
        LinkBytes image;
        copyImageOut(image, *chunks[0]);
        EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.end()), big ? c.big : c.little);
    }
}

INSTANTIATE_TEST_SUITE_P(Reference, LayoutTest, testing::ValuesIn(kLayoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) {
                             return "Case" + std::to_string(info.index);
                         });

TEST(ImageChunkTest, GrowingTheArenaKeepsEveryOpenWriterInPlace) {
    ImageArena arena(false);
    ChunkPool pool(64);
    ImageChunk& first = pool.newChunk();
    ImageChunk& second = pool.newChunk();
    ChunkWriter a;
    a.open(first, arena);
    a.reserve(8);
    a.writeU32(0x11111111);
    ChunkWriter b;
    b.open(second, arena);
    // Far past the first 32 KiB: the storage moves.
    b.reserve(200000);
    for (uint32_t i = 0; i < 50000; ++i) {
        b.writeU32(i);
    }
    a.writeU32(0x22222222);
    a.close();
    b.close();
    EXPECT_EQ(linkReadU32(first.data() + 4), 0x22222222u);
    EXPECT_EQ(linkReadU32(first.data()), 0x11111111u);
    EXPECT_EQ(linkReadU32(second.data() + 4 * 49999), 49999u);
    EXPECT_EQ(second.offset % 4, 0u);
}

TEST(ImageChunkTest, BigEndianArenasSwapValuesButNotPlaceholders) {
    ImageArena arena(true);
    ChunkPool pool(64);
    ImageChunk& chunk = pool.newChunk();
    ChunkWriter w;
    w.open(chunk, arena);
    w.reserve(16);
    w.writeU16(0x1234);
    w.writeReference16(kRelocParamSlot, 7, 0x0102);
    w.writeU32(0xA1B2C3D4);
    w.writeFloat(1.0f);
    w.close();
    const uint8_t* d = chunk.data();
    EXPECT_EQ(std::vector<uint8_t>(d, d + 12),
              (std::vector<uint8_t>{0x12, 0x34, 0x02, 0x01, 0xA1, 0xB2, 0xC3, 0xD4, 0x3F, 0x80, 0, 0}));
}

// What a writer does after reserving `reserved` bytes of a fresh chunk: `write` bytes one at a time,
// then a patch or a read at `touch` (when not kNoTouch).
struct WriterBoundCase {
    const char* name;
    uint32_t reserved;
    uint32_t write;
    uint32_t touch;
    bool attachAfterClose; // the writes go through a second writer attached to the closed chunk
};

constexpr uint32_t kNoTouch = 0xFFFFFFFFu;

class WriterBoundTest : public testing::TestWithParam<WriterBoundCase> {};

TEST_P(WriterBoundTest, EveryAccessPastTheReservationRaisesTheLengthError) {
    const WriterBoundCase& c = GetParam();
    ImageArena arena(false);
    ChunkPool pool(64);
    ImageChunk& chunk = pool.newChunk();
    ImageChunk& next = pool.newChunk();
    ChunkWriter w;
    w.open(chunk, arena);
    w.reserve(c.reserved);
    ChunkWriter patcher;
    ChunkWriter* writing = &w;
    if (c.attachAfterClose) {
        for (uint32_t i = 0; i < c.reserved; ++i) {
            w.writeU8(0);
        }
        w.close();
        patcher.attach(chunk);
        writing = &patcher;
    }
    // A second chunk right behind: a write past the first one's room would land in it.
    ChunkWriter behind;
    behind.open(next, arena);
    behind.reserve(64);
    bool inside = c.write <= c.reserved && (c.touch == kNoTouch || c.touch + 2 <= c.reserved);
    auto access = [&] {
        for (uint32_t i = 0; i < c.write; ++i) {
            writing->writeU8(0xAB);
        }
        if (c.touch != kNoTouch) {
            writing->patchU8(c.touch, 1);
            (void)writing->readU16Host(c.touch);
        }
    };
    if (inside) {
        EXPECT_NO_THROW(access());
    } else {
        EXPECT_THROW(access(), std::length_error);
    }
    EXPECT_EQ(next.offset, (uint64_t{c.reserved} + 3) / 4 * 4);
}

INSTANTIATE_TEST_SUITE_P(Table, WriterBoundTest,
                         testing::Values(WriterBoundCase{"WritesAll", 8, 8, kNoTouch, false},
                                         WriterBoundCase{"WritesOneMore", 8, 9, kNoTouch, false},
                                         WriterBoundCase{"ReservesNothing", 0, 1, kNoTouch, false},
                                         WriterBoundCase{"PatchesInside", 8, 0, 6, false},
                                         WriterBoundCase{"PatchesPast", 8, 0, 8, false},
                                         WriterBoundCase{"AttachedWritesIts", 12, 12, kNoTouch, true},
                                         WriterBoundCase{"AttachedWritesPast", 12, 13, kNoTouch, true},
                                         WriterBoundCase{"AttachedPatchesPast", 12, 0, 12, true}),
                         [](const testing::TestParamInfo<WriterBoundCase>& info) { return info.param.name; });

TEST(ImageChunkTest, AReservationPastTheLargestImageRaisesTheLengthError) {
    ImageArena arena(false);
    ChunkPool pool(64);
    ChunkWriter w;
    w.open(pool.newChunk(), arena);
    w.reserve(16);
    w.writeU32(1);
    // 2^32 + 8 would wrap to 8 bytes in 32 bits; the largest image leaves 4 bytes short of it.
    EXPECT_THROW(w.reserve((1ull << 32) + 8), std::length_error);
    EXPECT_THROW(w.reserve(kChunkMaxBytes - 3), std::length_error);
    EXPECT_EQ(arena.used(), 16u);
}

} // namespace
} // namespace vireo
