// A program that crashes on purpose, for the crash-report tests: it sets up crash handling as the program's
// start-up does (a log file, a crash reporter whose pre-report step copies the log, the shell's filter over
// it), writes the function and line that will crash to standard output, then crashes the way its first
// argument names.
//
//   vireo_crash_probe <kind> <crash base folder> <log file>
//   kinds: null-write, abort, stack-overflow, worker-null-write, fault-in-handler, report-twice, bus-error
//   (a write through a mapping of a file past its end, as a driver's cache on a full disk suffers it),
//   worker-stack-overflow, memory-lock-held (a worker's write through null while another thread holds the
//   memory manager's lock and never lets go), two-workers-null-write (two workers' faults at once),
//   audio-thread-stack-overflow (on a thread of the audio engine's platform layer), message-box (a write
//   through null with the message box asked for and the shell's own pre-report step, which releases the
//   cursor's clip that the probe set and copies the log)
//
// The pre-report step copies the log as crash handling must: inside the signal handler, without
// allocating.
//
// The probe also watches its crash path: the C library's formatters and scanners, and the lock call, are
// replaced by ones that pass the call on and, on the thread whose crash is handled once the crash is near,
// write "unsafe call in the crash path: <name>" to standard output. None of them may be called there. Only
// the program's own locks are watched: the unwinder's and the loader's, which the call stack's walk takes,
// are theirs (the unwinder blocks every signal while it holds one; the loader's is re-entrant).
#include "audio-engine/AudioPlatform.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/TwoThreadHeap.h"
#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadId.h"
#include "host/PointerInput.h"
#include "platform/CrashReporter.h"
#include "platform/Startup.h"
#include "system/CrashFilter.h"
#include "system/FileSystem.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

const char* g_probeLogPath = nullptr;
// The standard output the probe was started with: the log file takes descriptors 1 and 2 over.
int g_probeOutput = -1;
// Where the pre-report step copies the log to (the crash folder's path is known once the reporter is made).
std::string g_probeLogCopyTarget;
// Set on a thread from just before its crash: calls watched on it are told.
thread_local bool t_probeCrashNear = false;

void probeWriteOutput(const char* text, size_t length) {
    if (g_probeOutput >= 0 && ::write(g_probeOutput, text, length) != static_cast<ssize_t>(length)) {
        ::_exit(4);
    }
}

// Names the crash site for the test: "<function> <line>"; the crash follows on this thread.
void probeAnnounce(const char* function, int line) {
    char text[256];
    const int length = std::snprintf(text, sizeof(text), "%s %d\n", function, line);
    if (length > 0) {
        probeWriteOutput(text, static_cast<size_t>(length));
    }
    t_probeCrashNear = true;
}

} // namespace

// ---- the watched calls ----

namespace {

// The program's own code (with the engine's libraries linked into it): from its first to its last
// executable byte.
uintptr_t g_probeCodeStart = 0;
uintptr_t g_probeCodeEnd = 0;

void probeNoteWatchedCall(const char* name) {
    if (!t_probeCrashNear) {
        return;
    }
    constexpr char kNote[] = "unsafe call in the crash path: ";
    probeWriteOutput(kNote, sizeof(kNote) - 1);
    probeWriteOutput(name, std::strlen(name));
    probeWriteOutput("\n", 1);
}

// The C library's own function of that name, found at its first call (the probe finds every one at its
// start, so that none is looked up on the crash path).
template <typename Function> Function probeNext(Function& cached, const char* name) {
    if (cached == nullptr) {
        cached = reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
        if (cached == nullptr) {
            ::_exit(5);
        }
    }
    return cached;
}

using VsnprintfFunction = int (*)(char*, size_t, const char*, va_list);
using VsnprintfCheckedFunction = int (*)(char*, size_t, int, size_t, const char*, va_list);
using VsprintfFunction = int (*)(char*, const char*, va_list);
using VfprintfFunction = int (*)(FILE*, const char*, va_list);
using VsscanfFunction = int (*)(const char*, const char*, va_list);
using MutexLockFunction = int (*)(pthread_mutex_t*);

VsnprintfFunction g_nextVsnprintf = nullptr;
VsnprintfCheckedFunction g_nextVsnprintfChecked = nullptr;
VsprintfFunction g_nextVsprintf = nullptr;
VfprintfFunction g_nextVfprintf = nullptr;
VsscanfFunction g_nextVsscanf = nullptr;
MutexLockFunction g_nextMutexLock = nullptr;

} // namespace

extern "C" {

int vsnprintf(char* target, size_t size, const char* format, va_list args) {
    probeNoteWatchedCall("vsnprintf");
    return probeNext(g_nextVsnprintf, "vsnprintf")(target, size, format, args);
}

int snprintf(char* target, size_t size, const char* format, ...) {
    probeNoteWatchedCall("snprintf");
    va_list args;
    va_start(args, format);
    const int result = probeNext(g_nextVsnprintf, "vsnprintf")(target, size, format, args);
    va_end(args);
    return result;
}

int __vsnprintf_chk(char* target, size_t size, int flag, size_t length, const char* format, va_list args) {
    probeNoteWatchedCall("__vsnprintf_chk");
    return probeNext(g_nextVsnprintfChecked, "__vsnprintf_chk")(target, size, flag, length, format, args);
}

int __snprintf_chk(char* target, size_t size, int flag, size_t length, const char* format, ...) {
    probeNoteWatchedCall("__snprintf_chk");
    va_list args;
    va_start(args, format);
    const int result =
        probeNext(g_nextVsnprintfChecked, "__vsnprintf_chk")(target, size, flag, length, format, args);
    va_end(args);
    return result;
}

int vsprintf(char* target, const char* format, va_list args) {
    probeNoteWatchedCall("vsprintf");
    return probeNext(g_nextVsprintf, "vsprintf")(target, format, args);
}

int sprintf(char* target, const char* format, ...) {
    probeNoteWatchedCall("sprintf");
    va_list args;
    va_start(args, format);
    const int result = probeNext(g_nextVsprintf, "vsprintf")(target, format, args);
    va_end(args);
    return result;
}

int vfprintf(FILE* stream, const char* format, va_list args) {
    probeNoteWatchedCall("vfprintf");
    return probeNext(g_nextVfprintf, "vfprintf")(stream, format, args);
}

int fprintf(FILE* stream, const char* format, ...) {
    probeNoteWatchedCall("fprintf");
    va_list args;
    va_start(args, format);
    const int result = probeNext(g_nextVfprintf, "vfprintf")(stream, format, args);
    va_end(args);
    return result;
}

// The C library's headers name these for C++ as the C99 scanners (__isoc99_vsscanf, __isoc99_sscanf).
int vsscanf(const char* text, const char* format, va_list args) {
    probeNoteWatchedCall("vsscanf");
    return probeNext(g_nextVsscanf, "__isoc99_vsscanf")(text, format, args);
}

int sscanf(const char* text, const char* format, ...) {
    probeNoteWatchedCall("sscanf");
    va_list args;
    va_start(args, format);
    const int result = probeNext(g_nextVsscanf, "__isoc99_vsscanf")(text, format, args);
    va_end(args);
    return result;
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
    const auto caller = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    if (caller >= g_probeCodeStart && caller < g_probeCodeEnd) {
        probeNoteWatchedCall("pthread_mutex_lock");
    }
    return probeNext(g_nextMutexLock, "pthread_mutex_lock")(mutex);
}

} // extern "C"

namespace {

int probeFindProgramCode(dl_phdr_info* info, size_t, void*) {
    // The program itself comes first, without a name.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            const uintptr_t end = start + segment.p_memsz;
            g_probeCodeStart = g_probeCodeStart == 0 || start < g_probeCodeStart ? start : g_probeCodeStart;
            g_probeCodeEnd = end > g_probeCodeEnd ? end : g_probeCodeEnd;
        }
    }
    return 1;
}

void probeFindWatchedCalls() {
    ::dl_iterate_phdr(&probeFindProgramCode, nullptr);
    probeNext(g_nextVsnprintf, "vsnprintf");
    probeNext(g_nextVsnprintfChecked, "__vsnprintf_chk");
    probeNext(g_nextVsprintf, "vsprintf");
    probeNext(g_nextVfprintf, "vfprintf");
    probeNext(g_nextVsscanf, "__isoc99_vsscanf");
    probeNext(g_nextMutexLock, "pthread_mutex_lock");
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
    t_probeCrashNear = true;
    g_probeWorkersReady.fetch_add(1);
    while (g_probeWorkersReady.load() < 2) {
    }
    volatile int* volatile target = nullptr;
    *target = 3;
    return 0;
}

void probeCopyLog(const vireo::String&) {
    vireo::copyFileInSignalHandler(g_probeLogPath, g_probeLogCopyTarget.c_str());
}

// An audio platform thread's entry: its stack overflows.
void probeAudioThreadRecurse(void*) {
    probeAnnounce("probeRecurse", 0);
    probeRecurse(0);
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
    // Not announced as a crash: none follows.
    const char answer[] = {first ? '1' : '0', ' ', second ? '1' : '0', '\n'};
    probeWriteOutput(answer, sizeof(answer));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    probeFindWatchedCalls();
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
    g_probeLogCopyTarget = std::string(reporter->getState().folderPath.c_str()) + "probe.log";
    const bool faultInHandler = std::strcmp(kind, "fault-in-handler") == 0;
    const bool messageBox = std::strcmp(kind, "message-box") == 0;
    if (messageBox) {
        // The shell's pre-report step, with the shell's services: the cursor's clip is released and the
        // cursor shown again, as a locked cursor leaves them, before the log is copied.
        vireo::installShellServiceTables();
        const vireo::host::WindowRect point = {40, 30, 41, 31};
        vireo::host::clipCursor(&point);
        vireo::host::showCursor(false);
        reporter->setPreReportCallback(&vireo::copyLogToCrashFolder, false);
    } else {
        reporter->setPreReportCallback(faultInHandler ? &probeCrashWhileReporting : &probeCopyLog, true);
    }
    reporter->install();
    reporter->addFile(g_probeLogPath, "Log file");
    vireo::installUnhandledExceptionFilter();

    if (std::strcmp(kind, "null-write") == 0 || faultInHandler || messageBox) {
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
    } else if (std::strcmp(kind, "audio-thread-stack-overflow") == 0) {
        vireo::AudioThreadHandle thread = nullptr;
        if (vireo::AudioPlatform::createThread("probe", &probeAudioThreadRecurse, nullptr, 0, 0, 0,
                                               &thread) == vireo::kAudioResultOk) {
            vireo::AudioPlatform::closeThread(thread);
        }
    }
    std::fprintf(stderr, "the probe did not crash (%s)\n", kind);
    return 3;
}
