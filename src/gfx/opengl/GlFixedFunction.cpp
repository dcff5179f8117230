// The desktop OpenGL device's fixed-function pipeline: lights, material, vertex colour, fog, texture
// matrices with coordinate generation, texture combiners, and the texture-unit binding every other part
// binds textures with.
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlEnums.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "gfx/shaders/PassStateValues.h"
#include "gfx/shaders/PropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vireo {

namespace {

using namespace glenum;

// The combiner language's sources (previous, texture, constant colour, primary colour) and operands (colour,
// alpha, one minus colour, one minus alpha).
constexpr uint32_t kCombinerSources[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
// The order matters to operandFor: the alpha operands sit at the odd indices, so setting bit 0
// turns a colour operand into its alpha counterpart.
constexpr uint32_t kCombinerOperands[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
                                           GL_ONE_MINUS_SRC_ALPHA};
// Indexed by the low three bits of the operation byte when its top bit is clear.
constexpr uint32_t kCombinerOperations[8] = {GL_REPLACE,  GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                                             GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};
// Indexed by bits 5 and 6 of the operation byte when its top bit is set. With arguments a, b and c
// these give a*c + b*(1-c), a*c + b, a*c + b - 0.5 and a*c - b.
constexpr uint32_t kThreeOperandOperations[4] = {GL_INTERPOLATE, GL_MODULATE_ADD_ATI,
                                                 GL_MODULATE_SIGNED_ADD_ATI, GL_MODULATE_SUBTRACT_ATI};
constexpr uint32_t kFourOperandOperations[4] = {GL_ADD, GL_ADD, GL_ADD_SIGNED, GL_ADD};
// Indexed by FogRecord's mode; enableFog lets only 1 to 3 through, so entry 0 is a placeholder.
constexpr uint32_t kFogModes[4] = {0, GL_LINEAR, 0x0800 /* GL_EXP */, 0x0801 /* GL_EXP2 */};
// Indexed by the mode of setFixedFunctionLighting, where 0 stands for no tracking and is not
// looked up.
constexpr uint32_t kColorMaterialModes[3] = {0, GL_EMISSION, GL_AMBIENT_AND_DIFFUSE};
constexpr float kGlShininessRange = 128.0f;
constexpr float kSpotCutoffFactor = 0.5f;
constexpr float kSpotExponentBase = 8.0f;
constexpr float kSpotExponentFactor = 0.04f;

// The result 0 means that the dimension has no target; setTexture and setTextureParams stop on it.
uint32_t targetForDimension(int32_t dimension) {
    switch (dimension) {
    case 1:
        return GL_TEXTURE_1D;
    case 2:
        return GL_TEXTURE_2D;
    case 3:
        return GL_TEXTURE_3D;
    case 4:
        return GL_TEXTURE_CUBE_MAP;
    default:
        return 0;
    }
}

// The low two bits of the byte choose the source and the bits above them the operand. GL accepts
// only alpha operands in the alpha half, hence the forced bit 0: byte 0x09 reads texture as one
// minus colour in the colour half and as one minus alpha in the alpha half.
uint32_t operandFor(uint32_t byte, bool alpha) {
    const uint32_t code = (byte >> 2) & 0x3Fu;
    return kCombinerOperands[(alpha ? (code | 1u) : code) & 3u];
}

// Comparing bit patterns makes a NaN equal to itself and tells 0.0 from -0.0, which == on floats
// does not.
uint32_t bitsOf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The comparison is exact, so a cache filled with -1 differs from every colour that has no
// component of -1 and forces the next setter to send its value.
bool sameColor(const float cached[4], const ColorRGBA& color) {
    return cached[0] == color.r && cached[1] == color.g && cached[2] == color.b && cached[3] == color.a;
}

void storeColor(float cached[4], const ColorRGBA& color) {
    cached[0] = color.r;
    cached[1] = color.g;
    cached[2] = color.b;
    cached[3] = color.a;
}

// The unit state of a stage: its texture, dimension, coordinate generation and texture matrix as the
// material's binding of the stage's texture property gives them.
TextureUnitState fillUnitState(const TextureEnvironmentRecord& environment, int32_t unit,
                               const PropertySheet* values) {
    // A scratch record, not one of the device's cached textureUnits, takes the binding's output.
    // The sampler field of the settings is not filled from it and keeps its default.
    TextureUnitRecord record;
    findTextureBindingAnyDimension(values, environment.textureProperty)
        ->fillUnitState(unit, environment.matrixProperty, values, record);
    TextureUnitState state;
    state.texture = record.textureId;
    state.settings.flags = record.flags;
    state.settings.mipBias = record.mipBias;
    std::memcpy(state.settings.matrix.m, record.matrix, sizeof(record.matrix));
    return state;
}

// A stage's constant colour from its literal components or the material's properties.
ColorRGBA evaluateStageColor(const StateVector& vector, const PropertySheet* values) {
    float color[4];
    evaluateStateVector(vector, values, color);
    return ColorRGBA{color[0], color[1], color[2], color[3]};
}

// Unit states and colours of a set live on the stack below this size.
constexpr size_t kCombinerStackBytes = 2000;

} // namespace

uint32_t textureTargetForDimension(int32_t dimension) {
    return targetForDimension(dimension);
}

// Changes the cached copies only and makes no GL call. The value -1 matches no real state, so each
// setter sends its state again on next use. Needed whenever GL state may have changed behind the
// caches, for otherwise a setter would skip a call that GL still needs.
void OpenGLGraphicsDevice::resetFixedFunctionCaches() {
    for (TextureUnitRecord& unit : textureUnits) {
        unit = TextureUnitRecord();
    }
    for (LightRecord& light : lightRecords) {
        light = LightRecord();
    }
    for (auto& color : materialColors) {
        std::fill(std::begin(color), std::end(color), -1.0f);
    }
    materialShininess = -1.0f;
    std::fill(std::begin(ambientColor), std::end(ambientColor), -1.0f);
    lightingEnabled = -1;
    separateSpecular = -1;
    colorMaterialMode = -1;
    activeTextureUnit = -1;
}

// There is no comparison with activeTextureUnit, so each call reaches GL. Where the driver has a
// single unit or no activeTexture function nothing happens, and unit 0 stays the active one.
void OpenGLGraphicsDevice::selectTextureUnit(int32_t unit) {
    if (getGlCapabilities().maxTextureImageUnits > 1 && gl().activeTexture != nullptr) {
        gl().activeTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
        activeTextureUnit = unit;
    }
}

void OpenGLGraphicsDevice::setTexture(int32_t, int32_t unit, int32_t, TextureId texture, int32_t dimension,
                                      float mipBias) {
    // The native texture handle is the GL name stored in a pointer-sized value. A name of 0 makes
    // the method return before it selects the unit, so the active unit and its earlier binding
    // both stay as they were.
    const uint32_t name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(findNativeTexture(texture)));
    const uint32_t target = targetForDimension(dimension);
    if (name == 0 || target == 0 || unit < 0 || unit >= kMaxTextureUnitRecords) {
        return;
    }
    selectTextureUnit(unit);
    TextureUnitRecord& record = textureUnits[unit];
    // While this shader stage is active the target enables are left alone, and -1 records that
    // their state is not known. The next call without the stage then goes through the full
    // clean-up below.
    if (isShaderStageActive(2)) {
        record.target = -1;
    } else if (record.target != dimension) {
        // When several targets are enabled on a unit GL uses the highest in rank, cube map before
        // 3D before 2D before 1D, so a leftover cube map would hide a 2D texture. From an unknown
        // state all others are disabled; from a known one, such as 2 going to 4, only the 2D
        // target is.
        if (record.target == -1) {
            for (int32_t other = 1; other <= 4; ++other) {
                if (other != dimension && (other != 3 || getGlCapabilities().has3DTextures)) {
                    gl().disable(targetForDimension(other));
                }
            }
        } else if (record.target > 0) {
            gl().disable(targetForDimension(record.target));
        }
        gl().enable(target);
        record.target = dimension;
    }
    // A GL name keeps the target it was first bound to, so comparing names is enough to recognise
    // the current binding.
    if (record.texture != static_cast<int64_t>(name)) {
        gl().bindTexture(target, name);
        record.texture = name;
    }
    // An infinite or NaN bias is ignored after the texture has been bound, leaving the unit's
    // previous bias in force.
    if (!std::isfinite(mipBias)) {
        return;
    }
    // This LOD bias belongs to the texture unit and not to the texture, which is why it is cached
    // in the unit's record.
    if (bitsOf(mipBias) != bitsOf(record.mipBias) && getGlCapabilities().hasMipLodBias) {
        gl().texEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, mipBias);
        record.mipBias = mipBias;
    }
}

void OpenGLGraphicsDevice::setTextureParams(TextureId texture, int32_t dimension, int32_t filter,
                                            int32_t wrap, int32_t anisotropy, bool hasMips, int32_t) {
    // Called for its effect: the texture needs a GL name before setTexture looks it up. The
    // parameters below go to whatever is bound on the active unit, so the texture is bound to unit
    // 0 first and remains there afterwards.
    getOrCreateGlTexture(texture);
    setTexture(2, 0, 0, texture, dimension, 0.0f);
    const uint32_t target = targetForDimension(dimension);
    if (target == 0) {
        return;
    }
    const GlCapabilities& caps = getGlCapabilities();
    // The request is raised to at least 1 and cut to the driver's limit: with a limit of 8, 0
    // becomes 1 and 16 becomes 8.
    if (caps.hasAnisotropicFilter && target != GL_TEXTURE_3D) {
        gl().texParameterf(target, GL_TEXTURE_MAX_ANISOTROPY,
                           static_cast<float>(std::min(caps.maxAnisotropy, std::max(1, anisotropy))));
    }
    // Only the value 1 clamps; any other wrap value repeats. The R direction is set just for
    // volume and cube textures.
    const int32_t wrapMode = static_cast<int32_t>(wrap == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    gl().texParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl().texParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP) {
        gl().texParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    }
    if (filter == 2 && !hasMips) {
        filter = 1;
    }
    constexpr uint32_t kMipFilters[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                         GL_LINEAR_MIPMAP_LINEAR};
    const uint32_t magnification = filter == 0 ? GL_NEAREST : GL_LINEAR;
    // A mipmap filter on a texture without mips would make it incomplete, and GL would not sample
    // it, so such a texture minifies with its magnification filter. With mips, filter 1 gives
    // GL_LINEAR and GL_LINEAR_MIPMAP_NEAREST.
    const uint32_t minification = hasMips ? kMipFilters[std::clamp(filter, 0, 2)] : magnification;
    gl().texParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<int32_t>(magnification));
    gl().texParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<int32_t>(minification));
}

// Works on the active texture unit without selecting it, so the caller must have selected the same
// unit. The matrix is loaded on each call, while coordinate generation is changed only when the
// mode differs from the unit's record.
void OpenGLGraphicsDevice::setTextureTransform(int32_t unit, int32_t, int32_t mode, bool,
                                               const Matrix4x4& matrix) {
    if (unit < 0 || unit >= kMaxTextureUnitRecords) {
        return;
    }
    if (unit < getGlCapabilities().maxTextureImageUnits) {
        gl().matrixMode(GL_TEXTURE);
        gl().loadMatrixf(matrix.m);
        // The model-view matrix mode is restored at once, so that later matrix calls do not land
        // in the texture matrix.
        gl().matrixMode(GL_MODELVIEW);
    }
    // With this shader stage active generation is turned off whatever mode was asked for. The
    // record then holds 0, so a later call without the stage enables the wanted mode again.
    if (isShaderStageActive(1)) {
        mode = 0;
    }
    TextureUnitRecord& record = textureUnits[unit];
    if (record.texGen == mode) {
        return;
    }
    const auto generate = [](uint32_t coordinate, uint32_t generation) {
        gl().texGeni(coordinate, GL_TEXTURE_GEN_MODE, static_cast<int32_t>(generation));
    };
    switch (mode) {
    case 0:
        gl().disable(GL_TEXTURE_GEN_S);
        gl().disable(GL_TEXTURE_GEN_T);
        gl().disable(GL_TEXTURE_GEN_R);
        break;
    // Sphere mapping yields two coordinates only, so R generation is switched off in case an
    // earlier mode left it on.
    case 1:
        generate(GL_S, GL_SPHERE_MAP);
        generate(GL_T, GL_SPHERE_MAP);
        gl().enable(GL_TEXTURE_GEN_S);
        gl().enable(GL_TEXTURE_GEN_T);
        gl().disable(GL_TEXTURE_GEN_R);
        break;
    case 2: {
        // GL's default object planes already pass x to S and y to T, but the default for R is all
        // zeros. This plane makes R equal z, so the coordinates become the object-space position.
        static const float kPlane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
        generate(GL_S, GL_OBJECT_LINEAR);
        generate(GL_T, GL_OBJECT_LINEAR);
        generate(GL_R, GL_OBJECT_LINEAR);
        gl().texGenfv(GL_R, GL_OBJECT_PLANE, kPlane);
        gl().enable(GL_TEXTURE_GEN_S);
        gl().enable(GL_TEXTURE_GEN_T);
        gl().enable(GL_TEXTURE_GEN_R);
        break;
    }
    case 3:
    case 4:
    case 5: {
        const uint32_t generation =
            mode == 3 ? GL_EYE_LINEAR : (mode == 4 ? GL_REFLECTION_MAP : GL_NORMAL_MAP);
        generate(GL_S, generation);
        generate(GL_T, generation);
        generate(GL_R, generation);
        gl().enable(GL_TEXTURE_GEN_S);
        gl().enable(GL_TEXTURE_GEN_T);
        gl().enable(GL_TEXTURE_GEN_R);
        break;
    }
    default:
        break;
    }
    record.texGen = mode;
}

// Words whose operation has its top bit clear, and the plain interpolation of kind 0, work
// everywhere. Kinds 1 and 2 need either combiner extension; kind 3 subtracts, which the
// four-operand form cannot express. Operation 0xE0 is kind 3 and so is refused without
// hasCombine3.
bool OpenGLGraphicsDevice::isCombinerWordSupported(uint32_t word) const {
    const uint32_t operation = (word >> 8) & 0xFFu;
    const uint32_t kind = (operation >> 5) & 3u;
    const GlCapabilities& caps = getGlCapabilities();
    return !((operation & 0x80u) != 0 && kind >= 1 && !caps.hasCombine3 && (!caps.hasCombine4 || kind == 3));
}

// Programs the active unit, which the caller must have selected. A word holds, from the top byte
// down, the scale, argument a, the operation and argument b: 0x01010100 means texture times
// previous at scale 1. Colour and alpha words are cached apart, so changing one does not resend
// the other.
void OpenGLGraphicsDevice::applyTextureEnvironment(int32_t unit, uint32_t rgbWord, uint32_t alphaWord) {
    TextureUnitRecord& record = textureUnits[unit];
    const bool hasCombine3 = getGlCapabilities().hasCombine3 != 0;
    const auto applyHalf = [&](uint32_t word, bool alpha) {
        const uint32_t combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
        const uint32_t source0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB;
        const uint32_t operand0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
        const uint32_t a = (word >> 16) & 0xFFu;
        const uint32_t b = word & 0xFFu;
        uint32_t operation = (word >> 8) & 0xFFu;
        const auto setArgument = [&](uint32_t index, uint32_t source, uint32_t operand) {
            gl().texEnvi(GL_TEXTURE_ENV, source0 + index, static_cast<int32_t>(source));
            gl().texEnvi(GL_TEXTURE_ENV, operand0 + index, static_cast<int32_t>(operand));
        };
        gl().texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<int32_t>(GL_COMBINE));
        if ((operation & 0x80u) == 0) {
            // GL_DOT3_RGB exists for the colour half only, so the alpha half falls back to
            // replace, which passes on argument a.
            if (alpha && (operation & 7u) == 6u) {
                operation = 0;
            }
            gl().texEnvi(GL_TEXTURE_ENV, combine, static_cast<int32_t>(kCombinerOperations[operation & 7u]));
            setArgument(0, kCombinerSources[a & 3u], operandFor(a, alpha));
            setArgument(1, kCombinerSources[b & 3u], operandFor(b, alpha));
        } else {
            // The low bits of the operation choose the third argument c, which is read as an alpha
            // value or its complement in both halves. Operation 0x81 is kind 0 with c from the
            // texture: a and b are blended by texture alpha.
            const uint32_t kind = (operation >> 5) & 3u;
            const uint32_t cSource = kCombinerSources[operation & 3u];
            const uint32_t cOperand = kCombinerOperands[((((operation >> 3) & 3u) * 2u) + 1u) & 3u];
            if (kind == 0 || hasCombine3) {
                gl().texEnvi(GL_TEXTURE_ENV, combine, static_cast<int32_t>(kThreeOperandOperations[kind]));
                setArgument(0, kCombinerSources[a & 3u], operandFor(a, alpha));
                setArgument(1, kCombinerSources[b & 3u], operandFor(b, alpha));
                setArgument(2, cSource, cOperand);
            } else {
                // GL_COMBINE4_NV computes arg0*arg1 + arg2*arg3. With a in 0, c in 1 and b in 2,
                // argument 3 must be one, which is made from GL_ZERO read through a one-minus
                // operand; the result is a*c + b. This order differs from the three-operand form,
                // where c is argument 2.
                gl().texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<int32_t>(GL_COMBINE4_NV));
                setArgument(0, kCombinerSources[a & 3u], operandFor(a, alpha));
                setArgument(2, kCombinerSources[b & 3u], operandFor(b, alpha));
                gl().texEnvi(GL_TEXTURE_ENV, combine, static_cast<int32_t>(kFourOperandOperations[kind]));
                setArgument(1, cSource, cOperand);
                gl().texEnvi(GL_TEXTURE_ENV, alpha ? GL_SOURCE3_ALPHA_NV : GL_SOURCE3_RGB_NV,
                             static_cast<int32_t>(GL_ZERO));
                gl().texEnvi(GL_TEXTURE_ENV, alpha ? GL_OPERAND3_ALPHA_NV : GL_OPERAND3_RGB_NV,
                             static_cast<int32_t>(alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE_MINUS_SRC_COLOR));
            }
        }
        // The top byte is the output scale as a plain number, so 0x02 doubles the result. GL
        // accepts 1, 2 and 4.
        gl().texEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, static_cast<float>(word >> 24));
    };
    if (record.rgbCombiner != static_cast<int64_t>(rgbWord)) {
        applyHalf(rgbWord, false);
        record.rgbCombiner = rgbWord;
    }
    if (record.alphaCombiner != static_cast<int64_t>(alphaWord)) {
        applyHalf(alphaWord, true);
        record.alphaCombiner = alphaWord;
    }
}

// A record of 0 means every target is already off. A positive one names the single enabled target,
// and -1 means unknown, so each target the driver has is disabled. The texture binding and its
// cached name are left as they are.
void OpenGLGraphicsDevice::disableTextureUnit(int32_t unit) {
    TextureUnitRecord& record = textureUnits[unit];
    if (record.target == 0) {
        return;
    }
    // No GL call is made while this shader stage is active; the unit is marked unknown, so the
    // real disabling is done by a later call without the stage.
    if (isShaderStageActive(2)) {
        record.target = -1;
        return;
    }
    selectTextureUnit(unit);
    if (record.target > 0) {
        gl().disable(targetForDimension(record.target));
    } else {
        for (int32_t dimension = 1; dimension <= 4; ++dimension) {
            if (dimension != 3 || getGlCapabilities().has3DTextures) {
                gl().disable(targetForDimension(dimension));
            }
        }
    }
    record.target = 0;
}

// Each of the three settings is compared with its cached value, where -1 stands for unknown and so
// differs from both on and off.
void OpenGLGraphicsDevice::setFixedFunctionLighting(bool on, bool separate, int32_t mode) {
    if (lightingEnabled != static_cast<int32_t>(on)) {
        if (on) {
            gl().enable(GL_LIGHTING);
        } else {
            gl().disable(GL_LIGHTING);
        }
        lightingEnabled = on ? 1 : 0;
    }
    // Separate specular is added after texturing instead of being multiplied by the texture. The
    // colour-sum enable is switched in the same step, so one cached flag covers both.
    if (separateSpecular != static_cast<int32_t>(separate)) {
        gl().lightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                         static_cast<int32_t>(separate ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR));
        constexpr uint32_t kColorSum = 0x8458;
        if (separate) {
            gl().enable(kColorSum);
        } else {
            gl().disable(kColorSum);
        }
        separateSpecular = separate ? 1 : 0;
    }
    if (colorMaterialMode != mode) {
        if (mode > 0 && mode < 3) {
            // The tracked components are chosen before tracking is enabled, since enabling it
            // writes the current colour into whichever components are selected at that moment.
            gl().colorMaterial(GL_FRONT_AND_BACK, kColorMaterialModes[mode]);
            gl().enable(GL_COLOR_MATERIAL);
        } else {
            gl().disable(GL_COLOR_MATERIAL);
            // The vertex colour overwrote the material colours.
            for (auto& color : materialColors) {
                std::fill(std::begin(color), std::end(color), -1.0f);
            }
        }
        colorMaterialMode = mode;
    }
}

void OpenGLGraphicsDevice::setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse,
                                       const ColorRGBA& specular, const ColorRGBA& emission,
                                       float shininess) {
    // The index order is ambient, diffuse, specular, emission, and materialColors uses the same
    // one. The invalidations at the end of this method rely on it: 3 is emission, 0 and 1 are
    // ambient and diffuse.
    const ColorRGBA* colors[4] = {&ambient, &diffuse, &specular, &emission};
    constexpr uint32_t kNames[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
    for (int i = 0; i < 4; ++i) {
        if (!sameColor(materialColors[i], *colors[i])) {
            gl().materialfv(GL_FRONT, kNames[i], &colors[i]->r);
            storeColor(materialColors[i], *colors[i]);
        }
    }
    // The input range 0 to 1 is spread over GL's 0 to 128, so 0.5 becomes 64 and 1.5 is clamped to
    // 128. The cache keeps the value as passed, before clamping.
    if (shininess != materialShininess) {
        gl().materialf(GL_FRONT, GL_SHININESS, std::clamp(shininess, 0.0f, 1.0f) * kGlShininessRange);
        materialShininess = shininess;
    }
    // While colour tracking is on, GL replaces these components with the vertex colour, so their
    // cached values cannot be trusted. Marking them makes the next setMaterial send them again.
    if (colorMaterialMode == 1) {
        std::fill(std::begin(materialColors[3]), std::end(materialColors[3]), -1.0f);
    } else if (colorMaterialMode == 2) {
        std::fill(std::begin(materialColors[0]), std::end(materialColors[0]), -1.0f);
        std::fill(std::begin(materialColors[1]), std::end(materialColors[1]), -1.0f);
    }
}

// Sent on each call with no cached copy. While colour tracking is on, GL also writes this colour
// into the tracked material components.
void OpenGLGraphicsDevice::setColor(const ColorRGBA& color) {
    gl().color4fv(&color.r);
}

void OpenGLGraphicsDevice::setLight(int32_t index, const DeviceLightRecord& light) {
    if (index < 0 || index >= kMaxLightRecords) {
        return;
    }
    const uint32_t name = GL_LIGHT0 + static_cast<uint32_t>(index);
    LightRecord& record = lightRecords[index];
    if (record.enabled != 1) {
        gl().enable(name);
        record.enabled = 1;
    }
    // GL reads a position with w = 0 as the direction towards the light, hence the sign change: a
    // vector of (0, -1, 0) is sent as (0, 1, 0, 0). Other lights are sent as points with w = 1.
    const bool directional = light.type == kLightTypeDirectional;
    const float position[4] = {directional ? -light.position.x : light.position.x,
                               directional ? -light.position.y : light.position.y,
                               directional ? -light.position.z : light.position.z, directional ? 0.0f : 1.0f};
    // GL transforms the position and the spot direction by the model-view matrix current at this
    // call. They are therefore sent every time, even when the values repeat, and the intended
    // matrix must be loaded beforehand.
    gl().lightfv(name, GL_POSITION, position);
    const bool spot = light.spotAngle > 0.0f;
    if (spot) {
        const float direction[4] = {light.spotDirection.x, light.spotDirection.y, light.spotDirection.z,
                                    0.0f};
        gl().lightfv(name, GL_SPOT_DIRECTION, direction);
    }
    gl().lightfv(name, GL_DIFFUSE, &light.color.r);
    gl().lightfv(name, GL_SPECULAR, &light.color.r);
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The light itself adds no ambient term; ambient light is set for the whole scene by
    // setAmbient.
    gl().lightfv(name, GL_AMBIENT, kBlack);
    // With the constant term at 1 the light fades as 1 / (1 + q*d*d): q = 0.25 at distance 2 gives
    // one half.
    if (light.quadraticAttenuation != record.quadraticAttenuation) {
        gl().lightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
        gl().lightf(name, GL_QUADRATIC_ATTENUATION, light.quadraticAttenuation);
        record.quadraticAttenuation = light.quadraticAttenuation;
    }
    // All lights that are not spots share the value -1, so the cutoff of 180, which means no cone,
    // is sent only when a light stops being a spot or its record differs.
    const float angle = spot ? light.spotAngle : -1.0f;
    if (angle != record.spotAngle) {
        if (spot) {
            // GL takes half the cone angle. A spot angle of 60 gives a cutoff of 30 and an
            // exponent of 8 - 60 * 0.04 = 5.6; narrower cones get a higher exponent, and from 200
            // upwards it would drop below 0 without the max.
            gl().lightf(name, GL_SPOT_CUTOFF, angle * kSpotCutoffFactor);
            gl().lightf(name, GL_SPOT_EXPONENT,
                        std::max(0.0f, kSpotExponentBase - angle * kSpotExponentFactor));
        } else {
            gl().lightf(name, GL_SPOT_CUTOFF, 180.0f);
        }
        record.spotAngle = angle;
    }
    // The state block receives the light on every call, whatever the GL caches above skipped.
    setupFixedFunctionLight(stateBlock.lights, index, light);
}

// Turns off this light and all later ones; a negative index counts as 0. Lights already recorded
// as off cost no GL call.
void OpenGLGraphicsDevice::disableLights(int32_t firstIndex) {
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t lights = std::min(getGlCapabilities().maxLights, kMaxLightRecords);
    for (int32_t i = std::max(0, firstIndex); i < lights; ++i) {
        if (lightRecords[i].enabled != 0) {
            gl().lightfv(GL_LIGHT0 + static_cast<uint32_t>(i), GL_DIFFUSE, kBlack);
            gl().disable(GL_LIGHT0 + static_cast<uint32_t>(i));
            lightRecords[i].enabled = 0;
        }
    }
    // The state block has its own number of lights, so its colours are blackened in a separate
    // loop that does not depend on the driver's limit.
    for (int32_t i = std::max(0, firstIndex); i < kMaxFixedFunctionLights; ++i) {
        stateBlock.lights.colors[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void OpenGLGraphicsDevice::setAmbient(const ColorRGBA& color) {
    if (!sameColor(ambientColor, color)) {
        gl().lightModelfv(GL_LIGHT_MODEL_AMBIENT, &color.r);
        storeColor(ambientColor, color);
    }
    // Stored outside the test, so the state block is current even when GL already has the colour.
    stateBlock.ambient = color;
}

void OpenGLGraphicsDevice::enableFog(const FogRecord& record) {
    // A mode outside 1 to 3 neither changes nor disables the fog; turning it off is the work of
    // disableFog. The other values are compared and sent one by one, each with its own cached
    // copy.
    if (record.mode != fog.mode && record.mode > 0 && record.mode < 4) {
        gl().fogi(GL_FOG_MODE, static_cast<int32_t>(kFogModes[record.mode]));
        gl().enable(GL_FOG);
        fog.mode = record.mode;
    }
    if (record.start != fog.start) {
        gl().fogf(GL_FOG_START, record.start);
        fog.start = record.start;
    }
    if (record.end != fog.end) {
        gl().fogf(GL_FOG_END, record.end);
        fog.end = record.end;
    }
    if (record.density != fog.density) {
        gl().fogf(GL_FOG_DENSITY, record.density);
        fog.density = record.density;
    }
    if (std::memcmp(&record.color, &fog.color, sizeof(record.color)) != 0) {
        gl().fogfv(GL_FOG_COLOR, &record.color.r);
        fog.color = record.color;
    }
}

// The cached mode and density are zeroed along with GL's, so the next enableFog sees a difference,
// enables fog again and resends any density other than 0. Start, end and colour keep their values
// in GL and in the cache.
void OpenGLGraphicsDevice::disableFog() {
    if (fog.mode != 0) {
        gl().fogf(GL_FOG_DENSITY, 0.0f);
        gl().disable(GL_FOG);
        fog.mode = 0;
        fog.density = 0.0f;
    }
}

} // namespace vireo

namespace vireo {

// Returns null when the count is out of range, a colour word is not supported by the driver, or a
// stage names a texture property missing from the sheet. A null sheet or a negative property skips
// that last test. A count of 0 is valid and gives a set that disables every unit when applied.
TextureCombinerSet* OpenGLGraphicsDevice::createTextureCombiners(int32_t count,
                                                                 const TextureEnvironmentRecord* environments,
                                                                 const PropertySheet* values) {
    if (count < 0 || count > getGlCapabilities().maxTextureUnits || (count > 0 && environments == nullptr)) {
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (!isCombinerWordSupported(environments[i].colorCombiner)) {
            return nullptr;
        }
        if (values != nullptr && environments[i].textureProperty >= 0 &&
            values->textures.find(environments[i].textureProperty) == values->textures.end()) {
            return nullptr;
        }
    }
    TextureCombinerSet* set = VIREO_NEW(TextureCombinerSet, kMemLabelGfxDevice);
    set->unitCount = count;
    // The set keeps the caller's pointer and copies no environments, so that array must outlive
    // the set.
    set->environments = environments;
    return set;
}

// Deletes the set and clears the caller's pointer; the environments are not owned by the set and
// are left alone.
void OpenGLGraphicsDevice::destroyTextureCombiners(TextureCombinerSet** set) {
    if (set == nullptr) {
        return;
    }
    VIREO_DELETE(*set, kMemLabelGfxDevice);
    *set = nullptr;
}

int32_t OpenGLGraphicsDevice::combinerUnitCount(const TextureCombinerSet& set) {
    return std::max(0, std::min(set.unitCount, getGlCapabilities().maxTextureUnits));
}

// Fills the first entries of both arrays and returns how many. The count is the room in the
// arrays; entries past the returned number are not touched.
int32_t OpenGLGraphicsDevice::resolveTextureCombiners(const TextureCombinerSet& set,
                                                      const PropertySheet* values, TextureUnitState* states,
                                                      ColorRGBA* colors, int32_t count) {
    const int32_t units = std::min(combinerUnitCount(set), count);
    for (int32_t i = 0; i < units; ++i) {
        states[i] = fillUnitState(set.environments[i], i, values);
        colors[i] = evaluateStageColor(set.environments[i].constantColor, values);
    }
    return units;
}

void OpenGLGraphicsDevice::setTextureCombiners(const TextureCombinerSet* set, const PropertySheet* values) {
    if (set == nullptr) {
        return;
    }
    const size_t count = static_cast<size_t>(combinerUnitCount(*set));
    const size_t bytes = count * (sizeof(TextureUnitState) + sizeof(ColorRGBA));
    // The number of units whose state and colour together fit into 2000 bytes. Larger sets use one
    // temporary heap block instead, with all states first and the colours directly behind them.
    constexpr size_t kStackUnits = kCombinerStackBytes / (sizeof(TextureUnitState) + sizeof(ColorRGBA));
    TextureUnitState stackStates[kStackUnits];
    ColorRGBA stackColors[kStackUnits] = {};
    void* heap = nullptr;
    TextureUnitState* states = stackStates;
    ColorRGBA* colors = stackColors;
    if (count > kStackUnits) {
        heap = VIREO_MALLOC(kMemLabelTemp, bytes);
        states = static_cast<TextureUnitState*>(heap);
        colors = reinterpret_cast<ColorRGBA*>(states + count);
        // Raw heap memory holds no objects yet, so the states are constructed in place before they
        // are assigned to.
        for (size_t i = 0; i < count; ++i) {
            new (&states[i]) TextureUnitState();
        }
    }
    resolveTextureCombiners(*set, values, states, colors, static_cast<int32_t>(count));
    // The copy carries the limited count, so the apply step stays within the resolved arrays and
    // the caller's set is not changed.
    TextureCombinerSet applied = *set;
    applied.unitCount = static_cast<int32_t>(count);
    setTextureCombinersWithUnitStates(&applied, states, colors);
    if (heap != nullptr) {
        VIREO_FREE(kMemLabelTemp, heap);
    }
}

void OpenGLGraphicsDevice::setTextureCombinersWithUnitStates(const TextureCombinerSet* set,
                                                             const TextureUnitState* states,
                                                             const ColorRGBA* colors) {
    if (set == nullptr) {
        return;
    }
    const GlCapabilities& caps = getGlCapabilities();
    const int32_t units = std::min(caps.maxTextureUnits, kMaxTextureUnitRecords);
    const int32_t count = std::min(set->unitCount, units);
    for (int32_t unit = 0; unit < count; ++unit) {
        const TextureBindingSettings& settings = states[unit].settings;
        // The flags hold the dimension in the low four bits and the coordinate generation mode in
        // the next four: 0x42 is a 2D texture with reflection mapping.
        const int32_t dimension = static_cast<int32_t>(settings.flags & 0xFu);
        setTexture(2, unit, settings.sampler, states[unit].texture, dimension, settings.mipBias);
        if (unit < 8) {
            selectTextureUnit(unit);
            setTextureTransform(unit, dimension, static_cast<int32_t>(settings.flags >> 4 & 0xFu),
                                (settings.flags & 0x100u) != 0, settings.matrix);
        }
        // setTexture selects no unit when the texture has no GL name, so the unit is selected here
        // before the environment calls, which act on the active unit.
        selectTextureUnit(unit);
        TextureUnitRecord& record = textureUnits[unit];
        const ColorRGBA& color = colors[unit];
        if (!sameColor(record.constantColor, color)) {
            storeColor(record.constantColor, color);
            gl().texEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, record.constantColor);
        }
        applyTextureEnvironment(unit, set->environments[unit].colorCombiner,
                                set->environments[unit].alphaCombiner);
    }
    // Units left over from an earlier, larger set are disabled, or their textures would still be
    // blended into the result.
    for (int32_t unit = count; unit < units; ++unit) {
        disableTextureUnit(unit);
    }
    // Unit 0 is left active, so later calls that select no unit do not change the last one used
    // here.
    if (caps.maxTextureImageUnits > 1) {
        selectTextureUnit(0);
    }
}

} // namespace vireo
