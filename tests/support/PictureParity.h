#pragma once
// Two pictures of the same scene drawn by two devices, compared as device parity is judged: the mean
// absolute difference over the red, green and blue channels of every pixel (of 255), and the share of pixels
// that differ by more than 16 in some channel. A device matches desktop OpenGL's picture when the mean is
// at most 1.0 and at most 1 % of the pixels are off by that much.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace vireo {

inline constexpr double kParityMeanDifference = 1.0;
inline constexpr int kParityPixelTolerance = 16;
inline constexpr double kParityOffShare = 0.01;

struct PictureParity {
    double meanDifference = 0.0;
    double offShare = 0.0;
    bool matches() const { return meanDifference <= kParityMeanDifference && offShare <= kParityOffShare; }
};

inline std::ostream& operator<<(std::ostream& out, const PictureParity& parity) {
    return out << "mean difference " << parity.meanDifference << " of 255, " << parity.offShare * 100.0
               << " % of the pixels off by more than " << kParityPixelTolerance;
}

// Both pictures hold the same number of pixels of `channels` bytes each (red, green, blue first); pictures
// of other sizes are as far apart as can be.
inline PictureParity comparePictures(const std::vector<uint8_t>& picture,
                                     const std::vector<uint8_t>& reference, size_t channels) {
    PictureParity parity;
    if (channels < 3 || picture.size() != reference.size() || picture.empty()) {
        parity.meanDifference = 255.0;
        parity.offShare = 1.0;
        return parity;
    }
    const size_t pixels = picture.size() / channels;
    double total = 0.0;
    size_t off = 0;
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
        bool pixelOff = false;
        for (size_t c = 0; c < 3; ++c) {
            const int difference = std::abs(static_cast<int>(picture[pixel * channels + c]) -
                                            static_cast<int>(reference[pixel * channels + c]));
            total += difference;
            pixelOff = pixelOff || difference > kParityPixelTolerance;
        }
        off += pixelOff ? 1 : 0;
    }
    parity.meanDifference = total / (3.0 * static_cast<double>(pixels));
    parity.offShare = static_cast<double>(off) / static_cast<double>(pixels);
    return parity;
}

} // namespace vireo
