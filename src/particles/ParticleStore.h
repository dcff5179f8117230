#pragma once
// ParticleStore: the particles of one particle system as parallel arrays, one per attribute, so that the
// update, emission and drawing code run over index ranges of one attribute at a time. Every array that is
// present has the particle count as its size (read from the positions). Removal moves the last particle
// into the freed slot, so particle order is not stable. ParticleRecord is the 84-byte form of one particle
// that scripts read and write.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "math/Vector.h"
#include "particles/CollisionEvents.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// Every array of a store lives under this label.
inline constexpr MemoryLabel kParticleStoreArrayLabel = 58;
// The rotation axis given to particles that have no other: the emission axis.
inline constexpr Vector3 kParticleDefaultRotationAxis = {0.0f, 0.0f, 1.0f};
// The most auxiliary arrays a store keeps.
inline constexpr int32_t kParticleMaxAuxiliaryArrays = 2;

// 21 consecutive 32-bit words: position, velocity, animated velocity, rotation axis, rotation, angular
// velocity, size, colour, random seed, remaining lifetime, start lifetime, auxiliary 0 and 1.
struct ParticleRecord {
    Vector3 position;
    Vector3 velocity;
    Vector3 animatedVelocity;
    Vector3 rotationAxis;
    float rotation;
    float angularVelocity;
    float size;
    uint32_t color;
    uint32_t randomSeed;
    float lifetime;
    float startLifetime;
    float auxiliary0;
    float auxiliary1;
};
static_assert(sizeof(ParticleRecord) == 84, "a particle record is 21 words");

class ParticleStore {
public:
    ParticleStore();
    ~ParticleStore() = default;
    ParticleStore(const ParticleStore&) = delete;
    ParticleStore& operator=(const ParticleStore&) = delete;

    size_t size() const { return positions.size(); }
    bool empty() const { return positions.empty(); }

    // Sets every present array to n elements (new ones uninitialised), growing by doubling.
    void resize(size_t n);
    // Grows by one particle filled from the record: animated velocity zero, angular velocity and axis from
    // the record when those arrays are present, auxiliary values 0.
    void appendParticle(const ParticleRecord& record);
    void copyParticle(size_t to, size_t from);
    void swapParticles(size_t i, size_t j);
    // Copies every particle of source into this store from index at (this store is already large enough);
    // the axes and the auxiliary arrays only when asked and present on both sides.
    void appendRange(const ParticleStore& source, size_t at, bool withAxes, bool withAuxiliary);
    // Removes particle i: the last particle moves into its slot and the count shrinks by one.
    void removeParticle(size_t i);
    // Points every present array into one caller-owned block of capacity particles, laid out as positions,
    // velocities, animated velocities, rotations, angular velocities (when present), sizes, colours, seeds,
    // lifetimes, start lifetimes, rotation axes (when present), auxiliary arrays; the arrays do not own
    // the block and are sized to capacity. Owned memory is freed first.
    void attachBuffer(void* buffer, size_t capacity);
    // The bytes attachBuffer needs for capacity particles with this store's optional arrays.
    size_t bufferBytes(size_t capacity) const;

    void enableRotationAxes();
    void enableAngularVelocities();
    // Sizes and zero-fills the missing auxiliary arrays up to n (at most kParticleMaxAuxiliaryArrays).
    void ensureAuxiliaryArrays(int32_t n);

    // Word-for-word copies between the arrays and records; the callers enable the axes and two auxiliary
    // arrays first. The angular velocity only when present.
    void writeRecords(const ParticleRecord* records, size_t n);
    void readRecords(ParticleRecord* records, size_t n) const;

    // The collision events switch; switching it off frees the recorded events.
    void setCollisionEventsEnabled(bool on) {
        if (!on && collisionEventsOn != 0) {
            collisionEvents.clear();
        }
        collisionEventsOn = on ? 1 : 0;
    }
    bool collisionEventsEnabled() const { return collisionEventsOn != 0; }

    DynamicArray<Vector3> positions;
    DynamicArray<Vector3> velocities;
    DynamicArray<Vector3> animatedVelocities;
    DynamicArray<Vector3> rotationAxes;
    DynamicArray<float> rotations;
    DynamicArray<float> angularVelocities;
    DynamicArray<float> sizes;
    DynamicArray<uint32_t> colors;
    DynamicArray<uint32_t> randomSeeds;
    DynamicArray<float> lifetimes;
    DynamicArray<float> startLifetimes;
    DynamicArray<float> auxiliary0;
    DynamicArray<float> auxiliary1;

    uint8_t hasRotationAxes = 0;
    uint8_t hasAngularVelocities = 0;
    uint8_t collisionEventsOn = 0;
    int32_t auxiliaryCount = 0;
    CollisionEventList collisionEvents;
};

// Visits every array that is present (the optional ones only while switched on), in the store's field order.
template <typename Store, typename Visit> void forEachParticleArray(Store& store, Visit&& visit) {
    visit(store.positions);
    visit(store.velocities);
    visit(store.animatedVelocities);
    if (store.hasRotationAxes != 0) {
        visit(store.rotationAxes);
    }
    visit(store.rotations);
    if (store.hasAngularVelocities != 0) {
        visit(store.angularVelocities);
    }
    visit(store.sizes);
    visit(store.colors);
    visit(store.randomSeeds);
    visit(store.lifetimes);
    visit(store.startLifetimes);
    if (store.auxiliaryCount > 0) {
        visit(store.auxiliary0);
    }
    if (store.auxiliaryCount > 1) {
        visit(store.auxiliary1);
    }
}

} // namespace vireo
