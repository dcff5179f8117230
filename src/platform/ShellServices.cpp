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

int HookList::add(Function function) {
    for (int slot = 0; slot < kHookListCapacity; ++slot) {
        if (functions[slot] == nullptr) {
            functions[slot] = function;
            return slot;
        }
    }
    return kHookListCapacity;
}

void HookList::remove(Function function) {
    for (Function& slot : functions) {
        if (slot == function) {
            slot = nullptr;
        }
    }
}

void HookList::clear() {
    for (Function& slot : functions) {
        slot = nullptr;
    }
}

void HookList::invokeAll() const {
    for (Function function : functions) {
        if (function != nullptr) {
            function();
        }
    }
}

GlobalHookLists& getGlobalHookLists() {
    return g_globalHookLists;
}

} // namespace vireo
