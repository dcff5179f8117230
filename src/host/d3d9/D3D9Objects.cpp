// Reference counting, the device's children (surfaces and queries) and their calls.
#include "core/log/Assert.h"
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9HostInternal.h"
#include "host/d3d9/D3D9Interfaces.h"

namespace vireo::host {

// ---- reference counts ----

D3D9Unknown::D3D9Unknown(D3D9ObjectKind kind) : m_kind(kind) {
    d3d9CountObjectCreated();
}

D3D9Unknown::~D3D9Unknown() {
    d3d9CountObjectDestroyed();
}

// The new count is returned, so the first AddRef() on an object holding one reference gives 2.
uint32_t D3D9Unknown::AddRef() {
    return ++m_references;
}

// The last release deletes the object from inside its own method, so a caller must not touch the
// pointer once 0 comes back.
uint32_t D3D9Unknown::Release() {
    VIREO_ASSERT(m_references > 0, "an object is released only while it has a reference");
    const uint32_t left = --m_references;
    if (left == 0) {
        D3D9Unknown* self = this;
        VIREO_DELETE(self, kMemLabelHostD3D9);
    }
    // The count is returned from the local copy because the members may already be gone here.
    return left;
}

// ---- children ----

D3D9DeviceChild::D3D9DeviceChild(D3D9ObjectKind kind, IDirect3DDevice9* device, D3DPOOL pool)
    : D3D9Unknown(kind), m_device(device), m_pool(pool) {
    // A child made without a device joins no list, and the destructor makes the same test before
    // it leaves one.
    if (m_device != nullptr) {
        m_device->linkChild(this);
    }
}

D3D9DeviceChild::~D3D9DeviceChild() {
    // Deleting a child directly while someone still holds a reference trips this assertion;
    // Release() is the way to end one.
    VIREO_ASSERT(referenceCount() == 0, "a child leaves its device's list on its last release only");
    if (m_device != nullptr) {
        m_device->unlinkChild(this);
    }
}

// ---- surfaces ----

IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* device, D3D9SurfaceRole role,
                                     const D3DSURFACE_DESC& desc)
    : D3D9DeviceChild(D3D9ObjectKind::Surface, device, desc.Pool), m_role(role), m_desc(desc) {}

IDirect3DSurface9::~IDirect3DSurface9() {
    // This body runs before the base destructor, so device() can still be used to give the drawing
    // surface back before the child leaves the device's list.
    releaseDrawingObjects();
    if (memory != nullptr) {
        freeLabeled(memory, kMemLabelHostD3D9);
        memory = nullptr;
    }
    container = nullptr;
}

// The pointer is cleared even when there is no device or drawing half to destroy the surface with.
// A second call therefore does nothing, which lets both orphan() and the destructor call it.
void IDirect3DSurface9::releaseDrawingObjects() {
    if (glSurface != nullptr && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->destroySurface(glSurface);
    }
    glSurface = nullptr;
}

// Only the drawing surface goes here. The pixel memory stays with the object until its destructor
// frees it.
void IDirect3DSurface9::orphan() {
    releaseDrawingObjects();
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc) {
    if (desc == nullptr) {
        return d3d9Refuse(D3D9Call::SurfaceGetDesc);
    }
    *desc = m_desc;
    return d3d9Record(D3D9Call::SurfaceGetDesc, D3D_OK);
}

// One lock at a time: a second LockRect() is refused until UnlockRect(). The last parameter, the
// lock flags, is ignored.
HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, uint32_t) {
    // Only surfaces in memory are lockable here: render targets and depth surfaces are made unlockable.
    if (locked == nullptr || m_locked || memory == nullptr || device() == nullptr) {
        return d3d9Refuse(D3D9Call::LockRect);
    }
    // Without a rectangle the pointer handed out is the first byte of the surface.
    int32_t left = 0;
    int32_t top = 0;
    if (rect != nullptr) {
        // Right and bottom are exclusive, so a surface 64 wide accepts right = 64 and refuses 65.
        // Empty and reversed rectangles are refused too, and a refusal leaves the surface
        // unlocked.
        if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
            rect->right > static_cast<int32_t>(m_desc.Width) ||
            rect->bottom > static_cast<int32_t>(m_desc.Height)) {
            return d3d9Refuse(D3D9Call::LockRect);
        }
        left = rect->left;
        top = rect->top;
    }
    // With a width of 64 and a pitch of 256 a pixel takes 4 bytes, so a rectangle at left 10, top
    // 2 starts at byte 2 * 256 + 10 * 4 = 552. The caller still steps from row to row by the full
    // pitch.
    const int32_t bytesPerPixel = pitch / static_cast<int32_t>(m_desc.Width);
    locked->Pitch = pitch;
    locked->pBits = memory + static_cast<size_t>(top) * static_cast<size_t>(pitch) +
                    static_cast<size_t>(left) * static_cast<size_t>(bytesPerPixel);
    m_locked = true;
    return d3d9Record(D3D9Call::LockRect, D3D_OK);
}

HRESULT IDirect3DSurface9::UnlockRect() {
    if (!m_locked) {
        return d3d9Refuse(D3D9Call::UnlockRect);
    }
    m_locked = false;
    return d3d9Record(D3D9Call::UnlockRect, D3D_OK);
}

// ---- queries ----

IDirect3DQuery9::IDirect3DQuery9(IDirect3DDevice9* device, D3DQUERYTYPE type)
    : D3D9DeviceChild(D3D9ObjectKind::Query, device, D3DPOOL_DEFAULT), m_type(type) {}

IDirect3DQuery9::~IDirect3DQuery9() {
    releaseFence();
}

// A fence of 0 means there is none. Resetting to 0 makes repeated calls harmless, as in orphan()
// followed by the destructor.
void IDirect3DQuery9::releaseFence() {
    if (m_fence != 0 && device() != nullptr && device()->gl() != nullptr) {
        device()->gl()->deleteFence(m_fence);
    }
    m_fence = 0;
}

void IDirect3DQuery9::orphan() {
    releaseFence();
    // Clearing the flag makes GetData() refuse until a new Issue() succeeds.
    m_issued = false;
}

HRESULT IDirect3DQuery9::Issue(uint32_t flags) {
    // Queries here have no begin: D3DISSUE_BEGIN is refused, while D3DISSUE_END or no flag at all
    // is accepted.
    if (device() == nullptr || (flags & ~(D3DISSUE_END | D3DISSUE_BEGIN)) != 0 ||
        (flags & D3DISSUE_BEGIN) != 0) {
        return d3d9Refuse(D3D9Call::QueryIssue);
    }
    HRESULT injected = D3D_OK;
    if (d3d9TakeInjectedFailure(D3D9Call::QueryIssue, &injected)) {
        return d3d9Record(D3D9Call::QueryIssue, injected);
    }
    // The fence of an earlier Issue() must go first, or its handle would be overwritten and never
    // deleted.
    releaseFence();
    // A lost device gets no fence, yet the query still counts as issued; GetData() reports the
    // loss before it looks at the fence.
    m_fence = device()->isLost() ? 0 : device()->gl()->insertFence();
    m_issued = true;
    return d3d9Record(D3D9Call::QueryIssue, D3D_OK);
}

HRESULT IDirect3DQuery9::GetData(void* data, uint32_t size, uint32_t flags) {
    // A null pointer with size 0 is valid and only asks whether the query is done. A buffer must
    // have room for at least one 32-bit value.
    if (device() == nullptr || !m_issued || (data == nullptr && size != 0) ||
        (data != nullptr && size < sizeof(int32_t)) || (flags & ~D3DGETDATA_FLUSH) != 0) {
        return d3d9Refuse(D3D9Call::QueryGetData);
    }
    if (device()->isLost()) {
        return d3d9Record(D3D9Call::QueryGetData, D3DERR_DEVICELOST);
    }
    if (!device()->gl()->hasFencePassed(m_fence, (flags & D3DGETDATA_FLUSH) != 0)) {
        // S_FALSE is no error: the fence has not passed yet, the buffer is left untouched, and the
        // caller may ask again.
        return d3d9Record(D3D9Call::QueryGetData, S_FALSE);
    }
    if (data != nullptr) {
        *static_cast<int32_t*>(data) = 1;
    }
    return d3d9Record(D3D9Call::QueryGetData, D3D_OK);
}

} // namespace vireo::host
