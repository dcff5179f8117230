/*
 * Turns code addresses into readable stack lines with libdw and libunwind, both loaded at run
 * time. captureThreadStackTrace unwinds and describes in one go. The other route calls
 * prepareStackWalks ahead of time, collects bare addresses with walkStackAddresses, which may run
 * in a signal handler, and names them later with describeStackAddresses. Both describing routes
 * first call buildSymbolSearchPath, which loads the libraries, opens a session and reports the
 * modules, then pass each address through describeFrame to onStackEntry. Text leaves through
 * output and onOutput to standard error. Each tracer owns its session, while the bare walks use
 * process-wide function pointers.
 */
#include "system/CallStackTracer.h"

#include "core/memory/MemoryManager.h"
#include "host/HostErrors.h"
#include "host/SystemInfo.h"
#include "system/FileSystem.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <pwd.h>
#include <ucontext.h>
#include <unistd.h>

// Only the types and prototypes: both libraries are loaded by name.
#define UNW_LOCAL_ONLY
#include <elfutils/libdwfl.h>
#include <libunwind.h>

namespace vireo {

namespace {

// The names carry the ABI number, so the run-time library is found without the development files,
// and a library with another ABI number is not picked up in its place.
constexpr char kSymbolLibraryName[] = "libdw.so.1";
constexpr char kUnwindLibraryName[] = "libunwind.so.8";
constexpr char kSearchPathSeparator[] = ":";
constexpr char kSearchPathCurrentFolder[] = ".";
// The symbol path, an alternate one, and a system root (also searched with the debug-file folder below it).
constexpr const char* kSearchPathVariables[] = {"VIREO_SYMBOL_PATH", "VIREO_ALTERNATE_SYMBOL_PATH",
                                                "VIREO_SYSTEM_ROOT"};
constexpr char kSystemDebugSubfolder[] = "/usr/lib/debug";
// With the symbol store option: the user's download cache of debug files when HOME is set, then the
// system's debug-file store.
constexpr char kSymbolCacheVariable[] = "HOME";
constexpr char kSymbolCacheSubfolder[] = "/.cache/debuginfod_client";
constexpr char kSystemSymbolStore[] = "/usr/lib/debug";

constexpr char kUnknownSymbolText[] = "(function name unavailable)";
constexpr char kUnknownFileText[] = "(file name unavailable)";
constexpr char kUnknownModuleText[] = "(module name unavailable)";
constexpr char kManagedModuleText[] = "(managed code)";
constexpr char kUnknownUserText[] = "(unknown user)";

// Indexed by symbol type, so the order must agree with the constants below.
constexpr const char* kSymbolTypeTexts[kCallStackSymbolTypeCount] = {
    "no symbols", "symbol table", "dynamic symbols",  "DWARF",  "separate DWARF file",
    "deferred",   "export table", "compressed DWARF", "virtual"};
constexpr char kUnknownSymbolTypeText[] = "unknown symbol type";
// The kinds a module's symbols can take here (indices of the texts above).
constexpr int kSymbolTypeNone = 0;
constexpr int kSymbolTypeSymbolTable = 1;
constexpr int kSymbolTypeDwarf = 3;
constexpr int kSymbolTypeSeparateDwarf = 4;

// These formats are used through a variadic call, where nothing converts an argument to its
// placeholder's type. The 64-bit values are therefore cast to unsigned long long by the callers
// for %llx and %llu.
constexpr char kSymbolsInitializedFormat[] = "Symbols: search path '%s', options 0x%x, user '%s'\n";
constexpr char kSystemVersionFormat[] = "System: %s %d.%d build %d, release '%s' (%d.%d)\n";
constexpr char kModuleWithVersionFormat[] =
    "Module %s (%s) at 0x%llx, %llu bytes: result %d, %s, symbols '%s', version %u.%u.%u.%u\n";
constexpr char kModuleFormat[] = "Module %s (%s) at 0x%llx, %llu bytes: result %d, %s, symbols '%s'\n";
constexpr char kEntryWithSourceFormat[] = "0x%016llx %s(%u) +%u: %s +%llu\n";
constexpr char kEntryWithoutSourceFormat[] = "0x%016llx (%s) %s: %s +%llu\n";
constexpr char kDebugHelpErrorFormat[] = "Symbol reader: %s failed with %d at 0x%llx\n";
constexpr char kLoadStepName[] = "loading the unwinder and the symbol reader";
constexpr char kBeginStepName[] = "dwfl_begin";
constexpr char kReportStepName[] = "dwfl_linux_proc_report";

// One pair for the whole process, shared by all tracers. A null describer means that addresses
// outside known modules stay unnamed.
CodeAddressDescriber g_codeAddressDescriber = nullptr;
CodeAddressTextFree g_codeAddressTextFree = nullptr;

// Copies at most capacity - 1 bytes and ends the text; a null source gives an empty text.
void tracerCopyText(char* target, size_t capacity, const char* source) {
    if (source == nullptr) {
        target[0] = '\0';
        return;
    }
    // snprintf ends the text even when it has to cut it: with capacity 8, "libfoo.so.1" becomes
    // "libfoo.", seven characters and the terminator.
    std::snprintf(target, capacity, "%s", source);
}

// A module's reported range runs from its lowest to its highest mapping, so pages mapped later into a gap
// between its segments (code generated at run time, for one) seem to belong to it. The loader knows each
// image's loaded segments; an address outside all of them belongs to no module.
bool tracerAddressIsInALoadedImage(uint64_t address) {
    Dl_info info{};
    return ::dladdr(reinterpret_cast<const void*>(address), &info) != 0 && info.dli_fname != nullptr;
}

// Returns a pointer into path, not a copy, so it lives only as long as path does.
// "/usr/lib/libfoo.so" gives "libfoo.so"; a path without a slash comes back whole.
const char* tracerFileName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// The demangled name with and without its parameter list (the list starts at the last '(' outside
// template brackets); both stay empty when the name is not a mangled one.
void tracerDemangle(const char* name, CallStackEntry& entry) {
    entry.undecoratedName[0] = '\0';
    entry.fullyUndecoratedName[0] = '\0';
    int status = 0;
    // With a null buffer the demangler allocates the result with malloc, so it must be released
    // with std::free and not with the engine's allocator.
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status != 0 || demangled == nullptr) {
        std::free(demangled);
        return;
    }
    tracerCopyText(entry.fullyUndecoratedName, sizeof(entry.fullyUndecoratedName), demangled);
    tracerCopyText(entry.undecoratedName, sizeof(entry.undecoratedName), demangled);
    // For "vec<int(char)>::push(int)" the first '(' is met at depth 1 and skipped, the second at
    // depth 0 is kept, and the text is cut to "vec<int(char)>::push".
    int depth = 0;
    char* parameters = nullptr;
    for (char* c = entry.undecoratedName; *c != '\0'; ++c) {
        if (*c == '<') {
            ++depth;
        } else if (*c == '>') {
            --depth;
        } else if (*c == '(' && depth == 0) {
            parameters = c;
        }
    }
    // A '(' at the very start is not a parameter list: "(anonymous namespace)::f" would otherwise
    // become empty.
    if (parameters != nullptr && parameters != entry.undecoratedName) {
        *parameters = '\0';
    }
    std::free(demangled);
}

// Appends part and a separator to a path that is already a terminated text. Null and empty parts
// are skipped, so callers can pass the results of getenv and getcwd unchecked and no empty element
// appears in the list.
void tracerAppendPart(char* path, size_t capacity, const char* part) {
    if (part == nullptr || part[0] == '\0') {
        return;
    }
    const size_t used = std::strlen(path);
    // The separator follows each part, so "a" and then "b" give "a:b:". When space runs out the
    // text is cut and still terminated.
    std::snprintf(path + used, capacity - used, "%s%s", part, kSearchPathSeparator);
}

} // namespace

// The functions of the two libraries, resolved by name; the line lookup may be missing (then no lines).
struct CallStackSymbolLibrary {
    void* symbolLibrary = nullptr;
    void* unwindLibrary = nullptr;
    // Non-null only while the symbol reader is usable. The describing functions test it to decide
    // whether they can go on after buildSymbolSearchPath returned false.
    Dwfl* session = nullptr;
    // The session keeps a pointer to this structure, and the structure one to debugInfoPath, so
    // both are members and must outlive the session.
    Dwfl_Callbacks callbacks{};
    char* debugInfoPath = nullptr;
    char searchPath[kCallStackSearchPathCapacity] = {};

    // The pointer types are taken from the header prototypes, so a call through them is checked
    // like a direct one although nothing is linked.
    decltype(&dwfl_begin) begin = nullptr;
    decltype(&dwfl_end) end = nullptr;
    decltype(&dwfl_report_begin) reportBegin = nullptr;
    decltype(&dwfl_report_end) reportEnd = nullptr;
    decltype(&dwfl_linux_proc_report) reportProcess = nullptr;
    decltype(&dwfl_linux_proc_find_elf) findElf = nullptr;
    decltype(&dwfl_standard_find_debuginfo) findDebugInfo = nullptr;
    decltype(&dwfl_getmodules) getModules = nullptr;
    decltype(&dwfl_addrmodule) moduleOfAddress = nullptr;
    decltype(&dwfl_module_addrinfo) symbolOfAddress = nullptr;
    decltype(&dwfl_module_info) moduleInfo = nullptr;
    decltype(&dwfl_module_getsymtab) loadSymbolTable = nullptr;
    decltype(&dwfl_module_getdwarf) loadDwarf = nullptr;
    decltype(&dwfl_errno) lastError = nullptr;
    decltype(&dwfl_module_getsrc) lineOfAddress = nullptr;
    decltype(&dwfl_lineinfo) lineInfo = nullptr;
    decltype(&unw_init_local2) unwindStart = nullptr;
    decltype(&unw_step) unwindStep = nullptr;
    decltype(&unw_get_reg) unwindRegister = nullptr;
};

namespace {

// The type of out decides the cast, so the name must be that of the function whose decltype the
// pointer was declared with; the compiler can't check this match.
template <typename Function> bool tracerResolve(void* library, const char* name, Function& out) {
    out = reinterpret_cast<Function>(::dlsym(library, name));
    return out != nullptr;
}

// Every function but the line lookup must be there.
bool tracerResolveAll(CallStackSymbolLibrary& api) {
    void* dw = api.symbolLibrary;
    void* unwind = api.unwindLibrary;
    bool ok = tracerResolve(dw, "dwfl_begin", api.begin);
    // The lookup stands left of "&& ok" so that it runs even after an earlier failure. Written the
    // other way round, the first missing function would leave the remaining pointers unset.
    ok = tracerResolve(dw, "dwfl_end", api.end) && ok;
    ok = tracerResolve(dw, "dwfl_report_begin", api.reportBegin) && ok;
    ok = tracerResolve(dw, "dwfl_report_end", api.reportEnd) && ok;
    ok = tracerResolve(dw, "dwfl_linux_proc_report", api.reportProcess) && ok;
    ok = tracerResolve(dw, "dwfl_linux_proc_find_elf", api.findElf) && ok;
    ok = tracerResolve(dw, "dwfl_standard_find_debuginfo", api.findDebugInfo) && ok;
    ok = tracerResolve(dw, "dwfl_getmodules", api.getModules) && ok;
    ok = tracerResolve(dw, "dwfl_addrmodule", api.moduleOfAddress) && ok;
    ok = tracerResolve(dw, "dwfl_module_addrinfo", api.symbolOfAddress) && ok;
    ok = tracerResolve(dw, "dwfl_module_info", api.moduleInfo) && ok;
    ok = tracerResolve(dw, "dwfl_module_getsymtab", api.loadSymbolTable) && ok;
    ok = tracerResolve(dw, "dwfl_module_getdwarf", api.loadDwarf) && ok;
    ok = tracerResolve(dw, "dwfl_errno", api.lastError) && ok;
    // With UNW_LOCAL_ONLY the header maps unw_step and its siblings to names with an architecture
    // prefix. dlsym needs those real names, which ties these lookups to x86-64.
    ok = tracerResolve(unwind, "_ULx86_64_init_local2", api.unwindStart) && ok;
    ok = tracerResolve(unwind, "_ULx86_64_step", api.unwindStep) && ok;
    ok = tracerResolve(unwind, "_ULx86_64_get_reg", api.unwindRegister) && ok;
    // The two line functions are useful only together, so if either is missing both are cleared.
    // Testing lineOfAddress alone is then enough in describeFrame.
    if (!tracerResolve(dw, "dwfl_module_getsrc", api.lineOfAddress) ||
        !tracerResolve(dw, "dwfl_lineinfo", api.lineInfo)) {
        api.lineOfAddress = nullptr;
        api.lineInfo = nullptr;
    }
    return ok;
}

// Releases whatever has been set up so far, so it also serves a load that failed halfway. The
// session ends first, because dwfl_end is code inside the library closed next and the session
// still refers to the path freed last. The handles are cleared, which makes a second call
// harmless.
void tracerUnload(CallStackSymbolLibrary& api) {
    if (api.session != nullptr && api.end != nullptr) {
        api.end(api.session);
    }
    api.session = nullptr;
    if (api.symbolLibrary != nullptr) {
        ::dlclose(api.symbolLibrary);
    }
    if (api.unwindLibrary != nullptr) {
        ::dlclose(api.unwindLibrary);
    }
    api.symbolLibrary = nullptr;
    api.unwindLibrary = nullptr;
    std::free(api.debugInfoPath);
    api.debugInfoPath = nullptr;
}

// The unwinder of walkStackAddresses, loaded once by prepareStackWalks and never unloaded.
std::atomic<decltype(&unw_init_local2)> g_walkStart{nullptr};
// Plain pointers, made visible to other threads by the release store to g_walkStart. They may be
// read only after g_walkStart has been loaded with acquire order and found non-null.
decltype(&unw_step) g_walkStep = nullptr;
decltype(&unw_get_reg) g_walkRegister = nullptr;

// The module callback is a C function pointer and can't capture anything, so its state travels
// through the void pointer argument.
struct TracerModuleWalk {
    CallStackTracer* tracer;
    CallStackSymbolLibrary* api;
    int seen;
};

} // namespace

// The describer returns a text that describeFrame copies and then hands to release. With a null
// release the text is left alone.
void setCodeAddressDescriber(CodeAddressDescriber describe, CodeAddressTextFree release) {
    g_codeAddressDescriber = describe;
    g_codeAddressTextFree = release;
}

// Only stores settings; no library is loaded until the first call that needs symbols. The search
// path is copied, so the caller may free its own, and giving one turns on the building of a search
// path even if the options did not ask for it.
CallStackTracer::CallStackTracer(uint32_t options, const char* userSearchPath, int32_t processId)
    : m_processId(processId), m_options(options) {
    m_api = VIREO_NEW(CallStackSymbolLibrary, kMemLabelDefault);
    if (userSearchPath != nullptr) {
        const size_t length = std::strlen(userSearchPath) + 1;
        m_userSearchPath = static_cast<char*>(VIREO_MALLOC(kMemLabelDefault, length));
        std::memcpy(m_userSearchPath, userSearchPath, length);
        m_options |= kCallStackBuildSearchPath;
    }
}

CallStackTracer::~CallStackTracer() {
    if (m_api != nullptr) {
        tracerUnload(*m_api);
        VIREO_DELETE(m_api, kMemLabelDefault);
    }
    VIREO_FREE(kMemLabelDefault, m_userSearchPath);
}

// Empty until buildSymbolSearchPath has filled it. The text belongs to the tracer and must not be
// used after its destruction.
const char* CallStackTracer::getSearchPath() const {
    return m_api != nullptr ? m_api->searchPath : "";
}

// Formats into a fixed buffer on the stack, so a longer line is cut to fit, and passes the result
// to onOutput.
void CallStackTracer::output(const char* format, ...) {
    char line[kCallStackLineCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    onOutput(line);
}

// Does more than build the path: it loads the libraries, opens the session, reports the process's
// modules and loads their symbols. Once that has found a module, later calls return at once and
// keep the module list of that first time. A false result can still leave a session open, when no
// module was found.
bool CallStackTracer::buildSymbolSearchPath() {
    if (m_initialized) {
        return true;
    }
    if (m_api == nullptr) {
        host::setLastError(kCallStackErrorInitializationFailed);
        return false;
    }
    char* path = m_api->searchPath;
    path[0] = '\0';
    if ((m_options & kCallStackBuildSearchPath) != 0) {
        const size_t capacity = sizeof(m_api->searchPath);
        // The order is the search order: the caller's path comes first, then the current folder by
        // name and in full, the executable's folder, the environment variables and finally the
        // symbol store.
        tracerAppendPart(path, capacity, m_userSearchPath);
        tracerAppendPart(path, capacity, kSearchPathCurrentFolder);
        char current[kCallStackTextCapacity];
        // getcwd returns null when the folder doesn't fit the buffer or can't be read, and the
        // part is then skipped.
        tracerAppendPart(path, capacity, ::getcwd(current, sizeof(current)));
        // The temporary string lives until the end of this full expression, long enough for the
        // copy.
        tracerAppendPart(path, capacity, getExecutableFolder().c_str());
        for (const char* variable : kSearchPathVariables) {
            tracerAppendPart(path, capacity, std::getenv(variable));
        }
        // The third variable is the system root. The loop above added it as it is; here "/target"
        // also adds "/target/usr/lib/debug".
        if (const char* root = std::getenv(kSearchPathVariables[2])) {
            char withDebug[kCallStackTextCapacity];
            std::snprintf(withDebug, sizeof(withDebug), "%s%s", root, kSystemDebugSubfolder);
            tracerAppendPart(path, capacity, withDebug);
        }
        if ((m_options & kCallStackAddSymbolStore) != 0) {
            if (const char* home = std::getenv(kSymbolCacheVariable)) {
                char cache[kCallStackTextCapacity];
                std::snprintf(cache, sizeof(cache), "%s%s", home, kSymbolCacheSubfolder);
                tracerAppendPart(path, capacity, cache);
            }
            tracerAppendPart(path, capacity, kSystemSymbolStore);
        }
    }
    if (!loadDebugHelp(path)) {
        onDebugHelpError(kLoadStepName, 0, 0);
        host::setLastError(kCallStackErrorInitializationFailed);
        return false;
    }
    CallStackSymbolLibrary& api = *m_api;
    // Modules may be reported only between the begin and end calls, and reportEnd makes the
    // collected list valid for lookups.
    api.reportBegin(api.session);
    const int reported = api.reportProcess(api.session, m_processId);
    api.reportEnd(api.session, nullptr, nullptr);
    // A failed report is only announced. The count of modules below decides whether the tracer is
    // initialized.
    if (reported != 0) {
        onDebugHelpError(kReportStepName, reported, 0);
    }
    TracerModuleWalk walk{this, m_api, 0};
    api.getModules(
        api.session,
        [](Dwfl_Module* module, void**, const char* name, Dwarf_Addr base, void* arg) -> int {
            auto* state = static_cast<TracerModuleWalk*>(arg);
            Dwarf_Addr start = 0;
            Dwarf_Addr end = 0;
            const char* mainFile = nullptr;
            state->api->moduleInfo(module, nullptr, &start, &end, nullptr, nullptr, &mainFile, nullptr);
            // The main file's path is not known for every module, so the reported module name
            // stands in for it.
            const char* image = mainFile != nullptr ? mainFile : name;
            state->tracer->loadModuleSymbols(image, tracerFileName(name), base, end - start);
            ++state->seen;
            // This value asks for the next module; another one would stop the walk early.
            return DWARF_CB_OK;
        },
        &walk, 0);
    // With no module seen the flag stays false, so the next call does not take the early return.
    m_initialized = walk.seen > 0;
    return m_initialized;
}

// Brings up both libraries and the session, or undoes everything and returns false. On success it
// also announces the path, options and user through onSymbolsInitialized. It relies on m_api being
// non-null, which buildSymbolSearchPath has checked.
bool CallStackTracer::loadDebugHelp(const char* searchPath) {
    CallStackSymbolLibrary& api = *m_api;
    api.symbolLibrary = ::dlopen(kSymbolLibraryName, RTLD_NOW | RTLD_LOCAL);
    api.unwindLibrary = ::dlopen(kUnwindLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (api.symbolLibrary == nullptr || api.unwindLibrary == nullptr || !tracerResolveAll(api)) {
        tracerUnload(api);
        return false;
    }
    const size_t length = std::strlen(searchPath) + 1;
    // A separate writable copy, because the callbacks take a pointer to a char pointer. It comes
    // from malloc, to match the std::free in tracerUnload. If the allocation fails, the reader
    // falls back to its default search.
    api.debugInfoPath = static_cast<char*>(std::malloc(length));
    if (api.debugInfoPath != nullptr) {
        std::memcpy(api.debugInfoPath, searchPath, length);
    }
    api.callbacks.find_elf = api.findElf;
    api.callbacks.find_debuginfo = api.findDebugInfo;
    // An empty path leaves the symbol reader its own default search.
    api.callbacks.debuginfo_path =
        api.debugInfoPath != nullptr && api.debugInfoPath[0] != '\0' ? &api.debugInfoPath : nullptr;
    api.session = api.begin(&api.callbacks);
    if (api.session == nullptr) {
        // The error is read before unloading, since lastError points into the library that
        // tracerUnload closes.
        onDebugHelpError(kBeginStepName, api.lastError(), 0);
        tracerUnload(api);
        return false;
    }
    char userName[1024];
    tracerCopyText(userName, sizeof(userName), kUnknownUserText);
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested; the
    // placeholder name then stays. The name points into buffer and is copied while that is still
    // in scope.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr) {
        tracerCopyText(userName, sizeof(userName), found->pw_name);
    }
    onSymbolsInitialized(searchPath, m_options | kCallStackSymbolOptionsAdded, userName);
    return true;
}

// Makes the symbol reader load one module's symbols now and reports what kind it got through
// onModuleLoaded. Returns 0 or the reader's error code; a module that simply has no symbols is not
// an error.
int32_t CallStackTracer::loadModuleSymbols(const char* imagePath, const char* moduleName,
                                           uint64_t baseAddress, uint64_t size) {
    CallStackSymbolLibrary& api = *m_api;
    Dwfl_Module* module = api.moduleOfAddress(api.session, baseAddress);
    int32_t result = 0;
    int symbolType = kSymbolTypeNone;
    const char* symbolFile = "";
    if (module == nullptr) {
        result = api.lastError();
    } else {
        Dwarf_Addr bias = 0;
        // DWARF and symbol table are requested before moduleInfo is asked for the file names,
        // because the debug file is known only once the reader has looked for it.
        const bool hasDwarf = api.loadDwarf(module, &bias) != nullptr;
        const int symbols = api.loadSymbolTable(module);
        const char* mainFile = nullptr;
        const char* debugFile = nullptr;
        api.moduleInfo(module, nullptr, nullptr, nullptr, nullptr, nullptr, &mainFile, &debugFile);
        if (hasDwarf) {
            // DWARF found in a file other than the image itself counts as separate; the same path,
            // or an unknown one, counts as embedded.
            const bool separate =
                debugFile != nullptr && mainFile != nullptr && std::strcmp(debugFile, mainFile) != 0;
            symbolType = separate ? kSymbolTypeSeparateDwarf : kSymbolTypeDwarf;
        } else if (symbols > 0) {
            symbolType = kSymbolTypeSymbolTable;
        } else if (symbols < 0) {
            result = api.lastError();
        }
        symbolFile = debugFile != nullptr ? debugFile : (mainFile != nullptr ? mainFile : "");
    }
    uint64_t fileVersion = 0;
    if ((m_options & kCallStackReadFileVersions) != 0) {
        // A shared object's version is what its resolved name carries after ".so." (libfoo.so.1.2.3).
        char resolved[kCallStackTextCapacity];
        // readlink adds no terminator, hence the byte held back and the explicit end below. It
        // fails when the image is not a link, and the given path is then used as it is.
        const ssize_t length = ::readlink(imagePath, resolved, sizeof(resolved) - 1);
        const char* name = imagePath;
        if (length > 0) {
            resolved[length] = '\0';
            name = resolved;
        }
        if (const char* so = std::strstr(tracerFileName(name), ".so.")) {
            unsigned parts[4] = {};
            // Numbers that are absent keep their zero, so "libfoo.so.6" gives 6, 0, 0, 0.
            std::sscanf(so + 4, "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]);
            for (const unsigned part : parts) {
                // Packs 16 bits per part with the first part on top: 1.2.3 becomes
                // 0x0001000200030000. Larger parts lose their upper bits.
                fileVersion = (fileVersion << 16) | (part & 0xFFFFu);
            }
        }
    }
    const char* typeText = symbolType >= 0 && symbolType < kCallStackSymbolTypeCount
                               ? kSymbolTypeTexts[symbolType]
                               : kUnknownSymbolTypeText;
    onModuleLoaded(imagePath, moduleName, baseAddress, size, result, typeText, symbolFile, fileVersion);
    return result;
}

// Loads the unwinder for walkStackAddresses. It has to run before any signal handler relies on the
// walk, because loading a library and resolving names are not allowed inside one. Returns true at
// once when already prepared.
bool CallStackTracer::prepareStackWalks() {
    if (g_walkStart.load(std::memory_order_acquire) != nullptr) {
        return true;
    }
    // This handle is counted separately from a tracer's own, so the unwinder stays loaded when a
    // tracer closes its handle.
    void* library = ::dlopen(kUnwindLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    decltype(&unw_init_local2) start = nullptr;
    decltype(&unw_set_caching_policy) setCachingPolicy = nullptr;
    // The address space is a variable in the library, so dlsym gives its address and it has to be
    // dereferenced below.
    const auto* localSpace = static_cast<unw_addr_space_t*>(::dlsym(library, "_ULx86_64_local_addr_space"));
    // A failure may leave step and register pointers set to a closed library. They are never used
    // then, because g_walkStart stays null and every walk tests it first.
    if (!tracerResolve(library, "_ULx86_64_step", g_walkStep) ||
        !tracerResolve(library, "_ULx86_64_get_reg", g_walkRegister) ||
        !tracerResolve(library, "_ULx86_64_init_local2", start) ||
        !tracerResolve(library, "_ULx86_64_set_caching_policy", setCachingPolicy) || localSpace == nullptr) {
        ::dlclose(library);
        return false;
    }
    // The walks run inside a signal handler: the unwinder's shared cache is guarded by a lock (which the
    // crashed thread may hold), its per-thread one is thread-local storage of a loaded library (made on
    // first use, by allocating). Without a cache each walk reads the unwind tables afresh.
    setCachingPolicy(*localSpace, UNW_CACHE_NONE);
    // Stored last, after the other two pointers and the cache setting, so that a thread or handler
    // that sees it non-null sees those as well.
    g_walkStart.store(start, std::memory_order_release);
    return true;
}

namespace {

// The frames from a context; a function of its own, as the context may come from getcontext, after which
// nothing of the caller's may be changed.
__attribute__((noinline)) int tracerWalkFrom(unw_context_t* context, int flags, uint64_t* addresses,
                                             int capacity) {
    unw_cursor_t cursor;
    if (g_walkStart.load(std::memory_order_acquire)(&cursor, context, flags) != 0) {
        return 0;
    }
    int count = 0;
    while (count < capacity) {
        unw_word_t ip = 0;
        // An instruction pointer of zero marks the end of the chain and is not stored.
        if (g_walkRegister(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) {
            break;
        }
        addresses[count++] = ip;
        // Zero means the outermost frame was reached and a negative value that unwinding failed.
        // The addresses collected so far are kept in both cases.
        if (g_walkStep(&cursor) <= 0) {
            break;
        }
    }
    return count;
}

} // namespace

// Fills addresses from the innermost frame outwards and returns how many were written, at most
// capacity. Returns 0 if prepareStackWalks has not succeeded. Without a context the walk starts in
// this function, so its own frame comes first.
int CallStackTracer::walkStackAddresses(const void* machineContext, uint64_t* addresses, int capacity) {
    if (g_walkStart.load(std::memory_order_acquire) == nullptr) {
        return 0;
    }
    unw_context_t context;
    if (machineContext != nullptr) {
        // The context must be a complete one of the size of unw_context_t, such as a signal
        // handler receives. The copy lets the unwinder work without touching the caller's.
        std::memcpy(&context, machineContext, sizeof(context));
        // The flag tells the unwinder that the first address is the interrupted instruction and
        // not a return address, which changes how its unwind entry is looked up.
        return tracerWalkFrom(&context, UNW_INIT_SIGNAL_FRAME, addresses, capacity);
    }
    ::getcontext(&context);
    return tracerWalkFrom(&context, 0, addresses, capacity);
}

// Names addresses gathered earlier, for example by walkStackAddresses. Set firstIsInstruction when
// they came from a signal's context; all later ones are return addresses. A count of zero returns
// true without any entry, provided the symbols could be set up.
bool CallStackTracer::describeStackAddresses(const uint64_t* addresses, int count, bool firstIsInstruction) {
    // The entry holds several fixed text buffers, so it is kept off the stack. One is enough, as
    // describeFrame clears it for each address.
    auto* entry = static_cast<CallStackEntry*>(VIREO_MALLOC(kMemLabelDefault, sizeof(CallStackEntry)));
    if (entry == nullptr) {
        host::setLastError(kCallStackErrorNotEnoughMemory);
        return false;
    }
    // An open session is enough to go on: even with no module found, addresses can be printed, and
    // the code address describer may still name them.
    if (!buildSymbolSearchPath() && (m_api == nullptr || m_api->session == nullptr)) {
        VIREO_FREE(kMemLabelDefault, entry);
        host::setLastError(kCallStackErrorInitializationFailed);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        describeFrame(addresses[i], i > 0 || !firstIsInstruction, *entry);
        onStackEntry(kCallStackEntryFrame, *entry);
    }
    VIREO_FREE(kMemLabelDefault, entry);
    return true;
}

// Fills entry from the symbol reader, or from the code address describer if that finds nothing.
// Needs an open session. Each part is filled independently, so an address may have a module but no
// symbol; parts not found stay empty because of the clearing first.
void CallStackTracer::describeFrame(uint64_t address, bool returnAddress, CallStackEntry& entry) {
    std::memset(&entry, 0, sizeof(entry));
    entry.address = address;
    // A return address points behind its call, which may already be the next line or function.
    const uint64_t lookup = returnAddress && address > 0 ? address - 1 : address;
    CallStackSymbolLibrary& api = *m_api;
    // The loader answers for this process only; another process's modules are what the symbol reader found.
    const bool ownProcess = m_processId == static_cast<int32_t>(::getpid());
    Dwfl_Module* module = !ownProcess || tracerAddressIsInALoadedImage(lookup)
                              ? api.moduleOfAddress(api.session, lookup)
                              : nullptr;
    bool found = false;
    if (module != nullptr) {
        GElf_Off offset = 0;
        GElf_Sym symbol{};
        if (const char* name =
                api.symbolOfAddress(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr)) {
            tracerCopyText(entry.symbolName, sizeof(entry.symbolName), name);
            tracerDemangle(name, entry);
            // Adds back the byte taken off for the lookup. With a symbol at 0x1000 and a return
            // address of 0x1010, the lookup of 0x100f gives offset 0xf, and the entry gets 0x10.
            entry.offsetFromSymbol = offset + (address - lookup);
            found = true;
        }
        Dwarf_Addr start = 0;
        const char* mainFile = nullptr;
        if (const char* name =
                api.moduleInfo(module, nullptr, &start, nullptr, nullptr, nullptr, &mainFile, nullptr)) {
            tracerCopyText(entry.moduleName, sizeof(entry.moduleName), tracerFileName(name));
            tracerCopyText(entry.loadedImageName, sizeof(entry.loadedImageName),
                           mainFile != nullptr ? mainFile : name);
            entry.imageBase = start;
            found = true;
        }
        if (api.lineOfAddress != nullptr) {
            if (Dwfl_Line* line = api.lineOfAddress(module, lookup)) {
                Dwarf_Addr lineAddress = 0;
                int lineNumber = 0;
                if (const char* file =
                        api.lineInfo(line, &lineAddress, &lineNumber, nullptr, nullptr, nullptr)) {
                    tracerCopyText(entry.sourceFile, sizeof(entry.sourceFile), file);
                    entry.lineNumber = static_cast<uint32_t>(lineNumber);
                    // Measured from the real address, not the lookup one, to agree with the offset
                    // from the symbol.
                    entry.offsetFromLine = static_cast<uint32_t>(address - lineAddress);
                    found = true;
                }
            }
        }
    }
    // Reached only when neither symbol, module nor line was found. The describer knows code in
    // this process, so addresses of another process are not given to it.
    if (!found && ownProcess && g_codeAddressDescriber != nullptr) {
        if (char* text = g_codeAddressDescriber(reinterpret_cast<void*>(address))) {
            tracerCopyText(entry.moduleName, sizeof(entry.moduleName), kManagedModuleText);
            tracerCopyText(entry.symbolName, sizeof(entry.symbolName), text);
            if (g_codeAddressTextFree != nullptr) {
                g_codeAddressTextFree(text);
            }
        }
    }
}

// Unwinds and describes in one pass, with the tracer's own unwinder, so prepareStackWalks is not
// needed. It allocates memory and may load libraries. A null context means the calling thread,
// starting in this function. Returns false only if the setup or the start of the unwinding fails;
// a walk that ends early still returns true.
bool CallStackTracer::captureThreadStackTrace(const void* machineContext) {
    auto* entry = static_cast<CallStackEntry*>(VIREO_MALLOC(kMemLabelDefault, sizeof(CallStackEntry)));
    if (entry == nullptr) {
        host::setLastError(kCallStackErrorNotEnoughMemory);
        return false;
    }
    if (!buildSymbolSearchPath() && (m_api == nullptr || m_api->session == nullptr)) {
        VIREO_FREE(kMemLabelDefault, entry);
        host::setLastError(kCallStackErrorInitializationFailed);
        return false;
    }
    CallStackSymbolLibrary& api = *m_api;
    unw_context_t context;
    int flags = 0;
    if (machineContext != nullptr) {
        std::memcpy(&context, machineContext, sizeof(context));
        flags = UNW_INIT_SIGNAL_FRAME;
    } else {
        ::getcontext(&context);
    }
    unw_cursor_t cursor;
    // The unwinder is loaded by the time this runs, since a session exists only after all required
    // functions of both libraries were resolved.
    if (api.unwindStart(&cursor, &context, flags) != 0) {
        VIREO_FREE(kMemLabelDefault, entry);
        onDebugHelpError("unw_init_local2", -1, 0);
        return false;
    }
    // The limit also ends a walk over a damaged stack whose frames never reach an end.
    for (int frame = 0; frame < kCallStackMaxFrames; ++frame) {
        unw_word_t ip = 0;
        if (api.unwindRegister(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) {
            break;
        }
        // The first frame of a signal's context is the faulting instruction itself.
        describeFrame(ip, frame > 0 || machineContext == nullptr, *entry);
        onStackEntry(kCallStackEntryFrame, *entry);
        if (api.unwindStep(&cursor) <= 0) {
            break;
        }
    }
    VIREO_FREE(kMemLabelDefault, entry);
    return true;
}

void CallStackTracer::onSymbolsInitialized(const char* searchPath, uint32_t symbolOptions,
                                           const char* userName) {
    output(kSymbolsInitializedFormat, searchPath, symbolOptions, userName);
    host::SystemRelease release;
    host::getSystemRelease(release);
    output(kSystemVersionFormat, release.name.c_str(), release.major, release.minor, release.patch,
           release.release.c_str(), 0, 0);
}

void CallStackTracer::onModuleLoaded(const char* imagePath, const char* moduleName, uint64_t baseAddress,
                                     uint64_t size, int32_t result, const char* symbolType,
                                     const char* symbolFile, uint64_t fileVersion) {
    const auto base = static_cast<unsigned long long>(baseAddress);
    const auto bytes = static_cast<unsigned long long>(size);
    // Zero stands for no version, whether it was not requested or not found in the name. Otherwise
    // the four 16-bit parts are unpacked in the order loadModuleSymbols packed them:
    // 0x0001000200030000 prints as 1.2.3.0.
    if (fileVersion != 0) {
        output(kModuleWithVersionFormat, imagePath, moduleName, base, bytes, result, symbolType, symbolFile,
               static_cast<unsigned>((fileVersion >> 48) & 0xFFFF),
               static_cast<unsigned>((fileVersion >> 32) & 0xFFFF),
               static_cast<unsigned>((fileVersion >> 16) & 0xFFFF),
               static_cast<unsigned>(fileVersion & 0xFFFF));
    } else {
        output(kModuleFormat, imagePath, moduleName, base, bytes, result, symbolType, symbolFile);
    }
}

// Prints one frame as a line, with the source position when it is known and with the module name
// otherwise. Entries of the closing kind and those with a zero address print nothing.
void CallStackTracer::onStackEntry(int kind, const CallStackEntry& entry) {
    if (kind == kCallStackEntryLast || entry.address == 0) {
        return;
    }
    // The last name that is present wins: the full one with parameters, then the one without, then
    // the raw symbol, then the placeholder. A C function has no demangled form and so shows its
    // raw symbol.
    const char* name = entry.symbolName[0] != '\0' ? entry.symbolName : kUnknownSymbolText;
    if (entry.undecoratedName[0] != '\0') {
        name = entry.undecoratedName;
    }
    if (entry.fullyUndecoratedName[0] != '\0') {
        name = entry.fullyUndecoratedName;
    }
    const auto address = static_cast<unsigned long long>(entry.address);
    const auto offset = static_cast<unsigned long long>(entry.offsetFromSymbol);
    if (entry.sourceFile[0] != '\0') {
        output(kEntryWithSourceFormat, address, entry.sourceFile, entry.lineNumber, entry.offsetFromLine,
               name, offset);
    } else {
        const char* module = entry.moduleName[0] != '\0' ? entry.moduleName : kUnknownModuleText;
        output(kEntryWithoutSourceFormat, address, module, kUnknownFileText, name, offset);
    }
}

void CallStackTracer::onDebugHelpError(const char* functionName, int32_t errorCode, uint64_t address) {
    output(kDebugHelpErrorFormat, functionName, errorCode, static_cast<unsigned long long>(address));
}

void CallStackTracer::onOutput(const char* text) {
    writeDebugOutput(text);
}

// write may take only part of the text, so the loop goes on from where it stopped. An error or a
// zero result ends it and drops the rest. It bypasses stdio, so nothing waits in a buffer if the
// process ends right after.
void CallStackTracer::writeDebugOutput(const char* text) {
    const size_t length = std::strlen(text);
    size_t written = 0;
    while (written < length) {
        const ssize_t n = ::write(STDERR_FILENO, text + written, length - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
}

} // namespace vireo
