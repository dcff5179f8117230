#pragma once
// The UI module's registration: the four canvas classes with their class callbacks, and the six frame
// passes of the canvases. The frame's hook table lives with the program shell, above this library: the
// shell hands its installer in, and the canvas class's init step installs the passes through it.

#include <cstdint>

namespace vireo {

// The frame hook entries the canvases take (the shell's FrameHookTable numbers).
inline constexpr int32_t kUiFrameHookQueueWorldCanvases = 14;
inline constexpr int32_t kUiFrameHookQueueCameraCanvases = 15;
inline constexpr int32_t kUiFrameHookDrawOverlayCanvases = 16;
inline constexpr int32_t kUiFrameHookRefitCanvases = 17;
inline constexpr int32_t kUiFrameHookPlaceCameraCanvases = 18;
inline constexpr int32_t kUiFrameHookCanvasScriptEvent = 19;

using UiFrameHook = void (*)();
using UiFrameHookInstaller = void (*)(int slot, UiFrameHook hook);
// The script side's per-frame canvas event (installed by the bindings; nothing while unset).
using UiCanvasScriptEvent = void (*)();
void setUiCanvasScriptEvent(UiCanvasScriptEvent event);

// Registers the class callbacks of UiGeometryRenderer, UiGroup, UiAnchoredRect and UiCanvas; the canvas
// class's init step installs the frame passes through installer (none when null).
void registerUiModule(UiFrameHookInstaller installer);

// The UI's two process-wide materials: on the first call (or after the kept one was destroyed) a material
// with inherited flags 13 is made for the shader of the fixed name, named and kept; null when no shader of
// that name is found.
inline constexpr char kUiDefaultShaderName[] = "UI/Default";
inline constexpr char kUiAlternateShaderName[] = "UI/Default Font";
class Material;
Material* getUiDefaultMaterial();
Material* getUiAlternateMaterial();

// The frame passes themselves (nothing before the canvas manager exists).
void uiFrameRefitCanvases();
void uiFramePlaceCameraCanvases();
void uiFrameCanvasScriptEvent();
void uiFrameQueueWorldCanvases();
void uiFrameQueueCameraCanvases();
void uiFrameDrawOverlayCanvases();
// A camera's own render: the world canvases and the camera canvases of that camera, queued for it.
class Camera;
void uiQueueCanvasesForCamera(Camera* camera);

} // namespace vireo
