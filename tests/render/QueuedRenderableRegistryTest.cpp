// The camera registry's lists and its queued renderables: a camera added twice is listed once, a camera
// removed while the cameras render stays listed until the pass ends, removing the current camera makes
// the first on-screen camera current (none when none is left); queued renderables are invoked in queue
// order (equal queues in order of addition) for the queues of a range only, and one that removes another
// while it draws keeps the other from drawing.
#include "render/RenderTestWorld.h"

#include "render/CameraCulling.h"

#include <string>
#include <vector>

namespace vireo {

namespace {

std::vector<std::string>& queuedLog() {
    static std::vector<std::string> log;
    return log;
}

class LoggingRenderable : public QueuedRenderable {
public:
    explicit LoggingRenderable(const char* name) : name(name) {}
    void renderQueued(VisibleSet&) override {
        queuedLog().push_back(name);
        if (removes != nullptr) {
            getQueuedRenderableRegistry()->removeQueuedRenderable(removes);
        }
    }
    std::string name;
    QueuedRenderable* removes = nullptr;
};

} // namespace

class QueuedRenderableRegistryTest : public RenderTestWorld {
protected:
    void SetUp() override {
        RenderTestWorld::SetUp();
        queuedLog().clear();
    }
    void TearDown() override {
        queuedLog().clear();
        RenderTestWorld::TearDown();
    }
};

TEST_F(QueuedRenderableRegistryTest, CameraListsKeepOneEntryAndDeferRemovalsDuringThePass) {
    QueuedRenderableRegistry& registry = *getQueuedRenderableRegistry();
    Camera* first = makeCamera("first");
    Camera* second = makeCamera("second");
    registry.addCamera(first);
    EXPECT_EQ(registry.screenCameras.size(), 2u);

    registry.setInsideRender(true);
    registry.removeCamera(first);
    EXPECT_EQ(registry.screenCameras.size(), 2u);
    registry.setInsideRender(false);
    registry.applyPending();
    ASSERT_EQ(registry.screenCameras.size(), 1u);
    EXPECT_EQ(registry.screenCameras[0], second);

    registry.setCurrentCamera(second);
    registry.addCamera(first);
    registry.removeCamera(second);
    EXPECT_EQ(registry.getCurrentCamera(), first);
    registry.setCurrentCamera(first);
    registry.removeCamera(first);
    EXPECT_EQ(registry.getCurrentCamera(), nullptr);
}

TEST_F(QueuedRenderableRegistryTest, QueuedRenderablesDrawInQueueOrderWithinTheirRange) {
    QueuedRenderableRegistry& registry = *getQueuedRenderableRegistry();
    LoggingRenderable overlay("overlay"), late("late"), early("early"), sameQueue("sameQueue");
    registry.addQueuedRenderable(&overlay, 3000);
    registry.addQueuedRenderable(&late, 2000);
    registry.addQueuedRenderable(&early, 1000);
    registry.addQueuedRenderable(&sameQueue, 2000);
    VisibleSet set;
    set.init();
    registry.invokeQueuedRenderables(0, 2501, set);
    EXPECT_EQ(queuedLog(), (std::vector<std::string>{"early", "late", "sameQueue"}));
    queuedLog().clear();
    registry.invokeQueuedRenderables(2501, 5000, set);
    EXPECT_EQ(queuedLog(), (std::vector<std::string>{"overlay"}));

    // One that takes another off the registry while it draws: the other draws no more.
    queuedLog().clear();
    late.removes = &sameQueue;
    registry.invokeQueuedRenderables(0, 5000, set);
    EXPECT_EQ(queuedLog(), (std::vector<std::string>{"early", "late", "overlay"}));
    registry.removeQueuedRenderable(&late);
    registry.removeQueuedRenderable(&early);
    registry.removeQueuedRenderable(&overlay);
    EXPECT_TRUE(registry.getQueuedRenderables().empty());
    set.destroy();
}

} // namespace vireo
