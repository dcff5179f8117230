// Covers the band rasteriser kernels: every procedural shape, grey and RGBA, against the test's model of its
// formula (the record mapping evaluated per pixel centre, the shape in double precision, within one unit);
// the strip rule (records that end just before the band or start at its end are skipped; a call writes only
// its 16-pixel strip); the saturating add (two cones saturate at 0x7FFF and 255, never wrap; negative alpha
// darkens and stops at 0); the maximum variants giving the same image in any record order; the pyramid
// level of a record's footprint; a sub-image drawn at its own size reading level 0 texel for texel, grey and
// RGBA, and a shrunken one reading the level its footprint names.

#include "proctex/kernels/BandRasterKernels.h"

#include "proctex/kernels/KernelLookup.h"
#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vireo {
namespace {

// 32 pixels make two strips of 16, so a full run over such an image crosses a strip border.
constexpr uint32_t kLog2Side = 5;
constexpr uint32_t kSide = 1u << kLog2Side;

// A record that puts the instance's -1..1 square over the box [x0, x1] x [y0, y1] (pixel centres mapped
// linearly), clipped to nothing else.
PatternDrawRecord bandBoxRecord(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float alpha, float s = 0.0f) {
    // Zeroing leaves the cross terms a[1] and b[0] at 0, so the box is not rotated. Tests that
    // need rotation set them afterwards.
    PatternDrawRecord r{};
    r.colour[0] = r.colour[1] = r.colour[2] = 1.0f;
    r.colour[3] = alpha;
    r.bounds[0] = x0;
    r.bounds[1] = y0;
    r.bounds[2] = x1;
    r.bounds[3] = y1;
    // The bounds are inclusive, hence the + 1: columns 0 to 31 are 32 pixels.
    const float w = static_cast<float>(x1 - x0 + 1);
    const float h = static_cast<float>(y1 - y0 + 1);
    // One pixel is 2 / w in instance units, and the first centre lies half a pixel inside the
    // edge. For 0 to 31 the step is 0.0625, and u runs from -0.96875 to 0.96875, so each pixel
    // centre of the box is inside the square.
    r.a[0] = 2.0f / w;
    r.a[3] = -1.0f + 1.0f / w;
    r.b[1] = 2.0f / h;
    // The third word of b carries the shape parameter that modelShape takes as s. It has no part
    // in the mapping.
    r.b[2] = s;
    r.b[3] = -1.0f + 1.0f / h;
    return r;
}

// Runs one kernel of the family over every band of the destination (or only over the named one).
void bandRun(uint32_t variant, KernelTestImage& destination, std::vector<PatternDrawRecord>& records,
             uint32_t word4, int32_t onlyBand = -1, const PatternPyramid* pyramid = nullptr,
             uint32_t mode = 0) {
    TexgenKernelJob job;
    // In the tests below, variants 0 and 1 are grey add and maximum, 2 and 3 the same for RGBA,
    // and 4 and 6 draw sub-images in grey and RGBA.
    job.kernelId = kKernelFamilyBandRaster | variant;
    job.kernel = lookupKernel(job.kernelId);
    job.images[0] = &destination.image;
    // The records go in as a begin and an end pointer into the caller's vector, which must not
    // grow while the job is in use.
    job.paramPointers[0] = records.data();
    job.paramPointers[1] = records.data() + records.size();
    // The parameter slots hold pointers to non-const data, hence the cast. Shape runs leave the
    // pyramid null.
    job.paramPointers[2] = const_cast<PatternPyramid*>(pyramid);
    job.params[0] = 0;
    job.params[1] = 1;
    // For the shape variants this word is the shape kind; the sub-image tests pass 1.
    job.params[4] = word4;
    job.params[5] = mode;
    job.params[6] = 2;
    const uint32_t bands = destination.width() / kBandRasterStripWidth;
    for (uint32_t band = 0; band < bands; ++band) {
        // The default of -1 selects all bands. The sign is tested first, because -1 converted to
        // unsigned would match no band and nothing would run.
        if (onlyBand >= 0 && band != static_cast<uint32_t>(onlyBand)) {
            continue;
        }
        // The strip is half open: band 1 covers columns 16 to 31, and 32 already belongs to band
        // 2.
        job.params[2] = band * kBandRasterStripWidth;
        job.params[3] = band * kBandRasterStripWidth + kBandRasterStripWidth;
        TexgenKernelCall call;
        call.job = &job;
        // Setup and range run in the same call with a fresh call object, so no band depends on
        // another having run before it.
        call.phase = kPhaseSetup | kPhaseRange;
        job.kernel(&call);
    }
}

// A smooth step from 0 to 1 that is flat at both ends. The clamp lets callers pass any quotient:
// below 0 gives 0, above 1 gives 1, and 0.25 gives 0.0625 * 2.5 = 0.15625.
double modelEase(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// The shapes as their formulas read, in double precision.
double modelShape(uint32_t kind, double u, double v, double s) {
    const double r2 = u * u + v * v;
    const double r = std::sqrt(r2);
    const double m = std::max(std::fabs(u), std::fabs(v));
    // Holding x at 1 makes 1 - x zero outside the unit circle. Without it the even powers below
    // would grow again out there.
    const double x = std::min(r2, 1.0);
    double value = 0.0;
    switch (kind) {
    case kShapeCone:
        value = 1.0 - std::min(r, 1.0);
        break;
    case kShapeCapsule:
        value = std::fabs(u) > 1.0 ? 0.0 : 1.0 - (std::pow(std::max(std::fabs(u) - s, 0.0), 2) + v * v);
        // s is half the length of a straight spine along u, and the value falls with the squared
        // distance from it. With s = 0.3, the point (0.8, 0) gives 1 - 0.25 = 0.75. Beyond |u| = 1
        // the shape is cut off; across v the value turns negative and the final clamp removes it.
        break;
    case kShapeRing:
        // x (1 - x)^2 peaks at x = 1/3 with 4/27, and 6.75 scales that peak to 1. The second
        // factor dims the ring along u: with s = 0.2 it reaches 0 at u = 0.6.
        value = 6.75 * x * (1 - x) * (1 - x) * (1.0 - modelEase((u + 1.0) * 0.5 / (1.0 - s)));
        break;
    case kShapeBellAcross:
        value = std::pow(1.0 - x, 4) * std::pow(1.0 - std::fabs(u), 2);
        break;
    case kShapeBellWithFade:
        // The fade begins at the centre, because a negative u is clamped to 0 in modelEase. With s
        // = 0.4 nothing is left from u = 0.6 on.
        value = std::pow(1.0 - x, 4) * (1.0 - modelEase(u / (1.0 - s)));
        break;
    case kShapeWaves: {
        // There are 8s + 1 waves per unit of u, so s = 0.25 gives 3 per unit and 6 across the
        // whole square.
        const double t = u * (8.0 * s + 1.0);
        value = std::max(0.0, 1.0 - r2) * (0.5 + 0.5 * std::sin(2.0 * M_PI * (t - std::floor(t))));
        break;
    }
    case kShapeSquareWithRamp:
        // The edge m = 1 still belongs to the square. The ramp climbs from 0 at u = -1 to 1 - s at
        // u = 1.
        value = m > 1.0 ? 0.0 : (u + 1.0) * 0.5 * (1.0 - s);
        break;
    case kShapeSoftBox:
        // The soft edge is s + 0.25 wide, and the added 0.25 keeps the divisor above 0 when s is
        // 0. With s = 0.5 the box is at full value up to |u| = 0.25.
        value = modelEase((1.0 - std::fabs(u)) / (s + 0.25)) * modelEase((1.0 - std::fabs(v)) / (s + 0.25));
        break;
    case kShapePyramid:
        value = 1.0 - std::min(m, 1.0);
        break;
    case kShapeSharpBell:
        value = std::pow(1.0 - std::min(r, 1.0), 4);
        break;
    case kShapeGaussian:
        // 2^-8 is 1/256, so subtracting it brings the value to exactly 0 at the rim. The centre is
        // then 255/256, not 1.
        value = std::exp2(-8.0 * x) - 1.0 / 256.0;
        break;
    case kShapeQuarticBump:
        value = std::pow(1.0 - x, 4);
        break;
    case kShapeParaboloid:
        value = 1.0 - x;
        break;
    case kShapeDisc: {
        // The test of the edge in single precision, as the mapping's values are stored.
        const float fu = static_cast<float>(u);
        const float fv = static_cast<float>(v);
        value = fu * fu + fv * fv <= 1.0f ? 1.0 : 0.0;
        break;
    }
    case kShapeSquare:
        value = m <= 1.0 ? 1.0 : 0.0;
        break;
    default:
        break;
    }
    // Several formulas above can go below 0 outside their shape, so they rely on this clamp.
    return std::clamp(value, 0.0, 1.0);
}

// The instance coordinates of a pixel as the record's mapping gives them (single precision, as stored).
void modelUv(const PatternDrawRecord& r, int32_t x, int32_t y, double* u, double* v) {
    // Offsets count from the record's upper left bound, not from the image origin. The mapping
    // goes on past the bounds, so callers that need the clipped shape also ask inside.
    const float dx = static_cast<float>(x - r.bounds[0]);
    const float dy = static_cast<float>(y - r.bounds[1]);
    *u = r.a[3] + r.a[0] * dx + r.a[1] * dy;
    *v = r.b[3] + r.b[0] * dx + r.b[1] * dy;
}

bool inside(const PatternDrawRecord& r, int32_t x, int32_t y) {
    return x >= r.bounds[0] && x <= r.bounds[2] && y >= r.bounds[1] && y <= r.bounds[3];
}

struct ShapeCase {
    uint32_t kind;
    float s;
};

class BandShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(BandShapeTest, EachShapeDrawsItsFormulaInGreyAndColour) {
    const ShapeCase c = GetParam();
    // A rotated, stretched instance that leaves the image on the right, so clipping is exercised too.
    PatternDrawRecord record = bandBoxRecord(3, 2, 30, 27, 0.75f, c.s);
    // The mapping is replaced while the bounds stay as they were. At the last corner, (30, 27), u
    // is about 1.14, so pixels within the bounds but outside the square are covered as well.
    record.a[0] = 0.061f;
    record.a[1] = 0.017f;
    record.b[0] = -0.019f;
    record.b[1] = 0.07f;
    record.a[3] = -0.93f;
    record.b[3] = -0.81f;
    // Three different channel values make a swapped channel order visible.
    record.colour[0] = 0.25f;
    record.colour[1] = 1.0f;
    record.colour[2] = 0.5f;
    std::vector<PatternDrawRecord> records{record};
    KernelTestImage grey(kLog2Side, kLog2Side, kTexFormatGrey16);
    KernelTestImage colour(kLog2Side, kLog2Side, kTexFormatRgba8);
    // Both destinations start at zero, so the adding variants leave the plain shape value to
    // compare with.
    bandRun(0, grey, records, c.kind);
    bandRun(2, colour, records, c.kind);
    int32_t greyWorst = 0;
    int32_t colourWorst = 0;
    for (int32_t y = 0; y < int32_t(kSide); ++y) {
        for (int32_t x = 0; x < int32_t(kSide); ++x) {
            double u = 0, v = 0;
            modelUv(record, x, y, &u, &v);
            const double value = inside(record, x, y) ? modelShape(c.kind, u, v, c.s) : 0.0;
            // Grey is the shape times alpha: at full value 0.75 * 32767 rounds to 24575.
            const int32_t expectedGrey = static_cast<int32_t>(std::lround(value * 0.75 * 32767.0));
            greyWorst = std::max(greyWorst, std::abs(grey.grey(x, y) - expectedGrey));
            const float channels[4] = {0.25f, 1.0f, 0.5f, 0.75f};
            for (int ch = 0; ch < 3; ++ch) {
                // The colour channels are not multiplied by alpha; it goes only into the fourth
                // channel. At full value the pixel is 64, 255, 128, 191.
                const int32_t expected = static_cast<int32_t>(std::lround(channels[ch] * value * 255.0));
                colourWorst = std::max(colourWorst, std::abs(colour.rgba(x, y)[ch] - expected));
            }
            const int32_t expectedAlpha = static_cast<int32_t>(std::lround(0.75 * value * 255.0));
            colourWorst = std::max(colourWorst, std::abs(colour.rgba(x, y)[3] - expectedAlpha));
        }
    }
    // The worst difference is gathered over the image and tested once, so a failing shape reports
    // one line instead of up to a thousand.
    EXPECT_LE(greyWorst, 2) << "shape " << c.kind;
    EXPECT_LE(colourWorst, 1) << "shape " << c.kind;
}

INSTANTIATE_TEST_SUITE_P(Shapes, BandShapeTest,
                         ::testing::Values(ShapeCase{kShapeCone, 0}, ShapeCase{kShapeCapsule, 0.3f},
                                           ShapeCase{kShapeRing, 0.2f}, ShapeCase{kShapeBellAcross, 0},
                                           ShapeCase{kShapeBellWithFade, 0.4f}, ShapeCase{kShapeWaves, 0.25f},
                                           ShapeCase{kShapeSquareWithRamp, 0.1f},
                                           ShapeCase{kShapeSoftBox, 0.5f}, ShapeCase{kShapePyramid, 0},
                                           ShapeCase{kShapeSharpBell, 0}, ShapeCase{kShapeGaussian, 0},
                                           ShapeCase{kShapeQuarticBump, 0}, ShapeCase{kShapeParaboloid, 0},
                                           ShapeCase{kShapeDisc, 0}, ShapeCase{kShapeSquare, 0}));

TEST(BandRasterTest, AShapeKindAbove14DrawsNothing) {
    std::vector<PatternDrawRecord> records{bandBoxRecord(0, 0, 31, 31, 1.0f)};
    KernelTestImage grey(kLog2Side, kLog2Side, kTexFormatGrey16);
    // Kinds 0 to 14 are the shapes of the suite above, so 15 is the first unused one. The record
    // covers the whole image, and anything drawn would show.
    bandRun(0, grey, records, 15);
    EXPECT_TRUE(imageEqualsModel(grey, ModelImage(kSide, kSide, 1)));
}

struct StripCase {
    int32_t x0;
    int32_t x1;
    bool touches; // band 1 ([16, 32))
};

class BandStripTest : public ::testing::TestWithParam<StripCase> {};

// Only band 1 of a 64-pixel-wide image runs, so columns of the record in the other three strips
// have to stay 0. For the record from 15 to 16, that leaves the single column 16.
TEST_P(BandStripTest, ACallDrawsOnlyTheRecordsThatReachItsStripAndOnlyInsideIt) {
    const StripCase c = GetParam();
    std::vector<PatternDrawRecord> records{bandBoxRecord(c.x0, 4, c.x1, 20, 1.0f)};
    KernelTestImage grey(6, kLog2Side, kTexFormatGrey16);
    bandRun(0, grey, records, kShapeSquare, 1);
    int32_t drawn = 0;
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const bool expected = c.touches && x >= 16 && x < 32 && int32_t(x) >= c.x0 &&
                                  int32_t(x) <= c.x1 && y >= 4 && y <= 20;
            EXPECT_EQ(grey.grey(x, y), expected ? 0x7FFF : 0) << x << ", " << y;
            drawn += expected ? 1 : 0;
        }
    }
    // Checks the table against the model: a case marked as touching has to expect at least one
    // pixel, and the others none.
    EXPECT_EQ(drawn > 0, c.touches);
}

INSTANTIATE_TEST_SUITE_P(Strips, BandStripTest,
                         ::testing::Values(StripCase{0, 15, false},  // ends just before the band start
                                           StripCase{32, 40, false}, // starts at the band end
                                           StripCase{15, 16, true},  // one column inside
                                           StripCase{31, 50, true},  // the last column
                                           StripCase{2, 60, true})); // across the band

TEST(BandRasterTest, TwoConesAddedSaturateAtTheTopAndNeverWrap) {
    std::vector<PatternDrawRecord> records{bandBoxRecord(0, 0, 31, 31, 1.0f),
                                           bandBoxRecord(0, 0, 31, 31, 1.0f)};
    KernelTestImage grey(kLog2Side, kLog2Side, kTexFormatGrey16);
    KernelTestImage colour(kLog2Side, kLog2Side, kTexFormatRgba8);
    bandRun(0, grey, records, kShapeCone);
    bandRun(2, colour, records, kShapeCone);
    for (int32_t y = 0; y < int32_t(kSide); ++y) {
        for (int32_t x = 0; x < int32_t(kSide); ++x) {
            double u = 0, v = 0;
            modelUv(records[0], x, y, &u, &v);
            const double one = modelShape(kShapeCone, u, v, 0) * 32767.0;
            // Each cone is rounded before doubling, because the two records are added one after
            // the other as whole units. The cap comes last.
            const int32_t expected = std::min<int32_t>(2 * static_cast<int32_t>(std::lround(one)), 0x7FFF);
            EXPECT_NEAR(grey.grey(x, y), expected, 2) << x << ", " << y;
            const int32_t expectedByte =
                std::min<int32_t>(2 * static_cast<int32_t>(std::lround(one / 32767.0 * 255.0)), 255);
            EXPECT_NEAR(colour.rgba(x, y)[0], expectedByte, 2) << x << ", " << y;
        }
    }
    // At (15, 15) r is about 0.044, so one cone gives about 0.956 and two go well past the top. In
    // bytes that is 244 + 244 = 488, which would wrap to 232 instead of staying at 255.
    EXPECT_EQ(grey.grey(15, 15), 0x7FFF);
    EXPECT_EQ(colour.rgba(15, 15)[0], 255);
}

TEST(BandRasterTest, NegativeAlphaDarkensAndStopsAtZero) {
    KernelTestImage grey(kLog2Side, kLog2Side, kTexFormatGrey16);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            grey.setGrey(x, y, 10000);
        }
    }
    std::vector<PatternDrawRecord> records{bandBoxRecord(0, 0, 31, 31, -0.5f)};
    bandRun(0, grey, records, kShapeSquare);
    EXPECT_EQ(grey.grey(3, 3), 0); // 10000 - 16384 stops at 0
    records[0].colour[3] = -0.125f;
    // The first run left the image at 0, so the background is filled again. The changed alpha
    // needs no other step, as bandRun passes the records afresh.
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            grey.setGrey(x, y, 10000);
        }
    }
    bandRun(0, grey, records, kShapeSquare);
    // 0.125 * 32767 = 4095.875 rounds to 4096, leaving 5904.
    EXPECT_EQ(grey.grey(3, 3), 10000 - 4096);
}

TEST(BandRasterTest, TheMaximumVariantsGiveTheSameImageInAnyRecordOrder) {
    std::mt19937 random(77);
    std::uniform_int_distribution<int32_t> position(-8, 40);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<PatternDrawRecord> records;
    // 24 records in a 32-pixel square overlap a good deal, and only where they overlap could the
    // order matter.
    for (int i = 0; i < 24; ++i) {
        int32_t x0 = position(random), y0 = position(random);
        PatternDrawRecord r = bandBoxRecord(std::max(x0, 0), std::max(y0, 0), std::min(x0 + 12, 31),
                                            std::min(y0 + 9, 31), unit(random));
        for (int ch = 0; ch < 3; ++ch) {
            r.colour[ch] = unit(random);
        }
        records.push_back(r);
    }
    for (uint32_t variant : {1u, 3u}) {
        const TexPixelFormat format = variant == 1 ? kTexFormatGrey16 : kTexFormatRgba8;
        KernelTestImage first(kLog2Side, kLog2Side, format);
        KernelTestImage second(kLog2Side, kLog2Side, format);
        // A copy is shuffled, so the second variant starts from the same original order as the
        // first.
        std::vector<PatternDrawRecord> shuffled = records;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        bandRun(variant, first, records, kShapeParaboloid);
        bandRun(variant, second, shuffled, kShapeParaboloid);
        EXPECT_TRUE(imageEqualsModel(second, modelOf(first))) << "variant " << variant;
        // Two blank images would also be equal, so the result is checked to contain something.
        EXPECT_NE(modelOf(first).values, ModelImage(kSide, kSide, variant == 1 ? 1 : 4).values);
    }
}

struct LevelCase {
    float step;        // instance units per destination pixel along A and B
    uint32_t width;    // of level 0
    uint32_t expected; // with 8 further levels
};

class BandLevelTest : public ::testing::TestWithParam<LevelCase> {};

// Only the two step words of the record are set. Each fourfold growth of the squared footprint
// goes up one level: 4, 16 and 64 give 1, 2 and 3. The last two cases check the limits: a huge
// step stops at level 8, and a step that is not a number gives level 0.
TEST_P(BandLevelTest, AFootprintSamplesTheLevelOfItsSquaredStep) {
    const LevelCase c = GetParam();
    PatternDrawRecord r{};
    r.a[0] = c.step;
    r.b[1] = c.step;
    EXPECT_EQ(patternPyramidLevel(r, c.width, c.width, 8), c.expected);
}

// One source pixel per destination pixel at step 2 / width; L = (step width / 2)^2.
INSTANTIATE_TEST_SUITE_P(Levels, BandLevelTest,
                         ::testing::Values(LevelCase{2.0f / 64, 64, 0},  // own size: L = 1
                                           LevelCase{1.0f / 64, 64, 0},  // magnified
                                           LevelCase{4.0f / 64, 64, 1},  // half size: L = 4
                                           LevelCase{3.0f / 64, 64, 1},  // L = 2.25 -> 2
                                           LevelCase{8.0f / 64, 64, 2},  // L = 16
                                           LevelCase{16.0f / 64, 64, 3}, // L = 64
                                           LevelCase{1e30f, 64, 8},      // held at the level count
                                           LevelCase{NAN, 64, 0}));

TEST(BandRasterTest, ASubImageAtItsOwnSizeReadsLevelZeroTexelForTexel) {
    std::mt19937 random(5);
    KernelTestImage greySource(4, 4, kTexFormatGrey16);
    KernelTestImage colourSource(4, 4, kTexFormatRgba8);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // The mask keeps grey values within 0 to 0x7FFF, where 0x7FFF is full.
            greySource.setGrey(x, y, static_cast<uint16_t>(random() & 0x7FFF));
            for (int ch = 0; ch < 4; ++ch) {
                colourSource.rgba(x, y)[ch] = static_cast<uint8_t>(random());
            }
        }
    }
    // A smaller level that must not be read.
    KernelTestImage decoy(4, 4, kTexFormatGrey16);
    for (auto* source : {&greySource, &colourSource}) {
        const bool grey = source == &greySource;
        PatternPyramid pyramid{};
        pyramid.levels[0] = &source->image;
        pyramid.levels[1] = &decoy.image;
        // The count excludes level 0: two images are set and the count is 1.
        pyramid.levelCount = 1;
        // The box is 16 x 16 like the source, one texel per pixel, which makes the footprint 1 and
        // the level 0. It spans columns 8 to 23, so it is drawn in two parts by bands 0 and 1.
        std::vector<PatternDrawRecord> records{bandBoxRecord(8, 4, 23, 19, 1.0f)};
        KernelTestImage destination(kLog2Side, kLog2Side, grey ? kTexFormatGrey16 : kTexFormatRgba8);
        bandRun(grey ? 4 : 6, destination, records, 1, -1, &pyramid, 1);
        ModelImage expected(kSide, kSide, grey ? 1 : 4);
        for (uint32_t y = 4; y <= 19; ++y) {
            for (uint32_t x = 8; x <= 23; ++x) {
                for (uint32_t ch = 0; ch < expected.channels; ++ch) {
                    // The box starts at (8, 4), so that corner shows texel (0, 0). Pixels outside
                    // the box keep the model's initial 0.
                    expected.at(x, y, ch) =
                        grey ? source->grey(x - 8, y - 4) : source->rgba(x - 8, y - 4)[ch];
                }
            }
        }
        EXPECT_TRUE(imageEqualsModel(destination, expected)) << (grey ? "grey" : "colour");
    }
}

TEST(BandRasterTest, AShrunkenSubImageSamplesTheLevelItsFootprintNames) {
    KernelTestImage full(5, 5, kTexFormatGrey16);
    KernelTestImage half(4, 4, kTexFormatGrey16);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // No two texels share a value and none is 0, so a shifted, swapped or level 0 read
            // cannot match by chance. The largest, 1000 + 555 + 7515 = 9070, stays within the grey
            // range.
            half.setGrey(x, y, static_cast<uint16_t>(1000 + 37 * x + 501 * y));
        }
    }
    PatternPyramid pyramid{};
    pyramid.levels[0] = &full.image; // all zeros: a read of it would show
    pyramid.levels[1] = &half.image;
    pyramid.levelCount = 1;
    // The 32-pixel image drawn into 16 pixels: two source pixels per step, level 1 texel for texel.
    std::vector<PatternDrawRecord> records{bandBoxRecord(16, 0, 31, 15, 1.0f)};
    KernelTestImage destination(kLog2Side, kLog2Side, kTexFormatGrey16);
    // The step is 2 / 16 and level 0 is 32 wide, so the footprint is (0.125 * 32 / 2)^2 = 4, which
    // names level 1.
    bandRun(4, destination, records, 1, -1, &pyramid, 0);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            EXPECT_EQ(destination.grey(16 + x, y), half.grey(x, y)) << x << ", " << y;
        }
    }
}

} // namespace
} // namespace vireo
