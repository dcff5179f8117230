#include "platform/RegistrySettings.h"

#include "core/containers/DynamicArray.h"
#include "host/Environment.h"
#include "host/Guid.h"
#include "host/HostErrors.h"
#include "system/TextEncoding.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

std::atomic<SettingsProductNamesSource> g_settingsProductNamesSource{nullptr};

constexpr uint32_t kRegistryStringBufferBytes = 2048;
constexpr uint32_t kPerUserGuidBufferBytes = 128;

bool registryProductNames(String& company, String& product) {
    const SettingsProductNamesSource source = g_settingsProductNamesSource.load(std::memory_order_acquire);
    return source != nullptr && source(company, product);
}

void registryPutLittleEndian(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t registryGetLittleEndian(const uint8_t* in, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | in[i];
    }
    return value;
}

// Narrows a stored double; values beyond the float range become infinities rather than undefined.
float registryNarrowToFloat(double value) {
    if (std::isfinite(value) && std::fabs(value) > static_cast<double>(FLT_MAX)) {
        return std::signbit(value) ? -INFINITY : INFINITY;
    }
    return static_cast<float>(value);
}

// The text of a string value: up to its first zero byte, and never beyond the bytes the query gave.
String registryTextOf(const uint8_t* data, uint32_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(text, 0, size);
    return String(text, zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : size);
}

// A null key is taken as the empty key.
const char* registryKeyText(const char* key) {
    return key != nullptr ? key : "";
}

bool registryIsNumberType(uint32_t type) {
    return type == host::REG_BINARY || type == host::REG_DWORD;
}

} // namespace

void setSettingsProductNamesSource(SettingsProductNamesSource source) {
    g_settingsProductNamesSource.store(source, std::memory_order_release);
}

uint32_t settingKeyHash(std::string_view key) {
    uint32_t h = 5381;
    for (const char c : key) {
        // Each byte counts as a signed 8-bit value, sign-extended.
        const auto b = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
        h = (h * 33u) ^ b;
    }
    return h;
}

String makeSettingValueName(std::string_view key) {
    String name(key);
    name += kSettingValueSeparator;
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%u", settingKeyHash(key));
    name += digits;
    return name;
}

// ---- The product key ----

SettingsRegistryKey::SettingsRegistryKey(bool forWriting) {
    String company;
    String product;
    if (!registryProductNames(company, product)) {
        return;
    }
    String path(kSettingsKeyPrefix);
    path += company;
    path += '\\';
    path += product;
    const int32_t result =
        forWriting ? host::regCreateKey(host::HKEY_CURRENT_USER, path.c_str(),
                                        host::KEY_READ | host::KEY_WRITE, &key, nullptr)
                   : host::regOpenKey(host::HKEY_CURRENT_USER, path.c_str(), host::KEY_READ, &key);
    failed = result != host::ERROR_SUCCESS;
    if (failed) {
        key = 0;
    }
}

SettingsRegistryKey::~SettingsRegistryKey() {
    if (!failed) {
        host::regCloseKey(key);
    }
}

int32_t SettingsRegistryKey::queryValue(const char* settingKey, uint32_t* type, uint8_t* data,
                                        uint32_t* size) {
    settingKey = registryKeyText(settingKey);
    if (failed) {
        return host::ERROR_INVALID_HANDLE;
    }
    const String hashed = makeSettingValueName(settingKey);
    const uint32_t sizeGiven = size != nullptr ? *size : 0;
    int32_t result = host::regQueryValue(key, hashed.c_str(), type, data, size);
    if (result != host::ERROR_SUCCESS) {
        // The first query may have said how much it wanted: the second gets the buffer as it was given.
        if (size != nullptr) {
            *size = sizeGiven;
        }
        result = host::regQueryValue(key, settingKey, type, data, size);
    }
    return result;
}

bool SettingsRegistryKey::hasValue(const char* settingKey) {
    settingKey = registryKeyText(settingKey);
    if (failed) {
        return false;
    }
    const String hashed = makeSettingValueName(settingKey);
    return host::regQueryValue(key, hashed.c_str(), nullptr, nullptr, nullptr) == host::ERROR_SUCCESS ||
           host::regQueryValue(key, settingKey, nullptr, nullptr, nullptr) == host::ERROR_SUCCESS;
}

void SettingsRegistryKey::deleteValue(const char* settingKey) {
    settingKey = registryKeyText(settingKey);
    if (failed) {
        return;
    }
    const String hashed = makeSettingValueName(settingKey);
    host::regDeleteValue(key, hashed.c_str());
    host::regDeleteValue(key, settingKey);
}

int32_t SettingsRegistryKey::getInt(const char* settingKey, int32_t defaultValue, bool* usedStored) {
    uint8_t bytes[4] = {};
    uint32_t type = host::REG_NONE;
    uint32_t size = sizeof(bytes);
    const bool ok = queryValue(settingKey, &type, bytes, &size) == host::ERROR_SUCCESS &&
                    registryIsNumberType(type) && size == 4;
    if (usedStored != nullptr) {
        *usedStored = ok;
    }
    return ok ? static_cast<int32_t>(static_cast<uint32_t>(registryGetLittleEndian(bytes, 4))) : defaultValue;
}

float SettingsRegistryKey::getFloat(const char* settingKey, float defaultValue, bool* usedStored) {
    uint8_t bytes[8] = {};
    uint32_t type = host::REG_NONE;
    uint32_t size = sizeof(bytes);
    const bool ok = queryValue(settingKey, &type, bytes, &size) == host::ERROR_SUCCESS &&
                    registryIsNumberType(type) && size == 8;
    if (usedStored != nullptr) {
        *usedStored = ok;
    }
    if (!ok) {
        return defaultValue;
    }
    const uint64_t bits = registryGetLittleEndian(bytes, 8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return registryNarrowToFloat(value);
}

String SettingsRegistryKey::getString(const char* settingKey, const String& defaultValue, bool* usedStored) {
    if (usedStored != nullptr) {
        *usedStored = false;
    }
    uint32_t type = host::REG_NONE;
    uint32_t size = 0;
    if (queryValue(settingKey, &type, nullptr, &size) != host::ERROR_SUCCESS || type != host::REG_SZ ||
        size == 0) {
        return defaultValue;
    }
    DynamicArray<uint8_t> buffer(kMemLabelString);
    buffer.resize(size);
    if (queryValue(settingKey, &type, buffer.data(), &size) != host::ERROR_SUCCESS || type != host::REG_SZ) {
        return defaultValue;
    }
    if (usedStored != nullptr) {
        *usedStored = true;
    }
    return registryTextOf(buffer.data(), size);
}

bool SettingsRegistryKey::setInt(const char* settingKey, int32_t value) {
    settingKey = registryKeyText(settingKey);
    if (failed) {
        return false;
    }
    uint8_t bytes[4];
    registryPutLittleEndian(bytes, static_cast<uint32_t>(value), 4);
    return host::regSetValue(key, makeSettingValueName(settingKey).c_str(), host::REG_DWORD, bytes, 4) ==
           host::ERROR_SUCCESS;
}

bool SettingsRegistryKey::setFloat(const char* settingKey, float value) {
    settingKey = registryKeyText(settingKey);
    if (failed) {
        return false;
    }
    // Widened to a double, stored in 8 bytes under the 32-bit number type: readers go by the length.
    const double widened = value;
    uint64_t bits = 0;
    std::memcpy(&bits, &widened, sizeof(bits));
    uint8_t bytes[8];
    registryPutLittleEndian(bytes, bits, 8);
    return host::regSetValue(key, makeSettingValueName(settingKey).c_str(), host::REG_DWORD, bytes, 8) ==
           host::ERROR_SUCCESS;
}

bool SettingsRegistryKey::setString(const char* settingKey, std::string_view value) {
    settingKey = registryKeyText(settingKey);
    if (failed || value.size() >= host::kRegistryMaxValueBytes) {
        return false;
    }
    DynamicArray<uint8_t> bytes(kMemLabelString);
    bytes.resize(value.size() + 1);
    std::memcpy(bytes.data(), value.data(), value.size());
    bytes[value.size()] = 0;
    return host::regSetValue(key, makeSettingValueName(settingKey).c_str(), host::REG_SZ, bytes.data(),
                             static_cast<uint32_t>(bytes.size())) == host::ERROR_SUCCESS;
}

// ---- The script-facing settings ----

bool hasSetting(const char* key) {
    SettingsRegistryKey product(false);
    return !product.failed && product.hasValue(key);
}

void deleteSetting(const char* key) {
    SettingsRegistryKey product(true);
    product.deleteValue(key);
}

int32_t deleteAllSettings() {
    String company;
    String product;
    if (!registryProductNames(company, product)) {
        return host::ERROR_INVALID_HANDLE;
    }
    String companyPath(kSettingsKeyPrefix);
    companyPath += company;
    host::RegistryKey companyKey = 0;
    int32_t result =
        host::regOpenKey(host::HKEY_CURRENT_USER, companyPath.c_str(), host::DELETE, &companyKey);
    if (result != host::ERROR_SUCCESS) {
        return result;
    }
    result = host::regDeleteTree(companyKey, product.c_str());
    host::regCloseKey(companyKey);
    return result;
}

bool setSettingInt(const char* key, int32_t value) {
    SettingsRegistryKey product(true);
    return product.setInt(key, value);
}

bool setSettingFloat(const char* key, float value) {
    SettingsRegistryKey product(true);
    return product.setFloat(key, value);
}

bool setSettingString(const char* key, std::string_view value) {
    SettingsRegistryKey product(true);
    return product.setString(key, value);
}

int32_t getSettingInt(const char* key, int32_t defaultValue) {
    SettingsRegistryKey product(false);
    return product.failed ? defaultValue : product.getInt(key, defaultValue, nullptr);
}

float getSettingFloat(const char* key, float defaultValue) {
    SettingsRegistryKey product(false);
    return product.failed ? defaultValue : product.getFloat(key, defaultValue, nullptr);
}

String getSettingString(const char* key, const String& defaultValue) {
    SettingsRegistryKey product(false);
    return product.failed ? defaultValue : product.getString(key, defaultValue, nullptr);
}

// ---- Other keys ----

bool readRegistryDword(host::RegistryKey root, const char* subKey, const char* valueName, int32_t& out) {
    host::RegistryKey opened = 0;
    if (host::regOpenKey(root, subKey, host::KEY_READ, &opened) != host::ERROR_SUCCESS) {
        return false;
    }
    uint8_t bytes[4] = {};
    uint32_t type = host::REG_NONE;
    uint32_t size = sizeof(bytes);
    const bool ok = host::regQueryValue(opened, valueName, &type, bytes, &size) == host::ERROR_SUCCESS &&
                    registryIsNumberType(type) && size == 4;
    host::regCloseKey(opened);
    if (ok) {
        out = static_cast<int32_t>(static_cast<uint32_t>(registryGetLittleEndian(bytes, 4)));
    }
    return ok;
}

int32_t readRegistryInt(const char* subKey, const char* valueName, int32_t defaultValue) {
    int32_t value = 0;
    if (readRegistryDword(host::HKEY_CURRENT_USER, subKey, valueName, value) ||
        readRegistryDword(host::HKEY_LOCAL_MACHINE, subKey, valueName, value)) {
        return value;
    }
    return defaultValue;
}

bool writeRegistryString(const char* subKey, const char* valueName, const String& value) {
    host::RegistryKey opened = 0;
    if (host::regCreateKey(host::HKEY_CURRENT_USER, subKey, host::KEY_WRITE, &opened, nullptr) !=
        host::ERROR_SUCCESS) {
        return false;
    }
    const bool ok =
        value.size() < host::kRegistryMaxValueBytes &&
        host::regSetValue(opened, valueName, host::REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                          static_cast<uint32_t>(value.size() + 1)) == host::ERROR_SUCCESS;
    host::regCloseKey(opened);
    return ok;
}

bool readRegistryString(host::RegistryKey root, const char* subKey, const char* valueName, String& out) {
    host::RegistryKey opened = 0;
    if (host::regOpenKey(root, subKey, host::KEY_READ, &opened) != host::ERROR_SUCCESS &&
        host::regOpenKey(root, subKey, host::KEY_READ | host::KEY_WOW64_64KEY, &opened) !=
            host::ERROR_SUCCESS) {
        return false;
    }
    uint8_t buffer[kRegistryStringBufferBytes];
    uint32_t type = host::REG_NONE;
    uint32_t size = sizeof(buffer);
    const int32_t result = host::regQueryValue(opened, valueName, &type, buffer, &size);
    host::regCloseKey(opened);
    if (result != host::ERROR_SUCCESS || size == 0) {
        return false;
    }
    if (type == host::REG_SZ || type == host::REG_MULTI_SZ) {
        out = registryTextOf(buffer, size);
        return true;
    }
    if (type == host::REG_EXPAND_SZ) {
        const String text = registryTextOf(buffer, size);
        const uint32_t needed = host::expandEnvironmentStrings(text.c_str(), nullptr, 0);
        if (needed == 0) {
            out = text;
            return true;
        }
        // Sized to the whole expansion, so a long one is not cut.
        DynamicArray<char> expanded(kMemLabelString);
        expanded.resize(needed);
        const uint32_t written = host::expandEnvironmentStrings(text.c_str(), expanded.data(), needed);
        out = written == 0 || written > needed ? text : String(expanded.data(), written - 1);
        return true;
    }
    return false;
}

String readRegistryStringWithFallback(const char* subKey, const char* valueName, const String& defaultValue) {
    String value;
    if (readRegistryString(host::HKEY_CURRENT_USER, subKey, valueName, value) ||
        readRegistryString(host::HKEY_LOCAL_MACHINE, subKey, valueName, value) ||
        readRegistryString(host::HKEY_CLASSES_ROOT, subKey, valueName, value)) {
        return value;
    }
    return defaultValue;
}

// ---- The per-user GUID ----

String getPerUserGuid() {
    host::RegistryKey opened = 0;
    String result;
    if (host::regCreateKeyW(host::HKEY_CURRENT_USER, kPerUserGuidKey, host::KEY_READ, &opened, nullptr) ==
        host::ERROR_SUCCESS) {
        // One unit more than the query may fill, so the text always ends inside the buffer.
        char16_t text[kPerUserGuidBufferBytes / 2 + 1] = {};
        uint32_t type = host::REG_NONE;
        uint32_t size = kPerUserGuidBufferBytes;
        bool have = host::regQueryValueW(opened, kPerUserGuidValue, &type, reinterpret_cast<uint8_t*>(text),
                                         &size) == host::ERROR_SUCCESS &&
                    type == host::REG_SZ;
        if (have) {
            text[size / 2 < kPerUserGuidBufferBytes / 2 ? size / 2 : kPerUserGuidBufferBytes / 2] = 0;
        }
        host::regCloseKey(opened);
        opened = 0;
        if (!have) {
            host::Guid guid{};
            if (host::regOpenKeyW(host::HKEY_CURRENT_USER, kPerUserGuidKey, host::KEY_WRITE, &opened) ==
                    host::ERROR_SUCCESS &&
                host::coCreateGuid(guid)) {
                const int units = host::stringFromGuid(guid, text, kPerUserGuidBufferBytes / 2);
                have =
                    units > 0 && host::regSetValueW(opened, kPerUserGuidValue, host::REG_SZ,
                                                    reinterpret_cast<uint8_t*>(text),
                                                    static_cast<uint32_t>(units) * 2) == host::ERROR_SUCCESS;
            }
            if (opened != 0) {
                host::regCloseKey(opened);
            }
        }
        if (have) {
            wideToUtf8(text, result);
        }
    }
    return result.empty() ? String(kFallbackPerUserGuid) : result;
}

} // namespace vireo
