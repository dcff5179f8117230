/*
 * Connects an entity's navigation settings with its agent in the navigation crowd. Enabling lists
 * the component with the manager and then tries to join the crowd; crowdHandle ties the two
 * together while it is a member, and -1 means none. Setters change a field, run checkConsistency
 * and push a full settings set, which does nothing outside the crowd. Transform messages and
 * navigation mesh changes also flow to the crowd agent through that handle.
 */
#include "navigation/NavAgentComponent.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "navigation/NavigationManager.h"
#include "navigation/NavigationManagers.h"
#include "navigation/crowd/NavCrowd.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <cmath>
#include <limits>

namespace vireo {

namespace {

// Infinity marks a destination or heading that has no value yet.
constexpr float kNavAgentUnset = std::numeric_limits<float>::infinity();

int navAgentTransformChangedHandler(Object* component, int, MessageData* data) {
    // A message without data counts as no change at all, so the component then does nothing.
    const uint32_t changes = data != nullptr ? static_cast<uint32_t>(data->value) : 0;
    static_cast<NavAgentComponent*>(component)->onTransformChanged(changes);
    return 0;
}

void navAgentRegisterHandlers() {
    registerMessageHandler(NavAgentComponent::kClassId, kTransformChangedMessage,
                           navAgentTransformChangedHandler, kMessageParameterValueKindBase);
}

void navAgentShutdown() {}

// Written so that NaN fails the comparison and also ends as the epsilon; zero and negative sizes
// do the same.
float navAgentSizeOrEpsilon(float value) {
    return value > kNavMinimumSize ? value : kNavEpsilon;
}

float navAgentPositiveOrZero(float value) {
    return value > 0 ? value : 0;
}

} // namespace

NavAgentComponent::NavAgentComponent(MemoryLabel label, ObjectCreationMode mode)
    : EnableableComponent(label, mode), destination{kNavAgentUnset, kNavAgentUnset, kNavAgentUnset},
      requestedDestination{kNavAgentUnset, kNavAgentUnset, kNavAgentUnset}, heading(kNavAgentUnset) {
    enabled = true;
    // resetToDefaults leaves these three flags alone, so they have to be cleared here.
    flags &= static_cast<uint8_t>(~(kNavAgentHolding | kNavAgentHalted | kNavAgentHasDestination));
    resetToDefaults();
}

NavAgentComponent::~NavAgentComponent() {
    // A component destroyed while listed must not leave a dangling pointer in the manager.
    if (managerIndex != -1) {
        // The crowd agent is removed first, as in onDisable, so neither the crowd nor the
        // manager's list still holds this component's entry afterwards.
        leaveCrowd();
        if (NavigationManager* manager = getNavigationManager()) {
            manager->removeAgent(*this);
        }
    }
}

Object* NavAgentComponent::produce(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NavAgentComponent, label, label, mode);
}

// Writes the fields directly and pushes nothing to the crowd. A caller with a joined agent would
// need pushCrowdSettings afterwards.
void NavAgentComponent::resetToDefaults() {
    radius = kNavDefaultRadius;
    height = kNavDefaultHeight;
    groundOffset = 0;
    speed = kNavDefaultSpeed;
    turnSpeed = kNavDefaultTurnSpeed;
    acceleration = kNavDefaultAcceleration;
    arrivalDistance = 0;
    avoidanceLevel = kNavDefaultAvoidanceLevel;
    allowedAreaMask = 0xFFFFFFFFu;
    precedence = kNavDefaultPrecedence;
    crossLinksAutomatically = 1;
    brakeBeforeEnd = 1;
    replanWhenInvalid = 1;
    flags |= kNavAgentDrivesPosition | kNavAgentDrivesRotation;
    flags &= static_cast<uint8_t>(~kNavAgentFrozen);
    linkOwnerId = 0;
}

void NavAgentComponent::resetFromBounds() {
    // Uses the setters, not plain assignments, so an agent already in the crowd gets the new
    // sizes.
    setRadius(kNavDefaultRadius);
    setHeight(kNavDefaultHeight);
    setGroundOffset(0);
}

// Brings every limited field back into range. The setters and awake rely on it, so a newly added
// limit belongs here to cover both script values and loaded ones.
void NavAgentComponent::checkConsistency() {
    validateOwnerLink();
    precedence = precedence < 0 ? 0 : (precedence > kNavLowestPrecedence ? kNavLowestPrecedence : precedence);
    // Written so that NaN lands on the low end.
    speed = speed > 0 ? (speed > kNavMaxAgentSpeed ? kNavMaxAgentSpeed : speed) : 0;
    arrivalDistance = navAgentPositiveOrZero(arrivalDistance);
    acceleration = navAgentPositiveOrZero(acceleration);
    turnSpeed = navAgentPositiveOrZero(turnSpeed);
    height = navAgentSizeOrEpsilon(height);
    radius = navAgentSizeOrEpsilon(radius);
    // The crowd has one avoidance settings set per level; a level past them would index outside.
    if (avoidanceLevel < 0 || avoidanceLevel >= kNavAvoidanceLevels) {
        avoidanceLevel = avoidanceLevel < 0 ? 0 : kNavAvoidanceLevels - 1;
    }
    // Negative offsets are allowed; only infinite and NaN ones are dropped, as they would spoil
    // the feet position.
    if (!std::isfinite(groundOffset)) {
        groundOffset = 0;
    }
}

Transform* NavAgentComponent::transform() {
    Entity* entity = getEntity();
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// The agent has a single radius, so the larger horizontal scale counts for both axes, and mirrored
// scales lose their sign: (2, 3, -4) gives (4, 3, 4).
Vector3 NavAgentComponent::getScale() {
    Transform* t = transform();
    const Vector3 s = t != nullptr ? t->getApproximateWorldScale() : Vector3{1, 1, 1};
    const float horizontal = std::max(std::fabs(s.x), std::fabs(s.z));
    return Vector3{horizontal, std::fabs(s.y), horizontal};
}

NavCrowdAgentSettings NavAgentComponent::buildCrowdSettings() {
    const Vector3 scale = getScale();
    NavCrowdAgentSettings s;
    // Checked again after scaling, because a zero scale would turn a valid size into zero.
    s.radius = navAgentSizeOrEpsilon(radius * scale.x);
    s.height = navAgentSizeOrEpsilon(height * scale.y);
    s.accelerationLimit = acceleration;
    s.speedLimit = speed;
    // The two scales run in opposite directions: precedence 0 becomes the highest crowd priority,
    // and kNavLowestPrecedence becomes 0.
    s.priority = kNavLowestPrecedence - precedence;
    s.avoidanceLevel = static_cast<uint8_t>(avoidanceLevel & 0xFF);
    s.allowedAreaMask = allowedAreaMask;
    // Avoidance level 0 means no avoidance, so it leaves that behaviour flag out.
    s.behaviourFlags = static_cast<uint8_t>((avoidanceLevel != 0 ? kNavAgentAvoids : 0) +
                                            (crossLinksAutomatically ? kNavAgentTraversesLinks : 0) +
                                            (brakeBeforeEnd ? kNavAgentBrakes : 0));
    return s;
}

// The offset is applied before the transform, so the entity's scale and rotation affect it too.
// Without a transform the feet are at the origin.
Vector3 NavAgentComponent::getFeetPosition() {
    Transform* t = transform();
    return t != nullptr ? t->transformPointFrom(Vector3{0, -groundOffset, 0}) : Vector3{0, 0, 0};
}

// Changes made outside the crowd are not lost: joinCrowd builds its settings from the current
// fields.
void NavAgentComponent::pushCrowdSettings() {
    NavigationManager* manager = getNavigationManager();
    if (isInCrowd() && manager != nullptr && manager->getCrowd() != nullptr) {
        manager->getCrowd()->setAgentSettings(crowdHandle, buildCrowdSettings());
    }
}

// ---- life cycle ----

void NavAgentComponent::awake(int32_t mode) {
    updateActiveState(mode);
    // Loaded values have not passed through the setters. Checking and pushing after the activation
    // also corrects the settings of an agent that has joined by then.
    checkConsistency();
    pushCrowdSettings();
}

// The agent stays listed even when joining fails, which leaves reattach able to try again later.
void NavAgentComponent::onEnable() {
    if (NavigationManager* manager = getNavigationManager()) {
        manager->addAgent(*this);
    }
    joinCrowd();
}

void NavAgentComponent::onDisable() {
    leaveCrowd();
    if (NavigationManager* manager = getNavigationManager()) {
        manager->removeAgent(*this);
    }
}

void NavAgentComponent::joinCrowd() {
    // Outside a running game the component is listed with the manager but has no crowd agent, and
    // this is not reported as an error.
    if (!isGameRunning()) {
        return;
    }
    NavigationManager* manager = getNavigationManager();
    if (manager == nullptr || manager->getNavMeshSearch() == nullptr) {
        VIREO_REPORT("A navigation agent cannot join the crowd: no navigation mesh is installed",
                     kDiagnosticError, getInstanceId());
        return;
    }
    NavCrowd& crowd = *manager->getCrowd();
    const NavCrowdAgentSettings settings = buildCrowdSettings();
    if (!crowd.addAgent(crowdHandle, getFeetPosition(), settings)) {
        // Resets the handle whatever the failed call left in it, so later calls see an agent
        // outside the crowd.
        crowdHandle = -1;
        VIREO_REPORT("A navigation agent cannot join the crowd: it is not near the navigation mesh",
                     kDiagnosticError, getInstanceId());
        return;
    }
    const NavCrowdAgent& agent = *crowd.getAgent(crowdHandle);
    // The agent starts with its own place on the mesh as its destination, replacing the unset
    // markers. That position comes from the corridor, not from the feet position passed in.
    targetPolygon = static_cast<int32_t>(agent.corridor.firstPolygon());
    destination = agent.corridor.position;
    requestedDestination = agent.corridor.position;
    heading = kNavAgentUnset;
    float costs[kNavAreaCount];
    const NavAreaSettings* areas = getNavAreaSettings();
    // Without area settings every area costs 1, so none is preferred over another.
    for (uint32_t area = 0; area < kNavAreaCount; ++area) {
        costs[area] = areas != nullptr ? areas->getAreaCost(area) : 1.0f;
    }
    crowd.setAgentAreaCosts(crowdHandle, costs, kNavAreaCount);
}

// Can be called repeatedly, since a second call returns at once. The handle is cleared even when
// the manager or crowd is already gone.
void NavAgentComponent::leaveCrowd() {
    if (!isInCrowd()) {
        return;
    }
    NavigationManager* manager = getNavigationManager();
    if (manager != nullptr && manager->getCrowd() != nullptr) {
        manager->getCrowd()->removeAgent(crowdHandle);
    }
    crowdHandle = -1;
    targetPolygon = -1;
}

// An agent outside the crowd gets another chance to join; a member is only fitted to the present
// mesh.
void NavAgentComponent::reattach() {
    if (!isInCrowd()) {
        joinCrowd();
    } else {
        onNavMeshChanged();
    }
}

void NavAgentComponent::onNavMeshChanged() {
    NavigationManager* manager = getNavigationManager();
    if (!isInCrowd() || manager == nullptr || manager->getCrowd() == nullptr) {
        return;
    }
    NavCrowd& crowd = *manager->getCrowd();
    // The stored polygon belongs to the mesh before the change and must not be used with the new
    // one.
    targetPolygon = -1;
    if (!crowd.replaceAgentOnMesh(crowdHandle)) {
        // Off the changed mesh: out of the crowd until the next re-attach, without a report.
        crowd.removeAgent(crowdHandle);
        crowdHandle = -1;
        targetPolygon = -1;
        return;
    }
    if (replanWhenInvalid && (flags & kNavAgentHasDestination) != 0) {
        // Position driving and the halted state are saved around travelTo and put back, so
        // replanning does not set a halted agent moving or change who drives its position.
        const bool drove = (flags & kNavAgentDrivesPosition) != 0;
        const uint8_t halted = flags & kNavAgentHalted;
        // Plans to the point that was asked for, not to the one stored in destination.
        travelTo(requestedDestination);
        flags = static_cast<uint8_t>((flags & ~kNavAgentHalted) | halted);
        setDrivesPosition(drove);
    }
}

// Ignored outside the crowd, as joinCrowd reads the transform itself. A message can carry several
// change bits, so each is tested separately.
void NavAgentComponent::onTransformChanged(uint32_t changeFlags) {
    NavigationManager* manager = getNavigationManager();
    if (!isInCrowd() || manager == nullptr || manager->getCrowd() == nullptr) {
        return;
    }
    if ((changeFlags & kTransformChangedPosition) != 0) {
        manager->getCrowd()->syncAgentPosition(crowdHandle, getFeetPosition());
    }
    if ((changeFlags & kTransformChangedRotation) != 0) {
        // The remembered heading no longer matches the rotation just set.
        heading = kNavAgentUnset;
    }
    if ((changeFlags & kTransformChangedScale) != 0) {
        // Radius and height are sent in scaled form, so a new scale changes them although the
        // fields stay the same.
        checkConsistency();
        pushCrowdSettings();
    }
}

// ---- property setters ----

void NavAgentComponent::setRadius(float value) {
    radius = navAgentSizeOrEpsilon(value);
    checkConsistency();
    pushCrowdSettings();
}

void NavAgentComponent::setHeight(float value) {
    height = navAgentSizeOrEpsilon(value);
    checkConsistency();
    pushCrowdSettings();
}

void NavAgentComponent::setSpeed(float value) {
    // Rejected here with the old speed kept; checkConsistency alone would turn NaN into 0 without
    // a report. Infinity passes this test and is cut to the maximum.
    if (std::isnan(value)) {
        VIREO_REPORT("A navigation agent's speed cannot be NaN", kDiagnosticError, getInstanceId());
        return;
    }
    speed = value < 0 ? 0 : (value > kNavMaxAgentSpeed ? kNavMaxAgentSpeed : value);
    checkConsistency();
    pushCrowdSettings();
}

void NavAgentComponent::setAcceleration(float value) {
    // Stored unchecked, then corrected by the next call: negative and NaN values become 0.
    acceleration = value;
    checkConsistency();
    pushCrowdSettings();
}

void NavAgentComponent::setTurnSpeed(float value) {
    // The crowd settings hold no turn speed, so the push below does not carry this value.
    turnSpeed = value;
    checkConsistency();
    pushCrowdSettings();
}

void NavAgentComponent::setPrecedence(int32_t value) {
    precedence = value;
    checkConsistency();
    pushCrowdSettings();
}

void NavAgentComponent::setAvoidanceLevel(int32_t value) {
    // Unlike precedence, which is clamped, a level out of range is refused and the previous one
    // stays.
    if (value < 0 || value >= kNavAvoidanceLevels) {
        VIREO_REPORT("A navigation agent's avoidance level must be 0 to 4", kDiagnosticError,
                     getInstanceId());
        return;
    }
    avoidanceLevel = value;
    checkConsistency();
    pushCrowdSettings();
}

void NavAgentComponent::setCrossLinksAutomatically(bool value) {
    crossLinksAutomatically = value ? 1 : 0;
    checkConsistency();
    pushCrowdSettings();
}

void NavAgentComponent::setBrakeBeforeEnd(bool value) {
    brakeBeforeEnd = value ? 1 : 0;
    checkConsistency();
    pushCrowdSettings();
}

void NavAgentComponent::setAllowedAreaMask(uint32_t mask) {
    // The crowd marks paths stale when the mask changes; the same mask must not.
    if (mask == allowedAreaMask) {
        return;
    }
    allowedAreaMask = mask;
    checkConsistency();
    pushCrowdSettings();
}

// ---- persistence ----

template <typename Kind> void NavAgentComponent::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.transfer(radius, "radius");
    kind.transfer(speed, "speed");
    kind.transfer(acceleration, "acceleration");
    kind.transfer(precedence, "precedence");
    kind.transfer(turnSpeed, "turnSpeed");
    kind.transfer(arrivalDistance, "arrivalDistance");
    // The switches are stored as numbers but transferred as bool. Copying them back afterwards
    // lets a reading transfer take effect and leaves them at exactly 0 or 1.
    bool crosses = crossLinksAutomatically != 0;
    bool brakes = brakeBeforeEnd != 0;
    bool replans = replanWhenInvalid != 0;
    kind.transfer(crosses, "crossLinksAutomatically");
    kind.transfer(brakes, "brakeBeforeEnd");
    kind.transfer(replans, "replanWhenInvalid");
    crossLinksAutomatically = crosses ? 1 : 0;
    brakeBeforeEnd = brakes ? 1 : 0;
    replanWhenInvalid = replans ? 1 : 0;
    // Follows the three single-byte switches, so that the wider fields after them start aligned.
    kind.align();
    kind.transfer(height, "height");
    kind.transfer(groundOffset, "groundOffset");
    kind.transfer(allowedAreaMask, "allowedAreaMask");
    kind.transfer(avoidanceLevel, "avoidanceLevel");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NavAgentComponent, NavAgentComponent::kClassName);

// ---- class set-up ----

namespace {

void navAgentRegisterClassRecord() {
    // The base class record has to exist before a class can be added under it, whichever of the
    // two is registered first.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(NavAgentComponent::kClassId, EnableableComponent::kClassId, NavAgentComponent::kClassName,
                   static_cast<int32_t>(sizeof(NavAgentComponent)), NavAgentComponent::produce, false);
}

} // namespace

// Only hands over the callbacks; the class record and the message handler are added when these are
// run.
void registerNavAgentComponentClass() {
    registerClassCallbacks(NavAgentComponent::kClassId, navAgentRegisterClassRecord, navAgentRegisterHandlers,
                           nullptr, navAgentShutdown);
}

} // namespace vireo
