#include "scripting/ScriptAsset.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/paths/PathUtilities.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassRecord.h"
#include "scripting/ScriptManager.h"
#include "serialize/StringTransfers.h"

#include <cstring>

namespace vireo {
namespace {

// Node flags of the stored fields.
constexpr uint32_t kScriptAssetFieldFlags = 16;
constexpr uint32_t kScriptAssetFlagFieldFlags = 1;
// The last stored version that named the assembly by its old identifier.
constexpr int32_t kScriptAssetVersionWithOldAssembly = 1;

bool scriptAssetSameText(const String& a, const char* b) {
    const size_t length = b != nullptr ? std::strlen(b) : 0;
    return a.size() == length && std::memcmp(a.data(), b != nullptr ? b : "", length) == 0;
}

} // namespace

ScriptAsset::ScriptAsset(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode) {}

ScriptAsset::~ScriptAsset() {
    releaseRecord();
}

void ScriptAsset::releaseRecord() {
    if (m_record != nullptr) {
        ScriptClassRecord* record = m_record;
        m_record = nullptr;
        record->release();
    }
}

void ScriptAsset::awake(int32_t mode) {
    TextAsset::awake(mode);
    // Only the bundle's own wake-up (exactly mode 2) skips the look-up: an asset read on the loader's
    // worker (mode 3) must find its class like one read on the main thread, or every script component
    // of a background-loaded scene would be bound to the missing class.
    if (mode != kScriptAssetAwakeSkipLookup) {
        rebuildClassRecord();
    }
}

void ScriptAsset::refreshClassRecord() {
    rebuildClassRecord();
}

void ScriptAsset::setUp(const String& text, const String& className, const String& namespaceName,
                        const String& assemblyName, bool flag) {
    setText(text);
    m_className = className;
    m_namespace = namespaceName;
    m_assemblyName = assemblyName;
    checkValue = 0;
    m_flag = flag;
    if (ScriptManager* manager = getScriptManager()) {
        manager->addScriptAsset(getInstanceId());
    }
}

void ScriptAsset::initFromClass(ManagedClass* managedClass) {
    const char* name = managedClass != nullptr ? managedClassName(managedClass) : nullptr;
    const char* namespaceText = managedClass != nullptr ? managedClassNamespace(managedClass) : nullptr;
    const char* imageName = managedClass != nullptr ? managedClassImageName(managedClass) : nullptr;
    setUp(TextAsset::emptyText(), String(name != nullptr ? name : ""),
          String(namespaceText != nullptr ? namespaceText : ""),
          joinPathParts(imageName != nullptr ? imageName : "", kAssemblyFileExtension), false);
}

void ScriptAsset::rebuildClassRecord() {
    ScriptManager* manager = getScriptManager();
    ManagedClass* managedClass =
        manager != nullptr
            ? manager->findClass(m_className.c_str(), m_namespace.c_str(), m_assemblyName.c_str())
            : nullptr;
    releaseRecord();
    m_record = acquireScriptClassRecord(managedClass, this);
}

ManagedClass* ScriptAsset::scriptClass() const {
    return m_record != nullptr ? m_record->getClass() : nullptr;
}

int32_t ScriptAsset::scriptType() const {
    return m_record != nullptr ? m_record->getScriptType() : kScriptTypeUnclassified;
}

void ScriptAsset::qualifiedClassName(String& out) const {
    if (m_namespace.empty()) {
        out = m_className;
        return;
    }
    out = m_namespace;
    out += kScriptNamespaceSeparator;
    out += m_className;
}

template <typename Kind> void ScriptAsset::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    kind.setVersion(kTransferVersion);
    kind.transfer(executionOrder, kScriptAssetExecutionOrderField, kScriptAssetFieldFlags);
    kind.transfer(checkValue, kScriptAssetCheckValueField, kScriptAssetFieldFlags);
    transferStringField(kind, m_className, kScriptAssetClassNameField, kScriptAssetFieldFlags);
    transferStringField(kind, m_namespace, kScriptAssetNamespaceField, kScriptAssetFieldFlags);
    transferStringField(kind, m_assemblyName, kScriptAssetAssemblyField, kScriptAssetFieldFlags);
    kind.transfer(m_flag, kScriptAssetFlagField, kScriptAssetFlagFieldFlags);
    if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        if (kind.isVersionAtMost(kScriptAssetVersionWithOldAssembly)) {
            String old;
            transferStringField(kind, old, kScriptAssetOldAssemblyField);
            if (scriptAssetSameText(old, kScriptAssetOldEngineAssembly)) {
                m_assemblyName = kEngineScriptAssemblyName;
                m_namespace = kEngineScriptNamespace;
            } else if (scriptAssetSameText(old, kScriptAssetOldUiAssembly)) {
                m_assemblyName = kScriptAssetUiAssembly;
                m_namespace = kScriptAssetUiNamespace;
            } else {
                String name(kScriptAssetOldAssemblyPrefix);
                name += old;
                name += kScriptAssetOldAssemblySuffix;
                m_assemblyName = name;
            }
        }
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(ScriptAsset, ScriptAsset::kClassName);

bool matchesScriptAssetKey(const ScriptAsset& asset, const char* className, const char* namespaceText,
                           const char* assemblyName) {
    return scriptAssetSameText(asset.className(), className) &&
           scriptAssetSameText(asset.namespaceName(), namespaceText) &&
           scriptAssetSameText(asset.assemblyName(), assemblyName);
}

ScriptAsset* createScriptAssetForClass(ManagedClass* managedClass) {
    ScriptAsset* asset = VIREO_NEW(ScriptAsset, kMemLabelScripting, kMemLabelScripting, kCreateRegistered);
    registerObjectInstance(asset);
    asset->reset();
    asset->initFromClass(managedClass);
    asset->awake(kAwakeFieldsCopied);
    return asset;
}

Object* produceScriptAsset(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ScriptAsset, label, label, mode);
}

void registerScriptAssetClass() {
    registerTextAssetClassRecord();
    addClassRecord(ScriptAsset::kClassId, TextAsset::kClassId, ScriptAsset::kClassName,
                   static_cast<int32_t>(sizeof(ScriptAsset)), produceScriptAsset, false);
}

void registerScriptAssetCallbacks() {
    registerClassCallbacks(ScriptAsset::kClassId, registerScriptAssetClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
