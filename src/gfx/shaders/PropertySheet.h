#pragma once
// PropertySheet: the current values of shader properties by NameId (floats, four-float vectors, float arrays
// such as matrices, textures and 32-bit integers) with the set of colour properties kept as gamma values.
// Every shader has a default sheet built from its declarations, every material works on its own copy and
// one global sheet holds values set for all materials. Look-ups fall through the given sheet, the global
// sheet, the built-in values and a default, and say which answered (kPropertyFrom*).
//
// A texture property is a TextureBinding: the texture, its dimension, its scale and offset, its texture
// matrix, its coordinate generation mode and a fallback texture name; it fills the TextureUnitRecord the
// device back ends bind.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/shaders/StateValue.h"
#include "math/Matrix4x4.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class Material;
class PropertySheet;
struct PropertyNode;

struct PropertyVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// Where a look-up found its value.
inline constexpr int32_t kPropertyFromSheet = 0;
inline constexpr int32_t kPropertyFromGlobalSheet = 1;
inline constexpr int32_t kPropertyFromBuiltin = 2;
inline constexpr int32_t kPropertyNotReferenced = 3;
inline constexpr int32_t kPropertyFromDefault = 4;

// The texture that a binding hands the back ends, 80 bytes: flags bits 0-3 the dimension, 4-7 the
// coordinate generation mode, bit 8 an identity matrix.
struct TextureUnitRecord {
    TextureId textureId = 0;
    int32_t unit = 0;
    float mipBias = 0.0f;
    uint32_t flags = 0;
    float matrix[16] = {};
};
static_assert(sizeof(TextureUnitRecord) == 80, "a texture unit record is 80 bytes");

inline constexpr uint32_t kTextureUnitIdentityFlag = 0x100u;

class TextureBinding {
public:
    TextureBinding();
    // Copies all but the owner, the scale/offset target and the texture's listener slot.
    TextureBinding(const TextureBinding& other);
    TextureBinding& operator=(const TextureBinding&) = delete;

    // From a texture declaration: the fallback and matrix property names, the dimension and the mode.
    void initFromPropertyNode(const PropertyNode& node);
    // Binds a device texture (0: none) of the dimension; without one, the fallback binding's texture.
    void assignTexture(TextureId id, int32_t textureDimension, PropertyVector* target);
    // Binds a texture directly for screen drawing: no target, the given coordinate scale.
    void setTextureIdWithUvScale(TextureId id, float uvScaleX, float uvScaleY);
    void setScale(float x, float y);
    void setOffset(float x, float y);
    void setScaleOffsetComponent(int32_t index, float value);
    void setMatrix(const Matrix4x4& value);
    // The identity texture matrix with no matrix property and the scale/offset (1, 1, 0, 0).
    void resetMatrix();
    void setTexGenMode(int32_t mode) { texGenMode = mode; }
    // The texture's own mip bias and coordinate scale (the texture tells its bindings).
    void setMipBias(float value);
    void setUvScale(float x, float y);

    void fillUnitTexture(int32_t unit, TextureUnitRecord& out);
    void computeTextureMatrix(int32_t matrixPropertyId, const PropertySheet* sheet, float out[16],
                              bool& identity) const;
    void fillUnitState(int32_t unit, int32_t matrixPropertyId, const PropertySheet* sheet,
                       TextureUnitRecord& out);

    int32_t dimension = 0;
    int32_t declaredDimension = kTextureDimensionAnyCode;
    TextureId textureId = 0;
    TextureId effectiveTextureId = 0;
    PropertySheet* ownerSheet = nullptr;
    PropertyVector* scaleOffsetTarget = nullptr;
    float uvScale[2] = {1.0f, 1.0f};
    float mipBias = 0.0f;
    Matrix4x4 matrix;
    int32_t matrixProperty = -1;
    float scaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    uint8_t matrixIsIdentity = 1;
    int32_t texGenMode = 0;
    int32_t fallbackName = -1;

    static constexpr int32_t kTextureDimensionAnyCode = 5;

private:
    void refreshScaleOffsetTarget();
    void markOwnerDirty();
};

// One texture property of a sheet: the owned binding and the two vectors it keeps current (each in this
// sheet's vectors or in the built-in vector table).
struct TextureEntry {
    TextureBinding* binding = nullptr;
    PropertyVector* scaleOffset = nullptr;
    PropertyVector* texelSize = nullptr;
};

class PropertySheet {
public:
    // Empty, one reference held by the creator.
    PropertySheet() = default;
    // The material's copy of a shader's default sheet: values copied, bindings copied with own vectors.
    explicit PropertySheet(const PropertySheet& source);
    PropertySheet& operator=(const PropertySheet&) = delete;
    ~PropertySheet();

    void addReference() { m_references.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the sheet (kMemLabelShader) when the last reference goes.
    void release();
    int32_t referenceCount() const { return m_references.load(std::memory_order_relaxed); }

    void setFloat(int32_t nameId, float value) { floats[nameId] = value; }
    void setVector(int32_t nameId, const PropertyVector& value) { vectors[nameId] = value; }
    void setVectorComponents(int32_t nameId, float x, float y, float z, float w) {
        vectors[nameId] = PropertyVector{x, y, z, w};
    }
    // An existing vector changes one component; a new one starts as zero.
    void setVectorComponent(int32_t nameId, int32_t index, float value);
    void setInt(int32_t nameId, int32_t value) { ints[nameId] = value; }
    void markGammaColor(int32_t nameId) { gammaColors[nameId] = 1; }
    // count floats: in place when the entry holds at least that many, else in a new range of the store.
    void setMatrix(int32_t nameId, int32_t count, const float* values);

    // The stored value, or a shared zero when absent.
    const float* getFloat(int32_t nameId) const;
    const PropertyVector* getVector(int32_t nameId) const;
    const int32_t* getInt(int32_t nameId) const;
    // The stored floats and their count, or null.
    const float* findMatrix(int32_t nameId, int32_t& count) const;
    // Own entries only.
    TextureBinding* findTextureBinding(int32_t nameId) const;
    TextureEntry* findTextureEntry(int32_t nameId);
    bool isGammaColor(int32_t nameId) const { return gammaColors.find(nameId) != gammaColors.end(); }
    bool hasFloat(int32_t nameId) const { return floats.find(nameId) != floats.end(); }
    // Any value kind but the gamma set.
    bool hasProperty(int32_t nameId) const;

    // The entry, made with a default binding owned by this sheet when absent (its vectors linked).
    TextureEntry& getOrCreateTextureEntry(int32_t nameId);
    // Enters a texture initialised from the declaration.
    void addTexture(int32_t nameId, const PropertyNode& declaration);
    void linkTextureVectors(int32_t nameId, TextureEntry& entry);

    // A device texture (0: none) of the dimension and size, as a texture object gives them; the texel-size
    // vector takes (1/width, 1/height, width, height) and the scale/offset vector the binding's values.
    TextureBinding* setTexture(int32_t nameId, TextureId texture, int32_t textureDimension, float width,
                               float height);
    TextureBinding* setTextureWithScaleOffset(int32_t nameId, TextureId texture, int32_t textureDimension,
                                              float width, float height, float scaleX, float scaleY,
                                              float offsetX, float offsetY);
    // A 2D device texture without a texture object, with its coordinate scale.
    TextureBinding* setTextureByHandle(int32_t nameId, TextureId texture, float width, float height,
                                       float texelWidth, float texelHeight, float uvScaleX, float uvScaleY);
    void setTextureOffset(int32_t nameId, float x, float y);
    void setTextureScale(int32_t nameId, float x, float y);
    void setTextureScaleOffsetComponent(int32_t nameId, int32_t index, float value);

    // This sheet's floats and vectors := (1 - t) a + t b for every name of a (b's missing values are 0).
    void blend(const PropertySheet& a, const PropertySheet& b, float t);
    int32_t memorySize() const;

    TreeMap<int32_t, float, kMemLabelShader> floats;
    TreeMap<int32_t, PropertyVector, kMemLabelShader> vectors;
    // Offset and count of a float array in matrixStore.
    TreeMap<int32_t, std::pair<int32_t, int32_t>, kMemLabelShader> matrices;
    DynamicArray<float> matrixStore = DynamicArray<float>(kMemLabelShaderArrays);
    TreeMap<int32_t, TextureEntry, kMemLabelShader> textures;
    TreeMap<int32_t, uint8_t, kMemLabelShader> gammaColors;
    TreeMap<int32_t, int32_t, kMemLabelShader> ints;
    Material* owner = nullptr;

private:
    void updateScaleOffsetVector(TextureEntry& entry);

    std::atomic<int32_t> m_references{1};
};

// Tells the material that owns a sheet that one of its bindings changed (its caches are stale).
void markMaterialSheetChanged(Material* material);

// ---- the built-in values and the process-wide state ----

inline constexpr int32_t kShaderBuiltinVectorCount = 118;
inline constexpr int32_t kShaderBuiltinMatrixCount = 15;
inline constexpr int32_t kShaderBuiltinTextureCount = 14;

// The device's built-in values that names with a top bit set stand for (index: the name's low 30 bits).
// The back ends and the render loop write them; the look-ups read them.
struct ShaderBuiltinValues {
    PropertyVector vectors[kShaderBuiltinVectorCount];
    Matrix4x4 matrices[kShaderBuiltinMatrixCount];
    TextureBinding textures[kShaderBuiltinTextureCount];
};
ShaderBuiltinValues& getShaderBuiltinValues();
// True for a name with either of its top two bits set.
bool isBuiltinPropertyName(int32_t nameId);
int32_t builtinPropertyIndex(int32_t nameId);

// Once: the global sheet, the six default bindings and the process-wide maximum LOD.
void initializeShaderSystem();
// Shutdown: frees the global sheet and the default bindings; a later initializeShaderSystem makes them again.
void releaseShaderSystemState();
PropertySheet& getGlobalPropertySheet();
// One binding of each dimension 0-5 without a texture.
TextureBinding& getDefaultTextureBinding(int32_t dimension);

// The texture bound where a binding has none: the render layer installs the built-in default texture of
// each dimension; without a provider the unit binds 0.
using DefaultTextureProvider = TextureId (*)(int32_t dimension);
void setDefaultTextureProvider(DefaultTextureProvider provider);

// Whether the device can generate texture coordinates in mode 3 (the back end says so at start-up).
void setTexGenMode3Supported(bool supported);
bool isTexGenModeUsable(int32_t mode);

// ---- look-ups ----

const float* lookupFloatProperty(const PropertySheet* sheet, int32_t nameId, int32_t& status);
const PropertyVector* lookupVectorProperty(const PropertySheet* sheet, int32_t nameId, int32_t& status);
const float* lookupMatrixProperty(const PropertySheet* sheet, int32_t nameId, int32_t wanted, int32_t& count,
                                  int32_t& status);
// A stored 0 counts as absent.
const int32_t* lookupIntProperty(const PropertySheet* sheet, int32_t nameId, int32_t& status);
// The binding, or null with dimension and mode -1.
TextureBinding* lookupTextureInfo(const PropertySheet* sheet, int32_t nameId, int32_t& dimension,
                                  int32_t& mode);
// Never null: the first binding that has a texture of the dimension (5: any), else the default binding.
TextureBinding* findTextureBinding(const PropertySheet* sheet, int32_t nameId, int32_t dimension,
                                   int32_t& status);
TextureBinding* findTextureBindingAnyDimension(const PropertySheet* sheet, int32_t nameId);

} // namespace vireo
