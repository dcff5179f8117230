/*
 * Compares a capability record with fixed minimums and answers with a message for the first
 * requirement that fails, or an empty string when none does. The renderer type picks the OpenGL or
 * the Direct3D 9 check, and the variant for the current device feeds its own record and renderer
 * type into the same switch. The OpenGL path also depends on the extension query stored here, so
 * that query has to be installed before the check runs.
 */
#include "gfx/device/GraphicsRequirements.h"

#include "core/strings/StringUtilities.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"

namespace vireo {

namespace {

GraphicsExtensionQuery g_desktopGlExtensionQuery = nullptr;

// Shader versions hold the major number in the bits above the low byte and the minor in the low
// byte, so 0x104 is 1.4 and compares below 0x200.
constexpr int32_t kShaderModel2 = 0x200;

bool requirementsHaveGlExtension(const char* name) {
    return g_desktopGlExtensionQuery != nullptr && g_desktopGlExtensionQuery(name);
}

// Fits only formats whose sole placeholder is the renderer name; formats with version numbers are
// filled in by the callers themselves.
String requirementsMessage(const char* format, const GraphicsCaps& caps) {
    String message;
    formatString(message, format, caps.rendererName.c_str());
    return message;
}

String requirementsOfDesktopGl(const GraphicsCaps& caps) {
    // The version is major times ten plus minor: 14 is OpenGL 1.4, which passes the first test,
    // needs the buffer extension and skips the three tests for versions below 13.
    const int32_t version = caps.glVersion;
    if (version < 12) {
        String message;
        formatString(message, kGlVersionTooOldFormat, caps.rendererName.c_str(), version / 10, version % 10);
        return message;
    }
    if (caps.hasRequiredGlFeature == 0) {
        return requirementsMessage(kGlFeatureMissingFormat, caps);
    }
    if (!requirementsHaveGlExtension(kRequiredGlExtensions[0]) ||
        !requirementsHaveGlExtension(kRequiredGlExtensions[1])) {
        return requirementsMessage(kGlBaseExtensionsMissingFormat, caps);
    }
    if (version < 15 && !requirementsHaveGlExtension(kRequiredGlExtensionBefore15)) {
        return requirementsMessage(kGlBufferExtensionMissingFormat, caps);
    }
    if (version < 13) {
        // Runs parallel to kRequiredGlExtensionsBefore13: both must keep the same order, or a
        // missing extension is reported with another one's message.
        const char* const formats[3] = {kGlCubeMapExtensionMissingFormat, kGlDot3ExtensionMissingFormat,
                                        kGlBorderClampExtensionMissingFormat};
        for (int i = 0; i < 3; ++i) {
            if (!requirementsHaveGlExtension(kRequiredGlExtensionsBefore13[i])) {
                return requirementsMessage(formats[i], caps);
            }
        }
    }
    return String();
}

String requirementsOfDirect3D9(const GraphicsCaps& caps) {
    // A vertex shader version of 0 is vertex processing without shader hardware, which passes.
    const bool vertexTooOld = caps.vertexShaderVersion != 0 && caps.vertexShaderVersion < kShaderModel2;
    if (vertexTooOld || caps.pixelShaderVersion < kShaderModel2) {
        String message;
        formatString(message, kDirect3D9ShadersTooOldFormat, caps.rendererName.c_str(),
                     caps.pixelShaderVersion >> 8, caps.pixelShaderVersion & 0xFF);
        return message;
    }
    return String();
}

} // namespace

String describeMissingGraphicsRequirements(const GraphicsCaps& caps, RendererType renderer) {
    switch (renderer) {
    case kRendererOpenGL:
        return requirementsOfDesktopGl(caps);
    case kRendererDirect3D9:
        return requirementsOfDirect3D9(caps);
    default:
        return String();
    }
}

String describeMissingGraphicsRequirementsOfCurrentDevice() {
    const GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr ? describeMissingGraphicsRequirements(getGraphicsCaps(), device->rendererType)
                             : String();
}

void updateRenderPath2Support(GraphicsCaps& caps, int32_t physicalMemoryMB) {
    const bool features = caps.hasRenderTextures != 0 && caps.hasHardwareShadowMaps != 0 &&
                          caps.hasDepthTextures != 0 && caps.hasTwoSidedStencil != 0;
    // 449 MB fails and 450 MB passes.
    const bool memory = physicalMemoryMB == 0 || physicalMemoryMB >= 450;
    caps.supportsRenderPath2 = caps.shaderLevel >= 30 && features && memory ? 1 : 0;
}

void setDesktopGlExtensionQuery(GraphicsExtensionQuery query) {
    g_desktopGlExtensionQuery = query;
}

} // namespace vireo
