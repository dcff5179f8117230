// Sprite outlines: tracing the opaque region of an RGBA image into outer outlines and holes, their
// orientation and normals, the alpha threshold, the bounds, whole-number output, the two reduction modes
// (error-driven removal never cuts into the opaque region nor makes the outline cross itself), the small
// geometry predicates and the triangulation into shared vertices.

#include "math/OutlineGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace vireo {
namespace {

// An RGBA image whose alpha is alphaAt(x, y); colour bytes are filled with noise so that only the alpha
// can matter.
std::vector<uint8_t> outlineTestImage(int32_t w, int32_t h,
                                      const std::function<uint8_t(int32_t, int32_t)>& alphaAt) {
    // The width is widened before the multiplication, so the whole product is computed in size_t
    // and not in 32 bits.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Pixels lie row by row, four bytes each. With w = 5, pixel (2, 1) starts at byte (1 *
            // 5 + 2) * 4 = 28 and its alpha is byte 31.
            uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 37 + y);
            p[1] = static_cast<uint8_t>(y * 11);
            p[2] = 200;
            p[3] = alphaAt(x, y);
        }
    }
    return pixels;
}

uint8_t outlineTestAlpha(bool opaque) {
    return opaque ? uint8_t{255} : uint8_t{0};
}

// The pixel's centre is tested, hence the added half. For centre (16, 16) and radius 10, pixel
// (25, 16) gives 9.5² + 0.5² = 90.5 and is inside, while (26, 16) gives 110.5 and is outside.
bool outlineTestInDisc(int32_t x, int32_t y, float cx, float cy, float r) {
    const float dx = static_cast<float>(x) + 0.5f - cx;
    const float dy = static_cast<float>(y) + 0.5f - cy;
    return dx * dx + dy * dy <= r * r;
}

// A blob with bumps: a disc of radius 10 with a wide notch and a side lobe.
bool outlineTestBlob(int32_t x, int32_t y) {
    // The disc reaches x = 25 and the lobe starts at x = 23, so the two overlap and form one
    // region. The notch cuts down to y = 10 and leaves them joined, which is why the shape tests
    // can expect exactly one path.
    const bool disc = outlineTestInDisc(x, y, 16.0f, 16.0f, 10.0f);
    const bool lobe = outlineTestInDisc(x, y, 27.0f, 16.0f, 4.0f);
    const bool notch = x >= 13 && x < 19 && y < 11;
    return (disc || lobe) && !notch;
}

// Shoelace sum over the closed polygon, where the modulo supplies the edge from the last point
// back to the first. The sign tells the direction of travel: (0, 0), (4, 0), (4, 4), (0, 4) gives
// +16, and the reverse order gives -16. Outer outlines are expected to be positive and holes
// negative.
float outlineTestSignedArea(const std::vector<OutlinePoint>& points) {
    double area = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const OutlinePoint& a = points[i];
        const OutlinePoint& b = points[(i + 1) % points.size()];
        area += (static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y) * 0.5;
    }
    return static_cast<float>(area);
}

// Even-odd test: each edge crossed by the ray from the point towards larger x flips the answer.
// Comparing with > at both ends counts a vertex lying on the ray once and skips horizontal edges,
// so the division by b.y - a.y never meets zero. An empty polygon gives false, because the loop
// ends before j is used.
bool outlineTestContains(const std::vector<OutlinePoint>& polygon, float px, float py) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const OutlinePoint& a = polygon[i];
        const OutlinePoint& b = polygon[j];
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

// Compares each pair of edges that are not neighbours. Neighbours share an end point, which
// segmentsIntersect2D reports as a meeting, so j starts two edges on and the pair of first and
// last edge is skipped. Fewer than four points leave no pair to compare and give false.
bool outlineTestSelfCrossing(const std::vector<OutlinePoint>& points) {
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) {
                continue; // neighbours through the wrap
            }
            const Vector2 a{points[i].x, points[i].y};
            const Vector2 b{points[(i + 1) % n].x, points[(i + 1) % n].y};
            const Vector2 c{points[j].x, points[j].y};
            const Vector2 d{points[(j + 1) % n].x, points[(j + 1) % n].y};
            if (segmentsIntersect2D(a, b, c, d)) {
                return true;
            }
        }
    }
    return false;
}

std::string outlineTestDescribe(const std::vector<OutlinePoint>& points) {
    std::string text;
    for (const OutlinePoint& p : points) {
        text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    }
    return text;
}

// Builds a path directly from corners, without tracing an image, so that reduction and
// triangulation can be tested on exact shapes. computeBounds takes no arguments and works from the
// path itself, so the points are filled in before it runs. The bounds hug the corners; tests that
// need more room overwrite them afterwards.
OutlinePath outlineTestPath(const std::vector<Vector2>& corners, int32_t kind = kOutlineKindOuter) {
    OutlinePath path;
    for (const Vector2& c : corners) {
        OutlinePoint p;
        p.x = c.x;
        p.y = c.y;
        path.points.push_back(p);
    }
    path.kind = kind;
    path.imageWidth = 1000;
    path.imageHeight = 1000;
    path.computeBounds();
    // The fitted points are made equal to the corners, as if fitting had moved nothing.
    path.fittedPoints = path.points;
    return path;
}

TEST(OutlineGeneratorTest, AFullyTransparentImageGivesNoOutlineAndNoBounds) {
    const std::vector<uint8_t> pixels = outlineTestImage(8, 8, [](int32_t, int32_t) { return uint8_t{0}; });
    OutlineGenerator generator;
    generateOutlines(generator, pixels.data(), 8, 8, 0.0f, 0, true, 0, 1.0f, kOutlineModeErrorDriven);
    EXPECT_TRUE(generator.paths.empty());
    // Filled with a value no outline here could give, so that a write to the bounds on failure
    // would be noticed.
    Rect bounds{-7.0f, -7.0f, -7.0f, -7.0f};
    EXPECT_FALSE(outlineBounds(generator, bounds));
    EXPECT_EQ(bounds.x, -7.0f);
}

TEST(OutlineGeneratorTest, ASingleOpaquePixelIsWalkedAroundItsFourCornersWithPositiveArea) {
    const std::vector<uint8_t> pixels =
        outlineTestImage(5, 4, [](int32_t x, int32_t y) { return outlineTestAlpha(x == 2 && y == 1); });
    OutlineGenerator generator;
    // Reduction, dilation and offset are all zero, so the traced corners come through unmoved.
    // Outlines run along pixel corners and not centres: pixel (2, 1) spans x from 2 to 3 and y
    // from 1 to 2, which gives the area of 1.
    generateOutlines(generator, pixels.data(), 5, 4, 0.0f, 0, false, 0, 0.0f, kOutlineModeErrorDriven);
    ASSERT_EQ(generator.paths.size(), 1u);
    const OutlinePath& path = generator.paths[0];
    EXPECT_EQ(path.kind, kOutlineKindOuter);
    EXPECT_FLOAT_EQ(path.area, 1.0f);
    ASSERT_EQ(path.points.size(), 4u);
    EXPECT_FLOAT_EQ(outlineTestSignedArea(path.points), 1.0f);
    for (const OutlinePoint& p : path.points) {
        EXPECT_TRUE((p.x == 2.0f || p.x == 3.0f) && (p.y == 1.0f || p.y == 2.0f)) << p.x << "," << p.y;
    }
    Rect bounds{};
    ASSERT_TRUE(outlineBounds(generator, bounds));
    EXPECT_EQ(bounds.x, 2.0f);
    EXPECT_EQ(bounds.y, 1.0f);
    EXPECT_EQ(bounds.width, 1.0f);
    EXPECT_EQ(bounds.height, 1.0f);
}

// The threshold is wider than a byte so that cases can set bits above the low eight.
struct OutlineThresholdCase {
    uint8_t alpha;
    int32_t threshold;
    bool opaque;
};

class OutlineThresholdTest : public testing::TestWithParam<OutlineThresholdCase> {};

TEST_P(OutlineThresholdTest, APixelIsOpaqueOnlyWhenItsAlphaIsAboveTheThresholdsLowByte) {
    const OutlineThresholdCase c = GetParam();
    const std::vector<uint8_t> pixels =
        outlineTestImage(4, 4, [&](int32_t x, int32_t y) { return x == 1 && y == 1 ? c.alpha : uint8_t{0}; });
    OutlineGenerator generator;
    // At most one pixel can be opaque, so the number of paths answers the question directly: one
    // outline or none.
    generateOutlines(generator, pixels.data(), 4, 4, 0.0f, c.threshold, false, 0, 0.0f,
                     kOutlineModeErrorDriven);
    EXPECT_EQ(generator.paths.size(), c.opaque ? 1u : 0u);
}

// The comparison is strict, so a threshold of 255 lets no pixel through, not even one with alpha
// 255. In the last two cases 0x180 is reduced to 0x80, which 0x81 exceeds and 0x80 does not;
// compared in full, 384 would reject both.
INSTANTIATE_TEST_SUITE_P(Thresholds, OutlineThresholdTest,
                         testing::Values(OutlineThresholdCase{128, 128, false},
                                         OutlineThresholdCase{129, 128, true},
                                         OutlineThresholdCase{0, 0, false}, OutlineThresholdCase{1, 0, true},
                                         OutlineThresholdCase{255, 255, false},
                                         // Only the low byte counts: 0x180 is a threshold of 0x80.
                                         OutlineThresholdCase{0x81, 0x180, true},
                                         OutlineThresholdCase{0x80, 0x180, false}));

TEST(OutlineGeneratorTest, ARingGivesAnOuterOutlineAndWithKeepHolesAHoleWhoseNormalsPointIntoIt) {
    // An opaque 16 x 16 square with a transparent 8 x 8 centre. The hole's outline runs on the corners
    // that touch no opaque pixel (7..13), and the offset moves it one more pixel inwards.
    const auto ring = [](int32_t x, int32_t y) {
        // Both ranges are half-open: the square covers 2 to 17 and the centre 6 to 13, which
        // leaves a band four pixels wide on each side.
        const bool square = x >= 2 && x < 18 && y >= 2 && y < 18;
        const bool centre = x >= 6 && x < 14 && y >= 6 && y < 14;
        return outlineTestAlpha(square && !centre);
    };
    const std::vector<uint8_t> pixels = outlineTestImage(20, 20, ring);
    OutlineGenerator without;
    // With holes switched off the inner outline is dropped, and the outer one remains the only
    // path.
    generateOutlines(without, pixels.data(), 20, 20, 0.0f, 0, false, 0, 1.0f, kOutlineModeErrorDriven);
    ASSERT_EQ(without.paths.size(), 1u);
    EXPECT_EQ(without.paths[0].kind, kOutlineKindOuter);

    OutlineGenerator with;
    generateOutlines(with, pixels.data(), 20, 20, 0.0f, 0, true, 0, 1.0f, kOutlineModeErrorDriven);
    ASSERT_EQ(with.paths.size(), 2u);
    const OutlinePath* outer = nullptr;
    const OutlinePath* hole = nullptr;
    // The order of the paths is not relied on. The conditional selects one of the two pointer
    // variables itself, and the assignment goes into it. Two paths of the same kind would leave
    // the other pointer null and stop the test at the assertions below.
    for (const OutlinePath& path : with.paths) {
        (path.kind == kOutlineKindHole ? hole : outer) = &path;
    }
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(hole, nullptr);
    EXPECT_GT(outlineTestSignedArea(outer->points), 0.0f);
    EXPECT_LT(outlineTestSignedArea(hole->points), 0.0f);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_GE(hole->fittedPoints.size(), 3u);
    for (const OutlinePoint& p : hole->fittedPoints) {
        // The offset grows the opaque region: the hole's points moved towards its centre (10, 10).
        EXPECT_GT(p.normalX * (10.0f - p.x) + p.normalY * (10.0f - p.y), 0.0f) << p.x << "," << p.y;
        // The hole is traced at 7 and 13, so a point still on either value would not have been
        // moved by the offset.
        EXPECT_GT(p.x, 7.0f);
        EXPECT_LT(p.x, 13.0f);
    }
    // The same dot product with the opposite sign: the outer normals point away from the centre
    // and the hole's towards it, so both point out of the opaque band.
    for (const OutlinePoint& p : outer->fittedPoints) {
        EXPECT_LT(p.normalX * (10.0f - p.x) + p.normalY * (10.0f - p.y), 0.0f) << p.x << "," << p.y;
    }
}

// The name becomes the suffix of the test's name, so it must be unique and hold only letters,
// digits and underscores. Mode 0 selects the top-down reduction.
struct OutlineShapeCase {
    const char* name;
    float fraction;
    int32_t dilation;
    int32_t mode;
};

class OutlineShapeTest : public testing::TestWithParam<OutlineShapeCase> {};

TEST_P(OutlineShapeTest, OutlinesAreWholeNumbersAroundEveryOpaquePixelWithoutCrossingThemselves) {
    const OutlineShapeCase c = GetParam();
    const std::vector<uint8_t> pixels = outlineTestImage(
        36, 32, [](int32_t x, int32_t y) { return outlineTestAlpha(outlineTestBlob(x, y)); });
    OutlineGenerator generator;
    generateOutlines(generator, pixels.data(), 36, 32, c.fraction, 0, false, c.dilation, 1.0f, c.mode);
    ASSERT_EQ(generator.paths.size(), 1u);
    const OutlinePath& path = generator.paths[0];
    ASSERT_GE(path.points.size(), 4u);
    for (const OutlinePoint& p : path.points) {
        EXPECT_EQ(p.x, std::floor(p.x));
        EXPECT_EQ(p.y, std::floor(p.y));
    }
    // The top-down mode is held only to whole numbers and a reduced count. It is not expected to
    // keep the opaque pixels inside.
    if (c.mode == kOutlineModeErrorDriven) {
        // What callers read: the copy without nearly collinear points (rounding may leave two equal ones).
        OutlinePath output;
        copyOutlinePathForOutput(generator, output, 0);
        // Two equal neighbouring points would make the edges before and after them touch, and the
        // crossing test would report that as a meeting. Checking the copy avoids this false alarm.
        EXPECT_FALSE(outlineTestSelfCrossing(output.points)) << outlineTestDescribe(output.points);
        // Error-driven removal only adds area: no opaque pixel's centre falls outside.
        for (int32_t y = 0; y < 32; ++y) {
            for (int32_t x = 0; x < 36; ++x) {
                if (outlineTestBlob(x, y)) {
                    // The outline's coordinates are whole numbers and the sample lies at a half,
                    // so the ray never runs through a vertex or along an edge.
                    EXPECT_TRUE(outlineTestContains(path.points, x + 0.5f, y + 0.5f)) << x << "," << y;
                }
            }
        }
        // Clipped to the clamped bounds of the fitted outline.
        for (const OutlinePoint& p : path.points) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 36.0f);
            EXPECT_GE(p.y, 0.0f);
            EXPECT_LE(p.y, 32.0f);
        }
    }
    // The fitted points keep the outline as it was before the reduction, so the comparison shows
    // that vertices were really removed. The automatic case has a negative fraction and is not
    // held to this.
    if (c.fraction > 0.0f) {
        EXPECT_LT(path.points.size(), path.fittedPoints.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, OutlineShapeTest,
    testing::Values(OutlineShapeCase{"ErrorDrivenKeepAll", 0.0f, 0, kOutlineModeErrorDriven},
                    OutlineShapeCase{"ErrorDrivenHalf", 0.5f, 0, kOutlineModeErrorDriven},
                    OutlineShapeCase{"ErrorDrivenMost", 0.95f, 0, kOutlineModeErrorDriven},
                    OutlineShapeCase{"ErrorDrivenDilated", 0.5f, 2, kOutlineModeErrorDriven},
                    OutlineShapeCase{"ErrorDrivenAutomatic", -1.0f, 0, kOutlineModeErrorDriven},
                    OutlineShapeCase{"TopDownHalf", 0.5f, 0, 0}, OutlineShapeCase{"TopDownMost", 0.9f, 1, 0}),
    [](const testing::TestParamInfo<OutlineShapeCase>& info) { return info.param.name; });

TEST(OutlineGeneratorTest, DilationGrowsTheOutlineByTheCityBlockDistance) {
    const std::vector<uint8_t> pixels =
        outlineTestImage(9, 9, [](int32_t x, int32_t y) { return outlineTestAlpha(x == 4 && y == 4); });
    OutlineGenerator generator;
    // Pixels within |dx| + |dy| <= 2 of (4, 4) become opaque, in rows of 1, 3, 5, 3 and 1,
    // together 13. They span 2 to 6, so the bounds run from 2 to 7. The outline crosses the eight
    // inner corners of this staircase diagonally and gains half a pixel at each, which gives the
    // area 13 + 4 = 17.
    generateOutlines(generator, pixels.data(), 9, 9, 0.0f, 0, false, 2, 0.0f, 0);
    ASSERT_EQ(generator.paths.size(), 1u);
    Rect bounds{};
    ASSERT_TRUE(outlineBounds(generator, bounds));
    EXPECT_EQ(bounds.x, 2.0f);
    EXPECT_EQ(bounds.y, 2.0f);
    EXPECT_EQ(bounds.width, 5.0f);
    EXPECT_EQ(bounds.height, 5.0f);
    // The diamond of 13 pixels, not the 25 of the square around it.
    EXPECT_FLOAT_EQ(generator.paths[0].area, 13.0f + 8.0f * 0.5f);
}

TEST(OutlineGeneratorTest, AFourPointOutlineIsLeftAsItIsByEitherMode) {
    for (const int32_t mode : {kOutlineModeErrorDriven, 0}) {
        OutlinePath path = outlineTestPath({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
        // Fraction 1 asks for the strongest reduction, so an unchanged count shows that four
        // points are the lower limit in both modes.
        simplifyOutline(path, 1.0f, mode);
        ASSERT_EQ(path.points.size(), 4u) << mode;
        EXPECT_FLOAT_EQ(std::fabs(outlineTestSignedArea(path.points)), 16.0f);
    }
}

TEST(OutlineGeneratorTest, ErrorDrivenRemovalWithFractionZeroStillRemovesOneVertex) {
    std::vector<Vector2> decagon;
    for (int32_t i = 0; i < 10; ++i) {
        const float angle = static_cast<float>(i) * 6.2831853f / 10.0f;
        decagon.push_back({50.0f + 20.0f * std::cos(angle), 50.0f + 20.0f * std::sin(angle)});
    }
    OutlinePath path = outlineTestPath(decagon);
    // Removing a vertex in this mode adds area, so the remaining corners may have to move
    // outwards. The bounds from computeBounds fit tightly around 30 to 70 and could hold them
    // back, so they are widened first.
    path.minX = path.minY = 0.0f;
    path.maxX = path.maxY = 100.0f;
    // Ten corners go in and nine come out: in this mode a fraction of zero does not mean that a
    // larger outline stays untouched.
    simplifyOutline(path, 0.0f, kOutlineModeErrorDriven);
    EXPECT_EQ(path.points.size(), 9u);
}

TEST(OutlineGeneratorTest, TopDownRefinementKeepsTheTwoMutuallyFarthestVertices) {
    // A long thin diamond: the tips at x = 0 and x = 40 must stay.
    OutlinePath path =
        outlineTestPath({{0, 5}, {10, 4}, {20, 3}, {30, 4}, {40, 5}, {30, 6}, {20, 7}, {10, 6}});
    // Half of the eight vertices remain. The tips are 40 apart, farther than any other pair, so
    // they are the ones that must survive.
    simplifyOutline(path, 0.5f, 0);
    EXPECT_EQ(path.points.size(), 4u);
    bool left = false;
    bool right = false;
    // The tips may stand anywhere in the result, so they are searched for. The exact comparison
    // requires that kept vertices are not moved.
    for (const OutlinePoint& p : path.points) {
        left = left || p.x == 0.0f;
        right = right || p.x == 40.0f;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
}

// Jagged star outlines, each radius drawn from a fixed sequence: reduced as far as they go, they never
// cross themselves, and every original corner stays inside (the error-driven removal only adds area).
TEST(OutlineGeneratorTest, ErrorDrivenRemovalNeverMakesAJaggedOutlineCrossItself) {
    // A fixed seed makes each run draw the same radii. The unsigned arithmetic wraps modulo 2^32
    // by definition, and the upper 24 bits divided by 2^24 give a float in [0, 1) without
    // rounding. The state is captured by reference, so the sequence runs on from star to star and
    // no two stars start from the same point.
    uint32_t state = 12345u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (int star = 0; star < 40; ++star) {
        std::vector<Vector2> corners;
        // Counts run from 12 to 31 and then repeat for the second twenty stars, which get other
        // radii.
        const int32_t count = 12 + star % 20;
        for (int32_t i = 0; i < count; ++i) {
            const float angle = static_cast<float>(i) * 6.2831853f / static_cast<float>(count);
            // Radii lie between 6 and 40, so the star stays within 10 to 90 and clear of the
            // bounds set below. Corners follow each other by angle around the centre, so the input
            // does not cross itself, and a crossing found later must come from the reduction.
            const float radius = 6.0f + 34.0f * next();
            corners.push_back({50.0f + radius * std::cos(angle), 50.0f + radius * std::sin(angle)});
        }
        OutlinePath path = outlineTestPath(corners);
        path.minX = path.minY = 0.0f;
        path.maxX = path.maxY = 100.0f;
        simplifyOutline(path, 1.0f, kOutlineModeErrorDriven);
        ASSERT_GE(path.points.size(), 4u);
        EXPECT_LT(path.points.size(), corners.size()) << star;
        EXPECT_FALSE(outlineTestSelfCrossing(path.points))
            << star << ": " << outlineTestDescribe(path.points);
        // The star is seen whole from its centre, so a corner pulled towards (50, 50) lies inside
        // the original too. At radius 40 the pull is 0.4.
        for (const Vector2& c : corners) {
            // Slightly towards the centre, so that corners on the reduced outline count as inside.
            EXPECT_TRUE(outlineTestContains(path.points, 50.0f + (c.x - 50.0f) * 0.99f,
                                            50.0f + (c.y - 50.0f) * 0.99f))
                << star << " corner " << c.x << "," << c.y;
        }
    }
}

struct OutlineUlpsCase {
    float a;
    float b;
    bool equal;
};

class OutlineUlpsTest : public testing::TestWithParam<OutlineUlpsCase> {};

TEST_P(OutlineUlpsTest, FloatsCompareByRepresentableSteps) {
    const OutlineUlpsCase c = GetParam();
    EXPECT_EQ(floatsEqualUlps(c.a, c.b, 10), c.equal) << c.a << " " << c.b;
}

// Moves by neighbouring float values, so the distance in steps is exact whatever the size of v.
// The large second argument of nextafter only sets the direction.
float outlineTestStepsAbove(float v, int32_t steps) {
    for (int32_t i = 0; i < steps; ++i) {
        v = std::nextafter(v, 1e30f);
    }
    return v;
}

// The tolerance is inclusive: ten steps still count as equal and eleven do not. The two zeros have
// different bit patterns yet must compare equal, and the negative pair checks that steps are
// counted the same way below zero. The literal 1e-45f becomes the smallest float above zero, one
// step away from it.
INSTANTIATE_TEST_SUITE_P(Ulps, OutlineUlpsTest,
                         testing::Values(OutlineUlpsCase{0.0f, -0.0f, true},
                                         OutlineUlpsCase{1.0f, -1.0f, false},
                                         OutlineUlpsCase{1.0f, outlineTestStepsAbove(1.0f, 10), true},
                                         OutlineUlpsCase{1.0f, outlineTestStepsAbove(1.0f, 11), false},
                                         OutlineUlpsCase{-2.0f, -outlineTestStepsAbove(2.0f, 9), true},
                                         OutlineUlpsCase{1e-45f, 0.0f, true}));

struct OutlineSegmentCase {
    Vector2 p1, p2, p3, p4;
    bool meet;
};

class OutlineSegmentTest : public testing::TestWithParam<OutlineSegmentCase> {};

TEST_P(OutlineSegmentTest, SegmentsMeetWhenBothParametersLieInTheUnitRange) {
    const OutlineSegmentCase c = GetParam();
    EXPECT_EQ(segmentsIntersect2D(c.p1, c.p2, c.p3, c.p4), c.meet);
}

INSTANTIATE_TEST_SUITE_P(Segments, OutlineSegmentTest,
                         testing::Values(
                             // crossing, touching at an end point, apart, overlapping collinear, parallel
                             OutlineSegmentCase{{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
                             OutlineSegmentCase{{0, 0}, {1, 1}, {1, 1}, {2, 0}, true},
                             OutlineSegmentCase{{0, 0}, {1, 1}, {3, 0}, {4, 5}, false},
                             OutlineSegmentCase{{0, 0}, {2, 0}, {1, 0}, {3, 0}, false},
                             OutlineSegmentCase{{0, 0}, {2, 0}, {0, 1}, {2, 1}, false}));

TEST(OutlineGeneratorTest, IndicesWrapInBothDirections) {
    // In C++ the remainder of a negative number is negative or zero: -6 % 5 is -1 and needs 5
    // added to give 4. But -5 % 5 is 0 and must stay 0 instead of becoming 5.
    const struct {
        int32_t count, index, wrapped;
    } cases[] = {{5, 7, 2}, {5, 5, 0}, {5, 3, 3}, {5, -1, 4}, {5, -5, 0}, {5, -6, 4}, {3, -7, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(wrapIndex(c.count, c.index), c.wrapped) << c.count << " " << c.index;
    }
}

TEST(OutlineGeneratorTest, DirectionCodesFollowTheSignsOfTheDifference) {
    // Consecutive codes are neighbouring directions, an eighth of a turn apart, and code 7 leads
    // back to 0. Two equal points have no direction and give -1.
    const struct {
        float dx, dy;
        int32_t code;
    } cases[] = {{-1, 1, 0}, {-1, 0, 1}, {-1, -1, 2}, {0, -1, 3}, {1, -1, 4},
                 {1, 0, 5},  {1, 1, 6},  {0, 1, 7},   {0, 0, -1}};
    for (const auto& c : cases) {
        // The differences are stretched by 2 and 5, so (1, 1) becomes (2, 5). It must still give
        // 6, since the signs decide and not the slope.
        EXPECT_EQ(directionCode8(3.0f + c.dx * 2.0f, 4.0f + c.dy * 5.0f, 3.0f, 4.0f), c.code)
            << c.dx << "," << c.dy;
    }
}

TEST(OutlineGeneratorTest, NearlyCollinearPointsAreLeftOutOfTheOutputCopy) {
    OutlineGenerator generator;
    // Three of the seven points add nothing to the shape: (5, 10) and (0, 5) lie exactly on an
    // edge and (5, 0.01) almost. Without them the four corners remain.
    generator.paths.push_back(
        outlineTestPath({{0, 0}, {5, 0.01f}, {10, 0}, {10, 10}, {5, 10}, {0, 10}, {0, 5}}));
    OutlinePath out;
    copyOutlinePathForOutput(generator, out, 0);
    ASSERT_EQ(out.points.size(), 4u);
    EXPECT_FLOAT_EQ(std::fabs(outlineTestSignedArea(out.points)), 100.0f);
    // Thinning affects the copy alone; the stored path keeps its seven points.
    EXPECT_EQ(generator.paths[0].points.size(), 7u);
}

// cross2D of three points is twice the triangle's signed area. Absolute values are summed, so the
// winding of the triangles does not matter, while triangles that overlap are counted twice and
// push the total above the expected area.
float outlineTestTriangleArea(const std::vector<Vector2>& v, const std::vector<int32_t>& indices) {
    float total = 0.0f;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        total += std::fabs(cross2D(v[indices[i]], v[indices[i + 1]], v[indices[i + 2]])) * 0.5f;
    }
    return total;
}

TEST(OutlineGeneratorTest, ASquareTriangulatesIntoFourVerticesAndTwoTriangles) {
    const std::vector<OutlinePath> paths{outlineTestPath({{0, 0}, {4, 0}, {4, 4}, {0, 4}})};
    std::vector<Vector2> vertices;
    std::vector<int32_t> indices;
    triangulateOutlines(paths, vertices, indices);
    EXPECT_EQ(vertices.size(), 4u);
    // A simple polygon with n corners splits into n - 2 triangles, here two with three indices
    // each.
    EXPECT_EQ(indices.size(), 6u);
    EXPECT_FLOAT_EQ(outlineTestTriangleArea(vertices, indices), 16.0f);
}

TEST(OutlineGeneratorTest, OutlinesSharingACornerShareOneOutputVertex) {
    const std::vector<OutlinePath> paths{outlineTestPath({{0, 0}, {4, 0}, {4, 4}, {0, 4}}),
                                         outlineTestPath({{4, 4}, {8, 4}, {8, 8}, {4.000001f, 8}})};
    std::vector<Vector2> vertices;
    std::vector<int32_t> indices;
    triangulateOutlines(paths, vertices, indices);
    // Corner (4, 4) belongs to both squares and is stored once: 4 + 4 - 1 = 7. Each square still
    // has its own two triangles, so the indices of the second must refer to the shared list and
    // not to its own corners.
    EXPECT_EQ(vertices.size(), 7u);
    EXPECT_EQ(indices.size(), 12u);
    EXPECT_NEAR(outlineTestTriangleArea(vertices, indices), 32.0f, 1e-3f);
}

TEST(OutlineGeneratorTest, AHoleIsLeftOutOfTheTriangulation) {
    const std::vector<OutlinePath> paths{outlineTestPath({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                                         outlineTestPath({{3, 3}, {3, 7}, {7, 7}, {7, 3}}, kOutlineKindHole)};
    std::vector<Vector2> vertices;
    std::vector<int32_t> indices;
    triangulateOutlines(paths, vertices, indices);
    // The hole's corners run in the opposite direction to the outer ones and become vertices as
    // well, 4 + 4 = 8, since the triangles around the hole need them. Filling the hole by mistake
    // would give more than the expected 84.
    EXPECT_EQ(vertices.size(), 8u);
    EXPECT_FLOAT_EQ(outlineTestTriangleArea(vertices, indices), 100.0f - 16.0f);
}

TEST(OutlineGeneratorTest, AnEmptyPathListLeavesTheOutputsUntouched) {
    // The outputs start with content, so clearing them for an empty list would be noticed.
    std::vector<Vector2> vertices{{1, 2}};
    std::vector<int32_t> indices{7};
    triangulateOutlines({}, vertices, indices);
    EXPECT_EQ(vertices.size(), 1u);
    EXPECT_EQ(indices.size(), 1u);
}

} // namespace
} // namespace vireo
