/*
 * Turns a box or a circle, stored as a size or radius plus an offset, into Box2D fixtures. The
 * values come from defaults, drawn bounds, transferred data or setters, and validate repairs them
 * without touching fixtures. The setters store the new value before asking for a rebuild, because
 * createShapes reads the fields. createShapes maps the shape through the placement computed for
 * the collider and hands one fixture definition to createFixtures, together with the body that
 * placement names.
 */
#include "physics2d/PlanarShapeColliders.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// Both colliders transfer their offset under this one key, so changing it affects the two alike.
constexpr char kShapeColliderOffsetFieldName[] = "offset";

bool shapeColliderFinite(const Vector2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Keeps a radius between the two physics limits: zero or a negative value becomes kPhysicsEpsilon,
// infinity becomes kPhysicsValueMax.
float shapeColliderClampRadius(float value) {
    return std::clamp(value, kPhysicsEpsilon, kPhysicsValueMax);
}

Object* createPlanarBoxColliderObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PlanarBoxCollider, label, label, mode);
}

Object* createPlanarCircleColliderObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PlanarCircleCollider, label, label, mode);
}

} // namespace

// ---- box ----

void PlanarBoxCollider::reset() {
    PlanarColliderBase::reset();
    size = {1.0f, 1.0f};
    offset = {0.0f, 0.0f};
}

void PlanarBoxCollider::validate() {
    validateOwnerLink();
    // Finiteness is tested first because a lower bound alone would let infinity through. One bad
    // axis resets both, while a finite size is raised axis by axis: (-3, 2) becomes
    // (kPhysicsEpsilon, 2).
    if (!shapeColliderFinite(size)) {
        size = {1.0f, 1.0f};
    } else {
        size = {std::max(size.x, kPhysicsEpsilon), std::max(size.y, kPhysicsEpsilon)};
    }
    if (!shapeColliderFinite(offset)) {
        offset = {0.0f, 0.0f};
    }
}

// Extents are half sizes, hence the doubling: extent (1.5, 0.5) gives size (3, 1). Only the fields
// change here; no fixture is rebuilt.
void PlanarBoxCollider::fitToRendererBounds(const CenterExtentBox* bounds) {
    if (bounds != nullptr) {
        size = {bounds->extent.x * 2.0f, bounds->extent.y * 2.0f};
        offset = {bounds->center.x, bounds->center.y};
    } else {
        size = {1.0f, 1.0f};
        offset = {0.0f, 0.0f};
    }
}

void PlanarBoxCollider::afterReset() {
    CenterExtentBox storage;
    fitToRendererBounds(findDrawnBounds(storage));
}

void PlanarBoxCollider::setSize(const Vector2& value) {
    // An unchanged size returns early and spares the fixtures a rebuild.
    if (value.x == size.x && value.y == size.y) {
        return;
    }
    size = {value.x <= kPhysicsEpsilon ? kPhysicsEpsilon : value.x,
            value.y <= kPhysicsEpsilon ? kPhysicsEpsilon : value.y};
    recreateShapes(true, nullptr);
}

void PlanarBoxCollider::setOffset(const Vector2& value) {
    if (value.x == offset.x && value.y == offset.y) {
        return;
    }
    offset = value;
    recreateShapes(true, nullptr);
}

void PlanarBoxCollider::createShapes(const PlanarRigidBody* excluded) {
    if (!isEntityActive()) {
        return;
    }
    const PlanarShapePlacement placement = computeShapePlacement(excluded);
    const Vector2 h{size.x * 0.5f, size.y * 0.5f};
    // Corners run counter-clockwise from the lower left before mapping. Size (2, 1) with offset
    // (0.5, 0) gives (-0.5, -0.5), (1.5, -0.5), (1.5, 0.5), (-0.5, 0.5). Each is mapped
    // separately, so the result need not stay axis-aligned.
    const Vector2 corners[4] = {
        placement.map({offset.x - h.x, offset.y - h.y}), placement.map({offset.x + h.x, offset.y - h.y}),
        placement.map({offset.x + h.x, offset.y + h.y}), placement.map({offset.x - h.x, offset.y + h.y})};
    // Must come before b2PolygonShape::Set, which asserts on degenerate points. A refused box
    // records that state and gets no fixture.
    if (!validatePolygon(corners, 4)) {
        setShapeState(kPlanarShapeStateRefused);
        return;
    }
    b2Vec2 points[4];
    for (int i = 0; i < 4; ++i) {
        points[i].Set(corners[i].x, corners[i].y);
    }
    b2PolygonShape shape;
    shape.Set(points, 4);
    shape.m_radius = b2_polygonRadius;
    b2FixtureDef def;
    def.shape = &shape;
    createFixtures(def, placement.body, nullptr, 0);
}

template <typename Kind> void PlanarBoxCollider::transfer(Kind& kind) {
    PlanarColliderBase::transfer(kind);
    transferValueField(kind, size, "size");
    transferValueField(kind, offset, kShapeColliderOffsetFieldName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarBoxCollider, PlanarBoxCollider::kClassName);

// ---- circle ----

void PlanarCircleCollider::reset() {
    PlanarColliderBase::reset();
    radius = kDefaultHalfSize;
    offset = {0.0f, 0.0f};
}

void PlanarCircleCollider::validate() {
    validateOwnerLink();
    radius = shapeColliderClampRadius(radius);
    if (!shapeColliderFinite(offset)) {
        offset = {0.0f, 0.0f};
    }
}

void PlanarCircleCollider::afterReset() {
    CenterExtentBox storage;
    fitToRendererBounds(findDrawnBounds(storage));
}

void PlanarCircleCollider::fitToRendererBounds(const CenterExtentBox* bounds) {
    if (bounds != nullptr) {
        // Takes the larger half extent, so extent (2, 1) gives radius 2; the corners of the
        // bounds, about 2.24 from the centre, stay outside the circle.
        radius = shapeColliderClampRadius(std::max(bounds->extent.x, bounds->extent.y));
        offset = {bounds->center.x, bounds->center.y};
    } else {
        radius = kDefaultHalfSize;
        offset = {0.0f, 0.0f};
    }
}

void PlanarCircleCollider::setRadius(float value) {
    if (value == radius) {
        return;
    }
    radius = shapeColliderClampRadius(value);
    // With no shapes present only the number is stored; createShapes picks it up when it next
    // runs.
    if (getShapeCount() != 0) {
        recreateShapes(true, nullptr);
    }
}

void PlanarCircleCollider::setOffset(const Vector2& value) {
    // A non-finite offset is reported and dropped, leaving the previous offset and fixtures in
    // place.
    if (!shapeColliderFinite(value)) {
        VIREO_REPORT(kPlanarCircleOffsetNotFiniteError, kDiagnosticError, getInstanceId());
        return;
    }
    if (value.x == offset.x && value.y == offset.y) {
        return;
    }
    offset = value;
    recreateShapes(true, nullptr);
}

void PlanarCircleCollider::createShapes(const PlanarRigidBody* excluded) {
    if (!isEntityActive()) {
        return;
    }
    const PlanarShapePlacement placement = computeShapePlacement(excluded);
    const Vector2 centre = placement.map(offset);
    Entity* entity = getEntity();
    auto* transform = static_cast<Transform*>(entity->getTransform());
    const Vector3 scale =
        transform != nullptr ? transform->getApproximateWorldScale() : Vector3{1.0f, 1.0f, 1.0f};
    // A circle cannot become an ellipse, so the larger absolute x or y scale applies: radius 0.5
    // under scale (2, -3) becomes 1.5. The absolute value keeps mirrored transforms from producing
    // a negative radius.
    const float s = std::max(std::fabs(scale.x), std::fabs(scale.y));
    b2CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    // Clamped again because scaling can leave the range; a zero scale yields kPhysicsEpsilon.
    shape.m_radius = shapeColliderClampRadius(radius * s);
    b2FixtureDef def;
    def.shape = &shape;
    createFixtures(def, placement.body, nullptr, 0);
}

template <typename Kind> void PlanarCircleCollider::transfer(Kind& kind) {
    PlanarColliderBase::transfer(kind);
    kind.transfer(radius, "radius");
    transferValueField(kind, offset, kShapeColliderOffsetFieldName);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarCircleCollider, PlanarCircleCollider::kClassName);

// Each record pairs a class id with its own size and factory, so these must be changed together.
void registerPlanarShapeColliderClasses() {
    addClassRecord(PlanarCircleCollider::kClassId, PlanarColliderBase::kClassId,
                   PlanarCircleCollider::kClassName, static_cast<int32_t>(sizeof(PlanarCircleCollider)),
                   createPlanarCircleColliderObject, false);
    addClassRecord(PlanarBoxCollider::kClassId, PlanarColliderBase::kClassId, PlanarBoxCollider::kClassName,
                   static_cast<int32_t>(sizeof(PlanarBoxCollider)), createPlanarBoxColliderObject, false);
}

} // namespace vireo
