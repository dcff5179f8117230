// The host's window system on its headless back end: classes, window creation and destruction, the
// message queue's order and filters, key translation, sends across threads, window data and states.

#include "core/threads/Semaphore.h"
#include "core/threads/Thread.h"
#include "host/HostErrors.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace vireo {

using namespace host;

namespace {

// One call of the window procedure. Where lParam carried a pointer it is kept as a number, and
// nothing follows it after the call.
struct WindowTestRecord {
    WindowHandle window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
};

// Calls of all windows in order of arrival. There is no lock, because the procedure runs on the
// window's own thread even for sends from elsewhere. SetUp empties the log, and tests clear it
// again to drop what creation left there.
std::vector<WindowTestRecord> g_windowTestLog;
// Answers the procedure gives, by message (set per test).
LResult g_windowTestNcCreateAnswer = 1;
// 0 lets creation go on, while -1 makes it fail after the window has already been set up.
LResult g_windowTestCreateAnswer = 0;
// Used for both width and height of the smallest tracking size.
int32_t g_windowTestMinTrack = 0;
// The pointer given to createWindow, as it arrived with the latest WM_CREATE.
void* g_windowTestCreateParam = nullptr;

// Logs the call before answering it, so messages sent from inside the default procedure, such as
// those that follow WM_CLOSE, come after it in the log.
LResult windowTestProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    g_windowTestLog.push_back({window, message, wParam, lParam});
    switch (message) {
    case WM_NCCREATE:
        return g_windowTestNcCreateAnswer;
    case WM_CREATE:
        g_windowTestCreateParam = reinterpret_cast<CreateStruct*>(lParam)->lpCreateParams;
        return g_windowTestCreateAnswer;
    case WM_GETMINMAXINFO:
        reinterpret_cast<MinMaxInfo*>(lParam)->ptMinTrackSize =
            WindowPoint{g_windowTestMinTrack, g_windowTestMinTrack};
        return 0;
    // The answer depends on wParam, so a sender can tell that the procedure really ran: 21 gives
    // 42.
    case WM_USER + 1:
        return static_cast<LResult>(wParam * 2);
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}

// Picks the messages of one window in the order they arrived; 0 takes those of all windows, which
// helps when creation failed and gave no handle.
std::vector<uint32_t> windowTestMessages(WindowHandle window) {
    std::vector<uint32_t> out;
    for (const WindowTestRecord& record : g_windowTestLog) {
        if (window == 0 || record.window == window) {
            out.push_back(record.message);
        }
    }
    return out;
}

} // namespace

class WindowSystemTestFixture : public testing::Test {
protected:
    void SetUp() override {
        // A scratch runtime folder: windows are offered to other processes there.
        m_runtime.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        ASSERT_TRUE(openWindowSystem(WindowSystemKind::Headless));
        // These globals outlive a test, so each one has to start from answers that let creation
        // succeed.
        g_windowTestLog.clear();
        g_windowTestNcCreateAnswer = 1;
        g_windowTestCreateAnswer = 0;
        g_windowTestMinTrack = 0;
        WindowClass windowClass{};
        windowClass.style = CS_DBLCLKS;
        windowClass.wndProc = &windowTestProc;
        // Room for two 8-byte values, at offsets 0 and 8. The window data test counts on this
        // size.
        windowClass.cbWndExtra = 16;
        windowClass.lpszClassName = u"WindowTestClass";
        m_atom = registerClass(windowClass);
        ASSERT_NE(m_atom, 0);
    }
    // Closing has to put the kind back to Automatic, so that the next test opens the system from a
    // known state.
    void TearDown() override {
        closeWindowSystem();
        EXPECT_EQ(getWindowSystemKind(), WindowSystemKind::Automatic);
    }

    // The 300 by 200 size is checked again when a window is restored. Without WS_VISIBLE in the
    // style the window starts hidden.
    WindowHandle makeWindow(uint32_t style = 0, WindowHandle parent = 0) {
        return createWindow(0, u"WindowTestClass", u"Title", style, 10, 20, 300, 200, parent, 0, 0, nullptr);
    }
    // Every message waiting for the thread, retrieved (and dispatched) in order.
    std::vector<uint32_t> drain(bool dispatch = false) {
        std::vector<uint32_t> out;
        Message message;
        while (peekMessage(&message, 0, 0, 0, PM_REMOVE)) {
            out.push_back(message.message);
            // Stops at the quit message, so anything that would come after it stays waiting.
            if (message.message == WM_QUIT) {
                break;
            }
            if (dispatch) {
                dispatchMessage(message);
            } else if (message.message == WM_PAINT) {
                // WM_PAINT keeps coming while the window is invalid, so the loop would not end
                // unless the area is validated here. When dispatching, the default procedure does
                // it.
                validateRect(message.hwnd, nullptr);
            }
        }
        return out;
    }

    // Declared before m_runtime so that the folder is made first and removed last. m_runtime is
    // optional because it is filled in SetUp.
    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_runtime;
    uint16_t m_atom = 0;
};

TEST_F(WindowSystemTestFixture, CreationSendsTheCreationMessagesInOrderAndPassesTheParameter) {
    int parameter = 7;
    // Smaller than the default 640 by 480, so asking for the limits must not change the size.
    g_windowTestMinTrack = 128;
    // The class is named by its atom here instead of its text, and the default position and size
    // are left to the window system.
    WindowHandle window = createWindow(0, makeIntAtom(m_atom), u"Title", 0, CW_USEDEFAULT, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, 0, &parameter);
    ASSERT_NE(window, 0u);
    // The size limits are asked for before WM_NCCREATE, so a procedure has to cope with that
    // message before it has set anything up.
    EXPECT_EQ(windowTestMessages(window),
              (std::vector<uint32_t>{WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(g_windowTestCreateParam, &parameter);
    WindowRect rect{};
    ASSERT_TRUE(getWindowRect(window, &rect));
    EXPECT_EQ(rect.right - rect.left, 640) << "the default size";
    EXPECT_EQ(rect.bottom - rect.top, 480);
    // The fourth message in the list above, WM_SIZE.
    const WindowTestRecord& size = g_windowTestLog[3];
    EXPECT_EQ(size.wParam, SIZE_RESTORED);
    EXPECT_EQ(size.lParam, makeLParam(640, 480));
    EXPECT_FALSE(isWindowVisible(window)) << "without WS_VISIBLE";
    char16_t title[16];
    // The returned length leaves out the terminator: 5 for "Title".
    EXPECT_EQ(getWindowText(window, title, 16), 5);
    EXPECT_EQ(std::u16string(title), u"Title");
}

TEST_F(WindowSystemTestFixture, RefusedCreationLeavesNoWindow) {
    g_windowTestCreateAnswer = -1;
    EXPECT_EQ(makeWindow(), 0u);
    std::vector<uint32_t> seen = windowTestMessages(0);
    ASSERT_GE(seen.size(), 2u);
    // Looks at the end of the log only, as the messages before the refusal are not the point here.
    EXPECT_EQ(seen[seen.size() - 2], WM_DESTROY) << "a window refused in WM_CREATE is destroyed";
    EXPECT_EQ(seen.back(), WM_NCDESTROY);
    // The creating call returned 0, so the log is the one place where the refused window's handle
    // can be found.
    WindowHandle refused = g_windowTestLog.back().window;
    EXPECT_FALSE(isWindow(refused));
    EXPECT_TRUE(unregisterClass(u"WindowTestClass", 0)) << "no window of the class is left";

    g_windowTestLog.clear();
    g_windowTestCreateAnswer = 0;
    g_windowTestNcCreateAnswer = 0;
    // The first half removed the class to prove that no window was left, so it has to be
    // registered again.
    WindowClass again{};
    again.wndProc = &windowTestProc;
    again.lpszClassName = u"WindowTestClass";
    ASSERT_NE(registerClass(again), 0);
    EXPECT_EQ(makeWindow(), 0u);
    EXPECT_EQ(windowTestMessages(0), (std::vector<uint32_t>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCDESTROY}))
        << "a window refused in WM_NCCREATE never hears WM_CREATE";
}

TEST_F(WindowSystemTestFixture, ClassAndWindowErrorsSetTheLastError) {
    WindowClass same{};
    same.wndProc = &windowTestProc;
    same.lpszClassName = u"windowtestclass";
    EXPECT_EQ(registerClass(same), 0) << "class names ignore ASCII case";
    EXPECT_EQ(getLastError(), ERROR_CLASS_ALREADY_EXISTS);
    same.lpszClassName = u"Other";
    // Far more extra bytes than a class may ask for. The name is new, so the size is what gets
    // refused.
    same.cbWndExtra = 5000;
    EXPECT_EQ(registerClass(same), 0);
    EXPECT_EQ(getLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_EQ(createWindow(0, u"NoSuchClass", nullptr, 0, 0, 0, 10, 10, 0, 0, 0, nullptr), 0u);
    EXPECT_EQ(getLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // A child style without a parent is one error, and a parent handle that names no window is
    // another; each has its own code.
    EXPECT_EQ(makeWindow(WS_CHILD), 0u);
    EXPECT_EQ(getLastError(), ERROR_TLW_WITH_WSCHILD);
    EXPECT_EQ(makeWindow(0, 0xDEAD0), 0u);
    EXPECT_EQ(getLastError(), ERROR_INVALID_WINDOW_HANDLE);

    WindowHandle window = makeWindow();
    ASSERT_NE(window, 0u);
    // A class cannot go while one of its windows lives. The same call succeeds once the window is
    // destroyed.
    EXPECT_FALSE(unregisterClass(u"WindowTestClass", 0));
    EXPECT_EQ(getLastError(), ERROR_CLASS_HAS_WINDOWS);
    EXPECT_TRUE(destroyWindow(window));
    EXPECT_FALSE(destroyWindow(window));
    EXPECT_EQ(getLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // The procedure would have answered 8, so 0 shows that it was not called.
    EXPECT_EQ(sendMessage(window, WM_USER + 1, 4, 0), 0) << "a dead window answers nothing";
    EXPECT_FALSE(postMessage(window, WM_USER, 0, 0));
    EXPECT_TRUE(unregisterClass(u"WindowTestClass", 0));
    EXPECT_FALSE(unregisterClass(u"WindowTestClass", 0));
    EXPECT_EQ(getLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(WindowSystemTestFixture, QueueServesPostedMessagesThenQuitThenPaint) {
    WindowHandle window = makeWindow();
    ASSERT_NE(window, 0u);
    // Made invalid before anything is posted, yet its WM_PAINT has to come after all posted
    // messages and the quit.
    invalidateRect(window, nullptr, false);
    postMessage(window, WM_USER, 1, 0);
    // Posted ahead of two more messages and still delivered behind them: quitting waits until the
    // posted messages are used up.
    postQuitMessage(3);
    postMessage(0, WM_USER + 2, 0, 0);
    postMessage(window, WM_USER + 3, 0, 0);

    Message message;
    ASSERT_TRUE(peekMessage(&message, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_USER) << "peeking without removal leaves the message";
    std::vector<uint32_t> order;
    std::vector<WParam> parameters;
    while (true) {
        // getMessage gives 0 for WM_QUIT, which ends the loop after the message has been recorded.
        int result = getMessage(&message, 0, 0, 0);
        order.push_back(message.message);
        parameters.push_back(message.wParam);
        if (result == 0) {
            break;
        }
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{WM_USER, WM_USER + 2, WM_USER + 3, WM_QUIT}));
    EXPECT_EQ(parameters.back(), 3u) << "the quit message carries the exit code";
    // WM_PAINT comes while the window stays invalid, and stops once it is validated.
    ASSERT_TRUE(peekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    ASSERT_TRUE(peekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    dispatchMessage(message); // the default procedure validates
    EXPECT_FALSE(peekMessage(&message, 0, 0, 0, PM_REMOVE));
}

TEST_F(WindowSystemTestFixture, FiltersSelectByWindowAndRange) {
    WindowHandle first = makeWindow();
    WindowHandle second = makeWindow();
    WindowHandle child = makeWindow(WS_CHILD, first);
    ASSERT_NE(child, 0u);
    // Clears what creation left, so that the four messages below are the only ones waiting.
    drain();
    postMessage(second, WM_USER, 0, 0);
    postMessage(child, WM_USER + 1, 0, 0);
    postMessage(0, WM_USER + 2, 0, 0);
    postMessage(first, WM_KEYDOWN, 'A', 0);

    Message message;
    // The child's message was posted before the one for the parent itself, so it comes first.
    ASSERT_TRUE(peekMessage(&message, first, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, child) << "a window filter takes its children's messages too";
    ASSERT_TRUE(peekMessage(&message, 0, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    ASSERT_TRUE(peekMessage(&message, static_cast<WindowHandle>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_USER + 2u) << "-1 takes thread messages only";
    // Messages for other windows do not satisfy the filter: the one for the second window is still
    // waiting and is taken next.
    EXPECT_FALSE(peekMessage(&message, first, 0, 0, PM_REMOVE));
    ASSERT_TRUE(peekMessage(&message, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, second);
    // An unknown window in the filter gives -1 at once instead of a wait that could never end. A
    // loop that just tests for nonzero would take it for a message.
    EXPECT_EQ(getMessage(&message, 0xBAD0, 0, 0), -1);
    EXPECT_EQ(getLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// The keys in before set up the keyboard state, such as a held shift. A character of 0 means that
// the back end gave none, so it is worked out from the key and that state.
struct KeyTranslationCase {
    const char* name;
    std::vector<std::pair<uint32_t, WParam>> before; // key messages retrieved first (message, virtual key)
    uint32_t message;
    WParam virtualKey;
    uint32_t character; // Message::character as a back end gives it
    std::vector<std::pair<uint32_t, WParam>> produced;
};

void PrintTo(const KeyTranslationCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowKeyTranslationTest : public WindowSystemTestFixture,
                                 public testing::WithParamInterface<KeyTranslationCase> {};

TEST_P(WindowKeyTranslationTest, KeyDownPostsItsCharacterAheadOfTheQueue) {
    const KeyTranslationCase& c = GetParam();
    WindowHandle window = makeWindow();
    drain();
    Message message;
    for (const auto& [kind, key] : c.before) {
        // Posting alone is not enough, because the keyboard state changes when a key message is
        // retrieved.
        postMessage(window, kind, key, 0);
        ASSERT_TRUE(peekMessage(&message, 0, 0, 0, PM_REMOVE));
    }
    // A marker that is already waiting when the key is translated. Characters seen before it were
    // put ahead of the queue, and it also ends the loop below.
    postMessage(window, WM_USER, 0, 0);
    // Built by hand instead of posted, so that the back end's character can be filled in.
    Message key{window, c.message, c.virtualKey, 0x001E0001, 0, WindowPoint{0, 0}, c.character};
    // Translation returns true for a key message even if it yields no character, as with an arrow
    // or a key going up.
    bool isKey = c.message >= WM_KEYDOWN && c.message <= WM_SYSKEYUP;
    EXPECT_EQ(translateMessage(key), isKey);
    std::vector<std::pair<uint32_t, WParam>> seen;
    while (peekMessage(&message, 0, 0, 0, PM_REMOVE) && message.message != WM_USER) {
        seen.emplace_back(message.message, message.wParam);
        EXPECT_EQ(message.lParam, 0x001E0001) << "the character keeps the key's parameter";
    }
    EXPECT_EQ(seen, c.produced) << c.name;
}

// Caps lock is pressed and released first, so its toggle stays on while the key itself is up.
// Control with C gives 3, the letter's place in the alphabet. U+1F600 does not fit one UTF-16 unit
// and is posted as two characters: 0xF600 above 0x10000 splits into 0xD83D and 0xDE00.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeyTranslationTest,
    testing::Values(
        KeyTranslationCase{"letter", {}, WM_KEYDOWN, 'A', 0, {{WM_CHAR, 'a'}}},
        KeyTranslationCase{"shifted letter", {{WM_KEYDOWN, VK_SHIFT}}, WM_KEYDOWN, 'A', 0, {{WM_CHAR, 'A'}}},
        KeyTranslationCase{"caps lock",
                           {{WM_KEYDOWN, VK_CAPITAL}, {WM_KEYUP, VK_CAPITAL}},
                           WM_KEYDOWN,
                           'Q',
                           0,
                           {{WM_CHAR, 'Q'}}},
        KeyTranslationCase{"control letter", {{WM_KEYDOWN, VK_CONTROL}}, WM_KEYDOWN, 'C', 0, {{WM_CHAR, 3}}},
        KeyTranslationCase{"shifted digit", {{WM_KEYDOWN, VK_SHIFT}}, WM_KEYDOWN, '2', 0, {{WM_CHAR, '@'}}},
        KeyTranslationCase{"return", {}, WM_KEYDOWN, VK_RETURN, 0, {{WM_CHAR, '\r'}}},
        KeyTranslationCase{"system key", {}, WM_SYSKEYDOWN, 'F', 0, {{WM_SYSCHAR, 'f'}}},
        KeyTranslationCase{"arrow has no character", {}, WM_KEYDOWN, VK_LEFT, 0, {}},
        KeyTranslationCase{"back end character wins", {}, WM_KEYDOWN, 'E', 0xE9, {{WM_CHAR, 0xE9}}},
        KeyTranslationCase{"back end says none", {}, WM_KEYDOWN, 'E', kKeyNoCharacter, {}},
        KeyTranslationCase{
            "beyond the basic plane", {}, WM_KEYDOWN, 'E', 0x1F600, {{WM_CHAR, 0xD83D}, {WM_CHAR, 0xDE00}}},
        KeyTranslationCase{"key up", {}, WM_KEYUP, 'A', 0, {}},
        KeyTranslationCase{"not a key", {}, WM_USER + 5, 'A', 0, {}}),
    [](const testing::TestParamInfo<KeyTranslationCase>& info) {
        // Test names may hold only letters, digits and underscores, so "caps lock" becomes
        // caps_lock.
        std::string name = info.param.name;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST_F(WindowSystemTestFixture, KeyStateFollowsRetrievedKeyMessages) {
    WindowHandle window = makeWindow();
    drain();
    EXPECT_EQ(getKeyState(VK_SHIFT), 0);
    postMessage(window, WM_KEYDOWN, VK_SHIFT, 0x002A0001);
    drain();
    // The high bit tells that the key is down, the lowest bit whether it is toggled.
    EXPECT_EQ(getKeyState(VK_SHIFT) & 0x8000, 0x8000);
    EXPECT_EQ(getKeyState(VK_LSHIFT) & 0x8000, 0x8000) << "the left one, by its scan code";
    postMessage(window, WM_KEYDOWN, VK_SHIFT, 0x402A0001); // a repeat does not toggle
    // Cast from an unsigned number, so that the set top bit is not spread into the upper half of a
    // 64-bit parameter.
    postMessage(window, WM_KEYUP, VK_SHIFT, static_cast<LParam>(0xC02A0001u));
    drain();
    // The first press switched the toggle on, and neither the repeat nor the release changed it,
    // so 1 remains.
    EXPECT_EQ(getKeyState(VK_SHIFT), 1) << "up, toggled once";
    postMessage(window, WM_KEYDOWN, VK_SHIFT, 0x002A0001);
    Message message;
    ASSERT_TRUE(peekMessage(&message, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(getKeyState(VK_SHIFT), 1) << "a message that is only peeked changes nothing";
}

TEST_F(WindowSystemTestFixture, CloseDestroysTheWindowBeforeItsChildren) {
    WindowHandle parent = makeWindow();
    WindowHandle child = makeWindow(WS_CHILD, parent);
    ASSERT_NE(child, 0u);
    g_windowTestLog.clear();
    // The close is posted, so nothing happens until drain dispatches it and the default procedure
    // destroys the window.
    postMessage(parent, WM_CLOSE, 0, 0);
    drain(true);
    std::vector<std::pair<WindowHandle, uint32_t>> seen;
    for (const WindowTestRecord& record : g_windowTestLog) {
        seen.emplace_back(record.window, record.message);
    }
    // The parent hears WM_DESTROY while its child still exists, and its own WM_NCDESTROY comes
    // after the child is completely gone.
    EXPECT_EQ(seen, (std::vector<std::pair<WindowHandle, uint32_t>>{{parent, WM_CLOSE},
                                                                    {parent, WM_DESTROY},
                                                                    {child, WM_DESTROY},
                                                                    {child, WM_NCDESTROY},
                                                                    {parent, WM_NCDESTROY}}));
    EXPECT_FALSE(isWindow(parent));
    EXPECT_FALSE(isWindow(child));
}

TEST_F(WindowSystemTestFixture, SendsFromOtherThreadsRunOnTheWindowsThread) {
    WindowHandle window = makeWindow();
    drain();
    // Shared by the two threads and kept on this test's stack, so the thread has to be finished
    // before the function ends. The answers are atomic because one thread writes them and the
    // other reads them.
    struct Sender {
        WindowHandle window;
        // Signalled by this thread once it has stopped retrieving messages.
        Semaphore retrievalStopped;
        std::atomic<LResult> answer{0};
        std::atomic<bool> timedOut{false};
        std::atomic<int32_t> timeoutError{0};
    } sender;
    sender.window = window;
    Thread thread;
    thread.run(
        [](void* data) -> uint32_t {
            Sender& self = *static_cast<Sender*>(data);
            // Blocks until the window's thread retrieves messages and so runs the procedure for
            // this thread.
            self.answer = sendMessage(self.window, WM_USER + 1, 21, 0);
            // Tells the window's thread that the first send is answered, and waits until it retrieves no
            // more.
            postMessage(self.window, WM_USER + 2, 0, 0);
            // Without this wait the window's thread might still be inside getMessage and answer
            // the second send, which is meant to time out.
            self.retrievalStopped.wait();
            LResult ignored = 0;
            // A result of 0 means that no answer came within the 50 milliseconds.
            self.timedOut = !sendMessageTimeout(self.window, WM_USER + 1, 1, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                                                50, &ignored);
            // Read on the sending thread straight after the failed send, before another call can
            // change it.
            self.timeoutError = getLastError();
            return 0;
        },
        &sender, 0, -1);
    // Retrieval answers the first send (a retrieving call serves sends while it waits); the post comes after
    // it. Then the thread is left alone until its second send gives up.
    Message message;
    // WM_USER + 2 is a posted message, so it comes out here. The sends are answered inside
    // getMessage and do not show up as results.
    do {
        ASSERT_EQ(getMessage(&message, 0, 0, 0), 1);
    } while (message.message != WM_USER + 2);
    // From here until the sender has finished, this thread retrieves nothing, so the second send
    // finds nobody to answer it.
    sender.retrievalStopped.signal();
    thread.waitForExit(false);
    EXPECT_EQ(sender.answer.load(), 42);
    EXPECT_TRUE(sender.timedOut.load());
    EXPECT_EQ(sender.timeoutError.load(), ERROR_TIMEOUT);
    peekMessage(&message, 0, 0, 0, PM_NOREMOVE); // a late send that gave up is not answered
    // Just the first send may have reached the procedure. A count of 2 would mean that the
    // abandoned one was run after all.
    size_t calls = 0;
    for (const WindowTestRecord& record : g_windowTestLog) {
        calls += record.message == WM_USER + 1 ? 1 : 0;
    }
    EXPECT_EQ(calls, 1u);
}

TEST_F(WindowSystemTestFixture, WindowDataKeepsValuesAndRefusesOffsetsOutside) {
    WindowHandle window = makeWindow();
    // The previous value is 0, which is also what a failure returns. ERROR_SUCCESS as the last
    // error tells the two apart.
    EXPECT_EQ(setWindowLongPtr(window, 8, 1234), 0);
    EXPECT_EQ(getLastError(), ERROR_SUCCESS);
    EXPECT_EQ(setWindowLongPtr(window, 8, 99), 1234) << "the previous value";
    EXPECT_EQ(getWindowLongPtr(window, 8), 99);
    // A value takes 8 bytes, so offset 9 would end at 17, one past the extra bytes. The highest
    // offset that fits is 8.
    EXPECT_EQ(getWindowLongPtr(window, 9), 0) << "past the 16 bytes";
    EXPECT_EQ(getLastError(), ERROR_INVALID_INDEX);
    EXPECT_EQ(setWindowLongPtr(window, -100, 1), 0);
    EXPECT_EQ(getLastError(), ERROR_INVALID_INDEX);
    setWindowLongPtr(window, GWLP_USERDATA, 77);
    EXPECT_EQ(getWindowLongPtr(window, GWLP_USERDATA), 77);
    // Both flags are asked for and WS_POPUP alone is read back.
    setWindowLongPtr(window, GWL_STYLE, static_cast<intptr_t>(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(static_cast<uint32_t>(getWindowLongPtr(window, GWL_STYLE)), WS_POPUP)
        << "visibility changes through showWindow only";
}

TEST_F(WindowSystemTestFixture, ShowingMinimisingAndRestoringSendTheirMessages) {
    WindowHandle window = makeWindow();
    drain();
    g_windowTestLog.clear();
    // The result tells whether the window was visible before the call, not whether the call
    // worked: false here, true for minimising and hiding below.
    EXPECT_FALSE(showWindow(window, SW_SHOW));
    EXPECT_TRUE(isWindowVisible(window));
    EXPECT_EQ(getForegroundWindow(), window);
    EXPECT_EQ(windowTestMessages(window), (std::vector<uint32_t>{WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(g_windowTestLog[1].wParam, makeWParam(WA_ACTIVE, 0));

    g_windowTestLog.clear();
    // Minimising also takes the activation and the focus away, and no window is in the foreground
    // afterwards.
    EXPECT_TRUE(showWindow(window, SW_MINIMIZE));
    EXPECT_TRUE(isIconic(window));
    ASSERT_EQ(windowTestMessages(window), (std::vector<uint32_t>{WM_SIZE, WM_ACTIVATE, WM_KILLFOCUS}));
    EXPECT_EQ(g_windowTestLog[0].wParam, SIZE_MINIMIZED);
    EXPECT_EQ(g_windowTestLog[1].wParam, makeWParam(WA_INACTIVE, 1)) << "the high word tells minimised";
    EXPECT_EQ(getForegroundWindow(), 0u);

    g_windowTestLog.clear();
    showWindow(window, SW_RESTORE);
    EXPECT_FALSE(isIconic(window));
    ASSERT_EQ(windowTestMessages(window), (std::vector<uint32_t>{WM_SIZE, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(g_windowTestLog[0].wParam, SIZE_RESTORED);
    // Restoring reports the size the window had before it was minimised, the 300 by 200 from
    // makeWindow.
    EXPECT_EQ(g_windowTestLog[0].lParam, makeLParam(300, 200));

    g_windowTestLog.clear();
    EXPECT_TRUE(showWindow(window, SW_HIDE));
    EXPECT_FALSE(isWindowVisible(window));
    EXPECT_EQ(windowTestMessages(window), (std::vector<uint32_t>{WM_SHOWWINDOW, WM_ACTIVATE, WM_KILLFOCUS}));
}

TEST_F(WindowSystemTestFixture, ForegroundMovesBetweenWindows) {
    WindowHandle first = makeWindow();
    WindowHandle second = makeWindow();
    setForegroundWindow(first);
    g_windowTestLog.clear();
    setForegroundWindow(second);
    std::vector<std::pair<WindowHandle, uint32_t>> seen;
    for (const WindowTestRecord& record : g_windowTestLog) {
        seen.emplace_back(record.window, record.message);
    }
    // The old window hears of both losses before the new one hears that it is active.
    EXPECT_EQ(
        seen,
        (std::vector<std::pair<WindowHandle, uint32_t>>{
            {first, WM_ACTIVATE}, {first, WM_KILLFOCUS}, {second, WM_ACTIVATE}, {second, WM_SETFOCUS}}));
    // The parameter of WM_ACTIVATE names the other window: the one taking over for the loser, and
    // the one giving way for the winner.
    EXPECT_EQ(static_cast<WindowHandle>(g_windowTestLog[0].lParam), second);
    EXPECT_EQ(static_cast<WindowHandle>(g_windowTestLog[2].lParam), first);
    g_windowTestLog.clear();
    destroyWindow(second);
    EXPECT_EQ(windowTestMessages(second),
              (std::vector<uint32_t>{WM_ACTIVATE, WM_KILLFOCUS, WM_DESTROY, WM_NCDESTROY}))
        << "the active window hears that it loses the activation before it goes";
    // The activation does not pass on to the first window, although that one still exists.
    EXPECT_EQ(getForegroundWindow(), 0u);
}

TEST_F(WindowSystemTestFixture, PositionChangesPassThroughTheProcedure) {
    WindowHandle window = makeWindow();
    g_windowTestLog.clear();
    ASSERT_TRUE(setWindowPos(window, HWND_TOP, 5, 6, 400, 250, SWP_NOZORDER));
    EXPECT_EQ(windowTestMessages(window),
              (std::vector<uint32_t>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
    WindowRect rect{};
    getWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 5);
    // Top 6 plus height 250. The arguments are a position and a size, while the rectangle holds
    // edges.
    EXPECT_EQ(rect.bottom, 256);
    // The client area starts at 0 and is as wide as the window, so this window has no borders.
    getClientRect(window, &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right, 400);
    g_windowTestLog.clear();
    // With both position and size held, the zeros are ignored. The two position messages still
    // come, but neither WM_MOVE nor WM_SIZE follows.
    setWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(windowTestMessages(window), (std::vector<uint32_t>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
    EXPECT_TRUE(getWindowRect(getDesktopWindow(), &rect));
    EXPECT_GT(rect.right, 0);
}

TEST_F(WindowSystemTestFixture, RegisteredMessagesShareOneNumberPerName) {
    uint32_t first = registerWindowMessage("Vireo-Test-Message");
    EXPECT_GE(first, kFirstRegisteredMessage);
    EXPECT_LE(first, kLastRegisteredMessage);
    // Gives the number of the first call again, so programs that spell a name in different case
    // still agree on the message.
    EXPECT_EQ(registerWindowMessage("vireo-test-message"), first) << "names ignore ASCII case";
    uint32_t second = registerWindowMessage("Vireo-Test-Other");
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    // 0 is the failure value, for an empty name as well as for a null one.
    EXPECT_EQ(registerWindowMessage(""), 0u);
    EXPECT_EQ(getLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(registerWindowMessage(nullptr), 0u);
}

TEST_F(WindowSystemTestFixture, EnumerationListsTopLevelWindowsAndStopsWhenAsked) {
    WindowHandle first = makeWindow();
    WindowHandle second = makeWindow();
    // A child that must not show up in the list.
    makeWindow(WS_CHILD, first);
    std::vector<WindowHandle> seen;
    // The callback captures nothing, so the vector's address travels in the parameter. Returning
    // true asks for the next window.
    auto collect = [](WindowHandle window, LParam lParam) {
        reinterpret_cast<std::vector<WindowHandle>*>(lParam)->push_back(window);
        return true;
    };
    EXPECT_TRUE(enumWindows(collect, reinterpret_cast<LParam>(&seen)));
    EXPECT_EQ(seen, (std::vector<WindowHandle>{first, second}));
    seen.clear();
    auto stop = [](WindowHandle window, LParam lParam) {
        reinterpret_cast<std::vector<WindowHandle>*>(lParam)->push_back(window);
        return false;
    };
    // Stopped after the first window, which enumWindows reports as false, so the result alone does
    // not mean an error.
    EXPECT_FALSE(enumWindows(stop, reinterpret_cast<LParam>(&seen)));
    EXPECT_EQ(seen.size(), 1u);
}

} // namespace vireo
