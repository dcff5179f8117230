/*
 * Keeps a fixed table of initialise and shutdown pairs and runs them as a group. Start-up fills an
 * empty table through the installed list function, then walks it forwards; shutdown walks it
 * backwards. The table, its count and the list pointer are plain globals without a lock.
 */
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
void (*g_builtInModuleList)() = nullptr;

} // namespace

void registerModule(ModuleInitializeFunction initialize, ModuleShutdownFunction shutdown) {
    if (g_moduleCount >= kMaxModules) {
        VIREO_REPORT_ERROR("Too many engine modules registered; the module is ignored");
        return;
    }
    g_modules[g_moduleCount++] = {initialize, shutdown};
}

void setBuiltInModuleList(void (*registerModules)()) {
    g_builtInModuleList = registerModules;
}

void registerBuiltInModules() {
    if (g_builtInModuleList != nullptr) {
        g_builtInModuleList();
    }
}

void runModuleInitializers(void* argument) {
    // One earlier registration is enough to skip the built-in list.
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
    // The list function stays installed, so a later runModuleInitializers fills the table again.
    g_moduleCount = 0;
}

} // namespace vireo
