// The sample scene's sound and its particle fountain, whose sparks bounce off the 3D physics ground collider.

#include "SampleBuilder.h"

#include "audio/AudioClipAsset.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioSourceComponent.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleSystemComponent.h"
#include "physics/PhysicsModule.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>
#include <vector>

namespace vireo {

// The scene's sound: a looping 440 Hz tone (one second of 16-bit mono at 48000 Hz) played by a source on
// the player and heard by a listener on the camera.
void sampleBuilderAudio(Entity* player, Entity* cameraEntity, SampleBuilderPackage& package,
                        int32_t& nextLocalId) {
    constexpr int32_t kRate = 48000;
    std::vector<int16_t> samples(kRate);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            static_cast<int16_t>(8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / kRate));
    }
    auto* clip = static_cast<AudioClipAsset*>(sampleBuilderMake(AudioClipAsset::kClassId));
    clip->setName("Tone");
    clip->setPcmData(kRate, static_cast<uint32_t>(samples.size() * sizeof(int16_t)), 1, 16, samples.data());
    clip->is3D = true;
    package.add(nextLocalId++, clip);
    auto* source = static_cast<AudioSourceComponent*>(sampleBuilderMake(AudioSourceComponent::kClassId));
    source->setClip(clip);
    source->looping = true;
    source->startOnEnable = true;
    player->attachComponent(source);
    package.add(nextLocalId++, source);
    Object* listener = sampleBuilderMake(AudioListenerComponent::kClassId);
    cameraEntity->attachComponent(static_cast<Component*>(listener));
    package.add(nextLocalId++, listener);
}

// Sparks from a small fountain beside the player: a cone of short-lived orange particles shot upwards,
// added over the scene (the ground hides those that fall below it). Low and short, so that they stay
// below the horizon the screenshot test compares with the sky.
void sampleBuilderFountain(SampleBuilderPackage& package, int32_t& nextLocalId) {
    static constexpr char kSparkShaderSource[] = R"(shader "Vireo/Sample Sparks" {
    properties {
        _MainTex ("Texture", 2d) = "white"
    }
    alternative {
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthwrite off lighting off fog { mode disabled } blend one one
            stage _MainTex { combine texture * primary }
        }
    }
})";
    auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    shader->setName("Vireo/Sample Sparks");
    shader->setSource(String(kSparkShaderSource));
    auto* material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
    material->setName("sparks");
    material->setShader(shader);
    package.add(nextLocalId++, shader);
    package.add(nextLocalId++, material);
    Entity* fountain =
        sampleBuilderEntity("Fountain", Vector3{-2.0f, 0.0f, -1.0f}, nullptr, package, nextLocalId);
    // The cone emits along its +z axis: turned to point up.
    static_cast<Transform*>(fountain->getTransform())->setLocalAnglesDegrees(Vector3{-90.0f, 0.0f, 0.0f});
    auto* system =
        static_cast<ParticleSystemComponent*>(sampleBuilderMake(ParticleSystemComponent::kClassId));
    system->settings->simulateInLocalSpace = false;
    system->settings->randomSeed = 5;
    system->emissionModule.rate.scalar = 60.0f;
    system->shapeModule.radius = 0.1f;
    system->shapeModule.angle = 20.0f;
    StartValuesModule& start = system->startValuesModule;
    // Long enough that the sparks come down again and bounce off the ground's collider.
    start.startLifetime.scalar = 1.2f;
    start.startSpeed.scalar = 2.0f;
    start.startSize.scalar = 0.12f;
    start.startColor.maxColor = ColorRGBA32{255, 150, 40, 255};
    // The sparks fall by a force of their own (half the world's gravity) rather than by the physics world's
    // gravity, so that they fall however the world's gravity is set.
    start.gravityScale = 0.0f;
    ForceByAgeModule& fall = *system->forceByAgeModule;
    fall.enabled = true;
    fall.inWorldSpace = 1;
    fall.forceX.scalar = 0.0f;
    fall.forceY.scalar = 0.5f * kPhysicsDefaultGravityY;
    fall.forceZ.scalar = 0.0f;
    CollisionModule& collision = *system->collisionModule;
    collision.enabled = true;
    collision.type = kCollisionWorld;
    collision.bounce = 0.6f;
    collision.particleRadius = 0.05f;
    fountain->attachComponent(system);
    package.add(nextLocalId++, system);
    auto* renderer =
        static_cast<ParticleRenderComponent*>(sampleBuilderMake(ParticleRenderComponent::kClassId));
    renderer->setMaterialCount(1);
    renderer->setMaterial(material, 0);
    fountain->attachComponent(renderer);
    package.add(nextLocalId++, renderer);
}

} // namespace vireo
