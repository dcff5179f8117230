/*
 * Builds the values and small records the grammar passes between its rules, and moves finished
 * blocks into the compile state or the tree. Literals, vectors and option records are made in pool
 * storage, while word lists, passes and program blocks are heap objects freed here under
 * kMemLabelShader. Nested fog, material and stencil blocks work on the top of the state context
 * stack, and closing one copies its fields a level down before the pop. Program blocks wait in the
 * shared programSlots array, which has to be cleared when a new pass opens so that no block
 * carries over.
 */
#include "core/containers/NumericHelpers.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/strings/StringHelpers.h"
#include "core/strings/StringUtilities.h"
#include "gfx/shaders/compiler/ShaderCompileState.h"
#include "gfx/shaders/compiler/ShaderGrammarValues.h"

#include <cmath>
#include <cstring>

namespace vireo {

// ---- values ----

StateValue* grammarLiteral(float value) {
    auto* result = static_cast<StateValue*>(poolAllocate(sizeof(StateValue)));
    *result = StateValue::fromLiteral(value);
    return result;
}

StateValue* grammarPropertyValue(const char* name) {
    auto* result = static_cast<StateValue*>(poolAllocate(sizeof(StateValue)));
    *result = StateValue::fromProperty(NameId(name).id);
    return result;
}

StateVector* grammarVector(const StateValue& x, const StateValue& y, const StateValue& z,
                           const StateValue& w) {
    auto* result = static_cast<StateVector*>(poolAllocate(sizeof(StateVector)));
    *result = StateVector{x, y, z, w, kStateValueLiteral};
    return result;
}

// Returns four consecutive floats, the form grammarAddProperty takes as its default values.
float* grammarFloats(float x, float y, float z, float w) {
    auto* result = static_cast<float*>(poolAllocate(4 * sizeof(float)));
    result[0] = x;
    result[1] = y;
    result[2] = z;
    result[3] = w;
    return result;
}

// Null text gives an empty string.
String grammarUpperCase(const char* text) {
    String result;
    toUpperAsciiCopy(result, String(text != nullptr ? text : ""));
    return result;
}

// ---- frame ----

ShaderPropertyList* grammarAddProperty(ShaderPropertyList* list, ShaderWordList* words, const char* name,
                                       const char* displayName, int32_t kind, const float* values) {
    // The constructor copies what it needs out of words, so the list can be freed on the next
    // line. The caller must not use words afterwards.
    PropertyNode property(name, displayName, kind, words);
    VIREO_DELETE(words, kMemLabelShader);
    // Null values leave the four defaults at 0.
    if (values != nullptr) {
        for (int i = 0; i < 4; ++i) {
            property.defaultValue[i] = values[i];
        }
    }
    list->pushBack(std::move(property));
    return list;
}

ShaderTextureOptions* grammarNewTextureOptions() {
    // The storage is raw and no constructor runs, so each field has to be set here. matrixName
    // starts as an empty string rather than null.
    auto* options = static_cast<ShaderTextureOptions*>(poolAllocate(sizeof(ShaderTextureOptions)));
    options->matrixName = "";
    options->dimension = kTextureDimensionAny;
    options->texGenMode = 0;
    return options;
}

ChannelBindingTable* grammarNewBindingTable() {
    auto* table = static_cast<ChannelBindingTable*>(poolAllocate(sizeof(ChannelBindingTable)));
    // Placement new runs the constructor that marks the targets unbound; the raw pool bytes would
    // otherwise be read as channel numbers.
    new (table) ChannelBindingTable();
    return table;
}

void grammarDeleteAlternative(AlternativeNode* alternative) {
    if (alternative != nullptr) {
        // The passes are held as raw pointers and AlternativeNode has no destructor that frees
        // them, so destroy must run before the delete.
        alternative->destroy();
        VIREO_DELETE(alternative, kMemLabelShader);
    }
}

void grammarDeletePassList(ShaderPassList* passes) {
    if (passes == nullptr) {
        return;
    }
    for (PassNode* pass : *passes) {
        // The virtual PassNode destructor lets a render pass free its program blocks too; deleting
        // the list alone would free only the pointers.
        VIREO_DELETE(pass, kMemLabelShader);
    }
    VIREO_DELETE(passes, kMemLabelShader);
}

// ---- passes ----

void grammarClearProgramSlots() {
    // The loop takes each pointer by reference so that a freed slot is set to null; a stale
    // pointer would be freed again by the next clear or by a repeated kind.
    for (ProgramBlock*& block : shaderCompileState().programSlots) {
        if (block != nullptr) {
            VIREO_DELETE(block, kMemLabelShader);
            block = nullptr;
        }
    }
}

namespace {

// The context below the top: the state a nested block writes its fields back into.
PassStateBlock* grammarOuterContext() {
    DynamicArray<PassStateBlock*>& contexts = shaderCompileState().contexts;
    // With fewer than two contexts there is nothing to write back to, and the closing actions then
    // only pop.
    return contexts.size() >= 2 ? contexts[contexts.size() - 2] : nullptr;
}

} // namespace

// Copies only the fog fields, so anything else set in the inner context is dropped. The copy must
// come before popStateContext, which removes the context that inner points to.
void grammarCloseFogBlock() {
    PassStateBlock* inner = topStateContext();
    if (PassStateBlock* outer = grammarOuterContext()) {
        outer->fogColor = inner->fogColor;
        outer->fogMode = inner->fogMode;
        outer->fogDensity = inner->fogDensity;
        outer->fogStart = inner->fogStart;
        outer->fogEnd = inner->fogEnd;
    }
    popStateContext();
}

// Writes back the four material colours and the shininess, by the same copy-then-pop order as the
// fog block.
void grammarCloseMaterialBlock() {
    PassStateBlock* inner = topStateContext();
    if (PassStateBlock* outer = grammarOuterContext()) {
        outer->materialDiffuse = inner->materialDiffuse;
        outer->materialAmbient = inner->materialAmbient;
        outer->materialSpecular = inner->materialSpecular;
        outer->materialEmission = inner->materialEmission;
        outer->materialShininess = inner->materialShininess;
    }
    popStateContext();
}

// Masks and reference are copied along with the general, front and back records, so settings for a
// single face survive the close.
void grammarCloseStencilBlock() {
    PassStateBlock* inner = topStateContext();
    if (PassStateBlock* outer = grammarOuterContext()) {
        outer->stencilReference = inner->stencilReference;
        outer->stencilReadMask = inner->stencilReadMask;
        outer->stencilWriteMask = inner->stencilWriteMask;
        outer->stencilGeneral = inner->stencilGeneral;
        outer->stencilFront = inner->stencilFront;
        outer->stencilBack = inner->stencilBack;
    }
    popStateContext();
}

// The reference points into the top context, so use it before that context is popped. A face other
// than kCullFront selects the back record.
StencilFaceState& grammarStencilFace(int32_t face) {
    PassStateBlock* state = topStateContext();
    return face == kCullFront ? state->stencilFront : state->stencilBack;
}

// Takes ownership of block: it ends up in a slot or is freed here. The slot is the name's index
// plus one, so "geo" at index 2 goes to slot 3, and 0 is left to mean that no name matched.
void grammarStoreProgramBlock(const char* kindName, ProgramBlock* block) {
    ShaderCompileState& state = shaderCompileState();
    int slot = 0;
    for (int i = 0; i < 5; ++i) {
        if (std::strcmp(kindName, kProgramKindNames[i]) == 0) {
            slot = i + 1;
            break;
        }
    }
    if (slot == 0) {
        addShaderErrorAtCurrentLine("Unknown program kind (expected vtx, frg, geo, hul or dom)");
        VIREO_DELETE(block, kMemLabelShader);
        return;
    }
    if (state.programSlots[slot] != nullptr) {
        String text;
        formatString(text, "The pass has a second '%s' program block", kindName);
        addShaderErrorAtCurrentLine(text.c_str());
        // The later block wins: the earlier one is freed before its pointer is overwritten, or it
        // would leak.
        VIREO_DELETE(state.programSlots[slot], kMemLabelShader);
    }
    state.programSlots[slot] = block;
}

// A null node is passed through untouched, so the rule can go on after a sub-program was not
// created. The index arrives as a float and is converted to an integer here.
SubProgramNode* grammarVectorParameter(SubProgramNode* node, int32_t type, float index, int32_t count,
                                       const char* name) {
    if (node != nullptr) {
        addProgramVectorParameter(*node, type, truncateToInt(index), count, name);
    }
    return node;
}

SubProgramNode* grammarMatrixParameter(SubProgramNode* node, int32_t type, float index, int32_t rows,
                                       const char* name) {
    if (node != nullptr) {
        addProgramMatrixParameter(*node, type, truncateToInt(index), rows, name);
    }
    return node;
}

TextureStageNode* grammarNewStage() {
    auto* stage = static_cast<TextureStageNode*>(poolAllocate(sizeof(TextureStageNode)));
    // Runs the member defaults, which set the default combiners and leave hasConstantColor at 0,
    // so the zero colour below does not count as given.
    new (stage) TextureStageNode();
    stage->constantColor = StateVector::fromLiterals(0.0f, 0.0f, 0.0f, 0.0f);
    return stage;
}

// Packs one byte each, from the top: scale, argumentA, operation, argumentB. Scale 1, argumentA 5,
// operation 0 and argumentB 4 give 0x01050004, the value of kDefaultAlphaCombiner. The masks keep
// a negative or oversized argument from spilling into its neighbours.
uint32_t grammarCombiner(int32_t scale, int32_t argumentA, uint32_t operation, int32_t argumentB) {
    return (static_cast<uint32_t>(scale) & 0xFFu) << 24 | (static_cast<uint32_t>(argumentA) & 0xFFu) << 16 |
           (operation & 0xFFu) << 8 | (static_cast<uint32_t>(argumentB) & 0xFFu);
}

} // namespace vireo
