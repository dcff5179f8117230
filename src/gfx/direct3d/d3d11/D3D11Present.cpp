// D3D11GraphicsDevice::presentFrame: a frame rendered offscreen (at a size other than the window's, or in
// stereo with samples) reaches the swap chain's buffer before the present. A multisampled engine surface
// is resolved first, straight into the swap chain's buffer when that is where the resolve goes (stereo at
// the window's size); any other frame is drawn onto the buffer as a full-window textured quad by the
// fixed-function pair, with every state the quad needs set for it and put back afterwards.
//
// The copy is made on every presentFrame, with or without a present rectangle: the frame loop presents
// without one, and an offscreen frame that waited for a rectangle would never reach the window.
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "gfx/shaders/PassStateValues.h"
#include "host/d3d11/D3D11Interfaces.h"

namespace vireo {

using namespace host;

namespace {

// Stage 0 of the copy: colour and alpha selected from the texture (operation select, source texture,
// scale 1, as the combiner words pack them).
constexpr uint32_t kPresentCopyCombiner = 1u | 1u << 16 | 1u << 24;
// The normalised orthographic projection's depth range.
constexpr float kPresentOrthoNear = -1.0f;
constexpr float kPresentOrthoFar = 100.0f;

} // namespace

void D3D11GraphicsDevice::presentFrame(const PresentParameters* parameters) {
    for (int32_t eye = 0; eye < getEyeCount(); ++eye) {
        copyOffscreenEye(eye);
    }
    GraphicsDevice::presentFrame(parameters);
}

void D3D11GraphicsDevice::copyOffscreenEye(int32_t eye) {
    D3D11ColorSurface* engine = getEngineColorSurface(eye);
    D3D11ColorSurface* swap = getSwapChainColorSurface(eye);
    ID3D11DeviceContext* context = getImmediateContext();
    if (engine == nullptr || swap == nullptr || engine == swap || engine->texture == nullptr ||
        swap->texture == nullptr || context == nullptr) {
        return;
    }
    D3D11ColorSurface* source = engine;
    if (engine->sampleCount > 1) {
        D3D11ColorSurface* resolve = getResolveSurface(eye);
        if (resolve == nullptr || resolve->texture == nullptr) {
            return;
        }
        const bool intoSwapChain = resolve == swap;
        context->ResolveSubresource(resolve->texture, intoSwapChain ? static_cast<uint32_t>(eye) : 0,
                                    engine->texture, 0, surfaceTextureFormat(engine->format, false));
        if (intoSwapChain) {
            return;
        }
        source = resolve;
    }
    drawPresentCopy(*source, *swap);
}

void D3D11GraphicsDevice::drawPresentCopy(D3D11ColorSurface& source, D3D11ColorSurface& swap) {
    // What the copy changes, to be put back.
    const Matrix4x4 world = *getWorldMatrix();
    const Matrix4x4 view = *getViewMatrix();
    const Matrix4x4 projection = *getProjectionMatrix();
    const bool sRGB = getSRGBWrite();
    const D3D11FixedFunctionKey key = m_fixedKey;
    const Matrix4x4 firstTextureMatrix = m_textureMatrices[0];
    const FogRecord savedFog = fog;
    const auto* blend = m_blendState;
    const float alphaReference = m_alphaReference;
    const DeviceStateHandle raster = m_rasterHandle;
    const DeviceStateHandle depth = m_depthHandle;
    const DeviceStateHandle stencil = m_stencilHandle;
    const int32_t stencilReference = m_stencilReference;
    const bool scissor = m_scissorEnabled != 0;
    int32_t savedViewport[4];
    getViewport(savedViewport);

    setSRGBWrite(false);
    RenderSurfaceHandle colors[1] = {&swap};
    setRenderTargetsWithoutFlags(1, colors, nullptr, 0, -1);
    setPresentCopyStates();
    setTexture(kD3D11StagePixel, 0, 0, source.textureId, kD3D11SurfaceDimension2D, 0.0f);
    setViewport(0, 0, swap.width, swap.height);
    Matrix4x4 ortho;
    ortho.setOrthographic(0.0f, 1.0f, 0.0f, 1.0f, kPresentOrthoNear, kPresentOrthoFar);
    setProjectionMatrix(ortho);
    Matrix4x4 identity;
    identity.setIdentity();
    setViewMatrix(identity);
    setWorldMatrix(identity);
    // Turned over: the quad's bottom edge reads the texture's last row, the bottom of the frame.
    drawImmediateQuad(*this, true, 1.0f, 1.0f);
    // The source goes back to being a target: its view leaves the pixel stage.
    ID3D11ShaderResourceView* noView = nullptr;
    getImmediateContext()->PSSetShaderResources(0, 1, &noView);
    m_boundViewTextures[kD3D11StagePixel][0] = -1;
    m_boundSamplerTextures[kD3D11StagePixel][0] = -1;

    m_fixedKey = key;
    m_textureMatrices[0] = firstTextureMatrix;
    fog = savedFog;
    setBlendState(reinterpret_cast<DeviceStateHandle>(const_cast<D3D11BlendState*>(blend)), alphaReference);
    setRasterState(raster);
    setDepthState(depth);
    setStencilState(stencil, stencilReference);
    setSRGBWrite(sRGB);
    bindEyeRenderSurfaces(0);
    setViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    if (scissor) {
        setScissorRect(m_scissor[0], m_scissor[1], m_scissor[2], m_scissor[3]);
    }
    setProjectionMatrix(projection);
    setViewMatrix(view);
    setWorldMatrix(world);
}

void D3D11GraphicsDevice::setPresentCopyStates() {
    GpuProgram* none[kShaderStageCount] = {};
    const GpuProgramParameters* noParameters[kShaderStageCount] = {};
    const uint8_t* noValues[kShaderStageCount] = {};
    setGpuPrograms(none, noParameters, noValues);
    disableFog();
    disableScissor();
    setBlendState(createBlendState(BlendStateDesc{}), 0.0f);
    DepthStateDesc always;
    always.depthFunction = 8;
    always.depthWrite = 0;
    setDepthState(createDepthState(always));
    setStencilState(createStencilState(StencilStateDesc{}), 0);
    RasterStateDesc bothFaces;
    bothFaces.cullMode = 0;
    setRasterState(createRasterState(bothFaces));
    m_fixedKey.lighting = 0;
    m_fixedKey.separateSpecular = 0;
    m_fixedKey.colorMaterialMode = 0;
    m_fixedKey.alphaTestFunction = 0;
    m_fixedKey.stageCount = 1;
    m_fixedKey.colorCombiners[0] = kPresentCopyCombiner;
    m_fixedKey.alphaCombiners[0] = kPresentCopyCombiner;
    m_fixedKey.setTexCoordSource(0, 0);
    m_fixedKey.cubeMask = 0;
    m_fixedKey.volumeMask = 0;
    m_fixedKey.projectedMask = 0;
    m_textureMatrices[0].setIdentity();
}

} // namespace vireo
