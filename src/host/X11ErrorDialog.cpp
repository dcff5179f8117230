// The error dialog on the X display, and the start-up error report around it.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "host/ErrorDialog.h"
#include "host/WindowMessages.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>

namespace vireo::host {

namespace {

// Shows a message in a plain Xlib window with one OK button, and falls back to the log and stderr
// when a window is not allowed or no display opens. showErrorMessageWindow uses its own display
// connection, turns the strings into Latin-1 lines, computes a fixed layout once and then blocks
// in an event loop until the dialog is closed. Drawing happens only in answer to Expose events,
// from the lines and layout held on its stack. presentStartupErrors sits on top and takes a result
// other than IDOK as the sign to use the text outputs.
constexpr MemoryLabel kDialogLabel = kMemLabelDefault;
constexpr size_t kDialogWrapColumns = 88;
constexpr int kDialogMargin = 16;
constexpr int kDialogButtonWidth = 88;
constexpr int kDialogButtonHeight = 28;
constexpr int kDialogMinWidth = 280;

// Xlib's default handler ends the process on a protocol error, which would take the message down
// with it. Xlib ignores the value returned here.
int dialogIgnoreError(Display*, XErrorEvent*) {
    return 0;
}

// UTF-8 to the Latin-1 bytes the core fonts draw; other characters become '?'.
String dialogToLatin1(const char* text) {
    String out;
    // Null is read as empty text, so title, heading and text can be passed in unchecked.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    while (*p != 0) {
        uint32_t c = *p;
        int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
        if (extra < 0) {
            out += '?';
            ++p;
            continue;
        }
        // The lead byte keeps 5, 4 or 3 value bits when 1, 2 or 3 bytes follow, and each of those
        // adds 6 more. The bytes C3 A9 give 3, then 3 << 6 | 0x29 = 0xE9, a single Latin-1 byte.
        uint32_t value = extra == 0 ? c : c & (0x3F >> extra);
        int i = 1;
        for (; i <= extra; ++i) {
            // The terminating zero is not a continuation byte either, so a sequence cut off at the
            // end of the text stops here and p never runs past the end.
            if ((p[i] & 0xC0) != 0x80) {
                break;
            }
            value = (value << 6) | (p[i] & 0x3F);
        }
        // A broken sequence becomes one '?'. Reading resumes at the byte that broke it, since that
        // byte may start a character of its own.
        if (i <= extra) {
            out += '?';
            p += i;
            continue;
        }
        p += extra + 1;
        // Line feeds stay in for dialogWrapLines to break at, and carriage returns vanish so that
        // CR LF counts as one break. XDrawString knows no tab stops, hence the four spaces.
        if (value == '\t') {
            out += "    ";
        } else if (value == '\n' ||
                   (value >= 0x20 && value != 0x7F && value <= 0xFF && !(value >= 0x80 && value < 0xA0))) {
            out += static_cast<char>(value);
        } else if (value != '\r') {
            out += '?';
        }
    }
    return out;
}

// The text as lines: broken at line feeds, long lines wrapped at spaces (or cut where there are none).
void dialogWrapLines(const String& text, DynamicArray<String>& lines) {
    size_t start = 0;
    std::string_view all = text.view();
    // The test includes the end position, so empty text still gives one empty line, and "a" with a
    // line feed after it gives "a" and an empty line.
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        std::string_view line = all.substr(start, end - start);
        while (line.size() > kDialogWrapColumns) {
            // The search includes index 88, so 88 characters followed by a space stay whole. A
            // space at index 0 does not count: cutting there would add an empty line. 100
            // characters without a space become lines of 88 and 12.
            size_t cut = line.rfind(' ', kDialogWrapColumns);
            if (cut == std::string_view::npos || cut == 0) {
                cut = kDialogWrapColumns;
            }
            lines.pushBack(String(line.substr(0, cut)));
            line = line.substr(cut);
            while (!line.empty() && line.front() == ' ') {
                line = line.substr(1);
            }
        }
        lines.pushBack(String(line));
        start = end + 1;
    }
}

struct DialogLayout {
    int width = 0;
    int height = 0;
    int lineHeight = 0;
    int ascent = 0;
    int buttonX = 0;
    int buttonY = 0;
};

void dialogDraw(Display* display, Window window, GC gc, XFontStruct* font, const DialogLayout& layout,
                const DynamicArray<String>& lines, size_t headingLines) {
    XClearWindow(display, window);
    // XDrawString places text by its baseline, so the first line starts one ascent below the
    // margin.
    int y = kDialogMargin + layout.ascent;
    for (size_t i = 0; i < lines.size(); ++i) {
        const String& line = lines[i];
        XDrawString(display, window, gc, kDialogMargin, y, line.c_str(), static_cast<int>(line.size()));
        if (i < headingLines) {
            // The heading stands out by a second pass one pixel to the right.
            XDrawString(display, window, gc, kDialogMargin + 1, y, line.c_str(),
                        static_cast<int>(line.size()));
        }
        y += layout.lineHeight;
    }
    XDrawRectangle(display, window, gc, layout.buttonX, layout.buttonY, kDialogButtonWidth,
                   kDialogButtonHeight);
    const char label[] = "OK";
    // Without a font the label is taken as two characters of 6 pixels, the same width the layout
    // assumes. It then starts (88 - 12) / 2 = 38 pixels inside the button.
    int labelWidth = font != nullptr ? XTextWidth(font, label, 2) : 12;
    XDrawString(display, window, gc, layout.buttonX + (kDialogButtonWidth - labelWidth) / 2,
                layout.buttonY + (kDialogButtonHeight + layout.ascent) / 2 - 1, label, 2);
    XFlush(display);
}

} // namespace

int showErrorMessageWindow(const char* title, const char* heading, const char* text) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    // The handler is process-wide, not per display, so the previous one is kept and put back at
    // the end.
    int (*previousHandler)(Display*, XErrorEvent*) = XSetErrorHandler(&dialogIgnoreError);
    int screen = DefaultScreen(display);
    XFontStruct* font = XLoadQueryFont(display, "fixed");
    DialogLayout layout;
    int charWidth = 6;
    if (font != nullptr) {
        layout.ascent = font->ascent;
        layout.lineHeight = font->ascent + font->descent + 2;
        charWidth = font->max_bounds.width > 0 ? font->max_bounds.width : 6;
    } else {
        layout.ascent = 10;
        layout.lineHeight = 14;
    }
    DynamicArray<String> lines(kDialogLabel);
    dialogWrapLines(dialogToLatin1(heading), lines);
    // Counted before the blank separator line goes in, so that dialogDraw emboldens the heading's
    // lines alone.
    size_t headingLines = lines.size();
    lines.pushBack(String());
    dialogWrapLines(dialogToLatin1(text), lines);
    int textWidth = 0;
    for (const String& line : lines) {
        int width = font != nullptr ? XTextWidth(font, line.c_str(), static_cast<int>(line.size()))
                                    : static_cast<int>(line.size()) * charWidth;
        textWidth = width > textWidth ? width : textWidth;
    }
    int screenWidth = DisplayWidth(display, screen);
    int screenHeight = DisplayHeight(display, screen);
    // Forty characters of 6 pixels need 240 + 32 = 272 pixels and are widened to 280. The screen
    // limit comes last and so wins over the minimum.
    layout.width = textWidth + 2 * kDialogMargin;
    layout.width = layout.width < kDialogMinWidth ? kDialogMinWidth : layout.width;
    layout.width = layout.width > screenWidth ? screenWidth : layout.width;
    // The three margins lie above the text, between text and button, and below the button. Five
    // lines of 14 pixels give 48 + 70 + 28 = 146, which puts the button at 102, 16 pixels below
    // the text.
    layout.height =
        kDialogMargin * 3 + static_cast<int>(lines.size()) * layout.lineHeight + kDialogButtonHeight;
    layout.height = layout.height > screenHeight ? screenHeight : layout.height;
    layout.buttonX = (layout.width - kDialogButtonWidth) / 2;
    layout.buttonY = layout.height - kDialogMargin - kDialogButtonHeight;

    unsigned long black = BlackPixel(display, screen);
    unsigned long white = WhitePixel(display, screen);
    Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), (screenWidth - layout.width) / 2,
                            (screenHeight - layout.height) / 2, static_cast<unsigned>(layout.width),
                            static_cast<unsigned>(layout.height), 1, black, white);
    // Selected before the window is mapped, or the first MapNotify and Expose could be missed and
    // the dialog would stay empty.
    XSelectInput(display, window, ExposureMask | KeyPressMask | ButtonPressMask | StructureNotifyMask);
    Atom wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom wmDelete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &wmDelete, 1);
    String titleText = dialogToLatin1(title);
    XStoreName(display, window, titleText.c_str());
    Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    const char* rawTitle = title != nullptr ? title : "";
    XChangeProperty(display, window, netWmName, utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(rawTitle),
                    static_cast<int>(std::strlen(rawTitle)));
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        hints->flags = PPosition | PMinSize | PMaxSize;
        hints->x = (screenWidth - layout.width) / 2;
        hints->y = (screenHeight - layout.height) / 2;
        // Equal minimum and maximum sizes ask the window manager for a fixed size, which the
        // layout relies on because it is never recomputed.
        hints->min_width = hints->max_width = layout.width;
        hints->min_height = hints->max_height = layout.height;
        XSetWMNormalHints(display, window, hints);
        XFree(hints);
    }
    GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, black);
    XSetBackground(display, gc, white);
    if (font != nullptr) {
        XSetFont(display, gc, font->fid);
    }
    XMapRaised(display, window);
    XFlush(display);

    bool open = true;
    while (open) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) {
                dialogDraw(display, window, gc, font, layout, lines, headingLines);
            }
            break;
        case MapNotify:
            // Focus can only go to a viewable window; asking for it before the map would be a
            // protocol error.
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1 && event.xbutton.x >= layout.buttonX &&
                event.xbutton.x <= layout.buttonX + kDialogButtonWidth && event.xbutton.y >= layout.buttonY &&
                event.xbutton.y <= layout.buttonY + kDialogButtonHeight) {
                open = false;
            }
            break;
        case KeyPress: {
            // Index 0 is the unshifted symbol, so the keys work whatever modifiers are held.
            KeySym symbol = XLookupKeysym(&event.xkey, 0);
            if (symbol == XK_Return || symbol == XK_KP_Enter || symbol == XK_Escape || symbol == XK_space) {
                open = false;
            }
            break;
        }
        case ClientMessage:
            if (event.xclient.message_type == wmProtocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == wmDelete) {
                open = false;
            }
            break;
        case DestroyNotify:
            open = false;
            break;
        default:
            break;
        }
    }
    XFreeGC(display, gc);
    if (font != nullptr) {
        XFreeFont(display, font);
    }
    // After a DestroyNotify the window is already gone, and the error this request then causes
    // goes to dialogIgnoreError. That handler is therefore replaced only after the connection is
    // closed.
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    XSetErrorHandler(previousHandler);
    return IDOK;
}

void presentStartupErrors(const char* title, const char* heading, const char* text, bool windowAllowed) {
    if (windowAllowed && showErrorMessageWindow(title, heading, text) == IDOK) {
        return;
    }
    // Passing null to %s is undefined, so both strings are replaced before either output uses
    // them.
    const char* safeHeading = heading != nullptr ? heading : "";
    const char* safeText = text != nullptr ? text : "";
    logPrintf("%s\n%s", safeHeading, safeText);
    std::fprintf(stderr, "%s\n%s\n", safeHeading, safeText);
    std::fflush(stderr);
}

} // namespace vireo::host
