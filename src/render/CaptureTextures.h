#pragma once
// The screen copies of capture passes. The shader code runs a capture pass through the runner it is given;
// the render layer's runner copies what the current camera has rendered so far into a temporary render
// target from the pool and publishes it in the global sheet, projected onto screen positions, so that the
// passes after it sample the screen behind them. Named captures are copied once per frame and shared;
// the unnamed capture is copied again for every pass. Everything taken goes back to the pool once per
// frame, after the cameras.

#include <cstdint>

namespace vireo {

class Camera;
class RenderTargetTexture;

// Rounds the camera's pixel rectangle to whole sides: side + kCaptureSideRounding, truncated.
inline constexpr float kCaptureSideRounding = 0.5f;
// The projection of the published binding: clip space to texture space. kCaptureProjectionScale goes on
// the diagonal and the translation; the y scale is kCaptureProjectionScale when the device renders
// flipped and kCaptureProjectionScaleUnflipped otherwise.
inline constexpr float kCaptureProjectionScale = 0.5f;
inline constexpr float kCaptureProjectionScaleUnflipped = -0.5f;
// The published binding generates projected coordinates from positions.
inline constexpr int32_t kCaptureTexGenProjected = 3;

// The capture's texture for the name (its NameId; -1 the unnamed capture): a named capture already taken
// this frame is returned as it is; otherwise a temporary of the active target's size (the camera's pixel
// rectangle without one) receives a copy of the current target. Null when the pool lends none.
RenderTargetTexture* acquireCaptureTexture(Camera& camera, int32_t captureName);
// Bilinear filtering, the global sheet's texture of the name, its projection matrix and tex-gen mode 3.
// Nothing for a null texture.
void publishCaptureTexture(Camera& camera, RenderTargetTexture* texture, int32_t captureName);
// Gives every capture texture of the frame back to the pool.
void releaseCaptureTextures();
// Forgets them without giving anything back (start-up).
void resetCaptureTextures();

// The runner of the shader code's capture passes: the camera rendering now (none: nothing), then
// acquire and publish.
void runScreenCapturePass(int32_t captureName);
// Installs runScreenCapturePass as the shader code's capture runner and forgets any earlier captures.
void installCapturePassRunner();

// The number of screen copies made since start-up (tests and the frame's statistics).
int32_t getScreenCaptureCopyCount();

} // namespace vireo
