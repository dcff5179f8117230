// The OpenGL ES extension query: whole words of the extension string only, and no answer at all for a
// null name or one with a space in it, even where the string holds those words side by side.
#include "gfx/opengl/gles/GlesApi.h"

#include <gtest/gtest.h>

namespace vireo {

TEST(GlesExtensionsTest, OnlyWholeNamesCountAndNamesWithSpacesOrNoNameNever) {
    overrideGlesExtensions("GL_OES_texture_npot GL_EXT_a GL_EXT_ab");
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"GL_EXT_a", true},
        {"GL_EXT_ab", true},
        {"GL_EXT", false},
        {"GL_OES_texture_npot GL_EXT_a", false},
        {"GL_EXT_a GL_EXT_ab", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasGlesExtension(c.name), c.found) << (c.name != nullptr ? c.name : "(null)");
    }
    overrideGlesExtensions(nullptr);
    forgetGlesExtensions();
}

} // namespace vireo
