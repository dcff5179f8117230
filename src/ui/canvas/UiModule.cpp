/*
 * Connects the canvas classes to the class registry and the canvas manager to the frame.
 * registerUiModule keeps the installer and registers the callbacks; the canvas class's init step
 * later creates the manager and installs the passes. Each pass looks the manager up when it runs
 * and forwards to it, or does nothing when there is none. The two shared UI materials are separate
 * from this: they are made on request and remembered by instance id.
 */
#include "ui/canvas/UiModule.h"

#include "core/objects/ClassRegistry.h"
#include "core/objects/ObjectReference.h"
#include "gfx/shaders/Material.h"
#include "render/Camera.h"
#include "ui/UiAnchoredRect.h"
#include "ui/canvas/UiCanvas.h"
#include "ui/canvas/UiGeometryRenderer.h"
#include "ui/canvas/UiGroup.h"

namespace vireo {

void registerUiCanvasMessageHandlers();

namespace {

UiFrameHookInstaller g_uiFrameHookInstaller = nullptr;
// Read at each call of uiFrameCanvasScriptEvent, so it can be set, replaced or cleared after the
// hooks are installed.
UiCanvasScriptEvent g_uiCanvasScriptEvent = nullptr;

void uiModuleInitializeCanvasClass() {
    initializeUiCanvasClass();
}

} // namespace

void setUiCanvasScriptEvent(UiCanvasScriptEvent event) {
    g_uiCanvasScriptEvent = event;
}

// Runs as the init callback of the canvas class and relies on registerUiModule having stored the
// installer. The manager is created before any hook that leads to it is set.
void initializeUiCanvasClass() {
    registerUiCanvasMessageHandlers();
    createUiCanvasManager();
    // A camera's own render places the camera canvases and runs the script event first, as the frame does.
    setCameraPreRenderHooks(uiFramePlaceCameraCanvases, uiFrameCanvasScriptEvent);
    setCameraCanvasQueueHook(uiQueueCanvasesForCamera);
    // Without an installer only the frame passes are left out; the camera hooks above are set
    // either way, so a camera's own render still reaches the canvases.
    if (g_uiFrameHookInstaller != nullptr) {
        g_uiFrameHookInstaller(kUiFrameHookRefitCanvases, uiFrameRefitCanvases);
        g_uiFrameHookInstaller(kUiFrameHookPlaceCameraCanvases, uiFramePlaceCameraCanvases);
        g_uiFrameHookInstaller(kUiFrameHookCanvasScriptEvent, uiFrameCanvasScriptEvent);
        g_uiFrameHookInstaller(kUiFrameHookQueueWorldCanvases, uiFrameQueueWorldCanvases);
        g_uiFrameHookInstaller(kUiFrameHookQueueCameraCanvases, uiFrameQueueCameraCanvases);
        g_uiFrameHookInstaller(kUiFrameHookDrawOverlayCanvases, uiFrameDrawOverlayCanvases);
    }
}

void registerUiModule(UiFrameHookInstaller installer) {
    // Stored before the callbacks are registered, because the canvas class's init step takes no
    // argument and reads the installer from here.
    g_uiFrameHookInstaller = installer;
    registerClassCallbacks(UiGeometryRenderer::kClassId, registerUiGeometryRendererClass,
                           initializeUiGeometryRendererClass, nullptr, nullptr);
    registerClassCallbacks(UiGroup::kClassId, registerUiGroupClass, initializeUiGroupClass, nullptr, nullptr);
    registerClassCallbacks(UiAnchoredRect::kClassId, registerUiAnchoredRectClass,
                           initializeUiAnchoredRectClass, nullptr, nullptr);
    // The manager's lifetime follows the canvas class: the init callback creates it and the last
    // callback destroys it.
    registerClassCallbacks(UiCanvas::kClassId, registerUiCanvasClass, uiModuleInitializeCanvasClass, nullptr,
                           destroyUiCanvasManager);
}

void uiFrameRefitCanvases() {
    if (UiCanvasManager* manager = getUiCanvasManager()) {
        manager->refitCanvases();
    }
}

void uiFramePlaceCameraCanvases() {
    if (UiCanvasManager* manager = getUiCanvasManager()) {
        manager->placeCameraCanvases();
    }
}

void uiFrameCanvasScriptEvent() {
    if (g_uiCanvasScriptEvent != nullptr) {
        g_uiCanvasScriptEvent();
    }
}

void uiFrameQueueWorldCanvases() {
    if (UiCanvasManager* manager = getUiCanvasManager()) {
        manager->queueWorldCanvases();
    }
}

void uiFrameQueueCameraCanvases() {
    if (UiCanvasManager* manager = getUiCanvasManager()) {
        manager->queueCameraCanvases();
    }
}

void uiQueueCanvasesForCamera(Camera* camera) {
    if (UiCanvasManager* manager = getUiCanvasManager()) {
        manager->queueCanvasesForCamera(camera);
    }
}

void uiFrameDrawOverlayCanvases() {
    if (UiCanvasManager* manager = getUiCanvasManager()) {
        manager->drawOverlayCanvases();
    }
}

namespace {

constexpr uint32_t kUiMaterialInheritedFlags = 13;

// Keeps an id instead of a pointer, so a material destroyed elsewhere fails to resolve and is made
// again instead of leaving a dangling pointer. keptId is written only once a material exists, so
// after a failed shader lookup or creation the next call tries again.
Material* keptUiMaterial(int32_t& keptId, const char* shaderName, const char* materialName) {
    if (auto* kept = static_cast<Material*>(ObjectReference::resolveChecked(keptId, Material::kClassId))) {
        return kept;
    }
    // Drops the stale id first, so that a failure below does not leave the id of a destroyed
    // material behind.
    keptId = 0;
    Shader* shader = findShaderByNameForMaterials(shaderName);
    if (shader == nullptr) {
        return nullptr;
    }
    Material* material = Material::createForShader(shader, kUiMaterialInheritedFlags);
    if (material != nullptr) {
        material->setName(materialName);
        keptId = material->getInstanceId();
    }
    return material;
}

int32_t g_uiDefaultMaterialId = 0;
int32_t g_uiAlternateMaterialId = 0;

} // namespace

Material* getUiDefaultMaterial() {
    return keptUiMaterial(g_uiDefaultMaterialId, kUiDefaultShaderName, "Default UI Material");
}

Material* getUiAlternateMaterial() {
    return keptUiMaterial(g_uiAlternateMaterialId, kUiAlternateShaderName, "Alternate UI Material");
}

} // namespace vireo
