// The UI canvas bindings through the managed runtime: the group's alpha and flags, the geometry renderer's
// vertices (cut to the array's length, none for a negative count), colour and indices, the canvas's 16-bit
// draw order and layer name, the anchored rectangle's values, and the null receiver.
#include "RenderBindingsTestWorld.h"

#include "render/Renderer.h"
#include "ui/UiAnchoredRect.h"
#include "ui/canvas/UiCanvas.h"
#include "ui/canvas/UiGeometryRenderer.h"
#include "ui/canvas/UiGroup.h"
#include "ui/canvas/UiModule.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {

namespace {

void uiBindingsTestRegisterClasses() {
    renderBindingsTestRegisterClasses();
    registerUiModule(nullptr);
}

} // namespace

class UiBindingsTest : public RenderBindingsTestWorld {
protected:
    void SetUp() override {
        // Assigned before the base SetUp runs, so the UI classes are already part of the
        // registration when the base builds its world.
        classRegistration = uiBindingsTestRegisterClasses;
        RenderBindingsTestWorld::SetUp();
    }
    void TearDown() override {
        RenderBindingsTestWorld::TearDown();
        // Comes after the base teardown, so the canvas manager still exists while the base takes
        // its world down.
        destroyUiCanvasManager();
    }
    // The count must match the length of the arguments array; the defaults suit a probe that takes
    // no parameters.
    std::string probeUi(const char* method, void** arguments = nullptr, int32_t count = 0) {
        return probe("UiBindingProbes", method, arguments, count);
    }
};

TEST_F(UiBindingsTest, AGroupsAlphaIsClampedAndItsFlagsAreItsOwn) {
    auto* group = makeComponent<UiGroup>();
    void* arguments[] = {bindingWrapperResult(group)};
    EXPECT_EQ(probeUi("Group", arguments, 1), "1 0.25 False True True");
    // Read natively after the script returns, so this checks the value left on the object itself
    // and not only the text the script reported.
    EXPECT_FLOAT_EQ(group->getAlpha(), 0.25f);
}

TEST_F(UiBindingsTest, VerticesAreCutToTheArrayAndANegativeCountSetsNone) {
    auto* renderer = makeComponent<UiGeometryRenderer>();
    void* arguments[] = {bindingWrapperResult(renderer)};
    EXPECT_EQ(probeUi("Renderer", arguments, 1), "0.5 0.5 False -1 -1 True");
    EXPECT_EQ(renderer->vertexCount, 0) << "the last call's negative count";
    EXPECT_FLOAT_EQ(renderer->getColor().a, 0.5f);
}

TEST_F(UiBindingsTest, TheCanvasKeepsItsDrawOrderIn16BitsAndItsLayerName) {
    // The layer must exist before the probe runs, since the expected text pairs the name Front
    // with id 7.
    ASSERT_TRUE(SortingLayers::addLayer(7, "Front"));
    auto* canvas = makeComponent<UiCanvas>();
    void* arguments[] = {bindingWrapperResult(canvas)};
    // 4464 is what 16 bits keep of a larger order: 70000, for example, gives 70000 - 65536 = 4464.
    EXPECT_EQ(probeUi("Canvas", arguments, 1), "4464 Front 7 2 True");
    EXPECT_EQ(canvas->drawOrder, 4464);
    EXPECT_EQ(canvas->layerId, 7);
    // The layer table is shared static state, so the added layer is dropped here; a failed EXPECT
    // above does not end the test and still reaches this line.
    SortingLayers::reset();
}

TEST_F(UiBindingsTest, TheRectanglesValuesAreReadAndWritten) {
    auto* rectObject = static_cast<UiAnchoredRect*>(
        produceObject(UiAnchoredRect::kClassId, 0, kMemLabelObject, kCreateRegistered));
    rectObject->reset();
    // The rectangle is produced directly instead of through makeComponent, so its id is added to
    // the fixture's list by hand.
    made.push_back(rectObject->getInstanceId());
    void* arguments[] = {bindingWrapperResult(rectObject)};
    EXPECT_EQ(probeUi("Rect", arguments, 1), "0.25 0.5 1 True 0");
    EXPECT_FLOAT_EQ(rectObject->anchorLow.x, 0.25f);
}

TEST_F(UiBindingsTest, ANullReceiverRaisesTheNullReferenceError) {
    // No wrapper is passed in, so the null receiver arises inside the script, and the outcome
    // comes back as text.
    EXPECT_EQ(probeUi("NullGroup"), "null");
}

} // namespace vireo
