#pragma once
// Read-only facts about the machine, from /proc, uname and sysconf. They back the system branches of the
// settings store and the platform's system queries.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo::host {

// The first processor's model name in /proc/cpuinfo ("model name", else "Processor", "cpu model" or
// "Hardware"), as written there; empty when there is none.
String readProcessorName();
// Processors online (at least 1).
int getLogicalProcessorCount();
// Total physical memory in bytes; 0 when unknown.
uint64_t getPhysicalMemoryBytes();
// The node name that uname reports; empty on failure.
String getComputerName();

struct SystemRelease {
    String name;    // uname's system name, e.g. "Linux"
    String release; // uname's release text, e.g. "6.1.0-18-amd64"
    int major = 0;  // the leading numbers of the release text (0 where missing)
    int minor = 0;
    int patch = 0;
};
bool getSystemRelease(SystemRelease& out);

// The time between two flashes of the text caret, in milliseconds: half the blink cycle of the desktop's
// GTK settings (gtk-cursor-blink-time in the [Settings] group of gtk-3.0/settings.ini: the system files
// under /etc/gtk-3.0 and each XDG_CONFIG_DIRS folder first, the user's XDG config folder last and
// strongest), kCaretNeverBlinks when gtk-cursor-blink is off there, and the usual interval when no file
// sets the time (or sets one that is not a positive number).
inline constexpr uint32_t kCaretBlinkMilliseconds = 530;
inline constexpr uint32_t kCaretNeverBlinks = 0xFFFFFFFFu;
uint32_t getCaretBlinkMilliseconds();

} // namespace vireo::host
