/*
 * Moves a capsule controller of the physics SDK for an entity and keeps the entity's transform at
 * the place the controller reaches. One module-wide holder owns the controller manager, its
 * allocator and the hit report that the movers share, and lists the movers that have a controller.
 * A move sweeps the controller, takes the gathered hits out of the shared report, sends them as
 * messages and only then stores the flags and velocity and places the transform. Receivers may
 * rebuild or drop the controller during that delivery, so the code after it first checks that the
 * controller is still the same.
 */
#include "physics/CharacterMover.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/EntityBounds.h"
#include "math/Bounds.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScenes.h"
#include "physics/PrimitiveColliders.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "physics/sdk/SdkControllers.h"
#include "physics/sdk/SdkScenes.h"
#include "physics/sdk/SdkShapes.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/RootMotionMessage.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace vireo {

using physicssdk::CapsuleController;
using physicssdk::CapsuleControllerDescriptor;
using physicssdk::Controller;
using physicssdk::ControllerManager;
using physicssdk::ExtendedVector3;

MessageIdentifier kControllerHitMessage("controllerHitCollider", kMessageDefaultFlags | kMessageScriptVisible,
                                        kMessageParameterAnyObject, "ControllerHit");

namespace {

// Type-tree node flags of the sizes, the slope and the contact margin.
constexpr uint32_t kMoverSettingMetaFlags = 0x800;
// The controller's height coordinate is y.
constexpr uint32_t kMoverUpAxis = 1;
// Other controllers meet the mover as an obstacle when its shape's group is active in their move.
constexpr physicssdk::ControllerInteraction kMoverInteraction = physicssdk::kInteractionUseGroup;
constexpr uint32_t kMoverClimbingMode = 1;
// The move's sharpness: the filtered position is the position itself.
constexpr float kMoverMoveSharpness = 1.0f;
constexpr float kMoverRadiansPerDegree = 0.017453292519943295f;
// What a move is filtered against without a physics manager: every layer.
constexpr uint32_t kMoverAllLayers = 0xFFFFFFFFu;
constexpr char kMoverNoControllerText[] =
    "The character mover's controller is refused: its sizes, step height or contact margin are not valid";
constexpr char kMoverTriggerText[] = "A character mover cannot be a trigger; it stays a solid collider";

Object* createCharacterMoverObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(CharacterMover, label, label, mode);
}

// While this is null, hit messages are still sent, but with a null value.
ControllerHitScriptMaker g_controllerHitScriptMaker = nullptr;

// The allocator the controller manager and its controllers allocate through: the C runtime's heap.
class ControllerAllocator final : public physicssdk::PhysicsAllocator {
public:
    // Tags and source positions are dropped and every form ends in the same heap, so memory from
    // one allocate function can go to either reallocate function or to free.
    void* allocateDebug(size_t size, const char*, int32_t) override { return std::malloc(size); }
    void* allocateTagged(size_t size, int32_t, const char*, int32_t, bool) override {
        return std::malloc(size);
    }
    void* allocate(size_t size, int32_t) override { return std::malloc(size); }
    void* reallocateDebug(void* pointer, size_t size, const char*, int32_t) override {
        return std::realloc(pointer, size);
    }
    void* reallocate(void* pointer, size_t size) override { return std::realloc(pointer, size); }
    void free(void* pointer) override { std::free(pointer); }
};

// Gathers the shapes a move touched, for movers whose entity has a receiver of the hit message.
class ControllerHitReport final : public physicssdk::ControllerReport {
public:
    // Only copies the hit into the records. CharacterMover::move sends them once the controller's
    // own move has returned, because a receiver may release the controller that is still sweeping
    // here.
    void onShapeHit(const physicssdk::ShapeHitReport& hit) override {
        auto* mover =
            hit.controller != nullptr ? static_cast<CharacterMover*>(hit.controller->getUserData()) : nullptr;
        Entity* entity = mover != nullptr ? mover->getEntity() : nullptr;
        // Without a receiver nothing is recorded, which also spares the making of a script object
        // for each hit.
        if (entity == nullptr || !entity->hasMessageReceiver(kControllerHitMessage)) {
            return;
        }
        ControllerHitRecord record;
        record.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
        const physicssdk::Vector3 point = hit.worldPosition.toFloats();
        record.point = {point.x, point.y, point.z};
        record.normal = {hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z};
        record.moveDirection = {hit.direction.x, hit.direction.y, hit.direction.z};
        record.moveLength = hit.length;
        records.pushBack(record);
    }
    // Other controllers are obstacles of the move, not shapes: they send nothing.
    void onControllerHit(const physicssdk::ControllerHitReport&) override {}

    DynamicArray<ControllerHitRecord> records{kMemLabelPhysicsSdk};
};

// The module-wide objects of the movers: the manager, its allocator, the report every controller is given
// and the movers that hold a controller (so that shutdown can release theirs first).
struct ControllerManagerHolder {
    ControllerManager* manager = nullptr;
    ControllerAllocator* allocator = nullptr;
    ControllerHitReport report;
    DynamicArray<CharacterMover*> movers{kMemLabelPhysicsSdk};
};

// Null before createControllerManagerHolder and after destroyControllerManagerHolder. Movers can
// outlive it, so its users test it first.
ControllerManagerHolder* g_controllerHolder = nullptr;

void moverListAdd(CharacterMover* mover) {
    if (g_controllerHolder != nullptr) {
        g_controllerHolder->movers.pushBack(mover);
    }
}

// Does nothing for a mover that is not listed; destroyControllerManagerHolder counts on this when
// destroyShape has already taken the mover out.
void moverListRemove(CharacterMover* mover) {
    if (g_controllerHolder == nullptr) {
        return;
    }
    DynamicArray<CharacterMover*>& movers = g_controllerHolder->movers;
    for (size_t i = 0; i < movers.size(); ++i) {
        if (movers[i] == mover) {
            movers.erase(i);
            return;
        }
    }
}

Vector3 moverScaleOf(const Collider& collider) {
    Transform* transform = collider.getTransform();
    return transform != nullptr ? transform->getApproximateWorldScale() : Vector3{1.0f, 1.0f, 1.0f};
}

ExtendedVector3 moverExtended(const Vector3& v) {
    return ExtendedVector3{v.x, v.y, v.z};
}

Vector3 moverFloats(const ExtendedVector3& v) {
    const physicssdk::Vector3 f = v.toFloats();
    return {f.x, f.y, f.z};
}

// The cosine of the steepest walkable slope; a slope past 90 degrees would give a negative one, sent as 0.
float moverSlopeLimitCosine(float degrees) {
    // For example, 60 degrees is sent as 0.5, while 120 degrees has the cosine -0.5 and is sent as
    // 0.
    return std::max(0.0f, std::cos(degrees * kMoverRadiansPerDegree));
}

// The layers the entity's layer collides with; every layer without a manager.
uint32_t moverCollisionMask(const Entity& entity) {
    const PhysicsManager* manager = getPhysicsManager();
    if (manager == nullptr) {
        return kMoverAllLayers;
    }
    const DynamicArray<uint32_t>& masks = manager->getLayerCollisionMasks();
    const uint32_t layer = entity.getLayer();
    // A layer past the end of the mask table is treated like a missing manager: it collides with
    // everything.
    return layer < masks.size() ? masks[layer] : kMoverAllLayers;
}

float moverDeltaTime() {
    const TimeManager* time = getTimeManager();
    return time != nullptr ? time->getDeltaTime() : 0.0f;
}

float moverGravityY() {
    const PhysicsManager* manager = getPhysicsManager();
    return manager != nullptr ? manager->getGravity().y : 0.0f;
}

// A stored size that is negative or not finite: reported, and the reset value taken.
void moverCheckStoredSize(const CharacterMover& mover, float& value, float resetValue, const char* field) {
    // Zero passes as a valid size. The finite test also catches values that are not a number,
    // which would otherwise spread into the capsule's sizes.
    if (std::isfinite(value) && value >= 0.0f) {
        return;
    }
    String text;
    text.append("A character mover's stored value '");
    text.append(field);
    text.append("' is negative or not a finite number; it takes its default");
    VIREO_REPORT(text.c_str(), kDiagnosticError, mover.getInstanceId());
    value = resetValue;
}

// Switches the mover class's transform-changed bit off for the scope's life, so that the mover does not
// react to the transform change it makes itself.
class MoverTransformMessageMute {
public:
    MoverTransformMessageMute() {
        MessageHandlerTable* table = getMessageHandlerTable();
        const int32_t id = kTransformChangedMessage.id;
        // The table is remembered only when the bit was set, so the destructor never switches on a
        // message the class did not take before. This also lets scopes nest: the inner one finds
        // the bit clear and leaves it to the outer one.
        if (table != nullptr && table->classTakesMessage(CharacterMover::kClassId, id)) {
            m_table = table;
            // The bits lie in rows of one message each, with one column per class: class 5 and
            // message 3 in a table of 100 classes give bit 305. The bit stands for the whole
            // class, so every mover is muted while the scope lives, not just the one being placed.
            m_bit = static_cast<uint32_t>(CharacterMover::kClassId) +
                    static_cast<uint32_t>(id) * static_cast<uint32_t>(table->classCount);
            m_table->bits.clear(m_bit);
        }
    }
    ~MoverTransformMessageMute() {
        if (m_table != nullptr) {
            m_table->bits.set(m_bit);
        }
    }
    // A copy would set the bit again at its own end, while the first scope still needs it clear.
    MoverTransformMessageMute(const MoverTransformMessageMute&) = delete;
    MoverTransformMessageMute& operator=(const MoverTransformMessageMute&) = delete;

private:
    MessageHandlerTable* m_table = nullptr;
    uint32_t m_bit = 0;
};

// The message's value carries the address of the sender's RootMotionRecord. The record is changed
// in place, which is how the sender learns that the motion was consumed.
int moverRootMotion(Object* component, int, MessageData* data) {
    if (data != nullptr && data->value != 0) {
        static_cast<CharacterMover*>(component)->onRootMotion(
            *reinterpret_cast<RootMotionRecord*>(data->value));
    }
    return 1;
}

} // namespace

// ---- the module-wide controller manager ----

void createControllerManagerHolder() {
    if (g_controllerHolder != nullptr) {
        return;
    }
    g_controllerHolder = VIREO_NEW(ControllerManagerHolder, kMemLabelPhysicsSdk);
    // The manager allocates through this object until it is released, so the allocator is made
    // before it and deleted after it.
    g_controllerHolder->allocator = VIREO_NEW(ControllerAllocator, kMemLabelPhysicsSdk);
    g_controllerHolder->manager = physicssdk::createControllerManager(g_controllerHolder->allocator);
    // The holder stays in place without a manager. buildShape then finds none and leaves its mover
    // without a controller, and move answers 0.
    if (g_controllerHolder->manager == nullptr) {
        VIREO_REPORT_ERROR(
            "The character controller manager could not be made; character movers do not move");
    }
}

void destroyControllerManagerHolder() {
    if (g_controllerHolder == nullptr) {
        return;
    }
    // Each mover drops its controller itself, so that none names a released one afterwards.
    while (!g_controllerHolder->movers.empty()) {
        CharacterMover* mover = g_controllerHolder->movers.back();
        mover->destroyShape();
        // destroyShape has normally removed the mover already. The second removal makes sure the
        // list shrinks on each pass, even for a mover whose controller was already null, so the
        // loop ends.
        moverListRemove(mover);
    }
    g_controllerHolder->movers.freeStorage();
    // The controllers are gone by now. The manager goes before the allocator it was made with, and
    // the pointer is cleared last so that later destroyShape calls find no manager.
    physicssdk::releaseControllerManager(g_controllerHolder->manager);
    VIREO_DELETE(g_controllerHolder->allocator, kMemLabelPhysicsSdk);
    VIREO_DELETE(g_controllerHolder, kMemLabelPhysicsSdk);
    g_controllerHolder = nullptr;
}

ControllerManager* getMoverControllerManager() {
    return g_controllerHolder != nullptr ? g_controllerHolder->manager : nullptr;
}

void setControllerHitScriptMaker(ControllerHitScriptMaker maker) {
    g_controllerHitScriptMaker = maker;
}

// ---- life cycle ----

CharacterMover::CharacterMover(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

CharacterMover::~CharacterMover() {
    // Takes the mover out of the holder's list and releases the controller, whose userData points
    // at this object, while the object is still whole.
    CharacterMover::destroyShape();
}

void CharacterMover::reset() {
    Collider::reset();
    moveThreshold = 0.0f;
    contactMargin = kDefaultContactMargin;
    maxSlopeAngle = kDefaultMaxSlopeAngle;
    stepHeight = kDefaultMoverRadius;
    height = kDefaultMoverHeight;
    radius = kDefaultMoverRadius;
    center = {0.0f, 0.0f, 0.0f};
}

// Repairs values that come from storage before a controller is built from them. The setters do not
// run these checks.
void CharacterMover::validate() {
    Collider::validate();
    moverCheckStoredSize(*this, radius, kDefaultMoverRadius, "radius");
    moverCheckStoredSize(*this, height, kDefaultMoverHeight, "height");
    moverCheckStoredSize(*this, stepHeight, kDefaultMoverRadius, "stepOffset");
    moverCheckStoredSize(*this, contactMargin, kDefaultContactMargin, "skinWidth");
    moverCheckStoredSize(*this, moveThreshold, 0.0f, "minMoveDistance");
    // Only finiteness matters here: any finite angle is accepted, since moverSlopeLimitCosine
    // bounds what the controller receives.
    if (!std::isfinite(maxSlopeAngle)) {
        VIREO_REPORT("A character mover's stored slope limit is not a finite number; it takes its default",
                     kDiagnosticError, getInstanceId());
        maxSlopeAngle = kDefaultMaxSlopeAngle;
    }
    if (!std::isfinite(center.x) || !std::isfinite(center.y) || !std::isfinite(center.z)) {
        VIREO_REPORT("A character mover's stored centre is not finite; it is set to the origin",
                     kDiagnosticError, getInstanceId());
        center = {0.0f, 0.0f, 0.0f};
    }
}

void CharacterMover::awake(int32_t mode) {
    if (mayHaveShape()) {
        buildShape(nullptr);
    }
    Collider::awake(mode);
}

void CharacterMover::setTriggerMode(bool value) {
    if (value) {
        VIREO_REPORT(kMoverTriggerText, kDiagnosticError, getInstanceId());
    }
    // The mode stays 0 for either argument; asking for a trigger only adds the report.
    triggerMode = 0;
}

// ---- the controller ----

float CharacterMover::getScaledRadius() const {
    const Vector3 scale = moverScaleOf(*this);
    // The capsule is round about its axis, so it takes the larger of the two horizontal scales,
    // without sign: radius 0.5 at scale (2, 1, -3) gives 1.5. The lower bound keeps a zero scale
    // from giving an empty capsule.
    return std::max(kColliderMinimumDimension, radius * std::max(std::fabs(scale.x), std::fabs(scale.z)));
}

// Gives the length between the centres of the two caps, not the full height. At scale 1, height 2
// with radius 0.5 gives 2 - 2 * 0.5 = 1; height 1 with the same radius would give 0 and is raised
// to the minimum, so the capsule is then nearly a sphere.
float CharacterMover::getScaledHeight() const {
    const Vector3 scale = moverScaleOf(*this);
    // The caps come off with the radius before its lower bound.
    const float r0 = radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    const float total = std::max(kColliderMinimumDimension, std::fabs(height * scale.y));
    return std::max(kColliderMinimumDimension, total - 2.0f * r0);
}

Vector3 CharacterMover::getWorldCentre() const {
    Transform* transform = getTransform();
    return transform != nullptr ? transform->transformPointFrom(center) : center;
}

// Makes a new controller from the mover's current fields in place of the old one. The old one goes
// even when no new one can be made, so afterwards controller and shape may both be null. Called
// during hit delivery, it ends that delivery, because deliverHits watches for a changed
// controller.
void CharacterMover::buildShape(RigidBody* excluded) {
    (void)excluded;
    CapsuleControllerDescriptor descriptor;
    descriptor.position = moverExtended(getWorldCentre());
    descriptor.upAxis = kMoverUpAxis;
    descriptor.slopeLimit = moverSlopeLimitCosine(maxSlopeAngle);
    descriptor.skinWidth = contactMargin;
    descriptor.stepOffset = stepHeight;
    descriptor.report = g_controllerHolder != nullptr ? &g_controllerHolder->report : nullptr;
    descriptor.interactionMode = kMoverInteraction;
    descriptor.userData = this;
    descriptor.radius = getScaledRadius();
    descriptor.height = getScaledHeight();
    descriptor.climbingMode = kMoverClimbingMode;
    // Releasing first keeps the mover to one controller and one entry in the holder's list.
    destroyShape();

    ControllerManager* manager = getMoverControllerManager();
    physicssdk::PhysicsScene* scene = getMainPhysicsScene();
    Entity* entity = getEntity();
    if (manager == nullptr || scene == nullptr || entity == nullptr) {
        return;
    }
    controller = manager->createController(descriptor, scene);
    if (controller == nullptr) {
        VIREO_REPORT(kMoverNoControllerText, kDiagnosticError, getInstanceId());
        return;
    }
    // From here on the shutdown of the manager holder can find this mover and release its
    // controller first.
    moverListAdd(this);
    physicssdk::PhysicsActor* actor = controller->getActor();
    physicssdk::PhysicsShape* const* shapes = actor != nullptr ? actor->getShapes() : nullptr;
    // The shape belongs to the controller's actor and is only borrowed here. It may stay null, in
    // which case the mover still moves but getWorldBounds falls back to the base class.
    shape = shapes != nullptr && actor->getShapeCount() != 0 ? shapes[0] : nullptr;
    if (shape != nullptr) {
        shape->userData = this;
        shape->setGroup(static_cast<uint16_t>(entity->getLayer()));
        setMessageInterest(entity->getComponentFlags());
    }
    // A new controller knows nothing of an earlier setCollisionsEnabled, so the stored setting is
    // applied to it again.
    controller->setCollision(collisionsEnabled != 0);
}

// May be called repeatedly: without a controller it only clears the shape pointer.
void CharacterMover::destroyShape() {
    // The controller releases its actor, and the shape with it.
    shape = nullptr;
    if (controller == nullptr) {
        return;
    }
    Controller* gone = controller;
    // Cleared before the release, so that nothing that runs during the release can reach the dying
    // controller through the mover. The change is also what tells deliverHits to stop.
    controller = nullptr;
    moverListRemove(this);
    if (ControllerManager* manager = getMoverControllerManager()) {
        manager->releaseController(gone);
    }
}

// Resizes the existing controller rather than rebuilding it, so the settings and position already
// in it are kept. Zero or negative stored sizes arrive here bounded from below by the getters. The
// step height and contact margin are not scaled.
void CharacterMover::sendScaledSizes() {
    if (controller == nullptr || controller->getKind() != physicssdk::kControllerKindCapsule) {
        return;
    }
    // The kind test above is what makes this cast valid.
    auto* capsule = static_cast<CapsuleController*>(controller);
    capsule->setRadius(getScaledRadius());
    capsule->setHeight(getScaledHeight());
}

void CharacterMover::applyScale() {
    sendScaledSizes();
}

// Reacts to changes made from outside; the mover's own placement is muted in placeTransformAt. A
// change of rotation alone does nothing here.
void CharacterMover::onTransformChanged(uint32_t flags) {
    if (controller == nullptr) {
        return;
    }
    if ((flags & kColliderChangeScale) != 0) {
        sendScaledSizes();
    }
    if ((flags & kColliderChangePosition) != 0) {
        controller->setPosition(moverExtended(getWorldCentre()));
        // The fall gathered at the old place does not carry over to the new one.
        fallSpeed = 0.0f;
    }
}

CenterExtentBox CharacterMover::getWorldBounds() const {
    if (shape == nullptr) {
        return Collider::getWorldBounds();
    }
    const float r = getScaledRadius();
    CenterExtentBox box;
    box.center = getWorldCentre();
    // Half the cylinder plus one cap: radius 0.5 and a cylinder length of 1 give a vertical extent
    // of 1. The contact margin is not part of the box.
    box.extent = {r, getScaledHeight() * 0.5f + r, r};
    return box;
}

// ---- moving ----

uint32_t CharacterMover::move(const Vector3& displacement) {
    Entity* entity = getEntity();
    if (controller == nullptr || entity == nullptr) {
        return 0;
    }
    // Held apart from the member, which a message receiver may replace or clear before the move is
    // finished.
    Controller* moving = controller;
    const Vector3 before = moverFloats(moving->getPosition());
    // The scene may have changed since the last move (shapes made, moved or released): the controller
    // gathers what it sweeps against anew.
    moving->invalidateCache();
    uint32_t flags = 0;
    moving->move({displacement.x, displacement.y, displacement.z}, moverCollisionMask(*entity), moveThreshold,
                 flags, kMoverMoveSharpness, nullptr);

    DynamicArray<ControllerHitRecord> hits(kMemLabelPhysicsSdk);
    if (g_controllerHolder != nullptr) {
        // The report is shared by the movers, and a receiver may start another move. Emptying it
        // before delivery gives that move a fresh list and leaves the one being walked here
        // untouched.
        hits = std::move(g_controllerHolder->report.records);
        g_controllerHolder->report.records = DynamicArray<ControllerHitRecord>(kMemLabelPhysicsSdk);
    }
    const bool destroyWasDisallowed = isDestroyDisallowed();
    // The code below still uses this object after the receivers have run, so it must not be
    // destroyed in the meantime. The earlier setting is put back rather than simply cleared,
    // because this move may itself run inside the delivery of another move of the same mover.
    setDestroyDisallowed(true);
    const bool kept = deliverHits(hits, moving);
    setDestroyDisallowed(destroyWasDisallowed);
    // The controller that moved is no longer the mover's, so its position, velocity and flags are
    // not taken over. The caller still gets the flags of the sweep.
    if (!kept) {
        return flags;
    }

    moveFlags = flags;
    // Landing ends the fall, so the next step does not start with the speed gathered in the air.
    // An upward speed is kept.
    if ((flags & kMoverFlagGrounded) != 0 && fallSpeed < 0.0f) {
        fallSpeed = 0.0f;
    }
    const Vector3 after = moverFloats(moving->getFilteredPosition());
    const TimeManager* time = getTimeManager();
    // The speed really reached, not the one asked for: a mover that wanted 1 unit but was stopped
    // after 0.25, at an inverse time step of 50, gets 12.5.
    velocity = (after - before) * (time != nullptr ? time->getInverseDeltaTime() : 0.0f);
    placeTransformAt(after);
    return flags;
}

// Sends the hits in the order they were recorded. False means that a receiver took the moving
// controller away, and the caller must then leave the mover's state alone.
bool CharacterMover::deliverHits(DynamicArray<ControllerHitRecord>& hits, Controller* moving) {
    for (const ControllerHitRecord& hit : hits) {
        MessageData data;
        data.type = kMessageParameterAnyObject;
        data.value = reinterpret_cast<uintptr_t>(
            g_controllerHitScriptMaker != nullptr ? g_controllerHitScriptMaker(*this, hit) : nullptr);
        sendMessage(kControllerHitMessage, &data);
        // A receiver that disabled, deactivated or rebuilt the mover ends the delivery: the rest of the
        // move's hits belong to a controller that is gone.
        if (controller != moving) {
            return false;
        }
    }
    return true;
}

void CharacterMover::placeTransformAt(const Vector3& worldCentre) {
    Transform* transform = getTransform();
    if (transform == nullptr) {
        return;
    }
    const MoverTransformMessageMute mute;
    // Moves the transform so that its local point center lands on the controller's centre. If the
    // mover took the resulting change message, onTransformChanged would set the controller's
    // position again and clear fallSpeed on every move.
    transform->moveLocalPointTo(worldCentre, center);
}

// Takes a speed in units per second, of which only x and z are used. The answer describes the
// ground after this move, while the choice between steering and coasting uses the flags of the one
// before.
bool CharacterMover::moveWithGravity(const Vector3& speed) {
    const float dt = moverDeltaTime();
    // Gravity is added before the displacement is formed, so a mover at rest is still pushed down:
    // with gravity -10 and a step of 0.02, fallSpeed becomes -0.2 and the move goes down by 0.004.
    // That keeps it in touch with the ground it stands on.
    fallSpeed += moverGravityY() * dt;
    Vector3 v;
    if ((moveFlags & kMoverFlagGrounded) != 0) {
        v = {speed.x, fallSpeed, speed.z};
        // Remembered for the steps in the air, where the speed passed in has no effect.
        groundedVelocity = v;
    } else {
        // In the air the last grounded horizontal speed goes on.
        v = {groundedVelocity.x, fallSpeed, groundedVelocity.z};
    }
    move(v * dt);
    return isOnGround();
}

void CharacterMover::onRootMotion(RootMotionRecord& record) {
    // A disabled mover leaves the record's consumed mark as it was.
    if (!isEnabled()) {
        return;
    }
    const float dt = moverDeltaTime();
    fallSpeed += moverGravityY() * dt;
    // Written so that a weight that is not a number counts as 0.
    const float w =
        record.gravityWeight > 1.0f ? 1.0f : (record.gravityWeight > 0.0f ? record.gravityWeight : 0.0f);
    Vector3 displacement = record.deltaPosition;
    // Blends the fall with the animation's own vertical motion. With weight 0.25, a fall of -0.04
    // and an animated rise of 0.08, the result is -0.01 + 0.06 = 0.05. The horizontal motion is
    // not weighted.
    displacement.y = fallSpeed * dt * w + (1.0f - w) * record.deltaPosition.y;
    move(displacement);
    if (Transform* transform = getTransform()) {
        transform->setWorldRotation(record.rotation);
    }
    // Marked even when there was no controller to move; only the enabled test above decides it.
    record.consumed = 1;
}

// ---- settings ----

void CharacterMover::setRadius(float value) {
    radius = value;
    sendScaledSizes();
}

void CharacterMover::setHeight(float value) {
    height = value;
    sendScaledSizes();
}

void CharacterMover::setCenter(const Vector3& value) {
    center = value;
    if (controller != nullptr) {
        // The descriptor carries the controller's starting position, which depends on the centre,
        // so the controller is made again at the new one.
        buildShape(nullptr);
    }
}

void CharacterMover::setMaxSlopeAngle(float value) {
    maxSlopeAngle = value;
    if (controller != nullptr) {
        buildShape(nullptr);
    }
}

void CharacterMover::setStepHeight(float value) {
    stepHeight = value;
    if (controller != nullptr) {
        // Unlike the slope limit, the step height goes to the live controller without a rebuild.
        controller->setStepOffset(value);
    }
}

void CharacterMover::setCollisionsEnabled(bool value) {
    // Stored even without a controller; buildShape applies it to the next one.
    collisionsEnabled = value ? 1 : 0;
    if (controller != nullptr) {
        controller->setCollision(value);
    }
}

void CharacterMover::fitToBounds() {
    CenterExtentBox box;
    Entity* entity = getEntity();
    if (entity != nullptr && computeEntityLocalBounds(*entity, box)) {
        // Sizes are measured from the local origin to the box's upper sides, and center is left as
        // it is. A box with centre (0, 0.2, 0) and extent (0.5, 0.8, 0.3) gives radius 0.5 and
        // height 2 * (0.2 + 0.8) = 2.
        radius = std::max(box.center.x + box.extent.x, box.center.z + box.extent.z);
        height = 2.0f * (box.center.y + box.extent.y);
    } else {
        radius = kSweptMeshScale;
        height = kDefaultMoverHeight;
    }
    sendScaledSizes();
}

// ---- transfers and registration ----

template <typename Kind> void CharacterMover::transfer(Kind& kind) {
    // The collider's material and trigger fields are not the mover's.
    Component::transfer(kind);
    kind.setVersion(kTransferVersion);
    // The quoted names are the stored ones and differ from some members, such as slopeLimit for
    // maxSlopeAngle. Members can be renamed freely, but a changed stored name would no longer
    // match existing data.
    kind.transfer(height, "height", kMoverSettingMetaFlags);
    kind.transfer(radius, "radius", kMoverSettingMetaFlags);
    kind.transfer(maxSlopeAngle, "slopeLimit", kMoverSettingMetaFlags);
    kind.transfer(stepHeight, "stepOffset", kMoverSettingMetaFlags);
    kind.transfer(contactMargin, "skinWidth", kMoverSettingMetaFlags);
    kind.transfer(moveThreshold, "minMoveDistance");
    transferValueField(kind, center, "center");
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // Older data allowed slopes the controller of that time could not climb.
        if (kind.isVersionAtMost(1) && maxSlopeAngle > kDefaultMaxSlopeAngle) {
            // Data of a later version keeps its steeper slope.
            maxSlopeAngle = kDefaultMaxSlopeAngle;
        }
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(CharacterMover, CharacterMover::kClassName);

void registerCharacterMoverClass() {
    // The mover's record names Collider as its base, so that record is made first if it does not
    // exist yet.
    if (findClassRecord(Collider::kClassId) == nullptr) {
        registerColliderClass();
    }
    addClassRecord(CharacterMover::kClassId, Collider::kClassId, CharacterMover::kClassName,
                   static_cast<int32_t>(sizeof(CharacterMover)), createCharacterMoverObject, false);
}

void registerCharacterMoverMessageHandlers() {
    registerMessageHandler(CharacterMover::kClassId, kRootMotionMessage, moverRootMotion,
                           kMessageParameterNone);
}

} // namespace vireo
