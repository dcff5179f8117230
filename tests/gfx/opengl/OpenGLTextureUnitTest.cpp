// The desktop OpenGL device's texture units and texture uploads on Mesa, counted at the driver: a unit's
// cached binding survives only as long as its texture, a cube texture on an unknown unit turns every other
// target off, a bias that is not finite keeps the last one, the combiner words the driver can run, the
// levels an upload starts from within the limits, uploads whose data is shorter than their mip chain,
// immediate mode's primitive count, and the bindings a context keeps after the device drops them.
#include "gfx/device/DeviceGlobals.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlGpuProgram.h"
#include "gfx/opengl/GlTextureUpload.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "support/TextureUploadCases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vireo {

namespace {

TextureId uploadedTexture(GraphicsDevice& device) {
    const TextureId texture = device.createTextureId();
    const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
    device.uploadTexture2D(texture, 2, pixels.data(), static_cast<int32_t>(pixels.size()), 4, 4,
                           kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    return texture;
}

} // namespace

TEST_F(OpenGLDeviceFixture, DeletingATextureForgetsTheUnitsThatHadItBound) {
    const TextureId first = uploadedTexture(*device);
    device->setTexture(2, 3, 0, first, 2, 0.0f);
    installGlCallCounter();
    resetGlCallCounts();
    device->setTexture(2, 3, 0, first, 2, 0.0f);
    EXPECT_EQ(getGlCallCount("glBindTexture"), 0u);
    void* const firstName = findNativeTexture(first);
    device->deleteTexture(first);
    // A driver may hand the freed name out again (binding an unused name makes a texture of it in this
    // profile): the unit must bind it anew.
    const TextureId second = device->createTextureId();
    registerNativeTexture(second, firstName);
    resetGlCallCounts();
    device->setTexture(2, 3, 0, second, 2, 0.0f);
    EXPECT_EQ(getGlCallCount("glBindTexture"), 1u);
    device->deleteTexture(second);
}

TEST_F(OpenGLDeviceFixture, ACubeTextureOnAnUnknownUnitTurnsTheOtherTargetsOff) {
    const TextureId cube = device->createTextureId();
    const std::vector<uint8_t> faces(6 * 2 * 2 * 4, 90);
    device->uploadTextureCube(cube, faces.data(), static_cast<int32_t>(faces.size()), 2 * 2 * 4, 2,
                              kTextureFormatR8G8B8A8, 1, 0, 0);
    device->invalidateState();
    installGlCallCounter();
    resetGlCallCounts();
    device->setTexture(2, 1, 0, cube, 4, 0.0f);
    // The one-, two- and three-dimensional targets off, the cube target on.
    EXPECT_EQ(getGlCallCount("glDisable"), 3u);
    EXPECT_EQ(getGlCallCount("glEnable"), 1u);
    EXPECT_EQ(getGlCallCount("glBindTexture"), 1u);
    device->deleteTexture(cube);
}

TEST_F(OpenGLDeviceFixture, ABiasThatIsNotFiniteKeepsTheLastBias) {
    const TextureId texture = uploadedTexture(*device);
    device->setTexture(2, 0, 0, texture, 2, 0.5f);
    installGlCallCounter();
    resetGlCallCounts();
    device->setTexture(2, 0, 0, texture, 2, std::numeric_limits<float>::infinity());
    device->setTexture(2, 0, 0, texture, 2, std::numeric_limits<float>::quiet_NaN());
    device->setTexture(2, 0, 0, texture, 2, 0.5f);
    EXPECT_EQ(getGlCallCount("glTexEnvf"), 0u);
    device->setTexture(2, 0, 0, texture, 2, -1.0f);
    EXPECT_EQ(getGlCallCount("glTexEnvf"), 1u);
    device->deleteTexture(texture);
}

TEST_F(OpenGLDeviceFixture, ThreeOperandCombinersNeedTheDriversExtendedCombiners) {
    GlCapabilities& caps = getGlCapabilities();
    const uint32_t twoOperand = 0x01010100u;       // texture times previous
    const uint32_t multiplyAdd = 0x0101A100u;      // kind 1
    const uint32_t multiplySubtract = 0x0101E100u; // kind 3
    caps.hasCombine3 = 0;
    caps.hasCombine4 = 1;
    EXPECT_TRUE(glDevice().isCombinerWordSupported(twoOperand));
    EXPECT_TRUE(glDevice().isCombinerWordSupported(multiplyAdd));
    EXPECT_FALSE(glDevice().isCombinerWordSupported(multiplySubtract));
    caps.hasCombine3 = 1;
    EXPECT_TRUE(glDevice().isCombinerWordSupported(multiplySubtract));
    caps.hasCombine3 = 0;
    caps.hasCombine4 = 0;
    EXPECT_FALSE(glDevice().isCombinerWordSupported(multiplyAdd));
}

TEST_F(OpenGLDeviceFixture, AnUploadWhoseDataIsShorterThanItsMipChainIsRefusedWithAReport) {
    texture_upload_cases::runShortUploadCases(*device, getGlCapabilities().has3DTextures != 0);
}

TEST_F(OpenGLDeviceFixture, ImmediateQuadsCountTwoTrianglesEach) {
    drawPlainly(*device);
    drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(glDevice().getImmediatePrimitiveCount(), 2);
    device->immediateBegin(0);
    device->immediateEnd();
    EXPECT_EQ(glDevice().getImmediatePrimitiveCount(), 0);
}

TEST(GlTextureUploadTest, ATextureAboveTheSizeLimitStartsFromTheNextLevelWithOneLoggedHalving) {
    const TextureUploadLevels levels = computeTextureUploadLevels(
        0, kTextureFormatR8G8B8A8, kTextureFormatR8G8B8A8, 13, false, 4096, 4096, 2048, 1.0e12);
    EXPECT_EQ(levels.firstLevel, 1);
    EXPECT_EQ(levels.width, 2048);
    EXPECT_EQ(levels.height, 2048);
    EXPECT_EQ(levels.halvings, 1);
    EXPECT_TRUE(levels.resized);
    EXPECT_EQ(levels.skippedBytes, 4096u * 4096u * 4u);
}

TEST(GlTextureUploadTest, ACompressedUploadNeverStartsBelowOneBlock) {
    const TextureUploadLevels levels =
        computeTextureUploadLevels(3, kTextureFormatDxt1, kTextureFormatDxt1, 5, true, 16, 16, 2048, 1.0e12);
    EXPECT_EQ(levels.firstLevel, 2);
    EXPECT_EQ(levels.width, 4);
    EXPECT_EQ(levels.skippedBytes, 16u / 4 * 16 / 4 * 8 + 8u / 4 * 8 / 4 * 8);
}

TEST(GlTextureUploadTest, ATextureBeyondTheMemoryBudgetIsHalvedUntilItFits) {
    // 256 x 256 x 4 bytes is 256 KB; a budget of 20 KB takes two halvings (64 x 64 is 16 KB).
    const TextureUploadLevels levels = computeTextureUploadLevels(
        0, kTextureFormatR8G8B8A8, kTextureFormatR8G8B8A8, 1, false, 256, 256, 4096, 20.0);
    EXPECT_EQ(levels.width, 64);
    EXPECT_EQ(levels.halvings, 2);
    // Without more source levels the source stays whole: the upload scales it.
    EXPECT_EQ(levels.firstLevel, 0);
    EXPECT_EQ(levels.sourceWidth, 256);
}

TEST(GlTextureUploadTest, BlockCompressedDataIsDecodedForTheSecondColourSpace) {
    int32_t usage = 0;
    EXPECT_TRUE(chooseTextureUploadFormat(kTextureFormatDxt5, usage, 2, true, 8).mustDecompress);
    EXPECT_FALSE(chooseTextureUploadFormat(kTextureFormatDxt5, usage, 1, true, 8).mustDecompress);
    EXPECT_TRUE(chooseTextureUploadFormat(kTextureFormatDxt5, usage, 0, false, 8).mustDecompress);
    EXPECT_FALSE(chooseTextureUploadFormat(kTextureFormatR8G8B8A8, usage, 0, false, 8).mustDecompress);
    // A block format the driver is not given directly is decoded.
    EXPECT_TRUE(chooseTextureUploadFormat(kTextureFormatEtc2Rgba, usage, 0, true, 8).mustDecompress);
}

TEST_F(OpenGLDeviceFixture, DroppingTheBindingsLeavesNoTextureProgramOrBufferOfTheDeviceBound) {
    ASSERT_TRUE(getGlCapabilities().hasArbPrograms);
    constexpr uint32_t kTexture2D = 0x0DE1;
    constexpr uint32_t kFragmentProgram = 0x8804;
    constexpr uint32_t kArrayBufferBinding = 0x8894;
    constexpr uint32_t kElementBufferBinding = 0x8895;
    constexpr uint32_t kTextureUnit0 = 0x84C0;
    const TextureId texture = uploadedTexture(*device);
    device->setTexture(2, 3, 0, texture, 2, 0.0f);
    ArbGpuProgram program("!!ARBfp1.0\nMOV result.color, fragment.color;\nEND\n", kGlProgramArbFragment);
    ASSERT_FALSE(program.failed);
    glDevice().setGpuPrograms(nullptr, &program);
    uint32_t buffers[2] = {};
    const GlDeviceEntryPoints& gl = getGlDeviceEntryPoints();
    gl.genBuffers(2, buffers);
    glDevice().bindArrayBuffer(buffers[0]);
    glDevice().bindElementBuffer(buffers[1]);

    // Through the base: the context switch code knows the device only as a GraphicsDevice.
    device->unbindResources();
    gl.activeTexture(kTextureUnit0 + 3);
    EXPECT_EQ(gl.isEnabled(kTexture2D), 0);
    EXPECT_EQ(gl.isEnabled(kFragmentProgram), 0);
    EXPECT_FALSE(glDevice().isShaderStageActive(2));
    int32_t bound[2] = {-1, -1};
    gl.getIntegerv(kArrayBufferBinding, &bound[0]);
    gl.getIntegerv(kElementBufferBinding, &bound[1]);
    EXPECT_EQ(bound[0], 0);
    EXPECT_EQ(bound[1], 0);
    glDevice().forgetBufferBinding(buffers[0]);
    glDevice().forgetBufferBinding(buffers[1]);
    gl.deleteBuffers(2, buffers);
    glDevice().forgetProgramBindings(&program);
    device->deleteTexture(texture);
}

} // namespace vireo
