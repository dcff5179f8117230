#pragma once
// NavAgentComponent (class 195): the scene component that makes an entity walk on the navigation mesh.
// It stores the agent's settings, joins the navigation manager's crowd while it is enabled and the game
// runs, keeps the crowd's copy of its parameters up to date, and follows its entity's Transform: it starts
// in the crowd at the transform's feet position and, each frame after the crowd update, moves and turns
// the transform (NavAgentOperations.cpp).
//
// Script input is checked here: NaN speeds and ground offsets and avoidance levels outside the crowd's
// five avoidance settings sets are refused with a report and leave the stored value as it was.

#include "math/Vector.h"
#include "navigation/mesh/NavMeshFormat.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

class Transform;
struct NavCrowdAgentSettings;
struct NavPathResult;
struct NavSurfaceHit;

// What a script learns of the off-mesh link an agent crosses or will cross (handed over by value, fields
// in this order); all zero when not filled.
struct NavLinkCrossingInfo {
    int32_t valid; // 1 when filled
    int32_t activated;
    int32_t ownerId; // the link's user value: the owning link component's instance id, 0 for none
    int32_t linkValue;
    Vector3 start;
    Vector3 end;
};

inline constexpr float kNavDefaultRadius = 0.5f;
inline constexpr float kNavDefaultHeight = 2.0f;
inline constexpr float kNavDefaultSpeed = 3.5f;
inline constexpr float kNavDefaultTurnSpeed = 120.0f;
inline constexpr float kNavDefaultAcceleration = 8.0f;
inline constexpr float kNavMaxAgentSpeed = 1.0e6f;
inline constexpr float kNavMinimumSize = 1.0e-5f;
inline constexpr int32_t kNavDefaultAvoidanceLevel = 4;
inline constexpr int32_t kNavDefaultPrecedence = 50;
inline constexpr int32_t kNavLowestPrecedence = 99;

// Bits of NavAgentComponent::flags.
inline constexpr uint8_t kNavAgentDrivesPosition = 0x01; // moves the transform
inline constexpr uint8_t kNavAgentDrivesRotation = 0x02; // turns the transform
inline constexpr uint8_t kNavAgentHolding = 0x04;        // within the arrival distance of the path end
inline constexpr uint8_t kNavAgentHalted = 0x08;         // stopped by halt
inline constexpr uint8_t kNavAgentFrozen = 0x10;         // halted with transform updates suspended
inline constexpr uint8_t kNavAgentHasDestination = 0x20; // sent somewhere by travelTo

class NavAgentComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 195;
    static constexpr char kClassName[] = "NavAgentComponent";

    NavAgentComponent(MemoryLabel label, ObjectCreationMode mode);
    ~NavAgentComponent() override;
    int32_t getClassId() const override { return kClassId; }
    static Object* produce(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // ---- settings and life cycle ----
    void resetToDefaults();
    void reset() override { resetFromBounds(); }
    // Radius, height and ground offset back to their defaults (the entity's bounds are a renderer's, a
    // layer above navigation).
    void resetFromBounds();
    void awake(int32_t mode) override;
    void validate() override { checkConsistency(); }
    // Clamps and repairs the stored settings (loaded values too): NaN counts as out of range.
    void checkConsistency();
    NavCrowdAgentSettings buildCrowdSettings();
    // Horizontal max(|sx|, |sz|) in x, |sy| in y of the transform's approximate world scale.
    Vector3 getScale();
    Vector3 getFeetPosition();
    void joinCrowd();
    void leaveCrowd();
    void reattach();
    void onNavMeshChanged();
    void onTransformChanged(uint32_t changeFlags);
    bool isInCrowd() const { return crowdHandle != -1; }

    // ---- property setters ----
    void setRadius(float value);
    void setHeight(float value);
    // NaN is refused with a report; other values are clamped to 0 .. kNavMaxAgentSpeed.
    void setSpeed(float value);
    void setAcceleration(float value);
    void setTurnSpeed(float value);
    void setPrecedence(int32_t value);
    // Levels outside 0-4 are refused with a report.
    void setAvoidanceLevel(int32_t value);
    void setCrossLinksAutomatically(bool value);
    void setBrakeBeforeEnd(bool value);
    void setAllowedAreaMask(uint32_t mask);
    void setReplanWhenInvalid(bool value) { replanWhenInvalid = value ? 1 : 0; }
    void setArrivalDistance(float value) { arrivalDistance = value; }
    // NaN is refused with a report.
    void setGroundOffset(float value);

    // ---- operations (NavAgentOperations.cpp) ----
    // False, leaving the destination as it was, when not in the crowd, the point is off the mesh or the
    // crowd refuses the request.
    bool travelTo(const Vector3& target);
    void clearPath();
    bool setPath(const NavPathResult& path);
    void getPath(NavPathResult& out) const;
    void halt(bool freeze);
    void proceed();
    bool teleport(const Vector3& position);
    // NaN offsets are refused with a report.
    void displace(const Vector3& offset);
    void setSimulatedPosition(const Vector3& point);
    Vector3 getSimulatedPosition();
    void setDrivesPosition(bool value);
    void setDrivesRotation(bool value);
    Vector3 getDestination() const;
    Vector3 getPathEnd() const;
    Vector3 getNextCorner();
    Vector3 getVelocity() const;
    void setVelocity(const Vector3& velocity);
    Vector3 getPlannedVelocity() const;
    float getDistanceLeft() const;
    bool hasPath() const;
    bool isPlanning() const;
    bool isPathOutdated() const;
    int32_t getPathStatus() const;
    bool isCrossingLink() const;
    void finishLinkCrossing();
    NavPolygonRef getCrossingLinkRef() const;
    void setCrossingLinkRef(NavPolygonRef ref);
    int planPathTo(const Vector3& target, NavPathResult& out) const;
    // Mesh queries from the corridor position with the agent's filter; false (with a report when not in
    // the crowd) when they find nothing.
    bool castRay(const Vector3& target, NavSurfaceHit& hit) const;
    bool nearestBoundaryEdge(NavSurfaceHit& hit) const;
    // Walks the corners of the path up to maxDistance with rays that allow only the areas of mask as
    // well; true with the hit when one meets a wall or a refused area.
    bool probeAlongPath(uint32_t mask, float maxDistance, NavSurfaceHit& hit) const;
    // The link being crossed; false (the record cleared) while not crossing one.
    bool getCurrentLinkInfo(NavLinkCrossingInfo& out) const;
    // The first link ahead on the path, never the polygon the agent stands on; false (cleared) when none.
    bool getNextLinkInfo(NavLinkCrossingInfo& out) const;
    // Only while crossing a link: switches the link being crossed off (its owner remembered) or the one
    // switched off through this agent back on, through its link component when one owns it, else in the
    // mesh's stored link.
    void setCurrentLinkActive(bool makeActive);
    // Refuses areas outside 0-31 with a report.
    void setAreaTravelCost(int32_t area, float cost);
    float getAreaTravelCost(int32_t area) const;

    // ---- per frame, after the crowd update ----
    void postCrowdUpdate();
    void applyMovement(float dt);

    // Stored fields, in the designed order.
    Vector3 destination;
    Vector3 requestedDestination;
    float radius = kNavDefaultRadius;
    float height = kNavDefaultHeight;
    float groundOffset = 0;
    float speed = kNavDefaultSpeed;
    float turnSpeed = kNavDefaultTurnSpeed;
    float heading;
    float acceleration = kNavDefaultAcceleration;
    float arrivalDistance = 0;
    int32_t crowdHandle = -1;
    int32_t linkOwnerId = 0;
    int32_t managerIndex = -1;
    int32_t targetPolygon = -1;
    int32_t avoidanceLevel = kNavDefaultAvoidanceLevel;
    uint32_t allowedAreaMask = 0xFFFFFFFFu;
    int32_t precedence = kNavDefaultPrecedence;
    uint8_t crossLinksAutomatically = 1;
    uint8_t brakeBeforeEnd = 1;
    uint8_t replanWhenInvalid = 1;
    uint8_t flags = kNavAgentDrivesPosition | kNavAgentDrivesRotation;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    Transform* transform();
    void pushCrowdSettings();
    void updateStopState(float distanceLeft);
    void checkReplan(float distanceLeft);
    void applyTurn(float dt, Transform& t);
    bool isFollowingPath() const;
    uint32_t currentPolygonFlags() const;
};

// The class callbacks of class 195: the class record, then the transform-changed handler at start-up.
void registerNavAgentComponentClass();

} // namespace vireo
