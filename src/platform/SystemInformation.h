#pragma once
// What the platform says about the machine: processors, physical memory, the system's version and a
// description of it, the processor's name, the user's language, the computer's name, the user's local
// data and temporary folders, a device model text and a stable per-device identifier. The answers come
// from /proc, sysfs, uname and the environment; the texts that take effort are made once per process.
// Every query degrades to a fixed text, an empty text, 0 or the unknown language; nothing is reported.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

// The user's language, in the alphabetical order of the English names; Unknown for any other.
enum class SystemLanguage : int32_t {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    Unknown
};

// The system's version: the leading numbers of the kernel's release, the release text in place of a
// service-pack text, and the platform (kPlatformIdLinux).
inline constexpr int32_t kPlatformIdLinux = 2;
struct OsVersionInfo {
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    int32_t buildNumber = 0;
    int32_t platformId = 0;
    char16_t servicePack[128] = {};
};

// Texts of the failures.
inline constexpr char kUnknownOperatingSystemText[] = "Unknown operating system";
inline constexpr char kUnknownProcessorText[] = "Unknown";
inline constexpr char kUnknownComputerNameText[] = "-";
static_assert(sizeof(kUnknownProcessorText) - 1 == 7);
static_assert(sizeof(kUnknownComputerNameText) - 1 == 1);

int getProcessorCount();
int getPhysicalMemoryMB();
// Bytes rounded up to whole megabytes, in 64 bits and cut to 32.
int physicalMemoryBytesToMB(uint64_t bytes);

// The language of the locale variables, as getUserLanguageId (SystemLanguage.h) reads it.
SystemLanguage getSystemLanguage();
// The table from the system's primary language numbers (the low 10 bits of a language id).
SystemLanguage systemLanguageFromPrimaryLanguage(uint32_t primaryLanguage);
// The primary language number of a locale name such as "de_CH.UTF-8" (0 when unknown).
uint32_t primaryLanguageFromLocaleName(const char* locale);

bool getOsVersionInfo(OsVersionInfo& out);
// At least this version (the service-pack number is the release's third number).
bool isWindowsVersionAtLeast(int32_t major, int32_t minor, int32_t servicePackMajor);
String getOperatingSystemDescription();
String getProcessorName();
// Leading white space dropped, each inner run cut to its last byte, one trailing byte kept.
String tidyProcessorName(const char* text);
String getDeviceModel();
String getComputerName();
// The temporary folder (ApplicationFolders.h keeps it; the local application-data folder is there too).
String getTempFolder();

// The stand-in of the system's management service: the machine's identity files. connect is true when
// their folder can be read; readStringList reads the values of one identity (the lines of the file
// folder/name), each with the two-character suffix, sorted, as one text (empty when absent).
class WmiConnection {
public:
    bool connect();
    String readStringList(const char* className, const char* propertyName);

private:
    bool m_connected = false;
};
inline constexpr char kDeviceIdentityValueSuffix[] = "; ";

// The SHA-1 text of the machine's identity values (the per-user GUID when there are none).
String getDeviceUniqueIdentifier();
// The identity files' root (tests point it at a folder of their own; null restores the system's).
void setDeviceIdentityRoot(const char* root);

} // namespace vireo
