#pragma once
// The walk of a segment over a heightfield's grid in sample space (row = x x inverseRowScale, column =
// z x inverseColumnScale), shared by the heightfield raycast and the segment crossing test. It visits, in
// the order of the segment's parameter, every crossing of a row line, a column line and the two diagonal
// families (row + column = integer, row - column = integer); ties go to the row line, then the column
// line, then the row + column and the row - column diagonal. Each family keeps the distance to its next
// line in its own units; one whose rate is below kHeightfieldWalkEpsilon never fires.
//
// The visitor gets each crossing and answers false to stop. A row-line crossing names the edge along z
// from (row, column) at fraction along; a column-line crossing the edge along x from (row, column); a
// diagonal crossing the cell (row, column) and its row fraction. Row and column may lie outside the grid:
// the visitor passes those over.

#include "physics-sdk/foundation/SdkMath.h"

#include <cmath>
#include <cstdint>

namespace vireo::physicssdk {

// The least rate of a line family that counts as movement, and how near 1 the summed parameter may come
// before the walk ends.
inline constexpr float kHeightfieldWalkEpsilon = 1.0e-6f;
// The most crossings one walk visits (a walk over 2^24 lines per axis).
inline constexpr float kHeightfieldWalkMostSteps = 6.7e7f;

inline constexpr uint32_t kHeightfieldCrossRowLine = 0;
inline constexpr uint32_t kHeightfieldCrossColumnLine = 1;
inline constexpr uint32_t kHeightfieldCrossRowPlusColumn = 2;
inline constexpr uint32_t kHeightfieldCrossRowMinusColumn = 3;

struct HeightfieldCrossing {
    uint32_t family;
    int64_t row;
    int64_t column;
    float along;
    // The segment's parameter at the crossing, its height there and its sample-space position.
    float parameter;
    float height;
    float sampleRow;
    float sampleColumn;
};

// The floor of a sample-space coordinate as an index, the value first held within a range no walk leaves
// (so that no value outside the integer range reaches the conversion; NaN gives 0).
inline int64_t heightfieldWalkFloor(float value) {
    constexpr float kReach = 1.0e12f;
    if (!(value > -kReach)) {
        return value != value ? 0 : -static_cast<int64_t>(kReach);
    }
    if (value > kReach) {
        return static_cast<int64_t>(kReach);
    }
    return static_cast<int64_t>(std::floor(value));
}

// The distance from value to its next integer line moving up (towards +) or down.
inline float heightfieldWalkToNextLine(float value, bool up) {
    const float below = std::floor(value);
    return up ? below + 1.0f - value : value - below;
}

template <typename Visitor>
void walkHeightfieldGrid(float inverseRowScale, float inverseColumnScale, const Vector3& start,
                         const Vector3& end, Visitor&& visit) {
    const float r0 = start.x * inverseRowScale;
    const float c0 = start.z * inverseColumnScale;
    const float dr = end.x * inverseRowScale - r0;
    const float dc = end.z * inverseColumnScale - c0;
    const float dy = end.y - start.y;
    if (!std::isfinite(r0) || !std::isfinite(c0) || !std::isfinite(dr) || !std::isfinite(dc) ||
        !std::isfinite(dy)) {
        return;
    }
    int64_t row = heightfieldWalkFloor(r0);
    int64_t column = heightfieldWalkFloor(c0);
    const bool rowUp = dr > 0.0f;
    const bool columnUp = dc > 0.0f;
    const float rates[4] = {std::fabs(dr), std::fabs(dc), std::fabs(dr + dc), std::fabs(dr - dc)};
    float remaining[4] = {heightfieldWalkToNextLine(r0, rowUp), heightfieldWalkToNextLine(c0, columnUp),
                          heightfieldWalkToNextLine(r0 + c0, dr + dc > 0.0f),
                          heightfieldWalkToNextLine(r0 - c0, dr - dc > 0.0f)};
    // Every step crosses one line of a family whose lines the segment meets at most rate + 1 times.
    // Callers clip their segments to the grid, so a longer walk than this is a fault of theirs.
    const float bound = rates[0] + rates[1] + rates[2] + rates[3] + 8.0f;
    if (!(bound < kHeightfieldWalkMostSteps)) {
        return;
    }
    const uint64_t steps = static_cast<uint64_t>(bound);
    float sum = 0.0f;
    for (uint64_t step = 0; step < steps; ++step) {
        uint32_t family = 4;
        float best = 0.0f;
        for (uint32_t f = 0; f < 4; ++f) {
            if (rates[f] < kHeightfieldWalkEpsilon) {
                continue;
            }
            const float parameter = remaining[f] / rates[f];
            if (family == 4 || parameter < best) {
                family = f;
                best = parameter;
            }
        }
        if (family == 4) {
            return;
        }
        sum += best;
        if (sum > 1.0f) {
            return;
        }
        for (uint32_t f = 0; f < 4; ++f) {
            remaining[f] -= best * rates[f];
        }
        HeightfieldCrossing crossing;
        crossing.family = family;
        crossing.parameter = sum;
        crossing.height = start.y + sum * dy;
        crossing.sampleRow = r0 + sum * dr;
        crossing.sampleColumn = c0 + sum * dc;
        crossing.row = row;
        crossing.column = column;
        crossing.along = crossing.sampleRow - static_cast<float>(row);
        if (family == kHeightfieldCrossRowLine) {
            crossing.row = rowUp ? row + 1 : row;
            crossing.along = crossing.sampleColumn - static_cast<float>(column);
            row += rowUp ? 1 : -1;
        } else if (family == kHeightfieldCrossColumnLine) {
            crossing.column = columnUp ? column + 1 : column;
            column += columnUp ? 1 : -1;
        }
        if (!visit(crossing)) {
            return;
        }
        remaining[family] = 1.0f;
        for (uint32_t f = kHeightfieldCrossRowPlusColumn; f <= kHeightfieldCrossRowMinusColumn; ++f) {
            if (remaining[f] <= 0.0f) {
                remaining[f] += 1.0f;
            }
        }
        if (sum >= 1.0f - kHeightfieldWalkEpsilon) {
            return;
        }
    }
}

} // namespace vireo::physicssdk
