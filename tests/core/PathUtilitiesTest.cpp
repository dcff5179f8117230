/*
 * Runs tables of inputs and expected results through the vireo path functions: splitting, joining,
 * folder tests, volume stripping, normalizing and folder name clean-up. Functions that return a
 * vireo::String have the result turned into a std::string by one helper, so that gtest compares
 * and prints text. The functions that edit their argument are given a fresh String each time. Rows
 * are independent, and the streamed input names the row that failed.
 */
#include "core/paths/PathUtilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct PathUtilitiesTextRow {
    const char* input;
    const char* expected;
};

// Copies by size() instead of stopping at the terminator, so a result with a wrong length fails
// the comparison too.
std::string pathUtilitiesTestText(const vireo::String& s) {
    return std::string(s.c_str(), s.size());
}

} // namespace

TEST(PathUtilities, SplittingFunctions) {
    struct Row {
        const char* path;
        const char* extension;
        const char* withoutExtension;
        const char* directory;
        const char* fileName;
    };
    // Only a dot after the last '/' starts an extension, so "dir.d/file" has none. A leading dot
    // counts: "a/.hidden" splits into "a/" and "hidden". A trailing dot is dropped from the stem
    // although the extension is empty, so an empty extension does not mean the path is unchanged.
    const Row rows[] = {
        {"dir.d/file", "", "dir.d/file", "dir.d", "file"},
        {"a/b.c.d", "d", "a/b.c", "a", "b.c.d"},
        {"file.txt", "txt", "file", "", "file.txt"},
        {"noext", "", "noext", "", "noext"},
        {"a/b/", "", "a/b/", "a/b", ""},
        {"a/.hidden", "hidden", "a/", "a", ".hidden"},
        {"trailing.", "", "trailing", "", "trailing."},
        {"", "", "", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(pathUtilitiesTestText(vireo::pathExtension(row.path)), row.extension) << row.path;
        EXPECT_EQ(pathUtilitiesTestText(vireo::pathWithoutExtension(row.path)), row.withoutExtension)
            << row.path;
        EXPECT_EQ(pathUtilitiesTestText(vireo::pathDirectory(row.path)), row.directory) << row.path;
        EXPECT_EQ(pathUtilitiesTestText(vireo::pathFileName(row.path)), row.fileName) << row.path;
    }
}

TEST(PathUtilities, FileNamePartLooksOnlyAtTheGivenLength) {
    const char* text = "a/bc/def";
    // These compare addresses, not text: the result points into the caller's buffer and is valid
    // only as long as that is. The last '/' is at index 4, so the name starts at 5.
    EXPECT_EQ(vireo::pathFileNamePart(text, std::strlen(text)), text + 5);
    EXPECT_EQ(vireo::pathFileNamePart(text, 4), text + 2) << "the last '/' within the first four characters";
    // With no '/' in the given length, the whole text is the name and the start comes back.
    EXPECT_EQ(vireo::pathFileNamePart(text, 1), text);
    EXPECT_EQ(vireo::pathFileNamePart(text, 0), text);
}

TEST(PathUtilities, JoiningPutsExactlyOneSeparatorBetween) {
    struct Row {
        const char* first;
        const char* second;
        const char* slash;
        const char* backslash;
    };
    // Each function recognises only its own separator. joinPath merges the two slashes of "a/" and
    // "/b" into one, while joinPathBackslash sees no backslash there and inserts one, giving
    // "a/\/b". An empty side adds no separator.
    const Row rows[] = {
        {"a/", "/b", "a/b", "a/\\/b"},
        {"", "b", "b", "b"},
        {"a", "", "a", "a"},
        {"a", "b", "a/b", "a\\b"},
        {"a/", "b", "a/b", "a/\\b"},
        {"a", "/b", "a/b", "a\\/b"},
        {"a\\", "\\b", "a\\/\\b", "a\\b"},
        {"", "", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(pathUtilitiesTestText(vireo::joinPath(row.first, row.second)), row.slash)
            << row.first << " + " << row.second;
        EXPECT_EQ(pathUtilitiesTestText(vireo::joinPathBackslash(row.first, row.second)), row.backslash)
            << row.first << " + " << row.second;
    }
    // Parts are joined with a dot, which is left out when the second part is empty.
    EXPECT_EQ(pathUtilitiesTestText(vireo::joinPathParts("level", "")), "level");
    EXPECT_EQ(pathUtilitiesTestText(vireo::joinPathParts("level", "data")), "level.data");

    vireo::String path("a/b/c");
    vireo::toBackslashes(path);
    EXPECT_EQ(pathUtilitiesTestText(path), "a\\b\\c");
}

TEST(PathUtilities, IsPathWithinFolder) {
    struct Row {
        const char* path;
        const char* folder;
        bool within;
    };
    // The comparison ignores case and matches whole components: "Musi" and "MusicBox/a" show that
    // a shared prefix is not enough. A folder lies within itself, an empty folder contains every
    // path here, and a trailing '/' on the folder changes nothing.
    const Row rows[] = {
        {"Music/Foo", "music", true},   {"Music/Foo", "Musi", false},  {"Music", "MUSIC", true},
        {"Mus", "Music", false},        {"anything", "", true},        {"Music/Foo", "Music/", true},
        {"MusicBox/a", "Music", false}, {"Music/Foo", "Video", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(vireo::isPathWithinFolder(row.path, row.folder), row.within)
            << row.path << " in " << row.folder;
    }
}

TEST(PathUtilities, SplitTextKeepsNonEmptyPieces) {
    struct Row {
        const char* text;
        char separator;
        std::vector<std::string> pieces;
    };
    // Leading, trailing and doubled separators yield no empty pieces, so text made only of
    // separators gives an empty list.
    const Row rows[] = {
        {"a/b/c", '/', {"a", "b", "c"}},
        {"//a//b/", '/', {"a", "b"}},
        {"", '/', {}},
        {"///", '/', {}},
        {"one\ntwo\n\nthree", '\n', {"one", "two", "three"}},
    };
    for (const Row& row : rows) {
        vireo::StringVector pieces = vireo::splitText(row.text, std::strlen(row.text), row.separator);
        std::vector<std::string> got;
        for (const vireo::String& p : pieces) {
            got.push_back(pathUtilitiesTestText(p));
        }
        EXPECT_EQ(got, row.pieces) << row.text;
    }
    // Only the first length characters count.
    EXPECT_EQ(vireo::splitText("ab/cd", 4, '/').size(), 2u);
    EXPECT_EQ(pathUtilitiesTestText(vireo::splitText("ab/cd", 4, '/')[1]), "c");
}

TEST(PathUtilities, StripPathVolume) {
    // Backslashes come back as '/'. "C:relative" loses its drive and gets no leading slash, so it
    // stays relative. UNC forms lose both server and share, the "\\.\" form loses the device name,
    // and a path that is nothing but a volume becomes empty. A single leading '/' is not a volume.
    const PathUtilitiesTextRow rows[] = {
        {"C:\\Games\\save.dat", "/Games/save.dat"},
        {"C:relative", "relative"},
        {"\\\\?\\C:\\dir\\file", "/dir/file"},
        {"\\\\?\\UNC\\server\\share\\dir\\file", "/dir/file"},
        {"\\\\.\\device\\x", "/x"},
        {"\\\\server\\share\\dir", "/dir"},
        {"//server/share", ""},
        {"//?/C:", ""},
        {"/usr/share/game", "/usr/share/game"},
        {"plain/relative", "plain/relative"},
        {"", ""},
    };
    for (const PathUtilitiesTextRow& row : rows) {
        EXPECT_EQ(pathUtilitiesTestText(vireo::stripPathVolume(row.input)), row.expected) << row.input;
    }
}

TEST(PathUtilities, NormalizePath) {
    struct Row {
        const char* input;
        // Result with the flag false: a leading '/' and any ".." that has no folder left to cancel
        // are kept.
        const char* free;
        // Result with the flag true: the leading '/' and the unmatched ".." are dropped, so no
        // row's result climbs above its start.
        const char* confined;
    };
    // In "/x/../../y" the first ".." cancels x and the second finds nothing, which gives "/../y"
    // free and "y" confined. The drive is stripped before the folders are resolved, as the "C:"
    // row shows. A trailing '/' survives after a name, but "/" alone becomes empty.
    const Row rows[] = {
        {"/x/../../y", "/../y", "y"},
        {"/", "", ""},
        {"", "", ""},
        {"a//b///c", "a/b/c", "a/b/c"},
        {"a/./b/../c/", "a/c/", "a/c/"},
        {"./a", "a", "a"},
        {"a/..", "", ""},
        {"../../y", "../../y", "y"},
        {"../a/../../b", "../../b", "b"},
        {"/abs/path", "/abs/path", "abs/path"},
        {"C:\\data\\..\\..\\secret", "/../secret", "secret"},
        {"..", "..", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(pathUtilitiesTestText(vireo::normalizePath(row.input, false)), row.free) << row.input;
        EXPECT_EQ(pathUtilitiesTestText(vireo::normalizePath(row.input, true)), row.confined) << row.input;
    }
}

TEST(PathUtilities, SanitizeFolderNames) {
    struct Row {
        const char* input;
        const char* current;
        const char* legacy;
    };
    // The current form replaces each offending byte itself, so the two-byte character in the "Caf"
    // row becomes two underscores. The legacy form keeps the offending byte and replaces the one
    // after it: "My:Game" becomes "My:_ame", and "Game?" is unchanged because nothing follows the
    // '?'. Both keep the length.
    const Row rows[] = {
        {"My:Game", "My_Game", "My:_ame"},
        {"Game?", "Game_", "Game?"},
        {"Plain Name 2", "Plain Name 2", "Plain Name 2"},
        {"a/b\\c", "a_b_c", "a/_\\_"},
        {"Caf\xc3\xa9", "Caf__", "Caf\xc3_"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        vireo::String current(row.input);
        vireo::sanitizeFolderName(current);
        EXPECT_EQ(pathUtilitiesTestText(current), row.current) << row.input;
        // Starts again from the input, since the first call has already edited its own copy in
        // place.
        vireo::String legacy(row.input);
        vireo::sanitizeFolderNameLegacy(legacy);
        EXPECT_EQ(pathUtilitiesTestText(legacy), row.legacy) << row.input;
    }
}
