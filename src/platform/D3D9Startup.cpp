#include "platform/D3D9Startup.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "host/d3d9/D3D9Host.h"
#include "platform/CommandLineOptions.h"
#include "platform/ScreenManager.h"

namespace vireo {

namespace {

host::WindowHandle d3d9StartupWindow() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr ? screen->getWindow() : 0;
}

int32_t d3d9StartupWidth() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr ? screen->getWidth() : 0;
}

int32_t d3d9StartupHeight() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr ? screen->getHeight() : 0;
}

bool d3d9StartupFullScreen() {
    ScreenManager* screen = getScreenManager();
    return screen != nullptr && screen->isFullScreen();
}

GraphicsDevice* createProgramD3D9Device(bool useReferenceDevice) {
    const bool asked = getGraphicsStartupSettings().requestedRendererType == kRendererDirect3D9;
    host::setD3D9RuntimeAvailable(asked);
    const int32_t adapter = getStartupOptions().direct3D9AdapterNumber;
    getD3D9Runtime().adapterOrdinal = adapter > 0 ? static_cast<uint32_t>(adapter) : 0;
    GraphicsDevice* device = createD3D9GraphicsDevice(useReferenceDevice);
    if (device == nullptr && asked) {
        logPrintf("Direct3D 9 was asked for but could not be started; the next renderer is tried\n");
    }
    // The device draws a texture's rows from the top: the engine mirrors the projection while a render
    // texture is drawn into, so that every texture holds its picture as OpenGL's do.
    if (device != nullptr) {
        getRenderTargetCaps().flipsRenderTextures = 0;
    }
    return device;
}

} // namespace

void registerProgramD3D9BackEnd() {
    D3D9ScreenServices services;
    services.getWindow = d3d9StartupWindow;
    services.getWidth = d3d9StartupWidth;
    services.getHeight = d3d9StartupHeight;
    services.isFullScreen = d3d9StartupFullScreen;
    setD3D9ScreenServices(&services);
    registerGraphicsBackEnd(kRendererDirect3D9, &createProgramD3D9Device);
}

} // namespace vireo
