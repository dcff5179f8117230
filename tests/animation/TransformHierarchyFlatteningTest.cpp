// Covers flattening and restoring an animated character's node transforms: flattening detaches the
// skinned renderers' bones (placing each renderer at its root bone), moves every node under the animation
// root, destroys the node entities that hold only their transform (keeping exposed ones, entities with
// other components and every ancestor of a kept node) and leaves hierarchy mode; a second flattening does
// nothing. Restoring recreates the missing nodes under the parents their paths name, gives every node its
// reference pose, binds the renderers' bones and root bone by path again and enters hierarchy mode; an
// entity without an animator is refused.

#include "animation/component/TransformHierarchyFlattening.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/binding/NameHash.h"
#include "animation/clips/BlobRecordFields.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "render/Renderer.h"
#include "support/EntityTestWorld.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {
namespace {

// HierarchyMarker returns this id from getClassId and SetUp registers the class under it. The two
// must agree, because produceObject is given only the id when it makes the marker.
constexpr int32_t kHierarchyMarkerClassId = 235;

// A component that keeps its entity from being pruned.
class HierarchyMarker : public Component {
public:
    HierarchyMarker(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kHierarchyMarkerClassId; }
    // Handed to addClassRecord as the factory, so its signature has to stay the one the class
    // registry expects.
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(HierarchyMarker, label, label, mode);
    }
};

// Registering the animator's callbacks takes a hook setter. This one drops the hook, so the tests
// exercise flattening and restoring without any frame update.
void hierarchyTestSetHook(int, AnimatorFrameHook) {}

// The skeleton's nodes below the character's armature, by path; node 0 is the armature itself.
const char* const kHierarchyNodePaths[] = {
    "", "Hips", "Hips/Spine", "Hips/Spine/Head", "Hips/LeftLeg", "Hips/RightLeg"};
// Sizes the parent table and bounds every loop over the nodes. The path list has no size of its
// own, so a path added without raising this count is silently left out.
constexpr uint32_t kHierarchyNodeCount = 6;
// Parent index of each node, in the order of the paths above, with each parent standing before its
// children. It must agree with the paths: node 3, "Hips/Spine/Head", has parent 2, "Hips/Spine".
const int32_t kHierarchyNodeParents[kHierarchyNodeCount] = {-1, 0, 1, 2, 1, 1};

// The reference pose of node i.
Vector3 hierarchyReferencePosition(uint32_t i) {
    // The height differs for each node and z is never 0, so a node left in its scene pose or given
    // another node's pose is noticed. Node 3 gets y = 1.5, while the scene places Head at a local
    // y of 0.5. The values are exact in binary, which allows comparison without a tolerance.
    return Vector3{0.0f, 0.5f * static_cast<float>(i), 0.25f};
}

class TransformHierarchyFlatteningTest : public ::testing::Test {
protected:
    // Builds Character > Armature, with Hips and Body below the armature, Spine and both legs
    // below Hips, and Head below Spine. Parents are made before their children, because makeEntity
    // needs the parent's transform.
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerClassCallbacks(Renderer::kClassId, registerRendererClass, nullptr, nullptr, nullptr);
                registerMeshClass();
                registerSkinningRendererClassCallbacks();
                registerAvatarAssetClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(hierarchyTestSetHook);
                addClassRecord(kHierarchyMarkerClassId, Component::kClassId, "HierarchyMarker",
                               static_cast<int32_t>(sizeof(HierarchyMarker)), HierarchyMarker::create, false);
            },
            [] {
                registerRendererMessageHandlers();
                registerSkinningRendererMessageHandlers();
            });
        avatar = makeAvatar();
        character = makeEntity("Character", nullptr);
        armature = makeEntity("Armature", character);
        hips = makeEntity("Hips", armature);
        spine = makeEntity("Spine", hips);
        head = makeEntity("Head", spine);
        // The marker gives Head a component besides its transform. That alone separates it from
        // Spine and LeftLeg, which are pruned.
        head->attachComponent(static_cast<Component*>(
            produceObject(kHierarchyMarkerClassId, 0, kMemLabelObject, kCreateRegistered)));
        leftLeg = makeEntity("LeftLeg", hips);
        rightLeg = makeEntity("RightLeg", hips);
        body = makeEntity("Body", armature);
        // The heights add up along the chain, 1.0 then 1.5 then 2.0 above the armature, so Head's
        // world position depends on nodes that flattening destroys.
        transformOf(hips).setLocalPosition(Vector3{0.0f, 1.0f, 0.0f});
        transformOf(spine).setLocalPosition(Vector3{0.0f, 0.5f, 0.0f});
        transformOf(head).setLocalPosition(Vector3{0.0f, 0.5f, 0.0f});
        mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        // Bones are identified by the hash of their path below the armature, in the same order as
        // the renderer's bone list below. Restoring has only these hashes to go by once the list
        // has been emptied.
        mesh->boneIds.pushBack(crc32OfString("Hips"));
        mesh->boneIds.pushBack(crc32OfString("Hips/Spine"));
        mesh->extraBoneId = crc32OfString("Hips");
        renderer = static_cast<SkinningRenderer*>(
            produceObject(SkinningRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        body->attachComponent(renderer);
        renderer->setMesh(mesh);
        DynamicArray<ObjectReference> bones;
        bones.pushBack(ObjectReference{transformOf(hips).getInstanceId()});
        bones.pushBack(ObjectReference{transformOf(spine).getInstanceId()});
        renderer->setBones(bones);
        renderer->rootBone = ObjectReference{transformOf(hips).getInstanceId()};
        animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        character->attachComponent(animator);
        animator->setAvatar(ObjectReference{avatar->getInstanceId()});
        // Activation comes last, when the avatar, mesh, bones and root bone are all in place.
        character->activate();
    }
    void TearDown() override { stopEntityTestWorld(&runClassCleanupCallbacks); }

    // The transform is attached before parenting, since setParent works between transforms. A
    // parent passed in must already have one: transformOf dereferences it without a check.
    static Entity* makeEntity(const char* name, Entity* parent) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(name);
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(&transformOf(parent), kSetParentQuiet);
        }
        return entity;
    }
    static Transform& transformOf(Entity* entity) { return *static_cast<Transform*>(entity->getTransform()); }

    // The skeleton, both poses and the root record are all allocated from the asset's own arena,
    // so they share its storage.
    AvatarAsset* makeAvatar() {
        auto* asset = static_cast<AvatarAsset*>(
            produceObject(AvatarAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        BlobArena& arena = asset->arena;
        AvatarRootRecord* root = createAvatarRootRecord(arena);
        SkeletonBlob* skeleton = createSkeletonBlob(kHierarchyNodeCount, 0, arena);
        for (uint32_t i = 0; i < kHierarchyNodeCount; ++i) {
            skeleton->nodes.get()[i].parentIndex = kHierarchyNodeParents[i];
            // The node's identifier comes from its full path, and the same call enters that path
            // in the asset's name table.
            skeleton->nodeIds.get()[i] = asset->nameTable.addName(kHierarchyNodePaths[i]);
        }
        root->skeleton.set(skeleton);
        // The nodes' own name hashes, by which a flattened character's root is found.
        blobResizeRecords(root->extraWords.data, root->extraWords.count, kHierarchyNodeCount, arena);
        for (uint32_t i = 0; i < kHierarchyNodeCount; ++i) {
            const std::string path = kHierarchyNodePaths[i];
            // Keeps what follows the last slash: "Hips/Spine/Head" gives "Head". Without a slash
            // rfind returns npos, and npos + 1 wraps to 0, so the whole path is taken.
            root->extraWords[i] = crc32OfString(path.substr(path.rfind('/') + 1).c_str());
        }
        NodePoseSet* pose = createNodePoseSet(skeleton, arena);
        for (uint32_t i = 0; i < kHierarchyNodeCount; ++i) {
            const Vector3 p = hierarchyReferencePosition(i);
            pose->transforms[i].translation = Float4{p.x, p.y, p.z, 0.0f};
            pose->transforms[i].scale = Float4{2.0f, 2.0f, 2.0f, 1.0f};
        }
        // Only the secondary pose carries the reference positions and the scale of 2. The default
        // pose is a fresh set, so restoring from the wrong one of the two would fail the test.
        root->defaultPose.set(createNodePoseSet(skeleton, arena));
        root->secondaryPose.set(pose);
        asset->constant = root;
        return asset;
    }

    // Looks up by instance id because an Entity pointer dangles once flattening has destroyed the
    // entity. Tests therefore take the ids beforehand.
    static bool alive(int32_t id) { return findObjectByInstanceId(id) != nullptr; }

    AvatarAsset* avatar = nullptr;
    Entity* character = nullptr;
    Entity* armature = nullptr;
    Entity* hips = nullptr;
    Entity* spine = nullptr;
    Entity* head = nullptr;
    Entity* leftLeg = nullptr;
    Entity* rightLeg = nullptr;
    Entity* body = nullptr;
    Mesh* mesh = nullptr;
    SkinningRenderer* renderer = nullptr;
    AnimatorComponent* animator = nullptr;
};

TEST_F(TransformHierarchyFlatteningTest, FlatteningKeepsWhatCarriesMoreThanItsTransformAndWhatIsExposed) {
    // World positions are read before flattening, as Hips will be gone and Head will have another
    // parent afterwards.
    const Vector3 headWorld = transformOf(head).getWorldPosition();
    const Vector3 hipsWorld = transformOf(hips).getWorldPosition();
    const int32_t hipsId = hips->getInstanceId();
    const int32_t spineId = spine->getInstanceId();
    const int32_t leftLegId = leftLeg->getInstanceId();
    const std::vector<std::pair<const char*, int32_t>> kept = {{"Character", character->getInstanceId()},
                                                               {"Armature", armature->getInstanceId()},
                                                               {"Head", head->getInstanceId()},
                                                               {"RightLeg", rightLeg->getInstanceId()},
                                                               {"Body", body->getInstanceId()}};
    // RightLeg differs from LeftLeg only in being exposed, so their different fates show the
    // effect of this list. The second path names no node and must be passed over.
    const char* exposed[] = {"Hips/RightLeg", "Hips/Nowhere"};
    flattenTransformHierarchy(*character, exposed, 2);

    EXPECT_FALSE(animator->getUsesTransformHierarchy());
    EXPECT_EQ(renderer->rootBone.instanceId, 0);
    EXPECT_TRUE(renderer->bones.empty());
    EXPECT_NEAR(transformOf(body).getWorldPosition().y, hipsWorld.y, 1e-5f);
    // Only transforms: gone; the marker's, the exposed one, the renderer's and their parent stay.
    EXPECT_FALSE(alive(hipsId));
    EXPECT_FALSE(alive(spineId));
    EXPECT_FALSE(alive(leftLegId));
    for (const auto& entry : kept) {
        // Stops the test here on failure, since the code below dereferences several of these
        // entities.
        ASSERT_TRUE(alive(entry.second)) << entry.first;
    }
    for (Entity* node : {head, rightLeg, body}) {
        EXPECT_EQ(transformOf(node).getParent(), &transformOf(armature)) << node->getName();
    }
    // Head's local offset has to take up the heights of Hips and Spine for its world height to
    // stay the same.
    EXPECT_NEAR(transformOf(head).getWorldPosition().y, headWorld.y, 1e-5f);

    // Out of hierarchy mode, a second flattening finds nothing to do.
    const size_t children = transformOf(armature).getChildCount();
    // Nothing is exposed this time, so a flattening that really ran would prune RightLeg. Its
    // survival below shows that the call returned without acting.
    flattenTransformHierarchy(*character, nullptr, 0);
    EXPECT_EQ(transformOf(armature).getChildCount(), children);
    EXPECT_TRUE(alive(rightLeg->getInstanceId()));
}

TEST_F(TransformHierarchyFlatteningTest, RestoringRebuildsEveryNodeInItsReferencePoseAndRebindsTheBones) {
    // With no exposed nodes RightLeg goes too, so restoring has to recreate Hips, Spine and both
    // legs. Only Head still has its entity.
    flattenTransformHierarchy(*character, nullptr, 0);
    ASSERT_TRUE(restoreTransformHierarchy(*character));
    EXPECT_TRUE(animator->getUsesTransformHierarchy());
    Transform& root = transformOf(armature);
    // Starts at 1 because node 0 is the armature, from which the paths are searched.
    for (uint32_t i = 1; i < kHierarchyNodeCount; ++i) {
        Transform* node = root.findByPath(kHierarchyNodePaths[i]);
        ASSERT_NE(node, nullptr) << kHierarchyNodePaths[i];
        const Vector3 expected = hierarchyReferencePosition(i);
        EXPECT_EQ(node->localPosition.y, expected.y) << kHierarchyNodePaths[i];
        EXPECT_EQ(node->localPosition.z, expected.z);
        EXPECT_EQ(node->localScale.x, 2.0f);
        const int32_t parent = kHierarchyNodeParents[i];
        // A parent index of 0 is compared with the armature directly, as its path is empty. For
        // node 3 the expected parent is whatever stands at "Hips/Spine".
        EXPECT_EQ(node->getParent(), parent == 0 ? &root : root.findByPath(kHierarchyNodePaths[parent]));
    }
    // The head kept its entity (its marker) and was moved back under the spine.
    EXPECT_EQ(root.findByPath("Hips/Spine/Head"), &transformOf(head));
    ASSERT_EQ(renderer->bones.size(), 2u);
    // The expected ids are those of the recreated nodes. The ids set in SetUp belong to destroyed
    // transforms, so a list merely put back from before would not match.
    EXPECT_EQ(renderer->bones[0].instanceId, root.findByPath("Hips")->getInstanceId());
    EXPECT_EQ(renderer->bones[1].instanceId, root.findByPath("Hips/Spine")->getInstanceId());
    EXPECT_EQ(renderer->rootBone.instanceId, root.findByPath("Hips")->getInstanceId());

    // Already in hierarchy mode: nothing more to do, and still true.
    EXPECT_TRUE(restoreTransformHierarchy(*character));
    // Body has a renderer but no animator. The one on its ancestor Character does not count, so
    // the call reports failure.
    EXPECT_FALSE(restoreTransformHierarchy(*body));
}

} // namespace
} // namespace vireo
