// Windows of other processes through the desktop channel: the proxies that name them here, the sends and
// queries that reach them, and the serving side that answers the other processes about this one's
// windows.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/threads/Mutex.h"
#include "host/CodePageConversion.h"
#include "host/DesktopChannel.h"
#include "host/HostErrors.h"
#include "host/Window.h"
#include "host/WindowSystemInternal.h"

#include <utility>

namespace vireo::host {

namespace {

// How long an enumeration waits for each process, and a query for its answer.
constexpr uint32_t kRemoteListTimeoutMilliseconds = 200;
constexpr uint32_t kRemoteQueryTimeoutMilliseconds = 1000;
// A remote request for a window of another thread of this process waits this long for that thread.
constexpr uint32_t kServedCrossThreadTimeoutMilliseconds = 1000;

// The narrow name of a registered message, for a message that goes to another process.
String windowAtomNarrowName(WindowSystemState& ws, uint32_t message) {
    // The name is copied under the lock, so the conversion below runs without it.
    AtomKey name;
    {
        MutexLock hold(ws.mutex);
        auto found = ws.namesByAtom.find(static_cast<uint16_t>(message));
        // Messages below the registered range have no name; the empty string tells
        // windowSendToProxy to send the number alone.
        if (message < kFirstRegisteredMessage || found == ws.namesByAtom.end()) {
            return String();
        }
        name = found->second;
    }
    char buffer[768];
    // The source length is passed explicitly, so the output has no terminator and the returned
    // length sets the string's end. A failed conversion gives an empty name.
    int length = wideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), buffer,
                                     static_cast<int>(sizeof(buffer)));
    return String(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

bool windowMessageCrossesProcesses(uint32_t message) {
    // A pointer in wParam or lParam means nothing in another process, so system messages are
    // refused except these few. WM_SETTEXT is refused, while WM_USER + 1 passes, as do registered
    // messages, whose atoms from 0xC000 up lie above WM_USER.
    return message == WM_NULL || message == WM_CLOSE || message == WM_COPYDATA || message >= WM_USER;
}

// What the serving side of the desktop channel does for other processes.
void windowDesktopListWindows(DynamicArray<WindowHandle>& out) {
    // A request from outside must not open the window system; while it is closed the list stays
    // empty.
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    for (auto& entry : ws->windows) {
        if (entry.second->parent == 0 && !entry.second->destroying) {
            out.pushBack(entry.first);
        }
    }
}

bool windowDesktopSend(WindowHandle window, uint32_t message, const char* name, WParam wParam, LParam lParam,
                       const CopyDataStruct* copyData, LResult* result, int32_t* error) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        *error = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    {
        MutexLock hold(ws->mutex);
        WindowRecord* record = windowFind(*ws, window);
        // Child windows are not reachable from other processes, in line with the listing, which
        // leaves them out.
        if (record == nullptr || record->parent != 0) {
            *error = ERROR_INVALID_WINDOW_HANDLE;
            return false;
        }
    }
    if (name != nullptr) {
        // The sender's number is replaced by this process's atom for the name, since a clash in
        // the atom table can give one name different numbers in two processes.
        message = registerWindowMessage(name);
    }
    if (message == 0 && name != nullptr) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    if (message == WM_COPYDATA) {
        if (copyData == nullptr) {
            *error = ERROR_INVALID_PARAMETER;
            return false;
        }
        // The procedure gets the address of the block as it exists in this process.
        lParam = reinterpret_cast<LParam>(copyData);
    } else if (!windowMessageCrossesProcesses(message)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
    // The mutex was released above because the window procedure may call back into the window
    // system. The window can die in that gap; the send then fails and its error goes back to the
    // requester.
    if (!windowSend(window, message, wParam, lParam, kServedCrossThreadTimeoutMilliseconds, result)) {
        *error = getLastError();
        return false;
    }
    return true;
}

bool windowDesktopQuery(WindowHandle window, int kind, int32_t argument, int64_t* answer, int32_t* error) {
    WindowSystemState* ws = windowSystemIfOpen();
    bool known = false;
    if (ws != nullptr) {
        MutexLock hold(ws->mutex);
        WindowRecord* record = windowFind(*ws, window);
        known = record != nullptr && record->parent == 0;
    }
    // Whether a window exists is a question with a valid answer for a dead handle, so it is
    // settled before the check that turns an unknown window into an error.
    if (kind == desktop::kQueryIsWindow) {
        *answer = known ? 1 : 0;
        return true;
    }
    if (!known) {
        *error = ERROR_INVALID_WINDOW_HANDLE;
        return false;
    }
    switch (kind) {
    case desktop::kQueryIconic:
        *answer = isIconic(window) ? 1 : 0;
        return true;
    case desktop::kQueryShow:
        *answer = showWindow(window, argument) ? 1 : 0;
        // The answer is the window's previous visibility, so 0 does not mean that the call failed.
        return true;
    case desktop::kQueryForeground:
        *answer = setForegroundWindow(window) ? 1 : 0;
        return true;
    default:
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
}

const desktop::DesktopRequestHandler kWindowDesktopHandler{&windowDesktopListWindows, &windowDesktopSend,
                                                           &windowDesktopQuery};

// The same process and remote handle give the same proxy handle each time, so callers can compare
// handles from two enumerations. Both maps must gain their entry together: one leads from the
// proxy to the remote window, the other back.
WindowHandle windowProxyFor(WindowSystemState& ws, const desktop::RemoteWindow& remote) {
    MutexLock hold(ws.mutex);
    auto key = std::make_pair(remote.pid, remote.handle);
    auto found = ws.proxiesByRemote.find(key);
    if (found != ws.proxiesByRemote.end()) {
        return found->second;
    }
    WindowHandle handle = ws.nextHandle;
    ws.nextHandle += 0x10;
    ws.proxies.emplace(handle, ProxyRecord{remote.pid, remote.handle});
    ws.proxiesByRemote.emplace(key, handle);
    return handle;
}

} // namespace

bool windowSendToProxy(WindowSystemState& ws, const ProxyRecord& proxy, uint32_t message, WParam wParam,
                       LParam lParam, uint32_t timeoutMilliseconds, LResult* result) {
    if (!windowMessageCrossesProcesses(message)) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    String name = windowAtomNarrowName(ws, message);
    const CopyDataStruct* copy =
        message == WM_COPYDATA ? reinterpret_cast<const CopyDataStruct*>(lParam) : nullptr;
    if (message == WM_COPYDATA && copy == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    int32_t error = 0;
    desktop::RemoteWindow remote{proxy.pid, proxy.remote};
    // A plain message must go with a null name, because windowDesktopSend treats a name that is
    // present as a registered message. For WM_COPYDATA the block travels through copy and lParam
    // is sent as 0.
    if (!desktop::remoteSendMessage(remote, message, name.empty() ? nullptr : name.c_str(), wParam,
                                    message == WM_COPYDATA ? 0 : lParam, copy, timeoutMilliseconds, result,
                                    &error)) {
        setLastError(error);
        return false;
    }
    return true;
}

// The return value tells whether the handle is a proxy, not whether the query succeeded. A remote
// failure still returns true, with the answer 0 and the last error set; false leaves the answer
// untouched.
bool windowQueryProxy(WindowSystemState& ws, WindowHandle window, int kind, int32_t argument,
                      int64_t* answer) {
    ProxyRecord proxy;
    {
        MutexLock hold(ws.mutex);
        ProxyRecord* found = windowFindProxy(ws, window);
        if (found == nullptr) {
            return false;
        }
        // A copy is taken because the remote wait, up to a second, runs without the lock, and the
        // table may change meanwhile.
        proxy = *found;
    }
    int32_t error = 0;
    if (!desktop::remoteQuery(desktop::RemoteWindow{proxy.pid, proxy.remote}, kind, argument,
                              kRemoteQueryTimeoutMilliseconds, answer, &error)) {
        setLastError(error);
        *answer = 0;
    }
    return true;
}

void windowPublishToDesktop() {
    desktop::publish(kWindowDesktopHandler);
}

bool enumWindows(EnumWindowsProc callback, LParam lParam) {
    if (callback == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    WindowSystemState& ws = windowSystem();
    DynamicArray<WindowHandle> local(kWindowLabel);
    windowDesktopListWindows(local);
    for (WindowHandle window : local) {
        // The callback runs on a snapshot and without the lock, so it may create or destroy
        // windows; one destroyed by an earlier callback is skipped.
        if (isWindow(window) && !callback(window, lParam)) {
            return false;
        }
    }
    DynamicArray<desktop::RemoteWindow> remote(kWindowLabel);
    desktop::listRemoteWindows(remote, kRemoteListTimeoutMilliseconds);
    for (const desktop::RemoteWindow& entry : remote) {
        // A callback may have closed the window system, which would leave ws unusable. The
        // enumeration then ends with true, since no callback asked to stop.
        if (windowSystemIfOpen() != &ws) {
            return true;
        }
        if (!callback(windowProxyFor(ws, entry), lParam)) {
            return false;
        }
    }
    return true;
}

} // namespace vireo::host
