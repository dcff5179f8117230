// The procedural output cache over the shell's real disk cache: with the operations the program installs,
// a material's outputs are stored as files of 16 + n bytes in its entry of the current cache folder, the
// entry's information file lists them, a later material of the same hash loads them back, and a damaged
// file is deleted and dropped from the information file.
#include "platform/ProceduralDiskCache.h"
#include "core/paths/PathUtilities.h"
#include "platform/DiskCache.h"
#include "platform/DiskCacheFiles.h"
#include "proctex/engine/OutputDiskCache.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "support/DiskCacheScratch.h"
#include "support/TextureTestWorld.h"
#include "system/FileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

void proceduralCacheRegisterClasses() {
    registerProceduralMaterialClass();
    registerProceduralTextureAssetClass();
}

} // namespace

class ProceduralDiskCacheTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(diskCacheTestScratch().empty());
        root = getCacheRootPath();
        deletePath(root.view());
        ASSERT_TRUE(createDirectoryRecursive(root.view()));
        getDiskCache().useFolder("procedural-test", kUnlimitedCacheBytes);
        getDiskCache().getCurrentFolder()->waitUntilReady();
        installProceduralDiskCache();
        getGraphicsCaps().reset();
        setGraphicsDevice(VIREO_NEW(TextureRecordingDevice, kMemLabelGfxDevice));
        startEntityTestWorld(proceduralCacheRegisterClasses, nullptr);
    }
    void TearDown() override {
        releaseProceduralCachedOutputs(images);
        stopEntityTestWorld(nullptr);
        resetTextureProcessState();
        destroyGraphicsDevice();
        setProceduralDiskCacheAccess(nullptr);
        destroyDiskCache();
        deletePath(root.view());
    }

    // A disk-cached material with two RGBA outputs (keys 1 and 2).
    ProceduralMaterial* makeMaterial() {
        ProceduralMaterial* material =
            ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
        material->loadingBehaviour = kProceduralLoadLinkWhileLoadingCached;
        for (int32_t i = 0; i < ProceduralMaterial::kContentHashBytes; ++i) {
            material->contentHash[i] = static_cast<uint8_t>(200 + i);
        }
        for (uint32_t key : {1u, 2u}) {
            ProceduralTextureAsset* texture =
                ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
            texture->attachMaterial(material);
            texture->outputType = kProceduralOutputRgba;
            texture->updateFormat();
            texture->outputKey = key;
            material->outputTextures.pushBack(texture);
        }
        return material;
    }

    String root;
    ProceduralCachedOutputMap images;
};

TEST_F(ProceduralDiskCacheTest, OutputsGoThroughTheShellsDiskCacheAndComeBack) {
    ProceduralMaterial* first = makeMaterial();
    // 4 x 4 RGBA with its three levels: 64 + 16 + 4 bytes.
    const uint32_t n = 84;
    for (ProceduralTextureAsset* texture : first->outputTextures) {
        ProceduralCachedOutput image;
        image.width = 4;
        image.height = 4;
        image.data = ProceduralTextureService::onRuntimeAllocate(n, 16);
        std::memset(image.data, static_cast<int>(texture->outputKey), n);
        images[texture] = image;
    }
    ProceduralMaterial::storeOutputsInCache(*first, images, TreeSet<uint32_t>{});
    const String folder = ProceduralMaterial::cacheFolderPath(*first);
    ASSERT_FALSE(folder.empty());
    int64_t time = 0;
    StringVector names;
    ASSERT_TRUE(readCacheEntryInfo(folder.view(), &time, &names));
    EXPECT_EQ(names.size(), 2u);
    for (const String& name : names) {
        EXPECT_EQ(getFileSize(joinPath(folder.view(), name.view()).view()), 16u + n) << name.c_str();
    }

    ProceduralMaterial* next = makeMaterial();
    EXPECT_TRUE(ProceduralMaterial::isCached(*next));
    // The second output's file is cut short: it is deleted and dropped, the first still loads.
    const String damaged = joinPath(folder.view(), proceduralCacheFileName(2).view());
    std::vector<uint8_t> part(20, 0);
    ASSERT_TRUE(writeWholeFile(part.data(), static_cast<uint32_t>(part.size()), damaged.view()));
    EXPECT_FALSE(ProceduralMaterial::isCached(*next));
    ProceduralCachedOutputMap loaded;
    TreeSet<uint32_t> cached;
    EXPECT_FALSE(ProceduralMaterial::loadOutputsFromCache(*next, loaded, cached));
    EXPECT_EQ(cached, TreeSet<uint32_t>{1u});
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(static_cast<const uint8_t*>(loaded.begin()->second.data)[n - 1], 1);
    EXPECT_FALSE(isRegularFile(damaged.view()));
    names.clear();
    ASSERT_TRUE(readCacheEntryInfo(folder.view(), &time, &names));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].view(), proceduralCacheFileName(1).view());
    releaseProceduralCachedOutputs(loaded);
}

} // namespace vireo
