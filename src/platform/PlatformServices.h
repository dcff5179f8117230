#pragma once
// Connects the settings objects below the platform to the platform's services: the per-user settings store
// for the quality level, and the company and product names that name the settings key.

namespace vireo {

// Installs the platform's services into the hooks of the lower layers; start-up calls it once.
void installPlatformSettingsServices();

} // namespace vireo
