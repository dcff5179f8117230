// The support map: the cube-map projection and lookup, the sampler that fills and writes the tables, and
// the loader that checks stored counts and index bytes before a query can follow them.
#include "physics-sdk/foundation/cooking/SupportMap.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/HullValencies.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The face number packs the axis and the sign: face >> 1 is 0 for x, 1 for y and 2 for z, and bit
// 0 is set for the positive side. Projection, sampler and file format share this order, so
// changing it in one place would make lookups read another face's samples.
constexpr uint32_t kSupportFaces = 6;
constexpr uint32_t kSupportSubChunkVersion = 0;
// Report lines of the two internal checks.
constexpr int32_t kSupportSampleIndexLine = 58;
constexpr int32_t kSupportNoMapLine = 27;

// Rounds a non-negative face coordinate to nearest, an exact half going down.
uint32_t supportRoundHalfDown(float value) {
    // The cast truncates, which is a floor only because the value is not negative. For example
    // 9.375 gives 9, 3.75 gives 4, and 7.5 stays 7 since the remainder must exceed one half.
    const auto whole = static_cast<uint32_t>(value);
    return value - static_cast<float>(whole) > 0.5f ? whole + 1 : whole;
}

// The sample's direction before normalisation.
Vector3 supportSampleDirection(uint32_t face, float a, float b) {
    const float side = (face & 1) != 0 ? 1.0f : -1.0f;
    switch (face >> 1) {
    case 0:
        return {side, a, b};
    case 1:
        return {b, side, a};
    default:
        return {a, b, side};
    }
}

bool supportMapDamaged(const char* what, int32_t line) {
    return reportPhysicsError(kPhysicsErrorInternal, __FILE__, line, nullptr, "support map: %s", what);
}

} // namespace

// Picks the cube face by the largest component and divides the other two by its size, which keeps
// both within -1 .. 1. For (0.5, 1, -0.25) the axis is y, z gives u = 0.25, x gives v = -0.5, and
// the face is 3.
uint32_t supportMapProject(const Vector3& direction, float& u, float& v) {
    const int axis = direction.largestAbsAxis();
    const float along = direction[axis];
    const float scale = std::fabs(along);
    // The sampler's first face coordinate decreases along the component after the axis for x, two after
    // it for y and z, and likewise for the second; u and v increase with the sample's j and k.
    static const int kFirst[3] = {1, 2, 0};
    static const int kSecond[3] = {2, 0, 1};
    // A zero direction has no largest component to divide by; both coordinates become 0 and the
    // lookup lands near the middle of a negative face.
    const float first = scale > 0.0f ? direction[kFirst[axis]] / scale : 0.0f;
    const float second = scale > 0.0f ? direction[kSecond[axis]] / scale : 0.0f;
    u = -first;
    v = -second;
    return 2 * static_cast<uint32_t>(axis) + (along > 0.0f ? 1 : 0);
}

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so whoever creates a map has to test the pointer.
void* SupportMapBase::operator new(size_t size) noexcept {
    return allocateScratch(size, kSupportMapObjectFlags);
}

void SupportMapBase::operator delete(void* pointer) {
    freeScratch(pointer);
}

// The counts go straight into the members without any check; load saves the old values first and
// validates the new ones afterwards.
bool SupportMapBase::readHeader(PhysicsStream& stream) {
    uint32_t version = 0;
    bool swap = false;
    if (!readSubChunkHeader('G', 'A', 'U', 'S', version, swap, stream)) {
        return false;
    }
    subdivision = readCookedU32(swap, stream);
    sampleCount = readCookedU32(swap, stream);
    return true;
}

uint32_t SupportMapBase::sampleIndex(const Vector3& direction) const {
    float u = 0.0f;
    float v = 0.0f;
    const uint32_t face = supportMapProject(direction, u, v);
    // Maps -1 .. 1 onto 0 .. n - 1. With n = 16 the scale is 7.5, so face 3 with u = 0.25 and v =
    // -0.5 gives i = 9 and j = 4, and the index is (3 * 16 + 9) * 16 + 4 = 916. With n = 1 the
    // scale is 0 and the index is just the face. A subdivision of 0 would wrap in the subtraction,
    // so callers must rule it out.
    const float s = static_cast<float>(subdivision - 1) * 0.5f;
    const uint32_t i = supportRoundHalfDown((u + 1.0f) * s);
    const uint32_t j = supportRoundHalfDown((v + 1.0f) * s);
    return (face * subdivision + i) * subdivision + j;
}

// ---- the map ----

HullSupportMap::~HullSupportMap() {
    releaseTables();
}

void HullSupportMap::releaseTables() {
    // The tables have two ownership layouts. A loaded map holds both in ownedBlock, where
    // maxVertexIndices points into the middle and must not be freed itself; a sampled map has two
    // separate allocations. Clearing all three pointers makes a second call harmless, which
    // matters because load, the sampler and the destructor all come here.
    if (ownedBlock != nullptr) {
        freeScratch(ownedBlock);
    } else {
        if (maxVertexIndices != nullptr) {
            freeScratch(maxVertexIndices);
        }
        if (minVertexIndices != nullptr) {
            freeScratch(minVertexIndices);
        }
    }
    ownedBlock = nullptr;
    minVertexIndices = nullptr;
    maxVertexIndices = nullptr;
}

uint32_t HullSupportMap::supportVertex(const Vector3& direction) const {
    // Vertex 0 is also a valid answer, so a caller cannot tell from the result that the tables are
    // absent.
    if (maxVertexIndices == nullptr || sampleCount == 0) {
        return 0;
    }
    const uint32_t index = sampleIndex(direction);
    return index < sampleCount ? maxVertexIndices[index] : 0;
}

bool HullSupportMap::load(PhysicsStream& stream) {
    uint32_t version = 0;
    bool swap = false;
    if (!readSubChunkHeader('S', 'U', 'P', 'M', version, swap, stream)) {
        return false;
    }
    // readHeader overwrites the counts in place. They are put back on each later failure, because
    // the old tables stay in use and sampleIndex must keep matching them.
    const uint32_t oldSubdivision = subdivision;
    const uint32_t oldSampleCount = sampleCount;
    if (!readHeader(stream)) {
        return false;
    }
    const uint64_t n = subdivision;
    const uint64_t expected = kSupportFaces * n * n;
    // Tested before allocating, so the stored count cannot ask for more memory than the remaining
    // data justifies. For n = 16 the count must be 1536, with 3072 bytes left for the two tables.
    if (n == 0 || sampleCount != expected || 2 * expected > stream.bytesLeft() || stream.readFailed()) {
        subdivision = oldSubdivision;
        sampleCount = oldSampleCount;
        return supportMapDamaged("the sample count is not 6 n^2 or runs past the data", __LINE__);
    }
    auto* block = static_cast<uint8_t*>(allocateScratch(2 * size_t(sampleCount), kSupportMapSamplesFlags));
    if (block == nullptr) {
        subdivision = oldSubdivision;
        sampleCount = oldSampleCount;
        return false;
    }
    stream.readBuffer(block, 2 * sampleCount);
    // Without a hull the limit is 0, so the first index byte already fails and the load is
    // refused.
    const uint32_t vertexLimit = hull != nullptr ? hull->vertexCount : 0;
    bool sound = !stream.readFailed();
    for (uint32_t i = 0; sound && i < 2 * sampleCount; ++i) {
        sound = block[i] < vertexLimit;
    }
    if (!sound) {
        freeScratch(block);
        subdivision = oldSubdivision;
        sampleCount = oldSampleCount;
        return supportMapDamaged("an index names no hull vertex, or the data ends early", __LINE__);
    }
    // The old tables go only after the new block has passed every check; from here on nothing can
    // fail.
    releaseTables();
    ownedBlock = block;
    loadedSubdivision = subdivision;
    loadedSampleCount = sampleCount;
    // The smallest-dot table comes first and the largest-dot table follows sampleCount bytes
    // later, the order in which save writes them.
    minVertexIndices = block;
    maxVertexIndices = block + sampleCount;
    return true;
}

// ---- the sampler ----

bool SupportMapSampler::allocateSamples() {
    HullSupportMap& map = *built;
    if (map.hull == nullptr || map.hull->vertexCount > kSupportMapMaxVertices) {
        return false;
    }
    map.releaseTables();
    // ownedBlock stays null here, which tells releaseTables to free the two tables separately. If
    // the second allocation fails, the map still owns the first.
    map.minVertexIndices = static_cast<uint8_t*>(allocateScratch(map.sampleCount, kSupportMapSamplesFlags));
    if (map.minVertexIndices == nullptr) {
        return false;
    }
    map.maxVertexIndices = static_cast<uint8_t*>(allocateScratch(map.sampleCount, kSupportMapSamplesFlags));
    return map.maxVertexIndices != nullptr;
}

bool SupportMapSampler::sampleDirection(uint32_t index, const Vector3& direction) {
    const ConvexHullData& hull = *built->hull;
    const Vector3* vertices = hull.vertices;
    const uint32_t count = hull.vertexCount;
    float lowest = kCoordinateMax;
    float highestNegated = kCoordinateMax;
    uint32_t lowestIndex = 0;
    uint32_t highestIndex = 0;
    // One pass finds both extremes, the largest dot product being tracked as the smallest negated
    // one. The strict comparisons keep the lowest index on a tie, so the visiting order is part of
    // the result.
    auto visit = [&](uint32_t i) {
        const float d = vertices[i].dot(direction);
        if (d < lowest) {
            lowest = d;
            lowestIndex = i;
        }
        if (-d < highestNegated) {
            highestNegated = -d;
            highestIndex = i;
        }
    };
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        visit(i);
        visit(i + 1);
        visit(i + 2);
        visit(i + 3);
    }
    for (; i < count; ++i) {
        visit(i);
    }
    // The narrowing loses nothing, because allocateSamples refuses hulls whose indices would not
    // fit a byte.
    built->minVertexIndices[index] = static_cast<uint8_t>(lowestIndex);
    built->maxVertexIndices[index] = static_cast<uint8_t>(highestIndex);
    return true;
}

bool SupportMapSampler::build(uint32_t n) {
    // A single sample per side would make the step 2 / (n - 1) divide by zero.
    if (n < 2) {
        return false;
    }
    HullSupportMap& map = *built;
    // Both counts must be set before allocateSamples, which sizes the tables from sampleCount.
    map.subdivision = n;
    map.sampleCount = kSupportFaces * n * n;
    if (!allocateSamples()) {
        return false;
    }
    const float s = 2.0f / static_cast<float>(n - 1);
    for (uint32_t face = 0; face < kSupportFaces; ++face) {
        for (uint32_t k = 0; k < n; ++k) {
            for (uint32_t j = 0; j < n; ++j) {
                const uint32_t index = n * n * face + j * n + k;
                if (index >= map.sampleCount) {
                    reportInvalidOperation("a sample index passes the sample count", __FILE__,
                                           kSupportSampleIndexLine);
                }
                // For n = 16, face 3, j = 9 and k = 4 this is (0.467, 1, -0.2) before normalising,
                // the sample that sampleIndex picks for (0.5, 1, -0.25).
                Vector3 direction = supportSampleDirection(face, 1.0f - float(j) * s, 1.0f - float(k) * s);
                direction.normalize();
                if (!sampleDirection(index, direction)) {
                    return false;
                }
            }
        }
    }
    finish();
    return true;
}

bool SupportMapSampler::save(PhysicsStream& stream) const {
    const bool swap = isBigEndianTarget();
    if (!writeSubChunkHeader('S', 'U', 'P', 'M', kSupportSubChunkVersion, swap, stream)) {
        return false;
    }
    if (written == nullptr) {
        reportInvalidOperation("no support map to write", __FILE__, kSupportNoMapLine);
        return false;
    }
    if (!writeSubChunkHeader('G', 'A', 'U', 'S', kSupportSubChunkVersion, swap, stream)) {
        return false;
    }
    writeCookedU32(written->subdivision, swap, stream);
    writeCookedU32(written->sampleCount, swap, stream);
    stream.storeBuffer(written->minVertexIndices, written->sampleCount);
    stream.storeBuffer(written->maxVertexIndices, written->sampleCount);
    return true;
}

} // namespace vireo::physicssdk
