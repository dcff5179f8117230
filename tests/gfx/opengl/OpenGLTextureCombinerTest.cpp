// The desktop OpenGL device's texture-combiner sets and sparse textures: a set is refused for what the
// driver cannot run, two stages combine a texture with a constant colour on Mesa, the texture and colour also
// resolved through a material's property sheet, and a sparse texture's pages are committed where the page
// grid says (through stand-in entry points that record what the driver is asked, since Mesa's software driver
// has no sparse textures).
#include "core/names/NameId.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "gfx/shaders/PropertySheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace vireo {

namespace {

constexpr uint32_t kTextureReplace = 0x01010000u;        // operand A the texture, replace
constexpr uint32_t kPreviousTimesConstant = 0x01000102u; // previous modulated by the constant colour
constexpr uint32_t kConstantReplace = 0x01020000u;       // operand A the constant colour, replace
constexpr uint32_t kMultiplySubtract = 0x0101E100u;      // a three-operand form of kind 3

TextureId solidTexture(GraphicsDevice& device, const Rgba& texel) {
    const TextureId texture = device.createTextureId();
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 16; ++i) {
        pixels.insert(pixels.end(), {texel.r, texel.g, texel.b, texel.a});
    }
    device.uploadTexture2D(texture, 2, pixels.data(), static_cast<int32_t>(pixels.size()), 4, 4,
                           kTextureFormatR8G8B8A8, 1, 0, 0, 0, 0);
    device.setTextureParams(texture, 2, 0, 1, 1, false, 0);
    return texture;
}

TextureUnitState unitWith(TextureId texture) {
    TextureUnitState state;
    state.texture = texture;
    state.settings.flags = 2u | 0x100u;
    state.settings.matrix.setIdentity();
    return state;
}

} // namespace

TEST_F(OpenGLDeviceFixture, ACombinerSetIsRefusedForMoreStagesThanUnitsOrAWordTheDriverCannotRun) {
    GlCapabilities& caps = getGlCapabilities();
    std::vector<TextureEnvironmentRecord> stages(static_cast<size_t>(caps.maxTextureUnits) + 1);
    for (TextureEnvironmentRecord& stage : stages) {
        stage.colorCombiner = kTextureReplace;
        stage.alphaCombiner = kTextureReplace;
    }
    EXPECT_EQ(glDevice().createTextureCombiners(caps.maxTextureUnits + 1, stages.data(), nullptr), nullptr);

    stages[1].colorCombiner = kMultiplySubtract;
    caps.hasCombine3 = 0;
    caps.hasCombine4 = 1;
    EXPECT_EQ(glDevice().createTextureCombiners(2, stages.data(), nullptr), nullptr);
    caps.hasCombine3 = 1;
    TextureCombinerSet* set = glDevice().createTextureCombiners(2, stages.data(), nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->unitCount, 2);
    EXPECT_EQ(set->environments, stages.data());
    glDevice().destroyTextureCombiners(&set);
    EXPECT_EQ(set, nullptr);

    // A stage whose texture property the material does not have.
    PropertySheet values;
    stages[0].textureProperty = NameId("_CombinerMissingTex").id;
    EXPECT_EQ(glDevice().createTextureCombiners(1, stages.data(), &values), nullptr);
    values.getOrCreateTextureEntry(stages[0].textureProperty);
    set = glDevice().createTextureCombiners(1, stages.data(), &values);
    EXPECT_NE(set, nullptr);
    glDevice().destroyTextureCombiners(&set);
}

TEST_F(OpenGLDeviceFixture, TwoStagesModulateTheTextureByTheirConstantColour) {
    const Rgba texel = {200, 100, 50, 255};
    const TextureId texture = solidTexture(*device, texel);
    TextureEnvironmentRecord stages[2];
    stages[0].colorCombiner = kTextureReplace;
    stages[0].alphaCombiner = kTextureReplace;
    stages[1].colorCombiner = kPreviousTimesConstant;
    stages[1].alphaCombiner = kPreviousTimesConstant;
    TextureCombinerSet* set = glDevice().createTextureCombiners(2, stages, nullptr);
    ASSERT_NE(set, nullptr);
    const TextureUnitState units[2] = {unitWith(texture), unitWith(texture)};
    const ColorRGBA colors[2] = {{1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 0.25f, 1.0f}};
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    glDevice().setTextureCombinersWithUnitStates(set, units, colors);
    drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    const Rgba expected = {unorm8(200.0f / 255.0f * 0.5f), 100, unorm8(50.0f / 255.0f * 0.25f), 255};
    for (const Rgba& pixel : readBack()) {
        ASSERT_LE(std::abs(pixel.r - expected.r), 1);
        ASSERT_EQ(pixel.g, expected.g);
        ASSERT_LE(std::abs(pixel.b - expected.b), 1);
        ASSERT_EQ(pixel.a, expected.a);
    }
    // Sending the same set again reaches the driver only for the unit selections and texture transforms.
    installGlCallCounter();
    resetGlCallCounts();
    glDevice().setTextureCombinersWithUnitStates(set, units, colors);
    EXPECT_EQ(getGlCallCount("glTexEnvi"), 0u);
    EXPECT_EQ(getGlCallCount("glTexEnvfv"), 0u);
    EXPECT_EQ(getGlCallCount("glBindTexture"), 0u);
    glDevice().destroyTextureCombiners(&set);
    device->deleteTexture(texture);
}

TEST_F(OpenGLDeviceFixture, AStagesTextureAndConstantColourComeFromTheMaterialsSheet) {
    const TextureId texture = solidTexture(*device, Rgba{255, 128, 64, 255});
    PropertySheet values;
    const int32_t textureProperty = NameId("_CombinerStageTexture").id;
    const int32_t colorProperty = NameId("_CombinerStageColor").id;
    values.setTexture(textureProperty, texture, 2, 4.0f, 4.0f);
    values.vectors[colorProperty] = PropertyVector{0.0f, 0.6f, 1.0f, 1.0f};
    TextureEnvironmentRecord stages[2];
    stages[0].textureProperty = textureProperty;
    stages[0].colorCombiner = kTextureReplace;
    stages[0].alphaCombiner = kTextureReplace;
    // A unit without a texture is off in the fixed-function pipeline: the second stage binds one too (it
    // reads only the previous stage and its constant).
    stages[1].textureProperty = textureProperty;
    stages[1].colorCombiner = kPreviousTimesConstant;
    stages[1].alphaCombiner = kPreviousTimesConstant;
    stages[1].usesConstantColor = 1;
    stages[1].constantColor = StateVector::fromProperty(colorProperty);
    TextureCombinerSet* set = glDevice().createTextureCombiners(2, stages, &values);
    ASSERT_NE(set, nullptr);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    // Nothing is bound by hand: the set binds the sheet's texture on unit 0.
    glDevice().setTextureCombiners(set, &values);
    drawFullScreenQuad(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    const Rgba expected = {0, unorm8(128.0f / 255.0f * 0.6f), 64, 255};
    for (const Rgba& pixel : readBack()) {
        ASSERT_NEAR(pixel.r, expected.r, 1);
        ASSERT_NEAR(pixel.g, expected.g, 1);
        ASSERT_NEAR(pixel.b, expected.b, 1);
        ASSERT_EQ(pixel.a, expected.a);
    }
    glDevice().destroyTextureCombiners(&set);
    device->deleteTexture(texture);
}

namespace {

// What the stand-in sparse entry points were asked.
struct SparseCall {
    int32_t level, x, y, w, h;
    uint8_t commit;
};
std::vector<SparseCall> g_commitments;
std::vector<SparseCall> g_subImages;
int32_t g_sparseLevels = 0;
int32_t g_storageLevels = 0;

void recordStorage(uint32_t, int32_t levels, uint32_t, int32_t, int32_t) {
    g_storageLevels = levels;
}
void recordCommitment(uint32_t, int32_t level, int32_t x, int32_t y, int32_t, int32_t w, int32_t h, int32_t,
                      uint8_t commit) {
    g_commitments.push_back(SparseCall{level, x, y, w, h, commit});
}
void pageSizeOf128(uint32_t, uint32_t, uint32_t, int32_t, int32_t* values) {
    values[0] = 128;
}
void sparseLevelCount(uint32_t, uint32_t, int32_t* values) {
    values[0] = g_sparseLevels;
}
void recordSubImage(uint32_t, int32_t level, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t, uint32_t,
                    const void*) {
    g_subImages.push_back(SparseCall{level, x, y, w, h, 1});
}

} // namespace

class OpenGLSparseTextureTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        saved = gl();
        gl().texStorage2D = recordStorage;
        gl().texPageCommitment = recordCommitment;
        gl().getInternalformativ = pageSizeOf128;
        gl().getTexParameteriv = sparseLevelCount;
        gl().texSubImage2D = recordSubImage;
        getGlCapabilities().hasSparseTextures = 1;
        g_commitments.clear();
        g_subImages.clear();
        g_storageLevels = 0;
    }
    void TearDown() override {
        gl() = saved;
        OpenGLDeviceFixture::TearDown();
    }
    GlDeviceEntryPoints saved;
};

TEST_F(OpenGLSparseTextureTest, ASizeThatIsNotAWholeNumberOfPagesOrFormatAlpha8IsRefused) {
    const TextureId texture = device->createTextureId();
    int32_t page[2] = {0, 0};
    device->createTiledTexture(page, texture, 1000, 1000, kTextureFormatR8G8B8A8, 1, nullptr);
    EXPECT_EQ(page[0], 1);
    EXPECT_EQ(page[1], 1);
    EXPECT_FALSE(glDevice().isSparseTexture(texture));
    glDevice().createSparseTexture(page, texture, 1024, 1024, kTextureFormatA8, 1, 0);
    EXPECT_EQ(page[0], 1);
    EXPECT_FALSE(glDevice().isSparseTexture(texture));
    EXPECT_EQ(g_storageLevels, 0);
    device->deleteTexture(texture);
}

TEST_F(OpenGLSparseTextureTest, PagesAreCommittedOnTheGridAndTheMipTailWhole) {
    const TextureId texture = device->createTextureId();
    int32_t page[2] = {0, 0};
    g_sparseLevels = 2; // levels 0 and 1 are paged, 2 and 3 form the tail
    device->createTiledTexture(page, texture, 512, 256, kTextureFormatR8G8B8A8, 4, nullptr);
    EXPECT_EQ(page[0], 128);
    EXPECT_EQ(page[1], 128);
    EXPECT_EQ(g_storageLevels, 4);
    ASSERT_EQ(g_commitments.size(), 1u);
    EXPECT_EQ(g_commitments[0].level, 2);
    EXPECT_EQ(g_commitments[0].w, 128);
    EXPECT_EQ(g_commitments[0].h, 64);
    EXPECT_EQ(g_commitments[0].commit, 1);

    const std::vector<uint8_t> tile(128 * 128 * 4, 7);
    device->uploadTextureTile(texture, 3, 1, 0, tile.data(), static_cast<int32_t>(tile.size()), 128 * 4);
    ASSERT_EQ(g_commitments.size(), 2u);
    EXPECT_EQ(g_commitments[1].x, 384);
    EXPECT_EQ(g_commitments[1].y, 128);
    EXPECT_EQ(g_commitments[1].w, 128);
    EXPECT_EQ(g_commitments[1].commit, 1);
    ASSERT_EQ(g_subImages.size(), 1u);
    EXPECT_EQ(g_subImages[0].x, 384);
    EXPECT_EQ(g_subImages[0].w, 128);

    // A tile of the tail is only written, at most the level's size; no data releases a page.
    device->uploadTextureTile(texture, 0, 0, 3, tile.data(), static_cast<int32_t>(tile.size()), 128 * 4);
    EXPECT_EQ(g_commitments.size(), 2u);
    ASSERT_EQ(g_subImages.size(), 2u);
    EXPECT_EQ(g_subImages[1].w, 64);
    EXPECT_EQ(g_subImages[1].h, 32);
    device->uploadTextureTile(texture, 1, 0, 1, nullptr, 0, 0);
    ASSERT_EQ(g_commitments.size(), 3u);
    EXPECT_EQ(g_commitments[2].x, 128);
    EXPECT_EQ(g_commitments[2].level, 1);
    EXPECT_EQ(g_commitments[2].commit, 0);

    // Deleting the texture forgets its pages: later tiles do nothing.
    device->deleteTexture(texture);
    EXPECT_FALSE(glDevice().isSparseTexture(texture));
    device->uploadTextureTile(texture, 0, 0, 0, tile.data(), static_cast<int32_t>(tile.size()), 128 * 4);
    EXPECT_EQ(g_subImages.size(), 2u);
}

} // namespace vireo
