/*
 * Answers lookups over entities and their components: walks of the tagged-entity list, scans of
 * one entity's component slots, and walks up or down the transform tree. The tag searches and the
 * camera search share one list walk that stops when its visitor returns false. The collecting
 * functions append to the caller's list without clearing it, so several calls can gather into one
 * list. The broadcast keeps instance ids instead of pointers because receivers may destroy
 * entities while it runs. The remaining functions finish new objects, build message texts and turn
 * a managed type into a class id.
 */
#include "world/components/EntityQueries.h"

#include "core/containers/ListNode.h"
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "world/Transform.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <algorithm>

namespace vireo {

namespace {

ComponentEnabledQuery g_componentEnabledQuery = nullptr;

// The label of the short-lived lists of a query.
constexpr MemoryLabel kMemLabelEntityQueries = kMemLabelDefault;

// Null for a null entity, and possibly for an entity without a transform, so callers test the
// result before they use it.
Transform* entityQueriesTransformOf(Entity* entity) {
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// Walks the tagged list from its back: the entity that joined first comes first.
template <typename Visit> void entityQueriesWalkTagged(Visit visit) {
    EntityLists* lists = getEntityLists();
    // A head without a next link counts as an empty list; a head linked to itself ends the loop
    // below before the first visit.
    if (lists == nullptr || lists->tagged.next == nullptr) {
        return;
    }
    ListNode* head = &lists->tagged;
    for (ListNode* node = head->previous; node != nullptr && node != head;) {
        // Read before the visit, so the walk can go on when the visitor unlinks the current node.
        ListNode* previous = node->previous;
        if (!visit(Entity::fromListNode(node))) {
            return;
        }
        node = previous;
    }
}

// The activity test stands at the top of the recursion, so an inactive entity returns before its
// children are looked at and the whole branch is left out. An entity's own matches are appended in
// slot order, ahead of those of its children.
void entityQueriesCollectDerived(Entity* entity, bool includeInactive, int32_t classId,
                                 DynamicArray<Component*>& out) {
    if (!includeInactive && !entity->isActiveInHierarchy()) {
        return;
    }
    ComponentSlotVector& slots = entity->getComponentSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        // The class id kept in the slot is tested first, so a component is fetched only for a
        // match; the fetch may still give null, which is skipped.
        if (isDerivedFrom(slots[i].classId, classId)) {
            if (Component* component = entity->getComponentAt(i)) {
                out.pushBack(component);
            }
        }
    }
    Transform* transform = entityQueriesTransformOf(entity);
    for (size_t i = 0; transform != nullptr && i < transform->getChildCount(); ++i) {
        Transform* child = transform->getChild(i);
        if (Entity* childEntity = child != nullptr ? child->getEntity() : nullptr) {
            entityQueriesCollectDerived(childEntity, includeInactive, classId, out);
        }
    }
}

// Appends the entity's own matches and then recurses into each child, so the call depth equals the
// depth of the transform tree.
void entityQueriesCollectExact(Entity* entity, int32_t classId, DynamicArray<Component*>& out) {
    collectComponentsOfExactClass(out, entity, classId);
    Transform* transform = entityQueriesTransformOf(entity);
    for (size_t i = 0; transform != nullptr && i < transform->getChildCount(); ++i) {
        Transform* child = transform->getChild(i);
        if (Entity* childEntity = child != nullptr ? child->getEntity() : nullptr) {
            entityQueriesCollectExact(childEntity, classId, out);
        }
    }
}

} // namespace

void setComponentEnabledQuery(ComponentEnabledQuery query) {
    g_componentEnabledQuery = query;
}

bool isComponentEnabled(Component* component) {
    // Null is not enabled even when no query is installed.
    if (component == nullptr) {
        return false;
    }
    return g_componentEnabledQuery == nullptr || g_componentEnabledQuery(component);
}

Entity* findEntityWithTag(uint16_t tag) {
    Entity* found = nullptr;
    entityQueriesWalkTagged([&](Entity* entity) {
        if (entity != nullptr && entity->getTag() == tag) {
            found = entity;
            return false;
        }
        return true;
    });
    return found;
}

void findEntitiesWithTag(uint16_t tag, DynamicArray<Entity*>& out) {
    entityQueriesWalkTagged([&](Entity* entity) {
        if (entity != nullptr && entity->getTag() == tag) {
            out.pushBack(entity);
        }
        return true;
    });
}

Component* findMainCamera() {
    Component* camera = nullptr;
    entityQueriesWalkTagged([&](Entity* entity) {
        if (entity == nullptr || entity->getTag() != kMainCameraTag) {
            return true;
        }
        // A missing or disabled camera does not end the search: with three tagged entities, the
        // first without a camera, the second with a disabled one and the third with an enabled
        // one, the third one's camera is returned.
        Component* candidate = entity->findComponentByClassId(kCameraClassId);
        if (candidate != nullptr && isComponentEnabled(candidate)) {
            camera = candidate;
            return false;
        }
        return true;
    });
    return camera;
}

void broadcastMessageToActiveEntities(const MessageIdentifier& message, MessageData* data) {
    // Gathers everything before the first message is sent, so entities created by a receiver are
    // not in the list of this broadcast.
    DynamicArray<Object*> entities(kMemLabelEntityQueries);
    findObjectsOfClass(Entity::kClassId, &entities, false);
    DynamicArray<int32_t> ids(kMemLabelEntityQueries);
    ids.reserve(entities.size());
    for (Object* object : entities) {
        if (static_cast<Entity*>(object)->isActiveInHierarchy()) {
            ids.pushBack(object->getInstanceId());
        }
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first: ids 7, 3, 7
    // become 3, 7, 7 and then 3, 7, and entity 7 gets the message once.
    std::sort(ids.begin(), ids.end());
    int32_t* last = std::unique(ids.begin(), ids.end());
    ids.resize(static_cast<size_t>(last - ids.begin()));
    for (int32_t id : ids) {
        // Found again: an earlier receiver may have destroyed or deactivated it.
        Object* object = findObjectByInstanceId(id);
        // The class is tested again too, because the cast below is valid only for an entity.
        if (object == nullptr || !isDerivedFrom(object->getClassIdBits(), Entity::kClassId)) {
            continue;
        }
        Entity* entity = static_cast<Entity*>(object);
        if (entity->isActiveInHierarchy()) {
            entity->sendMessage(message, data);
        }
    }
}

Component* getComponentOfClass(Entity* entity, int32_t classId, ManagedClass* managedClass) {
    if (entity == nullptr) {
        return nullptr;
    }
    // Only the script component class itself takes the managed path; for any other id managedClass
    // is ignored.
    if (classId != kScriptComponentClassId) {
        return entity->findComponentDerivedFrom(classId);
    }
    ComponentSlotVector& slots = entity->getComponentSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!isDerivedFrom(slots[i].classId, kScriptComponentClassId)) {
            continue;
        }
        Component* component = entity->getComponentAt(i);
        if (component == nullptr) {
            continue;
        }
        ManagedClass* scriptClass = scriptComponentClass(component);
        // Plain equality comes first, so a null managedClass matches a script component that has
        // no script class.
        if (scriptClass == managedClass || isManagedClassDerivedFrom(scriptClass, managedClass)) {
            return component;
        }
    }
    return nullptr;
}

void collectComponentsInHierarchy(Entity* entity, bool includeInactive, int32_t classId,
                                  DynamicArray<Component*>& out) {
    if (entity != nullptr) {
        entityQueriesCollectDerived(entity, includeInactive, classId, out);
    }
}

Component* getComponentInParents(Entity* entity, int32_t classId) {
    // The chain is bounded by the number of live objects; the counter guards against a corrupt cycle.
    for (int32_t steps = 0; entity != nullptr && steps < (1 << 24); ++steps) {
        // The entity is asked before its ancestors, so its own component wins over one further up.
        if (Component* component = entity->findComponentByClassId(classId)) {
            return component;
        }
        Transform* transform = entityQueriesTransformOf(entity);
        Transform* parent = transform != nullptr ? transform->getParent() : nullptr;
        // A missing transform, parent or parent entity makes this null, which ends the loop with
        // no result.
        entity = parent != nullptr ? parent->getEntity() : nullptr;
    }
    return nullptr;
}

void collectComponentsOfExactClass(DynamicArray<Component*>& out, Entity* entity, int32_t classId) {
    if (entity == nullptr) {
        return;
    }
    ComponentSlotVector& slots = entity->getComponentSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        // Equality, not derivation: a component of a derived class is left out.
        if (slots[i].classId == classId) {
            if (Component* component = entity->getComponentAt(i)) {
                out.pushBack(component);
            }
        }
    }
}

void collectComponentsOfExactClassInHierarchy(Entity* entity, int32_t classId,
                                              DynamicArray<Component*>& out) {
    if (entity != nullptr) {
        entityQueriesCollectExact(entity, classId, out);
    }
}

void finishNewObject(Object* object) {
    if (object == nullptr) {
        return;
    }
    // awake runs last, on the state that both reset steps have left.
    object->reset();
    object->afterReset();
    object->awake(kAwakeDefault);
}

String describeComponentForMessage(Object* object) {
    if (object == nullptr) {
        return String(kNullObjectDescription);
    }
    if (isDerivedFrom(object->getClassIdBits(), kScriptComponentClassId)) {
        ManagedClass* scriptClass = scriptComponentClass(static_cast<Component*>(object));
        // Without a script class the component falls through to its engine class name.
        if (scriptClass != nullptr) {
            String text(getManagedClassName(scriptClass));
            text += kScriptDescriptionSuffix;
            return text;
        }
    }
    return getClassNameOfObject(object);
}

String describeObjectForMessage(Object* object) {
    if (object == nullptr) {
        return String(kNullObjectDescription);
    }
    String type;
    // Both tests are needed: for a script component without a script class
    // describeComponentForMessage gives the bare engine class name, and the text would lack the
    // engine prefix.
    if (isDerivedFrom(object->getClassIdBits(), kScriptComponentClassId) &&
        scriptComponentClass(static_cast<Component*>(object)) != nullptr) {
        type = describeComponentForMessage(object);
    } else {
        type = kEngineTypeNamePrefix;
        type += getClassNameOfObject(object);
    }
    String text;
    // A script component on an object named Door with the script class Mover gives 'Door' (Mover
    // (Script)).
    formatString(text, "'%s' (%s)", object->getName(), type.c_str());
    return text;
}

int32_t classIdFromManagedTypeName(ManagedClass* managedType) {
    const char* name = getManagedClassName(managedType);
    // An empty name is not looked up; it counts as an unknown type and takes the error path.
    const int32_t classId = name[0] != '\0' ? findClassIdByName(name) : kNoClassId;
    if (classId != kNoClassId) {
        return classId;
    }
    String text;
    formatString(text, "Type '%s' is not an engine class", name);
    raiseScriptArgumentError(text.c_str());
    // Only without an installed bridge does the raise come back.
    VIREO_REPORT_ERROR(text.c_str());
    return kNoClassId;
}

} // namespace vireo
