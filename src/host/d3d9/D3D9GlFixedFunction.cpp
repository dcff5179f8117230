// The drawing half's fixed-function vertex processing on the compatibility profile's own: the world, view
// and projection matrices become the modelview and projection (behind the clip correction of
// D3D9GlDrawing.cpp), the lights and the material become OpenGL's lights and material, the fog states its
// fog, and each stage's coordinate index and transform flags its texture generation and texture matrix.
//
// The interface's matrices are for row vectors; their 16 floats read as a column-major matrix for column
// vectors are the same transform, so they load as they stand and compose in the reverse order. The eye
// space is the interface's camera space (after the view matrix), so lights are placed under the view
// matrix alone, as the interface places its world-space lights.
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9GlFunctions.h"

#include <algorithm>
#include <cstring>

namespace vireo::host {

namespace {

constexpr uint32_t kFixedGlModelview = 0x1700;
constexpr uint32_t kFixedGlProjection = 0x1701;
constexpr uint32_t kFixedGlTexture = 0x1702;
constexpr uint32_t kFixedGlLighting = 0x0B50;
constexpr uint32_t kFixedGlLight0 = 0x4000;
constexpr uint32_t kFixedGlAmbient = 0x1200;
constexpr uint32_t kFixedGlDiffuse = 0x1201;
constexpr uint32_t kFixedGlSpecular = 0x1202;
constexpr uint32_t kFixedGlPosition = 0x1203;
constexpr uint32_t kFixedGlSpotDirection = 0x1204;
constexpr uint32_t kFixedGlSpotExponent = 0x1205;
constexpr uint32_t kFixedGlSpotCutoff = 0x1206;
constexpr uint32_t kFixedGlConstantAttenuation = 0x1207;
constexpr uint32_t kFixedGlLinearAttenuation = 0x1208;
constexpr uint32_t kFixedGlQuadraticAttenuation = 0x1209;
constexpr uint32_t kFixedGlEmission = 0x1600;
constexpr uint32_t kFixedGlShininess = 0x1601;
constexpr uint32_t kFixedGlAmbientAndDiffuse = 0x1602;
constexpr uint32_t kFixedGlFrontAndBack = 0x0408;
constexpr uint32_t kFixedGlLightModelLocalViewer = 0x0B51;
constexpr uint32_t kFixedGlLightModelAmbient = 0x0B53;
constexpr uint32_t kFixedGlLightModelColorControl = 0x81F8;
constexpr uint32_t kFixedGlSingleColor = 0x81F9;
constexpr uint32_t kFixedGlSeparateSpecularColor = 0x81FA;
constexpr uint32_t kFixedGlColorMaterial = 0x0B57;
constexpr uint32_t kFixedGlNormalize = 0x0BA1;
constexpr uint32_t kFixedGlColorSum = 0x8458;
constexpr uint32_t kFixedGlFog = 0x0B60;
constexpr uint32_t kFixedGlFogDensity = 0x0B62;
constexpr uint32_t kFixedGlFogStart = 0x0B63;
constexpr uint32_t kFixedGlFogEnd = 0x0B64;
constexpr uint32_t kFixedGlFogMode = 0x0B65;
constexpr uint32_t kFixedGlFogColor = 0x0B66;
constexpr uint32_t kFixedGlFogHint = 0x0C54;
constexpr uint32_t kFixedGlNicest = 0x1102;
constexpr int32_t kFixedGlLinear = 0x2601;
constexpr int32_t kFixedGlExp = 0x0800;
constexpr int32_t kFixedGlExp2 = 0x0801;
constexpr uint32_t kFixedGlTextureGenS = 0x0C60;
constexpr uint32_t kFixedGlS = 0x2000;
constexpr uint32_t kFixedGlTextureGenMode = 0x2500;
constexpr uint32_t kFixedGlEyePlane = 0x2502;
constexpr int32_t kFixedGlEyeLinear = 0x2400;
constexpr int32_t kFixedGlSphereMap = 0x2402;
constexpr int32_t kFixedGlNormalMap = 0x8511;
constexpr int32_t kFixedGlReflectionMap = 0x8512;
// OpenGL takes specular exponents up to this.
constexpr float kFixedGlMaxShininess = 128.0f;
constexpr float kFixedGlDegreesPerRadian = 57.29577951308232f;
// The texture-coordinate index's set (low 16 bits) and generation mode (above).
constexpr uint32_t kFixedTexCoordModeMask = 0xFFFF0000u;
constexpr uint32_t kFixedTransformCountMask = 0xFFu;

float fixedFloatState(const uint32_t* states, D3DRENDERSTATETYPE state) {
    float value = 0.0f;
    std::memcpy(&value, &states[state], sizeof(value));
    return value;
}

void fixedColorOf(D3DCOLOR colour, float out[4]) {
    out[0] = static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
    out[2] = static_cast<float>(colour & 0xFFu) / 255.0f;
    out[3] = static_cast<float>((colour >> 24) & 0xFFu) / 255.0f;
}

const float* fixedFloats(const D3DMATRIX& matrix) {
    return &matrix.m[0][0];
}

const float* fixedFloats(const D3DCOLORVALUE& colour) {
    return &colour.r;
}

// Which material colour follows the vertex colour: the interface names a source per colour, OpenGL follows
// one colour (or ambient and diffuse together); 0 when none follows it.
uint32_t fixedColorMaterialFace(const uint32_t* states) {
    const bool ambient = states[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
    const bool diffuse = states[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
    if (ambient && diffuse) {
        return kFixedGlAmbientAndDiffuse;
    }
    if (diffuse) {
        return kFixedGlDiffuse;
    }
    if (ambient) {
        return kFixedGlAmbient;
    }
    if (states[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1) {
        return kFixedGlEmission;
    }
    if (states[D3DRS_SPECULARMATERIALSOURCE] == D3DMCS_COLOR1) {
        return kFixedGlSpecular;
    }
    return 0;
}

// The texture matrix OpenGL applies to coordinates it fills up as (s, t, 0, 1) for the stage's transform
// of `count` outputs: a two-output transform takes its translation from the third row, where the
// interface's two-component coordinates meet it, and without projection the last output stays 1.
void fixedTextureMatrix(const D3DMATRIX& matrix, uint32_t count, bool projected, float out[16]) {
    std::memcpy(out, fixedFloats(matrix), sizeof(float) * 16);
    if (count == 2) {
        for (int column = 0; column < 4; ++column) {
            out[12 + column] = matrix.m[2][column];
            out[8 + column] = 0.0f;
        }
    }
    if (projected && count >= 2 && count <= 3) {
        // The last transformed output divides.
        for (int row = 0; row < 4; ++row) {
            out[row * 4 + 3] = out[row * 4 + count - 1];
        }
    } else if (!projected) {
        for (int row = 0; row < 4; ++row) {
            out[row * 4 + 3] = row == 3 ? 1.0f : 0.0f;
        }
    }
}

} // namespace

bool D3D9GlDevice::loadFixedFunctionFunctions() {
    Functions& f = *m_functions;
    return d3d9GlResolve(f.multMatrixf, "glMultMatrixf") && d3d9GlResolve(f.lightfv, "glLightfv") &&
           d3d9GlResolve(f.lightf, "glLightf") && d3d9GlResolve(f.materialfv, "glMaterialfv") &&
           d3d9GlResolve(f.materialf, "glMaterialf") && d3d9GlResolve(f.lightModelfv, "glLightModelfv") &&
           d3d9GlResolve(f.lightModeli, "glLightModeli") &&
           d3d9GlResolve(f.colorMaterial, "glColorMaterial") && d3d9GlResolve(f.fogi, "glFogi") &&
           d3d9GlResolve(f.fogf, "glFogf") && d3d9GlResolve(f.fogfv, "glFogfv") &&
           d3d9GlResolve(f.hint, "glHint") && d3d9GlResolve(f.texGeni, "glTexGeni") &&
           d3d9GlResolve(f.texGenfv, "glTexGenfv");
}

void D3D9GlDevice::applyVertexProcessing(const uint32_t* renderStates,
                                         const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages],
                                         const D3D9GlVertexInput* inputs, uint32_t inputCount,
                                         bool fixedVertex, bool fixedPixel, bool byStandIn) {
    const bool scissor = m_vertexState != nullptr && renderStates[D3DRS_SCISSORTESTENABLE] != 0;
    setScissor(scissor, scissor ? m_vertexState->scissor : D3D9GlRect{});
    if (!fixedVertex || m_vertexState == nullptr) {
        setCapability(kFixedGlLighting, false);
        setCapability(kFixedGlColorMaterial, false);
        // The texture stages after a vertex program add its specular colour while specular is on, and fog
        // by the table mode (the program hands its depth on).
        setCapability(kFixedGlColorSum, fixedPixel && renderStates[D3DRS_SPECULARENABLE] != 0);
        if (fixedPixel && renderStates[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
            applyFog(renderStates);
        } else {
            setCapability(kFixedGlFog, false);
        }
        return;
    }
    // The fixed function's own lighting adds its specular colour by the light model.
    setCapability(kFixedGlColorSum, false);
    bool hasNormal = false;
    bool hasColor = false;
    for (uint32_t i = 0; i < inputCount; ++i) {
        hasNormal = hasNormal || (inputs[i].usage == D3DDECLUSAGE_NORMAL && inputs[i].usageIndex == 0);
        hasColor = hasColor || (inputs[i].usage == D3DDECLUSAGE_COLOR && inputs[i].usageIndex == 0);
    }
    applyLighting(*m_vertexState, renderStates, hasNormal, hasColor, !byStandIn);
    applyTextureCoordinates(*m_vertexState, stages);
    applyTransforms(*m_vertexState);
    applyFog(renderStates);
}

void D3D9GlDevice::standInFixedFunction(const uint32_t* renderStates,
                                        const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages],
                                        const D3D9GlVertexInput* inputs, uint32_t inputCount,
                                        int32_t flags[4], int32_t texGen[kD3D9GlTextureStages]) const {
    flags[0] = flags[1] = flags[2] = flags[3] = 0;
    for (uint32_t stage = 0; stage < kD3D9GlTextureStages; ++stage) {
        texGen[stage] = 0;
    }
    if (m_vertexState == nullptr) {
        return;
    }
    bool hasNormal = false;
    bool hasColor = false;
    for (uint32_t i = 0; i < inputCount; ++i) {
        hasNormal = hasNormal || (inputs[i].usage == D3DDECLUSAGE_NORMAL && inputs[i].usageIndex == 0);
        hasColor = hasColor || (inputs[i].usage == D3DDECLUSAGE_COLOR && inputs[i].usageIndex == 0);
    }
    // The same choices as applyLighting makes for the profile's own lighting.
    if (renderStates[D3DRS_LIGHTING] != 0 && hasNormal) {
        flags[0] = 1;
        for (uint32_t i = 0; i < kD3D9GlLights; ++i) {
            flags[1] |= m_vertexState->lightEnabled[i] ? 1 << i : 0;
        }
        flags[2] = (renderStates[D3DRS_NORMALIZENORMALS] != 0 ? 1 : 0) |
                   (renderStates[D3DRS_LOCALVIEWER] != 0 ? 2 : 0) |
                   (renderStates[D3DRS_SPECULARENABLE] != 0 ? 4 : 0);
        const uint32_t follows =
            hasColor && renderStates[D3DRS_COLORVERTEX] != 0 ? fixedColorMaterialFace(renderStates) : 0;
        flags[3] = follows == kFixedGlAmbient             ? 1
                   : follows == kFixedGlDiffuse           ? 2
                   : follows == kFixedGlAmbientAndDiffuse ? 3
                   : follows == kFixedGlEmission          ? 4
                   : follows == kFixedGlSpecular          ? 5
                                                          : 0;
    }
    for (uint32_t stage = 0; stage < kD3D9GlTextureStages; ++stage) {
        const uint32_t* states = stages[stage].stageStates;
        const uint32_t mode = states != nullptr ? states[D3DTSS_TEXCOORDINDEX] & kFixedTexCoordModeMask : 0;
        texGen[stage] = mode == D3DTSS_TCI_CAMERASPACENORMAL             ? 1
                        : mode == D3DTSS_TCI_CAMERASPACEPOSITION         ? 2
                        : mode == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR ? 3
                        : mode == D3DTSS_TCI_SPHEREMAP                   ? 4
                                                                         : 0;
    }
}

void D3D9GlDevice::applyTransforms(const D3D9GlVertexState& state) {
    const Functions& f = *m_functions;
    // The projection holds the clip correction already.
    f.matrixMode(kFixedGlProjection);
    f.multMatrixf(fixedFloats(state.projection));
    f.matrixMode(kFixedGlModelview);
    f.loadMatrixf(fixedFloats(state.view));
    f.multMatrixf(fixedFloats(state.world));
}

void D3D9GlDevice::applyLighting(const D3D9GlVertexState& state, const uint32_t* renderStates, bool hasNormal,
                                 bool hasColor, bool colorMaterial) {
    const Functions& f = *m_functions;
    // A vertex without a normal is drawn unlit (as the layer drew every vertex before it lit any).
    if (renderStates[D3DRS_LIGHTING] == 0 || !hasNormal) {
        setCapability(kFixedGlLighting, false);
        setCapability(kFixedGlColorMaterial, false);
        setCapability(kFixedGlNormalize, false);
        return;
    }
    setCapability(kFixedGlLighting, true);
    setCapability(kFixedGlNormalize, renderStates[D3DRS_NORMALIZENORMALS] != 0);
    const bool specular = renderStates[D3DRS_SPECULARENABLE] != 0;
    f.lightModeli(kFixedGlLightModelLocalViewer, renderStates[D3DRS_LOCALVIEWER] != 0 ? 1 : 0);
    f.lightModeli(kFixedGlLightModelColorControl,
                  static_cast<int32_t>(specular ? kFixedGlSeparateSpecularColor : kFixedGlSingleColor));
    float ambient[4];
    fixedColorOf(renderStates[D3DRS_AMBIENT], ambient);
    f.lightModelfv(kFixedGlLightModelAmbient, ambient);
    const D3DMATERIAL9& material = state.material;
    const float noSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    f.materialfv(kFixedGlFrontAndBack, kFixedGlAmbient, fixedFloats(material.Ambient));
    f.materialfv(kFixedGlFrontAndBack, kFixedGlDiffuse, fixedFloats(material.Diffuse));
    f.materialfv(kFixedGlFrontAndBack, kFixedGlSpecular,
                 specular ? fixedFloats(material.Specular) : noSpecular);
    f.materialfv(kFixedGlFrontAndBack, kFixedGlEmission, fixedFloats(material.Emissive));
    f.materialf(kFixedGlFrontAndBack, kFixedGlShininess,
                std::clamp(material.Power, 0.0f, kFixedGlMaxShininess));
    const uint32_t follows =
        hasColor && renderStates[D3DRS_COLORVERTEX] != 0 ? fixedColorMaterialFace(renderStates) : 0;
    if (follows != 0 && colorMaterial) {
        f.colorMaterial(kFixedGlFrontAndBack, follows);
        setCapability(kFixedGlColorMaterial, true);
    } else {
        setCapability(kFixedGlColorMaterial, false);
    }
    // Lights are placed in camera space: under the view matrix alone.
    f.matrixMode(kFixedGlModelview);
    f.loadMatrixf(fixedFloats(state.view));
    for (uint32_t i = 0; i < kD3D9GlLights; ++i) {
        const uint32_t light = kFixedGlLight0 + i;
        if (!state.lightEnabled[i]) {
            setCapability(light, false);
            continue;
        }
        const D3DLIGHT9& source = state.lights[i];
        setCapability(light, true);
        f.lightfv(light, kFixedGlAmbient, fixedFloats(source.Ambient));
        f.lightfv(light, kFixedGlDiffuse, fixedFloats(source.Diffuse));
        f.lightfv(light, kFixedGlSpecular, fixedFloats(source.Specular));
        if (source.Type == D3DLIGHT_DIRECTIONAL) {
            // OpenGL's directional position points towards the light.
            const float towards[4] = {-source.Direction.x, -source.Direction.y, -source.Direction.z, 0.0f};
            f.lightfv(light, kFixedGlPosition, towards);
        } else {
            const float position[4] = {source.Position.x, source.Position.y, source.Position.z, 1.0f};
            f.lightfv(light, kFixedGlPosition, position);
        }
        f.lightf(light, kFixedGlConstantAttenuation, source.Attenuation0);
        f.lightf(light, kFixedGlLinearAttenuation, source.Attenuation1);
        f.lightf(light, kFixedGlQuadraticAttenuation, source.Attenuation2);
        float cutoff = 180.0f;
        if (source.Type == D3DLIGHT_SPOT) {
            // The outer cone bounds the light; OpenGL has no soft edge between the two cones.
            cutoff = std::min(source.Phi * 0.5f * kFixedGlDegreesPerRadian, 90.0f);
            const float direction[3] = {source.Direction.x, source.Direction.y, source.Direction.z};
            f.lightfv(light, kFixedGlSpotDirection, direction);
        }
        f.lightf(light, kFixedGlSpotCutoff, cutoff);
        f.lightf(light, kFixedGlSpotExponent, 0.0f);
    }
    f.loadIdentity();
}

bool D3D9GlDevice::tableFogFromDepth(const uint32_t* renderStates) const {
    return m_vertexState != nullptr && renderStates[D3DRS_FOGENABLE] != 0 &&
           renderStates[D3DRS_FOGTABLEMODE] != D3DFOG_NONE && m_vertexState->projection.m[2][3] == 0.0f;
}

void D3D9GlDevice::applyFog(const uint32_t* renderStates) {
    const Functions& f = *m_functions;
    uint32_t mode = renderStates[D3DRS_FOGTABLEMODE];
    if (mode == D3DFOG_NONE) {
        mode = renderStates[D3DRS_FOGVERTEXMODE];
    }
    if (renderStates[D3DRS_FOGENABLE] == 0 || mode == D3DFOG_NONE) {
        setCapability(kFixedGlFog, false);
        return;
    }
    setCapability(kFixedGlFog, true);
    f.hint(kFixedGlFogHint, kFixedGlNicest);
    f.fogi(kFixedGlFogMode, mode == D3DFOG_LINEAR ? kFixedGlLinear
                            : mode == D3DFOG_EXP  ? kFixedGlExp
                                                  : kFixedGlExp2);
    f.fogf(kFixedGlFogStart, fixedFloatState(renderStates, D3DRS_FOGSTART));
    f.fogf(kFixedGlFogEnd, fixedFloatState(renderStates, D3DRS_FOGEND));
    f.fogf(kFixedGlFogDensity, fixedFloatState(renderStates, D3DRS_FOGDENSITY));
    float colour[4];
    fixedColorOf(renderStates[D3DRS_FOGCOLOR], colour);
    f.fogfv(kFixedGlFogColor, colour);
}

void D3D9GlDevice::applyTextureCoordinates(const D3D9GlVertexState& state,
                                           const D3D9GlTextureStage (&stages)[kD3D9GlTextureStages]) {
    const Functions& f = *m_functions;
    // Eye planes are taken under the modelview in force, the identity here: they lie in camera space.
    for (uint32_t stage = 0; stage < kD3D9GlTextureStages; ++stage) {
        const uint32_t* states = stages[stage].stageStates;
        selectUnit(stage);
        const uint32_t mode = states != nullptr ? states[D3DTSS_TEXCOORDINDEX] & kFixedTexCoordModeMask : 0;
        int32_t generation = 0;
        switch (mode) {
        case D3DTSS_TCI_CAMERASPACENORMAL:
            generation = kFixedGlNormalMap;
            break;
        case D3DTSS_TCI_CAMERASPACEPOSITION:
            generation = kFixedGlEyeLinear;
            break;
        case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
            generation = kFixedGlReflectionMap;
            break;
        case D3DTSS_TCI_SPHEREMAP:
            generation = kFixedGlSphereMap;
            break;
        default:
            break;
        }
        // S, T and R generate; Q stays the vertex's (1).
        for (uint32_t coordinate = 0; coordinate < 3; ++coordinate) {
            if (generation == 0 || (generation == kFixedGlSphereMap && coordinate == 2)) {
                f.disable(kFixedGlTextureGenS + coordinate);
                continue;
            }
            f.texGeni(kFixedGlS + coordinate, kFixedGlTextureGenMode, generation);
            if (generation == kFixedGlEyeLinear) {
                float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                plane[coordinate] = 1.0f;
                f.texGenfv(kFixedGlS + coordinate, kFixedGlEyePlane, plane);
            }
            f.enable(kFixedGlTextureGenS + coordinate);
        }
        f.matrixMode(kFixedGlTexture);
        const uint32_t flags = states != nullptr ? states[D3DTSS_TEXTURETRANSFORMFLAGS] : 0;
        const uint32_t count = flags & kFixedTransformCountMask;
        if (count == 0) {
            f.loadIdentity();
        } else {
            float matrix[16];
            fixedTextureMatrix(state.textures[stage], count, (flags & D3DTTFF_PROJECTED) != 0, matrix);
            f.loadMatrixf(matrix);
        }
        f.matrixMode(kFixedGlModelview);
    }
}

} // namespace vireo::host
