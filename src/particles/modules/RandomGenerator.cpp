/*
 * Expands one seed word into a four-word state and turns the words it yields into numbers,
 * directions and points. The samplers draw through nextUInt32, mostly by way of nextFloat, and
 * each draw moves the shared state on. The order and number of draws are therefore part of the
 * result: swapping two draws in a sampler gives other samples for the same seed.
 */
#include "particles/modules/RandomGenerator.h"

#include <cmath>

namespace vireo {

// The + 1 keeps the state from being all zero, which xorshift could not leave: a value of 0 gives
// y = 1.
void RandomGenerator::seed(uint32_t value) {
    x = value;
    y = x * kRandomSeedMultiplier + 1u;
    z = y * kRandomSeedMultiplier + 1u;
    w = z * kRandomSeedMultiplier + 1u;
}

uint32_t RandomGenerator::nextUInt32() {
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

float RandomGenerator::nextFloat() {
    // 23 bits fit a float exactly, so the largest draw is 8388607 / 8388608 and does not round up
    // to 1.
    return static_cast<float>(static_cast<double>(nextUInt32() & 0x7FFFFFu) * kRandomUnitScale);
}

float RandomGenerator::rangeFloat(float a, float b) {
    const float u = nextFloat();
    return b * (1.0f - u) + a * u;
}

int32_t RandomGenerator::rangeInt(int32_t a, int32_t b) {
    if (a == b) {
        return a;
    }
    // The span and the offset in unsigned arithmetic: a span of more than 2^31 wraps correctly.
    if (a < b) {
        const uint32_t span = static_cast<uint32_t>(b) - static_cast<uint32_t>(a);
        return static_cast<int32_t>(static_cast<uint32_t>(a) + nextUInt32() % span);
    }
    const uint32_t span = static_cast<uint32_t>(a) - static_cast<uint32_t>(b);
    return static_cast<int32_t>(static_cast<uint32_t>(a) - nextUInt32() % span);
}

Vector3 RandomGenerator::onUnitSphere() {
    const float zValue = 1.0f - 2.0f * nextFloat();
    const float radius = std::sqrt(std::fmax(0.0f, 1.0f - zValue * zValue));
    const float theta = (1.0f - nextFloat()) * kRandomFullTurn;
    return {radius * std::cos(theta), radius * std::sin(theta), zValue};
}

Vector2 RandomGenerator::onUnitCircle() {
    const float theta = (1.0f - nextFloat()) * kRandomFullTurn;
    return {std::cos(theta), std::sin(theta)};
}

Vector3 RandomGenerator::inUnitSphere() {
    const Vector3 direction = onUnitSphere();
    const float scale = std::pow(nextFloat(), kRandomOneThird);
    return {direction.x * scale, direction.y * scale, direction.z * scale};
}

Vector2 RandomGenerator::inUnitCircle() {
    const Vector2 direction = onUnitCircle();
    const float scale = std::pow(1.0f - nextFloat(), 0.5f);
    return {direction.x * scale, direction.y * scale};
}

Vector3 RandomGenerator::inBox(const Vector3& h) {
    const float u1 = nextFloat();
    const float zValue = h.z * (1.0f - u1) - h.z * u1;
    const float u2 = nextFloat();
    const float yValue = h.y * (1.0f - u2) - h.y * u2;
    const float u3 = nextFloat();
    const float xValue = h.x * (1.0f - u3) - h.x * u3;
    return {xValue, yValue, zValue};
}

Vector3 RandomGenerator::inTriangle() {
    float p = nextFloat();
    float q = nextFloat();
    // Folds the far half of the unit square back onto the triangle: 0.8 and 0.7 become 0.2 and
    // 0.3, leaving 0.5 for the third weight.
    if (p + q > 1.0f) {
        p = 1.0f - p;
        q = 1.0f - q;
    }
    return {p, q, 1.0f - p - q};
}

Vector3 RandomGenerator::onTriangleEdge() {
    float p = nextFloat();
    float q = nextFloat();
    if (p + q > 1.0f) {
        p = 1.0f - p;
        q = 1.0f - q;
    }
    const float c = 1.0f - p - q;
    // Drops one weight and shares it equally between the other two, so the sum stays 1: 0.2, 0.3,
    // 0.5 in case 0 gives 0, 0.4, 0.6.
    switch (rangeInt(0, 3)) {
    case 0:
        return {0.0f, q + p * 0.5f, c + p * 0.5f};
    case 1:
        return {p + q * 0.5f, 0.0f, c + q * 0.5f};
    default:
        return {p + c * 0.5f, q + c * 0.5f, 0.0f};
    }
}

Vector3 RandomGenerator::inEllipsoid(const Vector3& radii, float innerFraction) {
    const Vector3 direction = onUnitSphere();
    const float u3 = nextFloat();
    // innerFraction is a share of the volume, not of the radius: 0.125 puts the smallest scale
    // near 0.5.
    const float scale = std::pow(u3 * innerFraction + (1.0f - u3), kRandomOneThird);
    return {direction.x * radii.x * scale, direction.y * radii.y * scale, direction.z * radii.z * scale};
}

} // namespace vireo
