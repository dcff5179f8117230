#pragma once
// A table of render-target bindings for the frame statistics' count of target changes, checked against a
// simple model: a step changes the targets when it binds other targets than the step before it did, and
// the change counts unless the device leaves changes to the back buffer out. Each device test maps the
// steps onto its own surfaces through a bind function.

#include "gfx/device/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <span>

namespace vireo {

// The targets a step binds: a render texture's colour with a depth surface, a second colour with the same
// depth, or the back buffer.
enum class RenderTargetStep { Texture, OtherTexture, BackBuffer };

inline constexpr RenderTargetStep kRenderTargetSteps[] = {
    RenderTargetStep::Texture,    RenderTargetStep::Texture,      RenderTargetStep::OtherTexture,
    RenderTargetStep::BackBuffer, RenderTargetStep::BackBuffer,   RenderTargetStep::Texture,
    RenderTargetStep::BackBuffer, RenderTargetStep::OtherTexture, RenderTargetStep::OtherTexture,
    RenderTargetStep::Texture};

// Binds the back buffer, runs the steps with the statistics on and checks the count after each; then
// checks that changes with the statistics off count nothing and that a reset clears the count. The back
// buffer is bound again at the end.
template <typename Bind>
void expectRenderTargetChangesCounted(GraphicsDevice& device, bool backBufferCounts, Bind bind,
                                      std::span<const RenderTargetStep> steps = kRenderTargetSteps) {
    bind(RenderTargetStep::BackBuffer);
    device.resetFrameStats();
    device.beginFrameStats();
    int32_t expected = 0;
    RenderTargetStep bound = RenderTargetStep::BackBuffer;
    for (size_t i = 0; i < steps.size(); ++i) {
        const RenderTargetStep step = steps[i];
        bind(step);
        const bool counts = backBufferCounts || step != RenderTargetStep::BackBuffer;
        expected += step != bound && counts ? 1 : 0;
        bound = step;
        EXPECT_EQ(device.getFrameStats().renderTargetChanges, expected) << "step " << i;
    }
    EXPECT_GT(expected, 0);
    device.endFrameStats();

    bind(RenderTargetStep::BackBuffer);
    bind(RenderTargetStep::Texture);
    bind(RenderTargetStep::BackBuffer);
    EXPECT_EQ(device.getFrameStats().renderTargetChanges, expected) << "with the statistics off";
    device.resetFrameStats();
    EXPECT_EQ(device.getFrameStats().renderTargetChanges, 0);
}

} // namespace vireo
