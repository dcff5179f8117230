#pragma once
// SimpleParticleAnimator (class 12): ages and moves the particles of the emitter on its entity, called by
// the emitter each frame after emission: forces, damping, a turning of the velocity about an axis, size
// growth and a five-key colour ramp over each particle's life; it removes dead particles, rebuilds the
// bounds and can destroy its entity once emission is over and the last particle has died.
//
// Stored layout (after the component base): animateColor (byte), align, colorKeys 0-4 (colour records),
// worldRotationAxis, localRotationAxis (Vector3), sizeGrowth (f32), randomForce, force (Vector3), damping
// (f32), suspended (byte), autoDestruct (byte: 1 when not 0). damping is limited to [0, 1] after every
// transfer.

#include "core/containers/DynamicArray.h"
#include "math/Color.h"
#include "particles/simple/SimpleParticleEmitter.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

inline constexpr int32_t kSimpleColorKeys = 5;
// The delay before a self-destroying entity goes.
inline constexpr float kSimpleAutoDestructDelay = 0.0f;
// Subtracted from 4 so that the ramp's last segment has a next key.
inline constexpr float kSimpleColorRampEpsilon = 1.0e-4f;
inline constexpr int32_t kSimpleAutoDestructOff = 0;
inline constexpr int32_t kSimpleAutoDestructArmed = 1;
inline constexpr int32_t kSimpleAutoDestructSeenParticles = 2;

class SimpleParticleAnimator : public Component {
public:
    static constexpr int32_t kClassId = 12;
    static constexpr char kClassName[] = "SimpleParticleAnimator";

    SimpleParticleAnimator(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void update(DynamicArray<SimpleParticle>& particles, SimpleParticleState& state, float dt);
    bool willAutoDestruct(const SimpleParticleState& state) const;
    void animateParticles(DynamicArray<SimpleParticle>& particles, SimpleParticleState& state, float dt);
    void getColorKeys(ColorRGBA out[kSimpleColorKeys]) const;
    void setColorKeys(const ColorRGBA keys[kSimpleColorKeys]);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector3 worldRotationAxis{0.0f, 0.0f, 0.0f};
    Vector3 localRotationAxis{0.0f, 0.0f, 0.0f};
    Vector3 randomForce{0.0f, 0.0f, 0.0f};
    Vector3 force{0.0f, 0.0f, 0.0f};
    float damping = 1.0f;
    float sizeGrowth = 0.0f;
    ColorRGBA32 colorKeys[kSimpleColorKeys] = {{255, 255, 255, 10},
                                               {255, 255, 255, 180},
                                               {255, 255, 255, 255},
                                               {255, 255, 255, 180},
                                               {255, 255, 255, 10}};
    int32_t autoDestruct = kSimpleAutoDestructOff;
    uint8_t animateColor = 1;
    uint8_t suspended = 0;
};

// The colour a particle shows with t in [0, 4] of the ramp from keys[4] (t = 0) to keys[0] (t = 4).
ColorRGBA32 simpleColorRamp(const ColorRGBA32 keys[kSimpleColorKeys], float remainingLifetime,
                            float startLifetime);

void registerSimpleParticleAnimatorClass();

} // namespace vireo
