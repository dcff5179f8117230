// Chunk de-duplication over a node table: chunks that differ only in a child that is itself a duplicate
// merge once children are canonical; with node merging a node whose record equals an earlier one is
// remapped to it and later dependencies follow; without any merge the remap is empty; a record without
// a second chunk keeps none; with both bits clear nothing is merged.
#include "proctex/linker/ChunkDeduplicator.h"
#include "proctex/linker/LinkOutputBuilder.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

class ChunkDeduplicatorTest : public testing::Test {
protected:
    ChunkDeduplicatorTest() : arena(false), pool(64) { environment.options = &options; }
    // A chunk of the given bytes with chunk references to the given children (after the bytes).
    ImageChunk* chunk(std::vector<uint8_t> bytes, std::vector<ImageChunk*> children = {},
                      std::vector<uint32_t> nodeRefs = {}) {
        ImageChunk& c = pool.newChunk();
        ChunkWriter w;
        w.open(c, arena);
        w.reserve(static_cast<uint32_t>(bytes.size() + 4 * (children.size() + nodeRefs.size())));
        w.writeBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        for (ImageChunk* child : children) {
            w.writeChunkReference(child);
        }
        for (uint32_t n : nodeRefs) {
            w.writeReference32(kRelocNodeIndex, n, 0);
        }
        w.close();
        return &c;
    }
    OutputNodeRecord record(ImageChunk* c, std::vector<uint32_t> deps = {}) {
        OutputNodeRecord r;
        r.recordChunk = c;
        r.dependencies = LinkVector<uint32_t>(deps.begin(), deps.end());
        return r;
    }
    LinkerOptions options;
    LinkEnvironment environment;
    ImageArena arena;
    ChunkPool pool;
};

TEST_F(ChunkDeduplicatorTest, ChunksDifferingOnlyInADuplicateChildMerge) {
    ImageChunk* childA = chunk({1, 2, 3});
    ImageChunk* childB = chunk({1, 2, 3});
    ImageChunk* parentA = chunk({9}, {childA});
    ImageChunk* parentB = chunk({9}, {childB});
    EXPECT_FALSE(chunksEqual(*parentA, *parentB));
    options.words[kLinkerOptionDedupFlags] = kDedupMergeChunks;
    LinkVector<OutputNodeRecord> nodes;
    nodes.push_back(record(parentA));
    nodes.push_back(record(parentB));
    ChunkDeduplicator d(environment);
    d.mergeNodeTable(nodes);
    EXPECT_EQ(nodes[0].recordChunk, parentA);
    EXPECT_EQ(nodes[1].recordChunk, parentA);
    EXPECT_EQ(parentB->canonical, parentA);
    EXPECT_EQ(childB->canonical, childA);
    EXPECT_EQ(nodes[1].secondChunk, nullptr);
    EXPECT_TRUE(d.takeRemap().empty());
}

TEST_F(ChunkDeduplicatorTest, MergedNodesAreRemappedAndLaterDependenciesFollow) {
    options.words[kLinkerOptionDedupFlags] = kDedupMergeChunks | kDedupMergeNodes;
    ImageChunk* second = chunk({5});
    LinkVector<OutputNodeRecord> nodes;
    nodes.push_back(record(chunk({1})));
    nodes.push_back(record(chunk({2}, {}, {0}), {0}));
    nodes.push_back(record(chunk({2}, {}, {0}), {0}));
    nodes.push_back(record(chunk({3}, {}, {2}), {2}));
    nodes[2].secondChunk = second;
    ChunkDeduplicator d(environment);
    d.mergeNodeTable(nodes);
    LinkVector<uint32_t> remap = d.takeRemap();
    EXPECT_EQ(remap, (LinkVector<uint32_t>{0, 1, 1, 3}));
    EXPECT_EQ(nodes[3].dependencies, (LinkVector<uint32_t>{1}));
    EXPECT_EQ(nodes[3].recordChunk->relocations[0].value, 1u);
    EXPECT_EQ(nodes[2].recordChunk, nodes[1].recordChunk);
    EXPECT_EQ(nodes[2].secondChunk, second);
}

TEST_F(ChunkDeduplicatorTest, WithoutAMergeTheRemapIsEmptyAndCleared) {
    options.words[kLinkerOptionDedupFlags] = kDedupMergeNodes;
    LinkVector<OutputNodeRecord> nodes;
    nodes.push_back(record(chunk({1})));
    nodes.push_back(record(chunk({2})));
    ChunkDeduplicator d(environment);
    d.mergeNodeTable(nodes);
    EXPECT_TRUE(d.takeRemap().empty());
}

TEST_F(ChunkDeduplicatorTest, WithBothBitsClearNothingIsMerged) {
    options.words[kLinkerOptionDedupFlags] = 0;
    ChunkDeduplicator d(environment);
    EXPECT_FALSE(d.mergeChunks());
    EXPECT_FALSE(d.mergeNodes());
}

} // namespace
} // namespace vireo
