// The swept test of a cloth particle against one shape: the particle's sphere moves from start to end
// (the start in the shape's previous frame, the end in its current one) and the best contact goes into
// the sweep record.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/ClothUtilities.h"
#include "physics-sdk/cloth/ParticleContacts.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/scenecore/ConvexMeshData.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/simulation/ConvexShape.h"
#include "physics-sdk/simulation/HeightfieldShape.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// Stored contact points sit this far out along their normal.
constexpr float kSweepPointOffset = 1.0e-5f;
// A start this close outside a hull face (the stored points sit kSweepPointOffset out) still lies on it:
// a particle resting on a face and sliding along it keeps its contact.
constexpr float kSweepFaceTolerance = 2.0f * kSweepPointOffset;
// Takes the place of a proximity value that is not below zero (a zero gap).
constexpr float kSweepZeroProximity = -1.0e-6f;
// Below this |a| the quadratic is solved as a linear equation.
constexpr float kSweepLinearEpsilon = 1.0e-12f;
// The ray's hit on a box face may lie this far outside the face.
constexpr float kSweepBoxEpsilon = 1.0e-5f;
// An edge shorter than this (squared) has no direction.
constexpr float kSweepEdgeEpsilon = 1.0e-12f;

// The lift keeps a stored point from landing just beneath its surface through rounding. It matters
// most for resting contacts, whose point becomes the start of later tests.
Vector3 sweepOffsetPoint(const Vector3& point, const Vector3& normal) {
    return clothMadd(point, normal, kSweepPointOffset);
}

// The plane is n·x + d = 0, raised by r so that the particle can be treated as a point. The points
// recorded are therefore centre positions, not points on the surface.
bool sweepPlane(const Vector3& n, float d, ParticleSweep& s, ShapeCore* shape) {
    const float r = s.radius;
    const float a = clothDot(n, s.start) + d;
    const Vector3 onPlane = clothMadd(clothMadd(s.start, n, -a), n, r);
    if (a < r) {
        s.addRestingContact(onPlane, n, shape);
        return true;
    }
    // A hitTime of one or more is a count of resting contacts, perhaps from an earlier shape.
    // These outrank proximity and swept hits, so the rest of the work can be skipped.
    if (s.hitTime >= 1.0f) {
        return false;
    }
    bool recorded = false;
    if (a < s.reach + r) {
        recorded = s.addProximity(a - r, onPlane, n, shape);
    }
    const Vector3 move = clothSub(s.end, s.start);
    const float nm = clothDot(n, move);
    if (nm != 0.0f) {
        // Solves a + t * nm = r. With a = 0.5, r = 0.1 and nm = -0.8, t is -0.4 / -0.8 = 0.5. A
        // start beyond r that moves away gives a negative t, which addSweptHit refuses. The call
        // stands left of the || so that it runs even after a recorded proximity.
        recorded = s.addSweptHit((r - d - clothDot(n, s.start)) / nm, n, shape) || recorded;
    }
    return recorded;
}

// The shape is centred on the local origin. Its radius is grown by the particle's, which reduces
// the test to a point moving against one sphere of radius sr.
bool sweepSphere(float sphereRadius, ParticleSweep& s, ShapeCore* shape) {
    const float sr = sphereRadius + s.radius;
    const Vector3 S = s.start;
    const Vector3 M = clothSub(s.end, S);
    const float ss = clothLengthSq(S);
    if (ss < sr * sr) {
        s.addRestingContact(clothScale(clothUnit(S), sr), clothUnit(S), shape);
        return true;
    }
    if (s.hitTime >= 1.0f) {
        return false;
    }
    bool recorded = false;
    float t;
    // |S + tM|² = sr² expands to these three coefficients. The start is not inside the grown
    // sphere here, so the smaller root is the moment of entry.
    if (solveQuadraticInRange(clothDot(M, M), 2.0f * clothDot(S, M), ss - sr * sr, 0.0f, 1.0f, t)) {
        recorded = s.addSweptHit(t, clothUnit(s.pointAt(t)), shape);
    }
    const float outer = s.reach + sr;
    if (ss < outer * outer) {
        const Vector3 n = clothUnit(S);
        // This may follow the swept test because addProximity refuses once hitTime is zero or
        // more, so a swept hit is not replaced.
        recorded = s.addProximity(std::sqrt(ss) - sr, clothScale(n, sr), n, shape) || recorded;
    }
    return recorded;
}

// The box is grown by r on each axis and keeps its sharp corners, so near an edge or corner
// contact begins slightly earlier than with a rounded outline.
bool sweepBox(const Vector3& halfExtents, ParticleSweep& s, ShapeCore* shape) {
    const float r = s.radius;
    const float e[3] = {halfExtents.x + r, halfExtents.y + r, halfExtents.z + r};
    const Vector3 S = s.start;
    const Vector3 M = clothSub(s.end, S);
    if (std::fabs(S.x) < e[0] && std::fabs(S.y) < e[1] && std::fabs(S.z) < e[2]) {
        const float distances[6] = {S.x + e[0], e[0] - S.x, S.y + e[1], e[1] - S.y, S.z + e[2], e[2] - S.z};
        uint32_t face = 0;
        for (uint32_t f = 1; f < 6; ++f) {
            if (distances[f] < distances[face]) {
                face = f;
            }
        }
        // Faces are numbered -x, +x, -y, +y, -z, +z: half the index is the axis and an odd index
        // is the positive side. Face 3 gives axis 1 and +1, the +y face. On a tie the lower index
        // wins.
        Vector3 n{0.0f, 0.0f, 0.0f};
        *n.componentAt(int(face / 2)) = (face % 2) == 0 ? -1.0f : 1.0f;
        s.addRestingContact(clothMadd(S, n, distances[face]), n, shape);
        return true;
    }
    if (s.hitTime >= 1.0f) {
        return false;
    }
    bool recorded = false;
    // The nearest point of the grown box to the start. Its distance is already the free gap, with
    // the particle's radius taken off.
    const Vector3 closest{clampBetween(S.x, e[0], -e[0]), clampBetween(S.y, e[1], -e[1]),
                          clampBetween(S.z, e[2], -e[2])};
    const float gapSq = clothLengthSq(clothSub(S, closest));
    if (gapSq < s.reach * s.reach) {
        recorded = s.addProximity(std::sqrt(gapSq), closest, clothUnit(clothSub(S, closest)), shape);
    }
    float entry = kNegativeUnlimited;
    float exit = kUnlimitedValue;
    Vector3 entryNormal{0.0f, 0.0f, 0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        const float m = M[axis];
        const float p = S[axis];
        // Without movement along this axis the division below is impossible. A start outside the
        // slab can never enter it, while one inside puts no limit on the times. A proximity found
        // earlier is still reported.
        if (m == 0.0f) {
            if (p < -e[axis] || p > e[axis]) {
                return recorded;
            }
            continue;
        }
        const float t0 = (-e[axis] - p) / m;
        const float t1 = (e[axis] - p) / m;
        const float enter = minFloat(t0, t1);
        const float leave = maxFloat(t0, t1);
        // The box is entered only when the last slab is entered, so the largest enter time counts
        // and its axis gives the normal, facing against the move. With p = -2, e = 1 and m = 4,
        // the slab is entered at 0.25 and left at 0.75, with normal -1.
        if (enter > entry) {
            entry = enter;
            entryNormal.setZero();
            *entryNormal.componentAt(axis) = m > 0.0f ? -1.0f : 1.0f;
        }
        exit = minFloat(exit, leave);
    }
    // Entry after exit means that the slabs are never all occupied at once. A negative entry may
    // still pass here, and addSweptHit turns it away.
    if (exit >= entry && entry < 1.0f && exit >= 0.0f) {
        recorded = s.addSweptHit(entry, entryNormal, shape) || recorded;
    }
    return recorded;
}

// The sphere of radius s around centre, moving from S along M: its first time in [0, 1].
bool sweepRoundCap(const Vector3& centre, const Vector3& S, const Vector3& M, float sr, float& t) {
    // Relative to the centre this is the same quadratic as in sweepSphere. The output t has
    // meaning only when the result is true.
    const Vector3 rel = clothSub(S, centre);
    return solveQuadraticInRange(clothDot(M, M), 2.0f * clothDot(rel, M), clothLengthSq(rel) - sr * sr, 0.0f,
                                 1.0f, t);
}

// The capsule's axis is the local y axis. The nearest point c on its core segment turns the
// resting and proximity tests into sphere tests around c.
bool sweepCapsule(float capsuleRadius, float halfHeight, ParticleSweep& s, ShapeCore* shape) {
    const float sr = capsuleRadius + s.radius;
    const Vector3 S = s.start;
    const Vector3 M = clothSub(s.end, S);
    const Vector3 c{0.0f, clampBetween(S.y, halfHeight, -halfHeight), 0.0f};
    const Vector3 toStart = clothSub(S, c);
    if (clothLengthSq(toStart) < sr * sr) {
        const Vector3 n = clothUnit(toStart);
        s.addRestingContact(clothMadd(c, n, sr), n, shape);
        return true;
    }
    if (s.hitTime >= 1.0f) {
        return false;
    }
    // The value 2 lies beyond the range of the move and stands for no hit. The two caps and the
    // side each offer a time and the earliest is kept.
    float best = 2.0f;
    float t;
    if (sweepRoundCap(Vector3{0.0f, -halfHeight, 0.0f}, S, M, sr, t)) {
        best = minFloat(best, t);
    }
    if (sweepRoundCap(Vector3{0.0f, halfHeight, 0.0f}, S, M, sr, t)) {
        best = minFloat(best, t);
    }
    // Dropping y turns the side into a circle test in the xz plane, which describes an endless
    // cylinder. The height check afterwards accepts only hits between the two cap centres; beyond
    // them the caps decide.
    const Vector3 flatS{S.x, 0.0f, S.z};
    const Vector3 flatM{M.x, 0.0f, M.z};
    if (solveQuadraticInRange(clothDot(flatM, flatM), 2.0f * clothDot(flatS, flatM),
                              clothLengthSq(flatS) - sr * sr, 0.0f, 1.0f, t)) {
        const float y = s.pointAt(t).y;
        if (y >= -halfHeight && y <= halfHeight) {
            best = minFloat(best, t);
        }
    }
    if (best >= 0.0f && best < 1.0f) {
        const Vector3 at = s.pointAt(best);
        // Clamping to the core segment gives the right normal for both cases: horizontal on the
        // side, and away from the cap's centre at the ends.
        const Vector3 core{0.0f, clampBetween(at.y, halfHeight, -halfHeight), 0.0f};
        if (s.addSweptHit(best, clothUnit(clothSub(at, core)), shape)) {
            return true;
        }
    }
    // Reached when no swept hit was recorded. If an earlier shape already holds one, addProximity
    // refuses by itself.
    const float outer = s.reach + sr;
    if (clothLengthSq(toStart) < outer * outer) {
        const Vector3 n = clothUnit(toStart);
        return s.addProximity(std::sqrt(clothLengthSq(toStart)) - sr, clothMadd(c, n, sr), n, shape);
    }
    return false;
}

// Clips the move against all face planes, each pushed out by r. The same loop picks the face for a
// resting contact and the face for a proximity, and the decision between the outcomes comes after
// it.
bool sweepConvex(const ConvexHullData& hull, ParticleSweep& s, ShapeCore* shape) {
    if (hull.polygonCount == 0) {
        return false;
    }
    const float r = s.radius;
    const Vector3 S = s.start;
    const Vector3 M = clothSub(s.end, S);
    float entry = kNegativeUnlimited;
    float exit = kUnlimitedValue;
    int32_t entryFace = -1;
    int32_t restingFace = -1;
    float restingDistance = kNegativeUnlimited;
    int32_t proximityFace = -1;
    float proximityDistance = kNegativeUnlimited;
    bool proximityCancelled = false;
    for (uint32_t i = 0; i < hull.polygonCount; ++i) {
        const Plane& plane = hull.polygons[i].plane;
        // Lowering d by r moves the plane outward by r, so dist is negative when the sphere's
        // centre is below the raised face.
        const float shifted = plane.d - r;
        const float dist = clothDot(plane.normal, S) + shifted;
        const float g = clothDot(plane.normal, M);
        if (g != 0.0f) {
            const float t = (-shifted - clothDot(plane.normal, S)) / g;
            // A negative g means that the move goes inward through this face, and the hull is
            // entered at the latest such time. Faces crossed outward limit the time of leaving,
            // where the earliest counts.
            if (g < 0.0f) {
                if (t > entry) {
                    entry = t;
                    entryFace = int32_t(i);
                }
            } else {
                exit = minFloat(exit, t);
            }
        } else if (dist > kSweepFaceTolerance) {
            return false;
        }
        // Of the faces the start is behind or on, the one with the greatest distance is the
        // nearest way out.
        if (dist <= kSweepFaceTolerance && dist > restingDistance) {
            restingDistance = dist;
            restingFace = int32_t(i);
        }
        // One face farther away than reach puts the whole hull out of reach. Otherwise the
        // greatest face distance serves as the gap.
        if (dist > s.reach) {
            proximityCancelled = true;
        } else if (dist > proximityDistance) {
            proximityDistance = dist;
            proximityFace = int32_t(i);
        }
    }
    bool recorded = false;
    if (!proximityCancelled && proximityFace >= 0 && proximityDistance >= 0.0f) {
        const Vector3& n = hull.polygons[proximityFace].plane.normal;
        recorded = s.addProximity(proximityDistance, clothMadd(S, n, -proximityDistance), n, shape);
    }
    if (entry > exit || entry >= 1.0f || exit < 0.0f) {
        return recorded;
    }
    // A negative entry with an exit still ahead means that the start is already within the grown
    // hull. A particle that does not move also arrives here, as entry then keeps its initial
    // value.
    if (entry < 0.0f) {
        if (restingFace < 0) {
            return recorded;
        }
        const Vector3& n = hull.polygons[restingFace].plane.normal;
        // An inside start has a negative restingDistance, so the subtraction moves it outward: at
        // -0.02 the point goes 0.02 along the normal. This replaces any proximity recorded above.
        s.addRestingContact(clothMadd(S, n, -restingDistance), n, shape);
        return true;
    }
    if (s.hitTime < 1.0f && entryFace >= 0) {
        recorded = s.addSweptHit(entry, hull.polygons[entryFace].plane.normal, shape) || recorded;
    }
    return recorded;
}

// The per-triangle test the mesh and heightfield sweeps share.
class TriangleSweepCollector {
public:
    // The squared limits are computed once because radius and reach stay fixed during a sweep. The
    // start is not cached, since a resting contact on one triangle moves it for the next.
    TriangleSweepCollector(ParticleSweep& sweep, ShapeCore* shape) : m_sweep(sweep), m_shape(shape) {
        const float outer = sweep.radius + sweep.reach;
        m_radiusSq = sweep.radius * sweep.radius;
        m_outerSq = outer * outer;
    }
    bool hit() const { return m_hit; }
    // Triangles are one-sided for resting, proximity and face hits: the winding fixes N, and only
    // the side it points to counts. Edge and corner hits do not look at N. The results all compete
    // in the one sweep record.
    void processTriangle(const Vector3 (&c)[3]) {
        ParticleSweep& s = m_sweep;
        const Vector3 S = s.start;
        const Vector3 M = clothSub(s.end, S);
        const Vector3 N = clothUnit(clothCross(clothSub(c[1], c[0]), clothSub(c[2], c[0])));
        const Vector3 q = closestPointOnTriangle(c[0], c[1], c[2], S);
        const float d2 = clothLengthSq(clothSub(S, q));
        const Vector3 u = clothUnit(clothSub(S, q));
        // The direction u runs from the nearest point to the centre, so near an edge or corner the
        // particle is pushed diagonally away from it instead of along N.
        if (d2 < m_radiusSq && clothDot(u, N) > 0.0f) {
            s.addRestingContact(clothMadd(q, u, s.radius), u, m_shape);
            m_hit = true;
            return;
        }
        if (s.hitTime < 0.0f && d2 < m_outerSq && clothDot(u, N) > 0.0f) {
            m_hit = s.addProximity(std::sqrt(d2) - s.radius, clothMadd(q, u, s.radius), u, m_shape) || m_hit;
        }
        if (s.hitTime >= 1.0f) {
            return;
        }
        const float nm = clothDot(N, M);
        if (nm < 0.0f) {
            // The time at which the centre is one radius above the triangle's plane. With height
            // 0.5, radius 0.1 and nm = -0.8, t is (-0.5 + 0.1) / -0.8 = 0.5. The touching point,
            // one radius below the centre, must then fall inside the triangle.
            const float t = (clothDot(N, clothSub(c[0], S)) + s.radius) / nm;
            if (t >= 0.0f && t < 1.0f &&
                pointInTriangleBarycentric(c[0], c[1], c[2], clothMadd(s.pointAt(t), N, -s.radius))) {
                m_hit = s.addSweptHit(t, N, m_shape) || m_hit;
            }
        }
        // Edges and corners catch a sphere whose touching point with the plane misses the
        // triangle. addSweptHit keeps the earliest time, and on equal times the one tested first
        // stays.
        for (uint32_t k = 0; k < 3; ++k) {
            float t;
            Vector3 point;
            if (sweepSphereAgainstEdge(S, M, s.radius, c[k], c[(k + 1) % 3], t, point) && t > 0.0f &&
                t < 1.0f) {
                m_hit = s.addSweptHit(t, clothUnit(clothSub(s.pointAt(t), point)), m_shape) || m_hit;
            }
        }
        for (uint32_t k = 0; k < 3; ++k) {
            float t;
            if (sweepSphereAgainstPoint(S, M, s.radius, c[k], t) && t > 0.0f && t < 1.0f) {
                m_hit = s.addSweptHit(t, clothUnit(clothSub(s.pointAt(t), c[k])), m_shape) || m_hit;
            }
        }
    }

private:
    ParticleSweep& m_sweep;
    ShapeCore* m_shape;
    float m_radiusSq;
    float m_outerSq;
    bool m_hit = false;
};

// Receives triangle indices in batches from the mesh query and feeds their corners to the shared
// test. It holds references only, so mesh and sweep must outlive it.
class MeshSweepCollector final : public MeshTriangleReport {
public:
    MeshSweepCollector(TriangleMeshShape& mesh, ParticleSweep& sweep)
        : m_mesh(mesh), m_triangles(sweep, &mesh) {}
    void reportTriangles(uint32_t count, const uint32_t* indices) override {
        for (uint32_t i = 0; i < count; ++i) {
            Vector3 c[3];
            m_mesh.getTriangle(indices[i], c, nullptr, nullptr, false, false);
            m_triangles.processTriangle(c);
        }
    }
    bool hit() const { return m_triangles.hit(); }

private:
    TriangleMeshShape& m_mesh;
    TriangleSweepCollector m_triangles;
};

class HeightfieldSweepCollector final : public HeightfieldTriangleReport {
public:
    HeightfieldSweepCollector(HeightfieldShape& field, ParticleSweep& sweep)
        : m_field(field), m_triangles(sweep, &field) {}
    void onTriangles(uint32_t count, const uint32_t* triangles) override {
        for (uint32_t i = 0; i < count; ++i) {
            Vector3 c[3];
            // A triangle the field does not deliver is skipped, because its corners cannot be
            // relied on.
            if (m_field.getTriangle(triangles[i], c, nullptr, nullptr, false, false)) {
                Vector3(&corners)[3] = c;
                m_triangles.processTriangle(corners);
            }
        }
    }
    bool hit() const { return m_triangles.hit(); }

private:
    HeightfieldShape& m_field;
    TriangleSweepCollector m_triangles;
};

// Bounds the whole path by its two ends, which is enough for a straight move.
MinMaxBox sweepMoveBounds(const ParticleSweep& s, float grow) {
    MinMaxBox box;
    box.clearToEmpty();
    box.includePoint(s.start);
    box.includePoint(s.end);
    inflateBox(box, grow);
    return box;
}

// The sweep is already in the mesh's local space, so the query box needs no rotation.
bool sweepMesh(TriangleMeshShape& mesh, ParticleSweep& s) {
    const MinMaxBox bounds = sweepMoveBounds(s, s.radius);
    OrientedBox box;
    bounds.centerInto(box.centre);
    bounds.extentsInto(box.extents);
    box.rotation.setIdentity();
    MeshSweepCollector collector(mesh, s);
    mesh.overlapBoxTriangles(box, 0, collector);
    return collector.hit();
}

bool sweepHeightfield(HeightfieldShape& field, ParticleSweep& s) {
    HeightfieldSweepCollector collector(field, s);
    field.overlapBoxTriangles(sweepMoveBounds(s, s.radius), 0, collector);
    return collector.hit();
}

// Expects a sweep already converted to the shape's local space. Convex and triangle mesh shapes
// without mesh data give no contact, as does a kind not listed here.
bool sweepDispatch(ShapeCore& shape, int32_t kind, ParticleSweep& s) {
    switch (kind) {
    case kShapePlane: {
        Vector3 n;
        float d;
        shape.getPlaneGeometry(n, d);
        return sweepPlane(n, d, s, &shape);
    }
    case kShapeSphere:
        return sweepSphere(shape.getSphereRadius(), s, &shape);
    case kShapeBox: {
        Vector3 extents;
        shape.getBoxHalfExtents(extents);
        return sweepBox(extents, s, &shape);
    }
    case kShapeCapsule:
        return sweepCapsule(shape.getCapsuleRadius(), shape.getCapsuleHalfHeight(), s, &shape);
    case kShapeConvex: {
        const auto& convex = static_cast<const ConvexShape&>(shape);
        return convex.mesh != nullptr && sweepConvex(convex.mesh->hull(), s, &shape);
    }
    case kShapeTriangleMesh:
        return static_cast<TriangleMeshShape&>(shape).getTriangleMeshData() != nullptr &&
               sweepMesh(static_cast<TriangleMeshShape&>(shape), s);
    case kShapeHeightfield:
        return sweepHeightfield(static_cast<HeightfieldShape&>(shape), s);
    default:
        return false;
    }
}

} // namespace

// Weighting both ends returns start exactly at 0 and end exactly at 1. The start is the current
// one, after any resting contact has moved it.
Vector3 ParticleSweep::pointAt(float t) const {
    return clothAdd(clothScale(start, 1.0f - t), clothScale(end, t));
}

// The first resting contact replaces a proximity or swept hit and sets hitTime to 1. Each further
// one is averaged in and raises the count.
void ParticleSweep::addRestingContact(const Vector3& point, const Vector3& normal, ShapeCore* shape) {
    const Vector3 p = sweepOffsetPoint(point, normal);
    if (hitTime < 1.0f) {
        hitPoint = p;
        hitNormal = normal;
        hitTime = 1.0f;
    } else {
        // A running mean with hitTime as the number of contacts so far. With two held, the new
        // point is (p + 2 * hitPoint) / 3 and the count becomes 3.
        const float inv = 1.0f / (hitTime + 1.0f);
        hitPoint = clothScale(clothMadd(p, hitPoint, hitTime), inv);
        hitNormal = clothScale(clothMadd(normal, hitNormal, hitTime), inv);
        hitTime += 1.0f;
    }
    hitShape = shape;
    // Flags gather over the contacts recorded in this sweep, while hitShape names only the latest
    // one.
    hitShapeFlags |= shape->shapeFlags & kParticleSweepShapeFlags;
    // Later triangles and shapes are tested from the corrected position, not from the penetrating
    // one.
    start = hitPoint;
}

// Accepts a time in [0, 1) that is earlier than the swept hit held so far. A proximity is negative
// and so gives way to any valid time. Writing the test as !(t >= 0) also refuses a NaN.
bool ParticleSweep::addSweptHit(float t, const Vector3& normal, ShapeCore* shape) {
    if (hitTime >= 1.0f || !(t >= 0.0f) || t >= 1.0f || (hitTime >= 0.0f && t >= hitTime)) {
        return false;
    }
    hitTime = t;
    hitPoint = sweepOffsetPoint(pointAt(t), normal);
    hitNormal = normal;
    hitShape = shape;
    hitShapeFlags |= shape->shapeFlags & kParticleSweepShapeFlags;
    return true;
}

// Stores nearness as a negative hitTime, -(gap / reach), so that a smaller gap ranks higher and a
// swept hit ranks above them all. With reach 0.1, a gap of 0.025 becomes -0.25. A gap equal to
// reach gives -1, which does not beat the empty record. A zero reach is refused before the
// division.
bool ParticleSweep::addProximity(float gap, const Vector3& point, const Vector3& normal, ShapeCore* shape) {
    if (hitTime >= 0.0f || !(gap >= 0.0f) || gap > reach || reach <= 0.0f) {
        return false;
    }
    float c = -(gap / reach);
    if (hitTime >= c) {
        return false;
    }
    // A zero gap would give zero, which reads as a swept hit at the start of the move, so it is
    // kept just below.
    if (!(c < 0.0f)) {
        c = kSweepZeroProximity;
    }
    hitTime = c;
    hitPoint = sweepOffsetPoint(point, normal);
    hitNormal = normal;
    hitShape = shape;
    hitShapeFlags |= shape->shapeFlags & kParticleSweepShapeFlags;
    return true;
}

// Must run before the first shape is tested. A hitTime of -1 means no contact, and the same record
// can then be passed from shape to shape to collect the best one.
void initParticleSweep(ParticleSweep& sweep, const Vector3& start, const Vector3& end, float radius) {
    sweep.start = start;
    sweep.end = end;
    sweep.radius = radius;
    sweep.reach = radius;
    sweep.hitPoint.setZero();
    sweep.hitNormal.setZero();
    sweep.hitTime = -1.0f;
    sweep.hitShape = nullptr;
    sweep.hitShapeFlags = 0;
}

// Taking each end in the shape's pose of its own moment lets a moving shape be treated as still.
// If the shape moves +1 in x while a particle waits at x = 3, the local path runs from 3 to 2. The
// caller's record changes only when a contact is recorded.
bool sweepParticleAgainstShape(ShapeCore& shape, ParticleSweep& sweep, bool useCurrentPoseOnly) {
    const int32_t kind = int32_t(shape.getKind());
    Matrix3x4 current;
    Matrix3x4 previous;
    // Planes are tested directly in world space, so both poses are the identity.
    if (kind == kShapePlane) {
        current.rotation.setIdentity();
        current.translation.setZero();
        previous = current;
    } else {
        current = *shape.getGlobalPose();
        previous = (useCurrentPoseOnly || shape.body == nullptr) ? current : shape.getPreviousGlobalPose();
    }
    ParticleSweep local = sweep;
    local.start = clothInverseTransform(previous, sweep.start);
    local.end = clothInverseTransform(current, sweep.end);
    // The contact held so far is carried over too, because a resting contact on this shape may be
    // averaged with it.
    local.hitPoint = clothInverseTransform(current, sweep.hitPoint);
    local.hitNormal = clothInverseRotate(current, sweep.hitNormal);
    MinMaxBox shapeBounds;
    shape.getLocalBounds(shapeBounds);
    // Growing by reach plus radius covers the farthest distance at which a proximity can count, so
    // this cheap rejection loses none.
    if (!MinMaxBox::overlaps(sweepMoveBounds(local, local.reach + local.radius), shapeBounds)) {
        return false;
    }
    if (!sweepDispatch(shape, kind, local)) {
        return false;
    }
    sweep.hitTime = local.hitTime;
    sweep.hitShape = local.hitShape;
    sweep.hitShapeFlags = local.hitShapeFlags;
    sweep.hitPoint = clothTransform(current, local.hitPoint);
    sweep.hitNormal = clothRotate(current, local.hitNormal);
    // The start was taken into local space with the previous pose and must return through the same
    // one, or the shape's own movement would be added to it.
    sweep.start = clothTransform(previous, local.start);
    return true;
}

// ---- helpers ----

bool solveQuadraticInRange(float a, float b, float c, float lo, float hi, float& t) {
    // Finds the smallest root of a·t² + b·t + c within [lo, hi]. A particle that hardly moves
    // makes a nearly zero, which leaves a linear equation. If b is zero as well, only c = 0 has a
    // solution, and t = 0 is then tried.
    if (std::fabs(a) < kSweepLinearEpsilon) {
        if (b != 0.0f) {
            t = -c / b;
        } else if (c == 0.0f) {
            t = 0.0f;
        } else {
            return false;
        }
        return t >= lo && t <= hi;
    }
    float half = b * 0.5f;
    // Halving b removes the factors 2 and 4 of the usual formula. For a = 1, b = -4 and c = 3,
    // half is -2, disc is 1 and the roots are 1 and 3.
    const float disc = half * half - a * c;
    if (disc < 0.0f) {
        return false;
    }
    // Changing both signs keeps the roots and makes the divisor positive, so the first root
    // computed is the smaller. disc is already known and stays valid.
    if (a < 0.0f) {
        a = -a;
        half = -half;
    }
    const float root = std::sqrt(disc);
    t = (-half - root) / a;
    if (t > hi) {
        return false;
    }
    // The smaller root lies before the range, so the larger one is tried. For a start inside a
    // sphere that is the time of leaving it.
    if (t < lo) {
        t = (root - half) / a;
    }
    return t >= lo && t <= hi;
}

bool sweepSphereAgainstEdge(const Vector3& start, const Vector3& move, float radius, const Vector3& p0,
                            const Vector3& p1, float& t, Vector3& point) {
    const Vector3 e = clothSub(p1, p0);
    const float ee = clothLengthSq(e);
    Vector3 m = move;
    Vector3 rel = clothSub(start, p0);
    // Removing the part along the edge leaves a point moving towards a circle, the cross-section
    // of an endless cylinder. An edge too short for a direction is treated as the point p0.
    if (ee >= kSweepEdgeEpsilon) {
        m = clothMadd(m, e, -clothDot(m, e) / ee);
        rel = clothMadd(rel, e, -clothDot(rel, e) / ee);
    }
    if (!solveQuadraticInRange(clothDot(m, m), 2.0f * clothDot(rel, m), clothLengthSq(rel) - radius * radius,
                               0.0f, 1.0f, t)) {
        return false;
    }
    // The full move is used again, as the reduced one has lost the position along the edge. A hit
    // beyond either end is refused and left to the corner test.
    const Vector3 at = clothMadd(start, move, t);
    const float u = ee >= kSweepEdgeEpsilon ? clothDot(clothSub(at, p0), e) / ee : 0.0f;
    if (u < 0.0f || u > 1.0f) {
        return false;
    }
    point = clothMadd(p0, e, u);
    return true;
}

bool sweepSphereAgainstPoint(const Vector3& start, const Vector3& move, float radius, const Vector3& point,
                             float& t) {
    const Vector3 rel = clothSub(start, point);
    return solveQuadraticInRange(clothDot(move, move), 2.0f * clothDot(rel, move),
                                 clothLengthSq(rel) - radius * radius, 0.0f, 1.0f, t);
}

// Works with v and w multiplied by det, which avoids a division. For a = (0,0,0), b = (2,0,0), c =
// (0,2,0) and p = (1,0.5,0), v = 8, w = 4 and det = 16, so p is inside. Points on the border count
// as inside, and a height above the plane has no influence.
bool pointInTriangleBarycentric(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& p) {
    const Vector3 ab = clothSub(b, a);
    const Vector3 ac = clothSub(c, a);
    const Vector3 ap = clothSub(p, a);
    const float d00 = clothDot(ab, ab);
    const float d01 = clothDot(ab, ac);
    const float d11 = clothDot(ac, ac);
    const float d20 = clothDot(ap, ab);
    const float d21 = clothDot(ap, ac);
    const float det = d00 * d11 - d01 * d01;
    const float v = d11 * d20 - d01 * d21;
    const float w = d00 * d21 - d01 * d20;
    return v >= 0.0f && w >= 0.0f && v + w <= det;
}

// Crossings from either side count. t is measured in lengths of direction and has no upper limit
// here, so a caller interested in a segment must compare it with 1.
bool segmentTriangleCrossing(const Vector3& origin, const Vector3& direction, const Vector3& a,
                             const Vector3& b, const Vector3& c, Vector3& point, float& t) {
    const Vector3 n = clothCross(clothSub(b, a), clothSub(c, a));
    const float nv = clothDot(n, direction);
    if (nv == 0.0f) {
        return false;
    }
    t = clothDot(n, clothSub(a, origin)) / nv;
    if (t < 0.0f) {
        return false;
    }
    point = clothMadd(origin, direction, t);
    const Vector3 corners[3] = {a, b, c};
    for (uint32_t k = 0; k < 3; ++k) {
        const Vector3 edge = clothSub(corners[(k + 1) % 3], corners[k]);
        // The point is inside when it lies on the inner side of all three edges. Since n comes
        // from the same corner order, either winding works.
        if (clothDot(clothCross(edge, clothSub(point, corners[k])), n) < 0.0f) {
            return false;
        }
    }
    return true;
}

// An origin inside or on the box returns at once with t = 0. Otherwise each axis on which the
// origin lies outside offers the time at which its near face is reached.
bool rayBoxSlabs(const Vector3& origin, const Vector3& direction, const MinMaxBox& box, Vector3& point,
                 float& t) {
    bool inside = true;
    float candidate[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float o = origin[axis];
        const float d = direction[axis];
        candidate[axis] = -1.0f;
        if (o < box.minimum[axis]) {
            inside = false;
            if (d != 0.0f) {
                candidate[axis] = (box.minimum[axis] - o) / d;
            }
        } else if (o > box.maximum[axis]) {
            inside = false;
            if (d != 0.0f) {
                candidate[axis] = (box.maximum[axis] - o) / d;
            }
        }
    }
    if (inside) {
        t = 0.0f;
        point = origin;
        return true;
    }
    // The face reached last is the only one that can be the entry. For a box from -1 to 1, origin
    // (-3,-2,0) and direction (4,4,0), the times are 0.5 and 0.25; at 0.5 the point is (-1,0,0),
    // which is a hit. If all stay at -1 or below zero, the box is missed.
    int plane = 0;
    if (candidate[1] > candidate[plane]) {
        plane = 1;
    }
    if (candidate[2] > candidate[plane]) {
        plane = 2;
    }
    t = candidate[plane];
    if (t < 0.0f) {
        return false;
    }
    point = clothMadd(origin, direction, t);
    for (int axis = 0; axis < 3; ++axis) {
        // The chosen axis is left out because the point was placed on that face, and rounding
        // could otherwise refuse it.
        if (axis != plane && (point[axis] < box.minimum[axis] - kSweepBoxEpsilon ||
                              point[axis] > box.maximum[axis] + kSweepBoxEpsilon)) {
            return false;
        }
    }
    return true;
}

} // namespace vireo::physicssdk
