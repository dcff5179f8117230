#pragma once
// The Direct3D 9 back end's process-wide state, D3D9Runtime, kept apart from the device object: the runtime
// module and its IDirect3D9, the chosen adapter and device type, the enumeration of what the adapter
// offers, and (owned by the device creation code, D3D9DeviceCreation.h) the native device, its window, its
// presentation parameters, the screen surface records and the frame queries. Also the small format and
// result helpers the back end and the screen code use.
//
// One instance, changed only while the device is created, reset and destroyed, on the thread that owns the
// device: no lock.

#include "core/containers/DynamicArray.h"
#include "gfx/direct3d/d3d9/D3D9RenderSurface.h"
#include "host/ComHolder.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <cstdint>

namespace vireo {

// The vertex-processing kinds an adapter offers, as bits: pure device, hardware, mixed, software.
inline constexpr uint32_t kD3D9VertexProcessingPure = 1;
inline constexpr uint32_t kD3D9VertexProcessingHardware = 2;
inline constexpr uint32_t kD3D9VertexProcessingMixed = 4;
inline constexpr uint32_t kD3D9VertexProcessingSoftware = 8;

// One usable combination of adapter format, back-buffer format and window mode.
struct D3D9DeviceCombo {
    host::D3DFORMAT adapterFormat = 0;
    host::D3DFORMAT backBufferFormat = 0;
    uint8_t windowed = 0;
    uint32_t presentIntervals = 0;
    // In preference order; never empty in a stored combo.
    DynamicArray<host::D3DFORMAT> depthStencilFormats;
    // Ascending, starting with 0 (no multisampling).
    DynamicArray<uint32_t> multisampleTypes;
};

class D3D9Enumeration {
public:
    D3D9Enumeration();

    // True when at least one combo was found.
    bool enumerate(host::IDirect3D9* direct3D);
    // Fills BackBufferFormat, AutoDepthStencilFormat, PresentationInterval, MultiSampleType and
    // MultiSampleQuality for rendering at width x height.
    void choosePresentParameters(int32_t width, int32_t height, host::D3DFORMAT displayFormat, bool windowed,
                                 int32_t vsyncCount, int32_t antialiasing,
                                 host::D3DPRESENT_PARAMETERS& parameters) const;

    DynamicArray<D3D9DeviceCombo> combos;
    uint32_t vertexProcessingKinds = 0;
    host::D3DFORMAT defaultAdapterFormat = host::D3DFMT_X8R8G8B8;

private:
    void buildCombos(host::IDirect3D9* direct3D, const DynamicArray<host::D3DFORMAT>& adapterFormats,
                     uint32_t presentIntervals);
};

// The query list of frames in flight: event queries, oldest first.
struct D3D9FrameQuery {
    host::ComHolder<host::IDirect3DQuery9> query;
    D3D9FrameQuery* previous = nullptr;
    D3D9FrameQuery* next = nullptr;
};

struct D3D9Runtime {
    // ---- the runtime ----
    host::D3D9ModuleHandle library = 0;
    host::ComHolder<host::IDirect3D9> direct3D;
    // Set at start-up from the adapter option; forced to 0 when not below the adapter count at load.
    uint32_t adapterOrdinal = 0;
    host::D3DDEVTYPE deviceType = host::D3DDEVTYPE_HAL;
    D3D9Enumeration* enumeration = nullptr;

    // ---- the device ----
    host::ComHolder<host::IDirect3DDevice9> device;
    host::WindowHandle window = 0;
    host::D3DPRESENT_PARAMETERS presentParameters{};
    host::D3DDISPLAYMODE desktopMode{};
    // The desktop mode is read while windowed (the first creation is windowed).
    uint8_t windowed = 1;
    uint8_t depthPresent = 0;
    host::D3DFORMAT depthStencilFormat = 0;
    uint8_t scaled = 0;
    uint8_t mixedVertexProcessing = 0;
    D3D9RenderSurface backBufferSurface;
    D3D9RenderSurface screenSurface;
    D3D9RenderSurface resolveSurface;
    D3D9RenderSurface depthSurface;
    D3D9FrameQuery* oldestFrameQuery = nullptr;
    D3D9FrameQuery* newestFrameQuery = nullptr;
    int32_t frameQueryCount = 0;
};

D3D9Runtime& getD3D9Runtime();

// Loads the runtime module, creates the interface, checks the adapter and enumerates it; false (with a log
// line, and what was made undone) when any step fails. An enumeration that finds nothing is logged, and
// the runtime stays loaded until releaseDirect3D9Runtime.
bool loadDirect3D9Runtime(host::D3DDEVTYPE deviceType);
// Frees the enumeration, releases the interface and unloads the module, each when present.
void releaseDirect3D9Runtime();
host::IDirect3D9* getDirect3D9();
host::D3DFORMAT getDefaultAdapterFormat();

// The symbolic name of a result code; an unknown code as a number, in one buffer the next unknown code
// overwrites.
const char* d3d9ResultName(host::HRESULT result);
// Bits per pixel (an unknown format is reported and counts as 32).
int32_t d3d9FormatBitsPerPixel(host::D3DFORMAT format);
int32_t d3d9FormatStencilBits(host::D3DFORMAT format);
// 0 and 1 give no multisampling, 2-16 themselves; anything else is reported and gives none.
host::D3DMULTISAMPLE_TYPE d3d9MultisampleTypeFor(int32_t samples);

} // namespace vireo
