/*
 * Decides whether the current renderer can run a GPU program by looking at the tag its text starts
 * with. The tag table maps each prefix to a device group, findProgramLanguageTag finds the entry,
 * and isGpuProgramLanguageSupported compares its group with the renderer type and, for Direct3D
 * 11, the capability level. The table is constant, so the lookup keeps no state between calls.
 */
#include "gfx/device/ProgramLanguageTags.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"

#include <cstring>

namespace vireo {

using G = ProgramLanguageGroup;

// Each length must equal the character count of its text, with a newline counted as one: "#gles\n"
// is 6. That newline keeps "#gles3\n" from matching the "#gles\n" entry. Shorter tags cover
// families, so "#d11v4" matches both "#d11v40" and "#d11v41".
const ProgramLanguageTag kProgramLanguageTags[kProgramLanguageTagCount] = {
    {"#glvert-v1", 10, G::OpenGL},
    {"#glvert-ext-v1", 14, G::OpenGL},
    {"#glfrag-v1", 10, G::OpenGL},
    {"#glfrag-ext-v1", 14, G::OpenGL},
    {"#glsl\n", 6, G::OpenGL},
    {"#gles3\n", 7, G::OpenGLES3},
    {"#gles\n", 6, G::OpenGLES2},
    {"#gl-legacy", 10, G::Legacy},
    {"#d9v11", 6, G::Direct3D9},
    {"#d9v20", 6, G::Direct3D9},
    {"#d9v30", 6, G::Direct3D9},
    {"#d9p20", 6, G::Direct3D9},
    {"#d9p30", 6, G::Direct3D9},
    {"#d11-vert-low\n", 14, G::Direct3D11Low},
    {"#d11-frag-low\n", 14, G::Direct3D11Low},
    {"#d11v50", 7, G::Direct3D11},
    {"#d11v4", 6, G::Direct3D11},
    {"#d11v3", 6, G::Direct3D11},
    {"#d11p50", 7, G::Direct3D11},
    {"#d11p4", 6, G::Direct3D11},
    {"#d11p3", 6, G::Direct3D11},
    {"#d11g5", 6, G::Direct3D11},
    {"#d11g4", 6, G::Direct3D11},
    {"#d11h5", 6, G::Direct3D11},
    {"#d11d5", 6, G::Direct3D11},
    {"#othA1", 6, G::OtherPlatform},
    {"#othB1", 6, G::OtherPlatform},
    {"#other-v10", 10, G::OtherPlatform},
    {"#other-p10", 10, G::OtherPlatform},
    {"#othC10", 7, G::OtherPlatform},
    {"#othD10", 7, G::OtherPlatform},
    {"#other-vx11", 11, G::OtherPlatform},
    {"#other-px11", 11, G::OtherPlatform},
    {"#othE1", 6, G::OtherPlatform},
    {"#othF1", 6, G::OtherPlatform},
    {"#othG1", 6, G::OtherPlatform},
    {"#othH1", 6, G::OtherPlatform},
    {"#othI1", 6, G::OtherPlatform},
    {"#othJ100", 8, G::OtherPlatform},
    {"#othK100", 8, G::OtherPlatform},
};

const ProgramLanguageTag* findProgramLanguageTag(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    for (const ProgramLanguageTag& tag : kProgramLanguageTags) {
        // Compares only the tag's own length, so the source after it is ignored. A text shorter
        // than the tag ends the comparison at its terminator and does not match.
        if (std::strncmp(text, tag.text, tag.length) == 0) {
            return &tag;
        }
    }
    return nullptr;
}

bool GraphicsDevice::isGpuProgramLanguageSupported(const char* programText) const {
    // Comes before the lookup, so even legacy tags and a null text are accepted here, without a
    // log line.
    if (rendererType == kRendererNull) {
        return true;
    }
    const ProgramLanguageTag* tag = findProgramLanguageTag(programText);
    // Untagged or null text counts as supported; only a recognised tag can rule a program out.
    if (tag == nullptr) {
        return true;
    }
    switch (tag->group) {
    case G::OpenGL:
        return rendererType == kRendererOpenGL;
    case G::OpenGLES3:
        return rendererType == kRendererOpenGLES3;
    case G::OpenGLES2:
        return rendererType == kRendererOpenGLES2 || rendererType == kRendererOtherGLES2Class;
    case G::Legacy:
        logPrintf("Program language '%.*s' is no longer supported\n", static_cast<int>(tag->length),
                  tag->text);
        return false;
    case G::Direct3D9:
        return rendererType == kRendererDirect3D9;
    case G::Direct3D11Low:
        // Level 3 splits the two Direct3D 11 groups without overlap: at level 2 "#d11-vert-low\n"
        // is accepted and "#d11v50" refused, at level 3 the reverse.
        return rendererType == kRendererDirect3D11 && getDirect3D11CapabilityLevel() < 3;
    case G::Direct3D11:
        return (rendererType == kRendererDirect3D11 && getDirect3D11CapabilityLevel() >= 3) ||
               rendererType == kRendererOtherDirect3D11Class;
    case G::OtherPlatform:
        return false;
    }
    return false;
}

} // namespace vireo
