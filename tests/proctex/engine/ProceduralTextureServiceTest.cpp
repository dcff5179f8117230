// The procedural texture service in its least form: created, it runs its worker at the lowest priority in
// mode 1; each mode sets the worker's priority (normal for modes 2 and 3) and a mode outside 0 to 3 is
// reported and changes nothing; stopping the generation with and without waiting returns at once when no
// work is left; destroying the service stops its worker, and the calls without a service do nothing.
#include "proctex/engine/ProceduralTextureService.h"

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
