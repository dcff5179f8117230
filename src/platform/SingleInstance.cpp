/*
 * Detects a second instance through a named mutex, finds its window and hands it a text. The
 * constructor registers the identification message; isAnotherInstanceRunning must run before
 * findOtherInstanceWindow, which otherwise gives up at once, and activateOtherInstance uses the
 * window that the search stored. The running instance takes part through answerIdentifyMessage,
 * whose nonzero answer marks its window.
 */
#include "platform/SingleInstance.h"

#include "core/memory/MemoryManager.h"
#include "host/HostErrors.h"
#include "host/Window.h"

#include <cstring>

namespace vireo {

namespace {

SingleInstanceGuard* g_keptInstanceGuard = nullptr;

bool singleInstanceIdentifyWindow(host::WindowHandle window, host::LParam lParam) {
    SingleInstanceGuard* guard = reinterpret_cast<SingleInstanceGuard*>(lParam);
    host::LResult answer = 0;
    // The timeout applies to each window in turn; a hung or silent one counts as no match and the
    // search moves on.
    bool sent = host::sendMessageTimeout(window, guard->identifyMessage, 0, 0,
                                         host::SMTO_BLOCK | host::SMTO_ABORTIFHUNG,
                                         kInstanceIdentifyTimeoutMilliseconds, &answer);
    if (sent && static_cast<uint32_t>(answer) == guard->identifyMessage) {
        guard->otherWindow = window;
        return false;
    }
    return true;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const String& instanceName) : name(instanceName) {
    String messageName = name;
    messageName += kInstanceMessageSuffix;
    identifyMessage = host::registerWindowMessage(messageName.c_str());
}

bool SingleInstanceGuard::isAnotherInstanceRunning() {
    lockName = name;
    lockName += kInstanceLockSuffix;
    // The desktop's name makes the lock one per desktop: instances in other sessions do not see it.
    host::DesktopHandle desktop = host::getThreadDesktop();
    uint32_t needed = 0;
    // Without a buffer the call fails and reports the size in needed. If the name cannot be read,
    // the lock name stays without its desktop part.
    if (!host::getUserObjectInformation(desktop, host::UOI_NAME, nullptr, 0, &needed) &&
        host::getLastError() == host::ERROR_INSUFFICIENT_BUFFER && needed > 0) {
        char* buffer = static_cast<char*>(VIREO_MALLOC(kMemLabelDefault, needed));
        if (buffer != nullptr) {
            if (host::getUserObjectInformation(desktop, host::UOI_NAME, buffer, needed, &needed)) {
                // The name "Game" on a desktop called "Default" gives
                // "Game-VireoInstanceLockDefault".
                lockName.append(buffer, std::strlen(buffer));
            }
            VIREO_FREE(kMemLabelDefault, buffer);
        }
    }
    lock = host::createNamedMutex(lockName.c_str(), false);
    // Read directly after the creation, since another call could replace the error. Access denied
    // counts too: the name exists, but this process may not open it.
    int32_t error = host::getLastError();
    anotherInstanceRunning =
        (error == host::ERROR_ALREADY_EXISTS || error == host::ERROR_ACCESS_DENIED) ? 1 : 0;
    return anotherInstanceRunning != 0;
}

bool SingleInstanceGuard::findOtherInstanceWindow() {
    // With message number 0, a window that merely answers 0 would pass as the other instance.
    if (anotherInstanceRunning == 0 || identifyMessage == 0) {
        return false;
    }
    otherWindow = 0;
    host::enumWindows(&singleInstanceIdentifyWindow, reinterpret_cast<host::LParam>(this));
    return otherWindow != 0;
}

host::LResult SingleInstanceGuard::activateOtherInstance(const String& text) {
    if (host::isIconic(otherWindow)) {
        host::showWindow(otherWindow, host::SW_RESTORE);
    }
    host::setForegroundWindow(otherWindow);
    // The send returns after the receiver has handled it, so this local struct lives long enough.
    host::CopyDataStruct copy{0, static_cast<uint32_t>(text.size() + 1), text.c_str()};
    return host::sendMessage(otherWindow, host::WM_COPYDATA, 0, reinterpret_cast<host::LParam>(&copy));
}

uint32_t SingleInstanceGuard::answerIdentifyMessage(uint32_t message, host::WParam wParam,
                                                    host::LParam lParam) const {
    (void)wParam;
    (void)lParam;
    return identifyMessage != 0 && message == identifyMessage ? identifyMessage : 0;
}

void keepSingleInstanceGuard(SingleInstanceGuard* guard) {
    // Keeping the same guard again must not free it.
    if (g_keptInstanceGuard != nullptr && g_keptInstanceGuard != guard) {
        VIREO_DELETE(g_keptInstanceGuard, kSingleInstanceGuardLabel);
    }
    g_keptInstanceGuard = guard;
}

SingleInstanceGuard* getKeptSingleInstanceGuard() {
    return g_keptInstanceGuard;
}

} // namespace vireo
