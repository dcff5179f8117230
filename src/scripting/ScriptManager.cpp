/*
 * Keeps the script assemblies, and the class tables derived from them, in step with the managed
 * runtime. A reload runs in two stages: the engine assembly is replaced first, after every managed
 * reference recorded here is dropped, then the project assemblies load and the class caches are
 * rebuilt. Entries of assemblyNames and images share an index, and look-ups depend on that
 * pairing. Process-wide pointers serve the runtime's native library callbacks and the creation of
 * managed objects by class id. The list of names and the set of script assets are also stored,
 * read and remapped by the transfer functions.
 */
#include "scripting/ScriptManager.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/paths/FileKind.h"
#include "core/paths/PathUtilities.h"
#include "core/strings/StringUtilities.h"
#include "core/time/Clock.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptRuntime.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"
#include "system/FileSystem.h"
#include "system/UnicodeConversion.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/ManagerTable.h"

#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace vireo {
namespace {

// Reports of assembly loads (shown in the console and logged).
constexpr DiagnosticFlags kAssemblyLoadReportFlags = 0x44;
// Full path names longer than this are stored and compared as empty texts.
// A stored object reference is two 32-bit words.
constexpr uint32_t kStoredReferenceBytes = 8;
// The stored version before the engine assembly took entry 0 of the name list.
constexpr int32_t kScriptManagerVersionWithNameSet = 1;
// The largest native library that the runtime may load from the plug-in folder.
constexpr uint64_t kNativeLibraryMaxBytes = 256u << 20;

// Two copies are kept: the setter changes only the pending one, and a manager's constructor copies
// it into the other, which the library callback reads. A folder set while a manager exists
// therefore has no effect on that manager.
char* g_pendingNativeLibraryFolder = nullptr;
char* g_nativeLibraryFolder = nullptr;
ManagedNativeLibraryResolver g_nativeLibraryResolver = nullptr;
ScriptComponentReleaseFunction g_scriptComponentRelease = nullptr;
ScriptReloadBackgroundStop g_scriptReloadBackgroundStop = nullptr;
// Borrowed pointer into the manager's classRuntimeRecords array, with its length beside it.
// Whatever resizes, clears or destroys that array must update both, or object creation by class id
// would read freed memory.
ManagedRuntimeRecord** g_classRuntimeRecords = nullptr;
size_t g_classRuntimeRecordCount = 0;

// The text must not be null. One byte more than the length is allocated and copied for the
// terminator, and the result is owned by the caller, who gives it back through
// scriptManagerFreeText so that the memory label matches.
char* scriptManagerCopyText(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(VIREO_MALLOC(kMemLabelScripting, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// Takes the pointer by reference and clears it, so calling it twice, or with a pointer that was
// never set, does nothing.
void scriptManagerFreeText(char*& text) {
    if (text != nullptr) {
        VIREO_FREE(kMemLabelScripting, text);
        text = nullptr;
    }
}

// Counts as absolute a leading slash of either kind or a colon as the second character, so "C:lib"
// is absolute as well as "/lib". The test for an empty name comes before name[1] is read, since
// that byte lies past the terminator.
bool scriptManagerIsAbsoluteName(const char* name) {
    return name[0] == '\\' || name[0] == '/' || (name[0] != '\0' && name[1] == ':');
}

// True when one of the name's parts, between '/' or '\\', is "..": such a name reaches outside the folder it
// is joined to.
bool scriptManagerNamesParentFolder(const char* name) {
    // The part under test runs from part up to c. For "a/../b" the first slash ends a part of 1
    // character, the second ends the 2 characters "..", and the answer is true; "..b" is one part
    // of 3 characters and passes. The terminator is handled like a separator, so a name that ends
    // in ".." is caught too.
    const char* part = name;
    for (const char* c = name;; ++c) {
        if (*c == '/' || *c == '\\' || *c == '\0') {
            if (c - part == 2 && part[0] == '.' && part[1] == '.') {
                return true;
            }
            if (*c == '\0') {
                return false;
            }
            part = c + 1;
        }
    }
}

// A null b equals an empty text. Sizes are compared before the bytes, so memcmp never reads past
// the shorter text, and the comparison is case-sensitive.
bool scriptManagerSameText(const String& a, const char* b) {
    const size_t length = b != nullptr ? std::strlen(b) : 0;
    return a.size() == length && std::memcmp(a.data(), b != nullptr ? b : "", length) == 0;
}

} // namespace

// ---- runtime callbacks --------------------------------------------------------------------------------

void setScriptNativeLibraryFolder(const String& folder) {
    // The old text goes first, so an empty folder means that no folder is pending.
    scriptManagerFreeText(g_pendingNativeLibraryFolder);
    if (!folder.empty()) {
        g_pendingNativeLibraryFolder = scriptManagerCopyText(folder.c_str());
    }
}

// Only stored here; the constructor of ScriptManager hands it to the runtime, so it has to be set
// before the manager is created.
void setScriptNativeLibraryResolver(ManagedNativeLibraryResolver resolver) {
    g_nativeLibraryResolver = resolver;
}

// Called at the very start of a reload, before any component or managed pointer is released. Null
// means there is nothing to stop.
void setScriptReloadBackgroundStop(ScriptReloadBackgroundStop stop) {
    g_scriptReloadBackgroundStop = stop;
}

// Applied to each live script component during a reload. While it is null the components are left
// as they are.
void setScriptComponentReleaseFunction(ScriptComponentReleaseFunction function) {
    g_scriptComponentRelease = function;
}

// Runtime callback that turns a library name from a script into a path in the library folder and
// opens it. A null result tells the runtime that this name gave no library.
void* openDynamicLibraryForRuntime(const char* name, int flags, char** error, void* userData) {
    (void)flags;
    (void)userData;
    if (name == nullptr || scriptManagerIsAbsoluteName(name)) {
        return nullptr;
    }
    const String path = joinPath(g_nativeLibraryFolder != nullptr ? g_nativeLibraryFolder : "", name);
    // Scripts name their native libraries; a name may not leave the game's library folder.
    if (scriptManagerNamesParentFolder(name)) {
        String message;
        formatString(message, "Could not load the native library '%s': its name leaves the library folder",
                     path.c_str());
        VIREO_REPORT_ERROR(message.c_str());
        return nullptr;
    }
    // A path with a separator is opened as it is, and the dynamic loader would wait for ever on a named
    // pipe in a library's place; a bare name is searched for in the system's library folders.
    // A missing file stays the loader's plain failure: the runtime tries several names for one library.
    if (path.find('/') != String::npos) {
        // The file is opened only to learn whether it is a regular file within the size limit, 256
        // * 1048576 = 268435456 bytes, so its descriptor is closed at once and dlopen opens the
        // path for itself.
        RegularFile file;
        String problem;
        const RegularFileStatus status = openRegularFile(path.c_str(), kNativeLibraryMaxBytes, file, problem);
        if (status == RegularFileStatus::kOpened) {
            ::close(file.descriptor);
        } else if (status != RegularFileStatus::kMissing) {
            String message;
            formatString(message, "Could not load the native library '%s': it %s", path.c_str(),
                         problem.c_str());
            VIREO_REPORT_ERROR(message.c_str());
            return nullptr;
        }
    }
    // Lazy binding puts off resolving functions until their first call, and local scope keeps this
    // library's symbols from satisfying references in libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr && error != nullptr) {
        logPrintf("Could not load the native library %s\n", path.c_str());
    }
    return library;
}

// Symbol callback paired with openDynamicLibraryForRuntime; library is a handle which that
// function returned. A null library or name gives null without a call to dlsym, which matters
// because a null handle can have a special meaning there.
void* findLibrarySymbolForRuntime(void* library, const char* name, char** error, void* userData) {
    (void)userData;
    void* address = library != nullptr && name != nullptr ? dlsym(library, name) : nullptr;
    if (address == nullptr && error != nullptr) {
        logPrintf("Could not find the native symbol %s\n", name != nullptr ? name : "");
    }
    return address;
}

void* closeDynamicLibraryForRuntime(void* library, void* userData) {
    (void)userData;
    if (library != nullptr) {
        dlclose(library);
    }
    return nullptr;
}

// Load check given to the runtime at each reload. It accepts a file only when its own folder is
// exactly one of the script search folders: with "/g/Managed" in the list, "/g/Managed/A.dll"
// passes and "/g/Managed/sub/A.dll" does not. With no list of folders everything is refused.
bool isAssemblyPathAllowed(const char* path) {
    String text(path != nullptr ? path : "");
    // loadAssemblyFromFile passes paths to the runtime with backslashes, so they are turned back
    // before the folder part is cut off and compared.
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    const String directory = scriptFullPathName(pathDirectory(text));
    bool allowed = false;
    if (const StringVector* folders = getAbsoluteScriptSearchDirectories()) {
        for (const String& folder : *folders) {
            if (folder.size() == directory.size() &&
                std::memcmp(folder.data(), directory.data(), folder.size()) == 0) {
                allowed = true;
                break;
            }
        }
    }
    logPrintf(allowed ? "Assembly load allowed: %s\n"
                      : "Assembly load refused (outside the script folders): %s\n",
              text.c_str());
    return allowed;
}

// ---- the manager ---------------------------------------------------------------------------------------

ScriptManager::ScriptManager(MemoryLabel label, ObjectCreationMode mode)
    : ScriptClassHandleHolder(label, mode), images(kMemLabelScripting),
      classRuntimeRecords(kMemLabelScripting), m_eventClasses{} {
    // Each entry of the runtime interface is tested before use here, so a runtime without these
    // two hooks still gets a manager.
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    if (api.setNativeLibraryResolver != nullptr) {
        api.setNativeLibraryResolver(g_nativeLibraryResolver);
    }
    // An already copied folder is kept; the copy is freed and cleared by the destructor, so the
    // next manager picks up whatever folder is pending by then.
    if (g_nativeLibraryFolder == nullptr && g_pendingNativeLibraryFolder != nullptr) {
        g_nativeLibraryFolder = scriptManagerCopyText(g_pendingNativeLibraryFolder);
    }
    if (api.setDynamicLibraryCallbacks != nullptr) {
        api.setDynamicLibraryCallbacks(openDynamicLibraryForRuntime, findLibrarySymbolForRuntime,
                                       closeDynamicLibraryForRuntime, nullptr);
    }
    resetClassTables();
}

ScriptManager::~ScriptManager() {
    // The shared pointer is cleared only when it points into this manager's own array, so
    // destroying one manager leaves a table published by another alone.
    if (g_classRuntimeRecords == classRuntimeRecords.data()) {
        g_classRuntimeRecords = nullptr;
        g_classRuntimeRecordCount = 0;
    }
    // The map's references; records that components or assets still hold outlive the manager.
    for (;;) {
        // Records are taken out one at a time under the lock and released after it is dropped. The
        // lock is thus not held while release runs, and the map is already consistent if that
        // release leads back to one of the record functions here.
        ScriptClassRecord* record = nullptr;
        {
            MutexLock hold(classRecordLock);
            if (classRecords.empty()) {
                break;
            }
            auto first = classRecords.begin();
            record = first->second;
            classRecords.erase(first);
        }
        if (record != nullptr) {
            record->release();
        }
    }
    scriptManagerFreeText(g_nativeLibraryFolder);
}

// Null both before the first load and after a failed one, since the slot exists then but holds
// null.
ManagedImage* ScriptManager::engineScriptImage() const {
    return images.empty() ? nullptr : images[kEngineAssemblyIndex];
}

// Looks in three places in turn: the core library, the manager's own list, then the assemblies the
// runtime has already loaded. It never loads an assembly. A null namespace is searched as the
// empty one, and null comes back whenever the assembly or its image is not there.
ManagedClass* ScriptManager::findClass(const char* className, const char* namespaceText,
                                       const char* assemblyName) {
    if (className == nullptr || assemblyName == nullptr) {
        return nullptr;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedImage* image = nullptr;
    if (std::strcmp(assemblyName, kCoreLibraryAssemblyName) == 0) {
        image = api.getCoreLibraryImage();
    } else {
        size_t index = 0;
        while (index < assemblyNames.size() && !scriptManagerSameText(assemblyNames[index], assemblyName)) {
            ++index;
        }
        if (index < assemblyNames.size()) {
            // Names can be known before their images are, because the list comes from stored data
            // while images grows only in loadAssemblies. A listed name without a slot ends the
            // search instead of falling through to the runtime.
            if (index >= images.size()) {
                return nullptr;
            }
            image = images[index];
        } else {
            String name(assemblyName);
            // The runtime's parser is given an assembly name, not a file name, so the file
            // extension is taken off first.
            if (pathExtension(name) == kAssemblyFileExtension) {
                name = pathWithoutExtension(name);
            }
            ManagedAssemblyName* parsed = api.newAssemblyName(nullptr);
            ManagedAssembly* assembly = nullptr;
            if (parsed != nullptr && api.parseAssemblyName(name.c_str(), parsed) != 0) {
                assembly = api.findLoadedAssembly(parsed);
            }
            // The parsed name is needed only for the search and is freed here whether or not an
            // assembly was found.
            if (parsed != nullptr) {
                api.freeAssemblyName(parsed);
            }
            if (assembly == nullptr) {
                return nullptr;
            }
            image = api.getAssemblyImage(assembly);
        }
    }
    if (image == nullptr) {
        return nullptr;
    }
    return api.findClassInImage(image, namespaceText != nullptr ? namespaceText : "", className);
}

// With quiet set, a missing class is an ordinary null result, which suits optional classes;
// otherwise it is also reported as an error. A missing engine image counts as a missing class.
ManagedClass* ScriptManager::findEngineClass(const char* className, const char* namespaceText, bool quiet) {
    ManagedImage* image = engineScriptImage();
    ManagedClass* managedClass = image != nullptr && className != nullptr
                                     ? getManagedRuntimeApi().findClassInImage(
                                           image, namespaceText != nullptr ? namespaceText : "", className)
                                     : nullptr;
    if (managedClass == nullptr && !quiet) {
        String message;
        formatString(message, "The engine script class %s.%s was not found",
                     namespaceText != nullptr ? namespaceText : "", className != nullptr ? className : "");
        VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
    }
    return managedClass;
}

ManagedClass* ScriptManager::findEngineNamespaceClass(const char* className, bool quiet) {
    return findEngineClass(className, kEngineScriptNamespace, quiet);
}

// Reverse of the index pairing: the result can be used with assemblyNames and assemblyPath. Null
// is answered before the loop, because slots of assemblies that are not loaded hold null and would
// match it.
int32_t ScriptManager::assemblyIndexOfImage(ManagedImage* image) const {
    if (image == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        if (images[i] == image) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// An index outside the list gives an empty path, so a caller may pass on the -1 of
// assemblyIndexOfImage.
String ScriptManager::assemblyPath(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= assemblyNames.size()) {
        return String();
    }
    return joinPath(kManagedAssemblyFolderName, assemblyNames[static_cast<size_t>(index)]);
}

// Marks by index what loadAssemblies should load. The engine entry is always marked, so that its
// absence shows up as a load failure, while project entries are marked only if their file exists.
// There is at least one bit, even for an empty list, so the engine entry can be written.
void ScriptManager::findAssembliesToLoad(DynamicArray<bool>& bits) const {
    bits.clear();
    bits.resize(assemblyNames.size() > 1 ? assemblyNames.size() : 1, false);
    bits[kEngineAssemblyIndex] = true;
    for (size_t i = kFirstProjectAssemblyIndex; i < assemblyNames.size(); ++i) {
        bits[i] = isRegularFile(assemblyPath(static_cast<int32_t>(i)));
    }
}

// Returns true when at least one marked assembly failed, not on success. A failure does not stop
// the loop, so the other assemblies still load. Only indexes present in both the name list and
// bits are visited.
bool ScriptManager::loadAssemblies(const DynamicArray<bool>& bits) {
    bool failed = false;
    bool engineLoaded = false;
    const size_t count = assemblyNames.size() < bits.size() ? assemblyNames.size() : bits.size();
    for (size_t i = 0; i < count; ++i) {
        if (!bits[i]) {
            if (i < images.size()) {
                // An unmarked entry keeps its slot but loses its image, so later indexes still
                // line up with assemblyNames.
                images[i] = nullptr;
            }
            continue;
        }
        if (images.size() <= i) {
            images.resize(i + 1, nullptr);
        }
        if (i < static_cast<size_t>(kFirstProjectAssemblyIndex)) {
            // An engine image that is already in place is kept. This lets the second stage of a
            // reload pass a set with the engine bit on without loading that assembly again or
            // running its start method twice.
            if (images[i] != nullptr) {
                continue;
            }
            engineLoaded = true;
        }
        images[i] = nullptr;
        const String path = assemblyPath(static_cast<int32_t>(i));
        ManagedAssembly* assembly = loadAssemblyFromFile(nullptr, 0, path.c_str());
        ManagedImage* image =
            assembly != nullptr ? getManagedRuntimeApi().getAssemblyImage(assembly) : nullptr;
        images[i] = image;
        if (image == nullptr) {
            failed = true;
            String message;
            formatString(message, "The script assembly %s could not be loaded", path.c_str());
            VIREO_REPORT(message.c_str(), kAssemblyLoadReportFlags, getInstanceId());
        }
    }
    // Run after the loop, when the engine image is in its slot, because the start method is looked
    // up through engineScriptImage.
    if (engineLoaded) {
        runEngineStartMethod();
    }
    return failed;
}

// Finds the start method by name in the freshly loaded engine assembly and invokes it without
// arguments. A missing class and a missing method both leave the handle empty and end in the same
// report.
void ScriptManager::runEngineStartMethod() {
    // Only a loaded engine assembly has a start method to run.
    if (engineScriptImage() == nullptr) {
        return;
    }
    ScriptMethodHandle handle = g_emptyScriptMethodHandle;
    if (ManagedClass* startup = findEngineNamespaceClass(kEngineStartupClassName, true)) {
        findMethodByName(handle, startup, kEngineStartMethodName, 0);
    }
    if (handle.isEmpty()) {
        VIREO_REPORT("The engine script assembly has no start method", kDiagnosticError, getInstanceId());
        return;
    }
    ScriptInvocationWithArguments invocation(handle);
    invocation.invokeNoArgs();
}

// The stages are strictly ordered. If the engine assembly fails, the project assemblies are not
// tried and the class tables stay empty; if only a project assembly fails, the caches are still
// built and the result code tells the two cases apart.
int32_t ScriptManager::reloadAssemblies() {
    const uint64_t start = getHighResolutionTicks();
    if (!unloadAndLoadEngineAssembly(start)) {
        return kReloadEngineAssemblyFailed;
    }
    return loadRemainingAssemblies(start);
}

// First stage of a reload: drops what native code holds of the old assemblies, prepares the
// runtime and loads the engine assembly alone. Returns false if that load failed, with the class
// tables reset.
bool ScriptManager::unloadAndLoadEngineAssembly(uint64_t startTicks) {
    (void)startTicks;
    logPrintf("Loading the script assemblies\n");
    if (g_scriptReloadBackgroundStop != nullptr) {
        g_scriptReloadBackgroundStop();
    }
    invokeScriptReloadHook(getInstanceId());
    // One report is enough however many images remain, and the reload goes on regardless; the
    // slots are cleared further down.
    for (ManagedImage* image : images) {
        if (image != nullptr) {
            VIREO_REPORT("Script assemblies are still loaded while the assemblies are reloaded",
                         kDiagnosticError, getInstanceId());
            break;
        }
    }
    // Ids are collected first and resolved one by one, so a component that disappears while an
    // earlier one is being released is skipped rather than reached through a stale pointer.
    DynamicArray<int32_t> componentIds(kMemLabelScripting);
    findInstanceIdsOfClass(kScriptComponentClassId, &componentIds, false);
    for (int32_t id : componentIds) {
        Object* component = findObjectByInstanceId(id);
        if (component != nullptr && g_scriptComponentRelease != nullptr) {
            g_scriptComponentRelease(component);
        }
    }
    // After the components, every remaining object loses its managed wrapper, since a wrapper from
    // the old assemblies must not be used once they are replaced.
    DynamicArray<Object*> live(kMemLabelScripting);
    findObjectsOfClass(kObjectClassId, &live, false);
    for (Object* object : live) {
        if (object->getScriptWrapper() != nullptr) {
            object->setScriptWrapper(nullptr);
        }
    }
    commonClasses() = CommonScriptClassTable{};
    m_eventClasses = ScriptEventClassTable{};
    // The slots are emptied but not removed. An engine slot that still held an old image would
    // make loadAssemblies skip the engine assembly.
    for (ManagedImage*& image : images) {
        image = nullptr;
    }

    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // Installed before the first load of the reload, so the check is in place for the engine
    // assembly as well as for those after it.
    api.setAssemblyLoadCheck(isAssemblyPathAllowed);
    api.prepareReloadFirst(0);
    api.prepareReloadSecond(0);
    api.prepareReloadThird(0);
    DynamicArray<bool> engineOnly(kMemLabelScripting);
    // Bits for the first two entries only, with just the engine's set, so loadAssemblies leaves
    // project entries beyond them untouched until the second stage.
    engineOnly.resize(2, false);
    engineOnly[kEngineAssemblyIndex] = true;
    const bool engineFailed = loadAssemblies(engineOnly);
    api.collectGarbage(api.getMaxGcGeneration());
    if (engineFailed) {
        // Leaves no engine image behind after a failure, so engine class look-ups give null until
        // a later reload succeeds.
        for (size_t i = 0; i < images.size() && i < static_cast<size_t>(kFirstProjectAssemblyIndex); ++i) {
            images[i] = nullptr;
        }
        resetClassTables();
        return false;
    }
    return true;
}

// Second stage, which relies on the engine assembly being loaded. The caches are filled after all
// images are in place, and startTicks comes from reloadAssemblies, so the logged time covers both
// stages.
int32_t ScriptManager::loadRemainingAssemblies(uint64_t startTicks) {
    DynamicArray<bool> bits(kMemLabelScripting);
    findAssembliesToLoad(bits);
    const bool failed = loadAssemblies(bits);
    cacheClassesAndInitialize();
    buildClassRuntimeRecords();
    // With a null list the call only counts instances. Finding some is reported but does not stop
    // or undo the load.
    if (findInstanceIdsOfClass(kScriptComponentClassId, nullptr, false) > 0) {
        VIREO_REPORT("Script components exist while the script assemblies are loaded", kDiagnosticError,
                     getInstanceId());
    }
    if (findInstanceIdsOfClass(ScriptAsset::kClassId, nullptr, false) > 0) {
        VIREO_REPORT("Script assets exist while the script assemblies are loaded", kDiagnosticError,
                     getInstanceId());
    }
    const uint64_t nanoseconds = ticksToNanoseconds(ticksElapsedSince(startTicks));
    // Nanoseconds times 1e-6 are milliseconds: 2500000 ns is logged as 2.500 ms.
    logPrintf("Script assemblies loaded in %.3f ms\n", static_cast<double>(nanoseconds) * 1e-6);
    return failed ? kReloadProjectAssemblyFailed : kReloadSucceeded;
}

// Fills the class pointers that native code uses and then calls the engine's initializer. The
// common classes come first because the float array class is made from one of them. Engine classes
// are looked up quietly, so one that is absent just stays null in the table.
void ScriptManager::cacheClassesAndInitialize() {
    cacheCommonScriptClasses(commonClasses());
    ScriptEventClassTable& events = m_eventClasses;
    events = ScriptEventClassTable{};
    events.enumeratorClass =
        findManagedClass(kCoreLibraryAssemblyName, kCoreEnumeratorNamespace, kCoreEnumeratorClassName);
    events.renderTargetClass = findEngineNamespaceClass(kRenderTargetClassName, true);
    events.networkStreamClass = findEngineNamespaceClass(kNetworkStreamClassName, true);
    events.netCallInfoClass = findEngineNamespaceClass(kNetCallInfoClassName, true);
    events.physicsContactClass = findEngineNamespaceClass(kPhysicsContactClassName, true);
    events.physics2DContactClass = findEngineNamespaceClass(kPhysics2DContactClassName, true);
    events.attributedMethodClass = findEngineNamespaceClass(kAttributedMethodClassName, true);
    events.imageEffectLowRangeAttributeClass =
        findEngineNamespaceClass(kImageEffectLowRangeAttributeName, true);
    events.imageEffectOpaqueStageAttributeClass =
        findEngineNamespaceClass(kImageEffectOpaqueStageAttributeName, true);
    if (commonClasses().singleClass != nullptr) {
        events.floatArrayClass = managedArrayClass(commonClasses().singleClass, 1);
    }
    if (ManagedClass* startup = findEngineNamespaceClass(kEngineStartupClassName, true)) {
        findMethodByName(events.initializerMethod, startup, kEngineInitializerMethodName, 1);
    }
    if (events.initializerMethod.isEmpty()) {
        return;
    }
    String folder = getBaseFolder();
    // The separator is added before the conversion, so it is turned round with the rest:
    // "/games/demo" becomes "\games\demo\". An empty folder stays empty instead of turning into a
    // lone separator.
    if (!folder.empty()) {
        folder += '/';
    }
    toBackslashes(folder);
    void* arguments[1] = {newManagedString(folder.c_str())};
    ManagedObject* exception = nullptr;
    invokeStaticManagedMethod(events.initializerMethod.method, arguments, &exception);
}

// Makes the table that newManagedObjectFromClassRuntimeRecord indexes by class id. The class id
// maps must be built first, as they give the table its size and its classes; ids without a managed
// class keep a null record.
void ScriptManager::buildClassRuntimeRecords() {
    buildClassIdMaps(*this);
    const DynamicArray<ManagedClass*>& table = classIdTable();
    classRuntimeRecords.clear();
    classRuntimeRecords.resize(table.size(), nullptr);
    // Published only after the resize, which may move the array's storage; the loop below then
    // fills the same storage in place.
    g_classRuntimeRecords = classRuntimeRecords.data();
    g_classRuntimeRecordCount = classRuntimeRecords.size();
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedDomain* domain = api.getDomain();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] != nullptr) {
            classRuntimeRecords[i] = api.getClassRuntimeRecord(domain, table[i]);
        }
    }
}

// Withdraws the shared table so that creation by class id returns null, and removes the diagnostic
// hook. The array itself is kept until the next build, reset or destruction.
bool ScriptManager::releaseClassRuntimeRecords() {
    g_classRuntimeRecords = nullptr;
    g_classRuntimeRecordCount = 0;
    setDiagnosticPreReportHook(nullptr);
    return true;
}

// Returns all class caches to their state before a load. It runs at construction and after a
// failed engine load, so look-ups yield null rather than classes of an assembly that is gone.
void ScriptManager::resetClassTables() {
    clearClassTables();
    classRuntimeRecords.clear();
    g_classRuntimeRecords = nullptr;
    g_classRuntimeRecordCount = 0;
    commonClasses() = CommonScriptClassTable{};
    m_eventClasses = ScriptEventClassTable{};
}

// Adds no reference: the pointer is good only while something else keeps the record alive. Use
// retainClassRecord to hold on to it.
ScriptClassRecord* ScriptManager::findClassRecord(int32_t keyHash) const {
    MutexLock hold(classRecordLock);
    auto found = classRecords.find(keyHash);
    return found != classRecords.end() ? found->second : nullptr;
}

// The first record for a key wins. The count is not raised, so a stored record's existing
// reference becomes the map's, which the destructor later releases; a record that found its slot
// taken is not stored and stays the caller's concern.
void ScriptManager::registerClassRecord(ScriptClassRecord* record) {
    if (record == nullptr) {
        return;
    }
    MutexLock hold(classRecordLock);
    ScriptClassRecord*& slot = classRecords[record->keyHash];
    if (slot == nullptr) {
        slot = record;
    }
}

// Removes a record that nobody but the map refers to. A count of 1 is the map's own reference; at
// 2 or more a user remains and the record stays.
void ScriptManager::dropUnusedClassRecord(int32_t keyHash) {
    ScriptClassRecord* record = nullptr;
    {
        // References found in the map are added under this lock, so a count of 1 seen here stays 1.
        MutexLock hold(classRecordLock);
        auto found = classRecords.find(keyHash);
        if (found == classRecords.end() || found->second == nullptr ||
            found->second->getReferenceCount() != 1) {
            return;
        }
        record = found->second;
        classRecords.erase(found);
    }
    // The entry is already gone and the lock dropped, so no other thread can find the record while
    // its last reference is released.
    record->release();
}

// Search and increment happen under one lock, so dropUnusedClassRecord cannot release the record
// between them. The caller owes one release for a non-null result.
ScriptClassRecord* ScriptManager::retainClassRecord(int32_t keyHash) {
    MutexLock hold(classRecordLock);
    auto found = classRecords.find(keyHash);
    if (found == classRecords.end() || found->second == nullptr) {
        return nullptr;
    }
    found->second->referenceCount.fetch_add(1, std::memory_order_acq_rel);
    return found->second;
}

// Finds or inserts in one locked step. If two threads bring a record for the same key, both get
// the one that was stored first, so the caller must go on with the returned record and not its
// own. A new record with count 1 leaves with 2, one for the map and one for the caller.
ScriptClassRecord* ScriptManager::enterClassRecord(ScriptClassRecord* record) {
    MutexLock hold(classRecordLock);
    ScriptClassRecord*& slot = classRecords[record->keyHash];
    if (slot == nullptr) {
        slot = record;
    }
    slot->referenceCount.fetch_add(1, std::memory_order_acq_rel);
    return slot;
}

// Removes the entry without releasing a reference. The pointer is compared because another record
// may hold the same key, and that one must stay registered.
void ScriptManager::forgetClassRecord(ScriptClassRecord* record) {
    MutexLock hold(classRecordLock);
    auto found = classRecords.find(record->keyHash);
    if (found != classRecords.end() && found->second == record) {
        classRecords.erase(found);
    }
}

// Returns the first live asset that match accepts. Ids whose object no longer resolves are erased
// on the way, so a search can shrink scriptAssets and must not run inside another loop over that
// set.
template <typename Match> ScriptAsset* ScriptManager::findScriptAsset(Match&& match) {
    for (auto it = scriptAssets.begin(); it != scriptAssets.end();) {
        Object* object = ObjectReference::resolve(*it);
        if (object == nullptr) {
            it = scriptAssets.erase(it);
            continue;
        }
        // The id may resolve to an object of an unrelated class, so the class is checked before
        // the cast.
        if (isDerivedFrom(object->getClassId(), ScriptAsset::kClassId) ||
            object->getClassId() == ScriptAsset::kClassId) {
            ScriptAsset* asset = static_cast<ScriptAsset*>(object);
            if (match(*asset)) {
                return asset;
            }
        }
        ++it;
    }
    return nullptr;
}

// Null is refused at the start because an asset without a class would otherwise match it.
ScriptAsset* ScriptManager::findScriptAssetByClass(ManagedClass* managedClass) {
    if (managedClass == nullptr) {
        return nullptr;
    }
    return findScriptAsset(
        [managedClass](ScriptAsset& asset) { return asset.scriptClass() == managedClass; });
}

// Compares the class name alone; when several namespaces or assemblies have a class of that name,
// the first asset in the set's order is returned. findScriptAssetByKey tells them apart.
ScriptAsset* ScriptManager::findScriptAssetByName(const char* className) {
    if (className == nullptr) {
        return nullptr;
    }
    return findScriptAsset(
        [className](ScriptAsset& asset) { return scriptManagerSameText(asset.className(), className); });
}

ScriptAsset* ScriptManager::findScriptAssetByKey(const char* className, const char* namespaceText,
                                                 const char* assemblyName) {
    return findScriptAsset([&](ScriptAsset& asset) {
        return matchesScriptAssetKey(asset, className, namespaceText, assemblyName);
    });
}

// ---- transfers -----------------------------------------------------------------------------------------

void transferObjectReferenceSetTypeTree(TypeTreeBuilder& builder, ScriptAssetIdSet& set,
                                        const char* fieldName) {
    builder.beginNode(fieldName, kVectorTypeName, &set, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    builder.beginNode(kArrayElementName, kScriptAssetReferenceTypeName, nullptr, 0);
    transferObjectReferenceTypeTree(builder, nullptr);
    builder.endNode();
    builder.endNodeVariableSize();
    builder.endNode();
}

// Replaces the set's contents. Repeated references in the data collapse into one, so the set may
// end up smaller than the stored count.
void transferObjectReferenceSetStreamRead(StreamReader& reader, ScriptAssetIdSet& set) {
    uint32_t count = 0;
    reader.transferElementCount(count, kStoredReferenceBytes);
    set.clear();
    for (uint32_t i = 0; i < count; ++i) {
        ObjectReference reference;
        transferObjectReferenceStreamRead(reader, reference);
        set.insert(reference.instanceId);
    }
}

// Same steps as the plain read, with the reader that swaps byte order; the two must stay alike,
// since they read one layout.
void transferObjectReferenceSetStreamReadSwapped(SwappedStreamReader& reader, ScriptAssetIdSet& set) {
    uint32_t count = 0;
    reader.transferElementCount(count, kStoredReferenceBytes);
    set.clear();
    for (uint32_t i = 0; i < count; ++i) {
        ObjectReference reference;
        transferObjectReferenceStreamReadSwapped(reader, reference);
        set.insert(reference.instanceId);
    }
}

// The count goes first because both readers need it before the elements. The references follow in
// the set's own order.
void transferObjectReferenceSetStreamWrite(StreamWriter& writer, ScriptAssetIdSet& set) {
    uint32_t count = static_cast<uint32_t>(set.size());
    writer.transferElementCount(count, kStoredReferenceBytes);
    for (int32_t id : set) {
        ObjectReference reference;
        reference.instanceId = id;
        transferObjectReferenceStreamWrite(writer, reference);
    }
}

// Reads data whose layout may differ from the present one. When the field is not entered, or no
// array is found in it, the set keeps its previous contents.
void transferObjectReferenceSetConvertingRead(ConvertingReader& reader, ScriptAssetIdSet& set,
                                              const char* fieldName) {
    if (!reader.beginFieldOrConvert(&set, fieldName, kVectorTypeName)) {
        return;
    }
    // Elements are read into an array first because the callbacks need a numbered place to write
    // to, which a set cannot offer.
    DynamicArray<ObjectReference> references(kMemLabelScripting);
    const bool found = transferArrayConvertingRead(
        reader, kScriptAssetReferenceTypeName, true,
        [&](uint32_t n) { references.resize(n, ObjectReference{}); },
        [&](uint32_t k) { transferObjectReferenceConvertingRead(reader, references[k]); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&references[k], reader); });
    reader.endField();
    if (found) {
        set.clear();
        for (const ObjectReference& reference : references) {
            set.insert(reference.instanceId);
        }
    }
}

// Builds a second set, since a member cannot be changed in place without breaking the set's order.
// Ids that map to the same value merge: if 5 and 9 both become 0, one entry is left.
void transferObjectReferenceSetRemap(ReferenceRemapper& remapper, ScriptAssetIdSet& set) {
    ScriptAssetIdSet remapped;
    for (int32_t id : set) {
        int32_t value = id;
        remapper.remapReference(value, 0);
        remapped.insert(value);
    }
    set.swap(remapped);
}

// Appends the stored names to out rather than replacing them, and returns false with out unchanged
// when the field was not entered.
bool transferStringSetConvertingRead(ConvertingReader& reader, StringVector& out, const char* fieldName) {
    StringVector stored;
    if (!reader.beginFieldOrConvert(&stored, fieldName, kStringSetTypeName)) {
        return false;
    }
    transferStringVectorConvertingRead(reader, stored);
    reader.endField();
    for (const String& name : stored) {
        out.pushBack(name);
    }
    return true;
}

// One description for every kind of transfer, with the branch chosen at compile time. The order of
// the fields, base class, assets, then names, is the storage order, so changing it changes the
// format.
template <typename Kind> void ScriptManager::transfer(Kind& kind) {
    ManagerBase::transfer(kind);
    kind.setVersion(kTransferVersion);
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        transferObjectReferenceSetTypeTree(kind, scriptAssets, kScriptManagerAssetsField);
    } else if constexpr (std::is_same_v<Kind, SwappedStreamReader>) {
        transferObjectReferenceSetStreamReadSwapped(kind, scriptAssets);
    } else if constexpr (std::is_same_v<Kind, StreamReader>) {
        transferObjectReferenceSetStreamRead(kind, scriptAssets);
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        transferObjectReferenceSetStreamWrite(kind, scriptAssets);
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        transferObjectReferenceSetConvertingRead(kind, scriptAssets, kScriptManagerAssetsField);
    } else {
        transferObjectReferenceSetRemap(kind, scriptAssets);
    }
    transferStringVectorField(kind, assemblyNames, kScriptManagerAssemblyNamesField);
    // Only the converting reader can meet an older layout, so the upgrade is compiled for it
    // alone. Older data has its engine and reserved entries overwritten, then gains the names of
    // the old set that the list lacks: if the list already has A and the set holds A and B, only B
    // is appended.
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.isVersionAtMost(kScriptManagerVersionWithNameSet)) {
            // With fewer than two entries there are no slots to overwrite, and the list is left as
            // read.
            if (assemblyNames.size() > 1) {
                assemblyNames[kEngineAssemblyIndex] = kEngineScriptAssemblyName;
                assemblyNames[kReservedAssemblyIndex] = String();
            }
            StringVector oldNames;
            transferStringSetConvertingRead(kind, oldNames, kScriptManagerOldAssemblySetField);
            for (const String& name : oldNames) {
                bool present = false;
                for (const String& existing : assemblyNames) {
                    if (existing == name) {
                        present = true;
                        break;
                    }
                }
                if (!present) {
                    assemblyNames.pushBack(name);
                }
            }
        }
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ScriptManager, ScriptManager::kClassName);

// ---- process-wide look-ups -----------------------------------------------------------------------------

ScriptManager* getScriptManager() {
    Object* manager = getManagerFromTable(kManagerSlotScripts);
    return manager != nullptr && manager->getClassId() == ScriptManager::kClassId
               ? static_cast<ScriptManager*>(manager)
               : nullptr;
}

// With bytes given, path serves only as the image's name and the file is not read; with null bytes
// the file at path is read. Returns null when reading, opening or loading fails.
ManagedAssembly* loadAssemblyFromFile(const char* bytes, uint32_t byteCount, const char* path) {
    // The log names the path from the data folder as the system writes it; the runtime gets its own form.
    const String absolute = toAbsolutePath(path != nullptr ? path : "");
    const String logged = toBaseRelativePath(absolute.view());
    String contents;
    if (bytes == nullptr) {
        if (!readWholeFile(contents, absolute)) {
            return nullptr;
        }
        // The bytes now belong to the local text, which lives until the function returns and so
        // outlasts both runtime calls.
        bytes = contents.data();
        byteCount = static_cast<uint32_t>(contents.size());
    }
    // The runtime takes image names as UTF-8 only, and the system's file names are any bytes: the name it
    // gets has the bytes that are not UTF-8 escaped (the image itself comes as bytes, not by this name).
    String runtimePath = escapeIllFormedUtf8(absolute.view());
    toBackslashes(runtimePath);
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    int32_t status = 0;
    ManagedImage* opened = api.openImageFromData(bytes, byteCount, 1, &status, 0, runtimePath.c_str());
    // Success needs both a zero status and an image, so an image that came with an error status is
    // closed before leaving.
    if (status != 0 || opened == nullptr) {
        logPrintf("The script assembly image %s could not be opened\n", logged.c_str());
        if (opened != nullptr) {
            api.closeImage(opened);
        }
        return nullptr;
    }
    logPrintf("Loading the script assembly %s\n", logged.c_str());
    // The same variable receives the second call's result, so it is cleared to keep the two
    // outcomes apart.
    status = 0;
    ManagedAssembly* assembly = api.loadAssemblyFromImage(opened, runtimePath.c_str(), &status, 0);
    if (status == 0 && assembly != nullptr) {
        api.getAssemblyImage(assembly);
        // The opened image is closed on success as on failure; callers ask the runtime for the
        // image of the returned assembly instead.
        api.closeImage(opened);
        return assembly;
    }
    api.closeImage(opened);
    logPrintf("The script assembly %s could not be loaded\n", logged.c_str());
    return nullptr;
}

// Creates an object straight from the cached record, with no class look-up. A negative id, an id
// past the table, a class without a record and a table that is not published all give null.
ManagedObject* newManagedObjectFromClassRuntimeRecord(int32_t classId) {
    if (classId < 0 || g_classRuntimeRecords == nullptr ||
        static_cast<size_t>(classId) >= g_classRuntimeRecordCount) {
        return nullptr;
    }
    ManagedRuntimeRecord* record = g_classRuntimeRecords[classId];
    return record != nullptr ? getManagedRuntimeApi().newObjectFromRuntimeRecord(record) : nullptr;
}

// ---- registration --------------------------------------------------------------------------------------

Object* produceScriptManager(MemoryLabel label, ObjectCreationMode mode) {
    // The label appears twice: the first is for the allocation, the second is the constructor's
    // own argument.
    return VIREO_NEW(ScriptManager, label, label, mode);
}

void registerScriptManagerClass() {
    // The base class has to be registered before a class that names it as its parent, and the test
    // keeps it from being registered twice.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(ScriptManager::kClassId, GlobalManager::kClassId, ScriptManager::kClassName,
                   static_cast<int32_t>(sizeof(ScriptManager)), produceScriptManager, false);
}

// Hands over registerScriptManagerClass as a callback; the class is registered when that callback
// runs, not here.
void registerScriptManagerCallbacks() {
    registerClassCallbacks(ScriptManager::kClassId, registerScriptManagerClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
