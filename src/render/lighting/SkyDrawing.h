#pragma once
// The sky: a camera that clears with the sky draws, before its scene's transparent objects, a cube around
// itself with the sky material, pinned to the far end of the depth range. The material is the camera's
// SkyMaterialOverride when that is enabled and has one, else the scene render settings' sky material. A
// sky shader of six passes draws one cube face per pass (each face with its own texture coordinates);
// any other draws the whole cube per pass with the direction from the camera as the texture coordinate
// (a cube-map lookup).

#include "core/objects/ObjectReference.h"
#include "serialize/ObjectTransfer.h"
#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

class Camera;
class Material;

class SkyMaterialOverride : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 45;
    static constexpr char kClassName[] = "SkyMaterialOverride";

    SkyMaterialOverride(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    Material* getMaterial() const;
    // Null clears it.
    void setMaterial(Material* value);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    ObjectReference material;
};

// Registers class 45 (class 8 first when missing).
void registerSkyMaterialOverrideClass();

// The sky cube's half size as a share of the camera's far plane, the share of the near plane the sky's
// projection starts at, and the depth the sky is pinned to (just inside the far end of the depth range).
inline constexpr float kSkyCubeFarShare = 0.5f;
inline constexpr float kSkyNearShare = 0.5f;
inline constexpr float kSkyFarDepth = 0.99999f;
// A stereo camera keeps its own projection: its cube's corners (at the square root of 3 times the half
// size) must stay inside the far plane.
inline constexpr float kSkyStereoDiagonalSquare = 3.0f;
inline constexpr float kSkyStereoFarShare = 0.99f;

// Draws the cube around the camera with every pass of the material; 0 when the material is null (nothing
// drawn, the device matrices untouched), else 1. The device matrices are put back afterwards.
int32_t drawCameraSky(Material* material, Camera& camera);

} // namespace vireo
