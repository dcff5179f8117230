// Control styles: the state look, the font, the prepared text and the measurement of content.

#include "core/objects/ObjectReference.h"
#include "gfx/textures/Texture.h"
#include "math/Rect.h"
#include "ui/ControlStyle.h"
#include "ui/fonts/FontAsset.h"
#include "ui/gui/ControlContent.h"
#include "ui/gui/GuiStyleDrawing.h"
#include "ui/gui/ImmediateGuiState.h"
#include "ui/text/PreparedText.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

Vector2 g_guiFixedImageSize{kGuiFixedImageSizeInitial, kGuiFixedImageSizeInitial};

bool styleLookPresent(const StateLook& look) {
    return resolveTexture(look.background.instanceId) != nullptr;
}

Texture* styleImage(const ControlContent& content) {
    return static_cast<Texture*>(resolveTexture(content.image));
}

uint8_t styleColourByte(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// The alignment factors (hx, vy) of the nine alignments.
Vector2 styleAlignmentFactors(int32_t alignment) {
    const int32_t column = alignment >= 0 && alignment <= 8 ? alignment % 3 : 0;
    const int32_t row = alignment >= 0 && alignment <= 8 ? alignment / 3 : 0;
    const float factors[3] = {0.0f, kGuiCentringFactor, 1.0f};
    return Vector2{factors[column], factors[row]};
}

bool styleFixedImageSizeSet() {
    return g_guiFixedImageSize.x != 0.0f && g_guiFixedImageSize.y != 0.0f;
}

} // namespace

const Vector2& getGuiFixedImageSize() {
    return g_guiFixedImageSize;
}

void setGuiFixedImageSizeForTests(const Vector2& size) {
    g_guiFixedImageSize = size;
}

uint32_t packGuiColour(const ColorRGBA& colour) {
    return static_cast<uint32_t>(styleColourByte(colour.r)) |
           static_cast<uint32_t>(styleColourByte(colour.g)) << 8 |
           static_cast<uint32_t>(styleColourByte(colour.b)) << 16 |
           static_cast<uint32_t>(styleColourByte(colour.a)) << 24;
}

ColorRGBA multiplyGuiColours(const ColorRGBA& a, const ColorRGBA& b) {
    return ColorRGBA{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// ---- state looks ----

const StateLook& ControlStyle::pickState(const ImmediateGuiState& state, bool hovered, bool pressed, bool on,
                                         bool showsFocus) const {
    const bool disabled = state.enabled == 0;
    int32_t chosen = -1;
    const int32_t hover = on ? kStyleHoveredOn : kStyleHovered;
    const int32_t focus = on ? kStyleFocusedOn : kStyleFocused;
    const int32_t press = on ? kStylePressedOn : kStylePressed;
    if (hovered && styleLookPresent(states[hover])) {
        chosen = hover;
    }
    if (showsFocus) {
        if (styleLookPresent(states[focus])) {
            chosen = focus;
        } else if (styleLookPresent(states[hover])) {
            chosen = hover;
        }
    }
    if (pressed && hovered && styleLookPresent(states[press])) {
        chosen = press;
    }
    if (on) {
        if (chosen < 0 || !styleLookPresent(states[chosen]) || disabled) {
            chosen = kStyleIdleOn;
        }
    } else if (disabled) {
        chosen = kStyleIdle;
    }
    if (chosen >= 0 && styleLookPresent(states[chosen])) {
        return states[chosen];
    }
    return states[kStyleIdle];
}

Rect ControlStyle::applyExactSize(const Rect& rect) const {
    return Rect{rect.x, rect.y, exactWidth != 0.0f ? exactWidth : rect.width,
                exactHeight != 0.0f ? exactHeight : rect.height};
}

Rect ControlStyle::paddedRect(const Rect& rect) const {
    return Rect{rect.x + static_cast<float>(padding.left), rect.y + static_cast<float>(padding.top),
                rect.width - static_cast<float>(padding.left + padding.right),
                rect.height - static_cast<float>(padding.top + padding.bottom)};
}

FontAsset* ControlStyle::resolveFont() const {
    if (Object* own = font.resolveChecked(FontAsset::kClassId)) {
        return static_cast<FontAsset*>(own);
    }
    if (FontAsset* fallback = getDefaultGuiFont()) {
        return fallback;
    }
    return getBuiltinDefaultFont();
}

// ---- prepared text ----

PreparedText* ControlStyle::prepareText(const ImmediateGuiState& state, const Rect& rect,
                                        const ControlContent& content) const {
    ColorRGBA colour =
        multiplyGuiColours(multiplyGuiColours(states[kStyleIdle].textColour, state.tint), state.contentTint);
    if (state.enabled == 0) {
        colour.a *= kGuiDimmingFactor;
    }
    return prepareTextForRect(paddedRect(rect), content, resolveFont(), packGuiColour(colour));
}

PreparedText* ControlStyle::prepareTextForRect(const Rect& padded, const ControlContent& content,
                                               FontAsset* usedFont, uint32_t colour) const {
    float wrapWidth = 0.0f;
    if (wordWrap != 0) {
        wrapWidth = padded.width;
        if (imagePlacement == kImageOnly) {
            return nullptr;
        }
        const Texture* image = styleImage(content);
        if (imagePlacement == kImageLeftOfText && image != nullptr) {
            const float iw = static_cast<float>(image->getWidth());
            const float ih = static_cast<float>(image->getHeight());
            if (styleFixedImageSizeSet()) {
                wrapWidth -= g_guiFixedImageSize.x;
            } else if (iw > 0.0f && ih > 0.0f) {
                const float s =
                    std::min(1.0f, std::max(0.0f, std::min(padded.height / ih, padded.width / iw)));
                wrapWidth -= std::round(iw * s);
            }
        }
    }
    const bool ownFont = font.resolveChecked(FontAsset::kClassId) != nullptr;
    return acquirePreparedText(content.text, usedFont, alignment, kPreparedTextAnchorAlignment, wrapWidth,
                               kGuiTabSize, 1.0f, markupEnabled != 0, true, colour, ownFont ? fontSize : 0,
                               ownFont ? glyphStyle : 0);
}

// ---- measurement ----

Vector2 ControlStyle::measure(const ImmediateGuiState& state, const ControlContent& content) const {
    if (exactWidth != 0.0f && exactHeight != 0.0f) {
        return Vector2{exactWidth, exactHeight};
    }
    Vector2 text{0.0f, 0.0f};
    Vector2 image{0.0f, 0.0f};
    if (content.text.length > 0 && imagePlacement != kImageOnly) {
        if (PreparedText* prepared = prepareText(state, Rect{0.0f, 0.0f, 0.0f, 0.0f}, content)) {
            text = Vector2{prepared->bounds.width, prepared->bounds.height};
        }
    }
    const Texture* texture = styleImage(content);
    if (texture != nullptr && imagePlacement != kTextOnly) {
        image = Vector2{static_cast<float>(texture->getWidth()), static_cast<float>(texture->getHeight())};
    }
    Vector2 size{0.0f, 0.0f};
    switch (imagePlacement) {
    case kImageLeftOfText:
        if (texture != nullptr && styleFixedImageSizeSet()) {
            image = g_guiFixedImageSize;
        }
        size = Vector2{text.x + image.x, std::max(image.y, text.y)};
        break;
    case kImageAboveText:
        size = Vector2{std::max(image.x, text.x), text.y + image.y};
        break;
    case kImageOnly:
        size = image;
        break;
    default:
        size = text;
        break;
    }
    if (content.text.length == 0 && texture == nullptr && imagePlacement != kImageOnly) {
        size.y = lineSpacing();
    }
    size.x += static_cast<float>(padding.left + padding.right);
    size.y += static_cast<float>(padding.top + padding.bottom);
    if (exactWidth != 0.0f) {
        size.x = exactWidth;
    }
    if (exactHeight != 0.0f) {
        size.y = exactHeight;
    }
    return size;
}

float ControlStyle::heightForWidth(const ImmediateGuiState& state, const ControlContent& content,
                                   float width) const {
    if (exactHeight != 0.0f) {
        return exactHeight;
    }
    float textHeight = 0.0f;
    if (content.text.length > 0) {
        if (PreparedText* prepared =
                prepareText(state, Rect{0.0f, 0.0f, width, kGuiMeasureLargeHeight}, content)) {
            textHeight = prepared->bounds.height;
        }
    }
    const Texture* texture = styleImage(content);
    const float imageHeight = texture != nullptr ? static_cast<float>(texture->getHeight()) : 0.0f;
    float height = 0.0f;
    switch (imagePlacement) {
    case kImageLeftOfText:
        height = std::max(textHeight, imageHeight);
        break;
    case kImageAboveText:
        height = textHeight + imageHeight;
        break;
    case kImageOnly:
        height = imageHeight;
        break;
    case kTextOnly:
        height = textHeight;
        break;
    default:
        break;
    }
    return height + static_cast<float>(padding.top + padding.bottom);
}

Vector2 ControlStyle::widthRange(const ControlContent& content) const {
    if (exactWidth != 0.0f) {
        return Vector2{exactWidth, exactWidth};
    }
    const bool ownFont = font.resolveChecked(FontAsset::kClassId) != nullptr;
    float textWidth = 0.0f;
    if (PreparedText* prepared = acquirePreparedText(
            content.text, resolveFont(), alignment, kPreparedTextAnchorAlignment, 0.0f, kGuiMeasureTabSize,
            1.0f, markupEnabled != 0, true, 0xFFFFFFFFu, ownFont ? fontSize : 0, ownFont ? glyphStyle : 0)) {
        textWidth = prepared->bounds.width;
    }
    float maximum = textWidth;
    float minimum = wordWrap != 0 ? std::min(textWidth, kGuiWrapMinWidth) : textWidth;
    if (const Texture* texture = styleImage(content)) {
        const float iw = static_cast<float>(texture->getWidth());
        if (imagePlacement == kImageLeftOfText) {
            minimum += iw;
            maximum += iw;
        } else if (imagePlacement == kImageAboveText) {
            minimum = std::max(minimum, iw);
            maximum = std::max(maximum, iw);
        } else if (imagePlacement == kImageOnly) {
            minimum = iw;
            maximum = iw;
        }
    }
    const float pad = static_cast<float>(padding.left + padding.right);
    return Vector2{minimum + pad, maximum + pad};
}

Vector2 ControlStyle::caretPoint(const ImmediateGuiState& state, const Rect& rect,
                                 const ControlContent& content, int32_t index) const {
    PreparedText* prepared = prepareText(state, rect, content);
    if (prepared == nullptr) {
        return Vector2{0.0f, 0.0f};
    }
    const Vector2 p = prepared->caretPosition(paddedRect(rect), index);
    return Vector2{p.x + contentShift.x + clipShift.x, p.y + contentShift.y + clipShift.y};
}

int32_t ControlStyle::caretIndexAt(const ImmediateGuiState& state, const Rect& rect,
                                   const ControlContent& content, const Vector2& point) const {
    PreparedText* prepared = prepareText(state, rect, content);
    if (prepared == nullptr) {
        return 0;
    }
    return prepared->caretIndexAt(paddedRect(rect), Vector2{point.x - (contentShift.x + clipShift.x),
                                                            point.y - (contentShift.y + clipShift.y)});
}

float ControlStyle::lineSpacing() const {
    FontAsset* used = resolveFont();
    return used != nullptr ? used->lineSpacingForSize(fontSize) : 0.0f;
}

int32_t ControlStyle::characterIndexAtX(const Utf16Text& text, float x) const {
    FontAsset* used = resolveFont();
    if (used == nullptr) {
        return 0;
    }
    // The glyphs are prepared at the size and style they are measured at: glyphs prepared at the font's
    // own size would give every other size's advances as zero.
    used->prepareGlyphs(text.units, text.length, fontSize, glyphStyle, nullptr, 0);
    const float limit = x - static_cast<float>(padding.left + padding.right);
    float sum = 0.0f;
    for (int32_t i = 0; i < text.length; ++i) {
        const float advance = used->glyphAdvance(text.units[i], fontSize, glyphStyle);
        if (advance == 0.0f) {
            return -1;
        }
        sum += advance;
        if (sum > limit) {
            return i;
        }
    }
    return text.length;
}

// ---- placement ----

ContentPlacement placeImageAndText(const Rect& rect, Vector2 image, Vector2 text, int32_t placement,
                                   int32_t alignment, const Vector2& contentShift) {
    ContentPlacement out{};
    if (placement != kTextOnly && image.x > 0.0f && image.y > 0.0f) {
        if (styleFixedImageSizeSet()) {
            image = g_guiFixedImageSize;
        } else {
            float s = 1.0f;
            if (placement == kImageLeftOfText) {
                s = std::clamp(std::min(rect.height / image.y, (rect.width - text.x) / image.x), 0.0f, 1.0f);
            } else if (placement == kImageAboveText) {
                s = std::clamp(std::min(rect.width / image.x, (rect.height - text.y) / image.y), 0.0f, 1.0f);
            } else {
                // Image only: scaled down to fit, never up.
                s = std::min(1.0f, std::min(rect.height / image.y, rect.width / image.x));
            }
            image = Vector2{std::round(image.x * s), std::round(image.y * s)};
        }
    }
    Vector2 size{0.0f, 0.0f};
    switch (placement) {
    case kImageLeftOfText:
        size = Vector2{text.x + image.x, std::max(image.y, text.y)};
        break;
    case kImageAboveText:
        size = Vector2{std::max(image.x, text.x), text.y + image.y};
        break;
    case kImageOnly:
        size = image.x > 0.0f ? image : Vector2{0.0f, 0.0f};
        break;
    default:
        size = text;
        break;
    }
    out.contentSize = size;
    const Vector2 factors = styleAlignmentFactors(alignment);
    const float x =
        std::floor((rect.width - size.x) * factors.x + rect.x + contentShift.x + kGuiPixelRounding);
    const float y =
        std::floor((rect.height - size.y) * factors.y + rect.y + contentShift.y + kGuiPixelRounding);
    const bool hasImage = image.x > 0.0f && image.y > 0.0f;
    const bool hasText = text.x > 0.0f || text.y > 0.0f;
    switch (placement) {
    case kImageLeftOfText:
        if (hasImage) {
            out.imageRect = Rect{x, y + (size.y - image.y) * kGuiPixelRounding, image.x, image.y};
        }
        if (hasText) {
            out.textRect = Rect{image.x > 0.0f ? x + image.x + kGuiImageTextGap : x,
                                y + (size.y - text.y) * kGuiPixelRounding, text.x, text.y};
        }
        break;
    case kImageAboveText:
        if (hasImage) {
            out.imageRect = Rect{std::round((size.x - image.x) * kGuiPixelRounding + x), y, image.x, image.y};
        }
        if (hasText) {
            out.textRect =
                Rect{std::round((size.x - text.x) * kGuiPixelRounding + x), y + image.y, text.x, text.y};
        }
        break;
    case kImageOnly:
        if (hasImage) {
            out.imageRect = Rect{std::round((size.x - image.x) * kGuiPixelRounding + x), y, image.x, image.y};
        }
        break;
    default:
        if (hasText) {
            out.textRect = Rect{x, y, text.x, text.y};
        }
        break;
    }
    return out;
}

} // namespace vireo
