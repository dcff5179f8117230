/*
 * Expands one entry-point list into a constant array of names, groups and features, then turns
 * each name into an address in a slot table that has the same order. A load opens both libraries,
 * fills the slots in two passes, derives the feature mask and marks the table loaded last. The
 * renderer check and the feature queries depend on that state, so a load has to come before them.
 * The overloads without a table argument work on the one global table.
 */
#include "gfx/device/GlesEntryPoints.h"

#include "core/containers/String.h"
#include "core/log/Log.h"

#include <dlfcn.h>

namespace vireo {

namespace {

// What the list says of one slot: its name, its group and, for an optional slot, its feature.
struct GlesEntryInfo {
    // The macro name turned into text, so the list must spell each entry exactly as the library
    // exports it.
    const char* name;
    GlesEntryGroup group;
    int32_t feature; // -1: required
};

// The GlesEntry enumeration expands the same list in the same order, so one index serves this
// array, the table's slots and the enumeration.
constexpr GlesEntryInfo kGlesEntryInfos[kGlesEntryCount] = {
#define VIREO_GLES_ENTRY_INFO(group, name) {#name, GlesEntryGroup::group, -1},
#define VIREO_GLES_OPTIONAL_ENTRY_INFO(group, name, feature)                                                 \
    {#name, GlesEntryGroup::group, static_cast<int32_t>(GlesFeature::feature)},
    VIREO_GLES_ENTRY_POINTS(VIREO_GLES_ENTRY_INFO, VIREO_GLES_OPTIONAL_ENTRY_INFO)
#undef VIREO_GLES_ENTRY_INFO
#undef VIREO_GLES_OPTIONAL_ENTRY_INFO
};

constexpr const char* kGlesFeatureDescriptions[] = {
#define VIREO_GLES_FEATURE_TEXT(name, description) description,
    VIREO_GLES_FEATURES(VIREO_GLES_FEATURE_TEXT)
#undef VIREO_GLES_FEATURE_TEXT
};
static_assert(static_cast<size_t>(GlesFeature::Count) == sizeof(kGlesFeatureDescriptions) / sizeof(char*));
static_assert(static_cast<uint32_t>(GlesFeature::Count) <= 32);

// The groups are consecutive and of the sizes their callers fix.
constexpr bool glesGroupSpans(GlesEntryGroup group, int32_t first, int32_t count) {
    for (int32_t i = 0; i < kGlesEntryCount; ++i) {
        const bool inside = i >= first && i < first + count;
        // Comparing both truths catches two mistakes: a slot inside the range with another group,
        // and a slot of this group outside it. If slot 32 were marked Egl, inside would be false
        // and the group test true, and the build would stop.
        if (inside != (kGlesEntryInfos[i].group == group)) {
            return false;
        }
    }
    return true;
}
// The four ranges meet end to end: 32 + 142 = 174, 174 + 104 = 278 and 278 + 4 = 282, the whole
// table. Adding or moving an entry means adjusting these numbers too.
static_assert(glesGroupSpans(GlesEntryGroup::Egl, 0, 32));
static_assert(glesGroupSpans(GlesEntryGroup::Gles2, 32, 142));
static_assert(glesGroupSpans(GlesEntryGroup::Gles3, 174, 104));
static_assert(glesGroupSpans(GlesEntryGroup::Spare, 278, 4));

GlesFunctionTable g_glesFunctionTable;

uint32_t glesComputeFeatures(const GlesFunctionTable& table) {
    // Starts with each feature's bit set; with three features this would be (1 << 3) - 1 = 7.
    uint32_t features = (1u << static_cast<uint32_t>(GlesFeature::Count)) - 1u;
    for (int32_t i = 0; i < kGlesEntryCount; ++i) {
        // Several slots may carry the same feature, and one empty slot among them is enough to
        // clear its bit. Empty required slots leave the mask alone;
        // checkGlesEntryPointsForRenderer deals with those.
        if (kGlesEntryInfos[i].feature >= 0 && table.slots[i] == nullptr) {
            features &= ~(1u << kGlesEntryInfos[i].feature);
        }
    }
    return features;
}

const char* glesRendererName(RendererType type) {
    return type == kRendererOpenGLES3 ? "OpenGL ES 3" : "OpenGL ES 2";
}

bool glesSlotNeededBy(RendererType type, const GlesEntryInfo& info) {
    // This comes before the group test, so an optional entry never blocks a start, whatever its
    // group.
    if (info.feature >= 0) {
        return false;
    }
    switch (info.group) {
    case GlesEntryGroup::Egl:
    case GlesEntryGroup::Gles2:
        return true;
    case GlesEntryGroup::Gles3:
        return type == kRendererOpenGLES3;
    case GlesEntryGroup::Spare:
        return false;
    }
    return false;
}

} // namespace

const GlesFunctionTable& getGlesFunctionTable() {
    return g_glesFunctionTable;
}

bool loadGLESEntryPointsFrom(const char* overrideLibrary, const char* primaryLibrary,
                             GlesFunctionTable& table) {
    // The pointers are stored before either dlopen, so a later refusal can name the library that
    // failed. The text is not copied and must live as long as the table is used.
    table.overrideLibraryName = overrideLibrary;
    table.primaryLibraryName = primaryLibrary;
    // RTLD_NOW makes unresolved symbols fail here and not at some later call. RTLD_LOCAL keeps the
    // library's symbols out of the global scope, so the look-ups below go through the handle.
    void* overrideHandle = dlopen(overrideLibrary, RTLD_NOW | RTLD_LOCAL);
    if (overrideHandle == nullptr) {
        // dlerror clears its message when read, so it is called once and kept. It may return null,
        // which must not reach the %s.
        const char* why = dlerror();
        logPrintf("OpenGL ES: the library %s could not be loaded: %s\n", overrideLibrary,
                  why != nullptr ? why : "no reason given");
        table.state = GlesBindingState::OverrideMissing;
        return false;
    }
    table.overrideLibrary = overrideHandle;
    void* primaryHandle = dlopen(primaryLibrary, RTLD_NOW | RTLD_LOCAL);
    if (primaryHandle == nullptr) {
        const char* why = dlerror();
        logPrintf("OpenGL ES: the library %s could not be loaded: %s\n", primaryLibrary,
                  why != nullptr ? why : "no reason given");
        table.state = GlesBindingState::PrimaryMissing;
        return false;
    }
    table.primaryLibrary = primaryHandle;

    for (int32_t i = 0; i < kGlesEntryCount; ++i) {
        if (void* address = dlsym(primaryHandle, kGlesEntryInfos[i].name)) {
            logPrintf("OpenGL ES: %s bound from %s\n", kGlesEntryInfos[i].name, primaryLibrary);
            table.slots[i] = address;
        }
    }
    for (int32_t i = 0; i < kGlesEntryCount; ++i) {
        // Running second is what lets this library win. A name it does not export leaves the slot
        // as the first pass set it.
        if (void* address = dlsym(overrideHandle, kGlesEntryInfos[i].name)) {
            logPrintf("OpenGL ES: %s bound from %s (before: %p)\n", kGlesEntryInfos[i].name, overrideLibrary,
                      table.slots[i]);
            table.slots[i] = address;
        }
    }

    // Before anyone can call through the table, each feature with a missing entry point is switched off;
    // an entry point neither library exports is no error, and its slot stays empty without a word.
    table.features = glesComputeFeatures(table);
    table.state = GlesBindingState::Loaded;
    return true;
}

bool loadGLESEntryPointsFrom(const char* overrideLibrary, const char* primaryLibrary) {
    return loadGLESEntryPointsFrom(overrideLibrary, primaryLibrary, g_glesFunctionTable);
}

bool loadGLESEntryPoints(bool alternatePair) {
    const int pair = alternatePair ? 1 : 0;
    return loadGLESEntryPointsFrom(kGlesOverrideLibraryNames[pair], kGlesPrimaryLibraryNames[pair],
                                   g_glesFunctionTable);
}

bool loadGLESEntryPointsDefault() {
    return loadGLESEntryPoints(false);
}

bool loadGLESEntryPointsAlternate() {
    return loadGLESEntryPoints(true);
}

const char* getGlesEntryName(GlesEntry entry) {
    const int32_t index = static_cast<int32_t>(entry);
    // Count and values outside the list give an empty text, so callers never receive null.
    return index >= 0 && index < kGlesEntryCount ? kGlesEntryInfos[index].name : "";
}

GlesEntryGroup getGlesEntryGroup(GlesEntry entry) {
    const int32_t index = static_cast<int32_t>(entry);
    return index >= 0 && index < kGlesEntryCount ? kGlesEntryInfos[index].group : GlesEntryGroup::Spare;
}

const char* getGlesFeatureDescription(GlesFeature feature) {
    // As an unsigned number a negative value becomes huge, so one comparison covers both ends.
    const uint32_t index = static_cast<uint32_t>(feature);
    return index < static_cast<uint32_t>(GlesFeature::Count) ? kGlesFeatureDescriptions[index] : "";
}

bool isGlesFeatureAvailable(const GlesFunctionTable& table, GlesFeature feature) {
    return table.state == GlesBindingState::Loaded &&
           (table.features & (1u << static_cast<uint32_t>(feature))) != 0;
}

bool isGlesFeatureAvailable(GlesFeature feature) {
    return isGlesFeatureAvailable(g_glesFunctionTable, feature);
}

bool checkGlesEntryPointsForRenderer(RendererType type, const GlesFunctionTable& table) {
    if (type != kRendererOpenGLES2 && type != kRendererOpenGLES3) {
        return true;
    }
    const char* renderer = glesRendererName(type);
    // The state is looked at first because empty slots mean nothing until a load has succeeded.
    switch (table.state) {
    case GlesBindingState::NotLoaded:
        logPrintf("%s cannot start: its libraries were not loaded\n", renderer);
        return false;
    case GlesBindingState::OverrideMissing:
    case GlesBindingState::PrimaryMissing: {
        const char* missing = table.state == GlesBindingState::OverrideMissing ? table.overrideLibraryName
                                                                               : table.primaryLibraryName;
        logPrintf("%s cannot start: the library %s could not be loaded\n", renderer,
                  missing != nullptr ? missing : "?");
        return false;
    }
    case GlesBindingState::Loaded:
        break;
    }
    String names;
    int32_t missingCount = 0;
    for (int32_t i = 0; i < kGlesEntryCount; ++i) {
        if (table.slots[i] != nullptr || !glesSlotNeededBy(type, kGlesEntryInfos[i])) {
            continue;
        }
        // Only the text stops at eight names; the count goes on. Ten missing entries log the
        // number 10, eight names and an ellipsis, while exactly eight log no ellipsis.
        if (missingCount < 8) {
            names += missingCount == 0 ? "" : ", ";
            names += kGlesEntryInfos[i].name;
        }
        ++missingCount;
    }
    if (missingCount == 0) {
        return true;
    }
    logPrintf("%s cannot start: %d entry points are missing (%s%s)\n", renderer, missingCount, names.c_str(),
              missingCount > 8 ? ", ..." : "");
    return false;
}

bool checkGlesEntryPointsForRenderer(RendererType type) {
    return checkGlesEntryPointsForRenderer(type, g_glesFunctionTable);
}

bool glesSetSwapInterval(const GlesFunctionTable& table, void* display, int32_t interval) {
    // This test must precede the call, since a null slot may not be called.
    if (!isGlesFeatureAvailable(table, GlesFeature::SwapInterval)) {
        return false;
    }
    using SwapInterval = unsigned int (*)(void*, int32_t);
    // EGL answers with an unsigned boolean, so false here can also mean that the call was made and
    // EGL refused it.
    return table.get<SwapInterval>(GlesEntry::eglSwapInterval)(display, interval) != 0;
}

} // namespace vireo
