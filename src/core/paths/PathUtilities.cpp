/*
 * Works on paths purely as text: nothing here asks the file system, so links and existence play no
 * part. The functions that take a path apart look for '/' alone, so one with backslashes has to go
 * through stripPathVolume first. normalizePath does that itself, then collapses separators, splits
 * the rest with splitText and rebuilds it from the components that survive.
 */
#include "core/paths/PathUtilities.h"

#include <cctype>

namespace vireo {

namespace {

bool pathUtilitiesStartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

char pathUtilitiesLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool pathUtilitiesIsOffendingFolderCharacter(char c) {
    // Bytes from 0x80 up are negative as signed char, so each byte of a multi-byte UTF-8 character
    // offends: a two-byte letter becomes two underscores. It also leaves just 0 to 127 for the
    // locale-dependent tests below.
    if (static_cast<signed char>(c) < 0) {
        return true;
    }
    const int u = static_cast<unsigned char>(c);
    return !(std::isalpha(u) || std::isdigit(u) || std::isspace(u));
}

// Removes everything before the count-th '/' at or after start; everything when there are fewer.
void pathUtilitiesRemoveBeforeSeparator(String& path, size_t start, int count) {
    // The last separator found stays in the path. With "//server/share/a", start 2 and count 2,
    // the finds are at 8 and 14, which leaves "/a".
    size_t position = start;
    size_t found = String::npos;
    for (int i = 0; i < count; ++i) {
        found = position < path.size() ? path.find('/', position) : String::npos;
        if (found == String::npos) {
            path.clear();
            return;
        }
        position = found + 1;
    }
    path.erase(0, found);
}

} // namespace

String pathExtension(std::string_view path) {
    // "a.tar.gz" gives "gz", ".profile" gives "profile" and "name." gives an empty text.
    for (size_t i = path.size(); i > 0; --i) {
        const char c = path[i - 1];
        if (c == '/') {
            break;
        }
        if (c == '.') {
            return String(path.substr(i));
        }
    }
    return String();
}

String pathWithoutExtension(std::string_view path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        return String(path.substr(0, dot));
    }
    return String(path);
}

String pathDirectory(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? String() : String(path.substr(0, slash));
}

String pathFileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? String(path) : String(path.substr(slash + 1));
}

const char* pathFileNamePart(const char* text, size_t length) {
    if (text == nullptr) {
        return text;
    }
    for (size_t i = length; i > 0; --i) {
        if (text[i - 1] == '/') {
            return text + i;
        }
    }
    return text;
}

String joinWithSeparator(std::string_view first, std::string_view second, char separator) {
    String result;
    result.reserve(first.size() + second.size() + 1);
    if (first.empty()) {
        result.assign(second);
        return result;
    }
    if (second.empty()) {
        result.assign(first);
        return result;
    }
    // At most one separator is dropped: "a/" and "/b" give "a/b", but "a//" and "/b" give "a//b".
    const bool firstHas = first.back() == separator;
    const bool secondHas = second.front() == separator;
    result.assign(first);
    if (firstHas && secondHas) {
        result.append(second.substr(1));
    } else if (firstHas || secondHas) {
        result.append(second);
    } else {
        result.push_back(separator);
        result.append(second);
    }
    return result;
}

String joinPath(std::string_view first, std::string_view second) {
    return joinWithSeparator(first, second, '/');
}

String joinPathBackslash(std::string_view first, std::string_view second) {
    return joinWithSeparator(first, second, '\\');
}

String joinPathParts(std::string_view name, std::string_view suffix) {
    if (suffix.empty()) {
        return String(name);
    }
    String result;
    result.reserve(name.size() + 1 + suffix.size());
    result.append(name);
    result.push_back('.');
    result.append(suffix);
    return result;
}

void toBackslashes(String& path) {
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
}

bool isPathWithinFolder(std::string_view path, std::string_view folder) {
    if (path.size() < folder.size()) {
        return false;
    }
    for (size_t i = 0; i < folder.size(); ++i) {
        if (pathUtilitiesLowerAscii(path[i]) != pathUtilitiesLowerAscii(folder[i])) {
            return false;
        }
    }
    // The prefix must end at a component boundary: "data/maps" holds "data/maps/a" but not
    // "data/mapsOld". Indexing path is in range because equal sizes were accepted first. '..' is
    // not resolved, so "data/maps/../x" counts as inside.
    return path.size() == folder.size() || folder.empty() || path[folder.size()] == '/' ||
           folder.back() == '/';
}

StringVector splitText(const char* characters, size_t length, char separator) {
    StringVector pieces;
    if (characters == nullptr) {
        return pieces;
    }
    size_t start = 0;
    // Runs one step past the last character so that the final piece is closed too; the length test
    // comes first, so characters[length] is not read. "/a//b/" gives "a" and "b".
    for (size_t i = 0; i <= length; ++i) {
        if (i == length || characters[i] == separator) {
            if (i > start) {
                pieces.pushBack(String(characters + start, i - start));
            }
            start = i + 1;
        }
    }
    return pieces;
}

String stripPathVolume(std::string_view input) {
    String path(input);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    // The two longer prefixes must be tested before "//", which they also begin with.
    if (pathUtilitiesStartsWith(path, "//?/")) {
        // Long-path form: a drive ("//?/C:/...") or a UNC share ("//?/UNC/server/share/...").
        const bool unc = pathUtilitiesStartsWith(std::string_view(path).substr(4), "UNC/");
        const bool hasDrive = path.find(':', 4) != String::npos;
        // The search starts after the first character of the drive or server name. "//?/C:/x"
        // loses all before the '/' at 6 and gives "/x"; "//?/UNC/server/share/a" skips two
        // separators and gives "/a".
        pathUtilitiesRemoveBeforeSeparator(path, unc ? 9 : 5, hasDrive ? 1 : 2);
    } else if (pathUtilitiesStartsWith(path, "//./")) {
        // Device form: the device name goes.
        pathUtilitiesRemoveBeforeSeparator(path, 4, 1);
    } else if (pathUtilitiesStartsWith(path, "//")) {
        // UNC path: the server and the share go.
        pathUtilitiesRemoveBeforeSeparator(path, 2, 2);
    }
    // Cuts through the first ':' wherever it stands: "C:/a" gives "/a", and "a/b:c" gives "c".
    const size_t colon = path.find(':');
    if (colon != String::npos) {
        path.erase(0, colon + 1);
    }
    return path;
}

String normalizePath(std::string_view input, bool confine) {
    String path = stripPathVolume(input);
    // The position is not moved on after an erase, so a longer run such as "a///b" shrinks to a
    // single '/'.
    for (size_t pos = path.find("//"); pos != String::npos; pos = path.find("//", pos)) {
        path.erase(pos, 1);
    }
    if (path.empty()) {
        return path;
    }
    const bool leadingSlash = path.front() == '/';
    const bool trailingSlash = path.back() == '/';
    StringVector components = splitText(path.data(), path.size(), '/');

    // Components kept so far; leadingParents of them at the front are '..' that climb above the start.
    StringVector kept;
    size_t leadingParents = 0;
    for (String& component : components) {
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            // More kept components than leading parents means that the last one is a real name,
            // which '..' may cancel; a kept '..' must not be cancelled. "a/../../b" gives "../b",
            // or "b" with confine, where the surplus '..' is skipped.
            if (kept.size() > leadingParents) {
                kept.popBack(); // cancels the component before it
            } else if (!confine) {
                kept.pushBack(String(".."));
                ++leadingParents;
            }
            continue;
        }
        kept.pushBack(std::move(component));
    }

    String result;
    // Nothing survived, as with "/" or "a/..": the result is empty, even when the input had a
    // leading '/' and confine is off.
    if (kept.empty()) {
        return result;
    }
    result.reserve(path.size() + 1);
    if (leadingSlash && !confine) {
        result.push_back('/');
    }
    for (const String& component : kept) {
        result.append(component);
        result.push_back('/');
    }
    // The loop put a '/' after the last component; it stays only if the stripped input ended in
    // one. "a/b/.." gives "a" and "a/b/../" gives "a/".
    if (!trailingSlash) {
        result.pop_back();
    }
    return result;
}

void sanitizeFolderName(String& text) {
    for (size_t i = text.size(); i > 0; --i) {
        if (pathUtilitiesIsOffendingFolderCharacter(text[i - 1])) {
            text[i - 1] = '_';
        }
    }
}

void sanitizeFolderNameLegacy(String& text) {
    for (size_t i = text.size(); i > 0; --i) {
        const size_t index = i - 1;
        // Going backwards matters here: '_' itself offends, and the one written lands on a
        // character already visited. "a-bc" becomes "a-_c"; a forward pass would meet the new '_'
        // and go on to overwrite the 'c' as well.
        if (pathUtilitiesIsOffendingFolderCharacter(text[index]) && index + 1 < text.size()) {
            text[index + 1] = '_';
        }
    }
}

} // namespace vireo
