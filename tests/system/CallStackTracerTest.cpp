// The call-stack tracer over the real unwinder and symbol reader: a walk names functions with their source
// files and lines, is cut at its frame limit, starts at a given register context, describes an address no
// module covers through the installed describer; the search path's order and the module events.
#include "system/CallStackTracer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace vireo {

namespace {

// Holds its strings by value, so the checks made after a walk do not depend on how long the
// event's own buffers last.
struct RecordedEntry {
    int kind;
    uint64_t address;
    std::string name;
    std::string file;
    uint32_t line;
    std::string module;
};

struct RecordedModule {
    std::string moduleName;
    std::string symbolType;
};

// Keeps what the events carry, and the lines the default formatting would write.
class RecordingTracer : public CallStackTracer {
public:
    // Passes this process's own id, so the tracer walks and resolves the running test binary.
    explicit RecordingTracer(const char* userSearchPath = nullptr)
        : CallStackTracer(kCallStackCrashOptions, userSearchPath, static_cast<int32_t>(::getpid())) {}

    // Stores the undecorated name when there is one and falls back to the raw symbol name when
    // that text is empty.
    void onStackEntry(int kind, const CallStackEntry& entry) override {
        entries.push_back(
            {kind, entry.address,
             entry.fullyUndecoratedName[0] != '\0' ? entry.fullyUndecoratedName : entry.symbolName,
             entry.sourceFile, entry.lineNumber, entry.moduleName});
        // The base handler still has to run: it formats the entry, and the finished line comes
        // back through onOutput into lines.
        CallStackTracer::onStackEntry(kind, entry);
    }
    void onModuleLoaded(const char* imagePath, const char* moduleName, uint64_t baseAddress, uint64_t size,
                        int32_t result, const char* symbolType, const char* symbolFile,
                        uint64_t fileVersion) override {
        modules.push_back({moduleName, symbolType});
        CallStackTracer::onModuleLoaded(imagePath, moduleName, baseAddress, size, result, symbolType,
                                        symbolFile, fileVersion);
    }
    // Does not forward to the base, so the text stays in memory for the tests.
    void onOutput(const char* text) override { lines.emplace_back(text); }

    std::vector<RecordedEntry> entries;
    std::vector<RecordedModule> modules;
    std::vector<std::string> lines;
};

// Written just before the capture, so the expected line follows the source when code above it
// moves.
int g_tracerTestCaptureLine = 0;

// Must keep a frame of its own, hence noinline. The stored number is that of the statement
// directly after the assignment, so nothing may be put between the two. The empty asm after the
// capture keeps that call from becoming a tail call, which would drop this frame from the walk.
__attribute__((noinline)) void tracerTestCaptureHere(RecordingTracer& tracer) {
    g_tracerTestCaptureLine = __LINE__ + 1;
    tracer.captureThreadStackTrace(nullptr);
    asm volatile("" ::: "memory");
}

// Puts depth + 1 frames of itself on the stack and returns depth: a depth of 2 gives three frames
// and the result 2. The work after the inner call keeps the recursion from being flattened into a
// loop.
__attribute__((noinline)) int tracerTestRecurse(RecordingTracer& tracer, int depth) {
    if (depth == 0) {
        tracer.captureThreadStackTrace(nullptr);
        return 0;
    }
    const int below = tracerTestRecurse(tracer, depth - 1);
    asm volatile("" ::: "memory");
    return below + 1;
}

// Both counters are reset by the test that installs the describer; comparing them shows whether
// each text handed out was also released.
int g_describedAddresses = 0;
int g_freedTexts = 0;
// The text goes to the caller, who gives it back through tracerTestFree. Its 21 characters and the
// NUL fit the 32 bytes.
char* tracerTestDescribe(void*) {
    ++g_describedAddresses;
    char* text = static_cast<char*>(std::malloc(32));
    std::strcpy(text, "Game.Player:Update ()");
    return text;
}
void tracerTestFree(void* text) {
    ++g_freedTexts;
    std::free(text);
}

} // namespace

TEST(CallStackTracerTest, AWalkNamesTheCallingFunctionWithItsSourceFileAndLine) {
    RecordingTracer tracer;
    tracerTestCaptureHere(tracer);
    ASSERT_FALSE(tracer.entries.empty());
    bool named = false;
    for (const RecordedEntry& entry : tracer.entries) {
        // No describer is installed here, so each entry has to be an ordinary frame.
        EXPECT_EQ(entry.kind, kCallStackEntryFrame);
        if (entry.name.find("tracerTestCaptureHere") != std::string::npos) {
            named = true;
            EXPECT_NE(entry.file.find("CallStackTracerTest.cpp"), std::string::npos) << entry.file;
            EXPECT_EQ(entry.line, static_cast<uint32_t>(g_tracerTestCaptureLine));
            EXPECT_EQ(entry.module, "test_system");
        }
    }
    EXPECT_TRUE(named) << "the caller's frame is among the entries";
    bool lineWritten = false;
    for (const std::string& line : tracer.lines) {
        // Stays true once one line matches. The line must begin with an address and hold the file
        // name followed by the captured line number in brackets.
        lineWritten =
            lineWritten || (line.rfind("0x", 0) == 0 &&
                            line.find("CallStackTracerTest.cpp(" + std::to_string(g_tracerTestCaptureLine) +
                                      ")") != std::string::npos);
    }
    EXPECT_TRUE(lineWritten) << "the default entry line carries file and line";
}

TEST(CallStackTracerTest, AChainLongerThanTheLimitIsCutAtTheLimit) {
    RecordingTracer tracer;
    // The recursion alone supplies 51 frames more than the limit, so the exact count holds however
    // deep the test runner's own stack is.
    tracerTestRecurse(tracer, kCallStackMaxFrames + 50);
    EXPECT_EQ(tracer.entries.size(), static_cast<size_t>(kCallStackMaxFrames));
}

TEST(CallStackTracerTest, AnAddressNoModuleCoversIsDescribedByTheInstalledDescriber) {
    // A register context whose instruction pointer lies in an anonymous page: no module, no symbol, no line.
    void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    // getcontext fills in a usable set of registers, then only the instruction pointer is
    // replaced. For a page at 0x7f0000001000 the walk has to start at 0x7f0000001010.
    ucontext_t context;
    ::getcontext(&context);
    context.uc_mcontext.gregs[REG_RIP] = reinterpret_cast<greg_t>(page) + 16;
    setCodeAddressDescriber(&tracerTestDescribe, &tracerTestFree);
    g_describedAddresses = 0;
    g_freedTexts = 0;
    RecordingTracer tracer;
    tracer.captureThreadStackTrace(&context);
    // Taken out before the first assertion, since a fatal one would leave the test with the
    // describer still installed for later tests.
    setCodeAddressDescriber(nullptr, nullptr);
    ::munmap(page, 4096);
    ASSERT_FALSE(tracer.entries.empty());
    const RecordedEntry& first = tracer.entries.front();
    EXPECT_EQ(first.address, reinterpret_cast<uint64_t>(page) + 16)
        << "the walk starts at the context's address";
    EXPECT_EQ(first.module, "(managed code)");
    EXPECT_EQ(first.name, "Game.Player:Update ()");
    // Only a lower bound, as the walk may ask about more than one address; the balance with the
    // freed texts is exact.
    EXPECT_GE(g_describedAddresses, 1);
    EXPECT_EQ(g_freedTexts, g_describedAddresses) << "every description is given back";
}

TEST(CallStackTracerTest, TheSearchPathStartsWithTheUserPathAndEveryModuleIsReported) {
    RecordingTracer tracer("/symbols/of/the/game");
    ASSERT_TRUE(tracer.buildSymbolSearchPath());
    EXPECT_TRUE(tracer.isInitialized());
    char current[4096];
    ASSERT_NE(::getcwd(current, sizeof(current)), nullptr);
    const std::string path = tracer.getSearchPath();
    // Checks a prefix, so the order counts: the user's path, the dot, then the working folder. In
    // /work the path has to begin with "/symbols/of/the/game:.:/work:".
    EXPECT_EQ(path.rfind(std::string("/symbols/of/the/game:.:") + current + ":", 0), 0u) << path;
    EXPECT_NE(path.find("/usr/lib/debug"), std::string::npos) << "the system's debug files are searched";
    bool executable = false;
    for (const RecordedModule& module : tracer.modules) {
        if (module.moduleName == "test_system") {
            executable = true;
            EXPECT_EQ(module.symbolType, "DWARF") << "the test build carries its debug information";
        }
    }
    EXPECT_TRUE(executable);
    // Fatal, because the next two checks index the first two lines: the search path comes first
    // and the system line second.
    ASSERT_GE(tracer.lines.size(), 2u);
    EXPECT_NE(tracer.lines[0].find("/symbols/of/the/game"), std::string::npos) << tracer.lines[0];
    EXPECT_EQ(tracer.lines[1].rfind("System: ", 0), 0u) << tracer.lines[1];
    // Building it again changes nothing.
    const size_t reported = tracer.modules.size();
    EXPECT_TRUE(tracer.buildSymbolSearchPath());
    EXPECT_EQ(tracer.modules.size(), reported);
}

} // namespace vireo
