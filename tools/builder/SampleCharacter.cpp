// The sample scene's walking figure: the skinned figure of the tests' content writers (its mesh of 20 bones,
// its avatar, its idle and walk clips and its locomotion controller), worn by the walker.

#include "SampleBuilder.h"

#include "animation/avatar/AvatarAsset.h"
#include "animation/clips/AnimationClipAsset.h"
#include "animation/component/AnimatorComponent.h"
#include "animation/controller/AnimationControllerAsset.h"
#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/Texture2D.h"
#include "scripting/ScriptAsset.h"
#include "scripting/ScriptComponent.h"
#include "support/AnimatorTestCharacter.h"
#include "support/AnimatorTestController.h"
#include "world/entities/Entity.h"

#include <cstdio>
#include <cstdlib>

namespace vireo {

namespace {

// The figure's colour, a blue that stands out from the ground's checker.
inline constexpr ColorRGBA32 kSampleFigureColour{70, 110, 210, 255};

[[noreturn]] void sampleCharacterFail(const char* what) {
    std::fprintf(stderr, "vireo_sample_builder: the walker's %s cannot be made\n", what);
    std::exit(1);
}

// The figure's look: the scene's lit shader over a plain texture of the figure's colour.
Material* sampleCharacterMaterial(const Material& sceneLook, SampleBuilderPackage& package,
                                  int32_t& nextLocalId) {
    auto* texture = static_cast<Texture2D*>(sampleBuilderMake(Texture2D::kClassId));
    texture->setName("figure colour");
    texture->resize(2, 2, kTextureFormatR8G8B8A8, false);
    const ColorRGBA32 pixels[4] = {kSampleFigureColour, kSampleFigureColour, kSampleFigureColour,
                                   kSampleFigureColour};
    texture->setPixels32(0, pixels, 4);
    auto* material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
    material->setName("figure");
    material->setShader(sceneLook.getShaderOrDefault());
    material->setTexture(NameId("albedo").id, texture);
    package.add(nextLocalId++, texture);
    package.add(nextLocalId++, material);
    return material;
}

// The avatar, the two clips and the controller that plays them.
AnimationControllerAsset* sampleCharacterController(AvatarAsset*& avatar, SampleBuilderPackage& package,
                                                    int32_t& nextLocalId) {
    avatar = static_cast<AvatarAsset*>(sampleBuilderMake(AvatarAsset::kClassId));
    buildAnimatorTestFigureAvatar(*avatar);
    auto* idle = static_cast<AnimationClipAsset*>(sampleBuilderMake(AnimationClipAsset::kClassId));
    auto* walk = static_cast<AnimationClipAsset*>(sampleBuilderMake(AnimationClipAsset::kClassId));
    if (!fillAnimatorTestFigureClip(*idle, AnimatorTestMotion::kIdle) ||
        !fillAnimatorTestFigureClip(*walk, AnimatorTestMotion::kWalk)) {
        sampleCharacterFail("clips");
    }
    auto* controller =
        static_cast<AnimationControllerAsset*>(sampleBuilderMake(AnimationControllerAsset::kClassId));
    controller->setName("figure locomotion");
    AnimatorTestLocomotionBuilder(*controller, ObjectReference{idle->getInstanceId()},
                                  ObjectReference{walk->getInstanceId()})
        .build();
    package.add(nextLocalId++, avatar);
    package.add(nextLocalId++, idle);
    package.add(nextLocalId++, walk);
    package.add(nextLocalId++, controller);
    return controller;
}

} // namespace

void sampleBuilderCharacterOn(Entity* walker, const Material& sceneLook, SampleScripts& scripts,
                              SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* mesh = static_cast<Mesh*>(sampleBuilderMake(Mesh::kClassId));
    if (!buildAnimatorTestFigureMesh(*mesh)) {
        sampleCharacterFail("mesh");
    }
    package.add(nextLocalId++, mesh);
    Material* material = sampleCharacterMaterial(sceneLook, package, nextLocalId);
    AvatarAsset* avatar = nullptr;
    AnimationControllerAsset* controller = sampleCharacterController(avatar, package, nextLocalId);

    // The renderer takes its bones from the animator on the same entity, which poses the avatar's skeleton
    // without transforms of its own.
    auto* renderer = static_cast<SkinningRenderer*>(sampleBuilderMake(SkinningRenderer::kClassId));
    walker->attachComponent(renderer);
    renderer->setMesh(mesh);
    renderer->setMaterialCount(1);
    renderer->setMaterialAt(ObjectReference{material->getInstanceId()}, 0);
    renderer->setLocalBounds(animatorTestFigureBounds());
    package.add(nextLocalId++, renderer);
    auto* animator = static_cast<AnimatorComponent*>(sampleBuilderMake(AnimatorComponent::kClassId));
    walker->attachComponent(animator);
    animator->setUsesTransformHierarchy(false);
    animator->setAvatar(ObjectReference{avatar->getInstanceId()});
    animator->setController(ObjectReference{controller->getInstanceId()});
    package.add(nextLocalId++, animator);

    // The script that sets the animator's Speed from the walker's agent.
    ScriptAsset* script = scripts.asset("CharacterAnimation");
    auto* component = static_cast<ScriptComponent*>(sampleBuilderMake(ScriptComponent::kClassId));
    component->setScript(ObjectReference{script->getInstanceId()}, nullptr);
    walker->attachComponent(component);
    package.add(nextLocalId++, component);
}

} // namespace vireo
