// The splash screen, the drawn cursor and the screen material on desktop OpenGL on Mesa, over a 256 x 192
// framebuffer: the splash pictures come from a built-in package that the test writes with the package
// writer; the drawn splash (whole frame, at full brightness and half-way through its fade), the veil over
// a frame half-way through its time and gone after it, and a missing picture (nothing drawn, no frame
// begun) are read back against pixels the test computes from the pictures' texels and the layout; a
// software cursor is read back at the mouse position less its hot spot; the screen material carries the
// screen's size and draws. Also: the runtime options' two switches, and the scene splash's camera and its
// two picture quads once it starts.
#include "platform/CursorManager.h"
#include "platform/ScreenDrawing.h"
#include "platform/ScreenManager.h"
#include "platform/SplashScreen.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/ScreenTexture.h"
#include "gfx/textures/SplashPictures.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "host/HostTestSupport.h"
#include "input/InputManager.h"
#include "input/KeyCodes.h"
#include "render-pixels/RenderPixelWorld.h"
#include "resources/BuiltinResources.h"
#include "resources/ResourceDatabase.h"
#include "resources/RuntimeOptions.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"
#include "world/components/ComponentRules.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Both sizes are even, so the integer halves expectedSplash takes, 128 and 96, are the exact
// centre of the screen.
constexpr int32_t kSplashTestWidth = 256;
constexpr int32_t kSplashTestHeight = 192;

// The time the splash code sees. SetUp sets it to 100.0 before the splash timer starts and the
// tests only add to it, so what a test adds is the time elapsed since the start, whatever the
// machine's speed.
double g_splashTestNow = 0.0;
double splashTestClock() {
    return g_splashTestNow;
}

// The screen of the test: the framebuffer's size, the cursor inside the window.
class SplashTestScreen : public ScreenManager {
public:
    int32_t getWidth() override { return kSplashTestWidth; }
    int32_t getHeight() override { return kSplashTestHeight; }
    bool isCursorInsideWindow() override { return true; }
};
// Handed to setScreenManagerFactory; createScreenManager then makes the test's screen through it,
// and TearDown destroys that screen before it clears the factory.
ScreenManager* makeSplashTestScreen() {
    return VIREO_NEW(SplashTestScreen, kMemLabelScreenManager);
}

// Run by world.start. The runtime options, mesh, mesh link and unskinned renderer classes are here
// because the tests create or look up objects of them.
void splashPixelRegisterClasses() {
    registerEnableableComponentClass();
    registerRendererClass();
    registerCameraClassRecord();
    registerTextureClasses();
    registerSkyMaterialOverrideClass();
    registerRuntimeOptionsClass();
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
}

// Adds the handlers of the renderer and mesh link, which the scene splash's quads carry, to those
// shared by the render pixel tests.
void splashPixelRegisterHandlers() {
    renderPixelRegisterHandlers();
    registerUnskinnedRendererMessageHandlers();
    registerMeshLinkMessageHandlers();
}

// Channels run from 0 to 1 and stay floats through every blend; they are rounded to bytes only
// when expectScreen compares them.
struct SplashColour {
    float r, g, b, a;
};

// The framebuffer as the test expects it, in screen rows from the top.
class ExpectedScreen {
public:
    explicit ExpectedScreen(SplashColour clear)
        : pixels(static_cast<size_t>(kSplashTestWidth * kSplashTestHeight), clear) {}
    // A picture's texels times grey, blended by their alpha, with its top-left corner at (left, top).
    void drawPicture(int picture, int32_t left, int32_t top, float grey) {
        // Grey scales red, green and blue but not alpha, so a fading picture gets darker without
        // letting more of the background through: a texel of 200 with alpha 255 at grey 0.5 gives
        // a colour of about 0.39 that still covers fully.
        const SplashPictureSpec& spec = kSplashPictures[picture];
        for (int32_t row = 0; row < spec.height; ++row) {
            for (int32_t column = 0; column < spec.width; ++column) {
                uint8_t texel[4];
                // The picture's top row is its last stored row.
                splashPictureTexel(picture, column, spec.height - 1 - row, texel);
                blend(left + column, top + row,
                      {texel[0] / 255.0f * grey, texel[1] / 255.0f * grey, texel[2] / 255.0f * grey,
                       texel[3] / 255.0f});
            }
        }
    }
    void blend(int32_t x, int32_t y, SplashColour source) {
        // Pixels outside the screen are dropped, as the framebuffer would clip them, so a picture
        // may hang over an edge without writing into a neighbouring row.
        if (x < 0 || y < 0 || x >= kSplashTestWidth || y >= kSplashTestHeight) {
            return;
        }
        SplashColour& d = pixels[static_cast<size_t>(y * kSplashTestWidth + x)];
        // The source's alpha weighs all four channels, alpha included, as the framebuffer's
        // blending does. A source of alpha 0.5 over an opaque pixel therefore leaves 0.5 * 0.5 + 1
        // * 0.5 = 0.75, not 1, and the read-back alpha has to match that.
        const float a = source.a;
        d = {source.r * a + d.r * (1 - a), source.g * a + d.g * (1 - a), source.b * a + d.b * (1 - a),
             source.a * a + d.a * (1 - a)};
    }
    void blendEverywhere(SplashColour source) {
        for (int32_t y = 0; y < kSplashTestHeight; ++y) {
            for (int32_t x = 0; x < kSplashTestWidth; ++x) {
                blend(x, y, source);
            }
        }
    }
    // Does no range check, unlike blend; the caller must stay inside the screen.
    SplashColour at(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y * kSplashTestWidth + x)];
    }

    // Row by row from the top, 256 to a row: pixel (3, 2) is element 2 * 256 + 3 = 515.
    std::vector<SplashColour> pixels;
};

} // namespace

// Runs each test on a larger framebuffer with a fixed clock, its own screen manager and an index
// of built-in resources. A test normally calls writeSplashPackage first, then moves the clock,
// draws, and compares readScreen with an ExpectedScreen.
class SplashScreenPixelTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        // A failure here ends SetUp and skips the test's body, so the steps below can rely on a
        // device.
        ASSERT_NE(device, nullptr);
        enlargeFramebuffer();
        installOpenGLShaderBackEnds();
        // Kept so that TearDown can put back the device that was current before the test.
        previous = getGraphicsDevice();
        setGraphicsDevice(device);
        world.start(splashPixelRegisterClasses, splashPixelRegisterHandlers);
        startRenderLoop();
        getQueuedRenderableRegistry()->windowRect = {0.0f, 0.0f, static_cast<float>(kSplashTestWidth),
                                                     static_cast<float>(kSplashTestHeight)};
        // The factory must be in place before createScreenManager, which would otherwise not make
        // the test's screen.
        setScreenManagerFactory(makeSplashTestScreen);
        createScreenManager();
        // The clock is replaced and set before the timer starts, so that the timer's start is
        // 100.0 and not a real time.
        setSplashClock(splashTestClock);
        g_splashTestNow = 100.0;
        startSplashTimer();
        ASSERT_NE(createResourceDatabase(), nullptr);
        // The index has no test pictures yet; writeSplashPackage fills it once the package exists.
        createBuiltinResourceIndex();
    }
    // Undoes SetUp largely in reverse. The index goes before the database it reads from, and the
    // earlier device is put back before the base fixture takes down its own.
    void TearDown() override {
        destroyCursorManager();
        destroyBuiltinResourceIndex();
        setSplashClock(nullptr);
        destroyScreenManager();
        setScreenManagerFactory(nullptr);
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
        world.stop(stopRenderLoop);
        destroyResourceDatabase();
        setGraphicsDevice(previous);
        OpenGLDeviceFixture::TearDown();
    }

    // Gives the base fixture's two renderbuffers new storage in place; they stay attached to the
    // framebuffer, so nothing has to be attached again. The colour buffer has eight bits of alpha
    // because expectScreen compares alpha too.
    void enlargeFramebuffer() {
        const GlFunctionTable& gl = getGlFunctionTable();
        gl.bindRenderbuffer(kGlRenderbuffer, renderbuffers[0]);
        gl.renderbufferStorage(kGlRenderbuffer, kGlRgba8, kSplashTestWidth, kSplashTestHeight);
        gl.bindRenderbuffer(kGlRenderbuffer, renderbuffers[1]);
        gl.renderbufferStorage(kGlRenderbuffer, kGlDepth24Stencil8, kSplashTestWidth, kSplashTestHeight);
        ASSERT_EQ(gl.checkFramebufferStatus(kGlFramebuffer), kGlFramebufferComplete);
        // The device keeps its own record of the screen size and viewport, which the new storage
        // does not change, so both are set here.
        device->setScreenSize(kSplashTestWidth, kSplashTestHeight);
        device->setViewport(0, 0, kSplashTestWidth, kSplashTestHeight);
    }

    // The built-in package with the pictures (all but the one left out), and the index over it.
    void writeSplashPackage(int leftOut = -1) {
        // Works in a fixed order: make the textures, write them out, point the built-in path at
        // the file, delete the textures, fill the index. A picture found later thus comes from the
        // package and not from an object left in memory. The default of -1 matches no picture, so
        // all are written.
        PackageWriter writer;
        std::vector<Texture2D*> made;
        for (int picture = 0; picture < kSplashPictureCount; ++picture) {
            if (picture == leftOut) {
                continue;
            }
            Texture2D* texture = makeSplashPictureTexture(picture);
            ASSERT_NE(texture, nullptr);
            // The textures share one class, so its type is described once, from the first texture
            // made, even when picture 0 is the one left out.
            if (made.empty()) {
                writer.addClassType(*texture);
            }
            // Each picture is stored under its own local id from the table, so leaving one out
            // does not shift the ids of the others.
            writer.addLiveObject(kSplashPictures[picture].localId, *texture);
            made.push_back(texture);
        }
        const std::string file = scratch / "builtin.pkg";
        ASSERT_TRUE(writePackageBytesToFile(writer.write(), file.c_str()));
        getResourceDatabase()->setPathAlias(kBuiltinResourcesPackagePath, file);
        // The writer is given the live objects, so they are deleted only after write has produced
        // the bytes.
        for (Texture2D* texture : made) {
            deleteObject(texture);
        }
        getBuiltinResourceIndex()->fill();
    }

    std::vector<Rgba> readScreen() {
        std::vector<Rgba> read(static_cast<size_t>(kSplashTestWidth * kSplashTestHeight));
        // An EXPECT and not an ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(device->readPixels(0, 0, kSplashTestWidth, kSplashTestHeight, read.data()));
        return read;
    }
    void clearScreen(SplashColour colour) {
        device->setViewport(0, 0, kSplashTestWidth, kSplashTestHeight);
        // Clears the colour only; depth and stencil keep what they held.
        device->clear(kClearColor, ColorRGBA{colour.r, colour.g, colour.b, colour.a}, 1.0f, 0);
    }

    // Every pixel within tolerance of the expected one; the framebuffer's rows count from the bottom.
    static void expectScreen(const std::vector<Rgba>& read, const ExpectedScreen& expected, int tolerance,
                             const char* what) {
        // Stops after five wrong pixels, so a picture in the wrong place does not report thousands
        // of failures.
        int mismatches = 0;
        for (int32_t y = 0; y < kSplashTestHeight && mismatches < 5; ++y) {
            for (int32_t x = 0; x < kSplashTestWidth && mismatches < 5; ++x) {
                const SplashColour want = expected.at(x, y);
                const Rgba got =
                    read[static_cast<size_t>((kSplashTestHeight - 1 - y) * kSplashTestWidth + x)];
                const int channels[4][2] = {{got.r, unorm8(want.r)},
                                            {got.g, unorm8(want.g)},
                                            {got.b, unorm8(want.b)},
                                            {got.a, unorm8(want.a)}};
                for (const auto& channel : channels) {
                    // A tolerance of 1 allows for the framebuffer rounding to bytes after each
                    // blend while the expected colour stays a float. Tests that expect an
                    // untouched frame pass 0.
                    if (std::abs(channel[0] - channel[1]) > tolerance) {
                        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") has " << int(got.r)
                                      << " " << int(got.g) << " " << int(got.b) << " " << int(got.a)
                                      << ", expected " << int(unorm8(want.r)) << " " << int(unorm8(want.g))
                                      << " " << int(unorm8(want.b)) << " " << int(unorm8(want.a));
                        ++mismatches;
                        // Leaves the channel loop, so a pixel counts once however many of its
                        // channels are wrong.
                        break;
                    }
                }
            }
        }
    }

    // The drawn splash over a black screen at the grey level.
    static ExpectedScreen expectedSplash(float grey) {
        // The splash's own clear is black with alpha 0, so where no picture lies the alpha read
        // back must be 0 as well.
        ExpectedScreen expected({0.0f, 0.0f, 0.0f, 0.0f});
        // The placements are blended in table order, a later one over an earlier one. An offset is
        // the distance from the screen's centre back to the picture's corner: an offsetX of 10
        // puts the left edge at 128 - 10 = 118.
        for (const SplashPlacement& place : kSplashPlacements) {
            expected.drawPicture(place.picture, kSplashTestWidth / 2 - static_cast<int32_t>(place.offsetX),
                                 kSplashTestHeight / 2 - static_cast<int32_t>(place.offsetY), grey);
        }
        return expected;
    }

    MaterialTestWorld world;
    GraphicsDevice* previous = nullptr;
    // Holds the directory the package file is written to, so it has to outlive the resource
    // database's use of that file.
    HostTestScratch scratch;
};

TEST_F(SplashScreenPixelTest, TheDrawnSplashIsAFrameOfItsPicturesAroundTheScreenCentre) {
    writeSplashPackage();
    // Grey shows up wherever the splash fails to clear: the expected screen has black around the
    // pictures.
    clearScreen({0.3f, 0.3f, 0.3f, 1.0f});
    drawSplashScreen(true);
    expectScreen(readScreen(), expectedSplash(1.0f), 1, "at the start");
}

TEST_F(SplashScreenPixelTest, HalfWayThroughItsFadeTheSplashIsDrawnAtHalfBrightness) {
    writeSplashPackage();
    // Half of the fade's length past its start, the point where the expected grey takes a blend
    // factor of 0.5.
    g_splashTestNow += kSplashFadeStartSeconds + kSplashFadeLengthSeconds / 2.0;
    drawSplashScreen(true);
    expectScreen(readScreen(), expectedSplash(smoothstepBlend(1.0f, 0.0f, 0.5f)), 1, "half-way");
}

TEST_F(SplashScreenPixelTest, TheVeilFadesOutOverTheFirstFramesAndThenDrawsNothing) {
    writeSplashPackage();
    const SplashColour frame{0.2f, 0.4f, 0.6f, 1.0f};
    // The veil starts to fade after its delay, so this is the middle of its fade. At an alpha of
    // 0.5 the frame's red goes from 0.2 to 0.1 and its alpha from 1 to 0.75.
    g_splashTestNow += kSplashOverlayDelaySeconds + kSplashOverlayDurationSeconds / 2.0;
    clearScreen(frame);
    drawSplashScreen(false);
    ExpectedScreen veiled(frame);
    veiled.blendEverywhere({0.0f, 0.0f, 0.0f, smoothstepBlend(1.0f, 0.0f, 0.5f)});
    expectScreen(readScreen(), veiled, 1, "half-way");
    // A whole duration more brings the clock to one and a half durations after the delay, well
    // past the end.
    g_splashTestNow += kSplashOverlayDurationSeconds;
    // The first veil has darkened the frame, so it must be cleared again before checking that
    // nothing more is drawn.
    clearScreen(frame);
    drawSplashScreen(false);
    expectScreen(readScreen(), ExpectedScreen(frame), 0, "after its time");
}

TEST_F(SplashScreenPixelTest, AMissingPictureDrawsNothingAndBeginsNoFrame) {
    // Only one picture is left out; the others are in the package, yet none of them may appear.
    writeSplashPackage(kSplashRule);
    const SplashColour frame{0.2f, 0.4f, 0.6f, 1.0f};
    clearScreen(frame);
    ReportCapture reports;
    // Both forms are tried, the whole frame and the veil. The frame's colour must survive both,
    // which also shows that the whole-frame form did not clear.
    drawSplashScreen(true);
    drawSplashScreen(false);
    EXPECT_TRUE(reports.contains(kSplashPictures[kSplashRule].name));
    expectScreen(readScreen(), ExpectedScreen(frame), 0, "without the rule");
}

TEST_F(SplashScreenPixelTest, TheRuntimeOptionsDecideWhetherAndInWhichFormTheSplashShows) {
    writeSplashPackage();
    EXPECT_FALSE(shouldShowSplash()) << "no runtime options: no splash";
    auto* options =
        static_cast<RuntimeOptions*>(createRuntimeOptionsObject(kMemLabelObject, kCreateRegistered));
    // The slot's earlier object is put back at the end, before the options are deleted, so the
    // table never points at a deleted object.
    Object* previousOptions = getManagerFromTable(kManagerSlotRuntimeOptions);
    setManagerInTable(kManagerSlotRuntimeOptions, options);
    EXPECT_FALSE(shouldShowSplash()) << "the build's default leaves the splash out";
    const SplashColour frame{0.2f, 0.4f, 0.6f, 1.0f};
    // At the end of the delay the veil is still at full strength, so if it were drawn by mistake
    // the whole frame would turn black.
    g_splashTestNow += kSplashOverlayDelaySeconds;
    clearScreen(frame);
    drawStartupOverlays();
    expectScreen(readScreen(), ExpectedScreen(frame), 0, "no splash");
    // The scene splash instead: the drawn splash draws nothing.
    options->switch8 = 0;
    // With switch8 at 0 the splash shows, and switch5 chooses its form: 1 for the scene, 0 for the
    // drawn one.
    options->switch5 = 1;
    EXPECT_TRUE(shouldShowSplash());
    EXPECT_TRUE(shouldUseSceneSplash());
    drawSplashScreen(true);
    drawStartupOverlays();
    // The screen was not cleared again, so this covers both calls above: neither the frame nor the
    // veil may have touched it.
    expectScreen(readScreen(), ExpectedScreen(frame), 0, "the scene splash");
    // The drawn splash: the veil covers the first frame.
    options->switch5 = 0;
    EXPECT_FALSE(shouldUseSceneSplash());
    drawStartupOverlays();
    // The veil has an alpha of 1 here, so nothing of the frame remains and the result is exact:
    // 0.2 * (1 - 1) = 0 for red, and an alpha of 1.
    expectScreen(readScreen(), ExpectedScreen({0.0f, 0.0f, 0.0f, 1.0f}), 0, "the veil");
    setManagerInTable(kManagerSlotRuntimeOptions, previousOptions);
    deleteObject(options);
}

TEST_F(SplashScreenPixelTest, TheSceneSplashIsACameraWithTwoPictureQuadsStartedAtTheNextFrameEnd) {
    writeSplashPackage();
    // Set up before the scene is built and destroyed at the end of the test; the fixture does not
    // do either.
    createComponentRules();
    createSplashScene();
    Entity* splash = getSplashSceneEntity();
    ASSERT_NE(splash, nullptr);
    auto* camera = static_cast<Camera*>(splash->findComponentDerivedFrom(Camera::kClassId));
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->backgroundColor.r, kSplashSceneGrey);
    EXPECT_FLOAT_EQ(camera->backgroundColor.a, 0.0f);
    // Creating the scene only builds the entity and its camera; the first updateSplashScene starts
    // it and makes the quads.
    EXPECT_FALSE(isSplashSceneStarted());
    {
        // The built-in quad mesh is not in the test's package.
        ReportCapture reports;
        updateSplashScene();
    }
    EXPECT_TRUE(isSplashSceneStarted());
    // Two quads, each of the screen shader with its picture, left at the world place the camera gave them.
    DynamicArray<Object*> renderers(kMemLabelTemp);
    findObjectsOfClass(UnskinnedRenderer::kClassId, &renderers, true);
    ASSERT_EQ(renderers.size(), 2u);
    // Gathers the texture of each quad, since the renderers may be found in either order.
    std::vector<Object*> shown;
    for (Object* object : renderers) {
        auto* renderer = static_cast<UnskinnedRenderer*>(object);
        auto* material = static_cast<Material*>(renderer->getMaterialReference(0).resolve());
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->getShaderOrDefault(), getScreenShader());
        shown.push_back(material->getTexture(NameId(kScreenTexturePropertyName).id));
        Entity* quad = renderer->getEntity();
        // No parent means that the quad has been detached from the camera and would not follow it.
        EXPECT_EQ(static_cast<Transform*>(quad->getTransform())->getParent(), nullptr);
        EXPECT_NE(quad->findComponentDerivedFrom(MeshLink::kClassId), nullptr);
    }
    for (int picture : {kSplashEmblem, kSplashTitle}) {
        Object* texture = getBuiltinResourceIndex()->find(Texture2D::kClassId, kSplashPictures[picture].name);
        ASSERT_NE(texture, nullptr);
        // Exactly one match for each of two pictures among two quads rules out both quads showing
        // the same one.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), texture), 1) << kSplashPictures[picture].name;
    }
    // Before its time the splash keeps running.
    g_splashTestNow += kSplashDurationSeconds / 2.0;
    updateSplashScene();
    EXPECT_TRUE(isSplashSceneStarted());
    destroyComponentRules();
}

TEST_F(SplashScreenPixelTest, TheSoftwareCursorIsDrawnDownwardFromTheMouseLessItsHotSpot) {
    // The key name tables are made before the input manager and released after it is deleted.
    initializeKeyNameTables();
    auto* input = static_cast<InputManager*>(createInputManager(kMemLabelObject, kCreateRegistered));
    Object* previousInput = getManagerFromTable(kManagerSlotInput);
    setManagerInTable(kManagerSlotInput, input);
    // The fractions are deliberate input: they show how the cursor's position is brought to whole
    // pixels.
    input->setMousePosition({20.7f, 100.2f});
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(8, 8, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    for (int32_t i = 0; i < 64; ++i) {
        uint8_t* texel = texture->getPixelData() + 4 * i;
        // Red rises by 4 and blue falls by 3 from texel to texel, staying within 0 to 252 and 66
        // to 255, so all 64 texels differ and a flipped or shifted cursor can't match. The alpha
        // of 255 keeps blending exact.
        const uint8_t value[4] = {static_cast<uint8_t>(i * 4), 90, static_cast<uint8_t>(255 - i * 3), 255};
        std::memcpy(texel, value, 4);
    }
    // Point filtering keeps each texel on one pixel without mixing in its neighbours, which the
    // comparison with tolerance 0 needs.
    texture->settings.filterMode = kTextureFilterPoint;
    texture->upload();
    texture->applySettings();
    // The hot spot is counted from the picture's top-left corner, so its 3 moves the top edge up
    // from the mouse.
    setCursor(texture, 2.0f, 3.0f, kCursorModeSoftware);
    const SplashColour frame{0.1f, 0.1f, 0.1f, 1.0f};
    clearScreen(frame);
    drawSoftwareCursor();
    // Window rows count from the bottom as the mouse does: x = 20.7 - 2 -> 18, the top edge
    // 100.2 + 3 -> 103, so texel row r (row 0 the picture's bottom) lands on window row 95 + r.
    ExpectedScreen expected(frame);
    for (int32_t r = 0; r < 8; ++r) {
        for (int32_t c = 0; c < 8; ++c) {
            const int32_t i = r * 8 + c;
            // Converts the window row to a row from the top: r = 0 lands on 191 - 95 = 96 and r =
            // 7 on 89, so the picture's bottom row is the lowest on the screen.
            expected.blend(18 + c, kSplashTestHeight - 1 - (95 + r),
                           {i * 4 / 255.0f, 90 / 255.0f, (255 - i * 3) / 255.0f, 1.0f});
        }
    }
    expectScreen(readScreen(), expected, 0, "the cursor");
    setManagerInTable(kManagerSlotInput, previousInput);
    deleteObject(input);
    releaseKeyNameTables();
}

TEST_F(SplashScreenPixelTest, TheScreenMaterialCarriesTheScreenSizeAndDrawsWithItsPass) {
    ScreenManager* screen = getScreenManager();
    screen->applyScreenMaterial();
    ScreenTexture* texture = getScreenTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getWidth(), kSplashTestWidth);
    EXPECT_EQ(texture->getHeight(), kSplashTestHeight);
    EXPECT_FLOAT_EQ(texture->texelSize.x, 1.0f / kSplashTestWidth);
    EXPECT_FLOAT_EQ(texture->texelSize.y, 1.0f / kSplashTestHeight);
    Material* material = getScreenMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getShaderOrDefault(), getScreenShader());
    EXPECT_EQ(std::string(getScreenShader()->getName()), "Hidden/Screen Texture");
    // A second call keeps both objects.
    screen->applyScreenMaterial();
    // The same pointers must come back, so code that holds the texture or the material is not left
    // with a replaced object after another call.
    EXPECT_EQ(getScreenTexture(), texture);
    EXPECT_EQ(getScreenMaterial(), material);
    Matrix4x4 identity;
    // With all three matrices at identity, no transform left by earlier drawing can move the quad
    // off the screen.
    identity.setIdentity();
    device->setWorldMatrix(identity);
    device->setViewMatrix(identity);
    device->setProjectionMatrix(identity);
    clearScreen({0.0f, 0.0f, 0.0f, 1.0f});
    drawFullScreenQuad(ColorRGBA{0.25f, 0.5f, 0.75f, 1.0f});
    ExpectedScreen expected({0.25f, 0.5f, 0.75f, 1.0f});
    // Half of 255 is 127.5, which may be rounded to 127 or 128, hence the tolerance of 1 for a
    // plain colour.
    expectScreen(readScreen(), expected, 1, "the screen material");
}

} // namespace vireo
