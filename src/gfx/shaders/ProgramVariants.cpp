/*
 * Turns the compiled sub-programs of one program slot into device programs and picks among them by
 * enabled keywords. buildProgramVariantSet filters the nodes for the current device, has
 * buildProgramVariant make each program with its parameter tables and vertex inputs, and files the
 * results through addVariant, which decides whether the set stays usable. Afterwards select scores
 * the filed variants and remembers its answers, so filing has to be finished before the first
 * select. The set owns its variants, and a variant owns its device program and tables.
 */
#include "gfx/shaders/ProgramVariants.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <bit>

namespace vireo {

namespace {

// The cache starts small: most sets see a handful of keyword combinations.
constexpr size_t kSelectionCacheBuckets = 8;

// The sub-program's own channel table as input bindings: every target that names a channel.
VertexInputBindings variantsBindingsFromTable(const ChannelBindingTable& table) {
    VertexInputBindings bindings;
    // Target 0 is skipped, and both bounds are tested because the table and the binding slots have
    // separate sizes. A negative channel leaves its target unbound.
    for (int target = 1; target < kChannelBindingTargetCount && target < VertexInputBindings::kSlotCount;
         ++target) {
        const int32_t channel = table.channels[target];
        if (channel >= 0 && channel <= VertexInputBindings::kMaxChannel) {
            bindings.bind(channel, target);
        }
    }
    return bindings;
}

} // namespace

// ---- variants ----

GpuProgramVariant::~GpuProgramVariant() {
    // A variant whose back end made no program has only its tables to free.
    if (deviceProgram != nullptr && backEnd != nullptr) {
        backEnd->deleteShaderProgram(device, deviceProgram);
    }
    for (int i = 0; i < kFogModeTableCount; ++i) {
        GpuProgramParameters* table = parameterTables[i];
        if (table == nullptr) {
            continue;
        }
        // Clearing the later slots that hold the same pointer keeps a shared table from being
        // freed again: with one table in all four slots, i = 0 empties them all and the other
        // rounds skip.
        for (int j = i; j < kFogModeTableCount; ++j) {
            if (parameterTables[j] == table) {
                parameterTables[j] = nullptr;
            }
        }
        VIREO_DELETE(table, kMemLabelShader);
    }
}

bool GpuProgramVariant::isValid() const {
    return deviceProgram != nullptr && backEnd != nullptr && backEnd->isProgramValid(*deviceProgram);
}

GpuProgramVariant* buildProgramVariant(GraphicsDevice* device, ShaderProgramBackEnd& backEnd,
                                       const SubProgramNode& node, CompileMessageSet* messages,
                                       UsedPropertySet& usedProperties) {
    GpuProgramOutput output;
    // A device that makes no program, with or without saying why, still gives a variant: it is filed as
    // invalid, so that a set of nothing but such variants is refused instead of passing for a working one.
    GpuProgram* program = backEnd.createShaderProgram(device, node, output);
    auto* variant = VIREO_NEW(GpuProgramVariant, kMemLabelShader);
    variant->device = device;
    variant->backEnd = &backEnd;
    variant->deviceProgram = program;
    if (output.separateFogTables) {
        for (GpuProgramParameters*& table : variant->parameterTables) {
            table = VIREO_NEW(GpuProgramParameters, kMemLabelShader);
        }
    } else {
        // One table in all four slots means that whatever is added through slot 0 below is seen by
        // every fog mode.
        GpuProgramParameters* shared = VIREO_NEW(GpuProgramParameters, kMemLabelShader);
        for (GpuProgramParameters*& table : variant->parameterTables) {
            table = shared;
        }
    }
    GpuProgramParameters& table = *variant->parameterTables[0];
    if (output.listsParameters) {
        // This assignment replaces the whole table, so it has to come before the add calls further
        // down.
        table = output.parameters;
        for (const ValueParameter& value : table.globalValues) {
            // A name is paid for once: second tells whether it was new, so a property used by
            // several variants adds its bytes the first time only. A row count other than 1 is
            // charged as a matrix.
            if (usedProperties.insertUnique(value.nameId).second) {
                usedProperties.bytes += value.rowCount != 1 ? kMatrixValueBytes : kVectorValueBytes;
            }
        }
        for (const TextureParameter& texture : table.textureParameters) {
            if (usedProperties.insertUnique(texture.nameId).second) {
                usedProperties.bytes += kTextureValueBytes;
            }
        }
    }
    if (!output.errors.empty() && messages != nullptr) {
        // Older messages are dropped, so when several sub-programs fail, the errors of the last
        // one that reported any remain.
        messages->clear();
        for (const String& error : output.errors) {
            addCompileMessage(*messages, error.c_str(), -1, false, false);
        }
    }
    // Vertex inputs come from the first source that binds something: the back end's report, the
    // node's channel table, then the position channel alone.
    if (output.hasInputBindings && output.inputBindings.slotMask != 0) {
        variant->inputBindings = output.inputBindings;
    } else {
        variant->inputBindings = variantsBindingsFromTable(node.channelBindings);
        if (variant->inputBindings.slotMask == 0) {
            variant->inputBindings.bind(kVertexChannelPosition,
                                        vertexInputDefaultSlot(kVertexChannelPosition));
        }
    }
    // The -1 says that these values belong to no constant buffer; those of a buffer pass the
    // position that addConstantBuffer returned.
    for (const ProgramParameter& p : node.vectorParameters) {
        table.addVectorParameter(p.index, p.type, p.count, p.name.c_str(), -1, &usedProperties);
    }
    for (const ProgramParameter& p : node.matrixParameters) {
        table.addMatrixParameter(p.index, p.type, p.name.c_str(), p.count, 4, -1, &usedProperties);
    }
    for (const ProgramConstantBuffer& buffer : node.constantBuffers) {
        const int32_t position = table.addConstantBuffer(NameId(buffer.name.c_str()).id);
        for (const ProgramParameter& p : buffer.vectorParameters) {
            table.addVectorParameter(p.index, p.type, p.count, p.name.c_str(), position, &usedProperties);
        }
        for (const ProgramParameter& p : buffer.matrixParameters) {
            table.addMatrixParameter(p.index, p.type, p.name.c_str(), p.count, 4, position, &usedProperties);
        }
    }
    table.buildIndex();
    for (const ProgramTextureBinding& texture : node.textureBindings) {
        table.addTextureParameter(texture.textureIndex, texture.samplerIndex, texture.name.c_str(),
                                  texture.dimension, &usedProperties);
    }
    for (const ProgramNamedSlot& buffer : node.bufferSlots) {
        table.addBufferParameter(buffer.slot, buffer.name.c_str(), &usedProperties);
    }
    // Checked once all textures are in, since the back end's list and the node's bindings both
    // count. Exactly the maximum is accepted: with a limit of 16, 17 parameters set the flag. The
    // variant is kept either way.
    if (program != nullptr && static_cast<int32_t>(table.textureParameters.size()) >
                                  backEnd.capabilities(device).maxProgramTextureCount) {
        program->flags |= kGpuProgramTooManyTextures;
    }
    return variant;
}

// ---- sets ----

ProgramVariantSet::ProgramVariantSet(int32_t programSlot, int32_t setValue)
    : selectionCache(kSelectionCacheBuckets, kCacheEmptyKey, kCacheEmptyKey - 1), programSetValue(setValue),
      slot(programSlot) {}

ProgramVariantSet::~ProgramVariantSet() {
    // The cached picks point at these same variants and need no delete of their own.
    for (GpuProgramVariant* variant : variants) {
        VIREO_DELETE(variant, kMemLabelShader);
    }
}

void ProgramVariantSet::release() {
    // The count starts at 1 for the creator. Acquire-release ordering makes the other holders'
    // writes visible to the thread that deletes.
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        VIREO_DELETE(this, kMemLabelShader);
    }
}

// Takes ownership of the variant whether it is kept or refused. The arrays variants and masks grow
// together, because findBestVariant and computeChannelMask pair them by index.
void ProgramVariantSet::addVariant(GpuProgramVariant* variant, ShaderKeywordMask mask, bool nullRenderer) {
    if (variant == nullptr) {
        return;
    }
    attempted = 1;
    if (variant->isValid() || nullRenderer) {
        variants.pushBack(variant);
        masks.pushBack(mask);
        return;
    }
    // One refused variant is enough to make isUsable false, even when others were kept.
    anyFailed = 1;
    VIREO_DELETE(variant, kMemLabelShader);
}

// Besides returning the union of the variants' vertex channels, this raises usesSpecialKeyword
// when a filed mask has a special keyword; it does not lower the flag again.
uint32_t ProgramVariantSet::computeChannelMask() {
    ShaderKeywordMask special = 0;
    for (int32_t index : kSpecialKeywordIndices) {
        special |= shaderKeywordBit(index);
    }
    uint32_t channels = 0;
    for (size_t i = 0; i < variants.size(); ++i) {
        if ((masks[i] & special) != 0) {
            usesSpecialKeyword = 1;
        }
        channels |= variants[i]->inputBindings.channelMask;
    }
    return channels;
}

GpuProgramVariant* ProgramVariantSet::findBestVariant(ShaderKeywordMask enabled) const {
    GpuProgramVariant* best = nullptr;
    int bestScore = 0;
    for (size_t i = 0; i < masks.size(); ++i) {
        const ShaderKeywordMask m = masks[i];
        // With keywords 0 and 1 enabled, a mask of keyword 0 scores 1, one of keywords 0 and 1
        // scores 2, and one of keywords 0, 1 and 2 scores 2 - 16 = -14.
        const int score = std::popcount(enabled & m) - 16 * std::popcount(m & ~enabled);
        // The null test admits the first variant whatever its score, so a set with variants gives
        // a pick even when all scores are negative.
        if (best == nullptr || score > bestScore) {
            best = variants[i];
            bestScore = score;
        }
    }
    return best;
}

GpuProgramVariant* ProgramVariantSet::select(ShaderKeywordMask enabled) {
    // This answer is not cached, so variants filed later can still be picked; picks cached below
    // are not refreshed by addVariant.
    if (programSetValue == -1 && variants.empty()) {
        return nullptr;
    }
    if (enabled == kCacheEmptyKey) {
        // A separate flag is needed because a null pick is also an answer worth remembering.
        if (allKeywordsPicked == 0) {
            ++scoringRuns;
            allKeywordsPick = findBestVariant(enabled);
            allKeywordsPicked = 1;
        }
        return allKeywordsPick;
    }
    const auto found = selectionCache.find(enabled);
    if (found != selectionCache.end()) {
        return found->second;
    }
    ++scoringRuns;
    GpuProgramVariant* pick = findBestVariant(enabled);
    selectionCache.insert({enabled, pick});
    return pick;
}

ProgramVariantSet* buildProgramVariantSet(const DynamicArray<SubProgramNode>& subPrograms, int32_t slot,
                                          int32_t programSetValue, CompileMessageSet* messages,
                                          UsedPropertySet& usedProperties) {
    auto* set = VIREO_NEW(ProgramVariantSet, kMemLabelShader, slot, programSetValue);
    const ShaderTarget target = getCurrentShaderTarget();
    if (target.backEnd == nullptr) {
        // With no sub-programs there was nothing to refuse, so the set is returned unmarked.
        if (!subPrograms.empty()) {
            // Nothing can make programs for this device: the set is refused, so the pass cannot be drawn.
            set->attempted = 1;
            set->anyFailed = 1;
        }
        return set;
    }
    GraphicsDevice* device = target.device;
    ShaderProgramBackEnd* backEnd = target.backEnd;
    const bool nullRenderer = target.nullRenderer;
    const bool shadowCompile = nullRenderer || backEnd->capabilities(device).shadowCompile;
    const ShaderKeywordMask gateBit = shaderKeywordBit(kShadowCompileKeywordIndex);

    // Per distinct mask in order of first appearance: the valid variants, else the invalid ones.
    struct Filed {
        ShaderKeywordMask mask;
        DynamicArray<GpuProgramVariant*> valid{kMemLabelShaderArrays};
        DynamicArray<GpuProgramVariant*> invalid{kMemLabelShaderArrays};
    };
    DynamicArray<Filed> filed(kMemLabelShaderArrays);
    for (const SubProgramNode& subProgram : subPrograms) {
        const SubProgramNode* node = &subProgram;
        Filed* entry = nullptr;
        for (Filed& f : filed) {
            if (f.mask == node->keywordMask) {
                entry = &f;
            }
        }
        // The entry is made even if the node is skipped below; with both lists empty it adds
        // nothing to the set.
        if (entry == nullptr) {
            filed.emplaceBack();
            // Taken after the append, since growing the array may move its elements.
            entry = &filed.back();
            entry->mask = node->keywordMask;
        }
        // Nodes with the shadow-compile keyword need that capability, which the null renderer
        // counts as having. Without a device there is no language check, so the program text is
        // accepted.
        const bool gated = (node->keywordMask & gateBit) != 0 && !shadowCompile;
        const bool suits =
            device == nullptr || device->isGpuProgramLanguageSupported(node->programText.c_str());
        if (gated || !suits) {
            continue;
        }
        GpuProgramVariant* variant = buildProgramVariant(device, *backEnd, *node, messages, usedProperties);
        if (variant == nullptr) {
            continue;
        }
        (variant->isValid() ? entry->valid : entry->invalid).pushBack(variant);
    }
    for (Filed& f : filed) {
        const bool takeValid = !f.valid.empty();
        // A valid variant hides the failures under its mask. A mask with only invalid ones sends
        // them to addVariant, which destroys them and marks the whole set as failed, or keeps them
        // on the null renderer.
        for (GpuProgramVariant* variant : takeValid ? f.valid : f.invalid) {
            set->addVariant(variant, f.mask, nullRenderer);
        }
        if (takeValid) {
            // Invalid variants that lost to valid ones under the same mask are not kept: free them.
            for (GpuProgramVariant* variant : f.invalid) {
                VIREO_DELETE(variant, kMemLabelShader);
            }
        }
    }
    return set;
}

} // namespace vireo
