/*
 * Holds a shader's property values in two forms: saved maps, which keep colours as they were set
 * and textures as object references, and a working sheet with converted colours and device texture
 * data. The sheet is a private copy of the shader's default sheet, made on demand and overlaid
 * with the saved values. Most setters update an existing saved entry, mark the pass caches stale,
 * write the sheet and then refresh the hashes that depend on that name. Changes of shader or
 * keywords go through the same hashes, and the creation functions choose which of this state a new
 * material inherits.
 */
#include "gfx/shaders/Material.h"

#include "core/objects/StoredReference.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PassStateValues.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderLookup.h"
#include "gfx/shaders/ShaderPassState.h"
#include "gfx/shaders/compiler/ShaderTagRegistry.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "math/ModuleInterfaceSlots.h"
#include "world/entities/ManagerTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vireo {

namespace {

// The built-in materials by instance id, so that a destroyed one is noticed and made again.
int32_t g_defaultMaterialId = 0;
int32_t g_builtinShaderMaterialId = 0;

// Each of these three hooks is optional. Without them the code falls back on the shader's own
// parsed form, on materialCompileShader and on the shader lookup manager.
ShaderParsedFormSource g_parsedFormSource = nullptr;
ShaderFromSourceFactory g_shaderFromSource = nullptr;
ShaderByNameLookup g_shaderByName = nullptr;

// Every live material.
void materialForEach(void (*visit)(Material&)) {
    // The list is gathered in full before the first visit, so the visitor runs over a fixed set of
    // pointers and must not destroy other materials in it.
    DynamicArray<Object*> materials(kMemLabelTemp);
    findObjectsOfClass(Material::kClassId, &materials, false);
    for (Object* object : materials) {
        visit(*static_cast<Material*>(object));
    }
}

// A registered, awoken shader compiled from the source text (null when the class is not registered).
Shader* materialCompileShader(const char* text, MemoryLabel label, uint32_t inheritedFlags) {
    auto* shader = static_cast<Shader*>(produceObject(Shader::kClassId, 0, label, kCreateRegistered));
    if (shader == nullptr) {
        return nullptr;
    }
    // The source is set after the reset and before awake, so it is in place when the shader wakes
    // up.
    shader->reset();
    shader->setInheritedFlags(inheritedFlags);
    shader->setSource(String(text));
    shader->awake(0);
    return shader;
}
MaterialTextureDescriber g_textureDescriber = nullptr;

const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

constexpr char kInstantiateOutsideGameMessage[] =
    "A material was instantiated for a renderer while the game is not running: the copy leaks into the "
    "scene; use the shared material instead.";

bool isLinearColorSpace() {
    return getActiveColorSpace() == kColorSpaceLinear;
}

// The texture object's device texture, or none (with the dimension the binding already has).
MaterialTextureDescription describeTexture(Object* texture, int32_t fallbackDimension) {
    MaterialTextureDescription description;
    description.dimension = fallbackDimension;
    // A describer that fails may already have written part of the description. It is therefore
    // rebuilt from its defaults, and the fallback dimension is put in again.
    if (texture != nullptr && g_textureDescriber != nullptr && !g_textureDescriber(*texture, description)) {
        description = MaterialTextureDescription();
        description.dimension = fallbackDimension;
    }
    return description;
}

// Compares addresses, not values: a texture entry points at its own scale-offset and texel-size
// vectors inside the sheet. The argument must therefore be the element in the sheet's map; a copy
// of it would not match.
bool isTextureVectorOf(const PropertySheet& sheet, const PropertyVector* vector) {
    for (const auto& [name, entry] : sheet.textures) {
        (void)name;
        if (entry.scaleOffset == vector || entry.texelSize == vector) {
            return true;
        }
    }
    return false;
}

ShaderAlternative* activeAlternativeOf(ParsedShader* parsed) {
    if (parsed == nullptr || parsed->alternatives.empty()) {
        return nullptr;
    }
    // The active number is clamped into the list. With three alternatives, 5 selects the last one
    // at position 2 and -1 selects the first. The empty list was ruled out above, because the
    // upper bound would then be -1.
    const int32_t index = std::clamp<int32_t>(parsed->activeAlternative, 0,
                                              static_cast<int32_t>(parsed->alternatives.size()) - 1);
    return parsed->alternatives[static_cast<size_t>(index)];
}

ShaderPassState* lightModePassOf(ParsedShader* parsed, int32_t lightMode) {
    ShaderAlternative* alternative = activeAlternativeOf(parsed);
    if (alternative == nullptr) {
        return nullptr;
    }
    // Any light mode other than kAuxiliaryLightModeA selects the second pass. A position outside
    // the pass list, including a negative one, gives null.
    const int32_t index =
        lightMode == kAuxiliaryLightModeA ? alternative->lightMode8Pass : alternative->lightMode9Pass;
    if (index < 0 || static_cast<size_t>(index) >= alternative->passes.size()) {
        return nullptr;
    }
    return alternative->passes[static_cast<size_t>(index)];
}

// Works on ascending lists only. The used-name sets of passes qualify because insertUnique keeps
// them sorted; the shader's state property list is searched linearly instead.
bool sortedListContains(const DynamicArray<int32_t>& names, int32_t name) {
    return std::binary_search(names.begin(), names.end(), name);
}

bool listContains(const DynamicArray<int32_t>& names, int32_t name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// ---- colour spaces ----

// ---- hooks ----

void setShaderParsedFormSource(ShaderParsedFormSource source) {
    g_parsedFormSource = source;
}

// The installed source is asked first, then the shader's own parsed form. The default parsed
// shader is given just for the default shader itself, so another shader without a parsed form
// yields null.
ParsedShader* getShaderParsedForm(const Shader* shader) {
    if (shader == nullptr) {
        return nullptr;
    }
    if (g_parsedFormSource != nullptr) {
        if (ParsedShader* parsed = g_parsedFormSource(*shader)) {
            return parsed;
        }
    }
    if (shader->parsedForm != nullptr) {
        return shader->parsedForm;
    }
    return shader == getDefaultShader() ? getDefaultParsedShader() : nullptr;
}

void setShaderFromSourceFactory(ShaderFromSourceFactory factory) {
    g_shaderFromSource = factory;
}

void setShaderByNameLookup(ShaderByNameLookup lookup) {
    g_shaderByName = lookup;
}

Shader* findShaderByNameForMaterials(const char* name) {
    // An installed lookup replaces the manager entirely: when it finds nothing, its null is
    // returned and the manager is not asked.
    if (g_shaderByName != nullptr) {
        return g_shaderByName(name);
    }
    if (const ShaderLookupManager* lookup = getShaderLookupManager()) {
        return lookup->findShaderByName(String(name));
    }
    return nullptr;
}

void setMaterialTextureDescriber(MaterialTextureDescriber describer) {
    g_textureDescriber = describer;
}

// ---- saved properties ----

bool SavedProperties::addMissingFrom(const PropertySheet& sheet) {
    // emplace leaves existing entries alone, so values the material already has win over the
    // sheet's. The result is true when at least one entry was new.
    bool inserted = false;
    for (const auto& [name, value] : sheet.floats) {
        inserted |= floats.emplace(name, value).second;
    }
    for (const auto& [name, value] : sheet.vectors) {
        // The sheet keeps texture scale-offsets and texel sizes among its vectors. They are
        // skipped here so that they are not saved as colours; the loop over the textures below
        // saves scale and offset.
        if (isTextureVectorOf(sheet, &value)) {
            continue;
        }
        inserted |= colors.emplace(name, ColorRGBA{value.x, value.y, value.z, value.w}).second;
    }
    for (const auto& [name, entry] : sheet.textures) {
        if (entry.binding == nullptr || textures.find(name) != textures.end()) {
            continue;
        }
        // In this column-major matrix the scale lies on the diagonal at 0 and 5 and the offset in
        // the last column at 12 and 13. The new entry is given no texture object of its own.
        const float* m = entry.binding->matrix.m;
        SavedTexture saved;
        saved.scale = Vector2{m[0], m[5]};
        saved.offset = Vector2{m[12], m[13]};
        textures.emplace(name, saved);
        inserted = true;
    }
    return inserted;
}

void SavedProperties::applyTo(PropertySheet& sheet) const {
    // The loop runs over the sheet, not over the saved map, so a saved value the current shader
    // does not declare is ignored but stays saved. It takes effect again if a later shader
    // declares the name.
    for (auto& [name, value] : sheet.floats) {
        const auto saved = floats.find(name);
        if (saved != floats.end()) {
            value = saved->second;
        }
    }
    const bool linear = isLinearColorSpace();
    for (auto& [name, value] : sheet.vectors) {
        const auto saved = colors.find(name);
        if (saved == colors.end()) {
            continue;
        }
        ColorRGBA c = saved->second;
        // Saved colours are kept unconverted, so the conversion happens on the way into the sheet.
        // It covers names the sheet marks as gamma colours, and alpha passes through unchanged.
        if (linear && sheet.isGammaColor(name)) {
            c = ColorRGBA{gammaToLinearChannel(c.r), gammaToLinearChannel(c.g), gammaToLinearChannel(c.b),
                          c.a};
        }
        value = PropertyVector{c.r, c.g, c.b, c.a};
    }
    for (const auto& [name, saved] : textures) {
        TextureBinding* binding = sheet.findTextureBinding(name);
        // The shader has no such texture property, so the saved entry waits unused.
        if (binding == nullptr) {
            continue;
        }
        Object* texture = saved.texture.resolve();
        // The sheet stores device data instead of the object, so the reference is resolved anew
        // each time. Without a usable texture the binding's own dimension is kept.
        const MaterialTextureDescription d = describeTexture(texture, binding->dimension);
        sheet.setTextureWithScaleOffset(name, d.textureId, d.dimension, d.width, d.height, saved.scale.x,
                                        saved.scale.y, saved.offset.x, saved.offset.y);
    }
}

// Existing entries win over those in other. To take over the other's values in full, clear this
// object first, as createCopy does.
void SavedProperties::mergeMissingFrom(const SavedProperties& other) {
    for (const auto& [name, value] : other.floats) {
        floats.emplace(name, value);
    }
    for (const auto& [name, value] : other.colors) {
        colors.emplace(name, value);
    }
    for (const auto& [name, value] : other.textures) {
        textures.emplace(name, value);
    }
}

void SavedProperties::clear() {
    textures.clear();
    floats.clear();
    colors.clear();
}

// ---- the material ----

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedAsset(label, mode) {}

Material::~Material() {
    releasePropertySheet();
    flushPassCaches();
}

// Takes over the reference held by the caller and gives up the one on the old sheet. The old sheet
// is released first, so the argument must not be the sheet already held. Null leaves the material
// without a sheet until ensureSheet builds one.
void Material::setSheet(PropertySheet* sheet) {
    if (propertySheet != nullptr) {
        propertySheet->release();
    }
    propertySheet = sheet;
    if (sheet != nullptr) {
        sheet->owner = this;
    }
}

void Material::releasePropertySheet() {
    setSheet(nullptr);
    passCachesStale = 1;
}

ParsedShader* Material::getParsedShaderOrDefault() const {
    return getShaderParsedForm(getShaderOrDefault());
}

// Defaults are entered into the saved maps before the maps are applied, so both end up with the
// same names. If a shader declares a float as 1.0 and the material has 0.3 saved, the 0.3 survives
// the first step and then overwrites the 1.0 in the sheet.
void Material::buildPropertySheet() {
    // Dropped before the checks, so that a shader without a default sheet leaves no sheet at all
    // and not one laid out for an earlier shader.
    setSheet(nullptr);
    ParsedShader* parsed = getParsedShaderOrDefault();
    if (parsed == nullptr || parsed->defaultSheet == nullptr) {
        return;
    }
    // A copy, because the default sheet belongs to the parsed shader and materials write into
    // theirs.
    setSheet(VIREO_NEW(PropertySheet, kMemLabelShader, *parsed->defaultSheet));
    savedProperties.addMissingFrom(*parsed->defaultSheet);
    savedProperties.applyTo(*propertySheet);
    updatePropertyHashes();
}

// Callers use the sheet without a further null check once this returns true. False means that
// neither the material's shader nor the default one offers a default sheet.
bool Material::ensureSheet() {
    if (propertySheet == nullptr) {
        buildPropertySheet();
    }
    return propertySheet != nullptr;
}

void Material::markPropertyChanged() {
    passCachesStale = 1;
}

// Reads the material's own shader and not the default one, so a material without a shader keeps
// zero hashes even when its sheet was built from the default shader. Zeroing first also drops
// results left from an earlier shader or sheet.
void Material::updatePropertyHashes() {
    lightMode8PassHash = 0;
    lightMode9PassHash = 0;
    stateKey = 0;
    Shader* own = resolveStored<Shader>(shader, this, "shader");
    ParsedShader* parsed = own != nullptr ? getShaderParsedForm(own) : nullptr;
    if (parsed == nullptr || propertySheet == nullptr) {
        return;
    }
    // The keyword mask is an input to the hash as well, which is why the keyword methods call this
    // again after changing the mask.
    if (ShaderPassState* pass = lightModePassOf(parsed, kAuxiliaryLightModeA)) {
        lightMode8PassHash = pass->hashParameterValues(keywordMask, propertySheet, parsed);
    }
    if (ShaderPassState* pass = lightModePassOf(parsed, kAuxiliaryLightModeB)) {
        lightMode9PassHash = pass->hashParameterValues(keywordMask, propertySheet, parsed);
    }
    stateKey = hashStatePropertyValues(parsed->stateProperties, propertySheet);
    // The handles are prepared under the key just computed, so the key has to come first.
    parsed->prepareStateHandles(stateKey, propertySheet);
}

// Refreshes just the results that depend on the named property, so that a single set does not
// rehash everything. If the name is used by one of the two passes and is no state property, one
// hash is redone and the other values stay. It must run after the sheet has been written, because
// the hashes read from it.
void Material::updatePropertyHashesFor(int32_t name) {
    Shader* own = resolveStored<Shader>(shader, this, "shader");
    ParsedShader* parsed = own != nullptr ? getShaderParsedForm(own) : nullptr;
    if (parsed == nullptr || propertySheet == nullptr) {
        return;
    }
    ShaderPassState* pass8 = lightModePassOf(parsed, kAuxiliaryLightModeA);
    ShaderPassState* pass9 = lightModePassOf(parsed, kAuxiliaryLightModeB);
    const bool redo8 = pass8 != nullptr && sortedListContains(pass8->usedProperties.names, name);
    const bool redo9 = pass9 != nullptr && sortedListContains(pass9->usedProperties.names, name);
    if (redo8) {
        lightMode8PassHash = pass8->hashParameterValues(keywordMask, propertySheet, parsed);
    }
    if (redo9) {
        lightMode9PassHash = pass9->hashParameterValues(keywordMask, propertySheet, parsed);
    }
    if (listContains(parsed->stateProperties, name)) {
        stateKey = hashStatePropertyValues(parsed->stateProperties, propertySheet);
        parsed->prepareStateHandles(stateKey, propertySheet);
    }
}

int32_t Material::getExtraMemorySize() const {
    return propertySheet != nullptr ? propertySheet->memorySize() : 0;
}

void Material::awake(int32_t mode) {
    (void)mode;
    // The mask comes first because building the sheet ends in updatePropertyHashes, which reads
    // it.
    rebuildKeywordMask();
    releasePropertySheet();
    buildPropertySheet();
}

void Material::reset() {
    // A negative queue means that the shader decides; see getRenderQueue.
    customRenderQueue = -1;
    releasePropertySheet();
    savedProperties.clear();
    if (getShaderOrDefault() != nullptr) {
        rebuildKeywordMask();
        buildPropertySheet();
    }
}

// ---- shader, queue, tags, passes ----

Shader* Material::getShaderOrDefault() const {
    Shader* own = resolveStored<Shader>(shader, this, "shader");
    return own != nullptr ? own : getDefaultShader();
}

void Material::setShader(Shader* value) {
    if (value == nullptr) {
        shader.instanceId = 0;
        return;
    }
    shader.instanceId = value->getInstanceId();
    // The saved values are kept across the change, so properties that both shaders declare carry
    // over and those new to the material get the new shader's defaults.
    buildPropertySheet();
    flushPassCaches();
}

int32_t Material::getRenderQueue() const {
    // Zero counts as a custom queue. Otherwise the parsed form decides, then the shader object,
    // then the fixed default.
    if (customRenderQueue >= 0) {
        return customRenderQueue;
    }
    const Shader* s = getShaderOrDefault();
    if (ParsedShader* parsed = getShaderParsedForm(s)) {
        return parsed->renderQueue;
    }
    return s != nullptr ? s->renderQueue : kDefaultShaderRenderQueue;
}

int32_t Material::getPassCount() const {
    const Shader* s = getShaderOrDefault();
    // With a parsed form the count is that of the drawable passes in the active alternative; the
    // shader's own count serves as the fallback.
    if (ShaderAlternative* alternative = activeAlternativeOf(getShaderParsedForm(s))) {
        return alternative->drawablePassCount;
    }
    return s != nullptr ? s->getPassCount() : 0;
}

String Material::getTag(const char* tagName, bool activeOnly, const char* defaultText) const {
    // The default shader is not consulted here, so a material without its own shader gets the
    // default text.
    Shader* own = resolveStored<Shader>(shader, this, "shader");
    ParsedShader* parsed = own != nullptr ? getShaderParsedForm(own) : nullptr;
    if (parsed == nullptr || tagName == nullptr) {
        return String(defaultText != nullptr ? defaultText : "");
    }
    const int32_t value = parsed->getTag(getShaderTagId(tagName), activeOnly);
    // A negative value means that the tag was not found. Other values are tag ids themselves and
    // are turned back into text.
    if (value < 0) {
        return String(defaultText != nullptr ? defaultText : "");
    }
    return getShaderTagName(value);
}

// ---- properties ----

void Material::setFloat(int32_t name, float value) {
    // The sheet must exist before the saved map is searched, because building it enters the
    // shader's defaults there. Without that step, the first set on a fresh material would find no
    // entry to update.
    if (!ensureSheet()) {
        return;
    }
    // An unknown name is not added to the saved map. Its value then lives in the sheet alone and
    // is lost when the sheet is rebuilt.
    const auto saved = savedProperties.floats.find(name);
    if (saved != savedProperties.floats.end()) {
        saved->second = value;
    }
    markPropertyChanged();
    propertySheet->setFloat(name, value);
    updatePropertyHashesFor(name);
}

float Material::getFloat(int32_t name) {
    if (!ensureSheet()) {
        return 0.0f;
    }
    const auto found = propertySheet->floats.find(name);
    return found != propertySheet->floats.end() ? found->second : 0.0f;
}

void Material::setColor(int32_t name, const ColorRGBA& value) {
    if (!ensureSheet()) {
        return;
    }
    const auto saved = savedProperties.colors.find(name);
    if (saved != savedProperties.colors.end()) {
        // The saved map takes the colour as given, while the sheet below takes it in the active
        // colour space. Saving the converted colour would convert it a second time at the next
        // rebuild.
        saved->second = value;
    }
    markPropertyChanged();
    const ColorRGBA c = propertySheet->isGammaColor(name) ? colorToActiveColorSpace(value) : value;
    propertySheet->setVector(name, PropertyVector{c.r, c.g, c.b, c.a});
    updatePropertyHashesFor(name);
}

void Material::setColorComponent(int32_t name, int32_t index, float value) {
    if (index < 0 || index > 3 || !ensureSheet()) {
        return;
    }
    // The saved channel is written before value is converted further down, so it keeps the number
    // the caller passed.
    const auto saved = savedProperties.colors.find(name);
    if (saved != savedProperties.colors.end()) {
        float* channels[4] = {&saved->second.r, &saved->second.g, &saved->second.b, &saved->second.a};
        *channels[index] = value;
    }
    markPropertyChanged();
    // Index 3 is alpha, which is not converted.
    if (index < 3 && propertySheet->isGammaColor(name) && isLinearColorSpace()) {
        value = gammaToLinearChannel(value);
    }
    propertySheet->setVectorComponent(name, index, value);
    updatePropertyHashesFor(name);
}

ColorRGBA Material::getColor(int32_t name) {
    if (!ensureSheet()) {
        return ColorRGBA{0, 0, 0, 0};
    }
    const auto found = propertySheet->vectors.find(name);
    if (found == propertySheet->vectors.end()) {
        return ColorRGBA{0, 0, 0, 0};
    }
    const PropertyVector& v = found->second;
    // Reverses the conversion made on writing, so a caller reads back the colour it set, apart
    // from rounding.
    if (propertySheet->isGammaColor(name) && isLinearColorSpace()) {
        return ColorRGBA{linearToGammaChannel(v.x), linearToGammaChannel(v.y), linearToGammaChannel(v.z),
                         v.w};
    }
    return ColorRGBA{v.x, v.y, v.z, v.w};
}

void Material::setMatrix(int32_t name, const float values[16]) {
    if (!ensureSheet()) {
        return;
    }
    markPropertyChanged();
    // Matrices have no saved map. They reach another material only when its sheet is copied, and
    // rebuilding this sheet from the shader's defaults discards them.
    propertySheet->setMatrix(name, 16, values);
    updatePropertyHashesFor(name);
}

const float* Material::getMatrix(int32_t name) {
    if (ensureSheet()) {
        int32_t count = 0;
        const float* values = propertySheet->findMatrix(name, count);
        // A stored array of any other length does not count as a matrix and gives the identity.
        // The returned pointer may refer to the sheet's own storage, so copy the values before
        // changing or rebuilding the sheet.
        if (values != nullptr && count == 16) {
            return values;
        }
    }
    return kIdentityMatrix;
}

bool Material::setInt(int32_t name, int32_t value) {
    if (!ensureSheet()) {
        return false;
    }
    markPropertyChanged();
    // Integers are kept in the sheet alone, as matrices are.
    propertySheet->setInt(name, value);
    return true;
}

bool Material::hasProperty(int32_t name) {
    return ensureSheet() && propertySheet->hasProperty(name);
}

void Material::setTexture(int32_t name, Object* texture) {
    const auto saved = savedProperties.textures.find(name);
    if (saved != savedProperties.textures.end()) {
        saved->second.texture.instanceId = texture != nullptr ? texture->getInstanceId() : 0;
    }
    Shader* own = resolveStored<Shader>(shader, this, "shader");
    if (own != nullptr && getShaderParsedForm(own) != nullptr && ensureSheet()) {
        markPropertyChanged();
        // The existing binding supplies the dimension to use when the texture is null or cannot be
        // described, so clearing a texture keeps the property's dimension.
        const TextureBinding* binding = propertySheet->findTextureBinding(name);
        const MaterialTextureDescription d =
            describeTexture(texture, binding != nullptr ? binding->dimension : 2);
        propertySheet->setTexture(name, d.textureId, d.dimension, d.width, d.height);
    }
    updatePropertyHashesFor(name);
}

Object* Material::getTexture(int32_t name) {
    // The result is ignored because the answer comes from the saved map, which can be searched
    // without a sheet. Building it first lets the shader's texture names enter that map.
    ensureSheet();
    const auto saved = savedProperties.textures.find(name);
    return saved != savedProperties.textures.end() ? saved->second.texture.resolve() : nullptr;
}

void Material::setTextureOffset(int32_t name, const Vector2& value) {
    if (!ensureSheet()) {
        return;
    }
    const auto saved = savedProperties.textures.find(name);
    if (saved != savedProperties.textures.end()) {
        // Only the offset of the saved entry changes; its scale and texture reference stay as they
        // are.
        saved->second.offset = value;
    }
    markPropertyChanged();
    propertySheet->setTextureOffset(name, value.x, value.y);
    updatePropertyHashesFor(name);
}

void Material::setTextureScale(int32_t name, const Vector2& value) {
    if (!ensureSheet()) {
        return;
    }
    const auto saved = savedProperties.textures.find(name);
    if (saved != savedProperties.textures.end()) {
        saved->second.scale = value;
    }
    markPropertyChanged();
    propertySheet->setTextureScale(name, value.x, value.y);
    updatePropertyHashesFor(name);
}

void Material::setTextureScaleOffsetComponent(int32_t name, int32_t index, float value) {
    if (index < 0 || index > 3 || !ensureSheet()) {
        return;
    }
    const auto saved = savedProperties.textures.find(name);
    if (saved != savedProperties.textures.end()) {
        // Indices 0 and 1 are the scale in x and y, 2 and 3 the offset in x and y. This is the
        // same order as in the binding's scaleOffset, so one index serves both forms.
        float* parts[4] = {&saved->second.scale.x, &saved->second.scale.y, &saved->second.offset.x,
                           &saved->second.offset.y};
        *parts[index] = value;
    }
    markPropertyChanged();
    propertySheet->setTextureScaleOffsetComponent(name, index, value);
    updatePropertyHashesFor(name);
}

Vector2 Material::getTextureOffset(int32_t name) {
    if (ensureSheet()) {
        // The sheet's binding is preferred. The saved entry answers when there is no sheet or when
        // the current shader lacks the texture, and a zero offset when neither knows the name.
        if (const TextureBinding* binding = propertySheet->findTextureBinding(name)) {
            return Vector2{binding->scaleOffset[2], binding->scaleOffset[3]};
        }
    }
    const auto saved = savedProperties.textures.find(name);
    return saved != savedProperties.textures.end() ? saved->second.offset : Vector2{0.0f, 0.0f};
}

Vector2 Material::getTextureScale(int32_t name) {
    if (ensureSheet()) {
        if (const TextureBinding* binding = propertySheet->findTextureBinding(name)) {
            return Vector2{binding->scaleOffset[0], binding->scaleOffset[1]};
        }
    }
    const auto saved = savedProperties.textures.find(name);
    // The fallback scale is 1, not 0, so an unknown texture reads as unscaled.
    return saved != savedProperties.textures.end() ? saved->second.scale : Vector2{1.0f, 1.0f};
}

void Material::copyPropertiesFrom(Material& other) {
    // Copying from itself would release the sheet before it could be copied.
    if (&other == this) {
        return;
    }
    savedProperties = other.savedProperties;
    setSheet(nullptr);
    if (other.ensureSheet()) {
        // The other's sheet is copied as it stands, which brings over matrices and integers that
        // the saved maps lack. The shader and the keywords of this material are not touched, so
        // the hashes are computed anew against them.
        setSheet(VIREO_NEW(PropertySheet, kMemLabelShader, *other.propertySheet));
    }
    markPropertyChanged();
    updatePropertyHashes();
}

// ---- keywords ----

void Material::enableKeyword(const char* text) {
    if (text == nullptr) {
        return;
    }
    // A keyword already in the list is not added a second time, but the mask and hashes are still
    // refreshed.
    for (const String& name : keywordNames) {
        if (std::strcmp(name.c_str(), text) == 0) {
            rebuildKeywordMask();
            updatePropertyHashes();
            return;
        }
    }
    keywordNames.pushBack(String(text));
    rebuildKeywordMask();
    updatePropertyHashes();
}

void Material::disableKeyword(const char* text) {
    if (text == nullptr) {
        return;
    }
    for (size_t i = 0; i < keywordNames.size(); ++i) {
        if (std::strcmp(keywordNames[i].c_str(), text) == 0) {
            keywordNames.erase(keywordNames.begin() + static_cast<std::ptrdiff_t>(i));
            // The mask is rebuilt from the remaining names instead of having one bit cleared. One
            // entry is removed per call, so a second entry with the same text, which
            // setKeywordNames lets in, keeps its bit set.
            rebuildKeywordMask();
            updatePropertyHashes();
            return;
        }
    }
}

void Material::setKeywordNames(const StringVector& names) {
    keywordNames = names;
    rebuildKeywordMask();
    updatePropertyHashes();
}

// Starts from zero, so bits of removed names disappear. The pass hashes are not refreshed here; a
// caller that changes keywords on a live material has to do that next.
void Material::rebuildKeywordMask() {
    keywordMask = 0;
    for (const String& name : keywordNames) {
        keywordMask |= shaderKeywordBit(getShaderKeywordIndex(name.c_str()));
    }
}

// ---- creation ----

Material* createMaterialObject(int32_t awakeMode, MemoryLabel label) {
    if (findClassRecord(Material::kClassId) == nullptr) {
        return nullptr;
    }
    auto* material = static_cast<Material*>(produceObject(Material::kClassId, 0, label, kCreateRegistered));
    if (material == nullptr) {
        return nullptr;
    }
    // The reset brings the fields to their starting state before awake builds the mask and the
    // sheet. The caller gets a material based on the default shader, if there is one, and assigns
    // its own shader afterwards.
    material->reset();
    material->awake(awakeMode);
    return material;
}

// A null shader is allowed: the material then keeps no shader reference and works from the default
// shader. The id is stored directly because setShader would keep the default shader's saved
// values.
Material* Material::createForShader(Shader* shader, uint32_t inheritedFlags) {
    Material* material = createMaterialObject(4, kMemLabelRuntimeAssets);
    if (material == nullptr) {
        return nullptr;
    }
    material->setInheritedFlags(inheritedFlags);
    if (shader != nullptr) {
        material->setName(shader->getName());
        material->shader.instanceId = shader->getInstanceId();
        // Creation built the sheet over the default shader and saved its defaults: the material starts
        // over with its own shader's.
        material->releasePropertySheet();
        material->savedProperties.clear();
    }
    material->buildPropertySheet();
    return material;
}

Material* Material::createCopy(const Material& source, uint32_t inheritedFlags) {
    Shader* sourceShader = resolveStored<Shader>(source.shader, &source, "shader");
    Material* material = createForShader(sourceShader, inheritedFlags);
    if (material == nullptr) {
        return nullptr;
    }
    material->setName(source.getName());
    // The stored reference is copied as it is, so one that does not resolve at the moment is still
    // passed on.
    material->shader = source.shader;
    // The sheet built for the shader has already entered its defaults into the saved maps; merged over
    // them, the source's own values would be lost. The copy starts from the source's values alone.
    material->savedProperties.clear();
    material->savedProperties.mergeMissingFrom(source.savedProperties);
    // Built again because the first sheet holds the shader's defaults. Values that the source
    // keeps in its sheet alone do not come along, unlike in instantiateForOwner.
    material->buildPropertySheet();
    return material;
}

Material* Material::createFromShaderSource(const char* text, uint32_t inheritedFlags) {
    if (text == nullptr) {
        VIREO_REPORT_ERROR("A material cannot be made from shader source: there is no source.");
        return nullptr;
    }
    Shader* made = g_shaderFromSource != nullptr
                       ? g_shaderFromSource(text, kMemLabelRuntimeAssets, inheritedFlags)
                       : materialCompileShader(text, kMemLabelRuntimeAssets, inheritedFlags);
    return made != nullptr ? createForShader(made, inheritedFlags) : nullptr;
}

Material* Material::instantiateForOwner(Material* material, Object* owner, bool quiet) {
    if (material == nullptr) {
        material = getBuiltinShaderMaterial();
        if (material == nullptr) {
            return nullptr;
        }
    }
    const int32_t ownerId = owner != nullptr ? owner->getInstanceId() : 0;
    // Makes repeated calls cheap and stable. For an owner with id 42 the first call returns a copy
    // tagged 42, and passing that copy in again returns it unchanged. Without an owner the id is
    // 0, so a material whose instanceOwnerId is 0 is returned as it is.
    if (material->instanceOwnerId == ownerId) {
        return material;
    }
    if (!quiet && !isGameRunning()) {
        // The report does not stop the work; the copy is still made and returned.
        VIREO_REPORT(kInstantiateOutsideGameMessage, kDiagnosticError, ownerId);
    }
    Material* copy = createMaterialObject(4, kMemLabelRuntimeAssets);
    if (copy == nullptr) {
        return nullptr;
    }
    const std::string name = std::string(material->getName()) + kInstanceNameSuffix;
    copy->setName(name.c_str());
    copy->shader = material->shader;
    copy->instanceOwnerId = ownerId;
    // Copying the sheet, instead of rebuilding it from the saved maps, keeps matrices, integers
    // and values under names that were never saved. A source without a sheet leaves the copy with
    // the one its creation made.
    if (material->propertySheet != nullptr) {
        copy->setSheet(VIREO_NEW(PropertySheet, kMemLabelShader, *material->propertySheet));
    }
    copy->customRenderQueue = material->customRenderQueue;
    copy->savedProperties = material->savedProperties;
    copy->keywordNames = material->keywordNames;
    copy->keywordMask = material->keywordMask;
    // The hashes can be taken over without recomputing, since the shader reference, keyword mask
    // and sheet they were derived from are copied too.
    copy->lightMode8PassHash = material->lightMode8PassHash;
    copy->lightMode9PassHash = material->lightMode9PassHash;
    copy->stateKey = material->stateKey;
    // The pass caches themselves are not copied, so the new material has to build its own.
    copy->passCachesStale = 1;
    return copy;
}

void markMaterialSheetChanged(Material* material) {
    if (material != nullptr) {
        material->sheetChanged = 1;
        material->passCachesStale = 1;
    }
}

Material* getDefaultMaterial() {
    if (Object* cached = ObjectReference::resolve(g_defaultMaterialId)) {
        return static_cast<Material*>(cached);
    }
    // No shader is assigned, so lookups through getShaderOrDefault lead to the default shader. The
    // id is stored after creation succeeds, which lets a later call try again if it failed.
    Material* material = createMaterialObject(4, kMemLabelBuiltinMaterials);
    if (material == nullptr) {
        return nullptr;
    }
    material->setInheritedFlags(kDefaultMaterialFlags);
    g_defaultMaterialId = material->getInstanceId();
    return material;
}

Material* getBuiltinShaderMaterial() {
    if (Material* cached =
            resolveStoredId<Material>(g_builtinShaderMaterialId, nullptr, "built-in material")) {
        return cached;
    }
    Shader* shader = findShaderByNameForMaterials(kBuiltinShaderMaterialShaderName);
    // If the named shader cannot be found, the default one is used. The resulting material is
    // remembered by id in the same way, so the name is not looked up again while that material
    // lives.
    if (shader == nullptr) {
        shader = getDefaultShader();
    }
    Material* material = Material::createForShader(shader, kDefaultMaterialFlags);
    // On failure the id becomes 0, so the next call starts over.
    g_builtinShaderMaterialId = material != nullptr ? material->getInstanceId() : 0;
    return material;
}

Object* produceMaterialInstance(MemoryLabel label, ObjectCreationMode mode) {
    // The first label goes to the allocation, and the second is handed to the constructor along
    // with the mode.
    return VIREO_NEW(Material, label, label, mode);
}

void registerMaterialClass() {
    // The base class needs its record before the derived class names it as its parent. The check
    // keeps it from being registered twice.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    // Shader recompiles and reloads reach every material's pass cache and property hashes.
    ShaderMaterialHooks hooks;
    hooks.flushAllPassCaches = [] {
        materialForEach([](Material& material) { material.flushPassCaches(); });
    };
    hooks.updateAllPropertyHashes = [] {
        // The inner lambda captures nothing, which lets it convert to the plain function pointer
        // that materialForEach takes.
        materialForEach([](Material& material) { material.updatePropertyHashes(); });
    };
    setShaderMaterialHooks(hooks);
    addClassRecord(Material::kClassId, NamedAsset::kClassId, Material::kClassName,
                   static_cast<int32_t>(sizeof(Material)), produceMaterialInstance, false);
}

} // namespace vireo
