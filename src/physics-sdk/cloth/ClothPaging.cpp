// The paging cells of a cloth in a compartment: the grid cells its particles (or, for a compact cloth,
// its bounds) occupy, so that the primary scene's shapes found there are mirrored into the cloth's scene.
// Each update marks the cells occupied now, keeps cells the cloth left for a few more updates, and
// reports which cells were added and which removed since the last update.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/ClothUtilities.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/PhysicsErrors.h"

#include <atomic>
#include <cmath>

namespace vireo::physicssdk {

namespace {

// Marks of a paging cell in one update.
constexpr uint32_t kCellUnseen = 0;
constexpr uint32_t kCellKept = 1;
constexpr uint32_t kCellNew = 2;
// Updates a left cell stays active: after bounds-mode marking, after particle-mode marking.
constexpr uint32_t kCellAgeBounds = 1;
constexpr uint32_t kCellAgeParticles = 8;
// The fewest active cells a cloth may keep.
constexpr uint32_t kCellBudgetFloor = 128;
// Bounds mode while the bounds touch fewer than this many times the cells of the cloth at set-up; the
// threshold is lower while in bounds mode, so a cloth near the edge does not flip every update.
constexpr float kBoundsModeEnter = 1.5f;
constexpr float kBoundsModeStay = 2.0f;
// The bounds are grown by this share of a cell in bounds mode, by one share of the doubled cell around a
// rigid core.
constexpr float kBoundsCellGrowth = 0.5f;
// A particle's swept box covers at most this many cells of motion per step.
constexpr float kParticleCellsPerStep = 1.0f;

std::atomic<bool> g_pagingOverflowReported{false};

uint32_t cellMark(uint32_t value) {
    return value & 0xFFFFu;
}
uint32_t cellAge(uint32_t value) {
    return value >> 16;
}
uint32_t cellValue(uint32_t mark, uint32_t age) {
    return (age << 16) | (mark & 0xFFFFu);
}

MinMaxBox cellBox(const CellKey& key, float size) {
    MinMaxBox box;
    box.minimum.set(float(key.x) * size, float(key.y) * size, float(key.z) * size);
    box.maximum.set(box.minimum.x + size, box.minimum.y + size, box.minimum.z + size);
    return box;
}

} // namespace

float CoreCloth::pagingCellSize() const {
    // A cloth set up with no grid spacing pages by cells of its thickness.
    const float thickness = 2.0f * halfThickness;
    const float size = std::isfinite(cellSize) && cellSize > thickness ? cellSize : thickness;
    return std::isfinite(size) && size > 0.0f ? size : 0.0f;
}

void CoreCloth::markPagingCell(const CellKey& key, uint32_t age) {
    bool found = false;
    CellEntry* e = cellHash.findOrInsert(CellEntry{key, cellValue(kCellNew, age), -1}, found);
    if (e != nullptr && found && cellMark(e->value) == kCellUnseen) {
        e->value = cellValue(kCellKept, cellAge(e->value));
    }
}

void CoreCloth::markPagingRange(const MinMaxBox& box, uint32_t age) {
    const float inverse = cellHash.inverseCellSize;
    const int32_t x0 = clothCellIndex(box.minimum.x, inverse), x1 = clothCellIndex(box.maximum.x, inverse);
    const int32_t y0 = clothCellIndex(box.minimum.y, inverse), y1 = clothCellIndex(box.maximum.y, inverse);
    const int32_t z0 = clothCellIndex(box.minimum.z, inverse), z1 = clothCellIndex(box.maximum.z, inverse);
    for (int64_t z = z0; z <= z1; ++z) {
        for (int64_t y = y0; y <= y1; ++y) {
            for (int64_t x = x0; x <= x1; ++x) {
                markPagingCell(CellKey{int32_t(x), int32_t(y), int32_t(z)}, age);
            }
        }
    }
}

void CoreCloth::updatePagingCells(const MinMaxBox*& removed, const MinMaxBox*& added, uint32_t& removedOut,
                                  uint32_t& addedOut) {
    removedOut = addedOut = 0;
    removed = removedCells.data();
    added = addedCells.data();
    if (coreLink.getShape() != nullptr) {
        updateCorePagingCells();
    } else {
        updateParticlePagingCells();
    }
    removed = removedCells.data();
    added = addedCells.data();
    removedOut = removedCells.size();
    addedOut = addedCells.size();
}

void CoreCloth::updateParticlePagingCells() {
    removedCells.clear();
    addedCells.clear();
    const float size = pagingCellSize();
    if (size == 0.0f) {
        activeCells.clear();
        return;
    }
    const uint32_t quarter = getParticleCount() / 4;
    const uint32_t budget = quarter > kCellBudgetFloor ? quarter : kCellBudgetFloor;
    cellHash.setCellSize(size);
    cellHash.clear();
    for (const CellEntry& e : activeCells) {
        cellHash.insert(CellEntry{e.key, cellValue(kCellUnseen, cellAge(e.value)), -1});
    }
    // Bounds mode for a cloth whose bounds touch few cells more than it did at set-up.
    MinMaxBox grown = bounds;
    inflateBox(grown, size * kBoundsCellGrowth);
    const uint32_t touched = countCells(bounds, size);
    const float ratio = cellCount != 0 ? float(touched) / float(cellCount) : INFINITY;
    const float threshold = cellsFromBounds != 0 ? kBoundsModeStay : kBoundsModeEnter;
    // A bounds range past the budget would only be cut short: the particles' cells serve instead.
    cellsFromBounds =
        threshold > ratio && countCells(grown, size) <= budget && !clothBoxIsEmpty(publishedBounds);
    if (cellsFromBounds != 0) {
        markPagingRange(grown, kCellAgeBounds);
    } else {
        const float step = registry != nullptr ? registry->getStepLength() : 0.0f;
        const float longest = step > 0.0f ? size * kParticleCellsPerStep / step : 0.0f;
        for (const ClothParticle& p : particles) {
            if ((p.flags & kParticleRemoved) != 0) {
                continue;
            }
            Vector3 v = p.velocity;
            const float speed = std::sqrt(clothLengthSq(v));
            if (speed > longest) {
                v = speed > 0.0f && longest > 0.0f ? clothScale(v, longest / speed)
                                                   : Vector3{0.0f, 0.0f, 0.0f};
            }
            MinMaxBox box;
            box.clearToEmpty();
            box.includePoint(p.position);
            box.includePoint(clothMadd(p.position, v, step));
            inflateBox(box, halfThickness);
            markPagingRange(box, kCellAgeParticles);
        }
    }
    activeCells.clear();
    const bool overBudget = cellHash.entryCount() > budget;
    bool overflow = false;
    for (uint32_t i = 0; i < cellHash.entryCount() && !overflow; ++i) {
        CellEntry e = cellHash.entry(i);
        const uint32_t mark = cellMark(e.value);
        if (mark != kCellUnseen) {
            if (activeCells.size() >= budget) {
                overflow = true;
                break;
            }
            activeCells.pushBack(e);
            if (mark == kCellNew) {
                addedCells.pushBack(cellBox(e.key, size));
            }
            continue;
        }
        if (overBudget || cellAge(e.value) == 0) {
            removedCells.pushBack(cellBox(e.key, size));
        } else if (activeCells.size() >= budget) {
            overflow = true;
        } else {
            e.value = cellValue(kCellUnseen, cellAge(e.value) - 1);
            activeCells.pushBack(e);
        }
    }
    if (overflow && claimPagingWarning()) {
        reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr,
                           "a cloth occupies more paging cells than its budget of %u: the rest are dropped",
                           budget);
    }
}

void CoreCloth::reportPagingCells() {
    ClothCompartmentMirror* mirror = registry != nullptr ? registry->getMirror() : nullptr;
    if (mirror == nullptr) {
        return;
    }
    const MinMaxBox* removed = nullptr;
    const MinMaxBox* added = nullptr;
    uint32_t removedN = 0;
    uint32_t addedN = 0;
    updatePagingCells(removed, added, removedN, addedN);
    mirror->reportCells(this, removed, removedN, added, addedN);
}

bool CoreCloth::pagingOverflowReported() {
    return g_pagingOverflowReported.load();
}

bool CoreCloth::claimPagingWarning() {
    return !g_pagingOverflowReported.exchange(true);
}

} // namespace vireo::physicssdk
