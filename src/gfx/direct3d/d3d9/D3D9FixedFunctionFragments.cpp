// The built-in fragments of the emulated fixed-function vertex programs and the choice of fragments for a
// key. Lighting runs in the engine's view space (the lights are kept there); coordinates generated from
// camera space have their z turned over, as the native fixed function's camera space (behind its z-negating
// view transform) has it.
#include "core/log/Log.h"
#include "gfx/direct3d/d3d9/D3D9FixedFunctionPrograms.h"

namespace vireo {

namespace {

// ---- base fragments (the dependency table, in its order) ----

const ShaderFragment kFragmentEyePosition = {kFragmentInputPosition,
                                             0,
                                             0,
                                             false,
                                             0,
                                             "",
                                             "EYEPOS",
                                             "mul EYEPOS, #POS.x, c4\n"
                                             "mad EYEPOS, #POS.y, c5, EYEPOS\n"
                                             "mad EYEPOS, #POS.z, c6, EYEPOS\n"
                                             "mad EYEPOS, #POS.w, c7, EYEPOS\n"};
// The three products sum the matrix columns c8 to c10, so no translation reaches the normal; the
// flag tells users of the fragment that the normal matrix is needed. The length is left as the
// matrix gives it, and kFragmentNormalize follows when unit length is required. w takes c11.x, the
// zero of the constant register.
const ShaderFragment kFragmentEyeNormal = {kFragmentInputNormal,
                                           kFragmentFlagNormalMatrix,
                                           0,
                                           false,
                                           0,
                                           "",
                                           "EYENRM",
                                           "mul EYENRM.xyz, #NRM.x, c8\n"
                                           "mad EYENRM.xyz, #NRM.y, c9, EYENRM\n"
                                           "mad EYENRM.xyz, #NRM.z, c10, EYENRM\n"
                                           "mov EYENRM.w, c11.x\n"};
// In view space the eye sits at the origin, so the negated position points from the vertex to the
// eye. Bit 0 of the mask pulls in kFragmentEyePosition first, since EYEPOS must exist before this
// text runs.
const ShaderFragment kFragmentViewDirection = {0,
                                               0,
                                               1u << 0,
                                               false,
                                               1,
                                               "EYEPOS",
                                               "VIEWDIR",
                                               "mov #T0, -EYEPOS\n"
                                               "nrm VIEWDIR.xyz, #T0\n"
                                               "mov VIEWDIR.w, c11.x\n"};
// r = 2 (N.V) N - V, with the doubling done by adding the dot product to itself. For N = (0, 0, 1)
// and V = (0.6, 0, 0.8) the dot is 0.8, doubled 1.6, and r = (-0.6, 0, 0.8). The result keeps unit
// length only when the normal has it, so any normalisation must come earlier in the list.
const ShaderFragment kFragmentReflection = {0,
                                            0,
                                            1u << 1 | 1u << 2,
                                            false,
                                            1,
                                            "EYENRM VIEWDIR",
                                            "REFL",
                                            "dp3 #T0.x, EYENRM, VIEWDIR\n"
                                            "add #T0.x, #T0.x, #T0.x\n"
                                            "mad REFL.xyz, EYENRM, #T0.x, -VIEWDIR\n"
                                            "mov REFL.w, c11.z\n"};
// Reads and redefines EYENRM, so it must stand after kFragmentEyeNormal and before whatever reads
// the normal. The result goes through #T0 because nrm may not write the register it reads. No
// dependency mask names this fragment; the selection functions add it when the key has the
// normalise bit.
const ShaderFragment kFragmentNormalize = {0,
                                           0,
                                           1u << 1,
                                           false,
                                           1,
                                           "EYENRM",
                                           "EYENRM",
                                           "nrm #T0.xyz, EYENRM\n"
                                           "mov EYENRM.xyz, #T0\n"};
// Bit k of a fragment's dependency mask means element k here, so reordering the table changes the
// meaning of masks such as 1u << 3 (the reflection). Each entry depends only on entries before it,
// which is what ends the recursion in addShaderFragment. That function's loop also repeats the
// length 5.
const ShaderFragment* const kShaderFragmentBases[5] = {&kFragmentEyePosition, &kFragmentEyeNormal,
                                                       &kFragmentViewDirection, &kFragmentReflection,
                                                       &kFragmentNormalize};

// ---- position and colours ----

const ShaderFragment kFragmentPosition = {kFragmentInputPosition, 0, 0, false, 0, "", "",
                                          "m4x4 oPos, #POS, c0\n"};
// Unlit with a vertex colour: the input passes through unchanged, alpha included.
const ShaderFragment kFragmentVertexColor = {kFragmentInputColor, 0, 0, false, 0, "", "", "mov oD0, #COL\n"};
// Unlit without a vertex colour: the single component c11.z is spread over all four channels, and
// as c11.z is the constant one, the result is opaque white.
const ShaderFragment kFragmentConstantColor = {0, 0, 0, false, 0, "", "", "mov oD0, c11.z\n"};

// ---- lighting ----

const ShaderFragment kFragmentLightingSetup = {0, 0,  1u << 0 | 1u << 1, false,
                                               0, "", "LDIFF",           "mov LDIFF, c11.x\n"};
// Clears both sums before the light loops add to them. The light fragments carry no dependency
// bits of their own, so this mask (bits 0, 1 and 2) is what brings in EYEPOS, EYENRM and VIEWDIR
// for them. It must therefore precede every specular light fragment.
const ShaderFragment kFragmentSpecularSetup = {0,
                                               0,
                                               1u << 0 | 1u << 1 | 1u << 2,
                                               false,
                                               0,
                                               "",
                                               "LDIFF LSPEC",
                                               "mov LDIFF, c11.x\n"
                                               "mov LSPEC, c11.x\n"};
// #T0.x walks the light registers: it starts at the offset in c47.y and grows by c11.w for each of
// the i1 lights. A light spans four registers, c60 to c63 plus the offset, so the step has to be
// 4; an offset of 8 reads the direction from c69 and the colour from c70. The direction must point
// towards the light, as its dot product with the normal is used directly. The max with zero keeps
// lights behind the surface from subtracting.
const ShaderFragment kFragmentDirectional = {0,
                                             0,
                                             0,
                                             false,
                                             2,
                                             "EYENRM LDIFF",
                                             "LDIFF",
                                             "mov #T0.x, c47.y\n"
                                             "rep i1\n"
                                             "mova a0.x, #T0.x\n"
                                             "dp3 #T1.x, EYENRM, c[a0.x + 61]\n"
                                             "max #T1.x, #T1.x, c11.x\n"
                                             "mad LDIFF.xyz, #T1.x, c[a0.x + 62], LDIFF\n"
                                             "add #T0.x, #T0.x, c11.w\n"
                                             "endrep\n"};
// The same walk as the diffuse form, with a half vector built from the light and view directions.
// lit takes N.L in x, N.H in y and the exponent in w (c46.w); it returns the clamped diffuse term
// in y and the specular power in z, which is zero when N.L is not positive. So a surface facing
// away from the light gets no highlight.
const ShaderFragment kFragmentDirectionalSpecular = {0,
                                                     0,
                                                     0,
                                                     false,
                                                     3,
                                                     "EYENRM VIEWDIR LDIFF LSPEC",
                                                     "LDIFF LSPEC",
                                                     "mov #T0.x, c47.y\n"
                                                     "rep i1\n"
                                                     "mova a0.x, #T0.x\n"
                                                     "add #T1.xyz, c[a0.x + 61], VIEWDIR\n"
                                                     "nrm #T2.xyz, #T1\n"
                                                     "dp3 #T1.x, EYENRM, c[a0.x + 61]\n"
                                                     "dp3 #T1.y, EYENRM, #T2\n"
                                                     "mov #T1.w, c46.w\n"
                                                     "lit #T2, #T1\n"
                                                     "mad LDIFF.xyz, #T2.y, c[a0.x + 62], LDIFF\n"
                                                     "mad LSPEC.xyz, #T2.z, c[a0.x + 62], LSPEC\n"
                                                     "add #T0.x, #T0.x, c11.w\n"
                                                     "endrep\n"};

// The positional lights' common part: #T1 the unit vector to the light, #T2.x the attenuation (0 out of
// range); the spot form multiplies the spot factor in.
#define VIREO_POSITIONAL_LIGHT_HEAD(groupComponent, countRegister)                                           \
    "mov #T0.x, c47." groupComponent "\n"                                                                    \
    "rep " countRegister "\n"                                                                                \
    "mova a0.x, #T0.x\n"                                                                                     \
    "add #T1.xyz, c[a0.x + 60], -EYEPOS\n"                                                                   \
    "dp3 #T1.w, #T1, #T1\n"                                                                                  \
    "rsq #T2.w, #T1.w\n"                                                                                     \
    "mul #T1.xyz, #T1, #T2.w\n"                                                                              \
    "mad #T2.x, c[a0.x + 63].w, #T1.w, c11.z\n"                                                              \
    "rcp #T2.x, #T2.x\n"                                                                                     \
    "sge #T2.y, c[a0.x + 63].z, #T1.w\n"                                                                     \
    "mul #T2.x, #T2.x, #T2.y\n"
// Needs #T1 and #T2.x from the head. The cosine between the direction to the light and the light's
// axis is mapped to 0..1: c63.y is the cosine where light begins and c63.x the scale. With c63.y =
// 0.8 and c63.x = 10, a cosine of 0.85 gives 0.5, 0.9 or more gives 1, and 0.8 or less gives 0.
// c61 must point back towards the light for the sign to work.
#define VIREO_SPOT_FACTOR                                                                                    \
    "dp3 #T2.z, #T1, c[a0.x + 61]\n"                                                                         \
    "add #T2.z, #T2.z, -c[a0.x + 63].y\n"                                                                    \
    "mul_sat #T2.z, #T2.z, c[a0.x + 63].x\n"                                                                 \
    "mul #T2.x, #T2.x, #T2.z\n"
#define VIREO_POSITIONAL_DIFFUSE                                                                             \
    "dp3 #T3.x, EYENRM, #T1\n"                                                                               \
    "max #T3.x, #T3.x, c11.x\n"                                                                              \
    "mul #T3.x, #T3.x, #T2.x\n"                                                                              \
    "mad LDIFF.xyz, #T3.x, c[a0.x + 62], LDIFF\n"                                                            \
    "add #T0.x, #T0.x, c11.w\n"                                                                              \
    "endrep\n"
// The alternative tail for separate specular. Attenuation is applied after lit, to its y and z
// results together, because scaling the inputs would bend the specular power and not just dim it.
// Like the diffuse tail, it steps to the next light and closes the loop.
#define VIREO_POSITIONAL_SPECULAR                                                                            \
    "add #T3.xyz, #T1, VIEWDIR\n"                                                                            \
    "nrm #T4.xyz, #T3\n"                                                                                     \
    "dp3 #T3.x, EYENRM, #T1\n"                                                                               \
    "dp3 #T3.y, EYENRM, #T4\n"                                                                               \
    "mov #T3.w, c46.w\n"                                                                                     \
    "lit #T4, #T3\n"                                                                                         \
    "mul #T4.yz, #T4, #T2.x\n"                                                                               \
    "mad LDIFF.xyz, #T4.y, c[a0.x + 62], LDIFF\n"                                                            \
    "mad LSPEC.xyz, #T4.z, c[a0.x + 62], LSPEC\n"                                                            \
    "add #T0.x, #T0.x, c11.w\n"                                                                              \
    "endrep\n"

// The head gives 1 / (1 + c63.w d²), so c63.w = 0.25 at a distance of 2 gives 0.5. The range test
// compares c63.z with the squared distance, so c63.z must hold the range squared. The points start
// at c47.z and are counted by i2, the third component and register, in step with light type 2.
const ShaderFragment kFragmentPoint = {
    0,       0,
    0,       false,
    4,       "EYEPOS EYENRM LDIFF",
    "LDIFF", VIREO_POSITIONAL_LIGHT_HEAD("z", "i2") VIREO_POSITIONAL_DIFFUSE};
// The specular tail uses #T3 and #T4 on top of the head's three temporaries, hence 5 where the
// diffuse form states 4. VIEWDIR and LSPEC come from kFragmentSpecularSetup.
const ShaderFragment kFragmentPointSpecular = {0,
                                               0,
                                               0,
                                               false,
                                               5,
                                               "EYEPOS EYENRM VIEWDIR LDIFF LSPEC",
                                               "LDIFF LSPEC",
                                               VIREO_POSITIONAL_LIGHT_HEAD("z", "i2")
                                                   VIREO_POSITIONAL_SPECULAR};
// Spots start at c47.x and are counted by i0, in step with light type 0. The spot factor goes
// between head and tail because it scales the attenuation that the tail is about to apply.
const ShaderFragment kFragmentSpot = {
    0,       0,
    0,       false,
    4,       "EYEPOS EYENRM LDIFF",
    "LDIFF", VIREO_POSITIONAL_LIGHT_HEAD("x", "i0") VIREO_SPOT_FACTOR VIREO_POSITIONAL_DIFFUSE};
// Since the spot factor is already in #T2.x when the tail runs, the cone dims the diffuse and the
// specular sum alike.
const ShaderFragment kFragmentSpotSpecular = {0,
                                              0,
                                              0,
                                              false,
                                              5,
                                              "EYEPOS EYENRM VIEWDIR LDIFF LSPEC",
                                              "LDIFF LSPEC",
                                              VIREO_POSITIONAL_LIGHT_HEAD("x", "i0")
                                                  VIREO_SPOT_FACTOR VIREO_POSITIONAL_SPECULAR};
#undef VIREO_POSITIONAL_LIGHT_HEAD
#undef VIREO_SPOT_FACTOR
#undef VIREO_POSITIONAL_DIFFUSE
#undef VIREO_POSITIONAL_SPECULAR

// Lit colour: the material's (ambient term in c44 already holds ambient x global ambient + emissive).
const ShaderFragment kFragmentLitColor = {0,
                                          0,
                                          0,
                                          false,
                                          0,
                                          "LDIFF",
                                          "",
                                          "mad oD0.xyz, LDIFF, c45, c44\n"
                                          "mov oD0.w, c45.w\n"};
// The vertex colour is the emissive colour.
const ShaderFragment kFragmentLitEmissiveColor = {kFragmentInputColor,
                                                  0,
                                                  0,
                                                  false,
                                                  1,
                                                  "LDIFF",
                                                  "",
                                                  "mad #T0.xyz, LDIFF, c45, c44\n"
                                                  "add oD0.xyz, #T0, #COL\n"
                                                  "mov oD0.w, c45.w\n"};
// The vertex colour is the ambient and diffuse colour (c44 the global ambient alone).
const ShaderFragment kFragmentLitAmbientDiffuseColor = {kFragmentInputColor,
                                                        0,
                                                        0,
                                                        false,
                                                        1,
                                                        "LDIFF",
                                                        "",
                                                        "add #T0.xyz, LDIFF, c44\n"
                                                        "mad oD0.xyz, #T0, #COL, c48\n"
                                                        "mov oD0.w, #COL.w\n"};
// LSPEC exists only after kFragmentSpecularSetup, so this fragment may be added only when the key
// has separate specular. c46 serves twice: its xyz tints the highlight here, its w is the exponent
// in the light loops.
const ShaderFragment kFragmentSpecularColor = {0,
                                               0,
                                               0,
                                               false,
                                               0,
                                               "LSPEC",
                                               "",
                                               "mul oD1.xyz, LSPEC, c46\n"
                                               "mov oD1.w, c11.x\n"};

// ---- texture coordinates: one source fragment per source, one transform fragment per matrix kind ----

const ShaderFragment kFragmentSourceFirstUV = {kFragmentInputFirstUV, 0, 0, false, 0, "", "UVA",
                                               "mov UVA, #UV0\n"};
// A token separate from UVA lets different stages of one program use different channels.
const ShaderFragment kFragmentSourceSecondUV = {kFragmentInputSecondUV, 0, 0, false, 0, "", "UVB",
                                                "mov UVB, #UV1\n"};
// The sphere map of the camera-space reflection: r / m + 0.5, m = 2 |r + (0, 0, 1)| (z turned over).
const ShaderFragment kFragmentSourceSphereMap = {0,
                                                 0,
                                                 1u << 3,
                                                 false,
                                                 1,
                                                 "REFL",
                                                 "SPHR",
                                                 "mov #T0.xyz, REFL\n"
                                                 "add #T0.z, c11.z, -REFL.z\n"
                                                 "dp3 #T0.w, #T0, #T0\n"
                                                 "rsq #T0.w, #T0.w\n"
                                                 "mul #T0.w, #T0.w, c11.y\n"
                                                 "mad SPHR.xy, REFL, #T0.w, c11.y\n"
                                                 "mov SPHR.z, c11.x\n"
                                                 "mov SPHR.w, c11.z\n"};
// Takes the position before any transform. Its w is kept, so the projective transform weighs the
// translation by the vertex's own w.
const ShaderFragment kFragmentSourceObjectLinear = {kFragmentInputPosition, 0, 0, false, 0, "", "OBJL",
                                                    "mov OBJL, #POS\n"};
// The full move comes first and the z write after it, or the move would restore the old sign. An
// eye position of (1, 2, -5, 1) becomes (1, 2, 5, 1).
const ShaderFragment kFragmentSourceEyeLinear = {0,
                                                 0,
                                                 1u << 0,
                                                 false,
                                                 0,
                                                 "EYEPOS",
                                                 "EYEL",
                                                 "mov EYEL, EYEPOS\n"
                                                 "mov EYEL.z, -EYEPOS.z\n"};
// w needs no write of its own: kFragmentReflection has already set it to c11.z.
const ShaderFragment kFragmentSourceCubeReflection = {0,
                                                      0,
                                                      1u << 3,
                                                      false,
                                                      0,
                                                      "REFL",
                                                      "CREF",
                                                      "mov CREF, REFL\n"
                                                      "mov CREF.z, -REFL.z\n"};
// Unlike the reflection, EYENRM carries zero in w, so w is set to one here; otherwise the
// projective transform would lose its translation.
const ShaderFragment kFragmentSourceCubeNormal = {0,
                                                  0,
                                                  1u << 1,
                                                  false,
                                                  0,
                                                  "EYENRM",
                                                  "CNRM",
                                                  "mov CNRM.xyz, EYENRM\n"
                                                  "mov CNRM.z, -EYENRM.z\n"
                                                  "mov CNRM.w, c11.z\n"};
// Indexed by the kFixedSource constants, 0 to 6. The token table below must keep the same order,
// as a transform fragment reads its coordinates through the token of the same index.
const ShaderFragment* const kFragmentSources[7] = {&kFragmentSourceFirstUV,   &kFragmentSourceSecondUV,
                                                   &kFragmentSourceSphereMap, &kFragmentSourceObjectLinear,
                                                   &kFragmentSourceEyeLinear, &kFragmentSourceCubeReflection,
                                                   &kFragmentSourceCubeNormal};
// The token each source defines, the transform fragments' argument.
const char* const kFragmentSourceTokens[7] = {"UVA", "UVB", "SPHR", "OBJL", "EYEL", "CREF", "CNRM"};

// $0 stands for the argument, the token of the source the stage uses, and #S for the stage number.
// Stage 2 on the first UV channel thus becomes a move of UVA to oT2. No texture matrix is read, so
// the matrix flag stays false.
const ShaderFragment kFragmentTransformIdentity = {0, 0, 0, false, 0, "$0", "", "mov oT#S, $0\n"};
// Two components: the translation lies in the third column.
const ShaderFragment kFragmentTransformAffine = {0,
                                                 0,
                                                 0,
                                                 true,
                                                 1,
                                                 "$0",
                                                 "",
                                                 "mad #T0, $0.x, #M0, #M2\n"
                                                 "mad oT#S, $0.y, #M1, #T0\n"};
// The translation #M3 is added whole and the input's w is not looked at, which is the difference
// from the projective form.
const ShaderFragment kFragmentTransformThree = {0,
                                                0,
                                                0,
                                                true,
                                                1,
                                                "$0",
                                                "",
                                                "mul #T0, $0.x, #M0\n"
                                                "mad #T0, $0.y, #M1, #T0\n"
                                                "mad #T0, $0.z, #M2, #T0\n"
                                                "add oT#S, #T0, #M3\n"};
// #M3 is scaled by the input's w, so all four components take part. For w = 1 the result equals
// the three-component form.
const ShaderFragment kFragmentTransformProjective = {0,
                                                     0,
                                                     0,
                                                     true,
                                                     1,
                                                     "$0",
                                                     "",
                                                     "mul #T0, $0.x, #M0\n"
                                                     "mad #T0, $0.y, #M1, #T0\n"
                                                     "mad #T0, $0.z, #M2, #T0\n"
                                                     "mad oT#S, $0.w, #M3, #T0\n"};
// Indexed by the kFixedMatrix constants. The kind is a two-bit field, so each value it can hold
// has an entry and no range check is needed.
const ShaderFragment* const kFragmentTransforms[4] = {&kFragmentTransformIdentity, &kFragmentTransformAffine,
                                                      &kFragmentTransformThree,
                                                      &kFragmentTransformProjective};

// Compares by text, so equal tokens match even when their pointers differ. A null argument equals
// only another null, not an empty string.
bool fragmentSameArgument(const char* a, const char* b) {
    // Nulls are settled first because a string_view may not be built from a null pointer.
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return std::string_view(a) == std::string_view(b);
}

// The list order is the order of execution: normalise, clear the sums, add up the lights, then
// turn the sums into colours. Moving a step breaks the tokens the later ones read. The specular
// bit must choose the same variant throughout, since LSPEC and VIEWDIR are set up only by the
// specular setup.
void fragmentSelectLighting(const FixedFunctionKey& key, FragmentList& list) {
    const bool specular = key.bit(kFixedKeySeparateSpecular);
    const bool spots = key.bit(kFixedKeyLightKindFirst + kFixedLightSpot);
    const bool directional = key.bit(kFixedKeyLightKindFirst + kFixedLightDirectional);
    const bool points = key.bit(kFixedKeyLightKindFirst + kFixedLightPoint);
    // Goes first so that the loops, and any reflection added later for texture coordinates, see
    // the unit normal. kFragmentEyeNormal is pulled in ahead of it by its mask.
    if (key.bit(kFixedKeyNormalize)) {
        addShaderFragment(list, &kFragmentNormalize, nullptr, -1);
    }
    addShaderFragment(list, specular ? &kFragmentSpecularSetup : &kFragmentLightingSetup, nullptr, -1);
    // Each kind present gets one fragment, whatever the number of lights; the counts sit in the
    // integer registers, so changing them needs no other program. The kinds only add to the sums,
    // so their order among themselves does not matter.
    if (directional) {
        addShaderFragment(list, specular ? &kFragmentDirectionalSpecular : &kFragmentDirectional, nullptr,
                          -1);
    }
    if (points) {
        addShaderFragment(list, specular ? &kFragmentPointSpecular : &kFragmentPoint, nullptr, -1);
    }
    if (spots) {
        addShaderFragment(list, specular ? &kFragmentSpotSpecular : &kFragmentSpot, nullptr, -1);
    }
    // The mode counts only along with the vertex colour bit, because both special forms read the
    // colour input. Any mode other than emission or ambient-diffuse falls back to the material's
    // colours.
    const uint32_t colorMaterial = key.bits(kFixedKeyColorMaterialFirst, 3);
    const ShaderFragment* color = &kFragmentLitColor;
    if (key.bit(kFixedKeyVertexColor)) {
        color = colorMaterial == kFixedColorMaterialEmission         ? &kFragmentLitEmissiveColor
                : colorMaterial == kFixedColorMaterialAmbientDiffuse ? &kFragmentLitAmbientDiffuseColor
                                                                     : &kFragmentLitColor;
    }
    addShaderFragment(list, color, nullptr, -1);
    if (specular) {
        addShaderFragment(list, &kFragmentSpecularColor, nullptr, -1);
    }
}

// Sources are placed in a first pass and transforms in a second, so every token is defined before
// a transform reads it. Stages that share a source share its fragment: two stages on UVA give one
// source fragment and two transforms.
void fragmentSelectTextureCoordinates(const FixedFunctionKey& key, FragmentList& list) {
    // Four bits can hold up to 15, but the key has room for eight stages. A ninth would read its
    // source from bit 16 + 3 * 8 = 40, which belongs to the colour-material field.
    const uint32_t stages = std::min<uint32_t>(key.bits(kFixedKeyStageCountFirst, 4), kFixedFunctionStages);
    for (uint32_t j = 0; j < stages; ++j) {
        uint32_t source = key.bits(kFixedKeyTexCoordSourceFirst + 3 * j, 3);
        // Three bits can hold 7, one past the end of the tables, so that value falls back to the
        // first UV channel. The second loop must apply the same rule, or it would name a token
        // that no source defined.
        source = source < 7 ? source : kFixedSourceFirstUV;
        // Only these three sources depend on the normal. The fragment has to enter before the
        // source, which would otherwise pull in a reflection computed from the raw normal. When
        // lighting has already added it, the duplicate check drops this one.
        if (key.bit(kFixedKeyNormalize) &&
            (source == kFixedSourceSphereMap || source == kFixedSourceCubeReflection ||
             source == kFixedSourceCubeNormal)) {
            addShaderFragment(list, &kFragmentNormalize, nullptr, -1);
        }
        addShaderFragment(list, kFragmentSources[source], nullptr, -1);
    }
    for (uint32_t j = 0; j < stages; ++j) {
        uint32_t source = key.bits(kFixedKeyTexCoordSourceFirst + 3 * j, 3);
        source = source < 7 ? source : kFixedSourceFirstUV;
        const uint32_t kind = key.bits(kFixedKeyTextureMatrixFirst + 2 * j, 2);
        // The stage number makes each entry distinct, so two stages with the same kind and source
        // both keep their transform and each write their own oT register.
        addShaderFragment(list, kFragmentTransforms[kind], kFragmentSourceTokens[source],
                          static_cast<int32_t>(j));
    }
}

} // namespace

// Adds a fragment after everything it depends on, walking the dependencies depth first. On a list
// without base fragments, the sphere map yields eye normal, eye position, view direction,
// reflection, then the sphere map itself.
void addShaderFragment(FragmentList& list, const ShaderFragment* fragment, const char* argumentText,
                       int32_t stageIndex) {
    // An entry counts as present only if fragment, stage and argument all match. Returning here
    // also skips its dependencies, which were handled when it was first added. Running a base
    // twice would be more than waste: a second kFragmentEyeNormal would undo the normalisation.
    for (int32_t i = 0; i < list.count; ++i) {
        const FragmentList::Entry& entry = list.entries[i];
        if (entry.fragment == fragment && entry.stage == stageIndex &&
            fragmentSameArgument(entry.argument, argumentText)) {
            return;
        }
    }
    // Bases are added with no argument and stage -1, the same identity wherever they are asked
    // for, so a base shared by several fragments enters once.
    for (uint32_t k = 0; k < 5; ++k) {
        if ((fragment->dependencies >> k & 1u) != 0) {
            addShaderFragment(list, kShaderFragmentBases[k], nullptr, -1);
        }
    }
    // Tested after the recursion, because the dependencies may have taken the last places. One key
    // on an empty list needs at most 27 entries: position, 5 bases, setup, 3 light kinds, 2
    // colours, 7 sources and 8 transforms. A fragment that does not fit is reported and left out.
    if (list.count >= kFragmentListCapacity) {
        VIREO_REPORT_ERROR("Direct3D 9: a fixed-function vertex program needs more than 32 fragments");
        return;
    }
    list.entries[list.count++] = FragmentList::Entry{fragment, argumentText, stageIndex};
}

// Appends to the list without clearing it, so the caller supplies an empty one. The outcome
// depends on the key alone, which lets equal keys share a program.
void selectShaderFragments(const FixedFunctionKey& key, FragmentList& list) {
    // Added for every key, since a vertex shader has to write oPos. It transforms the input
    // position directly by c0 to c3 and does not need EYEPOS, so a simple key carries no
    // view-space work.
    addShaderFragment(list, &kFragmentPosition, nullptr, -1);
    if (key.bit(kFixedKeyLighting)) {
        fragmentSelectLighting(key, list);
    } else {
        addShaderFragment(list,
                          key.bit(kFixedKeyVertexColor) ? &kFragmentVertexColor : &kFragmentConstantColor,
                          nullptr, -1);
    }
    // Comes after the lighting so that bases the lighting brought in, the normalised normal among
    // them, are reused and not added again.
    fragmentSelectTextureCoordinates(key, list);
}

} // namespace vireo
