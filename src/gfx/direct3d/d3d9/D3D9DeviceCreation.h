#pragma once
// Creating, resetting and releasing the native Direct3D 9 device, its screen surfaces, the frame queries
// that limit how far the processor runs ahead, and the way back from a lost device. What the device needs
// of the screen (its window, size, full-screen state and the rectangle a scaled rendering is stretched
// into) comes through services the program installs (the screen lives above the graphics libraries).

#include "host/d3d9/D3D9Interfaces.h"

#include <cstdint>

namespace vireo {

class D3D9GraphicsDevice;

struct D3D9ScreenServices {
    host::WindowHandle (*getWindow)() = nullptr;
    int32_t (*getWidth)() = nullptr;
    int32_t (*getHeight)() = nullptr;
    bool (*isFullScreen)() = nullptr;
    // The rectangle (x, y, width, height) a rendering at another size is stretched into; false (or no
    // service): the whole back buffer.
    bool (*getTargetRect)(int32_t out[4]) = nullptr;
};
// The table is copied; null restores the empty table.
void setD3D9ScreenServices(const D3D9ScreenServices* services);
const D3D9ScreenServices& getD3D9ScreenServices();

// The device events render plug-ins hear.
inline constexpr int32_t kD3D9DeviceEventInitialized = 0;
inline constexpr int32_t kD3D9DeviceEventShutdown = 1;
inline constexpr int32_t kD3D9DeviceEventBeforeReset = 2;
inline constexpr int32_t kD3D9DeviceEventAfterReset = 3;

// Creates the native device (or resets it when there is one) for the window and sizes; false when that
// fails. The out values are bytes per pixel of the colour, display and depth formats and the sample count.
bool createOrResetD3D9Device(D3D9GraphicsDevice* device, host::WindowHandle window, int32_t backBufferWidth,
                             int32_t backBufferHeight, int32_t renderWidth, int32_t renderHeight,
                             int32_t refreshRate, bool fullScreen, int32_t vsyncCount, int32_t antialiasing,
                             int32_t* colorBytes, int32_t* displayBytes, int32_t* depthBytes,
                             int32_t* samples);
// Fetches and creates the screen surfaces after a creation or reset and binds them.
void acquireD3D9BackBufferSurfaces(D3D9GraphicsDevice* device);
bool resetD3D9Device();
// True when the device works again (false: try later).
bool recoverLostD3D9Device();
// Releases the four screen records and the device.
void releaseD3D9Device();
host::IDirect3DDevice9* getD3D9Device();

// A depth surface, its size recorded as an outside allocation; null on failure.
host::IDirect3DSurface9* createD3D9DepthStencilSurface(host::IDirect3DDevice9* device, int32_t width,
                                                       int32_t height, host::D3DFORMAT format,
                                                       host::D3DMULTISAMPLE_TYPE multisample,
                                                       uint32_t quality, bool discard);

// Stretches a scaled rendering onto the back buffer (resolving it first when multisampled).
void presentScaledRenderTarget();
// One event query per presented frame; waits while more than maxQueued frames are in flight.
void limitQueuedFrames(int32_t maxQueued);
void releaseFrameQueries();

} // namespace vireo
