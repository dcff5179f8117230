// The window core of the host: classes, windows, the per-thread queues and the message retrieval, over the
// native back end (none when headless) and the desktop channel to other processes.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "core/hash/MurmurHash.h"
#include "core/log/Log.h"
#include "core/memory/LabeledAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"
#include "core/time/Clock.h"
#include "host/CodePageConversion.h"
#include "host/DesktopChannel.h"
#include "host/HostErrors.h"
#include "host/Window.h"
#include "host/WindowBackend.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vireo::host {

namespace {

constexpr MemoryLabel kWindowLabel = kMemLabelDefault;
constexpr int32_t kDefaultWindowWidth = 640;
constexpr int32_t kDefaultWindowHeight = 480;
constexpr int32_t kHeadlessScreenWidth = 1024;
constexpr int32_t kHeadlessScreenHeight = 768;
constexpr int32_t kMaxWindowExtraBytes = 1024;
constexpr WindowHandle kFirstWindowHandle = 0x10010;
constexpr WindowHandle kDesktopWindowHandle = 0x10008;
constexpr WindowHandle kThreadMessagesOnly = static_cast<WindowHandle>(-1);
constexpr uint32_t kInfiniteTimeout = 0xFFFFFFFFu;
// Remote windows: how long an enumeration waits for each process, and the limit of a plain send.
constexpr uint32_t kRemoteListTimeoutMilliseconds = 200;
constexpr uint32_t kRemoteSendLimitMilliseconds = 10000;
constexpr uint32_t kRemoteQueryTimeoutMilliseconds = 1000;
// A remote request for a window of another thread of this process waits this long for that thread.
constexpr uint32_t kServedCrossThreadTimeoutMilliseconds = 1000;

using WindowText =
    std::basic_string<char16_t, std::char_traits<char16_t>, LabeledAllocator<char16_t, kWindowLabel>>;

struct ClassRecord {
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
    DynamicArray<uint8_t> extra{kWindowLabel};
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

struct WindowSystemState {
    Mutex mutex;
    WindowSystemKind kind = WindowSystemKind::Headless;
    WindowBackend* backend = nullptr;
    ThreadId backendThread = 0;
    pid_t pid = 0;
    uint32_t generation = 0;
    TreeMap<AtomKey, uint16_t, kWindowLabel> atomsByName;
    TreeMap<uint16_t, AtomKey, kWindowLabel> namesByAtom;
    TreeMap<uint16_t, ClassRecord, kWindowLabel> classes;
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

WindowSystemState* g_windowSystem = nullptr;
uint32_t g_windowSystemGeneration = 0;
thread_local ThreadQueue* t_windowQueue = nullptr;
thread_local uint32_t t_windowQueueGeneration = 0;

uint32_t windowNowMilliseconds() {
    return static_cast<uint32_t>(getHighResolutionTicks() / 1000000u);
}

// After fork the child must not touch the parent's display connection or socket: it starts afresh (the
// parent's state is left as it is; the child ends without freeing it).
void windowSystemDropInherited() {
    if (g_windowSystem != nullptr && g_windowSystem->pid != ::getpid()) {
        desktop::forget();
        g_windowSystem = nullptr;
        ++g_windowSystemGeneration;
    }
}

WindowSystemState* windowSystemIfOpen() {
    windowSystemDropInherited();
    return g_windowSystem;
}

WindowSystemState& windowSystem() {
    windowSystemDropInherited();
    if (g_windowSystem == nullptr) {
        openWindowSystem(WindowSystemKind::Automatic);
    }
    return *g_windowSystem;
}

AtomKey windowAtomKey(const char16_t* name) {
    AtomKey key;
    for (const char16_t* p = name; *p != 0; ++p) {
        char16_t c = *p;
        key.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
    }
    return key;
}

bool windowIsAtomPointer(const char16_t* name) {
    return reinterpret_cast<uintptr_t>(name) < 0x10000;
}

size_t windowTextLength(const char16_t* text) {
    size_t n = 0;
    if (text != nullptr) {
        while (text[n] != 0) {
            ++n;
        }
    }
    return n;
}

// The atom of a name, added when absent; 0 when the table is full. The caller holds the lock. An atom
// starts from a hash of the name, so that every process of the desktop gives a name the same number
// (unless names of one process collide, when the next free number is taken).
uint16_t windowAddAtom(WindowSystemState& ws, const char16_t* name) {
    AtomKey key = windowAtomKey(name);
    auto found = ws.atomsByName.find(key);
    if (found != ws.atomsByName.end()) {
        return found->second;
    }
    constexpr uint32_t kAtomCount = kLastRegisteredMessage - kFirstRegisteredMessage + 1;
    if (ws.namesByAtom.size() >= kAtomCount) {
        return 0;
    }
    uint32_t slot = murmurHash2A(key.data(), key.size() * sizeof(char16_t), 0) % kAtomCount;
    while (ws.namesByAtom.count(static_cast<uint16_t>(kFirstRegisteredMessage + slot)) != 0) {
        slot = (slot + 1) % kAtomCount;
    }
    uint16_t atom = static_cast<uint16_t>(kFirstRegisteredMessage + slot);
    ws.atomsByName.emplace(key, atom);
    ws.namesByAtom.emplace(atom, AtomKey(name, windowTextLength(name)));
    return atom;
}

// The atom named by a class-name argument (a name or an atom); 0 when unknown. The caller holds the lock.
uint16_t windowFindAtom(WindowSystemState& ws, const char16_t* name) {
    if (name == nullptr) {
        return 0;
    }
    if (windowIsAtomPointer(name)) {
        uint16_t atom = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
        return ws.namesByAtom.count(atom) != 0 ? atom : 0;
    }
    auto found = ws.atomsByName.find(windowAtomKey(name));
    return found != ws.atomsByName.end() ? found->second : 0;
}

WindowRecord* windowFind(WindowSystemState& ws, WindowHandle handle) {
    auto found = ws.windows.find(handle);
    return found != ws.windows.end() ? found->second : nullptr;
}

ProxyRecord* windowFindProxy(WindowSystemState& ws, WindowHandle handle) {
    auto found = ws.proxies.find(handle);
    return found != ws.proxies.end() ? &found->second : nullptr;
}

WindowRecord* windowFindNative(WindowSystemState& ws, unsigned long native) {
    auto found = ws.windowsByNative.find(native);
    return found != ws.windowsByNative.end() ? windowFind(ws, found->second) : nullptr;
}

// The queue of a thread, made on first use. The caller holds the lock.
ThreadQueue* windowQueueFor(WindowSystemState& ws, ThreadId thread) {
    auto found = ws.queues.find(thread);
    if (found != ws.queues.end()) {
        return found->second;
    }
    ThreadQueue* queue = VIREO_NEW(ThreadQueue, kWindowLabel);
    queue->thread = thread;
    queue->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ws.queues.emplace(thread, queue);
    return queue;
}

ThreadQueue* windowCurrentQueue(WindowSystemState& ws) {
    if (t_windowQueue == nullptr || t_windowQueueGeneration != ws.generation) {
        MutexLock hold(ws.mutex);
        t_windowQueue = windowQueueFor(ws, currentThreadId());
        t_windowQueueGeneration = ws.generation;
    }
    return t_windowQueue;
}

void windowWake(ThreadQueue* queue) {
    if (queue->wakeFd >= 0) {
        uint64_t one = 1;
        ssize_t written = ::write(queue->wakeFd, &one, sizeof(one));
        (void)written;
    }
}

void windowFreeQueue(ThreadQueue* queue) {
    for (SentRecord* record : queue->sent) {
        // Senders still waiting are released with no answer.
        record->done = true;
        if (record->doneFd >= 0) {
            uint64_t one = 1;
            ssize_t written = ::write(record->doneFd, &one, sizeof(one));
            (void)written;
        }
    }
    queue->sent.clear();
    if (queue->wakeFd >= 0) {
        ::close(queue->wakeFd);
    }
    VIREO_DELETE(queue, kWindowLabel);
}

// Queues a message for a window's (or, for window 0, a thread's) queue. The caller holds the lock.
void windowPostLocked(WindowSystemState& ws, ThreadId thread, const Message& message) {
    ThreadQueue* queue = windowQueueFor(ws, thread);
    {
        MutexLock hold(queue->mutex);
        queue->posted.push_back(message);
    }
    windowWake(queue);
}

Message windowMakeMessage(WindowSystemState& ws, WindowHandle window, uint32_t message, WParam wParam,
                          LParam lParam) {
    return Message{window, message, wParam, lParam, windowNowMilliseconds(), ws.cursor, 0};
}

void windowPostToWindow(WindowSystemState& ws, WindowRecord& record, uint32_t message, WParam wParam,
                        LParam lParam) {
    windowPostLocked(ws, record.thread, windowMakeMessage(ws, record.handle, message, wParam, lParam));
}

// True when child is window or lies below it. The caller holds the lock.
bool windowIsSelfOrDescendant(WindowSystemState& ws, WindowHandle child, WindowHandle window) {
    for (int depth = 0; child != 0 && depth < 64; ++depth) {
        if (child == window) {
            return true;
        }
        WindowRecord* record = windowFind(ws, child);
        child = record != nullptr ? record->parent : 0;
    }
    return false;
}

WindowHandle windowTopLevelOf(WindowSystemState& ws, WindowHandle window) {
    for (int depth = 0; depth < 64; ++depth) {
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr || record->parent == 0) {
            return record != nullptr ? window : 0;
        }
        window = record->parent;
    }
    return 0;
}

bool windowMatchesFilter(WindowSystemState& ws, const Message& message, WindowHandle window,
                         uint32_t minFilter, uint32_t maxFilter) {
    if ((minFilter != 0 || maxFilter != 0) && (message.message < minFilter || message.message > maxFilter)) {
        return false;
    }
    if (window == 0) {
        return true;
    }
    if (window == kThreadMessagesOnly) {
        return message.hwnd == 0;
    }
    MutexLock hold(ws.mutex);
    return windowIsSelfOrDescendant(ws, message.hwnd, window);
}

// Runs the window's procedure on the calling thread (the window's own).
LResult windowCallProc(WindowSystemState& ws, WindowHandle window, uint32_t message, WParam wParam,
                       LParam lParam) {
    WindowProc proc = nullptr;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            setLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        proc = record->proc;
    }
    return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

// Answers the messages other threads sent to the calling thread.
void windowServeSentMessages(WindowSystemState& ws, ThreadQueue* queue) {
    for (;;) {
        SentRecord* record = nullptr;
        {
            MutexLock hold(queue->mutex);
            if (queue->sent.empty()) {
                return;
            }
            record = queue->sent.front();
            queue->sent.pop_front();
            record->taken = true;
        }
        LResult result = windowCallProc(ws, record->window, record->message, record->wParam, record->lParam);
        bool abandoned = false;
        {
            MutexLock hold(queue->mutex);
            record->result = result;
            record->done = true;
            abandoned = record->abandoned;
            if (!abandoned) {
                uint64_t one = 1;
                ssize_t written = ::write(record->doneFd, &one, sizeof(one));
                (void)written;
            }
        }
        if (abandoned) {
            ::close(record->doneFd);
            VIREO_DELETE(record, kWindowLabel);
        }
    }
}

// Sends to a window of another thread of this process and waits for the answer.
bool windowSendToOtherThread(WindowSystemState& ws, ThreadId thread, WindowHandle window, uint32_t message,
                             WParam wParam, LParam lParam, uint32_t timeoutMilliseconds, LResult* result) {
    ThreadQueue* queue = nullptr;
    {
        MutexLock hold(ws.mutex);
        queue = windowQueueFor(ws, thread);
    }
    SentRecord* record = VIREO_NEW(SentRecord, kWindowLabel);
    record->window = window;
    record->message = message;
    record->wParam = wParam;
    record->lParam = lParam;
    record->doneFd = ::eventfd(0, EFD_CLOEXEC);
    if (record->doneFd < 0) {
        VIREO_DELETE(record, kWindowLabel);
        setLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    {
        MutexLock hold(queue->mutex);
        queue->sent.push_back(record);
    }
    windowWake(queue);
    uint64_t start = windowNowMilliseconds();
    for (;;) {
        int wait = -1;
        if (timeoutMilliseconds != kInfiniteTimeout) {
            uint64_t elapsed = windowNowMilliseconds() - start;
            wait = elapsed >= timeoutMilliseconds ? 0 : static_cast<int>(timeoutMilliseconds - elapsed);
        }
        pollfd entry{record->doneFd, POLLIN, 0};
        int ready = ::poll(&entry, 1, wait);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    bool answered = false;
    bool freeHere = true;
    {
        MutexLock hold(queue->mutex);
        if (record->done) {
            answered = true;
            *result = record->result;
        } else if (!record->taken) {
            for (auto it = queue->sent.begin(); it != queue->sent.end(); ++it) {
                if (*it == record) {
                    queue->sent.erase(it);
                    break;
                }
            }
        } else {
            // The other thread is running the procedure now: it frees the record when it is done.
            record->abandoned = true;
            freeHere = false;
        }
    }
    if (freeHere) {
        ::close(record->doneFd);
        VIREO_DELETE(record, kWindowLabel);
    }
    if (!answered) {
        setLastError(ERROR_TIMEOUT);
    }
    return answered;
}

// The narrow name of a registered message, for a message that goes to another process.
String windowAtomNarrowName(WindowSystemState& ws, uint32_t message) {
    AtomKey name;
    {
        MutexLock hold(ws.mutex);
        auto found = ws.namesByAtom.find(static_cast<uint16_t>(message));
        if (message < kFirstRegisteredMessage || found == ws.namesByAtom.end()) {
            return String();
        }
        name = found->second;
    }
    char buffer[768];
    int length = wideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), buffer,
                                     static_cast<int>(sizeof(buffer)));
    return String(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

bool windowMessageCrossesProcesses(uint32_t message) {
    return message == WM_NULL || message == WM_CLOSE || message == WM_COPYDATA || message >= WM_USER;
}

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
    if (!desktop::remoteSendMessage(remote, message, name.empty() ? nullptr : name.c_str(), wParam,
                                    message == WM_COPYDATA ? 0 : lParam, copy, timeoutMilliseconds, result,
                                    &error)) {
        setLastError(error);
        return false;
    }
    return true;
}

bool windowQueryProxy(WindowSystemState& ws, WindowHandle window, int kind, int32_t argument,
                      int64_t* answer) {
    ProxyRecord proxy;
    {
        MutexLock hold(ws.mutex);
        ProxyRecord* found = windowFindProxy(ws, window);
        if (found == nullptr) {
            return false;
        }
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

// Any send: the calling thread's own window at once, another thread's or process's through its queue.
bool windowSend(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                uint32_t timeoutMilliseconds, LResult* result) {
    WindowSystemState& ws = windowSystem();
    *result = 0;
    ThreadId thread = 0;
    ProxyRecord proxy;
    bool isProxy = false;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record != nullptr) {
            thread = record->thread;
        } else if (ProxyRecord* found = windowFindProxy(ws, window)) {
            proxy = *found;
            isProxy = true;
        } else {
            setLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
    }
    if (isProxy) {
        return windowSendToProxy(ws, proxy, message, wParam, lParam, timeoutMilliseconds, result);
    }
    if (thread == currentThreadId()) {
        *result = windowCallProc(ws, window, message, wParam, lParam);
        return true;
    }
    return windowSendToOtherThread(ws, thread, window, message, wParam, lParam, timeoutMilliseconds, result);
}

// The native event waiting and reading of the thread that opened the window system.
void windowPumpNative(WindowSystemState& ws) {
    if (ws.backend != nullptr && ws.backendThread == currentThreadId()) {
        ws.backend->readEvents();
    }
}

void windowUpdateKeyState(ThreadQueue* queue, const Message& message) {
    bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    bool up = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if (!down && !up) {
        return;
    }
    auto apply = [&](uint32_t vk) {
        uint8_t& state = queue->keyState[vk & 0xFF];
        if (down) {
            if ((state & 0x80) == 0) {
                state ^= 0x01; // toggled by each press, not by repeats
            }
            state |= 0x80;
        } else {
            state &= static_cast<uint8_t>(~0x80);
        }
    };
    uint32_t vk = static_cast<uint32_t>(message.wParam & 0xFF);
    apply(vk);
    uint32_t scan = (static_cast<uint32_t>(message.lParam) >> 16) & 0xFF;
    bool extended = (static_cast<uint32_t>(message.lParam) & kKeyExtendedBit) != 0;
    if (vk == VK_SHIFT) {
        apply(scan == 0x36 ? VK_RSHIFT : VK_LSHIFT);
    } else if (vk == VK_CONTROL) {
        apply(extended ? VK_RCONTROL : VK_LCONTROL);
    } else if (vk == VK_MENU) {
        apply(extended ? VK_RMENU : VK_LMENU);
    }
}

// The first posted message that matches. The locks are taken in the order of every other path: the
// window system's, then the queue's.
bool windowTakePosted(WindowSystemState& ws, ThreadQueue* queue, WindowHandle window, uint32_t minFilter,
                      uint32_t maxFilter, bool remove, Message* out) {
    MutexLock holdSystem(ws.mutex);
    MutexLock hold(queue->mutex);
    for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
        if (windowMatchesFilter(ws, *it, window, minFilter, maxFilter)) {
            *out = *it;
            if (remove) {
                queue->posted.erase(it);
                windowUpdateKeyState(queue, *out);
            }
            return true;
        }
    }
    return false;
}

bool windowFindPaint(WindowSystemState& ws, ThreadId thread, WindowHandle window, uint32_t minFilter,
                     uint32_t maxFilter, Message* out) {
    if ((minFilter != 0 || maxFilter != 0) && (WM_PAINT < minFilter || WM_PAINT > maxFilter)) {
        return false;
    }
    if (window == kThreadMessagesOnly) {
        return false;
    }
    MutexLock hold(ws.mutex);
    for (auto& entry : ws.windows) {
        WindowRecord* record = entry.second;
        if (record->thread == thread && record->invalid && !record->destroying &&
            (window == 0 || windowIsSelfOrDescendant(ws, record->handle, window))) {
            *out = windowMakeMessage(ws, record->handle, WM_PAINT, 0, 0);
            return true;
        }
    }
    return false;
}

void windowWaitForInput(WindowSystemState& ws, ThreadQueue* queue) {
    pollfd entries[3];
    int count = 0;
    entries[count++] = pollfd{queue->wakeFd, POLLIN, 0};
    if (ws.backend != nullptr && ws.backendThread == currentThreadId()) {
        ws.backend->flush();
        int fd = ws.backend->eventDescriptor();
        if (fd >= 0) {
            entries[count++] = pollfd{fd, POLLIN, 0};
        }
    }
    if (desktop::isServingThread()) {
        entries[count++] = pollfd{desktop::listenDescriptor(), POLLIN, 0};
    }
    int ready = ::poll(entries, static_cast<nfds_t>(count), -1);
    (void)ready;
    if ((entries[0].revents & POLLIN) != 0) {
        uint64_t value = 0;
        ssize_t got = ::read(queue->wakeFd, &value, sizeof(value));
        (void)got;
    }
}

bool windowRetrieve(Message* out, WindowHandle window, uint32_t minFilter, uint32_t maxFilter, bool remove,
                    bool wait) {
    WindowSystemState& ws = windowSystem();
    ThreadQueue* queue = windowCurrentQueue(ws);
    for (;;) {
        windowServeSentMessages(ws, queue);
        windowPumpNative(ws);
        desktop::serve();
        // The procedures run above may have closed the window system.
        if (windowSystemIfOpen() != &ws) {
            *out = Message{0, WM_QUIT, 0, 0, windowNowMilliseconds(), WindowPoint{0, 0}, 0};
            return true;
        }
        windowServeSentMessages(ws, queue);
        if (windowTakePosted(ws, queue, window, minFilter, maxFilter, remove, out)) {
            return true;
        }
        {
            MutexLock hold(queue->mutex);
            if (queue->quitPosted) {
                *out = windowMakeMessage(ws, 0, WM_QUIT,
                                         static_cast<WParam>(static_cast<intptr_t>(queue->quitCode)), 0);
                if (remove) {
                    queue->quitPosted = false;
                }
                return true;
            }
        }
        if (windowFindPaint(ws, queue->thread, window, minFilter, maxFilter, out)) {
            return true;
        }
        if (!wait) {
            return false;
        }
        windowWaitForInput(ws, queue);
    }
}

// Activation without a native window system: the old active window hears that it lost, the new one
// that it won.
void windowActivateLocally(WindowSystemState& ws, WindowHandle window) {
    WindowHandle previous = 0;
    bool minimized = false;
    bool previousMinimized = false;
    {
        MutexLock hold(ws.mutex);
        if (ws.foreground == window) {
            return;
        }
        previous = ws.foreground;
        ws.foreground = window;
        if (WindowRecord* record = windowFind(ws, window)) {
            minimized = record->minimized;
        }
        if (WindowRecord* record = windowFind(ws, previous)) {
            previousMinimized = record->minimized;
        }
    }
    LResult ignored = 0;
    if (previous != 0) {
        windowSend(previous, WM_ACTIVATE, makeWParam(WA_INACTIVE, previousMinimized ? 1 : 0),
                   static_cast<LParam>(window), kInfiniteTimeout, &ignored);
        windowSend(previous, WM_KILLFOCUS, window, 0, kInfiniteTimeout, &ignored);
    }
    if (window != 0) {
        windowSend(window, WM_ACTIVATE, makeWParam(WA_ACTIVE, minimized ? 1 : 0),
                   static_cast<LParam>(previous), kInfiniteTimeout, &ignored);
        windowSend(window, WM_SETFOCUS, previous, 0, kInfiniteTimeout, &ignored);
    }
}

void windowSendSize(WindowHandle window) {
    WindowSystemState& ws = windowSystem();
    uint32_t kind = SIZE_RESTORED;
    int32_t width = 0;
    int32_t height = 0;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            return;
        }
        kind = record->minimized ? SIZE_MINIMIZED : record->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        if (!record->minimized) {
            width = record->width;
            height = record->height;
        }
    }
    sendMessage(window, WM_SIZE, kind,
                makeLParam(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
}

void windowSendMove(WindowHandle window) {
    WindowSystemState& ws = windowSystem();
    int32_t x = 0;
    int32_t y = 0;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            return;
        }
        x = record->x;
        y = record->y;
    }
    sendMessage(window, WM_MOVE, 0, makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
}

// What the serving side of the desktop channel does for other processes.
void windowDesktopListWindows(DynamicArray<WindowHandle>& out) {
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
        if (record == nullptr || record->parent != 0) {
            *error = ERROR_INVALID_WINDOW_HANDLE;
            return false;
        }
    }
    if (name != nullptr) {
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
        lParam = reinterpret_cast<LParam>(copyData);
    } else if (!windowMessageCrossesProcesses(message)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
    }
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

uint32_t windowCharacterForKey(ThreadQueue* queue, uint32_t vk) {
    bool shift = (queue->keyState[VK_SHIFT] & 0x80) != 0;
    bool control = (queue->keyState[VK_CONTROL] & 0x80) != 0;
    bool caps = (queue->keyState[VK_CAPITAL] & 0x01) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        if (control) {
            return vk - 'A' + 1;
        }
        return (shift != caps) ? vk : vk - 'A' + 'a';
    }
    if (control) {
        return 0;
    }
    if (vk >= '0' && vk <= '9') {
        static const char kShiftedDigits[] = ")!@#$%^&*(";
        return shift ? static_cast<uint32_t>(kShiftedDigits[vk - '0']) : vk;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        return '0' + (vk - VK_NUMPAD0);
    }
    struct KeyCharacters {
        uint32_t vk;
        char plain;
        char shifted;
    };
    static const KeyCharacters kKeys[] = {
        {VK_SPACE, ' ', ' '},      {VK_RETURN, '\r', '\r'},  {VK_BACK, '\b', '\b'},
        {VK_TAB, '\t', '\t'},      {VK_ESCAPE, 0x1B, 0x1B},  {VK_OEM_1, ';', ':'},
        {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
        {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},
        {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},
        {VK_OEM_7, '\'', '"'},     {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},
        {VK_SUBTRACT, '-', '-'},   {VK_DECIMAL, '.', '.'},   {VK_DIVIDE, '/', '/'},
    };
    for (const KeyCharacters& key : kKeys) {
        if (key.vk == vk) {
            return static_cast<unsigned char>(shift ? key.shifted : key.plain);
        }
    }
    return 0;
}

void windowAtForkChild() {
    // Marks nothing: the child recognises the inherited state by the process id on its next call.
}

// Destroys the window's record (after the messages of destroyWindow). The caller does not hold the lock.
void windowRemoveRecord(WindowSystemState& ws, WindowHandle window) {
    WindowRecord* record = nullptr;
    unsigned long native = 0;
    {
        MutexLock hold(ws.mutex);
        auto found = ws.windows.find(window);
        if (found == ws.windows.end()) {
            return;
        }
        record = found->second;
        ws.windows.erase(found);
        native = record->native;
        if (native != 0) {
            ws.windowsByNative.erase(native);
        }
        auto cls = ws.classes.find(record->classAtom);
        if (cls != ws.classes.end()) {
            --cls->second.windowCount;
        }
        if (ws.foreground == window) {
            ws.foreground = 0;
        }
    }
    if (native != 0 && ws.backend != nullptr) {
        ws.backend->destroyNativeWindow(native);
    }
    VIREO_DELETE(record, kWindowLabel);
}

} // namespace

// ---- The back end's calls into the core.

namespace windowcore {

void nativeWindowConfigured(unsigned long native, int32_t x, int32_t y, int32_t width, int32_t height) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    if (record->x != x || record->y != y) {
        record->x = x;
        record->y = y;
        windowPostToWindow(*ws, *record, WM_MOVE, 0,
                           makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    }
    if (record->width != width || record->height != height) {
        record->width = width;
        record->height = height;
        ClassRecord& cls = ws->classes[record->classAtom];
        if ((cls.style & (CS_HREDRAW | CS_VREDRAW)) != 0) {
            record->invalid = true;
        }
        windowPostToWindow(*ws, *record, WM_SIZE, record->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                           makeLParam(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    }
}

void nativeWindowFocus(unsigned long native, bool focused) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    WindowHandle top = windowTopLevelOf(*ws, record->handle);
    WindowRecord* topRecord = windowFind(*ws, top);
    if (topRecord == nullptr) {
        return;
    }
    if (focused) {
        if (ws->foreground == top) {
            return;
        }
        WindowHandle previous = ws->foreground;
        if (WindowRecord* old = windowFind(*ws, previous)) {
            windowPostToWindow(*ws, *old, WM_ACTIVATE, makeWParam(WA_INACTIVE, old->minimized ? 1 : 0),
                               static_cast<LParam>(top));
            windowPostToWindow(*ws, *old, WM_KILLFOCUS, top, 0);
        }
        ws->foreground = top;
        windowPostToWindow(*ws, *topRecord, WM_ACTIVATE, makeWParam(WA_ACTIVE, topRecord->minimized ? 1 : 0),
                           static_cast<LParam>(previous));
        windowPostToWindow(*ws, *topRecord, WM_SETFOCUS, previous, 0);
    } else if (ws->foreground == top) {
        ws->foreground = 0;
        windowPostToWindow(*ws, *topRecord, WM_ACTIVATE,
                           makeWParam(WA_INACTIVE, topRecord->minimized ? 1 : 0), 0);
        windowPostToWindow(*ws, *topRecord, WM_KILLFOCUS, 0, 0);
    }
}

void nativeWindowMinimized(unsigned long native, bool minimized) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr || record->minimized == minimized) {
        return;
    }
    record->minimized = minimized;
    if (minimized) {
        windowPostToWindow(*ws, *record, WM_SIZE, SIZE_MINIMIZED, 0);
    } else {
        windowPostToWindow(
            *ws, *record, WM_SIZE, SIZE_RESTORED,
            makeLParam(static_cast<uint32_t>(record->width), static_cast<uint32_t>(record->height)));
    }
}

void nativeWindowExposed(unsigned long native) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    record->invalid = true;
    windowWake(windowQueueFor(*ws, record->thread));
}

void nativeWindowCloseRequested(unsigned long native) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    if (WindowRecord* record = windowFindNative(*ws, native)) {
        windowPostToWindow(*ws, *record, WM_CLOSE, 0, 0);
    }
}

void nativeKey(unsigned long native, bool down, uint32_t virtualKey, uint32_t scanCode, bool extended,
               bool altDown, bool controlDown, uint32_t character, uint32_t timeMilliseconds) {
    (void)timeMilliseconds; // messages carry this process's clock
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr || virtualKey == 0 || virtualKey > 0xFE) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    uint8_t& wasDown = ws->nativeKeyDown[virtualKey];
    bool alt = altDown || virtualKey == VK_MENU;
    bool system = virtualKey == VK_F10 || (alt && !controlDown);
    uint32_t bits = 1u | ((scanCode & 0xFF) << 16);
    if (extended) {
        bits |= kKeyExtendedBit;
    }
    if (alt) {
        bits |= kKeyContextBit;
    }
    uint32_t message = 0;
    if (down) {
        if (wasDown != 0) {
            bits |= kKeyPreviousBit;
        }
        wasDown = 1;
        message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        bits |= kKeyPreviousBit | kKeyTransitionBit;
        wasDown = 0;
        // Releasing Alt itself ends a system key sequence.
        message = system ? WM_SYSKEYUP : WM_KEYUP;
    }
    Message posted{record->handle,
                   message,
                   virtualKey,
                   static_cast<LParam>(static_cast<int32_t>(bits)),
                   windowNowMilliseconds(),
                   ws->cursor,
                   down ? character : 0};
    windowPostLocked(*ws, record->thread, posted);
}

void nativeMouseButton(unsigned long native, int button, bool down, int32_t x, int32_t y, uint32_t keys,
                       uint32_t timeMilliseconds, int32_t screenX, int32_t screenY) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    ws->cursor = WindowPoint{screenX, screenY};
    uint32_t base = 0;
    WParam wParam = keys;
    switch (button) {
    case 1:
        base = WM_LBUTTONDOWN;
        break;
    case 2:
        base = WM_MBUTTONDOWN;
        break;
    case 3:
        base = WM_RBUTTONDOWN;
        break;
    case 8:
    case 9:
        base = WM_XBUTTONDOWN;
        wParam = makeWParam(keys, button == 8 ? XBUTTON1 : XBUTTON2);
        break;
    default:
        return;
    }
    uint32_t message = down ? base : base + 1;
    if (down) {
        const ClassRecord& cls = ws->classes[record->classAtom];
        int32_t dx = x - record->lastClickX;
        int32_t dy = y - record->lastClickY;
        bool again = record->lastClickButton == button && !record->lastClickWasDouble &&
                     timeMilliseconds - record->lastClickTime <= kDoubleClickMilliseconds &&
                     dx <= kDoubleClickDistance && dx >= -kDoubleClickDistance &&
                     dy <= kDoubleClickDistance && dy >= -kDoubleClickDistance;
        if (again && (cls.style & CS_DBLCLKS) != 0) {
            message = base + 2;
        }
        record->lastClickWasDouble = again;
        record->lastClickButton = button;
        record->lastClickTime = timeMilliseconds;
        record->lastClickX = x;
        record->lastClickY = y;
    }
    Message posted{record->handle,
                   message,
                   wParam,
                   makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)),
                   windowNowMilliseconds(),
                   ws->cursor,
                   0};
    windowPostLocked(*ws, record->thread, posted);
}

void nativeMouseWheel(unsigned long native, bool vertical, int32_t notches, uint32_t keys, int32_t screenX,
                      int32_t screenY, uint32_t timeMilliseconds) {
    (void)timeMilliseconds;
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    ws->cursor = WindowPoint{screenX, screenY};
    int32_t delta = notches * WHEEL_DELTA;
    Message posted{record->handle,
                   vertical ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL,
                   makeWParam(keys, static_cast<uint32_t>(delta)),
                   makeLParam(static_cast<uint32_t>(screenX), static_cast<uint32_t>(screenY)),
                   windowNowMilliseconds(),
                   ws->cursor,
                   0};
    windowPostLocked(*ws, record->thread, posted);
}

void nativeMouseMove(unsigned long native, int32_t x, int32_t y, uint32_t keys, uint32_t timeMilliseconds,
                     int32_t screenX, int32_t screenY) {
    (void)timeMilliseconds;
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    ws->cursor = WindowPoint{screenX, screenY};
    Message posted{record->handle,
                   WM_MOUSEMOVE,
                   keys,
                   makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)),
                   windowNowMilliseconds(),
                   ws->cursor,
                   0};
    windowPostLocked(*ws, record->thread, posted);
}

} // namespace windowcore

// ---- The public calls.

bool openWindowSystem(WindowSystemKind kind) {
    windowSystemDropInherited();
    if (g_windowSystem != nullptr) {
        return false;
    }
    static bool forkHandlerInstalled = false;
    if (!forkHandlerInstalled) {
        forkHandlerInstalled = true;
        ::pthread_atfork(nullptr, nullptr, &windowAtForkChild);
    }
    WindowBackend* backend = nullptr;
    if (kind == WindowSystemKind::X11) {
        backend = createX11WindowBackend(true);
        if (backend == nullptr) {
            return false;
        }
    } else if (kind == WindowSystemKind::Automatic) {
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && display[0] != '\0') {
            backend = createX11WindowBackend(false);
        }
    }
    WindowSystemState* ws = VIREO_NEW(WindowSystemState, kWindowLabel);
    ws->kind = backend != nullptr ? WindowSystemKind::X11 : WindowSystemKind::Headless;
    ws->backend = backend;
    ws->backendThread = currentThreadId();
    ws->pid = ::getpid();
    ws->generation = ++g_windowSystemGeneration;
    g_windowSystem = ws;
    return true;
}

void closeWindowSystem() {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    // Windows of the calling thread hear of their end; the others go silently.
    for (;;) {
        WindowHandle window = 0;
        {
            MutexLock hold(ws->mutex);
            for (auto& entry : ws->windows) {
                if (entry.second->parent == 0 && !entry.second->destroying &&
                    entry.second->thread == currentThreadId()) {
                    window = entry.first;
                    break;
                }
            }
        }
        if (window == 0 || !destroyWindow(window)) {
            break;
        }
        if (windowSystemIfOpen() != ws) {
            return; // a procedure closed the window system itself
        }
    }
    desktop::withdraw();
    g_windowSystem = nullptr;
    for (auto& entry : ws->windows) {
        if (entry.second->native != 0 && ws->backend != nullptr) {
            ws->backend->destroyNativeWindow(entry.second->native);
        }
        VIREO_DELETE(entry.second, kWindowLabel);
    }
    ws->windows.clear();
    for (auto& entry : ws->queues) {
        windowFreeQueue(entry.second);
    }
    ws->queues.clear();
    if (ws->backend != nullptr) {
        VIREO_DELETE(ws->backend, kWindowLabel);
        ws->backend = nullptr;
    }
    VIREO_DELETE(ws, kWindowLabel);
    t_windowQueue = nullptr;
}

WindowSystemKind getWindowSystemKind() {
    WindowSystemState* ws = windowSystemIfOpen();
    return ws != nullptr ? ws->kind : WindowSystemKind::Automatic;
}

void* getNativeDisplay() {
    WindowSystemState* ws = windowSystemIfOpen();
    return ws != nullptr && ws->backend != nullptr ? ws->backend->nativeDisplay() : nullptr;
}

unsigned long getNativeWindow(WindowHandle window) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return 0;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFind(*ws, window);
    return record != nullptr ? record->native : 0;
}

uint16_t registerClass(const WindowClass& windowClass) {
    WindowSystemState& ws = windowSystem();
    if (windowClass.wndProc == nullptr || windowClass.lpszClassName == nullptr ||
        windowIsAtomPointer(windowClass.lpszClassName) || windowClass.lpszClassName[0] == 0 ||
        windowClass.cbWndExtra < 0 || windowClass.cbWndExtra > kMaxWindowExtraBytes ||
        windowClass.cbClsExtra < 0 || windowTextLength(windowClass.lpszClassName) > 255) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    MutexLock hold(ws.mutex);
    uint16_t existing = windowFindAtom(ws, windowClass.lpszClassName);
    if (existing != 0 && ws.classes.count(existing) != 0) {
        setLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    uint16_t atom = windowAddAtom(ws, windowClass.lpszClassName);
    if (atom == 0) {
        setLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    ClassRecord record;
    record.atom = atom;
    record.style = windowClass.style;
    record.proc = windowClass.wndProc;
    record.wndExtra = windowClass.cbWndExtra;
    record.instance = windowClass.hInstance;
    record.icon = windowClass.hIcon;
    record.cursor = windowClass.hCursor;
    record.background = windowClass.hbrBackground;
    ws.classes.emplace(atom, record);
    return atom;
}

bool unregisterClass(const char16_t* className, uintptr_t instance) {
    (void)instance;
    WindowSystemState& ws = windowSystem();
    MutexLock hold(ws.mutex);
    uint16_t atom = windowFindAtom(ws, className);
    auto found = atom != 0 ? ws.classes.find(atom) : ws.classes.end();
    if (found == ws.classes.end()) {
        setLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return false;
    }
    if (found->second.windowCount > 0) {
        setLastError(ERROR_CLASS_HAS_WINDOWS);
        return false;
    }
    ws.classes.erase(found);
    return true;
}

WindowHandle createWindow(uint32_t exStyle, const char16_t* className, const char16_t* windowName,
                          uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                          WindowHandle parent, uintptr_t menu, uintptr_t instance, void* param) {
    WindowSystemState& ws = windowSystem();
    WindowHandle handle = 0;
    unsigned long parentNative = 0;
    bool topLevel = parent == 0;
    {
        MutexLock hold(ws.mutex);
        uint16_t atom = windowFindAtom(ws, className);
        auto cls = atom != 0 ? ws.classes.find(atom) : ws.classes.end();
        if (cls == ws.classes.end()) {
            setLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return 0;
        }
        if (parent != 0) {
            WindowRecord* parentRecord = windowFind(ws, parent);
            if (parentRecord == nullptr || parentRecord->destroying) {
                setLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            parentNative = (style & WS_CHILD) != 0 ? parentRecord->native : 0;
        } else if ((style & WS_CHILD) != 0) {
            setLastError(ERROR_TLW_WITH_WSCHILD);
            return 0;
        }
        bool child = (style & WS_CHILD) != 0;
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (width == CW_USEDEFAULT) {
            width = child ? 0 : kDefaultWindowWidth;
            height = child ? 0 : kDefaultWindowHeight;
        }
        if (width < 0) {
            width = 0;
        }
        if (height < 0) {
            height = 0;
        }
        WindowRecord* record = VIREO_NEW(WindowRecord, kWindowLabel);
        handle = ws.nextHandle;
        ws.nextHandle += 0x10;
        record->handle = handle;
        record->classAtom = atom;
        record->proc = cls->second.proc;
        record->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        record->exStyle = exStyle;
        record->title.assign(windowName != nullptr ? windowName : u"");
        record->x = x;
        record->y = y;
        record->width = width;
        record->height = height;
        record->parent = parent;
        record->thread = currentThreadId();
        record->id = child ? static_cast<intptr_t>(menu) : 0;
        record->extra.resize(static_cast<size_t>(cls->second.wndExtra), 0);
        ++cls->second.windowCount;
        ws.windows.emplace(handle, record);
    }
    int32_t screenWidth = kHeadlessScreenWidth;
    int32_t screenHeight = kHeadlessScreenHeight;
    if (ws.backend != nullptr) {
        ws.backend->getScreenSize(screenWidth, screenHeight);
    }
    MinMaxInfo limits{};
    limits.ptMaxSize = WindowPoint{screenWidth, screenHeight};
    limits.ptMaxTrackSize = WindowPoint{screenWidth, screenHeight};
    sendMessage(handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&limits));
    WindowRect rect{};
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, handle);
        if (record == nullptr) {
            return 0;
        }
        record->minTrackWidth = limits.ptMinTrackSize.x;
        record->minTrackHeight = limits.ptMinTrackSize.y;
        rect = WindowRect{record->x, record->y, record->x + record->width, record->y + record->height};
    }
    CreateStruct create{param,
                        instance,
                        menu,
                        parent,
                        rect.bottom - rect.top,
                        rect.right - rect.left,
                        rect.top,
                        rect.left,
                        style,
                        windowName,
                        windowIsAtomPointer(className) ? nullptr : className,
                        exStyle};
    if (sendMessage(handle, WM_NCCREATE, 0, reinterpret_cast<LParam>(&create)) == 0) {
        sendMessage(handle, WM_NCDESTROY, 0, 0);
        windowRemoveRecord(ws, handle);
        return 0;
    }
    if (ws.backend != nullptr && (topLevel || parentNative != 0)) {
        NativeWindowRequest request{handle,
                                    topLevel ? 0ul : parentNative,
                                    rect.left,
                                    rect.top,
                                    rect.right - rect.left,
                                    rect.bottom - rect.top,
                                    limits.ptMinTrackSize.x,
                                    limits.ptMinTrackSize.y,
                                    windowName != nullptr ? windowName : u""};
        unsigned long native = ws.backend->createNativeWindow(request);
        if (native != 0) {
            MutexLock hold(ws.mutex);
            if (WindowRecord* record = windowFind(ws, handle)) {
                record->native = native;
                ws.windowsByNative[native] = handle;
            } else {
                ws.backend->destroyNativeWindow(native);
            }
        }
    }
    if (sendMessage(handle, WM_CREATE, 0, reinterpret_cast<LParam>(&create)) == -1) {
        destroyWindow(handle);
        return 0;
    }
    if (!isWindow(handle)) {
        return 0;
    }
    windowSendSize(handle);
    windowSendMove(handle);
    if (topLevel) {
        // Other processes reach this one's windows from now on; without a runtime folder they cannot.
        desktop::publish(kWindowDesktopHandler);
    }
    if ((style & WS_VISIBLE) != 0 && isWindow(handle)) {
        showWindow(handle, SW_SHOW);
    }
    setLastError(ERROR_SUCCESS);
    return isWindow(handle) ? handle : 0;
}

bool destroyWindow(WindowHandle window) {
    WindowSystemState& ws = windowSystem();
    bool wasForeground = false;
    unsigned long native = 0;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            setLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if (record->thread != currentThreadId()) {
            setLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        if (record->destroying) {
            return true;
        }
        record->destroying = true;
        wasForeground = ws.foreground == window;
        record->visible = false;
        native = record->native;
    }
    if (native != 0 && ws.backend != nullptr) {
        ws.backend->hideNativeWindow(native);
    }
    if (wasForeground) {
        {
            MutexLock hold(ws.mutex);
            ws.foreground = 0;
        }
        sendMessage(window, WM_ACTIVATE, makeWParam(WA_INACTIVE, 0), 0);
        sendMessage(window, WM_KILLFOCUS, 0, 0);
    }
    sendMessage(window, WM_DESTROY, 0, 0);
    // Children go after the window itself hears of its end.
    for (;;) {
        WindowHandle child = 0;
        {
            MutexLock hold(ws.mutex);
            for (auto& entry : ws.windows) {
                if (entry.second->parent == window && !entry.second->destroying) {
                    child = entry.first;
                    break;
                }
            }
        }
        if (child == 0 || !destroyWindow(child)) {
            break;
        }
    }
    sendMessage(window, WM_NCDESTROY, 0, 0);
    windowRemoveRecord(ws, window);
    return true;
}

bool isWindow(WindowHandle window) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr || window == 0) {
        return false;
    }
    if (window == kDesktopWindowHandle) {
        return true;
    }
    {
        MutexLock hold(ws->mutex);
        if (windowFind(*ws, window) != nullptr) {
            return true;
        }
        if (windowFindProxy(*ws, window) == nullptr) {
            return false;
        }
    }
    int64_t answer = 0;
    return windowQueryProxy(*ws, window, desktop::kQueryIsWindow, 0, &answer) && answer != 0;
}

bool isWindowVisible(WindowHandle window) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return false;
    }
    MutexLock hold(ws->mutex);
    for (int depth = 0; window != 0 && depth < 64; ++depth) {
        WindowRecord* record = windowFind(*ws, window);
        if (record == nullptr || !record->visible) {
            return false;
        }
        window = record->parent;
    }
    return true;
}

bool isIconic(WindowHandle window) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return false;
    }
    {
        MutexLock hold(ws->mutex);
        if (WindowRecord* record = windowFind(*ws, window)) {
            return record->minimized;
        }
        if (windowFindProxy(*ws, window) == nullptr) {
            setLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
    }
    int64_t answer = 0;
    return windowQueryProxy(*ws, window, desktop::kQueryIconic, 0, &answer) && answer != 0;
}

WindowHandle getParent(WindowHandle window) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return 0;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFind(*ws, window);
    return record != nullptr ? record->parent : 0;
}

WindowHandle getDesktopWindow() {
    windowSystem();
    return kDesktopWindowHandle;
}

LResult defWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case WM_NCCREATE:
        return 1;
    case WM_CLOSE:
        destroyWindow(window);
        return 0;
    case WM_PAINT:
        validateRect(window, nullptr);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const WindowPos* pos = reinterpret_cast<const WindowPos*>(lParam);
        if (pos != nullptr && (pos->flags & SWP_NOMOVE) == 0) {
            windowSendMove(window);
        }
        if (pos != nullptr && (pos->flags & SWP_NOSIZE) == 0) {
            windowSendSize(window);
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            sendMessage(window, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            showWindow(window, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            showWindow(window, SW_SHOWMAXIMIZED);
            break;
        case SC_RESTORE:
            showWindow(window, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & kKeyContextBit) != 0) {
            sendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SETTEXT: {
        WindowSystemState& ws = windowSystem();
        const char16_t* text = reinterpret_cast<const char16_t*>(lParam);
        unsigned long native = 0;
        {
            MutexLock hold(ws.mutex);
            WindowRecord* record = windowFind(ws, window);
            if (record == nullptr) {
                return 0;
            }
            record->title.assign(text != nullptr ? text : u"");
            native = record->native;
        }
        if (native != 0 && ws.backend != nullptr) {
            ws.backend->setNativeTitle(native, text != nullptr ? text : u"");
        }
        return 1;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        WindowSystemState& ws = windowSystem();
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            return 0;
        }
        if (message == WM_GETTEXTLENGTH) {
            return static_cast<LResult>(record->title.size());
        }
        char16_t* buffer = reinterpret_cast<char16_t*>(lParam);
        if (buffer == nullptr || wParam == 0) {
            return 0;
        }
        size_t count = record->title.size() < wParam - 1 ? record->title.size() : wParam - 1;
        std::memcpy(buffer, record->title.data(), count * sizeof(char16_t));
        buffer[count] = 0;
        return static_cast<LResult>(count);
    }
    default:
        return 0;
    }
}

LResult sendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    LResult result = 0;
    bool remote = false;
    {
        WindowSystemState& ws = windowSystem();
        MutexLock hold(ws.mutex);
        remote = windowFindProxy(ws, window) != nullptr;
    }
    windowSend(window, message, wParam, lParam, remote ? kRemoteSendLimitMilliseconds : kInfiniteTimeout,
               &result);
    return result;
}

bool sendMessageTimeout(WindowHandle window, uint32_t message, WParam wParam, LParam lParam, uint32_t flags,
                        uint32_t timeoutMilliseconds, LResult* result) {
    (void)flags; // a sender here always blocks, and a window that does not answer in time counts as hung
    LResult answer = 0;
    bool ok = windowSend(window, message, wParam, lParam, timeoutMilliseconds, &answer);
    if (result != nullptr) {
        *result = answer;
    }
    return ok;
}

bool postMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    WindowSystemState& ws = windowSystem();
    MutexLock hold(ws.mutex);
    if (window == 0) {
        windowPostLocked(ws, currentThreadId(), windowMakeMessage(ws, 0, message, wParam, lParam));
        return true;
    }
    WindowRecord* record = windowFind(ws, window);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    windowPostToWindow(ws, *record, message, wParam, lParam);
    return true;
}

void postQuitMessage(int exitCode) {
    WindowSystemState& ws = windowSystem();
    ThreadQueue* queue = windowCurrentQueue(ws);
    {
        MutexLock hold(queue->mutex);
        queue->quitPosted = true;
        queue->quitCode = exitCode;
    }
    windowWake(queue);
}

bool peekMessage(Message* message, WindowHandle window, uint32_t minFilter, uint32_t maxFilter,
                 uint32_t removeFlags) {
    if (message == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return windowRetrieve(message, window, minFilter, maxFilter, (removeFlags & PM_REMOVE) != 0, false);
}

int getMessage(Message* message, WindowHandle window, uint32_t minFilter, uint32_t maxFilter) {
    if (message == nullptr || (window != 0 && window != kThreadMessagesOnly && !isWindow(window))) {
        setLastError(message == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    windowRetrieve(message, window, minFilter, maxFilter, true, true);
    return message->message == WM_QUIT ? 0 : 1;
}

void waitMessage() {
    Message ignored;
    windowRetrieve(&ignored, 0, 0, 0, false, true);
}

bool translateMessage(const Message& message) {
    bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    bool keyUp = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if (!keyDown) {
        return keyUp;
    }
    WindowSystemState& ws = windowSystem();
    ThreadQueue* queue = windowCurrentQueue(ws);
    uint32_t character = message.character;
    if (character == 0) {
        character = windowCharacterForKey(queue, static_cast<uint32_t>(message.wParam & 0xFF));
    }
    if (character == 0 || character == kKeyNoCharacter || character > 0x10FFFF) {
        return true;
    }
    Message made = message;
    made.message = message.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    made.character = 0;
    MutexLock hold(queue->mutex);
    if (character > 0xFFFF) {
        // Two messages, the high surrogate first.
        uint32_t value = character - 0x10000;
        made.wParam = 0xDC00 + (value & 0x3FF);
        queue->posted.push_front(made);
        made.wParam = 0xD800 + (value >> 10);
        queue->posted.push_front(made);
    } else {
        made.wParam = character;
        queue->posted.push_front(made);
    }
    return true;
}

LResult dispatchMessage(const Message& message) {
    if (message.hwnd == 0) {
        return 0;
    }
    WindowSystemState& ws = windowSystem();
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, message.hwnd);
        if (record == nullptr) {
            setLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (record->thread != currentThreadId()) {
            setLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    return windowCallProc(ws, message.hwnd, message.message, message.wParam, message.lParam);
}

int16_t getKeyState(uint32_t virtualKey) {
    WindowSystemState& ws = windowSystem();
    ThreadQueue* queue = windowCurrentQueue(ws);
    MutexLock hold(queue->mutex);
    uint8_t state = queue->keyState[virtualKey & 0xFF];
    return static_cast<int16_t>(((state & 0x80) != 0 ? 0x8000 : 0) | (state & 0x01));
}

bool showWindow(WindowHandle window, int command) {
    WindowSystemState& ws = windowSystem();
    bool wasVisible = false;
    bool wasMinimized = false;
    unsigned long native = 0;
    bool topLevel = false;
    bool proxy = false;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            proxy = windowFindProxy(ws, window) != nullptr;
            if (!proxy) {
                setLastError(ERROR_INVALID_WINDOW_HANDLE);
                return false;
            }
        } else {
            wasVisible = record->visible;
            wasMinimized = record->minimized;
            native = record->native;
            topLevel = record->parent == 0;
        }
    }
    if (proxy) {
        int64_t answer = 0;
        windowQueryProxy(ws, window, desktop::kQueryShow, command, &answer);
        return answer != 0;
    }
    auto setState = [&](bool visible, bool minimized, bool maximized) {
        MutexLock hold(ws.mutex);
        if (WindowRecord* record = windowFind(ws, window)) {
            record->visible = visible;
            record->minimized = minimized;
            record->maximized = maximized;
            record->style = (record->style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE)) |
                            (visible ? WS_VISIBLE : 0) | (minimized ? WS_MINIMIZE : 0) |
                            (maximized ? WS_MAXIMIZE : 0);
            if (visible && !wasVisible) {
                record->invalid = true;
            }
        }
    };
    switch (command) {
    case SW_HIDE:
        if (wasVisible) {
            setState(false, wasMinimized, false);
            if (native != 0) {
                ws.backend->hideNativeWindow(native);
            }
            sendMessage(window, WM_SHOWWINDOW, 0, 0);
            WindowHandle foreground = getForegroundWindow();
            if (foreground == window && ws.backend == nullptr) {
                windowActivateLocally(ws, 0);
            }
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        setState(true, true, false);
        if (!wasVisible) {
            sendMessage(window, WM_SHOWWINDOW, 1, 0);
        }
        if (native != 0) {
            ws.backend->minimizeNativeWindow(native);
        }
        if (!wasMinimized) {
            windowSendSize(window);
        }
        if (getForegroundWindow() == window && ws.backend == nullptr) {
            windowActivateLocally(ws, 0);
        }
        break;
    }
    default: {
        bool activate = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE ||
                        command == SW_SHOWDEFAULT || command == SW_SHOWMAXIMIZED;
        bool restore = command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOWDEFAULT ||
                       command == SW_SHOWMAXIMIZED || command == SW_SHOWNOACTIVATE;
        bool minimized = wasMinimized && !restore;
        setState(true, minimized, command == SW_SHOWMAXIMIZED);
        if (!wasVisible) {
            sendMessage(window, WM_SHOWWINDOW, 1, 0);
        }
        if (native != 0) {
            ws.backend->showNativeWindow(native, activate && topLevel);
        }
        if (wasMinimized && !minimized) {
            windowSendSize(window);
        }
        if (activate && topLevel && ws.backend == nullptr) {
            windowActivateLocally(ws, window);
        }
        break;
    }
    }
    return wasVisible;
}

bool setForegroundWindow(WindowHandle window) {
    WindowSystemState& ws = windowSystem();
    unsigned long native = 0;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            if (windowFindProxy(ws, window) == nullptr) {
                setLastError(ERROR_INVALID_WINDOW_HANDLE);
                return false;
            }
        } else {
            window = windowTopLevelOf(ws, window);
            if (WindowRecord* top = windowFind(ws, window)) {
                native = top->native;
            }
        }
    }
    {
        bool proxy = false;
        {
            MutexLock hold(ws.mutex);
            proxy = windowFindProxy(ws, window) != nullptr;
        }
        if (proxy) {
            int64_t answer = 0;
            windowQueryProxy(ws, window, desktop::kQueryForeground, 0, &answer);
            return answer != 0;
        }
    }
    if (native != 0 && ws.backend != nullptr) {
        ws.backend->activateNativeWindow(native);
        return true;
    }
    windowActivateLocally(ws, window);
    return true;
}

WindowHandle getForegroundWindow() {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return 0;
    }
    MutexLock hold(ws->mutex);
    return ws->foreground;
}

bool setWindowText(WindowHandle window, const char16_t* text) {
    if (!isWindow(window)) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return sendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LParam>(text)) != 0;
}

int getWindowText(WindowHandle window, char16_t* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) {
        return 0;
    }
    buffer[0] = 0;
    if (!isWindow(window)) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(
        sendMessage(window, WM_GETTEXT, static_cast<WParam>(capacity), reinterpret_cast<LParam>(buffer)));
}

bool getWindowRect(WindowHandle window, WindowRect* rect) {
    WindowSystemState& ws = windowSystem();
    if (rect == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (window == kDesktopWindowHandle) {
        int32_t width = kHeadlessScreenWidth;
        int32_t height = kHeadlessScreenHeight;
        if (ws.backend != nullptr) {
            ws.backend->getScreenSize(width, height);
        }
        *rect = WindowRect{0, 0, width, height};
        return true;
    }
    MutexLock hold(ws.mutex);
    WindowRecord* record = windowFind(ws, window);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    *rect = WindowRect{record->x, record->y, record->x + record->width, record->y + record->height};
    return true;
}

bool getClientRect(WindowHandle window, WindowRect* rect) {
    WindowRect outer{};
    if (!getWindowRect(window, &outer)) {
        return false;
    }
    *rect = WindowRect{0, 0, outer.right - outer.left, outer.bottom - outer.top};
    return true;
}

bool setWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags) {
    WindowSystemState& ws = windowSystem();
    WindowPos pos{window, insertAfter, x, y, width, height, flags};
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            setLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if ((flags & SWP_NOMOVE) != 0) {
            pos.x = record->x;
            pos.y = record->y;
        }
        if ((flags & SWP_NOSIZE) != 0) {
            pos.cx = record->width;
            pos.cy = record->height;
        }
    }
    sendMessage(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LParam>(&pos));
    unsigned long native = 0;
    bool moved = false;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            return false;
        }
        int32_t newWidth = pos.cx < 0 ? 0 : pos.cx;
        int32_t newHeight = pos.cy < 0 ? 0 : pos.cy;
        moved = record->x != pos.x || record->y != pos.y || record->width != newWidth ||
                record->height != newHeight;
        if (moved && (record->width != newWidth || record->height != newHeight)) {
            const ClassRecord& cls = ws.classes[record->classAtom];
            if ((cls.style & (CS_HREDRAW | CS_VREDRAW)) != 0) {
                record->invalid = true;
            }
        }
        record->x = pos.x;
        record->y = pos.y;
        record->width = newWidth;
        record->height = newHeight;
        native = record->native;
    }
    if (moved && native != 0 && ws.backend != nullptr) {
        ws.backend->moveNativeWindow(native, pos.x, pos.y, pos.cx, pos.cy);
    }
    if ((flags & SWP_SHOWWINDOW) != 0) {
        showWindow(window, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
    } else if ((flags & SWP_HIDEWINDOW) != 0) {
        showWindow(window, SW_HIDE);
    }
    sendMessage(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&pos));
    return true;
}

intptr_t getWindowLongPtr(WindowHandle window, int index) {
    WindowSystemState& ws = windowSystem();
    MutexLock hold(ws.mutex);
    WindowRecord* record = windowFind(ws, window);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWL_STYLE:
        return static_cast<intptr_t>(record->style);
    case GWL_EXSTYLE:
        return static_cast<intptr_t>(record->exStyle);
    case GWLP_USERDATA:
        return record->userData;
    case GWLP_WNDPROC:
        return reinterpret_cast<intptr_t>(record->proc);
    case GWLP_ID:
        return record->id;
    default:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(intptr_t) > record->extra.size()) {
        setLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    intptr_t value = 0;
    std::memcpy(&value, record->extra.data() + index, sizeof(value));
    return value;
}

intptr_t setWindowLongPtr(WindowHandle window, int index, intptr_t value) {
    WindowSystemState& ws = windowSystem();
    MutexLock hold(ws.mutex);
    WindowRecord* record = windowFind(ws, window);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    setLastError(ERROR_SUCCESS);
    intptr_t previous = 0;
    switch (index) {
    case GWL_STYLE: {
        previous = static_cast<intptr_t>(record->style);
        // Visibility and the minimised and maximised states change through showWindow only.
        uint32_t kept = record->style & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        record->style = (static_cast<uint32_t>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE)) | kept;
        return previous;
    }
    case GWL_EXSTYLE:
        previous = static_cast<intptr_t>(record->exStyle);
        record->exStyle = static_cast<uint32_t>(value);
        return previous;
    case GWLP_USERDATA:
        previous = record->userData;
        record->userData = value;
        return previous;
    case GWLP_WNDPROC:
        if (value == 0) {
            setLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        previous = reinterpret_cast<intptr_t>(record->proc);
        record->proc = reinterpret_cast<WindowProc>(value);
        return previous;
    case GWLP_ID:
        previous = record->id;
        record->id = value;
        return previous;
    default:
        break;
    }
    if (index < 0 || static_cast<size_t>(index) + sizeof(intptr_t) > record->extra.size()) {
        setLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    std::memcpy(&previous, record->extra.data() + index, sizeof(previous));
    std::memcpy(record->extra.data() + index, &value, sizeof(value));
    return previous;
}

bool invalidateRect(WindowHandle window, const WindowRect* rect, bool erase) {
    (void)rect; // the whole window is painted again
    (void)erase;
    WindowSystemState& ws = windowSystem();
    MutexLock hold(ws.mutex);
    WindowRecord* record = windowFind(ws, window);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    record->invalid = true;
    windowWake(windowQueueFor(ws, record->thread));
    return true;
}

bool validateRect(WindowHandle window, const WindowRect* rect) {
    (void)rect;
    WindowSystemState& ws = windowSystem();
    MutexLock hold(ws.mutex);
    WindowRecord* record = windowFind(ws, window);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    record->invalid = false;
    return true;
}

uint32_t registerWindowMessage(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char16_t wide[256];
    int length = multiByteToWideChar(CP_UTF8, 0, name, -1, wide, 256);
    if (length <= 0) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowSystemState& ws = windowSystem();
    MutexLock hold(ws.mutex);
    uint16_t atom = windowAddAtom(ws, wide);
    if (atom == 0) {
        setLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return atom;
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
        if (isWindow(window) && !callback(window, lParam)) {
            return false;
        }
    }
    DynamicArray<desktop::RemoteWindow> remote(kWindowLabel);
    desktop::listRemoteWindows(remote, kRemoteListTimeoutMilliseconds);
    for (const desktop::RemoteWindow& entry : remote) {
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
