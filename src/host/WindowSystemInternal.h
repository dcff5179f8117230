#pragma once
// Inside the host's window system: the state that its sources share (the window system's tables, the
// windows' records and the threads' queues) and the helpers each source offers the others. Only the window
// system's sources include this: WindowSystem.cpp (the system's state, classes and windows),
// WindowPlacement.cpp (showing, activating, moving and sizing), WindowMessageQueue.cpp (posting, sending
// and retrieving messages), WindowDesktop.cpp (windows of other processes), WindowBackendEvents.cpp and
// WindowInputForwarding.cpp (the back end's window and input events).

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "core/memory/LabeledAllocator.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"
#include "host/Window.h"
#include "host/WindowBackend.h"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include <sys/types.h>

namespace vireo::host {

inline constexpr MemoryLabel kWindowLabel = kMemLabelDefault;
inline constexpr WindowHandle kFirstWindowHandle = 0x10010;
inline constexpr WindowHandle kDesktopWindowHandle = 0x10008;
// The screen of the headless window system.
inline constexpr int32_t kHeadlessScreenWidth = 1024;
inline constexpr int32_t kHeadlessScreenHeight = 768;
// A send that waits for its answer however long it takes.
inline constexpr uint32_t kInfiniteTimeout = 0xFFFFFFFFu;

using WindowText =
    std::basic_string<char16_t, std::char_traits<char16_t>, LabeledAllocator<char16_t, kWindowLabel>>;

// A registered window class.
struct WindowClassRecord {
    uint16_t atom = 0;
    uint32_t style = 0;
    WindowProc proc = nullptr;
    int32_t wndExtra = 0;
    uintptr_t instance = 0;
    uintptr_t icon = 0;
    uintptr_t cursor = 0;
    uintptr_t background = 0;
    int32_t windowCount = 0;
};

// A window of this process. The last-click fields tell a second press from a double click.
struct WindowRecord {
    WindowHandle handle = 0;
    uint16_t classAtom = 0;
    WindowProc proc = nullptr;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    WindowText title;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    WindowHandle parent = 0;
    ThreadId thread = 0;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool invalid = false;
    bool destroying = false;
    intptr_t userData = 0;
    intptr_t id = 0;
    DynamicArray<uint8_t> extra = DynamicArray<uint8_t>(kWindowLabel); // braces would make a one-element list
    unsigned long native = 0;
    int32_t minTrackWidth = 0;
    int32_t minTrackHeight = 0;
    uint32_t lastClickTime = 0;
    int lastClickButton = 0;
    int32_t lastClickX = 0;
    int32_t lastClickY = 0;
    bool lastClickWasDouble = false;
};

// A top-level window of another process, as this process names it.
struct ProxyRecord {
    int32_t pid = 0;
    uint64_t remote = 0;
};

// A message sent from another thread; the sender waits on doneFd. Guarded by the target queue's mutex.
struct SentRecord {
    WindowHandle window = 0;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    LResult result = 0;
    int doneFd = -1;
    bool taken = false;
    bool done = false;
    bool abandoned = false;
};

// The message queue of one thread: posted messages, messages sent from other threads, the quit
// request, the descriptor that wakes a waiting retrieval and the key state as the thread has retrieved it.
struct ThreadQueue {
    ThreadId thread = 0;
    Mutex mutex;
    std::deque<Message, LabeledAllocator<Message, kWindowLabel>> posted;
    std::deque<SentRecord*, LabeledAllocator<SentRecord*, kWindowLabel>> sent;
    bool quitPosted = false;
    int quitCode = 0;
    int wakeFd = -1;
    uint8_t keyState[256] = {};
};

using AtomKey =
    std::basic_string<char16_t, std::char_traits<char16_t>, LabeledAllocator<char16_t, kWindowLabel>>;

// The open window system. Its mutex guards the tables; a queue's own mutex guards the queue.
struct WindowSystemState {
    Mutex mutex;
    WindowSystemKind kind = WindowSystemKind::Headless;
    WindowBackend* backend = nullptr;
    ThreadId backendThread = 0;
    pid_t pid = 0;
    uint32_t generation = 0;
    TreeMap<AtomKey, uint16_t, kWindowLabel> atomsByName;
    TreeMap<uint16_t, AtomKey, kWindowLabel> namesByAtom;
    TreeMap<uint16_t, WindowClassRecord, kWindowLabel> classes;
    TreeMap<WindowHandle, WindowRecord*, kWindowLabel> windows;
    TreeMap<unsigned long, WindowHandle, kWindowLabel> windowsByNative;
    TreeMap<WindowHandle, ProxyRecord, kWindowLabel> proxies;
    TreeMap<std::pair<int32_t, uint64_t>, WindowHandle, kWindowLabel> proxiesByRemote;
    WindowHandle nextHandle = kFirstWindowHandle;
    WindowHandle foreground = 0;
    TreeMap<ThreadId, ThreadQueue*, kWindowLabel> queues;
    // Process-wide state of native keys (for the repeat bit) and the last cursor position.
    uint8_t nativeKeyDown[256] = {};
    WindowPoint cursor{0, 0};
};

// ---- the system's state (WindowSystem.cpp) ----

// The open window system, or null. A child process after fork drops what it inherited and sees none.
WindowSystemState* windowSystemIfOpen();
// The open window system, opened with the automatic back end on first use.
WindowSystemState& windowSystem();
// The calling thread's queue, made on first use.
ThreadQueue* windowCurrentQueue(WindowSystemState& ws);
// Records by handle or by native id; null when unknown. The caller holds the lock.
WindowRecord* windowFind(WindowSystemState& ws, WindowHandle handle);
ProxyRecord* windowFindProxy(WindowSystemState& ws, WindowHandle handle);
WindowRecord* windowFindNative(WindowSystemState& ws, unsigned long native);
// True when child is window or lies below it. The caller holds the lock.
bool windowIsSelfOrDescendant(WindowSystemState& ws, WindowHandle child, WindowHandle window);
// The top-level window above window (window itself when it has no parent); 0 when unknown. The caller
// holds the lock.
WindowHandle windowTopLevelOf(WindowSystemState& ws, WindowHandle window);

// ---- placement (WindowPlacement.cpp) ----

// WM_SIZE and WM_MOVE with the window's recorded size and place. The caller does not hold the lock.
void windowSendSize(WindowHandle window);
void windowSendMove(WindowHandle window);

// ---- the message queues (WindowMessageQueue.cpp) ----

// Milliseconds of the monotonic clock: the time of every message.
uint32_t windowNowMilliseconds();
// The queue of a thread, made on first use. The caller holds the lock.
ThreadQueue* windowQueueFor(WindowSystemState& ws, ThreadId thread);
// Wakes the queue's thread when it waits for messages.
void windowWake(ThreadQueue* queue);
// Frees the queue; senders still waiting on it are released with no answer.
void windowFreeQueue(ThreadQueue* queue);
// Queues a message for a window's (or, for window 0, a thread's) queue. The caller holds the lock.
void windowPostLocked(WindowSystemState& ws, ThreadId thread, const Message& message);
// A message stamped with the current time and cursor position.
Message windowMakeMessage(WindowSystemState& ws, WindowHandle window, uint32_t message, WParam wParam,
                          LParam lParam);
// Queues a message for the window's thread. The caller holds the lock.
void windowPostToWindow(WindowSystemState& ws, WindowRecord& record, uint32_t message, WParam wParam,
                        LParam lParam);
// Any send: the calling thread's own window at once, another thread's or process's through its queue.
// False (with the last error) for an unknown window or when the answer did not come in time.
bool windowSend(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                uint32_t timeoutMilliseconds, LResult* result);

// ---- windows of other processes (WindowDesktop.cpp) ----

// Sends to a window of another process; false (with the last error) for a message that does not cross
// processes or when the other process does not answer.
bool windowSendToProxy(WindowSystemState& ws, const ProxyRecord& proxy, uint32_t message, WParam wParam,
                       LParam lParam, uint32_t timeoutMilliseconds, LResult* result);
// Asks the other process about its window: false when window is not a proxy; the answer is 0 (with the
// last error) when the other process does not answer.
bool windowQueryProxy(WindowSystemState& ws, WindowHandle window, int kind, int32_t argument,
                      int64_t* answer);
// Offers this process's top-level windows to the other processes of the desktop.
void windowPublishToDesktop();

} // namespace vireo::host
