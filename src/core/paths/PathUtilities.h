#pragma once
// Text operations on paths: UTF-8 Strings with '/' as the separator (the platform layer converts at the
// operating-system boundary). Splitting, joining, extensions, and the normalisation that confines archive
// entry names to their root.

#include "core/containers/String.h"
#include "core/containers/StringVector.h"

#include <cstddef>
#include <string_view>

namespace vireo {

// The text after the last '.'; empty when a '/' comes first (scanning backwards) or there is no '.'.
String pathExtension(std::string_view path);
// The text before the last '.' when that '.' comes after the last '/'; otherwise the whole path.
String pathWithoutExtension(std::string_view path);
// The text before the last '/'; empty when there is none.
String pathDirectory(std::string_view path);
// The text after the last '/'; the whole path when there is none.
String pathFileName(std::string_view path);
// The character after the last '/' within the first length characters; text itself when there is none.
const char* pathFileNamePart(const char* text, size_t length);

// first and second joined with exactly one separator between them (none when either is empty).
String joinWithSeparator(std::string_view first, std::string_view second, char separator);
String joinPath(std::string_view first, std::string_view second);
String joinPathBackslash(std::string_view first, std::string_view second);
// name, or name + '.' + suffix when suffix is not empty.
String joinPathParts(std::string_view name, std::string_view suffix);
// Every '/' becomes a backslash (for paths handed to the managed runtime).
void toBackslashes(String& path);

// True when path lies in folder: folder is a prefix of path (ASCII letters compared without case) that
// ends at a separator, at the end of path, or is empty.
bool isPathWithinFolder(std::string_view path, std::string_view folder);
// The non-empty pieces between separators.
StringVector splitText(const char* characters, size_t length, char separator);

// Removes a Windows volume: long-path and device prefixes, the server and share of a UNC path, a drive
// letter. Backslashes become '/'; a leading '/' of the remainder stays.
String stripPathVolume(std::string_view path);
// The volume stripped, separators collapsed, '.' removed and '..' resolved. With confine, leading '..'
// and the leading '/' are dropped as well, so the result names nothing outside its root.
String normalizePath(std::string_view path, bool confine);

// Characters that are not ASCII letters, digits or spaces become '_'.
void sanitizeFolderName(String& text);
// The older form of the same, kept only to find folders that it made: for an offending character the next
// one becomes '_' (nothing for the last character).
void sanitizeFolderNameLegacy(String& text);

} // namespace vireo
