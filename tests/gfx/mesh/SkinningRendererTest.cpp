// The skinned renderer on the null device: its blend-shape weights and mesh changes, its stored form (the
// renderer's own fields, materials among them, first), the per-frame skinning pass on the job queue writing
// the skinned vertices into the renderer's own buffer, skinning on first draw for a renderer the pass
// missed, the refusal of a mesh whose weights name bones past its bind poses, bounds that follow the bones
// (or stay until they are marked dirty), the root's scale carried by the vertices, and baking the pose into
// a plain mesh; the bones' world matrices read across look-up batches, with bones that do not resolve to a
// transform among them; a renderer without bones drawing its bind pose until an animator binds it to a
// skeleton, and the blend-shape animation binding.
#include "gfx/mesh/SkinningRenderer.h"

#include "core/jobs/JobQueue.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/mesh/AnimatorModuleInterface.h"
#include "gfx/mesh/BlendShapeBinding.h"
#include "gfx/mesh/Skinning.h"
#include "math/ModuleInterfaceSlots.h"
#include "resources/Digests.h"
#include "serialize/ObjectTransfer.h"
#include "support/EntityTestWorld.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"
#include "support/SkinnedCharacter.h"
#include "world/components/ObjectDestruction.h"
#include "world/entities/ComponentMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace vireo {

// A stand-in for the animator component, under its class id.
class SkinningTestAnimator : public Component {
public:
    SkinningTestAnimator(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kAnimatorComponentClassId; }
    VIREO_DECLARE_OBJECT_TRANSFERS();
    // addClassRecord is given this function, so produceObject with kAnimatorComponentClassId ends
    // here. The cast in addAnimator relies on that.
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(SkinningTestAnimator, label, label, mode);
    }
};

template <typename Kind> void SkinningTestAnimator::transfer(Kind& kind) {
    Component::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SkinningTestAnimator, "SkinningTestAnimator");

// A stand-in for the animator module: bone identifier 100 + i is skeleton bone i, and skeleton bone i's
// world matrix is a translation by offsets[i].
class SkinningTestAnimatorModule final : public AnimatorModuleInterface {
public:
    // Maps each identifier to a skeleton index, 102 to 2 for example. One unknown identifier, such
    // as 7, fails the whole call, and entries before it have already been written, so the output
    // counts only when the result is true.
    bool bindSkeleton(Object&, uint32_t identifierCount, const uint32_t* boneIds,
                      uint16_t* outSkeletonIndices) override {
        for (uint32_t i = 0; i < identifierCount; ++i) {
            // The range is checked before the subtraction below: the values are unsigned, so 7 -
            // 100 would wrap to a huge number and then be cut to 16 bits.
            if (boneIds[i] < 100 || boneIds[i] >= 100 + kSkinnedCharacterBones) {
                return false;
            }
            outSkeletonIndices[i] = static_cast<uint16_t>(boneIds[i] - 100);
        }
        return true;
    }
    // Writes one matrix per requested index, in the order of skeletonIndices and not in skeleton
    // order. The indices must come from bindSkeleton, since offsets is read without a range check.
    bool computeBoneWorldMatrices(Object&, const uint16_t* skeletonIndices, uint32_t count,
                                  Matrix4x4* out) override {
        for (uint32_t i = 0; i < count; ++i) {
            // The identity comes first because translate works on what the matrix already holds;
            // the output array may hold anything on entry.
            out[i].setIdentity();
            out[i].translate(offsets[skeletonIndices[i]]);
        }
        // Lets a test tell that the matrices were really asked of the module, and not that the
        // vertices came out right by another route.
        ++matrixCalls;
        return true;
    }
    // Neither a matrix job nor a pose handle is offered, which leaves computeBoneWorldMatrices as
    // the module's one source of bone matrices.
    BoneMatrixJobFunction getBoneMatrixJobFunction() override { return nullptr; }
    void* getPoseHandle(Object&) override { return nullptr; }

    // A test sets these to the same values as the character's own offsets, so that
    // expectedPosition predicts what the skeleton should produce. They start at zero, which is the
    // bind pose.
    Vector3 offsets[kSkinnedCharacterBones] = {};
    int matrixCalls = 0;
};

namespace {

void skinningTestRegisterClasses() {
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, registerRendererMessageHandlers,
                           nullptr, nullptr);
    registerMeshClass();
    registerSkinningRendererClassCallbacks();
    // Ties the animator's class id to this type's size and create function, with Component as its
    // base. Without the record addAnimator could not produce an animator by id.
    addClassRecord(kAnimatorComponentClassId, Component::kClassId, "SkinningTestAnimator",
                   static_cast<int32_t>(sizeof(SkinningTestAnimator)), SkinningTestAnimator::create, false);
}

void skinningTestRegisterHandlers() {
    registerRendererMessageHandlers();
    registerSkinningRendererMessageHandlers();
}

// The skinned positions the renderer's buffer holds (stream 0).
std::vector<Vector3> skinnedBufferPositions(const SkinningRenderer& renderer) {
    // Stays empty when the renderer has no buffer or the buffer has no data for stream 0. Callers
    // therefore assert the size before they index the result.
    std::vector<Vector3> out;
    auto* buffer = static_cast<BufferedVertexBuffer*>(renderer.vertexBuffer);
    if (buffer == nullptr || buffer->streamDataPointer(0) == nullptr) {
        return out;
    }
    const uint8_t* data = buffer->streamDataPointer(0);
    // The step between vertices is the buffer's own stride and not sizeof(Vector3), as the stream
    // may hold further channels after the position.
    const uint32_t stride = buffer->copyStreams[0].stride;
    for (uint32_t v = 0; v < renderer.cachedMesh->getVertexCount(); ++v) {
        Vector3 p;
        // The position is taken from the start of each vertex, so vertex 7 is read at 7 * stride.
        // Copying the bytes avoids reading a Vector3 through a pointer to raw bytes.
        std::memcpy(&p, data + v * stride, sizeof(p));
        out.push_back(p);
    }
    return out;
}

// Uses EXPECT and not ASSERT, so one bad component does not hide the others, and the label with
// the index tells which vertex failed.
void expectNear(const Vector3& got, const Vector3& want, const char* what, int index) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what << " " << index;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what << " " << index;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what << " " << index;
}

} // namespace

class SkinningRendererTest : public testing::Test {
protected:
    // The world and its classes come first, then the job routine, the device and the queue. A
    // failed ASSERT here makes the framework skip the test body, but TearDown still runs.
    void SetUp() override {
        startEntityTestWorld(skinningTestRegisterClasses, skinningTestRegisterHandlers);
        installSkinningJobRoutine();
        device = new NullGraphicsDevice();
        setGraphicsDevice(device);
        // Starts the frame's counters. Tests still compare drawCalls with a value read just before
        // the draw, so they don't depend on earlier draws.
        device->beginFrameStats();
        ASSERT_NE(createJobQueue(), nullptr);
    }
    // The world stops while the queue and the device still exist, so objects that go away with it
    // can still reach both. The global device pointer is cleared before the delete, so it never
    // points at freed memory.
    void TearDown() override {
        stopEntityTestWorld();
        destroyJobQueue();
        setGraphicsDevice(nullptr);
        delete device;
    }

    // Owned by the fixture and also installed as the global device; it lives from SetUp to
    // TearDown.
    NullGraphicsDevice* device = nullptr;
};

TEST_F(SkinningRendererTest, BlendShapeWeightsGrowToTheChannelCountAndRefuseIndicesPastIt) {
    SkinnedCharacter character;
    Mesh& mesh = *character.mesh;
    for (int c = 0; c < 5; ++c) {
        BlendShapeChannel channel;
        channel.name = "shape";
        mesh.blendShapeData.channels.pushBack(channel);
    }
    // The channels were pushed straight into the mesh's data, so the renderer has to be told to
    // read the mesh again before its channel count becomes 5.
    character.renderer->refreshMesh();
    // Emptied so that the growth from 0 to 5 entries is the work of setBlendShapeWeight alone.
    character.renderer->blendShapeWeights.clear();
    ASSERT_EQ(character.renderer->blendShapeChannelCount, 5u);
    character.renderer->setBlendShapeWeight(2, 0.75f);
    ASSERT_EQ(character.renderer->blendShapeWeights.size(), 5u);
    const float want[5] = {0.0f, 0.0f, 0.75f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(character.renderer->getBlendShapeWeight(i), want[i]);
    }
    // Capturing starts after the valid calls, so the single report counted below belongs to index
    // 5, the first one past the end.
    ReportCapture reports;
    character.renderer->setBlendShapeWeight(5, 1.0f);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(character.renderer->blendShapeWeights.size(), 5u);
    EXPECT_FLOAT_EQ(character.renderer->getBlendShapeWeight(5), 0.0f);
    // The highest weight above the threshold decides the count.
    const float weights[5] = {0.0f, 0.5f, 0.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 5; ++i) {
        character.renderer->blendShapeWeights[i] = weights[i];
    }
    // The count is the last active index plus one, not the number of active channels: only index 1
    // has a weight, and the result is 1 + 1 = 2.
    EXPECT_EQ(character.renderer->getActiveBlendShapeCount(), 2);
}

TEST_F(SkinningRendererTest, OnlyAnotherMeshMarksTheMeshChanged) {
    SkinnedCharacter character;
    // Setting up the character may have left the flag set, so it is cleared before the mesh
    // already in use is assigned again.
    character.renderer->meshChanged = 0;
    character.renderer->setMesh(character.mesh);
    EXPECT_EQ(character.renderer->meshChanged, 0);
    auto* other = produceSkinnedCharacterObject<Mesh>();
    // The second mesh is built by the same function as the first, so a different object counts as
    // a change even when its contents are alike.
    buildSkinnedCharacterMesh(*other);
    character.renderer->setMesh(other);
    EXPECT_EQ(character.renderer->meshChanged, 1);
    EXPECT_EQ(character.renderer->cachedMesh, other);
}

TEST_F(SkinningRendererTest, TheStoredFormRoundTrips) {
    SkinnedCharacter character;
    SkinningRenderer& original = *character.renderer;
    original.setQuality(2);
    original.setUpdateWhenOffscreen(true);
    original.rootBone.instanceId = character.bones[1]->getInstanceId();
    // Two distinct weights replace whatever the character started with, so both the stored count
    // and the order can be checked.
    original.blendShapeWeights.clear();
    original.blendShapeWeights.pushBack(0.25f);
    original.blendShapeWeights.pushBack(0.5f);
    original.setLocalBounds({{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}});
    // The renderer's own fields are stored first: without its materials a loaded renderer draws nothing.
    original.setMaterialCount(2);
    // The mesh's id merely serves as a recognisable reference; nothing is drawn with it. It goes
    // into slot 1, so a reader that lost the slot order or kept just the first slot would be
    // caught.
    original.setMaterialAt(ObjectReference{character.mesh->getInstanceId()}, 1);
    original.castShadows = 0;
    DynamicArray<uint8_t> bytes = writeObjectStream(original, 0);
    auto* read = produceSkinnedCharacterObject<SkinningRenderer>();
    ASSERT_TRUE(readObjectStream(*read, bytes));
    EXPECT_EQ(read->quality, 2);
    EXPECT_EQ(read->updateWhenOffscreen, 1);
    EXPECT_EQ(read->mesh.instanceId, character.mesh->getInstanceId());
    ASSERT_EQ(read->bones.size(), 3u);
    EXPECT_EQ(read->bones[2].instanceId, character.bones[2]->getInstanceId());
    EXPECT_EQ(read->rootBone.instanceId, character.bones[1]->getInstanceId());
    ASSERT_EQ(read->blendShapeWeights.size(), 2u);
    EXPECT_FLOAT_EQ(read->blendShapeWeights[1], 0.5f);
    // The last float of the box, so a box that was cut short or shifted in the stream shows up
    // here.
    EXPECT_FLOAT_EQ(read->storedLocalBounds.extent.z, 6.0f);
    // A loaded box counts as valid. Were the flag set, the next bounds query could replace the
    // stored box with a computed one.
    EXPECT_EQ(read->localBoundsDirty, 0);
    ASSERT_EQ(read->getMaterialCount(), 2);
    EXPECT_EQ(read->getMaterialReference(1).instanceId, character.mesh->getInstanceId());
    EXPECT_EQ(read->castShadows, 0);
}

TEST_F(SkinningRendererTest, ThePassSkinsVisibleRenderersOnTheJobQueueIntoTheirOwnBuffers) {
    SkinnedCharacter first;
    SkinnedCharacter second;
    first.moveBone(1, {0.0f, 0.5f, 0.0f});
    first.moveBone(2, {0.25f, 1.0f, -0.5f});
    second.moveBone(0, {-1.0f, 0.0f, 0.0f});
    second.root->setLocalPosition({2.0f, 0.0f, 0.0f});
    // The skinned vertices are relative to the root, so the expectation has to know where the root
    // went: a root moved by 2 in x shifts the expected positions by -2.
    second.rootOffset = {2.0f, 0.0f, 0.0f};
    first.renderer->onEnterView();
    second.renderer->onEnterView();
    // The pass runs every frame; the second frame's bones reach the buffers too.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        if (frame == 1) {
            // Only the first character moves between the frames, so positions left over from frame
            // 0 would fail the check in frame 1.
            first.moveBone(0, {0.0f, -0.25f, 0.0f});
        }
        // Declared inside the loop, so the 2 expected below is the count of one pass and not a
        // running total.
        DynamicArray<SkinningRenderer*> processed;
        skinVisibleRenderers(false, &processed);
        EXPECT_EQ(processed.size(), 2u);
        for (SkinnedCharacter* character : {&first, &second}) {
            const std::vector<Vector3> positions = skinnedBufferPositions(*character->renderer);
            ASSERT_EQ(positions.size(), static_cast<size_t>(kSkinnedCharacterVertices));
            for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
                expectNear(positions[v], character->expectedPosition(v), "vertex", v);
            }
            // The pass clears the flag once the buffer is filled; a draw after it has no reason to
            // skin again.
            EXPECT_EQ(character->renderer->needsSkinning, 0);
        }
    }
    // An invisible renderer leaves the list and is not skinned.
    second.renderer->onLeaveView();
    DynamicArray<SkinningRenderer*> processed;
    skinVisibleRenderers(false, &processed);
    // An ASSERT, because the next line reads entry 0.
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0], first.renderer);
}

TEST_F(SkinningRendererTest, ARendererSeenAfterThePassIsSkinnedWhenFirstDrawn) {
    SkinnedCharacter character;
    character.moveBone(2, {0.0f, 0.5f, 0.0f});
    skinVisibleRenderers(false, nullptr); // not visible yet: nothing is skinned
    // The pass does not even create a buffer for a renderer that is out of view.
    EXPECT_EQ(character.renderer->vertexBuffer, nullptr);
    character.renderer->onEnterView();
    // Read after the renderer has come into view and just before the draw, so the difference of
    // one belongs to drawSubMesh.
    const int32_t before = device->getFrameStats().drawCalls;
    character.renderer->drawSubMesh(0);
    EXPECT_EQ(device->getFrameStats().drawCalls, before + 1);
    const std::vector<Vector3> positions = skinnedBufferPositions(*character.renderer);
    ASSERT_EQ(positions.size(), static_cast<size_t>(kSkinnedCharacterVertices));
    expectNear(positions[7], character.expectedPosition(7), "vertex", 7);
    EXPECT_EQ(character.renderer->needsSkinning, 0);
}

TEST_F(SkinningRendererTest, WeightsNamingABonePastTheBindPosesAreRefused) {
    SkinnedCharacter character;
    // Three bind poses, a weight on bone 3: the mesh's own checks let it pass only with four poses first.
    Matrix4x4 poses[4];
    for (Matrix4x4& pose : poses) {
        pose.setIdentity();
    }
    // Four poses are set through the checked method first; the weight and the pose count are then
    // edited directly, which leaves the mesh in a state its setters would not accept.
    character.mesh->setBindPoses(poses, 4);
    character.mesh->boneWeights[7].boneIndex[0] = 3;
    // The highest bone index is cached. Setting it to -1 makes the mesh work it out again, so that
    // the 3 written above is seen.
    character.mesh->maxBoneIndexCache = -1;
    // Bones 0 to 2 now have poses and vertex 7 still names bone 3, so skinning would read one
    // matrix past the end.
    character.mesh->bindPoses.resize(3);
    character.renderer->onEnterView();
    ReportCapture reports;
    SkinningJob job;
    // The job starts out cleared, so the null scratchBlock checked below means that the refusal
    // left no allocation behind for the caller to release.
    job.clear();
    EXPECT_FALSE(character.renderer->prepareSkinningJob(0, 0, job, nullptr));
    // Checked before the draw, so this counts the one report of prepareSkinningJob and is not
    // affected by what the draw may report.
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(job.scratchBlock, nullptr);
    const int32_t before = device->getFrameStats().drawCalls;
    character.renderer->drawSubMesh(0);
    // Refusing to skin also drops the draw call; vertices that were never written are not sent to
    // the device.
    EXPECT_EQ(device->getFrameStats().drawCalls, before);
}

TEST_F(SkinningRendererTest, BoundsFollowTheBonesWhenUpdatedOffscreen) {
    SkinnedCharacter character;
    character.renderer->setUpdateWhenOffscreen(true);
    character.moveBone(2, {0.0f, 2.0f, 0.0f});
    // Moving a bone is followed by an explicit mark here, so that the next getWorldBounds works
    // out the box again.
    character.renderer->markBoundsDirty();
    const CenterExtentBox bounds = character.renderer->getWorldBounds();
    // The top row is at 0.75 + 2; the bottom row at -0.75.
    EXPECT_NEAR(bounds.center.y + bounds.extent.y, 2.75f, 1e-5f);
    EXPECT_NEAR(bounds.center.y - bounds.extent.y, -0.75f, 1e-5f);
    EXPECT_NEAR(bounds.extent.x, 0.5f, 1e-5f);
    // Bone 0 carries the bottom row: -0.75 - 1 = -1.75. The top row stays where bone 2 put it.
    character.moveBone(0, {0.0f, -1.0f, 0.0f});
    character.renderer->markBoundsDirty();
    EXPECT_NEAR(character.renderer->getWorldBounds().center.y - character.renderer->getWorldBounds().extent.y,
                -1.75f, 1e-5f);
}

TEST_F(SkinningRendererTest, StoredBoundsStayUntilMarkedDirtyThenAreComputedOnce) {
    SkinnedCharacter character;
    character.renderer->markBoundsDirty();
    const CenterExtentBox first = character.renderer->getWorldBounds();
    EXPECT_EQ(character.renderer->localBoundsDirty, 0);
    EXPECT_NEAR(first.extent.y, 0.75f, 1e-5f);
    character.moveBone(2, {0.0f, 1.0f, 0.0f});
    character.renderer->markBoundsDirty();
    // markBoundsDirty alone reuses the stored local box, so the height is still 0.75 although bone
    // 2 has moved up by 1.
    EXPECT_NEAR(character.renderer->getWorldBounds().extent.y, 0.75f, 1e-5f);
    // This flag is what makes the local box be computed from the bones: the rows now span -0.75 to
    // 1.75, which gives an extent of 1.25. The flag is cleared again by the computation.
    character.renderer->localBoundsDirty = 1;
    character.renderer->markBoundsDirty();
    EXPECT_NEAR(character.renderer->getWorldBounds().extent.y, 1.25f, 1e-5f);
    EXPECT_EQ(character.renderer->localBoundsDirty, 0);
}

TEST_F(SkinningRendererTest, AScaledRootDrawsWithoutScaleAndTheVerticesCarryIt) {
    SkinnedCharacter character;
    character.root->setLocalPosition({1.0f, 0.0f, 0.0f});
    character.root->setLocalScale({2.0f, 2.0f, 2.0f});
    // The root was moved and scaled after the renderer had been set up. The mark and the bounds
    // query after it bring worldMatrix up to date before it is read.
    character.renderer->markTransformDirty();
    (void)character.renderer->getWorldBounds();
    const Matrix4x4& world = character.renderer->worldMatrix;
    // Elements 0 and 5 are the x and y scale and element 12 is the x translation: the root's scale
    // of 2 is gone and its position of 1 is kept.
    EXPECT_FLOAT_EQ(world.m[0], 1.0f);
    EXPECT_FLOAT_EQ(world.m[5], 1.0f);
    EXPECT_FLOAT_EQ(world.m[12], 1.0f);
    // An inverse scale of 1 goes with the unscaled matrix: nothing remains for the draw to undo.
    EXPECT_FLOAT_EQ(character.renderer->inverseUniformScale, 1.0f);
    // The bones are not children of the root: skinned into the root's unscaled space, vertex v sits at its
    // world position minus the root's position.
    character.rootOffset = {1.0f, 0.0f, 0.0f};
    character.renderer->onEnterView();
    skinVisibleRenderers(false, nullptr);
    const std::vector<Vector3> positions = skinnedBufferPositions(*character.renderer);
    ASSERT_EQ(positions.size(), static_cast<size_t>(kSkinnedCharacterVertices));
    expectNear(positions[0], character.expectedPosition(0), "vertex", 0);
}

// One row per bone list: its length and whether any bone resolves to a transform. Bones that do not come
// in three kinds, by position: an empty reference, an id of nothing, a reference to an object that is not a
// transform (the mesh).
struct BoneLookUpCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    int32_t count;
    // Doubles as the result expected from computeBoneWorldMatrices, which returns true when at
    // least one bone resolves.
    bool withTransforms;
};

class SkinningBoneLookUpTest : public SkinningRendererTest,
                               public testing::WithParamInterface<BoneLookUpCase> {};

TEST_P(SkinningBoneLookUpTest, EveryBoneGetsItsWorldMatrixOrTheIdentity) {
    const BoneLookUpCase& row = GetParam();
    SkinnedCharacter character;
    constexpr int32_t kIdOfNothing = -1;
    std::vector<Transform*> transforms(static_cast<size_t>(row.count), nullptr);
    DynamicArray<ObjectReference> references;
    for (int32_t i = 0; i < row.count; ++i) {
        ObjectReference reference;
        // In the rows with transforms, bones 1, 5, 9, 13 and so on do not resolve. Their kinds by
        // i % 3 are 1, 2, 0, 1, so a batch of 16 already holds all three kinds. Bone 16, alone in
        // the second batch of the 17 row, is a transform.
        if (!row.withTransforms || i % 4 == 1) {
            const int32_t kind = i % 3;
            reference.instanceId = kind == 0 ? 0 : kind == 1 ? kIdOfNothing : character.mesh->getInstanceId();
        } else {
            // The helper fills the transform pointer through its argument and returns the entity,
            // which is activated before its transform is placed.
            makeSkinnedCharacterEntity(transforms[static_cast<size_t>(i)])->activate();
            // Each bone gets its own x and y, so a matrix that lands in a neighbour's slot or is
            // repeated from an earlier batch cannot pass.
            transforms[static_cast<size_t>(i)]->setLocalPosition(
                {static_cast<float>(i), 2.0f * static_cast<float>(i), -0.5f});
            reference.instanceId = transforms[static_cast<size_t>(i)]->getInstanceId();
        }
        references.pushBack(reference);
    }
    character.renderer->setBones(references);
    std::vector<Matrix4x4> matrices(static_cast<size_t>(row.count));
    EXPECT_EQ(character.renderer->computeBoneWorldMatrices(matrices.data(), row.count), row.withTransforms);
    for (int32_t i = 0; i < row.count; ++i) {
        Matrix4x4 want;
        want.setIdentity();
        if (transforms[static_cast<size_t>(i)] != nullptr) {
            want = transforms[static_cast<size_t>(i)]->getLocalToWorldMatrixCached();
            // The expected matrix is itself read from a cache. Checking its y translation, 10 for
            // bone 5, keeps a stale cache from matching an equally stale result.
            EXPECT_FLOAT_EQ(want.m[13], 2.0f * static_cast<float>(i)) << "bone " << i;
        }
        // Compared byte for byte, since the matrices are to be read from the transforms as they
        // are; a bone that did not resolve must hold the exact identity.
        EXPECT_EQ(std::memcmp(matrices[static_cast<size_t>(i)].m, want.m, sizeof(want.m)), 0) << "bone " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SkinningBoneLookUpTest,
                         testing::Values(BoneLookUpCase{"OneBone", 1, true},
                                         BoneLookUpCase{"OneWholeBatch", 16, true},
                                         BoneLookUpCase{"OneMoreThanABatch", 17, true},
                                         BoneLookUpCase{"SeveralBatchesAndAPart", 40, true},
                                         BoneLookUpCase{"NoTransformAmongThem", 20, false}),
                         [](const testing::TestParamInfo<BoneLookUpCase>& info) { return info.param.name; });

TEST_F(SkinningRendererTest, BakingGivesAPlainMeshOfTheSkinnedPose) {
    SkinnedCharacter character;
    character.moveBone(1, {0.0f, 0.5f, 0.0f});
    character.moveBone(2, {1.0f, 1.0f, 0.0f});
    auto* baked = produceSkinnedCharacterObject<Mesh>();
    character.renderer->bakeMesh(*baked);
    ASSERT_EQ(baked->getVertexCount(), static_cast<uint32_t>(kSkinnedCharacterVertices));
    // The pose is already in the positions. Weights left in the baked mesh would let it be skinned
    // a second time.
    EXPECT_TRUE(baked->boneWeights.empty());
    std::vector<Vector3> positions(kSkinnedCharacterVertices);
    baked->copyPositions(positions.data());
    for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
        expectNear(positions[v], character.expectedPosition(v), "vertex", v);
    }
    // Starts at zero, so the colour of vertex 5 can only come from the baked mesh; channels that
    // are not skinned must be carried over.
    uint32_t colours[kSkinnedCharacterVertices] = {};
    baked->getColors32(colours);
    EXPECT_EQ(colours[5], kSkinnedCharacterColour);
    ASSERT_EQ(baked->getSubMeshCount(), 1);
    EXPECT_EQ(baked->getIndexCount(), character.mesh->getIndexCount());
    // The triangles don't depend on the pose, so the index bytes must be identical to those of the
    // source mesh.
    EXPECT_EQ(std::memcmp(baked->indexBuffer.data(), character.mesh->indexBuffer.data(),
                          character.mesh->indexBuffer.size()),
              0);
    // Its bounds: the top row at 0.75 + 1 and x up to 0.5 + 1.
    EXPECT_NEAR(baked->localBounds.center.y + baked->localBounds.extent.y, 1.75f, 1e-5f);
    EXPECT_NEAR(baked->localBounds.center.x + baked->localBounds.extent.x, 1.5f, 1e-5f);
}

// A renderer without bones over a mesh with bind poses: its bones would come from an animator's skeleton.
class SkinningAnimatorTest : public SkinningRendererTest {
protected:
    // The character is made after the base SetUp because it needs the running world. Its bone list
    // is then emptied, and the mesh gets identifiers 100, 101 and 102, the ones the test module
    // knows.
    void SetUp() override {
        SkinningRendererTest::SetUp();
        character = std::make_unique<SkinnedCharacter>();
        character->renderer->setBones(DynamicArray<ObjectReference>());
        character->renderer->setMesh(character->mesh);
        for (int b = 0; b < kSkinnedCharacterBones; ++b) {
            character->mesh->boneIds.pushBack(static_cast<uint32_t>(100 + b));
        }
        character->renderer->onEnterView();
    }
    // The binding is released while the animator and the module still exist. The global module
    // pointer is cleared next, since the module is a member of this fixture, and the character
    // goes before the base stops the world.
    void TearDown() override {
        character->renderer->releaseAnimatorBinding();
        setAnimatorModuleInterface(nullptr);
        character.reset();
        SkinningRendererTest::TearDown();
    }

    SkinningTestAnimator* addAnimator(Entity& entity) {
        auto* animator = static_cast<SkinningTestAnimator*>(
            produceObject(kAnimatorComponentClassId, 0, kMemLabelObject, kCreateRegistered));
        entity.attachComponent(animator);
        return animator;
    }

    // Draws the renderer once (it is skinned on the draw) and checks every vertex.
    void expectDrawnPositions(const char* what) {
        SCOPED_TRACE(what);
        // An earlier draw leaves the flag at 0. Without this line a second call would compare the
        // positions of the previous pose.
        character->renderer->needsSkinning = 1;
        const int32_t before = device->getFrameStats().drawCalls;
        character->renderer->drawSubMesh(0);
        EXPECT_EQ(device->getFrameStats().drawCalls, before + 1);
        const std::vector<Vector3> positions = skinnedBufferPositions(*character->renderer);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(positions.size(), static_cast<size_t>(kSkinnedCharacterVertices));
        for (int v = 0; v < kSkinnedCharacterVertices; ++v) {
            expectNear(positions[v], character->expectedPosition(v), "vertex", v);
        }
    }

    // Held by pointer so that its life can begin after the base SetUp and end before the base
    // TearDown.
    std::unique_ptr<SkinnedCharacter> character;
    SkinningTestAnimatorModule module;
};

TEST_F(SkinningAnimatorTest, WithoutAnAnimatorModuleNoAnimatorIsBoundAndTheBindPoseIsDrawn) {
    ASSERT_TRUE(character->renderer->usesAnimatorSkeleton());
    // An animator is within reach, so it is the absent module alone that prevents the binding.
    addAnimator(*character->entity);
    ReportCapture reports;
    EXPECT_EQ(character->renderer->getBoundAnimator(), nullptr);
    EXPECT_TRUE(character->renderer->getSkeletonBoneIndices().empty());
    // The old bone transforms no longer count: the vertices stay where the mesh holds them.
    character->bones[2]->setLocalPosition({0.0f, 3.0f, 0.0f});
    expectDrawnPositions("bind pose");
    // Running without an animator module is a normal state and must stay silent.
    EXPECT_EQ(reports.count(), 0u);
}

TEST_F(SkinningAnimatorTest, TheNearestAnimatorUpTheHierarchyDrivesTheBonesUntilItsSkeletonChanges) {
    setAnimatorModuleInterface(&module);
    // No animator anywhere: nothing bound, the bind pose drawn.
    EXPECT_EQ(character->renderer->getBoundAnimator(), nullptr);
    expectDrawnPositions("no animator");
    // An animator on the parent's entity.
    Transform* parentTransform = nullptr;
    Entity* parent = makeSkinnedCharacterEntity(parentTransform);
    // Puts the parent's entity above the renderer's in the hierarchy, which is where the search
    // finds the animator added next.
    character->root->setParent(parentTransform);
    SkinningTestAnimator* animator = addAnimator(*parent);
    EXPECT_EQ(character->renderer->getBoundAnimator(), animator);
    const DynamicArray<uint16_t>& indices = character->renderer->getSkeletonBoneIndices();
    ASSERT_EQ(indices.size(), 3u);
    EXPECT_EQ(indices[2], 2u);
    // One assignment sets the skeleton and the expectation together, so the two cannot drift
    // apart.
    module.offsets[1] = character->offsets[1] = {0.0f, 0.5f, 0.0f};
    module.offsets[2] = character->offsets[2] = {0.25f, 1.0f, 0.0f};
    expectDrawnPositions("skeleton");
    EXPECT_GT(module.matrixCalls, 0);
    // A changed skeleton drops the binding; the next use binds again.
    animator->invokeEventCallbacks(kAnimatorEventSkeletonChanged);
    // Dropping the binding also takes the renderer's callback off the animator; otherwise the
    // animator could later call a renderer that no longer uses it.
    EXPECT_FALSE(animator->hasEventCallbacks());
    EXPECT_EQ(character->renderer->getBoundAnimator(), animator);
    EXPECT_TRUE(animator->hasEventCallbacks());
    // An animator on the renderer's own entity is nearer.
    SkinningTestAnimator* own = addAnimator(*character->entity);
    // Asks for a fresh search explicitly, as the renderer is still bound to the parent's animator
    // at this point.
    character->renderer->bindToAnimator();
    EXPECT_EQ(character->renderer->getBoundAnimator(), own);
    EXPECT_FALSE(animator->hasEventCallbacks());
    // A destroyed animator leaves no binding behind; the next use binds the parent's again.
    destroyObjectImmediately(own, true);
    EXPECT_EQ(character->renderer->getBoundAnimator(), animator);
}

TEST_F(SkinningAnimatorTest, AMeshWhoseIdentifiersDoNotMatchItsBindPosesIsReportedAndNotBound) {
    setAnimatorModuleInterface(&module);
    addAnimator(*character->entity);
    // Two identifiers against three bind poses: the bones cannot be paired up, so nothing may be
    // bound.
    character->mesh->boneIds.resize(2);
    ReportCapture reports;
    character->renderer->bindToAnimator();
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(character->renderer->getSkeletonBoneIndices().size(), 0u);
    // Identifiers the skeleton does not know: bound, with no indices.
    character->mesh->boneIds.pushBack(7);
    // The identifiers are now 100, 101 and 7, so their count matches again, but bindSkeleton
    // returns false at the 7. The animator stays bound and the index list stays empty.
    EXPECT_NE(character->renderer->getBoundAnimator(), nullptr);
    EXPECT_TRUE(character->renderer->getSkeletonBoneIndices().empty());
}

TEST_F(SkinningRendererTest, BlendShapeAttributesBindByChannelNameHash) {
    // What the process start-up and the class initialisation do (the test world runs only the registration
    // callbacks).
    createAnimationBindingRegistry();
    // Needs the registry created just above, because the handler is entered there.
    registerBlendShapeBinding();
    AnimationBindingHandler* handler =
        getAnimationBindingRegistry()->findCustomBinding(SkinningRenderer::kClassId, kBlendShapeBindingKind);
    ASSERT_NE(handler, nullptr);
    SkinnedCharacter character;
    for (const char* name : {"smile", "blink"}) {
        BlendShapeChannel channel;
        channel.name = name;
        // The hash covers the bare name without its terminator. It has to equal what
        // parseAttributeName makes of the text after "blendShape.", or binding would find no
        // channel.
        channel.nameHash = crc32End(crc32Update(crc32Begin(), name, std::strlen(name)));
        character.mesh->blendShapeData.channels.pushBack(channel);
    }
    character.renderer->refreshMesh();

    uint32_t attribute = 0;
    EXPECT_FALSE(handler->parseAttributeName("blendShape.blink", true, attribute));
    EXPECT_FALSE(handler->parseAttributeName("material.blink", false, attribute));
    ASSERT_TRUE(handler->parseAttributeName("blendShape.blink", false, attribute));
    // The index starts at -1 and is filled in by bindAttribute; "blink" was added second, so it
    // becomes 1.
    AnimationBoundAttribute binding{character.renderer, -1};
    EXPECT_EQ(handler->bindAttribute(*character.renderer, attribute, binding.index), kAnimationValueFloat);
    EXPECT_EQ(binding.index, 1);
    // Written through the handler and read back both from the renderer and from the handler, so
    // the two are known to share one weight.
    handler->setValue(binding, 40.0f);
    EXPECT_FLOAT_EQ(character.renderer->getBlendShapeWeight(1), 40.0f);
    EXPECT_FLOAT_EQ(handler->getValue(binding), 40.0f);
    // Parsing succeeds for a channel that does not exist, because it is given only the text and no
    // renderer. The unknown name is caught when it is bound, with -1.
    ASSERT_TRUE(handler->parseAttributeName("blendShape.frown", false, attribute));
    int32_t index = -1;
    EXPECT_EQ(handler->bindAttribute(*character.renderer, attribute, index), -1);
    // An object that is not a skinning renderer is refused with the same -1, so the handler must
    // check the type before it uses it as one.
    EXPECT_EQ(handler->bindAttribute(*character.mesh, attribute, index), -1);

    EXPECT_STREQ(handler->getAttributeName(*character.renderer, 0).c_str(), "blendShape.smile");
    // The mesh has two channels, so index 2 is the first past the end and gives an empty name.
    EXPECT_STREQ(handler->getAttributeName(*character.renderer, 2).c_str(), "");
    EXPECT_STREQ(handler->getAttributeName(*character.mesh, 0).c_str(), "");
    EXPECT_STREQ(makeBlendShapeIndexPath(1).c_str(), "blendShapeWeights[1]");
    EXPECT_STREQ(
        handler->getAttributeNameFromIndexPath(*character.renderer, makeBlendShapeIndexPath(1).c_str())
            .c_str(),
        "blendShape.blink");
    // Only paths of the form made by makeBlendShapeIndexPath are turned back into names; another
    // array's path gives an empty string.
    EXPECT_STREQ(handler->getAttributeNameFromIndexPath(*character.renderer, "weights[1]").c_str(), "");
    // Unregistered while the registry still exists, so the look-up after it can show that the
    // entry is gone. The handler pointer is not used from here on.
    unregisterBlendShapeBinding();
    EXPECT_EQ(
        getAnimationBindingRegistry()->findCustomBinding(SkinningRenderer::kClassId, kBlendShapeBindingKind),
        nullptr);
    destroyAnimationBindingRegistry();
}

} // namespace vireo
