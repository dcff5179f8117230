#include "system/TextEncoding.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "host/Clipboard.h"
#include "host/CodePageConversion.h"
#include "host/HostErrors.h"
#include "host/MessageFormatter.h"
#include "system/WideString.h"

#include <climits>
#include <cstdarg>
#include <cstring>

namespace vireo {

namespace {

void textEncodingReportReplaced(const char* what) {
    String message;
    formatString(message, "%s: the text was not well-formed; the ill-formed parts became U+FFFD", what);
    VIREO_REPORT_WARNING(message.c_str());
}

void textEncodingReportTooLong(const char* what, size_t length) {
    String message;
    formatString(message, "%s: a text of %zu units is too long for the system's conversion", what, length);
    VIREO_REPORT_ERROR(message.c_str());
}

void textEncodingSwap(char16_t* units, size_t count, char16_t from, char16_t to) {
    for (size_t i = 0; i < count; ++i) {
        if (units[i] == from) {
            units[i] = to;
        }
    }
}

void textEncodingSwap(String& text, char from, char to) {
    for (char& c : text) {
        if (c == from) {
            c = to;
        }
    }
}

} // namespace

int utf8ToUtf16(const char* text, char16_t* buffer, int capacity) {
    if (buffer == nullptr || capacity <= 0) {
        return 0;
    }
    bool replaced = false;
    const int written = host::multiByteToWideChar(host::CP_UTF8, 0, text, -1, buffer, capacity, &replaced);
    if (written <= 0) {
        buffer[0] = 0;
        return 0;
    }
    if (replaced) {
        textEncodingReportReplaced("utf8ToUtf16");
    }
    return written;
}

void utf8ToWideString(const char* text, size_t length, WideString& out) {
    if (length == 0 || text == nullptr) {
        out.clear();
        return;
    }
    if (length > INT_MAX) {
        textEncodingReportTooLong("utf8ToWideString", length);
        out.clear();
        return;
    }
    const int needed =
        host::multiByteToWideChar(host::CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0);
    if (needed <= 0) {
        out.clear();
        return;
    }
    out.resize(static_cast<size_t>(needed));
    bool replaced = false;
    const int written = host::multiByteToWideChar(host::CP_UTF8, 0, text, static_cast<int>(length),
                                                  out.data(), needed, &replaced);
    if (written <= 0) {
        out.clear();
        return;
    }
    out.resize(static_cast<size_t>(written));
    if (replaced) {
        textEncodingReportReplaced("utf8ToWideString");
    }
}

void utf16ToUtf8(const char16_t* text, size_t length, String& out, uint32_t codePage) {
    if (length == 0 || text == nullptr) {
        out.clear();
        return;
    }
    if (length > INT_MAX) {
        textEncodingReportTooLong("utf16ToUtf8", length);
        out.clear();
        return;
    }
    const int needed = host::wideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr, 0);
    if (needed <= 0 || static_cast<size_t>(needed) > String::kMaxLength) {
        out.clear();
        return;
    }
    out.resize(static_cast<size_t>(needed));
    bool replaced = false;
    const int written =
        host::wideCharToMultiByte(codePage, 0, text, static_cast<int>(length), out.data(), needed, &replaced);
    if (written <= 0) {
        out.clear();
        return;
    }
    out.resize(static_cast<size_t>(written));
    if (replaced) {
        textEncodingReportReplaced("utf16ToUtf8");
    }
}

void wideToUtf8(const char16_t* text, String& out) {
    size_t length = 0;
    if (text != nullptr) {
        while (text[length] != 0) {
            ++length;
        }
    }
    utf16ToUtf8(text, length, out, kCodePageUtf8);
}

void utf8PathToWide(const String& path, WideString& out) {
    utf8ToWideString(path.data(), path.size(), out);
    textEncodingSwap(out.data(), out.size(), u'/', u'\\');
}

void widePathToUtf8(const char16_t* text, String& out) {
    wideToUtf8(text, out);
    textEncodingSwap(out, '\\', '/');
}

void wideStringToUtf8Path(const WideString& text, String& out) {
    utf16ToUtf8(text.data(), text.size(), out, kCodePageUtf8);
    textEncodingSwap(out, '\\', '/');
}

int utf8PathToWideBuffer(const char* path, char16_t* buffer, int capacity) {
    const int written = utf8ToUtf16(path, buffer, capacity);
    if (written > 0) {
        textEncodingSwap(buffer, static_cast<size_t>(written), u'/', u'\\');
    }
    return written;
}

WideString formatWideMessage(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    char16_t* buffer = nullptr;
    const uint32_t length = host::formatMessage(
        host::FORMAT_MESSAGE_ALLOCATE_BUFFER | host::FORMAT_MESSAGE_FROM_STRING, format, &buffer, &args);
    va_end(args);
    WideString result;
    if (buffer != nullptr) {
        result.assign(buffer, length);
        host::localFree(buffer);
    } else if (host::getLastError() != host::ERROR_SUCCESS) {
        String message;
        formatString(message,
                     "formatWideMessage: the format cannot be used (error %d): a bad insert type, or "
                     "an insert number missing below the highest",
                     host::getLastError());
        VIREO_REPORT_ERROR(message.c_str());
    }
    return result;
}

void setClipboardText(const String& text) {
    if (!host::openClipboard(0)) {
        return;
    }
    host::emptyClipboard();
    // A UTF-8 text never needs more UTF-16 units than it has bytes.
    const size_t capacity = text.size() + 1;
    if (capacity > INT_MAX) {
        host::closeClipboard();
        return;
    }
    const host::GlobalHandle block = host::globalAlloc(host::GMEM_MOVEABLE, capacity * sizeof(char16_t));
    if (block == 0) {
        host::closeClipboard();
        return;
    }
    auto* units = static_cast<char16_t*>(host::globalLock(block));
    if (units != nullptr) {
        utf8ToUtf16(text.c_str(), units, static_cast<int>(capacity));
        host::globalUnlock(block);
    }
    if (host::setClipboardData(host::CF_UNICODETEXT, block) == 0) {
        host::globalFree(block); // still ours when the clipboard refuses it
    }
    host::closeClipboard();
}

String getClipboardText() {
    String result;
    if (!host::isClipboardFormatAvailable(host::CF_UNICODETEXT) || !host::openClipboard(0)) {
        return result;
    }
    const host::GlobalHandle block = host::getClipboardData(host::CF_UNICODETEXT);
    const auto* units = block != 0 ? static_cast<const char16_t*>(host::globalLock(block)) : nullptr;
    if (units != nullptr) {
        // The text ends at its terminator, and never after the block's end.
        const size_t limit = host::globalSize(block) / sizeof(char16_t);
        size_t n = 0;
        while (n < limit && units[n] != 0) {
            ++n;
        }
        utf16ToUtf8(units, n, result, kCodePageUtf8);
        const size_t zero = result.find('\0');
        if (zero != String::npos) {
            result.resize(zero);
        }
        host::globalUnlock(block);
    }
    host::closeClipboard();
    return result;
}

} // namespace vireo
