// The crash reporter: a program that crashes (a write through null, an abort, a stack overflow on the main
// thread, a worker or an audio platform thread, a fault on a worker thread, one while another thread holds
// the memory manager's lock for ever, two workers' faults at once) leaves one whole crash folder whose
// report names the fault, the crashing function and source line in its call stack and every loaded module,
// with the core record, the file list and the log's copy, and ends with the signal, its crash path calling
// no formatter, scanner or lock of the C library; a fault inside crash handling ends the process without
// hanging; a second report in one process writes nothing; a report that is not silent shows its message
// (on the log without a display) after the shell's pre-report step released the cursor. In-process: the
// fault kinds and their names, the modules whose faults are not reported, the folder's time text, the file
// list's bytes and the installation rules.
//
// The crashing program is built with the sanitizers like every test program. It installs its handlers
// after theirs, so its own handlers are the ones that run, as in the optimised build; its functions that
// write through null are not checked for it by the undefined-behaviour checker, and the address checker's
// small alternate stack per thread is switched off for it (a worker's crash handling runs on the worker's
// own stack, as in the optimised build). The sanitizers' other checks stay on.
#include "platform/CrashReporter.h"

#include "host/HostTestSupport.h"
#include "support/CrashProbeRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vireo {

namespace {

// The file list's text: UTF-16 little-endian after its byte-order mark, here all ASCII.
std::string crashTestFileListText(const std::string& bytes) {
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char>(bytes[i]);
    }
    return text;
}

} // namespace

struct CrashKindCase {
    const char* kind;
    int signalNumber;
    const char* faultText;
    const char* callerFunction; // a frame below the crashing one, or null
};

class CrashReportTest : public testing::TestWithParam<CrashKindCase> {
protected:
    HostTestScratch m_scratch;
};

TEST_P(CrashReportTest, TheCrashLeavesOneFolderWithTheReportTheCoreRecordTheFileListAndTheLog) {
    const CrashKindCase& c = GetParam();
    const std::string base = m_scratch / "crashes";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    const std::string logPath = m_scratch / "probe.log";
    const CrashProbeRun run = runCrashProbe(c.kind, base, logPath);
    ASSERT_TRUE(run.finished) << "the crashing program hung";
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status << ", output " << run.output;
    EXPECT_EQ(WTERMSIG(run.status), c.signalNumber);
    EXPECT_EQ(run.output.find(kCrashProbeUnsafeCallNote), std::string::npos) << run.output;

    std::istringstream announced(run.output);
    std::string function;
    int line = 0;
    announced >> function >> line;
    ASSERT_FALSE(function.empty()) << run.output;

    const std::vector<std::string> folders = crashProbeFolders(base);
    ASSERT_EQ(folders.size(), 1u) << "one crash folder";
    const std::string folder = folders[0] + "/";
    const std::string report = readCrashProbeFile(folder + kCrashReportFileName);
    EXPECT_NE(report.find("Vireo crash probe, test"), std::string::npos) << report;
    EXPECT_NE(report.find(c.faultText), std::string::npos) << report.substr(0, 600);
    EXPECT_NE(report.find("Registers:"), std::string::npos);
    const size_t stack = report.find("Call stack:");
    const size_t modules = report.find("Loaded modules:");
    ASSERT_NE(stack, std::string::npos);
    ASSERT_NE(modules, std::string::npos);
    const std::string callStack = report.substr(stack, modules - stack);
    EXPECT_NE(callStack.find(function), std::string::npos) << callStack;
    if (line > 0) {
        EXPECT_NE(callStack.find("CrashProbe.cpp(" + std::to_string(line) + ")"), std::string::npos)
            << callStack;
    } else {
        EXPECT_NE(callStack.find("CrashProbe.cpp("), std::string::npos) << callStack;
    }
    if (c.callerFunction != nullptr) {
        EXPECT_NE(callStack.find(c.callerFunction), std::string::npos) << callStack;
    }
    const std::string moduleList = report.substr(modules);
    EXPECT_NE(moduleList.find("vireo_crash_probe\n"), std::string::npos) << "the program itself";
    EXPECT_NE(moduleList.find("libc.so.6"), std::string::npos);
    EXPECT_NE(report.find("End of the report"), std::string::npos);

    const std::string dump = readCrashProbeFile(folder + kCrashDumpFileName);
    ASSERT_GE(dump.size(), 8u);
    EXPECT_EQ(dump.substr(0, 4), "VCRD");

    const std::string listBytes = readCrashProbeFile(folder + kCrashFileListName);
    ASSERT_GE(listBytes.size(), 2u);
    EXPECT_EQ(static_cast<uint8_t>(listBytes[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(listBytes[1]), 0xFE);
    const std::string list = crashTestFileListText(listBytes);
    EXPECT_NE(
        list.find("[Crash]\r\nIdentification1=Vireo crash probe\r\nIdentification2=test\r\nFolder=" + folder),
        std::string::npos)
        << list;
    EXPECT_NE(list.find("File1=" + folder + kCrashReportFileName + "|Crash report"), std::string::npos)
        << list;
    EXPECT_NE(list.find("File2=" + folder + kCrashDumpFileName + "|Crash core record"), std::string::npos)
        << list;
    EXPECT_NE(list.find("File3=" + logPath + "|Log file"), std::string::npos) << list;
    EXPECT_NE(list.find("Time="), std::string::npos) << list;

    // The log was copied before the report was written, after the filter had logged the call stack.
    const std::string logCopy = readCrashProbeFile(folder + "probe.log");
    EXPECT_NE(logCopy.find("Call stack of the crashed thread"), std::string::npos) << logCopy;
    EXPECT_NE(logCopy.find(function), std::string::npos) << logCopy;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CrashReportTest,
    testing::Values(
        CrashKindCase{"null-write", SIGSEGV, "Access violation (0xc0000005)", nullptr},
        CrashKindCase{"abort", SIGABRT, "Unknown exception (0x40000015)", nullptr},
        CrashKindCase{"stack-overflow", SIGSEGV, "Stack overflow (0xc00000fd)", nullptr},
        CrashKindCase{"worker-null-write", SIGSEGV, "Access violation (0xc0000005)", "probeWorkerEntry"},
        CrashKindCase{"bus-error", SIGBUS, "In-page error (0xc0000006)", nullptr},
        CrashKindCase{"worker-stack-overflow", SIGSEGV, "Stack overflow (0xc00000fd)", nullptr},
        CrashKindCase{"audio-thread-stack-overflow", SIGSEGV, "Stack overflow (0xc00000fd)", nullptr},
        CrashKindCase{"memory-lock-held", SIGSEGV, "Access violation (0xc0000005)",
                      "probeWorkerFaultWhenTold"},
        CrashKindCase{"two-workers-null-write", SIGSEGV, "Access violation (0xc0000005)", nullptr}),
    [](const testing::TestParamInfo<CrashKindCase>& info) {
        std::string name;
        for (const char* c = info.param.kind; *c != '\0'; ++c) {
            if (*c != '-') {
                name += *c;
            }
        }
        return name;
    });

TEST(CrashReporterTest, AWriteThroughNullIsReportedAsAWriteOfAddressZero) {
    HostTestScratch scratch;
    const std::string base = scratch / "crashes";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    const CrashProbeRun run = runCrashProbe("null-write", base, scratch / "probe.log");
    ASSERT_TRUE(run.finished);
    const std::vector<std::string> folders = crashProbeFolders(base);
    ASSERT_EQ(folders.size(), 1u);
    const std::string report = readCrashProbeFile(folders[0] + "/" + kCrashReportFileName);
    EXPECT_NE(report.find("Access violation writing address 0x0000000000000000"), std::string::npos)
        << report;
}

TEST(CrashReporterTest, AFaultInsideCrashHandlingEndsTheProcessWithoutHanging) {
    HostTestScratch scratch;
    const std::string base = scratch / "crashes";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    const std::string logPath = scratch / "probe.log";
    const CrashProbeRun run = runCrashProbe("fault-in-handler", base, logPath);
    ASSERT_TRUE(run.finished) << "the crashing program hung";
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    const std::string log = readCrashProbeFile(logPath);
    EXPECT_NE(log.find("A crash happened while the crash was being handled"), std::string::npos) << log;
}

TEST(CrashReporterTest, AReportThatIsNotSilentShowsItsMessageAfterTheCursorWasReleasedWithoutALock) {
    HostTestScratch scratch;
    const std::string base = scratch / "crashes";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    const std::string logPath = scratch / "probe.log";
    const CrashProbeRun run = runCrashProbe("message-box", base, logPath);
    ASSERT_TRUE(run.finished) << "the crashing program hung";
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status << ", output " << run.output;
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    EXPECT_EQ(run.output.find(kCrashProbeUnsafeCallNote), std::string::npos) << run.output;
    const std::vector<std::string> folders = crashProbeFolders(base);
    ASSERT_EQ(folders.size(), 1u);
    const std::string folderName = folders[0].substr(folders[0].rfind('/') + 1);
    const std::string report = readCrashProbeFile(folders[0] + "/" + kCrashReportFileName);
    EXPECT_NE(report.find("End of the report"), std::string::npos) << report;
    // The shell's pre-report step ran (the cursor released first), then the box's text, without a display
    // to show it on, went to the log once the report was written.
    const std::string log = readCrashProbeFile(logPath);
    const size_t copying = log.find("Copying the log into the crash report\n");
    const size_t message =
        log.find("Vireo crash\nThe program crashed. A report of the crash was written to the "
                 "folder " +
                 folderName + " beside the program.\n");
    ASSERT_NE(copying, std::string::npos) << log;
    ASSERT_NE(message, std::string::npos) << log;
    EXPECT_LT(copying, message);
}

TEST(CrashReporterTest, ASecondReportInOneProcessWritesNothing) {
    HostTestScratch scratch;
    const std::string base = scratch / "crashes";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    const CrashProbeRun run = runCrashProbe("report-twice", base, scratch / "probe.log");
    ASSERT_TRUE(run.finished);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output, "1 0\n");
    EXPECT_EQ(crashProbeFolders(base).size(), 1u);
}

TEST(CrashReporterTest, SignalsAndTheirDetailChooseTheFaultKindAndItsName) {
    struct Case {
        int signalNumber;
        int detail;
        uint32_t code;
        const char* name;
    };
    const Case cases[] = {
        {SIGFPE, FPE_INTDIV, kExceptionIntegerDivideByZero, "Integer division by zero"},
        {SIGFPE, FPE_FLTOVF, kExceptionFloatOverflow, "Floating-point overflow"},
        {SIGFPE, FPE_FLTSUB, kExceptionArrayBoundsExceeded, "Array bounds exceeded"},
        {SIGBUS, BUS_ADRALN, kExceptionMisalignedData, "Misaligned data"},
        {SIGBUS, BUS_OBJERR, kExceptionInPageError, "In-page error"},
        {SIGILL, ILL_PRVOPC, kExceptionPrivilegedInstruction, "Privileged instruction"},
        {SIGILL, ILL_ILLOPC, kExceptionIllegalInstruction, "Illegal instruction"},
        {SIGTRAP, 0, kExceptionBreakpoint, "Breakpoint"},
        {SIGABRT, 0, kExceptionAbort, "Unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        siginfo_t info{};
        info.si_signo = c.signalNumber;
        info.si_code = c.detail;
        const CrashExceptionRecord record = describeCrashSignal(CrashContext{c.signalNumber, &info, nullptr});
        EXPECT_EQ(record.code, c.code);
        EXPECT_STREQ(exceptionCodeName(record.code), c.name);
    }
    // A segmentation fault without its detail has no access parameters: no access-kind line follows.
    const CrashExceptionRecord bare = describeCrashSignal(CrashContext{SIGSEGV, nullptr, nullptr});
    EXPECT_EQ(bare.code, kExceptionAccessViolation);
    EXPECT_EQ(bare.parameterCount, 0u);
    EXPECT_STREQ(exceptionCodeName(0x12345678), "Unknown exception");
}

TEST(CrashReporterTest, FaultsInOtherVendorsDriversAndOverlaysAreNotReported) {
    struct Case {
        const char* module;
        bool suppressed;
    };
    const Case cases[] = {
        {"libnvidia-glcore.so.525.60.11", true},
        {"LIBMANGOHUD.SO", true},
        {"radeonsi_dri.so", true},
        {"libGLX_nvidia.so.0", true},
        {"vireo_crash_probe", false},
        {"libc.so.6", false},
        {"libnvidia-glcore.sox", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isCrashReportSuppressedModule(c.module), c.suppressed) << c.module;
    }
}

TEST(CrashReporterTest, TimeTextsShowAnEvenNumberOfSeconds) {
    for (int64_t t = 1700000000; t < 1700000004; ++t) {
        const String text = formatLocalFileTime(t);
        ASSERT_EQ(text.size(), 19u) << text.c_str();
        const int seconds = std::atoi(text.c_str() + 17);
        EXPECT_EQ(seconds % 2, 0) << text.c_str();
    }
    EXPECT_STREQ(formatLocalFileTime(1700000001).c_str(), formatLocalFileTime(1700000000).c_str());
}

TEST(CrashReporterTest, TheFileListIsUtf16WithItsByteOrderMarkAndSkipsMissingParts) {
    HostTestScratch scratch;
    const std::string path = scratch / "list.ini";
    CrashFileList list{String(path.c_str())};
    EXPECT_TRUE(list.write("Crash", "Folder", "caf\xc3\xa9"));
    EXPECT_FALSE(list.write("Crash", nullptr, "x"));
    EXPECT_FALSE(list.write("Crash", "Key", nullptr));
    EXPECT_TRUE(list.write("Crash", "Folder", "again"));
    const std::string bytes = readCrashProbeFile(path);
    // The byte-order mark, then "[Crash]\r\nFolder=again\r\n" in UTF-16 little-endian.
    constexpr char kExpected[] =
        "\xFF\xFE[\0C\0r\0a\0s\0h\0]\0\r\0\n\0F\0o\0l\0d\0e\0r\0=\0a\0g\0a\0i\0n\0\r\0\n\0";
    const std::string expected(kExpected, sizeof(kExpected) - 1);
    EXPECT_EQ(bytes, expected);
    CrashFileList accented{String(path.c_str())};
    accented.write("S", "K", "\xc3\xa9");
    const std::string accentedBytes = readCrashProbeFile(path);
    EXPECT_NE(accentedBytes.find(std::string("=\0\xE9\0", 4)), std::string::npos) << "U+00E9 as one unit";
}

TEST(CrashReporterTest, OnlyOneReporterIsInstalledAndUninstallingPutsTheFilterBack) {
    const UnhandledExceptionFilter before = getUnhandledExceptionFilter();
    {
        CrashReporter first(nullptr, "a", "b", "/nonexistent");
        CrashReporter second(nullptr, "c", "d", "/nonexistent");
        EXPECT_TRUE(first.install());
        EXPECT_TRUE(first.install()) << "installing again answers that it is the installed one";
        EXPECT_FALSE(second.install());
        EXPECT_TRUE(first.isInstalled());
        EXPECT_FALSE(second.isInstalled());
        EXPECT_EQ(getUnhandledExceptionFilter(), &CrashReporter::exceptionFilter);
        EXPECT_NE(getCrashReportFunction(), nullptr);
        first.uninstall();
        EXPECT_EQ(CrashReporter::getInstalled(), nullptr);
        EXPECT_EQ(getUnhandledExceptionFilter(), before);
        EXPECT_TRUE(second.install());
    }
    EXPECT_EQ(CrashReporter::getInstalled(), nullptr) << "destroying the installed reporter uninstalls it";
    EXPECT_EQ(getCrashReportFunction(), nullptr);
    uninstallUnhandledExceptionFilter();
}

TEST(CrashReporterTest, TheFolderIsNamedForTheTimeOfConstructionBelowTheBaseFolder) {
    CrashReporter reporter(nullptr, "one", "two", "/base");
    const CrashReporterState& state = reporter.getState();
    EXPECT_TRUE(state.reporterProgram.empty());
    EXPECT_EQ(state.folderName.size(), 19u);
    EXPECT_EQ(std::string(state.folderPath.c_str()), std::string("/base/") + state.folderName.c_str() + "/");
    EXPECT_EQ(std::string(state.reportEntry.c_str()),
              std::string(state.reportPath.c_str()) + "|Crash report");
    reporter.addFile("logs/game.log", "Log file");
    ASSERT_EQ(state.extraFiles.size(), 1u);
    EXPECT_STREQ(state.extraFiles[0].entry.c_str(), "logs/game.log|Log file");
}

} // namespace vireo
