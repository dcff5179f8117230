#pragma once
// The folders of the running game: its data folder, the per-user persistent-data folder and the temporary
// cache folder (both named after the company and product of the application settings).

#include "core/containers/String.h"

#include <string_view>

namespace vireo {

// The data folder found at start-up (empty when none was found); start-up sets it.
const String& getDataFolderPath();
void setDataFolderPath(std::string_view path);
// The user's local application-data folder ($XDG_DATA_HOME, else ~/.local/share); empty without a home.
String getLocalAppDataFolder();
// The system's temporary folder, read once and kept.
const String& getTemporaryFolder();
// Creates the folder and its missing parents; true when the folder exists afterwards.
bool createDirectoryWithParents(std::string_view path);

// The data folder, as scripts see it.
String getDataFolderForScripts();
// The data folder joined with the fixed sub-folder of files shipped beside the packages.
String getDataSubfolderPath();
inline constexpr char kDataSubfolderName[] = "bundled_content";
// "company/product" of the application settings, each made safe as a folder name (the older rule when
// legacy is set). An empty name is left out with its '/': "product", "company" or "" alone.
String getCompanyProductSubpath(bool legacy);
// The per-user persistent-data folder and the temporary cache folder, created when missing; empty when the
// base folder is unknown or the folder cannot be made.
String getPersistentDataPath();
String getTemporaryCachePath();

} // namespace vireo
