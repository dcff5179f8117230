#pragma once
// Saved settings of the game in the current user's registry branch (the host's per-user settings store),
// under one key per product: prefix + company name + '\' + product name. Each setting's value is named by
// its key, the separator and the decimal hash of the key; reads also accept a value named by the bare key,
// as older builds wrote them. Also the small readers and writers of other keys that the system queries
// use, and the per-user GUID.

#include "core/containers/String.h"
#include "host/SettingsStore.h"

#include <cstdint>
#include <string_view>

namespace vireo {

// The key path of the product key is kSettingsKeyPrefix + company + '\' + product.
inline constexpr const char* kSettingsKeyPrefix = "Games\\";
// Value names are key + kSettingValueSeparator + hash.
inline constexpr const char* kSettingValueSeparator = "#";
// The per-user GUID: its key and value under the current user, and the text used when it cannot be made.
inline constexpr const char16_t* kPerUserGuidKey = u"Identity";
inline constexpr const char16_t* kPerUserGuidValue = u"UserGuid";
inline constexpr const char* kFallbackPerUserGuid = "{5E0B9F7D-3A64-4C21-9B4E-6F3A2C188D70}";

// Gives the company and product names of the project's application settings; false when that object does
// not exist. Installed by the application settings; without a source every product-key operation fails.
using SettingsProductNamesSource = bool (*)(String& companyName, String& productName);
void setSettingsProductNamesSource(SettingsProductNamesSource source);

// h = 5381, then for each byte (taken as a signed 8-bit value) h = (h * 33) ^ byte, in 32 bits.
uint32_t settingKeyHash(std::string_view key);
String makeSettingValueName(std::string_view key);

// The product key, opened for one operation and closed with the object.
class SettingsRegistryKey {
public:
    explicit SettingsRegistryKey(bool forWriting);
    ~SettingsRegistryKey();
    SettingsRegistryKey(const SettingsRegistryKey&) = delete;
    SettingsRegistryKey& operator=(const SettingsRegistryKey&) = delete;

    // The query of the hashed name, else of the bare key: the system's result code.
    int32_t queryValue(const char* key, uint32_t* type, uint8_t* data, uint32_t* size);
    bool hasValue(const char* key);
    // Both names; the results are ignored.
    void deleteValue(const char* key);

    // The typed forms: the stored value when its type and length are accepted, else the default;
    // usedStored (when not null) tells which.
    int32_t getInt(const char* key, int32_t defaultValue, bool* usedStored);
    float getFloat(const char* key, float defaultValue, bool* usedStored);
    String getString(const char* key, const String& defaultValue, bool* usedStored);
    // Write the hashed name; false when the write fails.
    bool setInt(const char* key, int32_t value);
    bool setFloat(const char* key, float value);
    bool setString(const char* key, std::string_view value);

    host::RegistryKey key = 0;
    bool failed = true;
};

bool hasSetting(const char* key);
void deleteSetting(const char* key);
// Deletes the product key with everything in it: the system's result code.
int32_t deleteAllSettings();
// False when the key cannot be opened or the value cannot be written.
bool setSettingInt(const char* key, int32_t value);
bool setSettingFloat(const char* key, float value);
bool setSettingString(const char* key, std::string_view value);
int32_t getSettingInt(const char* key, int32_t defaultValue);
float getSettingFloat(const char* key, float defaultValue);
String getSettingString(const char* key, const String& defaultValue);

// Generic readers and writers of other keys.
bool readRegistryDword(host::RegistryKey root, const char* subKey, const char* valueName, int32_t& out);
// The current user's value, else the local machine's, else the default.
int32_t readRegistryInt(const char* subKey, const char* valueName, int32_t defaultValue);
// Under the current user; false when the key cannot be made or the value cannot be written.
bool writeRegistryString(const char* subKey, const char* valueName, const String& value);
// Types 1 and 7 (its first string) as they are, type 2 with its environment references expanded; out is
// left alone on failure.
bool readRegistryString(host::RegistryKey root, const char* subKey, const char* valueName, String& out);
// The current user's value, else the local machine's, else the classes root's, else the default.
String readRegistryStringWithFallback(const char* subKey, const char* valueName, const String& defaultValue);

// A GUID text made for this user on the first call and read back on later ones (also by later runs);
// kFallbackPerUserGuid when it can be neither read nor made.
String getPerUserGuid();

} // namespace vireo
