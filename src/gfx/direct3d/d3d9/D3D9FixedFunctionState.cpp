// The fixed-function key's reset and the native fixed-function path: the defaults the native pipeline is
// given once, and what an immediate-mode draw sends of the key, the lights, the material and the texture
// stages, each part only when it differs from what was sent last.
#include "core/containers/NumericHelpers.h"
#include "gfx/device/GraphicsDeviceState.h"
#include "gfx/direct3d/d3d9/D3D9FixedFunction.h"

#include <cstring>

namespace vireo {

using namespace host;

namespace {

// Drives Direct3D 9's built-in vertex pipeline from the engine's key, lights and transforms. A
// reset brings the key, the matrices and the record of sent values back to a known start and marks
// the defaults as pending. They are sent at once if there is a device, otherwise by the next
// applyFixedFunctionState that has one. That function then goes through world matrix, colour
// sources, material, lights, ambient colour, switches and texture stages in turn, comparing
// several of them with the cache passed in.
constexpr float kFixedDegreesToRadians = 3.14159265358979f / 180.0f;
constexpr uint32_t kFixedNativeLights = 8;
constexpr uint32_t kFixedNativeStages = 8;

const D3DMATRIX* fixedNative(const Matrix4x4& matrix) {
    // The memory is handed over as it is: column-major storage for column vectors has the same
    // layout as Direct3D's row-major storage for row vectors, so nothing is transposed. The
    // pointer is good only while the matrix lives.
    static_assert(sizeof(Matrix4x4) == sizeof(D3DMATRIX), "a matrix is 16 floats");
    return reinterpret_cast<const D3DMATRIX*>(matrix.m);
}

D3DCOLOR fixedColor(const float color[4]) {
    // Direct3D packs a colour as alpha, red, green, blue from the top byte down, while the array
    // holds red first and alpha last. Opaque red becomes 0xFFFF0000.
    return static_cast<D3DCOLOR>(unitFloatToByte(color[3])) << 24 |
           static_cast<D3DCOLOR>(unitFloatToByte(color[0])) << 16 |
           static_cast<D3DCOLOR>(unitFloatToByte(color[1])) << 8 |
           static_cast<D3DCOLOR>(unitFloatToByte(color[2]));
}

D3DLIGHT9 fixedNativeLight(const FixedFunctionLightRecord& record) {
    D3DLIGHT9 light{};
    light.Type = d3d9LightTypeFor(record.type);
    light.Diffuse = D3DCOLORVALUE{record.color[0], record.color[1], record.color[2], record.color[3]};
    light.Specular = light.Diffuse;
    // The light adds no ambient part, since the ambient colour goes to the device through its own
    // render state.
    light.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    light.Position = D3DVECTOR{record.position[0], record.position[1], record.position[2]};
    light.Direction = D3DVECTOR{record.direction[0], record.direction[1], record.direction[2]};
    if (light.Type != D3DLIGHT_POINT && light.Direction.x == 0.0f && light.Direction.y == 0.0f &&
        light.Direction.z == 0.0f) {
        // The interface refuses a light without a direction.
        light.Direction.z = 1.0f;
    }
    light.Range = record.range;
    light.Falloff = 1.0f;
    // The device divides by Attenuation0 + Attenuation1 * d + Attenuation2 * d * d, so the light
    // has full strength at distance 0 and falls off quadratically. With a factor of 0.25, half the
    // strength is left at distance 2.
    light.Attenuation0 = 1.0f;
    light.Attenuation1 = 0.0f;
    light.Attenuation2 = record.quadraticAttenuation;
    // Phi is the whole outer cone in radians, so the angle is not halved: 90 degrees gives about
    // 1.571. Theta, the inner cone, is a fraction of it.
    light.Phi = record.spotAngle * kFixedDegreesToRadians;
    light.Theta = light.Phi * kFixedSpotInnerFraction;
    return light;
}

void fixedSendColorMaterial(IDirect3DDevice9* device, uint32_t mode) {
    // With vertex colours switched off the device takes the material for all four terms, so the
    // source states may keep whatever they held.
    if (mode == kFixedColorMaterialNone) {
        device->SetRenderState(D3DRS_COLORVERTEX, 0);
        return;
    }
    // The vertex colour feeds either the emissive term alone or ambient and diffuse together;
    // specular comes from the material in both cases. All four sources are written, so nothing of
    // the mode before remains.
    const bool emission = mode == kFixedColorMaterialEmission;
    device->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, emission ? D3DMCS_MATERIAL : D3DMCS_COLOR1);
    device->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, emission ? D3DMCS_MATERIAL : D3DMCS_COLOR1);
    device->SetRenderState(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
    device->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, emission ? D3DMCS_COLOR1 : D3DMCS_MATERIAL);
    device->SetRenderState(D3DRS_COLORVERTEX, 1);
}

void fixedSendLights(IDirect3DDevice9* device, const FixedFunctionLightState& lighting,
                     FixedFunctionCache& cache) {
    // Active lights are packed from index 0, so the count alone says which are on: 3 gives the
    // mask 111 in binary. Going from 5 lights to 3 sends lights 0 to 2 again and switches 3 and 4
    // off. The shift needs a count from 0 to 31.
    const uint32_t active = (1u << static_cast<uint32_t>(lighting.lightCount)) - 1u;
    const uint32_t before = (1u << static_cast<uint32_t>(cache.lightCount)) - 1u;
    for (uint32_t i = 0; i < kFixedNativeLights; ++i) {
        const uint32_t bit = 1u << i;
        if ((active & bit) != 0) {
            const D3DLIGHT9 light = fixedNativeLight(lighting.lights[i]);
            device->SetLight(i, &light);
            // The light's values are resent on each call, but it is switched on only if it was off
            // before.
            if ((before & bit) == 0) {
                device->LightEnable(i, 1);
            }
        } else if ((before & bit) != 0) {
            device->LightEnable(i, 0);
        }
    }
    cache.lightCount = lighting.lightCount;
}

// The stage's texture transform: its matrix, or for object-linear coordinates (generated from the camera-
// space position) the matrix after the way back from camera space to object space.
Matrix4x4 fixedStageTransform(const Matrix4x4& textureMatrix, uint32_t source,
                              const TransformState& transforms) {
    if (source != kFixedSourceObjectLinear) {
        return textureMatrix;
    }
    // Camera space is the modelview's with z negated (the native view transform).
    Matrix4x4 toCamera = transforms.modelViewMatrix;
    // Element column * 4 + 2 is row 2 of a column, so the loop flips the z that a transformed
    // point comes out with.
    for (int column = 0; column < 4; ++column) {
        toCamera.m[column * 4 + 2] = -toCamera.m[column * 4 + 2];
    }
    Matrix4x4 fromCamera;
    invertMatrix4x4(toCamera, fromCamera);
    Matrix4x4 result;
    // The product works from right to left: the generated camera-space position first goes back to
    // object space and then through the texture matrix.
    multiplyMatrix4x4(textureMatrix, fromCamera, result);
    return result;
}

void fixedSendStages(IDirect3DDevice9* device, const FixedFunctionKey& key, const FixedFunctionKey& previous,
                     const FixedFunctionLightState& lighting, const TransformState& transforms,
                     const BuiltinStateBlock& base, bool programBound) {
    const uint32_t stageCount = key.bits(kFixedKeyStageCountFirst, 4);
    for (uint32_t j = 0; j < stageCount && j < kFixedNativeStages; ++j) {
        const uint32_t source = key.bits(kFixedKeyTexCoordSourceFirst + 3 * j, 3);
        const uint32_t kind = key.bits(kFixedKeyTextureMatrixFirst + 2 * j, 2);
        // A vertex program writes the coordinates itself, so with one bound the stage picks the
        // set of its own number and its transform stays off.
        device->SetTextureStageState(j, D3DTSS_TEXCOORDINDEX,
                                     programBound ? j : d3d9TexCoordIndexFor(source, j));
        uint32_t flags = 0;
        if (!programBound) {
            flags = d3d9TextureTransformFlagsFor(kind);
            // Bit j stands for stage j. The flag makes the device divide the coordinates by the
            // last one.
            if ((lighting.projectedStages >> j & 1u) != 0) {
                flags |= D3DTTFF_PROJECTED;
            }
        }
        device->SetTextureStageState(j, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
        if (!programBound) {
            const Matrix4x4 transform = fixedStageTransform(base.textureStages[j].matrix, source, transforms);
            device->SetTransform(D3DTS_TEXTURE0 + j, fixedNative(transform));
        }
    }
    const uint32_t previousCount = previous.bits(kFixedKeyStageCountFirst, 4);
    // A change in the count puts the stages above it back to plain coordinates: going from 3
    // stages to 1 resets stages 1 to 7. This relies on previous being the key from before the
    // draw.
    if (stageCount != previousCount) {
        for (uint32_t j = stageCount; j < kFixedNativeStages; ++j) {
            device->SetTextureStageState(j, D3DTSS_TEXCOORDINDEX, j);
            device->SetTextureStageState(j, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        }
    }
}

} // namespace

D3DLIGHTTYPE d3d9LightTypeFor(int32_t recordType) {
    // Record types other than spot and directional become point lights, which need neither a
    // direction nor a cone.
    switch (recordType) {
    case kFixedLightSpot:
        return D3DLIGHT_SPOT;
    case kFixedLightDirectional:
        return D3DLIGHT_DIRECTIONAL;
    default:
        return D3DLIGHT_POINT;
    }
}

uint32_t d3d9TexCoordIndexFor(uint32_t source, uint32_t stage) {
    // The result holds the way of generating coordinates in its high bits and the set number in
    // its low ones. Object-linear and eye-linear both start from the camera-space position; the
    // matrix from fixedStageTransform tells them apart.
    switch (source) {
    case kFixedSourceSphereMap:
        return D3DTSS_TCI_SPHEREMAP | stage;
    case kFixedSourceObjectLinear:
    case kFixedSourceEyeLinear:
        return D3DTSS_TCI_CAMERASPACEPOSITION | stage;
    case kFixedSourceCubeReflection:
        return D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | stage;
    case kFixedSourceCubeNormal:
        return D3DTSS_TCI_CAMERASPACENORMAL | stage;
    default:
        // The immediate vertex carries the same coordinates in every set.
        return stage;
    }
}

uint32_t d3d9TextureTransformFlagsFor(uint32_t kind) {
    // Identity, two outputs, three, four.
    static constexpr uint32_t kFlags[4] = {D3DTTFF_DISABLE, 2, 3, D3DTTFF_COUNT4};
    // The mask keeps the index inside the table. The plain 2 and 3 in it are the values of the
    // two- and three-coordinate flags.
    return kFlags[kind & 3u];
}

float d3d9SpotPhiRadians(float spotAngleDegrees) {
    return spotAngleDegrees * kFixedDegreesToRadians;
}

void resetFixedFunctionLightState(FixedFunctionLightState& lighting) {
    lighting.material = D3DMATERIAL9{};
    for (int i = 0; i < 4; ++i) {
        lighting.ambient[i] = 0.0f;
        lighting.clampedAmbient[i] = 0.0f;
    }
    lighting.lightCount = 0;
    lighting.projectedStages = 0;
    lighting.normalScaling = -1;
    lighting.defaultsPending = 0;
}

void resetFixedFunctionState(IDirect3DDevice9* device, TransformState& transforms, BuiltinStateBlock& base,
                             FixedFunctionKey& key, FixedFunctionLightState& lighting,
                             FixedFunctionCache& cache) {
    key = FixedFunctionKey{};
    resetFixedFunctionLightState(lighting);
    // The matrices must be identity before the defaults go out below, because
    // applyFixedFunctionDefaults reads them.
    transforms.worldMatrix.setIdentity();
    transforms.projectionMatrix.setIdentity();
    transforms.modelViewMatrix.setIdentity();
    base.viewMatrix.setIdentity();
    base.deviceProjectionMatrix.setIdentity();
    base.viewProjectionMatrix.setIdentity();
    transforms.dirtyBits = 7;
    cache.key = FixedFunctionKey{};
    cache.lightCount = 0;
    cache.vertexShader = nullptr;
    // An ordinary colour has no negative channel, so the first comparison in
    // applyFixedFunctionState finds a difference and sends the ambient colour even when it is
    // black.
    for (float& channel : cache.ambient) {
        channel = -1.0f;
    }
    // Has to follow resetFixedFunctionLightState, which clears the mark. Without a device it stays
    // set until applyFixedFunctionState is given one.
    lighting.defaultsPending = 1;
    if (device != nullptr) {
        applyFixedFunctionDefaults(lighting, transforms, device, base);
    }
}

void applyFixedFunctionDefaults(FixedFunctionLightState& lighting, TransformState& transforms,
                                IDirect3DDevice9* device, const BuiltinStateBlock& base) {
    lighting.defaultsPending = 0;
    // The world slot takes the whole modelview, which leaves the view slot with nothing but a flip
    // of z.
    device->SetTransform(D3DTS_WORLD, fixedNative(transforms.modelViewMatrix));
    Matrix4x4 view;
    view.setIdentity();
    view.m[10] = -1.0f;
    device->SetTransform(D3DTS_VIEW, fixedNative(view));
    // As every projection is sent: with view-space z turned over, which the view's negated z undoes.
    Matrix4x4 projection = base.deviceProjectionMatrix;
    // Elements 8 to 11 are the third column, the one multiplied by z. A point at z = -5 leaves the
    // view transform with 5, and the negated column times 5 equals the original column times -5.
    for (int i = 8; i < 12; ++i) {
        projection.m[i] = -projection.m[i];
    }
    device->SetTransform(D3DTS_PROJECTION, fixedNative(projection));
    device->SetRenderState(D3DRS_COLORVERTEX, 0);
    for (uint32_t i = 0; i < kFixedNativeLights; ++i) {
        device->LightEnable(i, 0);
    }
    device->SetRenderState(D3DRS_AMBIENT, 0);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    device->SetRenderState(D3DRS_SPECULARENABLE, 0);
    for (uint32_t stage = 0; stage < kFixedNativeStages; ++stage) {
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    }
}

void applyFixedFunctionState(IDirect3DDevice9* device, TransformState& transforms,
                             const BuiltinStateBlock& base, const FixedFunctionKey& key,
                             FixedFunctionLightState& lighting, FixedFunctionCache& cache, bool programBound,
                             bool) {
    if (device == nullptr) {
        return;
    }
    // Must come before the other steps, because the defaults switch off lights and stages that
    // those steps may switch on.
    if (lighting.defaultsPending != 0) {
        applyFixedFunctionDefaults(lighting, transforms, device, base);
    }
    if (!programBound) {
        device->SetTransform(D3DTS_WORLD, fixedNative(transforms.modelViewMatrix));
    }
    const uint32_t colorMaterial = key.bits(kFixedKeyColorMaterialFirst, 3);
    if (colorMaterial != cache.key.bits(kFixedKeyColorMaterialFirst, 3)) {
        if (colorMaterial > kFixedColorMaterialAmbientDiffuse) {
            return;
        }
        fixedSendColorMaterial(device, colorMaterial);
    }
    const bool lightingOn = key.bit(kFixedKeyLighting);
    // Only native lighting reads the material, so it is not sent when a program is bound or
    // lighting is off.
    if (!programBound && lightingOn) {
        device->SetMaterial(&lighting.material);
    }
    fixedSendLights(device, lighting, cache);
    if (std::memcmp(cache.ambient, lighting.ambient, sizeof(cache.ambient)) != 0) {
        device->SetRenderState(D3DRS_AMBIENT, fixedColor(lighting.ambient));
        std::memcpy(cache.ambient, lighting.ambient, sizeof(cache.ambient));
    }
    for (const auto& [bit, state] : {std::pair{kFixedKeyLighting, D3DRS_LIGHTING},
                                     std::pair{kFixedKeySeparateSpecular, D3DRS_SPECULARENABLE},
                                     std::pair{kFixedKeyNormalize, D3DRS_NORMALIZENORMALS}}) {
        if (key.bit(bit) != cache.key.bit(bit)) {
            device->SetRenderState(state, key.bit(bit) ? 1 : 0);
        }
    }
    // The cache still holds the old key here, which fixedSendStages needs to see a changed stage
    // count, so this has to run before the key is stored below.
    fixedSendStages(device, key, cache.key, lighting, transforms, base, programBound);
    if (!programBound) {
        // Program binding puts the native vertex shader back to none itself; only an emulating program
        // left in force (the cache's) needs taking away.
        if (cache.vertexShader != nullptr) {
            device->SetVertexShader(nullptr);
            cache.vertexShader = nullptr;
        }
        cache.key = key;
    }
}

} // namespace vireo
