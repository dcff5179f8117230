/*
 * Runs component code against a registry built anew for each test. ShellComponentWorld::SetUp
 * empties the shared records, registers the classes bases first, and then creates the entity lists
 * and rule tables; TearDown deletes the remaining objects before it takes those down. The test
 * components append to g_shellWorldEvents and error reports land in g_shellWorldReports, where
 * tests read them back. Test files add classes by overriding registerExtraClasses, and script
 * tests call installFakeScripting, which routes the service calls to lambdas working on the fake
 * class and asset deques.
 */
#pragma once
// A small world of component classes for the tests of the component rules, the adding and destroying of
// components and the entity queries: the classes of the rule tables registered under their names and ids
// (test stand-ins with hooks that record what happens to them), an entity factory, and a fake scripting
// bridge that the script tests install.

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "world/Transform.h"
#include "world/components/ComponentAddition.h"
#include "world/components/ComponentRules.h"
#include "world/components/EntityQueries.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vireo {

// What the test components saw, in order: "<class> <event>".
inline std::vector<std::string> g_shellWorldEvents;
// Error reports: text and instance id.
struct ShellWorldReport {
    std::string text;
    int32_t instanceId;
};
inline std::vector<ShellWorldReport> g_shellWorldReports;

class ShellWorldComponent;
using ShellWorldHook = void (*)(ShellWorldComponent* component, int32_t mode);

// A component of any class id; it records its awake, deactivation and going-away calls and can run a hook
// in the deactivation and going-away calls.
class ShellWorldComponent : public Component {
public:
    ShellWorldComponent(MemoryLabel label, ObjectCreationMode mode, int32_t id)
        : Component(label, mode), classId(id) {}
    // Comes from a field, so this one C++ class can stand for many registered classes.
    int32_t getClassId() const override { return classId; }
    void awake(int32_t mode) override { record("awake " + std::to_string(mode)); }
    void onDeactivate(int32_t mode) override {
        // Recorded before the hook runs, so events that the hook causes come after this one in the
        // list. onEntityDestroying keeps the same order.
        record("deactivate " + std::to_string(mode));
        if (deactivateHook != nullptr) {
            deactivateHook(this, mode);
        }
    }
    void onEntityDestroying() override {
        record("going away");
        if (goingAwayHook != nullptr) {
            // The hook type asks for a mode and this call has none, so 0 is passed.
            goingAwayHook(this, 0);
        }
    }
    void record(const std::string& event) const {
        // The name comes from the registry, so the class must be registered while events are
        // recorded. Class 108, for example, gives "Light going away".
        g_shellWorldEvents.push_back(std::string(getClassName(classId).c_str()) + " " + event);
    }

    int32_t classId;
    ShellWorldHook deactivateHook = nullptr;
    ShellWorldHook goingAwayHook = nullptr;
};

// The camera stand-in carries the enabled switch that the main-camera query reads.
class ShellWorldCamera : public ShellWorldComponent {
public:
    // The fixed 20 must stay equal to the id under which SetUp registers Camera, because
    // shellWorldCameraEnabled casts to this type on that id alone.
    ShellWorldCamera(MemoryLabel label, ObjectCreationMode mode) : ShellWorldComponent(label, mode, 20) {}
    bool enabled = true;
};

// Declared but not defined here: the fakes below pass as pointers to these types, which must be
// cast back before anything is read through them.
class ManagedClass;
class ScriptAsset;

// The script component stand-in: its managed class and the byte that forbids destroying it.
class ShellWorldScript : public ShellWorldComponent {
public:
    ShellWorldScript(MemoryLabel label, ObjectCreationMode mode)
        : ShellWorldComponent(label, mode, kScriptComponentClassId) {}
    ManagedClass* managedClass = nullptr;
    // Read by the isDestroyForbidden service, so it has an effect only while the fake services are
    // installed.
    bool destroyForbidden = false;
};

// A plain object class (not an entity or component).
class ShellWorldPlainObject : public Object {
public:
    ShellWorldPlainObject(MemoryLabel label, ObjectCreationMode mode, int32_t id)
        : Object(label, mode), classId(id) {}
    int32_t getClassId() const override { return classId; }
    int32_t classId;
};

// A creator receives just a label and a mode, so the class id has to be part of the function
// itself. The first label goes to VIREO_NEW, the rest to the constructor.
template <int32_t Id> Object* shellWorldCreateComponent(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ShellWorldComponent, label, label, mode, Id);
}
template <int32_t Id> Object* shellWorldCreatePlain(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ShellWorldPlainObject, label, label, mode, Id);
}
inline Object* shellWorldCreateCamera(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ShellWorldCamera, label, label, mode);
}
inline Object* shellWorldCreateScript(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ShellWorldScript, label, label, mode);
}

// The fake scripting bridge: managed classes and script assets are records of the test.
struct ShellFakeClass {
    std::string name;
    std::string nameSpace;
    // Followed upwards by isSubclassOf until it is null, so the chain must not form a loop.
    ShellFakeClass* parent = nullptr;
    // Separate from the vector below, so a test can tell a class that has a list, even an empty
    // one, from a class without one.
    bool hasRequiredList = false;
    std::vector<ShellFakeClass*> required;
    ShellFakeClass* singleInstanceType = nullptr;
};
struct ShellFakeAsset {
    ShellFakeClass* managedClass;
    // Copied from the class when the asset is defined. Changing the class's name afterwards does
    // not change what findScriptAssetByName finds.
    std::string className;
    int32_t loadState = kScriptUsable;
};

// Deques, because emplace_back leaves the addresses of earlier elements valid and the tests hold
// pointers to them. A vector could move its elements as it grows.
inline std::deque<ShellFakeClass> g_shellFakeClasses;
inline std::deque<ShellFakeAsset> g_shellFakeAssets;
// The managed class that stands for an engine class id.
inline std::vector<std::pair<int32_t, ShellFakeClass*>> g_shellFakeCachedClasses;
// Texts passed to raiseArgumentError. The fake records them and returns, so the calling code
// carries on after the error.
inline std::vector<std::string> g_shellFakeRaised;

inline ManagedClass* shellManaged(ShellFakeClass* fake) {
    return reinterpret_cast<ManagedClass*>(fake);
}
inline ShellFakeClass* shellFake(ManagedClass* managed) {
    return reinterpret_cast<ShellFakeClass*>(managed);
}
inline ShellFakeAsset* shellFakeAsset(ScriptAsset* asset) {
    return reinterpret_cast<ShellFakeAsset*>(asset);
}

inline ShellFakeClass* shellDefineClass(const char* name, const char* nameSpace = "Game",
                                        ShellFakeClass* parent = nullptr) {
    // The returned pointer stays valid until the next SetUp empties the deque.
    ShellFakeClass& fake = g_shellFakeClasses.emplace_back();
    fake.name = name;
    fake.nameSpace = nameSpace;
    fake.parent = parent;
    return &fake;
}
inline ShellFakeAsset* shellDefineAsset(ShellFakeClass* fake, int32_t loadState = kScriptUsable) {
    ShellFakeAsset& asset = g_shellFakeAssets.emplace_back();
    asset.managedClass = fake;
    // Reads through fake, so an asset needs a class; null is not accepted here.
    asset.className = fake->name;
    asset.loadState = loadState;
    return &asset;
}

inline const ScriptComponentServices& shellFakeServices() {
    // The initialisers are matched by position, so the lambdas must stay in the order of the
    // struct's fields. Being static, the table outlives each test that installs its address.
    static const ScriptComponentServices services = {
        // componentClass
        [](Component* component) { return static_cast<ShellWorldScript*>(component)->managedClass; },
        // isDestroyForbidden
        [](Component* component) { return static_cast<ShellWorldScript*>(component)->destroyForbidden; },
        // setScript
        [](Component* component, ScriptAsset* asset, ManagedClass* managedClass) {
            // An asset decides the class when there is one; the managedClass argument counts only
            // without an asset.
            static_cast<ShellWorldScript*>(component)->managedClass =
                asset != nullptr ? shellManaged(shellFakeAsset(asset)->managedClass) : managedClass;
        },
        // findScriptAssetForClass
        [](ManagedClass* managedClass) -> ScriptAsset* {
            // Takes the first match in the order of definition, and null tells the caller that no
            // asset stands for the class.
            for (ShellFakeAsset& asset : g_shellFakeAssets) {
                if (shellManaged(asset.managedClass) == managedClass) {
                    return reinterpret_cast<ScriptAsset*>(&asset);
                }
            }
            return nullptr;
        },
        // findScriptAssetByName
        [](const char* className) -> ScriptAsset* {
            for (ShellFakeAsset& asset : g_shellFakeAssets) {
                if (asset.className == className) {
                    return reinterpret_cast<ScriptAsset*>(&asset);
                }
            }
            return nullptr;
        },
        // scriptAssetClass
        [](ScriptAsset* asset) { return shellManaged(shellFakeAsset(asset)->managedClass); },
        // scriptAssetClassName
        [](ScriptAsset* asset) { return shellFakeAsset(asset)->className.c_str(); },
        // scriptAssetLoadState
        [](ScriptAsset* asset) { return shellFakeAsset(asset)->loadState; },
        // getRequiredTypes
        [](ManagedClass* managedClass, DynamicArray<ManagedClass*>& out) {
            ShellFakeClass* fake = shellFake(managedClass);
            // Appends to out without clearing it, so entries already there stay. The return value
            // comes from hasRequiredList, not from the number of types added.
            for (ShellFakeClass* type : fake->required) {
                out.pushBack(shellManaged(type));
            }
            return fake->hasRequiredList;
        },
        // getSingleInstanceType
        [](ManagedClass* managedClass) { return shellManaged(shellFake(managedClass)->singleInstanceType); },
        // isSubclassOf
        [](ManagedClass* managedClass, ManagedClass* base) {
            // Starts at the class itself, so a class counts as its own subclass. With B derived
            // from A, asking for B and A steps once and says yes, while asking for A and B runs
            // off the chain and says no.
            for (ShellFakeClass* fake = shellFake(managedClass); fake != nullptr; fake = fake->parent) {
                if (fake == shellFake(base)) {
                    return true;
                }
            }
            return false;
        },
        // className
        [](ManagedClass* managedClass) { return shellFake(managedClass)->name.c_str(); },
        // classNamespace
        [](ManagedClass* managedClass) { return shellFake(managedClass)->nameSpace.c_str(); },
        // cachedClassForClassId
        [](int32_t classId) -> ManagedClass* {
            // Only ids that the test has listed have a managed class; the rest get null.
            for (const auto& [id, fake] : g_shellFakeCachedClasses) {
                if (id == classId) {
                    return shellManaged(fake);
                }
            }
            return nullptr;
        },
        // raiseArgumentError
        [](const char* text) { g_shellFakeRaised.emplace_back(text); },
    };
    return services;
}

inline bool shellWorldCameraEnabled(Component* component) {
    // Other classes count as enabled. The id test must come first, since the cast is valid only
    // for objects made as ShellWorldCamera.
    return component->getClassIdBits() != 20 || static_cast<ShellWorldCamera*>(component)->enabled;
}

inline void shellWorldReportHook(const String& fullText, const char*, const char*, int, DiagnosticFlags flags,
                                 int32_t instanceId, int32_t) {
    if ((flags & kDiagnosticError) != 0) {
        g_shellWorldReports.push_back({fullText.c_str(), instanceId});
    }
}

// The registry with the rule tables' classes, the entity lists and the rule tables; every object left at
// the end is deleted.
class ShellComponentWorld : public testing::Test {
protected:
    void SetUp() override {
        g_shellWorldEvents.clear();
        g_shellWorldReports.clear();
        g_shellFakeClasses.clear();
        g_shellFakeAssets.clear();
        g_shellFakeCachedClasses.clear();
        g_shellFakeRaised.clear();
        // Goes in before the registry is created, so that errors raised by the registrations below
        // are recorded too.
        setDiagnosticPostReportHook(shellWorldReportHook);
        createClassRegistry();
        createObjectEventCallbackPool();
        registerObjectClass();
        registerEntityClass();
        registerComponentClass();
        registerTransformClass();
        // Bases come before the classes that derive from them, as with Renderer before 23 and 212.
        // The true marks a class as abstract, which leaves it without a creator.
        addComponentClass<25>("Renderer", Component::kClassId, true);
        addComponentClass<23>("UnskinnedRenderer", 25);
        addComponentClass<212>("SpriteComponent", 25);
        addComponentClass<33>("MeshLink", Component::kClassId);
        // Registered directly because addComponentClass always uses the size and creator of
        // ShellWorldComponent, while this class has a C++ type of its own.
        addClassRecord(20, Component::kClassId, "Camera", sizeof(ShellWorldCamera), shellWorldCreateCamera,
                       false);
        addComponentClass<108>("Light", Component::kClassId);
        addComponentClass<102>("WorldTextComponent", Component::kClassId);
        addComponentClass<54>("RigidBody", Component::kClassId);
        addComponentClass<56>("Collider", Component::kClassId, true);
        addComponentClass<64>("MeshCollider", 56);
        addComponentClass<65>("BoxCollider", 56);
        addComponentClass<135>("SphereCollider", 56);
        addComponentClass<136>("CapsuleCollider", 56);
        addComponentClass<57>("Joint", Component::kClassId, true);
        addComponentClass<59>("HingeJoint", 57);
        addComponentClass<138>("FixedJoint", 57);
        addComponentClass<75>("SteadyForce", Component::kClassId);
        addComponentClass<50>("PlanarRigidBody", Component::kClassId);
        addComponentClass<53>("PlanarColliderBase", Component::kClassId, true);
        addComponentClass<61>("PlanarBoxCollider", 53);
        addComponentClass<230>("PlanarJointBase", Component::kClassId, true);
        addComponentClass<233>("PlanarHingeJoint", 230);
        addComponentClass<180>("AudioComponentBase", Component::kClassId, true);
        addComponentClass<82>("AudioSourceComponent", 180);
        addComponentClass<169>("LowPassFilterComponent", Component::kClassId);
        addClassRecord(kScriptComponentClassId, Component::kClassId, "ScriptComponent",
                       sizeof(ShellWorldScript), shellWorldCreateScript, false);
        addClassRecord(142, kObjectClassId, "ContentBundle", sizeof(ShellWorldPlainObject),
                       shellWorldCreatePlain<142>, false);
        addClassRecord(49, kObjectClassId, "TextAsset", sizeof(ShellWorldPlainObject),
                       shellWorldCreatePlain<49>, false);
        // The extra classes must be in before the callbacks run and the rule tables are made: a
        // rule that names an unregistered class is skipped when it is added.
        registerExtraClasses();
        runClassRegistrationCallbacks();
        createEntityLists();
        createComponentRules();
        setComponentEnabledQuery(shellWorldCameraEnabled);
    }

    void TearDown() override {
        DynamicArray<Object*> live;
        // Asking for Object with its derived classes yields the objects that are still alive. They
        // are collected first because deleting changes the set being searched.
        findObjectsOfClass(kObjectClassId, &live, false);
        for (Object* object : live) {
            // Done while the registry still exists, as recording an event looks up the class name
            // there. Each pointer is deleted once, so this relies on deleteObject not freeing
            // others from the list.
            deleteObject(object);
        }
        // These four settings are global and would otherwise carry over into the next test.
        setScriptComponentServices(nullptr);
        setComponentEnabledQuery(nullptr);
        setEntityDestroyedHook(nullptr);
        setDestroyDisallowed(false);
        destroyComponentRules();
        destroyEntityClassState();
        // The largest id is kept between queries, so without the reset the next test would get the
        // value of this registry.
        resetMaxComponentClassId();
        destroyObjectEventCallbackPool();
        destroyClassRegistry();
        setDiagnosticPostReportHook(nullptr);
    }

    // Further classes of one test file, registered before the derivation matrix is built.
    virtual void registerExtraClasses() {}

    template <int32_t Id>
    static void addComponentClass(const char* name, int32_t baseId, bool isAbstract = false) {
        // An abstract class gets null as its creator. The template argument serves twice, as the
        // registered id and as the id built into the creator.
        addClassRecord(Id, baseId, name, sizeof(ShellWorldComponent),
                       isAbstract ? nullptr : shellWorldCreateComponent<Id>, isAbstract);
    }

    static void installFakeScripting() { setScriptComponentServices(&shellFakeServices()); }

    static Entity* makeEntity(const char* name, bool active = true) {
        return createEntityWithComponentsEx(name, active, 0, nullptr);
    }

    // Adds through the guarded path and expects success.
    static Component* add(Entity* entity, int32_t classId, ManagedClass* managedClass = nullptr) {
        String message;
        Component* component = addComponentWithRequirements(entity, classId, managedClass, message);
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // After a failure the caller gets null and the test goes on.
        EXPECT_NE(component, nullptr) << message.c_str();
        return component;
    }

    // Creates one component without looking at the rules.
    static Component* addUnchecked(Entity* entity, int32_t classId) {
        String message;
        Component* component = addComponentOfClass(classId, entity, nullptr, nullptr, message);
        EXPECT_NE(component, nullptr) << message.c_str();
        return component;
    }

    static std::vector<int32_t> classesOf(Entity* entity) {
        std::vector<int32_t> ids;
        // Lists the class ids in slot order, read from the slots and not from the components, so a
        // test can compare content and order at once.
        for (size_t i = 0; i < entity->getComponentCount(); ++i) {
            ids.push_back(entity->getComponentSlots()[i].classId);
        }
        return ids;
    }

    static void setParent(Entity* child, Entity* parent) {
        // A null parent is passed on as null. The casts rely on both entities having a Transform.
        static_cast<Transform*>(child->getTransform())
            ->setParent(parent != nullptr ? static_cast<Transform*>(parent->getTransform()) : nullptr);
    }

    // With no array to fill, the search just counts. Comparing the count before and after an
    // operation shows objects left behind.
    static int32_t liveObjectCount() { return findObjectsOfClass(kObjectClassId, nullptr, false); }

    // Looks up the id, because a pointer to an object that may be deleted must not be read. Take
    // the instance id while the object still exists.
    static bool alive(int32_t instanceId) { return findObjectByInstanceId(instanceId) != nullptr; }

    static bool reportedContaining(const std::string& text) {
        for (const ShellWorldReport& report : g_shellWorldReports) {
            if (report.text.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

} // namespace vireo
