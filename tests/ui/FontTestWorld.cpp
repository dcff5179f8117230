/*
 * Asks FreeType directly for a face's family name and scaled metrics, opening a separate library
 * and face in each call.
 */
#include "FontTestWorld.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vireo {

std::string FontTestWorld::familyOf(const char* path) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string family;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, path, 0, &face) == 0) {
        // The name belongs to the face, so it is copied before the face is closed.
        family = face->family_name != nullptr ? face->family_name : "";
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return family;
}

void FontTestWorld::faceMetrics(const char* path, int32_t size, float& ascent, float& lineHeight) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // A failed assertion returns from this function only, leaving both outputs unwritten.
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, path, 0, &face), 0);
    // At 72 dpi a point is a pixel: size 16 passes 1024, giving 16 pixels per em.
    FT_Set_Char_Size(face, 0, size * 64, 72, 72);
    ascent = static_cast<float>(face->size->metrics.ascender) / 64.0f;
    lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

} // namespace vireo
