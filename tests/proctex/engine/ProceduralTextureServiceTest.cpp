// The procedural texture service in its least form: created, it runs its worker at the lowest priority in
// mode 1; each mode sets the worker's priority (normal for modes 2 and 3) and a mode outside 0 to 3 is
// reported and changes nothing; stopping the generation with and without waiting returns at once when no
// work is left; destroying the service stops its worker, and the calls without a service do nothing;
// the service's texture runtime instance and its callbacks.
#include "proctex/engine/ProceduralTextureService.h"
#include "proctex/runtime/TexgenApi.h"

#include "support/ReportCapture.h"

#include <gtest/gtest.h>

namespace vireo {

TEST(ProceduralTextureServiceTest, TheModeSetsTheWorkersPriorityAndABadModeIsRefused) {
    createProceduralTextureService();
    ProceduralTextureService* service = getProceduralTextureService();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(service->getWorker().isRunning());
    EXPECT_EQ(service->getMode(), kProceduralModeOneProcessor);
    EXPECT_EQ(service->getWorker().getPriority(), kThreadPriorityLowest);

    struct Case {
        int32_t mode;
        ThreadPriority priority;
    };
    for (const Case& c : {Case{kProceduralModeHalfProcessors, kThreadPriorityNormal},
                          Case{kProceduralModeAllProcessors, kThreadPriorityLowest},
                          Case{kProceduralModeAllProcessorsNormalPriority, kThreadPriorityNormal},
                          Case{kProceduralModeOneProcessor, kThreadPriorityLowest}}) {
        SCOPED_TRACE(c.mode);
        service->setMode(c.mode);
        EXPECT_EQ(service->getMode(), c.mode);
        EXPECT_EQ(service->getWorker().getPriority(), c.priority);
    }
    ReportCapture reports;
    service->setMode(kProceduralModeAllProcessorsNormalPriority + 1);
    service->setMode(-1);
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_EQ(service->getMode(), kProceduralModeOneProcessor);

    stopProceduralGeneration(false);
    stopProceduralGeneration(true);
    EXPECT_TRUE(service->isEpochIdle());
    EXPECT_EQ(service->getQueuedJobCount(), 0);
    destroyProceduralTextureService();
    EXPECT_EQ(getProceduralTextureService(), nullptr);
}

TEST(ProceduralTextureServiceTest, WithoutTheServiceStoppingDoesNothingAndDestroyingTwiceIsHarmless) {
    ASSERT_EQ(getProceduralTextureService(), nullptr);
    stopProceduralGeneration(true);
    destroyProceduralTextureService();
    createProceduralTextureService();
    destroyProceduralTextureService();
    destroyProceduralTextureService();
    EXPECT_EQ(getProceduralTextureService(), nullptr);
}

} // namespace vireo

namespace vireo {

// The service's runtime instance: made with the engine's callbacks (allocate, free, host image and its
// release, pass done, output ready); the allocate callback takes memory under the procedural-texture
// label with the alignment asked for. Destroying the service destroys the instance.
TEST(ProceduralTextureServiceTest, TheServicesRuntimeInstanceHasTheEngineCallbacksThreads) {
    createProceduralTextureService();
    ProceduralTextureService* service = getProceduralTextureService();
    ASSERT_NE(service, nullptr);
    TexgenInstance* instance = service->getRuntimeInstance();
    ASSERT_NE(instance, nullptr);
    void* block = ProceduralTextureService::onRuntimeAllocate(1000, 128);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 128, 0u);
    ProceduralTextureService::onRuntimeFree(block);
    destroyProceduralTextureService();
    // Its pool slot is free again: all eight instances can be made.
    TexgenInstance* instances[8] = {};
    for (TexgenInstance*& made : instances) {
        EXPECT_EQ(texgenCreateInstance(&made, nullptr, kTexgenInterfaceVersion, 0), kTexgenSuccess);
    }
    for (TexgenInstance* made : instances) {
        texgenDestroyInstance(made);
    }
}

} // namespace vireo
