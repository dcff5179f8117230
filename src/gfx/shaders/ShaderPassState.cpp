#include "gfx/shaders/ShaderPassState.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/strings/StringUtilities.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/compiler/ShaderTagRegistry.h"

namespace vireo {

ShaderPassState* ShaderPassState::createFromRenderPass(const RenderPassNode& node) {
    ShaderPassState* pass = VIREO_NEW(ShaderPassState, kMemLabelShader);
    pass->kind = kPassNodeRender;
    pass->state.copyFrom(node.state);
    pass->name = node.state.name;
    pass->stages = node.stages;
    for (int slot = 0; slot < kProgramSlotCount; ++slot) {
        pass->programs[slot].setLabel(kMemLabelShader);
        if (const ProgramBlock* block = node.programSlots[slot]) {
            for (const SubProgramNode* subProgram : block->subPrograms) {
                pass->programs[slot].pushBack(*subProgram);
            }
        }
    }
    return pass;
}

ShaderPassState* ShaderPassState::createFromCapturePass(const CapturePassNode& node) {
    ShaderPassState* pass = VIREO_NEW(ShaderPassState, kMemLabelShader);
    pass->kind = kPassNodeCapture;
    pass->name = node.name;
    pass->textureName = node.textureName;
    pass->state.tags = node.tags;
    pass->state.name = node.name;
    return pass;
}

void ShaderPassState::release() {
    if (--m_references == 0) {
        VIREO_DELETE(this, kMemLabelShader);
    }
}

int32_t ShaderPassState::findTag(int32_t tagId) const {
    const auto found = state.tags.find(tagId);
    return found != state.tags.end() ? found->second : -1;
}

int32_t ShaderPassState::getLightMode() const {
    const int32_t value = findTag(getShaderTagId(kLightModeTagName));
    if (value < 0) {
        return state.lightingEnabled != 0 ? kLightModeLit : kLightModeUntagged;
    }
    const String text = getShaderTagName(value);
    for (int32_t i = 0; i < kLightModeCount; ++i) {
        if (text.view() == kLightModeNames[i]) {
            return i;
        }
    }
    String message;
    formatString(message, "Unknown light mode '%s' in a shader pass", text.c_str());
    VIREO_REPORT_ERROR(message.c_str());
    return kLightModeUntagged;
}

uint32_t ShaderPassState::getChannelMask() const {
    uint32_t mask = state.channelBindings.channelsUsed;
    for (const DynamicArray<SubProgramNode>& slot : programs) {
        for (const SubProgramNode& subProgram : slot) {
            mask |= subProgram.channelBindings.channelsUsed;
        }
    }
    return mask;
}

namespace {

void passCollectValue(const StateValue& value, DynamicArray<int32_t>& names) {
    if (value.property == kStateValueLiteral ||
        (static_cast<uint32_t>(value.property) & kNameIdTagMask) != 0) {
        return;
    }
    for (int32_t name : names) {
        if (name == value.property) {
            return;
        }
    }
    names.pushBack(value.property);
}

} // namespace

void ShaderPassState::collectStateProperties(DynamicArray<int32_t>& names) const {
    const StateValue* values[] = {
        &state.alphaTestFunction, &state.blendSourceColor,      &state.blendDestinationColor,
        &state.blendSourceAlpha,  &state.blendDestinationAlpha, &state.colorMask,
        &state.blendStateFlag,    &state.blendOperationColor,   &state.blendOperationAlpha,
        &state.depthWrite,        &state.depthFunction,         &state.cullMode,
        &state.offsetFactor,      &state.offsetUnits,           &state.stencilReadMask,
        &state.stencilWriteMask,
    };
    for (const StateValue* value : values) {
        passCollectValue(*value, names);
    }
    for (const StencilFaceState* face : {&state.stencilGeneral, &state.stencilFront, &state.stencilBack}) {
        passCollectValue(face->comparison, names);
        passCollectValue(face->passOperation, names);
        passCollectValue(face->failOperation, names);
        passCollectValue(face->depthFailOperation, names);
    }
}

} // namespace vireo
