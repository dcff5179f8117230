#include "platform/SettingsRegistryFlags.h"

#include "platform/RegistrySettings.h"

#include <cstring>

namespace vireo {

bool setSettingsRegistryString(const char* valueName, const String& text) {
    return writeRegistryString(kSettingsRegistryKeyPath, valueName, text);
}

String getSettingsRegistryString(const char* valueName) {
    return readRegistryStringWithFallback(kSettingsRegistryKeyPath, valueName, String());
}

bool setSettingsRegistryFlag(const char* valueName, bool flag) {
    return setSettingsRegistryString(valueName,
                                     String(flag ? kSettingsRegistryTrueText : kSettingsRegistryFalseText));
}

bool getSettingsRegistryFlag(const char* valueName, bool defaultValue) {
    const String text = getSettingsRegistryString(valueName);
    if (text == kSettingsRegistryTrueText) {
        return true;
    }
    if (text == kSettingsRegistryFalseText) {
        return false;
    }
    return defaultValue;
}

String urlEncodeFormValue(std::string_view text) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    String encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            encoded += '+';
        } else if (byte < 32 || byte > 126 || std::strchr(kFormReservedCharacters, c) != nullptr) {
            encoded += '%';
            encoded += kHexDigits[byte >> 4];
            encoded += kHexDigits[byte & 0xF];
        } else {
            encoded += c;
        }
    }
    return encoded;
}

} // namespace vireo
