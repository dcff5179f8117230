#pragma once
// The process-wide device state and everything that decides which GraphicsDevice the program runs on: the
// device globals and their accessors, the graphics command-line options, the start-up choice with its
// fall-back chain, the factory that builds a back end by renderer type, and the small shared services of
// every back end (projection adjustment, the map from texture ids to back-end texture objects, device
// resource reloads, plug-in events).
//
// Back ends other than the null device live in libraries above this one; each registers its creator in the
// back-end table at start-up. Types without a registered creator cannot be built.

#include "gfx/device/DeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vireo {

class GraphicsDevice;

// ---- globals ----------------------------------------------------------------------------------------------

bool hasGraphicsDevice();
GraphicsDevice* getGraphicsDevice();
// Installs the current device (null: none) and, while there is one, publishes its sRGB framebuffer
// capability (GraphicsCaps::hasSRGBFramebuffer) to the active colour space.
GraphicsDevice* setGraphicsDevice(GraphicsDevice* device);
// The back end behind the front end when there is one, else the current device.
GraphicsDevice* getRealGraphicsDevice();
void setRealGraphicsDevice(GraphicsDevice* device);
// True while there is no separate back end, or on the thread that owns it.
bool isGraphicsDeviceThread();
uint32_t claimGraphicsDeviceThread();
// 1 with a render thread, 2 with a front end but no render thread, 0 when device creation failed.
void setGraphicsThreadingMode(int32_t mode);
int32_t getGraphicsThreadingMode();
// Destroys the current device (device label) and clears the global; nothing without one.
void destroyGraphicsDevice();
// The same for the back end behind the front end (made with the device label like every back end); nothing
// while the current device is the front end that owns it (the front end stops its render thread and
// destroys it).
void destroyRealGraphicsDevice();

// ---- device failures ----
// A device whose native layer refuses to make what the game draws with (a texture, a buffer, a surface, a
// swap chain) notes it here, from any thread, after its own report: the first note's text is kept (cut to
// kGraphicsDeviceFailureCapacity bytes). A batch run ends on it, exiting non-zero (platform/MainLoop.h):
// frames drawn without their resources are no result.
inline constexpr size_t kGraphicsDeviceFailureCapacity = 256;
void noteGraphicsDeviceFailure(const char* what);
bool hasGraphicsDeviceFailure();
// The first failure's text ("" when there was none).
std::string getGraphicsDeviceFailure();
// Forgets the failure (tests; a new device).
void clearGraphicsDeviceFailure();

// The graphics start-up settings, written by parseGraphicsCommandLine.
struct GraphicsStartupSettings {
    int32_t requestedRendererType = -1; // -1: none
    // 0 no front end, 1 threaded, 2 front end without render thread; anything else automatic.
    int32_t threadedRenderingSetting = -1;
    uint8_t alternateD3D9Mode = 0;
};
GraphicsStartupSettings& getGraphicsStartupSettings();

// The option names (without the prefix). The three device-creation modes: the back end alone, the front
// end without a render thread, the front end with one.
inline constexpr const char* kOptionGfxDirect = "gfx-no-front-end";
inline constexpr const char* kOptionGfxNoRenderThread = "gfx-nothread";
inline constexpr const char* kOptionGfxThreaded = "gfx-threaded";
// The five renderer choices and the alternate Direct3D 9 switch.
inline constexpr const char* kOptionGfxDirect3D9 = "gfx-direct3d9";
inline constexpr const char* kOptionGfxOpenGL = "gfx-opengl";
inline constexpr const char* kOptionGfxDirect3D11 = "gfx-direct3d11";
inline constexpr const char* kOptionGfxOpenGLES2 = "gfx-opengl-es2";
inline constexpr const char* kOptionGfxOpenGLES3 = "gfx-opengl-es3";
inline constexpr const char* kOptionGfxAlternateD3D9 = "alternate-d3d9";

static_assert(std::char_traits<char>::length(kOptionGfxDirect) == 16);
static_assert(std::char_traits<char>::length(kOptionGfxNoRenderThread) == 12);
static_assert(std::char_traits<char>::length(kOptionGfxThreaded) == 12);
static_assert(std::char_traits<char>::length(kOptionGfxAlternateD3D9) == 14);
static_assert(std::char_traits<char>::length(kOptionGfxDirect3D9) >= 10 &&
              std::char_traits<char>::length(kOptionGfxDirect3D9) <= 16);
static_assert(std::char_traits<char>::length(kOptionGfxOpenGL) >= 10 &&
              std::char_traits<char>::length(kOptionGfxOpenGL) <= 16);
static_assert(std::char_traits<char>::length(kOptionGfxDirect3D11) >= 10 &&
              std::char_traits<char>::length(kOptionGfxDirect3D11) <= 16);
static_assert(std::char_traits<char>::length(kOptionGfxOpenGLES2) >= 10 &&
              std::char_traits<char>::length(kOptionGfxOpenGLES2) <= 16);
static_assert(std::char_traits<char>::length(kOptionGfxOpenGLES3) >= 10 &&
              std::char_traits<char>::length(kOptionGfxOpenGLES3) <= 16);

// ---- creation ---------------------------------------------------------------------------------------------

// Reads the graphics options of the command line into the start-up settings. A headless run forces the null
// renderer.
void parseGraphicsCommandLine();
// Chooses, creates and installs the device; false (after a start-up error) when there is none.
bool initializeGraphicsDevice();
// A back end with the threaded front end in front of it (flag 4: the back end alone; flag 8: the front end
// recording only, without a back end), or null when the back end cannot be made (no render thread is left
// running then).
GraphicsDevice* createDeviceWithFrontEnd(RendererType type, DeviceCreateFlags flags,
                                         int32_t commandBufferSize, void* commandBufferMemory);
// The back end of the type, or null.
GraphicsDevice* createGraphicsDevice(RendererType type, bool alternateD3D9Mode);

// The main command buffer's size when the creator names none.
inline constexpr int32_t kDefaultCommandBufferSize = 0x800000;

// Builds a back end; null when it cannot be created here. The creator allocates the device with the device
// label.
using GraphicsBackEndCreator = GraphicsDevice* (*)(bool alternateD3D9Mode);
// Installs (or, with null, removes) the creator of a renderer type; the null device's type is built in and
// refused here. False for a refused type.
bool registerGraphicsBackEnd(RendererType type, GraphicsBackEndCreator creator);

// The capability level of the Direct3D 11 device, recorded by that back end (0 without it).
int32_t getDirect3D11CapabilityLevel();
void setDirect3D11CapabilityLevel(int32_t level);

// ---- shared services --------------------------------------------------------------------------------------

// Remaps clip depth [-w, w] to [0, w] and optionally mirrors Y; nothing when the device uses OpenGL clip
// depth.
void adjustProjectionForDevice(float matrix[16], bool isOpenGLStyle, bool flipY);

// Device resources to rebuild after a reset.
inline constexpr uint32_t kReloadRenderTextures = 1;
inline constexpr uint32_t kReloadShaderPrograms = 2;
inline constexpr uint32_t kReloadTextures = 4;
// The reloads themselves belong to the texture and shader code, which installs them here.
struct DeviceResourceReloaders {
    void (*reloadAllTextures)() = nullptr;
    void (*rebuildAllShaderPrograms)() = nullptr;
    void (*recreateRenderTextures)() = nullptr;
};
void setDeviceResourceReloaders(const DeviceResourceReloaders* reloaders);
void reloadDeviceResources(uint32_t flags);

// The map from texture ids to the back end's texture objects (one per process).
void registerNativeTexture(TextureId texture, void* object);
void* findNativeTexture(TextureId texture);
void unregisterNativeTexture(TextureId texture);

// Runs the plug-ins' render callbacks for an event id.
void forwardPluginEvent(int32_t eventId);

} // namespace vireo
