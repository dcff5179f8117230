// Preparing a material's passes for the device. The material's keywords join the global keywords for the
// length of each call; a pass prepared with the caches on is recorded by the device (when it records) and
// replayed while the keyword mask and the fog mode stay those it was recorded with.

#include "gfx/shaders/MaterialPasses.h"
#include "gfx/shaders/Material.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/RecordedPassState.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderPassState.h"

namespace vireo {

namespace {

// The material's keywords ORed into the global mask while it lives; the global mask is put back on every
// way out.
class MaterialKeywordScope {
public:
    // The old mask is kept whole instead of the material's bits being cleared later: with global
    // 0101 and material 0011 the mask becomes 0111, and clearing 0011 afterwards would lose the
    // low bit that was global already. Whatever else changes the global mask while the scope lives
    // is undone when it ends.
    explicit MaterialKeywordScope(ShaderKeywordMask materialMask) : saved(getGlobalShaderKeywordMask()) {
        getGlobalShaderKeywordMask() = saved | materialMask;
    }
    ~MaterialKeywordScope() { getGlobalShaderKeywordMask() = saved; }
    // A copy would write the saved mask back a second time when it is destroyed.
    MaterialKeywordScope(const MaterialKeywordScope&) = delete;
    MaterialKeywordScope& operator=(const MaterialKeywordScope&) = delete;

private:
    ShaderKeywordMask saved;
};

// Null for a missing parsed form or an index out of range. The look-ups below lean on this, so
// callers may pass both through unchecked.
ShaderAlternative* alternativeAt(ParsedShader* parsed, int32_t index) {
    if (parsed == nullptr || index < 0 || static_cast<size_t>(index) >= parsed->alternatives.size()) {
        return nullptr;
    }
    return parsed->alternatives[static_cast<size_t>(index)];
}

ShaderPassState* passAt(ParsedShader* parsed, int32_t alternative, int32_t pass) {
    ShaderAlternative* a = alternativeAt(parsed, alternative);
    if (a == nullptr || pass < 0 || static_cast<size_t>(pass) >= a->passes.size()) {
        return nullptr;
    }
    return a->passes[static_cast<size_t>(pass)];
}

// The alternative holds the special passes as indices into its own pass list, so an index outside
// that list, a negative one included, comes out of passAt as null. Every light mode other than
// kAuxiliaryLightModeA selects the lightMode9 pass.
ShaderPassState* specialPassAt(ParsedShader* parsed, int32_t lightMode, int32_t alternative) {
    ShaderAlternative* a = alternativeAt(parsed, alternative);
    if (a == nullptr) {
        return nullptr;
    }
    return passAt(parsed, alternative,
                  lightMode == kAuxiliaryLightModeA ? a->lightMode8Pass : a->lightMode9Pass);
}

// A capture pass and a pass whose states read properties outside the shader's sheet change with things
// the cache cannot see: they are prepared every time.
bool isRecordable(const ShaderPassState& pass) {
    return pass.kind != kPassNodeCapture && pass.statesUseOutsideProperties == 0;
}

} // namespace

// A null recording is what marks an entry as empty: the binding, mask and fog mode left behind are
// read only while a recording is present. Clearing the pointer also makes a second call harmless.
void PassCacheEntry::releaseRecorded() {
    if (recorded != nullptr) {
        recorded->release();
        recorded = nullptr;
    }
}

// Drops the recordings but keeps the arrays at their size, so the slots are filled again by later
// calls.
void Material::flushPassCaches() {
    for (PassCacheSet& set : passCaches) {
        for (PassCacheEntry& entry : set.entries) {
            entry.releaseRecorded();
        }
        set.lightMode8Entry.releaseRecorded();
        set.lightMode9Entry.releaseRecorded();
    }
    passCachesStale = 0;
}

const PassBinding* Material::applyPass(int32_t pass, int32_t alternative, bool useCache) {
    MaterialKeywordScope keywords(keywordMask);
    ParsedShader* parsed = getParsedShaderOrDefault();
    ensureSheet();
    // Tested after ensureSheet, so a stale mark set while the sheet is built takes effect in this
    // same call, before any recording can be replayed.
    if (passCachesStale != 0) {
        flushPassCaches();
    }
    // Must come before the caches grow: a pass that was found proves both indices non-negative and
    // within the shader's lists, which makes the casts below valid and bounds the sizes.
    // Alternative 1 with pass 2, for example, needs at least 2 sets and 3 entries.
    ShaderPassState* state = passAt(parsed, alternative, pass);
    if (state == nullptr) {
        return nullptr;
    }
    PassCacheEntry* entry = nullptr;
    if (useCache) {
        if (passCaches.size() < static_cast<size_t>(alternative) + 1) {
            passCaches.resize(static_cast<size_t>(alternative) + 1);
        }
        DynamicArray<PassCacheEntry>& entries = passCaches[static_cast<size_t>(alternative)].entries;
        if (entries.size() < static_cast<size_t>(pass) + 1) {
            entries.resize(static_cast<size_t>(pass) + 1);
        }
        // Taken only after both arrays have grown, since growing may move the elements it points
        // to.
        entry = &entries[static_cast<size_t>(pass)];
    }
    GraphicsDevice* device = getGraphicsDevice();
    // Read inside the keyword scope, so it includes the material's own keywords. Global 001 with
    // material 100 records under 101; once the global mask is 011 the key is 111 and the pass is
    // prepared anew.
    const ShaderKeywordMask mask = getGlobalShaderKeywordMask();
    bool record = false;
    if (entry != nullptr) {
        if (entry->recorded != nullptr) {
            if (entry->keywordMask == mask && entry->fogMode == getSceneFogMode()) {
                entry->recorded->replay();
                return entry->binding;
            }
            // The slot is about to be handed to the device for a new recording, so the old one has
            // to be released first.
            entry->releaseRecorded();
        }
        // Beginning the recording is the last condition, so it starts only when the pass may be
        // recorded, and the end call below is made only for one that did begin. Without a device
        // or an entry the pass is still prepared, just not kept.
        record = device != nullptr && isRecordable(*state) && device->beginPassStateRecording();
    }
    ensureSheet();
    const PassBinding* binding = state->prepare(stateKey, propertySheet, parsed);
    // A set record flag implies a non-null entry. The key and binding are stored only when the
    // device reports success.
    if (record && device->endPassStateRecording(entry->recorded)) {
        entry->binding = binding;
        entry->keywordMask = mask;
        entry->fogMode = getSceneFogMode();
    }
    sheetChanged = 0;
    return binding;
}

// Works like applyPass with the cache always on, but uses the two special slots of the
// alternative's set, which lie beside the numbered entries and are flushed with them.
const PassBinding* Material::applySpecialPass(int32_t lightMode, int32_t alternative) {
    MaterialKeywordScope keywords(keywordMask);
    ParsedShader* parsed = getParsedShaderOrDefault();
    ensureSheet();
    if (passCachesStale != 0) {
        flushPassCaches();
    }
    ShaderPassState* state = specialPassAt(parsed, lightMode, alternative);
    if (state == nullptr || alternative < 0) {
        return nullptr;
    }
    if (passCaches.size() < static_cast<size_t>(alternative) + 1) {
        passCaches.resize(static_cast<size_t>(alternative) + 1);
    }
    PassCacheSet& set = passCaches[static_cast<size_t>(alternative)];
    PassCacheEntry& entry = lightMode == kAuxiliaryLightModeA ? set.lightMode8Entry : set.lightMode9Entry;
    GraphicsDevice* device = getGraphicsDevice();
    const ShaderKeywordMask mask = getGlobalShaderKeywordMask();
    if (entry.recorded != nullptr) {
        if (entry.keywordMask == mask) {
            entry.recorded->replay();
            return entry.binding;
        }
        entry.releaseRecorded();
    }
    const bool record = device != nullptr && isRecordable(*state) && device->beginPassStateRecording();
    ensureSheet();
    const PassBinding* binding = state->prepare(stateKey, propertySheet, parsed);
    if (record && device->endPassStateRecording(entry.recorded)) {
        entry.binding = binding;
        entry.keywordMask = mask;
    }
    return binding;
}

// For a different shader the caches are neither read nor written: their slots are keyed by
// alternative and pass, not by shader, so a recording made here could be replayed for the
// material's own shader. The values still come from this material's sheet, and its keywords still
// apply.
const PassBinding* Material::applySpecialPassOfShader(int32_t lightMode, Shader* other, int32_t alternative) {
    if (other == nullptr || other == getShaderOrDefault()) {
        return applySpecialPass(lightMode, alternative);
    }
    MaterialKeywordScope keywords(keywordMask);
    ensureSheet();
    ParsedShader* parsed = getShaderParsedForm(other);
    ShaderPassState* state = specialPassAt(parsed, lightMode, alternative);
    return state != nullptr ? state->prepare(stateKey, propertySheet, parsed) : nullptr;
}

const PassBinding* Material::applyPassOfShader(int32_t pass, Shader* other, int32_t alternative) {
    if (other == nullptr || other == getShaderOrDefault()) {
        return applyPass(pass, alternative, true);
    }
    MaterialKeywordScope keywords(keywordMask);
    ensureSheet();
    // Unlike applyPass, this does not fall back to the default shader's form through
    // getParsedShaderOrDefault; a null form goes through passAt and ends as a null result.
    ParsedShader* parsed = getShaderParsedForm(other);
    ShaderPassState* state = passAt(parsed, alternative, pass);
    return state != nullptr ? state->prepare(stateKey, propertySheet, parsed) : nullptr;
}

const PassBinding* Material::applyLightMode8Pass(int32_t alternative) {
    return applySpecialPass(kAuxiliaryLightModeA, alternative);
}

const PassBinding* Material::applyLightMode9Pass(int32_t alternative) {
    return applySpecialPass(kAuxiliaryLightModeB, alternative);
}

const PassBinding* Material::applyLightMode8PassOfShader(Shader* other, int32_t alternative) {
    return applySpecialPassOfShader(kAuxiliaryLightModeA, other, alternative);
}

const PassBinding* Material::applyLightMode9PassOfShader(Shader* other, int32_t alternative) {
    return applySpecialPassOfShader(kAuxiliaryLightModeB, other, alternative);
}

} // namespace vireo
