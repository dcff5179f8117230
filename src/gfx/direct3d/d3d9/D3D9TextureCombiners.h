#pragma once
// The Direct3D 9 device's texture combiners: a pass's texture stages (a colour and an alpha combiner word
// each) as a pixel shader of model 1.1 for up to four stages, cached by the words, or else as fixed-function
// texture-stage settings checked against the device's TextureOpCaps. D3D9GraphicsDevice::setTextureCombiners
// applies a record at draw time.

#include "gfx/shaders/ShaderPassState.h"
#include "host/d3d9/D3D9Types.h"

#include <cstdint>
#include <string>

namespace vireo {

namespace host {
class IDirect3DPixelShader9;
}

// The eight words of one fixed-function stage, in the order they are sent.
enum D3D9StageWord : int32_t {
    kD3D9StageColorOp = 0,
    kD3D9StageColorArg1,
    kD3D9StageColorArg2,
    kD3D9StageColorArg0,
    kD3D9StageAlphaOp,
    kD3D9StageAlphaArg1,
    kD3D9StageAlphaArg2,
    kD3D9StageAlphaArg0,
    kD3D9StageWordCount
};

inline constexpr int32_t kD3D9CombinerStageEntries = 9;
// The stages a combiner program covers.
inline constexpr int32_t kD3D9CombinerProgramStages = 4;

// What createD3D9TextureCombiners makes for a pass's stages; the caller owns it and frees it with
// destroyD3D9TextureCombiners.
struct D3D9TextureCombiners {
    uint32_t stageSettings[kD3D9CombinerStageEntries][kD3D9StageWordCount] = {};
    int32_t count = 0;
    int32_t stageCountUsed = 0;
    // Owned by the program cache; null: the fixed-function settings are used.
    host::IDirect3DPixelShader9* pixelShader = nullptr;
    const TextureStage* stages = nullptr;
    // The last stage whose constant colour becomes the texture factor (-1 none).
    int32_t textureFactorStage = -1;
    int32_t reserved = 0;
    // Process-wide, from 1: lets the applier skip installing the same record's program again.
    uint32_t serial = 0;
};

// The record for count stages (null when a stage cannot run: more stages than the device blends, an
// operation without a fixed-function form, or a volume texture the device cannot sample). primaryColor: the
// primary colour comes from the vertices (else from the colour setColor gives); closingLine: the program
// adds the vertices' specular colour at its end.
D3D9TextureCombiners* createD3D9TextureCombiners(int32_t count, const TextureStage* stages,
                                                 const PropertySheet* sheet, bool primaryColor,
                                                 bool closingLine);
// Frees the record (null ignored) and nulls the pointer; its program stays in the cache.
void destroyD3D9TextureCombiners(D3D9TextureCombiners** combiners);

// The stage program for up to four stages, from the cache or made (assembled and created); null when it
// cannot be, which is cached too.
host::IDirect3DPixelShader9* compileTextureStagePixelShader(int32_t count, const TextureStage* stages,
                                                            bool primaryColor, bool closingLine);
// The program text for the stages; false when a word has no program form.
bool writeTextureStageProgram(int32_t count, const TextureStage* stages, bool primaryColor, bool closingLine,
                              std::string& text);
// One word as a fixed-function stage half: operation and arguments 1, 2, 0 (alphaHalf chooses the argument
// modifiers of the alpha); false when the operation has no fixed-function form on the device.
bool decodeStageForFixedFunction(uint32_t word, bool alphaHalf, uint32_t out[4]);
// Releases every cached program and empties the cache (the device is going).
void releaseTextureStageShaders();
// The cached programs (null entries included).
int32_t textureStageShaderCacheSize();

} // namespace vireo
