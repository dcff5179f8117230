// The X11 back end of the host's window system: X windows for the host's windows, and X events turned
// into the window core's native calls.

#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "host/CodePageConversion.h"
#include "host/RawInput.h"
#include "host/WindowBackend.h"
#include "host/X11Keys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
#include <X11/keysym.h>

#include <cstring>
#include <mutex>

namespace vireo::host {

namespace {

// Implements the window core's back end on one Xlib connection. Calls from the core become X
// requests, while readEvents drains the event queue and handleEvent translates events into
// windowcore and raw pointer calls. Some state links the two directions: windows waiting for focus
// until they are mapped, the set of top-level windows that carry the cursor, and the extra mouse
// buttons that X state does not report. Requests are buffered by Xlib, so the methods end in a
// flush, or in a sync where the effect must be complete on return. createX11WindowBackend opens
// the connection and hands it to the object, whose destructor closes it.
constexpr MemoryLabel kX11Label = kMemLabelDefault;

// StructureNotifyMask brings the ConfigureNotify and MapNotify events, and PropertyChangeMask the
// WM_STATE changes that tell of minimizing. An event type missing here never reaches handleEvent,
// except ClientMessage, which needs no mask.
constexpr long kX11EventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | FocusChangeMask | StructureNotifyMask | ExposureMask |
                               PropertyChangeMask;

// X reports protocol errors asynchronously; the default handler would end the process. Errors of requests
// on windows that went away meanwhile are expected and ignored.
int x11IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

// The character a key produces with the current modifiers (a code point), or kKeyNoCharacter.
uint32_t x11KeyCharacter(XKeyEvent& event, KeySym& modified) {
    char text[16];
    int count = XLookupString(&event, text, sizeof(text), &modified, nullptr);
    // Symbols in this range carry the code point in their low 24 bits: 0x010020AC gives 0x20AC.
    // They are tested before the text, because XLookupString can only return Latin-1 bytes.
    if (modified >= 0x01000100 && modified <= 0x0110FFFF) {
        return static_cast<uint32_t>(modified - 0x01000000); // a symbol that names a Unicode character
    }
    if (count == 1) {
        unsigned char c = static_cast<unsigned char>(text[0]);
        if (c == 0x7F) {
            return kKeyNoCharacter; // Delete produces no character message
        }
        return c; // ASCII and Latin-1, control characters included (Ctrl+A gives 1)
    }
    return kKeyNoCharacter;
}

// X state has bits for buttons 1 to 5 only, so the two extra buttons cannot be read from it.
// Callers add m_extraButtons to the result.
uint32_t x11MouseKeys(unsigned int state) {
    uint32_t keys = 0;
    if ((state & Button1Mask) != 0) {
        keys |= MK_LBUTTON;
    }
    if ((state & Button2Mask) != 0) {
        keys |= MK_MBUTTON;
    }
    if ((state & Button3Mask) != 0) {
        keys |= MK_RBUTTON;
    }
    if ((state & ShiftMask) != 0) {
        keys |= MK_SHIFT;
    }
    if ((state & ControlMask) != 0) {
        keys |= MK_CONTROL;
    }
    return keys;
}

class X11WindowBackend final : public WindowBackend {
public:
    explicit X11WindowBackend(Display* display) : m_display(display) {
        m_screen = DefaultScreen(display);
        m_root = RootWindow(display, m_screen);
        m_wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
        m_wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        m_wmState = XInternAtom(display, "WM_STATE", False);
        m_netWmName = XInternAtom(display, "_NET_WM_NAME", False);
        m_utf8String = XInternAtom(display, "UTF8_STRING", False);
        m_netActiveWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        Bool supported = False;
        // When the server supports this, a held key sends repeated presses with a single release
        // at the end. Otherwise isRepeatRelease has to filter out the releases in between.
        m_detectableRepeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;
        m_previousErrorHandler = XSetErrorHandler(&x11IgnoreError);
    }

    // The cursor must be freed while the connection is still open. Windows and cursors that still
    // exist on the server go away when the connection closes.
    ~X11WindowBackend() override {
        if (m_blankCursor != 0) {
            XFreeCursor(m_display, m_blankCursor);
        }
        XSetErrorHandler(m_previousErrorHandler);
        XCloseDisplay(m_display);
    }

    unsigned long createNativeWindow(const NativeWindowRequest& request) override {
        XSetWindowAttributes attributes{};
        attributes.event_mask = kX11EventMask;
        // Without a background the server does not paint exposed areas first, so the old pixels
        // stay until the host draws and no flash of colour appears.
        attributes.background_pixmap = None;
        attributes.border_pixel = 0;
        Window parent = request.parentNative != 0 ? static_cast<Window>(request.parentNative) : m_root;
        Window window = XCreateWindow(m_display, parent, request.x, request.y, widthOf(request.width),
                                      widthOf(request.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWEventMask | CWBackPixmap | CWBorderPixel, &attributes);
        if (window == 0) {
            return 0;
        }
        // Title, close protocol, class and size hints are for the window manager, which deals with
        // top-level windows alone. Child windows show their parent's cursor as long as they define
        // none. The window stays unmapped until showNativeWindow.
        if (request.parentNative == 0) {
            m_topLevels.insert(window);
            Atom protocols[] = {m_wmDeleteWindow};
            XSetWMProtocols(m_display, window, protocols, 1);
            XClassHint classHint;
            char name[] = "vireo";
            char className[] = "Vireo";
            classHint.res_name = name;
            classHint.res_class = className;
            XSetClassHint(m_display, window, &classHint);
            applySizeHints(window, request.minTrackWidth, request.minTrackHeight, request.x, request.y);
            setNativeTitle(window, request.title);
            defineCursorOn(window);
        }
        XFlush(m_display);
        return window;
    }

    // Both sets forget the window first, so that later cursor changes do not touch a dead window,
    // and an id the server hands out again does not inherit a pending activation.
    void destroyNativeWindow(unsigned long native) override {
        m_topLevels.erase(native);
        m_activateOnMap.erase(native);
        XDestroyWindow(m_display, static_cast<Window>(native));
        // A destroyed window is gone when the call returns: wait for the server to have handled it, so that
        // another client (or a window made next) never sees it still there.
        XSync(m_display, False);
    }

    void setNativeTitle(unsigned long native, const char16_t* title) override {
        char text[1024];
        // The length includes the terminating zero, which is why the property takes one byte less.
        // If the conversion fails, the length of 1 leaves an empty title.
        int length = wideCharToMultiByte(CP_UTF8, 0, title, -1, text, sizeof(text));
        if (length <= 0) {
            text[0] = '\0';
            length = 1;
        }
        Window window = static_cast<Window>(native);
        XChangeProperty(m_display, window, m_netWmName, m_utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text), length - 1);
        XStoreName(m_display, window, text);
        XFlush(m_display);
    }

    void showNativeWindow(unsigned long native, bool activate) override {
        // Focus cannot be set before the window is viewable, so the wish is noted here and carried
        // out when MapNotify arrives.
        if (activate) {
            m_activateOnMap.insert(native);
        }
        XMapRaised(m_display, static_cast<Window>(native));
        XFlush(m_display);
    }

    void hideNativeWindow(unsigned long native) override {
        // Dropping the pending activation keeps a later show without activation from taking the
        // focus.
        m_activateOnMap.erase(native);
        // XWithdrawWindow also sends the root window a synthetic UnmapNotify, which tells the
        // window manager to let go of the window even if it is iconified and thus already
        // unmapped. Child windows are not managed and need only the unmap.
        if (m_topLevels.count(native) != 0) {
            XWithdrawWindow(m_display, static_cast<Window>(native), m_screen);
        } else {
            XUnmapWindow(m_display, static_cast<Window>(native));
        }
        XFlush(m_display);
    }

    void minimizeNativeWindow(unsigned long native) override {
        // This only asks the window manager. The core learns of the result when WM_STATE changes
        // and handleProperty reports it.
        XIconifyWindow(m_display, static_cast<Window>(native), m_screen);
        XFlush(m_display);
    }

    void moveNativeWindow(unsigned long native, int32_t x, int32_t y, int32_t width,
                          int32_t height) override {
        XMoveResizeWindow(m_display, static_cast<Window>(native), x, y, widthOf(width), widthOf(height));
        // A round trip: the new placement has taken effect when the call returns, for every client.
        XSync(m_display, False);
    }

    void setNativeMinimumSize(unsigned long native, int32_t width, int32_t height) override {
        applySizeHints(static_cast<Window>(native), width, height, 0, 0);
        XFlush(m_display);
    }

    void activateNativeWindow(unsigned long native) override {
        Window window = static_cast<Window>(native);
        XRaiseWindow(m_display, window);
        XWindowAttributes attributes{};
        // IsViewable means that the window and all its ancestors are mapped, the condition
        // XSetInputFocus sets. Otherwise the focus is left to the next MapNotify.
        if (XGetWindowAttributes(m_display, window, &attributes) != 0 && attributes.map_state == IsViewable) {
            XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        } else {
            m_activateOnMap.insert(native);
        }
        // A window manager activates windows on request of this message.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = m_netActiveWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // a request from an application
        event.xclient.data.l[1] = CurrentTime;
        // The message names the window but goes to the root with the substructure masks, because
        // that is where a window manager listens for requests.
        XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(m_display);
    }

    unsigned long createNativeCursor(const uint32_t* argb, int32_t width, int32_t height, int32_t hotX,
                                     int32_t hotY) override {
        int eventBase = 0;
        int errorBase = 0;
        XRenderPictFormat* format = XRenderQueryExtension(m_display, &eventBase, &errorBase)
                                        ? XRenderFindStandardFormat(m_display, PictStandardARGB32)
                                        : nullptr;
        // Without the Render extension there are no colour cursors with alpha, and the caller gets
        // 0.
        if (format == nullptr) {
            return 0;
        }
        // The Render extension takes colours premultiplied by their alpha.
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        auto* words = static_cast<uint32_t*>(VIREO_MALLOC(kX11Label, count * 4));
        for (size_t i = 0; i < count; ++i) {
            const uint32_t a = argb[i] >> 24;
            // Adding 127 rounds to the nearest value. With alpha 128, channel 255 becomes (32640 +
            // 127) / 255 = 128, so 0x80FF0000 turns into 0x80800000. Alpha 255 leaves a channel as
            // it is and alpha 0 clears it.
            const auto premultiply = [a](uint32_t channel) { return (channel * a + 127) / 255; };
            words[i] = a << 24 | premultiply((argb[i] >> 16) & 0xFF) << 16 |
                       premultiply((argb[i] >> 8) & 0xFF) << 8 | premultiply(argb[i] & 0xFF);
        }
        Pixmap pixmap =
            XCreatePixmap(m_display, m_root, static_cast<unsigned>(width), static_cast<unsigned>(height), 32);
        // A graphics context works only with drawables of its own depth, so it is made for the
        // 32-bit pixmap and not for the root window.
        GC gc = XCreateGC(m_display, pixmap, 0, nullptr);
        XImage* image = XCreateImage(m_display, DefaultVisual(m_display, m_screen), 32, ZPixmap, 0,
                                     reinterpret_cast<char*>(words), static_cast<unsigned>(width),
                                     static_cast<unsigned>(height), 32, width * 4);
        Cursor cursor = 0;
        if (image != nullptr) {
            XPutImage(m_display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
            // XDestroyImage would otherwise free the pixel block with the C library, although it
            // came from VIREO_MALLOC and is released below.
            image->data = nullptr; // the words are ours
            XDestroyImage(image);
            Picture picture = XRenderCreatePicture(m_display, pixmap, format, 0, nullptr);
            cursor = XRenderCreateCursor(m_display, picture, static_cast<unsigned>(hotX),
                                         static_cast<unsigned>(hotY));
            // The server keeps what the cursor needs, so the picture and the pixmap can go at
            // once. If no image could be made, the cursor is still 0 and the same clean-up runs.
            XRenderFreePicture(m_display, picture);
        }
        XFreeGC(m_display, gc);
        XFreePixmap(m_display, pixmap);
        VIREO_FREE(kX11Label, words);
        XFlush(m_display);
        return cursor;
    }

    void destroyNativeCursor(unsigned long cursor) override {
        // If the cursor is in use, the windows change to the blank one first. Otherwise
        // m_currentCursor would keep a freed id, and defineCursorOn would give it to the next
        // top-level window.
        if (cursor == m_currentCursor) {
            setNativeCursor(0, true);
        }
        XFreeCursor(m_display, static_cast<Cursor>(cursor));
        XFlush(m_display);
    }

    void setNativeCursor(unsigned long cursor, bool hidden) override {
        // Hiding wins over the cursor passed in. The choice is stored as well as applied, so that
        // top-level windows created later start with it.
        m_currentCursor = hidden ? blankCursor() : cursor;
        for (unsigned long window : m_topLevels) {
            defineCursorOn(window);
        }
        XFlush(m_display);
    }

    bool getScreenSize(int32_t& width, int32_t& height) override {
        width = DisplayWidth(m_display, m_screen);
        height = DisplayHeight(m_display, m_screen);
        return true;
    }

    // For waiting on input together with other descriptors. Events that Xlib has already read into
    // its queue, for instance during XSync, no longer make the descriptor readable.
    int eventDescriptor() override { return ConnectionNumber(m_display); }

    void readEvents() override {
        // XPending flushes pending requests and counts the events that can be had without waiting,
        // so XNextEvent never blocks here. Events that arrive during handling are taken in the
        // same loop.
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            handleEvent(event);
        }
    }

    void flush() override { XFlush(m_display); }

    // The connection stays the back end's own and is closed by its destructor.
    void* nativeDisplay() override { return m_display; }

private:
    // X rejects a width or height of zero as an error, so zero and negative sizes become 1.
    // Heights go through here too.
    static unsigned int widthOf(int32_t value) { return value > 0 ? static_cast<unsigned int>(value) : 1u; }

    void applySizeHints(Window window, int32_t minWidth, int32_t minHeight, int32_t x, int32_t y) {
        XSizeHints* hints = XAllocSizeHints();
        if (hints == nullptr) {
            return;
        }
        hints->flags = PPosition;
        hints->x = x;
        hints->y = y;
        // A minimum of 640 by 0 is sent as 640 by 1. If neither value is positive, PMinSize stays
        // unset, and since the whole property is replaced, an earlier minimum is lifted.
        if (minWidth > 0 || minHeight > 0) {
            hints->flags |= PMinSize;
            hints->min_width = minWidth > 0 ? minWidth : 1;
            hints->min_height = minHeight > 0 ? minHeight : 1;
        }
        XSetWMNormalHints(m_display, window, hints);
        XFree(hints);
    }

    // True when this key release is one half of an automatic repeat (the press that follows at the same
    // time is then the repeat); only needed when the server cannot report repeats as presses alone.
    bool isRepeatRelease(const XKeyEvent& release) {
        // The queue is checked first because XPeekEvent would block on an empty one.
        if (m_detectableRepeat || XEventsQueued(m_display, QueuedAfterReading) == 0) {
            return false;
        }
        XEvent next;
        XPeekEvent(m_display, &next);
        // The press is only peeked at and stays queued, so it is handled next as a further
        // key-down. A release and a press of one key with equal times, say both at 5000, are a
        // repeat; a real new press has a later time.
        return next.type == KeyPress && next.xkey.keycode == release.keycode &&
               next.xkey.time == release.time && next.xkey.window == release.window;
    }

    void handleKey(XKeyEvent& key, bool down) {
        if (!down && isRepeatRelease(key)) {
            return;
        }
        KeySym modified = NoSymbol;
        uint32_t character = x11KeyCharacter(key, modified);
        KeySym plain = XLookupKeysym(&key, 0);
        // Both symbols are needed for the keypad. Its 7 key has the plain symbol XK_KP_Home; with
        // Num Lock the modified symbol is XK_KP_7 and gives VK_NUMPAD0 + 7, without it the result
        // is VK_HOME.
        uint32_t vk = virtualKeyFromKeySymbols(plain, modified);
        if (vk == 0) {
            return;
        }
        bool extended = false;
        uint32_t scan = keyboardScanCode(key.keycode, extended);
        // Both Enter keys share VK_RETURN and differ only in the extended flag. Taking it from the
        // symbol keeps the difference even when the key code is not the usual one.
        if (vk == VK_RETURN && plain == XK_KP_Enter) {
            extended = true;
        }
        bool alt = (key.state & Mod1Mask) != 0;
        bool control = (key.state & ControlMask) != 0;
        windowcore::nativeKey(key.window, down, vk, scan, extended, alt, control, character,
                              static_cast<uint32_t>(key.time));
    }

    void handleButton(XButtonEvent& button, bool down) {
        uint32_t keys = x11MouseKeys(button.state);
        // X reports a wheel notch as a press and release of button 4 to 7, so only the press
        // counts. Buttons 4 and 5 are vertical with +1 and -1, buttons 6 and 7 horizontal with -1
        // and +1.
        if (button.button == 4 || button.button == 5 || button.button == 6 || button.button == 7) {
            if (down) {
                bool vertical = button.button <= 5;
                int32_t notches = (button.button == 4 || button.button == 7) ? 1 : -1;
                windowcore::nativeMouseWheel(button.window, vertical, notches, keys | m_extraButtons,
                                             button.x_root, button.y_root,
                                             static_cast<uint32_t>(button.time));
                nativePointerWheel(vertical, notches);
            }
            return;
        }
        int which = 0;
        uint32_t mask = 0;
        switch (button.button) {
        case Button1:
            which = 1;
            mask = MK_LBUTTON;
            break;
        case Button2:
            which = 2;
            mask = MK_MBUTTON;
            break;
        case Button3:
            which = 3;
            mask = MK_RBUTTON;
            break;
        case 8:
            which = 8;
            mask = MK_XBUTTON1;
            break;
        case 9:
            which = 9;
            mask = MK_XBUTTON2;
            break;
        default:
            return;
        }
        // The state names the buttons held before the event; the messages name them after it.
        if (which >= 8) {
            // X state never shows these two buttons, so they are remembered from press to release.
            // For the others the event's own state is corrected: a left press arrives without
            // Button1Mask and gains MK_LBUTTON, its release arrives with the mask and loses it.
            m_extraButtons = down ? (m_extraButtons | mask) : (m_extraButtons & ~mask);
        } else {
            keys = down ? (keys | mask) : (keys & ~mask);
        }
        windowcore::nativeMouseButton(button.window, which, down, button.x, button.y, keys | m_extraButtons,
                                      static_cast<uint32_t>(button.time), button.x_root, button.y_root);
    }

    void handleProperty(const XPropertyEvent& property) {
        // The window manager writes WM_STATE on the windows it manages. A deleted property holds
        // no state to read.
        if (property.atom != m_wmState || property.state != PropertyNewValue) {
            return;
        }
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, property.window, m_wmState, 0, 2, False, m_wmState, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32 && count >= 1) {
                // Xlib delivers 32-bit property items as an array of long, even where long has 64
                // bits, so the data must not be read as uint32_t. Withdrawn is passed over, since
                // a hidden window is not a minimized one.
                long state = reinterpret_cast<long*>(data)[0];
                if (state == IconicState || state == NormalState) {
                    windowcore::nativeWindowMinimized(property.window, state == IconicState);
                }
            }
            // The buffer belongs to the caller whatever its format, so it is freed outside the
            // format test.
            XFree(data);
        }
    }

    void handleEvent(XEvent& event) {
        switch (event.type) {
        case KeyPress:
        case KeyRelease:
            handleKey(event.xkey, event.type == KeyPress);
            break;
        case ButtonPress:
        case ButtonRelease:
            handleButton(event.xbutton, event.type == ButtonPress);
            break;
        case MotionNotify:
            windowcore::nativeMouseMove(event.xmotion.window, event.xmotion.x, event.xmotion.y,
                                        x11MouseKeys(event.xmotion.state) | m_extraButtons,
                                        static_cast<uint32_t>(event.xmotion.time), event.xmotion.x_root,
                                        event.xmotion.y_root);
            // The movement goes out twice: to the window under the event in window coordinates,
            // and here in root coordinates, independent of the window.
            nativePointerMoved(event.xmotion.x_root, event.xmotion.y_root);
            break;
        case FocusIn:
        case FocusOut: {
            const XFocusChangeEvent& focus = event.xfocus;
            // Grabs and the pointer's own focus changes do not move the keyboard focus between windows.
            if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab || focus.detail == NotifyPointer ||
                focus.detail == NotifyInferior) {
                break;
            }
            windowcore::nativeWindowFocus(focus.window, event.type == FocusIn);
            break;
        }
        case ConfigureNotify: {
            const XConfigureEvent& configure = event.xconfigure;
            windowcore::nativeWindowConfigured(configure.window, configure.x, configure.y, configure.width,
                                               configure.height);
            break;
        }
        case Expose:
            // One exposure can arrive as several rectangles, with count telling how many follow.
            // Waiting for the last one reports the window once.
            if (event.xexpose.count == 0) {
                windowcore::nativeWindowExposed(event.xexpose.window);
            }
            break;
        case MapNotify:
            // Erasing tests and clears the wish in one step, so a window takes the focus once for
            // each request, and windows shown without activation leave it alone.
            if (m_activateOnMap.erase(event.xmap.window) != 0) {
                XSetInputFocus(m_display, event.xmap.window, RevertToParent, CurrentTime);
            }
            break;
        case PropertyNotify:
            handleProperty(event.xproperty);
            break;
        case ClientMessage:
            if (event.xclient.message_type == m_wmProtocols && event.xclient.format == 32 &&
                static_cast<Atom>(event.xclient.data.l[0]) == m_wmDeleteWindow) {
                windowcore::nativeWindowCloseRequested(event.xclient.window);
            }
            break;
        default:
            break;
        }
    }

    Display* m_display;
    int m_screen = 0;
    Window m_root = 0;
    Atom m_wmProtocols = 0;
    Atom m_wmDeleteWindow = 0;
    Atom m_wmState = 0;
    Atom m_netWmName = 0;
    Atom m_utf8String = 0;
    Atom m_netActiveWindow = 0;
    bool m_detectableRepeat = false;
    // MK_XBUTTON1 and MK_XBUTTON2 while held, updated by handleButton alone and merged into
    // button, wheel and motion messages.
    uint32_t m_extraButtons = 0;
    int (*m_previousErrorHandler)(Display*, XErrorEvent*) = nullptr;
    // Windows created without a parent. They carry the cursor and must be withdrawn instead of
    // just unmapped.
    TreeSet<unsigned long, kX11Label> m_topLevels;
    TreeSet<unsigned long, kX11Label> m_activateOnMap;
    // The cursor the top-level windows show (0: the server's default) and the empty cursor of a hidden one.
    Cursor m_currentCursor = 0;
    Cursor m_blankCursor = 0;

    void defineCursorOn(unsigned long window) {
        if (m_currentCursor != 0) {
            XDefineCursor(m_display, static_cast<Window>(window), m_currentCursor);
        } else {
            XUndefineCursor(m_display, static_cast<Window>(window));
        }
    }

    // A cursor of one transparent pixel, made once.
    Cursor blankCursor() {
        if (m_blankCursor == 0) {
            char empty = 0;
            Pixmap bits = XCreateBitmapFromData(m_display, m_root, &empty, 1, 1);
            XColor black{};
            // The one-pixel bitmap serves as shape and as mask. Its mask bit is 0, so nothing is
            // drawn and the colour does not matter. The bitmap can be freed once the cursor
            // exists.
            m_blankCursor = XCreatePixmapCursor(m_display, bits, bits, &black, &black, 0, 0);
            XFreePixmap(m_display, bits);
        }
        return m_blankCursor;
    }
};

} // namespace

WindowBackend* createX11WindowBackend(bool report) {
    // Before the first connection: other threads may create windows while this one reads events.
    static std::once_flag threadsInitialized;
    // XInitThreads has to run before other Xlib calls to make the library's locking work, and the
    // flag keeps it to one run however many back ends are created.
    std::call_once(threadsInitialized, [] { XInitThreads(); });
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        // With report false a missing display gives null quietly, so a caller can try for a
        // display without logging an error.
        if (report) {
            VIREO_REPORT_ERROR("The X display could not be opened (is DISPLAY set to a running server?)");
        }
        return nullptr;
    }
    return VIREO_NEW(X11WindowBackend, kX11Label, display);
}

} // namespace vireo::host
