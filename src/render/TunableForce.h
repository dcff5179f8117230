#pragma once
// TunableComponent (class 182): a scene source of a wind-like force. Every enabled, active instance is in
// one global list; a consumer (terrain details and trees, particles) sums their forces at a box: a
// direction scaled by strength in x, y, z and a scalar strength in w, both carried by a travelling wave.
// Mode 0 is directional (along the owner's local +z); any other mode is spherical (away from the owner,
// fading out at the radius).
//
// gradientNoise2D, the two-dimensional gradient noise the terrain code uses, lies here too.

#include "core/containers/ListNode.h"
#include "math/Bounds.h"
#include "math/Vector.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

inline constexpr float kDefaultForceRadius = 20.0f;
inline constexpr float kDefaultWaveAmplitude = 0.5f;
inline constexpr float kDefaultWaveRate = 1.0f;
// The sample point lies this many box heights above the box centre.
inline constexpr float kForceSampleHeight = 0.5f;
inline constexpr float kWavePositionScale = 0.1f;
inline constexpr float kWaveTimeScale = 2.0f;
inline constexpr float kWaveFrequencyA = 0.5f;
inline constexpr float kWaveFrequencyB = 2.0f;
inline constexpr float kWaveSumScale = 1.0f / 3.0f;
inline constexpr float kWaveBias = 1.0f;
inline constexpr Vector3 kForceLocalAxis{0.0f, 0.0f, 1.0f};

class TunableComponent;

struct TunableListNode : ListNode {
    TunableComponent* owner = nullptr;
};

class TunableComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 182;
    static constexpr char kClassName[] = "TunableComponent";

    TunableComponent(MemoryLabel label, ObjectCreationMode mode);
    // Out of the list first.
    ~TunableComponent() override;
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The force at the box at time seconds.
    Vector4 computeForce(const CenterExtentBox& box, float time);
    // At the front of the list (moved there when listed already).
    void insertIntoList();
    void removeFromList();
    bool isListed() const { return listNode.isLinked(); }

    int32_t mode = 0;
    float radius = kDefaultForceRadius;
    float directionalStrength = 1.0f;
    float scalarStrength = 1.0f;
    float waveAmplitude = kDefaultWaveAmplitude;
    float waveRate = kDefaultWaveRate;
    TunableListNode listNode;

protected:
    void onEnable() override { insertIntoList(); }
    void onDisable() override { removeFromList(); }
};

// The sentinel of the global list.
ListNode& getTunableComponentList();
// (0, 0, 0, 0) plus every listed component's force at the box, at the time since the scene was loaded.
Vector4 sumTunableForces(ListNode& list, const CenterExtentBox& box);
// Improved gradient noise in two dimensions, mirrored about both axes; 0 at every integer pair and for
// infinite or NaN coordinates.
float gradientNoise2D(float x, float y);

Object* createTunableComponent(MemoryLabel label, ObjectCreationMode mode);
void registerTunableComponentClassCallbacks();

} // namespace vireo
