// Reading the VALE valency sub-chunk: three vertices of valency 2, 3 and 4 get offsets 0, 2 and 5; a
// byte-swapped chunk whose largest valency is 300 reads 16-bit valencies; what the writer stores reads back
// as it was built; and a version other than 2, more vertices than bytes can name, counts the bytes left
// cannot hold (all ones, wrapping products), valencies that pass the neighbour count, neighbours equal to
// the vertex count or with the high bit, and a cut at every byte are refused with code 4 (a wrong header
// without a report), the object empty and no allocation beyond what the input could describe.
#include "CookingTestFixture.h"
#include "physics-sdk/foundation/cooking/HullValencies.h"
#include "support/PhysicsByteStream.h"

#include <string>

namespace vireo::physicssdk {

namespace {

// A VALE sub-chunk as its layout gives it, in the chosen byte order.
std::vector<uint8_t> valeTestChunk(uint32_t version, const std::vector<uint16_t>& valencies,
                                   const std::vector<uint8_t>& neighbours, bool swap, uint32_t adjacency) {
    // The fourth byte tells the byte order: 1 for the normal order, 0 for the swapped one. With
    // the tag this makes 8 bytes, so the words that follow stand at fixed places: version at 8,
    // vertex count at 12, neighbour count at 16 and largest valency at 20. The valencies start at
    // 24. The damage table below patches words by these offsets.
    std::vector<uint8_t> out = {'W', 'U', 'L', uint8_t(swap ? 0 : 1), 'V', 'A', 'L', 'E'};
    auto put32 = [&](uint32_t w) {
        out.resize(out.size() + 4);
        testPut32(out, out.size() - 4, w, swap);
    };
    put32(version);
    put32(uint32_t(valencies.size()));
    // The neighbour count is the caller's and need not be the size of neighbours, so a test can
    // store a count that disagrees with the data.
    put32(adjacency);
    uint32_t largest = 0;
    for (uint16_t v : valencies) {
        largest = v > largest ? v : largest;
    }
    put32(largest);
    for (uint16_t v : valencies) {
        // The largest valency sets the width of all of them: up to 255 each takes one byte, from
        // 256 on each takes two, zeros included.
        if (largest < 256) {
            out.push_back(uint8_t(v));
        } else {
            // The swap is done by hand because the two pushes below write the low byte first. 300
            // is 0x012C; swapped it is 0x2C01, so the bytes come out as 01 2C. The cast drops the
            // bits that the shift moves above 16.
            const uint16_t w = swap ? uint16_t(v >> 8 | v << 8) : v;
            out.push_back(uint8_t(w & 0xFF));
            out.push_back(uint8_t(w >> 8));
        }
    }
    out.insert(out.end(), neighbours.begin(), neighbours.end());
    return out;
}

// The well-formed case: the current version and a neighbour count that matches the bytes given.
std::vector<uint8_t> valeTestChunk(const std::vector<uint16_t>& valencies,
                                   const std::vector<uint8_t>& neighbours, bool swap) {
    return valeTestChunk(kValencyVersion, valencies, neighbours, swap, uint32_t(neighbours.size()));
}

// The stream ends with this call, so whatever the tests look at in v afterwards must be held by v
// itself and not point into the stream's bytes.
bool valeTestRead(HullValencies& v, const std::vector<uint8_t>& bytes) {
    PhysicsByteStream stream;
    stream.bytes = bytes;
    return v.readChunk(stream);
}

} // namespace

class ValencyChunkTest : public CookingTestFixture {};

TEST_F(ValencyChunkTest, OffsetsAreTheSumsOfTheValenciesBefore) {
    for (bool swap : {false, true}) {
        HullValencies v;
        // The nine neighbours fall into runs of 2, 3 and 4: {1, 2}, {0, 2, 2} and {0, 1, 1, 0}.
        // Each one is below the vertex count of 3, as the reader demands.
        ASSERT_TRUE(valeTestRead(v, valeTestChunk({2, 3, 4}, {1, 2, 0, 2, 2, 0, 1, 1, 0}, swap)));
        ASSERT_EQ(v.vertexCount, 3u);
        EXPECT_EQ(v.valencyRecords[0].offset, 0u);
        EXPECT_EQ(v.valencyRecords[1].offset, 2u);
        EXPECT_EQ(v.valencyRecords[2].offset, 5u);
        EXPECT_EQ(v.valencyRecords[2].count, 4u);
        EXPECT_EQ(v.adjacentVertices[8], 0u);
        EXPECT_NE(v.loadedBlock, nullptr);
    }
}

TEST_F(ValencyChunkTest, ALargestValencyOf300ReadsSixteenBitValencies) {
    // Vertices without neighbours are allowed. They take no room in the neighbour list but still
    // need a record with the running offset.
    std::vector<uint16_t> valencies(20, 0);
    valencies[3] = 300;
    valencies[4] = 2;
    std::vector<uint8_t> neighbours(302);
    for (size_t i = 0; i < neighbours.size(); ++i) {
        // The remainder keeps each neighbour below the 20 vertices; a plain running index would be
        // refused from 20 on.
        neighbours[i] = uint8_t(i % 20);
    }
    HullValencies v;
    ASSERT_TRUE(valeTestRead(v, valeTestChunk(valencies, neighbours, true)));
    EXPECT_EQ(v.valencyRecords[3].count, 300u);
    EXPECT_EQ(v.valencyRecords[4].count, 2u);
    EXPECT_EQ(v.valencyRecords[4].offset, 300u);
    // Vertex 19 has valency 0, so its offset is the full sum 300 + 2 = 302, one past the last
    // neighbour.
    EXPECT_EQ(v.valencyRecords[19].offset, 302u);
}

TEST_F(ValencyChunkTest, WhatTheWriterStoresReadsBackAsBuilt) {
    // An octahedron: six vertices of valency four.
    const uint32_t triangles[] = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    ValencyDescription d;
    d.vertexCount = 6;
    d.triangleCount = 8;
    d.triangles32 = triangles;
    HullValencies built;
    ASSERT_TRUE(built.build(d));
    for (bool swap : {false, true}) {
        PhysicsByteStream stream;
        ASSERT_TRUE(built.writeChunk(stream, swap));
        HullValencies read;
        // The reader is not told the byte order; it has to find it in the header that writeChunk
        // stored.
        ASSERT_TRUE(read.readChunk(stream));
        ASSERT_EQ(read.vertexCount, 6u);
        ASSERT_EQ(read.adjacencyCount, built.adjacencyCount);
        for (uint32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(read.valencyRecords[i].count, built.valencyRecords[i].count);
            EXPECT_EQ(read.valencyRecords[i].offset, built.valencyRecords[i].offset);
        }
        // Neighbours are one byte each, so the neighbour count is also the byte count of the
        // comparison.
        EXPECT_EQ(std::memcmp(read.adjacentVertices, built.adjacentVertices, built.adjacencyCount), 0);
    }
}

TEST_F(ValencyChunkTest, DamagedChunksAreRefusedWithTheObjectEmpty) {
    const std::vector<uint16_t> valencies = {2, 3, 4};
    const std::vector<uint8_t> neighbours = {1, 2, 0, 2, 2, 0, 1, 1, 0};
    struct Row {
        std::string name;
        std::vector<uint8_t> bytes;
        // False only for input that fails at the header, which is refused silently.
        bool reported;
    };
    std::vector<Row> rows;
    for (bool swap : {false, true}) {
        const std::vector<uint8_t> good = valeTestChunk(valencies, neighbours, swap);
        // Patches one 32-bit word of a copy in the chunk's own byte order, so each row differs
        // from the good chunk in a single field.
        auto with = [&](size_t at, uint32_t word) {
            std::vector<uint8_t> b = good;
            testPut32(b, at, word, swap);
            return b;
        };
        std::vector<uint8_t> tag = good;
        tag[7] = 'X';
        rows.push_back({"wrong tag", tag, false});
        rows.push_back({"version 1", valeTestChunk(1, valencies, neighbours, swap, 9), true});
        rows.push_back({"version 3", valeTestChunk(3, valencies, neighbours, swap, 9), true});
        rows.push_back({"vertex count of all ones", with(12, 0xFFFFFFFFu), true});
        // A neighbour is one byte and can name vertices 0 to 255, so 256 vertices are the most a
        // chunk can have.
        rows.push_back({"257 vertices", with(12, 257), true});
        rows.push_back({"neighbour count of all ones", with(16, 0xFFFFFFFFu), true});
        // The good chunk has 36 bytes: 24 of header and counts, 3 valencies and 9 neighbours. A
        // count of 10 asks for one byte more than is left.
        rows.push_back({"neighbour count past the bytes left", with(16, 9 + 1), true});
        // 3 is still below 256, so the layout stays at one byte per valency and only the stored 4
        // breaks the limit.
        rows.push_back({"largest valency below a stored one", with(20, 3), true});
        // The valencies add up to 9 while the count says 8, so the last vertex would reach past
        // the list.
        rows.push_back({"valencies past the neighbour count",
                        valeTestChunk(kValencyVersion, valencies, neighbours, swap, 8), true});
        std::vector<uint8_t> atCount = good;
        // With three vertices the valid neighbours are 0 to 2, which makes 3 the smallest wrong
        // one.
        atCount[good.size() - 1] = 3;
        rows.push_back({"a neighbour equal to the vertex count", atCount, true});
        std::vector<uint8_t> high = good;
        high[good.size() - 2] = 0x81;
        rows.push_back({"a neighbour with the high bit", high, true});
        // Cuts 0 to 7 break the 8-byte header and give no report; from 8 on the header is whole
        // and the missing data is reported.
        for (size_t cut = 0; cut < good.size(); ++cut) {
            rows.push_back({"cut at " + std::to_string(cut),
                            std::vector<uint8_t>(good.begin(), good.begin() + cut), cut >= 8});
        }
    }
    for (const Row& row : rows) {
        HullValencies v;
        // The object is filled with a good chunk first. A refused read then has to clear old
        // contents, which an object that was empty from the start would not show.
        ASSERT_TRUE(valeTestRead(v, valeTestChunk(valencies, neighbours, false)));
        // Reports and requests of the good read are dropped so that the checks below count the
        // damaged read alone.
        m_stream.reports.clear();
        m_allocator.clearRequests();
        EXPECT_FALSE(valeTestRead(v, row.bytes)) << row.name;
        EXPECT_EQ(reportsOf(kPhysicsErrorInternal), row.reported ? 1u : 0u) << row.name;
        EXPECT_EQ(v.loadedBlock, nullptr) << row.name;
        EXPECT_EQ(v.vertexCount, 0u) << row.name;
        EXPECT_EQ(v.valencyRecords, nullptr) << row.name;
        // Ties memory to the input's size rather than to the counts it claims: for the 36-byte
        // chunk the limit is 144 bytes, even when a count is all ones.
        EXPECT_LE(largestRequest(), 4 * row.bytes.size()) << row.name;
    }
}

} // namespace vireo::physicssdk
