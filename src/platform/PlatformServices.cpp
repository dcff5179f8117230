/*
 * Connects two hooks of the settings layer to small adapters: one pair reads and writes integers
 * in the per-user settings, the other copies the company and product names. The application
 * settings object is looked up at each request, so it need not exist when the hooks are installed.
 */
#include "platform/PlatformServices.h"

#include "platform/RegistrySettings.h"
#include "resources/settings/ApplicationSettings.h"
#include "resources/settings/SettingsServices.h"
#include "world/entities/ManagerTable.h"

namespace vireo {

namespace {

int32_t platformServicesReadSettingInt(const String& valueName, int32_t defaultValue) {
    return getSettingInt(valueName.c_str(), defaultValue);
}

bool platformServicesWriteSettingInt(const String& valueName, int32_t value) {
    return setSettingInt(valueName.c_str(), value);
}

bool platformServicesProductNames(String& companyName, String& productName) {
    const auto* settings =
        static_cast<const ApplicationSettings*>(getManagerFromTable(kManagerSlotApplicationSettings));
    // An empty manager slot gives false and leaves both strings as the caller passed them.
    if (settings == nullptr) {
        return false;
    }
    companyName = settings->companyName;
    productName = settings->productName;
    return true;
}

} // namespace

void installPlatformSettingsServices() {
    setQualitySettingsStore(platformServicesReadSettingInt, platformServicesWriteSettingInt);
    setSettingsProductNamesSource(platformServicesProductNames);
}

} // namespace vireo
