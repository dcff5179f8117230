// Reading the Direct3D 11 device's first colour target back: the target's texture (a multisampled one
// resolved first) copied into a staging texture and handed out as RGBA rows from the bottom up.
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"

#include "core/log/Log.h"
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <cstring>

namespace vireo {

using namespace host;

namespace {

constexpr uint32_t kReadBackBytesPerPixel = 4;

bool readBackFormatReadable(DXGI_FORMAT format, bool* swapsRedBlue) {
    *swapsRedBlue = format == DXGI_FORMAT_B8G8R8A8_UNORM;
    return format == DXGI_FORMAT_R8G8B8A8_TYPELESS || format == DXGI_FORMAT_R8G8B8A8_UNORM ||
           format == DXGI_FORMAT_R8G8B8A8_UNORM_SRGB || format == DXGI_FORMAT_B8G8R8A8_UNORM;
}

// The single-sample texture the target's pixels are read from: the target itself, or a resolved copy (with
// a reference either way).
ID3D11Texture2D* readBackSource(ID3D11Texture2D* target, const D3D11_TEXTURE2D_DESC& desc) {
    if (desc.SampleDesc.Count <= 1) {
        target->AddRef();
        return target;
    }
    D3D11_TEXTURE2D_DESC single = desc;
    single.SampleDesc.Count = 1;
    single.SampleDesc.Quality = 0;
    single.BindFlags = 0;
    single.MiscFlags = 0;
    single.MipLevels = 1;
    ID3D11Texture2D* resolved = nullptr;
    if (FAILED(getD3D11Device()->CreateTexture2D(&single, nullptr, &resolved))) {
        return nullptr;
    }
    const DXGI_FORMAT format =
        desc.Format == DXGI_FORMAT_R8G8B8A8_TYPELESS ? DXGI_FORMAT_R8G8B8A8_UNORM : desc.Format;
    getImmediateContext()->ResolveSubresource(resolved, 0, target, 0, format);
    return resolved;
}

} // namespace

bool D3D11GraphicsDevice::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) {
    applySRGBWriteChange();
    ID3D11RenderTargetView* view = getD3D11FirstTargetView();
    ID3D11DeviceContext* context = getImmediateContext();
    if (destination == nullptr || view == nullptr || context == nullptr) {
        return false;
    }
    ID3D11Resource* resource = view->resource();
    if (resource == nullptr || resource->dimension() != D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        return false;
    }
    auto* target = static_cast<ID3D11Texture2D*>(resource);
    D3D11_TEXTURE2D_DESC desc{};
    target->GetDesc(&desc);
    bool swapsRedBlue = false;
    if (!readBackFormatReadable(desc.Format, &swapsRedBlue)) {
        return false;
    }
    const int32_t targetWidth = static_cast<int32_t>(desc.Width);
    const int32_t targetHeight = static_cast<int32_t>(desc.Height);
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || width > targetWidth - x || height > targetHeight - y) {
        VIREO_REPORT_ERROR("Direct3D 11: the pixels asked for lie outside the render target");
        return false;
    }
    ID3D11Texture2D* source = readBackSource(target, desc);
    if (source == nullptr) {
        return false;
    }
    D3D11_TEXTURE2D_DESC stagingDesc{};
    stagingDesc.Width = static_cast<uint32_t>(width);
    stagingDesc.Height = static_cast<uint32_t>(height);
    stagingDesc.MipLevels = 1;
    stagingDesc.ArraySize = 1;
    stagingDesc.Format = swapsRedBlue ? DXGI_FORMAT_B8G8R8A8_UNORM : DXGI_FORMAT_R8G8B8A8_UNORM;
    stagingDesc.SampleDesc.Count = 1;
    stagingDesc.Usage = D3D11_USAGE_STAGING;
    stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    bool done = false;
    if (SUCCEEDED(getD3D11Device()->CreateTexture2D(&stagingDesc, nullptr, &staging))) {
        // The engine counts rows from the bottom, the interface from the top.
        const D3D11_BOX box{
            static_cast<uint32_t>(x),         static_cast<uint32_t>(targetHeight - y - height), 0,
            static_cast<uint32_t>(x + width), static_cast<uint32_t>(targetHeight - y),          1};
        context->CopySubresourceRegion(staging, 0, 0, 0, 0, source, 0, &box);
        D3D11_MAPPED_SUBRESOURCE mapped{};
        if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
            auto* out = static_cast<uint8_t*>(destination);
            const size_t rowBytes = static_cast<size_t>(width) * kReadBackBytesPerPixel;
            for (int32_t row = 0; row < height; ++row) {
                const uint8_t* in = static_cast<const uint8_t*>(mapped.pData) +
                                    static_cast<size_t>(height - 1 - row) * mapped.RowPitch;
                uint8_t* line = out + static_cast<size_t>(row) * rowBytes;
                std::memcpy(line, in, rowBytes);
                if (swapsRedBlue) {
                    for (size_t i = 0; i < rowBytes; i += kReadBackBytesPerPixel) {
                        const uint8_t blue = line[i];
                        line[i] = line[i + 2];
                        line[i + 2] = blue;
                    }
                }
            }
            context->Unmap(staging, 0);
            done = true;
        }
        staging->Release();
    }
    source->Release();
    return done;
}

} // namespace vireo
