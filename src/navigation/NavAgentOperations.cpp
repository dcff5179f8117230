// The operations of NavAgentComponent that scripts and the frame call while the agent walks: choosing,
// amending and dropping destinations, halting and proceeding, teleporting and displacing, the path and
// velocity readers, area costs, and the write-back after each crowd update that holds the agent within
// its arrival distance, re-plans broken paths and moves and turns the entity's Transform.
#include "core/log/Log.h"
#include "math/Rotation.h"
#include "navigation/NavAgentComponent.h"
#include "navigation/NavLinkComponent.h"
#include "navigation/NavigationManager.h"
#include "navigation/NavigationManagers.h"
#include "navigation/crowd/NavCrowd.h"
#include "navigation/mesh/NavMesh.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <cmath>
#include <limits>

namespace vireo {

namespace {

// Squared horizontal speed up to which the heading stays as it is.
constexpr float kNavTurnSpeedThreshold = 1.0e-4f;
// turnSpeed is in degrees per second; the heading is in radians.
constexpr float kNavDegreesPerTurn = 360.0f;
constexpr float kNavHalfTurn = 3.14159265359f;
// Added to the speed when the turn rate is scaled by the angle left, so that a slow agent still turns.
constexpr float kNavTurnRateOffset = 1.0f;
// A rotation quaternion holds the sine and cosine of half its angle.
constexpr float kNavHalfAngle = 0.5f;
constexpr Vector3 kNavUpAxis{0.0f, 1.0f, 0.0f};

NavCrowd* navAgentCrowd() {
    NavigationManager* manager = getNavigationManager();
    return manager != nullptr ? manager->getCrowd() : nullptr;
}

bool navAgentIsFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool navAgentHasNaN(const Vector3& v) {
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

// target - heading reduced by whole turns into (-half turn, half turn].
float navAgentWrapAngleDelta(float heading, float target) {
    float delta = std::fmod(target - heading, kNavFullTurn);
    if (delta > kNavHalfTurn) {
        delta -= kNavFullTurn;
    } else if (delta <= -kNavHalfTurn) {
        delta += kNavFullTurn;
    }
    return delta;
}

float navAgentYaw(Transform& t) {
    Vector3 euler;
    quaternionToEuler(euler, t.getWorldRotation());
    return euler.y;
}

// Sends the change to the entity's other components, not to the agents themselves: the agent's own
// write-back is no move the crowd should follow.
void navAgentSendOwnChange(Transform& t, uint32_t changes) {
    MessageHandlerTable* table = getMessageHandlerTable();
    const int32_t messageId = kTransformChangedMessage.id;
    const bool known = table != nullptr && messageId >= 0 &&
                       NavAgentComponent::kClassId < table->classCount && messageId < table->messageCount;
    const uint32_t bit =
        known ? static_cast<uint32_t>(NavAgentComponent::kClassId + messageId * table->classCount) : 0;
    const bool wasTaking = known && table->bits.test(bit);
    if (wasTaking) {
        table->bits.set(bit, false);
    }
    t.sendTransformChanged(changes);
    if (wasTaking) {
        table->bits.set(bit, true);
    }
}

} // namespace

bool NavAgentComponent::isFollowingPath() const {
    const NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr || targetPolygon == -1) {
        return false;
    }
    const NavCrowdAgent& agent = *crowd->getAgent(crowdHandle);
    return (agent.state == kNavAgentWalking && agent.cornerCount > 0) ||
           agent.state == kNavAgentWaitingAtLink || agent.state == kNavAgentTraversing;
}

// ---- destinations ----

bool NavAgentComponent::travelTo(const Vector3& target) {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("travelTo needs an agent in the navigation crowd", kDiagnosticError, getInstanceId());
        return false;
    }
    if (navAgentHasNaN(target)) {
        VIREO_REPORT("travelTo was given a NaN target", kDiagnosticError, getInstanceId());
        return false;
    }
    NavPolygonRef polygon = 0;
    Vector3 nearest{0, 0, 0};
    crowd->getQuery()->nearestPolygon(target, crowd->queryExtents(), *crowd->getAgentFilter(crowdHandle),
                                      polygon, nearest);
    if (polygon == 0) {
        return false;
    }
    const NavCrowdAgent& agent = *crowd->getAgent(crowdHandle);
    if (targetPolygon == static_cast<int32_t>(polygon) && !agent.corridor.isStale()) {
        if (!crowd->amendDestination(crowdHandle, polygon, nearest)) {
            return false;
        }
    } else {
        if (!crowd->requestDestination(crowdHandle, polygon, nearest)) {
            return false;
        }
        targetPolygon = static_cast<int32_t>(polygon);
    }
    // The target is taken only once the crowd has accepted it, so that a refused one changes nothing.
    requestedDestination = target;
    flags |= kNavAgentHasDestination;
    destination = nearest;
    if ((flags & kNavAgentHalted) != 0) {
        flags &= static_cast<uint8_t>(~kNavAgentHalted);
        setDrivesPosition(true);
    }
    return true;
}

void NavAgentComponent::clearPath() {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("clearPath needs an agent in the navigation crowd", kDiagnosticError, getInstanceId());
        return;
    }
    crowd->dropDestination(crowdHandle);
    flags &= static_cast<uint8_t>(~(kNavAgentHolding | kNavAgentHalted | kNavAgentHasDestination));
    targetPolygon = -1;
}

bool NavAgentComponent::setPath(const NavPathResult& path) {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("setPath needs an agent in the navigation crowd", kDiagnosticError, getInstanceId());
        return false;
    }
    crowd->dropDestination(crowdHandle);
    flags &= static_cast<uint8_t>(~(kNavAgentHolding | kNavAgentHalted | kNavAgentHasDestination));
    targetPolygon = -1;
    if (path.status == kNavPathInvalid || path.count <= 0 || path.count > kNavPathResultCapacity) {
        return false;
    }
    crowd->setAgentPath(crowdHandle, path.start, path.end, path.refs, path.count,
                        path.status == kNavPathPartial);
    const NavPolygonRef last = crowd->getAgent(crowdHandle)->corridor.lastPolygon();
    if (last != path.refs[path.count - 1]) {
        return false;
    }
    targetPolygon = static_cast<int32_t>(last);
    return true;
}

void NavAgentComponent::getPath(NavPathResult& out) const {
    const NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        out.count = 0;
        out.status = kNavPathInvalid;
        return;
    }
    const NavCorridor& corridor = crowd->getAgent(crowdHandle)->corridor;
    const int32_t count =
        corridor.pathCount < kNavPathResultCapacity ? corridor.pathCount : kNavPathResultCapacity;
    for (int32_t i = 0; i < count; ++i) {
        out.refs[i] = corridor.path[i];
    }
    out.count = count;
    out.start = corridor.position;
    out.end = corridor.target;
    out.status =
        !corridor.isValid() ? kNavPathInvalid : (corridor.isPartial() ? kNavPathPartial : kNavPathComplete);
}

// ---- halting and placing ----

void NavAgentComponent::halt(bool freeze) {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("halt needs an agent in the navigation crowd", kDiagnosticError, getInstanceId());
        return;
    }
    flags |= kNavAgentHalted;
    if (freeze) {
        crowd->setAgentVelocity(crowdHandle, Vector3{0, 0, 0});
        flags &= static_cast<uint8_t>(~kNavAgentDrivesPosition);
        flags |= kNavAgentFrozen;
    }
}

void NavAgentComponent::proceed() {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("proceed needs an agent in the navigation crowd", kDiagnosticError, getInstanceId());
        return;
    }
    flags &= static_cast<uint8_t>(~kNavAgentHalted);
    if ((flags & kNavAgentDrivesPosition) == 0) {
        flags |= kNavAgentDrivesPosition;
        crowd->syncAgentPosition(crowdHandle, getFeetPosition());
    }
}

bool NavAgentComponent::teleport(const Vector3& position) {
    if (!navAgentIsFinite(position)) {
        VIREO_REPORT("teleport was given a non-finite position", kDiagnosticError, getInstanceId());
        return false;
    }
    if (isInCrowd()) {
        if (NavCrowd* crowd = navAgentCrowd()) {
            crowd->removeAgent(crowdHandle);
        }
        crowdHandle = -1;
        targetPolygon = -1;
    }
    if (Transform* t = transform()) {
        t->setWorldPosition(position);
    }
    joinCrowd();
    return isInCrowd();
}

void NavAgentComponent::displace(const Vector3& offset) {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("displace needs an agent in the navigation crowd", kDiagnosticError, getInstanceId());
        return;
    }
    if (navAgentHasNaN(offset)) {
        VIREO_REPORT("displace was given a NaN offset", kDiagnosticError, getInstanceId());
        return;
    }
    const Vector3 from = crowd->getAgent(crowdHandle)->position;
    crowd->moveAgent(crowdHandle, Vector3{from.x + offset.x, from.y + offset.y, from.z + offset.z});
    Transform* t = transform();
    if ((flags & kNavAgentDrivesPosition) != 0 && t != nullptr) {
        t->moveLocalPointTo(crowd->getAgent(crowdHandle)->position, Vector3{0, -groundOffset, 0});
    }
}

void NavAgentComponent::setSimulatedPosition(const Vector3& point) {
    NavCrowd* crowd = navAgentCrowd();
    Transform* t = transform();
    if (!isInCrowd() || crowd == nullptr || t == nullptr) {
        return;
    }
    if (navAgentHasNaN(point)) {
        VIREO_REPORT("The simulated position cannot be NaN", kDiagnosticError, getInstanceId());
        return;
    }
    const Vector3 up = t->localToWorldVector(Vector3{0, groundOffset, 0});
    crowd->moveAgent(crowdHandle, Vector3{point.x - up.x, point.y - up.y, point.z - up.z});
}

Vector3 NavAgentComponent::getSimulatedPosition() {
    NavCrowd* crowd = navAgentCrowd();
    Transform* t = transform();
    if (t == nullptr) {
        return Vector3{0, 0, 0};
    }
    if (!isInCrowd() || crowd == nullptr) {
        return t->getWorldPosition();
    }
    return t->getPositionMovingLocalPointTo(crowd->getAgent(crowdHandle)->position,
                                            Vector3{0, -groundOffset, 0});
}

void NavAgentComponent::setGroundOffset(float value) {
    if (std::isnan(value)) {
        VIREO_REPORT("A navigation agent's ground offset cannot be NaN", kDiagnosticError, getInstanceId());
        return;
    }
    groundOffset = value;
    NavCrowd* crowd = navAgentCrowd();
    Transform* t = transform();
    if (isInCrowd() && crowd != nullptr && t != nullptr && (flags & kNavAgentDrivesPosition) != 0) {
        t->moveLocalPointTo(crowd->getAgent(crowdHandle)->position, Vector3{0, -groundOffset, 0});
    }
}

void NavAgentComponent::setDrivesPosition(bool value) {
    if (value == ((flags & kNavAgentDrivesPosition) != 0)) {
        return;
    }
    flags =
        static_cast<uint8_t>(value ? (flags | kNavAgentDrivesPosition) : (flags & ~kNavAgentDrivesPosition));
    NavCrowd* crowd = navAgentCrowd();
    if (value && isInCrowd() && crowd != nullptr) {
        crowd->syncAgentPosition(crowdHandle, getFeetPosition());
    }
}

void NavAgentComponent::setDrivesRotation(bool value) {
    flags =
        static_cast<uint8_t>(value ? (flags | kNavAgentDrivesRotation) : (flags & ~kNavAgentDrivesRotation));
    Transform* t = transform();
    if (value && t != nullptr) {
        heading = navAgentYaw(*t);
    }
}

// ---- readers ----

Vector3 NavAgentComponent::getDestination() const {
    const NavCrowd* crowd = navAgentCrowd();
    if (isFollowingPath() && crowd->getAgent(crowdHandle)->targetRequested == 0) {
        return crowd->getAgent(crowdHandle)->corridor.target;
    }
    return destination;
}

Vector3 NavAgentComponent::getPathEnd() const {
    const NavCrowd* crowd = navAgentCrowd();
    return isInCrowd() && crowd != nullptr ? crowd->getAgent(crowdHandle)->corridor.target : Vector3{0, 0, 0};
}

Vector3 NavAgentComponent::getNextCorner() {
    const NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        Transform* t = transform();
        return t != nullptr ? t->getWorldPosition() : Vector3{0, 0, 0};
    }
    Vector3 corner{0, 0, 0};
    crowd->getNextCorner(crowdHandle, corner);
    return corner;
}

Vector3 NavAgentComponent::getVelocity() const {
    const NavCrowd* crowd = navAgentCrowd();
    return isInCrowd() && crowd != nullptr ? crowd->getAgent(crowdHandle)->measuredVelocity
                                           : Vector3{0, 0, 0};
}

void NavAgentComponent::setVelocity(const Vector3& velocity) {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        return;
    }
    if (!navAgentIsFinite(velocity)) {
        VIREO_REPORT("A navigation agent's velocity must be finite", kDiagnosticError, getInstanceId());
        return;
    }
    crowd->setAgentVelocity(crowdHandle, velocity);
}

Vector3 NavAgentComponent::getPlannedVelocity() const {
    const NavCrowd* crowd = navAgentCrowd();
    return isInCrowd() && crowd != nullptr ? crowd->getAgent(crowdHandle)->plannedVelocity : Vector3{0, 0, 0};
}

float NavAgentComponent::getDistanceLeft() const {
    const NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("The distance left needs an agent in the navigation crowd", kDiagnosticError,
                     getInstanceId());
        return std::numeric_limits<float>::infinity();
    }
    return crowd->getDistanceLeft(crowdHandle);
}

bool NavAgentComponent::hasPath() const {
    return isFollowingPath();
}

bool NavAgentComponent::isPlanning() const {
    const NavCrowd* crowd = navAgentCrowd();
    return isInCrowd() && crowd != nullptr && crowd->getAgent(crowdHandle)->targetRequested != 0;
}

bool NavAgentComponent::isPathOutdated() const {
    const NavCrowd* crowd = navAgentCrowd();
    return isInCrowd() && crowd != nullptr && crowd->getAgent(crowdHandle)->corridor.isStale();
}

int32_t NavAgentComponent::getPathStatus() const {
    const NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr || !crowd->getAgent(crowdHandle)->corridor.isValid()) {
        return kNavPathInvalid;
    }
    return crowd->getAgent(crowdHandle)->corridor.isPartial() ? kNavPathPartial : kNavPathComplete;
}

bool NavAgentComponent::isCrossingLink() const {
    const NavCrowd* crowd = navAgentCrowd();
    return isInCrowd() && crowd != nullptr && crowd->getAgent(crowdHandle)->state == kNavAgentTraversing;
}

void NavAgentComponent::finishLinkCrossing() {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("finishLinkCrossing needs an agent in the navigation crowd", kDiagnosticError,
                     getInstanceId());
        return;
    }
    crowd->completeOffMeshTraversal(crowdHandle);
}

NavPolygonRef NavAgentComponent::getCrossingLinkRef() const {
    const NavCrowd* crowd = navAgentCrowd();
    return isInCrowd() && crowd != nullptr ? crowd->getOffMeshTraversal(crowdHandle)->linkRef : 0;
}

void NavAgentComponent::setCrossingLinkRef(NavPolygonRef ref) {
    NavCrowd* crowd = navAgentCrowd();
    if (isInCrowd() && crowd != nullptr) {
        crowd->getOffMeshTraversal(crowdHandle)->linkRef = ref;
    }
}

int NavAgentComponent::planPathTo(const Vector3& target, NavPathResult& out) const {
    const NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("planPathTo needs an agent in the navigation crowd", kDiagnosticError, getInstanceId());
        return 0;
    }
    const NavigationSceneSettings* scene = getNavigationSceneSettings();
    const NavMeshDataAsset* asset = scene != nullptr ? scene->getNavMeshData() : nullptr;
    if (!navAgentIsFinite(target) || asset == nullptr) {
        return 0;
    }
    const NavCrowdAgent& agent = *crowd->getAgent(crowdHandle);
    return asset->planPath(out, agent.corridor.position, target,
                           *const_cast<NavCrowd*>(crowd)->getAgentFilter(crowdHandle));
}

void NavAgentComponent::setAreaTravelCost(int32_t area, float cost) {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("An area cost needs an agent in the navigation crowd", kDiagnosticError,
                     getInstanceId());
        return;
    }
    // Negative areas are refused as well: the crowd's cost array starts at area 0.
    if (area < 0 || area >= static_cast<int32_t>(kNavAreaCount)) {
        VIREO_REPORT("Navigation areas are 0 to 31", kDiagnosticError, getInstanceId());
        return;
    }
    crowd->setAgentAreaCost(crowdHandle, area, cost);
}

float NavAgentComponent::getAreaTravelCost(int32_t area) const {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("An area cost needs an agent in the navigation crowd", kDiagnosticError,
                     getInstanceId());
        return 0;
    }
    if (area < 0 || area >= static_cast<int32_t>(kNavAreaCount)) {
        VIREO_REPORT("Navigation areas are 0 to 31", kDiagnosticError, getInstanceId());
        return 0;
    }
    return crowd->getAgentFilter(crowdHandle)->areaCosts[area];
}

// ---- per frame ----

void NavAgentComponent::updateStopState(float distanceLeft) {
    NavCrowd& crowd = *navAgentCrowd();
    const bool holding = arrivalDistance > distanceLeft && isFollowingPath();
    flags = static_cast<uint8_t>(holding ? (flags | kNavAgentHolding) : (flags & ~kNavAgentHolding));
    if ((flags & kNavAgentHalted) == 0) {
        flags &= static_cast<uint8_t>(~kNavAgentFrozen);
    }
    if ((flags & (kNavAgentHolding | kNavAgentHalted)) != 0) {
        crowd.setAgentStopped(crowdHandle);
    } else {
        crowd.clearAgentStopped(crowdHandle);
    }
}

void NavAgentComponent::checkReplan(float distanceLeft) {
    const NavCrowdAgent& agent = *navAgentCrowd()->getAgent(crowdHandle);
    const NavCorridor& corridor = agent.corridor;
    const bool broken = !corridor.isValid();
    const bool staleNearEnd = corridor.isValid() && corridor.isPartial() && corridor.isStale() &&
                              agent.state != kNavAgentTraversing && distanceLeft <= agent.settings.radius;
    if (broken || staleNearEnd) {
        targetPolygon = -1;
        travelTo(requestedDestination);
    }
}

void NavAgentComponent::postCrowdUpdate() {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        return;
    }
    const float distanceLeft = crowd->getDistanceLeft(crowdHandle);
    updateStopState(distanceLeft);
    if (replanWhenInvalid && (flags & kNavAgentHasDestination) != 0) {
        checkReplan(distanceLeft);
    }
}

void NavAgentComponent::applyTurn(float dt, Transform& t) {
    if (std::isinf(heading)) {
        heading = navAgentYaw(t);
    }
    const Vector3 v = navAgentCrowd()->getAgent(crowdHandle)->velocity;
    const float squaredSpeed = v.x * v.x + v.z * v.z;
    if (squaredSpeed > kNavTurnSpeedThreshold) {
        const float delta = navAgentWrapAngleDelta(heading, std::atan2(v.x, v.z));
        const float maxRate = turnSpeed / kNavDegreesPerTurn * 2.0f * kNavHalfTurn;
        const float speedNow = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const float rate = std::min(maxRate, (speedNow + kNavTurnRateOffset) * std::fabs(delta));
        const float step = std::min(rate * dt, std::fabs(delta));
        heading += step * (delta < 0 ? kNavNegativeSign : 1.0f);
    }
    const float s = std::sin(heading * kNavHalfAngle);
    t.setWorldRotationSilently(
        Quaternion{kNavUpAxis.x * s, kNavUpAxis.y * s, kNavUpAxis.z * s, std::cos(heading * kNavHalfAngle)});
}

void NavAgentComponent::applyMovement(float dt) {
    NavCrowd* crowd = navAgentCrowd();
    Transform* t = transform();
    if (!isInCrowd() || crowd == nullptr || t == nullptr) {
        return;
    }
    uint32_t changes = 0;
    if ((flags & kNavAgentDrivesPosition) != 0) {
        t->setWorldPositionSilently(t->getPositionMovingLocalPointTo(crowd->getAgent(crowdHandle)->position,
                                                                     Vector3{0, -groundOffset, 0}));
        changes |= kTransformChangedPosition;
    }
    if ((flags & kNavAgentDrivesRotation) != 0 && (flags & kNavAgentFrozen) == 0) {
        applyTurn(dt, *t);
        changes |= kTransformChangedRotation;
    }
    if (changes != 0) {
        navAgentSendOwnChange(*t, changes);
    }
}

} // namespace vireo

namespace vireo {

namespace {

const NavMeshDataAsset* navAgentSceneAsset() {
    const NavigationSceneSettings* scene = getNavigationSceneSettings();
    return scene != nullptr ? scene->getNavMeshData() : nullptr;
}

// The head of the crossing record from the link's info: false when the link has none.
bool navAgentFillLinkHead(const NavMesh& mesh, NavPolygonRef ref, NavLinkCrossingInfo& out) {
    uint32_t userValue = 0;
    uint16_t linkValue = 0;
    int32_t activated = 0;
    if (!mesh.linkInfo(ref, userValue, linkValue, activated)) {
        return false;
    }
    out.valid = 1;
    out.activated = activated;
    out.ownerId = static_cast<int32_t>(userValue);
    out.linkValue = linkValue;
    return true;
}

} // namespace

uint32_t NavAgentComponent::currentPolygonFlags() const {
    const NavCrowd* crowd = navAgentCrowd();
    const NavPolygonRef ref = isCrossingLink() ? crowd->getOffMeshTraversal(crowdHandle)->linkRef
                                               : crowd->getAgent(crowdHandle)->corridor.firstPolygon();
    return crowd->getQuery()->polygonFlags(ref);
}

bool NavAgentComponent::castRay(const Vector3& target, NavSurfaceHit& hit) const {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("castRay needs an agent in the navigation crowd", kDiagnosticError, getInstanceId());
        return false;
    }
    const NavMeshDataAsset* asset = navAgentSceneAsset();
    if (asset == nullptr) {
        resetNavSurfaceHit(hit);
        return false;
    }
    return asset->castSurfaceRay(hit, crowd->getAgent(crowdHandle)->corridor.position, target,
                                 *crowd->getAgentFilter(crowdHandle));
}

bool NavAgentComponent::nearestBoundaryEdge(NavSurfaceHit& hit) const {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("nearestBoundaryEdge needs an agent in the navigation crowd", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    const NavMeshDataAsset* asset = navAgentSceneAsset();
    if (asset == nullptr) {
        resetNavSurfaceHit(hit);
        return false;
    }
    return asset->findNearestBoundaryEdge(hit, crowd->getAgent(crowdHandle)->corridor.position,
                                          *crowd->getAgentFilter(crowdHandle));
}

bool NavAgentComponent::probeAlongPath(uint32_t mask, float maxDistance, NavSurfaceHit& hit) const {
    NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        VIREO_REPORT("probeAlongPath needs an agent in the navigation crowd", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    const NavCrowdAgent& agent = *crowd->getAgent(crowdHandle);
    NavCostFilter filter = *crowd->getAgentFilter(crowdHandle);
    filter.allowedAreaMask &= mask;
    Vector3 from = agent.corridor.position;
    const NavMeshDataAsset* asset = navAgentSceneAsset();
    // NaN counts as no distance at all.
    if (agent.cornerCount == 0 || !(maxDistance > 0) || asset == nullptr) {
        hit = NavSurfaceHit{agent.position, Vector3{0, 0, 0}, 0, currentPolygonFlags(), 0};
        return false;
    }
    if (!crowd->getQuery()->linkPassesFilter(agent.corridor.firstPolygon(), filter)) {
        hit = NavSurfaceHit{from, Vector3{0, 0, 0}, 0, currentPolygonFlags(), 1};
        return true;
    }
    float travelled = 0;
    for (int32_t i = 0; i < agent.cornerCount; ++i) {
        Vector3 corner = agent.cornerPositions[i];
        const Vector3 d{corner.x - from.x, corner.y - from.y, corner.z - from.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        float left = maxDistance - travelled;
        if (length >= left) {
            const float share = length > 0 ? left / length : 0;
            corner = Vector3{from.x + d.x * share, from.y + d.y * share, from.z + d.z * share};
            left = 0;
        }
        if (asset->castSurfaceRay(hit, from, corner, filter) && hit.distance <= left) {
            hit.distance += travelled;
            return true;
        }
        if (left == 0) {
            hit.distance = maxDistance;
            return false;
        }
        from = corner;
        travelled += length;
    }
    return false;
}

bool NavAgentComponent::getCurrentLinkInfo(NavLinkCrossingInfo& out) const {
    out = NavLinkCrossingInfo{};
    const NavCrowd* crowd = navAgentCrowd();
    if (!isCrossingLink()) {
        return false;
    }
    const NavOffMeshTraversal& traversal = *crowd->getOffMeshTraversal(crowdHandle);
    if (!navAgentFillLinkHead(*crowd->getQuery()->mesh(), traversal.linkRef, out)) {
        out = NavLinkCrossingInfo{};
        return false;
    }
    out.start = traversal.linkStart;
    out.end = traversal.linkEnd;
    return true;
}

bool NavAgentComponent::getNextLinkInfo(NavLinkCrossingInfo& out) const {
    out = NavLinkCrossingInfo{};
    const NavCrowd* crowd = navAgentCrowd();
    if (!isInCrowd() || crowd == nullptr) {
        return false;
    }
    const NavCorridor& corridor = crowd->getAgent(crowdHandle)->corridor;
    if (!corridor.isValid() || corridor.pathCount < 2) {
        return false;
    }
    const NavMesh& mesh = *crowd->getQuery()->mesh();
    for (int32_t i = 1; i < corridor.pathCount; ++i) {
        if (!navAgentFillLinkHead(mesh, corridor.path[i], out)) {
            continue;
        }
        if (navFailed(
                mesh.offMeshLinkEndpoints(corridor.path[i - 1], corridor.path[i], out.start, out.end))) {
            out = NavLinkCrossingInfo{};
            return false;
        }
        return true;
    }
    out = NavLinkCrossingInfo{};
    return false;
}

void NavAgentComponent::setCurrentLinkActive(bool makeActive) {
    if (!isCrossingLink()) {
        return;
    }
    const NavCrowd* crowd = navAgentCrowd();
    const NavPolygonRef link = crowd->getOffMeshTraversal(crowdHandle)->linkRef;
    int32_t owner = 0;
    if (makeActive) {
        owner = linkOwnerId;
        linkOwnerId = 0;
    } else {
        uint32_t userValue = 0;
        crowd->getQuery()->mesh()->linkUserValue(link, userValue);
        owner = static_cast<int32_t>(userValue);
        linkOwnerId = owner;
    }
    if (NavLinkComponent* component = resolveNavLinkComponent(owner)) {
        component->setPassable(makeActive);
    } else if (NavigationSceneSettings* scene = getNavigationSceneSettings()) {
        scene->setOffMeshLinkActive(link, makeActive);
    }
}

} // namespace vireo
