// Covers the debug renderer's primitives for a receiver that keeps only lines: a ray is the line to
// origin + direction x length, an oriented box its twelve edges (each joining two corners the test computes
// from the centre, the rotated half extents and the signs), a triangle its three edges and a point marker
// three axis-aligned lines of half length size through the point, all in the primitive's colour.

#include "physics-sdk/lowlevel/DebugRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vireo::physicssdk {
namespace {

struct LinesOnly final : DebugRenderer {
    void addLine(const Vector3& start, const Vector3& end, uint32_t colour) override {
        lines.push_back({start, end, colour});
    }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override {}
    struct Line {
        Vector3 start;
        Vector3 end;
        uint32_t colour;
    };
    std::vector<Line> lines;
};

bool nearPoint(const Vector3& a, const std::array<double, 3>& b) {
    return std::fabs(a.x - b[0]) < 1e-5 && std::fabs(a.y - b[1]) < 1e-5 && std::fabs(a.z - b[2]) < 1e-5;
}

TEST(DebugRendererTest, ARayIsTheLineToItsEnd) {
    LinesOnly receiver;
    receiver.addRay(Vector3{1, 2, 3}, Vector3{0, 0.6f, 0.8f}, 5.0f, 0xFF0000FFu);
    ASSERT_EQ(receiver.lines.size(), 1u);
    EXPECT_TRUE(nearPoint(receiver.lines[0].start, {1, 2, 3}));
    EXPECT_TRUE(nearPoint(receiver.lines[0].end, {1, 5, 7}));
    EXPECT_EQ(receiver.lines[0].colour, 0xFF0000FFu);
}

TEST(DebugRendererTest, AnOrientedBoxIsItsTwelveEdges) {
    // A quarter turn about z: local x goes to world y, local y to world -x.
    Matrix3x3 rotation;
    rotation.setIdentity();
    *rotation.elementAt(0, 0) = 0.0f;
    *rotation.elementAt(0, 1) = -1.0f;
    *rotation.elementAt(1, 0) = 1.0f;
    *rotation.elementAt(1, 1) = 0.0f;
    const std::array<double, 3> centre{10, 20, 30};
    const std::array<double, 3> half{1, 2, 3};
    LinesOnly receiver;
    receiver.addBox(Vector3{10, 20, 30}, Vector3{1, 2, 3}, rotation, 0xFF00FF00u);
    ASSERT_EQ(receiver.lines.size(), 12u);

    auto corner = [&](int sx, int sy, int sz) {
        const double lx = sx * half[0], ly = sy * half[1], lz = sz * half[2];
        return std::array<double, 3>{centre[0] - ly, centre[1] + lx, centre[2] + lz};
    };
    // Every edge of the box, found once among the drawn lines in either direction.
    std::vector<bool> matched(receiver.lines.size(), false);
    int edges = 0;
    for (int sx : {-1, 1})
        for (int sy : {-1, 1})
            for (int sz : {-1, 1})
                for (int axis = 0; axis < 3; ++axis) {
                    const int s[3] = {sx, sy, sz};
                    if (s[axis] != -1) {
                        continue;
                    }
                    int t[3] = {sx, sy, sz};
                    t[axis] = 1;
                    const auto a = corner(s[0], s[1], s[2]);
                    const auto b = corner(t[0], t[1], t[2]);
                    ++edges;
                    bool found = false;
                    for (size_t i = 0; i < receiver.lines.size() && !found; ++i) {
                        const auto& line = receiver.lines[i];
                        if (!matched[i] && ((nearPoint(line.start, a) && nearPoint(line.end, b)) ||
                                            (nearPoint(line.start, b) && nearPoint(line.end, a)))) {
                            matched[i] = found = true;
                        }
                    }
                    EXPECT_TRUE(found) << sx << sy << sz << " axis " << axis;
                }
    EXPECT_EQ(edges, 12);
    EXPECT_TRUE(std::all_of(receiver.lines.begin(), receiver.lines.end(),
                            [](const LinesOnly::Line& line) { return line.colour == 0xFF00FF00u; }));
}

TEST(DebugRendererTest, TrianglesAndPointMarkersAreTheirLines) {
    LinesOnly receiver;
    receiver.addTriangle(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, 0xFF111111u);
    ASSERT_EQ(receiver.lines.size(), 3u);
    EXPECT_TRUE(nearPoint(receiver.lines[0].start, {0, 0, 0}) && nearPoint(receiver.lines[0].end, {1, 0, 0}));
    EXPECT_TRUE(nearPoint(receiver.lines[1].start, {1, 0, 0}) && nearPoint(receiver.lines[1].end, {0, 1, 0}));
    EXPECT_TRUE(nearPoint(receiver.lines[2].start, {0, 1, 0}) && nearPoint(receiver.lines[2].end, {0, 0, 0}));

    receiver.lines.clear();
    receiver.addPoint(Vector3{1, 2, 3}, 0.5f, 0xFF222222u);
    ASSERT_EQ(receiver.lines.size(), 3u);
    const std::array<std::array<double, 3>, 3> starts{{{0.5, 2, 3}, {1, 1.5, 3}, {1, 2, 2.5}}};
    const std::array<std::array<double, 3>, 3> ends{{{1.5, 2, 3}, {1, 2.5, 3}, {1, 2, 3.5}}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(nearPoint(receiver.lines[i].start, starts[i])) << i;
        EXPECT_TRUE(nearPoint(receiver.lines[i].end, ends[i])) << i;
        EXPECT_EQ(receiver.lines[i].colour, 0xFF222222u);
    }
}

} // namespace
} // namespace vireo::physicssdk
