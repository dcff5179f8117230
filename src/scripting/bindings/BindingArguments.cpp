#include "scripting/bindings/BindingArguments.h"

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"

#include <cmath>

namespace vireo {

namespace {

constexpr char kBindingNotANumberError[] = "%s: the value is not a number";
constexpr char kBindingNoWholeNumberError[] = "%s: %g has no whole-number form";
constexpr char kBindingIntRangeError[] = "%s: %lld lies outside %lld..%lld";
constexpr char kBindingSizeError[] = "%s: the size is negative or larger than %lld bytes";
// 2^63: the first float magnitude whose whole part has no 64-bit form.
constexpr double kBindingInt64Limit = 9223372036854775808.0;

template <typename... Args> void bindingArgumentError(const char* format, Args... args) {
    String message;
    formatString(message, format, args...);
    VIREO_REPORT_ERROR(message.c_str());
}

} // namespace

bool bindingClampedFloat(float value, float minimum, float maximum, const char* what, float* out) {
    if (std::isnan(value)) {
        bindingArgumentError(kBindingNotANumberError, what);
        return false;
    }
    *out = value < minimum ? minimum : (value > maximum ? maximum : value);
    return true;
}

bool bindingTruncatedInt64(float value, const char* what, int64_t* out) {
    const double whole = std::trunc(static_cast<double>(value));
    if (!(whole >= -kBindingInt64Limit && whole < kBindingInt64Limit)) {
        bindingArgumentError(kBindingNoWholeNumberError, what, static_cast<double>(value));
        return false;
    }
    *out = static_cast<int64_t>(whole);
    return true;
}

bool bindingIntInRange(int64_t value, int64_t minimum, int64_t maximum, const char* what) {
    if (value < minimum || value > maximum) {
        bindingArgumentError(kBindingIntRangeError, what, static_cast<long long>(value),
                             static_cast<long long>(minimum), static_cast<long long>(maximum));
        return false;
    }
    return true;
}

bool bindingByteSize(std::initializer_list<int64_t> factors, int64_t maximum, const char* what,
                     int64_t* out) {
    int64_t product = 1;
    for (const int64_t factor : factors) {
        // Checked before each step: the product stays within 0..maximum and cannot overflow.
        if (factor < 0 || (factor > 0 && product > maximum / factor)) {
            bindingArgumentError(kBindingSizeError, what, static_cast<long long>(maximum));
            return false;
        }
        product *= factor;
    }
    *out = product;
    return true;
}

} // namespace vireo
