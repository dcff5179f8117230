// The core class list: every class the program contains is registered with its base, in class-id order.
#include "platform/CoreClassRegistration.h"
#include "core/memory/MemoryLabel.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/startup/Modules.h"
#include "particles/simple/SimpleParticleEmitter.h"
#include "platform/ShellServices.h"

#include <gtest/gtest.h>

namespace vireo {

// The registered lambda below captures nothing, so it keeps its count here, outside the test body.
int g_coreRegistrationModuleCalls = 0;

TEST(CoreClassRegistrationTest, EveryCoreClassIsRegisteredWithItsBase) {
    createClassRegistry();
    clearRegisteredModules();
    // A call with an argument adds 1 and a call with null adds 100, so the total of 1 checked
    // below means exactly one call that received a non-null argument. Two good calls would give 2,
    // and a single null one 100.
    registerModule([](void* argument) { g_coreRegistrationModuleCalls += argument != nullptr ? 1 : 100; },
                   nullptr);
    registerAllCoreClasses();
    runClassRegistrationCallbacks();
    EXPECT_EQ(g_coreRegistrationModuleCalls, 1);

    struct Expected {
        int32_t id;
        int32_t base;
        const char* name;
        bool isAbstract;
    };
    // A base of -1 marks the root, which has no name to compare. Rows are looked up by id, so
    // their order here doesn't matter.
    const Expected expected[] = {
        {0, -1, nullptr, true},
        {1, 18, "Entity", false},
        {2, 18, "Component", false},
        {3, 9, "SceneSettingsManager", true},
        {4, 2, "Transform", false},
        {5, 6, "TimeManager", false},
        {6, 9, "GlobalManager", true},
        {8, 2, "EnableableComponent", true},
        {9, 0, "ManagerBase", true},
        {13, 6, "InputManager", false},
        {18, 0, "ContentObject", false},
        {47, 6, "GraphicsQualityLevels", false},
        {78, 6, "NameTableManager", false},
        {98, 6, "DelayedCallManager", false},
        {129, 6, "ApplicationSettings", false},
        {130, 18, "NamedAsset", true},
        {198, 2, "ParticleSystemComponent", false},
        {199, 25, "ParticleRenderComponent", false},
        {88, 2, "SimpleParticleEmitter", true},
        {15, 88, "SimpleEllipsoidEmitter", false},
        {87, 88, "SimpleMeshEmitter", false},
        {12, 2, "SimpleParticleAnimator", false},
        {76, 2, "SimpleParticleCollider", false},
        {26, 25, "SimpleParticleRenderer", false},
        {17, 2, "EmptyMarkerComponent", false},
        {156, 130, "TerrainData", false},
        {193, 2, "Wind", false},
        {148, 8, "ReplicationComponent", false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        // The lookup is asserted because the abstract flag is read through this pointer further
        // down.
        const ClassRecord* record = findClassRecord(e.id);
        ASSERT_NE(record, nullptr);
        // Only id 0 skips this block; its record and abstract flag are still checked. For the
        // others the name is tested in both directions, id to name and name to id.
        if (e.base >= 0) {
            EXPECT_EQ(getBaseClassId(e.id), e.base);
            EXPECT_EQ(getClassName(e.id), e.name);
            EXPECT_EQ(findClassIdByName(e.name), e.id);
        }
        EXPECT_EQ(record->isAbstract, e.isAbstract);
    }
    // Ancestry is followed over several steps: 4 reaches 18 through 2, and 129 reaches 9 through
    // 6. Classes 1 and 2 are siblings under 18, so neither derives from the other.
    EXPECT_TRUE(isDerivedFrom(4, 18));
    EXPECT_TRUE(isDerivedFrom(129, 9));
    EXPECT_FALSE(isDerivedFrom(1, 2));
    // The test's own module registers no class, so finding these ids shows that they come with the
    // core list and not with a built-in module.
    for (int32_t id : {29, 30, 141, 147, 149, 150, 155}) {
        EXPECT_NE(findClassRecord(id), nullptr) << id;
    }
    // A module registered before the core classes replaces the built-in list: no physics manager, and no
    // camera texture, which the audio module registers.
    EXPECT_EQ(findClassRecord(55), nullptr);
    EXPECT_EQ(findClassRecord(158), nullptr);
    clearRegisteredModules();
    destroyClassRegistry();
}

TEST(CoreClassRegistrationTest, TheBuiltInModulesRegisterTheirClassesWhenNoModuleIsRegistered) {
    createClassRegistry();
    // The module list must be empty at this point, because a module already in it would keep the
    // built-in ones from being registered.
    clearRegisteredModules();
    registerAllCoreClasses();
    runClassRegistrationCallbacks();
    struct Expected {
        int32_t id;
        int32_t base;
        const char* name;
    };
    for (const Expected& e : {Expected{11, 6, "AudioManager"}, Expected{55, 6, "PhysicsManager"},
                              Expected{19, 6, "PlanarPhysicsSettings"}, Expected{126, 6, "NavAreaSettings"},
                              Expected{196, 3, "NavigationSceneSettings"}, Expected{194, 130, "NavMeshData"},
                              Expected{195, 8, "NavAgentComponent"}, Expected{191, 8, "NavLinkComponent"},
                              Expected{224, 4, "UiAnchoredRect"}, Expected{29, 3, "VisibilitySceneData"},
                              Expected{149, 6, "NetworkManager"}, Expected{155, 6, "NetworkSessionManager"},
                              Expected{74, 207, "AnimationClip"}, Expected{90, 130, "Avatar"},
                              Expected{221, 93, "ClipOverrideController"},
                              Expected{91, 93, "AnimatorController"}, Expected{95, 8, "Animator"},
                              Expected{158, 27, "CameraTexture"}, Expected{208, 8, "NavObstacleComponent"}}) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(findClassRecord(e.id), nullptr);
        EXPECT_EQ(getBaseClassId(e.id), e.base);
        EXPECT_EQ(findClassIdByName(e.name), e.id);
        // Making an instance goes beyond finding the record: it shows that the class can be
        // constructed and that the object reports the id it was asked for. Abstract classes are
        // left out of this table and checked by their records below.
        Object* object = produceObject(e.id, 0, kMemLabelObject, kCreateRegistered);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getClassId(), e.id);
        destroyObject(object);
    }
    // The animation module's abstract bases come with its classes.
    for (int32_t id : {93, 207}) {
        ASSERT_NE(findClassRecord(id), nullptr) << id;
        EXPECT_TRUE(findClassRecord(id)->isAbstract) << id;
    }
    // This closes the chain of the animation clip: 74 derives from 207, which derives from 130.
    EXPECT_EQ(getBaseClassId(207), 130);
    // The list was emptied at the start, so all six entries were added by the core registration
    // itself.
    EXPECT_EQ(getRegisteredModuleCount(), 6);
    // Shutdowns run while the modules are still listed; clearing the list first would leave none
    // to run.
    runModuleShutdowns();
    clearRegisteredModules();
    destroyClassRegistry();
}

// Loading a scene as the only scene runs the scene-loaded hooks, which restart the older particle
// components' random sequences from their seeds.
TEST(CoreClassRegistrationTest, ASceneLoadRestartsTheOlderParticleRandomSequences) {
    GlobalHookLists saved;
    // The hook lists are shared by the whole process and registration adds to them, so a copy is
    // taken before anything is registered.
    saved = getGlobalHookLists();
    createClassRegistry();
    clearRegisteredModules();
    registerAllCoreClasses();
    runClassRegistrationCallbacks();
    RandomGenerator* generators[] = {&getParticleAnimatorRandom(), &getEllipsoidEmitterRandom(),
                                     &getEmissionRateRandom()};
    // Two draws move each generator away from its starting state, so the comparison below can't
    // pass unless the hooks really reseed it.
    for (RandomGenerator* generator : generators) {
        generator->nextFloat();
        generator->nextFloat();
    }
    getGlobalHookLists().sceneLoaded.invokeAll();
    // Seeds stand in the order of the generators above: animator 2, ellipsoid emitter 3, emission
    // rate 5.
    const uint32_t seeds[] = {2, 3, 5};
    for (int i = 0; i < 3; ++i) {
        RandomGenerator expected;
        expected.seed(seeds[i]);
        EXPECT_EQ(generators[i]->x, expected.x) << seeds[i];
        EXPECT_EQ(generators[i]->w, expected.w) << seeds[i];
    }
    // The loop compares against the same seed function and would miss a change in it, so the state
    // that seed 3 gives is also pinned as literal values.
    EXPECT_EQ(getEllipsoidEmitterRandom().y, 0x44169C30u);
    EXPECT_EQ(getEllipsoidEmitterRandom().z, 0x7BD14EF1u);
    EXPECT_EQ(getEllipsoidEmitterRandom().w, 0xB16A1E16u);
    runModuleShutdowns();
    clearRegisteredModules();
    destroyClassRegistry();
    // Restored last, so that neither the registration nor the shutdowns leave a change in the
    // lists for later tests.
    getGlobalHookLists() = saved;
}

} // namespace vireo
