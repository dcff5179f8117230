#pragma once
// The state block both OpenGL ES devices embed: the transforms, the 32 texture units with what the
// fixed-function emulation needs of them, the lighting switches and light kinds, the alpha test, the
// bound-program cache, the built-in values that programs read (matrices and vectors) and the vertex
// attribute arrays enabled. Every field with an unknown marker gets it back in GlesDeviceState::reset.

#include "core/containers/DynamicArray.h"
#include "gfx/opengl/gles/UniformBufferSet.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

struct BuiltinStateBlock;
class GlesLinkedProgram;
class GlesGpuProgram;

inline constexpr int32_t kGlesTextureUnitCount = 32;
inline constexpr int32_t kMaxFixedFunctionTextureUnits = 8;
inline constexpr int32_t kGlesMaxLights = 8;
// The lights the generated programs evaluate.
inline constexpr int32_t kGlesShaderLights = 4;

// World, projection and modelview matrices with their dirty bits (0 and 1: the modelview is stale; 2: the
// projection changed). The Direct3D devices and the threaded front end keep one of their own.
struct TransformState {
    Matrix4x4 worldMatrix;
    Matrix4x4 projectionMatrix;
    Matrix4x4 modelViewMatrix;
    uint32_t dirtyBits = 7;

    TransformState();
    // modelview = view x world when bit 0 or 1 is set; both bits cleared.
    void updateModelView(const Matrix4x4& viewMatrix);
    // The view matrix into the base (with its view-projection), the world matrix to identity.
    void setViewMatrix(const Matrix4x4& matrix, BuiltinStateBlock& base);
};

// Texture-coordinate generation modes.
inline constexpr int32_t kTexGenNone = 0;
inline constexpr int32_t kTexGenSphereMap = 1;
inline constexpr int32_t kTexGenObjectLinear = 2;
inline constexpr int32_t kTexGenEyeLinear = 3;
inline constexpr int32_t kTexGenCubeReflection = 4;
inline constexpr int32_t kTexGenCubeNormal = 5;

struct GlesTextureUnitState {
    Matrix4x4 matrix;
    float constantColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t colorCombiner = 0;
    uint32_t alphaCombiner = 0;
    int32_t dimension = 0; // 2, 4 = cube
    int32_t texGenMode = -1;
    uint8_t identityMatrix = 1;
    uint8_t projective = 0;
    uint8_t generatesFromPosition = 0;
    uint8_t generatesFromNormal = 0;
    uint32_t boundTexture = 0;

    GlesTextureUnitState();
    void setGenerationMode(int32_t mode);
    void resetToDefaults();
};

// The built-in matrices, by their index in a program's location table.
inline constexpr int32_t kBuiltinMatrixMVP = 0;
inline constexpr int32_t kBuiltinMatrixMV = 1;
inline constexpr int32_t kBuiltinMatrixWorld = 2;
inline constexpr int32_t kBuiltinMatrixInverseWorld = 3;
inline constexpr int32_t kBuiltinMatrixTransposedMV = 4;
inline constexpr int32_t kBuiltinMatrixInverseTransposedMV = 5;
inline constexpr int32_t kBuiltinMatrixTexture0 = 6;
inline constexpr int32_t kBuiltinMatrixNormal = 14;
inline constexpr int32_t kBuiltinMatrixVector = 15;
inline constexpr int32_t kBuiltinMatrixCount = 16;

// The built-in vectors.
inline constexpr int32_t kBuiltinLightColor0 = 0;
inline constexpr int32_t kBuiltinLightPosition0 = 8;
inline constexpr int32_t kBuiltinLightSpotDirection0 = 16;
inline constexpr int32_t kBuiltinLightAttenuation0 = 24;
inline constexpr int32_t kBuiltinAmbient = 32;
inline constexpr int32_t kBuiltinMaterialEmissive = 33;
inline constexpr int32_t kBuiltinMaterialAmbient = 34;
inline constexpr int32_t kBuiltinMaterialDiffuse = 35;
inline constexpr int32_t kBuiltinMaterialSpecular = 36;
inline constexpr int32_t kBuiltinMaterialShininess = 37;
inline constexpr int32_t kBuiltinFogColor = 38;
inline constexpr int32_t kBuiltinFogParameters = 39;
inline constexpr int32_t kBuiltinAlphaReference = 40;
inline constexpr int32_t kBuiltinConstantColor = 41;
inline constexpr int32_t kBuiltinTextureConstant0 = 42;
inline constexpr int32_t kBuiltinVectorCount = 50;

struct GlesBuiltinValues {
    Vector4 vectors[kBuiltinVectorCount] = {};
    Matrix4x4 matrices[kBuiltinMatrixCount];
};

struct GlesDeviceState {
    GlesDeviceState();
    ~GlesDeviceState();
    GlesDeviceState(const GlesDeviceState&) = delete;
    GlesDeviceState& operator=(const GlesDeviceState&) = delete;

    // The markers back to unknown and the GL state the caches assume (front face, attribute arrays); the
    // immediate-mode element buffer is deleted. Needs a current context when deleteNames is set.
    void reset(bool deleteNames);
    // The derived masks of units that generate from the position or the normal.
    void updateTexGenMasks(int32_t unit);

    TransformState transform;
    // Used only on devices with uniform buffers (GlesCaps::hasUniformBuffers).
    UniformBufferSet uniformBuffers;
    GlesTextureUnitState units[kGlesTextureUnitCount];
    int32_t activeUnitCount = 0;
    // Null while the fixed-function emulation draws; else the user program bound.
    GlesGpuProgram* userProgram = nullptr;
    // The last name given to glUseProgram (-1: unknown).
    int64_t boundProgram = -1;
    int32_t lightKinds[kGlesMaxLights] = {};
    int32_t lightCount = 0;
    int32_t primitiveType = 0;
    float alphaReference = -1.0f;
    uint8_t colorMaterialMode = 255;
    uint8_t lighting = 0;
    uint8_t separateSpecular = 0;
    uint8_t vertexColorPresent = 1;
    uint8_t alphaFunction = 255;
    uint32_t positionGenMask = 0;
    uint32_t normalGenMask = 0;
    GlesBuiltinValues builtins;
    // The immediate-mode element buffer of quads (0: not made yet).
    uint32_t quadElementBuffer = 0;
    // The user programs made on this state, rebuilt after the context is re-created.
    DynamicArray<GlesGpuProgram*> programs;
};

// The array and element buffers bound in the current context, and the attribute pointers set, kept so that
// a draw of the same mesh as the last one reaches the driver only with its draw call. Every bind, pointer
// and buffer deletion of the OpenGL ES devices goes through these.
void bindGlesBuffer(uint32_t target, uint32_t buffer);
void deleteGlesBuffers(int32_t count, const uint32_t* buffers);
void setGlesVertexAttribPointer(uint32_t location, int32_t components, uint32_t type, uint8_t normalized,
                                int32_t stride, const void* pointer);
// Everything unknown (another user of the context, or a new context).
void forgetGlesBufferBindings();

// The vertex attribute arrays enabled in the current context, one bit per location.
uint32_t& glesEnabledAttributeMask();
// Disables every array the mask names and clears it.
void disableAllVertexAttribArrays();
// Enables exactly the arrays of the mask.
void setEnabledVertexAttribArrays(uint32_t mask);

} // namespace vireo
