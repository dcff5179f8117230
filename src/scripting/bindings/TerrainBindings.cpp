// Terrains as scripts reach them. The terrain component is a script component of the engine assembly that
// holds its native record (a TerrainRuntime) as a pointer-sized handle: it makes the record, registers it
// while enabled, passes it the terrain data's change messages and destroys it with itself. The record
// calls take that handle unchecked, as the component only passes its own live record. The terrain data
// calls take the managed terrain data object, resolved as class 156 (a null or dead one raises the
// null-reference exception): its grid, heights, sway and tint values, layers, weights and base texture,
// and a copy of its placed instances. Height regions cross as two-dimensional float arrays of rows of
// samples, 0 to 1 of the grid's height. Texture layers cross as arrays of objects of the engine's layer
// class, instances as arrays of the 36-byte instance structure.

#include "scripting/bindings/TerrainBindings.h"

#include "core/memory/MemoryManager.h"
#include "gfx/shaders/Material.h"
#include "gfx/textures/Texture2D.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/TerrainModuleInterface.h"
#include "render/TunableForce.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"
#include "terrain/TerrainModule.h"
#include "terrain/render/TerrainRuntime.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

// Name of the managed component class, used to tell the terrain component from the other script
// components on an entity. A rename on the script side has to be repeated here, or the current and
// registered terrains come back as null.
inline constexpr char kTerrainScriptClassName[] = "Terrain";
// This name and the three after it are looked up through terrainEngineClass when an array is made
// for scripts; if the class is not found, the getter returns null instead of an array.
inline constexpr char kTerrainLayerScriptClassName[] = "TerrainTextureLayer";
inline constexpr char kTerrainInstanceScriptClassName[] = "TerrainInstance";
inline constexpr char kTerrainTreePrototypeScriptClassName[] = "TreePrototype";
inline constexpr char kTerrainDetailPrototypeScriptClassName[] = "DetailPrototype";

// ---- the terrain component's record ----

TerrainRuntime* terrainBindingCreateRecord(ManagedObject* component) {
    // Resolving by the script component class makes the static cast valid; the record is then
    // built for the entity that carries the component.
    auto* script = static_cast<ScriptComponent*>(resolveBindingReceiver(component, kScriptComponentClassId));
    // The managed component owns the returned record and has to hand it back through
    // DestroyRecord. The memory label given here must be the one used there.
    return VIREO_NEW(TerrainRuntime, kMemLabelTerrain, script->getEntity());
}

// A null handle is accepted, so a component whose record was not made can still run its
// destruction. Nothing is unregistered here explicitly; that is a call of its own.
void terrainBindingDestroyRecord(TerrainRuntime* record) {
    if (record != nullptr) {
        VIREO_DELETE(record, kMemLabelTerrain);
    }
}

// Enables a record in two steps: it first becomes a user of its terrain data, then enters the
// module's list of terrains. Without a terrain module the second step is left out and the first
// still holds.
void terrainBindingRegister(TerrainRuntime* record) {
    record->registerAsUser();
    if (TerrainModuleInterface* module = getTerrainModuleInterface()) {
        module->addTerrain(record);
    }
}

// Undoes the registration in the opposite order: the record leaves the module's list first, so it
// can no longer be found there while its remaining ties are taken down.
void terrainBindingUnregister(TerrainRuntime* record) {
    if (TerrainModuleInterface* module = getTerrainModuleInterface()) {
        module->removeTerrain(record);
    }
    record->unregisterAsUser();
    // The per-camera entries go as well, so a disabled terrain does not keep them; the record
    // itself stays alive and can be registered again.
    record->destroyCameraEntries();
}

// The terrain component (a script component of the engine's terrain class) on the record's entity.
ManagedObject* terrainBindingComponentOf(const TerrainRuntime* record) {
    // Both cases occur with callers here: the module may have no current terrain, and a record may
    // stand without an entity.
    if (record == nullptr || record->entity == nullptr) {
        return nullptr;
    }
    ScriptManager* scripts = getScriptManager();
    ManagedClass* terrainClass =
        scripts != nullptr ? scripts->findEngineNamespaceClass(kTerrainScriptClassName, true) : nullptr;
    // Without the class there is nothing to compare against, so the search ends before the
    // components are walked.
    if (terrainClass == nullptr) {
        return nullptr;
    }
    Entity& entity = *record->entity;
    // The first matching component is returned, so a second terrain component on the same entity
    // would not be reached by this search.
    for (size_t k = 0; k < entity.getComponentCount(); ++k) {
        Component* component = entity.getComponentAt(k);
        // The class id test has to come before the cast below, since an entity also carries
        // components that are not script components.
        if (component == nullptr || !isDerivedFrom(component->getClassIdBits(), kScriptComponentClassId)) {
            continue;
        }
        auto* script = static_cast<ScriptComponent*>(component);
        // The classes are compared by identity, so a component whose script class merely derives
        // from the terrain class does not match.
        if (script->scriptClass() == terrainClass) {
            return bindingWrapperResult(script);
        }
    }
    // An entity that no longer has its terrain component gives null, which callers pass on to the
    // script.
    return nullptr;
}

// Null covers two situations alike: no terrain module, and a module without a current terrain. The
// record itself is not exposed; the script gets the component that owns it.
ManagedObject* terrainBindingCurrentTerrain() {
    TerrainModuleInterface* module = getTerrainModuleInterface();
    return module != nullptr ? terrainBindingComponentOf(module->getCurrentTerrain()) : nullptr;
}

ManagedArray* terrainBindingAllTerrains() {
    TerrainModuleInterface* module = getTerrainModuleInterface();
    ScriptManager* scripts = getScriptManager();
    ManagedClass* terrainClass =
        scripts != nullptr ? scripts->findEngineNamespaceClass(kTerrainScriptClassName, true) : nullptr;
    // A missing class gives null and not an empty array, because an array needs its element class.
    // A missing module, by contrast, gives an empty array.
    if (terrainClass == nullptr) {
        return nullptr;
    }
    // The registry is copied first: making wrappers may run script code.
    DynamicArray<TerrainRuntime*> records(kMemLabelTemp);
    if (module != nullptr) {
        records = module->getTerrains();
    }
    // The elements are references, hence the pointer size; the array has one slot for each record
    // in the copy.
    ManagedArray* array = newManagedArray(terrainClass, static_cast<int32_t>(sizeof(void*)), records.size());
    if (array == nullptr) {
        return nullptr;
    }
    for (size_t k = 0; k < records.size(); ++k) {
        // A record without a terrain component gives null, and the null is stored, so the array
        // keeps the length and order of the registry. Scripts have to expect null elements.
        ManagedObject* element = terrainBindingComponentOf(records[k]);
        // The address of the pointer variable is copied from, so the slot receives the reference
        // itself and not the object's contents.
        std::memcpy(managedArrayElementAddress(array, k, sizeof(void*)), &element, sizeof(void*));
    }
    return array;
}

// A script component that is still to be loaded is loaded now; one already at hand, or an invalid object,
// is left as it is.
void terrainBindingLoadScriptComponent(ManagedObject* object) {
    // A null object is caught before the wrapper cast, and a wrapper that already has its native
    // object needs no work.
    ScriptWrapper* wrapper = object != nullptr ? asScriptWrapper(object) : nullptr;
    if (wrapper == nullptr || wrapper->cachedObject != nullptr) {
        return;
    }
    // An id of 0 names no object, so there is nothing that could be loaded.
    const int32_t id = getScriptWrapperInstanceId(wrapper);
    if (id != 0) {
        (void)ObjectReference::resolveChecked(id, kScriptComponentClassId);
    }
}

// ---- record settings ----

// A setting read and written as stored.
template <auto Field> struct TerrainRecordField;
// The specialization takes the field's type apart from the member pointer, so one template serves
// integer and float settings. The primary template stays undefined, and a member pointer of
// another class fails to compile. Both functions are static, which lets their addresses go into
// the binding table as plain functions with the record first.
template <typename T, T TerrainRuntime::*Field> struct TerrainRecordField<Field> {
    static T get(TerrainRuntime* record) { return record->*Field; }
    static void set(TerrainRuntime* record, T value) { record->*Field = value; }
};

// Turns a stored byte into the boolean form scripts expect: a stored 2 counts as true, just as 1
// does.
template <uint8_t TerrainRuntime::*Field> uint8_t terrainBindingFlag(TerrainRuntime* record) {
    return bindingBoolResult(record->*Field != 0);
}

// The managed boolean arrives widened to 32 bits and is reduced to exactly 0 or 1 before it is
// stored, so the record's flag bytes keep one form of true.
template <uint8_t TerrainRuntime::*Field> void terrainBindingSetFlag(TerrainRuntime* record, uint32_t value) {
    record->*Field = bindingBoolArgument(value) ? 1 : 0;
}

// Goes through the record's own setter instead of storing the field as the template does, so
// whatever the setter does along with the change is kept. The getter in the table still reads the
// field directly.
void terrainBindingSetDetailDensity(TerrainRuntime* record, float value) {
    record->setDetailDensity(value);
}

// Also routed through the record's setter, with a direct field read as its counterpart.
void terrainBindingSetLightmapIndex(TerrainRuntime* record, int32_t value) {
    record->setLightmapIndex(value);
}

// The stored lightmap size is kept as it was.
void terrainBindingSetLightmapSize(TerrainRuntime*, int32_t) {}

// The record keeps a reference by id; it is resolved at the time of the call, and the script gets
// the wrapper of whatever object it leads to.
ManagedObject* terrainBindingTerrainData(TerrainRuntime* record) {
    return bindingWrapperResult(record->resolveTerrainData());
}

// The wrapper's instance id, stored without resolving it.
void terrainBindingSetTerrainData(TerrainRuntime* record, ManagedObject* data) {
    // Unlike the material setter below, the class is not checked here. A null object stores 0,
    // which means no terrain data.
    record->terrainData.instanceId = data != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(data)) : 0;
}

// The reference is resolved with the material class as its check before a wrapper is made.
ManagedObject* terrainBindingMaterial(TerrainRuntime* record) {
    return bindingWrapperResult(record->material.resolveChecked(Material::kClassId));
}

// The argument is resolved to a native material first, so a null one, or one that does not
// resolve, clears the reference with id 0.
void terrainBindingSetMaterial(TerrainRuntime* record, ManagedObject* material) {
    Object* native = resolveBindingArgument(material, Material::kClassId);
    record->material.instanceId = native != nullptr ? native->getInstanceId() : 0;
}

// ---- record actions ----

float terrainBindingSampleHeight(TerrainRuntime* record, const Vector3* point) {
    // Structures cross by pointer in these bindings, here a three-part point that the record takes
    // as separate coordinates.
    return record->sampleHeight(point->x, point->y, point->z);
}

// Height writes that were made with the delayed detail option are followed by this call on the
// record, which does the work in its own method.
void terrainBindingApplyHeightChanges(TerrainRuntime* record) {
    record->applyHeightChanges();
}

// The order is negative x, positive z, positive x, negative z. The four share one type, so swapped
// arguments would compile without a warning; the managed declaration has to keep this order.
void terrainBindingSetNeighbours(TerrainRuntime* record, TerrainRuntime* negX, TerrainRuntime* posZ,
                                 TerrainRuntime* posX, TerrainRuntime* negZ) {
    record->setNeighbours(negX, posZ, posX, negZ);
}

// The position is written to the caller's structure and not returned, so the managed side has to
// pass storage for a whole vector.
void terrainBindingPosition(TerrainRuntime* record, Vector3* out) {
    record->getWorldPosition(*out);
}

// Drops the per-camera entries as unregistering does, but leaves the record registered.
void terrainBindingFlushRenderers(TerrainRuntime* record) {
    record->destroyCameraEntries();
}

// The mask of what changed is handed on unaltered; its bits are interpreted by the record.
void terrainBindingDataChanged(TerrainRuntime* record, int32_t mask) {
    record->onTerrainDataChanged(mask);
}

// ---- terrain data ----

TerrainDataAsset* terrainDataSelf(ManagedObject* self) {
    // The single entry point for terrain data receivers. It resolves the object on each call, so
    // the functions below keep no native pointer between calls.
    return resolveBindingReceiver<TerrainDataAsset>(self);
}

// A new terrain data for a script's new managed object: a 33 x 33 grid, the object its wrapper.
void terrainDataBindingCreate(ManagedObject* self) {
    // The new object is made without a given instance id (0) and is registered, so it can be found
    // by id like other objects.
    auto* data = static_cast<TerrainDataAsset*>(
        produceObject(TerrainDataAsset::kClassId, 0, kMemLabelDefault, kCreateRegistered));
    // If no object could be made, the managed object stays without a native one behind it.
    if (data == nullptr) {
        return;
    }
    // The order matters: reset puts the members into their starting state, and setting resolution
    // 0 then leaves the smallest grid, the 33 x 33 one.
    data->reset();
    data->heightGrid.setResolution(0);
    // The wrapper is bound last, when the data is already set up, so scripts cannot reach a
    // half-made object through it.
    bindScriptWrapper(asScriptWrapper(self), data);
}

// The receiver is resolved before the entity, so a dead terrain data object raises before the
// argument is looked at.
uint8_t terrainDataBindingHasUser(ManagedObject* self, ManagedObject* entity) {
    TerrainDataAsset* data = terrainDataSelf(self);
    return bindingBoolResult(data->hasUser(resolveBindingArgument<Entity>(entity)));
}

// An entity that is null or does not resolve is ignored without an error, and the list of users
// stays as it was.
void terrainDataBindingAddUser(ManagedObject* self, ManagedObject* entity) {
    TerrainDataAsset* data = terrainDataSelf(self);
    if (Entity* user = resolveBindingArgument<Entity>(entity)) {
        data->addUser(user);
    }
}

// The counterpart of adding, with the same treatment of an entity that does not resolve.
void terrainDataBindingRemoveUser(ManagedObject* self, ManagedObject* entity) {
    TerrainDataAsset* data = terrainDataSelf(self);
    if (Entity* user = resolveBindingArgument<Entity>(entity)) {
        data->removeUser(user);
    }
}

// The height grid holds the material reference, so it is resolved from there and not from the
// asset itself.
ManagedObject* terrainDataBindingPhysicsMaterial(ManagedObject* self) {
    return bindingWrapperResult(terrainDataSelf(self)->heightGrid.physicsMaterial.resolve());
}

// The id is taken from the wrapper without resolving the material, and null gives id 0. It goes
// through the grid's setter, which leaves it to the grid to react to the change.
void terrainDataBindingSetPhysicsMaterial(ManagedObject* self, ManagedObject* material) {
    TerrainDataAsset* data = terrainDataSelf(self);
    data->heightGrid.setPhysicsMaterial(
        material != nullptr ? getScriptWrapperInstanceId(asScriptWrapper(material)) : 0);
}

// A count of samples along x, not a distance; the world size is read separately.
int32_t terrainDataBindingWidth(ManagedObject* self) {
    return terrainDataSelf(self)->heightGrid.width;
}

// The count of samples along the grid's second axis. The height queries below also use it as the
// step from one x column to the next.
int32_t terrainDataBindingHeight(ManagedObject* self) {
    return terrainDataSelf(self)->heightGrid.height;
}

// The value is passed on as the script gave it; adjusting it is left to the grid.
void terrainDataBindingSetResolution(ManagedObject* self, int32_t resolution) {
    terrainDataSelf(self)->heightGrid.setResolution(resolution);
}

// The grid's stored scale, in contrast to the size below, which the grid works out when asked.
void terrainDataBindingScale(ManagedObject* self, Vector3* out) {
    *out = terrainDataSelf(self)->heightGrid.scale;
}

// Computed by the grid for the call, so it follows the present resolution and scale.
void terrainDataBindingSize(ManagedObject* self, Vector3* out) {
    *out = terrainDataSelf(self)->heightGrid.getWorldSize();
}

// Takes a world size, the same quantity the size query returns, and leaves it to the grid to store
// it in its own form.
void terrainDataBindingSetSize(ManagedObject* self, const Vector3* size) {
    terrainDataSelf(self)->heightGrid.setSize(*size);
}

// Takes whole sample indices and reads one sample; the interpolated query below takes fractional
// positions.
float terrainDataBindingSample(ManagedObject* self, int32_t x, int32_t y) {
    return terrainDataSelf(self)->heightGrid.getHeight(x, y);
}

// Works from a fractional position, so a result can lie between neighbouring samples.
float terrainDataBindingInterpolatedHeight(ManagedObject* self, float u, float v) {
    return terrainDataSelf(self)->heightGrid.getInterpolatedHeight(u, v);
}

// countY rows of countX samples from (x, y), each over the full-scale count; the region must lie inside
// the grid.
ManagedArray* terrainDataBindingHeights(ManagedObject* self, int32_t x, int32_t y, int32_t countX,
                                        int32_t countY) {
    // The grid is held by reference, so the bounds tested and the samples read below belong to the
    // same object.
    const TerrainHeightGrid& grid = terrainDataSelf(self)->heightGrid;
    // The ends are computed in 64 bits: an x of 2147483647 with a count of 1 gives 2147483648,
    // which 32 bits could not hold.
    const int64_t endX = int64_t{x} + countX;
    const int64_t endY = int64_t{y} + countY;
    // The ends are exclusive. On a 33 x 33 grid, x = 30 with countX = 3 ends at 33 and passes,
    // while countX = 4 ends at 34 and raises. A count of 0 is allowed and gives an empty array.
    if (x < 0 || y < 0 || countX < 0 || countY < 0 || endX > grid.width || endY > grid.height) {
        raiseArgumentError("TerrainData.GetHeights: the region (%d, %d) of %d x %d samples is not inside the "
                           "%d x %d grid",
                           x, y, countX, countY, grid.width, grid.height);
    }
    // The holder supplies the managed float class; without it no typed array can be made and the
    // script gets null.
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr) {
        return nullptr;
    }
    // The first dimension is y and the second x, so a script indexes the result as [row, column].
    ManagedArray* array = newManagedArray2D(holder->commonClasses().singleClass, sizeof(float),
                                            static_cast<uintptr_t>(countY), static_cast<uintptr_t>(countX));
    if (array == nullptr) {
        return nullptr;
    }
    // The address of element 0 is enough for the whole array, because its rows lie one after
    // another in memory.
    const auto* samples = reinterpret_cast<float*>(managedArrayElementAddress(array, 0, sizeof(float)));
    auto* out = const_cast<float*>(samples);
    for (int32_t j = 0; j < countY; ++j) {
        for (int32_t i = 0; i < countX; ++i) {
            // The grid stores its samples column by column: those with equal x are neighbours. On
            // a 33 x 33 grid, x = 2, y = 5, i = 1, j = 0 reads index 3 * 33 + 5 = 104.
            const size_t index =
                static_cast<size_t>(x + i) * static_cast<size_t>(grid.height) + static_cast<size_t>(y + j);
            // The output runs the other way, row by row, so copying blocks of memory would
            // transpose the region. The division maps a full-scale sample to 1.
            out[static_cast<size_t>(j) * static_cast<size_t>(countX) + static_cast<size_t>(i)] =
                static_cast<float>(grid.heights[index]) / static_cast<float>(kHeightGridFullScale);
        }
    }
    return array;
}

// The array must hold the countY rows of countX values it stands for; the grid clips the region.
void terrainDataWriteHeights(ManagedObject* self, int32_t x, int32_t y, int32_t countX, int32_t countY,
                             ManagedArray* values, bool delay) {
    // The receiver is resolved first, so a dead terrain data object raises before the array is
    // examined.
    TerrainDataAsset* data = terrainDataSelf(self);
    if (values == nullptr) {
        raiseNullReferenceErrorWithMessage("TerrainData.SetHeights: no height array");
    }
    // The product is formed in 64 bits; 65536 x 65536 samples would wrap to 0 in 32 bits and then
    // seem to fit an array of any length.
    const int64_t needed = int64_t{countX} * int64_t{countY};
    // The signs are tested on their own because two negative counts give a positive product: -2 x
    // -3 would ask for 6 values. An array longer than needed is accepted, and the values past the
    // needed count are not part of the region.
    if (countX < 0 || countY < 0 || int64_t{managedArrayLength(values)} < needed) {
        raiseArgumentError("TerrainData.SetHeights: %d x %d samples do not fit an array of %u", countX,
                           countY, managedArrayLength(values));
    }
    // The length counts elements over both dimensions, and the grid reads them as one run of
    // floats starting at element 0.
    const auto* samples =
        reinterpret_cast<const float*>(managedArrayElementAddress(values, 0, sizeof(float)));
    // The delay flag is handed to the grid, which decides what to postpone; nothing is postponed
    // here.
    data->heightGrid.setHeights(x, y, countX, countY, samples, delay);
}

// The ordinary write, with nothing put off.
void terrainDataBindingSetHeights(ManagedObject* self, int32_t x, int32_t y, int32_t countX, int32_t countY,
                                  ManagedArray* values) {
    terrainDataWriteHeights(self, x, y, countX, countY, values, false);
}

// Takes the same arguments and makes the same checks as the ordinary write; the flag is the single
// difference.
void terrainDataBindingSetHeightsDelayLod(ManagedObject* self, int32_t x, int32_t y, int32_t countX,
                                          int32_t countY, ManagedArray* values) {
    terrainDataWriteHeights(self, x, y, countX, countY, values, true);
}

// Takes the same kind of fractional position as the interpolated height.
float terrainDataBindingSteepness(ManagedObject* self, float u, float v) {
    return terrainDataSelf(self)->heightGrid.getSteepness(u, v);
}

// The normal is returned by value from the grid and copied to the caller's structure.
void terrainDataBindingInterpolatedNormal(ManagedObject* self, float u, float v, Vector3* out) {
    *out = terrainDataSelf(self)->heightGrid.getInterpolatedNormal(u, v);
}

// Needs no terrain data object, so a script can learn which resolution a request is rounded to
// before it changes a grid.
int32_t terrainDataBindingRoundedResolution(int32_t resolution) {
    return roundHeightGridResolution(resolution);
}

// One function per sway field, chosen by a member pointer at compile time, which gives the binding
// table a separate address for each. The table binds these as getters.
template <float TerrainDetailLayers::*Field> float terrainDataBindingSway(ManagedObject* self) {
    return terrainDataSelf(self)->detailLayers.*Field;
}

// Copies the whole colour to the caller's storage, alpha included.
void terrainDataBindingTint(ManagedObject* self, ColorRGBA* out) {
    *out = terrainDataSelf(self)->detailLayers.tintColor;
}

// Replaces the stored colour as a whole; changing one channel means reading the tint first and
// writing it back. The value is stored as given, with no clamping.
void terrainDataBindingSetTint(ManagedObject* self, const ColorRGBA* value) {
    terrainDataSelf(self)->detailLayers.tintColor = *value;
}

// This count is also the length of the third dimension of the weight arrays below.
int32_t terrainDataBindingLayerCount(ManagedObject* self) {
    return static_cast<int32_t>(terrainDataSelf(self)->textureLayers.layers.size());
}

// The count bounds the index that GetWeightTexture accepts, and it is separate from the number of
// layers.
int32_t terrainDataBindingWeightTextureCount(ManagedObject* self) {
    return static_cast<int32_t>(terrainDataSelf(self)->textureLayers.weightTextures.size());
}

ManagedObject* terrainDataBindingWeightTexture(ManagedObject* self, int32_t index) {
    const TerrainTextureLayers& layers = terrainDataSelf(self)->textureLayers;
    // The negative test comes first, since the cast to an unsigned size would turn -1 into a huge
    // number. With two weight textures, indices 0 and 1 pass and 2 raises.
    if (index < 0 || static_cast<size_t>(index) >= layers.weightTextures.size()) {
        raiseArgumentError("TerrainData.GetWeightTexture: index %d is not below the %u weight textures",
                           index, static_cast<uint32_t>(layers.weightTextures.size()));
    }
    // The layers return a native texture, and the script receives its wrapper.
    return bindingWrapperResult(layers.getWeightTexture(index));
}

ManagedArray* terrainDataBindingWeights(ManagedObject* self, int32_t x, int32_t y, int32_t width,
                                        int32_t height) {
    // Refused before the conversions to unsigned sizes below, where a negative count would become
    // an enormous dimension. A size of 0 is allowed.
    if (x < 0 || y < 0 || width < 0 || height < 0) {
        raiseArgumentError("TerrainData.GetWeights: the region (%d, %d) of %d x %d has a negative part", x, y,
                           width, height);
    }
    const TerrainTextureLayers& layers = terrainDataSelf(self)->textureLayers;
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr) {
        return nullptr;
    }
    // The dimensions are row, column and layer, so the weights of one cell lie side by side. For 4
    // x 2 cells of 3 layers the array is [2, 4, 3] and holds 24 values.
    ManagedArray* array =
        newManagedArray3D(holder->commonClasses().singleClass, sizeof(float), static_cast<uintptr_t>(height),
                          static_cast<uintptr_t>(width), layers.layers.size());
    if (array == nullptr) {
        return nullptr;
    }
    // The weights are written straight into the managed array, with no buffer between; the
    // dimensions above have to match the order in which the layers write.
    layers.getWeights(x, y, width, height,
                      reinterpret_cast<float*>(managedArrayElementAddress(array, 0, sizeof(float))));
    return array;
}

void terrainDataBindingSetWeights(ManagedObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                  ManagedArray* values) {
    // The layers are fetched before the array test because their count is needed to work out the
    // expected length.
    TerrainTextureLayers& layers = terrainDataSelf(self)->textureLayers;
    if (values == nullptr) {
        raiseNullReferenceErrorWithMessage("TerrainData.SetWeights: no weight array");
    }
    // The layer count is that of the terrain data at this moment, so a script that changes both
    // has to set the layers before the weights.
    const int64_t needed = int64_t{width} * int64_t{height} * static_cast<int64_t>(layers.layers.size());
    // The length must match exactly, unlike SetHeights, which accepts a longer array: 4 x 2 cells
    // of 3 layers take 24 values and neither 23 nor 25. The sign tests are needed since two
    // negative sizes would give a positive product.
    if (width < 0 || height < 0 || int64_t{managedArrayLength(values)} != needed) {
        raiseArgumentError("TerrainData.SetWeights: %d x %d cells of %u layers do not match an array of %u",
                           width, height, static_cast<uint32_t>(layers.layers.size()),
                           managedArrayLength(values));
    }
    // The values are read in the order GetWeights produces, so an array obtained there can be
    // changed and passed back.
    layers.setWeights(x, y, width, height,
                      reinterpret_cast<const float*>(managedArrayElementAddress(values, 0, sizeof(float))));
}

int32_t terrainDataBindingWeightResolution(ManagedObject* self) {
    return terrainDataSelf(self)->textureLayers.weightTextureResolution;
}

// Goes through the layers' method and not the field, because the weight textures depend on the
// resolution as well as the stored number.
void terrainDataBindingSetWeightResolution(ManagedObject* self, int32_t resolution) {
    terrainDataSelf(self)->textureLayers.setWeightTextureResolution(resolution);
}

int32_t terrainDataBindingBaseResolution(ManagedObject* self) {
    return terrainDataSelf(self)->textureLayers.baseTextureResolution;
}

// Set through the layers for the same reason: a base texture made for the earlier resolution is
// theirs to deal with.
void terrainDataBindingSetBaseResolution(ManagedObject* self, int32_t resolution) {
    terrainDataSelf(self)->textureLayers.setBaseTextureResolution(resolution);
}

// Does its work when the dirty mark is set, and passes the layers' answer back to the script.
uint8_t terrainDataBindingRebuildBaseTexture(ManagedObject* self) {
    return bindingBoolResult(terrainDataSelf(self)->textureLayers.rebuildBaseTextureIfDirty());
}

// Sets or clears the mark without rebuilding anything. True asks for work at the next
// RebuildBaseTexture, and false withdraws a request that is still waiting.
void terrainDataBindingMarkBaseTexture(ManagedObject* self, uint32_t value) {
    terrainDataSelf(self)->textureLayers.baseTextureDirty = bindingBoolArgument(value) ? 1 : 0;
}

// ---- texture layers and instances as scripts exchange them ----

// The fields of a managed texture layer, after the object header: the wrappers of the two textures, then
// the tile size and offset.
struct TerrainTextureLayerScriptData {
    // The order and types of these members mirror the managed class field by field. They are read
    // through a cast, so a field added or moved on one side alone would shift the values after it.
    ManagedObject* texture;
    ManagedObject* secondTexture;
    Vector2 tileSize;
    Vector2 tileOffset;
};

// Skips the object header to reach the first field. The caller must pass a non-null object of the
// layer class, as nothing is checked here.
TerrainTextureLayerScriptData* terrainLayerScriptFields(ManagedObject* object) {
    return reinterpret_cast<TerrainTextureLayerScriptData*>(reinterpret_cast<char*>(object) +
                                                            kManagedObjectHeaderSize);
}

// An id of 0 means no texture and becomes null without a lookup; other ids are resolved with the
// texture class as their check.
ManagedObject* terrainLayerTextureWrapper(const ObjectReference& texture) {
    return texture.instanceId != 0 ? bindingWrapperResult(texture.resolveChecked(Texture2D::kClassId))
                                   : nullptr;
}

// A texture wrapper as the layer keeps it: the id of a live 2D texture, else 0.
int32_t terrainLayerTextureId(ManagedObject* wrapper) {
    // The class is tested again on the resolved object, so the stored id belongs to a 2D texture
    // or is 0. A wrong or missing texture therefore leaves the layer without one and raises
    // nothing.
    Object* texture = resolveBindingArgument(wrapper, Texture2D::kClassId);
    return texture != nullptr && isDerivedFrom(texture->getClassIdBits(), Texture2D::kClassId)
               ? texture->getInstanceId()
               : 0;
}

// Can create managed wrappers for the two textures, which is why the caller runs it before it
// makes the element.
void terrainLayerToScriptData(const TerrainTextureLayer& layer, TerrainTextureLayerScriptData& out) {
    out.texture = terrainLayerTextureWrapper(layer.texture);
    out.secondTexture = terrainLayerTextureWrapper(layer.secondTexture);
    out.tileSize = layer.tileSize;
    out.tileOffset = layer.tileOffset;
}

// The reverse direction: wrappers become ids, so the native layer holds no managed reference. The
// tile values are copied without a range check.
void terrainLayerFromScriptData(const TerrainTextureLayerScriptData& data, TerrainTextureLayer& out) {
    out.texture.instanceId = terrainLayerTextureId(data.texture);
    out.secondTexture.instanceId = terrainLayerTextureId(data.secondTexture);
    out.tileSize = data.tileSize;
    out.tileOffset = data.tileOffset;
}

// Finds a class by name in the engine's assembly and namespace, through a cache of classes. Null
// means it was not found, which the callers test before they make an array.
ManagedClass* terrainEngineClass(const char* name) {
    return findCachedClass(name, kEngineScriptAssemblyName, kEngineScriptNamespace);
}

ManagedArray* terrainDataBindingTextureLayers(ManagedObject* self) {
    const DynamicArray<TerrainTextureLayer>& layers = terrainDataSelf(self)->textureLayers.layers;
    ManagedClass* layerClass = terrainEngineClass(kTerrainLayerScriptClassName);
    // A missing class leaves the array null, and the loop below then does nothing, so the script
    // gets null.
    ManagedArray* array =
        layerClass != nullptr ? newManagedArray(layerClass, sizeof(void*), layers.size()) : nullptr;
    // The array test is part of the loop condition, so a failed allocation falls through to the
    // return. No layers give an empty array.
    for (size_t i = 0; array != nullptr && i < layers.size(); ++i) {
        // The wrappers are made before the element, which then only takes their values.
        TerrainTextureLayerScriptData data{};
        // Filled from zeroed data, which is copied into the element as one block.
        terrainLayerToScriptData(layers[i], data);
        ManagedObject* element = newManagedObject(layerClass);
        // If an element could not be made, its slot stays null and the remaining layers are still
        // delivered in their own places.
        if (element == nullptr) {
            continue;
        }
        *terrainLayerScriptFields(element) = data;
        // References are stored through the array helper and not by a plain memory copy.
        setManagedArrayElementRef(array, i, element);
    }
    return array;
}

// Every element is checked before anything is made or touched: a null element raises, naming its index,
// and changes nothing; a null array stands for no layers.
void terrainDataBindingSetTextureLayers(ManagedObject* self, ManagedArray* values) {
    // A null array takes the same path as an empty one: both loops are skipped and an empty list
    // is set.
    const uint32_t count = values != nullptr ? managedArrayLength(values) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (getManagedArrayElementRef(values, i) == nullptr) {
            raiseNullReferenceErrorWithMessage("TerrainData.TextureLayers: the layer at index %u is null", i);
        }
    }
    // The receiver is resolved after the element check, so with a null element and a dead terrain
    // data object the null element is what gets reported.
    TerrainDataAsset* data = terrainDataSelf(self);
    // The layers are converted into a temporary list, so the terrain data keeps its present layers
    // until the new list is complete.
    DynamicArray<TerrainTextureLayer> layers(kMemLabelTemp);
    layers.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The first loop has already ruled out null elements, which the direct field access here
        // depends on.
        terrainLayerFromScriptData(*terrainLayerScriptFields(getManagedArrayElementRef(values, i)),
                                   layers[i]);
    }
    // The list is handed over whole, so the layers see a single change and not one for each
    // element.
    data->textureLayers.setLayers(layers);
}

// Tells a script whether there is anything to fetch without copying the instances.
uint8_t terrainDataBindingHasInstances(ManagedObject* self) {
    return bindingBoolResult(!terrainDataSelf(self)->instanceSet.instances.empty());
}

// A copy of every instance's 36 bytes, the camera distance of the last sort among them.
ManagedArray* terrainDataBindingInstances(ManagedObject* self) {
    // Held by reference and read once below; the script gets a copy, so changing its array does
    // not alter the terrain until it is passed to SetInstances.
    const DynamicArray<TerrainInstance>& instances = terrainDataSelf(self)->instanceSet.instances;
    ManagedClass* instanceClass = terrainEngineClass(kTerrainInstanceScriptClassName);
    // The element size is that of the whole structure, since instances are values stored inside
    // the array and not references to objects.
    ManagedArray* array = instanceClass != nullptr
                              ? newManagedArray(instanceClass, sizeof(TerrainInstance), instances.size())
                              : nullptr;
    // With no instances the copy is skipped, as the source list may then have no memory behind it;
    // the script still gets an empty array. Otherwise one block copy serves, so the managed
    // structure must have exactly the native layout.
    if (array != nullptr && !instances.empty()) {
        std::memcpy(managedArrayElementAddress(array, 0, sizeof(TerrainInstance)), instances.data(),
                    instances.size() * sizeof(TerrainInstance));
    }
    return array;
}

// Replaces the instances with the array's 36-byte elements (a null array raises), then validates them.
void terrainDataBindingSetInstances(ManagedObject* self, ManagedArray* values) {
    // Tested before the present instances are cleared, so a null array leaves them untouched. To
    // remove the instances, a script passes an empty array.
    if (values == nullptr) {
        raiseNullReferenceErrorWithMessage("TerrainData.SetInstances: no instance array");
    }
    TerrainInstanceSet& set = terrainDataSelf(self)->instanceSet;
    const uint32_t count = managedArrayLength(values);
    // Clearing before resizing drops the earlier instances, so no old value survives among the new
    // elements.
    set.instances.clear();
    set.instances.resize(count);
    // An empty array stops after the clearing and has no elements to copy from.
    if (count != 0) {
        std::memcpy(set.instances.data(), managedArrayElementAddress(values, 0, sizeof(TerrainInstance)),
                    count * sizeof(TerrainInstance));
    }
    // Runs for an empty array too, since removing the instances is also a change that has to be
    // made known.
    set.validateAndNotify();
}

// Useful after the heights were changed, as the instances keep heights of their own; the set does
// the work in one pass over its list.
void terrainDataBindingResampleInstanceHeights(ManagedObject* self) {
    terrainDataSelf(self)->instanceSet.resampleHeights();
}

// The instance is passed by pointer and read for this call; the set's yes or no is returned to the
// script.
uint8_t terrainDataBindingAddInstance(ManagedObject* self, const TerrainInstance* instance) {
    return bindingBoolResult(terrainDataSelf(self)->instanceSet.addInstance(*instance));
}

// Returns the number the set reports. The point has two parts, so the search takes no height into
// account.
int32_t terrainDataBindingRemoveInstances(ManagedObject* self, const Vector2* point, float radius,
                                          int32_t prototypeIndex) {
    return terrainDataSelf(self)->instanceSet.removeInstances(*point, radius, prototypeIndex);
}

// Bound for an operation that has no implementation here: the call is answered by a report that
// carries the value.
void terrainDataBindingUnsupportedInstanceOperation(ManagedObject* self, int32_t value) {
    terrainDataSelf(self)->instanceSet.reportUnavailable(value);
}

// The same kind of answer for the detail side, made by the detail layers.
void terrainDataBindingUnsupportedDetailOperation(ManagedObject* self, int32_t value) {
    terrainDataSelf(self)->detailLayers.reportUnavailable(value);
}

// Adds through the terrain record and not through the terrain data, so the record can deal with
// its own state as well. Unlike the terrain data's version it returns nothing.
void terrainBindingAddInstance(TerrainRuntime* record, const TerrainInstance* instance) {
    record->addInstance(*instance);
}

// The record's counterpart of RemoveInstancesAt; the number removed is not passed back here.
void terrainBindingRemoveInstances(TerrainRuntime* record, const Vector2* point, float radius,
                                   int32_t prototypeIndex) {
    record->removeInstances(*point, radius, prototypeIndex);
}

// ---- instance and detail prototypes as scripts exchange them ----

// The fields of a managed tree prototype after the object header: the prefab entity's wrapper and the
// bend factor.
struct TerrainTreePrototypeScriptData {
    // Mirrors the managed class's field order, with the reference first and the number after it.
    ManagedObject* prefab;
    float bendFactor;
};

// The fields of a managed detail prototype after the object header.
struct TerrainDetailPrototypeScriptData {
    // Laid out as the managed class is: two references, two colours, six floats and two integers.
    // The conversions below copy field by field, so the native prototype may be ordered
    // differently, but this structure may not.
    ManagedObject* prefab;
    ManagedObject* texture;
    ColorRGBA firstColor;
    ColorRGBA secondColor;
    float widthMin;
    float widthMax;
    float heightMin;
    float heightMax;
    float noiseScale;
    float factor;
    int32_t drawMode;
    int32_t usesObject;
};

// The general form of the layer accessor above: the caller names the structure, and nothing
// verifies that the object really is of the matching class.
template <typename T> T* terrainScriptFields(ManagedObject* object) {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(object) + kManagedObjectHeaderSize);
}

// The instance id of the live object of the class behind a wrapper, else 0.
int32_t terrainScriptObjectId(ManagedObject* wrapper, int32_t classId) {
    // The resolved object's class is checked once more, so an object of another class counts as
    // none and gives 0 instead of a wrong reference.
    Object* object = resolveBindingArgument(wrapper, classId);
    return object != nullptr && isDerivedFrom(object->getClassIdBits(), classId) ? object->getInstanceId()
                                                                                 : 0;
}

// The opposite of the function above: id 0 gives null without a lookup, and other ids are resolved
// against the given class.
ManagedObject* terrainScriptWrapperOf(const ObjectReference& reference, int32_t classId) {
    return reference.instanceId != 0 ? bindingWrapperResult(reference.resolveChecked(classId)) : nullptr;
}

// The native names are more general than the script's: object becomes prefab, and factor becomes
// the bend factor.
void instancePrototypeToScript(const TerrainInstancePrototype& prototype,
                               TerrainTreePrototypeScriptData& out) {
    out.prefab = terrainScriptWrapperOf(prototype.object, Entity::kClassId);
    out.bendFactor = prototype.factor;
}

// A prefab that does not resolve to a live entity is stored as 0 and raises nothing, so the
// prototype stays in the list and later indices do not shift.
void instancePrototypeFromScript(const TerrainTreePrototypeScriptData& data, TerrainInstancePrototype& out) {
    out.object.instanceId = terrainScriptObjectId(data.prefab, Entity::kClassId);
    out.factor = data.bendFactor;
}

// Colours, ranges and modes are copied as stored; the two references become wrappers, with null
// for an unset one.
void detailPrototypeToScript(const TerrainDetailPrototype& prototype, TerrainDetailPrototypeScriptData& out) {
    out.prefab = terrainScriptWrapperOf(prototype.object, Entity::kClassId);
    out.texture = terrainScriptWrapperOf(prototype.texture, Texture2D::kClassId);
    out.firstColor = prototype.firstColor;
    out.secondColor = prototype.secondColor;
    out.widthMin = prototype.widthMin;
    out.widthMax = prototype.widthMax;
    out.heightMin = prototype.heightMin;
    out.heightMax = prototype.heightMax;
    out.noiseScale = prototype.noiseScale;
    out.factor = prototype.factor;
    out.drawMode = prototype.drawMode;
    out.usesObject = prototype.usesObject;
}

// The prefab and the texture are both taken over whether or not the prototype uses an object; the
// flag at the end is what tells them apart.
void detailPrototypeFromScript(const TerrainDetailPrototypeScriptData& data, TerrainDetailPrototype& out) {
    out.object.instanceId = terrainScriptObjectId(data.prefab, Entity::kClassId);
    out.texture.instanceId = terrainScriptObjectId(data.texture, Texture2D::kClassId);
    out.firstColor = data.firstColor;
    out.secondColor = data.secondColor;
    out.widthMin = data.widthMin;
    out.widthMax = data.widthMax;
    out.heightMin = data.heightMin;
    out.heightMax = data.heightMax;
    out.noiseScale = data.noiseScale;
    out.factor = data.factor;
    // A draw mode the builder does not know is kept within its range, as a stored one is.
    out.drawMode = std::clamp(data.drawMode, 0, kDetailDrawModeCount - 1);
    // Copied as the integer the script holds, without reducing it to 0 or 1.
    out.usesObject = data.usesObject;
}

// A managed array of new objects of the class, each filled from one record.
template <typename Record, typename ScriptData, typename Convert>
ManagedArray* terrainRecordsToManagedArray(const DynamicArray<Record>& records, const char* className,
                                           Convert convert) {
    // Scripts receive null if the class is not found, as the loop and the allocation both depend
    // on it.
    ManagedClass* elementClass = terrainEngineClass(className);
    ManagedArray* array =
        elementClass != nullptr ? newManagedArray(elementClass, sizeof(void*), records.size()) : nullptr;
    for (size_t i = 0; array != nullptr && i < records.size(); ++i) {
        // Starts zeroed, so a field the conversion does not write reaches the script as 0 or null.
        ScriptData data{};
        // The conversion can make wrappers and so comes before the element, as for the texture
        // layers.
        convert(records[i], data);
        ManagedObject* element = newManagedObject(elementClass);
        // A failed element leaves a null slot; the other prototypes keep their indices.
        if (element == nullptr) {
            continue;
        }
        *terrainScriptFields<ScriptData>(element) = data;
        // The element is stored after its fields were filled, so the array holds no half-filled
        // object.
        setManagedArrayElementRef(array, i, element);
    }
    return array;
}

// The records of a managed array; a null element raises naming its index before anything changes, and a
// null array gives no records.
template <typename Record, typename ScriptData, typename Convert>
void terrainRecordsFromManagedArray(ManagedArray* values, const char* row, DynamicArray<Record>& out,
                                    Convert convert) {
    const uint32_t count = managedArrayLength(values);
    // This first pass looks for null elements and nothing else. With it done before the output is
    // cleared, a raise leaves the caller's list as it was.
    for (uint32_t i = 0; i < count; ++i) {
        if (getManagedArrayElementRef(values, i) == nullptr) {
            raiseNullReferenceErrorWithMessage("%s: the prototype at index %u is null", row, i);
        }
    }
    // The list is emptied before it is sized, so a record starts from its default state and not
    // from earlier contents.
    out.clear();
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The fields are read in place from the managed object, and the element order is kept:
        // array index i becomes prototype i, the number by which instances refer to it.
        convert(*terrainScriptFields<ScriptData>(getManagedArrayElementRef(values, i)), out[i]);
    }
}

// The script gets new objects, so editing one has no effect until the array is assigned back.
ManagedArray* terrainDataBindingTreePrototypes(ManagedObject* self) {
    return terrainRecordsToManagedArray<TerrainInstancePrototype, TerrainTreePrototypeScriptData>(
        terrainDataSelf(self)->instanceSet.prototypes, kTerrainTreePrototypeScriptClassName,
        instancePrototypeToScript);
}

void terrainDataBindingSetTreePrototypes(ManagedObject* self, ManagedArray* values) {
    // A temporary list, so the instance set is not touched while elements are still being checked
    // and converted.
    DynamicArray<TerrainInstancePrototype> list(kMemLabelTemp);
    terrainRecordsFromManagedArray<TerrainInstancePrototype, TerrainTreePrototypeScriptData>(
        values, "TerrainData.TreePrototypes", list, instancePrototypeFromScript);
    // Reached after the whole array was converted; the receiver is resolved here, so a null
    // element is reported ahead of a dead terrain data object.
    terrainDataSelf(self)->instanceSet.setPrototypes(list);
}

// The same path as the tree prototypes, with the detail record, its script structure and its
// conversion.
ManagedArray* terrainDataBindingDetailPrototypes(ManagedObject* self) {
    return terrainRecordsToManagedArray<TerrainDetailPrototype, TerrainDetailPrototypeScriptData>(
        terrainDataSelf(self)->detailLayers.prototypes, kTerrainDetailPrototypeScriptClassName,
        detailPrototypeToScript);
}

// The name passed along appears in the message for a null element, which lets a script author tell
// the two prototype lists apart.
void terrainDataBindingSetDetailPrototypes(ManagedObject* self, ManagedArray* values) {
    DynamicArray<TerrainDetailPrototype> list(kMemLabelTemp);
    terrainRecordsFromManagedArray<TerrainDetailPrototype, TerrainDetailPrototypeScriptData>(
        values, "TerrainData.DetailPrototypes", list, detailPrototypeFromScript);
    // The detail layers take the complete list in one call and do their own follow-up work.
    terrainDataSelf(self)->detailLayers.setDetailPrototypes(list);
}

// ---- detail layers ----

int32_t terrainDataBindingDetailResolution(ManagedObject* self) {
    // The detail grid is divided into patches, so the cells along one side are patches times cells
    // per patch: 16 patches of 8 cells give 128.
    const TerrainDetailLayers& detail = terrainDataSelf(self)->detailLayers;
    return detail.patchCount * detail.patchResolution;
}

// The second factor of the product above; dividing the full resolution by it gives the patches
// along one side.
int32_t terrainDataBindingDetailResolutionPerPatch(ManagedObject* self) {
    return terrainDataSelf(self)->detailLayers.patchResolution;
}

// Takes the full resolution and the cells per patch, the two numbers the getters above return, and
// not a patch count.
void terrainDataBindingSetDetailResolution(ManagedObject* self, int32_t resolution, int32_t perPatch) {
    terrainDataSelf(self)->detailLayers.setResolution(resolution, perPatch);
}

// Clears the marks on the patches and leaves their contents as they are.
void terrainDataBindingClearDetailDirtyFlags(ManagedObject* self) {
    terrainDataSelf(self)->detailLayers.clearPatchDirtyFlags();
}

// Refreshes both kinds of prototype from the lists already stored, for the case that something
// they refer to has changed; the lists themselves are not replaced.
void terrainDataBindingRefreshPrototypes(ManagedObject* self) {
    TerrainDataAsset* data = terrainDataSelf(self);
    data->detailLayers.rebuildPrototypes();
    data->instanceSet.rebuildPrototypeRuntime();
}

// A region of negative size is refused before anything is made.
void terrainDetailCheckRegion(const char* row, int32_t width, int32_t height) {
    // Sizes of 0 pass and mean an empty region. The caller's name goes into the message, as
    // several bindings share this check.
    if (width < 0 || height < 0) {
        raiseArgumentError("%s: a region of %d x %d cells has a negative size", row, width, height);
    }
}

ManagedArray* terrainDataBindingSupportedLayers(ManagedObject* self, int32_t x, int32_t y, int32_t width,
                                                int32_t height) {
    // Runs ahead of resolving the receiver, so a negative size is reported first.
    terrainDetailCheckRegion("TerrainData.GetSupportedLayers", width, height);
    const TerrainDetailLayers& detail = terrainDataSelf(self)->detailLayers;
    // A null output makes this a counting pass: it returns how many layers occur in the region,
    // which sizes the array.
    const int32_t count = detail.listLayersInRegion(x, y, width, height, nullptr);
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr) {
        return nullptr;
    }
    ManagedArray* array =
        newManagedArray(holder->commonClasses().int32Class, sizeof(int32_t), static_cast<uintptr_t>(count));
    // With a count of 0 the script gets an empty array and the second pass is left out.
    if (array != nullptr && count > 0) {
        // The second pass writes the layer indices and must use the same region as the count, or
        // the indices would not fit the array made for them.
        detail.listLayersInRegion(
            x, y, width, height,
            reinterpret_cast<int32_t*>(managedArrayElementAddress(array, 0, sizeof(int32_t))));
    }
    return array;
}

ManagedArray* terrainDataBindingDetailLayer(ManagedObject* self, int32_t x, int32_t y, int32_t width,
                                            int32_t height, int32_t layer) {
    // Tested first, so the conversions to unsigned dimensions below receive no negative number.
    terrainDetailCheckRegion("TerrainData.GetDetailLayer", width, height);
    const TerrainDetailLayers& detail = terrainDataSelf(self)->detailLayers;
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr) {
        return nullptr;
    }
    // Rows come first, as in GetHeights: a region 4 wide and 2 high becomes a [2, 4] array.
    ManagedArray* array = newManagedArray2D(holder->commonClasses().int32Class, sizeof(int32_t),
                                            static_cast<uintptr_t>(height), static_cast<uintptr_t>(width));
    // A region without cells gives an empty array, and the layers are not asked to read anything.
    if (array != nullptr && width > 0 && height > 0) {
        // The densities go directly into the managed array, one 32-bit integer per cell, in the
        // layer's row order.
        detail.readLayerRegion(
            x, y, width, height, layer,
            reinterpret_cast<int32_t*>(managedArrayElementAddress(array, 0, sizeof(int32_t))));
    }
    return array;
}

// The grid must hold height rows of width values.
void terrainDataBindingWriteDetailLayer(ManagedObject* self, int32_t x, int32_t y, int32_t width,
                                        int32_t height, int32_t layer, ManagedArray* values) {
    // Checked before the length is read, which needs an array.
    if (values == nullptr) {
        raiseNullReferenceErrorWithMessage("TerrainData.SetDetailLayer: no density grid");
    }
    // Ruling out negative sizes here keeps the product below meaningful: -2 x -2 would otherwise
    // ask for 4 values.
    terrainDetailCheckRegion("TerrainData.SetDetailLayer", width, height);
    // Compared in 64 bits so that a large product does not wrap. A longer array is accepted: a 4 x
    // 2 region needs 8 values and may come in an array of 10.
    if (int64_t{managedArrayLength(values)} < int64_t{width} * int64_t{height}) {
        raiseArgumentError("TerrainData.SetDetailLayer: %d x %d cells do not fit an array of %u", width,
                           height, managedArrayLength(values));
    }
    // The receiver is resolved after the argument checks, so nothing is written until both have
    // passed.
    TerrainDataAsset* data = terrainDataSelf(self);
    data->detailLayers.writeLayerRegion(
        x, y, width, height, layer,
        reinterpret_cast<const int32_t*>(managedArrayElementAddress(values, 0, sizeof(int32_t))));
}

// ---- the terrain helper component's object property, which has no storage ----

ManagedObject* terrainHelperBindingSource(ManagedObject* self) {
    (void)resolveBindingReceiver<TerrainHelperComponent>(self);
    // The receiver is still resolved above, so a null or dead component raises as it would for a
    // real property; a live one answers null.
    return nullptr;
}

// The receiver is checked in the same way and the value is dropped, so a later read still gives
// null.
void terrainHelperBindingSetSource(ManagedObject* self, ManagedObject*) {
    (void)resolveBindingReceiver<TerrainHelperComponent>(self);
}

// ---- tunable components: six fields copied as raw 32-bit values ----

template <auto Field> struct TunableField;
// Works like the record settings above, but starts from a managed object: each access resolves the
// receiver first, so a null or dead component raises. As the values are stored without range
// checks, reading gives back exactly what was written.
template <typename T, T TunableComponent::*Field> struct TunableField<Field> {
    static T get(ManagedObject* self) { return resolveBindingReceiver<TunableComponent>(self)->*Field; }
    // A direct store with no notice to the component, so code that uses the field has to read it
    // anew.
    static void set(ManagedObject* self, T value) {
        resolveBindingReceiver<TunableComponent>(self)->*Field = value;
    }
};

// Puts a name and its function in one row, which keeps the two from drifting apart. The cast
// removes the function type, so a signature that differs from the managed declaration is not
// noticed here. An argument with a comma of its own, such as a template with two parameters, would
// be split by the preprocessor.
#define VIREO_TERRAIN_BINDING(name, function)                                                                \
    { name, reinterpret_cast<const void*>(&function) }

// Maps script names to functions. Several script names differ from the native fields: Strength is
// directionalStrength, PulseMagnitude is waveAmplitude and PulseFrequency is waveRate. Density and
// lightmap index pair a direct read with a setter function, while the other plain settings use the
// template for both.
const BindingEntry kTerrainBindingRows[] = {
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::CreateRecord", terrainBindingCreateRecord),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::DestroyRecord", terrainBindingDestroyRecord),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::RegisterRecord", terrainBindingRegister),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::UnregisterRecord", terrainBindingUnregister),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::get_Current", terrainBindingCurrentTerrain),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::get_RegisteredTerrains", terrainBindingAllTerrains),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::LoadScriptComponent", terrainBindingLoadScriptComponent),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetDrawFlags",
                          TerrainRecordField<&TerrainRuntime::drawFlags>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetDrawFlags",
                          TerrainRecordField<&TerrainRuntime::drawFlags>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetTreeDistance",
                          TerrainRecordField<&TerrainRuntime::treeDistance>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetTreeDistance",
                          TerrainRecordField<&TerrainRuntime::treeDistance>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetTreeBillboardStart",
                          TerrainRecordField<&TerrainRuntime::treeBillboardStart>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetTreeBillboardStart",
                          TerrainRecordField<&TerrainRuntime::treeBillboardStart>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetTreeFadeLength",
                          TerrainRecordField<&TerrainRuntime::treeFadeLength>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetTreeFadeLength",
                          TerrainRecordField<&TerrainRuntime::treeFadeLength>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetTreeMeshLimit",
                          TerrainRecordField<&TerrainRuntime::treeMeshLimit>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetTreeMeshLimit",
                          TerrainRecordField<&TerrainRuntime::treeMeshLimit>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetDetailDistance",
                          TerrainRecordField<&TerrainRuntime::detailDistance>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetDetailDistance",
                          TerrainRecordField<&TerrainRuntime::detailDistance>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetDetailDensity",
                          TerrainRecordField<&TerrainRuntime::detailDensity>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetDetailDensity", terrainBindingSetDetailDensity),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetPixelError",
                          TerrainRecordField<&TerrainRuntime::pixelError>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetPixelError",
                          TerrainRecordField<&TerrainRuntime::pixelError>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetMaxLodLevel",
                          TerrainRecordField<&TerrainRuntime::maxLodLevel>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetMaxLodLevel",
                          TerrainRecordField<&TerrainRuntime::maxLodLevel>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetBaseDistance",
                          TerrainRecordField<&TerrainRuntime::baseDistance>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetBaseDistance",
                          TerrainRecordField<&TerrainRuntime::baseDistance>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetLightmapIndex",
                          TerrainRecordField<&TerrainRuntime::lightmapIndex>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetLightmapIndex", terrainBindingSetLightmapIndex),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetLightmapSize",
                          TerrainRecordField<&TerrainRuntime::storedLightmapSize>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetLightmapSize", terrainBindingSetLightmapSize),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetCastShadows",
                          terrainBindingFlag<&TerrainRuntime::castShadows>),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetCastShadows",
                          terrainBindingSetFlag<&TerrainRuntime::castShadows>),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetDrawVegetation",
                          terrainBindingFlag<&TerrainRuntime::drawVegetation>),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetDrawVegetation",
                          terrainBindingSetFlag<&TerrainRuntime::drawVegetation>),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetPruneDetails",
                          terrainBindingFlag<&TerrainRuntime::pruneDetailMeshes>),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetPruneDetails",
                          terrainBindingSetFlag<&TerrainRuntime::pruneDetailMeshes>),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetTerrainData", terrainBindingTerrainData),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetTerrainData", terrainBindingSetTerrainData),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::GetMaterial", terrainBindingMaterial),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetMaterial", terrainBindingSetMaterial),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SampleHeightAt", terrainBindingSampleHeight),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::ApplyHeightChangesOf", terrainBindingApplyHeightChanges),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::SetNeighbourRecords", terrainBindingSetNeighbours),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::ReadPosition", terrainBindingPosition),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::FlushRecord", terrainBindingFlushRenderers),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::DataChanged", terrainBindingDataChanged),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::AddInstanceTo", terrainBindingAddInstance),
    VIREO_TERRAIN_BINDING("VireoEngine.Terrain::RemoveInstancesFrom", terrainBindingRemoveInstances),

    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::CreateForScript", terrainDataBindingCreate),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::HasUser", terrainDataBindingHasUser),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::AddUser", terrainDataBindingAddUser),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::RemoveUser", terrainDataBindingRemoveUser),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_PhysicsMaterial", terrainDataBindingPhysicsMaterial),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::set_PhysicsMaterial",
                          terrainDataBindingSetPhysicsMaterial),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_GridWidth", terrainDataBindingWidth),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_GridHeight", terrainDataBindingHeight),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::SetResolution", terrainDataBindingSetResolution),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::ReadScale", terrainDataBindingScale),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::ReadSize", terrainDataBindingSize),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::WriteSize", terrainDataBindingSetSize),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::GetHeight", terrainDataBindingSample),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::GetInterpolatedHeight",
                          terrainDataBindingInterpolatedHeight),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::GetHeights", terrainDataBindingHeights),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::SetHeights", terrainDataBindingSetHeights),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::SetHeightsDelayLod",
                          terrainDataBindingSetHeightsDelayLod),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::GetSteepness", terrainDataBindingSteepness),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::ReadInterpolatedNormal",
                          terrainDataBindingInterpolatedNormal),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::RoundedResolution", terrainDataBindingRoundedResolution),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_SwaySpeed",
                          terrainDataBindingSway<&TerrainDetailLayers::swaySpeed>),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_SwayAmount",
                          terrainDataBindingSway<&TerrainDetailLayers::swayAmount>),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_SwayStrength",
                          terrainDataBindingSway<&TerrainDetailLayers::swayStrength>),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::ReadTint", terrainDataBindingTint),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::WriteTint", terrainDataBindingSetTint),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_LayerCount", terrainDataBindingLayerCount),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_TextureLayers", terrainDataBindingTextureLayers),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::set_TextureLayers", terrainDataBindingSetTextureLayers),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_HasInstances", terrainDataBindingHasInstances),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::GetInstances", terrainDataBindingInstances),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::SetInstances", terrainDataBindingSetInstances),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::ResampleInstanceHeights",
                          terrainDataBindingResampleInstanceHeights),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::AddInstanceBy", terrainDataBindingAddInstance),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::RemoveInstancesAt", terrainDataBindingRemoveInstances),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_TreePrototypes", terrainDataBindingTreePrototypes),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::set_TreePrototypes", terrainDataBindingSetTreePrototypes),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::ReportUnsupportedInstanceOperation",
                          terrainDataBindingUnsupportedInstanceOperation),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::ReportUnsupportedDetailOperation",
                          terrainDataBindingUnsupportedDetailOperation),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_DetailResolution",
                          terrainDataBindingDetailResolution),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_DetailResolutionPerPatch",
                          terrainDataBindingDetailResolutionPerPatch),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::SetDetailResolution",
                          terrainDataBindingSetDetailResolution),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::ClearDetailDirtyFlags",
                          terrainDataBindingClearDetailDirtyFlags),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::RefreshPrototypes", terrainDataBindingRefreshPrototypes),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_DetailPrototypes",
                          terrainDataBindingDetailPrototypes),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::set_DetailPrototypes",
                          terrainDataBindingSetDetailPrototypes),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::GetSupportedLayers", terrainDataBindingSupportedLayers),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::GetDetailLayer", terrainDataBindingDetailLayer),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::WriteDetailLayer", terrainDataBindingWriteDetailLayer),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_WeightTextureCount",
                          terrainDataBindingWeightTextureCount),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::GetWeightTexture", terrainDataBindingWeightTexture),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::GetWeights", terrainDataBindingWeights),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::SetWeights", terrainDataBindingSetWeights),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_WeightTextureResolution",
                          terrainDataBindingWeightResolution),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::set_WeightTextureResolution",
                          terrainDataBindingSetWeightResolution),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::get_BaseTextureResolution",
                          terrainDataBindingBaseResolution),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::set_BaseTextureResolution",
                          terrainDataBindingSetBaseResolution),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::RebuildBaseTexture",
                          terrainDataBindingRebuildBaseTexture),
    VIREO_TERRAIN_BINDING("VireoEngine.TerrainData::MarkBaseTexture", terrainDataBindingMarkBaseTexture),

    VIREO_TERRAIN_BINDING("VireoEngine.Wind::get_Source", terrainHelperBindingSource),
    VIREO_TERRAIN_BINDING("VireoEngine.Wind::set_Source", terrainHelperBindingSetSource),

    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::get_Mode",
                          TunableField<&TunableComponent::mode>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::set_Mode",
                          TunableField<&TunableComponent::mode>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::get_Radius",
                          TunableField<&TunableComponent::radius>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::set_Radius",
                          TunableField<&TunableComponent::radius>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::get_Strength",
                          TunableField<&TunableComponent::directionalStrength>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::set_Strength",
                          TunableField<&TunableComponent::directionalStrength>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::get_ScalarStrength",
                          TunableField<&TunableComponent::scalarStrength>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::set_ScalarStrength",
                          TunableField<&TunableComponent::scalarStrength>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::get_PulseMagnitude",
                          TunableField<&TunableComponent::waveAmplitude>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::set_PulseMagnitude",
                          TunableField<&TunableComponent::waveAmplitude>::set),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::get_PulseFrequency",
                          TunableField<&TunableComponent::waveRate>::get),
    VIREO_TERRAIN_BINDING("VireoEngine.TunableComponent::set_PulseFrequency",
                          TunableField<&TunableComponent::waveRate>::set),
};

#undef VIREO_TERRAIN_BINDING

} // namespace

void registerTerrainBindings() {
    // The table is a template argument, so its number of rows is known from its type; it needs no
    // null entry at the end and no separate count.
    registerBindingRows<kTerrainBindingRows>();
}

} // namespace vireo
