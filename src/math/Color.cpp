#include "math/Color.h"

#include "core/containers/NumericHelpers.h"

namespace vireo {

ColorRGBA32 ColorRGBA32::fromColor(const ColorRGBA& color) {
    return {unitFloatToByte(color.r), unitFloatToByte(color.g), unitFloatToByte(color.b),
            unitFloatToByte(color.a)};
}

} // namespace vireo
