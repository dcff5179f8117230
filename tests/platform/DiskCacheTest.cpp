// The disk cache: entry keys and folder names; the information files read back as written, damaged ones
// refused without trusting their counts, 64-bit times kept past 2038, and a write killed (kill -9) at any
// moment leaving the old file or the new one; temporary folders removed unless marked and in use; the
// folder's clean-up worker deleting expired entries, and a delay set while it works reaching the folder's
// information file; room made by deleting the oldest entries past the
// size limit, never one in use.

#include "platform/DiskCache.h"
#include "core/containers/StringVector.h"
#include "core/paths/PathUtilities.h"
#include "platform/DiskCacheFiles.h"
#include "support/DiskCacheScratch.h"
#include "system/FileSystem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vireo {

namespace {

// Runs the disk cache against real files in a scratch folder and checks what is left on disk
// afterwards. The fixture empties the cache root before and after each test, and its helper builds
// entries of a chosen size and time. The information-file tests write exact text with this
// function and read it back through the cache's own readers. The folder tests build their entries
// first, then open the folder and wait until it is ready, because the clean-up runs on a worker
// and nothing about its result can be checked sooner.
void diskCacheTestWrite(const String& path, const char* text) {
    ASSERT_TRUE(writeWholeFile(text, static_cast<uint32_t>(std::strlen(text)), path.view())) << path.c_str();
}

} // namespace

class DiskCacheTestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty scratch path would be a prefix of any root, so the comparison below only means
        // something once this holds.
        ASSERT_FALSE(diskCacheTestScratch().empty());
        root = getCacheRootPath();
        // rfind with position 0 matches at the start of the string only, so the root has to lie
        // under the scratch folder, not merely contain its name.
        ASSERT_EQ(std::string(root.c_str()).rfind(diskCacheTestScratch(), 0), 0u) << root.c_str();
        // Remains of an earlier run would add entries to the index and bytes to the used size, so
        // the root is deleted and created anew.
        deletePath(root.view());
        ASSERT_TRUE(createDirectoryRecursive(root.view()));
    }
    void TearDown() override { deletePath(root.view()); }

    // An entry folder under folder with one file of size bytes and an information file of time.
    String makeEntry(const char* folder, const char* name, uint32_t size, int64_t time) {
        // The entry lies at folder/name under the cache root, and true asks for the path to be
        // created, which the two writes below rely on.
        const String entry = resolveCachePath(joinPath(folder, name).view(), true);
        std::string bytes(size, 'x');
        writeWholeFile(bytes.data(), size, joinPath(entry.view(), "data.pkg").view());
        // The time written here, not the file system's own, is what gives an entry its age: tests
        // pass now - 300 to make one the oldest.
        writeCacheEntryInfo(entry.view(), StringVector{String("data.pkg")}, time);
        return entry;
    }

    String root;
};

// ---- names ----

TEST(DiskCacheNames, EntryKeysDependOnTheUrlsFileNameBeforeTheCutAndOnTheVersion) {
    // The version is part of the key: the same URL with versions 0 and 5 gives two different keys,
    // both 40 characters long.
    const String plain = makeCacheEntryKey("http://host/path/bundle.vba", 0);
    const String versioned = makeCacheEntryKey("http://host/path/bundle.vba", 5);
    EXPECT_EQ(plain.size(), 40u);
    EXPECT_EQ(versioned.size(), 40u);
    EXPECT_NE(plain, versioned);
    // Host, path and query all differ here, yet the key is the same, because both URLs end in
    // bundle.vba once ?session=1 is cut off. Two servers offering a file of the same name and
    // version therefore share one entry.
    EXPECT_EQ(plain, makeCacheEntryKey("http://other/bundle.vba?session=1", 0));
    EXPECT_NE(plain, makeCacheEntryKey("http://host/path/bundle2.vba", 0));
}

TEST(DiskCacheNames, FolderNamesFollowTheCurrentAndTheLegacyRule) {
    // Under the current rule the slash and the question mark each become an underscore and another
    // joins the two names: A/B and C? give A_B_C_. The legacy rule keeps both characters, so the
    // same input yields a different folder.
    EXPECT_STREQ(makeCacheFolderNameFrom(String("A/B"), String("C?"), false).c_str(), "A_B_C_");
    EXPECT_STREQ(makeCacheFolderNameFrom(String("A/B"), String("C?"), true).c_str(), "A/__C?");
}

// ---- information files ----

struct DiskCacheEntryFileCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from the other cases' names.
    const char* name;
    const char* text;
    // Whether the reader is given a list to fill or a null pointer. The answer can depend on it: a
    // count of 0 is accepted without a list and refused with one.
    bool withNames;
    bool expected;
    // Checked for refused files too. It is 100 where the time was read before the refusal and -7
    // where the reader never got that far.
    int64_t expectedTime;
    std::vector<std::string> expectedNames;
};

class DiskCacheEntryFiles : public DiskCacheTestWorld,
                            public ::testing::WithParamInterface<DiskCacheEntryFileCase> {};

TEST_P(DiskCacheEntryFiles, EntryInformationReadsAsTheFileSays) {
    const String entry = resolveCachePath("folder/entry", true);
    diskCacheTestWrite(joinPath(entry.view(), kCacheInfoFileName), GetParam().text);
    // No case has -7 in its file, so finding it afterwards proves that the reader left the
    // caller's value alone.
    int64_t time = -7;
    StringVector names;
    EXPECT_EQ(readCacheEntryInfo(entry.view(), &time, GetParam().withNames ? &names : nullptr),
              GetParam().expected);
    EXPECT_EQ(time, GetParam().expectedTime);
    // Fatal on purpose: the loop below indexes the expected names by the size of the list that was
    // read.
    ASSERT_EQ(names.size(), GetParam().expectedNames.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(std::string(names[i].c_str()), GetParam().expectedNames[i]);
    }
}

// The lines are a negative number, the time, the count and then the names. For "-1\n100\n2\na\n"
// the time becomes 100 and the list gets two places, but only "a" is there to fill them, so the
// second stays empty and the read fails. A caller must therefore go by the result, since the
// outputs may already be changed on failure.
INSTANTIATE_TEST_SUITE_P(
    Files, DiskCacheEntryFiles,
    ::testing::Values(
        DiskCacheEntryFileCase{"Complete", "-1\n100\n2\na\nb\n", true, true, 100, {"a", "b"}},
        DiskCacheEntryFileCase{"OneNameMissing", "-1\n100\n2\na\n", true, false, 100, {"a", ""}},
        DiskCacheEntryFileCase{"FirstLineNotNegative", "0\n100\n1\na\n", true, false, -7, {}},
        DiskCacheEntryFileCase{"NoFilesWithoutNames", "-1\n100\n0\n", false, true, 100, {}},
        DiskCacheEntryFileCase{"NoFilesWithNames", "-1\n100\n0\n", true, false, 100, {}},
        DiskCacheEntryFileCase{"EmptyLinesSkipped", "-1\n\n5\n1\n\nx\n", true, true, 5, {"x"}},
        // A file of one line has no time to read.
        DiskCacheEntryFileCase{"OneLine", "-1\n", true, false, -7, {}},
        // Times after 2038 stay 64-bit.
        DiskCacheEntryFileCase{"TimeAfter2038", "-1\n4102444800\n1\na\n", true, true, 4102444800, {"a"}}),
    [](const ::testing::TestParamInfo<DiskCacheEntryFileCase>& info) {
        return std::string(info.param.name);
    });

// The count claims two billion names in a file of 20 bytes. The read must fail for the missing
// names, and the list may have grown only in proportion to the file, here to 32 places at most,
// with the one real name still in front. The null time pointer shows that the time is optional.
TEST_F(DiskCacheTestWorld, HugeCountsSizeTheListOnlyByTheFile) {
    const String entry = resolveCachePath("folder/entry", true);
    diskCacheTestWrite(joinPath(entry.view(), kCacheInfoFileName), "-1\n100\n2000000000\na\n");
    StringVector names;
    EXPECT_FALSE(readCacheEntryInfo(entry.view(), nullptr, &names));
    EXPECT_LE(names.size(), 32u);
    EXPECT_STREQ(names[0].c_str(), "a");
}

TEST_F(DiskCacheTestWorld, FolderInformationKeepsExpiriesAfter2038AndReadsOneLine) {
    const String folder = resolveCachePath("folder", true);
    // 4102444800 is above 2147483647, the largest signed 32-bit value; squeezed through 32 bits it
    // would come back as -192522496.
    ASSERT_TRUE(writeCacheFolderInfo(folder.view(), 4102444800, 17));
    int64_t expiry = 0;
    int64_t oldest = 0;
    EXPECT_TRUE(readCacheFolderInfo(folder.view(), &expiry, &oldest));
    EXPECT_EQ(expiry, 4102444800);
    EXPECT_EQ(oldest, 17);
    // A file of a single line still gives the expiry when the second value is not asked for. Text
    // that is no number is refused, even with a valid second line.
    diskCacheTestWrite(joinPath(folder.view(), kCacheInfoFileName), "12345\n");
    EXPECT_TRUE(readCacheFolderInfo(folder.view(), &expiry, nullptr));
    EXPECT_EQ(expiry, 12345);
    diskCacheTestWrite(joinPath(folder.view(), kCacheInfoFileName), "garbage\n0\n");
    EXPECT_FALSE(readCacheFolderInfo(folder.view(), &expiry, nullptr));
}

TEST_F(DiskCacheTestWorld, AWriteKilledAtAnyMomentLeavesTheOldFileOrTheNewOne) {
    const String entry = resolveCachePath("folder/killed", true);
    const StringVector shortList{String("a")};
    // 400 names of 60 characters make a file of more than 24000 bytes against a few for the short
    // list, so the two versions differ plainly in length and a mixture of them would show.
    StringVector longList;
    for (int i = 0; i < 400; ++i) {
        longList.pushBack(String(std::string(60, static_cast<char>('a' + i % 26)).c_str()));
    }
    for (int round = 0; round < 40; ++round) {
        // The pipe lets the parent wait until the child has finished one write. Without it the
        // kill could come before any file exists, and the read below would fail for the wrong
        // reason.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            // The first complete write is signalled; then the two versions alternate until the kill.
            writeCacheEntryInfo(entry.view(), shortList, 1);
            const char byte = 1;
            (void)!write(ready[1], &byte, 1);
            // Odd times go with the short list and even ones with the long list, the first write
            // with time 1 included. The loop has no end, so the child never returns into the test
            // framework.
            for (int64_t i = 2;; ++i) {
                writeCacheEntryInfo(entry.view(), (i & 1) != 0 ? shortList : longList, i);
            }
        }
        // With the parent's copy of the write end closed, a child that dies early makes read
        // return 0 instead of leaving it waiting forever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        // The kill lands at a different moment of a write each round.
        for (int spin = 0; spin < round * 20000; ++spin) {
            // The empty asm statement keeps the compiler from removing the loop. The wait grows
            // from 0 turns in the first round to 780000 in the last.
            asm volatile("");
        }
        kill(child, SIGKILL);
        int status = 0;
        // Reaps the child, and makes sure that no writer is left when the file is read.
        waitpid(child, &status, 0);
        int64_t time = 0;
        StringVector names;
        ASSERT_TRUE(readCacheEntryInfo(entry.view(), &time, &names)) << round;
        EXPECT_TRUE(names.size() == shortList.size() || names.size() == longList.size()) << names.size();
        // The length of the list and the parity of the time must come from the same write: 400
        // names with an odd time would be a mixture of both versions, even though each part reads
        // well.
        EXPECT_EQ(names.size() == longList.size(), (time & 1) == 0) << time;
    }
}

TEST_F(DiskCacheTestWorld, CreatingAPathFailsWhereAFileStandsInTheWay) {
    diskCacheTestWrite(joinPath(root.view(), "blocker"), "x");
    // A plain file cannot have a folder inside it, so creation fails and is reported as an empty
    // path. The second call shows that an ordinary path of the same depth works.
    EXPECT_TRUE(resolveCachePath("blocker/inner", true).empty());
    EXPECT_FALSE(resolveCachePath("fine/inner", true).empty());
}

TEST_F(DiskCacheTestWorld, StaleTemporaryFoldersGoUnlessMarkedAndInUse) {
    const String unmarked = makeTemporaryCachePath();
    const String markedIdle = makeTemporaryCachePath();
    const String markedBusy = makeTemporaryCachePath();
    ASSERT_FALSE(unmarked.empty());
    diskCacheTestWrite(joinPath(unmarked.view(), "file"), "partial");
    diskCacheTestWrite(joinPath(markedIdle.view(), kCacheMarkerFileName), "");
    File marker;
    // Opening for writing creates the marker, and the File keeps it open during the clean-up. Here
    // the marker itself is the file in use.
    ASSERT_TRUE(marker.open(joinPath(markedBusy.view(), kCacheMarkerFileName).view(), kFileModeWrite, 0));
    removeStaleTemporaryFolders();
    EXPECT_FALSE(isDirectory(unmarked.view()));
    EXPECT_FALSE(isDirectory(markedIdle.view()));
    EXPECT_TRUE(isDirectory(markedBusy.view()));
}

// A temporary folder stays only when its marker is a regular file and some file inside is in use; what a
// folder holds in use does not keep it when its marker is missing or is a folder.
struct TemporaryFolderCase {
    const char* name;
    enum Marker { kNone, kFile, kFolder, kPipe } marker;
    // Concerns partial.pkg, not the marker, so that being marked and being in use can vary
    // separately.
    bool fileInUse;
    bool kept;
};

class StaleTemporaryFolder : public DiskCacheTestWorld,
                             public ::testing::WithParamInterface<TemporaryFolderCase> {};

TEST_P(StaleTemporaryFolder, StaysOnlyWithARegularMarkerAndAFileInUse) {
    const TemporaryFolderCase& c = GetParam();
    const String folder = makeTemporaryCachePath();
    ASSERT_FALSE(folder.empty());
    const String marker = joinPath(folder.view(), kCacheMarkerFileName);
    if (c.marker == TemporaryFolderCase::kFile) {
        diskCacheTestWrite(marker, "");
    } else if (c.marker == TemporaryFolderCase::kFolder) {
        ASSERT_TRUE(createDirectoryRecursive(marker.view()));
    } else if (c.marker == TemporaryFolderCase::kPipe) {
        // A named pipe exists under the marker's name without being a regular file or a folder, so
        // a check for mere existence would wrongly accept it.
        ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
    }
    const String partial = joinPath(folder.view(), "partial.pkg");
    diskCacheTestWrite(partial, "partial");
    // Declared outside the condition so that the file stays open until the clean-up has run.
    File open;
    if (c.fileInUse) {
        ASSERT_TRUE(open.open(partial.view(), kFileModeWrite, 0));
        // Proves that the folder really counts as in use; otherwise its removal could come from an
        // undetected open file and not from the bad marker.
        ASSERT_TRUE(isPathInUse(folder.view()));
    }
    removeStaleTemporaryFolders();
    EXPECT_EQ(isDirectory(folder.view()), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleTemporaryFolder,
    ::testing::Values(
        TemporaryFolderCase{"NoMarkerAndAFileInUse", TemporaryFolderCase::kNone, true, false},
        TemporaryFolderCase{"MarkerIsAFolderAndAFileInUse", TemporaryFolderCase::kFolder, true, false},
        TemporaryFolderCase{"MarkerIsAPipeAndAFileInUse", TemporaryFolderCase::kPipe, true, false},
        TemporaryFolderCase{"MarkerAndNothingOpen", TemporaryFolderCase::kFile, false, false},
        TemporaryFolderCase{"MarkerAndAFileInUse", TemporaryFolderCase::kFile, true, true}),
    [](const ::testing::TestParamInfo<TemporaryFolderCase>& info) { return std::string(info.param.name); });

// ---- folders ----

TEST_F(DiskCacheTestWorld, TheWorkerDeletesEntriesUnusedForLongerThanTheDelay) {
    const int64_t day = 86400;
    // 151 and 149 days lie on either side of the 150-day delay, which applies here without being
    // set. The first entry must go and the second stay.
    const String old = makeEntry("games", "old", 10, getCurrentTime() - 151 * day);
    const String recent = makeEntry("games", "recent", 20, getCurrentTime() - 149 * day);
    DiskCacheFolder folder;
    folder.open("games", true);
    folder.waitUntilReady();
    EXPECT_TRUE(folder.isReady());
    EXPECT_FALSE(isDirectory(old.view()));
    EXPECT_TRUE(isDirectory(recent.view()));
    const DynamicArray<CacheIndexRecord> index = folder.copyIndex();
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].entryPath, recent);
    // The used size counts everything in the entry's folder, so the expected value is measured
    // from the disk and not taken from the 20 bytes of data.pkg.
    EXPECT_EQ(folder.getUsedBytes(), static_cast<int64_t>(getDirectorySize(recent.view())));
}

TEST_F(DiskCacheTestWorld, MakingRoomDeletesTheOldestEntriesButNeverOneInUse) {
    const int64_t now = getCurrentTime();
    const String oldest = makeEntry("games", "a", 40, now - 300);
    const String middle = makeEntry("games", "b", 30, now - 200);
    const String newest = makeEntry("games", "c", 20, now - 100);
    DiskCacheFolder folder;
    folder.open("games", true);
    folder.waitUntilReady();
    const int64_t used = folder.getUsedBytes();
    // Leaves exactly 10 bytes free. Making room for 40 then needs 30 more, which the middle
    // entry's data alone provides, so the newest entry need not go.
    folder.setLimits(used + 10, used + 10);
    // The oldest entry is in use: it stays, the next oldest goes.
    File held;
    ASSERT_TRUE(held.open(joinPath(oldest.view(), "data.pkg").view(), kFileModeReadWrite, 0));
    EXPECT_TRUE(folder.makeRoom(40));
    EXPECT_TRUE(isDirectory(oldest.view()));
    EXPECT_FALSE(isDirectory(middle.view()));
    EXPECT_TRUE(isDirectory(newest.view()));
    // Nothing more can go but the newest; asking for more than that frees fails after deleting it.
    EXPECT_FALSE(folder.makeRoom(static_cast<uint32_t>(used)));
    EXPECT_TRUE(isDirectory(oldest.view()));
    held.close();
    EXPECT_TRUE(folder.makeRoom(static_cast<uint32_t>(used)));
    EXPECT_FALSE(isDirectory(oldest.view()));
    EXPECT_EQ(folder.getUsedBytes(), 0);
}

TEST_F(DiskCacheTestWorld, MakingRoomOnAnEmptyIndexDeletesNothing) {
    DiskCacheFolder folder;
    folder.open("games", false);
    folder.setLimits(100, 100);
    // With nothing stored the limit itself is the boundary: a request of exactly 100 bytes fits,
    // 101 can never fit.
    EXPECT_TRUE(folder.makeRoom(100));
    EXPECT_FALSE(folder.makeRoom(101));
}

TEST_F(DiskCacheTestWorld, TouchingMovesARecordOnlyForTheExactPath) {
    const int64_t now = getCurrentTime();
    const String first = makeEntry("games", "first", 1, now - 200);
    makeEntry("games", "second", 1, now - 100);
    DiskCacheFolder folder;
    folder.open("games", true);
    folder.waitUntilReady();
    std::string differentCase = first.c_str();
    // Turns the final "first" into "firsT", a path that differs in case only and must not match
    // the record.
    differentCase.back() = 'T';
    folder.touchEntry(differentCase, now);
    ASSERT_EQ(folder.copyIndex().size(), 2u);
    // The index runs from the least to the most recently used entry. The unmatched touch leaves
    // this record at position 0, and the exact one moves it to the end, position 1.
    EXPECT_EQ(folder.copyIndex()[0].entryPath, first);
    folder.touchEntry(first.view(), now);
    EXPECT_EQ(folder.copyIndex()[1].entryPath, first);
}

TEST_F(DiskCacheTestWorld, ADelaySetWhileTheWorkerIndexesIsTheExpiryTheFolderKeeps) {
    const int64_t now = getCurrentTime();
    // 32 entries give the worker something to index while this thread sets the delay. All are
    // seconds old, so none expires.
    for (int i = 0; i < 32; ++i) {
        makeEntry("games", ("entry" + std::to_string(i)).c_str(), 1, now - i);
    }
    DiskCacheFolder folder;
    folder.open("games", true);
    // The worker writes the folder's information when it has indexed it; the delay set meanwhile on this
    // thread must be the expiry that file ends with.
    folder.setExpirationDelay(3600);
    folder.waitUntilReady();
    int64_t stored = 0;
    ASSERT_TRUE(readCacheFolderInfo(folder.pathFor("", false).view(), &stored, nullptr));
    EXPECT_EQ(stored, folder.getExpiry());
    // The expiry is the time at which the delay was set plus 3600, so it must lie between the
    // clock readings taken before and after.
    EXPECT_GE(stored, now + 3600);
    EXPECT_LE(stored, getCurrentTime() + 3600);
}

TEST_F(DiskCacheTestWorld, TheDelayIsClampedToOneHundredFiftyDays) {
    DiskCacheFolder folder;
    folder.open("games", false);
    // 20000000 seconds are about 231 days; the result is 150 * 86400 = 12960000.
    folder.setExpirationDelay(20000000);
    EXPECT_EQ(folder.getExpirationDelay(), 12960000);
}

TEST_F(DiskCacheTestWorld, ExpiredFoldersAreDeletedButNotTheOneInUse) {
    const String expired = resolveCachePath("expired", true);
    // An expiry of 1000 seconds after the epoch is long past. Both folders get it, so only being
    // the application's own folder can save the second one.
    ASSERT_TRUE(writeCacheFolderInfo(expired.view(), 1000, 0));
    // The folder the cache takes for this application (no settings: the empty names).
    const String current = resolveCachePath(makeCacheFolderName(false).view(), true);
    ASSERT_TRUE(writeCacheFolderInfo(current.view(), 1000, 0));
    // Both folders have to be on disk before this line, as creating the cache is the only step
    // that can delete them.
    DiskCache cache;
    EXPECT_FALSE(isDirectory(expired.view()));
    EXPECT_TRUE(isDirectory(current.view()));
}

} // namespace vireo
