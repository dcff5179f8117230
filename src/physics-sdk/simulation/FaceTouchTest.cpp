/*
 * Decides whether two convex hull faces touch by running three tests in turn and stopping at the
 * first that succeeds: corners of A in B's polygon, corners of B in A's polygon, then edge against
 * edge. Each corner test rotates the target face's normal into +z, so depth becomes a z comparison
 * and containment a 2D crossing count. The relative poses bring one hull's points into the other's
 * frame, and a witness goes to world space only on success. Both corner tests share one stack
 * buffer, which each refills first.
 */
#include "physics-sdk/simulation/FaceTouchTest.h"

#include "physics-sdk/foundation/cooking/MassProperties.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The most vertices a hull face can have (vertex numbers are 8-bit).
constexpr uint32_t kTouchFaceMaxVertices = 256;

// A face's frame: the rotation that turns its plane normal into +z, with a pose folded in.
struct FaceBasis {
    Matrix3x3 rotation;
    Vector3 translation{0.0f, 0.0f, 0.0f};

    static FaceBasis ofPlane(const Plane& plane) {
        FaceBasis basis;
        rotationBetweenVectors(plane.normal, Vector3{0.0f, 0.0f, 1.0f}, basis.rotation);
        return basis;
    }
    // This basis after the pose: p -> rotation (R p + t).
    FaceBasis folded(const Matrix3x4& pose) const {
        FaceBasis out;
        rotation.multiplyInto(pose.rotation, out.rotation);
        // This basis's own translation does not enter the result, so folded belongs on a basis
        // fresh from ofPlane, where it is zero.
        rotation.transformInto(pose.translation, out.translation);
        return out;
    }
    Vector3 apply(const Vector3& p) const {
        Vector3 out;
        rotation.transformInto(p, out);
        return out.addInPlace(translation);
    }
};

Vector3 placed(const Matrix3x4& pose, const Vector3& p) {
    Vector3 out;
    return pose.transformPointInto(p, out);
}

// The face's vertices in the basis's plane coordinates; the height of its first vertex.
float projectFace(const TouchFace& face, const FaceBasis& basis, float (*points)[2]) {
    float height = 0.0f;
    for (uint32_t k = 0; k < face.count; ++k) {
        const Vector3 p = basis.apply(face.vertices[face.indices[k]]);
        points[k][0] = p.x;
        points[k][1] = p.y;
        // In its own basis a planar face has one z for all its vertices, so the first stands for
        // the rest.
        if (k == 0) {
            height = p.z;
        }
    }
    return height;
}

// The first hull's vertices below the second face, pushed onto its plane along the direction, inside it.
bool vertexOfAInsideB(const TouchFace& faceA, const TouchFace& faceB, const Vector3& axis,
                      const Matrix3x4& relativeA, float (*points)[2], Vector3& witness) {
    const FaceBasis basisB = FaceBasis::ofPlane(faceB.plane);
    const float heightB = projectFace(faceB, basisB, points);
    const FaceBasis basisA = basisB.folded(relativeA);
    Vector3 worldDirection;
    // The axis points from A to B, so its opposite leads back towards A; it is then rotated into
    // B's frame, where the plane is given.
    axis.negatedInto(worldDirection);
    Vector3 direction;
    faceB.pose->rotation.transposeTransformInto(worldDirection, direction);
    for (uint32_t k = 0; k < faceA.count; ++k) {
        const Vector3& vertex = faceA.vertices[faceA.indices[k]];
        if (!(basisA.apply(vertex).z < heightB)) {
            continue;
        }
        const Vector3 origin = placed(relativeA, vertex);
        float t = 0.0f;
        rayPlaneParameter(origin, direction, faceB.plane, t);
        // For a vertex below the plane, t is negative only if the direction leads back out through
        // the plane. A parallel ray gives t = 0 and is skipped here too, so the return value need
        // not be checked.
        if (!(t < 0.0f)) {
            continue;
        }
        Vector3 meeting;
        direction.scaledInto(meeting, -t).addInPlace(origin);
        const Vector3 inPlane = basisB.apply(meeting);
        if (pointInConvexPolygon2D(faceB.count, points, inPlane.y, inPlane.x)) {
            // The witness is the vertex where it stands, not its meeting point on the plane.
            witness = placed(*faceA.pose, vertex);
            return true;
        }
    }
    return false;
}

// The second hull's vertices below the first face whose footprint lies inside it.
bool vertexOfBInsideA(const TouchFace& faceA, const TouchFace& faceB, const Matrix3x4& relativeB,
                      float (*points)[2], Vector3& witness) {
    const FaceBasis basisA = FaceBasis::ofPlane(faceA.plane);
    const float heightA = projectFace(faceA, basisA, points);
    const FaceBasis basisB = basisA.folded(relativeB);
    for (uint32_t k = 0; k < faceB.count; ++k) {
        const Vector3& vertex = faceB.vertices[faceB.indices[k]];
        const Vector3 p = basisB.apply(vertex);
        if (p.z < heightA && pointInConvexPolygon2D(faceA.count, points, p.y, p.x)) {
            witness = placed(*faceB.pose, vertex);
            return true;
        }
    }
    return false;
}

// Every edge of the second face against every edge of the first, in the first hull's frame.
bool edgesCross(const TouchFace& faceA, const TouchFace& faceB, const Matrix3x4& relativeB,
                Vector3& witness) {
    Vector3 vertsB[kTouchFaceMaxVertices];
    for (uint32_t k = 0; k < faceB.count; ++k) {
        vertsB[k] = placed(relativeB, faceB.vertices[faceB.indices[k]]);
    }
    const Vector3& normalA = faceA.plane.normal;
    for (uint32_t k = 0; k < faceB.count; ++k) {
        const Vector3& q0 = vertsB[k];
        const Vector3& q1 = vertsB[k + 1 < faceB.count ? k + 1 : 0];
        Vector3 edge;
        q1.subtractInto(edge, q0);
        Plane plane;
        // The plane holds B's edge and A's normal, so the edge stays in it while sliding along
        // that normal, and an edge of A can meet it only where it crosses this plane.
        edge.crossInto(plane.normal, normalA);
        plane.normal.normalize();
        plane.d = -plane.normal.dot(q0);
        for (uint32_t n = 1; n <= faceA.count; ++n) {
            const Vector3& p0 = faceA.vertices[faceA.indices[n - 1]];
            const Vector3& p1 = faceA.vertices[faceA.indices[n < faceA.count ? n : 0]];
            Vector3 point;
            if (edgeCrossesEdgeAlongDirection(p0, p1, plane, q0, q1, normalA, point)) {
                witness = placed(*faceA.pose, point);
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool rayPlaneParameter(const Vector3& origin, const Vector3& direction, const Plane& plane, float& t) {
    const float along = plane.normal.dot(direction);
    if (along > -kRayPlaneParallelBand && along < kRayPlaneParallelBand) {
        t = 0.0f;
        return false;
    }
    // The meeting point is origin - t * direction. With the plane z = 0, an origin at z = -0.2 and
    // the direction +z, t is -0.2 and the point moves up to z = 0.
    t = (plane.normal.dot(origin) + plane.d) / along;
    return true;
}

bool pointInConvexPolygon2D(uint32_t count, const float (*points)[2], float y, float x) {
    if (count == 0) {
        return false;
    }
    const float* previous = points[count - 1];
    bool previousAbove = previous[1] >= y;
    uint32_t crossings = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const float* current = points[k];
        // Using the same >= for both ends keeps a vertex exactly at height y from counting twice,
        // and a horizontal edge is never a crossing.
        const bool currentAbove = current[1] >= y;
        if (currentAbove != previousAbove) {
            // Only crossings on the +x side count. In the square from (0, 0) to (1, 1) at y = 0.5,
            // x = 0.5 gives one and is inside, x = -0.5 gives two and x = 1.5 none.
            const bool rightOf = (current[1] - y) * (previous[0] - current[0]) >=
                                 (current[0] - x) * (previous[1] - current[1]);
            if (rightOf == currentAbove) {
                if (++crossings == 2) {
                    return false;
                }
            }
        }
        previous = current;
        previousAbove = currentAbove;
    }
    return crossings == 1;
}

bool edgeCrossesEdgeAlongDirection(const Vector3& p0, const Vector3& p1, const Plane& plane,
                                   const Vector3& q0, const Vector3& q1, const Vector3& v, Vector3& point) {
    const float d0 = plane.distanceTo(p0);
    const float d1 = plane.distanceTo(p1);
    if ((d0 > 0.0f && d1 > 0.0f) || (d0 < 0.0f && d1 < 0.0f)) {
        return false;
    }
    Vector3 u;
    p1.subtractInto(u, p0);
    u.normalize();
    const float along = plane.normal.dot(u);
    // An edge parallel to the plane or lying in it has no single crossing point.
    if (along == 0.0f) {
        return false;
    }
    Vector3 x;
    u.scaledInto(x, -(d0 / along)).addInPlace(p0);

    // The two coordinates other than the plane normal's dominant one.
    const float n[3] = {std::fabs(plane.normal.x), std::fabs(plane.normal.y), std::fabs(plane.normal.z)};
    // Dropping the largest component keeps the plane from collapsing to a line in 2D: the normal
    // (0, -1, 0) keeps x and z.
    int dominant = n[1] > n[0] ? 1 : 0;
    dominant = n[2] > n[dominant] ? 2 : dominant;
    const int i = dominant == 0 ? 1 : 0;
    const int j = dominant == 2 ? 1 : 2;
    const float xv[3] = {x.x, x.y, x.z};
    const float vv[3] = {v.x, v.y, v.z};
    const float a[3] = {q0.x, q0.y, q0.z};
    const float e[3] = {q1.x - q0.x, q1.y - q0.y, q1.z - q0.z};
    // x - h v = q0 + s e in the two coordinates.
    const float determinant = vv[i] * e[j] - vv[j] * e[i];
    if (determinant == 0.0f) {
        return false;
    }
    const float wi = xv[i] - a[i];
    const float wj = xv[j] - a[j];
    // Crossing both sides with e removes s. With v = (0, 0, 1), q0 = (-1, 0, 0), q1 = (1, 0, 0)
    // and x = (0, 0, 3), h = -6 / -2 = 3 and x moves back to the origin.
    const float h = (wi * e[j] - wj * e[i]) / determinant;
    if (h < 0.0f) {
        return false;
    }
    Vector3 moved;
    v.scaledInto(moved, -h).addInPlace(x);
    Vector3 toStart;
    Vector3 toEnd;
    q0.subtractInto(toStart, moved);
    q1.subtractInto(toEnd, moved);
    // The vectors to the two ends oppose each other only strictly between them; a meeting exactly
    // at an end gives 0 and is refused.
    if (!(toStart.dot(toEnd) < 0.0f)) {
        return false;
    }
    point = moved;
    return true;
}

bool faceFaceTouchTest(const TouchFace& faceA, const TouchFace& faceB, const Vector3& axis,
                       const Matrix3x4& relativeA, const Matrix3x4& relativeB, Vector3& witness) {
    // Larger counts would overrun the fixed stack arrays here and in edgesCross.
    if (faceA.count > kTouchFaceMaxVertices || faceB.count > kTouchFaceMaxVertices) {
        return false;
    }
    float points[kTouchFaceMaxVertices][2];
    return vertexOfAInsideB(faceA, faceB, axis, relativeA, points, witness) ||
           vertexOfBInsideA(faceA, faceB, relativeB, points, witness) ||
           edgesCross(faceA, faceB, relativeB, witness);
}

} // namespace vireo::physicssdk
