/*
 * Draws a triangle of no area with the passes of the loaded shaders, so that their programs are
 * ready before a frame needs them, and checks a pass's requirement bits against the current
 * quality level. The warm-up opens a device frame if none is open, fills the streaming buffer
 * once, saves the matrices and hands each parsed shader to one run object. That object walks the
 * shader's alternatives and passes and picks variants by writing the global keyword mask, which it
 * saves and restores around each shader. Passes and variant lists already seen are remembered
 * across shaders, so one run object has to serve the whole warm-up.
 */
#include "render/lighting/ShaderWarmUp.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/objects/InstanceIds.h"
#include "core/time/Clock.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderPassState.h"
#include "render/CameraRendering.h"
#include "resources/settings/GraphicsQualityLevels.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace vireo {

namespace {

// The triangle the variants are drawn with: three zeroed vertices with every channel, drawn as a strip
// chunk (no indices).
constexpr uint32_t kWarmUpVertexCount = 3;
// Sets one bit per channel, so whatever inputs a variant reads are present in the chunk; eight
// channels, for example, would give 0xFF.
constexpr uint32_t kWarmUpChannels = (1u << kVertexChannelCount) - 1;
constexpr uint32_t kWarmUpChunkTriangleStrip = 1;
// The orthographic projection's depth range.
constexpr float kWarmUpOrthoNear = -1.0f;
// The range begins at -1, so the vertices, which lie at depth 0, fall inside it and not on its
// edge.
constexpr float kWarmUpOrthoFar = 100.0f;

// The device's matrices, kept while the warm-up draws and put back after.
struct WarmUpSavedMatrices {
    // Held by value, because the device hands out pointers to matrices that the orthographic setup
    // replaces.
    Matrix4x4 world;
    Matrix4x4 view;
    Matrix4x4 projection;
};

// Scope guard for the device frame. The constructor decides from inFrame whether to begin one, and
// the destructor ends just a frame begun here, so a frame the caller already had open stays open,
// also on the early returns of warmUpAllShaders.
class WarmUpFrame {
public:
    explicit WarmUpFrame(GraphicsDevice& device) : device(device), began(device.inFrame == 0) {
        if (began) {
            device.beginFrame();
        }
    }
    ~WarmUpFrame() {
        if (began) {
            device.endFrame();
        }
    }
    // A copy would carry began along and end the same frame twice.
    WarmUpFrame(const WarmUpFrame&) = delete;
    WarmUpFrame& operator=(const WarmUpFrame&) = delete;

private:
    GraphicsDevice& device;
    bool began;
};

// Fills the device's streaming buffer with the zeroed triangle; false when it gives no memory.
bool warmUpFillTriangle(DynamicVertexBuffer& buffer) {
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!buffer.getChunk(kWarmUpChannels, kWarmUpVertexCount, 0, kWarmUpChunkTriangleStrip, &vertices,
                         &indices) ||
        vertices == nullptr) {
        return false;
    }
    // The stride covers all channels, so the whole chunk is cleared; the three vertices coincide
    // and the triangle covers no pixel.
    std::memset(vertices, 0, static_cast<size_t>(vertexStrideForMask(kWarmUpChannels)) * kWarmUpVertexCount);
    buffer.releaseChunk(kWarmUpVertexCount, 0);
    return true;
}

// The longest of the pass's keyword-variant lists (the later one of equal length), or null when none
// holds a variant.
ProgramVariantSet* warmUpLongestVariantList(const ShaderPassState& pass) {
    ProgramVariantSet* longest = nullptr;
    for (ProgramVariantSet* set : pass.programs) {
        // Lists of 4, 8 and 8 masks give the third: a null or empty list is passed over, and an
        // equal length replaces the earlier choice.
        if (set != nullptr && !set->masks.empty() &&
            (longest == nullptr || set->masks.size() >= longest->masks.size())) {
            longest = set;
        }
    }
    return longest;
}

class ShaderWarmUpRun {
public:
    explicit ShaderWarmUpRun(DynamicVertexBuffer& triangle) : triangle(triangle) {}

    void warmUpShader(Shader& shader) {
        ++counts.shaders;
        // A copy, because the getter returns the mask itself and warmUpPass assigns through it.
        const ShaderKeywordMask savedKeywords = getGlobalShaderKeywordMask();
        const auto& alternatives = shader.parsedForm->alternatives;
        for (size_t a = 0; a < alternatives.size(); ++a) {
            const auto& passes = alternatives[a]->passes;
            for (size_t p = 0; p < passes.size(); ++p) {
                warmUpPass(shader, static_cast<int32_t>(a), static_cast<int32_t>(p), passes[p]);
            }
        }
        getGlobalShaderKeywordMask() = savedKeywords;
    }

    const ShaderWarmUpCounts& getCounts() const { return counts; }

private:
    void warmUpPass(Shader& shader, int32_t alternative, int32_t passIndex, const ShaderPassState* pass) {
        // The insert comes last, so a null or unsupported pass is never recorded; it fails for a
        // pass an earlier shader already brought.
        if (pass == nullptr || pass->unsupported != 0 || !passesSeen.insert(pass).second) {
            return;
        }
        ProgramVariantSet* variants = warmUpLongestVariantList(*pass);
        // A pass without variants still needs its one program, so it is drawn once under the mask
        // in force.
        if (variants == nullptr) {
            drawVariant(shader, alternative, passIndex);
            return;
        }
        if (!listsSeen.insert(variants).second) {
            return;
        }
        for (const ShaderKeywordMask mask : variants->masks) {
            // preparePass takes no keywords as an argument, so the mask has to be in place before
            // the draw.
            getGlobalShaderKeywordMask() = mask;
            drawVariant(shader, alternative, passIndex);
        }
    }

    void drawVariant(Shader& shader, int32_t alternative, int32_t passIndex) {
        // Counted before preparePass answers, so a variant that yields no bindings and is not
        // drawn is in the total as well.
        ++counts.variants;
        if (const VertexInputBindings* bindings = shader.preparePass(alternative, passIndex, 0, nullptr)) {
            triangle.drawChunk(*bindings);
        }
    }

    DynamicVertexBuffer& triangle;
    std::unordered_set<const ShaderPassState*> passesSeen;
    std::unordered_set<const ProgramVariantSet*> listsSeen;
    ShaderWarmUpCounts counts;
};

} // namespace

bool isQualityPassFeatureOn() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    const QualityLevel* level = levels != nullptr ? levels->currentLevel() : nullptr;
    return level != nullptr && level->sceneFeatureSwitch != 0;
}

bool isPassAllowedByQuality(int32_t passIndex, const Material& material) {
    const Shader* shader = material.getShaderOrDefault();
    const ParsedShader* parsed = shader != nullptr ? shader->parsedForm : nullptr;
    const int32_t alternative = shader != nullptr ? shader->getActiveAlternativeIndex() : -1;
    if (parsed == nullptr || alternative < 0 ||
        static_cast<size_t>(alternative) >= parsed->alternatives.size()) {
        return false;
    }
    const auto& passes = parsed->alternatives[static_cast<size_t>(alternative)]->passes;
    if (passIndex < 0 || static_cast<size_t>(passIndex) >= passes.size() ||
        passes[static_cast<size_t>(passIndex)] == nullptr) {
        return false;
    }
    const uint32_t required = passes[static_cast<size_t>(passIndex)]->qualityRequirements;
    // One bit at most can be met here: a pass that requires nothing passes, one that needs the
    // feature passes while the switch is on, and one with a different requirement bit is refused.
    const uint32_t met = isQualityPassFeatureOn() ? kPassNeedsQualityFeature : 0u;
    return (met & required) == required;
}

ShaderWarmUpCounts warmUpAllShaders() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return {};
    }
    WarmUpFrame frame(*device);
    // Asked inside the frame; the guard still ends that frame when this returns.
    if (!device->isValidState()) {
        return {};
    }
    const double started = getRealtimeSeconds();
    DynamicVertexBuffer* triangle = device->getDynamicVertexBuffer();
    if (triangle == nullptr || !warmUpFillTriangle(*triangle)) {
        return {};
    }
    const WarmUpSavedMatrices saved{*device->getWorldMatrix(), *device->getViewMatrix(),
                                    *device->getProjectionMatrix()};
    setNormalizedOrthoOnDevice(kWarmUpOrthoNear, kWarmUpOrthoFar, false, *device);

    ShaderWarmUpRun run(*triangle);
    DynamicArray<Object*> shaders;
    findObjectsOfClass(Shader::kClassId, &shaders, true);
    for (Object* object : shaders) {
        auto* shader = static_cast<Shader*>(object);
        // warmUpShader reads parsedForm without a test of its own, so shaders without one are left
        // out here.
        if (shader->parsedForm != nullptr) {
            run.warmUpShader(*shader);
        }
    }
    logPrintf("Shaders warmed up: %d shaders, %d variants in %.3f s", run.getCounts().shaders,
              run.getCounts().variants, getRealtimeSeconds() - started);

    // Runs before the guard's destructor, so the matrices are back before a frame begun here ends.
    device->setWorldMatrix(saved.world);
    device->setViewMatrix(saved.view);
    device->setProjectionMatrix(saved.projection);
    return run.getCounts();
}

} // namespace vireo
