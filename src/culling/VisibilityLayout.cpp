/*
 * Reads the packed bit streams of a visibility block and decides whether a block's sections can be
 * walked without leaving it. The run readers turn (first, length) pairs into single indices. The
 * checker takes the block's stated size as its bound and works from the header through the run
 * streams, area tables and top tree to the zones, their cells and the cells' items. Later steps
 * read through offsets that earlier ones have bounded, so the order matters. Marks and saved
 * prefix sums, shared by the whole check, keep sections that several owners share from being read
 * again for each owner.
 */
#include "culling/VisibilityLayout.h"
#include <cstdio>

#include "core/memory/MemoryManager.h"
#include "culling/PackedKdTree.h"

#include <algorithm>
#include <cstring>

namespace vireo {

// Fields are packed from the low bit of each 32-bit word upwards and may straddle two words. With
// position 30 and width 5, word 0 gives its top 2 bits and word 1, shifted left by 2, supplies the
// other 3. The width must not exceed 32.
uint32_t readBitField(const uint8_t* stream, uint64_t position, uint32_t width) {
    if (width == 0) {
        return 0;
    }
    const uint64_t word = position >> 5;
    const uint32_t shift = static_cast<uint32_t>(position & 31u);
    uint32_t low;
    std::memcpy(&low, stream + word * 4u, 4);
    uint64_t bits = low >> shift;
    // The second word is read only when the field really reaches into it, so a field that ends
    // with the stream's last word causes no read behind the stream.
    if (shift + width > 32u) {
        uint32_t high;
        std::memcpy(&high, stream + (word + 1u) * 4u, 4);
        bits |= uint64_t{high} << (32u - shift);
    }
    // Shifting a 32-bit 1 by 32 is undefined, so the full width skips the mask.
    return width >= 32u ? static_cast<uint32_t>(bits) : static_cast<uint32_t>(bits & ((1u << width) - 1u));
}

namespace {

// count is a number of indices, not of runs. The end is that of the whole stream, not of the
// caller's range, so a firstRun past runCount starts behind endBit and yields nothing. Bit
// positions are 64-bit because runs times widths can pass 2^32.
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

// The widths word holds four 5-bit fields, the object stream's in bits 0 to 9. A low part of 106
// means 10 bits for the first index (106 & 31) and 3 for the length (106 >> 5).
IndexRunReader IndexRunReader::objects(const VisibilityData& data, uint32_t firstRun, uint32_t count) {
    const uint32_t widths = data.word(kVisibilityHeaderRunWidths);
    return layoutRunReader(data, data.word(kVisibilityHeaderObjectRuns),
                           data.word(kVisibilityHeaderObjectRunCount), widths & 31u, (widths >> 5) & 31u,
                           firstRun, count);
}

// Same as for objects, with the widths taken from bits 10 to 19 of the shared word.
IndexRunReader IndexRunReader::areas(const VisibilityData& data, uint32_t firstRun, uint32_t count) {
    const uint32_t widths = data.word(kVisibilityHeaderRunWidths);
    return layoutRunReader(data, data.word(kVisibilityHeaderAreaRuns),
                           data.word(kVisibilityHeaderAreaRunCount), (widths >> 10) & 31u,
                           (widths >> 15) & 31u, firstRun, count);
}

// Hands out the current run index by index and decodes the next one when it is used up. A run of
// length 0 hands out nothing and the loop moves on. With count 2 and a run of first 7, length 3,
// the caller gets 7 and 8, then false.
bool IndexRunReader::nextIndex(uint32_t& out) {
    while (remaining > 0) {
        if (left > 0) {
            out = next++;
            --left;
            --remaining;
            return true;
        }
        const uint64_t runBits = uint64_t{firstBits} + lengthBits;
        // Runs of zero bits would never advance the position, so they end the reading, as does a
        // run that would cross the end of the stream. Clearing remaining makes later calls return
        // false as well.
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

inline constexpr MemoryLabel kMemLabelLayoutCheck = 58;
// Runs between two saved positions of a run index: a look-up walks at most this many.
inline constexpr uint32_t kLayoutRunStride = 128;

// Words of scratch for the check, freed with it; empty when there was no memory.
class LayoutScratch {
public:
    LayoutScratch() = default;
    LayoutScratch(const LayoutScratch&) = delete;
    LayoutScratch& operator=(const LayoutScratch&) = delete;
    ~LayoutScratch() {
        if (m_words != nullptr) {
            freeLabeled(m_words, kMemLabelLayoutCheck);
        }
    }
    // Call it once per object: a second call would overwrite the pointer without freeing the first
    // allocation. The words are not filled here, so each user writes them before reading.
    bool allocate(uint64_t count) {
        m_words =
            static_cast<uint64_t*>(allocateLabeled(count * sizeof(uint64_t), alignof(uint64_t),
                                                   kMemLabelLayoutCheck, kAllocMayFail, __FILE__, __LINE__));
        return m_words != nullptr;
    }
    uint64_t* words() const { return m_words; }

private:
    uint64_t* m_words = nullptr;
};

// Records of one kind that lie at word positions of the block and are each checked once: every position
// links to the next one not yet checked of the same record stride, so a range that many cells share, or
// ranges that overlap, cost one check per record in all.
class LayoutCheckedRecords {
public:
    bool prepare(uint64_t blockWords) {
        // The extra stride gives the link out of a record that ends with the block a place to
        // land. Those last entries are never marked, so a search stops there.
        m_count = blockWords + kStrideWords;
        if (!m_next.allocate(m_count)) {
            return false;
        }
        for (uint64_t w = 0; w < m_count; ++w) {
            m_next.words()[w] = w;
        }
        return true;
    }
    // The first unchecked record position at or after word w (same stride).
    uint64_t firstUnchecked(uint64_t w) const {
        uint64_t* next = m_next.words();
        while (next[w] != w) {
            // Shortens the chain while following it, so repeated searches over a long checked
            // stretch stay cheap.
            next[w] = next[next[w]];
            w = next[w];
        }
        return w;
    }
    void markChecked(uint64_t w) const { m_next.words()[w] = w + kStrideWords; }

    static constexpr uint64_t kStrideWords = 4; // the 16-byte records: cell items and area portals

private:
    LayoutScratch m_next;
    uint64_t m_count = 0;
};

// The once-only marks of one record kind for ranges at any byte offset: a range's records lie at one
// offset modulo 4, and each of the four offsets keeps marks of its own (made when first needed), so a
// range that does not start on a word is checked at its own bytes.
class LayoutCheckedRecordPhases {
public:
    void setBlockWords(uint64_t blockWords) { m_blockWords = blockWords; }
    // Calls check(byte offset) for every record of the range not checked before. False when a check fails
    // or the marks cannot be made.
    template <typename Check> bool checkRange(uint64_t firstByte, uint32_t count, Check check) {
        if (count == 0) {
            return true;
        }
        const uint32_t phase = static_cast<uint32_t>(firstByte & 3u);
        LayoutCheckedRecords& records = m_phases[phase];
        if (!m_prepared[phase]) {
            if (!records.prepare(m_blockWords)) {
                return false;
            }
            m_prepared[phase] = true;
        }
        const uint64_t first = firstByte >> 2;
        const uint64_t end = first + uint64_t{count} * LayoutCheckedRecords::kStrideWords;
        for (uint64_t w = records.firstUnchecked(first); w < end; w = records.firstUnchecked(w)) {
            if (!check(w * 4u + phase)) {
                return false;
            }
            records.markChecked(w);
        }
        return true;
    }

private:
    LayoutCheckedRecords m_phases[4];
    bool m_prepared[4] = {};
    uint64_t m_blockWords = 0;
};

// One of the two index run streams, with the index count and the number of runs that reach past the
// limit saved before every kLayoutRunStride-th run, so that a cell's runs are checked by their bounds in a
// bounded number of steps however many indices and runs they span.
class LayoutRunIndex {
public:
    bool prepare(const VisibilityData& data, uint32_t streamOffset, uint32_t runCount, uint32_t firstBits,
                 uint32_t lengthBits, uint32_t limit) {
        m_stream = streamOffset != 0 ? data.bytes() + streamOffset : nullptr;
        m_runCount = runCount;
        m_firstBits = firstBits;
        m_lengthBits = lengthBits;
        m_limit = limit;
        // Nothing is saved in these cases. cellRunsFit settles each of them before it touches the
        // saved words, and the two conditions have to stay in step.
        if (m_stream == nullptr || runCount == 0 || lengthBits == 0) {
            return true;
        }
        // One pair per started stride plus one for the end: 300 runs need pairs for runs 0, 128
        // and 256.
        const uint64_t saved = uint64_t{runCount} / kLayoutRunStride + 1;
        if (!m_saved.allocate(saved * 2)) {
            return false;
        }
        uint64_t indices = 0, reaching = 0;
        for (uint32_t r = 0; r < runCount; ++r) {
            if (r % kLayoutRunStride == 0) {
                m_saved.words()[2 * (r / kLayoutRunStride)] = indices;
                m_saved.words()[2 * (r / kLayoutRunStride) + 1] = reaching;
            }
            uint32_t first, length;
            run(r, first, length);
            indices += length;
            reaching += reachesPast(first, length) ? 1 : 0;
        }
        // When the run count is a multiple of the stride, the loop stops before writing the last
        // pair. The binary search in cellRunsFit can read that pair, so it is filled here with the
        // totals.
        if (runCount % kLayoutRunStride == 0) {
            m_saved.words()[2 * (runCount / kLayoutRunStride)] = indices;
            m_saved.words()[2 * (runCount / kLayoutRunStride) + 1] = reaching;
        }
        return true;
    }

    // Whether the count indices read from run firstRun on exist and all lie below the limit, exactly as
    // IndexRunReader would hand them out (a last run is cut to the indices still wanted).
    bool cellRunsFit(uint32_t firstRun, uint32_t count) const {
        if (m_stream == nullptr || count == 0) {
            return true; // the reader hands out nothing and is asked for nothing
        }
        if (m_lengthBits == 0 || firstRun >= m_runCount) {
            return false;
        }
        uint64_t startIndices, startReaching;
        prefix(firstRun, startIndices, startReaching);
        const uint64_t target = startIndices + count;
        // The last saved position still short of the target, then run by run to the run that reaches it.
        uint64_t lowSaved = firstRun / kLayoutRunStride;
        uint64_t highSaved = uint64_t{m_runCount} / kLayoutRunStride;
        // The pair at or before firstRun is always short of the target because count is above 0,
        // so the search has a valid lower end. Rounding the middle up makes lowSaved = middle
        // advance; rounding down could loop forever.
        while (lowSaved < highSaved) {
            const uint64_t middle = (lowSaved + highSaved + 1) / 2;
            if (savedIndices(middle) < target) {
                lowSaved = middle;
            } else {
                highSaved = middle - 1;
            }
        }
        // The saved position can lie before firstRun, whose earlier runs do not belong to the
        // cell.
        uint32_t r = std::max(firstRun, static_cast<uint32_t>(lowSaved * kLayoutRunStride));
        uint64_t indices, reaching;
        prefix(r, indices, reaching);
        for (; r < m_runCount; ++r) {
            uint32_t first, length;
            run(r, first, length);
            if (indices + length >= target) {
                const uint64_t taken = target - indices;
                // Equal reaching counts mean that no run from firstRun up to this one went past
                // the limit. This last run is not in the count and is judged by the taken part
                // alone.
                return reaching == startReaching && uint64_t{first} + taken <= m_limit;
            }
            indices += length;
            reaching += reachesPast(first, length) ? 1 : 0;
        }
        // The stream ran out before count indices were found.
        return false;
    }

private:
    void run(uint32_t r, uint32_t& first, uint32_t& length) const {
        const uint64_t at = (uint64_t{m_firstBits} + m_lengthBits) * r;
        first = readBitField(m_stream, at, m_firstBits);
        length = readBitField(m_stream, at + m_firstBits, m_lengthBits);
    }
    // An empty run is never counted, whatever its first index, since it hands out nothing.
    bool reachesPast(uint32_t first, uint32_t length) const {
        return length > 0 && uint64_t{first} + length > m_limit;
    }
    uint64_t savedIndices(uint64_t saved) const { return m_saved.words()[2 * saved]; }
    // The indices and the runs reaching past the limit among runs 0..r-1.
    void prefix(uint32_t r, uint64_t& indices, uint64_t& reaching) const {
        const uint32_t saved = r / kLayoutRunStride;
        indices = m_saved.words()[2 * saved];
        reaching = m_saved.words()[2 * saved + 1];
        for (uint32_t k = saved * kLayoutRunStride; k < r; ++k) {
            uint32_t first, length;
            run(k, first, length);
            indices += length;
            reaching += reachesPast(first, length) ? 1 : 0;
        }
    }

    const uint8_t* m_stream = nullptr;
    uint32_t m_runCount = 0;
    uint32_t m_firstBits = 0;
    uint32_t m_lengthBits = 0;
    uint32_t m_limit = 0;
    LayoutScratch m_saved;
};

// Each method returns false at the first violation, which ends the whole check. The marks are
// mutable because const methods record progress in them; a mark means a record has passed, so it
// never has to hold a failure.
struct LayoutChecker {
    const VisibilityData& data;
    uint64_t size;
    mutable LayoutCheckedRecordPhases checkedItems;
    mutable LayoutCheckedRecordPhases checkedAreaPortals;
    LayoutRunIndex objectRuns;
    LayoutRunIndex areaRuns;
    // Cell entries whose runs were found good, by word position (their runs do not depend on the zone).
    LayoutScratch checkedCellRuns;

    LayoutChecker(const VisibilityData& block, uint64_t blockSize) : data(block), size(blockSize) {}

    // An empty range passes at any offset, 0 included. Otherwise the offset must be non-zero, on a
    // 4-byte boundary, and the end may touch the size but not pass it: in a 0x200 byte block, four
    // words at 0x1F0 fit and five do not.
    bool range(uint64_t offset, uint64_t count, uint64_t elementBytes) const {
        if (count == 0) {
            return true;
        }
        return offset != 0 && (offset & 3u) == 0 && offset + count * elementBytes <= size;
    }
    // Does no bounds check, so the word must lie in a range accepted before. The narrowing loses
    // nothing for such offsets, because the size itself comes from a 32-bit word.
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
        // The count is signed so that a negative stored value is refused here rather than turning
        // into a huge one.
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
        // Runs up to nodeCount itself so that the directory entry at the end is compared too when
        // the count is a multiple of 16. The comparison comes before node j is counted, since the
        // directory gives the inner nodes before j.
        for (uint32_t j = 0; j <= nodeCount; ++j) {
            if ((j & 15u) == 0 && j > 0 &&
                countInnerNodesBefore(out.directory, nodeCount, j) != static_cast<int32_t>(inner)) {
                return false;
            }
            if (j < nodeCount && out.kind(j) != kKdLeaf) {
                ++inner;
                // The n-th inner node has its children at 2n-1 and 2n: the root gets 1 and 2, the
                // next inner node 3 and 4. The upper child must exist and the lower must lie
                // behind its parent, which rules out cycles.
                const uint64_t upper = 2u * uint64_t{inner};
                if (upper >= nodeCount || upper - 1u <= j) {
                    return false;
                }
            }
        }
        // Comes last because the walk reads kinds and child indices without bounds checks and
        // relies on the loop above.
        return depthFits(out);
    }

    // Walks the tree with an explicit stack, each entry carrying its depth. An inner node is
    // replaced by its two children, so the stack grows by at most one entry per level, and the
    // depth limit therefore limits the stack as well.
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

    // The word packs the first table entry in its upper 20 bits and the count in the lower 12:
    // 0x5003 is three entries from entry 5, at bytes 20 to 31 of the table.
    bool gates(uint32_t gateWord) const {
        const uint64_t first = gateWord >> 12, count = gateWord & 0xFFFu;
        const uint64_t table = at(kVisibilityHeaderGates);
        // The table is tested for 0 separately because a non-zero first entry makes the sum
        // non-zero, and range would then accept an absent table.
        if (!range(table + first * 4u, count, 4) || (count > 0 && table == 0)) {
            return false;
        }
        for (uint64_t g = 0; g < count; ++g) {
            const int32_t gate = static_cast<int32_t>(at(table + (first + g) * 4u));
            // Negative entries pass; others must be portal indices.
            if (gate >= static_cast<int32_t>(data.portalCount())) {
                return false;
            }
        }
        return true;
    }

    // Bounds both streams in whole words: 10 runs of 7 + 3 bits are 100 bits, hence 4 words. An
    // absent stream passes. This must precede the run indexes, which decode every run.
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
            // The front child is in the upper half of the second word, the back child in the
            // lower. A flag in the first word tells for each whether it is a cell or another node.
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

    // The record's own range comes first, as everything after it reads the record's words. Offsets
    // inside it count from the zone, not from the block.
    bool zoneRecord(uint64_t zone, const PackedKdTree& topTree, const uint8_t* zoneTable) const {
        if (!range(zone, 1, kZoneRecordBytes)) {
            return false;
        }
        // The low 5 bits are the width of a leaf value, the rest the node count of the cell tree.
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
            // Only leaves have a stored value, packed one after the other, so their number is the
            // node count less the inner nodes.
            const uint32_t leaves =
                cells.nodeCount - static_cast<uint32_t>(innerCountThrough(cells, cells.nodeCount - 1));
            const uint64_t streamAt = zone + at(zone + kZoneLeafValues);
            if (width == 0 || !range(streamAt, (uint64_t{width} * leaves + 31u) >> 5, 4)) {
                return false;
            }
            const uint32_t allOnes = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
            for (uint32_t leaf = 0; leaf < leaves; ++leaf) {
                const uint32_t value = readBitField(data.bytes() + streamAt, uint64_t{width} * leaf, width);
                // A clear top bit means a cell index, a set one a BSP start node in the remaining
                // bits, and all ones is accepted as it is. With width 5, 3 is cell 3, 18 starts at
                // BSP node 2 and 31 needs no further check.
                if ((value >> (width - 1u)) == 0) {
                    if (value >= cellCount) {
                        return false;
                    }
                } else if (value != allOnes && !bsp(zone, value & (allOnes >> 1), cellCount)) {
                    return false;
                }
            }
        }
        // The queries read a visited cell's entry at the zone plus this offset, so a zone with cells has
        // a table of them.
        const uint32_t cellTable = at(zone + kZoneCells);
        if (cellTable == 0) {
            return cellCount == 0;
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

    // The entry's first two words are a range of items, counted in items from the zone's item
    // section. The range is bounded before itemRange, whose marks and reads need records inside
    // the block.
    bool cellEntry(uint64_t zone, uint64_t entry, const PackedKdTree& topTree,
                   const uint8_t* zoneTable) const {
        const uint64_t items = zone + at(zone + kZoneItems);
        const uint32_t first = at(entry), count = at(entry + 4);
        if (count > 0 && (at(zone + kZoneItems) == 0 ||
                          !range(items + uint64_t{first} * kCellItemBytes, count, kCellItemBytes))) {
            return false;
        }
        if (count > 0 && !itemRange(items + uint64_t{first} * kCellItemBytes, count, topTree, zoneTable)) {
            return false;
        }
        return cellRuns(entry);
    }

    // The items of a range not checked before (as part of this range or another).
    bool itemRange(uint64_t firstItem, uint32_t count, const PackedKdTree& topTree,
                   const uint8_t* zoneTable) const {
        fprintf(stderr, "DBG check items %lu count %u\n", (unsigned long)firstItem, count);
        // Checking an item once is enough even when zones share it: cellItem depends on the item,
        // the top tree and the zone table, none of which change from zone to zone.
        return checkedItems.checkRange(firstItem, count,
                                       [&](uint64_t item) { return cellItem(item, topTree, zoneTable); });
    }

    // The object and area runs of a cell entry, each by its bounds; an entry whose runs were good once
    // is not read again (another zone sharing the cell table).
    bool cellRuns(uint64_t entry) const {
        // One bit per 32-bit word of the block: an entry at byte 0x400 is word 256, so bit 0 of
        // scratch word 4.
        uint64_t& seenWord = checkedCellRuns.words()[(entry >> 2) >> 6];
        const uint64_t seenBit = uint64_t{1} << ((entry >> 2) & 63u);
        if ((seenWord & seenBit) != 0) {
            return true;
        }
        if (!objectRuns.cellRunsFit(at(entry + 8), at(entry + 12))) {
            return false;
        }
        // With a run count of 0 the word at 16 is not a run number but a single area index, and
        // 0xFFFFFFFF is let through as well.
        if (at(entry + 20) == 0) {
            const uint32_t area = at(entry + 16);
            if (area >= at(kVisibilityHeaderAreaCount) && area != 0xFFFFFFFFu) {
                return false;
            }
        } else if (!areaRuns.cellRunsFit(at(entry + 16), at(entry + 20))) {
            return false;
        }
        seenWord |= seenBit;
        return true;
    }

    // A gated item needs its gates and two polygon entries. An opening ends there; any other item
    // must name a top tree node with a zone and, in the upper half of its second word, a cell of
    // that zone.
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
        // The target zone may come later in the block and not have been checked yet, so its record
        // is bounded here before its cell count is read.
        if (targetZone == 0 || !range(targetZone, 1, kZoneRecordBytes)) {
            return false;
        }
        return (w1 >> 16) < (at(uint64_t{targetZone} + kZoneCounts) & 0xFFFFu);
    }

    // Needs prepareScratch to have run, since the portal marks take their size from it. A block
    // without an area table passes.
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
            // Areas may share portal ranges: each portal record is checked once.
            if (!checkedAreaPortals.checkRange(
                    portals + uint64_t{first} * kAreaPortalBytes, count,
                    [&](uint64_t portal) { return areaPortal(portal, areaCount); })) {
                return false;
            }
        }
        return true;
    }

    // The target must be an existing area and the top two bits at most 2. With the polygon flag,
    // the last word packs the first polygon entry above a 12-bit count of at least 3: 0x7004 is
    // four entries from entry 7.
    bool areaPortal(uint64_t portal, uint32_t areaCount) const {
        const uint32_t w0 = at(portal);
        if ((w0 & kAreaPortalTargetMask) >= areaCount || (w0 >> 30) > 2u) {
            return false;
        }
        if ((w0 & kAreaPortalPolygon) != 0) {
            const uint32_t polygon = at(portal + 12);
            if (!gates(at(portal + 8)) || (polygon & 0xFFFu) < 3u ||
                !range(uint64_t{at(kVisibilityHeaderPolygons)} + uint64_t{polygon >> 12} * kPolygonEntryBytes,
                       polygon & 0xFFFu, kPolygonEntryBytes)) {
                return false;
            }
        }
        return true;
    }

    // The scratch of the checks: the once-only record marks and the two run indexes.
    bool prepareScratch() {
        const uint64_t blockWords = size >> 2;
        const uint64_t cellRunWords = (blockWords >> 6) + 1;
        checkedItems.setBlockWords(blockWords);
        checkedAreaPortals.setBlockWords(blockWords);
        if (!checkedCellRuns.allocate(cellRunWords)) {
            return false;
        }
        // The bits start at zero, meaning that no cell entry has passed yet.
        std::memset(checkedCellRuns.words(), 0, cellRunWords * sizeof(uint64_t));
        const uint32_t widths = at(kVisibilityHeaderRunWidths);
        return objectRuns.prepare(data, at(kVisibilityHeaderObjectRuns), at(kVisibilityHeaderObjectRunCount),
                                  widths & 31u, (widths >> 5) & 31u, data.objectCount()) &&
               areaRuns.prepare(data, at(kVisibilityHeaderAreaRuns), at(kVisibilityHeaderAreaRunCount),
                                (widths >> 10) & 31u, (widths >> 15) & 31u, at(kVisibilityHeaderAreaCount));
    }

    // The distinct zone records the zone table names, in block order.
    bool zoneOffsets(const uint8_t* zoneTable, uint32_t nodeCount, LayoutScratch& out,
                     uint64_t& count) const {
        if (!out.allocate(nodeCount)) {
            return false;
        }
        count = 0;
        for (uint32_t k = 0; k < nodeCount; ++k) {
            uint32_t zone;
            std::memcpy(&zone, zoneTable + k * 4u, 4);
            if (zone != 0) {
                out.words()[count++] = zone;
            }
        }
        std::sort(out.words(), out.words() + count);
        count = static_cast<uint64_t>(std::unique(out.words(), out.words() + count) - out.words());
        return true;
    }

    bool check() {
        // All header words are read below without further checks, so the size has to cover the
        // header first.
        if (size < kVisibilityHeaderBytes) {
            return false;
        }
        const uint32_t objects = data.objectCount();
        const uint32_t portals = data.portalCount();
        // An absent box or range section is given a count of 0 and passes; the object slots are
        // required only when the word at 0x4c is 0. The last three calls depend on their order:
        // stream bounds, then the scratch that decodes the streams, then the area tables that use
        // its marks.
        if (!range(at(kVisibilityHeaderObjectBoxes), at(kVisibilityHeaderObjectBoxes) != 0 ? objects : 0,
                   kObjectBoxBytes) ||
            !range(at(kVisibilityHeaderObjectRanges), at(kVisibilityHeaderObjectRanges) != 0 ? objects : 0,
                   kObjectRangeBytes) ||
            (at(kVisibilityHeaderObjectsUnmapped) == 0 &&
             !range(at(kVisibilityHeaderObjectSlots), objects, 4)) ||
            !range(at(kVisibilityHeaderPortalSlots), portals, 4) || !streams() || !prepareScratch() ||
            !areaTables()) {
            return false;
        }
        const uint32_t nodeCount = at(kVisibilityHeaderTopTree) >> 5;
        const uint32_t splitOffset = at(kVisibilityHeaderTopTreeSplits);
        PackedKdTree top;
        // The top tree has either one split per node or none at all.
        if (!tree(0, nodeCount, at(kVisibilityHeaderTopTreeKinds), splitOffset,
                  splitOffset != 0 ? nodeCount : 0, top)) {
            return false;
        }
        const uint32_t slots = at(kVisibilityHeaderZoneSlotCount);
        const uint32_t width = at(kVisibilityHeaderZonePathWidth);
        // First cells has one entry more than there are slots, so entry s + 1 can be read for the
        // last slot too. Zone paths are packed bits: 100 slots of width 6 are 600 bits, hence 19
        // words.
        if (width > 64u || slots > (1u << 26) ||
            (at(kVisibilityHeaderFirstCells) != 0 &&
             !range(at(kVisibilityHeaderFirstCells), uint64_t{slots} + 1u, 4)) ||
            (at(kVisibilityHeaderZonePaths) != 0 &&
             !range(at(kVisibilityHeaderZonePaths), (uint64_t{slots} * width + 31u) >> 5, 4)) ||
            (at(kVisibilityHeaderNodeReach) != 0 && !range(at(kVisibilityHeaderNodeReach), nodeCount, 4))) {
            return false;
        }
        const uint32_t zoneTableOffset = at(kVisibilityHeaderZoneTable);
        // Without a zone table or nodes there are no zones to reach, and what has been checked so
        // far is the whole layout.
        if (zoneTableOffset == 0 || nodeCount == 0) {
            return true;
        }
        if (!range(zoneTableOffset, nodeCount, 4)) {
            return false;
        }
        // Several nodes may name one zone record: it is checked once.
        const uint8_t* zoneTable = data.bytes() + zoneTableOffset;
        LayoutScratch zones;
        uint64_t zoneCount = 0;
        if (!zoneOffsets(zoneTable, nodeCount, zones, zoneCount)) {
            return false;
        }
        for (uint64_t z = 0; z < zoneCount; ++z) {
            if (!zoneRecord(zones.words()[z], top, zoneTable)) {
                return false;
            }
        }
        return true;
    }
};

} // namespace

// Only the low half of the first word is compared, which also refuses a dead-marked block, whose
// low half is 0xC0DE. The bound is the size the block states about itself, so the caller must have
// made sure that many bytes are present and in native order. Running out of scratch memory gives
// false too, so false does not always mean a bad layout.
bool checkVisibilityLayout(const VisibilityData& data) {
    if ((data.word(0) & 0xFFFFu) != kVisibilityDataVersion) {
        return false;
    }
    LayoutChecker checker(data, data.word(kVisibilityHeaderTotalSize));
    return checker.check();
}

} // namespace vireo
