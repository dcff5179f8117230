// The Direct3D 11 device's transforms, the fixed-function parameters it hands its programs as built-in
// vectors, fog, texture transforms and the immediate-mode attributes that are only stored.
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d11/D3D11Caps.h"

#include <algorithm>

namespace vireo {

namespace {

// The fourth component is a free slot, not always alpha: setMaterial passes 1 for ambient and
// emissive and the specular power for specular.
Vector4 transformsVector(const ColorRGBA& color, float w) {
    return {color.r, color.g, color.b, w};
}

// Generated coordinates are numbered after the vertex sets: the generation mode plus 7.
constexpr uint32_t kTransformsGeneratedBase = 7;
// Projected lookups are only considered for this dimension in setTextureTransform.
constexpr int32_t kTransformsPlainDimension = 2;

} // namespace

void D3D11GraphicsDevice::setWorldMatrix(const Matrix4x4& matrix) {
    // The matrix is kept twice. getWorldMatrix returns the copy in m_transforms, and the dirty bit
    // tells its users that the copy has changed.
    m_transforms.worldMatrix = matrix;
    worldMatrix = matrix;
    m_transforms.dirtyBits |= kD3D11TransformWorldDirty;
}

void D3D11GraphicsDevice::setViewMatrix(const Matrix4x4& matrix) {
    // Setting the view also resets the device's own worldMatrix to identity, so a world matrix
    // meant to last there has to be set after the view.
    m_transforms.setViewMatrix(matrix, stateBlock);
    worldMatrix.setIdentity();
}

void D3D11GraphicsDevice::setProjectionMatrix(const Matrix4x4& matrix) {
    projectionMatrix = matrix;
    m_transforms.projectionMatrix = matrix;
    // The matrix as given stays in projectionMatrix, and a second copy is adjusted to the device's
    // conventions. The adjustment comes before the product, so viewProjectionMatrix holds the
    // adjusted form.
    stateBlock.deviceProjectionMatrix = matrix;
    adjustProjectionForDevice(stateBlock.deviceProjectionMatrix.m, isOpenGLStyle != 0, invertProjection != 0);
    multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, stateBlock.viewMatrix,
                      stateBlock.viewProjectionMatrix);
    m_transforms.dirtyBits |= kD3D11TransformProjectionDirty;
}

const Matrix4x4* D3D11GraphicsDevice::getWorldMatrix() {
    return &m_transforms.worldMatrix;
}

const Matrix4x4* D3D11GraphicsDevice::getProjectionMatrix() {
    return &projectionMatrix;
}

const Matrix4x4* D3D11GraphicsDevice::getDeviceProjectionMatrix() {
    return &stateBlock.deviceProjectionMatrix;
}

void D3D11GraphicsDevice::getWorldViewMatrix(Matrix4x4& out) {
    // The product is brought up to date on request, so it has to be refreshed before it is copied
    // out.
    m_transforms.updateModelView(stateBlock.viewMatrix);
    out = m_transforms.modelViewMatrix;
}

void D3D11GraphicsDevice::setFixedFunctionLighting(bool on, bool separateSpecular,
                                                   int32_t colorMaterialMode) {
    m_fixedKey.lighting = on ? 1 : 0;
    // Separate specular counts only while lighting is on, so unlit states do not differ in the key
    // by a flag without effect.
    m_fixedKey.separateSpecular = on && separateSpecular ? 1 : 0;
    m_fixedKey.colorMaterialMode = static_cast<uint32_t>(colorMaterialMode);
}

void D3D11GraphicsDevice::setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse,
                                      const ColorRGBA& specular, const ColorRGBA& emissive, float shininess) {
    m_builtinVectors[kD3D11VectorMaterialAmbient] = transformsVector(ambient, 1.0f);
    m_builtinVectors[kD3D11VectorMaterialDiffuse] = transformsVector(diffuse, diffuse.a);
    // A NaN shininess takes no power rather than an undefined one.
    const float clamped = shininess >= 0.0f ? std::min(shininess, 1.0f) : 0.0f;
    // The power travels in w. A shininess of 0.5 gives half of kD3D11MaxSpecularPower, anything
    // above 1 the full power, and a negative one 0.
    m_builtinVectors[kD3D11VectorMaterialSpecular] =
        transformsVector(specular, clamped * kD3D11MaxSpecularPower);
    m_builtinVectors[kD3D11VectorEmissive] = transformsVector(emissive, 1.0f);
}

void D3D11GraphicsDevice::setColor(const ColorRGBA& color) {
    m_builtinVectors[kD3D11VectorConstantColor] = transformsVector(color, color.a);
}

void D3D11GraphicsDevice::setLight(int32_t index, const DeviceLightRecord& light) {
    // Both limits are needed: the capability may be lower than the size of the light arrays, or
    // higher.
    if (index < 0 || index >= getGraphicsCaps().maxLights || index >= kMaxFixedFunctionLights) {
        return;
    }
    setupFixedFunctionLight(stateBlock.lights, index, light);
}

void D3D11GraphicsDevice::setAmbient(const ColorRGBA& color) {
    m_builtinVectors[kD3D11VectorAmbient] = transformsVector(color, color.a);
    stateBlock.ambient = color;
}

void D3D11GraphicsDevice::enableFog(const FogRecord& record) {
    // The whole record is stored first and only its mode is overridden, so below that feature
    // level the other values remain but fog is off.
    fog = record;
    if (getD3D11Caps().featureLevel < kD3D11Level100) {
        fog.mode = kFogDisabled;
    }
}

void D3D11GraphicsDevice::disableFog() {
    fog.mode = kFogDisabled;
    fog.density = 0.0f;
}

void D3D11GraphicsDevice::setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode,
                                              bool identity, const Matrix4x4& matrix) {
    if (unit < 0 || unit >= kD3D11TextureUnits) {
        return;
    }
    // Mode 0 means no generation and gives source 0. Mode 1 gives 1 + 7 = 8, which keeps generated
    // sources apart from the vertex sets.
    const uint32_t source =
        texGenMode != 0 ? static_cast<uint32_t>(texGenMode) + kTransformsGeneratedBase : 0;
    m_fixedKey.setTexCoordSource(static_cast<uint32_t>(unit), source);
    if (identity) {
        m_textureMatrices[unit].setIdentity();
    } else {
        m_textureMatrices[unit] = matrix;
    }
    // The unit's bit is cleared first, so a projection set by an earlier transform does not
    // outlive it.
    m_fixedKey.projectedMask &= ~(1u << unit);
    const float* m = matrix.m;
    // With these four elements at 0, 0, 0 and 1, the transform leaves the homogeneous coordinate
    // at 1 and no divide is needed. The test is exact, so even a tiny deviation selects
    // projection.
    const bool affine = m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
    if (!identity && dimension == kTransformsPlainDimension && !affine) {
        m_fixedKey.projectedMask |= 1u << unit;
    }
}

void D3D11GraphicsDevice::immediateNormal(float x, float y, float z) {
    m_immediateVertex.normal[0] = x;
    m_immediateVertex.normal[1] = y;
    m_immediateVertex.normal[2] = z;
}

void D3D11GraphicsDevice::immediateTexCoordAll(float s, float t, float r) {
    // The loop binds each unit's three floats by reference, so all the units are overwritten.
    for (float(&coordinate)[3] : m_immediateVertex.texCoords) {
        coordinate[0] = s;
        coordinate[1] = t;
        coordinate[2] = r;
    }
}

void D3D11GraphicsDevice::immediateTexCoord(int32_t unit, float s, float t, float r) {
    if (unit < 0 || unit >= kD3D11TextureUnits) {
        VIREO_REPORT_ERROR("Immediate texture coordinates name a unit above 7: they are not stored");
        return;
    }
    m_immediateVertex.texCoords[unit][0] = s;
    m_immediateVertex.texCoords[unit][1] = t;
    m_immediateVertex.texCoords[unit][2] = r;
}

void D3D11GraphicsDevice::disableLights(int32_t firstIndex) {
    // The index becomes the number of lights kept. With room for at least 3, disableLights(3)
    // keeps lights 0 to 2; a negative index keeps none.
    const int32_t count =
        std::clamp(firstIndex, 0, std::min(getGraphicsCaps().maxLights, kMaxFixedFunctionLights));
    m_fixedKey.lightCount = static_cast<uint32_t>(count);
    // The clearing runs to the end of the arrays and not just to the capability limit. Unused
    // slots get black and a fixed direction with w = 0, so they add no light.
    for (int32_t light = count; light < kMaxFixedFunctionLights; ++light) {
        stateBlock.lights.colors[light] = {0.0f, 0.0f, 0.0f, 0.0f};
        stateBlock.lights.positions[light] = {0.0f, 0.0f, 1.0f, 0.0f};
    }
}

} // namespace vireo
