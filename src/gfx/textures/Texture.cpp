/*
 * Carries out what the texture kinds share: sampler settings, the device id, the back-links to
 * bindings, and the process-wide id map, quality level and reload walks. A changed setting goes
 * from its setter through the virtual applySettings to the device and then to the attached
 * bindings, so a kind's override takes part. The global operations visit live textures, call their
 * own unload and reload, and afterwards tell the installed listener. The functions at the end turn
 * an image size into one the device accepts, using the graphics caps.
 */
#include "gfx/textures/Texture.h"

#include "gfx/textures/TextureClasses.h"

#include "core/containers/TreeMap.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "math/ModuleInterfaceSlots.h"

#include <algorithm>
#include <climits>

namespace vireo {

namespace {

inline constexpr int32_t kLinearColorSpace = 1;

struct TextureProcessState {
    TreeMap<TextureId, Texture*, kMemLabelTextureBindings> idMap;
    int32_t qualityLevel = 0;
    void (*reloadListener)(bool, bool) = nullptr;
};

// Built on first use, so the map exists whenever another file's code first asks for it, whatever
// the order of static initialisation.
TextureProcessState& textureState() {
    static TextureProcessState state;
    return state;
}

// Every live texture but the procedural ones, resolved one by one from ids collected first (a visit may
// create or destroy textures).
template <typename Visit> void textureVisitAll(Visit&& visit) {
    // Without an instance map or a Texture class record there is nothing to look up, so the walk
    // may be called early or late in the process.
    if (getInstanceIdMap() == nullptr || findClassRecord(Texture::kClassId) == nullptr) {
        return;
    }
    DynamicArray<int32_t> ids(kMemLabelTemp);
    findInstanceIdsOfClass(Texture::kClassId, &ids, true);
    for (int32_t id : ids) {
        Object* object = findObjectByInstanceId(id);
        // Null means an earlier visit destroyed this texture. Textures created during the walk are
        // not in the collected ids and are not visited.
        if (object == nullptr || object->getClassId() == kProceduralTextureClassId) {
            continue;
        }
        visit(*static_cast<Texture*>(object));
    }
}

} // namespace

// Without a real device the id stays 0, which releaseTextureId takes as nothing to release.
Texture::Texture(MemoryLabel label, ObjectCreationMode mode) : NamedAsset(label, mode) {
    GraphicsDevice* device = getRealGraphicsDevice();
    textureId = device != nullptr ? device->createTextureId() : 0;
}

Texture::~Texture() {
    releaseTextureId();
}

// Assigns the fields directly and does not call applySettings, so the device keeps its old sampler
// state until the next apply. The id, the uv scale and the bindings are left alone.
void Texture::reset() {
    NamedAsset::reset();
    usageMode = 0;
    colorSpaceFlag = 0;
    settings = TextureSettings{};
}

int32_t Texture::deviceColorSpace() const {
    return getActiveColorSpace() == kLinearColorSpace ? colorSpaceFlag : 0;
}

void Texture::applySettings() {
    settings.apply(textureId, getDimension(), hasMipMaps(), deviceColorSpace(), false);
    pushMipBiasToBindings();
}

void Texture::setFilterMode(int32_t mode) {
    if (settings.filterMode != mode) {
        settings.filterMode = mode;
        applySettings();
    }
}

void Texture::setAnisoLevel(int32_t level) {
    if (settings.anisoLevel != level) {
        settings.anisoLevel = level;
        applySettings();
    }
}

void Texture::setMipBias(float bias) {
    if (settings.mipBias != bias) {
        settings.mipBias = bias;
        applySettings();
    }
}

void Texture::setWrapMode(int32_t mode) {
    if (settings.wrapMode != mode) {
        settings.wrapMode = mode;
        applySettings();
    }
}

void Texture::setUsageMode(int32_t mode) {
    if (usageMode != mode) {
        usageMode = mode;
        applySettings();
    }
}

void Texture::setColorSpaceFlag(int32_t flag) {
    if (colorSpaceFlag != flag) {
        colorSpaceFlag = flag;
        applySettings();
    }
}

void* Texture::getNativeTexturePointer() const {
    GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr ? device->getNativeTexture(textureId) : nullptr;
}

int32_t Texture::getNativeTextureId() const {
    GraphicsDevice* device = getGraphicsDevice();
    return device != nullptr ? device->getNativeTextureId(textureId) : 0;
}

// The stored index lets removeBinding find the entry without a search. The link is not taken off
// any texture it was on before, so it has to be detached first. The array holds plain pointers and
// does not own the links.
void Texture::addBinding(TextureBindingLink* binding) {
    binding->texture = this;
    binding->bindingIndex = static_cast<int32_t>(bindings.size());
    bindings.push_back(binding);
}

void Texture::removeBinding(TextureBindingLink* binding, int32_t index) {
    const int32_t count = static_cast<int32_t>(bindings.size());
    // A stale index, or one that belongs to another binding, changes nothing.
    if (index < 0 || index >= count || bindings[static_cast<size_t>(index)] != binding) {
        return;
    }
    // The last entry fills the gap, so removal takes constant time but does not keep the order:
    // removing A from A, B, C leaves C, B, with C's index now 0.
    TextureBindingLink* last = bindings[static_cast<size_t>(count - 1)];
    bindings[static_cast<size_t>(index)] = last;
    last->bindingIndex = index;
    bindings.popBack();
    // Cleared after the move, because the removed binding may itself be the last one; its index
    // must end as -1, not as the slot just written.
    binding->texture = nullptr;
    binding->bindingIndex = -1;
}

// The links outlive this list, so each must lose its pointer to the texture before the list is
// emptied.
void Texture::detachAllBindings() {
    for (TextureBindingLink* binding : bindings) {
        binding->texture = nullptr;
        binding->bindingIndex = -1;
    }
    bindings.clear();
    bindings.shrinkToFit();
}

void Texture::pushMipBiasToBindings() {
    for (TextureBindingLink* binding : bindings) {
        binding->setMipBias(settings.mipBias);
    }
}

void Texture::pushUvScaleToBindings() {
    for (TextureBindingLink* binding : bindings) {
        binding->setUvScale(uvScale);
    }
}

// Can be called twice: the id is 0 after the first call and the binding list is empty. Texture2D's
// destructor relies on this, since the base destructor calls it again. The map entry goes first,
// so findTextureById no longer finds the texture once its id is given back.
void Texture::releaseTextureId() {
    if (textureId != 0) {
        eraseFromTextureIdMap(textureId);
        if (GraphicsDevice* device = getRealGraphicsDevice()) {
            device->releaseTextureId(textureId);
        }
        textureId = 0;
    }
    detachAllBindings();
}

void registerTextureClass() {
    // The parent's record has to exist before a record that names it as its base.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(Texture::kClassId, NamedAsset::kClassId, Texture::kClassName,
                   static_cast<int32_t>(sizeof(Texture)), nullptr, true);
    setTextureSettingsReapplyHook(&applySettingsOfAllTextures);
}

// ---- the texture-id map ----

void enterTextureIdMap(TextureId id, Texture* texture) {
    // An existing entry wins, so giving an id to another texture needs eraseFromTextureIdMap
    // first.
    textureState().idMap.emplace(id, texture);
}

void eraseFromTextureIdMap(TextureId id) {
    textureState().idMap.erase(id);
}

Texture* findTextureById(TextureId id) {
    auto& map = textureState().idMap;
    const auto found = map.find(id);
    return found != map.end() ? found->second : nullptr;
}

// ---- quality and walks ----

int32_t getTextureQualityLevel() {
    return textureState().qualityLevel;
}

void setTextureQualityLevel(int32_t level, bool reload) {
    TextureProcessState& state = textureState();
    if (state.qualityLevel == level) {
        return;
    }
    // Stored before the walk, so code reached from the reloads already reads the new level.
    // Without reload, textures keep what they have on the device until something else uploads
    // them.
    state.qualityLevel = level;
    if (!reload) {
        return;
    }
    // Unforced, and the bindings stay attached, unlike an unload through reloadAllTextures.
    textureVisitAll([](Texture& texture) {
        texture.unloadFromDevice(false);
        texture.reloadToDevice();
    });
    if (state.reloadListener != nullptr) {
        state.reloadListener(true, true);
    }
}

void reloadAllTextures(bool unload, bool reload, bool force) {
    textureVisitAll([&](Texture& texture) {
        if (unload) {
            texture.unloadFromDevice(force);
            texture.detachAllBindings();
        }
        if (reload) {
            texture.reloadToDevice();
        }
    });
    if (textureState().reloadListener != nullptr) {
        textureState().reloadListener(unload, reload);
    }
}

void applySettingsOfAllTextures() {
    textureVisitAll([](Texture& texture) { texture.applySettings(); });
}

// Forgets the map entries without releasing the ids or touching the textures, and leaves the
// reload listener installed.
void resetTextureProcessState() {
    TextureProcessState& state = textureState();
    state.idMap.clear();
    state.qualityLevel = 0;
    resetAnisotropicPolicy();
}

void setTextureReloadListener(void (*listener)(bool unload, bool reload)) {
    textureState().reloadListener = listener;
}

// ---- format and size rules ----

int32_t extraAllocationBytes(TextureFormat format) {
    return isCompressedTextureFormat(format) ? 0 : bytesPerPixel(format);
}

int32_t getNonPowerOfTwoLevel() {
    const GraphicsCaps& caps = getGraphicsCaps();
    return caps.hasNonPowerOfTwoTextures != 0 ? caps.nonPowerOfTwoLevel : 0;
}

// The restricted level 1 allows such sizes only without mip maps; level 2 allows them with or
// without.
bool deviceSupportsNonPowerOfTwo(bool hasMips) {
    const int32_t level = getNonPowerOfTwoLevel();
    return level == 2 || (!hasMips && level > 0);
}

uint32_t nextPowerOfTwo(uint32_t n) {
    // Subtracting 1 first keeps exact powers unchanged; the shifts then copy the top set bit into
    // every lower one. For 5: 4 is binary 100, which fills to 111, and adding 1 gives 8. For 8: 7
    // is already full and gives 8 again.
    uint32_t v = n - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v + 1;
}

int32_t textureFormatBlockSize(TextureFormat format) {
    if (!isCompressedTextureFormat(format)) {
        return 1;
    }
    // The bit-per-pixel formats and the larger block formats do not come in 4 x 4 blocks.
    const bool notFourByFour =
        (format >= kTextureFormatBits2Rgb && format <= kTextureFormatBits4Rgba) ||
        (format >= kTextureFormatBlock5x5Rgb && format <= kTextureFormatBlock12x12Rgb) ||
        format >= kTextureFormatBlock5x5Rgba;
    return notFourByFour ? 1 : 4;
}

namespace {

// A texture size (at least 1) rounded up to a power of two; past 2^30 there is none in range.
int32_t textureRoundedToPowerOfTwo(int32_t size) {
    const uint32_t rounded = nextPowerOfTwo(static_cast<uint32_t>(std::max(size, 1)));
    return rounded == 0 || rounded > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX
                                                                      : static_cast<int32_t>(rounded);
}

} // namespace

// Block rounding comes first: a side of 5 in a 4 x 4 format becomes (5 + 3) / 4 * 4 = 8. A power
// of two follows if compressed data needs it or the device cannot take the size with these mips,
// so 100 becomes 128. Rounding twice does no harm, since a power of two rounds to itself.
int32_t deviceTextureSize(TextureFormat format, int32_t size, bool hasMips) {
    const int32_t block = textureFormatBlockSize(format);
    int32_t result = (size + block - 1) / block * block;
    if (isCompressedTextureFormat(format) && getNonPowerOfTwoLevel() <= 1 &&
        getGraphicsCaps().needsPowerOfTwoCompressedData != 0) {
        result = textureRoundedToPowerOfTwo(result);
    }
    if (!deviceSupportsNonPowerOfTwo(hasMips)) {
        result = textureRoundedToPowerOfTwo(result);
    }
    return result;
}

} // namespace vireo
