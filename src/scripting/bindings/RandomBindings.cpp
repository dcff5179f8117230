#include "scripting/bindings/RandomBindings.h"

#include "core/containers/String.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptRuntimeSupport.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ShellBindingServices.h"

#include <cmath>
#include <cstdint>

namespace vireo {

namespace {

RandomGenerator g_scriptRandom;

// The quaternion turned to the hemisphere of the identity (w >= 0).
Quaternion randomTowardIdentity(const Quaternion& q) {
    if (dotQuaternion(q, kQuaternionIdentity) < 0.0f) {
        return {-q.x, -q.y, -q.z, -q.w};
    }
    return q;
}

int32_t randomBindingsSeed() {
    return static_cast<int32_t>(g_scriptRandom.x);
}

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

void settingsBindingsDeleteAll() {
    getShellBindingServices().deleteAllSettings();
}

String settingsBindingsText(ManagedString* key) {
    String text;
    managedStringToString(text, key);
    return text;
}

uint8_t settingsBindingsSetInt(ManagedString* key, int32_t value) {
    return bindingBoolResult(
        getShellBindingServices().setSettingInt(settingsBindingsText(key).c_str(), value));
}

uint8_t settingsBindingsSetFloat(ManagedString* key, float value) {
    return bindingBoolResult(
        getShellBindingServices().setSettingFloat(settingsBindingsText(key).c_str(), value));
}

uint8_t settingsBindingsSetString(ManagedString* key, ManagedString* value) {
    const String text = settingsBindingsText(value);
    return bindingBoolResult(
        getShellBindingServices().setSettingString(settingsBindingsText(key).c_str(), text.view()));
}

int32_t settingsBindingsGetInt(ManagedString* key, int32_t defaultValue) {
    return getShellBindingServices().getSettingInt(settingsBindingsText(key).c_str(), defaultValue);
}

float settingsBindingsGetFloat(ManagedString* key, float defaultValue) {
    return getShellBindingServices().getSettingFloat(settingsBindingsText(key).c_str(), defaultValue);
}

ManagedString* settingsBindingsGetString(ManagedString* key, ManagedString* defaultValue) {
    return newManagedStringFromString(getShellBindingServices().getSettingString(
        settingsBindingsText(key).c_str(), settingsBindingsText(defaultValue)));
}

uint8_t settingsBindingsHas(ManagedString* key) {
    return bindingBoolResult(getShellBindingServices().hasSetting(settingsBindingsText(key).c_str()));
}

void settingsBindingsDelete(ManagedString* key) {
    getShellBindingServices().deleteSetting(settingsBindingsText(key).c_str());
}

int32_t settingsBindingsSave() {
    return 0;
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
    reinterpret_cast<const void*>(&settingsBindingsDeleteAll),
    nullptr,
};
static_assert(sizeof(kRandomBindingsNames) == sizeof(kRandomBindingsFunctions));

const char* const kSettingsStoreBindingsNames[] = {
    "VireoEngine.SettingsStore::SetInt",    "VireoEngine.SettingsStore::SetFloat",
    "VireoEngine.SettingsStore::SetString", "VireoEngine.SettingsStore::GetInt",
    "VireoEngine.SettingsStore::GetFloat",  "VireoEngine.SettingsStore::GetString",
    "VireoEngine.SettingsStore::HasKey",    "VireoEngine.SettingsStore::DeleteKey",
    "VireoEngine.SettingsStore::Save",      nullptr,
};
const void* const kSettingsStoreBindingsFunctions[] = {
    reinterpret_cast<const void*>(&settingsBindingsSetInt),
    reinterpret_cast<const void*>(&settingsBindingsSetFloat),
    reinterpret_cast<const void*>(&settingsBindingsSetString),
    reinterpret_cast<const void*>(&settingsBindingsGetInt),
    reinterpret_cast<const void*>(&settingsBindingsGetFloat),
    reinterpret_cast<const void*>(&settingsBindingsGetString),
    reinterpret_cast<const void*>(&settingsBindingsHas),
    reinterpret_cast<const void*>(&settingsBindingsDelete),
    reinterpret_cast<const void*>(&settingsBindingsSave),
    nullptr,
};
static_assert(sizeof(kSettingsStoreBindingsNames) == sizeof(kSettingsStoreBindingsFunctions));

} // namespace

RandomGenerator& getScriptRandomGenerator() {
    return g_scriptRandom;
}

Quaternion randomUniformRotation(RandomGenerator& generator) {
    const float e1 = generator.nextFloat();
    const float a = (1.0f - e1) * 1.0f + e1 * 0.0f;
    const float e2 = generator.nextFloat();
    const float b = (1.0f - e2) * kRandomFullTurn + e2 * 0.0f;
    const float e3 = generator.nextFloat();
    const float d = (1.0f - e3) * kRandomFullTurn + e3 * 0.0f;
    const float oneMinusA = 1.0f - a;
    const float p = std::sqrt(oneMinusA);
    const float q = std::sqrt(a);
    return randomTowardIdentity({std::sin(b) * p, std::cos(b) * p, std::sin(d) * q, std::cos(d) * q});
}

Quaternion randomNormalizedRotation(RandomGenerator& generator) {
    float components[4];
    for (float& component : components) {
        const float e = generator.nextFloat();
        component = (1.0f - e) - e;
    }
    return randomTowardIdentity(
        normalizeQuaternionSafe({components[0], components[1], components[2], components[3]}));
}

void registerRandomBindings() {
    registerBindingTable(kRandomBindingsNames, kRandomBindingsFunctions);
}

void registerSettingsStoreBindings() {
    registerBindingTable(kSettingsStoreBindingsNames, kSettingsStoreBindingsFunctions);
}

} // namespace vireo
