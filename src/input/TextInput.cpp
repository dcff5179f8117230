// Text input through the input method, and the typed units' way into the input string.

#include "input/TextInput.h"

#include "core/containers/DynamicArray.h"
#include "host/CodePageConversion.h"
#include "host/InputMethod.h"
#include "host/Window.h"
#include "input/InputManager.h"
#include "input/WindowMessageInput.h"
#include "system/UnicodeConversion.h"

namespace vireo {

namespace {

// Turns typed UTF-16 units and input-method messages into UTF-8 text for the input manager. Units
// enter through appendUtf16CharToInputString, which joins surrogate pairs across calls by way of
// g_pendingLeadingSurrogate, so they have to arrive in typing order. handleImeComposition first
// brings the window's input context into line with what the input manager wants and then works on
// the message. Text committed by a click or finished by the input method goes through
// textDeliverUnits to both the event queue and the input string.
constexpr MemoryLabel kTextInputLabel = kMemLabelTemp;

// A leading surrogate typed last, waiting for its partner; 0 for none.
uint16_t g_pendingLeadingSurrogate = 0;

bool textIsLeadingSurrogate(uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool textIsTrailingSurrogate(uint16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Converts the units (one character) into a zeroed 5-byte buffer and appends the bytes up to the first
// zero byte.
void textAppendUnits(InputManager& input, const char16_t* units, int count) {
    // Four bytes hold the longest UTF-8 character, and the fifth is not offered to the conversion,
    // so it stays zero. U+1F600 fills all four (F0 9F 98 80); a unit of 0 gives a length of 0. A
    // failed conversion appends nothing.
    char buffer[5] = {};
    if (host::wideCharToMultiByte(host::CP_UTF8, 0, units, count, buffer, 4) != 0) {
        size_t length = 0;
        while (length < 4 && buffer[length] != 0) {
            ++length;
        }
        input.appendTypedText(buffer, length);
    }
}

// Reads the context's text of the index as UTF-16 units; false when there is none.
bool textReadComposition(host::InputContext context, uint32_t index, DynamicArray<char16_t>& units) {
    if (context == 0) {
        return false;
    }
    // Called without a buffer, this asks for the size in bytes, not units: 6 bytes make 3 units.
    // Zero means an empty text and a negative value an error; both count as no text.
    int32_t bytes = host::immGetCompositionString(context, index, nullptr, 0);
    if (bytes <= 0) {
        return false;
    }
    units.resize(static_cast<size_t>(bytes) / sizeof(char16_t));
    if (units.empty()) {
        return false;
    }
    int32_t got = host::immGetCompositionString(context, index, units.data(),
                                                static_cast<uint32_t>(units.size() * sizeof(char16_t)));
    if (got <= 0) {
        return false;
    }
    // The second call tells how many bytes it copied, so the array is cut to that and no unfilled
    // unit is delivered.
    units.resize(static_cast<size_t>(got) / sizeof(char16_t));
    return !units.empty();
}

// Each unit as a character event and into the input string, in order.
void textDeliverUnits(host::WindowHandle window, const DynamicArray<char16_t>& units) {
    for (char16_t unit : units) {
        // This event does not pass through handleInputWindowMessage, whose WM_CHAR case does the
        // appending for typed characters, so the unit has to be appended here as well.
        dispatchInputEvent(window, host::WM_CHAR, unit, 0);
        appendUtf16CharToInputString(unit);
    }
}

} // namespace

void appendUtf16CharToInputString(uint16_t unit) {
    InputManager* input = getInputManager();
    if (input == nullptr) {
        return;
    }
    const char16_t replacement = 0xFFFD;
    // A waiting surrogate is settled before the new unit is looked at. D83D then DE00 is converted
    // as one character; D83D then 0041 gives U+FFFD and falls through to append "A"; D83D twice
    // gives one U+FFFD and leaves the second one waiting.
    if (g_pendingLeadingSurrogate != 0) {
        char16_t pair[2] = {g_pendingLeadingSurrogate, unit};
        g_pendingLeadingSurrogate = 0;
        if (textIsTrailingSurrogate(unit)) {
            textAppendUnits(*input, pair, 2);
            return;
        }
        textAppendUnits(*input, &replacement, 1);
    }
    if (textIsLeadingSurrogate(unit)) {
        g_pendingLeadingSurrogate = unit;
        return;
    }
    char16_t single = textIsTrailingSurrogate(unit) ? replacement : unit;
    textAppendUnits(*input, &single, 1);
}

void resetTypedTextPairing() {
    g_pendingLeadingSurrogate = 0;
}

// *handled is set to true here but not cleared, so the caller has to start it at false. Clicks and
// the end of a composition leave it alone, which lets the usual processing follow.
host::LResult handleImeComposition(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                   host::LParam lParam, bool* handled) {
    host::InputContext context = host::immGetContext(window);
    InputManager* input = getInputManager();
    if (input == nullptr) {
        if (context != 0) {
            host::immReleaseContext(window, context);
        }
        return 0;
    }
    // The context is checked again at each message, so a change in what the input manager wants
    // takes effect with the next one. A detached context is released first and set to 0, which
    // keeps the code below from using it or releasing it twice.
    bool wanted = input->wantsImeComposition();
    if (!wanted && context != 0) {
        host::immReleaseContext(window, context);
        host::immAssociateContext(window, 0);
        context = 0;
    } else if (wanted && context == 0) {
        host::immAssociateContextEx(window, 0, host::IACE_DEFAULT);
        context = host::immGetContext(window);
    }

    bool answered = false;
    host::LResult result = 0;
    switch (message) {
    case host::WM_LBUTTONDOWN:
    case host::WM_RBUTTONDOWN:
    case host::WM_MBUTTONDOWN: {
        // A click commits the composition: its units become characters, the input method closes and the
        // composition is cleared; the click itself goes on.
        DynamicArray<char16_t> units(kTextInputLabel);
        // The units have to be read before the composition is cleared below, since clearing
        // discards them.
        if (textReadComposition(context, host::GCS_COMPSTR, units)) {
            textDeliverUnits(window, units);
        }
        if (context != 0) {
            host::immSetOpenStatus(context, false);
            const char16_t empty[1] = {0};
            host::immSetCompositionString(context, host::SCS_SETSTR, empty, 0, empty, 0);
        }
        break;
    }
    case host::WM_IME_STARTCOMPOSITION:
        // Answering keeps the default processing from opening the system's own composition window.
        answered = true;
        break;
    case host::WM_IME_ENDCOMPOSITION:
        input->setImeCompositionText(std::string_view());
        break;
    case host::WM_IME_COMPOSITION: {
        DynamicArray<char16_t> units(kTextInputLabel);
        if (textReadComposition(context, host::GCS_COMPSTR, units)) {
            String text;
            if (utf16ArrayToString(units.data(), units.size(), text)) {
                input->setImeCompositionText(std::string_view(text.c_str(), text.size()));
            }
        }
        // The lParam bits tell which strings the message carries. The result is delivered here and
        // the message answered, because the default processing would otherwise send the same
        // result again as character messages.
        if ((static_cast<uint32_t>(lParam) & host::GCS_RESULTSTR) != 0) {
            DynamicArray<char16_t> result(kTextInputLabel);
            if (textReadComposition(context, host::GCS_RESULTSTR, result)) {
                textDeliverUnits(window, result);
            }
        }
        answered = true;
        break;
    }
    case host::WM_IME_NOTIFY: {
        if (wParam == host::IMN_SETCONVERSIONMODE) {
            uint32_t conversion = 0;
            uint32_t sentence = 0;
            // An unreadable status leaves the flag as it was.
            if (context != 0 && host::immGetConversionStatus(context, &conversion, &sentence)) {
                input->imeNativeMode = (conversion & host::IME_CMODE_NATIVE) != 0;
            }
        }
        const InputShellServices& services = getInputShellServices();
        // In full screen the candidate list notices are answered, which withholds them from the
        // default processing. Without an isFullScreen service the window counts as not full
        // screen.
        bool fullScreen = services.isFullScreen != nullptr && services.isFullScreen();
        if (fullScreen && (wParam == host::IMN_CHANGECANDIDATE || wParam == host::IMN_CLOSECANDIDATE ||
                           wParam == host::IMN_OPENCANDIDATE)) {
            answered = true;
        }
        break;
    }
    case host::WM_IME_REQUEST:
        if (wParam == host::IMR_QUERYCHARPOSITION && lParam != 0) {
            auto* position = reinterpret_cast<host::ImeCharPosition*>(lParam);
            // Without the window's rectangle the corner is the screen's origin.
            host::WindowRect rect{0, 0, 0, 0};
            host::getWindowRect(window, &rect);
            // The answer is in screen coordinates. With the cursor at (100, 50) and the window's
            // corner at (200, 300) the point is (300, 380), the last 30 being
            // kImeCandidateOffsetY.
            position->pt.x = static_cast<int32_t>(input->imeCursorPosition.x) + rect.left;
            position->pt.y =
                static_cast<int32_t>(input->imeCursorPosition.y) + rect.top + kImeCandidateOffsetY;
            result = 1;
            answered = true;
        }
        break;
    default:
        break;
    }
    if (context != 0) {
        host::immReleaseContext(window, context);
    }
    if (answered && handled != nullptr) {
        *handled = true;
    }
    return result;
}

} // namespace vireo
