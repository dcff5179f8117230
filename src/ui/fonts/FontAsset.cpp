/*
 * Answers glyph requests from two tables copied out of glyphRecords: a direct array for the font's
 * own size and plain style, and a sorted array searched by index, size and style. finishLoad
 * prepares the font in order, with legacy units converted first, then the tables, then the faces
 * and atlas of a dynamic font. The look-ups share findGlyphRecord, so they agree on how codes,
 * sizes and styles are normalised. The process-wide part keeps the frame stamp, the cached default
 * font and two hooks through which others learn of texture changes.
 */
#include "ui/fonts/FontAsset.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/Texture.h"
#include "gfx/textures/Texture2D.h"
#include "resources/BuiltinResources.h"
#include "ui/ScreenTextureDrawing.h"
#include "ui/fonts/FontFaces.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

constexpr char kFontStaticSizeReport[] =
    "A font size or style was asked of a font that is not dynamic; its own size and style are used.";
constexpr char kFontFaceNamesStaticReport[] = "Face names can only be set on a dynamic font.";
constexpr char kFontNoFaceNamesReport[] = "A dynamic font has no face names; the default face is used.";

int32_t g_glyphFrameStamp = 0;
// An instance id rather than a pointer, resolved again on each request for the default font.
int32_t g_defaultFontId = 0;
WorldTextRebuildHook g_worldTextRebuildHook = nullptr;
FontTextureChangedHook g_fontTextureChangedHook = nullptr;

// The key order of the sorted table: index as unsigned, then size as signed, then style as unsigned.
bool fontGlyphKeyBefore(const GlyphRecord& a, uint32_t index, int32_t size, uint32_t style) {
    // As unsigned, a negative index sorts after all others: -5 counts as 4294967291. Insertion and
    // search both use this order, and the binary search fails if they ever differ.
    if (static_cast<uint32_t>(a.index) != index) {
        return static_cast<uint32_t>(a.index) < index;
    }
    if (a.size != size) {
        return a.size < size;
    }
    return static_cast<uint32_t>(a.style) < style;
}

bool fontGlyphKeyEquals(const GlyphRecord& a, const GlyphRecord& b) {
    return a.index == b.index && a.size == b.size && a.style == b.style;
}

// The code as a glyph index before the offset: the two ASCII folds keep only the low byte, as a signed
// byte, so codes from 128 up never reach the direct table.
int32_t fontMapCode(uint32_t code, int32_t mapping) {
    if (mapping == kCodeMappingFoldToUpper || mapping == kCodeMappingFoldToLower) {
        uint8_t low = static_cast<uint8_t>(code & 0xFFu);
        if (mapping == kCodeMappingFoldToUpper && low >= 'a' && low <= 'z') {
            // Upper and lower case ASCII letters differ only in bit 0x20, so 'a' (97) becomes 'A'
            // (65).
            low = static_cast<uint8_t>(low & ~0x20u);
        } else if (mapping == kCodeMappingFoldToLower && low >= 'A' && low <= 'Z') {
            low = static_cast<uint8_t>(low | 0x20u);
        }
        return static_cast<int8_t>(low);
    }
    // Every other mapping, the dynamic one included, leaves the code unchanged.
    return static_cast<int32_t>(code);
}

} // namespace

// ---- faces' key ----

bool FaceKey::operator<(const FaceKey& other) const {
    // The style decides only between equal names.
    const int byName = std::strcmp(name.c_str(), other.name.c_str());
    return byName != 0 ? byName < 0 : style < other.style;
}

// ---- life cycle ----

FontAsset::FontAsset(MemoryLabel label, ObjectCreationMode mode) : NamedAsset(label, mode) {
    // The look-ups use the direct table only at exactly this size, so it is filled with blank
    // slots from the start.
    directGlyphs.resize(kDirectGlyphCount, GlyphRecord{});
    // An empty atlas cell offers one free corner, its origin.
    freeCorners.pushBack(AtlasCorner{0, 0});
}

FontAsset::~FontAsset() {
    closeFaceCache(faceCache);
}

Object* FontAsset::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(FontAsset, label, label, mode);
}

void FontAsset::reset() {
    NamedAsset::reset();
    advanceScale = 1.0f;
    firstCodeOffset = 0;
    codeMapping = 0;
    lineSpacing = kFontDefaultLineSpacing;
}

void FontAsset::awake(int32_t mode) {
    NamedAsset::awake(mode);
    finishLoad(mode);
}

void FontAsset::applyLegacyUnitScale() {
    // The pixel scale depends on the texture's width, so the font's own atlas is tried first and
    // the material's main texture after it.
    Texture* texture = static_cast<Texture*>(atlasTexture.resolveChecked(Texture::kClassId));
    if (texture == nullptr) {
        if (auto* owner = static_cast<Material*>(material.resolveChecked(Material::kClassId))) {
            Object* held = owner->getTexture(NameId(kMainTextureName).id);
            if (held != nullptr && isDerivedFrom(held->getClassId(), Texture::kClassId)) {
                texture = static_cast<Texture*>(held);
            }
        }
    }
    const int32_t dataWidth = texture != nullptr ? texture->getDataWidth() : 0;
    // A texture without width leaves the scale at 1 rather than dividing by zero.
    unitScale = dataWidth > 0 ? -unitScale / static_cast<float>(dataWidth) : 1.0f;
    // Also catches NaN, so the divisions below always have a positive divisor.
    if (!(unitScale > 0.0f)) {
        unitScale = 1.0f;
    }
    for (GlyphRecord& record : glyphRecords) {
        // Every glyph gets the same cell as its quad. At a scale of 0.0625 that is 16 wide and -16
        // high, and an advance of 0.5 becomes 8.
        record.vertex = Rect{0.0f, 0.0f, 1.0f / unitScale, kLegacyGlyphHeight / unitScale};
        record.advance /= unitScale;
    }
    lineSpacing /= unitScale;
}

void FontAsset::finishLoad(int32_t mode) {
    // Only a negative scale marks legacy data.
    if (unitScale < 0.0f) {
        applyLegacyUnitScale();
    }
    // Must follow the conversion, because the tables hold copies of the records and would keep the
    // old units.
    rebuildGlyphTables();
    if (isDynamic()) {
        // Added before the faces are loaded and the atlas reset, so a dynamic font reaches both
        // steps with at least one name.
        if (faceNames.empty()) {
            VIREO_REPORT(kFontNoFaceNamesReport, kDiagnosticError, getInstanceId());
            faceNames.pushBack(String(kDefaultFaceName));
        }
        loadEmbeddedFaces();
        (void)resetAtlas();
        if ((mode & 1) != 0) {
            notifyFontTextureChanged(*this);
        }
    }
    // Applies to both kinds of font. With bit 0 set the world texts are not rebuilt from here; a
    // dynamic font notifies the hook above instead.
    if ((mode & 1) == 0) {
        rebuildAllWorldTexts();
    }
}

// ---- look-ups ----

VIREO_GLYPH_PATH const GlyphRecord* FontAsset::findGlyphRecord(uint32_t code, int32_t size, int32_t style,
                                                               bool directOnlyWithAdvance) const {
    // A stored offset of any value wraps rather than overflows.
    const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(fontMapCode(code, codeMapping)) -
                                               static_cast<uint32_t>(firstCodeOffset));
    // Records at the font's own size are stored with size 0, so both ways of asking must lead to
    // the same key.
    if (size == fontSize) {
        size = 0;
    }
    // A stored font holds glyphs at one size and style only, so the request is reported and then
    // served with those.
    if (!isDynamic() && (size != 0 || style != 0)) {
        VIREO_REPORT(kFontStaticSizeReport, kDiagnosticError, getInstanceId());
        size = 0;
        style = 0;
    }
    // The unsigned comparison also rejects negative indices.
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(kDirectGlyphCount) && size == 0 && style == 0 &&
        directGlyphs.size() == static_cast<size_t>(kDirectGlyphCount)) {
        const GlyphRecord& slot = directGlyphs[static_cast<size_t>(index)];
        // Without the flag a blank slot is a valid answer, with zero rectangles and a zero
        // advance. With it the slot must have an advance, which is how an existence test tells a
        // glyph from a gap.
        if (!directOnlyWithAdvance || slot.advance != 0.0f) {
            return &slot;
        }
    }
    const uint32_t key = static_cast<uint32_t>(index);
    // The 0 is a placeholder that lower_bound requires; the real key is captured by the lambda.
    const GlyphRecord* found =
        std::lower_bound(sortedGlyphs.begin(), sortedGlyphs.end(), 0, [&](const GlyphRecord& record, int) {
            return fontGlyphKeyBefore(record, key, size, static_cast<uint32_t>(style));
        });
    // lower_bound gives the first record not before the key, which may belong to another glyph, so
    // all three parts are compared.
    if (found != sortedGlyphs.end() && found->index == index && found->size == size &&
        found->style == style) {
        return found;
    }
    return nullptr;
}

void FontAsset::lookupGlyph(uint32_t code, int32_t size, int32_t style, Rect& vertex, Rect& uv,
                            uint8_t& flip) const {
    if (const GlyphRecord* record = findGlyphRecord(code, size, style, false)) {
        vertex = record->vertex;
        uv = record->uv;
        flip = record->flipped;
        return;
    }
    // All outputs are written on a miss too, so callers never read stale rectangles.
    vertex = Rect{0.0f, 0.0f, 0.0f, 0.0f};
    uv = Rect{0.0f, 0.0f, 0.0f, 0.0f};
    flip = 0;
}

bool FontAsset::hasGlyph(uint32_t code, int32_t size, int32_t style) const {
    if (isDynamic()) {
        // Glyphs of a dynamic font are made on demand, so a missing record says nothing. Codes
        // below 32 are ASCII control characters.
        return code >= 32;
    }
    return hasGlyphRecord(code, size, style);
}

float FontAsset::glyphAdvance(uint32_t code, int32_t size, int32_t style) const {
    const GlyphRecord* record = findGlyphRecord(code, size, style, false);
    // Stored advances are unscaled; advanceScale is applied on each look-up, so changing it needs
    // no table rebuild.
    return record != nullptr ? record->advance * advanceScale : 0.0f;
}

float FontAsset::lookupGlyphAndAdvanceSlowly(uint32_t code, int32_t size, int32_t style, Rect& vertex,
                                             Rect& uv, uint8_t& flip) const {
    // A stored font asked for a size or style of its own reports that once for each of the two look-ups.
    if (!isDynamic() && ((size != 0 && size != fontSize) || style != 0)) {
        lookupGlyph(code, size, style, vertex, uv, flip);
        return glyphAdvance(code, size, style);
    }
    // The direct slot, when there is one, was answered inline.
    if (const GlyphRecord* record = findGlyphRecord(code, size, style, false)) {
        vertex = record->vertex;
        uv = record->uv;
        flip = record->flipped;
        return record->advance * advanceScale;
    }
    vertex = Rect{0.0f, 0.0f, 0.0f, 0.0f};
    uv = Rect{0.0f, 0.0f, 0.0f, 0.0f};
    flip = 0;
    return 0.0f;
}

float FontAsset::lineSpacingForSize(int32_t size) const {
    // Size 0 means the font's own size, and a font size of 0 could not be divided by; both return
    // the spacing unchanged.
    if (size != 0 && fontSize != 0) {
        // Spacing grows in proportion to size: 20 at font size 16 becomes 40 at size 32.
        return lineSpacing * static_cast<float>(size) / static_cast<float>(fontSize);
    }
    return lineSpacing;
}

float FontAsset::sizeForLineHeight(float height) const {
    // A stored line spacing of 0 would divide by zero: such a font has no size for any height.
    if (lineSpacing == 0.0f) {
        return 0.0f;
    }
    // The inverse of lineSpacingForSize: a height of 40 with spacing 20 and font size 16 gives 32.
    return static_cast<float>(fontSize) * height / lineSpacing;
}

// ---- changes ----

bool FontAsset::setFaceNames(const StringVector& names) {
    if (!isDynamic()) {
        VIREO_REPORT(kFontFaceNamesStaticReport, kDiagnosticError, getInstanceId());
        return false;
    }
    // Order matters: the same names in another sequence count as a change. The lengths are
    // compared first, so memcmp stays within both strings.
    bool same = names.size() == faceNames.size();
    for (size_t i = 0; same && i < names.size(); ++i) {
        same = names[i].size() == faceNames[i].size() &&
               std::memcmp(names[i].c_str(), faceNames[i].c_str(), names[i].size()) == 0;
    }
    // Besides saving an atlas reset, this covers a caller passing the font's own list, which the
    // clear below would otherwise empty before it is copied.
    if (same) {
        return true;
    }
    faceNames.clear();
    for (const String& name : names) {
        faceNames.pushBack(name);
    }
    // Glyphs already in the atlas came from the old faces, so it starts afresh.
    return resetAtlas();
}

void FontAsset::insertSortedGlyph(const GlyphRecord& record) {
    const GlyphRecord* position =
        std::lower_bound(sortedGlyphs.begin(), sortedGlyphs.end(), 0, [&](const GlyphRecord& existing, int) {
            return fontGlyphKeyBefore(existing, static_cast<uint32_t>(record.index), record.size,
                                      static_cast<uint32_t>(record.style));
        });
    // The first record of a key stays, and later duplicates are dropped.
    if (position != sortedGlyphs.end() && fontGlyphKeyEquals(*position, record)) {
        return;
    }
    // Inserting at the lower bound keeps the table sorted without a separate sort.
    sortedGlyphs.insert(static_cast<size_t>(position - sortedGlyphs.begin()), record);
}

void FontAsset::rebuildGlyphTables() {
    // Clearing before the resize blanks all slots; a resize alone would keep glyphs from the
    // previous build.
    directGlyphs.clear();
    directGlyphs.resize(kDirectGlyphCount, GlyphRecord{});
    sortedGlyphs.clear();
    for (size_t i = 0; i < glyphRecords.size(); ++i) {
        GlyphRecord& record = glyphRecords[i];
        if (record.index == -1) {
            // The position is written back into the record itself. Record 33 of a font whose
            // firstCodeOffset is 32 thus serves code 65, 'A'.
            record.index = static_cast<int32_t>(i);
        }
        if (static_cast<uint32_t>(record.index) < static_cast<uint32_t>(kDirectGlyphCount) &&
            record.size == 0 && record.style == 0) {
            // The last record for a slot wins here, unlike in the sorted table.
            directGlyphs[static_cast<size_t>(record.index)] = record;
        } else {
            // Takes the rest: other sizes, styles, and indices outside the direct range, negative
            // ones included.
            insertSortedGlyph(record);
        }
    }
}

Texture2D* FontAsset::getAtlasTexture() const {
    return static_cast<Texture2D*>(atlasTexture.resolveChecked(Texture2D::kClassId));
}

// ---- process-wide ----

int32_t getGlyphFrameStamp() {
    return g_glyphFrameStamp;
}

void advanceGlyphFrameStamp() {
    // Called once per frame, so glyph records added within one frame share a stamp.
    ++g_glyphFrameStamp;
}

FontAsset* getDefaultFont() {
    // When the cached id no longer resolves to a font, the search below runs again.
    if (Object* cached = ObjectReference::resolveChecked(g_defaultFontId, FontAsset::kClassId)) {
        return static_cast<FontAsset*>(cached);
    }
    const BuiltinResourceIndex* index = getBuiltinResourceIndex();
    Object* found = index != nullptr ? index->find(FontAsset::kClassId, kBuiltinFontResourceName) : nullptr;
    // A failed search leaves the cached id alone, so the next call tries again.
    if (found == nullptr || !isDerivedFrom(found->getClassId(), FontAsset::kClassId)) {
        return nullptr;
    }
    g_defaultFontId = found->getInstanceId();
    return static_cast<FontAsset*>(found);
}

void setWorldTextRebuildHook(WorldTextRebuildHook hook) {
    g_worldTextRebuildHook = hook;
}

void rebuildAllWorldTexts() {
    // Without a hook there is nothing to call, so the object search is skipped.
    if (g_worldTextRebuildHook == nullptr) {
        return;
    }
    constexpr int32_t kWorldTextClassId = 102;
    DynamicArray<Object*> found(kMemLabelTemp);
    // The texts are gathered in full before the first hook call, so the hook does not run in the
    // middle of the search.
    findObjectsOfClass(kWorldTextClassId, &found, false);
    for (Object* object : found) {
        g_worldTextRebuildHook(object);
    }
}

void setFontTextureChangedHook(FontTextureChangedHook hook) {
    g_fontTextureChangedHook = hook;
}

void notifyFontTextureChanged(FontAsset& font) {
    if (g_fontTextureChangedHook != nullptr) {
        g_fontTextureChangedHook(font);
    }
}

void registerFontAssetClass() {
    // The font's record names NamedAsset as its parent, so that class is registered first if it
    // has no record yet.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(FontAsset::kClassId, NamedAsset::kClassId, FontAsset::kClassName,
                   static_cast<int32_t>(sizeof(FontAsset)), &FontAsset::create, false);
}

void registerFontAssetCallbacks() {
    // Passes the functions on without calling them; the class record and the font library are set
    // up when these callbacks run.
    registerClassCallbacks(FontAsset::kClassId, registerFontAssetClass, initializeFontLibrary, nullptr,
                           shutdownFontLibrary);
}

} // namespace vireo
