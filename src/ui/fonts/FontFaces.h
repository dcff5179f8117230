#pragma once
// Font faces through FreeType: the process's one library (allocating through the engine's labelled
// allocator), each font's cache of opened faces, the choice of a face among a font's face names, its
// fallback fonts, the faces installed in the system and a fixed list of fallback face names, the synthetic
// bold and italic transform, and the raster mode's FreeType load flags. The glyph atlas is the only client
// for rasterisation (FontAsset::rasterizeGlyph); FontAsset opens its embedded face and closes faces here.
//
// Main thread only: the library, the conversion bitmap and the system font index are process-wide and not
// locked.

#include "core/containers/DynamicArray.h"
#include "core/containers/StringVector.h"
#include "core/objects/ObjectReference.h"
#include "ui/fonts/FontAsset.h"

#include <cstdint>

// The functions every new glyph runs through (the face's look-up, the load and render, FreeType's blocks,
// the packing and the glyph's record), placed together in their object's hot text section: scattered
// through the program's text they shared the instruction cache's sets with FreeType's rasteriser and each
// evicted the other, glyph after glyph. The first of them (VIREO_GLYPH_PATH_START) starts a page, so that
// the group's place in the cache's sets, against FreeType's page-aligned library, does not move with the
// code linked before it.
#define VIREO_GLYPH_PATH __attribute__((hot))
#define VIREO_GLYPH_PATH_START __attribute__((hot, aligned(4096)))

namespace vireo {

// The default face name: the first of the default fallback names, given to dynamic fonts without names.
inline constexpr char kDefaultFaceName[] = "Arimo";
static_assert(sizeof(kDefaultFaceName) - 1 == 5, "the default face name has 5 characters");
// The family name given to faces that carry none.
inline constexpr char kUnnamedFaceFamily[] = "Unnamed";
// Markers in a face name that ask for the bold and the italic face of the family.
inline constexpr char kBoldFaceMarker[] = " Bold";
inline constexpr char kItalicFaceMarker[] = " Italic";
static_assert(sizeof(kBoldFaceMarker) - 1 == 5 && sizeof(kItalicFaceMarker) - 1 == 7);

// From a size in pixels to FreeType's 26.6 character height at 72 dpi.
inline constexpr int32_t kCharSizeScale = 64;
// Converted grey levels are spread to 0..kGreyLevelScale.
inline constexpr int32_t kGreyLevelScale = 255;
// A 26.6 advance to pixels, rounded to the nearest whole pixel.
inline constexpr float kAdvanceUnitScale = 1.0f / 64.0f;
inline constexpr float kAdvanceRoundingOffset = 0.5f;

// Class 128's init and clean-up callbacks.
void initializeFontLibrary();
void shutdownFontLibrary();
// True once the library exists.
bool isFontLibraryReady();

// Closes every face of the cache (FT_Done_Face) and empties it.
void closeFaceCache(FaceCache& cache);

// The eight default fallback face names, in order.
const StringVector& getDefaultFallbackFaceNames();

// The FreeType load flags of a raster mode; an unknown mode is reported and loads unhinted.
int32_t glyphLoadFlagsForMode(int32_t mode);

// Face choice over a given cache and fallback-font list, so that it can run with another font's cache. The
// face chosen has a glyph for code, whose index goes to glyphIndex when given.
FT_FaceRec_* selectFace(FaceCache& cache, const DynamicArray<ObjectReference>& fallbacks,
                        const StringVector& names, int32_t style, uint32_t code,
                        uint32_t* glyphIndex = nullptr);
FT_FaceRec_* findFaceWithGlyph(FaceCache& cache, const DynamicArray<ObjectReference>& fallbacks,
                               const FaceKey& key, uint32_t code, uint32_t* glyphIndex = nullptr);
FT_FaceRec_* findFace(FaceCache& cache, const DynamicArray<ObjectReference>& fallbacks, const FaceKey& key);

// The system font index: (family, style) to (file, face index), built from the system's font files on the
// first look-up and kept until shut-down. False when the key is unknown.
bool lookupSystemFont(const FaceKey& key, String& path, int32_t& faceIndex);
// Builds the index from the font files below these folders instead of the system's (the next look-up
// builds it); for tests of the index.
void rebuildSystemFontIndexFrom(const StringVector& folders);

// The four style names that win a key of their style over an earlier face (0, bold, italic, both).
bool isStyleNameCanonical(const char* styleName, int32_t style);

} // namespace vireo
