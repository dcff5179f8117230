// The velocity-level pass that keeps a cloth's particles at least the self-contact distance apart.
// Particles are bucketed by the cell of their predicted position in a 256-bucket hash; three passes over
// three differently placed grids let pairs split by a cell face in one grid meet in another.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/ClothUtilities.h"
#include "physics-sdk/cloth/CoreCloth.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// Finds pairs of particles that would end the step too close together and corrects their
// velocities, not their positions, so the integration that follows keeps them apart. In a pass,
// collideSelf asks selfCollisionCell for a bucket per particle, copies the particles into
// selfCollisionEntries grouped by bucket, and tests pairs inside one bucket only. The corrected
// velocities return to the particles at the end of the pass, so the next pass predicts from them.
// A particle given -1 sits out that pass.
constexpr uint32_t kSelfBucketCount = 256;
// The cell edge per contact distance.
constexpr float kSelfCellPerDistance = 2.0f;
// Pass 1 keeps only points within this many contact distances of a cell's upper faces, pass 2 only
// points within kSelfNearLower of its lower faces; pass 2's grid is shifted by kSelfPassTwoShift.
constexpr float kSelfNearUpper = 1.0f;
constexpr float kSelfPassTwoShift = 0.5f;
constexpr float kSelfNearLower = 1.0f;

} // namespace

int32_t selfCollisionCell(uint32_t pass, const Vector3& p, float cellSize, float inverseCellSize,
                          float thickness) {
    const float shift = pass == 0 ? 0.0f : (pass == 1 ? thickness : thickness * kSelfPassTwoShift);
    int32_t index[3];
    float within[3];
    for (int axis = 0; axis < 3; ++axis) {
        index[axis] = clothCellIndex(p[axis] - shift, inverseCellSize);
        within[axis] = p[axis] - float(index[axis]) * cellSize;
    }
    if (pass == 1 && within[0] < cellSize - thickness * kSelfNearUpper &&
        within[1] < cellSize - thickness * kSelfNearUpper &&
        within[2] < cellSize - thickness * kSelfNearUpper) {
        return -1;
    }
    if (pass == 2 && (within[0] > thickness * kSelfNearLower || within[1] > thickness * kSelfNearLower ||
                      within[2] > thickness * kSelfNearLower)) {
        return -1;
    }
    // Unsigned arithmetic lets negative cell indices wrap instead of overflowing. Cell (1,0,0)
    // lands in bucket 247 and (1,1,0) in 188. Distant cells may share a bucket, which costs extra
    // pair tests but no false contacts, because the distance is tested again for the pair.
    const uint32_t h =
        (75u * uint32_t(index[1])) ^ (25u * uint32_t(index[2])) ^ (uint32_t(-9) * uint32_t(index[0]));
    return int32_t(h & 255u);
}

void CoreCloth::collideSelf(float dt) {
    const float c = selfContactDistance;
    // Both values are divisors further down: c through the cell size, dt in the velocity
    // correction.
    if (c == 0.0f || dt == 0.0f) {
        return;
    }
    const float s = c * kSelfCellPerDistance;
    const float inverse = 1.0f / s;
    const float cc = c * c;
    for (uint32_t pass = 0; pass < 3; ++pass) {
        uint32_t counts[kSelfBucketCount] = {};
        uint32_t starts[kSelfBucketCount];
        for (const ClothParticle& p : particles) {
            const int32_t b = selfCollisionCell(pass, clothMadd(p.position, p.velocity, dt), s, inverse, c);
            if (b >= 0) {
                ++counts[b];
            }
        }
        uint32_t total = 0;
        for (uint32_t b = 0; b < kSelfBucketCount; ++b) {
            starts[b] = total;
            total += counts[b];
            // The counts return to zero to serve as fill cursors for the second scan, which raises
            // them back to the bucket sizes.
            counts[b] = 0;
        }
        if (!selfCollisionEntries.resize(total, SelfCollisionEntry{})) {
            return;
        }
        for (uint32_t i = 0; i < particles.size(); ++i) {
            const ClothParticle& p = particles[i];
            // No velocity has changed since the counting scan, so this yields the same bucket and
            // the slots reserved for it suffice.
            const int32_t b = selfCollisionCell(pass, clothMadd(p.position, p.velocity, dt), s, inverse, c);
            if (b < 0) {
                continue;
            }
            SelfCollisionEntry& e = selfCollisionEntries[starts[b] + counts[b]++];
            e.particle = i;
            e.velocity = p.velocity;
            e.position = p.position;
            e.restPosition = p.restPosition;
            // With zero inverse mass the particle stays unmoved and its partner takes the whole
            // correction.
            e.inverseMass = (p.flags & kParticleHeldRigidly) != 0 ? 0.0f : p.inverseMass;
            e.flags = uint16_t(p.flags & 0xFFFFu);
        }
        for (uint32_t b = 0; b < kSelfBucketCount; ++b) {
            SelfCollisionEntry* bucket = selfCollisionEntries.data() + starts[b];
            for (uint32_t m = 0; m < counts[b]; ++m) {
                SelfCollisionEntry& em = bucket[m];
                if ((em.flags & kParticleRemoved) != 0) {
                    continue;
                }
                for (uint32_t n = m + 1; n < counts[b]; ++n) {
                    SelfCollisionEntry& en = bucket[n];
                    // Particles that already rest within the contact distance are skipped, or the
                    // pass would push against the cloth's own rest shape.
                    if ((en.flags & kParticleRemoved) != 0 ||
                        clothLengthSq(clothSub(em.restPosition, en.restPosition)) <= cc) {
                        continue;
                    }
                    const Vector3 d = clothSub(clothMadd(en.position, en.velocity, dt),
                                               clothMadd(em.position, em.velocity, dt));
                    const float dd = clothLengthSq(d);
                    const float w = em.inverseMass + en.inverseMass;
                    // The negated comparison also rejects a NaN distance. Two immovable particles
                    // would divide by zero, and coincident ones give no direction to push in.
                    if (!(dd < cc) || w == 0.0f || dd == 0.0f) {
                        continue;
                    }
                    const float l = std::sqrt(dd);
                    // The factor is negative, so the two ends part along d. With c 0.1, l 0.08,
                    // both inverse masses 1 and dt 0.01, each end changes speed by 0.02 / 2 / 0.01
                    // = 1, which restores the missing 0.02 over the step.
                    const Vector3 j = clothScale(d, (l - c) / l / w / dt);
                    em.velocity = clothMadd(em.velocity, j, em.inverseMass);
                    en.velocity = clothMadd(en.velocity, j, -en.inverseMass);
                    // Scales the pair's relative velocity by 1 - friction / 2, so friction 1
                    // halves it.
                    const Vector3 r = clothScale(clothSub(en.velocity, em.velocity), friction * 0.5f / w);
                    em.velocity = clothMadd(em.velocity, r, em.inverseMass);
                    en.velocity = clothMadd(en.velocity, r, -en.inverseMass);
                }
            }
        }
        for (const SelfCollisionEntry& e : selfCollisionEntries) {
            particles[e.particle].velocity = e.velocity;
        }
    }
}

} // namespace vireo::physicssdk
