/*
 * Keeps the parallel particle arrays in step while particles are added, moved, removed, merged
 * from another store or exchanged as records. Operations on whole particles go through
 * forEachParticleArray, and most of the others test the same presence flags, because an optional
 * array that is switched off is never resized and may be shorter than the particle count. The
 * count comes from positions, so a store must be resized before new indices are written. Switching
 * an optional array on therefore also sizes and fills it.
 */
#include "particles/ParticleStore.h"

#include <cstring>
#include <utility>

namespace vireo {

namespace {

// Copies the whole source array to element index at, without growing the destination, which must
// already hold at + from.size() elements. The empty test keeps possibly null pointers away from
// memcpy, and the two arrays must not overlap.
template <typename T> void storeCopyRange(DynamicArray<T>& to, size_t at, const DynamicArray<T>& from) {
    if (!from.empty()) {
        std::memcpy(to.data() + at, from.data(), from.size() * sizeof(T));
    }
}

// Writes all n elements, not just the added ones, so earlier contents are lost.
template <typename T> void storeFill(DynamicArray<T>& array, size_t n, const T& value) {
    array.resizeUninitialized(n, true);
    for (size_t i = 0; i < n; ++i) {
        array[i] = value;
    }
}

} // namespace

ParticleStore::ParticleStore()
    : positions(kParticleStoreArrayLabel), velocities(kParticleStoreArrayLabel),
      animatedVelocities(kParticleStoreArrayLabel), rotationAxes(kParticleStoreArrayLabel),
      rotations(kParticleStoreArrayLabel), angularVelocities(kParticleStoreArrayLabel),
      sizes(kParticleStoreArrayLabel), colors(kParticleStoreArrayLabel),
      randomSeeds(kParticleStoreArrayLabel), lifetimes(kParticleStoreArrayLabel),
      startLifetimes(kParticleStoreArrayLabel), auxiliary0(kParticleStoreArrayLabel),
      auxiliary1(kParticleStoreArrayLabel) {}

void ParticleStore::resize(size_t n) {
    forEachParticleArray(*this, [n](auto& array) { array.resizeUninitialized(n, true); });
}

void ParticleStore::appendParticle(const ParticleRecord& record) {
    const size_t i = size();
    // The old count is the new particle's index: with 5 particles, i is 5 and the arrays grow to
    // 6. The new elements are uninitialised, so each present array must be written below.
    resize(i + 1);
    positions[i] = record.position;
    velocities[i] = record.velocity;
    animatedVelocities[i] = Vector3{0.0f, 0.0f, 0.0f};
    rotations[i] = record.rotation;
    sizes[i] = record.size;
    colors[i] = record.color;
    randomSeeds[i] = record.randomSeed;
    lifetimes[i] = record.lifetime;
    startLifetimes[i] = record.startLifetime;
    if (hasAngularVelocities != 0) {
        angularVelocities[i] = record.angularVelocity;
    }
    if (hasRotationAxes != 0) {
        rotationAxes[i] = record.rotationAxis;
    }
    if (auxiliaryCount > 0) {
        auxiliary0[i] = 0.0f;
    }
    if (auxiliaryCount > 1) {
        auxiliary1[i] = 0.0f;
    }
}

void ParticleStore::copyParticle(size_t to, size_t from) {
    forEachParticleArray(*this, [to, from](auto& array) { array[to] = array[from]; });
}

void ParticleStore::swapParticles(size_t i, size_t j) {
    forEachParticleArray(*this, [i, j](auto& array) { std::swap(array[i], array[j]); });
}

// Needs at least one particle, since size() - 1 wraps around on an empty store. Removing 1 of 5
// copies particle 4 into slot 1 and leaves 4, so a forward loop must look at slot i again before
// moving on.
void ParticleStore::removeParticle(size_t i) {
    const size_t last = size() - 1;
    if (i != last) {
        copyParticle(i, last);
    }
    resize(last);
}

void ParticleStore::appendRange(const ParticleStore& source, size_t at, bool withAxes, bool withAuxiliary) {
    storeCopyRange(positions, at, source.positions);
    storeCopyRange(velocities, at, source.velocities);
    storeCopyRange(animatedVelocities, at, source.animatedVelocities);
    storeCopyRange(rotations, at, source.rotations);
    storeCopyRange(sizes, at, source.sizes);
    storeCopyRange(colors, at, source.colors);
    storeCopyRange(randomSeeds, at, source.randomSeeds);
    storeCopyRange(lifetimes, at, source.lifetimes);
    storeCopyRange(startLifetimes, at, source.startLifetimes);
    const size_t n = source.size();
    // The destination's flag decides whether values are written. A source without angular
    // velocities supplies 0, so the resized slots are not left uninitialised.
    if (hasAngularVelocities != 0) {
        for (size_t k = 0; k < n; ++k) {
            angularVelocities[at + k] = source.hasAngularVelocities != 0 ? source.angularVelocities[k] : 0.0f;
        }
    }
    // A source without axes supplies the default axis. When withAxes is false, the slots keep
    // whatever they held.
    if (withAxes && hasRotationAxes != 0) {
        for (size_t k = 0; k < n; ++k) {
            rotationAxes[at + k] =
                source.hasRotationAxes != 0 ? source.rotationAxes[k] : kParticleDefaultRotationAxis;
        }
    }
    if (withAuxiliary) {
        // Runs over this store's auxiliary arrays, not the source's: with 2 here and 1 in the
        // source, auxiliary0 is copied and auxiliary1 gets zeros.
        for (int32_t a = 0; a < auxiliaryCount; ++a) {
            DynamicArray<float>& to = a == 0 ? auxiliary0 : auxiliary1;
            const DynamicArray<float>& from = a == 0 ? source.auxiliary0 : source.auxiliary1;
            for (size_t k = 0; k < n; ++k) {
                to[at + k] = a < source.auxiliaryCount ? from[k] : 0.0f;
            }
        }
    }
}

size_t ParticleStore::bufferBytes(size_t capacity) const {
    // Must match what attachBuffer lays out. The base is 15 words, or 60 bytes per particle; with
    // every optional array it is 21 words, so 100 particles take 8400 bytes.
    size_t words = 9 + 6; // three vectors, then rotation, size, colour, seed, lifetime, start lifetime
    words += hasAngularVelocities != 0 ? 1 : 0;
    words += hasRotationAxes != 0 ? 3 : 0;
    words += static_cast<size_t>(auxiliaryCount);
    return words * 4 * capacity;
}

// The optional arrays must be switched on beforehand, because the flags decide which ones get a
// place in the block. Afterwards size() equals capacity, whatever number of particles is really in
// use.
void ParticleStore::attachBuffer(void* buffer, size_t capacity) {
    uint8_t* at = static_cast<uint8_t*>(buffer);
    // Captures at by reference, so each call starts where the last array ended. For capacity 100,
    // velocities begin at byte 1200 and rotations at 3600. All elements consist of 4-byte words,
    // so no padding is needed between arrays.
    auto attach = [&at, capacity](auto& array) {
        using Element = std::remove_reference_t<decltype(array[0])>;
        array.assignBorrowed(reinterpret_cast<Element*>(at), capacity, capacity);
        at += sizeof(Element) * capacity;
    };
    attach(positions);
    attach(velocities);
    attach(animatedVelocities);
    attach(rotations);
    if (hasAngularVelocities != 0) {
        attach(angularVelocities);
    }
    attach(sizes);
    attach(colors);
    attach(randomSeeds);
    attach(lifetimes);
    attach(startLifetimes);
    if (hasRotationAxes != 0) {
        attach(rotationAxes);
    }
    if (auxiliaryCount > 0) {
        attach(auxiliary0);
    }
    if (auxiliaryCount > 1) {
        attach(auxiliary1);
    }
}

// Calling this again resets existing axes to the default.
void ParticleStore::enableRotationAxes() {
    hasRotationAxes = 1;
    storeFill(rotationAxes, size(), kParticleDefaultRotationAxis);
}

void ParticleStore::enableAngularVelocities() {
    hasAngularVelocities = 1;
    storeFill(angularVelocities, size(), 0.0f);
}

// Only ever adds arrays, and leaves the values of those already present untouched. With one
// present, a request for 5 is cut to 2 and only auxiliary1 is filled.
void ParticleStore::ensureAuxiliaryArrays(int32_t n) {
    if (n > kParticleMaxAuxiliaryArrays) {
        n = kParticleMaxAuxiliaryArrays;
    }
    if (auxiliaryCount >= n) {
        return;
    }
    for (int32_t a = auxiliaryCount; a < n; ++a) {
        storeFill(a == 0 ? auxiliary0 : auxiliary1, size(), 0.0f);
    }
    auxiliaryCount = n;
}

// Does not resize: the store must already hold at least n particles, and records map to indices
// from 0.
void ParticleStore::writeRecords(const ParticleRecord* records, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const ParticleRecord& r = records[i];
        positions[i] = r.position;
        velocities[i] = r.velocity;
        animatedVelocities[i] = r.animatedVelocity;
        rotationAxes[i] = r.rotationAxis;
        rotations[i] = r.rotation;
        if (hasAngularVelocities != 0) {
            angularVelocities[i] = r.angularVelocity;
        }
        sizes[i] = r.size;
        colors[i] = r.color;
        randomSeeds[i] = r.randomSeed;
        lifetimes[i] = r.lifetime;
        startLifetimes[i] = r.startLifetime;
        auxiliary0[i] = r.auxiliary0;
        auxiliary1[i] = r.auxiliary1;
    }
}

void ParticleStore::readRecords(ParticleRecord* records, size_t n) const {
    for (size_t i = 0; i < n; ++i) {
        ParticleRecord& r = records[i];
        r.position = positions[i];
        r.velocity = velocities[i];
        r.animatedVelocity = animatedVelocities[i];
        r.rotationAxis = rotationAxes[i];
        r.rotation = rotations[i];
        // Scripts see 0 when the store keeps no angular velocities; writeRecords ignores the field
        // in that case.
        r.angularVelocity = hasAngularVelocities != 0 ? angularVelocities[i] : 0.0f;
        r.size = sizes[i];
        r.color = colors[i];
        r.randomSeed = randomSeeds[i];
        r.lifetime = lifetimes[i];
        r.startLifetime = startLifetimes[i];
        r.auxiliary0 = auxiliary0[i];
        r.auxiliary1 = auxiliary1[i];
    }
}

} // namespace vireo
