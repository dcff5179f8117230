// Named mutexes between processes, the desktop's name, and the runtime folder they live in.

#include "host/NamedLock.h"
#include "host/HostErrors.h"
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vireo {

using namespace host;

// Each test gets its own empty runtime folder and no display. The scratch folder is declared first
// and so destroyed last, after both variables have their old values back.
class NamedLockTestFixture : public testing::Test {
protected:
    void SetUp() override {
        m_runtime.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        m_display.emplace("DISPLAY", nullptr);
    }

    // Runs the body in a child process and gives its exit code.
    template <typename Body> int inChild(Body body) {
        // The child must leave through _exit: returning would run the rest of the test in both
        // processes. Expectations that fail in a child would go unnoticed by the parent, so bodies
        // answer with an exit code, 0 for success.
        pid_t pid = ::fork();
        if (pid == 0) {
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child ended by a signal gives -1, which matches no expected code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_runtime;
    std::optional<HostTestEnvironment> m_display;
};

TEST_F(NamedLockTestFixture, NameIsTakenWhileAnyHolderLives) {
    NamedMutexHandle first = createNamedMutex("game-lock", false);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(getLastError(), ERROR_SUCCESS);
    // Another process sees the name taken, and holds it too while it lives.
    EXPECT_EQ(inChild([] {
                  // A taken name still yields a usable handle; only the last error tells a new
                  // mutex from an existing one. The child never closes its handle, so its exit has
                  // to let go of the name.
                  NamedMutexHandle other = createNamedMutex("game-lock", false);
                  return other != 0 && getLastError() == ERROR_ALREADY_EXISTS ? 0 : 1;
              }),
              0);
    EXPECT_EQ(inChild([] {
                  createNamedMutex("another-name", false);
                  return getLastError() == ERROR_SUCCESS ? 0 : 1;
              }),
              0);
    NamedMutexHandle again = createNamedMutex("game-lock", false);
    EXPECT_EQ(getLastError(), ERROR_ALREADY_EXISTS) << "a second handle of the same process";
    EXPECT_TRUE(closeNamedMutex(again));
    EXPECT_TRUE(closeNamedMutex(first));
    // Every holder is gone (the children ended): the name is free again.
    EXPECT_EQ(inChild([] {
                  createNamedMutex("game-lock", false);
                  return getLastError() == ERROR_SUCCESS ? 0 : 1;
              }),
              0);
    EXPECT_FALSE(closeNamedMutex(0));
}

TEST_F(NamedLockTestFixture, NamesBecomeSafeFileNames) {
    EXPECT_EQ(std::string(encodeNameForFile("abc-DEF_1.2").c_str()), "abc-DEF_1.2");
    EXPECT_EQ(std::string(encodeNameForFile("a/b:c").c_str()), "a%2Fb%3Ac");
    // Encoding the first dot is enough to make the name an ordinary one.
    EXPECT_EQ(std::string(encodeNameForFile("..").c_str()), "%2E.") << "never the parent folder";
    std::string longName(400, 'x');
    String encoded = encodeNameForFile(longName.c_str());
    EXPECT_LE(encoded.size(), 160u);
    // The names differ only in their 400th character, so cutting them to 160 would make them
    // equal.
    std::string other = longName;
    other.back() = 'y';
    EXPECT_FALSE(encoded == encodeNameForFile(other.c_str())) << "the hash tells long names apart";
    EXPECT_EQ(createNamedMutex("", false), 0u);
    EXPECT_EQ(getLastError(), ERROR_INVALID_PARAMETER);
    // Taken as a path, "a/.." cancels out and the second ".." climbs one level above the starting
    // folder.
    EXPECT_NE(createNamedMutex("a/../../escape", false), 0u);
    struct stat info;
    EXPECT_NE(::stat((m_scratch.path() + "/escape").c_str(), &info), 0) << "a name cannot leave the folder";
}

TEST_F(NamedLockTestFixture, DesktopNameFollowsTheDisplay) {
    uint32_t needed = 0;
    EXPECT_FALSE(getUserObjectInformation(getThreadDesktop(), UOI_NAME, nullptr, 0, &needed));
    EXPECT_EQ(getLastError(), ERROR_INSUFFICIENT_BUFFER);
    // The size counts the terminator: seven letters of "Default" plus one.
    ASSERT_EQ(needed, 8u);
    char name[16];
    ASSERT_TRUE(getUserObjectInformation(getThreadDesktop(), UOI_NAME, name, sizeof(name), &needed));
    EXPECT_STREQ(name, "Default");
    // Overrides the fixture's unset variable until the end of this test. ":7.1" is display 7,
    // screen 1.
    HostTestEnvironment display("DISPLAY", ":7.1");
    EXPECT_STREQ(getDesktopName(getThreadDesktop()).c_str(), ":7") << "the screen number does not count";
    EXPECT_FALSE(getUserObjectInformation(getThreadDesktop(), 5, name, sizeof(name), &needed));
    EXPECT_EQ(getLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(NamedLockTestFixture, RuntimeFolderMustBePrivate) {
    EXPECT_STREQ(getRuntimeFolder().c_str(), m_scratch.path().c_str());
    String host = getHostRuntimeFolder();
    struct stat info;
    ASSERT_EQ(::stat(host.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder others may enter is not used: the per-user folder under /tmp takes its place.
    std::string open = m_scratch / "open";
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    // For user id 1000 the fallback is /tmp/vireo-1000. The id is the effective one.
    HostTestEnvironment runtime("XDG_RUNTIME_DIR", open.c_str());
    std::string expected = "/tmp/vireo-" + std::to_string(::geteuid());
    EXPECT_EQ(std::string(getRuntimeFolder().c_str()), expected);
}

} // namespace vireo
