/*
 * Drives the registry-style calls of the settings store against a real folder tree and checks both
 * the returned codes and what lies on disk. The fixture points XDG_CONFIG_HOME into a scratch
 * folder before a test body runs, so a key path such as Games\Acme becomes a folder under
 * config/vireo, and its values land in that folder's .values file. Free helper functions build
 * values files byte by byte, correct or damaged, so the reading side can be tested apart from the
 * writing side. Error reports gather in the fixture's capture and are counted, so a test has to
 * allow for those of its earlier calls or clear the capture first.
 */
#include "host/SettingsStore.h"
#include "core/hash/MurmurHash.h"
#include "host/HostErrors.h"
#include "host/HostTestSupport.h"
#include "host/SystemInfo.h"
#include "support/HangGuards.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vireo;
using namespace vireo::host;

namespace {

// Follows symbolic links. A path that cannot be examined also gives false, so the answer does not
// tell a missing path from a plain file.
bool settingsTestIsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Hidden names are listed too, which matters because the values file starts with a dot. A folder
// that cannot be opened gives the empty set, the same as an empty folder.
std::set<std::string> settingsTestEntries(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names.insert(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

// Replaces the whole file. The stream is closed on return, so the bytes are visible to the next
// call of the store; a failed write is not reported here.
void settingsTestWrite(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends the lowest byte first whatever the byte order of the machine: 0x10000000 becomes the
// bytes 00 00 00 10.
void settingsTestPut32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// The strings are written exactly as they stand, with no terminator added, so text data must bring
// its own and a name may contain a zero byte.
struct SettingsTestRecord {
    std::string name;
    uint32_t type;
    std::string data;
};

// A values file as the store writes it, with a correct checksum unless told otherwise.
std::string settingsTestImage(const std::vector<SettingsTestRecord>& records, uint32_t version = 1,
                              int64_t count = -1) {
    std::string image("VRSETKEY", 8);
    settingsTestPut32(image, version);
    // A negative count means the true number of records. The parameter is 64 bits wide so that
    // every 32-bit count can still be given and written as it is, even one that disagrees with the
    // records.
    settingsTestPut32(image,
                      count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(records.size()));
    // A record is three 32-bit fields followed by name and data without padding. {"old",
    // REG_DWORD, "abcd"} takes 12 + 3 + 4 = 19 bytes; with the 16-byte header and the checksum the
    // file has 39.
    for (const SettingsTestRecord& r : records) {
        settingsTestPut32(image, static_cast<uint32_t>(r.name.size()));
        settingsTestPut32(image, r.type);
        settingsTestPut32(image, static_cast<uint32_t>(r.data.size()));
        image += r.name;
        image += r.data;
    }
    // The checksum covers every byte before it, signature and header included, so it has to be
    // appended last.
    settingsTestPut32(image, murmurHash2A(image.data(), image.size(), 0));
    return image;
}

// Seals a hand-made body with a matching checksum, so that a malformed file gets past the checksum
// test and fails at the check the case is about.
std::string settingsTestWithChecksum(std::string body) {
    settingsTestPut32(body, murmurHash2A(body.data(), body.size(), 0));
    return body;
}

} // namespace

// Every test gets a settings folder of its own under a scratch folder.
class SettingsStoreTest : public testing::Test {
protected:
    // The config folder is only named here, not created. The system branch test relies on that
    // when it expects the scratch folder to be empty at its end.
    SettingsStoreTest() : config(scratch.path() + "/config"), xdg("XDG_CONFIG_HOME", config.c_str()) {}

    // Takes forward slashes and names already in their encoded form, since it does no encoding
    // itself.
    std::string keyFolder(const std::string& relative) const { return config + "/vireo/" + relative; }

    // Also opens a key that exists, which tests use to get a second handle with other rights. A
    // failure is recorded but does not stop the test, and the caller has to close the handle.
    RegistryKey create(const char* path, uint32_t access = KEY_ALL_ACCESS) {
        RegistryKey key = 0;
        EXPECT_EQ(regCreateKey(HKEY_CURRENT_USER, path, access, &key, nullptr), ERROR_SUCCESS) << path;
        return key;
    }

    // The value is stored as the four bytes it has in memory, so a check has to compare with the
    // same in-memory form.
    static int32_t setDword(RegistryKey key, const char* name, uint32_t value) {
        return regSetValue(key, name, REG_DWORD, reinterpret_cast<const uint8_t*>(&value), 4);
    }
    // The terminator counts as data: "abcdef" is stored as 7 bytes.
    static int32_t setText(RegistryKey key, const char* name, const std::string& text) {
        return regSetValue(key, name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                           static_cast<uint32_t>(text.size() + 1));
    }
    // The value's bytes, or "<error N>".
    static std::string query(RegistryKey key, const char* name, uint32_t* type = nullptr) {
        // Two calls are made: the first has no buffer and only learns the length, the second
        // fetches the bytes. An error from either becomes text, so one string comparison covers
        // both value and failure.
        uint32_t size = 0;
        int32_t code = regQueryValue(key, name, type, nullptr, &size);
        if (code != ERROR_SUCCESS) {
            return "<error " + std::to_string(code) + ">";
        }
        std::string bytes(size, '\0');
        code = regQueryValue(key, name, type, reinterpret_cast<uint8_t*>(bytes.data()), &size);
        // size went in as the capacity and came back as the value's length, so the string is cut
        // to what the second call reported.
        return code == ERROR_SUCCESS ? bytes.substr(0, size) : "<error " + std::to_string(code) + ">";
    }

    // The order of declaration matters: config is built from scratch and xdg from config.
    // Destruction runs the other way, so the scratch folder outlives everything that refers to it.
    HostTestScratch scratch;
    std::string config;
    HostTestEnvironment xdg;
    HostTestCapture capture;
};

TEST_F(SettingsStoreTest, KeysAreFoldersAndValuesOutliveTheirHandles) {
    RegistryKey key = 0;
    uint32_t disposition = 0;
    // One call makes the missing parents as well; Games\Acme is opened as a key of its own further
    // down.
    ASSERT_EQ(regCreateKey(HKEY_CURRENT_USER, "Games\\Acme\\Rocket", KEY_ALL_ACCESS, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_TRUE(settingsTestIsFolder(keyFolder("Games/Acme/Rocket")));
    EXPECT_EQ(setDword(key, "width", 1280), ERROR_SUCCESS);
    EXPECT_EQ(setText(key, "name", "Player One"), ERROR_SUCCESS);
    EXPECT_EQ(setDword(key, "width", 1920), ERROR_SUCCESS); // replaces
    EXPECT_EQ(regCloseKey(key), ERROR_SUCCESS);
    // One values file and nothing else: the temporary files were renamed over it.
    EXPECT_EQ(settingsTestEntries(keyFolder("Games/Acme/Rocket")), std::set<std::string>{".values"});

    // The same creating call on an existing key opens it and says so through the disposition. Read
    // access is enough for that.
    ASSERT_EQ(regCreateKey(HKEY_CURRENT_USER, "Games\\Acme\\Rocket", KEY_READ, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    regCloseKey(key);
    // Opens the key in two steps, through a handle to its parent, to show that a relative path
    // leads to the same folder as the full one.
    ASSERT_EQ(regOpenKey(HKEY_CURRENT_USER, "Games\\Acme", KEY_READ, &key), ERROR_SUCCESS);
    RegistryKey product = 0;
    ASSERT_EQ(regOpenKey(key, "Rocket", KEY_READ, &product), ERROR_SUCCESS);
    uint32_t type = 0;
    const uint32_t width = 1920;
    EXPECT_EQ(query(product, "width", &type), std::string(reinterpret_cast<const char*>(&width), 4));
    EXPECT_EQ(type, REG_DWORD);
    // The length 11 takes in the literal's terminator: ten characters and the zero byte that
    // setText stored.
    EXPECT_EQ(query(product, "name", &type), std::string("Player One", 11));
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(query(product, "Width"), "<error 2>"); // names are compared byte for byte
    regCloseKey(product);
    regCloseKey(key);
    EXPECT_EQ(capture.reports(), 0) << capture.allReports();
}

TEST_F(SettingsStoreTest, QueriesFollowTheBufferRules) {
    const RegistryKey key = create("Q");
    ASSERT_EQ(setText(key, "text", "abcdef"), ERROR_SUCCESS);
    ASSERT_EQ(setDword(key, nullptr, 7), ERROR_SUCCESS); // the default value

    uint32_t type = 0;
    uint32_t size = 0;
    // A null buffer with a size pointer asks for the length alone. size was 0 and becomes 7, six
    // letters and the terminator, without ERROR_MORE_DATA.
    EXPECT_EQ(regQueryValue(key, "text", &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 7u);
    // Filled with 9 beforehand so that even a partial copy would show.
    uint8_t small[3] = {9, 9, 9};
    size = sizeof(small);
    EXPECT_EQ(regQueryValue(key, "text", &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(small[0], 9); // nothing copied
    // A buffer without a size pointer is refused, as its capacity is unknown. With neither pointer
    // the call just tells whether the value exists.
    EXPECT_EQ(regQueryValue(key, "text", &type, small, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(regQueryValue(key, "text", nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(regQueryValue(key, "absent", nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // An empty name and a null name both mean the default value, the 4-byte one set above.
    EXPECT_EQ(query(key, ""), query(key, nullptr));
    EXPECT_EQ(query(key, "").size(), 4u);
    regCloseKey(key);
}

TEST_F(SettingsStoreTest, AccessRightsAndHandlesAreChecked) {
    // Rights belong to the handle, not to the key: both handles name one key and differ in what
    // they may do. KEY_READ is enough to create the key here.
    RegistryKey readOnly = create("Access", KEY_READ);
    RegistryKey writeOnly = create("Access", KEY_WRITE);
    EXPECT_EQ(setDword(readOnly, "v", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(regDeleteValue(readOnly, "v"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(setDword(writeOnly, "v", 1), ERROR_SUCCESS);
    // Write access does not include reading; error 5 is ERROR_ACCESS_DENIED. The value is there
    // all the same, as the reading handle shows next.
    EXPECT_EQ(query(writeOnly, "v"), "<error 5>");
    EXPECT_EQ(query(readOnly, "v").size(), 4u);

    EXPECT_EQ(regCloseKey(readOnly), ERROR_SUCCESS);
    // After the first close the handle is dead for closing, querying and setting alike; error 6 is
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(regCloseKey(readOnly), ERROR_INVALID_HANDLE);
    EXPECT_EQ(query(readOnly, "v"), "<error 6>");
    EXPECT_EQ(setDword(readOnly, "v", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(setDword(RegistryKey(42), "v", 1), ERROR_INVALID_HANDLE);
    // Set to 7 beforehand to show that a failed open writes 0 to the handle instead of leaving it
    // as it was.
    RegistryKey missing = 7;
    EXPECT_EQ(regOpenKey(HKEY_CURRENT_USER, "Access\\Nothing", KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(regOpenKey(writeOnly, "Nothing", KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(regCreateKey(HKEY_CURRENT_USER, "x", KEY_READ, nullptr, nullptr), ERROR_INVALID_PARAMETER);
    regCloseKey(writeOnly);
}

TEST_F(SettingsStoreTest, KeyPathElementsAreEncodedSoNoNameLeavesItsFolder) {
    struct Case {
        const char* element;
        const char* folder;
    };
    // A slash, a leading dot, a percent sign and control characters turn into % and two hex
    // digits, while spaces, UTF-8 bytes and later dots stay. Encoding the first dot is enough to
    // keep ".." from meaning the parent folder, and encoding % keeps "50%" apart from an escape.
    const Case cases[] = {
        {"a/b", "a%2Fb"},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"50%", "50%25"},
        {"tab\tnew\x7f", "tab%09new%7F"},
        {"caf\xC3\xA9 bar", "caf\xC3\xA9 bar"},
        {"mid.dle.", "mid.dle."},
    };
    for (const Case& c : cases) {
        const std::string path = std::string("Enc\\") + c.element;
        regCloseKey(create(path.c_str()));
        EXPECT_TRUE(settingsTestIsFolder(keyFolder(std::string("Enc/") + c.folder))) << c.element;
    }
    // The count shows that no two elements shared a folder and that nothing extra was left beside
    // them.
    EXPECT_EQ(settingsTestEntries(keyFolder("Enc")).size(), std::size(cases));
    // Empty elements are skipped.
    regCloseKey(create("\\Skip\\\\Empty\\"));
    EXPECT_TRUE(settingsTestIsFolder(keyFolder("Skip/Empty")));
    // An element too long for a folder name.
    RegistryKey key = 0;
    // The limit applies to the encoded name. Each slash becomes the three characters %2F, so 86 of
    // them need 258 bytes, more than the usual 255 of a file name, though 86 plain letters would
    // fit.
    const std::string tooLong = "Enc\\" + std::string(86, '/');
    EXPECT_EQ(regCreateKey(HKEY_CURRENT_USER, tooLong.c_str(), KEY_ALL_ACCESS, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    // None of the names above, "a/b" and ".." included, made anything outside the config folder.
    EXPECT_EQ(settingsTestEntries(scratch.path()), std::set<std::string>{"config"});
}

TEST_F(SettingsStoreTest, DeletingATreeRemovesTheKeyAndEverythingBelowItAtOnce) {
    // Handles to the key and to its subkey stay open across the deletion, so both can be tried
    // afterwards.
    const RegistryKey deep = create("Tree\\Branch\\Leaf");
    ASSERT_EQ(setDword(deep, "v", 1), ERROR_SUCCESS);
    const RegistryKey branch = create("Tree\\Branch");
    ASSERT_EQ(setDword(branch, "v", 2), ERROR_SUCCESS);
    const RegistryKey tree = create("Tree");

    EXPECT_EQ(regDeleteTree(tree, "Branch"), ERROR_SUCCESS);
    EXPECT_EQ(settingsTestEntries(keyFolder("Tree")), std::set<std::string>{}); // no remains either
    // Handles to deleted keys fail instead of bringing them back.
    EXPECT_EQ(query(branch, "v"), "<error 1018>");
    // Error 1018 above is this same ERROR_KEY_DELETED. A write through the deeper handle must not
    // make its folder again, which the next check confirms.
    EXPECT_EQ(setDword(deep, "v", 3), ERROR_KEY_DELETED);
    EXPECT_FALSE(settingsTestIsFolder(keyFolder("Tree/Branch")));
    RegistryKey again = 0;
    EXPECT_EQ(regOpenKey(HKEY_CURRENT_USER, "Tree\\Branch", KEY_READ, &again), ERROR_FILE_NOT_FOUND);

    EXPECT_EQ(regDeleteTree(tree, "Branch"), ERROR_FILE_NOT_FOUND);
    // An empty or null path would mean the handle's own key, and that is refused. The key stays
    // usable, as the write below shows.
    EXPECT_EQ(regDeleteTree(tree, ""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(regDeleteTree(tree, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(setDword(tree, "still", 1), ERROR_SUCCESS);
    EXPECT_EQ(regDeleteValue(tree, "still"), ERROR_SUCCESS);
    EXPECT_EQ(regDeleteValue(tree, "still"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(query(tree, "still"), "<error 2>");
    for (RegistryKey key : {deep, branch, tree}) {
        regCloseKey(key);
    }
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The image is the complete content of a values file.
struct SettingsCorruptCase {
    const char* name;
    std::string image;
    const char* reason; // part of the reported reason
};

// Found by gtest through argument-dependent lookup; without it a failing case would be printed as
// raw bytes.
void PrintTo(const SettingsCorruptCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsStoreCorruptTest : public SettingsStoreTest,
                                 public testing::WithParamInterface<SettingsCorruptCase> {};

TEST_P(SettingsStoreCorruptTest, ACorruptValuesFileIsReportedIgnoredAndReplacedByTheNextChange) {
    const SettingsCorruptCase& c = GetParam();
    // The key comes first because its folder has to exist before the file can be put there. The
    // open handle still sees the damaged file, so values are read from disk at the query.
    const RegistryKey key = create("Corrupt");
    settingsTestWrite(keyFolder("Corrupt/.values"), c.image);

    // Error 1009 is ERROR_BADDB, which keeps a damaged file apart from a value that is simply
    // missing.
    EXPECT_EQ(query(key, "old"), "<error 1009>");
    EXPECT_EQ(capture.errors("corrupt"), 1) << capture.allReports();
    EXPECT_EQ(capture.errors(c.reason), 1) << capture.allReports();

    capture.clear();
    EXPECT_EQ(setDword(key, "new", 5), ERROR_SUCCESS);
    EXPECT_EQ(capture.errors("replaced"), 1) << capture.allReports();
    EXPECT_EQ(query(key, "new").size(), 4u);
    // The change started from an empty set of values, so "old" is now missing (error 2) and no
    // longer unreadable, even in the cases whose damaged file held a record of that name.
    EXPECT_EQ(query(key, "old"), "<error 2>");
    regCloseKey(key);
}

namespace {

// The header announces 0x10000000 records and none follow. At 12 bytes for each record's fixed
// fields they would need 3 GiB, so the count alone shows that the file is wrong.
std::string settingsCorruptCountTooLarge() {
    std::string body("VRSETKEY", 8);
    settingsTestPut32(body, 1);
    settingsTestPut32(body, 0x10000000);
    return settingsTestWithChecksum(body);
}

// Writes one record with the lengths as told and the tail as given, name bytes first, so either
// length can claim more than the file holds.
std::string settingsCorruptRecord(uint32_t nameLength, uint32_t dataLength, const std::string& tail) {
    std::string body("VRSETKEY", 8);
    settingsTestPut32(body, 1);
    settingsTestPut32(body, 1);
    settingsTestPut32(body, nameLength);
    settingsTestPut32(body, REG_DWORD);
    settingsTestPut32(body, dataLength);
    body += tail;
    return settingsTestWithChecksum(body);
}

std::string settingsCorruptFlippedByte() {
    std::string image = settingsTestImage({{"old", REG_DWORD, "abcd"}});
    // The header ends at byte 16 and the name length at byte 20, so this changes the record's type
    // field. The checksum is not worked out again and no longer matches.
    image[20] ^= 0x40;
    return image;
}

std::string settingsCorruptTrailing() {
    std::string body = settingsTestImage({{"old", REG_DWORD, "abcd"}});
    // Takes off the four checksum bytes, adds three stray bytes behind the last record and seals
    // the file again, so the stray bytes are the only thing wrong.
    body.resize(body.size() - 4);
    body += "xyz";
    return settingsTestWithChecksum(body);
}

} // namespace

// Each reason is a piece of the report expected for that damage. WrongSignature keeps the checksum
// of the good image, so the signature has to be named although the checksum fails too. In
// DataPastTheEnd the name "old" fits, but just the two bytes "ab" remain for a length of
// 0x7FFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsStoreCorruptTest,
    testing::Values(
        SettingsCorruptCase{"Empty", "", "fewer than"},
        SettingsCorruptCase{"Truncated", settingsTestImage({{"old", REG_DWORD, "abcd"}}).substr(0, 12),
                            "fewer than"},
        SettingsCorruptCase{"WrongSignature", "VRSETKEX" + settingsTestImage({}).substr(8), "signature"},
        SettingsCorruptCase{"UnknownVersion", settingsTestImage({}, 2), "format version 2"},
        SettingsCorruptCase{"FlippedByte", settingsCorruptFlippedByte(), "checksum"},
        SettingsCorruptCase{"CountBeyondTheFile", settingsCorruptCountTooLarge(), "cannot fit"},
        SettingsCorruptCase{"NamePastTheEnd", settingsCorruptRecord(100, 0, "old"), "name length 100"},
        SettingsCorruptCase{"DataPastTheEnd", settingsCorruptRecord(3, 0x7FFFFFFF, "oldab"), "data length"},
        SettingsCorruptCase{"BytesAfterTheLastValue", settingsCorruptTrailing(), "follow the last value"},
        SettingsCorruptCase{"NameTwice",
                            settingsTestImage({{"old", REG_DWORD, "abcd"}, {"old", REG_SZ, "x"}}),
                            "appears twice"},
        SettingsCorruptCase{"ZeroInName", settingsTestImage({{std::string("o\0d", 3), REG_DWORD, "abcd"}}),
                            "zero byte"}),
    [](const testing::TestParamInfo<SettingsCorruptCase>& info) { return info.param.name; });

TEST_F(SettingsStoreTest, AValuesFileThatCannotBeReadIsReportedAndLeftAlone) {
    const RegistryKey key = create("Unreadable");
    // A folder under the file's name cannot be read as a file even by root, which taking away
    // permissions would not ensure.
    ASSERT_EQ(::mkdir(keyFolder("Unreadable/.values").c_str(), 0700), 0);
    EXPECT_EQ(query(key, "v"), "<error 1012>");
    // Error 1012 above is the same ERROR_CANTREAD. Unlike a corrupt file, one that cannot be read
    // is not replaced, so the change fails, and both calls report it.
    EXPECT_EQ(setDword(key, "v", 1), ERROR_CANTREAD);
    EXPECT_EQ(capture.errors("cannot be read"), 2) << capture.allReports();
    EXPECT_TRUE(settingsTestIsFolder(keyFolder("Unreadable/.values")));
    regCloseKey(key);
}

// A named pipe or a device in the values file's place is refused without being waited on: the reads run in
// a child process with a bound, so that an open that waits fails the test instead of hanging it. Nothing in
// its place is removed.
TEST_F(SettingsStoreTest, APipeOrADeviceInPlaceOfTheValuesFileIsRefusedAtOnceAndLeftAlone) {
    // make puts the object at the given path and tells whether that worked.
    struct Case {
        const char* name;
        bool (*make)(const std::string& path);
        const char* reason;
    };
    const Case cases[] = {
        {"Pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; },
         "is a named pipe, not a regular file"},
        {"DeviceLink", [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()) == 0; },
         "is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegistryKey key = create(c.name);
        const std::string values = keyFolder(std::string(c.name) + "/.values");
        ASSERT_TRUE(c.make(values));
        // The child has a copy of the memory, so failed expectations and captured reports there
        // would not reach the parent. It therefore uses a capture of its own and returns how many
        // of the three checks failed.
        const int failures = boundedChildRun([&] {
            HostTestCapture childCapture;
            return (query(key, "v") != "<error 1012>") + (setDword(key, "v", 1) != ERROR_CANTREAD) +
                   (childCapture.errors(c.reason) != 2);
        });
        EXPECT_EQ(failures, 0);
        struct stat st;
        // lstat looks at the link itself, so this proves that the link is still there and not just
        // the device it points to.
        EXPECT_EQ(::lstat(values.c_str(), &st), 0);
        regCloseKey(key);
    }
}

TEST_F(SettingsStoreTest, AWriterKilledMidWriteLeavesTheOldValuesOrTheNew) {
    const RegistryKey key = create("Atomic");
    // Large enough for a write to take some time, which gives the signal a chance to land in the
    // middle of one.
    const std::string payload(200000, 'a');
    ASSERT_EQ(setText(key, "payload", payload), ERROR_SUCCESS);
    ASSERT_EQ(setDword(key, "round", 0), ERROR_SUCCESS);
    // The writer is killed after 2, 5, 8, 11, 14 and 17 milliseconds, so the six attempts stop it
    // at different points.
    for (int attempt = 0; attempt < 6; ++attempt) {
        // Empties the stdio buffers so that the child does not inherit output still to be written.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child stays in this block until it is killed, so it never reaches the checks below
        // or the fixture's clean-up.
        if (child == 0) {
            // Rewrites both values for ever; each change is a whole new file.
            for (uint32_t round = 1;; ++round) {
                // The letter follows the round: 1 gives 'b', 25 gives 'z', 26 gives 'a' again. A
                // text made of a single letter makes a mix of two rounds visible.
                const std::string text(200000, static_cast<char>('a' + round % 26));
                setText(key, "payload", text);
                setDword(key, "round", round);
            }
        }
        ::usleep(static_cast<useconds_t>(2000 + attempt * 3000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string text = query(key, "payload");
        ASSERT_EQ(text.size(), payload.size() + 1) << text.substr(0, 20);
        // The first byte that differs from the opening letter must be the terminator, the last of
        // the 200001 bytes. A torn file would differ earlier.
        EXPECT_EQ(text.find_first_not_of(text[0]), text.size() - 1); // one letter throughout
        EXPECT_EQ(query(key, "round").size(), 4u);
    }
    EXPECT_EQ(capture.errors(), 0) << capture.allReports();
    regCloseKey(key);

    // A temporary the killed writer left between creating and renaming it goes with the next open.
    const RegistryKey again = create("Atomic");
    EXPECT_EQ(settingsTestEntries(keyFolder("Atomic")), std::set<std::string>{".values"});
    regCloseKey(again);
}

TEST_F(SettingsStoreTest, OpeningAKeyRemovesOnlyTheStaleTemporariesOfItsOwnPattern) {
    const RegistryKey key = create("Stale");
    ASSERT_EQ(setDword(key, "kept", 7), ERROR_SUCCESS);
    regCloseKey(key);
    const std::string folder = keyFolder("Stale");
    // The pattern is .values.tmp. followed by two decimal numbers with a dot between them. The
    // second name ends in the largest 64-bit number, so the full range has to be accepted.
    const std::vector<std::string> stale = {".values.tmp.4242.1", ".values.tmp.1.18446744073709551615"};
    // Near misses: one number, a letter for a number, three numbers, a trailing character, an
    // empty number, no leading dot, and other words in the name.
    const std::vector<std::string> others = {".values.tmp.4242", ".values.tmp.x.1", ".values.tmp.1.2.3",
                                             ".values.tmp.1.2~", ".values.tmp..1",  "values.tmp.1.2",
                                             ".values.old.1.2",  "notes.tmp.1.2"};
    for (const std::string& name : stale) {
        settingsTestWrite(folder + "/" + name, "half a values file");
    }
    for (const std::string& name : others) {
        settingsTestWrite(folder + "/" + name, "not the store's");
    }

    RegistryKey opened = 0;
    // Opening with read access is enough to have the stale files removed.
    ASSERT_EQ(regOpenKey(HKEY_CURRENT_USER, "Stale", KEY_READ, &opened), ERROR_SUCCESS);
    std::set<std::string> expected(others.begin(), others.end());
    expected.insert(".values");
    EXPECT_EQ(settingsTestEntries(folder), expected);
    EXPECT_EQ(query(opened, "kept").size(), 4u);
    regCloseKey(opened);

    // Creating the existing key cleans up as well.
    settingsTestWrite(folder + "/" + stale[0], "half a values file");
    regCloseKey(create("Stale"));
    EXPECT_EQ(settingsTestEntries(folder), expected);
    EXPECT_EQ(capture.errors(), 0) << capture.allReports();
}

TEST_F(SettingsStoreTest, ATemporaryIsLeftAloneWhileAWriterHoldsTheFolderLock) {
    regCloseKey(create("Busy"));
    const std::string folder = keyFolder("Busy");
    // Another writer, as this test stands for it: the folder lock held, its temporary not renamed yet.
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // An flock lock belongs to the open file description, so it also conflicts with another open
    // of the folder in this same process. That lets one process play both sides.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    settingsTestWrite(folder + "/.values.tmp.4242.1", "being written");

    RegistryKey opened = 0;
    // The open has to succeed without waiting for the lock: this thread holds it, so waiting would
    // hang the test.
    ASSERT_EQ(regOpenKey(HKEY_CURRENT_USER, "Busy", KEY_READ, &opened), ERROR_SUCCESS);
    EXPECT_EQ(settingsTestEntries(folder).count(".values.tmp.4242.1"), 1u);
    regCloseKey(opened);

    ::close(held);
    // Closing the descriptor released the lock, so the same file now counts as stale and is
    // removed.
    ASSERT_EQ(regOpenKey(HKEY_CURRENT_USER, "Busy", KEY_READ, &opened), ERROR_SUCCESS);
    EXPECT_EQ(settingsTestEntries(folder).count(".values.tmp.4242.1"), 0u);
    regCloseKey(opened);
}

TEST_F(SettingsStoreTest, WritersInTwoProcessesLoseNoValues) {
    // Made before the fork so that both processes work through their own copy of one open handle.
    const RegistryKey key = create("Shared");
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, at most 40 failures, and leaves with _exit, which
    // skips destructors. The scratch folder is thus left for the parent to clean up.
    if (child == 0) {
        int failures = 0;
        for (int i = 0; i < 40; ++i) {
            failures += setDword(key, ("child-" + std::to_string(i)).c_str(), static_cast<uint32_t>(i)) != 0;
        }
        ::_exit(failures);
    }
    // Each change writes the whole file anew, so two writers starting from the same old content
    // would drop each other's values. All 80 names must be there at the end.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(setDword(key, ("parent-" + std::to_string(i)).c_str(), static_cast<uint32_t>(i)),
                  ERROR_SUCCESS);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(query(key, ("child-" + std::to_string(i)).c_str()).size(), 4u) << i;
        EXPECT_EQ(query(key, ("parent-" + std::to_string(i)).c_str()).size(), 4u) << i;
    }
    regCloseKey(key);
}

TEST_F(SettingsStoreTest, WideCallsConvertNamesAndStringData) {
    RegistryKey key = 0;
    ASSERT_EQ(regCreateKeyW(HKEY_CURRENT_USER, u"Wide\\Cl\u00E9", KEY_ALL_ACCESS, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_TRUE(settingsTestIsFolder(keyFolder("Wide/Cl\xC3\xA9")));
    // Six UTF-16 units: three letters, the surrogate pair of U+1F600 and the terminator. In UTF-8
    // they take 2 + 1 + 2 + 4 + 1 = 10 bytes.
    const std::u16string text(u"\u00E9t\u00E9\U0001F600", 6); // with its terminator
    ASSERT_EQ(regSetValueW(key, u"n\u00E4me", REG_SZ, reinterpret_cast<const uint8_t*>(text.data()),
                           static_cast<uint32_t>(text.size() * 2)),
              ERROR_SUCCESS);
    // Stored as UTF-8, as the narrow calls see it.
    EXPECT_EQ(query(key, "n\xC3\xA4me"), std::string("\xC3\xA9t\xC3\xA9\xF0\x9F\x98\x80", 10));

    ASSERT_EQ(setText(key, "narrow", "\xC3\xA9"), ERROR_SUCCESS);
    char16_t wide[4] = {};
    uint32_t type = 0;
    // The value is stored as 3 bytes, but the wide call counts what it would hand out: one letter
    // and a terminator of 2 bytes each, so 4. Room for 2 is too little.
    uint32_t size = 2;
    EXPECT_EQ(regQueryValueW(key, u"narrow", &type, reinterpret_cast<uint8_t*>(wide), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    size = sizeof(wide);
    EXPECT_EQ(regQueryValueW(key, u"narrow", &type, reinterpret_cast<uint8_t*>(wide), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(wide[0], u'\u00E9');
    EXPECT_EQ(wide[1], 0);

    // REG_DWORD data pass through the wide call unchanged; the narrow query gets the same four
    // bytes back.
    const uint32_t number = 0x01020304;
    ASSERT_EQ(regSetValueW(key, u"number", REG_DWORD, reinterpret_cast<const uint8_t*>(&number), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(query(key, "number"), std::string(reinterpret_cast<const char*>(&number), 4));
    // Three bytes are not a whole number of UTF-16 units, so the string is refused.
    EXPECT_EQ(regSetValueW(key, u"odd", REG_SZ, reinterpret_cast<const uint8_t*>(text.data()), 3),
              ERROR_INVALID_PARAMETER);
    regCloseKey(key);
}

TEST_F(SettingsStoreTest, TheSystemBranchesAnswerFromTheRunningSystemAndCannotBeWritten) {
    RegistryKey cpu = 0;
    ASSERT_EQ(
        regOpenKey(HKEY_LOCAL_MACHINE, "hardware\\description\\SYSTEM\\CentralProcessor\\0", KEY_READ, &cpu),
        ERROR_SUCCESS);
    // The expected text comes from the running machine, so the test holds on any processor. Where
    // no name can be read, the value has to be missing rather than empty.
    const String processor = readProcessorName();
    uint32_t type = 0;
    if (processor.empty()) {
        EXPECT_EQ(query(cpu, "ProcessorNameString"), "<error 2>");
    } else {
        // Value names in this branch ignore case, unlike those of stored keys. The key path above
        // mixes cases as well.
        EXPECT_EQ(query(cpu, "processornamestring", &type),
                  std::string(processor.c_str(), processor.size() + 1));
        EXPECT_EQ(type, REG_SZ);
    }
    EXPECT_EQ(setDword(cpu, "x", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(regDeleteValue(cpu, "ProcessorNameString"), ERROR_ACCESS_DENIED);
    regCloseKey(cpu);

    RegistryKey key = 0;
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "HARDWARE", KEY_READ, &key), ERROR_SUCCESS);
    regCloseKey(key);
    // Opening a key that is not there says not found, while creating it says access denied, so
    // callers can tell an absent key from a branch that takes no writes.
    EXPECT_EQ(regOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(regCreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Vendor", KEY_ALL_ACCESS, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(regDeleteTree(HKEY_LOCAL_MACHINE, "HARDWARE"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(regOpenKey(HKEY_CLASSES_ROOT, "HARDWARE", KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(regCreateKey(HKEY_CLASSES_ROOT, "x", KEY_ALL_ACCESS, &key, nullptr), ERROR_ACCESS_DENIED);
    // A null path opens the root itself, the one key of this root that the test can open.
    EXPECT_EQ(regOpenKey(HKEY_CLASSES_ROOT, nullptr, KEY_READ, &key), ERROR_SUCCESS);
    regCloseKey(key);
    EXPECT_EQ(settingsTestEntries(scratch.path()), std::set<std::string>{}); // nothing written anywhere
}

TEST_F(SettingsStoreTest, TheStoreFollowsXdgConfigHomeElseTheHomeFolder) {
    EXPECT_EQ(std::string(getSettingsStoreFolder().c_str()), config + "/vireo");
    const std::string home = scratch.path() + "/home";
    // HOME is set for the rest of the test, while each block below puts its own XDG_CONFIG_HOME in
    // place for that block alone.
    HostTestEnvironment homeVariable("HOME", home.c_str());
    {
        HostTestEnvironment relative("XDG_CONFIG_HOME", "relative/config"); // not absolute: ignored
        EXPECT_EQ(std::string(getSettingsStoreFolder().c_str()), home + "/.config/vireo");
        regCloseKey(create("K"));
        EXPECT_TRUE(settingsTestIsFolder(home + "/.config/vireo/K"));
    }
    {
        HostTestEnvironment unset("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(std::string(getSettingsStoreFolder().c_str()), home + "/.config/vireo");
    }
    // A settings folder that cannot be made: reported, and the key is not created.
    settingsTestWrite(scratch.path() + "/file", "x");
    // A plain file stands where the config folder should be, so no folder can be made below it,
    // whatever rights the user has.
    HostTestEnvironment blocked("XDG_CONFIG_HOME", (scratch.path() + "/file").c_str());
    RegistryKey key = 0;
    // Just the failure, the zeroed handle and the single report are fixed here; the exact code is
    // left open.
    EXPECT_NE(regCreateKey(HKEY_CURRENT_USER, "K", KEY_ALL_ACCESS, &key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(capture.errors("cannot create the folder"), 1) << capture.allReports();
}

TEST_F(SettingsStoreTest, OversizedNamesAndDataAreRefused) {
    const RegistryKey key = create("Limits");
    // One byte over the limit, the shortest name that must be refused. The data below are tried in
    // the same way.
    const std::string longName(kRegistryMaxValueNameLength + 1, 'n');
    EXPECT_EQ(setDword(key, longName.c_str(), 1), ERROR_INVALID_PARAMETER);
    std::vector<uint8_t> big(kRegistryMaxValueBytes + 1);
    EXPECT_EQ(regSetValue(key, "big", REG_BINARY, big.data(), static_cast<uint32_t>(big.size())),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(regSetValue(key, "null", REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    // A null pointer is fine as long as the size is 0. The value then exists and is empty, so
    // query gives an empty string and no error text.
    EXPECT_EQ(regSetValue(key, "empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    EXPECT_EQ(query(key, "empty"), "");
    regCloseKey(key);
}
