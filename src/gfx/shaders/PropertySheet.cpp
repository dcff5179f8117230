/*
 * Stores shader property values by name id and resolves them for use in texture units and
 * programs. Value look-ups go from process-wide built-ins (ints have none) to the given sheet,
 * then the global sheet, then a default, and report the source as a status. Texture entries also
 * point at two vectors, scale/offset and texel size, which the sheet's texture setters keep in
 * step with the binding. A binding becomes a unit record through fillUnitState, which settles its
 * texture and matrix. The global sheet and default bindings are created on first use and dropped
 * by releaseShaderSystemState.
 */
#include "gfx/shaders/PropertySheet.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/strings/StringUtilities.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// The suffixes of the vectors that mirror a texture property's scale/offset and its texel size.
constexpr char kScaleOffsetSuffix[] = "_ST";
constexpr char kTexelSizeSuffix[] = "_TexelSize";
static_assert(sizeof(kScaleOffsetSuffix) - 1 == 3 && sizeof(kTexelSizeSuffix) - 1 == 10,
              "the texture vector suffixes keep their lengths");

// How close to 1 (scale) or 0 (offset) a value counts as exact.
constexpr float kScaleOffsetTolerance = 1e-6f;

// Indexed by dimension code, as the default bindings are.
constexpr const char* kDimensionNames[6] = {"unknown", "1D", "2D", "3D", "cube", "any"};

// Look-ups hand out pointers to these shared values when nothing is found, so callers read zeros
// instead of testing for null.
const float kZeroFloats[16] = {};
const PropertyVector kZeroVector{};
const int32_t kZeroInt = 0;

struct ShaderSystemState {
    bool initialized = false;
    PropertySheet* globalSheet = nullptr;
    TextureBinding* defaultBindings[6] = {};
    DefaultTextureProvider defaultTextures = nullptr;
    bool texGenMode3 = true;
    Matrix4x4 identity;
};

// The function-local static is built on the first call, so code that runs during static
// initialization can use it too.
ShaderSystemState& sheetState() {
    static ShaderSystemState state;
    return state;
}

// Resets the shared matrix on each call and returns the same address each time, so the pointer
// outlives the call.
const float* sheetIdentity() {
    ShaderSystemState& state = sheetState();
    state.identity.setIdentity();
    return state.identity.m;
}

const char* sheetDimensionName(int32_t dimension) {
    return dimension >= 0 && dimension < 6 ? kDimensionNames[dimension] : "invalid";
}

// A negative nameId selects the wording without a property name; setTexture uses both forms for
// one mismatch.
void sheetReportDimension(int32_t declared, int32_t actual, int32_t nameId) {
    String message;
    if (nameId >= 0) {
        NameId name;
        name.id = nameId;
        formatString(message, "The texture property '%s' wants a %s texture but was given a %s texture",
                     name.getText(), sheetDimensionName(declared), sheetDimensionName(actual));
    } else {
        formatString(message, "A texture of dimension %s was bound where %s is declared",
                     sheetDimensionName(actual), sheetDimensionName(declared));
    }
    VIREO_REPORT_ERROR(message.c_str());
}

} // namespace

// ---- process-wide state and built-ins ----

ShaderBuiltinValues& getShaderBuiltinValues() {
    // Built once on first use and not freed, so pointers into the built-in tables stay valid to
    // the end of the process.
    static ShaderBuiltinValues* values = [] {
        auto* made = new ShaderBuiltinValues();
        for (Matrix4x4& m : made->matrices) {
            m.setIdentity();
        }
        return made;
    }();
    return *values;
}

bool isBuiltinPropertyName(int32_t nameId) {
    // The value -1 means no name, yet it has every bit set and would pass the tag test, so it is
    // excluded first.
    return nameId != -1 && (static_cast<uint32_t>(nameId) & kNameIdTagMask) != 0;
}

int32_t builtinPropertyIndex(int32_t nameId) {
    return static_cast<int32_t>(static_cast<uint32_t>(nameId) & kNameIdIndexMask);
}

namespace {

// Each kind is checked against its own count. An index past it gives null here and in the two
// helpers below, and callers have to handle that.
PropertyVector* builtinVector(int32_t nameId) {
    const int32_t index = builtinPropertyIndex(nameId);
    return index < kShaderBuiltinVectorCount ? &getShaderBuiltinValues().vectors[index] : nullptr;
}

const float* builtinMatrix(int32_t nameId) {
    const int32_t index = builtinPropertyIndex(nameId);
    return index < kShaderBuiltinMatrixCount ? getShaderBuiltinValues().matrices[index].m : nullptr;
}

TextureBinding* builtinTexture(int32_t nameId) {
    const int32_t index = builtinPropertyIndex(nameId);
    return index < kShaderBuiltinTextureCount ? &getShaderBuiltinValues().textures[index] : nullptr;
}

} // namespace

// Later calls return at once, so the getters can call it each time. After releaseShaderSystemState
// the next call builds everything afresh and sets the maximum LOD to INT32_MAX again.
void initializeShaderSystem() {
    ShaderSystemState& state = sheetState();
    if (state.initialized) {
        return;
    }
    state.initialized = true;
    state.globalSheet = VIREO_NEW(PropertySheet, kMemLabelShader);
    for (int32_t d = 0; d < 6; ++d) {
        auto* binding = VIREO_NEW(TextureBinding, kMemLabelShader);
        binding->dimension = d;
        binding->declaredDimension = d;
        state.defaultBindings[d] = binding;
    }
    setGlobalMaximumShaderLod(INT32_MAX);
}

void releaseShaderSystemState() {
    ShaderSystemState& state = sheetState();
    if (!state.initialized) {
        return;
    }
    state.initialized = false;
    if (state.globalSheet != nullptr) {
        // Drops one reference only: a holder with its own keeps the old sheet alive, while the
        // next getGlobalPropertySheet makes a new one. The texture provider and the texgen setting
        // stay as they were.
        state.globalSheet->release();
        state.globalSheet = nullptr;
    }
    for (TextureBinding*& binding : state.defaultBindings) {
        VIREO_DELETE(binding, kMemLabelShader);
        binding = nullptr;
    }
}

PropertySheet& getGlobalPropertySheet() {
    initializeShaderSystem();
    return *sheetState().globalSheet;
}

TextureBinding& getDefaultTextureBinding(int32_t dimension) {
    initializeShaderSystem();
    // Clamping gives any code a binding: -1 ends at entry 0 and 9 at entry 5.
    return *sheetState().defaultBindings[std::clamp(dimension, 0, 5)];
}

void setDefaultTextureProvider(DefaultTextureProvider provider) {
    // Works before initialization too. Bindings that already took a texture id from the old
    // provider keep it.
    sheetState().defaultTextures = provider;
}

void setTexGenMode3Supported(bool supported) {
    sheetState().texGenMode3 = supported;
}

bool isTexGenModeUsable(int32_t mode) {
    return mode != 3 || sheetState().texGenMode3;
}

// ---- texture bindings ----

TextureBinding::TextureBinding() {
    resetMatrix();
}

// Leaves uvScale and the mirrored vector alone, so a caller that resets a sheet's binding has to
// update the vector itself.
void TextureBinding::resetMatrix() {
    matrix.setIdentity();
    matrixIsIdentity = 1;
    matrixProperty = -1;
    scaleOffset[0] = 1.0f;
    scaleOffset[1] = 1.0f;
    scaleOffset[2] = 0.0f;
    scaleOffset[3] = 0.0f;
}

// ownerSheet and scaleOffsetTarget are not copied, because they refer to the source's sheet;
// whoever places the copy in a sheet sets them, as the PropertySheet copy constructor does.
TextureBinding::TextureBinding(const TextureBinding& other)
    : dimension(other.dimension), declaredDimension(other.declaredDimension), textureId(other.textureId),
      effectiveTextureId(other.effectiveTextureId), mipBias(other.mipBias), matrix(other.matrix),
      matrixProperty(other.matrixProperty), matrixIsIdentity(other.matrixIsIdentity),
      texGenMode(other.texGenMode), fallbackName(other.fallbackName) {
    uvScale[0] = other.uvScale[0];
    uvScale[1] = other.uvScale[1];
    std::memcpy(scaleOffset, other.scaleOffset, sizeof(scaleOffset));
}

void TextureBinding::initFromPropertyNode(const PropertyNode& node) {
    fallbackName = NameId(node.defaultTextureName.c_str()).id;
    // With a matrix property named, computeTextureMatrix reads that property instead of the stored
    // matrix, so the binding can no longer count as identity.
    if (!node.textureMatrixName.empty()) {
        matrixProperty = NameId(node.textureMatrixName.c_str()).id;
        matrixIsIdentity = 0;
    } else {
        matrixIsIdentity = 1;
    }
    dimension = node.textureDimension;
    // declaredDimension keeps what the shader asked for, while dimension follows the assigned
    // texture; setTexture compares the two.
    declaredDimension = node.textureDimension;
    texGenMode = node.texGenMode;
}

// Resets uvScale and mipBias, so custom values have to be set after this call. The target vector
// is only remembered, not written; the sheet's setters update it afterwards.
void TextureBinding::assignTexture(TextureId id, int32_t textureDimension, PropertyVector* target) {
    scaleOffsetTarget = target;
    textureId = id;
    if (id != 0) {
        effectiveTextureId = id;
    } else if (fallbackName != -1) {
        // An id of 0 borrows the fallback's effective texture as it is now; a later change of the
        // fallback does not reach this binding. If the result is still 0, fillUnitTexture asks the
        // default provider.
        TextureBinding* fallback = nullptr;
        if (isBuiltinPropertyName(fallbackName)) {
            fallback = builtinTexture(fallbackName);
        } else {
            fallback = getGlobalPropertySheet().findTextureBinding(fallbackName);
        }
        effectiveTextureId = fallback != nullptr ? fallback->effectiveTextureId : 0;
    } else {
        effectiveTextureId = 0;
    }
    uvScale[0] = 1.0f;
    uvScale[1] = 1.0f;
    dimension = textureDimension;
    mipBias = 0.0f;
}

// Changes the effective texture but not textureId, which findTextureBinding tests. With
// scaleOffsetTarget cleared, refreshScaleOffsetTarget does nothing, so a later setUvScale does not
// write the sheet's vector.
void TextureBinding::setTextureIdWithUvScale(TextureId id, float uvScaleX, float uvScaleY) {
    mipBias = 0.0f;
    effectiveTextureId = id;
    scaleOffsetTarget = nullptr;
    uvScale[0] = uvScaleX;
    uvScale[1] = uvScaleY;
}

void TextureBinding::setScale(float x, float y) {
    // Values within the tolerance snap to exactly 1, for example 1.0000005. matrixIsIdentity is
    // left alone on this path, since the offset or another matrix element may still differ; a flag
    // of 0 only costs the identity shortcut.
    if (std::fabs(x - 1.0f) < kScaleOffsetTolerance && std::fabs(y - 1.0f) < kScaleOffsetTolerance) {
        scaleOffset[0] = scaleOffset[1] = 1.0f;
        matrix.m[0] = matrix.m[5] = 1.0f;
        return;
    }
    matrixIsIdentity = 0;
    scaleOffset[0] = x;
    scaleOffset[1] = y;
    // Elements 0 and 5 are the u and v scale of the column-major matrix; 12 and 13, written by
    // setOffset, are its translation.
    matrix.m[0] = x;
    matrix.m[5] = y;
}

void TextureBinding::setOffset(float x, float y) {
    // Both components have to be close to 0 to snap: (0, 0.5) is stored as given and clears the
    // identity flag.
    if (std::fabs(x) < kScaleOffsetTolerance && std::fabs(y) < kScaleOffsetTolerance) {
        scaleOffset[2] = scaleOffset[3] = 0.0f;
        matrix.m[12] = matrix.m[13] = 0.0f;
        return;
    }
    matrixIsIdentity = 0;
    scaleOffset[2] = x;
    scaleOffset[3] = y;
    matrix.m[12] = x;
    matrix.m[13] = y;
}

void TextureBinding::setScaleOffsetComponent(int32_t index, float value) {
    if (index < 0 || index > 3) {
        return;
    }
    // Nothing snaps here: any accepted write clears the identity flag, even one that stores the
    // default. All four matrix elements are rewritten, replacing what setMatrix put there.
    scaleOffset[index] = value;
    matrixIsIdentity = 0;
    matrix.m[0] = scaleOffset[0];
    matrix.m[5] = scaleOffset[1];
    matrix.m[12] = scaleOffset[2];
    matrix.m[13] = scaleOffset[3];
}

void TextureBinding::setMatrix(const Matrix4x4& value) {
    // The property has to be dropped, or computeTextureMatrix would go on using it instead of this
    // matrix. scaleOffset is not derived from the new matrix.
    matrixProperty = -1;
    matrix = value;
    matrixIsIdentity = 0;
}

void TextureBinding::refreshScaleOffsetTarget() {
    // Only the scale is multiplied by uvScale: scale 2 with uvScale 0.5 gives x = 1, while the
    // offsets pass unchanged.
    if (scaleOffsetTarget != nullptr) {
        *scaleOffsetTarget = PropertyVector{scaleOffset[0] * uvScale[0], scaleOffset[1] * uvScale[1],
                                            scaleOffset[2], scaleOffset[3]};
    }
}

void TextureBinding::markOwnerDirty() {
    // A binding outside a sheet, or in a sheet with no owner, has no material to notify.
    if (ownerSheet != nullptr && ownerSheet->owner != nullptr) {
        markMaterialSheetChanged(ownerSheet->owner);
    }
}

void TextureBinding::setMipBias(float value) {
    // assignTexture sets the bias back to 0, so a custom bias has to be set after the texture.
    mipBias = value;
    markOwnerDirty();
}

void TextureBinding::setUvScale(float x, float y) {
    uvScale[0] = x;
    uvScale[1] = y;
    refreshScaleOffsetTarget();
    markOwnerDirty();
}

void TextureBinding::fillUnitTexture(int32_t unit, TextureUnitRecord& out) {
    // The provider's answer is kept in effectiveTextureId, so it is not asked again unless it gave
    // 0 or the texture is reassigned. It gets the declared dimension, and a current dimension of 0
    // or any becomes 2D before it is packed below.
    if (effectiveTextureId == 0) {
        DefaultTextureProvider provider = sheetState().defaultTextures;
        effectiveTextureId = provider != nullptr ? provider(declaredDimension) : 0;
        if (dimension == 0 || dimension == kTextureDimensionAnyCode) {
            dimension = kTextureDimension2D;
        }
    }
    out.textureId = effectiveTextureId;
    out.unit = unit;
    out.mipBias = mipBias;
    // Bits 4 to 7 take the texgen mode and bits 0 to 3 the dimension, so mode 1 with dimension 2
    // gives 0x12. Higher bits keep what the caller put there.
    out.flags = (out.flags & ~0xFFu) | ((static_cast<uint32_t>(texGenMode) & 0xFu) << 4) |
                (static_cast<uint32_t>(dimension) & 0xFu);
}

void TextureBinding::computeTextureMatrix(int32_t matrixPropertyId, const PropertySheet* sheet, float out[16],
                                          bool& identity) const {
    const float* source = matrix.m;
    // The caller's property wins over the binding's own matrixProperty, which wins over the stored
    // matrix. A matrix from a property counts as non-identity without a look at its values.
    if (matrixPropertyId == -1) {
        identity = matrixIsIdentity != 0;
        if (matrixProperty != -1) {
            int32_t count = 0;
            int32_t status = 0;
            // With 16 wanted, the look-up passes over shorter matrices and ends at identity, so
            // the copy below always has 16 floats to read.
            source = lookupMatrixProperty(sheet, matrixProperty, 16, count, status);
            identity = false;
        }
    } else {
        int32_t count = 0;
        int32_t status = 0;
        source = lookupMatrixProperty(sheet, matrixPropertyId, 16, count, status);
        identity = false;
    }
    std::memcpy(out, source, sizeof(float) * 16);
    if (uvScale[0] != 1.0f || uvScale[1] != 1.0f) {
        identity = false;
        // Scales the u and v rows of the column-major matrix, translation included: 0.5 in out[12]
        // with a uvScale of 0.5 becomes 0.25.
        for (int column = 0; column < 4; ++column) {
            out[column * 4] *= uvScale[0];
            out[column * 4 + 1] *= uvScale[1];
        }
    }
}

void TextureBinding::fillUnitState(int32_t unit, int32_t matrixPropertyId, const PropertySheet* sheet,
                                   TextureUnitRecord& out) {
    // The record is cleared first because fillUnitTexture keeps the higher flag bits, and flags
    // from an earlier use could survive.
    out = TextureUnitRecord{};
    fillUnitTexture(unit, out);
    bool identity = false;
    computeTextureMatrix(matrixPropertyId, sheet, out.matrix, identity);
    if (identity) {
        out.flags |= kTextureUnitIdentityFlag;
    }
}

// ---- sheets ----

PropertySheet::PropertySheet(const PropertySheet& source)
    : floats(source.floats), vectors(source.vectors), matrices(source.matrices),
      matrixStore(source.matrixStore), gammaColors(source.gammaColors), ints(source.ints) {
    // The vectors are already copied, so linking finds them by name and points the new entry into
    // this sheet rather than the source. Bindings are cloned, since each sheet deletes its own.
    // The source's owner and reference count are not taken over.
    for (const auto& [nameId, sourceEntry] : source.textures) {
        TextureEntry entry;
        entry.binding = VIREO_NEW(TextureBinding, kMemLabelShader, *sourceEntry.binding);
        entry.binding->ownerSheet = this;
        TextureEntry& stored = textures[nameId] = entry;
        linkTextureVectors(nameId, stored);
        if (sourceEntry.scaleOffset != nullptr && stored.scaleOffset != nullptr) {
            *stored.scaleOffset = *sourceEntry.scaleOffset;
        }
        if (sourceEntry.texelSize != nullptr && stored.texelSize != nullptr) {
            *stored.texelSize = *sourceEntry.texelSize;
        }
        stored.binding->scaleOffsetTarget = stored.scaleOffset;
    }
}

PropertySheet::~PropertySheet() {
    // Entries own their bindings; their vector pointers refer to this sheet's vectors or to
    // built-ins and are not freed.
    for (auto& [nameId, entry] : textures) {
        VIREO_DELETE(entry.binding, kMemLabelShader);
    }
}

void PropertySheet::release() {
    if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        VIREO_DELETE(this, kMemLabelShader);
    }
}

void PropertySheet::setVectorComponent(int32_t nameId, int32_t index, float value) {
    if (index < 0 || index > 3) {
        return;
    }
    // The access creates a missing vector. The indexing relies on x, y, z and w lying next to each
    // other as floats.
    PropertyVector& v = vectors[nameId];
    (&v.x)[index] = value;
}

void PropertySheet::setMatrix(int32_t nameId, int32_t count, const float* values) {
    if (count < 0 || values == nullptr) {
        return;
    }
    auto found = matrices.find(nameId);
    // An existing run is reused when it is long enough, but its recorded length shrinks too: after
    // 16 floats and then 4, storing 16 again appends a new run and the old floats stay unused.
    if (found != matrices.end() && found->second.second >= count) {
        std::memcpy(matrixStore.data() + found->second.first, values, sizeof(float) * count);
        found->second.second = count;
        return;
    }
    const auto offset = static_cast<int32_t>(matrixStore.size());
    // Growth can move the store, so values must not point into it, and pointers from findMatrix do
    // not outlast it. The map holds offsets, which survive the move.
    matrixStore.resize(matrixStore.size() + static_cast<size_t>(count));
    std::memcpy(matrixStore.data() + offset, values, sizeof(float) * count);
    matrices[nameId] = {offset, count};
}

const float* PropertySheet::getFloat(int32_t nameId) const {
    auto found = floats.find(nameId);
    // A missing name gives the shared zeros, so it looks like a stored 0; hasProperty tells the
    // two apart.
    return found != floats.end() ? &found->second : kZeroFloats;
}

const PropertyVector* PropertySheet::getVector(int32_t nameId) const {
    auto found = vectors.find(nameId);
    return found != vectors.end() ? &found->second : &kZeroVector;
}

const int32_t* PropertySheet::getInt(int32_t nameId) const {
    auto found = ints.find(nameId);
    return found != ints.end() ? &found->second : &kZeroInt;
}

// The count is in floats, not matrices. Unlike the getters above, a missing name gives null.
const float* PropertySheet::findMatrix(int32_t nameId, int32_t& count) const {
    auto found = matrices.find(nameId);
    if (found == matrices.end()) {
        count = 0;
        return nullptr;
    }
    count = found->second.second;
    return matrixStore.data() + found->second.first;
}

TextureBinding* PropertySheet::findTextureBinding(int32_t nameId) const {
    auto found = textures.find(nameId);
    return found != textures.end() ? found->second.binding : nullptr;
}

TextureEntry* PropertySheet::findTextureEntry(int32_t nameId) {
    auto found = textures.find(nameId);
    return found != textures.end() ? &found->second : nullptr;
}

bool PropertySheet::hasProperty(int32_t nameId) const {
    // The vectors made for a texture's scale/offset and texel size count as well, since they sit
    // in vectors under their own names.
    return floats.count(nameId) != 0 || vectors.count(nameId) != 0 || matrices.count(nameId) != 0 ||
           textures.count(nameId) != 0 || ints.count(nameId) != 0;
}

void PropertySheet::linkTextureVectors(int32_t nameId, TextureEntry& entry) {
    NameId name;
    name.id = nameId;
    // For a texture named _MainTex the vectors are _MainTex_ST and _MainTex_TexelSize. A pointer
    // that is already set is kept, so linking again changes nothing.
    const auto link = [&](PropertyVector*& pointer, const char* suffix, const PropertyVector& initial) {
        if (pointer != nullptr) {
            return;
        }
        String text(name.getText());
        text += suffix;
        const int32_t vectorName = NameId(text.c_str()).id;
        // A tagged name points at the process-wide value, shared between sheets, or stays null
        // when the index is out of range.
        if (isBuiltinPropertyName(vectorName)) {
            pointer = builtinVector(vectorName);
            return;
        }
        auto found = vectors.find(vectorName);
        // A vector already in the sheet keeps its value; the initial one is for new names. The
        // entry keeps the element's address, so the map must not move its elements as it grows.
        if (found == vectors.end()) {
            found = vectors.emplace(vectorName, initial).first;
        }
        pointer = &found->second;
    };
    link(entry.scaleOffset, kScaleOffsetSuffix, PropertyVector{1.0f, 1.0f, 0.0f, 0.0f});
    link(entry.texelSize, kTexelSizeSuffix, PropertyVector{1.0f, 1.0f, 1.0f, 1.0f});
}

TextureEntry& PropertySheet::getOrCreateTextureEntry(int32_t nameId) {
    auto found = textures.find(nameId);
    if (found != textures.end()) {
        return found->second;
    }
    TextureEntry entry;
    entry.binding = VIREO_NEW(TextureBinding, kMemLabelShader);
    entry.binding->ownerSheet = this;
    // The reference has to come from the map, not from the local entry, so that linking and the
    // caller's later writes reach the stored one.
    TextureEntry& stored = textures[nameId] = entry;
    linkTextureVectors(nameId, stored);
    return stored;
}

void PropertySheet::addTexture(int32_t nameId, const PropertyNode& declaration) {
    // An existing entry keeps its assigned texture; the declaration replaces its fallback, matrix
    // source, dimensions and texgen mode.
    TextureEntry& entry = getOrCreateTextureEntry(nameId);
    entry.binding->initFromPropertyNode(declaration);
}

void PropertySheet::updateScaleOffsetVector(TextureEntry& entry) {
    // Goes through the entry's own pointer, so it also works when the binding's scaleOffsetTarget
    // has been cleared.
    if (entry.scaleOffset != nullptr) {
        const TextureBinding& b = *entry.binding;
        *entry.scaleOffset = PropertyVector{b.scaleOffset[0] * b.uvScale[0], b.scaleOffset[1] * b.uvScale[1],
                                            b.scaleOffset[2], b.scaleOffset[3]};
    }
}

TextureBinding* PropertySheet::setTexture(int32_t nameId, TextureId texture, int32_t textureDimension,
                                          float width, float height) {
    TextureEntry& entry = getOrCreateTextureEntry(nameId);
    TextureBinding& binding = *entry.binding;
    if (texture != 0) {
        binding.assignTexture(texture, textureDimension, entry.scaleOffset);
        // Stored as 1/width, 1/height, width, height: 256 by 128 gives 0.00390625, 0.0078125, 256,
        // 128. A size of 0 gives 0 instead of a division by zero.
        if (entry.texelSize != nullptr) {
            *entry.texelSize = PropertyVector{width != 0.0f ? 1.0f / width : 0.0f,
                                              height != 0.0f ? 1.0f / height : 0.0f, width, height};
        }
        // A mismatch is reported, once without and once with the property name, but the texture
        // stays bound.
        if (binding.declaredDimension != TextureBinding::kTextureDimensionAnyCode &&
            binding.declaredDimension != textureDimension) {
            sheetReportDimension(binding.declaredDimension, textureDimension, -1);
            sheetReportDimension(binding.declaredDimension, textureDimension, nameId);
        }
    } else {
        // Clearing keeps the binding's current dimension and lets assignTexture look for the
        // fallback texture.
        binding.assignTexture(0, binding.dimension, entry.scaleOffset);
        if (entry.texelSize != nullptr) {
            *entry.texelSize = PropertyVector{1.0f, 1.0f, 1.0f, 1.0f};
        }
    }
    // Has to follow assignTexture, which resets uvScale, a factor of this vector.
    updateScaleOffsetVector(entry);
    return &binding;
}

TextureBinding* PropertySheet::setTextureWithScaleOffset(int32_t nameId, TextureId texture,
                                                         int32_t textureDimension, float width, float height,
                                                         float scaleX, float scaleY, float offsetX,
                                                         float offsetY) {
    TextureBinding* binding = setTexture(nameId, texture, textureDimension, width, height);
    binding->setOffset(offsetX, offsetY);
    binding->setScale(scaleX, scaleY);
    // setTexture wrote the vector from the previous scale and offset, so it is written again. The
    // entry exists by now, because setTexture creates it.
    updateScaleOffsetVector(*findTextureEntry(nameId));
    return binding;
}

TextureBinding* PropertySheet::setTextureByHandle(int32_t nameId, TextureId texture, float width,
                                                  float height, float texelWidth, float texelHeight,
                                                  float uvScaleX, float uvScaleY) {
    TextureEntry& entry = getOrCreateTextureEntry(nameId);
    TextureBinding& binding = *entry.binding;
    // The dimension is taken as 2D and not compared with the declared one. uvScale is set
    // afterwards, because assignTexture puts it back to 1.
    binding.assignTexture(texture, kTextureDimension2D, entry.scaleOffset);
    binding.uvScale[0] = uvScaleX;
    binding.uvScale[1] = uvScaleY;
    // The texel sizes are stored as passed, not derived from width and height as in setTexture.
    if (entry.texelSize != nullptr) {
        *entry.texelSize = texture != 0 ? PropertyVector{texelWidth, texelHeight, width, height}
                                        : PropertyVector{1.0f, 1.0f, 1.0f, 1.0f};
    }
    updateScaleOffsetVector(entry);
    return &binding;
}

void PropertySheet::setTextureOffset(int32_t nameId, float x, float y) {
    TextureEntry& entry = getOrCreateTextureEntry(nameId);
    entry.binding->setOffset(x, y);
    if (entry.scaleOffset != nullptr) {
        // Copied from the binding rather than from x and y, so the vector gets the snapped values.
        entry.scaleOffset->z = entry.binding->scaleOffset[2];
        entry.scaleOffset->w = entry.binding->scaleOffset[3];
    }
}

void PropertySheet::setTextureScale(int32_t nameId, float x, float y) {
    TextureEntry& entry = getOrCreateTextureEntry(nameId);
    entry.binding->setScale(x, y);
    if (entry.scaleOffset != nullptr) {
        // uvScale is folded into the vector only; the binding keeps the plain scale, so repeated
        // calls do not multiply it in twice.
        entry.scaleOffset->x = entry.binding->scaleOffset[0] * entry.binding->uvScale[0];
        entry.scaleOffset->y = entry.binding->scaleOffset[1] * entry.binding->uvScale[1];
    }
}

void PropertySheet::setTextureScaleOffsetComponent(int32_t nameId, int32_t index, float value) {
    // Checked before the entry is fetched, so a bad index creates no texture entry.
    if (index < 0 || index > 3) {
        return;
    }
    TextureEntry& entry = getOrCreateTextureEntry(nameId);
    entry.binding->setScaleOffsetComponent(index, value);
    // Only components 0 and 1 carry uvScale: value 3 with uvScale 0.5 stores 1.5 at index 0 but 3
    // at index 2.
    if (entry.scaleOffset != nullptr) {
        (&entry.scaleOffset->x)[index] = index < 2 ? value * entry.binding->uvScale[index] : value;
    }
}

// Writes only names that a holds; a name found in b alone is ignored. Matrices, ints and textures
// are not blended, and t is not clamped, so values outside 0 to 1 extrapolate.
void PropertySheet::blend(const PropertySheet& a, const PropertySheet& b, float t) {
    for (const auto& [nameId, value] : a.floats) {
        auto other = b.floats.find(nameId);
        // A name missing from b fades towards 0: 4 in a with t = 0.25 gives 3.
        const float target = other != b.floats.end() ? other->second : 0.0f;
        floats[nameId] = (1.0f - t) * value + t * target;
    }
    for (const auto& [nameId, value] : a.vectors) {
        auto other = b.vectors.find(nameId);
        const PropertyVector target = other != b.vectors.end() ? other->second : PropertyVector{};
        vectors[nameId] =
            PropertyVector{(1.0f - t) * value.x + t * target.x, (1.0f - t) * value.y + t * target.y,
                           (1.0f - t) * value.z + t * target.z, (1.0f - t) * value.w + t * target.w};
    }
}

int32_t PropertySheet::memorySize() const {
    return static_cast<int32_t>(124 + 8 * floats.size() + 20 * vectors.size() + 12 * matrices.size() +
                                matrixStore.size() + 16 * textures.size() + 8 * gammaColors.size() +
                                8 * ints.size());
}

// ---- look-ups ----

const float* lookupFloatProperty(const PropertySheet* sheet, int32_t nameId, int32_t& status) {
    if (nameId == -1) {
        status = kPropertyNotReferenced;
        return kZeroFloats;
    }
    // Built-ins are settled before the sheets, so a sheet cannot override them. A float name reads
    // the x of the built-in vector.
    if (isBuiltinPropertyName(nameId)) {
        PropertyVector* v = builtinVector(nameId);
        status = v != nullptr ? kPropertyFromBuiltin : kPropertyFromDefault;
        return v != nullptr ? &v->x : kZeroFloats;
    }
    if (sheet != nullptr) {
        auto found = sheet->floats.find(nameId);
        if (found != sheet->floats.end()) {
            status = kPropertyFromSheet;
            return &found->second;
        }
    }
    const PropertySheet& global = getGlobalPropertySheet();
    auto found = global.floats.find(nameId);
    if (found != global.floats.end()) {
        status = kPropertyFromGlobalSheet;
        return &found->second;
    }
    status = kPropertyFromDefault;
    return kZeroFloats;
}

const PropertyVector* lookupVectorProperty(const PropertySheet* sheet, int32_t nameId, int32_t& status) {
    if (nameId == -1) {
        status = kPropertyNotReferenced;
        return &kZeroVector;
    }
    if (isBuiltinPropertyName(nameId)) {
        PropertyVector* v = builtinVector(nameId);
        status = v != nullptr ? kPropertyFromBuiltin : kPropertyFromDefault;
        return v != nullptr ? v : &kZeroVector;
    }
    // Presence decides, not value: a zero vector in the sheet still hides the global one.
    if (sheet != nullptr) {
        auto found = sheet->vectors.find(nameId);
        if (found != sheet->vectors.end()) {
            status = kPropertyFromSheet;
            return &found->second;
        }
    }
    const PropertySheet& global = getGlobalPropertySheet();
    auto found = global.vectors.find(nameId);
    if (found != global.vectors.end()) {
        status = kPropertyFromGlobalSheet;
        return &found->second;
    }
    status = kPropertyFromDefault;
    return &kZeroVector;
}

const float* lookupMatrixProperty(const PropertySheet* sheet, int32_t nameId, int32_t wanted, int32_t& count,
                                  int32_t& status) {
    // The identity and the built-in matrices have 16 floats, so a larger request is cut there: 64
    // wanted gives a count of 16.
    const int32_t capped = std::min(wanted, 16);
    if (nameId == -1) {
        status = kPropertyNotReferenced;
        count = capped;
        return sheetIdentity();
    }
    if (isBuiltinPropertyName(nameId)) {
        const float* m = builtinMatrix(nameId);
        status = m != nullptr ? kPropertyFromBuiltin : kPropertyFromDefault;
        count = capped;
        return m != nullptr ? m : sheetIdentity();
    }
    const auto take = [&](const PropertySheet* from, int32_t code) -> const float* {
        if (from == nullptr) {
            return nullptr;
        }
        int32_t held = 0;
        const float* values = from->findMatrix(nameId, held);
        // Requests up to 16 have to be met in full: 4 held for 16 wanted is passed over for the
        // next source. A longer request takes what is there, so 32 held for 64 wanted gives a
        // count of 32, and the caller must read no more.
        if (values != nullptr && (wanted > 16 || held >= wanted)) {
            status = code;
            count = std::min(held, wanted);
            return values;
        }
        return nullptr;
    };
    if (const float* values = take(sheet, kPropertyFromSheet)) {
        return values;
    }
    if (const float* values = take(&getGlobalPropertySheet(), kPropertyFromGlobalSheet)) {
        return values;
    }
    status = kPropertyFromDefault;
    count = capped;
    return sheetIdentity();
}

const int32_t* lookupIntProperty(const PropertySheet* sheet, int32_t nameId, int32_t& status) {
    if (nameId == -1) {
        status = kPropertyNotReferenced;
        return &kZeroInt;
    }
    if (sheet != nullptr) {
        auto found = sheet->ints.find(nameId);
        // A stored 0 counts as not set, so a 0 in the sheet does not hide a nonzero global value.
        // Tagged names get no special treatment here.
        if (found != sheet->ints.end() && found->second != 0) {
            status = kPropertyFromSheet;
            return &found->second;
        }
    }
    const PropertySheet& global = getGlobalPropertySheet();
    auto found = global.ints.find(nameId);
    if (found != global.ints.end() && found->second != 0) {
        status = kPropertyFromGlobalSheet;
        return &found->second;
    }
    status = kPropertyFromDefault;
    return &kZeroInt;
}

TextureBinding* lookupTextureInfo(const PropertySheet* sheet, int32_t nameId, int32_t& dimension,
                                  int32_t& mode) {
    TextureBinding* binding = nullptr;
    // Reports a binding even when it has no texture, and follows no fallback; without a binding
    // both outputs are -1.
    if (nameId != -1 && isBuiltinPropertyName(nameId)) {
        binding = builtinTexture(nameId);
    } else if (nameId != -1) {
        binding = sheet != nullptr ? sheet->findTextureBinding(nameId) : nullptr;
        if (binding == nullptr) {
            binding = getGlobalPropertySheet().findTextureBinding(nameId);
        }
    }
    dimension = binding != nullptr ? binding->dimension : -1;
    mode = binding != nullptr ? binding->texGenMode : -1;
    return binding;
}

TextureBinding* findTextureBinding(const PropertySheet* sheet, int32_t nameId, int32_t dimension,
                                   int32_t& status) {
    const auto fits = [dimension](const TextureBinding* b) {
        // Tests textureId, not effectiveTextureId, so a binding that only borrows a fallback's
        // texture does not fit.
        return b != nullptr && b->textureId != 0 &&
               (dimension == TextureBinding::kTextureDimensionAnyCode || b->dimension == dimension);
    };
    if (nameId != -1 && isBuiltinPropertyName(nameId)) {
        status = kPropertyFromBuiltin;
        TextureBinding* b = builtinTexture(nameId);
        if (fits(b)) {
            return b;
        }
    } else if (nameId != -1) {
        TextureBinding* own = sheet != nullptr ? sheet->findTextureBinding(nameId) : nullptr;
        if (own != nullptr) {
            // The status is provisional until a return; it is overwritten further down when this
            // binding and its fallback do not fit.
            status = kPropertyFromSheet;
            if (fits(own)) {
                return own;
            }
            // The fallback is tried before the global binding of the same name, and for one step
            // only: the fallback's own fallback is not followed.
            if (own->fallbackName != -1) {
                TextureBinding* fallback = nullptr;
                if (isBuiltinPropertyName(own->fallbackName)) {
                    status = kPropertyFromBuiltin;
                    fallback = builtinTexture(own->fallbackName);
                } else {
                    status = kPropertyFromGlobalSheet;
                    fallback = getGlobalPropertySheet().findTextureBinding(own->fallbackName);
                }
                if (fits(fallback)) {
                    return fallback;
                }
            }
        }
        TextureBinding* global = getGlobalPropertySheet().findTextureBinding(nameId);
        if (fits(global)) {
            status = kPropertyFromGlobalSheet;
            return global;
        }
    }
    status = kPropertyFromDefault;
    // The result is therefore never null, but a default binding may have no texture id until
    // fillUnitTexture asks the provider.
    return &getDefaultTextureBinding(dimension);
}

TextureBinding* findTextureBindingAnyDimension(const PropertySheet* sheet, int32_t nameId) {
    // The status is dropped, so the caller is not told whether the binding was found or is the
    // default.
    int32_t status = 0;
    return findTextureBinding(sheet, nameId, TextureBinding::kTextureDimensionAnyCode, status);
}

} // namespace vireo
