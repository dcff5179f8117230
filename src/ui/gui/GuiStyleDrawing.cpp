// Style drawing: backgrounds, content, caret, selection and the composition underline; the GUI's built-in
// resources.

#include "ui/gui/GuiStyleDrawing.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/ObjectReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/BuiltinTextures.h"
#include "gfx/textures/Texture.h"
#include "gfx/textures/Texture2D.h"
#include "render/CameraRendering.h"
#include "resources/BuiltinResources.h"
#include "ui/ControlStyle.h"
#include "ui/ScreenTextureDrawing.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/ImmediateGuiState.h"
#include "ui/text/PreparedText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace vireo {

namespace {

// The GUI materials' inherited object flags (hidden, not saved).
constexpr uint32_t kGuiMaterialFlags = 13;
// The class id of the built-in skin's script component.
constexpr int32_t kGuiSkinClassId = 114;

// The shaders the GUI falls back to without built-in ones. Both start with a stage over the clip texture
// (its coordinates generated, its alpha 1 inside the current clip rect and 0 outside) that takes the vertex
// colour with its alpha cut by the clip; the texture stage after it multiplies its alpha in, so blending
// leaves what lies outside the clip untouched. The clip stage comes first because a later stage's colour
// can only name the stage before it by its alpha ("previous" is the previous alpha in a colour argument);
// the texture stage takes the vertex texture coordinates, which go to every stage of a material's own
// texture. The texture shader tints its texture with the vertex colour; the text shader takes the vertex
// colour with the atlas coverage as alpha.
constexpr char kGuiTextureShaderSource[] = R"(shader "Hidden/GUI Texture Clip" {
    properties {
        _MainTex ("Texture", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off blend srcalpha oneminussrcalpha
            stage _GuiClipTexture { combine primary, texture * primary }
            stage _MainTex { combine texture * primary, texture * previous }
        }
    }
})";

// Serves the text material and the script material. The atlas adds only alpha: a vertex alpha of
// 0.5 inside the clip stays 0.5 after the first stage, and an atlas coverage of 0.5 then makes it
// 0.25. Outside the clip the first stage gives 0, and so does the product.
constexpr char kGuiTextShaderSource[] = R"(shader "Hidden/GUI Text" {
    properties {
        _MainTex ("Font", 2d) = "white"
        _Color ("Text colour", color) = (1, 1, 1, 1)
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthtest always depthwrite off lighting off blend srcalpha oneminussrcalpha
            stage _GuiClipTexture { combine primary, texture * primary }
            stage _MainTex { combine primary, texture * previous }
        }
    }
})";

// The caches hold instance ids, not pointers, with 0 for nothing cached. Each use resolves the id
// again and checks the class, so an object that has gone away is looked up or made anew instead of
// being reached through a stale pointer.
int32_t g_guiTextureMaterialId = 0;
int32_t g_guiTextMaterialId = 0;
int32_t g_guiScriptMaterialId = 0;
int32_t g_defaultGuiFontId = 0;
int32_t g_builtinDefaultFontId = 0;
int32_t g_builtinSkinObjectId = 0;

// A built-in shader of that name wins; the fallback source is used only when the index is absent
// or has no such shader. Returns null when the shader class is not registered or the object cannot
// be produced, and callers have to cope with that.
Shader* guiFindOrMakeShader(const char* name, const char* fallbackSource) {
    if (findClassRecord(Shader::kClassId) == nullptr) {
        return nullptr;
    }
    if (const BuiltinResourceIndex* index = getBuiltinResourceIndex()) {
        Object* found = index->find(Shader::kClassId, name);
        // The class is checked before the cast, since the index hands back a plain Object.
        if (found != nullptr && isDerivedFrom(found->getClassId(), Shader::kClassId)) {
            return static_cast<Shader*>(found);
        }
    }
    auto* shader = static_cast<Shader*>(
        produceObject(Shader::kClassId, 0, kMemLabelBuiltinMaterials, kCreateRegistered));
    if (shader == nullptr) {
        return nullptr;
    }
    shader->storeInheritedFlags(kGuiMaterialFlags);
    shader->setName(name);
    shader->setSource(String(fallbackSource));
    return shader;
}

// The id is both input and output: it is resolved first, and rewritten only when that yields no
// material. The result can be null.
Material* guiCachedMaterial(int32_t& id, const char* name, const char* fallbackSource) {
    if (Object* cached = ObjectReference::resolveChecked(id, Material::kClassId)) {
        return static_cast<Material*>(cached);
    }
    Shader* shader = guiFindOrMakeShader(name, fallbackSource);
    Material* material = shader != nullptr ? Material::createForShader(shader, kGuiMaterialFlags) : nullptr;
    // A failure puts the id back to its starting value 0, so the next call tries again from the
    // shader lookup.
    id = material != nullptr ? material->getInstanceId() : 0;
    if (material != nullptr) {
        // Both fallback shaders sample the clip texture in their first stage, so it has to exist
        // before the new material draws.
        ensureGuiClipTexture();
    }
    return material;
}

// Without an active-control state nothing can forbid hovering, so the answer is true.
bool guiStyleHoverAllowed(const ImmediateGuiState& state) {
    return state.activeControls == nullptr || state.activeControls->hoverAllowed != 0;
}

// 0 stands for no active control, also when there is no state to ask.
int32_t guiActiveControl(const ImmediateGuiState& state) {
    return state.activeControls != nullptr ? state.activeControls->activeControl : 0;
}

// Rects that do not meet give a zero size, not a negative one: x 0 width 10 against x 20 width 5
// gives left 20, right 10 and so width 0. Callers can test for emptiness by comparing with zero.
Rect guiIntersect(const Rect& a, const Rect& b) {
    const float left = std::max(a.x, b.x);
    const float top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width);
    const float bottom = std::min(a.y + a.height, b.y + b.height);
    return Rect{left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

// A white texture multiplied by the vertex colour gives a plain box of that colour. It goes
// through the GUI texture material, so carets, selections and underlines are cut by the current
// clip rect like everything else.
void guiDrawWhiteBox(const Rect& rect, const ColorRGBA& colour) {
    Texture2D* white = getBuiltinWhiteTexture();
    if (white == nullptr) {
        return;
    }
    drawScreenTexture(rect, white, Rect{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, packGuiColour(colour),
                      getGuiTextureMaterial());
}

// The content rect that carets and selections are cut to: the padded rect, with clipping the part of it
// in the visible area moved by the shifts, which is then published as the clip rect.
Rect guiPublishCaretClip(const ControlStyle& style, ImmediateGuiState& state, const Rect& rect,
                         bool& published) {
    // Set first, so that a style without clipping is still cut to the visible area.
    setGuiClipShaderState(state.clips.visibleArea);
    Rect content = style.paddedRect(rect);
    published = false;
    if (style.clipMode != 0) {
        content = guiIntersect(content, state.clips.visibleArea);
        content.x += style.contentShift.x + style.clipShift.x;
        content.y += style.contentShift.y + style.clipShift.y;
        setGuiClipShaderState(content);
        // Tells the caller that the narrower clip is in force and that it must set the visible
        // area again when done.
        published = true;
    }
    return content;
}

// Carets, selection boxes and the composition underline all take their positions from here, so
// they keep a common origin. A change to the shift has to be made here and not in one of them.
Vector2 guiCaretPointUnshifted(const ControlStyle& style, const ImmediateGuiState& state, const Rect& rect,
                               const ControlContent& content, int32_t index) {
    const Vector2 p = style.caretPoint(state, rect, content, index);
    return Vector2{p.x - style.clipShift.x, p.y - style.clipShift.y};
}

} // namespace

// ---- resources ----

Material* getGuiTextureMaterial() {
    return guiCachedMaterial(g_guiTextureMaterialId, kGuiTextureShaderName, kGuiTextureShaderSource);
}

Material* getGuiTextMaterial() {
    return guiCachedMaterial(g_guiTextMaterialId, kGuiTextShaderName, kGuiTextShaderSource);
}

// Shares the fallback source with the text material but has its own shader name and cached id, so
// it is a separate material: properties set on one do not reach the other.
Material* getScriptGuiMaterial() {
    return guiCachedMaterial(g_guiScriptMaterialId, kGuiScriptShaderName, kGuiTextShaderSource);
}

// Null, or an object that is not a font, clears the default instead of keeping the previous one.
void setDefaultGuiFont(Object* font) {
    g_defaultGuiFontId =
        font != nullptr && isDerivedFrom(font->getClassId(), FontAsset::kClassId) ? font->getInstanceId() : 0;
}

// Null when no font was set or the one set no longer resolves; the built-in font is not
// substituted here.
FontAsset* getDefaultGuiFont() {
    return static_cast<FontAsset*>(ObjectReference::resolveChecked(g_defaultGuiFontId, FontAsset::kClassId));
}

FontAsset* getBuiltinDefaultFont() {
    if (Object* cached = ObjectReference::resolveChecked(g_builtinDefaultFontId, FontAsset::kClassId)) {
        return static_cast<FontAsset*>(cached);
    }
    FontAsset* font = getDefaultFont();
    // Nothing is cached on this path, so each further call looks again and reports again while the
    // font is missing.
    if (font == nullptr) {
        VIREO_REPORT_ERROR("The GUI's built-in default font is missing");
        return nullptr;
    }
    g_builtinDefaultFontId = font->getInstanceId();
    return font;
}

// Only index 0 names a skin. A skin that is not found leaves 0 in the cache, so a later call
// searches the index again.
Object* getBuiltinGuiSkinObject(int32_t index) {
    if (index != 0) {
        return nullptr;
    }
    if (Object* cached = ObjectReference::resolveChecked(g_builtinSkinObjectId, kGuiSkinClassId)) {
        return cached;
    }
    const BuiltinResourceIndex* resources = getBuiltinResourceIndex();
    Object* found = resources != nullptr ? resources->find(kGuiSkinClassId, kGuiSkinObjectName) : nullptr;
    g_builtinSkinObjectId = found != nullptr ? found->getInstanceId() : 0;
    return found;
}

// ---- primitives ----

void drawTexturedBox(const Rect& rect, Texture* texture, float left, float right, float top, float bottom,
                     const ColorRGBA& colour) {
    if (texture == nullptr) {
        return;
    }
    // The borders are cut to whole numbers, so 3.9 becomes 3. The source rect from 0 to 1 takes
    // the whole texture.
    drawScreenTexture(rect, texture, Rect{0.0f, 0.0f, 1.0f, 1.0f}, static_cast<int32_t>(left),
                      static_cast<int32_t>(right), static_cast<int32_t>(top), static_cast<int32_t>(bottom),
                      packGuiColour(colour), getGuiTextureMaterial());
}

// Draws text that was laid out beforehand: the font's atlas goes into the shared text material,
// the view matrix moves the text to its anchor in the rect, and the prepared text is drawn once
// for each pass that applies. The text colour is not set here, because it was handed over when the
// text was prepared.
void drawPreparedText(const ControlStyle& style, const Rect& rect, PreparedText& prepared) {
    Material* material = getGuiTextMaterial();
    GraphicsDevice* device = getGraphicsDevice();
    FontAsset* font = prepared.getFont();
    if (material == nullptr || device == nullptr || font == nullptr) {
        return;
    }
    (void)style;
    // The names are turned into ids on the first call only and kept for later ones.
    static const int32_t colourName = NameId(kGuiTextColourName).id;
    static const int32_t textureName = NameId(kMainTextureName).id;
    material->setColor(colourName, ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    Object* texture = font->getAtlasTexture();
    // A font without an atlas texture of its own falls back to the main texture of its own
    // material.
    if (texture == nullptr) {
        if (auto* own = static_cast<Material*>(font->material.resolveChecked(Material::kClassId))) {
            texture = own->getTexture(textureName);
        }
    }
    // Set even when no texture was found, because the material is shared and would otherwise keep
    // the atlas of the font drawn before.
    material->setTexture(textureName, texture);
    // The view matrix is replaced below, so the device matrices are saved first and put back at
    // the end; drawing that follows would otherwise be displaced by this text's offset.
    DeviceMatrixSaver saved(*device);
    const Vector2 offset = prepared.anchorOffset(rect);
    Matrix4x4 view;
    view.setTranslation(Vector3{offset.x, offset.y, 0.0f});
    device->setViewMatrix(view);
    const int32_t passes = material->getPassCount();
    for (int32_t pass = 0; pass < passes; ++pass) {
        if (const PassBinding* binding = material->applyPass(pass, 0, true)) {
            prepared.draw(*binding);
        }
    }
    saved.restore();
}

// ---- drawing a style ----

void ControlStyle::draw(ImmediateGuiState& state, const Rect& given, const ControlContent& content,
                        bool hovered, bool pressed, bool on, bool showsFocus) const {
    const Rect exact = applyExactSize(given);
    // The four edges are rounded, and the size is then taken from their difference. Two boxes that
    // share an edge thus round it to the same pixel, with neither a gap nor an overlap; rounding
    // position and size separately could give either.
    const float left = std::floor(exact.x + kGuiPixelRounding);
    const float top = std::floor(exact.y + kGuiPixelRounding);
    const float right = std::floor(exact.x + exact.width + kGuiPixelRounding);
    const float bottom = std::floor(exact.y + exact.height + kGuiPixelRounding);
    const Rect rect{left, top, right - left, bottom - top};
    const Rect& visible = state.clips.visibleArea;
    // Only the vertical extent is tested, which lets long lists skip the rows scrolled out. With a
    // visible area from y 0 to 100, a box starting at 101 is skipped and one starting at 100 is
    // still drawn.
    if (bottom < visible.y || visible.y + visible.height < top) {
        return;
    }
    const bool hover = hovered && guiStyleHoverAllowed(state);
    const StateLook& look = pickState(state, hover, pressed, on, showsFocus);
    // The background goes first so that the content lies over it. It also sets the clip to the
    // visible area, which drawContent relies on when it returns early.
    drawBackground(state, rect, look);
    drawContent(state, rect, content, look);
}

// Works out the state flags from the pointer, the active control and the focus, draws, and then
// publishes the tooltip. Returns the tooltip text just set, the focus one if both were, or null if
// none was.
const Utf16Text* ControlStyle::drawForControl(ImmediateGuiState& state, const Rect& rect,
                                              const ControlContent& content, int32_t controlId,
                                              bool on) const {
    const Vector2 pointer = state.currentEvent->position;
    const bool inside = guiRectContains(rect, pointer);
    const int32_t active = guiActiveControl(state);
    bool hovered = false;
    if (inside && state.clips.pointerInside != 0) {
        // While one control is held, the others do not light up under the pointer. The pointer
        // still counts as over the GUI, whichever control is held.
        hovered = controlId == active || active == 0;
        state.pointerOverGui = 1;
    }
    // A held control stops looking pressed while the pointer is outside it and looks pressed again
    // when the pointer comes back, since it stays the active one.
    const bool pressed = controlId == active && state.enabled != 0 && inside;
    const bool showsFocus =
        controlId == state.focusedControl && state.enabled != 0 && state.focusVisible != 0;
    draw(state, rect, content, hovered, pressed, on, showsFocus);
    const Utf16Text* result = nullptr;
    if (content.tooltip.length > 0) {
        // The active control keeps its tooltip even when the pointer has been dragged off it.
        if ((inside && state.clips.pointerInside != 0) || pressed || controlId == active) {
            setPointerTooltip(state, content.tooltip);
            result = state.pointerTooltip;
        }
        if (showsFocus) {
            setFocusTooltip(state, content.tooltip);
            result = state.focusTooltip;
        }
    }
    return result;
}

void ControlStyle::drawBackground(ImmediateGuiState& state, const Rect& rect, const StateLook& look) const {
    // This comes before the texture test on purpose: a style without a background still has to
    // leave the visible area as the clip for the content.
    setGuiClipShaderState(state.clips.visibleArea);
    auto* texture = static_cast<Texture*>(resolveTexture(look.background.instanceId));
    if (texture == nullptr) {
        return;
    }
    ColorRGBA colour = multiplyGuiColours(state.backgroundTint, state.tint);
    // Disabled controls lose alpha only; the hue stays as tinted.
    if (state.enabled == 0) {
        colour.a *= kGuiDimmingFactor;
    }
    // The overflow widens the drawn box without changing the layout rect. A rect at x 10 with
    // width 100, overflowing by 2 on the left and 3 on the right, is drawn from x 8 with width
    // 105.
    const Rect box{rect.x - static_cast<float>(overflow.left), rect.y - static_cast<float>(overflow.top),
                   rect.width + static_cast<float>(overflow.left + overflow.right),
                   rect.height + static_cast<float>(overflow.top + overflow.bottom)};
    drawTexturedBox(box, texture, static_cast<float>(border.left), static_cast<float>(border.right),
                    static_cast<float>(border.top), static_cast<float>(border.bottom), colour);
}

// Text is prepared and the image measured before either is drawn, because the placement needs both
// sizes. An absent part counts as size zero.
void ControlStyle::drawContent(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
                               const StateLook& look) const {
    ColorRGBA imageColour = multiplyGuiColours(state.tint, state.contentTint);
    // Text takes the image's tint and the state's own text colour on top, so images are not
    // affected by the text colour.
    ColorRGBA textColour = multiplyGuiColours(look.textColour, imageColour);
    if (state.enabled == 0) {
        // Has to happen before the text is prepared, since the packed colour is passed in there.
        imageColour.a *= kGuiDimmingFactor;
        textColour.a *= kGuiDimmingFactor;
    }
    const Rect padded = paddedRect(rect);
    PreparedText* prepared = nullptr;
    Vector2 textSize{0.0f, 0.0f};
    if (imagePlacement != kImageOnly && content.text.length > 0) {
        prepared = prepareTextForRect(padded, content, resolveFont(), packGuiColour(textColour));
        if (prepared != nullptr) {
            textSize = Vector2{prepared->bounds.width, prepared->bounds.height};
        }
    }
    auto* image =
        imagePlacement != kTextOnly ? static_cast<Texture*>(resolveTexture(content.image)) : nullptr;
    const Vector2 imageSize = image != nullptr ? Vector2{static_cast<float>(image->getWidth()),
                                                         static_cast<float>(image->getHeight())}
                                               : Vector2{0.0f, 0.0f};
    const ContentPlacement placed =
        placeImageAndText(padded, imageSize, textSize, imagePlacement, alignment, contentShift);
    bool clipPublished = false;
    // A narrower clip is published only when the content is larger than the padded rect; content
    // that fits is cut by the visible area alone.
    if (clipMode != 0 && (placed.contentSize.x > padded.width || placed.contentSize.y > padded.height)) {
        const Rect clip =
            guiIntersect(Rect{padded.x + clipShift.x + contentShift.x,
                              padded.y + clipShift.y + contentShift.y, padded.width, padded.height},
                         state.clips.visibleArea);
        // Nothing of the content would show. The clip has not been touched yet, so returning here
        // leaves the visible area that drawBackground set.
        if (clip.width == 0.0f || clip.height == 0.0f) {
            return;
        }
        setGuiClipShaderState(clip);
        clipPublished = true;
    } else {
        setGuiClipShaderState(state.clips.visibleArea);
    }
    // A width of zero marks a part that is not to be drawn.
    if (placed.textRect.width != 0.0f && prepared != nullptr) {
        drawPreparedText(*this, placed.textRect, *prepared);
    }
    if (placed.imageRect.width != 0.0f) {
        drawTexturedBox(placed.imageRect, image, 0.0f, 0.0f, 0.0f, 0.0f, imageColour);
    }
    if (clipPublished) {
        // Puts the wider clip back so that what is drawn next is not cut to this control's padded
        // rect.
        setGuiClipShaderState(state.clips.visibleArea);
    }
}

// Draws under whichever clip is in force, without publishing one. A disabled GUI shows no caret.
void ControlStyle::drawCaret(ImmediateGuiState& state, const Rect& rect, const ControlContent& content,
                             int32_t index, const ColorRGBA& caretColour) const {
    if (state.enabled == 0) {
        return;
    }
    const ColorRGBA colour = multiplyGuiColours(state.tint, caretColour);
    const float height = lineSpacing();
    const Vector2 p = guiCaretPointUnshifted(*this, state, rect, content, index);
    guiDrawWhiteBox(Rect{p.x, p.y, 1.0f, height}, colour);
}

// Equal indices mean a caret, different ones a selection in one box or up to three. Everything is
// drawn inside the clip that guiPublishCaretClip sets.
void ControlStyle::drawCaretOrSelection(ImmediateGuiState& state, const Rect& rect,
                                        const ControlContent& content, int32_t caretIndex,
                                        int32_t anchorIndex, const ColorRGBA& caretColour,
                                        const ColorRGBA& highlightColour) const {
    if (state.enabled == 0) {
        return;
    }
    bool published = false;
    const Rect box = guiPublishCaretClip(*this, state, rect, published);
    const float height = lineSpacing();
    if (caretIndex == anchorIndex) {
        Vector2 p = guiCaretPointUnshifted(*this, state, rect, content, caretIndex);
        // A caret behind the last character can land on or past the right edge, where it would be
        // cut away, so it is pulled back a little.
        if (caretIndex >= content.text.length && p.x >= rect.x + rect.width) {
            p.x -= kGuiImageTextGap;
        }
        guiDrawWhiteBox(Rect{p.x, p.y, 1.0f, height}, multiplyGuiColours(state.tint, caretColour));
    } else {
        const ColorRGBA colour = multiplyGuiColours(state.tint, highlightColour);
        // The indices are put in order first, so a selection made backwards draws the same boxes
        // as one made forwards.
        const int32_t a = std::min(caretIndex, anchorIndex);
        const int32_t b = std::max(caretIndex, anchorIndex);
        const Vector2 p = guiCaretPointUnshifted(*this, state, rect, content, a);
        const Vector2 q = guiCaretPointUnshifted(*this, state, rect, content, b);
        if (p.y == q.y) {
            guiDrawWhiteBox(Rect{p.x, p.y, q.x - p.x + kGuiImageTextGap, height}, colour);
        } else {
            // Over several lines: the rest of the first line, a block for the whole lines between,
            // and the start of the last line. With line height 20, a box from x 0 to 200, and ends
            // at (50, 0) and (30, 60), that is x 50 to 200 at y 0, a block at y 20 of height 40,
            // and a strip from x 0 at y 60. If the ends are on neighbouring lines, the block has
            // height 0.
            guiDrawWhiteBox(Rect{p.x, p.y, box.x + box.width - p.x, height}, colour);
            guiDrawWhiteBox(Rect{box.x, p.y + height, box.width, q.y - p.y - height}, colour);
            // A selection that ends at the very start of a line covers nothing there; without this
            // test a strip as wide as the added gap would show.
            if (q.x != box.x) {
                guiDrawWhiteBox(Rect{box.x, q.y, q.x - box.x + kGuiImageTextGap, height}, colour);
            }
        }
    }
    if (published) {
        setGuiClipShaderState(state.clips.visibleArea);
    }
}

namespace {

// The whole lines that an underline from y to the line at end passes over, one line step apart: as many
// steps as fit before end, and never more than the characters underlined (each line holds one at least).
// A step of zero or less, or one too small to move y on (a line far down the page), would otherwise never
// reach the last line; a position that is not a number underlines no whole line.
int64_t guiUnderlinePassCount(float y, float end, float lineStep, int32_t first, int32_t last) {
    // Written as a negated comparison so that a step that is not a number is turned away as well.
    if (!(lineStep > 0.0f)) {
        return 0;
    }
    const double steps = std::ceil((static_cast<double>(end) - static_cast<double>(y)) / lineStep);
    // Widened to 64 bits before subtracting, since the difference of two 32-bit indices may not
    // fit in 32 bits.
    const int64_t characters = std::abs(static_cast<int64_t>(last) - static_cast<int64_t>(first));
    if (!(steps > 0.0)) {
        return 0;
    }
    // From y 0 to 39 with step 20 the quotient 1.95 rounds up to 2 passes; with a single character
    // underlined the result is 1. The comparison is made in double, and only the smaller value is
    // converted, because converting a huge double to an integer is undefined.
    return steps < static_cast<double>(characters) ? static_cast<int64_t>(steps) : characters;
}

} // namespace

// Underlines the text between the two indices, which may come in either order. Lines before the
// last are underlined to the right edge of the box, the last one only up to the end point.
void ControlStyle::drawCompositionUnderline(ImmediateGuiState& state, const Rect& rect,
                                            const ControlContent& content, int32_t first, int32_t last,
                                            const StateLook& look) const {
    if (state.enabled == 0) {
        return;
    }
    bool published = false;
    const Rect box = guiPublishCaretClip(*this, state, rect, published);
    const ColorRGBA colour =
        multiplyGuiColours(multiplyGuiColours(look.textColour, state.tint), state.contentTint);
    const float h = lineSpacing();
    const Vector2 p = guiCaretPointUnshifted(*this, state, rect, content, std::min(first, last));
    const Vector2 q = guiCaretPointUnshifted(*this, state, rect, content, std::max(first, last));
    // Lines too small for a proportional thickness get an underline one unit thick, so that it
    // does not vanish.
    const float thickness = h * kGuiUnderlineThickness > kGuiImageTextGap ? h * kGuiUnderlineThickness : 1.0f;
    const float offset = h * kGuiUnderlinePosition - thickness;
    float x = p.x;
    float y = p.y;
    // Each pass underlines one line to its end and moves one line down.
    const int64_t passes = guiUnderlinePassCount(p.y, q.y - kGuiUnderlineMargin, std::ceil(h), first, last);
    for (int64_t line = 0; line < passes; ++line) {
        guiDrawWhiteBox(Rect{x, y + offset, box.x + box.width - x + kGuiImageTextGap, thickness}, colour);
        // Computed from the starting y each time instead of adding to the last value, so rounding
        // errors do not pile up over many lines.
        y = p.y + static_cast<float>(line + 1) * std::ceil(h);
        // Only the first line starts at the caret point; those after it start at the left edge of
        // the box.
        x = box.x;
    }
    // Always runs, so text on one line, with zero passes, gets its whole underline from this call.
    guiDrawWhiteBox(Rect{x, y + offset, q.x - x + kGuiImageTextGap, thickness}, colour);
    if (published) {
        setGuiClipShaderState(state.clips.visibleArea);
    }
}

// The order of the layers matters: background, then selection, caret or underline, then the text,
// which therefore stays readable over the highlight. Caret and selection appear only with the
// focus.
void ControlStyle::drawEditable(ImmediateGuiState& state, const Rect& given, const ControlContent& content,
                                bool hovered, bool pressed, bool on, bool showsFocus, bool showComposition,
                                int32_t caretIndex, int32_t anchorIndex, const ColorRGBA& caretColour,
                                const ColorRGBA& highlightColour) const {
    const Rect exact = applyExactSize(given);
    // The size is rounded by itself, so it does not change with the position of the box.
    const Rect rect{std::floor(exact.x + kGuiPixelRounding), std::floor(exact.y + kGuiPixelRounding),
                    std::floor(exact.width + kGuiPixelRounding),
                    std::floor(exact.height + kGuiPixelRounding)};
    const StateLook& look = pickState(state, hovered, pressed, on, showsFocus);
    drawBackground(state, rect, look);
    if (showsFocus) {
        int32_t caret = caretIndex;
        if (showComposition) {
            drawCompositionUnderline(state, rect, content, caretIndex, anchorIndex, look);
            // During composition the two indices mark the underlined range, not a selection.
            // Making them equal has the next call draw a plain caret at the anchor instead of a
            // highlight over the same text.
            caret = anchorIndex;
        }
        drawCaretOrSelection(state, rect, content, caret, anchorIndex, caretColour, highlightColour);
    }
    drawContent(state, rect, content, look);
}

} // namespace vireo
