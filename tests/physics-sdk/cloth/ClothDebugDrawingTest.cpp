// A cloth's debug view: nothing without kClothVisualize; with it the mesh parameter draws the three edges
// of every triangle in yellow, the held parameter a marker and a green point on each particle held at a
// world point, and the sleep parameter the published bounds as a box (red-white while awake, blue for a
// static cloth). The SDK parameters are put back after each case.
#include "ClothTestScene.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include <algorithm>

namespace vireo::physicssdk {

namespace {

// Ids handed to getSdkParameter and setSdkParameter. One that a test writes must also be in the
// list SetUp saves, or its value outlives the test.
constexpr uint32_t kDrawMeshParameter = 63;
constexpr uint32_t kDrawSleepParameter = 67;
constexpr uint32_t kDrawHeldParameter = 82;
// Colours are packed as 0xRRGGBB and compared for exact equality, so a slightly different shade
// counts as no match.
constexpr uint32_t kDrawYellow = 0xFFFF00u;
constexpr uint32_t kDrawGreen = 0x00FF00u;

// Keeps just the colour of each line, box and point. Tests can therefore check how many were drawn
// and in which colour, but not where; circles leave no trace.
class RecordingClothRenderer final : public DebugRenderer {
public:
    void addLine(const Vector3&, const Vector3&, uint32_t colour) override { lines.push_back(colour); }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override {}
    void addBox(const Vector3&, const Vector3&, const Matrix3x3&, uint32_t colour) override {
        boxes.push_back(colour);
    }
    void addPoint(const Vector3&, float, uint32_t colour) override { points.push_back(colour); }
    std::vector<uint32_t> lines, boxes, points;
};

} // namespace

class ClothDebugDrawingTest : public ClothTestScene {
protected:
    // The old values are read before the scale is written, since TearDown could otherwise only
    // restore the test's own setting.
    void SetUp() override {
        ClothTestScene::SetUp();
        for (uint32_t id :
             {kSdkParameterVisualizationScale, kDrawMeshParameter, kDrawSleepParameter, kDrawHeldParameter}) {
            saved.push_back({id, getSdkParameter(id)});
        }
        setSdkParameter(kSdkParameterVisualizationScale, 1.0f);
    }
    // GoogleTest runs this even when an ASSERT ends the test body early, so the saved values come
    // back on failure too.
    void TearDown() override {
        for (const auto& [id, value] : saved) {
            setSdkParameter(id, value);
        }
        ClothTestScene::TearDown();
    }
    std::vector<std::pair<uint32_t, float>> saved;
};

TEST_F(ClothDebugDrawingTest, TheParametersChooseWhatAVisualizedClothDraws) {
    SceneClothRegistry* registry = makeClothScene();
    const ClothTestGrid grid = clothFlatGrid(3, 2, 0.1f, Vector3{0, 1, 0});
    CoreCloth* cloth = makeCloth(registry, cookClothMesh(grid), [](CoreClothDescriptor& d) { d.flags = 0; });
    ASSERT_NE(cloth, nullptr);
    // Switched on before the first drawing, so the missing flag is what keeps the line list empty.
    setSdkParameter(kDrawMeshParameter, 1.0f);
    {
        RecordingClothRenderer renderer;
        cloth->visualize(renderer);
        EXPECT_TRUE(renderer.lines.empty() && renderer.boxes.empty()) << "nothing without the visualize flag";
    }
    cloth->setFlags(kClothVisualize);
    {
        // Each stage uses a fresh recorder, so its counts start at zero.
        RecordingClothRenderer renderer;
        cloth->visualize(renderer);
        // Edges are counted per triangle: one shared by two triangles is expected twice, and the
        // total equals the length of the index list.
        EXPECT_EQ(std::count(renderer.lines.begin(), renderer.lines.end(), kDrawYellow),
                  long(3 * grid.triangles.size() / 3));
    }
    setSdkParameter(kDrawMeshParameter, 0.0f);
    setSdkParameter(kDrawHeldParameter, 1.0f);
    cloth->attachToPosition(0, grid.vertices[0]);
    cloth->attachToPosition(5, grid.vertices[5]);
    {
        RecordingClothRenderer renderer;
        cloth->visualize(renderer);
        EXPECT_TRUE(renderer.lines.empty());
        // The bounds box would land in the same list, so two boxes also means the sleep parameter
        // is drawing nothing here.
        EXPECT_EQ(renderer.boxes.size(), 2u) << "one marker per held particle";
        EXPECT_EQ(std::count(renderer.points.begin(), renderer.points.end(), kDrawGreen), 2)
            << "held by no body";
    }
    // Particles 0 and 5 are still attached; with this left on, their two markers would join the
    // bounds box and make three.
    setSdkParameter(kDrawHeldParameter, 0.0f);
    setSdkParameter(kDrawSleepParameter, 1.0f);
    {
        RecordingClothRenderer renderer;
        cloth->visualize(renderer);
        ASSERT_EQ(renderer.boxes.size(), 1u);
        EXPECT_EQ(renderer.boxes[0], 0xFFFFFFu) << "a fully awake cloth: (1, 1, 1)";
    }
    // The sleep parameter stays on, so the same single box is expected and just its colour
    // changes.
    cloth->setFlags(kClothVisualize | kClothStatic);
    {
        RecordingClothRenderer renderer;
        cloth->visualize(renderer);
        ASSERT_EQ(renderer.boxes.size(), 1u);
        EXPECT_EQ(renderer.boxes[0], 0x0000FFu) << "a static cloth";
    }
}

} // namespace vireo::physicssdk
