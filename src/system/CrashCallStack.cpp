#include "system/CrashCallStack.h"

#include "system/CallStackTracer.h"
#include "system/CrashText.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vireo {

namespace {

// The variable that makes a start of the program's file the describing child: the crashed process's id.
constexpr char kCrashSymbolsVariable[] = "VIREO_CRASH_SYMBOLS_OF";
// The child's standard input carries the request, its standard output the answer: the symbol reader's
// lines, one NUL byte, then the frame lines.
constexpr char kCrashSymbolsSectionEnd = '\0';
// How long the child may take before the crash goes on without its names.
constexpr int kCrashSymbolsMilliseconds = 30 * 1000;
// The answer's room: a few hundred module lines and a hundred frames.
constexpr size_t kCrashSymbolsAnswerBytes = 512 * 1024;
constexpr int kCrashSymbolsMaxVariables = 1024;
// A frame line without the child: the address in 16 hexadecimal digits after "0x", then this.
constexpr char kCrashFrameAddressOnlyRest[] =
    " (module name unavailable) (file name unavailable): (function name unavailable) +0\n";

struct CrashSymbolsRequest {
    uint32_t count;
    uint32_t firstIsInstruction;
    uint64_t addresses[kCallStackMaxFrames];
};

// All of the crash path's storage is made before any crash.
CrashSymbolsRequest g_crashRequest;
char g_crashAnswer[kCrashSymbolsAnswerBytes];
char g_crashFallbackFrames[kCallStackMaxFrames * 128];
constexpr size_t kCrashChildVariableBytes = 128;
char g_crashVariable[kCrashChildVariableBytes];
char* g_crashEnvironment[kCrashSymbolsMaxVariables + 2];
CrashCallStackText g_crashText{"", 0, "", 0};
const void* g_crashTextContext = nullptr;

bool crashWriteAll(int file, const void* bytes, size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = ::write(file, at, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// The environment of a child: the process's own, with variable=value in place of any of that name.
char** crashChildEnvironment(const char* variable, int64_t value) {
    CrashText assignment(g_crashVariable);
    assignment.text(variable).character('=').decimal(value);
    size_t nameLength = 0;
    while (variable[nameLength] != '\0') {
        ++nameLength;
    }
    int count = 0;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const bool sameName = std::strncmp(*entry, variable, nameLength) == 0 && (*entry)[nameLength] == '=';
        if (count < kCrashSymbolsMaxVariables && !sameName) {
            g_crashEnvironment[count++] = *entry;
        }
    }
    g_crashEnvironment[count++] = g_crashVariable;
    g_crashEnvironment[count] = nullptr;
    return g_crashEnvironment;
}

// Sends the request to the child; a child that ended before reading it makes this fail instead of
// raising SIGPIPE, whose default would end the crashed process before its report.
bool crashSendAll(int socket, const void* bytes, size_t size) {
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t sent = ::send(socket, at, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        at += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Reads the child's answer until it ends or the time is up; the bytes read.
size_t crashReadAnswer(int file) {
    size_t used = 0;
    pollfd watched{file, POLLIN, 0};
    while (used < sizeof(g_crashAnswer)) {
        const int ready = ::poll(&watched, 1, kCrashSymbolsMilliseconds);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            break;
        }
        const ssize_t got = ::read(file, g_crashAnswer + used, sizeof(g_crashAnswer) - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        used += static_cast<size_t>(got);
    }
    return used;
}

// Starts the program's file as the describing child, hands it the request and reads its answer; the
// answer's bytes (0 when no child could run).
size_t crashDescribeInChild() {
    int request[2];
    int answer[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, request) != 0) {
        return 0;
    }
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        ::close(request[0]);
        ::close(request[1]);
        return 0;
    }
    const pid_t child = startCrashChildProcess(kCrashSymbolsVariable, ::getpid(), request[0], answer[1]);
    ::close(request[0]);
    ::close(answer[1]);
    size_t used = 0;
    if (child > 0) {
        const size_t requestBytes = offsetof(CrashSymbolsRequest, addresses) +
                                    sizeof(g_crashRequest.addresses[0]) * g_crashRequest.count;
        crashSendAll(request[1], &g_crashRequest, requestBytes);
        ::close(request[1]);
        request[1] = -1;
        used = crashReadAnswer(answer[0]);
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
    }
    if (request[1] >= 0) {
        ::close(request[1]);
    }
    ::close(answer[0]);
    return used;
}

// Each frame's address alone, for a crash whose child could not describe it.
void crashFallbackFrames() {
    CrashText frames(g_crashFallbackFrames);
    for (uint32_t i = 0; i < g_crashRequest.count; ++i) {
        const size_t before = frames.size();
        frames.text("0x").hex(g_crashRequest.addresses[i], 16).text(kCrashFrameAddressOnlyRest);
        if (frames.truncated()) {
            // Whole lines only.
            g_crashFallbackFrames[before] = '\0';
            g_crashText.frames = g_crashFallbackFrames;
            g_crashText.framesLength = before;
            return;
        }
    }
    g_crashText.frames = g_crashFallbackFrames;
    g_crashText.framesLength = frames.size();
}

// ---- the describing child ----

// Writes every line of the tracer to standard output as it comes.
class CrashSymbolsTracer : public CallStackTracer {
public:
    explicit CrashSymbolsTracer(int32_t processId)
        : CallStackTracer(kCallStackCrashOptions, nullptr, processId) {}
    void onOutput(const char* text) override { crashWriteAll(STDOUT_FILENO, text, std::strlen(text)); }
};

bool crashReadRequest(CrashSymbolsRequest& request) {
    size_t used = 0;
    auto* bytes = reinterpret_cast<char*>(&request);
    while (used < sizeof(request)) {
        const ssize_t got = ::read(STDIN_FILENO, bytes + used, sizeof(request) - used);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        used += static_cast<size_t>(got);
    }
    const size_t header = offsetof(CrashSymbolsRequest, addresses);
    return used >= header && request.count <= kCallStackMaxFrames &&
           used >= header + sizeof(request.addresses[0]) * request.count;
}

// A start of the program's file with the variable set is the describing child: it answers and ends
// before the program's own start-up runs (its constructors run first of the program's, so that little of
// the program's static set-up comes before it and nothing of it can write into the answer).
__attribute__((constructor(101))) void crashSymbolsChildMain() {
    const char* crashed = std::getenv(kCrashSymbolsVariable);
    if (crashed == nullptr) {
        return;
    }
    static CrashSymbolsRequest request;
    if (crashReadRequest(request)) {
        CrashSymbolsTracer tracer(static_cast<int32_t>(std::atoi(crashed)));
        tracer.buildSymbolSearchPath();
        crashWriteAll(STDOUT_FILENO, &kCrashSymbolsSectionEnd, 1);
        tracer.describeStackAddresses(request.addresses, static_cast<int>(request.count),
                                      request.firstIsInstruction != 0);
    }
    ::_exit(0);
}

} // namespace

pid_t startCrashChildProcess(const char* variable, int64_t value, int input, int output) {
    char** environment = crashChildEnvironment(variable, value);
    // _Fork runs no fork handlers and takes none of the C library's locks, unlike fork.
    const pid_t child = ::_Fork();
    if (child == 0) {
        if (input >= 0) {
            ::dup2(input, STDIN_FILENO);
        }
        if (output >= 0) {
            ::dup2(output, STDOUT_FILENO);
        }
        char program[] = "/proc/self/exe";
        char* arguments[] = {program, nullptr};
        ::execve(program, arguments, environment);
        ::_exit(127);
    }
    return child;
}

void prepareCrashCallStacks() {
    CallStackTracer::prepareStackWalks();
}

const CrashCallStackText& describeCrashCallStack(const void* machineContext) {
    if (machineContext != nullptr && machineContext == g_crashTextContext) {
        return g_crashText;
    }
    g_crashTextContext = machineContext;
    g_crashText = CrashCallStackText{"", 0, "", 0};
    g_crashRequest.count = static_cast<uint32_t>(
        CallStackTracer::walkStackAddresses(machineContext, g_crashRequest.addresses, kCallStackMaxFrames));
    g_crashRequest.firstIsInstruction = machineContext != nullptr ? 1 : 0;
    const size_t used = crashDescribeInChild();
    const void* end = used > 0 ? std::memchr(g_crashAnswer, kCrashSymbolsSectionEnd, used) : nullptr;
    if (end == nullptr) {
        g_crashText.symbols = g_crashAnswer;
        g_crashText.symbolsLength = used;
        crashFallbackFrames();
        return g_crashText;
    }
    const size_t symbolsLength = static_cast<size_t>(static_cast<const char*>(end) - g_crashAnswer);
    g_crashText.symbols = g_crashAnswer;
    g_crashText.symbolsLength = symbolsLength;
    g_crashText.frames = g_crashAnswer + symbolsLength + 1;
    g_crashText.framesLength = used - symbolsLength - 1;
    if (g_crashText.framesLength == 0) {
        crashFallbackFrames();
    }
    return g_crashText;
}

} // namespace vireo
