// The procedural package asset (class 184): its class record under the named asset; its stored form (the
// named-asset base, the package bytes as a byte block aligned to 4) read back and written again byte for
// byte, for packages of every length modulo 4 and an empty one, with the stored count checked against
// the bytes present; the shared linked data kept per name tag (a second copy under one tag refused with a
// warning); and its destruction making the service forget the work of its materials.
#include "proctex/engine/ProceduralPackageAsset.h"
#include "proctex/engine/ProceduralTextureService.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

// A material of one package asset as the service sees it, queued with a package token.
class PackageTestMaterial : public ProceduralServiceMaterial {
public:
    uint32_t getProceduralFlags() const override { return flags; }
    void setProceduralFlags(uint32_t bits) override { flags |= bits; }
    void clearProceduralFlags(uint32_t bits) override { flags &= ~bits; }
    int32_t getLoadEpoch() const override { return 0; }
    int32_t getLoadingBehaviour() const override { return 1; }
    int32_t getMaterialInstanceId() const override { return 5; }
    TexgenPackage* getPackageHandle() const override { return reinterpret_cast<TexgenPackage*>(&token); }
    const void* getPackageAsset() const override { return asset; }
    int32_t getPassIndex() const override { return 3; }
    void setPassIndex(int32_t) override {}
    int32_t getTargetQuality() const override { return 4; }
    void applyInputValue(const String&, const ProceduralInputValue&) override {}
    bool runGeneration(ProceduralOutputImageMap&) override { return false; }
    void releaseImageInputs() override {}
    void updateAnimation(float) override {}
    void uploadOutput(ProceduralTextureAsset*, const ProceduralOutputImage&) override {}

    uint32_t flags = 0;
    const void* asset = nullptr;
    mutable int token = 0;
};

class ProceduralPackageAssetTest : public testing::Test {
protected:
    void SetUp() override { startEntityTestWorld(&registerProceduralPackageAssetClass, nullptr); }
    void TearDown() override { stopEntityTestWorld(); }

    static ProceduralPackageAsset* makeAsset() {
        return static_cast<ProceduralPackageAsset*>(
            produceObject(ProceduralPackageAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
};

TEST_F(ProceduralPackageAssetTest, TheClassIsANamedAssetOfItsOwnId) {
    const ClassRecord* record = findClassRecord(ProceduralPackageAsset::kClassId);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(isDerivedFrom(ProceduralPackageAsset::kClassId, NamedAsset::kClassId));
    EXPECT_EQ(std::strlen(ProceduralPackageAsset::kClassName), 16u);
}

TEST_F(ProceduralPackageAssetTest, TheStoredFormReadsBackAndWritesAgainByteForByte) {
    for (uint32_t length : {0u, 1u, 2u, 3u, 4u, 37u}) {
        SCOPED_TRACE(length);
        ProceduralPackageAsset* asset = makeAsset();
        asset->setName("package");
        for (uint32_t i = 0; i < length; ++i) {
            asset->packageBytes.pushBack(static_cast<uint8_t>(i * 7 + 1));
        }
        DynamicArray<uint8_t> stored = writeObjectStream(*asset, 0);
        // The bytes end aligned to 4 after the package.
        EXPECT_EQ(stored.size() % 4, 0u);
        ProceduralPackageAsset* copy = makeAsset();
        ASSERT_TRUE(readObjectStream(*copy, stored));
        EXPECT_STREQ(copy->getName(), "package");
        ASSERT_EQ(copy->packageBytes.size(), length);
        for (uint32_t i = 0; i < length; ++i) {
            EXPECT_EQ(copy->packageBytes[i], static_cast<uint8_t>(i * 7 + 1));
        }
        DynamicArray<uint8_t> again = writeObjectStream(*copy, 0);
        ASSERT_EQ(again.size(), stored.size());
        EXPECT_EQ(std::memcmp(again.data(), stored.data(), stored.size()), 0);
    }
}

// A stored count past the bytes present reads no package (reported), never a block of that size.
TEST_F(ProceduralPackageAssetTest, AStoredCountPastTheBytesPresentIsRefused) {
    ProceduralPackageAsset* asset = makeAsset();
    asset->packageBytes.pushBack(9);
    DynamicArray<uint8_t> stored = writeObjectStream(*asset, 0);
    ProceduralPackageAsset* empty = makeAsset();
    const size_t countAt = writeObjectStream(*empty, 0).size() - 4;
    const uint32_t huge = 0x7FFFFFF0u;
    std::memcpy(stored.data() + countAt, &huge, 4);
    ProceduralPackageAsset* copy = makeAsset();
    ReportCapture reports;
    readObjectStream(*copy, stored);
    EXPECT_GE(reports.count(), 1u);
    EXPECT_LT(copy->packageBytes.size(), 16u);
}

TEST_F(ProceduralPackageAssetTest, SharedLinkedDataIsKeptOncePerNameTag) {
    ProceduralPackageAsset* asset = makeAsset();
    const uint8_t first[5] = {1, 2, 3, 4, 5};
    const uint8_t second[3] = {9, 9, 9};
    const String tag("tag");
    EXPECT_FALSE(asset->hasLinkedData(tag));
    EXPECT_TRUE(asset->addLinkedData(tag, first, sizeof(first)));
    ASSERT_TRUE(asset->hasLinkedData(tag));
    const void* kept = asset->findLinkedData(tag);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, static_cast<const void*>(first));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(kept) % 32, 0u);
    EXPECT_EQ(std::memcmp(kept, first, sizeof(first)), 0);
    ReportCapture reports;
    EXPECT_FALSE(asset->addLinkedData(tag, second, sizeof(second)));
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(asset->findLinkedDataSize(tag), sizeof(first));
    EXPECT_EQ(std::memcmp(asset->findLinkedData(tag), first, sizeof(first)), 0);
    EXPECT_TRUE(asset->addLinkedData(String("other"), second, sizeof(second)));
}

TEST_F(ProceduralPackageAssetTest, DestroyingThePackageMakesTheServiceForgetItsMaterials) {
    createProceduralTextureService();
    ProceduralTextureService* service = getProceduralTextureService();
    ASSERT_NE(service, nullptr);
    ProceduralPackageAsset* asset = makeAsset();
    ProceduralPackageAsset* other = makeAsset();
    PackageTestMaterial mine;
    PackageTestMaterial theirs;
    mine.asset = asset;
    theirs.asset = other;
    service->queueGeneration(&mine);
    service->queueGeneration(&theirs);
    ASSERT_EQ(service->getQueuedJobCount(), 2);
    deleteObject(asset);
    EXPECT_FALSE(service->isMaterialBusy(&mine));
    EXPECT_TRUE(service->isMaterialBusy(&theirs));
    service->discardQueuedJobs();
    destroyProceduralTextureService();
}

} // namespace vireo
