#include "world/components/ComponentRules.h"

#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/startup/StartupCallbacks.h"
#include "world/entities/Entity.h"

#include <algorithm>

namespace vireo {

namespace {

using ComponentRuleMap = TreeMap<int32_t, DynamicArray<int32_t>, kMemLabelComponentRules>;
using ComponentClassSet = TreeSet<int32_t, kMemLabelComponentRules>;

struct ComponentRuleTables {
    ComponentRuleMap requirements;
    ComponentRuleMap conflicts;
    ComponentClassSet multipleAllowed;
    bool built = false;
};

ComponentRuleTables* g_componentRules = nullptr;

// The start-up key of the rule tables: right after the class registry (10) and the event-callback pool
// (11).
constexpr int32_t kComponentRulesStartupOrderKey = 12;

VIREO_REGISTER_STARTUP_CALLBACK(createComponentRules, destroyComponentRules, kComponentRulesStartupOrderKey);

struct ComponentRulePair {
    const char* subject;
    const char* object;
};

constexpr ComponentRulePair kComponentRequirementRules[] = {
    {"Renderer", "Transform"},
    {"MeshLink", "Transform"},
    {"SimpleParticleAnimator", "Transform"},
    {"SimpleEllipsoidEmitter", "Transform"},
    {"SimpleParticleCollider", "Transform"},
    {"ParticleSystemComponent", "Transform"},
    {"ParticleRenderComponent", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"SpriteComponent", "Transform"},
    {"RigidBody", "Transform"},
    {"PlanarRigidBody", "Transform"},
    {"PlanarColliderBase", "Transform"},
    {"PlanarJointBase", "Transform"},
    {"PlanarJointBase", "PlanarRigidBody"},
    {"ScreenGuiElement", "Transform"},
    {"AudioSourceComponent", "Transform"},
    {"AudioListenerComponent", "Transform"},
    {"ReverbZoneComponent", "Transform"},
    {"LowPassFilterComponent", "AudioComponentBase"},
    {"EchoFilterComponent", "AudioComponentBase"},
    {"DistortionFilterComponent", "AudioComponentBase"},
    {"ReverbFilterComponent", "AudioComponentBase"},
    {"HighPassFilterComponent", "AudioComponentBase"},
    {"ChorusFilterComponent", "AudioComponentBase"},
    {"WorldTextComponent", "Transform"},
    {"WorldTextComponent", "UnskinnedRenderer"},
    {"Collider", "Transform"},
    {"Joint", "RigidBody"},
    {"SteadyForce", "RigidBody"},
    {"ProjectedSpriteLayer", "Camera"},
    {"ScreenGuiLayer", "Camera"},
    {"CameraFacingSprite", "Transform"},
    {"UiCanvas", "UiAnchoredRect"},
    {"ClothComponent", "Transform"},
    {"ClothRenderer", "FreeCloth"},
    {"SkinAttachedCloth", "SkinningRenderer"},
};

// The 3D physics classes and the planar (2D) physics classes exclude each other.
constexpr const char* kComponentRules3dPhysics[] = {"RigidBody", "Collider", "Joint", "SteadyForce"};
constexpr const char* kComponentRulesPlanarPhysics[] = {"PlanarRigidBody", "PlanarColliderBase",
                                                        "PlanarJointBase"};

constexpr ComponentRulePair kComponentConflictRules[] = {
    {"MeshLink", "SpriteComponent"},
    {"UnskinnedRenderer", "SpriteComponent"},
    {"SpriteComponent", "MeshLink"},
    {"SpriteComponent", "UnskinnedRenderer"},
};

constexpr const char* kComponentMultipleAllowed[] = {
    "PlanarSpringJoint",   "PlanarDistanceJoint",   "PlanarHingeJoint",
    "PlanarSliderJoint",   "PlanarWheelJoint",      "HingeJoint",
    "FixedJoint",          "SwingTwistJoint",       "SixDofJoint",
    "SpringJoint",         "AudioSourceComponent",  "NavLinkComponent",
    "SkyMaterialOverride", "ScriptComponent",       "ReplicationComponent",
    "BoxCollider",         "SphereCollider",        "CapsuleCollider",
    "MeshCollider",        "PlanarCircleCollider",  "PlanarBoxCollider",
    "PlanarEdgeCollider",  "PlanarPolygonCollider",
};

// Inserts value into a sorted list without duplicates.
void componentRulesInsertSorted(DynamicArray<int32_t>& list, int32_t value) {
    int32_t* position = std::lower_bound(list.begin(), list.end(), value);
    if (position != list.end() && *position == value) {
        return;
    }
    list.insert(static_cast<size_t>(position - list.begin()), value);
}

DynamicArray<int32_t>& componentRulesListOf(ComponentRuleMap& map, int32_t classId) {
    return map.try_emplace(classId, kMemLabelComponentRules).first->second;
}

void componentRulesAdd(ComponentRuleMap& map, const char* subjectName, const char* objectName) {
    const int32_t subject = findClassIdByName(subjectName);
    const int32_t object = findClassIdByName(objectName);
    // A rule that names a class this build does not have cannot apply.
    if (subject == kNoClassId || object == kNoClassId) {
        return;
    }
    DynamicArray<int32_t> subjects(kMemLabelComponentRules);
    findDerivedClassIds(subject, subjects, false);
    for (int32_t classId : subjects) {
        componentRulesInsertSorted(componentRulesListOf(map, classId), object);
    }
}

bool componentRulesReady() {
    if (g_componentRules == nullptr) {
        VIREO_REPORT_ERROR("Component rules used before they were created");
        return false;
    }
    buildComponentRules();
    return true;
}

const DynamicArray<int32_t>& componentRulesEmptyList() {
    static const DynamicArray<int32_t> kEmpty;
    return kEmpty;
}

} // namespace

void createComponentRules() {
    if (g_componentRules == nullptr) {
        g_componentRules = VIREO_NEW(ComponentRuleTables, kMemLabelComponentRules);
    }
}

void destroyComponentRules() {
    VIREO_DELETE(g_componentRules, kMemLabelComponentRules);
    g_componentRules = nullptr;
}

bool areComponentRulesCreated() {
    return g_componentRules != nullptr;
}

void buildComponentRules() {
    if (g_componentRules == nullptr || g_componentRules->built) {
        return;
    }
    g_componentRules->built = true;
    g_componentRules->requirements.clear();
    g_componentRules->conflicts.clear();
    g_componentRules->multipleAllowed.clear();

    for (const ComponentRulePair& rule : kComponentRequirementRules) {
        addRequirementRule(rule.subject, rule.object);
    }
    for (const ComponentRulePair& rule : kComponentConflictRules) {
        addConflictRule(rule.subject, rule.object);
    }
    for (const char* threeD : kComponentRules3dPhysics) {
        for (const char* planar : kComponentRulesPlanarPhysics) {
            addConflictRule(threeD, planar);
        }
    }
    for (const char* planar : kComponentRulesPlanarPhysics) {
        for (const char* threeD : kComponentRules3dPhysics) {
            addConflictRule(planar, threeD);
        }
    }
    for (const char* name : kComponentMultipleAllowed) {
        const int32_t classId = findClassIdByName(name);
        if (classId != kNoClassId) {
            g_componentRules->multipleAllowed.insert(classId);
        }
    }
}

void addRequirementRule(const char* subjectClassName, const char* requiredClassName) {
    if (g_componentRules != nullptr) {
        componentRulesAdd(g_componentRules->requirements, subjectClassName, requiredClassName);
    }
}

void addConflictRule(const char* subjectClassName, const char* conflictingClassName) {
    if (g_componentRules != nullptr) {
        componentRulesAdd(g_componentRules->conflicts, subjectClassName, conflictingClassName);
    }
}

const DynamicArray<int32_t>& getRequiredClasses(int32_t classId) {
    if (!componentRulesReady()) {
        return componentRulesEmptyList();
    }
    return componentRulesListOf(g_componentRules->requirements, classId);
}

const DynamicArray<int32_t>& getConflictingClasses(int32_t classId) {
    if (!componentRulesReady()) {
        return componentRulesEmptyList();
    }
    return componentRulesListOf(g_componentRules->conflicts, classId);
}

bool isMultipleAllowed(int32_t classId) {
    if (!componentRulesReady()) {
        return false;
    }
    return g_componentRules->multipleAllowed.count(classId) != 0;
}

Component* findConflictingComponent(Entity* entity, int32_t classId) {
    if (entity == nullptr) {
        return nullptr;
    }
    const DynamicArray<int32_t>& conflicts = getConflictingClasses(classId);
    if (conflicts.empty()) {
        return nullptr;
    }
    ComponentSlotVector& slots = entity->getComponentSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        for (int32_t conflicting : conflicts) {
            if (isDerivedFrom(slots[i].classId, conflicting)) {
                // A slot whose component is gone conflicts with nothing.
                if (Component* component = entity->getComponentAt(i)) {
                    return component;
                }
                break;
            }
        }
    }
    return nullptr;
}

} // namespace vireo
