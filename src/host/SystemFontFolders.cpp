/*
 * Names the folders where fonts may lie and walks one such folder for files with the wanted
 * extensions. The two public calls share no state: a name from the first can be handed to the
 * second, which appends to the given vector without clearing it, so one vector can gather several
 * folders. The names are not checked for existence, since a folder that cannot be opened adds
 * nothing to the listing.
 */
#include "host/SystemFontFolders.h"

#include "core/paths/PathUtilities.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vireo::host {

namespace {

// Folders deeper than this are not searched: no font installation nests this far.
constexpr int kFontFolderMaxDepth = 16;

// Only the path's extension is lowered, so an entry of extensions holding an upper-case ASCII
// letter never matches. Entries must have the form pathExtension returns.
bool fontFolderExtensionMatches(const String& path, const char* const* extensions, int extensionCount) {
    String extension = pathExtension(path.view());
    for (size_t i = 0; i < extension.size(); ++i) {
        char& c = extension.data()[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + ('a' - 'A'));
        }
    }
    for (int i = 0; i < extensionCount; ++i) {
        if (std::strcmp(extension.c_str(), extensions[i]) == 0) {
            return true;
        }
    }
    return false;
}

void fontFolderWalk(const String& folder, const char* const* extensions, int extensionCount, int depth,
                    StringVector& out) {
    if (depth > kFontFolderMaxDepth) {
        return;
    }
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return;
    }
    StringVector entries;
    while (const dirent* entry = readdir(directory)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        entries.pushBack(joinPath(folder.view(), entry->d_name));
    }
    // The names are gathered first so that the handle is closed before the recursion; however deep
    // the tree, the walk holds one folder open at a time.
    closedir(directory);
    // readdir promises no order; sorting the siblings makes the result repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const String& a, const String& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    for (const String& path : entries) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            fontFolderWalk(path, extensions, extensionCount, depth + 1, out);
            continue;
        }
        // A link to a file is taken when it leads to a regular file.
        if (S_ISLNK(info.st_mode) && (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) {
            continue;
        }
        // For a link, info now describes its target, while the extension tested and the path
        // stored are the link's own.
        if (S_ISREG(info.st_mode) && fontFolderExtensionMatches(path, extensions, extensionCount)) {
            out.pushBack(path);
        }
    }
}

} // namespace

StringVector getSystemFontFolders() {
    StringVector folders;
    folders.pushBack(String("/usr/share/fonts"));
    folders.pushBack(String("/usr/local/share/fonts"));
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_DATA_HOME counts as unset. With /data there and HOME=/home/u, the last two
    // entries are /data/fonts and /home/u/.fonts.
    if (dataHome != nullptr && dataHome[0] == '/') {
        folders.pushBack(joinPath(dataHome, "fonts"));
    } else if (home != nullptr && home[0] == '/') {
        folders.pushBack(joinPath(home, ".local/share/fonts"));
    }
    if (home != nullptr && home[0] == '/') {
        folders.pushBack(joinPath(home, ".fonts"));
    }
    return folders;
}

void listFontFilesBelow(const char* folder, const char* const* extensions, int extensionCount,
                        StringVector& out) {
    if (folder == nullptr || folder[0] == '\0') {
        return;
    }
    fontFolderWalk(String(folder), extensions, extensionCount, 0, out);
}

} // namespace vireo::host
