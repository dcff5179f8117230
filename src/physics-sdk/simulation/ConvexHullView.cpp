/*
 * Answers geometric questions about a convex hull (enclosing sphere, extent along an axis, the
 * face that best matches a direction) and finds the hull view that a shape can offer. The face
 * queries first bring the direction into the hull's frame, then leave the search to the hull data.
 * ShapeHullSource refers either to the shape itself or to a view it holds.
 */
#include "physics-sdk/simulation/ConvexHullView.h"

#include "physics-sdk/scenecore/ConvexMeshData.h"
#include "physics-sdk/simulation/ConvexShape.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// A null pose means the direction is hull-local already. The transpose undoes a pure rotation, and
// translation does not affect a direction.
Vector3 hullViewLocalDirection(const Vector3& direction, const Matrix3x4* pose) {
    if (pose == nullptr) {
        return direction;
    }
    Vector3 local;
    pose->rotation.transposeTransformInto(direction, local);
    return local;
}

} // namespace

// Centred on the centroid with the farthest vertex as radius, so it encloses the hull but need not
// be the smallest such sphere.
void ConvexHullView::localSphere(BoundingSphere& out) const {
    out.centre = m_hull->centroid;
    float squared = 0.0f;
    for (uint32_t i = 0; i < m_hull->vertexCount; ++i) {
        Vector3 offset;
        m_hull->vertices[i].subtractInto(offset, out.centre);
        squared = std::fmax(squared, offset.lengthSquared());
    }
    out.radius = std::sqrt(squared);
}

void ConvexHullView::projectOntoAxis(const Vector3& axis, const Matrix3x4& transform, float& minimum,
                                     float& maximum) const {
    Vector3 local;
    transform.rotation.transformInto(axis, local);
    const float offset = transform.translation.dot(axis);
    // The inverted start values let the first vertex set both ends; a hull without vertices would
    // return minimum above maximum.
    float low = kCoordinateMax;
    float high = -kCoordinateMax;
    for (uint32_t i = 0; i < m_hull->vertexCount; ++i) {
        const float along = m_hull->vertices[i].dot(local);
        low = std::fmin(low, along);
        high = std::fmax(high, along);
    }
    minimum = low + offset;
    maximum = high + offset;
}

uint32_t ConvexHullView::bestFace(const Vector3& direction, const Matrix3x4* pose) const {
    return m_hull->findExtremePolygon(hullViewLocalDirection(direction, pose), nullptr);
}

uint32_t ConvexHullView::bestFeatureFace(const Vector3& direction, const Matrix3x4* pose,
                                         uint32_t& edgeUsed) const {
    bool isEdge = false;
    const uint32_t face =
        m_hull->findSupportFeature(hullViewLocalDirection(direction, pose), nullptr, &isEdge);
    edgeUsed = isEdge ? 1 : 0;
    return face;
}

ShapeHullSource::ShapeHullSource(const ShapeCore* shape) {
    if (shape == nullptr) {
        return;
    }
    // A shape that is itself a hull view is borrowed, not copied, so it must outlive this source.
    if (const auto* view = dynamic_cast<const ShapeHullView*>(shape)) {
        m_view = view;
        return;
    }
    const auto* convex = dynamic_cast<const ConvexShape*>(shape);
    // The mesh must be loaded before its hull is read. If a condition fails, m_view keeps its
    // initial value.
    if (convex != nullptr && convex->mesh != nullptr && convex->mesh->isLoaded() &&
        convex->mesh->hull().vertexCount != 0) {
        m_convex = ConvexHullView(convex->mesh->hull());
        // Points into this very object, so the view is valid only while the source stays alive and
        // in place.
        m_view = &m_convex;
    }
}

} // namespace vireo::physicssdk
