// Reading the Direct3D 11 device's first colour target back and grabbing it into textures: the target's
// texture (a multisampled one resolved first into the device's resolve cache) copied into a staging texture
// and handed out as RGBA rows or image rows from the bottom up, or copied into a render texture. Also the
// device's random-write target operations, which bind at the next target binding.
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"

#include "core/log/Log.h"
#include "gfx/direct3d/d3d11/D3D11RenderTargets.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11Surfaces.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/TextureFormat.h"
#include "host/d3d11/D3D11Interfaces.h"

#include <cstring>

namespace vireo {

using namespace host;

namespace {

// The formats that readBackOrder accepts are 32 bits wide, so one constant serves for the row
// length, the step between texels and the channel swap.
constexpr uint32_t kReadBackBytesPerPixel = 4;
// The blit's orthographic depth range and its sampler kind (point filtering, clamped).
constexpr float kBlitOrthoNear = -1.0f;
constexpr float kBlitOrthoFar = 100.0f;
constexpr int32_t kBlitPointClampSampler = 0;

// The 8-bit layouts read back: red first, or blue first.
enum class ReadBackOrder { None, Rgba, Bgra };

// readPixels reads four formats; readbackImage also the other members of the blue-first family.
ReadBackOrder readBackOrder(DXGI_FORMAT format, bool wholeBlueFamily) {
    // The format tested is the texture's, not the view's. Colour textures are made typeless above
    // the 9.x feature levels, so the typeless cases are ordinary ones here. The bytes are handed
    // on as stored; sRGB values are not decoded.
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
    case DXGI_FORMAT_R8G8B8A8_UNORM:
    case DXGI_FORMAT_R8G8B8A8_UNORM_SRGB:
        return ReadBackOrder::Rgba;
    case DXGI_FORMAT_B8G8R8A8_UNORM:
        return ReadBackOrder::Bgra;
    case DXGI_FORMAT_B8G8R8X8_TYPELESS:
    case DXGI_FORMAT_B8G8R8A8_TYPELESS:
    case DXGI_FORMAT_B8G8R8A8_UNORM_SRGB:
        // readPixels passes false and refuses these three, while readbackImage passes true and
        // reads them like the plain blue-first format.
        return wholeBlueFamily ? ReadBackOrder::Bgra : ReadBackOrder::None;
    default:
        return ReadBackOrder::None;
    }
}

// The typed member of the format's family that copies of it and resolves use.
DXGI_FORMAT readBackTypedFormat(DXGI_FORMAT format) {
    // A resolve between typeless textures has to be told a typed format. A format that is typed
    // already, an sRGB one included, passes through unchanged.
    switch (format) {
    case DXGI_FORMAT_R8G8B8A8_TYPELESS:
        return DXGI_FORMAT_R8G8B8A8_UNORM;
    case DXGI_FORMAT_B8G8R8A8_TYPELESS:
        return DXGI_FORMAT_B8G8R8A8_UNORM;
    case DXGI_FORMAT_B8G8R8X8_TYPELESS:
        return DXGI_FORMAT_B8G8R8X8_UNORM;
    default:
        return format;
    }
}

// The resource of the first bound render-target view when it is a 2D texture (null otherwise).
ID3D11Texture2D* readBackBoundTexture(D3D11_TEXTURE2D_DESC* desc) {
    // The view is null before the first binding, after the binding was forgotten and when slot 0
    // has no view. On a null return desc is left as the caller made it, so the pointer has to be
    // checked before desc is used.
    ID3D11RenderTargetView* view = getD3D11FirstTargetView();
    if (view == nullptr || getImmediateContext() == nullptr) {
        return nullptr;
    }
    ID3D11Resource* resource = view->resource();
    // This test is what makes the downcast below valid, since a volume target has a 3D texture
    // behind its view.
    if (resource == nullptr || resource->dimension() != D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        return nullptr;
    }
    auto* texture = static_cast<ID3D11Texture2D*>(resource);
    texture->GetDesc(desc);
    return texture;
}

// The single-sample texture the target's pixels are read from, with a reference: the target itself, or the
// resolve texture of its size and format that it was resolved into.
ComHolder<ID3D11Texture2D> readBackSource(D3D11GraphicsDevice& device, ID3D11Texture2D* target,
                                          const D3D11_TEXTURE2D_DESC& desc) {
    if (desc.SampleDesc.Count <= 1) {
        return ComHolder<ID3D11Texture2D>::share(target);
    }
    // The cache is keyed by the engine's format number and the colour space, not by the DXGI
    // format, so both come from the current surface. Without a surface, format 0 and linear are
    // used.
    const D3D11ColorSurface* surface = getD3D11CurrentColor();
    const int32_t format = surface != nullptr ? surface->format : 0;
    const bool sRGB = surface != nullptr && (surface->flags & kD3D11SurfaceSRGB) != 0;
    const D3D11ResolveTexture* resolved = device.acquireResolveTexture(
        static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height), format, sRGB);
    if (resolved == nullptr) {
        return nullptr;
    }
    getImmediateContext()->ResolveSubresource(resolved->texture, 0, target, 0,
                                              readBackTypedFormat(desc.Format));
    // The entry belongs to the cache and a later acquire can replace it. Returning the texture in
    // a holder of its own keeps it alive for the copy that follows.
    return resolved->texture;
}

// The view a drawn grab samples: the single-sampled target's own, or that of the resolve texture it was
// resolved into (null when the target has none or cannot be resolved). The view stays owned by its surface.
ID3D11ShaderResourceView* readBackSourceView(D3D11GraphicsDevice& device, ID3D11Texture2D* target,
                                             const D3D11_TEXTURE2D_DESC& desc) {
    const D3D11ColorSurface* surface = getD3D11CurrentColor();
    if (surface == nullptr) {
        return nullptr;
    }
    if (desc.SampleDesc.Count <= 1) {
        // A view is lent only if the current surface really owns the bound texture. It is null too
        // for a surface without a texture id, because createD3D11ColorSurfaceObjects makes shader
        // views only for surfaces that have one.
        return surface->texture == target ? surface->shaderView : nullptr;
    }
    const bool sRGB = (surface->flags & kD3D11SurfaceSRGB) != 0;
    const D3D11ResolveTexture* resolved = device.acquireResolveTexture(
        static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height), surface->format, sRGB);
    if (resolved == nullptr || resolved->shaderView == nullptr) {
        return nullptr;
    }
    getImmediateContext()->ResolveSubresource(resolved->texture, 0, target, 0,
                                              readBackTypedFormat(desc.Format));
    return resolved->shaderView;
}

// Tests that a rectangle is not empty and lies wholly inside an area. The far edge is tested as
// width <= areaWidth - x because the sum x + width could overflow for large arguments, while the
// difference cannot once x is known not to be negative. In an area 100 wide with x 60, a width of
// 40 fits and 41 does not.
bool readBackRectangleFits(int32_t x, int32_t y, int32_t width, int32_t height, int32_t areaWidth,
                           int32_t areaHeight) {
    return width > 0 && height > 0 && x >= 0 && y >= 0 && width <= areaWidth - x && height <= areaHeight - y;
}

// Copies the rectangle (y from the bottom of a target sourceHeight high) into a staging texture of the
// source's family and hands each row to the sink from the rectangle's bottom up; false when the staging
// texture cannot be made or mapped.
template <typename RowSink>
bool readBackRows(ID3D11Texture2D* source, DXGI_FORMAT format, int32_t sourceHeight, int32_t x, int32_t y,
                  int32_t width, int32_t height, RowSink&& sink) {
    // The rectangle must have passed readBackRectangleFits: the box below is unsigned, and a
    // negative edge would turn into a huge one.
    ID3D11DeviceContext* context = getImmediateContext();
    D3D11_TEXTURE2D_DESC stagingDesc{};
    // The staging texture has the size of the rectangle, not of the target, so a small read from a
    // large target moves few bytes. It is made anew for each call and released with its holder.
    stagingDesc.Width = static_cast<uint32_t>(width);
    stagingDesc.Height = static_cast<uint32_t>(height);
    stagingDesc.MipLevels = 1;
    stagingDesc.ArraySize = 1;
    stagingDesc.Format = readBackTypedFormat(format);
    stagingDesc.SampleDesc.Count = 1;
    stagingDesc.Usage = D3D11_USAGE_STAGING;
    stagingDesc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ComHolder<ID3D11Texture2D> staging;
    if (FAILED(getD3D11Device()->CreateTexture2D(&stagingDesc, nullptr, staging.put()))) {
        return false;
    }
    // The engine counts rows from the bottom, the interface from the top.
    const D3D11_BOX box{
        static_cast<uint32_t>(x),         static_cast<uint32_t>(sourceHeight - y - height), 0,
        static_cast<uint32_t>(x + width), static_cast<uint32_t>(sourceHeight - y),          1};
    // With a source 100 high, y 10 and height 20, the box spans rows 70 to 90 from the top, the
    // end exclusive, and lands at the staging texture's origin.
    context->CopySubresourceRegion(staging, 0, 0, 0, 0, source, 0, &box);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    bool done = false;
    // Mapping for reading without the do-not-wait flag blocks until the GPU has finished the copy,
    // so a read-back stalls the calling thread.
    if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
        for (int32_t row = 0; row < height; ++row) {
            // The last staging row is the lowest one and reaches the sink as row 0. RowPitch can
            // be larger than the pixels of a row, so rows are addressed through it. The pointer is
            // valid only until Unmap; the sink has to copy what it needs.
            sink(row, static_cast<const uint8_t*>(mapped.pData) +
                          static_cast<size_t>(height - 1 - row) * mapped.RowPitch);
        }
        context->Unmap(staging, 0);
        done = true;
    }
    return done;
}

} // namespace

// Writes rows of width * 4 bytes without gaps, red first whatever the target's order, so
// destination needs room for width * height * 4 bytes; that size cannot be checked here. A null
// destination, a missing 2D target or an unreadable format gives false without a message, while a
// rectangle outside the target is also reported.
bool D3D11GraphicsDevice::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) {
    applySRGBWriteChange();
    D3D11_TEXTURE2D_DESC desc{};
    ID3D11Texture2D* target = readBackBoundTexture(&desc);
    if (destination == nullptr || target == nullptr) {
        return false;
    }
    const ReadBackOrder order = readBackOrder(desc.Format, false);
    if (order == ReadBackOrder::None) {
        return false;
    }
    const int32_t targetHeight = static_cast<int32_t>(desc.Height);
    if (!readBackRectangleFits(x, y, width, height, static_cast<int32_t>(desc.Width), targetHeight)) {
        VIREO_REPORT_ERROR("Direct3D 11: the pixels asked for lie outside the render target");
        return false;
    }
    const ComHolder<ID3D11Texture2D> source = readBackSource(*this, target, desc);
    if (source == nullptr) {
        return false;
    }
    auto* out = static_cast<uint8_t*>(destination);
    const size_t rowBytes = static_cast<size_t>(width) * kReadBackBytesPerPixel;
    const bool done = readBackRows(source, desc.Format, targetHeight, x, y, width, height,
                                   [&](int32_t row, const uint8_t* in) {
                                       uint8_t* line = out + static_cast<size_t>(row) * rowBytes;
                                       std::memcpy(line, in, rowBytes);
                                       // Swapping bytes 0 and 2 turns blue-first into red-first:
                                       // 10 20 30 255 becomes 30 20 10 255. Green and alpha keep
                                       // their places.
                                       if (order == ReadBackOrder::Bgra) {
                                           for (size_t i = 0; i < rowBytes; i += kReadBackBytesPerPixel) {
                                               const uint8_t blue = line[i];
                                               line[i] = line[i + 2];
                                               line[i + 2] = blue;
                                           }
                                       }
                                   });
    return done;
}

bool D3D11GraphicsDevice::readbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageView* image,
                                        int32_t destinationX, int32_t destinationY) {
    applySRGBWriteChange();
    if (image == nullptr || image->data == nullptr ||
        (image->format != kTextureFormatA8R8G8B8 && image->format != kTextureFormatR8G8B8)) {
        return false;
    }
    D3D11_TEXTURE2D_DESC desc{};
    ID3D11Texture2D* target = readBackBoundTexture(&desc);
    if (target == nullptr) {
        return false;
    }
    const ReadBackOrder order = readBackOrder(desc.Format, true);
    if (order == ReadBackOrder::None) {
        return false;
    }
    const int32_t targetHeight = static_cast<int32_t>(desc.Height);
    if (!readBackRectangleFits(x, y, width, height, static_cast<int32_t>(desc.Width), targetHeight)) {
        VIREO_REPORT_ERROR("Direct3D 11: the pixels asked for lie outside the render target");
        return false;
    }
    // The first check guards the target, this one the image's memory: the row sink below writes
    // without testing bounds.
    if (!readBackRectangleFits(destinationX, destinationY, width, height, image->width, image->height)) {
        VIREO_REPORT_ERROR("Direct3D 11: the read-back area lies outside the image");
        return false;
    }
    const ComHolder<ID3D11Texture2D> source = readBackSource(*this, target, desc);
    if (source == nullptr) {
        return false;
    }
    const bool argb = image->format == kTextureFormatA8R8G8B8;
    const int32_t outBytes = argb ? 4 : 3;
    // Source bytes of red, green, blue and alpha.
    const int red = order == ReadBackOrder::Rgba ? 0 : 2;
    // Green is byte 1 and alpha byte 3 in both orders, so only red and blue trade places: red at 0
    // puts blue at 2, red at 2 puts blue at 0.
    const int blue = 2 - red;
    const bool done = readBackRows(
        source, desc.Format, targetHeight, x, y, width, height, [&](int32_t row, const uint8_t* in) {
            // Row 0 is the bottom row and goes to image row destinationY. Stepping by the image's
            // pitch leaves pixels beside the rectangle untouched; with destinationX 5 and
            // three-byte pixels a row starts 15 bytes in.
            uint8_t* line = image->data + static_cast<size_t>(destinationY + row) * image->pitch +
                            static_cast<size_t>(destinationX) * outBytes;
            for (int32_t column = 0; column < width; ++column) {
                const uint8_t* texel = in + static_cast<size_t>(column) * kReadBackBytesPerPixel;
                uint8_t* pixel = line + static_cast<size_t>(column) * outBytes;
                // A blue-first texel 10 20 30 40 is stored as 40 30 20 10 in the four-byte layout
                // and as 30 20 10 in the three-byte one, which drops alpha.
                if (argb) {
                    pixel[0] = texel[3];
                    pixel[1] = texel[red];
                    pixel[2] = texel[1];
                    pixel[3] = texel[blue];
                } else {
                    pixel[0] = texel[red];
                    pixel[1] = texel[1];
                    pixel[2] = texel[blue];
                }
            }
        });
    return done;
}

// The first handle is ignored; the source is the colour target bound at the moment. A copy puts
// the rectangle at the texture's origin in its own size, while a draw stretches it over the whole
// destination.
void D3D11GraphicsDevice::grabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle destination,
                                                int32_t x, int32_t y, int32_t width, int32_t height) {
    applySRGBWriteChange();
    const D3D11TextureRecord* record = destination != nullptr && destination->textureId != 0
                                           ? findD3D11TextureRecord(destination->textureId)
                                           : nullptr;
    D3D11_TEXTURE2D_DESC desc{};
    ID3D11Texture2D* target = readBackBoundTexture(&desc);
    if (record == nullptr || record->texture == nullptr || target == nullptr ||
        getD3D11CurrentColor() == nullptr ||
        record->texture->dimension() != D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        return;
    }
    auto* texture = static_cast<ID3D11Texture2D*>(record->texture);
    D3D11_TEXTURE2D_DESC destinationDesc{};
    texture->GetDesc(&destinationDesc);
    // Rows count from the bottom of the active area, which can be lower than the texture. In a
    // copy from a texture of 1080 rows with an active height of 720, y 0 and height 720 take rows
    // 0 to 720 from the top, not 360 to 1080.
    const int32_t activeHeight =
        getActiveTargetHeight() > 0 ? getActiveTargetHeight() : static_cast<int32_t>(desc.Height);
    // Besides the rectangle itself, the active height must not exceed the texture's, or the box
    // would reach past its last row, and the destination must be large enough to take the
    // rectangle unscaled.
    if (!readBackRectangleFits(x, y, width, height, static_cast<int32_t>(desc.Width), activeHeight) ||
        activeHeight > static_cast<int32_t>(desc.Height) ||
        width > static_cast<int32_t>(destinationDesc.Width) ||
        height > static_cast<int32_t>(destinationDesc.Height)) {
        VIREO_REPORT_ERROR("Direct3D 11: the grabbed rectangle lies outside the target or the texture");
        return;
    }
    // Samples cannot be copied into: a multisampled texture takes the grab by drawing, as one of another
    // pixel size does.
    if (destinationDesc.SampleDesc.Count > 1 ||
        dxgiFormatBitsPerPixel(static_cast<int32_t>(destinationDesc.Format)) !=
            dxgiFormatBitsPerPixel(static_cast<int32_t>(desc.Format))) {
        ID3D11ShaderResourceView* view = readBackSourceView(*this, target, desc);
        if (view == nullptr) {
            VIREO_REPORT_ERROR("Direct3D 11: the grabbed target cannot be read as a texture");
            return;
        }
        const float sourceWidth = static_cast<float>(desc.Width);
        const float sourceHeight = static_cast<float>(activeHeight);
        const float rect[4] = {static_cast<float>(x) / sourceWidth, static_cast<float>(y) / sourceHeight,
                               static_cast<float>(x + width) / sourceWidth,
                               static_cast<float>(y + height) / sourceHeight};
        drawGrab(destination, view, rect);
        return;
    }
    const ComHolder<ID3D11Texture2D> source = readBackSource(*this, target, desc);
    if (source == nullptr) {
        return;
    }
    const D3D11_BOX box{
        static_cast<uint32_t>(x),         static_cast<uint32_t>(activeHeight - y - height), 0,
        static_cast<uint32_t>(x + width), static_cast<uint32_t>(activeHeight - y),          1};
    getImmediateContext()->CopySubresourceRegion(texture, 0, 0, 0, 0, source, 0, &box);
}

// Draws the view over the whole destination and puts the device's targets, viewport and scissor
// back. Binding the destination also takes the grabbed target off the output, which is needed
// before its view can be sampled: Direct3D 11 does not let one subresource be output and shader
// input at once.
void D3D11GraphicsDevice::drawGrab(RenderSurfaceHandle destination, ID3D11ShaderResourceView* view,
                                   const float rect[4]) {
    int32_t savedViewport[4];
    getViewport(savedViewport);
    const bool scissor = m_scissorEnabled != 0;
    const int32_t savedScissor[4] = {m_scissor[0], m_scissor[1], m_scissor[2], m_scissor[3]};
    RenderSurfaceHandle savedColors[kD3D11RandomWriteSlots] = {};
    int32_t savedCount = 0;
    // getD3D11BoundColor gives null past the bound count, which ends the loop. The handles saved
    // are the requested ones, placeholders included, so they can be passed back to the binding
    // unchanged.
    while (savedCount < kD3D11RandomWriteSlots && getD3D11BoundColor(savedCount) != nullptr) {
        savedColors[savedCount] = getD3D11BoundColor(savedCount);
        ++savedCount;
    }
    const RenderSurfaceHandle savedDepth = getD3D11BoundDepth();

    RenderSurfaceHandle colors[1] = {destination};
    setRenderTargetsWithoutFlags(1, colors, nullptr, 0, -1);
    setViewport(0, 0, destination->width, destination->height);
    // With the scissor off here, the blit finds it disabled and does not turn it on again, so the
    // quad reaches the destination's edges.
    disableScissor();
    blitTextureToTarget(rect, 0.0f, view);

    setRenderTargetsWithoutFlags(savedCount, savedColors, savedDepth, 0, -1);
    setViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
    if (scissor) {
        setScissorRect(savedScissor[0], savedScissor[1], savedScissor[2], savedScissor[3]);
    }
}

// Draws a unit square through the immediate-mode path with one texture. rect holds left, bottom,
// right and top as fractions of the texture, counted from the bottom. The copies below must be
// taken before setPresentCopyStates, which replaces these states.
void D3D11GraphicsDevice::blitTextureToTarget(const float rect[4], float depth,
                                              ID3D11ShaderResourceView* view) {
    // What the blit changes, to be put back.
    const Matrix4x4 world = *getWorldMatrix();
    const Matrix4x4 viewMatrix = *getViewMatrix();
    const Matrix4x4 projection = *getProjectionMatrix();
    const D3D11FixedFunctionKey key = m_fixedKey;
    const Matrix4x4 firstTextureMatrix = m_textureMatrices[0];
    const FogRecord savedFog = fog;
    const auto* blend = m_blendState;
    const float alphaReference = m_alphaReference;
    const DeviceStateHandle raster = m_rasterHandle;
    const DeviceStateHandle depthState = m_depthHandle;
    const DeviceStateHandle stencil = m_stencilHandle;
    const int32_t stencilReference = m_stencilReference;

    // Unlit, unfogged, no programs, opaque, depth test always without writes, stage 0 replacing by the
    // texture: the present copy's states.
    const bool scissor = m_scissorEnabled != 0;
    setPresentCopyStates();
    if (scissor) {
        setScissorRect(m_scissor[0], m_scissor[1], m_scissor[2], m_scissor[3]);
    }
    Matrix4x4 ortho;
    // With this projection and identity view and world matrices, the corners (0,0) to (1,1) cover
    // the current viewport exactly.
    ortho.setOrthographic(0.0f, 1.0f, 0.0f, 1.0f, kBlitOrthoNear, kBlitOrthoFar);
    setProjectionMatrix(ortho);
    Matrix4x4 identity;
    identity.setIdentity();
    setViewMatrix(identity);
    setWorldMatrix(identity);

    ID3D11DeviceContext* context = getImmediateContext();
    ID3D11SamplerState* sampler = m_textureStore.getDefaultSamplerState(kBlitPointClampSampler);
    context->PSSetShaderResources(0, 1, &view);
    context->PSSetSamplers(0, 1, &sampler);
    // The two calls above go straight to the context, so the device's own record of pixel slot 0
    // is set to -1 and no longer names what was there before.
    m_boundViewTextures[kD3D11StagePixel][0] = -1;
    m_boundSamplerTextures[kD3D11StagePixel][0] = -1;
    // Texture rows count from the top, the rectangle's from the bottom.
    const float left = rect[0];
    const float right = rect[2];
    // A rectangle from 0.25 to 1 in height gives bottom 0.75 and top 0, the same span counted from
    // the top.
    const float bottom = 1.0f - rect[1];
    const float top = 1.0f - rect[3];
    immediateBegin(kD3D11ImmediateQuads);
    immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    immediateTexCoordAll(left, bottom, 0.0f);
    immediateVertex(0.0f, 0.0f, depth);
    immediateTexCoordAll(left, top, 0.0f);
    immediateVertex(0.0f, 1.0f, depth);
    immediateTexCoordAll(right, top, 0.0f);
    immediateVertex(1.0f, 1.0f, depth);
    immediateTexCoordAll(right, bottom, 0.0f);
    immediateVertex(1.0f, 0.0f, depth);
    immediateEnd();
    // Taking the view off the slot frees its texture to be bound as a render target again, as
    // drawGrab does next.
    ID3D11ShaderResourceView* noView = nullptr;
    context->PSSetShaderResources(0, 1, &noView);

    m_fixedKey = key;
    m_textureMatrices[0] = firstTextureMatrix;
    fog = savedFog;
    // The handle of a blend state is the address of its record, so the saved pointer is cast back
    // to one.
    setBlendState(reinterpret_cast<DeviceStateHandle>(const_cast<D3D11BlendState*>(blend)), alphaReference);
    setRasterState(raster);
    setDepthState(depthState);
    setStencilState(stencil, stencilReference);
    setProjectionMatrix(projection);
    setViewMatrix(viewMatrix);
    setWorldMatrix(world);
}

// ---- random-write targets ----

void D3D11GraphicsDevice::setUnorderedAccessSurface(int32_t index, RenderSurfaceHandle surface) {
    // A null surface becomes texture id 0, which leaves the slot empty.
    setRandomWriteTexture(index, surface != nullptr ? surface->textureId : 0);
}

void D3D11GraphicsDevice::setUnorderedAccessBuffer(int32_t index, ComputeHandle buffer) {
    setRandomWriteBuffer(index, buffer);
}

void D3D11GraphicsDevice::clearUnorderedAccessTargets() {
    // Unlike the two setters, this rebinds the current targets at once if a slot had been set.
    clearRandomWriteTargets();
}

} // namespace vireo
