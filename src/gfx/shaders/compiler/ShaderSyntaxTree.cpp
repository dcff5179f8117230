/*
 * Fills, resets and frees the nodes of the shader syntax tree. Sub-program data is appended in
 * source order, and that order matters because a parameter belongs to the constant buffer opened
 * last. Release runs from the root down: deleteShaderSyntaxTree destroys the alternatives, these
 * delete their passes, a render pass deletes its program blocks, and a block deletes its
 * sub-programs. Channel bindings are kept as a table from target to channel plus two bit masks,
 * which the bind and merge functions update together.
 */
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/strings/StringUtilities.h"
#include "gfx/shaders/ShaderKeywords.h"

#include <cstring>

namespace vireo {

// ---- properties ----

PropertyNode::PropertyNode(const char* nameText, const char* displayNameText, int32_t kindValue,
                           const DynamicArray<String>* words)
    : name(nameText != nullptr ? nameText : ""),
      displayName(displayNameText != nullptr ? displayNameText : ""), kind(kindValue) {
    // Without a word list the property has no flags and no attributes.
    if (words == nullptr) {
        return;
    }
    for (const String& word : *words) {
        // The match is exact, including case. A reserved word only sets its bit, so giving both
        // yields flags 3 and adds nothing to attributes; other words are kept in order, duplicates
        // included.
        if (word.view() == kPropertyHiddenInEditorsWord) {
            flags |= kPropertyHiddenInEditors;
        } else if (word.view() == kPropertyOwnedByRendererWord) {
            flags |= kPropertyOwnedByRenderer;
        } else {
            attributes.pushBack(word);
        }
    }
}

// ---- render state ----

ChannelBindingTable::ChannelBindingTable() {
    // Unbound has to be -1 because 0 is a valid vertex channel.
    for (int32_t& channel : channels) {
        channel = -1;
    }
}

PassStateBlock::PassStateBlock() {
    setDefaults();
}

// Assigns the fields anew, so it also works as a reset of a block already in use. A field added to
// PassStateBlock needs a line here, or a reset would keep its old value.
void PassStateBlock::setDefaults() {
    name.clear();
    depthFunction = StateValue::fromLiteral(kDefaultDepthFunction);
    depthWrite = StateValue::fromLiteral(1.0f);
    alphaTestFunction = StateValue::fromLiteral(kCompareOff);
    alphaTestReference = StateValue{};
    materialShininess = StateValue{};
    cullMode = StateValue::fromLiteral(kDefaultCullMode);
    offsetFactor = StateValue{};
    offsetUnits = StateValue{};
    lightingEnabled = 0;
    blendStateFlag = StateValue{};
    // Factors 1 and 0 take the source as it is and nothing of the destination, which amounts to no
    // blending.
    blendSourceColor = StateValue::fromLiteral(1.0f);
    blendDestinationColor = StateValue::fromLiteral(0.0f);
    blendSourceAlpha = StateValue::fromLiteral(1.0f);
    blendDestinationAlpha = StateValue::fromLiteral(0.0f);
    blendOperationColor = StateValue{};
    blendOperationAlpha = StateValue{};
    colorMask = StateValue::fromLiteral(kDefaultColorMask);
    // Opaque black. It is set first because the four material colours below are copied from it.
    constantColor = StateVector::fromLiterals(0.0f, 0.0f, 0.0f, 1.0f);
    materialDiffuse = constantColor;
    materialAmbient = constantColor;
    materialSpecular = constantColor;
    materialEmission = constantColor;
    separateSpecular = 0;
    // A fresh record has the comparison kCompareAlways, so the stencil test passes by default;
    // front and back start as copies of it.
    stencilGeneral = StencilFaceState{};
    stencilFront = stencilGeneral;
    stencilBack = stencilGeneral;
    stencilReadMask = StateValue::fromLiteral(kDefaultStencilMask);
    stencilWriteMask = StateValue::fromLiteral(kDefaultStencilMask);
    stencilReference = StateValue{};
    // Fog values refer to global properties by name id instead of holding numbers, so a pass that
    // states no fog follows the global settings.
    fogStart = StateValue::fromProperty(NameId(kFogStartPropertyName).id);
    fogEnd = StateValue::fromProperty(NameId(kFogEndPropertyName).id);
    fogDensity = StateValue::fromProperty(NameId(kFogDensityPropertyName).id);
    fogColor = StateVector::fromProperty(NameId(kFogColorPropertyName).id);
    fogMode = kFogModeUnset;
    programSetValue = -1;
    colorMaterialMode = 0;
    channelBindings = ChannelBindingTable();
    tags.clear();
    lod = 0;
}

// Replaces the whole state, including name, tags and channel bindings; nothing is merged with what
// was there.
void PassStateBlock::copyFrom(const PassStateBlock& other) {
    *this = other;
}

// Empties only the tags and the name. The other fields keep their values, so call setDefaults
// before using the block again.
void PassStateBlock::destroy() {
    tags.clear();
    name.clear();
}

// ---- programs ----

SubProgramNode::SubProgramNode() {
    vectorParameters.reserve(8);
    matrixParameters.reserve(4);
    textureBindings.reserve(4);
}

ProgramBlock::~ProgramBlock() {
    // The block owns its nodes through raw pointers. Its copy operations are deleted, so two
    // blocks cannot free the same nodes.
    for (SubProgramNode* node : subPrograms) {
        VIREO_DELETE(node, kMemLabelShader);
    }
}

namespace {

// Shared by vector and matrix parameters: count holds components for the first and rows for the
// second. A null name is stored as empty.
ProgramParameter syntaxTreeMakeParameter(int32_t type, int32_t index, int32_t count, const char* name) {
    ProgramParameter parameter;
    parameter.name = name != nullptr ? name : "";
    parameter.type = type;
    parameter.index = index;
    parameter.count = count;
    return parameter;
}

} // namespace

// Before the first constant buffer, parameters go into the node's own list; after that they go
// into the newest buffer. For the sequence vector a, buffer B, vector c, buffer D, vector e, the
// node holds a, B holds c and D holds e.
void addProgramVectorParameter(SubProgramNode& node, int32_t type, int32_t index, int32_t count,
                               const char* name) {
    DynamicArray<ProgramParameter>& list =
        node.constantBuffers.empty() ? node.vectorParameters : node.constantBuffers.back().vectorParameters;
    list.pushBack(syntaxTreeMakeParameter(type, index, count, name));
}

// Follows the same placement rule as vector parameters, with the row count stored in count.
void addProgramMatrixParameter(SubProgramNode& node, int32_t type, int32_t index, int32_t rows,
                               const char* name) {
    DynamicArray<ProgramParameter>& list =
        node.constantBuffers.empty() ? node.matrixParameters : node.constantBuffers.back().matrixParameters;
    list.pushBack(syntaxTreeMakeParameter(type, index, rows, name));
}

// Texture bindings stay on the node itself, even after a constant buffer was opened.
void addProgramTextureBinding(SubProgramNode& node, int32_t textureIndex, const char* name, int32_t dimension,
                              int32_t samplerIndex) {
    ProgramTextureBinding binding;
    binding.name = name != nullptr ? name : "";
    binding.textureIndex = textureIndex;
    binding.samplerIndex = samplerIndex;
    binding.dimension = dimension;
    node.textureBindings.pushBack(binding);
}

// Records only a name and its slot; the buffer's size and parameters are held in constantBuffers.
void addProgramConstantBufferSlot(SubProgramNode& node, const char* name, int32_t slot) {
    ProgramNamedSlot record;
    record.name = name != nullptr ? name : "";
    record.slot = slot;
    node.constantBufferSlots.pushBack(record);
}

// Takes the slot before the name, the reverse of addProgramConstantBufferSlot.
void addProgramBufferSlot(SubProgramNode& node, int32_t slot, const char* name) {
    ProgramNamedSlot record;
    record.name = name != nullptr ? name : "";
    record.slot = slot;
    node.bufferSlots.pushBack(record);
}

// Once one buffer exists, the add functions no longer reach the node's own vector and matrix
// lists, so shared parameters must be added first.
void addProgramConstantBuffer(SubProgramNode& node, const char* name, int32_t size) {
    ProgramConstantBuffer buffer;
    buffer.name = name != nullptr ? name : "";
    buffer.size = size;
    node.constantBuffers.pushBack(buffer);
}

void setProgramKeywordMask(SubProgramNode& node, const DynamicArray<String>& names) {
    node.keywordMask = 0;
    for (const String& keyword : names) {
        const int32_t index = getShaderKeywordIndex(keyword.c_str());
        // Names whose index is outside 0 to 63 are skipped without a message. The 64-bit one is
        // needed because shifting a plain int by 32 or more is undefined; index 3 sets bit value
        // 8.
        if (index >= 0 && index < 64) {
            node.keywordMask |= uint64_t{1} << index;
        }
    }
}

// ---- passes, alternatives and the root ----

RenderPassNode::~RenderPassNode() {
    // Runs through PassNode's virtual destructor, so deleting a pass by its base pointer also
    // frees the program blocks. Unused slots are null and skipped.
    for (ProgramBlock*& block : programSlots) {
        if (block != nullptr) {
            VIREO_DELETE(block, kMemLabelShader);
            block = nullptr;
        }
    }
    state.destroy();
}

// An explicit step, not a destructor: deleting an alternative without calling this first would
// leak its passes. Clearing the list afterwards makes a second call harmless.
void AlternativeNode::destroy() {
    for (PassNode* pass : passes) {
        if (pass != nullptr) {
            VIREO_DELETE(pass, kMemLabelShader);
        }
    }
    passes.clear();
    tags.clear();
}

void ShaderSyntaxTree::destroy() {
    for (AlternativeNode* alternative : alternatives) {
        if (alternative != nullptr) {
            // Passes must be released before the alternative that lists them is freed.
            alternative->destroy();
            VIREO_DELETE(alternative, kMemLabelShader);
        }
    }
    alternatives.clear();
    dependencies.clear();
    name.clear();
    secondName.clear();
    fallbackName.clear();
    properties.clear();
}

void deleteShaderSyntaxTree(ShaderSyntaxTree* tree) {
    if (tree == nullptr) {
        return;
    }
    // destroy leaves the root allocated, so it is freed separately here.
    tree->destroy();
    VIREO_DELETE(tree, kMemLabelShader);
}

// ---- channel bindings ----

bool checkChannelBinding(int32_t channel, int32_t target, CompileMessageSet* messages) {
    // These targets accept whatever channel is given, even one outside 0 to 5.
    if (target == 0 || (target >= 13 && target <= 28)) {
        return true;
    }
    bool allowed = false;
    // Channel and target numbers do not run in parallel: channel 1 takes target 3 and channel 2
    // takes target 2. Channels 3 to 5 may each go to any target from 4 to 12.
    if (channel == 0) {
        allowed = target == 1;
    } else if (channel == 1) {
        allowed = target == 3;
    } else if (channel == 2) {
        allowed = target == 2;
    } else if (channel >= 3 && channel <= 5) {
        allowed = target >= 4 && target <= 12;
    }
    // With null messages the refusal is reported only through the return value.
    if (!allowed && messages != nullptr) {
        String text;
        formatString(text, "Vertex channel %d cannot be bound to binding target %d", channel, target);
        addCompileMessage(*messages, text.c_str(), 0, false, false);
    }
    return allowed;
}

void bindChannel(ChannelBindingTable& table, int32_t channel, int32_t target, bool check,
                 CompileMessageSet* messages) {
    if (check && !checkChannelBinding(channel, target, messages)) {
        return;
    }
    // Applies with or without check, since the target indexes the table and the channel is a shift
    // count for a 32-bit mask.
    if (channel < 0 || channel >= 32 || target < 0 || target >= kChannelBindingTargetCount) {
        return;
    }
    // Binding channel 1 to target 3 stores 1 in channels[3], sets bit value 8 in targetsGiven and
    // bit value 2 in channelsUsed. Target 0 sets only the channel bit.
    if (target != 0) {
        table.channels[target] = channel;
        table.targetsGiven |= 1u << target;
    }
    table.channelsUsed |= 1u << channel;
}

// Where both tables bind a target, the source wins; targets the source leaves at -1 keep the
// destination's channel.
void mergeChannelBindings(ChannelBindingTable& destination, const ChannelBindingTable& source) {
    for (int i = 0; i < kChannelBindingTargetCount; ++i) {
        const int32_t value = source.channels[i];
        if (value == -1) {
            continue;
        }
        if (i != 0) {
            destination.channels[i] = value;
            destination.targetsGiven |= 1u << i;
        }
        // Keeps the shift within the 32 bits of the mask.
        if (value >= 0 && value < 32) {
            destination.channelsUsed |= 1u << value;
        }
    }
}

} // namespace vireo
