// The window system's state and lifetime, the atoms of class names and registered messages, the window
// classes, and the windows themselves: their creation and destruction, the queries of their tree and
// state, their texts, extra words and invalid area, and the default window procedure.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/containers/TreeMap.h"
#include "core/hash/MurmurHash.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"
#include "host/CodePageConversion.h"
#include "host/DesktopChannel.h"
#include "host/GlContext.h"
#include "host/HostErrors.h"
#include "host/Window.h"
#include "host/WindowBackend.h"
#include "host/WindowSystemInternal.h"

#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <unistd.h>

namespace vireo::host {

namespace {

constexpr int32_t kDefaultWindowWidth = 640;
constexpr int32_t kDefaultWindowHeight = 480;
constexpr int32_t kMaxWindowExtraBytes = 1024;

WindowSystemState* g_windowSystem = nullptr;
uint32_t g_windowSystemGeneration = 0;
thread_local ThreadQueue* t_windowQueue = nullptr;
thread_local uint32_t t_windowQueueGeneration = 0;

// After fork the child must not touch the parent's display connection or socket: it starts afresh (the
// parent's state is left as it is; the child ends without freeing it).
void windowSystemDropInherited() {
    if (g_windowSystem != nullptr && g_windowSystem->pid != ::getpid()) {
        desktop::forget();
        g_windowSystem = nullptr;
        ++g_windowSystemGeneration;
    }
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

ThreadQueue* windowCurrentQueue(WindowSystemState& ws) {
    if (t_windowQueue == nullptr || t_windowQueueGeneration != ws.generation) {
        MutexLock hold(ws.mutex);
        t_windowQueue = windowQueueFor(ws, currentThreadId());
        t_windowQueueGeneration = ws.generation;
    }
    return t_windowQueue;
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
    WindowClassRecord record;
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
        windowPublishToDesktop();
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
    // The window's OpenGL surface and pixel format end with it: a later window given the same handle starts
    // without them.
    forgetGlDeviceContext(window);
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

} // namespace vireo::host
