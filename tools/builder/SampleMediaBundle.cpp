// The sample game's second scene, which reaches the game as a content bundle downloaded from a loopback
// server: a small striped tower with a banner, standing at the right of the ground behind the movie
// screen, low enough to stay under the horizon. The bundle
// is a streamed archive of three packages: its marker package (the bundle object), the scene's package
// (its look and its entities) and the scene's dependency package (an empty preload list). The game's
// script "BannerFetch" downloads it, mounts it and loads the scene additively in the background.

#include "SampleBuilder.h"

#include "core/names/NameId.h"
#include "core/strings/StringUtilities.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/Shader.h"
#include "gfx/textures/Texture2D.h"
#include "platform/ApplicationServices.h"
#include "resources/ContentBundle.h"
#include "resources/ContentBundleLoading.h"
#include "resources/PreloadList.h"
#include "support/PackageWriter.h"
#include "support/StreamedArchiveWriter.h"
#include "system/FileSystem.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cstdio>
#include <string>

namespace vireo {

namespace {

// The scene's name as the game's script loads it.
constexpr char kBannerSceneName[] = "Banner";
// Where the tower stands: the right of the ground, clear of the player, the screen and the walker's lane.
const Vector3 kBannerTowerPosition{5.6f, 0.0f, 2.5f};

String bannerPackagePath(const char* format) {
    String path;
    formatString(path, format, kBannerSceneName);
    return path;
}

// Red and white stripes, lit like the rest of the scene.
Material* bannerMaterial(SampleBuilderPackage& package, int32_t& nextLocalId) {
    auto* shader = static_cast<Shader*>(sampleBuilderMake(Shader::kClassId));
    shader->setName("Vireo/Lit Diffuse");
    shader->setSource(String(getLitShaderSource()));
    auto* texture = static_cast<Texture2D*>(sampleBuilderMake(Texture2D::kClassId));
    texture->setName("banner stripes");
    constexpr int32_t kSide = 4;
    texture->resize(kSide, kSide, kTextureFormatR8G8B8A8, false);
    ColorRGBA32 pixels[kSide * kSide];
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            pixels[y * kSide + x] =
                y % 2 == 0 ? ColorRGBA32{220, 40, 40, 255} : ColorRGBA32{240, 240, 240, 255};
        }
    }
    texture->setPixels32(0, pixels, kSide * kSide);
    texture->setFilterMode(0);
    auto* material = static_cast<Material*>(sampleBuilderMake(Material::kClassId));
    material->setName("banner");
    material->setShader(shader);
    material->setTexture(NameId("albedo").id, texture);
    package.add(nextLocalId++, shader);
    package.add(nextLocalId++, texture);
    package.add(nextLocalId++, material);
    return material;
}

// The scene's objects: the tower (a thin box), a cube on top and the banner (a flat box) at its side.
DynamicArray<uint8_t> bannerScenePackage() {
    SampleBuilderPackage scene;
    int32_t nextLocalId = 1;
    Material* material = bannerMaterial(scene, nextLocalId);
    Entity* tower = sampleBuilderEntity("Banner Tower", kBannerTowerPosition + Vector3{0.0f, 0.4f, 0.0f},
                                        nullptr, scene, nextLocalId);
    static_cast<Transform*>(tower->getTransform())->setLocalScale(Vector3{0.25f, 0.8f, 0.25f});
    sampleBuilderMeshOn(tower, PrimitiveMeshShape::kCube, material, scene, nextLocalId);
    Entity* top = sampleBuilderEntity("Banner Top", kBannerTowerPosition + Vector3{0.0f, 0.9f, 0.0f}, nullptr,
                                      scene, nextLocalId);
    static_cast<Transform*>(top->getTransform())->setLocalScale(Vector3{0.4f, 0.2f, 0.4f});
    sampleBuilderMeshOn(top, PrimitiveMeshShape::kCube, material, scene, nextLocalId);
    Entity* flag = sampleBuilderEntity("Banner Flag", kBannerTowerPosition + Vector3{0.45f, 0.6f, 0.0f},
                                       nullptr, scene, nextLocalId);
    static_cast<Transform*>(flag->getTransform())->setLocalScale(Vector3{0.65f, 0.4f, 0.03f});
    sampleBuilderMeshOn(flag, PrimitiveMeshShape::kCube, material, scene, nextLocalId);
    scene.markEntitiesActive();
    return scene.bytes();
}

DynamicArray<uint8_t> bannerDependencyPackage() {
    SampleBuilderPackage shared;
    auto* preload = static_cast<PreloadList*>(sampleBuilderMake(PreloadList::kClassId));
    preload->setName("banner scene");
    shared.add(1, preload);
    return shared.bytes();
}

// The bundle object: nothing named in its container (the game loads its scene, not its assets), built for
// this runtime.
DynamicArray<uint8_t> bannerMarkerPackage() {
    SampleBuilderPackage marker;
    auto* bundle = static_cast<ContentBundle*>(sampleBuilderMake(ContentBundle::kClassId));
    bundle->setName("banner");
    bundle->runtimeCompatibility = 1;
    marker.add(1, bundle);
    return marker.bytes();
}

} // namespace

bool sampleBuilderBannerBundle(const std::string& folder) {
    String markerPath(kBundleMarkerPrefixMain);
    markerPath += kBannerSceneName;
    const String scenePath = bannerPackagePath(kBundleScenePackageFormat);
    const String dependencyPath = bannerPackagePath(kBundleSceneDependencyFormat);
    const DynamicArray<uint8_t> marker = bannerMarkerPackage();
    const DynamicArray<uint8_t> scene = bannerScenePackage();
    const DynamicArray<uint8_t> shared = bannerDependencyPackage();
    StreamedArchiveWriter archive;
    archive.fileAlignment = kBundlePackageAlignment;
    // The marker package first: the bundle object is looked for in the first package.
    archive.addFile(markerPath.c_str(), marker.data(), static_cast<uint32_t>(marker.size()));
    archive.addFile(scenePath.c_str(), scene.data(), static_cast<uint32_t>(scene.size()));
    archive.addFile(dependencyPath.c_str(), shared.data(), static_cast<uint32_t>(shared.size()));
    const std::string servedFolder = folder + "/" + kSampleServedFolderName;
    const std::string path = servedFolder + "/" + kSampleBannerBundleName;
    if (!createDirectoryWithParents(servedFolder) ||
        !writePackageBytesToFile(archive.write(), path.c_str())) {
        std::fprintf(stderr, "vireo_sample_builder: the content bundle '%s' cannot be written\n",
                     path.c_str());
        return false;
    }
    return true;
}

void sampleBuilderBannerFetch(SampleScripts& scripts, int32_t& nextLocalId) {
    scripts.director("Banner Fetch", "BannerFetch", nextLocalId);
}

} // namespace vireo
