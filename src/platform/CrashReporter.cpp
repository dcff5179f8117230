#include "platform/CrashReporter.h"

#include "core/log/Log.h"
#include "host/ErrorDialog.h"
#include "host/WindowMessages.h"
#include "system/CrashCallStack.h"
#include "system/CrashText.h"
#include "system/FileSystem.h"
#include "system/ShellState.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

namespace vireo {

namespace {

// ---- fixed texts ----

constexpr char kPlaceholderText[] = "(unknown)";
constexpr char kDefaultExceptionName[] = "Unknown exception";
constexpr char kReadingWord[] = "reading";
constexpr char kWritingWord[] = "writing";
constexpr char kUnreadableByte[] = "??";
constexpr char kMissingWordFiller[] = "                ";
constexpr char kMessageBoxCaption[] = "Vireo crash";
constexpr char kMessageBoxFormat[] =
    "The program crashed. A report of the crash was written to the folder %s beside the program.";
// The message box's text is formatted into this much when the reporter is made.
constexpr size_t kMessageBoxTextBytes = 2048;
// The variable that makes a start of the program's file the child that shows the message box: the
// crashed process's id. Its standard input carries the caption and the text, each ended by a NUL; it
// ends with 0 once the box was closed, 1 when no box could be shown.
constexpr char kMessageBoxChildVariable[] = "VIREO_CRASH_MESSAGE_BOX_OF";

struct ExceptionName {
    uint32_t code;
    const char* name;
};
constexpr ExceptionName kExceptionNames[] = {
    {kExceptionControlC, "Control-C"},
    {kExceptionControlBreak, "Control-Break"},
    {kExceptionMisalignedData, "Misaligned data"},
    {kExceptionBreakpoint, "Breakpoint"},
    {kExceptionAccessViolation, "Access violation"},
    {kExceptionInPageError, "In-page error"},
    {kExceptionNoMemory, "Out of memory"},
    {kExceptionIllegalInstruction, "Illegal instruction"},
    {kExceptionNonContinuable, "Non-continuable exception"},
    {kExceptionInvalidDisposition, "Invalid disposition"},
    {kExceptionArrayBoundsExceeded, "Array bounds exceeded"},
    {kExceptionFloatDenormalOperand, "Floating-point denormal operand"},
    {kExceptionFloatDivideByZero, "Floating-point division by zero"},
    {kExceptionFloatInexactResult, "Floating-point inexact result"},
    {kExceptionFloatInvalidOperation, "Floating-point invalid operation"},
    {kExceptionFloatOverflow, "Floating-point overflow"},
    {kExceptionFloatStackCheck, "Floating-point stack check"},
    {kExceptionFloatUnderflow, "Floating-point underflow"},
    {kExceptionIntegerDivideByZero, "Integer division by zero"},
    {kExceptionIntegerOverflow, "Integer overflow"},
    {kExceptionPrivilegedInstruction, "Privileged instruction"},
    {kExceptionStackOverflow, "Stack overflow"},
    {kExceptionLibraryInitFailed, "Library initialisation failed"},
    {kExceptionLanguageThrow, "C++ exception"},
};

// Graphics drivers and overlays of other vendors, whose faults are theirs to report.
constexpr const char* kSuppressedModules[kCrashReportSuppressedModuleCount] = {
    "libnvidia-glcore.so", "libnvidia-eglcore.so", "libnvidia-glsi.so",   "libnvidia-tls.so",
    "libGLX_nvidia.so",    "libEGL_nvidia.so",     "libGLESv2_nvidia.so", "libnvidia-gpucomp.so",
    "fglrx_dri.so",        "libatiuki.so",         "radeonsi_dri.so",     "r600_dri.so",
    "r300_dri.so",         "iris_dri.so",          "i965_dri.so",         "crocus_dri.so",
    "nouveau_dri.so",      "vmwgfx_dri.so",        "virtio_gpu_dri.so",   "libGameOverlayRenderer.so",
    "libMangoHud.so",      "libvkbasalt.so",       "libobs_glcapture.so"};

// The page-fault error code's bit for a write access.
constexpr uint64_t kPageFaultWriteBit = 0x2;
// The user part of the x86-64 address space (the virtual memory total of the report).
constexpr uint64_t kUserAddressSpaceBytes = 0x800000000000ull;
constexpr uint32_t kCrashModulesMaxCount = 512;
constexpr uint32_t kCrashMappingsMaxCount = 4096;
// How far below the stack pointer a fault still counts as the stack's overflow.
constexpr uint64_t kStackGuardReach = 64 * 1024;

// ---- process-wide state ----

CrashReporter* g_installedReporter = nullptr;
bool g_reportAttempted = false;
bool g_reportInProgress = false;
char g_reportBuffer[kCrashReportBufferBytes];
size_t g_reportPending = 0;
char g_reportLine[1025];
// The report runs inside the signal handler: every buffer it fills is made beforehand.
constexpr size_t kCrashProcFileBytes = 4u << 20;
char g_reportProcFile[kCrashProcFileBytes];
// The file list's bytes as it is rewritten.
constexpr size_t kCrashFileListBytes = 128 * 1024;
uint8_t g_fileListBytes[kCrashFileListBytes];
// The report's file list: its entries are too large for the signal stack.
CrashFileList g_reportFileList{static_cast<const char*>(nullptr)};

// ---- reading memory that may not be there ----

// Copies through a pipe: the kernel answers EFAULT for an unreadable source instead of faulting. The
// system calls are made directly, as the bytes read (a stack's, say) may lie where the address checker's
// wrappers of read and write would object to them.
class CrashMemoryReader {
public:
    CrashMemoryReader() {
        if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_pipe[0] = m_pipe[1] = -1;
        }
    }
    ~CrashMemoryReader() {
        if (m_pipe[0] >= 0) {
            ::close(m_pipe[0]);
            ::close(m_pipe[1]);
        }
    }
    CrashMemoryReader(const CrashMemoryReader&) = delete;
    CrashMemoryReader& operator=(const CrashMemoryReader&) = delete;

    bool read(void* target, uint64_t address, size_t size) const {
        if (m_pipe[0] < 0 || size > 4096) {
            return false;
        }
        const long written = ::syscall(SYS_write, m_pipe[1], address, size);
        if (written != static_cast<long>(size)) {
            if (written > 0) {
                drain(static_cast<size_t>(written));
            }
            return false;
        }
        return ::syscall(SYS_read, m_pipe[0], target, size) == static_cast<long>(size);
    }

private:
    void drain(size_t size) const {
        char scratch[4096];
        while (size > 0) {
            const ssize_t n = ::read(m_pipe[0], scratch, size < sizeof(scratch) ? size : sizeof(scratch));
            if (n <= 0) {
                return;
            }
            size -= static_cast<size_t>(n);
        }
    }
    int m_pipe[2];
};

// ---- the process's own files ----

// The whole of a file of /proc (whose size the file system does not know beforehand) in the one buffer
// made for it, ended by a NUL; null when it cannot be read. The text stays until the next read.
const char* reportReadProcFile(const char* path) {
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return nullptr;
    }
    size_t used = 0;
    while (used + 1 < sizeof(g_reportProcFile)) {
        const ssize_t n = ::read(file, g_reportProcFile + used, sizeof(g_reportProcFile) - 1 - used);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        used += static_cast<size_t>(n);
    }
    ::close(file);
    g_reportProcFile[used] = '\0';
    return used > 0 ? g_reportProcFile : nullptr;
}

// The local time of secondsSinceEpoch as formatLocalFileTime writes it, from the offset to universal time
// measured when the reporter was made (the time-zone database is not read inside a signal handler). Empty
// for a time before 1980.
void reportFormatTime(int64_t secondsSinceEpoch, int64_t offset, char (&text)[24]) {
    text[0] = '\0';
    const int64_t local = secondsSinceEpoch + offset;
    int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const int64_t secondOfDay = local - days * 86400;
    // Days since 1970-01-01 to the civil date, in eras of 400 years from 0000-03-01.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1980 || year > 9999) {
        return;
    }
    const int64_t hour = secondOfDay / 3600;
    const int64_t minute = secondOfDay / 60 % 60;
    const int64_t second = secondOfDay % 60 / 2 * 2;
    CrashText out(text);
    out.decimal(year, 4).character('-').decimal(month, 2).character('-').decimal(day, 2).character('_');
    out.decimal(hour, 2).character('-').decimal(minute, 2).character('-').decimal(second, 2);
}

// ---- the report text ----

void reportWriteAll(int file, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(file, bytes, size);
        if (n <= 0) {
            return;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

void reportFlush(int file) {
    reportWriteAll(file, g_reportBuffer, g_reportPending);
    g_reportPending = 0;
}

// A new line of the report, built in the one line buffer (at most 1024 characters; more is cut).
CrashText reportLine() {
    return CrashText(g_reportLine);
}

void appendReportText(int file, const char* text, size_t size) {
    if (g_reportPending > kCrashReportFlushThreshold) {
        reportFlush(file);
    }
    size = size < sizeof(g_reportLine) ? size : sizeof(g_reportLine) - 1;
    if (size > sizeof(g_reportBuffer) - g_reportPending) {
        reportFlush(file);
    }
    std::memcpy(g_reportBuffer + g_reportPending, text, size);
    g_reportPending += size;
}

void appendReportText(int file, const CrashText& line) {
    appendReportText(file, line.c_str(), line.size());
}

// A fixed line.
void appendReportText(int file, const char* text) {
    appendReportText(file, text, std::strlen(text));
}

const char* reportFileName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

const ucontext_t* reportMachineContext(const CrashContext& context) {
    return static_cast<const ucontext_t*>(context.machineContext);
}

uint64_t reportRegister(const CrashContext& context, int index) {
    const ucontext_t* machine = reportMachineContext(context);
    return machine != nullptr ? static_cast<uint64_t>(machine->uc_mcontext.gregs[index]) : 0;
}

uint64_t reportMegabytes(uint64_t bytes) {
    return (bytes + 0xFFFFF) >> 20;
}

// ---- report sections ----

// Read when the reporter is made: the user database may load modules and allocate.
String reportUserName() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr) {
        String name(found->pw_name);
        if (name.size() > 197) {
            name.resize(197);
        }
        return name;
    }
    return String(kPlaceholderText);
}

// The offset of local time to universal time now, in seconds.
int64_t reportLocalTimeOffset() {
    const time_t now = std::time(nullptr);
    tm local{};
    return ::localtime_r(&now, &local) != nullptr ? static_cast<int64_t>(local.tm_gmtoff) : 0;
}

// Bytes of the process's mappings (VmSize of /proc/self/status); 0 when unknown.
uint64_t reportProcessVirtualBytes() {
    const char* status = reportReadProcFile("/proc/self/status");
    if (status == nullptr) {
        return 0;
    }
    const char* line = std::strstr(status, "VmSize:");
    uint64_t kilobytes = 0;
    if (line == nullptr || crashParseDecimal(crashSkipBlanks(line + 7), kilobytes) == nullptr) {
        return 0;
    }
    return kilobytes * 1024;
}

// "<name><total> MB total, <available> MB available", in megabytes rounded up.
void reportMemoryLine(int file, const char* name, uint64_t totalBytes, uint64_t availableBytes) {
    appendReportText(file, reportLine()
                               .text(name)
                               .unsignedDecimal(reportMegabytes(totalBytes))
                               .text(" MB total, ")
                               .unsignedDecimal(reportMegabytes(availableBytes))
                               .text(" MB available\n"));
}

void writeSystemReport(int file, CrashFileList& fileList, const CrashReporterState& state) {
    char now[24];
    reportFormatTime(static_cast<int64_t>(std::time(nullptr)), state.localTimeOffset, now);
    appendReportText(file, reportLine().text("Time: ").text(now).character('\n'));
    fileList.write(kCrashFileListSection, kCrashFileListTimeKey, now);
    appendReportText(file, reportLine()
                               .text("Program: ")
                               .text(state.programPath.empty() ? kPlaceholderText : state.programPath.c_str())
                               .character('\n'));
    appendReportText(file, reportLine().text("User: ").text(state.userName.c_str()).character('\n'));
    struct sysinfo memory {};
    ::sysinfo(&memory);
    const uint64_t unit = memory.mem_unit != 0 ? memory.mem_unit : 1;
    const uint64_t totalPhysical = memory.totalram * unit;
    const uint64_t freePhysical = (memory.freeram + memory.bufferram) * unit;
    const unsigned load =
        totalPhysical != 0 ? static_cast<unsigned>((totalPhysical - freePhysical) * 100 / totalPhysical) : 0;
    appendReportText(file, reportLine().text("Memory load: ").unsignedDecimal(load).text("%\n"));
    reportMemoryLine(file, "Physical memory: ", totalPhysical, freePhysical);
    reportMemoryLine(file, "Page file: ", memory.totalswap * unit, memory.freeswap * unit);
    const uint64_t used = reportProcessVirtualBytes();
    reportMemoryLine(file, "Virtual memory: ", kUserAddressSpaceBytes, kUserAddressSpaceBytes - used);
}

// One register of a line: its label, its value and the hexadecimal digits it is shown with.
struct ReportRegisterItem {
    const char* label;
    uint64_t value;
    int digits;
};

void reportRegisterLine(int file, const ReportRegisterItem (&items)[3]) {
    CrashText line = reportLine();
    for (const ReportRegisterItem& item : items) {
        line.text(item.label).hex(item.value, item.digits);
    }
    appendReportText(file, line.character('\n'));
}

void writeRegisterReport(int file, const CrashContext& context) {
    const uint64_t segments = reportRegister(context, REG_CSGSFS);
    const uint64_t cs = segments & 0xFFFF;
    const uint64_t ss = (segments >> 48) & 0xFFFF;
    appendReportText(file, "\nRegisters:\n");
    reportRegisterLine(file, {{"RDI=", reportRegister(context, REG_RDI), 16},
                              {"  RSI=", reportRegister(context, REG_RSI), 16},
                              {"  RAX=", reportRegister(context, REG_RAX), 16}});
    reportRegisterLine(file, {{"RBX=", reportRegister(context, REG_RBX), 16},
                              {"  RCX=", reportRegister(context, REG_RCX), 16},
                              {"  RDX=", reportRegister(context, REG_RDX), 16}});
    reportRegisterLine(file, {{"RIP=", reportRegister(context, REG_RIP), 16},
                              {"  RBP=", reportRegister(context, REG_RBP), 16},
                              {"  CS=", cs, 4}});
    reportRegisterLine(file, {{"EFLAGS=", reportRegister(context, REG_EFL), 8},
                              {"  RSP=", reportRegister(context, REG_RSP), 16},
                              {"  SS=", ss, 4}});
}

void writeInstructionBytes(int file, const CrashMemoryReader& reader, uint64_t address) {
    appendReportText(file, "Bytes at the instruction pointer:\n");
    for (uint64_t i = 0; i < 16; ++i) {
        uint8_t byte = 0;
        if (reader.read(&byte, address + i, 1)) {
            appendReportText(file, reportLine().hex(byte, 2).character(' '));
        } else {
            appendReportText(file, reportLine().text(kUnreadableByte).character(' '));
        }
    }
    appendReportText(file, "\n");
}

struct CrashMapping {
    uint64_t start;
    uint64_t end;
    uint64_t offset;
    bool readable;
    bool executable;
    char path[512];
};

// The word at text (up to a blank or the end), skipped; the blanks after it too.
const char* reportSkipWord(const char* text) {
    while (*text != '\0' && *text != ' ' && *text != '\t') {
        ++text;
    }
    return crashSkipBlanks(text);
}

// One line of /proc/self/maps: "start-end permissions offset device inode [path]"; false when its first
// four fields are not there.
bool reportParseMapping(const char* line, CrashMapping& mapping) {
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t offset = 0;
    const char* at = crashParseHex(crashSkipBlanks(line), start);
    if (at == nullptr || *at != '-' || (at = crashParseHex(at + 1, end)) == nullptr) {
        return false;
    }
    const char* permissions = crashSkipBlanks(at);
    size_t permissionsLength = 0;
    while (permissions[permissionsLength] != '\0' && permissions[permissionsLength] != ' ' &&
           permissions[permissionsLength] != '\t') {
        ++permissionsLength;
    }
    if (permissionsLength == 0 ||
        (at = crashParseHex(crashSkipBlanks(permissions + permissionsLength), offset)) == nullptr) {
        return false;
    }
    mapping.start = start;
    mapping.end = end;
    mapping.offset = offset;
    mapping.readable = permissions[0] == 'r';
    mapping.executable = permissionsLength > 2 && permissions[2] == 'x';
    // The device and the inode, then the path to the end of the line (it may hold blanks).
    at = reportSkipWord(reportSkipWord(crashSkipBlanks(at)));
    CrashText(mapping.path).text(at);
    return true;
}

// Calls visit(mapping) for each line of /proc/self/maps; false when it cannot be read.
template <typename Visit> bool reportForEachMapping(Visit visit) {
    const char* maps = reportReadProcFile("/proc/self/maps");
    if (maps == nullptr) {
        return false;
    }
    const char* cursor = maps;
    while (*cursor != '\0') {
        const char* lineEnd = std::strchr(cursor, '\n');
        const size_t length =
            lineEnd != nullptr ? static_cast<size_t>(lineEnd - cursor) : std::strlen(cursor);
        static char line[1024];
        CrashText(line).text(cursor, length);
        CrashMapping mapping{};
        if (reportParseMapping(line, mapping)) {
            visit(mapping);
        }
        cursor += length;
        if (*cursor == '\n') {
            ++cursor;
        }
    }
    return true;
}

// The mapping the stack pointer lies in; its end is the top of the stack. Both 0 when none holds it.
void reportStackMapping(uint64_t stackPointer, uint64_t& start, uint64_t& end) {
    start = 0;
    end = 0;
    reportForEachMapping([&](const CrashMapping& mapping) {
        if (stackPointer >= mapping.start && stackPointer < mapping.end) {
            start = mapping.start;
            end = mapping.end;
        }
    });
}

bool reportIsReadableAddress(uint64_t address) {
    bool readable = false;
    reportForEachMapping([&](const CrashMapping& mapping) {
        if (address >= mapping.start && address < mapping.end) {
            readable = mapping.readable;
        }
    });
    return readable;
}

uint64_t reportStackBase(uint64_t stackPointer) {
    uint64_t start = 0;
    uint64_t end = 0;
    reportStackMapping(stackPointer, start, end);
    return end;
}

void writeStackReport(int file, const CrashMemoryReader& reader, uint64_t stackPointer) {
    appendReportText(file, "\nStack:\n");
    const uint64_t base = reportStackBase(stackPointer);
    const uint64_t limit = stackPointer + kCrashStackDumpBytes;
    // Without a mapping around the pointer (a stack that overflowed) the dump reads on until a read fails.
    const uint64_t end = base != 0 && base < limit ? base : limit;
    constexpr int kWordsPerLine = 4;
    for (uint64_t line = stackPointer; line + sizeof(uint64_t) <= end;
         line += kWordsPerLine * sizeof(uint64_t)) {
        uint64_t words[kWordsPerLine] = {};
        int count = 0;
        for (; count < kWordsPerLine && line + (count + 1) * sizeof(uint64_t) <= end; ++count) {
            if (!reader.read(&words[count], line + count * sizeof(uint64_t), sizeof(uint64_t))) {
                appendReportText(file, "(the stack could not be read further)\n");
                return;
            }
        }
        appendReportText(file, reportLine().hex(line, 16).character(':'));
        for (int i = 0; i < kWordsPerLine; ++i) {
            if (i < count) {
                appendReportText(file, reportLine().character(' ').hex(words[i], 16));
            } else {
                appendReportText(file, reportLine().character(' ').text(kMissingWordFiller));
            }
        }
        char characters[kWordsPerLine * sizeof(uint64_t) + 1] = {};
        int used = 0;
        for (int i = 0; i < count; ++i) {
            for (size_t b = 0; b < sizeof(uint64_t); ++b) {
                const auto byte = static_cast<uint8_t>(words[i] >> (8 * b));
                characters[used++] = byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '.';
            }
        }
        appendReportText(file, reportLine().text("  ").text(characters).character('\n'));
    }
    appendReportText(file, "\n");
}

struct CrashModule {
    uint64_t base;
    uint64_t end;
    char path[512];
};

// The bytes the image's loadable segments span, from its headers in memory; 0 when they cannot be read.
uint64_t reportImageSize(const CrashMemoryReader& reader, uint64_t base) {
    Elf64_Ehdr header{};
    if (!reader.read(&header, base, sizeof(header)) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_phentsize != sizeof(Elf64_Phdr)) {
        return 0;
    }
    uint64_t lowest = UINT64_MAX;
    uint64_t highest = 0;
    for (uint32_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (!reader.read(&segment, base + header.e_phoff + i * sizeof(Elf64_Phdr), sizeof(segment))) {
            return 0;
        }
        if (segment.p_type == PT_LOAD) {
            lowest = segment.p_vaddr < lowest ? segment.p_vaddr : lowest;
            highest =
                segment.p_vaddr + segment.p_memsz > highest ? segment.p_vaddr + segment.p_memsz : highest;
        }
    }
    return highest > lowest ? highest - (lowest & ~uint64_t{0xFFF}) : 0;
}

// The loaded images: mapped files that begin with an ELF header and have an executable mapping within the
// span their headers give (a file the symbol reader mapped only to read it is no module). One per path.
uint32_t reportListModules(const CrashMemoryReader& reader, CrashModule* modules, uint32_t capacity) {
    static CrashMapping mappings[kCrashMappingsMaxCount];
    uint32_t mappingCount = 0;
    reportForEachMapping([&](const CrashMapping& mapping) {
        if (mappingCount < kCrashMappingsMaxCount && mapping.path[0] == '/') {
            mappings[mappingCount++] = mapping;
        }
    });
    uint32_t count = 0;
    for (uint32_t m = 0; m < mappingCount && count < capacity; ++m) {
        const CrashMapping& first = mappings[m];
        if (first.offset != 0) {
            continue;
        }
        bool seen = false;
        for (uint32_t i = 0; i < count && !seen; ++i) {
            seen = std::strcmp(modules[i].path, first.path) == 0;
        }
        const uint64_t size = seen ? 0 : reportImageSize(reader, first.start);
        bool executable = false;
        for (uint32_t n = m; n < mappingCount && size != 0 && mappings[n].start < first.start + size; ++n) {
            executable =
                executable || (mappings[n].executable && std::strcmp(mappings[n].path, first.path) == 0);
        }
        if (!executable) {
            continue;
        }
        CrashModule& module = modules[count++];
        module.base = first.start;
        module.end = first.start + size;
        CrashText(module.path).text(first.path);
    }
    return count;
}

// The version an image's file name carries after ".so." (libfoo.so.1.2.3), up to four numbers; false
// when it carries none.
bool reportModuleVersion(const char* name, unsigned (&version)[4]) {
    const char* marker = std::strstr(name, ".so.");
    if (marker == nullptr) {
        return false;
    }
    const char* at = marker + 4;
    int count = 0;
    while (count < 4 && *at >= '0' && *at <= '9') {
        unsigned value = 0;
        while (*at >= '0' && *at <= '9') {
            value = value > 0xFFFF ? 0xFFFF + 1 : value * 10 + static_cast<unsigned>(*at - '0');
            ++at;
        }
        version[count++] = value > 0xFFFF ? 0xFFFF : value;
        if (*at != '.') {
            break;
        }
        ++at;
    }
    return count > 0;
}

// The four numbers of a version, "a.b.c.d", appended.
CrashText& reportAppendVersion(CrashText& text, const unsigned (&version)[4]) {
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            text.character('.');
        }
        text.unsignedDecimal(version[i]);
    }
    return text;
}

// A version line: its label, then at most maxChars characters of value.
void reportVersionLine(int file, const char* label, const char* value, size_t maxChars) {
    size_t length = 0;
    while (length < maxChars && value[length] != '\0') {
        ++length;
    }
    appendReportText(file, reportLine().text(label).text(value, length).character('\n'));
}

void writeModuleReport(int file, const CrashModule& module, int index, int64_t localTimeOffset) {
    struct stat info {};
    uint64_t fileSize = 0;
    char fileTime[24] = "";
    if (::stat(module.path, &info) == 0) {
        fileSize = static_cast<uint64_t>(info.st_size);
        reportFormatTime(static_cast<int64_t>(info.st_mtime), localTimeOffset, fileTime);
    }
    appendReportText(file, reportLine().text("Module ").decimal(index).character('\n'));
    appendReportText(file, reportLine().text(module.path).character('\n'));
    appendReportText(file, reportLine()
                               .text("Image base: 0x")
                               .hex(module.base, 16)
                               .text("  Image size: 0x")
                               .hex(module.end - module.base, 8)
                               .character('\n'));
    appendReportText(file, reportLine()
                               .text("File size: ")
                               .unsignedDecimal(fileSize)
                               .text("  File time: ")
                               .text(fileTime)
                               .character('\n'));
    appendReportText(file, "Version information:\n");
    // An image's version data, as the executable version reader gives it: its file name, the version its
    // name carries and its path (the mapping's, which the kernel has resolved), only when there is one.
    unsigned version[4] = {};
    const char* name = reportFileName(module.path);
    const bool versioned = reportModuleVersion(name, version);
    char versionText[48] = "";
    if (versioned) {
        CrashText versionNumbers(versionText);
        reportAppendVersion(versionNumbers, version);
    }
    constexpr size_t kVersionTextMax = 199;
    reportVersionLine(file, "  Description: ", versioned ? name : "", kVersionTextMax);
    reportVersionLine(file, "  Version: ", versionText, kVersionTextMax);
    reportVersionLine(file, "  File: ", versioned ? module.path : "", kVersionTextMax);
    for (const char* label : {"  File version: ", "  Product version: "}) {
        CrashText line = reportLine();
        line.text(label);
        appendReportText(file, reportAppendVersion(line, version).character('\n'));
    }
    appendReportText(file, "\n");
}

void writeLoadedModules(int file, const CrashMemoryReader& reader, int64_t localTimeOffset) {
    static CrashModule modules[kCrashModulesMaxCount];
    const uint32_t count = reportListModules(reader, modules, kCrashModulesMaxCount);
    appendReportText(file, "Loaded modules:\n\n");
    for (uint32_t i = 0; i < count; ++i) {
        writeModuleReport(file, modules[i], static_cast<int>(i + 1), localTimeOffset);
    }
}

// ---- the core record ----

void dumpWord32(int file, uint32_t value) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    reportWriteAll(file, reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

void dumpWord64(int file, uint64_t value) {
    dumpWord32(file, static_cast<uint32_t>(value));
    dumpWord32(file, static_cast<uint32_t>(value >> 32));
}

bool writeMinidump(int file, const CrashContext& context, const CrashExceptionRecord& record,
                   const CrashMemoryReader& reader) {
    if (context.machineContext == nullptr) {
        return false;
    }
    dumpWord32(file, kCrashDumpMagic);
    dumpWord32(file, kCrashDumpVersion);
    dumpWord32(file, static_cast<uint32_t>(context.signalNumber));
    dumpWord32(file, record.code);
    dumpWord64(file, record.parameterCount > 1 ? record.parameters[1] : 0);
    dumpWord64(file, static_cast<uint64_t>(::syscall(SYS_gettid)));
    dumpWord32(file, NGREG);
    for (int i = 0; i < NGREG; ++i) {
        dumpWord64(file, reportRegister(context, i));
    }
    static CrashModule modules[kCrashModulesMaxCount];
    const uint32_t count = reportListModules(reader, modules, kCrashModulesMaxCount);
    dumpWord32(file, count);
    for (uint32_t i = 0; i < count; ++i) {
        dumpWord64(file, modules[i].base);
        dumpWord64(file, modules[i].end - modules[i].base);
        const auto length = static_cast<uint32_t>(std::strlen(modules[i].path));
        dumpWord32(file, length);
        reportWriteAll(file, modules[i].path, length);
    }
    // The readable bytes of the stack from the stack pointer up, in pages.
    const uint64_t stackPointer = reportRegister(context, REG_RSP);
    static uint8_t stack[kCrashDumpStackBytes];
    uint32_t readable = 0;
    while (readable < kCrashDumpStackBytes) {
        const uint64_t at = stackPointer + readable;
        const uint32_t chunk = static_cast<uint32_t>(4096 - (at & 4095));
        const uint32_t take =
            chunk < kCrashDumpStackBytes - readable ? chunk : kCrashDumpStackBytes - readable;
        if (!reader.read(stack + readable, at, take)) {
            break;
        }
        readable += take;
    }
    dumpWord64(file, stackPointer);
    dumpWord32(file, readable);
    reportWriteAll(file, reinterpret_cast<const char*>(stack), readable);
    return true;
}

// ---- helpers of the reporter ----

String reportJoin(const String& first, const char* second) {
    String joined(first);
    joined += second;
    return joined;
}

int reportCreateFile(const String& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_DSYNC, 0644);
}

void reportFileKey(CrashFileList& list, int number, const String& entry) {
    // (The entry was joined when the reporter was made; nothing here allocates.)
    char key[100];
    CrashText(key).text(kCrashFileListFileKeyPrefix).decimal(number);
    list.write(kCrashFileListSection, key, entry.c_str());
}

bool crashReporterReportThroughInstalled(const CrashContext& context) {
    CrashReporter* reporter = CrashReporter::getInstalled();
    return reporter != nullptr && reporter->reportException(context);
}

// The file name of the image whose mapping holds the instruction (the loader's own answer takes its lock).
void reportFaultingModule(uint64_t instruction, char (&name)[512]) {
    CrashText(name).text(kPlaceholderText);
    if (instruction == 0) {
        return;
    }
    reportForEachMapping([&](const CrashMapping& mapping) {
        if (instruction >= mapping.start && instruction < mapping.end && mapping.path[0] == '/') {
            CrashText(name).text(reportFileName(mapping.path));
        }
    });
}

// The bytes of a UTF-8 text as UTF-16 code units, little-endian, appended at used; malformed bytes become
// U+FFFD. False when they do not fit.
bool reportAppendUtf16(const char* text, uint8_t* bytes, size_t capacity, size_t& used) {
    const auto put = [&](uint32_t unit) {
        if (used + 2 > capacity) {
            return false;
        }
        bytes[used++] = static_cast<uint8_t>(unit & 0xFF);
        bytes[used++] = static_cast<uint8_t>(unit >> 8);
        return true;
    };
    const auto* at = reinterpret_cast<const uint8_t*>(text);
    while (*at != 0) {
        uint32_t point = 0xFFFD;
        int trailing = 0;
        if (*at < 0x80) {
            point = *at;
        } else if ((*at & 0xE0) == 0xC0) {
            point = *at & 0x1F;
            trailing = 1;
        } else if ((*at & 0xF0) == 0xE0) {
            point = *at & 0x0F;
            trailing = 2;
        } else if ((*at & 0xF8) == 0xF0) {
            point = *at & 0x07;
            trailing = 3;
        }
        ++at;
        for (int i = 0; i < trailing; ++i, ++at) {
            if ((*at & 0xC0) != 0x80) {
                point = 0xFFFD;
                break;
            }
            point = (point << 6) | (*at & 0x3F);
        }
        if (point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            point = 0xFFFD;
        }
        if (point >= 0x10000) {
            if (!put(0xD800 + ((point - 0x10000) >> 10)) || !put(0xDC00 + ((point - 0x10000) & 0x3FF))) {
                return false;
            }
        } else if (!put(point)) {
            return false;
        }
    }
    return true;
}

// ---- the message box ----

// Sends bytes to a child; one that ended already makes this fail instead of raising SIGPIPE, whose
// default would end the crashed process with another signal than its own.
bool reportSendAll(int socket, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(socket, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Shows the box from a child started from the program's file (its own heap and its own connection to
// the display: the crashed process may hold the allocator's or the display library's locks) and waits
// until it is closed. False when no box was shown.
bool reportShowMessageBoxInChild(const String& text) {
    int request[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, request) != 0) {
        return false;
    }
    const pid_t child = startCrashChildProcess(kMessageBoxChildVariable, ::getpid(), request[0], -1);
    ::close(request[0]);
    if (child <= 0) {
        ::close(request[1]);
        return false;
    }
    // A few kilobytes at most: they fit in the socket's buffer, whether the child reads them or not.
    reportSendAll(request[1], kMessageBoxCaption, sizeof(kMessageBoxCaption));
    reportSendAll(request[1], text.c_str(), text.size() + 1);
    ::close(request[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Without a box: the caption and the text go to the log and to standard error (unless that is the file
// the log goes to as well), as the start-up errors' report does.
void reportMessageBoxFallback(const String& text) {
    static char line[kMessageBoxTextBytes + sizeof(kMessageBoxCaption) + 2];
    CrashText fallback(line);
    fallback.text(kMessageBoxCaption).character('\n').text(text.c_str()).character('\n');
    writeLogTextFromSignalHandler(fallback.c_str(), fallback.size());
    struct stat output {};
    struct stat error {};
    const bool sameFile = ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDERR_FILENO, &error) == 0 &&
                          output.st_dev == error.st_dev && output.st_ino == error.st_ino;
    if (!sameFile) {
        reportWriteAll(STDERR_FILENO, fallback.c_str(), fallback.size());
    }
}

// The report's last step unless silent: the box (none when headless), else its text on the log.
void reportShowMessageBox(const String& text) {
    if (g_shellState.headless || !reportShowMessageBoxInChild(text)) {
        reportMessageBoxFallback(text);
    }
}

// A start of the program's file with the variable set shows the box and ends, before the program's own
// start-up runs.
__attribute__((constructor(101))) void crashMessageBoxChildMain() {
    if (std::getenv(kMessageBoxChildVariable) == nullptr) {
        return;
    }
    static char request[kMessageBoxTextBytes + sizeof(kMessageBoxCaption) + 2];
    size_t used = 0;
    while (used + 1 < sizeof(request)) {
        const ssize_t got = ::read(STDIN_FILENO, request + used, sizeof(request) - 1 - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        used += static_cast<size_t>(got);
    }
    request[used] = '\0';
    const char* caption = request;
    const size_t captionLength = std::strlen(caption);
    const char* text = captionLength < used ? request + captionLength + 1 : "";
    ::_exit(host::showErrorMessageWindow(caption, caption, text) == host::IDOK ? 0 : 1);
}

} // namespace

// ---- codes and names ----

CrashExceptionRecord describeCrashSignal(const CrashContext& context) {
    CrashExceptionRecord record{};
    const int detail = context.info != nullptr ? context.info->si_code : 0;
    record.instructionAddress = reportRegister(context, REG_RIP);
    switch (context.signalNumber) {
    case SIGSEGV: {
        record.code = kExceptionAccessViolation;
        const uint64_t address =
            context.info != nullptr ? reinterpret_cast<uint64_t>(context.info->si_addr) : 0;
        // A fault close to the stack pointer at an address no readable mapping holds is the stack running
        // into its guard.
        const uint64_t stackPointer = reportRegister(context, REG_RSP);
        if (context.machineContext != nullptr && address + kStackGuardReach >= stackPointer &&
            address <= stackPointer + kStackGuardReach && !reportIsReadableAddress(address)) {
            record.code = kExceptionStackOverflow;
        }
        if (context.info != nullptr) {
            record.parameterCount = 2;
            record.parameters[0] = (reportRegister(context, REG_ERR) & kPageFaultWriteBit) != 0 ? 1 : 0;
            record.parameters[1] = address;
        }
        break;
    }
    case SIGBUS:
        record.code = detail == BUS_ADRALN ? kExceptionMisalignedData : kExceptionInPageError;
        break;
    case SIGILL:
        record.code = detail == ILL_PRVOPC ? kExceptionPrivilegedInstruction : kExceptionIllegalInstruction;
        break;
    case SIGFPE:
        switch (detail) {
        case FPE_INTDIV:
            record.code = kExceptionIntegerDivideByZero;
            break;
        case FPE_INTOVF:
            record.code = kExceptionIntegerOverflow;
            break;
        case FPE_FLTDIV:
            record.code = kExceptionFloatDivideByZero;
            break;
        case FPE_FLTOVF:
            record.code = kExceptionFloatOverflow;
            break;
        case FPE_FLTUND:
            record.code = kExceptionFloatUnderflow;
            break;
        case FPE_FLTRES:
            record.code = kExceptionFloatInexactResult;
            break;
        case FPE_FLTSUB:
            record.code = kExceptionArrayBoundsExceeded;
            break;
        default:
            record.code = kExceptionFloatInvalidOperation;
            break;
        }
        break;
    case SIGTRAP:
        record.code = kExceptionBreakpoint;
        break;
    case SIGINT:
        record.code = kExceptionControlC;
        break;
    case SIGABRT:
        record.code = kExceptionAbort;
        break;
    default:
        record.code = kExceptionNonContinuable;
        break;
    }
    return record;
}

const char* exceptionCodeName(uint32_t code) {
    for (const ExceptionName& entry : kExceptionNames) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return kDefaultExceptionName;
}

bool isCrashReportSuppressedModule(const char* moduleFileName) {
    if (moduleFileName == nullptr) {
        return false;
    }
    // libfoo.so.1.2 compares as libfoo.so.
    size_t length = std::strlen(moduleFileName);
    if (const char* so = std::strstr(moduleFileName, ".so.")) {
        length = static_cast<size_t>(so - moduleFileName) + 3;
    }
    for (const char* name : kSuppressedModules) {
        if (std::strlen(name) == length && crashEqualsIgnoringAsciiCase(name, moduleFileName, length)) {
            return true;
        }
    }
    return false;
}

String formatLocalFileTime(int64_t secondsSinceEpoch) {
    const auto seconds = static_cast<time_t>(secondsSinceEpoch);
    tm local{};
    if (::localtime_r(&seconds, &local) == nullptr || local.tm_year < 80) {
        return String();
    }
    char text[80]; // room for any int fields, as the compiler cannot bound them
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d_%02d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, (local.tm_sec / 2) * 2);
    return String(text);
}

// ---- the file list ----

CrashFileList::CrashFileList(const char* path) {
    restart(path);
}

void CrashFileList::restart(const char* path) {
    CrashText(m_path).text(path != nullptr ? path : "");
    m_count = 0;
}

bool CrashFileList::write(const char* section, const char* key, const char* value) {
    if (section == nullptr || key == nullptr || value == nullptr) {
        return false;
    }
    for (int i = 0; i < m_count; ++i) {
        Entry& entry = m_entries[i];
        if (std::strcmp(entry.section, section) == 0 && std::strcmp(entry.key, key) == 0) {
            CrashText(entry.value).text(value);
            return rewrite();
        }
    }
    if (m_count == kCrashFileListMaxEntries) {
        return false;
    }
    Entry& entry = m_entries[m_count++];
    CrashText(entry.section).text(section);
    CrashText(entry.key).text(key);
    CrashText(entry.value).text(value);
    return rewrite();
}

bool CrashFileList::rewrite() const {
    uint8_t* bytes = g_fileListBytes;
    const size_t capacity = sizeof(g_fileListBytes);
    size_t used = 0;
    bytes[used++] = 0xFF;
    bytes[used++] = 0xFE;
    bool fits = true;
    for (int i = 0; i < m_count && fits; ++i) {
        bool sectionSeen = false;
        for (int j = 0; j < i; ++j) {
            sectionSeen = sectionSeen || std::strcmp(m_entries[j].section, m_entries[i].section) == 0;
        }
        if (sectionSeen) {
            continue;
        }
        fits = reportAppendUtf16("[", bytes, capacity, used) &&
               reportAppendUtf16(m_entries[i].section, bytes, capacity, used) &&
               reportAppendUtf16("]\r\n", bytes, capacity, used);
        for (int j = i; j < m_count && fits; ++j) {
            if (std::strcmp(m_entries[j].section, m_entries[i].section) == 0) {
                fits = reportAppendUtf16(m_entries[j].key, bytes, capacity, used) &&
                       reportAppendUtf16("=", bytes, capacity, used) &&
                       reportAppendUtf16(m_entries[j].value, bytes, capacity, used) &&
                       reportAppendUtf16("\r\n", bytes, capacity, used);
            }
        }
    }
    const int file = ::open(m_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        return false;
    }
    reportWriteAll(file, reinterpret_cast<const char*>(bytes), used);
    ::close(file);
    return fits;
}

// ---- the reporter ----

bool isDebuggerAttached() {
    const char* status = reportReadProcFile("/proc/self/status");
    if (status == nullptr) {
        return false;
    }
    const char* line = std::strstr(status, "TracerPid:");
    uint64_t tracer = 0;
    return line != nullptr && crashParseDecimal(crashSkipBlanks(line + 10), tracer) != nullptr && tracer != 0;
}

void resetCrashReportAttempt() {
    g_reportAttempted = false;
    g_reportInProgress = false;
}

CrashReporter::CrashReporter(const char* reporterProgram, const char* identification1,
                             const char* identification2, const char* baseFolder)
    : m_state(VIREO_NEW(CrashReporterState, kMemLabelDefault)) {
    CrashReporterState& state = *m_state;
    state.reporterProgram = reporterProgram != nullptr ? reporterProgram : "";
    state.identification1 = identification1 != nullptr ? identification1 : "";
    state.identification2 = identification2 != nullptr ? identification2 : "";
    state.folderName = formatLocalFileTime(static_cast<int64_t>(std::time(nullptr)));
    state.folderPath = baseFolder != nullptr ? baseFolder : "";
    state.folderPath += "/";
    state.folderPath += state.folderName;
    state.folderPath += "/";
    state.fileListPath = reportJoin(state.folderPath, kCrashFileListName);
    state.reportPath = reportJoin(state.folderPath, kCrashReportFileName);
    state.dumpPath = reportJoin(state.folderPath, kCrashDumpFileName);
    state.reportEntry = reportJoin(reportJoin(state.reportPath, "|"), kCrashReportDescription);
    state.dumpEntry = reportJoin(reportJoin(state.dumpPath, "|"), kCrashDumpDescription);
    // What the report says of the machine and the program but cannot read safely inside a signal handler.
    state.programPath = getExecutablePath();
    state.userName = reportUserName();
    state.localTimeOffset = reportLocalTimeOffset();
    char message[kMessageBoxTextBytes];
    std::snprintf(message, sizeof(message), kMessageBoxFormat, state.folderName.c_str());
    state.messageBoxText = message;
}

CrashReporter::~CrashReporter() {
    uninstall();
    VIREO_DELETE(m_state, kMemLabelDefault);
}

void CrashReporter::setPreReportCallback(CrashPreReportCallback callback, bool silent) {
    m_state->preReportCallback = callback;
    m_state->silent = silent;
}

bool CrashReporter::install() {
    if (g_installedReporter != nullptr) {
        return g_installedReporter == this;
    }
    m_state->savedFilter = setUnhandledExceptionFilter(&CrashReporter::exceptionFilter);
    m_state->savedReportFunction = getCrashReportFunction();
    setCrashReportFunction(&crashReporterReportThroughInstalled);
    g_installedReporter = this;
    return true;
}

void CrashReporter::uninstall() {
    if (g_installedReporter != this) {
        return;
    }
    // The filter is put back only when nobody replaced it since.
    if (getUnhandledExceptionFilter() == &CrashReporter::exceptionFilter) {
        setUnhandledExceptionFilter(m_state->savedFilter);
    }
    setCrashReportFunction(m_state->savedReportFunction);
    g_installedReporter = nullptr;
}

void CrashReporter::addFile(const char* path, const char* description) {
    CrashExtraFile extra;
    extra.path = path != nullptr ? path : "";
    extra.description = description != nullptr ? description : "";
    extra.entry = reportJoin(reportJoin(extra.path, "|"), extra.description.c_str());
    m_state->extraFiles.push_back(extra);
}

bool CrashReporter::isInstalled() const {
    return g_installedReporter == this;
}

CrashReporter* CrashReporter::getInstalled() {
    return g_installedReporter;
}

bool CrashReporter::reportException(const CrashContext& context) {
    if (isDebuggerAttached()) {
        return false;
    }
    return writeReport(context);
}

int CrashReporter::exceptionFilter(const CrashContext& context) {
    if (context.signalNumber == SIGTRAP || g_installedReporter == nullptr || isDebuggerAttached()) {
        return 0;
    }
    return g_installedReporter->writeReport(context) ? 1 : 0;
}

bool CrashReporter::writeReport(const CrashContext& context) {
    if (g_reportAttempted) {
        return false;
    }
    g_reportAttempted = true;
    if (g_reportInProgress) {
        return false;
    }
    g_reportInProgress = true;
    CrashReporterState& state = *m_state;
    const CrashExceptionRecord record = describeCrashSignal(context);
    static char module[512];
    reportFaultingModule(record.instructionAddress, module);
    if (isCrashReportSuppressedModule(module)) {
        return false;
    }
    ::mkdir(state.folderPath.c_str(), 0755);
    if (state.preReportCallback != nullptr) {
        state.preReportCallback(state.folderPath);
    }
    CrashFileList& fileList = g_reportFileList;
    fileList.restart(state.fileListPath.c_str());
    fileList.write(kCrashFileListSection, kCrashFileListIdentification1Key, state.identification1.c_str());
    fileList.write(kCrashFileListSection, kCrashFileListIdentification2Key, state.identification2.c_str());
    fileList.write(kCrashFileListSection, kCrashFileListFolderKey, state.folderPath.c_str());
    fileList.flush();
    const int report = reportCreateFile(state.reportPath);
    if (report < 0) {
        ::unlink(state.fileListPath.c_str());
        ::rmdir(state.folderPath.c_str());
        g_reportInProgress = false;
        return false;
    }
    int fileNumber = 1;
    reportFileKey(fileList, fileNumber++, state.reportEntry);
    const CrashMemoryReader reader;
    g_reportPending = 0;
    appendReportText(report, reportLine()
                                 .text(state.identification1.c_str())
                                 .text(", ")
                                 .text(state.identification2.c_str())
                                 .character('\n'));
    appendReportText(report, reportLine()
                                 .text(module)
                                 .text(" caused ")
                                 .text(exceptionCodeName(record.code))
                                 .text(" (0x")
                                 .hex(record.code, 8)
                                 .text(") in module ")
                                 .text(module)
                                 .text(" at ")
                                 .hex(reportRegister(context, REG_CSGSFS) & 0xFFFF, 4)
                                 .character(':')
                                 .hex(record.instructionAddress, 16)
                                 .character('\n'));
    writeSystemReport(report, fileList, state);
    if (record.code == kExceptionAccessViolation && record.parameterCount >= 2) {
        appendReportText(report, reportLine()
                                     .text("Access violation ")
                                     .text(record.parameters[0] == 0 ? kReadingWord : kWritingWord)
                                     .text(" address 0x")
                                     .hex(record.parameters[1], 16)
                                     .character('\n'));
    }
    writeRegisterReport(report, context);
    writeInstructionBytes(report, reader, record.instructionAddress);
    writeStackReport(report, reader, reportRegister(context, REG_RSP));
    appendReportText(report, "Call stack:\n");
    // The frames the crash filter logged a moment ago, described by the same child.
    const CrashCallStackText& stack = describeCrashCallStack(context.machineContext);
    reportFlush(report);
    reportWriteAll(report, stack.frames, stack.framesLength);
    appendReportText(report, "\n");
    writeLoadedModules(report, reader, state.localTimeOffset);
    appendReportText(report, "End of the report\n");
    reportFlush(report);
    ::close(report);
    const int dump = reportCreateFile(state.dumpPath);
    if (dump >= 0) {
        const bool written = writeMinidump(dump, context, record, reader);
        ::close(dump);
        if (written) {
            reportFileKey(fileList, fileNumber++, state.dumpEntry);
        } else {
            ::unlink(state.dumpPath.c_str());
        }
    }
    for (const CrashExtraFile& extra : state.extraFiles) {
        reportFileKey(fileList, fileNumber++, extra.entry);
    }
    if (!state.silent) {
        reportShowMessageBox(state.messageBoxText);
    }
    g_reportInProgress = false;
    return true;
}

} // namespace vireo
