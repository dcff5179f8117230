// The choices of the screen-space shadow blur: which of the two blurs draws (the high-quality one where it
// exists, its shader is supported and the GPU rates high enough or is unknown, its softness then scaled) and
// the screen's scale of the blur step, held between 1 and its maximum however small or large the screen; and
// what the gathering pass clears when it draws against the camera's own depth.
#include "render/lighting/ScreenSpaceShadows.h"

#include "gfx/textures/RenderTargetActivation.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

struct FineBlurCase {
    const char* name;
    bool available;
    bool supported;
    int32_t rating;
    bool fine;
};

} // namespace

TEST(ShadowBlurChoiceTest, TheFineBlurDrawsOnlyWhereItCanAndItsSoftnessAloneIsScaled) {
    const FineBlurCase cases[] = {
        {"unknown GPU", true, true, kShadowBlurUnknownGpu, true},
        {"rated high", true, true, kShadowBlurFineGpuRating, true},
        {"rated low", true, true, kShadowBlurFineGpuRating - 1, false},
        {"rated lower than unknown", true, true, -2, false},
        {"shader unsupported", true, false, kShadowBlurUnknownGpu, false},
        {"no fine material", false, true, kShadowBlurFineGpuRating, false},
    };
    for (const FineBlurCase& c : cases) {
        float softness = 2.0f;
        EXPECT_EQ(chooseFineShadowBlur(c.available, c.supported, c.rating, softness), c.fine) << c.name;
        EXPECT_FLOAT_EQ(softness, c.fine ? 2.0f * kShadowBlurFineSoftnessFactor : 2.0f) << c.name;
    }
}

TEST(ShadowBlurChoiceTest, TheScreenScaleStaysBetweenOneAndItsMaximum) {
    EXPECT_FLOAT_EQ(shadowBlurRadiusScale(1.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(shadowBlurRadiusScale(0.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(shadowBlurRadiusScale(2048.0f, 1024.0f), 2.0f);
    EXPECT_FLOAT_EQ(shadowBlurRadiusScale(16384.0f, 16384.0f), kShadowBlurMaxStep);
}

// Drawing against the camera's depth keeps that depth unless the range clears the camera target first; a
// pass with a depth buffer of its own clears everything. Without a camera target there is no depth to share.
TEST(ShadowGatherDepthTest, TheCamerasDepthIsKeptUnlessTheRangeClearsItFirst) {
    const uint32_t all = kRenderClearColor | kRenderClearDepth | kRenderClearStencil;
    EXPECT_EQ(screenSpaceShadowClearFlags(true, false), kRenderClearColor);
    EXPECT_EQ(screenSpaceShadowClearFlags(true, true), all);
    EXPECT_EQ(screenSpaceShadowClearFlags(false, false), all);
    EXPECT_EQ(screenSpaceShadowClearFlags(false, true), all);
    EXPECT_FALSE(canGatherAgainstCameraDepth(nullptr, 64, 48));
}

} // namespace vireo
