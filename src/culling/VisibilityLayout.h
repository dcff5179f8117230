#pragma once
// The records inside a visibility data block that the queries walk, and the check that a block's whole
// layout lies inside it. Every offset is a byte offset from the block's first byte unless said otherwise.
//
// Zone record (reached through the zone table, one 32-bit offset per top-tree node, 0: no zone):
//   0x00 zone box (6 floats)      0x18 cell-tree node count << 5 | leaf value width
//   0x1c cell-tree kinds          0x20 leaf cell-value stream     0x24 cell-tree split count
//   0x28 cell-tree split array    0x2c bit 0: the zone's areas count in the area ranges
//   0x30 zone margin (float)      0x34 cells (low half) and areas (high half)
//   0x38 cell table (CellEntry)   0x3c item table (CellItem)      0x40 BSP nodes   0x48 BSP planes
//   (the zone-relative offsets 0x1c, 0x20, 0x28, 0x38, 0x3c, 0x40, 0x48 count from the zone record)
// CellEntry (36 bytes): first item, item count, first object run, object count, first area run or the
//   single area, area count, then the quantized box: (min x << 16 | min y), (min z << 16 | max x),
//   (max y << 16 | max z).
// CellItem (16 bytes): word 0 axis (bits 30-31), side (29: the target lies on the upper side), opening
//   (28, bits 29-31 then name the data-box face), gated (27), target zone (0-25); word 1 plane position
//   (0-15), target cell (16-31); words 2, 3 the rectangle (min << 16 | max) on the next two axes, or for
//   a gated item the gates ((first << 12) | count) and the item box position (in 12-byte polygon entries,
//   bits 12-31; bits 0-11 non-zero: taken by the pre-scan without a side test).
// AreaEntry (20 bytes): first portal, portal count, three unused words. AreaPortal (16 bytes): word 0 axis
//   (30-31), never passed (28), polygon portal (27), target area (0-25); word 1 plane position; words 2, 3
//   the rectangle, or the gates and the polygon entries ((first << 12) | count).

#include "culling/VisibilityData.h"

#include <cstdint>

namespace vireo {

inline constexpr uint32_t kZoneBox = 0x00;
inline constexpr uint32_t kZoneTree = 0x18;
inline constexpr uint32_t kZoneTreeKinds = 0x1c;
inline constexpr uint32_t kZoneLeafValues = 0x20;
inline constexpr uint32_t kZoneSplitCount = 0x24;
inline constexpr uint32_t kZoneSplits = 0x28;
inline constexpr uint32_t kZoneFlags = 0x2c;
inline constexpr uint32_t kZoneMargin = 0x30;
inline constexpr uint32_t kZoneCounts = 0x34;
inline constexpr uint32_t kZoneCells = 0x38;
inline constexpr uint32_t kZoneItems = 0x3c;
inline constexpr uint32_t kZoneBspNodes = 0x40;
inline constexpr uint32_t kZoneBspPlanes = 0x48;
inline constexpr uint32_t kZoneRecordBytes = 0x4c;
// Zone flag: the zone's areas take part in the grouped sphere pre-pass.
inline constexpr uint32_t kZoneFlagAreas = 0x1;

inline constexpr uint32_t kCellEntryBytes = 36;
inline constexpr uint32_t kCellItemBytes = 16;
inline constexpr uint32_t kCellBspNodeBytes = 8;
inline constexpr uint32_t kCellBspPlaneBytes = 16;
inline constexpr uint32_t kObjectBoxBytes = 24;
inline constexpr uint32_t kObjectRangeBytes = 32;
inline constexpr uint32_t kAreaEntryBytes = 20;
inline constexpr uint32_t kAreaPortalBytes = 16;
inline constexpr uint32_t kPolygonEntryBytes = 12;

// Cell indexes of a zone run from 0 to 2046 (the traversal keeps one state word per cell).
inline constexpr uint32_t kZoneMostCells = 2047;
// A cell value or BSP child naming no cell.
inline constexpr uint32_t kNoCell = 0xFFFF;

inline constexpr uint32_t kCellItemAxisShift = 30;
inline constexpr uint32_t kCellItemUpperSide = 1u << 29;
inline constexpr uint32_t kCellItemOpening = 1u << 28;
inline constexpr uint32_t kCellItemGated = 1u << 27;
inline constexpr uint32_t kCellItemSkipRay = 1u << 26;
inline constexpr uint32_t kCellItemTargetMask = 0x3FFFFFFu;

inline constexpr uint32_t kAreaPortalNeverPassed = 1u << 28;
inline constexpr uint32_t kAreaPortalPolygon = 1u << 27;
inline constexpr uint32_t kAreaPortalTargetMask = 0x3FFFFFFu;

inline constexpr uint32_t kBspFrontIsCell = 1u << 31;
inline constexpr uint32_t kBspBackIsCell = 1u << 30;
inline constexpr uint32_t kBspPlaneMask = 0x3FFFFFFFu;
// A BSP walk takes at most this many steps; a longer walk (a cycle in damaged data) finds no cell.
inline constexpr uint32_t kBspMostSteps = 256;

// The factor from a 16-bit quantized coordinate to a fraction of its box.
inline constexpr float kQuantizedFractionScale = 1.0f / 65535.0f;
inline constexpr float kQuantizedRange = 65535.0f;

// Whether every count, offset, index and child reference the queries follow lies inside the block: the
// top tree and every zone's cell tree (their kinds, count directory, split arrays, depth), the zone table
// and zone records, cell tables, leaf values and BSPs, items (targets, cells, gates, boxes), object and
// area runs and the ids they give, object boxes and ranges, the first-cell table, the zone paths, the node
// reach table and the area tables. A block of another version, or a damaged one, is refused.
bool checkVisibilityLayout(const VisibilityData& data);

} // namespace vireo

namespace vireo {

// The width-bit field at a bit position of a little-endian stream of 32-bit words (width 0..32); the
// caller keeps position + width inside the stream.
uint32_t readBitField(const uint8_t* stream, uint64_t position, uint32_t width);

// Reads the index runs of a cell: each run is a first index in `firstBits` bits and a length in
// `lengthBits` bits; a run stands for first, first + 1, ..., first + length - 1.
struct IndexRunReader {
    const uint8_t* stream = nullptr;
    uint64_t position = 0;
    uint64_t endBit = 0;
    uint32_t firstBits = 0;
    uint32_t lengthBits = 0;
    uint32_t remaining = 0;
    uint32_t next = 0;
    uint32_t left = 0;

    // The object runs (widths at bits 0..9 of the header word 0x54) or the area runs (bits 10..19).
    static IndexRunReader objects(const VisibilityData& data, uint32_t firstRun, uint32_t count);
    static IndexRunReader areas(const VisibilityData& data, uint32_t firstRun, uint32_t count);
    // The next index; false at the end of the cell's indexes or of the stream.
    bool nextIndex(uint32_t& out);
};

} // namespace vireo
