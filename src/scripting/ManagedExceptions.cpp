/*
 * Turns native errors into managed exceptions. The variadic functions format their text into a
 * fixed stack buffer, pick an image, namespace and class name, and end in one helper that creates
 * the exception object and raises it. Control does not come back from a raise, so code after such
 * a call does not run.
 */
#include "scripting/ManagedExceptions.h"

#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vireo {
namespace {

// The class is looked up by name in the given image, so the image must be the one that holds that
// namespace and class.
[[noreturn]] void raiseInImage(ManagedImage* image, const char* namespaceText, const char* classNameText,
                               const char* message) {
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedObject* exception = api.newExceptionByName(image, namespaceText, classNameText, message);
    api.raiseException(exception);
    // The runtime's raise does not return.
    std::abort();
}

} // namespace

void formatManagedExceptionMessage(char (&buffer)[kManagedExceptionMessageBufferSize], const char* format,
                                   va_list arguments) {
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    // A negative result is a formatting error and the buffer content cannot be relied on, so the
    // message becomes empty.
    if (written < 0) {
        buffer[0] = '\0';
        return;
    }
    // vsnprintf returns the length the full text would have had, without the terminator; a result
    // equal to the buffer size therefore already means a cut.
    if (written >= kManagedExceptionMessageBufferSize) {
        // Cut: drop a trailing partial UTF-8 sequence so the runtime gets valid text.
        size_t end = sizeof(buffer) - 1;
        // Walks back over continuation bytes (10xxxxxx), leaving start just after the last byte
        // that is not one.
        size_t start = end;
        while (start > 0 && (static_cast<unsigned char>(buffer[start - 1]) & 0xC0u) == 0x80u) {
            --start;
        }
        // Compares the length promised by the lead byte with the bytes present. If the cut leaves
        // E2 82 of the three-byte E2 82 AC, need is 3 but only 2 bytes remain, so end moves back
        // onto E2 and both go. With all three present, or after plain ASCII, end stays.
        if (start > 0) {
            const unsigned char lead = static_cast<unsigned char>(buffer[start - 1]);
            const size_t need = lead >= 0xF0u ? 4 : lead >= 0xE0u ? 3 : lead >= 0xC0u ? 2 : 1;
            if (lead >= 0xC0u && end - (start - 1) < need) {
                end = start - 1;
            }
        }
        buffer[end] = '\0';
    }
}

void raiseManagedException(const char* namespaceText, const char* classNameText, const char* format,
                           va_list arguments) {
    char message[kManagedExceptionMessageBufferSize];
    formatManagedExceptionMessage(message, format, arguments);
    raiseInImage(getManagedRuntimeApi().getCoreLibraryImage(), namespaceText, classNameText, message);
}

void raiseIndexOutOfRangeError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    raiseManagedException(kCoreLibraryNamespace, kIndexOutOfRangeExceptionName, format, arguments);
}

void raiseNullReferenceErrorWithMessage(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    raiseManagedException(kCoreLibraryNamespace, kNullReferenceExceptionName, format, arguments);
}

void raiseArgumentError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    raiseManagedException(kCoreLibraryNamespace, kArgumentExceptionName, format, arguments);
}

void raiseResourceError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    raiseManagedException(kCoreLibraryResourceNamespace, kResourceExceptionName, format, arguments);
}

// Passes an empty message straight to the helper, with no formatting.
void raiseNullReferenceError() {
    raiseInImage(getManagedRuntimeApi().getCoreLibraryImage(), kCoreLibraryNamespace,
                 kNullReferenceExceptionName, "");
}

// Returns normally only for a non-null pointer, so callers can use it afterwards without another
// test. The text goes through "%s" so that a percent sign in it would not be read as a format.
void requireNonNullArgument(const void* pointer) {
    if (pointer == nullptr) {
        raiseNullReferenceErrorWithMessage("%s", kRequiredArgumentMissingText);
    }
}

void raiseEngineException(const char* format, ...) {
    char message[kManagedExceptionMessageBufferSize];
    va_list arguments;
    va_start(arguments, format);
    formatManagedExceptionMessage(message, format, arguments);
    va_end(arguments);
    // The holder may be null, and so may its image; both cases lead to the fallback below.
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    ManagedImage* image = holder != nullptr ? holder->engineScriptImage() : nullptr;
    // This branch needs no return, because the helper is noreturn and the raise below is not
    // reached with a null image.
    if (image == nullptr) {
        // Without the engine's assembly the core library's base exception carries the message.
        raiseInImage(getManagedRuntimeApi().getCoreLibraryImage(), kCoreLibraryNamespace, "Exception",
                     message);
    }
    raiseInImage(image, kEngineScriptNamespace, kEngineExceptionName, message);
}

} // namespace vireo
