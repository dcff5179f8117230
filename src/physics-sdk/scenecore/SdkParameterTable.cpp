/*
 * Keeps one process-wide table of numeric settings, each with a current value, a default and a
 * permitted range. A reset clears the table, lets three writers fill in defaults and ranges by id,
 * and then copies the defaults over the current values. Reads and writes share one id check that
 * reports unknown ids, and a write must also pass its id's range before it is stored. A change
 * counter lets users of the table notice that they have to read it again.
 */
#include "physics-sdk/scenecore/SdkParameterTable.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace vireo::physicssdk {

namespace {

// Zero-initialised, so until resetSdkParameterTable runs every value reads 0 and no id has a
// range.
SdkParameterTable g_sdkParameters{};

struct ParameterTableArrays {
    float* minimum;
    float* maximum;
    float* defaults;
};

void parameterWrite(const ParameterTableArrays& arrays, uint32_t id, float value, float low, float high) {
    arrays.defaults[id] = value;
    arrays.minimum[id] = low;
    arrays.maximum[id] = high;
}

void parameterWriteSpan(const ParameterTableArrays& arrays, uint32_t first, uint32_t last, float value,
                        float low, float high) {
    for (uint32_t id = first; id <= last; ++id) {
        parameterWrite(arrays, id, value, low, high);
    }
}

// The tuning values: open-ended non-negative ranges with their named defaults.
void parameterWriteTunings(const ParameterTableArrays& arrays) {
    parameterWrite(arrays, 0, kParameterDefault0, 0.0f, kUnlimitedValue);
    parameterWrite(arrays, 1, kParameterDefault1, 0.0f, kUnlimitedValue);
    parameterWrite(arrays, 2, kParameterDefault2, 0.0f, kUnlimitedValue);
    parameterWrite(arrays, 3, kParameterDefault3, 0.0f, kUnlimitedValue);
    // The one tuning whose range lies below zero: it accepts 0 or negative values.
    parameterWrite(arrays, kSdkParameterFirstContextValue, kParameterDefault4, kNegativeUnlimited, 0.0f);
    parameterWriteSpan(arrays, 5, 6, 1.0f, 0.0f, kUnlimitedValue);
    parameterWrite(arrays, 7, kParameterDefault7, 0.0f, kUnlimitedValue);
    parameterWrite(arrays, 68, 1.0f, 0.0f, kUnlimitedValue);
    parameterWrite(arrays, 73, kParameterDefault73, 0.0f, kUnlimitedValue);
    parameterWrite(arrays, 75, kParameterDefault75, 0.0f, kUnlimitedValue);
    parameterWrite(arrays, 76, kParameterDefault76, 0.0f, kUnlimitedValue);
    parameterWrite(arrays, 77, kParameterDefault77, 0.0f, kUnlimitedValue);
    // Minimum, maximum and default are the same constant, so if it is not 0, setSdkParameter
    // accepts nothing but that value.
    parameterWrite(arrays, kSdkParameterFixedFirst, kParameterFixed78, kParameterFixed78, kParameterFixed78);
    parameterWrite(arrays, kSdkParameterFixedSecond, kParameterFixed79, kParameterFixed79, kParameterFixed79);
    parameterWrite(arrays, 97, kParameterDefault75, kParameterMin97, kUnlimitedValue);
}

// The visualisation scales and the other values that start at 0 with an open upper bound.
void parameterWriteZeroStarts(const ParameterTableArrays& arrays) {
    // First and last id of each span, both included: {8, 14} covers seven ids and {22, 22} just
    // one.
    static constexpr uint32_t kSpans[][2] = {{8, 14},  {22, 22}, {27, 29}, {33, 45},
                                             {47, 67}, {74, 74}, {80, 91}};
    for (const auto& span : kSpans) {
        parameterWriteSpan(arrays, span[0], span[1], 0.0f, 0.0f, kUnlimitedValue);
    }
}

// The switches: range [0, 1], some starting on.
void parameterWriteSwitches(const ParameterTableArrays& arrays) {
    for (uint32_t id : {kSdkParameterJointCollision, kSdkParameterTriggerTriggerPairs, 98u}) {
        parameterWrite(arrays, id, 1.0f, 0.0f, 1.0f);
    }
    for (uint32_t id : {71u, 72u, 96u, 99u, 100u}) {
        parameterWrite(arrays, id, 0.0f, 0.0f, 1.0f);
    }
}

bool parameterIdKnown(uint32_t id) {
    if (id < kSdkParameterCount) {
        return true;
    }
    reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                       "SDK parameter %u does not exist (the table has %u)", id, kSdkParameterCount);
    return false;
}

} // namespace

SdkParameterTable& getSdkParameterTable() {
    return g_sdkParameters;
}

// Each array must hold kSdkParameterCount floats. Ids that none of the writers touch keep what the
// arrays already contain, so the caller clears them beforehand.
void initSdkParameterTable(float* current, float* minimum, float* maximum, float* defaults) {
    const ParameterTableArrays arrays{minimum, maximum, defaults};
    parameterWriteTunings(arrays);
    parameterWriteZeroStarts(arrays);
    parameterWriteSwitches(arrays);
    // Has to come after the writers, since it copies the defaults they have just set.
    std::memcpy(current, defaults, sizeof(float) * kSdkParameterCount);
}

void resetSdkParameterTable() {
    SdkParameterTable& table = g_sdkParameters;
    // Ids without a writer end up with value 0 and the range 0 to 0, which setSdkParameter reads
    // as having no range.
    std::memset(&table, 0, sizeof(table));
    table.changeCount = 0;
    initSdkParameterTable(table.values, table.minimums, table.maximums, table.defaults);
    ++table.changeCount;
}

// An unknown id is reported and gives 0, which a caller cannot tell from a setting of 0.
float getSdkParameter(uint32_t id) {
    return parameterIdKnown(id) ? g_sdkParameters.values[id] : 0.0f;
}

bool setSdkParameter(uint32_t id, float value) {
    SdkParameterTable& table = g_sdkParameters;
    // Refused calls count as changes too: a scene re-reads the table either way.
    ++table.changeCount;
    // Must precede the lookups below, which index the arrays with id.
    if (!parameterIdKnown(id)) {
        return false;
    }
    const float minimum = table.minimums[id];
    const float maximum = table.maximums[id];
    // An id the table gives no range takes any finite value; a NaN or an infinity is never a setting.
    const bool unrestricted = minimum == 0.0f && maximum == 0.0f;
    // The range test is written as a negated "inside" so that a NaN, which fails both comparisons,
    // is refused. Switch 71 has the range 0 to 1: 1.5 is refused and the old value stays, while 1
    // is stored.
    if (unrestricted ? !std::isfinite(value) : !(value >= minimum && value <= maximum)) {
        return reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                                  "SDK parameter %u refuses %g: its range is [%g, %g]", id,
                                  static_cast<double>(value), static_cast<double>(minimum),
                                  static_cast<double>(maximum));
    }
    table.values[id] = value;
    return true;
}

} // namespace vireo::physicssdk
