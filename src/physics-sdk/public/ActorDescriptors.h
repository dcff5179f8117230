#pragma once
// The records an application fills to create an actor and reads back from a live one: the actor's pose,
// groups, words, name and shape list, and for a dynamic actor the body's mass, mass frame, velocities,
// damping, sleep and solver settings. Both are plain records owned by the caller; the SDK reads them only
// while it creates the actor (the name text excepted, which it keeps by pointer).

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/public/SceneInterfaces.h"

#include <cstdint>

namespace vireo::physicssdk {

// The wake counter a body starts with and that an automatic wake-up raises it to (seconds of simulation
// before the body may fall asleep).
inline constexpr float kWakeCounterResetValue = 0.4f;
// The one large finite float that stands for "no limit": unbreakable joints, unlimited forces, report
// thresholds, unbounded query distances.
inline constexpr float kLargeBound = 1.0e34f;
// The angular damping a body descriptor starts with.
inline constexpr float kDefaultAngularDamping = 0.05f;
// A body descriptor's default flag word.
inline constexpr uint32_t kBodyDescriptorDefaultFlags = 0x900;
// A body descriptor's default solver pass count, and the largest one allowed.
inline constexpr uint32_t kDefaultSolverPassCount = 4;
inline constexpr uint32_t kMaxSolverPassCount = 255;
// Actor flag: mass from shapes takes the inertia about the actor origin instead of the centre of mass.
inline constexpr uint32_t kActorFlagInertiaAboutOrigin = 16;
// Shape flags that keep a shape out of the actor's mass properties (and its sweeps).
inline constexpr uint32_t kShapeFlagsNoMass = 1 | 2 | 4;
// Actor descriptor types: both create the listed shapes; the first also warns about a static actor with
// several shapes. Any other type creates no shapes.
inline constexpr uint32_t kActorTypeWarnStatic = 1;
inline constexpr uint32_t kActorTypeQuiet = 2;
// The body groups an actor may be in: 0 to this value minus 1.
inline constexpr uint32_t kBodyGroupCount = 32;

struct BodyDescriptor {
    BodyDescriptor() { setToDefault(); }
    // Every field to its default.
    void setToDefault();
    // The body's own rules: no negative mass, wake counter, damping, motion or report threshold (a
    // non-finite one is refused as well), a pass count of 1 to 255 and a finite mass frame.
    bool isValid() const;

    Matrix3x4 massFrame;
    Vector3 principalInertia; // the zero vector: mass properties come from the shapes
    float mass;
    Vector3 linearVelocity;
    Vector3 angularVelocity;
    float wakeCountdown;
    float linearDamping;
    float angularDamping;
    float angularSpeedLimit; // not above 0: the SDK's default
    float motionThreshold;
    uint32_t flags;
    float restLinearSpeed;     // not above 0: the SDK's default
    float restAngularSpeed;    // not above 0: the SDK's default
    uint32_t solverPassCount;  // 1-255
    float restEnergyThreshold; // negative: the SDK's default
    float sleepDamping;
    float reportThreshold;
};

// The shape descriptors of an actor descriptor, in order. Its storage comes from the general heap (the
// descriptor is its caller's, not the SDK's) and grows to 2n + 2 entries when full.
class ShapeDescriptorList {
public:
    ShapeDescriptorList() = default;
    ~ShapeDescriptorList() { release(); }
    ShapeDescriptorList(const ShapeDescriptorList&) = delete;
    ShapeDescriptorList& operator=(const ShapeDescriptorList&) = delete;

    // Appends; false (and the list unchanged) when the storage cannot grow.
    bool pushBack(const ShapeDescriptor* shape);
    void clear() { m_count = 0; }
    void release();
    uint32_t size() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    const ShapeDescriptor* at(uint32_t index) const { return m_entries[index]; }
    const ShapeDescriptor* const* begin() const { return m_entries; }

private:
    const ShapeDescriptor** m_entries = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

struct ActorDescriptor {
    ActorDescriptor() { setToDefault(); }
    // Every field to its default; the shape list is emptied (its storage kept).
    void setToDefault();
    // The actor's rules, in order: density, body, pose and body group; then for types 1 and 2 the shapes'
    // own rules and the mass rules (density or mass, inertia).
    bool isValid() const;
    bool isDynamic() const { return body != nullptr; }

    Matrix3x4 worldPose;
    const BodyDescriptor* body; // null for a static actor
    float density;
    uint32_t flags;
    uint16_t group;
    uint16_t bodyGroup; // 0-31; 0 for a static actor
    uint32_t sharedShapeWord;
    uint16_t auxiliaryWord;
    void* userData;
    const char* name;
    void* compartment;
    uint32_t type;
    ShapeDescriptorList shapes;
};

} // namespace vireo::physicssdk
