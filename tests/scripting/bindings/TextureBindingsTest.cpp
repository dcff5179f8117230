// Textures made, edited and read by scripts through the texture bindings: a 2D texture's pixels set, read,
// resized and applied; mip levels and raw data checked; a texture without its CPU copy raising with its
// name; a refused creation raising with nothing left behind; the sampler settings; a render texture's
// settings locked while it is created, its buffers and the active target; a cube texture's faces, a volume
// texture's levels and a tiled texture's tiles, each kind refused without leaving an object; whole levels
// outside the mip count and blocks of a negative side raising the argument error; textures
// packed into an atlas with an unreadable one left out; a render texture's surfaces touched, its stencil,
// its surface option and its use as a global texture; a 2D texture taking an outside native texture.
#include "scripting/bindings/TextureBindings.h"
#include "platform/ShellBindingTable.h"

#include "platform/CursorManager.h"
#include "scripting/bindings/ScreenBindings.h"

#include "core/names/NameId.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "gfx/textures/TiledTexture.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"

#include "../ScriptComponentTestWorld.h"
#include "support/RenderTargetTestWorld.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vireo {

namespace {

void textureBindingsTestRegisterClasses() {
    registerScriptAssetClass();
    registerTextureClasses();
}

int32_t textureBindingsTestLiveTextures() {
    DynamicArray<Object*> textures;
    findObjectsOfClass(Texture::kClassId, &textures, false);
    return static_cast<int32_t>(textures.size());
}

} // namespace

class TextureBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        getGraphicsCaps().maxRenderTextureSize = 4096;
        device = VIREO_NEW(RenderTargetRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        registerScriptAssets = textureBindingsTestRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        installShellBindingServices();
        registerAllScriptBindings();
    }
    void TearDown() override {
        destroyCursorManager();
        RenderTargetTexture::setActive(nullptr, 0, -1, 0);
        ScriptComponentTestWorld::TearDown();
        resetTextureProcessState();
        getRenderTargetCaps() = RenderTargetCaps();
        destroyGraphicsDevice();
        getGraphicsCaps().reset();
    }

    static ManagedObject* call(const char* method, void** arguments, int32_t count) {
        return scriptingTestInvoke(scriptingTestMethod("TextureBindingProbes", method, count), arguments);
    }
    static std::string text(const char* method, void** arguments = nullptr, int32_t count = 0) {
        return scriptingTestText(call(method, arguments, count));
    }
    template <typename T> static T* native(ManagedObject* wrapper) {
        return static_cast<T*>(findObjectByInstanceId(getScriptWrapperInstanceId(asScriptWrapper(wrapper))));
    }

    RenderTargetRecordingDevice* device = nullptr;
};

TEST_F(TextureBindingsTest, AScriptCreatesEditsResizesAndReadsATexture) {
    // Pixel (1, 0) red with half blue; four 32-bit colours per row, two rows; resized to 8 x 8 and filled
    // green; a 2 x 3 block read; no mips; the format asked for.
    EXPECT_EQ(text("EditTexture"), "255 128 8 255 True 8x8 6 255 1 4");
}

TEST_F(TextureBindingsTest, AScriptSetsATextureAsTheSoftwareCursorAndNullRestoresTheDefault) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(8, 8, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    bool restore = false;
    void* arguments[] = {bindingWrapperResult(texture), &restore};
    EXPECT_EQ(text("SoftwareCursor", arguments, 2), "set");
    EXPECT_EQ(getCurrentCursorTexture(), texture);
    EXPECT_FLOAT_EQ(getCurrentCursorHotSpot().x, 2.5f);
    EXPECT_FLOAT_EQ(getCurrentCursorHotSpot().y, 4.0f);
    restore = true;
    EXPECT_EQ(text("SoftwareCursor", arguments, 2), "set");
    EXPECT_EQ(getCurrentCursorTexture(), nullptr);
}

TEST_F(TextureBindingsTest, MipLevelsOfThirtyTwoBitColoursHaveTheLevelSizeAndStopAtTheMipCount) {
    bool mipmap = true;
    int32_t width = 16;
    int32_t height = 4;
    void* make[3] = {&width, &height, &mipmap};
    ManagedObject* texture = call("Make", make, 3);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(native<Texture2D>(texture)->getMipCount(), 5);
    const struct {
        int32_t mip;
        const char* count;
    } cases[] = {{0, "64"}, {3, "2"}, {4, "1"}, {5, "null"}, {-1, "null"}};
    for (const auto& c : cases) {
        int32_t mip = c.mip;
        void* arguments[2] = {texture, &mip};
        EXPECT_EQ(text("Level32Count", arguments, 2), c.count) << c.mip;
    }
}

TEST_F(TextureBindingsTest, RawDataMustCoverTheImageAndIsCutToIt) {
    bool mipmap = false;
    int32_t side = 2;
    void* make[3] = {&side, &side, &mipmap};
    ManagedObject* texture = call("Make", make, 3);
    const int32_t bytes = native<Texture2D>(texture)->bytesPerImage;
    ASSERT_EQ(bytes, 16);
    for (int32_t length : {bytes - 1, bytes, bytes + 8}) {
        void* arguments[2] = {texture, &length};
        EXPECT_EQ(text("RawData", arguments, 2), length < bytes ? "raised" : "loaded 2") << length;
    }
}

TEST_F(TextureBindingsTest, ATextureWithoutItsPixelsRaisesWithItsNameAndARefusedOneLeavesNothing) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    texture->setName("Probe picture");
    texture->apply(false, true);
    void* arguments[1] = {bindingWrapperResult(texture)};
    const std::string message = text("ReadPixel", arguments, 1);
    EXPECT_NE(message.find("Probe picture"), std::string::npos) << message;

    const int32_t before = textureBindingsTestLiveTextures();
    EXPECT_EQ(text("CreateRefused"), "raised");
    EXPECT_EQ(textureBindingsTestLiveTextures(), before);
}

TEST_F(TextureBindingsTest, SamplerSettingsSetByAScriptReachTheTexture) {
    bool mipmap = false;
    int32_t width = 8;
    int32_t height = 2;
    void* make[3] = {&width, &height, &mipmap};
    ManagedObject* texture = call("Make", make, 3);
    void* arguments[1] = {texture};
    EXPECT_EQ(text("Sampler", arguments, 1), "0 1 3 8 2");
    const Texture2D* made = native<Texture2D>(texture);
    EXPECT_EQ(made->settings.filterMode, kTextureFilterPoint);
    EXPECT_EQ(made->settings.wrapMode, kTextureWrapClamp);
}

TEST_F(TextureBindingsTest, ARenderTexturesSettingsAreLockedWhileItIsCreated) {
    int32_t width = 256;
    int32_t height = 128;
    int32_t depth = 24;
    void* make[3] = {&width, &height, &depth};
    ManagedObject* target = call("MakeTarget", make, 3);
    ASSERT_NE(target, nullptr);
    void* arguments[1] = {target};
    // Anti-aliasing 3 is refused; the width change while created is refused; after release both the width
    // and the depth (16 bits: the smaller buffer) are taken.
    EXPECT_EQ(text("TargetLifecycle", arguments, 1), "256x128 24 True 1 | True 256 True | False 512 16 1");
    RenderTargetTexture* native = TextureBindingsTest::native<RenderTargetTexture>(target);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->depthKind, 1);
    EXPECT_EQ(getActiveRenderTarget(), nullptr);
}

TEST_F(TextureBindingsTest, BuffersOfARenderTextureCreateItFirstAndNullGivesNothing) {
    int32_t width = 32;
    int32_t height = 32;
    int32_t depth = 16;
    void* make[3] = {&width, &height, &depth};
    ManagedObject* target = call("MakeTarget", make, 3);
    void* arguments[1] = {target};
    EXPECT_EQ(text("Buffers", arguments, 1), "True True True True True");
    // The device has no half-texel convention: the offset is 0.
    EXPECT_EQ(text("NullBuffer"), "0 True 0 0");
}

TEST_F(TextureBindingsTest, TouchedSurfacesKeepTheirContentsAndASharedTargetIsAGlobalTexture) {
    int32_t width = 64;
    int32_t height = 32;
    int32_t depth = 24;
    void* make[3] = {&width, &height, &depth};
    ManagedObject* target = call("MakeTarget", make, 3);
    ASSERT_NE(target, nullptr);
    void* arguments[2] = {target, newManagedString("_SharedTarget")};
    EXPECT_EQ(text("TouchAndShare", arguments, 2), "True");
    RenderTargetTexture* native = TextureBindingsTest::native<RenderTargetTexture>(target);
    ASSERT_NE(native, nullptr);
    ASSERT_NE(native->colorSurface, nullptr);
    ASSERT_NE(native->depthSurface, nullptr);
    EXPECT_EQ(native->colorSurface->loadState, kSurfaceLoadKeepContents);
    EXPECT_EQ(native->depthSurface->loadState, kSurfaceLoadKeepContents);
    const TextureBinding* shared = getGlobalPropertySheet().findTextureBinding(NameId("_SharedTarget").id);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->textureId, native->textureId);
    EXPECT_EQ(shared->scaleOffset[0], 1.0f);
    EXPECT_EQ(shared->scaleOffset[2], 0.0f);

    // Without a property name nothing is set, with a report.
    arguments[1] = nullptr;
    ReportCapture reports;
    EXPECT_EQ(text("TouchAndShare", arguments, 2), "True");
    EXPECT_TRUE(reports.contains("needs a property name"));
}

TEST_F(TextureBindingsTest, StencilFollowsTheDepthBufferAndTheSurfaceOptionIsLockedWhileCreated) {
    struct Case {
        int32_t depthBits;
        bool targetStencil;
        int32_t screenDepthKind;
        const char* expected;
    };
    const Case cases[] = {
        {24, true, 2, "True True False True"},
        {16, true, 2, "False True False True"},
        {0, true, 1, "False False False True"},
        {24, false, 2, "False False False True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depthBits);
        getRenderTargetCaps().hasTargetStencil = c.targetStencil ? 1 : 0;
        getRenderTargetCaps().backBufferDepthKind = c.screenDepthKind;
        int32_t width = 16;
        int32_t height = 16;
        int32_t depth = c.depthBits;
        void* make[3] = {&width, &height, &depth};
        ManagedObject* target = call("MakeTarget", make, 3);
        ASSERT_NE(target, nullptr);
        void* arguments[1] = {target};
        ReportCapture reports;
        EXPECT_EQ(text("SurfaceOptionAndStencil", arguments, 1), c.expected);
        EXPECT_EQ(reports.count(), 1u);
    }
}

TEST_F(TextureBindingsTest, ATextureTakesAnOutsideNativeTextureAndANullOneIsRefused) {
    int32_t width = 4;
    int32_t height = 4;
    bool mipmap = false;
    void* make[3] = {&width, &height, &mipmap};
    ManagedObject* texture = call("Make", make, 3);
    ASSERT_NE(texture, nullptr);
    void* outside = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1234));
    void* arguments[2] = {texture, &outside};
    EXPECT_EQ(text("ExternalTexture", arguments, 2), "4660");
    void* none = nullptr;
    arguments[1] = &none;
    ReportCapture reports;
    // The refused handle leaves the outside texture in place.
    EXPECT_EQ(text("ExternalTexture", arguments, 2), "4660");
    EXPECT_TRUE(reports.contains("outside texture"));
}

TEST_F(TextureBindingsTest, AScriptEditsTheFacesOfACubeTexture) {
    // Red set on +Y and read there, +X untouched (the fresh block's 0xCD), -Y filled green, 16 texels per
    // face, format 4, and a read raising once the texture dropped its CPU copy.
    EXPECT_EQ(text("EditCube"), "255 205 16 255 4 raised");
}

// A whole level a script reads or writes is one the texture has: a mip level outside its mip count raises the
// argument error before any array is sized by it (a 64-wide cube has 7 levels, a 4-wide one 3, the 4 x 2 x 2
// volume 3).
TEST_F(TextureBindingsTest, AWholeLevelOutsideTheMipCountRaisesTheArgumentError) {
    getGraphicsCaps().hasVolumeTextures = 1;
    const struct {
        int32_t size, mip;
        const char* length;
    } cubes[] = {{64, 2, "256"},   {64, 0, "4096"},   {64, 6, "1"},      {64, 7, "raised"},
                 {4, 5, "raised"}, {4, -1, "raised"}, {4, 31, "raised"}, {4, 0x7FFFFFFF, "raised"}};
    for (const auto& c : cubes) {
        for (bool write : {false, true}) {
            int32_t size = c.size;
            int32_t mip = c.mip;
            void* arguments[3] = {&size, &mip, &write};
            EXPECT_EQ(text("CubeLevel", arguments, 3), c.length) << c.size << " " << c.mip << " " << write;
        }
    }
    const struct {
        int32_t mip;
        const char* length;
    } volumes[] = {{0, "16"}, {1, "2"}, {2, "1"}, {3, "raised"}, {-1, "raised"}, {40, "raised"}};
    for (const auto& c : volumes) {
        int32_t mip = c.mip;
        void* arguments[1] = {&mip};
        EXPECT_EQ(text("VolumeLevel", arguments, 1), c.length) << c.mip;
    }
}

// A block read of negative width or height raises the argument error; an empty block is an empty array and
// one of more than 2^31 pixels is null.
TEST_F(TextureBindingsTest, ABlockReadOfANegativeSideRaisesTheArgumentError) {
    bool mipmap = false;
    int32_t side = 8;
    void* make[3] = {&side, &side, &mipmap};
    ManagedObject* texture = call("Make", make, 3);
    ASSERT_NE(texture, nullptr);
    const struct {
        int32_t width, height;
        const char* result;
    } cases[] = {{2, 3, "6"},
                 {0, 5, "0"},
                 {-1, 2, "raised"},
                 {2, -1, "raised"},
                 {-5, -5, "raised"},
                 {std::numeric_limits<int32_t>::min(), 1, "raised"},
                 {0x10000, 0x10000, "null"}};
    for (const auto& c : cases) {
        int32_t width = c.width;
        int32_t height = c.height;
        void* arguments[3] = {texture, &width, &height};
        EXPECT_EQ(text("BlockRead", arguments, 3), c.result) << c.width << " x " << c.height;
    }
}

TEST_F(TextureBindingsTest, AScriptWritesAndReadsTheLevelsOfAVolumeTexture) {
    getGraphicsCaps().hasVolumeTextures = 1;
    EXPECT_EQ(text("EditVolume"), "2 16 85 255 4");
}

TEST_F(TextureBindingsTest, EachKindOfTextureThatRefusesItsSizesRaisesAndLeavesNoObject) {
    // The tiled texture is refused by a device without tiled textures.
    for (int32_t kind : {0, 1, 2}) {
        const int32_t before = textureBindingsTestLiveTextures();
        void* arguments[1] = {&kind};
        EXPECT_EQ(text("CreateRefusedKind", arguments, 1), "raised") << kind;
        EXPECT_EQ(textureBindingsTestLiveTextures(), before) << kind;
    }
}

TEST_F(TextureBindingsTest, ATiledTextureTakesItsTilesFromAScript) {
    getGraphicsCaps().hasTiledTextures = 1;
    ManagedObject* tiled = call("MakeTiled", nullptr, 0);
    ASSERT_NE(tiled, nullptr);
    const TiledTexture* made = native<TiledTexture>(tiled);
    ASSERT_NE(made, nullptr);
    void* arguments[1] = {tiled};
    EXPECT_EQ(text("TiledInfo", arguments, 1),
              std::to_string(made->tileWidth) + "x" + std::to_string(made->tileHeight) + " True");
}

TEST_F(TextureBindingsTest, PackedTexturesGetTheirPlacesAndAnUnreadableOneIsLeftOut) {
    getGraphicsCaps().maxTextureSize = 2048;
    bool mipmap = false;
    int32_t wide = 32, tall = 16, small = 8;
    void* makeWide[3] = {&wide, &tall, &mipmap};
    void* makeSmall[3] = {&small, &small, &mipmap};
    ManagedObject* first = call("Make", makeWide, 3);
    ManagedObject* second = call("Make", makeSmall, 3);
    ManagedObject* unreadable = call("Make", makeSmall, 3);
    native<Texture2D>(unreadable)->apply(false, true);
    ManagedArray* textures =
        newManagedArray(getCachedScriptClass(Texture2D::kClassId), sizeof(ManagedObject*), 4);
    ASSERT_NE(textures, nullptr);
    ManagedObject* entries[4] = {first, unreadable, second, nullptr};
    for (uintptr_t i = 0; i < 4; ++i) {
        setManagedArrayElementRef(textures, i, entries[i]);
    }
    int32_t padding = 0;
    int32_t maximum = 64;
    void* arguments[3] = {textures, &padding, &maximum};
    // A 32 x 32 atlas (the smallest powers of two over the 576 texels): 32 x 16 at the bottom, the 8 x 8
    // above it; the unreadable and the null entry get empty rectangles.
    EXPECT_EQ(text("Pack", arguments, 3), "32x32 0,0,32,16 0,0,0,0 0,16,8,8 0,0,0,0");
}

} // namespace vireo
