#pragma once
// PlanarColliderBase (class 53, abstract, an enableable component): the common part of every 2D collider.
// It decides which Box2D body carries its fixtures (the nearest active PlanarRigidBody of its entity or an
// ancestor, else the world's ground body), computes the matrix that carries collider-space points into that
// body's frame, creates the fixtures with the collider's material and trigger flag, and rebuilds them when
// its geometry, its place in the hierarchy, its body or its enabled state changes. Concrete classes only
// build Box2D shapes (createShapes).
//
// Geometry that Box2D cannot take is skipped without a report: the collider then has no fixture and
// shapeState says why.

#include "core/containers/DynamicArray.h"
#include "core/objects/ObjectReference.h"
#include "math/Bounds.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "physics2d/PlanarTransformLink.h"
#include "world/EnableableComponent.h"

#include <cstdint>

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;

namespace vireo {

class PlanarRigidBody;
class Sprite;
class PlanarPhysicsMaterial;

inline constexpr int32_t kPlanarShapeStateBuilt = 0;
inline constexpr int32_t kPlanarShapeStateRefused = 1;
inline constexpr int32_t kPlanarShapeStatePartlyRefused = 2;

// Where a collider's shapes go: the carrying body and the collider-to-body matrix.
struct PlanarShapePlacement {
    b2Body* body = nullptr;
    Matrix4x4 matrix;
    // Maps a collider-space point (z taken as 0) into the body's frame.
    Vector2 map(const Vector2& point) const;
};

class PlanarColliderBase : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 53;
    static constexpr char kClassName[] = "PlanarColliderBase";

    PlanarColliderBase(MemoryLabel label, ObjectCreationMode mode);
    ~PlanarColliderBase() override;
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void awake(int32_t mode) override;
    void onEnable() override;
    void onDisable() override;
    void onDeactivate(int32_t mode) override;
    uint32_t getEntityFlags() const override;

    // Builds the concrete shapes and calls createFixtures; excluded is a body being destroyed.
    virtual void createShapes(const PlanarRigidBody* excluded) = 0;

    PlanarShapePlacement computeShapePlacement(const PlanarRigidBody* excluded);
    // One fixture from def's shape, or one per shape of the list (Box2D copies them).
    void createFixtures(b2FixtureDef& def, b2Body* body, const b2Shape* const* shapes, size_t shapeCount);
    void destroyShapes(bool notify);
    void recreateShapes(bool notify, const PlanarRigidBody* excluded);

    void onTransformChanged(uint32_t flags);
    void refilter();

    bool isTrigger() const { return trigger; }
    void setTrigger(bool value);
    const ObjectReference& getMaterial() const { return material; }
    void setMaterial(const ObjectReference& reference) { material = reference; }
    PlanarRigidBody* getAttachedRigidBody() const;
    int32_t getShapeCount() const { return static_cast<int32_t>(fixtures.size()); }
    int32_t getShapeState() const { return shapeState; }
    const DynamicArray<b2Fixture*>& getFixtures() const { return fixtures; }
    bool overlapPoint(const Vector2& point);
    CenterExtentBox getBounds();
    // The entity's transform, through a PlanarTransformLink (the queries ask it for every hit).
    Transform* getTransform() const { return transformLink.find(*this); }

    VIREO_DECLARE_OBJECT_TRANSFERS();

protected:
    void setShapeState(int32_t state) { shapeState = state; }
    // The box the entity draws in its own space (its renderer's, else its linked mesh's) in storage; null
    // without an entity or without such a box. A collider added at run time fits itself to it, its size and
    // offset being in that space.
    const CenterExtentBox* findDrawnBounds(CenterExtentBox& storage) const;
    // The sprite the entity's renderer draws, or null.
    Sprite* findDrawnSprite() const;
    // The entity resolves and is active in the hierarchy.
    bool isEntityActive() const { return isOwnerActive(); }

private:
    // The friction and restitution of the material, the settings' fallback material or the defaults.
    void resolveMaterialValues(float& friction, float& restitution) const;

    ObjectReference material;
    bool trigger = false;
    int32_t shapeState = kPlanarShapeStateBuilt;
    DynamicArray<b2Fixture*> fixtures;
    PlanarTransformLink transformLink;
};

// The rotation about z of q as a quaternion (0, 0, sin(a/2), cos(a/2)), a = planarAngleOfRotation(q).
Quaternion extractZRotation(const Quaternion& q);
// True when Box2D can build a convex polygon from the points (3 to 8 points, welded, convex hull with
// edges and area above the minimums).
bool validatePolygon(const Vector2* points, int32_t count);

void registerPlanarColliderBaseClass();
void registerPlanarColliderMessageHandlers();

} // namespace vireo
