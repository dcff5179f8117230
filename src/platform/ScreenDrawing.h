#pragma once
// Drawing over the frame in screen space with the screen shader: a picture (any texture) into a rectangle
// with a tint, which the splash screen and the drawn cursor use in place of the GUI's screen-space texture
// drawing, and the screen material of the screen manager, which samples the texture that stands for the
// screen (ScreenManager::applyScreenMaterial is defined here).

#include "math/Color.h"
#include "math/Rect.h"

#include <cstdint>

namespace vireo {

class Material;
class ScreenTexture;
class Texture;

// The inherited object flags of the screen texture and of the materials made here (hidden, not saved).
inline constexpr uint32_t kScreenDrawingObjectFlags = 13;
// The screen texture's awake mode.
inline constexpr int32_t kScreenTextureAwakeMode = 4;

// Draws the whole texture into rect times colour, blended by alpha, in the device's current matrices. The
// rectangle's y is the picture's top row and y + height its bottom row, so in a projection whose y grows
// downward a positive height draws the picture upright, and in one whose y grows upward a negative height
// does. False, drawing nothing, without a device or without a screen shader that can be drawn.
bool drawScreenPicture(Texture& texture, const Rect& rect, const ColorRGBA& colour);

// Sets the device up for drawing in screen pixels with the origin at the top-left corner (y downward): an
// identity world and view and an orthographic projection over (0, 0) .. (width, height).
void loadScreenPixelMatrices(int32_t width, int32_t height);
// The same with the origin at the bottom-left corner (y upward), as the mouse position counts.
void loadWindowPixelMatrices(int32_t width, int32_t height);

// The screen material and its texture once made (null before the first applyScreenMaterial or after they
// were destroyed).
Material* getScreenMaterial();
ScreenTexture* getScreenTexture();

} // namespace vireo
