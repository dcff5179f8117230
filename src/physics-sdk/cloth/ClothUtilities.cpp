/*
 * Provides the scalar, matrix and box arithmetic behind the cloth code. The functions keep no
 * state and work only on their arguments. Grid counting builds on the others: countCells sends
 * both ends of each box axis through clothCellIndex, which clamps through clampBetween, so counts
 * and single indices round the same way.
 */
#include "physics-sdk/cloth/ClothUtilities.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// The magic constant of the reciprocal square root estimate.
constexpr uint32_t kInverseSqrtMagic = 0x5F375A86u;
// Cell indices stay well inside the 32-bit range so that index arithmetic never overflows.
constexpr float kCellIndexLimit = 1.0e9f;

} // namespace

float fastInverseSqrt(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    // The shift halves the exponent and the subtraction negates it, which gives a first guess of x
    // to the power -1/2. Zero ends as a large finite number, not infinity.
    bits = kInverseSqrtMagic - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, 4);
    return y * (1.5f - 0.5f * x * y * y);
}

float clampBetween(float a, float high, float low) {
    if (a > high) {
        return high;
    }
    if (a < low) {
        return low;
    }
    return a;
}

bool invertMatrix3x3(const Matrix3x3& m, Matrix3x3& out) {
    const float* a = m.m;
    const float c00 = a[4] * a[8] - a[5] * a[7];
    const float c01 = a[5] * a[6] - a[3] * a[8];
    const float c02 = a[3] * a[7] - a[4] * a[6];
    const float det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    if (det == 0.0f) {
        out.setIdentity();
        return false;
    }
    const float inv = 1.0f / det;
    out.setElements(c00 * inv, (a[2] * a[7] - a[1] * a[8]) * inv, (a[1] * a[5] - a[2] * a[4]) * inv,
                    c01 * inv, (a[0] * a[8] - a[2] * a[6]) * inv, (a[2] * a[3] - a[0] * a[5]) * inv,
                    c02 * inv, (a[1] * a[6] - a[0] * a[7]) * inv, (a[0] * a[4] - a[1] * a[3]) * inv);
    return true;
}

void addPointInertia(Matrix3x3& inertia, const Vector3& r, float m) {
    float* I = inertia.m;
    I[0] += m * (r.y * r.y + r.z * r.z);
    I[4] += m * (r.x * r.x + r.z * r.z);
    I[8] += m * (r.x * r.x + r.y * r.y);
    I[1] -= m * r.x * r.y;
    I[3] -= m * r.x * r.y;
    I[2] -= m * r.x * r.z;
    I[6] -= m * r.x * r.z;
    I[5] -= m * r.y * r.z;
    I[7] -= m * r.y * r.z;
}

int32_t clothCellIndex(float value, float inverseSize) {
    const float cell = std::floor(value * inverseSize);
    // Only a NaN differs from itself. It has to be caught here, because both tests in clampBetween
    // are false for it and it would reach the integer cast.
    if (!(cell == cell)) {
        return 0;
    }
    return int32_t(clampBetween(cell, kCellIndexLimit, -kCellIndexLimit));
}

uint32_t countCells(const MinMaxBox& box, float size) {
    if (!(size > 0.0f) || !std::isfinite(size)) {
        return UINT32_MAX;
    }
    const float inverse = 1.0f / size;
    uint64_t total = 1;
    for (int axis = 0; axis < 3; ++axis) {
        const float lo = box.minimum[axis];
        const float hi = box.maximum[axis];
        if (!std::isfinite(lo) || !std::isfinite(hi)) {
            return UINT32_MAX;
        }
        // Both end cells count: with size 1, a span from 0.5 to 2.5 covers cells 0 to 2, so n is
        // 3. An axis inverted by a whole cell or more gives 0.
        const int64_t n = int64_t(clothCellIndex(hi, inverse)) - int64_t(clothCellIndex(lo, inverse)) + 1;
        if (n <= 0) {
            return 0;
        }
        total *= uint64_t(n);
        // Testing after each factor keeps the running product from wrapping even in 64 bits.
        if (total > UINT32_MAX) {
            return UINT32_MAX;
        }
    }
    return uint32_t(total);
}

void sortUnsigned(uint32_t* first, uint32_t* last) {
    while (last - first > 1) {
        const uint32_t pivot = first[(last - first) / 2];
        uint32_t* i = first;
        uint32_t* j = last - 1;
        while (i <= j) {
            while (*i < pivot) {
                ++i;
            }
            while (*j > pivot) {
                --j;
            }
            if (i <= j) {
                const uint32_t t = *i;
                *i = *j;
                *j = t;
                ++i;
                // Stepping j down from first would point before the range, so the partition ends
                // here with i already past it.
                if (j == first) {
                    break;
                }
                --j;
            }
        }
        // Recurse on the lower part, loop on the upper part.
        if (j > first) {
            sortUnsigned(first, j + 1);
        }
        first = i;
    }
}

void inflateBox(MinMaxBox& box, float a) {
    box.minimum.set(box.minimum.x - a, box.minimum.y - a, box.minimum.z - a);
    box.maximum.set(box.maximum.x + a, box.maximum.y + a, box.maximum.z + a);
}

} // namespace vireo::physicssdk
