#pragma once
// The older particle family: plain components an entity combines. One emitter (the abstract
// SimpleParticleEmitter, class 88, with the ellipsoid emitter, class 15, and the mesh emitter, class 87) owns
// the particles as one array of fixed records and drives the others once a frame: it emits, then hands the
// array and the shared state to the entity's animator (class 12), collider (class 76) and renderer (class
// 26), in that order. Parameters are fixed numbers and ranges. Everything runs on the main thread; the frame
// walks the emitters of active entities in the order in which they joined (updateAllSimpleEmitters).
//
// Stored layout of the emitter base (after the component base): enabled, emitting (bytes), align, minSize,
// maxSize, minLifetime, maxLifetime, minEmissionRate, maxEmissionRate (f32), worldVelocity, localVelocity,
// randomVelocity (Vector3), emitterVelocityFactor (f32), tangentialVelocity (Vector3), angularVelocity,
// randomAngularVelocity (f32), randomRotation, worldSpace, singleBurst (bytes). The ellipsoid emitter
// adds align, ellipsoidRadii (Vector3), innerVolumeFraction (f32).

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "math/Bounds.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "particles/modules/RandomGenerator.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

// No emitter holds more particles than this.
inline constexpr int32_t kMaxSimpleParticles = 16250;
// Start lifetimes are limited to this many seconds.
inline constexpr float kSimpleParticleLifetimeCeiling = 100000.0f;
// Added to a new particle's remaining lifetime, so that it lives through the frame that made it.
inline constexpr float kSimpleParticleLifetimeMargin = 1.0e-4f;
// Frames shorter than this update no emitter; the inverse delta time below it is 1.
inline constexpr float kSimpleParticleMinDelta = 1.0e-5f;
inline constexpr float kSimpleDefaultSize = 0.1f;
inline constexpr float kSimpleDefaultLifetime = 3.0f;
inline constexpr float kSimpleDefaultEmissionRate = 50.0f;
inline constexpr float kSimpleDefaultEmitterVelocityFactor = 0.05f;
// The emitters' stored form; a version-1 emitterVelocityFactor is divided by the divisor when read.
inline constexpr int32_t kSimpleEmitterTransferVersion = 2;
inline constexpr float kSimpleEmitterVelocityFactorVersion1Divisor = 100.0f;

// One particle (32-bit fields in this order; the colour red, green, blue, alpha bytes).
struct SimpleParticle {
    Vector3 position;
    Vector3 velocity;
    float size;
    float rotation;
    float angularVelocity;
    float remainingLifetime;
    float startLifetime;
    ColorRGBA32 color;
};

// A particle as scripts exchange it: angles in degrees, the colour as four floats from 0 to 1.
struct SimpleParticleScriptRecord {
    Vector3 position;
    Vector3 velocity;
    float size;
    float rotation;
    float angularVelocity;
    float remainingLifetime;
    float startLifetime;
    ColorRGBA color;
};
static_assert(sizeof(SimpleParticleScriptRecord) == 60, "a script particle record is 15 words");

// What the emitter shares with the animator, the collider and the renderer.
struct SimpleParticleState {
    MinMaxBox bounds{{3.402823466e38f, 3.402823466e38f, 3.402823466e38f},
                     {-3.402823466e38f, -3.402823466e38f, -3.402823466e38f}};
    float maxStartSize = 0.0f;
    float maxReachedSize = 0.0f;
    float lifetimeLimit = 0.0f;
    uint8_t worldSpace = 1;
    uint8_t hasEmitted = 0;
    uint8_t emitting = 0;

    void emptyBounds();
    void grow(const Vector3& p);
};

class SimpleParticleEmitter;
struct SimpleEmitterListNode : ListNode {
    SimpleParticleEmitter* owner = nullptr;
};

class SimpleParticleEmitter : public Component {
public:
    static constexpr int32_t kClassId = 88;
    static constexpr char kClassName[] = "SimpleParticleEmitter";

    SimpleParticleEmitter(MemoryLabel label, ObjectCreationMode mode);
    ~SimpleParticleEmitter() override;
    int32_t getClassId() const override { return kClassId; }

    // After load or activation: positions reset when the owner is active, a burst emitter emptied, then the
    // list membership by the owner's activity.
    void awake(int32_t mode) override;
    void onDeactivate(int32_t mode) override;

    // The per-frame work: emission, then the animator, the collider and the renderer of the entity.
    void update(float dt);
    void emitForFrame(float dt);
    // Appends count particles (nothing for a count of 0 or less) up to kMaxSimpleParticles.
    void emit(int32_t count, float inverseDt);
    void computeBaseVelocity(Vector3& velocity, ColumnMatrix3x3& rotation, float inverseDt);
    // The concrete emitter fills particles [first, end) and grows the state's bounds by each.
    virtual void initializeNewParticles(DynamicArray<SimpleParticle>& array, const Vector3& velocity,
                                        const ColumnMatrix3x3& rotation, size_t first) = 0;
    void initializeLifetime(RandomGenerator& generator, SimpleParticle& p, float dt) const;
    // The steps every concrete emitter runs for a new particle (see the ellipsoid emitter).
    void placeAlongFrame(RandomGenerator& generator, SimpleParticle& p, const Vector3& velocity,
                         float dt) const;
    void addRandomVelocity(RandomGenerator& generator, SimpleParticle& p,
                           const ColumnMatrix3x3& rotation) const;
    void drawSpin(RandomGenerator& generator, SimpleParticle& p) const;
    void resetPositions();
    void setEmitting(bool value);
    void setEnabled(bool value) { enabled = value ? 1 : 0; }
    // Script operations: one particle (angles in degrees), all particles replaced or read, emptied, and a
    // count emitted at the emitter without its velocity.
    void emitParticle(const Vector3& position, const Vector3& velocity, float size, float lifetime,
                      ColorRGBA32 color, float rotationDegrees, float angularVelocityDegrees);
    void setParticles(const SimpleParticleScriptRecord* source, int32_t count);
    bool getParticles(SimpleParticleScriptRecord* destination, int32_t start, int32_t count) const;
    void clearParticles();
    void scriptEmit(int32_t count);
    int32_t getParticleCount() const { return static_cast<int32_t>(particles.size()); }
    // Joins the active list when the owner is active in the hierarchy, else leaves it.
    void updateListMembership();
    bool isInActiveList() const { return listNode.isLinked(); }

    template <typename Kind> void transferEmitterFields(Kind& kind);

    Vector3 currentPosition{0.0f, 0.0f, 0.0f};
    Vector3 previousPosition{0.0f, 0.0f, 0.0f};
    DynamicArray<SimpleParticle> particles;
    SimpleParticleState state;
    float emissionRemainder = 0.0f;
    float minSize = kSimpleDefaultSize;
    float maxSize = kSimpleDefaultSize;
    float minLifetime = kSimpleDefaultLifetime;
    float maxLifetime = kSimpleDefaultLifetime;
    float minEmissionRate = kSimpleDefaultEmissionRate;
    float maxEmissionRate = kSimpleDefaultEmissionRate;
    float emitterVelocityFactor = kSimpleDefaultEmitterVelocityFactor;
    Vector3 worldVelocity{0.0f, 0.0f, 0.0f};
    Vector3 localVelocity{0.0f, 0.0f, 0.0f};
    Vector3 tangentialVelocity{0.0f, 0.0f, 0.0f};
    Vector3 randomVelocity{0.0f, 0.0f, 0.0f};
    uint8_t worldSpace = 1;
    uint8_t randomRotation = 0;
    float randomAngularVelocity = 0.0f;
    float angularVelocity = 0.0f;
    uint8_t enabled = 1;
    uint8_t emitting = 1;
    uint8_t singleBurst = 0;
    uint8_t needsPositionReset = 1;
    SimpleEmitterListNode listNode;

private:
    bool ownerActive() const;
};

// SimpleEllipsoidEmitter (class 15): new particles at random points of an ellipsoid shell around the
// emitter, with speeds along the shell's tangents and normal.
class SimpleEllipsoidEmitter : public SimpleParticleEmitter {
public:
    static constexpr int32_t kClassId = 15;
    static constexpr char kClassName[] = "SimpleEllipsoidEmitter";

    SimpleEllipsoidEmitter(MemoryLabel label, ObjectCreationMode mode) : SimpleParticleEmitter(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void initializeNewParticles(DynamicArray<SimpleParticle>& array, const Vector3& velocity,
                                const ColumnMatrix3x3& rotation, size_t first) override;
    void initializeParticle(SimpleParticle& p, const Vector3& velocity, const ColumnMatrix3x3& rotation,
                            float dt);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector3 ellipsoidRadii{1.0f, 1.0f, 1.0f};
    float innerVolumeFraction = 0.0f;
};

// The module-wide generators of the older particles, one per purpose, and their reseeding (a scene load
// that replaces the running scene restarts them).
RandomGenerator& getParticleAnimatorRandom();
RandomGenerator& getEllipsoidEmitterRandom();
RandomGenerator& getMeshEmitterRandom();
RandomGenerator& getEmissionRateRandom();
void seedSimpleParticleRandoms();

// The frame's walk over the emitters of active entities, in the order they joined.
void updateAllSimpleEmitters();
// The emitters of active entities, earliest joined first (tests).
size_t countActiveSimpleEmitters();

// Registers classes 88, 15, 87, 12, 76, 26 and the empty marker (17) with their callbacks.
void registerSimpleParticleClasses();
// Registers the abstract emitter base (class 88) when it is missing.
void registerSimpleParticleEmitterBaseClass();
// The class callbacks of the older particle classes and the empty marker (class 17).
void registerSimpleParticleCallbacks();

} // namespace vireo
