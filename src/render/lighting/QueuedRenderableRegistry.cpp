/*
 * Keeps the cameras handed to it in depth order and the queued renderables in queue order, and
 * runs the camera render passes. renderTextureCameras and renderScreenCameras mark the registry as
 * inside a render, draw their list camera by camera, clear the mark and then call applyPending.
 * While the mark is set, addCamera and removeCamera only queue their requests, so the lists do not
 * shift under the pass. Cameras and renderables are held as plain pointers that the registry does
 * not own; the current camera is held by instance id.
 */
#include "render/lighting/QueuedRenderableRegistry.h"

#include "core/log/Assert.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "render/Camera.h"
#include "render/CameraCulling.h"
#include "render/lighting/RendererScene.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace vireo {

namespace {

QueuedRenderableRegistry* g_queuedRenderableRegistry = nullptr;

// Removes every occurrence. The index stays put after an erase because the next element has moved
// into its place.
bool cameraRegistryRemoveFrom(DynamicArray<Camera*>& list, Camera* camera) {
    bool removed = false;
    for (size_t i = 0; i < list.size();) {
        if (list[i] == camera) {
            list.erase(i);
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

// The depth a camera is ordered by: a NaN depth orders as plus infinity, after every finite depth, so the
// lists stay in one order whatever order the cameras are enabled in.
float cameraRegistryOrderDepth(const Camera& camera) {
    return camera.depth == camera.depth ? camera.depth : std::numeric_limits<float>::infinity();
}

// Inserts before the first camera with a greater depth, so equal depths keep the order they were
// added in: a new depth 1 among 0, 1, 1, 3 goes to index 3.
void cameraRegistryInsertByDepth(DynamicArray<Camera*>& list, Camera* camera) {
    const float depth = cameraRegistryOrderDepth(*camera);
    size_t position = list.size();
    for (size_t i = 0; i < list.size(); ++i) {
        if (cameraRegistryOrderDepth(*list[i]) > depth) {
            position = i;
            break;
        }
    }
    list.insert(position, camera);
}

// Works on a copy of the list: cameras may join or leave while the pass runs (they are queued then).
void cameraRegistryRenderList(QueuedRenderableRegistry& registry, const DynamicArray<Camera*>& list,
                              bool screenPass) {
    // Ids are kept instead of pointers so that a camera destroyed by an earlier one in this pass
    // resolves to null and is skipped.
    DynamicArray<int32_t> ids(kMemLabelCameraRegistry);
    ids.reserve(list.size());
    for (Camera* camera : list) {
        ids.pushBack(camera->getInstanceId());
    }
    for (int32_t id : ids) {
        // Scene data loaded since the last screen camera lays out its static slots first.
        RendererScene* scene = screenPass ? getRendererScene() : nullptr;
        if (scene != nullptr) {
            scene->rebuildIfNeeded();
        }
        Object* object = ObjectReference::resolve(id);
        if (object == nullptr) {
            continue;
        }
        auto* camera = static_cast<Camera*>(object);
        registry.setCurrentCamera(camera);
        if (screenPass && camera->isActive() && camera->isStereoEnabled()) {
            camera->renderStereo(kCameraRenderActivateTarget);
            continue;
        }
        // A render started from within another camera's render finds the shared set lent out and
        // works with a local one.
        VisibleSet* leased = registry.leaseCullSet();
        VisibleSet local;
        VisibleSet& set = leased != nullptr ? *leased : local;
        set.init();
        if (camera->isActive()) {
            camera->cull(set);
            // Asked again after culling, so that a camera that went inactive meanwhile is not
            // drawn.
            if (camera->isActive()) {
                camera->renderAfterCull(set, kCameraRenderActivateTarget);
            }
        }
        if (leased != nullptr) {
            registry.returnCullSet(leased);
        } else {
            local.destroy();
        }
    }
}

} // namespace

QueuedRenderableRegistry::QueuedRenderableRegistry()
    : screenCameras(kMemLabelCameraRegistry), textureCameras(kMemLabelCameraRegistry),
      pendingAdd(kMemLabelCameraRegistry), pendingRemove(kMemLabelCameraRegistry) {}

QueuedRenderableRegistry::~QueuedRenderableRegistry() {
    VIREO_DELETE(m_cullSet, kMemLabelCameraRegistry);
}

// Lends the one cull set, made on first use, to one borrower at a time. Null means it is already
// lent and the caller must bring its own; a successful lease must end in returnCullSet.
VisibleSet* QueuedRenderableRegistry::leaseCullSet() {
    if (m_cullSetLent) {
        return nullptr;
    }
    if (m_cullSet == nullptr) {
        m_cullSet = VIREO_NEW(VisibleSet, kMemLabelCameraRegistry);
    }
    m_cullSetLent = true;
    m_cullSet->init();
    return m_cullSet;
}

void QueuedRenderableRegistry::returnCullSet(VisibleSet* set) {
    VIREO_ASSERT(set == m_cullSet && m_cullSetLent, "a cull set returned that was not lent");
    // The set's records point at this frame's renderers and lights: emptied now, its storage kept.
    set->init();
    m_cullSetLent = false;
}

void QueuedRenderableRegistry::addCamera(Camera* camera) {
    if (camera == nullptr) {
        return;
    }
    if (insideRender != 0) {
        cameraRegistryRemoveFrom(pendingAdd, camera);
        pendingAdd.pushBack(camera);
        return;
    }
    // Leaving both lists first lets a camera be added again after its depth or target changed: it
    // ends up listed once, in the list that fits its target now.
    cameraRegistryRemoveFrom(screenCameras, camera);
    cameraRegistryRemoveFrom(textureCameras, camera);
    if (camera->resolveTargetTexture() != nullptr) {
        cameraRegistryInsertByDepth(textureCameras, camera);
    } else {
        cameraRegistryInsertByDepth(screenCameras, camera);
    }
}

void QueuedRenderableRegistry::removeCamera(Camera* camera) {
    if (camera == nullptr) {
        return;
    }
    // The newest request wins. An add followed by a remove in one pass ends with the camera gone;
    // a remove followed by an add leaves both requests queued, and as applyPending runs removals
    // first, the camera ends up listed.
    cameraRegistryRemoveFrom(pendingAdd, camera);
    cameraRegistryRemoveFrom(pendingRemove, camera);
    if (insideRender != 0) {
        pendingRemove.pushBack(camera);
        return;
    }
    cameraRegistryRemoveFrom(screenCameras, camera);
    cameraRegistryRemoveFrom(textureCameras, camera);
    // The current camera falls back to the first screen camera, the one with the lowest depth, or
    // to none.
    if (currentCameraId != 0 && currentCameraId == camera->getInstanceId()) {
        currentCameraId = screenCameras.empty() ? 0 : screenCameras[0]->getInstanceId();
    }
}

void QueuedRenderableRegistry::applyPending() {
    DynamicArray<Camera*> removals(kMemLabelCameraRegistry);
    DynamicArray<Camera*> additions(kMemLabelCameraRegistry);
    // The requests are swapped out first because removeCamera erases from pendingAdd: without the
    // swap, a camera removed and added again in one pass would lose its add. With insideRender
    // still nonzero, both calls below would just queue the requests again.
    removals.swap(pendingRemove);
    additions.swap(pendingAdd);
    for (Camera* camera : removals) {
        removeCamera(camera);
    }
    for (Camera* camera : additions) {
        addCamera(camera);
    }
}

// Unlike removeCamera, acts at once even inside a render, so that no list keeps a pointer to the
// camera. The camera must not be null.
void QueuedRenderableRegistry::forgetCamera(Camera* camera) {
    cameraRegistryRemoveFrom(pendingAdd, camera);
    cameraRegistryRemoveFrom(pendingRemove, camera);
    cameraRegistryRemoveFrom(screenCameras, camera);
    cameraRegistryRemoveFrom(textureCameras, camera);
    if (currentCameraId != 0 && currentCameraId == camera->getInstanceId()) {
        currentCameraId = screenCameras.empty() ? 0 : screenCameras[0]->getInstanceId();
    }
}

void QueuedRenderableRegistry::addQueuedRenderable(QueuedRenderable* object, int32_t queue) {
    if (object != nullptr) {
        queuedRenderables.emplace(queue, object);
    }
}

// Drops the object's entries under all queues. erase hands back the next entry, since an erased
// iterator cannot be advanced.
void QueuedRenderableRegistry::removeQueuedRenderable(QueuedRenderable* object) {
    for (auto it = queuedRenderables.begin(); it != queuedRenderables.end();) {
        it = it->second == object ? queuedRenderables.erase(it) : std::next(it);
    }
}

void QueuedRenderableRegistry::setScreenRect(const Rect& rect) {
    windowRect = rect;
    // A camera may leave the list from its notice: the notices go to a copy.
    DynamicArray<Camera*> cameras(kMemLabelTemp);
    cameras.reserve(screenCameras.size());
    for (Camera* camera : screenCameras) {
        cameras.pushBack(camera);
    }
    for (Camera* camera : cameras) {
        camera->onScreenRectChanged();
    }
    cameras.freeStorage();
}

int32_t QueuedRenderableRegistry::invokeQueuedRenderables(int32_t first, int32_t end, VisibleSet& set) {
    // The due entries are taken first: one may remove itself or another while it draws.
    DynamicArray<QueuedRenderable*> due(kMemLabelTemp);
    // The range is half open: first 2000 and end 2501 take queue 2500 but leave 2501 to a later
    // range.
    for (auto it = queuedRenderables.lower_bound(first); it != queuedRenderables.end() && it->first < end;
         ++it) {
        due.pushBack(it->second);
    }
    int32_t invoked = 0;
    for (QueuedRenderable* object : due) {
        // Compares pointers without touching the object, since one that an earlier draw
        // unregistered may already be destroyed.
        bool registered = false;
        for (const auto& entry : queuedRenderables) {
            registered |= entry.second == object;
        }
        if (registered) {
            object->renderQueued(set);
            ++invoked;
        }
    }
    due.freeStorage();
    return invoked;
}

Camera* QueuedRenderableRegistry::getCurrentCamera() const {
    Object* object = ObjectReference::resolveChecked(currentCameraId, Camera::kClassId);
    return static_cast<Camera*>(object);
}

void QueuedRenderableRegistry::setCurrentCamera(Camera* camera) {
    currentCameraId = camera != nullptr ? camera->getInstanceId() : 0;
}

QueuedRenderableRegistry* getQueuedRenderableRegistry() {
    return g_queuedRenderableRegistry;
}

void createQueuedRenderableRegistry() {
    if (g_queuedRenderableRegistry != nullptr) {
        return;
    }
    g_queuedRenderableRegistry = VIREO_NEW(QueuedRenderableRegistry, kMemLabelCameraRegistry);
    // The callback list lives inside the registry, so destroyQueuedRenderableRegistry clears this
    // pointer before it deletes the registry.
    setRenderCallbackList(&g_queuedRenderableRegistry->renderCallbacks);
    if (GraphicsDevice* device = getGraphicsDevice()) {
        g_queuedRenderableRegistry->windowRect = {0.0f, 0.0f, static_cast<float>(device->getScreenWidth()),
                                                  static_cast<float>(device->getScreenHeight())};
    }
}

void destroyQueuedRenderableRegistry() {
    if (g_queuedRenderableRegistry != nullptr) {
        setRenderCallbackList(nullptr);
    }
    VIREO_DELETE(g_queuedRenderableRegistry, kMemLabelCameraRegistry);
    g_queuedRenderableRegistry = nullptr;
}

void renderTextureCameras() {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    if (registry == nullptr) {
        return;
    }
    // The viewport is put back after the pass, so that rendering into textures does not change it
    // for the code that follows.
    int32_t savedViewport[4];
    std::memcpy(savedViewport, registry->currentViewport, sizeof(savedViewport));
    registry->setInsideRender(true);
    cameraRegistryRenderList(*registry, registry->textureCameras, false);
    registry->setInsideRender(false);
    std::memcpy(registry->currentViewport, savedViewport, sizeof(savedViewport));
    registry->applyPending();
}

void renderScreenCameras() {
    QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    if (registry == nullptr) {
        return;
    }
    registry->setInsideRender(true);
    cameraRegistryRenderList(*registry, registry->screenCameras, true);
    registry->setInsideRender(false);
    registry->applyPending();
}

} // namespace vireo
