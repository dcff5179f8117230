#pragma once
// The multi-level distance constraints of a cooked cloth. Level 0 holds every particle; each further level
// removes particles by collapsing each into a neighbour and keeps distance constraints between the
// survivors, whose rest lengths add up the collapsed edges. A removed particle keeps interpolation weights
// over its surviving neighbours. The simulation solves from the top level down and after each level
// carries the movement down to the particles removed at the level below. Stored as the trailing section
// of a CLTH chunk.
//
// A section read from a stream is outside data: readSection checks every count against the bytes left and
// every particle, weight, constraint and reference index against the array it names, and refuses (code 4,
// the data reset) anything else, so that solve, prolongate and disableParticle stay inside their arrays.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/ClothArray.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsStream;

inline constexpr int32_t kClothMaxLevels = 10;
// Particle flags the level solver reads.
inline constexpr uint32_t kClothParticleSkipDistance = 0x800; // takes no part in level constraints
inline constexpr uint32_t kClothParticleStatic = 2;           // infinite mass: inverse mass 0
// Keeps the raw weight of a neighbour at the largest distance finite and non-zero.
inline constexpr float kClothWeightEpsilon = 1e-4f;
// The value of the unread second word after construction and reset.
inline constexpr uint32_t kClothLevelInitialWord = 1;

struct ClothLevelConstraint {
    int32_t particle0;
    int32_t particle1;
    float pathLength;   // the sum of the collapsed edges' rest lengths
    float directLength; // the particles' distance at cooking
    uint8_t disabled;
};

struct ClothParticleLevelRecord {
    int32_t topLevel;       // the highest level at which the particle is present
    int32_t weightCount;    // interpolation terms of a removed particle
    int32_t firstWeight;    // into weightIndices / weights; -1 for none
    int32_t firstReference; // head of the particle's reference list; -1 for none
};

struct ClothConstraintReference {
    int32_t level;
    int32_t constraintIndex;
    int32_t next; // -1 ends the list
};

// The C runtime's generator by default; cooking results then match across runs of one runtime. A test
// installs a fixed sequence of its own.
using ClothRandomFunction = int (*)();

class ClothLevelData {
public:
    ClothLevelData();
    ~ClothLevelData() = default;
    ClothLevelData(const ClothLevelData&) = delete;
    ClothLevelData& operator=(const ClothLevelData&) = delete;

    // Empties every array (capacity kept); level count 0.
    void reset();
    // A deep copy; false (this reset) when storage cannot be had.
    bool assign(const ClothLevelData& other);
    // Builds min(levelCount, 10) levels from the welded edges (ends and rest lengths read at edgeStride
    // bytes) over particleCount particles at positionStride bytes.
    void build(int32_t levelCount, uint32_t edgeCount, const int32_t* edgeFirstEnds,
               const int32_t* edgeSecondEnds, const float* edgeRestLengths, uint32_t edgeStride,
               uint32_t particleCount, const Vector3* positions, uint32_t positionStride);
    // Every particle index becomes vertexMap[index]; record i moves to position vertexMap[i]. vertexMap has
    // one entry per particle record, a permutation.
    void renumber(const uint32_t* vertexMap);
    // Solves the levels from the top down over the caller's particles. Refused (code 1, nothing moved) when
    // particleCount is below the particles this data names.
    void solve(uint32_t particleCount, Vector3* positions, uint32_t positionStride, const uint32_t* flags,
               uint32_t flagStride, const float* inverseMasses, uint32_t inverseMassStride,
               int32_t iterationsPerLevel, bool useDirectLength, bool onlyStretch, float stiffness);
    void solveLevel(int32_t level, int32_t iterations);
    // Absolute mode sets a removed particle to its weighted neighbours; delta mode adds their movement.
    void prolongate(int32_t level, bool deltaMode);
    // Disables every constraint of the particle and, through the weight lists, of every particle it was
    // interpolated from, each particle once (the lists may form cycles).
    void disableParticle(int32_t particle);
    void writeSection(PhysicsStream& stream, bool swap) const;
    // False (code 4, the data reset) for a section this reader refuses.
    bool readSection(PhysicsStream& stream, bool swap);
    // Appends to the level and pushes a reference at the head of each end particle's list.
    bool addConstraint(int32_t level, const ClothLevelConstraint& constraint);

    uint32_t particleCount() const { return particleRecords.size(); }

    int32_t levelCount = 0;
    uint32_t initialWord = kClothLevelInitialWord; // set and copied, never read here
    ClothArray<ClothLevelConstraint> levelConstraints[kClothMaxLevels];
    ClothArray<int32_t> levelParticles[kClothMaxLevels];
    ClothArray<ClothParticleLevelRecord> particleRecords;
    ClothArray<int32_t> weightIndices;
    ClothArray<float> weights;
    ClothArray<ClothConstraintReference> references;

    ClothRandomFunction randomSource;

private:
    struct Binding {
        uint32_t particleCount = 0;
        Vector3* positions = nullptr;
        uint32_t positionStride = 0;
        const uint32_t* flags = nullptr;
        uint32_t flagStride = 0;
        const float* inverseMasses = nullptr;
        uint32_t inverseMassStride = 0;
        bool useDirectLength = false;
        bool onlyStretch = false;
        float stiffness = 1.0f;
    };
    Vector3& position(int32_t particle) const;
    void satisfyDistance(int32_t a, int32_t b, float length) const;
    bool sectionIndicesSound() const;

    Binding m_binding;
    ClothArray<Vector3> m_savedPositions;
};

} // namespace vireo::physicssdk
