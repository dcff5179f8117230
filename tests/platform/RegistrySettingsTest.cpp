/*
 * Checks the typed settings, the generic registry readers and the per-user GUID against a registry
 * that keeps its keys as folders on disk. The fixture points XDG_CONFIG_HOME into a scratch folder
 * and installs a source of company and product names, which together pick the key the settings
 * calls work on. Tests write through the public calls and inspect the raw bytes, or plant raw
 * bytes and read them through the public calls. The product name is a global that some tests
 * switch, so each of those puts it back before ending.
 */
#include "platform/RegistrySettings.h"
#include "host/HostErrors.h"
#include "host/HostTestSupport.h"
#include "host/SettingsStore.h"
#include "host/SystemInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include <sys/stat.h>

using namespace vireo;

namespace {

const char* g_registryTestCompany = "Acme Games";
const char* g_registryTestProduct = "Rocket";

// Reads the globals at each call, so a test that repoints the product name moves later settings
// calls to another key without installing a new source.
bool registryTestNames(String& company, String& product) {
    company = g_registryTestCompany;
    product = g_registryTestProduct;
    return true;
}

bool registryTestFolderExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// A settings folder of its own, and the application settings' names installed, for every test.
class RegistrySettingsTest : public testing::Test {
protected:
    // The variable is set from scratch.path(), so scratch has to be constructed first; the order
    // of the two members at the end of the class guarantees that, not the order written here.
    RegistrySettingsTest() : xdg("XDG_CONFIG_HOME", (scratch.path() + "/config").c_str()) {
        setSettingsProductNamesSource(registryTestNames);
    }
    // The source is process-wide, so it is taken out again to keep these names from reaching tests
    // outside this fixture.
    ~RegistrySettingsTest() override { setSettingsProductNamesSource(nullptr); }

    std::string productFolder() const { return scratch.path() + "/config/vireo/Games/Acme Games/Rocket"; }

    // The product key opened for writing, to plant values as other builds wrote them.
    static void plant(const char* name, uint32_t type, const void* data, uint32_t size) {
        // The name is written exactly as given. Callers pass makeSettingValueName(...) to imitate
        // a current value and a bare name to imitate an old one. The fatal assertions leave only
        // this helper, not the test that called it.
        SettingsRegistryKey key(true);
        ASSERT_FALSE(key.failed);
        ASSERT_EQ(host::regSetValue(key.key, name, type, static_cast<const uint8_t*>(data), size),
                  host::ERROR_SUCCESS);
    }
    static std::string stored(const char* name, uint32_t* type) {
        SettingsRegistryKey key(false);
        // size goes in as the capacity of the buffer and comes back as the length of the value.
        // The result is built from that length, so embedded and trailing zero bytes stay visible
        // to the comparison.
        uint32_t size = 64;
        uint8_t bytes[64];
        if (key.failed || host::regQueryValue(key.key, name, type, bytes, &size) != host::ERROR_SUCCESS) {
            return "<none>";
        }
        return std::string(reinterpret_cast<const char*>(bytes), size);
    }

    // Keep scratch above xdg: members are constructed in this order and destroyed in reverse, so
    // the folder outlasts the variable that points into it.
    HostTestScratch scratch;
    HostTestEnvironment xdg;
};

TEST(RegistrySettingsNames, TheHashIsTimes33XorSignedBytesFrom5381) {
    EXPECT_EQ(settingKeyHash(""), 5381u);
    // One step by hand: 5381 * 33 = 177573, and XOR with 'a' (97) gives 177604. Feeding that in
    // again with 'b' (98) gives 5860932 ^ 98 = 5860902, the next expectation.
    EXPECT_EQ(settingKeyHash("a"), 177604u);
    EXPECT_EQ(settingKeyHash("ab"), 5860902u);
    // 0xE9 counts as -23.
    EXPECT_EQ(settingKeyHash("\xE9"), (5381u * 33u) ^ 0xFFFFFFE9u);
    // Wrapping 32-bit arithmetic on a long key.
    uint32_t h = 5381;
    // 'z' is a positive char, so sign extension plays no part here; only the wrap modulo 2^32 is
    // exercised.
    const std::string longKey(100, 'z');
    for (const char c : longKey) {
        h = (h * 33u) ^ static_cast<uint32_t>(c);
    }
    EXPECT_EQ(settingKeyHash(longKey), h);
    // The stored name is the key, a '#' and the hash in decimal. An empty key still gives a usable
    // name, since the hash starts from 5381.
    EXPECT_EQ(makeSettingValueName(""), "#5381");
    EXPECT_EQ(makeSettingValueName("ab"), "ab#5860902");
    EXPECT_EQ(makeSettingValueName("\xE9"), "\xE9#" + std::to_string((5381u * 33u) ^ 0xFFFFFFE9u));
}

TEST_F(RegistrySettingsTest, TypedSettingsRoundTripUnderHashedNamesInTheProductKey) {
    EXPECT_TRUE(setSettingInt("Screen Width", 1920));
    EXPECT_TRUE(setSettingFloat("Volume", 0.25f));
    EXPECT_TRUE(setSettingString("Player", "Zo\xC3\xAB"));
    EXPECT_TRUE(registryTestFolderExists(productFolder()));
    EXPECT_EQ(getSettingInt("Screen Width", 0), 1920);
    EXPECT_EQ(getSettingFloat("Volume", 0), 0.25f);
    EXPECT_EQ(getSettingString("Player", String("none")), "Zo\xC3\xAB");
    EXPECT_TRUE(hasSetting("Volume"));
    // Lookup is case-sensitive: the hash is taken over the bytes as written, so "volume" leads to
    // a different value name.
    EXPECT_FALSE(hasSetting("volume"));
    EXPECT_EQ(getSettingInt("Absent", -7), -7);
    EXPECT_EQ(getSettingFloat("Absent", 1.5f), 1.5f);
    EXPECT_EQ(getSettingString("Absent", String("dflt")), "dflt");

    uint32_t type = 0;
    // 1920 is 0x780, stored low byte first as 80 07 00 00. The explicit length 4 is needed because
    // the literal would otherwise end at its first zero.
    EXPECT_EQ(stored(makeSettingValueName("Screen Width").c_str(), &type), std::string("\x80\x07\0\0", 4));
    EXPECT_EQ(type, host::REG_DWORD);
    EXPECT_EQ(stored("Screen Width", &type), "<none>"); // only the hashed name is written
    // Five bytes: 'Z', 'o', two for the UTF-8 letter, and the terminator, which is stored as part
    // of the value.
    EXPECT_EQ(stored(makeSettingValueName("Player").c_str(), &type), std::string("Zo\xC3\xAB\0", 5));
    EXPECT_EQ(type, host::REG_SZ);
    EXPECT_TRUE(setSettingInt("Negative", -2));
    EXPECT_EQ(getSettingInt("Negative", 0), -2);
}

TEST_F(RegistrySettingsTest, FloatsAreStoredAsEightByteDoublesUnderTheNumberType) {
    ASSERT_TRUE(setSettingFloat("k", 0.5f));
    uint32_t type = 0;
    // 0.5 as a double is 0x3FE0000000000000, so in little-endian order six zero bytes come before
    // E0 3F.
    EXPECT_EQ(stored(makeSettingValueName("k").c_str(), &type), std::string("\0\0\0\0\0\0\xE0\x3F", 8));
    EXPECT_EQ(type, host::REG_DWORD);
    EXPECT_EQ(getSettingInt("k", 7), 7); // the length is not 4
    // A double beyond the float range becomes an infinity, a NaN stays one.
    const double huge = 1e300;
    // Planted as binary, while the NaN below uses the number type: with 8 bytes the float reader
    // takes either.
    plant(makeSettingValueName("huge").c_str(), host::REG_BINARY, &huge, 8);
    EXPECT_EQ(getSettingFloat("huge", 0), INFINITY);
    const double notANumber = std::nan("");
    plant(makeSettingValueName("nan").c_str(), host::REG_DWORD, &notANumber, 8);
    EXPECT_TRUE(std::isnan(getSettingFloat("nan", 0)));
}

TEST_F(RegistrySettingsTest, StoredValuesOfTheWrongTypeOrLengthGiveTheDefault) {
    const uint32_t four = 4;
    // Only 2 of the 4 bytes are stored, so the type is right and the length alone rules the value
    // out.
    plant(makeSettingValueName("short").c_str(), host::REG_DWORD, &four, 2);
    // Text is not parsed as a number: "12" read as an int gives the default, not 12.
    plant(makeSettingValueName("text").c_str(), host::REG_SZ, "12", 3);
    plant(makeSettingValueName("binary").c_str(), host::REG_BINARY, &four, 4);
    plant(makeSettingValueName("expand").c_str(), host::REG_EXPAND_SZ, "%HOME%", 7);
    // Zero bytes means not even a terminator is present. Such a value counts as unusable and gives
    // the default instead of an empty string.
    plant(makeSettingValueName("emptytext").c_str(), host::REG_SZ, "", 0);
    EXPECT_EQ(getSettingInt("short", -1), -1);
    EXPECT_EQ(getSettingInt("text", -1), -1);
    EXPECT_EQ(getSettingInt("binary", -1), 4); // binary with exactly 4 bytes is accepted
    EXPECT_EQ(getSettingFloat("binary", -1), -1);
    EXPECT_EQ(getSettingString("binary", String("d")), "d");
    EXPECT_EQ(getSettingString("expand", String("d")), "d");
    EXPECT_EQ(getSettingString("emptytext", String("d")), "d");
    // Nothing was deleted on the way.
    EXPECT_TRUE(hasSetting("short"));
    SettingsRegistryKey key(false);
    bool used = true;
    // The key object takes the plain name and hashes it itself. The flag tells a default from a
    // stored value that happens to equal it; it starts out true so that the false below must have
    // been written by the call.
    EXPECT_EQ(key.getInt("short", 9, &used), 9);
    EXPECT_FALSE(used);
    EXPECT_EQ(key.getInt("binary", 9, &used), 4);
    EXPECT_TRUE(used);
}

TEST_F(RegistrySettingsTest, ValuesOfOlderBuildsUnderTheBareKeyAreFoundUntilReplaced) {
    const int32_t old = 640;
    plant("Width", host::REG_DWORD, &old, 4);
    // Nine bytes: "old", a zero, "tail" and the final terminator.
    plant("Name", host::REG_SZ, "old\0tail", 9);
    EXPECT_EQ(getSettingInt("Width", 0), 640);
    EXPECT_TRUE(hasSetting("Width"));
    EXPECT_EQ(getSettingString("Name", String()), "old"); // up to the first zero byte

    ASSERT_TRUE(setSettingInt("Width", 1024));
    EXPECT_EQ(getSettingInt("Width", 0), 1024); // the hashed name wins
    deleteSetting("Width");
    // After the delete neither name may be left. A surviving bare value would be found by the
    // fallback, and the old 640 would come back.
    EXPECT_FALSE(hasSetting("Width"));
    uint32_t type = 0;
    EXPECT_EQ(stored("Width", &type), "<none>");
    EXPECT_EQ(getSettingInt("Width", 5), 5);
}

TEST_F(RegistrySettingsTest, DeletingAllSettingsRemovesTheProductKeyOnly) {
    ASSERT_TRUE(setSettingInt("a", 1));
    // Puts a second product under the same company, to show that deleting one product's key spares
    // its sibling.
    g_registryTestProduct = "Other";
    ASSERT_TRUE(setSettingInt("b", 2));
    g_registryTestProduct = "Rocket";
    EXPECT_EQ(deleteAllSettings(), host::ERROR_SUCCESS);
    EXPECT_FALSE(registryTestFolderExists(productFolder()));
    EXPECT_FALSE(hasSetting("a"));
    // A repeated delete is not a silent success: the key is already gone and the caller is told
    // so.
    EXPECT_EQ(deleteAllSettings(), host::ERROR_FILE_NOT_FOUND);
    g_registryTestProduct = "Other";
    EXPECT_EQ(getSettingInt("b", 0), 2);
    g_registryTestProduct = "Rocket";
}

TEST_F(RegistrySettingsTest, WithoutApplicationSettingsEveryProductKeyOperationFails) {
    ASSERT_TRUE(setSettingInt("kept", 3));
    setSettingsProductNamesSource(nullptr);
    SettingsRegistryKey key(true);
    EXPECT_TRUE(key.failed);
    EXPECT_FALSE(setSettingInt("kept", 4));
    EXPECT_FALSE(setSettingFloat("kept", 4));
    EXPECT_FALSE(setSettingString("kept", "4"));
    EXPECT_FALSE(hasSetting("kept"));
    EXPECT_EQ(getSettingInt("kept", -1), -1);
    EXPECT_EQ(getSettingString("kept", String("d")), "d");
    // Returns nothing to check, so its lack of effect shows in the last expectation, where 3 is
    // still stored once the names are back.
    deleteSetting("kept");
    EXPECT_NE(deleteAllSettings(), host::ERROR_SUCCESS);
    setSettingsProductNamesSource(registryTestNames);
    EXPECT_EQ(getSettingInt("kept", -1), 3);
}

TEST_F(RegistrySettingsTest, AFailedWriteIsReportedAsAFailure) {
    HostTestCapture capture;
    ASSERT_TRUE(setSettingInt("v", 1));
    // A values file that cannot be read cannot be merged with: the write is refused, not claimed.
    const std::string values = productFolder() + "/.values";
    // A directory in place of the file makes reading fail whoever runs the test, whereas cleared
    // permission bits would not stop root.
    ASSERT_EQ(::rename(values.c_str(), (values + ".saved").c_str()), 0);
    ASSERT_EQ(::mkdir(values.c_str(), 0700), 0);
    EXPECT_FALSE(setSettingInt("v", 2));
    EXPECT_FALSE(setSettingString("s", "x"));
    EXPECT_FALSE(writeRegistryString("Games\\Acme Games\\Rocket", "raw", String("x")));
    // At least one report for each of the three refused writes.
    EXPECT_GE(capture.errors("cannot be read"), 3) << capture.allReports();
}

TEST_F(RegistrySettingsTest, ACorruptSettingsFileGivesDefaultsWithAReport) {
    HostTestCapture capture;
    ASSERT_TRUE(setSettingInt("v", 1));
    // "r+b" opens for update without truncating, so a single byte at offset 20 changes and the
    // rest of the file stays as written.
    FILE* file = std::fopen((productFolder() + "/.values").c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    std::fseek(file, 20, SEEK_SET);
    std::fputc('!', file);
    std::fclose(file);
    EXPECT_EQ(getSettingInt("v", -1), -1);
    EXPECT_FALSE(hasSetting("v"));
    EXPECT_GE(capture.errors("corrupt"), 2) << capture.allReports();
    EXPECT_TRUE(setSettingInt("v", 2)); // the next write replaces it
    EXPECT_EQ(getSettingInt("v", -1), 2);
}

TEST_F(RegistrySettingsTest, GenericReadersTryTheUserThenTheMachineThenTheClassesRoot) {
    const char* cpuKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
    const String machine = host::readProcessorName();
    // The processor name may be unavailable on the host, in which case the lookup falls through to
    // the default.
    EXPECT_EQ(readRegistryStringWithFallback(cpuKey, "ProcessorNameString", String("default")),
              machine.empty() ? String("default") : machine);
    ASSERT_TRUE(writeRegistryString(cpuKey, "ProcessorNameString", String("User CPU")));
    // The write went to the user's root, which is searched first, so it now hides the machine's
    // value under the same path.
    EXPECT_EQ(readRegistryStringWithFallback(cpuKey, "ProcessorNameString", String("default")), "User CPU");
    EXPECT_EQ(readRegistryStringWithFallback("Nowhere", "Nothing", String("default")), "default");

    String out("unchanged");
    EXPECT_FALSE(readRegistryString(host::HKEY_LOCAL_MACHINE, "Nowhere", "x", out));
    // A failed read leaves the output argument as it was, so callers can preset it with a default.
    EXPECT_EQ(out, "unchanged");

    host::RegistryKey key = 0;
    ASSERT_EQ(host::regCreateKey(host::HKEY_CURRENT_USER, "Tools", host::KEY_ALL_ACCESS, &key, nullptr),
              host::ERROR_SUCCESS);
    const int32_t number = 77;
    host::regSetValue(key, "number", host::REG_DWORD, reinterpret_cast<const uint8_t*>(&number), 4);
    host::regSetValue(key, "wide", host::REG_QWORD, reinterpret_cast<const uint8_t*>("12345678"), 8);
    // A list holds zero-terminated strings closed by one more zero: 4 + 4 + 1 = 9 bytes. The
    // string reader further down yields just the first entry.
    host::regSetValue(key, "list", host::REG_MULTI_SZ, reinterpret_cast<const uint8_t*>("one\0two\0"), 9);
    host::regSetValue(key, "bin", host::REG_BINARY, reinterpret_cast<const uint8_t*>("ab"), 2);
    host::regCloseKey(key);
    EXPECT_EQ(readRegistryInt("Tools", "number", -1), 77);
    EXPECT_EQ(readRegistryInt("Tools", "wide", -1), -1);
    EXPECT_EQ(readRegistryInt("Tools", "missing", -1), -1);
    int32_t value = 0;
    EXPECT_TRUE(readRegistryDword(host::HKEY_CURRENT_USER, "Tools", "number", value));
    EXPECT_EQ(value, 77);
    EXPECT_TRUE(readRegistryString(host::HKEY_CURRENT_USER, "Tools", "list", out));
    EXPECT_EQ(out, "one");
    EXPECT_FALSE(readRegistryString(host::HKEY_CURRENT_USER, "Tools", "bin", out));
}

TEST_F(RegistrySettingsTest, ExpandableStringsAreExpandedByTheGenericReaderOnly) {
    HostTestEnvironment variable("VIREO_TEST_DRIVE", "/mnt/games");
    const std::string longValue(3000, 'v');
    HostTestEnvironment longVariable("VIREO_TEST_LONG", longValue.c_str());
    plant(makeSettingValueName("path").c_str(), host::REG_EXPAND_SZ, "%VIREO_TEST_DRIVE%/saves", 25);
    EXPECT_EQ(getSettingString("path", String("d")), "d");
    // The generic reader uses value names literally, so the hashed form has to be built here to
    // reach the same value.
    const String hashed = makeSettingValueName("path");
    String out;
    EXPECT_TRUE(
        readRegistryString(host::HKEY_CURRENT_USER, "Games\\Acme Games\\Rocket", hashed.c_str(), out));
    EXPECT_EQ(out, "/mnt/games/saves");
    // An expansion longer than the value's buffer comes out whole.
    plant("long", host::REG_EXPAND_SZ, "<%VIREO_TEST_LONG%>", 20);
    EXPECT_TRUE(readRegistryString(host::HKEY_CURRENT_USER, "Games\\Acme Games\\Rocket", "long", out));
    // The result is 3002 characters, from a stored value of 20 bytes.
    EXPECT_EQ(out, "<" + longValue + ">");
}

TEST_F(RegistrySettingsTest, ThePerUserGuidIsMadeOnceAndReadBackAfterwards) {
    const String first = getPerUserGuid();
    // 32 hexadecimal digits, 4 hyphens and the 2 braces make 38.
    ASSERT_EQ(first.size(), 38u);
    EXPECT_EQ(first[0], '{');
    EXPECT_EQ(first[37], '}');
    EXPECT_NE(first, kFallbackPerUserGuid);
    EXPECT_EQ(getPerUserGuid(), first);
    EXPECT_TRUE(registryTestFolderExists(scratch.path() + "/config/vireo/Identity"));

    // A value of another type is not taken for the GUID: a fresh one replaces it.
    host::RegistryKey key = 0;
    // Opens without creating, so it relies on the first getPerUserGuid() call having made the key.
    ASSERT_EQ(host::regOpenKeyW(host::HKEY_CURRENT_USER, kPerUserGuidKey, host::KEY_WRITE, &key),
              host::ERROR_SUCCESS);
    const uint32_t number = 5;
    host::regSetValueW(key, kPerUserGuidValue, host::REG_DWORD, reinterpret_cast<const uint8_t*>(&number), 4);
    host::regCloseKey(key);
    const String second = getPerUserGuid();
    EXPECT_EQ(second.size(), 38u);
    EXPECT_NE(second, first);
    EXPECT_EQ(getPerUserGuid(), second);

    // A text that fills the whole query buffer without a terminator is still read within it.
    ASSERT_EQ(host::regOpenKeyW(host::HKEY_CURRENT_USER, kPerUserGuidKey, host::KEY_WRITE, &key),
              host::ERROR_SUCCESS);
    // 64 UTF-16 units take 128 bytes, the size passed below, which leaves no terminator in the
    // value. The text also shows that a stored string is returned without a check that it looks
    // like a GUID.
    const std::u16string full(64, u'g');
    host::regSetValueW(key, kPerUserGuidValue, host::REG_SZ, reinterpret_cast<const uint8_t*>(full.data()),
                       128);
    host::regCloseKey(key);
    EXPECT_EQ(getPerUserGuid(), std::string(64, 'g'));
}

TEST_F(RegistrySettingsTest, WithNowhereToKeepItThePerUserGuidIsTheFixedText) {
    HostTestCapture capture;
    const std::string blocker = scratch.path() + "/blocker";
    FILE* file = std::fopen(blocker.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // A folder cannot be made beneath a regular file, so no key can be created. This setting
    // overrides the fixture's and is undone first, as the local object is destroyed before the
    // fixture's members.
    HostTestEnvironment blocked("XDG_CONFIG_HOME", blocker.c_str());
    EXPECT_EQ(getPerUserGuid(), kFallbackPerUserGuid);
    EXPECT_FALSE(setSettingInt("v", 1));
    EXPECT_EQ(getSettingInt("v", 3), 3);
}
