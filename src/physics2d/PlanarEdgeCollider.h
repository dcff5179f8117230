#pragma once
// PlanarEdgeCollider (class 68): an open polyline of points in collider space, built as one Box2D chain.
// It has no inside. Box2D 2.4 chains are one-sided: a segment from p to q stops bodies on its right-hand
// side (the side a counter-clockwise outline faces outwards) and lets bodies pass from the other side;
// the chain's end segments continue straight on as their ghost neighbours.
//
// Points that Box2D cannot take are skipped without a report: fewer than two points left after mapping
// and dropping near-duplicates build nothing and set shapeState to refused.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "math/Vector.h"
#include "physics2d/PlanarColliderBase.h"
#include "physics2d/PlanarPhysicsConstants.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// The start x of the default edge, which ends at (kDefaultHalfSize, 0).
inline constexpr float kDefaultEdgeStartX = -kDefaultHalfSize;
// Mapped points closer than this (squared) to the last kept one are dropped: Box2D's chain needs more than
// the squared linear slop between neighbours.
inline constexpr float kMinPointDistanceSquared = 0.005f * 0.005f;

class PlanarEdgeCollider : public PlanarColliderBase {
public:
    static constexpr int32_t kClassId = 68;
    static constexpr char kClassName[] = "PlanarEdgeCollider";

    PlanarEdgeCollider(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void createShapes(const PlanarRigidBody* excluded) override;
    // Spans the drawn bounds' width at their centre height; the default points without bounds or when the
    // width is too small (then without a rebuild).
    void fitToRendererBounds(const CenterExtentBox* bounds);
    // An edge added at run time fits itself to what its entity draws.
    void afterReset() override;

    const DynamicArray<Vector2>& getPoints() const { return points; }
    // False (nothing changed) below 2 points; otherwise the points are replaced and the fixtures rebuilt.
    bool setPoints(const Vector2* values, size_t count);
    int32_t getPointCount() const { return static_cast<int32_t>(points.size()); }
    int32_t getEdgeCount() const { return static_cast<int32_t>(points.size()) - 1; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    void setDefaultPoints();

    DynamicArray<Vector2> points;
};

void registerPlanarEdgeColliderClass();

} // namespace vireo
