#pragma once
// GpuProgram: the base of every back end's compiled program object, and the parameter entries with which
// programs are created and their values bound. Back ends derive their programs from it.

#include <cstdint>

namespace vireo {

class GpuProgram {
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    int32_t programType = -1; // set by the back end
    bool failed = false;
    uint8_t flags = 0;
    uint32_t reserved = 0;
};

// One parameter of a program: its name id, the kind of value (which the device may refuse), and for
// texture parameters the kind of texture binding it reads.
struct GpuProgramParameterEntry {
    int32_t nameId = 0;
    int32_t valueKind = 0;
    int32_t textureKind = 0;
    int32_t index = 0;
};

// The most parameter entries a program is made with (GraphicsDevice::createGpuProgram refuses more).
inline constexpr int32_t kGpuProgramParameterLimit = 32;

// The parameters of a bound program, as GraphicsDevice::setGpuProgramParameters receives them.
struct GpuProgramParameterList {
    GpuProgram* program = nullptr;
    const GpuProgramParameterEntry* entries = nullptr;
    int32_t count = 0;
};

} // namespace vireo
