/*
 * Turns parsed pass nodes into the state a draw uses, and applies that state to the device.
 * Building copies the node's values, notes the properties they name, makes a first set of device
 * state objects and builds the program variants; support checks and channel masks work on the
 * result. At draw time prepare picks variants by the active keyword mask, binds them, applies fog,
 * material and state objects, and returns the vertex bindings to use. Capture passes share the
 * type but hold only a name, tags and a target. Passes are reference counted and own their stages
 * and fixed-function program.
 */
#include "gfx/shaders/ShaderPassState.h"

#include "core/hash/MurmurHash.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/strings/StringHelpers.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/shaders/CapturePasses.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderTagRegistry.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Used by passes whose own fog mode is -1; a value of 0 here leaves fog off for them.
int32_t g_sceneFogMode = 0;
// While this is off, prepare sends no stencil state to the device, though the stencil state
// objects are still created.
bool g_stencilSwitch = true;

// The second pass tag and the word searched for in its value.
constexpr char kPassOptionTagName[] = "substitutions0";
// This must be in upper case, because readPassTags searches an upper-cased copy of the tag value.
constexpr char kPassOptionWord[] = "ALWAYS";
static_assert(sizeof(kPassOptionTagName) - 1 == 14, "the pass option tag keeps its length");
// The prefix of an unknown light-mode value (19 characters).
constexpr char kUnknownLightModePrefix[] = "Unknown light mode ";
static_assert(sizeof(kUnknownLightModePrefix) - 1 == 19, "the light-mode error prefix keeps its length");

// The weights that usedPropertyWeight grows by, per kind of entry.
constexpr uint32_t kValueWeight = 1;
// A texture name counts as much as four plain values in usedPropertyWeight.
constexpr uint32_t kTextureWeight = 4;

// The operations of a combiner word's third-argument form, by bits 13-14.
constexpr int32_t kThirdArgumentOperations[4] = {10, 11, 12, 13};

// Hash buffers up to this size stay on the stack.
constexpr size_t kParameterHashStackBytes = 1996;

// Literals have no name, and built-in properties are filtered out too, so just the remaining names
// are tracked.
bool passIsRuntimeName(int32_t nameId) {
    return nameId != kStateValueLiteral && !isBuiltinPropertyName(nameId);
}

void passNoteUsed(ShaderPassState& pass, DynamicArray<int32_t>* alternativeProperties, int32_t nameId,
                  uint32_t weight) {
    if (!passIsRuntimeName(nameId)) {
        return;
    }
    // The weight grows only when the name is new to the pass. A name first noted as a texture adds
    // 4 and adds nothing when noted again as a value.
    if (pass.usedProperties.insertUnique(nameId).second) {
        pass.usedPropertyWeight += weight;
    }
    // The caller's list is kept free of duplicates on its own, since it may hold names from
    // elsewhere and is not tied to what this pass has already noted.
    if (alternativeProperties != nullptr &&
        std::find(alternativeProperties->begin(), alternativeProperties->end(), nameId) ==
            alternativeProperties->end()) {
        alternativeProperties->pushBack(nameId);
    }
}

StateValue passCopyValue(const StateValue& value) {
    // A value that names a property is rebuilt from the name alone, so no literal number from the
    // parsed node comes along with it; a literal is copied whole.
    return value.property != kStateValueLiteral ? StateValue::fromProperty(value.property) : value;
}

StateVector passCopyVector(const StateVector& vector) {
    // A property for the whole vector takes precedence, and the four components are then not
    // copied. Otherwise each component may be a literal or a property of its own.
    if (vector.vectorProperty != kStateValueLiteral) {
        return StateVector::fromProperty(vector.vectorProperty);
    }
    StateVector out;
    out.x = passCopyValue(vector.x);
    out.y = passCopyValue(vector.y);
    out.z = passCopyValue(vector.z);
    out.w = passCopyValue(vector.w);
    return out;
}

void passNoteVector(ShaderPassState& pass, DynamicArray<int32_t>* list, const StateVector& vector) {
    passNoteUsed(pass, list, vector.vectorProperty, kValueWeight);
    for (const StateValue* v : {&vector.x, &vector.y, &vector.z, &vector.w}) {
        passNoteUsed(pass, list, v->property, kValueWeight);
    }
}

StencilBlockSource passCopyStencil(const StencilFaceState& face) {
    StencilBlockSource block;
    block.function = passCopyValue(face.comparison);
    block.pass = passCopyValue(face.passOperation);
    block.fail = passCopyValue(face.failOperation);
    block.depthFail = passCopyValue(face.depthFailOperation);
    return block;
}

// Binds a channel that a table or a texture stage names: an unset channel (-1) and a slot beyond the
// input slots bind nothing.
void passBind(VertexInputBindings& bindings, int32_t channel, int32_t slot) {
    if (slot < 0 || slot >= VertexInputBindings::kSlotCount || channel < 0 ||
        channel > VertexInputBindings::kMaxChannel) {
        return;
    }
    bindings.bind(channel, slot);
}

VertexInputBindings passBindingsFromTable(const ChannelBindingTable& table) {
    VertexInputBindings bindings;
    // Target numbers serve directly as input slot numbers, and target 0 is left out. The default
    // is recomputed once, after the last binding is in place.
    for (int target = 1; target < kChannelBindingTargetCount; ++target) {
        passBind(bindings, table.channels[target], target);
    }
    bindings.recomputeDefault();
    return bindings;
}

// The coordinate rule of one texture's generation mode for input slot.
void passBindForTexGen(VertexInputBindings& bindings, int32_t mode, int32_t slot) {
    // Mode 2 needs no vertex input, modes 1, 4 and 5 need the normal, and the rest, including the
    // -1 that callers start from, read the first texture coordinate through the given slot.
    if (mode == 2) {
        return;
    }
    if (mode == 1 || mode == 4 || mode == 5) {
        passBind(bindings, kVertexChannelNormal, kNormalInputSlot);
        return;
    }
    passBind(bindings, kVertexChannelTexCoord0, slot);
}

} // namespace

int32_t getSceneFogMode() {
    return g_sceneFogMode;
}

void setSceneFogMode(int32_t mode) {
    g_sceneFogMode = mode;
}

bool isStencilSwitchOn() {
    return g_stencilSwitch;
}

void setStencilSwitch(bool on) {
    g_stencilSwitch = on;
}

// The plain form holds, from the low end, source 1 (2 bits), modifier 1 (6), operation (8), source
// 0 (2), modifier 0 (6) and scale (8). For 0x01060401 that gives source 1 = 1, modifier 1 = 0,
// operation 4, source 0 = 2, modifier 0 = 1 and scale 1.
DecodedCombiner decodeCombinerWord(uint32_t word, bool allowOperation10) {
    DecodedCombiner out;
    out.sources[1] = static_cast<int32_t>(word & 3u);
    out.modifiers[1] = static_cast<int32_t>((word >> 2) & 0x3Fu);
    out.operation = static_cast<int32_t>((word >> 8) & 0xFFu);
    out.sources[0] = static_cast<int32_t>((word >> 16) & 3u);
    out.modifiers[0] = static_cast<int32_t>((word >> 18) & 0x3Fu);
    out.scale = static_cast<int32_t>((word >> 24) & 0xFFu);
    // Bit 15 marks the third-argument form, where the operation byte is split up again. In
    // 0x0106A901 that byte is 0xA9: source 2 is 1, modifier 2 is 1 | (1 << 1) = 3, and bits 13-14
    // hold 1, which selects operation 11.
    if ((word & 0x8000u) != 0) {
        out.sources[2] = static_cast<int32_t>((word >> 8) & 3u);
        // Bit 0 is set in each case, so the modifier is one of 1, 3, 5 and 7.
        out.modifiers[2] = 1 | static_cast<int32_t>(((word >> 11) & 3u) << 1);
        out.operation = kThirdArgumentOperations[(word >> 13) & 3u];
        // Only an operation 10 that came from the third-argument table is replaced by 5; the plain
        // form returns its operation byte unchanged.
        if (!allowOperation10 && out.operation == 10) {
            out.operation = 5;
        }
    }
    return out;
}

// ---- building ----

ShaderPassState* ShaderPassState::buildRenderPass(const RenderPassNode& node, CompileMessageSet* messages,
                                                  DynamicArray<int32_t>* alternativeProperties) {
    // The object is constructed in labelled memory, so it must be given up through release(),
    // which runs the destructor and frees with the same label, and not with delete.
    auto* pass = new (allocateLabeled(sizeof(ShaderPassState), alignof(ShaderPassState), kMemLabelShader,
                                      kAllocNoFlags, __FILE__, __LINE__)) ShaderPassState();
    pass->kind = kPassNodeRender;
    const PassStateBlock& s = node.state;
    pass->alphaReference = passCopyValue(s.alphaTestReference);
    pass->shininess = passCopyValue(s.materialShininess);
    pass->color = passCopyVector(s.constantColor);
    pass->diffuse = passCopyVector(s.materialDiffuse);
    pass->ambient = passCopyVector(s.materialAmbient);
    pass->specular = passCopyVector(s.materialSpecular);
    pass->emission = passCopyVector(s.materialEmission);
    pass->stencilReference = passCopyValue(s.stencilReference);
    pass->lighting = s.lightingEnabled;
    pass->separateSpecular = s.separateSpecular;
    pass->fogStart = passCopyValue(s.fogStart);
    pass->fogEnd = passCopyValue(s.fogEnd);
    pass->fogDensity = passCopyValue(s.fogDensity);
    pass->fogColor = passCopyVector(s.fogColor);
    pass->fogMode = s.fogMode;
    pass->colorMaterialMode = s.colorMaterialMode;
    pass->programSetValue = s.programSetValue;
    // The order here is fixed by index: 0-3 are the factors, 4 and 5 the operations, 6 the write
    // mask, 7 the alpha-test function and 8 the blend flag. collectStateProperties picks entries
    // by these numbers, so reordering has to be done in both places.
    const StateValue blend[9] = {
        s.blendSourceColor,    s.blendDestinationColor, s.blendSourceAlpha, s.blendDestinationAlpha,
        s.blendOperationColor, s.blendOperationAlpha,   s.colorMask,        s.alphaTestFunction,
        s.blendStateFlag};
    for (int i = 0; i < 9; ++i) {
        pass->blendSource.values[i] = passCopyValue(blend[i]);
    }
    pass->depthSource.values[0] = passCopyValue(s.depthWrite);
    pass->depthSource.values[1] = passCopyValue(s.depthFunction);
    pass->rasterSource.values[0] = passCopyValue(s.cullMode);
    pass->rasterSource.values[1] = passCopyValue(s.offsetUnits);
    pass->rasterSource.values[2] = passCopyValue(s.offsetFactor);
    pass->stencilSource.readMask = passCopyValue(s.stencilReadMask);
    pass->stencilSource.writeMask = passCopyValue(s.stencilWriteMask);
    pass->stencilSource.bothFaces = passCopyStencil(s.stencilGeneral);
    pass->stencilSource.front = passCopyStencil(s.stencilFront);
    pass->stencilSource.back = passCopyStencil(s.stencilBack);

    // Only the values that are evaluated while drawing are noted here. Properties named by the
    // blend, depth, raster and stencil sources are gathered separately by collectStateProperties.
    for (const StateValue* v : {&pass->alphaReference, &pass->shininess, &pass->stencilReference,
                                &pass->fogStart, &pass->fogEnd, &pass->fogDensity}) {
        passNoteUsed(*pass, alternativeProperties, v->property, kValueWeight);
    }
    for (const StateVector* v :
         {&pass->color, &pass->diffuse, &pass->ambient, &pass->specular, &pass->emission, &pass->fogColor}) {
        passNoteVector(*pass, alternativeProperties, *v);
    }

    // The first set gets key 0 and is evaluated against the global sheet. It has to follow the
    // filling of the four sources above, and it is the set prepare uses when no other key matches.
    pass->findOrCreateStateHandles(0, &getGlobalPropertySheet());
    pass->inputBindings = passBindingsFromTable(s.channelBindings);
    pass->tags = s.tags;
    pass->name = s.name;

    // A slot without a program block keeps an empty source list, which buildProgramSets then
    // skips.
    for (int slot = 0; slot < kPassProgramSlotCount; ++slot) {
        pass->programSources[slot].setLabel(kMemLabelShaderArrays);
        if (const ProgramBlock* block = node.programSlots[slot]) {
            for (const SubProgramNode* subProgram : block->subPrograms) {
                pass->programSources[slot].pushBack(*subProgram);
            }
        }
    }
    // Needs programSetValue and all source lists in place, as it hands both to the variant
    // builder.
    pass->buildProgramSets(messages);

    pass->stageCount = static_cast<int32_t>(node.stages.size());
    if (pass->stageCount > 0) {
        // This is raw memory for all the stages, so each one is constructed in place below and
        // destroyed by hand in the destructor.
        pass->stages = static_cast<TextureStage*>(allocateLabeled(sizeof(TextureStage) * pass->stageCount,
                                                                  alignof(TextureStage), kMemLabelShader,
                                                                  kAllocNoFlags, __FILE__, __LINE__));
        for (int32_t i = 0; i < pass->stageCount; ++i) {
            const TextureStageNode& from = node.stages[static_cast<size_t>(i)];
            TextureStage* stage = new (&pass->stages[i]) TextureStage();
            stage->textureProperty = from.textureProperty;
            stage->matrixProperty = from.matrixProperty;
            stage->colorCombiner = from.colorCombiner;
            stage->alphaCombiner = from.alphaCombiner;
            // A stage that brings in a new texture name and a new matrix name raises the weight by
            // 4 + 1 = 5.
            passNoteUsed(*pass, alternativeProperties, from.textureProperty, kTextureWeight);
            passNoteUsed(*pass, alternativeProperties, from.matrixProperty, kValueWeight);
            // Without a constant colour of its own the stage keeps the flag it was constructed
            // with, and no colour properties are noted for it.
            if (from.hasConstantColor != 0) {
                stage->constantColor = passCopyVector(from.constantColor);
                stage->hasConstantColor = 1;
                passNoteVector(*pass, alternativeProperties, stage->constantColor);
            }
        }
    }
    return pass;
}

namespace {

// Whether any of a program block's sub-programs is in a language the target device takes (every block
// does where there is no device to ask).
bool passBlockHasProgramForDevice(const DynamicArray<SubProgramNode>& subPrograms) {
    GraphicsDevice* device = getCurrentShaderTarget().device;
    if (device == nullptr) {
        return true;
    }
    for (const SubProgramNode& node : subPrograms) {
        if (device->isGpuProgramLanguageSupported(node.programText.c_str())) {
            return true;
        }
    }
    return false;
}

} // namespace

void ShaderPassState::buildProgramSets(CompileMessageSet* messages) {
    // A renderer without a platform word of its own keeps every sub-program, those of other devices too:
    // a block holding only other devices' programs (the Direct3D pixel programs beside a GLSL program that
    // covers both stages) is left out, and only a pass left without any program of its device cannot be
    // drawn.
    bool anyProgram = false;
    bool anyLeftOut = false;
    for (int slot = 0; slot < kPassProgramSlotCount; ++slot) {
        if (programSources[slot].empty()) {
            continue;
        }
        if (!passBlockHasProgramForDevice(programSources[slot])) {
            anyLeftOut = true;
            continue;
        }
        ProgramVariantSet* set =
            buildProgramVariantSet(programSources[slot], slot, programSetValue, messages, usedProperties);
        // One set that cannot be used marks the whole pass unsupported, even if the other slots
        // are built without trouble.
        if (!set->isUsable()) {
            unsupported = 1;
        } else {
            // The pass takes its own reference before the builder's one is released below. An
            // unusable set gets no such reference, so the release simply gives it up.
            set->addReference();
            programs[slot] = set;
            programChannelMask |= set->computeChannelMask();
            anyProgram = true;
        }
        set->release();
    }
    // With one block left out and another built, the pass can still be drawn; with every filled
    // block left out, it cannot. A pass with no program blocks at all passes this test, because
    // nothing was left out.
    if (anyLeftOut && !anyProgram) {
        unsupported = 1;
    }
}

// A capture pass gets no state sources, programs or stages. Functions that work on render state
// test the kind first: computeChannelMask returns 0 and prepare runs the capture instead.
ShaderPassState* ShaderPassState::buildCapturePass(const CapturePassNode& node) {
    auto* pass = new (allocateLabeled(sizeof(ShaderPassState), alignof(ShaderPassState), kMemLabelShader,
                                      kAllocNoFlags, __FILE__, __LINE__)) ShaderPassState();
    pass->kind = kPassNodeCapture;
    pass->name = node.name;
    pass->tags = node.tags;
    // Without a texture name the capture target keeps its initial value, and that value is what
    // prepareCapture passes on.
    if (!node.textureName.empty()) {
        pass->captureTarget = NameId(node.textureName.c_str()).id;
    }
    return pass;
}

ShaderPassState::~ShaderPassState() {
    // The stages were built with placement new, so their destructors have to run before the memory
    // is freed.
    for (int32_t i = 0; i < stageCount; ++i) {
        stages[i].~TextureStage();
    }
    if (stages != nullptr) {
        freeLabeled(stages, kMemLabelShader);
    }
    releaseGpuResources();
}

void ShaderPassState::release() {
    // The object may be gone when this returns, so a caller must not touch the pass after giving
    // up its reference.
    if (--referenceCount == 0) {
        this->~ShaderPassState();
        freeLabeled(this, kMemLabelShader);
    }
}

void ShaderPassState::releaseGpuResources() {
    // Each pointer is cleared once released, so calling this before the destructor calls it again
    // does not release a set twice. The program sources and state handles stay.
    for (ProgramVariantSet*& set : programs) {
        if (set != nullptr) {
            set->release();
            set = nullptr;
        }
    }
    releaseFixedFunctionProgram();
}

void ShaderPassState::releaseFixedFunctionProgram() {
    // The program goes back to the back end and device that made it, which need not be the current
    // ones. That is why both are stored beside it.
    if (fixedFunctionProgram != nullptr && fixedFunctionBackEnd != nullptr) {
        fixedFunctionBackEnd->destroyFixedFunctionProgram(fixedFunctionDevice, fixedFunctionProgram);
    }
    fixedFunctionProgram = nullptr;
    fixedFunctionDevice = nullptr;
    fixedFunctionBackEnd = nullptr;
}

// ---- tags and channels ----

int32_t ShaderPassState::findTag(int32_t tagId) const {
    // The result is the id of the tag's value, not its text, and -1 means the pass does not have
    // the tag.
    const auto found = tags.find(tagId);
    return found != tags.end() ? found->second : -1;
}

int32_t ShaderPassState::getLightMode() const {
    const int32_t value = findTag(getShaderTagId(kLightModeTagName));
    // An untagged pass is classed by its lighting flag alone.
    if (value < 0) {
        return lighting != 0 ? kLightModeLit : kLightModeUntagged;
    }
    // The value id numbers a string in the tag registry and is no light mode itself. The text is
    // compared exactly, including case, with the known names, and the position of the match is the
    // result.
    const String text = getShaderTagName(value);
    for (int32_t i = 0; i < kLightModeCount; ++i) {
        if (text.view() == kLightModeNames[i]) {
            return i;
        }
    }
    String message;
    // An unknown value such as Foo is reported as "Unknown light mode Foo", and the pass then
    // counts as untagged even if its lighting is on.
    formatString(message, "%s%s", kUnknownLightModePrefix, text.c_str());
    VIREO_REPORT_ERROR(message.c_str());
    return kLightModeUntagged;
}

int32_t ShaderPassState::readPassTags() {
    const int32_t lightMode = getLightMode();
    int32_t flag = 0;
    const int32_t option = findTag(getShaderTagId(kPassOptionTagName));
    if (option >= 0) {
        String text;
        toUpperAsciiCopy(text, getShaderTagName(option));
        // The word may stand anywhere in the value and in any case, so a value of "shadowAlways"
        // sets the flag as well.
        flag = text.view().find(kPassOptionWord) != std::string_view::npos ? 1 : 0;
    }
    // The mode sits above the low 16 bits and the flag in bit 0: mode 5 with the flag set gives
    // 0x50001.
    lightModeWord = lightMode << 16 | flag;
    return lightMode;
}

uint32_t ShaderPassState::computeChannelMask(const PropertySheet* sheet) {
    // A capture pass reads no vertex data of its own, so it asks for no channels.
    if (kind == kPassNodeCapture) {
        return 0;
    }
    const bool hasVertexProgram = programs[1] != nullptr;
    // With no slot bound by the source, the bindings are worked out from what the pass uses:
    // position, then normal for lighting, colour for colour material, and coordinates for its
    // textures. This writes to inputBindings, so the call changes the pass as well as returning a
    // mask.
    if (inputBindings.slotMask == 0) {
        passBind(inputBindings, kVertexChannelPosition, kPositionInputSlot);
        if (lighting != 0) {
            passBind(inputBindings, kVertexChannelNormal, kNormalInputSlot);
        }
        if (colorMaterialMode != 0) {
            passBind(inputBindings, kVertexChannelColor, kColorInputSlot);
        }
        for (int32_t i = 0; i < stageCount; ++i) {
            int32_t dimension = -1;
            int32_t mode = -1;
            // Both values start at -1, so a texture the look-up leaves untouched is treated as one
            // without a generation mode and gets the first texture coordinate.
            lookupTextureInfo(sheet, stages[i].textureProperty, dimension, mode);
            passBindForTexGen(inputBindings, mode, kFirstStageInputSlot + i);
        }
        // A fragment program without a vertex program still takes interpolated coordinates, so the
        // texture parameters of all its variants are bound as if they were stages: parameter 2
        // goes to the slot two past the first stage slot.
        if (programs[2] != nullptr && !hasVertexProgram) {
            for (GpuProgramVariant* variant : programs[2]->variants) {
                const GpuProgramParameters* table = variant->parameterTables[0];
                for (size_t j = 0; table != nullptr && j < table->textureParameters.size(); ++j) {
                    int32_t dimension = -1;
                    int32_t mode = -1;
                    lookupTextureInfo(sheet, table->textureParameters[j].nameId, dimension, mode);
                    passBindForTexGen(inputBindings, mode, kFirstStageInputSlot + static_cast<int32_t>(j));
                }
            }
        }
    } else if (hasVertexProgram) {
        // A vertex program reads the inputs it declares, so the spare coordinate slot is not
        // spread over stages and is just dropped.
        inputBindings.unbindSlot(kSpareCoordinateSlot);
    } else {
        // The spare slot names one coordinate channel for all stages. It is read before the unbind
        // below, which would lose it, and a negative value means that the source bound none.
        const int8_t spare = inputBindings.channelOfSlot[kSpareCoordinateSlot];
        if (spare >= 0) {
            for (int32_t i = 0; i < stageCount; ++i) {
                const TextureBinding* own =
                    sheet != nullptr ? sheet->findTextureBinding(stages[i].textureProperty) : nullptr;
                // Only textures found on the sheet with generation mode 0 take the spare channel.
                // With a null sheet no stage gets it.
                if (own != nullptr && own->texGenMode == 0) {
                    passBind(inputBindings, spare, kFirstStageInputSlot + i);
                }
            }
        }
        inputBindings.unbindSlot(kSpareCoordinateSlot);
    }
    // Position is bound whichever branch ran, so a source that binds only other channels still
    // gets it.
    passBind(inputBindings, kVertexChannelPosition, kPositionInputSlot);
    inputBindings.recomputeDefault();
    // The channels of the programs were gathered when their sets were built; the union covers both
    // the programs and the fixed-function inputs.
    return programChannelMask | inputBindings.channelMask;
}

// ---- support ----

bool ShaderPassState::isSupported(const PropertySheet* sheet) {
    // The checks run from general to specific, and each failure is logged with the shader and pass
    // names. The last step creates the fixed-function program, so a successful answer also leaves
    // the pass holding a program that prepare can use.
    if (kind == kPassNodeCapture) {
        return isCaptureSupported();
    }
    const ShaderTarget target = getCurrentShaderTarget();
    if (target.backEnd == nullptr) {
        logPrintf("Shader '%s': pass '%s' has no program back end for this device\n",
                  currentShaderName().c_str(), name.c_str());
        return false;
    }
    const ShaderDeviceCapabilities caps = target.backEnd->capabilities(target.device);
    // Missing either of the two programs is enough to need a device that can draw without them.
    if ((programs[1] == nullptr || programs[2] == nullptr) && !caps.canDrawWithoutPrograms) {
        logPrintf("A pass needs programs this device does not run\n");
        logPrintf("Shader '%s': pass '%s' has no vertex and fragment program\n", currentShaderName().c_str(),
                  name.c_str());
        return false;
    }
    if (!areBlendStatesSupported()) {
        logPrintf("A pass uses blend states or programs this device does not have\n");
        logPrintf("Shader '%s': pass '%s' is not drawn\n", currentShaderName().c_str(), name.c_str());
        return false;
    }
    // A program that already exists is kept, so repeated checks do not create another one.
    if (fixedFunctionProgram == nullptr) {
        // The flag is set not only for lit passes but also when a vertex program, a bound colour
        // channel or a colour material feeds vertex colour to the stages.
        const bool lightingFlag = lighting != 0 || programs[1] != nullptr ||
                                  inputBindings.channelOfSlot[kColorInputSlot] == kVertexChannelColor ||
                                  colorMaterialMode != 0;
        fixedFunctionProgram = target.backEnd->createFixedFunctionProgram(
            target.device, stageCount, stages, sheet, lightingFlag, separateSpecular != 0);
        // The back end is recorded only with a real program, because prepare compares this field
        // with the current back end to decide whether to make a new one.
        fixedFunctionBackEnd = fixedFunctionProgram != nullptr ? target.backEnd : nullptr;
        fixedFunctionDevice = target.device;
        if (fixedFunctionProgram == nullptr) {
            logPrintf("The texture stages of a pass cannot be run on this device\n");
            logPrintf("Shader '%s': pass '%s' is not drawn\n", currentShaderName().c_str(), name.c_str());
            return false;
        }
    }
    return true;
}

bool ShaderPassState::areBlendStatesSupported() {
    // This flag was set while the program sets were built, so a pass that lacks usable programs
    // fails here before its blend values are looked at.
    if (unsupported != 0) {
        return false;
    }
    if (stateHandles.empty()) {
        return true;
    }
    const ShaderTarget target = getCurrentShaderTarget();
    if (target.backEnd == nullptr) {
        return false;
    }
    const ShaderDeviceCapabilities caps = target.backEnd->capabilities(target.device);
    BlendStateDesc b;
    // Factors and operations that come from properties are judged by their values on the global
    // sheet, not by those of a particular material.
    evaluateBlendState(blendSource, &getGlobalPropertySheet(), b);
    // The factor numbers that need this capability differ by side: 3 and 6 for a source, 2 and 4
    // for a destination. A source colour factor of 3 needs it, while a destination colour factor
    // of 3 does not.
    const bool groupFactors = b.sourceColorFactor == 3 || b.sourceColorFactor == 6 ||
                              b.sourceAlphaFactor == 3 || b.sourceAlphaFactor == 6 ||
                              b.destinationColorFactor == 2 || b.destinationColorFactor == 4 ||
                              b.destinationAlphaFactor == 2 || b.destinationAlphaFactor == 4;
    if (groupFactors && !caps.blendFactorGroup) {
        return false;
    }
    // One difference between the colour and alpha settings is enough to need separate blending.
    const bool separate = b.sourceColorFactor != b.sourceAlphaFactor ||
                          b.destinationColorFactor != b.destinationAlphaFactor ||
                          b.colorOperation != b.alphaOperation;
    if (separate && !caps.separateAlphaBlend) {
        return false;
    }
    // Operation 0 needs no capability; 1 and 2 need subtract, 3 and 4 need min/max, and 5 and
    // above need logic operations. Both operations are checked, as they may differ.
    for (int32_t op : {b.colorOperation, b.alphaOperation}) {
        if ((op == 1 || op == 2) && !caps.blendSubtract) {
            return false;
        }
        if ((op == 3 || op == 4) && !caps.blendMinMax) {
            return false;
        }
        if (op >= 5 && !caps.blendLogicOps) {
            return false;
        }
    }
    return true;
}

const StateHandleSet& ShaderPassState::findOrCreateStateHandles(uint32_t key, const PropertySheet* sheet) {
    // A known key returns its set without evaluating the sheet, so a caller must use different
    // keys for different state values. The result refers to an element of stateHandles and should
    // be used before another set is added.
    for (const StateHandleSet& set : stateHandles) {
        if (set.key == key) {
            return set;
        }
    }
    StateHandleSet set;
    set.key = key;
    BlendStateDesc blend;
    DepthStateDesc depth;
    RasterStateDesc raster;
    StencilStateDesc stencil;
    evaluateBlendState(blendSource, sheet, blend);
    evaluateDepthState(depthSource, sheet, depth);
    evaluateRasterState(rasterSource, sheet, raster);
    // The stencil evaluation takes the raster state as input, so the raster state must be
    // evaluated first.
    evaluateStencilState(stencilSource, sheet, raster, stencil);
    // With no target device the set is still stored under its key, with the handles it was
    // constructed with.
    if (GraphicsDevice* device = getCurrentShaderTarget().device) {
        set.blend = device->createBlendState(blend);
        set.depth = device->createDepthState(depth);
        set.raster = device->createRasterState(raster);
        set.stencil = device->createStencilState(stencil);
    }
    stateHandles.pushBack(set);
    return stateHandles.back();
}

// ---- state properties ----

void ShaderPassState::collectStateProperties(const PropertySheet* defaultSheet,
                                             DynamicArray<int32_t>& shaderList) {
    // Both results are reset first, so the function can run again with a different default sheet
    // without keeping old names.
    stateProperties.clear();
    statesUseOutsideProperties = 0;
    const auto collect = [&](const StateValue& value) {
        if (!passIsRuntimeName(value.property)) {
            return;
        }
        if (std::find(stateProperties.begin(), stateProperties.end(), value.property) ==
            stateProperties.end()) {
            stateProperties.pushBack(value.property);
        }
        // A single name without a float on the default sheet sets this flag. prepare then keys the
        // state sets by the property values instead of by the key it was given.
        if (defaultSheet == nullptr || !defaultSheet->hasFloat(value.property)) {
            statesUseOutsideProperties = 1;
        }
    };
    // Alpha-test function, the four factors, write mask, blend flag, then the two operations.
    for (int index : {7, 0, 1, 2, 3, 6, 8, 4, 5}) {
        // These numbers index the blend array as buildRenderPass fills it. Names are kept in the
        // order they are first met, so this order also decides the order of stateProperties.
        collect(blendSource.values[index]);
    }
    for (const StateValue& v : depthSource.values) {
        collect(v);
    }
    for (const StateValue& v : rasterSource.values) {
        collect(v);
    }
    collect(stencilSource.readMask);
    collect(stencilSource.writeMask);
    for (const StencilBlockSource* block :
         {&stencilSource.bothFaces, &stencilSource.front, &stencilSource.back}) {
        collect(block->function);
        collect(block->pass);
        collect(block->fail);
        collect(block->depthFail);
    }
    // The shader's list is shared by its passes, so only names it does not have yet are added.
    for (int32_t nameId : stateProperties) {
        if (std::find(shaderList.begin(), shaderList.end(), nameId) == shaderList.end()) {
            shaderList.pushBack(nameId);
        }
    }
}

// ---- drawing ----

void ShaderPassState::selectPrograms(ParsedShader* shader, GpuProgramVariant* out[kPassProgramSlotCount]) {
    const ShaderKeywordMask mask = getActiveShaderKeywordMask();
    for (int i = 0; i < kPassProgramSlotCount; ++i) {
        // A slot without a variant set stays null, which the later steps accept.
        out[i] = programs[i] != nullptr ? programs[i]->select(mask) : nullptr;
    }
    // A fragment program of type 6 cannot be used here without a vertex program. All slots, not
    // just the missing one, are replaced by the first variants of the default shader's first pass,
    // and the shader is queued for the fallback. If there is no default pass, all slots end up
    // null.
    if (out[1] == nullptr && out[2] != nullptr && out[2]->deviceProgram != nullptr &&
        out[2]->deviceProgram->programType == 6) {
        ShaderPassState* fallbackPass = getDefaultShaderFirstPass();
        for (int i = 0; i < kPassProgramSlotCount; ++i) {
            ProgramVariantSet* set = fallbackPass != nullptr ? fallbackPass->programs[i] : nullptr;
            out[i] = set != nullptr && !set->variants.empty() ? set->variants[0] : nullptr;
        }
        queueShaderForDefaultFallback(shader);
    }
}

void ShaderPassState::bindPrograms(GraphicsDevice& device,
                                   GpuProgramVariant* const variants[kPassProgramSlotCount],
                                   const PropertySheet* sheet) {
    ShaderProgramBackEnd* backEnd = getShaderProgramBackEnd(&device);
    if (backEnd == nullptr) {
        return;
    }
    // Programs made for another device (the shader was compiled before this one existed) are not this
    // device's to bind: the shader must be compiled again.
    GpuProgramVariant* own[kPassProgramSlotCount] = {};
    for (int i = 0; i < kPassProgramSlotCount; ++i) {
        // A variant made by another back end is passed on as null, like an empty slot, so
        // setPrograms never receives it.
        own[i] = variants[i] != nullptr && variants[i]->backEnd == backEnd ? variants[i] : nullptr;
    }
    backEnd->setPrograms(&device, own, sheet);
}

const VertexInputBindings* ShaderPassState::prepare(uint32_t key, const PropertySheet* sheet,
                                                    ParsedShader* shader) {
    if (kind == kPassNodeCapture) {
        // The capture runs at once and the null result tells the caller that there are no vertex
        // bindings. A missing device gives null too.
        prepareCapture();
        return nullptr;
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return nullptr;
    }
    // Only -1 defers to the scene. A pass with fog mode 0 switches fog off even when the scene has
    // it on.
    const int32_t mode = fogMode != -1 ? fogMode : getSceneFogMode();
    if (mode != 0) {
        applyFogState(*device, mode, fogStart, fogEnd, fogDensity, fogColor, sheet);
    } else {
        device->disableFog();
    }
    GpuProgramVariant* selected[kPassProgramSlotCount] = {};
    // Selection comes first because it may swap in the default shader's programs, and the same
    // array later supplies the returned vertex bindings.
    selectPrograms(shader, selected);
    bindPrograms(*device, selected, sheet);
    device->setFixedFunctionLighting(lighting != 0, separateSpecular != 0, colorMaterialMode);
    // A vertex program may read the material values as well, so they are applied for it even when
    // lighting is off.
    if (lighting != 0 || programs[1] != nullptr) {
        applyFixedFunctionMaterial(*device, ambient, diffuse, specular, emission, shininess, sheet);
    }
    applyEvaluatedColorState(*device, color, sheet);
    if (statesUseOutsideProperties != 0) {
        // The caller's key is replaced by a hash of the property values, so two materials with
        // equal values share one set of state objects and a changed value leads to a new set.
        key = hashStatePropertyValues(stateProperties, sheet);
        findOrCreateStateHandles(key, sheet);
    }
    // The first set stands in when no key matches; for a render pass that is the key 0 set made
    // while building.
    const StateHandleSet* handles = stateHandles.empty() ? nullptr : &stateHandles[0];
    for (const StateHandleSet& set : stateHandles) {
        if (set.key == key) {
            handles = &set;
            break;
        }
    }
    if (handles != nullptr) {
        // The alpha reference is evaluated for each draw and applied beside the blend object, so a
        // changed reference needs no new state set. The stencil reference below works the same
        // way.
        applyBlendStateWithReference(*device, handles->blend, alphaReference, sheet);
        device->setDepthState(handles->depth);
        device->setRasterState(handles->raster);
        if (isStencilSwitchOn()) {
            device->setStencilState(handles->stencil,
                                    static_cast<int32_t>(evaluateStateValue(stencilReference, sheet)));
        }
    }
    ShaderProgramBackEnd* backEnd = getShaderProgramBackEnd(device);
    if (backEnd != nullptr && fixedFunctionBackEnd != backEnd) {
        // The stages' program was made for another device: make this device's.
        releaseFixedFunctionProgram();
        // The old program was released through its own back end just before, so these fields can
        // now be overwritten.
        fixedFunctionProgram = backEnd->createFixedFunctionProgram(device, stageCount, stages, sheet,
                                                                   lighting != 0, separateSpecular != 0);
        // If creation fails this stays null, which differs from the current back end, so the next
        // prepare tries again.
        fixedFunctionBackEnd = fixedFunctionProgram != nullptr ? backEnd : nullptr;
        fixedFunctionDevice = device;
    }
    if (backEnd != nullptr && fixedFunctionProgram != nullptr &&
        !backEnd->capabilities(device).bindsFixedFunctionItself) {
        backEnd->setFixedFunctionProgram(device, fixedFunctionProgram, sheet);
    }
    // A selected vertex variant brings bindings that fit its own inputs, and these take the place
    // of the pass's.
    if (selected[1] != nullptr) {
        return &selected[1]->inputBindings;
    }
    return &inputBindings;
}

uint32_t ShaderPassState::hashParameterValues(uint64_t key, const PropertySheet* sheet,
                                              ParsedShader* shader) {
    (void)shader;
    // Variants are selected straight from the sets here, not through selectPrograms, so computing
    // a hash never queues a shader for the default fallback.
    const ShaderKeywordMask mask = getActiveShaderKeywordMask();
    GpuProgramVariant* selected[kPassProgramSlotCount] = {};
    // The pass's own address leads the bytes: its width is the pointer's (8 bytes here, not 4).
    size_t size = sizeof(ShaderPassState*) + sizeof(key);
    for (int i = 0; i < kPassProgramSlotCount; ++i) {
        selected[i] = programs[i] != nullptr ? programs[i]->select(mask) : nullptr;
        if (selected[i] != nullptr && selected[i]->parameterTables[0] != nullptr) {
            // This loop and the filling loop below must cover the same tables, because the buffer
            // is sized from this sum. Two tables of 64 and 32 bytes give 8 + 8 + 96 = 112 bytes
            // with 8-byte pointers.
            size += static_cast<size_t>(selected[i]->parameterTables[0]->valueBufferSize);
        }
    }
    uint8_t stackBuffer[kParameterHashStackBytes];
    // With 8-byte pointers, up to 1980 bytes of values fit on the stack beside the 16 leading
    // bytes; anything larger goes to the heap.
    uint8_t* buffer = size <= kParameterHashStackBytes
                          ? stackBuffer
                          : static_cast<uint8_t*>(VIREO_MALLOC_ALIGNED(kMemLabelShaderArrays, size, 4));
    const ShaderPassState* self = this;
    // The address makes two passes with equal values hash differently. It also means that the hash
    // has a meaning only while this pass is alive, so it is not fit for storing.
    std::memcpy(buffer, &self, sizeof(self));
    std::memcpy(buffer + sizeof(self), &key, sizeof(key));
    uint8_t* at = buffer + sizeof(self) + sizeof(key);
    for (GpuProgramVariant* variant : selected) {
        if (variant != nullptr && variant->parameterTables[0] != nullptr) {
            bool missing = false;
            // prepareValues returns the position after what it wrote, and the next table continues
            // from there. The missing flag is needed for the call, but its result plays no part in
            // the hash.
            at = variant->parameterTables[0]->prepareValues(sheet, at, missing);
        }
    }
    (void)at;
    const uint32_t hash = murmurHash2A(buffer, size, kPropertyHashSeed);
    // Only a heap buffer is freed, with the label it was allocated with.
    if (buffer != stackBuffer) {
        VIREO_FREE(kMemLabelShaderArrays, buffer);
    }
    return hash;
}

void ShaderPassState::prepareCapture() {
    runCapturePass(captureTarget);
}

} // namespace vireo
