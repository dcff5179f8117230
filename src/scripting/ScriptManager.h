#pragma once
// ScriptManager: global manager 5 and the owner of the managed runtime's side of the process. It loads the
// engine's script assembly and the project's assemblies from the data folder, answers the runtime's
// questions about native libraries and assembly paths, finds managed classes by assembly, namespace and
// name, keeps the per-domain class records from which engine objects get their managed wrappers, the
// shared script class records and the set of script assets.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/StringVector.h"
#include "core/memory/LabeledAllocator.h"
#include "core/threads/Mutex.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptClassRecord.h"
#include "serialize/ObjectTransfer.h"

#include <cstdint>
#include <map>
#include <set>

namespace vireo {

class ScriptAsset;

// The folder of the managed assemblies, relative to the data folder (7 characters), and the file
// extension of assemblies.
inline constexpr char kManagedAssemblyFolderName[] = "Managed";
static_assert(sizeof(kManagedAssemblyFolderName) - 1 == 7);
inline constexpr char kAssemblyFileExtension[] = "dll";
// The engine assembly is entry 0 of the name list; entry 1 is reserved and never loaded.
inline constexpr int32_t kEngineAssemblyIndex = 0;
inline constexpr int32_t kReservedAssemblyIndex = 1;
inline constexpr int32_t kFirstProjectAssemblyIndex = 2;

// Results of ScriptManager::reloadAssemblies.
inline constexpr int32_t kReloadSucceeded = 0;
inline constexpr int32_t kReloadProjectAssemblyFailed = 1;
inline constexpr int32_t kReloadEngineAssemblyFailed = 2;

using ScriptAssetIdSet = std::set<int32_t, std::less<int32_t>, LabeledAllocator<int32_t, kMemLabelScripting>>;
using ScriptClassRecordMap =
    std::map<int32_t, ScriptClassRecord*, std::less<int32_t>,
             LabeledAllocator<std::pair<const int32_t, ScriptClassRecord*>, kMemLabelScripting>>;

class ScriptManager : public ScriptClassHandleHolder {
public:
    static constexpr int32_t kClassId = 116;
    static constexpr char kClassName[] = "ScriptManager";
    static constexpr int32_t kTransferVersion = 2;

    // Hands the runtime the native-library resolver and the dynamic-library callbacks, copies the
    // native-library folder, and leaves the class tables empty.
    ScriptManager(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptManager() override;
    int32_t getClassId() const override { return kClassId; }

    // The class in the named assembly: the core library, an entry of the name list, or an assembly the
    // runtime has already loaded (a name with the assembly extension is looked up without it).
    ManagedClass* findClass(const char* className, const char* namespaceText,
                            const char* assemblyName) override;
    ManagedImage* engineScriptImage() const override;
    // A class of the engine assembly; a missing one is reported unless quiet.
    ManagedClass* findEngineClass(const char* className, const char* namespaceText, bool quiet);
    ManagedClass* findEngineNamespaceClass(const char* className, bool quiet);
    // Index of the image among the loaded images, -1 when absent (null is never found).
    int32_t assemblyIndexOfImage(ManagedImage* image) const;

    // Unloads every script binding and wrapper, loads the engine assembly, then the project assemblies
    // that exist, and fills the class tables: kReloadSucceeded, kReloadProjectAssemblyFailed or
    // kReloadEngineAssemblyFailed.
    virtual int32_t reloadAssemblies();
    // The two steps after a load: the common-class cache and the engine's initializer; the class maps
    // and the per-domain class records.
    virtual void cacheClassesAndInitialize();
    virtual void buildClassRuntimeRecords();
    // Forgets the per-domain class records and the pre-report hook; true.
    virtual bool releaseClassRuntimeRecords();
    // Empties the class map and the record vector (their storage kept), forgets the process-wide record
    // array and zeroes the class caches.
    void resetClassTables();

    // The managed-assembly folder joined with entry index of the name list.
    String assemblyPath(int32_t index) const;
    // Bit 0, and bit i (i >= 2) for every assembly whose file exists; bit 1 never.
    void findAssembliesToLoad(DynamicArray<bool>& bits) const;
    // Loads the assemblies whose bits are set; true when any load failed.
    bool loadAssemblies(const DynamicArray<bool>& bits);

    // The record map, keyed by the 32-bit hash of the class key alone. The loader's worker binds the script
    // components it reads while the main thread wakes script assets, so every operation on the map takes
    // classRecordLock.
    ScriptClassRecord* findClassRecord(int32_t keyHash) const;
    // Enters the record unless its hash already has one; takes no reference.
    void registerClassRecord(ScriptClassRecord* record);
    // Erases the entry and releases the record when only the map holds it.
    void dropUnusedClassRecord(int32_t keyHash);
    // The record of the hash with a reference added for the caller, in one step under the lock (so that no
    // other thread's release destroys it in between); null when the hash has none.
    ScriptClassRecord* retainClassRecord(int32_t keyHash);
    // Enters a new record (count 1, the map's reference) unless the hash has one already, and returns the
    // entry of the hash with a reference added for the caller.
    ScriptClassRecord* enterClassRecord(ScriptClassRecord* record);
    // Erases the entry of the record's hash when it is this record (its last reference is gone).
    void forgetClassRecord(ScriptClassRecord* record);

    // The script assets: their ids, and the look-ups over them (a walk erases ids that name nothing).
    void addScriptAsset(int32_t instanceId) { scriptAssets.insert(instanceId); }
    ScriptAsset* findScriptAssetByClass(ManagedClass* managedClass);
    ScriptAsset* findScriptAssetByName(const char* className);
    ScriptAsset* findScriptAssetByKey(const char* className, const char* namespaceText,
                                      const char* assemblyName);

    const ScriptEventClassTable& eventClasses() const { return m_eventClasses; }
    ScriptEventClassTable& eventClasses() { return m_eventClasses; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ScriptAssetIdSet scriptAssets;
    ScriptClassRecordMap classRecords;
    mutable Mutex classRecordLock;
    DynamicArray<ManagedImage*> images;
    StringVector assemblyNames;
    DynamicArray<ManagedRuntimeRecord*> classRuntimeRecords;

private:
    bool unloadAndLoadEngineAssembly(uint64_t startTicks);
    int32_t loadRemainingAssemblies(uint64_t startTicks);
    void runEngineStartMethod();
    template <typename Match> ScriptAsset* findScriptAsset(Match&& match);

    ScriptEventClassTable m_eventClasses;
};

// Manager slot 5 (null when empty or not a script manager).
ScriptManager* getScriptManager();

// The loaded assembly, or null; bytes null reads the file. The runtime keeps its own copy of the bytes.
ManagedAssembly* loadAssemblyFromFile(const char* bytes, uint32_t byteCount, const char* path);
// A new object (no constructor runs) of the managed class mapped to the engine class id, made from the
// per-domain record the manager keeps for it; null when the class id has no record (also before the
// records are built and after they are released).
ManagedObject* newManagedObjectFromClassRuntimeRecord(int32_t classId);

// What the runtime is given.
void* openDynamicLibraryForRuntime(const char* name, int flags, char** error, void* userData);
void* findLibrarySymbolForRuntime(void* library, const char* name, char** error, void* userData);
void* closeDynamicLibraryForRuntime(void* library, void* userData);
// True exactly when the path's folder, made absolute, equals one of the absolute script search folders.
bool isAssemblyPathAllowed(const char* path);

// Set by the platform layer before the manager is made: the folder native libraries for scripts are
// loaded from (copied once by the constructor), and the resolver handed to the runtime.
void setScriptNativeLibraryFolder(const String& folder);
void setScriptNativeLibraryResolver(ManagedNativeLibraryResolver resolver);

// Installed by the bindings: finishes and stops the background work that may still touch script objects
// (the background loader waits for every queued request, then shuts down) before the assemblies are
// reloaded. Null (the default) stops nothing.
using ScriptReloadBackgroundStop = void (*)();
void setScriptReloadBackgroundStop(ScriptReloadBackgroundStop stop);

// Installed by the script component class: releases a script component's script binding before the
// assemblies are reloaded. Null (the default) leaves script components alone.
using ScriptComponentReleaseFunction = void (*)(Object* component);
void setScriptComponentReleaseFunction(ScriptComponentReleaseFunction function);

// The transfers of a set of instance ids stored as an array of object references, and of a string set
// read by the converting reader (the old form of the assembly list).
void transferObjectReferenceSetTypeTree(TypeTreeBuilder& builder, ScriptAssetIdSet& set,
                                        const char* fieldName);
void transferObjectReferenceSetStreamRead(StreamReader& reader, ScriptAssetIdSet& set);
void transferObjectReferenceSetStreamReadSwapped(SwappedStreamReader& reader, ScriptAssetIdSet& set);
void transferObjectReferenceSetStreamWrite(StreamWriter& writer, ScriptAssetIdSet& set);
void transferObjectReferenceSetConvertingRead(ConvertingReader& reader, ScriptAssetIdSet& set,
                                              const char* fieldName);
void transferObjectReferenceSetRemap(ReferenceRemapper& remapper, ScriptAssetIdSet& set);
// Appends each string of the stored set, in its stored order; false when the field is absent.
bool transferStringSetConvertingRead(ConvertingReader& reader, StringVector& out, const char* fieldName);

// The stored field names.
inline constexpr char kScriptManagerAssetsField[] = "scriptAssets";
inline constexpr char kScriptManagerAssemblyNamesField[] = "assemblyNames";
inline constexpr char kScriptManagerOldAssemblySetField[] = "assemblyNameSet";
inline constexpr char kScriptAssetReferenceTypeName[] = "ObjectReference<ScriptAsset>";
inline constexpr char kStringSetTypeName[] = "set";

Object* produceScriptManager(MemoryLabel label, ObjectCreationMode mode);
// Registers class 116 (class 6 first when it is missing); the callbacks form runs it at registration.
void registerScriptManagerClass();
void registerScriptManagerCallbacks();

} // namespace vireo
