/*
 * Places a collider's shapes in the frame of the Box2D body that carries them, turns them into
 * fixtures, and rebuilds those fixtures when the state they were built from changes. Waking,
 * enabling, a new trigger flag or a moved transform lead to createShapes, whose concrete version
 * relies on computeShapePlacement and createFixtures. The link runs both ways: the collider lists
 * its fixtures, and their user data points back to it for the contact listener. Teardown goes
 * through destroyShapes, which settles the collider's contact pairs before Box2D reports the
 * contacts as ended.
 */
#include "physics2d/PlanarColliderBase.h"

#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/EntityBounds.h"
#include "physics2d/PlanarContactListener.h"
#include "physics2d/PlanarPhysicsConstants.h"
#include "physics2d/PlanarPhysicsMaterial.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "physics2d/PlanarRigidBody.h"
#include "render/Renderer.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_shape.h>
#include <box2d/b2_world.h>

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// A message without data counts as flags 0, for which onTransformChanged rebuilds nothing.
int colliderTransformChanged(Object* component, int, MessageData* data) {
    static_cast<PlanarColliderBase*>(component)->onTransformChanged(
        data != nullptr ? static_cast<uint32_t>(data->getInt()) : 0u);
    return 1;
}

int colliderLayerChanged(Object* component, int, MessageData*) {
    static_cast<PlanarColliderBase*>(component)->refilter();
    return 1;
}

// The rigid body (its component) that carries a Box2D body, or null for the ground body and static bodies.
PlanarRigidBody* colliderBodyOwner(b2Body* body) {
    // The type is tested before the user data is read, so a static body yields null whatever its
    // user data holds. Callers then skip the mass update, and contact records show no body for
    // that side.
    if (body == nullptr || body->GetType() == b2_staticBody) {
        return nullptr;
    }
    return reinterpret_cast<PlanarRigidBody*>(body->GetUserData().pointer);
}

// The body of a rigid body that may carry shapes: not excluded, its entity active, its Box2D body made.
bool colliderBodyUsable(const PlanarRigidBody* rigidBody, const PlanarRigidBody* excluded) {
    // A component whose Box2D body is not made yet is passed over like a missing one, so the
    // search in computeShapePlacement goes on to the ancestors.
    if (rigidBody == nullptr || rigidBody == excluded || rigidBody->getBody() == nullptr) {
        return false;
    }
    Entity* entity = rigidBody->getEntity();
    return entity != nullptr && entity->isActiveInHierarchy();
}

Matrix4x4 colliderRotationMatrix(const Quaternion& rotation) {
    Matrix4x4 out;
    quaternionToMatrix4x4(rotation, out);
    return out;
}

float colliderCross(const Vector2& a, const Vector2& b) {
    return a.x * b.y - a.y * b.x;
}

Vector2 colliderSubtract(const Vector2& a, const Vector2& b) {
    return {a.x - b.x, a.y - b.y};
}

float colliderLengthSquared(const Vector2& v) {
    return v.x * v.x + v.y * v.y;
}

} // namespace

// Tilt about x and y is dropped, since a planar body can only turn about z. A turn of 90 degrees
// gives about (0, 0, 0.707, 0.707).
Quaternion extractZRotation(const Quaternion& q) {
    const float angle = planarAngleOfRotation(q);
    return {0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f)};
}

// The matrix is stored by columns, so m[12] and m[13] are the translation. A scale of 2 with
// translation (3, 1) takes the point (1, 0) to (5, 1).
Vector2 PlanarShapePlacement::map(const Vector2& point) const {
    return {matrix.m[0] * point.x + matrix.m[4] * point.y + matrix.m[12],
            matrix.m[1] * point.x + matrix.m[5] * point.y + matrix.m[13]};
}

PlanarColliderBase::PlanarColliderBase(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode), fixtures(kMemLabelPlanarPhysics) {}

PlanarColliderBase::~PlanarColliderBase() {
    // The Box2D world owns the fixtures, so once it is gone the pointers in the list must not be
    // followed.
    if (!fixtures.empty() && getPlanarB2World() != nullptr) {
        destroyShapes(false);
    }
    // Contact records and ignored pairs refer to this collider by address, so they have to go
    // before the object does.
    if (PlanarPhysicsWorld* world = getPlanarPhysicsWorld()) {
        world->forgetContactsOfCollider(*this);
        world->forgetIgnoredPairsOfCollider(this);
    }
}

void PlanarColliderBase::reset() {
    EnableableComponent::reset();
    material = ObjectReference();
    trigger = false;
}

uint32_t PlanarColliderBase::getEntityFlags() const {
    return kEntityFlagReceivesTransformChanges;
}

// ---- placement and fixtures ----

PlanarShapePlacement PlanarColliderBase::computeShapePlacement(const PlanarRigidBody* excluded) {
    PlanarShapePlacement placement;
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform == nullptr) {
        placement.body = getPlanarGroundBody();
        placement.matrix.setIdentity();
        return placement;
    }
    auto* own = static_cast<PlanarRigidBody*>(entity->findComponentByClassId(PlanarRigidBody::kClassId));
    if (colliderBodyUsable(own, excluded)) {
        // The body's frame is the transform's position and turn about z: the rest is baked in.
        Matrix4x4 world = transform->getLocalToWorldMatrix();
        // The body applies position and turn itself, so both are taken out here and scale stays
        // in. With the entity at (5, 3), turned 90 degrees and scaled by 2, the point (1, 0)
        // becomes (2, 0) in the body's frame.
        world.m[12] = world.m[13] = world.m[14] = 0.0f;
        const Matrix4x4 inverseTurn =
            colliderRotationMatrix(conjugateQuaternion(extractZRotation(transform->getWorldRotation())));
        multiplyMatrix4x4(inverseTurn, world, placement.matrix);
        placement.body = own->getBody();
        return placement;
    }
    // The entity's own body is absent, unusable or excluded, so the nearest usable one above takes
    // the shapes. Passing a body as excluded thus moves its colliders on to the next body up, or
    // to the ground.
    for (Transform* parent = transform->getParent(); parent != nullptr; parent = parent->getParent()) {
        Entity* parentEntity = parent->getEntity();
        auto* found = parentEntity != nullptr
                          ? static_cast<PlanarRigidBody*>(
                                parentEntity->findComponentByClassId(PlanarRigidBody::kClassId))
                          : nullptr;
        if (colliderBodyUsable(found, excluded)) {
            Vector3 position;
            Quaternion rotation;
            parent->getWorldPositionAndRotation(position, rotation);
            Matrix4x4 inverseFrame;
            // The collider's offset from the ancestor must survive here, so the ancestor's frame
            // is inverted without its scale, which a body does not have. With the ancestor at (10,
            // 0) and this entity at (12, 0), both unturned and unscaled, the point (1, 0) is (13,
            // 0) in the world and (3, 0) in the body.
            inverseFrame.setInverseTranslationRotation(position, extractZRotation(rotation));
            multiplyMatrix4x4(inverseFrame, transform->getLocalToWorldMatrix(), placement.matrix);
            placement.body = found->getBody();
            return placement;
        }
    }
    // The ground body's frame is taken as world space, so the local-to-world matrix serves
    // unchanged.
    placement.body = getPlanarGroundBody();
    placement.matrix = transform->getLocalToWorldMatrix();
    return placement;
}

// The settings' material is resolved only when the collider's own reference yields nothing. With
// neither, friction takes its default and restitution is 0, so nothing bounces by default.
void PlanarColliderBase::resolveMaterialValues(float& friction, float& restitution) const {
    const PlanarPhysicsSettings* settings = getPlanarPhysicsSettings();
    auto* own = static_cast<PlanarPhysicsMaterial*>(material.resolveChecked(PlanarPhysicsMaterial::kClassId));
    auto* fallback = own == nullptr && settings != nullptr
                         ? static_cast<PlanarPhysicsMaterial*>(
                               settings->fallbackMaterial.resolveChecked(PlanarPhysicsMaterial::kClassId))
                         : nullptr;
    const PlanarPhysicsMaterial* chosen = own != nullptr ? own : fallback;
    friction = chosen != nullptr ? chosen->getFriction() : kDefaultFriction;
    restitution = chosen != nullptr ? chosen->getBounciness() : 0.0f;
}

// Overwrites the user data, material values, density and sensor flag in def; the other fields,
// such as the filter, stay as the caller set them. When shapes is null, def.shape must already be
// set. An inactive or disabled collider gets no fixtures, and its list is left as it was.
void PlanarColliderBase::createFixtures(b2FixtureDef& def, b2Body* body, const b2Shape* const* shapes,
                                        size_t shapeCount) {
    if (body == nullptr || !isEntityActive() || !isEnabled()) {
        return;
    }
    // Set before CreateFixture because Box2D copies it from the definition; contact callbacks find
    // the collider through it.
    def.userData.pointer = reinterpret_cast<uintptr_t>(this);
    resolveMaterialValues(def.friction, def.restitution);
    def.density = 1.0f;
    def.isSensor = trigger;
    // Box2D 2.4 keeps the restitution velocity threshold per fixture.
    if (const PlanarPhysicsSettings* settings = getPlanarPhysicsSettings()) {
        def.restitutionThreshold = settings->getVelocityThreshold();
    }
    // The single form appends to the list, while the list form sizes it and writes from index 0.
    // Earlier fixtures must therefore be destroyed first, or their pointers are lost.
    if (shapes == nullptr) {
        fixtures.pushBack(body->CreateFixture(&def));
    } else {
        fixtures.resize(shapeCount);
        for (size_t i = 0; i < shapeCount; ++i) {
            def.shape = shapes[i];
            fixtures[i] = body->CreateFixture(&def);
        }
    }
    // Box2D derives a body's mass from its fixtures, so the rigid body updates its mass data once
    // the whole set is in place.
    if (PlanarRigidBody* owner = colliderBodyOwner(body)) {
        owner->updateMassData();
    }
}

// With notify set, the collider's pairs are suspended so that they can outlast a rebuild; without
// it they are dropped. Calling it with no fixtures only resets the shape state.
void PlanarColliderBase::destroyShapes(bool notify) {
    if (!fixtures.empty()) {
        if (PlanarPhysicsWorld* world = getPlanarPhysicsWorld()) {
            // This must come before DestroyFixture, which ends the contacts and so calls
            // EndContact. A suspended pair keeps its record there and goes on as staying if the
            // new fixtures touch before the next dispatch, else it exits. A dead pair is removed
            // with no exit event.
            world->setContactStateForCollider(*this, notify ? kPlanarContactSuspended : kPlanarContactDead);
        }
        // Read before the loop, because the first fixture no longer exists afterwards. One body
        // serves for all, since a build puts its fixtures on a single body.
        b2Body* body = fixtures[0]->GetBody();
        for (b2Fixture* fixture : fixtures) {
            body->DestroyFixture(fixture);
        }
        fixtures.freeStorage();
        if (PlanarRigidBody* owner = colliderBodyOwner(body)) {
            owner->updateMassData();
        }
    }
    // A refusal left by an earlier build is cleared here, so createShapes starts from the built
    // state and reports anew.
    shapeState = kPlanarShapeStateBuilt;
}

// Pairs are suspended only when new fixtures will follow; a collider that is inactive or disabled
// drops them instead. The excluded body is handed on to the placement search.
void PlanarColliderBase::recreateShapes(bool notify, const PlanarRigidBody* excluded) {
    const bool active = isEntityActive() && isEnabled();
    destroyShapes(notify && active);
    if (active && getPlanarB2World() != nullptr) {
        createShapes(excluded);
    }
}

// ---- engine hooks ----

void PlanarColliderBase::awake(int32_t mode) {
    EnableableComponent::awake(mode);
    // Of these modes only the animated one keeps contact pairs going through the rebuild; the
    // other two drop them, so touching colliders enter again. Other modes leave the fixtures
    // alone.
    if (isEntityActive() && (mode == kAwakeDefault || mode == kAwakeFieldsCopied || mode == kAwakeAnimated)) {
        recreateShapes(mode == kAwakeAnimated, nullptr);
    }
}

void PlanarColliderBase::onEnable() {
    // The test for an empty list keeps a second set of fixtures from being added to one that is
    // already built.
    if (fixtures.empty() && getPlanarB2World() != nullptr) {
        createShapes(nullptr);
    }
}

void PlanarColliderBase::onDisable() {
    destroyShapes(false);
}

void PlanarColliderBase::onDeactivate(int32_t mode) {
    (void)mode;
    // Disabling may already have destroyed the fixtures; the next call then finds an empty list
    // and does no harm. Pairs are forgotten last, after the fixtures' EndContact calls have used
    // their records.
    disableIfEnabled();
    destroyShapes(false);
    if (PlanarPhysicsWorld* world = getPlanarPhysicsWorld()) {
        world->forgetContactsOfCollider(*this);
        world->forgetIgnoredPairsOfCollider(this);
    }
}

void PlanarColliderBase::setTrigger(bool value) {
    if (value == trigger) {
        return;
    }
    trigger = value;
    // Fixtures take the sensor flag when they are made, hence the rebuild. Otherwise the new value
    // just waits for the next build.
    if (isEntityActive() && isEnabled()) {
        recreateShapes(true, nullptr);
    }
}

void PlanarColliderBase::onTransformChanged(uint32_t flags) {
    // The world can switch these messages off, in which case a transform change leaves the
    // fixtures where they are.
    const PlanarPhysicsWorld* world = getPlanarPhysicsWorld();
    if (!isActive() || world == nullptr || !world->areColliderTransformMessagesEnabled()) {
        return;
    }
    // A new parent matters by itself only if it changes the carrying body. The return keeps a
    // message that also reports a move from rebuilding twice.
    if ((flags & kTransformChangedParent) != 0) {
        PlanarRigidBody* carrying = getAttachedRigidBody();
        if (carrying != findAttachedRigidBody(getEntity(), nullptr)) {
            recreateShapes(true, nullptr);
            return;
        }
    }
    // Scale and offset are baked into the shapes, so a change to them cannot be applied to
    // existing fixtures.
    if ((flags & (kTransformChangedScale | kTransformChangedPosition | kTransformChangedRotation)) != 0) {
        recreateShapes(true, nullptr);
    }
}

void PlanarColliderBase::refilter() {
    if (!fixtures.empty()) {
        fixtures[0]->Refilter();
    }
}

// The first fixture answers for all, as they share one body. The result is null without fixtures,
// on the ground and on a static body.
PlanarRigidBody* PlanarColliderBase::getAttachedRigidBody() const {
    return fixtures.empty() ? nullptr : colliderBodyOwner(fixtures[0]->GetBody());
}

// The point is in world space. Box2D's edge and chain shapes enclose no area, so a collider made
// of them never contains a point.
bool PlanarColliderBase::overlapPoint(const Vector2& point) {
    if (!isEntityActive()) {
        return false;
    }
    const b2Vec2 p(point.x, point.y);
    for (const b2Fixture* fixture : fixtures) {
        if (fixture->TestPoint(p)) {
            return true;
        }
    }
    return false;
}

// Computed from the live fixtures in world space; without any, the box has zero size and sits at
// the entity's position. Depth is flat: z comes from the transform and its extent is 0.
CenterExtentBox PlanarColliderBase::getBounds() {
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    const Vector3 position = transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
    CenterExtentBox box{position, {0.0f, 0.0f, 0.0f}};
    if (fixtures.empty()) {
        return box;
    }
    // The starting value is a placeholder. The first child box replaces it rather than joining it,
    // or the bounds would stretch to the entity's position when the shape is offset from it.
    b2AABB total{b2Vec2(position.x, position.y), b2Vec2(position.x, position.y)};
    bool first = true;
    for (const b2Fixture* fixture : fixtures) {
        const b2Shape* shape = fixture->GetShape();
        const b2Transform& xf = fixture->GetBody()->GetTransform();
        for (int32 child = 0; child < shape->GetChildCount(); ++child) {
            b2AABB aabb;
            shape->ComputeAABB(&aabb, xf, child);
            // A polygon spanning -0.5 to 0.5 with radius r is reported as -0.5 - r to 0.5 + r, and
            // is shrunk back here. A circle is left alone because its radius is its geometry.
            if (shape->GetType() == b2Shape::e_edge || shape->GetType() == b2Shape::e_polygon) {
                // Box2D adds the skin radius: the bounds are those of the geometry itself.
                const b2Vec2 skin(shape->m_radius, shape->m_radius);
                aabb.lowerBound += skin;
                aabb.upperBound -= skin;
            }
            if (first) {
                total = aabb;
                first = false;
            } else {
                total.Combine(aabb);
            }
        }
    }
    if (first) {
        return box;
    }
    const b2Vec2 centre = total.GetCenter();
    const b2Vec2 extent = total.GetExtents();
    box.center = {centre.x, centre.y, position.z};
    box.extent = {extent.x, extent.y, 0.0f};
    return box;
}

// ---- polygon validation ----

bool validatePolygon(const Vector2* points, int32_t count) {
    // The arrays below are sized by this limit, so the count is checked before anything is copied.
    constexpr int32_t kMaxVertices = 8;
    if (points == nullptr || count < 3 || count > kMaxVertices) {
        return false;
    }
    Vector2 kept[kMaxVertices];
    int32_t keptCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        bool unique = true;
        for (int32_t j = 0; j < keptCount && unique; ++j) {
            // Each point is compared with those already kept, so of a cluster of near duplicates
            // the first one stays. Four points with one repeated still pass as a triangle.
            unique =
                colliderLengthSquared(colliderSubtract(points[i], kept[j])) >= kPolygonWeldDistanceSquared;
        }
        if (unique) {
            kept[keptCount++] = points[i];
        }
    }
    if (keptCount < 3) {
        return false;
    }
    // Gift wrapping from the rightmost point (ties: the lower one).
    int32_t start = 0;
    // An extreme point is sure to be a corner of the hull, which gives the walk a start it can
    // return to.
    for (int32_t i = 1; i < keptCount; ++i) {
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y)) {
            start = i;
        }
    }
    int32_t hull[kMaxVertices];
    int32_t hullCount = 0;
    int32_t current = start;
    for (;;) {
        // At most eight corners can exist, so a walk that has not closed by then, as rounding
        // could cause, is refused instead of overrunning the array.
        if (hullCount == kMaxVertices) {
            return false;
        }
        hull[hullCount++] = current;
        int32_t candidate = 0;
        for (int32_t j = 1; j < keptCount; ++j) {
            // The current point cannot be its own successor, so the next one takes its place
            // without a comparison.
            if (candidate == current) {
                candidate = j;
                continue;
            }
            const Vector2 toCandidate = colliderSubtract(kept[candidate], kept[current]);
            const Vector2 toPoint = colliderSubtract(kept[j], kept[current]);
            // A negative cross product puts the point clockwise of the candidate, so the walk runs
            // counter-clockwise. For the unit square it goes from (1, 0) to (1, 1), as (-1, 0) x
            // (0, 1) = -1. On a tie the farther point wins, which leaves out points in the middle
            // of an edge.
            const float cross = colliderCross(toCandidate, toPoint);
            if (cross < 0.0f ||
                (cross == 0.0f && colliderLengthSquared(toPoint) > colliderLengthSquared(toCandidate))) {
                candidate = j;
            }
        }
        current = candidate;
        if (current == start) {
            break;
        }
    }
    if (hullCount < 3) {
        return false;
    }
    float area = 0.0f;
    for (int32_t i = 0; i < hullCount; ++i) {
        const Vector2& a = kept[hull[i]];
        const Vector2& b = kept[hull[(i + 1) % hullCount]];
        // Written as a negated test so that a length that is not a number fails too.
        if (!(colliderLengthSquared(colliderSubtract(b, a)) > kPolygonMinEdgeLengthSquared)) {
            return false;
        }
        // The shoelace sum: the unit square's edges give 0.5 + 0.5 + 0 + 0 = 1.
        area += 0.5f * colliderCross(a, b);
    }
    return std::isfinite(area) && std::fabs(area) > kPolygonMinArea;
}

// ---- transfers and registration ----

template <typename Kind> void PlanarColliderBase::transfer(Kind& kind) {
    // Only the material and the trigger flag are stored; fixtures and shape state are made again
    // by awake. The order and the names are part of the stored format.
    EnableableComponent::transfer(kind);
    transferObjectReferenceField(kind, material, "material", "ObjectReference<PlanarPhysicsMaterial>");
    kind.transfer(trigger, "isTrigger");
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarColliderBase, PlanarColliderBase::kClassName);

void registerPlanarColliderBaseClass() {
    // The base class record has to exist before a class that names it as parent is added.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(PlanarColliderBase::kClassId, EnableableComponent::kClassId,
                   PlanarColliderBase::kClassName, static_cast<int32_t>(sizeof(PlanarColliderBase)), nullptr,
                   true);
}

void registerPlanarColliderMessageHandlers() {
    registerMessageHandler(PlanarColliderBase::kClassId, kTransformChangedMessage, colliderTransformChanged,
                           kMessageParameterInt);
    registerMessageHandler(PlanarColliderBase::kClassId, kLayerOrTagChangedMessage, colliderLayerChanged,
                           kMessageParameterNone);
}

// The result points into the caller's storage, so it lives no longer than that does.
const CenterExtentBox* PlanarColliderBase::findDrawnBounds(CenterExtentBox& storage) const {
    Entity* entity = getEntity();
    return entity != nullptr && computeEntityLocalBounds(*entity, storage) ? &storage : nullptr;
}

Sprite* PlanarColliderBase::findDrawnSprite() const {
    Entity* entity = getEntity();
    auto* renderer = entity != nullptr
                         ? static_cast<Renderer*>(entity->findComponentDerivedFrom(Renderer::kClassId))
                         : nullptr;
    return renderer != nullptr ? renderer->getDrawnSprite() : nullptr;
}

} // namespace vireo
