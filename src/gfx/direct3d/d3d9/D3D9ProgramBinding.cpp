// The Direct3D 9 device's program binding: each stage's program set with its fog variant, the stage's
// parameter values applied, and the fixed function back where a stage has no program.
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "host/d3d9/D3D9Interfaces.h"

namespace vireo {

using namespace host;

namespace {

// These stage numbers index the programs, parameters and values arrays given to setGpuPrograms, as
// well as the device's own stage records.
constexpr int32_t kBindingVertexStage = 1;
constexpr int32_t kBindingPixelStage = 2;
// The texture stages whose coordinate index and transform flags a vertex program needs as they are made.
constexpr uint32_t kBindingTextureStages = 8;

} // namespace

// Picks and sets the native shaders first, vertex before pixel, then records each stage's program
// and parameters and applies its values. Shaders are sent only when they differ from the ones
// recorded as set, so m_vertexProgram and m_pixelProgram must stay in step with the native device.
// Without a device nothing is changed.
void D3D9GraphicsDevice::setGpuPrograms(GpuProgram* const programs[kShaderStageCount],
                                        const GpuProgramParameters* const parameters[kShaderStageCount],
                                        const uint8_t* const values[kShaderStageCount]) {
    IDirect3DDevice9* native = getD3D9Device();
    if (native == nullptr) {
        return;
    }
    const bool mixed = getD3D9Runtime().mixedVertexProcessing != 0;
    // Vertex.
    GpuProgram* vertexProgram = programs[kBindingVertexStage];
    // The type is checked before the cast below. A program of another kind is treated like no
    // program at all.
    if (vertexProgram != nullptr && vertexProgram->programType == kD3D9VertexProgramKind) {
        bool unavailable = false;
        IDirect3DVertexShader9* shader =
            static_cast<D3D9VertexProgram*>(vertexProgram)->getVariant(fog.mode, unavailable);
        if (unavailable) {
            // This changes the device's fog, not a local copy, and it happens before the pixel
            // variant is chosen, so both stages use the same fog mode.
            fog.mode = 0;
        }
        if (shader != m_vertexProgram) {
            native->SetVertexShader(shader);
            // A null record means the fixed function was active until now. The test has to run
            // before m_vertexProgram is updated below; a change from one program to another skips
            // the loop.
            if (m_vertexProgram == nullptr) {
                // Leaving the fixed function: the stages' coordinates as the program makes them.
                for (uint32_t stage = 0; stage < kBindingTextureStages; ++stage) {
                    native->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
                    native->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
                }
            }
            m_vertexProgram = shader;
        }
        // Only bit 0 belongs to this function. It is set for a program on a mixed device and
        // cleared whenever the stage has none; the other bits are kept.
        if (mixed) {
            softwareVertexProcessingRequest |= 1u;
        }
    } else {
        // The local pointer is cleared so that the values loop below treats a rejected program as
        // an empty stage.
        vertexProgram = nullptr;
        if (m_vertexProgram != nullptr) {
            native->SetVertexShader(nullptr);
            m_vertexProgram = nullptr;
        }
        softwareVertexProcessingRequest &= ~1u;
    }
    // Pixel.
    GpuProgram* pixelProgram = programs[kBindingPixelStage];
    // The parameters are required here because getVariant takes them by reference. A pixel program
    // without them falls back to the fixed function.
    if (pixelProgram != nullptr && pixelProgram->programType == kD3D9PixelProgramKind &&
        parameters[kBindingPixelStage] != nullptr) {
        IDirect3DPixelShader9* shader = static_cast<D3D9PixelProgram*>(pixelProgram)
                                            ->getVariant(fog.mode, *parameters[kBindingPixelStage]);
        if (shader != m_pixelProgram) {
            native->SetPixelShader(shader);
            m_pixelProgram = shader;
            // Reset along with every change of pixel shader made here, so no earlier combiner
            // value is taken as still in force.
            m_combinerProgram = 0;
        }
    } else {
        pixelProgram = nullptr;
        if (m_pixelProgram != nullptr) {
            native->SetPixelShader(nullptr);
            m_pixelProgram = nullptr;
            m_combinerProgram = 0;
        }
    }
    // Each stage's values.
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        // Stages other than vertex and pixel come out null, so their records are cleared by the
        // branch below.
        GpuProgram* program = stage == kBindingVertexStage  ? vertexProgram
                              : stage == kBindingPixelStage ? pixelProgram
                                                            : nullptr;
        const bool builtinStage = stage == kBindingVertexStage || stage == kBindingPixelStage;
        // Row 0 holds the vertex stage's registers and row 1 the pixel stage's.
        int32_t* builtins = builtinStage ? m_builtinRegisters[stage == kBindingPixelStage ? 1 : 0] : nullptr;
        if (program == nullptr || parameters[stage] == nullptr) {
            m_stagePrograms[stage] = nullptr;
            m_stageParameters[stage] = nullptr;
            if (builtins != nullptr) {
                findD3D9BuiltinRegisters(nullptr, builtins);
            }
            continue;
        }
        if (builtins != nullptr) {
            findD3D9BuiltinRegisters(parameters[stage], builtins);
        }
        // Recorded before the values are looked at: a stage with null values keeps its program and
        // parameters and merely has nothing applied.
        m_stagePrograms[stage] = program;
        m_stageParameters[stage] = parameters[stage];
        if (values[stage] == nullptr) {
            continue;
        }
        if (stage == kBindingVertexStage) {
            static_cast<D3D9VertexProgram*>(program)->applyParameters(*this, *parameters[stage],
                                                                      values[stage]);
        } else {
            // Only the pixel stage can reach this branch, as program is null for every stage but
            // these two.
            static_cast<D3D9PixelProgram*>(program)->applyParameters(*this, *parameters[stage],
                                                                     values[stage]);
        }
    }
}

// Answers from the native shader recorded as set, not from m_stagePrograms. A stage whose variant
// came back null therefore counts as having no program.
bool D3D9GraphicsDevice::hasStageProgram(int32_t stage) {
    return stage == kBindingVertexStage  ? m_vertexProgram != nullptr
           : stage == kBindingPixelStage ? m_pixelProgram != nullptr
                                         : false;
}

// Removes every reference the device holds to a program. It must run while the program still
// exists, because its type and variants are read here.
void D3D9GraphicsDevice::forgetShaderProgram(GpuProgram* program) {
    if (program == nullptr) {
        return;
    }
    // The native device lets go of a shader it still has set, so that no draw reaches a program gone.
    IDirect3DDevice9* native = getD3D9Device();
    // A program can hold up to four native shaders, and any of them may be the one set.
    for (int32_t index = 0; index < 4; ++index) {
        if (program->programType == kD3D9VertexProgramKind) {
            const auto* vertex = static_cast<const D3D9VertexProgram*>(program);
            // The null check matters: an absent variant would otherwise equal a null
            // m_vertexProgram and cause a needless native call.
            if (vertex->shader(index) != nullptr && vertex->shader(index) == m_vertexProgram) {
                if (native != nullptr) {
                    native->SetVertexShader(nullptr);
                }
                // Cleared even without a native device. The next setGpuPrograms then sees the
                // fixed function as active and sets up the texture stages again.
                m_vertexProgram = nullptr;
            }
        } else if (program->programType == kD3D9PixelProgramKind) {
            const auto* pixel = static_cast<const D3D9PixelProgram*>(program);
            if (pixel->shader(index) != nullptr && pixel->shader(index) == m_pixelProgram) {
                if (native != nullptr) {
                    native->SetPixelShader(nullptr);
                }
                m_pixelProgram = nullptr;
            }
        }
    }
    // These records are plain pointers, so each one naming this program is cleared along with its
    // parameters before it can dangle.
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage) {
        if (m_stagePrograms[stage] == program) {
            m_stagePrograms[stage] = nullptr;
            m_stageParameters[stage] = nullptr;
        }
    }
}

} // namespace vireo
