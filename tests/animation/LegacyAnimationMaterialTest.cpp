// The animation component on material properties: a clip's float and colour-component curves reach the
// material of the renderer on the curve's entity, by its slot, and blend by the states' weights and layers
// as transforms do.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/legacy/SimpleAnimationComponent.h"
#include "gfx/mesh/MeshRenderers.h"
#include "render/Renderer.h"
#include "resources/PackageReader.h"
#include "support/MaterialTestWorld.h"
#include "support/PackageWriter.h"
#include "world/EnableableComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vireo {

namespace {

constexpr char kGlowShader[] = R"(shader "Sample/Glow" {
    properties {
        glow ("Glow", float) = 0
        tint ("Tint", colour) = (0, 0, 0, 1)
    }
    alternative { pass { cull off } }
})";

// A float curve on the material of the renderer of the entity at path: linear from its first value at
// 0 s to its second at 1 s.
void legacyMaterialCurve(AnimationClipAsset& clip, const char* path, const char* attribute, float from,
                         float to) {
    FloatCurveRecord record;
    record.path = path;
    record.attribute = attribute;
    record.classId = kLegacyMaterialClassId;
    KeyframeCurve::Key first(0.0f, from);
    KeyframeCurve::Key last(1.0f, to);
    first.outSlope = to - from;
    last.inSlope = to - from;
    record.curve.addKey(first);
    record.curve.addKey(last);
    clip.floatCurves.pushBack(record);
}

} // namespace

class LegacyAnimationMaterialTest : public testing::Test {
protected:
    void SetUp() override {
        world.start(
            [] {
                registerEnableableComponentClass();
                registerAnimationClipAssetClass();
                registerSimpleAnimationComponentClass();
                registerClassCallbacks(Renderer::kClassId, registerRendererClass,
                                       registerRendererMessageHandlers, nullptr, nullptr);
                registerMeshLinkClassCallbacks();
                registerUnskinnedRendererClassCallbacks();
            },
            [] {
                registerRendererMessageHandlers();
                registerUnskinnedRendererMessageHandlers();
            });
        initializeAnimationModule();
        Shader* shader = world.shaderFromSource(kGlowShader);
        ASSERT_NE(shader, nullptr);
        root = makeEntity("Root", nullptr);
        lamp = makeEntity("Lamp", static_cast<Transform*>(root->getTransform()));
        auto* renderer = static_cast<UnskinnedRenderer*>(
            produceObject(UnskinnedRenderer::kClassId, 0, kMemLabelObject, kCreateRegistered));
        renderer->reset();
        lamp->attachComponent(renderer);
        renderer->setMaterialCount(2);
        first = world.materialFor(shader);
        second = world.materialFor(shader);
        renderer->setMaterial(first, 0);
        renderer->setMaterial(second, 1);

        loadClipsFromPackage();
        component = static_cast<SimpleAnimationComponent*>(
            produceObject(SimpleAnimationComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->clips.pushBack(ObjectReference{pulse->getInstanceId()});
        component->clips.pushBack(ObjectReference{dim->getInstanceId()});
        root->attachComponent(component);
        root->activate();
        lamp->activate();
    }
    void TearDown() override {
        world.stop([] { shutdownAnimationModule(); });
    }

    static Entity* makeEntity(const char* name, Transform* parent) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        entity->setName(name);
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(parent, kSetParentQuiet);
        }
        return entity;
    }
    // "pulse": the first material's glow 0 -> 4 and its tint's green 0 -> 1; the second's glow 1 -> 3.
    // "dim": the first material's glow held at 10. Both go through a package written by the test package
    // writer and come back through the package reader, their ranges computed as a load computes them.
    void loadClipsFromPackage() {
        AnimationClipAsset pulseSource(kMemLabelDefault, kCreateRegistered);
        pulseSource.reset();
        pulseSource.setName("pulse");
        legacyMaterialCurve(pulseSource, "Lamp", "glow", 0.0f, 4.0f);
        legacyMaterialCurve(pulseSource, "Lamp", "tint.g", 0.0f, 1.0f);
        legacyMaterialCurve(pulseSource, "Lamp", "[1].glow", 1.0f, 3.0f);
        AnimationClipAsset dimSource(kMemLabelDefault, kCreateRegistered);
        dimSource.reset();
        dimSource.setName("dim");
        legacyMaterialCurve(dimSource, "Lamp", "glow", 10.0f, 10.0f);
        PackageWriter writer(kPackageNewestFormatVersion, false);
        writer.addClassType(pulseSource);
        writer.addLiveObject(1, pulseSource);
        writer.addLiveObject(2, dimSource);
        packageBytes = writer.write();
        std::vector<const uint8_t*> blocks;
        for (size_t at = 0; at < packageBytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(packageBytes.data() + at);
        }
        package = std::make_unique<PackageFile>();
        ASSERT_TRUE(package->openMemory(blocks.data(), static_cast<uint32_t>(packageBytes.size()), 0, 0,
                                        String("material clips")));
        AnimationClipAsset** outs[] = {&pulse, &dim};
        for (int32_t i = 0; i < 2; ++i) {
            Object* object = nullptr;
            const TypeTree* stored = nullptr;
            bool converted = true;
            package->readObject(i + 1, 400 + 2 * i, kCreateRegistered, true, stored, converted, object);
            ASSERT_NE(object, nullptr);
            *outs[i] = static_cast<AnimationClipAsset*>(object);
            object->awake(kAwakeLoadedOnMainThread);
        }
    }

    MaterialTestWorld world;
    DynamicArray<uint8_t> packageBytes;
    std::unique_ptr<PackageFile> package;
    Entity* root = nullptr;
    Entity* lamp = nullptr;
    Material* first = nullptr;
    Material* second = nullptr;
    AnimationClipAsset* pulse = nullptr;
    AnimationClipAsset* dim = nullptr;
    SimpleAnimationComponent* component = nullptr;
};

TEST_F(LegacyAnimationMaterialTest, FloatAndColourCurvesReachTheMaterialInTheirSlotAndBlendByLayer) {
    const int32_t glow = MaterialTestWorld::name("glow");
    const int32_t tint = MaterialTestWorld::name("tint");
    ASSERT_TRUE(component->playByName("pulse", 0));
    component->update(0.0);
    component->update(0.25);
    EXPECT_NEAR(first->getFloat(glow), 1.0f, 1e-4f);
    EXPECT_NEAR(first->getColor(tint).g, 0.25f, 1e-4f);
    // The other channels of the colour are not the clip's: they keep the shader's values.
    EXPECT_NEAR(first->getColor(tint).a, 1.0f, 1e-4f);
    EXPECT_NEAR(second->getFloat(glow), 1.5f, 1e-4f);

    // "dim" on the layer above at half weight takes half of the first glow; the second material's glow
    // is pulse's alone and keeps its full value.
    AnimationState* dimState = component->findState("dim");
    ASSERT_NE(dimState, nullptr);
    dimState->layer = 1;
    dimState->dirtyFlags |= kStateDirtyOrder;
    ASSERT_TRUE(component->blendByName("dim", 0.5f, 0.0f));
    component->update(0.5);
    EXPECT_NEAR(first->getFloat(glow), 10.0f * 0.5f + 2.0f * 0.5f, 1e-4f);
    EXPECT_NEAR(second->getFloat(glow), 2.0f, 1e-4f);
    EXPECT_NEAR(first->getColor(tint).g, 0.5f, 1e-4f);
}

} // namespace vireo
