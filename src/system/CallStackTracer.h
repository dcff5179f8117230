#pragma once
// The call-stack tracer: turns a thread's register context into call-stack entries with symbol names,
// source lines and module names. The unwinder (libunwind) and the symbol reader (elfutils' libdw) are
// loaded by name when the tracer first needs them, so a machine without them still runs, only without
// traces (the thread's last error then says 1114).
//
// Every piece of information goes out as an event through the virtual operations; the default ones
// format one text line each and hand it to onOutput, whose default writes it to standard error (the
// nearest thing to a debugger's output here). The crash path derives a tracer whose output goes to the
// log.

#include <cstddef>
#include <cstdint>

namespace vireo {

// Option bits.
inline constexpr uint32_t kCallStackReadFileVersions = 0x8; // read each module's file version
inline constexpr uint32_t kCallStackBuildSearchPath = 0x10; // build the symbol search path
inline constexpr uint32_t kCallStackAddSymbolStore = 0x20;  // add the system's debug-file store to it
inline constexpr uint32_t kCallStackCrashOptions = 0x3F;    // what the crash path passes
// Symbol options added to the tracer's own: load line numbers, fail critical errors.
inline constexpr uint32_t kCallStackSymbolOptionsAdded = 0x210;

// Kinds of onStackEntry.
inline constexpr int kCallStackEntryFrame = 1; // one frame of the walk
inline constexpr int kCallStackEntryLast = 2;  // the end of a walk: nothing is written for it

// Thread last-error codes the tracer sets.
inline constexpr int32_t kCallStackErrorNotEnoughMemory = 8;
inline constexpr int32_t kCallStackErrorInitializationFailed = 1114;

inline constexpr int kCallStackMaxFrames = 100;
inline constexpr size_t kCallStackTextCapacity = 2048;
inline constexpr size_t kCallStackSearchPathCapacity = 4096;
inline constexpr size_t kCallStackLineCapacity = 2048;
// What a module's symbol kind is called, by kind 0-8 (anything else: the unknown text).
inline constexpr int kCallStackSymbolTypeCount = 9;

struct CallStackEntry {
    uint64_t address;
    char symbolName[kCallStackTextCapacity];
    char undecoratedName[kCallStackTextCapacity];      // the demangled name without its parameters
    char fullyUndecoratedName[kCallStackTextCapacity]; // the demangled name with them
    uint64_t offsetFromSymbol;
    uint32_t offsetFromLine;
    uint32_t lineNumber;
    char sourceFile[kCallStackTextCapacity];
    char moduleName[kCallStackTextCapacity];
    char loadedImageName[kCallStackTextCapacity];
    uint64_t imageBase;
};

// The text of a code address that no module covers (managed code, say), and how it is freed. Installed
// by whoever knows such code; null: none.
using CodeAddressDescriber = char* (*)(void* address);
using CodeAddressTextFree = void (*)(void* text);
void setCodeAddressDescriber(CodeAddressDescriber describe, CodeAddressTextFree release);

struct CallStackSymbolLibrary;

class CallStackTracer {
public:
    // userSearchPath (copied; may be null) also sets kCallStackBuildSearchPath.
    CallStackTracer(uint32_t options, const char* userSearchPath, int32_t processId);
    virtual ~CallStackTracer();
    CallStackTracer(const CallStackTracer&) = delete;
    CallStackTracer& operator=(const CallStackTracer&) = delete;

    // Builds the search path, loads the libraries and every module's symbols. True at once when done
    // before; false (last error 1114) when the libraries are missing.
    bool buildSymbolSearchPath();
    // Walks at most kCallStackMaxFrames frames from the context (a ucontext_t, such as a signal handler
    // receives) or, when it is null, from the caller. False with last error 1114 when the libraries are
    // missing, 8 when the entry cannot be allocated.
    bool captureThreadStackTrace(const void* machineContext);

    // Describes the addresses of a walk of the tracer's process, which may be another one (a crashed parent,
    // say): its symbols are loaded, then each address is reported as onStackEntry reports the frames of
    // captureThreadStackTrace (the first one as the faulting instruction when firstIsInstruction). False
    // as captureThreadStackTrace is.
    bool describeStackAddresses(const uint64_t* addresses, int count, bool firstIsInstruction);

    // Loads the unwinder for walkStackAddresses; call it outside any signal handler. False without it.
    static bool prepareStackWalks();
    // The addresses of at most capacity frames from the context (a ucontext_t; null: the caller), the first
    // one the context's instruction. Safe inside a signal handler once prepareStackWalks succeeded (the
    // unwinder's local walk takes no lock and allocates nothing); 0 frames before.
    static int walkStackAddresses(const void* machineContext, uint64_t* addresses, int capacity);

    // The search path in effect, once built.
    const char* getSearchPath() const;
    bool isInitialized() const { return m_initialized; }

    virtual void onSymbolsInitialized(const char* searchPath, uint32_t symbolOptions, const char* userName);
    virtual void onModuleLoaded(const char* imagePath, const char* moduleName, uint64_t baseAddress,
                                uint64_t size, int32_t result, const char* symbolType, const char* symbolFile,
                                uint64_t fileVersion);
    virtual void onStackEntry(int kind, const CallStackEntry& entry);
    virtual void onDebugHelpError(const char* functionName, int32_t errorCode, uint64_t address);
    virtual void onOutput(const char* text);

    // The default onOutput: standard error.
    static void writeDebugOutput(const char* text);

protected:
    // Loads the libraries with the search path; reports onSymbolsInitialized. False when missing.
    bool loadDebugHelp(const char* searchPath);
    // Reports one module; 0 or the symbol reader's error code.
    int32_t loadModuleSymbols(const char* imagePath, const char* moduleName, uint64_t baseAddress,
                              uint64_t size);

private:
    void output(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void describeFrame(uint64_t address, bool returnAddress, CallStackEntry& entry);

    CallStackSymbolLibrary* m_api = nullptr;
    int32_t m_processId = 0;
    bool m_initialized = false;
    char* m_userSearchPath = nullptr;
    uint32_t m_options = 0;
};

} // namespace vireo
