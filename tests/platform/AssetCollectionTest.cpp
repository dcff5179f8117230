// The unreferenced-asset collection: a table of reference shapes (chains, cycles, references into roots,
// kept objects, managers, classes that are never traversed, persistent prefabs with their entities), the
// same result from the dense and the hashed index at the id limit, objects stored in a package written by
// the test (an unreferenced one goes with its package and loads again on its next use), and the report when
// objects are created while the collection runs.
#include "platform/AssetCollection.h"

#include "ShellTestWorld.h"
#include "core/objects/ObjectReference.h"
#include "host/HostTestSupport.h"
#include "resources/ResourceDatabase.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/ReferenceRemapper.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

constexpr int32_t kCollectTestAssetClassId = 224;
constexpr int32_t kCollectTestHolderClassId = 225;
// A class that the collection never traverses, registered under its id with links of its own.
constexpr int32_t kCollectTestTextureClassId = 28;

// Set by a test: the asset's next reference walk makes a new object (as a loader thread might).
inline bool g_collectTestCreateDuringWalk = false;

// An asset that refers to other objects by id; only a tag is stored.
class CollectTestAsset : public Object {
public:
    CollectTestAsset(MemoryLabel label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t getClassId() const override { return classId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(CollectTestAsset, label, label, mode);
    }
    static Object* createTexture(MemoryLabel label, ObjectCreationMode mode) {
        auto* texture = VIREO_NEW(CollectTestAsset, label, label, mode);
        texture->classId = kCollectTestTextureClassId;
        return texture;
    }

    int32_t classId = kCollectTestAssetClassId;
    int32_t tag = 0;
    std::vector<int32_t> links;
};

template <typename Kind> void CollectTestAsset::transfer(Kind& kind) {
    Object::transfer(kind);
    kind.transfer(tag, "tag");
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        for (int32_t& link : links) {
            kind.remapReference(link, 0);
        }
        if (g_collectTestCreateDuringWalk) {
            g_collectTestCreateDuringWalk = false;
            produceObject(kCollectTestAssetClassId, 0, kMemLabelObject, kCreateRegistered);
        }
    }
}

// A component of a scene entity that refers to one object.
class CollectTestHolder : public Component {
public:
    CollectTestHolder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kCollectTestHolderClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(CollectTestHolder, label, label, mode);
    }

    int32_t target = 0;
};

template <typename Kind> void CollectTestHolder::transfer(Kind& kind) {
    Component::transfer(kind);
    if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        kind.remapReference(target, 0);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(CollectTestAsset, "CollectTestAsset");
VIREO_IMPLEMENT_OBJECT_TRANSFERS(CollectTestHolder, "CollectTestHolder");

namespace {

// How a node of a case's graph is made.
enum class CollectNode {
    kAsset,       // a run-time asset nothing marks
    kTexture,     // a run-time asset of a class that is never traversed
    kHeld,        // an asset that a component of a scene entity refers to
    kKept,        // an asset flagged to stay loaded
    kManager,     // an asset in a slot of the manager table
    kPrefab,      // a persistent asset (loaded once, no longer referenced by the scene)
    kPrefabOwner, // a persistent entity whose persistent holder component refers onward
    kSceneLink,   // a scene entity's holder component, referring to its first link's target
};

struct CollectEdge {
    int from;
    int to;
};

struct CollectShape {
    const char* name;
    std::vector<CollectNode> nodes;
    std::vector<CollectEdge> edges;
    std::vector<bool> survives;
};

const CollectShape kCollectShapes[] = {
    {"a chain from a scene component stays whole",
     {CollectNode::kHeld, CollectNode::kAsset, CollectNode::kAsset},
     {{0, 1}, {1, 2}},
     {true, true, true}},
    {"a chain nothing reaches goes whole",
     {CollectNode::kAsset, CollectNode::kAsset, CollectNode::kAsset},
     {{0, 1}, {1, 2}},
     {false, false, false}},
    {"a cycle nothing reaches goes whole",
     {CollectNode::kAsset, CollectNode::kAsset},
     {{0, 1}, {1, 0}},
     {false, false}},
    {"a cycle reached from a root stays",
     {CollectNode::kHeld, CollectNode::kAsset, CollectNode::kAsset},
     {{0, 1}, {1, 2}, {2, 1}},
     {true, true, true}},
    {"a kept asset stays and keeps what it refers to",
     {CollectNode::kKept, CollectNode::kAsset, CollectNode::kAsset},
     {{0, 1}},
     {true, true, false}},
    {"a manager keeps what it refers to",
     {CollectNode::kManager, CollectNode::kAsset},
     {{0, 1}},
     {true, true}},
    {"a texture's own links are never followed",
     {CollectNode::kHeld, CollectNode::kTexture, CollectNode::kAsset},
     {{0, 1}, {1, 2}},
     {true, true, false}},
    {"a texture held by a material of an unreferenced prefab goes with both",
     {CollectNode::kPrefab, CollectNode::kPrefab, CollectNode::kTexture},
     {{0, 1}, {1, 2}},
     {false, false, false}},
    {"a scene renderer keeps its texture",
     {CollectNode::kHeld, CollectNode::kTexture},
     {{0, 1}},
     {true, true}},
    {"an unreferenced prefab entity goes with its component and what that holds",
     {CollectNode::kPrefabOwner, CollectNode::kAsset},
     {{0, 1}},
     {false, false}},
    {"a scene component referring to a prefab entity keeps it, its components and what they hold",
     {CollectNode::kSceneLink, CollectNode::kPrefabOwner, CollectNode::kAsset},
     {{0, 1}, {1, 2}},
     {true, true, true}},
};

// What a test looks at for each node: the ids that must survive or go together.
struct CollectBuilt {
    std::vector<int32_t> ids;
    std::vector<std::vector<int32_t>> companions; // the prefab entity's transform and component
};

} // namespace

class AssetCollectionTestWorld : public ShellTestWorld {
protected:
    void SetUp() override {
        registerMoreClasses = [] {
            addClassRecord(kCollectTestAssetClassId, kObjectClassId, "CollectTestAsset",
                           sizeof(CollectTestAsset), CollectTestAsset::create, false);
            addClassRecord(kCollectTestTextureClassId, kObjectClassId, "Texture2D", sizeof(CollectTestAsset),
                           CollectTestAsset::createTexture, false);
            addClassRecord(kCollectTestHolderClassId, Component::kClassId, "CollectTestHolder",
                           sizeof(CollectTestHolder), CollectTestHolder::create, false);
        };
        ShellTestWorld::SetUp();
        registerMoreClasses = [] {};
        g_collectTestCreateDuringWalk = false;
    }

    static CollectTestAsset* makeAsset(int32_t classId = kCollectTestAssetClassId) {
        return static_cast<CollectTestAsset*>(make(classId));
    }

    static CollectTestHolder* makeHolder(Entity* entity) {
        auto* holder = static_cast<CollectTestHolder*>(make(kCollectTestHolderClassId));
        entity->attachComponent(holder);
        return holder;
    }

    // The node's object, and where the node's outgoing links go (an asset's links or a holder's target).
    struct NodeParts {
        Object* object = nullptr;
        CollectTestAsset* linkOwner = nullptr;
        CollectTestHolder* holder = nullptr;
        std::vector<int32_t> companions;
    };

    NodeParts buildNode(CollectNode node, int index) {
        NodeParts parts;
        switch (node) {
        case CollectNode::kTexture:
            parts.linkOwner = makeAsset(kCollectTestTextureClassId);
            break;
        case CollectNode::kSceneLink: {
            Entity* entity = makeEntity(("scene " + std::to_string(index)).c_str(), false);
            parts.holder = makeHolder(entity);
            parts.object = parts.holder;
            return parts;
        }
        case CollectNode::kPrefabOwner: {
            Entity* entity = makeEntity(("prefab " + std::to_string(index)).c_str(), false);
            CollectTestHolder* holder = makeHolder(entity);
            for (Object* part : {static_cast<Object*>(entity), static_cast<Object*>(entity->getTransform()),
                                 static_cast<Object*>(holder)}) {
                part->setPersistent(true);
            }
            parts.object = entity;
            parts.holder = holder;
            parts.companions = {entity->getTransform()->getInstanceId(), holder->getInstanceId()};
            return parts;
        }
        default:
            parts.linkOwner = makeAsset();
            break;
        }
        parts.object = parts.linkOwner;
        if (node == CollectNode::kHeld) {
            // The scene's component refers to the asset; the asset itself is not a root.
            Entity* entity = makeEntity(("scene " + std::to_string(index)).c_str(), false);
            makeHolder(entity)->target = parts.object->getInstanceId();
        } else if (node == CollectNode::kKept) {
            setDontUnloadFlag(*parts.object, true);
        } else if (node == CollectNode::kManager) {
            setManagerInTable(kManagerSlotNavigationScene, parts.object);
        } else if (node == CollectNode::kPrefab) {
            parts.object->setPersistent(true);
        }
        return parts;
    }

    CollectBuilt buildShape(const CollectShape& shape) {
        std::vector<NodeParts> parts;
        for (size_t i = 0; i < shape.nodes.size(); ++i) {
            parts.push_back(buildNode(shape.nodes[i], static_cast<int>(i)));
        }
        for (const CollectEdge& edge : shape.edges) {
            const int32_t target = parts[edge.to].object->getInstanceId();
            if (parts[edge.from].holder != nullptr) {
                parts[edge.from].holder->target = target;
            } else {
                parts[edge.from].linkOwner->links.push_back(target);
            }
        }
        CollectBuilt built;
        for (const NodeParts& part : parts) {
            built.ids.push_back(part.object->getInstanceId());
            built.companions.push_back(part.companions);
        }
        return built;
    }
};

TEST_F(AssetCollectionTestWorld, EveryReferenceShapeKeepsExactlyWhatARootReaches) {
    for (const CollectShape& shape : kCollectShapes) {
        SCOPED_TRACE(shape.name);
        const CollectBuilt built = buildShape(shape);
        const int32_t timeId = time->getInstanceId();
        collectUnusedAssets(false);
        for (size_t i = 0; i < built.ids.size(); ++i) {
            EXPECT_EQ(alive(built.ids[i]), shape.survives[i]) << "node " << i;
            for (int32_t companion : built.companions[i]) {
                EXPECT_EQ(alive(companion), shape.survives[i]) << "a part of node " << i;
            }
        }
        EXPECT_TRUE(alive(timeId)) << "the managers of the table are roots";
        // The next shape starts from an empty scene.
        setManagerInTable(kManagerSlotNavigationScene, nullptr);
        DynamicArray<Object*> entities;
        findObjectsOfClass(Entity::kClassId, &entities, true);
        for (Object* entity : entities) {
            destroyObjectImmediately(entity, true);
        }
        collectUnusedAssets(false);
    }
}

class AssetCollectionTestIndex : public AssetCollectionTestWorld,
                                 public ::testing::WithParamInterface<int32_t> {};

// The largest stored id decides between the dense index and the hash map; both find the same objects.
TEST_P(AssetCollectionTestIndex, TheDenseAndTheHashedIndexFindTheSameReferences) {
    const int32_t largestId = GetParam();
    auto stored = [](int32_t id) {
        auto* asset = static_cast<CollectTestAsset*>(
            produceObject(kCollectTestAssetClassId, 0, kMemLabelObject, kCreateForLoad));
        asset->setInstanceId(id);
        asset->setPersistent(true);
        EXPECT_TRUE(registerLoadedObject(asset));
        return asset;
    };
    CollectTestAsset* high = stored(largestId);
    CollectTestAsset* low = stored(largestId - 40000);
    CollectTestAsset* unreached = stored(largestId - 20000);
    CollectTestAsset* runtime = makeAsset();
    Entity* entity = makeEntity("scene", false);
    makeHolder(entity)->target = runtime->getInstanceId();
    runtime->links = {high->getInstanceId()};
    high->links = {low->getInstanceId(), largestId + 2, 0};
    const int32_t unreachedId = unreached->getInstanceId();

    collectUnusedAssets(false);
    EXPECT_TRUE(alive(largestId));
    EXPECT_TRUE(alive(largestId - 40000));
    EXPECT_TRUE(alive(runtime->getInstanceId()));
    EXPECT_FALSE(alive(unreachedId));
}

INSTANTIATE_TEST_SUITE_P(OnBothSidesOfTheLimit, AssetCollectionTestIndex,
                         ::testing::Values(kCollectionDenseIndexLimit - 2, kCollectionDenseIndexLimit));

TEST_F(AssetCollectionTestWorld, StoredObjectsNothingUsesGoWithTheirPackageAndLoadAgainWhenNeeded) {
    HostTestScratch scratch;
    const std::string path = scratch / "assets.data";
    PackageWriter writer;
    for (int32_t localId = 1; localId <= 3; ++localId) {
        CollectTestAsset source(kMemLabelObject, kCreateForLoad);
        source.tag = 100 + localId;
        writer.addLiveObject(localId, source);
    }
    ASSERT_TRUE(writePackageBytesToFile(writer.write(), path.c_str()));
    ResourceDatabase* database = createResourceDatabase();
    ASSERT_NE(database, nullptr);
    int32_t ids[3] = {};
    for (int32_t localId = 1; localId <= 3; ++localId) {
        ids[localId - 1] = database->instanceIdFor(path, localId);
        auto* asset = static_cast<CollectTestAsset*>(ObjectReference::resolve(ids[localId - 1]));
        ASSERT_NE(asset, nullptr);
        EXPECT_TRUE(asset->isPersistent());
        EXPECT_EQ(asset->tag, 100 + localId);
    }
    // The scene holds the first; the first holds the second; the third is unused.
    Entity* entity = makeEntity("scene", false);
    CollectTestHolder* holder = makeHolder(entity);
    holder->target = ids[0];
    static_cast<CollectTestAsset*>(findObjectByInstanceId(ids[0]))->links = {ids[1]};

    collectUnusedAssets(false);
    EXPECT_TRUE(alive(ids[0]));
    EXPECT_TRUE(alive(ids[1]));
    EXPECT_FALSE(alive(ids[2]));
    EXPECT_FALSE(database->isPackageLoaded(path)) << "the run closes the package; its live objects stay";

    // Once the scene lets go, everything goes; the next use opens the package and loads the object again.
    holder->target = 0;
    collectUnusedAssets(false);
    for (int32_t id : ids) {
        EXPECT_FALSE(alive(id));
    }
    auto* again = static_cast<CollectTestAsset*>(ObjectReference::resolve(ids[2]));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->tag, 103);
    destroyObjectImmediately(entity, true);
    destroyObject(again);
    destroyResourceDatabase();
}

TEST_F(AssetCollectionTestWorld, ObjectsCreatedDuringTheRunAreReportedAndTheRunGoesOn) {
    ReportCapture reports;
    CollectTestAsset* walked = makeAsset();
    CollectTestAsset* unused = makeAsset();
    setDontUnloadFlag(*walked, true);
    const int32_t unusedId = unused->getInstanceId();
    g_collectTestCreateDuringWalk = true;
    collectUnusedAssets(false);
    EXPECT_TRUE(reports.contains("created or destroyed during the unused-object collection"));
    EXPECT_FALSE(alive(unusedId));
    EXPECT_TRUE(alive(walked->getInstanceId()));
}

TEST(AssetCollectionClasses, OnlyTheReferenceFreeClassesAreNeverTraversed) {
    for (int32_t classId : {27, 28, 43, 78, 84, 89, 94, 115, 117, 142, 147, 149, 150, 158, 171}) {
        EXPECT_FALSE(classHasReferences(classId)) << classId;
    }
    for (int32_t classId : {1, 4, 21, 23, 33, 64, 65, 114, 116, 148}) {
        EXPECT_TRUE(classHasReferences(classId)) << classId;
    }
}

} // namespace vireo
