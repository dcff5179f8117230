/*
 * Walks the substring hits of an extension name through a list until one stands as a whole word.
 */
#include "gfx/device/ExtensionLists.h"

#include <cstring>

namespace vireo {

bool isExtensionInList(const char* list, const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strchr(name, ' ') != nullptr || list == nullptr) {
        return false;
    }
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + length, name)) {
        // Testing for the list's start first keeps at[-1] from reading before the string.
        const bool startsWord = at == list || at[-1] == ' ';
        const char after = at[length];
        if (startsWord && (after == ' ' || after == '\0')) {
            return true;
        }
    }
    return false;
}

} // namespace vireo
