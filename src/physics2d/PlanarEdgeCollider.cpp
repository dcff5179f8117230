/*
 * Keeps a polyline in collider space and turns it into one Box2D chain shape whenever the base
 * class asks for shapes. Points arrive from the defaults, from setPoints, from the bounds of what
 * the entity draws, or from stored data through transfer. setPoints replaces the list and rebuilds
 * at once, while createShapes maps, filters and measures the points afresh on each build, so the
 * stored list keeps points the chain leaves out.
 */
#include "physics2d/PlanarEdgeCollider.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPointScratch.h"
#include "physics2d/PlanarPointTransfers.h"

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_fixture.h>

namespace vireo {

namespace {

constexpr char kEdgePointsFieldName[] = "points";

Object* createPlanarEdgeColliderObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PlanarEdgeCollider, label, label, mode);
}

// Left squared so that it compares directly with kMinPointDistanceSquared, without a square root.
float edgeDistanceSquared(const b2Vec2& a, const b2Vec2& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

PlanarEdgeCollider::PlanarEdgeCollider(MemoryLabel label, ObjectCreationMode mode)
    : PlanarColliderBase(label, mode), points(kMemLabelPlanarPhysics) {}

void PlanarEdgeCollider::setDefaultPoints() {
    points.clear();
    points.pushBack({kDefaultEdgeStartX, 0.0f});
    points.pushBack({kDefaultHalfSize, 0.0f});
}

void PlanarEdgeCollider::reset() {
    PlanarColliderBase::reset();
    setDefaultPoints();
}

bool PlanarEdgeCollider::setPoints(const Vector2* values, size_t count) {
    if (values == nullptr || count < 2) {
        return false;
    }
    // The values are copied before the member changes, so a caller may pass this collider's own
    // points.
    DynamicArray<Vector2> copy(kMemLabelPlanarPhysics);
    copy.resize(count);
    for (size_t i = 0; i < count; ++i) {
        copy[i] = values[i];
    }
    points.swap(copy);
    recreateShapes(true, nullptr);
    return true;
}

void PlanarEdgeCollider::afterReset() {
    CenterExtentBox storage;
    fitToRendererBounds(findDrawnBounds(storage));
}

void PlanarEdgeCollider::fitToRendererBounds(const CenterExtentBox* bounds) {
    if (getEntity() == nullptr || bounds == nullptr) {
        return;
    }
    if (bounds->extent.x < kMinPointDistanceSquared) {
        setDefaultPoints();
        return;
    }
    // A horizontal span through the centre: centre (2, 1) with extent.x 3 gives (-1, 1) to (5, 1).
    const Vector2 span[2] = {{bounds->center.x - bounds->extent.x, bounds->center.y},
                             {bounds->center.x + bounds->extent.x, bounds->center.y}};
    setPoints(span, 2);
}

void PlanarEdgeCollider::createShapes(const PlanarRigidBody* excluded) {
    if (!isEntityActive()) {
        return;
    }
    if (points.size() < 2) {
        setShapeState(kPlanarShapeStateRefused);
        return;
    }
    const PlanarShapePlacement placement = computeShapePlacement(excluded);
    PlanarPointScratch scratch(points.size());
    b2Vec2* mapped = scratch.data();
    int32_t kept = 0;
    for (const Vector2& point : points) {
        const Vector2 p = placement.map(point);
        const b2Vec2 candidate(p.x, p.y);
        if (!candidate.IsValid()) {
            // A non-finite point cannot join a chain.
            continue;
        }
        // The distance is measured to the last kept point, not to the previous input point, so a
        // run of tiny steps still adds up. For x = 0, 0.004, 0.008 the second is dropped (0.000016
        // is not above 0.000025) and the third is kept (0.000064).
        if (kept == 0 || edgeDistanceSquared(candidate, mapped[kept - 1]) > kMinPointDistanceSquared) {
            mapped[kept++] = candidate;
        }
    }
    // Counted again after filtering, because the ghost points below read two neighbouring kept
    // points at each end.
    if (kept < 2) {
        setShapeState(kPlanarShapeStateRefused);
        return;
    }
    // The end segments continue straight on: an open chain without neighbours.
    const b2Vec2 before = mapped[0] + (mapped[0] - mapped[1]);
    // Mirrors the last segment past its end: kept points ending in (0, 0), (1, 0) give the ghost
    // (2, 0).
    const b2Vec2 after = mapped[kept - 1] + (mapped[kept - 1] - mapped[kept - 2]);
    b2ChainShape chain;
    chain.CreateChain(mapped, kept, before, after);
    chain.m_radius = b2_polygonRadius;
    b2FixtureDef def;
    def.shape = &chain;
    createFixtures(def, placement.body, nullptr, 0);
}

template <typename Kind> void PlanarEdgeCollider::transfer(Kind& kind) {
    PlanarColliderBase::transfer(kind);
    transferPlanarPointArrayField(kind, points, kEdgePointsFieldName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarEdgeCollider, PlanarEdgeCollider::kClassName);

void registerPlanarEdgeColliderClass() {
    // The parent class record must exist before a class that names it is added.
    if (findClassRecord(PlanarColliderBase::kClassId) == nullptr) {
        registerPlanarColliderBaseClass();
    }
    addClassRecord(PlanarEdgeCollider::kClassId, PlanarColliderBase::kClassId, PlanarEdgeCollider::kClassName,
                   static_cast<int32_t>(sizeof(PlanarEdgeCollider)), createPlanarEdgeColliderObject, false);
}

} // namespace vireo
