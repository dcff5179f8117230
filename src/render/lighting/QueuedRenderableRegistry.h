#pragma once
// QueuedRenderableRegistry: the scene's registry of cameras. It keeps the on-screen cameras and the
// texture cameras, each list in ascending camera depth (a new camera goes before the first one of larger
// depth, so equal depths keep the order in which they were added; a NaN depth counts as plus infinity),
// the current camera, the window rectangle, the current viewport rectangle, the queued renderables and the
// components with a per-camera render callback. While the cameras render
// (the inside-render byte), additions and removals wait in two pending lists and are applied after the
// pass.
//
// Each frame renderTextureCameras and then renderScreenCameras cull and render every enabled camera of
// their list into a freshly initialised VisibleSet; the set's storage stays with the registry from one camera
// and frame to the next, so a frame's cull allocates nothing once the lists have grown.

#include "core/containers/DynamicArray.h"
#include "core/memory/LabeledAllocator.h"
#include "math/Rect.h"
#include "world/RenderCallbackList.h"

#include <cstdint>
#include <map>

namespace vireo {

class Camera;
class VisibleSet;

inline constexpr MemoryLabel kMemLabelCameraRegistry = 58;

// Something the render loop draws at its render queue among a camera's items, with the camera's visible
// set (projectors, camera effects).
class QueuedRenderable {
public:
    virtual ~QueuedRenderable() = default;
    virtual void renderQueued(VisibleSet& set) = 0;
};

using QueuedRenderableMap =
    std::multimap<int32_t, QueuedRenderable*, std::less<int32_t>,
                  LabeledAllocator<std::pair<const int32_t, QueuedRenderable*>, kMemLabelCameraRegistry>>;

class QueuedRenderableRegistry {
public:
    QueuedRenderableRegistry();

    // Inside render: queued. Otherwise taken out of both lists and inserted by depth into the texture
    // list when its target texture resolves, else into the on-screen list.
    void addCamera(Camera* camera);
    // Dropped from the pending lists; inside render queued for removal; else taken out of both lists.
    // When it was the current camera, the first on-screen camera becomes current (none when empty).
    void removeCamera(Camera* camera);
    // Removals, then additions.
    void applyPending();
    // Out of every list at once, pending ones included (a camera being destroyed).
    void forgetCamera(Camera* camera);

    // The current camera, or null when it is gone.
    Camera* getCurrentCamera() const;
    void setCurrentCamera(Camera* camera);

    // Inserted after the entries of the same queue; removal takes every entry of the object.
    void addQueuedRenderable(QueuedRenderable* object, int32_t queue);
    void removeQueuedRenderable(QueuedRenderable* object);
    // Stores the game window's rectangle and tells every on-screen camera (Camera::onScreenRectChanged).
    void setScreenRect(const Rect& rect);
    // The per-camera callbacks of the components in renderCallbacks (RenderCallbackList::run).
    void runRenderCallbacks() { renderCallbacks.run(); }

    // Every entry whose queue lies in [first, end), in queue order; returns how many were invoked.
    int32_t invokeQueuedRenderables(int32_t first, int32_t end, VisibleSet& set);
    const QueuedRenderableMap& getQueuedRenderables() const { return queuedRenderables; }

    // The visible set a camera of the render loop culls into, initialised; null while it is lent out (a
    // camera that renders the loop again from its own render culls into a set of its own). Each lease ends
    // with returnCullSet.
    VisibleSet* leaseCullSet();
    void returnCullSet(VisibleSet* set);

    bool isInsideRender() const { return insideRender != 0; }
    void setInsideRender(bool value) { insideRender = value ? 1 : 0; }

    DynamicArray<Camera*> screenCameras;
    DynamicArray<Camera*> textureCameras;
    DynamicArray<Camera*> pendingAdd;
    DynamicArray<Camera*> pendingRemove;
    // Instance id of the current camera (0: none).
    int32_t currentCameraId = 0;
    uint8_t insideRender = 0;
    // The game window in pixels, and the viewport of the camera being rendered.
    Rect windowRect{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t currentViewport[4] = {0, 0, 0, 0};
    QueuedRenderableMap queuedRenderables;
    // The components called while each camera draws its attachments (script components with a
    // queued-render method); installed as the world's render callback list while the registry exists.
    RenderCallbackList renderCallbacks;

    QueuedRenderableRegistry(const QueuedRenderableRegistry&) = delete;
    QueuedRenderableRegistry& operator=(const QueuedRenderableRegistry&) = delete;
    ~QueuedRenderableRegistry();

private:
    VisibleSet* m_cullSet = nullptr;
    bool m_cullSetLent = false;
};

// Null before createQueuedRenderableRegistry.
QueuedRenderableRegistry* getQueuedRenderableRegistry();
// The window rectangle starts as the graphics device's screen size when there is a device.
void createQueuedRenderableRegistry();
void destroyQueuedRenderableRegistry();

// The two camera passes of a frame: inside-render on; for each listed camera: current camera = it; a
// VisibleSet is made; when the camera is enabled it is culled and, still enabled, rendered with flags 2
// (an on-screen camera that renders in stereo goes through its stereo render instead); the set is
// destroyed. The texture pass keeps the current viewport rectangle as it found it. Pending
// changes are applied after each pass.
void renderTextureCameras();
void renderScreenCameras();

} // namespace vireo
