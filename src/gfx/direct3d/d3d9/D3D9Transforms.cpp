// The Direct3D 9 device's transform, lighting, fog, texture-transform and scissor setters. The world and
// view matrices, texture transforms, lights, material and ambient colour are only recorded (in the
// transform block, the lighting record and the fixed-function key) and reach the native device at draw
// time; the projection, fog and scissor go to the native device at once.
#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9FixedFunctionPrograms.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "host/d3d9/D3D9Interfaces.h"
#include "math/VertexInputBindings.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// Shininess 0..1 becomes a specular exponent up to this (the largest the layer's driver takes).
constexpr float kTransformsShininessScale = 128.0f;
// Engine fog modes (none, linear, exponential, exponential squared) as the interface names them.
constexpr uint32_t kTransformsFogModes[4] = {D3DFOG_NONE, D3DFOG_LINEAR, D3DFOG_EXP, D3DFOG_EXP2};
// The first light's direction before any light is set: straight ahead (+z).
constexpr float kTransformsDefaultLightDirection[3] = {0.0f, 0.0f, 1.0f};
// The value the software-vertex-processing request word takes for sphere-map generation.
constexpr uint32_t kTransformsSphereMapRequest = 1u << 1;
// The program stage of vertex programs.
constexpr int32_t kTransformsVertexStage = 1;

// A texture matrix whose last row is not (0, 0, 0, 1) divides.
bool transformsIsProjective(const Matrix4x4& m) {
    // Elements 3, 7, 11 and 15 of the column-major matrix are its last row. The comparison is
    // exact, so even 0.001 in element 3 makes the matrix count as projective.
    return m.m[3] != 0.0f || m.m[7] != 0.0f || m.m[11] != 0.0f || m.m[15] != 1.0f;
}

// Neither copies nor transposes: a column-major matrix for column vectors has the same memory
// order as the interface's row-major matrix for row vectors. The pointer lives only as long as the
// matrix passed in.
const D3DMATRIX* transformsNative(const Matrix4x4& matrix) {
    return reinterpret_cast<const D3DMATRIX*>(matrix.m);
}

// SetRenderState takes a 32-bit integer, so the float travels as its bit pattern. A numeric
// conversion would turn a density of 0.5 into 0.
void transformsSendFloat(IDirect3DDevice9* native, D3DRENDERSTATETYPE state, float value) {
    native->SetRenderState(state, std::bit_cast<uint32_t>(value));
}

} // namespace

// Gives each slot a defined content before setLight is called for it. Only the slots are touched:
// the light count, ambient and material in the record stay as they are.
void initD3D9LightRecords(FixedFunctionLightState& lighting) {
    for (FixedFunctionLightRecord& light : lighting.lights) {
        light = FixedFunctionLightRecord{};
        light.position[3] = 1.0f;
        light.color[3] = 1.0f;
        for (int i = 0; i < 3; ++i) {
            light.direction[i] = kTransformsDefaultLightDirection[i];
        }
        light.direction[3] = 1.0f;
        light.type = kFixedLightDirectional;
    }
}

// Works on a local copy, so the caller's matrix keeps neither the half-pixel shift nor the z flip.
// That lets applyFixedFunctionStep send stateBlock.deviceProjectionMatrix again and again without
// the shift adding up.
void D3D9GraphicsDevice::applyD3D9ProjectionTransform(const Matrix4x4& matrix) {
    IDirect3DDevice9* native = getD3D9Device();
    if (native == nullptr) {
        return;
    }
    // The engine's view space is right-handed, the interface's left-handed: view-space z turns over.
    Matrix4x4 projection = matrix;
    alignToPixelCentres(projection);
    // Elements 8 to 11 are column 2, the factors of view-space z. With the column negated, a
    // native point at z = 5 projects to where the engine's point at z = -5 does.
    for (int i = 8; i < 12; ++i) {
        projection.m[i] = -projection.m[i];
    }
    native->SetTransform(D3DTS_PROJECTION, transformsNative(projection));
    // Records the raster size the shift was computed for. applyFixedFunctionStep compares it with
    // the current size before an immediate draw and sends the projection again when they differ.
    m_alignedWidth = m_rasterWidth;
    m_alignedHeight = m_rasterHeight;
}

// Direct3D 9 has its pixel centres at whole coordinates, so the image moves half a pixel left and
// up. Clip space is 2 units across, which makes half a pixel 1/width: at 800 x 600, x moves by
// 0.00125 w and y by about 0.00167 w.
void D3D9GraphicsDevice::alignToPixelCentres(Matrix4x4& clip) const {
    // Column-major: element 4c + r is row r of column c.
    const float dx = m_rasterWidth > 0 ? 1.0f / static_cast<float>(m_rasterWidth) : 0.0f;
    // A raster size of zero or less gives no shift instead of a division by zero.
    const float dy = m_rasterHeight > 0 ? 1.0f / static_cast<float>(m_rasterHeight) : 0.0f;
    for (int column = 0; column < 4; ++column) {
        // The shift is scaled by the w row so that it is still the same part of a pixel after the
        // divide by w, at any depth.
        const float w = clip.m[column * 4 + 3];
        clip.m[column * 4 + 0] -= w * dx;
        clip.m[column * 4 + 1] += w * dy;
    }
}

// Returns the recorded state to its defaults. A lost device counts as no device: null is handed on
// and the native scissor state is not touched, but the members are reset all the same.
void D3D9GraphicsDevice::resetFixedFunction() {
    IDirect3DDevice9* native = deviceLost != 0 ? nullptr : getD3D9Device();
    resetFixedFunctionState(native, m_transforms, stateBlock, m_fixedKey, m_fixedLights, m_fixedCache);
    // The defaults sent the projection unaligned: the next immediate draw aligns it.
    m_alignedWidth = -1;
    // Makes the next setAmbient record its colour even if it equals the one given before the
    // reset.
    m_ambientKnown = 0;
    m_projectiveUnits = 0;
    m_normalMode = 0;
    // The cache now describes the native fixed function (with its defaults sent or pending).
    m_fixedPathImmediate = 1;
    // The flag and the native state agree again: off.
    if (native != nullptr && scissorEnabled != 0) {
        native->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    }
    scissorEnabled = 0;
}

// Bit 0 of dirtyBits stands for the world matrix and bit 2 (value 4) for the projection. The bit
// is ORed in so that marks left by other setters survive.
void D3D9GraphicsDevice::setWorldMatrix(const Matrix4x4& matrix) {
    m_transforms.worldMatrix = matrix;
    m_transforms.dirtyBits |= 1u;
}

// The state block goes along because the view matrix is read from there by setProjectionMatrix,
// getWorldViewMatrix and setLight.
void D3D9GraphicsDevice::setViewMatrix(const Matrix4x4& matrix) {
    m_transforms.setViewMatrix(matrix, stateBlock);
}

// Keeps the engine's matrix as given and derives a device version from it. The adjustment works in
// place on the state block's copy, so it has to come before the view-projection product and the
// native projection, which both use the adjusted matrix.
void D3D9GraphicsDevice::setProjectionMatrix(const Matrix4x4& matrix) {
    projectionMatrix = matrix;
    m_transforms.projectionMatrix = matrix;
    stateBlock.deviceProjectionMatrix = matrix;
    adjustProjectionForDevice(stateBlock.deviceProjectionMatrix.m, isOpenGLStyle != 0, invertProjection != 0);
    multiplyMatrix4x4(stateBlock.deviceProjectionMatrix, stateBlock.viewMatrix,
                      stateBlock.viewProjectionMatrix);
    applyD3D9ProjectionTransform(stateBlock.deviceProjectionMatrix);
    m_transforms.dirtyBits |= 4u;
}

const Matrix4x4* D3D9GraphicsDevice::getWorldMatrix() {
    return &m_transforms.worldMatrix;
}

// Returns the matrix as the engine gave it, without the device adjustment, pixel shift or z flip.
const Matrix4x4* D3D9GraphicsDevice::getProjectionMatrix() {
    return &m_transforms.projectionMatrix;
}

// setWorldMatrix only marks the product as out of date, so it has to be brought up to date from
// the current view matrix before it is copied out.
void D3D9GraphicsDevice::getWorldViewMatrix(Matrix4x4& out) {
    m_transforms.updateModelView(stateBlock.viewMatrix);
    out = m_transforms.modelViewMatrix;
}

// Turning the image over vertically reverses the winding of triangles on the screen, so the cull
// mode and the stencil faces have to change together with it. A call that repeats the current
// value returns before any native work.
void D3D9GraphicsDevice::setInvertProjectionMatrix(bool invert) {
    if ((invert ? 1 : 0) == invertProjection) {
        return;
    }
    setYFlipped(invert);
    applyD3D9CullMode(invert);
    applyD3D9StencilFaces(invert);
    m_transforms.dirtyBits |= 4u;
    applyD3D9ProjectionTransform(stateBlock.deviceProjectionMatrix);
}

// Stores one unit's matrix and packs into the key how to use it. The first matching case decides
// the kind: identity, dimension 3 or 4, projective, generated coordinates other than sphere map,
// then the plain two-component case. A projective matrix with dimension 3 is thus keyed as
// three-component, though its bit in m_projectiveUnits is still set.
void D3D9GraphicsDevice::setTextureTransform(int32_t unit, int32_t dimension, int32_t texGenMode,
                                             bool identity, const Matrix4x4& matrix) {
    if (unit < 0 || unit >= kFixedFunctionStages) {
        VIREO_REPORT_ERROR("Direct3D 9: a texture transform for a unit outside 0-7 is ignored");
        return;
    }
    softwareVertexProcessingRequest &= ~kTransformsSphereMapRequest;
    Matrix4x4& stored = stateBlock.textureStages[unit].matrix;
    stored = matrix;
    const bool projective = transformsIsProjective(matrix);
    uint32_t kind = kFixedMatrixAffine2;
    if (identity) {
        kind = kFixedMatrixIdentity;
    } else if (dimension == 3 || dimension == 4) {
        kind = kFixedMatrixThreeComponent;
    } else if (projective) {
        kind = kFixedMatrixProjective;
    } else if (texGenMode != kTexGenNone && texGenMode != kTexGenSphereMap) {
        kind = kFixedMatrixThreeComponent;
    } else {
        // The two-component transform takes its translation from the third column.
        for (int i = 0; i < 4; ++i) {
            // Direct3D 9 extends a two-component coordinate to (u, v, 1), so the factors of that 1
            // must hold the translation. A shift of u by 0.25 sits in element 12 and is copied to
            // element 8. Only the stored matrix changes.
            stored.m[8 + i] = stored.m[12 + i];
        }
    }
    const auto u = static_cast<uint32_t>(unit);
    // Each unit owns two bits here and three in the source field below: unit 3 starts 6 bits into
    // the first and 9 bits into the second.
    m_fixedKey.setBits(kFixedKeyTextureMatrixFirst + 2 * u, 2, kind);
    // Replaces this unit's bit and keeps the others: with unit 0 already projective, unit 2 turns
    // the mask from 1 into 5. The lighting record holds a copy, so both are written together.
    m_projectiveUnits = (m_projectiveUnits & ~(1u << u)) | (projective ? 1u << u : 0u);
    m_fixedLights.projectedStages = m_projectiveUnits;
    // A generation mode n is stored as n + 1. Without generation the unit starts on the first UV
    // set, and updateFixedFunctionChannelBits may move it to the second at draw time.
    const uint32_t source =
        texGenMode != kTexGenNone ? static_cast<uint32_t>(texGenMode) + 1 : kFixedSourceFirstUV;
    m_fixedKey.setBits(kFixedKeyTexCoordSourceFirst + 3 * u, 3, source);
    // Software vertex processing is requested only if no vertex program computes the coordinates,
    // the runtime reports mixed processing, and the device's caps lack sphere-map generation.
    if (texGenMode == kTexGenSphereMap && !hasStageProgram(kTransformsVertexStage) &&
        getD3D9Runtime().mixedVertexProcessing != 0) {
        D3DCAPS9 caps{};
        IDirect3DDevice9* native = getD3D9Device();
        if (native != nullptr && native->GetDeviceCaps(&caps) == D3D_OK &&
            (caps.VertexProcessingCaps & D3DVTXPCAPS_TEXGEN_SPHEREMAP) == 0) {
            softwareVertexProcessingRequest |= kTransformsSphereMapRequest;
        }
    }
}

// Mode 2 alone sets the normalize bit, but the mode itself is kept for the lighting record as
// well. applyD3D9CullMode is given just the flip state, so the new backface flag is stored before
// the call.
void D3D9GraphicsDevice::setNormalizationAndBackface(int32_t mode, bool backface) {
    m_normalMode = mode;
    m_fixedLights.normalScaling = mode;
    m_fixedKey.setBit(kFixedKeyNormalize, mode == 2);
    const uint8_t flag = backface ? 1 : 0;
    if (flag != m_renderStateCache.backface) {
        m_renderStateCache.backface = flag;
        applyD3D9CullMode(isYFlipped());
    }
}

// Changes nothing but the key. The colour material mode gets three bits, so it has to lie in 0 to
// 7.
void D3D9GraphicsDevice::setFixedFunctionLighting(bool on, bool separateSpecular, int32_t colorMaterialMode) {
    m_fixedKey.setBit(kFixedKeyLighting, on);
    m_fixedKey.setBit(kFixedKeySeparateSpecular, separateSpecular);
    m_fixedKey.setBits(kFixedKeyColorMaterialFirst, 3, static_cast<uint32_t>(colorMaterialMode));
}

// Records a light with its position and direction in view space. The view matrix of this moment is
// used, so it must be set first: a later setViewMatrix leaves the lights in m_fixedLights as they
// are. An index outside the slots is ignored without a report.
void D3D9GraphicsDevice::setLight(int32_t index, const DeviceLightRecord& light) {
    if (index < 0 || index >= kFixedFunctionLightSlots) {
        return;
    }
    FixedFunctionLightRecord& slot = m_fixedLights.lights[index];
    // Copies raw bytes by the slot's size, so the two record types must share their layout over
    // that length.
    std::memcpy(&slot, &light, sizeof(slot));
    const Matrix4x4& view = stateBlock.viewMatrix;
    if (light.type == kLightTypeDirectional) {
        // A directional light carries its direction in the position field. It is transformed as a
        // vector, so the camera's translation has no effect on it.
        const Vector3 d = view.multiplyVector3(light.position);
        slot.position[0] = slot.position[1] = slot.position[2] = slot.position[3] = 0.0f;
        slot.direction[0] = d.x;
        slot.direction[1] = d.y;
        slot.direction[2] = d.z;
    } else {
        // A placed light moves with the camera as a point, while its spot direction only turns
        // with it.
        const Vector3 p = view.multiplyPoint3(light.position);
        const Vector3 d = view.multiplyVector3(light.spotDirection);
        slot.position[0] = p.x;
        slot.position[1] = p.y;
        slot.position[2] = p.z;
        slot.position[3] = 1.0f;
        slot.direction[0] = d.x;
        slot.direction[1] = d.y;
        slot.direction[2] = d.z;
    }
    slot.direction[3] = 0.0f;
    // The state block's lights are set from the caller's record, not from the view-space slot
    // filled above.
    setupFixedFunctionLight(stateBlock.lights, index, light);
}

// Lights below firstIndex stay on, and this sets their count, which setLight does not: firstIndex
// 3 means lights 0 to 2 are used. A negative index counts as 0 and turns them all off.
void D3D9GraphicsDevice::disableLights(int32_t firstIndex) {
    const int32_t first = std::max(firstIndex, 0);
    m_fixedLights.lightCount = std::min(first, kFixedFunctionLightSlots);
    const int32_t limit = std::min(getGraphicsCaps().maxLights, kMaxFixedFunctionLights);
    for (int32_t i = first; i < limit; ++i) {
        // Black in the unused slots adds nothing where the state block's light colours are summed.
        stateBlock.lights.colors[i] = {0.0f, 0.0f, 0.0f, 0.0f};
    }
}

// An unchanged colour returns early. m_ambientKnown guards the time after a reset, when
// m_ambientGiven still holds an old colour.
void D3D9GraphicsDevice::setAmbient(const ColorRGBA& color) {
    if (m_ambientKnown != 0 && color.r == m_ambientGiven.r && color.g == m_ambientGiven.g &&
        color.b == m_ambientGiven.b && color.a == m_ambientGiven.a) {
        return;
    }
    m_ambientGiven = color;
    m_ambientKnown = 1;
    const float channels[4] = {color.r, color.g, color.b, color.a};
    for (int i = 0; i < 4; ++i) {
        m_fixedLights.ambient[i] = channels[i];
        // Both forms are kept: a channel of 1.5 stays 1.5 in ambient and becomes 1 in
        // clampedAmbient.
        m_fixedLights.clampedAmbient[i] = std::clamp(channels[i], 0.0f, 1.0f);
    }
    stateBlock.ambient = color;
}

// Shininess is clamped before scaling: 0.5 becomes an exponent of 64, and 2 becomes 128.
void D3D9GraphicsDevice::setMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse,
                                     const ColorRGBA& specular, const ColorRGBA& emissive, float shininess) {
    D3DMATERIAL9& material = m_fixedLights.material;
    material.Diffuse = D3DCOLORVALUE{diffuse.r, diffuse.g, diffuse.b, diffuse.a};
    material.Ambient = D3DCOLORVALUE{ambient.r, ambient.g, ambient.b, ambient.a};
    material.Specular = D3DCOLORVALUE{specular.r, specular.g, specular.b, specular.a};
    material.Emissive = D3DCOLORVALUE{emissive.r, emissive.g, emissive.b, emissive.a};
    material.Power = std::clamp(shininess, 0.0f, 1.0f) * kTransformsShininessScale;
}

// Compares each value with the fog record, which mirrors what was last sent, and sends only the
// differences. A mode above 3 is refused, which also keeps the index inside kTransformsFogModes.
void D3D9GraphicsDevice::enableFog(const FogRecord& record) {
    IDirect3DDevice9* native = getD3D9Device();
    if (native == nullptr || record.mode <= kFogDisabled || record.mode > 3) {
        return;
    }
    if (record.mode != fog.mode) {
        native->SetRenderState(D3DRS_FOGTABLEMODE, kTransformsFogModes[record.mode]);
        native->SetRenderState(D3DRS_FOGENABLE, 1);
        fog.mode = record.mode;
    }
    if (record.start != fog.start) {
        transformsSendFloat(native, D3DRS_FOGSTART, record.start);
        fog.start = record.start;
    }
    if (record.end != fog.end) {
        transformsSendFloat(native, D3DRS_FOGEND, record.end);
        fog.end = record.end;
    }
    if (record.density != fog.density) {
        transformsSendFloat(native, D3DRS_FOGDENSITY, record.density);
        fog.density = record.density;
    }
    const ColorRGBA& c = record.color;
    // Compared as floats but sent as bytes in the order alpha, red, green, blue: opaque red goes
    // out as 0xFFFF0000.
    if (c.r != fog.color.r || c.g != fog.color.g || c.b != fog.color.b || c.a != fog.color.a) {
        const D3DCOLOR colour = static_cast<D3DCOLOR>(unitFloatToByte(c.a)) << 24 |
                                static_cast<D3DCOLOR>(unitFloatToByte(c.r)) << 16 |
                                static_cast<D3DCOLOR>(unitFloatToByte(c.g)) << 8 |
                                static_cast<D3DCOLOR>(unitFloatToByte(c.b));
        native->SetRenderState(D3DRS_FOGCOLOR, colour);
        fog.color = c;
    }
}

// Only the mode is forgotten. Start, end, density and colour stay both in the record and on the
// device, so the next enableFog sends the mode and whatever else has changed.
void D3D9GraphicsDevice::disableFog() {
    if (fog.mode == kFogDisabled) {
        return;
    }
    if (IDirect3DDevice9* native = getD3D9Device()) {
        native->SetRenderState(D3DRS_FOGENABLE, 0);
    }
    fog.mode = kFogDisabled;
}

// Takes a corner and a size, while the native rectangle takes edges: x 10 with width 100 gives a
// right edge of 110. The flag and rectangle are recorded even without a device or scissor support,
// so the getters answer what was asked for.
void D3D9GraphicsDevice::setScissorRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    IDirect3DDevice9* native = getD3D9Device();
    D3DCAPS9 caps{};
    const bool hasScissor = native != nullptr && native->GetDeviceCaps(&caps) == D3D_OK &&
                            (caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST) != 0;
    if (scissorEnabled == 0) {
        if (hasScissor) {
            native->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
        }
        scissorEnabled = 1;
    }
    scissorRect[0] = x;
    scissorRect[1] = y;
    scissorRect[2] = width;
    scissorRect[3] = height;
    if (native != nullptr) {
        const RECT rect{x, y, x + width, y + height};
        native->SetScissorRect(&rect);
    }
}

// The rectangle stays recorded, so getScissorRect still returns it after the test is off.
void D3D9GraphicsDevice::disableScissor() {
    if (scissorEnabled == 0) {
        return;
    }
    IDirect3DDevice9* native = getD3D9Device();
    D3DCAPS9 caps{};
    if (native != nullptr && native->GetDeviceCaps(&caps) == D3D_OK &&
        (caps.RasterCaps & D3DPRASTERCAPS_SCISSORTEST) != 0) {
        native->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
    }
    scissorEnabled = 0;
}

bool D3D9GraphicsDevice::isScissorEnabled() {
    return scissorEnabled != 0;
}

void D3D9GraphicsDevice::getScissorRect(int32_t out[4]) {
    std::memcpy(out, scissorRect, sizeof(scissorRect));
}

// Matches the key to the vertex data of the coming draw. The draw methods call it before
// prepareDraw for that reason. With a vertex program bound the key is left alone.
void D3D9GraphicsDevice::updateFixedFunctionChannelBits(const VertexInputBindings& bindings) {
    if (m_vertexProgram != nullptr) {
        return;
    }
    // Texture-coordinate set u is fed through input slot kFirstTexCoordSlot + u.
    constexpr int32_t kFirstTexCoordSlot = 5;
    const int32_t sets = std::min(getGraphicsCaps().fixedFunctionTextureUnits, kFixedFunctionStages);
    for (int32_t u = 0; u < sets; ++u) {
        const uint32_t first = kFixedKeyTexCoordSourceFirst + 3 * static_cast<uint32_t>(u);
        const uint32_t source = m_fixedKey.bits(first, 3);
        // A unit with generated coordinates keeps its source; only one that reads a UV set can be
        // pointed at another set.
        if (source != kFixedSourceFirstUV && source != kFixedSourceSecondUV) {
            continue;
        }
        // Unit 1 looks at slot 6. If the first UV channel feeds that slot, the unit reads set one
        // like unit 0; a channel that is neither UV set leaves the source unchanged.
        const int32_t channel = bindings.channelOfSlot[kFirstTexCoordSlot + u];
        if (channel == kVertexChannelTexCoord0) {
            m_fixedKey.setBits(first, 3, kFixedSourceFirstUV);
        } else if (channel == kVertexChannelTexCoord1) {
            m_fixedKey.setBits(first, 3, kFixedSourceSecondUV);
        }
    }
    m_fixedKey.setBit(kFixedKeyVertexColor, (bindings.channelMask & (1u << kVertexChannelColor)) != 0);
}

// Without a usable device the switch is put off: m_fixedPathImmediate keeps its old value, so a
// later call still sees the difference.
void D3D9GraphicsDevice::forgetFixedFunctionOnPathChange(bool immediate) {
    if (deviceLost == 0 && getD3D9Device() != nullptr && (immediate ? 1 : 0) != m_fixedPathImmediate) {
        switchFixedFunctionPath(immediate);
    }
}

// Brings the fixed function up to date for one draw, either through the native fixed function
// (immediate) or through the emulated path. With a lost or missing device nothing is done.
void D3D9GraphicsDevice::applyFixedFunctionStep(bool immediate) {
    IDirect3DDevice9* native = deviceLost != 0 ? nullptr : getD3D9Device();
    if (native == nullptr) {
        return;
    }
    // A program bound since (by the program binding) leaves the cache's emulating program out of force.
    if (native->vertexShader() != m_fixedCache.vertexShader) {
        m_fixedCache.vertexShader = nullptr;
    }
    const bool programBound = m_vertexProgram != nullptr;
    if (immediate) {
        // Read before the call, because sending the defaults may clear the flag that the check
        // below depends on.
        const bool defaultsPending = m_fixedLights.defaultsPending != 0;
        applyFixedFunctionState(native, m_transforms, stateBlock, m_fixedKey, m_fixedLights, m_fixedCache,
                                programBound, immediate);
        // The defaults send the projection as it stands; a new viewport size needs it aligned again.
        if (defaultsPending || m_alignedWidth != m_rasterWidth || m_alignedHeight != m_rasterHeight) {
            applyD3D9ProjectionTransform(stateBlock.deviceProjectionMatrix);
        }
    } else {
        applyEmulatedFixedFunctionState(*this, native, m_transforms, stateBlock, m_fixedKey, m_fixedLights,
                                        m_fixedCache, programBound);
    }
}

void D3D9GraphicsDevice::switchFixedFunctionPath(bool immediate) {
    // The emulated path leaves the native fixed function unmanaged: what the cache says of it no longer
    // holds, so the native path starts again from its defaults.
    m_fixedCache.key = FixedFunctionKey{};
    m_fixedCache.lightCount = 0;
    // Clamped ambient channels lie in 0 to 1, so -1 cannot equal one of them.
    for (float& channel : m_fixedCache.ambient) {
        channel = -1.0f;
    }
    if (immediate) {
        m_fixedLights.defaultsPending = 1;
    }
    m_fixedPathImmediate = immediate ? 1 : 0;
}

} // namespace vireo
