// A program that crashes on purpose, for the crash-report tests: it sets up crash handling as the program's
// start-up does (a log file, a crash reporter whose pre-report step copies the log, the shell's filter over
// it), writes the function and line that will crash to standard output, then crashes the way its first
// argument names.
//
//   vireo_crash_probe <kind> <crash base folder> <log file>
//   kinds: null-write, abort, stack-overflow, worker-null-write, fault-in-handler, report-twice, bus-error
//   (a write through a mapping of a file past its end, as a driver's cache on a full disk suffers it),
//   worker-stack-overflow, memory-lock-held (a worker's write through null while another thread holds the
//   memory manager's lock and never lets go), two-workers-null-write (two workers' faults at once)
//
// The pre-report step copies the log as crash handling must: inside the signal handler, without
// allocating.
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/TwoThreadHeap.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadId.h"
#include "platform/CrashReporter.h"
#include "system/CrashFilter.h"
#include "system/FileSystem.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

const char* g_probeLogPath = nullptr;
// The standard output the probe was started with: the log file takes descriptors 1 and 2 over.
int g_probeOutput = -1;

// Names the crash site for the test: "<function> <line>".
void probeAnnounce(const char* function, int line) {
    char text[256];
    const int length = std::snprintf(text, sizeof(text), "%s %d\n", function, line);
    if (length > 0 && ::write(g_probeOutput, text, static_cast<size_t>(length)) != length) {
        std::abort();
    }
}

// The writes through null are meant: the undefined-behaviour checker would otherwise end the program
// before the fault.
__attribute__((noinline, no_sanitize("undefined"))) void probeWriteThroughNull() {
    volatile int* volatile target = nullptr;
    probeAnnounce(__func__, __LINE__ + 1);
    *target = 1;
}

// The mapped page lies past the end of the empty file beside the log: touching it raises SIGBUS.
__attribute__((noinline)) void probeWritePastAMappedFile() {
    std::string path = std::string(g_probeLogPath) + ".mapped";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    void* mapped = fd >= 0 ? ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (mapped == MAP_FAILED) {
        std::abort();
    }
    volatile char* bytes = static_cast<volatile char*>(mapped);
    probeAnnounce(__func__, __LINE__ + 1);
    bytes[0] = 1;
}

__attribute__((noinline)) void probeAbort() {
    probeAnnounce(__func__, __LINE__ + 1);
    std::abort();
}

// Far deeper than any stack: the recursion ends in the guard below the stack.
volatile int g_probeRecursionLimit = 1 << 30;

__attribute__((noinline)) int probeRecurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_probeRecursionLimit) {
        return 0;
    }
    const int below = probeRecurse(depth + 1);
    return below + frame[0];
}

uint32_t probeWorkerEntry(void*) {
    probeWriteThroughNull();
    return 0;
}

uint32_t probeWorkerRecurse(void*) {
    probeAnnounce("probeRecurse", 0);
    return static_cast<uint32_t>(probeRecurse(0));
}

// The heap that threads other than the main one take the default label's blocks from.
vireo::PoolHeap* probeWorkersDefaultHeap() {
    vireo::MemoryManager* manager = vireo::getMemoryManager();
    const vireo::Allocator* serving = manager->getAllocatorForLabel(vireo::kMemLabelDefault);
    for (int set = 0; set < manager->allocatorSetCount(); ++set) {
        if (manager->setAllocator(set) == serving) {
            return manager->otherThreadHeap(set);
        }
    }
    std::abort();
}

// Holds that heap's lock and never lets go.
uint32_t probeHoldMemoryLock(void* held) {
    probeWorkersDefaultHeap()->heapLock().lock();
    static_cast<vireo::Semaphore*>(held)->signal();
    for (;;) {
        ::pause();
    }
}

// A worker whose set-up is done before the lock is taken: it faults when told to.
uint32_t probeWorkerFaultWhenTold(void* told) {
    static_cast<vireo::Semaphore*>(told)->wait();
    probeWriteThroughNull();
    return 0;
}

// Both workers fault as close together as their start allows.
std::atomic<int> g_probeWorkersReady{0};
__attribute__((no_sanitize("undefined"))) uint32_t probeWorkerFaultTogether(void*) {
    g_probeWorkersReady.fetch_add(1);
    while (g_probeWorkersReady.load() < 2) {
    }
    volatile int* volatile target = nullptr;
    *target = 3;
    return 0;
}

void probeCopyLog(const vireo::String& crashFolder) {
    static char target[4096];
    std::snprintf(target, sizeof(target), "%sprobe.log", crashFolder.c_str());
    vireo::copyFileInSignalHandler(g_probeLogPath, target);
}

__attribute__((no_sanitize("undefined"))) void probeCrashWhileReporting(const vireo::String& crashFolder) {
    probeCopyLog(crashFolder);
    volatile int* volatile target = nullptr;
    *target = 2;
}

// Two reports asked for in one process: the second writes nothing.
int probeReportTwice(vireo::CrashReporter& reporter) {
    ucontext_t context;
    ::getcontext(&context);
    siginfo_t info{};
    info.si_signo = SIGSEGV;
    const vireo::CrashContext crash{SIGSEGV, &info, &context};
    const bool first = reporter.reportException(crash);
    const bool second = reporter.reportException(crash);
    probeAnnounce(first ? "1" : "0", second ? 1 : 0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    if (argc < 4) {
        std::fprintf(stderr, "usage: vireo_crash_probe <kind> <crash base folder> <log file>\n");
        return 2;
    }
    const char* kind = argv[1];
    g_probeLogPath = argv[3];
    g_probeOutput = ::dup(STDOUT_FILENO);
    vireo::setLogFilePath(vireo::String(g_probeLogPath));
    vireo::openLogFile();
    vireo::logPrintf("The crash probe starts: %s\n", kind);

    auto* reporter = VIREO_NEW(vireo::CrashReporter, vireo::kMemLabelDefault, nullptr, "Vireo crash probe",
                               "test", argv[2]);
    const bool faultInHandler = std::strcmp(kind, "fault-in-handler") == 0;
    reporter->setPreReportCallback(faultInHandler ? &probeCrashWhileReporting : &probeCopyLog, true);
    reporter->install();
    reporter->addFile(g_probeLogPath, "Log file");
    vireo::installUnhandledExceptionFilter();

    if (std::strcmp(kind, "null-write") == 0 || faultInHandler) {
        probeWriteThroughNull();
    } else if (std::strcmp(kind, "abort") == 0) {
        probeAbort();
    } else if (std::strcmp(kind, "stack-overflow") == 0) {
        probeAnnounce("probeRecurse", 0);
        return probeRecurse(0);
    } else if (std::strcmp(kind, "worker-null-write") == 0) {
        vireo::Thread worker;
        worker.run(&probeWorkerEntry, nullptr, 0, -1);
        worker.waitForExit(false);
    } else if (std::strcmp(kind, "bus-error") == 0) {
        probeWritePastAMappedFile();
    } else if (std::strcmp(kind, "report-twice") == 0) {
        return probeReportTwice(*reporter);
    } else if (std::strcmp(kind, "worker-stack-overflow") == 0) {
        vireo::Thread worker;
        worker.run(&probeWorkerRecurse, nullptr, 0, -1);
        worker.waitForExit(false);
    } else if (std::strcmp(kind, "memory-lock-held") == 0) {
        vireo::Semaphore told;
        vireo::Thread worker;
        worker.run(&probeWorkerFaultWhenTold, &told, 0, -1);
        vireo::Semaphore held;
        vireo::Thread holder;
        holder.run(&probeHoldMemoryLock, &held, 0, -1);
        held.wait();
        told.signal();
        worker.waitForExit(false);
    } else if (std::strcmp(kind, "two-workers-null-write") == 0) {
        probeAnnounce("probeWorkerFaultTogether", 0);
        vireo::Thread first;
        vireo::Thread second;
        first.run(&probeWorkerFaultTogether, nullptr, 0, -1);
        second.run(&probeWorkerFaultTogether, nullptr, 0, -1);
        first.waitForExit(false);
        second.waitForExit(false);
    }
    std::fprintf(stderr, "the probe did not crash (%s)\n", kind);
    return 3;
}
