// The CLTH chunk: cook, save, load and save again gives the same bytes in both byte orders for a cloth and
// a soft body, and the loaded mesh equals the cooked one (groups, records and the 0xFFFF slots of
// triangle records, levels); version 3 loads without the level section and version 4 needs it; kind 3 is
// refused; describe reports triangles, or tetrahedra when the owner's second word is set, and a null mass
// pointer without masses; and a table of damaged chunks (wrong magic and tag, byte-order byte 0x02 against
// 0x03, versions 0, 2 and 5, counts of all ones, counts whose byte size wraps 32 bits, counts past the
// bytes left, a cut at every item boundary, indices equal to their array's size and with the high bit,
// NaN and infinite positions, masses, tolerances, record values and weights) refused with code 4, the mesh
// reset and no allocation larger than the input could describe.
#include "ClothTestSupport.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "support/CookedDamageTable.h"
#include "support/PhysicsByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

// A failed save shows up as a non-fatal failure here and the bytes written so far are still
// returned, because the fatal ASSERT forms need a function that returns void.
std::vector<uint8_t> meshTestSave(const ClothMeshData& mesh, bool swap) {
    PhysicsByteStream stream;
    EXPECT_TRUE(mesh.save(stream, swap));
    return stream.bytes;
}

// Each call reads a fresh stream from its first byte, so one byte vector can be loaded repeatedly.
// Bytes left over after the load are not checked here.
bool meshTestLoad(ClothMeshData& mesh, const std::vector<uint8_t>& bytes) {
    PhysicsByteStream stream;
    stream.bytes = bytes;
    return mesh.load(stream);
}

// The reference grid with masses and vertex flags of its own.
struct MeshTestGrid {
    // The description holds raw pointers into these two vectors, so a grid must outlive each cook
    // that uses its description, and a copied grid would still point at the vectors of its source.
    std::vector<float> masses;
    std::vector<uint32_t> flags;
    ClothMeshDescription description;

    MeshTestGrid() {
        description = clothReferenceGrid();
        for (uint32_t i = 0; i < description.vertexCount; ++i) {
            // Masses cycle through 0.5, 1.5, 2.5 and 3.5, and every third vertex is static, so
            // vertex 3 has mass 3.5 and is static. Neighbouring values differ, so a shifted or
            // badly swapped array does not compare equal.
            masses.push_back(0.5f + float(i % 4));
            flags.push_back(i % 3 == 0 ? kClothParticleStatic : 0);
        }
        // The pointers are taken only after the loop, since push_back may move the storage. Having
        // both arrays filled also matters to the damage table, which overwrites the first stored
        // mass and needs one to exist.
        description.masses = masses.data();
        description.massStride = 4;
        description.vertexFlags = flags.data();
        description.vertexFlagStride = 4;
    }
};

// Two tetrahedra on a face, with levels.
struct MeshTestSoftBody {
    std::vector<Vector3> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The tetrahedra share the face 0, 1, 2. The second lists it as 0, 2, 1 because its tip,
    // vertex 4, lies on the other side at z = -1; the edge determinant is then +1 for both, so
    // they have the same orientation.
    std::vector<uint32_t> tetrahedra{0, 1, 2, 3, 0, 2, 1, 4};
    ClothMeshDescription description;

    MeshTestSoftBody() {
        description.kind = kClothPrimitiveTetrahedra;
        description.vertexCount = 5;
        description.positionStride = 12;
        description.positions = positions.data();
        description.tetrahedronCount = 2;
        description.tetrahedronStride = 16;
        description.tetrahedra = tetrahedra.data();
        description.levelCount = 3;
    }
};

template <typename T>
void meshTestExpectSameArray(const ClothArray<T>& a, const ClothArray<T>& b, const char* what) {
    // A fatal failure leaves only this helper, so the caller goes on to its next array, while
    // memcmp is kept from reading past the shorter one.
    ASSERT_EQ(a.size(), b.size()) << what;
    // An empty array may have no storage, and memcmp must not be given a null pointer even for
    // zero bytes.
    if (a.size() != 0) {
        EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(T) * a.size()), 0) << what;
    }
}

void meshTestExpectSameMesh(const ClothMeshData& a, const ClothMeshData& b) {
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.weldTolerance, b.weldTolerance);
    EXPECT_EQ(a.levelCount, b.levelCount);
    meshTestExpectSameArray(a.positions, b.positions, "positions");
    meshTestExpectSameArray(a.indices, b.indices, "indices");
    meshTestExpectSameArray(a.masses, b.masses, "masses");
    meshTestExpectSameArray(a.vertexFlags, b.vertexFlags, "vertex flags");
    meshTestExpectSameArray(a.vertexMap, b.vertexMap, "vertex map");
    meshTestExpectSameArray(a.levelStarts, b.levelStarts, "level starts");
    // This one stops the whole comparison, because the loop indexes both group lists by the size
    // of the first.
    ASSERT_EQ(a.groups.size(), b.groups.size());
    for (uint32_t g = 0; g < a.groups.size(); ++g) {
        EXPECT_EQ(a.groups[g]->flags, b.groups[g]->flags);
        meshTestExpectSameArray(a.groups[g]->vertices, b.groups[g]->vertices, "group vertices");
        // The comparison covers whole records in memory. For triangles that includes the two
        // unused slots, which are not among the 22 stored bytes, so the loader has to fill them
        // with the same value that cook does.
        meshTestExpectSameArray(a.groups[g]->records, b.groups[g]->records, "group records");
    }
    const ClothLevelData& la = a.levelData;
    const ClothLevelData& lb = b.levelData;
    EXPECT_EQ(la.levelCount, lb.levelCount);
    // The loop runs to the maximum rather than to levelCount, so stray entries in levels beyond
    // the count are found too.
    for (int32_t l = 0; l < kClothMaxLevels; ++l) {
        meshTestExpectSameArray(la.levelParticles[l], lb.levelParticles[l], "level particles");
        ASSERT_EQ(la.levelConstraints[l].size(), lb.levelConstraints[l].size());
        for (uint32_t i = 0; i < la.levelConstraints[l].size(); ++i) {
            const ClothLevelConstraint& x = la.levelConstraints[l][i];
            const ClothLevelConstraint& y = lb.levelConstraints[l][i];
            // Constraints are compared field by field, so bytes of the struct outside these five
            // fields cannot fail the test.
            EXPECT_TRUE(x.particle0 == y.particle0 && x.particle1 == y.particle1 &&
                        x.pathLength == y.pathLength && x.directLength == y.directLength &&
                        x.disabled == y.disabled);
        }
    }
    meshTestExpectSameArray(la.particleRecords, lb.particleRecords, "particle records");
    meshTestExpectSameArray(la.weightIndices, lb.weightIndices, "weight indices");
    meshTestExpectSameArray(la.weights, lb.weights, "weights");
    meshTestExpectSameArray(la.references, lb.references, "references");
}

void meshTestExpectEmpty(const ClothMeshData& mesh) {
    EXPECT_EQ(mesh.positions.size(), 0u);
    EXPECT_EQ(mesh.indices.size(), 0u);
    EXPECT_EQ(mesh.masses.size(), 0u);
    EXPECT_EQ(mesh.vertexMap.size(), 0u);
    EXPECT_EQ(mesh.levelStarts.size(), 0u);
    EXPECT_EQ(mesh.groups.size(), 0u);
    EXPECT_EQ(mesh.kind, 0u);
    EXPECT_EQ(mesh.levelData.levelCount, 0);
    EXPECT_EQ(mesh.levelData.particleRecords.size(), 0u);
}

// ---- where the chunk's items lie, worked out from its layout and the mesh's arrays ----

struct MeshTestLayout {
    // Holds the start offset of each item in chunk order, beginning with 0 for the header. The end
    // of the chunk is not in it, so cutting at a boundary always removes at least one item.
    std::vector<size_t> boundaries;
    // All of these are byte offsets from the start of the chunk. One that is never set stays 0 and
    // would point at the magic, so the damage table needs a mesh that has every array it touches.
    // Group offsets belong to group 0, constraint offsets to level 1 and the particle count to
    // level 0.
    size_t kind = 0, tolerance = 0, vertexCount = 0, firstPosition = 0, primitiveCount = 0, firstIndex = 0;
    size_t massCount = 0, firstMass = 0, flagCount = 0, mapCount = 0, firstMapEntry = 0, startCount = 0;
    size_t firstStart = 0, groupCount = 0, groupIndexCount = 0, firstGroupVertex = 0, groupRecordCount = 0;
    size_t firstRecord = 0, levelSection = 0, constraintCount = 0, firstConstraint = 0, particleCount = 0;
    size_t recordCount = 0, firstParticleRecord = 0, weightCount = 0, firstWeight = 0, referenceCount = 0;
    size_t firstReference = 0, end = 0;
};

// Walks the arrays in the order in which save writes them and adds up stored sizes, not sizes in
// memory. A change to the chunk format has to be repeated here, or the check of end against the
// saved size fails. Byte order changes no size, so one layout serves both variants of a chunk.
MeshTestLayout meshTestLayout(const ClothMeshData& m) {
    MeshTestLayout l;
    size_t at = 0;
    const auto item = [&](size_t bytes) {
        const size_t start = at;
        l.boundaries.push_back(start);
        at += bytes;
        return start;
    };
    // The header is one item: three bytes of magic, the byte-order byte, four bytes of tag and the
    // version at offset 8. The kind therefore lies at 12, the tolerance at 20, the vertex count at
    // 28 and the first position at 32.
    item(12);
    l.kind = item(4);
    item(4);
    l.tolerance = item(4);
    item(4);
    l.vertexCount = item(4);
    l.firstPosition = at;
    for (uint32_t i = 0; i < m.positions.size(); ++i) {
        item(12);
    }
    l.primitiveCount = item(4);
    l.firstIndex = at;
    for (uint32_t i = 0; i < m.indices.size(); ++i) {
        item(4);
    }
    // Lays out a count word followed by n words and returns where the first of them lies. With n =
    // 0 that offset is already the next item's, so it may be used for damage only when the array
    // has entries.
    const auto words = [&](size_t& countAt, uint32_t n) {
        countAt = item(4);
        const size_t first = at;
        for (uint32_t i = 0; i < n; ++i) {
            item(4);
        }
        return first;
    };
    l.firstMass = words(l.massCount, m.masses.size());
    words(l.flagCount, m.vertexFlags.size());
    l.firstMapEntry = words(l.mapCount, m.vertexMap.size());
    l.firstStart = words(l.startCount, m.levelStarts.size());
    l.groupCount = item(4);
    // Four corners, three floats and the extra value; or four corners, a float, six halves and the extra.
    const size_t recordBytes = m.kind == kClothPrimitiveTriangles ? 22 : 26;
    for (uint32_t g = 0; g < m.groups.size(); ++g) {
        item(4);
        size_t countAt = 0;
        const size_t first = words(countAt, m.groups[g]->vertices.size());
        // The record count is laid out by hand because records are not single words. A triangle
        // record is 8 + 12 + 2 = 22 bytes, a tetrahedron record 8 + 4 + 12 + 2 = 26.
        const size_t recordsAt = item(4);
        const size_t firstRecord = at;
        for (uint32_t r = 0; r < m.groups[g]->records.size(); ++r) {
            item(recordBytes);
        }
        if (g == 0) {
            l.groupIndexCount = countAt;
            l.firstGroupVertex = first;
            l.groupRecordCount = recordsAt;
            l.firstRecord = firstRecord;
        }
    }
    const ClothLevelData& d = m.levelData;
    l.levelSection = item(4);
    for (int32_t level = 0; level < d.levelCount; ++level) {
        const size_t countAt = item(4);
        const size_t first = at;
        for (uint32_t i = 0; i < d.levelConstraints[level].size(); ++i) {
            item(16);
        }
        // Level 1 is the first level that gets constraints from the build. A mesh with fewer than
        // two levels leaves both offsets at 0, which is why the damage fixture insists on two.
        if (level == 1) {
            l.constraintCount = countAt;
            l.firstConstraint = first;
        }
        size_t particlesAt = 0;
        words(particlesAt, d.levelParticles[level].size());
        if (level == 0) {
            l.particleCount = particlesAt;
        }
    }
    // These three counts are added whatever the level count is, whereas a section of no levels is
    // a single word. The end offset therefore matches the chunk only for a mesh with levels.
    l.recordCount = item(4);
    l.firstParticleRecord = at;
    for (uint32_t i = 0; i < d.particleRecords.size(); ++i) {
        item(16);
    }
    l.weightCount = item(4);
    l.firstWeight = at;
    for (uint32_t i = 0; i < d.weights.size(); ++i) {
        // A weight is stored as its index followed by its float, although the mesh keeps the two
        // in separate arrays. The float of the first weight thus lies at firstWeight + 4.
        item(8);
    }
    l.referenceCount = item(4);
    l.firstReference = at;
    for (uint32_t i = 0; i < d.references.size(); ++i) {
        item(12);
    }
    l.end = at;
    return l;
}

uint32_t meshTestGet32(const std::vector<uint8_t>& bytes, size_t at, bool swap) {
    return cookedDamageGetU32(bytes, at, swap);
}

// The damaged variants of a good chunk: the shared header, cut, count and float rows over this chunk's
// layout, and the rows of the cloth data's own rules.
std::vector<CookedDamageCase> meshTestDamage(const std::vector<uint8_t>& good, bool swap,
                                             const MeshTestLayout& l, uint32_t vertexCount) {
    const CookedChunkFacts facts{swap, kClothOldestChunkVersion, kClothChunkVersion, 0};
    std::vector<CookedDamageCase> cases = cookedHeaderDamage(good, facts);
    const auto add = [&cases](std::vector<CookedDamageCase> more) {
        cases.insert(cases.end(), more.begin(), more.end());
    };
    add(cookedCuts(good, l.boundaries));
    // Each count is paired with the stored size of one element, or the smallest size where it
    // varies: a group takes at least 12 bytes, its flags and two counts. The size matters for
    // wrapping: 0x10000000 elements of 16 bytes make 2^32 bytes, which is 0 in 32 bits. The 22 and
    // the primitive's 12 hold for triangles only.
    const std::pair<const char*, std::pair<size_t, uint32_t>> counts[] = {
        {"vertex count", {l.vertexCount, 12}},
        {"primitive count", {l.primitiveCount, 12}},
        {"mass count", {l.massCount, 4}},
        {"flag count", {l.flagCount, 4}},
        {"vertex map count", {l.mapCount, 4}},
        {"level start count", {l.startCount, 4}},
        {"group count", {l.groupCount, 12}},
        {"group index count", {l.groupIndexCount, 4}},
        {"group record count", {l.groupRecordCount, 22}},
        {"level constraint count", {l.constraintCount, 16}},
        {"level particle count", {l.particleCount, 4}},
        {"particle record count", {l.recordCount, 16}},
        {"weight count", {l.weightCount, 8}},
        {"reference count", {l.referenceCount, 12}},
    };
    for (const auto& [name, where] : counts) {
        add(cookedCountDamage(good, where.first, where.second, swap, name));
    }
    // The added offsets step over what precedes the float in its item: x before the first
    // position's y, four 16-bit corners before the record value, two particle indices before the
    // level length, and the index before the weight.
    const std::pair<const char*, size_t> floats[] = {
        {"weld tolerance", l.tolerance},
        {"position", l.firstPosition + 4},
        {"mass", l.firstMass},
        {"record value", l.firstRecord + 8},
        {"level length", l.firstConstraint + 8},
        {"weight", l.firstWeight + 4},
    };
    for (const auto& [name, at] : floats) {
        add(cookedNonFiniteDamage(good, at, swap, name));
    }
    const std::pair<const char*, size_t> indices[] = {
        {"triangle index", l.firstIndex},     {"vertex map entry", l.firstMapEntry},
        {"group vertex", l.firstGroupVertex}, {"level particle0", l.firstConstraint},
        {"weight index", l.firstWeight},
    };
    for (const auto& [name, at] : indices) {
        // All five arrays index the vertices or the particles made from them, so the vertex count
        // is the first value out of range. The value 0x80000000 is negative as a signed word, so a
        // signed check against the upper bound alone would let it through.
        cases.push_back(
            cookedWithU32(good, at, vertexCount, swap, std::string(name) + " equal to the count"));
        cases.push_back(cookedWithU32(good, at, 0x80000000u, swap, std::string(name) + " with the high bit"));
    }
    const uint32_t groups = meshTestGet32(good, l.groupCount, swap);
    const uint32_t groupVertices = meshTestGet32(good, l.groupIndexCount, swap);
    const uint32_t references = meshTestGet32(good, l.referenceCount, swap);
    cases.push_back(cookedWithU32(good, l.kind, 3, swap, "kind 3"));
    // Masses are either absent or one per vertex, so a count of 1 is wrong even though the bytes
    // for it are there.
    cases.push_back(cookedWithU32(good, l.massCount, 1, swap, "masses of another count than the vertices"));
    cases.push_back(cookedWithU32(good, l.firstStart, groups + 1, swap, "level starts past the groups"));
    // One more than the 10 levels that a request for 12 builds in the level data tests.
    cases.push_back(cookedWithU32(good, l.levelSection, 11, swap, "level count 11 in the section"));
    // Corners are 16-bit and index the group's own vertex list, not the mesh's vertices, so the
    // limit is the group's count: with 6 vertices in the group, corners run from 0 to 5 and 6 is
    // refused.
    cases.push_back(cookedWithU16(good, l.firstRecord, uint16_t(groupVertices), swap,
                                  "a record corner equal to its group's vertex count"));
    // This is the largest signed 32-bit value, so a range check that adds a positive number to it
    // in 32 bits overflows instead of seeing the excess.
    cases.push_back(cookedWithU32(good, l.firstParticleRecord + 4, 0x7FFFFFFF, swap,
                                  "a particle record's weights past the weights"));
    cases.push_back(cookedWithU32(good, l.firstParticleRecord + 8, 9, swap,
                                  "a particle record's top level past the levels"));
    cases.push_back(cookedWithU32(good, l.firstReference + 4, 100000, swap,
                                  "a reference to a constraint past its level"));
    cases.push_back(
        cookedWithU32(good, l.firstReference + 8, references, swap, "a reference next past the references"));
    return cases;
}

// Another magic or tag, or too short to tell: the loader leaves the mesh as it was, without a report.
bool meshTestHeaderRefused(const std::vector<uint8_t>& bytes) {
    // The size test comes first, as the comparisons read up to byte 7. Byte 3 is left out because
    // it holds the byte order. A chunk cut to its 12 header bytes passes as having a good header,
    // so its refusal must come with a report and a reset mesh.
    return bytes.size() < 8 || std::memcmp(bytes.data(), "ZEB", 3) != 0 ||
           std::memcmp(bytes.data() + 4, "CLTH", 4) != 0;
}

} // namespace

using ClothMeshDataTest = ClothTest;

TEST_F(ClothMeshDataTest, SaveLoadSaveGivesTheSameBytesInBothByteOrders) {
    MeshTestGrid grid;
    MeshTestSoftBody soft;
    for (const ClothMeshDescription* d : {&grid.description, &soft.description}) {
        ClothMeshData cooked;
        // Set before cook, because cook builds the levels and the build draws on this source.
        cooked.levelData.randomSource = clothTestRandom;
        ASSERT_TRUE(cooked.cook(*d));
        for (bool swap : {false, true}) {
            const std::vector<uint8_t> first = meshTestSave(cooked, swap);
            // A chunk saved without swapping has bit 0 of the byte-order byte set, and a swapped
            // one has it clear. The loader is given no swap argument and must tell the order from
            // the chunk.
            EXPECT_EQ(first[3] & 1, swap ? 0 : 1);
            ClothMeshData loaded;
            ASSERT_TRUE(meshTestLoad(loaded, first));
            meshTestExpectSameMesh(cooked, loaded);
            EXPECT_EQ(meshTestSave(loaded, swap), first);
            EXPECT_EQ(meshTestLayout(loaded).end, first.size()) << "the layout accounts for every byte";
            for (const ClothConstraintGroup* g : loaded.groups) {
                for (const ClothConstraintRecord& r : g->records) {
                    if (loaded.kind == kClothPrimitiveTriangles) {
                        // The slots are not part of the stored record, so these values can only
                        // come from the loader.
                        EXPECT_EQ(r.body.triangle.unusedSlots[0], kClothRecordNoSlot);
                        EXPECT_EQ(r.body.triangle.unusedSlots[1], kClothRecordNoSlot);
                    }
                }
            }
        }
    }
    EXPECT_EQ(reportsOf(kPhysicsErrorInternal), 0u);
}

TEST_F(ClothMeshDataTest, VersionThreeLoadsWithoutTheLevelSectionAndVersionFourNeedsIt) {
    ClothMeshData cooked;
    cooked.levelData.randomSource = clothTestRandom;
    ASSERT_TRUE(cooked.cook(clothReferenceGrid()));
    std::vector<uint8_t> bytes = meshTestSave(cooked, false);
    // Cutting at the level section keeps everything before it intact, so the same bytes serve for
    // both versions: they are refused as version 4 and load once the word at offset 8 says 3.
    bytes.resize(meshTestLayout(cooked).levelSection);
    ClothMeshData withoutSection;
    EXPECT_FALSE(meshTestLoad(withoutSection, bytes)) << "version 4 without its section";
    const CookedDamageCase older3 = cookedWithU32(bytes, 8, 3, false, "version 3");
    ClothMeshData older;
    ASSERT_TRUE(meshTestLoad(older, older3.bytes));
    EXPECT_EQ(older.levelData.levelCount, 0);
    EXPECT_EQ(older.groups.size(), cooked.groups.size());
}

TEST_F(ClothMeshDataTest, ALevelSectionOfNoLevelsIsOneWord) {
    const std::vector<Vector3> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<uint32_t> triangles{0, 1, 2};
    ClothMeshDescription d;
    d.vertexCount = 3;
    d.positionStride = 12;
    d.positions = positions.data();
    d.triangleCount = 1;
    d.triangleStride = 12;
    d.triangles = triangles.data();
    ClothMeshData mesh;
    ASSERT_TRUE(mesh.cook(d));
    const std::vector<uint8_t> bytes = meshTestSave(mesh, false);
    // Compared with levelSection + 4 and not with the layout's end, which also counts the three
    // arrays that follow the levels.
    EXPECT_EQ(meshTestLayout(mesh).levelSection + 4, bytes.size());
    // Without masses the chunk stores none and describe gives no mass pointer.
    ClothMeshData loaded;
    ASSERT_TRUE(meshTestLoad(loaded, bytes));
    ClothMeshDescription described;
    ASSERT_TRUE(loaded.describe(described));
    EXPECT_EQ(described.masses, nullptr);
    EXPECT_EQ(described.vertexFlags, nullptr);
    EXPECT_EQ(described.triangleCount, 1u);
    // The description points into the mesh's own array instead of a copy, so it is usable only
    // while the mesh lives and keeps that array.
    EXPECT_EQ(described.triangles, loaded.indices.data());
    EXPECT_EQ(described.positionStride, 12u);
}

TEST_F(ClothMeshDataTest, DescribeReportsTetrahedraOnlyWhenTheOwnersSecondWordIsSet) {
    MeshTestSoftBody soft;
    ClothMeshData mesh;
    ASSERT_TRUE(mesh.cook(soft.description));
    ClothMeshDescription d;
    ASSERT_TRUE(mesh.describe(d));
    // The mesh holds 2 x 4 = 8 indices. Until the owner's word is set they are counted as
    // triangles, and integer division gives 2 with two indices left over.
    EXPECT_EQ(d.triangleCount, 8u / 3u);
    EXPECT_EQ(d.tetrahedronCount, 0u);
    mesh.setOwnerWord2(1);
    ASSERT_TRUE(mesh.describe(d));
    // The same description is filled a second time, so this also shows that describe clears the
    // triangle fields it set before.
    EXPECT_EQ(d.triangleCount, 0u);
    EXPECT_EQ(d.triangles, nullptr);
    EXPECT_EQ(d.tetrahedronCount, 2u);
    EXPECT_EQ(d.tetrahedronStride, 16u);
    EXPECT_EQ(d.tetrahedra, mesh.indices.data());
    // The kind reads 0 although the mesh was cooked from tetrahedra, so a caller has to tell them
    // by tetrahedronCount.
    EXPECT_EQ(d.kind, 0u);
}

TEST_F(ClothMeshDataTest, OnlyBitZeroOfTheByteOrderByteCounts) {
    ClothMeshData cooked;
    ASSERT_TRUE(cooked.cook(clothReferenceGrid()));
    std::vector<uint8_t> bytes = meshTestSave(cooked, false);
    bytes[3] = 0x03;
    ClothMeshData loaded;
    EXPECT_TRUE(meshTestLoad(loaded, bytes));
    bytes = meshTestSave(cooked, true);
    bytes[3] = 0x02;
    // The mesh still holds the first chunk, so this load also has to replace existing contents.
    EXPECT_TRUE(meshTestLoad(loaded, bytes));
}

namespace {

class ClothMeshDamageTest : public ClothTest {
protected:
    void SetUp() override {
        // The base comes first, since it provides the allocator and the report stream that cooking
        // and the checks use. A fatal failure in the lines below keeps the test body from running.
        ClothTest::SetUp();
        MeshTestGrid grid;
        m_cooked = std::make_unique<ClothMeshData>();
        m_cooked->levelData.randomSource = clothTestRandom;
        ASSERT_TRUE(m_cooked->cook(grid.description));
        ASSERT_GE(m_cooked->levelData.levelCount, 2);
        for (bool swap : {false, true}) {
            // The flag is the index: m_good[0] is the unswapped chunk and m_good[1] the swapped
            // one.
            m_good[swap] = meshTestSave(*m_cooked, swap);
        }
        m_layout = meshTestLayout(*m_cooked);
        ASSERT_EQ(m_layout.end, m_good[0].size());
    }
    // The mesh goes before cooking stops, which takes its allocator.
    void TearDown() override {
        m_cooked.reset();
        ClothTest::TearDown();
    }

    // Loads the case into a mesh holding a good chunk. A case that must load loads what the good chunk
    // holds. Any other is refused: with another header the mesh stays as it was, else with code 4 and
    // the mesh reset; and no allocation is larger than twice the input.
    void expectOutcome(const CookedDamageCase& c, bool swap) {
        const std::string name = c.name + (swap ? " (swapped)" : "");
        ClothMeshData mesh;
        // Starting from a loaded mesh makes the two refusals distinguishable: an untouched mesh
        // still has its positions, a reset one has none.
        ASSERT_TRUE(meshTestLoad(mesh, m_good[0]));
        const size_t before = m_stream.reports.size();
        // Drops the requests of the good load above, so that only those of the damaged chunk are
        // measured.
        m_allocator.clearRequests();
        const bool loaded = meshTestLoad(mesh, c.bytes);
        for (const auto& request : m_allocator.requests()) {
            // The bound follows the input, so a 12-byte chunk may ask for at most 88 bytes at
            // once. A count of all ones for 12-byte positions would ask for about 51 GB if storage
            // were reserved before the count is checked against the bytes left.
            EXPECT_LE(request.size, 2 * c.bytes.size() + 64) << name;
        }
        if (c.loads) {
            EXPECT_TRUE(loaded) << name;
            meshTestExpectSameMesh(*m_cooked, mesh);
            return;
        }
        EXPECT_FALSE(loaded) << name;
        if (meshTestHeaderRefused(c.bytes)) {
            EXPECT_EQ(mesh.positions.size(), m_cooked->positions.size()) << name;
            return;
        }
        // Must be fatal: it guarantees that back() exists and that the report it returns came from
        // this load. It leaves only this case, and the loop goes on with the next.
        ASSERT_GT(m_stream.reports.size(), before) << name << ": refused without a report";
        EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInternal) << name;
        meshTestExpectEmpty(mesh);
    }

    std::unique_ptr<ClothMeshData> m_cooked;
    std::vector<uint8_t> m_good[2];
    MeshTestLayout m_layout;
};

TEST_F(ClothMeshDamageTest, DamagedChunksAreRefusedWithTheMeshResetAndNoLargeAllocation) {
    for (bool swap : {false, true}) {
        const std::vector<CookedDamageCase> cases =
            meshTestDamage(m_good[swap], swap, m_layout, m_cooked->positions.size());
        // Guards against a table that came out too short, which would let the loop below pass
        // without testing much.
        EXPECT_GT(cases.size(), m_layout.boundaries.size());
        for (const CookedDamageCase& c : cases) {
            expectOutcome(c, swap);
        }
    }
}

} // namespace

} // namespace vireo::physicssdk
