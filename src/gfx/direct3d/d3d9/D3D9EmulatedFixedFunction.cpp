// What an ordinary draw without a vertex program sends before it draws: the emulating program of the key
// and the constants and texture-stage states it reads (the registers of D3D9FixedFunctionPrograms.h).
#include "gfx/device/GraphicsDeviceState.h"
#include "gfx/direct3d/d3d9/D3D9FixedFunctionPrograms.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"

#include <cmath>

namespace vireo {

using namespace host;

namespace {

constexpr int32_t kEmulatedVertexKind = 1;
// Light types 0, 1 and 2 have a group each, and the fourth takes every other type.
constexpr int32_t kEmulatedLightGroups = 4;
constexpr float kEmulatedDegreesToRadians = 3.14159265358979f / 180.0f;

// Fills one whole register in the cache; nothing reaches the device until the cache is flushed.
void emulatedVector(ShaderConstantCache& cache, int32_t reg, float x, float y, float z, float w) {
    const float values[4] = {x, y, z, w};
    ShaderConstantCache::setRegisters(cache, reg, values, 1);
}

// Writes the matrices the emulating program reads. The model-view-projection matrix goes through
// setMatrix and is stored by rows, while the model-view matrix is copied as it lies in memory, one
// column per register.
void emulatedTransforms(D3D9GraphicsDevice& device, const TransformState& transforms,
                        const BuiltinStateBlock& base, const FixedFunctionLightState& lighting,
                        uint32_t flags) {
    ShaderConstantCache& cache = device.vertexConstants();
    Matrix4x4 mvp;
    multiplyMatrix4x4(base.deviceProjectionMatrix, transforms.modelViewMatrix, mvp);
    device.alignToPixelCentres(mvp);
    ShaderConstantCache::setMatrix(device.constantWriteTarget(), kEmulatedVertexKind, kFixedRegisterMvp, mvp);
    ShaderConstantCache::setRegisters(cache, kFixedRegisterModelView, transforms.modelViewMatrix.m, 4);
    // The inverse is costly, so it is worked out only when the chosen program's flags ask for it.
    if ((flags & kFragmentFlagNormalMatrix) != 0) {
        Matrix4x4 inverse;
        invertAffineMatrix4x4(transforms.modelViewMatrix, inverse);
        float scale = 1.0f;
        // A world scale of 2 halves the rows of the inverse; multiplying by the length of the
        // world matrix's first column brings them back to unit length.
        if (lighting.normalScaling == 1) {
            const float* w = transforms.worldMatrix.m;
            scale = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
        }
        // The inverse's rows: the columns of the inverse transpose, which turns normals into view space.
        float rows[12];
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) {
                // Reads across the column-ordered matrix: row 1, column 2 is taken from m[9] and
                // lands in rows[6].
                rows[row * 4 + column] = inverse.m[column * 4 + row] * scale;
            }
        }
        ShaderConstantCache::setRegisters(cache, kFixedRegisterNormalMatrix, rows, 3);
    }
    // The light stride in w is the same constant that scales the group starts in emulatedLights,
    // so the two have to stay in step.
    emulatedVector(cache, kFixedRegisterConstants, 0.0f, kFixedConstantHalf, 1.0f, kFixedConstantLightStride);
}

void emulatedMaterial(ShaderConstantCache& cache, const FixedFunctionKey& key,
                      const FixedFunctionLightState& lighting) {
    const D3DMATERIAL9& m = lighting.material;
    const float* a = lighting.clampedAmbient;
    const uint32_t colorMaterial = key.bits(kFixedKeyColorMaterialFirst, 3);
    // When the vertex colour stands for ambient and diffuse, the register holds the scene's
    // ambient light alone, without the material's ambient or emissive colour.
    if (colorMaterial == kFixedColorMaterialAmbientDiffuse) {
        emulatedVector(cache, kFixedRegisterAmbient, a[0], a[1], a[2], a[3]);
    } else {
        // The emissive colour is folded into the ambient sum, except when the vertex colour
        // supplies the emission. For example, ambient 0.5 times light 0.4 plus emissive 0.1 gives
        // 0.3.
        const bool emissive = colorMaterial != kFixedColorMaterialEmission;
        emulatedVector(cache, kFixedRegisterAmbient, m.Ambient.r * a[0] + (emissive ? m.Emissive.r : 0.0f),
                       m.Ambient.g * a[1] + (emissive ? m.Emissive.g : 0.0f),
                       m.Ambient.b * a[2] + (emissive ? m.Emissive.b : 0.0f), m.Ambient.a * a[3]);
    }
    emulatedVector(cache, kFixedRegisterDiffuse, m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a);
    // The specular power travels in w in place of the specular alpha.
    emulatedVector(cache, kFixedRegisterSpecular, m.Specular.r, m.Specular.g, m.Specular.b, m.Power);
    emulatedVector(cache, kFixedRegisterEmissive, m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a);
}

int32_t emulatedLightGroup(int32_t type) {
    // Negative and unknown types also fall into group 3, so each active light belongs to exactly
    // one group.
    return type >= 0 && type < kEmulatedLightGroups - 1 ? type : kEmulatedLightGroups - 1;
}

// The active lights grouped by type from c60 on, with their counts in i0..i3 and each group's first
// register (relative to c60) in c47.
void emulatedLights(IDirect3DDevice9* native, ShaderConstantCache& cache,
                    const FixedFunctionLightState& lighting) {
    // Integer shader constants come in fours; the count goes in the first component and the other
    // three stay 0.
    int32_t counts[kEmulatedLightGroups][4] = {};
    float firsts[kEmulatedLightGroups] = {};
    int32_t slot = 0;
    const int32_t active = std::clamp(lighting.lightCount, 0, kFixedFunctionLightSlots);
    // One pass over the lights per group packs each group together, keeping the lights' order
    // within it. Types 2, 0, 2 give counts 1, 0, 2, 0 and starts of 0, 1, 1 and 3 strides; an
    // empty group shares its start with the next one.
    for (int32_t group = 0; group < kEmulatedLightGroups; ++group) {
        firsts[group] = static_cast<float>(slot) * kFixedConstantLightStride;
        for (int32_t i = 0; i < active; ++i) {
            const FixedFunctionLightRecord& light = lighting.lights[i];
            if (emulatedLightGroup(light.type) != group) {
                continue;
            }
            // The fragments take the direction towards the light as a unit vector.
            const float* d = light.direction;
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // A direction of zero length becomes the zero vector instead of dividing by zero.
            const float inverse = length > 0.0f ? 1.0f / length : 0.0f;
            float spotScale = 0.0f;
            float spotOffset = 0.0f;
            if (light.type == kFixedLightSpot) {
                const float angle = light.spotAngle * kEmulatedDegreesToRadians;
                spotOffset = std::cos(angle * kFixedSpotOuter);
                const float inner = std::cos(angle * kFixedSpotInner);
                // Scale and offset turn a cosine c into (c - offset) * scale, which is 0 at the
                // outer angle and 1 at the inner. With cosines 0.5 and 0.75 the scale is 4, so
                // 0.625 gives 0.5. Equal cosines give a scale of 0 and avoid the division.
                spotScale = inner != spotOffset ? 1.0f / (inner - spotOffset) : 0.0f;
            }
            // Four registers: position, reversed direction, colour, then the spot and distance
            // terms. The range is squared so that it can be compared with a squared distance
            // without a root.
            const float registers[16] = {light.position[0],
                                         light.position[1],
                                         light.position[2],
                                         1.0f,
                                         -d[0] * inverse,
                                         -d[1] * inverse,
                                         -d[2] * inverse,
                                         0.0f,
                                         light.color[0],
                                         light.color[1],
                                         light.color[2],
                                         1.0f,
                                         spotScale,
                                         spotOffset,
                                         light.range * light.range,
                                         light.quadraticAttenuation};
            ShaderConstantCache::setRegisters(cache, kFixedRegisterLights + slot * kFixedRegistersPerLight,
                                              registers, kFixedRegistersPerLight);
            ++counts[group][0];
            ++slot;
        }
    }
    // The integer counts go straight to the device, while the float registers wait in the cache
    // for the flush.
    native->SetVertexShaderConstantI(0, &counts[0][0], kEmulatedLightGroups);
    emulatedVector(cache, kFixedRegisterLightGroups, firsts[0], firsts[1], firsts[2], firsts[3]);
}

void emulatedStages(IDirect3DDevice9* native, ShaderConstantCache& cache, const FixedFunctionKey& key,
                    const FixedFunctionKey& previous, const FixedFunctionLightState& lighting,
                    const BuiltinStateBlock& base) {
    // The four-bit field can hold up to 15, so it is limited to the stages that exist.
    const uint32_t stages = std::min<uint32_t>(key.bits(kFixedKeyStageCountFirst, 4), kFixedFunctionStages);
    for (uint32_t j = 0; j < stages; ++j) {
        // Each stage has two bits in the key. An identity matrix is not uploaded, so its registers
        // may hold old values.
        if (key.bits(kFixedKeyTextureMatrixFirst + 2 * j, 2) != kFixedMatrixIdentity) {
            ShaderConstantCache::setRegisters(
                cache, kFixedRegisterTextureMatrices + kFixedRegistersPerMatrix * static_cast<int32_t>(j),
                base.textureStages[j].matrix.m, kFixedRegistersPerMatrix);
        }
        native->SetTextureStageState(j, D3DTSS_TEXCOORDINDEX, j);
        // A projected stage has its coordinates divided by the last one when the texture is
        // sampled.
        native->SetTextureStageState(j, D3DTSS_TEXTURETRANSFORMFLAGS,
                                     (lighting.projectedStages >> j & 1u) != 0 ? D3DTTFF_PROJECTED : 0);
    }
    // Stages past the end are reset just when the count differs from the previous draw's, which
    // relies on cache.key still being the old key here.
    if (stages != previous.bits(kFixedKeyStageCountFirst, 4)) {
        for (uint32_t j = stages; j < kFixedFunctionStages; ++j) {
            native->SetTextureStageState(j, D3DTSS_TEXCOORDINDEX, j);
            native->SetTextureStageState(j, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        }
    }
}

} // namespace

// Selects the program for the key, then writes what that program reads. The float constants stay
// in the device's vertex cache until it is flushed. A bound vertex program or a missing device
// makes it do nothing.
void applyEmulatedFixedFunctionState(D3D9GraphicsDevice& device, IDirect3DDevice9* native,
                                     TransformState& transforms, const BuiltinStateBlock& base,
                                     FixedFunctionKey& key, const FixedFunctionLightState& lighting,
                                     FixedFunctionCache& cache, bool programBound) {
    if (programBound || native == nullptr) {
        return;
    }
    // No transposing is needed: column order with column vectors lies in memory just as Direct3D's
    // row order with row vectors does.
    native->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(transforms.modelViewMatrix.m));
    const bool lit = key.bit(kFixedKeyLighting);
    if (lit) {
        uint32_t kinds = 0;
        const int32_t active = std::clamp(lighting.lightCount, 0, kFixedFunctionLightSlots);
        for (int32_t i = 0; i < active; ++i) {
            const int32_t type = lighting.lights[i].type;
            if (type >= kFixedLightSpot && type <= kFixedLightPoint) {
                kinds |= 1u << static_cast<uint32_t>(type);
            }
        }
        // The kinds of active lights are part of the key, one bit per type, so they must be set
        // before the program is looked up. The key is the caller's own and keeps the change.
        key.setBits(kFixedKeyLightKindFirst, 3, kinds);
    }
    const FixedFunctionProgram program = getFixedFunctionVertexProgram(key, native);
    if (program.shader != cache.vertexShader) {
        native->SetVertexShader(program.shader);
        cache.vertexShader = program.shader;
    }
    // The texture stages add the program's specular colour only while specular is on.
    if (key.bit(kFixedKeySeparateSpecular) != cache.key.bit(kFixedKeySeparateSpecular)) {
        native->SetRenderState(D3DRS_SPECULARENABLE, key.bit(kFixedKeySeparateSpecular) ? 1 : 0);
    }
    ShaderConstantCache& constants = device.vertexConstants();
    emulatedTransforms(device, transforms, base, lighting, program.flags);
    if (lit) {
        emulatedMaterial(constants, key, lighting);
        // This records the ambient colour as given, while emulatedMaterial computes with the
        // clamped one.
        for (int i = 0; i < 4; ++i) {
            cache.ambient[i] = lighting.ambient[i];
        }
        emulatedLights(native, constants, lighting);
    }
    emulatedStages(native, constants, key, cache.key, lighting, base);
    // Stored last, because the specular test and emulatedStages compare the new key with the
    // previous draw's.
    cache.key = key;
}

} // namespace vireo
