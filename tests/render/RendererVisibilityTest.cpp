// The per-renderer became-visible and became-invisible calls of the renderer scene over frames of the
// render loop: a renderer seen by a camera hears once that it became visible however many frames (and
// cameras) keep seeing it, and once, at the end of the frame in which no camera saw it, that it became
// invisible; a renderer never seen hears nothing.
#include "render/RenderTestWorld.h"

#include <map>

namespace vireo {

namespace {

std::map<Object*, std::vector<int32_t>>& visibilityEvents() {
    static std::map<Object*, std::vector<int32_t>> events;
    return events;
}

void recordVisibilityEvent(void*, Object* object, int32_t code) {
    visibilityEvents()[object].push_back(code);
}

} // namespace

class RendererVisibilityTest : public RenderTestWorld {
protected:
    void SetUp() override {
        RenderTestWorld::SetUp();
        visibilityEvents().clear();
    }
    void TearDown() override {
        visibilityEvents().clear();
        RenderTestWorld::TearDown();
    }
    RenderTestMeshRenderer* makeWatchedRenderer(const char* tag, const Vector3& position) {
        RenderTestMeshRenderer* renderer = makeRenderer(tag, position);
        renderer->addEventCallback(&recordVisibilityEvent, nullptr);
        return renderer;
    }
    static std::vector<int32_t> eventsOf(Object* object) { return visibilityEvents()[object]; }
};

TEST_F(RendererVisibilityTest, ARendererHearsOnceThatItBecameVisibleAndOnceThatItWasNoLongerSeen) {
    makeCamera("first");
    makeCamera("second");
    RenderTestMeshRenderer* seen = makeWatchedRenderer("seen", {0.0f, 0.0f, -5.0f});
    RenderTestMeshRenderer* behind = makeWatchedRenderer("behind", {0.0f, 0.0f, 5.0f});

    // Two cameras see it in the first frame, and again in the second: one call.
    renderCamerasForFrame();
    EXPECT_EQ(eventsOf(seen), (std::vector<int32_t>{kRendererEventBecameVisible}));
    EXPECT_EQ(seen->isVisibleToCamera, 1);
    renderCamerasForFrame();
    EXPECT_EQ(eventsOf(seen), (std::vector<int32_t>{kRendererEventBecameVisible}));

    // Moved behind the cameras: the frame that no longer sees it ends with the call.
    transformOf(seen->getEntity())->setLocalPosition({0.0f, 0.0f, 5.0f});
    renderCamerasForFrame();
    EXPECT_EQ(eventsOf(seen),
              (std::vector<int32_t>{kRendererEventBecameVisible, kRendererEventBecameInvisible}));
    EXPECT_EQ(seen->isVisibleToCamera, 0);
    renderCamerasForFrame();
    EXPECT_EQ(eventsOf(seen).size(), 2u);

    // Back in view: visible again.
    transformOf(seen->getEntity())->setLocalPosition({0.0f, 0.0f, -5.0f});
    renderCamerasForFrame();
    EXPECT_EQ(eventsOf(seen),
              (std::vector<int32_t>{kRendererEventBecameVisible, kRendererEventBecameInvisible,
                                    kRendererEventBecameVisible}));
    EXPECT_TRUE(eventsOf(behind).empty());
}

} // namespace vireo
