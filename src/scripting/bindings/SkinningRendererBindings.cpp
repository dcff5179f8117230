// The skinned renderer and the detail level group as scripts reach them. Bones and the root bone are kept
// as instance ids (0 for a null or dead element); baking needs a live mesh argument; detail levels come in
// as records of a height and an array of renderer wrappers and go through the group's checked setter.

#include "scripting/bindings/SkinningRendererBindings.h"

#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/SkinningRenderer.h"
#include "render/DetailLevelGroup.h"
#include "render/sprites/ProjectedSprites.h"
#include "render/sprites/SpriteSetAsset.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "world/Transform.h"

#include <cstdint>
#include <vector>

namespace vireo {

namespace {

// Connects script properties and methods to the native skinned renderer, the detail level group
// and the projected sprite set. Each binding first turns the managed receiver into its native
// object through one of three small resolvers, then reads a field or hands the value to the
// object. Object arguments are mostly reduced to instance ids by one shared helper, so bones, root
// bone, mesh, level renderers and sprite set assets follow the same null and class rules. A single
// table pairs script names with functions, and registerSkinningRendererBindings must hand it to
// the binding framework before scripts can reach any of this.
SkinningRenderer* skinningBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<SkinningRenderer>(self);
}

// The instance id of a live object of the class that the wrapper stands for, else 0.
int32_t skinningBindingLiveId(ManagedObject* wrapper, int32_t classId) {
    // A null wrapper is answered here and never reaches the resolver.
    Object* object = wrapper != nullptr ? resolveBindingArgument(wrapper, classId) : nullptr;
    // The class is tested on the resolved object itself, so a wrapper standing for an object of an
    // unrelated class also ends as 0, while an object of a derived class passes.
    if (object == nullptr || !isDerivedFrom(object->getClassIdBits(), classId)) {
        return 0;
    }
    return object->getInstanceId();
}

// Builds a new managed array at each call, so a script that changes an element of the result does
// not change the renderer; it has to assign the array back through the setter.
ManagedArray* skinningBindingBones(ManagedObject* self) {
    SkinningRenderer* renderer = skinningBindingSelf(self);
    const uint32_t count = static_cast<uint32_t>(renderer->bones.size());
    ManagedArray* array = newManagedArray(getCachedScriptClass(Transform::kClassId),
                                          static_cast<int32_t>(sizeof(void*)), count);
    // When no array could be made, the null goes back to the script as the result.
    if (array != nullptr) {
        // The fill call takes a plain run of int32_t, whereas the renderer stores ObjectReference
        // records, so the ids are first copied into a contiguous buffer.
        std::vector<int32_t> ids(count);
        for (uint32_t i = 0; i < count; ++i) {
            ids[i] = renderer->bones[i].instanceId;
        }
        fillWrapperArrayFromIds(array, ids.data(), count, 0);
    }
    return array;
}

// Replaces the whole bone list. A null array counts as an empty one, and the receiver is resolved
// only after the list has been built.
void skinningBindingSetBones(ManagedObject* self, ManagedArray* values) {
    DynamicArray<ObjectReference> bones;
    const uint32_t count = values != nullptr ? managedArrayLength(values) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Null or dead elements keep their slot as id 0, so the positions of the others do not
        // shift: a live bone with id 12, a null and a live bone with id 15 become 12, 0, 15 and
        // not a list of two.
        bones.pushBack(ObjectReference{
            skinningBindingLiveId(getManagedArrayElementRef(values, i), Transform::kClassId)});
    }
    SkinningRenderer* renderer = skinningBindingSelf(self);
    renderer->setBones(bones);
    // Clearing the field directly makes sure that an empty input leaves no earlier bones behind,
    // whatever setBones does with an empty list.
    if (bones.empty()) {
        renderer->bones.clear();
    }
}

// Only the id is stored, so the transform is looked up at each read; id 0 skips the lookup and
// gives the script a null result.
ManagedObject* skinningBindingRootBone(ManagedObject* self) {
    const int32_t id = skinningBindingSelf(self)->rootBone.instanceId;
    return bindingWrapperResult(id != 0 ? resolveInstanceAs<Transform>(id) : nullptr);
}

// A null or dead transform stores id 0, which removes the root bone.
void skinningBindingSetRootBone(ManagedObject* self, ManagedObject* transform) {
    const int32_t id = skinningBindingLiveId(transform, Transform::kClassId);
    SkinningRenderer* renderer = skinningBindingSelf(self);
    renderer->rootBone = ObjectReference{id};
    // The field is written directly, so the renderer has to be told here that its transform state
    // is out of date.
    renderer->markTransformDirty();
}

int32_t skinningBindingQuality(ManagedObject* self) {
    return skinningBindingSelf(self)->quality;
}

void skinningBindingSetQuality(ManagedObject* self, int32_t value) {
    skinningBindingSelf(self)->setQuality(value);
}

ManagedObject* skinningBindingMesh(ManagedObject* self) {
    return bindingWrapperResult(skinningBindingSelf(self)->getMesh());
}

// A null, dead or wrongly typed mesh clears the reference to 0.
void skinningBindingSetMesh(ManagedObject* self, ManagedObject* mesh) {
    SkinningRenderer* renderer = skinningBindingSelf(self);
    renderer->mesh = ObjectReference{skinningBindingLiveId(mesh, Mesh::kClassId)};
    // Must follow the assignment, since the refresh has to see the new reference and not the
    // previous mesh.
    renderer->refreshMesh();
}

uint8_t skinningBindingUpdateWhenOffscreen(ManagedObject* self) {
    return bindingBoolResult(skinningBindingSelf(self)->updateWhenOffscreen != 0);
}

// Booleans arrive from scripts as a 32-bit value and go back as a single byte; the two framework
// helpers do the conversion in each direction.
void skinningBindingSetUpdateWhenOffscreen(ManagedObject* self, uint32_t value) {
    skinningBindingSelf(self)->setUpdateWhenOffscreen(bindingBoolArgument(value));
}

// Structures travel through a pointer supplied by the script side instead of a return value, and
// that pointer has to be valid because it is written without a test.
void skinningBindingLocalBounds(ManagedObject* self, CenterExtentBox* out) {
    *out = skinningBindingSelf(self)->getLocalBounds();
}

void skinningBindingSetLocalBounds(ManagedObject* self, const CenterExtentBox* box) {
    skinningBindingSelf(self)->setLocalBounds(*box);
}

// Writes the baked result into a mesh the script already owns; no mesh is created here.
void skinningBindingBakeMesh(ManagedObject* self, ManagedObject* mesh) {
    auto* target = mesh != nullptr ? resolveBindingArgument<Mesh>(mesh) : nullptr;
    if (target == nullptr || !isDerivedFrom(target->getClassIdBits(), Mesh::kClassId)) {
        // The target is dereferenced right below, so this code relies on the raise not returning.
        raiseNullReferenceErrorWithMessage("SkinningRenderer.BakeMesh: the mesh is null or destroyed");
    }
    skinningBindingSelf(self)->bakeMesh(*target);
}

// The index is converted to unsigned before the call, so a negative one reaches the renderer as a
// very large number: -1 becomes 4294967295.
float skinningBindingBlendShapeWeight(ManagedObject* self, int32_t index) {
    return skinningBindingSelf(self)->getBlendShapeWeight(static_cast<uint32_t>(index));
}

void skinningBindingSetBlendShapeWeight(ManagedObject* self, int32_t index, float weight) {
    skinningBindingSelf(self)->setBlendShapeWeight(static_cast<uint32_t>(index), weight);
}

// ---- detail level groups ----

DetailLevelGroup* detailBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<DetailLevelGroup>(self);
}

// Reads the stored point as it is, in the group's local space, with no transform applied.
void detailBindingReferencePoint(ManagedObject* self, Vector3* out) {
    *out = detailBindingSelf(self)->localReferencePoint;
}

void detailBindingSetReferencePoint(ManagedObject* self, const Vector3* point) {
    detailBindingSelf(self)->setLocalReferencePoint(*point);
}

float detailBindingSize(ManagedObject* self) {
    return detailBindingSelf(self)->size;
}

void detailBindingSetSize(ManagedObject* self, float value) {
    detailBindingSelf(self)->setSize(value);
}

int32_t detailBindingLevelCount(ManagedObject* self) {
    return detailBindingSelf(self)->getLevelCount();
}

uint8_t detailBindingEnabled(ManagedObject* self) {
    return bindingBoolResult(detailBindingSelf(self)->enabled != 0);
}

void detailBindingSetEnabled(ManagedObject* self, uint32_t value) {
    detailBindingSelf(self)->setEnabled(bindingBoolArgument(value));
}

void detailBindingRecalculateBounds(ManagedObject* self) {
    detailBindingSelf(self)->recalculateBounds();
}

// The script's level record: the height, then the array of renderer wrappers.
struct DetailLevelScriptRecord {
    float screenRelativeHeight;
    ManagedArray* renderers;
};

// Converts every record into a native level before the group is touched, then hands over the
// complete list in one call. A null array is passed on as an empty list.
void detailBindingSetLevels(ManagedObject* self, ManagedArray* values) {
    DynamicArray<DetailLevel> levels;
    const uint32_t count = values != nullptr ? managedArrayLength(values) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The elements are structures stored inline in the array, not references, so the address
        // is computed from the record size: with 16-byte records, element 2 starts 32 bytes into
        // the data.
        const auto* record = reinterpret_cast<const DetailLevelScriptRecord*>(
            managedArrayElementAddress(values, i, sizeof(DetailLevelScriptRecord)));
        DetailLevel level;
        level.screenRelativeHeight = record->screenRelativeHeight;
        // A record without a renderer array still yields a level, one with its height and no
        // renderers.
        const uint32_t renderers = record->renderers != nullptr ? managedArrayLength(record->renderers) : 0;
        for (uint32_t r = 0; r < renderers; ++r) {
            // A null, dead or non-renderer element is kept as id 0, so the renderer count of the
            // level equals the length of the script's array.
            level.renderers.pushBack(ObjectReference{
                skinningBindingLiveId(getManagedArrayElementRef(record->renderers, r), Renderer::kClassId)});
        }
        levels.pushBack(level);
    }
    DetailLevelGroup* group = detailBindingSelf(self);
    group->setLevelsChecked(levels);
}

// The level number is passed on unchanged; its range is not tested here.
void detailBindingForceLevel(ManagedObject* self, int32_t level) {
    detailBindingSelf(self)->forceLevel(level);
}

// ---- projected sprite sets ----

ProjectedSpriteSet* spriteSetBindingSelf(ManagedObject* self) {
    return resolveBindingReceiver<ProjectedSpriteSet>(self);
}

// Resolves the stored id at each read, as the root bone getter does, and returns null for id 0.
ManagedObject* spriteSetBindingAsset(ManagedObject* self) {
    const int32_t id = spriteSetBindingSelf(self)->asset.instanceId;
    return bindingWrapperResult(id != 0 ? resolveInstanceAs<SpriteSetAsset>(id) : nullptr);
}

// A null, unbound or dead asset clears the reference.
void spriteSetBindingSetAsset(ManagedObject* self, ManagedObject* asset) {
    // The id only serves as the filter for null, dead and wrongly typed wrappers; setAsset takes a
    // pointer, so the id is resolved back into an object on the next line.
    const int32_t id = skinningBindingLiveId(asset, SpriteSetAsset::kClassId);
    auto* value = id != 0 ? resolveInstanceAs<SpriteSetAsset>(id) : nullptr;
    spriteSetBindingSelf(self)->setAsset(value);
}

float spriteSetBindingBrightness(ManagedObject* self) {
    return spriteSetBindingSelf(self)->brightness;
}

void spriteSetBindingSetBrightness(ManagedObject* self, float value) {
    spriteSetBindingSelf(self)->setBrightness(value);
}

float spriteSetBindingFadeSpeed(ManagedObject* self) {
    return spriteSetBindingSelf(self)->fadeSpeed;
}

void spriteSetBindingSetFadeSpeed(ManagedObject* self, float value) {
    spriteSetBindingSelf(self)->setFadeSpeed(value);
}

void spriteSetBindingColor(ManagedObject* self, ColorRGBA* out) {
    *out = spriteSetBindingSelf(self)->color;
}

void spriteSetBindingSetColor(ManagedObject* self, const ColorRGBA* value) {
    spriteSetBindingSelf(self)->setColor(*value);
}

// The cast drops the function's type, so the compiler cannot compare a binding with its script
// declaration. Parameters and return type have to be kept in step by hand when either side
// changes.
#define VIREO_SKINNING_BINDING(name, function)                                                               \
    { name, reinterpret_cast<const void*>(&function) }

// Keeping name and function in one row means they cannot drift apart when rows are added, removed
// or reordered.
const BindingEntry kSkinningBindingRows[] = {
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::get_Bones", skinningBindingBones),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::set_Bones", skinningBindingSetBones),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::get_RootBone", skinningBindingRootBone),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::set_RootBone", skinningBindingSetRootBone),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::get_Quality", skinningBindingQuality),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::set_Quality", skinningBindingSetQuality),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::get_SharedMesh", skinningBindingMesh),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::set_SharedMesh", skinningBindingSetMesh),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::get_UpdatesWhenOffscreen",
                           skinningBindingUpdateWhenOffscreen),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::set_UpdatesWhenOffscreen",
                           skinningBindingSetUpdateWhenOffscreen),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::ReadLocalBoundsByRef", skinningBindingLocalBounds),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::WriteLocalBoundsByRef",
                           skinningBindingSetLocalBounds),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::BakeMesh", skinningBindingBakeMesh),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::GetBlendShapeWeight",
                           skinningBindingBlendShapeWeight),
    VIREO_SKINNING_BINDING("VireoEngine.SkinningRenderer::SetBlendShapeWeight",
                           skinningBindingSetBlendShapeWeight),
    VIREO_SKINNING_BINDING("VireoEngine.DetailLevelGroup::ReadLocalReferencePointByRef",
                           detailBindingReferencePoint),
    VIREO_SKINNING_BINDING("VireoEngine.DetailLevelGroup::WriteLocalReferencePointByRef",
                           detailBindingSetReferencePoint),
    VIREO_SKINNING_BINDING("VireoEngine.DetailLevelGroup::get_Size", detailBindingSize),
    VIREO_SKINNING_BINDING("VireoEngine.DetailLevelGroup::set_Size", detailBindingSetSize),
    VIREO_SKINNING_BINDING("VireoEngine.DetailLevelGroup::get_LevelCount", detailBindingLevelCount),
    VIREO_SKINNING_BINDING("VireoEngine.DetailLevelGroup::get_Enabled", detailBindingEnabled),
    VIREO_SKINNING_BINDING("VireoEngine.DetailLevelGroup::set_Enabled", detailBindingSetEnabled),
    VIREO_SKINNING_BINDING("VireoEngine.DetailLevelGroup::ComputeBounds", detailBindingRecalculateBounds),
    VIREO_SKINNING_BINDING("VireoEngine.DetailLevelGroup::SetLevels", detailBindingSetLevels),
    VIREO_SKINNING_BINDING("VireoEngine.DetailLevelGroup::ForceLevel", detailBindingForceLevel),
    VIREO_SKINNING_BINDING("VireoEngine.ProjectedSpriteSet::get_SpriteSet", spriteSetBindingAsset),
    VIREO_SKINNING_BINDING("VireoEngine.ProjectedSpriteSet::set_SpriteSet", spriteSetBindingSetAsset),
    VIREO_SKINNING_BINDING("VireoEngine.ProjectedSpriteSet::get_Brightness", spriteSetBindingBrightness),
    VIREO_SKINNING_BINDING("VireoEngine.ProjectedSpriteSet::set_Brightness", spriteSetBindingSetBrightness),
    VIREO_SKINNING_BINDING("VireoEngine.ProjectedSpriteSet::get_FadeSpeed", spriteSetBindingFadeSpeed),
    VIREO_SKINNING_BINDING("VireoEngine.ProjectedSpriteSet::set_FadeSpeed", spriteSetBindingSetFadeSpeed),
    VIREO_SKINNING_BINDING("VireoEngine.ProjectedSpriteSet::ReadColor", spriteSetBindingColor),
    VIREO_SKINNING_BINDING("VireoEngine.ProjectedSpriteSet::WriteColor", spriteSetBindingSetColor),
};

#undef VIREO_SKINNING_BINDING

} // namespace

void registerSkinningRendererBindings() {
    constexpr size_t kRows = sizeof(kSkinningBindingRows) / sizeof(kSkinningBindingRows[0]);
    // The framework call takes two parallel arrays, so the rows are split here. The extra slot is
    // never written and stays null as the end mark: 33 rows give 34 slots, with the null at index
    // 33. Static storage keeps both arrays valid after the function returns.
    static const char* names[kRows + 1] = {};
    static const void* functions[kRows + 1] = {};
    for (size_t i = 0; i < kRows; ++i) {
        names[i] = kSkinningBindingRows[i].name;
        functions[i] = kSkinningBindingRows[i].function;
    }
    registerBindingTable(names, functions);
}

} // namespace vireo
