/*
 * Works out where the game keeps its files and creates those folders on demand. Start-up sets the
 * data folder once through setDataFolderPath, and the sub-folder and script getters read the same
 * stored string. The persistent-data and cache paths take a system base folder, append the company
 * and product names, and go through one helper that prefers an existing legacy folder. Failure is
 * reported as an empty string, so callers must test for it.
 */
#include "platform/ApplicationFolders.h"

#include "core/paths/PathUtilities.h"
#include "host/Environment.h"
#include "resources/settings/ApplicationSettings.h"
#include "system/FileSystem.h"
#include "world/entities/ManagerTable.h"

static_assert(sizeof(vireo::kDataSubfolderName) - 1 == 15, "the data sub-folder name has 15 characters");

namespace vireo {

namespace {

// A function-local static is built on first use, so code running during static initialisation can
// already call it. Access is not locked, and getDataFolderPath hands out a reference to this very
// string: a later set changes what holders of the reference see.
String& applicationFoldersDataFolder() {
    static String folder;
    return folder;
}

// base + legacy sub-path when that folder exists, else base + current sub-path; created when missing.
String applicationFoldersUserPath(const String& base) {
    // With no base the names alone would remain, and the folder would be made relative to the
    // working directory.
    if (base.empty()) {
        return String();
    }
    // The legacy name is tried first so that data already saved under it is still found; the
    // current name is taken when no such folder exists. If both names are empty, the candidate is
    // the base folder itself.
    String candidate = joinPath(base.view(), getCompanyProductSubpath(true).view());
    if (!isDirectory(candidate.view())) {
        candidate = joinPath(base.view(), getCompanyProductSubpath(false).view());
    }
    if (!createDirectoryWithParents(std::string_view(candidate.c_str(), candidate.size()))) {
        return String();
    }
    return candidate;
}

} // namespace

const String& getDataFolderPath() {
    return applicationFoldersDataFolder();
}

void setDataFolderPath(std::string_view path) {
    applicationFoldersDataFolder() = String(path.data(), path.size());
}

String getLocalAppDataFolder() {
    return host::getKnownFolder(host::KnownFolder::Data);
}

const String& getTemporaryFolder() {
    // Initialised on the first call, so a later change of the system's setting goes unnoticed.
    static const String folder = host::getKnownFolder(host::KnownFolder::Temp);
    return folder;
}

bool createDirectoryWithParents(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    if (isDirectory(path)) {
        return true;
    }
    // Each missing element from the first one down.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string_view prefix = path.substr(0, i);
            if (!isDirectory(prefix) && !createDirectory(prefix)) {
                return false;
            }
        }
    }
    return isDirectory(path);
}

String getDataFolderForScripts() {
    return getDataFolderPath();
}

String getDataSubfolderPath() {
    return joinPath(getDataFolderPath().view(), kDataSubfolderName);
}

String getCompanyProductSubpath(bool legacy) {
    String company;
    String product;
    // Without the settings manager both names stay empty, and so does the returned sub-path.
    if (const auto* settings =
            static_cast<const ApplicationSettings*>(getManagerFromTable(kManagerSlotApplicationSettings))) {
        company = settings->companyName;
        product = settings->productName;
    }
    if (legacy) {
        sanitizeFolderNameLegacy(company);
        sanitizeFolderNameLegacy(product);
    } else {
        sanitizeFolderName(company);
        sanitizeFolderName(product);
    }
    // An empty name leaves no empty path element behind: the other name stands alone.
    return joinPath(company.view(), product.view());
}

String getPersistentDataPath() {
    return applicationFoldersUserPath(getLocalAppDataFolder());
}

String getTemporaryCachePath() {
    return applicationFoldersUserPath(getTemporaryFolder());
}

} // namespace vireo
