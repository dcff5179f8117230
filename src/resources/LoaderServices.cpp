/*
 * Routes two of the background loader's callbacks to the resource database, which is looked up on
 * each call rather than captured at installation.
 */
#include "resources/LoaderServices.h"

#include "resources/BackgroundLoader.h"
#include "resources/ResourceDatabase.h"

namespace vireo {

namespace {

void loaderServicesIntegrateLoadedObjects(double budgetSeconds) {
    if (ResourceDatabase* database = getResourceDatabase()) {
        database->integrateLoadedObjects(budgetSeconds);
    }
}

bool loaderServicesHasPendingLoads() {
    ResourceDatabase* database = getResourceDatabase();
    return database != nullptr && database->hasPendingLoads();
}

} // namespace

void installResourceLoaderServices() {
    // Starts from the installed set, since writing back a fresh one would drop the callbacks not
    // assigned here.
    BackgroundLoaderServices services = getBackgroundLoaderServices();
    services.integrateLoadedObjects = loaderServicesIntegrateLoadedObjects;
    services.hasPendingLoads = loaderServicesHasPendingLoads;
    setBackgroundLoaderServices(services);
}

} // namespace vireo
