/*
 * Resolves the six stored references to live particle systems and emits for living particles
 * through the birth ones. The collect methods go through resolveSlot and cache nothing, so each
 * call resolves again. emitBirth does not use them: it reads the snapshots already in the state
 * and keeps each particle's emission carry in the store.
 */
#include "particles/modules/SubEmitterLinksModule.h"

#include "core/objects/StoredReference.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/SubEmitters.h"

#include <cmath>

namespace vireo {

ParticleSystemComponent* SubEmitterLinksModule::resolveSlot(int32_t slot) const {
    return resolveStored<ParticleSystemComponent>(links[slot], nullptr, kSlotNames[slot]);
}

// Gaps are closed, so an index in out is not a slot number: if only collision0 is live, it lands
// at 0. Entries from the returned count on stay unwritten.
int32_t SubEmitterLinksModule::collectAll(ParticleSystemComponent* out[kSubEmitterLinkSlots]) const {
    int32_t n = 0;
    for (int32_t slot = 0; slot < kSubEmitterLinkSlots; ++slot) {
        if (ParticleSystemComponent* system = resolveSlot(slot)) {
            out[n++] = system;
        }
    }
    return n;
}

int32_t SubEmitterLinksModule::collectKind(int32_t kind,
                                           ParticleSystemComponent* out[kSubEmitterLinksPerKind]) const {
    if (kind < 0 || kind >= kSubEmitterKindCount) {
        return 0;
    }
    int32_t n = 0;
    for (int32_t k = 0; k < kSubEmitterLinksPerKind; ++k) {
        // Kind 1 with k = 1 gives slot 3, collision1.
        if (ParticleSystemComponent* system = resolveSlot(kind * kSubEmitterLinksPerKind + k)) {
            out[n++] = system;
        }
    }
    return n;
}

int32_t SubEmitterLinksModule::countLive(int32_t kind) const {
    ParticleSystemComponent* found[kSubEmitterLinksPerKind];
    return collectKind(kind, found);
}

void SubEmitterLinksModule::emitBirth(const ParticleSystemSettings& settings, ParticleSystemState& state,
                                      ParticleStore& store, size_t first, size_t end, float dt) {
    // A snapshot with no auxiliary array for its carry does not emit.
    const size_t kinds =
        std::min<size_t>(state.birthSnapshots.size(), static_cast<size_t>(store.auxiliaryCount));
    for (size_t k = 0; k < kinds; ++k) {
        const SubEmitterSnapshot& snapshot = state.birthSnapshots[k];
        DynamicArray<float>& carries = k == 0 ? store.auxiliary0 : store.auxiliary1;
        for (size_t i = first; i < end && i < store.size(); ++i) {
            // The particle's age at the beginning of the step.
            float a = store.startLifetimes[i] - store.lifetimes[i] - dt;
            // A particle born during this step would get a negative age.
            if (!(a > 0.0f)) {
                a = 0.0f;
            }
            const float f = a - snapshot.startDelay;
            // Age 1.0 with a delay of 0.4 gives f = 0.6; f equal to the duration is already
            // outside.
            if (!(f >= 0.0f && f < snapshot.duration)) {
                continue;
            }
            EmissionAccumulator accumulator;
            accumulator.carry = carries[i];
            spawnSubEmitter(accumulator, snapshot, settings, state, store, kSubEmitterBirth,
                            static_cast<int32_t>(k), i, f, dt, snapshot.duration);
            // Stored back for this particle's next step; skipped particles keep their old carry.
            carries[i] = accumulator.carry;
        }
    }
}

} // namespace vireo
