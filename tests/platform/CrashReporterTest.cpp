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

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vireo {

namespace {

// The longest a crashing probe may take; one that takes longer hangs, which fails the test.
constexpr int kProbeDeadlineMilliseconds = 120 * 1000;

struct ProbeRun {
    bool finished = false;
    int status = 0;
    std::string output;
};

// Runs the probe with standard output into a pipe and waits for its end, at most until the deadline
// (then it is killed and the run counts as not finished).
ProbeRun crashTestRunProbe(const std::string& kind, const std::string& baseFolder,
                           const std::string& logPath) {
    ProbeRun run;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const std::string program = VIREO_CRASH_PROBE_PATH;
    std::vector<char*> arguments = {const_cast<char*>(program.c_str()), const_cast<char*>(kind.c_str()),
                                    const_cast<char*>(baseFolder.c_str()), const_cast<char*>(logPath.c_str()),
                                    nullptr};
    // The address checker's own alternate stack of each thread is small; without it a thread's crash handling
    // runs on the thread's own stack, as in the optimised build.
    // No display: a report that is not silent shows its message on the log instead of waiting for a click.
    std::vector<std::string> variables;
    std::string addressOptions = "ASAN_OPTIONS=use_sigaltstack=0";
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "DISPLAY=", 8) == 0 ||
            std::strncmp(*variable, "WAYLAND_DISPLAY=", 16) == 0) {
            continue;
        }
        if (std::strncmp(*variable, "ASAN_OPTIONS=", 13) == 0) {
            addressOptions = std::string(*variable) + ":use_sigaltstack=0";
        } else {
            variables.emplace_back(*variable);
        }
    }
    variables.push_back(addressOptions);
    std::vector<char*> environment;
    for (std::string& variable : variables) {
        environment.push_back(variable.data());
    }
    environment.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        ADD_FAILURE() << "the probe did not start: " << std::strerror(spawned);
        return run;
    }
    const int childFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    pollfd watched[2] = {{pipeFds[0], POLLIN, 0}, {childFd, POLLIN, 0}};
    bool pipeOpen = true;
    bool exited = false;
    while (pipeOpen || !exited) {
        watched[0].fd = pipeOpen ? pipeFds[0] : -1;
        watched[1].fd = exited ? -1 : childFd;
        const int ready = ::poll(watched, 2, kProbeDeadlineMilliseconds);
        if (ready == 0) {
            ::kill(child, SIGKILL);
            break;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (pipeOpen && (watched[0].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[4096];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof(buffer));
            if (n > 0) {
                run.output.append(buffer, static_cast<size_t>(n));
            } else {
                pipeOpen = false;
            }
        }
        if (!exited && (watched[1].revents & POLLIN) != 0) {
            exited = true;
        }
    }
    ::close(pipeFds[0]);
    ::close(childFd);
    ::waitpid(child, &run.status, 0);
    run.finished = exited;
    return run;
}

std::string crashTestRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sub-folders of a folder.
std::vector<std::string> crashTestFolders(const std::string& folder) {
    std::vector<std::string> found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            if (entry->d_type == DT_DIR && entry->d_name[0] != '.') {
                found.push_back(folder + "/" + entry->d_name);
            }
        }
        ::closedir(dir);
    }
    return found;
}

// What the probe writes for each formatter, scanner or lock called on its crash path.
constexpr char kUnsafeCallNote[] = "unsafe call in the crash path";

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
    const ProbeRun run = crashTestRunProbe(c.kind, base, logPath);
    ASSERT_TRUE(run.finished) << "the crashing program hung";
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status << ", output " << run.output;
    EXPECT_EQ(WTERMSIG(run.status), c.signalNumber);
    EXPECT_EQ(run.output.find(kUnsafeCallNote), std::string::npos) << run.output;

    std::istringstream announced(run.output);
    std::string function;
    int line = 0;
    announced >> function >> line;
    ASSERT_FALSE(function.empty()) << run.output;

    const std::vector<std::string> folders = crashTestFolders(base);
    ASSERT_EQ(folders.size(), 1u) << "one crash folder";
    const std::string folder = folders[0] + "/";
    const std::string report = crashTestRead(folder + kCrashReportFileName);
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

    const std::string dump = crashTestRead(folder + kCrashDumpFileName);
    ASSERT_GE(dump.size(), 8u);
    EXPECT_EQ(dump.substr(0, 4), "VCRD");

    const std::string listBytes = crashTestRead(folder + kCrashFileListName);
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
    const std::string logCopy = crashTestRead(folder + "probe.log");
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
    const ProbeRun run = crashTestRunProbe("null-write", base, scratch / "probe.log");
    ASSERT_TRUE(run.finished);
    const std::vector<std::string> folders = crashTestFolders(base);
    ASSERT_EQ(folders.size(), 1u);
    const std::string report = crashTestRead(folders[0] + "/" + kCrashReportFileName);
    EXPECT_NE(report.find("Access violation writing address 0x0000000000000000"), std::string::npos)
        << report;
}

TEST(CrashReporterTest, AFaultInsideCrashHandlingEndsTheProcessWithoutHanging) {
    HostTestScratch scratch;
    const std::string base = scratch / "crashes";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    const std::string logPath = scratch / "probe.log";
    const ProbeRun run = crashTestRunProbe("fault-in-handler", base, logPath);
    ASSERT_TRUE(run.finished) << "the crashing program hung";
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    const std::string log = crashTestRead(logPath);
    EXPECT_NE(log.find("A crash happened while the crash was being handled"), std::string::npos) << log;
}

TEST(CrashReporterTest, AReportThatIsNotSilentShowsItsMessageAfterTheCursorWasReleasedWithoutALock) {
    HostTestScratch scratch;
    const std::string base = scratch / "crashes";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    const std::string logPath = scratch / "probe.log";
    const ProbeRun run = crashTestRunProbe("message-box", base, logPath);
    ASSERT_TRUE(run.finished) << "the crashing program hung";
    ASSERT_TRUE(WIFSIGNALED(run.status)) << "status " << run.status << ", output " << run.output;
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    EXPECT_EQ(run.output.find(kUnsafeCallNote), std::string::npos) << run.output;
    const std::vector<std::string> folders = crashTestFolders(base);
    ASSERT_EQ(folders.size(), 1u);
    const std::string folderName = folders[0].substr(folders[0].rfind('/') + 1);
    const std::string report = crashTestRead(folders[0] + "/" + kCrashReportFileName);
    EXPECT_NE(report.find("End of the report"), std::string::npos) << report;
    // The shell's pre-report step ran (the cursor released first), then the box's text, without a display
    // to show it on, went to the log once the report was written.
    const std::string log = crashTestRead(logPath);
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
    const ProbeRun run = crashTestRunProbe("report-twice", base, scratch / "probe.log");
    ASSERT_TRUE(run.finished);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output, "1 0\n");
    EXPECT_EQ(crashTestFolders(base).size(), 1u);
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
    const std::string bytes = crashTestRead(path);
    // The byte-order mark, then "[Crash]\r\nFolder=again\r\n" in UTF-16 little-endian.
    constexpr char kExpected[] =
        "\xFF\xFE[\0C\0r\0a\0s\0h\0]\0\r\0\n\0F\0o\0l\0d\0e\0r\0=\0a\0g\0a\0i\0n\0\r\0\n\0";
    const std::string expected(kExpected, sizeof(kExpected) - 1);
    EXPECT_EQ(bytes, expected);
    CrashFileList accented{String(path.c_str())};
    accented.write("S", "K", "\xc3\xa9");
    const std::string accentedBytes = crashTestRead(path);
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
