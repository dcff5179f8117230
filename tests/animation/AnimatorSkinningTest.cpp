// Covers the animator's skinning services: the interface installed in the animator slot by the module's
// start-up and removed by its clean-up; skin matrices from the evaluated pose once one is ready, else from
// the avatar's reference pose placed at the owner's world transform (and none, with nothing written, for a
// definition without a skeleton or a bone index outside it); bone name hashes mapped to skeleton nodes
// (never in hierarchy mode, one report for a missing name, true for no bones); the skin-matrix job; and the
// four-wide matrix triple product against the scalar one, in place as well. A skinned renderer on the
// animator's entity binds to it through the installed interface and takes its bone matrices from it; it
// drops its binding whenever the animator's skeleton changes (another avatar, a released runtime, the
// hierarchy mode) and binds anew on its next use. The skinning pass has the bones of evaluated poses
// computed by the module's job on the job queue before it skins, and computes the others itself. An
// avatar stored under the older names of its skeleton and first pose, and a controller under the older
// names of its layer and state machine arrays, still load.

#include "animation/component/AnimatorSkinning.h"
#include "animation/animator/AnimationControllerBase.h"
#include "animation/avatar/AvatarAsset.h"
#include "animation/avatar/AvatarDefinition.h"
#include "animation/binding/HashNameMap.h"
#include "animation/binding/NameHash.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/component/AnimatorManager.h"
#include "animation/controller/ControllerRecords.h"
#include "animation/evaluation/SkeletonPose.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/device/BufferedVertexBuffer.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/mesh/Skinning.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/Renderer.h"
#include "serialize/TypeTree.h"
#include "support/AnimatorTestController.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"
#include "support/SkinnedCharacter.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace vireo {
namespace {

// Absolute bound per matrix element or vertex coordinate. The values compared in these tests are
// small, so float rounding through a few chained products stays below it while a misplaced factor
// does not.
constexpr float kSkinTolerance = 1e-4f;
constexpr uint32_t kSkinNodes = 3;
// A node's index is also its place in this list, so hashing kSkinNodeNames[2] gives the id of node
// 2. The avatar's node ids and the mesh's bone ids are both made from these names, which is what
// lets them match.
const char* const kSkinNodeNames[kSkinNodes] = {"root", "upper", "lower"};

// Stands in for the hook setter that the animator's registration takes as an argument; the hooks
// handed to it are dropped.
void skinTestSetHook(int, AnimatorFrameHook) {}

// The axis must have unit length, or the result is not a unit quaternion. Half the angle goes into
// the sine and cosine: a turn of 1.5707964 about z gives roughly (0, 0, 0.7071, 0.7071).
Quaternion skinAxisAngle(float x, float y, float z, float radians) {
    const float s = std::sin(radians * 0.5f);
    return Quaternion{x * s, y * s, z * s, std::cos(radians * 0.5f)};
}

Matrix4x4 skinTrs(const Vector3& p, const Quaternion& q, float scale) {
    Matrix4x4 m;
    m.setTranslationRotationScale(p, q, Vector3{scale, scale, scale});
    return m;
}

// The right-hand factor acts on a point first, so a node's world matrix is
// skinProduct(parentWorld, local).
Matrix4x4 skinProduct(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 out;
    multiplyMatrix4x4(a, b, out);
    return out;
}

// Uses EXPECT rather than ASSERT, so one failing comparison reports all the elements that differ.
// Callers add a SCOPED_TRACE to tell which matrix it was.
void expectMatrixNear(const Matrix4x4& got, const Matrix4x4& expected) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(got.m[i], expected.m[i], kSkinTolerance) << "element " << i;
    }
}

// Takes the same arguments as skinTrs, so a pose entry and the matrix expected from it can be
// written from one set of values.
BlobTransform skinBlobTransform(const Vector3& p, const Quaternion& q, float scale) {
    BlobTransform t;
    t.translation = Float4{p.x, p.y, p.z, 0.0f};
    t.rotation = Float4{q.x, q.y, q.z, q.w};
    t.scale = Float4{scale, scale, scale, 1.0f};
    return t;
}

// The reference pose's local placements of the chain root -> upper -> lower.
const Vector3 kUpperPosition{1.0f, 0.0f, 0.0f};
// A quarter turn about z, so a child's offset along y ends up along negative x. Mixing up the
// order of parent and child then changes the result visibly.
const Quaternion kUpperRotation = skinAxisAngle(0.0f, 0.0f, 1.0f, 1.5707964f);
// Differs from one so that the lower node's offset shows whether the parent's scale was carried
// down: 1.5 becomes 3 in the root's space.
constexpr float kUpperScale = 2.0f;
const Vector3 kLowerPosition{0.0f, 1.5f, 0.0f};
// The owner is moved and turned away from the origin, so matrices left in the animator's local
// space cannot pass for world matrices.
const Vector3 kOwnerPosition{3.0f, 4.0f, 5.0f};
const Quaternion kOwnerRotation = skinAxisAngle(0.0f, 1.0f, 0.0f, 0.5f);

// Each test gets a fresh entity world with the classes it needs and a job queue. The static
// helpers build the avatar, the animator that plays it and the world matrices to compare with, all
// from the same placement constants.
class AnimatorSkinningTest : public ::testing::Test {
protected:
    // The first callback registers the classes and the second runs their initialisation. The tests
    // find the skinning interface already in its slot afterwards, so none has to install it before
    // its first use.
    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerEnableableComponentClass();
                registerClassCallbacks(Renderer::kClassId, registerRendererClass,
                                       registerRendererMessageHandlers, nullptr, nullptr);
                registerMeshClass();
                registerSkinningRendererClassCallbacks();
                registerAvatarAssetClass();
                registerAnimationControllerAssetCallbacks();
                registerAnimatorComponentCallbacks(skinTestSetHook);
            },
            &runClassInitCallbacks);
        // A fatal failure here keeps the test body from running without a queue; TearDown still
        // runs.
        ASSERT_NE(createJobQueue(), nullptr);
    }
    // The world goes first, so the queue still exists while the classes run their clean-up.
    void TearDown() override {
        stopEntityTestWorld(&runClassCleanupCallbacks);
        destroyJobQueue();
    }

    // An avatar whose skeleton is the three-node chain (or, withSkeleton false, none at all), its nodes
    // named by nodeNames; its first pose is all identity, its second (the reference pose) places the chain.
    static AvatarAsset* chainAvatar(bool withSkeleton, const char* const* nodeNames = kSkinNodeNames) {
        // Working memory for the skeleton, the poses and the definition. It ends with this
        // function, while the asset is returned and lives on.
        BlobArena arena;
        SkeletonBlob* skeleton = nullptr;
        NodePoseSet* first = nullptr;
        NodePoseSet* second = nullptr;
        // Without a skeleton the three pointers stay null and are passed on as they are, which
        // gives an avatar that has a definition but no nodes.
        if (withSkeleton) {
            skeleton = createSkeletonBlob(kSkinNodes, 0, arena);
            for (uint32_t node = 0; node < kSkinNodes; ++node) {
                // Each node hangs below the one before it: node 0 gets -1 and is the root, node 1
                // gets 0, node 2 gets 1. Parents therefore precede their children.
                skeleton->nodes.get()[node].parentIndex = static_cast<int32_t>(node) - 1;
                // Bones are looked up by this hash and not by the text, so the ids must come from
                // the same function that hashes the names in the requests.
                skeleton->nodeIds.get()[node] = crc32OfString(nodeNames[node]);
            }
            first = createNodePoseSet(skeleton, arena);
            second = createNodePoseSet(skeleton, arena);
            // Node 0 keeps the transform it was created with, so in the reference pose the root
            // stands exactly at the owner. The first pose is left alone as well, and a result
            // taken from it would lack the chain's offsets.
            second->transforms[1] = skinBlobTransform(kUpperPosition, kUpperRotation, kUpperScale);
            second->transforms[2] =
                skinBlobTransform(kLowerPosition, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
        }
        AvatarDefinition* definition =
            buildAvatarDefinition(skeleton, first, second, nullptr, nullptr, -1, BlobTransform{}, arena);
        auto* asset = static_cast<AvatarAsset*>(
            produceObject(AvatarAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        HashNameMap names;
        asset->installConstant(*definition, names);
        // Must come after installConstant, which reads the definition, and before the arena goes
        // out of scope.
        releaseAvatarDefinition(definition, arena);
        return asset;
    }

    // An active animator at the owner placement with the avatar and, when asked, a controller.
    static AnimatorComponent* animatorWith(AvatarAsset* avatar, bool withController, bool hierarchy) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        // The placement is set before activation and matches referenceWorldMatrices; changing it
        // in one place only would break the comparisons.
        transform->setLocalPositionRotationScale(kOwnerPosition, kOwnerRotation, Vector3{1.0f, 1.0f, 1.0f});
        entity->attachComponent(transform);
        auto* animator = static_cast<AnimatorComponent*>(
            produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(animator);
        // Set before the avatar and the controller, so the animator is in the requested mode when
        // they arrive.
        animator->setUsesTransformHierarchy(hierarchy);
        // Passing null leaves the animator without an avatar reference, which one case of the
        // no-skeleton test needs.
        if (avatar != nullptr) {
            animator->setAvatar(ObjectReference{avatar->getInstanceId()});
        }
        if (withController) {
            auto* controller = static_cast<AnimationControllerAsset*>(
                produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
            AnimatorTestControllerBuilder(*controller).build();
            animator->setController(ObjectReference{controller->getInstanceId()});
        }
        // Activation comes last, with the avatar and controller already in place. An animator
        // given a controller has a runtime after this call, even without an avatar; one without a
        // controller has none.
        entity->activate();
        return animator;
    }

    // The test's own world matrices of the chain in the reference pose at the owner's placement.
    static void referenceWorldMatrices(Matrix4x4 out[kSkinNodes]) {
        // Runs down the chain, each matrix built on the one before. The lower node's offset (0,
        // 1.5, 0) is doubled and turned to (-3, 0, 0), then moved by (1, 0, 0) to (-2, 0, 0) in
        // the root's space. The owner's turn and position take that to about (1.245, 4, 5.959).
        out[0] = skinTrs(kOwnerPosition, kOwnerRotation, 1.0f);
        out[1] = skinProduct(out[0], skinTrs(kUpperPosition, kUpperRotation, kUpperScale));
        out[2] = skinProduct(out[1], skinTrs(kLowerPosition, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f));
    }
};

TEST_F(AnimatorSkinningTest, TheModuleStartUpInstallsTheInterfaceAndUninstallingRemovesOnlyItsOwn) {
    ASSERT_NE(getAnimatorModuleInterface(), nullptr);
    // Compares the function itself, so the slot is known to hold this module's interface and not
    // merely some interface.
    EXPECT_EQ(getAnimatorModuleInterface()->getBoneMatrixJobFunction(), &runSkinMatrixJob);
    uninstallAnimationSkinningInterface();
    EXPECT_EQ(getAnimatorModuleInterface(), nullptr);
    // Another module's interface in the slot is left there.
    AnimationSkinningInterface other;
    // The slot holds a pointer to a local object from here on, so it has to be replaced before the
    // test returns.
    setAnimatorModuleInterface(&other);
    uninstallAnimationSkinningInterface();
    EXPECT_EQ(getAnimatorModuleInterface(), &other);
    // Empties the slot so that the following install is seen to fill it, and so that nothing
    // points at the local object any more.
    setAnimatorModuleInterface(nullptr);
    installAnimationSkinningInterface();
    EXPECT_NE(getAnimatorModuleInterface(), nullptr);
}

TEST_F(AnimatorSkinningTest, WithoutAnEvaluatedPoseTheBonesStandInTheReferencePoseAtTheOwner) {
    // With a controller there is a runtime whose pose has not been evaluated; without one there is
    // no runtime at all. Both must fall back to the same reference pose.
    for (const bool withController : {false, true}) {
        SCOPED_TRACE(withController);
        AnimatorComponent* animator = animatorWith(chainAvatar(true), withController, false);
        // Shows that the fallback is really the path under test: with a pose ready, the matrices
        // would come from that pose instead.
        ASSERT_EQ(animator->getSkeletonPose(), nullptr);
        Matrix4x4 expected[kSkinNodes];
        referenceWorldMatrices(expected);
        // Neither sorted nor equal to the output positions, so out[0] must hold node 2. An
        // implementation that ignored the indices and wrote the nodes in order would fail.
        const uint16_t indices[] = {2, 0, 1};
        Matrix4x4 out[3];
        ASSERT_TRUE(getAnimatorModuleInterface()->computeBoneWorldMatrices(*animator, indices, 3, out));
        for (uint32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            expectMatrixNear(out[i], expected[indices[i]]);
        }
    }
}

TEST_F(AnimatorSkinningTest, AnEvaluatedPoseGivesItsOwnGlobalTransforms) {
    AnimatorComponent* animator = animatorWith(chainAvatar(true), true, false);
    ASSERT_TRUE(animator->hasRuntime());
    const AnimatorRuntime& runtime = animator->getRuntime();
    ASSERT_NE(runtime.evaluationOutput->skeletonPose, nullptr);
    // Taken by reference, because the test writes straight into the runtime's own output instead
    // of running an evaluation.
    BonePoseArray& pose = *runtime.evaluationOutput->skeletonPose;
    const Vector3 where{-2.0f, 0.5f, 7.0f};
    const Quaternion turn = skinAxisAngle(1.0f, 0.0f, 0.0f, 0.75f);
    // Pose entries are already global. The expected matrix is therefore built from this entry
    // alone, with neither the parent node nor the owner's placement applied.
    pose.transforms[1] = skinBlobTransform(where, turn, 3.0f);
    // The flag turns the filled array into the animator's current pose; until it is set,
    // getSkeletonPose does not hand the array out.
    runtime.evaluationState->poseReady = 1;
    ASSERT_EQ(animator->getSkeletonPose(), &pose);
    const uint16_t index = 1;
    Matrix4x4 out;
    ASSERT_TRUE(AnimationSkinningInterface::computeSkinMatrices(*animator, &index, 1, &out));
    expectMatrixNear(out, skinTrs(where, turn, 3.0f));
}

// Each case must return false and leave the whole output untouched, including the entry of a bone
// that would have been fine by itself.
TEST_F(AnimatorSkinningTest, NoSkinMatrixIsWrittenWithoutASkeletonOrForABoneOutsideIt) {
    struct Case {
        const char* name;
        bool withAvatar;
        bool withSkeleton;
        bool withController;
        uint16_t index;
    };
    // The cases cover a missing skeleton both with and without a runtime. The last has a full
    // skeleton, where index 3 is the first one outside nodes 0 to 2. When withAvatar is false,
    // withSkeleton has no effect.
    const Case cases[] = {
        {"a runtime over the empty definition of no avatar", false, false, true, 0},
        {"an avatar definition without a skeleton", true, false, true, 0},
        {"an avatar asset without a skeleton and no runtime", true, false, false, 0},
        {"an index past the nodes", true, true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatorComponent* animator =
            animatorWith(c.withAvatar ? chainAvatar(c.withSkeleton) : nullptr, c.withController, false);
        EXPECT_EQ(animator->hasRuntime(), c.withController);
        Matrix4x4 out[2];
        for (Matrix4x4& m : out) {
            // A marker that no result would produce by chance. It is exactly representable, so the
            // later check can compare for equality.
            std::fill(m.m, m.m + 16, 42.0f);
        }
        // Index 0 comes first on purpose. In the last case it is valid and index 3 is not, so
        // out[0] keeps its marker only if the indices are checked before the first matrix is
        // written.
        const uint16_t indices[] = {0, c.index};
        EXPECT_FALSE(AnimationSkinningInterface::computeSkinMatrices(*animator, indices, 2, out));
        for (const Matrix4x4& m : out) {
            for (float v : m.m) {
                EXPECT_EQ(v, 42.0f);
            }
        }
    }
}

TEST_F(AnimatorSkinningTest, BoneHashesMapToSkeletonNodesOutsideHierarchyMode) {
    const uint32_t lower = crc32OfString("lower");
    const uint32_t root = crc32OfString("root");
    const uint32_t missing = crc32OfString("tail");
    struct Case {
        const char* name;
        bool hierarchy;
        std::vector<uint32_t> hashes;
        bool mapped;
        size_t reports;
        // Expected entries read as signed values: -1 marks a name that was not found and 99 an
        // entry that was never written.
        std::vector<int16_t> nodes;
    };
    // In the third case the lookup stops at the first missing name: root gives 0, the missing one
    // gives -1 and lower keeps its 99. Hierarchy mode is refused without a report, since no name
    // was looked up in vain.
    const Case cases[] = {
        {"all found", false, {lower, root}, true, 0, {2, 0}},
        {"no bones", false, {}, true, 0, {}},
        {"a name the skeleton lacks", false, {root, missing, lower}, false, 1, {0, -1, 99}},
        {"hierarchy mode", true, {lower}, false, 0, {99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatorComponent* animator = animatorWith(chainAvatar(true), false, c.hierarchy);
        // One entry more than there are bones, all preset to 99. The extra entry shows writes past
        // the count, and it gives the case without bones a buffer to check.
        std::vector<uint16_t> out(c.hashes.size() + 1, 99);
        // Created after the animator, so that reports made while setting it up are not counted.
        ReportCapture reports;
        EXPECT_EQ(getAnimatorModuleInterface()->bindSkeleton(
                      *animator, static_cast<uint32_t>(c.hashes.size()), c.hashes.data(), out.data()),
                  c.mapped);
        EXPECT_EQ(reports.count(), c.reports);
        for (size_t i = 0; i < c.nodes.size(); ++i) {
            // The output is unsigned, so a missing bone is stored as 65535; the cast turns it back
            // into -1.
            EXPECT_EQ(static_cast<int16_t>(out[i]), c.nodes[i]) << "bone " << i;
        }
        EXPECT_EQ(out.back(), 99);
    }
}

// The mesh's bones by name: lower, root, upper (nodes 2, 0 and 1 of the chain).
constexpr uint16_t kSkinMeshBoneNodes[kSkinnedCharacterBones] = {2, 0, 1};

// A skinned character at the owner placement whose mesh names its bones (no bone transforms), with an
// animator outside hierarchy mode on its entity playing the chain avatar (and, when asked, a controller).
AnimatorComponent* skinAnimatedCharacter(SkinnedCharacter& character, AvatarAsset* avatar,
                                         bool withController) {
    character.root->setLocalPositionRotationScale(kOwnerPosition, kOwnerRotation, Vector3{1.0f, 1.0f, 1.0f});
    // Clears the bone transforms, so that the bones can come from the animator and not from a list
    // of transforms.
    character.renderer->setBones(DynamicArray<ObjectReference>());
    character.renderer->setMesh(character.mesh);
    // The order of these ids is the order of the mesh's bones: bone 0 is lower and so should map
    // to node 2, bone 1 to node 0, bone 2 to node 1.
    for (const uint16_t node : kSkinMeshBoneNodes) {
        character.mesh->boneIds.pushBack(crc32OfString(kSkinNodeNames[node]));
    }
    auto* animator = static_cast<AnimatorComponent*>(
        produceObject(AnimatorComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // The animator goes on the renderer's own entity, which is where the renderer looks for one to
    // bind to.
    character.entity->attachComponent(animator);
    animator->setUsesTransformHierarchy(false);
    animator->setAvatar(ObjectReference{avatar->getInstanceId()});
    if (withController) {
        auto* controller = static_cast<AnimationControllerAsset*>(
            produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        AnimatorTestControllerBuilder(*controller).build();
        animator->setController(ObjectReference{controller->getInstanceId()});
    }
    return animator;
}

// Copies the indices out, so they can be compared by value with a plain list and printed when they
// differ.
std::vector<uint16_t> skinIndicesOf(const DynamicArray<uint16_t>& indices) {
    return std::vector<uint16_t>(indices.begin(), indices.end());
}

TEST_F(AnimatorSkinningTest, ASkinnedRendererOnTheAnimatorsEntityTakesItsBonesFromTheAnimator) {
    auto character = std::make_unique<SkinnedCharacter>();
    // No controller is given, so there is no runtime and the matrices to expect are those of the
    // reference pose.
    AnimatorComponent* animator = skinAnimatedCharacter(*character, chainAvatar(true), false);
    const uint16_t* nodes = kSkinMeshBoneNodes;
    ASSERT_TRUE(character->renderer->usesAnimatorSkeleton());
    EXPECT_EQ(character->renderer->getBoundAnimator(), animator);
    const DynamicArray<uint16_t>& indices = character->renderer->getSkeletonBoneIndices();
    // Checked fatally, because the loop below indexes the array by bone.
    ASSERT_EQ(indices.size(), static_cast<size_t>(kSkinnedCharacterBones));
    Matrix4x4 expected[kSkinNodes];
    referenceWorldMatrices(expected);
    Matrix4x4 out[kSkinnedCharacterBones];
    ASSERT_TRUE(character->renderer->computeBoneWorldMatrices(out, kSkinnedCharacterBones));
    for (int b = 0; b < kSkinnedCharacterBones; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(indices[static_cast<size_t>(b)], nodes[b]);
        expectMatrixNear(out[b], expected[nodes[b]]);
    }
    // Dropped while both the renderer and the animator still exist; the character is destroyed at
    // the end of this scope, before the world is stopped.
    character->renderer->releaseAnimatorBinding();
}

TEST_F(AnimatorSkinningTest, ABoundRendererBindsAnewWheneverTheAnimatorsSkeletonChanges) {
    auto character = std::make_unique<SkinnedCharacter>();
    // The controller gives the animator a runtime, which the second step needs in order to have
    // one released.
    AnimatorComponent* animator = skinAnimatedCharacter(*character, chainAvatar(true), true);
    SkinningRenderer& renderer = *character->renderer;
    // Asking for the indices is what creates the binding; the loop below relies on it being there.
    ASSERT_EQ(skinIndicesOf(renderer.getSkeletonBoneIndices()),
              std::vector<uint16_t>(std::begin(kSkinMeshBoneNodes), std::end(kSkinMeshBoneNodes)));
    // The same chain with its nodes named lower, root, upper: the mesh's bones are its nodes in order.
    const char* const reordered[kSkinNodes] = {"lower", "root", "upper"};
    AvatarAsset* other = chainAvatar(true, reordered);
    struct Step {
        const char* name;
        // A plain function pointer, so the steps must be lambdas without captures and get what
        // they need as arguments.
        void (*change)(AnimatorComponent& animator, AvatarAsset& other);
        std::vector<uint16_t> indices;
    };
    // The steps build on each other with the same animator. The second still has the avatar set by
    // the first and so expects {0, 1, 2} again; the third yields no indices although that avatar
    // is still set.
    const Step steps[] = {
        {"another avatar",
         [](AnimatorComponent& a, AvatarAsset& o) { a.setAvatar(ObjectReference{o.getInstanceId()}); },
         {0, 1, 2}},
        {"the runtime released by the controller's change message",
         [](AnimatorComponent& a, AvatarAsset&) {
             MessageData data;
             a.getEntity()->sendMessage(kControllerChangedMessage, &data);
         },
         {0, 1, 2}},
        {"the hierarchy mode, which maps no bones",
         [](AnimatorComponent& a, AvatarAsset&) { a.setUsesTransformHierarchy(true); },
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Reads the field and not a getter, so that the check cannot itself bring about a binding.
        ASSERT_EQ(renderer.boundAnimator, animator);
        step.change(*animator, *other);
        // The binding must be gone as soon as the change is made, before anyone asks for the bones
        // again; otherwise stale indices could be used on the new skeleton.
        EXPECT_EQ(renderer.boundAnimator, nullptr);
        EXPECT_EQ(skinIndicesOf(renderer.getSkeletonBoneIndices()), step.indices);
        // Holds for the hierarchy mode too: the renderer is bound to the animator even when no
        // bones are mapped.
        EXPECT_EQ(renderer.boundAnimator, animator);
    }
    renderer.releaseAnimatorBinding();
}

// The animator module's services, counting which of its two ways of giving bones the skinning took: the
// matrices asked for on the calling thread, or the job run on the job queue.
std::atomic<int> g_skinCountedJobs{0};

// Passes each call on to a real interface, so results stay the same and the pass can be checked
// for both its output and the route it took.
class CountingSkinningModule final : public AnimatorModuleInterface {
public:
    bool bindSkeleton(Object& animator, uint32_t count, const uint32_t* ids, uint16_t* out) override {
        return inner.bindSkeleton(animator, count, ids, out);
    }
    bool computeBoneWorldMatrices(Object& animator, const uint16_t* indices, uint32_t count,
                                  Matrix4x4* out) override {
        // A plain integer is enough here because these calls are made on the calling thread,
        // unlike the job below.
        ++matrixCalls;
        return inner.computeBoneWorldMatrices(animator, indices, count, out);
    }
    BoneMatrixJobFunction getBoneMatrixJobFunction() override { return countedJob; }
    void* getPoseHandle(Object& animator) override { return inner.getPoseHandle(animator); }

    // The job is handed out as a bare function pointer and has no object to count in, hence the
    // static function and the counter outside the class.
    static uint32_t countedJob(void* job) {
        // Jobs may run at the same time on several threads, so the increment must be atomic.
        // Relaxed order suffices, since the counter guards no other data.
        g_skinCountedJobs.fetch_add(1, std::memory_order_relaxed);
        return runSkinMatrixJob(job);
    }

    AnimationSkinningInterface inner;
    int matrixCalls = 0;
};

// Adds a graphics device and swaps the counting module into the animator slot for the length of a
// test, keeping the module's own interface aside.
class AnimatorSkinningPassTest : public AnimatorSkinningTest {
protected:
    void SetUp() override {
        // Has to run first: it fills the slot whose content is saved below as previous.
        AnimatorSkinningTest::SetUp();
        installSkinningJobRoutine();
        device = new NullGraphicsDevice();
        setGraphicsDevice(device);
        previous = getAnimatorModuleInterface();
        setAnimatorModuleInterface(&counting);
        // The counter outlives the fixture, so counts from an earlier test would otherwise carry
        // over.
        g_skinCountedJobs = 0;
    }
    void TearDown() override {
        // Goes back before the base clean-up, which removes an interface from the slot only if it
        // is the module's own. It also keeps the slot from pointing at the member of a finished
        // fixture.
        setAnimatorModuleInterface(previous);
        AnimatorSkinningTest::TearDown();
        // The device is taken out of use and deleted only after the world has stopped, so that
        // objects destroyed with the world still find it.
        setGraphicsDevice(nullptr);
        delete device;
    }

    // The skinned positions the renderer's buffer holds (stream 0).
    static std::vector<Vector3> skinnedPositions(const SkinningRenderer& renderer) {
        std::vector<Vector3> out;
        auto* buffer = static_cast<BufferedVertexBuffer*>(renderer.vertexBuffer);
        // Returns an empty list when nothing was skinned. The caller compares the size with the
        // vertex count, so this ends as a test failure and not as a null read.
        if (buffer == nullptr || buffer->streamDataPointer(0) == nullptr) {
            return out;
        }
        const uint32_t stride = buffer->copyStreams[0].stride;
        for (uint32_t v = 0; v < renderer.cachedMesh->getVertexCount(); ++v) {
            Vector3 p;
            // The position sits at the start of each vertex, so vertex v begins v strides into the
            // stream. Copying the bytes makes no demand on their alignment.
            std::memcpy(&p, buffer->streamDataPointer(0) + v * stride, sizeof(p));
            out.push_back(p);
        }
        return out;
    }

    // Vertex v skinned by the bones' world matrices (the bind poses are the identity), in the space of the
    // renderer's transform at the owner placement.
    static Vector3 expectedVertex(int v, const Matrix4x4 boneWorld[kSkinnedCharacterBones]) {
        Matrix4x4 space;
        // Takes world positions back into the renderer's space. The placement has no scale, so
        // inverting the translation and rotation is enough.
        space.setInverseTranslationRotation(kOwnerPosition, kOwnerRotation);
        const Vector3 rest = skinnedCharacterRestPosition(v);
        const auto weights = skinnedCharacterWeights(v);
        Vector3 sum{0.0f, 0.0f, 0.0f};
        for (int b = 0; b < kSkinnedCharacterBones; ++b) {
            // Blends the transformed points and not the matrices. Both give the same position, and
            // this way the check does not repeat a matrix blend.
            sum = sum + skinProduct(space, boneWorld[b]).multiplyPoint3(rest) * weights[b];
        }
        return sum;
    }

    NullGraphicsDevice* device = nullptr;
    AnimatorModuleInterface* previous = nullptr;
    CountingSkinningModule counting;
};

TEST_F(AnimatorSkinningPassTest, ThePassTakesEvaluatedPosesFromTheModulesJobAndComputesTheOthersItself) {
    // One set serves both characters, because they stand at the same owner placement.
    Matrix4x4 reference[kSkinNodes];
    referenceWorldMatrices(reference);
    for (const bool evaluated : {true, false}) {
        SCOPED_TRACE(evaluated ? "evaluated poses" : "no pose yet");
        // Both counters start again for each round, so the expected counts of 2 and 0 apply to
        // that round alone.
        g_skinCountedJobs = 0;
        counting.matrixCalls = 0;
        // Two characters, each posed by its own animator: node n of character c stands at its own place.
        std::unique_ptr<SkinnedCharacter> characters[2];
        Matrix4x4 expected[2][kSkinnedCharacterBones];
        for (int c = 0; c < 2; ++c) {
            characters[c] = std::make_unique<SkinnedCharacter>();
            AnimatorComponent* animator = skinAnimatedCharacter(*characters[c], chainAvatar(true), true);
            ASSERT_TRUE(animator->hasRuntime());
            const AnimatorRuntime& runtime = animator->getRuntime();
            BonePoseArray& pose = *runtime.evaluationOutput->skeletonPose;
            Matrix4x4 world[kSkinNodes];
            for (uint32_t node = 0; node < kSkinNodes; ++node) {
                // Spreads the nodes so that no two share a place. For character 1 and node 2 this
                // is (3, -0.5, 0), with a turn of 0.7. The last term is worked out in float, so
                // character 0 gets -2 there and the unsigned node does not wrap.
                const Vector3 where{1.0f + c + 0.5f * node, -0.25f * node, 2.0f * c - node};
                const Quaternion turn = skinAxisAngle(0.0f, 0.0f, 1.0f, 0.3f * node + 0.1f * c);
                // Written in both rounds. In the round without a ready pose these values must be
                // ignored, and a pass that used them anyway would miss the reference positions.
                pose.transforms[node] = skinBlobTransform(where, turn, 1.0f);
                world[node] = evaluated ? skinTrs(where, turn, 1.0f) : reference[node];
            }
            runtime.evaluationState->poseReady = evaluated ? 1 : 0;
            for (int b = 0; b < kSkinnedCharacterBones; ++b) {
                // Reorders from nodes to mesh bones: bone 0 takes node 2, so the expected matrices
                // line up with the vertex weights.
                expected[c][b] = world[kSkinMeshBoneNodes[b]];
            }
            // Makes the renderer one that the pass will pick up as visible; undone at the end of
            // the round.
            characters[c]->renderer->onEnterView();
        }
        DynamicArray<SkinningRenderer*> processed;
        skinVisibleRenderers(false, &processed);
        EXPECT_EQ(processed.size(), 2u);
        // Together the two counts show that each character took exactly one route: two jobs and no
        // direct calls with ready poses, the reverse without.
        EXPECT_EQ(g_skinCountedJobs.load(), evaluated ? 2 : 0);
        EXPECT_EQ(counting.matrixCalls, evaluated ? 0 : 2);
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(c);
            const std::vector<Vector3> positions = skinnedPositions(*characters[c]->renderer);
            ASSERT_EQ(positions.size(), static_cast<size_t>(kSkinnedCharacterVertices));
            for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
                const Vector3 want = expectedVertex(v, expected[c]);
                EXPECT_NEAR(positions[v].x, want.x, kSkinTolerance) << "vertex " << v;
                EXPECT_NEAR(positions[v].y, want.y, kSkinTolerance) << "vertex " << v;
                EXPECT_NEAR(positions[v].z, want.z, kSkinTolerance) << "vertex " << v;
            }
            // Leaves the view and lets go of the animator before the character is destroyed, so
            // the next round finds just its own two renderers.
            characters[c]->renderer->onLeaveView();
            characters[c]->renderer->releaseAnimatorBinding();
        }
    }
}

// Renames the field of every node of the type below node; how many were renamed.
int skinRenameStoredFields(TypeTreeNode& node, const char* type, const char* from, const char* to) {
    int renamed = 0;
    for (TypeTreeNode* child = node.firstChild(); child != nullptr; child = child->nextSibling()) {
        // The type is matched on the parent and the name on the child, so a field of the same name
        // in another type is left as it is.
        if (node.typeName == String(type) && child->fieldName == String(from)) {
            child->fieldName = String(to);
            ++renamed;
        }
        // Goes into the child even after renaming it, so nested records of the same type are found
        // too. The total lets the caller insist on an exact number.
        renamed += skinRenameStoredFields(*child, type, from, to);
    }
    return renamed;
}

TEST_F(AnimatorSkinningTest, AnAvatarStoredUnderTheOlderFieldNamesStillLoads) {
    AvatarAsset* original = chainAvatar(true);
    // Stored under the current names. Only the describing tree is changed afterwards and the bytes
    // stay the same, so the pair looks like data saved when the fields had their older names.
    const DynamicArray<uint8_t> stored = writeObjectStream(*original, 0);
    TypeTree tree;
    generateTypeTree(*original, tree, 0);
    // Insisting on one renamed field keeps the test honest: with none renamed, the load would
    // succeed without touching the older names at all.
    ASSERT_EQ(skinRenameStoredFields(tree, kAvatarRootRecordTypeName, "skeleton", "skeletonBlob"), 1);
    ASSERT_EQ(skinRenameStoredFields(tree, kAvatarRootRecordTypeName, "pose", "defaultPose"), 1);
    auto* loaded = static_cast<AvatarAsset*>(
        produceObject(AvatarAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    // Reads the bytes by the layout in the tree, so a field whose older name is not recognised
    // would leave its part of the definition unfilled.
    readObjectConverting(*loaded, tree, stored);
    ASSERT_TRUE(loaded->hasConstant());
    const SkeletonBlob* skeleton = loaded->constant->skeleton.get();
    ASSERT_NE(skeleton, nullptr);
    ASSERT_EQ(skeleton->nodeCount, kSkinNodes);
    // Node 2 is the last of the chain, so its id shows that the array arrived in full and in
    // order.
    EXPECT_EQ(skeleton->nodeIds.get()[2], crc32OfString("lower"));
    ASSERT_NE(loaded->constant->defaultPose.get(), nullptr);
    EXPECT_EQ(loaded->constant->defaultPose.get()->transforms.count, kSkinNodes);
    // Writing the loaded avatar again must give the same bytes, which covers the fields not
    // checked one by one above.
    const DynamicArray<uint8_t> again = writeObjectStream(*loaded, 0);
    ASSERT_EQ(again.size(), stored.size());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), stored.begin()));
}

TEST_F(AnimatorSkinningTest, AControllerStoredUnderTheOlderFieldNamesStillLoads) {
    auto* original = static_cast<AnimationControllerAsset*>(
        produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    AnimatorTestControllerBuilder(*original).build();
    const DynamicArray<uint8_t> stored = writeObjectStream(*original, 0);
    TypeTree tree;
    generateTypeTree(*original, tree, 0);
    // Both arrays hang directly below the controller's own record, so the type name passed here is
    // that of the parent and not of the array elements.
    ASSERT_EQ(skinRenameStoredFields(tree, kControllerBlobTypeName, "layers", "layerArray"), 1);
    ASSERT_EQ(skinRenameStoredFields(tree, kControllerBlobTypeName, "stateMachines", "machineArray"), 1);
    auto* loaded = static_cast<AnimationControllerAsset*>(
        produceObject(AnimationControllerAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    readObjectConverting(*loaded, tree, stored);
    const ControllerBlob* blob = loaded->getControllerBlob();
    ASSERT_NE(blob, nullptr);
    // The counts point to the renamed array that failed to load; the byte comparison below covers
    // the contents.
    EXPECT_EQ(blob->layers.count, original->getControllerBlob()->layers.count);
    EXPECT_EQ(blob->stateMachines.count, original->getControllerBlob()->stateMachines.count);
    const DynamicArray<uint8_t> again = writeObjectStream(*loaded, 0);
    ASSERT_EQ(again.size(), stored.size());
    EXPECT_TRUE(std::equal(again.begin(), again.end(), stored.begin()));
}

TEST_F(AnimatorSkinningTest, TheSkinMatrixJobPlacesEachBoneBySpaceAndBindPose) {
    BlobArena arena;
    SkeletonBlob* skeleton = createSkeletonBlob(kSkinNodes, 0, arena);
    BonePoseArray* pose = createNodePoseSet(skeleton, arena);
    // Node 1 is left as created, since the job is not asked for it.
    pose->transforms[0] = skinBlobTransform(kOwnerPosition, kOwnerRotation, 1.0f);
    pose->transforms[2] = skinBlobTransform(kUpperPosition, kUpperRotation, kUpperScale);
    // The indices choose from the pose, while the bind poses and the output go by bone position:
    // out[0] combines node 2 with bindPoses[0].
    const uint16_t indices[] = {2, 0};
    const Matrix4x4 bindPoses[] = {skinTrs(kLowerPosition, kUpperRotation, 0.5f),
                                   skinTrs(kUpperPosition, kOwnerRotation, 1.0f)};
    const Matrix4x4 space = skinTrs(Vector3{0.0f, -1.0f, 2.0f}, kOwnerRotation, 1.0f);
    // The switch picks between the four-wide and the scalar arithmetic, and both must give the
    // same matrices.
    for (const bool simd : {true, false}) {
        SCOPED_TRACE(simd);
        // The setting is shared by the whole program, so it is put back right after the job,
        // before any check.
        const bool previous = isSimd4MathEnabled();
        setSimd4MathEnabled(simd);
        Matrix4x4 out[2];
        BoneMatrixJob job;
        job.poseHandle = pose;
        job.skeletonBoneIndices = indices;
        job.space = space;
        job.boneCount = 2;
        job.bindPoses = bindPoses;
        job.destination = out;
        runSkinMatrixJob(&job);
        setSimd4MathEnabled(previous);
        for (uint32_t i = 0; i < 2; ++i) {
            const BlobTransform& t = pose->transforms[indices[i]];
            // Reading scale.x alone is enough because skinBlobTransform writes the same scale to
            // all three axes.
            const Matrix4x4 bone =
                skinTrs(Vector3{t.translation.x, t.translation.y, t.translation.z},
                        Quaternion{t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w}, t.scale.x);
            // From right to left: the bind pose brings a vertex into the bone's space, the bone
            // places it in the world, and the space matrix takes it to the target space.
            expectMatrixNear(out[i], skinProduct(skinProduct(space, bone), bindPoses[i]));
        }
    }
}

TEST_F(AnimatorSkinningTest, MatrixTriplesMatchTheScalarProductAlsoInPlace) {
    // A fixed seed gives the same matrices on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    const auto randomMatrix = [&] {
        Matrix4x4 m;
        for (float& v : m.m) {
            v = value(random);
        }
        return m;
    };
    const Matrix4x4 a = randomMatrix();
    // An odd number of triples, so a loop that works in pairs or fours is left with a remainder to
    // handle.
    Matrix4x4 b[5];
    Matrix4x4 c[5];
    for (uint32_t i = 0; i < 5; ++i) {
        b[i] = randomMatrix();
        c[i] = randomMatrix();
    }
    Matrix4x4 expected[5];
    for (uint32_t i = 0; i < 5; ++i) {
        // The product is a * b[i] * c[i], although the function takes b before a. The matrix a is
        // shared by all the triples.
        expected[i] = skinProduct(a, skinProduct(b[i], c[i]));
    }
    Matrix4x4 out[5];
    // The separate output comes first, because the next call overwrites b, which is an input of
    // both.
    multiplyMatrixTriples(out, b, a, c, 5);
    multiplyMatrixTriples(b, b, a, c, 5);
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        expectMatrixNear(out[i], expected[i]);
        expectMatrixNear(b[i], expected[i]);
    }
    Matrix4x4 identity;
    identity.setIdentity();
    Matrix4x4 ones[1] = {identity};
    // The smallest batch, with the output on top of its own input and one matrix passed as both
    // outer factors.
    multiplyMatrixTriples(ones, ones, identity, &identity, 1);
    expectMatrixNear(ones[0], identity);
}

} // namespace
} // namespace vireo
