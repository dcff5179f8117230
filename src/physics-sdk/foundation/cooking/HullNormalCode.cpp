// Normal codes: the encoder, the decoding table built once per process and the stream decoder.
#include "physics-sdk/foundation/cooking/HullNormalCode.h"

#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kNormalCodeTableEntries = 1024;
constexpr int32_t kNormalCodeLargestIndex = 31;
// Per order code, two bits per code naming the table component (0 smallest, 1 middle, 2 largest) of x,
// of y and of z.
constexpr uint32_t kNormalCodeComponentOfX = 0x498;
constexpr uint32_t kNormalCodeComponentOfY = 0x2160;
constexpr uint32_t kNormalCodeComponentOfZ = 0x1A04;
// Added to an angle index before it is rounded toward zero: a table vector's own angle, asin(sin(a s)) / s
// in floats, may land a hair below a, and without the slack each load and save of a code would lower it
// by one step.
constexpr float kNormalCodeIndexSlack = 0.001f;

struct NormalCodeTable {
    float entries[kNormalCodeTableEntries][3];
};

// Entry 32 b + a: the ascending sort of (cos(a s) cos(b s), sin(a s), cos(a s) sin(b s)).
const NormalCodeTable& normalCodeTable() {
    static NormalCodeTable table;
    static std::once_flag built;
    std::call_once(built, [] {
        for (uint32_t b = 0; b < 32; ++b) {
            for (uint32_t a = 0; a < 32; ++a) {
                const double as = double(a) * kNormalCodeAngleStep;
                const double bs = double(b) * kNormalCodeAngleStep;
                float v[3] = {float(std::cos(as) * std::cos(bs)), float(std::sin(as)),
                              float(std::cos(as) * std::sin(bs))};
                std::sort(v, v + 3);
                float* e = table.entries[32 * b + a];
                e[0] = v[0];
                e[1] = v[1];
                e[2] = v[2];
            }
        }
    });
    return table;
}

// The table's unsorted terms sin(a s) and cos(a s) sin(b s), as the table computes them.
float normalCodeSmallestTerm(int32_t a) {
    return float(std::sin(double(a) * kNormalCodeAngleStep));
}

float normalCodeMiddleTerm(int32_t a, int32_t b) {
    return float(std::cos(double(a) * kNormalCodeAngleStep) * std::sin(double(b) * kNormalCodeAngleStep));
}

float normalCodeWithSign(float value, bool negative) {
    return negative ? -value : value;
}

} // namespace

float normalCodeFunction(float value) {
    if (value > 1.0f) {
        return float(M_PI / 2.0);
    }
    if (value < -1.0f) {
        return float(-M_PI / 2.0);
    }
    return std::asin(value);
}

NormalCodeParts encodeNormal(float x, float y, float z, uint32_t bits) {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float az = std::fabs(z);
    NormalCodeParts parts{};
    parts.orderCode = (ax > ay ? 1u : 0u) | (ay > az ? 2u : 0u) | (az > ax ? 4u : 0u);
    parts.signs = (x < 0.0f ? 1u : 0u) | (y < 0.0f ? 2u : 0u) | (z < 0.0f ? 4u : 0u);
    float sorted[3] = {ax, ay, az};
    std::sort(sorted, sorted + 3);
    const float m0 = sorted[0];
    const float m1 = sorted[1];
    const float first = normalCodeFunction(m0);
    const float rest = 1.0f - m0 * m0;
    const float second = normalCodeFunction(rest > 0.0f ? m1 / std::sqrt(rest) : 1.0f);
    const float scale = (4.0f * float(1u << bits) - 4.0f) * kNormalCodeScale;
    parts.firstAngle = static_cast<int32_t>(first * scale + kNormalCodeIndexSlack);
    parts.secondAngle = static_cast<int32_t>(second * scale + kNormalCodeIndexSlack);
    return parts;
}

uint16_t packNormalCode(const NormalCodeParts& parts) {
    if (parts.firstAngle > kNormalCodeLargestIndex || parts.firstAngle < 0 ||
        parts.secondAngle > kNormalCodeLargestIndex || parts.secondAngle < 0) {
        reportInvalidOperation("normal code angle index outside 0 to 31", __FILE__, __LINE__);
    }
    const uint32_t a = static_cast<uint32_t>(parts.firstAngle) & 31u;
    const uint32_t b = static_cast<uint32_t>(parts.secondAngle) & 31u;
    return static_cast<uint16_t>((((b << 5 | a) << 3 | (parts.signs & 7u)) << 3) | (parts.orderCode & 7u));
}

uint16_t encodeNormalCode(const Vector3& normal) {
    return packNormalCode(encodeNormal(normal.x, normal.y, normal.z, kNormalCodeBits));
}

uint16_t settledNormalCode(const Vector3& normal) {
    const NormalCodeParts plain = encodeNormal(normal.x, normal.y, normal.z, kNormalCodeBits);
    const int32_t a = std::clamp(plain.firstAngle, 0, kNormalCodeLargestIndex);
    int32_t b = std::clamp(plain.secondAngle, 0, kNormalCodeLargestIndex);
    // The smallest table value must be the first angle's sine, as the encoder reads it back.
    while (b < kNormalCodeLargestIndex && normalCodeMiddleTerm(a, b) < normalCodeSmallestTerm(a)) {
        ++b;
    }
    const float* entry = normalCodeTable().entries[32 * b + a];
    const float magnitude[3] = {std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z)};
    int rank[3] = {0, 1, 2};
    std::stable_sort(rank, rank + 3, [&magnitude](int i, int j) { return magnitude[i] < magnitude[j]; });
    float decoded[3];
    for (int r = 0; r < 3; ++r) {
        decoded[rank[r]] = entry[r];
    }
    NormalCodeParts parts{};
    parts.firstAngle = a;
    parts.secondAngle = b;
    parts.orderCode = (decoded[0] > decoded[1] ? 1u : 0u) | (decoded[1] > decoded[2] ? 2u : 0u) |
                      (decoded[2] > decoded[0] ? 4u : 0u);
    const float components[3] = {normal.x, normal.y, normal.z};
    for (uint32_t k = 0; k < 3; ++k) {
        if (components[k] < 0.0f && decoded[k] > 0.0f) {
            parts.signs |= 1u << k;
        }
    }
    return packNormalCode(parts);
}

Vector3 decodeNormalCode(uint16_t code) {
    const float* entry = normalCodeTable().entries[code >> kNormalCodeFirstAngleShift];
    const uint32_t p = code & kNormalCodeOrderMask;
    return Vector3{
        normalCodeWithSign(entry[(kNormalCodeComponentOfX >> (2 * p)) & 3], (code & kNormalCodeSignX) != 0),
        normalCodeWithSign(entry[(kNormalCodeComponentOfY >> (2 * p)) & 3], (code & kNormalCodeSignY) != 0),
        normalCodeWithSign(entry[(kNormalCodeComponentOfZ >> (2 * p)) & 3], (code & kNormalCodeSignZ) != 0)};
}

void decodeNormals(uint32_t count, Vector3* out, bool swap, PhysicsStream& stream) {
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = decodeNormalCode(readCookedU16(swap, stream));
    }
}

} // namespace vireo::physicssdk
