#pragma once
// A rectangle of four floats: the position of one corner and the size.

namespace vireo {

struct Rect {
    float x, y, width, height;
};

} // namespace vireo
