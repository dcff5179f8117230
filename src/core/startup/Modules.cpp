#include "core/startup/Modules.h"

#include "core/log/Log.h"

namespace vireo {

namespace {

struct ModuleEntry {
    ModuleInitializeFunction initialize;
    ModuleShutdownFunction shutdown;
};

ModuleEntry g_modules[kMaxModules];
int g_moduleCount = 0;

} // namespace

void registerModule(ModuleInitializeFunction initialize, ModuleShutdownFunction shutdown) {
    if (g_moduleCount >= kMaxModules) {
        reportDiagnostic("Too many engine modules registered; the module is ignored", nullptr, __FILE__, __LINE__,
                         kDiagnosticError, 0, 0);
        return;
    }
    g_modules[g_moduleCount++] = {initialize, shutdown};
}

void registerBuiltInModules() {
    // No optional module is linked into the program yet.
}

void runModuleInitializers(void* argument) {
    if (g_moduleCount == 0) {
        registerBuiltInModules();
    }
    for (int i = 0; i < g_moduleCount; ++i) {
        if (g_modules[i].initialize != nullptr) {
            g_modules[i].initialize(argument);
        }
    }
}

void runModuleShutdowns() {
    for (int i = g_moduleCount - 1; i >= 0; --i) {
        if (g_modules[i].shutdown != nullptr) {
            g_modules[i].shutdown();
        }
    }
}

int getRegisteredModuleCount() {
    return g_moduleCount;
}

void clearRegisteredModules() {
    g_moduleCount = 0;
}

} // namespace vireo
