/*
 * Holds one function pointer or table pointer per service in variables private to this code, all
 * null until an owner installs something. The setters overwrite these pointers without calling
 * them. Some getters hand the raw pointer back, so their callers must test it for null, while the
 * setting, detail-level and device functions make that test themselves and call through.
 */
#include "resources/settings/SettingsServices.h"

namespace vireo {

namespace {

SettingIntReader g_settingsServicesReader = nullptr;
SettingIntWriter g_settingsServicesWriter = nullptr;
TextureMipLimitSetter g_settingsServicesMipLimit = nullptr;
AnisotropicModeSetter g_settingsServicesAnisotropic = nullptr;
DetailLevelSettingsSource g_settingsServicesDetailLevels = nullptr;
const ScreenModeServices* g_settingsServicesScreen = nullptr;
DefaultCursorSetter g_settingsServicesCursor = nullptr;
GraphicsDevicePresenceQuery g_settingsServicesDevice = nullptr;

} // namespace

// Both pointers are replaced together, so passing null for one removes that half even if it was
// installed before.
void setQualitySettingsStore(SettingIntReader reader, SettingIntWriter writer) {
    g_settingsServicesReader = reader;
    g_settingsServicesWriter = writer;
}

// A caller cannot tell a missing reader from a stored value that equals the default.
int32_t readQualitySettingInt(const String& valueName, int32_t defaultValue) {
    return g_settingsServicesReader != nullptr ? g_settingsServicesReader(valueName, defaultValue)
                                               : defaultValue;
}

// The null test comes first and short-circuits; false therefore means either no writer or a failed
// write.
bool writeQualitySettingInt(const String& valueName, int32_t value) {
    return g_settingsServicesWriter != nullptr && g_settingsServicesWriter(valueName, value);
}

void setTextureSettingsServices(TextureMipLimitSetter mipLimitSetter,
                                AnisotropicModeSetter anisotropicSetter) {
    g_settingsServicesMipLimit = mipLimitSetter;
    g_settingsServicesAnisotropic = anisotropicSetter;
}

TextureMipLimitSetter getTextureMipLimitSetter() {
    return g_settingsServicesMipLimit;
}

AnisotropicModeSetter getAnisotropicModeSetter() {
    return g_settingsServicesAnisotropic;
}

void setDetailLevelSettingsSource(DetailLevelSettingsSource source) {
    g_settingsServicesDetailLevels = source;
}

// The source is asked on every call and its answer is not kept here, so a table that appears or
// goes away later is noticed.
DetailLevelSettings* getDetailLevelSettings() {
    return g_settingsServicesDetailLevels != nullptr ? g_settingsServicesDetailLevels() : nullptr;
}

void setScreenModeServices(const ScreenModeServices* services) {
    g_settingsServicesScreen = services;
}

const ScreenModeServices* getScreenModeServices() {
    return g_settingsServicesScreen;
}

void setDefaultCursorSetter(DefaultCursorSetter setter) {
    g_settingsServicesCursor = setter;
}

DefaultCursorSetter getDefaultCursorSetter() {
    return g_settingsServicesCursor;
}

void setGraphicsDevicePresenceQuery(GraphicsDevicePresenceQuery query) {
    g_settingsServicesDevice = query;
}

bool hasGraphicsDeviceForSettings() {
    return g_settingsServicesDevice != nullptr && g_settingsServicesDevice();
}

} // namespace vireo
