#pragma once
// The language tags with which GPU program texts begin. The tag names the program's kind and so the
// devices that can run it; the program factory of the shader code picks the program class by the same tags,
// compared in the order below, each over its own length.

#include <cstdint>

namespace vireo {

// Which devices run a tag's programs.
enum class ProgramLanguageGroup : uint8_t {
    OpenGL,        // desktop OpenGL only
    OpenGLES3,     // OpenGL ES 3 only
    OpenGLES2,     // OpenGL ES 2 and the other OpenGL ES 2 class type
    Legacy,        // no device; logged
    Direct3D9,     // Direct3D 9 only
    Direct3D11Low, // Direct3D 11 below capability level 3
    Direct3D11,    // Direct3D 11 at level 3 or above, and the other Direct3D 11 class type
    OtherPlatform, // no device, silently
};

struct ProgramLanguageTag {
    const char* text;
    uint8_t length;
    ProgramLanguageGroup group;
};

inline constexpr int kProgramLanguageTagCount = 40;
extern const ProgramLanguageTag kProgramLanguageTags[kProgramLanguageTagCount];

// The first tag (in table order) that the text begins with, or null.
const ProgramLanguageTag* findProgramLanguageTag(const char* text);

} // namespace vireo
