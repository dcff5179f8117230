#pragma once
// The clipboard of this host: an in-process store of data blocks by format, opened by one thread at a
// time, and the movable global memory blocks that carry the data. It does not reach the X11 selections:
// text copied here is seen by this process only.
//
// A block handed to the clipboard belongs to it from then on: emptying the clipboard or replacing that
// format frees it. Blocks are checked on every call, so a stale or made-up handle fails instead of
// touching memory.

#include <cstddef>
#include <cstdint>

namespace vireo::host {

// 0 is no block.
using GlobalHandle = uintptr_t;

inline constexpr uint32_t GMEM_FIXED = 0x0;
inline constexpr uint32_t GMEM_MOVEABLE = 0x2;
inline constexpr uint32_t GMEM_ZEROINIT = 0x40;

inline constexpr uint32_t CF_TEXT = 1;
inline constexpr uint32_t CF_BITMAP = 2;
inline constexpr uint32_t CF_UNICODETEXT = 13;

// A block of bytes (0 when that fails; at least one byte is always reserved). GMEM_ZEROINIT clears it.
GlobalHandle globalAlloc(uint32_t flags, size_t bytes);
// The block's memory while it is locked (locks nest); null for an unknown handle.
void* globalLock(GlobalHandle block);
// True while the block stays locked after this call, as the system answers; false with the last error
// ERROR_SUCCESS when it is now unlocked, or ERROR_INVALID_HANDLE.
bool globalUnlock(GlobalHandle block);
// 0 when freed; the handle itself when it is unknown or owned by the clipboard.
GlobalHandle globalFree(GlobalHandle block);
// The size asked for at allocation; 0 for an unknown handle.
size_t globalSize(GlobalHandle block);

// Owner is a window handle (0: none). Fails while another thread holds the clipboard open.
bool openClipboard(uintptr_t owner);
// Only by the thread that holds it open.
bool closeClipboard();
// Frees every block on the clipboard; it must be open on the calling thread.
bool emptyClipboard();
// Needs no open clipboard.
bool isClipboardFormatAvailable(uint32_t format);
// Puts the block on the open clipboard under the format (a block already there is freed). Returns the
// block, or 0 on failure (the caller then still owns it).
GlobalHandle setClipboardData(uint32_t format, GlobalHandle block);
// The block of the format on the open clipboard, or 0. It stays the clipboard's.
GlobalHandle getClipboardData(uint32_t format);

} // namespace vireo::host
