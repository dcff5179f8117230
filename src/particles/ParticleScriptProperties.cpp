// The particle system's script-facing properties: the setters that do more than store a value. The
// bindings wait for the frame's particle jobs before they call any of these.

#include "core/containers/NumericHelpers.h"
#include "particles/ParticleSystemComponent.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

namespace vireo {

namespace {

// The scalar is stored before the rebuild so that the fast forms are made from the new value.
// Nothing else in the curve is assigned here.
void particleSetMultiplier(RangeCurve& curve, float value) {
    curve.scalar = value;
    curve.rebuildFastForms();
}

} // namespace

// Raises proceduralInvalidated, as the setters for rate, start speed, start lifetime and gravity
// do. Those for start size, rotation and colour leave the flag alone.
void ParticleSystemComponent::setEmissionEnabled(bool value) {
    emissionModule.enabled = value;
    state->proceduralInvalidated = 1;
}

void ParticleSystemComponent::setEmissionRateMultiplier(float value) {
    particleSetMultiplier(emissionModule.rate, value);
    state->proceduralInvalidated = 1;
}

void ParticleSystemComponent::setStartSpeedMultiplier(float value) {
    particleSetMultiplier(startValuesModule.startSpeed, value);
    state->proceduralInvalidated = 1;
}

void ParticleSystemComponent::setStartSizeMultiplier(float value) {
    particleSetMultiplier(startValuesModule.startSize, value);
}

void ParticleSystemComponent::setStartRotationMultiplier(float value) {
    particleSetMultiplier(startValuesModule.startRotation, value);
}

void ParticleSystemComponent::setStartLifetimeMultiplier(float value) {
    particleSetMultiplier(startValuesModule.startLifetime, value);
    state->proceduralInvalidated = 1;
}

// The gravity scale is a plain float, not a curve, so there are no fast forms to rebuild.
void ParticleSystemComponent::setGravityMultiplier(float value) {
    startValuesModule.gravityScale = value;
    state->proceduralInvalidated = 1;
}

// Reads maxColor alone and maps bytes 0 to 255 onto 0 to 1, so a stored 51 comes back as 0.2.
ColorRGBA ParticleSystemComponent::getStartColor() const {
    const ColorRGBA32 c = startValuesModule.startColor.maxColor;
    return ColorRGBA{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// The colour is kept as four bytes, so reading it back gives multiples of 1/255 and not
// necessarily the exact floats passed in. Only maxColor changes.
void ParticleSystemComponent::setStartColor(const ColorRGBA& color) {
    startValuesModule.startColor.maxColor = ColorRGBA32{unitFloatToByte(color.r), unitFloatToByte(color.g),
                                                        unitFloatToByte(color.b), unitFloatToByte(color.a)};
}

uint32_t ParticleSystemComponent::getCollisionEventCount() const {
    return static_cast<uint32_t>(particles.collisionEvents.previousCount());
}

uint32_t ParticleSystemComponent::getCollisionEventsFor(const Entity* entity,
                                                        CollisionEventRecord* destination,
                                                        uint32_t max) const {
    return static_cast<uint32_t>(particles.collisionEvents.copyEventsFor(entity, destination, max));
}

// Depth-first search that stops at the first live system. It descends only through children that
// carry a particle system: a live system below a plain child entity is not reached and does not
// count.
bool ParticleSystemComponent::isAliveWithChildren() const {
    if (isAlive()) {
        return true;
    }
    Entity* entity = getEntity();
    auto* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    // Without an entity or transform there are no children to ask, and this system is already
    // known not to be alive.
    if (transform == nullptr) {
        return false;
    }
    for (size_t i = 0; i < transform->getChildCount(); ++i) {
        Entity* child = transform->getChild(i)->getEntity();
        auto* system = child != nullptr ? static_cast<ParticleSystemComponent*>(child->findComponentByClassId(
                                              ParticleSystemComponent::kClassId))
                                        : nullptr;
        if (system != nullptr && system->isAliveWithChildren()) {
            return true;
        }
    }
    return false;
}

} // namespace vireo
