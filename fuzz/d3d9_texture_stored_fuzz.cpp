// libFuzzer entry point for the stored form of a 2D texture uploaded through the Direct3D 9 device: the
// input is read as a texture's stream (either byte order), and the texture that comes out is uploaded to a
// Direct3D 9 device on the host layer, which draws on the system's Mesa (headless), then deleted. Whatever
// the bytes, the upload reads nothing past the texture's pixel block (the sanitizers watch it), an upload
// whose block is shorter than its levels is refused, and every native texture the upload made is released
// with the texture. The seeds are small textures of a few formats, stored in both byte orders.
#include "FuzzSupport.h"
#include "StoredObjectFuzz.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/textures/Texture2D.h"
#include "host/Window.h"
#include "host/d3d9/D3D9Host.h"

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

namespace vireo {
namespace {

constexpr char16_t kD3D9TextureFuzzWindowClass[] = u"VireoD3D9TextureFuzzWindow";
constexpr int32_t kD3D9TextureFuzzWidth = 64;
constexpr int32_t kD3D9TextureFuzzHeight = 64;

host::WindowHandle g_d3d9TextureFuzzWindow = 0;

host::LResult d3d9TextureFuzzWindowProc(host::WindowHandle window, uint32_t message, host::WParam w,
                                        host::LParam l) {
    return host::defWindowProc(window, message, w, l);
}

host::WindowHandle d3d9TextureFuzzScreenWindow() {
    return g_d3d9TextureFuzzWindow;
}
int32_t d3d9TextureFuzzScreenWidth() {
    return kD3D9TextureFuzzWidth;
}
int32_t d3d9TextureFuzzScreenHeight() {
    return kD3D9TextureFuzzHeight;
}
int32_t d3d9TextureFuzzPluginEvent(void*, int32_t, int32_t) {
    return 0;
}

// The device on a headless window; aborts when it cannot be made (a fuzz run without it tests nothing).
void d3d9TextureFuzzStartDevice() {
    // Mesa unloads its driver with the last EGL display; kept loaded, its blocks are no leak.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    host::setD3D9RuntimeAvailable(true);
    if (!host::openWindowSystem(host::WindowSystemKind::Headless)) {
        std::abort();
    }
    host::WindowClass windowClass{};
    windowClass.wndProc = &d3d9TextureFuzzWindowProc;
    windowClass.lpszClassName = kD3D9TextureFuzzWindowClass;
    host::registerClass(windowClass);
    g_d3d9TextureFuzzWindow =
        host::createWindow(0, kD3D9TextureFuzzWindowClass, u"d3d9", 0, 0, 0, kD3D9TextureFuzzWidth,
                           kD3D9TextureFuzzHeight, 0, 0, 0, nullptr);
    GraphicsDevicePlatformServices platform;
    platform.notifyRenderPluginsOfDeviceEvent = d3d9TextureFuzzPluginEvent;
    setGraphicsDevicePlatformServices(&platform);
    D3D9ScreenServices screen;
    screen.getWindow = d3d9TextureFuzzScreenWindow;
    screen.getWidth = d3d9TextureFuzzScreenWidth;
    screen.getHeight = d3d9TextureFuzzScreenHeight;
    setD3D9ScreenServices(&screen);
    GraphicsDevice* device = g_d3d9TextureFuzzWindow != 0 ? createD3D9GraphicsDevice(false) : nullptr;
    if (device == nullptr) {
        std::fprintf(stderr, "fuzz_d3d9_texture_stored: no Direct3D 9 device on the host layer\n");
        std::abort();
    }
    setGraphicsDevice(device);
}

void d3d9TextureFuzzWriteSeeds(FuzzSeeds& seeds) {
    const TextureFormat formats[] = {kTextureFormatR8G8B8A8, kTextureFormatR5G6B5,  kTextureFormatDxt1,
                                     kTextureFormatDxt5,     kTextureFormatUnorm16, kTextureFormatA8};
    for (TextureFormat format : formats) {
        for (uint8_t selector : {0, 1}) {
            Texture2D texture(kMemLabelTexture, kCreateRegistered);
            texture.initTexture(8, 4, format, kTextureInitMipMaps, 1, nullptr);
            const DynamicArray<uint8_t> out = fuzzStoredObjectSeed(
                texture, static_cast<uint8_t>(selector | 0x22u), selector != 0 ? kTransferSwapBytes : 0);
            char name[40];
            std::snprintf(name, sizeof(name), "d3d9-texture-%u-%u", format, selector);
            seeds.add(name, out);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    {
        // The device, its context and the driver live as long as the process.
        __lsan::ScopedDisabler processLifetimeAllocations;
        vireo::d3d9TextureFuzzStartDevice();
    }
    vireo::fuzzWriteSeedsWhenAsked(vireo::d3d9TextureFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    const int32_t liveBefore = host::d3d9LiveObjectCount();
    {
        Texture2D texture(kMemLabelTexture, kCreateRegistered);
        fuzzReadStoredObject(texture, data, size);
        if (texture.pixelData != nullptr) {
            texture.upload();
        }
    }
    // The texture's deletion releases whatever native texture its upload made.
    if (host::d3d9LiveObjectCount() != liveBefore) {
        std::abort();
    }
    return 0;
}
