// The managed runtime library: every entry point of the engine's ManagedRuntimeApi table, exported under
// its fixed name and built on Mono's embedding interface. The engine loads this library by path and reaches
// Mono only through these functions.
//
// The library keeps a little state of its own: the framework folders, the assembly search folders (it
// resolves references itself so that the engine's path check can refuse an assembly), the engine's
// native-library callbacks, and each thread's pending loader error.

#include "host/managed/CrashSignalChain.h"
#include "host/managed/FinalizerThreadWatch.h"
#include "host/managed/ManagedRuntimeEntryPoints.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>
#include <mono/metadata/threads.h>
#include <mono/metadata/tokentype.h>
#include <mono/utils/mono-dl-fallback.h>
#include <mono/utils/mono-logger.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Exported by the runtime, though the headers that declare them are not installed.
extern "C" {
// These prototypes are written by hand, so nothing checks them against the runtime: with C linkage
// the linker matches the names alone. When moving to another Mono, compare the parameter types
// with its source.
char* mono_pmip(void* ip);
void mono_set_defaults(int verboseLevel, uint32_t optimizations);
uint32_t mono_parse_default_optimizations(const char* text);
// The two enter calls return a cookie that goes back to the matching exit call, together with the
// same kind of stack position. The gcSafeRegion and gcUnsafeRegion entry points below pass both
// through the engine.
void* mono_threads_enter_gc_safe_region(void** stackData);
void mono_threads_exit_gc_safe_region(void* cookie, void** stackData);
void* mono_threads_enter_gc_unsafe_region(void** stackData);
void mono_threads_exit_gc_unsafe_region(void* cookie, void** stackData);
}

// C linkage keeps the name unmangled and default visibility keeps it in the dynamic symbol table,
// even in a build that hides symbols. A look-up by name needs both.
#define VIREO_MANAGED_EXPORT extern "C" __attribute__((visibility("default")))
// The short variant of the library (a test fixture) leaves these two entry points unexported.
#if defined(VIREO_MANAGED_SHORT_VARIANT)
#define VIREO_MANAGED_EXPORT_FULL_ONLY extern "C" __attribute__((visibility("hidden")))
#else
// Used by getStringChars and getImageClassByIndex. In the short variant they are still compiled
// and checked, but as hidden symbols a look-up by name does not find them.
#define VIREO_MANAGED_EXPORT_FULL_ONLY VIREO_MANAGED_EXPORT
#endif
// Pastes the fixed prefix onto a slot's name, so getDomain becomes vireo_managed_getDomain. The
// declarations and the definitions both go through this macro and therefore cannot drift apart in
// spelling.
#define VIREO_MANAGED_FUNCTION(name) vireo_managed_##name

namespace vireo {

// One declaration per slot, from the engine's list: a definition below whose signature differs from its
// slot's type is a conflicting declaration of a C function and does not compile.
#define VIREO_MANAGED_RUNTIME_DECLARATION(slot, Result, name, parameters)                                    \
    extern "C" Result VIREO_MANAGED_FUNCTION(name) parameters;
// The list applies the macro to each of its entries, and each turns into one prototype. The slot
// argument is not used in the expansion.
VIREO_MANAGED_RUNTIME_ENTRY_POINTS(VIREO_MANAGED_RUNTIME_DECLARATION)
#undef VIREO_MANAGED_RUNTIME_DECLARATION

// The engine's handles are Mono's pointers under opaque names.
class ManagedAssemblyName {
public:
    // Owned by this record and null until a text has been parsed. Freeing takes two calls:
    // mono_assembly_name_free releases what the structure holds, then mono_free releases the
    // structure.
    MonoAssemblyName* name = nullptr;
};

// A heap record whose owner changes on its way: setPendingLoaderError creates it in the thread's
// slot, takeLoaderError moves it to the caller, and loaderErrorToException deletes it.
class ManagedLoaderError {
public:
    std::string text;
};

// The state of one walk, from beginObjectWalk to endObjectWalk. Walking fills the list, delivery
// empties it, so one record can serve several walks with the same filter and callback.
class ManagedObjectWalk {
public:
    // Null lets every object through.
    MonoClass* filterClass = nullptr;
    // The largest batch for one callback. It has to stay at least 1: with 0 the delivery loop
    // would make no progress and never end.
    size_t capacity = 1;
    ManagedObjectWalkCallback callback = nullptr;
    void* userData = nullptr;
    // Plain addresses in native heap memory, which the collector does not treat as references. An
    // entry neither keeps its object alive nor follows it when it moves, so the list is emptied as
    // soon as it has been delivered.
    std::vector<MonoObject*> found;
};

namespace {

// Converts between the engine's handle types and Mono's pointers without changing the address, and
// null stays null. The compiler accepts whatever pair of pointer types is named here, so a wrong
// pair shows up only at run time. It cannot drop const, which is why some calls below use
// const_cast.
template <typename To, typename From> To* as(From* pointer) {
    return reinterpret_cast<To*>(pointer);
}

// One instance for the process. The setters write these fields and the forwarding functions below
// read them at the moment Mono calls, so replacing a callback takes effect without registering
// anything with Mono again.
struct RuntimeLibraryState {
    // Empty until findFrameworkFolders has run, which also takes it as the sign that its work is
    // done.
    std::string frameworkFolder;        // holds mono/4.5/mscorlib.dll
    std::string systemConfigFolder;     // holds mono/config
    std::string engineAssembliesFolder; // the engine's first search path
    std::string engineConfigFolder;
    // The order is the search order: the first folder with an acceptable file wins.
    std::vector<std::string> searchFolders;
    // Owns the characters that argumentPointers points into, so the two lists have to be rebuilt
    // together.
    std::vector<std::string> arguments;
    // Ends with a null pointer that is not part of the argument count.
    std::vector<char*> argumentPointers;
    // Separate from the value because 0 is a valid set of flags and must differ from "never set".
    bool optimizationsSet = false;
    uint32_t optimizations = 0;
    // Non-null from a successful start until cleanupDomain. It decides whether a start is a repeat
    // and whether new arguments go to Mono at once.
    MonoDomain* rootDomain = nullptr;
    // Non-null while the three fallback functions are registered with Mono.
    MonoDlFallbackHandler* libraryFallback = nullptr;
    // Translates a library name before it is opened. It is consulted in fallbackOpenLibrary, so it
    // has no effect while openLibrary is null.
    ManagedNativeLibraryResolver resolver = nullptr;
    ManagedLibraryOpenCallback openLibrary = nullptr;
    ManagedLibrarySymbolCallback findSymbol = nullptr;
    ManagedLibraryCloseCallback closeLibrary = nullptr;
    void* libraryUserData = nullptr;
    // Null accepts every file found in the search folders.
    ManagedAssemblyPathCheck pathCheck = nullptr;
    ManagedUnhandledExceptionHook unhandledHook = nullptr;
    void* unhandledUserData = nullptr;
    ManagedLogHandler logHandler = nullptr;
    void* logUserData = nullptr;
    ManagedPrintHandler printOut = nullptr;
    ManagedPrintHandler printError = nullptr;
};

// A local static is built on first use, and the language makes that first use thread-safe. The
// entry points therefore do not depend on the order in which global objects are constructed.
RuntimeLibraryState& state() {
    static RuntimeLibraryState instance;
    return instance;
}

// In the static thread-local block (the initial-exec model): this library is loaded by name, and a
// dynamic block would be reached through __tls_get_addr, whose address sanitizer interceptor misreads a
// block that starts 16 bytes into a page (it takes the bytes before it for an old C library's header) and
// then crashes the leak check at exit. One pointer fits the room the C library keeps for such libraries.
thread_local ManagedLoaderError* t_pendingLoaderError __attribute__((tls_model("initial-exec"))) = nullptr;

// Accepts Windows-style paths from the engine: "Data\Managed" becomes "Data/Managed". Null gives
// an empty string. Every backslash is replaced, so a Linux file name that really contains one
// cannot be expressed.
std::string withForwardSlashes(const char* text) {
    std::string result = text != nullptr ? text : "";
    for (char& c : result) {
        if (c == '\\') {
            c = '/';
        }
    }
    return result;
}

// A link to a regular file counts, because stat follows links. A folder, a missing file or an
// unreadable parent folder all give false.
bool isFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// For "/usr/lib/libx.so" the result is "/usr/lib", for "/libx.so" it is "/", and a name without a
// slash gives an empty string, which the callers treat as "unknown".
std::string parentFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Mono's framework assemblies lie below the folder of the runtime library itself (prefix/lib).
void findFrameworkFolders() {
    RuntimeLibraryState& s = state();
    // Both setAssembliesAndConfigDirectories and initializeRootDomain come here, in whichever
    // order the engine calls them. The first one settles the folders for the process.
    if (!s.frameworkFolder.empty()) {
        return;
    }
    Dl_info info;
    std::string libraryFolder = "/usr/lib";
    // dladdr names the shared object that holds the given address, so asking about one of Mono's
    // own functions finds the Mono that is really loaded. If that fails, or the path has no folder
    // part, "/usr/lib" stands.
    if (dladdr(reinterpret_cast<void*>(&mono_jit_init_version), &info) != 0 && info.dli_fname != nullptr) {
        const std::string folder = parentFolder(info.dli_fname);
        if (!folder.empty()) {
            libraryFolder = folder;
        }
    }
    s.frameworkFolder = libraryFolder;
    const std::string prefix = parentFolder(libraryFolder);
    // A library in "/opt/mono/lib" has the prefix "/opt/mono" and its configuration in
    // "/opt/mono/etc". For "/usr/lib" the configuration is in "/etc", not "/usr/etc".
    s.systemConfigFolder = (prefix == "/usr" || prefix.empty()) ? std::string("/etc") : prefix + "/etc";
}

// Keeps this library and Mono loaded for the rest of the process once the runtime runs: the runtime's
// threads and callbacks outlive any later release of the engine's handle.
void pinLoadedLibraries() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&pinLoadedLibraries), &info) != 0 && info.dli_fname != nullptr) {
        // RTLD_NOLOAD loads nothing new: it finds the copy already in the process and adds the
        // flags to it. RTLD_NODELETE then keeps it mapped, whatever handles are closed later, so
        // the returned handle can be dropped.
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    // Mono's symbols also go into the global scope: its own native helper library (loaded by the class
    // library's platform calls) resolves them from there, and this library was loaded locally.
    if (dladdr(reinterpret_cast<void*>(&mono_jit_init_version), &info) != 0 && info.dli_fname != nullptr) {
        // RTLD_GLOBAL on an already loaded library raises its symbols from local to global scope.
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE | RTLD_GLOBAL);
    }
}

// References are resolved here first: each search folder in order, skipping files the engine refuses.
MonoAssembly* preloadFromSearchFolders(MonoAssemblyName* name, char** assembliesPath, void* userData) {
    (void)assembliesPath;
    (void)userData;
    const char* simpleName = mono_assembly_name_get_name(name);
    // Null means "not found here" and leaves the search to Mono. The core library goes that way on
    // purpose: it has to come from the framework folder that matches the runtime, not from an
    // engine folder.
    if (simpleName == nullptr || std::strcmp(simpleName, "mscorlib") == 0) {
        return nullptr;
    }
    RuntimeLibraryState& s = state();
    for (const std::string& folder : s.searchFolders) {
        // Just the simple name takes part, so version, culture and key of the reference are not
        // compared. "Game.Core" in the folder "/data/Managed" is looked for as
        // "/data/Managed/Game.Core.dll".
        const std::string path = folder + "/" + simpleName + ".dll";
        if (!isFile(path)) {
            continue;
        }
        // A refused file does not end the search: a later folder may hold a copy that the engine
        // accepts.
        if (s.pathCheck != nullptr && !s.pathCheck(path.c_str())) {
            continue;
        }
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        MonoAssembly* assembly = mono_assembly_open(path.c_str(), &status);
        // A file that exists but cannot be opened as an assembly is passed over in the same way,
        // and the next folder is tried.
        if (assembly != nullptr && status == MONO_IMAGE_OK) {
            return assembly;
        }
    }
    // Mono goes on with its own search, which covers the framework folder given to mono_set_dirs.
    return nullptr;
}

// Registered in initializeRootDomain. Mono calls it with the library name of a platform call; a
// null answer means this fallback has no library to offer.
void* fallbackOpenLibrary(const char* name, int flags, char** error, void* userData) {
    (void)userData;
    RuntimeLibraryState& s = state();
    // The resolver may answer null for a name it does not know. The original name is then used two
    // steps further down, so the open callback gets a null name just when Mono passed one.
    const char* target = s.resolver != nullptr ? s.resolver(name) : name;
    if (s.openLibrary == nullptr) {
        return nullptr;
    }
    return s.openLibrary(target != nullptr ? target : name, flags, error, s.libraryUserData);
}

// The library argument is the handle that openLibrary returned earlier, handed on unchanged, so
// its meaning is private to the engine's callbacks.
void* fallbackFindSymbol(void* library, const char* name, char** error, void* userData) {
    (void)userData;
    RuntimeLibraryState& s = state();
    return s.findSymbol != nullptr ? s.findSymbol(library, name, error, s.libraryUserData) : nullptr;
}

void* fallbackCloseLibrary(void* library, void* userData) {
    (void)userData;
    RuntimeLibraryState& s = state();
    return s.closeLibrary != nullptr ? s.closeLibrary(library, s.libraryUserData) : nullptr;
}

// The userData that Mono passes is the null given at registration. The engine's own pointer comes
// from the state, read together with the hook on each call.
void forwardUnhandledException(MonoObject* exception, void* userData) {
    (void)userData;
    RuntimeLibraryState& s = state();
    if (s.unhandledHook != nullptr) {
        s.unhandledHook(as<ManagedObject>(exception), s.unhandledUserData);
    }
}

// Mono's boolean becomes exactly 0 or 1 for the engine, whose handler type takes an integer.
// Without a handler the message is dropped.
void forwardLog(const char* logDomain, const char* level, const char* message, mono_bool fatal,
                void* userData) {
    (void)userData;
    RuntimeLibraryState& s = state();
    if (s.logHandler != nullptr) {
        s.logHandler(logDomain, level, message, fatal ? 1 : 0, s.logUserData);
    }
}

// Receives what Mono would print itself. The state is read on each call, so setPrintHandlers can
// exchange or clear the target while this function stays installed.
void forwardPrintOut(const char* text, mono_bool isStandardOutput) {
    if (state().printOut != nullptr) {
        state().printOut(text, isStandardOutput ? 1 : 0);
    }
}

void forwardPrintError(const char* text, mono_bool isStandardOutput) {
    if (state().printError != nullptr) {
        state().printError(text, isStandardOutput ? 1 : 0);
    }
}

// A thread that is not attached has no current domain; new objects made for it then belong to the
// root domain. Before the runtime has started there is neither, and the result is null.
MonoDomain* currentOrRootDomain() {
    MonoDomain* domain = mono_domain_get();
    return domain != nullptr ? domain : mono_get_root_domain();
}

// Each thread keeps one error, the latest: an older one that nobody took is deleted here. After
// takeLoaderError the slot is null, so the delete does not touch an error that the caller now
// owns.
void setPendingLoaderError(std::string text) {
    delete t_pendingLoaderError;
    t_pendingLoaderError = new ManagedLoaderError{std::move(text)};
}

// Shared by both walks, so null references and the class filter are treated alike. It does not
// look for duplicates: an object reached through two fields is recorded twice.
void addWalkObject(ManagedObjectWalk* walk, MonoObject* object) {
    if (object == nullptr) {
        return;
    }
    // The class itself and classes derived from it match. The last argument leaves interfaces out
    // of the test, so objects do not match by implementing one.
    if (walk->filterClass != nullptr &&
        !mono_class_is_subclass_of(mono_object_get_class(object), walk->filterClass, false)) {
        return;
    }
    walk->found.push_back(object);
}

// Has the signature that mono_gc_walk_heap asks for; data is the walk given there. It runs while
// the world is stopped, so it records the address and leaves every call into engine code to
// deliverWalkObjects.
int collectWalkObject(MonoObject* object, MonoClass* managedClass, uintptr_t size, uintptr_t referenceCount,
                      MonoObject** references, uintptr_t* offsets, void* data) {
    (void)managedClass;
    (void)size;
    (void)referenceCount;
    (void)references;
    (void)offsets;
    addWalkObject(static_cast<ManagedObjectWalk*>(data), object);
    return 0;
}

// Hands what a walk found to its callback in batches of at most its capacity.
void deliverWalkObjects(ManagedObjectWalk* walk) {
    size_t start = 0;
    // Ten objects with a capacity of 4 go out as batches of 4, 4 and 2. When nothing was found the
    // callback is not called at all.
    while (start < walk->found.size()) {
        const size_t count = std::min(walk->capacity, walk->found.size() - start);
        if (walk->callback != nullptr) {
            // The pointer leads straight into the vector's storage, so it is valid just during the
            // callback. The callback must not start another walk with the same record, since
            // appending could move that storage.
            walk->callback(as<ManagedObject*>(walk->found.data() + start), static_cast<int32_t>(count),
                           walk->userData);
        }
        start += count;
    }
    // Leaves the record ready for the next walk; without this the next one would deliver these
    // objects again.
    walk->found.clear();
}

// The runtime stops its threads for a collection by signalling them (its preemptive policy) unless the
// environment asks for another. Its hybrid policy, the library's own default, moves a thread in and out of
// a blocking state around every wait of its own and ends the process when a thread that is already
// blocking enters a wait again; loaded machines met that inside the runtime's own locks at start-up.
// The preemptive policy keeps no blocking state, so that ending cannot happen, and the engine's native
// threads never marked their waits anyway.
void chooseThreadSuspendPolicy() {
    // The last argument 0 keeps a value that is already in the environment, which is how a user
    // selects another policy. It has to be set before mono_jit_init_version, because the runtime
    // reads the variable when it starts.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
}

// Every collection the library starts waits for the finalizer thread to be out of its way first
// (FinalizerThreadWatch.h).
void collectOnceFinalizerThreadSettled(int generation) {
    // The order matters: once the collection has begun it holds the collector's lock, and waiting
    // would come too late.
    settleFinalizerThreadBeforeCollection();
    mono_gc_collect(generation);
}

} // namespace

// ---- Start-up, loading and shut-down ----

VIREO_MANAGED_EXPORT void
VIREO_MANAGED_FUNCTION(setAssembliesAndConfigDirectories)(const char* assembliesFolder,
                                                          const char* configFolder) {
    RuntimeLibraryState& s = state();
    // The engine's two folders are recorded here. What Mono receives below are the framework
    // folders, since those hold the core library and Mono's own configuration.
    s.engineAssembliesFolder = withForwardSlashes(assembliesFolder);
    s.engineConfigFolder = withForwardSlashes(configFolder);
    findFrameworkFolders();
    // initializeRootDomain makes the same call, so an engine that never uses this entry point
    // still starts with valid folders.
    mono_set_dirs(s.frameworkFolder.c_str(), s.systemConfigFolder.c_str());
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setAssemblySearchPath)(const char* joinedPaths) {
    RuntimeLibraryState& s = state();
    // A new list replaces the old one; it does not extend it.
    s.searchFolders.clear();
    const std::string text = withForwardSlashes(joinedPaths);
    size_t start = 0;
    // Splits at semicolons and ignores empty parts. For "a;;b" the parts start at 0, 2 and 3: "a"
    // is kept, the empty one is skipped, "b" runs to the end of the text, and start becomes 5,
    // past the size of 4. An empty or null text leaves no folders.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            s.searchFolders.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
}

// Non-zero turns on the runtime's debug information (source lines in stack traces).
VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setFirstOption)(int32_t value) {
    // Zero leaves things as they are and does not turn the debug information off again. Mono
    // expects this before the runtime starts, so that the assemblies loaded at start-up are
    // covered as well.
    if (value != 0) {
        mono_debug_init(MONO_DEBUG_FORMAT_MONO);
    }
}

// Non-zero lets the runtime chain the signal and crash handlers that were installed before it.
VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setSecondOption)(int32_t value) {
    // One value drives both switches, so signal chaining and crash chaining cannot be set apart.
    // Unlike setFirstOption, zero actively turns them off.
    mono_set_signal_chaining(value != 0);
    mono_set_crash_chaining(value != 0);
}

// Key 0: the code generator's optimisation flags.
VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(getConfigurationValue)(int32_t key) {
    // Unknown keys answer 0, which a caller cannot tell from flags that are really 0.
    if (key != 0) {
        return 0;
    }
    // Until the engine sets a value, this reports the runtime's own default: a null text adds no
    // options to it.
    return state().optimizationsSet ? state().optimizations : mono_parse_default_optimizations(nullptr);
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setConfigurationValue)(int32_t key, uint32_t value) {
    // Other keys are ignored. The flags reach the code generator in initializeRootDomain; a value
    // set after the start changes what getConfigurationValue answers and nothing else.
    if (key == 0) {
        state().optimizationsSet = true;
        state().optimizations = value;
    }
}

VIREO_MANAGED_EXPORT void
VIREO_MANAGED_FUNCTION(setCommandLine)(int32_t argumentCount, const char* const* arguments, int32_t flags) {
    (void)flags;
    RuntimeLibraryState& s = state();
    s.arguments.clear();
    // A null array counts as no arguments, and a null entry becomes an empty string, so the
    // positions of the others are kept.
    for (int32_t i = 0; i < argumentCount && arguments != nullptr; ++i) {
        s.arguments.emplace_back(arguments[i] != nullptr ? arguments[i] : "");
    }
    s.argumentPointers.clear();
    // The pointers are taken in a second pass, after all strings are in place. Growing the vector
    // moves its strings, and a short string keeps its characters inside the string object, so
    // pointers taken in the first loop could be left dangling.
    for (std::string& argument : s.arguments) {
        s.argumentPointers.push_back(argument.data());
    }
    s.argumentPointers.push_back(nullptr);
    // Before the start the arguments just wait in the state, and initializeRootDomain passes them
    // on. While the runtime runs they are replaced at once.
    if (s.rootDomain != nullptr) {
        mono_runtime_set_main_args(static_cast<int>(s.arguments.size()), s.argumentPointers.data());
    }
}

// The runtime runs once per process: a second start answers the running root domain. Without the core
// library the runtime would end the process, so its absence refuses the start.
VIREO_MANAGED_EXPORT ManagedDomain* VIREO_MANAGED_FUNCTION(initializeRootDomain)(const char* domainName,
                                                                                 const char* runtimeVersion) {
    RuntimeLibraryState& s = state();
    // On a repeated start both the domain name and the runtime version are ignored.
    if (s.rootDomain != nullptr) {
        return as<ManagedDomain>(s.rootDomain);
    }
    findFrameworkFolders();
    const std::string coreLibrary = s.frameworkFolder + "/mono/4.5/mscorlib.dll";
    // On refusal the state keeps a null root domain, so the engine can try again once the file is
    // there.
    if (!isFile(coreLibrary)) {
        std::fprintf(stderr, "The managed core library '%s' is missing\n", coreLibrary.c_str());
        return nullptr;
    }
    // The folders come first, because reading the default configuration on the next line looks in
    // the folder set here.
    mono_set_dirs(s.frameworkFolder.c_str(), s.systemConfigFolder.c_str());
    mono_config_parse(nullptr);
    // Installed before the start so that the first reference to be resolved already passes through
    // the engine's search folders and path check.
    mono_install_assembly_preload_hook(preloadFromSearchFolders, nullptr);
    // The guard keeps a single registration when a start has failed after this point and is tried
    // again.
    if (s.libraryFallback == nullptr) {
        s.libraryFallback =
            mono_dl_fallback_register(fallbackOpenLibrary, fallbackFindSymbol, fallbackCloseLibrary, nullptr);
    }
    // Without a value from the engine the runtime keeps its own defaults; a call with 0 here would
    // switch optimisations off. The code generator needs the flags before it compiles its first
    // method.
    if (s.optimizationsSet) {
        mono_set_defaults(0, s.optimizations);
    }
    // These three calls prepare what the start itself uses: the policy variable it reads, the
    // callbacks that see the finalizer thread being named, and a record of the fault handlers as
    // they were before the runtime puts in its own.
    chooseThreadSuspendPolicy();
    installFinalizerThreadWatch();
    rememberFaultHandlersBeforeRuntime();
    s.rootDomain = mono_jit_init_version(domainName, runtimeVersion);
    // The field stays null after a failed start, so the steps below are skipped and a later call
    // starts afresh.
    if (s.rootDomain == nullptr) {
        return nullptr;
    }
    // The counterpart of the call before the start: it can run just now, since the runtime's
    // handlers have to be in place before something can go in front of them.
    putFaultHandlersInFrontOfRuntime();
    // The finalizer thread that the runtime has just started takes the collector's lock on its way to its
    // first wait: the collections that loading starts come after that.
    waitForFinalizerThreadFirstIdle();
    pinLoadedLibraries();
    // Arguments that setCommandLine stored before the runtime existed. With none stored the
    // runtime's argument list is left alone.
    if (!s.arguments.empty()) {
        mono_runtime_set_main_args(static_cast<int>(s.arguments.size()), s.argumentPointers.data());
    }
    return as<ManagedDomain>(s.rootDomain);
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setCurrentDomain)(ManagedDomain* domain) {
    if (domain != nullptr) {
        // The second argument asks Mono not to force the change, so it may decline, for instance
        // when the domain is being unloaded. The result is not reported; getThreadDomain shows
        // which domain is in effect.
        mono_domain_set(as<MonoDomain>(domain), false);
    }
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setConfigurationText)(const char* text) {
    // Takes the configuration as XML text, in the form of Mono's configuration files.
    if (text != nullptr) {
        mono_config_parse_memory(text);
    }
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(registerInternalCall)(const char* methodName,
                                                                       const void* function) {
    // The name has Mono's form "Namespace.Class::Method", with an optional parameter list to tell
    // overloads apart. It must be registered before managed code first calls the method.
    mono_add_internal_call(methodName, function);
}

// The starting thread becomes the runtime's main thread.
VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(finishStartup)(int32_t value) {
    (void)value;
    // Does nothing when the calling thread has no managed thread object. setMainThread does the
    // same for a thread named by the caller.
    if (MonoThread* thread = mono_thread_current()) {
        mono_thread_set_main(thread);
    }
}

VIREO_MANAGED_EXPORT ManagedImage* VIREO_MANAGED_FUNCTION(getAssemblyImage)(ManagedAssembly* assembly) {
    return assembly != nullptr ? as<ManagedImage>(mono_assembly_get_image(as<MonoAssembly>(assembly)))
                               : nullptr;
}

VIREO_MANAGED_EXPORT ManagedImage*
VIREO_MANAGED_FUNCTION(openImageFromData)(const char* bytes, uint32_t byteCount, int32_t copy,
                                          int32_t* status, int32_t referenceOnly, const char* name) {
    // The starting value is what gets reported if Mono leaves the status untouched.
    MonoImageOpenStatus openStatus = MONO_IMAGE_OK;
    // With copy set, Mono duplicates the bytes and the caller may release them at once; without it
    // they have to stay valid as long as the image. The const_cast is for Mono's signature, which
    // takes a plain char pointer.
    MonoImage* image = mono_image_open_from_data_with_name(const_cast<char*>(bytes), byteCount, copy != 0,
                                                           &openStatus, referenceOnly != 0, name);
    // The status cell is optional. A failed open shows in the null image anyway; the status adds
    // the reason.
    if (status != nullptr) {
        *status = static_cast<int32_t>(openStatus);
    }
    return as<ManagedImage>(image);
}

VIREO_MANAGED_EXPORT ManagedAssembly* VIREO_MANAGED_FUNCTION(loadAssemblyFromImage)(ManagedImage* image,
                                                                                    const char* name,
                                                                                    int32_t* status,
                                                                                    int32_t referenceOnly) {
    MonoImageOpenStatus openStatus = MONO_IMAGE_OK;
    // Turns an image, typically one from openImageFromData, into an assembly. The name is recorded
    // as the file name of the assembly, as an image from memory has no path of its own.
    MonoAssembly* assembly =
        mono_assembly_load_from_full(as<MonoImage>(image), name, &openStatus, referenceOnly != 0);
    if (status != nullptr) {
        *status = static_cast<int32_t>(openStatus);
    }
    return as<ManagedAssembly>(assembly);
}

VIREO_MANAGED_EXPORT ManagedClass*
VIREO_MANAGED_FUNCTION(findClassInImage)(ManagedImage* image, const char* namespaceText, const char* name) {
    // A class outside all namespaces is looked up with an empty namespace, not with null, which is
    // refused here.
    if (image == nullptr || namespaceText == nullptr || name == nullptr) {
        return nullptr;
    }
    return as<ManagedClass>(mono_class_from_name(as<MonoImage>(image), namespaceText, name));
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(closeImage)(ManagedImage* image) {
    if (image != nullptr) {
        // Releases one reference; the image itself goes when its last user has let go.
        mono_image_close(as<MonoImage>(image));
    }
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(parseAssemblyName)(const char* text,
                                                                       ManagedAssemblyName* out) {
    // An empty text is refused before Mono sees it, and the answer 0 leaves the record as it was.
    if (text == nullptr || out == nullptr || text[0] == '\0') {
        return 0;
    }
    // The new text is parsed before the old name is released. When parsing fails the record still
    // holds its earlier, valid name.
    MonoAssemblyName* parsed = mono_assembly_name_new(text);
    if (parsed == nullptr) {
        return 0;
    }
    if (out->name != nullptr) {
        mono_assembly_name_free(out->name);
        mono_free(out->name);
    }
    out->name = parsed;
    return 1;
}

VIREO_MANAGED_EXPORT ManagedAssembly* VIREO_MANAGED_FUNCTION(findLoadedAssembly)(ManagedAssemblyName* name) {
    // A record made from an empty text has no name inside, so both levels are checked.
    if (name == nullptr || name->name == nullptr) {
        return nullptr;
    }
    // Looks among the assemblies already in memory and loads nothing, so null means "not loaded
    // yet".
    return as<ManagedAssembly>(mono_assembly_loaded(name->name));
}

VIREO_MANAGED_EXPORT ManagedAssemblyName* VIREO_MANAGED_FUNCTION(newAssemblyName)(const char* name) {
    // A record comes back even for a null or empty text or one that Mono cannot parse; its name is
    // then null and parseAssemblyName can fill it later. The caller releases it with
    // freeAssemblyName.
    auto* record = new ManagedAssemblyName();
    if (name != nullptr && name[0] != '\0') {
        record->name = mono_assembly_name_new(name);
    }
    return record;
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(freeAssemblyName)(ManagedAssemblyName* name) {
    if (name == nullptr) {
        return;
    }
    // The inner name is Mono's memory and goes back through Mono's functions; the record itself
    // was made with new and is deleted.
    if (name->name != nullptr) {
        mono_assembly_name_free(name->name);
        mono_free(name->name);
    }
    delete name;
}

// ---- Calls ----

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(raiseException)(ManagedObject* exception) {
#if defined(__SANITIZE_ADDRESS__)
    // The runtime leaves the native frames below without returning through them.
    __asan_handle_no_return();
#endif
    // Control goes to the managed handler from here. C++ destructors of the native frames in
    // between do not run, so callers must not hold locks or memory at this point.
    mono_raise_exception(as<MonoException>(exception));
    // Not reached in normal operation. It makes certain that no caller continues as if the
    // exception had not been raised.
    std::abort();
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(invokeMethod)(ManagedMethod* method, void* target,
                                                                         void** arguments,
                                                                         ManagedObject** exception) {
    // For an instance method of a value type the target is the address of the value, not the boxed
    // object; for a static method it is null. With an exception cell, a managed exception is
    // stored there and the call returns; without one it travels on through the native caller.
    return as<ManagedObject>(mono_runtime_invoke(as<MonoMethod>(method), target, arguments,
                                                 reinterpret_cast<MonoObject**>(exception)));
}

VIREO_MANAGED_EXPORT ManagedMethod* VIREO_MANAGED_FUNCTION(resolveVirtualMethod)(ManagedObject* object,
                                                                                 ManagedMethod* method) {
    if (object == nullptr || method == nullptr) {
        return nullptr;
    }
    // Finds the override that the object's real class has for a virtual or interface method, which
    // invokeMethod does not do itself: it runs exactly the method it is given.
    return as<ManagedMethod>(mono_object_get_virtual_method(as<MonoObject>(object), as<MonoMethod>(method)));
}

VIREO_MANAGED_EXPORT ManagedMethod*
VIREO_MANAGED_FUNCTION(findMethodInClassByName)(ManagedClass* managedClass, const char* name,
                                                int32_t parameterCount) {
    if (managedClass == nullptr || name == nullptr) {
        return nullptr;
    }
    // A parameter count of -1 accepts the first method of that name, whatever it takes. Overloads
    // with the same count cannot be told apart this way.
    return as<ManagedMethod>(
        mono_class_get_method_from_name(as<MonoClass>(managedClass), name, parameterCount));
}

VIREO_MANAGED_EXPORT ManagedField* VIREO_MANAGED_FUNCTION(findFieldByName)(ManagedClass* managedClass,
                                                                           const char* name) {
    if (managedClass == nullptr || name == nullptr) {
        return nullptr;
    }
    return as<ManagedField>(mono_class_get_field_from_name(as<MonoClass>(managedClass), name));
}

VIREO_MANAGED_EXPORT ManagedField* VIREO_MANAGED_FUNCTION(nextField)(ManagedClass* managedClass,
                                                                     void** iterator) {
    // The iterator cell must hold null before the first call and be passed back unchanged until
    // null is returned. The class has to be non-null on each call.
    return as<ManagedField>(mono_class_get_fields(as<MonoClass>(managedClass), iterator));
}

VIREO_MANAGED_EXPORT ManagedMethod* VIREO_MANAGED_FUNCTION(nextMethod)(ManagedClass* managedClass,
                                                                       void** iterator) {
    // Works like nextField, with a cell of its own. It lists what the class itself declares; a
    // caller that wants inherited methods repeats it along getClassParent.
    return as<ManagedMethod>(mono_class_get_methods(as<MonoClass>(managedClass), iterator));
}

// ---- Domains and threads ----

VIREO_MANAGED_EXPORT ManagedDomain* VIREO_MANAGED_FUNCTION(getThreadDomain)() {
    // Null for a thread that is not attached, which is the test behind threadMayRunManagedCode.
    return as<ManagedDomain>(mono_domain_get());
}

VIREO_MANAGED_EXPORT ManagedThread* VIREO_MANAGED_FUNCTION(attachThread)(ManagedDomain* domain) {
    // A native thread needs this before it touches managed objects or runs managed code, so that
    // the collector knows its stack. detachThread ends it.
    return as<ManagedThread>(mono_thread_attach(as<MonoDomain>(domain)));
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(detachThread)(ManagedThread* thread) {
    if (thread != nullptr) {
        mono_thread_detach(as<MonoThread>(thread));
    }
}

VIREO_MANAGED_EXPORT ManagedDomain* VIREO_MANAGED_FUNCTION(getDomain)() {
    // Gives the same answer as getRootDomain, whatever domain the calling thread is in. The domain
    // of the thread comes from getThreadDomain.
    return as<ManagedDomain>(mono_get_root_domain());
}

VIREO_MANAGED_EXPORT ManagedDomain* VIREO_MANAGED_FUNCTION(getRootDomain)() {
    return as<ManagedDomain>(mono_get_root_domain());
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(cleanupDomain)(ManagedDomain* domain) {
    if (domain != nullptr) {
        // The clean-up starts with a collection.
        settleFinalizerThreadBeforeCollection();
        mono_jit_cleanup(as<MonoDomain>(domain));
        // From now on setCommandLine just stores its arguments and no longer hands them to a
        // runtime that is gone.
        state().rootDomain = nullptr;
    }
}

// Quit, in four steps before the root domain is cleaned up: a full collection, the pending finalizers,
// the shutting-down mark, and the release of the native-library callbacks.
VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(shutdownFirst)() {
    // The highest generation covers the whole heap. The collection puts unreachable objects with
    // finalizers in the queue that shutdownSecond then waits for, so the two must run in this
    // order.
    collectOnceFinalizerThreadSettled(mono_gc_max_generation());
}

// The pending finalizers run on the runtime's own finalizer thread, waited for until it is back in its
// idle wait, at most two seconds (FinalizerThreadWatch.h).
VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(shutdownSecond)() {
    runPendingFinalizersOnFinalizerThread();
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(shutdownThird)() {
    // Follows the wait for the finalizers; isRuntimeShuttingDown reports this mark.
    mono_runtime_set_shutting_down();
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(shutdownFourth)() {
    RuntimeLibraryState& s = state();
    if (s.libraryFallback != nullptr) {
        // Unregistering also frees the handler, so the pointer is cleared next. That makes a
        // repeated call do nothing and lets a later start register again.
        mono_dl_fallback_unregister(s.libraryFallback);
        s.libraryFallback = nullptr;
    }
}

VIREO_MANAGED_EXPORT void
VIREO_MANAGED_FUNCTION(setNativeLibraryResolver)(ManagedNativeLibraryResolver resolver) {
    // Takes effect with the next library that Mono asks for through the fallback; libraries
    // already open are not looked up again.
    state().resolver = resolver;
}

VIREO_MANAGED_EXPORT void
VIREO_MANAGED_FUNCTION(setDynamicLibraryCallbacks)(ManagedLibraryOpenCallback open,
                                                   ManagedLibrarySymbolCallback symbol,
                                                   ManagedLibraryCloseCallback close, void* userData) {
    // The four values belong together, since one user pointer serves all three callbacks. Handles
    // opened through an earlier set are passed to the new symbol and close callbacks, so a
    // replacement has to understand them.
    RuntimeLibraryState& s = state();
    s.openLibrary = open;
    s.findSymbol = symbol;
    s.closeLibrary = close;
    s.libraryUserData = userData;
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setAssemblyLoadCheck)(ManagedAssemblyPathCheck check) {
    // Used by preloadFromSearchFolders for each file it finds, with a null check accepting all of
    // them.
    state().pathCheck = check;
}

// Before assemblies are loaded again: a full collection, the pending finalizers, and the calling thread's
// loader error dropped.
VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(prepareReloadFirst)(int32_t value) {
    (void)value;
    // Comes first because it queues the finalizers that prepareReloadSecond waits for. The
    // collector then no longer holds objects of the old assemblies that nothing refers to.
    collectOnceFinalizerThreadSettled(mono_gc_max_generation());
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(prepareReloadSecond)(int32_t value) {
    (void)value;
    runPendingFinalizersOnFinalizerThread();
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(prepareReloadThird)(int32_t value) {
    (void)value;
    // Covers the calling thread's slot alone, because it is thread-local. An error that was
    // already taken belongs to its taker and is not affected.
    delete t_pendingLoaderError;
    t_pendingLoaderError = nullptr;
}

// ---- Creation ----

VIREO_MANAGED_EXPORT ManagedRuntimeRecord*
VIREO_MANAGED_FUNCTION(getClassRuntimeRecord)(ManagedDomain* domain, ManagedClass* managedClass) {
    if (domain == nullptr || managedClass == nullptr) {
        return nullptr;
    }
    // The record describes one class in one domain, so a class used in two domains has two of
    // them. newObjectFromRuntimeRecord and the static field functions take it.
    return as<ManagedRuntimeRecord>(mono_class_vtable(as<MonoDomain>(domain), as<MonoClass>(managedClass)));
}

VIREO_MANAGED_EXPORT ManagedObject*
VIREO_MANAGED_FUNCTION(newObjectFromRuntimeRecord)(ManagedRuntimeRecord* record) {
    // Reserves a zeroed object and runs no constructor; the caller invokes that itself. With the
    // record at hand Mono is spared the look-up of class and domain that newObject needs.
    return record != nullptr ? as<ManagedObject>(mono_object_new_specific(as<MonoVTable>(record))) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(newExceptionByName)(ManagedImage* image,
                                                                               const char* namespaceText,
                                                                               const char* name,
                                                                               const char* message) {
    // Creates the exception object without raising it; raiseException does that. The class must
    // exist in the given image.
    return as<ManagedObject>(
        mono_exception_from_name_msg(as<MonoImage>(image), namespaceText, name, message));
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(getTypeObject)(ManagedDomain* domain,
                                                                          ManagedType* type) {
    if (domain == nullptr || type == nullptr) {
        return nullptr;
    }
    // Gives the System.Type object for a type, the reverse of getClassOfTypeObject.
    return as<ManagedObject>(mono_type_get_object(as<MonoDomain>(domain), as<MonoType>(type)));
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getClassOfTypeObject)(ManagedObject* typeObject) {
    if (typeObject == nullptr) {
        return nullptr;
    }
    // Goes through the type, as the reflection object refers to a type and not to a class.
    MonoType* type = mono_reflection_type_get_type(as<MonoReflectionType>(typeObject));
    return type != nullptr ? as<ManagedClass>(mono_class_from_mono_type(type)) : nullptr;
}

// 0 value type, 1 interface, 2 other class, 3 array, 4 string; -1 for null.
VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getClassKind)(ManagedClass* managedClass) {
    MonoClass* klass = as<MonoClass>(managedClass);
    if (klass == nullptr) {
        return -1;
    }
    // The order of the tests decides. Arrays and strings are ordinary classes to the later tests
    // and would end up as 2, so they are picked out first: int[] has rank 1 and gives 3.
    if (mono_class_get_rank(klass) > 0) {
        return 3;
    }
    if (klass == mono_get_string_class()) {
        return 4;
    }
    // Enums are value types as well, so they give 0; isEnumClass tells them apart.
    if (mono_class_is_valuetype(klass)) {
        return 0;
    }
    if ((mono_class_get_flags(klass) & MONO_TYPE_ATTR_INTERFACE) != 0) {
        return 1;
    }
    // What is left: classes proper, abstract ones and delegates included.
    return 2;
}

// ---- Methods and objects ----

VIREO_MANAGED_EXPORT const char* VIREO_MANAGED_FUNCTION(getMethodName)(ManagedMethod* method) {
    // The text belongs to the method's metadata and must not be freed, unlike the result of
    // getMethodFullName.
    return method != nullptr ? mono_method_get_name(as<MonoMethod>(method)) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getMethodClass)(ManagedMethod* method) {
    return method != nullptr ? as<ManagedClass>(mono_method_get_class(as<MonoMethod>(method))) : nullptr;
}

VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(getMethodFlags)(ManagedMethod* method) {
    // Mono also reports the implementation flags through this argument; they are not passed on.
    uint32_t implementationFlags = 0;
    return method != nullptr ? mono_method_get_flags(as<MonoMethod>(method), &implementationFlags) : 0;
}

VIREO_MANAGED_EXPORT char* VIREO_MANAGED_FUNCTION(getMethodFullName)(ManagedMethod* method,
                                                                     int32_t withSignature) {
    // Builds a new text with the class and, on request, the parameter types. The caller releases
    // it with freeText.
    return method != nullptr ? mono_method_full_name(as<MonoMethod>(method), withSignature != 0) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getObjectClass)(ManagedObject* object) {
    return object != nullptr ? as<ManagedClass>(mono_object_get_class(as<MonoObject>(object))) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedDomain* VIREO_MANAGED_FUNCTION(getObjectDomain)(ManagedObject* object) {
    return object != nullptr ? as<ManagedDomain>(mono_object_get_domain(as<MonoObject>(object))) : nullptr;
}

VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(getObjectSize)(ManagedObject* object) {
    // The size of this very object in bytes. Strings and arrays of one class differ in it, while
    // getInstanceSize answers for the class.
    return object != nullptr ? mono_object_get_size(as<MonoObject>(object)) : 0;
}

VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(getParameterCount)(ManagedSignature* signature) {
    return signature != nullptr ? mono_signature_get_param_count(as<MonoMethodSignature>(signature)) : 0;
}

// ---- Strings ----

VIREO_MANAGED_EXPORT char* VIREO_MANAGED_FUNCTION(stringToUtf8)(ManagedString* string) {
    // The result is a fresh, zero-terminated copy that the caller releases with freeText. A zero
    // character inside the managed string would end the text early for a reader that relies on the
    // terminator.
    return string != nullptr ? mono_string_to_utf8(as<MonoString>(string)) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedString* VIREO_MANAGED_FUNCTION(newStringFromUtf8)(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    // The string is created in the thread's own domain if it has one, otherwise in the root
    // domain.
    return as<ManagedString>(mono_string_new(currentOrRootDomain(), text));
}

VIREO_MANAGED_EXPORT ManagedString* VIREO_MANAGED_FUNCTION(newStringFromUtf8Length)(ManagedDomain* domain,
                                                                                    const char* bytes,
                                                                                    uint32_t byteCount) {
    // Null with a count of 0 is a valid empty string; null with a larger count has no bytes to
    // read and is refused.
    if (bytes == nullptr && byteCount > 0) {
        return nullptr;
    }
    MonoDomain* target = domain != nullptr ? as<MonoDomain>(domain) : currentOrRootDomain();
    // The count is in bytes of UTF-8, not characters, and the text needs no terminator. The empty
    // literal spares Mono a null pointer.
    return as<ManagedString>(mono_string_new_len(target, bytes != nullptr ? bytes : "", byteCount));
}

VIREO_MANAGED_EXPORT ManagedString*
VIREO_MANAGED_FUNCTION(newStringFromUtf16)(const uint16_t* zeroTerminatedText) {
    if (zeroTerminatedText == nullptr) {
        return nullptr;
    }
    // Reads up to the first zero unit, so a text with an embedded zero is cut there. The
    // const_cast is needed just for Mono's parameter type.
    return as<ManagedString>(mono_string_from_utf16(const_cast<mono_unichar2*>(zeroTerminatedText)));
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getStringLength)(ManagedString* string) {
    // Counts UTF-16 units, not characters: one outside the basic plane, such as most emoji, counts
    // as 2.
    return string != nullptr ? mono_string_length(as<MonoString>(string)) : 0;
}

VIREO_MANAGED_EXPORT_FULL_ONLY uint16_t* VIREO_MANAGED_FUNCTION(getStringChars)(ManagedString* string) {
    // The pointer leads into the string object itself. It holds as long as the object is alive and
    // stays where it is, which a pinned handle from newGcHandle ensures. Strings are immutable and
    // may be shared, so the units are for reading.
    return string != nullptr ? mono_string_chars(as<MonoString>(string)) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedString* VIREO_MANAGED_FUNCTION(internString)(ManagedString* string) {
    // Equal texts give the same object, so interned strings can be compared by address. The result
    // may therefore be another object than the one passed in.
    return string != nullptr ? as<ManagedString>(mono_string_intern(as<MonoString>(string))) : nullptr;
}

// ---- Classes ----

VIREO_MANAGED_EXPORT const char* VIREO_MANAGED_FUNCTION(getClassNameText)(ManagedClass* managedClass) {
    return managedClass != nullptr ? mono_class_get_name(as<MonoClass>(managedClass)) : nullptr;
}

VIREO_MANAGED_EXPORT const char* VIREO_MANAGED_FUNCTION(getClassNamespace)(ManagedClass* managedClass) {
    // Empty, not null, for a class outside all namespaces, which matches what findClassInImage
    // expects.
    return managedClass != nullptr ? mono_class_get_namespace(as<MonoClass>(managedClass)) : nullptr;
}

VIREO_MANAGED_EXPORT void* VIREO_MANAGED_FUNCTION(unboxValue)(ManagedObject* object) {
    // The address of the value inside the box, not a copy: it is valid while the boxed object
    // lives and stays in place. The object has to be of a value type.
    return object != nullptr ? mono_object_unbox(as<MonoObject>(object)) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getClassParent)(ManagedClass* managedClass) {
    // Null at the top of the chain, so a loop over the base classes ends by itself.
    return managedClass != nullptr ? as<ManagedClass>(mono_class_get_parent(as<MonoClass>(managedClass)))
                                   : nullptr;
}

VIREO_MANAGED_EXPORT ManagedImage* VIREO_MANAGED_FUNCTION(getClassImage)(ManagedClass* managedClass) {
    return managedClass != nullptr ? as<ManagedImage>(mono_class_get_image(as<MonoClass>(managedClass)))
                                   : nullptr;
}

VIREO_MANAGED_EXPORT ManagedType* VIREO_MANAGED_FUNCTION(getClassType)(ManagedClass* managedClass) {
    return managedClass != nullptr ? as<ManagedType>(mono_class_get_type(as<MonoClass>(managedClass)))
                                   : nullptr;
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getElementClass)(ManagedClass* managedClass) {
    // For an array this is the class of its elements, so int[] gives int.
    return managedClass != nullptr
               ? as<ManagedClass>(mono_class_get_element_class(as<MonoClass>(managedClass)))
               : nullptr;
}

VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(getClassFlags)(ManagedClass* managedClass) {
    // The raw metadata flags; the first and third shape queries test single bits of them.
    return managedClass != nullptr ? mono_class_get_flags(as<MonoClass>(managedClass)) : 0;
}

VIREO_MANAGED_EXPORT ManagedType* VIREO_MANAGED_FUNCTION(getEnumBaseType)(ManagedClass* managedClass) {
    return managedClass != nullptr ? as<ManagedType>(mono_class_enum_basetype(as<MonoClass>(managedClass)))
                                   : nullptr;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getInstanceSize)(ManagedClass* managedClass) {
    // Counts the object header as well, even for a value type. On a 64-bit platform int gives 20
    // here: 16 bytes of header and 4 of value, while getTypeSize gives 4.
    return managedClass != nullptr ? mono_class_instance_size(as<MonoClass>(managedClass)) : 0;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(isSubclassOf)(ManagedClass* managedClass,
                                                                  ManagedClass* base,
                                                                  int32_t withInterfaces) {
    if (managedClass == nullptr || base == nullptr) {
        return 0;
    }
    // A class counts as a subclass of itself. Implemented interfaces are considered when
    // withInterfaces is non-zero. Mono's boolean is turned into exactly 0 or 1.
    return mono_class_is_subclass_of(as<MonoClass>(managedClass), as<MonoClass>(base), withInterfaces != 0)
               ? 1
               : 0;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(isEnumClass)(ManagedClass* managedClass) {
    // The conditional operator binds more loosely than the "and", so the whole test selects 1 or 0
    // and a null class gives 0. The other yes-or-no queries are written the same way.
    return managedClass != nullptr && mono_class_is_enum(as<MonoClass>(managedClass)) ? 1 : 0;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(isValueTypeClass)(ManagedClass* managedClass) {
    // Enums answer 1 here too, as they are value types.
    return managedClass != nullptr && mono_class_is_valuetype(as<MonoClass>(managedClass)) ? 1 : 0;
}

// Shape queries: one abstract, two generic (a definition or an instance), three interface, four nested.
VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(classShapeQueryOne)(ManagedClass* managedClass) {
    // Interfaces carry the abstract flag in their metadata as well, so they also answer 1;
    // classShapeQueryThree separates them.
    return managedClass != nullptr &&
                   (mono_class_get_flags(as<MonoClass>(managedClass)) & MONO_TYPE_ATTR_ABSTRACT) != 0
               ? 1
               : 0;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(classShapeQueryTwo)(ManagedClass* managedClass) {
    MonoClass* klass = as<MonoClass>(managedClass);
    if (klass == nullptr) {
        return 0;
    }
    // An instance such as List<int> is known by its type code.
    if (mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST) {
        return 1;
    }
    // Generic definitions carry the arity after a back-quote in their name.
    const char* name = mono_class_get_name(klass);
    // A definition has no such type code, so its name decides: "List`1" has one type parameter,
    // "Dictionary`2" two.
    return name != nullptr && std::strchr(name, '`') != nullptr ? 1 : 0;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(classShapeQueryThree)(ManagedClass* managedClass) {
    return managedClass != nullptr &&
                   (mono_class_get_flags(as<MonoClass>(managedClass)) & MONO_TYPE_ATTR_INTERFACE) != 0
               ? 1
               : 0;
}

// ---- Arrays ----

VIREO_MANAGED_EXPORT ManagedArray*
VIREO_MANAGED_FUNCTION(newArray)(ManagedDomain* domain, ManagedClass* elementClass, uintptr_t length) {
    if (elementClass == nullptr) {
        return nullptr;
    }
    MonoDomain* target = domain != nullptr ? as<MonoDomain>(domain) : currentOrRootDomain();
    // The length counts elements, and these start out as zero or null. A length of 0 gives an
    // empty array, not null.
    return as<ManagedArray>(mono_array_new(target, as<MonoClass>(elementClass), length));
}

VIREO_MANAGED_EXPORT ManagedArray* VIREO_MANAGED_FUNCTION(newArrayWithBounds)(ManagedDomain* domain,
                                                                              ManagedClass* arrayClass,
                                                                              uintptr_t* lengths,
                                                                              intptr_t* lowerBounds) {
    // A missing list of lower bounds is allowed and means that every dimension starts at 0; the
    // lengths are needed.
    if (arrayClass == nullptr || lengths == nullptr) {
        return nullptr;
    }
    MonoDomain* target = domain != nullptr ? as<MonoDomain>(domain) : currentOrRootDomain();
    // Takes the array class, as from getArrayClass, where newArray takes the element class. Both
    // lists are read with one entry for each dimension of that class.
    return as<ManagedArray>(mono_array_new_full(target, as<MonoClass>(arrayClass), lengths, lowerBounds));
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getArrayClass)(ManagedClass* elementClass,
                                                                         uint32_t rank) {
    return elementClass != nullptr ? as<ManagedClass>(mono_array_class_get(as<MonoClass>(elementClass), rank))
                                   : nullptr;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(classShapeQueryFour)(ManagedClass* managedClass) {
    // Answers whether the class is declared inside another one; getNestingClass returns that other
    // class.
    return managedClass != nullptr && mono_class_get_nesting_type(as<MonoClass>(managedClass)) != nullptr ? 1
                                                                                                          : 0;
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(newObject)(ManagedDomain* domain,
                                                                      ManagedClass* managedClass) {
    if (managedClass == nullptr) {
        return nullptr;
    }
    MonoDomain* target = domain != nullptr ? as<MonoDomain>(domain) : currentOrRootDomain();
    // As with newObjectFromRuntimeRecord, the fields are zero and no constructor has run.
    return as<ManagedObject>(mono_object_new(target, as<MonoClass>(managedClass)));
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getArrayElementSize)(ManagedClass* elementClass) {
    // Takes the class of the elements: 4 for int, and the size of a pointer for a reference class.
    return elementClass != nullptr ? mono_class_array_element_size(as<MonoClass>(elementClass)) : 0;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getArrayClassElementSize)(ManagedClass* arrayClass) {
    // Answers the same question as getArrayElementSize, but starts from the array's class.
    return arrayClass != nullptr ? mono_array_element_size(as<MonoClass>(arrayClass)) : 0;
}

VIREO_MANAGED_EXPORT uintptr_t VIREO_MANAGED_FUNCTION(getArrayLength)(ManagedArray* array) {
    // The total over all dimensions: a 2 by 3 array gives 6.
    return array != nullptr ? mono_array_length(as<MonoArray>(array)) : 0;
}

VIREO_MANAGED_EXPORT char*
VIREO_MANAGED_FUNCTION(getArrayElementAddress)(ManagedArray* array, int32_t elementSize, uintptr_t index) {
    // The address is the start of the elements plus size times index: size 4 and index 3 lie 12
    // bytes in. The caller supplies the right element size and an index below getArrayLength. The
    // address holds while the array stays in place.
    return array != nullptr ? mono_array_addr_with_size(as<MonoArray>(array), elementSize, index) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreObjectClassHandle)() {
    return as<ManagedClass>(mono_get_object_class());
}

VIREO_MANAGED_EXPORT const char* VIREO_MANAGED_FUNCTION(getImageName)(ManagedImage* image) {
    return image != nullptr ? mono_image_get_name(as<MonoImage>(image)) : nullptr;
}

VIREO_MANAGED_EXPORT const char* VIREO_MANAGED_FUNCTION(getImageFileName)(ManagedImage* image) {
    return image != nullptr ? mono_image_get_filename(as<MonoImage>(image)) : nullptr;
}

// A thread may run managed code while it is attached to a domain.
VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(threadMayRunManagedCode)() {
    return mono_domain_get() != nullptr ? 1 : 0;
}

// ---- Types and fields ----

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getTypeCode)(ManagedType* type) {
    // One of Mono's MONO_TYPE codes. Zero for null is distinct from the code of every real type.
    return type != nullptr ? mono_type_get_type(as<MonoType>(type)) : 0;
}

VIREO_MANAGED_EXPORT char* VIREO_MANAGED_FUNCTION(getTypeName)(ManagedType* type) {
    // A new text that the caller releases with freeText, unlike getFieldName, whose text belongs
    // to the metadata.
    return type != nullptr ? mono_type_get_name(as<MonoType>(type)) : nullptr;
}

VIREO_MANAGED_EXPORT const char* VIREO_MANAGED_FUNCTION(getFieldName)(ManagedField* field) {
    return field != nullptr ? mono_field_get_name(as<MonoClassField>(field)) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getFieldParent)(ManagedField* field) {
    // The class that declares the field, which can be a base of the class it was looked up in.
    return field != nullptr ? as<ManagedClass>(mono_field_get_parent(as<MonoClassField>(field))) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedType* VIREO_MANAGED_FUNCTION(getFieldType)(ManagedField* field) {
    return field != nullptr ? as<ManagedType>(mono_field_get_type(as<MonoClassField>(field))) : nullptr;
}

VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(getFieldOffset)(ManagedField* field) {
    // Measured from the start of the object, so the object header is included.
    return field != nullptr ? mono_field_get_offset(as<MonoClassField>(field)) : 0;
}

VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(getFieldFlags)(ManagedField* field) {
    return field != nullptr ? mono_field_get_flags(as<MonoClassField>(field)) : 0;
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(getFieldValue)(ManagedObject* object, ManagedField* field,
                                                                void* out) {
    if (object != nullptr && field != nullptr && out != nullptr) {
        // Copies the field's value to out, which must have room for it. For a reference field that
        // is one object pointer.
        mono_field_get_value(as<MonoObject>(object), as<MonoClassField>(field), out);
    }
}

// ---- Signatures ----

// A signature that cannot be loaded leaves a loader error for the calling thread to take.
VIREO_MANAGED_EXPORT ManagedSignature* VIREO_MANAGED_FUNCTION(getMethodSignature)(ManagedMethod* method) {
    if (method == nullptr) {
        return nullptr;
    }
    MonoMethodSignature* signature = mono_method_signature(as<MonoMethod>(method));
    // The error is built just on failure, so a success leaves an older pending error untouched.
    if (signature == nullptr) {
        MonoClass* owner = mono_method_get_class(as<MonoMethod>(method));
        std::string text = "The signature of method '";
        text += mono_method_get_name(as<MonoMethod>(method));
        text += "' of class '";
        const char* namespaceText = owner != nullptr ? mono_class_get_namespace(owner) : "";
        // The dot belongs to the namespace: "Game" and "Player" give 'Game.Player', while a class
        // without a namespace gives 'Player' alone.
        if (namespaceText != nullptr && namespaceText[0] != '\0') {
            text += namespaceText;
            text += '.';
        }
        text += owner != nullptr ? mono_class_get_name(owner) : "";
        text += "' could not be loaded";
        // Stays with this thread until takeLoaderError, the next failure or prepareReloadThird.
        // The caller sees null and is expected to ask on the same thread.
        setPendingLoaderError(std::move(text));
    }
    return as<ManagedSignature>(signature);
}

VIREO_MANAGED_EXPORT ManagedType* VIREO_MANAGED_FUNCTION(nextParameterType)(ManagedSignature* signature,
                                                                            void** iterator) {
    if (signature == nullptr) {
        return nullptr;
    }
    // The iterator starts as null, as for nextField. The implicit "this" is not listed, see
    // signatureHasThis.
    return as<ManagedType>(mono_signature_get_params(as<MonoMethodSignature>(signature), iterator));
}

VIREO_MANAGED_EXPORT ManagedType* VIREO_MANAGED_FUNCTION(getReturnType)(ManagedSignature* signature) {
    return signature != nullptr
               ? as<ManagedType>(mono_signature_get_return_type(as<MonoMethodSignature>(signature)))
               : nullptr;
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getTypeClass)(ManagedType* type) {
    return type != nullptr ? as<ManagedClass>(mono_class_from_mono_type(as<MonoType>(type))) : nullptr;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(signatureHasThis)(ManagedSignature* signature) {
    // An instance method takes its object as a hidden first argument, which getParameterCount
    // leaves out.
    return signature != nullptr && mono_signature_is_instance(as<MonoMethodSignature>(signature)) ? 1 : 0;
}

// Abstract methods are left out of look-ups by name, except those of interfaces (an implementation is
// then found through resolveVirtualMethod).
VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(methodPropertyExcludes)(ManagedMethod* method) {
    uint32_t implementationFlags = 0;
    // Works as a pair with methodPropertyReadmits. A method is skipped when this answers 1 and the
    // other 0: an abstract class method gives 1 and 0, an interface method 1 and 1, a concrete
    // class method 0 and 0.
    return method != nullptr && (mono_method_get_flags(as<MonoMethod>(method), &implementationFlags) &
                                 MONO_METHOD_ATTR_ABSTRACT) != 0
               ? 1
               : 0;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(methodPropertyReadmits)(ManagedMethod* method) {
    if (method == nullptr) {
        return 0;
    }
    MonoClass* owner = mono_method_get_class(as<MonoMethod>(method));
    // Looks at the declaring class alone, so each method of an interface answers 1, abstract or
    // not.
    return owner != nullptr && (mono_class_get_flags(owner) & MONO_TYPE_ATTR_INTERFACE) != 0 ? 1 : 0;
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(takeLoaderError)(int32_t reserved,
                                                                  ManagedLoaderError** cell) {
    (void)reserved;
    // Without a cell the error stays pending and is not lost.
    if (cell == nullptr) {
        return;
    }
    *cell = t_pendingLoaderError;
    // The caller owns the record from here. Clearing the slot keeps a later setPendingLoaderError
    // on this thread from deleting it under the caller.
    t_pendingLoaderError = nullptr;
}

// Consumes the error; the exception is the core library's missing-method exception with its text.
VIREO_MANAGED_EXPORT ManagedObject*
VIREO_MANAGED_FUNCTION(loaderErrorToException)(ManagedLoaderError* error) {
    // The text is copied because the record is deleted before the exception is made. A null error
    // still gives an exception, with a general text.
    const std::string text = error != nullptr ? error->text : std::string("A method could not be loaded");
    delete error;
    return as<ManagedObject>(
        mono_exception_from_name_msg(mono_get_corlib(), "System", "MissingMethodException", text.c_str()));
}

// ---- Attributes ----

VIREO_MANAGED_EXPORT ManagedAttributes*
VIREO_MANAGED_FUNCTION(getClassAttributes)(ManagedClass* managedClass) {
    // Null when the class has no attributes. The result is released with freeAttributes, as are
    // those of the method and field variants.
    return managedClass != nullptr
               ? as<ManagedAttributes>(mono_custom_attrs_from_class(as<MonoClass>(managedClass)))
               : nullptr;
}

VIREO_MANAGED_EXPORT ManagedAttributes* VIREO_MANAGED_FUNCTION(getMethodAttributes)(ManagedMethod* method) {
    // Looks at the method given, so attributes on a base method that it overrides have to be asked
    // for separately.
    return method != nullptr ? as<ManagedAttributes>(mono_custom_attrs_from_method(as<MonoMethod>(method)))
                             : nullptr;
}

VIREO_MANAGED_EXPORT ManagedAttributes* VIREO_MANAGED_FUNCTION(getFieldAttributes)(ManagedClass* managedClass,
                                                                                   ManagedField* field) {
    if (managedClass == nullptr || field == nullptr) {
        return nullptr;
    }
    // Mono wants the class next to the field, so both are required.
    return as<ManagedAttributes>(
        mono_custom_attrs_from_field(as<MonoClass>(managedClass), as<MonoClassField>(field)));
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(hasAttribute)(ManagedAttributes* attributes,
                                                                  ManagedClass* attributeClass) {
    // The null result of the functions above may be passed straight in and means "no".
    if (attributes == nullptr || attributeClass == nullptr) {
        return 0;
    }
    return mono_custom_attrs_has_attr(as<MonoCustomAttrInfo>(attributes), as<MonoClass>(attributeClass)) ? 1
                                                                                                         : 0;
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(freeAttributes)(ManagedAttributes* attributes) {
    if (attributes != nullptr) {
        mono_custom_attrs_free(as<MonoCustomAttrInfo>(attributes));
    }
}

// ---- Collector handles and object walks ----

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(getGcHandleTarget)(uint32_t handle) {
    // Zero is never a valid handle, since it is what the creating functions return for a null
    // object. A weak handle gives null once its object has been collected.
    return handle != 0 ? as<ManagedObject>(mono_gchandle_get_target(handle)) : nullptr;
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(releaseGcHandle)(uint32_t handle) {
    if (handle != 0) {
        // After this the number may be given out again for another object, so it must not be used
        // or released a second time.
        mono_gchandle_free(handle);
    }
}

VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(newWeakGcHandle)(ManagedObject* object,
                                                                      int32_t trackResurrection) {
    // A weak handle does not keep its object alive. With trackResurrection set it still finds the
    // object while its finalizer is pending or running; otherwise it is cleared before that.
    return object != nullptr ? mono_gchandle_new_weakref(as<MonoObject>(object), trackResurrection != 0) : 0;
}

VIREO_MANAGED_EXPORT ManagedObjectWalk*
VIREO_MANAGED_FUNCTION(beginObjectWalk)(ManagedClass* filterClass, int32_t capacity,
                                        ManagedObjectWalkCallback callback, void* userData) {
    auto* walk = new ManagedObjectWalk();
    walk->filterClass = as<MonoClass>(filterClass);
    // Zero and negative capacities become 1. The check comes before the conversion, as -1
    // converted to size_t would be a huge batch size.
    walk->capacity = capacity > 0 ? static_cast<size_t>(capacity) : 1;
    walk->callback = callback;
    walk->userData = userData;
    return walk;
}

// The heap walk runs with the world stopped, so it only collects; a full collection first leaves the live
// objects where they stay while the batches are handed out.
VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(walkFromRoots)(ManagedObjectWalk* walk) {
    if (walk == nullptr) {
        return;
    }
    collectOnceFinalizerThreadSettled(mono_gc_max_generation());
    // The collection may have woken the finalizer thread, and the walk stops the world again.
    settleFinalizerThreadBeforeCollection();
    // Visits the objects on the heap one after another and does not trace references. The roots
    // matter through the collection before it, which has removed what they no longer reach.
    mono_gc_walk_heap(0, collectWalkObject, walk);
    // The world runs again here, so the callback may call back into the runtime.
    deliverWalkObjects(walk);
}

// The objects that one object refers to through its instance fields (or its elements, for an array of
// references) and that match the walk's filter.
VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(walkFromObject)(ManagedObject* object,
                                                                 ManagedObjectWalk* walk) {
    if (object == nullptr || walk == nullptr) {
        return;
    }
    MonoObject* monoObject = as<MonoObject>(object);
    MonoClass* klass = mono_object_get_class(monoObject);
    if (mono_class_get_rank(klass) > 0) {
        MonoClass* element = mono_class_get_element_class(klass);
        // Arrays of value types are left out, also when their elements are structs with references
        // inside.
        if (!mono_class_is_valuetype(element)) {
            MonoArray* array = as<MonoArray>(monoObject);
            const uintptr_t length = mono_array_length(array);
            // The length spans all dimensions and the elements lie in one block, so this single
            // loop also covers arrays with several dimensions.
            for (uintptr_t i = 0; i < length; ++i) {
                addWalkObject(walk, *reinterpret_cast<MonoObject**>(
                                        mono_array_addr_with_size(array, sizeof(MonoObject*), i)));
            }
        }
    } else {
        // Mono lists the fields that a class declares itself, so the bases are visited one by one.
        // The iterator is reset for each class.
        for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current)) {
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(current, &iterator)) {
                // Static fields belong to the class and not to this object. Struct fields are not
                // references and are skipped, along with what they contain.
                if ((mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0 ||
                    !mono_type_is_reference(mono_field_get_type(field))) {
                    continue;
                }
                MonoObject* value = nullptr;
                // The field holds an object pointer, so Mono writes that pointer into value. A
                // null field leaves null there, and addWalkObject ignores it.
                mono_field_get_value(monoObject, field, &value);
                addWalkObject(walk, value);
            }
        }
    }
    // No collection is started here, so unlike walkFromRoots this does not wait for the finalizer
    // thread.
    deliverWalkObjects(walk);
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(endObjectWalk)(ManagedObjectWalk* walk) {
    // The user pointer in the record belongs to the engine and is not released. Null is accepted.
    delete walk;
}

// ---- Built-in classes of the core library ----

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreStringClass)() {
    // This and the following functions return classes that the runtime has looked up in its core
    // library while starting, so they mean something once initializeRootDomain has succeeded.
    return as<ManagedClass>(mono_get_string_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreArrayClass)() {
    return as<ManagedClass>(mono_get_array_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreExceptionClass)() {
    return as<ManagedClass>(mono_get_exception_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreInt32Class)() {
    return as<ManagedClass>(mono_get_int32_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreSingleClass)() {
    return as<ManagedClass>(mono_get_single_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreBooleanClass)() {
    return as<ManagedClass>(mono_get_boolean_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreByteClass)() {
    return as<ManagedClass>(mono_get_byte_class());
}

VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(newGcHandle)(ManagedObject* object, int32_t pinned) {
    // Keeps the object alive until releaseGcHandle. A pinned handle also keeps it at its address,
    // which native code needs while it holds a pointer into it.
    return object != nullptr ? mono_gchandle_new(as<MonoObject>(object), pinned != 0) : 0;
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreEnumClass)() {
    return as<ManagedClass>(mono_get_enum_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreVoidClass)() {
    return as<ManagedClass>(mono_get_void_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreIntPtrClass)() {
    return as<ManagedClass>(mono_get_intptr_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreDoubleClass)() {
    return as<ManagedClass>(mono_get_double_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreCharClass)() {
    return as<ManagedClass>(mono_get_char_class());
}
VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getCoreInt64Class)() {
    return as<ManagedClass>(mono_get_int64_class());
}

// The managed method whose code holds the address, as a text (null when none); freed with freeText.
VIREO_MANAGED_EXPORT char* VIREO_MANAGED_FUNCTION(describeCodeAddress)(void* address) {
    return address != nullptr ? mono_pmip(address) : nullptr;
}

// ---- Field and property access ----

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setFieldValue)(ManagedObject* object, ManagedField* field,
                                                                void* value) {
    if (object != nullptr && field != nullptr) {
        // The value is passed as invokeMethod takes arguments: the address of the data for a value
        // type, but the object pointer itself for a reference. getFieldValue differs, as there out
        // is the address of the pointer.
        mono_field_set_value(as<MonoObject>(object), as<MonoClassField>(field), value);
    }
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(getStaticFieldValue)(ManagedRuntimeRecord* record,
                                                                      ManagedField* field, void* out) {
    if (record != nullptr && field != nullptr && out != nullptr) {
        // Static fields have separate storage in each domain, so the record, not the class,
        // selects which copy is read.
        mono_field_static_get_value(as<MonoVTable>(record), as<MonoClassField>(field), out);
    }
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setStaticFieldValue)(ManagedRuntimeRecord* record,
                                                                      ManagedField* field, void* value) {
    if (record != nullptr && field != nullptr) {
        // Takes the value in the same form as setFieldValue.
        mono_field_static_set_value(as<MonoVTable>(record), as<MonoClassField>(field), value);
    }
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(getFieldValueObject)(ManagedDomain* domain,
                                                                                ManagedField* field,
                                                                                ManagedObject* object) {
    // The object may be null, which is right for a static field.
    if (field == nullptr) {
        return nullptr;
    }
    MonoDomain* target = domain != nullptr ? as<MonoDomain>(domain) : currentOrRootDomain();
    // Always answers with an object: a value type is boxed into a new one, and a reference field
    // gives the object it refers to.
    return as<ManagedObject>(
        mono_field_get_value_object(target, as<MonoClassField>(field), as<MonoObject>(object)));
}

VIREO_MANAGED_EXPORT ManagedProperty* VIREO_MANAGED_FUNCTION(findPropertyByName)(ManagedClass* managedClass,
                                                                                 const char* name) {
    if (managedClass == nullptr || name == nullptr) {
        return nullptr;
    }
    return as<ManagedProperty>(mono_class_get_property_from_name(as<MonoClass>(managedClass), name));
}

VIREO_MANAGED_EXPORT ManagedMethod* VIREO_MANAGED_FUNCTION(getPropertyGetMethod)(ManagedProperty* property) {
    // Null for a property that can only be written; getPropertySetMethod answers null for one that
    // can only be read.
    return property != nullptr ? as<ManagedMethod>(mono_property_get_get_method(as<MonoProperty>(property)))
                               : nullptr;
}

VIREO_MANAGED_EXPORT ManagedMethod* VIREO_MANAGED_FUNCTION(getPropertySetMethod)(ManagedProperty* property) {
    return property != nullptr ? as<ManagedMethod>(mono_property_get_set_method(as<MonoProperty>(property)))
                               : nullptr;
}

VIREO_MANAGED_EXPORT ManagedProperty* VIREO_MANAGED_FUNCTION(nextProperty)(ManagedClass* managedClass,
                                                                           void** iterator) {
    return managedClass != nullptr
               ? as<ManagedProperty>(mono_class_get_properties(as<MonoClass>(managedClass), iterator))
               : nullptr;
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(collectGarbage)(int32_t generation) {
    // Waits for the finalizer thread like the collections at shut-down, so the call can take
    // longer than the collection itself.
    collectOnceFinalizerThreadSettled(generation);
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getMaxGcGeneration)() {
    return mono_gc_max_generation();
}

VIREO_MANAGED_EXPORT const char* VIREO_MANAGED_FUNCTION(getPropertyName)(ManagedProperty* property) {
    return property != nullptr ? mono_property_get_name(as<MonoProperty>(property)) : nullptr;
}

// ---- More class queries ----

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(nextInterface)(ManagedClass* managedClass,
                                                                         void** iterator) {
    // Uses the iterator cell in the same way as nextField.
    return managedClass != nullptr
               ? as<ManagedClass>(mono_class_get_interfaces(as<MonoClass>(managedClass), iterator))
               : nullptr;
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(nextNestedClass)(ManagedClass* managedClass,
                                                                           void** iterator) {
    return managedClass != nullptr
               ? as<ManagedClass>(mono_class_get_nested_types(as<MonoClass>(managedClass), iterator))
               : nullptr;
}

VIREO_MANAGED_EXPORT ManagedClass* VIREO_MANAGED_FUNCTION(getNestingClass)(ManagedClass* managedClass) {
    return managedClass != nullptr
               ? as<ManagedClass>(mono_class_get_nesting_type(as<MonoClass>(managedClass)))
               : nullptr;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getClassRank)(ManagedClass* managedClass) {
    // Zero for a class that is no array, 1 for int[] and 2 for int[,]. getClassKind relies on the
    // same number.
    return managedClass != nullptr ? mono_class_get_rank(as<MonoClass>(managedClass)) : 0;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(isDelegateClass)(ManagedClass* managedClass) {
    return managedClass != nullptr && mono_class_is_delegate(as<MonoClass>(managedClass)) ? 1 : 0;
}

VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(getClassTypeToken)(ManagedClass* managedClass) {
    // Identifies the class within its own image; the same number in another image means another
    // class.
    return managedClass != nullptr ? mono_class_get_type_token(as<MonoClass>(managedClass)) : 0;
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(isInstanceOf)(ManagedObject* object,
                                                                         ManagedClass* managedClass) {
    if (object == nullptr || managedClass == nullptr) {
        return nullptr;
    }
    // Returns the object itself when it fits and null when it does not, so the result doubles as a
    // checked cast. Interfaces are considered.
    return as<ManagedObject>(mono_object_isinst(as<MonoObject>(object), as<MonoClass>(managedClass)));
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(cloneObject)(ManagedObject* object) {
    // A shallow copy: both objects refer to the same objects through their reference fields.
    return object != nullptr ? as<ManagedObject>(mono_object_clone(as<MonoObject>(object))) : nullptr;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getObjectHash)(ManagedObject* object) {
    // The hash of the object's identity. An override of GetHashCode is not called.
    return object != nullptr ? mono_object_hash(as<MonoObject>(object)) : 0;
}

VIREO_MANAGED_EXPORT ManagedString* VIREO_MANAGED_FUNCTION(objectToString)(ManagedObject* object,
                                                                           ManagedObject** exception) {
    if (object == nullptr) {
        return nullptr;
    }
    // Runs the managed ToString, which may throw; the exception cell then receives the exception,
    // as in invokeMethod.
    return as<ManagedString>(
        mono_object_to_string(as<MonoObject>(object), reinterpret_cast<MonoObject**>(exception)));
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getTypeSize)(ManagedType* type, int32_t* alignment) {
    // Mono fills this in; for a null type both size and alignment are reported as 0.
    int align = 0;
    const int size = type != nullptr ? mono_type_size(as<MonoType>(type), &align) : 0;
    if (alignment != nullptr) {
        *alignment = align;
    }
    return size;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(isTypeByReference)(ManagedType* type) {
    // True for a parameter passed by reference, such as "ref int", and not for a class type; that
    // is what isTypeReference asks.
    return type != nullptr && mono_type_is_byref(as<MonoType>(type)) ? 1 : 0;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(isTypeReference)(ManagedType* type) {
    return type != nullptr && mono_type_is_reference(as<MonoType>(type)) ? 1 : 0;
}

VIREO_MANAGED_EXPORT uint32_t
VIREO_MANAGED_FUNCTION(getSignatureCallConvention)(ManagedSignature* signature) {
    return signature != nullptr ? mono_signature_get_call_conv(as<MonoMethodSignature>(signature)) : 0;
}

VIREO_MANAGED_EXPORT uint32_t VIREO_MANAGED_FUNCTION(getMethodToken)(ManagedMethod* method) {
    return method != nullptr ? mono_method_get_token(as<MonoMethod>(method)) : 0;
}

VIREO_MANAGED_EXPORT ManagedObject*
VIREO_MANAGED_FUNCTION(boxValue)(ManagedDomain* domain, ManagedClass* managedClass, void* value) {
    if (managedClass == nullptr || value == nullptr) {
        return nullptr;
    }
    MonoDomain* target = domain != nullptr ? as<MonoDomain>(domain) : currentOrRootDomain();
    // Copies as many bytes from value as the class needs into a new object, so the caller's memory
    // can go afterwards.
    return as<ManagedObject>(mono_value_box(target, as<MonoClass>(managedClass), value));
}

// ---- Exceptions ----

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(newArgumentException)(const char* argumentName,
                                                                                 const char* message) {
    // Like the other functions of this group, it creates the exception and leaves raising it to
    // raiseException.
    return as<ManagedObject>(mono_get_exception_argument(argumentName, message));
}

VIREO_MANAGED_EXPORT ManagedObject*
VIREO_MANAGED_FUNCTION(newArgumentNullException)(const char* argumentName) {
    return as<ManagedObject>(mono_get_exception_argument_null(argumentName));
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(newNullReferenceException)() {
    return as<ManagedObject>(mono_get_exception_null_reference());
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(newIndexOutOfRangeException)() {
    return as<ManagedObject>(mono_get_exception_index_out_of_range());
}

VIREO_MANAGED_EXPORT ManagedObject*
VIREO_MANAGED_FUNCTION(newInvalidOperationException)(const char* message) {
    return as<ManagedObject>(mono_get_exception_invalid_operation(message));
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(newNotSupportedException)(const char* message) {
    return as<ManagedObject>(mono_get_exception_not_supported(message));
}

VIREO_MANAGED_EXPORT ManagedObject* VIREO_MANAGED_FUNCTION(newExceptionFromToken)(ManagedImage* image,
                                                                                  uint32_t typeToken) {
    // The token names the exception class within the given image, as getClassTypeToken reports it.
    return image != nullptr ? as<ManagedObject>(mono_exception_from_token(as<MonoImage>(image), typeToken))
                            : nullptr;
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(printUnhandledException)(ManagedObject* exception) {
    if (exception != nullptr) {
        mono_print_unhandled_exception(as<MonoObject>(exception));
    }
}

VIREO_MANAGED_EXPORT void
VIREO_MANAGED_FUNCTION(setUnhandledExceptionHook)(ManagedUnhandledExceptionHook hook, void* userData) {
    RuntimeLibraryState& s = state();
    // The hook and its pointer are stored before the forwarding function is installed, so it finds
    // them from its first call. A null hook leaves the forwarding function installed without
    // effect.
    s.unhandledHook = hook;
    s.unhandledUserData = userData;
    mono_install_unhandled_exception_hook(forwardUnhandledException, nullptr);
}

VIREO_MANAGED_EXPORT ManagedImage* VIREO_MANAGED_FUNCTION(getCoreLibraryImage)() {
    return as<ManagedImage>(mono_get_corlib());
}

// ---- Threads and collector regions ----

VIREO_MANAGED_EXPORT ManagedThread* VIREO_MANAGED_FUNCTION(getCurrentThread)() {
    return as<ManagedThread>(mono_thread_current());
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setMainThread)(ManagedThread* thread) {
    if (thread != nullptr) {
        mono_thread_set_main(as<MonoThread>(thread));
    }
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(isForeignThread)(ManagedThread* thread) {
    // Foreign threads are those that came from native code and were attached, as opposed to
    // threads that the runtime created.
    return thread != nullptr && mono_thread_is_foreign(as<MonoThread>(thread)) ? 1 : 0;
}

// Changing between collector regions may copy the calling thread's stack above the recorded position
// for the collector to scan. Under the address sanitizer that copy would read the callers' red zones, so
// the stack above this frame is unpoisoned first (the callers lose their stack checks until they return).
__attribute__((no_sanitize_address, noinline)) static void unpoisonStackAboveHere() {
#if defined(__SANITIZE_ADDRESS__)
    pthread_attr_t attributes;
    // Asks for the bounds of the running thread's stack. If that fails, nothing is changed.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* stackLow = nullptr;
        size_t stackSize = 0;
        if (pthread_attr_getstack(&attributes, &stackLow, &stackSize) == 0) {
            // The function is not inlined, so this is a frame of its own, just below the caller's:
            // everything from here upwards belongs to the callers.
            char* from = static_cast<char*>(__builtin_frame_address(0));
            // The reported address is the lowest one, and the stack grows downwards, so its upper
            // end is the address plus the size.
            char* top = static_cast<char*>(stackLow) + stackSize;
            // Code can run on another stack than the thread's own, for instance in a signal
            // handler. Without this test an address above the end would make the difference wrap
            // to a huge size.
            if (from < top) {
                __asan_unpoison_memory_region(from, static_cast<size_t>(top - from));
            }
        }
        // Releases what pthread_getattr_np stored in the attributes, also when the bounds could
        // not be read from them.
        pthread_attr_destroy(&attributes);
    }
#endif
}

VIREO_MANAGED_EXPORT __attribute__((no_sanitize_address)) void*
VIREO_MANAGED_FUNCTION(gcSafeRegionEnter)(void* stackData) {
    // Comes first in all four region functions, since the copy is made inside the Mono call. The
    // functions are also exempt from the sanitizer themselves, so their own frames add no red
    // zones.
    unpoisonStackAboveHere();
    // The returned cookie goes to gcSafeRegionLeave on the same thread. Between the two calls the
    // thread must not touch managed objects, as a collection may proceed without waiting for it.
    return mono_threads_enter_gc_safe_region(static_cast<void**>(stackData));
}

VIREO_MANAGED_EXPORT __attribute__((no_sanitize_address)) void
VIREO_MANAGED_FUNCTION(gcSafeRegionLeave)(void* cookie, void* stackData) {
    unpoisonStackAboveHere();
    mono_threads_exit_gc_safe_region(cookie, static_cast<void**>(stackData));
}

VIREO_MANAGED_EXPORT __attribute__((no_sanitize_address)) void*
VIREO_MANAGED_FUNCTION(gcUnsafeRegionEnter)(void* stackData) {
    unpoisonStackAboveHere();
    // The reverse change, for native code that is about to work with managed objects; its cookie
    // goes to gcUnsafeRegionLeave.
    return mono_threads_enter_gc_unsafe_region(static_cast<void**>(stackData));
}

VIREO_MANAGED_EXPORT __attribute__((no_sanitize_address)) void
VIREO_MANAGED_FUNCTION(gcUnsafeRegionLeave)(void* cookie, void* stackData) {
    unpoisonStackAboveHere();
    mono_threads_exit_gc_unsafe_region(cookie, static_cast<void**>(stackData));
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getGcCollectionCount)(int32_t generation) {
    return mono_gc_collection_count(generation);
}

VIREO_MANAGED_EXPORT int64_t VIREO_MANAGED_FUNCTION(getGcHeapSize)() {
    // The memory that the collector holds for its heap; getGcUsedSize reports how much of it
    // objects occupy.
    return mono_gc_get_heap_size();
}

VIREO_MANAGED_EXPORT int64_t VIREO_MANAGED_FUNCTION(getGcUsedSize)() {
    return mono_gc_get_used_size();
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(invokeFinalizers)() {
    return mono_gc_invoke_finalizers();
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(writeBarrierSetField)(ManagedObject* object,
                                                                       void* fieldAddress,
                                                                       ManagedObject* value) {
    // Stores the reference and also tells the collector. A plain store of a young object into an
    // old one could go unnoticed by a collection of the young generation, which would then free or
    // move the object while the field still points to it.
    mono_gc_wbarrier_set_field(as<MonoObject>(object), fieldAddress, as<MonoObject>(value));
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(writeBarrierSetArrayElement)(ManagedArray* array,
                                                                              void* elementAddress,
                                                                              ManagedObject* value) {
    // The variant for an element of an array of references; the address comes from
    // getArrayElementAddress.
    mono_gc_wbarrier_set_arrayref(as<MonoArray>(array), elementAddress, as<MonoObject>(value));
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(writeBarrierStore)(void* address, ManagedObject* value) {
    // For an address whose containing object the caller does not have at hand.
    mono_gc_wbarrier_generic_store(address, as<MonoObject>(value));
}

// ---- Further domains, assemblies and images ----

VIREO_MANAGED_EXPORT ManagedDomain* VIREO_MANAGED_FUNCTION(createDomain)(const char* friendlyName,
                                                                         const char* configurationFile) {
    // The const_casts are for Mono's signature. The new domain does not become the thread's
    // current one; setCurrentDomain does that.
    return as<ManagedDomain>(
        mono_domain_create_appdomain(const_cast<char*>(friendlyName), const_cast<char*>(configurationFile)));
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(unloadDomain)(ManagedDomain* domain) {
    // The root domain is refused, because it lives as long as the runtime and ends through
    // cleanupDomain.
    if (domain != nullptr && as<MonoDomain>(domain) != mono_get_root_domain()) {
        mono_domain_unload(as<MonoDomain>(domain));
    }
}

VIREO_MANAGED_EXPORT const char* VIREO_MANAGED_FUNCTION(getDomainFriendlyName)(ManagedDomain* domain) {
    return domain != nullptr ? mono_domain_get_friendly_name(as<MonoDomain>(domain)) : nullptr;
}

VIREO_MANAGED_EXPORT ManagedDomain* VIREO_MANAGED_FUNCTION(getDomainById)(int32_t id) {
    return as<ManagedDomain>(mono_domain_get_by_id(id));
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getDomainId)(ManagedDomain* domain) {
    // Null gives -1, which is no domain's number.
    return domain != nullptr ? mono_domain_get_id(as<MonoDomain>(domain)) : -1;
}

VIREO_MANAGED_EXPORT ManagedAssembly* VIREO_MANAGED_FUNCTION(openAssemblyFile)(const char* path,
                                                                               int32_t* status) {
    MonoImageOpenStatus openStatus = MONO_IMAGE_OK;
    MonoAssembly* assembly = path != nullptr ? mono_assembly_open(path, &openStatus) : nullptr;
    // A null path never reaches Mono, so the status would still say "ok"; an error is reported in
    // its place, to agree with the null result.
    if (status != nullptr) {
        *status =
            path != nullptr ? static_cast<int32_t>(openStatus) : static_cast<int32_t>(MONO_IMAGE_ERROR_ERRNO);
    }
    return as<ManagedAssembly>(assembly);
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(closeAssembly)(ManagedAssembly* assembly) {
    if (assembly != nullptr) {
        // Gives back one reference, in the manner of closeImage.
        mono_assembly_close(as<MonoAssembly>(assembly));
    }
}

VIREO_MANAGED_EXPORT const char* VIREO_MANAGED_FUNCTION(getAssemblyNameText)(ManagedAssembly* assembly) {
    if (assembly == nullptr) {
        return nullptr;
    }
    // The simple name without version or culture. It belongs to the assembly and is not freed by
    // the caller.
    return mono_assembly_name_get_name(mono_assembly_get_name(as<MonoAssembly>(assembly)));
}

VIREO_MANAGED_EXPORT ManagedAssembly* VIREO_MANAGED_FUNCTION(getImageAssembly)(ManagedImage* image) {
    return image != nullptr ? as<ManagedAssembly>(mono_image_get_assembly(as<MonoImage>(image))) : nullptr;
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(getImageTypeCount)(ManagedImage* image) {
    // Counts the rows of the type definition table, which include nested types and the "<Module>"
    // entry in the first row.
    return image != nullptr ? mono_image_get_table_rows(as<MonoImage>(image), MONO_TABLE_TYPEDEF) : 0;
}

VIREO_MANAGED_EXPORT_FULL_ONLY ManagedClass* VIREO_MANAGED_FUNCTION(getImageClassByIndex)(ManagedImage* image,
                                                                                          int32_t index) {
    // Valid indices run from 0 to getImageTypeCount - 1; all others give null.
    if (image == nullptr || index < 0 ||
        index >= mono_image_get_table_rows(as<MonoImage>(image), MONO_TABLE_TYPEDEF)) {
        return nullptr;
    }
    // A token carries its table in the top byte and the row below it, and rows count from 1. Index
    // 0 therefore becomes 0x02000001, the "<Module>" entry, and index 4 becomes 0x02000005.
    return as<ManagedClass>(
        mono_class_get(as<MonoImage>(image), MONO_TOKEN_TYPE_DEF | static_cast<uint32_t>(index + 1)));
}

// ---- Diagnostics of the runtime itself ----

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setTraceLevel)(const char* level) {
    mono_trace_set_level_string(level);
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setTraceMask)(const char* mask) {
    mono_trace_set_mask_string(mask);
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setLogHandler)(ManagedLogHandler handler, void* userData) {
    RuntimeLibraryState& s = state();
    // Stored before the forwarding function is installed, so the first message already finds its
    // handler.
    s.logHandler = handler;
    s.logUserData = userData;
    // A null handler does not restore Mono's own logging: once installed, forwardLog stays and
    // drops the messages.
    if (handler != nullptr) {
        mono_trace_set_log_handler(forwardLog, nullptr);
    }
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(setPrintHandlers)(ManagedPrintHandler standardOutput,
                                                                   ManagedPrintHandler standardError) {
    RuntimeLibraryState& s = state();
    s.printOut = standardOutput;
    s.printError = standardError;
    // Each stream is redirected by itself, so a null handler on the first call leaves that stream
    // with Mono. Clearing a handler later silences its stream, because the forwarding function
    // stays in place.
    if (standardOutput != nullptr) {
        mono_trace_set_print_handler(forwardPrintOut);
    }
    if (standardError != nullptr) {
        mono_trace_set_printerr_handler(forwardPrintError);
    }
}

VIREO_MANAGED_EXPORT char* VIREO_MANAGED_FUNCTION(getRuntimeBuildInfo)() {
    // A new text that the caller releases with freeText.
    return mono_get_runtime_build_info();
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(freeText)(void* text) {
    if (text != nullptr) {
        // For texts that Mono allocated, such as those from stringToUtf8, getTypeName and
        // describeCodeAddress. They have to go back to Mono's allocator, not to delete. Names that
        // belong to the metadata must not come here.
        mono_free(text);
    }
}

VIREO_MANAGED_EXPORT void VIREO_MANAGED_FUNCTION(registerLibraryMapping)(const char* library,
                                                                         const char* function,
                                                                         const char* target,
                                                                         const char* targetFunction) {
    // The null image makes the mapping apply to every assembly and not to a single one. A platform
    // call to function in library is then sent to targetFunction in target, so it has to be
    // registered before that call is first resolved.
    mono_dllmap_insert(nullptr, library, function, target, targetFunction);
}

VIREO_MANAGED_EXPORT int32_t VIREO_MANAGED_FUNCTION(isRuntimeShuttingDown)() {
    return mono_runtime_is_shutting_down() ? 1 : 0;
}

} // namespace vireo
