#pragma once
// The two simplest 2D colliders: PlanarBoxCollider (class 61), a rectangle given by a size and an offset in
// collider space, and PlanarCircleCollider (class 58), a circle given by a radius and an offset. Both
// rely on PlanarColliderBase for placement, fixtures and rebuilds.

#include "math/Vector.h"
#include "physics2d/PlanarColliderBase.h"
#include "physics2d/PlanarPhysicsConstants.h"

#include <cstdint>

namespace vireo {

// The report of a circle offset that Box2D could not take.
inline constexpr char kPlanarCircleOffsetNotFiniteError[] =
    "A circle collider's offset must be finite; the offset is not changed";

class PlanarBoxCollider : public PlanarColliderBase {
public:
    static constexpr int32_t kClassId = 61;
    static constexpr char kClassName[] = "PlanarBoxCollider";

    PlanarBoxCollider(MemoryLabel label, ObjectCreationMode mode) : PlanarColliderBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void validate() override;
    void createShapes(const PlanarRigidBody* excluded) override;
    // Sizes the box to the entity's drawn bounds; without them the defaults.
    void fitToRendererBounds(const CenterExtentBox* bounds);
    // A box added at run time fits itself to what its entity draws.
    void afterReset() override;

    const Vector2& getSize() const { return size; }
    // Components at or below kPhysicsEpsilon become kPhysicsEpsilon; a change rebuilds.
    void setSize(const Vector2& value);
    const Vector2& getOffset() const { return offset; }
    void setOffset(const Vector2& value);

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    Vector2 size{1.0f, 1.0f};
    Vector2 offset{0.0f, 0.0f};
};

class PlanarCircleCollider : public PlanarColliderBase {
public:
    static constexpr int32_t kClassId = 58;
    static constexpr char kClassName[] = "PlanarCircleCollider";

    PlanarCircleCollider(MemoryLabel label, ObjectCreationMode mode) : PlanarColliderBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void validate() override;
    void createShapes(const PlanarRigidBody* excluded) override;
    void fitToRendererBounds(const CenterExtentBox* bounds);
    void afterReset() override;

    float getRadius() const { return radius; }
    // Clamped to [kPhysicsEpsilon, kPhysicsValueMax]; rebuilds only when fixtures exist.
    void setRadius(float value);
    const Vector2& getOffset() const { return offset; }
    // A non-finite component is refused (with a report): Box2D cannot take it.
    void setOffset(const Vector2& value);

    VIREO_DECLARE_OBJECT_TRANSFERS();

private:
    float radius = kDefaultHalfSize;
    Vector2 offset{0.0f, 0.0f};
};

void registerPlanarShapeColliderClasses();

} // namespace vireo
