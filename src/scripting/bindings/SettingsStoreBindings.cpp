// Scripts' persistent key-value store of integers, floats and texts (the per-user settings key, reached
// through the shell's services). Setters answer false when the settings cannot be opened for writing;
// values are written as they are set, so Save does nothing. Deleting every key is a row of the random unit.

#include "core/containers/String.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptRuntimeSupport.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/ShellBindingServices.h"

#include <cstdint>

namespace vireo {

namespace {

String settingsStoreBindingsText(ManagedString* key) {
    String text;
    managedStringToString(text, key);
    return text;
}

uint8_t settingsStoreBindingsSetInt(ManagedString* key, int32_t value) {
    return bindingBoolResult(
        getShellBindingServices().setSettingInt(settingsStoreBindingsText(key).c_str(), value));
}

uint8_t settingsStoreBindingsSetFloat(ManagedString* key, float value) {
    return bindingBoolResult(
        getShellBindingServices().setSettingFloat(settingsStoreBindingsText(key).c_str(), value));
}

uint8_t settingsStoreBindingsSetString(ManagedString* key, ManagedString* value) {
    const String text = settingsStoreBindingsText(value);
    return bindingBoolResult(
        getShellBindingServices().setSettingString(settingsStoreBindingsText(key).c_str(), text.view()));
}

int32_t settingsStoreBindingsGetInt(ManagedString* key, int32_t defaultValue) {
    return getShellBindingServices().getSettingInt(settingsStoreBindingsText(key).c_str(), defaultValue);
}

float settingsStoreBindingsGetFloat(ManagedString* key, float defaultValue) {
    return getShellBindingServices().getSettingFloat(settingsStoreBindingsText(key).c_str(), defaultValue);
}

ManagedString* settingsStoreBindingsGetString(ManagedString* key, ManagedString* defaultValue) {
    return newManagedStringFromString(getShellBindingServices().getSettingString(
        settingsStoreBindingsText(key).c_str(), settingsStoreBindingsText(defaultValue)));
}

uint8_t settingsStoreBindingsHas(ManagedString* key) {
    return bindingBoolResult(getShellBindingServices().hasSetting(settingsStoreBindingsText(key).c_str()));
}

void settingsStoreBindingsDelete(ManagedString* key) {
    getShellBindingServices().deleteSetting(settingsStoreBindingsText(key).c_str());
}

int32_t settingsStoreBindingsSave() {
    return 0;
}

const char* const kSettingsStoreBindingsNames[] = {
    "VireoEngine.SettingsStore::SetInt",    "VireoEngine.SettingsStore::SetFloat",
    "VireoEngine.SettingsStore::SetString", "VireoEngine.SettingsStore::GetInt",
    "VireoEngine.SettingsStore::GetFloat",  "VireoEngine.SettingsStore::GetString",
    "VireoEngine.SettingsStore::HasKey",    "VireoEngine.SettingsStore::DeleteKey",
    "VireoEngine.SettingsStore::Save",      nullptr,
};
const void* const kSettingsStoreBindingsFunctions[] = {
    reinterpret_cast<const void*>(&settingsStoreBindingsSetInt),
    reinterpret_cast<const void*>(&settingsStoreBindingsSetFloat),
    reinterpret_cast<const void*>(&settingsStoreBindingsSetString),
    reinterpret_cast<const void*>(&settingsStoreBindingsGetInt),
    reinterpret_cast<const void*>(&settingsStoreBindingsGetFloat),
    reinterpret_cast<const void*>(&settingsStoreBindingsGetString),
    reinterpret_cast<const void*>(&settingsStoreBindingsHas),
    reinterpret_cast<const void*>(&settingsStoreBindingsDelete),
    reinterpret_cast<const void*>(&settingsStoreBindingsSave),
    nullptr,
};
static_assert(sizeof(kSettingsStoreBindingsNames) == sizeof(kSettingsStoreBindingsFunctions));

} // namespace

void registerSettingsStoreBindings() {
    registerBindingTable(kSettingsStoreBindingsNames, kSettingsStoreBindingsFunctions);
}

} // namespace vireo
