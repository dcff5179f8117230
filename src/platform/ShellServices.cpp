#include "platform/ShellServices.h"

#include "core/log/Log.h"

namespace vireo {

namespace {

ShellServices g_shellServices;
GlobalHookLists g_globalHookLists;

} // namespace

void setShellServices(const ShellServices* services) {
    g_shellServices = services != nullptr ? *services : ShellServices{};
}

const ShellServices& getShellServices() {
    return g_shellServices;
}

bool HookList::add(Function function) {
    if (count >= kHookListCapacity) {
        VIREO_REPORT_ERROR("A hook list of the shell is full");
        return false;
    }
    functions[count++] = function;
    return true;
}

void HookList::invokeAll() const {
    for (int i = 0; i < count; ++i) {
        if (functions[i] != nullptr) {
            functions[i]();
        }
    }
}

GlobalHookLists& getGlobalHookLists() {
    return g_globalHookLists;
}

} // namespace vireo
