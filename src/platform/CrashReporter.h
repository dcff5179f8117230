#pragma once
// The crash reporter: turns a fatal signal into a crash folder on disk beside the program. The report is
// written inside the signal handler with buffers made beforehand and write(2) only; the call stack's names
// come from the child that describes it (CrashCallStack.h). The folder,
// named for the local time the reporter was made, holds a text report (the fault, the machine, the
// registers, the bytes at the faulting instruction, the top of the stack, the call stack and every loaded
// module), a compact core record of our own (the registers, the modules and the stack's bytes), a file
// list naming every file of the report, and whatever the pre-report callback copies there (the log).
//
// Start-up makes one reporter once the log file is chosen, installs it, lists the log file and then
// installs its own filter (CrashFilter.h), which logs the call stack and asks the installed reporter for
// its report. At most one report is written per process.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "system/CrashFilter.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// Codes of the exception record a crash is described by (the fault kinds of the original design); the
// signal and its detail code choose one (describeCrashSignal).
inline constexpr uint32_t kExceptionControlC = 0x40010005;
inline constexpr uint32_t kExceptionControlBreak = 0x40010008;
inline constexpr uint32_t kExceptionMisalignedData = 0x80000002;
inline constexpr uint32_t kExceptionBreakpoint = 0x80000003;
inline constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
inline constexpr uint32_t kExceptionInPageError = 0xC0000006;
inline constexpr uint32_t kExceptionNoMemory = 0xC0000017;
inline constexpr uint32_t kExceptionIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kExceptionNonContinuable = 0xC0000025;
inline constexpr uint32_t kExceptionInvalidDisposition = 0xC0000026;
inline constexpr uint32_t kExceptionArrayBoundsExceeded = 0xC000008C;
inline constexpr uint32_t kExceptionFloatDenormalOperand = 0xC000008D;
inline constexpr uint32_t kExceptionFloatDivideByZero = 0xC000008E;
inline constexpr uint32_t kExceptionFloatInexactResult = 0xC000008F;
inline constexpr uint32_t kExceptionFloatInvalidOperation = 0xC0000090;
inline constexpr uint32_t kExceptionFloatOverflow = 0xC0000091;
inline constexpr uint32_t kExceptionFloatStackCheck = 0xC0000092;
inline constexpr uint32_t kExceptionFloatUnderflow = 0xC0000093;
inline constexpr uint32_t kExceptionIntegerDivideByZero = 0xC0000094;
inline constexpr uint32_t kExceptionIntegerOverflow = 0xC0000095;
inline constexpr uint32_t kExceptionPrivilegedInstruction = 0xC0000096;
inline constexpr uint32_t kExceptionStackOverflow = 0xC00000FD;
inline constexpr uint32_t kExceptionLibraryInitFailed = 0xC0000142;
inline constexpr uint32_t kExceptionLanguageThrow = 0xE06D7363;
// An abort: the program asked to end (no fixed name; the default text).
inline constexpr uint32_t kExceptionAbort = 0x40000015;

// What a crash was: its code, the faulting instruction, and for an access violation two parameters (0
// read / 1 write, then the address).
struct CrashExceptionRecord {
    uint32_t code;
    uint32_t parameterCount;
    uint64_t parameters[2];
    uint64_t instructionAddress;
};
CrashExceptionRecord describeCrashSignal(const CrashContext& context);
// The fixed name of a code; any other code gives the default text.
const char* exceptionCodeName(uint32_t code);
// A fault in one of these modules (the graphics drivers and overlays of other vendors) writes no report.
// The name is compared ignoring ASCII case, with any version after its ".so" left out.
bool isCrashReportSuppressedModule(const char* moduleFileName);
inline constexpr int kCrashReportSuppressedModuleCount = 23;

// The local time as "YYYY-MM-DD_HH-MM-SS", seconds rounded down to even (the file-time resolution of the
// original design). Empty when the time cannot be converted.
String formatLocalFileTime(int64_t secondsSinceEpoch);

// Names inside the crash folder, and the file list's section and keys.
inline constexpr char kCrashReportFileName[] = "crash_report.txt";
inline constexpr char kCrashDumpFileName[] = "crash_core.vcr";
inline constexpr char kCrashFileListName[] = "crash_files.ini";
inline constexpr char kCrashReportDescription[] = "Crash report";
inline constexpr char kCrashDumpDescription[] = "Crash core record";
inline constexpr char kCrashFileListSection[] = "Crash";
inline constexpr char kCrashFileListIdentification1Key[] = "Identification1";
inline constexpr char kCrashFileListIdentification2Key[] = "Identification2";
inline constexpr char kCrashFileListFolderKey[] = "Folder";
inline constexpr char kCrashFileListTimeKey[] = "Time";
// The numbered file key: this, then the number in decimal ("File1").
inline constexpr char kCrashFileListFileKeyPrefix[] = "File";
// The core record: magic "VCRD", then version 1 (little-endian words; layout in docs/choices.md).
inline constexpr uint32_t kCrashDumpMagic = 0x44524356;
inline constexpr uint32_t kCrashDumpVersion = 1;
inline constexpr size_t kCrashDumpStackBytes = 64 * 1024;

// The report text goes out through one buffer: when more than this is pending before a line is added, the
// pending text is written first.
inline constexpr size_t kCrashReportBufferBytes = 8192;
inline constexpr size_t kCrashReportFlushThreshold = 7168;
// The stack dump ends at the stack's base or this far above the stack pointer, whichever comes first.
inline constexpr size_t kCrashStackDumpBytes = 8192;

// The key-value file list, written as UTF-16 little-endian after a byte-order mark, in the private-profile
// layout (a "[section]" line, then key=value lines). Each write rewrites the file; a missing section, key
// or value writes nothing. It is written inside the signal handler: its entries are fixed storage (texts
// past their room are cut, entries past kCrashFileListMaxEntries refused), it allocates nothing and
// writes with write(2); one list is written at a time.
inline constexpr int kCrashFileListMaxEntries = 32;
class CrashFileList {
public:
    explicit CrashFileList(const char* path);
    explicit CrashFileList(const String& path) : CrashFileList(path.c_str()) {}
    // Forgets every entry; the list is written to path from now on.
    void restart(const char* path);
    bool write(const char* section, const char* key, const char* value);
    // Nothing is buffered: present for the profile writer's shape.
    void flush() {}
    const char* path() const { return m_path; }

private:
    struct Entry {
        char section[64];
        char key[64];
        char value[1024];
    };
    bool rewrite() const;

    char m_path[1024];
    Entry m_entries[kCrashFileListMaxEntries];
    int m_count = 0;
};

// Runs inside the signal handler, before the report is written: it must allocate nothing, take no lock
// and write with write(2) only, as the report itself does.
using CrashPreReportCallback = void (*)(const String& crashFolder);

struct CrashExtraFile {
    String path;
    String description;
    String entry; // path, "|", description
};

struct CrashReporterState {
    String reporterProgram; // always empty: no outside program is started
    String identification1;
    String identification2;
    bool silent = false;
    CrashPreReportCallback preReportCallback = nullptr;
    DynamicArray<CrashExtraFile> extraFiles;
    UnhandledExceptionFilter savedFilter = nullptr;
    CrashReportFunction savedReportFunction = nullptr;
    String folderName;
    String folderPath; // base folder, "/", folderName, "/"
    String fileListPath;
    String reportPath;
    String dumpPath;
    String reportEntry;
    String dumpEntry;
    // Read when the reporter is made, as the report cannot read them inside a signal handler.
    String programPath;
    String userName;
    int64_t localTimeOffset = 0; // local time minus universal time, in seconds
    String messageBoxText;       // the box's text, formatted with folderName
};

class CrashReporter {
public:
    CrashReporter(const char* reporterProgram, const char* identification1, const char* identification2,
                  const char* baseFolder);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    void setPreReportCallback(CrashPreReportCallback callback, bool silent);
    // True when this reporter is (now) the installed one; another installed reporter stays and answers
    // false. Makes exceptionFilter the process's filter and this reporter the crash report of the shell's.
    bool install();
    void uninstall();
    void addFile(const char* path, const char* description);
    bool isInstalled() const;
    // False (nothing written) under a debugger; otherwise writeReport.
    bool reportException(const CrashContext& context);
    const CrashReporterState& getState() const { return *m_state; }

    // The filter install sets: 0 for a breakpoint, without an installed reporter or under a debugger;
    // otherwise 1 when the installed reporter wrote its report.
    static int exceptionFilter(const CrashContext& context);
    static CrashReporter* getInstalled();

private:
    bool writeReport(const CrashContext& context);

    CrashReporterState* m_state;
};

// Whether a debugger (any tracer) is attached to the process.
bool isDebuggerAttached();
// Forgets that a report was attempted (tests that write several reports in one process).
void resetCrashReportAttempt();

} // namespace vireo
