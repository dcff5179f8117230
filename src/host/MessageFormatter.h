#pragma once
// The system message formatter, in its from-string form: a UTF-16 format with numbered inserts, formatted
// into a buffer that the formatter allocates and the caller frees with localFree.
//
// Format syntax: %1 to %99 insert the argument of that number; an insert may carry a printf-style type
// between exclamation marks (%2!d!, %3!08.3f!); without one it is !s!, a UTF-16 string. Types: flags
// "-+ 0#", a width and a precision (digits only, at most 1024), a length (hh, h, l, ll, I32, I64, z, j, t, w)
// and a conversion: d i u x X o (integers), e E f F g G a A (double), p (pointer), c and s (UTF-16 unit and
// string; with h narrow), C and S (narrow character and UTF-8 string; with l or w wide). Other escapes:
// %0 ends the output, %n a line feed, %r a carriage return, %t a tab, and %%, %!, %. and "% " give the
// character itself; any other character after % is kept as written, % included.
//
// The arguments are read in the order of their numbers, each with the type its inserts give, so every
// number from 1 to the highest one used must appear in the format, and an insert used twice must have the
// same type each time; otherwise the call fails with ERROR_INVALID_PARAMETER.

#include <cstdarg>
#include <cstdint>

namespace vireo::host {

inline constexpr uint32_t FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x100;
inline constexpr uint32_t FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
inline constexpr uint32_t FORMAT_MESSAGE_FROM_STRING = 0x400;

// flags must hold FORMAT_MESSAGE_FROM_STRING and FORMAT_MESSAGE_ALLOCATE_BUFFER and may add
// FORMAT_MESSAGE_IGNORE_INSERTS (inserts are then copied as written). On success *buffer receives the
// zero-terminated text and the result is its length in code units without the terminator; an empty text
// gives 0 with *buffer null and the last error ERROR_SUCCESS. On failure: 0, *buffer null, the last error
// set.
uint32_t formatMessage(uint32_t flags, const char16_t* format, char16_t** buffer, va_list* arguments);

// Frees a buffer of formatMessage; null is ignored. Returns null.
void* localFree(void* block);

} // namespace vireo::host
