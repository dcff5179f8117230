/*
 * Keeps memory blocks and a table from clipboard format to block in one process-wide state behind
 * a single mutex. A block handle is a key into a map of records, not an address, so the memory is
 * reached only through a lookup. Data goes onto the clipboard by allocating, locking, filling and
 * unlocking a block, then opening the clipboard, setting the block and closing. Setting moves
 * ownership from the caller to the clipboard. Being open is recorded as a thread id and lasts from
 * one call to the next, while the mutex is held only inside each call.
 */
#include "host/Clipboard.h"

#include "core/containers/TreeMap.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"
#include "host/HostErrors.h"

#include <cstring>

namespace vireo::host {

namespace {

constexpr MemoryLabel kClipboardLabel = kMemLabelDefault;

struct GlobalBlockRecord {
    void* memory = nullptr;
    size_t size = 0;
    int lockCount = 0;
    bool ownedByClipboard = false;
};

// The mutex guards every other field. A handle in formats always names a block whose
// ownedByClipboard is set, which is what keeps globalFree from leaving a dead handle in the table.
struct ClipboardState {
    Mutex mutex;
    TreeMap<GlobalHandle, GlobalBlockRecord, kClipboardLabel> blocks;
    // Handles are never reused, so a stale one is recognised.
    GlobalHandle nextHandle = 0x1000;
    // 0 means the clipboard is closed.
    ThreadId openThread = 0;
    uintptr_t owner = 0;
    TreeMap<uint32_t, GlobalHandle, kClipboardLabel> formats;
};

// Made on first use and kept to the end of the process (the blocks on the clipboard live as long).
ClipboardState& clipboardState() {
    static ClipboardState* state = VIREO_NEW(ClipboardState, kClipboardLabel);
    return *state;
}

// Call with the mutex held. The pointer refers into the map, so it must not be used after that
// block is erased.
GlobalBlockRecord* clipboardFindBlock(ClipboardState& state, GlobalHandle block) {
    auto it = state.blocks.find(block);
    return it != state.blocks.end() ? &it->second : nullptr;
}

// Frees the memory and forgets the handle; an unknown handle is ignored. It does not touch
// formats, so the caller has to clear or overwrite an entry that names the block.
void clipboardReleaseBlock(ClipboardState& state, GlobalHandle block) {
    auto it = state.blocks.find(block);
    if (it != state.blocks.end()) {
        freeLabeled(it->second.memory, kClipboardLabel);
        state.blocks.erase(it);
    }
}

bool clipboardHeldHere(const ClipboardState& state) {
    return state.openThread != 0 && state.openThread == currentThreadId();
}

} // namespace

// GMEM_FIXED is 0 and so passes the flag check, but the result is a handle in that case too: the
// memory is reached through globalLock.
GlobalHandle globalAlloc(uint32_t flags, size_t bytes) {
    if ((flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0) {
        setLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Allocating and clearing happen before the mutex is taken, so other threads wait only for the
    // bookkeeping.
    void* memory = allocateLabeled(bytes > 0 ? bytes : 1, kDefaultMemoryAlignment, kClipboardLabel,
                                   kAllocMayFail, __FILE__, __LINE__);
    if (memory == nullptr) {
        setLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if ((flags & GMEM_ZEROINIT) != 0) {
        std::memset(memory, 0, bytes > 0 ? bytes : 1);
    }
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    const GlobalHandle handle = state.nextHandle;
    state.nextHandle += 0x10;
    GlobalBlockRecord record;
    record.memory = memory;
    // Keeps the size asked for: a request for 0 bytes reserves 1, yet globalSize answers 0.
    record.size = bytes;
    state.blocks.emplace(handle, record);
    return handle;
}

void* globalLock(GlobalHandle block) {
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    GlobalBlockRecord* record = clipboardFindBlock(state, block);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++record->lockCount;
    return record->memory;
}

// Locked twice, a block answers true to the first unlock and false with ERROR_SUCCESS to the
// second. A further unlock gives that same answer and leaves the count at 0, so it cannot go
// negative.
bool globalUnlock(GlobalHandle block) {
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    GlobalBlockRecord* record = clipboardFindBlock(state, block);
    if (record == nullptr || record->lockCount == 0) {
        setLastError(record == nullptr ? ERROR_INVALID_HANDLE : ERROR_SUCCESS);
        return false;
    }
    --record->lockCount;
    if (record->lockCount == 0) {
        setLastError(ERROR_SUCCESS);
        return false;
    }
    return true;
}

// The lock count is not consulted: pointers obtained from globalLock end with this call even if
// the block is still locked.
GlobalHandle globalFree(GlobalHandle block) {
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    GlobalBlockRecord* record = clipboardFindBlock(state, block);
    if (record == nullptr || record->ownedByClipboard) {
        setLastError(record == nullptr ? ERROR_INVALID_HANDLE : ERROR_ACCESS_DENIED);
        return block;
    }
    clipboardReleaseBlock(state, block);
    return 0;
}

size_t globalSize(GlobalHandle block) {
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    GlobalBlockRecord* record = clipboardFindBlock(state, block);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return record->size;
}

bool openClipboard(uintptr_t owner) {
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    // The thread that already holds the clipboard may open it again, which only replaces the
    // owner. Opens are not counted, so a single close ends them all.
    if (state.openThread != 0 && !clipboardHeldHere(state)) {
        setLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    state.openThread = currentThreadId();
    state.owner = owner;
    return true;
}

bool closeClipboard() {
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    if (!clipboardHeldHere(state)) {
        setLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return false;
    }
    state.openThread = 0;
    state.owner = 0;
    return true;
}

bool emptyClipboard() {
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    if (!clipboardHeldHere(state)) {
        setLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return false;
    }
    // Releasing changes the block map, not the table being walked, so the iteration stays valid;
    // the table is cleared afterwards.
    for (const auto& entry : state.formats) {
        clipboardReleaseBlock(state, entry.second);
    }
    state.formats.clear();
    return true;
}

bool isClipboardFormatAvailable(uint32_t format) {
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    return state.formats.find(format) != state.formats.end();
}

GlobalHandle setClipboardData(uint32_t format, GlobalHandle block) {
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    if (!clipboardHeldHere(state)) {
        setLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    GlobalBlockRecord* record = clipboardFindBlock(state, block);
    // A block already on the clipboard is refused, so one block never stands under two formats and
    // is not freed twice. This also rules out replacing a block with itself below.
    if (record == nullptr || record->ownedByClipboard || format == 0) {
        setLastError(record == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto it = state.formats.find(format);
    if (it != state.formats.end()) {
        clipboardReleaseBlock(state, it->second);
        it->second = block;
    } else {
        state.formats.emplace(format, block);
    }
    // Looked up again because releasing the replaced block erased an entry from the same map.
    record = clipboardFindBlock(state, block);
    record->ownedByClipboard = true;
    // Locks the caller still held are dropped with the change of ownership.
    record->lockCount = 0;
    return block;
}

// A missing format gives 0 without setting the last error, unlike a clipboard that is not open on
// this thread.
GlobalHandle getClipboardData(uint32_t format) {
    ClipboardState& state = clipboardState();
    MutexLock lock(state.mutex);
    if (!clipboardHeldHere(state)) {
        setLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return 0;
    }
    auto it = state.formats.find(format);
    return it != state.formats.end() ? it->second : 0;
}

} // namespace vireo::host
