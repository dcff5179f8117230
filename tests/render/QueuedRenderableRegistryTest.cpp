// The camera registry's lists and its queued renderables: a camera added twice is listed once, a camera
// removed while the cameras render stays listed until the pass ends, removing the current camera makes
// the first on-screen camera current (none when none is left); queued renderables are invoked in queue
// order (equal queues in order of addition) for the queues of a range only, and one that removes another
// while it draws keeps the other from drawing. The render callbacks: a run calls each entry once, one that
// leaves during the run before its turn is not called, one added during the run waits for the next; every
// camera render runs them once; the registry's list is the world's while the registry exists. A new screen
// rectangle reaches the on-screen cameras: an automatic aspect follows it, an explicit one stays.
#include "render/RenderTestWorld.h"

#include "render/CameraCulling.h"
#include "world/RenderCallbackList.h"

#include <memory>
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

// The render callback cases: five entries whose owners are cameras named "a" to "e"; "a" leaves the list
// in its call, "b" adds "c" (not listed at first), "d" takes "e" off before its turn.
struct RenderCallbackCase {
    std::vector<std::string> log;
    RenderCallbackNode* nodes[5] = {};
    bool lateJoinerAdded = false;
};

RenderCallbackCase*& renderCallbackCase() {
    static RenderCallbackCase* current = nullptr;
    return current;
}

void renderCallbackTestCall(EnableableComponent& owner) {
    RenderCallbackCase& c = *renderCallbackCase();
    const std::string name = owner.getEntity()->getName();
    c.log.push_back(name);
    if (name == "a") {
        c.nodes[0]->unlink();
    } else if (name == "b" && !c.lateJoinerAdded) {
        getRenderCallbackList()->add(*c.nodes[2]);
        c.lateJoinerAdded = true;
    } else if (name == "d") {
        c.nodes[4]->unlink();
    }
}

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

TEST_F(QueuedRenderableRegistryTest, RenderCallbacksRunEachEntryOnceAndLateJoinersWaitForTheNextRun) {
    QueuedRenderableRegistry& registry = *getQueuedRenderableRegistry();
    ASSERT_EQ(getRenderCallbackList(), &registry.renderCallbacks);
    RenderCallbackCase c;
    renderCallbackCase() = &c;
    std::vector<std::unique_ptr<RenderCallbackNode>> nodes;
    const char* names[5] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i) {
        nodes.push_back(std::make_unique<RenderCallbackNode>(makeCamera(names[i]), renderCallbackTestCall));
        c.nodes[i] = nodes.back().get();
    }
    for (int i : {0, 1, 3, 4}) {
        registry.renderCallbacks.add(*c.nodes[i]);
    }
    registry.runRenderCallbacks();
    EXPECT_EQ(c.log, (std::vector<std::string>{"a", "b", "d"}));
    c.log.clear();
    registry.runRenderCallbacks();
    EXPECT_EQ(c.log, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(registry.renderCallbacks.size(), 3u);
    // A node destroyed while listed leaves the list.
    nodes[1].reset();
    EXPECT_EQ(registry.renderCallbacks.size(), 2u);
    nodes.clear();
    EXPECT_EQ(registry.renderCallbacks.size(), 0u);
    renderCallbackCase() = nullptr;
}

TEST_F(QueuedRenderableRegistryTest, EveryCameraRenderRunsTheRenderCallbacksOnce) {
    RenderCallbackCase c;
    renderCallbackCase() = &c;
    Camera* first = makeCamera("first");
    makeCamera("second");
    RenderCallbackNode node(first, renderCallbackTestCall);
    getRenderCallbackList()->add(node);
    renderCamerasForFrame();
    EXPECT_EQ(c.log, (std::vector<std::string>{"first", "first"}));
    renderCallbackCase() = nullptr;
}

TEST_F(QueuedRenderableRegistryTest, ANewScreenRectangleReachesTheOnScreenCamerasAutomaticAspects) {
    QueuedRenderableRegistry& registry = *getQueuedRenderableRegistry();
    Camera* automatic = makeCamera("automatic");
    Camera* fixed = makeCamera("fixed");
    fixed->setAspect(2.0f);
    registry.setScreenRect({0.0f, 0.0f, 400.0f, 100.0f});
    EXPECT_EQ(registry.windowRect.width, 400.0f);
    EXPECT_EQ(registry.windowRect.height, 100.0f);
    EXPECT_FLOAT_EQ(automatic->aspect, 4.0f);
    EXPECT_FLOAT_EQ(fixed->aspect, 2.0f);
}

} // namespace vireo
