// The per-renderer became-visible and became-invisible calls of the renderer scene over frames of the
// render loop: a renderer seen by a camera hears once that it became visible however many frames (and
// cameras) keep seeing it, and once, at the end of the frame in which no camera saw it, that it became
// invisible; a renderer never seen hears nothing. A renderer that its became-visible call moves is in the
// camera's visible set at its new place.
#include "render/RenderTestWorld.h"

#include "render/CameraCulling.h"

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

// Moves the renderer to the position the data points at when it becomes visible.
void moveWhenSeen(void* data, Object* object, int32_t code) {
    if (code == kRendererEventBecameVisible) {
        auto* renderer = static_cast<Renderer*>(object);
        static_cast<Transform*>(renderer->getEntity()->getTransform())
            ->setLocalPosition(*static_cast<Vector3*>(data));
    }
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

TEST_F(RendererVisibilityTest, ARendererMovedWhenItBecomesVisibleIsCulledAtItsNewPlace) {
    Camera* camera = makeCamera("camera");
    Vector3 moved{1.0f, 2.0f, -8.0f};
    RenderTestMeshRenderer* mover = makeRenderer("mover", {0.0f, 0.0f, -5.0f});
    mover->addEventCallback(&moveWhenSeen, &moved);
    makeRenderer("still", {-1.0f, 0.0f, -6.0f});
    // The first cull moves the renderer while it tells it that it became visible; the second sees it
    // already visible, so nothing moves.
    for (int cull = 0; cull < 2; ++cull) {
        VisibleSet set;
        set.init();
        ASSERT_TRUE(camera->cull(set));
        ASSERT_EQ(set.nodes.size(), 2u) << "cull " << cull;
        for (const VisibleNode& node : set.nodes) {
            const Vector3 expected = node.renderer == mover ? moved : Vector3{-1.0f, 0.0f, -6.0f};
            EXPECT_FLOAT_EQ(node.worldBounds.center.x, expected.x) << "cull " << cull;
            EXPECT_FLOAT_EQ(node.worldBounds.center.y, expected.y) << "cull " << cull;
            EXPECT_FLOAT_EQ(node.worldBounds.center.z, expected.z) << "cull " << cull;
            EXPECT_FLOAT_EQ(node.worldMatrix.m[12], expected.x) << "cull " << cull;
        }
        set.destroy();
    }
}

} // namespace vireo
