#pragma once
// What the Direct3D back ends share of the shader back end: their capabilities, freeing a program on the
// device that made it, binding the stage variants with their values resolved from the sheet, and handing
// a fixed-function pass's resolved values to the device. Device is the back end's device class (it has
// forgetShaderProgram); the stages kFirstStage to kLastStage are the pass slots it binds. Header only:
// each back end derives from it and adds its own program making.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceState.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"

#include <cstdint>

namespace vireo {

template <typename Device, int32_t kFirstStage, int32_t kLastStage>
class StageProgramBackEnd : public ShaderProgramBackEnd {
    static_assert(kFirstStage >= 0 && kLastStage < kShaderStageCount && kLastStage < kPassProgramSlotCount,
                  "the bound stages are pass slots with a stage of their own");

public:
    StageProgramBackEnd() {
        for (DynamicArray<uint8_t>& values : m_values) {
            values = DynamicArray<uint8_t>(kMemLabelGfxDevice);
        }
    }

    ShaderDeviceCapabilities capabilities(GraphicsDevice*) override {
        ShaderDeviceCapabilities caps;
        caps.canDrawWithoutPrograms = true;
        caps.maxProgramTextureCount = 16;
        return caps;
    }

    // A program made on a device that is no longer the current one is freed without it.
    void deleteShaderProgram(GraphicsDevice* device, GpuProgram* program) override {
        if (device == nullptr || device != getGraphicsDevice()) {
            delete program;
            return;
        }
        BackEndScope hold(device);
        if (auto* real = dynamic_cast<Device*>(hold.backEnd())) {
            real->forgetShaderProgram(program);
        }
        delete program;
    }

    // The variants of the bound stage slots with their values resolved from the sheet.
    void setPrograms(GraphicsDevice* device, GpuProgramVariant* const variants[kPassProgramSlotCount],
                     const PropertySheet* sheet) override {
        if (realDevice(device) == nullptr) {
            return;
        }
        GpuProgram* programs[kShaderStageCount] = {};
        int32_t sizes[kShaderStageCount] = {};
        const void* blobs[kShaderStageCount] = {};
        for (int32_t stage = kFirstStage; stage <= kLastStage; ++stage) {
            GpuProgramVariant* variant = variants[stage];
            if (variant == nullptr || variant->deviceProgram == nullptr ||
                variant->parameterTables[0] == nullptr) {
                continue;
            }
            sizes[stage] = resolveStageValues(*variant->parameterTables[0], sheet, m_values[stage]);
            programs[stage] = variant->deviceProgram;
            blobs[stage] = m_values[stage].data();
        }
        device->setResolvedStagePrograms(nullptr, programs, sizes, blobs);
    }

protected:
    // The back end's device behind the one the shader system holds (itself or a front end's back end), or
    // null. Only what reads no device state is called on it from the shader system's thread; everything
    // else reaches the device through setResolvedStagePrograms, which a front end records for its render
    // thread.
    static Device* realDevice(GraphicsDevice* device) { return dynamic_cast<Device*>(backEndBehind(device)); }

    // Binds no program and hands the fixed-function values (the block of m_values[0]) to the device.
    void setFixedFunctionValues(GraphicsDevice* device) {
        GpuProgram* programs[kShaderStageCount] = {};
        int32_t sizes[kShaderStageCount] = {};
        const void* blobs[kShaderStageCount] = {};
        sizes[0] = static_cast<int32_t>(m_values[0].size());
        blobs[0] = m_values[0].data();
        device->setResolvedStagePrograms(nullptr, programs, sizes, blobs);
    }

    // By stage: the resolved values of the last binding (stage 0: the fixed-function block).
    DynamicArray<uint8_t> m_values[kLastStage + 1];
};

} // namespace vireo
