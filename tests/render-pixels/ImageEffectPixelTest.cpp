// The image-effect chain of a camera on desktop OpenGL on Mesa: a table of chains (two final effects, an
// opaque-stage effect before a final one, a single effect, an opaque-stage effect alone whose image the
// final stage copies with the default blit) over a camera that clears to a colour; every effect blits its
// source into its destination through a material, and the back buffer read back must hold the colour the
// test computes by applying the effects in order on the CPU. The effects' sources and destinations are
// checked as they run (each reads what the one before wrote, the last writes the back buffer), every
// temporary goes back to the pool, and a blit of a pass the material lacks is refused. Also: after an
// effect that lowers the range, later effects write ordinary targets; a chain run inside an effect puts
// the outer run's state back.
#include "render/ImageEffectChain.h"

#include "render-pixels/RenderPixelWorld.h"
#include "support/ReportCapture.h"
#include "support/ShaderDrawing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vireo {

namespace {

// A fixed-function copy of the source texture through one combine expression.
std::string imageEffectShader(const char* name, const char* combine) {
    return std::string("shader \"") + name +
           "\" { properties { _MainTex (\"Source\", 2d) = \"white\" scale (\"Scale\", colour) = (0.5, 0.5, "
           "0.5, 1) }\n alternative { pass { cull off depthtest always depthwrite off\n stage _MainTex { " +
           combine + " } } } }";
}

struct EffectColour {
    float r, g, b, a;
};

struct ImageEffectRun {
    std::string name;
    RenderTargetTexture* source;
    RenderTargetTexture* destination;
};

std::vector<ImageEffectRun>& imageEffectRuns() {
    static std::vector<ImageEffectRun> runs;
    return runs;
}

// The material each effect blits with, by effect.
Material* g_halveMaterial = nullptr;
Material* g_invertMaterial = nullptr;

void halveEffect(Component*, RenderTargetTexture* source, RenderTargetTexture* destination) {
    imageEffectRuns().push_back({"halve", source, destination});
    blitWithMaterial(source, destination, g_halveMaterial, -1, true);
}

void invertEffect(Component*, RenderTargetTexture* source, RenderTargetTexture* destination) {
    imageEffectRuns().push_back({"invert", source, destination});
    blitWithMaterial(source, destination, g_invertMaterial, -1, true);
}

EffectColour halve(EffectColour c) {
    return {c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a};
}

EffectColour invert(EffectColour c) {
    return {1.0f - c.r, 1.0f - c.g, 1.0f - c.b, 1.0f - c.a};
}

struct ChainEffect {
    ImageEffectCallback callback;
    const char* name;
    bool opaqueStage;
    EffectColour (*apply)(EffectColour);
};

struct ImageEffectChainCase {
    const char* name;
    std::vector<ChainEffect> effects;
};

const ChainEffect kHalveFinal{&halveEffect, "halve", false, &halve};
const ChainEffect kInvertFinal{&invertEffect, "invert", false, &invert};
const ChainEffect kInvertOpaque{&invertEffect, "invert", true, &invert};

std::vector<ImageEffectChainCase> imageEffectChainCases() {
    return {
        {"TwoFinalEffectsRunInTheOrderTheyWereAdded", {kHalveFinal, kInvertFinal}},
        {"TheOpaqueStageEffectRunsBeforeTheFinalOne", {kHalveFinal, kInvertOpaque}},
        {"ASingleEffectWritesTheBackBufferStraightFromTheSceneTarget", {kInvertFinal}},
        {"AnOpaqueEffectAloneIsCopiedIntoTheBackBufferByTheDefaultBlit", {kInvertOpaque}},
    };
}

Shader* g_copyShader = nullptr;

Shader* imageEffectShaderByName(const char* name) {
    return std::string(name) == kDefaultBlitShaderName ? g_copyShader : nullptr;
}

constexpr EffectColour kBackground{0.8f, 0.4f, 0.2f, 1.0f};

} // namespace

class ImageEffectPixelTest : public RenderPixelWorld {
protected:
    void SetUp() override {
        RenderPixelWorld::SetUp();
        imageEffectRuns().clear();
        const RendererType renderer = device->rendererType;
        g_halveMaterial = world.materialFor(world.shaderFromSource(
            imageEffectShader("Test/Halve", "combine texture * constant constant [scale]"), renderer));
        g_invertMaterial = world.materialFor(
            world.shaderFromSource(imageEffectShader("Test/Invert", "combine inverse texture"), renderer));
        g_copyShader =
            world.shaderFromSource(imageEffectShader(kDefaultBlitShaderName, "combine texture"), renderer);
        setShaderByNameLookup(&imageEffectShaderByName);
    }
    void TearDown() override {
        setShaderByNameLookup(nullptr);
        g_halveMaterial = nullptr;
        g_invertMaterial = nullptr;
        g_copyShader = nullptr;
        imageEffectRuns().clear();
        RenderPixelWorld::TearDown();
    }

    Camera* makeClearingCamera() {
        Camera* camera = makeCamera();
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor({kBackground.r, kBackground.g, kBackground.b, kBackground.a});
        return camera;
    }

    void expectEveryPixel(const char* name, const EffectColour& expected) {
        const std::vector<Rgba> pixels = readBack();
        const uint8_t want[4] = {unorm8(expected.r), unorm8(expected.g), unorm8(expected.b),
                                 unorm8(expected.a)};
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint8_t got[4] = {pixels[i].r, pixels[i].g, pixels[i].b, pixels[i].a};
            for (int k = 0; k < 4; ++k) {
                ASSERT_LE(std::abs(int(got[k]) - int(want[k])), 2)
                    << name << " pixel " << i << " channel " << k << ": got " << int(got[k]) << ", want "
                    << int(want[k]);
            }
        }
    }
};

TEST_F(ImageEffectPixelTest, EveryChainLeavesTheColourOfItsEffectsAppliedInOrder) {
    ASSERT_NE(g_halveMaterial, nullptr);
    ASSERT_NE(g_invertMaterial, nullptr);
    for (const ImageEffectChainCase& c : imageEffectChainCases()) {
        imageEffectRuns().clear();
        Camera* camera = makeClearingCamera();
        // The opaque stage runs first, then the final stage; each in the order of addition.
        EffectColour expected = kBackground;
        std::vector<std::string> order;
        for (bool opaque : {true, false}) {
            for (const ChainEffect& effect : c.effects) {
                if (effect.opaqueStage == opaque) {
                    expected = effect.apply(expected);
                    order.push_back(effect.name);
                }
            }
        }
        for (const ChainEffect& effect : c.effects) {
            camera->addImageEffect({camera, effect.callback, false, effect.opaqueStage});
        }
        device->clear(kClearColor | kClearDepth, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 0);
        camera->render(kCameraRenderActivateTarget, nullptr, nullptr);
        device->finishRendering();
        expectEveryPixel(c.name, expected);

        const std::vector<ImageEffectRun>& runs = imageEffectRuns();
        ASSERT_EQ(runs.size(), order.size()) << c.name;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].name, order[i]) << c.name;
            EXPECT_NE(runs[i].source, nullptr) << c.name << " effect " << i;
            EXPECT_NE(runs[i].source, runs[i].destination) << c.name << " effect " << i;
            if (i > 0) {
                EXPECT_EQ(runs[i].source, runs[i - 1].destination) << c.name << " effect " << i;
            }
        }
        bool finalEffects = false;
        for (const ChainEffect& effect : c.effects) {
            finalEffects |= !effect.opaqueStage;
        }
        if (finalEffects) {
            EXPECT_EQ(runs.back().destination, nullptr)
                << c.name << ": the last effect writes the back buffer";
        }
        EXPECT_EQ(getRenderTargetPool()->getUsedCount(), 0) << c.name;
        const ImageEffectChain& chain = camera->getRenderContext()->imageEffects;
        EXPECT_EQ(chain.sceneTarget, nullptr) << c.name;
        EXPECT_EQ(chain.secondTarget, nullptr) << c.name;
        deleteObject(camera->getEntity());
    }
}

namespace {

std::vector<RenderTargetTexture*>& recordedDestinations() {
    static std::vector<RenderTargetTexture*> destinations;
    return destinations;
}

void recordingEffect(Component*, RenderTargetTexture*, RenderTargetTexture* destination) {
    recordedDestinations().push_back(destination);
}

bool g_innerRunSawRunning = false;
bool g_outerRunningAfterInner = false;

void innerEffect(Component*, RenderTargetTexture*, RenderTargetTexture*) {
    g_innerRunSawRunning = isImageEffectRunning();
}

// Runs a chain of its own while the outer chain's effect runs.
void nestingEffect(Component*, RenderTargetTexture* source, RenderTargetTexture*) {
    ImageEffectChain inner;
    // An opaque-stage run reads the outer source and gives back nothing of the chain's own.
    inner.addEffect({nullptr, &innerEffect, false, true});
    inner.sceneTarget = source;
    inner.run(nullptr, false, true, false, false);
    inner.sceneTarget = nullptr;
    inner.freeStorage();
    g_outerRunningAfterInner = isImageEffectRunning();
}

} // namespace

TEST_F(ImageEffectPixelTest, AfterAnEffectThatLowersTheRangeEveryLaterEffectWritesAnOrdinaryTarget) {
    // Mesa's desktop OpenGL renders into half-float textures.
    ASSERT_TRUE(device->isRenderTextureFormatSupported(device->getDefaultHDRColorFormat()));
    Camera* camera = makeClearingCamera();
    getQueuedRenderableRegistry()->setCurrentCamera(camera);
    recordedDestinations().clear();
    ImageEffectChain chain;
    chain.addEffect({nullptr, &recordingEffect, false, false});
    chain.addEffect({nullptr, &recordingEffect, true, false});
    chain.addEffect({nullptr, &recordingEffect, false, false});
    chain.addEffect({nullptr, &recordingEffect, false, false});
    chain.prepare(true, true, 1);
    ASSERT_NE(chain.sceneTarget, nullptr);
    EXPECT_EQ(chain.sceneTarget->format, device->getDefaultHDRColorFormat());
    chain.run(nullptr, true, false, false, true);
    ASSERT_EQ(recordedDestinations().size(), 4u);
    EXPECT_EQ(recordedDestinations()[0]->format, device->getDefaultHDRColorFormat());
    EXPECT_EQ(recordedDestinations()[1]->format, device->getDefaultColorFormat());
    EXPECT_EQ(recordedDestinations()[2]->format, device->getDefaultColorFormat());
    EXPECT_EQ(recordedDestinations()[3], nullptr);
    EXPECT_EQ(getRenderTargetPool()->getUsedCount(), 0);
    chain.freeStorage();
}

TEST_F(ImageEffectPixelTest, AChainRunInsideAnEffectRestoresTheOuterRunsState) {
    Camera* camera = makeClearingCamera();
    getQueuedRenderableRegistry()->setCurrentCamera(camera);
    g_innerRunSawRunning = false;
    g_outerRunningAfterInner = false;
    ImageEffectChain chain;
    chain.addEffect({nullptr, &nestingEffect, false, false});
    chain.prepare(true, false, 1);
    chain.run(nullptr, true, false, false, false);
    EXPECT_TRUE(g_innerRunSawRunning);
    EXPECT_TRUE(g_outerRunningAfterInner);
    EXPECT_FALSE(isImageEffectRunning());
    EXPECT_EQ(getRenderTargetPool()->getUsedCount(), 0);
    chain.freeStorage();
}

TEST_F(ImageEffectPixelTest, ABlitOfAPassTheMaterialLacksIsReportedAndDrawsNothing) {
    RenderTargetTexture* source = getRenderTargetPool()->getTemporary(kWidth, kHeight, 0, 0, 0, 0, 1);
    ASSERT_NE(source, nullptr);
    RenderTargetTexture::setActive(source, 0, -1, 0);
    device->clear(kClearColor, {0.2f, 0.6f, 1.0f, 1.0f}, 1.0f, 0);
    RenderTargetTexture::setActive(nullptr, 0, -1, 0);
    device->clear(kClearColor, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    ReportCapture reports;
    blitWithMaterial(source, nullptr, g_invertMaterial, 1, true);
    EXPECT_TRUE(reports.contains("pass the material does not have"));
    device->finishRendering();
    expectEveryPixel("refused pass", {0.0f, 0.0f, 1.0f, 1.0f});
    // The one pass it has draws the inverse of the source.
    blitWithMaterial(source, nullptr, g_invertMaterial, 0, true);
    device->finishRendering();
    expectEveryPixel("pass 0", {0.8f, 0.4f, 0.0f, 0.0f});
    getRenderTargetPool()->releaseTemporary(source);
}

} // namespace vireo
