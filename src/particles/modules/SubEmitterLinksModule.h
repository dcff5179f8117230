#pragma once
// SubEmitterLinksModule: the particle systems that emit on behalf of this system's particles: up to two
// while a particle lives (birth), two when it collides and two when it dies. The module holds the six
// references and answers which of them are live; the component snapshots the targets each frame and the
// sub-emitter steps (SubEmitters.h) emit through them. Its one behaviour of its own is the continuous
// emission of the birth sub-emitters while a particle lives. Disabled by default.
//
// Stored layout (no version): the module base, then birth0, birth1, collision0, collision1, death0, death1,
// each an object reference.

#include "core/objects/ObjectReference.h"
#include "particles/modules/ParticleModule.h"
#include "serialize/ObjectReferenceTransfers.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class ParticleSystemComponent;
class ParticleSystemSettings;
class ParticleStore;
struct ParticleSystemState;

inline constexpr int32_t kSubEmitterLinkSlots = 6;
inline constexpr int32_t kSubEmitterLinksPerKind = 2;

class SubEmitterLinksModule : public ParticleModule {
public:
    SubEmitterLinksModule() : ParticleModule(false) {}

    // The live systems of the six references, in field order, without gaps; returns the count.
    int32_t collectAll(ParticleSystemComponent* out[kSubEmitterLinkSlots]) const;
    // The live systems of one kind's two references (kSubEmitterBirth, ...Collision, ...Death).
    int32_t collectKind(int32_t kind, ParticleSystemComponent* out[kSubEmitterLinksPerKind]) const;
    int32_t collectBirth(ParticleSystemComponent* out[kSubEmitterLinksPerKind]) const {
        return collectKind(0, out);
    }
    int32_t collectCollision(ParticleSystemComponent* out[kSubEmitterLinksPerKind]) const {
        return collectKind(1, out);
    }
    int32_t collectDeath(ParticleSystemComponent* out[kSubEmitterLinksPerKind]) const {
        return collectKind(2, out);
    }
    int32_t countLive(int32_t kind) const;

    // The birth sub-emitters' emission for the particles [first, end) over a step of dt.
    static void emitBirth(const ParticleSystemSettings& settings, ParticleSystemState& state,
                          ParticleStore& store, size_t first, size_t end, float dt);

    template <typename Kind> void transfer(Kind& kind) {
        transferBase(kind);
        for (int32_t slot = 0; slot < kSubEmitterLinkSlots; ++slot) {
            transferObjectReferenceField(kind, links[slot], kSlotNames[slot],
                                         "ObjectReference<ParticleSystemComponent>", 0);
        }
    }

    // birth0, birth1, collision0, collision1, death0, death1.
    ObjectReference links[kSubEmitterLinkSlots];
    static constexpr const char* kSlotNames[kSubEmitterLinkSlots] = {"birth0",     "birth1", "collision0",
                                                                     "collision1", "death0", "death1"};

private:
    ParticleSystemComponent* resolveSlot(int32_t slot) const;
};

} // namespace vireo
