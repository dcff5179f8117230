/*
 * Exercises path handling, shared and exclusive file access, whole-file transfers, listings,
 * deletions, moves and attributes on real files. A test sets up its files through the fixture's
 * helpers, calls the functions under test and then looks at the scratch folder for the effect. The
 * base folder is state of the whole process that relative paths are resolved against, so a test
 * that sets it changes the meaning of later relative paths until it is cleared. Open File objects
 * restrict what others may do with the same file, so the order of opening and closing is part of
 * what is tested. Two tests use a child process, one as a second holder of a file and one to bear
 * a file size limit.
 */
#include "system/FileSystem.h"
#include "host/HostTestSupport.h"
#include "support/HangGuards.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vireo;

// Every test works in a scratch folder of its own; the base folder is cleared after each.
class FileSystemTest : public testing::Test {
protected:
    // Runs even when a fatal assertion leaves the test early, so a base folder set there does not
    // reach the next test.
    ~FileSystemTest() override { clearBaseFolder(); }

    std::string path(const std::string& name) const { return scratch / name; }

    // Uses a standard stream, so the set-up does not depend on the functions under test. The
    // stream closes on return, which puts the bytes in the file before the caller's next step.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Goes through readWholeFile, so it fails while a File opened for writing still holds the
    // file. The explicit size keeps NUL bytes in the content.
    std::string read(const std::string& name) const {
        String out;
        EXPECT_TRUE(readWholeFile(out, path(name))) << name;
        return std::string(out.c_str(), out.size());
    }
    // lstat looks at the entry itself, so a symbolic link counts as existing whatever becomes of
    // its target.
    bool exists(const std::string& name) const {
        struct stat st;
        return ::lstat(path(name).c_str(), &st) == 0;
    }
    // A failed assertion here leaves this helper but not the calling test, which then goes on
    // without the folder.
    void makeFolder(const std::string& name) const {
        ASSERT_EQ(::mkdir(path(name).c_str(), 0755), 0) << name;
    }
    // Gives the names relative to the scratch folder in the order of the set: "/tmp/s/list/a.txt"
    // in the scratch folder "/tmp/s" becomes "list/a.txt". The prefix is cut by length, so the
    // listing has to return full paths.
    std::vector<std::string> list(const std::string& folder, bool recursive) const {
        PathSet set;
        EXPECT_TRUE(listDirectory(path(folder).c_str(), set, recursive));
        std::vector<std::string> names;
        const std::string prefix = scratch.path() + "/";
        for (const String& entry : set) {
            names.emplace_back(std::string(entry.c_str()).substr(prefix.size()));
        }
        return names;
    }

    HostTestScratch scratch;
};

TEST_F(FileSystemTest, AbsolutePathsAreRecognisedByTheirText) {
    struct Case {
        const char* path;
        bool absolute;
    };
    // A single letter and a colon are enough, even with no slash after them. In "ab:" the colon
    // comes one place too late.
    const Case cases[] = {{"/x", true}, {"\\x", true}, {"c:", true},   {"D:/a", true},
                          {"c", false}, {"", false},   {"ab:", false}, {"a/b", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isAbsolutePath(c.path), c.absolute) << c.path;
    }
    setBaseFolder("C:\\game\\data");
    EXPECT_EQ(getBaseFolder(), "C:/game/data");
    // An empty path means the base folder itself, without a slash at the end.
    EXPECT_EQ(toAbsolutePath(""), "C:/game/data");
    EXPECT_EQ(toAbsolutePath("D:/a"), "D:/a");
    EXPECT_EQ(toAbsolutePath("level/1.pkg"), "C:/game/data/level/1.pkg");
    clearBaseFolder();
    EXPECT_EQ(getBaseFolder(), "");
    // With no base folder a relative path comes back as it was.
    EXPECT_EQ(toAbsolutePath("x"), "x");
    String slashes("a\\b\\c");
    toForwardSlashes(slashes);
    EXPECT_EQ(slashes, "a/b/c");
}

TEST_F(FileSystemTest, LogLinesNameTheBaseFoldersFilesFromIt) {
    struct LoggedCase {
        const char* base;
        const char* path;
        const char* logged;
    };
    // The prefix has to end at a separator, so "/data/gamer" is not taken to lie in "/data/game".
    // The base folder itself keeps its full name instead of becoming empty, and a slash at the end
    // of the base makes no difference.
    const LoggedCase logged[] = {{"/data/game", "Managed/A.dll", "Managed/A.dll"},
                                 {"/data/game", "/data/game/Managed/A.dll", "Managed/A.dll"},
                                 {"/data/game/", "/data/game/shot.png", "shot.png"},
                                 {"/data/game", "/data/gamer/shot.png", "/data/gamer/shot.png"},
                                 {"/data/game", "/data/game", "/data/game"},
                                 {"/data/game", "/elsewhere/x", "/elsewhere/x"},
                                 {"", "/elsewhere/x", "/elsewhere/x"}};
    for (const LoggedCase& c : logged) {
        setBaseFolder(c.base);
        EXPECT_EQ(toBaseRelativePath(c.path), c.logged) << c.base << " " << c.path;
    }
    clearBaseFolder();
}

TEST_F(FileSystemTest, StartupLinesNameFilesUnderTheWorkingFolderFromIt) {
    struct NamedCase {
        const char* working;
        const char* path;
        const char* named;
    };
    // The root is the special working folder: its only slash is also the separator, so "/srv/game"
    // becomes "srv/game". An empty working folder shortens nothing.
    const NamedCase named[] = {
        {"/home/dev/vireo", "/home/dev/vireo/build/release/game", "build/release/game"},
        {"/home/dev/vireo/", "/home/dev/vireo/build/x.log", "build/x.log"},
        {"/home/dev/vireo", "/home/dev/vireo", "/home/dev/vireo"},
        {"/home/dev/vireo", "/home/dev/vireo2/game", "/home/dev/vireo2/game"},
        {"/home/dev/vireo", "/elsewhere/game", "/elsewhere/game"},
        {"/home/dev/vireo", "relative/game", "relative/game"},
        {"/", "/srv/game", "srv/game"},
        {"", "/srv/game", "/srv/game"}};
    for (const NamedCase& c : named) {
        // The function takes the path first and the working folder second, the reverse of the
        // table's columns.
        EXPECT_EQ(toWorkingFolderRelativePath(c.path, c.working), c.named) << c.working << " " << c.path;
    }
}

TEST_F(FileSystemTest, SystemPathsTurnBackslashesAndRefuseWhatDoesNotFit) {
    // Room for seven characters and the NUL. The eight characters of "12345678" are refused, and
    // the buffer is emptied so that no cut path can be used by mistake.
    char buffer[8];
    EXPECT_TRUE(toSystemPath("a\\b/c", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "a/b/c");
    EXPECT_FALSE(toSystemPath("12345678", buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "");
    // The explicit length of 3 carries the NUL inside the text. The system would stop reading
    // there and open "a" instead.
    EXPECT_FALSE(toSystemPath(std::string_view("a\0b", 3), buffer, sizeof(buffer)));
    // Backslashes reach the right file; an overlong path names nothing.
    write("file.txt", "data");
    EXPECT_EQ(getFileSize(scratch.path() + "\\file.txt"), 4u);
    // The name alone is as long as the path capacity, so with the folder in front it cannot fit.
    EXPECT_FALSE(isRegularFile(scratch.path() + "/" + std::string(kSystemPathCapacity, 'a')));
}

TEST_F(FileSystemTest, ExistenceTestsResolveAgainstTheBaseFolder) {
    write("file.txt", "x");
    makeFolder("folder");
    setBaseFolder(scratch.path());
    EXPECT_TRUE(isRegularFile("file.txt"));
    EXPECT_FALSE(isDirectory("file.txt"));
    EXPECT_TRUE(isDirectory("folder"));
    EXPECT_FALSE(isRegularFile("folder"));
    EXPECT_FALSE(isRegularFile("missing"));
    // Resolves to the base folder itself, which is a folder.
    EXPECT_TRUE(isDirectory(""));
}

TEST_F(FileSystemTest, AppendModeStartsAtTheEndAndWritesMoveThePosition) {
    write("ten.bin", "0123456789");
    File file;
    ASSERT_TRUE(file.open(path("ten.bin"), kFileModeAppend, 0));
    // The file already has ten bytes, so the five written next take the position from 10 to 15.
    EXPECT_EQ(file.position(), 10);
    EXPECT_TRUE(file.writeNext("abcde", 5));
    EXPECT_EQ(file.position(), 15);
    EXPECT_EQ(file.getSize(), 15u); // answered while the file is open without sharing
    EXPECT_TRUE(file.close());
    // Has to wait for the close, because a file opened for writing is shared with nobody.
    EXPECT_EQ(read("ten.bin"), "0123456789abcde");
    EXPECT_EQ(file.path(), "");
    EXPECT_FALSE(file.isOpen());
}

TEST_F(FileSystemTest, PositionedCallsSeekOnlyWhenNeededAndReadsStopAtTheEnd) {
    write("data.bin", std::string(95, 'z'));
    File file;
    ASSERT_TRUE(file.open(path("data.bin"), kFileModeRead, 0));
    char buffer[100];
    // Only five of the 95 bytes lie past offset 90. A short read is reported by its count and
    // moves the position to 95.
    EXPECT_EQ(file.read(90, buffer, 100), 5u);
    EXPECT_EQ(file.position(), 95);
    EXPECT_EQ(file.readNext(buffer, 10), 0u); // at the end
    EXPECT_EQ(file.readNext(buffer, 0), 0u);
    EXPECT_EQ(file.position(), 95);
    // A negative offset reads nothing and also spoils the tracked position, as the next check
    // shows.
    EXPECT_EQ(file.read(-5, buffer, 1), 0u);
    EXPECT_EQ(file.position(), -1); // unknown: the next positioned call seeks
    EXPECT_EQ(file.read(3, buffer, 2), 2u);
    EXPECT_EQ(file.position(), 5);
    // A refused write makes the position unknown too, so a later positioned call cannot rely on a
    // stale value.
    EXPECT_FALSE(file.write(0, "x", 1)); // opened for reading
    EXPECT_EQ(file.position(), -1);
    file.close();

    ASSERT_TRUE(file.open(path("data.bin"), kFileModeReadWrite, 0));
    // Two bytes at 10 leave the position at 12, just where the next write starts. The read at 10
    // then has to go back from 14, and it sees both writes.
    EXPECT_TRUE(file.write(10, "AB", 2));
    EXPECT_TRUE(file.write(12, "CD", 2)); // no seek needed
    EXPECT_EQ(file.position(), 14);
    EXPECT_EQ(file.read(10, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "ABCD");
    file.close();
}

TEST_F(FileSystemTest, AClosedFileReportsEveryTransfer) {
    HostTestCapture capture;
    File file;
    char buffer[4];
    EXPECT_EQ(file.read(0, buffer, 4), 0u);
    EXPECT_FALSE(file.write(0, buffer, 4));
    EXPECT_EQ(file.readNext(buffer, 4), 0u);
    EXPECT_FALSE(file.writeNext(buffer, 4));
    // One report for each of the four calls above. Closing a file that is not open is no error and
    // adds none.
    EXPECT_EQ(capture.errors("is not open"), 4) << capture.allReports();
    EXPECT_TRUE(file.close());
    EXPECT_EQ(file.position(), 0);
}

TEST_F(FileSystemTest, OpeningAgainClosesTheFirstFileAndUnknownModesTouchNothing) {
    write("a.txt", "a");
    write("b.txt", "b");
    File file;
    // Opened for writing, so a.txt is held exclusively until the next open on the same object
    // gives it up.
    ASSERT_TRUE(file.open(path("a.txt"), kFileModeWrite, 0));
    ASSERT_TRUE(file.open(path("b.txt"), kFileModeRead, 0));
    EXPECT_EQ(file.path(), path("b.txt"));
    // a.txt is free again: another writer can have it.
    File other;
    EXPECT_TRUE(other.open(path("a.txt"), kFileModeWrite, 0));
    other.close();

    // Not one of the known modes, so it has to be refused before the system is asked, or an empty
    // new.txt might be left behind. The old file is closed all the same.
    EXPECT_FALSE(file.open(path("new.txt"), 4, 0));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.path(), path("new.txt")); // a failed open keeps the path
    EXPECT_FALSE(exists("new.txt"));
    EXPECT_EQ(openFileHandle(path("new.txt"), -1), kInvalidFileHandle);
    EXPECT_FALSE(exists("new.txt"));
    EXPECT_FALSE(file.open(path("missing.txt"), kFileModeRead, 0));
    EXPECT_FALSE(file.open(scratch.path(), kFileModeRead, 0)); // a folder is not a file
}

TEST_F(FileSystemTest, WritersShareWithNobodyAndReadersWithReaders) {
    write("shared.txt", "contents");
    File reader;
    ASSERT_TRUE(reader.open(path("shared.txt"), kFileModeRead, 0));
    File secondReader;
    EXPECT_TRUE(secondReader.open(path("shared.txt"), kFileModeRead, 0));
    String out;
    // A whole-file read counts as a reader, so it gets in beside the two that are open.
    EXPECT_TRUE(readWholeFile(out, path("shared.txt")));
    File writer;
    // The sharing check has to come before the file is emptied, or a refused writer would already
    // have destroyed the contents.
    EXPECT_FALSE(writer.open(path("shared.txt"), kFileModeWrite, 0));
    EXPECT_EQ(read("shared.txt"), "contents"); // not emptied by the refused writer
    reader.close();
    secondReader.close();

    // Possible only because both readers were closed first; one that remained would block the
    // writer.
    ASSERT_TRUE(writer.open(path("shared.txt"), kFileModeReadWrite, 0));
    EXPECT_FALSE(reader.open(path("shared.txt"), kFileModeRead, 0));
    EXPECT_FALSE(readWholeFile(out, path("shared.txt")));
    char byte;
    EXPECT_FALSE(readFileRange(path("shared.txt"), &byte, 0, 1));
    // The size is answered even while a writer holds the file, unlike the reads above. "contents"
    // has eight bytes.
    EXPECT_EQ(getFileSize(path("shared.txt")), 8u);
    writer.close();
    EXPECT_TRUE(reader.open(path("shared.txt"), kFileModeRead, 0));
}

TEST_F(FileSystemTest, RetriedOpensWaitForTheHolderToLetGo) {
    write("busy.txt", "x");
    // Output still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    // The child tells the parent once it holds the file, and lets go a short while after the parent asks,
    // so that the parent's retried open meets the file still held and then free (the retries span 0.4 s).
    int held[2];
    int letGo[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(letGo), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through pipes and its exit code, since a failed assertion in it would not
    // reach the parent's test result.
    if (child == 0) {
        File holder;
        const char opened = holder.open(path("busy.txt"), kFileModeWrite, 0) ? 'h' : 'n';
        char asked = 0;
        // Blocks on the second pipe until the parent asks. The 50 ms wait that follows is well
        // inside the 0.4 s of the retries, so the holder lets go while the parent is still trying.
        const bool told = ::write(held[1], &opened, 1) == 1 && ::read(letGo[0], &asked, 1) == 1;
        ::usleep(50000);
        holder.close();
        ::_exit(told && opened == 'h' ? 0 : 1);
    }
    char opened = 0;
    ASSERT_EQ(::read(held[0], &opened, 1), 1);
    ASSERT_EQ(opened, 'h');
    File file;
    // Without the retry flag the open fails while the child holds the file. This has to come
    // before the parent asks for the release.
    EXPECT_FALSE(file.open(path("busy.txt"), kFileModeRead, 0));
    const char ask = 'g';
    ASSERT_EQ(::write(letGo[1], &ask, 1), 1);
    EXPECT_TRUE(file.open(path("busy.txt"), kFileModeRead, kFileOpenRetry));
    file.close();
    // The child ends with 0 only if it held the file and both pipe transfers worked, so a lock
    // that was never taken cannot pass unnoticed.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int descriptor : {held[0], held[1], letGo[0], letGo[1]}) {
        ::close(descriptor);
    }
}

TEST_F(FileSystemTest, WholeFilesAndRangesAreReadExactlyOrNotAtAll) {
    write("empty.bin", "");
    // Starts with old text, so an empty file has to clear it rather than leave it alone.
    String out("stale");
    EXPECT_TRUE(readWholeFile(out, path("empty.bin")));
    EXPECT_TRUE(out.empty());

    ASSERT_TRUE(writeWholeFile("0123456789", 10, path("ten.bin")));
    EXPECT_EQ(read("ten.bin"), "0123456789");
    EXPECT_EQ(getFileSize(path("ten.bin")), 10u);
    char buffer[16] = {};
    // The offset comes before the length. 6 + 4 is exactly the size of ten and passes; 8 + 4 is 12
    // and fails instead of giving the two bytes that exist.
    EXPECT_TRUE(readFileRange(path("ten.bin"), buffer, 6, 4));
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_FALSE(readFileRange(path("ten.bin"), buffer, 0, 11)); // longer than the file
    EXPECT_FALSE(readFileRange(path("ten.bin"), buffer, 8, 4));  // runs past the end
    EXPECT_FALSE(readFileRange(path("missing.bin"), buffer, 0, 1));
    // Zero is also the size of an empty file, so the size alone does not tell whether a file
    // exists.
    EXPECT_EQ(getFileSize(path("missing.bin")), 0u);
    EXPECT_EQ(getFileSize(scratch.path()), 0u);
    // Unlike the empty file above, a failed read must leave the caller's text untouched.
    out = "kept";
    EXPECT_FALSE(readWholeFile(out, path("missing.bin")));
    EXPECT_EQ(out, "kept");
    EXPECT_FALSE(writeWholeFile("x", 1, path("no/such/folder.bin")));
    // Shorter than the old ten bytes, so anything left of them would show in the next read.
    ASSERT_TRUE(writeWholeFile("ab", 2, path("ten.bin"))); // replaces
    EXPECT_EQ(read("ten.bin"), "ab");
}

TEST_F(FileSystemTest, CreateDirectoryMakesOnlyTheLastElement) {
    HostTestCapture capture;
    EXPECT_TRUE(createDirectory(path("made")));
    // A folder that already exists counts as success, while a file of that name, tried below, does
    // not.
    EXPECT_TRUE(createDirectory(path("made")));
    write("file", "x");
    EXPECT_FALSE(createDirectory(path("file")));
    EXPECT_FALSE(createDirectory(path("missing/child")));
    EXPECT_TRUE(capture.logged("Cannot create the folder '" + path("missing/child") + "'"));
    setBaseFolder(scratch.path());
    EXPECT_TRUE(createDirectory("relative"));
    EXPECT_TRUE(isDirectory(path("relative")));
}

TEST_F(FileSystemTest, ListingsSkipHiddenAndBackupEntriesAndRecurseOnRequest) {
    makeFolder("list");
    // Backup and thumbnail names are matched in any letter case, and the ending has to match
    // whole: "x.bakk" stays in the listing.
    for (const char* name :
         {"list/a.txt", "list/b~", "list/.hidden", "list/Thumbs.DB", "list/old.BAK", "list/x.bakk"}) {
        write(name, "x");
    }
    makeFolder("list/sub");
    write("list/sub/c.txt", "x");
    makeFolder("list/.git");
    write("list/.git/d.txt", "x");
    // The link leads to a folder. It is listed as an entry, but the recursive listing does not go
    // through it, so c.txt appears once.
    ASSERT_EQ(::symlink(path("list/sub").c_str(), path("list/link").c_str()), 0);

    EXPECT_EQ(list("list", false),
              (std::vector<std::string>{"list/a.txt", "list/link", "list/sub", "list/x.bakk"}));
    EXPECT_EQ(list("list", true), (std::vector<std::string>{"list/a.txt", "list/link", "list/sub",
                                                            "list/sub/c.txt", "list/x.bakk"}));
    PathSet set;
    set.insert(String("kept"));
    // The slash at the end must not be doubled in the results, or the lookup of c.txt below would
    // miss.
    EXPECT_TRUE(listDirectoryShallow(path("list/sub") + "/", set));
    EXPECT_EQ(set.size(), 2u); // a listing adds to the set
    EXPECT_TRUE(set.count(String(path("list/sub/c.txt").c_str())) == 1);
    EXPECT_FALSE(listDirectory("", set, false));
    EXPECT_FALSE(listDirectory(path("missing").c_str(), set, false));
    // The second argument can hide an entry whose name alone would be shown. "bak" without a dot
    // is an ordinary name.
    EXPECT_TRUE(isHiddenDirectoryEntry("visible", 0x2));
    EXPECT_FALSE(isHiddenDirectoryEntry("bak", 0));
}

TEST_F(FileSystemTest, RecursiveDeletionRemovesReadOnlyEntriesButNeverFollowsLinks) {
    makeFolder("keep");
    write("keep/precious.txt", "x");
    makeFolder("tree");
    makeFolder("tree/sub");
    write("tree/sub/locked.txt", "x");
    ASSERT_EQ(::chmod(path("tree/sub/locked.txt").c_str(), 0444), 0);
    // Removing an entry needs write permission on its folder, not on the file, so for an ordinary
    // user the deletion has to lift this mode before it can empty the folder.
    ASSERT_EQ(::chmod(path("tree/sub").c_str(), 0555), 0);
    write("tree/.hidden", "x");
    // Following this link would delete the contents of keep, which lies outside the tree.
    ASSERT_EQ(::symlink(path("keep").c_str(), path("tree/link").c_str()), 0);

    EXPECT_TRUE(deleteDirectoryTree(path("tree")));
    EXPECT_FALSE(exists("tree"));
    EXPECT_TRUE(exists("keep/precious.txt"));

    // Here the link is the path to be deleted, not something found inside a tree; again just the
    // link may go.
    ASSERT_EQ(::symlink(path("keep").c_str(), path("alias").c_str()), 0);
    EXPECT_TRUE(deletePath(path("alias")));
    EXPECT_FALSE(exists("alias"));
    EXPECT_TRUE(exists("keep/precious.txt"));
    EXPECT_FALSE(deleteDirectoryRecursive(""));
    EXPECT_FALSE(deleteDirectoryTree(path("missing")));
}

TEST_F(FileSystemTest, AFileHeldOpenFailsTheDeletionButTheRestGoes) {
    makeFolder("tree");
    write("tree/open.txt", "x");
    write("tree/other.txt", "x");
    makeFolder("tree/sub");
    write("tree/sub/more.txt", "x");
    File holder;
    ASSERT_TRUE(holder.open(path("tree/open.txt"), kFileModeReadWrite, 0));
    // A folder is in use as soon as a file inside it is held.
    EXPECT_TRUE(isPathInUse(path("tree")));
    EXPECT_TRUE(isPathInUse(path("tree/open.txt")));
    EXPECT_FALSE(isPathInUse(path("tree/other.txt")));

    // The deletion goes on past the held file and reports the failure at the end, so false does
    // not mean that nothing was removed.
    EXPECT_FALSE(deleteDirectoryTree(path("tree")));
    EXPECT_TRUE(exists("tree/open.txt"));
    EXPECT_FALSE(exists("tree/other.txt"));
    EXPECT_FALSE(exists("tree/sub"));
    EXPECT_FALSE(deletePath(path("tree/open.txt")));
    EXPECT_FALSE(moveFile(path("tree/open.txt"), path("moved.txt")));
    holder.close();

    // A reader shares deletion.
    ASSERT_TRUE(holder.open(path("tree/open.txt"), kFileModeRead, 0));
    // In use and deletable are separate questions: an open reader makes the first true without
    // preventing the deletion.
    EXPECT_TRUE(isPathInUse(path("tree/open.txt")));
    EXPECT_TRUE(deletePath(path("tree")));
    EXPECT_FALSE(exists("tree"));
    holder.close();
    // The path no longer exists by now, and a missing path is not in use.
    EXPECT_FALSE(isPathInUse(path("tree")));
}

TEST_F(FileSystemTest, MovesNeverReplaceAnExistingTarget) {
    write("from.txt", "from");
    write("to.txt", "to");
    // Refused, although a plain rename on this system would replace the target without a word.
    EXPECT_FALSE(moveFile(path("from.txt"), path("to.txt")));
    EXPECT_EQ(read("to.txt"), "to");
    EXPECT_TRUE(moveFile(path("from.txt"), path("moved.txt")));
    EXPECT_EQ(read("moved.txt"), "from");
    EXPECT_FALSE(exists("from.txt"));
    makeFolder("folder");
    write("folder/inside.txt", "x");
    // A folder moves as a whole, with its contents.
    EXPECT_TRUE(moveFile(path("folder"), path("renamed")));
    EXPECT_TRUE(exists("renamed/inside.txt"));
    EXPECT_FALSE(moveFile(path("missing"), path("elsewhere")));
}

TEST_F(FileSystemTest, AttributesKeepWhatThisSystemCanHold) {
    write("plain.txt", "x");
    write(".dotted", "x");
    makeFolder("folder");
    // The second argument holds the attributes to take away, the third those to add.
    EXPECT_TRUE(
        setFileAttributes(path("plain.txt"), 0, kFileAttributeTemporary | kFileAttributeNotContentIndexed));
    EXPECT_TRUE(setFileAttributes(path("plain.txt"), kFileAttributeTemporary, 0));
    EXPECT_TRUE(
        setFileAttributes(path("folder"), 0, kFileAttributeTemporary | kFileAttributeNotContentIndexed));
    // Hidden is the name's leading dot.
    EXPECT_FALSE(setFileAttributes(path("plain.txt"), 0, kFileAttributeHidden));
    // The name already has its dot, so there is nothing to change. Taking the attribute away would
    // need another name, and that is refused below.
    EXPECT_TRUE(setFileAttributes(path(".dotted"), 0, kFileAttributeHidden));
    EXPECT_FALSE(setFileAttributes(path(".dotted"), kFileAttributeHidden, 0));
    EXPECT_FALSE(setFileAttributes(path("missing"), 0, kFileAttributeTemporary));
    setBaseFolder(scratch.path());
    // A relative name is resolved against the base folder set just above.
    EXPECT_TRUE(setFileAttributes("plain.txt", 0, kFileAttributeNotContentIndexed));
}

TEST_F(FileSystemTest, TheExecutablePathIsCanonical) {
    const String exe = getExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/');
    EXPECT_EQ(exe.find("/./"), String::npos);
    EXPECT_EQ(exe.find("/../"), String::npos);
    EXPECT_TRUE(isRegularFile(exe));
    // Ties the folder to the path: the folder has no slash at the end, and the test program has to
    // be called test_system.
    EXPECT_EQ(getExecutableFolder() + "/test_system", exe);
}

namespace vireo {

// A replacing write goes through a temporary file beside the target and a rename: it leaves nothing but
// the target behind, and a write that fails part-way (a file size limit stands in for a full disk, in a
// child process) leaves the old file whole and no temporary file. The reading opens refuse a named pipe,
// a folder and a device at once, without waiting on them.
TEST_F(FileSystemTest, AReplacingWriteLeavesTheOldFileWhenItFailsAndNoTemporaryEither) {
    write("shot.png", "the old picture");
    const std::string fresh(5000, 'n');
    ASSERT_TRUE(replaceWholeFile(fresh.data(), static_cast<uint32_t>(fresh.size()), path("shot.png")));
    EXPECT_EQ(read("shot.png"), fresh);
    EXPECT_EQ(list("", false), std::vector<std::string>{"shot.png"});

    const std::string large(200000, 'l');
    const int result = boundedChildRun([&] {
        // By default the signal for passing the size limit ends the process. Ignored, it lets the
        // write fail with an error that replaceWholeFile can handle and clean up after.
        std::signal(SIGXFSZ, SIG_IGN);
        // Half of the 200000 bytes, so the write starts well and fails part-way. The limit is set
        // inside the child and so does not touch the later tests.
        const rlimit limit{100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return replaceWholeFile(large.data(), static_cast<uint32_t>(large.size()), path("shot.png")) ? 1 : 0;
    });
    EXPECT_EQ(result, 0) << "the write past the limit fails";
    EXPECT_EQ(read("shot.png"), fresh);
    EXPECT_EQ(list("", false), std::vector<std::string>{"shot.png"});
}

TEST_F(FileSystemTest, ReadingOpensRefuseAPipeAFolderOrADeviceWithoutWaiting) {
    // Nobody opens the writing end, so an ordinary blocking open for reading would wait here
    // without end.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    makeFolder("folder");
    // The device is a case of its own: /dev/zero opens at once but has no end, so reading the
    // whole of it would not finish.
    const struct {
        std::string path;
        const char* problem;
    } cases[] = {
        {path("pipe"), "is a named pipe, not a regular file"},
        {path("folder"), "is a folder, not a file"},
        {"/dev/zero", "is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Has to be in place before the opens below; finish() then tells whether one of them was
        // left waiting on the pipe.
        NamedPipeWatch watch(c.path);
        String bytes;
        EXPECT_FALSE(readWholeFile(bytes, c.path));
        File file;
        EXPECT_FALSE(file.open(c.path, kFileModeRead, 0));
        EXPECT_EQ(std::string(describeFileProblem(c.path).c_str()), c.problem);
        EXPECT_FALSE(watch.finish()) << "an open waited on the pipe";
    }
}

} // namespace vireo
