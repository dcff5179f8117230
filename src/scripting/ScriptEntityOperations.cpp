/*
 * Carries out what scripts ask of entities: resolving tags, making entities, and finding or adding
 * components by name or managed type. A name is tried as an engine class first and then as a
 * managed class from the loaded assemblies. Both ways of adding a component gather the reason for
 * a refusal in a message and end in one shared step, which returns the new component's wrapper or
 * logs the message and returns null.
 */
#include "scripting/ScriptEntityOperations.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptQueries.h"
#include "scripting/ScriptWrappers.h"
#include "world/Transform.h"
#include "world/components/ComponentAddition.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"
#include "world/entities/NameTables.h"

#include <cstring>

namespace vireo {

namespace {

// The entity may be null; the line is then logged with instance id 0.
void scriptEntityOperationsLogRefusal(Entity* entity, const String& message) {
    VIREO_REPORT(message.c_str(), kDiagnosticLog, entity != nullptr ? entity->getInstanceId() : 0);
}

// The message is read only when the component is null, so callers may leave old text in it after a
// success.
ScriptWrapper* scriptEntityOperationsAdded(Entity* entity, Component* component, const String& message) {
    if (component == nullptr) {
        scriptEntityOperationsLogRefusal(entity, message);
        return nullptr;
    }
    return getOrCreateScriptWrapper(component);
}

} // namespace

uint16_t tagIndexFromScriptText(const String& name) {
    const int32_t index = findTagId(name);
    // The check has to come before the cast: an index of -1 would turn into the valid-looking tag
    // 65535.
    if (index < 0) {
        raiseEngineException("Tag: %s is not defined.", name.c_str());
    }
    return static_cast<uint16_t>(index);
}

uint16_t tagIndexFromScriptString(const ManagedString* name) {
    // The converted text is gone before the raise (which never returns): the message keeps a copy.
    char undefinedName[kManagedExceptionMessageBufferSize];
    int32_t index = 0;
    {
        // This block ends the life of the converted string before the raise below, which would
        // otherwise skip its destructor. The index and the copied name are therefore declared
        // outside it.
        String text;
        managedStringToString(text, name);
        index = findTagId(text);
        if (index < 0) {
            // A name that is too long is cut to the buffer size less one byte, which leaves room
            // for the terminator written below; memcpy adds none itself.
            const size_t length =
                text.size() < sizeof(undefinedName) - 1 ? text.size() : sizeof(undefinedName) - 1;
            std::memcpy(undefinedName, text.data(), length);
            undefinedName[length] = '\0';
        }
    }
    if (index < 0) {
        raiseEngineException("Tag: %s is not defined.", undefinedName);
    }
    return static_cast<uint16_t>(index);
}

Entity* createEntityForScript(const char* name) {
    return createEntityWithComponents(name != nullptr ? name : kDefaultScriptEntityName,
                                      Transform::kClassName, nullptr);
}

ManagedClass* findLoadedManagedClassByName(const String& name) {
    ScriptManager* manager = getScriptManager();
    if (manager == nullptr || name.empty()) {
        return nullptr;
    }
    const char* text = name.c_str();
    // The last dot splits the name: "A.B.C" gives namespace "A.B" and class "C", while "C" gives
    // an empty namespace and is used whole.
    const char* dot = std::strrchr(text, '.');
    const String namespaceText = dot != nullptr ? String(text, static_cast<size_t>(dot - text)) : String();
    const char* className = dot != nullptr ? dot + 1 : text;
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // The project's assemblies first: a script class may share its name with an engine class.
    for (size_t pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < manager->images.size(); ++i) {
            const bool engine = i == static_cast<size_t>(kEngineAssemblyIndex);
            // Pass 0 skips the engine's image and pass 1 skips the others, so an engine class is
            // returned only when no project image has the name. Empty image slots are skipped in
            // both passes.
            if (manager->images[i] == nullptr || engine != (pass == 1)) {
                continue;
            }
            if (ManagedClass* found =
                    api.findClassInImage(manager->images[i], namespaceText.c_str(), className)) {
                return found;
            }
        }
    }
    return nullptr;
}

ScriptWrapper* getComponentByTypeName(Entity* entity, const String& name) {
    if (entity == nullptr || name.empty()) {
        return nullptr;
    }
    const int32_t classId = findClassIdByName(name);
    // Once the name is that of an engine component class, the answer is settled here: the managed
    // lookup is not tried, even when the entity has no such component.
    if (classId != kNoClassId && isDerivedFrom(classId, Component::kClassId)) {
        return getOrCreateScriptWrapper(entity->findComponentDerivedFrom(classId));
    }
    ManagedClass* managedClass = findLoadedManagedClassByName(name);
    if (managedClass == nullptr) {
        // A script class the assemblies do not name directly: the class of the first script component
        // whose script class carries the name.
        for (size_t i = 0; i < entity->getComponentCount() && managedClass == nullptr; ++i) {
            // The loop condition also tests managedClass, so the first match ends the search.
            // Components that are not script components yield a null class and are passed over.
            Component* component = entity->getComponentAt(i);
            ManagedClass* own = isScriptComponent(component) ? scriptComponentClass(component) : nullptr;
            if (own != nullptr && std::strcmp(managedClassName(own), name.c_str()) == 0) {
                managedClass = own;
            }
        }
    }
    return getComponentOfClass(entity, managedClass);
}

ScriptWrapper* addComponentByNameForScript(Entity* entity, const char* name) {
    String message;
    Component* component = addComponentByName(entity, name, message);
    if (component == nullptr && name != nullptr) {
        // A script class without a script asset is added by its managed class.
        constexpr size_t kPrefixLength = sizeof(kEngineTypeNamePrefix) - 1;
        // The prefix is stripped only for this test. The managed lookup below gets the name as
        // given, because the text before its last dot selects the namespace.
        const char* bare =
            std::strncmp(name, kEngineTypeNamePrefix, kPrefixLength) == 0 ? name + kPrefixLength : name;
        // A name that is an engine class keeps the refusal of the first attempt; only other names
        // get a second try as a script class.
        if (findClassIdByName(bare) == kNoClassId) {
            ManagedClass* managedClass = findLoadedManagedClassByName(String(name));
            ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
            ManagedClass* behaviour =
                holder != nullptr ? holder->commonClasses().scriptComponentClass : nullptr;
            if (managedClass != nullptr && behaviour != nullptr &&
                isManagedClassDerivedFrom(managedClass, behaviour)) {
                // Drops the first attempt's refusal, so that a failure of the second attempt is
                // logged with its own reason.
                message.clear();
                component =
                    addComponentWithRequirements(entity, kScriptComponentClassId, managedClass, message);
            }
        }
    }
    return scriptEntityOperationsAdded(entity, component, message);
}

ScriptWrapper* addComponentByTypeForScript(Entity* entity, ManagedObject* typeObject) {
    // A null type object, or one without a class, ends the call before any message exists, so
    // nothing is logged.
    ManagedClass* managedClass = typeObject != nullptr ? classFromTypeObject(typeObject) : nullptr;
    if (managedClass == nullptr) {
        return nullptr;
    }
    String message;
    Component* component = nullptr;
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    ManagedClass* behaviour = holder != nullptr ? holder->commonClasses().scriptComponentClass : nullptr;
    // Script classes share one native component class and are told apart by the managed class
    // passed along; other managed types are matched to a native class by their name.
    if (behaviour != nullptr && isManagedClassDerivedFrom(managedClass, behaviour)) {
        component = addComponentWithRequirements(entity, kScriptComponentClassId, managedClass, message);
    } else {
        const char* typeName = managedClassName(managedClass);
        const int32_t classId = findClassIdByName(typeName);
        if (classId == kNoClassId) {
            formatString(message,
                         "Cannot add '%s' to entity '%s': it is neither a component class nor a script",
                         typeName, entity != nullptr ? entity->getName() : "");
        } else {
            component = addComponentWithRequirements(entity, classId, nullptr, message);
        }
    }
    return scriptEntityOperationsAdded(entity, component, message);
}

} // namespace vireo
