#pragma once
// Raising managed exceptions from native code that runs on behalf of a script (internal calls and the
// bridge). A raise hands the exception to the runtime, which never returns to the native caller: control
// passes to the managed code that catches it. Frames between the script and the raise are left without
// running their destructors, so raising code holds nothing that needs one.

#include <cstdarg>

namespace vireo {

// The classes raised, named by (namespace, class name) and found when raised.
inline constexpr char kCoreLibraryNamespace[] = "System";
inline constexpr char kIndexOutOfRangeExceptionName[] = "IndexOutOfRangeException";
inline constexpr char kNullReferenceExceptionName[] = "NullReferenceException";
inline constexpr char kArgumentExceptionName[] = "ArgumentException";
inline constexpr char kInvalidOperationExceptionName[] = "InvalidOperationException";
inline constexpr char kCoreLibraryResourceNamespace[] = "System.IO";
inline constexpr char kResourceExceptionName[] = "IOException";
inline constexpr char kEngineExceptionName[] = "EngineException";
inline constexpr char kRequiredArgumentMissingText[] = "A required argument is null";
// The message buffer; longer messages are cut at a character boundary within it.
inline constexpr int kManagedExceptionMessageBufferSize = 5120;

// The primitive: formats the message, makes an exception of the named class of the core library with it
// and raises it.
[[noreturn]] void raiseManagedException(const char* namespaceText, const char* classNameText,
                                        const char* format, va_list arguments);

[[noreturn]] void raiseIndexOutOfRangeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void raiseNullReferenceErrorWithMessage(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
[[noreturn]] void raiseArgumentError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void raiseResourceError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The null-reference exception with the empty message.
[[noreturn]] void raiseNullReferenceError();
// Raises the null-reference exception with a fixed text when pointer is null; else returns.
void requireNonNullArgument(const void* pointer);
// The engine's own exception class, from the engine's script assembly (the first loaded image).
[[noreturn]] void raiseEngineException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into the buffer and cuts the text back to a whole UTF-8 character when it did not fit; the
// result is always terminated. For the raise primitive and its tests.
void formatManagedExceptionMessage(char (&buffer)[kManagedExceptionMessageBufferSize], const char* format,
                                   va_list arguments);

} // namespace vireo
