/*
 * Emits simple particles and drives everything that acts on them in a frame.
 * updateAllSimpleEmitters walks a linked list of emitters on active entities; each update
 * refreshes the shared state, emits, then runs the animator and the collider on the same array, in
 * that order. Emission sizes the array first and lets the derived emitter fill the new slots,
 * using the base helpers for lifetime, placement, velocity and spin. The previous and current
 * positions span the entity's travel over the frame and must be up to date before particles are
 * placed.
 */
#include "particles/simple/SimpleParticleEmitter.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "math/Quaternion.h"
#include "particles/simple/EmptyMarkerComponent.h"
#include "particles/simple/SimpleMeshEmitter.h"
#include "particles/simple/SimpleParticleAnimator.h"
#include "particles/simple/SimpleParticleCollider.h"
#include "particles/simple/SimpleParticleRenderer.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace vireo {

namespace {

constexpr MemoryLabel kSimpleParticleLabel = 12;
constexpr float kSimpleTwoPi = 6.28318530718f;

// The list head of the emitters of active entities; emitters join right after it.
ListNode& simpleEmitterListHead() {
    // Built on first use, so it does not depend on the order in which static objects are set up.
    // The list is a ring: walks end when they come back to this node.
    static ListNode head = [] { return ListNode(); }();
    if (!head.isLinked()) {
        head.initAsHead();
    }
    return head;
}

RandomGenerator g_particleAnimatorRandom;
RandomGenerator g_ellipsoidEmitterRandom;
RandomGenerator g_meshEmitterRandom;
RandomGenerator g_emissionRateRandom;
// Its initialiser seeds the generators when the program loads. It has to stay below them, since
// objects in one source file are initialised in the order they are defined.
const bool g_simpleRandomsSeeded = [] {
    seedSimpleParticleRandoms();
    return true;
}();

float simpleDegreesToRadians(float degrees) {
    return degrees / 360.0f * 2.0f * 3.14159265358979f;
}

float simpleRadiansToDegrees(float radians) {
    return radians * 0.5f / 3.14159265358979f * 360.0f;
}

Vector3 simpleRotate(const ColumnMatrix3x3& m, const Vector3& v) {
    Vector3 out;
    m.multiplyVector3(out, v);
    return out;
}

float simpleFrameDelta() {
    // Without a time manager the delta is 0, for which updateAllSimpleEmitters does nothing as
    // long as the minimum delta is above 0.
    TimeManager* time = getTimeManager();
    return time != nullptr ? time->getDeltaTime() : 0.0f;
}

Vector3 simpleNormalizedOrZero(const Vector3& v) {
    const float length = lengthVector3(v);
    // Very short vectors give zero rather than a division by almost nothing; a length that is not
    // a number fails the test and gives zero too.
    return length > 1.0e-5f ? v / length : Vector3{0.0f, 0.0f, 0.0f};
}

} // namespace

RandomGenerator& getParticleAnimatorRandom() {
    return g_particleAnimatorRandom;
}
RandomGenerator& getEllipsoidEmitterRandom() {
    return g_ellipsoidEmitterRandom;
}
RandomGenerator& getMeshEmitterRandom() {
    return g_meshEmitterRandom;
}
RandomGenerator& getEmissionRateRandom() {
    return g_emissionRateRandom;
}

// Each kind of draw has its own sequence, so extra draws by one do not shift the others. Calling
// this again restarts all four.
void seedSimpleParticleRandoms() {
    g_particleAnimatorRandom.seed(2);
    g_ellipsoidEmitterRandom.seed(3);
    g_meshEmitterRandom.seed(4);
    g_emissionRateRandom.seed(5);
}

void SimpleParticleState::emptyBounds() {
    // The box starts inside out, so the first point added becomes both corners: after grow of (1,
    // 2, 3), min and max are both (1, 2, 3).
    bounds = MinMaxBox{{3.402823466e38f, 3.402823466e38f, 3.402823466e38f},
                       {-3.402823466e38f, -3.402823466e38f, -3.402823466e38f}};
}

void SimpleParticleState::grow(const Vector3& p) {
    // fmin and fmax return the other operand when one is not a number, so a broken coordinate
    // leaves the bounds as they were.
    bounds.min =
        Vector3{std::fmin(bounds.min.x, p.x), std::fmin(bounds.min.y, p.y), std::fmin(bounds.min.z, p.z)};
    bounds.max =
        Vector3{std::fmax(bounds.max.x, p.x), std::fmax(bounds.max.y, p.y), std::fmax(bounds.max.z, p.z)};
}

// ---- the emitter base ----

SimpleParticleEmitter::SimpleParticleEmitter(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), particles(kSimpleParticleLabel) {
    listNode.owner = this;
}

SimpleParticleEmitter::~SimpleParticleEmitter() {
    // The list holds a raw pointer to this emitter, so the node has to leave before the memory
    // does.
    listNode.unlink();
}

bool SimpleParticleEmitter::ownerActive() const {
    Entity* entity = getEntity();
    return entity != nullptr && entity->isActiveInHierarchy();
}

// Can be called at any time: the link test keeps a listed emitter from being inserted twice. The
// enabled flag plays no part here; update checks it.
void SimpleParticleEmitter::updateListMembership() {
    if (ownerActive()) {
        if (!listNode.isLinked()) {
            listNode.insertAfter(simpleEmitterListHead());
        }
    } else {
        listNode.unlink();
    }
}

void SimpleParticleEmitter::awake(int32_t mode) {
    Component::awake(mode);
    if (ownerActive()) {
        resetPositions();
    }
    // A single burst fires only into an empty array, so leftover particles would hold back the new
    // one.
    if (singleBurst != 0) {
        clearParticles();
    }
    updateListMembership();
}

void SimpleParticleEmitter::onDeactivate(int32_t mode) {
    (void)mode;
    // Auto-destruction of an armed animator then has to wait for emission after the next
    // activation. The particles themselves are kept.
    state.hasEmitted = 0;
    listNode.unlink();
}

void SimpleParticleEmitter::resetPositions() {
    Transform* transform =
        getEntity() != nullptr ? static_cast<Transform*>(getEntity()->getTransform()) : nullptr;
    // In local space the emitter is its own origin, so both positions are zero and no travel is
    // measured.
    const Vector3 p =
        worldSpace != 0 && transform != nullptr ? transform->getWorldPosition() : Vector3{0.0f, 0.0f, 0.0f};
    currentPosition = p;
    previousPosition = p;
}

void SimpleParticleEmitter::setEmitting(bool value) {
    if ((emitting != 0) == value) {
        return;
    }
    emitting = value ? 1 : 0;
    updateListMembership();
    // The positions were not followed while emission was off; without the reset the first
    // particles would be strewn along the way from the old place.
    if (value) {
        resetPositions();
    }
}

void SimpleParticleEmitter::update(float dt) {
    Entity* entity = getEntity();
    if (entity == nullptr || !entity->isActiveInHierarchy() || enabled == 0) {
        return;
    }
    state.maxStartSize = state.maxReachedSize = maxSize;
    state.lifetimeLimit = std::clamp(maxLifetime, 0.0f, kSimpleParticleLifetimeCeiling);
    // std::clamp passes on a value that is not a number; this test turns it into 0.
    if (!(state.lifetimeLimit >= 0.0f)) {
        state.lifetimeLimit = 0.0f;
    }
    state.worldSpace = worldSpace;
    // These flags are written before the animator is consulted, because willAutoDestruct reads
    // them.
    if (emitting != 0) {
        state.hasEmitted = 1;
    }
    state.emitting = emitting;
    auto* animator = static_cast<SimpleParticleAnimator*>(
        entity->findComponentDerivedFrom(SimpleParticleAnimator::kClassId));
    // Once a single burst has died out and the animator is ready to destroy the entity, no new
    // burst is made. Otherwise the array would be refilled here and the animator would not find it
    // empty.
    if (emitting != 0 && !(animator != nullptr && singleBurst != 0 && particles.empty() &&
                           animator->willAutoDestruct(state))) {
        emitForFrame(dt);
    }
    if (animator != nullptr) {
        animator->update(particles, state, dt);
    }
    if (auto* collider = static_cast<SimpleParticleCollider*>(
            entity->findComponentDerivedFrom(SimpleParticleCollider::kClassId))) {
        collider->update(particles, state, dt);
    }
    if (auto* renderer = static_cast<SimpleParticleRenderer*>(
            entity->findComponentDerivedFrom(SimpleParticleRenderer::kClassId))) {
        renderer->setInSceneList(true);
    }
}

void SimpleParticleEmitter::emitForFrame(float dt) {
    // The steady-state count is reserved ahead: a lifetime's worth of the highest rate (or one burst).
    const double target =
        singleBurst == 0 ? static_cast<double>(maxLifetime) * maxEmissionRate : maxEmissionRate;
    double reserved = singleBurst == 0 ? std::ceil(target) : std::floor(target + 0.5);
    // A negative or not-a-number target reserves nothing.
    reserved =
        std::clamp(std::isnan(reserved) ? 0.0 : reserved, 0.0, static_cast<double>(kMaxSimpleParticles));
    const auto reservedCount = static_cast<size_t>(reserved);
    if (particles.capacity() < reservedCount) {
        particles.reserve(reservedCount);
    }
    float rate = g_emissionRateRandom.rangeFloat(maxEmissionRate, minEmissionRate);
    rate = std::fmin(rate, static_cast<float>(reservedCount));
    double n = 0.0;
    if (singleBurst == 0) {
        // The fraction is carried over: at 25 per second and a dt of 0.1, the first frame emits 2
        // and keeps 0.5, the next reaches 3.0 and emits 3. A sum that is not finite or not above 0
        // clears the remainder.
        const double v = static_cast<double>(rate) * dt + emissionRemainder;
        n = std::isfinite(v) && v > 0.0 ? std::floor(v) : 0.0;
        emissionRemainder = std::isfinite(v) && v > 0.0 ? static_cast<float>(v - n) : 0.0f;
    } else if (particles.empty()) {
        n = std::floor(static_cast<double>(rate) + 0.5);
    }
    // Emission per frame fills the reserved capacity and does not grow it. Particles that find no
    // room are dropped, not carried over, since the remainder is already settled.
    const double room = static_cast<double>(particles.capacity()) - static_cast<double>(particles.size());
    n = std::clamp(n, 0.0, std::max(room, 0.0));
    Transform* transform = static_cast<Transform*>(getEntity()->getTransform());
    // Runs even when nothing is emitted, so that the next emission covers one frame of travel and
    // not several.
    if (worldSpace != 0 && transform != nullptr) {
        previousPosition = currentPosition;
        currentPosition = transform->getWorldPosition();
    } else {
        previousPosition = currentPosition = Vector3{0.0f, 0.0f, 0.0f};
    }
    if (n > 0.0) {
        emit(static_cast<int32_t>(n), dt > kSimpleParticleMinDelta ? 1.0f / dt : 1.0f);
    }
}

void SimpleParticleEmitter::emit(int32_t count, float inverseDt) {
    // A count of 0 or less adds nothing (it would otherwise shrink the array); the sum is taken wide, so
    // the largest count cannot wrap.
    if (count <= 0) {
        return;
    }
    // A reset that was put off until now is done once, before the positions feed the velocity and
    // the placement.
    if (needsPositionReset != 0) {
        resetPositions();
        needsPositionReset = 0;
    }
    const int64_t wanted = static_cast<int64_t>(particles.size()) + count;
    const auto newCount = static_cast<size_t>(std::min<int64_t>(wanted, kMaxSimpleParticles));
    if (newCount <= particles.size()) {
        return;
    }
    const size_t first = particles.size();
    // The array takes its final size before the slots are filled, so the derived emitter can hold
    // references into it. It must set the slots from first onwards and leave the older ones alone.
    particles.resize(newCount, SimpleParticle{});
    Vector3 velocity;
    ColumnMatrix3x3 rotation;
    computeBaseVelocity(velocity, rotation, inverseDt);
    initializeNewParticles(particles, velocity, rotation, first);
}

void SimpleParticleEmitter::computeBaseVelocity(Vector3& velocity, ColumnMatrix3x3& rotation,
                                                float inverseDt) {
    Transform* transform =
        getEntity() != nullptr ? static_cast<Transform*>(getEntity()->getTransform()) : nullptr;
    const Quaternion q = transform != nullptr ? transform->getWorldRotation() : kQuaternionIdentity;
    if (worldSpace != 0) {
        // Read again here because emission from script does not pass through emitForFrame.
        if (transform != nullptr) {
            currentPosition = transform->getWorldPosition();
        }
        quaternionToMatrix3x3(q, rotation);
        // Travel is turned into a speed and scaled: 0.2 units in 0.1 seconds is 2 per second, and
        // a factor of 0.05 adds 0.1. An inverseDt of 0 leaves this part out.
        velocity = simpleRotate(rotation, localVelocity) + worldVelocity +
                   (currentPosition - previousPosition) * (inverseDt * emitterVelocityFactor);
        return;
    }
    // Local particles are turned with the entity later, so offsets need no rotation now, while the
    // world velocity is turned back by the inverse rotation.
    rotation.setIdentity();
    ColumnMatrix3x3 inverse;
    quaternionToMatrix3x3(conjugateQuaternion(q), inverse);
    velocity = localVelocity + simpleRotate(inverse, worldVelocity);
}

void SimpleParticleEmitter::initializeLifetime(RandomGenerator& generator, SimpleParticle& p,
                                               float dt) const {
    float lifetime = generator.rangeFloat(maxLifetime, minLifetime);
    lifetime = std::clamp(std::isnan(lifetime) ? 0.0f : lifetime, 0.0f, kSimpleParticleLifetimeCeiling);
    p.startLifetime = lifetime;
    // The animator takes dt off in the same frame, so it is added in advance: a lifetime of 2 with
    // a dt of 0.1 starts at 2.1 plus the margin. The start value leaves both extras out.
    p.remainingLifetime = lifetime + dt + kSimpleParticleLifetimeMargin;
}

void SimpleParticleEmitter::placeAlongFrame(RandomGenerator& generator, SimpleParticle& p,
                                            const Vector3& velocity, float dt) const {
    // Spreads the particles over the frame instead of bunching them at one point: h advances each
    // by a random part of the frame, and u picks a random place on the emitter's path. The two
    // draws are independent.
    p.position = previousPosition;
    const float h = generator.rangeFloat(dt, 0.0f);
    p.position = p.position + velocity * h;
    const float u = generator.nextFloat();
    p.position = p.position + (currentPosition - previousPosition) * u;
}

void SimpleParticleEmitter::addRandomVelocity(RandomGenerator& generator, SimpleParticle& p,
                                              const ColumnMatrix3x3& rotation) const {
    const Vector3 s = generator.inUnitSphere();
    // Scaling the sphere sample per axis makes an ellipsoid in the emitter's axes. The result is
    // added, so the base velocity must already be set.
    p.velocity = p.velocity + simpleRotate(rotation, Vector3{s.x * randomVelocity.x, s.y * randomVelocity.y,
                                                             s.z * randomVelocity.z});
}

void SimpleParticleEmitter::drawSpin(RandomGenerator& generator, SimpleParticle& p) const {
    // No number is drawn while the switch is off, so changing it shifts the later draws of the
    // same generator.
    p.rotation = randomRotation != 0 ? generator.rangeFloat(kSimpleTwoPi, 0.0f) : 0.0f;
    // A spin of 90 with a random part of 30 gives 60 to 120 degrees per second, kept in radians.
    p.angularVelocity = simpleDegreesToRadians(
        generator.rangeFloat(randomAngularVelocity, -randomAngularVelocity) + angularVelocity);
}

void SimpleParticleEmitter::emitParticle(const Vector3& position, const Vector3& velocity, float size,
                                         float lifetime, ColorRGBA32 color, float rotationDegrees,
                                         float angularVelocityDegrees) {
    if (particles.size() >= static_cast<size_t>(kMaxSimpleParticles)) {
        return;
    }
    // The caller's lifetime is used for both fields without the margin that emitted particles get,
    // so the animator's next step already shortens it.
    SimpleParticle p{position,
                     velocity,
                     size,
                     simpleDegreesToRadians(rotationDegrees),
                     simpleDegreesToRadians(angularVelocityDegrees),
                     lifetime,
                     lifetime,
                     color};
    particles.pushBack(p);
    state.grow(position);
    updateListMembership();
}

void SimpleParticleEmitter::setParticles(const SimpleParticleScriptRecord* source, int32_t count) {
    if (count > kMaxSimpleParticles) {
        VIREO_REPORT_ERROR(
            "Older particle emitter: at most 16250 particles can be set; the rest are dropped");
        count = kMaxSimpleParticles;
    }
    // A negative count becomes 0, which empties the array.
    count = std::max(count, 0);
    state.emptyBounds();
    particles.resize(static_cast<size_t>(count), SimpleParticle{});
    size_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const SimpleParticleScriptRecord& r = source[i];
        // Records without lifetime left do not advance kept, so the next record overwrites them:
        // lifetimes 1, 0, 2 end as two particles in slots 0 and 1. The last resize cuts the unused
        // tail.
        SimpleParticle& p = particles[kept];
        p.position = r.position;
        p.velocity = r.velocity;
        p.size = r.size;
        p.rotation = simpleDegreesToRadians(r.rotation);
        p.angularVelocity = simpleDegreesToRadians(r.angularVelocity);
        p.remainingLifetime = r.remainingLifetime;
        // Keeps the remaining share at 1 or below, so the colour ramp starts no earlier than its
        // first key.
        p.startLifetime = std::fmax(r.startLifetime, r.remainingLifetime);
        p.color = ColorRGBA32::fromColor(r.color);
        state.grow(p.position);
        if (p.remainingLifetime > 0.0f) {
            ++kept;
        }
    }
    particles.resize(kept);
}

bool SimpleParticleEmitter::getParticles(SimpleParticleScriptRecord* destination, int32_t start,
                                         int32_t count) const {
    // The sum is taken in 64 bits so that a large start and count cannot wrap past the test. On
    // failure the destination is left untouched; a count of 0 at the very end is accepted.
    if (start < 0 || count < 0 ||
        static_cast<int64_t>(start) + count > static_cast<int64_t>(particles.size())) {
        VIREO_REPORT_ERROR(
            "Older particle emitter: the particles asked for lie outside the emitter's particles");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const SimpleParticle& p = particles[static_cast<size_t>(start + i)];
        destination[i] = SimpleParticleScriptRecord{
            p.position,
            p.velocity,
            p.size,
            simpleRadiansToDegrees(p.rotation),
            simpleRadiansToDegrees(p.angularVelocity),
            p.remainingLifetime,
            p.startLifetime,
            ColorRGBA{p.color.r / 255.0f, p.color.g / 255.0f, p.color.b / 255.0f, p.color.a / 255.0f}};
    }
    return true;
}

void SimpleParticleEmitter::clearParticles() {
    particles.clear();
    updateListMembership();
}

void SimpleParticleEmitter::scriptEmit(int32_t count) {
    // With both positions equal, the particles start at the entity's present place and take on
    // none of its movement. The count is limited by the overall maximum in emit, not by the
    // reserved capacity.
    resetPositions();
    emit(count, 0.0f);
}

template <typename Kind> void SimpleParticleEmitter::transferEmitterFields(Kind& kind) {
    kind.setVersion(kSimpleEmitterTransferVersion);
    Component::transfer(kind);
    kind.transfer(enabled, "enabled", 1);
    kind.transfer(emitting, "emitting", 0x800);
    kind.align();
    kind.transfer(minSize, "minSize", 0x800);
    kind.transfer(maxSize, "maxSize", 0x800);
    kind.transfer(minLifetime, "minLifetime", 0x800);
    kind.transfer(maxLifetime, "maxLifetime", 0x800);
    kind.transfer(minEmissionRate, "minEmissionRate", 0x800);
    kind.transfer(maxEmissionRate, "maxEmissionRate", 0x800);
    transferValueField(kind, worldVelocity, "worldVelocity", 0x800);
    transferValueField(kind, localVelocity, "localVelocity", 0x800);
    transferValueField(kind, randomVelocity, "randomVelocity", 0x800);
    kind.transfer(emitterVelocityFactor, "emitterVelocityFactor", 0);
    // The branch is compiled for the converting reader alone; the other kinds of transfer take the
    // value as it is.
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        // The first stored form kept the factor on a larger scale.
        if (kind.isVersion(1)) {
            emitterVelocityFactor /= kSimpleEmitterVelocityFactorVersion1Divisor;
        }
    }
    transferValueField(kind, tangentialVelocity, "tangentialVelocity", 0);
    kind.transfer(angularVelocity, "angularVelocity", 0x800);
    kind.transfer(randomAngularVelocity, "randomAngularVelocity", 0x800);
    kind.transfer(randomRotation, "randomRotation", 0x800);
    kind.transfer(worldSpace, "worldSpace", 0);
    // Ends on single bytes without aligning, so a derived class has to align before its own wider
    // fields.
    kind.transfer(singleBurst, "singleBurst", 0);
}

// ---- the ellipsoid emitter ----

Object* SimpleEllipsoidEmitter::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(SimpleEllipsoidEmitter, label, label, mode);
}

void SimpleEllipsoidEmitter::initializeNewParticles(DynamicArray<SimpleParticle>& array,
                                                    const Vector3& velocity, const ColumnMatrix3x3& rotation,
                                                    size_t first) {
    const float dt = simpleFrameDelta();
    for (size_t i = first; i < array.size(); ++i) {
        initializeParticle(array[i], velocity, rotation, dt);
        // Newborn particles join the bounds here, which keeps them covered when there is no
        // animator to rebuild the box.
        state.grow(array[i].position);
    }
}

void SimpleEllipsoidEmitter::initializeParticle(SimpleParticle& p, const Vector3& velocity,
                                                const ColumnMatrix3x3& rotation, float dt) {
    RandomGenerator& g = g_ellipsoidEmitterRandom;
    initializeLifetime(g, p, dt);
    placeAlongFrame(g, p, velocity, dt);
    // q stays in the emitter's axes, because the tangential directions below are built from it
    // before being rotated.
    const Vector3 q = g.inEllipsoid(ellipsoidRadii, innerVolumeFraction);
    p.position = p.position + simpleRotate(rotation, q);
    p.velocity = velocity;
    addRandomVelocity(g, p, rotation);
    drawSpin(g, p);
    const Vector3 n = simpleNormalizedOrZero(q);
    // Horizontal and at right angles to q: an offset of (1, 0, 0) gives (0, 0, -1). An offset
    // straight up or down gives zero, so this push falls away.
    const Vector3 t1 = simpleNormalizedOrZero(Vector3{q.z, 0.0f, -q.x});
    const Vector3 t2 = simpleNormalizedOrZero(Vector3{q.x, 0.0f, -q.y});
    p.velocity = p.velocity + simpleRotate(rotation, t1 * tangentialVelocity.x);
    p.velocity = p.velocity + simpleRotate(rotation, t2 * tangentialVelocity.y);
    p.velocity = p.velocity + simpleRotate(rotation, n * tangentialVelocity.z);
    // White stands unless an animator with animateColor on replaces it, which happens in the same
    // frame.
    p.color = ColorRGBA32{255, 255, 255, 255};
    p.size = g.rangeFloat(maxSize, minSize);
}

template <typename Kind> void SimpleEllipsoidEmitter::transfer(Kind& kind) {
    transferEmitterFields(kind);
    kind.align();
    transferValueField(kind, ellipsoidRadii, "ellipsoidRadii", 0x800);
    kind.transfer(innerVolumeFraction, "innerVolumeFraction", 0);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SimpleEllipsoidEmitter, SimpleEllipsoidEmitter::kClassName);

// ---- the frame's walk ----

void updateAllSimpleEmitters() {
    const float dt = simpleFrameDelta();
    // Written as a negated test so that a delta that is not a number also stops the walk.
    if (!(dt >= kSimpleParticleMinDelta)) {
        return;
    }
    ListNode& head = simpleEmitterListHead();
    // Joined right after the head: the earliest joined is the one before it, and the walk goes backwards.
    for (ListNode* node = head.previous; node != &head;) {
        ListNode* next = node->previous;
        static_cast<SimpleEmitterListNode*>(node)->owner->update(dt);
        node = next;
    }
}

size_t countActiveSimpleEmitters() {
    ListNode& head = simpleEmitterListHead();
    size_t n = 0;
    // Counts the linked nodes, so a disabled emitter on an active entity is included.
    for (ListNode* node = head.next; node != &head; node = node->next) {
        ++n;
    }
    return n;
}

// ---- registration ----

namespace {

// The emitter base is registered as abstract and has no instance to give.
Object* simpleEmitterCreateAbstract(MemoryLabel, ObjectCreationMode) {
    return nullptr;
}

void registerSimpleParticleEmitterClass() {
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    // Each derived emitter registers its base first, so this can run several times and must add
    // the record once.
    if (findClassRecord(SimpleParticleEmitter::kClassId) == nullptr) {
        addClassRecord(SimpleParticleEmitter::kClassId, Component::kClassId,
                       SimpleParticleEmitter::kClassName, static_cast<int32_t>(sizeof(SimpleParticleEmitter)),
                       simpleEmitterCreateAbstract, true);
    }
}

void registerSimpleEllipsoidEmitterClass() {
    registerSimpleParticleEmitterClass();
    addClassRecord(SimpleEllipsoidEmitter::kClassId, SimpleParticleEmitter::kClassId,
                   SimpleEllipsoidEmitter::kClassName, static_cast<int32_t>(sizeof(SimpleEllipsoidEmitter)),
                   &SimpleEllipsoidEmitter::create, false);
}

} // namespace

// Gives other source files a way to the registration above, which is local to this one.
void registerSimpleParticleEmitterBaseClass() {
    registerSimpleParticleEmitterClass();
}

void registerSimpleParticleClasses() {
    registerSimpleEllipsoidEmitterClass();
    registerSimpleMeshEmitterClass();
    registerSimpleParticleAnimatorClass();
    registerSimpleParticleColliderClass();
    registerSimpleParticleRendererClass();
    registerEmptyMarkerComponentClass();
}

// Hands over the registration functions instead of calling them. The abstract emitter base has no
// entry of its own; registering the ellipsoid emitter brings it in.
void registerSimpleParticleCallbacks() {
    registerClassCallbacks(SimpleEllipsoidEmitter::kClassId, registerSimpleEllipsoidEmitterClass, nullptr,
                           nullptr, nullptr);
    registerClassCallbacks(SimpleMeshEmitter::kClassId, registerSimpleMeshEmitterClass, nullptr, nullptr,
                           nullptr);
    registerClassCallbacks(SimpleParticleAnimator::kClassId, registerSimpleParticleAnimatorClass, nullptr,
                           nullptr, nullptr);
    registerClassCallbacks(SimpleParticleCollider::kClassId, registerSimpleParticleColliderClass, nullptr,
                           nullptr, nullptr);
    registerClassCallbacks(SimpleParticleRenderer::kClassId, registerSimpleParticleRendererClass, nullptr,
                           nullptr, nullptr);
    registerEmptyMarkerComponentCallbacks();
}

} // namespace vireo
