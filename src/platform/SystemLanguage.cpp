/*
 * Resolves a locale name in two table steps: its leading letters ("de" from "de_CH.UTF-8") give a
 * primary language number, and that number gives the engine's code.
 */
#include "platform/SystemLanguage.h"

#include "platform/SystemInformation.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace vireo {

int32_t languageIdForLocale(std::string_view locale) {
    // Tested before the letter loop, which would cut "C.UTF-8" down to "c" and look that up as a
    // language.
    if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) {
        return kSystemLanguageEnglish;
    }
    // The language part, lower-cased; the system's primary language number of it, then the engine's code.
    std::string language;
    for (char c : locale) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            break;
        }
        language.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    const uint32_t primary = primaryLanguageFromLocaleName(language.c_str());
    return static_cast<int32_t>(systemLanguageFromPrimaryLanguage(primary & 0x3FF));
}

int32_t getUserLanguageId() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as unset.
        if (value != nullptr && value[0] != '\0') {
            return languageIdForLocale(value);
        }
    }
    return kSystemLanguageEnglish;
}

} // namespace vireo
