// Capture passes: how they are built from their declarations, when they can be drawn, and what preparing
// one asks of the render layer's runner; and the property source the device front end captures with.
#include "core/names/NameId.h"
#include "gfx/device/CapturePropertySource.h"
#include "gfx/shaders/CapturePasses.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"
#include "support/ShaderSourceCompile.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// recordCapture carries no state of its own, so it reaches the list through this function-local
// static. The list outlives a test, which is why a test clears it before recording.
std::vector<int32_t>& capturedTargets() {
    static std::vector<int32_t> targets;
    return targets;
}

void recordCapture(int32_t target) {
    capturedTargets().push_back(target);
}

} // namespace

TEST(CapturePassTest, PreparingACapturePassAsksTheRunnerForItsTextureOrTheDefaultOne) {
    ShaderSourceCompile compile(R"(shader "Captures" {
        alternative { capture { "_Behind" name "named" } capture { name "plain" } }
    })");
    ASSERT_NE(compile.parsed, nullptr) << compile.describeMessages();
    const ShaderAlternative& alternative = *compile.parsed->alternatives[0];
    ASSERT_EQ(alternative.passes.size(), 2u);
    // Passes keep the order of their declarations, so the block with the texture name comes first.
    ShaderPassState* named = alternative.passes[0];
    ShaderPassState* plain = alternative.passes[1];
    EXPECT_EQ(named->kind, kPassNodeCapture);
    EXPECT_EQ(named->captureTarget, NameId("_Behind").id);
    // A capture block that names no texture stores -1, and prepare turns that into the id of
    // kDefaultCaptureTextureName, as the recorded list below shows.
    EXPECT_EQ(plain->captureTarget, -1);
    capturedTargets().clear();
    setCapturePassRunner(&recordCapture);
    EXPECT_EQ(named->prepare(0, nullptr, compile.parsed), nullptr);
    EXPECT_EQ(plain->prepare(0, nullptr, compile.parsed), nullptr);
    // The runner is shared state, so it is removed here, both for the check without a runner below
    // and for later tests.
    setCapturePassRunner(nullptr);
    EXPECT_EQ(capturedTargets(),
              (std::vector<int32_t>{NameId("_Behind").id, NameId(kDefaultCaptureTextureName).id}));
    // Without a runner (no camera renders) a capture pass does nothing.
    EXPECT_EQ(named->prepare(0, nullptr, compile.parsed), nullptr);
    EXPECT_EQ(capturedTargets().size(), 2u);
}

TEST(CapturePassTest, WithoutRenderTargetsACaptureAlternativeCannotBeDrawn) {
    // The switch has to be off while the source is compiled. It goes back on before the
    // expectation, so a failure cannot leave later tests without capture targets.
    setCaptureTargetsAvailable(false);
    ShaderSourceCompile compile(R"(shader "NoTargets" { alternative { capture { name "grab" } } })");
    setCaptureTargetsAvailable(true);
    EXPECT_EQ(compile.parsed, nullptr);
}

TEST(CapturePassTest, TheCapturePropertySourceAnswersFromTheSheetWithAStableAddress) {
    initializeShaderSystem();
    installShaderCapturePropertySource();
    CapturePropertySource* source = getCapturePropertySource();
    ASSERT_NE(source, nullptr);
    PropertySheet sheet;
    sheet.setFloat(NameId("captureFloat").id, 2.5f);
    float value = 0.0f;
    const float* address = nullptr;
    int32_t kind = -1;
    ASSERT_TRUE(source->findFloat(&sheet, NameId("captureFloat").id, value, address, kind));
    EXPECT_EQ(value, 2.5f);
    EXPECT_EQ(kind, 1);
    // The address from findFloat points into the sheet's own storage, so the new 4.0 shows through
    // it without a second lookup, while value keeps the copied 2.5.
    sheet.setFloat(NameId("captureFloat").id, 4.0f);
    EXPECT_EQ(*address, 4.0f);
    EXPECT_FALSE(source->findFloat(&sheet, NameId("captureMissing").id, value, address, kind));
    getGlobalPropertySheet().setInt(NameId("captureBuffer").id, 9);
    int32_t integer = 0;
    EXPECT_TRUE(source->globalInteger(NameId("captureBuffer").id, integer));
    EXPECT_EQ(integer, 9);
    // The global sheet and the installed source outlive the test, so both are reset for the tests
    // that follow.
    getGlobalPropertySheet().ints.clear();
    setCapturePropertySource(nullptr);
}

} // namespace vireo
