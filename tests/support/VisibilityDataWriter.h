/*
 * Builds a byte block in memory by appending zeroed sections and patching their offsets into a
 * fixed header and into per-zone records. Rooms become a description in describeVisibilityRooms,
 * writeVisibilityData turns a description into bytes, and the functions at the end edit a finished
 * block in place or by appending. Header offsets count from the start of the block, those in a
 * zone record from that record, and 0 stands for a section that is absent. The gate and polygon
 * pools fill up while zones and areas are written, so they are appended after both.
 */
#pragma once
// VisibilityDataWriter: writes the bytes of a precomputed visibility data block (culling/VisibilityData.h,
// culling/VisibilityLayout.h) from a plain description -- the exact inverse of what the loader and the
// queries read: the header, the packed top tree with its count directory and splits, the zone table and
// zone records with their cell trees, leaf values, BSPs, cells, items and gates, the object boxes, ranges
// and slots, the object and area runs, the zone paths and first-cell table, and the area tables.
//
// describeVisibilityRooms builds such a description from rooms laid out along one axis and joined by
// doorways (each optionally a door, a portal of the data): each room is a zone (one or two cells) and an
// area, and the objects a room lists are the objects of its cells. Tests and benchmarks describe rooms
// this way and get the block that a scene's VisibilitySceneData stores.

#include "culling/PackedKdTree.h"
#include "culling/VisibilityData.h"
#include "culling/VisibilityLayout.h"
#include "math/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vireo {

// A packed tree, breadth-first: kind 0..2 split on x, y, z at `splits[k]`, kind 3 a leaf.
struct VisibilityTreeDescription {
    // Children are implicit: the i-th inner node in this order, counted from 1, has its lower
    // child at 2i - 1 and its upper child at 2i. A complete tree with m inner nodes therefore has
    // 2m + 1 nodes.
    std::vector<uint8_t> kinds;
    // Indexed by node, so a leaf in between takes up an entry as well; roomsTopTree fills it with
    // 0.
    std::vector<float> splits;
    // How many leading nodes keep their stored split (the rest split at the midpoint).
    int32_t splitCount = -1;
};

// One way out of a cell. An opening stores its face in place of axis, side and target zone. The
// rectangle and the gates with their box share the same two words of the stored item, so `gated`
// decides which of them is written and the other is dropped.
struct VisibilityItemDescription {
    uint32_t axis = 0;
    bool upperSide = false;
    bool opening = false;
    uint32_t face = 0;
    uint32_t targetZone = 0;
    uint32_t targetCell = 0;
    // The plane along `axis` as a fraction of the zone's box: the rooms use 0 for the low wall,
    // 0x7FFF for the middle and 0xFFFF for the high wall.
    uint16_t position = 0;
    // Quantized rectangle (min, max) on axis + 1 and axis + 2.
    uint16_t rect[4] = {0, 0xFFFF, 0, 0xFFFF};
    // Gated items: portal indices of the data and the item's box.
    bool gated = false;
    std::vector<int32_t> gates;
    Vector3 boxMin{0.0f, 0.0f, 0.0f};
    Vector3 boxMax{0.0f, 0.0f, 0.0f};
    bool preScanTake = false;
};

// The box is quantized within the zone's box, and the defaults cover the whole zone. Objects may
// be listed in any order and more than once, because the writer sorts them and drops duplicates
// before it forms runs.
struct VisibilityCellDescription {
    uint16_t quantizedMin[3] = {0, 0, 0};
    uint16_t quantizedMax[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    std::vector<VisibilityItemDescription> items;
    std::vector<uint32_t> objects;
    // Empty: the area -1 (none).
    std::vector<uint32_t> areas;
};

// `plane` shares its stored word with the two flags, so it must stay clear of their bits.
struct VisibilityBspNodeDescription {
    uint32_t plane = 0;
    bool frontIsCell = true, backIsCell = true;
    uint16_t front = 0, back = 0;
};

// `node` indexes the zone table and the per-node cell counts directly, so it must be below the
// number of top-tree nodes. No two zones may use the same node: the later one would replace the
// earlier in the table.
struct VisibilityZoneDescription {
    uint32_t node = 0;
    Vector3 boxMin{0.0f, 0.0f, 0.0f};
    Vector3 boxMax{0.0f, 0.0f, 0.0f};
    VisibilityTreeDescription tree;
    // Per leaf ordinal: a cell index, kVisibilityLeafNone, or kVisibilityLeafBsp | first BSP node.
    std::vector<uint32_t> leafValues;
    std::vector<VisibilityBspNodeDescription> bspNodes;
    std::vector<float> bspPlanes; // four floats each
    float margin = 0.0f;
    std::vector<VisibilityCellDescription> cells;
    // Stored in the upper half of the word that holds the cell count, so it must be below 65536,
    // like the number of cells.
    uint32_t areaCount = 0;
    bool areaFlag = false;
};

inline constexpr uint32_t kVisibilityLeafNone = 0xFFFFFFFFu;
// Bit 31 is only the marker used in the description; the writer moves it to the top bit of the
// narrower width it picks for the zone's leaf values.
inline constexpr uint32_t kVisibilityLeafBsp = 0x80000000u;

// Unlike an item's position, which is relative to the zone's box, `position` and `rect` are
// quantized over the bounds of the whole data.
struct VisibilityAreaPortalDescription {
    uint32_t axis = 0;
    uint32_t targetArea = 0;
    uint16_t position = 0;
    uint16_t rect[4] = {0, 0xFFFF, 0, 0xFFFF};
    bool neverPassed = false;
    // Polygon portals: gates, centre, normal, offset, radii and vertices.
    bool polygon = false;
    std::vector<int32_t> gates;
    Vector3 centre{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 1.0f};
    // The plane is dot(normal, p) + offset = 0, so a door at x = 4 with normal (1, 0, 0) has the
    // offset -4.
    float offset = 0.0f, innerRadius = 0.0f, outerRadius = 0.0f;
    std::vector<Vector3> vertices;
};

struct VisibilityAreaDescription {
    std::vector<VisibilityAreaPortalDescription> portals;
};

// The object arrays run in parallel and the count is taken from objectMin, so objectMax must be at
// least as long; addObject keeps the three in step. Zones may stand in any order, since each one
// names its node.
struct VisibilityDataDescription {
    uint32_t version = kVisibilityDataVersion;
    float baseDistance = 0.0f;
    Vector3 boundsMin{0.0f, 0.0f, 0.0f};
    Vector3 boundsMax{0.0f, 0.0f, 0.0f};
    VisibilityTreeDescription topTree;
    std::vector<float> nodeReach;
    std::vector<VisibilityZoneDescription> zones;
    // Per data object: its box and its slot in the holder's combined list (renderers, then portals).
    std::vector<Vector3> objectMin;
    std::vector<Vector3> objectMax;
    std::vector<int32_t> objectSlots;
    // Optional: per object (nearMin, nearMax... ) a box with the squared near and far limits.
    std::vector<float> objectRanges; // eight floats each
    bool objectsUnmapped = false;
    // Per portal of the data: its slot in the combined list.
    std::vector<int32_t> portalSlots;
    uint32_t areaCount = 0;
    std::vector<VisibilityAreaDescription> areas;

    // The returned index is what a cell lists in its `objects`.
    uint32_t addObject(const Vector3& low, const Vector3& high, int32_t slot) {
        objectMin.push_back(low);
        objectMax.push_back(high);
        objectSlots.push_back(slot);
        return static_cast<uint32_t>(objectMin.size() - 1);
    }
};

namespace visibility_writer_detail {

// Writes in native byte order by memcpy, which needs no alignment. The four bytes must already
// exist: nothing here grows the vector or checks the offset.
inline void put(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}
inline void putFloat(std::vector<uint8_t>& bytes, uint32_t offset, float value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}
inline void putPoint(std::vector<uint8_t>& bytes, uint32_t offset, const Vector3& p) {
    putFloat(bytes, offset, p.x);
    putFloat(bytes, offset + 4, p.y);
    putFloat(bytes, offset + 8, p.z);
}
// Appends count x size zero bytes (4-aligned) and returns their offset; 0 for nothing.
inline uint32_t append(std::vector<uint8_t>& bytes, size_t count, uint32_t size) {
    // The header occupies offset 0, so no real section of a block can start there and callers can
    // store the 0 as "absent".
    if (count == 0) {
        return 0;
    }
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    // This may move the storage, which is why the code passes offsets around and takes a pointer
    // only for the moment of a write.
    bytes.resize(bytes.size() + count * size, 0);
    return at;
}
// The number of bits that hold the value, at least 1: 0 and 1 need 1 bit, 5 needs 3. The test
// against 32 comes first because shifting a 32-bit value by 32 is undefined.
inline uint32_t bitsFor(uint32_t value) {
    uint32_t bits = 1;
    while (bits < 32 && (value >> bits) != 0) {
        ++bits;
    }
    return bits;
}
// Writes the lowest bit first. Bits are only ever set and not cleared, so the target must still be
// zero; a second write to the same place would merge with the first. Value 5 in 3 bits at position
// 10 sets bits 10 and 12, which are bits 2 and 4 of byte 1.
inline void putBits(std::vector<uint8_t>& bytes, uint32_t streamAt, uint64_t position, uint32_t width,
                    uint64_t value) {
    for (uint32_t i = 0; i < width; ++i) {
        if (((value >> i) & 1u) != 0) {
            const uint64_t bit = position + i;
            bytes[streamAt + (bit >> 3)] =
                static_cast<uint8_t>(bytes[streamAt + (bit >> 3)] | (1u << (bit & 7u)));
        }
    }
}

// The kinds words and count directory of a tree.
inline std::vector<uint32_t> treeWords(const VisibilityTreeDescription& tree) {
    const uint32_t n = static_cast<uint32_t>(tree.kinds.size());
    std::vector<uint32_t> words(kdKindWords(n) + kdDirectoryWords(n), 0);
    for (uint32_t k = 0; k < n; ++k) {
        // Two bits per node, sixteen nodes per word: node 18 goes to bits 4 and 5 of word 1.
        words[k >> 4] |= uint32_t{tree.kinds[k]} << ((k & 15u) * 2u);
    }
    // The directory lets a lookup find the number of inner nodes before a node without counting
    // from the root. It samples that number at multiples of 16 on three levels: absolute words at
    // multiples of 65536, 16-bit halves at other multiples of 256, and bytes at the remaining
    // multiples of 16.
    uint32_t* directory = words.data() + kdKindWords(n);
    const uint32_t level2 = n >> 16;
    // The second level has one entry per multiple of 256 that is not a multiple of 65536, two to a
    // word, rounded up. For 600 nodes these are 256 and 512, so it takes one word and the third
    // level starts at word 1.
    const uint32_t level3 = (n >> 16) + (((n >> 8) - (n >> 16) + 1u) >> 1);
    uint32_t inner = 0;
    // Runs up to and including n, because a multiple of 16 equal to n has an entry of its own: 32
    // nodes get samples at 16 and 32.
    for (uint32_t j = 0; j <= n; ++j) {
        if (j > 0 && (j & 15u) == 0) {
            if ((j & 0xFFFFu) == 0) {
                directory[(j >> 16) - 1u] = inner;
            }
            // Relative to the last multiple of 65536, so at most 65280 and within 16 bits. Node
            // 512 is entry 1, the upper half of the level's first word.
            if ((j & 0xFF00u) != 0 && (j & 0xFFu) == 0) {
                const uint32_t entry = (j >> 8) - (j >> 16) - 1u;
                const uint32_t relative = inner - (j >= 65536u ? directory[(j >> 16) - 1u] : 0u);
                directory[level2 + (entry >> 1)] |= (relative & 0xFFFFu) << ((entry & 1u) * 16u);
            }
            // Relative to the nearest sample of the two coarser levels, at most 240 and so within
            // a byte. Those samples belong to smaller j and are already in the directory when they
            // are read back here. Node 272 counts from the sample at 256 and is entry 15, the top
            // byte of the level's fourth word.
            if ((j & 0xF0u) != 0) {
                const uint32_t entry = (j >> 4) - (j >> 8) - 1u;
                uint32_t base = j >= 65536u ? directory[(j >> 16) - 1u] : 0u;
                if ((j & 0xFF00u) != 0) {
                    const uint32_t e2 = (j >> 8) - (j >> 16) - 1u;
                    base += (directory[level2 + (e2 >> 1)] >> ((e2 & 1u) * 16u)) & 0xFFFFu;
                }
                directory[level3 + (entry >> 2)] |= ((inner - base) & 0xFFu) << ((entry & 3u) * 8u);
            }
        }
        // Counted after the samples are taken, so that a sample at j covers the nodes before j and
        // not j itself.
        if (j < n && tree.kinds[j] != kKdLeaf) {
            ++inner;
        }
    }
    return words;
}

// The directory follows the kind words directly, so this one offset locates both.
inline uint32_t putTree(std::vector<uint8_t>& bytes, const VisibilityTreeDescription& tree) {
    const std::vector<uint32_t> words = treeWords(tree);
    const uint32_t at = append(bytes, words.size(), 4);
    for (size_t i = 0; i < words.size(); ++i) {
        put(bytes, at + static_cast<uint32_t>(i) * 4, words[i]);
    }
    return at;
}

// Serves any table of floats: node reach, object ranges and BSP planes are written through it as
// well. An empty table adds nothing and gives 0.
inline uint32_t putSplits(std::vector<uint8_t>& bytes, const std::vector<float>& splits) {
    const uint32_t at = append(bytes, splits.size(), 4);
    for (size_t i = 0; i < splits.size(); ++i) {
        putFloat(bytes, at + static_cast<uint32_t>(i) * 4, splits[i]);
    }
    return at;
}

// Consecutive indexes as (first, length) runs.
inline std::vector<std::pair<uint32_t, uint32_t>> runsOf(std::vector<uint32_t> indexes) {
    // Runs can only join neighbours in ascending order, and a duplicate would break a run in two.
    // The objects 4, 2, 3, 9, 3 become 2, 3, 4, 9 and then the runs (2, 3) and (9, 1). The list is
    // a copy, so the caller's order stays as it was.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (uint32_t index : indexes) {
        if (!runs.empty() && runs.back().first + runs.back().second == index) {
            ++runs.back().second;
        } else {
            runs.push_back({index, 1});
        }
    }
    return runs;
}

// Per node of a breadth-first tree: its depth and its steps from the root (bit i: step i goes lower).
inline void treePaths(const VisibilityTreeDescription& tree, std::vector<uint32_t>& depth,
                      std::vector<uint64_t>& steps) {
    const size_t n = tree.kinds.size();
    depth.assign(n, 0);
    steps.assign(n, 0);
    uint32_t inner = 0;
    for (size_t k = 0; k < n; ++k) {
        if (tree.kinds[k] == kKdLeaf) {
            continue;
        }
        // Including this node, so the root, as inner node 1, gets the children 1 and 2. Children
        // have higher indexes than their parent, so the parent's depth and steps are final by the
        // time they are handed down.
        ++inner;
        const size_t lower = 2 * inner - 1, upper = 2 * inner;
        // A tree cut short has inner nodes whose children lie past its end; they have no entry to
        // fill.
        if (upper >= n) {
            continue;
        }
        depth[lower] = depth[upper] = depth[k] + 1;
        // Only the lower child sets a bit; the upper one keeps the parent's value. For the kinds
        // 0, 0, 3, 3, 3 the steps of nodes 1 to 4 are 1, 0, 3 and 1, and the depths 1, 1, 2 and 2.
        steps[lower] = steps[k] | (uint64_t{1} << depth[k]);
        steps[upper] = steps[k];
    }
}

} // namespace visibility_writer_detail

// The block's bytes in native order, or with every word reversed.
inline std::vector<uint8_t> writeVisibilityData(const VisibilityDataDescription& d, bool swapped = false) {
    using namespace visibility_writer_detail;
    // The header, zeroed so that any offset not set below reads as absent.
    std::vector<uint8_t> bytes(0xc0, 0);
    const uint32_t nodeCount = static_cast<uint32_t>(d.topTree.kinds.size());
    const uint32_t objectCount = static_cast<uint32_t>(d.objectMin.size());
    // The version shares the word with the magic and has only its lower 16 bits.
    put(bytes, 0, (kVisibilityDataMagic << 16) | d.version);
    putFloat(bytes, kVisibilityHeaderBaseDistance, d.baseDistance);
    putPoint(bytes, kVisibilityHeaderBoundsMin, d.boundsMin);
    putPoint(bytes, kVisibilityHeaderBoundsMax, d.boundsMax);
    // The node count starts at bit 5, as in a zone's tree word, where the low five bits hold the
    // width of the leaf values. The top tree has no leaf values and leaves them 0.
    put(bytes, kVisibilityHeaderTopTree, nodeCount << 5);
    put(bytes, kVisibilityHeaderObjectCount, objectCount);
    put(bytes, kVisibilityHeaderObjectsUnmapped, d.objectsUnmapped ? 1u : 0u);
    put(bytes, kVisibilityHeaderPortalCount, static_cast<uint32_t>(d.portalSlots.size()));
    put(bytes, kVisibilityHeaderAreaCount, d.areaCount);
    if (nodeCount > 0) {
        put(bytes, kVisibilityHeaderTopTreeKinds, putTree(bytes, d.topTree));
        if (!d.topTree.splits.empty()) {
            put(bytes, kVisibilityHeaderTopTreeSplits, putSplits(bytes, d.topTree.splits));
        }
    }
    if (!d.nodeReach.empty()) {
        put(bytes, kVisibilityHeaderNodeReach, putSplits(bytes, d.nodeReach));
    }
    uint32_t at = append(bytes, objectCount, kObjectBoxBytes);
    put(bytes, kVisibilityHeaderObjectBoxes, at);
    for (uint32_t i = 0; i < objectCount; ++i) {
        putPoint(bytes, at + i * kObjectBoxBytes, d.objectMin[i]);
        putPoint(bytes, at + i * kObjectBoxBytes + 12, d.objectMax[i]);
    }
    if (!d.objectRanges.empty()) {
        put(bytes, kVisibilityHeaderObjectRanges, putSplits(bytes, d.objectRanges));
    }
    at = append(bytes, d.objectSlots.size(), 4);
    put(bytes, kVisibilityHeaderObjectSlots, at);
    for (size_t i = 0; i < d.objectSlots.size(); ++i) {
        put(bytes, at + static_cast<uint32_t>(i) * 4, static_cast<uint32_t>(d.objectSlots[i]));
    }
    at = append(bytes, d.portalSlots.size(), 4);
    put(bytes, kVisibilityHeaderPortalSlots, at);
    for (size_t i = 0; i < d.portalSlots.size(); ++i) {
        put(bytes, at + static_cast<uint32_t>(i) * 4, static_cast<uint32_t>(d.portalSlots[i]));
    }

    // Gates, item boxes and polygons are pooled in two tables of the header.
    std::vector<int32_t> gates;
    // Holds more than polygons: each gated item adds its box as two points, and a polygon portal
    // adds centre, normal and a point made of offset and radii ahead of its vertices.
    std::vector<Vector3> polygons;
    // Puts the list into the pool and packs its place: first index from bit 12 up, length in the
    // low 12 bits, so a list can have at most 4095 gates. Two gates added when five are pooled
    // give 0x5002.
    auto gateWord = [&gates](const std::vector<int32_t>& list) {
        const uint32_t first = static_cast<uint32_t>(gates.size());
        gates.insert(gates.end(), list.begin(), list.end());
        return (first << 12) | static_cast<uint32_t>(list.size());
    };

    // Object and area runs, in one stream each; widths from the largest values.
    std::vector<std::vector<std::pair<uint32_t, uint32_t>>> objectRuns, areaRuns;
    uint32_t maxObject = 1, maxObjectRun = 1, maxArea = 1, maxAreaRun = 1;
    // A first pass over all cells, since the widths of the bit streams must be known before any
    // run is written. It adds one list per cell to each vector, and the zone loop below finds them
    // again by cellOrdinal, so both loops must visit the cells in the same order.
    for (const VisibilityZoneDescription& zone : d.zones) {
        for (const VisibilityCellDescription& cell : zone.cells) {
            objectRuns.push_back(runsOf(cell.objects));
            for (const auto& run : objectRuns.back()) {
                maxObject = std::max(maxObject, run.first);
                maxObjectRun = std::max(maxObjectRun, run.second);
            }
            // A single area is stored in the cell entry itself. The empty list still has to be
            // added to keep the ordinals in step.
            areaRuns.push_back(cell.areas.size() > 1 ? runsOf(cell.areas)
                                                     : std::vector<std::pair<uint32_t, uint32_t>>{});
            for (const auto& run : areaRuns.back()) {
                maxArea = std::max(maxArea, run.first);
                maxAreaRun = std::max(maxAreaRun, run.second);
            }
        }
    }
    const uint32_t a = bitsFor(maxObject), b = bitsFor(maxObjectRun), c = bitsFor(maxArea),
                   e = bitsFor(maxAreaRun);
    // Four fields of five bits, so no width may exceed 31. The widths 7, 3, 1 and 1 give 7 + 96 +
    // 1024 + 32768 = 33895.
    put(bytes, kVisibilityHeaderRunWidths, a | (b << 5) | (c << 10) | (e << 15));
    size_t objectRunTotal = 0, areaRunTotal = 0;
    for (const auto& runs : objectRuns) {
        objectRunTotal += runs.size();
    }
    for (const auto& runs : areaRuns) {
        areaRunTotal += runs.size();
    }
    // Bits rounded up to whole words: five runs of 10 bits are 50 bits and take two words.
    const uint32_t objectStream = append(bytes, (objectRunTotal * (a + b) + 31) / 32, 4);
    const uint32_t areaStream = append(bytes, (areaRunTotal * (c + e) + 31) / 32, 4);
    put(bytes, kVisibilityHeaderObjectRuns, objectStream);
    put(bytes, kVisibilityHeaderObjectRunCount, static_cast<uint32_t>(objectRunTotal));
    put(bytes, kVisibilityHeaderAreaRuns, areaStream);
    put(bytes, kVisibilityHeaderAreaRunCount, static_cast<uint32_t>(areaRunTotal));

    // Zones.
    const uint32_t zoneTable = append(bytes, nodeCount, 4);
    put(bytes, kVisibilityHeaderZoneTable, zoneTable);
    // Collected here for the first-cell table, which needs the counts in node order while zones
    // may come in any order.
    std::vector<uint32_t> cellsOfNode(nodeCount, 0);
    size_t cellOrdinal = 0;
    uint32_t objectRunAt = 0, areaRunAt = 0;
    for (const VisibilityZoneDescription& zone : d.zones) {
        const uint32_t record = append(bytes, 1, kZoneRecordBytes);
        // Nodes without a zone keep 0 in the table, which visibilityZones relies on to skip them.
        put(bytes, zoneTable + zone.node * 4, record);
        cellsOfNode[zone.node] = static_cast<uint32_t>(zone.cells.size());
        putPoint(bytes, record, zone.boxMin);
        putPoint(bytes, record + 12, zone.boxMax);
        const uint32_t cellNodes = static_cast<uint32_t>(zone.tree.kinds.size());
        uint32_t maxValue = 1;
        for (uint32_t value : zone.leafValues) {
            if (value != kVisibilityLeafNone) {
                maxValue = std::max(maxValue, value & ~kVisibilityLeafBsp);
            }
        }
        // One bit more than the largest index needs, so a plain cell index leaves the top bit
        // clear and that bit can mark a BSP. With 2 as the largest value the width is 3.
        const uint32_t width = bitsFor(maxValue) + 1;
        put(bytes, record + kZoneTree, (cellNodes << 5) | width);
        if (cellNodes > 0) {
            // Relative to the record. The tree is appended before put looks up the storage, so it
            // does not matter if the append moves the bytes.
            put(bytes, record + kZoneTreeKinds, putTree(bytes, zone.tree) - record);
        }
        // A negative count means that every split in the list is used.
        const int32_t splitCount =
            zone.tree.splitCount >= 0 ? zone.tree.splitCount : static_cast<int32_t>(zone.tree.splits.size());
        put(bytes, record + kZoneSplitCount, static_cast<uint32_t>(splitCount));
        if (!zone.tree.splits.empty()) {
            put(bytes, record + kZoneSplits, putSplits(bytes, zone.tree.splits) - record);
        }
        if (!zone.leafValues.empty()) {
            const uint32_t stream = append(bytes, (zone.leafValues.size() * width + 31) / 32, 4);
            put(bytes, record + kZoneLeafValues, stream - record);
            for (size_t leaf = 0; leaf < zone.leafValues.size(); ++leaf) {
                uint32_t value = zone.leafValues[leaf];
                const uint32_t allOnes = (1u << width) - 1u;
                // Fits the 32-bit markers to the stored width. At width 3, cell 2 stays 2, the BSP
                // at node 1 becomes 1 | 4 = 5, and "none" becomes 7.
                value = value == kVisibilityLeafNone ? allOnes
                        : (value & kVisibilityLeafBsp) != 0
                            ? ((value & ~kVisibilityLeafBsp) | (1u << (width - 1)))
                            : value;
                putBits(bytes, stream, uint64_t{width} * leaf, width, value);
            }
        }
        // The planes are written only along with nodes; without nodes both offsets stay 0.
        if (!zone.bspNodes.empty()) {
            const uint32_t nodes = append(bytes, zone.bspNodes.size(), kCellBspNodeBytes);
            put(bytes, record + kZoneBspNodes, nodes - record);
            for (size_t i = 0; i < zone.bspNodes.size(); ++i) {
                const VisibilityBspNodeDescription& n = zone.bspNodes[i];
                put(bytes, nodes + static_cast<uint32_t>(i) * 8,
                    n.plane | (n.frontIsCell ? kBspFrontIsCell : 0u) | (n.backIsCell ? kBspBackIsCell : 0u));
                put(bytes, nodes + static_cast<uint32_t>(i) * 8 + 4, (uint32_t{n.front} << 16) | n.back);
            }
            put(bytes, record + kZoneBspPlanes, putSplits(bytes, zone.bspPlanes) - record);
        }
        putFloat(bytes, record + kZoneMargin, zone.margin);
        put(bytes, record + kZoneFlags, zone.areaFlag ? kZoneFlagAreas : 0u);
        put(bytes, record + kZoneCounts, static_cast<uint32_t>(zone.cells.size()) | (zone.areaCount << 16));
        // The items of a zone's cells lie in one table, and each cell entry names its first item
        // and its count.
        size_t itemTotal = 0;
        for (const VisibilityCellDescription& cell : zone.cells) {
            itemTotal += cell.items.size();
        }
        const uint32_t cells = append(bytes, zone.cells.size(), kCellEntryBytes);
        const uint32_t items = append(bytes, itemTotal, kCellItemBytes);
        // Without cells or items append gives 0, and subtracting the record from that would turn
        // "absent" into a huge offset.
        put(bytes, record + kZoneCells, cells == 0 ? 0 : cells - record);
        put(bytes, record + kZoneItems, items == 0 ? 0 : items - record);
        // Starts again at 0 for each zone because the item table is the zone's own. The run
        // positions carry on from zone to zone, since the whole block shares one stream of each
        // kind.
        uint32_t item = 0;
        for (size_t ci = 0; ci < zone.cells.size(); ++ci, ++cellOrdinal) {
            const VisibilityCellDescription& cell = zone.cells[ci];
            const uint32_t entry = cells + static_cast<uint32_t>(ci) * kCellEntryBytes;
            put(bytes, entry, item);
            put(bytes, entry + 4, static_cast<uint32_t>(cell.items.size()));
            const auto& runs = objectRuns[cellOrdinal];
            put(bytes, entry + 8, objectRunAt);
            uint32_t total = 0;
            for (const auto& run : runs) {
                putBits(bytes, objectStream, uint64_t{a + b} * objectRunAt, a, run.first);
                putBits(bytes, objectStream, uint64_t{a + b} * objectRunAt + a, b, run.second);
                ++objectRunAt;
                total += run.second;
            }
            // The number of objects, not of runs: the runs (2, 3) and (9, 1) give 4. The number of
            // runs is not stored in the entry.
            put(bytes, entry + 12, total);
            // With one area the entry holds the area itself and a total of 0; with more it holds
            // the first run and a total above 0. The total thus tells the two forms apart: area 5
            // alone is stored as 5 and 0.
            if (cell.areas.size() <= 1) {
                put(bytes, entry + 16, cell.areas.empty() ? 0xFFFFFFFFu : cell.areas[0]);
                put(bytes, entry + 20, 0);
            } else {
                put(bytes, entry + 16, areaRunAt);
                uint32_t areaTotal = 0;
                for (const auto& run : areaRuns[cellOrdinal]) {
                    putBits(bytes, areaStream, uint64_t{c + e} * areaRunAt, c, run.first);
                    putBits(bytes, areaStream, uint64_t{c + e} * areaRunAt + c, e, run.second);
                    ++areaRunAt;
                    areaTotal += run.second;
                }
                put(bytes, entry + 20, areaTotal);
            }
            // Six 16-bit values in the order min x, y, z, max x, y, z, with the earlier one of
            // each pair in the upper half of its word.
            put(bytes, entry + 24, (uint32_t{cell.quantizedMin[0]} << 16) | cell.quantizedMin[1]);
            put(bytes, entry + 28, (uint32_t{cell.quantizedMin[2]} << 16) | cell.quantizedMax[0]);
            put(bytes, entry + 32, (uint32_t{cell.quantizedMax[1]} << 16) | cell.quantizedMax[2]);
            for (const VisibilityItemDescription& it : cell.items) {
                const uint32_t at16 = items + item * kCellItemBytes;
                uint32_t w0 = (it.axis << kCellItemAxisShift) | (it.targetZone & kCellItemTargetMask);
                if (it.opening) {
                    // Replaces the whole word, so the axis and target zone set above are gone. The
                    // face has the top three bits, so it must be below 8.
                    w0 = (it.face << 29) | kCellItemOpening;
                }
                w0 |= it.upperSide && !it.opening ? kCellItemUpperSide : 0u;
                w0 |= it.gated ? kCellItemGated : 0u;
                put(bytes, at16, w0);
                // The target cell has only the upper 16 bits, so it must be below 65536.
                put(bytes, at16 + 4, it.position | (it.targetCell << 16));
                if (it.gated) {
                    put(bytes, at16 + 8, gateWord(it.gates));
                    // Index of the box in the point pool. A box is always two points, so no length
                    // is stored and the low bits of the word are free for the pre-scan flag.
                    const uint32_t box = static_cast<uint32_t>(polygons.size());
                    polygons.push_back(it.boxMin);
                    polygons.push_back(it.boxMax);
                    put(bytes, at16 + 12, (box << 12) | (it.preScanTake ? 1u : 0u));
                } else {
                    put(bytes, at16 + 8, (uint32_t{it.rect[0]} << 16) | it.rect[1]);
                    put(bytes, at16 + 12, (uint32_t{it.rect[2]} << 16) | it.rect[3]);
                }
                ++item;
            }
        }
    }

    // Zone paths, one row per top-tree node; the first-cell table.
    std::vector<uint32_t> depth;
    std::vector<uint64_t> steps;
    treePaths(d.topTree, depth, steps);
    uint32_t maxDepth = 0;
    for (uint32_t value : depth) {
        maxDepth = std::max(maxDepth, value);
    }
    // One bit more than the deepest node has steps, for the marker that ends a path. The 64-bit
    // shifts below limit the width to 63.
    const uint32_t pathWidth = maxDepth + 1;
    put(bytes, kVisibilityHeaderZoneSlotCount, nodeCount);
    put(bytes, kVisibilityHeaderZonePathWidth, pathWidth);
    const uint32_t paths = append(bytes, (uint64_t{nodeCount} * pathWidth + 31) / 32, 4);
    put(bytes, kVisibilityHeaderZonePaths, paths);
    for (uint32_t k = 0; k < nodeCount; ++k) {
        const uint32_t p = pathWidth - 1 - depth[k];
        // The lowest set bit marks where the path ends, and the steps stand above it, the last one
        // highest. For the kinds 0, 0, 3, 3, 3 the width is 3 and the rows are 100, 110, 010, 111
        // and 011 in binary, so nodes of different depth differ even where their steps are equal.
        putBits(bytes, paths, uint64_t{pathWidth} * k, pathWidth, (uint64_t{1} << p) | (steps[k] << (p + 1)));
    }
    // Running totals with one entry more than there are nodes: the cells of node k are those from
    // entry k up to entry k + 1. Cell counts of 0, 2 and 2 give 0, 0, 2, 4.
    const uint32_t firstCells = append(bytes, nodeCount + 1, 4);
    put(bytes, kVisibilityHeaderFirstCells, firstCells);
    uint32_t running = 0;
    for (uint32_t k = 0; k <= nodeCount; ++k) {
        put(bytes, firstCells + k * 4, running);
        // The last entry is the grand total and has no node behind it, so cellsOfNode must not be
        // read there.
        running += k < nodeCount ? cellsOfNode[k] : 0;
    }

    // Areas and their portals.
    if (!d.areas.empty()) {
        size_t portalTotal = 0;
        for (const VisibilityAreaDescription& area : d.areas) {
            portalTotal += area.portals.size();
        }
        const uint32_t areaTable = append(bytes, d.areas.size(), kAreaEntryBytes);
        const uint32_t portalTable = append(bytes, portalTotal, kAreaPortalBytes);
        put(bytes, kVisibilityHeaderAreas, areaTable);
        put(bytes, kVisibilityHeaderAreaPortals, portalTable);
        uint32_t portal = 0;
        for (size_t i = 0; i < d.areas.size(); ++i) {
            // The portals of all areas share one table in area order, and each area names its
            // first portal and its count.
            put(bytes, areaTable + static_cast<uint32_t>(i) * kAreaEntryBytes, portal);
            put(bytes, areaTable + static_cast<uint32_t>(i) * kAreaEntryBytes + 4,
                static_cast<uint32_t>(d.areas[i].portals.size()));
            for (const VisibilityAreaPortalDescription& p : d.areas[i].portals) {
                const uint32_t at16 = portalTable + portal * kAreaPortalBytes;
                put(bytes, at16,
                    (p.axis << 30) | (p.neverPassed ? kAreaPortalNeverPassed : 0u) |
                        (p.polygon ? kAreaPortalPolygon : 0u) | (p.targetArea & kAreaPortalTargetMask));
                put(bytes, at16 + 4, p.position);
                if (p.polygon) {
                    put(bytes, at16 + 8, gateWord(p.gates));
                    const uint32_t first = static_cast<uint32_t>(polygons.size());
                    // Three leading points come before the vertices, and the length below counts
                    // them: a door with four corners has length 7. The length has 12 bits, so a
                    // polygon can have at most 4092 vertices.
                    polygons.push_back(p.centre);
                    polygons.push_back(p.normal);
                    polygons.push_back({p.offset, p.innerRadius, p.outerRadius});
                    polygons.insert(polygons.end(), p.vertices.begin(), p.vertices.end());
                    put(bytes, at16 + 12, (first << 12) | static_cast<uint32_t>(3 + p.vertices.size()));
                } else {
                    put(bytes, at16 + 8, (uint32_t{p.rect[0]} << 16) | p.rect[1]);
                    put(bytes, at16 + 12, (uint32_t{p.rect[2]} << 16) | p.rect[3]);
                }
                ++portal;
            }
        }
    }
    // Both pools must be complete here: a gateWord call or a point added after this would leave an
    // index past the end of the written table.
    at = append(bytes, gates.size(), 4);
    put(bytes, kVisibilityHeaderGates, at);
    for (size_t i = 0; i < gates.size(); ++i) {
        put(bytes, at + static_cast<uint32_t>(i) * 4, static_cast<uint32_t>(gates[i]));
    }
    at = append(bytes, polygons.size(), kPolygonEntryBytes);
    put(bytes, kVisibilityHeaderPolygons, at);
    for (size_t i = 0; i < polygons.size(); ++i) {
        putPoint(bytes, at + static_cast<uint32_t>(i) * kPolygonEntryBytes, polygons[i]);
    }
    // Taken after the last append, so it covers the whole block.
    put(bytes, kVisibilityHeaderTotalSize, static_cast<uint32_t>(bytes.size()));
    // Must stay the last step, because every write above uses native order.
    if (swapped) {
        swapVisibilityDataWords(bytes.data(), bytes.size());
    }
    return bytes;
}

// ---- rooms joined by doorways ----

struct VisibilityDoorwayDescription {
    // Between room i and room i + 1: the opening in the shared wall (world coordinates on the two other
    // axes).
    float openingMin[2] = {0.0f, 0.0f};
    float openingMax[2] = {0.0f, 0.0f};
    // The portal of the data that opens and closes it, or -1 for an open arch.
    int32_t door = -1;
};

struct VisibilityRoomsDescription {
    // Rooms follow each other along `axis`; room i spans [bounds[i], bounds[i + 1]] on it and the common
    // cross-section crossMin..crossMax on the other axes (in axis + 1, axis + 2 order).
    uint32_t axis = 0;
    // One more value than there are rooms, ascending and at least two: the code takes size() - 1
    // and size() - 2 without a check.
    std::vector<float> bounds;
    float crossMin[2] = {0.0f, 0.0f};
    float crossMax[2] = {0.0f, 0.0f};
    // One fewer than there are rooms; doorway i leads from room i to room i + 1.
    std::vector<VisibilityDoorwayDescription> doorways;
    // Each room is cut in two cells at its middle along the rooms' axis, joined by the whole cross-section.
    bool twoCellsPerRoom = false;
    // Objects: box and the rooms that list them.
    std::vector<Vector3> objectMin, objectMax;
    // Holds room indexes, not zone nodes or area ids. An object may be listed in several rooms.
    std::vector<std::vector<uint32_t>> objectRooms;
    std::vector<int32_t> objectSlots;
    uint32_t portalCount = 0;
    std::vector<int32_t> portalSlots;

    uint32_t addObject(const Vector3& low, const Vector3& high, std::vector<uint32_t> rooms,
                       int32_t slot = -1) {
        objectMin.push_back(low);
        objectMax.push_back(high);
        objectRooms.push_back(std::move(rooms));
        // A negative slot means "same as the object's index". The box has already been added, so
        // size() - 1 is that index.
        objectSlots.push_back(slot < 0 ? static_cast<int32_t>(objectMin.size() - 1) : slot);
        return static_cast<uint32_t>(objectMin.size() - 1);
    }
};

namespace visibility_writer_detail {

// Gives a reference, so it serves for writing as well. Anything above 1 selects z.
inline float& axisOf(Vector3& v, uint32_t a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}

// Maps low..high to 0..65535, rounds to the nearest step and clamps what lies outside: 2.5 in
// 0..10 gives 16383.75 and so 16384. `high` must differ from `low`, as the division has no guard.
inline uint16_t quantize(float value, float low, float high) {
    const float f = (value - low) / (high - low) * 65535.0f;
    return static_cast<uint16_t>(f <= 0.0f ? 0.0f : (f >= 65535.0f ? 65535.0f : std::floor(f + 0.5f)));
}

// A balanced top tree over rooms first..last: returns the node kinds and splits breadth-first and the node of
// every room.
inline void roomsTopTree(const VisibilityRoomsDescription& r, VisibilityTreeDescription& tree,
                         std::vector<uint32_t>& roomNode) {
    struct Range {
        size_t first, last;
    };
    // Ranges are inclusive. Each entry of the queue yields exactly one node, in order, so the
    // position in the queue is the node's index and the tree comes out breadth-first.
    std::vector<Range> queue{{0, r.bounds.size() - 2}};
    roomNode.assign(r.bounds.size() - 1, 0);
    for (size_t i = 0; i < queue.size(); ++i) {
        // A copy, since the push_back calls below may move the queue's storage.
        const Range range = queue[i];
        if (range.first == range.last) {
            tree.kinds.push_back(kKdLeaf);
            // A placeholder that keeps `splits` in step with `kinds`.
            tree.splits.push_back(0.0f);
            roomNode[range.first] = static_cast<uint32_t>(i);
            continue;
        }
        // The first room of the upper half, always above `first`, so neither half is empty. Three
        // rooms split into room 0 and rooms 1..2, then into 1 and 2, which puts the rooms at nodes
        // 1, 3 and 4.
        const size_t middle = (range.first + range.last + 1) / 2;
        tree.kinds.push_back(static_cast<uint8_t>(r.axis));
        tree.splits.push_back(r.bounds[middle]);
        queue.push_back({range.first, middle - 1});
        queue.push_back({middle, range.last});
    }
}

} // namespace visibility_writer_detail

// Makes one zone and one area per room. Each doorway is described twice in each system: as an item
// in the cells on both sides and as a portal in both rooms' areas.
inline VisibilityDataDescription describeVisibilityRooms(const VisibilityRoomsDescription& r) {
    using namespace visibility_writer_detail;
    VisibilityDataDescription d;
    // The other two axes in cyclic order, matching the rectangles of items and portals: for rooms
    // along z they are x and then y.
    const uint32_t axis = r.axis, next = (axis + 1) % 3, after = (axis + 2) % 3;
    const size_t roomCount = r.bounds.size() - 1;
    axisOf(d.boundsMin, axis) = r.bounds.front();
    axisOf(d.boundsMax, axis) = r.bounds.back();
    axisOf(d.boundsMin, next) = r.crossMin[0];
    axisOf(d.boundsMax, next) = r.crossMax[0];
    axisOf(d.boundsMin, after) = r.crossMin[1];
    axisOf(d.boundsMax, after) = r.crossMax[1];
    std::vector<uint32_t> roomNode;
    roomsTopTree(r, d.topTree, roomNode);
    d.objectMin = r.objectMin;
    d.objectMax = r.objectMax;
    d.objectSlots = r.objectSlots;
    d.portalSlots = r.portalSlots;
    d.areaCount = static_cast<uint32_t>(roomCount);
    d.areas.resize(roomCount);
    // Area ids follow the zones' node order, so the areas below every top-tree node form one range.
    std::vector<uint32_t> areaOf(roomCount, 0);
    for (size_t room = 0; room < roomCount; ++room) {
        for (size_t other = 0; other < roomCount; ++other) {
            // The id is the rank of the room's node among all rooms, which need not be the room's
            // index: with six rooms, room 3 has node 5 and area 1. Anything that refers to an area
            // has to go through areaOf.
            areaOf[room] += roomNode[other] < roomNode[room] ? 1u : 0u;
        }
    }
    for (size_t room = 0; room < roomCount; ++room) {
        VisibilityZoneDescription zone;
        zone.node = roomNode[room];
        // Starts from the whole bounds and is then narrowed along the rooms' axis only, so the
        // zone keeps the full cross-section.
        zone.boxMin = d.boundsMin;
        zone.boxMax = d.boundsMax;
        axisOf(zone.boxMin, axis) = r.bounds[room];
        axisOf(zone.boxMax, axis) = r.bounds[room + 1];
        zone.areaCount = 1;
        zone.areaFlag = true;
        const size_t cellCount = r.twoCellsPerRoom ? 2 : 1;
        if (cellCount == 1) {
            zone.tree.kinds = {kKdLeaf};
            zone.leafValues = {0};
        } else {
            // No split is given, so the root divides the zone at its midpoint and leaf 0 is the
            // lower cell, leaf 1 the upper.
            zone.tree.kinds = {static_cast<uint8_t>(axis), kKdLeaf, kKdLeaf};
            zone.leafValues = {0, 1};
        }
        zone.cells.resize(cellCount);
        for (size_t c = 0; c < cellCount; ++c) {
            VisibilityCellDescription& cell = zone.cells[c];
            cell.areas = {areaOf[room]};
            if (cellCount == 2) {
                cell.quantizedMin[axis] = c == 0 ? 0 : 0x7FFF;
                cell.quantizedMax[axis] = c == 0 ? 0x7FFF : 0xFFFF;
                // The passage between the two halves. Its rectangle keeps the default, the whole
                // cross-section, and both cells have one that names the other: cell 0 leaves
                // through its upper side, cell 1 through its lower.
                VisibilityItemDescription inner;
                inner.axis = axis;
                inner.position = 0x7FFF;
                inner.upperSide = c == 0;
                inner.targetZone = zone.node;
                inner.targetCell = static_cast<uint32_t>(1 - c);
                cell.items.push_back(inner);
            }
        }
        // Doorways to the rooms before and after.
        for (int side = 0; side < 2; ++side) {
            const bool upper = side == 1;
            // The first room has no neighbour below and the last none above.
            if ((!upper && room == 0) || (upper && room + 1 == roomCount)) {
                continue;
            }
            const VisibilityDoorwayDescription& doorway = r.doorways[upper ? room : room - 1];
            VisibilityItemDescription item;
            item.axis = axis;
            item.upperSide = upper;
            item.position = upper ? 0xFFFF : 0;
            item.targetZone = roomNode[upper ? room + 1 : room - 1];
            // Going up, the neighbour is entered at its lowest cell; going down, at its highest,
            // which is cell 1 when rooms have two.
            item.targetCell = upper || cellCount == 1 ? 0 : 1;
            const float crossLow[2] = {axisOf(zone.boxMin, next), axisOf(zone.boxMin, after)};
            const float crossHigh[2] = {axisOf(zone.boxMax, next), axisOf(zone.boxMax, after)};
            for (int k = 0; k < 2; ++k) {
                item.rect[2 * k] = quantize(doorway.openingMin[k], crossLow[k], crossHigh[k]);
                item.rect[2 * k + 1] = quantize(doorway.openingMax[k], crossLow[k], crossHigh[k]);
            }
            // The box is flat, with both corners on the wall's plane. The writer stores it with
            // the gate in place of the rectangle set above.
            if (doorway.door >= 0) {
                item.gated = true;
                item.gates = {doorway.door};
                const float plane = r.bounds[upper ? room + 1 : room];
                axisOf(item.boxMin, axis) = plane;
                axisOf(item.boxMax, axis) = plane;
                axisOf(item.boxMin, next) = doorway.openingMin[0];
                axisOf(item.boxMax, next) = doorway.openingMax[0];
                axisOf(item.boxMin, after) = doorway.openingMin[1];
                axisOf(item.boxMax, after) = doorway.openingMax[1];
            }
            // Only the last cell touches the upper wall and only the first the lower one.
            zone.cells[upper ? cellCount - 1 : 0].items.push_back(item);
            VisibilityAreaPortalDescription portal;
            portal.axis = axis;
            portal.targetArea = areaOf[upper ? room + 1 : room - 1];
            // Quantized over the bounds of all rooms, not over this room as the item's position
            // is.
            portal.position = quantize(r.bounds[upper ? room + 1 : room], r.bounds.front(), r.bounds.back());
            for (int k = 0; k < 2; ++k) {
                portal.rect[2 * k] = quantize(doorway.openingMin[k], r.crossMin[k], r.crossMax[k]);
                portal.rect[2 * k + 1] = quantize(doorway.openingMax[k], r.crossMin[k], r.crossMax[k]);
            }
            if (doorway.door >= 0) {
                // A door is a polygon portal with its gate: the opening's four corners.
                portal.polygon = true;
                portal.gates = {doorway.door};
                Vector3 centre{0.0f, 0.0f, 0.0f}, normal{0.0f, 0.0f, 0.0f};
                const float plane = r.bounds[upper ? room + 1 : room];
                axisOf(centre, axis) = plane;
                axisOf(centre, next) = (doorway.openingMin[0] + doorway.openingMax[0]) * 0.5f;
                axisOf(centre, after) = (doorway.openingMin[1] + doorway.openingMax[1]) * 0.5f;
                // Points up the axis on both sides of the wall, so the two portals of a door have
                // the same plane.
                axisOf(normal, axis) = 1.0f;
                portal.centre = centre;
                portal.normal = normal;
                portal.offset = -plane;
                const float h0 = (doorway.openingMax[0] - doorway.openingMin[0]) * 0.5f;
                const float h1 = (doorway.openingMax[1] - doorway.openingMin[1]) * 0.5f;
                // The circles about the centre that fit inside the opening and that pass through
                // its corners: half sizes of 1 and 2 give radii of 1 and about 2.24.
                portal.innerRadius = std::min(h0, h1);
                portal.outerRadius = std::sqrt(h0 * h0 + h1 * h1);
                // Goes round the opening, so neighbouring vertices share an edge: (min, min),
                // (max, min), (max, max), (min, max).
                for (int corner = 0; corner < 4; ++corner) {
                    Vector3 v = centre;
                    axisOf(v, next) =
                        (corner == 0 || corner == 3) ? doorway.openingMin[0] : doorway.openingMax[0];
                    axisOf(v, after) = corner < 2 ? doorway.openingMin[1] : doorway.openingMax[1];
                    portal.vertices.push_back(v);
                }
            }
            // The list belongs to the area id, not to the room index.
            d.areas[areaOf[room]].portals.push_back(portal);
        }
        for (size_t o = 0; o < r.objectRooms.size(); ++o) {
            for (uint32_t listed : r.objectRooms[o]) {
                if (listed != room) {
                    continue;
                }
                // In a two-cell room an object belongs to the cells its box reaches.
                for (size_t c = 0; c < cellCount; ++c) {
                    Vector3 low = r.objectMin[o], high = r.objectMax[o];
                    const float middle = (r.bounds[room] + r.bounds[room + 1]) * 0.5f;
                    // Both comparisons include equality, so a box that touches or crosses the
                    // middle is listed in both cells.
                    const bool reaches = cellCount == 1 || (c == 0 ? axisOf(low, axis) <= middle
                                                                   : axisOf(high, axis) >= middle);
                    if (reaches) {
                        zone.cells[c].objects.push_back(static_cast<uint32_t>(o));
                    }
                }
            }
        }
        // Zones are added in room order; the writer places them by their node.
        d.zones.push_back(zone);
    }
    return d;
}

// ---- edits of a written block ----
// Tests and fuzz seeds reshape written blocks into the damaged or extreme forms stored data may take.

inline uint32_t visibilityWordAt(const std::vector<uint8_t>& bytes, uint32_t offset) {
    // Reads native order, so it and the edits below need a block that was written without
    // swapping.
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

inline void visibilityPutWord(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Appends words at the end of the block (its total size grows with it); their offset.
inline uint32_t visibilityAppendWords(std::vector<uint8_t>& bytes, const std::vector<uint32_t>& words) {
    const auto at = static_cast<uint32_t>(bytes.size());
    bytes.resize(bytes.size() + words.size() * 4, 0);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!words.empty()) {
        std::memcpy(bytes.data() + at, words.data(), words.size() * 4);
    }
    // Stored here so that the size is right after each append; callers need not update it.
    visibilityPutWord(bytes, kVisibilityHeaderTotalSize, static_cast<uint32_t>(bytes.size()));
    return at;
}

// The distinct zone records of the block, in block order, and the offsets of a zone's cell entries.
inline std::vector<uint32_t> visibilityZones(const std::vector<uint8_t>& bytes) {
    const uint32_t table = visibilityWordAt(bytes, kVisibilityHeaderZoneTable);
    const uint32_t nodes = visibilityWordAt(bytes, kVisibilityHeaderTopTree) >> 5;
    std::vector<uint32_t> zones;
    for (uint32_t k = 0; k < nodes; ++k) {
        if (const uint32_t zone = visibilityWordAt(bytes, table + 4 * k); zone != 0) {
            zones.push_back(zone);
        }
    }
    std::sort(zones.begin(), zones.end());
    // Several nodes may name the same record, as after withVisibilityZoneOfEveryNode; without this
    // an edit per zone would be repeated on it.
    zones.erase(std::unique(zones.begin(), zones.end()), zones.end());
    return zones;
}

inline std::vector<uint32_t> visibilityCellEntries(const std::vector<uint8_t>& bytes, uint32_t zone) {
    std::vector<uint32_t> entries;
    // The stored offset is relative to the record, so the record's own offset is added back.
    const uint32_t cells = zone + visibilityWordAt(bytes, zone + kZoneCells);
    for (uint32_t c = 0; c < (visibilityWordAt(bytes, zone + kZoneCounts) & 0xFFFFu); ++c) {
        entries.push_back(cells + c * kCellEntryBytes);
    }
    return entries;
}

using VisibilityRuns = std::vector<std::pair<uint32_t, uint32_t>>;

// The block with its object runs replaced by the given stream (first and length widths): every cell names no
// objects but the first, which names count from firstRun; objectCount objects, without object boxes and
// slots when there are more than four.
inline std::vector<uint8_t> withVisibilityObjectRuns(std::vector<uint8_t> bytes, const VisibilityRuns& runs,
                                                     uint32_t firstBits, uint32_t lengthBits,
                                                     uint32_t objectCount, uint32_t firstRun,
                                                     uint32_t count) {
    // Whole words plus a spare one, so there is a word to append even without runs. Three runs of
    // 12 bits are 36 bits and take two words and the spare, 12 bytes.
    std::vector<uint8_t> stream(((runs.size() * (firstBits + lengthBits) + 31) / 32) * 4 + 4, 0);
    for (size_t r = 0; r < runs.size(); ++r) {
        const uint64_t at = uint64_t{firstBits + lengthBits} * r;
        visibility_writer_detail::putBits(stream, 0, at, firstBits, runs[r].first);
        visibility_writer_detail::putBits(stream, 0, at + firstBits, lengthBits, runs[r].second);
    }
    std::vector<uint32_t> words(stream.size() / 4);
    std::memcpy(words.data(), stream.data(), stream.size());
    const uint32_t at = visibilityAppendWords(bytes, words);
    // Clears the two object fields, ten bits, and keeps the area widths above them, since the area
    // stream is not replaced. Both new widths must fit in five bits.
    const uint32_t widths = visibilityWordAt(bytes, kVisibilityHeaderRunWidths) & ~0x3FFu;
    visibilityPutWord(bytes, kVisibilityHeaderRunWidths, widths | firstBits | (lengthBits << 5));
    visibilityPutWord(bytes, kVisibilityHeaderObjectRuns, at);
    visibilityPutWord(bytes, kVisibilityHeaderObjectRunCount, static_cast<uint32_t>(runs.size()));
    // Only the first cell of the first zone, in block order, gets the runs. The others are emptied
    // because their old positions refer to the stream that was replaced.
    bool first = true;
    for (const uint32_t zone : visibilityZones(bytes)) {
        for (const uint32_t entry : visibilityCellEntries(bytes, zone)) {
            visibilityPutWord(bytes, entry + 8, first ? firstRun : 0);
            visibilityPutWord(bytes, entry + 12, first ? count : 0);
            first = false;
        }
    }
    visibilityPutWord(bytes, kVisibilityHeaderObjectCount, objectCount);
    // The existing tables are not resized for the new count. Offset 0 marks the boxes as absent,
    // and the flag says that objects have no slots.
    if (objectCount > 4) {
        visibilityPutWord(bytes, kVisibilityHeaderObjectBoxes, 0);
        visibilityPutWord(bytes, kVisibilityHeaderObjectsUnmapped, 1);
    }
    return bytes;
}

// The block's first zone (which has two cells) named by every node of a new top tree of 2 x innerNodes + 1
// nodes, its cells listing the ranges A and B of a new item table of itemCount openings, the item at damaged
// (when not -1) given an axis beyond z. Empty when the first zone has not two cells.
inline std::vector<uint8_t> withVisibilityZoneOfEveryNode(std::vector<uint8_t> bytes, uint32_t innerNodes,
                                                          uint32_t itemCount, uint32_t firstA,
                                                          uint32_t countA, uint32_t firstB, uint32_t countB,
                                                          int64_t damaged) {
    // The block must have at least one zone.
    const uint32_t zone = visibilityZones(bytes)[0];
    std::vector<uint32_t> items(size_t{itemCount} * 4, 0);
    for (uint32_t i = 0; i < itemCount; ++i) {
        // The comparison is made in 64 bits, so -1 matches no item.
        items[size_t{i} * 4] = i == damaged ? 0xC0000000u : kCellItemOpening;
        // Minimum 0 in the upper half and maximum 0xFFFF in the lower, so on both axes the
        // rectangle covers the whole face.
        items[size_t{i} * 4 + 2] = 0xFFFFu;
        items[size_t{i} * 4 + 3] = 0xFFFFu;
    }
    const uint32_t itemsAt = visibilityAppendWords(bytes, items);
    // Appending leaves earlier offsets as they are, so the zone's record is still in place and
    // only needs the new distance to the table.
    visibilityPutWord(bytes, zone + kZoneItems, itemsAt - zone);
    const std::vector<uint32_t> entries = visibilityCellEntries(bytes, zone);
    if (entries.size() != 2) {
        return {};
    }
    // The two ranges may overlap, and they are not checked against itemCount.
    visibilityPutWord(bytes, entries[0], firstA);
    visibilityPutWord(bytes, entries[0] + 4, countA);
    visibilityPutWord(bytes, entries[1], firstB);
    visibilityPutWord(bytes, entries[1] + 4, countB);
    VisibilityTreeDescription tree;
    for (uint32_t k = 0; k < 2 * innerNodes + 1; ++k) {
        // All inner nodes first, then innerNodes + 1 leaves, which fills the tree level by level:
        // three inner nodes give the kinds 0, 0, 0, 3, 3, 3, 3.
        tree.kinds.push_back(k < innerNodes ? 0 : kKdLeaf);
    }
    const auto nodes = static_cast<uint32_t>(tree.kinds.size());
    visibilityPutWord(bytes, kVisibilityHeaderTopTreeKinds,
                      visibilityAppendWords(bytes, visibility_writer_detail::treeWords(tree)));
    visibilityPutWord(bytes, kVisibilityHeaderTopTree, nodes << 5);
    // The old splits and reach values were given for the nodes of the replaced tree, so both
    // tables are marked absent.
    visibilityPutWord(bytes, kVisibilityHeaderTopTreeSplits, 0);
    visibilityPutWord(bytes, kVisibilityHeaderNodeReach, 0);
    // Inner nodes name the zone too, not just the leaves.
    visibilityPutWord(bytes, kVisibilityHeaderZoneTable,
                      visibilityAppendWords(bytes, std::vector<uint32_t>(nodes, zone)));
    return bytes;
}

} // namespace vireo
