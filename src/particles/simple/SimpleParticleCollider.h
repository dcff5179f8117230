#pragma once
// SimpleParticleCollider (class 76): the particles of the emitter on its entity bounce off the colliders of
// the 3D physics world. Called by the emitter each frame after the animator: each particle's last step is
// cast as a ray through the physics query interface (no physics world: nothing is hit); a hit particle is
// reflected, put just off the surface, loses lifetime, may be removed, and both entities may be told.
//
// Stored layout (after the component base): bounceFactor, lifetimeLossOnCollision (f32), collisionMask (a
// layer mask), sendCollisionMessage (byte), align, minKillSpeed (f32).

#include "core/containers/DynamicArray.h"
#include "particles/simple/SimpleParticleEmitter.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

inline constexpr float kSimpleDefaultBounceFactor = 0.5f;
// A bounced particle is put this share of its size off the surface.
inline constexpr float kSimpleSurfaceOffsetFactor = 0.01f;

class SimpleParticleCollider : public Component {
public:
    static constexpr int32_t kClassId = 76;
    static constexpr char kClassName[] = "SimpleParticleCollider";

    SimpleParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);
    void reset() override;

    void update(DynamicArray<SimpleParticle>& particles, SimpleParticleState& state, float dt);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    float minKillSpeed = 0.0f;
    float bounceFactor = kSimpleDefaultBounceFactor;
    float lifetimeLossOnCollision = 0.0f;
    uint32_t collisionMask = 0xFFFFFFFFu;
    uint8_t sendCollisionMessage = 0;
};

void registerSimpleParticleColliderClass();

} // namespace vireo
