#pragma once
// Managed class handles and the engine class mapping. The holder below (the part of the script manager
// that keeps them) owns, for the life of a loaded script domain: the common-class cache of class and
// method handles looked up once by name; the class-id table from every engine class id to the managed
// class that stands for it; and the managed-class map from each managed class that has an engine
// counterpart of its own to that engine class id.

#include "core/containers/DynamicArray.h"
#include "core/memory/LabeledAllocator.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptMethods.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/ManagerBase.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vireo {

// Fixed texts of the engine's script side and of the core library.
inline constexpr char kEngineScriptAssemblyName[] = "VireoEngine.dll";
// The engine script namespace is kEngineScriptNamespace (world/components/ScriptComponentServices.h).
inline constexpr char kEngineSecondNamespace[] = "VireoEngine.Internal";
inline constexpr char kCoreLibraryAssemblyName[] = "mscorlib.dll";
inline constexpr char kCoreLibraryMainNamespace[] = "System";
inline constexpr char kCoreLibraryCollectionsNamespace[] = "System.Collections.Generic";
// Where the engine's exception-detail and stack-formatting methods live.
inline constexpr char kScriptDiagnosticsClassName[] = "ScriptDiagnostics";
inline constexpr char kExceptionDetailsMethodName[] = "ExtractExceptionDetails";
inline constexpr char kFormatStackTraceMethodName[] = "FormatStackTrace";

// The common-class cache, filled in this order: the required classes of the engine's script assembly,
// the required classes of the core library, the optional classes, the look-ups over all assemblies, the
// methods, the built-in object class and one array class.
struct CommonScriptClassTable {
    // Required, engine script assembly and namespace. The first entry is the script behaviour base (scripts
    // attached to entities derive from it), the third the base of script data assets.
    ManagedClass* scriptComponentClass;
    ManagedClass* enableableComponentClass;
    ManagedClass* scriptDataAssetClass;
    ManagedClass* engineObjectClass; // the root of every wrapper class
    ManagedClass* componentClass;
    ManagedClass* entityClass;
    ManagedClass* transformClass;
    // Required, core library: the main namespace, then the collections namespace.
    ManagedClass* coreObjectClass;
    ManagedClass* stringClass;
    ManagedClass* int32Class;
    ManagedClass* singleClass;
    ManagedClass* doubleClass;
    ManagedClass* booleanClass;
    ManagedClass* byteClass;
    ManagedClass* charClass;
    ManagedClass* int64Class;
    ManagedClass* typeClass;
    ManagedClass* arrayClass;
    ManagedClass* enumClass;
    ManagedClass* exceptionClass;
    ManagedClass* listClass;
    // Methods of the engine's script assembly.
    ScriptMethodHandle exceptionDetailsMethod; // (exception, out message, out stack text)
    ScriptMethodHandle formatStackTraceMethod; // (stack text, bool) -> processed stack text
    // The built-in object class that the runtime hands out directly, and the rank-1 array of strings.
    ManagedClass* builtinObjectClass;
    ManagedClass* stringArrayClass;
};

using ManagedClassMapEntry = std::pair<ManagedClass*, int32_t>;
using ManagedClassMap =
    std::vector<ManagedClassMapEntry, LabeledAllocator<ManagedClassMapEntry, kMemLabelScripting>>;

// The class-handle part of the script manager. Its constructor makes the tables empty and installs it as
// the process's holder; the script manager derives from it and supplies the class look-up over its loaded
// assemblies.
class ScriptClassHandleHolder : public GlobalManager {
public:
    ScriptClassHandleHolder(MemoryLabel label, ObjectCreationMode mode);
    ~ScriptClassHandleHolder() override;

    // The managed class of that name and namespace in the named assembly, or null.
    virtual ManagedClass* findClass(const char* className, const char* namespaceText,
                                    const char* assemblyName) = 0;
    // The image of the engine's own script assembly (the first loaded image), or null.
    virtual ManagedImage* engineScriptImage() const = 0;

    CommonScriptClassTable& commonClasses() { return m_commonClasses; }
    const CommonScriptClassTable& commonClasses() const { return m_commonClasses; }
    DynamicArray<ManagedClass*>& classIdTable() { return m_classIdTable; }
    ManagedClassMap& managedClassMap() { return m_managedClassMap; }
    const ManagedClassMap& managedClassMap() const { return m_managedClassMap; }

    // Empties the class-id table and the managed-class map (their storage is kept), then zeroes the cache.
    void clearClassTables();

private:
    CommonScriptClassTable m_commonClasses;
    DynamicArray<ManagedClass*> m_classIdTable;
    ManagedClassMap m_managedClassMap;
};

// The holder of the running script manager, or null.
ScriptClassHandleHolder* getScriptClassHandleHolder();

// Fills the cache; each look-up runs whatever the others found, a missing required entry is reported.
void cacheCommonScriptClasses(CommonScriptClassTable& cache);
// The script manager's look-up with the three texts; null without a script manager.
ManagedClass* findManagedClass(const char* assemblyName, const char* namespaceText, const char* className);
// As findManagedClass; a missing class is reported.
ManagedClass* findCachedClass(const char* className, const char* assemblyName, const char* namespaceText);
// The method by name in the class or its bases; a missing method is reported and out is the empty handle.
void findCachedMethod(ScriptMethodHandle& out, const char* methodName, const char* namespaceText,
                      const char* className, const char* assemblyName);

// Fills the class-id table and the managed-class map from the registered engine classes.
void buildClassIdMaps(ScriptClassHandleHolder& holder);
// Entry classId of the class-id table; null without a script manager and for ids outside the table.
ManagedClass* getCachedScriptClass(int32_t classId);
// The engine class id of a managed class in the managed-class map, or -1.
int32_t engineClassIdOfManagedClass(ManagedClass* managedClass);
// The engine class that a managed class stands for: its own name when that is an engine class of the
// matching kind, else its nearest such ancestor's; -1 when none or when it does not derive from the
// engine root class.
int32_t classifyManagedClass(ManagedClass* managedClass);

} // namespace vireo
