/*
 * Describes the running machine from uname, sysconf and /proc/cpuinfo, and works out the caret's
 * blink interval from GTK settings files. The results are not kept here, so every call asks the
 * system again. The caret part passes one CaretSettings through a chain of files, from the least
 * to the most important. Each file overwrites only what it names, so the order of reading is what
 * gives the user's own file the last word.
 */
#include "host/SystemInfo.h"

#include "host/Environment.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/utsname.h>
#include <unistd.h>

namespace vireo::host {

namespace {

// The value of "key : value" when line starts with key (then only blanks before the colon).
const char* systemInfoFieldValue(const char* line, const char* key) {
    // The colon check keeps a key from matching a longer one: "Processor" is refused for
    // "Processor revision : 1" because an 'r' follows the blanks. The result points into line,
    // line end included, so it holds only until that buffer is refilled.
    const size_t keyLength = std::strlen(key);
    if (std::strncmp(line, key, keyLength) != 0) {
        return nullptr;
    }
    const char* p = line + keyLength;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p != ':') {
        return nullptr;
    }
    ++p;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    return p;
}

} // namespace

String readProcessorName() {
    FILE* file = std::fopen("/proc/cpuinfo", "re");
    if (file == nullptr) {
        return String();
    }
    static const char* const kKeys[] = {"model name", "Processor", "cpu model", "Hardware"};
    String found[4];
    char line[1024];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        for (int k = 0; k < 4; ++k) {
            // The first non-empty value of a key is kept; the blocks of later processors do not
            // replace it.
            if (!found[k].empty()) {
                continue;
            }
            if (const char* value = systemInfoFieldValue(line, kKeys[k])) {
                size_t length = std::strlen(value);
                while (length > 0 && (value[length - 1] == '\n' || value[length - 1] == '\r')) {
                    --length;
                }
                found[k].assign(value, length);
            }
        }
        // Nothing outranks "model name", so the rest need not be read. Without it the loop runs to
        // the end of the file, and the first filled slot in kKeys order is the answer.
        if (!found[0].empty()) {
            break;
        }
    }
    std::fclose(file);
    for (String& name : found) {
        if (!name.empty()) {
            return name;
        }
    }
    return String();
}

int getLogicalProcessorCount() {
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
}

uint64_t getPhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    // Both factors are widened before the multiplication, so a 32-bit long cannot overflow:
    // 4194304 pages of 4096 bytes give 17179869184.
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

String getComputerName() {
    utsname names{};
    if (uname(&names) != 0) {
        return String();
    }
    return String(names.nodename);
}

// Takes up to three leading numbers from the release text: "6.8.0-45-generic" gives 6, 8 and 0.
// When uname fails, out is left as it was.
bool getSystemRelease(SystemRelease& out) {
    utsname names{};
    if (uname(&names) != 0) {
        return false;
    }
    out.name = names.sysname;
    out.release = names.release;
    int* parts[3] = {&out.major, &out.minor, &out.patch};
    const char* p = names.release;
    for (int i = 0; i < 3; ++i) {
        *parts[i] = 0;
        if (*p < '0' || *p > '9') {
            // p does not move here, so the parts after this one become 0 as well.
            continue;
        }
        long value = 0;
        while (*p >= '0' && *p <= '9') {
            // Once the value reaches 100000, further digits are consumed but not added; it stays
            // at or below 999999 and fits an int.
            if (value < 100000) {
                value = value * 10 + (*p - '0');
            }
            ++p;
        }
        *parts[i] = static_cast<int>(value);
        if (*p != '.') {
            // Later parts stay 0.
            for (int j = i + 1; j < 3; ++j) {
                *parts[j] = 0;
            }
            break;
        }
        ++p;
    }
    return true;
}

namespace {

// What the GTK settings files say of the caret; a file sets only what it names.
struct CaretSettings {
    bool blinks = true;
    long cycleMilliseconds = 0; // 0: not set
};

std::string_view caretTrimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
}

void caretApplySetting(std::string_view key, std::string_view value, CaretSettings& settings) {
    if (key == "gtk-cursor-blink") {
        if (value == "false" || value == "0") {
            settings.blinks = false;
        } else if (value == "true" || value == "1") {
            settings.blinks = true;
        }
    } else if (key == "gtk-cursor-blink-time") {
        long number = 0;
        for (const char c : value) {
            // The bound is tested before the multiplication: number is at most 134217727 there, so
            // the result is at most 1342177279 and fits a 32-bit long. A bad character drops the
            // whole value and the earlier setting stays.
            if (c < '0' || c > '9' || number > 0x7FFFFFF) {
                return;
            }
            number = number * 10 + (c - '0');
        }
        if (number > 0) {
            settings.cycleMilliseconds = number;
        }
    }
}

// Reads the two keys of the [Settings] group of one file; a missing or unreadable file changes nothing.
void caretReadSettingsFile(const String& path, CaretSettings& settings) {
    FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return;
    }
    bool inSettings = false;
    char line[1024];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
        const std::string_view text = caretTrimmed(line);
        if (!text.empty() && text[0] == '[') {
            inSettings = text == "[Settings]";
            continue;
        }
        // A commented-out line such as "#gtk-cursor-blink=0" needs no case of its own: its key
        // keeps the '#' and matches neither name.
        const size_t equals = text.find('=');
        if (inSettings && equals != std::string_view::npos) {
            caretApplySetting(caretTrimmed(text.substr(0, equals)), caretTrimmed(text.substr(equals + 1)),
                              settings);
        }
    }
    std::fclose(file);
}

constexpr char kCaretGtkSettingsFile[] = "/gtk-3.0/settings.ini";

// The system folders of XDG_CONFIG_DIRS (default /etc/xdg), most important first: they are read from the
// last to the first, so that the first one wins.
void caretReadSystemFolders(CaretSettings& settings) {
    const char* variable = std::getenv("XDG_CONFIG_DIRS");
    const std::string_view folders = variable != nullptr && variable[0] != '\0' ? variable : "/etc/xdg";
    size_t end = folders.size();
    while (true) {
        // With end at 0, end - 1 would wrap round and rfind would find the same colon again,
        // endlessly. "/a:/b" yields "/b", then "/a"; for ":/a" the second pass sees an empty
        // folder and the loop ends.
        const size_t colon = end == 0 ? std::string_view::npos : folders.rfind(':', end - 1);
        const size_t start = colon == std::string_view::npos ? 0 : colon + 1;
        const std::string_view folder = folders.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') {
            caretReadSettingsFile(String(folder.data(), folder.size()) + kCaretGtkSettingsFile, settings);
        }
        if (colon == std::string_view::npos) {
            break;
        }
        end = colon;
    }
}

} // namespace

uint32_t getCaretBlinkMilliseconds() {
    CaretSettings settings;
    caretReadSettingsFile(String("/etc") + kCaretGtkSettingsFile, settings);
    caretReadSystemFolders(settings);
    const String config = getKnownFolder(KnownFolder::Config);
    if (!config.empty()) {
        caretReadSettingsFile(config + kCaretGtkSettingsFile, settings);
    }
    // Blinking turned off wins over a cycle time, whichever file set it.
    if (!settings.blinks) {
        return kCaretNeverBlinks;
    }
    // A cycle of 1200 gives 600 below; a cycle of 1 would halve to 0 and is raised to 1.
    if (settings.cycleMilliseconds <= 0) {
        return kCaretBlinkMilliseconds;
    }
    // GTK's time is a whole cycle, on and off; the caret's interval is one of the two halves.
    return static_cast<uint32_t>(std::max(1L, settings.cycleMilliseconds / 2));
}

} // namespace vireo::host
