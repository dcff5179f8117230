// Cloning: a small hierarchy whose internal references land in the clone while outside references stay,
// the clone of a component or of a child entity (a root of its own), child order, naming before the awake,
// placing, single objects, the script-data hook, and the clone map.
#include "world/ObjectCloning.h"
#include "support/EntityTestWorld.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/EnableableComponent.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/NamedAsset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

namespace vireo {

constexpr int32_t kCloningTestLinkClassId = 231;
constexpr int32_t kCloningTestAssetClassId = 232;
constexpr int32_t kCloningTestBehaviourClassId = 233;
constexpr int32_t kCloningTestScriptClassId = 114;

// "<entity name> <event>" of the test components, in order.
std::vector<std::string> g_cloningTestEvents;
std::vector<std::pair<int32_t, int32_t>> g_cloningTestScriptCopies;
int g_cloningTestErrors = 0;

bool cloningTestCountErrors(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_cloningTestErrors;
    }
    return true;
}

// A component with a stored number and a stored reference to any object.
class CloningTestLink : public Component {
public:
    CloningTestLink(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kCloningTestLinkClassId; }
    void awake(int32_t mode) override {
        Component::awake(mode);
        g_cloningTestEvents.push_back(std::string(getName()) + " awake " + std::to_string(mode));
    }
    Object* getTarget() { return target.get(); }
    void setTarget(Object* object) { target.setObject(object); }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(CloningTestLink, label, label, mode);
    }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    int32_t value = 0;
    LazyObjectReference target;
};

template <typename Kind> void CloningTestLink::transfer(Kind& kind) {
    Component::transfer(kind);
    kind.transfer(value, "value");
    transferObjectReferenceField(kind, target, "target", "Link<Object>");
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(CloningTestLink, "CloningTestLink");

// An asset outside every hierarchy (its name is its stored field).
class CloningTestAsset : public NamedAsset {
public:
    CloningTestAsset(MemoryLabel label, ObjectCreationMode mode) : NamedAsset(label, mode) {}
    int32_t getClassId() const override { return kCloningTestAssetClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(CloningTestAsset, label, label, mode);
    }
};

// Records when it becomes active.
class CloningTestBehaviour : public EnableableComponent {
public:
    CloningTestBehaviour(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {}
    int32_t getClassId() const override { return kCloningTestBehaviourClassId; }
    void onEnable() override { g_cloningTestEvents.push_back(std::string(getName()) + " enable"); }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(CloningTestBehaviour, label, label, mode);
    }
};

// Stands in for the script component class.
class CloningTestScript : public Component {
public:
    CloningTestScript(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kCloningTestScriptClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(CloningTestScript, label, label, mode);
    }
};

void cloningTestRecordScriptCopy(Object& clone, Object& source) {
    g_cloningTestScriptCopies.emplace_back(clone.getInstanceId(), source.getInstanceId());
}

class ObjectCloningTestWorld : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerNamedAssetClass();
                registerEnableableComponentClass();
                addClassRecord(kCloningTestLinkClassId, Component::kClassId, "CloningTestLink",
                               sizeof(CloningTestLink), &CloningTestLink::create, false);
                addClassRecord(kCloningTestAssetClassId, NamedAsset::kClassId, "CloningTestAsset",
                               sizeof(CloningTestAsset), &CloningTestAsset::create, false);
                addClassRecord(kCloningTestBehaviourClassId, EnableableComponent::kClassId,
                               "CloningTestBehaviour", sizeof(CloningTestBehaviour),
                               &CloningTestBehaviour::create, false);
                addClassRecord(kCloningTestScriptClassId, Component::kClassId, "CloningTestScript",
                               sizeof(CloningTestScript), &CloningTestScript::create, false);
            },
            nullptr);
        g_cloningTestEvents.clear();
        g_cloningTestScriptCopies.clear();
        g_cloningTestErrors = 0;
        static bool listening = false;
        if (!listening) {
            addLogListener(cloningTestCountErrors);
            listening = true;
        }
    }
    void TearDown() override {
        setCloneScriptDataCopy(nullptr);
        stopEntityTestWorld();
    }

    template <typename T> static T* make(int32_t classId) {
        auto* object = static_cast<T*>(produceObject(classId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }
    // An active entity with a transform at x = position, under parent when given.
    static Entity* makeEntity(const std::string& name, Entity* parent = nullptr, float position = 0.0f) {
        auto* entity = make<Entity>(Entity::kClassId);
        entity->setName(name.c_str());
        auto* transform = make<Transform>(Transform::kClassId);
        entity->attachComponent(transform);
        transform->setLocalPosition(Vector3{position, 1.0f, 2.0f});
        entity->activate();
        if (parent != nullptr) {
            EXPECT_TRUE(transform->setParent(transformOf(parent)));
        }
        return entity;
    }
    static CloningTestLink* addLink(Entity* entity, int32_t value, Object* target) {
        auto* link = make<CloningTestLink>(kCloningTestLinkClassId);
        link->value = value;
        link->setTarget(target);
        entity->attachComponent(link);
        return link;
    }
    static Transform* transformOf(Entity* entity) { return static_cast<Transform*>(entity->getTransform()); }
    static Entity* childEntity(Entity* entity, size_t index) {
        Transform* child = transformOf(entity)->getChild(index);
        return child != nullptr ? child->getEntity() : nullptr;
    }
    static CloningTestLink* linkOf(Entity* entity) {
        return static_cast<CloningTestLink*>(entity->findComponentByClassId(kCloningTestLinkClassId));
    }
    static int32_t liveCount() { return findObjectsOfClass(kObjectClassId, nullptr, false); }

    // root (link -> first's link, behaviour), children first, second, third in that order (made in another
    // order, so instance ids do not follow the child order); first has a child grand (link -> root entity).
    // first's link names the asset, second's names an entity outside the hierarchy; third has a long name.
    void buildScene() {
        asset = make<CloningTestAsset>(kCloningTestAssetClassId);
        asset->setName("material");
        outside = makeEntity("outside");
        root = makeEntity("root");
        third = makeEntity(std::string(600, 't'), nullptr, 3.0f);
        second = makeEntity("second", nullptr, 2.0f);
        first = makeEntity("first", nullptr, 1.0f);
        for (Entity* child : {first, second, third}) {
            EXPECT_TRUE(transformOf(child)->setParent(transformOf(root)));
        }
        grand = makeEntity("grand", first, 4.0f);
        CloningTestLink* firstLink = addLink(first, 20, asset);
        addLink(second, 30, outside);
        addLink(grand, 40, root);
        addLink(root, 10, firstLink);
        auto* behaviour = make<CloningTestBehaviour>(kCloningTestBehaviourClassId);
        root->attachComponent(behaviour);
        g_cloningTestEvents.clear();
    }

    CloningTestAsset* asset = nullptr;
    Entity* outside = nullptr;
    Entity* root = nullptr;
    Entity* first = nullptr;
    Entity* second = nullptr;
    Entity* third = nullptr;
    Entity* grand = nullptr;
};

TEST_F(ObjectCloningTestWorld, EntityCloneCopiesTheHierarchyWithReferencesInsideRemappedAndOutsideKept) {
    buildScene();
    const int32_t before = liveCount();
    auto* clone = static_cast<Entity*>(cloneObject(root));
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone, root);
    EXPECT_EQ(g_cloningTestErrors, 0);
    // root, first, second, third, grand: an entity and a transform each, links on all but third, and the
    // behaviour.
    EXPECT_EQ(liveCount(), before + 15);
    EXPECT_EQ(std::string(clone->getName()), "root (copy)");
    EXPECT_EQ(transformOf(clone)->getParent(), nullptr);

    // Children in the source's order, each a new entity with copied values; only the root is renamed.
    ASSERT_EQ(transformOf(clone)->getChildCount(), 3u);
    const Entity* sources[] = {first, second, third};
    for (size_t i = 0; i < 3; ++i) {
        Entity* child = childEntity(clone, i);
        ASSERT_NE(child, nullptr);
        EXPECT_NE(child, sources[i]);
        EXPECT_EQ(std::string(child->getName()), std::string(sources[i]->getName()));
        EXPECT_EQ(transformOf(child)->getParent(), transformOf(clone));
        EXPECT_EQ(transformOf(child)->localPosition.x, static_cast<float>(i + 1));
    }
    Entity* firstClone = childEntity(clone, 0);
    ASSERT_EQ(transformOf(firstClone)->getChildCount(), 1u);
    Entity* grandClone = childEntity(firstClone, 0);
    ASSERT_NE(grandClone, nullptr);
    EXPECT_NE(grandClone, grand);

    // References into the set name the clones; references out of it are unchanged.
    EXPECT_EQ(linkOf(clone)->value, 10);
    EXPECT_EQ(linkOf(clone)->getTarget(), linkOf(firstClone));
    EXPECT_EQ(linkOf(firstClone)->getTarget(), asset);
    EXPECT_EQ(linkOf(childEntity(clone, 1))->getTarget(), outside);
    EXPECT_EQ(linkOf(grandClone)->getTarget(), clone);
    EXPECT_EQ(linkOf(grandClone)->value, 40);
    // Every cloned component belongs to its cloned entity; the sources are untouched.
    for (Entity* entity : {clone, firstClone, grandClone}) {
        for (size_t i = 0; i < entity->getComponentCount(); ++i) {
            EXPECT_EQ(entity->getComponentAt(i)->getEntity(), entity);
        }
    }
    EXPECT_EQ(linkOf(root)->getTarget(), linkOf(first));
    EXPECT_EQ(linkOf(grand)->getTarget(), root);
    EXPECT_EQ(transformOf(root)->getChildCount(), 3u);
}

TEST_F(ObjectCloningTestWorld, ComponentCloneClonesItsEntityHierarchyAndReturnsTheClonedComponent) {
    buildScene();
    // first's link: the hierarchy below first is cloned; the clone is a root of its own.
    auto* cloneLink = static_cast<CloningTestLink*>(cloneObject(linkOf(first)));
    ASSERT_NE(cloneLink, nullptr);
    ASSERT_NE(cloneLink, linkOf(first));
    EXPECT_EQ(cloneLink->getClassId(), kCloningTestLinkClassId);
    Entity* cloneEntity = cloneLink->getEntity();
    ASSERT_NE(cloneEntity, nullptr);
    EXPECT_NE(cloneEntity, first);
    EXPECT_EQ(std::string(cloneEntity->getName()), "first (copy)");
    EXPECT_EQ(transformOf(cloneEntity)->getParent(), nullptr);
    EXPECT_EQ(transformOf(first)->getParent(), transformOf(root));
    ASSERT_EQ(transformOf(cloneEntity)->getChildCount(), 1u);
    // The root is outside this clone set now, so grand's clone still names the original root.
    EXPECT_EQ(linkOf(childEntity(cloneEntity, 0))->getTarget(), root);
}

TEST_F(ObjectCloningTestWorld, ClonesAreNamedBeforeTheirAwakeAndJoinTheActiveScene) {
    buildScene();
    auto* clone = static_cast<Entity*>(cloneObject(root));
    ASSERT_NE(clone, nullptr);
    const std::string rootName = "root (copy)";
    bool rootAwake = false;
    bool rootEnabled = false;
    for (const std::string& event : g_cloningTestEvents) {
        rootAwake |= event == rootName + " awake 4";
        rootEnabled |= event == rootName + " enable";
        EXPECT_EQ(event.find("root awake"), std::string::npos) << event;
    }
    EXPECT_TRUE(rootAwake);
    EXPECT_TRUE(rootEnabled);
    // The four links were awoken, each once, with mode 4.
    int awakes = 0;
    for (const std::string& event : g_cloningTestEvents) {
        awakes += event.size() > 8 && event.compare(event.size() - 8, 8, " awake 4") == 0;
    }
    EXPECT_EQ(awakes, 4);
    EXPECT_TRUE(clone->isInEntityList());
    EXPECT_TRUE(childEntity(clone, 0)->isInEntityList());
    EXPECT_EQ(clone->getInheritedFlags(), 0u);
}

TEST_F(ObjectCloningTestWorld, CloneAtPlacesTheClonesTransformInWorldSpace) {
    buildScene();
    const Vector3 position{5.0f, -2.0f, 7.0f};
    const float half = std::sqrt(0.5f);
    const Quaternion rotation{0.0f, half, 0.0f, half};
    // Through a component: its entity's transform is the one placed.
    auto* cloneLink = static_cast<CloningTestLink*>(cloneObjectAt(linkOf(root), position, rotation));
    ASSERT_NE(cloneLink, nullptr);
    Transform* placed = transformOf(cloneLink->getEntity());
    const Vector3 world = placed->getWorldPosition();
    EXPECT_FLOAT_EQ(world.x, 5.0f);
    EXPECT_FLOAT_EQ(world.y, -2.0f);
    EXPECT_FLOAT_EQ(world.z, 7.0f);
    const Quaternion worldRotation = placed->getWorldRotation();
    EXPECT_NEAR(worldRotation.y, half, 1e-6f);
    EXPECT_NEAR(worldRotation.w, half, 1e-6f);
    EXPECT_EQ(std::string(cloneLink->getEntity()->getName()), "root (copy)");
    // The source stays where it was.
    EXPECT_FLOAT_EQ(transformOf(root)->getWorldPosition().x, 0.0f);
}

TEST_F(ObjectCloningTestWorld, ObjectsOutsideEntitiesAreClonedAlone) {
    buildScene();
    auto* assetClone = static_cast<CloningTestAsset*>(cloneObject(asset));
    ASSERT_NE(assetClone, nullptr);
    EXPECT_NE(assetClone, asset);
    EXPECT_EQ(std::string(assetClone->getName()), "material (copy)");

    // A component without an entity is a single object; a reference to itself lands on its clone.
    auto* loose = make<CloningTestLink>(kCloningTestLinkClassId);
    loose->value = 7;
    loose->setTarget(loose);
    const int32_t before = liveCount();
    auto* looseClone = static_cast<CloningTestLink*>(cloneObject(loose));
    ASSERT_NE(looseClone, nullptr);
    EXPECT_EQ(liveCount(), before + 1);
    EXPECT_EQ(looseClone->getEntity(), nullptr);
    EXPECT_EQ(looseClone->value, 7);
    EXPECT_EQ(looseClone->getTarget(), looseClone);
    EXPECT_EQ(loose->getTarget(), loose);
}

TEST_F(ObjectCloningTestWorld, ScriptComponentClonesGetTheirScriptDataCopied) {
    setCloneScriptDataCopy(cloningTestRecordScriptCopy);
    Entity* entity = makeEntity("scripted");
    auto* script = make<CloningTestScript>(kCloningTestScriptClassId);
    entity->attachComponent(script);
    auto* clone = static_cast<Entity*>(cloneObject(entity));
    ASSERT_NE(clone, nullptr);
    Component* scriptClone = clone->findComponentByClassId(kCloningTestScriptClassId);
    ASSERT_NE(scriptClone, nullptr);
    ASSERT_EQ(g_cloningTestScriptCopies.size(), 1u);
    EXPECT_EQ(g_cloningTestScriptCopies[0].first, scriptClone->getInstanceId());
    EXPECT_EQ(g_cloningTestScriptCopies[0].second, script->getInstanceId());
}

TEST_F(ObjectCloningTestWorld, NullSourceIsReportedAndGivesNull) {
    EXPECT_EQ(cloneObject(nullptr), nullptr);
    EXPECT_EQ(cloneObjectAt(nullptr, Vector3{0, 0, 0}, kQuaternionIdentity), nullptr);
    EXPECT_EQ(g_cloningTestErrors, 2);
}

TEST(ObjectCloningMap, KeepsPairsSortedAndUniqueBySourceId) {
    CloneMap map;
    EXPECT_TRUE(map.insert(-10, 1));
    EXPECT_TRUE(map.insert(40, 2));
    EXPECT_TRUE(map.insert(-30, 3));
    EXPECT_FALSE(map.insert(40, 9));
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map[0].sourceId, -30);
    EXPECT_EQ(map[1].sourceId, -10);
    EXPECT_EQ(map[2].sourceId, 40);
    EXPECT_EQ(map.findClone(40), 2);
    EXPECT_EQ(map.findClone(5), 0);
    CloneRemapper remapper(map);
    EXPECT_EQ(remapper.remap(-30, 0), 3);
    EXPECT_EQ(remapper.remap(12, 0), 12);
    EXPECT_EQ(remapper.remap(0, 0), 0);
}

} // namespace vireo
