// One Gauss-Seidel sweep over a cloth's constraint records: edge lengths, bending and hold breaking of a
// cloth; tetrahedron volumes, edge lengths and hold breaking of a soft body. Corrections go by inverse
// mass and are scaled by the stiffness corrected for the iteration count.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/CoreCloth.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// A stretch error below this is taken as none.
constexpr float kProjectionSmallError = 1.0e-7f;
// Normals and gradients below this length are degenerate.
constexpr float kProjectionSmallGradient = 1.0e-9f;
// arccos(d) ~ pi/2 - (d + d^3/6 + 3 d^5/40 + 5 d^7/112 + 35 d^9/1152).
constexpr float kArcCos0 = 1.57079632679f;
// Together these terms stop at the ninth power of d. At d = 0.5 the sum is within about 0.00002 of
// the true angle, while at d = 1 it gives about 0.254 instead of 0.
constexpr float kArcCos1 = 1.0f / 6.0f;
constexpr float kArcCos2 = 3.0f / 40.0f;
constexpr float kArcCos3 = 5.0f / 112.0f;
constexpr float kArcCos4 = 35.0f / 1152.0f;
// The weight left to the other corners of a constraint that touches a yielding particle.
constexpr float kProjectionYieldFactor = 0.1f;
// A soft-body edge is never left longer than this times its rest length by one projection.
constexpr float kProjectionMaxStretch = 2.0f;

// A weight of zero makes a particle immovable for the projections. The pinned bit counts for cloth
// only, and a particle that is held but not rigidly keeps its inverse mass, so constraints can
// still pull it.
float projectionWeight(const ClothParticle& p, bool cloth) {
    const uint32_t fixedBits = cloth ? (kParticleHeldRigidly | kParticlePinned) : kParticleHeldRigidly;
    return (p.flags & fixedBits) != 0 ? 0.0f : p.inverseMass;
}

// The distance projection; l is the length before the correction (for the hold breaking test).
float projectDistance(ClothParticle& p, ClothParticle& q, float wp, float wq, float restLength, float k,
                      float maxStretch) {
    const Vector3 d = clothSub(q.predictedPosition, p.predictedPosition);
    const float l = std::sqrt(clothLengthSq(d));
    // Two immovable ends would divide by zero below. The length is still returned, so the caller
    // can break a tearable hold on an edge whose ends are both fixed.
    if (wp + wq == 0.0f) {
        return l;
    }
    // Coincident ends have no direction, so the zero vector leaves both in place whatever the
    // error.
    const Vector3 u = l > 0.0f ? clothScale(d, 1.0f / l) : Vector3{0.0f, 0.0f, 0.0f};
    float e = l - restLength;
    if (std::fabs(e) < kProjectionSmallError) {
        e = 0.0f;
    }
    float c = e * k;
    // The cap overrides the stiffness; a maxStretch of 0 turns it off. With rest length 1, length
    // 5, k = 0.25 and maxStretch 2, c starts as 1 and would leave 4, so it becomes 3 and leaves 2.
    if (maxStretch > 0.0f && c >= 0.0f && l - c > restLength * maxStretch) {
        c = l - restLength * maxStretch;
    }
    // The shares are taken as ratios first: a tiny weight sum then gives no overflow.
    const float total = wp + wq;
    // With a positive c the ends approach each other and with a negative one they part. Weights 1
    // and 3 with c = 0.4 move p by 0.1 and q by 0.3.
    p.predictedPosition = clothMadd(p.predictedPosition, u, (wp / total) * c);
    q.predictedPosition = clothMadd(q.predictedPosition, u, -(wq / total) * c);
    return l;
}

bool projectionBreakable(const ClothParticle& p) {
    return (p.flags & kParticleHeld) != 0 && (p.flags & kParticleHoldTearable) != 0;
}

// One overstretched edge releases the breakable hold at either end, or at both. Clearing the rigid
// bit gives an unpinned particle its inverse mass back, so the next projection that reaches it can
// move it.
void projectionBreakHolds(ClothParticle& p, ClothParticle& q, float length, float restLength, float limit) {
    const bool bp = projectionBreakable(p);
    const bool bq = projectionBreakable(q);
    if ((bp || bq) && length > limit * restLength) {
        for (ClothParticle* x : {&p, &q}) {
            if (projectionBreakable(*x)) {
                x->flags &= ~(kParticleHeld | kParticleHeldRigidly | kParticleHoldTearable);
                x->heldShape = nullptr;
            }
        }
    }
}

// Corners 0 and 1 are the shared edge, 2 and 3 the wing tips. Both normals are taken from the same
// edge vector, so a flat pair of triangles has opposite normals (d = -1, angle near pi) and a pair
// folded shut has d = 1.
void projectAngle(ClothParticle* corners[4], float restBend, float k) {
    float w[4];
    float total = 0.0f;
    for (int i = 0; i < 4; ++i) {
        w[i] = projectionWeight(*corners[i], true);
        total += w[i];
    }
    if (total == 0.0f) {
        return;
    }
    const float h = 1.0f / total;
    const Vector3& pa = corners[0]->predictedPosition;
    const Vector3 e = clothSub(corners[1]->predictedPosition, pa);
    const Vector3 ac = clothSub(corners[2]->predictedPosition, pa);
    const Vector3 ad = clothSub(corners[3]->predictedPosition, pa);
    Vector3 n1 = clothCross(e, ac);
    Vector3 n2 = clothCross(e, ad);
    const float l1 = std::sqrt(clothLengthSq(n1));
    const float l2 = std::sqrt(clothLengthSq(n2));
    // A triangle with almost no area has no usable normal, and the divisions by l1 and l2 would
    // blow up.
    if (l1 < kProjectionSmallGradient || l2 < kProjectionSmallGradient) {
        return;
    }
    n1 = clothScale(n1, 1.0f / l1);
    n2 = clothScale(n2, 1.0f / l2);
    float d = clothDot(n1, n2);
    // Rounding can carry the dot product just past 1 or -1, and the square root of 1 - d2 would
    // then be NaN.
    d = d > 1.0f ? 1.0f : (d < -1.0f ? -1.0f : d);
    Vector3 g[4];
    // The g vectors are the gradient of the angle times its sine, which avoids dividing by a sine
    // near zero. All four are computed before any corner moves, since pa refers to live data.
    g[2] = clothScale(clothMadd(clothCross(e, n2), clothCross(n1, e), d), 1.0f / l1);
    g[3] = clothScale(clothMadd(clothCross(e, n1), clothCross(n2, e), d), 1.0f / l2);
    g[1] = clothSub(clothScale(clothMadd(clothCross(ac, n2), clothCross(n1, ac), d), -1.0f / l1),
                    clothScale(clothMadd(clothCross(ad, n1), clothCross(n2, ad), d), 1.0f / l2));
    // Moving all corners together must not change the angle, so the four gradients sum to zero.
    g[0] = clothScale(clothAdd(clothAdd(g[1], g[2]), g[3]), -1.0f);
    const float q = clothLengthSq(g[0]) + clothLengthSq(g[1]) + clothLengthSq(g[2]) + clothLengthSq(g[3]);
    // The gradients vanish when the triangles lie flat or fully folded, so such a hinge gets no
    // correction here, whatever its rest angle.
    if (q < kProjectionSmallGradient) {
        return;
    }
    const float d2 = d * d;
    const float angle =
        kArcCos0 - d * (1.0f + d2 * (kArcCos1 + d2 * (kArcCos2 + d2 * (kArcCos3 + d2 * kArcCos4))));
    // The sine factor makes up for the one contained in g. Dividing by both q and the weight sum
    // gives each of four equally weighted corners a quarter of its weight-normalised step.
    const float f = std::sqrt(1.0f - d2) * (angle - restBend) / q * h * k;
    for (int i = 0; i < 4; ++i) {
        corners[i]->predictedPosition = clothMadd(corners[i]->predictedPosition, g[i], -f * w[i]);
    }
}

} // namespace

// Chosen so that all iterations together leave the share 1 - k of the error: k = 0.75 over 2
// iterations gives 0.5 per sweep, and 0.5 * 0.5 = 0.25 remains. k must not exceed 1, or pow gets a
// negative base.
float CoreCloth::scaledStiffness(float k) const {
    const float s = constraintIterations == 0 ? 1.0f : 1.0f / float(constraintIterations);
    return 1.0f - std::pow(1.0f - k, s);
}

// Records are projected in place and in order, so each one sees the positions its predecessors
// left. Reordering them changes the result.
void CoreCloth::projectClothConstraints() {
    const float stretch = scaledStiffness(stretchStiffness);
    const float bend = scaledStiffness(bendStiffness);
    const bool bending = (flags & kClothBending) != 0;
    const bool angle = (flags & kClothAngleBending) != 0;
    for (uint32_t r = 0; r < constraints.size(); ++r) {
        ClothConstraint& c = constraints[r];
        if ((c.flags & kEdgeAllInactive) == kEdgeAllInactive) {
            continue;
        }
        if ((c.flags & kEdgeMainInactive) == 0) {
            ClothParticle& a = particles[c.vertexA];
            ClothParticle& b = particles[c.vertexB];
            const float l = projectDistance(a, b, projectionWeight(a, true), projectionWeight(b, true),
                                            c.restLength(), stretch, 0.0f);
            // The test uses the length from before this projection; a stiff correction would
            // otherwise hide the stretch that should break the hold.
            projectionBreakHolds(a, b, l, c.restLength(), holdTearStretchLimit);
        }
        // A torn edge keeps one record for both copies, with a shared rest length. Its wings no
        // longer hinge on a common edge, so the record skips bending even when the copy is
        // inactive.
        if (c.copyA >= 0) {
            if ((c.flags & kEdgeCopyInactive) == 0) {
                ClothParticle& a = particles[uint32_t(c.copyA)];
                ClothParticle& b = particles[uint32_t(c.copyB)];
                projectDistance(a, b, projectionWeight(a, true), projectionWeight(b, true), c.restLength(),
                                stretch, 0.0f);
            }
            continue;
        }
        if (!bending || c.wingD < 0 || (c.flags & kEdgeBendingInactive) != 0) {
            continue;
        }
        ClothParticle* corners[4] = {&particles[c.vertexA], &particles[c.vertexB],
                                     &particles[uint32_t(c.wingC)], &particles[uint32_t(c.wingD)]};
        bool noBending = false;
        // A single marked corner switches off bending for the whole hinge.
        for (ClothParticle* p : corners) {
            noBending = noBending || (p->flags & kParticleNoBending) != 0;
        }
        if (noBending) {
            continue;
        }
        if (angle) {
            projectAngle(corners, c.restBend(), bend);
        } else {
            // The cheaper form of bending keeps the wing tips at their rest distance, pushing or
            // pulling them along the line between them.
            projectDistance(*corners[2], *corners[3], projectionWeight(*corners[2], true),
                            projectionWeight(*corners[3], true), c.wingRestDistance(), bend, 0.0f);
        }
    }
}

void CoreCloth::projectSoftBodyConstraints() {
    const float stretch = scaledStiffness(stretchStiffness);
    const float volume = scaledStiffness(volumeStiffness);
    const bool bending = (flags & kClothBending) != 0;
    for (uint32_t r = 0; r < constraints.size(); ++r) {
        ClothConstraint& c = constraints[r];
        ClothParticle* p[4];
        float w[4];
        bool yielding = false;
        for (uint32_t k = 0; k < 4; ++k) {
            p[k] = &particles[c.corner(k)];
            w[k] = projectionWeight(*p[k], false);
            yielding = yielding || (p[k]->flags & kParticleYielding) != 0;
        }
        // Scaling down the other corners makes the yielding ones take most of the correction. If
        // all four yield, the weights stay as they are.
        if (yielding) {
            for (uint32_t k = 0; k < 4; ++k) {
                if ((p[k]->flags & kParticleYielding) == 0) {
                    w[k] *= kProjectionYieldFactor;
                }
            }
        }
        // The volume term also depends on the bending flag. A dead tetrahedron loses only this
        // term; its edges are still handled below.
        if ((c.flags & kTetraDead) == 0 && w[0] + w[1] + w[2] + w[3] != 0.0f && bending) {
            const Vector3& x0 = p[0]->predictedPosition;
            const Vector3& x1 = p[1]->predictedPosition;
            const Vector3& x2 = p[2]->predictedPosition;
            const Vector3& x3 = p[3]->predictedPosition;
            const Vector3 g[4] = {clothCross(clothSub(x3, x1), clothSub(x2, x1)),
                                  clothCross(clothSub(x2, x0), clothSub(x3, x2)),
                                  clothCross(clothSub(x3, x1), clothSub(x3, x0)),
                                  clothCross(clothSub(x1, x0), clothSub(x2, x0))};
            // The triple product is six times the signed volume, so the rest volume must use the
            // same scale and corner order. Corners at the origin and one unit along each axis give
            // 1, not 1/6.
            const float error = clothDot(g[3], clothSub(x3, x0)) - c.restVolume();
            float denominator = 0.0f;
            for (uint32_t k = 0; k < 4; ++k) {
                denominator += w[k] * clothLengthSq(g[k]);
            }
            // A tetrahedron collapsed to a line or point has zero gradients and offers no
            // direction to restore it.
            if (denominator > 0.0f) {
                const float lambda = -error / denominator;
                for (uint32_t k = 0; k < 4; ++k) {
                    p[k]->predictedPosition =
                        clothMadd(p[k]->predictedPosition, g[k], lambda * w[k] * volume);
                }
            }
        }
        for (uint32_t e = 0; e < 6; ++e) {
            const float rest = c.values[e];
            // A negative rest length switches off this edge in this record.
            if (rest < 0.0f) {
                continue;
            }
            ClothParticle& a = *p[kTetraEdgeCorners[e][0]];
            ClothParticle& b = *p[kTetraEdgeCorners[e][1]];
            float wa = projectionWeight(a, false);
            float wb = projectionWeight(b, false);
            const bool ya = (a.flags & kParticleYielding) != 0;
            const bool yb = (b.flags & kParticleYielding) != 0;
            // Weights are taken afresh because only the edge's own ends matter here. With equal
            // masses and one yielding end, that end takes 1 / 1.1, about 91 percent, of the
            // correction.
            if (ya && !yb) {
                wb *= kProjectionYieldFactor;
            } else if (yb && !ya) {
                wa *= kProjectionYieldFactor;
            }
            const float l = projectDistance(a, b, wa, wb, rest, stretch, kProjectionMaxStretch);
            projectionBreakHolds(a, b, l, rest, holdTearStretchLimit);
        }
    }
}

} // namespace vireo::physicssdk
