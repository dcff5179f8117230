#pragma once
// ScriptAsset: the stored asset that names one managed script class by class name, namespace and assembly
// file name. Script components refer to their script through such an asset; the asset resolves the class
// through the script manager and holds the shared ScriptClassRecord of that class. Every script asset
// enters its instance id in the script manager's set, through which the asset of a class, of a class name
// or of a full key is found.

#include "core/containers/String.h"
#include "scripting/TextAsset.h"

#include <cstdint>

namespace vireo {

class ManagedClass;
class ScriptClassRecord;

class ScriptAsset : public TextAsset {
public:
    static constexpr int32_t kClassId = 115;
    static constexpr char kClassName[] = "ScriptAsset";
    static constexpr int32_t kTransferVersion = 4;

    ScriptAsset(MemoryLabel label, ObjectCreationMode mode);
    // Releases the record; the id stays in the script manager's set until a look-up walks over it.
    ~ScriptAsset() override;
    int32_t getClassId() const override { return kClassId; }

    // The text asset's awake, then the record is rebuilt unless the mode has the value 2 set.
    void awake(int32_t mode) override;
    // Rebuilds the record unconditionally.
    virtual void refreshClassRecord();
    virtual const String& className() const { return m_className; }

    // Text, names and flag; clears checkValue and enters the asset in the script manager's set.
    void setUp(const String& text, const String& className, const String& namespaceName,
               const String& assemblyName, bool flag);
    // setUp with an empty text, the class's name and namespace, its image name with the assembly
    // extension, and flag false.
    void initFromClass(ManagedClass* managedClass);
    // Finds the class, releases the current record and takes the record of the class found (the
    // missing-class record when none).
    void rebuildClassRecord();

    // The class of the record (null without one) and its script type code (-1 without a record).
    ManagedClass* scriptClass() const;
    int32_t scriptType() const;
    ScriptClassRecord* classRecord() const { return m_record; }
    const String& namespaceName() const { return m_namespace; }
    const String& assemblyName() const { return m_assemblyName; }
    bool flag() const { return m_flag; }
    // The class name, prefixed by the namespace and '.' when there is one.
    void qualifiedClassName(String& out) const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Script components of this script enter the update lists at this order (stored unsigned).
    uint32_t executionOrder = 0;
    // Compared by the package verification with the value recorded for the same script.
    uint32_t checkValue = 0;

private:
    void releaseRecord();

    ScriptClassRecord* m_record = nullptr;
    String m_className;
    String m_namespace;
    String m_assemblyName;
    bool m_flag = false;
};

// The separator of a qualified class name.
inline constexpr char kScriptNamespaceSeparator = '.';
// The awake mode that skips the class look-up (the content bundle's wake-up).
inline constexpr int32_t kScriptAssetAwakeSkipLookup = 2;

// The stored field names.
inline constexpr char kScriptAssetExecutionOrderField[] = "executionOrder";
inline constexpr char kScriptAssetCheckValueField[] = "checkValue";
inline constexpr char kScriptAssetClassNameField[] = "className";
inline constexpr char kScriptAssetNamespaceField[] = "namespaceName";
inline constexpr char kScriptAssetAssemblyField[] = "assemblyName";
inline constexpr char kScriptAssetFlagField[] = "flag";
inline constexpr char kScriptAssetOldAssemblyField[] = "assemblyIdentifier";
// The data of version 1 and earlier named the assembly by an old identifier; these are the two known ones
// and what they became, and the prefix and suffix that make an assembly name of any other.
inline constexpr char kScriptAssetOldEngineAssembly[] = "VireoEngineCore1.dll";
inline constexpr char kScriptAssetOldUiAssembly[] = "VireoUiToolkit01.dll";
inline constexpr char kScriptAssetUiAssembly[] = "VireoUiKit1.dll";
inline constexpr char kScriptAssetUiNamespace[] = "VireoUi.Kit";
inline constexpr char kScriptAssetOldAssemblyPrefix[] = "Legacy-";
inline constexpr char kScriptAssetOldAssemblySuffix[] = ".dll";
static_assert(sizeof(kScriptAssetOldEngineAssembly) - 1 == 20 && sizeof(kScriptAssetOldUiAssembly) - 1 == 20);
static_assert(sizeof(kScriptAssetUiAssembly) - 1 == 15 && sizeof(kScriptAssetUiNamespace) - 1 == 11);

// Same class name, namespace and assembly name (byte-wise).
bool matchesScriptAssetKey(const ScriptAsset& asset, const char* className, const char* namespaceText,
                           const char* assemblyName);
// A run-time asset for a class that has none: registered, reset, set up from the class and awoken.
ScriptAsset* createScriptAssetForClass(ManagedClass* managedClass);

Object* produceScriptAsset(MemoryLabel label, ObjectCreationMode mode);
// Registers class 115 (class 49 first when it is missing); the callbacks form runs it at registration.
void registerScriptAssetClass();
void registerScriptAssetCallbacks();

} // namespace vireo
