// The face against face touch test of two convex hulls. Each face basis is the rotation that turns the
// face's normal into +z: in it x and y are the in-plane coordinates and z the height along the normal.
#include "physics-sdk/simulation/FaceTouch.h"

#include "physics-sdk/foundation/cooking/MassProperties.h"
#include "physics-sdk/simulation/EdgeSweep.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// A face's basis and its first vertex's height in it.
struct FaceBasis {
    Matrix3x3 rotation;
    float height;
};

// The basis of the face, its vertices (taken through place first when given) in 2D, and the height.
FaceBasis faceTouchBasis(const TouchFace& face, FacePoint2D* points) {
    FaceBasis basis;
    rotationBetweenVectors(face.plane.normal, Vector3{0.0f, 0.0f, 1.0f}, basis.rotation);
    for (uint32_t k = 0; k < face.count; ++k) {
        Vector3 p;
        basis.rotation.transformInto(face.vertices[face.indices[k]], p);
        points[k] = FacePoint2D{p.x, p.y};
        if (k == 0) {
            basis.height = p.z;
        }
    }
    return basis;
}

// A vertex of the other face in the basis of this one: moved by place into this face's frame, rotated.
Vector3 faceTouchInBasis(const FaceBasis& basis, const Matrix3x4& place, const Vector3& vertex) {
    Vector3 moved;
    place.transformPointInto(vertex, moved);
    Vector3 out;
    basis.rotation.transformInto(moved, out);
    return out;
}

Vector3 faceTouchWorld(const Matrix3x4& pose, const Vector3& local) {
    Vector3 out;
    pose.transformPointInto(local, out);
    return out;
}

// A's vertices below B's plane, moved along the axis onto it, inside B's polygon.
bool faceTouchVerticesOfA(const TouchFace& a, const TouchFace& b, const Vector3& axis,
                          const Matrix3x4& relativeA, FacePoint2D* points, Vector3& witness) {
    const FaceBasis basis = faceTouchBasis(b, points);
    const Vector3 down{-axis.x, -axis.y, -axis.z};
    Vector3 direction;
    b.pose->rotation.transposeTransformInto(down, direction);
    for (uint32_t k = 0; k < a.count; ++k) {
        const Vector3& vertex = a.vertices[a.indices[k]];
        if (!(faceTouchInBasis(basis, relativeA, vertex).z < basis.height)) {
            continue;
        }
        Vector3 origin;
        relativeA.transformPointInto(vertex, origin);
        float t = 0.0f;
        rayPlaneParameter(origin, direction, b.plane, t);
        if (!(t < 0.0f)) {
            continue;
        }
        const Vector3 meeting{origin.x - t * direction.x, origin.y - t * direction.y,
                              origin.z - t * direction.z};
        Vector3 inPlane;
        basis.rotation.transformInto(meeting, inPlane);
        if (pointInConvexPolygon2D(b.count, points, inPlane.y, inPlane.x)) {
            witness = faceTouchWorld(*a.pose, vertex);
            return true;
        }
    }
    return false;
}

// B's vertices below A's plane whose in-plane position lies inside A's polygon.
bool faceTouchVerticesOfB(const TouchFace& a, const TouchFace& b, const Matrix3x4& relativeB,
                          FacePoint2D* points, Vector3& witness) {
    const FaceBasis basis = faceTouchBasis(a, points);
    for (uint32_t k = 0; k < b.count; ++k) {
        const Vector3& vertex = b.vertices[b.indices[k]];
        const Vector3 p = faceTouchInBasis(basis, relativeB, vertex);
        if (p.z < basis.height && pointInConvexPolygon2D(a.count, points, p.y, p.x)) {
            witness = faceTouchWorld(*b.pose, vertex);
            return true;
        }
    }
    return false;
}

// B's edges (in A's frame) swept along A's normal against A's edges.
bool faceTouchEdges(const TouchFace& a, const TouchFace& b, const Matrix3x4& relativeB, Vector3& witness) {
    const Vector3& normal = a.plane.normal;
    for (uint32_t k = 0; k < b.count; ++k) {
        Vector3 q0, q1;
        relativeB.transformPointInto(b.vertices[b.indices[k]], q0);
        relativeB.transformPointInto(b.vertices[b.indices[(k + 1) % b.count]], q1);
        for (uint32_t n = 1; n <= a.count; ++n) {
            const Vector3& p0 = a.vertices[a.indices[n - 1]];
            const Vector3& p1 = a.vertices[a.indices[n % a.count]];
            float distance = 0.0f;
            Vector3 point;
            if (sweepSegmentAgainstEdge(q0, q1, normal, p0, p1, distance, point) != 0) {
                witness = faceTouchWorld(*a.pose, point);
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
    t = (plane.normal.dot(origin) + plane.d) / along;
    return true;
}

bool pointInConvexPolygon2D(uint32_t count, const FacePoint2D* points, float y, float x) {
    if (count == 0) {
        return false;
    }
    FacePoint2D previous = points[count - 1];
    bool previousAbove = previous.y >= y;
    uint32_t crossings = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const FacePoint2D& current = points[k];
        const bool currentAbove = current.y >= y;
        if (currentAbove != previousAbove && (((previous.x - current.x) * (current.y - y) >=
                                               (previous.y - current.y) * (current.x - x)) == currentAbove)) {
            if (++crossings == 2) {
                return false;
            }
        }
        previous = current;
        previousAbove = currentAbove;
    }
    return crossings == 1;
}

bool faceFaceTouchTest(const TouchFace& a, const TouchFace& b, const Vector3& axis,
                       const Matrix3x4& relativeA, const Matrix3x4& relativeB, Vector3& witness) {
    // Hull faces have at most 255 corners (one-byte indices).
    FacePoint2D points[256];
    if (a.count > 256 || b.count > 256) {
        return false;
    }
    return faceTouchVerticesOfA(a, b, axis, relativeA, points, witness) ||
           faceTouchVerticesOfB(a, b, relativeB, points, witness) || faceTouchEdges(a, b, relativeB, witness);
}

} // namespace vireo::physicssdk
