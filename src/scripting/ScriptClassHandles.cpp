#include "scripting/ScriptClassHandles.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedObjects.h"

#include <algorithm>
#include <cstring>

namespace vireo {
namespace {

ScriptClassHandleHolder* g_scriptClassHandleHolder = nullptr;

struct ScriptClassEntry {
    ManagedClass* CommonScriptClassTable::*member;
    const char* assemblyName;
    const char* namespaceText;
    const char* className;
};

struct ScriptMethodEntry {
    ScriptMethodHandle CommonScriptClassTable::*member;
    const char* assemblyName;
    const char* namespaceText;
    const char* className;
    const char* methodName;
};

// The cache's look-ups in their fixed order.
const ScriptClassEntry kRequiredEngineClasses[] = {
    {&CommonScriptClassTable::scriptComponentClass, kEngineScriptAssemblyName, kEngineScriptNamespace,
     "ScriptComponent"},
    {&CommonScriptClassTable::enableableComponentClass, kEngineScriptAssemblyName, kEngineScriptNamespace,
     "EnableableComponent"},
    {&CommonScriptClassTable::scriptDataAssetClass, kEngineScriptAssemblyName, kEngineScriptNamespace,
     "ScriptDataAsset"},
    {&CommonScriptClassTable::engineObjectClass, kEngineScriptAssemblyName, kEngineScriptNamespace, "Object"},
    {&CommonScriptClassTable::componentClass, kEngineScriptAssemblyName, kEngineScriptNamespace, "Component"},
    {&CommonScriptClassTable::entityClass, kEngineScriptAssemblyName, kEngineScriptNamespace, "Entity"},
    {&CommonScriptClassTable::transformClass, kEngineScriptAssemblyName, kEngineScriptNamespace, "Transform"},
};

const ScriptClassEntry kRequiredCoreClasses[] = {
    {&CommonScriptClassTable::coreObjectClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Object"},
    {&CommonScriptClassTable::stringClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "String"},
    {&CommonScriptClassTable::int32Class, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Int32"},
    {&CommonScriptClassTable::singleClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Single"},
    {&CommonScriptClassTable::doubleClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Double"},
    {&CommonScriptClassTable::booleanClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Boolean"},
    {&CommonScriptClassTable::byteClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Byte"},
    {&CommonScriptClassTable::charClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Char"},
    {&CommonScriptClassTable::int64Class, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Int64"},
    {&CommonScriptClassTable::typeClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Type"},
    {&CommonScriptClassTable::arrayClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Array"},
    {&CommonScriptClassTable::enumClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace, "Enum"},
    {&CommonScriptClassTable::exceptionClass, kCoreLibraryAssemblyName, kCoreLibraryMainNamespace,
     "Exception"},
    {&CommonScriptClassTable::listClass, kCoreLibraryAssemblyName, kCoreLibraryCollectionsNamespace,
     kCoreListClassName},
};

const ScriptMethodEntry kCachedMethods[] = {
    {&CommonScriptClassTable::exceptionDetailsMethod, kEngineScriptAssemblyName, kEngineScriptNamespace,
     kScriptDiagnosticsClassName, kExceptionDetailsMethodName},
    {&CommonScriptClassTable::formatStackTraceMethod, kEngineScriptAssemblyName, kEngineScriptNamespace,
     kScriptDiagnosticsClassName, kFormatStackTraceMethodName},
};

bool sameText(const char* a, const char* b) {
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// The managed class of an engine class name in the engine namespace, else the second engine namespace;
// it counts only when it derives from the engine root class.
ManagedClass* countingManagedCounterpart(const char* name, ManagedClass* root) {
    ManagedClass* candidate = findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace, name);
    if (candidate == nullptr) {
        candidate = findManagedClass(kEngineScriptAssemblyName, kEngineSecondNamespace, name);
    }
    if (candidate == nullptr || root == nullptr || !isManagedSubclassOf(candidate, root)) {
        return nullptr;
    }
    return candidate;
}

} // namespace

ScriptClassHandleHolder::ScriptClassHandleHolder(MemoryLabel label, ObjectCreationMode mode)
    : GlobalManager(label, mode), m_commonClasses{}, m_classIdTable(kMemLabelScripting) {
    g_scriptClassHandleHolder = this;
}

ScriptClassHandleHolder::~ScriptClassHandleHolder() {
    if (g_scriptClassHandleHolder == this) {
        g_scriptClassHandleHolder = nullptr;
    }
}

void ScriptClassHandleHolder::clearClassTables() {
    m_classIdTable.clear();
    m_managedClassMap.clear();
    m_commonClasses = CommonScriptClassTable{};
}

ScriptClassHandleHolder* getScriptClassHandleHolder() {
    return g_scriptClassHandleHolder;
}

ManagedClass* findManagedClass(const char* assemblyName, const char* namespaceText, const char* className) {
    ScriptClassHandleHolder* holder = g_scriptClassHandleHolder;
    return holder != nullptr ? holder->findClass(className, namespaceText, assemblyName) : nullptr;
}

ManagedClass* findCachedClass(const char* className, const char* assemblyName, const char* namespaceText) {
    ManagedClass* managedClass = findManagedClass(assemblyName, namespaceText, className);
    if (managedClass == nullptr) {
        String message;
        formatString(message, "The script class '%s' was not found in the assembly '%s' (namespace '%s')",
                     className, assemblyName, namespaceText);
        VIREO_REPORT_ERROR(message.c_str());
    }
    return managedClass;
}

void findCachedMethod(ScriptMethodHandle& out, const char* methodName, const char* namespaceText,
                      const char* className, const char* assemblyName) {
    findMethodInNamedClassWithFlags(out, assemblyName, namespaceText, className, methodName, 0);
    if (out.isEmpty()) {
        String message;
        formatString(message,
                     "The script method '%s' of the class '%s.%s' was not found in the assembly '%s'",
                     methodName, namespaceText, className, assemblyName);
        VIREO_REPORT_ERROR(message.c_str());
    }
}

void cacheCommonScriptClasses(CommonScriptClassTable& cache) {
    for (const ScriptClassEntry& entry : kRequiredEngineClasses) {
        cache.*entry.member = findCachedClass(entry.className, entry.assemblyName, entry.namespaceText);
    }
    for (const ScriptClassEntry& entry : kRequiredCoreClasses) {
        cache.*entry.member = findCachedClass(entry.className, entry.assemblyName, entry.namespaceText);
    }
    for (const ScriptMethodEntry& entry : kCachedMethods) {
        findCachedMethod(cache.*entry.member, entry.methodName, entry.namespaceText, entry.className,
                         entry.assemblyName);
    }
    cache.builtinObjectClass = getManagedRuntimeApi().getCoreObjectClassHandle();
    cache.stringArrayClass = cache.stringClass != nullptr ? managedArrayClass(cache.stringClass, 1) : nullptr;
}

void buildClassIdMaps(ScriptClassHandleHolder& holder) {
    DynamicArray<int32_t> classIds(kMemLabelTemp);
    findDerivedClassIds(kObjectClassId, classIds, false);
    int32_t highest = -1;
    for (int32_t id : classIds) {
        highest = std::max(highest, id);
    }
    DynamicArray<ManagedClass*>& table = holder.classIdTable();
    table.clear();
    table.resize(static_cast<size_t>(highest + 1), nullptr);
    ManagedClassMap& map = holder.managedClassMap();
    map.clear();

    ManagedClass* root = findManagedClass(kEngineScriptAssemblyName, kEngineScriptNamespace, "Object");
    for (int32_t id : classIds) {
        ManagedClass* own = countingManagedCounterpart(getClassName(id).c_str(), root);
        ManagedClass* entry = own;
        if (entry == nullptr && id != kObjectClassId) {
            // The nearest engine ancestor that has a managed counterpart, up to and including class 0.
            for (int32_t base = getBaseClassId(id); base >= 0; base = getBaseClassId(base)) {
                entry = countingManagedCounterpart(getClassName(base).c_str(), root);
                if (entry != nullptr || base == kObjectClassId) {
                    break;
                }
            }
        }
        table[static_cast<size_t>(id)] = entry;
        if (own != nullptr) {
            map.push_back({own, id});
        }
    }
    std::stable_sort(map.begin(), map.end(),
                     [](const ManagedClassMapEntry& a, const ManagedClassMapEntry& b) {
                         return reinterpret_cast<uintptr_t>(a.first) < reinterpret_cast<uintptr_t>(b.first);
                     });
    map.erase(std::unique(map.begin(), map.end(),
                          [](const ManagedClassMapEntry& a, const ManagedClassMapEntry& b) {
                              return a.first == b.first;
                          }),
              map.end());
}

ManagedClass* getCachedScriptClass(int32_t classId) {
    ScriptClassHandleHolder* holder = g_scriptClassHandleHolder;
    if (holder == nullptr) {
        return nullptr;
    }
    // Before the table is built (or for an id above every registered one) there is no class to answer.
    const DynamicArray<ManagedClass*>& table = holder->classIdTable();
    return static_cast<uint32_t>(classId) < table.size() ? table[static_cast<size_t>(classId)] : nullptr;
}

int32_t engineClassIdOfManagedClass(ManagedClass* managedClass) {
    ScriptClassHandleHolder* holder = g_scriptClassHandleHolder;
    if (holder == nullptr) {
        return -1;
    }
    const ManagedClassMap& map = holder->managedClassMap();
    const auto found = std::lower_bound(
        map.begin(), map.end(), managedClass, [](const ManagedClassMapEntry& entry, ManagedClass* key) {
            return reinterpret_cast<uintptr_t>(entry.first) < reinterpret_cast<uintptr_t>(key);
        });
    if (found == map.end() || found->first != managedClass) {
        return -1;
    }
    return found->second;
}

int32_t classifyManagedClass(ManagedClass* managedClass) {
    ScriptClassHandleHolder* holder = g_scriptClassHandleHolder;
    if (holder == nullptr || managedClass == nullptr) {
        return -1;
    }
    const CommonScriptClassTable& cache = holder->commonClasses();
    for (ManagedClass* current = managedClass; current != nullptr;) {
        if (cache.engineObjectClass == nullptr || !isManagedSubclassOf(current, cache.engineObjectClass)) {
            return -1;
        }
        const char* name = managedClassName(current);
        const char* namespaceText = managedClassNamespace(current);
        // Script data assets are backed by the same engine class as behaviours.
        if (cache.scriptDataAssetClass != nullptr &&
            sameText(name, managedClassName(cache.scriptDataAssetClass)) &&
            sameText(namespaceText, kEngineScriptNamespace) && cache.scriptComponentClass != nullptr) {
            name = managedClassName(cache.scriptComponentClass);
        }
        int32_t id = name != nullptr ? findClassIdByName(name) : -1;
        const bool isScript = (cache.scriptComponentClass != nullptr &&
                               isManagedSubclassOf(current, cache.scriptComponentClass)) ||
                              (cache.scriptDataAssetClass != nullptr &&
                               isManagedSubclassOf(current, cache.scriptDataAssetClass));
        if (id >= 0 && id < kClassIdCount) {
            if (isScript == isDerivedFrom(id, kScriptComponentClassId)) {
                return id;
            }
            id = -1;
        }
        ManagedClass* parent = managedClassParent(current);
        if (parent == nullptr) {
            return id;
        }
        current = parent;
    }
    return -1;
}

} // namespace vireo
