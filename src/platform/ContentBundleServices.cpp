#include "platform/ContentBundleServices.h"

#include "core/objects/ClassRegistry.h"
#include "platform/SceneActivation.h"
#include "platform/ShellServices.h"
#include "resources/ContentBundle.h"
#include "resources/ContentBundleLoading.h"
#include "resources/StreamedArchive.h"

namespace vireo {

namespace {

bool contentBundlePackagePaths(Object* bundle, StringVector& paths) {
    if (bundle == nullptr || !isDerivedFrom(bundle->getClassId(), ContentBundle::kClassId)) {
        return false;
    }
    return static_cast<ContentBundle*>(bundle)->getPackagePaths(paths);
}

} // namespace

void installContentBundleServices(ShellServices& services) {
    services.updateAllStreamedArchives = updateAllStreamedArchives;
    services.getContentBundlePackagePaths = contentBundlePackagePaths;
    setContentBundleUnloader(unloadContentBundle);
}

} // namespace vireo
