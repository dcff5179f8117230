#pragma once
// The pieces of the dynamics step that work on single bodies and on the island bookkeeping: velocity and
// pose integration, the union-find table that groups bodies into islands, the sorted set of island roots,
// the solver record of a body, and the accumulator that sums one step's contact forces per pair of bodies.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/ObjectPool.h"

#include <cstdint>

namespace vireo::physicssdk {

class LowLevelBody;
struct SolverBody;

// The largest rotation a body that limits it turns in one step, and the largest angular speed of any other
// body (radians, radians per second).
inline constexpr float kLargestRotationPerStep = 0.5f * 3.14159265358979f;
inline constexpr float kLargestAngularSpeed = 100.0f;

// v += a dt, damping, the speed limits; the result goes to the solver velocities as well.
void integrateBodyVelocity(LowLevelBody& body, float dt);
// Moves the body by its solver velocities; true when it moved (dt not 0 and some velocity not 0).
bool integrateBodyPose(LowLevelBody& body, float dt);
// Stamps a moved body and sets the bits of its proxies in the set the solve collects them in.
void markBodyMoved(LowLevelBody& body, uint32_t dynamicsStamp, BitSet& movedProxies);

// The body's record for the solve: velocities, inverse mass, world inverse inertia R diag(I^-1) R^T, owner
// and report threshold.
void fillSolverBody(const LowLevelBody& body, SolverBody& out);
// Integrates the body's velocity, then fills its record, which keeps what the integration changed the
// velocities by (the contact rows bounce from the velocities the step began with).
void integrateIntoSolverBody(LowLevelBody& body, float dt, SolverBody& out);
// The world inverse inertia of a body-frame diagonal at an orientation.
Matrix3x3 worldInverseInertia(const Quaternion& orientation, const Vector3& diagonal);

// Union-find over body pool indices: each set's root is its smallest index.
struct IslandUnionFind {
    LowLevelArray<uint32_t> parents;

    // count entries, each its own set.
    void reset(uint32_t count);
    // The root, compressing the path on the way.
    uint32_t find(uint32_t index);
    // Points the larger root at the smaller.
    void unite(uint32_t a, uint32_t b);
    void release() { parents.release(); }
};

// Island roots, kept sorted by address without duplicates (the order islands are solved in).
struct IslandRootSet {
    LowLevelBody** roots = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;

    void clear() { count = 0; }
    void insert(LowLevelBody* root);
    void release();
};

// Two bodies (null for the world) whose summed contact force passed their threshold in a dynamics step.
struct ForceReport {
    const LowLevelBody* body0;
    const LowLevelBody* body1;
};

// The two bodies' handles (0 for the world) of a joint that broke in a dynamics step.
struct BrokenJointEntry {
    LowLevelHandle body0;
    LowLevelHandle body1;
};

// Sums one step's contact force records by the pair of bodies (in either order) and reports the pairs whose
// sum is greater than their threshold.
class ForceAccumulator {
public:
    ForceAccumulator() = default;
    ForceAccumulator(const ForceAccumulator&) = delete;
    ForceAccumulator& operator=(const ForceAccumulator&) = delete;
    ~ForceAccumulator() { release(); }

    // Empties the entries and sizes the bucket table (all empty).
    void reset(uint32_t bucketCount);
    // Adds one record: a new entry for a new pair, else the force grows the pair's sum.
    void add(const LowLevelBody* body0, uint32_t index0, const LowLevelBody* body1, uint32_t index1,
             float force, float threshold);
    // Appends every pair whose sum passed its threshold to the list, then empties the entries.
    void fold(LowLevelArray<ForceReport>& reports);
    uint32_t entryCount() const { return m_entries.count; }
    void release();

private:
    struct Entry {
        uint32_t lowerIndex;
        uint32_t higherIndex;
        int32_t next;
        float sum;
        float threshold;
        const LowLevelBody* lowerBody;
        const LowLevelBody* higherBody;
    };

    LowLevelArray<int32_t> m_buckets;
    LowLevelArray<Entry> m_entries;
};

// Thomas Wang's 64-bit integer mix of two 32-bit indices (the first in the high half).
uint64_t mixIndexPair(uint32_t first, uint32_t second);

} // namespace vireo::physicssdk
