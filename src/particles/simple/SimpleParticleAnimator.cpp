/*
 * Ages, colours, pushes and moves an emitter's particles each frame, and drops the dead ones. The
 * emitter calls update after emission and before the collider, which works out each particle's
 * last step from the position and velocity left here. The shared SimpleParticleState brings the
 * emission flags in and takes the rebuilt bounds and the largest size out. An empty array ends the
 * update early and is the moment at which the entity may be scheduled for destruction.
 */
#include "particles/simple/SimpleParticleAnimator.h"

#include "core/containers/NumericHelpers.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/DelayedCallManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

uint32_t animatorWord(const ColorRGBA32& c) {
    uint32_t w = 0;
    std::memcpy(&w, &c, sizeof(w));
    return w;
}

ColorRGBA32 animatorColor(uint32_t w) {
    ColorRGBA32 c;
    std::memcpy(&c, &w, sizeof(w));
    return c;
}

// (1 + growth) raised to t. A growth below -1 would raise a negative base (not a number): the size
// shrinks to nothing instead.
float animatorGrowth(float sizeGrowth, float t) {
    // As a power, the growth multiplies up to the same size however time is cut: 0.5 gives 1.5 *
    // 1.5 = 2.25 after two seconds, in one step or many.
    const float base = 1.0f + sizeGrowth;
    return base > 0.0f ? std::pow(base, t) : 0.0f;
}

constexpr const char* kAnimatorColorKeyNames[kSimpleColorKeys] = {"colorKey0", "colorKey1", "colorKey2",
                                                                  "colorKey3", "colorKey4"};

} // namespace

ColorRGBA32 simpleColorRamp(const ColorRGBA32 keys[kSimpleColorKeys], float remainingLifetime,
                            float startLifetime) {
    const float top = 4.0f - kSimpleColorRampEpsilon;
    float t = remainingLifetime * 4.0f / startLifetime;
    // A lifetime that is not a number (or a negative one) shows the colour near death rather than read
    // past the keys.
    if (!(t >= 0.0f)) {
        t = 0.0f;
    }
    // A new particle can hold more remaining than starting lifetime, and a start of 0 divides to
    // infinity; the cap puts both in segment 3, so the index 4 - (j + 1) stays at 0 or above.
    t = std::fmin(t, top);
    const auto j = static_cast<int32_t>(t);
    // With 6.25 of 10 seconds left, t is 2.5, j is 2 and w is 128, which is halfway from keys[2]
    // to keys[1].
    const auto w = static_cast<uint32_t>((t - static_cast<float>(j)) * 255.0f + 0.5f);
    const uint32_t a = animatorWord(keys[4 - j]);
    const uint32_t b = animatorWord(keys[4 - (j + 1)]);
    // Each lane blends two channels at once, with eight spare bits above each. A negative
    // difference wraps and adding a brings it back: 200 towards 100 at w = 128 gives 200 - 50 =
    // 150. The masks drop the fractions and wrapped bits.
    const uint32_t lane1 =
        (((((b & 0x00FF00FFu) - (a & 0x00FF00FFu)) * w) >> 8) + (a & 0x00FF00FFu)) & 0x00FF00FFu;
    const uint32_t lane2 =
        ((((b >> 8) & 0x00FF00FFu) - ((a & 0xFF00FF00u) >> 8)) * w + (a & 0xFF00FF00u)) & 0xFF00FF00u;
    return animatorColor(lane1 | lane2);
}

SimpleParticleAnimator::SimpleParticleAnimator(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode) {}

Object* SimpleParticleAnimator::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SimpleParticleAnimator, label, label, mode);
}

bool SimpleParticleAnimator::willAutoDestruct(const SimpleParticleState& state) const {
    // Once particles have been seen the emission flags no longer matter; while merely armed,
    // emission must have started and then stopped. The emitter asks this too, before it repeats a
    // single burst.
    return autoDestruct != kSimpleAutoDestructOff && isGameRunning() &&
           (autoDestruct == kSimpleAutoDestructSeenParticles ||
            (state.hasEmitted != 0 && state.emitting == 0));
}

void SimpleParticleAnimator::update(DynamicArray<SimpleParticle>& particles, SimpleParticleState& state,
                                    float dt) {
    if (particles.empty()) {
        if (willAutoDestruct(state) && getEntity() != nullptr) {
            scheduleDestroyObject(getEntity(), kSimpleAutoDestructDelay);
        }
        return;
    }
    // Comes before the suspended test, so a suspended animator still records that particles have
    // existed.
    if (autoDestruct == kSimpleAutoDestructArmed) {
        autoDestruct = kSimpleAutoDestructSeenParticles;
    }
    if (suspended != 0) {
        return;
    }
    // grow can only widen the box, so it is emptied before the survivors are added again.
    state.emptyBounds();
    animateParticles(particles, state, dt);
    // A shrinking particle is largest at birth. Otherwise the size after the longest lifetime is
    // the bound: growth 1 over 3 seconds gives 8 times the start size.
    state.maxReachedSize = sizeGrowth < 0.0f
                               ? state.maxStartSize
                               : animatorGrowth(sizeGrowth, state.lifetimeLimit) * state.maxStartSize;
}

void SimpleParticleAnimator::animateParticles(DynamicArray<SimpleParticle>& particles,
                                              SimpleParticleState& state, float dt) {
    const Vector3 f = force * dt;
    const Vector3 r = randomForce * dt;
    // Raising to dt makes damping a factor per second: 0.5 halves the velocity in one second at
    // any frame rate.
    const float damp = std::pow(damping, dt);
    const float grow = animatorGrowth(sizeGrowth, dt);
    Transform* transform =
        getEntity() != nullptr ? static_cast<Transform*>(getEntity()->getTransform()) : nullptr;
    const Quaternion q = transform != nullptr ? transform->getWorldRotation() : kQuaternionIdentity;
    ColumnMatrix3x3 m;
    Vector3 axis;
    // Both axes are brought into the space the particles are simulated in: the local one is turned
    // by the entity's rotation, or the world one by its inverse.
    if (state.worldSpace != 0) {
        quaternionToMatrix3x3(q, m);
        m.multiplyVector3(axis, localRotationAxis);
        axis = axis + worldRotationAxis;
    } else {
        quaternionToMatrix3x3(conjugateQuaternion(q), m);
        m.multiplyVector3(axis, worldRotationAxis);
        axis = axis + localRotationAxis;
    }
    axis = axis * dt;
    RandomGenerator& random = getParticleAnimatorRandom();
    for (size_t i = 0; i < particles.size();) {
        SimpleParticle& p = particles[i];
        p.remainingLifetime -= dt;
        // A lifetime that is not a number counts as run out.
        if (!(p.remainingLifetime > 0.0f)) {
            // The last particle fills the gap and i stays put, so that particle is aged next in
            // this slot. The order of the array is not kept.
            p = particles.back();
            particles.popBack();
            continue;
        }
        if (animateColor != 0) {
            p.color = simpleColorRamp(colorKeys, p.remainingLifetime, p.startLifetime);
        }
        // The old velocity is damped before the forces are added, and the position then moves by
        // the final velocity. The collider depends on this when it subtracts velocity * dt to find
        // where the step began.
        p.velocity = p.velocity * damp + f + random.inBox(r);
        p.velocity = p.velocity + crossVector3(axis, p.velocity);
        p.position = p.position + p.velocity * dt;
        p.size *= grow;
        state.grow(p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
}

void SimpleParticleAnimator::getColorKeys(ColorRGBA out[kSimpleColorKeys]) const {
    for (int32_t k = 0; k < kSimpleColorKeys; ++k) {
        out[k] = ColorRGBA{colorKeys[k].r / 255.0f, colorKeys[k].g / 255.0f, colorKeys[k].b / 255.0f,
                           colorKeys[k].a / 255.0f};
    }
}

void SimpleParticleAnimator::setColorKeys(const ColorRGBA keys[kSimpleColorKeys]) {
    for (int32_t k = 0; k < kSimpleColorKeys; ++k) {
        colorKeys[k] = ColorRGBA32::fromColor(keys[k]);
    }
}

template <typename Kind> void SimpleParticleAnimator::transfer(Kind& kind) {
    Component::transfer(kind);
    kind.transfer(animateColor, "animateColor", 0);
    kind.align();
    for (int32_t k = 0; k < kSimpleColorKeys; ++k) {
        transferValueField(kind, colorKeys[k], kAnimatorColorKeyNames[k], 0x800);
    }
    transferValueField(kind, worldRotationAxis, "worldRotationAxis", 0);
    transferValueField(kind, localRotationAxis, "localRotationAxis", 0);
    kind.transfer(sizeGrowth, "sizeGrowth", 0x800);
    transferValueField(kind, randomForce, "randomForce", 0x800);
    transferValueField(kind, force, "force", 0x800);
    kind.transfer(damping, "damping", 0x800);
    kind.transfer(suspended, "suspended", 1);
    // The run-time "seen particles" value is stored as a plain 1.
    uint8_t destruct = autoDestruct != 0 ? 1 : 0;
    kind.transfer(destruct, "autoDestruct", 0);
    if constexpr (Kind::kIsReading) {
        // A run-time "seen particles" survives a read that keeps the switch on.
        autoDestruct = destruct == 0 ? kSimpleAutoDestructOff
                                     : (autoDestruct != 0 ? autoDestruct : kSimpleAutoDestructArmed);
    }
    kind.align();
    // std::clamp would let a value that is not a number through, so it becomes 1, which means no
    // damping.
    damping = std::clamp(std::isnan(damping) ? 1.0f : damping, 0.0f, 1.0f);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SimpleParticleAnimator, SimpleParticleAnimator::kClassName);

void registerSimpleParticleAnimatorClass() {
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(SimpleParticleAnimator::kClassId, Component::kClassId, SimpleParticleAnimator::kClassName,
                   static_cast<int32_t>(sizeof(SimpleParticleAnimator)), &SimpleParticleAnimator::create,
                   false);
}

} // namespace vireo
