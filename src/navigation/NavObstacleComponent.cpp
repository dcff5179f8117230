/*
 * Keeps one obstacle in step with the crowd and the carving list that the navigation manager owns.
 * Messages arrive through the two registered handlers: position, size and velocity go to the crowd
 * at once, while for the hole only dirty bits are set. needsCarveUpdate weighs those bits against
 * the state of the last carve, and captureCarveState stores a new state and clears them. Three
 * indices, for the manager's list, the crowd and the carving list, are -1 while the obstacle is
 * not registered there, and onDisable gives all three up.
 */
#include "navigation/NavObstacleComponent.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/EntityBounds.h"
#include "math/Bounds.h"
#include "navigation/NavObstacleCarving.h"
#include "navigation/NavigationManager.h"
#include "navigation/crowd/NavCrowd.h"
#include "world/BodyVelocityMessage.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

int navObstacleTransformChangedHandler(Object* component, int, MessageData* data) {
    const uint32_t changes = data != nullptr ? static_cast<uint32_t>(data->value) : 0;
    static_cast<NavObstacleComponent*>(component)->onTransformChanged(changes);
    return 0;
}

// Here the message value is the address of a Vector3 and not a number, hence the zero check before
// the cast.
int navObstacleVelocityHandler(Object* component, int, MessageData* data) {
    if (data != nullptr && data->value != 0) {
        static_cast<NavObstacleComponent*>(component)->setVelocity(
            *reinterpret_cast<const Vector3*>(data->value));
    }
    return 0;
}

void navObstacleRegisterHandlers() {
    registerMessageHandler(NavObstacleComponent::kClassId, kTransformChangedMessage,
                           navObstacleTransformChangedHandler, kMessageParameterValueKindBase);
    registerMessageHandler(NavObstacleComponent::kClassId, kBodyVelocityMessage, navObstacleVelocityHandler,
                           kMessageParameterVector3);
}

void navObstacleShutdown() {}

// Written so that NaN lands on the minimum; an infinite size too, since the crowd's neighbour grid and
// the searches' obstacle boxes cannot hold it.
float navObstacleSizeOrMinimum(float value) {
    return value > kNavObstacleMinimumSize && std::isfinite(value) ? value : kNavObstacleMinimumSize;
}

// A size from a script or a caller: refused with a report when it is not finite, as the agent refuses a
// speed that is not a number.
bool navObstacleSizeIsFinite(float value, const char* refusal, int32_t instanceId) {
    if (std::isfinite(value)) {
        return true;
    }
    VIREO_REPORT(refusal, kDiagnosticError, instanceId);
    return false;
}

// Looked up at each use and not kept, because the manager destroys its crowd when the mesh goes
// away and a stored pointer would dangle.
NavCrowd* navObstacleCrowd() {
    NavigationManager* manager = getNavigationManager();
    return manager != nullptr ? manager->getCrowd() : nullptr;
}

NavObstacleCarving* navObstacleCarvingList() {
    NavigationManager* manager = getNavigationManager();
    return manager != nullptr ? manager->getCarving() : nullptr;
}

} // namespace

NavObstacleComponent::NavObstacleComponent(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode) {}

NavObstacleComponent::~NavObstacleComponent() {
    // A component destroyed while listed must leave no pointer behind in the manager, the carving list or
    // the crowd.
    if (managerIndex != -1 || carveRecordIndex != -1 || crowdIndex != -1) {
        onDisable();
    }
}

Object* NavObstacleComponent::produce(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NavObstacleComponent, label, label, mode);
}

Transform* NavObstacleComponent::transform() {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

uint32_t NavObstacleComponent::getEntityFlags() const {
    return kEntityFlagReceivesBodyVelocity;
}

void NavObstacleComponent::reset() {
    EnableableComponent::reset();
    carve = 0;
    radius = kNavObstacleDefaultRadius;
    height = kNavObstacleDefaultHeight;
    carveMoveThreshold = 0;
}

void NavObstacleComponent::validate() {
    radius = navObstacleSizeOrMinimum(radius);
    height = navObstacleSizeOrMinimum(height);
    carveMoveThreshold = carveMoveThreshold > kNavObstacleMoveThresholdFloor ? carveMoveThreshold : 0.0f;
}

// managerIndex tells whether the obstacle is listed, so an unlisted one gets no carving record
// here. The pushes at the end only refresh a slot that is already held.
void NavObstacleComponent::awake(int32_t mode) {
    updateActiveState(mode);
    if (managerIndex != -1) {
        updateCarving();
    }
    if (navObstacleCrowd() != nullptr && isInCrowd()) {
        pushCrowdPosition();
        pushCrowdExtents();
    }
}

// The crowd slot is taken first, and updateCarving gives it back once a carving record exists.
// When the manager has no carving list the slot stays, so an obstacle set to carve is still
// avoided.
void NavObstacleComponent::onEnable() {
    if (NavigationManager* manager = getNavigationManager()) {
        manager->addObstacle(*this);
    }
    syncCrowdObstacle();
    updateCarving();
}

void NavObstacleComponent::onDisable() {
    leaveCrowd();
    if (NavigationManager* manager = getNavigationManager()) {
        manager->removeObstacle(*this);
    }
    if (carveRecordIndex != -1) {
        if (NavObstacleCarving* carving = navObstacleCarvingList()) {
            carving->removeObstacle(carveRecordIndex);
        }
        // Reset here too, for the case that the carving list is gone. A leftover index would make
        // updateCarving take the record as present at the next enable and add none.
        carveRecordIndex = -1;
    }
}

// ---- the crowd ----

Vector3 NavObstacleComponent::computeExtents() {
    Transform* t = transform();
    // The crowd's cylinder has a single radius, so the larger horizontal scale counts, and
    // absolute values keep a mirrored transform from giving a negative size. With radius 0.5,
    // height 2 and scale (-3, 1, 2) the result is (1.5, 2, 1.5).
    const Vector3 s = absVector3(t != nullptr ? t->getApproximateWorldScale() : Vector3{1, 1, 1});
    const float across = radius * std::max(s.x, s.z);
    return Vector3{across, height * s.y, across};
}

void NavObstacleComponent::pushCrowdPosition() {
    NavCrowd* crowd = navObstacleCrowd();
    Transform* t = transform();
    if (crowd != nullptr && isInCrowd() && t != nullptr) {
        crowd->setObstaclePosition(crowdIndex, t->getWorldPosition());
    }
}

void NavObstacleComponent::pushCrowdExtents() {
    NavCrowd* crowd = navObstacleCrowd();
    if (crowd != nullptr && isInCrowd()) {
        const Vector3 extents = computeExtents();
        crowd->setObstacleSize(crowdIndex, extents.x, extents.y);
    }
}

void NavObstacleComponent::syncCrowdObstacle() {
    NavigationManager* manager = getNavigationManager();
    if (!isGameRunning() || manager == nullptr || manager->getNavMeshSearch() == nullptr ||
        manager->getCrowd() == nullptr) {
        return;
    }
    // The slot number comes back through crowdIndex. An obstacle that already has a slot skips the
    // request and only has its position and size sent again.
    if (!isInCrowd() && !manager->getCrowd()->addObstacle(crowdIndex)) {
        crowdIndex = -1;
        return;
    }
    pushCrowdPosition();
    pushCrowdExtents();
}

void NavObstacleComponent::leaveCrowd() {
    if (!isInCrowd()) {
        return;
    }
    if (NavCrowd* crowd = navObstacleCrowd()) {
        crowd->removeObstacle(crowdIndex);
    }
    crowdIndex = -1;
}

// Only the crowd slot is given up. The place in the manager's list must stay, because the manager
// calls this while it walks that list.
void NavObstacleComponent::detach() {
    leaveCrowd();
}

void NavObstacleComponent::reattach() {
    if (!isInCrowd()) {
        syncCrowdObstacle();
    }
    // The last carve may belong to another mesh, so the movement thresholds must not hold the next
    // one back.
    carveDirtyFlags |= kNavObstacleRecarveForced;
}

void NavObstacleComponent::onTransformChanged(uint32_t changeFlags) {
    if ((changeFlags & kTransformChangedPosition) != 0) {
        carveDirtyFlags |= kNavObstacleMoved;
        pushCrowdPosition();
    }
    if ((changeFlags & kTransformChangedRotation) != 0) {
        carveDirtyFlags |= kNavObstacleRotated;
    }
    if ((changeFlags & kTransformChangedScale) != 0) {
        carveDirtyFlags |= kNavObstacleScaled;
        pushCrowdExtents();
    }
}

// ---- settings ----

void NavObstacleComponent::setRadius(float value) {
    if (!navObstacleSizeIsFinite(value, "A navigation obstacle's radius must be finite; it is not changed",
                                 getInstanceId())) {
        return;
    }
    radius = navObstacleSizeOrMinimum(value);
    pushCrowdExtents();
}

void NavObstacleComponent::setHeight(float value) {
    if (!navObstacleSizeIsFinite(value, "A navigation obstacle's height must be finite; it is not changed",
                                 getInstanceId())) {
        return;
    }
    height = navObstacleSizeOrMinimum(value);
    pushCrowdExtents();
}

void NavObstacleComponent::setVelocity(const Vector3& value) {
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || !std::isfinite(value.z)) {
        // The crowd steers every agent nearby by it.
        VIREO_REPORT("A navigation obstacle's velocity must be finite", kDiagnosticError, getInstanceId());
        return;
    }
    velocity = value;
    NavCrowd* crowd = navObstacleCrowd();
    if (crowd != nullptr && isInCrowd()) {
        crowd->setObstacleVelocity(crowdIndex, value);
    }
}

void NavObstacleComponent::setCarving(bool value) {
    // The early return matters because updateCarving forces a new carve even when it finds nothing
    // to add or remove.
    if ((carve != 0) == value) {
        return;
    }
    carve = value ? 1 : 0;
    updateCarving();
}

void NavObstacleComponent::setRecarveDistance(float value) {
    if (std::isnan(value)) {
        VIREO_REPORT("A navigation obstacle's re-carve distance cannot be NaN", kDiagnosticError,
                     getInstanceId());
        return;
    }
    carveMoveThreshold = value;
}

void NavObstacleComponent::resetFromBounds() {
    Entity* entity = getEntity();
    CenterExtentBox box{};
    // The obstacle's radius and height are in its entity's space.
    if (entity != nullptr && computeEntityLocalBounds(*entity, box)) {
        const Vector3 corner = box.center + box.extent;
        setRadius(std::max(corner.x, corner.z));
        setHeight(2.0f * corner.y);
        return;
    }
    setRadius(kNavObstacleDefaultRadius);
    setHeight(kNavObstacleDefaultHeight);
}

// ---- carving ----

void NavObstacleComponent::updateCarving() {
    NavObstacleCarving* carving = navObstacleCarvingList();
    if (carving == nullptr) {
        return;
    }
    // The index shows the present state, so a repeated call adds no second record. Both list
    // methods write it by reference: the record's position, or -1.
    if (carve != 0) {
        if (carveRecordIndex == -1) {
            carving->addObstacle(*this, carveRecordIndex);
            leaveCrowd();
        }
    } else if (carveRecordIndex != -1) {
        carving->removeObstacle(carveRecordIndex);
        // An avoidance obstacle again.
        syncCrowdObstacle();
    }
    carveDirtyFlags |= kNavObstacleRecarveForced;
}

// Each change is measured against the last carve and not the last frame, and the bits stay set
// while it is too small, so slow movement adds up until it passes the distance. The comparisons
// are strict: at distance 0, a message that left the position as it was asks for no carve.
bool NavObstacleComponent::needsCarveUpdate() {
    if (carveDirtyFlags == 0) {
        return false;
    }
    if ((carveDirtyFlags & kNavObstacleRecarveForced) != 0) {
        return true;
    }
    Transform* t = transform();
    if (t == nullptr) {
        return false;
    }
    // Both sides are squared. With a distance of 0.5 the limit is 0.25: a move of 0.5 gives 0.25
    // and is ignored, a move of 0.6 gives 0.36 and re-carves.
    const float threshold = carveMoveThreshold * carveMoveThreshold;
    if ((carveDirtyFlags & kNavObstacleMoved) != 0 &&
        sqrLengthVector3(carvedPosition - t->getWorldPosition()) > threshold) {
        return true;
    }
    if ((carveDirtyFlags & kNavObstacleRotated) != 0) {
        // The distance the box's corners swept: the turned angle times the box's scaled size.
        const float cosine = std::min(std::fabs(dotQuaternion(carvedRotation, t->getWorldRotation())), 1.0f);
        // The dot product gives the cosine of half the angle, hence the factor 2. Its absolute
        // value treats q and -q, the same rotation, alike, and the cap at 1 keeps a rounding
        // excess from turning acos into NaN.
        const float angle = 2.0f * std::acos(cosine);
        // With scale and half extents both (1, 1, 1) the squared lengths are 3 each. At a limit of
        // 0.25, a turn of 0.1 radians gives 9 * 0.01 = 0.09 and is ignored, while 0.2 gives 0.36
        // and re-carves.
        if (threshold < sqrLengthVector3(carvedScale) * carvedExtentLengthSquared * angle * angle) {
            return true;
        }
    }
    if ((carveDirtyFlags & kNavObstacleScaled) != 0 &&
        threshold <
            sqrLengthVector3(carvedScale - t->getApproximateWorldScale()) * carvedExtentLengthSquared) {
        return true;
    }
    return false;
}

void NavObstacleComponent::getCarveShape(NavCarveRecord& record) {
    Transform* t = transform();
    if (t != nullptr) {
        record.shapeMatrix = t->getLocalToWorldMatrixCached();
    } else {
        record.shapeMatrix.setIdentity();
    }
    Entity* entity = getEntity();
    CenterExtentBox box{};
    if (entity != nullptr && computeEntityWorldBounds(*entity, box)) {
        record.halfExtents = box.extent;
    } else {
        record.halfExtents = Vector3{radius, height, radius};
    }
}

// The shape is filled in first, because the length kept for the turn and scale tests comes from
// its half extents. Clearing the bits drops any pending change, so the caller must go on to carve
// this record or the hole stays out of date.
void NavObstacleComponent::captureCarveState(NavCarveRecord& record) {
    getCarveShape(record);
    if (Transform* t = transform()) {
        carvedPosition = t->getWorldPosition();
        carvedRotation = t->getWorldRotation();
        carvedScale = t->getApproximateWorldScale();
    }
    carvedExtentLengthSquared = sqrLengthVector3(record.halfExtents);
    carveDirtyFlags = 0;
}

// ---- persistence ----

template <typename Kind> void NavObstacleComponent::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.transfer(radius, "radius");
    kind.transfer(height, "height");
    kind.transfer(carveMoveThreshold, "carveMoveThreshold");
    // The switch is a byte in memory but is transferred as a bool, so it passes through a local
    // and is written back as 0 or 1.
    bool carves = carve != 0;
    kind.transfer(carves, "carve");
    carve = carves ? 1 : 0;
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NavObstacleComponent, NavObstacleComponent::kClassName);

// ---- class set-up ----

namespace {

void navObstacleRegisterClassRecord() {
    // The record below names the base class as its parent, so the base is registered first; the
    // lookup avoids registering it twice.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(NavObstacleComponent::kClassId, EnableableComponent::kClassId,
                   NavObstacleComponent::kClassName, static_cast<int32_t>(sizeof(NavObstacleComponent)),
                   NavObstacleComponent::produce, false);
}

} // namespace

void registerNavObstacleComponentClass() {
    registerClassCallbacks(NavObstacleComponent::kClassId, navObstacleRegisterClassRecord,
                           navObstacleRegisterHandlers, nullptr, navObstacleShutdown);
}

} // namespace vireo
