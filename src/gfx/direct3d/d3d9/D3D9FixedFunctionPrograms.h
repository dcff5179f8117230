#pragma once
// The Direct3D 9 device's emulated fixed-function vertex processing: for ordinary draws of passes without a
// vertex program, a vertex program made per distinct FixedFunctionKey from built-in fragments of vertex
// shader assembly, linked (inputs and temporaries allocated, placeholders filled in), assembled, created
// and kept in a process-wide cache; and the constants and stage states it reads, sent before the draw.
//
// Registers the fragments agree on: c0-c3 the model-view-projection rows, c4-c7 the modelview's columns,
// c8-c10 the normal matrix, c11 the constant vector (0, 0.5, 1, 4), c12 + 4j .. c15 + 4j stage j's texture
// matrix (columns), c44 the ambient term, c45 the material diffuse, c46 the material specular (w the
// power), c47 the first light register (relative to c60) of each light-type group, c48 the material
// emissive; the lights from c60, four registers each, grouped by type; i0-i3 the light count per type.

#include "core/containers/String.h"
#include "gfx/direct3d/d3d9/D3D9FixedFunction.h"

#include <cstdint>

namespace vireo {

class D3D9GraphicsDevice;

// The input kinds, in their order of priority.
inline constexpr uint32_t kFragmentInputPosition = 1u << 0;
inline constexpr uint32_t kFragmentInputNormal = 1u << 1;
inline constexpr uint32_t kFragmentInputColor = 1u << 2;
inline constexpr uint32_t kFragmentInputFirstUV = 1u << 3;
inline constexpr uint32_t kFragmentInputSecondUV = 1u << 4;
inline constexpr uint32_t kFragmentInputKinds = 5;
// Program flag: the program reads the normal matrix.
inline constexpr uint32_t kFragmentFlagNormalMatrix = 1u << 2;

// The fragments' register numbers (see above).
inline constexpr int32_t kFixedRegisterMvp = 0;
inline constexpr int32_t kFixedRegisterModelView = 4;
inline constexpr int32_t kFixedRegisterNormalMatrix = 8;
inline constexpr int32_t kFixedRegisterConstants = 11;
inline constexpr int32_t kFixedRegisterTextureMatrices = 12;
inline constexpr int32_t kFixedRegistersPerMatrix = 4;
inline constexpr int32_t kFixedRegisterAmbient = 44;
inline constexpr int32_t kFixedRegisterDiffuse = 45;
inline constexpr int32_t kFixedRegisterSpecular = 46;
inline constexpr int32_t kFixedRegisterLightGroups = 47;
inline constexpr int32_t kFixedRegisterEmissive = 48;
inline constexpr int32_t kFixedRegisterLights = 60;
inline constexpr int32_t kFixedRegistersPerLight = 4;
// The constant vector's two free components: a half, and the registers per light (the light-group scale).
inline constexpr float kFixedConstantHalf = 0.5f;
inline constexpr float kFixedConstantLightStride = 4.0f;
// A spot's outer and inner cones as shares of its (whole-cone) angle: the half-angles.
inline constexpr float kFixedSpotOuter = 0.5f;
inline constexpr float kFixedSpotInner = 0.5f * kFixedSpotInnerFraction;

// A built-in piece of vertex program. Token lists are words of '$', '0'-'9' and 'A'-'Z' separated by one
// other character; "$N" reads the N-th word of the entry's argument text. In the text: "#POS", "#NRM",
// "#COL", "#UV0", "#UV1" are the inputs, "#T0".. the scratch temporaries, "#S" the stage digit, "#M0".."#M3"
// the stage's texture-matrix registers, and the token names (and "$N") their temporaries.
struct ShaderFragment {
    uint32_t inputs;
    uint32_t flags;
    uint32_t dependencies; // bit k: base fragment k (kShaderFragmentBases) first
    bool textureMatrix;
    uint32_t scratch;
    const char* reads;
    const char* defines;
    const char* text;
};

inline constexpr int32_t kFragmentListCapacity = 32;
struct FragmentList {
    struct Entry {
        const ShaderFragment* fragment;
        const char* argument; // null: none
        int32_t stage;        // -1: none
    };
    int32_t count = 0;
    Entry entries[kFragmentListCapacity];
};

inline constexpr int32_t kFragmentTemporaries = 12;
struct FragmentToken {
    char name[28];
    int32_t first;
    int32_t last;
    int32_t temporary; // -1: none
};
static_assert(sizeof(FragmentToken) == 40, "a token entry is 40 bytes");

// Adds the fragment (after its dependencies, each with no argument and stage -1) unless the same fragment
// with the same stage and argument is listed already; a full list takes nothing more (reported).
void addShaderFragment(FragmentList& list, const ShaderFragment* fragment, const char* argumentText,
                       int32_t stageIndex);
// The fragments the key needs, in program order.
void selectShaderFragments(const FixedFunctionKey& key, FragmentList& list);
// The program text and the OR of the fragments' flags.
String linkShaderFragments(const FragmentList& list, uint32_t* programFlags);

// The cached program of the key (made, assembled and created on a miss; a null shader when that failed).
struct FixedFunctionProgram {
    host::IDirect3DVertexShader9* shader = nullptr;
    uint32_t flags = 0;
};
FixedFunctionProgram getFixedFunctionVertexProgram(const FixedFunctionKey& key,
                                                   host::IDirect3DDevice9* device);
// The text a key's program was made from (empty when the key was never asked for).
String fixedFunctionProgramText(const FixedFunctionKey& key);
// Releases every cached shader and empties the cache.
void releaseFixedFunctionVertexPrograms();
int32_t fixedFunctionProgramCount();

// Sends what the key's emulating program reads, and binds it, unless a vertex program is bound; the
// light-kind bits of the key are brought up to date from the active lights.
void applyEmulatedFixedFunctionState(D3D9GraphicsDevice& device, host::IDirect3DDevice9* native,
                                     TransformState& transforms, const BuiltinStateBlock& base,
                                     FixedFunctionKey& key, const FixedFunctionLightState& lighting,
                                     FixedFunctionCache& cache, bool programBound);

} // namespace vireo
