#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"

#include "core/log/Log.h"
#include "gfx/device/CommandReplayer.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/ProgramLanguageTags.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles/GlesGraphicsDevice.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/shaders/PassStateValues.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Parameters the devices fill themselves: the driver's own and the engine's built-in names.
bool backEndsIsDeviceBuiltin(const char* name) {
    return std::strncmp(name, "gl_", 3) == 0 || std::strncmp(name, "_vireo", 6) == 0 ||
           std::strncmp(name, "vireo_", 6) == 0;
}

// An assembly program's text after its language tag and the blanks and line ends that follow it: the
// driver takes a text that starts with the program's own header.
const char* backEndsArbProgramText(const char* text, const ProgramLanguageTag& tag) {
    const char* at = text + tag.length;
    while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n') {
        ++at;
    }
    return at;
}

void backEndsRefusedProgram(GpuProgramOutput& output, const char* language) {
    String message;
    message = "The device refused the ";
    message += language;
    message += " program of shader '";
    message += currentShaderName();
    message += "' (the driver's log says why)";
    logPrintf("%s\n", message.c_str());
    output.errors.pushBack(message);
}

// A program's values resolved from the sheet into one block after the head (the device's head type: the
// table, then the byte count): the device uploads them into the program it binds. The table orders itself
// at its first prepareValues, before any recorded call names it, and stays as it is from then on: a render
// thread reads it unchanged. Returns the block's size.
template <typename Head>
int32_t backEndsResolveValues(GpuProgramParameters& table, const PropertySheet* sheet,
                              DynamicArray<uint8_t>& out) {
    Head head;
    head.table = &table;
    out.resizeUninitialized(sizeof(head) + static_cast<size_t>(std::max(table.valueBufferSize, 0)));
    bool missing = false;
    const uint8_t* end = table.prepareValues(sheet, out.data() + sizeof(head), missing);
    head.valueBytes = static_cast<uint64_t>(end - (out.data() + sizeof(head)));
    std::memcpy(out.data(), &head, sizeof(head));
    return static_cast<int32_t>(sizeof(head) + head.valueBytes);
}

// By stage (1 vertex, 2 fragment), the resolved values a back end hands to its device (a front end copies
// them as it records).
struct BackEndValueScratch {
    DynamicArray<uint8_t> stages[3] = {DynamicArray<uint8_t>(kMemLabelShaderArrays),
                                       DynamicArray<uint8_t>(kMemLabelShaderArrays),
                                       DynamicArray<uint8_t>(kMemLabelShaderArrays)};
};

// A pass's variants bound with their values in one setResolvedStagePrograms call (the device's head type
// leads each stage's values). A device that binds a program per stage gets the vertex and the fragment
// variant, each with its own table and values; another gets one program in stage 1, the vertex variant's
// or else the fragment variant's. True when a program is bound.
template <typename Head>
bool backEndsSetPrograms(GraphicsDevice* device, GpuProgramVariant* const variants[kPassProgramSlotCount],
                         const PropertySheet* sheet, BackEndValueScratch& scratch) {
    GpuProgramVariant* stageVariants[3] = {nullptr, variants[1], variants[2]};
    if (device->bindsProgramsPerRenderer == 0) {
        stageVariants[1] = variants[1] != nullptr ? variants[1] : variants[2];
        stageVariants[2] = nullptr;
    }
    GpuProgram* programs[kShaderStageCount] = {};
    int32_t sizes[kShaderStageCount] = {};
    const void* blobs[kShaderStageCount] = {};
    bool bound = false;
    for (int32_t stage = 1; stage <= 2; ++stage) {
        GpuProgramVariant* variant = stageVariants[stage];
        programs[stage] = variant != nullptr ? variant->deviceProgram : nullptr;
        if (programs[stage] == nullptr) {
            continue;
        }
        bound = true;
        if (variant->parameterTables[0] != nullptr) {
            DynamicArray<uint8_t>& bytes = scratch.stages[stage];
            sizes[stage] = backEndsResolveValues<Head>(*variant->parameterTables[0], sheet, bytes);
            blobs[stage] = bytes.data();
        }
    }
    device->setResolvedStagePrograms(nullptr, programs, sizes, blobs);
    return bound;
}

// ---- desktop OpenGL ----

// The texture stages of a pass as a combiner set with the environment records it points at.
class GlFixedFunctionProgram final : public GpuProgram {
public:
    std::vector<TextureEnvironmentRecord> environments;
    TextureCombinerSet* set = nullptr;
};

// The back end behind the device: itself, or a front end's back end. Its capabilities are read from any
// thread: they are fixed once it is made.
GraphicsDevice* backEndsRealDevice(GraphicsDevice* device) {
    auto* frontEnd = dynamic_cast<ThreadedGraphicsDevice*>(device);
    return frontEnd != nullptr ? frontEnd->getRealDevice() : device;
}

// The desktop device behind the device, or null.
OpenGLGraphicsDevice* backEndsRealGl(GraphicsDevice* device) {
    return dynamic_cast<OpenGLGraphicsDevice*>(backEndsRealDevice(device));
}

// The back end of the kind, held by the calling thread for the scope (null when the device has none of the
// kind): a front end with a render thread hands its back end over (after the render thread has run
// everything recorded before), so programs are made and freed with the context current here and never under
// a pending draw.
template <typename Device> class BackEndHold {
public:
    explicit BackEndHold(GraphicsDevice* device)
        : frontEnd(dynamic_cast<ThreadedGraphicsDevice*>(device)),
          held(dynamic_cast<Device*>(backEndsRealDevice(device))) {
        if (frontEnd != nullptr) {
            frontEnd->acquireThreadOwnership();
        }
    }
    ~BackEndHold() {
        if (frontEnd != nullptr) {
            frontEnd->releaseThreadOwnership();
        }
    }
    BackEndHold(const BackEndHold&) = delete;
    BackEndHold& operator=(const BackEndHold&) = delete;
    Device* device() const { return held; }

private:
    ThreadedGraphicsDevice* frontEnd;
    Device* held;
};

using GlDeviceHold = BackEndHold<OpenGLGraphicsDevice>;
using GlesDeviceHold = BackEndHold<GlesGraphicsDevice>;

// A pass's fixed-function combiners as the device takes them in stage 0 of setResolvedStagePrograms: the
// head, the count unit states, then the count colours, assembled in the back end's scratch bytes.
template <typename Head, typename UnitState>
void backEndsSetResolvedCombiners(GraphicsDevice* device, DynamicArray<uint8_t>& bytes, const Head& head,
                                  const UnitState* states, const ColorRGBA* colors, size_t count) {
    bytes.resizeUninitialized(sizeof(head) + count * (sizeof(UnitState) + sizeof(ColorRGBA)));
    std::memcpy(bytes.data(), &head, sizeof(head));
    std::memcpy(bytes.data() + sizeof(head), static_cast<const void*>(states), count * sizeof(UnitState));
    std::memcpy(bytes.data() + sizeof(head) + count * sizeof(UnitState), colors, count * sizeof(ColorRGBA));
    GpuProgram* programs[kShaderStageCount] = {};
    int32_t sizes[kShaderStageCount] = {};
    const void* blobs[kShaderStageCount] = {};
    sizes[0] = static_cast<int32_t>(bytes.size());
    blobs[0] = bytes.data();
    device->setResolvedStagePrograms(nullptr, programs, sizes, blobs);
}

// Waits until a render thread of the current device has run everything recorded so far, so that memory
// its pending commands point at can be freed.
void backEndsDrainRenderThread() {
    auto* current = dynamic_cast<ThreadedGraphicsDevice*>(getGraphicsDevice());
    if (current != nullptr && current->getWorker() != nullptr && current->getWorker()->hasRenderThread()) {
        const int32_t fence = current->insertCpuFence();
        if (fence != 0) {
            current->waitOnCpuFence(fence);
        }
    }
}

// Programs are made and freed on the desktop device held by the calling thread; a pass's programs, their
// values and its fixed-function combiners are resolved from the sheet here and handed to the device (or to
// the front end before it, which records them for its render thread) in one setResolvedStagePrograms call.
class OpenGLShaderBackEnd final : public ShaderProgramBackEnd {
public:
    bool drivesDevice(GraphicsDevice* device) const override { return backEndsRealGl(device) != nullptr; }
    ShaderDeviceCapabilities capabilities(GraphicsDevice* device) override {
        ShaderDeviceCapabilities caps;
        const auto* gl = backEndsRealGl(device);
        caps.canDrawWithoutPrograms = true;
        caps.separateAlphaBlend = gl == nullptr || gl->features().hasBlendFuncSeparate != 0;
        caps.blendSubtract = gl == nullptr || gl->features().hasBlendSubtract != 0;
        caps.blendMinMax = gl == nullptr || gl->features().hasBlendMinMax != 0;
        caps.blendLogicOps = false;
        caps.maxProgramTextureCount = getGlCapabilities().maxTextureImageUnits;
        // Capture passes copy the framebuffer into their texture (grabIntoRenderTexture).
        caps.captures = true;
        return caps;
    }

    GpuProgram* createShaderProgram(GraphicsDevice* device, const SubProgramNode& node,
                                    GpuProgramOutput& output) override {
        const char* text = node.programText.c_str();
        const ProgramLanguageTag* tag = findProgramLanguageTag(text);
        if (tag == nullptr || tag->group != ProgramLanguageGroup::OpenGL) {
            return nullptr;
        }
        GlDeviceHold hold(device);
        GlGpuProgramBase* program = nullptr;
        if (std::strncmp(tag->text, "#glsl", 5) == 0) {
            program = new GlslGpuProgram(text + tag->length);
        } else {
            const bool vertex = std::strncmp(tag->text, "#glvert", 7) == 0;
            program = new ArbGpuProgram(backEndsArbProgramText(text, *tag),
                                        vertex ? kGlProgramArbVertex : kGlProgramArbFragment);
        }
        if (program->failed) {
            backEndsRefusedProgram(output, program->kind() == kGlProgramGlsl ? "GLSL" : "ARB");
            return program;
        }
        if (program->kind() == kGlProgramGlsl) {
            output.listsParameters = true;
            for (const GlProgramParameter& parameter : program->getParameters()) {
                const char* name = parameter.name.c_str();
                if (backEndsIsDeviceBuiltin(name)) {
                    continue;
                }
                switch (parameter.kind) {
                case GlProgramParameter::kVector:
                    output.parameters.addVectorParameter(parameter.location, 0, parameter.components, name,
                                                         -1, nullptr);
                    break;
                case GlProgramParameter::kMatrix:
                    output.parameters.addMatrixParameter(parameter.location, 0, name, 4, 4, -1, nullptr);
                    break;
                case GlProgramParameter::kTexture:
                    output.parameters.addTextureParameter(parameter.textureUnit, 0, name, parameter.dimension,
                                                          nullptr);
                    break;
                }
            }
            output.inputBindings = static_cast<GlslGpuProgram*>(program)->getInputBindings();
            output.hasInputBindings = true;
        }
        return program;
    }

    // A program made on a device that is no longer the current one is freed without it.
    void deleteShaderProgram(GraphicsDevice* device, GpuProgram* program) override {
        if (device == nullptr || device != getGraphicsDevice()) {
            delete program;
            return;
        }
        GlDeviceHold hold(device);
        if (hold.device() != nullptr) {
            hold.device()->forgetProgramBindings(static_cast<GlGpuProgramBase*>(program));
        }
        delete program;
    }

    void setPrograms(GraphicsDevice* device, GpuProgramVariant* const variants[kPassProgramSlotCount],
                     const PropertySheet* sheet) override {
        programBound = backEndsSetPrograms<GlResolvedProgramValues>(device, variants, sheet, valueScratch);
    }

    GpuProgram* createFixedFunctionProgram(GraphicsDevice* device, int32_t stageCount,
                                           const TextureStage* stages, const PropertySheet* sheet, bool,
                                           bool) override {
        GlDeviceHold hold(device);
        if (hold.device() == nullptr) {
            return nullptr;
        }
        auto* program = new GlFixedFunctionProgram();
        program->environments.resize(static_cast<size_t>(stageCount));
        for (int32_t i = 0; i < stageCount; ++i) {
            TextureEnvironmentRecord& record = program->environments[static_cast<size_t>(i)];
            record.textureProperty = stages[i].textureProperty;
            record.matrixProperty = stages[i].matrixProperty;
            record.colorCombiner = stages[i].colorCombiner;
            record.alphaCombiner = stages[i].alphaCombiner;
            record.usesConstantColor = stages[i].hasConstantColor;
            record.constantColor = stages[i].constantColor;
        }
        // The stages' textures are the material's to bind: the set is checked without the sheet.
        (void)sheet;
        program->set =
            hold.device()->createTextureCombiners(stageCount, program->environments.data(), nullptr);
        if (program->set == nullptr) {
            delete program;
            return nullptr;
        }
        return program;
    }

    // The device the program was made on may be gone already: the set is freed without it, once no
    // recorded bind of it is pending.
    void destroyFixedFunctionProgram(GraphicsDevice*, GpuProgram* program) override {
        backEndsDrainRenderThread();
        auto* fixed = static_cast<GlFixedFunctionProgram*>(program);
        OpenGLGraphicsDevice::destroyTextureCombiners(&fixed->set);
        delete fixed;
    }

    void setFixedFunctionProgram(GraphicsDevice* device, GpuProgram* program,
                                 const PropertySheet* sheet) override {
        if (programBound || program == nullptr) {
            return;
        }
        const TextureCombinerSet* set = static_cast<GlFixedFunctionProgram*>(program)->set;
        if (set == nullptr) {
            return;
        }
        // The head, the unit states, then the colours, resolved from the sheet now.
        const int32_t units = OpenGLGraphicsDevice::combinerUnitCount(*set);
        TextureUnitState states[kMaxCombinerUnits];
        ColorRGBA colors[kMaxCombinerUnits] = {};
        GlResolvedCombiners head;
        head.set = set;
        head.unitCount = OpenGLGraphicsDevice::resolveTextureCombiners(*set, sheet, states, colors,
                                                                       std::min(units, kMaxCombinerUnits));
        backEndsSetResolvedCombiners(device, combinerBytes, head, states, colors,
                                     static_cast<size_t>(head.unitCount));
    }

private:
    // The units of the fixed-function combiners a bind resolves (the device's records hold as many).
    static constexpr int32_t kMaxCombinerUnits = 32;
    bool programBound = false;
    BackEndValueScratch valueScratch;
    DynamicArray<uint8_t> combinerBytes = DynamicArray<uint8_t>(kMemLabelShaderArrays);
};

// ---- OpenGL ES ----

struct GlesCombinerProgram final : public GpuProgram {
    GlesTextureCombinerSet* set = nullptr;
};

// Programs and combiner sets are made and freed on the OpenGL ES device held by the calling thread; a
// pass's program with its values resolved from the sheet, or its fixed-function combiners resolved from the
// sheet, go to the device (or to the front end before it, which records them for its render thread) in one
// setResolvedStagePrograms call.
class GlesShaderBackEnd final : public ShaderProgramBackEnd {
public:
    bool drivesDevice(GraphicsDevice* device) const override {
        return dynamic_cast<GlesGraphicsDevice*>(backEndsRealDevice(device)) != nullptr;
    }
    ShaderDeviceCapabilities capabilities(GraphicsDevice* device) override {
        ShaderDeviceCapabilities caps;
        caps.canDrawWithoutPrograms = true;
        caps.blendLogicOps = false;
        caps.maxProgramTextureCount = getGlesCaps().maxTextureUnits;
        // OpenGL ES 3 copies the framebuffer into a capture pass's texture of any size and format it
        // renders; OpenGL ES 2 offers no capture passes.
        const GraphicsDevice* real = device != nullptr ? backEndsRealDevice(device) : nullptr;
        caps.captures = real != nullptr && real->rendererType == kRendererOpenGLES3;
        return caps;
    }

    GpuProgram* createShaderProgram(GraphicsDevice* device, const SubProgramNode& node,
                                    GpuProgramOutput& output) override {
        const ProgramLanguageTag* tag = findProgramLanguageTag(node.programText.c_str());
        if (tag == nullptr ||
            (tag->group != ProgramLanguageGroup::OpenGLES2 &&
             tag->group != ProgramLanguageGroup::OpenGLES3) ||
            !device->isGpuProgramLanguageSupported(node.programText.c_str())) {
            return nullptr;
        }
        GlesDeviceHold hold(device);
        if (hold.device() == nullptr) {
            return nullptr;
        }
        GlesGpuProgram* program =
            hold.device()->createGlesProgram(String(node.programText.c_str() + tag->length));
        if (!program->isUsable()) {
            program->failed = true;
            backEndsRefusedProgram(output, "OpenGL ES");
            return program;
        }
        program->programType = kGlesProgramKind;
        listParameters(*program, output);
        return program;
    }

    // A program made on a device that is no longer the current one is freed without holding it.
    void deleteShaderProgram(GraphicsDevice* device, GpuProgram* program) override {
        if (device == nullptr || device != getGraphicsDevice()) {
            delete program;
            return;
        }
        GlesDeviceHold hold(device);
        delete program;
    }

    void setPrograms(GraphicsDevice* device, GpuProgramVariant* const variants[kPassProgramSlotCount],
                     const PropertySheet* sheet) override {
        programBound = backEndsSetPrograms<GlesResolvedProgramValues>(device, variants, sheet, valueScratch);
    }

    GpuProgram* createFixedFunctionProgram(GraphicsDevice* device, int32_t stageCount,
                                           const TextureStage* stages, const PropertySheet* sheet,
                                           bool lighting, bool separateSpecular) override {
        GlesDeviceHold hold(device);
        GlesTextureCombinerSet* set =
            hold.device() != nullptr
                ? hold.device()->createTextureCombiners(stageCount, stages, sheet, lighting, separateSpecular)
                : nullptr;
        if (set == nullptr) {
            return nullptr;
        }
        auto* program = new GlesCombinerProgram();
        program->set = set;
        return program;
    }

    // Freed once no recorded application of the set is pending.
    void destroyFixedFunctionProgram(GraphicsDevice*, GpuProgram* program) override {
        backEndsDrainRenderThread();
        auto* combiners = static_cast<GlesCombinerProgram*>(program);
        GlesGraphicsDevice::destroyTextureCombiners(&combiners->set);
        delete combiners;
    }

    void setFixedFunctionProgram(GraphicsDevice* device, GpuProgram* program,
                                 const PropertySheet* sheet) override {
        if (programBound || program == nullptr) {
            return;
        }
        const GlesTextureCombinerSet* set = static_cast<GlesCombinerProgram*>(program)->set;
        if (set == nullptr) {
            return;
        }
        // The head, the unit records, then the colours, resolved from the sheet now.
        TextureUnitRecord states[kMaxFixedFunctionTextureUnits];
        ColorRGBA colors[kMaxFixedFunctionTextureUnits] = {};
        GlesResolvedCombiners head;
        head.set = set;
        head.unitCount = GlesGraphicsDevice::resolveTextureCombiners(*set, sheet, states, colors);
        backEndsSetResolvedCombiners(device, combinerBytes, head, states, colors,
                                     static_cast<size_t>(head.unitCount));
    }

private:
    // A value's index is its position in the program's own list: the device finds each fog variant's
    // location from it when it uploads the resolved values.
    static void listParameters(GlesGpuProgram& program, GpuProgramOutput& output) {
        output.listsParameters = true;
        const DynamicArray<GlesUniformParameter>& parameters = program.getParameters(0);
        for (size_t i = 0; i < parameters.size(); ++i) {
            const GlesUniformParameter& parameter = parameters[i];
            const char* name = parameter.name.c_str();
            const auto position = static_cast<int32_t>(i);
            if (parameter.source != GlesUniformSource::Other || backEndsIsDeviceBuiltin(name)) {
                continue;
            }
            switch (parameter.kind) {
            case GlesUniformKind::Float:
            case GlesUniformKind::Int:
            case GlesUniformKind::Bool:
                output.parameters.addVectorParameter(position, static_cast<int32_t>(parameter.kind),
                                                     parameter.components, name, -1, nullptr);
                break;
            case GlesUniformKind::Matrix3:
            case GlesUniformKind::Matrix4:
                output.parameters.addMatrixParameter(position, static_cast<int32_t>(parameter.kind), name,
                                                     parameter.kind == GlesUniformKind::Matrix3 ? 3 : 4,
                                                     parameter.kind == GlesUniformKind::Matrix3 ? 3 : 4, -1,
                                                     nullptr);
                break;
            case GlesUniformKind::Sampler:
                output.parameters.addTextureParameter(parameter.textureUnit, 0, name,
                                                      parameter.textureDimension, nullptr);
                break;
            }
        }
        output.inputBindings = program.getInputBindings();
        output.hasInputBindings = true;
    }

    BackEndValueScratch valueScratch;
    DynamicArray<uint8_t> combinerBytes = DynamicArray<uint8_t>(kMemLabelShaderArrays);
    bool programBound = false;
};

OpenGLShaderBackEnd g_openGLBackEnd;
GlesShaderBackEnd g_glesBackEnd;

} // namespace

void installOpenGLShaderBackEnds() {
    setShaderProgramBackEnd(kRendererOpenGL, &g_openGLBackEnd);
    setShaderProgramBackEnd(kRendererOpenGLES2, &g_glesBackEnd);
    setShaderProgramBackEnd(kRendererOpenGLES3, &g_glesBackEnd);
}

} // namespace vireo
