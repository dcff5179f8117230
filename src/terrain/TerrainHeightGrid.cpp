/*
 * Keeps a square grid of 16-bit terrain heights and answers height, normal and slope queries from
 * it, with indices outside the grid clamped to its border. Alongside the samples it maintains a
 * quadtree of patches, each with an error and a height range, and, once one is asked for, a
 * heightfield in the physics module. An edit writes the samples first, then brings patch tables
 * and physics copy up to date, and last tells colliders and the owner's users, so listeners read
 * finished data. Delayed edits leave patch errors marked as pending until resolvePendingErrors
 * computes them.
 */
#include "terrain/TerrainHeightGrid.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsModuleInterface.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"
#include "terrain/render/PatchLodRenderer.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// The bits of a physics sample besides the height: the material index twice and the set bit.
constexpr uint32_t kPhysicsSampleMaterialLow = 16842752u; // index * 2^24 + index * 2^16
constexpr uint32_t kPhysicsSampleSetBit = 8388608u;       // 2^23
// Keeps the index within 0 to 127. The largest one gives 0x7F7F0000, which leaves bit 23 free for
// the set bit and the low 16 bits for the height, so the parts can be added without a carry.
constexpr int32_t kPhysicsMaterialIndexMask = 0x7f;
// The thickness handed with every heightfield.
constexpr float kPhysicsHeightfieldThickness = -1.0f;

// The count must be at least 1, since a count of 0 would give -1; getHeight checks for an empty
// grid first.
int32_t heightGridClampIndex(int32_t value, int32_t count) {
    return value < 0 ? 0 : (value >= count ? count - 1 : value);
}

// fx in [0, count - 1] (NaN gives 0), so that the integer part is a valid sample.
float heightGridClampCoordinate(float f, int32_t count) {
    const float top = static_cast<float>(count - 1);
    if (!(f > 0.0f)) {
        return 0.0f;
    }
    return f < top ? f : top;
}

// A length that is tiny or NaN fails the comparison and gives the up vector, so no division by
// zero takes place.
Vector3 heightGridNormalize(const Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 1e-20f)) {
        return {0.0f, 1.0f, 0.0f};
    }
    return {v.x / length, v.y / length, v.z / length};
}

// The Sobel normal from a height reader h(i, j).
template <typename HeightAt>
Vector3 heightGridSobelNormal(int32_t i, int32_t j, const Vector3& scale, HeightAt h) {
    // The rows are weighted 1, 2, 1 and lie two samples apart, so ground that rises by 1 per
    // sample along i gives gx = 4 * 1 - 4 * (-1) = 8. Dividing by the sample spacing below turns
    // this into a slope in world units, and the minus sign tilts the normal away from the rise.
    const float gx = (h(i + 1, j - 1) + 2.0f * h(i + 1, j) + h(i + 1, j + 1)) -
                     (h(i - 1, j - 1) + 2.0f * h(i - 1, j) + h(i - 1, j + 1));
    const float gz = (h(i - 1, j + 1) + 2.0f * h(i, j + 1) + h(i + 1, j + 1)) -
                     (h(i - 1, j - 1) + 2.0f * h(i, j - 1) + h(i + 1, j - 1));
    return heightGridNormalize({-gx / scale.x, kHeightGridNormalUp, -gz / scale.z});
}

} // namespace

// Turns a requested side into one the patch quadtree can have: a power of two of patches plus one
// closing sample. For n = 100, q is 5, p becomes 8 and k 3, so the side is 8 *
// kHeightGridPatchIntervals + 1. Small requests still get one level, that is two patches a side.
int32_t roundHeightGridResolution(int32_t n) {
    n = std::clamp(n, 0, kHeightGridMaxResolution);
    const uint32_t q = static_cast<uint32_t>(n) / 17u;
    // Subtracting 1 before filling the lower bits keeps an exact power of two as it is: q = 8
    // gives 7 and then 8 again. For q = 0 the unsigned value wraps to all ones and p wraps to 0,
    // which ends as k = 0.
    uint32_t m = q - 1u;
    m |= m >> 16;
    m |= m >> 8;
    m |= m >> 4;
    m |= m >> 2;
    m |= m >> 1;
    const uint32_t p = m + 1u;
    int32_t k = 0;
    while (k < 31 && (1u << k) < p) {
        ++k;
    }
    if (p == 0) {
        k = 0;
    }
    const int32_t levels = std::clamp(k, 1, kHeightGridMaxLevels);
    return (1 << levels) * kHeightGridPatchIntervals + 1;
}

// Level l has 2^(levels - l) patches a side, so levels = 2 gives 16 + 4 + 1 = 21. The tables are
// sized by this sum, which must agree with patchIndex.
int64_t heightGridPatchCount(int32_t levels) {
    int64_t count = 0;
    for (int32_t l = 0; l <= levels; ++l) {
        count += int64_t{1} << (2 * (levels - l));
    }
    return count;
}

TerrainHeightGrid::TerrainHeightGrid(TerrainDataAsset* ownerAsset)
    : owner(ownerAsset), heights(kMemLabelTerrain), patchErrors(kMemLabelTerrain),
      patchHeightRanges(kMemLabelTerrain) {
    // The head is a list node itself, and an empty list is the head alone; notifyColliders ends
    // its walk when it is back at this node.
    colliders.initAsHead();
}

// Colliders hear of the end first, while the heightfield they may be using still exists. Only then
// is it released.
TerrainHeightGrid::~TerrainHeightGrid() {
    notifyColliders(kHeightGridColliderGridGoing);
    if (physicsShape != nullptr) {
        if (PhysicsModuleInterface* physics = getPhysicsModuleInterface()) {
            physics->releaseHeightfield(physicsShape);
        }
        physicsShape = nullptr;
    }
    // The links belong to the colliders, so they are taken out of the list and not freed.
    // Otherwise they would keep pointing at a head that is gone.
    while (!colliders.isEmptyList()) {
        colliders.next->unlink();
    }
}

// ---- queries ----

float TerrainHeightGrid::getHeight(int32_t i, int32_t j) const {
    if (isEmpty()) {
        return 0.0f;
    }
    return sampleWorldHeight(heightGridClampIndex(i, width), heightGridClampIndex(j, height));
}

// Maps u and v from 0..1 onto the grid and interpolates on one of the two triangles of the cell,
// which is split along the diagonal from (i, j) to (i + 1, j + 1). With dx = 0.75, dz = 0.25 and
// heights h00 = 0, h10 = 4, h11 = 8 the result is 0 + 4 * 0.75 + 4 * 0.25 = 4.
float TerrainHeightGrid::getInterpolatedHeight(float u, float v) const {
    if (isEmpty()) {
        return 0.0f;
    }
    const float fx = heightGridClampCoordinate(static_cast<float>(width - 1) * u, width);
    const float fz = heightGridClampCoordinate(static_cast<float>(height - 1) * v, height);
    const auto i = static_cast<int32_t>(fx);
    const auto j = static_cast<int32_t>(fz);
    const float dx = fx - static_cast<float>(i);
    const float dz = fz - static_cast<float>(j);
    const float h00 = getHeight(i, j);
    // On the diagonal itself both branches give h00 + (h11 - h00) * dx, so the surface has no step
    // there. At u = 1 the index i + 1 lies outside, but it is clamped and its weight dx is 0.
    if (dz < dx) {
        const float h10 = getHeight(i + 1, j);
        return h00 + (h10 - h00) * dx + (getHeight(i + 1, j + 1) - h10) * dz;
    }
    const float h01 = getHeight(i, j + 1);
    return h00 + (getHeight(i + 1, j + 1) - h01) * dx + (h01 - h00) * dz;
}

// Beyond the border getHeight repeats the edge sample, so a border normal sees the slope from the
// inner side alone. getSampleNormalAcross reads the neighbouring terrains instead.
Vector3 TerrainHeightGrid::getSampleNormal(int32_t i, int32_t j) const {
    return heightGridSobelNormal(i, j, scale, [this](int32_t a, int32_t b) { return getHeight(a, b); });
}

Vector3 TerrainHeightGrid::getInterpolatedNormal(float u, float v) const {
    if (isEmpty()) {
        return {0.0f, 1.0f, 0.0f};
    }
    const float fx = heightGridClampCoordinate(static_cast<float>(width - 1) * u, width);
    const float fz = heightGridClampCoordinate(static_cast<float>(height - 1) * v, height);
    const auto i = static_cast<int32_t>(fx);
    const auto j = static_cast<int32_t>(fz);
    const float dx = fx - static_cast<float>(i);
    const float dz = fz - static_cast<float>(j);
    const Vector3 n00 = getSampleNormal(i, j);
    const Vector3 n10 = getSampleNormal(i + 1, j);
    const Vector3 n01 = getSampleNormal(i, j + 1);
    const Vector3 n11 = getSampleNormal(i + 1, j + 1);
    auto lerp = [](const Vector3& a, const Vector3& b, float t) {
        return Vector3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    };
    // Blending unit vectors makes them shorter, so the result is normalized again.
    return heightGridNormalize(lerp(lerp(n00, n10, dx), lerp(n01, n11, dx), dz));
}

// Gives the angle between normal and up in degrees: 0 on level ground or an empty grid, 90 for a
// vertical face. Rounding can leave n.y slightly above 1, where acos would return NaN, hence the
// clamp.
float TerrainHeightGrid::getSteepness(float u, float v) const {
    const Vector3 n = getInterpolatedNormal(u, v);
    return std::acos(std::clamp(n.y, -1.0f, 1.0f)) * (180.0f / 3.14159265358979f);
}

Vector3 TerrainHeightGrid::getWorldSize() const {
    return {static_cast<float>(width - 1) * scale.x, scale.y, static_cast<float>(height - 1) * scale.z};
}

// ---- the patch hierarchy ----

int32_t TerrainHeightGrid::patchIndex(int32_t px, int32_t pz, int32_t level) const {
    int64_t index = 0;
    for (int32_t k = 0; k < level; ++k) {
        index += int64_t{1} << (2 * (levels - k));
    }
    index += static_cast<int64_t>(pz) * (int64_t{1} << (levels - level)) + px;
    return static_cast<int32_t>(index);
}

// After a delayed edit this can return kPatchErrorPending until resolvePendingErrors has run. The
// level is checked before patchIndex, which shifts by it.
float TerrainHeightGrid::getPatchError(int32_t px, int32_t pz, int32_t level) const {
    if (level < 0 || level > levels) {
        return 0.0f;
    }
    const int32_t index = patchIndex(px, pz, level);
    return index >= 0 && static_cast<size_t>(index) < patchErrors.size()
               ? patchErrors[static_cast<size_t>(index)]
               : 0.0f;
}

// Builds the box of a patch relative to the grid's first corner, as centre and half size. The
// stored range is a fraction of scale.y and is multiplied back here; an index outside the table
// gives a box of no height at 0.
CenterExtentBox TerrainHeightGrid::computePatchBounds(int32_t px, int32_t pz, int32_t level) const {
    const float s = static_cast<float>(1 << level);
    const int32_t index = patchIndex(px, pz, level);
    float lowest = 0.0f;
    float highest = 0.0f;
    if (index >= 0 && static_cast<size_t>(index) * 2 + 1 < patchHeightRanges.size()) {
        lowest = patchHeightRanges[static_cast<size_t>(index) * 2];
        highest = patchHeightRanges[static_cast<size_t>(index) * 2 + 1];
    }
    const float side = static_cast<float>(kHeightGridPatchIntervals) * s;
    const Vector3 minimum{side * static_cast<float>(px) * scale.x, lowest * scale.y,
                          side * static_cast<float>(pz) * scale.z};
    const Vector3 maximum{side * static_cast<float>(px + 1) * scale.x, highest * scale.y,
                          side * static_cast<float>(pz + 1) * scale.z};
    return {{(minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f, (minimum.z + maximum.z) * 0.5f},
            {(maximum.x - minimum.x) * 0.5f, (maximum.y - minimum.y) * 0.5f, (maximum.z - minimum.z) * 0.5f}};
}

// Finds the largest vertical distance between the full-resolution heights and the surface a patch
// shows with its own, coarser samples. Level 0 uses every sample, so its error is 0. The work
// grows with the square of the patch side, which is what the delay option of an edit postpones.
float TerrainHeightGrid::computePatchError(int32_t px, int32_t pz, int32_t level) const {
    if (level <= 0 || isEmpty()) {
        return 0.0f;
    }
    const int32_t s = 1 << level;
    const int32_t i0 = kHeightGridPatchIntervals * s * px;
    const int32_t j0 = kHeightGridPatchIntervals * s * pz;
    float coarse[kHeightGridPatchSamples][kHeightGridPatchSamples];
    for (int32_t a = 0; a < kHeightGridPatchSamples; ++a) {
        for (int32_t b = 0; b < kHeightGridPatchSamples; ++b) {
            coarse[a][b] = sampleWorldHeight(i0 + a * s, j0 + b * s);
        }
    }
    const float inverse = 1.0f / static_cast<float>(s);
    float error = 0.0f;
    const int32_t span = kHeightGridPatchIntervals * s;
    for (int32_t a = 0; a <= span; ++a) {
        // Finds the coarse sample before a and the fraction towards the next: at level 2 (s = 4),
        // a = 6 gives ca = 1 and fa = 0.5. At a = span both ca and na are the last coarse sample
        // and fa is 0, so nothing beyond the array is read.
        const int32_t ca = std::min(a / s, kHeightGridPatchIntervals);
        const int32_t na = std::min(ca + 1, kHeightGridPatchIntervals);
        const float fa = static_cast<float>(a - ca * s) * inverse;
        for (int32_t b = 0; b <= span; ++b) {
            const int32_t cb = std::min(b / s, kHeightGridPatchIntervals);
            const int32_t nb = std::min(cb + 1, kHeightGridPatchIntervals);
            const float fb = static_cast<float>(b - cb * s) * inverse;
            const float low = coarse[ca][cb] + (coarse[na][cb] - coarse[ca][cb]) * fa;
            const float high = coarse[ca][nb] + (coarse[na][nb] - coarse[ca][nb]) * fa;
            const float interpolated = low + (high - low) * fb;
            error = std::max(error, std::fabs(getHeight(i0 + a, j0 + b) - interpolated));
        }
    }
    return error;
}

// Takes the range from the samples the patch has at its own level, not from finer heights between
// them. It is stored as fractions of scale.y, the form computePatchBounds expects.
void TerrainHeightGrid::updatePatchRange(int32_t px, int32_t pz, int32_t level) {
    const int32_t index = patchIndex(px, pz, level);
    if (isEmpty() || index < 0 || static_cast<size_t>(index) * 2 + 1 >= patchHeightRanges.size()) {
        return;
    }
    const int32_t s = 1 << level;
    const int32_t i0 = kHeightGridPatchIntervals * s * px;
    const int32_t j0 = kHeightGridPatchIntervals * s * pz;
    float lowest = sampleWorldHeight(i0, j0);
    float highest = lowest;
    for (int32_t a = 0; a < kHeightGridPatchSamples; ++a) {
        for (int32_t b = 0; b < kHeightGridPatchSamples; ++b) {
            const float h = sampleWorldHeight(i0 + a * s, j0 + b * s);
            lowest = std::min(lowest, h);
            highest = std::max(highest, h);
        }
    }
    // A flat scale keeps fractions of 0 rather than dividing by it.
    const float inverse = scale.y != 0.0f ? 1.0f / scale.y : 0.0f;
    patchHeightRanges[static_cast<size_t>(index) * 2] = lowest * inverse;
    patchHeightRanges[static_cast<size_t>(index) * 2 + 1] = highest * inverse;
}

// Updates the patches touching a block of samples on every level, since one sample can belong to
// patches of all sizes. The block must be given in grid samples; the patch numbers are limited to
// 0..n - 1 below.
void TerrainHeightGrid::updateRegionPatches(int32_t i0, int32_t j0, int32_t ni, int32_t nj, bool delay) {
    if (isEmpty()) {
        return;
    }
    for (int32_t l = 0; l <= levels; ++l) {
        const int64_t s = int64_t{1} << l;
        const int64_t side = kHeightGridPatchIntervals * s;
        const int64_t n = int64_t{1} << (levels - l);
        // Overlap of [side * p, side * p + 17 s] with [first, first + count], both ends included.
        auto firstPatch = [&](int64_t first) {
            // Rounds up to the first patch whose end reaches the block. With 16 intervals and 17
            // samples a patch, first = 33 on level 0 gives reach = 16 and patch 1, which spans 16
            // to 33. A block near the start has reach <= 0 and begins at patch 0.
            const int64_t reach = first - kHeightGridPatchSamples * s;
            return std::max<int64_t>(0, reach <= 0 ? 0 : (reach + side - 1) / side);
        };
        auto lastPatch = [&](int64_t first, int64_t count) {
            const int64_t end = first + count;
            // The end is one past the last written sample, so a patch that starts right there is
            // included too. A block wholly before the grid gives -1, which leaves the loops empty.
            return std::min<int64_t>(n - 1, end < 0 ? -1 : end / side);
        };
        const int64_t pxEnd = lastPatch(i0, ni);
        const int64_t pzEnd = lastPatch(j0, nj);
        for (int64_t pz = firstPatch(j0); pz <= pzEnd; ++pz) {
            for (int64_t px = firstPatch(i0); px <= pxEnd; ++px) {
                const auto x = static_cast<int32_t>(px);
                const auto z = static_cast<int32_t>(pz);
                const auto index = static_cast<size_t>(patchIndex(x, z, l));
                // A delay postpones just the costly error. The height range is refreshed at once,
                // so patch bounds follow the new heights even while the error is pending.
                patchErrors[index] = delay ? kPatchErrorPending : computePatchError(x, z, l);
                updatePatchRange(x, z, l);
            }
        }
    }
}

// Computes the errors a delayed edit left open and lists the indices of those patches in out,
// finest level first. The list is emptied at the start, so on return it names the patches of this
// call alone.
void TerrainHeightGrid::resolvePendingErrors(DynamicArray<int32_t>& out) {
    out.clear();
    if (isEmpty()) {
        return;
    }
    for (int32_t l = 0; l <= levels; ++l) {
        const int32_t n = 1 << (levels - l);
        for (int32_t pz = 0; pz < n; ++pz) {
            for (int32_t px = 0; px < n; ++px) {
                const int32_t index = patchIndex(px, pz, l);
                if (patchErrors[static_cast<size_t>(index)] == kPatchErrorPending) {
                    patchErrors[static_cast<size_t>(index)] = computePatchError(px, pz, l);
                    updatePatchRange(px, pz, l);
                    out.pushBack(index);
                }
            }
        }
    }
}

// ---- edits ----

void TerrainHeightGrid::resizeTables() {
    const auto patches = static_cast<size_t>(heightGridPatchCount(levels));
    patchErrors.clear();
    patchErrors.resize(patches, 0.0f);
    patchHeightRanges.clear();
    patchHeightRanges.resize(patches * 2, 0.0f);
}

// Starts a new flat grid: the old heights are dropped, not resampled. The zeroed tables from
// resizeTables are already right for flat ground, so no patch has to be computed.
void TerrainHeightGrid::setResolution(int32_t n) {
    if (n > kHeightGridMaxResolution) {
        VIREO_REPORT("A terrain's height resolution is above the largest (4097 samples a side); 4097 is used",
                     kDiagnosticError, 0);
    }
    const int32_t samples = roundHeightGridResolution(n);
    int32_t newLevels = 1;
    // Recovers the level count from the rounded side by trying the sides of 1, 2, 3 and more
    // levels until one is large enough.
    while (((1 << newLevels) * kHeightGridPatchIntervals + 1) < samples) {
        ++newLevels;
    }
    levels = newLevels;
    width = samples;
    height = samples;
    heights.clear();
    heights.resize(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    resizeTables();
    refreshPhysicsHeightfield();
    notifyColliders();
    notifyOwner(kTerrainHeightsChanged);
}

// Takes the world size of the whole terrain. In x and z it is divided by the number of intervals,
// so a side of 513 samples and 1024 units gives a spacing of 2; scale.y holds the full height
// itself. The stored samples do not change.
void TerrainHeightGrid::setSize(const Vector3& size) {
    auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (!usable(size.x) || !usable(size.y) || !usable(size.z)) {
        VIREO_REPORT("A terrain's size must be finite and above 0 on every axis; the size is unchanged",
                     kDiagnosticError, 0);
        return;
    }
    if (isEmpty()) {
        VIREO_REPORT("A terrain without a height resolution cannot be given a size", kDiagnosticError, 0);
        return;
    }
    scale.x = size.x / static_cast<float>(width - 1);
    scale.y = size.y;
    scale.z = size.z / static_cast<float>(height - 1);
    // Patch errors are in world units, so a new scale.y makes the old ones stale, although no
    // sample was written.
    updateRegionPatches(0, 0, width, height, false);
    refreshPhysicsHeightfield();
    notifyColliders();
    notifyOwner(kTerrainHeightsChanged);
}

// Writes a block of heights given as fractions of the full height. Values run row by row in j,
// with ni entries a row, and parts outside the grid are skipped. With delay set, the patch errors
// are left for resolvePendingErrors.
void TerrainHeightGrid::setHeights(int32_t i0, int32_t j0, int32_t ni, int32_t nj, const float* values,
                                   bool delay) {
    if (ni < 0 || nj < 0 || (values == nullptr && ni != 0 && nj != 0)) {
        VIREO_REPORT(
            "Terrain heights were set with a negative region size or without values; nothing changed",
            kDiagnosticError, 0);
        return;
    }
    if (isEmpty()) {
        return;
    }
    // The written region, clipped to the grid; values keep their places in the caller's grid.
    const int64_t aBegin = std::max<int64_t>(0, -int64_t{i0});
    const int64_t bBegin = std::max<int64_t>(0, -int64_t{j0});
    const int64_t aEnd = std::min<int64_t>(ni, int64_t{width} - i0);
    const int64_t bEnd = std::min<int64_t>(nj, int64_t{height} - j0);
    if (aBegin >= aEnd || bBegin >= bEnd) {
        return;
    }
    for (int64_t b = bBegin; b < bEnd; ++b) {
        for (int64_t a = aBegin; a < aEnd; ++a) {
            const float v = values[static_cast<size_t>(b * ni + a)];
            // NaN stores 0.
            const float scaled = std::floor(v * static_cast<float>(kHeightGridFullScale) + 0.5f);
            // Adding 0.5 before floor rounds to the nearest step. Negative values end at 0 and
            // large ones at kHeightGridMaxSample, so the cast to 16 bits stays in range.
            const float clamped =
                scaled > 0.0f ? std::min(scaled, static_cast<float>(kHeightGridMaxSample)) : 0.0f;
            // The grid is stored with j running fastest, the other way round from the caller's
            // values, so the two index formulas differ on purpose.
            heights[static_cast<size_t>((i0 + a) * height + (j0 + b))] = static_cast<int16_t>(clamped);
        }
    }
    const auto ci = static_cast<int32_t>(i0 + aBegin);
    const auto cj = static_cast<int32_t>(j0 + bBegin);
    const auto cni = static_cast<int32_t>(aEnd - aBegin);
    const auto cnj = static_cast<int32_t>(bEnd - bBegin);
    // Without a heightfield there is nothing to patch: one created later copies all samples then.
    if (physicsShape != nullptr) {
        writePhysicsBlock(ci, cj, cni, cnj);
        notifyColliders();
    }
    updateRegionPatches(ci, cj, cni, cnj, delay);
    // The two masks tell users whether the patch errors are final or still wait for
    // resolvePendingErrors.
    notifyOwner(delay ? kTerrainHeightsChangedDeferred : kTerrainHeightsChanged);
}

void TerrainHeightGrid::notifyOwner(int32_t mask) {
    if (owner != nullptr) {
        owner->notifyUsers(mask);
    }
}

// Brings a grid read from storage into a state the other methods can index without further checks.
// The shape comes first, because samples, tables and patch updates are all addressed through
// levels, width and height.
void TerrainHeightGrid::validateAfterRead() {
    // Checking levels first keeps the shift in range; a level count outside the limits gives -1,
    // which no side can match.
    const int64_t expectedSide = levels >= 1 && levels <= kHeightGridMaxLevels
                                     ? (int64_t{1} << levels) * kHeightGridPatchIntervals + 1
                                     : -1;
    const bool emptyGrid = heights.empty() && width == 0 && height == 0;
    if (emptyGrid) {
        levels = 0;
        patchErrors.clear();
        patchHeightRanges.clear();
        return;
    }
    if (expectedSide < 0 || width != expectedSide || height != expectedSide ||
        heights.size() != static_cast<size_t>(expectedSide * expectedSide)) {
        VIREO_REPORT("A stored terrain height grid has an impossible shape (levels, sides and sample count "
                     "disagree); the grid is emptied",
                     kDiagnosticError, 0);
        heights.clear();
        patchErrors.clear();
        patchHeightRanges.clear();
        width = 0;
        height = 0;
        levels = 0;
        return;
    }
    for (int16_t& sample : heights) {
        // Samples must not be negative, since the physics code reads them as unsigned 16-bit
        // values.
        sample = static_cast<int16_t>(std::clamp<int32_t>(sample, 0, kHeightGridMaxSample));
    }
    const auto patches = static_cast<size_t>(heightGridPatchCount(levels));
    bool tablesUsable = patchErrors.size() == patches && patchHeightRanges.size() == patches * 2;
    for (size_t k = 0; tablesUsable && k < patchHeightRanges.size(); ++k) {
        tablesUsable = std::isfinite(patchHeightRanges[k]);
    }
    if (!tablesUsable) {
        VIREO_REPORT("A stored terrain height grid's patch tables do not match its samples; they are "
                     "computed again",
                     kDiagnosticError, 0);
        resizeTables();
        updateRegionPatches(0, 0, width, height, false);
    }
    auto usable = [](float v) { return std::isfinite(v) && v > 0.0f; };
    // Unlike setSize, this accepts a scale.y of 0, which updatePatchRange handles. When the scale
    // is replaced, the tables are computed again because the errors depend on it.
    if (!usable(scale.x) || !usable(scale.z) || !std::isfinite(scale.y) || scale.y < 0.0f) {
        VIREO_REPORT(
            "A stored terrain height grid's scale is not finite and positive; the unit scale is used",
            kDiagnosticError, 0);
        scale = {1.0f, 1.0f, 1.0f};
        updateRegionPatches(0, 0, width, height, false);
    }
}

// ---- physics heightfield ----

int32_t TerrainHeightGrid::getPhysicsMaterialIndex() const {
    const PhysicsModuleInterface* physics = getPhysicsModuleInterface();
    if (physics == nullptr || physicsMaterial.instanceId == 0) {
        return 0;
    }
    return physics->getPhysicsMaterialIndex(physicsMaterial.instanceId);
}

// Packs each height with the material index and the set bit into 32 bits. Rows run along i and
// columns along j, the order of the heights array, so one flat loop is enough. The buffer is
// allocated here and has to be released with freePhysicsSamples.
void TerrainHeightGrid::buildPhysicsSamples(PhysicsHeightfieldDescription& description) const {
    description = PhysicsHeightfieldDescription{};
    description.rowCount = width;
    description.columnCount = height;
    description.thickness = kPhysicsHeightfieldThickness;
    if (isEmpty()) {
        return;
    }
    const uint32_t material = static_cast<uint32_t>(getPhysicsMaterialIndex() & kPhysicsMaterialIndexMask);
    const uint32_t extra = material * kPhysicsSampleMaterialLow + kPhysicsSampleSetBit;
    auto* samples = static_cast<uint32_t*>(VIREO_MALLOC(kMemLabelTerrain, heights.size() * sizeof(uint32_t)));
    for (size_t k = 0; k < heights.size(); ++k) {
        // Height 1000 with material 3 becomes 0x03E8 + 0x03030000 + 0x00800000 = 0x038303E8. Going
        // through uint16_t first prevents sign extension into the material bits.
        samples[k] = static_cast<uint32_t>(static_cast<uint16_t>(heights[k])) + extra;
    }
    description.samples = samples;
}

void TerrainHeightGrid::freePhysicsSamples(PhysicsHeightfieldDescription& description) {
    VIREO_FREE(kMemLabelTerrain, description.samples);
    description.samples = nullptr;
}

// Reloads an existing heightfield and never creates one, so edits to a grid that physics has not
// asked for cost nothing here.
void TerrainHeightGrid::refreshPhysicsHeightfield() {
    PhysicsModuleInterface* physics = getPhysicsModuleInterface();
    if (physicsShape == nullptr || physics == nullptr) {
        return;
    }
    PhysicsHeightfieldDescription description;
    buildPhysicsSamples(description);
    physics->reloadHeightfield(physicsShape, description);
    freePhysicsSamples(description);
}

// An existing heightfield is reloaded in place, which keeps the pointer held in physicsShape. An
// empty grid gets no new one.
void TerrainHeightGrid::createPhysicsHeightfield() {
    PhysicsModuleInterface* physics = getPhysicsModuleInterface();
    if (physics == nullptr) {
        return;
    }
    if (physicsShape != nullptr) {
        refreshPhysicsHeightfield();
        return;
    }
    if (isEmpty()) {
        return;
    }
    PhysicsHeightfieldDescription description;
    buildPhysicsSamples(description);
    physicsShape = physics->createHeightfield(description);
    freePhysicsSamples(description);
}

// Creates the heightfield on first use. The result is still null when there is no physics module
// or the grid is empty, so callers must check it.
PhysicsHeightfield* TerrainHeightGrid::getPhysicsHeightfield() {
    if (physicsShape == nullptr) {
        createPhysicsHeightfield();
    }
    return physicsShape;
}

void TerrainHeightGrid::recreatePhysicsHeightfield() {
    createPhysicsHeightfield();
    notifyColliders();
}

// The material index is part of each physics sample, so a new material means sending the whole
// heightfield again.
void TerrainHeightGrid::setPhysicsMaterial(int32_t materialInstanceId) {
    physicsMaterial.instanceId = materialInstanceId;
    refreshPhysicsHeightfield();
    notifyColliders();
}

void TerrainHeightGrid::notifyColliders(int32_t argument) {
    for (ListNode* node = colliders.next; node != &colliders;) {
        // The next node is read before the callback, so a collider may unlink itself while it is
        // being notified.
        ListNode* next = node->next;
        auto* link = static_cast<TerrainHeightfieldColliderLink*>(node);
        if (link->onHeightfieldChanged != nullptr) {
            link->onHeightfieldChanged(*link, argument);
        }
        node = next;
    }
}

// Sends one block of samples to the existing heightfield. The caller must have checked
// physicsShape and clipped the block to the grid, as setHeights does; neither is checked here.
void TerrainHeightGrid::writePhysicsBlock(int32_t i0, int32_t j0, int32_t ni, int32_t nj) {
    PhysicsModuleInterface* physics = getPhysicsModuleInterface();
    if (physics == nullptr || ni <= 0 || nj <= 0) {
        return;
    }
    const uint32_t material = static_cast<uint32_t>(getPhysicsMaterialIndex() & kPhysicsMaterialIndexMask);
    const uint32_t extra = material * kPhysicsSampleMaterialLow + kPhysicsSampleSetBit;
    const size_t count = static_cast<size_t>(ni) * static_cast<size_t>(nj);
    auto* samples = static_cast<uint32_t*>(VIREO_MALLOC(kMemLabelTerrain, count * sizeof(uint32_t)));
    for (int32_t a = 0; a < ni; ++a) {
        for (int32_t b = 0; b < nj; ++b) {
            const int16_t h = heights[static_cast<size_t>(i0 + a) * static_cast<size_t>(height) +
                                      static_cast<size_t>(j0 + b)];
            samples[static_cast<size_t>(a) * static_cast<size_t>(nj) + static_cast<size_t>(b)] =
                static_cast<uint32_t>(static_cast<uint16_t>(h)) + extra;
        }
    }
    // The stride is in bytes: nj samples of 4 bytes each for one step in i. The temporary buffer
    // is freed right after the call.
    physics->writeHeightfieldBlock(physicsShape, i0, j0, ni, nj, nj * 4, samples);
    VIREO_FREE(kMemLabelTerrain, samples);
}

// ---- neighbour sampling ----

float TerrainHeightGrid::getHeightAcross(int32_t i, int32_t j, const PatchLodRenderer* renderer) const {
    const TerrainHeightGrid* grid = this;
    auto neighbourGrid = [](const PatchLodRenderer* neighbour) -> const TerrainHeightGrid* {
        if (neighbour == nullptr) {
            return nullptr;
        }
        const TerrainDataAsset* data = neighbour->resolveTerrainData();
        return data != nullptr && !data->heightGrid.isEmpty() ? &data->heightGrid : nullptr;
    };
    auto step = [&](const PatchLodRenderer* neighbour, auto&& move) {
        if (const TerrainHeightGrid* next = neighbourGrid(neighbour)) {
            move(*next);
            grid = next;
            renderer = neighbour;
        }
    };
    if (renderer != nullptr && i < 0) {
        // Adjacent grids share their border samples, so the neighbour's last sample is this grid's
        // sample 0. With a neighbour 513 wide, i = -1 becomes 511, not 512.
        step(renderer->neighbourNegX, [&](const TerrainHeightGrid& next) { i += next.width - 1; });
    }
    if (renderer != nullptr && i >= grid->width) {
        const int32_t before = grid->width;
        // The same shared border on the other side: in a grid 513 wide, i = 513 becomes sample 1
        // of the neighbour.
        step(renderer->neighbourPosX, [&](const TerrainHeightGrid&) { i += 1 - before; });
    }
    if (renderer != nullptr && j < 0) {
        step(renderer->neighbourNegZ, [&](const TerrainHeightGrid& next) { j += next.height - 1; });
    }
    if (renderer != nullptr && j >= grid->height) {
        const int32_t before = grid->height;
        step(renderer->neighbourPosZ, [&](const TerrainHeightGrid&) { j += 1 - before; });
    }
    return grid->getHeight(i, j);
}

// Uses this grid's spacing for the slope, even where the heights come from a neighbour. Along a
// seam this lets both terrains take the heights beyond it into account, where getSampleNormal
// would repeat the edge sample.
Vector3 TerrainHeightGrid::getSampleNormalAcross(int32_t i, int32_t j,
                                                 const PatchLodRenderer* renderer) const {
    return heightGridSobelNormal(i, j, scale,
                                 [&](int32_t a, int32_t b) { return getHeightAcross(a, b, renderer); });
}

} // namespace vireo
