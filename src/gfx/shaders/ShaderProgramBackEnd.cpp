#include "gfx/shaders/ShaderProgramBackEnd.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/device/ProgramLanguageTags.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <map>

namespace vireo {

namespace {

// The null renderer's programs: plain records that are always valid.
class NullShaderProgramBackEnd final : public ShaderProgramBackEnd {
public:
    ShaderDeviceCapabilities capabilities(GraphicsDevice*) override {
        ShaderDeviceCapabilities caps;
        caps.blendLogicOps = true;
        caps.shadowCompile = true;
        caps.captures = true;
        return caps;
    }
    GpuProgram* createShaderProgram(GraphicsDevice*, const SubProgramNode& node, GpuProgramOutput&) override {
        auto* program = new GpuProgram();
        const ProgramLanguageTag* tag = findProgramLanguageTag(node.programText.c_str());
        program->programType = tag != nullptr && tag->group == ProgramLanguageGroup::OpenGL ? 6 : 0;
        return program;
    }
    void deleteShaderProgram(GraphicsDevice*, GpuProgram* program) override { delete program; }
    void setPrograms(GraphicsDevice*, GpuProgramVariant* const[kPassProgramSlotCount],
                     const PropertySheet*) override {}
    GpuProgram* createFixedFunctionProgram(GraphicsDevice*, int32_t, const TextureStage*,
                                           const PropertySheet*, bool, bool) override {
        return new GpuProgram();
    }
    void destroyFixedFunctionProgram(GraphicsDevice*, GpuProgram* program) override { delete program; }
    void setFixedFunctionProgram(GraphicsDevice*, GpuProgram*, const PropertySheet*) override {}
};

NullShaderProgramBackEnd g_nullBackEnd;

std::map<RendererType, ShaderProgramBackEnd*>& backEndTable() {
    static std::map<RendererType, ShaderProgramBackEnd*> table;
    return table;
}

} // namespace

bool ShaderProgramBackEnd::isProgramValid(const GpuProgram& program) const {
    return !program.failed;
}

void setShaderProgramBackEnd(RendererType rendererType, ShaderProgramBackEnd* backEnd) {
    if (backEnd == nullptr) {
        backEndTable().erase(rendererType);
    } else {
        backEndTable()[rendererType] = backEnd;
    }
}

ShaderProgramBackEnd* getShaderProgramBackEnd(GraphicsDevice* device) {
    if (device == nullptr) {
        return &g_nullBackEnd;
    }
    const auto found = backEndTable().find(device->rendererType);
    if (found != backEndTable().end()) {
        return found->second->drivesDevice(device) ? found->second : nullptr;
    }
    return device->rendererType == kRendererNull ? &g_nullBackEnd : nullptr;
}

GpuProgram* createGpuProgramFromSource(const String& source, int32_t) {
    GraphicsDevice* device = getRealGraphicsDevice();
    ShaderProgramBackEnd* backEnd = device != nullptr ? getShaderProgramBackEnd(device) : nullptr;
    if (backEnd == nullptr) {
        return nullptr;
    }
    SubProgramNode node;
    node.programText = source;
    GpuProgramOutput output;
    return backEnd->createShaderProgram(device, node, output);
}

void installGpuProgramFactory() {
    setGpuProgramFactory(&createGpuProgramFromSource);
}

} // namespace vireo

namespace vireo {

ShaderTarget getCurrentShaderTarget() {
    ShaderTarget target;
    target.device = getGraphicsDevice();
    target.backEnd = getShaderProgramBackEnd(target.device);
    target.nullRenderer = target.device == nullptr || target.device->rendererType == kRendererNull;
    return target;
}

} // namespace vireo
