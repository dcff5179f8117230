// The Direct3D 9 device's draw-time set-up so far: the colour of the texture factor and the combiner
// programs, and prepareDraw's vertex-processing switch and constant flush.
#include "core/containers/NumericHelpers.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "host/d3d9/D3D9Interfaces.h"

namespace vireo {

using namespace host;

namespace {

// The pixel register the combiner programs read the colour from.
constexpr int32_t kDrawColorRegister = 4;

} // namespace

void D3D9GraphicsDevice::setColor(const ColorRGBA& color) {
    if (m_pixelProgram != nullptr) {
        return;
    }
    if (IDirect3DDevice9* native = getD3D9Device()) {
        const D3DCOLOR factor = static_cast<D3DCOLOR>(unitFloatToByte(color.a)) << 24 |
                                static_cast<D3DCOLOR>(unitFloatToByte(color.r)) << 16 |
                                static_cast<D3DCOLOR>(unitFloatToByte(color.g)) << 8 |
                                static_cast<D3DCOLOR>(unitFloatToByte(color.b));
        native->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
    }
    const float vector[4] = {color.r, color.g, color.b, color.a};
    ShaderConstantCache::setVector(constantWriteTarget(), 0, kDrawColorRegister, vector);
}

void D3D9GraphicsDevice::prepareDraw(bool immediate) {
    applyFixedFunctionStep(immediate);
    IDirect3DDevice9* native = getD3D9Device();
    if (native != nullptr && getD3D9Runtime().mixedVertexProcessing != 0) {
        const uint8_t requested = softwareVertexProcessingRequest != 0 ? 1 : 0;
        if (requested != m_softwareVertexProcessingInForce) {
            native->SetSoftwareVertexProcessing(requested);
            m_softwareVertexProcessingInForce = requested;
        }
    }
    m_vertexConstants.flush(ShaderConstantStage::Vertex);
    m_pixelConstants.flush(ShaderConstantStage::Pixel);
}

} // namespace vireo
