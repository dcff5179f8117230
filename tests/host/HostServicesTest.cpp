/*
 * Checks the services that depend on the machine and the process environment: expansion of
 * variables, known folders, GUIDs, system facts, the caret's blink time and the driver's shader
 * cache. Most tests first put variables into a known state, where null means unset, and then call
 * the service, which reads them. Files go into a scratch folder that those variables point to. The
 * environment is shared by the whole process, so the variables have to be in place before each
 * call and tests that change them must not run at the same time in one process.
 */
#include "host/DriverShaderCache.h"
#include "host/Environment.h"
#include "host/Guid.h"
#include "host/HostTestSupport.h"
#include "host/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vireo;
using namespace vireo::host;

namespace {

// The first call has no buffer and only learns the size, which includes the terminator; the second
// has to report the same size. The terminator is checked and then dropped, so the result compares
// as plain text.
std::string hostServicesExpand(const char* text) {
    const uint32_t needed = expandEnvironmentStrings(text, nullptr, 0);
    std::string out(needed, '\0');
    EXPECT_EQ(expandEnvironmentStrings(text, out.data(), needed), needed);
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

} // namespace

TEST(HostEnvironment, ReferencesToSetVariablesAreExpandedAndEverythingElseStays) {
    HostTestEnvironment game("VIREO_TEST_GAME", "Rocket");
    HostTestEnvironment empty("VIREO_TEST_EMPTY", "");
    HostTestEnvironment unset("VIREO_TEST_UNSET", nullptr);
    struct Case {
        const char* text;
        const char* expanded;
    };
    // A reference that cannot be resolved gives up only its first percent sign and the name; its
    // closing sign may open the next reference. In the fourth case the sign after UNSET therefore
    // starts the reference to GAME, which becomes Rocket.
    const Case cases[] = {
        {"%VIREO_TEST_GAME%\\saves", "Rocket\\saves"},
        {"a%VIREO_TEST_EMPTY%b", "ab"},
        {"%VIREO_TEST_UNSET%", "%VIREO_TEST_UNSET%"},
        {"%VIREO_TEST_UNSET%VIREO_TEST_GAME%", "%VIREO_TEST_UNSETRocket"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"%VIREO_TEST_GAME%%VIREO_TEST_GAME%", "RocketRocket"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostServicesExpand(c.text), c.expanded) << c.text;
    }
    // A buffer that is too small still learns the size and is not overrun.
    char small[4] = {'x', 'x', 'x', 'x'};
    // "Rocket" and its terminator need 7. The call is told of 3 characters, so the fourth is a
    // guard that has to keep its x.
    EXPECT_EQ(expandEnvironmentStrings("%VIREO_TEST_GAME%", small, 3), 7u);
    EXPECT_EQ(small[3], 'x');
    EXPECT_EQ(expandEnvironmentStrings(nullptr, small, 4), 0u);
}

TEST(HostEnvironment, KnownFoldersFollowTheXdgRules) {
    HostTestEnvironment home("HOME", "/home/player/");
    {
        // Unset, empty and relative are three ways of having no usable value, and each falls back
        // to the default below the home folder, whose trailing slash is dropped first.
        HostTestEnvironment config("XDG_CONFIG_HOME", nullptr);
        HostTestEnvironment data("XDG_DATA_HOME", "");
        HostTestEnvironment cache("XDG_CACHE_HOME", "not/absolute");
        EXPECT_STREQ(getKnownFolder(KnownFolder::Home).c_str(), "/home/player");
        EXPECT_STREQ(getKnownFolder(KnownFolder::Config).c_str(), "/home/player/.config");
        EXPECT_STREQ(getKnownFolder(KnownFolder::Data).c_str(), "/home/player/.local/share");
        EXPECT_STREQ(getKnownFolder(KnownFolder::Cache).c_str(), "/home/player/.cache");
    }
    HostTestEnvironment config("XDG_CONFIG_HOME", "/etc/xdg/");
    EXPECT_STREQ(getKnownFolder(KnownFolder::Config).c_str(), "/etc/xdg");
    {
        HostTestEnvironment temp("TMPDIR", "/var/tmp/");
        EXPECT_STREQ(getKnownFolder(KnownFolder::Temp).c_str(), "/var/tmp");
    }
    HostTestEnvironment temp("TMPDIR", nullptr);
    EXPECT_STREQ(getKnownFolder(KnownFolder::Temp).c_str(), "/tmp");
}

TEST(HostGuid, GuidsAreRandomVersionFourInRegistryForm) {
    Guid a{};
    Guid b{};
    ASSERT_TRUE(coCreateGuid(a));
    ASSERT_TRUE(coCreateGuid(b));
    EXPECT_NE(std::memcmp(&a, &b, sizeof(a)), 0);
    // The version is the top four bits of the third field and the variant the top two bits of the
    // eighth byte's successor, which have to be binary 10.
    EXPECT_EQ(a.data3 >> 12, 4);
    EXPECT_EQ(a.data4[0] & 0xC0, 0x80);

    const Guid known = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    char16_t text[40];
    EXPECT_EQ(stringFromGuid(known, text, 40), kGuidTextLength + 1);
    EXPECT_EQ(std::u16string(text), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
    // The return value counts the terminator, so a buffer with room for the text alone is refused
    // with 0.
    EXPECT_EQ(stringFromGuid(known, text, kGuidTextLength), 0);
}

TEST(HostSystemInfo, FactsComeFromTheRunningSystem) {
    EXPECT_GE(getLogicalProcessorCount(), 1);
    EXPECT_EQ(getLogicalProcessorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_GT(getPhysicalMemoryBytes(), 1u << 20);
    // The last byte is kept out of the call and stays zero, because gethostname need not terminate
    // a name it cuts short.
    char node[256] = {};
    ASSERT_EQ(gethostname(node, sizeof(node) - 1), 0);
    EXPECT_STREQ(getComputerName().c_str(), node);
    SystemRelease release;
    ASSERT_TRUE(getSystemRelease(release));
    EXPECT_STREQ(release.name.c_str(), "Linux");
    EXPECT_GE(release.major, 2);
    // The two numbers, joined by a point, have to begin the release text: 6 and 8 give "6.8",
    // compared with the first three characters of a release such as "6.8.0".
    EXPECT_EQ(
        std::to_string(release.major) + "." + std::to_string(release.minor),
        std::string(release.release.c_str())
            .substr(0, std::to_string(release.major).size() + 1 + std::to_string(release.minor).size()));
    const String processor = readProcessorName();
    if (!processor.empty()) {
        EXPECT_EQ(processor.back() != '\n', true);
    }
}

namespace {

// Settings files of one caret case: what the user's file, the first and the second system folder hold
// (null: no file).
struct CaretCase {
    const char* name;
    const char* user;
    const char* firstSystem;
    const char* secondSystem;
    uint32_t interval;
};

// A null text leaves even the folder unmade, so the lookup also meets folders that do not exist.
void hostServicesWriteGtkSettings(const std::string& folder, const char* text) {
    if (text == nullptr) {
        return;
    }
    std::filesystem::create_directories(folder + "/gtk-3.0");
    std::ofstream(folder + "/gtk-3.0/settings.ini") << text;
}

} // namespace

// Each case sets the caret in a file that the system-wide one cannot outrank, so the machine's own files do
// not change the answers.
TEST(HostSystemInfo, TheCaretIntervalIsHalfTheDesktopsBlinkCycleWithTheUsersFileWinning) {
    // The answer is half the cycle: 1000 gives 500. A value that does not count lets the next file
    // decide: "12ms" is not read as 12, so the system's 800 gives 400. Spaces and carriage returns
    // around keys and values are ignored, as the 1200 case shows.
    const CaretCase cases[] = {
        {"the user's cycle", "[Settings]\ngtk-cursor-blink-time=1000\n", nullptr, nullptr, 500},
        {"blinking switched off", "[Settings]\ngtk-cursor-blink = false\n", nullptr, nullptr,
         kCaretNeverBlinks},
        {"a system folder's cycle", nullptr, "[Settings]\ngtk-cursor-blink-time=800\n", nullptr, 400},
        {"the user over the system", "[Settings]\r\n  gtk-cursor-blink-time = 1200  \r\n",
         "[Settings]\ngtk-cursor-blink-time=800\n", nullptr, 600},
        {"the first system folder over the second", nullptr, "[Settings]\ngtk-cursor-blink-time=700\n",
         "[Settings]\ngtk-cursor-blink-time=900\n", 350},
        {"another group's key counts for nothing", "[Other]\ngtk-cursor-blink-time=100\n",
         "[Settings]\ngtk-cursor-blink-time=800\n", nullptr, 400},
        {"a time that is no number counts for nothing", "[Settings]\ngtk-cursor-blink-time=12ms\n",
         "[Settings]\ngtk-cursor-blink-time=800\n", nullptr, 400},
        {"a zero time counts for nothing", "[Settings]\ngtk-cursor-blink-time=0\n",
         "[Settings]\ngtk-cursor-blink-time=800\n", nullptr, 400},
        {"the user switches blinking back on",
         "[Settings]\ngtk-cursor-blink=true\ngtk-cursor-blink-time=1000\n",
         "[Settings]\ngtk-cursor-blink=false\n", nullptr, 500},
    };
    for (const CaretCase& c : cases) {
        SCOPED_TRACE(c.name);
        HostTestScratch scratch;
        hostServicesWriteGtkSettings(scratch / "user", c.user);
        hostServicesWriteGtkSettings(scratch / "first", c.firstSystem);
        hostServicesWriteGtkSettings(scratch / "second", c.secondSystem);
        HostTestEnvironment user("XDG_CONFIG_HOME", (scratch / "user").c_str());
        // The entry between the two folders is not an absolute path, so the list also holds one
        // that names no proper settings folder. The order matters: 700 in the first folder wins
        // over 900 in the second and gives 350.
        const std::string dirs = (scratch / "first") + ":relative:" + (scratch / "second");
        HostTestEnvironment system("XDG_CONFIG_DIRS", dirs.c_str());
        EXPECT_EQ(getCaretBlinkMilliseconds(), c.interval);
    }
}

// The driver's shader cache: its folder follows the driver's variable, else the user's cache folder; a
// folder that cannot take the cache (a file in the way, a read-only file system) turns the driver's disk
// cache off with its own switch, a writable one or the user's own setting of the switch changes nothing.
TEST(DriverShaderCacheTest, AFolderThatCannotTakeTheCacheTurnsTheDriversDiskCacheOff) {
    HostTestScratch scratch;
    HostTestEnvironment moved(kDriverShaderCacheFolderVariable, nullptr);
    HostTestEnvironment cache("XDG_CACHE_HOME", scratch.path().c_str());
    EXPECT_EQ(std::string(getDriverShaderCacheFolder().c_str()), scratch / kDriverShaderCacheFolderName);
    std::ofstream(scratch / "file") << "in the way";
    struct Case {
        const char* name;
        std::string folder;
        bool takesCache;
        // The problem has to begin with this text. An empty one matches any problem, so for the
        // last case only the presence of a problem is checked, not its wording.
        const char* problemStart;
    };
    // /proc has no room for files (and refuses them to anyone but the superuser).
    const Case cases[] = {
        {"missing below a writable folder", scratch / "new/cache", true, ""},
        {"below a file", scratch / "file/cache", false, "cannot be made: '"},
        {"on a file system without room", "/proc/vireo-cache", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = describeDriverShaderCacheProblem(String(c.folder.c_str())).c_str();
        EXPECT_EQ(problem.rfind(c.problemStart, 0), 0u) << problem;
        EXPECT_EQ(problem.empty(), c.takesCache) << problem;
        HostTestEnvironment folder(kDriverShaderCacheFolderVariable, c.folder.c_str());
        // The call below sets this variable itself when the folder fails, and a value already
        // present would count as the user's own choice, so it has to be unset in each round.
        HostTestEnvironment unset(kDriverShaderCacheDisableVariable, nullptr);
        const std::string reason = disableDriverShaderCacheWhenUnwritable().c_str();
        const char* switched = std::getenv(kDriverShaderCacheDisableVariable);
        EXPECT_EQ(switched != nullptr, !problem.empty());
        EXPECT_EQ(reason.empty(), problem.empty()) << reason;
        if (!problem.empty()) {
            EXPECT_STREQ(switched, "true");
            EXPECT_NE(reason.find("'" + c.folder + "' " + problem), std::string::npos) << reason;
        }
    }
    // The user's own setting stands.
    HostTestEnvironment folder(kDriverShaderCacheFolderVariable, (scratch / "file/cache").c_str());
    // The folder is the one below a file, which failed above, so only the user's setting can
    // explain why the switch keeps its value.
    HostTestEnvironment kept(kDriverShaderCacheDisableVariable, "false");
    EXPECT_TRUE(disableDriverShaderCacheWhenUnwritable().empty());
    EXPECT_STREQ(std::getenv(kDriverShaderCacheDisableVariable), "false");
}
