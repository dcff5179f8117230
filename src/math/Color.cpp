/*
 * Converts colours between float and byte channels and between gamma and linear space. The curve
 * functions work on one channel, and colorToActiveColorSpace applies one to r, g and b only when
 * the active space is linear.
 */
#include "math/Color.h"

#include "core/containers/NumericHelpers.h"
#include "math/ModuleInterfaceSlots.h"

#include <cmath>

namespace vireo {

ColorRGBA32 ColorRGBA32::fromColor(const ColorRGBA& color) {
    return {unitFloatToByte(color.r), unitFloatToByte(color.g), unitFloatToByte(color.b),
            unitFloatToByte(color.a)};
}

float gammaToLinearChannel(float value) {
    if (value <= 0.04045f) {
        return value / 12.92f;
    }
    if (value < 1.0f) {
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    }
    // From 1 upwards a plain power is used; it also gives 1 at 1, so the curve has no jump there.
    return std::pow(value, 2.4f);
}

float linearToGammaChannel(float value) {
    if (value <= 0.0f) {
        return 0.0f;
    }
    if (value <= 0.0031308f) {
        return value * 12.92f;
    }
    if (value < 1.0f) {
        return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
    }
    return std::pow(value, 1.0f / 2.4f);
}

ColorRGBA colorToActiveColorSpace(const ColorRGBA& color) {
    if (getActiveColorSpace() != kColorSpaceLinear) {
        return color;
    }
    return ColorRGBA{gammaToLinearChannel(color.r), gammaToLinearChannel(color.g),
                     gammaToLinearChannel(color.b), color.a};
}

} // namespace vireo
