#pragma once
// ParticleModule: the base of every module of a particle system. Its one field is the enabled flag, which
// the system tests before it uses the module; its one virtual operation is the destructor, through which
// the component deletes the modules it holds on the heap.
//
// Stored layout of the base (every module's transfer calls it first): the enabled flag (one byte), then
// alignment to 4. No version; nothing to remap.

#include <cstdint>

namespace vireo {

class ParticleModule {
public:
    explicit ParticleModule(bool enabledByDefault) : enabled(enabledByDefault) {}
    virtual ~ParticleModule() = default;
    ParticleModule(const ParticleModule&) = delete;
    ParticleModule& operator=(const ParticleModule&) = delete;

    template <typename Kind> void transferBase(Kind& kind) {
        kind.transfer(enabled, "enabled");
        kind.align();
    }

    bool enabled;
};

} // namespace vireo
