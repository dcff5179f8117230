#pragma once
// The support map of a convex hull with many vertices: sample directions on the six faces of a cube, n x n
// per face, each with the indices (bytes) of the hull vertex of smallest and of largest dot product. A
// support query starts from the tabulated vertex of the sample nearest its direction. Cooked as the SUPM
// sub-chunk holding a GAUS sub-chunk with the two counts, then the two index tables.
//
// Sample numbering: index = n^2 face + n j + k, s = 2 / (n - 1); faces 0 and 1 look along -x and +x with
// direction (-+1, 1 - j s, 1 - k s), faces 2 and 3 along -y and +y with (1 - k s, -+1, 1 - j s), faces 4 and
// 5 along -z and +z with (1 - j s, 1 - k s, -+1), each normalised.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class ConvexHullData;
class PhysicsStream;

// Secondary allocator flags of the map object and of its index tables.
inline constexpr uint32_t kSupportMapObjectFlags = 10;
inline constexpr uint32_t kSupportMapSamplesFlags = 55;
// The resolution the convex mesh cooking samples at (1536 directions).
inline constexpr uint32_t kSupportMapCookedSubdivision = 16;
// Index bytes name at most this many vertices.
inline constexpr uint32_t kSupportMapMaxVertices = 255;

// The face (0 to 5, in the sample numbering above) a direction points into, and its face coordinates u
// and v in -1 .. 1, laid out so that sampleIndex of a sample's own direction is that sample.
uint32_t supportMapProject(const Vector3& direction, float& u, float& v);

class SupportMapBase {
public:
    SupportMapBase() = default;
    virtual ~SupportMapBase() = default;
    SupportMapBase(const SupportMapBase&) = delete;
    SupportMapBase& operator=(const SupportMapBase&) = delete;
    // The deleting destructor returns the object to the SecondaryAllocator.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* pointer);

    // The GAUS sub-chunk header (any version) and the two counts in its byte order; false, the counts
    // unchanged, for another tag.
    bool readHeader(PhysicsStream& stream);
    // The sample nearest the direction: (face n + i) n + j, i and j the face coordinates scaled to
    // 0 .. n - 1 and rounded to nearest with exact halves down.
    uint32_t sampleIndex(const Vector3& direction) const;

    uint32_t subdivision = 0;
    uint32_t sampleCount = 0; // 6 subdivision^2
};

class HullSupportMap final : public SupportMapBase {
public:
    explicit HullSupportMap(const ConvexHullData* hullData) : hull(hullData) {}
    ~HullSupportMap() override;

    // The SUPM sub-chunk (any version) with its GAUS counts and tables, into one block. False, with the
    // map's tables as they were, on a header mismatch; with a code 4 report on counts that are not n >= 1
    // and 6 n^2 samples or that the bytes left cannot hold, a cut stream, or an index byte naming no
    // vertex of the hull.
    bool load(PhysicsStream& stream);
    // The hull vertex reaching farthest along the direction as tabulated for its nearest sample; 0 for a
    // map without tables.
    uint32_t supportVertex(const Vector3& direction) const;
    void releaseTables();

    void* ownedBlock = nullptr; // both tables, when loaded
    uint32_t loadedSubdivision = 0;
    uint32_t loadedSampleCount = 0;
    uint8_t* minVertexIndices = nullptr;
    uint8_t* maxVertexIndices = nullptr;
    const ConvexHullData* hull;
};

// Fills a map by sampling its hull and writes it. Short-lived; owns nothing.
class SupportMapSampler {
public:
    explicit SupportMapSampler(HullSupportMap* target) : built(target), written(target) {}
    virtual ~SupportMapSampler() = default;
    SupportMapSampler(const SupportMapSampler&) = delete;
    SupportMapSampler& operator=(const SupportMapSampler&) = delete;

    // Both tables at subdivision n (at least 2); false when the hull has more than 255 vertices or an
    // allocation fails.
    bool build(uint32_t n);
    // SUPM and GAUS headers in the target's byte order, the counts, then the two tables unswapped.
    bool save(PhysicsStream& stream) const;

    virtual bool allocateSamples();
    // The first vertex of smallest and of largest dot product with the direction.
    virtual bool sampleDirection(uint32_t index, const Vector3& direction);
    virtual bool finish() { return true; }

    HullSupportMap* built;
    HullSupportMap* written;
};

} // namespace vireo::physicssdk
