#include "gfx/opengl/gles/GlesDeviceState.h"

#include "gfx/device/GraphicsDeviceState.h"
#include "gfx/opengl/gles/GlesApi.h"

namespace vireo {

namespace {

constexpr uint32_t kGlCw = 0x0900;
uint32_t g_enabledAttributeMask = 0;

} // namespace

TransformState::TransformState() {
    worldMatrix.setIdentity();
    projectionMatrix.setIdentity();
    modelViewMatrix.setIdentity();
}

void TransformState::updateModelView(const Matrix4x4& viewMatrix) {
    if ((dirtyBits & 3u) != 0) {
        multiplyMatrix4x4(viewMatrix, worldMatrix, modelViewMatrix);
        dirtyBits &= ~3u;
    }
}

void TransformState::setViewMatrix(const Matrix4x4& matrix, BuiltinStateBlock& base) {
    dirtyBits |= 3u;
    base.viewMatrix = matrix;
    multiplyMatrix4x4(base.deviceProjectionMatrix, matrix, base.viewProjectionMatrix);
    worldMatrix.setIdentity();
}

GlesTextureUnitState::GlesTextureUnitState() {
    matrix.setIdentity();
}

void GlesTextureUnitState::setGenerationMode(int32_t mode) {
    texGenMode = mode;
    generatesFromPosition = (mode == kTexGenObjectLinear || mode == kTexGenEyeLinear) ? 1 : 0;
    generatesFromNormal =
        (mode == kTexGenSphereMap || mode == kTexGenCubeReflection || mode == kTexGenCubeNormal) ? 1 : 0;
}

void GlesTextureUnitState::resetToDefaults() {
    *this = GlesTextureUnitState();
}

GlesDeviceState::GlesDeviceState() = default;
GlesDeviceState::~GlesDeviceState() = default;

void GlesDeviceState::reset(bool deleteNames) {
    alphaReference = -1.0f;
    alphaFunction = 255;
    lighting = 0;
    separateSpecular = 0;
    colorMaterialMode = 255;
    for (GlesTextureUnitState& unit : units) {
        unit.resetToDefaults();
    }
    activeUnitCount = 0;
    positionGenMask = 0;
    normalGenMask = 0;
    lightCount = 0;
    for (int32_t& kind : lightKinds) {
        kind = 1;
    }
    vertexColorPresent = 1;
    boundProgram = -1;
    userProgram = nullptr;
    if (deleteNames) {
        const GlesApi& gl = gles();
        gl.glFrontFace(kGlCw);
        if (quadElementBuffer != 0) {
            gl.glDeleteBuffers(1, &quadElementBuffer);
        }
        disableAllVertexAttribArrays();
    } else {
        g_enabledAttributeMask = 0;
    }
    quadElementBuffer = 0;
}

void GlesDeviceState::updateTexGenMasks(int32_t unit) {
    if (unit < 0 || unit >= 32) {
        return;
    }
    const uint32_t bit = 1u << unit;
    positionGenMask = units[unit].generatesFromPosition != 0 ? positionGenMask | bit : positionGenMask & ~bit;
    normalGenMask = units[unit].generatesFromNormal != 0 ? normalGenMask | bit : normalGenMask & ~bit;
}

uint32_t& glesEnabledAttributeMask() {
    return g_enabledAttributeMask;
}

void disableAllVertexAttribArrays() {
    const GlesApi& gl = gles();
    for (uint32_t location = 0; location < 32; ++location) {
        if ((g_enabledAttributeMask & (1u << location)) != 0) {
            gl.glDisableVertexAttribArray(location);
        }
    }
    g_enabledAttributeMask = 0;
}

void setEnabledVertexAttribArrays(uint32_t mask) {
    const GlesApi& gl = gles();
    const uint32_t changed = mask ^ g_enabledAttributeMask;
    for (uint32_t location = 0; location < 32; ++location) {
        const uint32_t bit = 1u << location;
        if ((changed & bit) != 0) {
            if ((mask & bit) != 0) {
                gl.glEnableVertexAttribArray(location);
            } else {
                gl.glDisableVertexAttribArray(location);
            }
        }
    }
    g_enabledAttributeMask = mask;
}

} // namespace vireo
