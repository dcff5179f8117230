#pragma once
// A rectangle of four floats: the position of one corner and the size; and its whole-pixel form.

#include <cstdint>

namespace vireo {

struct Rect {
    float x, y, width, height;
};

// A rectangle in whole pixels (images, viewports, camera pixel rectangles).
struct PixelRect {
    int32_t x, y, width, height;
};

} // namespace vireo
