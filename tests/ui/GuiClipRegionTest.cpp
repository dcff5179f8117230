// The GUI's clip regions and matrix: a region pushed outside its parent is empty and the pointer is not
// inside it; a region whose left edge is clipped keeps its content in place through its scroll offset;
// balanced pushes and pops report nothing while a pop of the root and an unbalanced end do; a singular matrix
// is reported and the last inverse stays in use; a scroll event keeps its delta while other events get theirs
// in local coordinates; a zero-width clip rect takes the fallback scale; and a repaint into a render target
// of no pixels sets a finite projection.

#include "gfx/device/DeviceGlobals.h"
#include "input/InputEvent.h"
#include "support/RecordingGraphicsDevice.h"
#include "support/ReportCapture.h"
#include "ui/gui/ClipRegionStack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo {

namespace {

InputEvent clipTestEvent(int32_t kind, Vector2 position, Vector2 delta = Vector2{0, 0}) {
    InputEvent event;
    event.init();
    event.kind = kind;
    event.position = position;
    event.delta = delta;
    return event;
}

} // namespace

TEST(GuiClipRegionTest, ARegionOutsideItsParentIsEmptyAndThePointerIsNotInIt) {
    ClipRegionStack clips;
    InputEvent event = clipTestEvent(kInputEventMouseDown, Vector2{50, 50});
    clips.beginEvent(event);
    clips.push(event, Rect{10, 10, 100, 100}, Vector2{0, 0}, Vector2{0, 0}, false);
    EXPECT_NE(clips.pointerInside, 0);
    EXPECT_EQ(event.position.x, 40.0f) << "the pointer in the region's coordinates";
    clips.push(event, Rect{300, 20, 50, 50}, Vector2{0, 0}, Vector2{0, 0}, false);
    const Rect clipped = clips.innermostClippedRect();
    EXPECT_EQ(clipped.x, 310.0f);
    EXPECT_EQ(clipped.width, 0.0f) << "empty, never negative";
    EXPECT_EQ(clipped.height, 50.0f);
    EXPECT_EQ(clips.pointerInside, 0);
    ReportCapture reports;
    clips.pop(event);
    clips.pop(event);
    clips.endEvent(event);
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_EQ(event.position.x, 50.0f) << "the end gives the event its absolute pointer back";
}

TEST(GuiClipRegionTest, AClippedLeftEdgeKeepsTheContentInPlaceThroughTheScrollOffset) {
    ClipRegionStack clips;
    InputEvent event = clipTestEvent(kInputEventMouseMove, Vector2{30, 30});
    clips.beginEvent(event);
    clips.push(event, Rect{20, 20, 100, 100}, Vector2{0, 0}, Vector2{0, 0}, false);
    clips.push(event, Rect{-15, 0, 50, 50}, Vector2{0, 0}, Vector2{0, 0}, false);
    EXPECT_EQ(clips.innermostClippedRect().x, 20.0f);
    EXPECT_EQ(clips.regions.back().scrollOffset.x, -15.0f);
    // A point at local x 0 of the inner region is where the caller put it: 15 left of the parent's edge.
    EXPECT_EQ(clips.toScreenPoint(Vector2{0, 0}).x, 5.0f);
    EXPECT_EQ(event.position.x, 25.0f);
}

TEST(GuiClipRegionTest, APopOfTheRootAndAnUnbalancedEndAreReported) {
    ClipRegionStack clips;
    InputEvent event = clipTestEvent(kInputEventKeyDown, Vector2{0, 0});
    ReportCapture reports;
    clips.push(event, Rect{0, 0, 1, 1}, Vector2{0, 0}, Vector2{0, 0}, false);
    EXPECT_EQ(reports.count(), 1u) << "a push outside an event";
    clips.beginEvent(event);
    clips.pop(event);
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_EQ(clips.regionCount(), 1u);
    clips.push(event, Rect{0, 0, 10, 10}, Vector2{0, 0}, Vector2{0, 0}, false);
    clips.endEvent(event);
    EXPECT_EQ(reports.count(), 3u);
    event.kind = kInputEventUsed;
    clips.beginEvent(event);
    clips.push(event, Rect{0, 0, 10, 10}, Vector2{0, 0}, Vector2{0, 0}, false);
    clips.endEvent(event);
    EXPECT_EQ(reports.count(), 3u) << "used events do not report an unbalanced stack";
}

TEST(GuiClipRegionTest, ASingularMatrixIsReportedAndTheLastInverseStays) {
    ClipRegionStack clips;
    InputEvent event = clipTestEvent(kInputEventMouseMove, Vector2{40, 40});
    clips.beginEvent(event);
    Matrix4x4 scale;
    scale.setScale(Vector3{2, 2, 1});
    clips.setGuiMatrix(event, scale);
    EXPECT_EQ(clips.toLocalPoint(Vector2{40, 40}).x, 20.0f);
    Matrix4x4 singular;
    singular.setScale(Vector3{0, 1, 1});
    ReportCapture reports;
    clips.setGuiMatrix(event, singular);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(clips.toLocalPoint(Vector2{40, 40}).x, 20.0f);
}

TEST(GuiClipRegionTest, AScrollKeepsItsDeltaWhileOtherEventsGetALocalOne) {
    ClipRegionStack clips;
    Matrix4x4 scale;
    scale.setScale(Vector3{2, 2, 1});
    InputEvent scroll = clipTestEvent(kInputEventScrollWheel, Vector2{40, 40}, Vector2{0, 3});
    clips.beginEvent(scroll);
    clips.setGuiMatrix(scroll, scale);
    EXPECT_EQ(scroll.delta.y, 3.0f);
    InputEvent drag = clipTestEvent(kInputEventMouseDrag, Vector2{40, 40}, Vector2{0, 4});
    clips.beginEvent(drag);
    clips.setGuiMatrix(drag, scale);
    EXPECT_EQ(drag.delta.y, 2.0f) << "halved by the matrix";
}

TEST(GuiClipRegionTest, AZeroWidthClipRectTakesTheFallbackScale) {
    setGuiClipShaderState(Rect{10, 20, 0, 50});
    EXPECT_EQ(getGuiClipMatrix().at(0, 0), kGuiClipMatrixFallbackScale);
    EXPECT_EQ(getGuiClipMatrix().at(1, 1), kGuiClipMatrixNumerator / 50.0f);
    EXPECT_EQ(getGuiClipRectValue().y, 20.0f);
}

TEST(GuiClipRegionTest, ARepaintIntoATargetOfNoPixelsSetsAFiniteProjection) {
    RecordingGraphicsDevice* device = createRecordingGraphicsDevice();
    setGraphicsDevice(device);
    setGuiScreenSizeQuery([](int32_t& width, int32_t& height) {
        width = 0;
        height = 0;
    });
    ClipRegionStack clips;
    InputEvent event = clipTestEvent(kInputEventRepaint, Vector2{0, 0});
    clips.beginEvent(event);
    for (const Rect& region : {Rect{10, 10, 50, 50}, Rect{10, 10, 0, 0}}) {
        clips.push(event, region, Vector2{0, 0}, Vector2{0, 0}, false);
        for (float value : device->projectionMatrix.m) {
            EXPECT_TRUE(std::isfinite(value)) << region.width;
        }
        clips.pop(event);
    }
    setGuiScreenSizeQuery(nullptr);
    destroyGraphicsDevice();
}

} // namespace vireo
