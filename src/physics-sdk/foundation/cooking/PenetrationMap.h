#pragma once
// A regular grid of n x n x n sample points over a triangle mesh's bounding box. Each point's word says
// whether the point is inside the mesh and which triangle is closest to it; the simulation blends, inside
// one cell, the vectors from the cell's corners to their closest triangles into a penetration direction.
// Built from the mesh, or loaded from a PMAP chunk (a short header and a bit-packed body of triangle
// groups, Morton-ordered cell lists and one side bit per point).
//
// Point (i, j, k) has the linear index i + n j + n^2 k and lies at minimum + (i, j, k) x cell size; the cell
// (i, j, k) spans points (i, j, k) to (i + 1, j + 1, k + 1).

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class CookingBuffer;
class MeshCollisionModel;
class PhysicsOutputStream;
class TriangleMesh;
struct MeshView;

// Grid word: bits 0-29 the closest triangle, bit 30 deep outside (every corner of the point's cell is
// outside), bit 31 outside. A fresh word is all ones.
inline constexpr uint32_t kPmapNoTriangle = 0x3FFFFFFFu;
inline constexpr uint32_t kPmapTriangleMask = 0x3FFFFFFFu;
inline constexpr uint32_t kPmapDeepOutsideBit = 0x40000000u;
inline constexpr uint32_t kPmapOutsideBit = 0x80000000u;
inline constexpr uint32_t kPmapFreshWord = 0xFFFFFFFFu;
inline constexpr uint32_t kPmapVersion = 4;
// The resolutions a map takes: a coordinate is stored in at most 8 bits.
inline constexpr uint32_t kPmapMinResolution = 2;
inline constexpr uint32_t kPmapMaxResolution = 256;
// The physicsAllocate tag of the grid words.
inline constexpr int32_t kPhysicsTagPenetrationWords = 293;
// The key that ends the groups of a chunk.
inline constexpr uint32_t kPmapEndKey = 0xFFFFFFFFu;

// Inside-test modes: one ray along +x, +y or +z, one random ray, or (any larger mode) three random rays.
inline constexpr uint32_t kInsideRayX = 0;
inline constexpr uint32_t kInsideRayY = 1;
inline constexpr uint32_t kInsideRayZ = 2;
inline constexpr uint32_t kInsideOneRandomRay = 3;
inline constexpr uint32_t kInsideThreeRandomRays = 4;

// The coordinate width of a chunk at resolution n: 5 bits up to 32, 6 up to 64, 7 up to 128, 8 up to 256,
// else 0 (not representable).
uint32_t pmapCoordinateBits(uint32_t n);
// The Morton code of a point: z bit i at 3i, y bit i at 3i + 1, x bit i at 3i + 2, for i below bits.
uint32_t pmapMortonCode(uint32_t x, uint32_t y, uint32_t z, uint32_t bits);
// True when the point is inside the closed mesh of the collision model: more than half of the mode's rays
// cross it an odd number of times. The random rays draw from seed, which advances.
bool isPointInsideMesh(uint32_t mode, const Vector3& point, const MeshCollisionModel& model, uint32_t& seed);

class PenetrationMap {
public:
    PenetrationMap() = default;
    virtual ~PenetrationMap();
    PenetrationMap(const PenetrationMap&) = delete;
    PenetrationMap& operator=(const PenetrationMap&) = delete;

    // Stores n and the bound-derived values and sets all n^3 words fresh. False, with a code 4 report,
    // for n outside 2 .. 256; false when the words cannot be allocated (words then null).
    bool init(uint32_t n, const MinMaxBox& bounds);
    // The map of the mesh at resolution n, or (loadFirst) the one stored in the buffer after its header, or
    // at path. A built map is saved to the path or the buffer when one is given. Reports go to
    // errorStream when set, else through the SDK's report path: code 1 without a mesh or for one naming a
    // vertex it lacks, code 4 for a wrong tag or version, a resolution outside 2 .. 256, damaged data or a
    // collision model that cannot be built.
    bool build(const MeshView* mesh, uint32_t n, const char* path, CookingBuffer* buffer, bool loadFirst,
               PhysicsOutputStream* errorStream);
    // The same over a triangle mesh's data, within the mesh's bounds.
    bool buildForMesh(const TriangleMesh* mesh, uint32_t n, const char* path, CookingBuffer* buffer,
                      bool loadFirst, PhysicsOutputStream* errorStream);
    // The blended penetration direction at point q in the cell whose lowest corner is (i, j, k), into
    // out. False when the inside and outside parts oppose each other, or when the result points along the
    // reference direction (rotated by referenceRotation first when it is set).
    bool queryDirection(uint32_t i, uint32_t j, uint32_t k, const Vector3& point, Vector3& out,
                        const Vector3* referenceDirection, const Matrix3x3* referenceRotation) const;
    static bool isDeepOutside(uint32_t word) { return (word & kPmapDeepOutsideBit) != 0; }

    // Gives the outside corners of every cell that has an inside corner their closest triangle (with bit
    // 31 kept); the number of such cells. closest holds every point's closest triangle.
    uint32_t completeBorderCells(const uint32_t* closest);
    // Sets bit 30 of every point whose cell's existing corners are all outside, clears it elsewhere.
    void markDeepOutside();
    // The PMAP chunk into buffer (or a buffer of its own), and the file at path when one is given.
    bool save(const char* path, CookingBuffer* buffer) const;
    // From buffer, positioned after the header its caller read, or from the whole file at path. False, with
    // a code 4 report, for a wrong header in the file, a key that names no triangle of the mesh, a cell
    // count the data cannot hold, a coordinate leaving the grid or a read past the data.
    bool load(const char* path, CookingBuffer* buffer, PhysicsOutputStream* errorStream);
    void release();

    uint32_t wordAt(uint32_t i, uint32_t j, uint32_t k) const { return words[i + n * j + nSquared * k]; }
    Vector3 pointAt(uint32_t i, uint32_t j, uint32_t k) const;

    Vector3 minimum{};
    Vector3 maximum{};
    Vector3 centre{};
    Vector3 halfExtent{};
    Vector3 extent{};
    Vector3 inverseCellSize{};
    Vector3 cellSize{};
    uint32_t n = 0;
    uint32_t nSquared = 0;
    float nMinusOne = 0.0f;
    float inverseNMinusOne = 0.0f;
    uint64_t nCubed = 0;
    uint32_t* words = nullptr;
    const MeshView* mesh = nullptr;

private:
    bool buildWithin(const MeshView* mesh, const MinMaxBox* bounds, uint32_t n, const char* path,
                     CookingBuffer* buffer, bool loadFirst, PhysicsOutputStream* errorStream);
    bool buildFromMesh(PhysicsOutputStream* errorStream);
    void floodState(uint8_t* state, uint32_t i, uint32_t j, uint32_t k, float distance) const;
    bool loadBody(CookingBuffer& buffer, PhysicsOutputStream* errorStream);
};

// A cooked block the caller owns: its byte size and data.
struct CookedMemoryBlock {
    uint32_t size = 0;
    void* data = nullptr;
};
// The physicsAllocate tag of a cooked block's data.
inline constexpr int32_t kPhysicsTagCookedMemory = 283;

// The PMAP chunk of the triangle mesh's penetration map at resolution n, copied into block (data allocated
// for the caller). False, the block untouched, when the map cannot be built or the copy cannot be
// allocated; reports go to errorStream as for PenetrationMap::build.
bool cookToMemory(CookedMemoryBlock& block, const TriangleMesh* mesh, uint32_t n,
                  PhysicsOutputStream* errorStream);
// Frees the block's data when set and nulls it; true.
bool releaseCookedMemory(CookedMemoryBlock& block);

} // namespace vireo::physicssdk
