#include "host/managed/CrashSignalChain.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>

#include <csignal>
#include <cstring>
#include <ucontext.h>

namespace vireo {

namespace {

// The signals the runtime takes over. SIGABRT is not among them: the runtime turns none into an exception.
constexpr int kChainedFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kChainedFaultSignalCount = static_cast<int>(sizeof(kChainedFaultSignals) / sizeof(int));

struct sigaction g_handlersBeforeRuntime[kChainedFaultSignalCount];
struct sigaction g_runtimeHandlers[kChainedFaultSignalCount];
bool g_handlersRemembered = false;
bool g_dispatcherInstalled = false;

int chainIndexOf(int signalNumber) {
    for (int i = 0; i < kChainedFaultSignalCount; ++i) {
        if (kChainedFaultSignals[i] == signalNumber) {
            return i;
        }
    }
    return -1;
}

bool chainIsProgramHandler(const struct sigaction& action) {
    if ((action.sa_flags & SA_SIGINFO) != 0) {
        return action.sa_sigaction != nullptr;
    }
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

// A fault raised by the kernel at an instruction (not sent by kill, raise or a timer) whose instruction lies
// in code the runtime generated: one of its null checks or divisions. The runtime's table of generated code
// is the one its own handler searches inside the signal; a thread the runtime does not know has no domain.
bool chainFaultIsTheRuntimes(const siginfo_t* info, void* machineContext) {
    if (info == nullptr || info->si_code <= 0 || machineContext == nullptr) {
        return false;
    }
    MonoDomain* domain = mono_domain_get();
    if (domain == nullptr) {
        return false;
    }
    const ucontext_t* context = static_cast<const ucontext_t*>(machineContext);
    void* instruction = reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RIP]);
    return mono_jit_info_table_find(domain, static_cast<char*>(instruction)) != nullptr;
}

// Calls a handler as the kernel would have; the system's default ends the process as the signal does.
void chainCall(const struct sigaction& action, int signalNumber, siginfo_t* info, void* machineContext) {
    if ((action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction != nullptr) {
        action.sa_sigaction(signalNumber, info, machineContext);
        return;
    }
    if (action.sa_handler == SIG_IGN) {
        return;
    }
    if (action.sa_handler != SIG_DFL && action.sa_handler != nullptr) {
        action.sa_handler(signalNumber);
        return;
    }
    struct sigaction defaultAction;
    std::memset(&defaultAction, 0, sizeof(defaultAction));
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signalNumber, &defaultAction, nullptr);
    ::raise(signalNumber);
}

void chainDispatch(int signalNumber, siginfo_t* info, void* machineContext) {
    const int index = chainIndexOf(signalNumber);
    if (index < 0) {
        return;
    }
    if (chainFaultIsTheRuntimes(info, machineContext)) {
        chainCall(g_runtimeHandlers[index], signalNumber, info, machineContext);
    } else {
        chainCall(g_handlersBeforeRuntime[index], signalNumber, info, machineContext);
    }
}

} // namespace

void rememberFaultHandlersBeforeRuntime() {
    for (int i = 0; i < kChainedFaultSignalCount; ++i) {
        ::sigaction(kChainedFaultSignals[i], nullptr, &g_handlersBeforeRuntime[i]);
    }
    g_handlersRemembered = true;
}

void putFaultHandlersInFrontOfRuntime() {
    if (!g_handlersRemembered || g_dispatcherInstalled) {
        return;
    }
    for (int i = 0; i < kChainedFaultSignalCount; ++i) {
        const struct sigaction& before = g_handlersBeforeRuntime[i];
        if (!chainIsProgramHandler(before)) {
            continue;
        }
        struct sigaction dispatcher;
        std::memset(&dispatcher, 0, sizeof(dispatcher));
        dispatcher.sa_sigaction = chainDispatch;
        // The earlier handler's own flags (its alternate stack, its re-entry), with the details of the
        // fault that both handlers read.
        dispatcher.sa_flags = (before.sa_flags & (SA_ONSTACK | SA_NODEFER)) | SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&dispatcher.sa_mask);
        ::sigaction(kChainedFaultSignals[i], &dispatcher, &g_runtimeHandlers[i]);
        g_dispatcherInstalled = true;
    }
}

bool areFaultHandlersInFrontOfRuntime() {
    return g_dispatcherInstalled;
}

} // namespace vireo
