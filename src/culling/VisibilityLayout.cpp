#include "culling/VisibilityLayout.h"

#include "culling/PackedKdTree.h"

#include <cstring>

namespace vireo {

uint32_t readBitField(const uint8_t* stream, uint64_t position, uint32_t width) {
    if (width == 0) {
        return 0;
    }
    const uint64_t word = position >> 5;
    const uint32_t shift = static_cast<uint32_t>(position & 31u);
    uint32_t low;
    std::memcpy(&low, stream + word * 4u, 4);
    uint64_t bits = low >> shift;
    if (shift + width > 32u) {
        uint32_t high;
        std::memcpy(&high, stream + (word + 1u) * 4u, 4);
        bits |= uint64_t{high} << (32u - shift);
    }
    return width >= 32u ? static_cast<uint32_t>(bits) : static_cast<uint32_t>(bits & ((1u << width) - 1u));
}

namespace {

IndexRunReader layoutRunReader(const VisibilityData& data, uint32_t streamOffset, uint32_t runCount,
                               uint32_t firstBits, uint32_t lengthBits, uint32_t firstRun, uint32_t count) {
    IndexRunReader reader;
    reader.firstBits = firstBits;
    reader.lengthBits = lengthBits;
    reader.remaining = count;
    const uint64_t runBits = uint64_t{firstBits} + lengthBits;
    if (streamOffset == 0 || count == 0) {
        reader.remaining = 0;
        return reader;
    }
    reader.stream = data.bytes() + streamOffset;
    reader.position = runBits * firstRun;
    reader.endBit = runBits * runCount;
    return reader;
}

} // namespace

IndexRunReader IndexRunReader::objects(const VisibilityData& data, uint32_t firstRun, uint32_t count) {
    const uint32_t widths = data.word(kVisibilityHeaderRunWidths);
    return layoutRunReader(data, data.word(kVisibilityHeaderObjectRuns),
                           data.word(kVisibilityHeaderObjectRunCount), widths & 31u, (widths >> 5) & 31u,
                           firstRun, count);
}

IndexRunReader IndexRunReader::areas(const VisibilityData& data, uint32_t firstRun, uint32_t count) {
    const uint32_t widths = data.word(kVisibilityHeaderRunWidths);
    return layoutRunReader(data, data.word(kVisibilityHeaderAreaRuns),
                           data.word(kVisibilityHeaderAreaRunCount), (widths >> 10) & 31u,
                           (widths >> 15) & 31u, firstRun, count);
}

bool IndexRunReader::nextIndex(uint32_t& out) {
    while (remaining > 0) {
        if (left > 0) {
            out = next++;
            --left;
            --remaining;
            return true;
        }
        const uint64_t runBits = uint64_t{firstBits} + lengthBits;
        if (runBits == 0 || position + runBits > endBit) {
            remaining = 0;
            return false;
        }
        next = readBitField(stream, position, firstBits);
        left = readBitField(stream, position + firstBits, lengthBits);
        position += runBits;
    }
    return false;
}

namespace {

struct LayoutChecker {
    const VisibilityData& data;
    uint64_t size;

    bool range(uint64_t offset, uint64_t count, uint64_t elementBytes) const {
        if (count == 0) {
            return true;
        }
        return offset != 0 && (offset & 3u) == 0 && offset + count * elementBytes <= size;
    }
    uint32_t at(uint64_t offset) const { return data.word(static_cast<uint32_t>(offset)); }

    // Kinds, directory (its counts recomputed from the kinds), splits, children and depth of a tree whose
    // record lies at `base`.
    bool tree(uint64_t base, uint32_t nodeCount, uint32_t kindsOffset, uint32_t splitOffset,
              int64_t splitCount, PackedKdTree& out) const {
        out = {};
        out.nodeCount = nodeCount;
        out.elementSize = 4;
        if (nodeCount == 0) {
            return true;
        }
        const uint64_t kindsAt = base + kindsOffset;
        if (kindsOffset == 0 ||
            !range(kindsAt, uint64_t{kdKindWords(nodeCount)} + kdDirectoryWords(nodeCount), 4)) {
            return false;
        }
        out.kinds = reinterpret_cast<const uint32_t*>(data.bytes() + kindsAt);
        out.directory = out.kinds + kdKindWords(nodeCount);
        if (splitCount < 0 || splitCount > nodeCount ||
            (splitCount > 0 &&
             (splitOffset == 0 || !range(base + splitOffset, static_cast<uint64_t>(splitCount), 4)))) {
            return false;
        }
        out.splitBase = data.bytes() + base;
        out.splitOffset = splitOffset;
        out.splitCount = static_cast<int32_t>(splitCount);
        // The directory must hold the true counts, so every child index it gives is the right one.
        uint32_t inner = 0;
        for (uint32_t j = 0; j <= nodeCount; ++j) {
            if ((j & 15u) == 0 && j > 0 &&
                countInnerNodesBefore(out.directory, nodeCount, j) != static_cast<int32_t>(inner)) {
                return false;
            }
            if (j < nodeCount && out.kind(j) != kKdLeaf) {
                ++inner;
                const uint64_t upper = 2u * uint64_t{inner};
                if (upper >= nodeCount || upper - 1u <= j) {
                    return false;
                }
            }
        }
        return depthFits(out);
    }

    static bool depthFits(const PackedKdTree& tree) {
        uint32_t nodes[kKdWalkStackEntries];
        uint8_t depths[kKdWalkStackEntries];
        int32_t count = 0;
        nodes[count] = 0;
        depths[count++] = 0;
        while (count > 0) {
            --count;
            const uint32_t node = nodes[count];
            const uint8_t depth = depths[count];
            if (tree.kind(node) == kKdLeaf) {
                continue;
            }
            if (depth + 1 > kKdMostDepth) {
                return false;
            }
            const uint32_t lower = kdLowerChild(tree, node);
            nodes[count] = lower;
            depths[count++] = static_cast<uint8_t>(depth + 1);
            nodes[count] = lower + 1u;
            depths[count++] = static_cast<uint8_t>(depth + 1);
        }
        return true;
    }

    bool gates(uint32_t gateWord) const {
        const uint64_t first = gateWord >> 12, count = gateWord & 0xFFFu;
        const uint64_t table = at(kVisibilityHeaderGates);
        if (!range(table + first * 4u, count, 4) || (count > 0 && table == 0)) {
            return false;
        }
        for (uint64_t g = 0; g < count; ++g) {
            const int32_t gate = static_cast<int32_t>(at(table + (first + g) * 4u));
            if (gate >= static_cast<int32_t>(data.portalCount())) {
                return false;
            }
        }
        return true;
    }

    bool runs(IndexRunReader reader, uint32_t limit, bool allowNone) const {
        const uint32_t total = reader.remaining;
        uint32_t index, seen = 0;
        while (reader.nextIndex(index)) {
            if (index >= limit && !(allowNone && index == 0xFFFFFFFFu)) {
                return false;
            }
            ++seen;
        }
        return seen == total;
    }

    bool streams() const {
        const uint32_t widths = at(kVisibilityHeaderRunWidths);
        const uint64_t objectBits =
            uint64_t{(widths & 31u) + ((widths >> 5) & 31u)} * at(kVisibilityHeaderObjectRunCount);
        const uint64_t areaBits =
            uint64_t{((widths >> 10) & 31u) + ((widths >> 15) & 31u)} * at(kVisibilityHeaderAreaRunCount);
        return (at(kVisibilityHeaderObjectRuns) == 0 ||
                range(at(kVisibilityHeaderObjectRuns), (objectBits + 31u) >> 5, 4)) &&
               (at(kVisibilityHeaderAreaRuns) == 0 ||
                range(at(kVisibilityHeaderAreaRuns), (areaBits + 31u) >> 5, 4));
    }

    // A BSP from one node: every node and plane inside the block, every cell child below the cell count.
    bool bsp(uint64_t zone, uint32_t start, uint32_t cellCount) const {
        const uint64_t nodesAt = zone + at(zone + kZoneBspNodes);
        const uint64_t planesAt = zone + at(zone + kZoneBspPlanes);
        if (at(zone + kZoneBspNodes) == 0 || at(zone + kZoneBspPlanes) == 0) {
            return false;
        }
        uint32_t stack[64];
        int32_t count = 0;
        uint32_t visited = 0;
        stack[count++] = start;
        while (count > 0) {
            const uint32_t node = stack[--count];
            if (++visited > kBspMostSteps ||
                !range(nodesAt + uint64_t{node} * kCellBspNodeBytes, 1, kCellBspNodeBytes)) {
                return false;
            }
            const uint64_t nodeAt = nodesAt + uint64_t{node} * kCellBspNodeBytes;
            const uint32_t w0 = at(nodeAt), w1 = at(nodeAt + 4);
            if (!range(planesAt + uint64_t{w0 & kBspPlaneMask} * kCellBspPlaneBytes, 1, kCellBspPlaneBytes)) {
                return false;
            }
            const uint32_t children[2] = {w1 >> 16, w1 & 0xFFFFu};
            const bool isCell[2] = {(w0 & kBspFrontIsCell) != 0, (w0 & kBspBackIsCell) != 0};
            for (int c = 0; c < 2; ++c) {
                if (isCell[c]) {
                    if (children[c] != kNoCell && children[c] >= cellCount) {
                        return false;
                    }
                } else if (count >= 64) {
                    return false;
                } else {
                    stack[count++] = children[c];
                }
            }
        }
        return true;
    }

    bool zoneRecord(uint64_t zone, const PackedKdTree& topTree, const uint8_t* zoneTable) const {
        if (!range(zone, 1, kZoneRecordBytes)) {
            return false;
        }
        const uint32_t treeWord = at(zone + kZoneTree);
        const uint32_t width = treeWord & 31u;
        const uint32_t cellCount = at(zone + kZoneCounts) & 0xFFFFu;
        if (cellCount > kZoneMostCells) {
            return false;
        }
        PackedKdTree cells;
        if (!tree(zone, treeWord >> 5, at(zone + kZoneTreeKinds), at(zone + kZoneSplits),
                  static_cast<int32_t>(at(zone + kZoneSplitCount)), cells)) {
            return false;
        }
        if (at(zone + kZoneLeafValues) != 0 && cells.nodeCount > 0) {
            const uint32_t leaves =
                cells.nodeCount - static_cast<uint32_t>(innerCountThrough(cells, cells.nodeCount - 1));
            const uint64_t streamAt = zone + at(zone + kZoneLeafValues);
            if (width == 0 || !range(streamAt, (uint64_t{width} * leaves + 31u) >> 5, 4)) {
                return false;
            }
            const uint32_t allOnes = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
            for (uint32_t leaf = 0; leaf < leaves; ++leaf) {
                const uint32_t value = readBitField(data.bytes() + streamAt, uint64_t{width} * leaf, width);
                if ((value >> (width - 1u)) == 0) {
                    if (value >= cellCount) {
                        return false;
                    }
                } else if (value != allOnes && !bsp(zone, value & (allOnes >> 1), cellCount)) {
                    return false;
                }
            }
        }
        const uint32_t cellTable = at(zone + kZoneCells);
        if (cellTable == 0) {
            return true;
        }
        if (!range(zone + cellTable, cellCount, kCellEntryBytes)) {
            return false;
        }
        for (uint32_t c = 0; c < cellCount; ++c) {
            if (!cellEntry(zone, zone + cellTable + uint64_t{c} * kCellEntryBytes, topTree, zoneTable)) {
                return false;
            }
        }
        return true;
    }

    bool cellEntry(uint64_t zone, uint64_t entry, const PackedKdTree& topTree,
                   const uint8_t* zoneTable) const {
        const uint64_t items = zone + at(zone + kZoneItems);
        const uint32_t first = at(entry), count = at(entry + 4);
        if (count > 0 && (at(zone + kZoneItems) == 0 ||
                          !range(items + uint64_t{first} * kCellItemBytes, count, kCellItemBytes))) {
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (!cellItem(items + (uint64_t{first} + i) * kCellItemBytes, topTree, zoneTable)) {
                return false;
            }
        }
        if (!runs(IndexRunReader::objects(data, at(entry + 8), at(entry + 12)), data.objectCount(), false)) {
            return false;
        }
        const uint32_t areaCount = at(kVisibilityHeaderAreaCount);
        if (at(entry + 20) == 0) {
            const uint32_t area = at(entry + 16);
            return area < areaCount || area == 0xFFFFFFFFu;
        }
        return runs(IndexRunReader::areas(data, at(entry + 16), at(entry + 20)), areaCount, false);
    }

    bool cellItem(uint64_t item, const PackedKdTree& topTree, const uint8_t* zoneTable) const {
        const uint32_t w0 = at(item), w1 = at(item + 4), w3 = at(item + 12);
        if ((w0 >> kCellItemAxisShift) > 2u) {
            return false;
        }
        if ((w0 & kCellItemGated) != 0) {
            if (!gates(at(item + 8)) ||
                !range(uint64_t{at(kVisibilityHeaderPolygons)} + uint64_t{w3 >> 12} * kPolygonEntryBytes, 2,
                       kPolygonEntryBytes)) {
                return false;
            }
        }
        if ((w0 & kCellItemOpening) != 0) {
            return true;
        }
        const uint32_t target = w0 & kCellItemTargetMask;
        if (target >= topTree.nodeCount || zoneTable == nullptr) {
            return false;
        }
        uint32_t targetZone;
        std::memcpy(&targetZone, zoneTable + target * 4u, 4);
        if (targetZone == 0 || !range(targetZone, 1, kZoneRecordBytes)) {
            return false;
        }
        return (w1 >> 16) < (at(uint64_t{targetZone} + kZoneCounts) & 0xFFFFu);
    }

    bool areaTables() const {
        const uint32_t areaCount = at(kVisibilityHeaderAreaCount);
        const uint64_t areas = at(kVisibilityHeaderAreas);
        if (areas == 0) {
            return true;
        }
        if (!range(areas, areaCount, kAreaEntryBytes)) {
            return false;
        }
        const uint64_t portals = at(kVisibilityHeaderAreaPortals);
        for (uint32_t a = 0; a < areaCount; ++a) {
            const uint32_t first = at(areas + uint64_t{a} * kAreaEntryBytes);
            const uint32_t count = at(areas + uint64_t{a} * kAreaEntryBytes + 4);
            if (count > 0 && !range(portals + uint64_t{first} * kAreaPortalBytes, count, kAreaPortalBytes)) {
                return false;
            }
            for (uint32_t p = 0; p < count; ++p) {
                const uint64_t portal = portals + (uint64_t{first} + p) * kAreaPortalBytes;
                const uint32_t w0 = at(portal);
                if ((w0 & kAreaPortalTargetMask) >= areaCount || (w0 >> 30) > 2u) {
                    return false;
                }
                if ((w0 & kAreaPortalPolygon) != 0) {
                    const uint32_t polygon = at(portal + 12);
                    if (!gates(at(portal + 8)) || (polygon & 0xFFFu) < 3u ||
                        !range(uint64_t{at(kVisibilityHeaderPolygons)} +
                                   uint64_t{polygon >> 12} * kPolygonEntryBytes,
                               polygon & 0xFFFu, kPolygonEntryBytes)) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    bool check() const {
        if (size < kVisibilityHeaderBytes) {
            return false;
        }
        const uint32_t objects = data.objectCount();
        const uint32_t portals = data.portalCount();
        if (!range(at(kVisibilityHeaderObjectBoxes), at(kVisibilityHeaderObjectBoxes) != 0 ? objects : 0,
                   kObjectBoxBytes) ||
            !range(at(kVisibilityHeaderObjectRanges), at(kVisibilityHeaderObjectRanges) != 0 ? objects : 0,
                   kObjectRangeBytes) ||
            (at(kVisibilityHeaderObjectsUnmapped) == 0 &&
             !range(at(kVisibilityHeaderObjectSlots), objects, 4)) ||
            !range(at(kVisibilityHeaderPortalSlots), portals, 4) || !streams() || !areaTables()) {
            return false;
        }
        const uint32_t nodeCount = at(kVisibilityHeaderTopTree) >> 5;
        const uint32_t splitOffset = at(kVisibilityHeaderTopTreeSplits);
        PackedKdTree top;
        if (!tree(0, nodeCount, at(kVisibilityHeaderTopTreeKinds), splitOffset,
                  splitOffset != 0 ? nodeCount : 0, top)) {
            return false;
        }
        const uint32_t slots = at(kVisibilityHeaderZoneSlotCount);
        const uint32_t width = at(kVisibilityHeaderZonePathWidth);
        if (width > 64u || slots > (1u << 26) ||
            (at(kVisibilityHeaderFirstCells) != 0 &&
             !range(at(kVisibilityHeaderFirstCells), uint64_t{slots} + 1u, 4)) ||
            (at(kVisibilityHeaderZonePaths) != 0 &&
             !range(at(kVisibilityHeaderZonePaths), (uint64_t{slots} * width + 31u) >> 5, 4)) ||
            (at(kVisibilityHeaderNodeReach) != 0 && !range(at(kVisibilityHeaderNodeReach), nodeCount, 4))) {
            return false;
        }
        const uint32_t zoneTableOffset = at(kVisibilityHeaderZoneTable);
        if (zoneTableOffset == 0 || nodeCount == 0) {
            return true;
        }
        if (!range(zoneTableOffset, nodeCount, 4)) {
            return false;
        }
        const uint8_t* zoneTable = data.bytes() + zoneTableOffset;
        for (uint32_t k = 0; k < nodeCount; ++k) {
            uint32_t zone;
            std::memcpy(&zone, zoneTable + k * 4u, 4);
            if (zone != 0 && !zoneRecord(zone, top, zoneTable)) {
                return false;
            }
        }
        return true;
    }
};

} // namespace

bool checkVisibilityLayout(const VisibilityData& data) {
    if ((data.word(0) & 0xFFFFu) != kVisibilityDataVersion) {
        return false;
    }
    const LayoutChecker checker{data, data.word(kVisibilityHeaderTotalSize)};
    return checker.check();
}

} // namespace vireo
