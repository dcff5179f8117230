#pragma once
// Yes/no and text values under the program's own settings key (the per-user store; reads fall back to the
// machine's and the classes root's), and the form encoding of web-request field values.

#include "core/containers/String.h"

#include <string_view>

namespace vireo {

// The program's key below the current user's branch (also where the reads look in the other branches).
inline constexpr char kSettingsRegistryKeyPath[] = "Software/Vireo/Runtime";
// How a yes/no value is stored: exactly these texts; anything else reads as the default.
inline constexpr char kSettingsRegistryTrueText[] = "yes";
inline constexpr char kSettingsRegistryFalseText[] = "no";
static_assert(sizeof(kSettingsRegistryTrueText) - 1 == 3 && sizeof(kSettingsRegistryFalseText) - 1 == 2);

bool setSettingsRegistryString(const char* valueName, const String& text);
// Empty when absent.
String getSettingsRegistryString(const char* valueName);
bool setSettingsRegistryFlag(const char* valueName, bool flag);
bool getSettingsRegistryFlag(const char* valueName, bool defaultValue);

// A space becomes '+'; a byte below 32 or above 126, or one of the reserved characters
// (kFormReservedCharacters), becomes '%' and two upper-case hexadecimal digits; every other byte stays.
inline constexpr char kFormReservedCharacters[] = "!\"#$%&'()*+,/:;<=>?@[\\]^`{|}~";
String urlEncodeFormValue(std::string_view text);

} // namespace vireo
