// The Direct3D 9 device's texture operations: binding with the per-sampler cache, the texture parameters
// and deletion (both forgetting the cached bindings of the texture), the uploads forwarded to the texture
// storage, and reading the first target's pixels back.
#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "gfx/direct3d/d3d9/D3D9TextureStorage.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

constexpr int32_t kBindingVertexKind = 1;
constexpr int32_t kBindingPixelKind = 2;

// One target pixel in RGBA bytes; false for a format without a conversion.
bool bindingPixelToRgba(D3DFORMAT format, const uint8_t* pixel, uint8_t out[4]) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        // Blue, green, red, alpha in memory: red and blue change places.
        out[0] = pixel[2];
        out[1] = pixel[1];
        out[2] = pixel[0];
        out[3] = pixel[3];
        return true;
    case D3DFMT_R5G6B5: {
        const uint16_t value = static_cast<uint16_t>(pixel[0] | pixel[1] << 8);
        out[0] = static_cast<uint8_t>((value >> 11 & 0x1F) << 3);
        out[1] = static_cast<uint8_t>((value >> 5 & 0x3F) << 2);
        out[2] = static_cast<uint8_t>((value & 0x1F) << 3);
        out[3] = 255;
        return true;
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const uint16_t value = static_cast<uint16_t>(pixel[0] | pixel[1] << 8);
        out[0] = static_cast<uint8_t>((value >> 10 & 0x1F) << 3);
        out[1] = static_cast<uint8_t>((value >> 5 & 0x1F) << 3);
        out[2] = static_cast<uint8_t>((value & 0x1F) << 3);
        out[3] = (value & 0x8000) != 0 ? 128 : 0;
        return true;
    }
    default:
        return false;
    }
}

int32_t bindingBytesPerPixel(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2;
}

} // namespace

void D3D9GraphicsDevice::setTexture(int32_t stage, int32_t unit, int32_t, TextureId texture, int32_t,
                                    float mipBias) {
    if (stage != kBindingVertexKind && stage != kBindingPixelKind) {
        return;
    }
    const int32_t units = stage == kBindingPixelKind ? kD3D9PixelSamplers : kD3D9VertexSamplers;
    if (unit < 0 || unit >= units) {
        VIREO_REPORT_ERROR("Direct3D 9: a texture was bound to a unit the device does not have");
        return;
    }
    D3D9SamplerCacheEntry& entry = m_samplers[stage == kBindingPixelKind ? unit : kD3D9PixelSamplers + unit];
    if (entry.textureId != texture && applyTextureToSampler(stage, unit, texture)) {
        entry.textureId = texture;
    }
    if (!std::isfinite(mipBias) || mipBias == entry.mipBias || stage != kBindingPixelKind ||
        getGraphicsCaps().hasMipLevelBias == 0) {
        return;
    }
    if (IDirect3DDevice9* native = getD3D9Device()) {
        native->SetSamplerState(static_cast<uint32_t>(unit), D3DSAMP_MIPMAPLODBIAS,
                                std::bit_cast<uint32_t>(mipBias));
        entry.mipBias = mipBias;
    }
}

void D3D9GraphicsDevice::forgetTextureInSamplerCache(TextureId texture) {
    for (D3D9SamplerCacheEntry& entry : m_samplers) {
        if (entry.textureId == texture) {
            entry.textureId = 0;
            entry.mipBias = kD3D9UnknownFloat;
        }
    }
}

void D3D9GraphicsDevice::setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                                          int32_t anisotropy, bool hasMips, int32_t colorSpace) {
    setTextureRecordParams(texture, dimension, filter, wrap, anisotropy, hasMips, colorSpace);
    forgetTextureInSamplerCache(texture);
}

void D3D9GraphicsDevice::deleteTexture(TextureId texture) {
    // The native device may still hold the texture at a sampler: it lets go of it first.
    if (IDirect3DDevice9* native = getD3D9Device()) {
        IDirect3DBaseTexture9* nativeTexture = findD3D9NativeTexture(texture);
        for (int32_t i = 0; nativeTexture != nullptr && i < kD3D9PixelSamplers + kD3D9VertexSamplers; ++i) {
            if (m_samplers[i].textureId == texture) {
                native->SetTexture(i < kD3D9PixelSamplers ? static_cast<uint32_t>(i)
                                                          : D3DVERTEXTEXTURESAMPLER0 +
                                                                static_cast<uint32_t>(i - kD3D9PixelSamplers),
                                   nullptr);
            }
        }
    }
    deleteNativeTexture(texture);
    forgetTextureInSamplerCache(texture);
}

void D3D9GraphicsDevice::uploadTexture2D(TextureId texture, int32_t dimension, const void* data,
                                         int32_t dataSize, int32_t width, int32_t height, int32_t format,
                                         int32_t mipCount, int32_t, int32_t skippedMips, int32_t, int32_t) {
    uploadD3D9Texture2D(texture, dimension, data, dataSize, width, height, format, mipCount, skippedMips);
}

void D3D9GraphicsDevice::uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize,
                                              int32_t mipLevel, int32_t x, int32_t y, int32_t width,
                                              int32_t height, int32_t format, int32_t) {
    uploadD3D9TextureSubImage(texture, data, dataSize, mipLevel, x, y, width, height, format);
}

void D3D9GraphicsDevice::uploadTextureCube(TextureId texture, const void* data, int32_t dataSize,
                                           int32_t faceDataSize, int32_t faceSize, int32_t format,
                                           int32_t mipCount, int32_t, int32_t) {
    uploadD3D9TextureCube(texture, data, dataSize, faceDataSize, faceSize, format, mipCount);
}

void D3D9GraphicsDevice::uploadTexture3D(TextureId texture, const void* data, int32_t dataSize, int32_t width,
                                         int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                         int32_t) {
    uploadD3D9Texture3D(texture, data, dataSize, width, height, depth, format, mipCount);
}

void* D3D9GraphicsDevice::getNativeTexture(TextureId texture) {
    return findD3D9NativeTexture(texture);
}

// ---- read-back ----

bool D3D9GraphicsDevice::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) {
    IDirect3DDevice9* native = getD3D9Device();
    IDirect3DSurface9* target = nullptr;
    if (native == nullptr || destination == nullptr || FAILED(native->GetRenderTarget(0, &target))) {
        return false;
    }
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
        // A multisampled target is resolved into a copy of its own first.
        IDirect3DSurface9* resolved = nullptr;
        if (FAILED(native->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, 0,
                                              &resolved, nullptr)) ||
            FAILED(native->StretchRect(target, nullptr, resolved, nullptr, D3DTEXF_NONE))) {
            if (resolved != nullptr) {
                resolved->Release();
            }
            target->Release();
            return false;
        }
        target->Release();
        target = resolved;
    }
    const int32_t targetWidth = static_cast<int32_t>(desc.Width);
    const int32_t targetHeight = static_cast<int32_t>(desc.Height);
    IDirect3DSurface9* copy = nullptr;
    bool done = false;
    if (width <= 0 || x < 0 || x + width > targetWidth || height <= 0 || y < 0 || y + height > targetHeight) {
        VIREO_REPORT_ERROR("Direct3D 9: the pixels asked for lie outside the render target");
    } else if (SUCCEEDED(native->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                             D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
               SUCCEEDED(native->GetRenderTargetData(target, copy))) {
        // The engine's rows run from the bottom: the rectangle's rows in the target's order are these.
        const RECT rect{x, targetHeight - y - height, x + width, targetHeight - y};
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(copy->LockRect(&locked, &rect, D3DLOCK_READONLY))) {
            const int32_t bytes = bindingBytesPerPixel(desc.Format);
            uint8_t* out = static_cast<uint8_t*>(destination);
            done = true;
            for (int32_t row = 0; row < height && done; ++row) {
                // The output's first row is the rectangle's bottom one.
                const uint8_t* in = static_cast<const uint8_t*>(locked.pBits) +
                                    static_cast<size_t>(height - 1 - row) * locked.Pitch;
                uint8_t* rowOut = out + static_cast<size_t>(row) * width * 4;
                for (int32_t column = 0; column < width && done; ++column) {
                    done = bindingPixelToRgba(desc.Format, in + static_cast<size_t>(column) * bytes,
                                              rowOut + column * 4);
                }
            }
            copy->UnlockRect();
        }
    }
    if (copy != nullptr) {
        copy->Release();
    }
    target->Release();
    return done;
}

} // namespace vireo
