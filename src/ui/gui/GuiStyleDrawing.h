#pragma once
// What the immediate-mode GUI's style code shares: its fixed constants, the placement of a content's image
// and text, colour helpers, its built-in resources (materials, default fonts, the built-in skin) and the
// two drawing primitives every style draw ends in.

#include "math/Color.h"
#include "math/Rect.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class FontAsset;
class Material;
class Object;
class Texture;
struct ControlStyle;
struct PreparedText;

// Centres content in its box; the dimming factor of disabled GUIs is the pixel rounding constant.
inline constexpr float kGuiCentringFactor = 0.5f;
inline constexpr float kGuiDimmingFactor = 0.5f;
// Between an image and the text beside it, and the extra width of selections and end carets.
inline constexpr float kGuiImageTextGap = 4.0f;
inline constexpr float kGuiWrapMinWidth = 32.0f;
// The height the height-for-width measure lays text out in.
inline constexpr float kGuiMeasureLargeHeight = 1000.0f;
// Tab sizes for drawing and for measuring widths.
inline constexpr float kGuiTabSize = 16.0f;
inline constexpr float kGuiMeasureTabSize = 16.0f;
// Both components of the fixed image size until something sets it (nothing in the program does).
inline constexpr float kGuiFixedImageSizeInitial = 0.0f;
// The composition underline: thickness and position as parts of the line height, and the loop's margin.
inline constexpr float kGuiUnderlineThickness = 0.08f;
inline constexpr float kGuiUnderlinePosition = 0.95f;
inline constexpr float kGuiUnderlineMargin = 4.0f;

// The placed image and text rects (zero where the size in question is zero) and the content size.
struct ContentPlacement {
    Vector2 contentSize;
    Rect imageRect;
    Rect textRect;
};
ContentPlacement placeImageAndText(const Rect& rect, Vector2 image, Vector2 text, int32_t placement,
                                   int32_t alignment, const Vector2& contentShift);

const Vector2& getGuiFixedImageSize();
void setGuiFixedImageSizeForTests(const Vector2& size);
// Bytes R, G, B, A in memory order.
uint32_t packGuiColour(const ColorRGBA& colour);
ColorRGBA multiplyGuiColours(const ColorRGBA& a, const ColorRGBA& b);

// ---- built-in resources ----

inline constexpr char kGuiTextureShaderName[] = "shaders/internal-gui-texture-clip";
inline constexpr char kGuiTextShaderName[] = "shaders/internal-gui-text";
inline constexpr char kGuiScriptShaderName[] = "shaders/internal-gui-script";
inline constexpr char kGuiSkinObjectName[] = "gui/builtin-skin";
inline constexpr char kGuiTextColourName[] = "_Color";
// Null when no material can be made.
Material* getGuiTextureMaterial();
Material* getGuiTextMaterial();
Material* getScriptGuiMaterial();
// The font scripts chose (null: the built-in default font is looked up again).
void setDefaultGuiFont(Object* font);
FontAsset* getDefaultGuiFont();
// Reported when missing.
FontAsset* getBuiltinDefaultFont();
// Index 0 the built-in skin's script component; 1 and 2 stay empty; anything else null.
Object* getBuiltinGuiSkinObject(int32_t index);

// ---- primitives ----

void drawTexturedBox(const Rect& rect, Texture* texture, float left, float right, float top, float bottom,
                     const ColorRGBA& colour);
void drawPreparedText(const ControlStyle& style, const Rect& rect, PreparedText& prepared);

} // namespace vireo
