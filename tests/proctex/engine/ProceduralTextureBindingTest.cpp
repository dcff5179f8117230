// A procedural texture cloned for another material takes the source texture's place in that material's
// texture properties when its first image arrives, and only in the properties that showed the source.
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureAsset.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/TextureClasses.h"
#include "support/MaterialTestWorld.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// Builds a material with two texture slots, puts a different procedural texture in each, clones
// one of them for the same material and uploads a single image to the clone. The slots are
// compared before and after that upload, through both the material and its property sheet. The
// graphics device and describer must be in place before the material is built.
constexpr char kBindingShader[] = R"(shader "Procedural/Two Maps" {
    properties { albedo ("Albedo", 2d) = "white" overlay ("Overlay", 2d) = "white" }
    alternative { pass { cull back } }
})";

void bindingRegisterClasses() {
    registerTextureClasses();
    registerProceduralMaterialClass();
    registerProceduralTextureAssetClass();
}

// Returns false and leaves the description untouched for an object that is not a texture; the
// class check is what makes the downcast below valid.
bool bindingDescribeTexture(Object& texture, MaterialTextureDescription& out) {
    if (!isDerivedFrom(texture.getClassId(), Texture::kClassId)) {
        return false;
    }
    const Texture& kind = static_cast<const Texture&>(texture);
    out.textureId = kind.textureId;
    out.dimension = kind.getDimension();
    out.width = static_cast<float>(kind.getWidth());
    out.height = static_cast<float>(kind.getHeight());
    return true;
}

} // namespace

TEST(ProceduralTextureBindingTest, ACloneReplacesTheSourceTextureInItsMaterialWhenItsFirstImageArrives) {
    getGraphicsCaps().reset();
    auto* device = VIREO_NEW(TextureRecordingDevice, kMemLabelGfxDevice);
    setGraphicsDevice(device);
    MaterialTestWorld world;
    world.start(bindingRegisterClasses);
    setMaterialTextureDescriber(bindingDescribeTexture);
    {
        Shader* shader = world.shaderFromSource(kBindingShader);
        ASSERT_NE(shader, nullptr);
        ProceduralMaterial* material =
            ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
        material->shader.instanceId = shader->getInstanceId();
        // The sheet is built from the shader, so the shader's instance id has to be set first.
        material->buildPropertySheet();
        ASSERT_NE(material->propertySheet, nullptr);

        ProceduralTextureAsset* source =
            ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
        source->outputType = kProceduralOutputRgba;
        source->updateFormat();
        // Needs no output type or format, since it gets no image and serves only as a texture that
        // must stay put.
        ProceduralTextureAsset* other =
            ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
        const int32_t albedo = MaterialTestWorld::name("albedo");
        const int32_t overlay = MaterialTestWorld::name("overlay");
        material->setTexture(albedo, source);
        material->setTexture(overlay, other);
        ASSERT_EQ(material->getTexture(albedo), source);

        ProceduralTextureAsset* clone = ProceduralTextureAsset::cloneForMaterial(*source, material);
        ASSERT_NE(clone, nullptr);
        // Nothing changes before the first image.
        EXPECT_EQ(material->getTexture(albedo), source);
        // Tightly packed RGBA bytes for the whole mip chain: 64 for 4x4, 16 for 2x2 and 4 for 1x1,
        // 84 in total.
        const std::vector<uint8_t> pixels(4 * 4 * 4 + 2 * 2 * 4 + 4, 0x3C);
        ASSERT_TRUE(clone->uploadOutput(pixels.data(), 4, 4, 0));
        EXPECT_EQ(material->getTexture(albedo), clone);
        // The sheet holds its own texture id, which could stay stale even when the material
        // already returns the clone.
        EXPECT_EQ(material->propertySheet->findTextureBinding(albedo)->textureId, clone->textureId);
        EXPECT_EQ(material->getTexture(overlay), other);
        // The replacement request is used up by the first image.
        EXPECT_EQ(clone->uploadFlags & kProceduralUploadReplaceInMaterial, 0u);
    }
    // Teardown runs opposite to setup, with the device destroyed only after the world has stopped.
    world.stop();
    resetTextureProcessState();
    destroyGraphicsDevice();
    getGraphicsCaps().reset();
}

} // namespace vireo
