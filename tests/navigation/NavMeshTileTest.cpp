// Tile blobs and tile sets: the checks every stored tile passes before the mesh uses it (sizes, counts,
// indices, areas), the byte-order converters against blobs written in the other order, tile slots and
// salted references, init's reference widths and tile sizes, adding, removing and reloading tiles, and a
// box query over tiles far apart.
#include "NavTestMeshes.h"

#include <cstddef>
#include <cstring>
#include <limits>
#include <set>
#include <tuple>

namespace vireo::test {
namespace {

// Nine cells without the middle one make a ring of 8 ground polygons, numbered 0 to 7. Several
// index and count limits in the tests below rely on that number.
NavTestGrid smallGrid() {
    NavTestGrid grid;
    grid.cellsPerTile = 3;
    grid.holes = {{1, 1}};
    return grid;
}

// A lastRef of 0 lets the mesh choose a free slot, while an earlier reference asks for its old
// slot and salt back. The blob is passed without copying, so it has to stay alive while the mesh
// uses the tile.
NavResultCode addBlob(NavMesh& mesh, NavAlignedBlob& blob, NavPolygonRef lastRef = 0,
                      NavPolygonRef* out = nullptr) {
    return mesh.addTile(blob.data(), blob.size, 0, lastRef, out);
}

NavMeshHandle emptyMesh(int32_t slots, int32_t polygonsPerTile = 64) {
    NavMeshHandle mesh(createNavMesh());
    // The slot count goes into both the tiling and init, so the references can name each slot.
    // EXPECT is used because the ASSERT macros need a function that returns void.
    EXPECT_EQ(mesh->init(smallGrid().tiling(slots, polygonsPerTile), slots), kNavSuccess);
    return mesh;
}

TEST(NavMeshTileTest, EveryCorruptCountSizeOrIndexOfAStoredTileIsRefusedBeforeUse) {
    struct Case {
        const char* name;
        // Edits the tile before it is written, so the blob's layout still follows from its
        // sections and the damaged field is the only thing wrong.
        std::function<void(NavTestTile&)> corrupt;
        // Edits the finished bytes, for damage that the writer would not produce, such as a header
        // count that disagrees with the sections. Each case sets one of the two functions and
        // leaves the other null.
        std::function<void(std::vector<uint8_t>&)> cut;
    };
    const Case cases[] = {
        {"vertex index past the vertices", [](NavTestTile& t) { t.polygons[0].vertices[2] = 500; }, nullptr},
        {"neighbour past the polygons", [](NavTestTile& t) { t.polygons[0].neighbours[1] = 0x7FFF; },
         nullptr},
        {"border side above 7", [](NavTestTile& t) { t.polygons[0].neighbours[0] = kNavBorderEdge | 9; },
         nullptr},
        {"area 40", [](NavTestTile& t) { t.polygons[2].area = 40; }, nullptr},
        {"unknown kind", [](NavTestTile& t) { t.polygons[1].kind = 2; }, nullptr},
        {"seven vertices", [](NavTestTile& t) { t.polygons[0].vertices.resize(7, 0); }, nullptr},
        {"detail triangle past its vertices", [](NavTestTile& t) { t.detailTriangles[3].vertices[1] = 9; },
         nullptr},
        {"detail mesh past the triangles",
         [](NavTestTile& t) { t.detailMeshes.back().firstDetailTriangle = 90; }, nullptr},
        {"too few detail meshes", [](NavTestTile& t) { t.detailMeshes.pop_back(); }, nullptr},
        {"bounds leaf past the polygons", [](NavTestTile& t) { t.boundsNodes.back().index = 99; }, nullptr},
        {"bounds skip past the nodes", [](NavTestTile& t) { t.boundsNodes[0].index = -1000; }, nullptr},
        {"off-mesh link on a ground polygon", [](NavTestTile& t) { t.offMeshLinks[0].polygon = 0; }, nullptr},
        {"off-mesh polygons past the polygons", [](NavTestTile& t) { t.header.offMeshFirstPolygon = 9; },
         nullptr},
        // Queries that walk from a link's polygon over its edges once took it as a polygon of the tile.
        {"off-mesh polygon's neighbour past the polygons",
         [](NavTestTile& t) {
             // The link's polygon comes last and has two vertices, hence two neighbour entries.
             // Only the second is out of range, so a check that skips off-mesh polygons or stops
             // at the first entry misses it.
             t.polygons.back().neighbours = {0, 0x7FFF};
         },
         nullptr},
        {"link capacity past the blob", nullptr,
         [](std::vector<uint8_t>& b) {
             // The capacity is a 32-bit count at byte 32 of the header. Raising it by 1000 adds no
             // bytes, so the size computed from the counts exceeds the blob. memcpy avoids an
             // unaligned access through the byte pointer.
             int32_t capacity;
             std::memcpy(&capacity, b.data() + 32, 4);
             capacity += 1000;
             std::memcpy(b.data() + 32, &capacity, 4);
         }},
        {"negative vertex count", nullptr,
         [](std::vector<uint8_t>& b) {
             // A negative count must be refused as such, since it would make the computed size
             // smaller instead of larger.
             const int32_t negative = -3;
             std::memcpy(b.data() + 28, &negative, 4);
         }},
        {"blob cut short", nullptr, [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }},
        {"blob longer than its counts", nullptr, [](std::vector<uint8_t>& b) { b.resize(b.size() + 4); }},
        {"header only half there", nullptr, [](std::vector<uint8_t>& b) { b.resize(50); }},
    };
    const NavTestGrid grid = smallGrid();
    const NavTestOffMeshLink link{grid.cellCentre(0, 0), grid.cellCentre(2, 2)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the link there are 9 polygons: 0 to 7 on the ground and the link's at 8. The cases
        // that use 9 as a polygon index therefore test the first value past the end. A fresh tile
        // is built each time so that no damage carries over.
        NavTestTile tile = grid.makeTile(0, 0, {link});
        if (c.corrupt) {
            c.corrupt(tile);
        }
        std::vector<uint8_t> bytes = writeNavTile(tile);
        if (c.cut) {
            c.cut(bytes);
        }
        NavAlignedBlob blob(bytes);
        // The validator is called directly and then through addTile, which has to return the same
        // status and leave the mesh without a tile.
        EXPECT_EQ(validateNavTile(blob.data(), static_cast<size_t>(blob.size)),
                  kNavFailure | kNavInvalidParam);
        NavMeshHandle mesh = emptyMesh(4);
        EXPECT_EQ(addBlob(*mesh, blob), kNavFailure | kNavInvalidParam);
        EXPECT_EQ(mesh->tileCount(), 0);
    }
}

TEST(NavMeshTileTest, WrongMagicAndVersionAreReportedByTheirDetailBits) {
    NavTestTile tile = smallGrid().makeTile(0, 0);
    std::vector<uint8_t> bytes = writeNavTile(tile);
    NavAlignedBlob good(bytes);
    NavMeshHandle mesh = emptyMesh(4);
    // The untouched blob is added first, so the failures below come from the changed bytes. The
    // place is then occupied, which would give a plain kNavFailure; the expected detail bits show
    // that the header is checked before the place.
    EXPECT_EQ(addBlob(*mesh, good), kNavSuccess);

    // Flipping all bits of the first byte changes the magic whatever its value is.
    bytes[0] ^= 0xFF;
    NavAlignedBlob badMagic(bytes);
    EXPECT_EQ(addBlob(*mesh, badMagic), kNavFailure | kNavWrongMagic);
    // The version is set in the tile and not in bytes, so this blob has a correct magic again and
    // only its version is wrong.
    tile.header.version = 12;
    NavAlignedBlob badVersion(writeNavTile(tile));
    EXPECT_EQ(addBlob(*mesh, badVersion), kNavFailure | kNavWrongVersion);
}

// Every polygon's chain as (target, edge, side) triples, in chain order.
std::vector<std::tuple<uint32_t, int, int>> linkChains(const NavMesh& mesh, int32_t slot) {
    std::vector<std::tuple<uint32_t, int, int>> chains;
    const NavMeshTile* tile = mesh.tileAt(slot);
    for (int32_t p = 0; p < tile->header->polygonCount; ++p) {
        // The chain runs through indices into the tile's link array and ends at kNavNoLink.
        for (uint32_t l = tile->polygons[p].firstLink; l != kNavNoLink; l = tile->links[l].next) {
            chains.emplace_back(tile->links[l].target, tile->links[l].edge, tile->links[l].side);
        }
        // A separator closes each polygon's chain, also an empty one. Without it, a link that
        // moved from the end of one chain to the start of the next would give the same list.
        chains.emplace_back(0u, -1, -1);
    }
    return chains;
}

TEST(NavMeshTileTest, StoredLinksAndFirstLinkWordsAreIgnored) {
    const NavTestGrid grid = smallGrid();
    NavTestTile a = grid.makeTile(0, 0, {{grid.cellCentre(0, 0), grid.cellCentre(2, 2)}});
    NavTestTile b = a;
    // The second blob differs from the first only in the filler byte that the writer puts where
    // links and first-link words are stored. If the mesh read any of them, the chains would differ
    // or run astray.
    b.junkByte = 0xA7;
    NavAlignedBlob blobA(writeNavTile(a));
    NavAlignedBlob blobB(writeNavTile(b));
    NavMeshHandle meshA = emptyMesh(2);
    NavMeshHandle meshB = emptyMesh(2);
    ASSERT_EQ(addBlob(*meshA, blobA), kNavSuccess);
    ASSERT_EQ(addBlob(*meshB, blobB), kNavSuccess);
    EXPECT_EQ(linkChains(*meshA, 0), linkChains(*meshB, 0));
    // Guards against two meshes that agree because neither has links. The 9 polygons contribute 9
    // separators, so more than 20 entries means at least 12 real links.
    EXPECT_GT(linkChains(*meshA, 0).size(), 20u);
}

TEST(NavMeshTileTest, ReversedTilesConvertToExactlyTheNativeBlob) {
    NavTestGrid grid = smallGrid();
    // Adds detail vertices to the tile, so that section takes part in the conversion too.
    grid.detailCentres = true;
    NavTestOffMeshLink link{grid.cellCentre(0, 0), grid.cellCentre(2, 2)};
    // Four different bytes make a missing or partial swap visible; a value such as 0 reads the
    // same in either order.
    link.userValue = 0x01020304;
    link.costFactor = 2.5f;
    NavTestTile tile = grid.makeTile(0, 0, {link});
    // The last polygon has two vertices, so its sixth vertex word is unused. It still has to be
    // swapped for the result to match byte for byte.
    tile.polygons.back().sixthVertexWord = 0x0A0B;
    const std::vector<uint8_t> native = writeNavTile(tile);
    std::vector<uint8_t> reversed = writeNavTile(tile, true);
    // If the writer ignored its byte-order flag, the final comparison would pass without testing
    // the converters.
    ASSERT_NE(native, reversed);

    // The body needs a native header; the header converter refuses a native one.
    EXPECT_FALSE(convertTileBodyByteOrder(reversed.data(), reversed.size()));
    // The header goes first because the body converter reads the section counts from it. A second
    // header conversion is refused, as it would swap the fields back.
    ASSERT_TRUE(convertTileHeaderByteOrder(reversed.data(), reversed.size()));
    EXPECT_FALSE(convertTileHeaderByteOrder(reversed.data(), reversed.size()));
    // Four bytes too few must be refused before anything is swapped: the full conversion that
    // follows still has to end at exactly the native blob.
    EXPECT_FALSE(convertTileBodyByteOrder(reversed.data(), reversed.size() - 4));
    ASSERT_TRUE(convertTileBodyByteOrder(reversed.data(), reversed.size()));
    EXPECT_EQ(reversed, native);
}

TEST(NavMeshTileTest, TileSetsOfBothByteOrdersLoadTheSameMesh) {
    NavTestGrid grid = smallGrid();
    const std::vector<NavTestTilePlan> plans = {{0, 0, {}}, {1, 0, {}}, {0, 1, {}}};
    std::vector<uint8_t> native = navTestTileSet(grid, plans, 3, 64, false);
    std::vector<uint8_t> reversed = navTestTileSet(grid, plans, 3, 64, true);
    // A native set is never converted: that would corrupt it.
    std::vector<uint8_t> nativeCopy = native;
    EXPECT_FALSE(convertTileSetByteOrder(nativeCopy.data(), nativeCopy.size()));
    EXPECT_EQ(nativeCopy, native);
    // Converting the set also converts each tile inside it, so the result must equal the natively
    // written set and load directly.
    ASSERT_TRUE(convertTileSetByteOrder(reversed.data(), reversed.size()));
    EXPECT_EQ(reversed, native);
    NavMeshHandle mesh = navTestLoad(native);
    EXPECT_EQ(mesh->tileCount(), 3);
    EXPECT_NE(mesh->findTile(1, 0, 0), nullptr);
}

TEST(NavMeshTileTest, SetConversionStaysInsideTheBytesGivenAndNeedsExactSizes) {
    const NavTestGrid grid = smallGrid();
    const std::vector<NavTestTilePlan> plans = {{0, 0, {}}, {1, 0, {}}};
    const std::vector<uint8_t> reversed = navTestTileSet(grid, plans, 2, 64, true);
    struct Case {
        const char* name;
        size_t keep;    // bytes handed to the converter (copied into storage of exactly that size)
        bool converted; // the result
    };
    // A set is a 40-byte header followed by entries, each with an 8-byte prefix, the reference and
    // then the size, and the tile's blob. A size of 44 therefore ends halfway through the first
    // prefix.
    const size_t full = reversed.size();
    const Case cases[] = {
        {"whole set", full, true},
        {"last entry cut short", full - 7, false},
        {"cut inside an entry prefix", 40 + 4, false},
        {"header only", 40, false},
        {"shorter than a header", 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly sized storage, so that any read past size is caught by the address sanitizer.
        NavExactBytes bytes(reversed.data(), c.keep);
        EXPECT_EQ(convertTileSetByteOrder(bytes.data(), c.keep), c.converted);
    }
    // Bytes after the last entry: every tile converts, but the set does not add up.
    std::vector<uint8_t> longer = reversed;
    // Eight bytes are as long as an entry prefix, but the header names two tiles and both have
    // been read, so the bytes belong to no entry.
    longer.resize(longer.size() + 8);
    EXPECT_FALSE(convertTileSetByteOrder(longer.data(), longer.size()));

    // An empty set is a native 40-byte header.
    std::vector<uint8_t> empty = writeNavTileSet(grid.tiling(1), {}, true);
    EXPECT_TRUE(convertTileSetByteOrder(empty.data(), empty.size()));
    EXPECT_EQ(empty, writeNavTileSet(grid.tiling(1), {}, false));
}

// A tile whose header counts need more than its entry's size: its prefix and header are converted, and it
// is refused before any of its sections changes; the entry before it stays converted.
TEST(NavMeshTileTest, AnEntryThatDoesNotAddUpIsRefusedAfterItsPrefixAndHeader) {
    const NavTestGrid grid = smallGrid();
    const std::vector<NavTestTilePlan> plans = {{0, 0, {}}, {1, 0, {}}};
    const std::vector<uint8_t> native = navTestTileSet(grid, plans, 2, 64, false);
    std::vector<uint8_t> reversed = navTestTileSet(grid, plans, 2, 64, true);
    int32_t firstSize = 0;
    // Byte 44 is the size field of the first entry: 40 bytes of set header plus 4 of reference.
    // The native set is read because its numbers need no swapping.
    std::memcpy(&firstSize, native.data() + 44, 4);
    // Skips the set header, the first prefix and the first blob, which gives the start of the
    // second entry's prefix.
    const size_t second = 40 + 8 + static_cast<size_t>(firstSize);
    int32_t secondSize = 0;
    std::memcpy(&secondSize, native.data() + second + 4, 4);
    // The second entry names four bytes fewer than its tile needs, and the set ends there.
    const int32_t shorter = secondSize - 4;
    // The set under test is in the other byte order, so the changed size has to be stored swapped.
    const uint32_t stored = __builtin_bswap32(static_cast<uint32_t>(shorter));
    std::memcpy(reversed.data() + second + 4, &stored, 4);
    // The set shrinks with the entry, so the entry still ends exactly at the end of the set. What
    // is left to refuse is the tile's own header, whose counts need four bytes more.
    reversed.resize(reversed.size() - 4);
    const std::vector<uint8_t> before = reversed;
    EXPECT_FALSE(convertTileSetByteOrder(reversed.data(), reversed.size()));
    const auto range = [](const std::vector<uint8_t>& bytes, size_t from, size_t to) {
        return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(to));
    };
    const size_t headerEnd = second + 8 + sizeof(NavMeshTileHeader);
    // The first entry is finished before the second is looked at, so it stays native although the
    // whole conversion fails.
    EXPECT_EQ(range(reversed, 0, second), range(native, 0, second));
    // Only the reference half of the prefix can be compared with the native set. The size half was
    // changed above and is checked against its new value.
    EXPECT_EQ(range(reversed, second, second + 4), range(native, second, second + 4));
    int32_t convertedSize = 0;
    std::memcpy(&convertedSize, reversed.data() + second + 4, 4);
    EXPECT_EQ(convertedSize, shorter);
    EXPECT_EQ(range(reversed, second + 8, headerEnd), range(native, second + 8, headerEnd));
    // After the header, the bytes must be the ones from before the call. This shows that the
    // counts are checked against the entry's size before the first section is swapped.
    EXPECT_EQ(range(reversed, headerEnd, reversed.size()), range(before, headerEnd, before.size()));
}

TEST(NavMeshTileTest, SetEntriesAreCheckedAgainstTheSetSize) {
    const NavTestGrid grid = smallGrid();
    std::vector<uint8_t> set = navTestTileSet(grid, {{0, 0, {}}, {1, 0, {}}}, 2, 64, false);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        NavResultCode status;
    };
    const Case cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, kNavSuccess},
        {"cut inside the last tile", [](std::vector<uint8_t>& s) { s.resize(s.size() - 10); },
         kNavFailure | kNavInvalidParam},
        {"first entry size past the end",
         [](std::vector<uint8_t>& s) {
             // Close to the largest 32-bit value, so that adding it to the offset 48 of the first
             // blob would overflow a signed 32-bit sum. The check has to hold without wrapping.
             const int32_t huge = 0x7FFFFFF0;
             std::memcpy(s.data() + 44, &huge, 4);
         },
         kNavFailure | kNavInvalidParam},
        {"more tiles than entries",
         [](std::vector<uint8_t>& s) {
             // Byte 8 of the set header is the tile count. Two entries follow, so reading a third
             // would start at the end of the data.
             const int32_t count = 3;
             std::memcpy(s.data() + 8, &count, 4);
         },
         kNavFailure | kNavInvalidParam},
        {"negative tile count",
         [](std::vector<uint8_t>& s) {
             const int32_t count = -1;
             std::memcpy(s.data() + 8, &count, 4);
         },
         kNavFailure | kNavInvalidParam},
        {"wrong magic", [](std::vector<uint8_t>& s) { s[0] ^= 1; }, kNavFailure | kNavWrongMagic},
        {"wrong version", [](std::vector<uint8_t>& s) { s[4] = 2; }, kNavFailure | kNavWrongVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> damaged = set;
        c.damage(damaged);
        // The copy is exactly as long as the damaged set, so a read past its end leaves the
        // allocation instead of hitting spare capacity of the vector.
        NavExactBytes exact(damaged.data(), damaged.size());
        NavMeshHandle mesh(createNavMesh());
        EXPECT_EQ(mesh->loadTileSet(exact.data(), damaged.size()), c.status);
    }
    NavMeshHandle empty(createNavMesh());
    const std::vector<uint8_t> none = writeNavTileSet(grid.tiling(1), {});
    EXPECT_EQ(empty->loadTileSet(none.data(), none.size()), kNavSuccess);
    EXPECT_EQ(empty->tileCount(), 0);
    // The tiling names one slot, yet the loaded mesh has none: the slot count follows the number
    // of tiles in the set.
    EXPECT_EQ(empty->tileSlotCount(), 0);
}

TEST(NavMeshTileTest, InitRefusesReferenceWidthsThatLeaveTooFewSaltBits) {
    struct Case {
        int32_t tileSlots;
        int32_t polygonsPerTile;
        NavResultCode status;
        int32_t tileBits;
        int32_t polygonBits;
    };
    // A reference has 32 bits for slot, polygon and salt. 4096 slots and 1024 polygons take 12 +
    // 10 bits and leave 10 for the salt, which is accepted; 4096 and 4096 take 24 and leave 8,
    // which is refused.
    const Case cases[] = {
        {1, 1, kNavSuccess, 1, 0},
        {4096, 1024, kNavSuccess, 12, 10},
        {4096, 4096, kNavFailure | kNavInvalidParam, 0, 0},
        // Together above 32 bits: the salt width would be negative.
        {1 << 20, 1 << 20, kNavFailure | kNavInvalidParam, 0, 0},
        {0x40000000, 0x40000000, kNavFailure | kNavInvalidParam, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tileSlots << " x " << c.polygonsPerTile);
        NavMeshHandle mesh(createNavMesh());
        NavMeshTiling tiling = smallGrid().tiling(c.tileSlots, c.polygonsPerTile);
        // Only one slot is really created, so the large tilings test the bit widths without
        // allocating millions of slots.
        EXPECT_EQ(mesh->init(tiling, 1), c.status);
        if (c.status == kNavSuccess) {
            // A single slot still takes one bit. That is why the salt never gets more than 31
            // bits, even with no polygon bits at all.
            EXPECT_EQ(mesh->tileBits(), c.tileBits);
            EXPECT_EQ(mesh->polygonBits(), c.polygonBits);
            EXPECT_LE(mesh->saltBits(), 31);
            EXPECT_EQ(mesh->saltBits() + mesh->tileBits() + mesh->polygonBits() <= 32, true);
        }
    }
    // More slots than the tile bits can name would give two slots the same references.
    NavMeshHandle mesh(createNavMesh());
    // The tiling has bits for 2 slots while init is asked for 8.
    EXPECT_EQ(mesh->init(smallGrid().tiling(2), 8), kNavFailure | kNavInvalidParam);
}

TEST(NavMeshTileTest, InitAndTileSetsRefuseTileSizesThatAreNotNormalPositiveNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const float denormal = std::numeric_limits<float>::denorm_min();
    struct Case {
        float size;
        // Tells whether init must accept the size. The accepted range runs from the smallest
        // normal float to the largest finite one; half of the smallest is already denormal.
        bool sound;
    };
    const Case cases[] = {
        {3.0f, true},
        {std::numeric_limits<float>::min(), true},
        {std::numeric_limits<float>::max(), true},
        {0.0f, false},
        {-0.0f, false},
        {-3.0f, false},
        {nan, false},
        {infinity, false},
        {-infinity, false},
        {denormal, false},
        {std::numeric_limits<float>::min() / 2, false},
    };
    const NavTestGrid grid = smallGrid();
    for (const Case& c : cases) {
        // One dimension at a time gets the tested value and the other keeps the grid's valid size,
        // so a check on only one of them is noticed.
        for (bool width : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.size << (width ? " wide" : " deep"));
            NavMeshTiling tiling = grid.tiling(1);
            (width ? tiling.tileWidth : tiling.tileHeight) = c.size;
            const NavResultCode expected = c.sound ? kNavSuccess : (kNavFailure | kNavInvalidParam);
            NavMeshHandle mesh(createNavMesh());
            EXPECT_EQ(mesh->init(tiling, 1), expected);
            // The tile in the set is valid and only the tiling in the set's header changes. A
            // refused size must therefore also leave the loaded mesh without tiles.
            std::vector<uint8_t> set =
                writeNavTileSet(tiling, {{1u << 7, writeNavTile(grid.makeTile(0, 0), false)}}, false);
            NavMeshHandle loaded(createNavMesh());
            EXPECT_EQ(loaded->loadTileSet(set.data(), set.size()), expected);
            EXPECT_EQ(loaded->tileCount(), c.sound ? 1 : 0);
        }
    }
}

TEST(NavMeshTileTest, ABoxOverTilesFarApartWalksTheTilesLoadedNotTheCellsBetween) {
    // Two tiles a hundred thousand cells apart both ways, and a box over both: 10^10 cells between them.
    NavTestGrid grid = smallGrid();
    // The middle cell is needed as floor here, because the first query point is its centre.
    grid.holes.clear();
    constexpr int kFar = 100000;
    NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}, {kFar, kFar, {}}});
    ASSERT_EQ(mesh->tileCount(), 2);
    NavSearchHandle query(createNavMeshSearch(mesh.get(), 64));
    const Vector3 huge{1e9f, 1.0f, 1e9f};
    struct Case {
        Vector3 point;
        int tileX;
    };
    // With tiles 3 wide the far tile starts at 300000. Floats are 1/32 apart there, so the offsets
    // 0.5 and 1.5 used below are exact and the tolerance of 0.001 holds.
    const float farCorner = static_cast<float>(kFar) * grid.tileSize();
    const Case cases[] = {
        {grid.cellCentre(1, 1), 0},
        {{farCorner + 1.5f, 0, farCorner + 0.5f}, kFar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tileX);
        NavPolygonRef ref = 0;
        Vector3 nearest{};
        ASSERT_EQ(query->nearestPolygon(c.point, huge, NavCostFilter(), ref, nearest), kNavSuccess);
        ASSERT_NE(ref, 0u);
        // The point lies on the flat floor of its own tile, so it is its own nearest point.
        EXPECT_EQ(mesh->tileOfRef(ref)->header->tileX, c.tileX);
        EXPECT_NEAR(nearest.x, c.point.x, 1e-3f);
        EXPECT_NEAR(nearest.z, c.point.z, 1e-3f);
        EXPECT_EQ(nearest.y, 0.0f);
    }
}

TEST(NavMeshTileTest, SlotsSaltsAndReferencesFollowAddsAndRemovals) {
    const NavTestGrid grid = smallGrid();
    NavAlignedBlob a(writeNavTile(grid.makeTile(0, 0)));
    NavAlignedBlob b(writeNavTile(grid.makeTile(1, 0)));
    // Same coordinates as the first tile but on layer 1, so it can be loaded next to it.
    NavAlignedBlob aOtherLayer(writeNavTile(grid.makeTile(0, 0, {}, 1)));
    NavMeshHandle mesh = emptyMesh(2);
    NavPolygonRef refA = 0;
    ASSERT_EQ(addBlob(*mesh, a, 0, &refA), kNavSuccess);
    // The same coordinates and layer are already taken. This is a plain failure even though one
    // slot is still free, unlike the full mesh below, which reports kNavOutOfMemory.
    EXPECT_EQ(addBlob(*mesh, a), kNavFailure);
    NavPolygonRef refLayer = 0;
    ASSERT_EQ(addBlob(*mesh, aOtherLayer, 0, &refLayer), kNavSuccess);
    EXPECT_EQ(addBlob(*mesh, b), kNavFailure | kNavOutOfMemory);

    // A tile's reference has polygon index 0, so a polygon's own index can be put into the low
    // bits with a plain OR.
    const NavPolygonRef polygon = refA | 3;
    EXPECT_TRUE(mesh->isValidPolygonRef(polygon));
    const NavMeshTile* tile;
    const NavMeshPolygon* record;
    // Reference 0 means "no polygon" and gives a bare failure. Index 60 fits the 6 polygon bits
    // but the tile has 8 polygons, so that one is an invalid parameter.
    EXPECT_EQ(mesh->resolvePolygonRef(0, &tile, &record), kNavFailure);
    EXPECT_EQ(mesh->resolvePolygonRef(refA | 60, &tile, &record), kNavFailure | kNavInvalidParam);

    uint8_t* data = nullptr;
    int32_t size = 0;
    // For a tile added without flags the mesh works in the caller's storage: removal hands back
    // the very pointer and size that were given, and the caller still owns them.
    ASSERT_EQ(mesh->removeTile(refA, &data, &size), kNavSuccess);
    EXPECT_EQ(data, a.data());
    EXPECT_EQ(size, a.size);
    EXPECT_EQ(mesh->resolvePolygonRef(polygon, &tile, &record), kNavFailure | kNavInvalidParam);
    // The first removal made the reference stale, so removing through it again is refused and
    // cannot hit a later tile in the same slot.
    EXPECT_EQ(mesh->removeTile(refA, nullptr, nullptr), kNavFailure | kNavInvalidParam);

    // Back into its old slot with its old salt: the old references resolve again.
    ASSERT_EQ(addBlob(*mesh, a, refA), kNavSuccess);
    EXPECT_TRUE(mesh->isValidPolygonRef(polygon));
    // Another tile took the slot meanwhile: the old reference's slot is not free.
    ASSERT_EQ(mesh->removeTile(refA, nullptr, nullptr), kNavSuccess);
    // The layer tile holds the other slot, so this one must go into the slot that was just freed.
    // Restoring the first tile then fails, because its old slot is the only one it may take.
    ASSERT_EQ(addBlob(*mesh, b), kNavSuccess);
    EXPECT_EQ(addBlob(*mesh, a, refA), kNavFailure | kNavOutOfMemory);
}

TEST(NavMeshTileTest, SaltsWrapToOneNeverZero) {
    const NavTestGrid grid = smallGrid();
    NavAlignedBlob a(writeNavTile(grid.makeTile(0, 0)));
    NavMeshHandle mesh(createNavMesh());
    // 2^21 slots named, polygons 2^1: 10 salt bits.
    ASSERT_EQ(mesh->init(grid.tiling(1 << 21, 2), 1), kNavSuccess);
    ASSERT_EQ(mesh->saltBits(), 10);
    // The tile has 8 polygons, more than 2: refused before it takes a slot.
    EXPECT_EQ(addBlob(*mesh, a), kNavFailure);
    NavMeshHandle wide(createNavMesh());
    // 19 slot bits and 3 polygon bits again leave 10 for the salt, and 8 polygons per tile are now
    // just enough. With a single slot, each add in the loop reuses it and moves its salt on.
    ASSERT_EQ(wide->init(grid.tiling(1 << 19, 8), 1), kNavSuccess);
    ASSERT_EQ(wide->saltBits(), 10);
    std::set<uint32_t> salts;
    for (int i = 0; i < 1024; ++i) {
        NavPolygonRef ref = 0;
        ASSERT_EQ(addBlob(*wide, a, 0, &ref), kNavSuccess);
        salts.insert(wide->saltOfRef(ref));
        ASSERT_EQ(wide->removeTile(ref, nullptr, nullptr), kNavSuccess);
    }
    // Ten bits give 1024 values, and without 0 there are 1023. The 1024 adds therefore use each
    // nonzero salt and repeat exactly one after the wrap.
    EXPECT_EQ(salts.count(0), 0u);
    EXPECT_EQ(salts.size(), 1023u);
}

TEST(NavMeshTileTest, ReloadingATileFromTheSetPutsAFreshCopyBack) {
    const NavTestGrid grid = smallGrid();
    const std::vector<uint8_t> set = navTestTileSet(grid, {{0, 0, {}}, {1, 0, {}}}, 2, 64, false);
    NavMeshHandle mesh = navTestLoad(set);
    NavMeshTile* before = mesh->tileAt(1);
    // The salt is copied before the reload because the tile record belongs to the mesh and changes
    // with it.
    const uint32_t salt = before->salt;
    EXPECT_EQ(mesh->reloadTileFromSet(set.data(), set.size(), 1), kNavSuccess);
    EXPECT_EQ(mesh->tileCount(), 2);
    // A reload removes and adds the tile, so its salt moves on by one and references taken before
    // it no longer resolve. The tile itself stays in slot 1.
    EXPECT_EQ(mesh->tileAt(1)->salt, salt + 1);
    EXPECT_EQ(mesh->reloadTileFromSet(set.data(), set.size(), 5), kNavFailure);
    // A set cut inside the entry is refused, not read past its end.
    NavExactBytes cut(set.data(), set.size() - 20);
    EXPECT_EQ(mesh->reloadTileFromSet(cut.data(), set.size() - 20, 1), kNavFailure | kNavInvalidParam);
}

TEST(NavMeshTileTest, TileCoordinatesOfNaNAndFarPointsStayDefined) {
    NavMeshHandle mesh = emptyMesh(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Vector3 point;
        int32_t x;
        int32_t y;
    };
    const Case cases[] = {
        {{1.5f, 0, 4.5f}, 0, 1},
        {{-0.5f, 0, 0}, -1, 0},
        {{nan, 0, nan}, 0, 0},
        {{3e38f, 0, -3e38f}, 1000000000, -1000000000},
        {{std::numeric_limits<float>::infinity(), 0, 0}, 1000000000, 0},
    };
    for (const Case& c : cases) {
        int32_t x, y;
        // Tiles are 3 wide and the tile's y comes from the point's z: z 4.5 gives 1, and x -0.5
        // rounds down to -1, not towards 0. NaN becomes 0 and far values stop at plus or minus
        // 1000000000, since converting a float outside the integer's range is undefined.
        mesh->tileCoordinatesOf(c.point, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

} // namespace
} // namespace vireo::test
