#include "platform/D3D11Startup.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "host/d3d11/D3D11Host.h"
#include "platform/CommandLineOptions.h"
#include "platform/ScreenManager.h"

namespace vireo {

namespace {

host::WindowHandle d3d11StartupWindow() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr ? screen->getWindow() : 0;
}

int32_t d3d11StartupWidth() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr ? screen->getWidth() : 0;
}

int32_t d3d11StartupHeight() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr ? screen->getHeight() : 0;
}

GraphicsDevice* createProgramD3D11Device(bool) {
    const bool asked = getGraphicsStartupSettings().requestedRendererType == kRendererDirect3D11;
    host::setD3D11RuntimeAvailable(asked);
    const StartupOptions& options = getStartupOptions();
    D3D11RuntimeState& runtime = getD3D11Runtime();
    runtime.adapterIndex =
        options.direct3D11AdapterNumber > 0 ? static_cast<uint32_t>(options.direct3D11AdapterNumber) : 0;
    runtime.outputIndex =
        options.requestedMonitorIndex > 0 ? static_cast<uint32_t>(options.requestedMonitorIndex) : 0;
    GraphicsDevice* device = createD3D11GraphicsDevice();
    // The device draws a texture's rows from the top: the engine mirrors the projection while a render
    // texture is drawn into, so that every texture holds its picture as OpenGL's do.
    if (device != nullptr) {
        getRenderTargetCaps().flipsRenderTextures = 0;
    }
    if (device == nullptr && asked) {
        logPrintf("Direct3D 11 was asked for but could not be started; the next renderer is tried\n");
    }
    return device;
}

} // namespace

void registerProgramD3D11BackEnd() {
    D3D11ScreenServices services;
    services.getWindow = d3d11StartupWindow;
    services.getWidth = d3d11StartupWidth;
    services.getHeight = d3d11StartupHeight;
    setD3D11ScreenServices(&services);
    registerGraphicsBackEnd(kRendererDirect3D11, &createProgramD3D11Device);
}

} // namespace vireo
