#pragma once
// TerrainHeightGrid: the square grid of 16-bit heights of a terrain data asset, its world spacing and
// height scale, and the hierarchy of 17 x 17-sample patches that the patch renderers pick their level of
// detail from. Sample (i, j) (i along world x, j along world z) lies at index i * height + j; a stored value
// v stands for the world height v * scale.y / kHeightGridFullScale.
//
// Patch hierarchy: level 0 has 2^levels x 2^levels patches of 16 x 16 sample intervals, each coarser level
// half as many a side, level `levels` a single patch; patches are numbered level by level, row (pz) by row.
// patchErrors holds one geometric error per patch (positive infinity while a deferred edit leaves it
// pending) and patchHeightRanges two fractions of scale.y per patch (lowest, highest).
//
// Invariants kept by every operation: width == height == 16 * 2^levels + 1, levels in 1 to
// kHeightGridMaxLevels, heights holding width * height samples and the two patch tables one entry (two)
// per patch. A grid that was neither read nor given a resolution is empty (no samples, width 0); every
// query on it answers 0 and the renderers draw nothing of it. A stored grid that breaks the invariants is
// repaired or emptied by validateAfterRead, with a report.
//
// The physics heightfield (Part of the grid's contract with the 3D physics) is made through the physics
// module interface on demand; without a physics module there is none. Colliders built on the grid join
// its collider list and are told to rebuild after every change.

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "core/objects/ObjectReference.h"
#include "math/Bounds.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class TerrainDataAsset;
class PatchLodRenderer;
class PhysicsHeightfield;
struct PhysicsHeightfieldDescription;

// The stored value that stands for the full height scale.
inline constexpr int32_t kHeightGridFullScale = 32766;
// The largest stored height sample.
inline constexpr int32_t kHeightGridMaxSample = 32766;
// The finest patch: 16 intervals, 17 samples a side.
inline constexpr int32_t kHeightGridPatchIntervals = 16;
inline constexpr int32_t kHeightGridPatchSamples = 17;
// The largest grid: 8 levels, 4097 samples a side (33 MB of samples). Larger requests are clamped and
// stored grids of more levels are refused.
inline constexpr int32_t kHeightGridMaxLevels = 8;
inline constexpr int32_t kHeightGridMaxResolution = 4097;
// The up component of the Sobel normal: eight times the sample spacing, which the Sobel differences carry.
inline constexpr float kHeightGridNormalUp = 8.0f;
// The error of a patch whose heights changed while its recomputation was deferred.
inline constexpr float kPatchErrorPending = __builtin_inff();

// A heightfield collider's link on the grid's collider list: the grid calls onHeightfieldChanged (with 0)
// after every change of its samples, size or physics material, and with kHeightGridColliderGridGoing as it
// is destroyed, before it releases its physics heightfield (which the root refuses while a shape holds it).
inline constexpr int32_t kHeightGridColliderGridGoing = 256;
struct TerrainHeightfieldColliderLink : ListNode {
    void (*onHeightfieldChanged)(TerrainHeightfieldColliderLink& link, int32_t argument) = nullptr;
};

// The sample count setResolution would use for the request n (clamped into 0 to
// kHeightGridMaxResolution first): 2^levels * 16 + 1 with levels at least 1.
int32_t roundHeightGridResolution(int32_t n);
// The patch count of a grid of the given levels: sum over l of 4^(levels - l).
int64_t heightGridPatchCount(int32_t levels);

class TerrainHeightGrid {
public:
    explicit TerrainHeightGrid(TerrainDataAsset* ownerAsset = nullptr);
    // Tells every collider the grid is going, releases the physics heightfield through the physics module
    // (when installed) and detaches every collider still listed.
    virtual ~TerrainHeightGrid();
    TerrainHeightGrid(const TerrainHeightGrid&) = delete;
    TerrainHeightGrid& operator=(const TerrainHeightGrid&) = delete;

    bool isEmpty() const { return heights.empty() || width <= 0; }

    // ---- queries ----
    // World height of sample (i, j), both clamped into the grid.
    float getHeight(int32_t i, int32_t j) const;
    // Height between samples at (u, v), 0 to 1 across the grid (outside and NaN clamp to the edge); each
    // cell is two triangles split along its (i, j)-(i + 1, j + 1) diagonal.
    float getInterpolatedHeight(float u, float v) const;
    Vector3 getSampleNormal(int32_t i, int32_t j) const;
    Vector3 getInterpolatedNormal(float u, float v) const;
    // Slope angle in degrees.
    float getSteepness(float u, float v) const;
    Vector3 getWorldSize() const;

    // ---- the patch hierarchy ----
    int32_t patchIndex(int32_t px, int32_t pz, int32_t level) const;
    int32_t getPatchCount() const { return static_cast<int32_t>(patchErrors.size()); }
    // The stored error; 0 for a patch outside the hierarchy.
    float getPatchError(int32_t px, int32_t pz, int32_t level) const;
    CenterExtentBox computePatchBounds(int32_t px, int32_t pz, int32_t level) const;
    float computePatchError(int32_t px, int32_t pz, int32_t level) const;
    void updatePatchRange(int32_t px, int32_t pz, int32_t level);
    // Refreshes the errors (pending when delay) and ranges of every patch that overlaps the region.
    void updateRegionPatches(int32_t i0, int32_t j0, int32_t ni, int32_t nj, bool delay);
    // Computes every pending error; out receives the indices of those patches.
    void resolvePendingErrors(DynamicArray<int32_t>& out);

    // ---- edits ----
    // Resizes to roundHeightGridResolution(n) samples a side, all zero. A request above the largest grid is
    // reported and clamped.
    void setResolution(int32_t n);
    // World size: x and z across the grid, y the height scale. Each component must be finite and above 0;
    // otherwise the size is refused with a report.
    void setSize(const Vector3& size);
    // Writes ni columns of nj values (values[b * ni + a] for sample (i0 + a, j0 + b)), each 0 to 1. The
    // region is clipped to the grid: samples outside are skipped; negative counts are reported and ignored.
    void setHeights(int32_t i0, int32_t j0, int32_t ni, int32_t nj, const float* values, bool delay);

    // ---- physics heightfield and neighbour sampling ----
    int32_t getPhysicsMaterialIndex() const;
    // Fills description with freshly allocated samples (terrain label); freePhysicsSamples frees them.
    void buildPhysicsSamples(PhysicsHeightfieldDescription& description) const;
    static void freePhysicsSamples(PhysicsHeightfieldDescription& description);
    void refreshPhysicsHeightfield();
    void createPhysicsHeightfield();
    PhysicsHeightfield* getPhysicsHeightfield();
    void recreatePhysicsHeightfield();
    void setPhysicsMaterial(int32_t materialInstanceId);
    void notifyColliders(int32_t argument = 0);
    void attachCollider(TerrainHeightfieldColliderLink& link) { link.insertAfter(colliders); }
    // World height of (i, j), reading past the grid's edges into the terrains the renderer is linked to.
    float getHeightAcross(int32_t i, int32_t j, const PatchLodRenderer* renderer) const;
    Vector3 getSampleNormalAcross(int32_t i, int32_t j, const PatchLodRenderer* renderer) const;

    // Checks the invariants after a read: a grid of an impossible shape (levels outside 1 to
    // kHeightGridMaxLevels, sides that do not match the levels, a sample count other than width * height)
    // is reported and emptied; patch tables of the wrong length are reported and recomputed from the
    // samples. Samples above the largest value are clamped.
    void validateAfterRead();

    TerrainDataAsset* owner = nullptr;
    DynamicArray<int16_t> heights;
    DynamicArray<float> patchErrors;
    DynamicArray<float> patchHeightRanges;
    ListNode colliders;
    int32_t width = 0;
    int32_t height = 0;
    int32_t levels = 0;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    ObjectReference physicsMaterial;
    PhysicsHeightfield* physicsShape = nullptr;

private:
    float sampleWorldHeight(int32_t i, int32_t j) const {
        return static_cast<float>(
                   heights[static_cast<size_t>(i) * static_cast<size_t>(height) + static_cast<size_t>(j)]) *
               scale.y / static_cast<float>(kHeightGridFullScale);
    }
    void notifyOwner(int32_t mask);
    void resizeTables();
    void writePhysicsBlock(int32_t i0, int32_t j0, int32_t ni, int32_t nj);
};

} // namespace vireo
