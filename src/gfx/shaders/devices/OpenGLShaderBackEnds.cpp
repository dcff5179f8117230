#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"

#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "gfx/device/ProgramLanguageTags.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles/GlesGraphicsDevice.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/shaders/PassStateValues.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Parameters the devices fill themselves: the driver's own and the engine's built-in names.
bool backEndsIsDeviceBuiltin(const char* name) {
    return std::strncmp(name, "gl_", 3) == 0 || std::strncmp(name, "_vireo", 6) == 0 ||
           std::strncmp(name, "vireo_", 6) == 0;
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

// The values of one program's parameters from the sheet, by its table.
struct BackEndValue {
    const ValueParameter* parameter;
    float values[16];
    int32_t count;
};

void backEndsReadValue(const ValueParameter& parameter, const PropertySheet* sheet, BackEndValue& out) {
    int32_t status = 0;
    out.parameter = &parameter;
    std::memset(out.values, 0, sizeof(out.values));
    if (parameter.rowCount != 1) {
        int32_t count = 0;
        const float* floats = lookupMatrixProperty(sheet, parameter.nameId, 16, count, status);
        out.count = count;
        std::memcpy(out.values, floats, sizeof(float) * static_cast<size_t>(count));
    } else if (parameter.columnCount == 1) {
        out.values[0] = *lookupFloatProperty(sheet, parameter.nameId, status);
        out.count = 1;
    } else {
        std::memcpy(out.values, lookupVectorProperty(sheet, parameter.nameId, status), sizeof(float) * 4);
        out.count = 4;
    }
}

TextureUnitRecord backEndsTextureOf(const TextureParameter& texture, const PropertySheet* sheet) {
    int32_t status = 0;
    TextureBinding* binding = findTextureBinding(sheet, texture.nameId, texture.dimension, status);
    TextureUnitRecord record;
    binding->fillUnitState(texture.index, -1, sheet, record);
    return record;
}

// ---- desktop OpenGL ----

// The texture stages of a pass as a combiner set with the environment records it points at.
class GlFixedFunctionProgram final : public GpuProgram {
public:
    std::vector<TextureEnvironmentRecord> environments;
    std::vector<int32_t> matrixProperties;
    TextureCombinerSet* set = nullptr;
};

class OpenGLShaderBackEnd final : public ShaderProgramBackEnd {
public:
    bool drivesDevice(GraphicsDevice* device) const override {
        return dynamic_cast<OpenGLGraphicsDevice*>(device) != nullptr;
    }
    ShaderDeviceCapabilities capabilities(GraphicsDevice* device) override {
        ShaderDeviceCapabilities caps;
        const auto* gl = static_cast<OpenGLGraphicsDevice*>(device);
        caps.canDrawWithoutPrograms = true;
        caps.separateAlphaBlend = gl == nullptr || gl->features().hasBlendFuncSeparate != 0;
        caps.blendSubtract = gl == nullptr || gl->features().hasBlendSubtract != 0;
        caps.blendMinMax = gl == nullptr || gl->features().hasBlendMinMax != 0;
        caps.blendLogicOps = false;
        caps.maxProgramTextureCount = getGlCapabilities().maxTextureImageUnits;
        return caps;
    }

    GpuProgram* createShaderProgram(GraphicsDevice*, const SubProgramNode& node,
                                    GpuProgramOutput& output) override {
        const char* text = node.programText.c_str();
        const ProgramLanguageTag* tag = findProgramLanguageTag(text);
        if (tag == nullptr || tag->group != ProgramLanguageGroup::OpenGL) {
            return nullptr;
        }
        GlGpuProgram* program = nullptr;
        if (std::strncmp(tag->text, "#glsl", 5) == 0) {
            program = new GlslGpuProgram(text + tag->length);
        } else {
            const bool vertex = std::strncmp(tag->text, "#glvert", 7) == 0;
            program = new ArbGpuProgram(text, vertex ? kGlProgramArbVertex : kGlProgramArbFragment);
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

    void deleteShaderProgram(GraphicsDevice* device, GpuProgram* program) override {
        if (device != nullptr) {
            static_cast<OpenGLGraphicsDevice*>(device)->forgetProgramBindings(
                static_cast<GlGpuProgram*>(program));
        }
        delete program;
    }

    void setPrograms(GraphicsDevice* device, GpuProgramVariant* const variants[kPassProgramSlotCount],
                     const PropertySheet* sheet) override {
        auto* gl = static_cast<OpenGLGraphicsDevice*>(device);
        GpuProgramVariant* vertex = variants[1];
        GpuProgramVariant* fragment = variants[2];
        const auto programOf = [](GpuProgramVariant* v) {
            return v != nullptr ? static_cast<GlGpuProgram*>(v->deviceProgram) : nullptr;
        };
        gl->setGpuPrograms(programOf(vertex), programOf(fragment));
        programBound = vertex != nullptr || fragment != nullptr;
        for (GpuProgramVariant* variant : {vertex, fragment}) {
            if (variant == nullptr || variant->parameterTables[0] == nullptr) {
                continue;
            }
            GpuProgramParameters& table = *variant->parameterTables[0];
            for (const ValueParameter& parameter : table.globalValues) {
                BackEndValue value;
                backEndsReadValue(parameter, sheet, value);
                NameId name;
                name.id = parameter.nameId;
                if (parameter.rowCount != 1) {
                    Matrix4x4 m;
                    std::memcpy(m.m, value.values, sizeof(m.m));
                    gl->setProgramMatrix(name.getText(), m);
                } else {
                    gl->setProgramVector(name.getText(), value.values);
                }
            }
            for (const TextureParameter& texture : table.textureParameters) {
                NameId name;
                name.id = texture.nameId;
                gl->setProgramTexture(name.getText(), backEndsTextureOf(texture, sheet).textureId);
            }
        }
    }

    GpuProgram* createFixedFunctionProgram(GraphicsDevice* device, int32_t stageCount,
                                           const TextureStage* stages, const PropertySheet* sheet, bool,
                                           bool) override {
        auto* gl = static_cast<OpenGLGraphicsDevice*>(device);
        auto* program = new GlFixedFunctionProgram();
        program->environments.resize(static_cast<size_t>(stageCount));
        for (int32_t i = 0; i < stageCount; ++i) {
            TextureEnvironmentRecord& record = program->environments[static_cast<size_t>(i)];
            record.textureProperty = stages[i].textureProperty;
            record.colorCombiner = stages[i].colorCombiner;
            record.alphaCombiner = stages[i].alphaCombiner;
            record.usesConstantColor = stages[i].hasConstantColor;
            record.constantColor = stages[i].constantColor;
            program->matrixProperties.push_back(stages[i].matrixProperty);
        }
        // The stages' textures are the material's to bind: the set is checked without the sheet.
        (void)sheet;
        program->set = gl->createTextureCombiners(stageCount, program->environments.data(), nullptr);
        if (program->set == nullptr) {
            delete program;
            return nullptr;
        }
        return program;
    }

    // The device the program was made on may be gone by now (a pass outlives the device when shaders are
    // kept across device changes): the set is freed without it.
    void destroyFixedFunctionProgram(GraphicsDevice*, GpuProgram* program) override {
        auto* fixed = static_cast<GlFixedFunctionProgram*>(program);
        OpenGLGraphicsDevice::destroyTextureCombiners(&fixed->set);
        delete fixed;
    }

    void setFixedFunctionProgram(GraphicsDevice* device, GpuProgram* program,
                                 const PropertySheet* sheet) override {
        if (programBound || program == nullptr) {
            return;
        }
        auto* gl = static_cast<OpenGLGraphicsDevice*>(device);
        auto* fixed = static_cast<GlFixedFunctionProgram*>(program);
        const size_t count = fixed->environments.size();
        std::vector<TextureUnitState> states(count);
        std::vector<ColorRGBA> colors(count);
        for (size_t i = 0; i < count; ++i) {
            const TextureEnvironmentRecord& environment = fixed->environments[i];
            int32_t status = 0;
            TextureBinding* binding = findTextureBinding(sheet, environment.textureProperty,
                                                         TextureBinding::kTextureDimensionAnyCode, status);
            TextureUnitRecord record;
            binding->fillUnitState(static_cast<int32_t>(i), fixed->matrixProperties[i], sheet, record);
            states[i].texture = record.textureId;
            states[i].settings.flags = record.flags;
            states[i].settings.mipBias = record.mipBias;
            std::memcpy(states[i].settings.matrix.m, record.matrix, sizeof(record.matrix));
            float c[4];
            evaluateStateVector(environment.constantColor, sheet, c);
            colors[i] = ColorRGBA{c[0], c[1], c[2], c[3]};
        }
        gl->setTextureCombinersWithUnitStates(fixed->set, states.data(), colors.data());
    }

private:
    bool programBound = false;
};

// ---- OpenGL ES ----

struct GlesCombinerProgram final : public GpuProgram {
    std::vector<TextureStage> stages;
};

class GlesShaderBackEnd final : public ShaderProgramBackEnd {
public:
    bool drivesDevice(GraphicsDevice* device) const override {
        return dynamic_cast<GlesGraphicsDevice*>(device) != nullptr;
    }
    ShaderDeviceCapabilities capabilities(GraphicsDevice*) override {
        ShaderDeviceCapabilities caps;
        caps.canDrawWithoutPrograms = true;
        caps.blendLogicOps = false;
        caps.maxProgramTextureCount = getGlesCaps().maxTextureUnits;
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
        auto* gles = static_cast<GlesGraphicsDevice*>(device);
        GlesGpuProgram* program = gles->createGlesProgram(String(node.programText.c_str() + tag->length));
        if (!program->isUsable()) {
            program->failed = true;
            backEndsRefusedProgram(output, "OpenGL ES");
            return program;
        }
        program->programType = kGlesProgramKind;
        output.listsParameters = true;
        for (const GlesUniformParameter& parameter : program->getParameters(0)) {
            const char* name = parameter.name.c_str();
            if (parameter.source != GlesUniformSource::Other || backEndsIsDeviceBuiltin(name)) {
                continue;
            }
            switch (parameter.kind) {
            case GlesUniformKind::Float:
            case GlesUniformKind::Int:
            case GlesUniformKind::Bool:
                output.parameters.addVectorParameter(parameter.location, static_cast<int32_t>(parameter.kind),
                                                     parameter.components, name, -1, nullptr);
                break;
            case GlesUniformKind::Matrix3:
            case GlesUniformKind::Matrix4:
                output.parameters.addMatrixParameter(parameter.location, static_cast<int32_t>(parameter.kind),
                                                     name, 4, 4, -1, nullptr);
                break;
            case GlesUniformKind::Sampler:
                output.parameters.addTextureParameter(parameter.textureUnit, 0, name,
                                                      parameter.textureDimension, nullptr);
                break;
            }
        }
        output.inputBindings = program->getInputBindings();
        output.hasInputBindings = true;
        return program;
    }

    void deleteShaderProgram(GraphicsDevice*, GpuProgram* program) override { delete program; }

    void setPrograms(GraphicsDevice* device, GpuProgramVariant* const variants[kPassProgramSlotCount],
                     const PropertySheet* sheet) override {
        auto* gles = static_cast<GlesGraphicsDevice*>(device);
        GpuProgramVariant* chosen = variants[1] != nullptr ? variants[1] : variants[2];
        auto* program = chosen != nullptr ? static_cast<GlesGpuProgram*>(chosen->deviceProgram) : nullptr;
        gles->bindUserProgram(program);
        programBound = program != nullptr;
        if (program == nullptr) {
            return;
        }
        // Uniform values belong to the program object: each built fog variant takes them now, the device
        // binds the variant it draws with.
        const GlesApi& gl = vireo::gles();
        for (int32_t v = 0; v < kGlesFogVariantCount; ++v) {
            const uint32_t name = program->getProgramName(v);
            if (name == 0) {
                continue;
            }
            gl.glUseProgram(name);
            for (const GlesUniformParameter& parameter : program->getParameters(v)) {
                if (parameter.source != GlesUniformSource::Other || parameter.location < 0 ||
                    backEndsIsDeviceBuiltin(parameter.name.c_str())) {
                    continue;
                }
                const int32_t nameId = NameId(parameter.name.c_str()).id;
                int32_t status = 0;
                switch (parameter.kind) {
                case GlesUniformKind::Float: {
                    const PropertyVector* vec =
                        parameter.components == 1 ? nullptr : lookupVectorProperty(sheet, nameId, status);
                    float values[4] = {};
                    if (vec != nullptr) {
                        std::memcpy(values, vec, sizeof(values));
                    } else {
                        values[0] = *lookupFloatProperty(sheet, nameId, status);
                    }
                    setUniform(gl, parameter.location, parameter.components, values);
                    break;
                }
                case GlesUniformKind::Matrix4: {
                    int32_t count = 0;
                    const float* m = lookupMatrixProperty(sheet, nameId, 16, count, status);
                    gl.glUniformMatrix4fv(parameter.location, 1, 0, m);
                    break;
                }
                case GlesUniformKind::Sampler: {
                    TextureParameter texture;
                    texture.nameId = nameId;
                    texture.index = parameter.textureUnit;
                    texture.dimension = parameter.textureDimension;
                    const TextureUnitRecord record = backEndsTextureOf(texture, sheet);
                    gles->setTexture(2, parameter.textureUnit, 0, record.textureId,
                                     static_cast<int32_t>(record.flags & 0xFu), record.mipBias);
                    break;
                }
                default:
                    break;
                }
            }
        }
        forgetBoundGlesProgram(gles->deviceState());
    }

    GpuProgram* createFixedFunctionProgram(GraphicsDevice*, int32_t stageCount, const TextureStage* stages,
                                           const PropertySheet*, bool, bool) override {
        if (stageCount > kMaxFixedFunctionTextureUnits) {
            return nullptr;
        }
        auto* program = new GlesCombinerProgram();
        program->stages.assign(stages, stages + stageCount);
        return program;
    }

    void destroyFixedFunctionProgram(GraphicsDevice*, GpuProgram* program) override { delete program; }

    void setFixedFunctionProgram(GraphicsDevice* device, GpuProgram* program,
                                 const PropertySheet* sheet) override {
        if (programBound || program == nullptr) {
            return;
        }
        auto* gles = static_cast<GlesGraphicsDevice*>(device);
        const auto& stages = static_cast<GlesCombinerProgram*>(program)->stages;
        std::vector<GlesGraphicsDevice::CombinerStage> combiners(stages.size());
        for (size_t i = 0; i < stages.size(); ++i) {
            int32_t status = 0;
            TextureBinding* binding = findTextureBinding(sheet, stages[i].textureProperty,
                                                         TextureBinding::kTextureDimensionAnyCode, status);
            TextureUnitRecord record;
            binding->fillUnitState(static_cast<int32_t>(i), stages[i].matrixProperty, sheet, record);
            GlesGraphicsDevice::CombinerStage& c = combiners[i];
            c.colorCombiner = stages[i].colorCombiner;
            c.alphaCombiner = stages[i].alphaCombiner;
            float colour[4];
            evaluateStateVector(stages[i].constantColor, sheet, colour);
            c.constantColor = ColorRGBA{colour[0], colour[1], colour[2], colour[3]};
            c.texture = record.textureId;
            c.dimension = static_cast<int32_t>(record.flags & 0xFu);
            Matrix4x4 m;
            std::memcpy(m.m, record.matrix, sizeof(m.m));
            gles->setTextureTransform(static_cast<int32_t>(i), c.dimension,
                                      static_cast<int32_t>(record.flags >> 4 & 0xFu),
                                      (record.flags & kTextureUnitIdentityFlag) != 0, m);
        }
        gles->applyTextureCombiners(static_cast<int32_t>(combiners.size()), combiners.data());
    }

private:
    static void setUniform(const GlesApi& gl, int32_t location, int32_t components, const float* values) {
        switch (components) {
        case 1:
            gl.glUniform1fv(location, 1, values);
            break;
        case 2:
            gl.glUniform2fv(location, 1, values);
            break;
        case 3:
            gl.glUniform3fv(location, 1, values);
            break;
        default:
            gl.glUniform4fv(location, 1, values);
            break;
        }
    }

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
