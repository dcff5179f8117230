/* The shader description grammar: an LALR(1) grammar, generated into ShaderGrammar.cpp by bison, whose
   actions build the ShaderSyntaxTree of one shader source. The shader's frame (names, properties,
   alternatives, tags, passes of the three kinds, fallback and dependencies) comes first, then what fills a
   pass: render-state items written into the top state context, the fog, material and stencil blocks,
   texture stages with their combiners, and program blocks with their sub-programs. The keywords are the
   scanner's (ShaderScanner.l); docs/shader-language.md is the reference for shader authors. */

%define api.prefix {shaderGrammar}
%define api.token.prefix {SHADER_TOKEN_}
%define parse.error simple

%code requires {
#include "gfx/shaders/compiler/ShaderGrammarValues.h"
}

%code {
#include "core/containers/NumericHelpers.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/VertexChannels.h"
#include "gfx/shaders/compiler/ShaderCompileState.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderScanner.h"
#include "gfx/shaders/compiler/ShaderTagRegistry.h"

#include <cstring>

using namespace vireo;

int shaderGrammarlex();
void shaderGrammarerror(const char* message);
}

%union {
    int32_t integer;
    float number;
    char* text;
    vireo::StateValue* value;
    vireo::StateVector* vector;
    float* floats;
    vireo::ShaderPropertyList* properties;
    vireo::ShaderWordList* words;
    vireo::ShaderTagMap* tags;
    vireo::ChannelBindingTable* bindings;
    vireo::ShaderTextureOptions* textureOptions;
    vireo::AlternativeNode* alternative;
    vireo::PassNode* pass;
    vireo::CapturePassNode* capture;
    vireo::ShaderPassList* passes;
    vireo::ShaderStageList* stages;
    vireo::TextureStageNode* stage;
    vireo::ProgramBlock* block;
    vireo::SubProgramNode* subProgram;
    uint32_t combiner;
}

/* Keywords without a value. */
%token SHADER PROPERTIES SCOPE ALTERNATIVE PASS REUSE CAPTURE FALLBACK OFF ON DEPENDS LABEL TAGS DETAIL
%token NAME BIND COLOUR VECTOR FLOAT RANGE TEXGEN MATRIX LIGHTING COVERAGE DEPTHTEST DEPTHWRITE
%token COLOURMATERIAL COLOURMASK ALPHATEST CULL BLEND BLENDOP SEPARATESPECULAR OFFSET VARIANTVALUE FOG MODE
%token DENSITY MATERIAL DIFFUSE AMBIENT SPECULAR EMISSION SHININESS STENCIL REF READMASK WRITEMASK COMPARE
%token FAIL DEPTHFAIL STAGE CONSTANT COMBINE DOUBLE QUAD ALPHA INVERSE PROGRAM COMPILED TEXT INT UINT HALF
%token BOOL HALFMATRIX TEXTURE KEYWORDS CBUFFER CBSLOT BUFFER
/* Tokens with a value. */
%token <text> IDENTIFIER TEXT_BLOCK STRING
%token <number> NUMBER
%token <integer> CULL_MODE BLEND_FACTOR BLEND_OPERATION COMPARISON DIMENSION COLOUR_MASK BINDING_TARGET
%token <integer> FOG_MODE STENCIL_OPERATION TEXGEN_MODE COLOUR_MATERIAL_MODE COMBINER_OPERATION
%token <integer> COMBINER_SOURCE

%type <text> word
%type <value> sv factor_sv compare_sv switch_sv stencil_sv operation_sv cull_sv mask_sv
%type <vector> vector_sv
%type <floats> default_vector
%type <properties> property_list
%type <words> attribute_list keyword_list
%type <tags> tag_list
%type <bindings> binding_list
%type <textureOptions> texture_options
%type <alternative> alternative
%type <pass> pass
%type <capture> capture_items
%type <passes> pass_list
%type <stages> stage_list
%type <stage> stage stage_items
%type <block> sub_program_list
%type <subProgram> sub_program sub_program_start
%type <combiner> combiner
%type <integer> binding_target combiner_argument combiner_operand combiner_source combiner_scale

/* Strings and small records come from the compile's pool and go with it; these are heap objects. */
%destructor { VIREO_DELETE($$, kMemLabelShader); } <properties> <words> <tags> <stages> <block>
%destructor { VIREO_DELETE($$, kMemLabelShader); } <subProgram> <capture> <pass>
%destructor { grammarDeleteAlternative($$); } <alternative>
%destructor { grammarDeletePassList($$); } <passes>

%start shader

%%

/* ---- the shader frame ---- */

shader
    : shader_head '{' body '}'
    | %empty
    ;

shader_head
    : SHADER word
        {
            currentShaderName() = $2;
            shaderCompileState().tree->name = $2;
        }
    ;

body
    : %empty
    | body body_item
    | body error
    ;

body_item
    : PROPERTIES '{' property_list '}'
        {
            ShaderSyntaxTree* tree = shaderCompileState().tree;
            for (PropertyNode& property : *$3) {
                tree->properties.pushBack(std::move(property));
            }
            VIREO_DELETE($3, kMemLabelShader);
        }
    | alternative
        {
            if ($1 != nullptr) {
                shaderCompileState().tree->alternatives.pushBack($1);
            }
        }
    | SCOPE '{' scope_open body '}'
        { popStateContext(); }
    | FALLBACK word
        { shaderCompileState().tree->fallbackName = $2; }
    | FALLBACK word '{' '}'
        { shaderCompileState().tree->fallbackName = $2; }
    | FALLBACK OFF
        { shaderCompileState().tree->fallbackDisabled = 1; }
    | DEPENDS word '=' word
        { shaderCompileState().tree->dependencies.pushBack(std::make_pair(String($2), String($4))); }
    | LABEL word
        { shaderCompileState().tree->secondName = $2; }
    | state_item
    ;

scope_open
    : %empty
        { pushStateContext(); }
    ;

alternative
    : ALTERNATIVE '{' alternative_open state_items pass_list '}'
        {
            $$ = VIREO_NEW(AlternativeNode, kMemLabelShader);
            for (PassNode* pass : *$5) {
                $$->passes.pushBack(pass);
            }
            VIREO_DELETE($5, kMemLabelShader);
            $$->tags = topStateContext()->tags;
            $$->lod = topStateContext()->lod;
            popStateContext();
        }
    ;

alternative_open
    : %empty
        { pushStateContext(); }
    ;

pass_list
    : %empty
        { $$ = VIREO_NEW(ShaderPassList, kMemLabelShader, kMemLabelShader); }
    | pass_list pass
        {
            $$ = $1;
            $$->pushBack($2);
        }
    ;

pass
    : PASS '{' pass_open state_items stage_list '}'
        {
            auto* node = VIREO_NEW(RenderPassNode, kMemLabelShader);
            node->state.copyFrom(*topStateContext());
            node->stages = std::move(*$5);
            VIREO_DELETE($5, kMemLabelShader);
            ShaderCompileState& state = shaderCompileState();
            for (int slot = 0; slot < kProgramSlotCount; ++slot) {
                node->programSlots[slot] = state.programSlots[slot];
                state.programSlots[slot] = nullptr;
            }
            popStateContext();
            $$ = node;
        }
    | REUSE word
        {
            auto* node = VIREO_NEW(PassReferenceNode, kMemLabelShader);
            node->passName = $2;
            $$ = node;
        }
    | CAPTURE '{' capture_items '}'
        { $$ = $3; }
    ;

pass_open
    : %empty
        {
            pushStateContext();
            grammarClearProgramSlots();
        }
    ;

capture_items
    : %empty
        { $$ = VIREO_NEW(CapturePassNode, kMemLabelShader); }
    | capture_items TAGS '{' tag_list '}'
        {
            $$ = $1;
            $$->tags = std::move(*$4);
            VIREO_DELETE($4, kMemLabelShader);
        }
    | capture_items NAME word
        {
            $$ = $1;
            $$->name = grammarUpperCase($3);
        }
    | capture_items word
        {
            $$ = $1;
            $$->textureName = $2;
        }
    ;

/* ---- properties ---- */

property_list
    : %empty
        { $$ = VIREO_NEW(ShaderPropertyList, kMemLabelShader, kMemLabelShader); }
    | property_list attribute_list word '(' word ',' COLOUR ')' '=' default_vector
        { $$ = grammarAddProperty($1, $2, $3, $5, kPropertyColor, $10); }
    | property_list attribute_list word '(' word ',' VECTOR ')' '=' default_vector
        { $$ = grammarAddProperty($1, $2, $3, $5, kPropertyVector, $10); }
    | property_list attribute_list word '(' word ',' FLOAT ')' '=' NUMBER
        {
            float values[4] = {$10, 0.0f, 0.0f, 0.0f};
            $$ = grammarAddProperty($1, $2, $3, $5, kPropertyFloat, values);
        }
    | property_list attribute_list word '(' word ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        {
            float values[4] = {$15, $9, $11, 0.0f};
            $$ = grammarAddProperty($1, $2, $3, $5, kPropertyRange, values);
        }
    | property_list attribute_list word '(' word ',' DIMENSION ')' '=' word
        {
            $$ = grammarAddProperty($1, $2, $3, $5, kPropertyTexture, nullptr);
            PropertyNode& texture = $$->back();
            texture.defaultTextureName = $10;
            texture.textureDimension = $7;
        }
    | property_list attribute_list word '(' word ',' DIMENSION ')' '=' word '{' texture_options '}'
        {
            $$ = grammarAddProperty($1, $2, $3, $5, kPropertyTexture, nullptr);
            PropertyNode& texture = $$->back();
            texture.textureMatrixName = $12->matrixName;
            texture.texGenMode = $12->texGenMode;
            texture.defaultTextureName = $10;
            texture.textureDimension = $7;
        }
    | property_list error
        { $$ = $1; }
    ;

attribute_list
    : %empty
        { $$ = VIREO_NEW(ShaderWordList, kMemLabelShader, kMemLabelShader); }
    | attribute_list '[' word ']'
        {
            $$ = $1;
            $$->pushBack(String($3));
        }
    ;

default_vector
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')'
        { $$ = grammarFloats($2, $4, $6, $8); }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')'
        { $$ = grammarFloats($2, $4, $6, 1.0f); }
    ;

texture_options
    : %empty
        { $$ = grammarNewTextureOptions(); }
    | texture_options DIMENSION
        {
            $$ = $1;
            $$->dimension = $2;
        }
    | texture_options TEXGEN TEXGEN_MODE
        {
            $$ = $1;
            $$->texGenMode = $3;
        }
    | texture_options MATRIX word
        {
            $$ = $1;
            $$->matrixName = $3;
        }
    ;

/* ---- tags and channel bindings ---- */

tag_list
    : %empty
        { $$ = VIREO_NEW(ShaderTagMap, kMemLabelShader); }
    | tag_list word '=' word
        {
            $$ = $1;
            (*$$)[getShaderTagId($2)] = getShaderTagId($4);
        }
    ;

binding_list
    : word '=' binding_target
        {
            $$ = grammarNewBindingTable();
            bindChannel(*$$, lookupVertexChannel($1), $3, true, shaderCompileState().messages);
        }
    | binding_list ',' word '=' binding_target
        {
            $$ = $1;
            bindChannel(*$$, lookupVertexChannel($3), $5, true, shaderCompileState().messages);
        }
    ;

/* The colour keyword doubles as the colour binding target. */
binding_target
    : BINDING_TARGET
    | COLOUR
        { $$ = 2; }
    ;

/* ---- render-state items: each writes into the top state context ---- */

state_items
    : %empty
    | state_items state_item
    | state_items error
    ;

state_item
    : DETAIL NUMBER
        { topStateContext()->lod = truncateToInt($2); }
    | NAME word
        { topStateContext()->name = grammarUpperCase($2); }
    | TAGS '{' tag_list '}'
        {
            topStateContext()->tags = std::move(*$3);
            VIREO_DELETE($3, kMemLabelShader);
        }
    | BIND '{' binding_list '}'
        { mergeChannelBindings(topStateContext()->channelBindings, *$3); }
    | COLOUR vector_sv
        { topStateContext()->constantColor = *$2; }
    | LIGHTING ON
        { topStateContext()->lightingEnabled = 1; }
    | LIGHTING OFF
        { topStateContext()->lightingEnabled = 0; }
    | COVERAGE switch_sv
        { topStateContext()->blendStateFlag = *$2; }
    | DEPTHTEST compare_sv
        { topStateContext()->depthFunction = *$2; }
    | DEPTHTEST ON
        { topStateContext()->depthFunction = StateValue::fromLiteral(kDefaultDepthFunction); }
    | DEPTHTEST OFF
        { topStateContext()->depthFunction = StateValue::fromLiteral(kCompareOff); }
    | DEPTHWRITE switch_sv
        { topStateContext()->depthWrite = *$2; }
    | COLOURMATERIAL COLOUR_MATERIAL_MODE
        { topStateContext()->colorMaterialMode = $2; }
    | COLOURMASK mask_sv
        { topStateContext()->colorMask = *$2; }
    | ALPHATEST compare_sv sv
        {
            topStateContext()->alphaTestFunction = *$2;
            topStateContext()->alphaTestReference = *$3;
        }
    | ALPHATEST ON sv
        {
            topStateContext()->alphaTestFunction = StateValue::fromLiteral(kDefaultDepthFunction);
            topStateContext()->alphaTestReference = *$3;
        }
    | ALPHATEST OFF
        { topStateContext()->alphaTestFunction = StateValue::fromLiteral(kCompareOff); }
    | CULL cull_sv
        { topStateContext()->cullMode = *$2; }
    | CULL OFF
        { topStateContext()->cullMode = StateValue::fromLiteral(kCullOff); }
    | BLEND factor_sv factor_sv ',' factor_sv factor_sv
        {
            PassStateBlock* state = topStateContext();
            state->blendSourceColor = *$2;
            state->blendDestinationColor = *$3;
            state->blendSourceAlpha = *$5;
            state->blendDestinationAlpha = *$6;
        }
    | BLEND factor_sv factor_sv
        {
            PassStateBlock* state = topStateContext();
            state->blendSourceColor = *$2;
            state->blendSourceAlpha = *$2;
            state->blendDestinationColor = *$3;
            state->blendDestinationAlpha = *$3;
        }
    | BLEND OFF
        {
            PassStateBlock* state = topStateContext();
            state->blendSourceColor = StateValue::fromLiteral(1.0f);
            state->blendSourceAlpha = StateValue::fromLiteral(1.0f);
            state->blendDestinationColor = StateValue::fromLiteral(0.0f);
            state->blendDestinationAlpha = StateValue::fromLiteral(0.0f);
        }
    | BLENDOP operation_sv ',' operation_sv
        {
            topStateContext()->blendOperationColor = *$2;
            topStateContext()->blendOperationAlpha = *$4;
        }
    | BLENDOP operation_sv
        {
            topStateContext()->blendOperationColor = *$2;
            topStateContext()->blendOperationAlpha = *$2;
        }
    | SEPARATESPECULAR ON
        { topStateContext()->separateSpecular = 1; }
    | SEPARATESPECULAR OFF
        { topStateContext()->separateSpecular = 0; }
    | OFFSET sv ',' sv
        {
            topStateContext()->offsetFactor = *$2;
            topStateContext()->offsetUnits = *$4;
        }
    | VARIANTVALUE NUMBER
        { topStateContext()->programSetValue = truncateToInt($2); }
    | FOG '{' block_open fog_items '}'
        { grammarCloseFogBlock(); }
    | MATERIAL '{' block_open material_items '}'
        { grammarCloseMaterialBlock(); }
    | STENCIL '{' block_open stencil_items '}'
        { grammarCloseStencilBlock(); }
    | PROGRAM word '{' sub_program_list '}'
        { grammarStoreProgramBlock($2, $4); }
    ;

block_open
    : %empty
        { pushStateContext(); }
    ;

fog_items
    : %empty
    | fog_items COLOUR vector_sv
        { topStateContext()->fogColor = *$3; }
    | fog_items MODE FOG_MODE
        { topStateContext()->fogMode = $3; }
    | fog_items DENSITY sv
        { topStateContext()->fogDensity = *$3; }
    | fog_items RANGE sv ',' sv
        {
            topStateContext()->fogStart = *$3;
            topStateContext()->fogEnd = *$5;
        }
    | fog_items error
    ;

material_items
    : %empty
    | material_items AMBIENT vector_sv
        { topStateContext()->materialAmbient = *$3; }
    | material_items DIFFUSE vector_sv
        { topStateContext()->materialDiffuse = *$3; }
    | material_items SPECULAR vector_sv
        { topStateContext()->materialSpecular = *$3; }
    | material_items EMISSION vector_sv
        { topStateContext()->materialEmission = *$3; }
    | material_items SHININESS sv
        { topStateContext()->materialShininess = *$3; }
    | material_items state_item
    | material_items error
    ;

stencil_items
    : %empty
    | stencil_items REF sv
        { topStateContext()->stencilReference = *$3; }
    | stencil_items READMASK sv
        { topStateContext()->stencilReadMask = *$3; }
    | stencil_items WRITEMASK sv
        { topStateContext()->stencilWriteMask = *$3; }
    | stencil_items COMPARE compare_sv
        { topStateContext()->stencilGeneral.comparison = *$3; }
    | stencil_items PASS stencil_sv
        { topStateContext()->stencilGeneral.passOperation = *$3; }
    | stencil_items FAIL stencil_sv
        { topStateContext()->stencilGeneral.failOperation = *$3; }
    | stencil_items DEPTHFAIL stencil_sv
        { topStateContext()->stencilGeneral.depthFailOperation = *$3; }
    | stencil_items CULL_MODE COMPARE compare_sv
        { grammarStencilFace($2).comparison = *$4; }
    | stencil_items CULL_MODE PASS stencil_sv
        { grammarStencilFace($2).passOperation = *$4; }
    | stencil_items CULL_MODE FAIL stencil_sv
        { grammarStencilFace($2).failOperation = *$4; }
    | stencil_items CULL_MODE DEPTHFAIL stencil_sv
        { grammarStencilFace($2).depthFailOperation = *$4; }
    | stencil_items state_item
    | stencil_items error
    ;

/* ---- program blocks ---- */

sub_program_list
    : %empty
        { $$ = VIREO_NEW(ProgramBlock, kMemLabelShader); }
    | sub_program_list COMPILED word '{' platform_filter sub_program '}'
        {
            $$ = $1;
            if ($6 != nullptr) {
                $$->subPrograms.pushBack($6);
            }
            shaderCompileState().skipSubProgram = false;
        }
    | sub_program_list COMPILED '{' sub_program '}'
        {
            $$ = $1;
            shaderCompileState().skipSubProgram = false;
            if ($4 != nullptr) {
                $$->subPrograms.pushBack($4);
            }
        }
    ;

platform_filter
    : %empty
        {
            ShaderCompileState& state = shaderCompileState();
            state.skipSubProgram = filterSubProgramByRenderer(state.rendererType, $<text>-1);
        }
    ;

sub_program
    : sub_program_start
    | sub_program TEXT TEXT_BLOCK
        {
            $$ = $1;
            if ($$ != nullptr) {
                $$->programText = $3;
            }
        }
    | sub_program BIND word binding_target
        {
            $$ = $1;
            if ($$ != nullptr) {
                bindChannel($$->channelBindings, lookupVertexChannel($3), $4, false, nullptr);
            }
        }
    | sub_program FLOAT NUMBER word
        { $$ = grammarVectorParameter($1, 0, $3, 1, $4); }
    | sub_program VECTOR NUMBER word
        { $$ = grammarVectorParameter($1, 0, $3, 4, $4); }
    | sub_program VECTOR NUMBER word NUMBER
        { $$ = grammarVectorParameter($1, 0, $3, truncateToInt($5), $4); }
    | sub_program INT NUMBER word
        { $$ = grammarVectorParameter($1, 1, $3, 1, $4); }
    | sub_program INT NUMBER word NUMBER
        { $$ = grammarVectorParameter($1, 1, $3, truncateToInt($5), $4); }
    | sub_program UINT NUMBER word
        { $$ = grammarVectorParameter($1, 2, $3, 1, $4); }
    | sub_program UINT NUMBER word NUMBER
        { $$ = grammarVectorParameter($1, 2, $3, truncateToInt($5), $4); }
    | sub_program HALF NUMBER word
        { $$ = grammarVectorParameter($1, 3, $3, 1, $4); }
    | sub_program HALF NUMBER word NUMBER
        { $$ = grammarVectorParameter($1, 3, $3, truncateToInt($5), $4); }
    | sub_program BOOL NUMBER word
        { $$ = grammarVectorParameter($1, 4, $3, 1, $4); }
    | sub_program BOOL NUMBER word NUMBER
        { $$ = grammarVectorParameter($1, 4, $3, truncateToInt($5), $4); }
    | sub_program MATRIX NUMBER word
        { $$ = grammarMatrixParameter($1, 0, $3, 4, $4); }
    | sub_program MATRIX NUMBER word NUMBER
        { $$ = grammarMatrixParameter($1, 0, $3, truncateToInt($5), $4); }
    | sub_program HALFMATRIX NUMBER word
        { $$ = grammarMatrixParameter($1, 3, $3, 4, $4); }
    | sub_program HALFMATRIX NUMBER word NUMBER
        { $$ = grammarMatrixParameter($1, 3, $3, truncateToInt($5), $4); }
    | sub_program TEXTURE NUMBER word DIMENSION NUMBER
        {
            $$ = $1;
            if ($$ != nullptr) {
                addProgramTextureBinding(*$$, truncateToInt($3), $4, $5, truncateToInt($6));
            }
        }
    | sub_program TEXTURE NUMBER word DIMENSION
        {
            $$ = $1;
            if ($$ != nullptr) {
                addProgramTextureBinding(*$$, truncateToInt($3), $4, $5, truncateToInt($3));
            }
        }
    | sub_program TEXTURE word DIMENSION
        {
            $$ = $1;
            if ($$ != nullptr) {
                const auto next = static_cast<int32_t>($$->textureBindings.size());
                addProgramTextureBinding(*$$, next, $3, $4, next);
            }
        }
    | sub_program KEYWORDS '{' keyword_list '}'
        {
            $$ = $1;
            if ($$ != nullptr) {
                setProgramKeywordMask(*$$, *$4);
            }
            VIREO_DELETE($4, kMemLabelShader);
        }
    | sub_program CBUFFER word NUMBER
        {
            $$ = $1;
            if ($$ != nullptr) {
                addProgramConstantBuffer(*$$, $3, truncateToInt($4));
            }
        }
    | sub_program CBSLOT word NUMBER
        {
            $$ = $1;
            if ($$ != nullptr) {
                addProgramConstantBufferSlot(*$$, $3, truncateToInt($4));
            }
        }
    | sub_program BUFFER NUMBER word
        {
            $$ = $1;
            if ($$ != nullptr) {
                addProgramBufferSlot(*$$, truncateToInt($3), $4);
            }
        }
    ;

sub_program_start
    : %empty
        {
            $$ = shaderCompileState().skipSubProgram ? nullptr : VIREO_NEW(SubProgramNode, kMemLabelShader);
        }
    ;

keyword_list
    : %empty
        { $$ = VIREO_NEW(ShaderWordList, kMemLabelShader, kMemLabelShader); }
    | keyword_list word
        {
            $$ = $1;
            $$->pushBack(String($2));
        }
    ;

/* ---- texture stages ---- */

stage_list
    : %empty
        { $$ = VIREO_NEW(ShaderStageList, kMemLabelShader, kMemLabelShader); }
    | stage_list stage
        {
            $$ = $1;
            $$->pushBack(*$2);
        }
    ;

stage
    : STAGE word
        {
            $$ = grammarNewStage();
            $$->textureProperty = NameId($2).id;
        }
    | STAGE word '{' stage_items '}'
        {
            $$ = $4;
            $$->textureProperty = NameId($2).id;
        }
    ;

stage_items
    : %empty
        { $$ = grammarNewStage(); }
    | stage_items CONSTANT vector_sv
        {
            $$ = $1;
            $$->constantColor = *$3;
            $$->hasConstantColor = 1;
        }
    | stage_items COMBINE combiner
        {
            $$ = $1;
            $$->colorCombiner = $3;
            $$->alphaCombiner = $3;
        }
    | stage_items COMBINE combiner ',' combiner
        {
            $$ = $1;
            $$->colorCombiner = $3;
            $$->alphaCombiner = $5 | 0x00040004u;
        }
    | stage_items MATRIX word
        {
            $$ = $1;
            $$->matrixProperty = NameId($3).id;
        }
    | stage_items error
        { $$ = $1; }
    ;

combiner
    : combiner_argument COMBINER_OPERATION combiner_argument combiner_scale
        { $$ = grammarCombiner($4, $1, static_cast<uint32_t>($2), $3); }
    | combiner_argument combiner_scale
        { $$ = grammarCombiner($2, $1, 0, 0); }
    | combiner_argument '*' combiner_argument combiner_scale
        { $$ = grammarCombiner($4, $1, 0x01, $3); }
    | combiner_argument '*' combiner_argument '+' combiner_argument combiner_scale
        { $$ = grammarCombiner($6, $1, static_cast<uint32_t>($3) | 0xA0u, $5); }
    | combiner_argument '*' combiner_argument '+' '-' combiner_argument combiner_scale
        { $$ = grammarCombiner($7, $1, static_cast<uint32_t>($3) | 0xC0u, $6); }
    | combiner_argument '*' combiner_argument '-' combiner_argument combiner_scale
        { $$ = grammarCombiner($6, $1, static_cast<uint32_t>($3) | 0xE0u, $5); }
    ;

combiner_argument
    : combiner_operand
    | combiner_operand ALPHA
        { $$ = $1 | 0x80; }
    ;

combiner_operand
    : combiner_source
    | INVERSE combiner_source
        { $$ = $2 | 0x08; }
    ;

combiner_source
    : COMBINER_SOURCE
    | CONSTANT
        { $$ = kCombinerSourceConstant; }
    | TEXTURE
        { $$ = kCombinerSourceTexture; }
    ;

combiner_scale
    : %empty
        { $$ = 1; }
    | DOUBLE
        { $$ = 2; }
    | QUAD
        { $$ = 4; }
    ;

/* ---- value forms ---- */

word
    : IDENTIFIER
    | STRING
    ;

sv
    : NUMBER
        { $$ = grammarLiteral($1); }
    | '[' word ']'
        { $$ = grammarPropertyValue($2); }
    ;

factor_sv
    : BLEND_FACTOR
        { $$ = grammarLiteral(static_cast<float>($1)); }
    | sv
    ;

compare_sv
    : COMPARISON
        { $$ = grammarLiteral(static_cast<float>($1)); }
    | sv
    ;

switch_sv
    : ON
        { $$ = grammarLiteral(1.0f); }
    | OFF
        { $$ = grammarLiteral(0.0f); }
    | sv
    ;

stencil_sv
    : STENCIL_OPERATION
        { $$ = grammarLiteral(static_cast<float>($1)); }
    | sv
    ;

operation_sv
    : BLEND_OPERATION
        { $$ = grammarLiteral(static_cast<float>($1)); }
    | sv
    ;

cull_sv
    : CULL_MODE
        { $$ = grammarLiteral(static_cast<float>($1)); }
    | sv
    ;

mask_sv
    : COLOUR_MASK
        { $$ = grammarLiteral(static_cast<float>($1)); }
    | sv
    ;

vector_sv
    : '(' sv ',' sv ',' sv ',' sv ')'
        { $$ = grammarVector(*$2, *$4, *$6, *$8); }
    | '(' sv ',' sv ',' sv ')'
        { $$ = grammarVector(*$2, *$4, *$6, StateValue::fromLiteral(1.0f)); }
    | '[' word ']'
        {
            $$ = static_cast<StateVector*>(poolAllocate(sizeof(StateVector)));
            *$$ = StateVector::fromProperty(NameId($2).id);
        }
    ;

%%

int shaderGrammarlex() {
    return nextShaderToken();
}

void shaderGrammarerror(const char* message) {
    ShaderCompileState& state = shaderCompileState();
    ++state.errorCount;
    if (state.scannerStoppedWithError) {
        return;
    }
    if (std::strcmp(message, "memory exhausted") == 0) {
        reportShaderSyntaxError("the shader nests its blocks too deeply for the parser");
    } else {
        reportShaderSyntaxError("the text here does not fit the shader grammar");
    }
}

namespace vireo {

int runShaderGrammar() {
    return shaderGrammarparse();
}

} // namespace vireo
