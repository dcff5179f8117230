#include "platform/SystemInformation.h"

#include "platform/SystemLanguage.h"

#include "core/containers/DynamicArray.h"
#include "core/strings/StringUtilities.h"
#include "host/SystemInfo.h"
#include "platform/ApplicationFolders.h"
#include "platform/RegistrySettings.h"
#include "resources/Digests.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace vireo {

namespace {

struct LanguageNumber {
    uint32_t primary;
    SystemLanguage language;
};

constexpr LanguageNumber kSystemLanguageTable[] = {
    {0x36, SystemLanguage::Afrikaans},  {0x01, SystemLanguage::Arabic},
    {0x2D, SystemLanguage::Basque},     {0x23, SystemLanguage::Belarusian},
    {0x02, SystemLanguage::Bulgarian},  {0x03, SystemLanguage::Catalan},
    {0x04, SystemLanguage::Chinese},    {0x05, SystemLanguage::Czech},
    {0x06, SystemLanguage::Danish},     {0x13, SystemLanguage::Dutch},
    {0x09, SystemLanguage::English},    {0x25, SystemLanguage::Estonian},
    {0x38, SystemLanguage::Faroese},    {0x0B, SystemLanguage::Finnish},
    {0x0C, SystemLanguage::French},     {0x07, SystemLanguage::German},
    {0x08, SystemLanguage::Greek},      {0x0D, SystemLanguage::Hebrew},
    {0x0E, SystemLanguage::Hungarian},  {0x0F, SystemLanguage::Icelandic},
    {0x21, SystemLanguage::Indonesian}, {0x10, SystemLanguage::Italian},
    {0x11, SystemLanguage::Japanese},   {0x12, SystemLanguage::Korean},
    {0x26, SystemLanguage::Latvian},    {0x27, SystemLanguage::Lithuanian},
    {0x14, SystemLanguage::Norwegian},  {0x15, SystemLanguage::Polish},
    {0x16, SystemLanguage::Portuguese}, {0x18, SystemLanguage::Romanian},
    {0x19, SystemLanguage::Russian},    {0x1A, SystemLanguage::SerboCroatian},
    {0x1B, SystemLanguage::Slovak},     {0x24, SystemLanguage::Slovenian},
    {0x0A, SystemLanguage::Spanish},    {0x1D, SystemLanguage::Swedish},
    {0x1E, SystemLanguage::Thai},       {0x1F, SystemLanguage::Turkish},
    {0x22, SystemLanguage::Ukrainian},  {0x2A, SystemLanguage::Vietnamese},
};

// The two-letter language codes of locale names and the system's primary language numbers.
struct LocaleLanguage {
    const char* code;
    uint32_t primary;
};

constexpr LocaleLanguage kLocaleLanguages[] = {
    {"af", 0x36}, {"ar", 0x01}, {"eu", 0x2D}, {"be", 0x23}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04},
    {"cs", 0x05}, {"da", 0x06}, {"nl", 0x13}, {"en", 0x09}, {"et", 0x25}, {"fo", 0x38}, {"fi", 0x0B},
    {"fr", 0x0C}, {"de", 0x07}, {"el", 0x08}, {"he", 0x0D}, {"iw", 0x0D}, {"hu", 0x0E}, {"is", 0x0F},
    {"id", 0x21}, {"in", 0x21}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"lv", 0x26}, {"lt", 0x27},
    {"no", 0x14}, {"nb", 0x14}, {"nn", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19},
    {"hr", 0x1A}, {"sh", 0x1A}, {"sr", 0x1A}, {"bs", 0x1A}, {"sk", 0x1B}, {"sl", 0x24}, {"es", 0x0A},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"uk", 0x22}, {"vi", 0x2A},
};

// The identities that make the device identifier, in order; the last counts only after another one.
struct DeviceIdentity {
    const char* folder;
    const char* file;
};
constexpr DeviceIdentity kDeviceIdentities[] = {
    {"etc", "machine-id"},
    {"sys/class/dmi/id", "product_uuid"},
    {"sys/class/dmi/id", "board_serial"},
    {"sys/class/dmi/id", "product_serial"},
};
constexpr DeviceIdentity kDeviceIdentityAfterOthers = {"sys/class/dmi/id", "chassis_serial"};

String g_cachedComputerName;
String g_cachedDeviceModel;
String g_cachedDeviceIdentifier;
String g_deviceIdentityRoot;

bool systemInfoIsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char* systemInfoIdentityRoot() {
    return g_deviceIdentityRoot.empty() ? "" : g_deviceIdentityRoot.c_str();
}

String systemInfoOsReleaseName() {
    FILE* file = std::fopen("/etc/os-release", "re");
    if (file == nullptr) {
        return String();
    }
    String name;
    char line[512];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        if (std::strncmp(line, "PRETTY_NAME=", 12) != 0) {
            continue;
        }
        const char* value = line + 12;
        size_t length = std::strcspn(value, "\r\n");
        if (length >= 2 && value[0] == '"' && value[length - 1] == '"') {
            ++value;
            length -= 2;
        }
        name.assign(value, length);
        break;
    }
    std::fclose(file);
    return name;
}

} // namespace

int getProcessorCount() {
    return host::getLogicalProcessorCount();
}

int physicalMemoryBytesToMB(uint64_t bytes) {
    return static_cast<int>(static_cast<uint32_t>((bytes + 0xFFFFF) >> 20));
}

int getPhysicalMemoryMB() {
    return physicalMemoryBytesToMB(host::getPhysicalMemoryBytes());
}

SystemLanguage systemLanguageFromPrimaryLanguage(uint32_t primaryLanguage) {
    for (const LanguageNumber& entry : kSystemLanguageTable) {
        if (entry.primary == primaryLanguage) {
            return entry.language;
        }
    }
    return SystemLanguage::Unknown;
}

uint32_t primaryLanguageFromLocaleName(const char* locale) {
    if (locale == nullptr) {
        return 0;
    }
    const size_t codeLength = std::strcspn(locale, "_.@-");
    for (const LocaleLanguage& entry : kLocaleLanguages) {
        if (codeLength == std::strlen(entry.code) && std::strncmp(locale, entry.code, codeLength) == 0) {
            return entry.primary;
        }
    }
    return 0;
}

SystemLanguage getSystemLanguage() {
    return static_cast<SystemLanguage>(getUserLanguageId());
}

bool getOsVersionInfo(OsVersionInfo& out) {
    host::SystemRelease release;
    if (!host::getSystemRelease(release)) {
        return false;
    }
    out = OsVersionInfo{};
    out.majorVersion = release.major;
    out.minorVersion = release.minor;
    out.buildNumber = release.patch;
    out.platformId = kPlatformIdLinux;
    const size_t length = std::min(release.release.size(), sizeof(out.servicePack) / sizeof(char16_t) - 1);
    for (size_t i = 0; i < length; ++i) {
        out.servicePack[i] = static_cast<unsigned char>(release.release[i]);
    }
    return true;
}

bool isWindowsVersionAtLeast(int32_t major, int32_t minor, int32_t servicePackMajor) {
    OsVersionInfo version;
    if (!getOsVersionInfo(version)) {
        return false;
    }
    if (version.majorVersion != major) {
        return version.majorVersion > major;
    }
    if (version.minorVersion != minor) {
        return version.minorVersion > minor;
    }
    return version.buildNumber >= servicePackMajor;
}

String getOperatingSystemDescription() {
    OsVersionInfo version;
    host::SystemRelease release;
    if (!getOsVersionInfo(version) || !host::getSystemRelease(release)) {
        return String(std::string_view(kUnknownOperatingSystemText));
    }
    String name = systemInfoOsReleaseName();
    if (name.empty()) {
        name = release.name;
    }
    // This build is 64-bit only: a 32-bit process on a 64-bit system does not occur.
    String text;
    formatString(text, "%s %s (%d.%d.%d) %s", name.c_str(), release.release.c_str(), version.majorVersion,
                 version.minorVersion, version.buildNumber, sizeof(void*) == 8 ? "64bit" : "32bit");
    return text;
}

String tidyProcessorName(const char* text) {
    String out;
    if (text == nullptr) {
        return out;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        if (!systemInfoIsSpace(*p)) {
            out.append(p, 1);
        } else if (!out.empty() && (p[1] == '\0' || !systemInfoIsSpace(p[1]))) {
            out.append(p, 1);
        }
    }
    return out;
}

String getProcessorName() {
    const String name = host::readProcessorName();
    return name.empty() ? String(std::string_view(kUnknownProcessorText)) : tidyProcessorName(name.c_str());
}

String getDeviceModel() {
    if (g_cachedDeviceModel.empty()) {
        formatString(g_cachedDeviceModel, "%s (%d MB)", getProcessorName().c_str(), getPhysicalMemoryMB());
    }
    return g_cachedDeviceModel;
}

String getComputerName() {
    if (g_cachedComputerName.empty()) {
        const String name = host::getComputerName();
        g_cachedComputerName = name.empty() ? String(std::string_view(kUnknownComputerNameText)) : name;
    }
    return g_cachedComputerName;
}

String getTempFolder() {
    return getTemporaryFolder();
}

bool WmiConnection::connect() {
    String folder;
    formatString(folder, "%s/etc", systemInfoIdentityRoot());
    m_connected = ::access(folder.c_str(), R_OK | X_OK) == 0;
    return m_connected;
}

String WmiConnection::readStringList(const char* className, const char* propertyName) {
    String result;
    if (!m_connected) {
        return result;
    }
    String path;
    formatString(path, "%s/%s/%s", systemInfoIdentityRoot(), className, propertyName);
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return result;
    }
    DynamicArray<String> values;
    char line[1024];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        const size_t length = std::strcspn(line, "\r\n");
        if (length == 0) {
            continue;
        }
        String value(std::string_view(line, length));
        value += kDeviceIdentityValueSuffix;
        values.pushBack(value);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return result;
    }
    std::sort(values.begin(), values.end(),
              [](const String& a, const String& b) { return a.compare(b) < 0; });
    for (const String& value : values) {
        result += value;
    }
    return result;
}

String getDeviceUniqueIdentifier() {
    if (!g_cachedDeviceIdentifier.empty()) {
        return g_cachedDeviceIdentifier;
    }
    WmiConnection connection;
    String text;
    if (connection.connect()) {
        for (const DeviceIdentity& identity : kDeviceIdentities) {
            text += connection.readStringList(identity.folder, identity.file);
        }
        if (!text.empty()) {
            text +=
                connection.readStringList(kDeviceIdentityAfterOthers.folder, kDeviceIdentityAfterOthers.file);
        }
    }
    if (text.empty()) {
        text = getPerUserGuid();
    }
    g_cachedDeviceIdentifier = computeSha1(text.data(), text.size());
    return g_cachedDeviceIdentifier;
}

void setDeviceIdentityRoot(const char* root) {
    g_deviceIdentityRoot = root != nullptr ? String(std::string_view(root)) : String();
    g_cachedDeviceIdentifier = String();
}

} // namespace vireo
