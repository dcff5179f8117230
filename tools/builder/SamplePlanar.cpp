// The sample scene's 2D physics: falling boxes and a plank on a hinge, drawn as sprites cut from one
// texture the builder paints.

#include "SampleBuilder.h"

#include "core/names/NameId.h"
#include "core/objects/ObjectReference.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Sprite.h"
#include "gfx/textures/Texture2D.h"
#include "math/Rect.h"
#include "physics2d/PlanarJointKinds.h"
#include "physics2d/PlanarRigidBody.h"
#include "physics2d/PlanarShapeColliders.h"
#include "ui/SpriteComponent.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cstdio>
#include <cstdlib>

namespace vireo {

namespace {

// The sprites' look: the texture of the property block over the vertex colour (the renderer's tint),
// blended by its alpha, after the opaque scene.
constexpr char kSamplePlanarSpriteShader[] = R"(shader "Vireo/Sample Sprite" {
    properties {
        _MainTex ("Sprite", 2d) = "white"
    }
    alternative {
        tags { order = "translucent" }
        pass {
            bind { "position" = vertex, "color" = colour, "texcoord0" = texcoord0 }
            cull off depthwrite off lighting off blend srcalpha oneminussrcalpha
            stage _MainTex { combine texture * primary }
        }
    }
})";

// The sheet: a crate on the left half, a board of wood on the right, each 32 x 32 pixels.
constexpr int32_t kSheetCell = 32;

ColorRGBA32 samplePlanarCratePixel(int32_t x, int32_t y) {
    const bool frame = x < 3 || y < 3 || x >= kSheetCell - 3 || y >= kSheetCell - 3;
    const bool brace = std::abs(x - y) < 2 || std::abs(x + y - (kSheetCell - 1)) < 2;
    if (frame || brace) {
        return ColorRGBA32{110, 62, 28, 255};
    }
    // Planks of the crate's face: a dark seam every eighth row.
    return y % 8 == 0 ? ColorRGBA32{150, 92, 44, 255} : ColorRGBA32{196, 136, 70, 255};
}

ColorRGBA32 samplePlanarBoardPixel(int32_t x, int32_t y) {
    // Grain along the board: light and dark bands by row, knots of darker wood here and there.
    const bool knot =
        (x - 9) * (x - 9) + (y - 15) * (y - 15) < 10 || (x - 24) * (x - 24) + (y - 8) * (y - 8) < 6;
    if (knot) {
        return ColorRGBA32{120, 80, 40, 255};
    }
    return (y / 4) % 2 == 0 ? ColorRGBA32{222, 184, 120, 255} : ColorRGBA32{200, 160, 100, 255};
}

Texture2D* samplePlanarSheet(SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* texture = static_cast<Texture2D*>(sampleBuilderMake(Texture2D::kClassId));
    texture->setName("planar sheet");
    constexpr int32_t kWidth = 2 * kSheetCell;
    texture->resize(kWidth, kSheetCell, kTextureFormatR8G8B8A8, false);
    ColorRGBA32 pixels[kWidth * kSheetCell];
    for (int32_t y = 0; y < kSheetCell; ++y) {
        for (int32_t x = 0; x < kSheetCell; ++x) {
            pixels[y * kWidth + x] = samplePlanarCratePixel(x, y);
            pixels[y * kWidth + kSheetCell + x] = samplePlanarBoardPixel(x, y);
        }
    }
    texture->setPixels32(0, pixels, kWidth * kSheetCell);
    texture->setFilterMode(0);
    package.add(nextLocalId++, texture);
    return texture;
}

// A sprite of one cell of the sheet, one unit square about its centre.
Sprite* samplePlanarSprite(const char* name, Texture2D* sheet, int32_t cell, SampleBuilderPackage& package,
                           int32_t& nextLocalId) {
    auto* sprite = static_cast<Sprite*>(sampleBuilderMake(Sprite::kClassId));
    sprite->setName(name);
    const Rect rect{static_cast<float>(cell * kSheetCell), 0.0f, static_cast<float>(kSheetCell),
                    static_cast<float>(kSheetCell)};
    if (!sprite->initialize(sheet, rect, Vector2{0.5f, 0.5f}, static_cast<float>(kSheetCell), 0,
                            kSpriteMeshQuad, Vector4{0.0f, 0.0f, 0.0f, 0.0f})) {
        std::fprintf(stderr, "vireo_sample_builder: the sprite '%s' cannot be cut\n", name);
        std::exit(1);
    }
    package.add(nextLocalId++, sprite);
    return sprite;
}

Material* samplePlanarSpriteMaterial(SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    shader->setName("Vireo/Sample Sprite");
    shader->setSource(String(kSamplePlanarSpriteShader));
    auto* material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
    material->setName("planar sprites");
    material->setShader(shader);
    package.add(nextLocalId++, shader);
    package.add(nextLocalId++, material);
    return material;
}

} // namespace

// The 2D physics scene in front of the player, in the plane 3.5 units before it: three crates that fall onto
// a static ground collider (the ground plane's surface is its top) and a board on a hinge to the world,
// whose motor the scene's script starts. Low enough that it stays below the horizon the screenshot test
// compares with the sky.
void sampleBuilderPlanarScene(SampleBuilderPackage& package, SampleScripts& scripts, int32_t& nextLocalId) {
    constexpr float kDepth = -3.5f;
    Entity* ground =
        sampleBuilderEntity("Planar Ground", Vector3{0.0f, -0.5f, kDepth}, nullptr, package, nextLocalId);
    auto* groundBox = static_cast<PlanarBoxCollider*>(sampleBuilderMake(PlanarBoxCollider::kClassId));
    groundBox->setSize(Vector2{8.0f, 1.0f});
    ground->attachComponent(groundBox);
    package.add(nextLocalId++, groundBox);
    Texture2D* sheet = samplePlanarSheet(package, nextLocalId);
    Sprite* crate = samplePlanarSprite("crate", sheet, 0, package, nextLocalId);
    Sprite* board = samplePlanarSprite("board", sheet, 1, package, nextLocalId);
    Material* material = samplePlanarSpriteMaterial(package, nextLocalId);
    // The sheet is the material's own texture as well as the one each renderer's block carries.
    material->setTexture(NameId(kSpriteMainTextureName).id, sheet);
    // A sprite scaled to a plank or a box, with a dynamic body and a box collider of the sprite's size.
    const auto body = [&](const char* name, Vector3 position, Vector3 scale, Sprite* sprite) {
        Entity* entity = sampleBuilderEntity(name, position, nullptr, package, nextLocalId);
        static_cast<Transform*>(entity->getTransform())->setLocalScale(scale);
        auto* renderer = static_cast<SpriteComponent*>(sampleBuilderMake(SpriteComponent::kClassId));
        entity->attachComponent(renderer);
        renderer->setMaterialCount(1);
        renderer->setMaterialAt(ObjectReference{material->getInstanceId()}, 0);
        renderer->setSprite(sprite->getInstanceId());
        auto* rigidBody = static_cast<PlanarRigidBody*>(sampleBuilderMake(PlanarRigidBody::kClassId));
        auto* collider = static_cast<PlanarBoxCollider*>(sampleBuilderMake(PlanarBoxCollider::kClassId));
        collider->setSize(Vector2{1.0f, 1.0f});
        entity->attachComponent(rigidBody);
        entity->attachComponent(collider);
        package.add(nextLocalId++, renderer);
        package.add(nextLocalId++, rigidBody);
        package.add(nextLocalId++, collider);
        return entity;
    };
    const Vector3 boxScale{0.4f, 0.4f, 0.4f};
    body("Falling Box 1", Vector3{-2.1f, 0.5f, kDepth}, boxScale, crate);
    body("Falling Box 2", Vector3{-1.9f, 1.1f, kDepth}, boxScale, crate);
    body("Falling Box 3", Vector3{-2.0f, 1.7f, kDepth}, boxScale, crate);
    // The plank turns about its centre, held there by the hinge's world anchor.
    const Vector3 pivot{2.0f, 1.0f, kDepth};
    Entity* plank = body("Hinge Plank", pivot, Vector3{1.2f, 0.15f, 0.15f}, board);
    auto* hinge = static_cast<PlanarHingeJoint*>(sampleBuilderMake(PlanarHingeJoint::kClassId));
    hinge->setConnectedAnchor(Vector2{pivot.x, pivot.y});
    plank->attachComponent(hinge);
    package.add(nextLocalId++, hinge);
    scripts.director("Planar Director", "PlanarScene", nextLocalId);
}

} // namespace vireo
