#pragma once
// The user's interface language as the engine's language code: 0 to 39 for the languages the engine knows,
// kSystemLanguageUnknown for any other. The language comes from the locale variables (LC_ALL, then
// LC_MESSAGES, then LANG: the first that is set); the "C" and "POSIX" locales, and no locale at all, count
// as English. The language part goes through the system's primary language numbers (SystemInformation.h),
// so getSystemLanguage gives the same answer.

#include <cstdint>
#include <string_view>

namespace vireo {

inline constexpr int32_t kSystemLanguageEnglish = 10;
inline constexpr int32_t kSystemLanguageUnknown = 40;

// The code of a locale name such as "pt_BR.UTF-8" (its language part, compared without regard to case).
int32_t languageIdForLocale(std::string_view locale);
int32_t getUserLanguageId();

} // namespace vireo
