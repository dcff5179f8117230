/*
 * Adds components to entities by class id, by script class or by name, together with the
 * components they require. A name is first resolved to a native class or a script; a planning pass
 * then attaches nothing and fills two lists, and a creation pass attaches the planned components
 * one after another. The pending list takes a class when its planning starts, which stops circular
 * requirements, while the creation list takes it after its requirements, so that these exist
 * first. A refusal during planning means that nothing is created; a failure during creation leaves
 * the components attached so far in place. Refusal texts go back through the message parameter.
 */
#include "world/components/ComponentAddition.h"

#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "world/components/ComponentRules.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"

#include <cstring>

namespace vireo {

namespace {

// Bits 18 and 19 of the flag word together mark an entity of stored, asset-side content.
constexpr uint32_t kComponentAdditionAssetSideFlags = (1u << 18) | (1u << 19);

// The name of a class for messages; the id when the class is not registered.
String componentAdditionClassLabel(int32_t classId) {
    const String& name = getClassName(classId);
    if (!name.empty()) {
        return name;
    }
    String label;
    formatString(label, "class id %d", static_cast<int>(classId));
    return label;
}

// A null entity gives an empty name, since checkNotAbstract does not test its entity before the
// message is formatted and a null pointer must not reach a %s.
const char* componentAdditionEntityName(Entity* entity) {
    return entity != nullptr ? entity->getName() : "";
}

// Whether a planned addition counts as the managed type: a script addition by its class, a native one by
// the managed class that stands for its engine class.
bool componentAdditionMeetsType(const ComponentAddition& addition, ManagedClass* type) {
    ManagedClass* managedClass = addition.classId == kScriptComponentClassId
                                     ? addition.managedClass
                                     : cachedScriptClassForClassId(addition.classId);
    return isManagedClassDerivedFrom(managedClass, type);
}

// Stands in for a search of the entity's components where classes are planned but not created yet.
// It also finds classes whose own requirements are still being planned, which is what ends a
// circle of requirements.
bool componentAdditionPendingDerivesFrom(const ComponentAdditionList& pending, int32_t classId) {
    for (const ComponentAddition& addition : pending) {
        if (isDerivedFrom(addition.classId, classId)) {
            return true;
        }
    }
    return false;
}

// The abstract-class message: the class, the entity and the concrete classes to choose from.
void componentAdditionAbstractMessage(Entity* entity, int32_t classId, bool nameClassTwice, String& message) {
    DynamicArray<int32_t> concrete(kMemLabelComponentAddition);
    findDerivedClassIds(classId, concrete, true);
    String alternatives;
    for (size_t i = 0; i < concrete.size(); ++i) {
        if (i > 0) {
            alternatives += kAbstractAlternativesSeparator;
        }
        alternatives += getClassName(concrete[i]);
    }
    // Keeps the sentence complete for an abstract class that has no concrete class to offer.
    if (alternatives.empty()) {
        alternatives = "(none)";
    }
    const String name = componentAdditionClassLabel(classId);
    if (nameClassTwice) {
        formatString(message,
                     "Cannot add '%s' to entity '%s': '%s' is an abstract class; add one of its concrete "
                     "classes instead: %s",
                     name.c_str(), componentAdditionEntityName(entity), name.c_str(), alternatives.c_str());
    } else {
        formatString(message,
                     "Cannot add '%s' to entity '%s': the class is abstract; add one of its concrete classes "
                     "instead: %s",
                     name.c_str(), componentAdditionEntityName(entity), alternatives.c_str());
    }
}

// True while the object that had instanceId is still the live object of that id.
bool componentAdditionStillAlive(int32_t instanceId, const Object* object) {
    // The pointer is compared and never read, so it may belong to an object that is already gone.
    // An id of 0 names nothing to look up and counts as alive.
    return instanceId == 0 || findObjectByInstanceId(instanceId) == object;
}

} // namespace

// Looks at the entity as it stands, not at planned additions. The limit is asked of classId
// itself, while components of classes derived from it count towards it too.
bool canAddComponentClass(Entity* entity, int32_t classId) {
    if (entity == nullptr) {
        return false;
    }
    if (entity->countComponentsDerivedFrom(classId) > 0 && !isMultipleAllowed(classId)) {
        return false;
    }
    return findConflictingComponent(entity, classId) == nullptr;
}

// A class without a record passes, so true does not prove that the class exists. The message is
// written only when the result is false.
bool checkNotAbstract(Entity* entity, int32_t classId, String& message) {
    const ClassRecord* record = findClassRecord(classId);
    if (record == nullptr || !record->isAbstract) {
        return true;
    }
    componentAdditionAbstractMessage(entity, classId, false, message);
    return false;
}

bool checkScriptUsable(ScriptAsset* asset, String& message) {
    if (asset == nullptr) {
        message = "Cannot add the script component: its script asset is missing";
        return false;
    }
    // Any state without a case of its own below ends in the general load failure text, so a newly
    // added state is refused until it is handled here.
    const int32_t state = getScriptAssetLoadState(asset);
    if (state == kScriptUsable) {
        return true;
    }
    const char* name = getScriptAssetClassName(asset);
    switch (state) {
    case kScriptClassNotFound:
        formatString(message, "Cannot add script '%s': no script class of that name was found", name);
        break;
    case kScriptNotBehaviour:
        formatString(message,
                     "Cannot add script '%s': the class does not derive from the script behaviour class",
                     name);
        break;
    case kScriptClassAbstract:
        formatString(message, "Cannot add script '%s': the class is abstract", name);
        break;
    case kScriptClassGeneric:
        formatString(message, "Cannot add script '%s': the class is generic", name);
        break;
    case kScriptInWrongFile:
        formatString(message,
                     "Cannot add script '%s': the class is defined in a different file than its script",
                     name);
        break;
    case kScriptFileNameMismatch:
        formatString(message, "Cannot add script '%s': the script's file name differs from the class name",
                     name);
        break;
    default:
        formatString(message, "Cannot add script '%s': its script class could not be loaded", name);
        break;
    }
    return false;
}

// With a restricting type B and scripts D1 and D2 derived from it, an entity holding D1 refuses
// D2: restrictingType is B and blockingClass is D1. Both outputs are optional. The restricting
// type is written even when the result is true, while the blocking class is null unless the result
// is false.
bool checkScriptSingleInstance(Entity* entity, ManagedClass* managedClass, ManagedClass** restrictingType,
                               ManagedClass** blockingClass) {
    ManagedClass* restricting = getSingleInstanceScriptType(managedClass);
    if (restrictingType != nullptr) {
        *restrictingType = restricting;
    }
    if (blockingClass != nullptr) {
        *blockingClass = nullptr;
    }
    // Without a restriction there is nothing to count, and without an entity there is nothing to
    // block.
    if (restricting == nullptr || entity == nullptr) {
        return true;
    }
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        // The class id in the slot is tested first, so that scriptComponentClass is asked about
        // script components alone.
        if (!isDerivedFrom(entity->getComponentSlots()[i].classId, kScriptComponentClassId)) {
            continue;
        }
        ManagedClass* existing = scriptComponentClass(entity->getComponentAt(i));
        if (isManagedClassDerivedFrom(existing, restricting)) {
            if (blockingClass != nullptr) {
                *blockingClass = existing;
            }
            return false;
        }
    }
    return true;
}

namespace {

// True when a pending addition or a component of the entity is of the type (or derives from it).
bool componentAdditionTypeIsMet(Entity* entity, const ComponentAdditionList& pending, ManagedClass* type) {
    // Pending additions count as if they were attached. Two scripts that require each other
    // therefore end the recursion: the second finds the first here and does not plan it again.
    for (const ComponentAddition& addition : pending) {
        if (componentAdditionMeetsType(addition, type)) {
            return true;
        }
    }
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        if (isManagedClassDerivedFrom(managedClassForRequirements(entity->getComponentAt(i)), type)) {
            return true;
        }
    }
    return false;
}

// The component that meets a required script type: an engine type names its native class; any other type
// needs a script asset (false when it has none, and the type is then not added).
bool componentAdditionClassForType(ManagedClass* type, int32_t& classId, ManagedClass*& requiredClass) {
    // Stays null for a native class, which tells the planner and the creation pass that no script
    // is involved.
    requiredClass = nullptr;
    const int32_t nativeId = findClassIdByName(getManagedClassName(type));
    // The name alone is not enough: a script class outside the engine namespace may share its name
    // with a native class and must still be resolved through its script asset. The namespace is
    // compared without regard to case.
    if (compareIgnoreCaseAscii(getManagedClassNamespace(type), kEngineScriptNamespace) == 0 &&
        nativeId != kNoClassId && isDerivedFrom(nativeId, Component::kClassId)) {
        classId = nativeId;
        return true;
    }
    ScriptAsset* asset = findScriptAssetForManagedClass(type);
    if (asset == nullptr) {
        return false;
    }
    classId = kScriptComponentClassId;
    requiredClass = getScriptAssetClass(asset);
    return true;
}

// The refusals of an addition before anything is planned: a class that is not a component class, a
// conflict with a component of the entity or with a class added as well, a second component of a class the
// entity may hold once, an entity of stored content and an abstract class. False with the message.
bool componentAdditionCheckAllowed(Entity* entity, int32_t classId, const ComponentAdditionList& pending,
                                   const String& name, String& message) {
    // The entity is used without a test, so the caller must have ruled out null, as
    // planComponentAddition does.
    const char* entityName = entity->getName();
    if (!isDerivedFrom(classId, Component::kClassId)) {
        formatString(message, "Cannot add '%s' to entity '%s': the class is not a component class",
                     name.c_str(), entityName);
        return false;
    }
    if (Component* conflicting = findConflictingComponent(entity, classId)) {
        formatString(message, "Cannot add '%s' to entity '%s': it conflicts with the entity's '%s'",
                     name.c_str(), entityName, getClassNameOfObject(conflicting).c_str());
        return false;
    }
    // Catches conflicts inside one request, which the entity cannot show yet. If A requires B and
    // B lists A as conflicting, A is already pending when B is checked, and the whole request is
    // refused.
    for (int32_t conflictingClass : getConflictingClasses(classId)) {
        if (componentAdditionPendingDerivesFrom(pending, conflictingClass)) {
            formatString(message,
                         "Cannot add '%s' to entity '%s': it conflicts with '%s', which is added as well",
                         name.c_str(), entityName, componentAdditionClassLabel(conflictingClass).c_str());
            return false;
        }
    }
    // canAddComponentClass also returns false for a null entity and for a conflict, but both have
    // been dealt with by now. What is left is the second component of a class that allows one, so
    // the message can say so.
    if (!canAddComponentClass(entity, classId)) {
        formatString(message,
                     "Cannot add '%s' to entity '%s': the entity has one already and may hold only one",
                     name.c_str(), entityName);
        return false;
    }
    // Both bits have to be set: the mask is 0xC0000, and an entity with just bit 18 (0x40000) is
    // not refused.
    if ((entity->getFlags() & kComponentAdditionAssetSideFlags) == kComponentAdditionAssetSideFlags) {
        formatString(message, "Cannot add '%s' to entity '%s': the entity belongs to stored content",
                     name.c_str(), entityName);
        return false;
    }
    const ClassRecord* record = findClassRecord(classId);
    if (record != nullptr && record->isAbstract) {
        componentAdditionAbstractMessage(entity, classId, true, message);
        return false;
    }
    return true;
}

// Plans the classes that the class requires and that neither the entity nor a pending addition has.
bool componentAdditionPlanRequiredClasses(Entity* entity, int32_t classId, ComponentAdditionList& toCreate,
                                          ComponentAdditionList& pending, String& message) {
    // The list is copied: planning may add empty lists to the tables.
    const DynamicArray<int32_t> required = getRequiredClasses(classId);
    for (int32_t requiredClass : required) {
        if (entity->findComponentDerivedFrom(requiredClass) != nullptr ||
            componentAdditionPendingDerivesFrom(pending, requiredClass)) {
            continue;
        }
        // The planning call below refuses abstract classes too, but as its last check. Testing
        // here first means that the list of concrete classes is reported ahead of any other
        // refusal.
        if (!checkNotAbstract(entity, requiredClass, message)) {
            return false;
        }
        if (!planComponentAddition(entity, requiredClass, nullptr, toCreate, pending, message)) {
            return false;
        }
    }
    return true;
}

// A script component's own refusals: an unusable script, and a script of which the entity may hold only
// one (a restricting class) while it holds one already. False with the message.
bool componentAdditionCheckScript(Entity* entity, ManagedClass* managedClass, String& message) {
    // A class for which no script asset is found skips the usability check and goes straight to
    // the single-instance check.
    if (ScriptAsset* asset = findScriptAssetForManagedClass(managedClass)) {
        if (!checkScriptUsable(asset, message)) {
            return false;
        }
    }
    ManagedClass* restricting = nullptr;
    ManagedClass* blocking = nullptr;
    if (checkScriptSingleInstance(entity, managedClass, &restricting, &blocking)) {
        return true;
    }
    // Equal classes mean that the entity holds the restricting class itself. Otherwise it holds a
    // class derived from it, and the message has to name both to be understood.
    if (blocking == restricting) {
        formatString(message,
                     "Cannot add '%s' to entity '%s': the entity has a '%s' already and may hold only one",
                     getManagedClassName(managedClass), entity->getName(), getManagedClassName(restricting));
    } else {
        formatString(message,
                     "Cannot add '%s' to entity '%s': the entity may hold only one '%s', and its '%s' is one",
                     getManagedClassName(managedClass), entity->getName(), getManagedClassName(restricting),
                     getManagedClassName(blocking));
    }
    return false;
}

} // namespace

// The script counterpart of componentAdditionPlanRequiredClasses, working on managed types instead
// of class ids. It and planComponentAddition call each other, so requirements of requirements are
// planned as well.
bool planScriptRequirements(ManagedClass* managedClass, Entity* entity, ComponentAdditionList& toCreate,
                            ComponentAdditionList& pending, String& message) {
    DynamicArray<ManagedClass*> required(kMemLabelComponentAddition);
    if (!requiredScriptTypesOf(managedClass, required)) {
        return true;
    }
    for (ManagedClass* type : required) {
        // Tested anew for each type because planning an earlier one may have met it. If a script
        // requires X and Y, and X itself requires Y, then planning X puts Y into pending and Y is
        // skipped here.
        if (type == nullptr || componentAdditionTypeIsMet(entity, pending, type)) {
            continue;
        }
        int32_t classId = kNoClassId;
        ManagedClass* requiredClass = nullptr;
        // A type with neither a native component class nor a script asset is passed over without a
        // message, and the addition goes ahead without it.
        if (!componentAdditionClassForType(type, classId, requiredClass)) {
            continue;
        }
        if (!checkNotAbstract(entity, classId, message)) {
            return false;
        }
        if (!planComponentAddition(entity, classId, requiredClass, toCreate, pending, message)) {
            return false;
        }
    }
    return true;
}

// Appends the class and its missing requirements to toCreate, requirements first. If A requires B
// and B requires A, planning A makes pending [A], planning B makes it [A, B], B finds A pending
// and is appended, then A follows: toCreate is [B, A]. After a false result both lists may hold
// entries of the unfinished plan, so the caller must not create from them.
bool planComponentAddition(Entity* entity, int32_t classId, ManagedClass* managedClass,
                           ComponentAdditionList& toCreate, ComponentAdditionList& pending, String& message) {
    const String name = componentAdditionClassLabel(classId);
    if (entity == nullptr) {
        formatString(message, "Cannot add '%s': there is no entity", name.c_str());
        return false;
    }
    if (!componentAdditionCheckAllowed(entity, classId, pending, name, message)) {
        return false;
    }
    // Has to come after the checks, so that the class is not tested against itself, and before the
    // requirements are planned, since a class that leads back to itself would otherwise recurse
    // without end.
    pending.pushBack(ComponentAddition{classId, managedClass});
    if (!componentAdditionPlanRequiredClasses(entity, classId, toCreate, pending, message)) {
        return false;
    }
    // Native classes are complete here. A script component still has its script's own refusals and
    // required types to go through before it may be appended.
    if (classId != kScriptComponentClassId) {
        toCreate.pushBack(ComponentAddition{classId, managedClass});
        return true;
    }
    if (!componentAdditionCheckScript(entity, managedClass, message) ||
        !planScriptRequirements(managedClass, entity, toCreate, pending, message)) {
        return false;
    }
    toCreate.pushBack(ComponentAddition{kScriptComponentClassId, managedClass});
    return true;
}

// Returns the component that was asked for, not one of its requirements: the plan appends the
// requested class last, and created is overwritten on every turn. The result is null when that
// last creation fails, even if requirements were attached before it.
Component* addComponentWithRequirements(Entity* entity, int32_t classId, ManagedClass* managedClass,
                                        String& message) {
    ComponentAdditionList toCreate(kMemLabelComponentAddition);
    ComponentAdditionList pending(kMemLabelComponentAddition);
    if (!planComponentAddition(entity, classId, managedClass, toCreate, pending, message) ||
        toCreate.empty()) {
        return nullptr;
    }
    Component* created = nullptr;
    for (const ComponentAddition& addition : toCreate) {
        ScriptAsset* asset = addition.managedClass != nullptr
                                 ? findScriptAssetForManagedClass(addition.managedClass)
                                 : nullptr;
        // A text of its own for each creation, because addComponentOfClass overwrites the string
        // it is given. Joined by line breaks, the failures of several components all reach the
        // caller, and the result can be non-null with a message present.
        String creationMessage;
        created =
            addComponentOfClass(addition.classId, entity, addition.managedClass, asset, creationMessage);
        if (!creationMessage.empty()) {
            if (!message.empty()) {
                message += "\n";
            }
            message += creationMessage;
        }
    }
    return created;
}

Component* addComponentByName(Entity* entity, const char* name, String& message) {
    if (name == nullptr) {
        message = "Cannot add a component without a name";
        return nullptr;
    }
    // Relies on the prefix being a character array: sizeof then counts the terminating zero, which
    // is taken off to get the length.
    constexpr size_t kPrefixLength = sizeof(kEngineTypeNamePrefix) - 1;
    if (std::strncmp(name, kEngineTypeNamePrefix, kPrefixLength) == 0) {
        name += kPrefixLength;
    }
    const int32_t classId = findClassIdByName(name);
    // A native component class wins over a script of the same name. A native class that is not a
    // component does not end the search, so a script may still answer to that name.
    if (classId != kNoClassId && isDerivedFrom(classId, Component::kClassId)) {
        return addComponentWithRequirements(entity, classId, nullptr, message);
    }
    if (ScriptAsset* asset = findScriptAssetByClassName(name)) {
        return addComponentWithRequirements(entity, kScriptComponentClassId, getScriptAssetClass(asset),
                                            message);
    }
    if (classId == kNoClassId) {
        formatString(message, "Cannot add component '%s': there is no component class or script of that name",
                     name);
    } else {
        formatString(message, "Cannot add '%s': the class is not a component class", name);
    }
    return nullptr;
}

// The list ends at the first null, so callers must close it with a null of pointer type; without
// it, va_arg reads past the arguments. A name that fails is reported and the rest are still tried.
void addComponentsByNameList(Entity* entity, const char* firstName, va_list furtherNames) {
    for (const char* name = firstName; name != nullptr; name = va_arg(furtherNames, const char*)) {
        String message;
        if (addComponentByName(entity, name, message) == nullptr) {
            VIREO_REPORT(message.c_str(), kDiagnosticError, entity != nullptr ? entity->getInstanceId() : 0);
        }
    }
}

void addComponentsByName(Entity* entity, const char* firstName, ...) {
    va_list names;
    va_start(names, firstName);
    // The callee reads from names, after which its value is indeterminate here, so nothing but
    // va_end may follow.
    addComponentsByNameList(entity, firstName, names);
    va_end(names);
}

namespace {

// Component names that fail are reported and do not affect the result: the entity is returned
// without them. Null comes back only when the entity object cannot be created.
Entity* componentAdditionNewEntity(const char* name, bool activate, uint32_t inheritedFlags,
                                   const char* firstComponentName, va_list furtherNames) {
    Object* object = createEntityObject(kMemLabelObject, kCreateRegistered);
    if (object == nullptr) {
        return nullptr;
    }
    Entity* entity = static_cast<Entity*>(object);
    entity->storeInheritedFlags(inheritedFlags);
    registerObjectInstance(entity);
    entity->reset();
    entity->setName(name != nullptr ? name : "");
    entity->awake(kAwakeFieldsCopied);
    if (activate) {
        entity->activate();
    }
    // Comes last, so components join an entity that is named and awake, and already active if
    // activate is set. With activate false they are attached to an entity that has not been
    // activated here.
    addComponentsByNameList(entity, firstComponentName, furtherNames);
    return entity;
}

} // namespace

Entity* createEntityWithComponents(const char* name, const char* firstComponentName, ...) {
    va_list names;
    va_start(names, firstComponentName);
    Entity* entity = componentAdditionNewEntity(name, true, 0, firstComponentName, names);
    va_end(names);
    return entity;
}

Entity* createEntityWithComponentsEx(const char* name, bool activate, uint32_t inheritedFlags,
                                     const char* firstComponentName, ...) {
    va_list names;
    va_start(names, firstComponentName);
    Entity* entity = componentAdditionNewEntity(name, activate, inheritedFlags, firstComponentName, names);
    va_end(names);
    return entity;
}

// Attaches one component without looking at conflicts, required classes or single-instance limits,
// apart from a second plain transform; planComponentAddition decides those beforehand.
Component* addComponentOfClass(int32_t classId, Entity* entity, ManagedClass* managedClass,
                               ScriptAsset* asset, String& message) {
    const String name = componentAdditionClassLabel(classId);
    if (entity == nullptr) {
        formatString(message, "Cannot add '%s': there is no entity", name.c_str());
        return nullptr;
    }
    const bool transformKind = isTransformClassId(classId);
    if (classId == kTransformClassId && entity->findComponentByClassId(kTransformClassId) != nullptr) {
        formatString(message, "Cannot add '%s' to entity '%s': the entity has one already", name.c_str(),
                     entity->getName());
        return nullptr;
    }
    // Only component classes can be attached.
    if (!isDerivedFrom(classId, Component::kClassId)) {
        formatString(message, "Cannot add '%s' to entity '%s': the class is not a component class",
                     name.c_str(), entity->getName());
        return nullptr;
    }
    Object* object = produceObject(classId, 0, kMemLabelObject, kCreateRegistered);
    if (object == nullptr) {
        formatString(message, "Cannot add '%s' to entity '%s': a component of the class cannot be created",
                     name.c_str(), entity->getName());
        return nullptr;
    }
    Component* component = static_cast<Component*>(object);
    // Read now because the component may be destroyed further down, when its memory can no longer
    // be asked for the id.
    const int32_t instanceId = component->getInstanceId();
    component->reset();
    entity->attachComponent(component);
    // Setting the script runs script code, which may destroy the component.
    if (isDerivedFrom(classId, kScriptComponentClassId)) {
        // The asset takes precedence, and the managed class is handed over only when there is no
        // asset.
        setScriptComponentScript(component, asset, asset != nullptr ? nullptr : managedClass);
        if (!componentAdditionStillAlive(instanceId, component)) {
            formatString(message, "The script of '%s' destroyed its component while it was being set up",
                         entity->getName());
            return nullptr;
        }
    }
    // The second reset runs with the component attached and, for a script component, with its
    // script set; the first one ran before either.
    component->reset();
    component->afterReset();
    // The fix-up may merge the new transform into the one the entity has and destroy it.
    if (transformKind) {
        entity->ensureSingleTransformFirst(classId == kTransformClassId, true);
        if (!componentAdditionStillAlive(instanceId, component)) {
            formatString(message, "The new '%s' of entity '%s' was merged into its existing transform",
                         name.c_str(), entity->getName());
            return nullptr;
        }
    }
    // Awakening waits until both steps that can destroy the component have been checked, so a
    // component found gone is never awakened or returned.
    component->awake(kAwakeFieldsCopied);
    return component;
}

} // namespace vireo
