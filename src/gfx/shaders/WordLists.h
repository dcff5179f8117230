#pragma once
// The whole-word test of space-separated word lists (driver extension lists, keyword lists).

namespace vireo {

// True when the word occurs in the list as a whole word: at the start or after a space, and followed by a
// space or the end. False for an empty word, a word containing a space, or no list.
bool isWordInList(const char* word, const char* list);

} // namespace vireo
