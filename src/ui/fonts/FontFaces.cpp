#include "ui/fonts/FontFaces.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "host/SettingsStore.h"
#include "host/SystemFontFolders.h"
#include "resources/BuiltinResources.h"
#include "ui/text/PreparedText.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <cmath>
#include <cstddef>
#include <cstring>

namespace vireo {

namespace {

constexpr char kFontLibraryFailedReport[] = "The font library could not be started; no text will be drawn.";
constexpr char kFontEmbeddedFaceReport[] = "The font's embedded face could not be opened.";
constexpr char kFontRasterModeReport[] = "Unknown glyph raster mode; glyphs are rasterised unhinted.";
// The style name of faces that carry none.
constexpr char kFontDefaultStyleName[] = "Regular";
// The style names that win their key (DejaVu's, the fonts every Debian system has).
constexpr const char* kCanonicalStyleNames[4] = {"Book", "Bold", "Oblique", "Bold Oblique"};
// The font files the index reads.
constexpr const char* kFontFileExtensions[4] = {"ttf", "otf", "ttc", "otc"};
// Where the font-smoothing setting is kept, and the value that means smoothing on (also the default).
constexpr char kFontSmoothingKey[] = "Control Panel\\Desktop";
constexpr char kFontSmoothingValue[] = "FontSmoothing";
constexpr char kFontSmoothingDefault[] = "2";
// FreeType's error code of a failed allocation of the memory record.
constexpr int kFontLibraryOutOfMemory = 7;
constexpr uint32_t kFontFaceScalable = 1;
constexpr int32_t kFontLoadNoHinting = 2;
constexpr int32_t kFontLoadMonochrome = 0x20000;
constexpr int kFontPixelModeGrey = 2;
// Bits 16-19 of the load flags name the render mode (FT_LOAD_TARGET_*).
constexpr int kFontLoadTargetShift = 16;

FT_Library g_fontLibrary = nullptr;
FT_MemoryRec_* g_fontMemory = nullptr;
bool g_fontLibraryAttempted = false;
FT_Bitmap g_fontConversionBitmap;
bool g_fontConversionReady = false;
StringVector* g_fontFolders = nullptr;
StringVector* g_fontFallbackNames = nullptr;
// The index, and the folders it is built from when not the system's.
using SystemFontMap = TreeMap<FaceKey, std::pair<String, int32_t>, kMemLabelFont>;
SystemFontMap* g_systemFontIndex = nullptr;
StringVector* g_systemFontFolderOverride = nullptr;
int g_fontSmoothing = -1;

// FreeType keeps pointers and 64-bit values in its blocks: they are aligned for any type.
constexpr size_t kFontMemoryAlignment = alignof(std::max_align_t);

VIREO_GLYPH_PATH_START void* fontMemoryAlloc(FT_Memory, long size) {
    return allocateLabeled(static_cast<size_t>(size), kFontMemoryAlignment, kMemLabelFont, kAllocNoFlags,
                           __FILE__, __LINE__);
}

VIREO_GLYPH_PATH void fontMemoryFree(FT_Memory, void* block) {
    freeLabeled(block, kMemLabelFont);
}

VIREO_GLYPH_PATH void* fontMemoryRealloc(FT_Memory, long, long newSize, void* block) {
    return reallocateLabeled(block, static_cast<size_t>(newSize), kFontMemoryAlignment, kMemLabelFont,
                             kAllocNoFlags, __FILE__, __LINE__);
}

VIREO_GLYPH_PATH int32_t fontStyleOfFace(FT_Face face) {
    int32_t style = 0;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0) {
        style |= kGlyphStyleBold;
    }
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0) {
        style |= kGlyphStyleItalic;
    }
    return style;
}

struct FontFaceInfo {
    String family;
    String styleName;
    long styleFlags = 0;
    long faceFlags = 0;
    long faceCount = 1;
};

bool readFontFaceInfo(const String& path, int32_t faceIndex, FontFaceInfo& info) {
    FT_Face face = nullptr;
    if (g_fontLibrary == nullptr || FT_New_Face(g_fontLibrary, path.c_str(), faceIndex, &face) != 0) {
        return false;
    }
    info.faceCount = face->num_faces;
    const bool named = face->family_name != nullptr;
    if (named) {
        info.family = String(face->family_name);
        info.styleName = String(face->style_name != nullptr ? face->style_name : kFontDefaultStyleName);
        info.styleFlags = face->style_flags;
        info.faceFlags = face->face_flags;
    }
    FT_Done_Face(face);
    return named;
}

int32_t fontStyleOfFlags(long styleFlags) {
    return ((styleFlags & FT_STYLE_FLAG_BOLD) != 0 ? kGlyphStyleBold : 0) |
           ((styleFlags & FT_STYLE_FLAG_ITALIC) != 0 ? kGlyphStyleItalic : 0);
}

void buildSystemFontIndex(SystemFontMap& index) {
    StringVector files;
    const StringVector folders =
        g_systemFontFolderOverride != nullptr ? *g_systemFontFolderOverride : host::getSystemFontFolders();
    if (g_fontFolders != nullptr) {
        g_fontFolders->clear();
        for (const String& folder : folders) {
            g_fontFolders->pushBack(folder);
        }
    }
    for (const String& folder : folders) {
        host::listFontFilesBelow(folder.c_str(), kFontFileExtensions, 4, files);
    }
    for (const String& path : files) {
        long faceCount = 1;
        for (long i = 0; i < faceCount; ++i) {
            FontFaceInfo info;
            if (!readFontFaceInfo(path, static_cast<int32_t>(i), info)) {
                // The count of a collection comes from its first face; a first face that fails ends the file.
                if (i == 0) {
                    break;
                }
                continue;
            }
            faceCount = info.faceCount;
            if ((info.faceFlags & kFontFaceScalable) == 0) {
                continue;
            }
            FaceKey key{info.family, fontStyleOfFlags(info.styleFlags)};
            auto found = index.find(key);
            if (found == index.end()) {
                index.emplace(key, std::make_pair(path, static_cast<int32_t>(i)));
            } else if (found->second.second == i && found->second.first == path) {
                continue;
            } else if (isStyleNameCanonical(info.styleName.c_str(), key.style)) {
                found->second = std::make_pair(path, static_cast<int32_t>(i));
            }
        }
    }
}

bool fontFontSmoothingOn() {
    if (g_fontSmoothing >= 0) {
        return g_fontSmoothing != 0;
    }
    String value(kFontSmoothingDefault);
    const host::RegistryKey roots[3] = {host::HKEY_CURRENT_USER, host::HKEY_LOCAL_MACHINE,
                                        host::HKEY_CLASSES_ROOT};
    for (host::RegistryKey root : roots) {
        host::RegistryKey key = 0;
        if (host::regOpenKey(root, kFontSmoothingKey, host::KEY_QUERY_VALUE, &key) != 0) {
            continue;
        }
        char buffer[64] = {};
        uint32_t size = sizeof(buffer) - 1;
        uint32_t type = 0;
        const bool read = host::regQueryValue(key, kFontSmoothingValue, &type,
                                              reinterpret_cast<uint8_t*>(buffer), &size) == 0 &&
                          type == host::REG_SZ;
        host::regCloseKey(key);
        if (read) {
            buffer[size < sizeof(buffer) ? size : sizeof(buffer) - 1] = '\0';
            value = String(buffer);
            break;
        }
    }
    g_fontSmoothing = std::strcmp(value.c_str(), kFontSmoothingDefault) == 0 ? 1 : 0;
    return g_fontSmoothing != 0;
}

// name without its first occurrence of marker; false when it holds none.
bool fontStripMarker(String& name, const char* marker) {
    const char* at = std::strstr(name.c_str(), marker);
    if (at == nullptr) {
        return false;
    }
    const size_t start = static_cast<size_t>(at - name.c_str());
    const size_t length = std::strlen(marker);
    String stripped(std::string_view(name.c_str(), start));
    stripped += std::string_view(name.c_str() + start + length, name.size() - start - length);
    name = stripped;
    return true;
}

FT_Face fontOpenSystemFace(FaceCache& cache, const FaceKey& key) {
    String path;
    int32_t faceIndex = 0;
    if (!lookupSystemFont(key, path, faceIndex)) {
        return nullptr;
    }
    FT_Face face = nullptr;
    if (g_fontLibrary == nullptr || FT_New_Face(g_fontLibrary, path.c_str(), faceIndex, &face) != 0) {
        face = nullptr;
    }
    // A failed open stays in the cache as no face, so that key is not tried again for this font.
    cache[key] = face;
    return face;
}

} // namespace

// ---- library ----

void initializeFontLibrary() {
    if (g_fontFolders == nullptr) {
        g_fontFolders = VIREO_NEW(StringVector, kMemLabelFont);
    }
    if (g_fontFallbackNames == nullptr) {
        g_fontFallbackNames = VIREO_NEW(StringVector, kMemLabelFont);
    }
    g_fontLibraryAttempted = true;
    if (g_fontLibrary != nullptr) {
        return;
    }
    int error = 0;
    g_fontMemory = static_cast<FT_MemoryRec_*>(VIREO_MALLOC(kMemLabelFont, sizeof(FT_MemoryRec_)));
    if (g_fontMemory == nullptr) {
        error = kFontLibraryOutOfMemory;
    } else {
        g_fontMemory->user = nullptr;
        g_fontMemory->alloc = fontMemoryAlloc;
        g_fontMemory->free = fontMemoryFree;
        g_fontMemory->realloc = fontMemoryRealloc;
        error = FT_New_Library(g_fontMemory, &g_fontLibrary);
        if (error == 0) {
            FT_Add_Default_Modules(g_fontLibrary);
        } else {
            g_fontLibrary = nullptr;
            VIREO_FREE(kMemLabelFont, g_fontMemory);
            g_fontMemory = nullptr;
        }
    }
    if (error != 0) {
        VIREO_REPORT_ERROR(kFontLibraryFailedReport);
    }
}

void shutdownFontLibrary() {
    shutdownPreparedTextCache();
    if (g_fontConversionReady) {
        FT_Bitmap_Done(g_fontLibrary, &g_fontConversionBitmap);
        g_fontConversionReady = false;
    }
    if (g_fontLibraryAttempted) {
        if (g_fontLibrary != nullptr) {
            FT_Done_Library(g_fontLibrary);
            g_fontLibrary = nullptr;
        }
        if (g_fontMemory != nullptr) {
            VIREO_FREE(kMemLabelFont, g_fontMemory);
            g_fontMemory = nullptr;
        }
        g_fontLibraryAttempted = false;
    }
    VIREO_DELETE(g_systemFontIndex, kMemLabelFont);
    g_systemFontIndex = nullptr;
    VIREO_DELETE(g_systemFontFolderOverride, kMemLabelFont);
    g_systemFontFolderOverride = nullptr;
    VIREO_DELETE(g_fontFolders, kMemLabelFont);
    g_fontFolders = nullptr;
    VIREO_DELETE(g_fontFallbackNames, kMemLabelFont);
    g_fontFallbackNames = nullptr;
    g_fontSmoothing = -1;
}

bool isFontLibraryReady() {
    return g_fontLibrary != nullptr;
}

void closeFaceCache(FaceCache& cache) {
    for (auto& entry : cache) {
        if (entry.second != nullptr && g_fontLibrary != nullptr) {
            FT_Done_Face(entry.second);
        }
        entry.second = nullptr;
    }
    cache.clear();
}

const StringVector& getDefaultFallbackFaceNames() {
    static const StringVector kEmpty;
    if (g_fontFallbackNames == nullptr) {
        return kEmpty;
    }
    if (g_fontFallbackNames->empty()) {
        // Lengths 5, 16, 20, 15, 5, 13, 9 and 10: metric-compatible sans faces first, then the families
        // Linux systems commonly carry.
        constexpr const char* kNames[8] = {kDefaultFaceName,
                                           "DejaVu Sans Mono",
                                           "Noto Sans Devanagari",
                                           "Liberation Sans",
                                           "Tinos",
                                           "Nimbus Sans L",
                                           "Cantarell",
                                           "Droid Sans"};
        for (const char* name : kNames) {
            g_fontFallbackNames->pushBack(String(name));
        }
    }
    return *g_fontFallbackNames;
}

namespace {

// The load flags of the modes that ask the system or are unknown: out of the glyph's path.
__attribute__((noinline, cold)) int32_t glyphLoadFlagsForSystemMode(int32_t mode) {
    if (mode == kGlyphRasterSystemDefault) {
        return fontFontSmoothingOn() ? 0 : kFontLoadMonochrome;
    }
    VIREO_REPORT_ERROR(kFontRasterModeReport);
    return kFontLoadNoHinting;
}

} // namespace

VIREO_GLYPH_PATH int32_t glyphLoadFlagsForMode(int32_t mode) {
    switch (mode) {
    case kGlyphRasterUnhinted:
        return kFontLoadNoHinting;
    case kGlyphRasterHinted:
        return 0;
    case kGlyphRasterHintedMonochrome:
        return kFontLoadMonochrome;
    default:
        return glyphLoadFlagsForSystemMode(mode);
    }
}

bool isStyleNameCanonical(const char* styleName, int32_t style) {
    return style >= 0 && style < 4 && styleName != nullptr &&
           std::strcmp(styleName, kCanonicalStyleNames[style]) == 0;
}

// ---- the system font index ----

bool lookupSystemFont(const FaceKey& key, String& path, int32_t& faceIndex) {
    if (g_systemFontIndex == nullptr) {
        g_systemFontIndex = VIREO_NEW(SystemFontMap, kMemLabelFont);
        if (g_systemFontIndex == nullptr) {
            return false;
        }
        buildSystemFontIndex(*g_systemFontIndex);
    }
    auto found = g_systemFontIndex->find(key);
    if (found == g_systemFontIndex->end()) {
        path = String();
        return false;
    }
    path = found->second.first;
    faceIndex = found->second.second;
    return !path.empty();
}

void rebuildSystemFontIndexFrom(const StringVector& folders) {
    VIREO_DELETE(g_systemFontIndex, kMemLabelFont);
    g_systemFontIndex = nullptr;
    if (g_systemFontFolderOverride == nullptr) {
        g_systemFontFolderOverride = VIREO_NEW(StringVector, kMemLabelFont);
    }
    g_systemFontFolderOverride->clear();
    for (const String& folder : folders) {
        g_systemFontFolderOverride->pushBack(folder);
    }
}

// ---- face choice ----

FT_FaceRec_* findFace(FaceCache& cache, const DynamicArray<ObjectReference>& fallbacks, const FaceKey& key) {
    auto own = cache.find(key);
    if (own != cache.end()) {
        return own->second;
    }
    for (const ObjectReference& reference : fallbacks) {
        auto* fallback = static_cast<FontAsset*>(reference.resolveChecked(FontAsset::kClassId));
        if (fallback == nullptr) {
            continue;
        }
        auto entry = fallback->faceCache.find(key);
        if (entry != fallback->faceCache.end()) {
            return entry->second;
        }
    }
    return fontOpenSystemFace(cache, key);
}

FT_FaceRec_* findFaceWithGlyph(FaceCache& cache, const DynamicArray<ObjectReference>& fallbacks,
                               const FaceKey& key, uint32_t code, uint32_t* glyphIndex) {
    FT_Face face = findFace(cache, fallbacks, key);
    const FT_UInt glyph = face != nullptr ? FT_Get_Char_Index(face, code) : 0;
    if (glyph != 0) {
        if (glyphIndex != nullptr) {
            *glyphIndex = glyph;
        }
        return face;
    }
    if (key.style != 0) {
        return findFaceWithGlyph(cache, fallbacks, FaceKey{key.name, 0}, code, glyphIndex);
    }
    return nullptr;
}

FT_FaceRec_* selectFace(FaceCache& cache, const DynamicArray<ObjectReference>& fallbacks,
                        const StringVector& names, int32_t style, uint32_t code, uint32_t* glyphIndex) {
    for (const String& name : names) {
        if (FT_Face face = findFaceWithGlyph(cache, fallbacks, FaceKey{name, style}, code, glyphIndex)) {
            return face;
        }
        String stripped = name;
        int32_t strippedStyle = style;
        if (fontStripMarker(stripped, kBoldFaceMarker)) {
            strippedStyle |= kGlyphStyleBold;
        }
        if (fontStripMarker(stripped, kItalicFaceMarker)) {
            strippedStyle |= kGlyphStyleItalic;
        }
        if (FT_Face face =
                findFaceWithGlyph(cache, fallbacks, FaceKey{stripped, strippedStyle}, code, glyphIndex)) {
            return face;
        }
    }
    for (const String& name : getDefaultFallbackFaceNames()) {
        if (FT_Face face = findFaceWithGlyph(cache, fallbacks, FaceKey{name, style}, code, glyphIndex)) {
            return face;
        }
    }
    return nullptr;
}

// ---- the font's faces ----

void FontAsset::loadEmbeddedFaces() {
    // The faces below replace cached ones, the remembered first face among them.
    firstFace = nullptr;
    if (faceData.empty() || g_fontLibrary == nullptr) {
        return;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(g_fontLibrary, faceData.data(), static_cast<FT_Long>(faceData.size()), 0, &face) !=
        0) {
        VIREO_REPORT(kFontEmbeddedFaceReport, kDiagnosticError, getInstanceId());
        return;
    }
    const String family(face->family_name != nullptr ? face->family_name : kUnnamedFaceFamily);
    if (faceNames.empty() || !(faceNames[0] == family)) {
        faceNames.insert(0, family);
    }
    const int32_t style = fontStyleOfFace(face);
    FaceKey key{family, style};
    auto existing = faceCache.find(key);
    if (existing != faceCache.end() && existing->second != nullptr) {
        FT_Done_Face(existing->second);
    }
    faceCache[key] = face;
    if (style != 0) {
        // A styled embedded face also serves regular requests.
        FT_Face regular = nullptr;
        if (FT_New_Memory_Face(g_fontLibrary, faceData.data(), static_cast<FT_Long>(faceData.size()), 0,
                               &regular) == 0) {
            FaceKey plain{family, 0};
            auto previous = faceCache.find(plain);
            if (previous != faceCache.end() && previous->second != nullptr) {
                FT_Done_Face(previous->second);
            }
            faceCache[plain] = regular;
        }
    }
}

namespace {

// The font's remembered first face when it is still the first one a choice in this style tries: the
// font's first name and the style as they were when it was remembered.
VIREO_GLYPH_PATH FT_Face fontRememberedFirstFace(const FontAsset& font, int32_t style) {
    if (font.firstFace == nullptr || font.firstFaceStyle != style || font.faceNames.empty() ||
        !(font.faceNames[0] == font.firstFaceName)) {
        return nullptr;
    }
    return font.firstFace;
}

// Remembers the face a choice in this style tries first: the font's own cached face of its first name (a
// face found elsewhere, in a fallback font or none, is not kept: those can change without this font).
void fontRememberFirstFace(FontAsset& font, int32_t style) {
    font.firstFace = nullptr;
    if (font.faceNames.empty()) {
        return;
    }
    const auto own = font.faceCache.find(FaceKey{font.faceNames[0], style});
    if (own != font.faceCache.end() && own->second != nullptr) {
        font.firstFace = own->second;
        font.firstFaceName = font.faceNames[0];
        font.firstFaceStyle = style;
    }
}

// The selected face for a glyph: this font's, else the built-in font's cache with this font's names. The
// first face a choice tries answers at once when it has the glyph.
VIREO_GLYPH_PATH FT_Face fontFaceForGlyph(FontAsset& font, uint32_t code, int32_t style,
                                          uint32_t& glyphIndex) {
    if (FT_Face first = fontRememberedFirstFace(font, style)) {
        if (const FT_UInt glyph = FT_Get_Char_Index(first, code); glyph != 0) {
            glyphIndex = glyph;
            return first;
        }
    }
    FT_Face face = selectFace(font.faceCache, font.fallbackFonts, font.faceNames, style, code, &glyphIndex);
    if (fontRememberedFirstFace(font, style) == nullptr) {
        fontRememberFirstFace(font, style);
    }
    if (face != nullptr) {
        return face;
    }
    const BuiltinResourceIndex* index = getBuiltinResourceIndex();
    Object* builtin = index != nullptr ? index->find(FontAsset::kClassId, kBuiltinFontResourceName) : nullptr;
    if (builtin == nullptr || !isDerivedFrom(builtin->getClassId(), FontAsset::kClassId)) {
        return nullptr;
    }
    auto* fallback = static_cast<FontAsset*>(builtin);
    return selectFace(fallback->faceCache, fallback->fallbackFonts, font.faceNames, style, code, &glyphIndex);
}

// Sets the face's character height (26.6 points at 72 dpi). The face's client field remembers the height
// last set (plus 1; 0 for none), so that glyph after glyph of one size does not ask FreeType to scale the
// face again: nothing else sets a face's size.
VIREO_GLYPH_PATH bool fontSetCharHeight(FT_Face face, int64_t height) {
    const uintptr_t remembered = static_cast<uintptr_t>(height) + 1;
    if (reinterpret_cast<uintptr_t>(face->generic.data) == remembered) {
        return true;
    }
    face->generic.data = nullptr;
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(height), 72, 72) != 0) {
        return false;
    }
    face->generic.data = reinterpret_cast<void*>(remembered);
    return true;
}

// The slot's bitmap as 8-bit grey, converting other pixel modes into the process's conversion bitmap.
VIREO_GLYPH_PATH const FT_Bitmap* fontGreyBitmap(FT_GlyphSlot slot) {
    if (slot->bitmap.pixel_mode == kFontPixelModeGrey) {
        return &slot->bitmap;
    }
    if (!g_fontConversionReady) {
        FT_Bitmap_New(&g_fontConversionBitmap);
        g_fontConversionReady = true;
    }
    if (FT_Bitmap_Convert(g_fontLibrary, &slot->bitmap, &g_fontConversionBitmap, 4) != 0) {
        return nullptr;
    }
    const int levels = g_fontConversionBitmap.num_grays;
    if (levels != 256 && levels > 1) {
        const size_t bytes = static_cast<size_t>(g_fontConversionBitmap.rows) *
                             static_cast<size_t>(std::abs(g_fontConversionBitmap.pitch));
        for (size_t i = 0; i < bytes; ++i) {
            g_fontConversionBitmap.buffer[i] =
                static_cast<uint8_t>(g_fontConversionBitmap.buffer[i] * kGreyLevelScale / (levels - 1));
        }
    }
    return &g_fontConversionBitmap;
}

} // namespace

VIREO_GLYPH_PATH const uint8_t* FontAsset::rasterizeGlyph(uint32_t code, int32_t size, int32_t style,
                                                          int32_t& width, int32_t& rows, int32_t& pitch,
                                                          Rect& vertex, float& advance) {
    width = 0;
    rows = 0;
    pitch = 0;
    vertex = Rect{0.0f, 0.0f, 0.0f, 0.0f};
    advance = 0.0f;
    if (size == 0) {
        size = fontSize;
    }
    // The face chosen has the glyph: its index comes with it.
    uint32_t glyph = 0;
    FT_Face face = g_fontLibrary != nullptr ? fontFaceForGlyph(*this, code, style, glyph) : nullptr;
    // A size of 0 or less has no glyphs: FreeType would refuse it or rasterise nothing.
    if (face == nullptr || size <= 0) {
        return nullptr;
    }
    const int32_t own = fontStyleOfFace(face);
    FT_Matrix matrix;
    matrix.xx = (style & kGlyphStyleBold) != 0 && (own & kGlyphStyleBold) == 0 ? 0x14000 : 0x10000;
    matrix.xy = (style & kGlyphStyleItalic) != 0 && (own & kGlyphStyleItalic) == 0 ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    FT_Set_Transform(face, &matrix, nullptr);
    const int64_t height = static_cast<int64_t>(size) * kCharSizeScale;
    if (height > 0x7FFFFFFF || !fontSetCharHeight(face, height)) {
        return nullptr;
    }
    if (glyph == 0) {
        return nullptr;
    }
    const int32_t flags = glyphLoadFlagsForMode(rasterMode);
    // Loaded and rendered in one call, in the render mode of the flags' target bits: a load alone works out
    // the bitmap's box for the render to work it out again. A glyph the load leaves unrendered is rendered
    // below.
    if (FT_Load_Glyph(face, glyph, flags | FT_LOAD_RENDER) != 0) {
        return nullptr;
    }
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((flags >> kFontLoadTargetShift) & 0xF)) != 0) {
        return nullptr;
    }
    const FT_Bitmap* bitmap = fontGreyBitmap(slot);
    if (bitmap == nullptr) {
        return nullptr;
    }
    width = static_cast<int32_t>(bitmap->width);
    rows = static_cast<int32_t>(bitmap->rows);
    pitch = bitmap->pitch;
    vertex = Rect{static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top) - ascent,
                  static_cast<float>(bitmap->width), -static_cast<float>(bitmap->rows)};
    advance = std::floor(static_cast<float>(slot->metrics.horiAdvance) * kAdvanceUnitScale +
                         kAdvanceRoundingOffset);
    return width * rows != 0 ? bitmap->buffer : nullptr;
}

} // namespace vireo
