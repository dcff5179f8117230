// The physics module's lifecycle: the SDK made with the engine's descriptor words and start-up parameters;
// the two scenes made from one scene descriptor, of which only the main one gets gravity, step timing,
// contact report flags between the actor groups, the self-ignoring group and its two materials; the cloth
// scene pool sized by the processor count; the five frame hooks in consecutive slots and the scene-unload
// hook; the main scene replaced after an unload with the materials and the manager's settings kept, and
// kept while it holds an actor; shutdown twice and without a start-up; the output stream's rules (warnings
// dropped, every other code one engine error with the SDK's file and line, assertions continue) and the
// allocator's alignment in all of its forms.

#include "physics/PhysicsTestWorld.h"

#include "core/log/Log.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/SceneDescriptor.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "support/ReportCapture.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

using physicssdk::MaterialDescriptor;
using physicssdk::SdkScene;

// A static sphere actor in the scene.
physicssdk::PhysicsActor* addStaticSphere(physicssdk::PhysicsScene* scene) {
    // The descriptor takes the address of the sphere, so both locals must stay alive until
    // createActor returns.
    physicssdk::ActorDescriptor actor;
    physicssdk::SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    actor.shapes.pushBack(&sphere);
    return scene->createActor(actor);
}

// Every report with its mode, file and line.
struct RecordedReport {
    // Text and file are held as owned strings because the hook is handed a reference and a raw
    // pointer that it must not keep.
    std::string text;
    std::string file;
    int line;
    DiagnosticFlags flags;
};
// The hook is a plain function with no context argument, so the reports go to one list shared by
// the whole program. It outlives each test, and a test that counts reports has to start from a
// cleared list.
std::vector<RecordedReport>& recordedReports() {
    static std::vector<RecordedReport> reports;
    return reports;
}
// Runs as the diagnostic post-report hook. A null file becomes an empty string, since building a
// std::string from a null pointer is undefined.
void recordReport(const String& text, const char*, const char* file, int line, DiagnosticFlags flags, int32_t,
                  int32_t) {
    recordedReports().push_back({text.c_str(), file != nullptr ? file : "", line, flags});
}
class ReportRecording {
public:
    // The list is cleared before the hook goes in, so index 0 is the first report made after
    // construction.
    ReportRecording() {
        recordedReports().clear();
        setDiagnosticPostReportHook(recordReport);
    }
    // The hook is set to null and not to what it was before, so two recordings must not overlap:
    // the end of the inner one would also stop the outer one.
    ~ReportRecording() { setDiagnosticPostReportHook(nullptr); }
    // A copy's destructor would remove the hook while the original is still recording.
    ReportRecording(const ReportRecording&) = delete;
    ReportRecording& operator=(const ReportRecording&) = delete;
};

using PhysicsModuleTest = PhysicsTestWorld;

// Reads the descriptor words back from the running SDK, so it checks what arrived there and not
// what the module meant to send.
TEST_F(PhysicsModuleTest, TheSdkIsMadeWithTheEngineDescriptorWordsAndTheStartUpParameters) {
    physicssdk::SdkRoot* sdk = getEnginePhysicsSdk();
    ASSERT_NE(sdk, nullptr);
    const physicssdk::SdkDescriptor& words = sdk->getDescriptor();
    // The values stand in the order of the fields in stored below. The last field goes through a
    // cast to unsigned, by which a value of -1 compares equal to 0xFFFFFFFF.
    const uint32_t expected[7] = {0x10000, 256, 2048, 0, 0x80000000u, 128, 0xFFFFFFFFu};
    const uint32_t stored[7] = {words.requiredVersion,
                                words.powerOfTwoA,
                                words.powerOfTwoB,
                                words.uncheckedWord,
                                words.modeWord,
                                words.powerOfTwoC,
                                static_cast<uint32_t>(words.partOfC)};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(stored[i], expected[i]) << "word " << i;
    }
    EXPECT_EQ(sdk->getParameter(kPhysicsStartupParameter), 0.0f);
    // The manager's construction set parameters 1, 8 and 73.
    EXPECT_EQ(sdk->getParameter(1), kPhysicsContactSkin);
    // These three values come from the manager, not from the module's start-up, so they hold only
    // in a fixture that makes a manager.
    EXPECT_EQ(sdk->getParameter(8), 1.0f);
    EXPECT_EQ(sdk->getParameter(73), kPhysicsContactSkin);
    EXPECT_TRUE(physicssdk::isCookingStarted());
}

// Shows the shared descriptor by running the same checks on both scenes, then the set-up of the
// main scene by the values in which the two differ.
TEST_F(PhysicsModuleTest, BothScenesComeFromOneDescriptorAndOnlyTheMainSceneIsSetUp) {
    physicssdk::PhysicsScene* main = getMainPhysicsScene();
    physicssdk::PhysicsScene* inactive = getInactiveBodyScene();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(inactive, nullptr);
    EXPECT_NE(main, inactive);
    EXPECT_EQ(getEnginePhysicsSdk()->getSceneCount(), 2u);
    for (physicssdk::PhysicsScene* scene : {main, inactive}) {
        physicssdk::SceneDescriptor d;
        // Asserted and not just expected: after a failed copy the checks below would only read a
        // default descriptor.
        ASSERT_TRUE(scene->copyDescriptor(d));
        // The step does not take the SDK-wide lock and runs on the caller's thread.
        EXPECT_EQ(d.flags, physicssdk::kSceneFlagNoSdkLock);
        // The own-thread bit is tested by itself as well, so a failure names the property that was
        // lost and not only a differing flag word.
        EXPECT_EQ(d.flags & physicssdk::kSceneFlagOwnStepThread, 0u);
        EXPECT_EQ(d.stepThreadPriority, 2u);
        EXPECT_EQ(d.workerPriority, 2u);
        EXPECT_EQ(d.backgroundPriority, 2u);
        EXPECT_EQ(d.workerThreadCount, 0u);
        EXPECT_EQ(d.pairStructureLevels, 5u);
        EXPECT_EQ(d.pairStructureAxes, 4u);
        EXPECT_EQ(d.pairStructureCapacity, 100u);
        EXPECT_EQ(d.auxiliaryCount, 32u);
        EXPECT_EQ(d.auxiliaryVector.x, 0.0f);
        EXPECT_EQ(d.auxiliaryVector.y, kPhysicsSceneAuxiliaryY);
        EXPECT_EQ(d.auxiliaryVector.z, 0.0f);
        EXPECT_EQ(d.addGroundPlane, 0u);
    }
    // Starts at (1, 1, 1) so that a getGravity that wrote nothing would fail on x and z, where 0
    // is expected.
    physicssdk::Vector3 gravity{1.0f, 1.0f, 1.0f};
    main->getGravity(gravity);
    EXPECT_EQ(gravity.x, 0.0f);
    EXPECT_EQ(gravity.y, kPhysicsDefaultGravityY);
    EXPECT_EQ(gravity.z, 0.0f);
    inactive->getGravity(gravity);
    EXPECT_EQ(gravity.y, 0.0f) << "the inactive-body scene only holds actors";

    // The start values 0, 0 and -1 all differ from the expected 1, 8 and 1, so each output must
    // really be written.
    float step = 0.0f;
    uint32_t subSteps = 0;
    int32_t method = -1;
    main->getStepTiming(step, subSteps, method, nullptr);
    EXPECT_EQ(step, 1.0f);
    EXPECT_EQ(subSteps, 8u);
    EXPECT_EQ(method, 1);
    // The variables still hold the main scene's answers here. The method has to change from 1 to
    // 0, which shows that the timing was set on the main scene alone.
    inactive->getStepTiming(step, subSteps, method, nullptr);
    EXPECT_EQ(step, kPhysicsSceneSubStep);
    EXPECT_EQ(subSteps, 8u);
    EXPECT_EQ(method, 0);
    // The main scene has three materials at this point; the count of one shows that its two extra
    // ones are made per scene and not shared.
    EXPECT_EQ(sdkSceneOf(inactive)->getMaterialCount(), 1u) << "no material but the default";
}

TEST_F(PhysicsModuleTest, ContactsAreReportedBetweenGroupsOneAndTwoAndWithGroupZeroButNotWithinGroupZero) {
    // The flags each group asks for; a pair gets the union of both. Group 0 asks for nothing,
    // group 1 for 6 and group 2 for 14, so pair (0, 1) has 6, pair (1, 2) has 6 | 14 = 14 and pair
    // (0, 0) has 0. Both orders of every pair are visited, so the flags must be symmetric too.
    const uint32_t asked[3] = {0, 2 | 4, 2 | 4 | 8};
    for (uint16_t i = 0; i < 3; ++i) {
        for (uint16_t j = 0; j < 3; ++j) {
            EXPECT_EQ(getMainPhysicsScene()->getActorGroupPairFlags(i, j), asked[i] | asked[j])
                << "groups " << i << ", " << j;
            EXPECT_EQ(getInactiveBodyScene()->getActorGroupPairFlags(i, j), 0u);
        }
    }
    // Repeats the one silent pair with a literal 0, so that it does not rest on the table above.
    EXPECT_EQ(getMainPhysicsScene()->getActorGroupPairFlags(0, 0), 0u);
}

// The module's scenes as they are before a manager's awake applies its layer matrix over them.
class PhysicsModuleWithoutManagerTest : public PhysicsTestWorld {
protected:
    // With a manager the layer matrix would overwrite the group collisions that the module sets,
    // and the test below would then read the manager's settings.
    bool makesManager() const override { return false; }
};

TEST_F(PhysicsModuleWithoutManagerTest, ShapesOfGroupThreeDoNotCollideWithEachOtherButWithEveryOtherGroup) {
    physicssdk::PhysicsScene* scene = getMainPhysicsScene();
    EXPECT_FALSE(scene->getGroupCollision(3, 3));
    // Goes through all 32 groups and leaves out 3 itself, so 31 pairs must still collide. This
    // catches a set-up that switches off the whole row of group 3 in place of the one pair.
    for (uint16_t other = 0; other < 32; ++other) {
        if (other != 3) {
            EXPECT_TRUE(scene->getGroupCollision(3, other)) << other;
        }
    }
    // The inactive-body scene keeps the default, in which a group collides with itself.
    EXPECT_TRUE(getInactiveBodyScene()->getGroupCollision(3, 3));
}

// Shapes refer to materials by index, so the test fixes the places of the two as well as their
// values.
TEST_F(PhysicsModuleTest, EveryMainSceneStartsWithTwoMaterialsOfNoFrictionAlongTheXAxis) {
    SdkScene* scene = sdkSceneOf(getMainPhysicsScene());
    EXPECT_EQ(scene->getMaterialCount(), 3u) << "the default material and the two";
    const uint32_t flags[2] = {0, kPhysicsSecondMaterialFlags};
    for (uint16_t k = 0; k < 2; ++k) {
        // Index 0 is the scene's default material, so the two follow at 1 and 2: k = 0 reads index
        // 1 with no flags, k = 1 reads index 2 with the second material's flags. The sum is an int
        // and is cast back to the index type.
        const MaterialDescriptor values = sceneMaterialValues(scene, static_cast<uint16_t>(k + 1));
        EXPECT_EQ(values.materialFlags, flags[k]);
        EXPECT_EQ(values.dynamicFriction, 0.0f);
        EXPECT_EQ(values.staticFriction, 0.0f);
        EXPECT_EQ(values.restitution, 0.0f);
        // The direction is a unit vector along x on both materials, also on the first, whose flags
        // are 0.
        EXPECT_EQ(values.frictionDirection.x, 1.0f);
        EXPECT_EQ(values.frictionDirection.y, 0.0f);
        EXPECT_EQ(values.frictionDirection.z, 0.0f);
    }
}

// Tests the sizing rule as a plain function, without starting the module. The cases lie around its
// limits: 0 and 1 processors give 1 scene, 2 give 4 * 2 = 8, 8 reach the limit of 32 exactly, and
// 9 would give 36 but are held at 32.
TEST(PhysicsClothPoolTest, ThePoolHasFourScenesPerProcessorUpToThirtyTwoAndOneOnASingleProcessor) {
    struct Case {
        int32_t processors;
        int32_t scenes;
    };
    for (const Case c :
         {Case{0, 1}, Case{1, 1}, Case{2, 8}, Case{3, 12}, Case{8, 32}, Case{9, 32}, Case{64, 32}}) {
        EXPECT_EQ(clothScenePoolSizeFor(c.processors), c.scenes) << c.processors << " processors";
    }
}

// Hands the test parameter to the fixture as the shell's processor count, so the size is tested
// along the real start-up path.
class PhysicsModuleClothPoolTest : public PhysicsTestWorld, public testing::WithParamInterface<int> {
protected:
    int processorCount() const override { return GetParam(); }
};

TEST_P(PhysicsModuleClothPoolTest, TheStartedModuleSizesItsClothPoolByTheShellsProcessorCount) {
    const int processors = GetParam();
    // Works out the size here again and does not call clothScenePoolSizeFor, so an error in that
    // function cannot hide itself. The parameters give 1, 12 and 32.
    const int expected = processors < 2 ? 1 : (4 * processors < 32 ? 4 * processors : 32);
    ASSERT_EQ(getClothScenePool().size(), static_cast<size_t>(expected));
    // The pool has its full size from the start but holds only null entries, so code that walks it
    // must expect null.
    for (physicssdk::PhysicsScene* scene : getClothScenePool()) {
        EXPECT_EQ(scene, nullptr) << "cloth scenes are made when cloth needs them";
    }
}

// One value for each case of the rule: the single processor, the plain multiple, and the multiple
// that just meets the limit.
INSTANTIATE_TEST_SUITE_P(Processors, PhysicsModuleClothPoolTest, testing::Values(1, 3, 8));

TEST_F(PhysicsModuleTest, TheFiveFrameHooksFillConsecutiveSlotsAndTheSceneUnloadHookIsAdded) {
    const PhysicsTestShell& shell = PhysicsTestShell::get();
    // As many calls as hooks, together with the filled slots checked below, means that each call
    // filled a slot of its own.
    EXPECT_EQ(shell.frameHookCalls, kPhysicsFrameHookCount);
    for (int i = 0; i < kPhysicsFrameHookFirstSlot; ++i) {
        EXPECT_EQ(shell.frameHooks[i], nullptr) << i;
    }
    for (int i = 0; i < kPhysicsFrameHookCount; ++i) {
        ASSERT_NE(shell.frameHooks[kPhysicsFrameHookFirstSlot + i], nullptr) << i;
        // Compares each hook with those before it, which covers every pair once: no function may
        // stand in two slots.
        for (int k = 0; k < i; ++k) {
            EXPECT_NE(shell.frameHooks[kPhysicsFrameHookFirstSlot + i],
                      shell.frameHooks[kPhysicsFrameHookFirstSlot + k]);
        }
    }
    EXPECT_EQ(shell.sceneUnloadedHook, &onSceneObjectsUnloaded);
    // Only the first of them, the fixed-step simulation, steps the main scene.
    SdkScene* scene = sdkSceneOf(getMainPhysicsScene());
    // Runs the hooks in slot order. The count is read again before each call, so a step is charged
    // to the hook that made it: the first must add exactly one, the others none.
    for (int i = 0; i < kPhysicsFrameHookCount; ++i) {
        const uint32_t before = scene->getStepCount();
        shell.frameHooks[kPhysicsFrameHookFirstSlot + i]();
        EXPECT_EQ(scene->getStepCount(), before + (i == 0 ? 1u : 0u)) << "hook " << i;
    }
}

// The unload hook swaps the main scene when it holds no actors. All that lived in the old scene
// must then be set again on the new one: materials, gravity, layer matrix and group flags.
TEST_F(PhysicsModuleTest, AnEmptyMainSceneIsReplacedKeepingTheMaterialsAndTheManagersSettings) {
    PhysicsMaterial* ice = makeMaterial("Ice");
    ice->setDynamicFriction(0.05f);
    ice->setStaticFriction(0.1f);
    ice->setRestitution(0.25f);
    PhysicsMaterial* rubber = makeMaterial("Rubber");
    rubber->setFrictionMixMode(3);
    // Given with length 2 on purpose; the check at the end expects the unit vector.
    rubber->setFrictionDirection({0.0f, 0.0f, 2.0f});
    manager->setGravity({0.0f, -3.0f, 0.0f});
    manager->setLayerCollisionIgnored(3, 7, true);
    // This step marks the old scene with a count of 1. The new scene is told apart by its count of
    // 0, because its address proves nothing: it may be allocated where the old one was.
    manager->simulateStep();
    ASSERT_EQ(sdkSceneOf(getMainPhysicsScene())->getStepCount(), 1u);

    // Begins after the set-up, so only reports made by the replacement are counted.
    ReportCapture reports;
    PhysicsTestShell::get().sceneUnloadedHook();
    EXPECT_EQ(reports.count(), 0u) << (reports.count() ? reports.messages[0] : "");
    // Fetched again because a pointer to the main scene taken before the unload no longer points
    // to a live scene.
    SdkScene* scene = sdkSceneOf(getMainPhysicsScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getStepCount(), 0u) << "a new main scene";
    EXPECT_EQ(getEnginePhysicsSdk()->getSceneCount(), 2u) << "the inactive-body scene is kept";
    physicssdk::Vector3 gravity{};
    scene->getGravity(gravity);
    EXPECT_EQ(gravity.y, -3.0f);
    // The pair was set only as (3, 7); both orders are read because the matrix must be symmetric.
    EXPECT_FALSE(scene->getGroupCollision(3, 7));
    EXPECT_FALSE(scene->getGroupCollision(7, 3));
    // 14 is 2 | 4 | 8, the same union of groups 1 and 2 that a main scene has after start-up.
    EXPECT_EQ(scene->getActorGroupPairFlags(1, 2), 14u);
    EXPECT_EQ(scene->getMaterialCount(), 5u) << "the default, the two, ice and rubber";
    // Each engine material must point to its SDK object in the new scene, and its stored index
    // must be the one that object has there. An index left from the old scene could select another
    // material.
    for (PhysicsMaterial* material : {ice, rubber}) {
        ASSERT_NE(material->getSdkMaterial(), nullptr) << material->getName();
        EXPECT_EQ(material->getSdkIndex(),
                  static_cast<int32_t>(material->getSdkMaterial()->getMaterialIndex()));
        const MaterialDescriptor values = sceneMaterialValues(scene, material->getShapeMaterialIndex());
        // The numbers are compared exactly, since they are to be carried over and not computed
        // anew.
        EXPECT_EQ(values.dynamicFriction, material->getDynamicFriction()) << material->getName();
        EXPECT_EQ(values.staticFriction, material->getStaticFriction());
        EXPECT_EQ(values.restitution, material->getRestitution());
        // The engine numbers its mix modes differently from the SDK, so the expected value goes
        // through the same mapping.
        EXPECT_EQ(static_cast<uint32_t>(values.frictionMixMode),
                  mapPhysicsCombineMode(material->getFrictionMixMode()));
    }
    const MaterialDescriptor rubberValues = sceneMaterialValues(scene, rubber->getShapeMaterialIndex());
    EXPECT_EQ(rubberValues.frictionDirection.z, 1.0f) << "the unit direction";
    // The result can equal 1 only if the flag is the lowest bit.
    EXPECT_EQ(rubberValues.materialFlags & physicssdk::kMaterialFlagDirectionalFriction, 1u);
}

// Shapes keep material indices, so a scene with an actor in it must not be swapped under them. The
// state is noted first and must be the same after the call.
TEST_F(PhysicsModuleTest, AMainSceneThatStillHoldsAnActorIsKeptWithItsMaterialIndices) {
    PhysicsMaterial* ice = makeMaterial("Ice");
    const int32_t index = ice->getSdkIndex();
    physicssdk::PhysicsMaterialObject* material = ice->getSdkMaterial();
    physicssdk::PhysicsScene* scene = getMainPhysicsScene();
    ASSERT_NE(addStaticSphere(scene), nullptr);
    manager->simulateStep();
    // Calls the replacement directly, without the unload hook, so the refusal is shown to lie in
    // this function.
    recreatePhysicsScene(*manager);
    EXPECT_EQ(getMainPhysicsScene(), scene);
    // The unchanged count backs up the pointer check above: a new scene at the same address would
    // have a count of 0.
    EXPECT_EQ(sdkSceneOf(scene)->getStepCount(), 1u);
    EXPECT_EQ(ice->getSdkIndex(), index);
    EXPECT_EQ(ice->getSdkMaterial(), material);
}

TEST_F(PhysicsModuleTest, ASecondShutdownReleasesNothingAndReportsNothing) {
    shutdownPhysicsModule();
    EXPECT_EQ(getMainPhysicsScene(), nullptr);
    EXPECT_EQ(getInactiveBodyScene(), nullptr);
    EXPECT_EQ(getEnginePhysicsSdk(), nullptr);
    EXPECT_TRUE(getClothScenePool().empty());
    // Begins after the first shutdown, so only the repeated calls are held to silence.
    ReportCapture reports;
    shutdownPhysicsModule();
    // With no SDK the call must return without making a scene, even though the manager is still
    // there.
    recreatePhysicsScene(*manager);
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_EQ(getEnginePhysicsSdk(), nullptr);
}

// Uses no fixture, so nothing starts the module. The first assertion guards this: an SDK left
// running by an earlier test would make the rest meaningless.
TEST(PhysicsModuleWithoutStartUpTest, ShutdownWithoutAStartUpReleasesNothing) {
    ASSERT_EQ(getEnginePhysicsSdk(), nullptr);
    ReportCapture reports;
    shutdownPhysicsModule();
    // Must also do nothing without an SDK; both scene pointers stay null.
    createPhysicsScenes();
    EXPECT_EQ(getMainPhysicsScene(), nullptr);
    EXPECT_EQ(getInactiveBodyScene(), nullptr);
    EXPECT_EQ(reports.count(), 0u);
}

// Sends one report through each way in and looks at what reaches the engine's diagnostics: its
// text, kind and place.
TEST_F(PhysicsModuleTest, SdkWarningsAreDroppedAndEveryOtherCodeIsOneEngineErrorAtTheSdksPlace) {
    ReportRecording recording;
    physicssdk::reportPhysicsError(physicssdk::kPhysicsErrorWarning, "sdk/Warned.cpp", 12, nullptr,
                                   "warned %d", 1);
    EXPECT_TRUE(recordedReports().empty());
    physicssdk::reportPhysicsError(physicssdk::kPhysicsErrorInvalidParameter, "sdk/Refused.cpp", 34, nullptr,
                                   "refused %d", 2);
    ASSERT_EQ(recordedReports().size(), 1u);
    // Searches for the formatted text and does not compare the whole, so the engine may put words
    // around it. Finding the 2 shows that the arguments were filled in.
    EXPECT_NE(recordedReports()[0].text.find("refused 2"), std::string::npos);
    EXPECT_EQ(recordedReports()[0].file, "sdk/Refused.cpp");
    EXPECT_EQ(recordedReports()[0].line, 34);
    EXPECT_EQ(recordedReports()[0].flags, kDiagnosticError);

    // Emptied before each further case so that a size of 1 and index 0 refer to that case alone.
    recordedReports().clear();
    EnginePhysicsOutputStream& stream = getEnginePhysicsOutputStream();
    // The return value tells the SDK how to go on; an assertion is reported but never stops the
    // program here.
    EXPECT_EQ(stream.assertionFailed("count < 4", "sdk/Asserted.cpp", 56), physicssdk::kAssertionContinue);
    ASSERT_EQ(recordedReports().size(), 1u);
    EXPECT_EQ(recordedReports()[0].flags, kDiagnosticAssert);
    EXPECT_EQ(recordedReports()[0].file, "sdk/Asserted.cpp");
    EXPECT_EQ(recordedReports()[0].line, 56);
    recordedReports().clear();
    stream.print("printed");
    ASSERT_EQ(recordedReports().size(), 1u);
    EXPECT_EQ(recordedReports()[0].flags, kDiagnosticLog);
    // A printed line brings no place of its own, so the file is that of the engine's stream. Only
    // the name is searched for, as the directory in front of it depends on the build.
    EXPECT_NE(recordedReports()[0].file.find("PhysicsSdkBinding.cpp"), std::string::npos);
}

// Follows blocks from three ways of allocating through both ways of reallocating to the one free,
// which has to accept them all.
TEST_F(PhysicsModuleTest, EveryAllocationFormGivesBlocksAlignedForAnyObject) {
    EnginePhysicsAllocator& allocator = getEnginePhysicsAllocator();
    const size_t alignment = alignof(std::max_align_t);
    // Most of the sizes are no multiple of the alignment, so an allocator that only packs blocks
    // by their size would fail.
    for (size_t size : {1u, 3u, 4u, 12u, 17u, 64u, 100u}) {
        void* blocks[3] = {allocator.allocate(size, 7), allocator.allocateDebug(size, "a.cpp", 1),
                           allocator.allocateTagged(size, 9, "b.cpp", 2, false)};
        // A reference to the array element, because reallocation may move the block and the new
        // address has to replace the old one.
        for (void*& block : blocks) {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << size;
            // Fills the whole block; its last byte is read after the move, so a copy that stops
            // short is noticed.
            std::memset(block, 0x5A, size);
            block = allocator.reallocate(block, size * 3 + 5);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << size;
            EXPECT_EQ(static_cast<const unsigned char*>(block)[size - 1], 0x5A) << "the contents move along";
            // Grows the block for the sizes up to 64 (64: from 197 to 264 bytes) but shrinks it
            // for 100, from 305 to 300, so both directions are met.
            block = allocator.reallocateDebug(block, size + 200, "c.cpp", 3);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << size;
            allocator.free(block);
        }
    }
}

} // namespace
} // namespace vireo
