/*
 * Finds the back end that creates and binds shader programs for a device, and packs a program's
 * parameter values into a byte block that can be handed on and read back. Back ends are registered
 * per renderer type in one process-wide table, and a lookup also asks the found back end whether
 * it drives the given device. A built-in null back end serves when there is no device, or when the
 * null renderer has no entry. Program creation from plain source and the current shader target
 * both go through that lookup.
 */
#include "gfx/shaders/ShaderProgramBackEnd.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/device/ProgramLanguageTags.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace vireo {

namespace {

// The null renderer's programs: plain records that are always valid.
class NullShaderProgramBackEnd final : public ShaderProgramBackEnd {
public:
    // The device is not read, so this also works for the null device that getShaderProgramBackEnd
    // pairs with this object.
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
        // Text without a known language tag gets 0, the same as a tag outside the OpenGL group.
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

// The table is built on the first call, so registering during static initialization does not
// depend on the order of source files.
std::map<RendererType, ShaderProgramBackEnd*>& backEndTable() {
    static std::map<RendererType, ShaderProgramBackEnd*> table;
    return table;
}

} // namespace

// Block layout: a ResolvedStageValues head, then the values. The buffer is sized for the largest
// case, but the returned size counts only the bytes prepareValues wrote, so pass that on and not
// out's size. The head keeps a pointer to the table, which must outlive the block.
int32_t resolveStageValues(GpuProgramParameters& table, const PropertySheet* sheet,
                           DynamicArray<uint8_t>& out) {
    ResolvedStageValues head;
    head.table = &table;
    out.resizeUninitialized(sizeof(head) + static_cast<size_t>(std::max(table.valueBufferSize, 0)) +
                            static_cast<size_t>(kMatrixValueBytes));
    bool missing = false;
    const uint8_t* end = table.prepareValues(sheet, out.data() + sizeof(head), missing);
    head.valueBytes = static_cast<uint64_t>(end - (out.data() + sizeof(head)));
    // The head goes in last because its valueBytes is known only once the values are written.
    std::memcpy(out.data(), &head, sizeof(head));
    return static_cast<int32_t>(sizeof(head) + head.valueBytes);
}

bool readResolvedStageValues(const void* block, int32_t size, const GpuProgramParameters*& table,
                             const uint8_t*& values) {
    ResolvedStageValues head;
    // A negative size counts as 0 and is rejected, where a plain cast would make it huge.
    const size_t bytes = size > 0 ? static_cast<size_t>(size) : 0u;
    if (block != nullptr && bytes >= sizeof(head)) {
        std::memcpy(&head, block, sizeof(head));
    }
    // The order matters: the size test keeps the unsigned subtraction from wrapping, and the table
    // test precedes its dereference. With a valueBufferSize of 64, a head claiming 48 value bytes
    // is rejected.
    if (block == nullptr || bytes < sizeof(head) || head.table == nullptr ||
        head.valueBytes > bytes - sizeof(head) ||
        head.valueBytes < static_cast<uint64_t>(std::max(head.table->valueBufferSize, 0))) {
        VIREO_REPORT_ERROR(
            "setResolvedStagePrograms: a program's values do not match their size; the program "
            "is not bound");
        return false;
    }
    table = head.table;
    // The values are not copied, so they last only as long as the block.
    values = static_cast<const uint8_t*>(block) + sizeof(head);
    return true;
}

bool ShaderProgramBackEnd::isProgramValid(const GpuProgram& program) const {
    return !program.failed;
}

// The table does not own back ends: null merely removes the entry, and a registered object must
// live until then.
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
        // A back end that refuses the device gives null with no fallback, even for the null
        // renderer, so callers must check.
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

// With no device, nullRenderer is true and backEnd is the null back end; with a real device,
// backEnd can be null.
ShaderTarget getCurrentShaderTarget() {
    ShaderTarget target;
    target.device = getGraphicsDevice();
    target.backEnd = getShaderProgramBackEnd(target.device);
    target.nullRenderer = target.device == nullptr || target.device->rendererType == kRendererNull;
    return target;
}

} // namespace vireo
