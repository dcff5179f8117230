// The agent component as scripts reach it: its settings (each setter is the component's own, which
// refuses NaN speeds and ground offsets and avoidance levels past the five settings sets with a report),
// destinations, halting and placing, the path readers, link crossing, paths handed over in NavPath
// objects and the mesh queries made from the agent's position with its filter. A null or dead agent
// raises the managed null-reference exception; so does a missing or destroyed path object where a path
// is required.

#include "math/Vector.h"
#include "navigation/NavAgentComponent.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/NavigationBindings.h"

#include <cstdint>

namespace vireo {

namespace {

NavAgentComponent* navAgentBindingsSelf(ManagedObject* self) {
    return resolveBindingReceiver<NavAgentComponent>(self);
}

// ---- settings ----

float navAgentBindingsRadius(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return a->radius;
}

void navAgentBindingsRadiusSet(ManagedObject* self, float v) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    a->setRadius(v);
}

float navAgentBindingsHeight(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return a->height;
}

void navAgentBindingsHeightSet(ManagedObject* self, float v) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    a->setHeight(v);
}

float navAgentBindingsGroundOffset(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return a->groundOffset;
}

void navAgentBindingsGroundOffsetSet(ManagedObject* self, float v) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    a->setGroundOffset(v);
}

float navAgentBindingsSpeed(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return a->speed;
}

void navAgentBindingsSpeedSet(ManagedObject* self, float v) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    a->setSpeed(v);
}

float navAgentBindingsTurnSpeed(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return a->turnSpeed;
}

void navAgentBindingsTurnSpeedSet(ManagedObject* self, float v) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    a->setTurnSpeed(v);
}

float navAgentBindingsAcceleration(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return a->acceleration;
}

void navAgentBindingsAccelerationSet(ManagedObject* self, float v) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    a->setAcceleration(v);
}

float navAgentBindingsArrivalDistance(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return a->arrivalDistance;
}

void navAgentBindingsArrivalDistanceSet(ManagedObject* self, float v) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    a->setArrivalDistance(v);
}

int32_t navAgentBindingsAvoidanceLevel(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return a->avoidanceLevel;
}

void navAgentBindingsAvoidanceLevelSet(ManagedObject* self, int32_t v) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    a->setAvoidanceLevel(v);
}

int32_t navAgentBindingsPrecedence(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return a->precedence;
}

void navAgentBindingsPrecedenceSet(ManagedObject* self, int32_t v) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    a->setPrecedence(v);
}

int32_t navAgentBindingsAllowedAreaMask(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return static_cast<int32_t>(a->allowedAreaMask);
}

void navAgentBindingsAllowedAreaMaskSet(ManagedObject* self, int32_t v) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    a->setAllowedAreaMask(static_cast<uint32_t>(v));
}

uint8_t navAgentBindingsCrossLinksAutomatically(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return bindingBoolResult(a->crossLinksAutomatically != 0);
}

void navAgentBindingsCrossLinksAutomaticallySet(ManagedObject* self, uint32_t word) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    const bool v = bindingBoolArgument(word);
    a->setCrossLinksAutomatically(v);
}

uint8_t navAgentBindingsBrakeBeforeEnd(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return bindingBoolResult(a->brakeBeforeEnd != 0);
}

void navAgentBindingsBrakeBeforeEndSet(ManagedObject* self, uint32_t word) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    const bool v = bindingBoolArgument(word);
    a->setBrakeBeforeEnd(v);
}

uint8_t navAgentBindingsReplanWhenInvalid(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return bindingBoolResult(a->replanWhenInvalid != 0);
}

void navAgentBindingsReplanWhenInvalidSet(ManagedObject* self, uint32_t word) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    const bool v = bindingBoolArgument(word);
    a->setReplanWhenInvalid(v);
}

uint8_t navAgentBindingsDrivesPosition(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return bindingBoolResult((a->flags & kNavAgentDrivesPosition) != 0);
}

void navAgentBindingsDrivesPositionSet(ManagedObject* self, uint32_t word) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    const bool v = bindingBoolArgument(word);
    a->setDrivesPosition(v);
}

uint8_t navAgentBindingsDrivesRotation(ManagedObject* self) {
    const NavAgentComponent* a = navAgentBindingsSelf(self);
    return bindingBoolResult((a->flags & kNavAgentDrivesRotation) != 0);
}

void navAgentBindingsDrivesRotationSet(ManagedObject* self, uint32_t word) {
    NavAgentComponent* a = navAgentBindingsSelf(self);
    const bool v = bindingBoolArgument(word);
    a->setDrivesRotation(v);
}

// ---- commands and queries ----

uint8_t navAgentBindingsTravelTo(ManagedObject* self, const Vector3* target) {
    return bindingBoolResult(navAgentBindingsSelf(self)->travelTo(*target));
}

void navAgentBindingsDestination(ManagedObject* self, Vector3* out) {
    *out = navAgentBindingsSelf(self)->getDestination();
}

void navAgentBindingsPathEnd(ManagedObject* self, Vector3* out) {
    *out = navAgentBindingsSelf(self)->getPathEnd();
}

void navAgentBindingsSimulatedPosition(ManagedObject* self, Vector3* out) {
    *out = navAgentBindingsSelf(self)->getSimulatedPosition();
}

void navAgentBindingsSetSimulatedPosition(ManagedObject* self, const Vector3* position) {
    navAgentBindingsSelf(self)->setSimulatedPosition(*position);
}

void navAgentBindingsNextCorner(ManagedObject* self, Vector3* out) {
    *out = navAgentBindingsSelf(self)->getNextCorner();
}

void navAgentBindingsVelocity(ManagedObject* self, Vector3* out) {
    *out = navAgentBindingsSelf(self)->getVelocity();
}

void navAgentBindingsSetVelocity(ManagedObject* self, const Vector3* velocity) {
    navAgentBindingsSelf(self)->setVelocity(*velocity);
}

void navAgentBindingsPlannedVelocity(ManagedObject* self, Vector3* out) {
    *out = navAgentBindingsSelf(self)->getPlannedVelocity();
}

float navAgentBindingsDistanceLeft(ManagedObject* self) {
    return navAgentBindingsSelf(self)->getDistanceLeft();
}

uint8_t navAgentBindingsIsCrossingLink(ManagedObject* self) {
    return bindingBoolResult(navAgentBindingsSelf(self)->isCrossingLink());
}

void navAgentBindingsSetCurrentLinkUsable(ManagedObject* self, uint32_t usable) {
    navAgentBindingsSelf(self)->setCurrentLinkActive(bindingBoolArgument(usable));
}

uint8_t navAgentBindingsCurrentLinkInfo(ManagedObject* self, NavLinkCrossingInfo* out) {
    return bindingBoolResult(navAgentBindingsSelf(self)->getCurrentLinkInfo(*out));
}

uint8_t navAgentBindingsNextLinkInfo(ManagedObject* self, NavLinkCrossingInfo* out) {
    return bindingBoolResult(navAgentBindingsSelf(self)->getNextLinkInfo(*out));
}

void navAgentBindingsFinishLinkCrossing(ManagedObject* self) {
    navAgentBindingsSelf(self)->finishLinkCrossing();
}

uint8_t navAgentBindingsHasPath(ManagedObject* self) {
    return bindingBoolResult(navAgentBindingsSelf(self)->hasPath());
}

uint8_t navAgentBindingsIsPlanning(ManagedObject* self) {
    return bindingBoolResult(navAgentBindingsSelf(self)->isPlanning());
}

uint8_t navAgentBindingsIsPathOutdated(ManagedObject* self) {
    return bindingBoolResult(navAgentBindingsSelf(self)->isPathOutdated());
}

int32_t navAgentBindingsPathStatus(ManagedObject* self) {
    return navAgentBindingsSelf(self)->getPathStatus();
}

uint8_t navAgentBindingsTeleport(ManagedObject* self, const Vector3* position) {
    return bindingBoolResult(navAgentBindingsSelf(self)->teleport(*position));
}

void navAgentBindingsDisplace(ManagedObject* self, const Vector3* offset) {
    navAgentBindingsSelf(self)->displace(*offset);
}

void navAgentBindingsHalt(ManagedObject* self, uint32_t freeze) {
    navAgentBindingsSelf(self)->halt(bindingBoolArgument(freeze));
}

void navAgentBindingsProceed(ManagedObject* self) {
    navAgentBindingsSelf(self)->proceed();
}

void navAgentBindingsClearPath(ManagedObject* self) {
    navAgentBindingsSelf(self)->clearPath();
}

uint8_t navAgentBindingsAssignPath(ManagedObject* self, ManagedObject* path) {
    NavAgentComponent* agent = navAgentBindingsSelf(self);
    return bindingBoolResult(agent->setPath(navigationBindingsRequiredPath(path)));
}

void navAgentBindingsCopyPath(ManagedObject* self, ManagedObject* path) {
    const NavAgentComponent* agent = navAgentBindingsSelf(self);
    agent->getPath(navigationBindingsRequiredPath(path));
}

uint8_t navAgentBindingsNearestBoundaryEdge(ManagedObject* self, NavSurfaceHit* hit) {
    return bindingBoolResult(navAgentBindingsSelf(self)->nearestBoundaryEdge(*hit));
}

uint8_t navAgentBindingsCastRay(ManagedObject* self, const Vector3* target, NavSurfaceHit* hit) {
    return bindingBoolResult(navAgentBindingsSelf(self)->castRay(*target, *hit));
}

uint8_t navAgentBindingsPlanPathTo(ManagedObject* self, const Vector3* target, ManagedObject* path) {
    const NavAgentComponent* agent = navAgentBindingsSelf(self);
    return bindingBoolResult(agent->planPathTo(*target, navigationBindingsRequiredPath(path)) > 0);
}

uint8_t navAgentBindingsProbeAlongPath(ManagedObject* self, int32_t mask, float maxDistance,
                                       NavSurfaceHit* hit) {
    const NavAgentComponent* agent = navAgentBindingsSelf(self);
    return bindingBoolResult(agent->probeAlongPath(static_cast<uint32_t>(mask), maxDistance, *hit));
}

void navAgentBindingsSetAreaTravelCost(ManagedObject* self, int32_t area, float cost) {
    navAgentBindingsSelf(self)->setAreaTravelCost(area, cost);
}

float navAgentBindingsAreaTravelCost(ManagedObject* self, int32_t area) {
    return navAgentBindingsSelf(self)->getAreaTravelCost(area);
}

const BindingEntry kNavAgentBindings[] = {
    {"VireoEngine.NavAgentComponent::get_Radius", reinterpret_cast<const void*>(&navAgentBindingsRadius)},
    {"VireoEngine.NavAgentComponent::set_Radius", reinterpret_cast<const void*>(&navAgentBindingsRadiusSet)},
    {"VireoEngine.NavAgentComponent::get_Height", reinterpret_cast<const void*>(&navAgentBindingsHeight)},
    {"VireoEngine.NavAgentComponent::set_Height", reinterpret_cast<const void*>(&navAgentBindingsHeightSet)},
    {"VireoEngine.NavAgentComponent::get_GroundOffset",
     reinterpret_cast<const void*>(&navAgentBindingsGroundOffset)},
    {"VireoEngine.NavAgentComponent::set_GroundOffset",
     reinterpret_cast<const void*>(&navAgentBindingsGroundOffsetSet)},
    {"VireoEngine.NavAgentComponent::get_Speed", reinterpret_cast<const void*>(&navAgentBindingsSpeed)},
    {"VireoEngine.NavAgentComponent::set_Speed", reinterpret_cast<const void*>(&navAgentBindingsSpeedSet)},
    {"VireoEngine.NavAgentComponent::get_TurnSpeed",
     reinterpret_cast<const void*>(&navAgentBindingsTurnSpeed)},
    {"VireoEngine.NavAgentComponent::set_TurnSpeed",
     reinterpret_cast<const void*>(&navAgentBindingsTurnSpeedSet)},
    {"VireoEngine.NavAgentComponent::get_Acceleration",
     reinterpret_cast<const void*>(&navAgentBindingsAcceleration)},
    {"VireoEngine.NavAgentComponent::set_Acceleration",
     reinterpret_cast<const void*>(&navAgentBindingsAccelerationSet)},
    {"VireoEngine.NavAgentComponent::get_ArrivalDistance",
     reinterpret_cast<const void*>(&navAgentBindingsArrivalDistance)},
    {"VireoEngine.NavAgentComponent::set_ArrivalDistance",
     reinterpret_cast<const void*>(&navAgentBindingsArrivalDistanceSet)},
    {"VireoEngine.NavAgentComponent::get_AvoidanceLevel",
     reinterpret_cast<const void*>(&navAgentBindingsAvoidanceLevel)},
    {"VireoEngine.NavAgentComponent::set_AvoidanceLevel",
     reinterpret_cast<const void*>(&navAgentBindingsAvoidanceLevelSet)},
    {"VireoEngine.NavAgentComponent::get_Precedence",
     reinterpret_cast<const void*>(&navAgentBindingsPrecedence)},
    {"VireoEngine.NavAgentComponent::set_Precedence",
     reinterpret_cast<const void*>(&navAgentBindingsPrecedenceSet)},
    {"VireoEngine.NavAgentComponent::get_AllowedAreaMask",
     reinterpret_cast<const void*>(&navAgentBindingsAllowedAreaMask)},
    {"VireoEngine.NavAgentComponent::set_AllowedAreaMask",
     reinterpret_cast<const void*>(&navAgentBindingsAllowedAreaMaskSet)},
    {"VireoEngine.NavAgentComponent::get_CrossLinksAutomatically",
     reinterpret_cast<const void*>(&navAgentBindingsCrossLinksAutomatically)},
    {"VireoEngine.NavAgentComponent::set_CrossLinksAutomatically",
     reinterpret_cast<const void*>(&navAgentBindingsCrossLinksAutomaticallySet)},
    {"VireoEngine.NavAgentComponent::get_BrakeBeforeEnd",
     reinterpret_cast<const void*>(&navAgentBindingsBrakeBeforeEnd)},
    {"VireoEngine.NavAgentComponent::set_BrakeBeforeEnd",
     reinterpret_cast<const void*>(&navAgentBindingsBrakeBeforeEndSet)},
    {"VireoEngine.NavAgentComponent::get_ReplanWhenInvalid",
     reinterpret_cast<const void*>(&navAgentBindingsReplanWhenInvalid)},
    {"VireoEngine.NavAgentComponent::set_ReplanWhenInvalid",
     reinterpret_cast<const void*>(&navAgentBindingsReplanWhenInvalidSet)},
    {"VireoEngine.NavAgentComponent::get_DrivesPosition",
     reinterpret_cast<const void*>(&navAgentBindingsDrivesPosition)},
    {"VireoEngine.NavAgentComponent::set_DrivesPosition",
     reinterpret_cast<const void*>(&navAgentBindingsDrivesPositionSet)},
    {"VireoEngine.NavAgentComponent::get_DrivesRotation",
     reinterpret_cast<const void*>(&navAgentBindingsDrivesRotation)},
    {"VireoEngine.NavAgentComponent::set_DrivesRotation",
     reinterpret_cast<const void*>(&navAgentBindingsDrivesRotationSet)},
    {"VireoEngine.NavAgentComponent::TravelToByRef",
     reinterpret_cast<const void*>(&navAgentBindingsTravelTo)},
    {"VireoEngine.NavAgentComponent::GetDestinationByRef",
     reinterpret_cast<const void*>(&navAgentBindingsDestination)},
    {"VireoEngine.NavAgentComponent::GetPathEndByRef",
     reinterpret_cast<const void*>(&navAgentBindingsPathEnd)},
    {"VireoEngine.NavAgentComponent::GetSimulatedPositionByRef",
     reinterpret_cast<const void*>(&navAgentBindingsSimulatedPosition)},
    {"VireoEngine.NavAgentComponent::SetSimulatedPositionByRef",
     reinterpret_cast<const void*>(&navAgentBindingsSetSimulatedPosition)},
    {"VireoEngine.NavAgentComponent::GetNextCornerByRef",
     reinterpret_cast<const void*>(&navAgentBindingsNextCorner)},
    {"VireoEngine.NavAgentComponent::GetVelocityByRef",
     reinterpret_cast<const void*>(&navAgentBindingsVelocity)},
    {"VireoEngine.NavAgentComponent::SetVelocityByRef",
     reinterpret_cast<const void*>(&navAgentBindingsSetVelocity)},
    {"VireoEngine.NavAgentComponent::GetPlannedVelocityByRef",
     reinterpret_cast<const void*>(&navAgentBindingsPlannedVelocity)},
    {"VireoEngine.NavAgentComponent::get_DistanceLeft",
     reinterpret_cast<const void*>(&navAgentBindingsDistanceLeft)},
    {"VireoEngine.NavAgentComponent::get_IsCrossingLink",
     reinterpret_cast<const void*>(&navAgentBindingsIsCrossingLink)},
    {"VireoEngine.NavAgentComponent::SetCurrentLinkUsable",
     reinterpret_cast<const void*>(&navAgentBindingsSetCurrentLinkUsable)},
    {"VireoEngine.NavAgentComponent::GetCurrentLinkInfo",
     reinterpret_cast<const void*>(&navAgentBindingsCurrentLinkInfo)},
    {"VireoEngine.NavAgentComponent::GetNextLinkInfo",
     reinterpret_cast<const void*>(&navAgentBindingsNextLinkInfo)},
    {"VireoEngine.NavAgentComponent::FinishLinkCrossing",
     reinterpret_cast<const void*>(&navAgentBindingsFinishLinkCrossing)},
    {"VireoEngine.NavAgentComponent::get_HasPath", reinterpret_cast<const void*>(&navAgentBindingsHasPath)},
    {"VireoEngine.NavAgentComponent::get_IsPlanning",
     reinterpret_cast<const void*>(&navAgentBindingsIsPlanning)},
    {"VireoEngine.NavAgentComponent::get_IsPathOutdated",
     reinterpret_cast<const void*>(&navAgentBindingsIsPathOutdated)},
    {"VireoEngine.NavAgentComponent::get_PathState",
     reinterpret_cast<const void*>(&navAgentBindingsPathStatus)},
    {"VireoEngine.NavAgentComponent::TeleportByRef",
     reinterpret_cast<const void*>(&navAgentBindingsTeleport)},
    {"VireoEngine.NavAgentComponent::DisplaceByRef",
     reinterpret_cast<const void*>(&navAgentBindingsDisplace)},
    {"VireoEngine.NavAgentComponent::Halt", reinterpret_cast<const void*>(&navAgentBindingsHalt)},
    {"VireoEngine.NavAgentComponent::Proceed", reinterpret_cast<const void*>(&navAgentBindingsProceed)},
    {"VireoEngine.NavAgentComponent::ClearPath", reinterpret_cast<const void*>(&navAgentBindingsClearPath)},
    {"VireoEngine.NavAgentComponent::AssignPath", reinterpret_cast<const void*>(&navAgentBindingsAssignPath)},
    {"VireoEngine.NavAgentComponent::CopyPath", reinterpret_cast<const void*>(&navAgentBindingsCopyPath)},
    {"VireoEngine.NavAgentComponent::NearestBoundaryEdge",
     reinterpret_cast<const void*>(&navAgentBindingsNearestBoundaryEdge)},
    {"VireoEngine.NavAgentComponent::CastRayByRef", reinterpret_cast<const void*>(&navAgentBindingsCastRay)},
    {"VireoEngine.NavAgentComponent::PlanPathToByRef",
     reinterpret_cast<const void*>(&navAgentBindingsPlanPathTo)},
    {"VireoEngine.NavAgentComponent::ProbeAlongPath",
     reinterpret_cast<const void*>(&navAgentBindingsProbeAlongPath)},
    {"VireoEngine.NavAgentComponent::SetAreaTravelCost",
     reinterpret_cast<const void*>(&navAgentBindingsSetAreaTravelCost)},
    {"VireoEngine.NavAgentComponent::GetAreaTravelCost",
     reinterpret_cast<const void*>(&navAgentBindingsAreaTravelCost)},
};
static_assert(sizeof(kNavAgentBindings) / sizeof(BindingEntry) <= 63);

} // namespace

void registerNavAgentBindings() {
    registerBindingRows<kNavAgentBindings>();
}

} // namespace vireo
