#pragma once
// The terrain module's classes: the terrain data asset (class 156), whose initialise and clean-up
// callbacks install and remove the terrain module service, and TerrainHelperComponent (class 193), a
// component without fields that, whenever its entity's unskinned renderer comes into a camera's view,
// writes the summed force-zone wind at the renderer's bounds (in the entity's local space) into the
// renderer's property block.

#include "world/entities/Component.h"

namespace vireo {

class TerrainHelperComponent : public Component {
public:
    static constexpr int32_t kClassId = 193;
    static constexpr char kClassName[] = "Wind";

    TerrainHelperComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

// The vector property the helper writes.
inline constexpr char kTerrainWindProperty[] = "_Wind";

// The terrain data class's callbacks (its initialise callback installs the module service).
void registerTerrainDataAssetCallbacks();
void registerTerrainHelperComponentClass();
void registerTerrainHelperComponentHandler();
// Both classes' callbacks: the terrain module's entry in the program's class registration list.
void registerTerrainModuleClasses();

} // namespace vireo
