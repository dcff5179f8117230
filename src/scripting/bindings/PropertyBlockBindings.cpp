// The current quality level's getters, the limit of buffered frames, indirect procedural draws and
// random-write buffers, and the script-side material property block as scripts reach them. Property names
// arrive as name ids. A managed block whose field is empty (released or never created) raises the
// null-reference error in every call but creation and release. Textures are stored by their device texture id
// with their dimension, and read back through the texture-id map (null once the texture is gone).

#include "scripting/bindings/PropertyBlockBindings.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/MaterialPropertyBlock.h"
#include "gfx/mesh/ImmediateDrawing.h"
#include "gfx/textures/Texture.h"
#include "math/Color.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ComputeBindings.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace vireo {

namespace {

// The native block of a managed property block: the block first (so the field's pointer is the block's),
// then the count of holders.
struct ScriptPropertyBlock {
    // Must stay the first member, because the pointer kept in the managed field serves both as the
    // holder and as the block inside it.
    MaterialPropertyBlock block;
    // Starts at 1 for the managed object that creates the block. propertyBlockBindingRelease gives
    // that hold back.
    std::atomic<int32_t> referenceCount{1};
};

// Limits for the script's frame count, both inclusive: 25 becomes 10, -5 becomes -1, and -1 itself
// passes through unchanged.
constexpr int32_t kMinBufferedFrames = -1;
constexpr int32_t kMaxBufferedFrames = 10;

// Reads the native pointer that sits directly after the managed object's header. The script class
// must therefore keep this pointer as its first field. The object itself must not be null; callers
// test for that first.
ScriptPropertyBlock* propertyBlockBindingField(ManagedObject* self) {
    ScriptPropertyBlock* block = nullptr;
    // Copied byte by byte because the managed object has no C++ type here, and reading it through
    // a cast pointer would break the aliasing rules.
    std::memcpy(&block, reinterpret_cast<const char*>(self) + kManagedObjectHeaderSize, sizeof(block));
    return block;
}

// Writes the same slot that propertyBlockBindingField reads. The value is a native pointer and not
// a managed reference, so no write barrier is involved.
void propertyBlockBindingSetField(ManagedObject* self, ScriptPropertyBlock* block) {
    std::memcpy(reinterpret_cast<char*>(self) + kManagedObjectHeaderSize, &block, sizeof(block));
}

// The common entry of the calls that need a live block. getPropertyBlockBindingNative returns null
// both for a null object and for an empty field, so one test covers both, and the dereference
// below relies on the raise not returning.
MaterialPropertyBlock& propertyBlockBindingSelf(ManagedObject* self) {
    MaterialPropertyBlock* block = getPropertyBlockBindingNative(self);
    if (block == nullptr) {
        raiseNullReferenceErrorWithMessage(kPropertyBlockReleasedText);
    }
    return *block;
}

// Drops one hold and frees the block when it was the last. The caller must not use the pointer
// afterwards, since another holder may free it at any time.
void propertyBlockBindingRelease(ScriptPropertyBlock* block) {
    // fetch_sub returns the count before the subtraction, so 1 marks the last holder. With two
    // holders, the first release sees 2 and returns, and the second sees 1 and frees. The acquire
    // and release ordering makes the other holders' earlier writes visible before the memory goes.
    if (block->referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    // Both arrays are given up while the block still exists; after the delete their members can no
    // longer be reached.
    block->block.values.freeStorage();
    block->block.entries.freeStorage();
    // The label must be the one used for the allocation in propertyBlockBindingInit, so that the
    // memory is accounted for in the same place.
    VIREO_DELETE(block, kMemLabelPropertyBlocks);
}

// ---- quality levels and frames ----

const QualityLevel* propertyBlockBindingLevel() {
    const GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    // Null has two sources, a missing settings object and a missing current level.
    // propertyBlockBindingLevelField treats them alike.
    return levels != nullptr ? levels->currentLevel() : nullptr;
}

// A field of the current level; the new level's defaults while there is none.
template <typename T> T propertyBlockBindingLevelField(T QualityLevel::*field) {
    const QualityLevel* level = propertyBlockBindingLevel();
    // Built once, on the first call, and then shared by later calls of the same instantiation.
    // Being static, it can be bound by reference below without a new level being made for each
    // getter.
    static const QualityLevel kDefaults;
    // Both branches are const objects of one type, so the choice yields a reference and no whole
    // level is copied; only the chosen field is returned by value.
    return (level != nullptr ? *level : kDefaults).*field;
}

// The field is a template argument, so each field gets its own function without parameters, whose
// address can go into the table. A new integer getter needs only a row, not a new function.
template <int32_t QualityLevel::*Field> int32_t qualityBindingInt() {
    return propertyBlockBindingLevelField(Field);
}

// A separate template is needed for float fields because the return type is part of the signature
// scripts call, and floats and integers may be returned in different registers.
template <float QualityLevel::*Field> float qualityBindingFloat() {
    return propertyBlockBindingLevelField(Field);
}

// Reduces the stored value to a boolean, so any nonzero setting reads as true.
uint8_t qualityBindingShaderPassFlag() {
    return bindingBoolResult(propertyBlockBindingLevelField(&QualityLevel::sceneFeatureSwitch) != 0);
}

void qualityBindingSetMaxBufferedFrames(int32_t frames) {
    // Without a graphics device the request is dropped, not remembered, so it has to be made again
    // once a device exists.
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setMaxBufferedFrames(std::clamp(frames, kMinBufferedFrames, kMaxBufferedFrames));
    }
}

// ---- the property block ----

void propertyBlockBindingInit(ManagedObject* self) {
    // Meant to run once for each managed object: the store below replaces the field's pointer
    // without looking at what it held.
    auto* block = VIREO_NEW(ScriptPropertyBlock, kMemLabelPropertyBlocks);
    propertyBlockBindingSetField(self, block);
}

// Gives back the managed object's hold. It accepts a null object and an empty field, so it may be
// called again after a first release without effect.
void propertyBlockBindingDestroy(ManagedObject* self) {
    if (self == nullptr) {
        return;
    }
    if (ScriptPropertyBlock* block = propertyBlockBindingField(self)) {
        // The field is emptied before the hold is dropped, so it never points at freed memory and
        // later calls find it empty.
        propertyBlockBindingSetField(self, nullptr);
        propertyBlockBindingRelease(block);
    }
}

uint8_t propertyBlockBindingIsEmpty(ManagedObject* self) {
    return bindingBoolResult(propertyBlockBindingSelf(self).empty());
}

void propertyBlockBindingSetFloat(ManagedObject* self, int32_t name, float value) {
    propertyBlockBindingSelf(self).setFloat(name, value);
}

void propertyBlockBindingSetVector(ManagedObject* self, int32_t name, const Vector4* value) {
    // Copied into an array because the block takes a pointer to consecutive floats; x, y, z, w is
    // also the order in which propertyBlockBindingGetVector rebuilds the vector.
    const float v[4] = {value->x, value->y, value->z, value->w};
    propertyBlockBindingSelf(self).setVector(name, v);
}

void propertyBlockBindingSetColor(ManagedObject* self, int32_t name, const ColorRGBA* value) {
    // Colours have their own call in the block, both here and when adding, and do not pass through
    // the vector path. Keep the two apart when changing either one.
    propertyBlockBindingSelf(self).setColor(name, *value);
}

void propertyBlockBindingSetMatrix(ManagedObject* self, int32_t name, const Matrix4x4* value) {
    propertyBlockBindingSelf(self).setMatrix(name, value->m);
}

void propertyBlockBindingAddFloat(ManagedObject* self, int32_t name, float value) {
    // A scalar is passed as an array of one float: one row of kPropertyBlockScalarColumns. The
    // address of the parameter is good only for the duration of the call.
    propertyBlockBindingSelf(self).addValues(name, &value, 1, kPropertyBlockScalarColumns, 1);
}

void propertyBlockBindingAddVector(ManagedObject* self, int32_t name, const Vector4* value) {
    const float v[4] = {value->x, value->y, value->z, value->w};
    // Same call as for a scalar, but one row of kPropertyBlockVectorColumns, so the four floats
    // belong to a single entry.
    propertyBlockBindingSelf(self).addValues(name, v, 1, kPropertyBlockVectorColumns, 1);
}

void propertyBlockBindingAddColor(ManagedObject* self, int32_t name, const ColorRGBA* value) {
    propertyBlockBindingSelf(self).addColor(name, *value);
}

void propertyBlockBindingAddMatrix(ManagedObject* self, int32_t name, const Matrix4x4* value) {
    // A matrix is described as several rows of vector width, so the row argument is what separates
    // it from a plain vector. All its values are read from one contiguous array.
    propertyBlockBindingSelf(self).addValues(name, value->m, kPropertyBlockMatrixRows,
                                             kPropertyBlockVectorColumns, 1);
}

// A name with no float stored gives 0, which a script cannot tell apart from a stored 0.
float propertyBlockBindingGetFloat(ManagedObject* self, int32_t name) {
    const float* value = propertyBlockBindingSelf(self).findFloat(name);
    return value != nullptr ? *value : 0.0f;
}

void propertyBlockBindingGetVector(ManagedObject* self, int32_t name, Vector4* out) {
    // The pointer leads into the block's own storage, so its values are copied out at once and not
    // kept past this call. A missing name gives the zero vector.
    const float* value = propertyBlockBindingSelf(self).findVector(name);
    *out =
        value != nullptr ? Vector4{value[0], value[1], value[2], value[3]} : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

void propertyBlockBindingGetMatrix(ManagedObject* self, int32_t name, Matrix4x4* out) {
    const float* value = propertyBlockBindingSelf(self).findMatrix(name);
    if (value != nullptr) {
        std::memcpy(out->m, value, sizeof(out->m));
    } else {
        // A missing matrix reads as the identity and not as zeros, unlike the float and vector
        // getters.
        out->setIdentity();
    }
}

// Acts on the native block but leaves the managed field pointing at it, so the object stays
// usable, in contrast to propertyBlockBindingDestroy.
void propertyBlockBindingClear(ManagedObject* self) {
    propertyBlockBindingSelf(self).clear();
}

ManagedObject* propertyBlockBindingGetTexture(ManagedObject* self, int32_t name) {
    // The word is the texture's id as propertyBlockBindingStoreTexture wrote it. A null pointer
    // means the name has no texture entry; that is a different case from an id whose texture is
    // gone, though both give the script null.
    const uint32_t* word = propertyBlockBindingSelf(self).findTexture(name);
    if (word == nullptr) {
        return nullptr;
    }
    return bindingWrapperResult(findTextureById(static_cast<TextureId>(*word)));
}

// The texture argument of rows that store one; null (with a report) when it is null, unbound or dead.
Texture* propertyBlockBindingTextureArgument(ManagedObject* texture) {
    Texture* resolved = resolveBindingArgument<Texture>(texture);
    if (resolved == nullptr) {
        VIREO_REPORT_ERROR("A material property block can only store a live texture");
    }
    return resolved;
}

// Serves both the set and the add row; the template argument selects the block's call at compile
// time, so each instantiation contains just one of them.
template <bool Add>
void propertyBlockBindingStoreTexture(ManagedObject* self, int32_t name, ManagedObject* texture) {
    // The texture is checked before the block. A bad texture is therefore reported and ignored
    // even on a released block, and the null-reference error is raised only when the texture is
    // good.
    Texture* resolved = propertyBlockBindingTextureArgument(texture);
    if (resolved == nullptr) {
        return;
    }
    MaterialPropertyBlock& block = propertyBlockBindingSelf(self);
    const auto dimension = static_cast<uint8_t>(resolved->getDimension());
    // Only the id is kept, not the pointer, so the block neither owns the texture nor keeps it
    // alive. The getter casts the word back to TextureId for its lookup.
    const auto word = static_cast<uint32_t>(resolved->textureId);
    if constexpr (Add) {
        block.addFlaggedValue(name, dimension, word);
    } else {
        block.setFlaggedValue(name, dimension, word);
    }
}

// ---- procedural draws and random-write buffers ----

void propertyBlockBindingDrawProceduralIndirect(int32_t topology, ManagedObject* buffer,
                                                int32_t argumentOffset) {
    drawProceduralIndirect(topology, elementBufferNative(buffer), argumentOffset);
}

void propertyBlockBindingSetRandomWriteBuffer(int32_t index, ManagedObject* buffer) {
    // A handle of 0 means there is no device buffer to bind.
    const ComputeHandle handle = elementBufferDeviceHandle(buffer);
    if (handle == 0) {
        // Raised before the device is looked up, so a released buffer gives an error even when
        // there is no device and nothing could have been bound.
        raiseNullReferenceErrorWithMessage(kElementBufferReleasedText);
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setUnorderedAccessBuffer(index, handle);
    }
}

// Unlike the macro of the procedural rows, this one adds no prefix, so each row spells out its
// full script name.
#define VIREO_PROPERTY_BLOCK_BINDING(name, function)                                                         \
    { name, reinterpret_cast<const void*>(&function) }

// The getters are instantiated right in their rows, and the two texture rows differ only in the
// template argument. A script name bound to the wrong field still compiles when the types agree,
// so check both halves of a row together.
const BindingEntry kPropertyBlockBindingRows[] = {
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_PixelLightCount",
                                 qualityBindingInt<&QualityLevel::renderLightLimit>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_ShadowMode",
                                 qualityBindingInt<&QualityLevel::shadowQuality>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_ShadowCascades",
                                 qualityBindingInt<&QualityLevel::shadowSplitCount>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_ShadowDistance",
                                 qualityBindingFloat<&QualityLevel::shadowRange>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_TextureQuality",
                                 qualityBindingInt<&QualityLevel::textureMipLimit>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_AnisotropicMode",
                                 qualityBindingInt<&QualityLevel::anisotropicMode>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_LodBias",
                                 qualityBindingFloat<&QualityLevel::lodBias>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_MaximumLodLevel",
                                 qualityBindingInt<&QualityLevel::maximumLodLevel>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_ParticleBudget",
                                 qualityBindingInt<&QualityLevel::particleBudget>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_ShaderPassFlag",
                                 qualityBindingShaderPassFlag),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::set_MaxBufferedFrames",
                                 qualityBindingSetMaxBufferedFrames),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_VSyncCount",
                                 qualityBindingInt<&QualityLevel::vsyncCount>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_AntiAliasing",
                                 qualityBindingInt<&QualityLevel::antiAliasingSamples>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.CurrentQualityLevel::get_BoneWeights",
                                 qualityBindingInt<&QualityLevel::skinWeightsPerVertex>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::InitBlock", propertyBlockBindingInit),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::DestroyBlock",
                                 propertyBlockBindingDestroy),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::get_IsEmpty",
                                 propertyBlockBindingIsEmpty),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::SetFloat", propertyBlockBindingSetFloat),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::SetVectorByRef",
                                 propertyBlockBindingSetVector),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::SetColorByRef",
                                 propertyBlockBindingSetColor),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::SetMatrixByRef",
                                 propertyBlockBindingSetMatrix),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::AddFloat", propertyBlockBindingAddFloat),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::AddVectorByRef",
                                 propertyBlockBindingAddVector),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::AddColorByRef",
                                 propertyBlockBindingAddColor),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::AddMatrixByRef",
                                 propertyBlockBindingAddMatrix),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::GetFloat", propertyBlockBindingGetFloat),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::GetVectorByRef",
                                 propertyBlockBindingGetVector),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::GetMatrixByRef",
                                 propertyBlockBindingGetMatrix),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::Clear", propertyBlockBindingClear),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::GetTexture",
                                 propertyBlockBindingGetTexture),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::SetTexture",
                                 propertyBlockBindingStoreTexture<false>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.MaterialPropertyBlock::AddTexture",
                                 propertyBlockBindingStoreTexture<true>),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.Drawing::DrawProceduralIndirect",
                                 propertyBlockBindingDrawProceduralIndirect),
    VIREO_PROPERTY_BLOCK_BINDING("VireoEngine.Drawing::SetRandomWriteBuffer",
                                 propertyBlockBindingSetRandomWriteBuffer),
};

#undef VIREO_PROPERTY_BLOCK_BINDING

} // namespace

// The lookup for native code outside this unit, and the base of propertyBlockBindingSelf. It
// returns null instead of raising, so callers must test the result. No hold is added: the pointer
// is borrowed and is good only while the managed object keeps its block.
MaterialPropertyBlock* getPropertyBlockBindingNative(ManagedObject* handle) {
    if (handle == nullptr) {
        return nullptr;
    }
    ScriptPropertyBlock* block = propertyBlockBindingField(handle);
    return block != nullptr ? &block->block : nullptr;
}

void registerPropertyBlockBindings() {
    constexpr size_t kRows = sizeof(kPropertyBlockBindingRows) / sizeof(kPropertyBlockBindingRows[0]);
    // One element longer than the table. There are 34 rows, so index 34 stays null from the
    // initialiser and marks the end, since no count is passed on. The arrays are static so that
    // their pointers remain valid after this function returns.
    static const char* names[kRows + 1] = {};
    static const void* functions[kRows + 1] = {};
    for (size_t i = 0; i < kRows; ++i) {
        // Splits each row into two parallel arrays. A name and its function are matched by index
        // alone, so both must be filled from the same row.
        names[i] = kPropertyBlockBindingRows[i].name;
        functions[i] = kPropertyBlockBindingRows[i].function;
    }
    registerBindingTable(names, functions);
}

} // namespace vireo
