#pragma once
// The two screen GUI elements:
// - ScreenTextElement (class 132): one string in a font, placed by its entity's transform in the space of
//   the camera that draws it, laid out through the prepared-text cache; pixel-exact (whole pixels, font
//   pixels) or scaled (the font's unit scale and the transform's scale in a unit-square projection).
// - ScreenTextureElement (class 131): a texture in a rectangle from the transform and a pixel inset, always
//   as a nine-slice (fixed borders in texture pixels, a stretched centre).

#include "core/containers/String.h"
#include "core/objects/ObjectReference.h"
#include "math/Color.h"
#include "ui/screen/ScreenGui.h"

#include <cstdint>

namespace vireo {

class FontAsset;
class Material;
class Texture;

// Pixel-exact text: the layout's y (downward) becomes the screen's y (upward); also the scaled mode's near.
inline constexpr float kScreenTextYScale = -1.0f;
inline constexpr float kScreenTextRectYScale = -1.0f;
inline constexpr float kScreenTextFar = 100.0f;
// Scaled text: the font's unit scale times these gives viewport units per layout pixel.
inline constexpr float kScreenTextUnitScaleX = 1.0f;
inline constexpr float kScreenTextUnitScaleY = 1.0f;
// The tint of a reset texture element: mid grey, half opaque (the shader doubles it).
inline constexpr float kScreenTextureDefaultColorComponent = 0.5f;

class ScreenTextElement : public ScreenGuiElement {
public:
    static constexpr int32_t kClassId = 132;
    static constexpr char kClassName[] = "ScreenTextElement";

    ScreenTextElement(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void reset() override;
    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The font reference when it resolves, else the built-in default font (null when neither exists).
    FontAsset* getFont() const;
    // Both null (with a report) when the default font or its material is missing where one is needed.
    void resolveFontAndMaterial(FontAsset*& outFont, Material*& outMaterial) const;
    Material* getMaterial() const;
    void setFont(int32_t fontInstanceId) { font.instanceId = fontInstanceId; }

    void draw(const Rect& cameraRect) override;
    Rect getScreenRect(const Rect& cameraRect) override;

    String text;
    int16_t anchor = 0;
    int16_t alignment = 0;
    Vector2 screenShift{0.0f, 0.0f};
    float lineSpacing = 1.0f;
    float tabWidth = 4.0f;
    ObjectReference font;
    ObjectReference material;
    int32_t fontSize = 0;
    int32_t glyphStyle = 0;
    uint32_t color = 0xFFFFFFFFu;
    uint8_t pixelExact = 1;
    uint8_t markupEnabled = 1;
};

class ScreenTextureElement : public ScreenGuiElement {
public:
    static constexpr int32_t kClassId = 131;
    static constexpr char kClassName[] = "ScreenTextureElement";

    ScreenTextureElement(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    void reset() override;
    VIREO_DECLARE_OBJECT_TRANSFERS();

    void setTexture(Texture* value);
    Texture* getTexture() const;
    void setColor(const ColorRGBA& value) { color = value; }

    void draw(const Rect& cameraRect) override;
    // Position and scale are fractions of the camera rectangle (its origin not used); the inset adds pixels.
    Rect getScreenRect(const Rect& cameraRect) override;

    ObjectReference texture;
    ColorRGBA color{kScreenTextureDefaultColorComponent, kScreenTextureDefaultColorComponent,
                    kScreenTextureDefaultColorComponent, kScreenTextureDefaultColorComponent};
    Rect pixelInset{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t borderLeft = 0;
    int32_t borderRight = 0;
    int32_t borderTop = 0;
    int32_t borderBottom = 0;
};

void registerScreenElementCallbacks();

} // namespace vireo
