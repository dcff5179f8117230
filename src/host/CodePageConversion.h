#pragma once
// The system's code-page conversions between multi-byte text and UTF-16. The system code page of this
// host is UTF-8, so both code pages it knows (0, the system's, and 65001) convert UTF-8.
//
// Lengths are in units of the source (bytes or UTF-16 code units); -1 means the source is zero-terminated
// and the terminator is converted and counted too. A target capacity of 0 asks for the needed length and
// writes nothing. A target that is too small fails with ERROR_INSUFFICIENT_BUFFER (its contents are then
// undefined). A result of 0 is a failure; the reason is in the last error.
//
// Without the strict flag, every ill-formed piece of the source becomes U+FFFD: in UTF-8 each maximal
// piece that begins a well-formed sequence but does not complete one, or a single byte that can begin
// none; in UTF-16 each unpaired surrogate. With the strict flag such a source fails with
// ERROR_NO_UNICODE_TRANSLATION.

#include <cstdint>

namespace vireo::host {

inline constexpr uint32_t CP_ACP = 0;
inline constexpr uint32_t CP_UTF8 = 65001;
inline constexpr uint32_t MB_ERR_INVALID_CHARS = 0x8;
inline constexpr uint32_t WC_ERR_INVALID_CHARS = 0x80;

// replacedInvalid (when not null) is set when any part of the source became U+FFFD.
int multiByteToWideChar(uint32_t codePage, uint32_t flags, const char* source, int sourceLength,
                        char16_t* target, int targetCapacity, bool* replacedInvalid = nullptr);
int wideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* source, int sourceLength,
                        char* target, int targetCapacity, bool* replacedInvalid = nullptr);

} // namespace vireo::host
