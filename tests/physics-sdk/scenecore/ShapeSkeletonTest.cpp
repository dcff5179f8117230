// A shape's swept-skeleton helpers: the skeleton's three counts (0, 0, 0 without one); every feature moved
// by a turned and shifted pose given as a quaternion and a translation (transform), and the features facing
// a direction with every vertex swept along the motion (query), each against corners the test turns itself
// and a face count it finds by brute force; nothing handed over without a skeleton; and the drawing at the
// shape's world pose only while SDK parameter 51 is on, its point markers scaled by parameters 51 and 9.
#include "GeometryTestScene.h"

#include "physics-sdk/lowlevel/DebugRenderer.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/SkeletonMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// The origin and the unit point on each axis. The pose takes them to (1, 2, 3), (1, 3, 3), (0, 2,
// 3) and (1, 2, 4), at least 1 apart, so a tolerance of 1e-5 can't mistake one moved corner for
// another.
const Vector3 kSkeletonCorners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Wound outward.
const uint32_t kSkeletonTriangles[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
// The pose: a quarter turn about z, then a shift.
const Vector3 kSkeletonShift{1.0f, 2.0f, 3.0f};

Quaternion quarterTurnAboutZ() {
    // A turn by an angle stores the sine and cosine of half of it: for 90 degrees both are
    // sqrt(0.5), which also keeps the quaternion at unit length. The scalar part comes last.
    const float h = std::sqrt(0.5f);
    return Quaternion{0.0f, 0.0f, h, h};
}

// A quarter turn about z takes (x, y, z) to (-y, x, z).
Vector3 movedCorner(const Vector3& p) {
    // Written out by hand rather than through the SDK's quaternion code, so a mistake there can't
    // cancel out here. For example, (1, 0, 0) turns to (0, 1, 0) and shifts to (1, 3, 3).
    return Vector3{-p.y + kSkeletonShift.x, p.x + kSkeletonShift.y, p.z + kSkeletonShift.z};
}

// The argument order sets the sign: with the outward winding, edge 0-1 crossed with edge 0-2
// points out of the tetrahedron. Swapping them would invert the facing count in the query test.
Vector3 skeletonCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 skeletonDifference(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}

bool nearCorner(const Vector3& a, const Vector3& b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
}

// How many moved corners the points match, each at most once.
size_t matchedCorners(const std::vector<Vector3>& points) {
    size_t matched = 0;
    // The outer loop runs over the corners and stops at the first match, so the result is at most
    // 4 however many points repeat a corner. Stray points don't lower it, which is why callers
    // check the number of points first.
    for (const Vector3& corner : kSkeletonCorners) {
        for (const Vector3& p : points) {
            if (nearCorner(p, movedCorner(corner))) {
                ++matched;
                break;
            }
        }
    }
    return matched;
}

// Stands in for the volume under construction. Points and motions are kept for comparison, while
// lines and faces are just counted, plain and swept variants sharing one counter. Each append
// answers the zero-based index of what it added, as later calls may refer to it.
class RecordingVolumeBuilder final : public SweptVolumeBuilder {
public:
    uint32_t pointCount() const override { return uint32_t(points.size()); }
    uint32_t lineCount() const override { return lines; }
    uint32_t appendWeightedPoint(const Vector3& point, float) override {
        points.push_back(point);
        return uint32_t(points.size() - 1);
    }
    uint32_t appendLine(uint32_t, uint32_t, const Vector3&, float) override { return lines++; }
    uint32_t appendFace(uint32_t, uint32_t, uint32_t) override { return faces++; }
    uint32_t appendSweptPoint(const Vector3& point, const Vector3& motion) override {
        // The point itself goes through appendWeightedPoint, so swept points also land in points,
        // and motions[i] belongs to points[i] as long as no plain weighted point is mixed in.
        motions.push_back(motion);
        return appendWeightedPoint(point, 1.0f);
    }
    uint32_t appendSweptEdge(uint32_t, uint32_t, const Vector3&, float) override { return lines++; }
    uint32_t appendFaceWithPlane(const Vector3&, float, uint32_t, uint32_t, uint32_t) override {
        return faces++;
    }
    std::vector<Vector3> points;
    std::vector<Vector3> motions;
    uint32_t lines = 0;
    uint32_t faces = 0;
};

// Keeps what the drawing test compares: line count, marker positions with their sizes, and
// triangle corners. Circles are dropped.
class RecordingSkeletonRenderer final : public DebugRenderer {
public:
    void addLine(const Vector3&, const Vector3&, uint32_t) override { ++lines; }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override {}
    void addTriangle(const Vector3& a, const Vector3& b, const Vector3& c, uint32_t) override {
        // Flattened to three entries per triangle, so the size is three times the triangle count
        // and a corner shared by several faces appears several times.
        corners.insert(corners.end(), {a, b, c});
    }
    void addPoint(const Vector3& position, float size, uint32_t) override {
        // points and sizes grow together, so sizes[i] is the size of the marker at points[i].
        points.push_back(position);
        sizes.push_back(size);
    }
    uint32_t lines = 0;
    std::vector<Vector3> corners;
    std::vector<Vector3> points;
    std::vector<float> sizes;
};

class ShapeSkeletonTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        SimpleTriangleMeshDescriptor d;
        d.vertexCount = 4;
        d.triangleCount = 4;
        d.vertexStride = sizeof(Vector3);
        d.triangleStride = 12;
        d.vertices = kSkeletonCorners;
        d.triangles = kSkeletonTriangles;
        // Shapes made below get this member's address, so it has to be built before
        // makeSkeletonShape(true) is called and must stay in place for the whole test.
        ASSERT_EQ(skeleton.build(d), 1u);
        // The parameter table is shared beyond this fixture. The two values are remembered here
        // and written back in TearDown, so a drawing case can't change what a later test sees.
        savedSkeletonDrawing = getSdkParameter(kSdkParameterSkeletonDrawing);
        savedScale = getSdkParameter(kSdkParameterVisualizationScale);
    }
    void TearDown() override {
        getSdkParameterTable().values[kSdkParameterSkeletonDrawing] = savedSkeletonDrawing;
        getSdkParameterTable().values[kSdkParameterVisualizationScale] = savedScale;
        GeometryTestScene::TearDown();
    }
    // A sphere without a body standing at the pose, carrying the skeleton or none.
    SphereShape* makeSkeletonShape(bool withSkeleton) {
        ShapeCreationRecord record;
        record.localPosition = kSkeletonShift;
        record.localOrientation = quarterTurnAboutZ();
        // The record takes a plain pointer to the fixture's skeleton, and null is how a shape is
        // told that it has none.
        record.sweptSkeleton = withSkeleton ? &skeleton : nullptr;
        return makeShape<SphereShape>(record, nullptr, 0.5f);
    }
    // The same pose as the shape's own, in the form transform and query take as an argument.
    // Applying both would move the corners twice: their z would then be 6 or 7 instead of 3 or 4,
    // and none would match.
    static RigidPose skeletonPose() {
        RigidPose pose;
        pose.set(quarterTurnAboutZ(), kSkeletonShift);
        return pose;
    }

    SkeletonMesh skeleton;
    float savedSkeletonDrawing = 0.0f;
    float savedScale = 0.0f;
};

TEST_F(ShapeSkeletonTest, TheCountsAreTheSkeletonsTrianglesEdgesAndVerticesAndZeroWithoutOne) {
    // The nines show that each count is really written. The second call reuses the array, which
    // then holds 4, 6, 4, so a shape without a skeleton has to store zeros and can't just return
    // early.
    uint32_t counts[3] = {9, 9, 9};
    makeSkeletonShape(true)->getSweptSkeletonCounts(counts);
    // A tetrahedron: 4 faces, 6 edges, 4 corners.
    EXPECT_EQ(counts[0], 4u);
    EXPECT_EQ(counts[1], 6u);
    EXPECT_EQ(counts[2], 4u);
    makeSkeletonShape(false)->getSweptSkeletonCounts(counts);
    EXPECT_EQ(counts[0], 0u);
    EXPECT_EQ(counts[1], 0u);
    EXPECT_EQ(counts[2], 0u);
}

TEST_F(ShapeSkeletonTest, TransformHandsOverEveryFeatureAtThePoseMadeFromTheQuaternion) {
    RecordingVolumeBuilder builder;
    makeSkeletonShape(true)->transformSweptSkeleton(builder, skeletonPose());
    // Exactly four points together with four matched corners means each corner arrived once.
    // Either check alone would let a duplicate or a missing corner through.
    ASSERT_EQ(builder.points.size(), 4u);
    EXPECT_EQ(matchedCorners(builder.points), 4u);
    EXPECT_EQ(builder.lines, 6u);
    EXPECT_EQ(builder.faces, 4u);
}

TEST_F(ShapeSkeletonTest, QueryHandsOverTheFacesFacingTheDirectionAndEveryVertexSweptAlongTheMotion) {
    // The outward normals are (0, 0, -1), (0, -1, 0), (-1, 0, 0) and (1, 1, 1), so these
    // directions meet 3, 3, 1 and 3 faces. (1, 1, 1) also shows which space the direction is in:
    // turned back by the pose it would be (1, -1, 1) and meet 2 faces.
    const Vector3 directions[] = {{0, 0, -1}, {0, 0, 1}, {1, 1, 1}, {-1, -1, -1}};
    const Vector3 motion{0.5f, -0.25f, 2.0f};
    for (const Vector3& direction : directions) {
        // The faces whose own (unturned) normal meets the direction, by brute force.
        uint32_t facing = 0;
        for (const auto& t : kSkeletonTriangles) {
            const Vector3 n =
                skeletonCross(skeletonDifference(kSkeletonCorners[t[1]], kSkeletonCorners[t[0]]),
                              skeletonDifference(kSkeletonCorners[t[2]], kSkeletonCorners[t[0]]));
            // The comparison binds looser than the sum, so the whole dot product is tested.
            // Edge-on faces count as facing: for (0, 0, -1) the dots are 1, 0, 0 and -1, giving 3,
            // where a strict comparison would give 1.
            facing += n.x * direction.x + n.y * direction.y + n.z * direction.z >= 0.0f ? 1u : 0u;
        }
        // A fresh builder for each direction, since its counts would otherwise add up over the
        // loop.
        RecordingVolumeBuilder builder;
        makeSkeletonShape(true)->querySweptSkeleton(builder, skeletonPose(), direction, motion);
        EXPECT_EQ(builder.faces, facing);
        ASSERT_EQ(builder.points.size(), 4u);
        EXPECT_EQ(matchedCorners(builder.points), 4u);
        for (const Vector3& swept : builder.motions) {
            // The motion must come through without being turned by the pose; turned, it would read
            // (0.25, 0.5, 2).
            EXPECT_TRUE(nearCorner(swept, motion));
        }
    }
}

TEST_F(ShapeSkeletonTest, AShapeWithoutASkeletonHandsOverNothing) {
    SphereShape* shape = makeSkeletonShape(false);
    RecordingVolumeBuilder builder;
    shape->transformSweptSkeleton(builder, skeletonPose());
    shape->querySweptSkeleton(builder, skeletonPose(), Vector3{0, 0, 1}, Vector3{1, 0, 0});
    // Drawing is switched on, so the silence of the renderer comes from the missing skeleton and
    // not from the parameter. TearDown restores the value.
    getSdkParameterTable().values[kSdkParameterSkeletonDrawing] = 1.0f;
    RecordingSkeletonRenderer renderer;
    shape->drawSweptSkeleton(renderer);
    EXPECT_TRUE(builder.points.empty());
    EXPECT_EQ(builder.lines + builder.faces, 0u);
    EXPECT_EQ(renderer.lines, 0u);
    EXPECT_TRUE(renderer.points.empty());
}

struct SkeletonDrawingCase {
    float skeletonDrawing;
    float visualizationScale;
};

class ShapeSkeletonDrawingTest : public ShapeSkeletonTest,
                                 public testing::WithParamInterface<SkeletonDrawingCase> {};

TEST_P(ShapeSkeletonDrawingTest, TheSkeletonDrawsAtTheShapesPoseOnlyWhileParameter51IsOn) {
    const SkeletonDrawingCase& c = GetParam();
    getSdkParameterTable().values[kSdkParameterSkeletonDrawing] = c.skeletonDrawing;
    getSdkParameterTable().values[kSdkParameterVisualizationScale] = c.visualizationScale;
    RecordingSkeletonRenderer renderer;
    makeSkeletonShape(true)->drawSweptSkeleton(renderer);
    // Zero means off: lines, markers and triangles must all be absent, whatever the scale.
    if (c.skeletonDrawing == 0.0f) {
        EXPECT_EQ(renderer.lines, 0u);
        EXPECT_TRUE(renderer.points.empty());
        EXPECT_TRUE(renderer.corners.empty());
        return;
    }
    // A marker per corner, a normal line per edge and per face, a triangle per face.
    ASSERT_EQ(renderer.points.size(), 4u);
    EXPECT_EQ(matchedCorners(renderer.points), 4u);
    for (float size : renderer.sizes) {
        // The size is a product of both parameters. The case 0.5 with scale 2 gives the same size
        // as 1 with 1, so leaving out either factor shows up as half or double the radius.
        EXPECT_FLOAT_EQ(size, kSkeletonPointRadius * c.skeletonDrawing * c.visualizationScale);
    }
    EXPECT_EQ(renderer.lines, 6u + 4u);
    // Four triangles of three corners each. Every tetrahedron corner is shared by three of them,
    // and matchedCorners counts it once, hence 12 entries but 4 matches.
    ASSERT_EQ(renderer.corners.size(), 12u);
    EXPECT_EQ(matchedCorners(renderer.corners), 4u);
}

INSTANTIATE_TEST_SUITE_P(Parameters, ShapeSkeletonDrawingTest,
                         testing::Values(SkeletonDrawingCase{0.0f, 1.0f}, SkeletonDrawingCase{1.0f, 1.0f},
                                         SkeletonDrawingCase{0.5f, 2.0f}));

} // namespace
} // namespace vireo::physicssdk::geometrytest
