#pragma once
// The services of higher layers that the project settings objects call: the per-user settings store and
// the screen manager and default cursor of the platform, the global texture settings, the detail-level
// group table of the lighting, and the presence of a graphics device. This library sits below all of
// them, so each owner installs its functions here when it starts; a service that is not installed (null)
// is absent, and the settings skip the call. Installed at start-up and shutdown only, read by the main
// thread: no lock.

#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

class Object;

// ---- per-user settings store (platform) -----------------------------------------------------------------

// Reads an integer value of the per-user settings key; the default when it is absent.
using SettingIntReader = int32_t (*)(const String& valueName, int32_t defaultValue);
// Writes an integer value of the per-user settings key; false when it could not be written.
using SettingIntWriter = bool (*)(const String& valueName, int32_t value);

void setQualitySettingsStore(SettingIntReader reader, SettingIntWriter writer);
// Without an installed reader the default comes back; without a writer nothing is written (false).
int32_t readQualitySettingInt(const String& valueName, int32_t defaultValue);
bool writeQualitySettingInt(const String& valueName, int32_t value);

// ---- global texture settings (textures) ------------------------------------------------------------------

// Stores the mip limit of every texture; with apply set the live textures re-apply their sampling.
using TextureMipLimitSetter = void (*)(int32_t limit, bool apply);
// Stores the anisotropic filtering mode of every texture and re-applies the live textures' filtering.
using AnisotropicModeSetter = void (*)(int32_t mode);

void setTextureSettingsServices(TextureMipLimitSetter mipLimitSetter,
                                AnisotropicModeSetter anisotropicSetter);
TextureMipLimitSetter getTextureMipLimitSetter();
AnisotropicModeSetter getAnisotropicModeSetter();

// ---- detail-level group table (lighting) -----------------------------------------------------------------

// The two values of the global detail-level group table that the quality levels set; the table owns
// them and reads them when it picks the levels of its groups.
struct DetailLevelSettings {
    float lodBias;
    int32_t maximumLodLevel;
};

// The settings of the global detail-level group table, or null while there is no table.
using DetailLevelSettingsSource = DetailLevelSettings* (*)();

void setDetailLevelSettingsSource(DetailLevelSettingsSource source);
// Null when no source is installed or the installed one has no table.
DetailLevelSettings* getDetailLevelSettings();

// ---- screen manager (platform) ---------------------------------------------------------------------------

// A screen mode: width, height, full-screen state (0 or 1) and refresh rate. In a pending request each
// value that the request does not set is -1.
struct ScreenModeValues {
    int32_t width;
    int32_t height;
    int32_t fullScreen;
    int32_t refreshRate;
};

// What the settings use of the screen manager: its pending request, its current mode and its set-mode
// operation. The platform installs one table for the process; every member must be set.
struct ScreenModeServices {
    void (*getPendingRequest)(ScreenModeValues& request);
    void (*getCurrentMode)(ScreenModeValues& mode);
    void (*setMode)(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
};

// The table is not copied: it must live while it is installed. Null removes it.
void setScreenModeServices(const ScreenModeServices* services);
const ScreenModeServices* getScreenModeServices();

// ---- default cursor and graphics device (platform, device) -----------------------------------------------

// Builds the process's default cursor from the texture (null: the system arrow) with the hot spot.
using DefaultCursorSetter = void (*)(Object* texture, float hotspotX, float hotspotY);
// True while a graphics device exists.
using GraphicsDevicePresenceQuery = bool (*)();

void setDefaultCursorSetter(DefaultCursorSetter setter);
DefaultCursorSetter getDefaultCursorSetter();
void setGraphicsDevicePresenceQuery(GraphicsDevicePresenceQuery query);
// False while no query is installed.
bool hasGraphicsDeviceForSettings();

} // namespace vireo
