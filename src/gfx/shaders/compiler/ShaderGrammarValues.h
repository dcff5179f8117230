#pragma once
// The value types of the shader grammar's value cells and the helpers its actions call
// (ShaderGrammarActions.cpp). Lists, tag maps, stages lists, program blocks and tree nodes are heap
// objects that the actions free once they have consumed them (and the grammar's destructors free when
// error recovery drops them); strings, state values and small records come from the compile's pool.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "gfx/shaders/StateValue.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <cstdint>

namespace vireo {

using ShaderPropertyList = DynamicArray<PropertyNode>;
using ShaderWordList = DynamicArray<String>;
using ShaderPassList = DynamicArray<PassNode*>;
using ShaderStageList = DynamicArray<TextureStageNode>;

// The options block of a texture property.
struct ShaderTextureOptions {
    const char* matrixName;
    int32_t dimension;
    int32_t texGenMode;
};

// Combiner sources the grammar spells with keywords of their own (the others come with the source token).
inline constexpr int32_t kCombinerSourceTexture = 1;
inline constexpr int32_t kCombinerSourceConstant = 2;

// ---- values ----
StateValue* grammarLiteral(float value);
StateValue* grammarPropertyValue(const char* name);
StateVector* grammarVector(const StateValue& x, const StateValue& y, const StateValue& z,
                           const StateValue& w);
float* grammarFloats(float x, float y, float z, float w);
String grammarUpperCase(const char* text);

// ---- frame ----
// Appends a property built from the words (freed here) and, when not null, the four default floats.
ShaderPropertyList* grammarAddProperty(ShaderPropertyList* list, ShaderWordList* words, const char* name,
                                       const char* displayName, int32_t kind, const float* values);
ShaderTextureOptions* grammarNewTextureOptions();
ChannelBindingTable* grammarNewBindingTable();
void grammarDeleteAlternative(AlternativeNode* alternative);
void grammarDeletePassList(ShaderPassList* passes);

// ---- passes ----
// A pass opens: program blocks left by a pass that error recovery dropped are freed.
void grammarClearProgramSlots();
void grammarCloseFogBlock();
void grammarCloseMaterialBlock();
void grammarCloseStencilBlock();
// The stencil record of a face word: 1 front, 2 back.
StencilFaceState& grammarStencilFace(int32_t face);
// Puts the block into the slot of its kind name; an unknown or repeated kind is an error message.
void grammarStoreProgramBlock(const char* kindName, ProgramBlock* block);
SubProgramNode* grammarVectorParameter(SubProgramNode* node, int32_t type, float index, int32_t count,
                                       const char* name);
SubProgramNode* grammarMatrixParameter(SubProgramNode* node, int32_t type, float index, int32_t rows,
                                       const char* name);
TextureStageNode* grammarNewStage();
uint32_t grammarCombiner(int32_t scale, int32_t argumentA, uint32_t operation, int32_t argumentB);

// The five program kind names, slots 1 to 5 in this order.
inline constexpr const char* kProgramKindNames[5] = {"vtx", "frg", "geo", "hul", "dom"};

} // namespace vireo
