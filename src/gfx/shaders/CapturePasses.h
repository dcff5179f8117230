#pragma once
// Capture passes: a pass that copies what the current camera has rendered so far into a texture and
// publishes it in the global sheet for the passes after it. The copy itself needs the camera and the render
// target pool of the render layer, which installs the runner; without one a capture pass does nothing.
//
// Also the property source through which the device front end reads sheets while it captures command
// lists (the program's start-up installs it).

#include <cstdint>

namespace vireo {

// The texture property an unnamed capture publishes.
inline constexpr char kDefaultCaptureTextureName[] = "_ScreenCaptureTexture";

// Copies the screen for the named texture property (its NameId; -1: an unnamed capture).
using CapturePassRunner = void (*)(int32_t captureTarget);
void setCapturePassRunner(CapturePassRunner runner);
// The installed runner, or null.
CapturePassRunner getCapturePassRunner();
// Whether render targets can be made for captures (the textures code tells).
void setCaptureTargetsAvailable(bool available);

// Render targets are available and the device can capture.
bool isCaptureSupported();
// The runner with the target, or the default capture name for -1.
void runCapturePass(int32_t captureTarget);

// Makes the device front end read sheets through the shader code.
void installShaderCapturePropertySource();

} // namespace vireo
