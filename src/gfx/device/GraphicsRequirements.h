#pragma once
// The start-up check of the graphics device: whether the machine can run the engine's shaders at all, and
// whether it can use render path 2. Both read the process-wide capability record (GraphicsCaps.h) right
// after the device has been created.

#include "core/containers/String.h"
#include "gfx/device/DeviceTypes.h"

#include <cstdint>

namespace vireo {

struct GraphicsCaps;

// Empty when the device meets the minimum, else a message naming the device (the renderer name) and what
// it lacks. Desktop OpenGL needs version 1.2, the required feature and two extensions, a third one before
// 1.5 and three more before 1.3; Direct3D 9 needs pixel shaders 2.0 and, where it has vertex shader
// hardware at all, vertex shaders 2.0. Other renderers pass.
String describeMissingGraphicsRequirements(const GraphicsCaps& caps, RendererType renderer);
// The same for the current device's renderer (empty without a device); the shell's start-up check.
String describeMissingGraphicsRequirementsOfCurrentDevice();

// Sets GraphicsCaps::supportsRenderPath2 in every case: shader level 30 or more, render textures, shadow
// maps, depth textures and two-sided stencil, and physical memory unknown (0) or at least 450 MB.
void updateRenderPath2Support(GraphicsCaps& caps, int32_t physicalMemoryMB);

// The desktop OpenGL extension test the check asks (the OpenGL back end installs hasGlExtension); without
// one every extension counts as missing.
using GraphicsExtensionQuery = bool (*)(const char* name);
void setDesktopGlExtensionQuery(GraphicsExtensionQuery query);

// The desktop OpenGL extensions the check requires: always, before 1.5, and before 1.3 (in that order).
inline constexpr const char* kRequiredGlExtensions[2] = {"GL_ARB_multitexture", "GL_ARB_texture_env_combine"};
inline constexpr const char* kRequiredGlExtensionBefore15 = "GL_ARB_vertex_buffer_object";
inline constexpr const char* kRequiredGlExtensionsBefore13[3] = {
    "GL_ARB_texture_cube_map", "GL_ARB_texture_env_dot3", "GL_ARB_texture_border_clamp"};

// The messages, formatted with the renderer name first.
inline constexpr char kGlVersionTooOldFormat[] = "%s: OpenGL %d.%d is too old; OpenGL 1.2 or newer is needed";
inline constexpr char kGlFeatureMissingFormat[] = "%s: the OpenGL driver cannot multitexture";
inline constexpr char kGlBaseExtensionsMissingFormat[] =
    "%s: the OpenGL driver lacks multitexturing or texture combiners";
inline constexpr char kGlBufferExtensionMissingFormat[] =
    "%s: OpenGL before 1.5 needs vertex buffer objects, which this driver lacks";
inline constexpr char kGlCubeMapExtensionMissingFormat[] =
    "%s: OpenGL before 1.3 needs cube-map textures, which this driver lacks";
inline constexpr char kGlDot3ExtensionMissingFormat[] =
    "%s: OpenGL before 1.3 needs dot-product texture combiners, which this driver lacks";
inline constexpr char kGlBorderClampExtensionMissingFormat[] =
    "%s: OpenGL before 1.3 needs border-clamped textures, which this driver lacks";
inline constexpr char kDirect3D9ShadersTooOldFormat[] =
    "%s: pixel shaders %d.%d are too old; shader model 2.0 or newer is needed";

} // namespace vireo
