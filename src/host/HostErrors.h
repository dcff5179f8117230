#pragma once
// Result codes of the host layer's system stand-ins, with the values the engine's callers compare against,
// and the per-thread last-error word that the stand-ins set on failure.

#include <cstdint>

namespace vireo::host {

inline constexpr int32_t ERROR_SUCCESS = 0;
inline constexpr int32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr int32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr int32_t ERROR_ACCESS_DENIED = 5;
inline constexpr int32_t ERROR_INVALID_HANDLE = 6;
inline constexpr int32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr int32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr int32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr int32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr int32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr int32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr int32_t ERROR_MORE_DATA = 234;
inline constexpr int32_t ERROR_INVALID_FLAGS = 1004;
inline constexpr int32_t ERROR_BADDB = 1009; // a settings file that cannot be parsed
inline constexpr int32_t ERROR_CANTREAD = 1012;
inline constexpr int32_t ERROR_CANTWRITE = 1013;
inline constexpr int32_t ERROR_KEY_DELETED = 1018;
inline constexpr int32_t ERROR_NO_UNICODE_TRANSLATION = 1113;
inline constexpr int32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr int32_t ERROR_TLW_WITH_WSCHILD = 1406;
inline constexpr int32_t ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr int32_t ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr int32_t ERROR_CLASS_DOES_NOT_EXIST = 1411;
inline constexpr int32_t ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr int32_t ERROR_INVALID_INDEX = 1413;
inline constexpr int32_t ERROR_CLIPBOARD_NOT_OPEN = 1418;
inline constexpr int32_t ERROR_TIMEOUT = 1460;

// The calling thread's last error: set by a stand-in that fails, left alone by one that succeeds unless it
// says otherwise.
int32_t getLastError();
void setLastError(int32_t code);

} // namespace vireo::host
