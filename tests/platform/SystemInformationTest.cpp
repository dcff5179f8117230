// The system queries: memory rounded up to megabytes, the user's language from the locale, the processor
// name's white space, the system's version, the device identifier over identity files (and the per-user
// fallback), and the video memory, display driver and file versions over a DRM folder and files of the
// test's own.
#include "platform/SystemInformation.h"
#include "platform/SystemLanguage.h"
#include "system/VideoMemory.h"

#include "host/HostTestSupport.h"
#include "platform/RegistrySettings.h"
#include "resources/Digests.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

void systemInfoTestWrite(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string systemInfoTestNarrow(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out += static_cast<char>(*text);
    }
    return out;
}

} // namespace

TEST(SystemInformationTest, MemoryIsRoundedUpToWholeMegabytes) {
    EXPECT_EQ(physicalMemoryBytesToMB(2ull << 30), 2048);
    EXPECT_EQ(physicalMemoryBytesToMB((2ull << 30) + 1), 2049);
    EXPECT_EQ(physicalMemoryBytesToMB(0), 0);
    EXPECT_GT(getPhysicalMemoryMB(), 0);
    EXPECT_GE(getProcessorCount(), 1);
}

TEST(SystemInformationTest, TheLanguageComesFromThePrimaryLanguageOfTheLocale) {
    EXPECT_EQ(primaryLanguageFromLocaleName("de_CH.UTF-8"), 0x07u);
    EXPECT_EQ(systemLanguageFromPrimaryLanguage(0x07), SystemLanguage::German);
    EXPECT_EQ(static_cast<int>(SystemLanguage::German), 15);
    EXPECT_EQ(systemLanguageFromPrimaryLanguage(primaryLanguageFromLocaleName("sr_RS@latin")),
              SystemLanguage::SerboCroatian);
    EXPECT_EQ(systemLanguageFromPrimaryLanguage(0x2A), SystemLanguage::Vietnamese);
    EXPECT_EQ(systemLanguageFromPrimaryLanguage(0x7F), SystemLanguage::Unknown);
    EXPECT_EQ(static_cast<int>(SystemLanguage::Unknown), 40);

    // The first locale variable that is set decides, as it does for the application's language code.
    HostTestEnvironment all("LC_ALL", nullptr);
    HostTestEnvironment messages("LC_MESSAGES", nullptr);
    HostTestEnvironment lang("LANG", "fr_CA.UTF-8");
    EXPECT_EQ(getSystemLanguage(), SystemLanguage::French);
    EXPECT_EQ(static_cast<int32_t>(getSystemLanguage()), getUserLanguageId());
    HostTestEnvironment plain("LC_MESSAGES", "C");
    EXPECT_EQ(getSystemLanguage(), SystemLanguage::English);
    HostTestEnvironment esperanto("LC_ALL", "eo");
    EXPECT_EQ(getSystemLanguage(), SystemLanguage::Unknown);
}

TEST(SystemInformationTest, TheProcessorNameKeepsOneByteOfEachInnerRunAndOneTrailingByte) {
    EXPECT_EQ(std::string(tidyProcessorName("  Intel(R)  Core(TM) ").c_str()), "Intel(R) Core(TM) ");
    EXPECT_EQ(std::string(tidyProcessorName("a \t b\n").c_str()), "a b\n");
    EXPECT_EQ(std::string(tidyProcessorName("   ").c_str()), "");
    EXPECT_FALSE(getProcessorName().empty());
    EXPECT_NE(std::string(getDeviceModel().c_str()).find(" MB)"), std::string::npos);
}

TEST(SystemInformationTest, TheVersionAndDescriptionComeFromTheKernelsRelease) {
    OsVersionInfo version;
    ASSERT_TRUE(getOsVersionInfo(version));
    EXPECT_GT(version.majorVersion, 0);
    EXPECT_EQ(version.platformId, kPlatformIdLinux);
    EXPECT_NE(version.servicePack[0], 0);
    EXPECT_TRUE(isWindowsVersionAtLeast(version.majorVersion, version.minorVersion, 0));
    EXPECT_FALSE(isWindowsVersionAtLeast(version.majorVersion + 1, 0, 0));
    const std::string description = getOperatingSystemDescription().c_str();
    EXPECT_NE(description.find("64bit"), std::string::npos) << description;
    EXPECT_FALSE(std::string(vireo::getComputerName().c_str()).empty());
    EXPECT_FALSE(std::string(getTempFolder().c_str()).empty());
}

class DeviceIdentityTestFixture : public testing::Test {
protected:
    void SetUp() override {
        m_config.emplace("XDG_CONFIG_HOME", m_scratch.path().c_str());
        m_runtime.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        ::mkdir((m_scratch / "root").c_str(), 0700);
        setDeviceIdentityRoot((m_scratch / "root").c_str());
    }
    void TearDown() override { setDeviceIdentityRoot(nullptr); }
    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_config;
    std::optional<HostTestEnvironment> m_runtime;
};

TEST_F(DeviceIdentityTestFixture, WithoutIdentityFilesTheIdentifierIsThePerUserGuidsDigest) {
    const String guid = getPerUserGuid();
    EXPECT_EQ(std::string(getDeviceUniqueIdentifier().c_str()),
              computeSha1(guid.data(), guid.size()).c_str());
}

TEST_F(DeviceIdentityTestFixture, TheIdentityValuesAreDigestedSortedWithTheirSuffixes) {
    ::mkdir((m_scratch / "root/etc").c_str(), 0700);
    ::mkdir((m_scratch / "root/sys").c_str(), 0700);
    ::mkdir((m_scratch / "root/sys/class").c_str(), 0700);
    ::mkdir((m_scratch / "root/sys/class/dmi").c_str(), 0700);
    ::mkdir((m_scratch / "root/sys/class/dmi/id").c_str(), 0700);
    systemInfoTestWrite(m_scratch / "root/etc/machine-id", "zz\naa\n");
    systemInfoTestWrite(m_scratch / "root/sys/class/dmi/id/chassis_serial", "C1\n");
    const std::string text = "aa; zz; C1; ";
    EXPECT_EQ(std::string(getDeviceUniqueIdentifier().c_str()),
              computeSha1(text.data(), text.size()).c_str());
    // Cached for the process.
    systemInfoTestWrite(m_scratch / "root/etc/machine-id", "changed\n");
    EXPECT_EQ(std::string(getDeviceUniqueIdentifier().c_str()),
              computeSha1(text.data(), text.size()).c_str());
}

class VideoMemoryTestFixture : public testing::Test {
protected:
    void SetUp() override { setDrmDeviceRoot(m_scratch.path().c_str()); }
    void TearDown() override { setDrmDeviceRoot(nullptr); }
    void card(uint64_t vramBytes, uint64_t gttBytes) {
        ::mkdir((m_scratch / "card0").c_str(), 0700);
        ::mkdir((m_scratch / "card0/device").c_str(), 0700);
        systemInfoTestWrite(m_scratch / "card0/device/mem_info_vram_total", std::to_string(vramBytes) + "\n");
        systemInfoTestWrite(m_scratch / "card0/device/mem_info_gtt_total", std::to_string(gttBytes) + "\n");
    }
    HostTestScratch m_scratch;
};

TEST_F(VideoMemoryTestFixture, ASmallAdapterAddsHalfItsSharedMemoryAndALargeOneDoesNot) {
    card(256ull << 20, 1ull << 30);
    const char* method = nullptr;
    EXPECT_EQ(getVideoMemoryMB(0, &method), 256 + 512);
    EXPECT_STREQ(method, kVideoMemoryMethodAdapter);
    card(1024ull << 20, 1ull << 30);
    EXPECT_EQ(getVideoMemoryMB(0, &method), 1024);
    int32_t megabytes = 0;
    EXPECT_TRUE(queryVideoMemoryViaWmi(&megabytes));
    EXPECT_EQ(megabytes, 1024);
}

TEST_F(VideoMemoryTestFixture, WithoutAnAdapterOrAContextTheAnswerIsTheDefault) {
    const char* method = nullptr;
    EXPECT_EQ(getVideoMemoryMB(0, &method), kDefaultVideoMemoryMB);
    EXPECT_STREQ(method, kVideoMemoryMethodDefault);
    uint32_t version[2] = {};
    EXPECT_FALSE(getDisplayDriverVersion(nullptr, nullptr, version));
}

TEST_F(VideoMemoryTestFixture, AFilesVersionIsTheNumbersItsResolvedNameCarries) {
    systemInfoTestWrite(m_scratch / "libvireo-test.so.3.4.5", "x");
    ASSERT_EQ(::symlink("libvireo-test.so.3.4.5", (m_scratch / "libvireo-test.so.3").c_str()), 0);
    std::u16string wide;
    for (char c : m_scratch / "libvireo-test.so.3") {
        wide += static_cast<char16_t>(c);
    }
    const ExecutableVersionInfo info(wide.c_str());
    ASSERT_TRUE(info.valid);
    uint16_t version[4] = {};
    info.getFileVersion(version);
    EXPECT_EQ(version[0], 3);
    EXPECT_EQ(version[1], 4);
    EXPECT_EQ(version[2], 5);
    EXPECT_EQ(version[3], 0);
    char16_t text[64];
    ASSERT_TRUE(info.readString(u"FileVersion", text, 64));
    EXPECT_EQ(systemInfoTestNarrow(text), "3.4.5.0");
    ASSERT_TRUE(info.copyFirstString(text, 8));
    EXPECT_EQ(systemInfoTestNarrow(text), "libvire"); // at most capacity - 1 units
    EXPECT_FALSE(info.copyFirstString(nullptr, 8));

    systemInfoTestWrite(m_scratch / "plain.bin", "x");
    std::u16string plain;
    for (char c : m_scratch / "plain.bin") {
        plain += static_cast<char16_t>(c);
    }
    const ExecutableVersionInfo none(plain.c_str());
    EXPECT_FALSE(none.valid);
    EXPECT_FALSE(none.copySecondString(text, 64));
}

} // namespace vireo
