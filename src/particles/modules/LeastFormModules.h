#pragma once
// The particle system's heap-held modules whose behaviour is not built yet, in their least form: each is
// a module base (the enabled flag, off by default), stored as the base alone, and does nothing. The
// system tests each one's enabled flag before it would use it, so enabling one changes nothing yet.

#include "particles/modules/ParticleModule.h"

namespace vireo {

#define VIREO_LEAST_FORM_PARTICLE_MODULE(Name)                                                               \
    class Name : public ParticleModule {                                                                     \
    public:                                                                                                  \
        Name() : ParticleModule(false) {}                                                                    \
        template <typename Kind> void transfer(Kind& kind) { transferBase(kind); }                           \
    }

VIREO_LEAST_FORM_PARTICLE_MODULE(CollisionModule);
VIREO_LEAST_FORM_PARTICLE_MODULE(SubEmitterLinksModule);

#undef VIREO_LEAST_FORM_PARTICLE_MODULE

} // namespace vireo
