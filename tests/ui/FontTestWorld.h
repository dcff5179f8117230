#pragma once
// The world of the text tests: the object model with the texture, mesh, font and world-text classes, the
// font library, and dynamic fonts over the DejaVu faces of fonts-dejavu-core (embedded as face bytes, as a
// font made offline carries them, or found by family name among the system's fonts). The texture limit is
// the desktop device's 4096 while the world runs. Everything made goes when the world stops.

#include "core/objects/ClassRegistry.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureClasses.h"
#include "support/EntityTestWorld.h"
#include "ui/WorldTextComponent.h"
#include "ui/fonts/FontAsset.h"
#include "ui/fonts/FontFaces.h"
#include "ui/text/PreparedText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vireo {

inline constexpr char kDejaVuSansPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr char kDejaVuSansBoldPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The one DejaVu family without bold or italic faces.
inline constexpr char kDejaVuMathPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf";

inline std::vector<uint8_t> readFontFileBytes(const char* path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class FontTestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(&FontTestWorld::registerClasses, nullptr);
        savedMaxTexture = getGraphicsCaps().maxTextureSize;
        getGraphicsCaps().maxTextureSize = 4096;
        initializeFontLibrary();
        ASSERT_TRUE(isFontLibraryReady());
    }
    void TearDown() override {
        clearPreparedTextCache();
        stopEntityTestWorld();
        shutdownFontLibrary();
        getGraphicsCaps().maxTextureSize = savedMaxTexture;
    }
    static void registerClasses() {
        registerTextureClasses();
        registerMeshClass();
        registerFontAssetClass();
        registerWorldTextComponentCallbacks();
    }

    // A dynamic font of the given size over the face bytes of path, with an atlas texture, loaded as the
    // object model loads it (reset, then awake). Ascent and line spacing come from the face at that size,
    // as the offline font maker writes them.
    FontAsset* makeDynamicFont(int32_t size, const char* path = kDejaVuSansPath) {
        FontAsset* font = makeFontObject();
        font->codeMapping = kCodeMappingDynamic;
        font->fontSize = size;
        font->faceNames.pushBack(String(familyOf(path)));
        const std::vector<uint8_t> bytes = readFontFileBytes(path);
        EXPECT_FALSE(bytes.empty()) << path;
        font->faceData.resize(bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), font->faceData.begin());
        faceMetrics(path, size, font->ascent, font->lineSpacing);
        font->atlasTexture.instanceId = makeAtlasTexture()->getInstanceId();
        font->awake(kAwakeFieldsCopied);
        return font;
    }
    static FontAsset* makeFontObject() {
        auto* font = static_cast<FontAsset*>(
            produceObject(FontAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        font->reset();
        return font;
    }
    static Texture2D* makeAtlasTexture() {
        return static_cast<Texture2D*>(
            produceObject(Texture2D::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    // The face's ascender and line height in pixels at size (26.6 metrics rounded as FreeType scales them).
    static std::string familyOf(const char* path);
    static void faceMetrics(const char* path, int32_t size, float& ascent, float& lineHeight);

    int32_t savedMaxTexture = 0;
};

} // namespace vireo
