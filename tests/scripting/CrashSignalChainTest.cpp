// Crash signals while a script runs: the runtime installs fault handlers of its own after the engine's crash
// filter, and a crash signal that lands in the script's own code or in a native call it makes still reaches
// the filter (which writes its line and ends the process with its own code), while the runtime's own use of
// faults keeps working: a call through null and a division by zero come back to the script as its
// exceptions. An abort after the runtime's start (the runtime logs it with a handler of its own) reaches the
// filter too, from a native call of a script and from outside any script. Each case runs in a child process
// of its own (the runtime starts there, once).
#include "ScriptingTestRuntime.h"
#include "system/CrashFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace vireo {

namespace {

// The child's exit codes: the filter took the signal; the runtime's exceptions did not come back; the
// script returned (the signal never came, or was taken for an exception of the script's).
constexpr int kChainTestFilterExit = 42;
constexpr int kChainTestNoExceptionsExit = 43;
constexpr int kChainTestReturnedExit = 44;
constexpr char kChainTestSegmentationLine[] = "the crash filter took signal 11\n";
constexpr char kChainTestAbortLine[] = "the crash filter took signal 6\n";

// An abort is logged by the runtime's handler first, then the filter has it.
constexpr char kChainTestAbortOutput[] =
    "The script runtime aborted the process\n.*the crash filter took signal 6";

std::atomic<bool> g_chainTestLoopAnnounced{false};
pthread_t g_chainTestScriptThread;
// The signal the case raises: a segmentation fault sent to the thread, or an abort.
int g_chainTestSignal = SIGSEGV;

int chainTestFilter(const CrashContext& context) {
    if (context.signalNumber == g_chainTestSignal) {
        const char* line = context.signalNumber == SIGABRT ? kChainTestAbortLine : kChainTestSegmentationLine;
        const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
        (void)written;
        ::_exit(kChainTestFilterExit);
    }
    return 0;
}

void chainTestAnnounce() {
    g_chainTestLoopAnnounced.store(true, std::memory_order_release);
}

void chainTestSignalItself() {
    if (g_chainTestSignal == SIGABRT) {
        std::abort();
    }
    ::pthread_kill(::pthread_self(), SIGSEGV);
}

void chainTestRunScript(const char* method) {
    ManagedObject* exception = nullptr;
    getManagedRuntimeApi().invokeMethod(scriptingTestMethod("CrashSignalProbes", method, 0), nullptr, nullptr,
                                        &exception);
}

// The child: the filter first, as the program's start-up installs it, then the runtime; the faults the
// runtime owns; then the script that the signal lands in.
void chainTestChild(const char* method, int signalNumber) {
    g_chainTestSignal = signalNumber;
    setUnhandledExceptionFilter(chainTestFilter);
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    scriptingTestRuntime();
    api.registerInternalCall("VireoEngineTests.CrashSignalProbes::Announce",
                             reinterpret_cast<const void*>(&chainTestAnnounce));
    api.registerInternalCall("VireoEngineTests.CrashSignalProbes::SignalItself",
                             reinterpret_cast<const void*>(&chainTestSignalItself));
    ManagedObject* exception = nullptr;
    ManagedObject* answer = api.invokeMethod(
        scriptingTestMethod("CrashSignalProbes", "FaultsBecomeExceptions", 0), nullptr, nullptr, &exception);
    if (exception != nullptr || answer == nullptr ||
        *static_cast<const bool*>(api.unboxValue(answer)) != true) {
        ::_exit(kChainTestNoExceptionsExit);
    }
    if (method == nullptr) {
        std::abort();
    }
    // In the loop's case another thread sends the signal to this one once the loop runs.
    g_chainTestScriptThread = ::pthread_self();
    if (std::strcmp(method, "SpinForEver") == 0) {
        std::thread sender([] {
            while (!g_chainTestLoopAnnounced.load(std::memory_order_acquire)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::pthread_kill(g_chainTestScriptThread, SIGSEGV);
        });
        sender.detach();
    }
    chainTestRunScript(method);
    ::_exit(kChainTestReturnedExit);
}

} // namespace

struct ChainCase {
    const char* name;
    const char* method; // null: the signal comes outside any script
    int signalNumber;
    const char* expected;
};

class CrashSignalChainTest : public testing::TestWithParam<ChainCase> {};

TEST_P(CrashSignalChainTest, ReachesTheCrashFilterAndTheRuntimesFaultsStayItsOwn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(chainTestChild(GetParam().method, GetParam().signalNumber),
                testing::ExitedWithCode(kChainTestFilterExit), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lands, CrashSignalChainTest,
    testing::Values(
        ChainCase{"InTheScriptsOwnLoop", "SpinForEver", SIGSEGV, "the crash filter took signal 11"},
        ChainCase{"InANativeCallOfTheScript", "SignalFromNativeCall", SIGSEGV,
                  "the crash filter took signal 11"},
        ChainCase{"AnAbortInANativeCallOfTheScript", "SignalFromNativeCall", SIGABRT, kChainTestAbortOutput},
        ChainCase{"AnAbortOutsideAnyScript", nullptr, SIGABRT, kChainTestAbortOutput}),
    [](const testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

} // namespace vireo
