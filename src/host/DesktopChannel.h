#pragma once
// Inside the host's window system: how the top-level windows of one process are reached from the user's
// other processes on the same desktop. Each process that has a top-level window listens on the local
// socket "<pid>.sock" in the desktop's folder ("desktop-<name>" in the host's runtime folder); requests
// are answered by the thread that published the socket, while it retrieves messages. One request per
// connection: a header (magic, kind, payload length) and the payload; the answer is a status (a host
// error code, 0 for success), a length and its payload.

#include "core/containers/DynamicArray.h"
#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo::host::desktop {

// What the serving side does with requests; the window core installs it.
struct DesktopRequestHandler {
    // The process's top-level windows.
    void (*listWindows)(DynamicArray<WindowHandle>& out);
    // A message to one of them. name is the registered message's name (null otherwise); copyData is set
    // for WM_COPYDATA. false (with *error) when the window does not exist.
    bool (*sendMessage)(WindowHandle window, uint32_t message, const char* name, WParam wParam, LParam lParam,
                        const CopyDataStruct* copyData, LResult* result, int32_t* error);
    // kQueryIconic, kQueryShow (argument: the show command), kQueryForeground.
    bool (*query)(WindowHandle window, int kind, int32_t argument, int64_t* answer, int32_t* error);
};

inline constexpr int kQueryIconic = 1;
inline constexpr int kQueryShow = 2;
inline constexpr int kQueryForeground = 3;
inline constexpr int kQueryIsWindow = 4;

// Copy data larger than this is refused on both sides.
inline constexpr uint32_t kMaxCopyDataBytes = 1u << 20;

// Serving side. publish makes the socket (once; false when that fails, with the last error set); the
// calling thread becomes the serving thread.
bool publish(const DesktopRequestHandler& handler);
bool isPublished();
bool isServingThread();
// Removes the socket. In a child made by fork, forget forgets the parent's socket without removing it.
void withdraw();
void forget();
// The descriptor to wait on (-1 when not published) and the answering of every request waiting there.
int listenDescriptor();
void serve();

// Calling side.
struct RemoteWindow {
    int32_t pid;
    uint64_t handle;
};
// The top-level windows of the desktop's other processes. Sockets whose process is gone are removed.
void listRemoteWindows(DynamicArray<RemoteWindow>& out, uint32_t timeoutMilliseconds);
// false with *error: ERROR_TIMEOUT, ERROR_INVALID_WINDOW_HANDLE (gone), ERROR_INVALID_PARAMETER.
bool remoteSendMessage(const RemoteWindow& window, uint32_t message, const char* name, WParam wParam,
                       LParam lParam, const CopyDataStruct* copyData, uint32_t timeoutMilliseconds,
                       LResult* result, int32_t* error);
bool remoteQuery(const RemoteWindow& window, int kind, int32_t argument, uint32_t timeoutMilliseconds,
                 int64_t* answer, int32_t* error);

} // namespace vireo::host::desktop
