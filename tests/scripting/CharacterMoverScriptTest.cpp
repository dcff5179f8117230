// A character mover's hit messages reaching a C# script while it walks into a wall on the real main scene:
// every shape a move touches arrives as one ControllerHit naming the mover, the touched collider and the
// sweep's unit direction and length; when the script disables the mover inside a delivery, the move's
// remaining hits are not delivered, the mover has no controller and its transform stays where it
// was. And a script driving a mover through its bindings: it walks with gravity on the ground, reads its
// flags, velocity and step height back, and a motion that is not a number is refused with one error.
#include "physics/CharacterMover.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsModule.h"
#include "physics/PrimitiveColliders.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingUnits.h"
#include "world/EnableableComponent.h"
#include "world/entities/NamedAsset.h"

#include "ScriptComponentTestWorld.h"
#include "support/ReportCapture.h"

#include <string>
#include <vector>

namespace vireo {
namespace {

void characterMoverScriptRegisterClasses() {
    registerScriptAssetClass();
    registerNamedAssetClass();
    registerPhysicsManagerClass();
    registerColliderClass();
    registerPrimitiveColliderClasses();
    registerCharacterMoverClass();
}

class CharacterMoverScriptTest : public ScriptComponentTestWorld {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        registerScriptAssets = characterMoverScriptRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        registerPhysicsContactBindings();
        registerCharacterMoverBindings();
        registerPhysicsBindings();
        time->activeClock.deltaTime = kStep;
        time->activeClock.inverseDeltaTime = 1.0f / kStep;
        manager = static_cast<PhysicsManager*>(
            produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotPhysics, manager);
        initPhysicsModule();
        ASSERT_NE(getMainPhysicsScene(), nullptr);
        manager->awake(kAwakeDefault);
        scriptingTestInvoke(scriptingTestMethod("MoverHitCounter", "Reset", 0), nullptr);
    }
    void TearDown() override {
        shutdownPhysicsModule();
        setManagerInTable(kManagerSlotPhysics, nullptr);
        setPhysicsContactScriptConverter(nullptr);
        setControllerHitScriptMaker(nullptr);
        ScriptComponentTestWorld::TearDown();
    }
    template <typename T> static T* add(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        component->awake(kAwakeDefault);
        return component;
    }
    Entity* placed(const Vector3& position) {
        Entity* entity = makeEntity();
        static_cast<Transform*>(entity->getTransform())->setWorldPosition(position);
        return entity;
    }
    // A static box whose top face is at the height, spanning the x range.
    void block(float minX, float maxX, float top, float depth) {
        add<BoxCollider>(placed({(minX + maxX) * 0.5f, top - depth * 0.5f, 0.0f}))
            ->setSize({maxX - minX, depth, 40.0f});
    }
    static std::vector<int> counts() {
        const std::string text = scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("MoverHitCounter", "Counts", 0), nullptr));
        std::vector<int> out;
        size_t at = 0;
        while (at <= text.size()) {
            const size_t comma = text.find(',', at);
            out.push_back(std::stoi(text.substr(at, comma - at)));
            if (comma == std::string::npos) {
                break;
            }
            at = comma + 1;
        }
        return out;
    }

    PhysicsManager* manager = nullptr;
};

TEST_F(CharacterMoverScriptTest, AScriptThatDeactivatesTheMoverEndsTheMovesHitMessages) {
    block(-20.0f, 20.0f, 0.0f, 1.0f);
    block(1.0f, 2.0f, 3.0f, 3.0f);
    const float rest = kDefaultMoverHeight * 0.5f + kDefaultContactMargin;
    Entity* walker = placed({0.0f, rest, 0.0f});
    auto* mover = add<CharacterMover>(walker);
    addScript(walker, "MoverHitCounter");
    mover->moveWithGravity({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(mover->isOnGround());
    // Walk into the wall until one move touches both the ground and the wall.
    int perMove = 0;
    for (int i = 0; i < 40 && perMove < 2; ++i) {
        const int before = counts()[0];
        mover->moveWithGravity({2.0f, 0.0f, 0.0f});
        perMove = counts()[0] - before;
    }
    ASSERT_GE(perMove, 2);
    const std::vector<int> walked = counts();
    ASSERT_EQ(walked.size(), 4u);
    EXPECT_GT(walked[0], 0);
    EXPECT_EQ(walked[1], walked[0]) << "every hit named this mover";
    EXPECT_EQ(walked[2], walked[0]) << "every hit named the touched collider";
    EXPECT_EQ(walked[3], walked[0]) << "every hit carried a unit direction and a length";

    const Vector3 before = static_cast<Transform*>(walker->getTransform())->getWorldPosition();
    scriptingTestInvoke(scriptingTestMethod("MoverHitCounter", "StopOnNextHit", 0), nullptr);
    mover->move({0.1f, -0.01f, 0.0f});
    EXPECT_EQ(counts()[0], walked[0] + 1) << "the move's later hits were dropped";
    EXPECT_EQ(mover->getController(), nullptr);
    EXPECT_EQ(static_cast<Transform*>(walker->getTransform())->getWorldPosition().x, before.x);
    EXPECT_FALSE(isDestroyDisallowed());
}

TEST_F(CharacterMoverScriptTest, AScriptWalksAMoverThroughItsBindingsAndANonNumberMotionIsRefused) {
    block(-20.0f, 20.0f, 0.0f, 1.0f);
    Entity* walker = placed({0.0f, kDefaultMoverHeight * 0.5f + kDefaultContactMargin, 0.0f});
    auto* mover = add<CharacterMover>(walker);
    ASSERT_TRUE(mover->moveWithGravity({0.0f, 0.0f, 0.0f}));
    const float startX = static_cast<Transform*>(walker->getTransform())->getWorldPosition().x;
    void* arguments[1] = {asManagedObject(getOrCreateScriptWrapper(mover))};
    ReportCapture reports;
    const std::string answer =
        scriptingTestText(scriptingTestInvoke(scriptingTestMethod("MoverDriver", "Drive", 1), arguments));
    EXPECT_EQ(reports.count(), 1u) << "the motion that is not a number";
    // Grounded, the walk's flags touching below, nothing from the refused move, 1 m/s along x, the step
    // height read back.
    EXPECT_EQ(answer, "1," + std::to_string(kMoverFlagGrounded) + ",0,1.00,0.30");
    EXPECT_FLOAT_EQ(mover->getStepHeight(), 0.3f);
    // Twenty moves of 0.02 s at 1 m/s.
    EXPECT_NEAR(static_cast<Transform*>(walker->getTransform())->getWorldPosition().x - startX, 0.4f, 1e-4f);
}

} // namespace
} // namespace vireo
