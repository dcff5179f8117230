#include "platform/CrashReporter.h"

#include "core/log/Log.h"
#include "host/ErrorDialog.h"
#include "system/CallStackTracer.h"
#include "system/FileSystem.h"
#include "system/ShellState.h"
#include "system/TextEncoding.h"
#include "system/VideoMemory.h"
#include "system/WideString.h"

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysinfo.h>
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

// The whole of a file of /proc, whose size the file system does not know beforehand.
bool reportReadProcFile(const char* path, String& out) {
    out.clear();
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(file, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(file);
    return !out.empty();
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

__attribute__((format(printf, 2, 3))) void appendReportText(int file, const char* format, ...) {
    if (g_reportPending > kCrashReportFlushThreshold) {
        reportFlush(file);
    }
    char line[1025];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (length <= 0) {
        return;
    }
    size_t size = static_cast<size_t>(length) < sizeof(line) ? static_cast<size_t>(length) : sizeof(line) - 1;
    if (size > sizeof(g_reportBuffer) - g_reportPending) {
        reportFlush(file);
    }
    std::memcpy(g_reportBuffer + g_reportPending, line, size);
    g_reportPending += size;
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

// The tracer of the report: only the frames, into the report text.
class ReportCallStackTracer : public CallStackTracer {
public:
    explicit ReportCallStackTracer(int file)
        : CallStackTracer(kCallStackBuildSearchPath | kCallStackAddSymbolStore, nullptr,
                          static_cast<int32_t>(::getpid())),
          m_file(file) {}
    void onSymbolsInitialized(const char*, uint32_t, const char*) override {}
    void onModuleLoaded(const char*, const char*, uint64_t, uint64_t, int32_t, const char*, const char*,
                        uint64_t) override {}
    void onOutput(const char* text) override { appendReportText(m_file, "%s", text); }

private:
    int m_file;
};

// ---- report sections ----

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

// Bytes of the process's mappings (VmSize of /proc/self/status); 0 when unknown.
uint64_t reportProcessVirtualBytes() {
    String status;
    if (!reportReadProcFile("/proc/self/status", status)) {
        return 0;
    }
    const char* line = std::strstr(status.c_str(), "VmSize:");
    unsigned long long kilobytes = 0;
    if (line == nullptr || std::sscanf(line + 7, "%llu", &kilobytes) != 1) {
        return 0;
    }
    return static_cast<uint64_t>(kilobytes) * 1024;
}

void writeSystemReport(int file, CrashFileList& fileList) {
    const String now = formatLocalFileTime(static_cast<int64_t>(std::time(nullptr)));
    appendReportText(file, "Time: %s\n", now.c_str());
    fileList.write(kCrashFileListSection, kCrashFileListTimeKey, now.c_str());
    const String executable = getExecutablePath();
    appendReportText(file, "Program: %s\n", executable.empty() ? kPlaceholderText : executable.c_str());
    appendReportText(file, "User: %s\n", reportUserName().c_str());
    struct sysinfo memory {};
    ::sysinfo(&memory);
    const uint64_t unit = memory.mem_unit != 0 ? memory.mem_unit : 1;
    const uint64_t totalPhysical = memory.totalram * unit;
    const uint64_t freePhysical = (memory.freeram + memory.bufferram) * unit;
    const unsigned load =
        totalPhysical != 0 ? static_cast<unsigned>((totalPhysical - freePhysical) * 100 / totalPhysical) : 0;
    appendReportText(file, "Memory load: %u%%\n", load);
    appendReportText(file, "Physical memory: %" PRIu64 " MB total, %" PRIu64 " MB available\n",
                     reportMegabytes(totalPhysical), reportMegabytes(freePhysical));
    appendReportText(file, "Page file: %" PRIu64 " MB total, %" PRIu64 " MB available\n",
                     reportMegabytes(memory.totalswap * unit), reportMegabytes(memory.freeswap * unit));
    const uint64_t used = reportProcessVirtualBytes();
    appendReportText(file, "Virtual memory: %" PRIu64 " MB total, %" PRIu64 " MB available\n",
                     reportMegabytes(kUserAddressSpaceBytes), reportMegabytes(kUserAddressSpaceBytes - used));
}

void writeRegisterReport(int file, const CrashContext& context) {
    const uint64_t segments = reportRegister(context, REG_CSGSFS);
    const uint64_t cs = segments & 0xFFFF;
    const uint64_t ss = (segments >> 48) & 0xFFFF;
    appendReportText(file, "\nRegisters:\n");
    appendReportText(file, "RDI=%016" PRIx64 "  RSI=%016" PRIx64 "  RAX=%016" PRIx64 "\n",
                     reportRegister(context, REG_RDI), reportRegister(context, REG_RSI),
                     reportRegister(context, REG_RAX));
    appendReportText(file, "RBX=%016" PRIx64 "  RCX=%016" PRIx64 "  RDX=%016" PRIx64 "\n",
                     reportRegister(context, REG_RBX), reportRegister(context, REG_RCX),
                     reportRegister(context, REG_RDX));
    appendReportText(file, "RIP=%016" PRIx64 "  RBP=%016" PRIx64 "  CS=%04" PRIx64 "\n",
                     reportRegister(context, REG_RIP), reportRegister(context, REG_RBP), cs);
    appendReportText(file, "EFLAGS=%08" PRIx64 "  RSP=%016" PRIx64 "  SS=%04" PRIx64 "\n",
                     reportRegister(context, REG_EFL), reportRegister(context, REG_RSP), ss);
}

void writeInstructionBytes(int file, const CrashMemoryReader& reader, uint64_t address) {
    appendReportText(file, "Bytes at the instruction pointer:\n");
    for (uint64_t i = 0; i < 16; ++i) {
        uint8_t byte = 0;
        if (reader.read(&byte, address + i, 1)) {
            appendReportText(file, "%02x ", byte);
        } else {
            appendReportText(file, "%s ", kUnreadableByte);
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

// Calls visit(mapping) for each line of /proc/self/maps; false when it cannot be read.
template <typename Visit> bool reportForEachMapping(Visit visit) {
    String maps;
    if (!reportReadProcFile("/proc/self/maps", maps)) {
        return false;
    }
    const char* cursor = maps.c_str();
    while (*cursor != '\0') {
        const char* lineEnd = std::strchr(cursor, '\n');
        const size_t length =
            lineEnd != nullptr ? static_cast<size_t>(lineEnd - cursor) : std::strlen(cursor);
        char line[1024];
        std::snprintf(line, sizeof(line), "%.*s", static_cast<int>(length), cursor);
        CrashMapping mapping{};
        unsigned long long start = 0;
        unsigned long long end = 0;
        unsigned long long offset = 0;
        int pathStart = 0;
        char permissions[8] = {};
        if (std::sscanf(line, "%llx-%llx %7s %llx %*s %*s %n", &start, &end, permissions, &offset,
                        &pathStart) >= 4) {
            mapping.start = start;
            mapping.end = end;
            mapping.offset = offset;
            mapping.readable = permissions[0] == 'r';
            mapping.executable = permissions[2] == 'x';
            if (pathStart > 0 && static_cast<size_t>(pathStart) < std::strlen(line)) {
                std::snprintf(mapping.path, sizeof(mapping.path), "%s", line + pathStart);
            }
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
        appendReportText(file, "%016" PRIx64 ":", line);
        for (int i = 0; i < kWordsPerLine; ++i) {
            if (i < count) {
                appendReportText(file, " %016" PRIx64, words[i]);
            } else {
                appendReportText(file, " %s", kMissingWordFiller);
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
        appendReportText(file, "  %s\n", characters);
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
        std::snprintf(module.path, sizeof(module.path), "%s", first.path);
    }
    return count;
}

void writeModuleReport(int file, const CrashModule& module, int index) {
    struct stat info {};
    uint64_t fileSize = 0;
    String fileTime;
    if (::stat(module.path, &info) == 0) {
        fileSize = static_cast<uint64_t>(info.st_size);
        fileTime = formatLocalFileTime(static_cast<int64_t>(info.st_mtime));
    }
    appendReportText(file, "Module %d\n", index);
    appendReportText(file, "%s\n", module.path);
    appendReportText(file, "Image base: 0x%016" PRIx64 "  Image size: 0x%08" PRIx64 "\n", module.base,
                     module.end - module.base);
    appendReportText(file, "File size: %" PRIu64 "  File time: %s\n", fileSize, fileTime.c_str());
    appendReportText(file, "Version information:\n");
    WideString widePath;
    utf8ToWideString(module.path, std::strlen(module.path), widePath);
    ExecutableVersionInfo version(widePath.c_str());
    char16_t texts[3][200] = {};
    version.copyFirstString(texts[0], 200);
    version.copySecondString(texts[1], 200);
    version.copyThirdString(texts[2], 200);
    constexpr const char* kVersionLabels[3] = {"Description", "Version", "File"};
    for (int i = 0; i < 3; ++i) {
        String narrow;
        wideToUtf8(texts[i], narrow);
        appendReportText(file, "  %s: %s\n", kVersionLabels[i], narrow.c_str());
    }
    appendReportText(file, "  File version: %u.%u.%u.%u\n", version.fileVersion[0], version.fileVersion[1],
                     version.fileVersion[2], version.fileVersion[3]);
    appendReportText(file, "  Product version: %u.%u.%u.%u\n", version.productVersion[0],
                     version.productVersion[1], version.productVersion[2], version.productVersion[3]);
    appendReportText(file, "\n");
}

void writeLoadedModules(int file, const CrashMemoryReader& reader) {
    static CrashModule modules[kCrashModulesMaxCount];
    const uint32_t count = reportListModules(reader, modules, kCrashModulesMaxCount);
    appendReportText(file, "Loaded modules:\n\n");
    for (uint32_t i = 0; i < count; ++i) {
        writeModuleReport(file, modules[i], static_cast<int>(i + 1));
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
    char key[100];
    std::snprintf(key, sizeof(key), kCrashFileListFileKeyFormat, number);
    list.write(kCrashFileListSection, key, entry.c_str());
}

bool crashReporterReportThroughInstalled(const CrashContext& context) {
    CrashReporter* reporter = CrashReporter::getInstalled();
    return reporter != nullptr && reporter->reportException(context);
}

String reportFaultingModule(uint64_t instruction) {
    Dl_info info{};
    if (instruction != 0 && ::dladdr(reinterpret_cast<void*>(instruction), &info) != 0 &&
        info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
        return String(reportFileName(info.dli_fname));
    }
    return String(kPlaceholderText);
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
        if (std::strlen(name) == length && ::strncasecmp(name, moduleFileName, length) == 0) {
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

bool CrashFileList::write(const char* section, const char* key, const char* value) {
    if (section == nullptr || key == nullptr || value == nullptr) {
        return false;
    }
    for (Entry& entry : m_entries) {
        if (entry.section == section && entry.key == key) {
            entry.value = value;
            return rewrite();
        }
    }
    m_entries.push_back(Entry{String(section), String(key), String(value)});
    return rewrite();
}

bool CrashFileList::rewrite() const {
    String text;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        bool sectionSeen = false;
        for (size_t j = 0; j < i; ++j) {
            sectionSeen = sectionSeen || m_entries[j].section == m_entries[i].section;
        }
        if (sectionSeen) {
            continue;
        }
        text += "[";
        text += m_entries[i].section;
        text += "]\r\n";
        for (size_t j = i; j < m_entries.size(); ++j) {
            if (m_entries[j].section == m_entries[i].section) {
                text += m_entries[j].key;
                text += "=";
                text += m_entries[j].value;
                text += "\r\n";
            }
        }
    }
    WideString wide;
    utf8ToWideString(text.c_str(), text.size(), wide);
    DynamicArray<uint8_t> bytes;
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    for (size_t i = 0; i < wide.size(); ++i) {
        bytes.push_back(static_cast<uint8_t>(wide[i] & 0xFF));
        bytes.push_back(static_cast<uint8_t>(wide[i] >> 8));
    }
    return writeWholeFile(bytes.data(), static_cast<uint32_t>(bytes.size()), m_path.view());
}

// ---- the reporter ----

bool isDebuggerAttached() {
    String status;
    if (!reportReadProcFile("/proc/self/status", status)) {
        return false;
    }
    const char* line = std::strstr(status.c_str(), "TracerPid:");
    int tracer = 0;
    return line != nullptr && std::sscanf(line + 10, "%d", &tracer) == 1 && tracer != 0;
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
    const String module = reportFaultingModule(record.instructionAddress);
    if (isCrashReportSuppressedModule(module.c_str())) {
        return false;
    }
    createDirectory(state.folderPath.view());
    if (state.preReportCallback != nullptr) {
        state.preReportCallback(state.folderPath);
    }
    CrashFileList fileList(state.fileListPath);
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
    appendReportText(report, "%s, %s\n", state.identification1.c_str(), state.identification2.c_str());
    appendReportText(report, "%s caused %s (0x%08x) in module %s at %04" PRIx64 ":%016" PRIx64 "\n",
                     module.c_str(), exceptionCodeName(record.code), record.code, module.c_str(),
                     reportRegister(context, REG_CSGSFS) & 0xFFFF, record.instructionAddress);
    writeSystemReport(report, fileList);
    if (record.code == kExceptionAccessViolation && record.parameterCount >= 2) {
        appendReportText(report, "Access violation %s address 0x%016" PRIx64 "\n",
                         record.parameters[0] == 0 ? kReadingWord : kWritingWord, record.parameters[1]);
    }
    writeRegisterReport(report, context);
    writeInstructionBytes(report, reader, record.instructionAddress);
    writeStackReport(report, reader, reportRegister(context, REG_RSP));
    appendReportText(report, "Call stack:\n");
    {
        ReportCallStackTracer tracer(report);
        tracer.captureThreadStackTrace(context.machineContext);
    }
    appendReportText(report, "\n");
    writeLoadedModules(report, reader);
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
        char message[2048];
        std::snprintf(message, sizeof(message), kMessageBoxFormat, state.folderName.c_str());
        host::presentStartupErrors(kMessageBoxCaption, kMessageBoxCaption, message, !g_shellState.headless);
    }
    g_reportInProgress = false;
    return true;
}

} // namespace vireo
