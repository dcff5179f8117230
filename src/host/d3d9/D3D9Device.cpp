// The device: its swap chain, bound targets and viewport, the frame bracket, presenting, the device-loss
// model and the surface and query factories, each call checked against the interface's rules.
#include "core/log/Assert.h"
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/ComHolder.h"
#include "host/Window.h"
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <algorithm>
#include <cstring>

namespace vireo::host {

namespace {

// Runs a Direct3D 9 device on top of the drawing object in m_gl: it checks arguments, keeps the
// Direct3D state and turns rectangles into OpenGL's row order. Creation and Reset both go through
// checkPresentParameters and createSwapChain. m_condition moves from Operational to Lost, then
// through TestCooperativeLevel to NotReset, and back by a successful Reset. A surface's reference
// count holds the caller's and the device's references together, with the device's share also kept
// in deviceReferences, which lets Reset tell what the caller still holds.
constexpr uint32_t kDeviceMaxBackBuffers = 3;

// Returns the first match in the adapter's list, or null for a format it does not list. The
// pointer leads into the model, so it is good only as long as the model is.
const D3D9FormatSupport* deviceFindFormat(const D3D9AdapterModel& model, D3DFORMAT format) {
    for (const D3D9FormatSupport& support : model.formats) {
        if (support.format == format) {
            return &support;
        }
    }
    return nullptr;
}

// The usage bits asked for must all be present, not just one of them, and the format must also be
// listed for surfaces: resourceTypes has one bit per resource type, numbered by the D3DRTYPE
// value.
bool deviceFormatTakes(const D3D9AdapterModel& model, D3DFORMAT format, uint32_t usage) {
    const D3D9FormatSupport* support = deviceFindFormat(model, format);
    return support != nullptr && (support->usages & usage) == usage &&
           (support->resourceTypes & (1u << D3DRTYPE_SURFACE)) != 0;
}

// Back buffer formats have a list of their own in the model, so a format that works as a render
// target can still be refused for a swap chain.
bool deviceHasBackBufferFormat(const D3D9AdapterModel& model, D3DFORMAT format) {
    for (D3DFORMAT candidate : model.backBufferFormats) {
        if (candidate == format) {
            return true;
        }
    }
    return false;
}

// Bytes per pixel of the formats plain surfaces hold here (0: none).
int32_t deviceBytesPerPixel(D3DFORMAT format) {
    // CreateOffscreenPlainSurface takes the 0 of the default case as a refusal, so depth and
    // block-compressed formats get no plain surface.
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_R32F:
    case D3DFMT_G16R16F:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_R16F:
        return 2;
    case D3DFMT_A16B16G16R16F:
        return 8;
    case D3DFMT_A32B32G32R32F:
        return 16;
    default:
        return 0;
    }
}

// A Direct3D rectangle (row 0 at the top) of a target `height` rows high, in OpenGL's coordinates.
D3D9GlRect deviceTurnOver(int32_t x, int32_t y, int32_t width, int32_t height, int32_t targetHeight) {
    // In a target 100 rows high, a rectangle at y 10 with height 20 ends at row 30 from the top,
    // so it starts at 100 - 10 - 20 = 70 from the bottom.
    return D3D9GlRect{x, targetHeight - y - height, width, height};
}

// The same on the surface: a texture's level keeps the texture's row order (row 0 first, as sampled), so its
// rectangles are not turned over.
D3D9GlRect deviceSurfaceRect(const IDirect3DSurface9* surface, int32_t x, int32_t y, int32_t width,
                             int32_t height) {
    if (surface->glSurface != nullptr && surface->glSurface->texture != 0) {
        return D3D9GlRect{x, y, width, height};
    }
    return deviceTurnOver(x, y, width, height, static_cast<int32_t>(surface->desc().Height));
}

// Empty and inverted rectangles fail as well as those past an edge. Right and bottom are
// exclusive, so a rectangle may end exactly at Width and Height.
bool deviceRectInside(const RECT& rect, const D3DSURFACE_DESC& desc) {
    return rect.left >= 0 && rect.top >= 0 && rect.right > rect.left && rect.bottom > rect.top &&
           rect.right <= static_cast<int32_t>(desc.Width) && rect.bottom <= static_cast<int32_t>(desc.Height);
}

RECT deviceWholeRect(const D3DSURFACE_DESC& desc) {
    return RECT{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
}

// The shared gate of StretchRect, GetRenderTargetData and SetRenderTarget: depth and plain
// surfaces do not pass it.
bool deviceIsColorRole(const IDirect3DSurface9* surface) {
    return surface->role() == D3D9SurfaceRole::BackBuffer || surface->role() == D3D9SurfaceRole::RenderTarget;
}

} // namespace

// Only stores what it is given and takes a share of the runtime. The drawing object and the swap
// chain are made in initialize, which can report a failure.
IDirect3DDevice9::IDirect3DDevice9(IDirect3D9* runtime, uint32_t adapter, D3DDEVTYPE type,
                                   WindowHandle window, uint32_t behaviorFlags)
    : D3D9Unknown(D3D9ObjectKind::Device), m_runtime(ComHolder<IDirect3D9>::share(runtime)),
      m_adapter(adapter), m_type(type), m_window(window), m_behaviorFlags(behaviorFlags) {}

// The order matters. Bindings go first, while m_gl is still there for bindTarget to call; then the
// swap chain's own references, the children still alive, the drawing object, and last the runtime,
// which adapter() reads through.
IDirect3DDevice9::~IDirect3DDevice9() {
    bindVertexDeclaration(nullptr);
    unbindShaders();
    unbindBuffers();
    unbindTextures();
    for (IDirect3DSurface9*& target : m_targets) {
        bindTarget(target, nullptr);
    }
    bindTarget(m_depthStencil, nullptr);
    releaseSwapChain();
    // What the caller still holds outlives the device as orphans; their drawing objects go now, with the
    // context.
    VIREO_ASSERT(m_children.isConsistent(), "the device's child list is whole when the device goes");
    while (!m_children.empty()) {
        // Each turn unlinks the first child, which is what ends the loop. m_device is cleared only
        // after unlinkChild, because that asserts the child still belongs to this device.
        D3D9DeviceChild* child = m_children.first();
        child->orphan();
        unlinkChild(child);
        child->m_device = nullptr;
    }
    if (m_gl != nullptr) {
        VIREO_DELETE(m_gl, kMemLabelHostD3D9);
    }
    m_runtime.reset();
}

// Looks the model up through the runtime on each call and dereferences the result, so m_adapter
// must be an ordinal the runtime knows.
const D3D9AdapterModel& IDirect3DDevice9::adapter() const {
    return *m_runtime->adapterModel(m_adapter);
}

void IDirect3DDevice9::linkChild(D3D9DeviceChild* child) {
    VIREO_ASSERT(child->m_device == this, "a child is linked to the device it is made on");
    m_children.link(child);
}

void IDirect3DDevice9::unlinkChild(D3D9DeviceChild* child) {
    VIREO_ASSERT(child->m_device == this, "a child is unlinked from its own device");
    m_children.unlink(child);
}

// Counts the default-pool resources that the caller still has references to. A bound back buffer
// has two references of the device's own, one for owning it and one for the binding; after
// GetBackBuffer the count is 3 against 2, so it is held.
int32_t IDirect3DDevice9::heldDefaultPoolObjects() const {
    int32_t held = 0;
    for (const D3D9DeviceChild* child : m_children) {
        VIREO_ASSERT(child->referenceCount() >= child->deviceReferences,
                     "the device's own bindings are among a child's references");
        const D3D9ObjectKind kind = child->objectKind();
        // Queries, shaders and declarations are left out by kind, whatever pool they report, so
        // holding one does not stop a Reset.
        const bool resource = kind == D3D9ObjectKind::Surface || kind == D3D9ObjectKind::VertexBuffer ||
                              kind == D3D9ObjectKind::IndexBuffer || kind == D3D9ObjectKind::Texture ||
                              kind == D3D9ObjectKind::CubeTexture || kind == D3D9ObjectKind::VolumeTexture;
        // Comparing with deviceReferences sets the device's bindings aside: a texture that is
        // merely bound does not count, and Reset unbinds it itself.
        if (child->pool() == D3DPOOL_DEFAULT && resource &&
            child->referenceCount() > child->deviceReferences) {
            ++held;
        }
    }
    return held;
}

// Does nothing on a device whose drawing object was never made.
void IDirect3DDevice9::releaseFromThread() {
    if (m_gl != nullptr) {
        m_gl->releaseFromThread();
    }
}

D3D9DeviceChild* IDirect3DDevice9::findChild(const void* object) const {
    return m_children.findOwnedBy(object, this);
}

// Bit n of multisampleCounts stands for n samples. With bits 2, 4 and 8 set, the non-maskable type
// takes qualities 0, 1 and 2, the 4-sample type takes quality 0 alone, and the 3-sample type is
// refused.
bool IDirect3DDevice9::isSupportedMultisample(D3DMULTISAMPLE_TYPE type, uint32_t quality) const {
    const uint32_t counts = adapter().multisampleCounts;
    if (type == D3DMULTISAMPLE_NONE) {
        return quality == 0;
    }
    if (type == D3DMULTISAMPLE_NONMASKABLE) {
        uint32_t levels = 0;
        for (uint32_t count = 2; count <= 16; ++count) {
            levels += (counts >> count) & 1u;
        }
        return quality < levels;
    }
    // The upper limit is tested before the shift, so a type out of range is not used as a shift
    // count.
    return type <= D3DMULTISAMPLE_16_SAMPLES && ((counts >> type) & 1u) != 0 && quality == 0;
}

namespace {

// The samples of a multisample type: its number, or for the non-maskable type the quality-th count the
// adapter takes.
int32_t deviceSamplesFor(uint32_t counts, D3DMULTISAMPLE_TYPE type, uint32_t quality) {
    if (type != D3DMULTISAMPLE_NONMASKABLE) {
        // No multisampling gives 0 here, not 1.
        return type >= 2 ? static_cast<int32_t>(type) : 0;
    }
    uint32_t seen = 0;
    for (uint32_t count = 2; count <= 16; ++count) {
        // seen moves on only at a set bit, since && stops before it otherwise. With bits 2, 4 and
        // 8 set and quality 1, count 2 compares 0 and count 4 compares 1, so the answer is 4. This
        // is the same numbering that isSupportedMultisample accepts.
        if (((counts >> count) & 1u) != 0 && seen++ == quality) {
            return static_cast<int32_t>(count);
        }
    }
    return 0;
}

} // namespace

// Checks and completes the structure in place: missing sizes, format and back buffer count are
// filled in, so what follows must use the adjusted values. It may already have changed some fields
// when it returns a failure.
HRESULT IDirect3DDevice9::checkPresentParameters(D3DPRESENT_PARAMETERS& parameters) const {
    const D3D9AdapterModel& model = adapter();
    if (parameters.BackBufferCount > kDeviceMaxBackBuffers || parameters.SwapEffect < D3DSWAPEFFECT_DISCARD ||
        parameters.SwapEffect > D3DSWAPEFFECT_COPY) {
        return D3DERR_INVALIDCALL;
    }
    if (parameters.Windowed != 0) {
        if (parameters.FullScreen_RefreshRateInHz != 0) {
            return D3DERR_INVALIDCALL;
        }
        // One dimension at zero replaces both with the window's client size. The floor of 1 keeps
        // a window without a client area from asking for an empty back buffer.
        if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
            WindowRect client{};
            getClientRect(m_window, &client);
            parameters.BackBufferWidth = static_cast<uint32_t>(std::max(1, client.right - client.left));
            parameters.BackBufferHeight = static_cast<uint32_t>(std::max(1, client.bottom - client.top));
        }
        if (parameters.BackBufferFormat == D3DFMT_UNKNOWN) {
            parameters.BackBufferFormat = model.desktopMode.Format;
        }
    } else if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
        // Full screen borrows nothing from the window, so both dimensions must be given.
        return D3DERR_INVALIDCALL;
    }
    if (parameters.BackBufferCount == 0) {
        parameters.BackBufferCount = 1;
    }
    // Comes after the defaults are filled in, so a size taken from the window and a format taken
    // from the desktop are held to the same limits as the caller's own.
    if (parameters.BackBufferWidth > model.caps.MaxTextureWidth ||
        parameters.BackBufferHeight > model.caps.MaxTextureHeight ||
        !deviceHasBackBufferFormat(model, parameters.BackBufferFormat)) {
        return D3DERR_INVALIDCALL;
    }
    // Multisampled swap chains only discard.
    if (parameters.MultiSampleType != D3DMULTISAMPLE_NONE &&
        (parameters.SwapEffect != D3DSWAPEFFECT_DISCARD ||
         !isSupportedMultisample(parameters.MultiSampleType, parameters.MultiSampleQuality))) {
        return D3DERR_INVALIDCALL;
    }
    const uint32_t interval = parameters.PresentationInterval;
    // Only a single interval bit may be set: 2 & 1 is 0 and passes, while 3 & 2 is 2 and is
    // refused. The next test then asks whether the adapter offers that one interval.
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && (interval & (interval - 1)) != 0) {
        return D3DERR_INVALIDCALL;
    }
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && (model.caps.PresentationIntervals & interval) == 0) {
        return D3DERR_INVALIDCALL;
    }
    // The depth format is looked at only when the automatic depth surface is asked for; otherwise
    // its value does not matter.
    if (parameters.EnableAutoDepthStencil != 0 &&
        !deviceFormatTakes(model, parameters.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL)) {
        return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

// Must succeed before the device is drawn with. The parameters are checked first, so bad ones
// create no drawing object. On false the reason is in *result, and whatever was made by then stays
// in the members for the destructor to release.
bool IDirect3DDevice9::initialize(D3DPRESENT_PARAMETERS& parameters, HRESULT* result) {
    *result = checkPresentParameters(parameters);
    if (FAILED(*result)) {
        return false;
    }
    m_gl = D3D9GlDevice::create(m_window);
    if (m_gl == nullptr || !createSwapChain(parameters)) {
        *result = D3DERR_NOTAVAILABLE;
        return false;
    }
    // These are the completed parameters, with sizes, format and count filled in, not the ones the
    // caller passed.
    m_parameters = parameters;
    resetRenderStates();
    return true;
}

// Makes and binds the back buffer, and the depth surface when asked for, both with the same sample
// count. If the depth surface fails, the back buffer stays owned and bound; the next Reset or the
// destructor takes it down.
bool IDirect3DDevice9::createSwapChain(const D3DPRESENT_PARAMETERS& parameters) {
    const uint32_t counts = adapter().multisampleCounts;
    const int32_t samples =
        deviceSamplesFor(counts, parameters.MultiSampleType, parameters.MultiSampleQuality);
    D3DSURFACE_DESC desc{parameters.BackBufferFormat, D3DRTYPE_SURFACE,
                         D3DUSAGE_RENDERTARGET,       D3DPOOL_DEFAULT,
                         parameters.MultiSampleType,  parameters.MultiSampleQuality,
                         parameters.BackBufferWidth,  parameters.BackBufferHeight};
    D3D9GlSurface* color = m_gl->createColorSurface(desc.Format, static_cast<int32_t>(desc.Width),
                                                    static_cast<int32_t>(desc.Height), samples);
    if (color == nullptr) {
        return false;
    }
    m_backBuffer = VIREO_NEW(IDirect3DSurface9, kMemLabelHostD3D9, this, D3D9SurfaceRole::BackBuffer, desc);
    m_backBuffer->glSurface = color;
    // The reference from creation is the device's own and is counted as such; the binding below
    // adds a second to both counts. Without this line the back buffer would look held by the
    // caller and Reset would be refused.
    m_backBuffer->deviceReferences = 1;
    bindTarget(m_targets[0], m_backBuffer);
    if (parameters.EnableAutoDepthStencil != 0) {
        // Only format and usage differ from the back buffer, so size and multisampling carry over
        // from the same description.
        desc.Format = parameters.AutoDepthStencilFormat;
        desc.Usage = D3DUSAGE_DEPTHSTENCIL;
        D3D9GlSurface* depth = m_gl->createDepthSurface(desc.Format, static_cast<int32_t>(desc.Width),
                                                        static_cast<int32_t>(desc.Height), samples);
        if (depth == nullptr) {
            return false;
        }
        m_autoDepthStencil =
            VIREO_NEW(IDirect3DSurface9, kMemLabelHostD3D9, this, D3D9SurfaceRole::DepthStencil, desc);
        m_autoDepthStencil->glSurface = depth;
        m_autoDepthStencil->deviceReferences = 1;
        bindTarget(m_depthStencil, m_autoDepthStencil);
    }
    resetViewportToTarget();
    return true;
}

// Gives up only the references that stand for owning the surfaces. A slot that still binds one
// keeps it alive, so callers unbind the targets first.
void IDirect3DDevice9::releaseSwapChain() {
    for (IDirect3DSurface9** owned : {&m_backBuffer, &m_autoDepthStencil}) {
        if (*owned != nullptr) {
            // Counted down before Release, after which the surface may no longer exist.
            --(*owned)->deviceReferences;
            (*owned)->Release();
            *owned = nullptr;
        }
    }
}

// slot refers to a member, one of m_targets or m_depthStencil, so writing it changes the binding
// itself. The new surface gains its reference first; the old one loses its reference last, once
// setTargets has moved the drawing off it.
void IDirect3DDevice9::bindTarget(IDirect3DSurface9*& slot, IDirect3DSurface9* surface) {
    if (slot == surface) {
        return;
    }
    if (surface != nullptr) {
        surface->AddRef();
        ++surface->deviceReferences;
    }
    IDirect3DSurface9* previous = slot;
    slot = surface;
    if (m_gl != nullptr) {
        // The whole set is handed over on each change, with null both for an empty slot and for a
        // target without storage.
        D3D9GlSurface* colors[kTargetSlots] = {};
        for (int i = 0; i < kTargetSlots; ++i) {
            colors[i] = m_targets[i] != nullptr ? m_targets[i]->glSurface : nullptr;
        }
        const bool textureRows = targetsInTextureRows();
        m_gl->setTargets(colors, m_depthStencil != nullptr ? m_depthStencil->glSurface : nullptr);
        // A depth texture bound beside a colour target without storage turns the rows over: the viewport
        // follows.
        if (textureRows != targetsInTextureRows() && m_targets[0] != nullptr) {
            m_gl->setViewport(
                targetRect(static_cast<int32_t>(m_viewport.X), static_cast<int32_t>(m_viewport.Y),
                           static_cast<int32_t>(m_viewport.Width), static_cast<int32_t>(m_viewport.Height)),
                m_viewport.MinZ, m_viewport.MaxZ);
        }
    }
    if (previous != nullptr) {
        --previous->deviceReferences;
        previous->Release();
    }
}

// The first colour target decides if it has storage. With none bound, or one of the NULL format,
// the depth surface decides; with neither, the answer is false and rectangles are turned over.
bool IDirect3DDevice9::targetsInTextureRows() const {
    const D3D9GlSurface* color = m_targets[0] != nullptr ? m_targets[0]->glSurface : nullptr;
    if (color != nullptr) {
        return color->texture != 0;
    }
    return m_depthStencil != nullptr && m_depthStencil->glSurface != nullptr &&
           m_depthStencil->glSurface->texture != 0;
}

// Turning over needs the first target's height, so m_targets[0] must be bound on that path. In a
// target 720 rows high, y 100 with height 200 becomes 720 - 100 - 200 = 420.
D3D9GlRect IDirect3DDevice9::targetRect(int32_t x, int32_t y, int32_t width, int32_t height) const {
    if (targetsInTextureRows()) {
        return D3D9GlRect{x, y, width, height};
    }
    return deviceTurnOver(x, y, width, height, static_cast<int32_t>(m_targets[0]->desc().Height));
}

// Needs a first target and a drawing object. There is no call to targetRect because a rectangle
// over the full height turns over onto itself: Height - 0 - Height is 0.
void IDirect3DDevice9::resetViewportToTarget() {
    const D3DSURFACE_DESC& desc = m_targets[0]->desc();
    m_viewport = D3DVIEWPORT9{0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    m_gl->setViewport(D3D9GlRect{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)},
                      0.0f, 1.0f);
}

// ---- the device's life ----

HRESULT IDirect3DDevice9::TestCooperativeLevel() {
    HRESULT injected = D3D_OK;
    // An injected result is answered before the condition is looked at and leaves both the
    // condition and the poll count as they were.
    if (d3d9TakeInjectedFailure(D3D9Call::TestCooperativeLevel, &injected)) {
        return d3d9Record(D3D9Call::TestCooperativeLevel, injected);
    }
    switch (m_condition) {
    case D3D9DeviceCondition::Operational:
        return d3d9Record(D3D9Call::TestCooperativeLevel, D3D_OK);
    case D3D9DeviceCondition::Lost:
        // With 2 polls left, two calls answer D3DERR_DEVICELOST and the third moves the device to
        // NotReset. It stays there through further polls until a Reset.
        if (m_lostPollsLeft > 0) {
            --m_lostPollsLeft;
            return d3d9Record(D3D9Call::TestCooperativeLevel, D3DERR_DEVICELOST);
        }
        m_condition = D3D9DeviceCondition::NotReset;
        return d3d9Record(D3D9Call::TestCooperativeLevel, D3DERR_DEVICENOTRESET);
    case D3D9DeviceCondition::NotReset:
        break;
    }
    return d3d9Record(D3D9Call::TestCooperativeLevel, D3DERR_DEVICENOTRESET);
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps) {
    if (caps == nullptr) {
        return d3d9Refuse(D3D9Call::DeviceGetDeviceCaps);
    }
    *caps = adapter().caps;
    // The model describes the adapter, so this device's own type and ordinal are written over the
    // caller's copy.
    caps->DeviceType = m_type;
    caps->AdapterOrdinal = m_adapter;
    return d3d9Record(D3D9Call::DeviceGetDeviceCaps, D3D_OK);
}

// Nothing is torn down until the refusals, the injected failure, the lost state, the held objects
// and the parameters have been dealt with, so a failure up to there keeps the old swap chain. A
// failure after that leaves the device in NotReset.
HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* parameters) {
    if (parameters == nullptr || m_inScene) {
        return d3d9Refuse(D3D9Call::Reset);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::Reset, &injected)) {
        if (injected == D3DERR_DEVICELOST) {
            m_condition = D3D9DeviceCondition::Lost;
            // With no polls left, the next TestCooperativeLevel moves straight on to NotReset,
            // unless it has an injected result of its own.
            m_lostPollsLeft = 0;
        }
        return d3d9Record(D3D9Call::Reset, injected);
    }
    // Polling is what leads out of Lost: a Reset is turned away until TestCooperativeLevel has
    // moved the device to NotReset.
    if (m_condition == D3D9DeviceCondition::Lost) {
        return d3d9Record(D3D9Call::Reset, D3DERR_DEVICELOST);
    }
    // Every default-pool object the caller holds must be gone first.
    if (heldDefaultPoolObjects() > 0) {
        return d3d9Refuse(D3D9Call::Reset);
    }
    // Works on a copy, so a refusal leaves the caller's structure untouched; the completed values
    // are written back only after the new swap chain exists.
    D3DPRESENT_PARAMETERS checked = *parameters;
    if (FAILED(checkPresentParameters(checked))) {
        return d3d9Refuse(D3D9Call::Reset);
    }
    // With the bindings and then the device's own references gone, and none held by the caller,
    // the old surfaces are destroyed before the new ones are made, so the two sets do not take up
    // memory together.
    for (IDirect3DSurface9*& target : m_targets) {
        bindTarget(target, nullptr);
    }
    bindTarget(m_depthStencil, nullptr);
    releaseSwapChain();
    m_parameters = checked;
    if (!createSwapChain(checked)) {
        m_condition = D3D9DeviceCondition::NotReset;
        return d3d9Record(D3D9Call::Reset, D3DERR_DRIVERINTERNALERROR);
    }
    *parameters = checked;
    // A reset puts the device's state back as it was at creation.
    m_gl->forgetBoundState();
    bindVertexDeclaration(nullptr);
    unbindShaders();
    unbindBuffers();
    unbindTextures();
    resetRenderStates();
    m_condition = D3D9DeviceCondition::Operational;
    return d3d9Record(D3D9Call::Reset, D3D_OK);
}

HRESULT IDirect3DDevice9::Present(const RECT* sourceRect, const RECT* destinationRect,
                                  WindowHandle overrideWindow, const void* dirtyRegion) {
    // One window, the whole of it: the engine presents no other way.
    if (m_inScene || destinationRect != nullptr || overrideWindow != 0 || dirtyRegion != nullptr ||
        (sourceRect != nullptr && !deviceRectInside(*sourceRect, m_backBuffer->desc()))) {
        return d3d9Refuse(D3D9Call::Present);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::Present, &injected)) {
        // Only these two injected codes put the device into Lost. Other codes are reported and the
        // device goes on as before.
        if (injected == D3DERR_DEVICELOST || injected == D3DERR_DRIVERINTERNALERROR) {
            m_condition = D3D9DeviceCondition::Lost;
            m_lostPollsLeft = 0;
        }
        return d3d9Record(D3D9Call::Present, injected);
    }
    // A device in NotReset also answers D3DERR_DEVICELOST here; TestCooperativeLevel is what tells
    // the two states apart.
    if (m_condition != D3D9DeviceCondition::Operational) {
        return d3d9Record(D3D9Call::Present, D3DERR_DEVICELOST);
    }
    uint32_t lostPolls = 0;
    // The simulated loss strikes at a Present that would otherwise go through: the frame is
    // neither shown nor counted, and lostPolls sets how many polls answer lost before a Reset can
    // be tried.
    if (d3d9TakeDeviceLossAtPresent(&lostPolls)) {
        m_condition = D3D9DeviceCondition::Lost;
        m_lostPollsLeft = lostPolls;
        return d3d9Record(D3D9Call::Present, D3DERR_DEVICELOST);
    }
    const D3DSURFACE_DESC& desc = m_backBuffer->desc();
    const RECT from = sourceRect != nullptr ? *sourceRect : deviceWholeRect(desc);
    // Rows are counted from the top in the caller's rectangle and from the bottom on the drawing
    // side, so it is turned over against the back buffer's height.
    m_gl->present(m_backBuffer->glSurface,
                  deviceTurnOver(from.left, from.top, from.right - from.left, from.bottom - from.top,
                                 static_cast<int32_t>(desc.Height)));
    ++m_presentedFrames;
    return d3d9Record(D3D9Call::Present, D3D_OK);
}

HRESULT IDirect3DDevice9::GetBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type,
                                        IDirect3DSurface9** surface) {
    // Only back buffer 0 can be fetched, even when the parameters asked for two or three.
    if (surface == nullptr || swapChain != 0 || index != 0 || type != 0 || m_backBuffer == nullptr) {
        return d3d9Refuse(D3D9Call::GetBackBuffer);
    }
    // This reference is the caller's to release, and until then Reset is refused.
    m_backBuffer->AddRef();
    *surface = m_backBuffer;
    return d3d9Record(D3D9Call::GetBackBuffer, D3D_OK);
}

// ---- surfaces ----

HRESULT IDirect3DDevice9::CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format,
                                             D3DMULTISAMPLE_TYPE multiSample, uint32_t quality,
                                             int32_t lockable, IDirect3DSurface9** surface,
                                             void* sharedHandle) {
    const D3D9AdapterModel& model = adapter();
    // These checks come before *surface is cleared, so a refused call leaves the caller's pointer
    // as it was, while the later failures leave it null.
    if (surface == nullptr || sharedHandle != nullptr || width == 0 || height == 0 ||
        width > model.caps.MaxTextureWidth || height > model.caps.MaxTextureHeight ||
        !deviceFormatTakes(model, format, D3DUSAGE_RENDERTARGET) ||
        !isSupportedMultisample(multiSample, quality) || lockable != 0) {
        return d3d9Refuse(D3D9Call::CreateRenderTarget);
    }
    *surface = nullptr;
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::CreateRenderTarget, &injected)) {
        return d3d9Record(D3D9Call::CreateRenderTarget, injected);
    }
    if (isLost()) {
        return d3d9Record(D3D9Call::CreateRenderTarget, D3DERR_DEVICELOST);
    }
    D3D9GlSurface* color = nullptr;
    // A target of the NULL format gets no storage and keeps a null glSurface. It can still be
    // bound and gives the viewport its size; bindTarget and StretchRect allow for the null.
    if (format != kD3DFormatNULL) {
        color = m_gl->createColorSurface(format, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                         deviceSamplesFor(model.multisampleCounts, multiSample, quality));
        if (color == nullptr) {
            // The drawing object is made before the surface object, so there is nothing to undo
            // here.
            return d3d9Record(D3D9Call::CreateRenderTarget, D3DERR_OUTOFVIDEOMEMORY);
        }
    }
    const D3DSURFACE_DESC desc{
        format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multiSample, quality, width,
        height};
    IDirect3DSurface9* created =
        VIREO_NEW(IDirect3DSurface9, kMemLabelHostD3D9, this, D3D9SurfaceRole::RenderTarget, desc);
    created->glSurface = color;
    *surface = created;
    return d3d9Record(D3D9Call::CreateRenderTarget, D3D_OK);
}

// Follows the same steps as CreateRenderTarget, but with depth usage and with storage for each
// format it takes. The unnamed argument is the discard flag, which has no effect here.
HRESULT IDirect3DDevice9::CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample, uint32_t quality,
                                                    int32_t, IDirect3DSurface9** surface,
                                                    void* sharedHandle) {
    const D3D9AdapterModel& model = adapter();
    if (surface == nullptr || sharedHandle != nullptr || width == 0 || height == 0 ||
        width > model.caps.MaxTextureWidth || height > model.caps.MaxTextureHeight ||
        !deviceFormatTakes(model, format, D3DUSAGE_DEPTHSTENCIL) ||
        !isSupportedMultisample(multiSample, quality)) {
        return d3d9Refuse(D3D9Call::CreateDepthStencilSurface);
    }
    *surface = nullptr;
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::CreateDepthStencilSurface, &injected)) {
        return d3d9Record(D3D9Call::CreateDepthStencilSurface, injected);
    }
    if (isLost()) {
        return d3d9Record(D3D9Call::CreateDepthStencilSurface, D3DERR_DEVICELOST);
    }
    D3D9GlSurface* depth =
        m_gl->createDepthSurface(format, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                 deviceSamplesFor(model.multisampleCounts, multiSample, quality));
    if (depth == nullptr) {
        return d3d9Record(D3D9Call::CreateDepthStencilSurface, D3DERR_OUTOFVIDEOMEMORY);
    }
    const D3DSURFACE_DESC desc{
        format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample, quality, width,
        height};
    IDirect3DSurface9* created =
        VIREO_NEW(IDirect3DSurface9, kMemLabelHostD3D9, this, D3D9SurfaceRole::DepthStencil, desc);
    created->glSurface = depth;
    *surface = created;
    return d3d9Record(D3D9Call::CreateDepthStencilSurface, D3D_OK);
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                                      D3DPOOL pool, IDirect3DSurface9** surface,
                                                      void* sharedHandle) {
    const D3D9AdapterModel& model = adapter();
    const int32_t bytesPerPixel = deviceBytesPerPixel(format);
    // Of the pools, default, system memory and scratch remain: managed is refused by name and
    // values past scratch by the comparison.
    if (surface == nullptr || sharedHandle != nullptr || width == 0 || height == 0 ||
        width > model.caps.MaxTextureWidth || height > model.caps.MaxTextureHeight || bytesPerPixel == 0 ||
        pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH) {
        return d3d9Refuse(D3D9Call::CreateOffscreenPlainSurface);
    }
    *surface = nullptr;
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::CreateOffscreenPlainSurface, &injected)) {
        return d3d9Record(D3D9Call::CreateOffscreenPlainSurface, injected);
    }
    // Rows are packed without padding: 100 pixels of R5G6B5 give a pitch of 200 bytes. Both
    // factors are widened first, so the product is formed in size_t.
    const size_t pitch = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    // The size is the caller's choice, so the allocation is allowed to fail and comes back as
    // E_OUTOFMEMORY.
    void* memory = allocateLabeled(pitch * height, 16, kMemLabelHostD3D9, kAllocMayFail, __FILE__, __LINE__);
    if (memory == nullptr) {
        return d3d9Record(D3D9Call::CreateOffscreenPlainSurface, E_OUTOFMEMORY);
    }
    // A surface read before its first write gives zeros rather than leftover memory.
    std::memset(memory, 0, pitch * height);
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    IDirect3DSurface9* created =
        VIREO_NEW(IDirect3DSurface9, kMemLabelHostD3D9, this, D3D9SurfaceRole::OffscreenPlain, desc);
    // From here on the surface holds the only pointer to the pixel block.
    created->memory = static_cast<uint8_t*>(memory);
    created->pitch = static_cast<int32_t>(pitch);
    *surface = created;
    return d3d9Record(D3D9Call::CreateOffscreenPlainSurface, D3D_OK);
}

HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                      IDirect3DSurface9* destination, const RECT* destinationRect,
                                      D3DTEXTUREFILTERTYPE filter) {
    // The source may be multisampled but the destination may not, which makes this the way to
    // resolve a multisampled target. A copy within one surface is refused, even between rectangles
    // that do not overlap.
    if (source == nullptr || destination == nullptr || source == destination || source->device() != this ||
        destination->device() != this || !deviceIsColorRole(source) || !deviceIsColorRole(destination) ||
        filter > D3DTEXF_LINEAR || destination->desc().MultiSampleType != D3DMULTISAMPLE_NONE ||
        (sourceRect != nullptr && !deviceRectInside(*sourceRect, source->desc())) ||
        (destinationRect != nullptr && !deviceRectInside(*destinationRect, destination->desc()))) {
        return d3d9Refuse(D3D9Call::StretchRect);
    }
    const RECT from = sourceRect != nullptr ? *sourceRect : deviceWholeRect(source->desc());
    const RECT to = destinationRect != nullptr ? *destinationRect : deviceWholeRect(destination->desc());
    const int32_t fromWidth = from.right - from.left;
    const int32_t fromHeight = from.bottom - from.top;
    const int32_t toWidth = to.right - to.left;
    const int32_t toHeight = to.bottom - to.top;
    // On a lost device, or with a target that has no storage, nothing is copied, yet the call
    // still reports D3D_OK.
    if (!isLost() && source->glSurface != nullptr && destination->glSurface != nullptr) {
        // Each rectangle follows the row order of its own surface, so a copy between a texture
        // level and another target may pass one rectangle as given and the other turned over.
        m_gl->blit(source->glSurface, deviceSurfaceRect(source, from.left, from.top, fromWidth, fromHeight),
                   destination->glSurface, deviceSurfaceRect(destination, to.left, to.top, toWidth, toHeight),
                   filter == D3DTEXF_LINEAR);
        // A destination that lies inside a texture has to tell that texture its first level
        // changed. The cast rests on such a container being a texture.
        if (destination->container != nullptr) {
            static_cast<IDirect3DBaseTexture9*>(destination->container.get())->markFirstLevelWritten();
        }
    }
    return d3d9Record(D3D9Call::StretchRect, D3D_OK);
}

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                              IDirect3DSurface9* destination) {
    // Size and format must match exactly because no scaling or conversion is asked for, and the
    // destination must be a plain surface in system memory because its memory and pitch are
    // written to directly.
    if (renderTarget == nullptr || destination == nullptr || renderTarget->device() != this ||
        destination->device() != this || !deviceIsColorRole(renderTarget) ||
        renderTarget->desc().MultiSampleType != D3DMULTISAMPLE_NONE ||
        destination->role() != D3D9SurfaceRole::OffscreenPlain ||
        destination->desc().Pool != D3DPOOL_SYSTEMMEM ||
        destination->desc().Format != renderTarget->desc().Format ||
        destination->desc().Width != renderTarget->desc().Width ||
        destination->desc().Height != renderTarget->desc().Height) {
        return d3d9Refuse(D3D9Call::GetRenderTargetData);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::GetRenderTargetData, &injected)) {
        return d3d9Record(D3D9Call::GetRenderTargetData, injected);
    }
    if (isLost()) {
        return d3d9Record(D3D9Call::GetRenderTargetData, D3DERR_DEVICELOST);
    }
    if (!m_gl->readPixels(renderTarget->glSurface, renderTarget->desc().Format, destination->memory,
                          destination->pitch)) {
        return d3d9Record(D3D9Call::GetRenderTargetData, D3DERR_DRIVERINTERNALERROR);
    }
    return d3d9Record(D3D9Call::GetRenderTargetData, D3D_OK);
}

// ---- targets ----

HRESULT IDirect3DDevice9::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) {
    // An adapter that reports more targets than kTargetSlots is held to the array's length, since
    // index goes straight into m_targets. Slot 0 cannot be emptied, because the viewport code
    // reads its size.
    const uint32_t slots = std::min<uint32_t>(adapter().caps.NumSimultaneousRTs, kTargetSlots);
    if (index >= slots || (index == 0 && surface == nullptr) ||
        (surface != nullptr && (surface->device() != this || !deviceIsColorRole(surface)))) {
        return d3d9Refuse(D3D9Call::SetRenderTarget);
    }
    bindTarget(m_targets[index], surface);
    // A new first target takes the viewport and the scissor rectangle over its whole size.
    if (index == 0) {
        // This also happens when the surface was bound already: bindTarget returns early then, but
        // the viewport and the scissor rectangle still go back to the full size.
        resetViewportToTarget();
        m_scissorRect = deviceWholeRect(surface->desc());
    }
    return d3d9Record(D3D9Call::SetRenderTarget, D3D_OK);
}

HRESULT IDirect3DDevice9::GetRenderTarget(uint32_t index, IDirect3DSurface9** surface) {
    // The limit is the array's length, not the adapter's count, so a slot beyond what the adapter
    // offers answers D3DERR_NOTFOUND instead of being refused.
    if (surface == nullptr || index >= kTargetSlots) {
        return d3d9Refuse(D3D9Call::GetRenderTarget);
    }
    *surface = m_targets[index];
    if (*surface == nullptr) {
        return d3d9Record(D3D9Call::GetRenderTarget, D3DERR_NOTFOUND);
    }
    (*surface)->AddRef();
    return d3d9Record(D3D9Call::GetRenderTarget, D3D_OK);
}

// Null is allowed here, unlike for the first colour target. Without a depth surface, Clear refuses
// the depth and stencil flags.
HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    if (surface != nullptr &&
        (surface->device() != this || surface->role() != D3D9SurfaceRole::DepthStencil)) {
        return d3d9Refuse(D3D9Call::SetDepthStencilSurface);
    }
    bindTarget(m_depthStencil, surface);
    return d3d9Record(D3D9Call::SetDepthStencilSurface, D3D_OK);
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    if (surface == nullptr) {
        return d3d9Refuse(D3D9Call::GetDepthStencilSurface);
    }
    *surface = m_depthStencil;
    // An empty slot leaves null in the caller's pointer; otherwise the caller gets a reference of
    // its own to release.
    if (*surface == nullptr) {
        return d3d9Record(D3D9Call::GetDepthStencilSurface, D3DERR_NOTFOUND);
    }
    (*surface)->AddRef();
    return d3d9Record(D3D9Call::GetDepthStencilSurface, D3D_OK);
}

// ---- frames, clears and the viewport ----

HRESULT IDirect3DDevice9::BeginScene() {
    if (m_inScene) {
        return d3d9Refuse(D3D9Call::BeginScene);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::BeginScene, &injected)) {
        return d3d9Record(D3D9Call::BeginScene, injected);
    }
    // While this is set, Present and Reset are refused. A lost device is not turned away, so a
    // frame in progress keeps its BeginScene and EndScene in pairs.
    m_inScene = true;
    return d3d9Record(D3D9Call::BeginScene, D3D_OK);
}

HRESULT IDirect3DDevice9::EndScene() {
    if (!m_inScene) {
        return d3d9Refuse(D3D9Call::EndScene);
    }
    m_inScene = false;
    return d3d9Record(D3D9Call::EndScene, D3D_OK);
}

HRESULT IDirect3DDevice9::Clear(uint32_t count, const D3DRECT* rects, uint32_t flags, D3DCOLOR color, float z,
                                uint32_t stencil) {
    const uint32_t known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    const bool wantsDepth = (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0;
    // A bound depth surface is not enough for a stencil clear: its drawing object must have
    // stencil bits, or the call is refused.
    const bool hasStencil = m_depthStencil != nullptr && m_depthStencil->glSurface != nullptr &&
                            m_depthStencil->glSurface->hasStencil;
    // The depth test is written as a negated range so that NaN, for which both comparisons are
    // false, is refused too. Flag bits outside the three known ones are refused, not ignored.
    if ((count > 0 && rects == nullptr) || flags == 0 || (flags & ~known) != 0 || !(z >= 0.0f && z <= 1.0f) ||
        (wantsDepth && m_depthStencil == nullptr) || ((flags & D3DCLEAR_STENCIL) != 0 && !hasStencil)) {
        return d3d9Refuse(D3D9Call::Clear);
    }
    // A lost device accepts a valid clear and draws nothing, so callers see the loss at Present
    // rather than here.
    if (isLost()) {
        return d3d9Record(D3D9Call::Clear, D3D_OK);
    }
    const int32_t viewportLeft = static_cast<int32_t>(m_viewport.X);
    const int32_t viewportTop = static_cast<int32_t>(m_viewport.Y);
    const int32_t viewportRight = viewportLeft + static_cast<int32_t>(m_viewport.Width);
    const int32_t viewportBottom = viewportTop + static_cast<int32_t>(m_viewport.Height);
    // Without rectangles the loop still runs once, over the whole viewport.
    const uint32_t areas = count > 0 ? count : 1;
    // Each area starts from the viewport and can only shrink. Across, a viewport of 0 to 800, a
    // scissor of 100 to 600 and a rectangle of 500 to 900 leave 500 to 600.
    for (uint32_t i = 0; i < areas; ++i) {
        int32_t left = viewportLeft;
        int32_t top = viewportTop;
        int32_t right = viewportRight;
        int32_t bottom = viewportBottom;
        // A clear keeps inside the scissor rectangle while the test is on.
        if (m_renderStates[D3DRS_SCISSORTESTENABLE] != 0) {
            left = std::max(left, m_scissorRect.left);
            top = std::max(top, m_scissorRect.top);
            right = std::min(right, m_scissorRect.right);
            bottom = std::min(bottom, m_scissorRect.bottom);
        }
        if (count > 0) {
            left = std::max(left, rects[i].x1);
            top = std::max(top, rects[i].y1);
            right = std::min(right, rects[i].x2);
            bottom = std::min(bottom, rects[i].y2);
        }
        // Parts that do not overlap end up with right at or left of left, or bottom at or above
        // top, and are skipped.
        if (right > left && bottom > top) {
            m_gl->clear(targetRect(left, top, right - left, bottom - top), flags, color, z, stencil);
        }
    }
    if ((flags & D3DCLEAR_TARGET) != 0) {
        markTargetsDrawn();
    }
    return d3d9Record(D3D9Call::Clear, D3D_OK);
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport) {
    const D3DSURFACE_DESC& target = m_targets[0]->desc();
    // The sums are made in 64 bits: in 32 bits an X of 0xFFFFFFFF with a Width of 2 would wrap to
    // 1 and pass. The negated depth comparisons refuse NaN along with values out of range.
    if (viewport == nullptr || viewport->Width == 0 || viewport->Height == 0 ||
        static_cast<uint64_t>(viewport->X) + viewport->Width > target.Width ||
        static_cast<uint64_t>(viewport->Y) + viewport->Height > target.Height || !(viewport->MinZ >= 0.0f) ||
        !(viewport->MaxZ <= 1.0f) || viewport->MinZ > viewport->MaxZ) {
        return d3d9Refuse(D3D9Call::SetViewport);
    }
    // m_viewport keeps Direct3D's rows, counted from the top, and only the rectangle for m_gl is
    // converted. GetViewport therefore returns what was set, and Clear can cut it against the
    // caller's rectangles directly.
    m_viewport = *viewport;
    m_gl->setViewport(targetRect(static_cast<int32_t>(viewport->X), static_cast<int32_t>(viewport->Y),
                                 static_cast<int32_t>(viewport->Width),
                                 static_cast<int32_t>(viewport->Height)),
                      viewport->MinZ, viewport->MaxZ);
    return d3d9Record(D3D9Call::SetViewport, D3D_OK);
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport) {
    if (viewport == nullptr) {
        return d3d9Refuse(D3D9Call::GetViewport);
    }
    *viewport = m_viewport;
    return d3d9Record(D3D9Call::GetViewport, D3D_OK);
}

// ---- queries ----

HRESULT IDirect3DDevice9::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
    // The injected failure comes before the type is looked at, so it also reaches calls that only
    // ask whether a type is supported.
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::CreateQuery, &injected)) {
        return d3d9Record(D3D9Call::CreateQuery, injected);
    }
    // Event queries only, so far; a null out pointer asks whether the type is there.
    if (type != D3DQUERYTYPE_EVENT) {
        return d3d9Record(D3D9Call::CreateQuery, D3DERR_NOTAVAILABLE);
    }
    // Nothing is created for such a question; D3D_OK is the whole answer.
    if (query == nullptr) {
        return d3d9Record(D3D9Call::CreateQuery, D3D_OK);
    }
    *query = VIREO_NEW(IDirect3DQuery9, kMemLabelHostD3D9, this, type);
    return d3d9Record(D3D9Call::CreateQuery, D3D_OK);
}

} // namespace vireo::host
