#include "scripting/ScriptClassRecord.h"

#include "core/hash/MurmurHash.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/Mutex.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptManager.h"
#include "world/entities/ComponentMessages.h"

namespace vireo {

const char* const kScriptEventMethodNames[kScriptEventCount] = {
    "OnFrame",         "OnFrameEnd",         "OnFixedStep",
    "OnCreated",       "OnValidated",        "OnDefaults",
    "OnQueuedRender",  "OnActivated",        "OnDeactivated",
    "OnReleased",      "OnLateStart",        "OnStart",
    "OnImageRendered", "OnPrepareRender",    "OnDrawGui",
    "OnDrawHelpers",   "OnNetworkSerialize", "OnNetworkNotify",
    "OnShutdown",      "OnAudioSamples",     "OnHierarchyChanged",
};

namespace {

AttributedMethodListener g_attributedMethodListener = nullptr;

int32_t scriptClassRecordContextId(const Object* context) {
    return context != nullptr ? context->getInstanceId() : 0;
}

void scriptClassRecordReport(const String& message, const Object* context) {
    VIREO_REPORT(message.c_str(), kScriptSignatureReportFlags, scriptClassRecordContextId(context));
}

const char* scriptClassRecordClassName(ManagedClass* managedClass) {
    const char* name = managedClass != nullptr ? managedClassName(managedClass) : nullptr;
    return name != nullptr ? name : "";
}

ManagedClass* scriptClassRecordParameterClass(ManagedMethod* method, int32_t index) {
    ManagedType* type = managedMethodParameterType(method, index);
    return type != nullptr ? managedTypeClass(type) : nullptr;
}

bool scriptClassRecordDerives(ManagedClass* managedClass, ManagedClass* base) {
    if (managedClass == nullptr || base == nullptr) {
        return false;
    }
    return managedClass == base || isManagedSubclassOf(managedClass, base);
}

// "A, B" from the expected classes (a missing class shows as "?").
String scriptClassRecordJoinClassNames(ManagedClass* const* classes, int32_t count) {
    String joined;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) {
            joined += ", ";
        }
        joined += classes[i] != nullptr ? scriptClassRecordClassName(classes[i]) : "?";
    }
    return joined;
}

} // namespace

ScriptClassRecord::ScriptClassRecord(ManagedClass* managedClass, int32_t hash)
    : referenceCount(1), scriptClass(managedClass), methodTable(kMemLabelScriptHandlers),
      scriptType(kScriptTypeUnclassified), keyHash(hash), serializationCache(nullptr) {}

ScriptClassRecord::~ScriptClassRecord() {
    clearMethodsByName();
    if (ManagedClassHandlerCache* cache = serializationCache.exchange(nullptr)) {
        destroyManagedClassHandlerCache(cache);
    }
}

void ScriptClassRecord::clearMethodsByName() {
    for (auto& entry : methodsByName) {
        VIREO_FREE(kMemLabelScripting, const_cast<char*>(entry.first));
    }
    methodsByName.clear();
}

void ScriptClassRecord::retain() {
    referenceCount.fetch_add(1, std::memory_order_acq_rel);
    if (ScriptManager* manager = getScriptManager()) {
        manager->registerClassRecord(this);
    }
}

void ScriptClassRecord::release() {
    const int32_t hash = keyHash;
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The map held no reference any more (the manager let go first): nobody can reach the record.
        if (ScriptManager* manager = getScriptManager()) {
            manager->forgetClassRecord(this);
        }
        VIREO_DELETE(this, kMemLabelScripting);
        return;
    }
    if (ScriptManager* manager = getScriptManager()) {
        manager->dropUnusedClassRecord(hash);
    }
}

const ScriptMethodHandle& ScriptClassRecord::getMethod(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= methodTable.size()) {
        return g_emptyScriptMethodHandle;
    }
    return methodTable[static_cast<size_t>(index)];
}

void ScriptClassRecord::fillMethodsByName() {
    if (scriptClass == nullptr) {
        return;
    }
    DynamicArray<ScriptMethodHandle> methods(kMemLabelScripting);
    scriptMethodLookup().collectMethods(scriptClass, methods, kMethodFilterInstanceOnly);
    for (const ScriptMethodHandle& handle : methods) {
        const char* name = managedMethodName(handle.method);
        if (name == nullptr || methodsByName.find(name) != methodsByName.end()) {
            continue;
        }
        const size_t length = std::strlen(name);
        char* copy = static_cast<char*>(VIREO_MALLOC(kMemLabelScripting, length + 1));
        std::memcpy(copy, name, length + 1);
        methodsByName.emplace(copy, handle);
    }
}

void ScriptClassRecord::buildMethodTable(Object* context) {
    ScriptManager* manager = getScriptManager();
    const MessageHandlerTable* messages = getMessageHandlerTable();
    const int32_t messageCount = messages != nullptr ? messages->messageCount : 0;
    const size_t size = static_cast<size_t>(kScriptEventCount) + static_cast<size_t>(messageCount);
    methodTable.resize(size, g_emptyScriptMethodHandle);
    if (manager == nullptr) {
        return;
    }
    const CommonScriptClassTable& common = manager->commonClasses();
    const ScriptEventClassTable& events = manager->eventClasses();
    const char* className = scriptClassRecordClassName(scriptClass);

    for (int32_t index = 0; index < kScriptEventCount; ++index) {
        ScriptMethodHandle handle = g_emptyScriptMethodHandle;
        auto found = methodsByName.find(kScriptEventMethodNames[index]);
        if (found != methodsByName.end()) {
            handle = found->second;
        }
        if (handle.isEmpty()) {
            methodTable[static_cast<size_t>(index)] = handle;
            continue;
        }
        ManagedMethod* method = handle.method;
        const int32_t parameterCount = managedMethodParameterCount(method);
        ManagedClass* expected[2] = {nullptr, nullptr};
        int32_t expectedCount = -1;
        switch (index) {
        case kScriptEventNetworkSerialize:
            expected[0] = events.networkStreamClass;
            if (parameterCount == 1) {
                expectedCount = 1;
            } else {
                expected[1] = events.netCallInfoClass;
                expectedCount = 2;
            }
            break;
        case kScriptEventNetworkNotify:
            expected[0] = events.netCallInfoClass;
            expectedCount = 1;
            break;
        case kScriptEventImageRendered:
            expected[0] = events.renderTargetClass;
            expected[1] = events.renderTargetClass;
            expectedCount = 2;
            break;
        case kScriptEventAudioSamples:
            expected[0] = events.floatArrayClass;
            expected[1] = common.int32Class;
            expectedCount = 2;
            break;
        default:
            break;
        }
        if (expectedCount >= 0) {
            if (!checkEventMethodParameters(method, scriptClass, expected, expectedCount, context,
                                            *manager)) {
                handle = g_emptyScriptMethodHandle;
            }
        } else if (parameterCount != 0) {
            String message;
            formatString(message, "The script method %s.%s must take no parameters; it is not called",
                         className, kScriptEventMethodNames[index]);
            scriptClassRecordReport(message, context);
            handle = g_emptyScriptMethodHandle;
        } else {
            ManagedType* returnType = managedMethodReturnType(method);
            ManagedClass* returnClass = returnType != nullptr ? managedTypeClass(returnType) : nullptr;
            if (returnClass != nullptr && returnClass == events.enumeratorClass) {
                if (index == kScriptEventValidated || index == kScriptEventDefaults) {
                    handle = g_emptyScriptMethodHandle;
                } else if (index != kScriptEventLateStart && index != kScriptEventStart) {
                    String message;
                    formatString(message, "The script method %s.%s cannot be a coroutine; it is not called",
                                 className, kScriptEventMethodNames[index]);
                    scriptClassRecordReport(message, context);
                    handle = g_emptyScriptMethodHandle;
                }
            }
        }
        methodTable[static_cast<size_t>(index)] = handle;
    }

    if (messages == nullptr) {
        return;
    }
    for (int32_t messageId = 0; messageId < messageCount; ++messageId) {
        const MessageIdentifier& message = messages->messages[static_cast<size_t>(messageId)];
        if ((message.flags & kMessageAllowFallback) == 0 || message.name == nullptr) {
            continue;
        }
        ScriptMethodHandle handle = g_emptyScriptMethodHandle;
        auto found = methodsByName.find(message.name);
        if (found != methodsByName.end()) {
            handle = found->second;
            if (!checkMessageMethod(handle.method, messageId, context, *manager)) {
                handle = g_emptyScriptMethodHandle;
            }
        }
        methodTable[static_cast<size_t>(kScriptEventCount + messageId)] = handle;
    }
}

void ScriptClassRecord::announceAttributedMethods() {
    AttributedMethodListener listener = g_attributedMethodListener;
    ScriptManager* manager = getScriptManager();
    if (listener == nullptr || manager == nullptr) {
        return;
    }
    ManagedClass* attribute = manager->eventClasses().attributedMethodClass;
    if (attribute == nullptr) {
        return;
    }
    for (const auto& entry : methodsByName) {
        if (methodHasAttribute(entry.second.method, attribute)) {
            listener(entry.first);
        }
    }
}

bool checkEventMethodParameters(ManagedMethod* method, ManagedClass* managedClass,
                                ManagedClass* const* expectedClasses, int32_t expectedCount, Object* context,
                                ScriptManager& scriptManager) {
    const char* className = scriptClassRecordClassName(managedClass);
    const char* methodName = managedMethodName(method);
    const String expectedNames = scriptClassRecordJoinClassNames(expectedClasses, expectedCount);
    if (managedMethodParameterCount(method) == expectedCount) {
        ManagedClass* root = scriptManager.commonClasses().coreObjectClass;
        bool fits = true;
        for (int32_t i = 0; i < expectedCount && fits; ++i) {
            ManagedClass* parameterClass = scriptClassRecordParameterClass(method, i);
            fits =
                parameterClass != nullptr && ((root != nullptr && parameterClass == root) ||
                                              scriptClassRecordDerives(expectedClasses[i], parameterClass));
        }
        if (fits) {
            return true;
        }
        String message;
        formatString(message, "The script method %s.%s must take the parameters (%s); it is not called",
                     className, methodName != nullptr ? methodName : "", expectedNames.c_str());
        scriptClassRecordReport(message, context);
        return false;
    }
    String message;
    formatString(message, "The script method %s.%s must take %d parameters (%s); it is not called", className,
                 methodName != nullptr ? methodName : "", expectedCount, expectedNames.c_str());
    scriptClassRecordReport(message, context);
    return false;
}

bool checkMessageMethod(ManagedMethod* method, int32_t messageId, Object* context,
                        ScriptManager& scriptManager) {
    const MessageHandlerTable* messages = getMessageHandlerTable();
    const MessageIdentifier message =
        messages != nullptr ? messages->getMessage(messageId) : MessageIdentifier();
    const char* messageName = message.name != nullptr ? message.name : "";
    const int32_t count = managedMethodParameterCount(method);
    if (count != 0 && count != 1) {
        String text;
        formatString(text, "The script message method %s must take no parameter or one; it is not called",
                     messageName);
        scriptClassRecordReport(text, context);
        return false;
    }
    if (count == 0) {
        return true;
    }
    const int32_t kind = message.parameterType;
    if (kind == kMessageParameterNone) {
        String text;
        formatString(text, "The script message method %s must take no parameter; it is not called",
                     messageName);
        scriptClassRecordReport(text, context);
        return false;
    }
    ManagedClass* parameterClass = scriptClassRecordParameterClass(method, 0);
    const CommonScriptClassTable& common = scriptManager.commonClasses();
    const ScriptEventClassTable& events = scriptManager.eventClasses();
    bool accepted = false;
    if (parameterClass != nullptr) {
        if (message.parameterClassName != nullptr &&
            parameterClass == scriptManager.findEngineNamespaceClass(message.parameterClassName, true)) {
            accepted = true;
        } else if (parameterClass == common.coreObjectClass) {
            accepted = true;
        } else if ((kind == kMessageParameterPhysicsContact &&
                    parameterClass == events.physicsContactClass) ||
                   (kind == kMessageParameterPhysics2DContact &&
                    parameterClass == events.physics2DContactClass)) {
            accepted = true;
        } else if (isValidClassId(kind)) {
            const int32_t engineClass = classifyManagedClass(parameterClass);
            accepted = engineClass >= 0 && isDerivedFrom(kind, engineClass);
        } else if (kind == kMessageParameterAnyObject) {
            accepted = true;
        } else if ((parameterClass == common.booleanClass && kind == kMessageParameterBool) ||
                   (parameterClass == common.int32Class && kind == kMessageParameterInt) ||
                   (parameterClass == common.singleClass && kind == kMessageParameterFloat)) {
            accepted = true;
        }
    }
    if (accepted) {
        return true;
    }
    String expectedType;
    if (message.parameterClassName != nullptr) {
        expectedType = message.parameterClassName;
    } else if (isValidClassId(kind)) {
        expectedType = getClassName(kind);
    } else {
        formatString(expectedType, "value kind %d", kind);
    }
    String text;
    formatString(text, "The script message method %s must take a parameter of type %s; it is not called",
                 messageName, expectedType.c_str());
    scriptClassRecordReport(text, context);
    return false;
}

String formatScriptClassKey(ManagedClass* managedClass) {
    if (managedClass == nullptr) {
        return String(kMissingScriptClassKey);
    }
    const char* imageName = managedClassImageName(managedClass);
    const char* namespaceText = managedClassNamespace(managedClass);
    String key;
    formatString(key, kScriptClassKeyFormat, imageName != nullptr ? imageName : "",
                 namespaceText != nullptr ? namespaceText : "", scriptClassRecordClassName(managedClass));
    return key;
}

int32_t scriptClassKeyHash(ManagedClass* managedClass) {
    const String key = formatScriptClassKey(managedClass);
    return static_cast<int32_t>(murmurHash2A(key.data(), key.size(), kScriptClassKeySeed));
}

namespace {

// The script manager that keeps the records; null, reported against context, when there is none.
ScriptManager* scriptClassRecordManager(Object* context) {
    ScriptManager* manager = getScriptManager();
    if (manager == nullptr) {
        VIREO_REPORT("A script class record was asked for while there is no script manager", kDiagnosticError,
                     scriptClassRecordContextId(context));
    }
    return manager;
}

// Records are made one at a time. The first look at a class's methods makes the runtime fill its method
// lists, which the runtime hands to other threads behind bare memory fences; making every record under one
// lock orders those fills between threads in a way every thread (and the thread checker, which cannot see
// fences in the runtime's own code) observes. A record is made once per class, so the wait is rare.
Mutex& scriptClassRecordCreationLock() {
    static Mutex lock;
    return lock;
}

} // namespace

ScriptClassRecord* getOrCreateScriptClassRecord(ManagedClass* managedClass, Object* context) {
    ScriptManager* manager = scriptClassRecordManager(context);
    if (manager == nullptr) {
        return nullptr;
    }
    const int32_t hash = scriptClassKeyHash(managedClass);
    if (ScriptClassRecord* record = manager->findClassRecord(hash)) {
        return record;
    }
    return createScriptClassRecord(managedClass, hash, context);
}

ScriptClassRecord* acquireScriptClassRecord(ManagedClass* managedClass, Object* context) {
    ScriptManager* manager = scriptClassRecordManager(context);
    if (manager == nullptr) {
        return nullptr;
    }
    const int32_t hash = scriptClassKeyHash(managedClass);
    if (ScriptClassRecord* record = manager->retainClassRecord(hash)) {
        return record;
    }
    // Made outside the map's lock: classifying the class and building its table call into the runtime.
    ScriptClassRecord* made = nullptr;
    {
        MutexLock creation(scriptClassRecordCreationLock());
        made = createScriptClassRecord(managedClass, hash, context);
    }
    ScriptClassRecord* shared = manager->enterClassRecord(made);
    if (shared != made) {
        // Another thread entered a record of the class meanwhile; this one was never shared.
        made->release();
    }
    return shared;
}

ScriptClassRecord* createScriptClassRecord(ManagedClass* managedClass, int32_t keyHash, Object* context) {
    ScriptClassRecord* record = VIREO_NEW(ScriptClassRecord, kMemLabelScripting, managedClass, keyHash);
    ScriptManager* manager = getScriptManager();
    ManagedClass* behaviourBase =
        manager != nullptr ? manager->commonClasses().scriptComponentClass : nullptr;
    ManagedClass* objectBase = manager != nullptr ? manager->commonClasses().scriptDataAssetClass : nullptr;
    if (managedClass == nullptr) {
        record->scriptType = kScriptTypeMissing;
    } else if (managedClassShapeOne(managedClass)) {
        record->scriptType = kScriptTypeAbstract;
    } else if (getManagedRuntimeApi().classShapeQueryThree(managedClass) != 0 ||
               managedClassShapeTwo(managedClass)) {
        record->scriptType = kScriptTypeGenericOrInterface;
    } else if (scriptClassRecordDerives(managedClass, behaviourBase)) {
        record->scriptType = kScriptTypeBehaviour;
    } else if (scriptClassRecordDerives(managedClass, objectBase)) {
        record->scriptType = kScriptTypeObject;
    } else {
        record->scriptType = kScriptTypeNotDerived;
    }
    if (record->scriptType == kScriptTypeBehaviour || record->scriptType == kScriptTypeObject) {
        record->clearMethodsByName();
        record->fillMethodsByName();
        record->buildMethodTable(context);
        record->announceAttributedMethods();
    }
    return record;
}

String describeScriptTypeProblem(int32_t code, const char* scriptName) {
    const char* name =
        scriptName != nullptr && scriptName[0] != '\0' ? scriptName : kDefaultScriptDisplayName;
    String message;
    switch (code) {
    case kScriptTypeMissing:
        message =
            "The script class cannot be found: check that the script compiled and that its class is named "
            "like its file";
        break;
    case kScriptTypeGenericOrInterface:
        formatString(message,
                     "The script class '%s' is generic or an interface and cannot be used as a script", name);
        break;
    case kScriptTypeAbstract:
        formatString(message, "The script class '%s' is abstract and cannot be used as a script", name);
        break;
    case kScriptTypeNotDerived:
        formatString(message,
                     "The script class '%s' derives from no script base class and cannot be used as a "
                     "script",
                     name);
        break;
    default:
        break;
    }
    return message;
}

void setAttributedMethodListener(AttributedMethodListener listener) {
    g_attributedMethodListener = listener;
}

bool isValidClassId(int32_t classId) {
    return classId >= 0 && classId < kClassIdCount && findClassRecord(classId) != nullptr;
}

} // namespace vireo
