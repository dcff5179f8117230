/*
 * Integrates bodies through a dynamics step and keeps the tables that group them for the solve. A
 * body's integrated velocity is copied to its solver velocities, the solver record is filled from
 * those, and the pose moves by them rather than by the body's own. The union-find table works on
 * pool indices while the root set sorts addresses, so the two orders need not agree. Contact
 * forces are summed per body pair in a chained hash table linked by entry indices, with -1 ending
 * a chain; folding reports the sums and empties the table.
 */
#include "physics-sdk/lowlevel/dynamics/Islands.h"

#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace vireo::physicssdk {

namespace {

// Turns negative once damping * dt passes 1, which applyDamping takes as a stop instead of a
// reversed velocity: damping 80 at dt 1/60 gives about -0.33.
float dampingFactor(float damping, float dt) {
    return 1.0f - damping * dt;
}

// Scales v by the factor when it is positive, else stops it.
void applyDamping(Vector3& v, float factor) {
    if (factor > 0.0f) {
        v.scaleInPlace(factor);
    } else {
        v.setZero();
    }
}

// Scales v down to the limit when its square exceeds the limit's. The scale is taken in double precision so
// that the limited speed lands within an ulp of the limit.
void applySpeedLimit(Vector3& v, float squaredLimit) {
    const double squared = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
    // The strict comparison also guards the division: a zero velocity is never greater than a
    // limit of 0, so it is left alone.
    if (squared > double(squaredLimit)) {
        const double scale = std::sqrt(double(squaredLimit) / squared);
        v.set(float(v.x * scale), float(v.y * scale), float(v.z * scale));
    }
}

// q' = cos(a) q + sin(a) (u, 0) q.
Quaternion rotateByAngle(const Quaternion& q, const Vector3& axis, float halfAngle) {
    const float c = std::cos(halfAngle);
    const float s = std::sin(halfAngle);
    const float ux = axis.x * s;
    const float uy = axis.y * s;
    const float uz = axis.z * s;
    // (ux, uy, uz, 0) * (qx, qy, qz, qw)
    const float px = 0.0f * q.x + ux * q.w + (uy * q.z - uz * q.y);
    const float py = 0.0f * q.y + uy * q.w + (uz * q.x - ux * q.z);
    const float pz = 0.0f * q.z + uz * q.w + (ux * q.y - uy * q.x);
    const float pw = -(ux * q.x + uy * q.y + uz * q.z);
    return Quaternion{c * q.x + px, c * q.y + py, c * q.z + pz, c * q.w + pw};
}

} // namespace

void integrateBodyVelocity(LowLevelBody& body, float dt) {
    Vector3 v = body.linearVelocity;
    Vector3 w = body.angularVelocity;
    v.set(v.x + body.linearAcceleration.x * dt, v.y + body.linearAcceleration.y * dt,
          v.z + body.linearAcceleration.z * dt);
    w.set(w.x + body.angularAcceleration.x * dt, w.y + body.angularAcceleration.y * dt,
          w.z + body.angularAcceleration.z * dt);
    applyDamping(v, dampingFactor(body.linearDamping, dt));
    applyDamping(w, dampingFactor(body.angularDamping, dt));
    // The limits come last, so neither the acceleration nor the damping can leave a stored speed
    // above them.
    applySpeedLimit(v, body.squaredLinearSpeedLimit);
    applySpeedLimit(w, body.squaredAngularSpeedLimit);
    body.linearVelocity = v;
    body.angularVelocity = w;
    body.solverLinearVelocity = v;
    body.solverAngularVelocity = w;
}

bool integrateBodyPose(LowLevelBody& body, float dt) {
    const Vector3 v = body.solverLinearVelocity;
    // A copy, so the rotation limits below shorten only this step's turn and leave the stored
    // solver velocity as it was.
    Vector3 w = body.solverAngularVelocity;
    body.position.set(body.position.x + v.x * dt, body.position.y + v.y * dt, body.position.z + v.z * dt);
    const float speed = w.length();
    if (speed != 0.0f) {
        // The body's byte selects which limit applies: the turn of one step, or the angular speed.
        if (body.limitsRotationPerStep != 0) {
            // At dt 1/60 a speed of 120 would turn the body 2 radians, more than pi/2, so w is
            // scaled by about 0.785 to 94.2.
            if (speed * dt > kLargestRotationPerStep) {
                w.scaleInPlace(kLargestRotationPerStep / (speed * dt));
            }
        } else if (speed > kLargestAngularSpeed) {
            w.scaleInPlace(kLargestAngularSpeed / speed);
        }
        // Measured again after the scaling, so that the axis below has unit length and the angle
        // follows the limited speed.
        const float limitedSpeed = w.length();
        if (limitedSpeed != 0.0f) {
            const Vector3 axis{w.x / limitedSpeed, w.y / limitedSpeed, w.z / limitedSpeed};
            body.orientation = rotateByAngle(body.orientation, axis, limitedSpeed * dt * 0.5f);
        }
    }
    if (dt == 0.0f) {
        return false;
    }
    return !(v.isZero() && body.solverAngularVelocity.isZero());
}

void markBodyMoved(LowLevelBody& body, uint32_t dynamicsStamp, BitSet& movedProxies) {
    body.lastMovedStamp = dynamicsStamp;
    body.proxies.forEach([&](uint16_t proxy) { movedProxies.set(proxy); });
}

Matrix3x3 worldInverseInertia(const Quaternion& orientation, const Vector3& diagonal) {
    Matrix3x3 r;
    r.fromQuaternion(orientation);
    Matrix3x3 out;
    const float d[3] = {diagonal.x, diagonal.y, diagonal.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Entry (i, j) sums R(i, k) d(k) R(j, k) over the body axes k, which makes the result
            // symmetric. A quarter turn about z takes the diagonal (1, 2, 3) to (2, 1, 3).
            out.m[3 * i + j] = r.at(i, 0) * d[0] * r.at(j, 0) + r.at(i, 1) * d[1] * r.at(j, 1) +
                               r.at(i, 2) * d[2] * r.at(j, 2);
        }
    }
    return out;
}

void fillSolverBody(const LowLevelBody& body, SolverBody& out) {
    // Clears what is not assigned below, the step velocity changes among it, so
    // integrateIntoSolverBody has to write those after this call.
    std::memset(static_cast<void*>(&out), 0, sizeof(SolverBody));
    out.linearVelocity = body.solverLinearVelocity;
    out.angularVelocity = body.solverAngularVelocity;
    out.savedLinearVelocity = body.solverLinearVelocity;
    out.savedAngularVelocity = body.solverAngularVelocity;
    out.inverseMass = body.inverseMass;
    out.inverseInertiaWorld = worldInverseInertia(body.orientation, body.inverseInertia);
    out.owner = &body;
    out.iterationCount = body.iterationCount;
    out.reportThreshold = body.reportThreshold;
}

void integrateIntoSolverBody(LowLevelBody& body, float dt, SolverBody& out) {
    // Read before the integration overwrites them; the record's velocity changes are measured from
    // these.
    const Vector3 startLinear = body.linearVelocity;
    const Vector3 startAngular = body.angularVelocity;
    integrateBodyVelocity(body, dt);
    fillSolverBody(body, out);
    out.linearVelocity.subtractInto(out.stepLinearVelocityChange, startLinear);
    out.angularVelocity.subtractInto(out.stepAngularVelocityChange, startAngular);
}

void IslandUnionFind::reset(uint32_t count) {
    parents.reserve(count);
    parents.count = count;
    for (uint32_t i = 0; i < count; ++i) {
        parents.data[i] = i;
    }
}

// The first loop walks up to the root, the second points each entry on the way straight at it.
// With 5 -> 3 -> 1, find(5) returns 1 and leaves both 5 and 3 pointing at 1.
uint32_t IslandUnionFind::find(uint32_t index) {
    VIREO_ASSERT(index < parents.count, "the island table holds an entry for every moving body");
    uint32_t root = index;
    while (parents.data[root] != root) {
        root = parents.data[root];
    }
    while (parents.data[index] != root) {
        const uint32_t next = parents.data[index];
        parents.data[index] = root;
        index = next;
    }
    return root;
}

void IslandUnionFind::unite(uint32_t a, uint32_t b) {
    const uint32_t rootA = find(a);
    const uint32_t rootB = find(b);
    if (rootA == rootB) {
        return;
    }
    VIREO_ASSERT(parents.data[rootA] == rootA && parents.data[rootB] == rootB, "find gives a set's root");
    // Linking towards the smaller root means no parent is larger than its child's index, so the
    // walks in find cannot run in a circle.
    if (rootA > rootB) {
        parents.data[rootA] = rootB;
    } else {
        parents.data[rootB] = rootA;
    }
}

void IslandRootSet::insert(LowLevelBody* root) {
    VIREO_ASSERT(root != nullptr && count <= capacity,
                 "an island root is a body, listed within the set's room");
    // An island's members mostly follow its root in pool order: the root just listed is met again and again.
    if (count != 0 && roots[count - 1] == root) {
        return;
    }
    // Bodies are met in pool order, which is mostly address order: a root past the last one goes at the end.
    const bool pastLast = count == 0 || roots[count - 1] < root;
    // For a root past the last one low equals high, and the search is skipped.
    uint32_t low = pastLast ? count : 0;
    uint32_t high = count;
    // Ends with low at the first listed root not below the new one, which is either the root
    // itself or the place to insert it.
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        if (roots[middle] < root) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low < count && roots[low] == root) {
        return;
    }
    if (count == capacity) {
        // Capacities run 16, 33, 67 and so on.
        const uint32_t grown = capacity == 0 ? 16 : 2 * capacity + 1;
        auto** block = static_cast<LowLevelBody**>(VIREO_LOWLEVEL_ALLOCATE(sizeof(LowLevelBody*) * grown));
        if (count != 0) {
            std::memcpy(block, roots, sizeof(LowLevelBody*) * count);
        }
        VIREO_LOWLEVEL_FREE(roots);
        roots = block;
        capacity = grown;
    }
    // The tail moves up one slot onto itself, so the ranges overlap and memcpy would not do. When
    // the root goes at the end, zero bytes move.
    std::memmove(roots + low + 1, roots + low, sizeof(LowLevelBody*) * (count - low));
    roots[low] = root;
    ++count;
}

void IslandRootSet::release() {
    VIREO_LOWLEVEL_FREE(roots);
    roots = nullptr;
    count = 0;
    capacity = 0;
}

uint64_t mixIndexPair(uint32_t first, uint32_t second) {
    // The order of the arguments matters: (1, 2) and (2, 1) give different keys, so a caller that
    // wants unordered pairs sorts them first.
    uint64_t key = (static_cast<uint64_t>(first) << 32) | second;
    key = (~key) + (key << 21);
    key = key ^ (key >> 24);
    key = (key + (key << 3)) + (key << 8);
    key = key ^ (key >> 14);
    key = (key + (key << 2)) + (key << 4);
    key = key ^ (key >> 28);
    key = key + (key << 31);
    return key;
}

void ForceAccumulator::reset(uint32_t bucketCount) {
    m_entries.count = 0;
    // At least one bucket must exist, because add takes the hash modulo the bucket count.
    if (bucketCount == 0) {
        bucketCount = 1;
    }
    m_buckets.reserve(bucketCount);
    m_buckets.count = bucketCount;
    for (uint32_t i = 0; i < bucketCount; ++i) {
        m_buckets.data[i] = -1;
    }
}

void ForceAccumulator::add(const LowLevelBody* owner0, uint32_t index0, const LowLevelBody* owner1,
                           uint32_t index1, float force, float threshold) {
    if (m_buckets.count == 0) {
        reset(1);
    }
    // Sorting the indices makes (7, 3) and (3, 7) one pair; the owners swap along with them so
    // that each body stays with its index.
    if (index0 > index1) {
        std::swap(index0, index1);
        std::swap(owner0, owner1);
    }
    const uint32_t bucket = static_cast<uint32_t>(mixIndexPair(index0, index1) % m_buckets.count);
    for (int32_t at = m_buckets.data[bucket]; at >= 0; at = m_entries.data[at].next) {
        Entry& entry = m_entries.data[at];
        if (entry.lowerIndex == index0 && entry.higherIndex == index1) {
            // Only the force is added: the pair keeps the threshold and the owners of its first
            // record.
            entry.sum += force;
            return;
        }
    }
    // The new entry goes to the head of the chain, so it has to take the old head as its next
    // before the bucket is overwritten. Indices stay valid when the entry array grows, which
    // addresses might not.
    m_entries.pushBack(Entry{index0, index1, m_buckets.data[bucket], force, threshold, owner0, owner1});
    m_buckets.data[bucket] = static_cast<int32_t>(m_entries.count - 1);
}

void ForceAccumulator::fold(LowLevelArray<ForceReport>& reports) {
    for (uint32_t i = 0; i < m_entries.count; ++i) {
        const Entry& entry = m_entries.data[i];
        // A sum equal to the threshold is not reported. Reports follow the order in which the
        // pairs were first added.
        if (entry.sum > entry.threshold) {
            reports.pushBack(ForceReport{entry.lowerBody, entry.higherBody});
        }
    }
    m_entries.count = 0;
    // The buckets must be emptied together with the entries, or the next add would follow indices
    // of entries that are gone.
    for (uint32_t i = 0; i < m_buckets.count; ++i) {
        m_buckets.data[i] = -1;
    }
}

void ForceAccumulator::release() {
    m_buckets.release();
    m_entries.release();
}

} // namespace vireo::physicssdk
