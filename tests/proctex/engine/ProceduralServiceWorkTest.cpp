// The procedural texture service's work over a double of the texture runtime: every move of a material's
// work between the service's lists (scheduled, input changes, queued, current, finished, uploaded, and
// gone by forgetting, discarding and the discarding update), the merging of input changes into a queued
// job by name, the upload bound of budget + 1 jobs per update, the animated materials, the scene-load
// wait with its progress record, forgetting a material while the worker runs a job on its package, the
// bounded waits behind a stuck worker (a shutdown among them), a job queued while the worker runs one taken
// without another wake, and the runtime pass settings: processor entries per mode and processor count, the
// quality words, the 88-byte record and the progressive passes up to the last.
#include "core/threads/ThreadId.h"
#include "proctex/engine/GenerationPass.h"
#include "proctex/engine/ProceduralMaterial.h"
#include "proctex/engine/ProceduralTextureService.h"
#include "proctex/runtime/TexgenApi.h"
#include "resources/ResourceDatabase.h"
#include "world/entities/ManagerTable.h"

#include "support/ProceduralRuntimeDouble.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>

namespace vireo {

namespace {

// Polls cond until it holds or a generous bound passes; false after the bound, so a hang fails the test.
template <typename Cond> bool serviceWaitUntil(Cond cond) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

ProceduralTextureAsset* serviceTextureToken(uint32_t key) {
    return reinterpret_cast<ProceduralTextureAsset*>(static_cast<uintptr_t>(key) * 64);
}

} // namespace

// A procedural material as the service sees it. Its generation maps each output key (the uid too) to a
// texture token, queues their render by uid, runs the runtime and ends the batch, as the generation pass
// does; it records what it is given.
class ServiceTestMaterial : public ProceduralServiceMaterial {
public:
    ServiceTestMaterial(int32_t epoch, std::vector<uint32_t> keys)
        : epoch(epoch), outputKeys(std::move(keys)) {}

    uint32_t getProceduralFlags() const override { return flags.load(); }
    void setProceduralFlags(uint32_t bits) override { flags.fetch_or(bits); }
    void clearProceduralFlags(uint32_t bits) override { flags.fetch_and(~bits); }
    int32_t getLoadEpoch() const override { return epoch; }
    int32_t getLoadingBehaviour() const override { return behaviour; }
    int32_t getMaterialInstanceId() const override { return 77; }
    TexgenPackage* getPackageHandle() const override { return package.load(); }
    const void* getPackageAsset() const override { return asset; }
    int32_t getPassIndex() const override { return passIndex.load(); }
    void setPassIndex(int32_t index) override { passIndex.store(index); }
    int32_t getTargetQuality() const override { return targetQuality; }

    void applyInputValue(const String& name, const ProceduralInputValue& value) override {
        MutexLock lock(recordLock);
        applied.emplace_back(std::string(name.view()), value.components[0]);
    }
    bool runGeneration(ProceduralOutputImageMap&) override {
        generations.fetch_add(1);
        if (keep.load()) {
            keptGenerations.fetch_add(1);
        }
        ProceduralTextureService* service = getProceduralTextureService();
        service->clearOutputMap();
        for (uint32_t key : outputKeys) {
            service->mapOutput(key, serviceTextureToken(key), key);
        }
        const ProceduralRuntimeCalls& runtime = proceduralRuntime();
        runtime.queueRender(getPackageHandle(), kTexgenRenderById, outputKeys.data(),
                            static_cast<uint32_t>(outputKeys.size()), 0);
        runtime.run(getPackageHandle(), 0);
        runtime.cancelRenders(getPackageHandle());
        return keep.load();
    }
    void releaseImageInputs() override { imageReleases.fetch_add(1); }
    void updateAnimation(float) override { animations.fetch_add(1); }
    void uploadOutput(ProceduralTextureAsset* texture, const ProceduralOutputImage& image) override {
        MutexLock lock(recordLock);
        const uint8_t* pixels = static_cast<const uint8_t*>(image.data);
        bool uniform = pixels != nullptr;
        const size_t bytes = size_t{image.width} * image.height * 4;
        for (size_t i = 0; uniform && i < bytes; ++i) {
            uniform = pixels[i] == pixels[0];
        }
        uploads.emplace_back(texture, uniform ? pixels[0] : -1);
    }

    std::vector<std::pair<std::string, float>> appliedValues() {
        MutexLock lock(recordLock);
        return applied;
    }
    std::vector<std::pair<ProceduralTextureAsset*, int>> uploadedImages() {
        MutexLock lock(recordLock);
        return uploads;
    }

    std::atomic<uint32_t> flags{0};
    int32_t epoch = 0;
    int32_t behaviour = 1;
    std::atomic<TexgenPackage*> package{nullptr};
    // What the link gives the material.
    TexgenPackage* linkedPackage = nullptr;
    bool linkBreaks = false;
    // While set, the link of this material waits (the worker stays in its link step).
    std::atomic<bool> holdLink{false};
    const void* asset = nullptr;
    std::atomic<int32_t> passIndex{0};
    int32_t targetQuality = 4;
    std::vector<uint32_t> outputKeys;
    std::atomic<bool> keep{true};
    std::atomic<int> generations{0};
    std::atomic<int> keptGenerations{0};
    std::atomic<int> imageReleases{0};
    std::atomic<int> animations{0};

private:
    Mutex recordLock;
    std::vector<std::pair<std::string, float>> applied;
    std::vector<std::pair<ProceduralTextureAsset*, int>> uploads;
};

namespace {

// How many links run at this moment, and the most that ever ran together.
std::atomic<int> g_serviceLinksRunning{0};
std::atomic<int> g_serviceLinksMostAtOnce{0};

void serviceTestLink(DynamicArray<ProceduralServiceMaterial*>& materials) {
    const int running = g_serviceLinksRunning.fetch_add(1) + 1;
    int most = g_serviceLinksMostAtOnce.load();
    while (running > most && !g_serviceLinksMostAtOnce.compare_exchange_weak(most, running)) {
    }
    for (ProceduralServiceMaterial* material : materials) {
        auto* test = static_cast<ServiceTestMaterial*>(material);
        serviceWaitUntil([test] { return !test->holdLink.load(); });
        if (test->linkBreaks) {
            test->setProceduralFlags(kProceduralFlagBroken);
        } else {
            test->package.store(test->linkedPackage);
        }
    }
    g_serviceLinksRunning.fetch_sub(1);
}

ProceduralInputValue serviceValue(float first) {
    ProceduralInputValue value;
    value.components[0] = first;
    return value;
}

} // namespace

class ProceduralServiceWorkTest : public testing::Test {
protected:
    ProceduralServiceWorkTest() {
        setProceduralLinkFunction(&serviceTestLink);
        createProceduralTextureService();
        service = getProceduralTextureService();
        package = runtime.addPackage({11, 12});
        otherPackage = runtime.addPackage({21});
    }
    ~ProceduralServiceWorkTest() override {
        runtime.openGate();
        for (auto& material : materials) {
            if (material != nullptr) {
                service->forgetMaterial(material.get());
            }
        }
        destroyProceduralTextureService();
        setProceduralLinkFunction(nullptr);
        setProceduralJobBudget(1);
        setProceduralWaitLimit(120.0);
        setGameRunning(true);
    }

    // A material of the current epoch, linked to package unless it is null.
    ServiceTestMaterial* makeMaterial(TexgenPackage* linked, std::vector<uint32_t> keys = {11, 12}) {
        materials.push_back(std::make_unique<ServiceTestMaterial>(service->getLoadEpoch(), std::move(keys)));
        materials.back()->package.store(linked);
        materials.back()->linkedPackage = linked != nullptr ? linked : package;
        return materials.back().get();
    }

    // Runs the worker's step on this thread (the worker only wakes in update).
    void runJobs(int count) {
        for (int i = 0; i < count; ++i) {
            service->runNextJob();
        }
    }

    ProceduralRuntimeDouble runtime;
    ProceduralTextureService* service = nullptr;
    TexgenPackage* package = nullptr;
    TexgenPackage* otherPackage = nullptr;
    std::vector<std::unique_ptr<ServiceTestMaterial>> materials;
};

// ---- the moves of a material's work ----

TEST_F(ProceduralServiceWorkTest, TheServiceMakesItsRuntimeInstanceWithTheEngineCallbacksInOrder) {
    const std::vector<ProceduralRuntimeCall> calls = runtime.calls();
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(calls[0].name, "createInstance");
    EXPECT_EQ(calls[0].first, kTexgenInterfaceVersion);
    const int32_t order[] = {kTexgenCallbackAllocate,       kTexgenCallbackFree,
                             kTexgenCallbackHostImage,      kTexgenCallbackHostImageRelease,
                             kTexgenCallbackBudgetExceeded, kTexgenCallbackOutputReady};
    for (size_t i = 0; i < std::size(order); ++i) {
        EXPECT_EQ(calls[i + 1].name, "setCallback");
        EXPECT_EQ(calls[i + 1].first, static_cast<uint32_t>(order[i]));
    }
    EXPECT_EQ(service->getMode(), kProceduralModeOneProcessor);
}

// A material without a package instance is scheduled for linking; once linked it is queued only when it
// qualifies: the generate-after-link flag, the game not running, or a behaviour other than 0 and 5.
TEST_F(ProceduralServiceWorkTest, ALinkedMaterialIsQueuedOnlyWhenItQualifies) {
    struct Case {
        bool gameRunning;
        int32_t behaviour;
        bool throughQueueGeneration;
        bool queued;
    };
    const Case cases[] = {
        {true, kProceduralLoadingDoNothing, true, true}, // queueGeneration sets 0x40
        {true, kProceduralLoadingDoNothingAndCache, true, true},
        {true, kProceduralLoadingDoNothing, false, false}, // scheduled only: stays idle, linked
        {true, kProceduralLoadingDoNothingAndCache, false, false},
        {true, 1, false, true},
        {false, kProceduralLoadingDoNothing, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.gameRunning << " " << c.behaviour << " " << c.throughQueueGeneration);
        setGameRunning(c.gameRunning);
        ServiceTestMaterial* material = makeMaterial(nullptr);
        material->behaviour = c.behaviour;
        if (c.throughQueueGeneration) {
            service->queueGeneration(material);
        } else {
            service->scheduleLink(material);
        }
        service->scheduleLink(material); // no duplicate
        EXPECT_EQ(service->getScheduledCount(), 1);
        EXPECT_TRUE(service->isMaterialBusy(material));
        EXPECT_EQ(service->getQueuedJobCount(), 0);
        service->linkScheduled();
        EXPECT_EQ(service->getScheduledCount(), 0);
        EXPECT_EQ(material->getPackageHandle(), package);
        EXPECT_EQ(service->getQueuedJobCount(), c.queued ? 1 : 0);
        EXPECT_EQ(service->isMaterialBusy(material), c.queued);
        // The last material of a link batch puts the runtime back after its job.
        EXPECT_NE(material->getProceduralFlags() & kProceduralFlagFinalPassPending, 0u);
        service->discardQueuedJobs();
        service->forgetMaterial(material);
    }
}

TEST_F(ProceduralServiceWorkTest, ABrokenMaterialIsNeverScheduledQueuedOrGivenValues) {
    ServiceTestMaterial* broken = makeMaterial(package);
    broken->setProceduralFlags(kProceduralFlagBroken);
    service->queueGeneration(broken);
    service->queueInputValue(broken, String("a"), serviceValue(1.0f));
    ServiceTestMaterial* failing = makeMaterial(nullptr);
    failing->linkBreaks = true;
    service->queueGeneration(failing);
    service->linkScheduled();
    EXPECT_EQ(service->getQueuedJobCount(), 0);
    EXPECT_EQ(service->getInputChangeCount(), 0);
    EXPECT_EQ(service->getScheduledCount(), 0);
    EXPECT_TRUE(broken->appliedValues().empty());
}

// Input changes: on a material without a package instance applied at once; on an idle linked one kept
// as a record that the next queueGeneration turns into its job (values merged by name, the later one
// kept), that scheduleLink applies when the package instance is gone, or that update drops.
TEST_F(ProceduralServiceWorkTest, InputChangesAreAppliedRecordedMergedIntoTheJobOrDropped) {
    ServiceTestMaterial* unlinked = makeMaterial(nullptr);
    service->queueInputValue(unlinked, String("size"), serviceValue(3.0f));
    EXPECT_EQ(unlinked->appliedValues().size(), 1u);
    EXPECT_EQ(service->getInputChangeCount(), 0);

    ServiceTestMaterial* material = makeMaterial(package);
    service->queueInputValue(material, String("b"), serviceValue(1.0f));
    service->queueInputValue(material, String("a"), serviceValue(2.0f));
    service->queueInputValue(material, String("b"), serviceValue(5.0f));
    EXPECT_EQ(service->getInputChangeCount(), 1);
    EXPECT_FALSE(service->isEpochIdle());
    EXPECT_FALSE(service->isMaterialBusy(material)); // an input change alone is not work of the material
    service->queueGeneration(material);
    EXPECT_EQ(service->getInputChangeCount(), 0);
    EXPECT_EQ(service->getQueuedJobCount(), 1);
    service->queueGeneration(material); // already queued: nothing more
    service->queueInputValue(material, String("c"), serviceValue(7.0f));
    EXPECT_EQ(service->getQueuedJobCount(), 1);
    ProceduralInputValueMap values;
    ASSERT_TRUE(service->copyPendingInputValues(material, values));
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values.at(String("b")).components[0], 5.0f);
    runJobs(1);
    // Applied on the worker in ascending name order, before generating.
    const std::vector<std::pair<std::string, float>> expected = {{"a", 2.0f}, {"b", 5.0f}, {"c", 7.0f}};
    EXPECT_EQ(material->appliedValues(), expected);
    EXPECT_EQ(material->generations.load(), 1);

    ServiceTestMaterial* relinked = makeMaterial(package);
    service->queueInputValue(relinked, String("x"), serviceValue(4.0f));
    relinked->package.store(nullptr);
    service->scheduleLink(relinked);
    EXPECT_EQ(service->getInputChangeCount(), 0);
    EXPECT_EQ(relinked->appliedValues().size(), 1u);
    EXPECT_EQ(service->getScheduledCount(), 1);

    // On a scheduled material the value is applied at once.
    relinked->package.store(package);
    service->queueInputValue(relinked, String("y"), serviceValue(6.0f));
    EXPECT_EQ(relinked->appliedValues().size(), 2u);

    ServiceTestMaterial* dropped = makeMaterial(package);
    service->queueInputValue(dropped, String("z"), serviceValue(1.0f));
    EXPECT_EQ(service->getInputChangeCount(), 1);
    service->update(false);
    EXPECT_EQ(service->getInputChangeCount(), 0);
    EXPECT_TRUE(dropped->appliedValues().empty());
}

// Queued, current, finished, uploaded: the worker runs the job (held in the runtime's run by the gate so
// that the current state shows), the runtime's images come through the output-ready callback into the job
// and the next update uploads them into the material's textures; a job that generation does not keep is
// gone at once.
TEST_F(ProceduralServiceWorkTest, AJobMovesFromQueuedThroughCurrentToUploadedImages) {
    ServiceTestMaterial* material = makeMaterial(package);
    service->queueGeneration(material);
    EXPECT_TRUE(service->isMaterialBusy(material));
    runtime.closeGate();
    service->update(false);
    ASSERT_TRUE(serviceWaitUntil([&] { return runtime.runsWaiting() == 1; }));
    EXPECT_EQ(service->getCurrentMaterial(), material);
    EXPECT_EQ(service->getQueuedJobCount(), 0);
    EXPECT_TRUE(service->isMaterialBusy(material));
    EXPECT_FALSE(service->isEpochIdle());
    runtime.openGate();
    ASSERT_TRUE(serviceWaitUntil([&] { return service->getCurrentMaterial() == nullptr; }));
    EXPECT_EQ(service->getFinishedJobCount(), 1);
    EXPECT_TRUE(service->isMaterialBusy(material));
    EXPECT_TRUE(material->uploadedImages().empty());
    service->update(false);
    EXPECT_EQ(service->getFinishedJobCount(), 0);
    EXPECT_FALSE(service->isMaterialBusy(material));
    EXPECT_TRUE(service->isEpochIdle());
    const std::vector<std::pair<ProceduralTextureAsset*, int>> expected = {
        {serviceTextureToken(11), ProceduralRuntimeDouble::imageByte(11)},
        {serviceTextureToken(12), ProceduralRuntimeDouble::imageByte(12)}};
    std::vector<std::pair<ProceduralTextureAsset*, int>> uploaded = material->uploadedImages();
    std::sort(uploaded.begin(), uploaded.end());
    EXPECT_EQ(uploaded, expected);

    // The worker may still be awake from the last update: it runs this job itself.
    material->keep.store(false);
    service->queueGeneration(material);
    ASSERT_TRUE(serviceWaitUntil([&] {
        service->update(false);
        return material->generations.load() == 2 && service->getCurrentMaterial() == nullptr;
    }));
    EXPECT_EQ(service->getFinishedJobCount(), 0);
    EXPECT_FALSE(service->isMaterialBusy(material));
}

// An output whose uid is no longer its texture's linked uid is reported as a warning and not taken.
TEST_F(ProceduralServiceWorkTest, AnOutputUnderAStaleUidIsWarnedAboutAndNotTaken) {
    ServiceTestMaterial* material = makeMaterial(package, {11});
    service->queueGeneration(material);
    // The material maps key 11 to a texture whose linked uid is another one.
    service->clearOutputMap();
    service->mapOutput(11, serviceTextureToken(11), 99);
    ReportCapture reports;
    ProceduralTextureService::onRuntimeOutputReady(package, 0, 0);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(runtime.countCalls("fetchOutput"), 0u);
}

TEST(ProceduralServiceUploadBoundTest, AnUpdateUploadsAtMostTheBudgetPlusOneJobs) {
    for (int32_t budget : {1, 4}) {
        SCOPED_TRACE(budget);
        ProceduralRuntimeDouble runtime;
        setProceduralLinkFunction(&serviceTestLink);
        setProceduralJobBudget(budget);
        createProceduralTextureService();
        ProceduralTextureService* service = getProceduralTextureService();
        TexgenPackage* package = runtime.addPackage({5});
        const int count = 2 * (budget + 1) + 1;
        std::vector<std::unique_ptr<ServiceTestMaterial>> materials;
        for (int i = 0; i < count; ++i) {
            materials.push_back(std::make_unique<ServiceTestMaterial>(0, std::vector<uint32_t>{5}));
            materials.back()->package.store(package);
            service->queueGeneration(materials.back().get());
        }
        for (int i = 0; i < count; ++i) {
            service->runNextJob();
        }
        ASSERT_EQ(service->getFinishedJobCount(), count);
        int left = count;
        for (int round = 0; left > 0; ++round) {
            service->update(false);
            const int expected = std::max(0, left - (budget + 1));
            EXPECT_EQ(service->getFinishedJobCount(), expected);
            left = expected;
        }
        for (auto& material : materials) {
            EXPECT_EQ(material->uploadedImages().size(), 1u);
            service->forgetMaterial(material.get());
        }
        destroyProceduralTextureService();
        setProceduralLinkFunction(nullptr);
        setProceduralJobBudget(1);
    }
}

// Every list empties of a material that is forgotten, of the materials of a package that is forgotten,
// of queued jobs by discardQueuedJobs and by the discarding update (after it uploaded).
TEST_F(ProceduralServiceWorkTest, ForgettingAndDiscardingEmptyTheLists) {
    ServiceTestMaterial* finished = makeMaterial(package);
    service->queueGeneration(finished);
    runJobs(1);
    ServiceTestMaterial* queued = makeMaterial(package);
    service->queueGeneration(queued);
    ServiceTestMaterial* scheduled = makeMaterial(nullptr);
    service->scheduleLink(scheduled);
    ASSERT_EQ(service->getFinishedJobCount(), 1);
    ASSERT_EQ(service->getQueuedJobCount(), 1);
    ASSERT_EQ(service->getScheduledCount(), 1);
    for (ServiceTestMaterial* material : {finished, queued, scheduled}) {
        service->forgetMaterial(material);
        EXPECT_FALSE(service->isMaterialBusy(material));
        EXPECT_NE(material->getProceduralFlags() & kProceduralFlagForgotten, 0u);
    }
    EXPECT_TRUE(service->isEpochIdle());
    EXPECT_TRUE(finished->uploadedImages().empty());

    int assetA = 0;
    int assetB = 0;
    ServiceTestMaterial* ofA1 = makeMaterial(package);
    ServiceTestMaterial* ofA2 = makeMaterial(nullptr);
    ServiceTestMaterial* ofB = makeMaterial(otherPackage, {21});
    ofA1->asset = &assetA;
    ofA2->asset = &assetA;
    ofB->asset = &assetB;
    service->queueGeneration(ofA1);
    runJobs(1);
    service->scheduleLink(ofA2);
    service->queueGeneration(ofB);
    service->forgetPackage(&assetA);
    EXPECT_FALSE(service->isMaterialBusy(ofA1));
    EXPECT_FALSE(service->isMaterialBusy(ofA2));
    EXPECT_TRUE(service->isMaterialBusy(ofB));
    EXPECT_EQ(ofA1->getProceduralFlags() & kProceduralFlagForgotten, 0u);

    service->discardQueuedJobs();
    EXPECT_FALSE(service->isMaterialBusy(ofB));

    // The discarding update uploads, then empties the queued list. A material whose link is held keeps
    // the worker in its link step meanwhile, before it could take the queued job.
    ServiceTestMaterial* uploaded = makeMaterial(package);
    ServiceTestMaterial* discarded = makeMaterial(package);
    ServiceTestMaterial* blocker = makeMaterial(nullptr);
    service->queueGeneration(uploaded);
    runJobs(1);
    blocker->holdLink.store(true);
    service->scheduleLink(blocker);
    service->queueGeneration(discarded);
    service->update(true);
    EXPECT_EQ(uploaded->uploadedImages().size(), 2u);
    EXPECT_EQ(service->getQueuedJobCount(), 0);
    blocker->holdLink.store(false);
    ASSERT_TRUE(serviceWaitUntil([&] { return service->getScheduledCount() == 0; }));
    EXPECT_EQ(discarded->generations.load(), 0);
}

// A forgotten material leaves no input-change record and no place on the animated list behind: the epoch
// check reads each record's material and the update animates each listed one, which are gone once the
// material is destroyed.
TEST_F(ProceduralServiceWorkTest, AForgottenMaterialLeavesNoRecordOrAnimatedPlaceBehind) {
    auto doomed = std::make_unique<ServiceTestMaterial>(service->getLoadEpoch(), std::vector<uint32_t>{11});
    doomed->package.store(package);
    service->queueInputValue(doomed.get(), String("a"), serviceValue(1.0f));
    ASSERT_EQ(service->getInputChangeCount(), 1);
    service->forgetMaterial(doomed.get());
    EXPECT_EQ(service->getInputChangeCount(), 0);
    doomed.reset();
    EXPECT_TRUE(service->isEpochIdle());

    // Nor a place on the animated list, though its animated flag was cleared after it was tracked.
    auto animated = std::make_unique<ServiceTestMaterial>(service->getLoadEpoch(), std::vector<uint32_t>{11});
    animated->setProceduralFlags(kProceduralFlagAnimated);
    service->trackAnimated(animated.get());
    animated->clearProceduralFlags(kProceduralFlagAnimated);
    service->forgetMaterial(animated.get());
    EXPECT_EQ(service->getAnimatedCount(), 0u);
    animated.reset();
    service->update(false);
}

// A shutdown whose worker is stuck in a render gives up after the wait limit with an error and destroys
// nothing the worker may still touch; once the worker is free, the next shutdown completes.
TEST_F(ProceduralServiceWorkTest, AShutdownGivesUpOnAStuckWorkerAfterTheWaitLimit) {
    ServiceTestMaterial* material = makeMaterial(package);
    service->queueGeneration(material);
    runtime.closeGate();
    service->update(false);
    ASSERT_TRUE(serviceWaitUntil([&] { return runtime.runsWaiting() == 1; }));
    setProceduralWaitLimit(0.05);
    {
        ReportCapture reports;
        EXPECT_FALSE(service->destroy());
        EXPECT_TRUE(reports.contains("gave up waiting for its worker to stop"));
    }
    EXPECT_EQ(service->getCurrentMaterial(), material);
    runtime.openGate();
    setProceduralWaitLimit(120.0);
    EXPECT_TRUE(service->destroy());
    EXPECT_EQ(service->getCurrentMaterial(), nullptr);
}

// forgetMaterial returns only after the worker's job on another material of the same package instance
// has ended.
TEST_F(ProceduralServiceWorkTest, ForgettingWaitsForTheRunningJobOnTheSamePackageInstance) {
    ServiceTestMaterial* running = makeMaterial(package);
    ServiceTestMaterial* forgotten = makeMaterial(package);
    service->queueGeneration(running);
    runtime.closeGate();
    service->update(false);
    ASSERT_TRUE(serviceWaitUntil([&] { return runtime.runsWaiting() == 1; }));
    std::atomic<bool> returned{false};
    std::thread forgetting([&] {
        service->forgetMaterial(forgotten);
        returned.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(service->getCurrentMaterial(), running);
    runtime.openGate();
    const bool ended = serviceWaitUntil([&] { return returned.load(); });
    forgetting.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(service->getCurrentMaterial(), nullptr);
}

// A link on the calling thread (the relink after an input change) waits while the worker links its
// scheduled materials, so that two links never run together.
TEST_F(ProceduralServiceWorkTest, ALinkOnTheCallingThreadNeverRunsTogetherWithTheWorkersLink) {
    g_serviceLinksMostAtOnce.store(0);
    ServiceTestMaterial* scheduled = makeMaterial(nullptr);
    ServiceTestMaterial* relinked = makeMaterial(nullptr);
    scheduled->holdLink.store(true);
    service->scheduleLink(scheduled);
    service->update(false);
    ASSERT_TRUE(serviceWaitUntil([&] { return g_serviceLinksRunning.load() == 1; }));
    std::atomic<bool> linked{false};
    std::thread relinking([&] {
        DynamicArray<ProceduralServiceMaterial*> batch(kMemLabelProceduralTexture);
        batch.pushBack(relinked);
        service->linkMaterialsNow(batch);
        linked.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(linked.load());
    scheduled->holdLink.store(false);
    const bool ended = serviceWaitUntil([&] { return linked.load(); });
    relinking.join();
    EXPECT_TRUE(ended);
    EXPECT_EQ(g_serviceLinksMostAtOnce.load(), 1);
    EXPECT_EQ(relinked->getPackageHandle(), package);
    ASSERT_TRUE(serviceWaitUntil([&] {
        service->update(false);
        return service->isEpochIdle();
    }));
}

// 100 materials under input changes, generation requests, forced generations, relinks on the main thread,
// destruction and re-creation, with the worker linking and generating meanwhile: every job the worker kept
// for a material that still lives is uploaded exactly once, with both of its images.
TEST_F(ProceduralServiceWorkTest, ManyMaterialsUnderChangesAndDestructionLoseNoUpload) {
    constexpr int kMaterials = 100;
    std::vector<ServiceTestMaterial*> live;
    for (int i = 0; i < kMaterials; ++i) {
        live.push_back(makeMaterial(i % 2 == 0 ? package : nullptr));
    }
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int step = 0; step < 3000; ++step) {
        ServiceTestMaterial* material = live[next(kMaterials)];
        switch (next(7)) {
        case 0:
            service->queueInputValue(material, String(next(2) == 0 ? "a" : "b"),
                                     serviceValue(static_cast<float>(step)));
            break;
        case 1:
            service->queueGeneration(material);
            break;
        case 2:
            service->queueForcedGeneration(material);
            break;
        case 3: {
            DynamicArray<ProceduralServiceMaterial*> batch(kMemLabelProceduralTexture);
            batch.pushBack(material);
            service->linkMaterialsNow(batch);
            break;
        }
        case 4: {
            const size_t index = std::find(live.begin(), live.end(), material) - live.begin();
            service->forgetMaterial(material);
            for (auto& owned : materials) {
                if (owned.get() == material) {
                    owned.reset();
                }
            }
            live[index] = makeMaterial(next(2) == 0 ? package : nullptr);
            break;
        }
        default:
            service->update(false);
            break;
        }
    }
    ASSERT_TRUE(serviceWaitUntil([&] {
        service->update(false);
        return service->isEpochIdle();
    }));
    for (ServiceTestMaterial* material : live) {
        EXPECT_EQ(material->uploadedImages().size(), 2u * material->keptGenerations.load());
        for (const auto& [texture, byte] : material->uploadedImages()) {
            EXPECT_NE(byte, -1);
        }
    }
    std::erase_if(materials,
                  [](const std::unique_ptr<ServiceTestMaterial>& owned) { return owned == nullptr; });
}

// Work asked for while the worker runs a job is not lost: the worker takes the second job when the first
// ends, with no further update to wake it.
TEST_F(ProceduralServiceWorkTest, AJobQueuedWhileTheWorkerRunsIsRunWithoutAnotherUpdate) {
    ServiceTestMaterial* first = makeMaterial(package);
    ServiceTestMaterial* second = makeMaterial(package);
    service->queueGeneration(first);
    runtime.closeGate();
    service->update(false);
    ASSERT_TRUE(serviceWaitUntil([&] { return runtime.runsWaiting() == 1; }));
    service->queueGeneration(second);
    service->update(false);
    runtime.openGate();
    EXPECT_TRUE(serviceWaitUntil([&] { return service->getFinishedJobCount() == 2; }));
    EXPECT_EQ(second->generations.load(), 1);
}

// A stuck worker makes the waits give up with an error report after the wait limit instead of hanging the
// scene load, the material wait and the destruction of a material.
TEST_F(ProceduralServiceWorkTest, WaitsBehindAStuckWorkerGiveUpWithAReport) {
    setProceduralWaitLimit(0.02);
    ServiceTestMaterial* stuck = makeMaterial(package);
    ServiceTestMaterial* sharing = makeMaterial(package);
    service->queueGeneration(stuck);
    runtime.closeGate();
    service->update(false);
    ASSERT_TRUE(serviceWaitUntil([&] { return runtime.runsWaiting() == 1; }));
    std::atomic<int> returned{0};
    size_t reported = 0;
    std::thread waits([&] {
        ReportCapture reports;
        service->waitForEpoch(nullptr);
        returned.fetch_add(1);
        service->waitForMaterial(stuck);
        returned.fetch_add(1);
        service->forgetMaterial(sharing);
        returned.fetch_add(1);
        reported = reports.count();
    });
    const bool gaveUp = serviceWaitUntil([&] { return returned.load() == 3; });
    // Let the worker go on and upload its job, so that waits that did not give up end too.
    runtime.openGate();
    serviceWaitUntil([&] {
        service->update(false);
        return returned.load() == 3;
    });
    waits.join();
    EXPECT_TRUE(gaveUp);
    EXPECT_EQ(reported, 3u);
    EXPECT_FALSE(service->isWaiting());
}

TEST_F(ProceduralServiceWorkTest, WaitingForAnIdleEpochReturnsAndCountsTheScheduledMaterials) {
    service->waitForEpoch(nullptr);
    LoadProgress idle;
    service->waitForEpoch(&idle);
    EXPECT_EQ(idle.total, 0);

    ServiceTestMaterial* a = makeMaterial(nullptr);
    ServiceTestMaterial* b = makeMaterial(nullptr);
    service->queueGeneration(a);
    service->queueGeneration(b);
    float progressValue = 0.0f;
    LoadProgress progress;
    progress.target = &progressValue;
    progress.scale = 0.5f;
    progress.total = 4;
    progress.done = 4;
    // On the main thread the wait runs the frames' update itself, which wakes the worker to link and
    // generate, and uploads.
    ASSERT_TRUE(isMainThread());
    service->waitForEpoch(&progress);
    EXPECT_EQ(a->uploadedImages().size(), 2u);
    EXPECT_EQ(b->uploadedImages().size(), 2u);
    EXPECT_EQ(progress.total, 6);
    EXPECT_EQ(progress.done, 6);
    EXPECT_FLOAT_EQ(progressValue, 0.5f);
    EXPECT_TRUE(service->isEpochIdle());

    // Materials of an earlier load epoch are not waited for.
    ServiceTestMaterial* earlier = makeMaterial(package);
    service->beginLoadEpoch();
    service->queueGeneration(earlier);
    EXPECT_TRUE(service->isEpochIdle());
    EXPECT_TRUE(service->isMaterialBusy(earlier));
}

TEST(ProceduralLoadProgressTest, AdvancingStopsAtTheTotalAndAnEmptyTotalReadsAsComplete) {
    struct Case {
        int32_t total;
        int32_t done;
        int32_t count;
        int32_t doneAfter;
        float target;
    };
    const Case cases[] = {
        {10, 2, 3, 5, 0.5f * 5 / 10}, {10, 8, 5, 10, 0.5f}, {0, 0, 2, 0, 1.0f}, {4, 4, 0, 4, 0.5f}};
    for (const Case& c : cases) {
        float target = -1.0f;
        LoadProgress progress;
        progress.target = &target;
        progress.scale = 0.5f;
        progress.total = c.total;
        progress.done = c.done;
        progress.advance(c.count);
        EXPECT_EQ(progress.done, c.doneAfter);
        EXPECT_FLOAT_EQ(target, c.target);
    }
}

TEST_F(ProceduralServiceWorkTest, AnimatedMaterialsAreTrackedOnceAndAnimatedByUpdatesThatDoNotDiscard) {
    ServiceTestMaterial* animated = makeMaterial(package);
    ServiceTestMaterial* still = makeMaterial(package);
    animated->setProceduralFlags(kProceduralFlagAnimated);
    service->trackAnimated(animated);
    service->trackAnimated(animated);
    service->trackAnimated(still);
    EXPECT_EQ(service->getAnimatedCount(), 1u);
    service->update(false);
    service->update(true);
    EXPECT_EQ(animated->animations.load(), 1);
    service->forgetMaterial(animated);
    EXPECT_EQ(service->getAnimatedCount(), 0u);
}

// ---- runtime pass settings ----

TEST(ProceduralPassSettingsTest, ProcessorEntriesFollowTheModeAndTheProcessorCount) {
    struct Case {
        int32_t mode;
        int32_t processors;
        int32_t used; // entries 0..used-1 are 9, the rest 1
    };
    const Case cases[] = {
        {kProceduralModeOneProcessor, 8, 1},
        {kProceduralModeOneProcessor, 1, 1},
        {kProceduralModeHalfProcessors, 8, 4},
        {kProceduralModeHalfProcessors, 7, 3},
        {kProceduralModeHalfProcessors, 1, 1},
        {kProceduralModeHalfProcessors, 0, 1},
        {kProceduralModeHalfProcessors, 64, 32},
        {kProceduralModeAllProcessors, 2, 32},
        {kProceduralModeAllProcessorsNormalPriority, 2, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.processors);
        TexgenSettings record;
        std::memset(&record, 0xAB, sizeof(record));
        buildProceduralPassSettings(c.mode, c.processors, 0x12345678u, record);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
        ASSERT_EQ(sizeof(record), 88u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(bytes[i], 0);
        }
        for (int k = 0; k < 32; ++k) {
            EXPECT_EQ(bytes[4 + k], k < c.used ? 9 : 1) << k;
        }
        for (int i = 36; i < 68; ++i) {
            EXPECT_EQ(bytes[i], 0);
        }
        uint32_t quality = 0;
        std::memcpy(&quality, bytes + 68, 4);
        EXPECT_EQ(quality, 0x12345678u);
        for (int i = 72; i < 88; ++i) {
            EXPECT_EQ(bytes[i], 0);
        }
    }
}

TEST(ProceduralPassSettingsTest, QualityWordsAndComponentCountsFollowTheirTables) {
    const std::pair<int32_t, uint32_t> quality[] = {{0, 0x8000000u}, {1, 0x10000000u}, {2, 0x20000000u},
                                                    {3, 0u},         {4, 1u},          {-1, 1u}};
    for (const auto& [index, word] : quality) {
        EXPECT_EQ(passQualityFlags(index), word) << index;
    }
    const std::pair<int32_t, int32_t> components[] = {{0, 1},  {1, 2},  {2, 3}, {3, 4}, {4, 1},  {5, -1},
                                                      {6, -1}, {7, -1}, {8, 2}, {9, 3}, {10, 4}, {11, -1}};
    for (const auto& [type, count] : components) {
        EXPECT_EQ(inputTypeComponentCount(type), count) << type;
    }
}

// A pass with progress uses the pass index's word (index 4 and above as index 0), without progress the
// target quality's; the pass-done callback raises the current material's pass index by one step up to
// 3 and queues the settings without running; configuring without advancing also runs the queue.
TEST_F(ProceduralServiceWorkTest, PassesUseTheirQualityWordsAndThePassDoneCallbackStepsUpToTheLast) {
    struct Case {
        int32_t passIndex;
        int32_t targetQuality;
        bool useProgress;
        uint32_t word;
    };
    const Case cases[] = {{0, 4, true, 0x8000000u}, {2, 4, true, 0x20000000u}, {3, 4, true, 0u},
                          {5, 4, true, 0x8000000u}, {0, 4, false, 1u},         {0, 1, false, 0x10000000u}};
    ServiceTestMaterial* material = makeMaterial(package);
    for (const Case& c : cases) {
        runtime.clearCalls();
        material->passIndex.store(c.passIndex);
        material->targetQuality = c.targetQuality;
        service->configureRuntimePass(material, c.useProgress, false);
        const std::vector<TexgenSettings> settings = runtime.settings();
        ASSERT_EQ(settings.size(), 1u);
        EXPECT_EQ(settings[0].memoryLimits[0], c.word);
        EXPECT_EQ(runtime.countCalls("run"), 1u);
    }
    ServiceTestMaterial* unlinked = makeMaterial(nullptr);
    runtime.clearCalls();
    service->configureRuntimePass(unlinked, true, false);
    EXPECT_TRUE(runtime.calls().empty());

    // The callback acts on the current job's material: run one job whose run raises the pass three times.
    material->passIndex.store(0);
    runtime.closeGate();
    service->queueGeneration(material);
    service->update(false);
    ASSERT_TRUE(serviceWaitUntil([&] { return runtime.runsWaiting() == 1; }));
    runtime.clearCalls();
    const uint32_t words[] = {0x10000000u, 0x20000000u, 0u};
    for (int step = 0; step < 5; ++step) {
        ProceduralTextureService::onRuntimePassDone(package, 0);
    }
    EXPECT_EQ(material->passIndex.load(), 3);
    const std::vector<TexgenSettings> settings = runtime.settings();
    ASSERT_EQ(settings.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(settings[i].memoryLimits[0], words[i]);
    }
    EXPECT_EQ(runtime.countCalls("run"), 0u);
    runtime.openGate();
    ASSERT_TRUE(serviceWaitUntil([&] { return service->getCurrentMaterial() == nullptr; }));
}

} // namespace vireo
