#pragma once
// Text at the operating-system boundary: the program's UTF-8 to and from the UTF-16 that system calls
// take, the path forms of those conversions (which also swap '/' and '\'), a UTF-16 formatter with
// numbered inserts, and the clipboard's text.
//
// The conversions are the system's: a piece of the source that is not well-formed becomes U+FFFD (and a
// warning is reported); they fail only by returning an empty result or a count of 0.

#include "core/containers/String.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class WideString;

inline constexpr uint32_t kCodePageUtf8 = 65001;
// The length, in UTF-16 code units, of the buffers that paths are converted into for system calls.
inline constexpr int kSystemPathBufferLength = 1040;

// Converts the zero-terminated text, terminator included. Returns the units written including the
// terminator; 0 when the text does not fit (or capacity is not positive), with buffer[0] then 0 (when
// there is room for it): never a cut text.
int utf8ToUtf16(const char* text, char16_t* buffer, int capacity);
// length bytes of text; out gets the units without a terminator inside (empty for a zero length).
void utf8ToWideString(const char* text, size_t length, WideString& out);
// length units of text in the code page (the program always passes kCodePageUtf8).
void utf16ToUtf8(const char16_t* text, size_t length, String& out, uint32_t codePage);
// A zero-terminated UTF-16 text (null counts as empty).
void wideToUtf8(const char16_t* text, String& out);

// The path forms: '/' becomes '\' on the way to UTF-16, '\' becomes '/' on the way back.
void utf8PathToWide(const String& path, WideString& out);
void widePathToUtf8(const char16_t* text, String& out);
void wideStringToUtf8Path(const WideString& text, String& out);
// utf8ToUtf16 into a fixed buffer (the file functions pass kSystemPathBufferLength), then every '/'
// becomes '\'. Returns what utf8ToUtf16 returns; a path that does not fit leaves an empty buffer.
int utf8PathToWideBuffer(const char* path, char16_t* buffer, int capacity);

// Formats with the system message formatter (host/MessageFormatter.h for the syntax): %1, %2, ... take
// the arguments in order, with optional printf-style types such as %2!d!; untyped inserts take UTF-16
// strings (const char16_t*). Empty when the formatter fails (reported: a bad format or a gap in the insert
// numbers).
WideString formatWideMessage(const char16_t* format, ...);

// Replaces the clipboard's contents by the text as Unicode text. Does nothing when the clipboard cannot be
// opened.
void setClipboardText(const String& text);
// The clipboard's Unicode text, or empty when there is none or the clipboard cannot be opened.
String getClipboardText();

} // namespace vireo
