#pragma once
// A rigid body of a low-level scene's dynamics world: its pose and velocities, mass, damping and speed
// limits, the lists of the constraints and pairs it owns, the broad-phase proxies of its shapes, and the
// island and solver links the dynamics step uses. Bodies are type-3 records of the world's body pool.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/lowlevel/LowLevelList.h"
#include "physics-sdk/lowlevel/ProxyIndexList.h"

#include <cstdint>

namespace vireo::physicssdk {

class DynamicsWorld;
struct SolverBody;

inline constexpr uint32_t kLowLevelTypeBody = 3;

// The body descriptor, 30 words; lowLevelInitBodyDescriptor gives its defaults.
struct LowLevelBodyDescriptor {
    uint32_t flags;              // word 0
    Vector3 position;            // words 1-3
    Quaternion orientation;      // words 4-7 (x, y, z, w; w = 1 by default)
    Vector3 linearVelocity;      // words 8-10
    Vector3 angularVelocity;     // words 11-13
    Vector3 linearAcceleration;  // words 14-16
    Vector3 angularAcceleration; // words 17-19
    Vector3 inverseInertia;      // words 20-22, the body-frame diagonal
    float inverseMass;           // word 23
    float linearSpeedLimit;      // word 24 (the large default: none)
    float angularSpeedLimit;     // word 25 (the large default: none)
    float linearDamping;         // word 26
    float angularDamping;        // word 27
    uint32_t iterationCount;     // word 28 (4 by default)
    float reportThreshold;       // word 29 (the large default: no reports)
};
static_assert(sizeof(LowLevelBodyDescriptor) == 30 * 4, "the body descriptor is 30 words");

class LowLevelBody {
public:
    LowLevelBody(DynamicsWorld* world, uint32_t index);
    virtual ~LowLevelBody();
    LowLevelBody(const LowLevelBody&) = delete;
    LowLevelBody& operator=(const LowLevelBody&) = delete;

    uint32_t poolIndex() const { return index; }
    // (scene slot << 26) + (3 << 20) + index.
    LowLevelHandle handle() const;
    // Empties the lists, copies pose, velocities, mass, damping, limits, iteration count and report
    // threshold, and makes the body a one-body island.
    void loadFromDescriptor(const LowLevelBodyDescriptor& descriptor);
    // Gives the record back to the world's body pool.
    void release();
    // Stores the world's step stamp, marks every proxy of the body in the scene's dirtyProxies (so the
    // broad phase refreshes them), then copies the position and the quaternion (x, y, z, w).
    void setPose(const Vector3& newPosition, const Quaternion& newOrientation);
    // Sets the bit of every proxy of the body in the scene's dirtyProxies.
    void markProxiesUpdated();
    // Enters, or leaves, the world's list of listed bodies and sets, or clears, `listed`.
    void addToWorldList();
    void removeFromWorldList();
    // The speed limits as given (the square roots of the stored squares); the largest float for none.
    void setSpeedLimits(float linearLimit, float angularLimit);
    float linearSpeedLimit() const;
    float angularSpeedLimit() const;

    DynamicsWorld* world;
    uint32_t index;

    // Island links, rebuilt by every dynamics step: the next body of the island, the island's last body
    // and its body count (on the island's root).
    LowLevelBody* islandNext = nullptr;
    LowLevelBody* islandLast = nullptr;
    uint32_t islandCount = 1;

    Vector3 linearVelocity{0, 0, 0};
    Vector3 angularVelocity{0, 0, 0};
    Vector3 linearAcceleration{0, 0, 0}; // applied by each step's velocity integration
    Vector3 angularAcceleration{0, 0, 0};
    Vector3 solverLinearVelocity{0, 0, 0}; // the velocities the pose integration uses
    Vector3 solverAngularVelocity{0, 0, 0};
    Vector3 position{0, 0, 0};
    Quaternion orientation{0, 0, 0, 1};
    Vector3 inverseInertia{0, 0, 0}; // body-frame diagonal
    // Inertia the step's solve adds about every axis for the loads its joints carry (0 outside a solve).
    float addedInertia = 0;
    float inverseMass = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    float squaredLinearSpeedLimit;     // the largest float when there is no limit
    float squaredAngularSpeedLimit;    // likewise
    uint8_t limitsRotationPerStep = 0; // the angular limit is the largest rotation per step
    uint8_t excludedFromIslands = 0;
    uint8_t listed = 0;
    uint32_t iterationCount = 4;
    float reportThreshold;       // kNoReportThreshold: no contact force reports
    uint32_t stepStamp = 0;      // the world's step stamp at the last pose set
    uint32_t lastMovedStamp = 0; // the scene's dynamics stamp when the body last moved

    LowLevelListNode constraints;     // the joints linked to this body
    LowLevelListNode pairs;           // the pair records it owns
    ProxyIndexList proxies;           // broad-phase proxies of the shapes it carries
    SolverBody* solverBody = nullptr; // set while its island is solved
};

} // namespace vireo::physicssdk
