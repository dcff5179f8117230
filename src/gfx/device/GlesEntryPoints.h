#pragma once
// The OpenGL ES back ends link against no EGL or OpenGL ES library: once at start-up the binder loads two
// libraries by name and fills one process-wide table of entry points, through which every EGL and
// OpenGL ES call of those back ends goes (one indirect call, no per-call look-up).
//
// A slot the libraries do not export stays null. Nothing may call a null slot, so the binder also works
// out, before it returns, what the table can serve: each optional entry point that is missing switches
// its feature off (isGlesFeatureAvailable), and a back end asks checkGlesEntryPointsForRenderer before it
// starts, which refuses with a log line naming what is missing, so the start-up goes on to the next
// renderer.

#include "gfx/device/DeviceTypes.h"
#include "gfx/device/GlesEntryPointList.h"

#include <cstdint>

namespace vireo {

// The slot numbers, in the list's order.
enum class GlesEntry : int32_t {
#define VIREO_GLES_ENTRY_ENUM(group, name) name,
#define VIREO_GLES_OPTIONAL_ENTRY_ENUM(group, name, feature) name,
    VIREO_GLES_ENTRY_POINTS(VIREO_GLES_ENTRY_ENUM, VIREO_GLES_OPTIONAL_ENTRY_ENUM)
#undef VIREO_GLES_ENTRY_ENUM
#undef VIREO_GLES_OPTIONAL_ENTRY_ENUM
        Count
};
inline constexpr int32_t kGlesEntryCount = static_cast<int32_t>(GlesEntry::Count);
static_assert(kGlesEntryCount == 282);

// Who calls a slot.
enum class GlesEntryGroup : uint8_t { Egl, Gles2, Gles3, Spare };

// The features that optional slots carry (one bit each).
enum class GlesFeature : uint32_t {
#define VIREO_GLES_FEATURE_ENUM(name, description) name,
    VIREO_GLES_FEATURES(VIREO_GLES_FEATURE_ENUM)
#undef VIREO_GLES_FEATURE_ENUM
        Count
};

// How the last load went.
enum class GlesBindingState : uint8_t {
    NotLoaded,       // nothing asked for the libraries (a renderer other than OpenGL ES)
    OverrideMissing, // the override library did not load; the table is untouched
    PrimaryMissing,  // the primary library did not load; the table is untouched
    Loaded,
};

struct GlesFunctionTable {
    void* slots[kGlesEntryCount] = {};
    // The two libraries, kept for the life of the process once loaded.
    void* overrideLibrary = nullptr;
    void* primaryLibrary = nullptr;
    GlesBindingState state = GlesBindingState::NotLoaded;
    // One bit per GlesFeature whose entry points are all there; filled by the load.
    uint32_t features = 0;
    // The library names of the last load (for the log lines of a refusal).
    const char* overrideLibraryName = nullptr;
    const char* primaryLibraryName = nullptr;

    void* slot(GlesEntry entry) const { return slots[static_cast<int32_t>(entry)]; }
    // The slot as a function of the published interface's type.
    template <typename Function> Function get(GlesEntry entry) const {
        return reinterpret_cast<Function>(slot(entry));
    }
};

// The library pairs (override library, primary library): pair 0 for OpenGL ES 2, pair 1 for OpenGL ES 3.
// The override library is EGL, whose entries win over a primary library that also exports them.
inline constexpr const char* kGlesOverrideLibraryNames[2] = {"libEGL.so.1", "libEGL.so.1"};
inline constexpr const char* kGlesPrimaryLibraryNames[2] = {"libGLESv2.so.2", "libGLESv2.so.2"};

// The process-wide table (read-only once the start-up has loaded it).
const GlesFunctionTable& getGlesFunctionTable();

// Loads the pair (false: pair 0, true: pair 1) into the process-wide table. False, after a log line, when
// a library cannot be loaded (the table then stays as it was); true otherwise, also when entry points
// are missing.
bool loadGLESEntryPoints(bool alternatePair);
bool loadGLESEntryPointsDefault();
bool loadGLESEntryPointsAlternate();
// The load itself, into any table: the override library, then the primary one, then one look-up pass
// over the primary library and one over the override library, in slot order; then the features.
bool loadGLESEntryPointsFrom(const char* overrideLibrary, const char* primaryLibrary,
                             GlesFunctionTable& table);
// The same into the process-wide table.
bool loadGLESEntryPointsFrom(const char* overrideLibrary, const char* primaryLibrary);

// The slot's exported name, and its group.
const char* getGlesEntryName(GlesEntry entry);
GlesEntryGroup getGlesEntryGroup(GlesEntry entry);
const char* getGlesFeatureDescription(GlesFeature feature);

bool isGlesFeatureAvailable(const GlesFunctionTable& table, GlesFeature feature);
bool isGlesFeatureAvailable(GlesFeature feature);

// Whether a back end of the type (OpenGL ES 2 or 3) may start on the table: the libraries loaded and every
// slot it calls unconditionally filled. False with one log line that names the missing library or entry
// points; the other renderer types answer true.
bool checkGlesEntryPointsForRenderer(RendererType type, const GlesFunctionTable& table);
bool checkGlesEntryPointsForRenderer(RendererType type);

// Sets the swap interval of the current surface when vertical-sync control is there; false (and no call)
// when it is off.
bool glesSetSwapInterval(const GlesFunctionTable& table, void* display, int32_t interval);

} // namespace vireo
