// Scripts' random numbers over the one process-wide generator, and the settings store's delete-all row that
// closes the random unit's table.

#include "scripting/bindings/RandomBindings.h"

#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ShellBindingServices.h"

#include <cmath>
#include <cstdint>

namespace vireo {

namespace {

// The rows below and the callers of getScriptRandomGenerator share this one state, so an extra
// draw by one of them shifts the numbers the others get next, even after a fixed seed.
RandomGenerator g_scriptRandom;

// The quaternion turned to the hemisphere of the identity (w >= 0).
Quaternion randomTowardIdentity(const Quaternion& q) {
    // The dot product with the identity is w. Negating all four components keeps the rotation,
    // since q and -q turn alike: {0, 0, 0.6, -0.8} becomes {0, 0, -0.6, 0.8}.
    if (dotQuaternion(q, kQuaternionIdentity) < 0.0f) {
        return {-q.x, -q.y, -q.z, -q.w};
    }
    return q;
}

// Reads the generator's x word, not a kept copy of the seed; a word above 2147483647 reaches the
// script as a negative number.
int32_t randomBindingsSeed() {
    return static_cast<int32_t>(g_scriptRandom.x);
}

// The cast keeps the bits, so a negative seed is valid: -1 seeds with 4294967295.
void randomBindingsSetSeed(int32_t seed) {
    g_scriptRandom.seed(static_cast<uint32_t>(seed));
}

float randomBindingsRangeFloat(float a, float b) {
    return g_scriptRandom.rangeFloat(a, b);
}

int32_t randomBindingsRangeInt(int32_t a, int32_t b) {
    return g_scriptRandom.rangeInt(a, b);
}

float randomBindingsValue() {
    return g_scriptRandom.nextFloat();
}

void randomBindingsInsideUnitSphere(Vector3* out) {
    *out = g_scriptRandom.inUnitSphere();
}

void randomBindingsInsideUnitCircle(Vector2* out) {
    *out = g_scriptRandom.inUnitCircle();
}

void randomBindingsOnUnitSphere(Vector3* out) {
    *out = g_scriptRandom.onUnitSphere();
}

void randomBindingsRotation(Quaternion* out) {
    *out = randomUniformRotation(g_scriptRandom);
}

void randomBindingsRotationUniform(Quaternion* out) {
    *out = randomNormalizedRotation(g_scriptRandom);
}

// The random unit's table ends with the settings store's one row without a key.
void randomBindingsDeleteAllSettings() {
    getShellBindingServices().deleteAllSettings();
}

// One row a line, in step with the functions below.
// clang-format off
const char* const kRandomBindingsNames[] = {
    "VireoEngine.Random::get_Seed",
    "VireoEngine.Random::set_Seed",
    "VireoEngine.Random::BetweenFloats",
    "VireoEngine.Random::BetweenInts",
    "VireoEngine.Random::get_Fraction",
    "VireoEngine.Random::ReadPointInSphere",
    "VireoEngine.Random::ReadPointInCircle",
    "VireoEngine.Random::ReadPointOnSphere",
    "VireoEngine.Random::ReadAnyRotation",
    "VireoEngine.Random::ReadUniformRotation",
    "VireoEngine.SettingsStore::DeleteAll",
    nullptr,
};
// clang-format on
const void* const kRandomBindingsFunctions[] = {
    reinterpret_cast<const void*>(&randomBindingsSeed),
    reinterpret_cast<const void*>(&randomBindingsSetSeed),
    reinterpret_cast<const void*>(&randomBindingsRangeFloat),
    reinterpret_cast<const void*>(&randomBindingsRangeInt),
    reinterpret_cast<const void*>(&randomBindingsValue),
    reinterpret_cast<const void*>(&randomBindingsInsideUnitSphere),
    reinterpret_cast<const void*>(&randomBindingsInsideUnitCircle),
    reinterpret_cast<const void*>(&randomBindingsOnUnitSphere),
    reinterpret_cast<const void*>(&randomBindingsRotation),
    reinterpret_cast<const void*>(&randomBindingsRotationUniform),
    reinterpret_cast<const void*>(&randomBindingsDeleteAllSettings),
    nullptr,
};
// Catches a row added to one table only. Two rows swapped in one table still pass, and a name
// would then reach the wrong function.
static_assert(sizeof(kRandomBindingsNames) == sizeof(kRandomBindingsFunctions));

} // namespace

RandomGenerator& getScriptRandomGenerator() {
    return g_scriptRandom;
}

Quaternion randomUniformRotation(RandomGenerator& generator) {
    const float e1 = generator.nextFloat();
    // Blends from 1 down to 0 as e1 rises: a draw of 0.25 gives 0.75. The draws stand in separate
    // statements, which fixes their order and so the result for a given seed.
    const float a = (1.0f - e1) * 1.0f + e1 * 0.0f;
    const float e2 = generator.nextFloat();
    const float b = (1.0f - e2) * kRandomFullTurn + e2 * 0.0f;
    const float e3 = generator.nextFloat();
    const float d = (1.0f - e3) * kRandomFullTurn + e3 * 0.0f;
    const float oneMinusA = 1.0f - a;
    // p and q are the lengths of the (x, y) and (z, w) pairs. Their squares add up to 1, so no
    // normalising is needed: a = 0.75 gives p = 0.5 and q of about 0.866.
    const float p = std::sqrt(oneMinusA);
    const float q = std::sqrt(a);
    return randomTowardIdentity({std::sin(b) * p, std::cos(b) * p, std::sin(d) * q, std::cos(d) * q});
}

Quaternion randomNormalizedRotation(RandomGenerator& generator) {
    float components[4];
    for (float& component : components) {
        const float e = generator.nextFloat();
        // Maps a draw from [0, 1] onto [-1, 1] in reverse: 0 gives 1, 0.25 gives 0.5 and 1 gives
        // -1.
        component = (1.0f - e) - e;
    }
    return randomTowardIdentity(
        normalizeQuaternionSafe({components[0], components[1], components[2], components[3]}));
}

void registerRandomBindings() {
    registerBindingTable(kRandomBindingsNames, kRandomBindingsFunctions);
}

} // namespace vireo
