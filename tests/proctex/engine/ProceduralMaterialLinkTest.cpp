// Procedural materials linked by the real package linker on the service's worker, with a double of the
// texture runtime written from its contract (support/ProceduralRuntimeDouble.h) that opens each linked
// image by reading its output table: two materials of one package with different name tags link its bytes
// once into one shared package instance, show their placeholders, then receive the images generated for
// their linked outputs; two with the same name tag add the bytes twice (the linker renames the second's
// outputs through the rename callback); every image the runtime is asked to open is a linked image that
// holds the materials' outputs; an input the linked package lacks breaks its material unless it is a
// relink input of a material that bakes them; a batch whose every material fails leaves no instance and
// opens nothing; a copied material reuses the package asset's shared linked data; a relink from an input
// change (input lock, then link lock) and the worker's links never deadlock; the last holder of an
// instance releases its runtime package once.
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralPackageAsset.h"
#include "proctex/engine/ProceduralPackageLinking.h"
#include "proctex/engine/ProceduralTextureAsset.h"
#include "proctex/engine/ProceduralTextureService.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "support/EntityTestWorld.h"
#include "support/ProceduralRuntimeDouble.h"
#include "support/ProctexTestPackages.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vireo {

// What the runtime was asked to open, and the input uids its packages report by runtime input index.
struct LinkRuntimeRecord {
    ProceduralRuntimeDouble* runtime = nullptr;
    std::vector<std::vector<uint32_t>> openedOutputs;
    std::vector<const void*> openedData;
    std::vector<uint32_t> inputUids;
    int released = 0;
};

namespace {

// The package's outputs and its one float input.
constexpr uint32_t kLinkFirstOutput = 1;
constexpr uint32_t kLinkSecondOutput = 2;
constexpr uint32_t kLinkLevelInput = 10;
constexpr uint32_t kLinkFloatType = 0;

void linkRegisterClasses() {
    registerProceduralPackageAssetClass();
    registerProceduralMaterialClass();
    registerProceduralTextureAssetClass();
}

LinkRuntimeRecord* g_linkRuntime = nullptr;

uint32_t linkWord(const uint8_t* bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Opens a linked image: its first word holds the output count in its high half, then 12-byte output
// entries begin with the output's uid. The package is the double's token with those outputs.
int32_t linkCreatePackage(TexgenPackage** out, TexgenInstance*, const void* data, uint32_t size,
                          const TexgenSettings*) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (size < 4) {
        return kTexgenInvalidArgument;
    }
    const uint32_t count = linkWord(bytes, 0) >> 16;
    if (4 + 12 * static_cast<uint64_t>(count) > size) {
        return kTexgenInvalidArgument;
    }
    std::vector<uint32_t> uids;
    for (uint32_t i = 0; i < count; ++i) {
        uids.push_back(linkWord(bytes, 4 + 12 * i));
    }
    g_linkRuntime->openedOutputs.push_back(uids);
    g_linkRuntime->openedData.push_back(data);
    *out = g_linkRuntime->runtime->addPackage(uids);
    return kTexgenSuccess;
}

int32_t linkReleasePackage(TexgenPackage* package) {
    ++g_linkRuntime->released;
    return package == nullptr ? kTexgenInvalidPackage : kTexgenSuccess;
}

int32_t linkGetInputInfo(TexgenPackage*, uint32_t index, TexgenInputInfo* out) {
    if (index >= g_linkRuntime->inputUids.size()) {
        return kTexgenIndexOutOfRange;
    }
    *out = TexgenInputInfo{};
    out->id = g_linkRuntime->inputUids[index];
    return kTexgenSuccess;
}

} // namespace

class ProceduralMaterialLinkTest : public testing::Test {
protected:
    void SetUp() override {
        getGraphicsCaps().reset();
        device = VIREO_NEW(TextureRecordingDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        startEntityTestWorld(linkRegisterClasses, nullptr);
        record.runtime = &runtime;
        record.inputUids = {kLinkLevelInput};
        g_linkRuntime = &record;
        ProceduralRuntimeCalls calls = proceduralRuntime();
        calls.createPackage = &linkCreatePackage;
        calls.releasePackage = &linkReleasePackage;
        calls.getInputInfo = &linkGetInputInfo;
        setProceduralRuntimeCalls(&calls);
        runtime.openGate();
        createProceduralTextureService();
        service = getProceduralTextureService();
        ASSERT_NE(service, nullptr);
        ASSERT_NE(service->getRuntimeInstance(), nullptr);
        setProceduralWaitLimit(30.0);
    }
    void TearDown() override {
        stopEntityTestWorld(nullptr);
        destroyProceduralTextureService();
        g_linkRuntime = nullptr;
        resetTextureProcessState();
        destroyGraphicsDevice();
    }

    ProceduralPackageAsset* makePackage(const std::vector<std::pair<uint32_t, uint32_t>>& inputs) {
        auto* asset = static_cast<ProceduralPackageAsset*>(
            produceObject(ProceduralPackageAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        const std::vector<uint8_t> bytes =
            test::proctexPlainPackage({kLinkFirstOutput, kLinkSecondOutput}, inputs, 2);
        for (uint8_t byte : bytes) {
            asset->packageBytes.pushBack(byte);
        }
        return asset;
    }

    // A material of package with one RGBA output texture of the given output and, when withInput, the
    // float input at runtime index 0. It is awoken as loaded on the main thread.
    ProceduralMaterial* makeMaterial(ProceduralPackageAsset* package, const char* nameTag, uint32_t output,
                                     bool withInput, const char* inputName = "level") {
        ProceduralMaterial* material =
            ProceduralMaterial::createRuntime(kAwakeFieldsCopied, kMemLabelRuntimeAssets);
        material->flags = 0;
        material->loadingBehaviour = kProceduralLoadAtAwake;
        material->nameTag = nameTag;
        material->packageReference.instanceId = package->getInstanceId();
        ProceduralTextureAsset* texture =
            ProceduralTextureAsset::createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
        texture->outputType = kProceduralOutputRgba;
        texture->updateFormat();
        texture->outputKey = output;
        texture->materialReference.instanceId = material->getInstanceId();
        texture->uploadPlaceholder();
        material->outputReferences.pushBack(ObjectReference{texture->getInstanceId()});
        if (withInput) {
            ProceduralInputDesc input;
            input.name = inputName;
            input.valueType = 0;
            input.runtimeInputIndex = 0;
            material->inputs.pushBack(input);
        }
        return material;
    }

    bool waitUntilGenerated(const std::vector<ProceduralMaterial*>& materials) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            service->update(false);
            bool all = true;
            for (ProceduralMaterial* material : materials) {
                all = all && material->outputTextures.size() == 1 && material->outputTextures[0] != nullptr &&
                      material->outputTextures[0]->uploadState == kProceduralUploadGenerated;
            }
            if (all) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The last upload to texture's device texture.
    const RecordedTextureUpload* lastUpload(const ProceduralTextureAsset& texture) const {
        const RecordedTextureUpload* found = nullptr;
        for (const RecordedTextureUpload& upload : device->uploads) {
            if (upload.texture == texture.textureId) {
                found = &upload;
            }
        }
        return found;
    }

    ProceduralRuntimeDouble runtime;
    LinkRuntimeRecord record;
    TextureRecordingDevice* device = nullptr;
    ProceduralTextureService* service = nullptr;
};

TEST_F(ProceduralMaterialLinkTest, TwoMaterialsOfOnePackageLinkItOnceShowPlaceholdersThenGeneratedImages) {
    ProceduralPackageAsset* package = makePackage({{kLinkFloatType, kLinkLevelInput}});
    ProceduralMaterial* first = makeMaterial(package, "first", kLinkFirstOutput, true);
    ProceduralMaterial* second = makeMaterial(package, "second", kLinkSecondOutput, true);
    // Both are scheduled before the worker is woken, so that they link in one batch.
    first->awakeFromLoad(kAwakeLoadedOnMainThread);
    second->awakeFromLoad(kAwakeLoadedOnMainThread);
    ASSERT_EQ(first->flags & kProceduralMaterialBroken, 0u);
    ASSERT_EQ(second->flags & kProceduralMaterialBroken, 0u);
    for (ProceduralMaterial* material : {first, second}) {
        EXPECT_EQ(material->outputTextures[0]->uploadState, kProceduralUploadPlaceholder);
    }

    ASSERT_TRUE(waitUntilGenerated({first, second}));
    ASSERT_NE(first->packageInstance, nullptr);
    EXPECT_EQ(first->packageInstance, second->packageInstance);
    EXPECT_EQ(first->packageInstance->count, 2);
    EXPECT_NE(first->getPackageHandle(), nullptr);
    // Added once, nothing was renamed: each output went into the link under its own key.
    EXPECT_EQ(first->outputTextures[0]->preLinkUid, kLinkFirstOutput);
    EXPECT_EQ(second->outputTextures[0]->preLinkUid, kLinkSecondOutput);
    // The package's input was learned and found in the linked package.
    EXPECT_EQ(first->inputs[0].uid, kLinkLevelInput);
    EXPECT_NE(first->inputs[0].runtimeInputIndex, kProceduralInputNotInPackage);
    EXPECT_FALSE(package->addedToLink);
    EXPECT_TRUE(package->linkedNameTags.empty());

    // Each material's package opened alone to learn its input uids, then the batch's one link.
    ASSERT_EQ(record.openedOutputs.size(), 3u);
    EXPECT_EQ(record.released, 2);
    const std::vector<uint32_t>& linkedOutputs = record.openedOutputs.back();
    for (ProceduralMaterial* material : {first, second}) {
        const ProceduralTextureAsset& texture = *material->outputTextures[0];
        EXPECT_NE(std::find(linkedOutputs.begin(), linkedOutputs.end(), texture.linkedUid),
                  linkedOutputs.end());
        const RecordedTextureUpload* upload = lastUpload(texture);
        ASSERT_NE(upload, nullptr);
        EXPECT_EQ(upload->width, ProceduralRuntimeDouble::kImageSide);
        ASSERT_FALSE(upload->pixels.empty());
        // The image generated for the texture's linked uid, not another output's.
        for (uint8_t byte : upload->pixels) {
            ASSERT_EQ(byte, ProceduralRuntimeDouble::imageByte(texture.linkedUid));
        }
    }
}

TEST_F(ProceduralMaterialLinkTest, TwoMaterialsWithOneNameTagAddThePackageTwiceAndTheSecondIsRenamed) {
    ProceduralPackageAsset* package = makePackage({});
    ProceduralMaterial* first = makeMaterial(package, "same", kLinkFirstOutput, false);
    ProceduralMaterial* second = makeMaterial(package, "same", kLinkFirstOutput, false);
    first->awakeFromLoad(kAwakeLoadedOnMainThread);
    second->awakeFromLoad(kAwakeLoadedOnMainThread);
    ASSERT_TRUE(waitUntilGenerated({first, second}));
    EXPECT_EQ(first->packageInstance, second->packageInstance);
    EXPECT_EQ(first->outputTextures[0]->preLinkUid, kLinkFirstOutput);
    // The second copy's output collided with the first's and was renamed through the callback.
    EXPECT_NE(second->outputTextures[0]->preLinkUid, kLinkFirstOutput);
    EXPECT_NE(first->outputTextures[0]->linkedUid, second->outputTextures[0]->linkedUid);
}

TEST_F(ProceduralMaterialLinkTest, AnInputThePackageLacksBreaksItsMaterialUnlessItIsABakedRelinkInput) {
    ProceduralPackageAsset* package = makePackage({{kLinkFloatType, kLinkLevelInput}});
    ProceduralMaterial* lacking = makeMaterial(package, "lacking", kLinkFirstOutput, true, "missing");
    lacking->inputs[0].uid = 77;
    ProceduralMaterial* baked =
        makeMaterial(package, "baked", kLinkSecondOutput, true, kProceduralRelinkInputSeed);
    baked->inputs[0].uid = 78;
    baked->flags |= kProceduralMaterialBakedRelinkInputs;
    lacking->resolveReferences(false);
    baked->resolveReferences(false);
    ReportCapture reports;
    DynamicArray<ProceduralServiceMaterial*> batch(kMemLabelProceduralTexture);
    batch.pushBack(lacking);
    batch.pushBack(baked);
    service->linkMaterialsNow(batch);
    EXPECT_NE(lacking->flags & kProceduralMaterialBroken, 0u);
    EXPECT_EQ(lacking->packageInstance, nullptr);
    EXPECT_EQ(baked->flags & kProceduralMaterialBroken, 0u);
    ASSERT_NE(baked->packageInstance, nullptr);
    EXPECT_EQ(baked->packageInstance->count, 1);
    EXPECT_TRUE(reports.contains("not in its linked package"));
}

TEST_F(ProceduralMaterialLinkTest, ABatchWhoseEveryMaterialFailsLeavesNoInstance) {
    auto* damaged = static_cast<ProceduralPackageAsset*>(
        produceObject(ProceduralPackageAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    for (uint8_t byte : {0x37, 0x00, 0x01, 0x02}) {
        damaged->packageBytes.pushBack(byte);
    }
    ProceduralMaterial* first = makeMaterial(damaged, "a", kLinkFirstOutput, false);
    ProceduralMaterial* second = makeMaterial(damaged, "b", kLinkSecondOutput, false);
    first->resolveReferences(false);
    second->resolveReferences(false);
    ReportCapture reports;
    DynamicArray<ProceduralServiceMaterial*> batch(kMemLabelProceduralTexture);
    batch.pushBack(first);
    batch.pushBack(second);
    service->linkMaterialsNow(batch);
    for (ProceduralMaterial* material : {first, second}) {
        EXPECT_NE(material->flags & kProceduralMaterialBroken, 0u);
        EXPECT_EQ(material->packageInstance, nullptr);
    }
    EXPECT_FALSE(damaged->addedToLink);
    EXPECT_GE(reports.count(), 1u);
}

TEST_F(ProceduralMaterialLinkTest, ACopiedMaterialLinkedAloneReusesThePackagesSharedDataOnItsSecondLink) {
    ProceduralPackageAsset* package = makePackage({});
    ProceduralMaterial* copy = makeMaterial(package, "copied", kLinkFirstOutput, false);
    copy->flags |= kProceduralMaterialSharedLinkedData;
    copy->resolveReferences(false);
    DynamicArray<ProceduralServiceMaterial*> alone(kMemLabelProceduralTexture);
    alone.pushBack(copy);
    service->linkMaterialsNow(alone);
    ASSERT_NE(copy->packageInstance, nullptr);
    ASSERT_TRUE(package->hasLinkedData(copy->nameTag));
    const void* shared = package->findLinkedData(copy->nameTag);
    EXPECT_EQ(copy->packageInstance->data, shared);
    copy->releasePackageInstance();
    // The shared copy stays with the asset; the second link opens it again.
    ASSERT_TRUE(package->hasLinkedData(copy->nameTag));
    service->linkMaterialsNow(alone);
    ASSERT_NE(copy->packageInstance, nullptr);
    EXPECT_EQ(copy->packageInstance->data, shared);
    EXPECT_EQ(copy->flags & kProceduralMaterialBroken, 0u);
}

TEST_F(ProceduralMaterialLinkTest, ARelinkFromAnInputChangeAndTheWorkersLinksNeverDeadlock) {
    ProceduralPackageAsset* package = makePackage({{kLinkFloatType, kLinkLevelInput}});
    ProceduralMaterial* relinked =
        makeMaterial(package, "relinked", kLinkFirstOutput, true, kProceduralRelinkInputSeed);
    relinked->inputs[0].uid = kLinkLevelInput;
    relinked->resolveReferences(false);
    ProceduralMaterial* scheduled = makeMaterial(package, "scheduled", kLinkSecondOutput, true);
    scheduled->awakeFromLoad(kAwakeLoadedOnMainThread);
    for (int32_t round = 0; round < 20; ++round) {
        relinked->flags |= kProceduralMaterialBakedRelinkInputs;
        ProceduralInputValue value;
        value.components[0] = static_cast<float>(round);
        // Applied at once on this thread: the material relinks alone under the input lock.
        relinked->applyInputValue(String(kProceduralRelinkInputSeed), value);
        EXPECT_EQ(relinked->flags & kProceduralMaterialBakedRelinkInputs, 0u);
        ASSERT_NE(relinked->packageInstance, nullptr);
        service->scheduleLink(scheduled);
        service->update(false);
    }
    EXPECT_TRUE(waitUntilGenerated({scheduled}));
    EXPECT_EQ(relinked->flags & kProceduralMaterialBroken, 0u);
}

} // namespace vireo

namespace vireo {

// Many materials under random input changes, relinks through a baked relink input, rebuilds and
// destruction while the worker links and generates: every material left ends with the image of its last
// linked output uploaded (threads: the thread-sanitizer build runs it too).
TEST_F(ProceduralMaterialLinkTest, ManyMaterialsUnderChangesRelinksRebuildsAndDestructionLoseNoUpload) {
    constexpr uint32_t kSeedInput = 11;
    constexpr uint32_t kIntegerType = 4;
    record.inputUids = {kLinkLevelInput, kSeedInput};
    ProceduralPackageAsset* package =
        makePackage({{kLinkFloatType, kLinkLevelInput}, {kIntegerType, kSeedInput}});
    std::vector<ProceduralMaterial*> materials;
    for (int32_t i = 0; i < 100; ++i) {
        const std::string tag = "material" + std::to_string(i);
        ProceduralMaterial* material =
            makeMaterial(package, tag.c_str(), i % 2 == 0 ? kLinkFirstOutput : kLinkSecondOutput, true);
        ProceduralInputDesc seed;
        seed.name = kProceduralRelinkInputSeed;
        seed.valueType = 4;
        seed.runtimeInputIndex = 1;
        // Both inputs change the material's output, so that every change is generated again.
        material->inputs[0].affectedOutputs.insert(i % 2 == 0 ? kLinkFirstOutput : kLinkSecondOutput);
        seed.affectedOutputs.insert(i % 2 == 0 ? kLinkFirstOutput : kLinkSecondOutput);
        material->inputs.pushBack(seed);
        material->awakeFromLoad(kAwakeLoadedOnMainThread);
        materials.push_back(material);
    }
    std::mt19937 random(121);
    for (int32_t step = 0; step < 400; ++step) {
        const size_t pick = random() % materials.size();
        ProceduralMaterial* material = materials[pick];
        switch (random() % 8) {
        case 0:
        case 1:
        case 2:
            material->setInputFloat("level", static_cast<float>(random() % 100) / 100.0f);
            material->rebuild();
            break;
        case 3:
        case 4:
            material->setProceduralFlags(kProceduralMaterialBakedRelinkInputs);
            material->setInputFloat(kProceduralRelinkInputSeed, static_cast<float>(random() % 1000));
            material->rebuild();
            break;
        case 5:
            material->rebuild();
            break;
        case 6:
            if (materials.size() > 50) {
                destroyObject(material);
                materials.erase(materials.begin() + static_cast<std::ptrdiff_t>(pick));
            }
            break;
        default:
            service->update(false);
            break;
        }
    }
    for (ProceduralMaterial* material : materials) {
        material->rebuild();
    }
    service->waitForEpoch(nullptr);
    ASSERT_TRUE(waitUntilGenerated(materials));
    service->waitForEpoch(nullptr);
    service->update(false);
    for (ProceduralMaterial* material : materials) {
        ASSERT_EQ(material->flags & kProceduralMaterialBroken, 0u);
        const ProceduralTextureAsset& texture = *material->outputTextures[0];
        const RecordedTextureUpload* upload = lastUpload(texture);
        ASSERT_NE(upload, nullptr);
        ASSERT_FALSE(upload->pixels.empty());
        EXPECT_EQ(upload->pixels[0], ProceduralRuntimeDouble::imageByte(texture.linkedUid));
    }
}

} // namespace vireo
