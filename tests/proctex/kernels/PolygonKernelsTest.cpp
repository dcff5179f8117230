// Covers the polygon fill kernels: random lists of polygons and colours on grey and colour images against the
// test's model (a pixel is inside when an odd number of edges cross its row's centre strictly left of its
// centre, found per pixel from the sign of a cross product on the same 16.16 points); the edge cases: a
// polygon over the whole image, a polygon listed twice, the later of two overlapping polygons winning, a
// self-intersecting star leaving its doubly covered centre empty, the colour words on both formats, the
// skipped commands, an opcode above 5 ending the walk, points that are not numbers or infinite, and lists
// without an end command at the very end of their bytes (a walk that passed the end would read past the
// buffer, which the address sanitizer reports), a polygon whose count runs past the end and a cut header.

#include "proctex/kernels/PolygonKernels.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace vireo {
namespace {

__extension__ typedef __int128 PolygonTestWide;

struct PolygonTestPoint {
    float x, y;
};

// A command list written word by word.
struct PolygonList {
    std::vector<uint8_t> bytes;

    void word(uint32_t value) {
        uint8_t b[4];
        std::memcpy(b, &value, 4);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void floatWord(float value) {
        uint32_t w;
        std::memcpy(&w, &value, 4);
        word(w);
    }
    PolygonList& colour(uint32_t bits8to31) {
        word(kPolygonOpColour | bits8to31 << 8);
        return *this;
    }
    PolygonList& polygon(const std::vector<PolygonTestPoint>& points, uint8_t opcode = kPolygonOpFill) {
        word(opcode | 0x5500);
        word(uint32_t(points.size()));
        for (const PolygonTestPoint& p : points) {
            floatWord(p.x);
            floatWord(p.y);
        }
        return *this;
    }
    PolygonList& end() {
        word(kPolygonOpEnd);
        return *this;
    }
};

// ---- the model ----

int64_t polygonModelFixed(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    return int64_t(std::clamp(std::trunc(double(value)), -2147483648.0, 2147483647.0));
}

struct PolygonModelCommand {
    bool isColour;
    uint32_t colour;
    std::vector<PolygonTestPoint> points;
};

// Inside by the even-odd rule at pixel (x, y)'s centre.
bool polygonModelInside(const std::vector<PolygonTestPoint>& points, uint32_t width, uint32_t height,
                        uint32_t x, uint32_t y) {
    float scaleX = 65536.0f * float(width), scaleY = 65536.0f * float(height);
    int64_t cx = (int64_t(x) << 16) + 0x8000, cy = (int64_t(y) << 16) + 0x8000;
    bool inside = false;
    for (size_t i = 0; i < points.size() && points.size() >= 2; ++i) {
        const PolygonTestPoint& p = points[i];
        const PolygonTestPoint& q = points[(i + 1) % points.size()];
        int64_t ax = polygonModelFixed(p.x * scaleX), ay = polygonModelFixed(p.y * scaleY);
        int64_t bx = polygonModelFixed(q.x * scaleX), by = polygonModelFixed(q.y * scaleY);
        if (ay == by || cy < std::min(ay, by) || cy >= std::max(ay, by)) {
            continue;
        }
        PolygonTestWide d = PolygonTestWide(cx - ax) * (by - ay) - PolygonTestWide(cy - ay) * (bx - ax);
        if ((by > ay && d > 0) || (by < ay && d < 0)) {
            inside = !inside;
        }
    }
    return inside;
}

ModelImage polygonModel(const std::vector<PolygonModelCommand>& commands, const ModelImage& start) {
    ModelImage out = start;
    bool grey = out.channels == 1;
    int32_t colour[4] = {0, 0, 0, 0};
    for (const PolygonModelCommand& c : commands) {
        if (c.isColour) {
            if (grey) {
                colour[0] = int32_t((c.colour & 0xFF) * 257 / 2);
            } else {
                colour[0] = int32_t(c.colour & 0xFF);
                colour[1] = int32_t((c.colour >> 8) & 0xFF);
                colour[2] = int32_t((c.colour >> 16) & 0xFF);
                colour[3] = 255;
            }
            continue;
        }
        for (uint32_t y = 0; y < out.height; ++y) {
            for (uint32_t x = 0; x < out.width; ++x) {
                if (polygonModelInside(c.points, out.width, out.height, x, y)) {
                    for (uint32_t k = 0; k < out.channels; ++k) {
                        out.at(x, y, k) = colour[k];
                    }
                }
            }
        }
    }
    return out;
}

// ---- running ----

// Runs the fill over the list's bytes, copied into a buffer of exactly their size.
void polygonRun(KernelTestImage* destination, const std::vector<uint8_t>& list) {
    bool grey = (destination->image.format & kTexFormatSizeMask) == kTexFormatGrey16;
    KernelTestJob job(kKernelFamilyPolygons + (grey ? 1 : 2), grey ? fillPolygonsGrey : fillPolygonsColour,
                      &destination->image);
    // A heap block of exactly the list's size: reading past it is reported.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[list.empty() ? 1 : list.size()]);
    if (!list.empty()) {
        std::memcpy(exact.get(), list.data(), list.size());
    }
    job.job.paramPointers[1] = exact.get();
    job.job.params[kPolygonListPointer] = 1;
    job.job.params[kPolygonListBytes] = uint32_t(list.size());
    runKernelTestJob(&job.job, true);
}

std::vector<PolygonTestPoint> polygonRandomPoints(std::mt19937& random, uint32_t count) {
    std::uniform_real_distribution<float> coordinate(-0.25f, 1.25f);
    std::vector<PolygonTestPoint> points;
    for (uint32_t i = 0; i < count; ++i) {
        points.push_back({coordinate(random), coordinate(random)});
    }
    return points;
}

TEST(PolygonKernelsTest, RandomPolygonsMatchTheEvenOddModelOnBothFormats) {
    std::mt19937 random(140);
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        for (auto size : {std::pair<uint32_t, uint32_t>{6, 5}, {5, 6}, {4, 4}}) {
            for (int trial = 0; trial < 6; ++trial) {
                SCOPED_TRACE(testing::Message() << "format " << int(format) << " size " << size.first << "x"
                                                << size.second << " trial " << trial);
                PolygonList list;
                std::vector<PolygonModelCommand> commands;
                for (int p = 0; p < 4; ++p) {
                    uint32_t colour = random() & 0xFFFFFF;
                    list.colour(colour);
                    commands.push_back({true, colour, {}});
                    std::vector<PolygonTestPoint> points = polygonRandomPoints(random, 3 + random() % 7);
                    list.polygon(points);
                    commands.push_back({false, 0, points});
                }
                list.end();
                KernelTestImage destination(size.first, size.second, format);
                destination.fillRandom(random());
                ModelImage start = modelOf(destination);
                polygonRun(&destination, list.bytes);
                EXPECT_TRUE(imageEqualsModel(destination, polygonModel(commands, start)));
            }
        }
    }
}

const std::vector<PolygonTestPoint> kPolygonWholeImage = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(PolygonKernelsTest, APolygonOverTheWholeImageFillsEveryBlockWithTheCurrentColour) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        KernelTestImage destination(6, 5, format);
        destination.fillRandom(1);
        PolygonList list;
        list.colour(0x336699).polygon(kPolygonWholeImage).end();
        polygonRun(&destination, list.bytes);
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 64; ++x) {
                if (format == kTexFormatGrey16) {
                    ASSERT_EQ(destination.grey(x, y), 0x99 * 257 / 2);
                } else {
                    const uint8_t expected[4] = {0x99, 0x66, 0x33, 0xFF};
                    ASSERT_EQ(std::memcmp(destination.rgba(x, y), expected, 4), 0);
                }
            }
        }
    }
}

TEST(PolygonKernelsTest, APolygonListedTwiceDrawsWhatItDrawsOnce) {
    std::mt19937 random(2);
    std::vector<PolygonTestPoint> points = polygonRandomPoints(random, 7);
    KernelTestImage once(5, 5, kTexFormatRgba8), twice(5, 5, kTexFormatRgba8);
    PolygonList one, two;
    one.colour(0x123456).polygon(points).end();
    two.colour(0x123456).polygon(points).polygon(points).end();
    polygonRun(&once, one.bytes);
    polygonRun(&twice, two.bytes);
    EXPECT_EQ(std::memcmp(once.data(), twice.data(), once.bytes()), 0);
}

TEST(PolygonKernelsTest, TheLaterOfTwoOverlappingPolygonsWins) {
    KernelTestImage destination(5, 5, kTexFormatGrey16);
    PolygonList list;
    list.colour(0x10).polygon({{0, 0}, {0.75f, 0}, {0.75f, 0.75f}, {0, 0.75f}});
    list.colour(0x20).polygon({{0.25f, 0.25f}, {1, 0.25f}, {1, 1}, {0.25f, 1}}).end();
    polygonRun(&destination, list.bytes);
    EXPECT_EQ(destination.grey(2, 2), 0x10 * 257 / 2);
    EXPECT_EQ(destination.grey(12, 12), 0x20 * 257 / 2); // both cover it: the later one
    EXPECT_EQ(destination.grey(30, 30), 0x20 * 257 / 2);
    EXPECT_EQ(destination.grey(2, 30), 0);
}

TEST(PolygonKernelsTest, ASelfIntersectingStarLeavesItsDoublyCoveredCentreEmpty) {
    // A five-pointed star drawn through every second point of a pentagon.
    std::vector<PolygonTestPoint> star;
    for (int i = 0; i < 5; ++i) {
        double angle = -M_PI / 2 + i * 4 * M_PI / 5;
        star.push_back({float(0.5 + 0.45 * std::cos(angle)), float(0.5 + 0.45 * std::sin(angle))});
    }
    KernelTestImage destination(6, 6, kTexFormatGrey16);
    PolygonList list;
    list.colour(0xFF).polygon(star).end();
    polygonRun(&destination, list.bytes);
    EXPECT_EQ(destination.grey(32, 32), 0);    // the centre pentagon is crossed twice
    EXPECT_EQ(destination.grey(32, 6), 32767); // inside the top point
    EXPECT_EQ(destination.grey(2, 2), 0);      // outside
    std::vector<PolygonModelCommand> commands = {{true, 0xFF, {}}, {false, 0, star}};
    EXPECT_TRUE(imageEqualsModel(destination, polygonModel(commands, ModelImage(64, 64, 1))));
}

TEST(PolygonKernelsTest, ColourWordsGiveTheLevelAndTheThreeBytesWithFullAlpha) {
    KernelTestImage grey(4, 4, kTexFormatGrey16), colour(4, 4, kTexFormatRgba8);
    PolygonList greyList;
    greyList.word(0x0000FF02);
    greyList.polygon(kPolygonWholeImage).end();
    polygonRun(&grey, greyList.bytes);
    EXPECT_EQ(grey.grey(7, 9), (255 * 257) >> 1);
    EXPECT_EQ(grey.grey(7, 9), 32767);
    PolygonList colourList;
    colourList.word(kPolygonOpColour | 17u << 8 | 34u << 16 | 51u << 24);
    colourList.polygon(kPolygonWholeImage).end();
    polygonRun(&colour, colourList.bytes);
    const uint8_t expected[4] = {17, 34, 51, 255};
    EXPECT_EQ(std::memcmp(colour.rgba(7, 9), expected, 4), 0);
}

TEST(PolygonKernelsTest, TheColourStartsAtZeroForEveryBlock) {
    KernelTestImage destination(5, 4, kTexFormatRgba8);
    std::memset(destination.data(), 0x77, destination.bytes());
    PolygonList list;
    list.polygon(kPolygonWholeImage).end();
    polygonRun(&destination, list.bytes);
    for (size_t i = 0; i < destination.bytes(); ++i) {
        ASSERT_EQ(destination.data()[i], 0) << i;
    }
}

TEST(PolygonKernelsTest, SkippedCommandsChangeNothingAndAnOpcodeAboveFiveEndsTheWalk) {
    const std::vector<PolygonTestPoint> triangle = {{0.1f, 0.1f}, {0.9f, 0.2f}, {0.4f, 0.8f}};
    KernelTestImage plain(5, 5, kTexFormatGrey16), skipping(5, 5, kTexFormatGrey16),
        ended(5, 5, kTexFormatGrey16);
    PolygonList plainList;
    plainList.colour(0x80).polygon(triangle).end();
    polygonRun(&plain, plainList.bytes);
    // Opcode 0 (16 bytes whose words look like commands), opcode 1 (points), opcode 5 (4 bytes).
    PolygonList skippingList;
    skippingList.word(kPolygonOpSkip);
    skippingList.word(kPolygonOpColour | 0x11u << 8);
    skippingList.word(kPolygonOpEnd);
    skippingList.word(kPolygonOpEnd);
    skippingList.polygon(kPolygonWholeImage, kPolygonOpPointsSkipped);
    skippingList.word(kPolygonOpMarker);
    skippingList.colour(0x80).polygon(triangle).end();
    polygonRun(&skipping, skippingList.bytes);
    EXPECT_EQ(std::memcmp(plain.data(), skipping.data(), plain.bytes()), 0);
    // After an opcode of 6, nothing more is drawn.
    PolygonList endedList;
    endedList.colour(0x80).polygon(triangle);
    endedList.word(6);
    endedList.colour(0xFF).polygon(kPolygonWholeImage).end();
    polygonRun(&ended, endedList.bytes);
    EXPECT_EQ(std::memcmp(plain.data(), ended.data(), plain.bytes()), 0);
}

TEST(PolygonKernelsTest, PointsThatAreNotNumbersOrInfiniteAreHeldToTheFixedPointRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<PolygonTestPoint>> kPolygons = {
        {{nan, 0.2f}, {0.8f, nan}, {0.7f, 0.9f}},
        {{-inf, -inf}, {inf, -inf}, {inf, inf}, {-inf, inf}},
        {{0.5f, -3e38f}, {3e38f, 0.5f}, {0.5f, 3e38f}, {-3e38f, 0.5f}},
    };
    for (const auto& points : kPolygons) {
        for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
            KernelTestImage destination(5, 5, format);
            PolygonList list;
            list.colour(0xC0FFEE).polygon(points).end();
            polygonRun(&destination, list.bytes);
            std::vector<PolygonModelCommand> commands = {{true, 0xC0FFEE, {}}, {false, 0, points}};
            EXPECT_TRUE(imageEqualsModel(
                destination, polygonModel(commands, ModelImage(32, 32, format == kTexFormatGrey16 ? 1 : 4))));
        }
    }
    // Infinite corners cover the whole image.
    KernelTestImage whole(5, 5, kTexFormatGrey16);
    PolygonList list;
    list.colour(0xFF).polygon(kPolygons[1]).end();
    polygonRun(&whole, list.bytes);
    EXPECT_EQ(whole.grey(0, 0), 32767);
    EXPECT_EQ(whole.grey(31, 31), 32767);
}

TEST(PolygonKernelsTest, AListWithoutAnEndStopsAtTheEndOfItsBytes) {
    const std::vector<PolygonTestPoint> triangle = {{0.1f, 0.1f}, {0.9f, 0.2f}, {0.4f, 0.8f}};
    KernelTestImage expected(5, 5, kTexFormatGrey16);
    PolygonList complete;
    complete.colour(0x80).polygon(triangle).end();
    polygonRun(&expected, complete.bytes);
    struct Cut {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    PolygonList noEnd;
    noEnd.colour(0x80).polygon(triangle);
    // A second polygon whose count runs past the end: not drawn.
    PolygonList countPast = noEnd;
    countPast.colour(0xFF);
    countPast.word(kPolygonOpFill);
    countPast.word(0x40000000);
    countPast.floatWord(0.0f);
    countPast.floatWord(0.0f);
    // A header cut after its first word, and a command cut inside its first word.
    PolygonList cutHeader = noEnd;
    cutHeader.colour(0xFF);
    cutHeader.word(kPolygonOpFill);
    PolygonList cutWord = noEnd;
    cutWord.bytes.push_back(kPolygonOpColour);
    cutWord.bytes.push_back(0xFF);
    const Cut kCuts[] = {{"no end", noEnd.bytes},
                         {"count past the end", countPast.bytes},
                         {"cut header", cutHeader.bytes},
                         {"cut word", cutWord.bytes}};
    for (const Cut& cut : kCuts) {
        KernelTestImage destination(5, 5, kTexFormatGrey16);
        polygonRun(&destination, cut.bytes);
        EXPECT_EQ(std::memcmp(destination.data(), expected.data(), expected.bytes()), 0) << cut.name;
    }
    // No bytes at all draw nothing.
    KernelTestImage empty(5, 5, kTexFormatGrey16);
    std::memset(empty.data(), 0x33, empty.bytes());
    polygonRun(&empty, {});
    EXPECT_EQ(empty.grey(3, 3), 0x3333);
}

} // namespace
} // namespace vireo
