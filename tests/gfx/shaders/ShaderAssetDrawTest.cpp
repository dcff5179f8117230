// Shader assets drawn on the desktop OpenGL and the OpenGL ES 2 devices on Mesa: a shader stored and loaded
// again compiles for the device and draws the program variant the global keywords choose; the default
// shader draws the material's colour; a shader whose program the driver refuses draws as the default
// shader; the clear shader's passes clear only what their flags name. Every read-back pixel is compared
// with the colour the case computes.
#include "core/names/NameId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/Shader.h"
#include "gfx/shaders/ShaderKeywords.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/devices/OpenGLShaderBackEnds.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "resources/SettingsTestSupport.h"
#include "support/EntityTestWorld.h"
#include "support/Gles2DeviceFixture.h"
#include "support/PackageWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vireo {

namespace {

// Channels are fractions with 1.0 as full intensity. The same type carries the colour a target is
// cleared to and the colour its pixels must have, so a case can write both as braced lists.
struct ShaderDrawColour {
    float r, g, b, a;
};

// A full-screen GLSL program of the device's language whose fragment colour is the expression.
std::string assetDrawProgram(bool gles, const char* uniforms, const char* colour) {
    // Desktop GLSL supplies ftransform and needs no precision line, so the uniforms can stand
    // ahead of both stages. The ES text below can't share this layout.
    if (!gles) {
        return std::string("#glsl\n") + uniforms +
               "#ifdef VERTEX\nvoid main() { gl_Position = ftransform(); }\n" +
               "#endif\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = " + colour + "; }\n#endif\n";
    }
    // GLSL ES has no ftransform and gives fragment floats no default precision. The vertex stage
    // therefore declares its own attribute and matrix, and the precision line must stay ahead of
    // the uniforms, whose vec4 would not compile without it.
    return std::string("#gles\n") + "#ifdef VERTEX\nattribute highp vec4 vireo_Vertex;\n" +
           "uniform highp mat4 vireo_MatrixMVP;\n" +
           "void main() { gl_Position = vireo_MatrixMVP * vireo_Vertex; }\n#endif\n" +
           "#ifdef FRAGMENT\nprecision mediump float;\n" + uniforms +
           "void main() { gl_FragColor = " + colour + "; }\n#endif\n";
}

// Both variants read the same property; the second swaps red and blue. With the default (0.8, 0.4,
// 0.2) the plain variant draws just that and the ASSET_SWAP one draws (0.2, 0.4, 0.8), so the
// pixels tell which of the two ran. Culling is off and the depth test always passes, so neither
// can reject the quad.
std::string keywordedSource(bool gles) {
    return R"(shader "Asset/Keywords" {
        properties { _Base ("Base", colour) = (0.8, 0.4, 0.2, 1) }
        alternative { pass { cull off depthtest always program vtx {
            compiled { text `)" +
           assetDrawProgram(gles, "uniform vec4 _Base;\n", "_Base") + R"(` }
            compiled { text `)" +
           assetDrawProgram(gles, "uniform vec4 _Base;\n", "vec4(_Base.b, _Base.g, _Base.r, 1.0)") +
           R"(` keywords { ASSET_SWAP } }
        } } }
    })";
}

// The shader text itself is well formed. The failure comes from the GLSL inside it, where the
// fragment colour is a name that neither language version declares.
std::string refusedProgramSource(bool gles) {
    return R"(shader "Asset/Refused" { alternative { pass { program vtx { compiled { text `)" +
           assetDrawProgram(gles, "", "undeclaredColour") + R"(` } } } } })";
}

// Corners at plus and minus one fill the target only while the current matrices leave them
// unchanged, which is why drawShader applies the plain state first. The vertex colour is white, so
// a program that multiplies by it keeps its own colour.
void assetDrawQuad(GraphicsDevice& device) {
    device.immediateBegin(kTopologyQuads);
    device.immediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    const float corners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    for (const auto& corner : corners) {
        // Maps a corner from the range -1..1 to 0..1: -1 gives 0 and 1 gives 1.
        device.immediateTexCoordAll((corner[0] + 1.0f) * 0.5f, (corner[1] + 1.0f) * 0.5f, 0.0f);
        device.immediateVertex(corner[0], corner[1], 0.0f);
    }
    device.immediateEnd();
}

// Clamping comes before the cast because a value above one would wrap: 1.2 scales to 306, which is
// 50 in a byte. Rounding is to the nearest step, so 0.25 becomes 63.75 and then 64.
uint8_t assetToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Takes four bytes per pixel in the order r, g, b, a. A fatal failure returns from this function
// alone, so the calling case goes on to its next draw.
void expectEveryPixel(const std::vector<uint8_t>& pixels, const ShaderDrawColour& want, const char* what) {
    const uint8_t bytes[4] = {assetToByte(want.r), assetToByte(want.g), assetToByte(want.b),
                              assetToByte(want.a)};
    // An empty read-back would skip the loop and pass without comparing anything.
    ASSERT_FALSE(pixels.empty()) << what;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        for (int k = 0; k < 4; ++k) {
            // A difference of two steps is allowed for rounding in the driver and in mediump
            // arithmetic. The bytes are cast to int in the message because a stream would print
            // them as characters.
            ASSERT_LE(std::abs(int(pixels[i + k]) - int(bytes[k])), 2)
                << what << " pixel " << i / 4 << " channel " << k << ": got (" << int(pixels[i]) << ", "
                << int(pixels[i + 1]) << ", " << int(pixels[i + 2]) << ", " << int(pixels[i + 3])
                << "), want " << int(bytes[k]);
        }
    }
}

void assetDrawRegisterClasses() {
    registerShaderClass();
}

// What the two device fixtures share: the device current for the shader code, the entity world for the
// shader objects, the back ends installed, and the reads of the target.
struct AssetDrawWorld {
    // The current device is remembered before it is replaced, so that the destructor can put it
    // back.
    explicit AssetDrawWorld(GraphicsDevice* device) : device(device) {
        installOpenGLShaderBackEnds();
        previous = getGraphicsDevice();
        setGraphicsDevice(device);
        startEntityTestWorld(assetDrawRegisterClasses, nullptr);
        // The keyword mask is global and outlives a case. It is zeroed here and again in the
        // destructor, so keywords set elsewhere can't choose the variant drawn here.
        getGlobalShaderKeywordMask() = 0;
    }
    // The former device is restored last, so the steps before it still run with the test's device
    // current. The object is a local of the test body, which puts all of this ahead of the
    // fixture's own TearDown.
    ~AssetDrawWorld() {
        getGlobalShaderKeywordMask() = 0;
        setClearShaderHooks({});
        stopEntityTestWorld();
        shutdownShaderSystem();
        setGraphicsDevice(previous);
    }

    // The result of setSource is not checked here, because the refused case needs its shader back
    // although the source fails. Callers test isSupported themselves.
    Shader* makeShader(const std::string& source) const {
        auto* shader =
            static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        shader->setSource(String(source.c_str()));
        return shader;
    }

    // Every drawable pass of the active alternative over a target cleared to clearColour.
    void drawShader(Shader& shader, PropertySheet* sheet, const ShaderDrawColour& clearColour,
                    const std::function<void()>& plainState) const {
        // Must come before the clear: OpenGL applies the colour mask, depth mask and scissor to
        // clears too, and an earlier pass may have changed them.
        plainState();
        device->clear(kClearColor | kClearDepth, {clearColour.r, clearColour.g, clearColour.b, clearColour.a},
                      1.0f, 0);
        const int32_t alternative = shader.getActiveAlternativeIndex();
        // The material's key: the hash of the shader's state properties over its sheet.
        const uint32_t key = hashStatePropertyValues(shader.parsedForm->stateProperties, sheet);
        // Has to run before the passes, with the same key and sheet they are given. The key is
        // worked out anew for each draw because a case may change the sheet between two draws, as
        // the one that sets _Colour does.
        shader.parsedForm->prepareStateHandles(key, sheet);
        for (int32_t pass = 0; pass < shader.getPassCount(); ++pass) {
            shader.preparePass(alternative, pass, key, sheet);
            assetDrawQuad(*device);
        }
        device->finishRendering();
    }

    GraphicsDevice* device;
    GraphicsDevice* previous = nullptr;
};

// The cases, over a device, its plain state and its read-back.
void runStoredShaderDrawsItsKeywordVariant(AssetDrawWorld& world, bool gles,
                                           const std::function<void()>& plain,
                                           const std::function<std::vector<uint8_t>()>& readBack) {
    Shader* stored = world.makeShader(keywordedSource(gles));
    ASSERT_TRUE(stored->isSupported());
    DynamicArray<uint8_t> bytes = writeObjectData(*stored, false);
    // The second object never sees the source through setSource. Whatever it draws comes from the
    // stored bytes and the awake call that follows the read.
    auto* loaded =
        static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // The reader must end exactly at the last byte; stopping short would mean that writer and
    // reader disagree about the layout.
    ASSERT_EQ(settingsTestRead(*loaded, bytes, false), bytes.size());
    loaded->awake(0);
    ASSERT_TRUE(loaded->isSupported());
    // No value is set on this sheet, so _Base keeps the default from the properties block.
    PropertySheet* sheet = loaded->createPropertySheet();
    world.drawShader(*loaded, sheet, {0, 0, 0, 1}, plain);
    expectEveryPixel(readBack(), {0.8f, 0.4f, 0.2f, 1.0f}, "no keyword");
    // Shader and sheet stay the same and only the global mask changes, which shows that the
    // variant is chosen when drawing and not fixed at loading.
    enableGlobalShaderKeyword("ASSET_SWAP");
    world.drawShader(*loaded, sheet, {0, 0, 0, 1}, plain);
    expectEveryPixel(readBack(), {0.2f, 0.4f, 0.8f, 1.0f}, "the keyword set globally");
    disableGlobalShaderKeyword("ASSET_SWAP");
    world.drawShader(*loaded, sheet, {0, 0, 0, 1}, plain);
    expectEveryPixel(readBack(), {0.8f, 0.4f, 0.2f, 1.0f}, "the keyword cleared again");
    sheet->release();
    ShaderPassState* first = loaded->parsedForm->alternatives[0]->passes[0];
    // One null variant for each program slot. Binding them takes this shader's programs off the
    // device before the world is torn down.
    GpuProgramVariant* none[kPassProgramSlotCount] = {};
    first->bindPrograms(*world.device, none, nullptr);
}

// A 2x2 texture of one texel value: what the textures code gives a sheet whose texture is not set (a unit
// without a texture would switch the desktop device's stage off).
TextureId makeWhiteTexture(GraphicsDevice& device) {
    // Sixteen bytes make 2 x 2 texels of four channels. At 255 each, multiplying by the texture
    // leaves a colour as it was. The caller has to delete the texture.
    const TextureId texture = device.createTextureId();
    uint8_t texels[16];
    std::fill(texels, texels + 16, uint8_t{255});
    device.uploadTexture2D(texture, 2, texels, 16, 2, 2, 4, 1, 0, 0, 0, 0);
    device.setTextureParams(texture, 2, 0, 1, 1, false, 0);
    return texture;
}

void runDefaultAndRefusedShadersDrawTheMaterialColour(AssetDrawWorld& world, bool gles,
                                                      const std::function<void()>& plain,
                                                      const std::function<std::vector<uint8_t>()>& readBack) {
    // The refused shader further down must draw through the same form as this one, so the form is
    // first shown to work by itself, with its default colour and then with a set one.
    Shader* fallback = getDefaultShader();
    ASSERT_NE(fallback, nullptr);
    const TextureId white = makeWhiteTexture(*world.device);
    PropertySheet* sheet = fallback->createPropertySheet();
    sheet->setTexture(NameId("albedo").id, white, 2, 2.0f, 2.0f);
    world.drawShader(*fallback, sheet, {0, 0, 0, 1}, plain);
    expectEveryPixel(readBack(), {1, 1, 1, 1}, "the default colour");
    sheet->setVector(NameId("_Colour").id, PropertyVector{0.25f, 0.5f, 0.75f, 1.0f});
    world.drawShader(*fallback, sheet, {0, 0, 0, 1}, plain);
    expectEveryPixel(readBack(), {0.25f, 0.5f, 0.75f, 1.0f}, "the material's colour");
    sheet->release();

    Shader* refused = world.makeShader(refusedProgramSource(gles));
    EXPECT_FALSE(refused->isSupported());
    // The refused shader points at the shared default form, so the sheet made from it takes the
    // same albedo and _Colour properties.
    EXPECT_EQ(refused->parsedForm, getDefaultParsedShader());
    PropertySheet* refusedSheet = refused->createPropertySheet();
    refusedSheet->setTexture(NameId("albedo").id, white, 2, 2.0f, 2.0f);
    refusedSheet->setVector(NameId("_Colour").id, PropertyVector{0.5f, 0.25f, 0.0f, 1.0f});
    // The target starts out blue while the expected colour has no blue, so a pixel that was not
    // drawn fails the comparison.
    world.drawShader(*refused, refusedSheet, {0, 0, 1, 1}, plain);
    expectEveryPixel(readBack(), {0.5f, 0.25f, 0.0f, 1.0f}, "the refused shader as the default shader");
    refusedSheet->release();
    // Both sheets were given this texture, so it is deleted after the second one is released.
    world.device->deleteTexture(white);
}

void runClearShaderClearsWhatItsFlagsName(AssetDrawWorld& world, const std::function<void()>& plain,
                                          const std::function<std::vector<uint8_t>()>& readBack) {
    // Eight is two to the third power: one pass for each combination of three clear flags.
    ASSERT_EQ(getClearShaderPassCount(), 8);
    setClearShaderHooks({getClearShaderPassCount, applyClearShaderPass});
    plain();
    // Red from the device's own clear lies underneath, so green pixels can only come from the
    // clear drawn with the shader.
    world.device->clear(kClearColor | kClearDepth, {1, 0, 0, 1}, 1.0f, 0);
    clearWithShader(kRenderClearColor, {0.0f, 0.6f, 0.2f, 1.0f}, 1.0f, 0);
    world.device->finishRendering();
    expectEveryPixel(readBack(), {0.0f, 0.6f, 0.2f, 1.0f}, "a drawn colour clear");
    // A blue colour is passed along although the flag names depth alone. If the colour were
    // written as well, the pixels would turn blue. The depth values themselves are not read back.
    clearWithShader(kRenderClearDepth, {0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    world.device->finishRendering();
    expectEveryPixel(readBack(), {0.0f, 0.6f, 0.2f, 1.0f}, "a depth clear leaves the colour");
}

// Takes an untyped pointer because the two fixtures return different pixel types. Either must be
// four packed bytes in the order r, g, b, a.
std::vector<uint8_t> assetBytes(const void* data, size_t pixelCount) {
    std::vector<uint8_t> bytes(pixelCount * 4);
    std::memcpy(bytes.data(), data, bytes.size());
    return bytes;
}

} // namespace

class ShaderAssetOpenGLTest : public OpenGLDeviceFixture {
protected:
    // The function captures the fixture and reads its device when called, so it must not outlive
    // the test.
    std::function<void()> plain() {
        return [this] { drawPlainly(*device); };
    }
    std::function<std::vector<uint8_t>()> reader() {
        // Reads the target anew on each call, so a case that draws three times compares three
        // separate images.
        return [this] {
            std::vector<Rgba> screen = readBack();
            return assetBytes(screen.data(), screen.size());
        };
    }
};

TEST_F(ShaderAssetOpenGLTest, AStoredShaderLoadedAgainDrawsTheVariantTheGlobalKeywordsChoose) {
    // Built in the test body and not in SetUp, because the device exists only once the fixture has
    // been set up.
    AssetDrawWorld world(device);
    runStoredShaderDrawsItsKeywordVariant(world, false, plain(), reader());
}

TEST_F(ShaderAssetOpenGLTest, TheDefaultShaderAndAShaderWithARefusedProgramDrawTheMaterialsColour) {
    AssetDrawWorld world(device);
    runDefaultAndRefusedShadersDrawTheMaterialColour(world, false, plain(), reader());
}

TEST_F(ShaderAssetOpenGLTest, TheClearShaderClearsOnlyWhatItsFlagsName) {
    AssetDrawWorld world(device);
    runClearShaderClearsWhatItsFlagsName(world, plain(), reader());
}

// Mirrors the desktop fixture with the ES helpers, so both devices run the same case functions and
// differ in the GLSL text they are given.
class ShaderAssetGles2Test : public Gles2DeviceFixture {
protected:
    std::function<void()> plain() {
        return [this] { gles_cases::plainState(*device); };
    }
    std::function<std::vector<uint8_t>()> reader() {
        return [this] {
            std::vector<gles_cases::Rgba> screen = readBack();
            return assetBytes(screen.data(), screen.size());
        };
    }
};

TEST_F(ShaderAssetGles2Test, AStoredShaderLoadedAgainDrawsTheVariantTheGlobalKeywordsChoose) {
    AssetDrawWorld world(device);
    runStoredShaderDrawsItsKeywordVariant(world, true, plain(), reader());
}

TEST_F(ShaderAssetGles2Test, TheDefaultShaderAndAShaderWithARefusedProgramDrawTheMaterialsColour) {
    AssetDrawWorld world(device);
    runDefaultAndRefusedShadersDrawTheMaterialColour(world, true, plain(), reader());
}

TEST_F(ShaderAssetGles2Test, TheClearShaderClearsOnlyWhatItsFlagsName) {
    AssetDrawWorld world(device);
    // No language flag is passed: the clear shader is built in, so this case writes no GLSL of its
    // own.
    runClearShaderClearsWhatItsFlagsName(world, plain(), reader());
}

} // namespace vireo
