/*
 * Finds a word in a space-separated list by taking substring hits one at a time and accepting the
 * first with a space or list edge on both sides.
 */
#include "gfx/shaders/WordLists.h"

#include <cstring>

namespace vireo {

bool isWordInList(const char* word, const char* list) {
    if (word == nullptr || list == nullptr || word[0] == '\0' || std::strchr(word, ' ') != nullptr) {
        return false;
    }
    const size_t length = std::strlen(word);
    // Searching "gl" in "glx gl" rejects offset 0 because x follows, then accepts offset 4.
    for (const char* at = std::strstr(list, word); at != nullptr; at = std::strstr(at + 1, word)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

} // namespace vireo
