// The 16-bit normal code of cooked hulls: the order code and sign bits of a table of vectors (every
// order, ties, negative zero), the axis (0, 0, 1) decoding to itself, decode(encode(v)) within the angle
// steps of the encoded vector for random unit vectors of every octant, and the stream decoder in both
// byte orders; a settled code re-encodes to itself and table vectors keep their angle indices.
#include "physics-sdk/foundation/cooking/HullNormalCode.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "support/PhysicsByteStream.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace vireo::physicssdk {

namespace {

struct NormalOrderCase {
    const char* name;
    Vector3 v;
    uint32_t orderCode; // bit 0 |x| > |y|, bit 1 |y| > |z|, bit 2 |z| > |x|
    uint32_t signs;     // bit 0 x < 0, bit 1 y < 0, bit 2 z < 0
};

const NormalOrderCase kNormalOrderCases[] = {
    {"z axis", {0.0f, 0.0f, 1.0f}, 4, 0},
    {"negative x axis", {-1.0f, 0.0f, 0.0f}, 1, 1},
    {"negative y axis", {0.0f, -1.0f, 0.0f}, 2, 2},
    {"x < y < z", {0.2f, 0.4f, 0.8944272f}, 4, 0},
    {"x < z < y", {-0.2f, 0.8944272f, 0.4f}, 2 | 4, 1},
    {"y < x < z", {0.4f, -0.2f, -0.8944272f}, 1 | 4, 2 | 4},
    {"y < z < x", {0.8944272f, 0.2f, -0.4f}, 1, 4},
    {"z < x < y", {-0.4f, -0.8944272f, 0.2f}, 2, 1 | 2},
    {"z < y < x", {-0.8944272f, 0.4f, -0.2f}, 1 | 2, 1 | 4},
    {"all equal", {-0.5773503f, -0.5773503f, -0.5773503f}, 0, 1 | 2 | 4},
    {"x equals y above z", {0.7071068f, 0.7071068f, 0.0f}, 2, 0},
    {"negative zero has no sign", {-0.0f, 0.6f, -0.8f}, 4, 4},
};

double normalCodeAngle(const Vector3& a, const Vector3& b) {
    const double d = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    const double la = std::sqrt(double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z);
    const double lb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
    return std::acos(std::max(-1.0, std::min(1.0, d / (la * lb))));
}

} // namespace

class HullNormalCodeTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
    }
    void TearDown() override {
        EXPECT_TRUE(m_stream.reports.empty());
        m_services->release();
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

TEST_F(HullNormalCodeTest, EveryOrderCodeAndSignBitIsAsItsTableSays) {
    for (const NormalOrderCase& c : kNormalOrderCases) {
        SCOPED_TRACE(c.name);
        const NormalCodeParts parts = encodeNormal(c.v.x, c.v.y, c.v.z, kNormalCodeBits);
        EXPECT_EQ(parts.orderCode, c.orderCode);
        EXPECT_EQ(parts.signs, c.signs);
        const uint16_t code = encodeNormalCode(c.v);
        EXPECT_EQ(code & kNormalCodeOrderMask, c.orderCode);
        EXPECT_EQ((code & kNormalCodeSignX) != 0, (c.signs & 1) != 0);
        EXPECT_EQ((code & kNormalCodeSignY) != 0, (c.signs & 2) != 0);
        EXPECT_EQ((code & kNormalCodeSignZ) != 0, (c.signs & 4) != 0);
        EXPECT_EQ(uint32_t(code >> kNormalCodeFirstAngleShift) & 31u, uint32_t(parts.firstAngle));
        EXPECT_EQ(uint32_t(code >> kNormalCodeSecondAngleShift), uint32_t(parts.secondAngle));
        const Vector3 back = decodeNormalCode(code);
        EXPECT_LE(normalCodeAngle(back, c.v), std::sqrt(2.0) * kNormalCodeAngleStep);
        EXPECT_EQ(std::signbit(back.x), (c.signs & 1) != 0);
        EXPECT_EQ(std::signbit(back.y), (c.signs & 2) != 0);
        EXPECT_EQ(std::signbit(back.z), (c.signs & 4) != 0);
    }
}

TEST_F(HullNormalCodeTest, TheZAxisDecodesToItselfExactly) {
    const uint16_t code = encodeNormalCode(Vector3{0.0f, 0.0f, 1.0f});
    EXPECT_EQ(code, 4u);
    const Vector3 back = decodeNormalCode(code);
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
    EXPECT_EQ(back.z, 1.0f);
}

// Both angles are rounded toward zero by less than one step each: the smallest component's angle moves
// the vector by up to one step, the second angle by up to one step along a circle of radius cos(a s), so
// the decoded vector lies within sqrt(2) steps of the encoded one.
TEST_F(HullNormalCodeTest, RandomUnitVectorsDecodeWithinTheirCombinedAngleSteps) {
    std::mt19937 random(23170);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    double worst = 0.0;
    for (int i = 0; i < 20000; ++i) {
        Vector3 v{gauss(random), gauss(random), gauss(random)};
        const double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
        if (len < 1e-3) {
            continue;
        }
        v.set(float(v.x / len), float(v.y / len), float(v.z / len));
        const NormalCodeParts parts = encodeNormal(v.x, v.y, v.z, kNormalCodeBits);
        ASSERT_GE(parts.firstAngle, 0);
        ASSERT_LE(parts.firstAngle, 31);
        ASSERT_GE(parts.secondAngle, 0);
        ASSERT_LE(parts.secondAngle, 31);
        const Vector3 back = decodeNormalCode(encodeNormalCode(v));
        EXPECT_NEAR(double(back.x) * back.x + double(back.y) * back.y + double(back.z) * back.z, 1.0, 1e-5);
        worst = std::max(worst, normalCodeAngle(back, v));
    }
    EXPECT_LE(worst, std::sqrt(2.0) * kNormalCodeAngleStep);
}

// A settled code decodes within the same steps and is what its decoded vector settles to, so a stored
// normal survives any number of loads and saves unchanged; and the codes of decoded table vectors keep
// their angle indices.
TEST_F(HullNormalCodeTest, ASettledCodeIsWhatItsDecodedVectorSettlesTo) {
    std::mt19937 random(5170);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    for (int i = 0; i < 50000; ++i) {
        Vector3 v{gauss(random), gauss(random), gauss(random)};
        if (v.lengthSquared() < 1e-6f) {
            continue;
        }
        v.normalize();
        if (i % 4 == 0) {
            v.x = 0.004f * v.x; // a component that decodes to zero
            v.normalize();
        }
        const uint16_t code = settledNormalCode(v);
        ASSERT_EQ(settledNormalCode(decodeNormalCode(code)), code) << v.x << " " << v.y << " " << v.z;
        ASSERT_LE(normalCodeAngle(decodeNormalCode(code), v), std::sqrt(2.0) * kNormalCodeAngleStep + 1e-4);
    }
    for (uint32_t b = 0; b < 32; ++b) {
        for (uint32_t a = 0; a < 32; ++a) {
            const double as = a * double(kNormalCodeAngleStep), bs = b * double(kNormalCodeAngleStep);
            const float smallest = float(std::sin(as)), middle = float(std::cos(as) * std::sin(bs));
            if (!(smallest < middle)) {
                continue; // no vector encodes to this pair with smallest first
            }
            const Vector3 v{smallest, middle, float(std::cos(as) * std::cos(bs))};
            const NormalCodeParts parts = encodeNormal(v.x, v.y, v.z, kNormalCodeBits);
            EXPECT_EQ(parts.firstAngle, int32_t(a)) << "b " << b;
            EXPECT_EQ(parts.secondAngle, int32_t(b)) << "a " << a;
        }
    }
}

TEST_F(HullNormalCodeTest, TheStreamDecoderReadsCodesInEitherByteOrder) {
    const Vector3 normals[3] = {{0.0f, 0.0f, 1.0f}, {-0.2f, 0.8944272f, 0.4f}, {0.6f, -0.8f, 0.0f}};
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        PhysicsByteStream stream;
        for (const Vector3& n : normals) {
            const uint16_t code = encodeNormalCode(n);
            stream.storeWord(swap ? uint16_t((code >> 8) | (code << 8)) : code);
        }
        Vector3 out[3];
        decodeNormals(3, out, swap, stream);
        EXPECT_FALSE(stream.readFailed());
        for (int i = 0; i < 3; ++i) {
            const Vector3 expected = decodeNormalCode(encodeNormalCode(normals[i]));
            EXPECT_EQ(std::memcmp(&out[i], &expected, sizeof(Vector3)), 0);
            EXPECT_LE(normalCodeAngle(out[i], normals[i]), std::sqrt(2.0) * kNormalCodeAngleStep);
        }
    }
}

} // namespace vireo::physicssdk
