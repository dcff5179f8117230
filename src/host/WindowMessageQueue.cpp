// The message queues of the host's window system: one per thread, with its posted messages, the messages
// other threads sent to it and its key state; posting, sending (across threads with a wait for the
// answer), and retrieving, translating and dispatching messages.

#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"
#include "core/time/Clock.h"
#include "host/DesktopChannel.h"
#include "host/HostErrors.h"
#include "host/Window.h"
#include "host/WindowBackend.h"
#include "host/WindowSystemInternal.h"

#include <cerrno>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vireo::host {

namespace {

// As a filter, this value (-1) picks out the messages that belong to no window (hwnd 0), while a
// filter of 0 accepts messages of every window. It names no real window, which is why getMessage
// exempts it from the isWindow check.
constexpr WindowHandle kThreadMessagesOnly = static_cast<WindowHandle>(-1);
// The longest a plain send waits for a window of another process.
constexpr uint32_t kRemoteSendLimitMilliseconds = 10000;

// Decides whether one posted message passes both the code range and the window filter of a
// retrieve call; windowTakePosted asks it message by message.
bool windowMatchesFilter(WindowSystemState& ws, const Message& message, WindowHandle window,
                         uint32_t minFilter, uint32_t maxFilter) {
    // Two zeros mean no range at all; otherwise both ends are inclusive. With 0x0100 and 0x0102,
    // WM_KEYDOWN, WM_KEYUP and WM_CHAR pass and WM_MOUSEMOVE (0x0200) does not.
    if ((minFilter != 0 || maxFilter != 0) && (message.message < minFilter || message.message > maxFilter)) {
        return false;
    }
    if (window == 0) {
        return true;
    }
    if (window == kThreadMessagesOnly) {
        return message.hwnd == 0;
    }
    // windowTakePosted arrives here with the queue's lock held. It takes ws.mutex before that one,
    // so this line does not reverse the lock order.
    MutexLock hold(ws.mutex);
    return windowIsSelfOrDescendant(ws, message.hwnd, window);
}

// Runs the window's procedure on the calling thread (the window's own).
LResult windowCallProc(WindowSystemState& ws, WindowHandle window, uint32_t message, WParam wParam,
                       LParam lParam) {
    // The lock covers only the lookup and the copy of the procedure's address. The procedure runs
    // unlocked, so it may itself send, post or retrieve messages, and a slow one does not block
    // other threads.
    WindowProc proc = nullptr;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        // The window can be gone by the time a sent message is served; the sender then gets 0 as
        // its answer.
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
    // Takes one record per round and looks at the queue afresh, because the procedure it runs may
    // retrieve messages itself, or let other threads send more, before it returns.
    for (;;) {
        SentRecord* record = nullptr;
        {
            MutexLock hold(queue->mutex);
            if (queue->sent.empty()) {
                return;
            }
            record = queue->sent.front();
            queue->sent.pop_front();
            // Set under the same lock as the removal, so a sender that times out sees either a
            // record still in the list, which it can withdraw, or a taken one, which it must leave
            // to this thread.
            record->taken = true;
        }
        LResult result = windowCallProc(ws, record->window, record->message, record->wParam, record->lParam);
        bool abandoned = false;
        {
            // Result, done flag and wake-up are published in one locked step. Once the lock is
            // released, a waiting sender may close doneFd and delete the record, so the write must
            // come before that.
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
        // Tests the local copy, since a record that was not abandoned may already have been
        // deleted by its sender. An abandoned one has no other owner left and is freed here.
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
    // The record lives on the heap rather than the sender's stack because the sender may time out
    // and return while the other thread still works with it.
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
    // Brings the target out of windowWaitForInput; its retrieve loop then starts again with
    // windowServeSentMessages.
    windowWake(queue);
    uint64_t start = windowNowMilliseconds();
    // Loops only when a signal interrupts the poll, and works out the remaining time anew on each
    // round: with a limit of 10000 and a signal after 3000 ms, the second poll waits 7000. An
    // infinite timeout keeps wait at -1, which poll takes as no limit.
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
        // The record's flags, not poll's result, decide the outcome. An answer that arrives after
        // the poll timed out but before this lock is taken still counts.
        MutexLock hold(queue->mutex);
        if (record->done) {
            answered = true;
            *result = record->result;
        } else if (!record->taken) {
            // Nobody has started on the record, so it is withdrawn from the list. Left there, it
            // would be served later through a pointer to freed memory.
            for (auto it = queue->sent.begin(); it != queue->sent.end(); ++it) {
                if (*it == record) {
                    queue->sent.erase(it);
                    break;
                }
            }
        } else {
            // The other thread is running the procedure now: it frees the record when it is done.
            record->abandoned = true;
            // Ownership passes to the serving thread, which reads abandoned under this same lock.
            // Exactly one side closes doneFd and deletes the record.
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

// The native event waiting and reading of the thread that opened the window system.
void windowPumpNative(WindowSystemState& ws) {
    // On any thread other than the one that owns the back end this does nothing; such threads get
    // their input as messages posted to their queues.
    if (ws.backend != nullptr && ws.backendThread == currentThreadId()) {
        ws.backend->readEvents();
    }
}

// Applies one key message to the thread's key table: bit 0x80 is held, bit 0x01 is the toggle.
// From 0x00 a press gives 0x81, a repeat leaves 0x81, the release gives 0x01, and the next press
// and release give 0x80 and 0x00. windowTakePosted calls it with the queue locked.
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
    // The message's own code is updated first, then for Shift, Control and Alt the left or right
    // code as well, so both VK_SHIFT and VK_LSHIFT can be queried. Shift's side comes from the
    // scan code, that of the other two from the extended bit.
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
                // Key state moves only when a message is really removed. Peeking at the same
                // key-down twice therefore cannot toggle a key, and getKeyState matches the
                // messages the thread has taken so far.
                windowUpdateKeyState(queue, *out);
            }
            return true;
        }
    }
    return false;
}

// Paint messages are not stored in the queue: one is made up on the spot for a window of this
// thread marked invalid. Nothing here clears the mark, so the same window yields WM_PAINT on each
// call until it is validated elsewhere.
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

// Sleeps until something may have arrived and reports nothing back; windowRetrieve simply runs its
// whole round again. A post made just before the poll is not lost, because it leaves the wake
// counter above zero and poll returns at once.
void windowWaitForInput(WindowSystemState& ws, ThreadQueue* queue) {
    pollfd entries[3];
    int count = 0;
    // The wake descriptor stays at index 0, which the check after the poll relies on; the other
    // two entries are present only on the threads that serve them.
    entries[count++] = pollfd{queue->wakeFd, POLLIN, 0};
    if (ws.backend != nullptr && ws.backendThread == currentThreadId()) {
        // Requests still buffered in the back end go out before the thread sleeps; otherwise they
        // could sit there for the whole wait.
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
        // One read resets the eventfd counter to zero, so five wake-ups before it cost one round,
        // not five.
        ssize_t got = ::read(queue->wakeFd, &value, sizeof(value));
        (void)got;
    }
}

// The loop behind getMessage, peekMessage and waitMessage. Each round answers sent messages, reads
// native and desktop input, then offers posted messages, the quit request and paint, in that
// order. False comes back only when wait is false and nothing was found.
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
        // Answers what other threads sent while native input and the desktop channel were being
        // handled, before a posted message is handed out.
        windowServeSentMessages(ws, queue);
        if (windowTakePosted(ws, queue, window, minFilter, maxFilter, remove, out)) {
            return true;
        }
        {
            // Looked at only after no posted message matched, so messages posted before the quit
            // request are delivered first. The filters are not applied to WM_QUIT, and a peek
            // without removal leaves the request in place.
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
        // Paint comes last, so pending input and posted work are handled before redrawing.
        if (windowFindPaint(ws, queue->thread, window, minFilter, maxFilter, out)) {
            return true;
        }
        if (!wait) {
            return false;
        }
        windowWaitForInput(ws, queue);
    }
}

// Fallback for key-downs whose character is unknown (0): maps the virtual key by a US layout,
// using this thread's key table. 0 means the key produces no character.
uint32_t windowCharacterForKey(ThreadQueue* queue, uint32_t vk) {
    bool shift = (queue->keyState[VK_SHIFT] & 0x80) != 0;
    bool control = (queue->keyState[VK_CONTROL] & 0x80) != 0;
    bool caps = (queue->keyState[VK_CAPITAL] & 0x01) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Control with a letter gives the control codes 1 to 26: Ctrl+C is 0x43 - 0x41 + 1 = 3.
        if (control) {
            return vk - 'A' + 1;
        }
        // Shift and Caps Lock cancel each other: either one alone gives the capital, both together
        // the small letter.
        return (shift != caps) ? vk : vk - 'A' + 'a';
    }
    if (control) {
        return 0;
    }
    if (vk >= '0' && vk <= '9') {
        // Indexed by the digit, so the string starts with the shifted 0: Shift+2 picks index 2,
        // '@'.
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

} // namespace

// Dividing by a million turns nanosecond ticks into milliseconds. The 32-bit result wraps to 0
// after about 49.7 days.
uint32_t windowNowMilliseconds() {
    return static_cast<uint32_t>(getHighResolutionTicks() / 1000000u);
}

// The queue of a thread, made on first use. The caller holds the lock.
ThreadQueue* windowQueueFor(WindowSystemState& ws, ThreadId thread) {
    auto found = ws.queues.find(thread);
    if (found != ws.queues.end()) {
        return found->second;
    }
    ThreadQueue* queue = VIREO_NEW(ThreadQueue, kWindowLabel);
    queue->thread = thread;
    // Non-blocking, so the read in windowWaitForInput returns at once even if the counter is
    // already zero.
    queue->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ws.queues.emplace(thread, queue);
    return queue;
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
        // The system lock alone is not enough here: translateMessage changes the posted list while
        // holding only the queue's lock.
        MutexLock hold(queue->mutex);
        queue->posted.push_back(message);
    }
    windowWake(queue);
}

// Stamps the message with the current time and cursor. The character stays 0 (unknown), so a
// key-down made this way goes through translateMessage's own key mapping.
Message windowMakeMessage(WindowSystemState& ws, WindowHandle window, uint32_t message, WParam wParam,
                          LParam lParam) {
    return Message{window, message, wParam, lParam, windowNowMilliseconds(), ws.cursor, 0};
}

void windowPostToWindow(WindowSystemState& ws, WindowRecord& record, uint32_t message, WParam wParam,
                        LParam lParam) {
    windowPostLocked(ws, record.thread, windowMakeMessage(ws, record.handle, message, wParam, lParam));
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
        // Only the lookup is locked. The thread id and a copy of the proxy record are carried out
        // of the block, so no send waits for an answer with the system lock held.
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
    // Runs the procedure directly, past any posted messages, and the timeout plays no part.
    // Queuing it instead would leave the thread waiting for itself.
    if (thread == currentThreadId()) {
        *result = windowCallProc(ws, window, message, wParam, lParam);
        return true;
    }
    return windowSendToOtherThread(ws, thread, window, message, wParam, lParam, timeoutMilliseconds, result);
}

// Waits without limit for a window of this process and at most ten seconds for one of another. A
// failed lookup or unanswered in-process send returns 0, which looks the same as a procedure's
// answer of 0.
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
    // With no window the message goes to the calling thread's own queue with hwnd 0;
    // dispatchMessage ignores such messages, so the thread's loop has to handle them itself.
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

// Sets a flag instead of queuing a message, so windowRetrieve can hold WM_QUIT back behind posted
// messages. A second call before it is retrieved just replaces the exit code.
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

// Does not wait for input, yet it still runs window procedures for messages sent by other threads,
// even when it returns false.
bool peekMessage(Message* message, WindowHandle window, uint32_t minFilter, uint32_t maxFilter,
                 uint32_t removeFlags) {
    if (message == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return windowRetrieve(message, window, minFilter, maxFilter, (removeFlags & PM_REMOVE) != 0, false);
}

// Returns 1 for a message, 0 for WM_QUIT and -1 for a bad argument, so a loop that tests only for
// non-zero would keep running on errors.
int getMessage(Message* message, WindowHandle window, uint32_t minFilter, uint32_t maxFilter) {
    if (message == nullptr || (window != 0 && window != kThreadMessagesOnly && !isWindow(window))) {
        setLastError(message == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    windowRetrieve(message, window, minFilter, maxFilter, true, true);
    return message->message == WM_QUIT ? 0 : 1;
}

// Returns once any message is available but takes none, so the next getMessage or peekMessage
// still finds it.
void waitMessage() {
    Message ignored;
    windowRetrieve(&ignored, 0, 0, 0, false, true);
}

// Turns a key-down into a character message and leaves the key message itself untouched. True
// means it was a key message, even if no character came of it.
bool translateMessage(const Message& message) {
    bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    bool keyUp = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
    if (!keyDown) {
        return keyUp;
    }
    WindowSystemState& ws = windowSystem();
    ThreadQueue* queue = windowCurrentQueue(ws);
    // The character read by the back end wins, as it follows the user's real layout; the built-in
    // table serves only when it is 0.
    uint32_t character = message.character;
    if (character == 0) {
        character = windowCharacterForKey(queue, static_cast<uint32_t>(message.wParam & 0xFF));
    }
    if (character == 0 || character == kKeyNoCharacter || character > 0x10FFFF) {
        return true;
    }
    // The copy keeps the key's window, lParam, time and cursor. It goes to the front of the queue
    // so that the character is retrieved before later keys already waiting there.
    Message made = message;
    made.message = message.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    made.character = 0;
    MutexLock hold(queue->mutex);
    if (character > 0xFFFF) {
        // Two messages, the high surrogate first.
        uint32_t value = character - 0x10000;
        made.wParam = 0xDC00 + (value & 0x3FF);
        // The low half is pushed first because each push_front goes ahead of the last. U+1F600
        // gives the value 0xF600, so 0xDE00 is pushed, then 0xD83D, and they are retrieved as
        // 0xD83D, 0xDE00.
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
        // A procedure runs only on the thread that owns its window, so a message carried over to
        // another thread is refused here.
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
    // A held key sets the top bit, which makes the result negative: state 0x81 becomes 0x8001, or
    // -32767. Bit 0 is the toggle, as for Caps Lock.
    return static_cast<int16_t>(((state & 0x80) != 0 ? 0x8000 : 0) | (state & 0x01));
}

} // namespace vireo::host
